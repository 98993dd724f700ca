/*
 * Answers questions about the machine from uname, keeps the device's orientation, and loads or
 * creates the vendor identifier. The identifier is looked up in memory first, then in its file,
 * and only then made from random bytes and stored. Storing goes through a temporary file, and a
 * process that loses the race to store reads back the winner's identifier. A failed store is not
 * reported: the new identifier is still returned.
 */
#include "Platform/UIKit/Device.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/PlatformUUID.h"
#include "Platform/Foundation/WriterTemporaryFile.h"
#include "Platform/UIKit/ViewController.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace DeviceDetail
{
const char kVendorIdentifierFileName[] = "VendorIdentifier";
// 16 bytes as 32 hexadecimal digits, plus 4 dashes.
const size_t kIdentifierLength = 36;

bool IsValidIdentifier(const std::string& text)
{
    if (text.size() != kIdentifierLength)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The dashes follow from the groups 8-4-4-4-12: after 8 digits, then every 5 characters up
        // to 23. Digits of either case are accepted, though NewIdentifier writes upper case.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::string NewIdentifier()
{
    UInt8 bytes[16];
    if (!CreatePlatformUUID(bytes))
        return std::string();
    char text[kIdentifierLength + 1];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string ReadIdentifier(const std::string& path)
{
    // With O_NOFOLLOW a symbolic link at the path fails to open and so counts as no identifier.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::string();
    // Two characters more than an identifier leave room for a line end, "\n" or "\r\n". They also
    // expose a longer text: 40 digits are read as 38 and fail the length check.
    char buffer[kIdentifierLength + 2];
    ssize_t got = read(fd, buffer, sizeof(buffer));
    close(fd);
    if (got <= 0)
        return std::string();
    std::string text(buffer, size_t(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return IsValidIdentifier(text) ? text : std::string();
}

void MakeFolders(const std::string& folder)
{
    // Starting at 1 skips the leading '/': "/a/b/c" makes "/a" and "/a/b" here and the whole path
    // after the loop. Results are ignored because a folder that exists also makes mkdir fail; a
    // folder that is really missing shows when the temporary file is created.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
}

// Writes the identifier into a private temporary file and links it into place, so that readers
// never see half an identifier and a racing writer's identifier wins over ours.
enum StoreResult
{
    kStored,
    kAlreadyStored,
    kNotStored,
};

StoreResult StoreIdentifier(const std::string& path, const std::string& identifier, bool replace)
{
    WriterTemporaryFile temporary;
    if (!temporary.Create(path + ".") || !temporary.WriteAll(identifier + "\n") || !temporary.Sync())
        return kNotStored;
    if (replace)
        return temporary.Commit(path) ? kStored : kNotStored;
    if (temporary.CommitIfAbsent(path))
        return kStored;
    // No call may come between the failed commit and this test, or errno could be overwritten.
    return errno == EEXIST ? kAlreadyStored : kNotStored;
}
} // namespace DeviceDetail

std::string LoadOrCreateVendorIdentifier(const std::string& path)
{
    using namespace DeviceDetail;
    const size_t slash = path.rfind('/');
    // Temporaries of writers killed before they linked theirs into place.
    if (slash != std::string::npos && slash > 0)
        SweepAbandonedTemporaryFiles(path.substr(0, slash), path.substr(slash + 1) + ".");
    if (!path.empty())
    {
        std::string stored = ReadIdentifier(path);
        if (!stored.empty())
            return stored;
    }
    std::string identifier = NewIdentifier();
    if (identifier.empty() || path.empty())
        return identifier;
    if (slash != std::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash));
    struct stat info;
    // A file that exists but holds no valid identifier is replaced; otherwise the first writer wins.
    const bool replace = lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (StoreIdentifier(path, identifier, replace) == kAlreadyStored)
    {
        // Reading the winner's file lets both processes return the same identifier. If it holds no
        // valid one, ours is returned without being stored.
        std::string winner = ReadIdentifier(path);
        if (!winner.empty())
            return winner;
    }
    return identifier;
}

Device& Device::Current()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static Device* s_Device = new Device();
    return *s_Device;
}

std::string Device::GetSystemName() const
{
    utsname names;
    return uname(&names) == 0 ? std::string(names.sysname) : std::string();
}

std::string Device::GetSystemVersion() const
{
    utsname names;
    return uname(&names) == 0 ? std::string(names.release) : std::string();
}

std::string Device::GetIdentifierForVendor()
{
    // An empty result is not remembered as an answer: the next call tries again.
    if (m_IdentifierForVendor.empty())
    {
        const std::string library = GetApplicationLibraryPath();
        m_IdentifierForVendor = LoadOrCreateVendorIdentifier(
            library.empty() ? std::string() : library + "/" + DeviceDetail::kVendorIdentifierFileName);
    }
    return m_IdentifierForVendor;
}

void Device::SetOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    // Kept even while notifications are off; turning them on later does not itself start a
    // rotation.
    m_Orientation = orientation;
    if (m_GeneratingOrientationNotifications)
        ViewController::AttemptRotationToDeviceOrientation();
}

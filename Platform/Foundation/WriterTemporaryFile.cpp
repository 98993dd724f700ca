/*
 * Gives a writer a uniquely named file, locked with flock, and moves it to its final name by
 * rename or link. The lock is how writers and the sweep keep apart: each takes it first, then
 * checks that the name still leads to the file it opened, since the other may have acted in
 * between. An object holding nothing has descriptor -1 and an empty path, which makes Remove
 * harmless to repeat.
 */
#include "Platform/Foundation/WriterTemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace WriterTemporaryFileDetail
{
// Must match the number of X's in the template Create builds, or the sweep would not recognise the
// files.
const size_t kUniqueLength = 6;
// Tries before Create gives up: a sweep may take a temporary between its creation and its lock.
const int kCreateAttempts = 16;

bool IsUniqueCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsTemporaryName(const std::string& name, const std::string& prefix, const std::string& suffix)
{
    // The length is compared first, so prefix and suffix cannot overlap and the offsets stay in
    // range. For "store.a1B2c3" with prefix "store." it is 6 + 6 + 0 = 12.
    if (name.size() != prefix.size() + kUniqueLength + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + kUniqueLength; ++i)
    {
        if (!IsUniqueCharacter(name[i]))
            return false;
    }
    return true;
}

// The name still leads to the file open as fd.
bool NamesOpenFile(const std::string& path, int fd)
{
    struct stat named, opened;
    // Device and inode together identify a file; a name that was removed or given to another file
    // fails.
    return stat(path.c_str(), &named) == 0 && fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}
} // namespace WriterTemporaryFileDetail

WriterTemporaryFile::~WriterTemporaryFile()
{
    Remove();
}

bool WriterTemporaryFile::Create(const std::string& prefix, const std::string& suffix)
{
    using namespace WriterTemporaryFileDetail;
    Remove();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    {
        std::string path = prefix + "XXXXXX" + suffix;
        // mkostemps writes the chosen name into path and needs the suffix length to find the X's.
        // With O_CLOEXEC a program started by exec does not inherit the descriptor, which would
        // keep the lock held after the writer is gone.
        const int fd = mkostemps(path.data(), int(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            return false;
        int locked;
        do
            locked = flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        // A sweep that came between the creation and the lock has removed the name: try another.
        if (locked == 0 && NamesOpenFile(path, fd))
        {
            m_Descriptor = fd;
            m_Path = std::move(path);
            return true;
        }
        close(fd);
    }
    return false;
}

bool WriterTemporaryFile::WriteAll(const std::string& text)
{
    size_t written = 0;
    while (m_Descriptor >= 0 && written < text.size())
    {
        const ssize_t count = write(m_Descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A short write just continues from where it stopped; a count of zero is a failure, so the
        // loop cannot spin.
        if (count <= 0)
            return false;
        written += size_t(count);
    }
    return m_Descriptor >= 0;
}

bool WriterTemporaryFile::Sync()
{
    return m_Descriptor >= 0 && fsync(m_Descriptor) == 0;
}

bool WriterTemporaryFile::Commit(const std::string& target)
{
    // Commit does not flush: a caller that needs the data on disk before the name changes calls
    // Sync first.
    if (m_Descriptor < 0 || rename(m_Path.c_str(), target.c_str()) != 0)
    {
        Remove();
        return false;
    }
    // The lock goes only now, with the name already the target's.
    m_Path.clear();
    // The path is already empty, so a later Remove or the destructor has no name to unlink.
    Close();
    return true;
}

bool WriterTemporaryFile::CommitIfAbsent(const std::string& target)
{
    if (m_Descriptor < 0)
        return false;
    // Unlike rename, link fails when the target exists, so the check and the creation are one
    // step.
    const bool linked = link(m_Path.c_str(), target.c_str()) == 0;
    // Remove calls unlink and close, which may change errno before the caller reads it.
    const int error = errno;
    Remove();
    errno = error;
    return linked;
}

void WriterTemporaryFile::Remove()
{
    if (!m_Path.empty())
        unlink(m_Path.c_str());
    m_Path.clear();
    Close();
}

void WriterTemporaryFile::Close()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
    m_Descriptor = -1;
}

// The prefix is matched against bare file names, while the one given to Create includes the
// folder.
int SweepAbandonedTemporaryFiles(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    using namespace WriterTemporaryFileDetail;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name, prefix, suffix))
            continue;
        const std::string path = folder + "/" + name;
        // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps a FIFO of a matching name from
        // blocking the sweep.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        // Held by a writer when the lock is refused; a name that moved on is not ours to remove.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            NamesOpenFile(path, fd) && unlink(path.c_str()) == 0)
            ++removed;
        // The lock is held until after the unlink, so a Create waiting for it finds its name gone
        // and tries another.
        close(fd);
    }
    closedir(directory);
    return removed;
}

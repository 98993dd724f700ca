/*
 * Serves file operations from the disk with stdio streams and POSIX calls. Open stores a
 * heap-allocated LocalFile in the entry; reads, writes and seeks fetch it back, and Close detaches
 * and frees it. Queries such as Size, Exists and IsDirectory go by the entry's path and need no
 * open stream. Error codes are derived from errno, which must be read before another call changes
 * it. Written data can wait in the stream's buffer, so Size and SetLength, which work by path,
 * flush it first.
 */
#include "Runtime/Core/Files/LocalFileSystemPosix.h"

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace LocalFileSystemPosixDetail
{
// The open state of a local entry. A read/write stream needs a seek between a write and a
// following read (and back); the last direction tells when.
struct LocalFile
{
    enum Direction
    {
        // Freshly opened or just repositioned: a read or a write may follow without another seek.
        kNone,
        kReading,
        kWriting,
    };

    FILE* stream;
    Direction direction;
};

inline LocalFile* GetLocalFile(const FileEntryData& entry)
{
    return static_cast<LocalFile*>(entry.GetFile());
}

// Seeking by 0 from the current place keeps the position but satisfies the C rule for update
// streams. For write, write, read only the third call seeks.
void SwitchDirection(LocalFile& file, LocalFile::Direction direction)
{
    if (file.direction != direction && file.direction != LocalFile::kNone)
        fseeko(file.stream, 0, SEEK_CUR);
    file.direction = direction;
}

// The error code of the stream after a read or write: 0 when the stream reports no error.
int StreamErrorCode(FILE* stream, int savedErrno)
{
    // Reaching the end of the file does not set ferror, so a short read is no error. EIO stands in
    // for an errno of 0, which would otherwise turn a stream error into kFileErrorNone.
    return ferror(stream) ? FileErrorFromErrno(savedErrno != 0 ? savedErrno : EIO) : kFileErrorNone;
}

// "w" empties an existing file, while "r+" keeps its contents but needs the file to exist. Null is
// returned for a value outside the four cases.
const char* StreamMode(FilePermission permission)
{
    // "e": the descriptor is not inherited by child processes.
    switch (permission)
    {
        case kFilePermissionRead: return "rbe";
        case kFilePermissionWrite: return "wbe";
        case kFilePermissionReadWrite: return "r+be";
        case kFilePermissionAppend: return "abe";
    }
    return nullptr;
}

// Moves the stream; a failure leaves the error code in the entry. Either direction may follow.
bool SeekStream(FileEntryData& entry, LocalFile& file, SInt64 offset, int whence)
{
    if (fseeko(file.stream, off_t(offset), whence) != 0)
    {
        entry.SetErrorCode(FileErrorFromErrno(errno));
        return false;
    }
    // The seek itself allows either direction next, so SwitchDirection need not seek again.
    file.direction = LocalFile::kNone;
    return true;
}

// Reads at the stream position; the entry's error code comes from the stream's error state.
UInt64 ReadStream(FileEntryData& entry, LocalFile& file, UInt64 size, void* buffer, UInt64* bytesRead)
{
    SwitchDirection(file, LocalFile::kReading);
    // The error flag stays set until cleared; without this an old failure would be reported for
    // this read as well.
    clearerr(file.stream);
    errno = 0;
    size_t count = fread(buffer, 1, size_t(size), file.stream);
    if (bytesRead != nullptr)
        *bytesRead = count;
    entry.SetErrorCode(StreamErrorCode(file.stream, errno));
    return count;
}

// Flushes only after a write, because fflush is not defined by the C standard for a stream whose
// last operation was input. A closed entry has nothing to flush.
void FlushPendingWrites(const FileEntryData& entry)
{
    LocalFile* file = GetLocalFile(entry);
    if (file != nullptr && file->direction == LocalFile::kWriting)
        fflush(file->stream);
}
}

int FileErrorFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileErrorNone;
        case EPERM:
        case EACCES: return kFileErrorAccessDenied;
        case ENOENT: return kFileErrorNotFound;
        // rename sets EXDEV when source and destination are on different volumes, so a caller of
        // Move can tell this case from other failures.
        case EXDEV: return kFileErrorCrossHandler;
        default: return kFileErrorFailed;
    }
}

bool LocalFileSystemPosix::Open(FileEntryData& entry, FilePermission permission)
{
    using namespace LocalFileSystemPosixDetail;
    entry.SetHandlers(this, this);
    // Reopening ends the earlier stream first; SetFile below would otherwise drop the only pointer
    // to it.
    if (entry.GetFile() != nullptr)
        Close(entry);

    const char* mode = StreamMode(permission);
    if (mode == nullptr)
        return Fail(entry, kFileErrorFailed);
    errno = 0;
    FILE* stream = fopen(entry.GetPath(), mode);
    // "r+" is tried first to keep existing contents. It cannot create a file, so "w+" does that
    // for a missing one.
    if (stream == nullptr && permission == kFilePermissionReadWrite)
        stream = fopen(entry.GetPath(), "w+be");
    int openErrno = errno;
    if (stream == nullptr)
        return Fail(entry, FileErrorFromErrno(openErrno != 0 ? openErrno : EIO));
    // Where an append stream starts before its first write is up to the C library. The seek makes
    // Position report the end, 100 for a file of 100 bytes.
    if (permission == kFilePermissionAppend)
        fseeko(stream, 0, SEEK_END);
    entry.SetFile(ORVEX_NEW(LocalFile, kMemFile)(LocalFile{stream, LocalFile::kNone}));
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

// Reaching the end is a success here: 100 bytes asked at position 90 of a 95-byte file give true
// and a bytesRead of 5. The stream position moves too, so a following Read goes on from there.
bool LocalFileSystemPosix::ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead)
{
    using namespace LocalFileSystemPosixDetail;
    LocalFile* file = GetLocalFile(entry);
    if (file == nullptr || !SeekStream(entry, *file, SInt64(position), SEEK_SET))
        return false;
    ReadStream(entry, *file, size, buffer, bytesRead);
    return entry.GetErrorCode() == kFileErrorNone;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead)
{
    using namespace LocalFileSystemPosixDetail;
    LocalFile* file = GetLocalFile(entry);
    if (file == nullptr)
        return false;
    UInt64 count = ReadStream(entry, *file, size, buffer, bytesRead);
    // Unlike ReadAt, reading nothing is false, with the error code left at none. Reading 95 bytes
    // in blocks of 50 gives true with 50, true with 45, then false, which can end a loop.
    return entry.GetErrorCode() == kFileErrorNone && count > 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntryData& entry, UInt64 position, UInt64 size, const void* data,
                                   UInt64* bytesWritten)
{
    using namespace LocalFileSystemPosixDetail;
    LocalFile* file = GetLocalFile(entry);
    if (file == nullptr || !SeekStream(entry, *file, SInt64(position), SEEK_SET))
        return false;
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, UInt64 size, const void* data, UInt64* bytesWritten)
{
    using namespace LocalFileSystemPosixDetail;
    LocalFile* file = GetLocalFile(entry);
    if (file == nullptr)
        return false;
    SwitchDirection(*file, LocalFile::kWriting);
    clearerr(file->stream);
    errno = 0;
    size_t count = fwrite(data, 1, size_t(size), file->stream);
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    entry.SetErrorCode(StreamErrorCode(file->stream, errno));
    return entry.GetErrorCode() == kFileErrorNone;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    using namespace LocalFileSystemPosixDetail;
    LocalFile* file = GetLocalFile(entry);
    if (file == nullptr)
        return true;
    // Detached before anything is freed, so the entry holds no dangling pointer even when fclose
    // fails.
    entry.SetFile(nullptr);
    entry.SetErrorCode(kFileErrorNone);
    FILE* stream = file->stream;
    ORVEX_DELETE(file, kMemFile);
    // fclose writes out what is still buffered, so a full disk may show up only here. The stream
    // is gone even on failure and must not be closed again.
    if (fclose(stream) != 0)
        return Fail(entry, FileErrorFromErrno(errno));
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin)
{
    using namespace LocalFileSystemPosixDetail;
    LocalFile* file = GetLocalFile(entry);
    // Any origin other than current or end counts from the start of the file.
    int whence = origin == kFileOriginCurrent ? SEEK_CUR : (origin == kFileOriginEnd ? SEEK_END : SEEK_SET);
    return file != nullptr && SeekStream(entry, *file, offset, whence);
}

UInt64 LocalFileSystemPosix::Position(FileEntryData& entry)
{
    LocalFileSystemPosixDetail::LocalFile* file = LocalFileSystemPosixDetail::GetLocalFile(entry);
    if (file == nullptr)
        return 0;
    off_t position = ftello(file->stream);
    // A failed ftello gives 0, the same answer as the start of the file.
    return position < 0 ? 0 : UInt64(position);
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, UInt64 length)
{
    // Buffered writes of an open stream must reach the file before it is cut.
    LocalFileSystemPosixDetail::FlushPendingWrites(entry);
    // Works by path, so the entry need not be open. A length beyond the current end extends the
    // file with zero bytes.
    if (truncate(entry.GetPath(), off_t(length)) != 0)
        return Fail(entry, FileErrorFromErrno(errno));
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

UInt64 LocalFileSystemPosix::Size(FileEntryData& entry)
{
    // stat sees only what has reached the file: 10 bytes still buffered for an empty file would
    // give a size of 0.
    LocalFileSystemPosixDetail::FlushPendingWrites(entry);
    struct stat status;
    if (stat(entry.GetPath(), &status) != 0)
        return 0;
    return UInt64(status.st_size);
}

// Looks the folder up once and keeps it; an empty result is not kept, so the next call tries
// again. The lock covers the member and also getpwuid, which returns a shared static record.
std::string LocalFileSystemPosix::GetHomeFolder()
{
    std::lock_guard<std::mutex> lock(m_HomeMutex);
    if (m_HomeFolder.empty())
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr)
        {
            struct passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home != nullptr)
            m_HomeFolder = home;
    }
    return m_HomeFolder;
}

std::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return path;
    // With a home of /home/x, "~/a" becomes "/home/x/a". An empty path has only its terminator
    // here and goes on to the current directory.
    if (path[0] == '~')
        return GetHomeFolder() + (path + 1);
    return AppendPathName(FileSystem::GetCurrentDirectory(), path);
}

void LocalFileSystemPosix::ResolveEntry(FileEntryData& entry)
{
    entry.SetHandlers(this, this);
}

void LocalFileSystemPosix::ReleaseEntry(FileEntryData& entry)
{
    Close(entry);
}

// Trailing slashes do not count: "/a/b/" gives "/a". "/a" gives true with an empty parent, while
// "a" and "/" give false and leave parent untouched.
bool LocalFileSystemPosix::ParentDirectory(const char* path, std::string& parent)
{
    std::string copy(path);
    NormalizeSeparators(copy);
    while (!copy.empty() && copy.back() == '/')
        copy.pop_back();
    size_t slash = copy.rfind('/');
    if (slash == std::string::npos)
        return false;
    parent = copy.substr(0, slash);
    return true;
}

bool LocalFileSystemPosix::IsDirectory(FileEntryData& entry)
{
    struct stat status;
    return stat(entry.GetPath(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileEntryData& entry)
{
    struct stat status;
    // lstat looks at the link itself; stat would follow it and report the target's type.
    return lstat(entry.GetPath(), &status) == 0 && S_ISLNK(status.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationTime(FileEntryData& entry)
{
    struct stat status;
    if (stat(entry.GetPath(), &status) != 0)
        return DateTime();
    return DateTime::FromSeconds(SInt64(status.st_mtime));
}

bool LocalFileSystemPosix::IsInUse(FileEntryData& entry)
{
    struct stat status;
    if (stat(entry.GetPath(), &status) != 0)
        return false;
    // A folder is in use as soon as something below it is, found by recursion through its
    // children.
    if (S_ISDIR(status.st_mode))
    {
        dynamic_array<FileSystemEntry> children;
        Enumerate(entry, children, false, 0);
        for (const FileSystemEntry& child : children)
        {
            FileEntryData childEntry(child.path, *this);
            if (IsInUse(childEntry))
                return true;
        }
        return false;
    }

    FILE* stream = fopen(entry.GetPath(), "rbe");
    // A file that exists but cannot be opened for reading counts as in use.
    if (stream == nullptr)
        return true;
    // Tries an exclusive lock without waiting and gives it back at once. flock is advisory and
    // belongs to the open file, so this detects locks, including those taken through another
    // stream of this process, but not files that are merely open.
    bool locked = flock(fileno(stream), LOCK_EX | LOCK_NB) == 0;
    if (locked)
        flock(fileno(stream), LOCK_UN);
    fclose(stream);
    return !locked;
}

bool LocalFileSystemPosix::CreateFile(FileEntryData& entry)
{
    // "w" also succeeds on an existing file and cuts it to zero length.
    FILE* stream = fopen(entry.GetPath(), "we");
    if (stream == nullptr)
        return Fail(entry, FileErrorFromErrno(errno));
    fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntryData& entry)
{
    // Makes one level only, so the parent must exist. A folder already there is a failure,
    // reported as kFileErrorFailed.
    if (mkdir(entry.GetPath(), 0755) != 0)
        return Fail(entry, FileErrorFromErrno(errno));
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    // The link's own status: a symbolic link to a directory is unlinked, its target untouched.
    struct stat status;
    bool isRealDirectory = lstat(entry.GetPath(), &status) == 0 && S_ISDIR(status.st_mode);
    if (isRealDirectory)
    {
        if (recursive)
        {
            dynamic_array<FileSystemEntry> children;
            Enumerate(entry, children, false, 0);
            // The children's results can be ignored: whatever could not be deleted makes the rmdir
            // below fail, and that is reported.
            for (const FileSystemEntry& child : children)
            {
                FileEntryData childEntry(child.path, *this);
                Delete(childEntry, true);
            }
        }
        if (rmdir(entry.GetPath()) != 0)
            return Fail(entry, FileErrorFromErrno(errno));
    }
    else if (unlink(entry.GetPath()) != 0)
        return Fail(entry, FileErrorFromErrno(errno));
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

bool LocalFileSystemPosix::ResolveLink(FileEntryData& entry, FileEntryData& target)
{
    if (!IsSymbolicLink(entry))
    {
        target = entry;
        return true;
    }
    char buffer[1024];
    ssize_t length = readlink(entry.GetPath(), buffer, sizeof(buffer));
    // readlink cuts long text silently and adds no terminator. A full buffer of 1024 bytes may be
    // cut, so it fails; 1023 is the longest accepted.
    if (length < 0 || size_t(length) > sizeof(buffer) - 1)
        return false;
    target = FileEntryData(std::string_view(buffer, size_t(length)));
    return true;
}

// The lock lives on the entry's open stream, so the entry must stay open while it is held.
// Releasing also closes the entry, and locking a closed one opens it, creating a missing file.
bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockMode mode)
{
    using namespace LocalFileSystemPosixDetail;
    if (mode == kFileLockRelease)
    {
        LocalFile* file = GetLocalFile(entry);
        if (file == nullptr || flock(fileno(file->stream), LOCK_UN) != 0)
            return false;
        return Close(entry);
    }

    if (entry.GetFile() == nullptr && !Open(entry, kFilePermissionReadWrite))
        return false;
    int operation = (mode == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (flock(fileno(GetLocalFile(entry)->stream), operation) == 0)
        return true;
    // Close overwrites both errno and the entry's error code, so the reason is saved before it and
    // stored after it.
    int lockErrno = errno;
    Close(entry);
    entry.SetErrorCode(FileErrorFromErrno(lockErrno));
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    return CopyFileContents(from, to);
}

bool LocalFileSystemPosix::Move(FileEntryData& from, FileEntryData& to)
{
    FileSystem& fileSystem = GetFileSystem();
    std::string source = fileSystem.ToAbsolute(from.GetPath());
    std::string destination = fileSystem.ToAbsolute(to.GetPath());
    // rename replaces an existing destination file. The outcome is recorded in from, not in to.
    if (rename(source.c_str(), destination.c_str()) != 0)
        return Fail(from, FileErrorFromErrno(errno));
    from.SetErrorCode(kFileErrorNone);
    return true;
}

bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                                     UInt32 filter)
{
    DIR* directory = opendir(entry.GetPath());
    if (directory == nullptr)
        return Fail(entry, FileErrorFromErrno(errno));

    std::string base(entry.GetPath());
    if (base.empty() || base.back() != '/')
        base += '/';

    bool ok = true;
    while (struct dirent* record = readdir(directory))
    {
        const char* name = record->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;

        FileSystemEntry result;
        result.path = base + name;
        // Directory and time follow links; the link flag is the record's own.
        struct stat linkStatus;
        struct stat status;
        bool haveLink = lstat(result.path.c_str(), &linkStatus) == 0;
        bool haveTarget = stat(result.path.c_str(), &status) == 0;
        // A link whose target is missing is still listed, with the link's own status, and so not
        // as a directory.
        if (!haveTarget && haveLink)
            status = linkStatus;
        if (haveTarget || haveLink)
        {
            result.isDirectory = S_ISDIR(status.st_mode);
            result.isSymbolicLink = haveLink && S_ISLNK(linkStatus.st_mode);
            result.modificationTime = DateTime::FromSeconds(SInt64(status.st_mtime));
        }
        result.isHidden = name[0] == '.';

        // Skipping happens before the descent, so an excluded folder hides everything below it.
        if (IsExcludedByEnumerationFilter(name, result.isDirectory, result.isHidden, filter))
            continue;

        // Linked folders are listed but not entered; a link to a parent folder would otherwise
        // recurse without end.
        bool descend = recursive && result.isDirectory && !result.isSymbolicLink;
        std::string childPath = result.path;
        results.push_back(std::move(result));
        if (descend)
        {
            FileEntryData child(childPath, *this);
            if (!Enumerate(child, results, true, filter))
            {
                // One unreadable subfolder ends the whole listing with false, but the entries
                // gathered so far stay in results. Leaving by break still reaches closedir.
                ok = false;
                break;
            }
        }
    }
    closedir(directory);
    return ok;
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    // access follows links, so a link with a missing target does not exist here, though
    // IsSymbolicLink is true for it.
    return access(entry.GetPath(), F_OK) == 0;
}

bool LocalFileSystemPosix::IsSameFile(FileEntryData& a, FileEntryData& b)
{
    struct stat first;
    struct stat second;
    // Inode numbers are unique only within one volume, hence the device test. Hard links and
    // symbolic links to one file count as the same.
    return stat(a.GetPath(), &first) == 0 && stat(b.GetPath(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    std::string folder = AppendPathName(home != nullptr ? home : "", ".config/orvex3d");
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

bool LocalFileSystemPosix::GetFreeDiskSpace(const char* path, UInt64& bytes)
{
    struct statvfs volume;
    if (statvfs(path, &volume) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail leaves out blocks reserved for the superuser and is counted in units of f_frsize.
    // Both are widened before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000, more
    // than 32 bits hold.
    bytes = UInt64(volume.f_bavail) * UInt64(volume.f_frsize);
    return true;
}

/*
 * Carries out file operations on paths and entries by passing them to the handler each entry
 * resolves to, or to a FileAccessor when bytes are read or written. Copying walks directories
 * through CopyTree and ends for each file in the handler's own copy or in CopyFileContents. Moving
 * tries the handler's rename first and falls back to copying and then deleting the source, with
 * roll-back steps when either half fails. Error codes travel in the two entries, so clean-up must
 * not overwrite the code of the first failure.
 */
#include "Runtime/Core/Files/FileUtilities.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/LocalFileSystemHandler.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <algorithm>
#include <vector>

namespace FileUtilitiesDetail
{
const UInt64 kCopyBufferSize = 65536;

// Both handlers of the entries must match before a handler's own Copy or Move is tried on the
// pair; otherwise the bytes go through accessors.
inline bool SameHandlers(const FileEntryData& a, const FileEntryData& b)
{
    return a.GetHandler() == b.GetHandler() && a.GetAccessorHandler() == b.GetAccessorHandler();
}

// Handlers answer these when the operation has to be done by copying instead.
inline bool NeedsCopyInstead(int errorCode)
{
    return errorCode == kFileErrorCrossHandler || errorCode == kFileErrorNotSupported;
}

bool DeleteRecursively(FileEntryData& entry)
{
    return entry.GetHandler() != nullptr && entry.GetHandler()->Delete(entry, true);
}

// Keeps an entry's error code across clean-up steps: their own results must not replace the
// code of the failure that made them necessary.
class KeepErrorCode
{
public:
    explicit KeepErrorCode(FileEntryData& entry) : m_Entry(entry), m_Code(entry.GetErrorCode()) {}
    // Runs at scope exit, after the clean-up has changed the code. The entry is held by reference
    // and must outlive this object.
    ~KeepErrorCode() { m_Entry.SetErrorCode(m_Code); }
    KeepErrorCode(const KeepErrorCode&) = delete;
    KeepErrorCode& operator=(const KeepErrorCode&) = delete;

private:
    FileEntryData& m_Entry;
    int m_Code;
};

// Removes a partial copy after a failed move; reports when one is left behind.
void CleanUpFailedMove(FileEntryData& from, FileEntryData& to)
{
    KeepErrorCode keep(to);
    // A failed delete is reported only if something is still there: when the destination was never
    // created, there is nothing to complain about. The destination must have a handler, which
    // MoveFileOrDirectory checks before any copying starts.
    if (!DeleteRecursively(to) && to.GetHandler()->Exists(to))
        ErrorString(FormatString("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                                 from.GetPath(), to.GetPath()));
}

// Whether the destination is the source itself, or lies inside the source directory, through
// whatever path: copying there would empty the source, or never end.
bool DestinationWithinSource(FileEntryData& from, FileEntryData& to)
{
    // Entries on different handlers are taken as distinct; identity is only asked of one handler
    // that knows both.
    FileSystemHandler* handler = from.GetHandler();
    if (handler != to.GetHandler())
        return false;
    if (handler->IsSameFile(from, to))
        return true;
    if (!handler->IsDirectory(from))
        return false;
    std::string path =
        handler->IsAbsolute(to.GetPath()) ? std::string(to.GetPath()) : handler->ToAbsolute(to.GetPath());
    // Climbs from the destination towards the root, comparing each ancestor with the source by
    // identity, not by text. For source "/a/src" and destination "/a/src/sub/copy" it tests
    // "/a/src/sub", then "/a/src", which matches. The walk ends when the parent is empty or no
    // longer gets shorter, as a root may be its own parent.
    for (std::string parent = DeleteLastPathNameComponent(path); !parent.empty() && parent != path;
         parent = DeleteLastPathNameComponent(path))
    {
        FileEntryData ancestor(parent, *handler);
        if (handler->IsSameFile(from, ancestor))
            return true;
        path = parent;
    }
    return false;
}

// Refuses a copy or move onto the source or into it.
bool RefuseCopyWithinSource(FileEntryData& from, FileEntryData& to)
{
    // True here means refused, the reverse of the other functions' results. The code goes to the
    // destination entry; the source entry keeps what it had.
    if (!DestinationWithinSource(from, to))
        return false;
    to.SetErrorCode(kFileErrorFailed);
    return true;
}

bool CopyTree(FileEntryData& from, FileEntryData& to, int flags);

// The path given last is where the surviving data lies: the finished copy when a source directory
// could not be restored, or the ".bak" when the old destination could not be put back.
void ReportFailedRollback(const FileEntryData& from, const FileEntryData& to, const char* backupPath)
{
    ErrorString(FormatString(
        "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'",
        from.GetPath(), to.GetPath(), backupPath));
}

// Moves the source onto the destination by copying, then removes the source.
bool MoveByCopying(FileEntryData& from, FileEntryData& to, int flags)
{
    // The source is untouched until the copy is complete, so a failure up to here only needs the
    // partial destination removed.
    if (!CopyFileOrDirectory(from, to, flags))
    {
        CleanUpFailedMove(from, to);
        return false;
    }

    FileSystemHandler* handler = from.GetHandler();
    if (!handler->IsDirectory(from))
    {
        // If a single file cannot be deleted, the copy is removed instead, so that a failed move
        // does not leave the file in both places.
        if (handler->Delete(from, false))
            return true;
        CleanUpFailedMove(from, to);
        return false;
    }

    // A directory is renamed aside first, so that a failed delete can be rolled back whole.
    FileEntryData staging(AppendPathNameExtension(from.GetPath(), "tmp"));
    // Points at whatever holds the source's contents now: "dir.tmp" once the rename of "dir" has
    // worked, or the source itself when renaming aside is not possible.
    FileEntryData* toDelete = &staging;
    if (!SameHandlers(staging, from))
    {
        from.SetErrorCode(kFileErrorCrossHandler);
        toDelete = &from;
    }
    else if (!handler->Move(from, staging))
    {
        // Only the two codes that ask for copying allow deleting in place. With another code the
        // source was not renamed, so dropping the copy ends the move.
        if (!NeedsCopyInstead(from.GetErrorCode()))
        {
            CleanUpFailedMove(from, to);
            return false;
        }
        toDelete = &from;
    }

    if (DeleteRecursively(*toDelete))
        return true;
    // The caller sees only the source entry, so the delete's code is carried over from the staging
    // entry. This has to come before KeepErrorCode, which saves the code it finds and restores it
    // after the copy back.
    from.SetErrorCode(toDelete->GetErrorCode());
    KeepErrorCode keep(from);
    // The delete may have removed part of the tree, so the whole source is rebuilt from the
    // finished copy. The flag first clears remains under the old name. The copy at the destination
    // is not removed here, since it may be the one complete set of data.
    if (!CopyFileOrDirectory(to, from, kFileCopyDeleteDestination))
        ReportFailedRollback(from, to, to.GetPath());
    return false;
}
}

bool IsDirectoryCreated(const std::string& path)
{
    FileEntryData entry(PathToAbsolutePath(path));
    FileSystemHandler* handler = entry.GetHandler();
    return handler != nullptr && handler->IsDirectory(entry) && handler->Exists(entry);
}

bool IsFileCreated(const std::string& path)
{
    FileEntryData entry(PathToAbsolutePath(path));
    FileSystemHandler* handler = entry.GetHandler();
    return handler != nullptr && handler->Exists(entry) && !handler->IsDirectory(entry);
}

bool IsAbsoluteFilePath(const std::string& path)
{
    return GetFileSystem().IsAbsolute(path.c_str());
}

std::string PathToAbsolutePath(const std::string& path)
{
    return GetFileSystem().ToAbsolute(path.c_str());
}

bool GetFolderContentsAtPath(const std::string& path, UInt32 filter, std::set<std::string>& paths)
{
    dynamic_array<FileSystemEntry> entries;
    GetFileSystem().Enumerate(path.c_str(), entries, false, filter);
    // Paths are added to what the set already holds; the caller clears it if only this folder is
    // wanted.
    for (const FileSystemEntry& entry : entries)
        paths.insert(entry.path);
    return true;
}

bool ReadStringFromFile(std::string* output, const std::string& path)
{
    FileEntryData entry(path);
    const UInt64 length = entry.GetFileLength();
    FileAccessor accessor;
    if (!accessor.Open(entry, kFilePermissionRead))
        return false;
    output->resize(size_t(length));
    UInt64 bytesRead = 0;
    // An empty file skips the read: bytesRead stays 0, equals the length and counts as success. If
    // a 10-byte file yields only 7 bytes, the comparison below fails and the string is cleared, so
    // a part never passes for the whole.
    bool ok = length == 0 || accessor.ReadAt(0, length, output->data(), &bytesRead);
    accessor.Close();
    if (ok && bytesRead == length)
        return true;
    output->clear();
    return false;
}

bool WriteBytesToFile(const void* data, UInt64 size, const std::string& path)
{
    FileAccessor accessor;
    if (!accessor.Open(path, kFilePermissionWrite))
        return false;
    UInt64 bytesWritten = 0;
    // Taking 4 of 10 bytes is a failure even if the call itself succeeds. The result is kept
    // rather than returned at once, so that Close runs in either case.
    bool written = accessor.Write(size, data, &bytesWritten) && bytesWritten == size;
    // A close that fails (data not flushed) is a failed write.
    return accessor.Close() && written;
}

bool ReadBytesFromFile(const std::string& path, void* buffer, UInt64 position, UInt64 size)
{
    FileAccessor accessor;
    if (!accessor.Open(path, kFilePermissionRead))
        return false;
    UInt64 bytesRead = 0;
    // The range must lie wholly in the file: 4 bytes from position 8 of a 10-byte file give 2 and
    // so false, though the buffer may already have been written to.
    bool ok = accessor.ReadAt(position, size, buffer, &bytesRead) && bytesRead == size;
    accessor.Close();
    return ok;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    FileEntryData entry(path);
    return FileUtilitiesDetail::DeleteRecursively(entry);
}

bool CreateDirectoryAtPath(const std::string& path)
{
    // Made absolute up front so that the failure message shows the full path even for a relative
    // name.
    const std::string absolute = PathToAbsolutePath(path);
    FileEntryData entry(absolute);
    FileSystemHandler* handler = entry.GetHandler();
    if (handler == nullptr)
        return false;
    // Something already there settles the answer without a message: true for a directory, false
    // for a file.
    if (handler->Exists(entry))
        return handler->IsDirectory(entry);
    if (handler->CreateDirectory(entry))
        return true;
    PrintConsole("CreateDirectory '%s' failed: %s\n", absolute.c_str(),
                 GetFileSystem().GetLastErrorDescription().c_str());
    return false;
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty() || IsDirectoryCreated(path))
        return true;
    // Parents are made outermost first: for "a/b/c" with nothing there, the calls go down to "a",
    // then create "a", "a/b" and "a/b/c" on the way back. A single relative name has an empty
    // parent and is created directly.
    const std::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !IsDirectoryCreated(parent) && !CreateDirectoryRecursive(parent))
        return false;
    if (IsFileCreated(path))
        return false;
    return CreateDirectoryAtPath(path);
}

UInt64 GetFileLength(const std::string& path)
{
    FileEntryData entry(path);
    return entry.GetFileLength();
}

bool SetFileFlags(const std::string& path, UInt32 mask, UInt32 value)
{
    FileEntryData entry(path);
    return entry.GetHandler() != nullptr && entry.GetHandler()->SetFlags(entry, mask, value);
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    FileEntryData entry(path);
    return entry.GetHandler() != nullptr && entry.GetHandler()->IsInUse(entry);
}

bool LockFileEntry(FileEntryData& entry, FileLockMode mode, FileAccessor* accessor)
{
    if (entry.GetHandler() == nullptr || !entry.GetHandler()->Lock(entry, mode))
        return false;
    // A release leaves no locked stream to hand over, so the accessor is left alone.
    if (accessor != nullptr && mode != kFileLockRelease)
        accessor->AdoptOpenEntry(entry);
    return true;
}

bool LockFile(File& file, FileLockMode mode)
{
    // No accessor is passed, so the locked stream stays with the File's own entry.
    FileEntryData* entry = file.GetEntry();
    return entry != nullptr && LockFileEntry(*entry, mode, nullptr);
}

bool CopyFileContents(FileEntryData& from, FileEntryData& to)
{
    FileAccessor source;
    FileAccessor destination;
    // The source is opened first because opening the destination truncates it: an unreadable
    // source must not cost the destination its bytes. Codes are copied from the accessors' entries
    // to the caller's, here and below.
    if (!source.Open(from, kFilePermissionRead))
    {
        from.SetErrorCode(source.GetEntry().GetErrorCode());
        return false;
    }
    if (!destination.Open(to, kFilePermissionWrite))
    {
        to.SetErrorCode(destination.GetEntry().GetErrorCode());
        return false;
    }

    const UInt64 length = source.GetFileLength();
    // Opening for writing has already created or emptied the destination, so only the result of
    // closing is left to check.
    if (length == 0)
        return destination.Close();

    // Small files get a buffer of their own size. A file of 70000 bytes is copied in two rounds,
    // 65536 and then 4464.
    const UInt64 bufferSize = std::min(length, FileUtilitiesDetail::kCopyBufferSize);
    void* buffer = ORVEX_MALLOC(kMemTempAlloc, size_t(bufferSize));
    bool ok = true;
    UInt64 written = 0;
    while (written < length)
    {
        UInt64 bytesRead = 0;
        // A read that succeeds with 0 bytes before the expected length is a failure too, for
        // instance when the file shrank; otherwise the loop would never end. If the accessor holds
        // no code, the general failure code is stored so the caller does not find "none".
        if (!source.Read(std::min(bufferSize, length - written), buffer, &bytesRead) || bytesRead == 0)
        {
            from.SetErrorCode(source.GetEntry().GetErrorCode() != kFileErrorNone ? source.GetEntry().GetErrorCode()
                                                                                 : int(kFileErrorFailed));
            destination.Close();
            ok = false;
            break;
        }
        UInt64 bytesWritten = 0;
        // A short write is not retried. The loop is left by break so that the buffer is freed
        // below on both outcomes.
        if (!destination.Write(bytesRead, buffer, &bytesWritten) || bytesWritten != bytesRead)
        {
            to.SetErrorCode(destination.GetEntry().GetErrorCode() != kFileErrorNone
                                ? destination.GetEntry().GetErrorCode()
                                : int(kFileErrorFailed));
            ok = false;
            break;
        }
        written += bytesWritten;
    }
    ORVEX_FREE(kMemTempAlloc, buffer);
    if (!ok)
        return false;
    // Data may only reach the file on closing, so the copy counts as done only after Close
    // succeeds.
    if (!destination.Close())
    {
        to.SetErrorCode(destination.GetEntry().GetErrorCode());
        return false;
    }
    return true;
}

bool CopyFileOrDirectory(FileEntryData& from, FileEntryData& to, int flags)
{
    using namespace FileUtilitiesDetail;
    // The refusal has to come before CopyTree, whose first step may delete the destination, and
    // with it a source that is the same file.
    if (from.GetHandler() == nullptr || to.GetHandler() == nullptr || RefuseCopyWithinSource(from, to))
        return false;
    return CopyTree(from, to, flags);
}

bool FileUtilitiesDetail::CopyTree(FileEntryData& from, FileEntryData& to, int flags)
{
    FileSystemHandler* fromHandler = from.GetHandler();
    FileSystemHandler* toHandler = to.GetHandler();
    if ((flags & kFileCopyDeleteDestination) != 0)
        toHandler->Delete(to, true);

    if (fromHandler->IsDirectory(from))
    {
        toHandler->CreateDirectory(to);
        dynamic_array<FileSystemEntry> children;
        // Filter 0 lists hidden and temporary entries as well, so they are copied too.
        fromHandler->Enumerate(from, children, false, 0);
        for (const FileSystemEntry& child : children)
        {
            FileEntryData childFrom(child.path);
            // Only the child's last name is carried over: "src/sub" copied to "mem:/u/tree"
            // becomes "mem:/u/tree/sub".
            FileEntryData childTo(AppendPathName(to.GetPath(), fromHandler->FileName(child.path.c_str())));
            // Children are copied with the delete flag whatever the caller passed, so an existing
            // child of the same name is replaced whole. The first failure stops the walk and
            // leaves the children copied so far in place.
            if (childFrom.GetHandler() == nullptr || childTo.GetHandler() == nullptr ||
                !CopyTree(childFrom, childTo, kFileCopyDeleteDestination))
            {
                // Passed up at each level, so the codes of the failing child reach the entries the
                // outermost caller holds.
                from.SetErrorCode(childFrom.GetErrorCode());
                to.SetErrorCode(childTo.GetErrorCode());
                return false;
            }
        }
        return true;
    }

    if (SameHandlers(from, to))
    {
        if (fromHandler->Copy(from, to))
            return true;
        // Codes 10 and 15 lead on to the byte copy; any other code is a real failure and stays in
        // the source entry.
        if (!NeedsCopyInstead(from.GetErrorCode()))
            return false;
    }
    return CopyFileContents(from, to);
}

bool MoveFileOrDirectory(FileEntryData& from, FileEntryData& to, int flags)
{
    using namespace FileUtilitiesDetail;
    if (from.GetHandler() == nullptr || to.GetHandler() == nullptr)
        return false;

    // The rename comes before the check for a destination within the source, so the handler itself
    // decides about renames in place.
    if (SameHandlers(from, to))
    {
        if (from.GetHandler()->Move(from, to))
            return true;
        if (!NeedsCopyInstead(from.GetErrorCode()))
            return false;
    }
    else
        from.SetErrorCode(kFileErrorCrossHandler);
    // Copying and deleting the source would lose it.
    if (RefuseCopyWithinSource(from, to))
        return false;

    FileSystemHandler* toHandler = to.GetHandler();
    FileEntryData backup;
    bool haveBackup = false;
    // Flags 2 pass this test; flags 3 do not, since 3 & 3 is 3, and the destination is then
    // deleted by the copy without a backup. This point is reached only when the direct rename was
    // not possible.
    if ((flags & (kFileCopyDeleteDestination | kFileMoveKeepBackup)) == kFileMoveKeepBackup && toHandler->Exists(to))
    {
        backup = FileEntryData(AppendPathNameExtension(to.GetPath(), "bak"));
        // The ".bak" path may resolve to another handler, where a rename cannot put it. The move
        // stops here with source and destination untouched.
        if (!SameHandlers(backup, to))
        {
            to.SetErrorCode(kFileErrorCrossHandler);
            return false;
        }
        if (!toHandler->Move(to, backup))
            return false;
        haveBackup = true;
        // Keeps the backup out of device backups.
        toHandler->SetFlags(backup, 1 | 2 | 8, 1 | 2);
    }

    const bool moved = MoveByCopying(from, to, flags);
    if (moved)
    {
        // The move itself has succeeded, so a backup that cannot be deleted is logged but does not
        // turn the result to false.
        if (haveBackup && !DeleteRecursively(backup))
            ErrorString(FormatString("Unable to delete backup after file move operation from '%s' to '%s'.",
                                     from.GetPath(), to.GetPath()));
        return true;
    }
    // After a failed copy MoveByCopying has tried to remove the partial destination, which frees
    // the name for the backup. If the rename back fails, the log tells where the old destination
    // is kept.
    if (haveBackup && !toHandler->Move(backup, to))
        ReportFailedRollback(from, to, backup.GetPath());
    return false;
}

#pragma once
// The functions through which most of the engine touches files by path. Paths go through the
// FileSystem, so "mem:/..." paths and mounted archives work like disk paths. Failures answer false
// and leave the error code in the entry concerned (see FileTypes.h).

#include "Runtime/Core/Files/FileTypes.h"

#include <set>
#include <string>

class File;
class FileAccessor;
class FileEntryData;

bool IsDirectoryCreated(const std::string& path);
// Exists and is not a directory.
bool IsFileCreated(const std::string& path);
bool IsAbsoluteFilePath(const std::string& path);
std::string PathToAbsolutePath(const std::string& path);

// Inserts the path of every entry of the folder (not recursive); true.
bool GetFolderContentsAtPath(const std::string& path, UInt32 filter, std::set<std::string>& paths);

// The whole file in one read; on failure the string is cleared (or, when the file cannot be
// opened, left as it was).
bool ReadStringFromFile(std::string* output, const std::string& path);
// Creates or truncates the file and writes the bytes.
bool WriteBytesToFile(const void* data, UInt64 size, const std::string& path);
bool ReadBytesFromFile(const std::string& path, void* buffer, UInt64 position, UInt64 size);

// Deletes a file, or a directory with its contents.
bool DeleteFileOrDirectory(const std::string& path);
// True when a directory is there afterwards; creates one directory (not its parents) and prints
// "CreateDirectory '<path>' failed: <reason>" when it cannot.
bool CreateDirectoryAtPath(const std::string& path);
// True when the directory exists or was created with all its missing parents.
bool CreateDirectoryRecursive(const std::string& path);

UInt64 GetFileLength(const std::string& path);
bool SetFileFlags(const std::string& path, UInt32 mask, UInt32 value);
bool IsFileOrDirectoryInUse(const std::string& path);

// Takes or releases an advisory lock on the entry. When a lock is taken and an accessor is given,
// the accessor takes over the locked stream, reads and writes through it, and releases the lock
// when it closes.
bool LockFileEntry(FileEntryData& entry, FileLockMode mode, FileAccessor* accessor);
bool LockFile(File& file, FileLockMode mode);

enum FileCopyFlags
{
    kFileCopyDeleteDestination = 1, // delete the destination first
    kFileMoveKeepBackup = 2,        // (without 1) keep a ".bak" of the destination until the move succeeded
};

// Copies the bytes of one file to another (created or truncated) through accessors, on any handlers,
// in pieces of at most 64 KiB.
bool CopyFileContents(FileEntryData& from, FileEntryData& to);

// Copies a file or a directory tree, across handlers too.
bool CopyFileOrDirectory(FileEntryData& from, FileEntryData& to, int flags);
// Renames within a handler, else copies and deletes the source. With kFileMoveKeepBackup an
// existing destination is renamed to "<destination>.bak" first, deleted when the move succeeded
// and put back when it failed.
bool MoveFileOrDirectory(FileEntryData& from, FileEntryData& to, int flags);

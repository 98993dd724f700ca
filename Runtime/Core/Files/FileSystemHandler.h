#pragma once
// A mounted file system: the file operations of FileAccessorHandler plus the path, entry and
// directory operations. The FileSystem asks its handlers, newest mount first, whether they claim a
// path; the claiming handler then serves every operation on the path's entries.
//
// Operations a handler does not override are unsupported: they set error code 15 and answer false.
// Paths are the entries' own: at most kMaxPathLength characters, '/' as the separator.

#include "Runtime/Core/Files/FileAccessorHandler.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <string>

class FileSystemHandler : public FileAccessorHandler
{
public:
    // Whether this handler serves the path.
    virtual bool ClaimsPath(const char* path) = 0;
    virtual std::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;

    // Makes this handler (or its adapter) the entry's handler and accessor handler.
    virtual void ResolveEntry(FileEntryData& entry) = 0;
    // Called when an entry of this handler is destroyed.
    virtual void ReleaseEntry(FileEntryData& entry) = 0;
    // "Local", "Memory", "Chain", "Archive", ...
    virtual const char* GetName() const = 0;

    // The path without its last component; false when there is none (parent is then untouched).
    virtual bool ParentDirectory(const char* path, std::string& parent);
    // The text after the last '/', else after the last '\', else the whole path.
    virtual const char* FileName(const char* path);

    virtual bool IsDirectory(FileEntryData& entry) = 0;
    virtual bool IsSymbolicLink(FileEntryData& entry);
    // The zero time when unknown.
    virtual DateTime GetModificationTime(FileEntryData& entry);
    // Whether another owner holds a lock on the file (or on any file inside the directory).
    virtual bool IsInUse(FileEntryData& entry);
    // Platform file flags (see SetPlatformFileFlags).
    virtual bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 value);
    // Creates an empty file.
    virtual bool CreateFile(FileEntryData& entry);
    // Creates one directory, not its parents.
    virtual bool CreateDirectory(FileEntryData& entry) = 0;
    // Deletes a file, or a directory (with its contents when recursive).
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    // The entry a symbolic link points to; the entry itself for anything else.
    virtual bool ResolveLink(FileEntryData& entry, FileEntryData& target);
    // Takes (shared or exclusive) or releases an advisory lock, without waiting.
    virtual bool Lock(FileEntryData& entry, FileLockMode mode) = 0;
    // Copies a file within this handler.
    virtual bool Copy(FileEntryData& from, FileEntryData& to);
    // Renames within this handler.
    virtual bool Move(FileEntryData& from, FileEntryData& to);
    // Appends the directory's entries (and, when recursive, those of its sub-directories).
    virtual bool Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                           UInt32 filter) = 0;
    virtual bool Exists(FileEntryData& entry) = 0;
    // Whether two entries of this handler name one existing file or directory, whatever their
    // paths (links, letter case, "." and ".." components). By default: both exist and their
    // absolute paths are equal.
    virtual bool IsSameFile(FileEntryData& a, FileEntryData& b);

protected:
    // Sets the entry's error code and answers false.
    static bool Fail(FileEntryData& entry, int errorCode);
    // Sets error code 15 (not supported) and answers false.
    static bool Unsupported(FileEntryData& entry) { return Fail(entry, kFileErrorNotSupported); }
};

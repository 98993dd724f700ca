#pragma once
// Files that exist only in memory, under a path prefix ("mem:/"). Paths ignore ASCII letter case:
// "mem:/a/B" and "mem:/a/b" are one node. Directories need no parents. Readers may share a file;
// one writer excludes new readers and writers (a writer may still open a file that readers hold).

#include "Runtime/Core/Files/PrefixedFileSystemHandler.h"
#include "Runtime/Core/Kernel/Containers/StringAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <map>
#include <string>

class MemoryFileData;

class MemoryFileSystem : public PrefixedFileSystemHandler
{
public:
    // The prefix is kept without its trailing '/'.
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

    // Permission read needs an existing file; the others create it. Failures set error code 14.
    bool Open(FileEntryData& entry, FilePermission permission) override;
    bool Close(FileEntryData& entry) override;
    UInt64 Size(FileEntryData& entry) override;

    // Closes a file the entry still holds.
    void ReleaseEntry(FileEntryData& entry) override;
    const char* GetName() const override { return "Memory"; }
    bool ParentDirectory(const char* path, std::string& parent) override;

    bool IsDirectory(FileEntryData& entry) override;
    bool IsSymbolicLink(FileEntryData& entry) override { return false; }
    DateTime GetModificationTime(FileEntryData& entry) override { return DateTime(); }
    // A file open for writing.
    bool IsInUse(FileEntryData& entry) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    // Files only: directories answer error code 15, so that callers move them by copying.
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                   UInt32 filter) override;
    bool Exists(FileEntryData& entry) override;
    // The same key: paths that differ in letter case or slashes name one node.
    bool IsSameFile(FileEntryData& a, FileEntryData& b) override;

private:
    enum NodeState
    {
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2,
        kNodeClosed = 8,
    };

    struct Node
    {
        MemoryFileData* storage; // null for a directory
        NodeState state;
    };

    // Keys and the map's own nodes live under the label File.
    typedef std::basic_string<char, std::char_traits<char>, StringAllocator<char, kMemFile>> Key;
    typedef std::map<Key, Node*, std::less<Key>, LabelledAllocator<std::pair<const Key, Node*>, kMemFile>> NodeMap;

    // The path after the prefix, without leading '/' and one trailing '/', lower-cased.
    Key KeyOf(const char* path) const;
    Node* FindNode(const Key& key);
    Node* CreateNode(const Key& key, bool directory);
    void RemoveNode(NodeMap::iterator it);

    NodeMap m_Nodes;
    Mutex m_Mutex;
};

// Wraps a block of memory as an open file (the file system is not involved): the entry owns the
// file, which refers to the memory (adopt: and frees it under the label with the last copy).
void CreateMemoryFileEntry(FileEntryData& entry, MemoryLabel label, FilePermission permission, void* data, UInt64 size,
                           bool adopt);

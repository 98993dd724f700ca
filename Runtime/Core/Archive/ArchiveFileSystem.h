#pragma once
// A file system handler over the nodes of one or more archive readers. A node's key is its
// reader's name followed directly by the node's path; a path reaches the key once the handler's
// prefix and one '/' after it are removed. Read only. Lookups from any thread are safe.
//   ArchiveFileSystem archives("/data/folder");
//   archives.MountArchive("/data/folder/data.orvex3d", nullptr);

#include "Runtime/Core/Files/PrefixedFileSystemHandler.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/StringAllocator.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <map>
#include <string>
#include <unordered_map>

class ArchiveStorageReader;
struct ArchiveNode;

class ArchiveFileSystem : public PrefixedFileSystemHandler
{
public:
    // The prefix is kept without one trailing '/'.
    explicit ArchiveFileSystem(const char* prefix);
    // Releases the readers mounted by path.
    ~ArchiveFileSystem() override;

    // Opens the archive and registers its nodes under the name (null: ""). The file system keeps
    // the reader. False when the archive cannot be opened or the name is already mounted.
    bool MountArchive(const char* path, const char* name);
    // Registers an open reader's nodes under its own name; the reader stays the caller's. Keys of
    // equal name and path replace those of another reader.
    bool AddReader(ArchiveStorageReader* reader);
    // Removes a reader's keys; nothing when it is not registered.
    void RemoveReader(ArchiveStorageReader* reader);
    bool HasReaders();

    // Read permission only; a node that is not found fails, an archive that cannot be opened sets
    // error code 14.
    bool Open(FileEntryData& entry, FilePermission permission) override;
    bool Close(FileEntryData& entry) override;
    // Of the open file, else of the node at the path (0 when none).
    UInt64 Size(FileEntryData& entry) override;

    void ReleaseEntry(FileEntryData& entry) override;
    const char* GetName() const override { return "Archive"; }
    // The path without its last component; true when a node exists there.
    bool ParentDirectory(const char* path, std::string& parent) override;

    bool IsDirectory(FileEntryData& entry) override;
    bool IsSymbolicLink(FileEntryData& entry) override { return false; }
    DateTime GetModificationTime(FileEntryData& entry) override { return DateTime(); }
    bool CreateDirectory(FileEntryData& entry) override { return Unsupported(entry); }
    bool Delete(FileEntryData& entry, bool recursive) override { return Unsupported(entry); }
    bool Lock(FileEntryData& entry, FileLockMode mode) override { return Unsupported(entry); }
    bool Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                   UInt32 filter) override;
    bool Exists(FileEntryData& entry) override;

private:
    typedef std::basic_string<char, std::char_traits<char>, StringAllocator<char, kMemFile>> Key;

    struct NodeRef
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };

    // The mounted-names hash: h = h * 33 ^ c from 5381.
    struct NameHash
    {
        size_t operator()(const Key& key) const;
    };

    typedef std::map<Key, NodeRef, std::less<Key>, LabelledAllocator<std::pair<const Key, NodeRef>, kMemFile>> NodeMap;
    typedef std::unordered_map<Key, ArchiveStorageReader*, NameHash, std::equal_to<Key>,
                               LabelledAllocator<std::pair<const Key, ArchiveStorageReader*>, kMemFile>>
        NameMap;

    // The key of a path: without the prefix and one '/' after it.
    Key KeyOf(const char* path) const;
    // Under the mutex.
    const NodeRef* FindNode(const char* path) const;
    void RegisterReader(ArchiveStorageReader* reader);

    dynamic_array<ArchiveStorageReader*> m_Readers{kMemFile};
    NameMap m_MountedNames;
    NodeMap m_Nodes;
    mutable Mutex m_Mutex;
};

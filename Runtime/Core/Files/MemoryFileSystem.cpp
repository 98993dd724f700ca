/*
 * Keeps a file tree in memory as a flat, ordered map from normalized paths to nodes. A node
 * without storage is a directory; a file node owns one reference to its storage, and each open
 * MemoryFile owns another. Opening records the access in the node state, and closing resets that
 * state once the storage's reference count shows no file left. The mutex guards the map and the
 * nodes, so a node pointer may be used only while it is held.
 */
#include "Runtime/Core/Files/MemoryFileSystem.h"

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/IFileAdapter.h"
#include "Runtime/Core/Files/MemoryFile.h"
#include "Runtime/Core/Files/MultiBlocksMemoryFileData.h"
#include "Runtime/Core/Files/SingleBlockMemoryFileData.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"

#include <cstring>

namespace MemoryFileSystemDetail
{
const UInt64 kBlockSize = 8192;

// Whether key lies inside the directory (every node lies inside the root, the empty key).
template<typename Key>
inline bool IsInside(const Key& key, const Key& directory)
{
    // The root's key is empty and no slash follows it, so the test below would not fit it.
    if (directory.empty())
        return !key.empty();
    // For directory "a" this accepts "a/b" but neither "ab", which lacks the slash, nor "a/",
    // which has no name after it.
    return key.size() > directory.size() + 1 && key.compare(0, directory.size(), directory) == 0 &&
           key[directory.size()] == '/';
}
}

MemoryFileSystem::MemoryFileSystem(const char* prefix) : PrefixedFileSystemHandler(prefix)
{
    // The root always has a node: Delete and Move refuse the empty key as their source, and Move
    // does not replace a directory.
    CreateNode(Key(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& keyAndNode : m_Nodes)
    {
        // Only the node's reference is dropped; a MemoryFile still open keeps the bytes alive.
        if (keyAndNode.second->storage != nullptr)
            keyAndNode.second->storage->ReleaseReference();
        ORVEX_DELETE(keyAndNode.second, kMemFile);
    }
}

MemoryFileSystem::Key MemoryFileSystem::KeyOf(const char* path) const
{
    // With the prefix "mem:", the path "mem:/Dir/File/" becomes "dir/file". The prefix is
    // optional, all leading slashes go, and one trailing slash goes. Lower-casing makes lookups
    // ignore ASCII case. The path must not be null.
    const char* rest = std::strstr(path, m_Prefix.c_str());
    rest = rest != nullptr ? rest + m_Prefix.size() : path;
    while (*rest == '/')
        ++rest;
    Key key(rest);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    ToLowerASCIIInPlace(key);
    return key;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const Key& key)
{
    NodeMap::iterator it = m_Nodes.find(key);
    return it != m_Nodes.end() ? it->second : nullptr;
}

MemoryFileSystem::Node* MemoryFileSystem::CreateNode(const Key& key, bool directory)
{
    // The new storage starts with one reference, which the node owns. The key must be free, since
    // the assignment below would lose a node already stored there. Parent directories are neither
    // checked nor created.
    MemoryFileData* storage =
        directory ? nullptr
                  : ORVEX_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, MemoryFileSystemDetail::kBlockSize);
    Node* node = ORVEX_NEW(Node, kMemFile)(Node{storage, kNodeClosed});
    m_Nodes[key] = node;
    return node;
}

void MemoryFileSystem::RemoveNode(NodeMap::iterator it)
{
    if (it->second->storage != nullptr)
        it->second->storage->ReleaseReference();
    ORVEX_DELETE(it->second, kMemFile);
    m_Nodes.erase(it);
}

bool MemoryFileSystem::Open(FileEntryData& entry, FilePermission permission)
{
    // Done before locking, as Close takes the mutex itself. It also resets the state when the
    // entry reopens its own path, which would otherwise still count as open for writing.
    if (entry.GetFile() != nullptr)
        Close(entry);

    MemoryFile* file = nullptr;
    {
        ScopedMutexLock lock(m_Mutex);
        const Key key = KeyOf(entry.GetPath());
        Node* node = FindNode(key);
        if (permission == kFilePermissionRead)
        {
            // Any number of readers may share a file, but a writer shuts them out. Directories
            // have no storage and cannot be opened.
            if (node != nullptr && node->storage != nullptr && node->state != kNodeOpenForWriting)
            {
                node->state = kNodeOpenForReading;
                file = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, node->storage, permission);
            }
        }
        else if (permission == kFilePermissionWrite || permission == kFilePermissionReadWrite ||
                 permission == kFilePermissionAppend)
        {
            if (node == nullptr)
                node = CreateNode(key, false);
            // One writer at a time. Existing readers do not prevent the open, and since they share
            // the storage they see what it writes.
            if (node->storage != nullptr && node->state != kNodeOpenForWriting)
            {
                node->state = kNodeOpenForWriting;
                file = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, node->storage, permission);
                // Write starts from an empty file, append from the end; read-write keeps the
                // content and starts at 0. A failed seek closes the file, which the check after
                // the lock turns into an error.
                if (permission == kFilePermissionWrite)
                    file->SetLength(0);
                else if (permission == kFilePermissionAppend && !file->Seek(0, kFileOriginEnd))
                    file->Close();
            }
        }
    }

    if (file == nullptr || !file->IsOpen())
    {
        ORVEX_DELETE(file, kMemFile);
        entry.SetErrorCode(kFileErrorFailed);
        return false;
    }
    return AttachOpenFile(entry, file);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    // The file has to go first: while it holds its reference, the count is at least 2 and the node
    // would stay marked as open.
    if (!DeleteEntryFile(entry))
        return false;

    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    // Closed once only the node still holds the storage.
    if (node != nullptr && (node->storage == nullptr || node->storage->GetRefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

UInt64 MemoryFileSystem::Size(FileEntryData& entry)
{
    // An open file is asked directly, so the answer holds even when its node has been removed or
    // replaced. Otherwise the path decides, with 0 for directories and missing files.
    if (IFile* file = FileOf(entry))
        return file->Size();
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    return node != nullptr && node->storage != nullptr ? node->storage->GetSize() : 0;
}

void MemoryFileSystem::ReleaseEntry(FileEntryData& entry)
{
    if (entry.GetFile() != nullptr)
        Close(entry);
}

bool MemoryFileSystem::ParentDirectory(const char* path, std::string& parent)
{
    // The parent is written in either case; the result only tells whether it has a node.
    parent = DeleteLastPathNameComponent(path);
    ScopedMutexLock lock(m_Mutex);
    return FindNode(KeyOf(parent.c_str())) != nullptr;
}

bool MemoryFileSystem::IsDirectory(FileEntryData& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    return node != nullptr && node->storage == nullptr;
}

bool MemoryFileSystem::IsInUse(FileEntryData& entry)
{
    ScopedMutexLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    // Only writing counts; a file open for reading is not in use.
    return node != nullptr && node->storage != nullptr && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::CreateFile(FileEntryData& entry)
{
    ScopedMutexLock lock(m_Mutex);
    const Key key = KeyOf(entry.GetPath());
    if (FindNode(key) != nullptr)
        return false;
    CreateNode(key, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntryData& entry)
{
    ScopedMutexLock lock(m_Mutex);
    const Key key = KeyOf(entry.GetPath());
    if (FindNode(key) != nullptr)
        return Fail(entry, kFileErrorFailed);
    CreateNode(key, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    using MemoryFileSystemDetail::IsInside;
    const Key key = KeyOf(entry.GetPath());
    if (key.empty())
        return Fail(entry, kFileErrorFailed);

    ScopedMutexLock lock(m_Mutex);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return Fail(entry, kFileErrorNotFound);
    if (it->second->storage == nullptr)
    {
        // The keys inside a directory follow it directly in key order ("a/..." sorts after "a").
        NodeMap::iterator first = m_Nodes.lower_bound(key + "/");
        // The search starts at "a/", not right after "a", because names such as "a-b" sort between
        // the two. From there the contents form one unbroken run.
        NodeMap::iterator last = first;
        while (last != m_Nodes.end() && IsInside(last->first, key))
            ++last;
        if (first != last && !recursive)
            return Fail(entry, kFileErrorFailed);
        // The increment happens before the node is erased, since erasing invalidates its iterator.
        // The iterator to the directory itself stays valid for the removal below.
        while (first != last)
            RemoveNode(first++);
    }
    RemoveNode(it);
    entry.SetErrorCode(kFileErrorNone);
    return true;
}

bool MemoryFileSystem::Lock(FileEntryData& entry, FileLockMode mode)
{
    ScopedMutexLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Move(FileEntryData& from, FileEntryData& to)
{
    const Key sourceKey = KeyOf(from.GetPath());
    const Key destinationKey = KeyOf(to.GetPath());
    if (sourceKey.empty())
        return Fail(from, kFileErrorFailed);

    ScopedMutexLock lock(m_Mutex);
    NodeMap::iterator source = m_Nodes.find(sourceKey);
    if (source == m_Nodes.end())
        return Fail(from, kFileErrorNotFound);
    if (source->second->storage == nullptr)
        return Fail(from, kFileErrorNotSupported);

    Node* destination = FindNode(destinationKey);
    if (destination != nullptr)
    {
        // Equal keys must be refused, also for a rename that only changes case: the release below
        // would drop the very storage being moved.
        if (destination->storage == nullptr || destination->state == kNodeOpenForWriting || destinationKey == sourceKey)
            return Fail(from, kFileErrorFailed);
        // Readers of the old destination keep their own references to its bytes.
        destination->storage->ReleaseReference();
    }
    else
        destination = ORVEX_NEW(Node, kMemFile)(Node{nullptr, kNodeClosed});

    // The source's reference passes to the destination together with the pointer, so the count
    // stays the same and the source node is deleted without a release.
    destination->storage = source->second->storage;
    destination->state = source->second->state;
    m_Nodes[destinationKey] = destination;
    ORVEX_DELETE(source->second, kMemFile);
    m_Nodes.erase(source);
    from.SetErrorCode(kFileErrorNone);
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                                 UInt32 filter)
{
    using MemoryFileSystemDetail::IsInside;
    const bool absolute = IsAbsolute(entry.GetPath());
    const Key key = KeyOf(entry.GetPath());
    // Where the child's own name begins: for "a" this is 2, so "a/b" has no further slash and is a
    // direct child, while "a/b/c" has one at 3.
    const size_t childStart = key.empty() ? 0 : key.size() + 1;

    ScopedMutexLock lock(m_Mutex);
    NodeMap::iterator it = key.empty() ? m_Nodes.begin() : m_Nodes.lower_bound(key + "/");
    bool any = false;
    for (; it != m_Nodes.end(); ++it)
    {
        if (it->first.empty())
            continue; // the root itself
        // Keys are sorted, so the first one outside the directory ends its contents.
        if (!IsInside(it->first, key))
            break;
        // Set before depth and filter are looked at: the answer tells whether anything lies
        // inside, even if no result is added.
        any = true;
        if (!recursive && it->first.find('/', childStart) != Key::npos)
            continue;

        FileSystemEntry result;
        const std::string_view key(it->first);
        // Results carry the full normalized key, with the prefix only if the request was absolute.
        // Listing "A" relatively gives "a/b", not "b".
        result.path = absolute ? m_Prefix + "/" : std::string();
        result.path += key;
        result.isDirectory = it->second->storage == nullptr;
        const size_t slash = it->first.rfind('/');
        const char* name = it->first.c_str() + (slash == Key::npos ? 0 : slash + 1);
        if (!IsExcludedByEnumerationFilter(name, result.isDirectory, false, filter))
            results.push_back(std::move(result));
    }
    if (!any)
        entry.SetErrorCode(kFileErrorNotFound);
    return any;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    ScopedMutexLock lock(m_Mutex);
    return FindNode(KeyOf(entry.GetPath())) != nullptr;
}

bool MemoryFileSystem::IsSameFile(FileEntryData& a, FileEntryData& b)
{
    // Paths that differ only in case or prefix give the same key, but they are the same file only
    // if a node exists.
    const Key key = KeyOf(a.GetPath());
    if (key != KeyOf(b.GetPath()))
        return false;
    ScopedMutexLock lock(m_Mutex);
    return FindNode(key) != nullptr;
}

void CreateMemoryFileEntry(FileEntryData& entry, MemoryLabel label, FilePermission permission, void* data, UInt64 size,
                           bool adopt)
{
    SingleBlockMemoryFileData* storage = ORVEX_NEW(SingleBlockMemoryFileData, label)(label, data, size, adopt);
    MemoryFile* file = ORVEX_NEW(MemoryFile, label)(label, storage, permission);
    // The count goes from 1 to 2 when the file retains the storage and back to 1 here, so the
    // storage ends with the file.
    storage->ReleaseReference(); // the file holds its own
    CreateFileEntryForFile(entry, label, file, true);
}

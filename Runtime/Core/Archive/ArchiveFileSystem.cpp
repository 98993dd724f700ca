/*
 * Maps paths to nodes of archive readers and opens, sizes and lists them. Registering a reader
 * enters its nodes in one sorted map, which the lookups then search by the key that KeyOf makes
 * from a path. Readers mounted by path are also kept by name and released at destruction, while
 * added ones are just referenced. One mutex guards the maps and the reader list; FindNode and
 * RegisterReader expect their caller to hold it.
 */
#include "Runtime/Core/Archive/ArchiveFileSystem.h"

#include "Runtime/Core/Archive/ArchiveReadFile.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <algorithm>
#include <cstring>

// The cast to UInt8 keeps bytes above 127 from being sign-extended into the high bits. For "a" the
// result is 5381 * 33 = 177573, xor 97, which gives 177604.
size_t ArchiveFileSystem::NameHash::operator()(const Key& key) const
{
    size_t hash = 5381;
    for (char c : key)
        hash = (hash * 33) ^ size_t(UInt8(c));
    return hash;
}

ArchiveFileSystem::ArchiveFileSystem(const char* prefix) : PrefixedFileSystemHandler(prefix) {}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Readers that came through AddReader are not in this map, so they are left to their owner.
    for (auto& nameAndReader : m_MountedNames)
        nameAndReader.second->Release();
}

// With the prefix "pack:", both "pack:/dir/second" and "pack:dir/second" become "dir/second". A
// path without the prefix is taken as a key unchanged, including a leading '/'.
ArchiveFileSystem::Key ArchiveFileSystem::KeyOf(const char* path) const
{
    if (std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0)
    {
        path += m_Prefix.size();
        if (*path == '/')
            ++path;
    }
    return Key(path);
}

const ArchiveFileSystem::NodeRef* ArchiveFileSystem::FindNode(const char* path) const
{
    NodeMap::const_iterator it = m_Nodes.find(KeyOf(path));
    return it != m_Nodes.end() ? &it->second : nullptr;
}

// The map keeps the addresses of the reader's nodes, so the reader and its node list must stay in
// place until RemoveReader. A key that exists already is pointed at the new reader.
void ArchiveFileSystem::RegisterReader(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    for (const ArchiveNode& node : reader->GetNodes())
    {
        Key key(reader->GetName().c_str());
        key += node.path.c_str();
        m_Nodes[key] = NodeRef{reader, &node};
    }
}

bool ArchiveFileSystem::MountArchive(const char* path, const char* name)
{
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    // Opening happens before the mutex is taken, so other threads can go on with lookups during
    // the file access.
    if (reader->Open(path, 0) != kArchiveOK)
    {
        reader->Release();
        return false;
    }
    reader->SetName(name);
    {
        ScopedMutexLock lock(m_Mutex);
        // The name is claimed before any node is registered: a name already in use leaves the node
        // map untouched. The new reader is then dropped and the mounted one stays.
        if (!m_MountedNames.insert(std::make_pair(Key(reader->GetName().c_str()), reader)).second)
        {
            reader->Close();
            reader->Release();
            return false;
        }
        RegisterReader(reader);
    }
    // The file stays closed until a node is opened.
    reader->Close();
    return true;
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    ScopedMutexLock lock(m_Mutex);
    RegisterReader(reader);
    return true;
}

// A key that this reader had taken over from another is erased, not handed back, so the other
// reader's node of that name stays unreachable until it is registered again.
void ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    ScopedMutexLock lock(m_Mutex);
    auto it = std::find(m_Readers.begin(), m_Readers.end(), reader);
    if (it == m_Readers.end())
        return;
    for (const ArchiveNode& node : reader->GetNodes())
    {
        Key key(reader->GetName().c_str());
        key += node.path.c_str();
        NodeMap::iterator found = m_Nodes.find(key);
        // Keys another reader took over stay.
        if (found != m_Nodes.end() && found->second.reader == reader)
            m_Nodes.erase(found);
    }
    m_Readers.erase(it);
}

bool ArchiveFileSystem::HasReaders()
{
    ScopedMutexLock lock(m_Mutex);
    return !m_Readers.empty();
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FilePermission permission)
{
    if (entry.GetFile() != nullptr)
        Close(entry);
    if (permission != kFilePermissionRead)
        return Fail(entry, kFileErrorAccessDenied);

    ArchiveReadFile* file;
    {
        // The found entry lies in the node map, where another thread could erase it, so the lock
        // is held until the file has been built from its reader and node.
        ScopedMutexLock lock(m_Mutex);
        const NodeRef* found = FindNode(entry.GetPath());
        if (found == nullptr)
            return Fail(entry, kFileErrorNotFound);
        file = ORVEX_NEW(ArchiveReadFile, kMemFile)(*found->reader, *found->node);
    }
    // The constructor has no result to return; a failed open of the archive shows here.
    if (!file->IsOpen())
    {
        ORVEX_DELETE(file, kMemFile);
        return Fail(entry, kFileErrorFailed);
    }
    return AttachOpenFile(entry, file);
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    return DeleteEntryFile(entry);
}

UInt64 ArchiveFileSystem::Size(FileEntryData& entry)
{
    if (IFile* file = FileOf(entry))
        return file->Size();
    ScopedMutexLock lock(m_Mutex);
    const NodeRef* found = FindNode(entry.GetPath());
    return found != nullptr ? found->node->size : 0;
}

void ArchiveFileSystem::ReleaseEntry(FileEntryData& entry)
{
    Close(entry);
}

// The parent text is filled in even when the result is false. A directory implied by deeper paths,
// without a node of its own, gives false.
bool ArchiveFileSystem::ParentDirectory(const char* path, std::string& parent)
{
    parent = DeleteLastPathNameComponent(path);
    ScopedMutexLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntryData& entry)
{
    ScopedMutexLock lock(m_Mutex);
    const NodeRef* found = FindNode(entry.GetPath());
    return found != nullptr && (found->node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    ScopedMutexLock lock(m_Mutex);
    return FindNode(entry.GetPath()) != nullptr;
}

// Keys are sorted, so all that begin with the directory's text form one run, found with
// lower_bound and ended by the first mismatch. Within it, a key such as "dir-x" sorts before
// "dir/second", because '-' comes before '/'. Such keys are therefore skipped and do not end the
// loop.
bool ArchiveFileSystem::Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                                  UInt32 filter)
{
    // Results take the form of the request: with the prefix when the path had it, otherwise as
    // bare keys.
    const bool absolute = IsAbsolute(entry.GetPath());
    Key directory = KeyOf(entry.GetPath());
    if (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    // Where a child's name starts: 4 for "dir". From there "dir/second" has no further '/', while
    // "dir/sub/third" has one at 7 and is listed only when recursive.
    const size_t childStart = directory.empty() ? 0 : directory.size() + 1;

    ScopedMutexLock lock(m_Mutex);
    bool any = false;
    for (NodeMap::const_iterator it = m_Nodes.lower_bound(directory); it != m_Nodes.end(); ++it)
    {
        const Key& key = it->first;
        if (key.compare(0, directory.size(), directory) != 0)
            break;
        // "ab/c" shares its first character with the directory "a" but is not inside it.
        if (!directory.empty() && (key.size() <= directory.size() || key[directory.size()] != '/'))
            continue;
        // Set before the depth and filter checks, so a directory whose contents are all filtered
        // out still counts as found.
        any = true;
        if (!recursive && key.find('/', childStart) != Key::npos)
            continue;

        FileSystemEntry result;
        result.path = absolute ? m_Prefix + "/" : std::string();
        result.path.append(key.data(), key.size());
        if (result.path.size() > kMaxPathLength)
            result.path.resize(kMaxPathLength);
        result.isDirectory = (it->second.node->flags & kArchiveNodeDirectory) != 0;
        const size_t slash = key.rfind('/');
        const char* name = key.c_str() + (slash == Key::npos ? 0 : slash + 1);
        result.isHidden = name[0] == '.';
        if (!IsExcludedByEnumerationFilter(name, result.isDirectory, result.isHidden, filter))
            results.push_back(std::move(result));
    }
    if (!any)
        entry.SetErrorCode(kFileErrorNotFound);
    return any;
}

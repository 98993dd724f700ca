/*
 * Registers path names and hands out file indices. An index is at once a position in the path
 * list, the value in the lowered-path map and the number of a slot in the base class, so the three
 * must grow together under the main mutex.
 */
#include "Runtime/Objects/Persistent/PathNamePersistentManager.h"

#include "Runtime/Core/Strings/StringUtility.h"

PathNamePersistentManager::PathNamePersistentManager() = default;

std::string PathNamePersistentManager::PathKey(const std::string& path)
{
    std::string lowered(path);
    ToLowerASCIIInPlace(lowered);
    return lowered;
}

int PathNamePersistentManager::GetFileIndex(const std::string& path, bool create)
{
    ScopedMutexLock lock(GetMainMutex());
    const std::string key = PathKey(path);
    auto found = m_IndexOfLoweredPath.find(key);
    if (found != m_IndexOfLoweredPath.end())
        return found->second;
    if (!create)
        return -1;
    // Taken before the push, so the first path gets 0.
    const int index = int(m_Paths.size());
    m_Paths.push_back(path);
    m_IndexOfLoweredPath.emplace(key, index);
    AddSlot();
    return index;
}

std::string PathNamePersistentManager::GetFilePath(int index)
{
    ScopedMutexLock lock(GetMainMutex());
    // An unknown index gives an empty path, which the base class takes as having no file to open.
    return index >= 0 && size_t(index) < m_Paths.size() ? m_Paths[size_t(index)] : std::string();
}

ExternalReference PathNamePersistentManager::GetFileReference(int index)
{
    ExternalReference reference;
    reference.pathName = GetFilePath(index);
    return reference;
}

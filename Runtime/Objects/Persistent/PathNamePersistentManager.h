#pragma once
// The player's persistent manager: files are known by path name. Paths that differ only in the
// case of ASCII letters share one index; the registry keeps each path as it was first given.

#include "Runtime/Objects/Persistent/PersistentManager.h"

#include <unordered_map>

class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager();

    using PersistentManager::GetFileIndex;
    int GetFileIndex(const std::string& path, bool create) override;
    std::string GetFilePath(int index) override;
    ExternalReference GetFileReference(int index) override;

    // The key under which a path is registered: ASCII letters lowered, nothing else changed.
    static std::string PathKey(const std::string& path);

private:
    std::unordered_map<std::string, int> m_IndexOfLoweredPath;
    std::vector<std::string> m_Paths;
};

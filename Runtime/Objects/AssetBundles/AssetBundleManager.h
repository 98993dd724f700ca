#pragma once
// The registry of loaded asset bundles: by bundle name (sorted, binary search) and by the names of
// the scenes they carry. Created and destroyed by the runtime registry.
//
// Threads: registration runs on the main thread; CollectPreloadData runs on the loading thread
// while a scene loads. The registry's mutex guards both tables.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Strings/ConstantString.h"

#include <map>
#include <utility>
#include <vector>

class AssetBundle;

class AssetBundleManager
{
public:
    void RegisterAssetBundle(AssetBundle* bundle);
    void UnregisterAssetBundle(AssetBundle* bundle);
    AssetBundle* FindAssetBundleByName(const char* name);
    // The bundle registered for a scene name, or null.
    AssetBundle* FindAssetBundleForLevel(const char* levelName);

    // Expands the instance IDs over the preload ranges of the bundles that hold them (the bundle
    // first, then the named dependencies, recursively), then sorts them: scripts first, then by
    // file index and local identifier. With scriptsOnly, only scripts stay.
    void CollectPreloadData(AssetBundle* bundle, const std::vector<ConstantString>& dependencies, bool scriptsOnly,
                            dynamic_array<SInt32>& instanceIDs);

private:
    typedef std::vector<std::pair<ConstantString, AssetBundle*>> NameTable;
    NameTable::iterator LowerBound(const char* name);

    Mutex m_Mutex;
    NameTable m_Names;
    std::map<CoreString, AssetBundle*> m_Levels;
};

AssetBundleManager& GetAssetBundleManager();

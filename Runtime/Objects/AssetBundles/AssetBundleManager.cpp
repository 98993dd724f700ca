/*
 * Keeps the table of loaded asset bundles by name and by level, and works out which objects to
 * preload for a set of assets. Registering fills two tables under one mutex, and the lookups read
 * them under the same mutex. CollectPreloadData follows preload lists from bundle to bundle
 * through the name table, then sorts the result for loading. The name table is a vector kept in
 * strcmp order, which its searches and insertions depend on.
 */
#include "Runtime/Objects/AssetBundles/AssetBundleManager.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include <algorithm>
#include <cstring>
#include <sparsehash/dense_hash_set>

namespace AssetBundleManagerDetail
{
AssetBundleManager* s_Manager = nullptr;
const int kMonoScriptClassID = 115;

typedef google::dense_hash_set<SInt32, InstanceIDHash, std::equal_to<SInt32>, LabelledAllocator<SInt32, kMemTempAlloc>>
    InstanceIDSet;

// Does nothing when a manager exists, so the startup registration and GetAssetBundleManager can
// both call it in either order.
void Initialize(void*)
{
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW(AssetBundleManager, kMemManager)();
}

void Cleanup(void*)
{
    ORVEX_DELETE(s_Manager, kMemManager);
    s_Manager = nullptr;
}

RuntimeInitializeAndCleanup s_Registration(&Initialize, &Cleanup, 1);

// One object with its sort keys. An object without a known file position keeps 0 for both file
// index and local identifier.
struct SortRecord
{
    SInt32 instanceID;
    SInt32 fileIndex;
    SInt64 localIdentifier;
    SInt32 scriptKey;
};

// Adds each ID to the set and, for objects not yet loaded, follows the preload list of the bundle
// holding it. The given bundle is asked first, then the dependencies in order, and the first with
// data wins. The recursion uses that holder's own dependencies, so chains across several bundles
// are followed.
void Expand(AssetBundleManager& manager, AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
            const dynamic_array<SInt32>& list, InstanceIDSet& set)
{
    for (SInt32 instanceID : list)
    {
        if (set.find(instanceID) != set.end())
            continue;
        // Inserted before recursing: two assets that preload each other would otherwise recurse
        // without end.
        set.insert(instanceID);
        // A loaded object stays in the result, but what it depends on is not followed.
        if (Object::IDToPointerLocked(instanceID) != nullptr)
            continue;
        dynamic_array<SInt32> range(kMemTempAlloc);
        AssetBundle* holder = nullptr;
        if (bundle != nullptr && bundle->GetPreloadDataForAsset(instanceID, range))
            holder = bundle;
        else
        {
            for (const ConstantString& name : dependencies)
            {
                // This takes the manager's mutex again while CollectPreloadData holds it, so the
                // mutex must allow re-entry by the same thread.
                AssetBundle* dependency = manager.FindAssetBundleByName(name.c_str());
                if (dependency != nullptr && dependency->GetPreloadDataForAsset(instanceID, range))
                {
                    holder = dependency;
                    break;
                }
            }
        }
        if (holder != nullptr)
            Expand(manager, holder, holder->GetDependencies(), range, set);
    }
}
} // namespace AssetBundleManagerDetail

AssetBundleManager& GetAssetBundleManager()
{
    // Tests and tools that skip the runtime registry still get one.
    AssetBundleManagerDetail::Initialize(nullptr);
    return *AssetBundleManagerDetail::s_Manager;
}

// Gives the first entry not less than the name, which may be the end or a different, greater name,
// so callers compare before using it. They also hold the mutex, since the iterator is invalidated
// by an insertion.
AssetBundleManager::NameTable::iterator AssetBundleManager::LowerBound(const char* name)
{
    return std::lower_bound(m_Names.begin(), m_Names.end(), name,
                            [](const std::pair<ConstantString, AssetBundle*>& entry, const char* key) {
                                return std::strcmp(entry.first.c_str(), key) < 0;
                            });
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    ScopedMutexLock lock(m_Mutex);
    const char* name = bundle->GetAssetBundleName().c_str();
    if (name[0] != 0)
    {
        NameTable::iterator slot = LowerBound(name);
        // A name registered again points to the newer bundle. A new name goes in at the slot
        // found, which keeps the vector sorted.
        if (slot != m_Names.end() && std::strcmp(slot->first.c_str(), name) == 0)
            slot->second = bundle;
        else
            m_Names.insert(slot, std::make_pair(ConstantString(name, kMemString), bundle));
    }
    std::vector<CoreString> levels;
    bundle->GetLevelNames(levels);
    for (const CoreString& level : levels)
    {
        // Levels work the other way round: the first bundle keeps the level and the later one only
        // causes a warning.
        if (!m_Levels.insert(std::make_pair(level, bundle)).second)
            WarningString(FormatString("Level '%s' is already registered with another AssetBundle", level.c_str()));
    }
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    ScopedMutexLock lock(m_Mutex);
    const char* name = bundle->GetAssetBundleName().c_str();
    if (name[0] != 0)
    {
        NameTable::iterator slot = LowerBound(name);
        if (slot != m_Names.end() && std::strcmp(slot->first.c_str(), name) == 0)
            m_Names.erase(slot);
    }
    std::vector<CoreString> levels;
    bundle->GetLevelNames(levels);
    for (const CoreString& level : levels)
    {
        std::map<CoreString, AssetBundle*>::iterator found = m_Levels.find(level);
        // A level may belong to another bundle that registered it first, and that entry must
        // survive.
        if (found != m_Levels.end() && found->second == bundle)
            m_Levels.erase(found);
    }
}

AssetBundle* AssetBundleManager::FindAssetBundleByName(const char* name)
{
    ScopedMutexLock lock(m_Mutex);
    NameTable::iterator slot = LowerBound(name);
    if (slot != m_Names.end() && std::strcmp(slot->first.c_str(), name) == 0)
        return slot->second;
    return nullptr;
}

AssetBundle* AssetBundleManager::FindAssetBundleForLevel(const char* levelName)
{
    ScopedMutexLock lock(m_Mutex);
    std::map<CoreString, AssetBundle*>::iterator found = m_Levels.find(CoreString(levelName));
    return found == m_Levels.end() ? nullptr : found->second;
}

// Replaces the IDs in instanceIDs with the ordered preload list. An empty list stays empty, and
// with scriptsOnly all but the scripts are dropped.
void AssetBundleManager::CollectPreloadData(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                            bool scriptsOnly, dynamic_array<SInt32>& instanceIDs)
{
    using namespace AssetBundleManagerDetail;
    if (instanceIDs.empty())
        return;
    ScopedMutexLock lock(m_Mutex);
    dynamic_array<SInt32> working(kMemTempAlloc);
    // Without dependencies the given IDs are only filtered and sorted; not even the bundle's own
    // preload data is added.
    if (dependencies.empty())
        working = instanceIDs;
    else
    {
        InstanceIDSet set;
        // dense_hash_set needs its empty key before the first insertion, and neither reserved key
        // may be inserted, so 0 and -1 must not occur as IDs in the lists.
        set.set_empty_key(0);
        set.set_deleted_key(-1);
        Expand(*this, bundle, dependencies, instanceIDs, set);
        for (SInt32 instanceID : set)
            working.push_back(instanceID);
    }

    PersistentManager* persistent = GetPersistentManager();
    dynamic_array<SortRecord> records(kMemTempAlloc);
    for (SInt32 instanceID : working)
    {
        // Without a persistent manager the class is -1, so nothing counts as a script and
        // scriptsOnly leaves an empty list.
        const int classID = persistent != nullptr ? persistent->GetClassIDOfInstanceID(instanceID) : -1;
        const bool isScript = classID == kMonoScriptClassID;
        if (scriptsOnly && !isScript)
            continue;
        SortRecord record = {instanceID, 0, 0, isScript ? -1 : 0};
        FileObjectID identity;
        if (persistent != nullptr && persistent->InstanceIDToFileObject(instanceID, identity))
        {
            record.fileIndex = identity.fileIndex;
            record.localIdentifier = identity.pathID;
        }
        records.push_back(record);
    }
    // Scripts come first, then file by file in ascending identifier order, whatever order the hash
    // set gave. A script in file 3 precedes an asset in file 1, and in file 1 identifier 2
    // precedes 7.
    std::sort(records.begin(), records.end(), [](const SortRecord& a, const SortRecord& b) {
        if (a.scriptKey != b.scriptKey)
            return a.scriptKey < b.scriptKey;
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localIdentifier < b.localIdentifier;
    });
    instanceIDs.clear();
    for (const SortRecord& record : records)
        instanceIDs.push_back(record.instanceID);
}

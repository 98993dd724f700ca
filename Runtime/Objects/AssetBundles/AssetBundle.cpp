/*
 * Holds a bundle's contents and answers queries by instance ID through a table derived from them.
 * Contents arrive through Transfer or SetContents, and both end in RebuildLookup, which refills
 * the short names and the instance-ID table. That table stores pointers into the entries of
 * m_Container, so a change to the container must be followed by a rebuild before the next query.
 * The archive is held apart from this: SetArchive stores it, and TakeArchive or the destructor
 * ends the ownership.
 */
#include "Runtime/Objects/AssetBundles/AssetBundle.h"

#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <type_traits>

ORVEX_IMPLEMENT_CLASS(AssetBundle, AssetBundle, nullptr, nullptr, nullptr)

namespace AssetBundleDetail
{
const UInt32 kHideFlagsOfBundle = 61;
// The instance-ID map's empty key is -1; this table keeps 0 empty and -1 deleted.
const SInt32 kLookupEmptyKey = 0;
const SInt32 kLookupDeletedKey = -1;
const size_t kLookupMinimumBuckets = 32;

// Swaps in a newly built table instead of clearing the old one: a dense_hash_map needs its empty
// key before the first insert and accepts it just once.
void ResetLookup(AssetBundle::AssetLookup& lookup)
{
    // The constructor argument is an expected number of entries, not of buckets, hence half the
    // bucket count.
    AssetBundle::AssetLookup fresh(kLookupMinimumBuckets / 2);
    fresh.set_empty_key(kLookupEmptyKey);
    fresh.set_deleted_key(kLookupDeletedKey);
    fresh.min_load_factor(0.2f);
    fresh.max_load_factor(0.5f);
    lookup.swap(fresh);
}
} // namespace AssetBundleDetail

AssetBundle::AssetBundle(MemoryLabel label)
    : NamedObject(label), m_PreloadTable(kMemDynamicArray), m_RuntimeCompatibility(1),
      m_IsStreamedSceneAssetBundle(false), m_ArchiveStorage(nullptr), m_DataIsCached(false)
{
    // Gives the table its keys at once, so that a lookup works on a bundle that has no contents
    // yet.
    AssetBundleDetail::ResetLookup(m_AssetLookup);
    SetHideFlags(AssetBundleDetail::kHideFlagsOfBundle);
}

AssetBundle::~AssetBundle()
{
    if (m_ArchiveStorage != nullptr)
        m_ArchiveStorage->Release();
}

CoreString AssetBundle::ShortName(const char* path)
{
    return CoreString(DeletePathNameExtension(GetLastPathNameComponent(path)).c_str());
}

void AssetBundle::RebuildLookup()
{
    m_NameContainer.clear();
    AssetBundleDetail::ResetLookup(m_AssetLookup);
    for (const auto& entry : m_Container)
    {
        // Paths in different folders can share a short name: a/tank.png and b/tank.prefab both
        // give tank, and the multimap keeps both.
        m_NameContainer.insert(std::make_pair(ShortName(entry.first.c_str()), entry.second));
        // Inserting a key that is already present changes nothing, so the first path in container
        // order keeps the asset. The stored address stays valid as long as the multimap entry
        // exists.
        const SInt32 instanceID = entry.second.asset.GetInstanceID();
        // 0 and -1 are the table's own keys: no asset has them.
        if (instanceID != AssetBundleDetail::kLookupEmptyKey && instanceID != AssetBundleDetail::kLookupDeletedKey)
            m_AssetLookup.insert(std::make_pair(instanceID, &entry.second));
    }
}

const AssetInfo* AssetBundle::FindAssetInfo(SInt32 instanceID) const
{
    // These two values mark empty and deleted buckets and are never inserted, so the answer is
    // known without a search.
    if (instanceID == AssetBundleDetail::kLookupEmptyKey || instanceID == AssetBundleDetail::kLookupDeletedKey)
        return nullptr;
    AssetLookup::const_iterator found = m_AssetLookup.find(instanceID);
    return found == m_AssetLookup.end() ? nullptr : found->second;
}

bool AssetBundle::GetPreloadDataForAsset(SInt32 instanceID, dynamic_array<SInt32>& instanceIDs) const
{
    const AssetInfo* info = FindAssetInfo(instanceID);
    if (info == nullptr)
        return false;
    // A range from damaged data is clipped to the table.
    const SInt64 begin = std::max<SInt64>(0, info->preloadIndex);
    // The sum is made in 64 bits so that large values cannot overflow. In a table of 10, index 8
    // with size 5 yields entries 8 and 9; index -2 with size 5 yields 0 to 2. A negative size
    // gives an end that leaves the loop empty.
    const SInt64 end = std::min<SInt64>(SInt64(m_PreloadTable.size()), SInt64(info->preloadIndex) + info->preloadSize);
    for (SInt64 i = begin; i < end; ++i)
        instanceIDs.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
    // True means the bundle names the asset, even when its range is empty and nothing was
    // appended.
    return true;
}

void AssetBundle::GetLevelNames(std::vector<CoreString>& names) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const auto& entry : m_Container)
        names.push_back(ShortName(entry.first.c_str()));
}

void AssetBundle::SetContents(const Container& container, const PreloadTable& preloadTable, const AssetInfo& mainAsset)
{
    // Replacing the container destroys the entries m_AssetLookup points to, so no lookup may run
    // until the rebuild below.
    m_Container = container;
    m_PreloadTable = preloadTable;
    m_MainAsset = mainAsset;
    RebuildLookup();
}

void AssetBundle::SetArchive(ArchiveStorageReader* archive, const std::string& dataPath, bool dataIsCached)
{
    // Storing the same archive again must not release it, since the pointer stays in use. Passing
    // null releases the held one and leaves none.
    if (m_ArchiveStorage != nullptr && m_ArchiveStorage != archive)
        m_ArchiveStorage->Release();
    m_ArchiveStorage = archive;
    m_DataPath = dataPath;
    m_DataIsCached = dataIsCached;
}

ArchiveStorageReader* AssetBundle::TakeArchive()
{
    ArchiveStorageReader* archive = m_ArchiveStorage;
    // Cleared so that the destructor does not release the archive a second time.
    m_ArchiveStorage = nullptr;
    return archive;
}

template<typename TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        TransferConverting(transfer);
        // The converting routine has an early return for version 1; rebuilding here covers that
        // path too.
        RebuildLookup();
        return;
    }
    else
    {
        // Data without this field then reads as 0 and not as the 1 that the constructor gives a
        // new bundle.
        if constexpr (TransferFunction::IsReading())
            m_RuntimeCompatibility = 0;
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        // The three fields above hold object references; the ones below hold none, so a remapping
        // pass skips them.
        if constexpr (!TransferFunction::IsRemapping())
        {
            transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");

            // The name and the dependencies travel as CoreString copies, so a read has to copy
            // them back into the ConstantString members.
            CoreString name(m_AssetBundleName.c_str());
            transfer.Transfer(name, "m_AssetBundleName");
            std::vector<CoreString> dependencies;
            for (const ConstantString& dependency : m_Dependencies)
                dependencies.emplace_back(dependency.c_str());
            transfer.Transfer(dependencies, "m_Dependencies");
            if constexpr (TransferFunction::IsReading())
            {
                m_AssetBundleName.Create(name.c_str(), kMemString);
                m_Dependencies.clear();
                for (const CoreString& dependency : dependencies)
                    m_Dependencies.emplace_back(dependency.c_str(), kMemString);
            }
            transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
            transfer.Align();
        }
        // Reading or remapping can change the instance IDs the table is keyed by.
        RebuildLookup();
    }
}

// Reads the older layouts. Where DidReadLastField is checked, a field that the data lacks leaves
// the member as it was.
template<typename TransferFunction>
void AssetBundle::TransferConverting(TransferFunction& transfer)
{
    m_RuntimeCompatibility = 0;
    if (transfer.IsVersion(1))
    {
        // The first form stored a plain map of paths to assets and the main asset alone.
        std::multimap<CoreString, PPtr<Object>> assets;
        transfer.Transfer(assets, "m_Container");
        if (transfer.DidReadLastField())
        {
            m_Container.clear();
            for (const auto& entry : assets)
            {
                // The preload index and size stay 0, so GetPreloadDataForAsset finds such an asset
                // but appends no IDs.
                AssetInfo info;
                info.asset = entry.second;
                m_Container.insert(std::make_pair(entry.first, info));
            }
        }
        PPtr<Object> mainAsset;
        transfer.Transfer(mainAsset, "m_MainAsset");
        if (transfer.DidReadLastField())
        {
            m_MainAsset = AssetInfo();
            m_MainAsset.asset = mainAsset;
        }
        // The preload table, bundle name, dependencies and scene flag are not touched on this path
        // and keep their current values.
        return;
    }
    const bool version2 = transfer.IsVersion(2);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    // Bundles of the second form were never marked for a runtime.
    if (!version2)
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    CoreString name(m_AssetBundleName.c_str());
    transfer.Transfer(name, "m_AssetBundleName");
    if (transfer.DidReadLastField())
        m_AssetBundleName.Create(name.c_str(), kMemString);
    std::vector<CoreString> dependencies;
    transfer.Transfer(dependencies, "m_Dependencies");
    if (transfer.DidReadLastField())
    {
        // Emptied first, so that reading into a bundle that already has dependencies replaces the
        // list and does not extend it.
        m_Dependencies.clear();
        for (const CoreString& dependency : dependencies)
            m_Dependencies.emplace_back(dependency.c_str(), kMemString);
    }
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
}

ORVEX_SERIALIZE_ENTRIES(AssetBundle::, , "AssetBundle")

/*
 * Checks how a bundle is read, written and converted from its older stored versions, and how the
 * manager registers bundles and expands preload lists. Image() supplies the bytes of one fixed
 * bundle, which most tests read into a fresh object and then compare with lookups or with the
 * bytes written back. OldBundle writes the two older forms, so that the conversion has real input.
 * The manager is shared by the tests, so each of them unregisters what it registered before
 * destroying the bundles.
 */
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/AssetBundles/AssetBundleManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AssetBundleTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// The bundle gets an instance ID here, and the caller owns it: every test ends with
// DestroySingleObject for each bundle it made.
AssetBundle* NewBundle()
{
    AssetBundle* bundle = ORVEX_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject);
    Object::AllocateInstanceID(bundle);
    return bundle;
}

// A bundle as the first two stored forms wrote it: version 1 kept a plain map of paths to assets,
// version 2 had no runtime mark.
class OldBundle : public NamedObject
{
    // The class ID is 142, the same one the first test expects of AssetBundle itself.
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(OldBundle, NamedObject, 142)
    ORVEX_DECLARE_SERIALIZE
public:
    OldBundle(MemoryLabel label, int version) : NamedObject(label), m_Version(version) {}

    // The order of the calls is the order of the stored fields, so it must stay as the old forms
    // had it.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(m_Version);
        if (m_Version == 1)
        {
            transfer.Transfer(m_Assets, "m_Container");
            transfer.Transfer(m_Main, "m_MainAsset");
            return;
        }
        transfer.Transfer(m_Table, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainInfo, "m_MainAsset");
        // The name is a fixed local rather than a member; the conversion test expects "old" back
        // for version 2.
        CoreString name("old");
        transfer.Transfer(name, "m_AssetBundleName");
    }

    int m_Version;
    std::multimap<CoreString, PPtr<Object>> m_Assets;
    PPtr<Object> m_Main;
    dynamic_array<PPtr<Object>> m_Table{kMemDynamicArray};
    std::multimap<CoreString, AssetInfo> m_Container;
    AssetInfo m_MainInfo;
};
ORVEX_SERIALIZE_ENTRIES(OldBundle::, , "AssetBundle")

PPtr<Object> Ref(SInt32 instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

// Index and size select a run of the preload table: Info(0, 2, 50) gives asset 50 the slots 0 and
// 1.
AssetInfo Info(SInt32 index, SInt32 size, SInt32 instanceID)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = Ref(instanceID);
    return info;
}

// Two paths name asset 20: "a/shared.png" sorts before "b/shared.png" and must win.
std::vector<UInt8> Image(bool bigEndian = false)
{
    StoredBytes image(bigEndian);
    image.String("bundle");
    // The preload table has four slots: 0 holds 20, 1 holds 21, 2 holds 30 and 3 holds 31.
    image.Int32(4).Reference(20).Reference(21).Reference(30).Reference(31);
    image.Int32(3);
    // Each container entry is a path, the first preload slot, the slot count and the asset. Here 0
    // and 2 select the IDs 20 and 21.
    image.String("a/shared.png").Int32(0).Int32(2).Reference(20);
    // The same asset with slots 2 and 3 would give 30 and 31, so a lookup that picked this entry
    // shows at once.
    image.String("b/shared.png").Int32(2).Int32(2).Reference(20);
    image.String("c/level.unity").Int32(2).Int32(1).Reference(30);
    // The main asset is stored like a container entry, but without a path.
    image.Int32(0).Int32(1).Reference(20);
    // The mark 7 differs from the 1 of a new bundle, which proves that the field was really read.
    image.Value(UInt32(7));
    image.String("maps");
    image.Strings({"base", "fonts"});
    image.Value(UInt8(1)).Align();
    return image.Bytes();
}

std::vector<SInt32> Ids(const dynamic_array<SInt32>& ids)
{
    return std::vector<SInt32>(ids.begin(), ids.end());
}

} // namespace AssetBundleTests

TEST(AssetBundle, ANewBundleIsCompatibleEmptyAndHidden)
{
    using namespace AssetBundleTests;
    AssetBundle* bundle = NewBundle();
    EXPECT_EQ(142, bundle->QueryClassID());
    EXPECT_EQ(1u, bundle->GetRuntimeCompatibility());
    EXPECT_EQ(61u, bundle->GetHideFlags());
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_TRUE(bundle->IsLeafForUnusedAssetScan());
    dynamic_array<SInt32> ids(kMemTempAlloc);
    EXPECT_FALSE(bundle->GetPreloadDataForAsset(20, ids));
    DestroySingleObject(bundle);
}

TEST(AssetBundle, ReadsAndWritesItsTableOfContentsThroughEveryBinaryBackend)
{
    using namespace AssetBundleTests;
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "byte-swapped" : "native");
        AssetBundle* bundle = NewBundle();
        const std::vector<UInt8> image = Image(swapped);
        // The returned count must equal the image size, so a field read too short or too far fails
        // here even if the values look right.
        EXPECT_EQ(image.size(), ReadObjectBytes(*bundle, image, swapped ? UInt32(kSwapEndianess) : 0u, swapped));
        EXPECT_STREQ("bundle", bundle->GetName());
        EXPECT_EQ(7u, bundle->GetRuntimeCompatibility());
        EXPECT_STREQ("maps", bundle->GetAssetBundleName().c_str());
        ASSERT_EQ(2u, bundle->GetDependencies().size());
        EXPECT_STREQ("fonts", bundle->GetDependencies()[1].c_str());
        EXPECT_TRUE(bundle->IsStreamedSceneAssetBundle());
        EXPECT_EQ(3u, bundle->GetContainer().size());

        // The first path in container order wins the lookup.
        dynamic_array<SInt32> ids(kMemTempAlloc);
        EXPECT_TRUE(bundle->GetPreloadDataForAsset(20, ids));
        EXPECT_EQ((std::vector<SInt32>{20, 21}), Ids(ids));
        // A lookup appends to the list instead of replacing it: 30 joins the 20 and 21 of the
        // first call.
        EXPECT_TRUE(bundle->GetPreloadDataForAsset(30, ids));
        EXPECT_EQ((std::vector<SInt32>{20, 21, 30}), Ids(ids));
        // 31 stands in the preload table but is not the asset of any container entry, so it has no
        // range of its own.
        EXPECT_FALSE(bundle->GetPreloadDataForAsset(31, ids));

        // Short names: last component without extension, duplicates kept.
        std::vector<CoreString> levels;
        bundle->GetLevelNames(levels);
        ASSERT_EQ(3u, levels.size());
        EXPECT_STREQ("shared", levels[0].c_str());
        EXPECT_STREQ("shared", levels[1].c_str());
        EXPECT_STREQ("level", levels[2].c_str());
        EXPECT_EQ(2u, bundle->GetNameContainer().count(CoreString("shared")));

        // Writing uses the native byte order, so even the bundle read from swapped bytes must give
        // the unswapped image.
        EXPECT_EQ(Image(), WriteObjectBytes(*bundle));
        DestroySingleObject(bundle);
    }
}

TEST(AssetBundle, DescribesItsFieldsAndConvertsEveryStoredVersion)
{
    using namespace AssetBundleTests;
    AssetBundle* bundle = NewBundle();
    ReadObjectBytes(*bundle, Image());
    TypeTree tree;
    BuildObjectTypeTree(*bundle, tree);
    const std::string description = DescribeTypeTree(tree);
    // The number of leading spaces is the depth in the type tree, so these strings check the
    // nesting as well as names and types.
    EXPECT_NE(std::string::npos, description.find(" m_Container map 0x8000\n  Array Array 0x8000\n")) << description;
    EXPECT_NE(std::string::npos, description.find("   data pair 0x8000\n    first string 0x8000\n")) << description;
    EXPECT_NE(
        std::string::npos,
        description.find("    second AssetInfo\n     preloadIndex int\n     preloadSize int\n     asset PPtr<Object>"))
        << description;
    EXPECT_NE(std::string::npos, description.find(" m_RuntimeCompatibility unsigned int")) << description;
    EXPECT_NE(std::string::npos, description.find(" m_IsStreamedSceneAssetBundle bool")) << description;

    // The current version converts to itself.
    AssetBundle* converted = NewBundle();
    // The tree built from the current class describes the bytes, so the conversion path runs with
    // nothing to convert.
    ReadObjectConverted(*converted, tree, Image());
    EXPECT_EQ(Image(), WriteObjectBytes(*converted));
    DestroySingleObject(converted);
    DestroySingleObject(bundle);

    // Version 1: empty preload ranges, runtime mark 0. Version 2 keeps the mark at 0 too.
    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        OldBundle old(kMemBaseObject, version);
        // The members of both versions are filled in each round; Transfer writes only those that
        // belong to its version.
        old.m_Assets.insert(std::make_pair(CoreString("x/tree.prefab"), Ref(40)));
        old.m_Main = Ref(40);
        old.m_Table.push_back(Ref(41));
        old.m_Container.insert(std::make_pair(CoreString("x/tree.prefab"), Info(0, 1, 40)));
        old.m_MainInfo = Info(0, 1, 40);
        TypeTree oldTree;
        BuildObjectTypeTree(old, oldTree);
        AssetBundle* read = NewBundle();
        ReadObjectConverted(*read, oldTree, WriteObjectBytes(old));
        EXPECT_EQ(0u, read->GetRuntimeCompatibility());
        ASSERT_EQ(1u, read->GetContainer().size());
        const AssetInfo& info = read->GetContainer().begin()->second;
        EXPECT_EQ(40, info.asset.GetInstanceID());
        // Version 1 stored bare references, so its entry gets a size of 0, while version 2 keeps
        // the 1 given by Info(0, 1, 40).
        EXPECT_EQ(version == 1 ? 0 : 1, info.preloadSize);
        EXPECT_EQ(40, read->GetMainAsset().asset.GetInstanceID());
        EXPECT_STREQ(version == 1 ? "" : "old", read->GetAssetBundleName().c_str());
        dynamic_array<SInt32> ids(kMemTempAlloc);
        // The result says that the asset was found, not that anything was added: for version 1 it
        // is true with an empty list.
        EXPECT_TRUE(read->GetPreloadDataForAsset(40, ids));
        EXPECT_EQ(version == 1 ? 0u : 1u, ids.size());
        DestroySingleObject(read);
    }
}

TEST(AssetBundleManager, RegistersByNameAndByLevelWithTheirConflictRules)
{
    using namespace AssetBundleTests;
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* first = NewBundle();
    ReadObjectBytes(*first, Image());
    AssetBundle* second = NewBundle();
    second->SetAssetBundleName("maps");

    {
        // "shared" twice in one bundle: one warning, for the second.
        LogCapture log;
        manager.RegisterAssetBundle(first);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Level 'shared' is already registered with another AssetBundle", log.Entries()[0].message);
    }
    EXPECT_EQ(first, manager.FindAssetBundleByName("maps"));
    // A binary search for "map" stops at "maps", the first name not below it, so the lookup must
    // still compare for equality.
    EXPECT_EQ(nullptr, manager.FindAssetBundleByName("map"));
    EXPECT_EQ(first, manager.FindAssetBundleForLevel("level"));

    // The same name again replaces the bundle silently; removal goes by name.
    manager.RegisterAssetBundle(second);
    EXPECT_EQ(second, manager.FindAssetBundleByName("maps"));
    // By now "maps" belongs to the second bundle, yet unregistering the first one removes the
    // entry, along with the first one's levels.
    manager.UnregisterAssetBundle(first);
    EXPECT_EQ(nullptr, manager.FindAssetBundleByName("maps"));
    EXPECT_EQ(nullptr, manager.FindAssetBundleForLevel("level"));
    EXPECT_EQ(nullptr, manager.FindAssetBundleForLevel("shared"));
    // The name has already gone, so this also covers unregistering a bundle that is no longer in
    // the table.
    manager.UnregisterAssetBundle(second);
    DestroySingleObject(second);
    DestroySingleObject(first);
}

TEST(AssetBundleManager, CollectPreloadDataExpandsOverDependenciesOnce)
{
    using namespace AssetBundleTests;
    AssetBundleManager& manager = GetAssetBundleManager();
    // "fonts" holds asset 50 with the range {51, 52}; the first bundle names 20 with {20, 21}.
    AssetBundle* fonts = NewBundle();
    fonts->SetAssetBundleName("fonts");
    AssetBundle::Container container;
    container.insert(std::make_pair(CoreString("f/sans.ttf"), Info(0, 2, 50)));
    AssetBundle::PreloadTable table(kMemDynamicArray);
    table.push_back(Ref(51));
    table.push_back(Ref(52));
    // Paths, preload table and main asset are set together, because the ranges in the container
    // are positions in that table.
    fonts->SetContents(container, table, AssetInfo());
    manager.RegisterAssetBundle(fonts);
    AssetBundle* bundle = NewBundle();
    ReadObjectBytes(*bundle, Image());

    // Without dependency names the list is only sorted: duplicates stay.
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (SInt32 id : {20, 50, 20})
        ids.push_back(id);
    // The bundle's own stored dependencies include "fonts", which is registered, yet only the list
    // passed in counts.
    manager.CollectPreloadData(bundle, {}, false, ids);
    EXPECT_EQ(3u, ids.size());

    // With them every instance ID occurs once, over both bundles' ranges.
    std::vector<ConstantString> dependencies;
    dependencies.emplace_back("fonts", kMemString);
    ids.clear();
    for (SInt32 id : {20, 50, 20})
        ids.push_back(id);
    // 20 expands through the bundle to 20 and 21, and 50 through "fonts" to 51 and 52; the second
    // 20 adds nothing.
    manager.CollectPreloadData(bundle, dependencies, false, ids);
    std::vector<SInt32> got = Ids(ids);
    // Sorting by ID keeps the check independent of the order in which the manager leaves the list.
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<SInt32>{20, 21, 50, 51, 52}), got);

    // None of these come from a file, so scripts-only keeps nothing; an empty list stays empty.
    manager.CollectPreloadData(bundle, dependencies, true, ids);
    EXPECT_TRUE(ids.empty());
    manager.CollectPreloadData(bundle, dependencies, false, ids);
    EXPECT_TRUE(ids.empty());

    manager.UnregisterAssetBundle(fonts);
    DestroySingleObject(bundle);
    DestroySingleObject(fonts);
}

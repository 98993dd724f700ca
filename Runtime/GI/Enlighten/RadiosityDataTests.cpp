/*
 * Runs the GI data store against small system and probe-set files written to a memory folder, and
 * checks the sorted hash set that the store's bookkeeping rests on. The store tests follow one
 * path: fixture files are written, parts are loaded into a record by hash, the loaded hashes are
 * adopted as current, and unwanted ones are unloaded. Failure cases leave out or damage one file
 * and expect no record to remain. The set tests look at order, duplicates and when the cached hash
 * goes stale.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/GI/Testing/GIDataFixtures.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace RadiosityDataTestsDetail
{
// The store itself is created inside each test, so it is destroyed before this fixture's
// destructor deletes the files.
struct GIDataStoreTest : ::testing::Test
{
    const std::string folder = "mem:/gi_store/GI/Level";
    ~GIDataStoreTest() override { DeleteFileOrDirectory("mem:/gi_store"); }

    // The manager's loading order: input workspace, visibility, the core parts, cluster materials.
    bool LoadSystem(GIDataStore& store, const Hash128& hash)
    {
        // Each result is kept in its own variable so that all four loads run even when an earlier
        // one fails; chaining the calls with && would stop at the first failure.
        const bool a = store.LoadInputWorkspace(folder, hash);
        const bool b = store.LoadVisibilityData(folder, hash);
        const bool c = store.LoadSystemCore(folder, hash);
        const bool d = store.LoadClusterAlbedoData(folder, hash);
        return a && b && c && d;
    }
};

// Passes the hashes to Add in the order given, duplicates included, so a test can choose the
// insertion order.
HashedSortedSet<Hash128> SetOf(std::initializer_list<Hash128> hashes)
{
    HashedSortedSet<Hash128> set;
    for (const Hash128& hash : hashes)
        set.Add(hash);
    return set;
}
} // namespace RadiosityDataTestsDetail
using RadiosityDataTestsDetail::GIDataStoreTest;
using RadiosityDataTestsDetail::SetOf;

TEST_F(GIDataStoreTest, LoadedSystemsAreAdoptedAndUnwantedOnesUnloaded)
{
    // The ids 1 and 2 become the first byte of the data hashes, which keeps the two records apart.
    const GIDataFixtures::SystemFiles a = GIDataFixtures::MakeSystem(1, 4, 2);
    const GIDataFixtures::SystemFiles b = GIDataFixtures::MakeSystem(2, 2, 2);
    GIDataFixtures::WriteSystem(folder, a);
    GIDataFixtures::WriteSystem(folder, b);
    GIDataStore store;
    ASSERT_TRUE(LoadSystem(store, a.radiosityHash));
    // Loading alone does not make a system current: its hash waits in the loaded set until
    // AdoptLoadedSets.
    EXPECT_EQ(1u, store.GetLoadedSystems().Size());
    EXPECT_EQ(0u, store.GetCurrentSystems().Size());
    store.AdoptLoadedSets();
    ASSERT_TRUE(LoadSystem(store, b.radiosityHash));
    // The second adoption must add to the current set, not replace it: a stays from the first
    // pass, which gives 2.
    store.AdoptLoadedSets();
    EXPECT_EQ(0u, store.GetLoadedSystems().Size());
    EXPECT_EQ(2u, store.GetCurrentSystems().Size());

    RadiosityData* data = store.FindSystemData(a.radiosityHash);
    ASSERT_NE(nullptr, data);
    // A new system's albedo and emission data are zeroed blocks of the core's albedo size.
    EXPECT_EQ(nullptr, data->PeekAlbedoTextureData());
    int width = 0, height = 0;
    ASSERT_TRUE(data->GetAlbedoTextureSize(width, height));
    EXPECT_EQ(4, width);
    EXPECT_EQ(2, height);
    // This getter creates the buffers, which takes the core, the cluster materials and the input
    // workspace; that is why LoadSystem has to have loaded them all. The emission data is then
    // there for the plain getter too.
    const UInt8* albedo = data->GetAlbedoTextureData();
    ASSERT_NE(nullptr, albedo);
    ASSERT_NE(nullptr, data->PeekEmissiveTextureData());
    // Four bytes per texel, so 4 x 2 x 4 = 32 bytes in each block. The OR of two bytes is 0 only
    // when both are 0.
    for (int i = 0; i < width * height * 4; ++i)
        ASSERT_EQ(0, albedo[i] | data->PeekEmissiveTextureData()[i]);
    EXPECT_NE(nullptr, data->GetAlbedoBuffer());
    EXPECT_NE(nullptr, data->GetEmissiveBuffer());
    EXPECT_NE(nullptr, data->GetDynamicMaterialWorkspace());

    // The current set holds a and b while only b is wanted, so a must lose both its record and its
    // place in the set.
    HashedSortedSet<Hash128> wanted = SetOf({b.radiosityHash});
    store.UnloadUnwantedSystems(wanted);
    EXPECT_EQ(nullptr, store.FindSystemData(a.radiosityHash));
    EXPECT_NE(nullptr, store.FindSystemData(b.radiosityHash));
    EXPECT_EQ(1u, store.GetCurrentSystems().Size());
    // The store's owner has to remove what is left before the store is destroyed.
    store.RemoveSystem(b.radiosityHash);
}

// A system whose directionality image or chart map does not load goes as a whole.
TEST_F(GIDataStoreTest, ASystemMissingACorePartIsRemovedWhole)
{
    const struct
    {
        const char* missing;
        const char* message;
    } cases[] = {{"rgb", "Failed opening GI file: '%s'.\n"}, {"ecm", "Failed opening GI file: '%s'.\n"}};
    for (const auto& c : cases)
    {
        const GIDataFixtures::SystemFiles system = GIDataFixtures::MakeSystem(3, 2, 2);
        // Both cases use the same hash, so the files of the case before must go: the first case
        // writes "ecm", and if it stayed the second would find the very part it means to miss.
        DeleteFileOrDirectory("mem:/gi_store");
        GIDataFixtures::WriteSystem(folder, system, {c.missing});
        GIDataStore store;
        LogCapture log;
        // The expected error has to be registered before the load that logs it. It names the file
        // as BuildGIDataFileName gives it, without the folder.
        log.ExpectError(FormatString(c.message, BuildGIDataFileName(system.radiosityHash, c.missing).c_str()));
        // These two parts load first and create the record, so the failing core load has something
        // to remove.
        EXPECT_TRUE(store.LoadInputWorkspace(folder, system.radiosityHash));
        EXPECT_TRUE(store.LoadVisibilityData(folder, system.radiosityHash));
        EXPECT_FALSE(store.LoadSystemCore(folder, system.radiosityHash)) << c.missing;
        EXPECT_EQ(nullptr, store.FindSystemData(system.radiosityHash)) << c.missing;
        EXPECT_EQ(0u, store.GetLoadedSystems().Size());
        EXPECT_EQ(0u, store.GetCurrentSystems().Size());
        EXPECT_EQ(0u, store.GetSystemRecordCount());
    }
}

TEST_F(GIDataStoreTest, ProbeSetsLoadWithTheirPositionsOrNotAtAll)
{
    // The file hash and the GUID stored inside the core share their first byte but differ in the
    // rest, so the check on the GUID below cannot pass by comparing the file hash.
    const Hash128 hash = GIDataFixtures::HashOf(9, 0x20), guid = GIDataFixtures::HashOf(9, 0x90);
    GIDataFixtures::WriteProbeSet(folder, hash, guid, GIDataFixtures::HashOf(1, 0x80), 3);
    GIDataStore store;
    ASSERT_TRUE(store.LoadProbeSet(folder, hash));
    ProbeSetData* data = store.FindProbeSetData(hash);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(3u, data->positions->positions.size());
    EXPECT_EQ(HashToGuid(guid), data->probeSetCore->guid);
    store.AdoptLoadedSets();
    EXPECT_EQ(1u, store.GetCurrentProbeSets().Size());

    const Hash128 broken = GIDataFixtures::HashOf(10, 0x20);
    GIDataFixtures::WriteProbeSet(folder, broken, guid, guid, 2);
    // Replaces the positions file with three bytes, too few even for the 32-bit count at its
    // start. The core file stays whole, so the load gets past the core and fails on the positions.
    GIDataFixtures::WriteFile(folder, broken, "pos", {1, 0, 0});
    LogCapture log;
    log.ExpectError("Failed reading from: '" + BuildGIDataFileName(broken, "pos") + "'.\n");
    EXPECT_FALSE(store.LoadProbeSet(folder, broken));
    EXPECT_EQ(nullptr, store.FindProbeSetData(broken));
    // The good set has already moved to the current ones and the broken one never joined, so
    // nothing is waiting.
    EXPECT_EQ(0u, store.GetLoadedProbeSets().Size());
    // An empty wanted set unloads every current probe set, which also leaves the store empty
    // before its destructor runs.
    HashedSortedSet<Hash128> none;
    store.UnloadUnwantedProbeSets(none);
    EXPECT_EQ(0u, store.GetProbeSetRecordCount());
}

TEST(HashedSortedSet, EqualContentInAnotherOrderDiffsToNothing)
{
    const Hash128 a = GIDataFixtures::HashOf(1, 0), b = GIDataFixtures::HashOf(2, 0), c = GIDataFixtures::HashOf(3, 0);
    // The hash a is added twice and must count once, hence the size of 3 below.
    HashedSortedSet<Hash128> current = SetOf({c, a, b, a});
    HashedSortedSet<Hash128> wanted = SetOf({b, c, a});
    dynamic_array<Hash128> onlyWanted(kMemTempAlloc), onlyCurrent(kMemTempAlloc);
    DiffHashedSortedSets(current, wanted, onlyWanted, onlyCurrent);
    EXPECT_TRUE(onlyWanted.empty());
    EXPECT_TRUE(onlyCurrent.empty());
    EXPECT_EQ(3u, current.Size());

    // Against {a, b, c}, the set {c, 4} shares only c: 4 is only wanted, while a and b are only
    // current. They come out in ascending order although a was added after c.
    HashedSortedSet<Hash128> other = SetOf({c, GIDataFixtures::HashOf(4, 0)});
    DiffHashedSortedSets(current, other, onlyWanted, onlyCurrent);
    ASSERT_EQ(1u, onlyWanted.size());
    EXPECT_EQ(GIDataFixtures::HashOf(4, 0), onlyWanted[0]);
    ASSERT_EQ(2u, onlyCurrent.size());
    EXPECT_EQ(a, onlyCurrent[0]);
    EXPECT_EQ(b, onlyCurrent[1]);
    EXPECT_EQ(Hash128(), HashedSortedSet<Hash128>().GetContentHash());
}

TEST(HashedSortedSet, RemovingAnAbsentHashLeavesTheContentHashAlone)
{
    HashedSortedSet<Hash128> set = SetOf({GIDataFixtures::HashOf(2, 0), GIDataFixtures::HashOf(1, 0)});
    // Asking for the content hash brings both the sort and the hash up to date, so the stale flags
    // checked next start out false.
    const Hash128 before = set.GetContentHash();
    EXPECT_FALSE(set.IsHashStale());
    set.Remove(GIDataFixtures::HashOf(7, 0));
    EXPECT_FALSE(set.IsHashStale());
    EXPECT_FALSE(set.IsSortStale());
    EXPECT_EQ(before, set.GetContentHash());
    set.Remove(GIDataFixtures::HashOf(1, 0));
    // Has to be checked before the next GetContentHash, which computes the hash anew and clears
    // the flag.
    EXPECT_TRUE(set.IsHashStale());
    EXPECT_NE(before, set.GetContentHash());
    EXPECT_EQ(1u, set.Size());
}

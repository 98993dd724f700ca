/*
 * Checks how GI systems write their outputs into blocks of shared atlas textures and how those
 * textures are made, uploaded and released. The fixture writes two small systems to an in-memory
 * folder, loads them into a store and describes both in one scene mapping, which the atlas
 * textures then use to place each block. Tests create systems over that data, ask them for outputs
 * and look at the shared set, its flags and its use count. Systems are deleted before the fixture
 * goes, because a set still in use keeps its textures. The last two tests cover the kit's texture
 * wrapper and its cube map requests.
 */
#include "Runtime/GI/Enlighten/GIOutputTextures.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Testing/GIDataFixtures.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GIOutputTexturesTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Two 4x4 systems side by side in one 8x8 atlas, their data loaded into a store.
struct GIAtlasTest : TextureTest
{
    const std::string folder = "mem:/gi_atlas/GI/Level";
    GIDataFixtures::SystemFiles systems[2] = {GIDataFixtures::MakeSystem(1, 4, 4), GIDataFixtures::MakeSystem(2, 4, 4)};
    EnlightenSceneMapping mapping;
    GIDataStore store;
    GIAtlasTextures atlases;
    Hash128 atlasHash = GIDataFixtures::HashOf(0x77, 0x40);

    GIAtlasTest()
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        atlas.atlasHash = atlasHash;
        atlas.firstSystemId = 0;
        mapping.GetSystemAtlases().push_back(atlas);
        for (int i = 0; i < 2; ++i)
        {
            GIDataFixtures::WriteSystem(folder, systems[i]);
            store.LoadSystemCore(folder, systems[i].radiosityHash);
            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            // Block 0 covers columns 0-3 and rows 0-3, block 1 columns 4-7 and rows 2-5. Both
            // offsets of block 1 differ from zero and from each other, so swapping x and y or
            // dropping one moves the block and fails the pixel checks.
            system.atlasOffsetX = 4 * i;
            system.atlasOffsetY = 2 * i;
            system.inputSystemHash = systems[i].guid;
            system.radiositySystemHash = systems[i].radiosityHash;
            mapping.GetSystems().push_back(system);
        }
        atlases.SetSources(&mapping, &store);
    }
    // The atlas sets go before the store's data and the files, undoing the constructor's work in
    // reverse.
    ~GIAtlasTest() override
    {
        atlases.ReleaseAll();
        store.RemoveSystem(systems[0].radiosityHash);
        store.RemoveSystem(systems[1].radiosityHash);
        DeleteFileOrDirectory("mem:/gi_atlas");
    }

    // The caller owns the returned system and deletes it. The core comes from data the constructor
    // loaded into the store, so i must be 0 or 1. The input workspace and visibility are null
    // because these tests create and mark outputs without solving.
    AtlasedSystem* NewSystem(int i)
    {
        RadiosityData* data = store.FindSystemData(systems[i].radiosityHash);
        return new AtlasedSystem(data->radiosityCore, nullptr, nullptr, atlases);
    }
};
} // namespace GIOutputTexturesTestsDetail
using GIOutputTexturesTestsDetail::GIAtlasTest;

TEST_F(GIAtlasTest, OutputTexturesOfEachTypeAreMadeAsTheTypeNeeds)
{
    const struct
    {
        int type;
        int colorSpace;
        int lightmapFormat;
        bool point;
    } cases[] = {{2, 0, 2, true}, {3, 0, 2, false}, {4, 1, 0, false}, {7, 1, 0, true}, {1, 1, 0, true}};
    for (const auto& c : cases)
    {
        Texture2D* texture = CreateGIOutputTexture(4, 2, c.type, "Orvex GI test");
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.colorSpace, texture->GetStoredColorSpace()) << c.type;
        EXPECT_EQ(c.lightmapFormat, texture->GetLightmapFormat()) << c.type;
        // Types 3 and 4 keep the default filter, so the expected mode is read from a fresh texture
        // instead of being a fixed value.
        if (c.point)
            EXPECT_EQ(int(kTexFilterNearest), texture->GetFilterMode()) << c.type;
        else
            EXPECT_EQ(NewTexture2D().GetFilterMode(), texture->GetFilterMode()) << c.type;
        EXPECT_EQ(kTexFormatRGBA32, texture->GetTextureFormat());
        EXPECT_EQ(61u, texture->GetHideFlags());
        ASSERT_FALSE(device.uploads2D.empty());
        // Creation itself uploads: 4 x 2 texels of 4 bytes give 32 zero bytes, so the device holds
        // black before any system writes.
        EXPECT_EQ(std::vector<UInt8>(4 * 2 * 4, 0), device.uploads2D.back().bytes);
        DestroySingleObject(texture);
    }
}

// Output 1 makes the directional irradiance and the directionality textures, the system's
// directionality image copied to its place; any other output the irradiance texture only.
TEST_F(GIAtlasTest, OutputOneMakesTheDirectionalTextures)
{
    AtlasedSystem* first = NewSystem(0);
    AtlasedSystem* second = NewSystem(1);
    ASSERT_NE(nullptr, first->CreateOutputTexture(0, 1));
    AtlasTextureSet* set = atlases.FindSet(atlasHash);
    ASSERT_NE(nullptr, set);
    EXPECT_NE(nullptr, set->GetTexture(0));
    EXPECT_EQ(nullptr, set->GetTexture(1));
    EXPECT_EQ(nullptr, set->GetTexture(2));

    Enlighten::IGpuTexture* directional = second->CreateOutputTexture(1, 2);
    ASSERT_NE(nullptr, directional);
    EXPECT_EQ(set, second->GetAtlasTextureSet());
    ASSERT_NE(nullptr, set->GetTexture(1));
    Texture2D* directionality = set->GetTexture(2);
    ASSERT_NE(nullptr, directionality);
    EXPECT_EQ(1, directionality->GetStoredColorSpace());
    EXPECT_EQ(1, set->changed[1]);
    EXPECT_EQ(1, set->changed[2]);

    // The second system's block starts at (4, 2); its image's first texel is (32, 33, 34, 35).
    Color32 texels[64];
    // Index 2 * 8 + 4 = 20 is the first texel of the second block. Index 19, just left of it, lies
    // in the first system's block, which stays zero because that system asked for output 0 alone.
    ASSERT_TRUE(directionality->GetPixels(0, 0, 8, 8, 0, texels, 0));
    EXPECT_EQ(Color32(32, 33, 34, 35), texels[2 * 8 + 4]);
    EXPECT_EQ(Color32(0, 0, 0, 0), texels[2 * 8 + 3]);

    Enlighten::IGpuTextureUpdater* updater = directional->GetUpdater();
    // The stride is that of the whole atlas, 8 texels * 4 bytes = 32, not the block's 16. The kit
    // steps by it from a pointer 2 * 32 + 4 * 4 = 80 bytes into the image, so each of its rows
    // lands below the last within the block.
    EXPECT_EQ(32, updater->GetRowBytes());
    RasterView pixels;
    ASSERT_TRUE(set->GetTexture(1)->GetWritableImage(pixels, 0, 0));
    EXPECT_EQ(pixels.GetPixels() + 2 * 32 + 4 * 4, updater->GetTextureData());
    EXPECT_TRUE(updater->SupportsFormat(2));
    EXPECT_FALSE(updater->SupportsFormat(1));
    delete first;
    delete second;
}

// Two systems of one atlas share one set, which counts each output texture made into it; the
// set is released only once nothing uses it.
TEST_F(GIAtlasTest, TwoSystemsShareOneSetUntilBothAreGone)
{
    AtlasedSystem* first = NewSystem(0);
    AtlasedSystem* second = NewSystem(1);
    first->CreateOutputTexture(0, 1);
    first->CreateOutputTexture(1, 1);
    second->CreateOutputTexture(0, 1);
    AtlasTextureSet* set = atlases.FindSet(atlasHash);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(1u, atlases.GetSetCount());
    // The count starts at 1 with the output that makes the set, and the two later outputs add one
    // each. Deleting the first system gives back its two, leaving 1.
    EXPECT_EQ(3, set->useCount.load());
    // The instance ID is kept because the set itself is gone after the final release, while the ID
    // can still be looked up to see whether the texture lives.
    const SInt32 irradiance = set->textures[0];

    delete first;
    EXPECT_EQ(1, set->useCount.load());
    {
        LogCapture log;
        log.ExpectError("Attempting to release atlas texture that is in use. Cannot release texture.");
        // Called directly with a count of 1, the release has to refuse, log and keep the textures.
        // ReleaseUnusedSets below skips the same set without trying.
        set->Release();
    }
    atlases.ReleaseUnusedSets();
    EXPECT_EQ(1u, atlases.GetSetCount());
    EXPECT_NE(nullptr, Object::IDToPointer(irradiance));

    delete second;
    atlases.ReleaseUnusedSets();
    EXPECT_EQ(0u, atlases.GetSetCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(irradiance));
}

TEST_F(GIAtlasTest, WrittenOutputsMarkTheirTexturesForUpload)
{
    AtlasedSystem* system = NewSystem(0);
    system->CreateOutputTexture(0, 1);
    system->CreateOutputTexture(1, 1);
    AtlasTextureSet* set = system->GetAtlasTextureSet();
    // Making output 1 leaves changed flags behind. The first upload clears them and the second
    // finds none, which gives a clean upload count to compare with.
    EXPECT_TRUE(atlases.UploadChangedTextures());
    EXPECT_FALSE(atlases.UploadChangedTextures());
    const size_t uploads = device.uploads2D.size();

    // Stands in for the kit's solve: write into the CPU pixels, raise the written flag, then have
    // the system turn it into the set's changed flag.
    static_cast<UInt8*>(system->m_OutputTextures[0]->GetUpdater()->GetTextureData())[0] = 200;
    system->m_OutputWritten[0] = true;
    system->MarkOutputsUpdated();
    EXPECT_EQ(1, set->changed[0]);
    EXPECT_EQ(0, set->changed[1]);
    EXPECT_FALSE(system->m_OutputWritten[0]);
    EXPECT_TRUE(atlases.UploadChangedTextures());
    ASSERT_EQ(uploads + 1, device.uploads2D.size());
    // System 0's block starts at (0, 0), so its first byte is also the first byte of the uploaded
    // atlas.
    EXPECT_EQ(200, device.uploads2D.back().bytes[0]);
    delete system;
}

// A system the mapping does not hold gets no set and a texture without storage.
TEST_F(GIAtlasTest, ASystemOutsideTheMappingGetsNoStorage)
{
    // SetSources keeps the pointer, so this mapping has to live through the lookups below.
    EnlightenSceneMapping empty;
    atlases.SetSources(&empty, &store);
    AtlasedSystem* system = NewSystem(0);
    Enlighten::IGpuTexture* texture = system->CreateOutputTexture(0, 1);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(nullptr, texture->GetUpdater()->GetTextureData());
    EXPECT_EQ(0, texture->GetUpdater()->GetRowBytes());
    EXPECT_EQ(nullptr, system->GetAtlasTextureSet());
    EXPECT_EQ(0u, atlases.GetSetCount());
    delete system;
}

TEST(OrvexGPUTexture, ReleasesItsUpdaterOnceAndRefusesANullOne)
{
    // Counts allocations and records the tag of each free in order, passing the real work to the
    // base allocator.
    struct CountingAllocator : Geo::AnsiAllocator
    {
        int allocations = 0;
        std::vector<std::string> freed;
        void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* tag) override
        {
            ++allocations;
            return AnsiAllocator::Allocate(size, alignment, file, line, tag);
        }
        void Free(void* pointer, const char* file, int line, const char* tag) override
        {
            freed.push_back(tag);
            AnsiAllocator::Free(pointer, file, line, tag);
        }
    } allocator;
    Geo::SetMemoryAllocator(&allocator);
    EXPECT_EQ(nullptr, OrvexGPUTexture::Create(nullptr));
    // A null updater is refused before anything is allocated.
    EXPECT_EQ(0, allocator.allocations);
    OrvexGPUTextureUpdater* updater = OrvexGPUTextureUpdater::Create(3, 64, nullptr, 4, 4, 1, 5, 2);
    OrvexGPUTexture* texture = OrvexGPUTexture::Create(updater);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(updater, texture->GetUpdater());
    EXPECT_EQ(5, updater->GetKind());
    texture->Release();
    Geo::SetMemoryAllocator(nullptr);
    // Releasing the texture frees its updater first and then itself, each once. The comparison
    // covers the whole list, so a second free or the other order fails.
    EXPECT_EQ((std::vector<std::string>{"OrvexGPUTextureUpdater this", "OrvexGPUTexture this"}), allocator.freed);
}

TEST_F(GIAtlasTest, CubeMapRequestsAlwaysAnswerNull)
{
    OrvexGPUTextureAllocator allocator;
    const size_t cubes = device.uploadsCube.size();
    EXPECT_EQ(nullptr, allocator.CreateCubeMap(8, 0));
    // The cube map is really made, as its upload shows, yet the kit is handed null. A size of 6
    // fails instead and logs the error looked for below.
    EXPECT_EQ(cubes + 1, device.uploadsCube.size());
    LogCapture log;
    log.AllowAnyErrors();
    EXPECT_EQ(nullptr, allocator.CreateCubeMap(6, 0));
    bool reported = false;
    for (const LogCapture::Entry& entry : log.Entries())
        reported = reported || entry.message == "Error allocating texture for dynamic cubemap.";
    EXPECT_TRUE(reported);
    // The engine keeps no reference to the cube maps it makes for the kit.
    dynamic_array<Object*> cubemaps(kMemTempAlloc);
    // Nobody else holds these cube maps, so they are found by type and destroyed here instead of
    // staying on into later tests.
    FindObjectsOfType(ClassID(Cubemap), cubemaps);
    for (Object* cubemap : cubemaps)
        DestroySingleObject(cubemap);
}

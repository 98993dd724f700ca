#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Utilities/HexString.h"
#include "Runtime/GI/Testing/GISceneFixture.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace EnlightenRuntimeManagerTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class GIManagerTest : public GISceneFixture::GISceneTest
{
protected:
    // The manager's worker threads print while they run: they end before the capture does.
    ~GIManagerTest() override
    {
        if (manager != nullptr)
            ORVEX_DELETE(manager, kMemGI);
        manager = nullptr;
    }

    LogCapture log;

    const Enlighten::Colour* FloorIrradiance()
    {
        manager->GetUpdateManager()->FlushCommands();
        return manager->GetUpdateManager()->GetSystemIrradiance(HashToGuid(systemGuids[kFloor]));
    }
    int FloorCluster(int z, int x) const { return systems[kFloor].core->outputClusters[size_t(x) * 4 + z]; }
};
} // namespace EnlightenRuntimeManagerTestsDetail
using EnlightenRuntimeManagerTestsDetail::GIManagerTest;

TEST(EnlightenRuntimeManager, SceneDataFolders)
{
    EXPECT_EQ("a/b/GI/Level", EnlightenRuntimeManager::GetSceneDataFolder("a/b/Level.ext"));
    EXPECT_EQ("GI/Level", EnlightenRuntimeManager::GetSceneDataFolder("Level.scene"));
    EXPECT_EQ("archive:/x/GI/L", EnlightenRuntimeManager::GetSceneDataFolder("archive:/x/L"));
}

// Both systems are added and queued for albedo; each system's two outputs count as uses of the
// one atlas set, whose textures are published as the scene's realtime lightmaps.
TEST_F(GIManagerTest, LoadingTheSceneAddsBothSystemsIntoOneAtlasSet)
{
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    EXPECT_EQ(2u, gi.GetSystemCount());
    EXPECT_EQ(2u, gi.GetLoadedSystems().Size());
    EXPECT_EQ(1u, gi.GetLoadedProbeSets().Size());
    EXPECT_EQ(2u, gi.GetPendingAlbedo().size());
    EXPECT_EQ(2u, gi.GetProbeOutput().size());
    EXPECT_EQ(1, gi.GetWorkerCount()); // 4 processors at the default 25 per cent
    ASSERT_EQ(1u, gi.GetAtlasTextures().GetSetCount());
    AtlasTextureSet* set =
        gi.GetAtlasTextures().FindSet(settings->GetEnlightenSceneMapping().GetSystemAtlases()[0].atlasHash);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(4, set->useCount.load());
    Texture2D* irradiance = gi.GetSystemOutputTexture(radiosityHashes[kFloor], 0);
    ASSERT_NE(nullptr, irradiance);
    EXPECT_EQ(UInt32(irradiance->GetTextureID()), settings->GetDynamicLightmapTextureIDs(0).lightmap);
}

TEST_F(GIManagerTest, RemovingSystemsKeepsTheSetUntilTheLastGoes)
{
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    const Hash128 atlasHash = settings->GetEnlightenSceneMapping().GetSystemAtlases()[0].atlasHash;
    auto& systemsList = settings->GetEnlightenSceneMapping().GetSystems();
    systemsList.erase(systemsList.begin() + 1);
    gi.UpdateFromLightmapSettings("");
    gi.Update();
    EXPECT_EQ(1u, gi.GetSystemCount());
    EXPECT_EQ(nullptr, gi.GetDataStore().FindSystemData(radiosityHashes[kWall]));
    ASSERT_NE(nullptr, gi.GetAtlasTextures().FindSet(atlasHash));
    EXPECT_EQ(2, gi.GetAtlasTextures().FindSet(atlasHash)->useCount.load());
    systemsList.clear();
    gi.UpdateFromLightmapSettings("");
    EXPECT_EQ(1u, gi.GetAtlasTextures().GetSetCount()); // released on the next working frame
    gi.Update();
    EXPECT_EQ(0u, gi.GetAtlasTextures().GetSetCount());
}

// A system whose core parts do not load stays out of the kit and its atlas is published with the
// black texture; the next pass tries it again and adds it once its files are there.
TEST_F(GIManagerTest, ASystemWhoseCoreFailedIsRetriedOnTheNextPass)
{
    const std::string coreFile = BuildGIDataFileName(radiosityHashes[kFloor], "rsc.neo");
    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(&bytes, folder + "/" + coreFile));
    DeleteFileOrDirectory(folder + "/" + coreFile);
    const std::string hex = Bytes16ToHexString(radiosityHashes[kFloor].bytes);
    log.ExpectError("Failed opening GI file: '" + coreFile + "'.\n");
    log.ExpectError("Failed loading Enlighten system data for hash: 0x" + hex);
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    EXPECT_EQ(1u, gi.GetSystemCount());
    EXPECT_EQ(nullptr, gi.GetDataStore().FindSystemData(radiosityHashes[kFloor]));
    bool warnedMissing = false, warnedOutput = false;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        warnedMissing = warnedMissing ||
                        entry.message == "Error adding Enlighten system data: " + hex + ". RadiosityData is missing.";
        warnedOutput = warnedOutput || entry.message.find("GI output for inputsystem: ") == 0;
    }
    EXPECT_TRUE(warnedMissing);
    EXPECT_TRUE(warnedOutput);
    EXPECT_EQ(UInt32(GetBlackTextureID()), settings->GetDynamicLightmapTextureIDs(0).lightmap);

    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder + "/" + coreFile));
    gi.UpdateFromLightmapSettings(folder.c_str());
    EXPECT_EQ(2u, gi.GetSystemCount());
    EXPECT_NE(nullptr, gi.GetDataStore().FindSystemData(radiosityHashes[kFloor]));
}

// A new processor share rebuilds the kit's manager on the next frame and adds every system again
// from the data already loaded; unchanged scales are not sent again.
TEST_F(GIManagerTest, ANewCPUShareRebuildsWithoutReloading)
{
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    gi.Update();
    const RadiosityData* before = gi.GetDataStore().FindSystemData(radiosityHashes[kFloor]);
    const Enlighten::RadSystemCore* core = before->radiosityCore;
    const int sent = gi.GetUpdateManager()->GetPropertiesUpdateCount();
    gi.Update();
    gi.GetUpdateManager()->FlushCommands();
    EXPECT_EQ(sent, gi.GetUpdateManager()->GetPropertiesUpdateCount());

    settings->SetRuntimeCPUUsage(75);
    gi.Update();
    EXPECT_EQ(3, gi.GetWorkerCount());
    ASSERT_NE(nullptr, gi.GetUpdateManager());
    EXPECT_EQ(2u, gi.GetSystemCount());
    EXPECT_EQ(core, gi.GetDataStore().FindSystemData(radiosityHashes[kFloor])->radiosityCore);
    gi.GetUpdateManager()->FlushCommands();
    EXPECT_EQ(2, gi.GetUpdateManager()->GetSystemCount());
    EXPECT_GE(gi.GetUpdateManager()->GetPropertiesUpdateCount(), 1);
}

// The whole frame: albedo rendered and handed over, the grey sky sent, the solve run on the
// workers: the red wall tints the floor beside it and not the floor far from it.
TEST_F(GIManagerTest, TheFrameSolvesTheSceneOnTheWorkers)
{
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    for (int frame = 0; frame < 10; ++frame)
        gi.Update();
    EXPECT_EQ(1, gi.GetAlbedoCounter());
    EXPECT_GE(gi.GetOutputCounter(), 1);
    EXPECT_FALSE(gi.GetEnvironmentKey().IsZero());
    const Enlighten::Colour* irradiance = FloorIrradiance();
    ASSERT_NE(nullptr, irradiance);
    for (int z = 0; z < 4; ++z)
    {
        const Enlighten::Colour& near = irradiance[FloorCluster(z, 0)];
        const Enlighten::Colour& far = irradiance[FloorCluster(z, 7)];
        EXPECT_GT(near.r, near.g * 1.1F) << z;
        EXPECT_LT(far.r, far.g * 1.1F) << z;
    }
    // The probes took in light.
    EXPECT_GT(gi.GetProbeOutput()[0].values[0], 0.0F);

    // A sky of intensity 0 sends the environment by GUID alone, and the bounce dies away.
    render->SetAmbientIntensity(0.0F);
    for (int frame = 0; frame < 40; ++frame)
        gi.Update();
    EXPECT_TRUE(gi.GetEnvironmentKey().IsZero());
    irradiance = FloorIrradiance();
    EXPECT_LT(irradiance[FloorCluster(0, 0)].r, 1e-3F);
}

// Changing the wall's colour from red to green turns the floor's bounce green, from the data
// already loaded.
TEST_F(GIManagerTest, ANewWallColourReachesTheFloor)
{
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    for (int frame = 0; frame < 8; ++frame)
        gi.Update();
    const Enlighten::RadSystemCore* core = gi.GetDataStore().FindSystemData(radiosityHashes[kWall])->radiosityCore;
    GISceneFixture::AlbedoColours()[systemGuids[kWall]] = ColorRGBA32(26, 204, 26, 255);
    gi.CollectSystemGuids();
    for (int frame = 0; frame < 12; ++frame)
        gi.Update();
    const Enlighten::Colour& near = FloorIrradiance()[FloorCluster(0, 0)];
    EXPECT_GT(near.g, near.r * 1.1F);
    EXPECT_EQ(core, gi.GetDataStore().FindSystemData(radiosityHashes[kWall])->radiosityCore);
    EXPECT_EQ(2, gi.GetAlbedoCounter());
}

TEST(GIDebugTextures, InputPointTextureSizesAndTheViewRectangle)
{
    const struct
    {
        int count, width, height;
    } cases[] = {{10, 3, 4}, {9, 3, 4}, {1, 1, 2}, {16, 4, 5}};
    for (const auto& c : cases)
    {
        int width = 0, height = 0;
        ASSERT_TRUE(GetInputPointTextureSize(c.count, width, height)) << c.count;
        EXPECT_EQ(c.width, width) << c.count;
        EXPECT_EQ(c.height, height) << c.count;
    }
    int width = 0, height = 0;
    EXPECT_FALSE(GetInputPointTextureSize(0, width, height));

    const GIDebugViewRect scaled = ComputeGIDebugViewRect(256, 128, 1024, 768, 1.0F);
    EXPECT_EQ(1014, scaled.textureWidth);
    EXPECT_EQ(507, scaled.textureHeight);
    EXPECT_EQ(1016, scaled.frameWidth);
    EXPECT_EQ(509, scaled.frameHeight);
    EXPECT_EQ(4, scaled.frameX);
    EXPECT_EQ(4, scaled.frameY);
    EXPECT_EQ(5, scaled.textureX);
    const GIDebugViewRect own = ComputeGIDebugViewRect(256, 128, 1024, 768, 0.0F);
    EXPECT_EQ(256, own.textureWidth);
    EXPECT_EQ(128, own.textureHeight);
}

TEST_F(GIManagerTest, DebugTexturesShowASystemsQuantities)
{
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    for (int frame = 0; frame < 4; ++frame)
        gi.Update();

    Texture2D* albedo = gi.BuildDebugTexture(systemGuids[kWall], 1);
    ASSERT_NE(nullptr, albedo);
    EXPECT_EQ("Orvex GI textype:1 (4x4)", std::string(albedo->GetName()));
    Color32 texel;
    ASSERT_TRUE(albedo->GetPixels(1, 1, 1, 1, 0, &texel, 0));
    EXPECT_EQ(Color32(204, 26, 26, 255), texel);
    DestroySingleObject(albedo);

    // The wall's 16 input points in 4 x 5 (their light opaque; the scene has no lamp, so black),
    // the last 4 texels empty.
    Texture2D* points = gi.BuildDebugTexture(systemGuids[kWall], 7);
    ASSERT_NE(nullptr, points);
    EXPECT_EQ(4, points->GetDataWidth());
    EXPECT_EQ(5, points->GetDataHeight());
    Color32 texels[20];
    ASSERT_TRUE(points->GetPixels(0, 0, 4, 5, 0, texels, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(255, texels[i].a) << i;
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(Color32(0, 0, 0, 0), texels[i]) << i;
    DestroySingleObject(points);

    Texture2D* irradiance = gi.BuildDebugTexture(systemGuids[kFloor], 3);
    ASSERT_NE(nullptr, irradiance);
    DestroySingleObject(irradiance);
    EXPECT_EQ(nullptr, gi.BuildDebugTexture(systemGuids[kFloor], 5));
    EXPECT_EQ(nullptr, gi.BuildDebugTexture(systemGuids[kFloor], 6));

    // The key follows the counters of its type only.
    const Hash128 albedoKey = GIDebugTextureKey(gi, systemGuids[kFloor], 1);
    const Hash128 outputKey = GIDebugTextureKey(gi, systemGuids[kFloor], 3);
    gi.Update();
    EXPECT_EQ(albedoKey, GIDebugTextureKey(gi, systemGuids[kFloor], 1));
    EXPECT_NE(outputKey, GIDebugTextureKey(gi, systemGuids[kFloor], 3));

    // A system the mapping no longer lists gives no texture, though its data is loaded.
    settings->GetEnlightenSceneMapping().GetSystems()[kWall].inputSystemHash.bytes[0] ^= 0xff;
    EXPECT_EQ(nullptr, gi.BuildDebugTexture(systemGuids[kWall], 1));
    settings->GetEnlightenSceneMapping().GetSystems()[kWall].inputSystemHash.bytes[0] ^= 0xff;
}

// The scene mapping and a system's output size come from different files, so a stale or damaged
// GI folder can place a block partly outside its atlas. That system is refused with one error and
// writes nothing: its block stays black, and the floor beside it is still solved into the atlas.
// (The atlas is made large enough for its pixels to be a block of their own, where a write past
// either end is a fault of its own too.)
TEST_F(GIManagerTest, ASystemWhoseBlockLeavesItsAtlasIsRefusedAndDrawnBlack)
{
    const struct
    {
        int x, y;
    } cases[] = {{8, 126}, {126, 0}, {8, -2}, {-1, 4}};
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    mapping.GetSystemAtlases()[0].atlasSize = 128;
    const std::string wallText = Bytes16ToHexString(systemGuids[kWall].bytes);
    const std::string atlasText = Bytes16ToHexString(mapping.GetSystemAtlases()[0].atlasHash.bytes);
    std::vector<Color32> texels(128 * 128);
    for (const auto& c : cases)
    {
        mapping.GetSystems()[kWall].atlasOffsetX = c.x;
        mapping.GetSystems()[kWall].atlasOffsetY = c.y;
        log.ExpectError(
            FormatString("GI system %s does not fit its atlas: its 4 x 4 output at (%d, %d) leaves the 128 x "
                         "128 atlas %s. It is drawn black.",
                         wallText.c_str(), c.x, c.y, atlasText.c_str()));
        EnlightenRuntimeManager& gi = NewManager();
        gi.UpdateFromLightmapSettings(folder.c_str());
        for (int frame = 0; frame < 6; ++frame)
            gi.Update();
        EXPECT_EQ(2u, gi.GetSystemCount());
        Texture2D* atlas = gi.GetSystemOutputTexture(radiosityHashes[kFloor], 0);
        ASSERT_NE(nullptr, atlas);
        ASSERT_TRUE(atlas->GetPixels(0, 0, 128, 128, 0, texels.data(), 0));
        // The floor's 4 x 8 block at (0, 0) is lit; every other texel is as the atlas was made.
        int lit = 0, touched = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
            {
                const bool black = texels[size_t(y) * 128 + x] == Color32(0, 0, 0, 0);
                if (x < 4 && y < 8)
                    lit += !black;
                else
                    touched += !black;
            }
        EXPECT_EQ(32, lit) << c.x << "," << c.y;
        EXPECT_EQ(0, touched) << c.x << "," << c.y;
        ORVEX_DELETE(manager, kMemGI);
        manager = nullptr;
        log.Clear();
    }
}

// Growing the light probes by 100,000 between solves moves the probe output array while the
// probe-set records stay the same: the probe set is added again at its new place, so its first
// probe keeps its light instead of the kit writing into the freed array; moving the set's probes
// inside the array moves its light with them. (The scene starts with a thousand probes more, so
// that the array is a block of its own from the start.)
TEST_F(GIManagerTest, ProbeSetsFollowTheirOutputWhenTheProbesGrowOrMove)
{
    probes->GetPositions().resize(2 + 1000, Vector3f(0, 1, 0));
    EnlightenRuntimeManager& gi = NewManager();
    gi.UpdateFromLightmapSettings(folder.c_str());
    for (int frame = 0; frame < 6; ++frame)
        gi.Update();
    const float before = gi.GetProbeOutput()[0].values[0];
    ASSERT_GT(before, 0.0F);

    probes->GetPositions().resize(2 + 1000 + 100000, Vector3f(0, 1, 0));
    gi.UpdateFromLightmapSettings(folder.c_str());
    ASSERT_EQ(101002u, gi.GetProbeOutput().size());
    EXPECT_EQ(1u, gi.GetLoadedProbeSets().Size());
    for (int frame = 0; frame < 2; ++frame)
        gi.Update();
    EXPECT_GT(gi.GetProbeOutput()[0].values[0], 0.5F * before);
    EXPECT_GT(gi.GetProbeOutput()[1].values[0], 0.0F);
    EXPECT_EQ(0.0F, gi.GetProbeOutput()[2].values[0]);

    probes->GetProbeSets()[0].offset = 100000;
    gi.UpdateFromLightmapSettings(folder.c_str());
    for (int frame = 0; frame < 2; ++frame)
        gi.Update();
    EXPECT_EQ(0.0F, gi.GetProbeOutput()[0].values[0]);
    EXPECT_GT(gi.GetProbeOutput()[100000].values[0], 0.5F * before);
}

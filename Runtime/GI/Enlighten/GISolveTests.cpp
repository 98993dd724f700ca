#include "Platform/Enlighten/EnlightenPrecompute.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace GISolveTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

Geo::GeoGuid Guid(uint32_t value)
{
    Geo::GeoGuid guid;
    guid.A = value;
    guid.B = 0x5eed;
    return guid;
}

// A white floor (8 x 4 clusters, 8 m by 4 m, facing up) beside a red wall (4 x 4, 4 m high, at
// x = 0 facing +x), the two systems in one 16 x 16 atlas; a white sky and one directional light
// that reaches both.
struct GISolveTest : TextureTest
{
    enum
    {
        kFloor = 0,
        kWall = 1
    };
    LogCapture log;
    Enlighten::PrecomputedSystem systems[2];
    EnlightenSceneMapping mapping;
    GIAtlasTextures atlases;
    std::vector<UInt8> bufferMemory[2][2];
    Enlighten::AlbedoBuffer* albedo[2] = {};
    Enlighten::EmissiveBuffer* emissive[2] = {};
    HLRTThreadGroup* group = nullptr;
    HLRTManager* manager = nullptr;
    Enlighten::CpuSystem* handles[2] = {};

    GISolveTest()
    {
        Enlighten::PrecomputeSurface surfaces[2] = {
            {Guid(1), Guid(11), {0, 0, 0}, {0, 0, 4}, {8, 0, 0}, 4, 8},
            {Guid(2), Guid(12), {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, 4, 4},
        };
        EXPECT_TRUE(Enlighten::PrecomputeSystems(surfaces, 2, systems));
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 16;
        atlas.atlasHash.bytes[0] = 0x42;
        mapping.GetSystemAtlases().push_back(atlas);
        for (int i = 0; i < 2; ++i)
        {
            EnlightenSystemInformation system;
            system.atlasOffsetX = i == kFloor ? 0 : 8;
            system.inputSystemHash = GuidToHash(systems[i].core->guid);
            system.radiositySystemHash = system.inputSystemHash;
            system.radiositySystemHash.bytes[15] ^= 0xff;
            mapping.GetSystems().push_back(system);
        }
        atlases.SetSources(&mapping, nullptr);
        for (int i = 0; i < 2; ++i)
        {
            bufferMemory[i][0].resize(Enlighten::CalcAlbedoBufferSize(systems[i].inputWorkspace));
            bufferMemory[i][1].resize(Enlighten::CalcEmissiveBufferSize(systems[i].inputWorkspace));
            albedo[i] = Enlighten::CreateAlbedoBuffer(systems[i].inputWorkspace, bufferMemory[i][0].data());
            emissive[i] = Enlighten::CreateEmissiveBuffer(systems[i].inputWorkspace, bufferMemory[i][1].data());
            const Enlighten::Colour colour =
                i == kFloor ? Enlighten::Colour{0.8F, 0.8F, 0.8F, 1} : Enlighten::Colour{0.8F, 0.1F, 0.1F, 1};
            for (UInt32 c = 0; c < albedo[i]->clusterCount; ++c)
                albedo[i]->Colours()[c] = colour;
        }
    }
    ~GISolveTest() override
    {
        if (manager != nullptr)
            manager->Release();
        if (group != nullptr)
            group->Release();
        atlases.ReleaseAll();
        for (Enlighten::PrecomputedSystem& system : systems)
            system.Release();
    }

    void Start(int threads, float bounceScale)
    {
        Enlighten::UpdateManagerProperties properties;
        if (threads > 0)
            group = HLRTThreadGroup::Create(threads);
        properties.threadGroup = group;
        manager = HLRTManager::Create(properties, atlases);
        Enlighten::UpdateProperties update;
        update.bounceScale = bounceScale;
        manager->SetUpdateProperties(update);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(manager->AllocateSystem(systems[i].core, systems[i].inputWorkspace, systems[i].visibility, 1,
                                                handles[i]));
            ASSERT_TRUE(manager->AddSystem(handles[i]));
            manager->Enqueue(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
                systems[i].core->guid, {albedo[i], emissive[i]}));
        }
        std::vector<float> sky(8 * 8 * 6 * 4, 0.5F);
        manager->SetEnvironment(Guid(8), 8, sky.data());
        SetLight(1.0F);
    }

    void SetLight(float intensity)
    {
        Enlighten::DirectionalLight light;
        const float d = std::sqrt(0.5F);
        light.direction[0] = -d;
        light.direction[1] = -d;
        light.colour[0] = light.colour[1] = light.colour[2] = intensity;
        Enlighten::LightUpdateValues values;
        values.guid = Guid(99);
        values.directional = 1;
        manager->Enqueue(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(light, values));
    }

    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            manager->Update();
    }

    const Enlighten::Colour& Irradiance(int system, int x, int y)
    {
        const Enlighten::RadSystemCore& core = *systems[system].core;
        return manager->GetSystemIrradiance(core.guid)[size_t(core.outputClusters[size_t(y) * core.outputWidth + x])];
    }
};
} // namespace GISolveTestsDetail
using GISolveTestsDetail::GISolveTest;

// Floor texels beside the red wall come out red-tinted, those far from it do not; each system
// is an atlased system and its irradiance lands in its block of the shared atlas texture.
TEST_F(GISolveTest, TheRedWallTintsTheFloorBesideIt)
{
    Start(2, 0.9F);
    Run(12);
    for (int y = 0; y < 4; ++y)
    {
        const Enlighten::Colour& near = Irradiance(kFloor, y, 0);
        const Enlighten::Colour& far = Irradiance(kFloor, y, 7);
        EXPECT_GT(near.r, near.g * 1.1F) << y;
        EXPECT_LT(far.r, far.g * 1.1F) << y;
        EXPECT_GT(far.g, 0.0F);
    }
    EXPECT_NE(nullptr, dynamic_cast<AtlasedSystem*>(handles[0]));
    AtlasTextureSet* set = static_cast<AtlasedSystem*>(handles[0])->GetAtlasTextureSet();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(set, static_cast<AtlasedSystem*>(handles[1])->GetAtlasTextureSet());
    EXPECT_TRUE(atlases.UploadChangedTextures());
    Color32 texels[16 * 16];
    ASSERT_TRUE(set->GetTexture(0)->GetPixels(0, 0, 16, 16, 0, texels, 0));
    // The floor's texel (0, 0) is beside the wall: red above green once decoded.
    EXPECT_GT(texels[0].r, texels[0].g);
    EXPECT_GT(texels[0].a, 0);
    // The wall's block starts at x = 8.
    EXPECT_GT(texels[8].a, 0);
}

// With no further bounce the solve is one bounce of the lit wall and sky onto the floor: the same
// as a plain sum over the same clusters and form factors.
TEST_F(GISolveTest, OneBounceEqualsTheDirectSum)
{
    Start(1, 0.0F);
    Run(3);
    const float d = std::sqrt(0.5F);
    const float lightDirection[3] = {-d, -d, 0};
    auto exitance = [&](int system, UInt32 cluster, int channel) {
        const Enlighten::Cluster& c = systems[system].inputWorkspace->clusters[cluster];
        const float facing = -(c.normal[0] * lightDirection[0] + c.normal[1] * lightDirection[1]);
        const float sky = 0.5F * systems[system].visibility->visibility[cluster];
        const float a = (&albedo[system]->Colours()[cluster].r)[channel];
        return a * (std::max(0.0F, facing) + sky);
    };
    const Enlighten::RadSystemCore& floor = *systems[kFloor].core;
    for (UInt32 i = 0; i < floor.clusterCount; ++i)
    {
        for (int channel = 0; channel < 3; ++channel)
        {
            float expected = 0.5F * systems[kFloor].visibility->visibility[i];
            for (size_t f = 0; f < floor.formFactors.Size(); ++f)
            {
                const Enlighten::FormFactor& factor = floor.formFactors[f];
                if (factor.targetCluster == i)
                    expected += factor.factor *
                                exitance(factor.sourceSystem == 0 ? kFloor : kWall, factor.sourceCluster, channel);
            }
            const Enlighten::Colour& got = manager->GetSystemIrradiance(floor.guid)[i];
            EXPECT_NEAR(expected, (&got.r)[channel], expected * 0.01F) << i << " " << channel;
        }
    }
}

// Without the light and the sky the bounce dies away: with no further bounce it is gone after the
// step that saw the change, with bounces within a few more.
TEST_F(GISolveTest, TurningTheLightOffBringsTheBounceToZero)
{
    Start(2, 0.9F);
    Run(6);
    EXPECT_GT(Irradiance(kFloor, 0, 0).r, 0.1F);
    SetLight(0.0F);
    manager->SetEnvironment(GISolveTestsDetail::Guid(8));
    Run(40);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_LT(Irradiance(kFloor, y, x).r, 1e-3F) << x << " " << y;
}

// The same scene solved on the caller's thread and on two workers gives the same light.
TEST_F(GISolveTest, ThreadedAndUnthreadedSolvesAgree)
{
    Start(0, 0.9F);
    Run(5);
    std::vector<Enlighten::Colour> unthreaded(manager->GetSystemIrradiance(systems[kFloor].core->guid),
                                              manager->GetSystemIrradiance(systems[kFloor].core->guid) + 32);
    manager->Release();
    manager = nullptr;
    atlases.ReleaseAll();
    Start(2, 0.9F);
    Run(5);
    const Enlighten::Colour* threaded = manager->GetSystemIrradiance(systems[kFloor].core->guid);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(unthreaded[i].r, threaded[i].r) << i;
}

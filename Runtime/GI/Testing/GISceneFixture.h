/*
 * Sets up a complete small GI scene for a test and takes it down again. The constructor
 * precomputes the two surfaces, installs its own lightmap and render settings in the manager
 * table, and writes the system and probe-set files whose hashes those settings list. A test then
 * calls NewManager to get a runtime manager over that scene. Albedo comes from RenderFlatAlbedo,
 * which looks colours up by system GUID in a map shared by the whole program, so the destructor
 * has to clear that map along with the other global state.
 */
#pragma once
// Test support: the GI fixture scene. A white floor (8 x 4 clusters facing up) beside a red wall
// (4 x 4 at x = 0 facing +x), two systems in one 16 x 16 atlas, and one probe set of two probes;
// precomputed, written into a GI folder under "mem:/" and described by lightmap settings (with a
// light-probe asset) installed as the current ones, beside render settings with a flat grey sky.
// The albedo of each system is "rendered" as a flat colour the test sets.

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"

#include <map>
#include <string>

namespace GISceneFixture
{
// The comparator is a plain function pointer, so it must be passed to the constructor: a
// default-constructed map would hold a null one and crash on comparing keys.
inline std::map<Hash128, ColorRGBA32, bool (*)(const Hash128&, const Hash128&)>& AlbedoColours()
{
    static std::map<Hash128, ColorRGBA32, bool (*)(const Hash128&, const Hash128&)> s_Colours(
        [](const Hash128& a, const Hash128& b) { return a < b; });
    return s_Colours;
}

// Stands in for the real albedo rendering. A system without a colour in the map gives false and
// leaves both buffers untouched. The last argument is ignored.
inline bool RenderFlatAlbedo(const Hash128& guid, int width, int height, UInt8* albedo, UInt8* emission, bool)
{
    auto found = AlbedoColours().find(guid);
    if (found == AlbedoColours().end())
        return false;
    // Both buffers must hold width x height x 4 bytes, with no padding between rows. Emission is
    // cleared, so the systems give off no light of their own.
    for (int i = 0; i < width * height; ++i)
    {
        std::memcpy(albedo + i * 4, &found->second, 4);
        std::memset(emission + i * 4, 0, 4);
    }
    return true;
}

// Distinct values give distinct GUIDs, since only A varies.
inline Geo::GeoGuid Guid(UInt32 value)
{
    Geo::GeoGuid guid;
    guid.A = value;
    guid.B = 0xf1c;
    return guid;
}

class GISceneTest : public TextureTest
{
protected:
    // Indexes into systems, radiosityHashes and systemGuids, which run in the same order as the
    // surfaces below.
    enum
    {
        kFloor = 0,
        kWall = 1
    };
    const std::string folder = "mem:/gi_scene/GI/Level";
    Enlighten::PrecomputedSystem systems[2];
    // Names each system's files; the GUID in systemGuids identifies the system inside them.
    Hash128 radiosityHashes[2];
    Hash128 systemGuids[2];
    Hash128 probeSetHash;
    LightmapSettings* settings = nullptr;
    RenderSettings* render = nullptr;
    LightProbes* probes = nullptr;
    // The managers in the table before this fixture, read in the initializer list because the
    // constructor body replaces them.
    Object* previousSettings = nullptr;
    Object* previousRender = nullptr;
    EnlightenRuntimeManager* manager = nullptr;

    GISceneTest()
        : previousSettings(PeekManagerTable(LightmapSettings::kManagerTableSlot)),
          previousRender(PeekManagerTable(RenderSettings::kManagerTableSlot))
    {
        // Each surface has an origin, two edges and the cluster counts along them, which makes
        // every cluster 1 x 1. The order of the edges matters for the facing: (0, 0, 4) x (8, 0,
        // 0) = (0, 32, 0) points up, and the wall's (0, 4, 0) x (0, 0, 4) = (16, 0, 0) points to
        // +x.
        Enlighten::PrecomputeSurface surfaces[2] = {
            {Guid(1), Guid(11), {0, 0, 0}, {0, 0, 4}, {8, 0, 0}, 4, 8},
            {Guid(2), Guid(12), {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, 4, 4},
        };
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // here is recorded and the setup goes on.
        EXPECT_TRUE(Enlighten::PrecomputeSystems(surfaces, 2, systems));
        settings = static_cast<LightmapSettings*>(
            Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault));
        settings->InitializeDefaults();
        SetManagerInTable(LightmapSettings::kManagerTableSlot, settings);
        render = static_cast<RenderSettings*>(
            Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault));
        render->InitializeDefaults();
        render->SetAmbientMode(kAmbientFlat);
        // All three ambient colours are the same, so the sky has no gradient whichever of them is
        // read.
        render->SetAmbientColors(ColorRGBA(0.5F, 0.5F, 0.5F, 1), ColorRGBA(0.5F, 0.5F, 0.5F, 1),
                                 ColorRGBA(0.5F, 0.5F, 0.5F, 1));
        render->SetAmbientIntensity(1.0F);
        SetManagerInTable(RenderSettings::kManagerTableSlot, render);

        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 16;
        atlas.atlasHash.bytes[0] = 0xa7;
        mapping.GetSystemAtlases().push_back(atlas);
        for (int i = 0; i < 2; ++i)
        {
            systemGuids[i] = GuidToHash(systems[i].core->guid);
            // The data hash is the GUID with its last byte set to 0xe0 or 0xe1, so the two systems
            // get different file names.
            radiosityHashes[i] = systemGuids[i];
            radiosityHashes[i].bytes[15] = UInt8(0xe0 + i);
            EnlightenSystemInformation system;
            // The floor starts at column 0 and the wall at column 8, which gives each half the
            // width of the 16-wide atlas.
            system.atlasOffsetX = i == kFloor ? 0 : 8;
            system.inputSystemHash = systemGuids[i];
            system.radiositySystemHash = radiosityHashes[i];
            mapping.GetSystems().push_back(system);
            EXPECT_TRUE(WriteGISystemFiles(folder, radiosityHashes[i], systems[i]));
        }
        // Keyed by the GUID, not the data hash, because the render function is handed the GUID. In
        // fractions the floor is 0.8 grey and the wall about (0.8, 0.1, 0.1).
        AlbedoColours()[systemGuids[kFloor]] = ColorRGBA32(204, 204, 204, 255);
        AlbedoColours()[systemGuids[kWall]] = ColorRGBA32(204, 26, 26, 255);
        SetGIAlbedoRenderFunction(&RenderFlatAlbedo);

        probes =
            static_cast<LightProbes*>(Object::Produce(ClassID(LightProbes), 0, kMemBaseObject, kCreateObjectDefault));
        // The same two points go to the precomputation as four floats each and to the light-probe
        // asset as vectors. Keep the values and their order equal, or the asset and the files
        // would describe different probes.
        const float positions[2][4] = {{1, 1, 1, 0}, {6, 1, 2, 0}};
        probes->GetPositions().push_back(Vector3f(1, 1, 1));
        probes->GetPositions().push_back(Vector3f(6, 1, 2));
        probeSetHash.bytes[0] = 0x5e;
        ProbeSetRange range;
        range.hash = probeSetHash;
        range.count = 2;
        probes->GetProbeSets().push_back(range);
        settings->SetLightProbes(probes);
        // Needs the systems precomputed above. The core belongs to this constructor and is deleted
        // once its files are written.
        Enlighten::RadProbeSetCore* core = Enlighten::PrecomputeProbeSet(Guid(30), positions, 2, systems, 2);
        EXPECT_TRUE(WriteGIProbeSetFiles(folder, probeSetHash, *core, positions, 2));
        Enlighten::DeleteBlock(core);
    }

    ~GISceneTest() override
    {
        // The manager goes first, while the settings and the albedo function it was created under
        // are still in place.
        if (manager != nullptr)
            ORVEX_DELETE(manager, kMemGI);
        SetGIAlbedoRenderFunction(nullptr);
        AlbedoColours().clear();
        // The earlier managers go back into the table before this fixture's objects are destroyed,
        // so the table never points at a destroyed one.
        SetManagerInTable(LightmapSettings::kManagerTableSlot, previousSettings);
        SetManagerInTable(RenderSettings::kManagerTableSlot, previousRender);
        DestroySingleObject(settings);
        DestroySingleObject(render);
        DestroySingleObject(probes);
        for (Enlighten::PrecomputedSystem& system : systems)
            system.Release();
        DeleteFileOrDirectory("mem:/gi_scene");
    }

    // The fixture keeps ownership. Call it at most once per test, because the destructor deletes
    // only the manager held in the member.
    EnlightenRuntimeManager& NewManager()
    {
        manager = ORVEX_NEW(EnlightenRuntimeManager, kMemGI)();
        // Fixes the processor count at 4, whatever machine the test runs on.
        manager->SetProcessorCountForTests(4);
        return *manager;
    }
};
}

// The GI scene mapping: lookups, and scenes' mappings taken in and given back with every index kept
// consistent.
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <gtest/gtest.h>

#include <array>

namespace EnlightenSceneMappingTests
{
Hash128 HashOf(UInt8 value)
{
    Hash128 hash;
    hash.bytes[0] = value;
    return hash;
}

// Systems given as {first renderer, renderer count, atlas}; renderers named from firstRendererID on.
EnlightenSceneMapping MakeMapping(std::initializer_list<std::array<int, 3>> systems, int atlasCount,
                                  SInt32 firstRendererID, UInt8 firstHash)
{
    EnlightenSceneMapping mapping;
    int systemIndex = 0;
    for (const std::array<int, 3>& system : systems)
    {
        EnlightenSystemInformation information;
        information.rendererIndex = UInt32(system[0]);
        information.rendererSize = UInt32(system[1]);
        information.atlasIndex = system[2];
        information.inputSystemHash = HashOf(UInt8(firstHash + systemIndex));
        information.radiositySystemHash = HashOf(UInt8(100 + firstHash + systemIndex));
        mapping.GetSystems().push_back(information);
        for (int i = 0; i < system[1]; ++i)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer.SetInstanceID(firstRendererID + int(mapping.GetRenderers().size()));
            renderer.systemId = systemIndex;
            mapping.GetRenderers().push_back(renderer);
        }
        ++systemIndex;
    }
    for (int i = 0; i < atlasCount; ++i)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.firstSystemId = i;
        mapping.GetSystemAtlases().push_back(atlas);
    }
    mapping.RebuildRendererIndex();
    return mapping;
}

TEST(EnlightenSceneMapping, AppendedSceneFollowsAndRemovalShiftsTheLaterScene)
{
    EnlightenSceneMapping mapping = MakeMapping({{0, 2, 0}, {2, 2, 0}, {4, 2, 1}}, 2, 10, 1);
    EnlightenTerrainChunksInformation firstTerrain;
    firstTerrain.firstSystemId = 1;
    mapping.GetTerrainChunks().push_back(firstTerrain);
    mapping.ResetSceneRanges(1);

    EnlightenSceneMapping other = MakeMapping({{0, 3, 0}, {3, 2, 0}}, 1, 50, 20);
    EnlightenTerrainChunksInformation laterTerrain;
    laterTerrain.firstSystemId = 1;
    other.GetTerrainChunks().push_back(laterTerrain);
    mapping.AppendScene(2, other);

    ASSERT_EQ(5U, mapping.GetSystems().size());
    EXPECT_EQ(6U, mapping.GetSystems()[3].rendererIndex);
    EXPECT_EQ(2, mapping.GetSystems()[3].atlasIndex);
    EXPECT_EQ(9U, mapping.GetSystems()[4].rendererIndex);
    EXPECT_EQ(3, mapping.GetRenderers()[6].systemId);
    EXPECT_EQ(4, mapping.GetRenderers()[10].systemId);
    EXPECT_EQ(3, mapping.GetSystemAtlases()[2].firstSystemId);
    EXPECT_EQ(4, mapping.GetTerrainChunks()[1].firstSystemId);
    ASSERT_EQ(2U, mapping.GetSceneRanges().size());
    EXPECT_EQ(2, mapping.GetSceneRanges()[1].sceneHandle);
    EXPECT_EQ(3, mapping.GetSceneRanges()[1].first);
    EXPECT_EQ(2, mapping.GetSceneRanges()[1].count);
    EXPECT_EQ(HashOf(21), mapping.GetSystemHashOfRenderer(53));

    // Taking the first scene out moves the second one down and says where atlases moved from.
    const SceneRangeShift shift = mapping.RemoveScene(mapping.FindSceneRange(1));
    EXPECT_EQ(2, shift.firstAfter);
    EXPECT_EQ(-2, shift.delta);
    ASSERT_EQ(2U, mapping.GetSystems().size());
    EXPECT_EQ(0U, mapping.GetSystems()[0].rendererIndex);
    EXPECT_EQ(3U, mapping.GetSystems()[1].rendererIndex);
    EXPECT_EQ(0, mapping.GetSystems()[1].atlasIndex);
    EXPECT_EQ(5U, mapping.GetRenderers().size());
    EXPECT_EQ(1, mapping.GetRenderers()[4].systemId);
    ASSERT_EQ(1U, mapping.GetSystemAtlases().size());
    EXPECT_EQ(0, mapping.GetSystemAtlases()[0].firstSystemId);
    ASSERT_EQ(1U, mapping.GetSceneRanges().size());
    EXPECT_EQ(0, mapping.GetSceneRanges()[0].first);
    // The first scene's terrain went with it; the later one's moved down.
    ASSERT_EQ(1U, mapping.GetTerrainChunks().size());
    EXPECT_EQ(1, mapping.GetTerrainChunks()[0].firstSystemId);
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(10));
    EXPECT_EQ(HashOf(21), mapping.GetSystemHashOfRenderer(53));

    // The last range leaves nothing behind it to shift.
    const SceneRangeShift last = mapping.RemoveScene(0);
    EXPECT_EQ(-1, last.firstAfter);
    EXPECT_EQ(0, last.delta);
    EXPECT_TRUE(mapping.GetSystems().empty());
    EXPECT_TRUE(mapping.GetRenderers().empty());
}

TEST(EnlightenSceneMapping, Lookups)
{
    EnlightenSceneMapping mapping = MakeMapping({{0, 2, 0}, {2, 2, 1}}, 2, 10, 1);
    // Two records of one renderer: the one with the lower index answers.
    mapping.GetRenderers()[3].renderer.SetInstanceID(11);
    mapping.RebuildRendererIndex();
    EXPECT_EQ(&mapping.GetRenderers()[1], mapping.GetRendererInformation(11));
    EXPECT_EQ(HashOf(1), mapping.GetSystemHashOfRenderer(11));
    EXPECT_EQ(Hash128(), mapping.GetSystemHashOfRenderer(99));

    EXPECT_EQ(nullptr, mapping.GetFirstRendererOfSystem(-1));
    EXPECT_EQ(nullptr, mapping.GetFirstRendererOfSystem(2));
    EXPECT_EQ(&mapping.GetRenderers()[2], mapping.GetFirstRendererOfSystem(1));
    EXPECT_EQ(0, mapping.GetRendererCountOfSystem(2));
    EXPECT_EQ(2, mapping.GetRendererCountOfSystem(1));
    EXPECT_EQ(1, mapping.FindSystemIndex(HashOf(2)));
    EXPECT_EQ(-1, mapping.FindSystemIndex(HashOf(9)));
    EXPECT_EQ(&mapping.GetSystemAtlases()[1], mapping.FindSystemAtlas(HashOf(2)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlas(nullptr));
    dynamic_array<Hash128> radiosity(kMemTempAlloc);
    mapping.CollectRadiositySystemHashes(radiosity);
    ASSERT_EQ(2U, radiosity.size());
    EXPECT_EQ(HashOf(102), radiosity[1]);
}

TEST(EnlightenSceneMapping, TerrainChunksAreFoundByTheirFirstRendererAndHash)
{
    // A 2 x 2 terrain over systems 1 to 4, whose first renderer is instance 12.
    EnlightenSceneMapping mapping = MakeMapping({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}}, 1, 11, 1);
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 1;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 2;
    mapping.GetTerrainChunks().push_back(terrain);

    int first = -1, x = 0, y = 0;
    ASSERT_TRUE(mapping.FindTerrainChunks(12, first, x, y));
    EXPECT_EQ(1, first);
    EXPECT_FALSE(mapping.FindTerrainChunks(11, first, x, y));
    Vector4f scaleOffset(9, 9, 9, 9);
    // The fourth chunk (j = 3): row 1, column 1.
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 12, HashOf(5)));
    EXPECT_EQ(Vector4f(0.5F, 0.5F, 0.5F, 0.5F), scaleOffset);
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 12, HashOf(1)));
    EXPECT_TRUE(mapping.GetTerrainChunkCounts(HashOf(2), x, y));
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(HashOf(3), x, y));
}

// Stored data may name systems, renderers and atlases beyond the arrays: removal stays inside them.
TEST(EnlightenSceneMapping, RemovalOfDamagedDataStaysInsideTheArrays)
{
    EnlightenSceneMapping mapping = MakeMapping({{0, 2, 0}, {7, 90, 40}}, 1, 10, 1);
    mapping.GetSystems()[0].atlasIndex = -3;
    mapping.ResetSceneRanges(1);
    EnlightenSceneMapping other = MakeMapping({{0, 1, 0}}, 1, 60, 30);
    mapping.AppendScene(2, other);
    const SceneRangeShift shift = mapping.RemoveScene(0);
    EXPECT_LE(shift.delta, 0);
    EXPECT_EQ(1U, mapping.GetSystems().size());
    EXPECT_EQ(1U, mapping.GetSceneRanges().size());
    EXPECT_EQ(-1, mapping.RemoveScene(5).firstAfter);
}
} // namespace EnlightenSceneMappingTests

#include "Scripts/Map/TileBehaviour.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Testing/MapTestSupport.h"

#include <gtest/gtest.h>

namespace TileBehaviourTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::TileBehaviour;

class Tiles : public MapFrameTest
{};

TEST_F(Tiles, KeysJoinZoomColumnAndRowAndAnchorsPlaceTheQuad)
{
    EXPECT_EQ("3_2_5", TileBehaviour::GetTileKey(3, 2, 5)->ToUTF8());
    EXPECT_EQ("0_0_0", TileBehaviour::GetTileKey(0, 0, 0)->ToUTF8());
    EXPECT_EQ("18_262143_-1", TileBehaviour::GetTileKey(18, 262143, -1)->ToUTF8());

    struct Case
    {
        int anchor;
        OrvexSlippyMap::TileQuadExtent extent;
    };
    const Case cases[] = {
        {0, {0, 1, -1, 0}},
        {4, {-0.5F, 0.5F, -0.5F, 0.5F}},
        {8, {-1, 0, 0, 1}},
        {9, {-0.5F, 0.5F, -0.5F, 0.5F}},
        {-1, {-0.5F, 0.5F, -0.5F, 0.5F}},
        {7, {-0.5F, 0.5F, 0, 1}},
    };
    for (const Case& c : cases)
    {
        const OrvexSlippyMap::TileQuadExtent extent = OrvexSlippyMap::TileQuadExtentOf(c.anchor);
        EXPECT_EQ(c.extent.minX, extent.minX) << c.anchor;
        EXPECT_EQ(c.extent.maxX, extent.maxX) << c.anchor;
        EXPECT_EQ(c.extent.minZ, extent.minZ) << c.anchor;
        EXPECT_EQ(c.extent.maxZ, extent.maxZ) << c.anchor;
    }

    // The template is a unit square with a flat box collider around its origin (the map's input
    // raycasts hit it).
    TileBehaviour* tile = TileBehaviour::CreateTileTemplateDefault();
    EXPECT_EQ(TileBehaviour::kDefaultTemplateName, tile->get_gameObject()->get_name()->ToUTF8());
    auto* collider = tile->GetComponent<OrvexEngine::Collider>();
    ASSERT_NE(nullptr, collider);
    const OrvexEngine::Bounds bounds = collider->get_bounds();
    EXPECT_NEAR(0.5F, bounds.m_Extents.x, 1e-5F);
    EXPECT_NEAR(0.0F, bounds.m_Extents.y, 1e-5F);
    EXPECT_NEAR(0.5F, bounds.m_Extents.z, 1e-5F);
}

TEST_F(Tiles, TheFadeReachesFullAlphaAtItsDurationAndStopsTheFrameAfter)
{
    OrvexSlippyMap::MapBehaviour* map = OrvexSlippyMap::MapBehaviour::get_Instance();
    TileBehaviour* tile = TileBehaviour::CreateTileTemplateDefault();
    OrvexEngine::Texture2D* texture = OrvexEngine::Texture2D::New(4, 4, OrvexEngine::TextureFormat::ARGB32, false);
    SetTime(10.0F);
    tile->SetTexture(texture);
    EXPECT_EQ(texture, tile->get_Texture());
    EXPECT_EQ(OrvexEngine::TextureWrapMode::Clamp, texture->get_wrapMode());
    EXPECT_EQ(OrvexEngine::FilterMode::Trilinear, texture->get_filterMode());
    EXPECT_TRUE(tile->get_IsShowing());
    EXPECT_EQ(0.0F, tile->get_Alpha());

    map->set_IsDirty(false);
    SetTime(10.25F);
    RunFrames(1);
    EXPECT_FLOAT_EQ(0.5F, tile->get_Alpha());
    SetTime(10.5F);
    RunFrames(1);
    EXPECT_EQ(1.0F, tile->get_Alpha());
    EXPECT_TRUE(tile->get_IsShowing());
    map->set_IsDirty(false);
    SetTime(10.52F);
    RunFrames(1);
    EXPECT_FALSE(tile->get_IsShowing());
    EXPECT_EQ(1.0F, tile->get_Alpha());
    EXPECT_TRUE(map->get_IsDirty());

    // Releasing the image destroys it and hides the tile.
    tile->ReleaseTexture();
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(texture));
    EXPECT_FALSE(tile->get_RendererEnabled());
}
} // namespace TileBehaviourTests

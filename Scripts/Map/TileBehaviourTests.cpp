/*
 * Checks tiles through real engine objects: key format, anchored geometry, collider, ray hits, and
 * the fade as seen in both the tile and its material. The fade tests set the clock by hand and
 * then run a frame, so the expected alphas follow from exact times. Tests that build a tile per
 * case destroy it before the next, because the tiles would otherwise overlap at the origin.
 */
#include "Scripts/Map/TileBehaviour.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Map/Testing/MapTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace TileBehaviourTests
{
// The pointer is not read again; it exists so that its initialiser runs AddOnce without a test
// having to call it.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::TileBehaviour;

// Adds nothing to its base; it gives these tests their suite name.
class Tiles : public MapFrameTest
{};

TEST_F(Tiles, KeysJoinZoomColumnAndRowAndAnchorsPlaceTheQuad)
{
    EXPECT_EQ("3_2_5", TileBehaviour::GetTileKey(3, 2, 5)->ToUTF8());
    EXPECT_EQ("0_0_0", TileBehaviour::GetTileKey(0, 0, 0)->ToUTF8());
    // 262143 is 2^18 - 1, the last column when zoom 18 has 2^18 of them. The row of -1 shows that
    // the key is plain formatting, with no range check or wrapping.
    EXPECT_EQ("18_262143_-1", TileBehaviour::GetTileKey(18, 262143, -1)->ToUTF8());

    struct Case
    {
        int anchor;
        OrvexSlippyMap::TileQuadExtent extent;
    };
    // 9 and -1 lie just outside the enum on either side and must give the same extent as 4.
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
        // Exact comparison is fine here: 0, 0.5 and 1 have exact float values and the function
        // returns them without arithmetic.
        EXPECT_EQ(c.extent.minX, extent.minX) << c.anchor;
        EXPECT_EQ(c.extent.maxX, extent.maxX) << c.anchor;
        EXPECT_EQ(c.extent.minZ, extent.minZ) << c.anchor;
        EXPECT_EQ(c.extent.maxZ, extent.maxZ) << c.anchor;
    }

    // The template is a unit square with a thin box collider around its origin (the map's input
    // raycasts hit it).
    TileBehaviour* tile = TileBehaviour::CreateTileTemplateDefault();
    // The default overload passes a null name, which the template replaces with this one.
    EXPECT_EQ(TileBehaviour::kDefaultTemplateName, tile->get_gameObject()->get_name()->ToUTF8());
    auto* collider = tile->GetComponent<OrvexEngine::Collider>();
    // Fatal, because the bounds are read through this pointer next.
    ASSERT_NE(nullptr, collider);
    // Extents are half sizes: a unit side gives 0.5, and the thickness of 0.01 gives 0.005.
    const OrvexEngine::Bounds bounds = collider->get_bounds();
    EXPECT_NEAR(0.5F, bounds.m_Extents.x, 1e-5F);
    EXPECT_NEAR(TileBehaviour::kColliderThickness * 0.5F, bounds.m_Extents.y, 1e-5F);
    EXPECT_NEAR(0.5F, bounds.m_Extents.z, 1e-5F);
}

TEST_F(Tiles, TheFadeReachesFullAlphaAtItsDurationAndStopsTheFrameAfter)
{
    OrvexSlippyMap::MapBehaviour* map = OrvexSlippyMap::MapBehaviour::get_Instance();
    TileBehaviour* tile = TileBehaviour::CreateTileTemplateDefault();
    OrvexEngine::Texture2D* texture = OrvexEngine::Texture2D::New(4, 4, OrvexEngine::TextureFormat::ARGB32, false);
    // The fade starts at 10 and lasts the default 0.5 seconds. The times 10, 10.25 and 10.5 are
    // exact in binary, so the elapsed values carry no rounding.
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
    // Elapsed equals the duration here: 0.5 / 0.5 is exactly 1, and the tile still counts as
    // showing because Update's comparison includes equality.
    EXPECT_EQ(1.0F, tile->get_Alpha());
    EXPECT_TRUE(tile->get_IsShowing());
    // Cleared again just before the finishing frame, so that a dirty flag left by the earlier
    // frames cannot satisfy the check below.
    map->set_IsDirty(false);
    // 0.52 seconds have passed, more than the duration, so this frame ends the fade.
    SetTime(10.52F);
    RunFrames(1);
    EXPECT_FALSE(tile->get_IsShowing());
    EXPECT_EQ(1.0F, tile->get_Alpha());
    EXPECT_TRUE(map->get_IsDirty());

    // Releasing the image destroys it and hides the tile.
    tile->ReleaseTexture();
    // The local pointer itself is still non-null; the engine's own object test is what reports the
    // texture as destroyed.
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(texture));
    EXPECT_FALSE(tile->get_RendererEnabled());
}
} // namespace TileBehaviourTests

namespace TileBehaviourTests
{
// The map's input pans by casting the camera's ray onto the tiles: the ray meets a tile's collider
// on its face, from straight above (from near and far) and at a slant, and passes beside and below
// it.
TEST_F(Tiles, RaysFromAboveHitTheTileNearItsPlane)
{
    struct Case
    {
        OrvexEngine::Vector3 origin, direction;
        bool hits;
    };
    // The centred tile reaches 0.5 from the origin in x and z, so x = 0.4 hits and x = 0.7 misses.
    // The slanted ray falls 300 while moving 300 in z and so arrives at the origin. The last ray
    // starts below the tile and points further down.
    const Case cases[] = {
        {{0.0F, 10.0F, 0.0F}, {0.0F, -1.0F, 0.0F}, true},     {{0.4F, 1000.0F, -0.4F}, {0.0F, -1.0F, 0.0F}, true},
        {{0.0F, 300.0F, -300.0F}, {0.0F, -1.0F, 1.0F}, true}, {{0.7F, 500.0F, 0.0F}, {0.0F, -1.0F, 0.0F}, false},
        {{0.0F, -10.0F, 0.0F}, {0.0F, -1.0F, 0.0F}, false},
    };
    for (const Case& c : cases)
    {
        TileBehaviour* tile = TileBehaviour::CreateTileTemplateDefault();
        RunFrames(1);
        OrvexEngine::RaycastHit hit{};
        // The unlimited distance keeps the ray that starts 1000 units up from ending short of the
        // tile.
        const bool hits =
            OrvexEngine::Physics::Raycast(c.origin, c.direction, hit, std::numeric_limits<float>::infinity(),
                                          OrvexEngine::Physics::kDefaultRaycastLayers);
        EXPECT_EQ(c.hits, hits) << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        // A wrong hit or miss is already reported above; the details are compared just where a hit
        // was both expected and found.
        if (hits && c.hits)
        {
            EXPECT_EQ(tile->GetComponent<OrvexEngine::Collider>(), hit.get_collider());
            // The box's top face lies at y = 0.005, half its thickness, which is within the
            // tolerance.
            EXPECT_NEAR(0.0F, hit.get_point().y, 0.01F);
        }
        // Leaves the next case with one tile at the origin, so that its ray cannot meet this
        // collider instead.
        OrvexEngine::Object::DestroyImmediate(tile->get_gameObject());
    }
}
} // namespace TileBehaviourTests

namespace TileBehaviourTests
{
// Copies the elements out, so the result does not depend on the engine array afterwards. An empty
// array gives an empty vector.
template<typename T>
std::vector<T> VectorOf(Kestro::ArrayRef<T> array)
{
    return std::vector<T>(array.Data(), array.Data() + array.Length());
}

// The template draws its anchored quad (facing up, u along x and v along z) with a material of its
// own; a texture goes to the renderer's own instance, whose colour alpha follows the fade.
TEST_F(Tiles, TheTemplateDrawsItsQuadWithTheTextureFadedThroughItsMaterial)
{
    using OrvexEngine::Vector2;
    using OrvexEngine::Vector3;
    struct Case
    {
        int anchor;
        std::vector<Vector3> vertices;
    };
    // Corner order is right-top, right-bottom, left-bottom, left-top. The anchored corner is the
    // one at zero: the last for anchor 0, the second for anchor 8.
    const Case cases[] = {
        {0, {{1, 0, 0}, {1, 0, -1}, {0, 0, -1}, {0, 0, 0}}},
        {4, {{0.5F, 0, 0.5F}, {0.5F, 0, -0.5F}, {-0.5F, 0, -0.5F}, {-0.5F, 0, 0.5F}}},
        {8, {{0, 0, 1}, {0, 0, 0}, {-1, 0, 0}, {-1, 0, 1}}},
        {-1, {{0.5F, 0, 0.5F}, {0.5F, 0, -0.5F}, {-0.5F, 0, -0.5F}, {-0.5F, 0, 0.5F}}},
    };
    for (const Case& c : cases)
    {
        TileBehaviour* tile = TileBehaviour::CreateTileTemplateAnchored(c.anchor);
        auto* filter = tile->GetComponent<OrvexEngine::MeshFilter>();
        ASSERT_NE(nullptr, filter);
        OrvexEngine::Mesh* mesh = filter->get_sharedMesh();
        ASSERT_NE(nullptr, mesh);
        const std::vector<Vector3> vertices = VectorOf(mesh->get_vertices());
        // Fatal, since the loop below indexes four vertices.
        ASSERT_EQ(4U, vertices.size()) << c.anchor;
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(c.vertices[i].x, vertices[i].x) << c.anchor << " vertex " << i;
            EXPECT_EQ(0.0F, vertices[i].y) << c.anchor << " vertex " << i;
            EXPECT_EQ(c.vertices[i].z, vertices[i].z) << c.anchor << " vertex " << i;
        }
        const std::vector<Vector2> uv = VectorOf(mesh->get_uv());
        const std::vector<Vector3> normals = VectorOf(mesh->get_normals());
        ASSERT_EQ(4U, uv.size());
        ASSERT_EQ(4U, normals.size());
        const Vector2 expectedUV[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(expectedUV[i].x, uv[i].x);
            EXPECT_EQ(expectedUV[i].y, uv[i].y);
            EXPECT_EQ(1.0F, normals[i].y);
        }
        // Both triangles wind clockwise seen from above (their front towards +y).
        const std::vector<std::int32_t> indices = VectorOf(mesh->GetIndices(0));
        ASSERT_EQ(6U, indices.size());
        for (std::size_t t = 0; t < 6; t += 3)
        {
            const Vector3 a = vertices[indices[t]], b = vertices[indices[t + 1]], d = vertices[indices[t + 2]];
            // The y component of (b - a) x (d - a), positive when the triangle turns clockwise
            // seen from above. For anchor 4 the first triangle has b - a = (0, -1) and d - a =
            // (-1, -1) in x and z, which gives 1, twice its area.
            const float upCross = (b.z - a.z) * (d.x - a.x) - (b.x - a.x) * (d.z - a.z);
            EXPECT_GT(upCross, 0.0F) << c.anchor << " triangle " << t / 3;
        }
        OrvexEngine::Object::DestroyImmediate(tile->get_gameObject());
    }

    TileBehaviour* tile = TileBehaviour::CreateTileTemplateDefault();
    auto* renderer = tile->GetComponent<OrvexEngine::Renderer>();
    ASSERT_NE(nullptr, renderer);
    OrvexEngine::Material* templateMaterial = tile->get_Material();
    ASSERT_TRUE(OrvexEngine::Object::op_Implicit(templateMaterial));
    // Read through the shared material because get_material would hand out an instance, and the
    // comparison with the template's material would no longer hold.
    EXPECT_EQ(templateMaterial, renderer->get_sharedMaterial());

    OrvexEngine::Texture2D* texture = OrvexEngine::Texture2D::New(4, 4, OrvexEngine::TextureFormat::ARGB32, false);
    SetTime(3.0F);
    // Switched off first, so the enabled check below proves that SetTexture turns the renderer on.
    renderer->set_enabled(false);
    tile->SetTexture(texture);
    OrvexEngine::Material* material = tile->get_Material();
    // The tile must hold the very instance the renderer draws with, or the fade would change a
    // material that is not on screen.
    EXPECT_EQ(material, renderer->get_sharedMaterial());
    EXPECT_TRUE(renderer->get_enabled());
    EXPECT_EQ(0.0F, material->get_color().a);
    SetTime(3.25F);
    RunFrames(1);
    EXPECT_FLOAT_EQ(0.5F, material->get_color().a);
    // Red is unchanged while alpha is halfway, so the fade leaves the colour alone.
    EXPECT_FLOAT_EQ(1.0F, material->get_color().r);
    // One second has passed, twice the duration; alpha must stop at 1 and not reach 2.
    SetTime(4.0F);
    RunFrames(1);
    EXPECT_EQ(1.0F, material->get_color().a);

    tile->ReleaseTexture();
    EXPECT_FALSE(renderer->get_enabled());
}
} // namespace TileBehaviourTests

/*
 * Checks how a sprite measures itself and survives storage: its bounds in units, its UV rectangles
 * within a texture, the UVs generated per vertex, and its stored form. Sprites are built in code,
 * so each expected value follows from the rectangle, border and offsets given in the test.
 * Vertices and indices sit in a reference-counted block that other holders may share, and two
 * tests hold an extra reference to see that writing goes to a new block. The last two tests write
 * a sprite to bytes and read them into a second one.
 */
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Renderers/Testing/SpriteTestSupport.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SpriteTestsDetail
{
// Initialised before main, so the environment is asked for before the first test runs.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

class SpriteTest : public ::testing::Test
{
protected:
    // The texture belongs to the sprites helper, which destroys it by instance ID; tests must not
    // delete it.
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = Texture2D::CreateFromCode(width, height, kTexFormatRGBA32, false, true, 0);
        sprites.Track(texture);
        return texture;
    }

    // The order of these members matters: they are destroyed in reverse, so sprites and textures
    // go while the device is still current, and the device goes last.
    BatchRecordingDevice device;
    ScopedCurrentGfxDevice current{&device};
    TestSprites sprites;
};
} // namespace SpriteTestsDetail
using SpriteTestsDetail::SpriteTest;

TEST_F(SpriteTest, BoundsFollowPixelsPerUnitOffsetAndFlips)
{
    // The 200 x 100 pixel sprite has half extents 1 x 0.5, that is 100 pixels a unit. A pivot
    // offset of (50, 20) pixels moves the centre the opposite way, to (-0.5, -0.2), and a flip
    // negates that axis of the centre, the caller's offset included. The flat quad still gets a
    // depth extent of 0.1.
    const struct
    {
        Vector2f pivotOffset; // m_Offset, pixels
        Vector2f offset;      // GetBounds' offset, units
        bool flipX, flipY;
        Vector3f center, extents;
    } cases[] = {
        {{0, 0}, {0, 0}, false, false, {0, 0, 0}, {1, 0.5F, 0.1F}},
        {{0, 0}, {0.5F, 0}, true, false, {-0.5F, 0, 0}, {1, 0.5F, 0.1F}},
        {{50, 20}, {0, 0}, false, false, {-0.5F, -0.2F, 0}, {1, 0.5F, 0.1F}},
        {{50, 20}, {0, 0}, false, true, {-0.5F, 0.2F, 0}, {1, 0.5F, 0.1F}},
    };
    Sprite* sprite = sprites.NewQuad("Sprite", Rectf(0, 0, 200, 100));
    for (const auto& c : cases)
    {
        sprite->SetOffset(c.pivotOffset);
        const AABB bounds = sprite->GetBounds(c.offset, c.flipX, c.flipY);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(c.center[i], bounds.m_Center[i]) << i;
            EXPECT_FLOAT_EQ(c.extents[i], bounds.m_Extent[i]) << i;
        }
    }
}

TEST_F(SpriteTest, WithoutATextureUVsStayDirtyAndTheRectanglesAreTheUnitSquare)
{
    Sprite* sprite = sprites.NewQuad("Sprite", Rectf(10, 20, 30, 40));
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    sprite->PostLoad(kPostLoadCreatedFromCode);
    EXPECT_TRUE(sprite->RenderDataRef().uvsDirty);
    // Still the corner value NewQuad wrote, so PostLoad left the vertices alone.
    EXPECT_EQ(Vector2f(1, 1), sprite->GetSharedRenderData()->vertices[2].uv);
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite->GetOuterUV());
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite->GetInnerUV());
}

TEST_F(SpriteTest, OuterInnerUVsAndPaddingMeasureTheTrimmedRectangle)
{
    // Only 30 x 16 of the 40 x 20 pixels are in the texture, starting (4, 2) into the sprite. The
    // padding is therefore 4 left, 2 bottom, 6 right and 2 top.
    Sprite* sprite = sprites.NewQuad("Sprite", Rectf(0, 0, 40, 20));
    SpriteRenderData& data = sprite->RenderDataRef();
    data.texture = NewTexture(128, 64);
    data.textureRect = Rectf(32, 16, 30, 16);
    data.textureRectOffset = Vector2f(4, 2);
    sprite->SetBorder(Vector4f(8, 4, 6, 2));
    // The texture's sides are powers of two, so these fractions are exact in a float and can be
    // compared with EXPECT_EQ.
    EXPECT_EQ(Vector4f(32 / 128.0F, 16 / 64.0F, 62 / 128.0F, 32 / 64.0F), sprite->GetOuterUV());
    // The border counts from the full rectangle, so the trimmed part is taken off it: the left
    // edge is 32 + 8 - 4 = 36 pixels. On the right the trimmed 6 equal the border's 6, so inner
    // and outer edges meet at 62.
    EXPECT_EQ(
        Vector4f((32 + 8 - 4) / 128.0F, (16 + 4 - 2) / 64.0F, (32 + 40 - 4 - 6) / 128.0F, (16 + 20 - 2 - 2) / 64.0F),
        sprite->GetInnerUV());
    EXPECT_EQ(Vector4f(4, 2, 40 - 34, 20 - 18), sprite->GetPadding());
}

TEST_F(SpriteTest, GeneratedUVsFollowThePackingRotation)
{
    const float w = 256, h = 128;
    const Rectf t(16, 8, 64, 32);   // texture rect
    const Vector4f u(2, 10, 3, 20); // uv transform
    const Vector3f pos(1.5F, -2.0F, 0);
    const Vector2f pivot(0.5F, 0.5F);
    // With these numbers l = 64 + 10 - 32 = 42 and m = 32 + 20 - 16 = 36. Unrotated, u is (10 + 2
    // * 1.5) / 256 = 13/256 and v is (20 - 3 * 2) / 128 = 14/128. Rotation 1 mirrors u to (84 - 64
    // - 13) / 256 = 7/256, rotation 2 mirrors v to (72 - 32 - 14) / 128 = 26/128, and rotation 3
    // does both.
    const float l = 0 + t.width + u.y - pivot.x * t.width;
    const float m = 0 + t.height + u.w - pivot.y * t.height;
    const float ub = (u.y + u.x * pos.x) / w, vb = (u.w + u.z * pos.y) / h;
    const struct
    {
        UInt32 rotation;
        Vector2f uv;
    } cases[] = {
        {0, {ub, vb}},
        {1, {(2 * l - t.width) / w - ub, vb}},
        {2, {ub, (2 * m - t.height) / h - vb}},
        {3, {(2 * l - t.width) / w - ub, (2 * m - t.height) / h - vb}},
        // Rotation 4 swaps the roles of x and y.
        {4, {(u.y + u.x * pos.y) / w, (u.w + u.z * pos.x) / h}},
        {7, {0.25F, 0.75F}}, // unknown rotations leave the UVs alone
    };
    Texture2D* texture = NewTexture(int(w), int(h));
    for (const auto& c : cases)
    {
        Sprite* sprite = sprites.NewSprite("Rotated");
        sprite->SetRect(t);
        SpriteRenderData& data = sprite->RenderDataRef();
        data.texture = texture;
        data.textureRect = t;
        data.uvTransform = u;
        // The rotation starts at bit 2, above bit 0, which is set here too: rotation 4 gives 17.
        data.settingsRaw = 1 | (c.rotation << 2);
        sprite->GetSharedRenderData()->vertices.push_back(SpriteVertex{pos, {0.25F, 0.75F}});
        sprite->PostLoad(kPostLoadCreatedFromCode);
        // Fetched again after PostLoad, because generating UVs may replace the shared block.
        const Vector2f uv = sprite->GetSharedRenderData()->vertices[0].uv;
        EXPECT_FLOAT_EQ(c.uv.x, uv.x) << c.rotation;
        EXPECT_FLOAT_EQ(c.uv.y, uv.y) << c.rotation;
        // Holds for the unknown rotation as well: its UVs count as done although they did not
        // change.
        EXPECT_FALSE(data.uvsDirty);
    }
}

TEST_F(SpriteTest, UVGenerationCopiesABlockAnotherHolderSees)
{
    Sprite* sprite = sprites.NewQuad("Shared", Rectf(0, 0, 64, 64));
    sprite->RenderDataRef().texture = NewTexture(64, 64);
    SharedSpriteRenderData* held = sprite->GetSharedRenderData();
    // It also keeps the old block alive, so its address cannot be reused and the pointer
    // comparison below means something.
    held->Retain(); // a render job's reference
    const Vector2f before = held->vertices[0].uv;
    Sprite::GenerateUVs(sprite->RenderDataRef(), true, Vector2f(0.5F, 0.5F), sprite->GetRect());
    EXPECT_NE(held, sprite->GetSharedRenderData());
    EXPECT_EQ(before, held->vertices[0].uv);
    EXPECT_NE(before, sprite->GetSharedRenderData()->vertices[0].uv);
    ThreadSharedObject::Release(held, kMemSprites);

    // RefreshAllSprites marks every sprite for a new generation.
    EXPECT_FALSE(sprite->RenderDataRef().uvsDirty);
    Sprite::RefreshAllSprites();
    EXPECT_TRUE(sprite->RenderDataRef().uvsDirty);
}

TEST_F(SpriteTest, StoredFormKeepsPositionsIndicesAndRenderDataButNotUVs)
{
    Sprite* sprite = sprites.NewQuad("Stored", Rectf(1, 2, 30, 40));
    sprite->SetOffset(Vector2f(3, 4));
    sprite->SetBorder(Vector4f(5, 6, 7, 8));
    sprite->SetPixelsToUnits(32);
    SpriteRenderData& data = sprite->RenderDataRef();
    data.textureRectOffset = Vector2f(1, 1);
    data.settingsRaw = 0x11;
    data.uvTransform = Vector4f(2, 3, 4, 5);
    const std::vector<UInt8> bytes = WriteObjectBytes(*sprite);

    Sprite* copy = sprites.NewSprite("Copy");
    SharedSpriteRenderData* previous = copy->GetSharedRenderData();
    previous->Retain();
    ReadObjectBytes(*copy, bytes);
    EXPECT_NE(previous, copy->GetSharedRenderData()); // made private before it was filled
    // The bytes hold four vertices, so an empty old block shows that loading wrote none of them
    // there.
    EXPECT_TRUE(previous->vertices.empty());
    ThreadSharedObject::Release(previous, kMemSprites);
    EXPECT_EQ(Rectf(1, 2, 30, 40), copy->GetRect());
    EXPECT_EQ(Vector2f(3, 4), copy->GetOffset());
    EXPECT_EQ(Vector4f(5, 6, 7, 8), copy->GetBorder());
    EXPECT_EQ(32.0F, copy->GetPixelsToUnits());
    const SpriteRenderData& read = copy->RenderDataRef();
    EXPECT_EQ(Rectf(1, 2, 30, 40), read.textureRect);
    EXPECT_EQ(Vector2f(1, 1), read.textureRectOffset);
    EXPECT_EQ(0x11U, read.settingsRaw);
    EXPECT_EQ(Vector4f(2, 3, 4, 5), read.uvTransform);
    const SharedSpriteRenderData& shared = *copy->GetSharedRenderData();
    // Fatal on a mismatch, since the lines below index into the vertices.
    ASSERT_EQ(4U, shared.vertices.size());
    EXPECT_EQ(sprite->GetSharedRenderData()->vertices[2].pos, shared.vertices[2].pos);
    EXPECT_EQ(Vector2f(0, 0), shared.vertices[2].uv); // 12 bytes a vertex: no uv stored
    ASSERT_EQ(6U, shared.indices.size());
    EXPECT_EQ(3, shared.indices[5]);
}

TEST_F(SpriteTest, LoadingRefusesIndicesBeyondTheVerticesAndVerticesBeyondTheIndices)
{
    // An index is valid only below the vertex count, so with 4 vertices both 4 and 65535 become 0
    // while their neighbours keep their places. With no vertices even index 0 is reported. Of
    // 70000 vertices 65536 stay, which keeps index 65535 valid.
    const struct
    {
        UInt32 vertices;
        std::vector<UInt16> indices;
        UInt32 keptVertices;
        std::vector<UInt16> keptIndices;
        std::vector<std::string> errors;
    } cases[] = {
        {4, {0, 1, 2, 0, 2, 3}, 4, {0, 1, 2, 0, 2, 3}, {}},
        {4,
         {0, 1, 4, 0, 65535, 3},
         4,
         {0, 1, 0, 0, 0, 3},
         {"Sprite 'Stored' has indices beyond its 4 vertices; "
          "they are set to 0."}},
        {0, {0, 1, 2}, 0, {0, 0, 0}, {"Sprite 'Stored' has indices beyond its 0 vertices; they are set to 0."}},
        {70000,
         {0, 65535, 1},
         65536,
         {0, 65535, 1},
         {"Sprite 'Stored' has 70000 vertices; its 16-bit indices reach the "
          "first 65536, so the others are dropped."}},
    };
    for (const auto& c : cases)
    {
        Sprite* sprite = sprites.NewStrip("Stored", c.vertices);
        // Replaces the strip's own triangles, whose 16-bit indices would wrap past 65535 for the
        // 70000-vertex case.
        sprite->GetSharedRenderData()->indices.assign(c.indices.begin(), c.indices.end());
        const std::vector<UInt8> bytes = WriteObjectBytes(*sprite);
        // Bears the same name as the source, the one the expected messages quote.
        Sprite* copy = sprites.NewSprite("Stored");
        {
            // The errors are announced before the read that logs them, and the capture ends with
            // this block.
            LogCapture log;
            for (const std::string& error : c.errors)
                log.ExpectError(error);
            ReadObjectBytes(*copy, bytes);
        }
        const SharedSpriteRenderData& shared = *copy->GetSharedRenderData();
        EXPECT_EQ(c.keptVertices, shared.vertices.size()) << c.vertices;
        EXPECT_EQ(c.keptIndices, std::vector<UInt16>(shared.indices.begin(), shared.indices.end())) << c.vertices;
    }
}

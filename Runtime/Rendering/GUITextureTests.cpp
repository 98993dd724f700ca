#include "Runtime/Rendering/GUITexture.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace GUITextureTestsDetail
{
struct Geometry
{
    GUITextureVertex vertices[kGUITextureMaxVertices];
    UInt16 indices[kGUITextureMaxIndices];
    int vertexCount = 0;
    int indexCount = 0;
};

Geometry Build(const Rectf& rect, int left, int right, int top, int bottom)
{
    Geometry g;
    BuildGUITextureGeometry(rect, 16, 8, Rectf(0, 0, 1, 1), left, right, top, bottom, ColorRGBA32(1, 2, 3, 4),
                            g.vertices, g.vertexCount, g.indices, g.indexCount);
    return g;
}
} // namespace GUITextureTestsDetail

TEST(GUITexture, WithoutInsetsAQuadOfFourVerticesWithItsEdgesSnappedToPixels)
{
    using namespace GUITextureTestsDetail;
    const Geometry g = Build(Rectf(10.5F, 20.49F, 30.0F, 10.0F), 0, 0, 0, 0);
    ASSERT_EQ(4, g.vertexCount);
    ASSERT_EQ(6, g.indexCount);
    EXPECT_EQ((std::vector<UInt16>{0, 2, 1, 1, 2, 3}), std::vector<UInt16>(g.indices, g.indices + 6));
    // x 10.5 snaps to 11, its right edge 40.5 to 41; y 20.49 to 20 and 30.49 to 30. The first vertex
    // is the lower left (y at the rect's bottom) with the source's (u0, v0).
    EXPECT_EQ(11.0F, g.vertices[0].x);
    EXPECT_EQ(30.0F, g.vertices[0].y);
    EXPECT_EQ(41.0F, g.vertices[1].x);
    EXPECT_EQ(20.0F, g.vertices[2].y);
    EXPECT_EQ(0.0F, g.vertices[0].v);
    EXPECT_EQ(1.0F, g.vertices[3].u);
    EXPECT_EQ(1.0F, g.vertices[3].v);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), g.vertices[2].color);
    EXPECT_EQ(10.0F, Build(Rectf(10.49F, 0, 5, 5), 0, 0, 0, 0).vertices[0].x);
}

TEST(GUITexture, AnyInsetMakesANineSliceGridWhoseBordersKeepTheirPixelSize)
{
    using namespace GUITextureTestsDetail;
    const Geometry g = Build(Rectf(0, 0, 100, 40), 4, 2, 0, 0);
    ASSERT_EQ(16, g.vertexCount);
    ASSERT_EQ(54, g.indexCount);
    // Columns at 0, left, width - right, width; their u by the texture's 16 texels.
    EXPECT_EQ(4.0F, g.vertices[1].x);
    EXPECT_EQ(98.0F, g.vertices[2].x);
    EXPECT_FLOAT_EQ(4.0F / 16.0F, g.vertices[1].u);
    EXPECT_FLOAT_EQ(1.0F - 2.0F / 16.0F, g.vertices[2].u);
    // Rows from the bottom: 40, 40 - bottom, top, 0.
    EXPECT_EQ(40.0F, g.vertices[0].y);
    EXPECT_EQ(0.0F, g.vertices[12].y);
    // Two triangles per cell, row by row.
    EXPECT_EQ((std::vector<UInt16>{0, 4, 1, 1, 4, 5}), std::vector<UInt16>(g.indices, g.indices + 6));
    EXPECT_EQ((std::vector<UInt16>{10, 14, 11, 11, 14, 15}), std::vector<UInt16>(g.indices + 48, g.indices + 54));
    EXPECT_EQ(16, Build(Rectf(0, 0, 10, 10), 0, 0, 0, 1).vertexCount);
}

TEST(GUITexture, ANullTextureIsReportedAndNothingDrawn)
{
    LogCapture log;
    log.ExpectError("DrawGUITexture: texture is null");
    DrawGUITextureSimple(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(255, 255, 255, 255), nullptr);
}

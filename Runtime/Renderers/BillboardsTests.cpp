/*
 * Checks the billboard view values, their restoration and the vertex layout without a graphics
 * device. The view tests pass a local keyword set and value block straight to
 * SetBillboardViewParams, or through BillboardViewState, and compare the three vectors and the
 * keyword. The layout test calls InitializeBillboards itself before it asks for the stride and the
 * format.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/Billboards.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace BillboardsTestsDetail
{
// A view matrix whose rows 0 and 2 are the given right and forward axes.
Matrix4x4f ViewWithRows(const Vector3f& right, const Vector3f& forward)
{
    Matrix4x4f view = Matrix4x4f::identity;
    for (int c = 0; c < 3; ++c)
    {
        view.Get(0, c) = right[c];
        // The up row is fixed; the function under test reads only rows 0 and 2.
        view.Get(1, c) = c == 1 ? 1.0F : 0.0F;
        view.Get(2, c) = forward[c];
    }
    return view;
}

void ExpectVector(const Vector4f& expected, const Vector4f& actual)
{
    // Compares with a tolerance of a few units in the last place, since the tangent and the angle
    // pass through a square root and an arc tangent.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << i;
}
} // namespace BillboardsTestsDetail

TEST(Billboards, ViewGivesTangentNormalAndAngleOnTheHorizontalPlane)
{
    using namespace BillboardsTestsDetail;
    // In the first case forward (0, 0, 1) gives tangent (-1, 0, 0), normal (0, 0, 1) and an angle
    // of atan2(1, 0), which is pi / 2.
    const struct
    {
        Vector3f right, forward;
        Vector4f tangent, normal;
        float angle;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, 0}, 1.5707964F},
        // Tangent (0, 0, 1): angle 0.
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, 0.0F},
        // Tangent (1, 0, 0): 3 pi / 2.
        {{1, 0, 0}, {0, 0, -1}, {1, 0, 0, 0}, {0, 0, -1, 0}, 4.712389F},
        // Straight down: the right axis, not normalised, is the tangent.
        {{0, 0, 2}, {0, -1, 0}, {0, 0, 2, 0}, {1, 0, 0, 0}, 0.0F},
    };
    for (const auto& c : cases)
    {
        ShaderKeywordSet keywords;
        BuiltinShaderParamValues values = {};
        SetBillboardViewParams(keywords, values, true, ViewWithRows(c.right, c.forward), Vector3f(1, 2, 3));
        ExpectVector(c.tangent, values.vectors[kShaderVecBillboardTangent]);
        ExpectVector(c.normal, values.vectors[kShaderVecBillboardNormal]);
        ExpectVector(Vector4f(1, 2, 3, c.angle), values.vectors[kShaderVecBillboardCameraParams]);
        EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordIndexFor("BILLBOARD_FACE_CAMERA_POS")));
    }
}

TEST(Billboards, ViewStateRestoresTheCameraValuesOnlyWhenItSetThem)
{
    using namespace BillboardsTestsDetail;
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values = {};
    SetBillboardViewParams(keywords, values, true, Matrix4x4f::identity, Vector3f(4, 5, 6));
    BuiltinShaderParamValues camera;
    // A byte copy of the whole block, so the later memcmp also notices a change outside the three
    // billboard vectors.
    std::memcpy(&camera, &values, sizeof(values));
    {
        BillboardViewState state(keywords, values);
        // Differs from the camera's values in keyword, view and position, so a value left
        // unrestored would show.
        state.Set(false, ViewWithRows({1, 0, 0}, {1, 0, 0}), Vector3f(0, 0, 0));
        EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordIndexFor("BILLBOARD_FACE_CAMERA_POS")));
    }
    EXPECT_EQ(0, std::memcmp(&camera, &values, sizeof(values)));
    EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordIndexFor("BILLBOARD_FACE_CAMERA_POS")));

    // A state that set nothing puts nothing back over what others wrote meanwhile.
    {
        BillboardViewState unused(keywords, values);
        SetBillboardViewParams(keywords, values, false, Matrix4x4f::identity, Vector3f(7, 8, 9));
    }
    // The values written while the unused state was alive remain; the identity view looks along
    // +Z, hence pi / 2.
    EXPECT_EQ(Vector4f(7, 8, 9, 1.5707964F), values.vectors[kShaderVecBillboardCameraParams]);
}

TEST(Billboards, VertexLayoutIsPositionUVAndFourComponentSecondUV)
{
    InitializeBillboards();
    EXPECT_EQ(36U, GetBillboardVertexStride());
    ASSERT_NE(nullptr, GetBillboardVertexFormat());
    const VertexChannelsLayout& layout = GetBillboardVertexFormat()->GetLayout();
    // The first texture coordinate follows 12 bytes of position, the second a further 8 bytes on,
    // at 20; its 16 bytes end at the stride of 36.
    EXPECT_EQ(12, layout.channels[kShaderChannelTexCoord0].offset);
    EXPECT_EQ(20, layout.channels[kShaderChannelTexCoord1].offset);
    EXPECT_EQ(4, layout.channels[kShaderChannelTexCoord1].dimension);
}

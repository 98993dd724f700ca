/*
 * Checks what the light setup functions leave behind in a pass's keywords and in the built-in
 * shader values, together with the plain maths beside them: falloff, light matrices and scissor
 * rectangles. The fixture tests start from a fresh pass and defaulted built-ins joined in one
 * state, call a setup function and read the result back by shader property name. Several of them
 * dirty the state first or run one setup after another on it, so that a value left from an earlier
 * light would show. The two forward base tests get their lights block from AssignForwardLights
 * rather than filling one by hand.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightShaderSetup.h"
#include "Runtime/Lighting/Testing/LitTestRenderer.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace LightShaderSetupTests
{
// Runs during static initialisation, because googletest needs its environments registered before
// the tests start; the constant exists only to make the call.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

int Vector(const char* name)
{
    int index = -1;
    BuiltinShaderParams::FindVector(name, &index);
    return index;
}

class LightShaderSetupTest : public ::testing::Test
{
protected:
    LightShaderSetupTest() : builtins(std::make_unique<BuiltinShaderParamValues>()), state{pass, *builtins}
    {
        builtins->SetDefaults();
    }

    // Returns a live reference into the built-ins, so a later setup call changes what an earlier
    // result shows.
    const Vector4f& Get(const char* name) const { return builtins->GetVector(Vector(name)); }
    bool Keyword(int keyword) const { return pass.keywords.IsEnabled(keyword); }

    // The order of these members matters: state binds references to pass and to the object
    // builtins owns, so both must be constructed before it.
    ShaderPassContext pass;
    std::unique_ptr<BuiltinShaderParamValues> builtins;
    LightShaderState state;
};

TEST(LightAttenuation, FalloffCurve)
{
    EXPECT_FLOAT_EQ(1.0F, LightAttenuationFalloff(0.0F));
    // 0.64 is still below the fade's start.
    EXPECT_FLOAT_EQ(1.0F / 17.0F, LightAttenuationFalloff(0.64F));
    // Halfway through the fade, 0.82 keeps half of the curve: 0.5 / (20.5 + 1), about 0.023.
    EXPECT_NEAR(0.5F / (25.0F * 0.82F + 1.0F), LightAttenuationFalloff(0.82F), 1e-3F);
    EXPECT_NEAR(0.0F, LightAttenuationFalloff(1.0F), 1e-6F);
    EXPECT_EQ(0.0F, LightAttenuationFalloff(1.5F));
}

TEST_F(LightShaderSetupTest, KeywordsNameTheLightKindAndClearTheOthers)
{
    struct Case
    {
        int type;
        bool cookie;
        int keyword;
    };
    const Case cases[] = {{kLightSpot, false, kKeywordSpot},
                          {kLightDirectional, false, kKeywordDirectional},
                          {kLightDirectional, true, kKeywordDirectionalCookie},
                          {kLightPoint, false, kKeywordPoint},
                          {kLightPoint, true, kKeywordPointCookie}};
    for (const Case& c : cases)
    {
        // The first and last keywords of the range are switched on beforehand, so in each case at
        // least one stale keyword has to be cleared.
        pass.keywords.Enable(kKeywordSpot);
        pass.keywords.Enable(kKeywordPointCookie);
        TestLight light(c.type);
        light.record->hasCookie = c.cookie;
        SetLightKeywords(*light.record, pass);
        // Walks the light keywords as consecutive numbers; a new light kind has to lie between
        // these two to be covered.
        for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
            EXPECT_EQ(keyword == c.keyword, Keyword(keyword)) << c.type << " " << c.cookie << " " << keyword;
    }
    // The last case above left the point cookie keyword on, so this light must clear it while
    // enabling none of its own.
    TestLight bakeOnly(kLightBakeOnly);
    SetLightKeywords(*bakeOnly.record, pass);
    for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        EXPECT_FALSE(Keyword(keyword));
}

TEST_F(LightShaderSetupTest, LightMatrices)
{
    // A directional light without a cookie leaves the matrix as it was.
    TestLight sun(kLightDirectional);
    Matrix4x4f matrix;
    // An arbitrary translation, so that writing even an identity matrix would be noticed by the
    // bitwise comparison.
    matrix.SetTranslate(Vector3f(7.0F, 8.0F, 9.0F));
    const Matrix4x4f before = matrix;
    ComputeLightMatrix(*sun.record, matrix);
    EXPECT_EQ(0, std::memcmp(before.GetPtr(), matrix.GetPtr(), sizeof(float) * 16));

    // A 90-degree spot (cotangent 1) maps a point at distance z on its axis to w = 2z / range.
    TestLight spot(kLightSpot);
    spot.record->spotAngle = 90.0F;
    PlaceLight(spot, Vector3f(1.0F, 2.0F, 3.0F), 10.0F, 90.0F);
    EXPECT_NEAR(1.0F, spot.record->spotCotangent, 1e-6F);
    ComputeLightMatrix(*spot.record, matrix);
    // The point lies 4 units in front of the spot with range 10, so w is 2 * 4 / 10 = 0.8.
    const Vector4f onAxis = matrix.MultiplyPoint4(Vector3f(1.0F, 2.0F, 3.0F + 4.0F));
    EXPECT_NEAR(2.0F * 4.0F / 10.0F, onAxis.w, 1e-5F);

    // A point light scales world space by its range around its position.
    TestLight point(kLightPoint);
    PlaceLight(point, Vector3f(0.0F, 0.0F, 5.0F), 2.0F);
    ComputeLightMatrix(*point.record, matrix);
    // The point is 2 units from the light along x, exactly its range, and so lands at 1 in light
    // space.
    const Vector3f edge = matrix.MultiplyPoint3(Vector3f(2.0F, 0.0F, 5.0F));
    EXPECT_NEAR(1.0F, edge.x, 1e-6F);
}

TEST_F(LightShaderSetupTest, PixelLightWritesPositionAndFadedColor)
{
    TestLight point(kLightPoint);
    point.record->color = ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F);
    point.record->intensity = 2.0F;
    PlaceLight(point, Vector3f(1.0F, 2.0F, 3.0F), 4.0F);
    // Intensity 2 and fade 0.5 cancel out, so the colour written equals the light's own: 1 * 2 *
    // 0.5 = 1 for red.
    SetupPixelLight(*point.record, 0.5F, state);
    const Vector4f& position = Get("_WorldSpaceLightPos0");
    EXPECT_EQ(1.0F, position.x);
    EXPECT_EQ(3.0F, position.z);
    EXPECT_EQ(1.0F, position.w);
    const Vector4f& color = Get("_LightColor0");
    EXPECT_FLOAT_EQ(1.0F, color.x);
    EXPECT_FLOAT_EQ(0.5F, color.y);
    EXPECT_FLOAT_EQ(0.25F, color.z);
    EXPECT_TRUE(Keyword(kKeywordPoint));

    TestLight sun(kLightDirectional);
    SetupPixelLight(*sun.record, 1.0F, state);
    // A w of 0 marks a direction where the point light had 1 for a position; the vector points
    // back towards the light, against the way it shines.
    EXPECT_EQ(0.0F, Get("_WorldSpaceLightPos0").w);
    EXPECT_FLOAT_EQ(-1.0F, Get("_WorldSpaceLightPos0").z);
}

TEST_F(LightShaderSetupTest, ForwardBaseWithoutLightsClearsVertexLightsAndTheMainColor)
{
    // The keyword and the main colour start out set, as if an earlier object had been lit, and the
    // empty block has to reset both.
    pass.keywords.Enable(kKeywordVertexLightOn);
    builtins->GetVector(Vector("_LightColor0")) = Vector4f(1.0F, 1.0F, 1.0F, 1.0F);
    CulledLightList list;
    dynamic_array<UInt8> buffer(kMemTempAlloc);
    ForwardRendererLighting renderer;
    TestBoxRenderer box;
    renderer.renderer = &box;
    const size_t at = AssignForwardLights(buffer, nullptr, 0, list, renderer, ForwardPassSettings());
    SetupForwardBaseLights(GetForwardLightsBlock(buffer, at), state);
    EXPECT_FALSE(Keyword(kKeywordVertexLightOn));
    // Unused vertex lights keep an attenuation of 1; it is their black colour that removes them
    // from the sum.
    const Vector4f& atten = Get("orvex_4LightAtten0");
    EXPECT_EQ(1.0F, atten.x);
    EXPECT_EQ(1.0F, atten.w);
    EXPECT_EQ(0.0F, Get("orvex_4LightPosX0").x);
    EXPECT_EQ(0.0F, Get("_LightColor0").x);
    EXPECT_EQ(0.0F, Get("orvex_LightColor0").x);
}

TEST_F(LightShaderSetupTest, ForwardBaseFadesItsVertexLights)
{
    std::unique_ptr<TestLight> lights[3];
    CulledLightList list;
    for (int i = 0; i < 3; ++i)
    {
        lights[i] = std::make_unique<TestLight>(kLightPoint);
        PlaceLight(*lights[i], Vector3f(float(i), 0.0F, 0.0F), 5.0F);
        lights[i]->record->Retain();
        CulledLight& culled = list.lights.emplace_back();
        culled.record = lights[i]->record;
        culled.type = kLightPoint;
        culled.cullingMask = ~0U;
        culled.onScreen = true;
    }
    dynamic_array<UInt8> buffer(kMemTempAlloc);
    TestBoxRenderer box;
    ForwardRendererLighting renderer;
    renderer.renderer = &box;
    ForwardPassSettings settings;
    // With three lights and two pixel slots, light 1 is the last pixel light and is faded, so it
    // also comes first among the vertex lights; light 2 follows it. Hence the x positions 1 and 2
    // below.
    settings.maxPixelLights = 2;
    const RendererLightEntry entries[] = {{0, 3.0F}, {1, 2.0F}, {2, 1.0F}};
    // The block is found by its offset and lives inside the buffer, so the reference holds only
    // while the buffer is not resized.
    const ForwardLightsBlock& block =
        GetForwardLightsBlock(buffer, AssignForwardLights(buffer, entries, 3, list, renderer, settings));
    SetupForwardBaseLights(block, state);
    EXPECT_TRUE(Keyword(kKeywordVertexLightOn));
    // The first vertex light is the faded pixel light: it gets the rest of its weight.
    EXPECT_NEAR(1.0F - block.pixelFade, Get("orvex_LightColor0").x, 1e-6F);
    EXPECT_FLOAT_EQ(1.0F, Get("orvex_LightColor1").x);
    EXPECT_EQ(1.0F, Get("orvex_4LightPosX0").x);
    EXPECT_EQ(2.0F, Get("orvex_4LightPosX0").y);
    // For range 5 the falloff's factor 25 over the squared range gives 25 / (5 * 5) = 1; z belongs
    // to the unused third slot.
    EXPECT_FLOAT_EQ(1.0F, Get("orvex_4LightAtten0").x);
    EXPECT_EQ(1.0F, Get("orvex_4LightAtten0").z);
}

TEST_F(LightShaderSetupTest, EightLightVertexLighting)
{
    // An identity view makes view space equal world space, so the positions can be read back
    // unchanged.
    Matrix4x4f view = Matrix4x4f::identity;
    std::memcpy(builtins->GetMatrix(kShaderMatView), view.GetPtr(), sizeof(float) * 16);
    VertexLightRecord records[2];
    records[0].directional = 0;
    records[0].position[0] = 3.0F;
    records[0].range = 2.0F;
    records[0].spotAngle = 0.0F; // angle 0 is not a spot
    records[0].color[0] = 0.5F;
    records[1] = VertexLightRecord();
    SetupVertexLights(2, records, state);
    EXPECT_TRUE(Keyword(kKeywordPoint));
    EXPECT_FALSE(Keyword(kKeywordSpot));
    // For a light that is no spot x is -1, the lowest cosine there is; w holds the squared range,
    // 2 * 2 = 4.
    EXPECT_EQ(-1.0F, Get("orvex_LightAtten0").x);
    EXPECT_EQ(4.0F, Get("orvex_LightAtten0").w);
    EXPECT_EQ(3.0F, Get("orvex_LightPosition0").x);
    EXPECT_EQ(1.0F, Get("orvex_LightPosition0").w);
    // The second record is a default one and therefore directional, which gives w = 0.
    EXPECT_EQ(0.0F, Get("orvex_LightPosition1").w);
    // Slot 5 lies past the two lights given and still holds a direction along z instead of a zero
    // vector.
    EXPECT_EQ(1.0F, Get("orvex_LightPosition5").z);
    EXPECT_EQ(2.0F, Get("orvex_VertexLightParams").x);

    records[0].spotAngle = 60.0F;
    SetupVertexLights(1, records, state);
    EXPECT_TRUE(Keyword(kKeywordSpot));
    // The cone is stored as the cosine of half its angle: 60 degrees gives cos(30), about 0.866.
    EXPECT_NEAR(std::cos(3.14159265F / 6.0F), Get("orvex_LightAtten0").x, 1e-5F);

    // A count of zero has to undo the spot keyword and the colour of the call before.
    SetupVertexLights(0, records, state);
    EXPECT_FALSE(Keyword(kKeywordSpot));
    EXPECT_FALSE(Keyword(kKeywordPoint));
    EXPECT_EQ(0.0F, Get("orvex_VertexLightParams").x);
    EXPECT_EQ(0.0F, Get("orvex_LightColor0").x);
}

TEST(LightScissor, NormalisedRectanglesBecomePixels)
{
    const Rectf viewport(10.0F, 20.0F, 200.0F, 100.0F);
    // The position scales with the viewport and is then offset by it: x = 10 + 0.25 * 200 = 60, y
    // = 20 + 0.5 * 100 = 70. The absolute form below leaves out the offset and gives 50 and 50,
    // with the same size.
    const RectInt inViewport = LightScissorRect(Rectf(0.25F, 0.5F, 0.5F, 0.25F), viewport, false);
    EXPECT_EQ((RectInt{60, 70, 100, 25}), inViewport);
    const RectInt absolute = LightScissorRect(Rectf(0.25F, 0.5F, 0.5F, 0.25F), viewport, true);
    EXPECT_EQ((RectInt{50, 50, 100, 25}), absolute);
}
} // namespace LightShaderSetupTests

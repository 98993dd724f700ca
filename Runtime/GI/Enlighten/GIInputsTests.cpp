/*
 * Checks the GI inputs by value: the environment key, the captured sky faces, the quantised matrix
 * hash, and how lights are described and sent. The key tests take a base key, change one setting
 * and compare, so each expectation rests on the state left by the lines above it. Some tests
 * replace process-wide hooks (the sun lookup and the colour space readers) and must put them back,
 * since later tests read the same globals.
 */
#include "Runtime/GI/Enlighten/GIInputs.h"

#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace GIInputsTestsDetail
{
// Registered during static initialisation, so gtest knows the environment before it runs the first
// test.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Owns one RenderSettings object for the length of a test. The destructor also runs when an ASSERT
// leaves the test early, so the object is destroyed on that path too.
struct RenderSettingsHolder
{
    RenderSettingsHolder()
        : settings(static_cast<RenderSettings*>(
              Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault)))
    {
        // Flat mode at intensity 1 is the common starting point; tests that need another mode or
        // intensity set it themselves.
        settings->InitializeDefaults();
        settings->SetAmbientMode(kAmbientFlat);
        settings->SetAmbientIntensity(1.0F);
    }
    ~RenderSettingsHolder() { DestroySingleObject(settings); }
    RenderSettings* settings;
};

// A manager without threads that keeps what it is sent.
struct RecordingManager : Enlighten::MultithreadCpuUpdateManager
{
    RecordingManager() : Enlighten::MultithreadCpuUpdateManager(Enlighten::UpdateManagerProperties(), nullptr) {}
    // The tests keep the manager on the stack, so Release must not delete it.
    void Release() override {}
    // The light tests need no radiosity system, so none is made.
    Enlighten::CpuSystem* CreateSystem(const Enlighten::RadSystemCore*, const Enlighten::InputWorkspace*,
                                       const Enlighten::VisibilityData*) override
    {
        return nullptr;
    }
};
} // namespace GIInputsTestsDetail
using GIInputsTestsDetail::RecordingManager;
using GIInputsTestsDetail::RenderSettingsHolder;

TEST(GIEnvironmentKey, FollowsTheAmbientSettingsThatReachGI)
{
    RenderSettingsHolder holder;
    RenderSettings& settings = *holder.settings;
    // The arguments are sky, equator and ground, in that order. Only the sky is black here, so the
    // zero key below comes from the intensity and not from the colours.
    settings.SetAmbientColors(ColorRGBA(0, 0, 0, 1), ColorRGBA(0.2F, 0.3F, 0.4F, 1), ColorRGBA(0.1F, 0.1F, 0.1F, 1));
    settings.SetAmbientIntensity(0.0F);
    EXPECT_TRUE(ComputeEnvironmentKey(&settings).IsZero());

    // A black flat sky still gives a key, and it follows the intensity.
    settings.SetAmbientIntensity(1.0F);
    const Hash128 black = ComputeEnvironmentKey(&settings);
    EXPECT_FALSE(black.IsZero());
    settings.SetAmbientIntensity(2.0F);
    EXPECT_NE(black, ComputeEnvironmentKey(&settings));

    // In flat mode the equator does not count; in three-colour mode it does.
    const Hash128 flat = ComputeEnvironmentKey(&settings);
    // Only the equator's red changes, from 0.2 to 0.9; sky, ground and intensity stay as they were
    // when flat was taken.
    settings.SetAmbientColors(ColorRGBA(0, 0, 0, 1), ColorRGBA(0.9F, 0.3F, 0.4F, 1), ColorRGBA(0.1F, 0.1F, 0.1F, 1));
    EXPECT_EQ(flat, ComputeEnvironmentKey(&settings));
    settings.SetAmbientMode(kAmbientTrilight);
    const Hash128 three = ComputeEnvironmentKey(&settings);
    // Back to the first equator colour, still in three-colour mode, so the equator's red is the
    // one difference from three.
    settings.SetAmbientColors(ColorRGBA(0, 0, 0, 1), ColorRGBA(0.2F, 0.3F, 0.4F, 1), ColorRGBA(0.1F, 0.1F, 0.1F, 1));
    EXPECT_NE(three, ComputeEnvironmentKey(&settings));
    EXPECT_TRUE(ComputeEnvironmentKey(nullptr).IsZero());
}

namespace GIInputsTestsDetail
{
// Shared by the lookup below and the skybox test, which turns it and must set it back to +Z.
Vector3f s_SunForward(0.0F, 0.0F, 1.0F);
// Reports a sun on each call, so installing the lookup is what switches the test from no sun to a
// sun.
bool FindTestSun(RenderSettings::SunLight& out)
{
    out.forward = s_SunForward;
    return true;
}
const RenderSettings::SunLookup s_TestSun = {nullptr, &FindTestSun};
} // namespace GIInputsTestsDetail

TEST(GIEnvironmentKey, SkyboxKeyFollowsTheMaterialsValuesAndTheSunButNotItsTextures)
{
    RenderSettingsHolder holder;
    RenderSettings& settings = *holder.settings;
    Orvex::Material* sky =
        static_cast<Orvex::Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault));
    sky->InitializeDefaults();
    const int tint = FastPropertyName::AssignID("_GITestTint");
    const int exposure = FastPropertyName::AssignID("_GITestExposure");
    const int cube = FastPropertyName::AssignID("_GITestCube");
    // A reference into the material: writes through it change the material directly, with no
    // setter in between.
    Orvex::OrvexPropertySheet& sheet = sky->GetSavedProperties();
    sheet.colors[tint] = ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F);
    sheet.floats[exposure] = 1.0F;
    sheet.texEnvs[cube] = Orvex::OrvexTexEnv();
    settings.SetAmbientMode(kAmbientSkybox);
    // The settings refer to the sky by instance ID, so the material has to live until the last key
    // has been computed.
    settings.SetSkyboxMaterial(sky->GetInstanceID());

    const Hash128 base = ComputeEnvironmentKey(&settings);
    EXPECT_FALSE(base.IsZero());
    // The texture itself is not part of the key; its scale, the other values, flags and keywords are.
    sheet.texEnvs[cube].texture.SetInstanceID(sky->GetInstanceID());
    EXPECT_EQ(base, ComputeEnvironmentKey(&settings));
    // One edit and its exact reverse. The name is printed when an expectation fails, as all rows
    // share the same two checks.
    struct Change
    {
        const char* what;
        std::function<void()> apply, undo;
    };
    // The undo values have to equal what the material and settings held when base was taken: scale
    // (1, 1), exposure 1.0, green 0.5, the default lightmap flags, no keywords and intensity 1.0.
    const Change changes[] = {
        {"texture scale", [&] { sheet.texEnvs[cube].scale = Vector2f(2, 1); },
         [&] { sheet.texEnvs[cube].scale = Vector2f(1, 1); }},
        {"float", [&] { sheet.floats[exposure] = 1.5F; }, [&] { sheet.floats[exposure] = 1.0F; }},
        {"colour", [&] { sheet.colors[tint].g = 0.6F; }, [&] { sheet.colors[tint].g = 0.5F; }},
        {"lightmap flags", [&] { sky->SetLightmapFlags(1); },
         [&] { sky->SetLightmapFlags(Orvex::Material::kDefaultLightmapFlags); }},
        {"keywords", [&] { sky->SetShaderKeywords("_SUNDISK_HIGH_QUALITY"); }, [&] { sky->SetShaderKeywords(""); }},
        {"intensity", [&] { settings.SetAmbientIntensity(0.5F); }, [&] { settings.SetAmbientIntensity(1.0F); }},
    };
    for (const Change& change : changes)
    {
        change.apply();
        EXPECT_NE(base, ComputeEnvironmentKey(&settings)) << change.what;
        change.undo();
        // Returning to the base key shows that the key depends on the values alone and not on how
        // often they were set. It also gives the next row a clean start.
        EXPECT_EQ(base, ComputeEnvironmentKey(&settings)) << change.what;
    }

    // The sun's direction counts; without a sun the key takes (0, 0, -1).
    EXPECT_EQ(Vector3f(0, 0, -1), GetGISunDirection(settings));
    // The test sun shines along (0, 0, 1), and its negation (0, 0, -1) equals the direction used
    // without a sun, so installing it leaves the key alone.
    RenderSettings::SetSunLookup(&GIInputsTestsDetail::s_TestSun);
    EXPECT_EQ(base, ComputeEnvironmentKey(&settings));
    // Now the light travels straight down, so the direction towards the sun is (0, 1, 0), and the
    // key has to change.
    GIInputsTestsDetail::s_SunForward = Vector3f(0.0F, -1.0F, 0.0F);
    EXPECT_EQ(Vector3f(0, 1, 0), GetGISunDirection(settings));
    EXPECT_NE(base, ComputeEnvironmentKey(&settings));
    // The lookup is global; left in place, it would feed this sun to every later test.
    RenderSettings::SetSunLookup(nullptr);
    GIInputsTestsDetail::s_SunForward = Vector3f(0.0F, 0.0F, 1.0F);
    DestroySingleObject(sky);
}

TEST(GIEnvironmentCapture, FlatAndThreeColourSkies)
{
    RenderSettingsHolder holder;
    RenderSettings& settings = *holder.settings;
    settings.SetAmbientColors(ColorRGBA(0.5F, 0.25F, 1, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(1, 0, 0, 1));
    // Six faces of 8 x 8 RGBA texels, 1536 floats. The -1 fill is no valid colour, so a texel the
    // capture skips fails the comparison.
    std::vector<float> faces(6 * 8 * 8 * 4, -1.0F);
    ASSERT_TRUE(CaptureGIEnvironment(&settings, 8, faces.data()));
    for (size_t i = 0; i < faces.size(); i += 4)
    {
        ASSERT_FLOAT_EQ(GammaToLinear(0.5F), faces[i]);
        ASSERT_FLOAT_EQ(GammaToLinear(0.25F), faces[i + 1]);
    }
    settings.SetAmbientMode(kAmbientTrilight);
    ASSERT_TRUE(CaptureGIEnvironment(&settings, 8, faces.data()));
    // Faces lie one after another, 64 texels each: face 2, texel 5, channel 2 is float (2 * 64 +
    // 5) * 4 + 2 = 534.
    auto at = [&](int face, int texel, int channel) { return faces[(size_t(face) * 64 + texel) * 4 + channel]; };
    EXPECT_FLOAT_EQ(1.0F, at(2, 5, 2));  // +Y: the sky's blue
    EXPECT_FLOAT_EQ(1.0F, at(3, 63, 0)); // -Y: the ground's red
    for (int face : {0, 1, 4, 5})
        EXPECT_FLOAT_EQ(1.0F, at(face, 9, 1)) << face; // the sides: the equator's green
    EXPECT_FALSE(CaptureGIEnvironment(&settings, 8, nullptr));

    const UInt8 white[4] = {255, 255, 255, 255};
    float converted[4];
    // One white 8-bit texel at scale 2, written to face 0. The scaled value 2 becomes 2^2.2, about
    // 4.595, while alpha takes no scale and stays 1.
    ConvertEnvironmentFace(converted, 2.0F, white, 1, 0);
    EXPECT_FLOAT_EQ(std::pow(2.0F, 2.2F), converted[0]);
    EXPECT_FLOAT_EQ(1.0F, converted[3]);
}

// Face images read back from the device: 8-bit ARGB and float ARGB are converted row by row (rows
// may be wider than the face), a float sky keeps values above 1, and in the linear colour space a
// float image is scaled in gamma space; any other format leaves the face as it was.
TEST(GIEnvironmentCapture, FaceImagesConvertByTheirFormat)
{
    const int r = 2;
    // Converts the image into the second of two faces and returns that face's 16 floats. The first
    // face keeps its -1 fill, which catches a wrong face offset.
    auto faceOf = [&](const RasterView& image, float scale) {
        std::vector<float> faces(size_t(2) * r * r * 4, -1.0F);
        ConvertEnvironmentFace(faces.data(), scale, image, 1);
        EXPECT_EQ(-1.0F, faces[0]) << "face 0 stays";
        return std::vector<float>(faces.begin() + r * r * 4, faces.end());
    };

    // 8-bit, rows of 12 bytes for 2 texels: the padding is not read.
    UInt8 bytes[2 * 12] = {};
    for (int y = 0; y < r; ++y)
    {
        for (int x = 0; x < r; ++x)
        {
            // Bytes are A, R, G, B. Red is set in the top row, blue in the right column and alpha
            // is 255 throughout, so a swapped row, column or channel gives a different result.
            UInt8* texel = &bytes[y * 12 + x * 4];
            texel[0] = 255;
            texel[1] = UInt8(y == 0 ? 255 : 0);
            texel[3] = UInt8(x == 1 ? 255 : 0);
        }
        // Each row's last 4 bytes are padding. Code that took rows as 8 bytes long would read 0x7F
        // here and produce values that are neither 0 nor 1.
        std::memset(&bytes[y * 12 + 8], 0x7F, 4);
    }
    std::vector<float> face = faceOf(RasterView(r, r, 12, kTexFormatARGB32, bytes), 1.0F);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1}), face);

    // Float ARGB, A first: 2.0 in a sky brighter than 1 stays 2^2.2 in the gamma colour space.
    float floats[r * r * 4];
    for (int t = 0; t < r * r; ++t)
    {
        floats[t * 4 + 0] = 1.0F;
        floats[t * 4 + 1] = 2.0F;
        floats[t * 4 + 2] = 0.5F;
        floats[t * 4 + 3] = 0.0F;
    }
    // The row size is in bytes: 2 texels of 4 floats, 32 bytes.
    const RasterView floatImage(r, r, r * 16, kTexFormatARGBFloat, reinterpret_cast<UInt8*>(floats));
    face = faceOf(floatImage, 1.0F);
    EXPECT_FLOAT_EQ(std::pow(2.0F, 2.2F), face[0]);
    EXPECT_FLOAT_EQ(GammaToLinear(0.5F), face[1]);
    EXPECT_FLOAT_EQ(0.0F, face[2]);
    EXPECT_FLOAT_EQ(1.0F, face[3]);
    face = faceOf(floatImage, 2.0F);
    // Index 5 is the second texel's green: 0.5 scaled by 2 gives 1 before the conversion to
    // linear.
    EXPECT_FLOAT_EQ(GammaToLinear(1.0F), face[5]);

    // Both readers are replaced so that the active colour space is linear for the next conversion.
    SetGraphicsColorSpaceCapabilityReader([] { return true; });
    SetPlayerSettingsColorSpaceReader([](SInt32* space) {
        *space = kLinearColorSpace;
        return true;
    });
    // The image now counts as linear, so 0.5 and 2.0 are taken to gamma space, doubled there and
    // taken back. Doubling the linear values directly would give different numbers.
    face = faceOf(floatImage, 2.0F);
    EXPECT_FLOAT_EQ(GammaToLinear(2.0F * LinearToGamma(0.5F)), face[1]);
    EXPECT_FLOAT_EQ(GammaToLinear(2.0F * LinearToGamma(2.0F)), face[0]);
    // The EXPECT checks above do not leave the test on failure, so the readers are still reset for
    // the tests that follow.
    SetPlayerSettingsColorSpaceReader(nullptr);
    SetGraphicsColorSpaceCapabilityReader(nullptr);

    // The byte order differs from the two handled formats, so all 16 floats of the face must keep
    // their -1.
    UInt8 other[r * r * 4] = {};
    face = faceOf(RasterView(r, r, r * 4, kTexFormatRGBA32, other), 1.0F);
    EXPECT_EQ(std::vector<float>(size_t(r) * r * 4, -1.0F), face);
}

TEST(GIEnvironmentKey, QuantisedMatricesMatchWithinAThousandth)
{
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity, c = Matrix4x4f::identity;
    // With rounding to steps of 0.001, 0.0004 and 0.0001 both become 0 while 0.0006 becomes one
    // step. What counts is the step a value rounds to: a and c are only 0.0002 apart and still
    // differ.
    a.Get(0, 3) = 0.0004F;
    b.Get(0, 3) = 0.0001F;
    c.Get(0, 3) = 0.0006F;
    EXPECT_EQ(HashMatrixQuantized(a), HashMatrixQuantized(b));
    EXPECT_NE(HashMatrixQuantized(a), HashMatrixQuantized(c));
}

TEST(GILights, DescriptionsFromLightValues)
{
    GILightValues light;
    // Intensity 2 on the default white gives 2^2.2, about 4.595, per channel; alpha carries the
    // intensity itself, unconverted.
    light.intensity = 2.0F;
    const ColorRGBA white = GetLightLinearColor(light);
    EXPECT_NEAR(4.595F, white.r, 1e-3F);
    EXPECT_FLOAT_EQ(2.0F, white.a);
    light.intensity = 1.0F;
    // The channels cover three parts of the sRGB curve: 0.5 gives about 0.214, 0.04 lies on the
    // straight piece near black and is divided by 12.92, and 1 stays 1.
    light.color = ColorRGBA(0.5F, 0.04F, 1.0F, 1.0F);
    const ColorRGBA mixed = GetLightLinearColor(light);
    EXPECT_NEAR(0.214F, mixed.r, 1e-3F);
    EXPECT_FLOAT_EQ(0.04F / 12.92F, mixed.g);
    EXPECT_FLOAT_EQ(1.0F, mixed.b);

    // Four floats are written: the default light's +Z axis and a zero fourth component.
    float forward[4];
    GetLightForward(light, forward);
    EXPECT_EQ(0.0F, forward[0]);
    EXPECT_EQ(0.0F, forward[1]);
    EXPECT_EQ(1.0F, forward[2]);
    EXPECT_EQ(0.0F, forward[3]);

    float outer = 0, inner = 0;
    // The outer cone is the full angle in radians, so 90 degrees gives pi / 2. The inner cone is
    // narrower, about 71.4 degrees.
    GetSpotCone(90.0F, outer, inner);
    EXPECT_FLOAT_EQ(3.1415927F / 2.0F, outer);
    EXPECT_NEAR(1.2464F, inner, 1e-4F);

    float table[16];
    Enlighten::InitialiseDefaultLightFalloffTable(table);
    // Overwrites the library's default table. The checked entries grow with the index: 0 at the
    // first two, 1 / 2.5625 or about 0.390 at entry 8, and 1 at the last.
    BuildLightFalloffTable(table);
    EXPECT_EQ(0.0F, table[0]);
    EXPECT_EQ(0.0F, table[1]);
    EXPECT_NEAR(1.0F / (1.0F + 25.0F * 0.0625F), table[8], 1e-4F);
    EXPECT_EQ(1.0F, table[15]);
}

TEST(GILights, OnlySupportedLightsWithAMultiplierAreSent)
{
    RecordingManager manager;
    GILightValues light;
    const Hash128 key = ComputeLightKey(light);
    // Three refusals in turn: no manager, a multiplier of 0, and type 3. The count below shows
    // that none of them left a light behind.
    EXPECT_FALSE(UpdateGILight(key, light, nullptr, nullptr));
    light.giMultiplier = 0.0F;
    EXPECT_FALSE(UpdateGILight(key, light, nullptr, &manager));
    light.giMultiplier = 1.0F;
    light.type = 3;
    EXPECT_FALSE(UpdateGILight(key, light, nullptr, &manager));
    EXPECT_EQ(0u, manager.GetLightCount());
    // Each type gets its own key; if two types shared one, they could not count as three lights.
    for (int type : {0, 1, 2})
    {
        light.type = type;
        EXPECT_TRUE(UpdateGILight(ComputeLightKey(light), light, nullptr, &manager)) << type;
    }
    EXPECT_EQ(3u, manager.GetLightCount());

    // A directional light moved but not turned keeps its key.
    GILightValues moved;
    moved.worldMatrix = Matrix4x4f::identity;
    // The loop left light at type 2, so it is set back to 1, the directional type.
    light.type = 1;
    light.worldMatrix = Matrix4x4f::identity;
    // Moves the light 5 units along x without touching its rotation.
    moved.worldMatrix.Get(0, 3) = 5.0F;
    EXPECT_EQ(ComputeLightKey(light), ComputeLightKey(moved));
}

/*
 * Checks how a settings object turns its fog, ambient and reflection values into shader
 * parameters, fog keywords and an ambient probe, how it limits them, and how it is stored and
 * read. Most cases make a fresh Settings holder, call the setters, run one apply, update or check
 * step, and then read the outcome through getters or by parameter name. The active colour space is
 * process-wide state, installed only by ScopedColorSpace, which has to be alive while values are
 * applied or data is read. The storage tests turn an object or a small stand-alone layout into
 * bytes and read these into another object.
 */
#include "Runtime/Rendering/RenderSettings.h"

#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Objects/Serialize/GenerateIDFunctor.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace RenderSettingsTests
{
// Runs during static initialisation, so the environment is registered before the tests start; the
// pointer only gives the call a place to run.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// The active colour space for the scope's lifetime (the player settings' reader and the device's
// permission), none afterwards.
class ScopedColorSpace
{
public:
    explicit ScopedColorSpace(int space)
    {
        // Stored before the readers are installed, so that Read cannot hand out the space of an
        // earlier scope.
        s_Space = space;
        SetPlayerSettingsColorSpaceReader(&Read);
        SetGraphicsColorSpaceCapabilityReader(&Allow);
    }
    // Clears the readers instead of restoring earlier ones, so scopes must follow each other and
    // not nest: the end of an inner one would leave the outer without a space.
    ~ScopedColorSpace()
    {
        SetGraphicsColorSpaceCapabilityReader(nullptr);
        SetPlayerSettingsColorSpaceReader(nullptr);
    }

private:
    static bool Read(SInt32* space)
    {
        *space = s_Space;
        return true;
    }
    static bool Allow() { return true; }
    // Static because the readers are plain functions without user data; all instances share it.
    static inline int s_Space = 0;
};

// Owns one object for the length of a scope. Use it as a local and do not copy it, as the
// destructor destroys the object it points to.
struct Settings
{
    RenderSettings* settings;
    Settings()
        : settings(static_cast<RenderSettings*>(
              Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault)))
    {
        settings->InitializeDefaults();
    }
    ~Settings() { DestroySingleObject(settings); }
    RenderSettings* operator->() const { return settings; }
};

Vector4f BuiltinVector(const BuiltinShaderParamValues& values, const char* name)
{
    int index = -1;
    // An expectation and not an assertion, since a function returning a value cannot use the
    // latter. An unknown name is recorded as a failure and yields a default vector, so index -1
    // never reaches GetVector.
    EXPECT_TRUE(BuiltinShaderParams::FindVector(name, &index)) << name;
    return index >= 0 ? values.GetVector(index) : Vector4f();
}

void ExpectVector(const Vector4f& expected, const Vector4f& actual, const char* what)
{
    // Compared with the float tolerance of a few units in the last place, because expected values
    // are often products rounded in another order.
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
    EXPECT_FLOAT_EQ(expected.w, actual.w) << what;
}

TEST(RenderSettingsTest, FogValuesAndKeywordsFollowTheMode)
{
    struct Case
    {
        bool fog;
        int mode;
        float start, end;
        Vector4f params;
        int keyword; // the fog keyword left on, -1 none
    };
    const float d = 0.25F;
    // The third and fourth terms fit -1 / (end - start) and end / (end - start): a range of 0 to
    // 100 gives -0.01 and 1. They are set only in mode 1, while the two density terms (about
    // 0.3003 and 0.3607 for d = 0.25) appear in each mode as long as fog is on. The unknown mode 7
    // still gets the density terms but no keyword.
    const Case cases[] = {
        {false, 1, 0.0F, 300.0F, Vector4f(0, 0, 0, 0), -1},
        {true, 1, 0.0F, 100.0F, Vector4f(d * 1.2011224F, d * 1.442695F, -0.01F, 1.0F), kKeywordFogLinear},
        // A range too small to divide by leaves the linear terms 0.
        {true, 1, 10.0F, 10.00005F, Vector4f(d * 1.2011224F, d * 1.442695F, 0, 0), kKeywordFogLinear},
        {true, 2, 0.0F, 100.0F, Vector4f(d * 1.2011224F, d * 1.442695F, 0, 0), kKeywordFogExp},
        {true, 3, 0.0F, 100.0F, Vector4f(d * 1.2011224F, d * 1.442695F, 0, 0), kKeywordFogExp2},
        {true, 7, 0.0F, 100.0F, Vector4f(d * 1.2011224F, d * 1.442695F, 0, 0), -1},
    };
    for (const Case& c : cases)
    {
        Settings settings;
        settings->SetUseFog(c.fog);
        settings->SetFogMode(c.mode);
        settings->SetFogDensity(d);
        settings->SetLinearFogRange(c.start, c.end);
        settings->SetFogColor(ColorRGBA(0.5F, 0.25F, 0.75F, 0.6F));
        BuiltinShaderParamValues values;
        values.SetDefaults();
        ShaderKeywordSet keywords;
        // All three start enabled, so a case also proves that ApplyFog switches off the keywords
        // that do not belong to the mode.
        for (int keyword : {kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2})
            keywords.Enable(keyword);
        settings->ApplyFog(values, keywords);

        // With fog off the values set above must not come through: the first case sets 0 and 300
        // but expects 10000 and 20000, with density 0.
        const float start = c.fog ? c.start : 10000.0F;
        const float end = c.fog ? c.end : 20000.0F;
        const float density = c.fog ? d : 0.0F;
        ExpectVector(Vector4f(start, start, start, start), BuiltinVector(values, "orvex_FogStart"), "start");
        ExpectVector(Vector4f(end, end, end, end), BuiltinVector(values, "orvex_FogEnd"), "end");
        ExpectVector(Vector4f(density, density, density, density), BuiltinVector(values, "orvex_FogDensity"),
                     "density");
        ExpectVector(c.params, BuiltinVector(values, "orvex_FogParams"), "params");
        // The colour is written with fog on or off, in gamma space here.
        ExpectVector(Vector4f(0.5F, 0.25F, 0.75F, 0.6F), BuiltinVector(values, "orvex_FogColor"), "colour");
        for (int keyword : {kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2})
            EXPECT_EQ(keyword == c.keyword, keywords.IsEnabled(keyword)) << c.mode << " keyword " << keyword;
    }
}

TEST(RenderSettingsTest, LinearColorSpaceLinearizesFogAndAmbientColors)
{
    // Declared first, so it is in force for both apply calls and ends after the settings are
    // destroyed.
    ScopedColorSpace linear(kLinearColorSpace);
    Settings settings;
    settings->SetFogColor(ColorRGBA(0.5F, 0.25F, 1.0F, 0.5F));
    settings->SetAmbientColors(ColorRGBA(0.4F, 0.2F, 0.1F, 1.0F), ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F),
                               ColorRGBA(0.1F, 0.1F, 0.1F, 0.5F));
    // Scales the ambient colours, alpha included, but not the fog colour, whose expected value
    // below has no factor of 2.
    settings->SetAmbientIntensity(2.0F);
    BuiltinShaderParamValues values;
    values.SetDefaults();
    ShaderKeywordSet keywords;
    settings->ApplyFog(values, keywords);
    settings->ApplyAmbientColors(values);
    // Alpha is not converted: 0.5 stays 0.5. The blue of 1 is the same in both spaces.
    ExpectVector(Vector4f(GammaToLinearSpace(0.5F), GammaToLinearSpace(0.25F), 1.0F, 0.5F),
                 BuiltinVector(values, "orvex_FogColor"), "fog colour");
    // The intensity is applied before the conversion: 0.4 * 2 = 0.8 is then made linear.
    // Converting first and doubling after would give another value. Alpha is only multiplied, 1 *
    // 2 = 2.
    const Vector4f sky(GammaToLinearSpace(0.8F), GammaToLinearSpace(0.4F), GammaToLinearSpace(0.2F), 2.0F);
    ExpectVector(sky, BuiltinVector(values, "orvex_AmbientSky"), "sky");
    // Half of the sky colour, taken after the conversion, with alpha 2 * 0.5 = 1.
    ExpectVector(Vector4f(sky.x * 0.5F, sky.y * 0.5F, sky.z * 0.5F, 1.0F),
                 BuiltinVector(values, "glstate_lightmodel_ambient"), "light model");
    // Ground 0.1 * 2 = 0.2 before the conversion, alpha 0.5 * 2 = 1.
    ExpectVector(Vector4f(GammaToLinearSpace(0.2F), GammaToLinearSpace(0.2F), GammaToLinearSpace(0.2F), 1.0F),
                 BuiltinVector(values, "orvex_AmbientGround"), "ground");
}

TEST(RenderSettingsTest, FogFactorIgnoresTheMode)
{
    for (int mode : {1, 2, 3})
    {
        Settings settings;
        settings->SetUseFog(true);
        settings->SetFogMode(mode);
        settings->SetFogDensity(0.01F);
        // The factor is 1 - exp(-density * distance) in each of the three modes: 0.01 * 100 = 1
        // gives 1 - 1/e, about 0.632. The linear range plays no part even in mode 1.
        EXPECT_NEAR(1.0F - std::exp(-1.0F), settings->FogFactorAt(100.0F), 1e-6F);
        EXPECT_NEAR(0.632F, settings->FogFactorAt(100.0F), 1e-3F);
        settings->SetUseFog(false);
        // Compared exactly: without fog the result is a plain 0, whatever the density.
        EXPECT_EQ(0.0F, settings->FogFactorAt(100.0F));
    }
}

TEST(RenderSettingsTest, CheckConsistencyKeepsValuesInRange)
{
    struct Case
    {
        int bounces, resolution;
        float density, halo, start, end;
        int bouncesOut, resolutionOut;
        float densityOut, haloOut, endOut;
    };
    // Bounces are held in 1 to 5, the resolution is at least 2, and density and halo stay in 0 to
    // 1. The fog end is kept at least 0.01 past the start: start 50 with end 10 becomes 50.01, and
    // 0 with 0 becomes 0.01.
    const Case cases[] = {
        {0, 1, -1.0F, 2.0F, 0.0F, 300.0F, 1, 2, 0.0F, 1.0F, 300.0F},
        {9, 128, 0.5F, 0.5F, 50.0F, 10.0F, 5, 128, 0.5F, 0.5F, 50.01F},
        {3, 2, 2.0F, -1.0F, 0.0F, 0.0F, 3, 2, 1.0F, 0.0F, 0.01F},
    };
    for (const Case& c : cases)
    {
        Settings settings;
        settings->SetReflectionBounces(c.bounces);
        settings->SetDefaultReflectionResolution(c.resolution);
        settings->SetFogDensity(c.density);
        settings->SetHaloStrength(c.halo);
        settings->SetLinearFogRange(c.start, c.end);
        settings->CheckConsistency();
        EXPECT_EQ(c.bouncesOut, settings->GetReflectionBounces()) << c.bounces;
        EXPECT_EQ(c.resolutionOut, settings->GetDefaultReflectionResolution()) << c.resolution;
        EXPECT_EQ(c.densityOut, settings->GetFogDensity()) << c.density;
        EXPECT_EQ(c.haloOut, settings->GetHaloStrength()) << c.halo;
        // The end can be a rounded sum such as 50 + 0.01, so it gets a tolerance; the limits above
        // are compared exactly.
        EXPECT_FLOAT_EQ(c.endOut, settings->GetLinearFogEnd()) << c.end;
    }
}

// The coefficients that hold anything: the constant ones are 0, 9 and 18.
std::vector<int> NonZeroCoefficients(const SphericalHarmonicsL2& probe)
{
    std::vector<int> indices;
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
    {
        // An exact test: a tiny rounding rest counts as a value, so probes expected to be constant
        // must hold true zeros elsewhere.
        if (probe.m_Coefficients[i] != 0.0F)
            indices.push_back(i);
    }
    return indices;
}

TEST(RenderSettingsTest, AmbientProbeFromTheAmbientMode)
{
    const ColorRGBA sky(0.4F, 0.3F, 0.2F, 1.0F);
    const ColorRGBA other(0.1F, 0.2F, 0.3F, 1.0F);
    // Needed only as a live object whose instance ID can serve as the skybox; it has to outlast
    // the loop and is destroyed after it.
    Object* material = Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault);
    SphericalHarmonicsL2 baked;
    // Coefficients run from 1 to 27, none of them 0, so a copied probe is told apart from a
    // computed one by its non-zero indices.
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        baked.m_Coefficients[i] = float(i + 1);
    struct Case
    {
        int mode;
        bool withMaterial;
        bool sameColors;
        bool copiesBaked;
        bool constantOnly;
    };
    // A skybox mode without a material falls back to the constant sky colour; with one, the baked
    // probe is used. Custom mode uses the baked probe without needing a material. Trilight with
    // three equal colours has no direction left and comes down to the constant terms.
    const Case cases[] = {
        {kAmbientFlat, false, false, false, true},    {kAmbientSkybox, false, false, false, true},
        {kAmbientSkybox, true, false, true, false},   {kAmbientCustom, false, false, true, false},
        {kAmbientTrilight, false, true, false, true}, {kAmbientTrilight, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        Settings settings;
        settings->SetAmbientMode(c.mode);
        settings->SetAmbientColors(sky, c.sameColors ? sky : other, c.sameColors ? sky : other);
        settings->SetAmbientIntensity(0.5F);
        settings->SetAmbientProbe(baked);
        // Instance ID 0 means that there is no skybox material.
        settings->SetSkyboxMaterial(c.withMaterial ? material->GetInstanceID() : 0);
        settings->UpdateAmbientProbe();
        const SphericalHarmonicsL2& probe = settings->GetEffectiveAmbientProbe();
        if (c.copiesBaked)
        {
            EXPECT_EQ(NonZeroCoefficients(baked), NonZeroCoefficients(probe)) << c.mode;
            // The baked probe is taken unscaled: the last coefficient is still 27 although the
            // intensity is 0.5.
            EXPECT_EQ(27.0F, probe.m_Coefficients[26]) << c.mode;
            continue;
        }
        if (c.constantOnly)
        {
            EXPECT_EQ((std::vector<int>{0, 9, 18}), NonZeroCoefficients(probe)) << c.mode;
            // Colour times intensity, then made linear: 0.4 * 0.5 = 0.2 for red, 0.15 for green,
            // 0.1 for blue. The probe is linear even though this test installs no colour space.
            EXPECT_FLOAT_EQ(GammaToLinearSpace(0.2F), probe.m_Coefficients[0]) << c.mode;
            EXPECT_FLOAT_EQ(GammaToLinearSpace(0.15F), probe.m_Coefficients[9]) << c.mode;
            EXPECT_FLOAT_EQ(GammaToLinearSpace(0.1F), probe.m_Coefficients[18]) << c.mode;
        }
        else
        {
            // More than the three constant terms, so at least one directional coefficient was
            // written.
            EXPECT_GT(NonZeroCoefficients(probe).size(), 3u) << c.mode;
        }
    }
    DestroySingleObject(material);
}

// Data of earlier versions.
struct Version5Layout
{
    int ambientMode = kAmbientTrilight;
    float ambientIntensity = 0.5F;
    float reflectionIntensity = 0.5F;
    static const char* GetTypeString() { return "RenderSettings"; }
    // One template serves both the type tree and the byte writer, so the field order in the two
    // cannot drift apart.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(ambientMode, "m_AmbientMode");
        transfer.Transfer(ambientIntensity, "m_AmbientIntensity");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
    }
};

struct Version1Layout
{
    // A member, so that one layout can store its colour under either name.
    const char* ambientName = "m_AmbientLight";
    ColorRGBA ambient = ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F);
    static const char* GetTypeString() { return "RenderSettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(ambient, ambientName);
    }
};

template<typename Layout>
void ReadLayout(Layout& layout, RenderSettings& settings)
{
    // The tree describes names and types, the bytes hold the values. Both must come from the same
    // unchanged layout, or the converting read would match fields against the wrong data.
    TypeTree tree;
    BuildValueTree(layout, tree);
    const std::vector<UInt8> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { layout.Transfer(transfer); });
    ReadObjectConverted(settings, tree, bytes);
}

TEST(RenderSettingsTest, FormerVersionsAreUpgraded)
{
    struct Case
    {
        int space;
        int mode;
        float intensity;
    };
    // Version 5: the reflection intensity always goes to gamma space, the ambient intensity only in
    // the linear colour space and not for trilight ambient.
    const Case cases[] = {
        {kLinearColorSpace, kAmbientTrilight, 0.5F},
        {kLinearColorSpace, kAmbientSkybox, LinearToGammaSpace(0.5F)},
        {kGammaColorSpace, kAmbientSkybox, 0.5F},
    };
    for (const Case& c : cases)
    {
        // Open around the read, because the upgrade looks at the active colour space while data is
        // being converted.
        ScopedColorSpace space(c.space);
        Version5Layout layout;
        layout.ambientMode = c.mode;
        Settings settings;
        ReadLayout(layout, *settings.settings);
        // The stored 0.5 taken from linear to gamma space is about 0.7354, in either colour space
        // and for both ambient modes.
        EXPECT_NEAR(0.7354F, settings->GetReflectionIntensity(), 1e-4F);
        EXPECT_FLOAT_EQ(c.intensity, settings->GetAmbientIntensity()) << c.space << " " << c.mode;
    }

    // Version 1: one ambient colour (under either of its names) makes flat ambient.
    for (const char* name : {"m_AmbientLight", "m_Ambient"})
    {
        Version1Layout layout;
        layout.ambientName = name;
        Settings settings;
        ReadLayout(layout, *settings.settings);
        EXPECT_EQ(kAmbientFlat, settings->GetAmbientMode()) << name;
        // The colour arrives unchanged and is repeated for sky, equator and ground, which is why
        // exact equality holds.
        EXPECT_EQ(layout.ambient, settings->GetAmbientSkyColor()) << name;
        EXPECT_EQ(layout.ambient, settings->GetAmbientEquatorColor()) << name;
        EXPECT_EQ(layout.ambient, settings->GetAmbientGroundColor()) << name;
    }
}

class RecordingRemap : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override
    {
        // Only the one flag is kept, so changes to other meta flags do not disturb the expected
        // list. Returning the ID as it came leaves the object's references unchanged.
        visits.emplace_back(instanceID, metaFlags & kNotEditableMetaFlag);
        return instanceID;
    }
    std::vector<std::pair<SInt32, UInt32>> visits;
};

TEST(RenderSettingsTest, StoredFormRoundTripsAndListsItsReferences)
{
    Settings written;
    written->SetUseFog(true);
    written->SetFogMode(kFogLinear);
    written->SetLinearFogRange(5.0F, 50.0F);
    written->SetAmbientMode(kAmbientTrilight);
    // Just an ID: no object with it is made here, and the reference still has to survive storage.
    written->SetSkyboxMaterial(4242);
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        probe.m_Coefficients[i] = 0.5F * float(i);
    written->SetAmbientProbe(probe);
    const std::vector<UInt8> bytes = WriteObjectBytes(*written.settings);
    // A byte of fog and its padding, 16-byte colours, 12-byte references, a 108-byte probe.
    EXPECT_EQ(300u, bytes.size());

    Settings read;
    // The count returned must equal the size, which shows that reading consumed exactly what was
    // written.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read.settings, bytes));
    EXPECT_TRUE(read->GetUseFog());
    EXPECT_EQ(kFogLinear, read->GetFogMode());
    EXPECT_EQ(50.0F, read->GetLinearFogEnd());
    EXPECT_EQ(kAmbientTrilight, read->GetAmbientMode());
    EXPECT_EQ(4242, read->GetSkyboxMaterial().GetInstanceID());
    // The last coefficient was set to 0.5 * 26 = 13, so the probe was read to its end.
    EXPECT_EQ(13.0F, read->GetAmbientProbe().m_Coefficients[26]);

    RecordingRemap remap;
    ObjectRefRemapTransfer transfer(0, remap, false);
    written->RemapObjectRefs(transfer);
    // Taken from the object, as its value comes from the defaults and is not set by this test.
    const SInt32 cookie = written->GetSpotCookieInstanceID();
    // Six references in the order they are transferred, empty ones (ID 0) included. The first,
    // fourth and fifth carry the not-editable flag, 0x800. Adding or reordering a reference
    // changes this list.
    EXPECT_EQ(
        (std::vector<std::pair<SInt32, UInt32>>{{4242, 0x800}, {0, 0}, {cookie, 0}, {0, 0x800}, {0, 0x800}, {0, 0}}),
        remap.visits);
}
} // namespace RenderSettingsTests

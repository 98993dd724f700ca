// The light component: its record derived from the authored settings and the transform, the light
// list it joins while enabled and active, and its stored form.
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace LightTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Each test gets its own game object with one light, built in the constructor and torn down in the
// destructor.
class LightTest : public ::testing::Test
{
protected:
    LightTest() : gameObject(NewTestGameObject("Light"))
    {
        light = static_cast<Light*>(Object::Produce(ClassID(Light), 0, kMemBaseObject, kCreateObjectDefault));
        light->InitializeDefaults();
        gameObject->AddComponentInternal(*light);
        light->PostLoad(kPostLoadCreatedFromCode);
    }
    ~LightTest() override { DestroyTestHierarchy(gameObject); }

    // Compares addresses and not values, so another light with equal settings does not count as
    // this one being listed.
    bool Listed() const
    {
        for (SceneLight& each : GetLightManager())
        {
            if (&each == &light->GetSceneLight())
                return true;
        }
        return false;
    }

    Orvex::GameObject* gameObject;
    Light* light;
};

// No UpdateRecord call is made here, so the setters and the transform changes must be enough by
// themselves for GetRecord to return current values.
TEST_F(LightTest, TheRecordFollowsTheSettingsAndTheTransform)
{
    Transform& transform = *gameObject->QueryTransform();
    transform.SetPosition(Vector3f(1, 2, 3));
    // A quarter turn about y: the light shines along +x.
    transform.SetRotation(Quaternionf(0.0F, 0.70710678F, 0.0F, 0.70710678F));
    // The scale gives the later check on the forward axis its point: an axis that took it over
    // would come out with length 4.
    transform.SetLocalScale(Vector3f(4, 4, 4));
    light->SetType(kLightSpot);
    // The importance checked at the end follows from these channels: 0.3 * 1 + 0.59 * 0.5 + 0.11 *
    // 0.25 = 0.6225, doubled by the intensity to 1.245, times 16 for the shadows gives 19.92.
    light->SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
    light->SetIntensity(2.0F);
    light->SetSpotAngle(90.0F);
    LightShadowSettings shadows;
    shadows.m_Type = 2;
    light->SetShadows(shadows);

    const LightRecord& record = light->GetRecord();
    EXPECT_EQ(light->GetInstanceID(), record.key);
    EXPECT_EQ(kLightSpot, record.type);
    EXPECT_EQ(2, record.shadowType);
    // The intensity scales red, green and blue but not alpha: 0.25 * 2 gives 0.5 while alpha stays
    // 1.
    EXPECT_EQ(ColorRGBA(2.0F, 1.0F, 0.5F, 1.0F), record.finalColor);
    // The cotangent is that of half the spot angle: 90 / 2 = 45 degrees, whose cotangent is 1.
    EXPECT_NEAR(1.0F, record.spotCotangent, 1e-5F);
    const Vector3f position = record.GetPosition();
    EXPECT_NEAR(1.0F, position.x, 1e-5F);
    EXPECT_NEAR(3.0F, position.z, 1e-5F);
    // Without the scale: the forward axis keeps unit length.
    const Vector3f forward = record.GetForward();
    EXPECT_NEAR(1.0F, forward.x, 1e-5F);
    EXPECT_NEAR(0.0F, forward.z, 1e-5F);
    EXPECT_EQ(Vector4f(forward.x, forward.y, forward.z, 0.0F), record.spotDirection);
    // A shadow-casting light counts 16 times.
    EXPECT_NEAR(2.0F * (0.3F + 0.295F + 0.0275F) * 16.0F, LightImportance(record), 1e-4F);
}

// The render settings' sun: its own light when the reference resolves, else the main light (the most
// important directional light), none without either.
TEST_F(LightTest, TheSunIsTheSettingsLightOrElseTheMainLight)
{
    // The settings belong to no game object, so the fixture's teardown does not reach them and the
    // test destroys them itself.
    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->InitializeDefaults();
    RenderSettings::SunLight sun;
    // This light is a point light: no main light, no sun.
    EXPECT_FALSE(settings->GetSun(sun));

    light->SetType(kLightDirectional);
    light->SetColor(ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F));
    ASSERT_TRUE(settings->GetSun(sun));
    EXPECT_EQ(light, sun.light);
    EXPECT_EQ(ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F), sun.finalColor);

    // A named sun wins, even a spot light and even when another light is brighter.
    Orvex::GameObject* other = NewTestGameObject("Sun");
    Light* named = static_cast<Light*>(Object::Produce(ClassID(Light), 0, kMemBaseObject, kCreateObjectDefault));
    named->InitializeDefaults();
    other->AddComponentInternal(*named);
    named->PostLoad(kPostLoadCreatedFromCode);
    named->SetType(kLightSpot);
    // Being dim and not directional, this light would not be chosen as the main light, so only the
    // reference can explain why it is returned.
    named->SetIntensity(0.1F);
    other->QueryTransform()->SetRotation(Quaternionf(0.0F, 0.70710678F, 0.0F, 0.70710678F));
    // The reference is an instance ID and is not cleared before the light is destroyed below, so
    // GetSun must cope with an ID that no longer resolves.
    settings->SetSunInstanceID(named->GetInstanceID());
    ASSERT_TRUE(settings->GetSun(sun));
    EXPECT_EQ(named, sun.light);
    EXPECT_NEAR(1.0F, sun.forward.x, 1e-5F);
    // Gone: back to the main light.
    DestroyTestHierarchy(other);
    ASSERT_TRUE(settings->GetSun(sun));
    EXPECT_EQ(light, sun.light);
    DestroySingleObject(settings);
}

TEST_F(LightTest, EnabledAndActiveLightsAreListed)
{
    EXPECT_TRUE(Listed());
    light->SetEnabled(false);
    EXPECT_FALSE(Listed());
    light->SetEnabled(true);
    EXPECT_TRUE(Listed());
    // The component itself stays enabled here; the inactive game object alone must take it off the
    // list.
    gameObject->Deactivate(kDeactivateNormal);
    EXPECT_FALSE(Listed());
}

TEST_F(LightTest, StoredFormRoundTrips)
{
    light->SetType(kLightDirectional);
    light->SetRange(25.0F);
    light->SetCullingMask(0x00FF00FFU);
    light->SetRenderMode(kLightRenderNotImportant);
    LightShadowSettings shadows;
    shadows.m_Type = 1;
    shadows.m_Resolution = 3;
    shadows.m_Bias = 0.125F;
    light->SetShadows(shadows);
    const std::vector<UInt8> bytes = WriteObjectBytes(*light, kIgnoreObjectLinks);
    TypeTree tree;
    BuildObjectTypeTree(*light, tree, kIgnoreObjectLinks);
    // The same bytes are read in two ways: pass 0 reads them directly and must use up every byte,
    // pass 1 converts them by the type tree that describes their layout.
    for (int reader = 0; reader < 2; ++reader)
    {
        Light* copy = static_cast<Light*>(Object::Produce(ClassID(Light), 0, kMemBaseObject, kCreateObjectDefault));
        copy->InitializeDefaults();
        if (reader == 0)
            EXPECT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes, kIgnoreObjectLinks));
        else
            ReadObjectConverted(*copy, tree, bytes, kIgnoreObjectLinks);
        // The copy is attached to no game object and gets no PostLoad, so its record is derived by
        // hand before it is read.
        copy->UpdateRecord();
        EXPECT_EQ(kLightDirectional, copy->GetRecord().type) << reader;
        EXPECT_EQ(25.0F, copy->GetRecord().range);
        EXPECT_EQ(0x00FF00FFU, copy->GetRecord().cullingMask);
        EXPECT_EQ(kLightRenderNotImportant, copy->GetRecord().renderMode);
        EXPECT_EQ(3, copy->GetRecord().shadowResolution);
        EXPECT_EQ(0.125F, copy->GetRecord().shadowBias);
        DestroySingleObject(copy);
    }
}
// A light stored with a kind the lighting does not know is repaired as it loads, with one warning
// that names each repaired value, instead of being left to the culling, which would refuse it on
// every frame. Known kinds, bake-only and soft shadows among them, load as stored without a word.
TEST_F(LightTest, UnknownStoredKindsAreRepairedAtLoadInOneWarning)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int type, renderMode, shadowType;
        float range;
        int loadedType, loadedRenderMode, loadedShadowType;
        float loadedRange;
        std::vector<std::string> named;
    };
    // An unknown type becomes a point light and an unknown render mode becomes 0, but an unknown
    // shadow type becomes 1 and not 0. A range that is not a number becomes 10 without a warning,
    // hence the empty list in that row.
    const Case cases[] = {
        {"type 99", 99, 0, 0, 5.0F, kLightPoint, 0, 0, 5.0F, {"type 99 "}},
        {"type -1", -1, 1, 1, 5.0F, kLightPoint, 1, 1, 5.0F, {"type -1 "}},
        {"render mode 5", kLightDirectional, 5, 0, 5.0F, kLightDirectional, 0, 0, 5.0F, {"render mode 5 "}},
        {"shadow type 7", kLightSpot, 2, 7, 5.0F, kLightSpot, 2, 1, 5.0F, {"shadow type 7 "}},
        {"shadow type -2", kLightSpot, 0, -2, 5.0F, kLightSpot, 0, 1, 5.0F, {"shadow type -2 "}},
        {"all three at once",
         42,
         -3,
         4,
         5.0F,
         kLightPoint,
         0,
         1,
         5.0F,
         {"type 42 ", "render mode -3 ", "shadow type 4 "}},
        {"a range not a number", kLightPoint, 0, 0, kNaN, kLightPoint, 0, 0, 10.0F, {}},
        {"bake only, not important, soft", kLightBakeOnly, 2, 2, 5.0F, kLightBakeOnly, 2, 2, 5.0F, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The unknown values go in through the ordinary setters and must reach the stored bytes
        // unchanged; otherwise the copy would have nothing to repair and the warning check would
        // fail.
        light->SetType(c.type);
        light->SetRenderMode(c.renderMode);
        light->SetRange(c.range);
        LightShadowSettings shadows;
        shadows.m_Type = c.shadowType;
        light->SetShadows(shadows);
        const std::vector<UInt8> bytes = WriteObjectBytes(*light, kIgnoreObjectLinks);
        Light* copy = static_cast<Light*>(Object::Produce(ClassID(Light), 0, kMemBaseObject, kCreateObjectDefault));
        copy->InitializeDefaults();
        ASSERT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes, kIgnoreObjectLinks));
        // Capturing starts after the read, so the count below covers only what the consistency
        // check and the record update log.
        LogCapture log;
        copy->CheckConsistency();
        copy->UpdateRecord();
        const LightRecord& record = copy->GetRecord();
        EXPECT_EQ(c.loadedType, record.type);
        EXPECT_EQ(c.loadedRenderMode, record.renderMode);
        EXPECT_EQ(c.loadedShadowType, record.shadowType);
        // NaN compares unequal to everything, itself included, so this exact comparison also
        // proves that the NaN range was replaced.
        EXPECT_EQ(c.loadedRange, record.range);
        std::vector<std::string> warnings;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings.push_back(entry.message);
        // This has to be an ASSERT: the loop below indexes warnings[0], which exists only if the
        // count is right. Rows without expected text skip that loop.
        ASSERT_EQ(c.named.empty() ? 0U : 1U, warnings.size());
        for (const std::string& named : c.named)
            EXPECT_NE(std::string::npos, warnings[0].find(named)) << warnings[0];
        DestroySingleObject(copy);
    }
}
} // namespace LightTests

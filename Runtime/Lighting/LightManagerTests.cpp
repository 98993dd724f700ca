/*
 * Checks the usability and importance rules on single records, then the list and the main-light
 * choice built on them. The rule tests pass a record straight to the functions without registering
 * the light. The fixture tests go through the one manager that GetLightManager returns, which
 * outlives each test, so the fixture requires an empty list before and after every one.
 */
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/Testing/TestLight.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One row of the usability table; usable is the expected answer for layer mask 0x1. Rows are
// filled by position, so the field order must match the initialisers.
struct UsabilityCase
{
    const char* name;
    int type;
    float intensity;
    float range;
    float spotAngle;
    bool baked;
    int lightmappingMode;
    UInt32 cullingMask;
    bool usable;
};

TEST(LightRecordRules, UsabilityFollowsTypeBakingMaskIntensityAndSize)
{
    // Rows sit on both sides of each bound: intensity 0.0009 fails while 0.001 passes, because the
    // minimum itself is accepted. For a baked light, mode 1 is mixed and stays usable, and mode 2
    // does not.
    const UsabilityCase cases[] = {
        {"intensity below the minimum", kLightPoint, 0.0009F, 10.0F, 30.0F, false, 0, ~0U, false},
        {"intensity at the minimum", kLightPoint, 0.001F, 10.0F, 30.0F, false, 0, ~0U, true},
        {"point of range 0", kLightPoint, 1.0F, 0.0F, 30.0F, false, 0, ~0U, false},
        {"spot of angle 0.0005", kLightSpot, 1.0F, 10.0F, 0.0005F, false, 0, ~0U, false},
        {"spot of range 0.0005", kLightSpot, 1.0F, 0.0005F, 30.0F, false, 0, ~0U, false},
        {"spot of minimum size", kLightSpot, 1.0F, 0.001F, 0.001F, false, 0, ~0U, true},
        {"baked and mixed", kLightPoint, 1.0F, 10.0F, 30.0F, true, 1, ~0U, true},
        {"baked only", kLightPoint, 1.0F, 10.0F, 30.0F, true, 2, ~0U, false},
        {"bake-only type", kLightBakeOnly, 1.0F, 10.0F, 30.0F, false, 0, ~0U, false},
        {"mask outside the layers", kLightDirectional, 1.0F, 0.0F, 0.0F, false, 0, 0x2U, false},
        {"directional needs no size", kLightDirectional, 1.0F, 0.0F, 0.0F, false, 0, 0x1U, true},
    };
    for (const UsabilityCase& c : cases)
    {
        TestLight light(c.type);
        LightRecord& record = *light.record;
        record.intensity = c.intensity;
        record.range = c.range;
        record.spotAngle = c.spotAngle;
        record.baked = c.baked;
        record.lightmappingMode = c.lightmappingMode;
        record.cullingMask = c.cullingMask;
        // Only layer 0 is asked about, so a cullingMask of 0x2 shares no bit with it and the row
        // expects false.
        EXPECT_EQ(c.usable, IsLightUsable(record, 0x1U)) << c.name;
    }
}

TEST(LightRecordRules, ShadowsMultiplyImportanceBySixteen)
{
    TestLight light(kLightPoint);
    light.record->color = ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F);
    light.record->intensity = 2.0F;
    const float plain = LightImportance(*light.record);
    // Green adds 0.59 * 0.5 = 0.295 and blue adds nothing, so the plain importance is 2 * 0.595 =
    // 1.19.
    EXPECT_FLOAT_EQ(2.0F * (0.3F + 0.295F), plain);
    // Any non-zero shadow type brings the factor of 16; its value does not scale it further.
    light.record->shadowType = 2;
    EXPECT_FLOAT_EQ(16.0F * plain, LightImportance(*light.record));
    EXPECT_FLOAT_EQ(plain, LightImportanceWithoutShadows(*light.record));
}

class LightManagerTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, so no test runs on top of lights left by another.
    void SetUp() override { ASSERT_TRUE(GetLightManager().IsEmpty()); }
    // The body's local lights are already destroyed at this point, so one still linked shows up
    // here.
    void TearDown() override { EXPECT_TRUE(GetLightManager().IsEmpty()); }
};

TEST_F(LightManagerTest, EmptyListHasNoMainLight)
{
    EXPECT_EQ(nullptr, GetLightManager().FindMainLight(false));
    EXPECT_EQ(nullptr, GetLightManager().FindMainLight(true));
    // A null array is fine with a count of 0, since the loop never reads it.
    EXPECT_EQ(-1, FindMostImportantLight(nullptr, 0));
}

TEST_F(LightManagerTest, MainLightIsTheEarliestMostImportantDirectionalOutsideRenderMode2)
{
    TestLight point(kLightPoint);
    // Would win on intensity if the search did not drop non-directional lights first; the
    // intensity of 100 below tests the render mode exclusion the same way.
    point.record->intensity = 50.0F;
    TestLight first(kLightDirectional);
    TestLight second(kLightDirectional);
    TestLight unimportant(kLightDirectional);
    unimportant.record->intensity = 100.0F;
    unimportant.record->renderMode = kLightRenderNotImportant;
    for (TestLight* light : {&point, &first, &second, &unimportant})
        light->Register();
    EXPECT_EQ(4, GetLightManager().GetLightCount());

    EXPECT_EQ(&first.light, GetLightManager().FindMainLight(false));
    // The shadow factor lifts second above first, which had won the tie by being listed earlier.
    second.record->shadowType = 1;
    EXPECT_EQ(&second.light, GetLightManager().FindMainLight(false));

    // Only usable lights: the shadowed one falls out once it is fully baked.
    second.record->baked = true;
    // Mode 2 is not mixed, so IsLightUsable rejects the light. FindMainLight(false) skips that
    // check and still returns it.
    second.record->lightmappingMode = 2;
    EXPECT_EQ(&second.light, GetLightManager().FindMainLight(false));
    EXPECT_EQ(&first.light, GetLightManager().FindMainLight(true));
}

TEST_F(LightManagerTest, LightsLeaveTheListInAnyOrderAndTwiceAddedStayOnce)
{
    TestLight a(kLightPoint);
    TestLight b(kLightSpot);
    TestLight c(kLightDirectional);
    a.Register();
    b.Register();
    b.Register();
    c.Register();
    EXPECT_EQ(3, GetLightManager().GetLightCount());
    GetLightManager().RemoveLight(b.light);
    // The first removal joined a to c and cleared b's links, so this one must change nothing.
    GetLightManager().RemoveLight(b.light);
    std::vector<SceneLight*> order;
    for (SceneLight& light : GetLightManager())
        order.push_back(&light);
    EXPECT_EQ((std::vector<SceneLight*>{&a.light, &c.light}), order);
}
} // namespace

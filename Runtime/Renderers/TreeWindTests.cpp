/*
 * Checks the wind on hand-made parameter arrays, then the manager's frame update and the sum over
 * wind zones. Times are passed in as plain numbers, so the expected values can be worked out by
 * hand. The zone list is process-wide: the zone test empties it before and after use, and the
 * manager test relies on it being empty.
 */
#include "Runtime/Renderers/TreeWind.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace TreeWindTestsDetail
{
// Entries not set here stay 0. The ten oscillator curves take ten entries each from index 4, so
// the last fills 94 to 103. Each curve is flat, which makes its oscillator's speed the same at any
// strength.
std::vector<float> Parameters()
{
    std::vector<float> p(TreeWind::kParameterCount, 0.0F);
    p[0] = 1.0F; // strength response
    p[1] = 2.0F; // direction response
    for (int k = 0; k < 10; ++k)
    {
        for (int i = 0; i < 10; ++i)
            p[4 + 10 * k + i] = 1.0F + float(k); // oscillator k runs at k + 1 per second
    }
    return p;
}

// A wind that reaches the strength at once (a change that started long ago).
TreeWind WindAt(std::vector<float> p, float strength)
{
    TreeWind wind(p.data());
    wind.SetTarget(Vector3f(1, 0, 0), strength);
    // A change starts at the last update time, so moving that back to -10 lets the 1 and 2 second
    // responses end well before time 0.
    wind.SetLastUpdateTime(-10.0);
    wind.SetTarget(Vector3f(0, 0, 1), strength);
    return wind;
}
} // namespace TreeWindTestsDetail

TEST(TreeWind, FirstAdvanceMovesNoOscillatorAndStartsNoGust)
{
    std::vector<float> p = TreeWindTestsDetail::Parameters();
    p[326] = 100.0F; // a gust every update that has time
    p[327] = p[328] = 0.5F;
    p[329] = p[330] = p[331] = p[332] = 1.0F; // rise, hold and fall take time
    TreeWind wind(p.data());
    wind.SetGustsEnabled(true);
    wind.Advance(true, 5.0);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(0.0F, wind.GetOscillatorPhase(k));
    // The first update has no earlier one to measure from, so even a gust setting of 100 starts
    // nothing.
    EXPECT_EQ(0.0F, wind.GetCurrentGust());
    wind.Advance(true, 5.5);
    // Half a second has passed: 0.5 * 1 = 0.5 for oscillator 0 and 0.5 * 10 = 5 for oscillator 9.
    EXPECT_FLOAT_EQ(0.5F, wind.GetOscillatorPhase(0));
    EXPECT_FLOAT_EQ(5.0F, wind.GetOscillatorPhase(9));
    EXPECT_GT(wind.GetCurrentGust(), 0.0F);
}

TEST(TreeWind, DisabledWindResetsItsOutputsButKeepsTheAnchorLength)
{
    std::vector<float> p = TreeWindTestsDetail::Parameters();
    p[333] = 3.0F; // anchor offset (3, 0, 0)
    p[326] = 100.0F;
    TreeWind wind(p.data());
    wind.SetGustsEnabled(true);
    wind.Advance(true, 0.0);
    EXPECT_FLOAT_EQ(3.0F, wind.GetOutputs()[kWindBranchAnchor].w);
    wind.Advance(false, 1.0);
    const Vector4f* o = wind.GetOutputs();
    EXPECT_EQ(Vector4f(1, 0, 0, 0), o[kWindVector]);
    EXPECT_EQ(Vector4f(0, 0, 1, 1), o[kWindGlobal]);
    EXPECT_EQ(Vector4f(0, 0, 1, 0), o[kWindLeaf1Ripple]);
    EXPECT_EQ(Vector4f(0, 0, 0, 1), o[kWindFrondRipple]);
    // The w is the length of the offset (3, 0, 0), which comes from the parameters and not from
    // the wind.
    EXPECT_EQ(Vector4f(0, 0, 0, 3), o[kWindBranchAnchor]);
    EXPECT_EQ(0.0F, wind.GetCurrentGust());
}

TEST(TreeWind, CurvesAreSampledByStrength)
{
    const struct
    {
        float strength;
        float p104;
        Vector4f global;
    } cases[] = {
        // B = 0.5 blends entries 4 and 5 equally; P[104] = 0 gives 1.
        {0.5F, 0.0F, {0, 3.0F, 1.0F, 0}},
        // B = 1 takes entry 9 alone.
        {1.0F, 4.0F, {0, 11.0F, 0.25F, 0}},
        {0.0F, 2.0F, {0, -1.0F, 0.5F, 0}},
    };
    for (const auto& c : cases)
    {
        std::vector<float> p = TreeWindTestsDetail::Parameters();
        // The entries the cases read at 4, 5 and 9 are replaced below by 2, 4 and 11. Strength 0.5
        // lands at 0.5 * 9 = 4.5, giving (2 + 4) / 2 = 3; strength 0 reads entry 0, which is -1.
        // The z is 1 / P[104], so 4 gives 0.25.
        for (int i = 0; i < 10; ++i)
            p[106 + i] = float(i) * 2.0F - 1.0F;
        p[110] = 2.0F;
        p[111] = 4.0F;
        p[115] = 11.0F;
        p[104] = c.p104;
        TreeWind wind = TreeWindTestsDetail::WindAt(p, c.strength);
        wind.Advance(true, 0.0);
        EXPECT_FLOAT_EQ(c.strength, wind.GetOutputs()[kWindVector].w);
        EXPECT_FLOAT_EQ(c.global.y, wind.GetOutputs()[kWindGlobal].y) << c.strength;
        EXPECT_FLOAT_EQ(c.global.z, wind.GetOutputs()[kWindGlobal].z) << c.strength;
    }
}

TEST(TreeWind, DirectionChangesEaseOverTheResponseTime)
{
    std::vector<float> p = TreeWindTestsDetail::Parameters();
    TreeWind wind(p.data());
    wind.Advance(true, 0.0); // current direction (1, 0, 0)
    wind.SetTarget(Vector3f(1, 0, 0), 0.0F);
    wind.Advance(true, 0.1);
    EXPECT_EQ(Vector3f(1, 0, 0), wind.GetCurrentDirection());

    // A quarter turn takes three quarters of the response time P[1] = 2 seconds (1.5 s), passing
    // the middle direction halfway.
    wind.SetTarget(Vector3f(0, 1, 0), 0.0F);
    wind.Advance(true, 0.1 + 0.75);
    const Vector3f halfway = wind.GetCurrentDirection();
    EXPECT_NEAR(0.70710677F, halfway.x, 1e-5F);
    EXPECT_NEAR(0.70710677F, halfway.y, 1e-5F);
    wind.Advance(true, 0.1 + 1.4);
    EXPECT_GT(wind.GetCurrentDirection().x, 0.0F);
    wind.Advance(true, 0.1 + 1.5);
    EXPECT_EQ(Vector3f(0, 1, 0), wind.GetCurrentDirection());
}

TEST(TreeWindManager, UsedWindsWithoutZonesCalmDownAndUnusedOnesTrackTime)
{
    std::vector<float> p = TreeWindTestsDetail::Parameters();
    TreeWind used(p.data());
    TreeWind idle(p.data());
    used.SetTarget(Vector3f(0, 0, 1), 0.8F);
    TreeWindManager manager;
    manager.GetSharedWinds().push_back(TreeWindManager::SharedWind{&used, true});
    manager.GetSharedWinds().push_back(TreeWindManager::SharedWind{&idle, false});
    manager.Update(3.0);
    // The target strength falls to 0 but the direction stays, since a zero sum has none to offer.
    EXPECT_EQ(0.0F, used.GetTargetStrength());
    EXPECT_EQ(Vector3f(0, 0, 1), used.GetTargetDirection());
    EXPECT_FALSE(manager.GetSharedWinds()[0].used);
    EXPECT_EQ(3.0, used.GetLastUpdateTime());
    EXPECT_EQ(3.0, idle.GetLastUpdateTime());
    EXPECT_EQ(0.0F, idle.GetOscillatorPhase(0));
}

TEST(TreeWindZones, DirectionalZonesAddUpAndSphericalOnesReachOnlyNearbyBounds)
{
    dynamic_array<TreeWindZone>& zones = GetTreeWindZones();
    zones.clear();
    zones.push_back(TreeWindZone{Vector3f(0, 0, 0), Quaternionf::identity, 0, 0, 2.0F});
    zones.push_back(TreeWindZone{Vector3f(10, 0, 0), Quaternionf::identity, 1, 5.0F, 3.0F});
    const AABB near(Vector3f(7, 0, 0), Vector3f(1, 2, 1));
    const AABB far(Vector3f(-10, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(0, 0, 2), SumWindZones(far, 0));
    EXPECT_EQ(Vector3f(0, 0, 0), SumWindZones(far, 1));
    // The aim is above the centre by half the y extent, 2 / 2 = 1. From (10, 0, 0) that is (-3, 1,
    // 0), of length sqrt(10), and distance does not weaken the strength 3: (-9, 3, 0) / sqrt(10).
    const Vector3f toTree = SumWindZones(near, 1); // towards (7, 1, 0)
    EXPECT_NEAR(-3.0F * 3.0F / std::sqrt(10.0F), toTree.x, 1e-5F);
    EXPECT_NEAR(3.0F / std::sqrt(10.0F), toTree.y, 1e-5F);
    zones.clear();
}

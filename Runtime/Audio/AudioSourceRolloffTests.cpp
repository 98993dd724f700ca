/*
 * Checks CalculateRolloff case by case from one table: a fresh AudioSourceRolloff is filled from
 * the row, and the volume for its distance and scale is compared with the expected one. No mixer
 * or source takes part.
 */
#include "Runtime/Audio/AudioSourceRolloff.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(AudioSourceRolloff, EachModeGivesItsVolumeHeldToTheUnitRange)
{
    AnimationCurve curve;
    AnimationCurve::Keyframe first, last;
    first.time = 0.0F;
    first.value = 1.0F;
    last.time = 1.0F;
    last.value = 0.0F;
    curve.GetKeys().push_back(first);
    curve.GetKeys().push_back(last);
    // The keys went straight into the curve's container, so whatever the curve has cached is
    // dropped before the first evaluation.
    curve.InvalidateCache();
    struct Case
    {
        const char* name;
        int mode;
        float minDistance, maxDistance, scale, distance, volume;
        AnimationCurve* curve;
    };
    // With scale 2 at 10 m, the 9 m beyond the minimum count double: 1 / (1 + 2 * 9) = 1 / 19.
    const Case cases[] = {
        {"logarithmic inside the minimum", 0, 2, 100, 1, 1, 1, nullptr},
        {"logarithmic at 10 m", 0, 1, 100, 1, 10, 0.1F, nullptr},
        {"logarithmic with scale 2", 0, 1, 100, 2, 10, 1.0F / 19.0F, nullptr},
        {"logarithmic at the listener", 0, 1, 100, 1, 0, 1, nullptr},
        {"linear halfway", 1, 0, 100, 1, 50, 0.5F, nullptr},
        {"linear beyond the maximum", 1, 0, 100, 1, 150, 0, nullptr},
        {"linear without a span", 1, 5, 5, 1, 50, 1, nullptr},
        {"custom curve halfway", 2, 0, 100, 1, 50, 0.5F, &curve},
        {"custom without a curve", 2, 0, 100, 1, 50, 1, nullptr},
        {"unknown mode", 7, 0, 100, 1, 50, 1, nullptr},
        {"NaN distance", 1, 0, 100, 1, std::nanf(""), 0, nullptr},
    };
    for (const Case& c : cases)
    {
        AudioSourceRolloff rolloff;
        rolloff.mode = c.mode;
        rolloff.minDistance = c.minDistance;
        rolloff.maxDistance = c.maxDistance;
        rolloff.customCurve = c.curve;
        EXPECT_NEAR(CalculateRolloff(rolloff, c.distance, c.scale), c.volume, 1e-5F) << c.name;
    }
}
}

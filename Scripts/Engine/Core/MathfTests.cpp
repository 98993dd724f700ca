/*
 * Pins down the exact results of Mathf and Random, including NaN, signed zero, ties and
 * saturation, mostly through tables of inputs and expected values. SameFloat is used where
 * equality of bits matters, because == cannot tell the zeros apart and rejects NaN. One test goes
 * through the script registration instead of calling C++ directly. The random tests set the
 * engine's global generator to a known seed or state, and their fixture restores it afterwards.
 */
#include "Scripts/Engine/Core/Mathf.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Invoke.h"
#include "Runtime/Core/Random/Rand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>

namespace MathfTests
{
using OrvexEngine::Mathf;
using OrvexEngine::Random;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Same value, same sign of zero, NaN equal to NaN.
bool SameFloat(float a, float b)
{
    // Bits decide for ordinary numbers, so +0 and -0 differ. NaNs can have many bit patterns, so
    // they are matched by kind, whatever their sign or payload.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

TEST(Mathf, RoundsTiesToTheEvenNeighbourAndEverythingElseToTheNearest)
{
    // 0.49999997 and 8388609 would go wrong if one half were added in float: the sums round to 1
    // and to 8388610. -0.5 is compared with ==, so the sign of its zero result is not checked.
    const std::pair<float, float> cases[] = {
        {2.5F, 2.0F},   {3.5F, 4.0F},        {-2.5F, -2.0F},           {0.5F, 0.0F},
        {1.5F, 2.0F},   {-0.5F, 0.0F},       {-1.5F, -2.0F},           {2.4999F, 2.0F},
        {-0.6F, -1.0F}, {0.49999997F, 0.0F}, {8388609.0F, 8388609.0F}, {-3.7F, -4.0F},
        {1e10F, 1e10F},
    };
    for (const auto& [value, rounded] : cases)
    {
        EXPECT_EQ(rounded, Mathf::Round(value)) << value;
        // Keeps 1e10 out, since casting it to a 32-bit integer in the test would itself be
        // undefined. Saturation has its own test below.
        if (std::fabs(rounded) < 2e9F)
        {
            EXPECT_EQ(static_cast<std::int32_t>(rounded), Mathf::RoundToInt(value)) << value;
        }
    }
    EXPECT_TRUE(std::isnan(Mathf::Round(kNaN)));
}

TEST(Mathf, ConvertsToIntegersTowardZeroAndSaturatesOutOfRange)
{
    struct Case
    {
        float value;
        std::int32_t ceil, floor, round;
    };
    // 3e9 lies above the largest 32-bit integer, 2147483647, and -3e9 below the smallest. The -1.5
    // row separates the three functions from plain truncation: ceil gives -1, while floor gives -2
    // and so does rounding, by the tie rule.
    const Case cases[] = {
        {-1.5F, -1, -2, -2},
        {1.2F, 2, 1, 1},
        {0.5F, 1, 0, 0},
        {3e9F, kIntMax, kIntMax, kIntMax},
        {-3e9F, kIntMin, kIntMin, kIntMin},
        {kInfinity, kIntMax, kIntMax, kIntMax},
        {kNaN, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ceil, Mathf::CeilToInt(c.value)) << c.value;
        EXPECT_EQ(c.floor, Mathf::FloorToInt(c.value)) << c.value;
        EXPECT_EQ(c.round, Mathf::RoundToInt(c.value)) << c.value;
    }
}

TEST(Mathf, ComparesApproximatelyRelativeToTheLargerMagnitudeWithASmallFloor)
{
    EXPECT_TRUE(SameFloat(std::bit_cast<float>(0x00800000u), Mathf::Epsilon));
    EXPECT_TRUE(OrvexEngine::MathfInternal::IsFlushToZeroEnabled);
    EXPECT_TRUE(SameFloat(std::bit_cast<float>(0x00000001u), OrvexEngine::MathfInternal::FloatMinDenormal));
    struct Case
    {
        float a, b;
        bool approximately;
    };
    // Around 1 the tolerance is about 0.000001, so 1.0000009 passes and 1.000002 fails. Against 0
    // the floor of 8 * Epsilon, about 9.4e-38, takes over: 1e-39 lies under it and 1e-36 above.
    const Case cases[] = {
        {1.0F, 1.0000009F, true},  {1.0F, 1.000002F, false},      {0.0F, 1e-39F, true},       {0.0F, 1e-36F, false},
        {1e6F, 1e6F + 0.5F, true}, {1e6F, 1e6F + 2.0F, false},    {-1.0F, -1.0000009F, true}, {0.0F, -0.0F, true},
        {kNaN, kNaN, false},       {kInfinity, kInfinity, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.approximately, Mathf::Approximately(c.a, c.b)) << c.a << " " << c.b;
        // The same pair swapped, because the relation has to be symmetric.
        EXPECT_EQ(c.approximately, Mathf::Approximately(c.b, c.a)) << c.b << " " << c.a;
    }
}

TEST(Mathf, ScalarRulesAtTheirEdges)
{
    struct Case
    {
        const char* what;
        float result, expected;
    };
    // The results are computed while the table is built and compared in the loop below. Some rows
    // depend on argument order: Min(NaN, 1) is 1 but Min(1, NaN) is NaN, since a failed comparison
    // returns the second argument. LerpAngle(0, 270, 1) ends at -90 and not 270, because the
    // shorter way is backwards and the result is not wrapped.
    const Case cases[] = {
        {"Clamp01(2)", Mathf::Clamp01(2.0F), 1.0F},
        {"Clamp01(-0.1)", Mathf::Clamp01(-0.1F), 0.0F},
        {"Clamp01(NaN)", Mathf::Clamp01(kNaN), kNaN},
        {"Clamp(5, 0, 3)", Mathf::Clamp(5.0F, 0.0F, 3.0F), 3.0F},
        {"Clamp(-1, 0, 3)", Mathf::Clamp(-1.0F, 0.0F, 3.0F), 0.0F},
        {"InverseLerp(5, 5, 7)", Mathf::InverseLerp(5.0F, 5.0F, 7.0F), 0.0F},
        {"InverseLerp(5, 5, NaN)", Mathf::InverseLerp(5.0F, 5.0F, kNaN), 0.0F},
        {"InverseLerp(0, 10, 2.5)", Mathf::InverseLerp(0.0F, 10.0F, 2.5F), 0.25F},
        {"InverseLerp(0, 10, 20)", Mathf::InverseLerp(0.0F, 10.0F, 20.0F), 1.0F},
        {"Lerp(0, 10, 1.5)", Mathf::Lerp(0.0F, 10.0F, 1.5F), 10.0F},
        {"LerpAngle(350, 10, 0.5)", Mathf::LerpAngle(350.0F, 10.0F, 0.5F), 360.0F},
        {"LerpAngle(10, 350, 0.5)", Mathf::LerpAngle(10.0F, 350.0F, 0.5F), 0.0F},
        {"LerpAngle(0, 270, 1)", Mathf::LerpAngle(0.0F, 270.0F, 1.0F), -90.0F},
        {"LerpAngle(0, 180, 1)", Mathf::LerpAngle(0.0F, 180.0F, 1.0F), 180.0F},
        {"Repeat(-340, 360)", Mathf::Repeat(-340.0F, 360.0F), 20.0F},
        {"Repeat(725, 360)", Mathf::Repeat(725.0F, 360.0F), 5.0F},
        {"Sign(0)", Mathf::Sign(0.0F), 1.0F},
        {"Sign(-0)", Mathf::Sign(-0.0F), 1.0F},
        {"Sign(-2)", Mathf::Sign(-2.0F), -1.0F},
        {"Sign(NaN)", Mathf::Sign(kNaN), -1.0F},
        {"Abs(-0)", Mathf::Abs(-0.0F), 0.0F},
        {"Abs(-NaN)", Mathf::Abs(-kNaN), kNaN},
        {"Min(NaN, 1)", Mathf::Min(kNaN, 1.0F), 1.0F},
        {"Min(1, NaN)", Mathf::Min(1.0F, kNaN), kNaN},
        {"Max(NaN, 1)", Mathf::Max(kNaN, 1.0F), 1.0F},
        {"Log(8, 2)", Mathf::Log(8.0F, 2.0F), 3.0F},
        {"Log(1, 0.5)", Mathf::Log(1.0F, 0.5F), 0.0F}, // -0 in double, returned as +0
        {"Pow(2, 0.5)", Mathf::Pow(2.0F, 0.5F), 1.41421354F},
        {"Sin(pi)", Mathf::Sin(3.14159274F), static_cast<float>(std::sin(double(3.14159274F)))},
        {"Cos(0)", Mathf::Cos(0.0F), 1.0F},
        {"Sqrt(-1)", Mathf::Sqrt(-1.0F), kNaN},
        {"Floor(-0.5)", Mathf::Floor(-0.5F), -1.0F},
        {"Ceil(-0.5)", Mathf::Ceil(-0.5F), -0.0F},
    };
    // With == the NaN rows would fail, and the rows expecting a particular zero, such as
    // Ceil(-0.5) or Log(1, 0.5), would prove nothing about its sign.
    for (const Case& c : cases)
        EXPECT_TRUE(SameFloat(c.expected, c.result)) << c.what << " gave " << c.result;

    EXPECT_EQ(kIntMin, Mathf::Abs(kIntMin));
    EXPECT_EQ(7, Mathf::Abs(-7));
    EXPECT_EQ(3, Mathf::Clamp(9, 0, 3));
    EXPECT_EQ(-2, Mathf::Min(-2, 5));
    EXPECT_EQ(5, Mathf::Max(-2, 5));
}

TEST(Mathf, SmoothDampStepsLikeACriticallyDampedSpring)
{
    // A frame of 20 ms towards 10 with smooth time 0.5, computed in single precision.
    float velocity = 0.0F;
    // omega is 4 and x is 0.08, so the factor is about 0.923. temp is -40 * 0.02 = -0.8, which
    // gives a position of 10 - 10.8 * 0.923, about 0.0295, and a velocity of 3.2 * 0.923, about
    // 2.95. The bits below are those two values; reordering the float arithmetic could change
    // them.
    const float step = Mathf::SmoothDamp(0.0F, 10.0F, velocity, 0.5F, kInfinity, 0.02F);
    EXPECT_TRUE(SameFloat(std::bit_cast<float>(0x3CF16E00u), step));
    EXPECT_TRUE(SameFloat(std::bit_cast<float>(0x403D121Du), velocity));

    // A step that would pass the target ends exactly on it, at rest.
    velocity = 100.0F;
    // Without the stop, the velocity of 100 would carry this step to about 8.2, far past the
    // target at 1. The second call mirrors it for a target on the negative side.
    EXPECT_EQ(1.0F, Mathf::SmoothDamp(0.0F, 1.0F, velocity, 1.0F, kInfinity, 0.1F));
    EXPECT_EQ(0.0F, velocity);
    velocity = -100.0F;
    EXPECT_EQ(-1.0F, Mathf::SmoothDamp(0.0F, -1.0F, velocity, 1.0F, kInfinity, 0.1F));
    EXPECT_EQ(0.0F, velocity);

    // A smooth time of 0 or below is 0.0001.
    for (float smoothTime : {0.0F, -3.0F})
    {
        float shortVelocity = 0.5F;
        float floorVelocity = 0.5F;
        // The time step is tiny so that x is 2 / 0.0001 * 0.000001 = 0.02 and the step falls well
        // short of the target. A longer one could end on the target in both calls and hide a
        // difference.
        const float shortStep = Mathf::SmoothDamp(0.0F, 10.0F, shortVelocity, smoothTime, kInfinity, 1e-6F);
        const float floorStep = Mathf::SmoothDamp(0.0F, 10.0F, floorVelocity, 0.0001F, kInfinity, 1e-6F);
        EXPECT_TRUE(SameFloat(floorStep, shortStep)) << smoothTime;
        EXPECT_TRUE(SameFloat(floorVelocity, shortVelocity)) << smoothTime;
    }

    // The speed limit clamps how far the target is taken to be: 2 per smooth time.
    float limitedVelocity = 0.0F;
    float nearVelocity = 0.0F;
    // The distance of 100 is cut to maxSpeed * smoothTime = 2, so the step has to match, bit for
    // bit, an unlimited one towards 2.
    const float limited = Mathf::SmoothDamp(0.0F, 100.0F, limitedVelocity, 1.0F, 2.0F, 0.1F);
    const float near = Mathf::SmoothDamp(0.0F, 2.0F, nearVelocity, 1.0F, kInfinity, 0.1F);
    EXPECT_TRUE(SameFloat(near, limited));
    EXPECT_TRUE(SameFloat(nearVelocity, limitedVelocity));
}

// Scripts reach Mathf through its registered methods: overloads by parameter types, the velocity
// by reference.
TEST(Mathf, RegisteredMethodsRunTheRules)
{
    Kestro::Class* mathf = Kestro::ClassOf<Mathf*>();
    ASSERT_NE(nullptr, mathf);
    float value = 2.5F;
    void* roundArguments[] = {&value};
    // The method is looked up by name and argument count, each argument is passed as a pointer to
    // its value, and the float result comes back boxed.
    Kestro::Object* rounded = Kestro::Invoke(mathf->FindMethod("Round", 1), nullptr, roundArguments, nullptr);
    ASSERT_NE(nullptr, rounded);
    EXPECT_EQ(2.0F, Kestro::UnboxAs<float>(rounded));

    float current = 0.0F, target = 1.0F, velocity = 100.0F, smoothTime = 1.0F, maxSpeed = kInfinity, deltaTime = 0.1F;
    // velocity is passed by address like the others, but its parameter is a reference, so the call
    // writes the new velocity into the local variable checked at the end.
    void* dampArguments[] = {&current, &target, &velocity, &smoothTime, &maxSpeed, &deltaTime};
    Kestro::Object* damped = Kestro::Invoke(mathf->FindMethod("SmoothDamp", 6), nullptr, dampArguments, nullptr);
    ASSERT_NE(nullptr, damped);
    EXPECT_EQ(1.0F, Kestro::UnboxAs<float>(damped));
    EXPECT_EQ(0.0F, velocity);
}

// Copies the generator's whole state before each test and writes it back afterwards, so seeding
// here does not change the draws that other code in the process gets.
class RandomDraws : public ::testing::Test
{
protected:
    void SetUp() override { m_Saved = GetGlobalRandom(); }
    void TearDown() override { GetGlobalRandom() = m_Saved; }

    // A state whose next draw has the given new w: x = 0 makes the step w ^ (w >> 19).
    static void SetStateBeforeDraw(UInt32 w)
    {
        Rand& random = GetGlobalRandom();
        random.x = 0;
        // With x at 0 the next draw depends on w alone, so the values of y and z do not matter for
        // it.
        random.y = 1;
        random.z = 2;
        random.w = w;
    }

    Rand m_Saved;
};

TEST_F(RandomDraws, AFixedSeedFollowsTheXorshiftSequence)
{
    // Range(int.MinValue, int.MaxValue) hands out each word offset by 2^31.
    GetGlobalRandom().SetSeed(12345);
    // The offset wraps in 32 bits, so subtracting 0x80000000 from the unsigned result recovers the
    // word itself.
    for (UInt32 word : {0x294B1DECu, 0xDAF324CCu, 0x2144297Fu, 0x52F52EA2u})
        EXPECT_EQ(word, static_cast<UInt32>(Random::Range(kIntMin, kIntMax)) - 0x80000000u);

    // Seeding again restarts the sequence, so the faces come from the words above and agree with 1
    // + word % 6: 0x294B1DEC is divisible by 6 and gives 1, 0xDAF324CC leaves 2 and gives 3.
    GetGlobalRandom().SetSeed(12345);
    for (std::int32_t face : {1, 3, 6, 5, 4, 2, 6, 5})
        EXPECT_EQ(face, Random::Range(1, 7));

    // min * r + max * (1 - r) in single precision.
    GetGlobalRandom().SetSeed(12345);
    for (UInt32 bits : {0x3D86A610u, 0xBFBFB801u, 0x3EACC20Cu})
        EXPECT_TRUE(SameFloat(std::bit_cast<float>(bits), Random::Range(-2.0F, 3.0F)));
}

TEST_F(RandomDraws, IntegerRangesExcludeTheirUpperEndAndAnEmptyRangeDrawsNothing)
{
    GetGlobalRandom().SetSeed(7);
    const Rand before = GetGlobalRandom();
    // An empty range returns its bound without a draw; the unchanged x and w show that the
    // generator stood still.
    EXPECT_EQ(3, Random::Range(3, 3));
    EXPECT_EQ(before.x, GetGlobalRandom().x);
    EXPECT_EQ(before.w, GetGlobalRandom().w);

    std::set<std::int32_t> reversed;
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(0, Random::Range(0, 1));
        // With the bounds reversed the draw runs from max + 1 = 3 to min = 5, so 2 is the excluded
        // end. The fixed seed makes the 200 draws the same on each run, so finding all three
        // values is not left to chance.
        reversed.insert(Random::Range(5, 2));
    }
    EXPECT_EQ((std::set<std::int32_t>{3, 4, 5}), reversed);
    // Shows that the loop did advance the generator, in contrast to the empty range above.
    EXPECT_NE(before.w, GetGlobalRandom().w);
}

TEST_F(RandomDraws, TheFloatRangeReachesBothEnds)
{
    // Low 23 bits all zero: r = 0 gives max.
    SetStateBeforeDraw(0);
    EXPECT_EQ(1.0F, Random::Range(0.0F, 1.0F));
    // Low 23 bits all one: r rounds to exactly 1 and gives min.
    SetStateBeforeDraw(0x7FFFF0u);
    EXPECT_EQ(0.0F, Random::Range(0.0F, 1.0F));
    // The draw above moved the state on, so it has to be set again to get the same word. With r at
    // 1 the result is -2 * 1 + 3 * 0 = -2.
    SetStateBeforeDraw(0x7FFFF0u);
    EXPECT_EQ(-2.0F, Random::Range(-2.0F, 3.0F));
}
} // namespace MathfTests

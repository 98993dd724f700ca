/*
 * Runs the reset, clear, accumulate, finish, layer and copy functions on samples built from one
 * seeded pattern, and compares the seven blended transforms, the velocities and the human scalars
 * with expected values. Two seeds give different translations, rotations, velocities and foot
 * rates, which shows the sample a field was taken from. The mixing tests keep one order: clear,
 * accumulate once per source, then finish with the weight sum. Byte comparisons stand where a
 * transform must be copied or left untouched.
 */
#include "Runtime/Kinovar/MotionSampleBlending.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// Spreads the seed over the fields so that the transforms of one sample differ too. Seed 2 gives
// leftFootX, the fifth transform (k = 5), the translation (10, 1, 5) and the angle 0.2 * 5 * 2 =
// 2.
MotionSample MakeSample(float seed)
{
    MotionSample s;
    // Zeroes the padding as well, since the layer test compares whole samples byte by byte, and
    // gives a value to the fields that MotionSampleReset leaves alone.
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    MotionSampleReset(s);
    s.deltaTime = 0.1F * seed;
    s.velocity = F4(seed, 2.0F, -1.0F, 0.0F);
    s.angularVelocity = F4(0.0F, 0.5F * seed, 0.0F, 0.0F);
    xform* all[] = {&s.motionX, &s.motionStartX, &s.motionStopX, &s.rootX, &s.leftFootX, &s.rightFootX, &s.targetX};
    float k = 1.0F;
    for (xform* x : all)
    {
        x->t = F4(k * seed, 1.0F, k, 0.0F);
        x->q = AxisAngle(0.0F, 0.6F, 0.8F, 0.2F * k * seed);
        // The y scale of 2 shows whether a reset or a clear really writes the scale back to one.
        x->s = F4(1.0F, 2.0F, 1.0F, 1.0F);
        k += 1.0F;
    }
    // A value that depends on the seed, so that an unwanted write to this unblended field can be
    // noticed.
    s.previousMotionX = s.motionX;
    s.positionYWeight = 0.8F;
    s.positionXZWeight = 0.6F;
    for (int i = 0; i < 4; ++i)
        s.footRates[i] = seed * float(i + 1);
    return s;
}

HumanPoseFieldMask FullMask()
{
    HumanPoseFieldMask mask;
    InitFullHumanPoseFieldMask(mask);
    return mask;
}

// Maps 0 to 6 to the blended transforms, leaving out previousMotionX. The index is not checked,
// and the reference points into s, so s must outlive it.
const xform& Field(const MotionSample& s, int i)
{
    const xform* all[] = {&s.motionX,   &s.motionStartX, &s.motionStopX, &s.rootX,
                          &s.leftFootX, &s.rightFootX,   &s.targetX};
    return *all[i];
}
} // namespace

// q and -q are the same rotation, but 0.5 * q + 0.5 * -q is zero, which would finish as the
// identity. The test passes only if accumulation brings the second source to the sign of the sum
// so far.
TEST(MotionSampleBlending, OppositeRotationsAddUpInOneHemisphere)
{
    const MotionSample a = MakeSample(1.0F);
    MotionSample b = a;
    // The const_cast is allowed because b itself is not const; Field only adds the const.
    for (int i = 0; i < 7; ++i)
        const_cast<xform&>(Field(b, i)).q = -Field(a, i).q;
    // Starts from unrelated values, so that anything the clear leaves behind would spoil the sums.
    MotionSample mix = MakeSample(5.0F);
    MotionSampleClearForBlend(mix);
    MotionSampleAccumulate(mix, a, 0.5F, true, true, FullMask());
    MotionSampleAccumulate(mix, b, 0.5F, true, true, FullMask());
    MotionSampleFinishBlend(mix, true, true, FullMask(), 1.0F);
    for (int i = 0; i < 7; ++i)
        ExpectNear4(Field(a, i).q, Field(mix, i).q, 1e-5F);
    ExpectNear4(a.velocity, mix.velocity, 1e-6F);
    EXPECT_NEAR(0.8F, mix.positionYWeight, 1e-6F);
    EXPECT_EQ(a.footRates[3], mix.footRates[3]); // the larger, not a weighted sum
}

// With weight and sum 0.5 a rotation becomes 0.5 * q plus (0, 0, 0, 0.5), normalised, while
// translations and velocities simply stay halved. positionYWeight goes 0.8 * 0.5 = 0.4 and then
// 0.4 / 0.5 = 0.8. With sum 0 the rotation is the identity alone.
TEST(MotionSampleBlending, AShortWeightSumFillsUpWithTheIdentity)
{
    const MotionSample a = MakeSample(1.0F);
    const struct
    {
        float weight, sum;
    } cases[] = {{1.0F, 1.0F}, {0.5F, 0.5F}, {0.0F, 0.0F}};
    for (const auto& c : cases)
    {
        MotionSample mix = MakeSample(3.0F);
        const float deltaTime = mix.deltaTime;
        MotionSampleClearForBlend(mix);
        MotionSampleAccumulate(mix, a, c.weight, true, true, FullMask());
        MotionSampleFinishBlend(mix, true, true, FullMask(), c.sum);
        for (int i = 0; i < 7; ++i)
        {
            // The plain addition needs no sign change, because even the largest angle, 1.4 for the
            // seventh transform, leaves w positive.
            ExpectNear4(Normalize(Field(a, i).q * c.weight + F4(0, 0, 0, 1.0F - c.sum)), Field(mix, i).q, 1e-5F);
            ExpectNear4(Field(a, i).t * c.weight, Field(mix, i).t, 1e-6F);
        }
        ExpectNear4(a.velocity * c.weight, mix.velocity, 1e-6F);
        // The weights are divided by the sum; without any weight they stay as accumulated.
        EXPECT_NEAR(c.sum > 0.0F ? 0.8F : 0.0F, mix.positionYWeight, 1e-6F) << c.sum;
        EXPECT_NEAR(c.sum > 0.0F ? 0.6F : 0.0F, mix.positionXZWeight, 1e-6F) << c.sum;
        EXPECT_EQ(deltaTime, mix.deltaTime);
    }
}

// The motion group is held back by its flag, the root and foot groups by the empty mask. The
// velocities need the motion flag or the root bit and get neither.
TEST(MotionSampleBlending, GroupsThatReceiveNoWeightEndAsIdentity)
{
    // A mixer whose mask leaves out the root and the feet: those groups were cleared to a zero
    // rotation and never accumulated; they finish as the identity, not as an unnormalisable zero.
    HumanPoseFieldMask mask = {{0, 0, 0}};
    const MotionSample a = MakeSample(1.0F);
    MotionSample mix = MakeSample(2.0F);
    MotionSampleClearForBlend(mix);
    MotionSampleAccumulate(mix, a, 1.0F, false, true, mask);
    MotionSampleFinishBlend(mix, false, true, mask, 1.0F);
    for (int i = 0; i < 7; ++i)
    {
        const xform& x = Field(mix, i);
        ExpectNear4(F4(0, 0, 0, 1), x.q, 0.0F);
        ExpectNear4(F4(0, 0, 0, 0), x.t, 0.0F);
        ExpectNear4(F4(1, 1, 1, 1), x.s, 0.0F);
    }
    // The human scalars still took part.
    EXPECT_NEAR(0.6F, mix.positionXZWeight, 1e-6F);
    // The rates start from 0 after the clear, so the maximum returns the source's rate 3 unchanged
    // and an exact comparison holds.
    EXPECT_EQ(a.footRates[2], mix.footRates[2]);
    ExpectNear4(F4(0, 0, 0, 0), mix.velocity, 0.0F);

    // Only the left foot: it blends, the right foot stays cleared and ends as the identity.
    SetMaskBit(mask, kMaskFirstGoalBit + kLeftFootGoal, true);
    MotionSample feet = MakeSample(2.0F);
    MotionSampleClearForBlend(feet);
    MotionSampleAccumulate(feet, a, 1.0F, false, true, mask);
    MotionSampleFinishBlend(feet, false, true, mask, 1.0F);
    ExpectNear4(a.leftFootX.q, feet.leftFootX.q, 1e-5F);
    ExpectNear4(F4(0, 0, 0, 1), feet.rightFootX.q, 0.0F);
}

// From weight 1 on a layer replaces the values: interpolating with 1.5 would overshoot the layer.
// Foot rates then come down from 4, 8, 12, 16 to 1, 2, 3, 4, whereas below weight 1 the larger
// rate wins.
TEST(MotionSampleBlending, LayersCopyFromWeightOneAndKeepEverythingButFootRatesAtZero)
{
    const MotionSample layer = MakeSample(1.0F);
    for (float weight : {1.0F, 1.5F})
    {
        MotionSample out = MakeSample(4.0F);
        const float deltaTime = out.deltaTime;
        MotionSampleLayer(out, layer, weight, true, true, FullMask());
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(0, std::memcmp(&Field(layer, i), &Field(out, i), sizeof(xform))) << i;
        EXPECT_EQ(0, std::memcmp(layer.footRates, out.footRates, sizeof(out.footRates))); // no maximum
        EXPECT_EQ(deltaTime, out.deltaTime);
    }

    const MotionSample start = MakeSample(4.0F);
    MotionSample unchanged = start;
    MotionSample strong = MakeSample(9.0F);
    MotionSampleLayer(unchanged, strong, 0.0F, true, true, FullMask());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(strong.footRates[i], unchanged.footRates[i]); // 9 > 4: the maximum
    // Puts back the one field that may change at weight 0, so that a single comparison covers all
    // the rest, deltaTime and previousMotionX included.
    std::memcpy(unchanged.footRates, start.footRates, sizeof(start.footRates));
    EXPECT_EQ(0, std::memcmp(&start, &unchanged, sizeof(MotionSample)));

    MotionSample half = start;
    MotionSampleLayer(half, layer, 0.25F, true, true, FullMask());
    // Traced for x: the velocity goes from 4 to 4 + (1 - 4) * 0.25 = 3.25, and the root
    // translation from 16 to 16 + (4 - 16) * 0.25 = 13.
    ExpectNear4(start.velocity + (layer.velocity - start.velocity) * 0.25F, half.velocity, 1e-6F);
    ExpectNear4(start.rootX.t + (layer.rootX.t - start.rootX.t) * 0.25F, half.rootX.t, 1e-6F);
    EXPECT_NEAR(start.positionYWeight + 0.25F * (layer.positionYWeight - start.positionYWeight), half.positionYWeight,
                1e-6F);
    // The layer's rate 1 is below the present 4, so the maximum keeps 4 exactly.
    EXPECT_EQ(start.footRates[0], half.footRates[0]);
}

// Uses the copy because it does no arithmetic: each field must equal either the source or the
// start.
TEST(MotionSampleBlending, FlagsAndMaskChooseTheFields)
{
    const MotionSample source = MakeSample(1.0F);
    const MotionSample start = MakeSample(2.0F);
    HumanPoseFieldMask full = FullMask();

    // Without the human flag no human field changes.
    MotionSample generic = start;
    // The mask is full here, so only the missing human flag can keep the human fields from
    // changing.
    MotionSampleCopy(generic, source, true, false, full);
    EXPECT_EQ(0, std::memcmp(&source.motionX, &generic.motionX, sizeof(xform)));
    EXPECT_EQ(0, std::memcmp(&start.rootX, &generic.rootX, sizeof(xform)));
    EXPECT_EQ(0, std::memcmp(&start.leftFootX, &generic.leftFootX, sizeof(xform)));
    EXPECT_EQ(start.positionXZWeight, generic.positionXZWeight);
    EXPECT_EQ(start.footRates[1], generic.footRates[1]);
    ExpectNear4(source.velocity, generic.velocity, 0.0F);

    // Human data without the root bit: the feet and scalars, no common fields.
    HumanPoseFieldMask feet = {{0, 0, 0}};
    SetMaskBit(feet, kMaskFirstGoalBit + kRightFootGoal, true);
    MotionSample human = start;
    MotionSampleCopy(human, source, false, true, feet);
    EXPECT_EQ(0, std::memcmp(&source.rightFootX, &human.rightFootX, sizeof(xform)));
    EXPECT_EQ(0, std::memcmp(&start.leftFootX, &human.leftFootX, sizeof(xform)));
    EXPECT_EQ(0, std::memcmp(&start.targetX, &human.targetX, sizeof(xform)));
    // The velocity stays because neither the motion flag nor mask bit 0 is set; in the copy above
    // the motion flag alone was enough.
    ExpectNear4(start.velocity, human.velocity, 0.0F);
    EXPECT_EQ(source.positionXZWeight, human.positionXZWeight);
    EXPECT_EQ(0, std::memcmp(&start.motionX, &human.motionX, sizeof(xform)));
    EXPECT_EQ(0, std::memcmp(&start.previousMotionX, &human.previousMotionX, sizeof(xform)));

    MotionSample reset = start;
    MotionSampleReset(reset);
    EXPECT_EQ(0.0F, reset.deltaTime);
    EXPECT_EQ(0, std::memcmp(&start.previousMotionX, &reset.previousMotionX, sizeof(xform)));
    EXPECT_EQ(start.footRates[2], reset.footRates[2]);
    const xform identity = IdentityXform();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(0, std::memcmp(&identity, &Field(reset, i), sizeof(xform)));
}

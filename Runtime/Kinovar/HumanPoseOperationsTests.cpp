/*
 * Checks the pose operations on synthetic poses whose fields are simple functions of a seed, so a
 * value landing in the wrong slot shows up. Destinations usually start from a second seed, which
 * exposes both stale data that should have been overwritten and fields that should have survived.
 * Shared helpers compare values, transforms and the untouched fields separately. A tolerance of 0
 * is used where an operation only copies, clears or flips signs, and a small one where rotations
 * are normalised or values are summed.
 */
#include "Runtime/Kinovar/HumanPoseOperations.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// A pose with every field distinct: transforms, values and the fields no operation touches.
HumanPose MakeDistinctPose(float seed)
{
    // InitHumanPose comes first because not every field is set below; the root's scale, for one,
    // keeps its initial value.
    HumanPose pose;
    InitHumanPose(pose);
    pose.m_RootX.t = F4(0.3F * seed, 1.1F, -0.4F, 0.0F);
    pose.m_RootX.q = Normalize(F4(0.1F, 0.2F * seed, -0.3F, 0.9F));
    for (int g = 0; g < kGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = F4(0.1F * float(g + 1), -0.2F * seed, 0.05F * float(g), 0.0F);
        // Each goal turns by its own angle, so exchanged goals are told apart. A negative seed
        // turns them the other way.
        goal.m_X.q = Normalize(AxisAngle(0.6F, 0.0F, 0.8F, 0.3F * float(g + 1) * seed));
        goal.m_X.s = F4(1.0F, 1.0F, 1.0F, 1.0F);
        goal.m_WeightT = 0.25F * float(g);
        goal.m_WeightR = 0.5F;
        goal.m_HintT = F4(float(g), 2.0F, 3.0F, 0.0F);
        goal.m_HintWeightT = 0.75F;
    }
    // With seed 1 muscle 5 holds 0.06, with seed -2 it holds -0.12, so the origin of a result can
    // be read from its value.
    for (int m = 0; m < kMuscleCount; ++m)
        pose.m_DoFArray[m] = seed * 0.01F * float(m + 1);
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = seed * 0.02F * float(i + 1);
        // Opposite sign and another factor than the left hand, so a copy from the wrong hand
        // cannot pass unnoticed.
        pose.m_RightHandPose.m_DoFArray[i] = -seed * 0.03F * float(i + 1);
    }
    for (int k = 0; k < kTDoFCount; ++k)
        pose.m_TDoFArray[k] = F4(0.01F * float(k), seed, -0.02F * float(k), 0.5F);
    pose.m_LookAtPosition = F4(1, 2, 3, 0);
    pose.m_LookAtWeight = F4(0.1F, 0.2F, 0.3F, 0.4F);
    pose.m_LeftHandPose.m_Grab = 0.6F;
    return pose;
}

// The fields no pose operation reads or writes.
void ExpectUntouchedFields(const HumanPose& expected, const HumanPose& actual)
{
    // The span of two float4 takes in m_LookAtWeight as well, which requires that field to follow
    // m_LookAtPosition directly.
    EXPECT_EQ(0, std::memcmp(&expected.m_LookAtPosition, &actual.m_LookAtPosition, sizeof(float4) * 2));
    for (int g = 0; g < kGoalCount; ++g)
    {
        EXPECT_EQ(expected.m_GoalArray[g].m_WeightT, actual.m_GoalArray[g].m_WeightT);
        EXPECT_EQ(expected.m_GoalArray[g].m_WeightR, actual.m_GoalArray[g].m_WeightR);
        EXPECT_EQ(expected.m_GoalArray[g].m_HintWeightT, actual.m_GoalArray[g].m_HintWeightT);
        EXPECT_EQ(0, std::memcmp(&expected.m_GoalArray[g].m_HintT, &actual.m_GoalArray[g].m_HintT, sizeof(float4)));
    }
    EXPECT_EQ(expected.m_LeftHandPose.m_Grab, actual.m_LeftHandPose.m_Grab);
}

// A tolerance of 0 asks for equal values but still lets -0 match +0, which matters after sign
// flips and multiplications by 0.
void ExpectSameValues(const HumanPose& expected, const HumanPose& actual, float tolerance)
{
    for (int m = 0; m < kMuscleCount; ++m)
        EXPECT_NEAR(expected.m_DoFArray[m], actual.m_DoFArray[m], tolerance) << "muscle " << m;
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        EXPECT_NEAR(expected.m_LeftHandPose.m_DoFArray[i], actual.m_LeftHandPose.m_DoFArray[i], tolerance);
        EXPECT_NEAR(expected.m_RightHandPose.m_DoFArray[i], actual.m_RightHandPose.m_DoFArray[i], tolerance);
    }
    for (int k = 0; k < kTDoFCount; ++k)
        ExpectNear4(expected.m_TDoFArray[k], actual.m_TDoFArray[k], tolerance);
}

// Rotations are compared as plain float4, so -q does not pass for q although it is the same
// rotation. Callers have to expect the right sign too.
void ExpectSameTransforms(const HumanPose& expected, const HumanPose& actual, float tolerance)
{
    const xform* e[] = {&expected.m_RootX, &expected.m_GoalArray[0].m_X, &expected.m_GoalArray[1].m_X,
                        &expected.m_GoalArray[2].m_X, &expected.m_GoalArray[3].m_X};
    const xform* a[] = {&actual.m_RootX, &actual.m_GoalArray[0].m_X, &actual.m_GoalArray[1].m_X,
                        &actual.m_GoalArray[2].m_X, &actual.m_GoalArray[3].m_X};
    for (int i = 0; i < 5; ++i)
    {
        ExpectNear4(e[i]->t, a[i]->t, tolerance);
        ExpectNear4(e[i]->q, a[i]->q, tolerance);
        ExpectNear4(e[i]->s, a[i]->s, tolerance);
    }
}

bool IsIdentity(const xform& x)
{
    const xform identity = IdentityXform();
    // A comparison of bytes is stricter than one of values: a -0 in any component fails. It suits
    // fields that were assigned IdentityXform() directly.
    return std::memcmp(&identity, &x, sizeof(xform)) == 0;
}
} // namespace

TEST(HumanPoseOperations, MaskedCopyWithTheFullMaskCopiesWhatCopyCopies)
{
    const HumanPose source = MakeDistinctPose(1.0F);
    HumanPose expected = MakeDistinctPose(-2.0F);
    // Both destinations start from the same pose, so the memcmp over the whole struct below can
    // also cover the fields that neither copy writes.
    HumanPose actual = expected;
    const HumanPose before = expected;
    CopyHumanPose(&expected, &source, false);
    HumanPoseFieldMask full;
    InitFullHumanPoseFieldMask(full);
    CopyHumanPoseMasked(&actual, &source, &full);
    EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(HumanPose)));
    ExpectUntouchedFields(before, actual);
    ExpectSameValues(source, actual, 0.0F);
    ExpectSameTransforms(source, actual, 0.0F);

    // valuesOnly leaves the transforms.
    HumanPose valuesOnly = before;
    CopyHumanPose(&valuesOnly, &source, true);
    ExpectSameValues(source, valuesOnly, 0.0F);
    ExpectSameTransforms(before, valuesOnly, 0.0F);
}

TEST(HumanPoseOperations, MaskedCopyFillsClearedFieldsWithNeutralValues)
{
    const HumanPose source = MakeDistinctPose(1.0F);
    HumanPose destination = MakeDistinctPose(-2.0F);
    const HumanPose before = destination;
    // One bit from each kind of field except the root, which stays clear: a single muscle, a goal,
    // a whole hand and a translation DoF.
    HumanPoseFieldMask mask = {{0, 0, 0}};
    SetMaskBit(mask, kMaskFirstMuscleBit + 5, true);
    SetMaskBit(mask, kMaskFirstGoalBit + kRightHandGoal, true);
    SetMaskBit(mask, kMaskRightHandBit, true);
    SetMaskBit(mask, kMaskFirstTDoFBit + 6, true);
    CopyHumanPoseMasked(&destination, &source, &mask);

    EXPECT_TRUE(IsIdentity(destination.m_RootX));
    for (int g = 0; g < kRightHandGoal; ++g)
        EXPECT_TRUE(IsIdentity(destination.m_GoalArray[g].m_X)) << g;
    EXPECT_EQ(0, std::memcmp(&source.m_GoalArray[kRightHandGoal].m_X, &destination.m_GoalArray[kRightHandGoal].m_X,
                             sizeof(xform)));
    // Muscle 5 must change from -0.12 to the source's 0.06; the other muscles must become exactly
    // 0 rather than keep their old values.
    for (int m = 0; m < kMuscleCount; ++m)
        EXPECT_EQ(m == 5 ? source.m_DoFArray[m] : 0.0F, destination.m_DoFArray[m]) << m;
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        // The left hand's bit is clear, so its fingers are zeroed while the right hand's 20 values
        // all come through on one bit.
        EXPECT_EQ(0.0F, destination.m_LeftHandPose.m_DoFArray[i]);
        EXPECT_EQ(source.m_RightHandPose.m_DoFArray[i], destination.m_RightHandPose.m_DoFArray[i]);
    }
    for (int k = 0; k < kTDoFCount; ++k)
        ExpectNear4(k == 6 ? source.m_TDoFArray[k] : F4(0, 0, 0, 0), destination.m_TDoFArray[k], 0.0F);
    // Compared with the old destination, not the source: a cleared mask does not reset these
    // fields.
    ExpectUntouchedFields(before, destination);

    // Clearing the unmasked fields of the source in place gives the same.
    HumanPose cleared = source;
    // Starting from the source, its masked fields are already in place, so clearing the rest has
    // to reach the same values and transforms as the masked copy.
    ClearUnmaskedHumanPose(&cleared, &mask);
    ExpectSameValues(destination, cleared, 0.0F);
    ExpectSameTransforms(destination, cleared, 0.0F);
}

TEST(HumanPoseOperations, MirroringTwiceGivesThePoseBack)
{
    const HumanPose original = MakeDistinctPose(1.0F);
    HumanPose pose = original;
    MirrorHumanPose(&pose);

    // Sides exchanged, signs of the left-right muscles changed.
    EXPECT_EQ(original.m_DoFArray[kSpineFrontBack], pose.m_DoFArray[kSpineFrontBack]);
    EXPECT_EQ(-original.m_DoFArray[kHeadTurnLeftRight], pose.m_DoFArray[kHeadTurnLeftRight]);
    // An eye muscle changes sign in its own slot; it is not exchanged with the other eye.
    EXPECT_EQ(-original.m_DoFArray[kLeftEyeInOut], pose.m_DoFArray[kLeftEyeInOut]);
    // Limb muscles change sides with their sign unchanged, even one whose name says in and out.
    EXPECT_EQ(original.m_DoFArray[kRightUpperLegTwistInOut], pose.m_DoFArray[kLeftUpperLegTwistInOut]);
    EXPECT_EQ(original.m_DoFArray[kLeftHandInOut], pose.m_DoFArray[kRightHandInOut]);
    EXPECT_EQ(original.m_RightHandPose.m_DoFArray[3], pose.m_LeftHandPose.m_DoFArray[3]);
    // Translation DoFs and goals do both: they change sides and have x negated.
    EXPECT_EQ(-original.m_TDoFArray[kRightShoulderTDoF].x, pose.m_TDoFArray[kLeftShoulderTDoF].x);
    EXPECT_EQ(-original.m_RootX.t.x, pose.m_RootX.t.x);
    EXPECT_EQ(-original.m_GoalArray[kRightFootGoal].m_X.t.x, pose.m_GoalArray[kLeftFootGoal].m_X.t.x);
    ExpectUntouchedFields(original, pose);

    MirrorHumanPose(&pose);
    // Values and translations come back bit for bit; rotations up to the renormalisation.
    ExpectSameValues(original, pose, 0.0F);
    // Two sign flips per component cancel exactly and the root is never normalised, so even its
    // bytes must match.
    EXPECT_EQ(0, std::memcmp(&original.m_RootX, &pose.m_RootX, sizeof(xform)));
    for (int g = 0; g < kGoalCount; ++g)
    {
        ExpectNear4(original.m_GoalArray[g].m_X.t, pose.m_GoalArray[g].m_X.t, 0.0F);
        // The signs of the quaternions must return as well: the two frame corrections together
        // multiply to +1, not -1. Only the two normalisations leave rounding behind.
        ExpectNear4(original.m_GoalArray[g].m_X.q, pose.m_GoalArray[g].m_X.q, 5e-7F);
    }
}

// With an identity rotation the reflection changes nothing, so each goal shows its frame
// correction by itself: a half turn about y for the feet, about z for the hands. The root has no
// correction and remains the identity.
TEST(HumanPoseOperations, MirroredIdentityGoalsTurnInsideOut)
{
    HumanPose pose;
    InitHumanPose(pose);
    MirrorHumanPose(&pose);
    ExpectNear4(F4(0, 1, 0, 0), pose.m_GoalArray[kLeftFootGoal].m_X.q, 1e-6F);
    ExpectNear4(F4(0, 1, 0, 0), pose.m_GoalArray[kRightFootGoal].m_X.q, 1e-6F);
    ExpectNear4(F4(0, 0, 1, 0), pose.m_GoalArray[kLeftHandGoal].m_X.q, 1e-6F);
    ExpectNear4(F4(0, 0, 1, 0), pose.m_GoalArray[kRightHandGoal].m_X.q, 1e-6F);
    ExpectNear4(F4(0, 0, 0, 1), pose.m_RootX.q, 0.0F);
}

TEST(HumanPoseOperations, BlendAccumulatesInOneHemisphereAndFillsUpWithIdentity)
{
    const HumanPose source = MakeDistinctPose(1.0F);
    HumanPose flipped = source;
    // Both poses describe the same orientations; only the signs of the quaternions differ, so any
    // difference in the blend comes from the handling of hemispheres.
    flipped.m_RootX.q = -source.m_RootX.q;
    for (HumanGoal& goal : flipped.m_GoalArray)
        goal.m_X.q = -goal.m_X.q;

    // q then -q at one half each: q, not a zero rotation.
    HumanPose mix = MakeDistinctPose(3.0F);
    const HumanPose before = mix;
    ClearHumanPoseForBlend(&mix);
    AccumulateHumanPose(&mix, &source, 0.5F);
    // The sum holds 0.5 q, so -q is flipped back and the total is q. Added as it is, it would
    // cancel to zero and finish as the identity.
    AccumulateHumanPose(&mix, &flipped, 0.5F);
    float sum = 1.0F;
    FinishHumanPoseBlend(&mix, &sum);
    ExpectNear4(source.m_RootX.q, mix.m_RootX.q, 1e-5F);
    for (int g = 0; g < kGoalCount; ++g)
        ExpectNear4(source.m_GoalArray[g].m_X.q, mix.m_GoalArray[g].m_X.q, 1e-5F);
    ExpectSameValues(source, mix, 1e-6F);
    ExpectUntouchedFields(before, mix);

    const struct
    {
        float weight, sum;
    } cases[] = {{1.0F, 1.0F}, {0.5F, 0.5F}, {0.0F, 0.0F}};
    // Each case has one input whose weight is the whole sum: the full source, an even mix with the
    // identity, and no share at all, which must give the identity rotation.
    for (const auto& c : cases)
    {
        HumanPose blend;
        InitHumanPose(blend);
        ClearHumanPoseForBlend(&blend);
        AccumulateHumanPose(&blend, &source, c.weight);
        FinishHumanPoseBlend(&blend, &c.sum);
        const float4 expected = Normalize(source.m_RootX.q * c.weight + F4(0, 0, 0, 1.0F - c.sum));
        ExpectNear4(expected, blend.m_RootX.q, 1e-5F);
        // Values are not made up to full weight: muscle 10 is 0.11 in the source and must be 0.055
        // at weight 0.5.
        EXPECT_NEAR(c.weight * source.m_DoFArray[10], blend.m_DoFArray[10], 1e-6F);
        ExpectNear4(source.m_GoalArray[1].m_X.t * c.weight, blend.m_GoalArray[1].m_X.t, 1e-6F);
        ExpectNear4(F4(1, 1, 1, 1), blend.m_GoalArray[1].m_X.s, 0.0F);
    }
}

TEST(HumanPoseOperations, ABlendThatReceivedNoRotationFinishesAtTheIdentity)
{
    // A weight sum of 1 adds no identity share to rotations that stayed at zero.
    HumanPose blend;
    InitHumanPose(blend);
    ClearHumanPoseForBlend(&blend);
    // This sum leaves an identity share of 0, so the rotations are still exactly zero when they
    // are normalised and only the zero-length case can supply the result. It returns a constant,
    // hence the tolerance of 0 below.
    const float sum = 1.0F;
    FinishHumanPoseBlend(&blend, &sum);
    ExpectNear4(F4(0, 0, 0, 1), blend.m_RootX.q, 0.0F);
    ExpectNear4(F4(0, 0, 0, 1), blend.m_GoalArray[3].m_X.q, 0.0F);
}

TEST(HumanPoseOperations, OverrideBlendsOnlyMaskedFieldsAndOnlyForPositiveWeights)
{
    const HumanPose source = MakeDistinctPose(1.0F);
    const HumanPose start = MakeDistinctPose(-1.5F);
    HumanPoseFieldMask full;
    InitFullHumanPoseFieldMask(full);

    // Both layer functions run one after the other on the same pose, and not a single byte may
    // change, including rotations that a needless normalisation would disturb.
    for (float weight : {0.0F, -1.0F})
    {
        HumanPose pose = start;
        OverrideHumanPose(&pose, &source, weight, &full);
        AddHumanPoseLayer(&pose, &source, weight, &full);
        EXPECT_EQ(0, std::memcmp(&start, &pose, sizeof(HumanPose))) << weight;
    }

    HumanPoseFieldMask mask = {{0, 0, 0}};
    SetMaskBit(mask, kMaskRootBit, true);
    SetMaskBit(mask, kMaskFirstMuscleBit + 7, true);
    SetMaskBit(mask, kMaskLeftHandBit, true);
    HumanPose copied = start;
    // A weight of 1 takes the copying branch, which is why the root can be compared by bytes.
    OverrideHumanPose(&copied, &source, 1.0F, &mask);
    EXPECT_EQ(0, std::memcmp(&source.m_RootX, &copied.m_RootX, sizeof(xform)));
    EXPECT_EQ(source.m_DoFArray[7], copied.m_DoFArray[7]);
    // The neighbour of the masked muscle must keep its start value of -0.135, which would catch a
    // mask index that is off by one.
    EXPECT_EQ(start.m_DoFArray[8], copied.m_DoFArray[8]);
    // The last finger value shows that the hand's single bit reaches the whole array, while the
    // right hand is left as it was.
    EXPECT_EQ(source.m_LeftHandPose.m_DoFArray[19], copied.m_LeftHandPose.m_DoFArray[19]);
    EXPECT_EQ(start.m_RightHandPose.m_DoFArray[19], copied.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(0, std::memcmp(&start.m_GoalArray, &copied.m_GoalArray, sizeof(start.m_GoalArray)));
    ExpectNear4(start.m_TDoFArray[2], copied.m_TDoFArray[2], 0.0F);

    HumanPose half = start;
    OverrideHumanPose(&half, &source, 0.25F, &full);
    // Worked through: 0.75 * -0.06 + 0.25 * 0.04 = -0.035.
    EXPECT_NEAR(0.75F * start.m_DoFArray[3] + 0.25F * source.m_DoFArray[3], half.m_DoFArray[3], 1e-6F);
    ExpectNear4(start.m_RootX.t + (source.m_RootX.t - start.m_RootX.t) * 0.25F, half.m_RootX.t, 1e-6F);
    float4 q = source.m_GoalArray[2].m_X.q;
    // Repeats the choice of hemisphere by hand, because the blend moves towards whichever of q and
    // -q lies nearer to the start.
    if (Dot4(q, start.m_GoalArray[2].m_X.q) < 0.0F)
        q = -q;
    ExpectNear4(Normalize(start.m_GoalArray[2].m_X.q + (q - start.m_GoalArray[2].m_X.q) * 0.25F),
                half.m_GoalArray[2].m_X.q, 1e-5F);
    ExpectUntouchedFields(start, half);
}

TEST(HumanPoseOperations, SubtractAddAndScaleAreConsistent)
{
    const HumanPose a = MakeDistinctPose(1.0F);
    const HumanPose b = MakeDistinctPose(-0.7F);

    HumanPose self;
    InitHumanPose(self);
    // Values cancel to exactly 0, while a rotation times its own inverse reaches the identity only
    // up to rounding.
    SubtractHumanPose(&self, &a, &a);
    HumanPose neutral;
    InitHumanPose(neutral);
    ExpectSameTransforms(neutral, self, 1e-6F);
    ExpectSameValues(neutral, self, 0.0F);

    // b + (a - b) = a when b's scale is 1.
    HumanPose difference = b, sum = b;
    SubtractHumanPose(&difference, &a, &b);
    // The order matters: the difference is expressed in b's frame, so b must be the left operand.
    // For muscle 3 the difference is 0.04 + 0.028 = 0.068, and adding it to b's -0.028 gives back
    // 0.04.
    AddHumanPose(&sum, &b, &difference);
    ExpectSameTransforms(a, sum, 1e-5F);
    ExpectSameValues(a, sum, 1e-6F);

    // Weight 0 leaves (0, 0, 0, w) to normalise: w times the refined reciprocal square root of w^2
    // is 1 within one unit in the last place, not exactly 1.
    HumanPose scaled = b;
    ScaleHumanPose(&scaled, &a, 0.0F);
    const float oneUlp = 1.1920929e-07F;
    ExpectSameTransforms(neutral, scaled, oneUlp);
    ExpectSameValues(neutral, scaled, 0.0F);
    // The destination began as b, so its untouched fields must still be b's and not those of the
    // scaled source.
    ExpectUntouchedFields(b, scaled);

    HumanPose unit = b;
    // Weight 1 leaves values exactly as they were, but rotations are still normalised again and
    // need a tolerance.
    ScaleHumanPose(&unit, &a, 1.0F);
    ExpectSameTransforms(a, unit, 1e-6F);
    ExpectSameValues(a, unit, 0.0F);

    // An additive layer keeps the destination's scale and adds the weighted values.
    HumanPose layered = b;
    // Any scale other than 1 would do here; it shows that the layer contributes a scale of 1
    // instead of the source's or a weighted one.
    layered.m_RootX.s = F4(2, 2, 2, 1);
    HumanPoseFieldMask full;
    InitFullHumanPoseFieldMask(full);
    AddHumanPoseLayer(&layered, &a, 0.5F, &full);
    ExpectNear4(F4(2, 2, 2, 1), layered.m_RootX.s, 0.0F);
    // Muscle 4 goes from -0.035 to -0.035 + 0.5 * 0.05 = -0.01.
    EXPECT_NEAR(b.m_DoFArray[4] + 0.5F * a.m_DoFArray[4], layered.m_DoFArray[4], 1e-6F);
    HumanPose half = b;
    // ScaleHumanPose and the layer scale rotations in the same way, so composing b with this half
    // pose predicts the layer's rotation, with the source on the right.
    ScaleHumanPose(&half, &a, 0.5F);
    ExpectNear4(Normalize(QuatMul(b.m_GoalArray[1].m_X.q, half.m_GoalArray[1].m_X.q)), layered.m_GoalArray[1].m_X.q,
                1e-5F);
}

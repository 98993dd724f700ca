/*
 * Checks the target matching functions on hand-built states and matches, without an animator.
 * State and Match make the inputs, and the tests then call IsTargetMatchInterrupted or step a
 * position and rotation through StepTargetMatch. The same match object is passed from step to
 * step, because ending it is part of what is checked.
 */
#include "Runtime/Animation/AnimatorTargetMatching.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Both speeds are 1, so a step covers deltaTime / length of the cycle: 0.25 s of the default 2 s
// is 0.125.
AnimatorStateRecord State(SInt32 fullPath, SInt32 name, SInt32 tag, float normalizedTime, float length = 2.0F)
{
    AnimatorStateRecord state{};
    state.fullPathHash = fullPath;
    state.nameHash = name;
    state.pathHash = name;
    state.tagHash = tag;
    state.normalizedTime = normalizedTime;
    state.length = length;
    state.speed = 1.0F;
    state.speedMultiplier = 1.0F;
    return state;
}

// The target is turned by 1 radian about y, so the angle reached reads directly as the fraction of
// the turn done. The rotation weight has to be raised here, since a new match starts with 0 and
// would not turn.
AnimatorTargetMatch Match(SInt32 hash, float start)
{
    AnimatorTargetMatch match;
    match.startTime = start;
    match.stateHash = hash;
    match.targetPosition = Vector3f(4.0F, 2.0F, -8.0F);
    match.targetRotation = AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), 1.0F);
    match.rotationWeight = 1.0F;
    return match;
}

// A turn by angle a about y has y = sin(a / 2) and w = cos(a / 2), so twice the arctangent of
// their ratio gives a back. It holds for rotations about y alone.
float AngleAboutY(const Quaternionf& q)
{
    return 2.0F * std::atan2(q.y, q.w);
}
} // namespace

TEST(AnimatorTargetMatching, ANewMatchIsInactiveAndNeverInterrupted)
{
    AnimatorTargetMatch match;
    EXPECT_FALSE(match.IsActive());
    EXPECT_EQ(match.stateHash, -1);
    EXPECT_FLOAT_EQ(match.startTime, -1.0F);
    EXPECT_EQ(match.positionWeightMask, Vector3f(1.0F, 1.0F, 1.0F));
    EXPECT_FLOAT_EQ(match.rotationWeight, 0.0F);
    // None of the hashes fits and a transition is reported, yet an inactive match is rejected
    // before either is looked at.
    const AnimatorStateRecord other = State(1, 2, 3, 0.5F);
    EXPECT_FALSE(IsTargetMatchInterrupted(match, true, &other));
}

TEST(AnimatorTargetMatching, TheMatchIsInterruptedByATransitionOrAnotherStateAndKeptByAnyOfTheStatesHashes)
{
    const AnimatorTargetMatch match = Match(77, 0.25F);
    struct Case
    {
        SInt32 fullPath, name, tag;
        bool inTransition, hasState, interrupted;
    };
    // Each of the first three rows matches through one hash alone, so dropping a comparison fails
    // exactly one of them.
    const Case cases[] = {
        {77, 1, 2, false, true, false}, // full path
        {1, 77, 2, false, true, false}, // bare name
        {1, 2, 77, false, true, false}, // tag
        {1, 2, 3, false, true, true},   // another state
        {77, 77, 77, true, true, true}, // same state, but in a transition
        {0, 0, 0, false, false, true},  // no current state
    };
    for (const Case& c : cases)
    {
        const AnimatorStateRecord state = State(c.fullPath, c.name, c.tag, 0.5F);
        EXPECT_EQ(IsTargetMatchInterrupted(match, c.inTransition, c.hasState ? &state : nullptr), c.interrupted)
            << c.fullPath << " " << c.name << " " << c.tag << " " << c.inTransition;
    }
}

TEST(AnimatorTargetMatching, StepsSpreadTheWayLeftOverTheWindowAndTheLastReachesTheWeightedTarget)
{
    AnimatorTargetMatch match = Match(77, 0.5F);
    match.positionWeightMask = Vector3f(1.0F, 0.0F, 1.0F);
    Vector3f position(0.0F, 0.0F, 0.0F);
    Quaternionf rotation = Quaternionf::identity;

    // Before the window opens nothing moves.
    StepTargetMatch(match, State(77, 0, 0, 0.4F), 0.2F, position, rotation);
    EXPECT_EQ(position, Vector3f(0.0F, 0.0F, 0.0F));

    // A 2 s state with its window from 0.5: 0.25 s steps cover a quarter of the window each, so
    // the first step moves a quarter of the way, the next a third of what is left, and so on:
    // evenly along the window.
    const float times[] = {0.625F, 0.75F, 0.875F};
    // Progress before and after the steps runs 0 to 0.25, 0.25 to 0.5 and 0.5 to 0.75. The shares
    // are therefore 0.25, 0.25 / 0.75 and 0.25 / 0.5, which add up to 0.25, 0.5 and 0.75 of the
    // whole way.
    for (int i = 0; i < 3; ++i)
    {
        StepTargetMatch(match, State(77, 0, 0, times[i]), 0.25F, position, rotation);
        const float done = 0.25F * float(i + 1);
        EXPECT_NEAR(position.x, 4.0F * done, 1e-4F) << i;
        EXPECT_FLOAT_EQ(position.y, 0.0F) << "the masked axis stays";
        EXPECT_NEAR(position.z, -8.0F * done, 1e-4F) << i;
        EXPECT_NEAR(AngleAboutY(rotation), 1.0F * done, 1e-3F) << i;
        EXPECT_TRUE(match.IsActive());
    }
    // Normalised time 1 is progress 1, where the share stays 1 whatever the delta, so rounding
    // left by earlier steps is not carried into the end position.
    StepTargetMatch(match, State(77, 0, 0, 1.0F), 0.25F, position, rotation);
    EXPECT_NEAR(position.x, 4.0F, 1e-4F);
    EXPECT_FLOAT_EQ(position.y, 0.0F);
    EXPECT_NEAR(position.z, -8.0F, 1e-4F);
    EXPECT_NEAR(AngleAboutY(rotation), 1.0F, 1e-3F);
    EXPECT_FALSE(match.IsActive()) << "the match ends at the end of its window";
    EXPECT_EQ(match.stateHash, -1);
}

TEST(AnimatorTargetMatching, ARotationWeightMatchesPartOfTheTurnAndAnInterruptedOrInactiveMatchMovesNothing)
{
    AnimatorTargetMatch match = Match(77, 0.0F);
    match.rotationWeight = 0.5F;
    Vector3f position(0.0F, 0.0F, 0.0F);
    Quaternionf rotation = Quaternionf::identity;
    // A step past the window's end goes the whole (weighted) way at once.
    StepTargetMatch(match, State(77, 0, 0, 1.5F), 0.1F, position, rotation);
    EXPECT_NEAR(AngleAboutY(rotation), 0.5F, 1e-3F);
    EXPECT_FALSE(match.IsActive());

    AnimatorTargetMatch interrupted = Match(77, 0.0F);
    interrupted.interrupted = true;
    Vector3f still(1.0F, 1.0F, 1.0F);
    Quaternionf same = Quaternionf::identity;
    StepTargetMatch(interrupted, State(77, 0, 0, 0.5F), 0.1F, still, same);
    EXPECT_EQ(still, Vector3f(1.0F, 1.0F, 1.0F));
    EXPECT_TRUE(interrupted.IsActive());

    // `match` ended in the step above, so this call covers the inactive case with an otherwise
    // valid state.
    StepTargetMatch(match, State(77, 0, 0, 0.5F), 0.1F, still, same);
    EXPECT_EQ(still, Vector3f(1.0F, 1.0F, 1.0F)) << "an ended match moves nothing";
    // The step time is divided by the state's length, so a length of 0 has to be turned away
    // before that.
    AnimatorTargetMatch noLength = Match(77, 0.0F);
    StepTargetMatch(noLength, State(77, 0, 0, 0.5F, 0.0F), 0.1F, still, same);
    EXPECT_EQ(still, Vector3f(1.0F, 1.0F, 1.0F));
}

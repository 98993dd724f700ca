/*
 * Checks the wrapping of animation times, the end and fade behaviour of single states, and how
 * several states blend into one pose. The wrap and fade tests call the code directly, while the
 * others play clips on a component, step it with UpdateAnimation at times they choose and read the
 * result from the game object's transform. Curve values are picked so that a position can be read
 * straight back as a time or as a share of the blend.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

const ::testing::Environment* const s_AnimationStateTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace AnimationStateTests
{
using namespace LegacyAnimationTesting;

// The range is 2 s long. Looping takes the remainder, so 2.5 becomes 0.5, the end itself becomes
// the start, and -0.5 counts back from the end to 1.5. Ping-pong repeats after 4 s: 2.5 is half a
// second into the way back and gives 1.5, while 4.5 is on the way forward again and gives 0.5.
TEST(WrapAnimationTime, WrapsByModeIntoTheRange)
{
    const std::pair<float, float> range(0.0F, 2.0F);
    const struct
    {
        int mode;
        float time;
        float expected;
    } cases[] = {
        {kWrapModeLoop, 2.5F, 0.5F},     {kWrapModeLoop, 2.0F, 0.0F},      {kWrapModeLoop, -0.5F, 1.5F},
        {kWrapModePingPong, 2.5F, 1.5F}, {kWrapModePingPong, 4.5F, 0.5F},  {kWrapModePingPong, 1.0F, 1.0F},
        {kWrapModeOnce, 3.0F, 2.0F},     {kWrapModeOnce, -1.0F, 0.0F},     {kWrapModeClampForever, 7.0F, 2.0F},
        {kWrapModeDefault, 3.0F, 3.0F},  {kWrapModeDefault, 1.25F, 1.25F},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, WrapAnimationTime(c.time, range, c.mode)) << "mode " << c.mode << " at " << c.time;

    // A range of one instant (a clip holding only an event at 2 s): looping and ping-pong stay at its
    // start instead of dividing by its length.
    for (int mode : {kWrapModeLoop, kWrapModePingPong})
    {
        // A remainder by a length of zero would be NaN, which compares unequal to 2.0 and so fails
        // the check below.
        const float wrapped = WrapAnimationTime(2.5F, std::make_pair(2.0F, 2.0F), mode);
        EXPECT_EQ(2.0F, wrapped) << "mode " << mode;
    }
}

// The ramp rises by one unit per second, so x equals the clip time in seconds while the state
// plays alone.
class AnimationStates : public LegacyAnimationTest
{
protected:
    // A component playing one clip whose position curve runs from x = 0 at 0 s to x = 2 at 2 s.
    Animation* PlayRamp(Orvex::GameObject& gameObject, int wrapMode, const char* name = "Ramp")
    {
        AnimationClip* clip = Clip(name);
        AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {2.0F, Vector3f(2, 0, 0)}});
        Animation* animation = AddAnimation(gameObject);
        animation->AddClip(*clip, CoreString(name), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
        animation->SetWrapMode(wrapMode);
        // An EXPECT and not an ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(animation->Play(CoreString(name), Animation::kStopSameLayer));
        return animation;
    }
};

// The clip is 2 s long. The update at 1 s lands in the middle, the one at 3 s is past the end, and
// the one at 4 s shows that the pose stays whether the state is still enabled or has stopped.
TEST_F(AnimationStates, OnceAndDefaultStopAtTheEndWhileClampForeverHoldsIt)
{
    const struct
    {
        int mode;
        bool enabledAfter;
    } cases[] = {{kWrapModeOnce, false}, {kWrapModeDefault, false}, {kWrapModeClampForever, true}};
    for (const auto& c : cases)
    {
        Orvex::GameObject* gameObject = Make("Subject");
        Animation* animation = PlayRamp(*gameObject, c.mode);
        AnimationState* state = animation->GetState(CoreString("Ramp"));
        animation->UpdateAnimation(1.0);
        EXPECT_FLOAT_EQ(1.0F, gameObject->QueryTransform()->GetLocalPosition().x) << c.mode;
        animation->UpdateAnimation(3.0);
        // The end value is held: the stopped state is sampled once more at the time it stopped.
        EXPECT_FLOAT_EQ(2.0F, gameObject->QueryTransform()->GetLocalPosition().x) << c.mode;
        // The state pointer is still good here: stopping marks only queued clones for removal, and
        // this state was made by AddClip.
        EXPECT_EQ(c.enabledAfter, state->IsEnabled()) << c.mode;
        animation->UpdateAnimation(4.0);
        EXPECT_FLOAT_EQ(2.0F, gameObject->QueryTransform()->GetLocalPosition().x) << c.mode;
    }
}

// With the weight already at its target, dividing the distance by the length would give a speed of
// 0 / 2 = 0, and the fade with its stop would never complete. The state uses a speed of 100000
// instead, so a step of 0.01 s is more than enough.
TEST_F(AnimationStates, FadesTowardsTheCurrentWeightCompleteOnTheNextStep)
{
    AnimationState state;
    state.Init(CoreString("Still"), nullptr, 0.0, kWrapModeLoop, false);
    state.SetWeightImmediate(0.5F, false);
    state.StartFade(0.5F, 2.0F, true);
    EXPECT_EQ(100000.0F, state.GetFadeSpeed());
    // Init leaves the state disabled, so it is enabled first; otherwise the later check that the
    // fade stopped it would prove nothing.
    state.SetEnabled(true);
    EXPECT_TRUE(state.UpdateFade(0.01F, false));
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(0.5F, state.GetWeight());
}

// Three clips holding the game object at x = 1, y = 1 and z = 1; the weights and layers of their
// states give the blended position.
class AnimationWeights : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        m_Subject = Make("Subject");
        m_Animation = AddAnimation(*m_Subject);
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            Vector3f value(0, 0, 0);
            // Each clip has an axis of its own, so each component of the blended position is the
            // share its state received.
            value[i] = 1.0F;
            AnimationClip* clip = Clip(names[i]);
            // Both keys hold the same value, so the sampled time has no influence on the result.
            AddPositionCurve(*clip, "", {{0.0F, value}, {1.0F, value}});
            m_Animation->AddClip(*clip, CoreString(names[i]), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
        }
        m_Animation->SetWrapMode(kWrapModeLoop);
    }

    // A weight of 0 also disables the state, which takes it out of the blend. The name must be
    // that of an added clip, because the state is used without a null check.
    void Set(const char* name, float weight, int layer)
    {
        AnimationState* state = m_Animation->GetState(CoreString(name));
        state->SetEnabled(weight > 0.0F);
        state->SetWeight(weight);
        state->SetLayer(layer);
    }

    Vector3f Sample()
    {
        m_Animation->UpdateAnimation(0.0);
        return m_Subject->QueryTransform()->GetLocalPosition();
    }

    Orvex::GameObject* m_Subject = nullptr;
    Animation* m_Animation = nullptr;
};

// Upper layers are served first and what they leave goes down. In layer 1, 0.6 + 0.6 = 1.2 exceeds
// 1, so both are scaled to 0.5 and C gets nothing; a lone 0.5 there leaves 0.5 for C. A total
// below 1 is scaled up at the end: 0.3 becomes 1, and 0.2 and 0.6 become 0.2 / 0.8 = 0.25 and
// 0.75.
TEST_F(AnimationWeights, LayersTakeWeightFirstAndEveryCurveSumsToOne)
{
    const struct
    {
        const char* what;
        float a, b, c;
        int layerA, layerB, layerC;
        Vector3f expected;
    } cases[] = {
        {"one state at 0.3 is applied fully", 0.3F, 0, 0, 0, 0, 0, Vector3f(1, 0, 0)},
        {"layer 1 {0.6, 0.6} leaves nothing to layer 0", 0.6F, 0.6F, 1.0F, 1, 1, 0, Vector3f(0.5F, 0.5F, 0)},
        {"layer 1 {0.5} over layer 0 {1}", 0.5F, 0, 1.0F, 1, 0, 0, Vector3f(0.5F, 0, 0.5F)},
        {"one layer shares in proportion", 0.2F, 0.6F, 0, 0, 0, 0, Vector3f(0.25F, 0.75F, 0)},
    };
    for (const auto& c : cases)
    {
        // The cases share one component, so all three states are set each time; a state left out
        // would keep its weight and layer from the case before.
        Set("A", c.a, c.layerA);
        Set("B", c.b, c.layerB);
        Set("C", c.c, c.layerC);
        const Vector3f position = Sample();
        EXPECT_NEAR(c.expected.x, position.x, 1e-5F) << c.what;
        EXPECT_NEAR(c.expected.y, position.y, 1e-5F) << c.what;
        EXPECT_NEAR(c.expected.z, position.z, 1e-5F) << c.what;
    }
}

// q and -q are the same rotation, here 45 degrees about y, but a plain sum 0.5q + 0.5(-q) is zero
// and cannot be normalized. The blend has to bring both to one sign before adding them.
TEST_F(AnimationWeights, RotationsOfOppositeSignBlendToTheSameRotation)
{
    const Quaternionf q = Normalize(Quaternionf(0.0F, 0.38268343F, 0.0F, 0.92387953F));
    AnimationClip* plus = Clip("Plus");
    AddRotationCurve(*plus, "", {{0.0F, q}, {1.0F, q}});
    AnimationClip* minus = Clip("Minus");
    AddRotationCurve(*minus, "", {{0.0F, -q}, {1.0F, -q}});
    m_Animation->AddClip(*plus, CoreString("Plus"), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
    m_Animation->AddClip(*minus, CoreString("Minus"), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
    Set("Plus", 0.5F, 0);
    Set("Minus", 0.5F, 0);
    Sample();
    const Quaternionf rotation = m_Subject->QueryTransform()->GetLocalRotation();
    // The dot product is compared with its sign, so a result of -q would fail with -1 although it
    // turns the transform the same way.
    EXPECT_NEAR(1.0F, Dot(rotation, q), 1e-5F);
}
} // namespace AnimationStateTests

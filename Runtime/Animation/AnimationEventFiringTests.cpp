/*
 * Checks which animation events fire, how often and in what order, as an Animation component's
 * time advances. The tests hook a recorder into the global event dispatch, use the fixture to
 * build a one-second clip with events, move the component on with absolute times and compare the
 * recorded names. Some give the recorder an action that stops, replaces or disables the component
 * from inside the event, so the firing code has to cope with a change made beneath it.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationUpdateLists.h"
#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

const ::testing::Environment* const s_AnimationEventFiringTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace AnimationEventFiringTests
{
using namespace LegacyAnimationTesting;

// Records the functions fired; an action may run for a function name.
class FiredFunctions
{
public:
    FiredFunctions()
    {
        // Fire is static and receives no user data, so it finds its recorder through s_Current.
        // One recorder can be active at a time: a second would take over the names, and its
        // destructor would unhook both.
        s_Current = this;
        SetAnimationEventDispatch(&Fire);
    }
    ~FiredFunctions()
    {
        // The dispatch goes first because Fire dereferences s_Current without a null check.
        SetAnimationEventDispatch(nullptr);
        s_Current = nullptr;
    }
    FiredFunctions(const FiredFunctions&) = delete;
    FiredFunctions& operator=(const FiredFunctions&) = delete;

    std::vector<std::string> names;
    std::function<void(const std::string&, Animation&, AnimationState&)> action;

private:
    static bool Fire(const AnimationClip&, AnimationEvent& event, Orvex::Component* component)
    {
        // The name is stored before the action runs, so an event whose action stops or disables
        // the component still appears in the list.
        s_Current->names.push_back(event.functionName.c_str());
        if (s_Current->action)
            s_Current->action(event.functionName.c_str(), *static_cast<Animation*>(component),
                              *static_cast<AnimationState*>(event.state));
        return true;
    }
    static FiredFunctions* s_Current;
};
FiredFunctions* FiredFunctions::s_Current = nullptr;

class AnimationEventFiring : public LegacyAnimationTest
{
protected:
    Animation* Play(const char* name, int wrapMode, const std::vector<std::pair<float, const char*>>& events)
    {
        AnimationClip* clip = Clip(name);
        // Keys at 0 and 1 make the clip one second long, so event times read directly as fractions
        // of a loop.
        AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 0, 0)}});
        for (const auto& event : events)
            AddEvent(*clip, event.first, event.second);
        Animation* animation = AddAnimation(*Make("Subject"));
        animation->AddClip(*clip, CoreString(name), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
        animation->SetWrapMode(wrapMode);
        animation->Play(CoreString(name), Animation::kStopSameLayer);
        return animation;
    }
};

TEST_F(AnimationEventFiring, AnEventAtTheStartOfALoopFiresOncePerLoopTheFirstUpdateIncluded)
{
    FiredFunctions fired;
    Animation* animation = Play("Loop", kWrapModeLoop, {{0.0F, "Begin"}, {0.5F, "Middle"}});
    // These times cross 0.0 three times (at the start, at 1.0 and at 2.0) and 0.5 twice (at 0.5
    // and 1.5), which gives the five names below.
    for (double t : {0.25, 0.5, 0.75, 1.1, 1.5, 2.1, 2.2})
        animation->UpdateAnimation(t);
    EXPECT_EQ((std::vector<std::string>{"Begin", "Middle", "Begin", "Middle", "Begin"}), fired.names);
}

// Frames whose times land exactly on the loop's end (or a whisker before it, as sums of frame
// times do) still fire each event once per loop.
TEST_F(AnimationEventFiring, EachEventFiresOncePerLoopWhateverTheFrameTimes)
{
    struct Case
    {
        std::vector<double> times;
        std::vector<std::string> expected;
    };
    // The third case repeats 2.0, a frame with no elapsed time that must not fire again, and ends
    // at 2.05, before the next Early at 2.1. The last case advances a whole loop per frame, so
    // both events are due in each.
    const std::vector<Case> cases = {
        {{0.5, 0.95, 1.0}, {"Early", "Late"}},
        {{0.5, 0.95, 1.0, 1.05, 1.2}, {"Early", "Late", "Early"}},
        {{0.3, 0.7, 0.9, 1.0, 1.7, 1.9, 2.0, 2.0, 2.05}, {"Early", "Late", "Early", "Late"}},
        {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, {"Early", "Late"}},
        {{1.0, 2.0, 3.0}, {"Early", "Late", "Early", "Late", "Early", "Late"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.times));
        // Built inside the loop so that each case starts with an empty list and the previous
        // recorder is already unhooked.
        FiredFunctions fired;
        Animation* animation = Play("Round", kWrapModeLoop, {{0.1F, "Early"}, {0.6F, "Late"}});
        for (double t : c.times)
            animation->UpdateAnimation(t);
        EXPECT_EQ(c.expected, fired.names);
    }
}

TEST_F(AnimationEventFiring, PingPongFiresAnEventAtATurnOnce)
{
    FiredFunctions fired;
    Animation* animation = Play("Swing", kWrapModePingPong, {{0.25F, "Quarter"}, {1.0F, "Turn"}});
    // The swing back covers 1.0 to 2.0, so Quarter is passed at 0.25 and again at 1.75, and Turn
    // once at 1.0. The last time, 2.1, is only 0.1 into the next swing.
    for (double t : {0.5, 0.9, 1.2, 1.5, 1.9, 2.1})
        animation->UpdateAnimation(t);
    EXPECT_EQ((std::vector<std::string>{"Quarter", "Turn", "Quarter"}), fired.names);
}

TEST_F(AnimationEventFiring, AFunctionThatStopsTheStateEndsFiringForThatUpdate)
{
    FiredFunctions fired;
    Animation* animation = Play("Once", kWrapModeOnce, {{0.1F, "Halt"}, {0.2F, "Never"}});
    fired.action = [](const std::string& name, Animation& owner, AnimationState&) {
        if (name == "Halt")
            owner.Stop();
    };
    // One step covers both events, at 0.1 and 0.2, so the stop has to take effect between two
    // events of the same update.
    animation->UpdateAnimation(0.5);
    EXPECT_EQ(std::vector<std::string>{"Halt"}, fired.names);
    EXPECT_FALSE(animation->GetState(CoreString("Once"))->IsEnabled());
}

TEST_F(AnimationEventFiring, EventsTheTimeJumpedOverDoNotFire)
{
    FiredFunctions fired;
    Animation* animation = Play("Jump", kWrapModeClampForever, {{0.1F, "First"}, {0.2F, "Second"}});
    animation->UpdateAnimation(0.05);
    EXPECT_TRUE(fired.names.empty());
    // Set past every event: no event lies ahead, and none fires behind.
    animation->GetState(CoreString("Jump"))->SetTime(0.5F);
    // These update times equal the event times, but the state's own time is already 0.5 or later,
    // and that is what decides.
    animation->UpdateAnimation(0.1);
    animation->UpdateAnimation(0.2);
    EXPECT_TRUE(fired.names.empty());
}

TEST_F(AnimationEventFiring, AFunctionMayReplaceTheStateThatFiresIt)
{
    FiredFunctions fired;
    Animation* animation = Play("Swap", kWrapModeLoop, {{0.1F, "Replace"}, {0.2F, "Later"}});
    AnimationClip* clip = animation->GetState(CoreString("Swap"))->GetClip();
    fired.action = [clip](const std::string& name, Animation& owner, AnimationState&) {
        if (name == "Replace")
            owner.AddClip(*clip, CoreString("Swap"), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
    };
    // Replace swaps the state for another of the same name while its event is being fired. The
    // replacement is not playing, so Later does not fire although the step reaches past 0.2.
    animation->UpdateAnimation(0.5);
    EXPECT_EQ(std::vector<std::string>{"Replace"}, fired.names);
    ASSERT_EQ(1, animation->GetStateCount());
    EXPECT_FALSE(animation->GetState(CoreString("Swap"))->IsEnabled());
}

TEST_F(AnimationEventFiring, AComponentThatDisablesItselfIsNotUpdatedAgainInThePass)
{
    FiredFunctions fired;
    Animation* animation = Play("Off", kWrapModeLoop, {{0.1F, "Disable"}});
    fired.action = [](const std::string&, Animation& owner, AnimationState&) { owner.SetEnabled(false); };
    ASSERT_TRUE(animation->IsInUpdateList());
    // The first update after a reset advances nothing, the second the default step, the third the
    // time elapsed (at most a third of a second).
    m_Time->Update();
    m_Time->Update();
    Clock() = 0.5;
    m_Time->Update();
    UpdateAnimationList();
    EXPECT_EQ(std::vector<std::string>{"Disable"}, fired.names);
    EXPECT_FALSE(animation->IsInUpdateList());
    // The clip loops, so a component still in the list would fire Disable again during this second
    // pass.
    Clock() = 2.0;
    m_Time->Update();
    UpdateAnimationList();
    EXPECT_EQ(std::vector<std::string>{"Disable"}, fired.names);
}
} // namespace AnimationEventFiringTests

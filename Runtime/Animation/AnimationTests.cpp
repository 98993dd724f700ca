/*
 * Drives whole Animation components: their clip and state lists, playing and queueing, culling by
 * renderers, the stored form, states written through the network provider, and the split between
 * fixed-step and frame updates. Most tests step a component directly with times of their own;
 * where global time matters they set the test clock, update the time manager and only then run the
 * animation. The results are read from transforms, state lists, captured log messages or recorded
 * transform messages.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationUpdateLists.h"
#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Core/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/TransformTestSupport.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

const ::testing::Environment* const s_AnimationTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace AnimationTests
{
using namespace LegacyAnimationTesting;

// The clips made here are 1 s long and move x by one unit per second, so x is the clip time in
// seconds while one state plays alone.
class LegacyAnimation : public LegacyAnimationTest
{
protected:
    // A clip moving the game object from x = 0 to x = 1 over one second.
    AnimationClip* Step(const char* name)
    {
        AnimationClip* clip = Clip(name);
        AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 0, 0)}});
        return clip;
    }
    // Using the clip's own name matters: the component then holds this very clip, while another
    // name would make it add a copy.
    static void Add(Animation& animation, AnimationClip& clip)
    {
        animation.AddClip(clip, CoreString(clip.GetName()), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
    }
    // Gives the names in the component's list order, so comparisons check the order as well as the
    // content.
    static std::vector<std::string> StateNames(Animation& animation)
    {
        std::vector<std::string> names;
        for (AnimationState* state : animation.GetStates())
            names.push_back(state->GetName().c_str());
        return names;
    }
};

TEST_F(LegacyAnimation, AddingAClipUnderItsOwnNameKeepsTheClipAndAnotherNameAddsACopy)
{
    Animation* animation = AddAnimation(*Make("Subject"));
    AnimationClip* clip = Step("Walk");
    Add(*animation, *clip);
    ASSERT_EQ(1u, animation->GetClips().size());
    EXPECT_EQ(clip, static_cast<AnimationClip*>(animation->GetClips()[0]));

    animation->AddClip(*clip, CoreString("Run"), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
    ASSERT_EQ(2u, animation->GetClips().size());
    AnimationClip* copy = animation->GetClips()[1];
    ASSERT_NE(clip, copy);
    // This copy was made by AddClip and not by the fixture's Clip(), so its ID is put in m_Assets
    // by hand.
    m_Assets.push_back(copy->GetInstanceID());
    EXPECT_STREQ("Run", copy->GetName());
    EXPECT_EQ(1u, copy->GetPositionCurves().size());

    // Again under the same name: the entry and its state are replaced.
    EXPECT_EQ(2, animation->GetStateCount());
    // The same name with a frame range cuts a new copy. Frames 0 to 30 end at 0.5 s, which is 30 /
    // 60, whereas the source clip runs for 1 s.
    animation->AddClip(*clip, CoreString("Run"), 0, 30, false);
    AnimationClip* ranged = animation->GetClips()[1];
    m_Assets.push_back(ranged->GetInstanceID());
    // The earlier copy is only compared by address here; it has been replaced and is not read
    // again.
    EXPECT_NE(copy, ranged);
    EXPECT_EQ(2, animation->GetStateCount());
    EXPECT_EQ(ranged, animation->GetState(CoreString("Run"))->GetClip());
    EXPECT_FLOAT_EQ(0.5F, ranged->GetRange().second);
}

// Refusals are checked by return value and by log. Errors are announced to the capture before the
// call that logs them, while the other messages are collected and compared at the end.
TEST_F(LegacyAnimation, PlayReportsAMissingStateAndNonLegacyClipsGetNoState)
{
    LogCapture log;
    Orvex::GameObject* subject = Make("Subject");
    Animation* animation = AddAnimation(*subject);
    AnimationClip* modern = Clip("Modern", false);
    Add(*animation, *modern);
    EXPECT_TRUE(animation->GetClips().empty());

    // AddClip left the clip list empty for the non-legacy clip. Here the clip is set as part of a
    // whole list, and again it gets no state: only Walk appears below.
    animation->SetClips({PPtr<AnimationClip>(modern), PPtr<AnimationClip>(Step("Walk"))});
    log.ExpectError("The animation state Fly could not be played because it couldn't be found!\nPlease attach an "
                    "animation clip with the name 'Fly' or call this function only for existing animations.");
    EXPECT_FALSE(animation->Play(CoreString("Fly"), Animation::kStopSameLayer));
    EXPECT_EQ(std::vector<std::string>{"Walk"}, StateNames(*animation));

    // The default clip has no state: a plain log message, and false.
    animation->SetClip(PPtr<AnimationClip>(modern));
    EXPECT_FALSE(animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    // Without a default clip the call also returns false, but silently; the total of three
    // messages below would be exceeded if it logged one.
    animation->SetClip(PPtr<AnimationClip>());
    EXPECT_FALSE(animation->PlayDefaultAnimation(Animation::kStopSameLayer));

    // A state of another component is not attached to this one.
    Animation* other = AddAnimation(*Make("Other"));
    Add(*other, *Step("Jump"));
    AnimationState* foreign = other->GetState(CoreString("Jump"));
    const std::string notAttached = "The animation state Jump could not be played because it is not attached to the "
                                    "animation component!\nYou have to provide an animation state that is attached "
                                    "to the same animation component.";
    log.ExpectError(notAttached);
    // The return value is not looked at here, so the expected error is what shows that the foreign
    // state was refused.
    animation->CrossFade(*foreign, 0.0F, Animation::kStopSameLayer, true);
    log.ExpectError(notAttached);
    EXPECT_EQ(nullptr, animation->QueueCrossFade(*foreign, 0.0F, Animation::kCompleteOthers, 0));

    std::vector<std::string> messages;
    // Error entries are skipped because ExpectError accounts for them. What is left is two
    // messages about the Modern clip, one for each attempt to attach it, and one about the default
    // clip that has no state.
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type != LogType_Error)
            messages.push_back(entry.message);
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ("The AnimationClip 'Modern' used by the Animation component 'Subject' must be marked as Legacy.",
              messages[0]);
    EXPECT_EQ("The AnimationClip 'Modern' used by the Animation component 'Subject' must be marked as Legacy.",
              messages[1]);
    EXPECT_EQ("Default clip could not be found in attached animations list.", messages[2]);
}

// Each clone plays for 1 s. The first starts at 0 and is past its end at 1.25, and the same update
// removes it and starts the second. At 1.75 the second is at x = 0.5, so it counts from 1.25, when
// it was started, and not from 1.0, when the first ran out; that would give 0.75.
TEST_F(LegacyAnimation, QueuedPlaysRunOneAfterTheOtherAndTheirClonesGo)
{
    Orvex::GameObject* subject = Make("Subject");
    Animation* animation = AddAnimation(*subject);
    Add(*animation, *Step("Hop"));
    animation->SetWrapMode(kWrapModeOnce);
    ASSERT_EQ(1, animation->GetStateCount());

    // The clock runs with the test's: past the first frames, each update advances by the time elapsed.
    m_Time->SetMaximumTimestep(10.0F);
    m_Time->Update();
    m_Time->Update();
    auto at = [&](double seconds) {
        Clock() = seconds;
        // The time manager is updated before the component, because a state that gets enabled
        // restarts its clock at the global time. Both must see the same time, or the clone started
        // in this update would begin at an offset.
        m_Time->Update();
        animation->UpdateAnimation(m_Time->GetCurTime());
    };

    // With mode 1 each call adds a clone of the Hop state to the state list and an entry to the
    // queue. The original state stays in the list and is not started.
    EXPECT_TRUE(animation->Play(CoreString("Hop"), 1));
    EXPECT_TRUE(animation->Play(CoreString("Hop"), 1));
    EXPECT_EQ((std::vector<std::string>{"Hop", "Hop - Queued Clone", "Hop - Queued Clone"}), StateNames(*animation));
    ASSERT_EQ(2u, animation->GetQueue().size());
    // The pointers come from the queue, but the states belong to the component. The first one must
    // not be used after the update at 1.25 s, which drops its clone.
    AnimationState* first = animation->GetQueue()[0].state;
    AnimationState* second = animation->GetQueue()[1].state;

    // Nothing else plays: the first starts at once, the second when the first has ended.
    at(0.0);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    at(0.5);
    EXPECT_FLOAT_EQ(0.5F, subject->QueryTransform()->GetLocalPosition().x);
    at(1.25);
    ASSERT_EQ((std::vector<std::string>{"Hop - Queued Clone", "Hop"}), StateNames(*animation));
    EXPECT_TRUE(second->IsEnabled());
    at(1.75);
    EXPECT_FLOAT_EQ(0.5F, subject->QueryTransform()->GetLocalPosition().x);
    // The second clone ends at 1.25 + 1 = 2.25 s, so both of these updates are past its end, and
    // after them only the original state is left.
    at(2.5);
    at(2.75);
    EXPECT_EQ(std::vector<std::string>{"Hop"}, StateNames(*animation));

    // Queued and stopped: one update later the count is what it was.
    animation->Play(CoreString("Hop"), 1);
    animation->Play(CoreString("Hop"), 1);
    EXPECT_EQ(3, animation->GetStateCount());
    // Stop empties the queue at once, but the two clones are only marked for removal. The state
    // count goes back from 3 to 1 with the next update, so it is checked after that.
    animation->Stop();
    EXPECT_TRUE(animation->GetQueue().empty());
    at(3.0);
    EXPECT_EQ(1, animation->GetStateCount());
}

// A looping state does not reach an end, so a play that waits for the others to complete must not
// start. Ten updates from 0 to 4.5 s take the 1 s loop past its end four times.
TEST_F(LegacyAnimation, AQueuedPlayWaitsBehindALoopingState)
{
    Animation* animation = AddAnimation(*Make("Subject"));
    AnimationClip* loop = Step("Loop");
    // The loop mode is set on the clip before it is added, and the component's own wrap mode is
    // left alone.
    loop->SetWrapMode(kWrapModeLoop);
    Add(*animation, *loop);
    Add(*animation, *Step("After"));
    animation->Play(CoreString("Loop"), Animation::kStopSameLayer);
    AnimationState* queued = animation->QueueCrossFade(*animation->GetState(CoreString("After")), 0.0F,
                                                       Animation::kCompleteOthers, Animation::kStopSameLayer);
    ASSERT_NE(nullptr, queued);
    for (double t = 0.0; t < 5.0; t += 0.5)
        animation->UpdateAnimation(t);
    EXPECT_FALSE(queued->IsEnabled());
    animation->Stop();
}

// Membership of the update lists follows the visibility of the renderers below the component: none
// at all or only hidden ones keep it out, one turning visible brings it in, and hiding that one
// takes it out again.
TEST_F(LegacyAnimation, CulledComponentsJoinTheListsOnlyWhileARendererIsVisible)
{
    RecordingRendererServices renderers;
    Orvex::GameObject* subject = Make("Subject");
    Orvex::GameObject* child = Make("Body", subject);
    Animation* animation = AddAnimation(*subject);
    animation->SetCullingType(Animation::kBasedOnRenderers);
    Add(*animation, *Step("Walk"));
    animation->Play(CoreString("Walk"), Animation::kStopSameLayer);
    // No renderer in the hierarchy: never in a list.
    EXPECT_FALSE(animation->IsInUpdateList());

    Orvex::Component* renderer = AddComponentOf<MeshRenderer>(*child);
    // The same type is set once more so that the renderer added to the child since the first call
    // is found. Hidden as it is, it is watched but does not bring the component into a list.
    animation->SetCullingType(Animation::kBasedOnRenderers);
    ASSERT_EQ(1u, animation->GetCullingRenderers().size());
    EXPECT_FALSE(animation->IsInUpdateList());

    // Becoming visible joins the list and applies the pose at once.
    m_Time->Update();
    m_Time->Update();
    Clock() = 0.5;
    m_Time->Update();
    // The visibility is recorded before the event is sent, so that code asking the renderer
    // services during the callback already gets the new answer. Event 0 is sent for becoming
    // visible and event 1 for becoming hidden.
    renderers.visible[renderer->GetInstanceID()] = true;
    renderer->InvokeEventCallbacks(0);
    EXPECT_TRUE(animation->IsInUpdateList());
    // No animation update is called in this test, so an x above 0 can only come from the
    // visibility event itself.
    EXPECT_GT(subject->QueryTransform()->GetLocalPosition().x, 0.0F);

    renderers.visible[renderer->GetInstanceID()] = false;
    renderer->InvokeEventCallbacks(1);
    EXPECT_FALSE(animation->IsInUpdateList());

    // A destroyed renderer leaves the list of watched renderers.
    child->RemoveComponentAtIndex(child->GetComponentIndex(renderer));
    DestroySingleObject(renderer);
    EXPECT_TRUE(animation->GetCullingRenderers().empty());
}

// The settings go from one component through a byte buffer into a second one. The clips are
// compared as references, so the copy must point to the same clip assets and not to duplicates.
TEST_F(LegacyAnimation, TheStoredFormKeepsClipsAndSettingsAndReadsLaterCullingKindsAsRenderers)
{
    Animation* source = AddAnimation(*Make("Source"));
    AnimationClip* walk = Step("Walk");
    source->SetClips({PPtr<AnimationClip>(walk), PPtr<AnimationClip>(Step("Run"))});
    source->SetClip(PPtr<AnimationClip>(walk));
    source->SetWrapMode(kWrapModePingPong);
    source->SetPlayAutomatically(false);
    source->SetAnimatePhysics(true);
    source->SetCullingType(Animation::kBasedOnRenderers);
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*source, data, 0);

    Animation* copy = AddAnimation(*Make("Copy"));
    ReadObjectFromVector(*copy, data, 0);
    EXPECT_EQ(source->GetClips(), copy->GetClips());
    EXPECT_EQ(source->GetClip(), copy->GetClip());
    EXPECT_EQ(kWrapModePingPong, copy->GetWrapMode());
    EXPECT_FALSE(copy->GetPlayAutomatically());
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_EQ(Animation::kBasedOnRenderers, copy->GetCullingType());

    // Values 2 and 3 are given to the setter here, and both must come back as kBasedOnRenderers.
    for (int stored : {2, 3})
    {
        copy->SetCullingType(stored);
        EXPECT_EQ(Animation::kBasedOnRenderers, copy->GetCullingType());
    }
}

// Records are applied by index, the first to state 0. A NaN weight, an infinite time or a negative
// weight makes the whole call return false and leaves the state as it was; a disabled record with
// weight 0 is accepted.
TEST_F(LegacyAnimation, PeersWriteStatesOnlyWithFiniteTimesAndWeights)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(nullptr, provider);
    Animation* animation = AddAnimation(*Make("Subject"));
    Add(*animation, *Step("A"));
    Add(*animation, *Step("B"));
    ASSERT_EQ(2, provider->GetStateCount(*animation));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        NetworkAnimationState record;
        bool accepted;
    } cases[] = {
        {{true, 0.75F, 0.5F}, true},  {{true, nan, 0.5F}, false},   {{true, 0.5F, infinity}, false},
        {{true, -0.5F, 0.5F}, false}, {{false, 0.0F, 0.25F}, true},
    };
    for (const auto& c : cases)
    {
        AnimationState* state = animation->GetStateAtIndex(0);
        // Each case starts from 0.125, a value that no record uses, so an untouched state can be
        // told from a written one. All finite values here are exact in binary, which allows plain
        // equality even between float and double.
        state->SetEnabled(false);
        state->SetWeight(0.125F);
        state->SetTime(0.125F);
        // The second record is valid in every case, so a refusal is due to the first one.
        const NetworkAnimationState records[] = {c.record, {false, 0.0F, 0.0F}};
        EXPECT_EQ(c.accepted, provider->SetStates(*animation, records, 2));
        EXPECT_EQ(c.accepted ? c.record.weight : 0.125F, state->GetWeight());
        EXPECT_EQ(c.accepted ? double(c.record.time) : 0.125, state->GetTime());
        EXPECT_EQ(c.accepted && c.record.enabled, state->IsEnabled());
    }
    NetworkAnimationState read[2];
    provider->GetStates(*animation, read, 2);
    // This reads back what the last accepted case wrote: time 0.25.
    EXPECT_EQ(0.25F, read[0].time);
}

// The component that animates physics must move with the fixed steps and not again in the frame
// stage, while the other one moves only in the frame stage. With two steps in a frame that gives
// two messages and one message, in that order.
TEST_F(LegacyAnimation, TwoFixedStepsAdvanceAnAnimatePhysicsComponentTwiceAndAnotherOnce)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* fixedSubject = NewListeningGameObject("Fixed", nullptr);
    Orvex::GameObject* frameSubject = NewListeningGameObject("Frame", nullptr);
    // These game objects were not made with the fixture's Make(), so their IDs are added to m_Made
    // by hand.
    m_Made.push_back(fixedSubject->GetInstanceID());
    m_Made.push_back(frameSubject->GetInstanceID());
    Animation* fixed = AddAnimation(*fixedSubject);
    Animation* frame = AddAnimation(*frameSubject);
    fixed->SetAnimatePhysics(true);
    for (Animation* animation : {fixed, frame})
    {
        AnimationClip* clip = Clip("Count");
        // The curve moves 50 units per second, so one fixed step of 0.02 s changes x by a whole
        // unit, and the 10 s length keeps the clip from ending during the test.
        AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {10.0F, Vector3f(500, 0, 0)}});
        Add(*animation, *clip);
        animation->Play(CoreString("Count"), Animation::kStopSameLayer);
    }
    // The player loop callback stands in for direct UpdateAnimation calls here, so the component
    // has to be in an update list to be reached at all.
    ASSERT_TRUE(fixed->IsInUpdateList());
    m_Time->SetFixedTimestep(0.02F);
    m_Time->SetMaximumTimestep(1.0F);
    // Frames as the player loop runs them: the fixed steps, then the frame stage.
    auto runFrame = [this] {
        m_Time->Update();
        int steps = 0;
        // The same callback, without an argument, serves both stages. Calls inside this loop
        // happen during a fixed step, and the one after it, once StepFixedTime has returned false,
        // is the frame stage.
        while (m_Time->StepFixedTime())
        {
            ++steps;
            GetPlayerLoopCallbacks().animationUpdate();
        }
        GetPlayerLoopCallbacks().animationUpdate();
        return steps;
    };
    runFrame();
    Clock() = 0.01;
    runFrame();
    // Whatever the first two frames sent is dropped, so that only the messages of the measured
    // frame are compared.
    messages.Clear();
    // A further 0.04 s holds two fixed steps of 0.02 s, far below the 1 s limit set above.
    Clock() += 0.04;
    EXPECT_EQ(2, runFrame());
    // Each update writes the pose and tells the animated transform once; the fixed-step one with bit 16.
    EXPECT_EQ((std::vector<std::string>{"Fixed OnTransformChanged 0x11", "Fixed OnTransformChanged 0x11",
                                        "Frame OnTransformChanged 0x1"}),
              messages.Heard());
}
} // namespace AnimationTests

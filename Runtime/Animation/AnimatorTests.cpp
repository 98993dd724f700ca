/*
 * Drives whole Animator components through their lifecycle, settings, culling, recorder, skinning
 * and evaluation. Fixtures build game objects and animators; the evaluation tests put a clip
 * playable into the animator's graph, advance that graph's clock and run director stage 3
 * (prepare) and stage 4 (process), then look at the transforms and at the animator's avatar
 * memory. Playables and avatar constants are created by hand, so the order of release matters: the
 * animator lets go first, a stage drops its graph, and the playable tree or avatar is destroyed
 * last.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/KinovarAnimation.h"
#include "Runtime/Animation/Testing/AnimatorTestClips.h"
#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Animation/Testing/MuscleClipStream.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Kinovar/HumanNameLists.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/Skeleton.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"
#include "Runtime/Objects/Testing/TransformTestSupport.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace AnimatorTests
{
using namespace LegacyAnimationTesting;

// The initialiser runs with the other namespace-scope ones, which puts the environment in place
// before the tests start. The pointer itself is not read here.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// The stored form of an older animator: the update mode was whether to animate in the physics step.
template<bool WithPhysicsField>
struct OldAnimator
{
    // The values differ from a fresh animator's on purpose of the read: culling mode 1 has to
    // arrive unchanged, while update mode 2 has to be overruled by the conversion.
    UInt8 enabled = 1;
    Animator::AvatarReference avatar;
    Animator::ControllerReference controller;
    SInt32 cullingMode = 1;
    SInt32 updateMode = 2;
    bool animatePhysics = false;

    static const char* GetTypeString() { return "Animator"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version stored with the data is what the current reader goes by when it decides to
        // convert the update mode.
        transfer.SetVersion(2);
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(avatar, "m_Avatar");
        transfer.Transfer(controller, "m_Controller");
        transfer.Transfer(cullingMode, "m_CullingMode");
        transfer.Transfer(updateMode, "m_UpdateMode");
        // With false the field is missing from both the type tree and the bytes, which stands for
        // data that has no such flag at all rather than one set to false.
        if constexpr (WithPhysicsField)
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        transfer.Align();
    }
};

// Lets a converted read go into an existing animator: it has no stored data of its own and
// forwards the transfer to the animator it points to, which it does not own. Its type name equals
// OldAnimator's, so the old tree and the new target describe the same type.
struct AnimatorFields
{
    Animator* animator;
    static const char* GetTypeString() { return "Animator"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        animator->Transfer(transfer);
    }
};

// Takes the old value through a full stored round trip: its Transfer produces the type tree and
// then the bytes, and both are read back into `into` with conversion. The read covers the other
// fields too, so the animator's culling mode and references are overwritten along with the update
// mode.
template<typename Old>
int UpdateModeReadFrom(Old old, Animator& into)
{
    TypeTree tree;
    BuildValueTree(old, tree);
    const std::vector<UInt8> bytes = WriteBytes(0, [&](auto& transfer) { transfer.Transfer(old, "Base"); });
    AnimatorFields fields{&into};
    ReadConvertedValue(fields, tree, bytes);
    return into.GetUpdateMode();
}

class AnimatorComponent : public LegacyAnimationTest
{
protected:
    Animator* AddAnimator(Orvex::GameObject& gameObject) { return AddComponentOf<Animator>(gameObject); }
    // The component is taken off its game object before it is destroyed, so the owner is not left
    // with a dangling pointer. `owner` must be the object that carries the component, because the
    // index is looked up there.
    static void Destroy(Orvex::GameObject& owner, Orvex::Component* component)
    {
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(component));
        DestroySingleObject(component);
    }
};

TEST_F(AnimatorComponent, AFreshAnimatorAnimatesAlwaysInTheNormalStepWithItsHierarchy)
{
    Animator* animator = AddAnimator(*Make("Runner"));
    EXPECT_EQ(Animator::kCullAlwaysAnimate, animator->GetCullingMode());
    EXPECT_EQ(Animator::kUpdateNormal, animator->GetUpdateMode());
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_FALSE(animator->GetLinearVelocityBlending());
    EXPECT_TRUE(animator->GetHasTransformHierarchy());
    EXPECT_TRUE(animator->GetAllowConstantClipSamplingOptimization());
    EXPECT_EQ(1.0F, animator->GetSpeed());
    EXPECT_TRUE(animator->GetFireEvents());
    EXPECT_EQ(0, animator->GetAvatarReference().instanceID);
    EXPECT_EQ(0, animator->GetControllerReference().instanceID);
    // No graph has been played, so there is neither a playable nor a binding and the clip list
    // stays empty.
    EXPECT_EQ(nullptr, animator->GetControllerPlayable());
    EXPECT_EQ(nullptr, animator->GetRuntimeAnimatorController());
    EXPECT_FALSE(animator->HasControllerBinding());
    EXPECT_TRUE(animator->GetClipList().empty());
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_TRUE(animator->GetCullingRenderers().empty());

    // Reset restores the settings a user changes.
    animator->SetCullingMode(Animator::kCullCompletely);
    animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
    animator->SetApplyRootMotion(true);
    animator->SetHasTransformHierarchy(false);
    animator->Reset();
    EXPECT_EQ(Animator::kCullAlwaysAnimate, animator->GetCullingMode());
    EXPECT_EQ(Animator::kUpdateNormal, animator->GetUpdateMode());
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_TRUE(animator->GetHasTransformHierarchy());
}

// Goes through the two halves of a target matching step by hand: the check that sets the
// interruption mark, and the evaluation that uses it up. Nothing is played on this animator, so
// there is no current state that could fit the match's hash.
TEST_F(AnimatorComponent, ATargetMatchWithoutAPlayedControllerIsInterruptedForOneStepAndMovesNothing)
{
    Animator* animator = AddAnimator(*Make("Climber"));
    EXPECT_FALSE(animator->GetTargetMatch().IsActive());
    animator->CheckTargetMatchInterruption();
    EXPECT_FALSE(animator->GetTargetMatch().interrupted) << "no match runs";

    // This is a reference to the animator's own match: setting a start time of 0 or more through
    // it activates the match, and the expectations below read the live values.
    AnimatorTargetMatch& match = animator->GetTargetMatch();
    match.startTime = 0.2F;
    match.stateHash = 5;
    match.targetPosition = Vector3f(3.0F, 0.0F, 0.0F);
    animator->CheckTargetMatchInterruption();
    EXPECT_TRUE(match.interrupted) << "no first layer plays the match's state";
    // The evaluation sees the mark, leaves the character at x = 0 instead of drawing it towards 3,
    // and clears the mark. The start time is untouched, so the match is still active and the next
    // check can mark it again.
    animator->EvaluateTargetMatch();
    EXPECT_FALSE(match.interrupted) << "the mark lasts one step";
    EXPECT_TRUE(match.IsActive());
    EXPECT_FLOAT_EQ(animator->GetAvatarMemory()->m_AvatarX.t.x, 0.0F);
}

TEST_F(AnimatorComponent, TheUpdateModeChoosesTheGraphClock)
{
    Animator* animator = AddAnimator(*Make("Runner"));
    // The physics mode shares the game clock with the normal mode; what sets it apart is the
    // director stages its passes run in, which
    // ThePassesRunAroundTheLegacyUpdateOrInsideEveryFixedStepForPhysics checks.
    const struct
    {
        int mode;
        int timeMode;
    } cases[] = {{Animator::kUpdateNormal, kDirectorTimeGame},
                 {Animator::kUpdateAnimatePhysics, kDirectorTimeGame},
                 {Animator::kUpdateUnscaledTime, kDirectorTimeUnscaled}};
    for (const auto& c : cases)
    {
        animator->SetUpdateMode(c.mode);
        EXPECT_EQ(c.timeMode, animator->GetTimeMode()) << c.mode;
    }
}

TEST_F(AnimatorComponent, TheStoredFormKeepsTheSettingsAndOldDataTakesTheUpdateModeFromThePhysicsFlag)
{
    Animator* source = AddAnimator(*Make("Source"));
    // Each setting is moved away from its default, so a field missing from the stored form would
    // show up as a default value in the copy.
    source->SetCullingMode(Animator::kCullBasedOnRenderers);
    source->SetUpdateMode(Animator::kUpdateUnscaledTime);
    source->SetApplyRootMotion(true);
    source->SetHasTransformHierarchy(false);
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*source, data, 0);
    Animator* copy = AddAnimator(*Make("Copy"));
    ReadObjectFromVector(*copy, data, 0);
    EXPECT_EQ(Animator::kCullBasedOnRenderers, copy->GetCullingMode());
    EXPECT_EQ(Animator::kUpdateUnscaledTime, copy->GetUpdateMode());
    EXPECT_TRUE(copy->GetApplyRootMotion());
    EXPECT_FALSE(copy->GetHasTransformHierarchy());
    // This setting was left at its default of true in the source, and must not be lost in the
    // round trip.
    EXPECT_TRUE(copy->GetAllowConstantClipSamplingOptimization());

    // Version 2 and older: "m_AnimatePhysics" decides, whatever "m_UpdateMode" held (2 here).
    OldAnimator<true> physics;
    physics.animatePhysics = true;
    EXPECT_EQ(Animator::kUpdateAnimatePhysics, UpdateModeReadFrom(physics, *copy));
    EXPECT_EQ(Animator::kCullBasedOnRenderers, copy->GetCullingMode());
    OldAnimator<true> normal;
    EXPECT_EQ(Animator::kUpdateNormal, UpdateModeReadFrom(normal, *copy));
    // The animator was already in the normal mode after the last read, so it is moved to another
    // mode first. Otherwise a read that left the mode alone would pass as well.
    copy->SetUpdateMode(Animator::kUpdateUnscaledTime);
    EXPECT_EQ(Animator::kUpdateNormal, UpdateModeReadFrom(OldAnimator<false>(), *copy));
}

// Builds Root with the children First (holding Inner) and Second, and checks which renderers the
// visibility walk picks up and in which order.
TEST_F(AnimatorComponent, CullingWatchesTheFirstRendererOfEveryGameObjectDepthFirst)
{
    RecordingRendererServices renderers;
    Orvex::GameObject* root = Make("Root");
    Orvex::GameObject* first = Make("First", root);
    Orvex::GameObject* inner = Make("Inner", first);
    Orvex::GameObject* second = Make("Second", root);
    Animator* animator = AddAnimator(*root);

    // Culled modes without any renderer below count as invisible.
    for (int mode : {Animator::kCullBasedOnRenderers, Animator::kCullCompletely})
    {
        animator->SetCullingMode(mode);
        EXPECT_FALSE(animator->IsVisible()) << mode;
        EXPECT_TRUE(animator->GetCullingRenderers().empty());
    }

    // The renderers are added in the order Second, Inner, Root, the reverse of the expected list,
    // so the result has to come from the hierarchy walk and not from the order of creation.
    const SInt32 onSecond = AddComponentOf<MeshRenderer>(*second)->GetInstanceID();
    const SInt32 onInner = AddComponentOf<MeshRenderer>(*inner)->GetInstanceID();
    const SInt32 onRoot = AddComponentOf<MeshRenderer>(*root)->GetInstanceID();
    // A second renderer on the root is left out of the expected list, since one renderer per game
    // object is watched.
    AddComponentOf<MeshRenderer>(*root);
    // The walk is asked for directly here; the following test reaches it through the message sent
    // when a component is added.
    animator->RecomputeVisibility();
    const std::vector<SInt32> watched(animator->GetCullingRenderers().begin(), animator->GetCullingRenderers().end());
    EXPECT_EQ((std::vector<SInt32>{onRoot, onInner, onSecond}), watched);
    // Watching renderers is not enough: none of the three has been reported as visible.
    EXPECT_FALSE(animator->IsVisible());

    // In this mode visibility does not depend on renderers, so the watched list is dropped and the
    // animator counts as visible.
    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
}

TEST_F(AnimatorComponent, VisibilityFollowsTheWatchedRenderersIncludingOnesVisibleBeforeTheWalk)
{
    RecordingRendererServices renderers;
    Orvex::GameObject* root = Make("Root");
    Orvex::GameObject* body = Make("Body", root);
    Orvex::GameObject* hat = Make("Hat", root);
    Orvex::Component* bodyRenderer = AddComponentOf<MeshRenderer>(*body);
    // The renderer is marked visible before the animator exists, so no later visibility event will
    // announce it; the walk has to ask for the current state.
    renderers.visible[bodyRenderer->GetInstanceID()] = true;
    Animator* animator = AddAnimator(*root);
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    // Already visible when the walk ends: animated at once, not after the next visibility change.
    EXPECT_TRUE(animator->IsVisible());

    // A renderer added later is watched through the add message.
    Orvex::Component* hatRenderer = AddComponentOf<MeshRenderer>(*hat);
    // The message goes to the root, where the animator sits, although the new renderer is on a
    // child. Its data is the added component.
    MessageData added = MessageData::Pointer(hatRenderer, ClassID(Component));
    root->SendMessage(kOnDidAddComponent, added);
    EXPECT_EQ(2u, animator->GetCullingRenderers().size());

    // The recorded state is changed before the event is raised, so that an animator that asks
    // again finds the new answer. The hat is still hidden at this point, so losing the body makes
    // the animator invisible; event 1 accompanies hiding here and event 0 showing.
    renderers.visible[bodyRenderer->GetInstanceID()] = false;
    bodyRenderer->InvokeEventCallbacks(1);
    EXPECT_FALSE(animator->IsVisible());
    renderers.visible[hatRenderer->GetInstanceID()] = true;
    hatRenderer->InvokeEventCallbacks(0);
    EXPECT_TRUE(animator->IsVisible());
    renderers.visible[bodyRenderer->GetInstanceID()] = true;

    // Destroying the only visible renderer makes the animator invisible at once.
    renderers.visible[bodyRenderer->GetInstanceID()] = false;
    // The hat is the last visible renderer, and no visibility event is raised for it. Its
    // destruction alone has to shorten the list from two to one and settle the visibility again.
    Destroy(*hat, hatRenderer);
    EXPECT_EQ(1u, animator->GetCullingRenderers().size());
    EXPECT_FALSE(animator->IsVisible());

    // A deactivated animator stops watching; its renderers may go without calling it.
    animator->Deactivate(0);
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
    Destroy(*body, bodyRenderer);
}
TEST_F(AnimatorComponent, AnActiveAnimatorStartsItsCharacterAtItsWorldTransformAndFollowsMovesByOtherCode)
{
    Orvex::GameObject* runner = Make("Runner");
    Transform& transform = *runner->QueryTransform();
    // The object is moved before the animator is added, so the character has to pick up (1, 2, 3)
    // when the animator becomes active and not from a change message.
    transform.SetPosition(Vector3f(1, 2, 3));
    Animator* animator = AddAnimator(*runner);
    ASSERT_TRUE(animator->IsAvatarInitialized());
    ASSERT_NE(nullptr, animator->GetAvatarConstant());
    EXPECT_TRUE(animator->GetAvatarConstant()->m_AvatarSkeleton.IsNull()) << "the built-in empty avatar";
    EXPECT_EQ(1.0F, animator->GetAvatarMemory()->m_AvatarX.t.x);
    EXPECT_EQ(3.0F, animator->GetAvatarMemory()->m_AvatarX.t.z);
    // In the four-wide vectors the spare lane is 0 for the translation and 1 for the scale.
    EXPECT_EQ(0.0F, animator->GetAvatarMemory()->m_AvatarX.t.w);
    EXPECT_EQ(1.0F, animator->GetAvatarMemory()->m_AvatarX.s.w);

    // The transform's change message carries moves by other code into the character.
    transform.SetPosition(Vector3f(5, 0, 0));
    // No stage is run between the move and this check: the change reaches the avatar memory within
    // the call that moves the transform.
    EXPECT_EQ(5.0F, animator->GetAvatarMemory()->m_AvatarX.t.x);
    transform.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(2.0F, animator->GetAvatarMemory()->m_AvatarX.s.y);

    // Cleared, the animator has no evaluation data and a move changes nothing.
    animator->ClearInternalState();
    EXPECT_FALSE(animator->IsAvatarInitialized());
    EXPECT_EQ(nullptr, animator->GetAvatarMemory());
    // The message handler is called directly on an animator without avatar memory. It has to
    // return without touching the missing data and without building it again.
    animator->OnTransformChanged(kTransformPositionChanged);
    EXPECT_FALSE(animator->IsAvatarInitialized());
}

// Sends the four asset messages in turn to one animator. Each clears the avatar data, and
// EnsureInitialized builds it again, which also sets up the starting state for the next message.
TEST_F(AnimatorComponent, AChangedAssetClearsTheEvaluationDataAndTheNextUpdateRebuildsIt)
{
    Orvex::GameObject* runner = Make("Runner");
    Animator* animator = AddAnimator(*runner);
    for (const MessageDescriptor* message :
         {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
    {
        ASSERT_TRUE(animator->IsAvatarInitialized());
        MessageData none;
        runner->SendMessage(*message, none);
        EXPECT_FALSE(animator->IsAvatarInitialized()) << message->name;
        // Without a controller it never counts as ready for the update, but its avatar is back.
        EXPECT_FALSE(animator->EnsureInitialized());
        EXPECT_TRUE(animator->IsAvatarInitialized());
    }
}

// Collects the event kinds a watcher receives. Record is a plain function, so the collecting
// object travels as the user data pointer and must outlive its registration.
struct HeardEvents
{
    std::vector<int> kinds;
    static void Record(void* userData, int kind) { static_cast<HeardEvents*>(userData)->kinds.push_back(kind); }
};

TEST_F(AnimatorComponent, WatchersHearThatTheEvaluationDataGoesUntilTheyLeave)
{
    Orvex::GameObject* runner = Make("Runner");
    Animator* animator = AddAnimator(*runner);
    HeardEvents heard, other;
    IAnimation* animation = GetIAnimation();
    ASSERT_NE(nullptr, animation) << "the module publishes its interface";
    animation->RegisterAnimatorEvent(*animator, &HeardEvents::Record, &heard);
    // The same function with the same user data is registered a second time and still hears the
    // event once. `other` shares the function but has its own user data, so it counts as a
    // separate watcher.
    animation->RegisterAnimatorEvent(*animator, &HeardEvents::Record, &heard);
    animation->RegisterAnimatorEvent(*animator, &HeardEvents::Record, &other);
    animator->ClearInternalState();
    EXPECT_EQ(std::vector<int>{kAnimatorEventGoingAway}, heard.kinds);
    animation->UnregisterAnimatorEvent(*animator, &HeardEvents::Record, &heard);
    // Deactivating announces the loss of the data a second time: `other` reaches two events, while
    // `heard` stays at the one it got before it left.
    animator->Deactivate(0);
    EXPECT_EQ(1u, heard.kinds.size());
    EXPECT_EQ(2u, other.kinds.size());
    // `other` is a local of this test, so it has to be unregistered before it goes out of scope;
    // an event raised later would write into a dead object.
    animation->UnregisterAnimatorEvent(*animator, &HeardEvents::Record, &other);
}

TEST_F(AnimatorComponent, BonesMapToTheAvatarSkeletonOnlyWithoutHierarchyAndOnlyWhenAllAreFound)
{
    using namespace kinovar;
    Animator* animator = AddAnimator(*Make("Runner"));
    IAnimation* animation = GetIAnimation();
    ASSERT_NE(nullptr, animation);
    const UInt32 hips = 0x1111, spine = 0x2222, head = 0x3333;
    const UInt32 bones[2] = {spine, hips};
    // The value 77 is no valid index in the three-node skeleton used below, so an entry that was
    // not written can be recognised.
    UInt16 indices[2] = {77, 77};
    EXPECT_FALSE(animation->GetSkeletonIndices(*animator, bones, 2, indices)) << "with a hierarchy";
    animator->SetHasTransformHierarchy(false);
    EXPECT_FALSE(animation->GetSkeletonIndices(*animator, bones, 0, indices)) << "the empty avatar has no skeleton";

    // The nodes form a chain, root to hips to spine, each giving the index of its parent and the
    // root giving -1. The ids in the next array belong to the nodes by position.
    SkeletonNode nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    UInt32 ids[3] = {0, hips, spine};
    Skeleton skeleton;
    skeleton.m_NodeCount = 3;
    skeleton.m_NodeArray = nodes;
    skeleton.m_IDArray = ids;
    memory::KinovarAllocator allocator(kMemAnimation);
    AvatarConstant* avatar =
        CreateAvatarConstant(&skeleton, nullptr, nullptr, nullptr, nullptr, -1, IdentityXform(), allocator);
    ASSERT_NE(nullptr, avatar);
    // The avatar constant is bound directly and stays the test's own, so it is destroyed below
    // with the allocator that made it.
    animator->BindAvatar(avatar);
    ASSERT_TRUE(animator->IsAvatarInitialized());
    // Asking for no bones failed above because there was no skeleton to map to; with one bound,
    // the same request succeeds and writes nothing.
    EXPECT_TRUE(animation->GetSkeletonIndices(*animator, bones, 0, indices));
    EXPECT_EQ(77, indices[0]) << "nothing written for no bones";
    EXPECT_TRUE(animation->GetSkeletonIndices(*animator, bones, 2, indices));
    // The indices come out in the order of the request: the spine is node 2 and the hips node 1.
    EXPECT_EQ((std::vector<UInt16>{2, 1}), std::vector<UInt16>(indices, indices + 2));

    // The head is not in the skeleton while the hips are, so one unknown bone is enough to make
    // the whole request fail and log the error.
    const UInt32 missing[2] = {head, hips};
    {
        LogCapture log;
        log.ExpectError("The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if the Avatar is "
                        "generated in optimized mode, or if the Avatar is valid for the attached "
                        "SkinnedMeshRenderer.");
        EXPECT_FALSE(animation->GetSkeletonIndices(*animator, missing, 2, indices));
    }
    // The animator has to drop its avatar data before the avatar constant behind it is destroyed.
    animator->ClearInternalState();
    DestroyAvatarConstant(avatar, allocator);
}
} // namespace AnimatorTests

namespace AnimatorTests
{
// Checks for each update mode at which director stage the two passes are registered, the prepare
// pass one stage before the process pass, and that a played graph takes over the prepare pass's
// stage.
TEST_F(AnimatorComponent, ThePassesRunAroundTheLegacyUpdateOrInsideEveryFixedStepForPhysics)
{
    Animator* animator = AddAnimator(*Make("Runner"));
    const struct
    {
        int mode;
        int prepareStage;
        int processStage;
    } cases[] = {{Animator::kUpdateNormal, 3, 4},
                 {Animator::kUpdateAnimatePhysics, 0, 1},
                 {Animator::kUpdateUnscaledTime, 3, 4}};
    // A bare playable is enough, since just the stage of its graph is looked at. The test owns it,
    // and plays it again for each mode because Stop gives up the graph of the mode before.
    Playable* root = ORVEX_NEW(Playable, kMemDirector)(nullptr);
    for (const auto& c : cases)
    {
        animator->SetUpdateMode(c.mode);
        dynamic_array<DirectorPlayer::StageCallback> callbacks(kMemTempAlloc);
        animator->GetStageCallbacks(callbacks);
        ASSERT_EQ(2U, callbacks.size());
        EXPECT_EQ(&Animator::PreparePass, callbacks[0].first);
        EXPECT_EQ(c.prepareStage, callbacks[0].second) << c.mode;
        EXPECT_EQ(&Animator::ProcessPass, callbacks[1].first);
        EXPECT_EQ(c.processStage, callbacks[1].second) << c.mode;
        // The graph is walked at the prepare pass's stage.
        animator->Play(root, nullptr);
        ASSERT_NE(nullptr, animator->GetGraph());
        EXPECT_EQ(c.prepareStage, animator->GetGraph()->GetStage()) << c.mode;
        animator->Stop();
    }
    // The released graphs go at the next stage.
    GetDirectorManager()->RunStage(3);
    // The root can be deleted only now, after the stage has dropped the stopped graphs that had it
    // as their root.
    ORVEX_DELETE(root, kMemDirector);
}

// Follows a controller playable without a controller from Play through both passes to Stop, and
// checks what the animator holds on to at each point.
TEST_F(AnimatorComponent, ThePreparePassPlaysTheBoundRootAndBindsItsClips)
{
    kinovar::memory::KinovarAllocator heap{kMemAnimation};
    // The playable comes from this allocator and goes back to it through DestroyTree, once the
    // animator and its graph are finished with it.
    AnimatorControllerPlayable* root = CreateAnimationPlayable<AnimatorControllerPlayable>(heap);
    Orvex::GameObject* runner = Make("Runner");
    runner->QueryTransform()->SetPosition(Vector3f(4, 0, 0));
    Animator* animator = AddAnimator(*runner);
    EXPECT_FALSE(animator->IsInitializedAndBound()) << "nothing to bind without a playable";
    animator->Play(root, nullptr);
    DirectorManager& manager = *GetDirectorManager();
    // Play alone does not bind anything yet: the controller playable is taken from the graph and
    // bound in the prepare pass, which runs at stage 3 in the normal update mode.
    manager.RunStage(3);
    EXPECT_EQ(root, animator->GetControllerPlayable());
    // A playable without a controller has no clips: the binding has an empty layout.
    EXPECT_TRUE(animator->IsInitializedAndBound());
    EXPECT_TRUE(animator->GetClipList().empty());
    ASSERT_TRUE(animator->IsAvatarInitialized());
    EXPECT_EQ(4.0F, animator->GetAvatarMemory()->m_AvatarX.t.x);
    // The graph's clock was not advanced before the stage, so the delta handed to the evaluation
    // is 0.
    EXPECT_EQ(0.0F, animator->GetAvatarInput()->m_DeltaTime);
    // The root's parameters answer that it has no controller.
    EXPECT_EQ(kAnimatorParameterNoController, animator->SetTrigger(12345));
    manager.RunStage(4);
    EXPECT_EQ(root, animator->GetControllerPlayable());

    // Stopping lets the graph's root go with its evaluation data: the root may go first.
    animator->Stop();
    EXPECT_EQ(nullptr, animator->GetControllerPlayable());
    EXPECT_FALSE(animator->IsInitializedAndBound());
    // Running the stage drops the graph that Stop released. After that nothing refers to the root
    // and its tree can be destroyed.
    manager.RunStage(3);
    root->DestroyTree(heap);
    // Disabling comes after the root is gone, so it must not reach for the old playable through a
    // leftover binding.
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->HasControllerBinding());
}

TEST_F(AnimatorComponent, AnAnimatorWithoutHierarchyBindsThroughItsAvatarSkeleton)
{
    using namespace kinovar;
    kinovar::memory::KinovarAllocator heap{kMemAnimation};
    AnimatorControllerPlayable* root = CreateAnimationPlayable<AnimatorControllerPlayable>(heap);
    Animator* animator = AddAnimator(*Make("Runner"));
    // The hierarchy is switched off before the avatar is bound, so the binding is built for the
    // skeleton and not for transforms.
    animator->SetHasTransformHierarchy(false);
    SkeletonNode nodes[2] = {{-1, -1}, {0, -1}};
    UInt32 ids[2] = {0, 0x1111};
    Skeleton skeleton;
    skeleton.m_NodeCount = 2;
    skeleton.m_NodeArray = nodes;
    skeleton.m_IDArray = ids;
    memory::KinovarAllocator allocator(kMemAnimation);
    AvatarConstant* avatar =
        CreateAvatarConstant(&skeleton, nullptr, nullptr, nullptr, nullptr, -1, IdentityXform(), allocator);
    ASSERT_NE(nullptr, avatar);
    animator->BindAvatar(avatar);
    ASSERT_TRUE(animator->IsAvatarInitialized());
    ASSERT_NE(nullptr, animator->GetAvatarBinding());
    // An instance id of 0 means that no transform was found for the root, which is expected here.
    // The later check shows that this does not stop the animator from being bound.
    EXPECT_EQ(0, animator->GetAvatarBinding()->rootInstanceID) << "no node is bound to a transform";
    animator->Play(root, nullptr);
    DirectorManager& manager = *GetDirectorManager();
    manager.RunStage(3);
    EXPECT_TRUE(animator->IsInitializedAndBound()) << "bound through the skeleton, not left unbound";
    manager.RunStage(4);

    // The order of release matters: stop, let a stage drop the graph, destroy the playable tree,
    // clear the animator's evaluation data and destroy the avatar constant that this data refers
    // to.
    animator->Stop();
    EXPECT_FALSE(animator->IsInitializedAndBound());
    manager.RunStage(3);
    root->DestroyTree(heap);
    animator->ClearInternalState();
    DestroyAvatarConstant(avatar, allocator);
}

TEST_F(AnimatorComponent, TheDeltaOfUpdateModeTwoIsUnscaledWhilePlaying)
{
    Animator* animator = AddAnimator(*Make("Runner"));
    // The expected deltas hold for play mode, so the test gives up early if the environment is not
    // in it.
    ASSERT_TRUE(IsPlaying());
    const struct
    {
        int mode;
        float delta;
    } cases[] = {{Animator::kUpdateNormal, 0.5F},
                 {Animator::kUpdateAnimatePhysics, 0.5F},
                 {Animator::kUpdateUnscaledTime, 0.25F}};
    for (const auto& c : cases)
    {
        animator->SetUpdateMode(c.mode);
        // The scaled delta is 0.5 and the unscaled one 0.25, so the result shows which of the two
        // was picked. Both are exact in binary, which allows a plain comparison.
        EXPECT_EQ(c.delta, animator->SelectDeltaTime(0.5F, 0.25F)) << c.mode;
    }
}

// Records three frames of the animator's avatar memory, the character at x = 1, 2, 3 a half second
// apart; the last frame is at its first evaluation.
void RecordThreeFrames(Animator& animator)
{
    // The frames are made from a copy, so recording them leaves the animator's live character
    // where it was.
    kinovar::AvatarMemory memory = *animator.GetAvatarMemory();
    for (int i = 1; i <= 3; ++i)
    {
        memory.m_AvatarX.t = kinovar::math::F4(float(i), 0.0F, 0.0F, 0.0F);
        memory.m_FirstEval = i == 3;
        // Each frame is given the time since the one before it, which puts the three frames at 0,
        // 0.5 and 1 second.
        animator.GetRecorder().AddFrame(i == 1 ? 0.0F : 0.5F, memory, nullptr);
    }
}

// Seeks in a recording and checks three things together: the character restored from a frame, the
// playback time remembered, and the remainder between that frame and the requested time, which the
// next SetDeltaTime applies.
TEST_F(AnimatorComponent, PlaybackRestoresTheRecordedCharacterAndAppliesTheTimeLeftOnTheNextFrame)
{
    Animator* animator = AddAnimator(*Make("Runner"));
    ASSERT_TRUE(animator->IsAvatarInitialized());

    // Nothing recorded: both playback values go to 0 and the character stays.
    animator->PlaybackAt(0.7F);
    EXPECT_EQ(0.0F, animator->GetPendingPlaybackDeltaTime());
    EXPECT_EQ(0.0F, animator->GetLastPlaybackTime());
    EXPECT_EQ(0.0F, animator->GetAvatarMemory()->m_AvatarX.t.x);

    RecordThreeFrames(*animator);
    // With frames at 0, 0.5 and 1, a seek to 0.7 restores the frame at 0.5 and leaves 0.2. A seek
    // to -1 restores the first frame and leaves -1, while 9 is cut back to the end of the
    // recording, so no time is left.
    const struct
    {
        float time;
        float x;
        float lastTime;
        float pending;
    } cases[] = {
        {0.7F, 2.0F, 0.7F, 0.2F},    // between frames: the earlier one, the rest still to play
        {-1.0F, 1.0F, -1.0F, -1.0F}, // before the recording: its first frame
        {1.0F, 3.0F, 1.0F, 0.0F},    // on the last frame
        {9.0F, 3.0F, 1.0F, 0.0F},    // beyond the recording: its end
    };
    for (const auto& c : cases)
    {
        animator->PlaybackAt(c.time);
        EXPECT_EQ(c.x, animator->GetAvatarMemory()->m_AvatarX.t.x) << c.time;
        EXPECT_FLOAT_EQ(c.lastTime, animator->GetLastPlaybackTime()) << c.time;
        EXPECT_NEAR(c.pending, animator->GetPendingPlaybackDeltaTime(), 1e-6F) << c.time;
    }

    // In playback the frame's delta is the time left from the seek, applied once.
    animator->PlaybackAt(0.7F);
    animator->SetRecorderMode(Animator::kRecorderPlayback);
    // The 0.016 passed in is replaced by the 0.2 still pending. Using it sets the pending time to
    // 0, so the second call gets 0 and the character does not run on by itself during playback.
    animator->SetDeltaTime(0.016F);
    EXPECT_NEAR(0.2F, animator->GetAvatarInput()->m_DeltaTime, 1e-6F);
    EXPECT_EQ(0.0F, animator->GetPendingPlaybackDeltaTime());
    animator->SetDeltaTime(0.016F);
    EXPECT_EQ(0.0F, animator->GetAvatarInput()->m_DeltaTime);

    // Recording at a negative speed seeks backwards from the recorder's current frame.
    animator->SetRecorderMode(Animator::kRecorderRecord);
    animator->SetSpeed(-1.0F);
    // The recorder is placed on its last frame first. The step of -0.5 then leads from 1 to 0.5,
    // where the character is at x = 2, and as that hits a frame exactly the evaluation gets a
    // delta of 0.
    animator->PlaybackAt(1.0F);
    animator->SetDeltaTime(-0.5F);
    EXPECT_EQ(2.0F, animator->GetAvatarMemory()->m_AvatarX.t.x);
    EXPECT_EQ(0.0F, animator->GetAvatarInput()->m_DeltaTime);

    // Outside playback the delta is the frame's.
    animator->SetRecorderMode(Animator::kRecorderOff);
    animator->SetDeltaTime(0.016F);
    EXPECT_EQ(0.016F, animator->GetAvatarInput()->m_DeltaTime);
    // Without a controller nothing is recorded.
    const size_t frames = animator->GetRecorder().GetFrames().size();
    animator->SetRecorderMode(Animator::kRecorderRecord);
    animator->SetSpeed(1.0F);
    animator->RecordFrame(0.5F);
    EXPECT_EQ(frames, animator->GetRecorder().GetFrames().size());
}

// Tests the decision alone, without running a stage. The first evaluation flag is switched by
// seeking in a recording, since restoring a frame brings back the avatar memory stored with it,
// flag included.
TEST_F(AnimatorComponent, CullingCompletelySkipsThePreparePassWhileInvisibleUnlessTheFirstEvaluationIsDue)
{
    Animator* animator = AddAnimator(*Make("Runner"));
    EXPECT_TRUE(animator->TakesPreparePass()) << "culling mode 0 is always visible";
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_FALSE(animator->IsVisible()) << "no renderer below it";
    EXPECT_TRUE(animator->TakesPreparePass()) << "mode 1 still prepares";
    animator->SetCullingMode(Animator::kCullCompletely);
    // A new character is at its first evaluation and is prepared all the same.
    ASSERT_TRUE(animator->GetAvatarMemory()->m_FirstEval);
    EXPECT_TRUE(animator->TakesPreparePass());
    // The recorded first frame is past it, the last at it again.
    RecordThreeFrames(*animator);
    // The frame at time 0 was recorded with the flag off. An invisible, completely culled animator
    // then has no reason left to be prepared.
    animator->PlaybackAt(0.0F);
    ASSERT_FALSE(animator->GetAvatarMemory()->m_FirstEval);
    EXPECT_FALSE(animator->TakesPreparePass());
    animator->PlaybackAt(1.0F);
    ASSERT_TRUE(animator->GetAvatarMemory()->m_FirstEval);
    EXPECT_TRUE(animator->TakesPreparePass());
}
} // namespace AnimatorTests

namespace AnimatorTests
{
TEST(AnimatorClass, TheHumanoidNameListsLiveWithTheClass)
{
    const kinovar::HumanNameList* muscles = kinovar::GetHumanMuscleNameList();
    const kinovar::HumanNameList* bones = kinovar::GetHumanBoneNameList();
    ASSERT_NE(nullptr, muscles);
    ASSERT_NE(nullptr, bones);
    // Code that looks up a muscle or bone by number depends on both the length and the order of
    // these lists. Entry 91 is the last of 92, so a name added or removed before it is noticed as
    // well.
    ASSERT_EQ(92U, muscles->size());
    ASSERT_EQ(54U, bones->size());
    EXPECT_STREQ("Left Thumb 1 Stretched", (*muscles)[52].c_str());
    EXPECT_STREQ("Right Little 3 Stretched", (*muscles)[91].c_str());
    EXPECT_STREQ("Right Thumb Proximal", (*bones)[39].c_str());
}
} // namespace AnimatorTests

namespace AnimatorTests
{
// An animator without transform hierarchy over a root, hips and spine avatar skeleton at rest one
// unit above each other.
class AnimatorSkinning : public AnimatorComponent
{
protected:
    // Builds the avatar but does not bind it, so that each test can first place the runner or
    // change the hierarchy setting.
    void SetUp() override
    {
        using namespace kinovar;
        AnimatorComponent::SetUp();
        for (xform& x : m_Rest)
            x = IdentityXform();
        // The rest transforms are relative to the parent node, so the hips stand at height 1 and
        // the spine at height 2 above the root.
        m_Rest[1].t = math::F4(0, 1, 0, 0);
        m_Rest[2].t = math::F4(0, 1, 0, 0);
        m_Skeleton.m_NodeCount = 3;
        m_Skeleton.m_NodeArray = m_Nodes;
        m_Skeleton.m_IDArray = m_IDs;
        // The pose must have one transform per skeleton node, in the same order.
        m_Pose.m_XformCount = 3;
        m_Pose.m_XformArray = m_Rest;
        m_Avatar = CreateAvatarConstant(&m_Skeleton, &m_Pose, &m_Pose, nullptr, nullptr, -1, IdentityXform(), m_Heap);
        ASSERT_NE(nullptr, m_Avatar);
        m_Runner = Make("Runner");
        m_Animator = AddAnimator(*m_Runner);
        m_Animator->SetHasTransformHierarchy(false);
    }
    void TearDown() override
    {
        // The animator gives up its references into the avatar before the avatar is destroyed. The
        // base class is torn down last, because the animator is still needed for the first step.
        m_Animator->ClearInternalState();
        kinovar::DestroyAvatarConstant(m_Avatar, m_Heap);
        AnimatorComponent::TearDown();
    }
    // The matrices of the spine and the hips relative to the hips.
    std::vector<Matrix4x4f> Skin(const SharedMeshData* bindPoses)
    {
        // Skeleton node 2 is the spine and node 1 the hips, so the spine's matrix comes first in
        // the result. `out` has to hold one matrix for each of the two bones, since the job writes
        // straight into it.
        const UInt16 indices[2] = {2, 1};
        std::vector<Matrix4x4f> out(2);
        SkinBoneMatrixJobData job{m_Animator, indices, 1, 2, bindPoses, out.data()};
        IAnimation::BoneMatrixJobFunc* function = GetIAnimation()->GetBoneMatrixJobFunc();
        EXPECT_NE(nullptr, function);
        // The expectation above does not end the function, and a fatal assertion is not possible
        // in a function that returns a value, so the call needs its own null check.
        if (function != nullptr)
            function(&job, 0);
        return out;
    }
    // The matrices are stored by columns, so the translation is in elements 12 to 14.
    static Vector3f Translation(const Matrix4x4f& m) { return Vector3f(m.m_Data[12], m.m_Data[13], m.m_Data[14]); }

    // The skeleton and the pose hold plain pointers to these arrays, so all of them are members
    // that live as long as the fixture.
    kinovar::memory::KinovarAllocator m_Heap{kMemAnimation};
    kinovar::SkeletonNode m_Nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    UInt32 m_IDs[3] = {0, 0x1111, 0x2222};
    kinovar::xform m_Rest[3];
    kinovar::Skeleton m_Skeleton;
    kinovar::SkeletonPose m_Pose;
    kinovar::AvatarConstant* m_Avatar = nullptr;
    Orvex::GameObject* m_Runner = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(AnimatorSkinning, BonesAreSkinnedRelativeToTheRootBoneWithoutItsScaleBeforeTheFirstEvaluation)
{
    Transform& transform = *m_Runner->QueryTransform();
    // The offset of 10 must not appear in any result, since the matrices are relative to the hips.
    // The scale of 2 has to appear, and both are set before the avatar is bound.
    transform.SetPosition(Vector3f(10, 0, 0));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    m_Animator->BindAvatar(m_Avatar);
    ASSERT_TRUE(m_Animator->IsAvatarInitialized());
    ASSERT_FALSE(m_Animator->GetAvatarMemory()->m_SkeletonPoseOutputReady);

    // The rest pose under the character's transform: the spine two units (scaled) above the hips.
    std::vector<Matrix4x4f> matrices = Skin(nullptr);
    // The rest offset of 1 becomes 2 under the runner's scale. Had the scale of the hips been
    // taken out along with its position and rotation, this would be 1 again.
    EXPECT_EQ(Vector3f(0, 2, 0), Translation(matrices[0]));
    EXPECT_FLOAT_EQ(2.0F, matrices[0].m_Data[0]) << "the bone keeps its own scale";
    EXPECT_EQ(0.0F, matrices[0].m_Data[3]);
    EXPECT_EQ(1.0F, matrices[0].m_Data[15]);
    EXPECT_EQ(Vector3f(0, 0, 0), Translation(matrices[1]));
    EXPECT_FLOAT_EQ(2.0F, matrices[1].m_Data[5]);

    // With the mesh's bind poses, each matrix ends with its bone's.
    SharedMeshData* mesh = ORVEX_NEW(SharedMeshData, kMemDefault)(kMemDefault);
    // The spine gets a bind pose that shifts by 5 along z, and the hips keep the identity.
    Matrix4x4f shifted = Matrix4x4f::identity;
    shifted.m_Data[14] = 5.0F;
    mesh->bindPoses.push_back(shifted);
    mesh->bindPoses.push_back(Matrix4x4f::identity);
    matrices = Skin(mesh);
    // The bind pose is applied first and the bone's matrix after it: the shift of 5 is scaled by 2
    // to 10 and joins the bone's own offset of 2 in y. The opposite order would give 5.
    EXPECT_EQ(Vector3f(0, 2, 10), Translation(matrices[0]));
    // The mesh data is shared and reference counted, so the test gives up its reference instead of
    // deleting it.
    ThreadSharedObject::Release(mesh, kMemDefault);
}

TEST_F(AnimatorSkinning, WithoutAnAnimatedPoseTheMatricesAreIdentities)
{
    // With a transform hierarchy the avatar output has no matrix pose.
    m_Animator->SetHasTransformHierarchy(true);
    m_Animator->BindAvatar(m_Avatar);
    LogCapture log;
    log.ExpectError("no animated pose. thread failure.");
    const std::vector<Matrix4x4f> matrices = Skin(nullptr);
    // The matrices are compared byte for byte, so a value that is merely close to the identity
    // does not pass.
    for (const Matrix4x4f& m : matrices)
        EXPECT_EQ(0, std::memcmp(m.m_Data, Matrix4x4f::identity.m_Data, sizeof(m.m_Data)));
}
} // namespace AnimatorTests

namespace AnimatorTests
{
using namespace MuscleClipStream;

using AnimatorTestClips::NewMovingClip;

// The events fired, as "function@time" with whether the animator was the target.
struct FiredEvents
{
    // The dispatch hook is a plain function, so it finds the recorder through a static pointer.
    // Just one recorder may therefore exist at a time, and it has to live through the frames whose
    // events are wanted.
    FiredEvents()
    {
        s_Current = this;
        // The pointer is set before the hook is installed, and the destructor removes the hook
        // before it clears the pointer, so Fire does not run without a recorder.
        SetAnimationEventDispatch(&Fire);
    }
    ~FiredEvents()
    {
        SetAnimationEventDispatch(nullptr);
        s_Current = nullptr;
    }
    // The destructor of a copy would remove the hook and clear the pointer while the first
    // recorder is still in use.
    FiredEvents(const FiredEvents&) = delete;
    FiredEvents& operator=(const FiredEvents&) = delete;

    std::vector<std::string> names;
    std::vector<Orvex::Component*> targets;
    int withStateInfo = 0;
    // What the event's function does, after it was recorded.
    std::function<void()> then;

private:
    static bool Fire(const AnimationClip&, AnimationEvent& event, Orvex::Component* component)
    {
        // Times are written in rounded hundredths, so an event at 0.25 becomes "OnStep@25" and
        // small float errors do not reach the comparison.
        s_Current->names.push_back(std::string(event.functionName.c_str()) + "@" +
                                   std::to_string(int(std::lround(event.time * 100.0F))));
        s_Current->targets.push_back(component);
        if (event.stateInfo != nullptr && event.clipInfo != nullptr)
            ++s_Current->withStateInfo;
        // The event is already in `names` when the handler runs, so a handler that looks at the
        // count sees 1 during the first event.
        if (s_Current->then)
            s_Current->then();
        return true;
    }
    static FiredEvents* s_Current;
};
FiredEvents* FiredEvents::s_Current = nullptr;

// Plays clips on an animator that has one child object named Bone. Tests that play a single clip
// use PlayClip, Frame and BonePosition; tests with another root leave m_Node null and call
// StopPlaying themselves.
class AnimatorEvaluation : public AnimatorComponent
{
protected:
    void SetUp() override
    {
        AnimatorComponent::SetUp();
        m_Runner = Make("Runner");
        m_Bone = Make("Bone", m_Runner);
        m_Animator = AddAnimator(*m_Runner);
    }
    void TearDown() override
    {
        // Only PlayClip sets m_Node, so a test that played nothing through it has nothing to stop
        // here. This has to come before the base teardown, which ends the environment the animator
        // lives in.
        if (m_Node != nullptr)
        {
            StopPlaying(*m_Animator, m_Node);
        }
        AnimatorComponent::TearDown();
    }
    // Plays the clip on the animator.
    AnimationClipPlayable* PlayClip(AnimationClip* clip)
    {
        // The clip is noted by instance id in the base fixture's list, separately from the
        // playable, which goes when its tree is destroyed.
        m_Assets.push_back(clip->GetInstanceID());
        m_Node = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, clip);
        m_Node->SetPlayState(Playable::kPlaying);
        m_Animator->Play(m_Node, nullptr);
        return m_Node;
    }
    // Stops an animator and lets the graph it played go.
    void StopPlaying(Animator& animator, AnimationPlayable* root)
    {
        // The steps depend on each other: Stop gives up the graph, the stage drops it, the
        // animator's pointer to the playable is cleared, and the nodes release their resources.
        // Only then may the tree go, through the allocator its nodes came from.
        animator.Stop();
        GetDirectorManager()->RunStage(3);
        animator.SetControllerPlayable(nullptr);
        ReleaseResourcesRecursive(root);
        root->DestroyTree(m_Heap);
    }
    // One frame of the given delta: the graph clock, then the two passes.
    void Frame(double delta)
    {
        // Running the stages does not move the graph's clock by itself, so the time is advanced
        // first and the prepare pass evaluates at the new time. Stage 4 then writes the result
        // that stage 3 prepared.
        m_Animator->GetGraph()->AdvanceTime(delta);
        GetDirectorManager()->RunStage(3);
        GetDirectorManager()->RunStage(4);
    }
    Vector3f BonePosition() const { return m_Bone->QueryTransform()->GetLocalPosition(); }

    kinovar::memory::KinovarAllocator m_Heap{kMemAnimation};
    Orvex::GameObject* m_Runner = nullptr;
    Orvex::GameObject* m_Bone = nullptr;
    Animator* m_Animator = nullptr;
    AnimationClipPlayable* m_Node = nullptr;
};

TEST_F(AnimatorEvaluation, AClipPlayedOnTheAnimatorIsEvaluatedAndWrittenToTheTransformsBelowIt)
{
    AnimationClip* clip = NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(2, 4, 6), {});
    PlayClip(clip);
    // The clip goes from 0 to (2, 4, 6) within one second, so half a second gives (1, 2, 3) and a
    // further quarter gives x = 1.5 and z = 4.5.
    Frame(0.5);
    ASSERT_TRUE(m_Animator->IsInitializedAndBound());
    ASSERT_EQ(1U, m_Animator->GetClipList().size());
    EXPECT_EQ(clip, m_Animator->GetClipList()[0]);
    Vector3f position = BonePosition();
    EXPECT_NEAR(1.0F, position.x, 1e-5F);
    EXPECT_NEAR(2.0F, position.y, 1e-5F);
    EXPECT_NEAR(3.0F, position.z, 1e-5F);
    Frame(0.25);
    position = BonePosition();
    EXPECT_NEAR(1.5F, position.x, 1e-5F);
    EXPECT_NEAR(4.5F, position.z, 1e-5F);

    // A disabled animator is left alone.
    m_Animator->SetEnabled(false);
    Frame(0.25);
    EXPECT_NEAR(1.5F, BonePosition().x, 1e-5F);

    // A reload of the script domain lets every binding go; the next update binds again.
    m_Animator->SetEnabled(true);
    GetGlobalCallbacks().didReloadScriptDomain.Invoke();
    EXPECT_FALSE(m_Animator->HasControllerBinding());
    EXPECT_TRUE(m_Animator->GetClipList().empty());
    // A frame without any delta is enough to bind again. It shows the clip at time 1, where x is
    // 2, since the clock had moved on while the animator was disabled.
    Frame(0.0);
    ASSERT_TRUE(m_Animator->IsInitializedAndBound());
    EXPECT_NEAR(2.0F, BonePosition().x, 1e-5F) << "the clip time went on while disabled";
}

TEST_F(AnimatorEvaluation, CullingBasedOnRenderersStillPreparesButWritesNothingWhileInvisible)
{
    FiredEvents fired;
    PlayClip(NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(2, 4, 6), {0.25F}));
    m_Animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    ASSERT_FALSE(m_Animator->IsVisible());
    // The step from 0 to 0.5 crosses the event at 0.25. Events are gathered by the prepare pass,
    // so a fired event together with an unmoved bone tells the two passes apart.
    Frame(0.5);
    EXPECT_EQ(0.0F, BonePosition().x) << "no write-back while invisible";
    EXPECT_EQ(std::vector<std::string>({"OnStep@25"}), fired.names) << "the prepare pass ran";
}

TEST_F(AnimatorEvaluation, TheEventsCrossedFireOnceWithTheAnimatorAsTargetAndBackwardsAtNegativeSpeed)
{
    FiredEvents fired;
    AnimationClipPlayable* node = PlayClip(NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(1, 0, 0), {0.2F, 0.4F}));
    // The first frame covers 0 to 0.3 and crosses the event at 0.2; the second covers 0.3 to 0.5
    // and crosses the one at 0.4. Neither may be fired again by the other frame.
    Frame(0.3);
    Frame(0.2);
    EXPECT_EQ(std::vector<std::string>({"OnStep@20", "OnStep@40"}), fired.names);
    ASSERT_EQ(2U, fired.targets.size());
    EXPECT_EQ(m_Animator, fired.targets[0]);
    EXPECT_EQ(2, fired.withStateInfo) << "the state and clip of the event ride along";
    EXPECT_TRUE(m_Animator->GetCollectedClipEvents().empty());

    // Events off: collected, never fired.
    fired.names.clear();
    m_Animator->SetFireEvents(false);
    // Setting the time back to 0.1 lets the next frame, up to 0.3, cross the event at 0.2 once
    // more, so it is the switch alone that keeps it silent.
    node->SetTime(0.1);
    Frame(0.2);
    EXPECT_TRUE(fired.names.empty());
    m_Animator->SetFireEvents(true);

    // A negative node speed plays the clip backwards: node time 0.1 to 0.9 is clip time 0.9 to
    // 0.1. The event speed is the state's speed times the node's, so a bare node (state speed 0)
    // gives -0.0, which counts as backwards too: the later event fires first.
    node->SetSpeed(-1.0F);
    // Multiplied by the node speed of -1, these state speeds give -0.0 and -1.0. A plain test for
    // less than zero would miss the first.
    for (float stateSpeed : {0.0F, 1.0F})
    {
        fired.names.clear();
        // The state info is kept as raw words and the state's speed is word 6, so the bits of the
        // float are copied in without converting the value.
        std::memcpy(&node->StateInfoWords()[6], &stateSpeed, sizeof(float));
        node->SetTime(0.1);
        Frame(0.8);
        EXPECT_EQ(std::vector<std::string>({"OnStep@40", "OnStep@20"}), fired.names) << stateSpeed;
    }
}

TEST_F(AnimatorEvaluation, AnAnimatorStoppedByAnEventFiresNoMoreEventsOfThatUpdate)
{
    FiredEvents fired;
    PlayClip(NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(1, 0, 0), {0.1F, 0.2F, 0.3F}));
    // The handler stops the animator from inside its first event, while the update that fired it
    // is still going through the events of the frame.
    fired.then = [&] {
        if (fired.names.size() == 1)
            m_Animator->Stop();
    };
    Frame(0.5);
    // The frame crosses all three events, at 0.1, 0.2 and 0.3. The two that remain have to be
    // thrown away along with the binding, not kept for a later update.
    EXPECT_EQ(std::vector<std::string>({"OnStep@10"}), fired.names);
    EXPECT_FALSE(m_Animator->IsInitializedAndBound());
    EXPECT_TRUE(m_Animator->GetCollectedClipEvents().empty());
}

// A component whose scripts handle "OnAnimatorMove" (the message bit a script class sets).
typedef RecordingComponent<ClassID(MeshFilter)> AnimatorMoveReceiver;

// Runs the same clip on a new runner for each case, and checks both where the object ends up and
// where the character will start its next evaluation.
TEST_F(AnimatorEvaluation, TheRootsOwnValuesMoveItUnlessRootMotionOrAScriptTakesTheMoveOver)
{
    const struct
    {
        bool applyRootMotion;
        bool scriptMoves;
        float x;
    } cases[] = {
        {false, false, 1.0F}, // the root's position value is written
        {true, false, 0.0F},  // root motion: the character stays where the (motionless) evaluation put it
        {false, true, 0.0F},  // a script takes the move over: nothing is written
    };
    for (const auto& c : cases)
    {
        Orvex::GameObject* runner = Make("Runner");
        Animator* animator = AddAnimator(*runner);
        animator->SetApplyRootMotion(c.applyRootMotion);
        if (c.scriptMoves)
        {
            // The added component has to be followed by a refresh of the messages its game object
            // supports, since that is where the animator can learn that a script handles the move.
            runner->AddComponentInternal(*AnimatorMoveReceiver::Create("Mover", 0x40));
            runner->UpdateSupportedMessages();
        }
        AnimationClip* clip = NewMovingClip("", Vector3f(0, 0, 0), Vector3f(2, 0, 0), {});
        m_Assets.push_back(clip->GetInstanceID());
        AnimationClipPlayable* node = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, clip);
        node->SetPlayState(Playable::kPlaying);
        animator->Play(node, nullptr);
        // Half of the clip's second takes the value half of the way to 2, which is the 1 expected
        // where it is written to the root.
        animator->GetGraph()->AdvanceTime(0.5);
        GetDirectorManager()->RunStage(3);
        GetDirectorManager()->RunStage(4);
        ASSERT_TRUE(animator->IsInitializedAndBound());
        EXPECT_NEAR(c.x, runner->QueryTransform()->GetPosition().x, 1e-5F) << c.applyRootMotion << " " << c.scriptMoves;
        // The next evaluation starts from where the object is.
        EXPECT_NEAR(c.x, animator->GetAvatarMemory()->m_AvatarX.t.x, 1e-5F);
        EXPECT_EQ(0U, animator->GetFlags()) << "no step left in progress";
        StopPlaying(*animator, node);
    }
}

// Every third character's clip crosses an event: those fire, in the batch's order, and the others
// are passed by.
TEST_F(AnimatorEvaluation, ABatchOfAnimatorsIsEvaluatedAndWrittenInJobsOnTheWorkers)
{
    // With a job system in place the batch can be spread over workers. It is taken down at the end
    // of the test, after the animators have stopped and their playables are gone.
    CreateJobSystem();
    FiredEvents fired;
    std::vector<Orvex::Component*> withEvents;
    struct Character
    {
        Orvex::GameObject* bone;
        Animator* animator;
        AnimationClipPlayable* node;
    };
    std::vector<Character> characters;
    for (int i = 0; i < 12; ++i)
    {
        Orvex::GameObject* runner = Make("Runner");
        Character character{Make("Bone", runner), AddAnimator(*runner), nullptr};
        // Characters 1, 4, 7 and 10 get an event at 0.25, which the step to 0.5 crosses. They are
        // noted in the order of creation, the order expected of the fired targets.
        const std::vector<float> events = i % 3 == 1 ? std::vector<float>{0.25F} : std::vector<float>{};
        if (!events.empty())
            withEvents.push_back(character.animator);
        // Each character's clip has its own distance, so a result written to the wrong bone would
        // show: at half time character 5 has to be at 2.5.
        AnimationClip* clip = NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(float(i), 0, 0), events);
        m_Assets.push_back(clip->GetInstanceID());
        character.node = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, clip);
        character.node->SetPlayState(Playable::kPlaying);
        character.animator->Play(character.node, nullptr);
        character.animator->GetGraph()->AdvanceTime(0.5);
        characters.push_back(character);
    }
    // All graphs were advanced beforehand, so one run of each stage handles the twelve animators
    // as a batch.
    GetDirectorManager()->RunStage(3);
    GetDirectorManager()->RunStage(4);
    for (size_t i = 0; i < characters.size(); ++i)
        EXPECT_NEAR(0.5F * float(i), characters[i].bone->QueryTransform()->GetLocalPosition().x, 1e-5F) << i;
    EXPECT_EQ(withEvents, fired.targets);
    // The same order as in StopPlaying, but for the whole batch: all animators stop, a single
    // stage drops their graphs, and then each tree is released and destroyed.
    for (Character& character : characters)
        character.animator->Stop();
    GetDirectorManager()->RunStage(3);
    for (Character& character : characters)
    {
        character.animator->SetControllerPlayable(nullptr);
        ReleaseResourcesRecursive(character.node);
        character.node->DestroyTree(m_Heap);
    }
    DestroyJobSystem();
}

// Checks that changes written by the evaluation reach the transforms below the bone in three
// situations: nobody listening, a listener below the bone, and a second animator in the same
// hierarchy.
TEST_F(AnimatorEvaluation, TheWrittenHierarchyIsAnnouncedOnceInTheJobOrByTheMainThreadForListeners)
{
    CreateJobSystem();
    TransformMessageRecorder messages;
    // Runner > Bone > Tip: the clip moves the bone, the tip follows it unbound.
    Orvex::GameObject* tip = Make("Tip", m_Bone);
    tip->QueryTransform()->SetLocalPosition(Vector3f(0, 1, 0));
    PlayClip(NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(2, 0, 0), {}));
    auto tipWorld = [&] {
        Matrix4x4f matrix;
        tip->QueryTransform()->GetLocalToWorldMatrix(matrix);
        return matrix.GetPosition();
    };
    // No pending changes on either transform means that the write has been announced completely,
    // whoever did it.
    auto settled = [&] {
        return m_Bone->QueryTransform()->GetPendingChanges() == 0 && tip->QueryTransform()->GetPendingChanges() == 0;
    };

    // Nobody listens: the job announces, and the tip's cached world matrix follows the bone.
    EXPECT_EQ(Vector3f(0, 1, 0), tipWorld());
    // The check above has already asked for the tip's world matrix once. If the write did not
    // invalidate a matrix kept from then, the old position would be returned after this frame.
    Frame(0.25);
    EXPECT_TRUE(settled());
    EXPECT_TRUE(CompareApproximately(Vector3f(0.5F, 1, 0), tipWorld(), 1e-5F));

    // A listener below the bone hears the change once, from the main thread.
    Orvex::GameObject* ear = NewListeningGameObject("Ear", m_Bone);
    // Whatever was recorded while the listener was set up is dropped, so the list compared below
    // holds the messages of the one frame.
    messages.Clear();
    Frame(0.25);
    EXPECT_EQ(std::vector<std::string>{"Ear OnTransformChanged 0x101"}, messages.Heard());
    EXPECT_TRUE(settled());
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 1, 0), tipWorld(), 1e-5F));
    // The listener goes before the last part, so that it is the nested animator alone that keeps
    // the job from announcing the change.
    Destroy(*ear, ear->GetComponentPtrAtIndex(1));

    // An animator nested in the hierarchy (whose own job would write below it) is not walked
    // into: the main thread announces.
    Orvex::GameObject* rider = Make("Rider", m_Runner);
    Animator* nested = AddAnimator(*rider);
    Frame(0.25);
    EXPECT_TRUE(settled());
    EXPECT_TRUE(CompareApproximately(Vector3f(1.5F, 1, 0), tipWorld(), 1e-5F));
    Destroy(*rider, nested);
    DestroyJobSystem();
}

TEST_F(AnimatorEvaluation, BecomingVisibleAnimatesAtOnceWithTheFramesDelta)
{
    RecordingRendererServices renderers;
    Orvex::Component* renderer = AddComponentOf<MeshRenderer>(*m_Bone);
    m_Animator->SetCullingMode(Animator::kCullCompletely);
    PlayClip(NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(2, 0, 0), {}));
    // A frame of 0.25 s: the culled animator's first evaluation is still due, so it is prepared,
    // but nothing is written while invisible.
    // (The first update after a reset advances nothing, the second the default step.)
    m_Time->Update();
    m_Time->Update();
    // Sets the time source for the update that follows, so the time manager itself reports a delta
    // of 0.25. Becoming visible takes its delta from there, as no caller passes one in.
    Clock() = 0.25;
    m_Time->Update();
    ASSERT_EQ(0.25F, m_Time->GetDynamicTime().deltaTime);
    Frame(0.25);
    ASSERT_FALSE(m_Animator->IsVisible());
    EXPECT_EQ(0.0F, BonePosition().x);
    EXPECT_TRUE(m_Animator->TakesPreparePass()) << "only a written frame ends the first evaluation";

    // Becoming visible advances the graph by the frame's delta and updates the animator at once.
    renderers.visible[renderer->GetInstanceID()] = true;
    // No stage is run after this event, so the movement seen below has to happen inside the
    // visibility callback.
    renderer->InvokeEventCallbacks(0);
    EXPECT_TRUE(m_Animator->IsVisible());
    EXPECT_NEAR(0.5F, BonePosition().x, 1e-5F);
    // The result has now been written once, which is what ends the first evaluation; the hidden
    // frame before it did not.
    EXPECT_FALSE(m_Animator->GetAvatarMemory()->m_FirstEval);
}

// Connects a second clip to a layer mixer that is already playing. The animator has to notice the
// changed graph, bind the new clip and enlarge its value layout without being told or played
// again.
TEST_F(AnimatorEvaluation, AClipAddedToThePlayedGraphIsBoundAtTheNextWalk)
{
    Orvex::GameObject* arm = Make("Arm", m_Runner);
    AnimationLayerMixerPlayable* layers = CreateAnimationPlayable<AnimationLayerMixerPlayable>(m_Heap);
    // The root is a mixer and not a clip, so the teardown is left nothing to stop and the test
    // stops the graph itself at the end.
    m_Node = nullptr;
    AnimationClip* walk = NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(2, 0, 0), {});
    AnimationClip* wave = NewMovingClip("Arm", Vector3f(0, 0, 0), Vector3f(0, 4, 0), {});
    m_Assets.push_back(walk->GetInstanceID());
    m_Assets.push_back(wave->GetInstanceID());
    AnimationClipPlayable* walking = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, walk);
    walking->SetPlayState(Playable::kPlaying);
    ASSERT_TRUE(Playable::Connect(walking, layers, -1, -1));
    m_Animator->Play(layers, nullptr);
    Frame(0.5);
    ASSERT_EQ(1U, m_Animator->GetClipList().size());
    EXPECT_NEAR(1.0F, BonePosition().x, 1e-5F);

    // The layout grows by the new clip's values; the layer outputs are made again for it.
    AnimationClipPlayable* waving = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, wave);
    waving->SetPlayState(Playable::kPlaying);
    ASSERT_TRUE(Playable::Connect(waving, layers, -1, -1));
    // The first clip goes on from 0.5 to 0.75, which is x = 1.5, while the new one starts at 0 and
    // reaches a quarter of its 4 units. The rebinding must not restart the first.
    Frame(0.25);
    ASSERT_EQ(2U, m_Animator->GetClipList().size());
    EXPECT_NEAR(1.5F, BonePosition().x, 1e-5F);
    EXPECT_NEAR(1.0F, arm->QueryTransform()->GetLocalPosition().y, 1e-5F) << "the new clip is a quarter in";

    StopPlaying(*m_Animator, layers);
}

// A clip whose motion channels carry the character from x = 0 at time 0 to x = `distance` at time
// 1, facing forward (seven dense curves: the motion's translation and rotation).
AnimationClip* NewMotionClip(float distance)
{
    // Motion curves are put in by editing the stored bytes: an ordinary clip is written out, its
    // muscle clip fields are patched at known offsets, and the result is read back into the same
    // clip.
    AnimationClip* clip = NewLegacyClip("Ride", false);
    std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    SetStreamValue<UInt32>(bytes, kMuscleClipSizeAt, 3000);
    // Points motion channel i to dense curve i; each index is four bytes and the entries begin
    // four bytes into the array, behind its count.
    for (int channel = 0; channel < 7; ++channel)
        SetStreamValue<SInt32>(bytes, kIndexArrayAt + 4 + size_t(channel) * 4, channel);
    // Two frames of seven curves make the 14 samples announced below, and at one sample per second
    // the frames lie at 0 and 1. These numbers have to agree with the floats inserted.
    SetStreamValue<SInt32>(bytes, kDenseFrameCountAt, 2);
    SetStreamValue<UInt32>(bytes, kDenseCurveCountAt, 7);
    SetStreamValue<float>(bytes, kDenseSampleRateAt, 1.0F);
    SetStreamValue<float>(bytes, kDenseBeginTimeAt, 0.0F);
    SetStreamValue<SInt32>(bytes, kDenseSampleCountAt, 14);
    // The samples go directly behind their count. Inserting moves the bytes after that point, so
    // it comes after the writes at fixed offsets. Each row of seven is a translation followed by
    // an identity rotation, and only the x of the second row differs.
    InsertStreamBytes(bytes, kDenseSampleCountAt + 4, StreamFloats({0, 0, 0, 0, 0, 0, 1, distance, 0, 0, 0, 0, 0, 1}));
    ReadObjectBytes(*clip, bytes);
    return clip;
}

TEST_F(AnimatorEvaluation, RootMotionMovesTheGameObjectByTheClipsMotionOnlyWhenApplied)
{
    for (const bool apply : {true, false})
    {
        Orvex::GameObject* rider = Make("Rider");
        // A start away from the origin shows that the motion is added to the object's position and
        // does not replace it.
        rider->QueryTransform()->SetPosition(Vector3f(5, 0, 0));
        Animator* animator = AddAnimator(*rider);
        animator->SetApplyRootMotion(apply);
        AnimationClip* clip = NewMotionClip(2.0F);
        m_Assets.push_back(clip->GetInstanceID());
        AnimationClipPlayable* node = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, clip);
        node->SetPlayState(Playable::kPlaying);
        animator->Play(node, nullptr);
        // Each frame moves 0.5, a quarter second at 2 units a second, so two frames lead from 5 to
        // 6. The delta read afterwards is that of the last frame, and delta and velocity are
        // reported whether or not they are applied.
        for (int frame = 0; frame < 2; ++frame)
        {
            animator->GetGraph()->AdvanceTime(0.25);
            GetDirectorManager()->RunStage(3);
            GetDirectorManager()->RunStage(4);
        }
        ASSERT_TRUE(animator->IsInitializedAndBound());
        // Half a second at 2 units a second, in world space.
        EXPECT_NEAR(0.5F, animator->GetDeltaPosition().x, 1e-4F) << apply;
        EXPECT_NEAR(2.0F, animator->GetVelocity().x, 1e-3F) << apply;
        EXPECT_NEAR(apply ? 6.0F : 5.0F, rider->QueryTransform()->GetPosition().x, 1e-4F) << apply;
        EXPECT_NEAR(apply ? 6.0F : 5.0F, animator->GetAvatarMemory()->m_AvatarX.t.x, 1e-4F)
            << "the character starts the next frame where the object is";
        StopPlaying(*animator, node);
    }
}
// The character starts the next frame from where its object stands once the batch's messages are
// out: a root below a father, read by its own job while no code runs, and a root whose father a
// clip event's handler (of another animator of the batch) moved.
TEST_F(AnimatorEvaluation, TheNextEvaluationStartsFromWhereTheObjectStandsAfterTheBatchsMessages)
{
    FiredEvents fired;
    Orvex::GameObject* carrier = Make("Carrier");
    carrier->QueryTransform()->SetPosition(Vector3f(3, 0, 0));
    Orvex::GameObject* walker = Make("Walker", carrier);
    // Local x = 1 below a carrier at 3 puts the walker at 4 in the world, so a character started
    // from local values would be told apart.
    walker->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    Orvex::GameObject* walkerBone = Make("Bone", walker);
    Animator* animator = AddAnimator(*walker);
    AnimationClip* clip = NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(1, 0, 0), {});
    m_Assets.push_back(clip->GetInstanceID());
    AnimationClipPlayable* node = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, clip);
    node->SetPlayState(Playable::kPlaying);
    animator->Play(node, nullptr);
    // The other animator's clip has its event at 0.3, so the handler runs in the second frame,
    // from 0.25 to 0.5, and not in the first.
    PlayClip(NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(1, 0, 0), {0.3F}));
    // (Silently: no change announcement tells the walker's animator.)
    fired.then = [&] { carrier->QueryTransform()->SetPositionSilently(Vector3f(8, 0, 0)); };
    const auto frame = [&] {
        // Both graphs are advanced before the stage is run, so the two animators are evaluated in
        // the same batch and the handler of one can affect the other.
        for (Animator* each : {m_Animator, animator})
            each->GetGraph()->AdvanceTime(0.25);
        GetDirectorManager()->RunStage(3);
        GetDirectorManager()->RunStage(4);
    };
    frame();
    ASSERT_TRUE(animator->IsInitializedAndBound());
    EXPECT_TRUE(fired.names.empty());
    EXPECT_NEAR(4.0F, animator->GetAvatarMemory()->m_AvatarX.t.x, 1e-5F) << "where the walker stands in the world";
    frame();
    EXPECT_EQ(std::vector<std::string>({"OnStep@30"}), fired.names);
    // The handler put the carrier at 8, and with the local offset of 1 the walker stands at 9. The
    // character's start therefore has to be read after the batch's events have fired.
    EXPECT_NEAR(9.0F, animator->GetAvatarMemory()->m_AvatarX.t.x, 1e-5F) << "where the handler moved the walker";
    EXPECT_NEAR(0.5F, walkerBone->QueryTransform()->GetLocalPosition().x, 1e-5F);
    EXPECT_EQ(0U, animator->GetFlags()) << "no step left in progress";
    // The walker's graph is stopped here by hand; the one started through PlayClip is left to the
    // teardown.
    StopPlaying(*animator, node);
}
} // namespace AnimatorTests

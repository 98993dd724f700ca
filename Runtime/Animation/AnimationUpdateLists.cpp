/*
 * Owns the two update lists and the network provider, both created at module start, and runs one
 * list per call. Initialisation puts the same update function into both animation stages of the
 * player loop; cleanup takes back what is still its own and then frees both objects. Linking and
 * updating have no effect while the lists do not exist, so components may come and go before the
 * module starts or after it ends.
 */
#include "Runtime/Animation/AnimationUpdateLists.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationNetworkProvider.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/KinovarAnimation.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Objects/Managers/TimeManager.h"

namespace AnimationUpdateListsDetail
{
AnimationUpdateLists* s_Lists = nullptr;
AnimationStateNetworkProvider* s_Provider = nullptr;
} // namespace AnimationUpdateListsDetail

void InitializeAnimationModule()
{
    using namespace AnimationUpdateListsDetail;
    // With the null tests here and below, a second initialisation keeps the existing lists, and
    // the components linked in them, and the existing provider.
    if (s_Lists == nullptr)
        s_Lists = ORVEX_NEW(AnimationUpdateLists, kMemAnimation)();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.animationUpdateSecondary = &UpdateAnimationList;
    callbacks.animationUpdate = &UpdateAnimationList;
    if (s_Provider == nullptr)
        s_Provider = ORVEX_NEW(AnimationStateNetworkProvider, kMemPhysics)();
    SetIAnimationStateNetworkProvider(s_Provider);
    RegisterStateMachineBehaviourMessages();
    PublishKinovarAnimation();
}

void CleanupAnimationModule()
{
    using namespace AnimationUpdateListsDetail;
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // A stage is emptied only while it still holds this module's function; a callback that
    // replaced it stays.
    if (callbacks.animationUpdate == &UpdateAnimationList)
        callbacks.animationUpdate = nullptr;
    if (callbacks.animationUpdateSecondary == &UpdateAnimationList)
        callbacks.animationUpdateSecondary = nullptr;
    if (s_Lists != nullptr)
    {
        // The nodes belong to the components, which may outlive the lists, so they are unlinked
        // before the list heads are freed.
        for (List<Animation>& list : s_Lists->lists)
            list.Clear();
        ORVEX_DELETE(s_Lists, kMemAnimation);
        s_Lists = nullptr;
    }
    if (s_Provider != nullptr)
    {
        // The registration goes before the provider is deleted, and only if it still names this
        // object.
        if (GetIAnimationStateNetworkProvider() == s_Provider)
            SetIAnimationStateNetworkProvider(nullptr);
        ORVEX_DELETE(s_Provider, kMemPhysics);
        s_Provider = nullptr;
    }
    UnregisterStateMachineBehaviourMessages();
    WithdrawKinovarAnimation();
}

AnimationUpdateLists* GetAnimationUpdateLists()
{
    return AnimationUpdateListsDetail::s_Lists;
}

void LinkAnimationIntoUpdateList(Animation& animation, bool fixedStep)
{
    AnimationUpdateLists* lists = AnimationUpdateListsDetail::s_Lists;
    if (lists == nullptr)
        return;
    lists->lists[fixedStep ? AnimationUpdateLists::kFixedStepList : AnimationUpdateLists::kFrameList].PushBack(
        animation.GetUpdateListNode());
}

void UpdateAnimationList()
{
    AnimationUpdateLists* lists = AnimationUpdateListsDetail::s_Lists;
    TimeManager* time = GetTimeManagerIfExists();
    if (lists == nullptr || time == nullptr)
        return;
    // Read once, so that all components of one walk are updated with the same time.
    const double now = time->GetCurTime();
    List<Animation>& list = lists->lists[time->IsUsingFixedTimeStep() ? AnimationUpdateLists::kFixedStepList
                                                                      : AnimationUpdateLists::kFrameList];
    // The walk list holds the components still to update; each goes back to the list before its
    // update, so one that leaves meanwhile leaves both.
    List<Animation> walk;
    while (!list.IsEmpty())
        walk.PushBack(*list.begin().GetNode());
    while (!walk.IsEmpty())
    {
        // The first node is looked up anew each round, because an update may unlink any other
        // component from the walk.
        ListNode<Animation>& node = *walk.begin().GetNode();
        list.PushBack(node);
        node.GetData()->UpdateAnimation(now);
    }
    // Animations in the list may move anything they bind, not only transforms.
    if (!list.IsEmpty())
        RequestPictureFrame("animation");
}

#include "Runtime/Animation/KinovarAnimation.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Kinovar/Skeleton.h"

namespace KinovarAnimationDetail
{
KinovarAnimation* s_Published = nullptr;

Animator* AsAnimator(Orvex::Component& component)
{
    return component.GetClassID() == ClassID(Animator) ||
                   IsDerivedFromClassID(component.GetClassID(), ClassID(Animator))
               ? static_cast<Animator*>(&component)
               : nullptr;
}
} // namespace KinovarAnimationDetail

void KinovarAnimation::RegisterBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    GetGenericAnimationBindingCache()->RegisterIAnimationBinding(classID, bindingType, binding);
}

bool KinovarAnimation::GetSkeletonIndices(Orvex::Component& animator, const UInt32* hashes, int count,
                                          UInt16* outIndices)
{
    Animator* target = KinovarAnimationDetail::AsAnimator(animator);
    return target != nullptr && PathHashesToIndices(*target, hashes, count, outIndices);
}

void KinovarAnimation::GetBoneMatrixFence(Orvex::Component& animator, JobFence& out)
{
    if (Animator* target = KinovarAnimationDetail::AsAnimator(animator))
        out = target->GetJobFence();
}

void KinovarAnimation::RegisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback,
                                             void* userData)
{
    if (Animator* target = KinovarAnimationDetail::AsAnimator(animator))
        target->RegisterAnimatorEvent(callback, userData);
}

void KinovarAnimation::UnregisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback,
                                               void* userData)
{
    if (Animator* target = KinovarAnimationDetail::AsAnimator(animator))
        target->UnregisterAnimatorEvent(callback, userData);
}

bool PathHashesToIndices(Animator& animator, const UInt32* hashes, int count, UInt16* outIndices)
{
    if (animator.GetHasTransformHierarchy())
        return false;
    if (!animator.IsAvatarInitialized())
        animator.Initialize();
    const kinovar::AvatarConstant* avatar = animator.GetAvatarConstant();
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    if (count == 0)
        return true;
    const kinovar::Skeleton& skeleton = *avatar->m_AvatarSkeleton.Get();
    const UInt32* ids = skeleton.m_IDArray.Get();
    for (int i = 0; i < count; ++i)
    {
        SInt32 found = -1;
        for (UInt32 node = 0; ids != nullptr && node < skeleton.m_NodeCount; ++node)
        {
            if (ids[node] == hashes[i])
            {
                found = SInt32(node);
                break;
            }
        }
        if (found < 0)
        {
            // No avatar asset class resolves here: the avatar has no name of its own.
            const SInt32 avatarID = animator.GetAvatarReference().instanceID;
            ErrorStringInstanceID(
                FormatString("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar "
                             "is generated in optimized mode, or if the Avatar is valid for the attached "
                             "SkinnedMeshRenderer.",
                             "NULL")
                    .c_str(),
                avatarID);
            return false;
        }
        outIndices[i] = UInt16(found);
    }
    return true;
}

void PublishKinovarAnimation()
{
    using namespace KinovarAnimationDetail;
    if (s_Published == nullptr)
        s_Published = ORVEX_NEW(KinovarAnimation, kMemAnimation)();
    SetIAnimation(s_Published);
}

void WithdrawKinovarAnimation()
{
    using namespace KinovarAnimationDetail;
    if (s_Published == nullptr)
        return;
    if (GetIAnimation() == s_Published)
        SetIAnimation(nullptr);
    ORVEX_DELETE(s_Published, kMemAnimation);
    s_Published = nullptr;
}

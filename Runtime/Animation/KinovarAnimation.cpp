/*
 * Answers the engine's questions about an animator's bones and computes the skin matrices of a
 * mesh bound to its avatar skeleton. Path hashes are first turned into skeleton indices by
 * PathHashesToIndices; the job function handed out by GetBoneMatrixJobFunc later uses such indices
 * to pick matrices from the animator's pose. Calls that take a component narrow it with AsAnimator
 * first, and for another kind of component they do nothing or answer false.
 * PublishKinovarAnimation installs the single instance behind these calls and
 * WithdrawKinovarAnimation removes it.
 */
#include "Runtime/Animation/KinovarAnimation.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/Skeleton.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace KinovarAnimationDetail
{
// Owned here: null until the first publish and again after a withdrawal.
KinovarAnimation* s_Published = nullptr;

// The static_cast is valid only because the class ID was tested first, for the exact class or one
// derived from it.
Animator* AsAnimator(Orvex::Component& component)
{
    return component.GetClassID() == ClassID(Animator) ||
                   IsDerivedFromClassID(component.GetClassID(), ClassID(Animator))
               ? static_cast<Animator*>(&component)
               : nullptr;
}

kinovar::float4x4 ToKinovar(const Matrix4x4f& m)
{
    using kinovar::math::F4;
    // Four consecutive floats form one column, so d[12] to d[14] are the translation.
    const float* d = m.m_Data;
    return kinovar::float4x4{F4(d[0], d[1], d[2], d[3]), F4(d[4], d[5], d[6], d[7]), F4(d[8], d[9], d[10], d[11]),
                             F4(d[12], d[13], d[14], d[15])};
}

void ToMatrix(const kinovar::float4x4& m, Matrix4x4f& out)
{
    const kinovar::float4* columns[4] = {&m.c0, &m.c1, &m.c2, &m.c3};
    for (int c = 0; c < 4; ++c)
    {
        out.m_Data[4 * c + 0] = columns[c]->x;
        out.m_Data[4 * c + 1] = columns[c]->y;
        out.m_Data[4 * c + 2] = columns[c]->z;
        // The w of each column is not read: InverseWithoutScale leaves 0 in the translation's w,
        // so the last row is written out as 0, 0, 0, 1.
        out.m_Data[4 * c + 3] = c == 3 ? 1.0F : 0.0F;
    }
}

// The inverse of a bone's world placement without its scale: each axis normalised (an axis shorter
// than 0.000001 becomes zero), then transposed with the translation taken back through it.
kinovar::float4x4 InverseWithoutScale(const kinovar::float4x4& m)
{
    using namespace kinovar::math;
    kinovar::float4 axes[3] = {m.c0, m.c1, m.c2};
    for (kinovar::float4& axis : axes)
    {
        const float squared = Dot3(axis, axis);
        // Zero is tested first because rsqrt(0) has no finite result. Otherwise squared *
        // rsqrt(squared) is the length: the axis (0, 3, 4) has squared 25 and length 5, and
        // becomes (0, 0.6, 0.8).
        axis = squared == 0.0F || squared * rsqrt(squared) < 0.000001F ? F4(0.0F, 0.0F, 0.0F, 0.0F)
                                                                       : axis * rsqrt(squared);
    }
    const kinovar::float4 t = m.c3;
    // The root's scale stays in the result. With an unrotated root at (1, 2, 3) scaled by 2, this
    // is (-1, -2, -3), and a bone at (5, 2, 3) lands at (4, 0, 0), not at (2, 0, 0).
    const kinovar::float4 inverseT = F4(-Dot3(axes[0], t), -Dot3(axes[1], t), -Dot3(axes[2], t), 0.0F);
    return kinovar::float4x4{F4(axes[0].x, axes[1].x, axes[2].x, 0.0F), F4(axes[0].y, axes[1].y, axes[2].y, 0.0F),
                             F4(axes[0].z, axes[1].z, axes[2].z, 0.0F), inverseT};
}
} // namespace KinovarAnimationDetail

// One call fills the matrices of all the bones; the job index is not used.
void SkinMatricesFromAnimator(void* jobData, UInt32)
{
    using namespace kinovar;
    using namespace KinovarAnimationDetail;
    const SkinBoneMatrixJobData& job = *static_cast<const SkinBoneMatrixJobData*>(jobData);
    Animator* animator = job.animator != nullptr ? AsAnimator(*job.animator) : nullptr;
    memory::KinovarAllocator allocator(kMemTempAlloc);
    // Receives a pose made for this call, if there is one; it is handed back with the same
    // allocator on both ways out.
    SkeletonMatrixPose* temporary = nullptr;
    const SkeletonMatrixPose* pose =
        animator != nullptr ? animator->GetSkeletonPoseForSkinning(allocator, temporary) : nullptr;
    if (pose == nullptr || job.rootIndex >= pose->m_MatrixCount)
    {
        ErrorString("no animated pose. thread failure.");
        for (int i = 0; i < job.boneCount; ++i)
            job.outMatrices[i] = Matrix4x4f::identity;
        DestroySkeletonMatrixPose(temporary, allocator);
        return;
    }
    // The same for every bone, so it is computed once, after the root index was checked against
    // the pose.
    const float4x4 inverseRoot = InverseWithoutScale(pose->m_MatrixArray[job.rootIndex]);
    // Bind poses are used for all bones or for none: an array shorter than boneCount is left out,
    // so the loop never reads past its end.
    const Matrix4x4f* bindPoses = job.sharedData != nullptr && job.sharedData->bindPoses.size() >= size_t(job.boneCount)
                                      ? job.sharedData->bindPoses.data()
                                      : nullptr;
    for (int i = 0; i < job.boneCount; ++i)
    {
        // The pose is indexed by skeleton node, while the bind poses and the output are indexed by
        // the renderer's own bone number i.
        const UInt16 index = job.skeletonIndices[i];
        if (index >= pose->m_MatrixCount)
        {
            job.outMatrices[i] = Matrix4x4f::identity;
            continue;
        }
        float4x4 matrix = math::MatrixMul(inverseRoot, pose->m_MatrixArray[index]);
        // The bind pose stands on the right, so it applies to a vertex before the bone's pose and
        // the inverse root.
        if (bindPoses != nullptr)
            matrix = math::MatrixMul(matrix, ToKinovar(bindPoses[i]));
        ToMatrix(matrix, job.outMatrices[i]);
    }
    DestroySkeletonMatrixPose(temporary, allocator);
}

IAnimation::BoneMatrixJobFunc* KinovarAnimation::GetBoneMatrixJobFunc()
{
    return &SkinMatricesFromAnimator;
}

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
    // For another component the caller's fence is left as it was.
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
    // The avatar constant is read only after this, so a lookup may initialise the animator as a
    // side effect.
    if (!animator.IsAvatarInitialized())
        animator.Initialize();
    const kinovar::AvatarConstant* avatar = animator.GetAvatarConstant();
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    // Comes after the avatar checks, so a count of 0 still gives false when there is no avatar
    // skeleton.
    if (count == 0)
        return true;
    const kinovar::Skeleton& skeleton = *avatar->m_AvatarSkeleton.Get();
    const UInt32* ids = skeleton.m_IDArray.Get();
    for (int i = 0; i < count; ++i)
    {
        SInt32 found = -1;
        // The first node with the hash wins. With ids 7, 9, 4 the hashes 4, 7 give the indices 2,
        // 0. Without an ID array nothing is found and the first hash fails.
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
    // Publishing again reuses the instance and only sets it once more.
    if (s_Published == nullptr)
        s_Published = ORVEX_NEW(KinovarAnimation, kMemAnimation)();
    SetIAnimation(s_Published);
}

void WithdrawKinovarAnimation()
{
    using namespace KinovarAnimationDetail;
    if (s_Published == nullptr)
        return;
    // Another implementation set in the meantime stays in place. Ours is unset before it is
    // deleted, so that GetIAnimation does not return a freed object.
    if (GetIAnimation() == s_Published)
        SetIAnimation(nullptr);
    ORVEX_DELETE(s_Published, kMemAnimation);
    s_Published = nullptr;
}

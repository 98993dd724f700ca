/*
 * Creates and destroys the records an avatar is evaluated with, and carries out the evaluation
 * steps on them. The constant holds the skeletons and index maps, the memory carries the avatar
 * transform, pivot and feet between steps, the workspace holds scratch poses, and the output
 * receives motion and pose. Motion becomes the avatar's movement, the pivot step corrects it
 * against sliding, the IK steps adjust the foot goals, Retarget turns the human pose into a human
 * skeleton pose, and End writes that onto the avatar's skeleton. The steps depend on each other's
 * results: foot stabilisation reads the body transform left by the pivot step, and End reads the
 * first workspace pose left by Retarget. All steps except EvaluateAvatarX do nothing for avatars
 * that are not humanoid.
 */
#include "Runtime/Kinovar/Avatar.h"

#include "Runtime/Kinovar/HumanIK.h"
#include "Runtime/Kinovar/HumanPoseOperations.h"
#include "Runtime/Kinovar/HumanRetarget.h"
#include "Runtime/Kinovar/HumanRigOperations.h"
#include "Runtime/Kinovar/MotionSampleBlending.h"

#include <cstring>
#include <new>

namespace kinovar
{
using namespace math;

namespace AvatarDetail
{
// Zeroed memory takes the place of construction: no constructor runs, so pointers start null and
// counts at 0, and a default other than zero must be set by the caller. Returns null when the
// allocator does.
template<typename T>
T* AllocateRecord(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(UInt32(sizeof(T)), UInt32(alignof(T)));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, sizeof(T));
    return static_cast<T*>(block);
}

SInt32* AllocateIndexArray(UInt32 count, memory::Allocator& allocator)
{
    // Null means either an empty array or a failed allocation, so callers test the pointer before
    // filling it.
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(count * UInt32(sizeof(SInt32)), 4);
    if (block != nullptr)
        std::memset(block, 0, count * sizeof(SInt32));
    return static_cast<SInt32*>(block);
}

UInt32 NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_NodeCount : 0;
}

HumanPose* CreateHumanPose(memory::Allocator& allocator)
{
    HumanPose* pose = AllocateRecord<HumanPose>(allocator);
    if (pose != nullptr)
        InitHumanPose(*pose);
    return pose;
}

MotionSample* CreateMotionSample(memory::Allocator& allocator)
{
    MotionSample* sample = AllocateRecord<MotionSample>(allocator);
    if (sample != nullptr)
        MotionSampleReset(*sample);
    return sample;
}

// The global transform of a node, its ancestors composed from the root down.
xform NodeGlobal(const Skeleton& skeleton, const SkeletonPose& pose, SInt32 node)
{
    // Starts with the node's own transform and puts each parent on the left while walking up,
    // until the parent index is negative. For node 5 under node 2 under node 0 the result is
    // Compose(x0, Compose(x2, x5)). The node index itself must be valid, as it is used unchecked.
    xform global = pose.m_XformArray[size_t(node)];
    for (SInt32 parent = skeleton.m_NodeArray[size_t(node)].m_ParentIndex; parent >= 0;
         parent = skeleton.m_NodeArray[size_t(parent)].m_ParentIndex)
        global = Compose(pose.m_XformArray[size_t(parent)], global);
    return global;
}

float4x4 NodeGlobalMatrix(const Skeleton& skeleton, const SkeletonMatrixPose& pose, SInt32 node)
{
    float4x4 global = pose.m_MatrixArray[size_t(node)];
    for (SInt32 parent = skeleton.m_NodeArray[size_t(node)].m_ParentIndex; parent >= 0;
         parent = skeleton.m_NodeArray[size_t(parent)].m_ParentIndex)
        global = MatrixMul(pose.m_MatrixArray[size_t(parent)], global);
    return global;
}

// Orthonormalised axes give the rotation, their lengths the scale.
xform MatrixToXform(const float4x4& m)
{
    const float sx = Length(m.c0);
    const float sy = Length(m.c1);
    const float sz = Length(m.c2);
    // An axis of zero length has no direction, so the unit axis takes its place and the division
    // is avoided; the scale keeps the 0.
    const float4 x = sx > 0.0F ? m.c0 * (1.0F / sx) : F4(1.0F, 0.0F, 0.0F, 0.0F);
    // Removes the part of the second axis that lies along the first, so skew is dropped from the
    // rotation. The scale sy was measured before this, on the original axis.
    float4 y = m.c1 - x * Dot3(x, m.c1);
    const float ly = Length(y);
    y = ly > 0.0F ? y * (1.0F / ly) : F4(0.0F, 1.0F, 0.0F, 0.0F);
    const float4 z = Cross(x, y);
    xform result;
    result.t = F4(m.c3.x, m.c3.y, m.c3.z, 0.0F);
    result.q = QuatFromAxes(x, y, z);
    // The third axis comes from a cross product, so the rotation never contains a mirroring; that
    // goes into the sign of the z scale. With unit x and y axes and c2 = (0, 0, -2), z is (0, 0,
    // 1), the dot product is -2, and the scale becomes -2.
    result.s = F4(sx, sy, Dot3(z, m.c2) < 0.0F ? -sz : sz, 1.0F);
    return result;
}

// 2 atan(|v| / w) of the shorter way round.
float RotationAngle(float4 q)
{
    // q and -q are the same rotation, and a non-negative w keeps the angle between 0 and pi. A
    // turn of 270 degrees has w of about -0.71 and comes out as 90 degrees.
    if (q.w < 0.0F)
        q = -q;
    return 2.0F * atan2A(Length(q), q.w);
}

// Brings an angle in radians into -pi to pi, one full turn per iteration: 4.0 becomes about
// -2.283.
float WrapAngle(float angle)
{
    const float pi = 3.14159265F;
    while (angle > pi)
        angle -= 2.0F * pi;
    while (angle < -pi)
        angle += 2.0F * pi;
    return angle;
}

// Reads v as a rotation vector: its direction is the axis and its length the angle in radians. The
// zero vector has no axis and gives the identity. A length above pi wraps to a negative angle
// about the same axis, which is the same rotation.
float4 RotationFromVector(float4 v)
{
    const float length = Length(v);
    if (length == 0.0F)
        return F4(0.0F, 0.0F, 0.0F, 1.0F);
    const float angle = WrapAngle(length);
    const float4 axis = v * (1.0F / length);
    const float s = sinA(angle * 0.5F);
    return Normalize(F4(axis.x * s, axis.y * s, axis.z * s, cosA(angle * 0.5F)));
}

// Switches the goals and the look-at off without touching their transforms or hint positions,
// which later steps still read.
void ClearGoalWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0F;
        goal.m_WeightR = 0.0F;
        goal.m_HintWeightT = 0.0F;
    }
    pose.m_LookAtWeight = F4(0.0F, 0.0F, 0.0F, 0.0F);
}

// Applies the transform to a point: scale first, then rotation, then translation.
float4 PositionCarried(const xform& delta, const float4& position)
{
    return delta.t + QuatMulVec(delta.q, delta.s * position);
}
} // namespace AvatarDetail

bool IsHumanoid(const AvatarConstant& constant)
{
    const HumanRig* rig = constant.m_Human.Get();
    // A rig whose skeleton is missing or has no nodes does not count. The steps below rely on this
    // check before they dereference m_Human and its skeleton.
    return rig != nullptr && AvatarDetail::NodeCount(rig->m_RigSkeleton.Get()) > 0;
}

// Keeps the given skeletons, poses and rig by pointer without copying them, so they must outlive
// the constant; DestroyAvatarConstant frees only the index arrays and the record itself.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     HumanRig* human, Skeleton* rootMotionSkeleton, SInt32 rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    using namespace AvatarDetail;
    AvatarConstant* constant = AllocateRecord<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_RootMotionBoneIndex = -1;
    constant->m_RootMotionBoneX = IdentityXform();
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = skeletonPose;
    constant->m_DefaultPose = defaultPose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    // Stands in for a missing avatar skeleton, so that the code below can read a node count
    // without a null check.
    static const Skeleton kEmpty;
    const Skeleton& avatarSkeleton = skeleton != nullptr ? *skeleton : kEmpty;
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_RigSkeleton.Get();
        constant->m_HumanSkeletonIndexCount = NodeCount(humanSkeleton);
        SInt32* index = AllocateIndexArray(constant->m_HumanSkeletonIndexCount, allocator);
        constant->m_HumanSkeletonIndexArray = index;
        // A non-null array implies a count above 0, which in turn implies a human skeleton, so the
        // dereference is valid. Entry i names the avatar node that human node i maps to.
        if (index != nullptr)
            SkeletonBuildIndexArray(index, *humanSkeleton, avatarSkeleton);
        constant->m_HumanSkeletonReverseIndexCount = avatarSkeleton.m_NodeCount;
        SInt32* reverse = AllocateIndexArray(constant->m_HumanSkeletonReverseIndexCount, allocator);
        constant->m_HumanSkeletonReverseIndexArray = reverse;
        if (reverse != nullptr)
        {
            // The reverse map covers every avatar node, most of which may have no human
            // counterpart. All entries start at -1, so the array is usable even when there is no
            // forward map to invert.
            for (UInt32 i = 0; i < avatarSkeleton.m_NodeCount; ++i)
                reverse[i] = -1;
            if (index != nullptr)
                SkeletonBuildReverseIndexArray(reverse, index, *humanSkeleton, avatarSkeleton);
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        // The root motion map is built only for avatars without a human rig, and only when a root
        // motion bone is named.
        constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_NodeCount;
        SInt32* index = AllocateIndexArray(constant->m_RootMotionSkeletonIndexCount, allocator);
        constant->m_RootMotionSkeletonIndexArray = index;
        if (index != nullptr)
            SkeletonBuildIndexArray(index, *rootMotionSkeleton, avatarSkeleton);
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    if (!constant->m_HumanSkeletonIndexArray.IsNull())
        allocator.Deallocate(constant->m_HumanSkeletonIndexArray.Get());
    if (!constant->m_HumanSkeletonReverseIndexArray.IsNull())
        allocator.Deallocate(constant->m_HumanSkeletonReverseIndexArray.Get());
    if (!constant->m_RootMotionSkeletonIndexArray.IsNull())
        allocator.Deallocate(constant->m_RootMotionSkeletonIndexArray.Get());
    allocator.Deallocate(constant);
}

AvatarInput* CreateAvatarInput(const AvatarConstant&, memory::Allocator& allocator)
{
    AvatarInput* input = AvatarDetail::AllocateRecord<AvatarInput>(allocator);
    if (input == nullptr)
        return nullptr;
    // Only these three fields start away from zero. The zero fill leaves the time step at 0 and
    // foot IK and foot stabilisation off.
    input->m_TargetIndex = -1;
    input->m_TargetTime = 1.0F;
    input->m_PivotActivity = 1.0F;
    return input;
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant&, memory::Allocator& allocator)
{
    AvatarMemory* memory = AvatarDetail::AllocateRecord<AvatarMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    // A zeroed quaternion is not a rotation, so the transforms must be set to the identity
    // explicitly.
    memory->m_AvatarX = IdentityXform();
    memory->m_LeftFootX = IdentityXform();
    memory->m_RightFootX = IdentityXform();
    memory->m_PivotWeight = 0.5F;
    // Tells the pivot and foot steps that there is no earlier pivot or foot to compare with, so
    // they skip the correction and the stabilisation.
    memory->m_FirstEval = true;
    return memory;
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = AvatarDetail::AllocateRecord<AvatarWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_BodyX = IdentityXform();
    // The scratch poses have the size of the human skeleton, not the avatar's. For other avatars
    // they stay null, which Retarget and End test through m_FirstPose.
    if (IsHumanoid(constant) && !constant.m_AvatarSkeleton.IsNull())
    {
        const Skeleton& humanSkeleton = *constant.m_Human->m_RigSkeleton;
        workspace->m_FirstPose = CreateSkeletonPose(humanSkeleton, allocator);
        workspace->m_SecondPose = CreateSkeletonPose(humanSkeleton, allocator);
        workspace->m_ThirdPose = CreateSkeletonPose(humanSkeleton, allocator);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_ThirdPose, allocator);
    DestroySkeletonPose(workspace->m_SecondPose, allocator);
    DestroySkeletonPose(workspace->m_FirstPose, allocator);
    allocator.Deallocate(workspace);
}

// Matrix output gets a pose for any avatar that has nodes, transform output only for humanoids. A
// non-humanoid avatar with transform output therefore has neither pose.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool xformOutput, bool forceMotion,
                                 memory::Allocator& allocator)
{
    using namespace AvatarDetail;
    AvatarOutput* output = AllocateRecord<AvatarOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const bool humanoid = IsHumanoid(constant);
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    if (!xformOutput)
    {
        if (NodeCount(skeleton) > 0)
            output->m_MatrixPose = CreateSkeletonMatrixPose(*skeleton, allocator);
    }
    else if (humanoid && NodeCount(skeleton) > 0)
        output->m_XformPose = CreateSkeletonPose(*skeleton, allocator);
    // Without a human rig, a root motion bone or a forced request there is nothing to move, so
    // m_Motion stays null; EvaluateAvatarX and the pivot step then return at once.
    if (!humanoid && constant.m_RootMotionBoneIndex == -1 && !forceMotion)
        return output;
    output->m_Motion = CreateMotionSample(allocator);
    if (humanoid)
    {
        output->m_HumanPose = CreateHumanPose(allocator);
        output->m_WorkingHumanPose = CreateHumanPose(allocator);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // CreateAvatarOutput leaves the values and their mask null, but once set they belong to the
    // output and are released with it.
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValueMask, allocator);
    DestroySkeletonPose(output->m_XformPose, allocator);
    DestroySkeletonMatrixPose(output->m_MatrixPose, allocator);
    if (output->m_Motion != nullptr)
        allocator.Deallocate(output->m_Motion);
    if (output->m_HumanPose != nullptr)
        allocator.Deallocate(output->m_HumanPose);
    if (output->m_WorkingHumanPose != nullptr)
        allocator.Deallocate(output->m_WorkingHumanPose);
    allocator.Deallocate(output);
}

AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant* values, bool needMotion, bool humanoid,
                                               bool skipSecondPose, memory::Allocator& allocator)
{
    using namespace AvatarDetail;
    AnimationNodeOutput* output = AllocateRecord<AnimationNodeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Values = CreateValueArray(values, allocator);
    output->m_ValueMask = CreateValueArrayMask(values, allocator);
    // A humanoid node gets a motion sample even when needMotion is false.
    if (needMotion || humanoid)
        output->m_Motion = CreateMotionSample(allocator);
    if (humanoid)
    {
        output->m_HumanPose = CreateHumanPose(allocator);
        if (!skipSecondPose)
            output->m_SecondHumanPose = CreateHumanPose(allocator);
    }
    return output;
}

void DestroyAnimationNodeOutput(AnimationNodeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValueMask, allocator);
    if (output->m_Motion != nullptr)
        allocator.Deallocate(output->m_Motion);
    if (output->m_HumanPose != nullptr)
        allocator.Deallocate(output->m_HumanPose);
    if (output->m_SecondHumanPose != nullptr)
        allocator.Deallocate(output->m_SecondHumanPose);
    allocator.Deallocate(output);
}

// Copies each part only when both sides have it, so a destination part whose source is missing
// keeps its old content. The mask narrows the motion and pose copies; the human poses are left
// alone unless humanoid is set.
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool motion,
                             bool humanoid, const HumanPoseFieldMask& mask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        ValueArrayCopy(*source.m_Values, *destination.m_Values);
    // The argument order changes here: ValueArrayCopy above takes the source first, while the
    // mask, motion and pose copies take the destination first.
    if (source.m_ValueMask != nullptr && destination.m_ValueMask != nullptr)
        CopyValueMask(*destination.m_ValueMask, *source.m_ValueMask);
    if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
        MotionSampleCopy(*destination.m_Motion, *source.m_Motion, motion, humanoid, mask);
    if (!humanoid)
        return;
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        CopyHumanPoseMasked(destination.m_HumanPose, source.m_HumanPose, &mask);
    if (source.m_SecondHumanPose != nullptr && destination.m_SecondHumanPose != nullptr)
        CopyHumanPoseMasked(destination.m_SecondHumanPose, source.m_SecondHumanPose, &mask);
}

void EvaluateAvatarX(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory)
{
    if (output.m_Motion == nullptr)
        return;
    xform delta = DeltaFromVelocities(*output.m_Motion);
    // Human motion is expressed for a body of scale 1, so its translation is scaled to the rig: a
    // step of 0.5 with a body scale of 2 moves the avatar by 1. Rotation needs no scaling.
    if (IsHumanoid(constant))
        delta.t = delta.t * constant.m_Human->m_BodyScale;
    // The delta goes on the right, so it is taken in the avatar's own frame and forward motion
    // follows the way the avatar faces.
    memory.m_AvatarX = Compose(memory.m_AvatarX, delta);
}

void EvaluateAvatarPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                         AvatarWorkspace& workspace, AvatarOutput& output)
{
    using namespace AvatarDetail;
    if (!IsHumanoid(constant) || output.m_Motion == nullptr || output.m_HumanPose == nullptr)
        return;
    MotionSample& motion = *output.m_Motion;
    const HumanPose& pose = *output.m_HumanPose;
    xform delta = DeltaFromVelocities(motion);
    const float4 left = pose.m_GoalArray[kLeftFootGoal].m_X.t;
    const float4 right = pose.m_GoalArray[kRightFootGoal].m_X.t;

    float leftSpeed = 0.0F;
    float rightSpeed = 0.0F;
    // A zero time step leaves both speeds at 0 instead of dividing by it; the pivot weight then
    // falls back to 0.5.
    if (motion.deltaTime != 0.0F)
    {
        const xform& l = motion.leftFootX;
        const xform& r = motion.rightFootX;
        // Carries the foot goal along with the root movement and measures how far it lands from
        // the foot transform in the motion sample. A foot that stays planted while the body passes
        // over it comes out near 0.
        leftSpeed = Length(QuatMulVec(QuatConj(l.q), PositionCarried(delta, left) - l.t) / l.s) / motion.deltaTime;
        rightSpeed = Length(QuatMulVec(QuatConj(r.q), PositionCarried(delta, right) - r.t) / r.s) / motion.deltaTime;
    }
    if (!memory.m_FirstEval)
    {
        // Takes the point between the sample's feet at the weight of the last step and compares it
        // with the pivot remembered from then. The difference is how far the support point slid.
        const float4 previous = motion.leftFootX.t + (motion.rightFootX.t - motion.leftFootX.t) * memory.m_PivotWeight;
        float4 correction = (memory.m_Pivot - previous) * (input.m_PivotActivity * motion.positionXZWeight);
        // Only horizontal sliding is corrected; the height of the motion is left as animated.
        correction.y = 0.0F;
        correction.w = 0.0F;
        delta.t = delta.t + QuatMulVec(delta.q, delta.s * correction);
        // Writes the corrected translation back into the sample, so a later DeltaFromVelocities on
        // it, as in EvaluateAvatarX, yields the corrected step.
        VelocityFromTranslation(motion, delta.t);
    }
    float offset = 0.0F;
    const float sum = leftSpeed + rightSpeed;
    if (sum > 0.0F)
    {
        // The pivot leans towards the slower foot. With speeds of 1 on the left and 3 on the right
        // the share is 0.25 and the offset -0.25, so at full XZ weight the pivot lies a quarter of
        // the way from the left foot to the right.
        float share = leftSpeed / sum;
        share = share < 0.0F ? 0.0F : (share > 1.0F ? 1.0F : share);
        offset = share - 0.5F;
    }
    memory.m_PivotWeight = 0.5F + offset * motion.positionXZWeight;
    memory.m_Pivot = left + (right - left) * memory.m_PivotWeight;

    // Scaled only now, because the pivot calculation works in unscaled body units. m_AvatarX is
    // not advanced here; m_BodyX records where this step would take it, and foot stabilisation
    // measures the body's speed from the two.
    delta.t = delta.t * constant.m_Human->m_BodyScale;
    workspace.m_BodyX = Compose(memory.m_AvatarX, delta);
}

void EvaluateAvatarFootIK(bool left, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                          AvatarWorkspace& workspace, AvatarOutput& output)
{
    using namespace AvatarDetail;
    if (!IsHumanoid(constant) || output.m_HumanPose == nullptr)
        return;
    const HumanRig& rig = *constant.m_Human;
    HumanGoal& goal = output.m_HumanPose->m_GoalArray[left ? kLeftFootGoal : kRightFootGoal];
    xform& stored = left ? memory.m_LeftFootX : memory.m_RightFootX;
    // Full weights make Retarget see this foot as a goal to solve. They are set with or without
    // stabilisation.
    goal.m_WeightT = 1.0F;
    goal.m_WeightR = 1.0F;

    const float dt = input.m_DeltaTime;
    if (input.m_FootStabilization && !memory.m_FirstEval)
    {
        if (dt <= 0.0F)
        {
            // No time passes: the foot stays where it was planted.
            goal.m_X.t = stored.t;
            goal.m_X.q = stored.q;
        }
        else
        {
            const xform& avatarX = memory.m_AvatarX;
            const xform& body = workspace.m_BodyX;
            const float bodyDistance = Length(QuatMulVec(QuatConj(avatarX.q), body.t - avatarX.t) / avatarX.s);
            const float bodyAngle = RotationAngle(QuatMul(QuatConj(avatarX.q), body.q));
            const float bodySpeed = bodyDistance / dt;
            const float bodyAngularSpeed = bodyAngle / dt;
            // The rates are ordered left linear, left angular, right linear, right angular;
            // without a motion sample only the body's own speed counts.
            const float footSpeed = output.m_Motion != nullptr ? output.m_Motion->footRates[left ? 0 : 2] : 0.0F;
            const float footAngularSpeed = output.m_Motion != nullptr ? output.m_Motion->footRates[left ? 1 : 3] : 0.0F;

            xform result = goal.m_X;
            float allowed = bodySpeed + footSpeed;
            // Up to 0.1 the foot is held still, up to 1 it may follow at the combined speed, and
            // above that at twice the speed so it can catch up: 0.05 gives 0, 0.5 gives 0.5 and
            // 1.5 gives 3.
            allowed = allowed <= 0.1F ? 0.0F : (allowed > 1.0F ? allowed * 2.0F : allowed);
            const float4 move = goal.m_X.t - stored.t;
            const float distance = Length(move);
            if (distance > 0.0F)
            {
                const float needed = distance / dt;
                // The fraction never exceeds 1, so the foot cannot overshoot its goal. With a
                // distance of 0.1 and a time step of 0.02 the needed speed is 5; if 0.5 is
                // allowed, the fraction is 0.1 and the foot moves 0.01.
                const float fraction = (allowed < needed ? allowed : needed) / needed;
                result.t = stored.t + move * fraction;
            }

            float allowedAngular = bodyAngularSpeed + footAngularSpeed;
            // The same three bands for turning, with limits of 10 and 100 degrees per second in
            // radians.
            allowedAngular = allowedAngular <= 0.17453292F
                                 ? 0.0F
                                 : (allowedAngular > 1.7453292F ? allowedAngular * 2.0F : allowedAngular);
            // The turn is expressed in the stored foot's frame, which is why the partial turn is
            // later multiplied on the right. Flipping the sign picks the shorter way round.
            float4 turn = QuatMul(QuatConj(stored.q), goal.m_X.q);
            if (turn.w < 0.0F)
                turn = -turn;
            const float angle = RotationAngle(turn);
            if (angle > 0.0F)
            {
                const float needed = angle / dt;
                const float fraction = (allowedAngular < needed ? allowedAngular : needed) / needed;
                const float vectorLength = Length(turn);
                const float4 axis = vectorLength > 0.0F ? turn * (1.0F / vectorLength) : F4(0.0F, 0.0F, 0.0F, 0.0F);
                const float4 partial = RotationFromVector(F4(axis.x, axis.y, axis.z, 0.0F) * (angle * fraction));
                result.q = Normalize(QuatMul(stored.q, partial));
            }
            stored = result;
            goal.m_X = result;
        }
    }

    // Moves the foot along its own z axis, the left one negatively and the right one positively.
    // Clearing y afterwards keeps a tilted foot from being raised or lowered by the spacing.
    const float distance = rig.m_FootSpacing * rig.m_BodyScale * (left ? -1.0F : 1.0F);
    float4 offset = QuatMulVec(goal.m_X.q, F4(0.0F, 0.0F, distance, 0.0F));
    offset.y = 0.0F;
    offset.w = 0.0F;
    goal.m_X.t = goal.m_X.t + offset * memory.m_AvatarX.s;
}

void EvaluateAvatarIK(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                      AvatarMemory& memory, AvatarWorkspace& workspace, bool fullPose)
{
    using namespace AvatarDetail;
    if (!IsHumanoid(constant) || output.m_HumanPose == nullptr || output.m_WorkingHumanPose == nullptr)
        return;
    HumanPose local;
    InitHumanPose(local);
    // With fullPose the working copy stays available in the output; otherwise it goes into a local
    // that is discarded on return.
    HumanPose& target = fullPose ? *output.m_WorkingHumanPose : local;
    CopyHumanPose(&target, output.m_HumanPose, false);
    if (workspace.m_FirstPose != nullptr && workspace.m_SecondPose != nullptr)
    {
        const xform avatarX = memory.m_AvatarX;
        ApplyHumanPoseToSkeleton(*constant.m_Human, *output.m_HumanPose, nullptr, &avatarX, target,
                                 *workspace.m_FirstPose, *workspace.m_SecondPose);
    }
    // The weights must be cleared before the foot steps, which set those of the two feet back to
    // 1. With foot IK off, all goals leave this function switched off.
    ClearGoalWeights(*output.m_HumanPose);
    if (input.m_FootIK)
    {
        EvaluateAvatarFootIK(true, constant, input, memory, workspace, output);
        EvaluateAvatarFootIK(false, constant, input, memory, workspace, output);
    }
}

void EvaluateAvatarRetarget(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output,
                            AvatarMemory& memory, AvatarWorkspace& workspace, bool computeHints)
{
    using namespace AvatarDetail;
    if (!IsHumanoid(constant) || output.m_HumanPose == nullptr || workspace.m_FirstPose == nullptr)
        return;
    const HumanRig& rig = *constant.m_Human;
    HumanPose& pose = *output.m_HumanPose;
    // Any positive weight is enough to require the solver; with none, the pose is applied again
    // only if hints are wanted.
    bool needsIK = pose.m_LookAtWeight.x > 0.0F || pose.m_LookAtWeight.y > 0.0F || pose.m_LookAtWeight.z > 0.0F ||
                   pose.m_LookAtWeight.w > 0.0F;
    for (const HumanGoal& goal : pose.m_GoalArray)
        needsIK = needsIK || goal.m_WeightT > 0.0F || goal.m_WeightR > 0.0F || goal.m_HintWeightT > 0.0F;

    SkeletonPose& first = *workspace.m_FirstPose;
    SkeletonPose& second = *workspace.m_SecondPose;
    xform root = pose.m_RootX;
    root.t = root.t * rig.m_BodyScale;
    // The root is placed even when nothing is solved. The other nodes then keep what m_FirstPose
    // already held, such as the pose EvaluateAvatarIK applied.
    if (first.m_XformCount > 0)
        first.m_XformArray[0] = Compose(memory.m_AvatarX, root);
    if (needsIK || computeHints)
    {
        HumanPose work;
        InitHumanPose(work);
        ApplyHumanPoseToSkeleton(rig, pose, nullptr, &memory.m_AvatarX, work, first, second);
        SkeletonPoseComputeGlobal(*rig.m_RigSkeleton, first, second);
        // Hints are computed from the global pose before the solver runs, so they reflect the
        // animated limbs and not the solved ones.
        if (computeHints)
            for (int g = 0; g < kGoalCount; ++g)
                pose.m_GoalArray[g].m_HintT = ComputeGoalHint(rig, second, g);
        if (needsIK)
            SolveHumanIK(rig, work, first, second, *workspace.m_ThirdPose);
    }
    // Remembers the foot goals as they stand now, including any spacing offset, as what the next
    // stabilisation measures from.
    memory.m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
    // Goals are spent once solved: unless weights are set again, another retarget of this pose
    // does not run the solver.
    ClearGoalWeights(pose);
}

void EvaluateAvatarEnd(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                       AvatarWorkspace& workspace)
{
    using namespace AvatarDetail;
    if (!IsHumanoid(constant) || workspace.m_FirstPose == nullptr)
        return;
    if (output.m_XformPose == nullptr && output.m_MatrixPose == nullptr)
        return;
    const HumanRig& rig = *constant.m_Human;
    const Skeleton& humanSkeleton = *rig.m_RigSkeleton;
    const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    SkeletonPose& second = *workspace.m_SecondPose;
    // Twist distribution and the rerooting below change a copy, so m_FirstPose keeps the
    // retargeted result.
    SkeletonPoseCopy(*workspace.m_FirstPose, second);
    DistributeLimbTwist(rig, second, *workspace.m_ThirdPose);

    const UInt32 count = constant.m_HumanSkeletonIndexCount;
    const SInt32* index = constant.m_HumanSkeletonIndexArray.Get();
    const SInt32 b = count > 0 ? index[0] : -1;
    // Rerooting needs a mapped human root and a node 1 directly below it. It allows for avatar
    // nodes between the avatar's root and the node that human node 0 maps to.
    const bool reroot = b >= 0 && second.m_XformCount > 1 && humanSkeleton.m_NodeArray[1].m_ParentIndex == 0;
    // Must be taken before entries 0 and 1 are overwritten below, since it is composed from both.
    const xform hipsGlobal = reroot ? NodeGlobal(humanSkeleton, second, 1) : IdentityXform();

    if (output.m_XformPose != nullptr)
    {
        SkeletonPose& pose = *output.m_XformPose;
        // The avatar's own pose comes first, so nodes without a human counterpart keep sensible
        // transforms; the indexed copy then overwrites the mapped ones.
        SkeletonPoseCopy(*constant.m_AvatarSkeletonPose, pose);
        if (pose.m_XformCount > 0)
            pose.m_XformArray[0] = memory.m_AvatarX;
        if (reroot)
        {
            // Node 1 is re-expressed below the avatar node so that its global place does not
            // change: with that node at x = 3 and the hips at x = 5, both unrotated and unscaled,
            // the local x becomes 2. Entry 0 then takes the node's own local transform, so the
            // copy leaves that node as it was.
            second.m_XformArray[1] = Relative(NodeGlobal(avatarSkeleton, pose, b), hipsGlobal);
            second.m_XformArray[0] = pose.m_XformArray[size_t(b)];
        }
        SkeletonPoseCopyIndexed(second, pose, count, index);
        // The transform pose takes precedence: when it exists, the matrix pose is not written.
        return;
    }
    SkeletonMatrixPose& matrices = *output.m_MatrixPose;
    const SkeletonPose& defaults = *constant.m_AvatarSkeletonPose;
    for (UInt32 i = 0; i < matrices.m_MatrixCount && i < defaults.m_XformCount; ++i)
        matrices.m_MatrixArray[i] = XformToMatrix(defaults.m_XformArray[i]);
    if (matrices.m_MatrixCount > 0)
        matrices.m_MatrixArray[0] = XformToMatrix(memory.m_AvatarX);
    if (reroot)
    {
        // Same rerooting as above, but the avatar node's global is composed from matrices and
        // split back into translation, rotation and scale, since the human pose holds transforms.
        const xform globalB = MatrixToXform(NodeGlobalMatrix(avatarSkeleton, matrices, b));
        second.m_XformArray[1] = Relative(globalB, hipsGlobal);
        second.m_XformArray[0] = MatrixToXform(matrices.m_MatrixArray[size_t(b)]);
    }
    SkeletonPoseToMatrixPoseIndexed(second, matrices, count, index);
}
} // namespace kinovar

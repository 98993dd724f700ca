/*
 * Solves a human pose on a local and a global pose that share one skeleton. Look-at turns run from
 * the spine up to the eyes, then the limb goals follow, with all positions handled before the
 * first rotation. A turn edits one bone's global rotation and derives its local one from it, so
 * the globals of the bones below lag until a refresh recomputes that chain. Rotation goals write
 * the local pose alone and use the scratch pose to hand twist over to the middle bone. The global
 * pose can therefore be partly out of date on return and has to be recomputed from the local pose.
 */
#include "Runtime/Kinovar/HumanIK.h"

#include "Runtime/Kinovar/HumanPoseOperations.h"
#include "Runtime/Kinovar/SkeletonAxes.h"
#include "Runtime/Kinovar/TwoBoneSolvers.h"

#include <algorithm>
#include <cmath>

namespace kinovar
{
using namespace math;

namespace HumanIKDetail
{
const float4 kIdentityRotation = {0.0F, 0.0F, 0.0F, 1.0F};
// LookAtRotation looks along the negated axis, so +Y here means the head looks along -Y of its
// joint frame, the same forward that ClampTarget uses.
const float4 kHeadLookAxis = {0.0F, 1.0F, 0.0F, 0.0F};
// By the same negation an eye looks along +X of its joint frame.
const float4 kEyeLookAxis = {-1.0F, 0.0F, 0.0F, 0.0F};
const float kDegreesPerRadian = 57.29578F;
const float kSmallW = 9.99999997e-07F;
// Below this many degrees of twist the end bone keeps its twist.
const float kEndTwistTolerance = 0.05F;
const float kHintThreshold = 0.05F;

float Length4(float4 v)
{
    const float d = Dot4(v, v);
    // Zero has no finite inverse square root, so it is answered apart. Otherwise d / sqrt(d) is
    // the length: (3, 4, 0, 0) gives d = 25 and 25 * 0.2 = 5.
    return d == 0.0F ? 0.0F : d * rsqrt(d);
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0F, 1.0F);
}

const SkeletonAxes* Axes(const Skeleton& skeleton, SInt32 node)
{
    return SkeletonNodeAxes(skeleton, node);
}
float4 PreRotation(const Skeleton& skeleton, SInt32 node)
{
    const SkeletonAxes* axes = Axes(skeleton, node);
    // Identity for a node without axes keeps the products below valid: its joint frame is then its
    // plain rotation.
    return axes != nullptr ? axes->m_PreRotation : kIdentityRotation;
}
float4 PostRotation(const Skeleton& skeleton, SInt32 node)
{
    const SkeletonAxes* axes = Axes(skeleton, node);
    return axes != nullptr ? axes->m_PostRotation : kIdentityRotation;
}

SInt32 ParentNode(const Skeleton& skeleton, SInt32 node)
{
    return skeleton.m_NodeArray[size_t(node)].m_ParentIndex;
}

// Holds references and no copies, so edits land in the caller's poses, which must outlive the
// object. The methods can be const because they change the referenced poses, not the members.
class Pass
{
public:
    Pass(const HumanRig& rig, SkeletonPose& local, SkeletonPose& global)
        : m_Rig(rig), m_Skeleton(*rig.m_RigSkeleton), m_Local(local), m_Global(global)
    {
    }

    SInt32 Node(SInt32 bone) const { return m_Rig.m_BoneNode[bone]; }
    // A bone the rig lacks has node -1, which the size_t cast in Global would turn into a huge
    // index, so chest, neck and eyes are tested here before use.
    bool Has(SInt32 bone) const { return m_Rig.m_BoneNode[bone] != -1; }
    xform& Global(SInt32 bone) const { return m_Global.m_XformArray[size_t(Node(bone))]; }

    // Globals of the chain from the higher bone down to the lower one.
    void Refresh(SInt32 higher, SInt32 lower) const
    {
        SkeletonPoseComputeGlobalChain(m_Skeleton, m_Local, m_Global, Node(lower), Node(higher));
    }

    float4 JointFrame(SInt32 bone) const
    {
        return Normalize(QuatMul(Global(bone).q, PostRotation(m_Skeleton, Node(bone))));
    }

    void Turn(SInt32 bone, float4 rotation) const
    {
        xform& g = Global(bone);
        g.q = Normalize(QuatMul(rotation, g.q));
        // The local rotation is rebuilt from this global and the parent's, so the parent's global
        // rotation must already be current. Just this node is converted.
        SkeletonPoseComputeLocalRotationChain(m_Skeleton, m_Global, m_Local, Node(bone), Node(bone));
    }

    // The head position, or the middle of the eyes when the rig has both.
    float4 LookOrigin() const
    {
        const xform& head = Global(kHead);
        if (!Has(kLeftEye) || !Has(kRightEye))
            return head.t;
        const xform* rest = m_Rig.m_RestPose->m_XformArray.Get();
        // The eyes' rest translations serve as offsets in the head's space, so the midpoint
        // follows the head's rotation and scale but ignores how the eyes themselves are turned.
        const float4 centre = (rest[Node(kLeftEye)].t + rest[Node(kRightEye)].t) * 0.5F;
        return head.t + QuatMulVec(head.q, head.s * centre);
    }

    const HumanRig& m_Rig;
    const Skeleton& m_Skeleton;
    SkeletonPose& m_Local;
    SkeletonPose& m_Global;
};

// Pulls a target outside the allowed cone around the head's forward axis toward it.
float4 ClampTarget(const Pass& pass, float4 target, float clampWeight)
{
    const float4 origin = pass.LookOrigin();
    const float4 toTarget = target - origin;
    const float distance = Length4(toTarget);
    // Scaling by the distance puts the forward point as far from the origin as the target, so a
    // pure rotation can carry one onto the other.
    const float4 forward = QuatMulVec(pass.JointFrame(kHead), F4(0.0F, -distance, 0.0F, 0.0F));
    float4 r = NormalizeRotationOrIdentity(FromTo(forward, toTarget));
    // q and -q are the same rotation. With w >= 0, w is the cosine of half the angle for 0 to 180
    // degrees and can be compared with c.
    if (r.w < 0.0F)
        r = -r;
    // The cone's half-angle is (1 - clampWeight) * 180 degrees, halved again for the quaternion. A
    // weight of 0.5 allows 90 degrees, so c = cos 45 = 0.707; a target 30 degrees off has r.w =
    // cos 15 = 0.966 and passes unchanged.
    const float c = cosA((1.0F - clampWeight) * 180.0F * 0.0174532924F * 0.5F);
    if (!(c > r.w))
        return target;
    // Deliberately not renormalised: the pulled target ends a little off the old distance.
    const float excess = (c - r.w) / c;
    // The excess grows from 0 on the cone's edge to 1 straight behind. With weight 0.9 and a
    // target 120 degrees off, c = 0.988 and r.w = 0.5 give excess 0.494 and k = 0.506. At excess 1
    // the vector part vanishes and the target lands straight ahead.
    const float k = 1.0F - excess;
    r = F4(k * r.x, k * r.y, k * r.z, c + (1.0F - c) * excess);
    return origin + QuatMulVec(r, forward);
}

void LookAtBody(const Pass& pass, float4 target, float bodyWeight)
{
    const bool hasChest = pass.Has(kChest);
    // With a chest, the spine turns at half weight and the chest then works at full weight on what
    // is left, which spreads the bend over two joints.
    const float4 weight = F4(hasChest ? 0.5F * bodyWeight : bodyWeight, 0.0F, 0.0F, 0.0F);
    {
        const float4 pivot = pass.Global(kSpine).t, origin = pass.Global(kHead).t, frame = pass.JointFrame(kHead);
        pass.Turn(kSpine, LookAtRotation(&pivot, &origin, &frame, &kHeadLookAxis, &target, &weight));
    }
    if (!hasChest)
        return;
    // The spine's turn moved the chest and head, so the chest has to measure the remaining error
    // from their new places.
    pass.Refresh(kSpine, kHead);
    const float4 chestWeight = F4(bodyWeight, 0.0F, 0.0F, 0.0F);
    const float4 pivot = pass.Global(kChest).t, origin = pass.Global(kHead).t, frame = pass.JointFrame(kHead);
    pass.Turn(kChest, LookAtRotation(&pivot, &origin, &frame, &kHeadLookAxis, &target, &chestWeight));
}

void LookAtHead(const Pass& pass, float4 target, float headWeight)
{
    pass.Refresh(kSpine, kHead);
    if (pass.Has(kNeck))
    {
        const float4 weight = F4(0.5F * headWeight, 0.0F, 0.0F, 0.0F);
        const float4 pivot = pass.Global(kNeck).t, origin = pass.LookOrigin(), frame = pass.JointFrame(kHead);
        pass.Turn(kNeck, LookAtRotation(&pivot, &origin, &frame, &kHeadLookAxis, &target, &weight));
    }
    // Squaring softens partial weights: 0.5 becomes 0.25, while 1 stays 1. For small angles each
    // pass then closes about a quarter of the remaining error, so three passes close roughly 1 -
    // 0.75^3 = 58 percent.
    const float4 weight = F4(headWeight * headWeight, 0.0F, 0.0F, 0.0F);
    for (int pass3 = 0; pass3 < 3; ++pass3)
    {
        const float4 pivot = pass.Global(kHead).t, origin = pass.LookOrigin(), frame = pass.JointFrame(kHead);
        pass.Turn(kHead, LookAtRotation(&pivot, &origin, &frame, &kHeadLookAxis, &target, &weight));
        // Recomputes the head's position under its parent and gives the next pass a fresh frame
        // and look origin.
        pass.Refresh(kHead, kHead);
    }
}

void LookAtEyes(const Pass& pass, float4 target, float eyeWeight)
{
    const float4 weight = F4(eyeWeight, 0.0F, 0.0F, 0.0F);
    for (const SInt32 eye : {SInt32(kLeftEye), SInt32(kRightEye)})
    {
        if (!pass.Has(eye))
            continue;
        // Any bone from the spine to the head may have been turned by the earlier steps, so the
        // whole chain is recomputed.
        pass.Refresh(kSpine, eye);
        const float4 position = pass.Global(eye).t, frame = pass.JointFrame(eye);
        // Pivot and origin are the same point, so their offset cancels and the eye turns about its
        // own centre.
        pass.Turn(eye, LookAtRotation(&position, &position, &frame, &kEyeLookAxis, &target, &weight));
    }
}

void PositionGoal(const Pass& pass, const HumanGoal& goal, int index)
{
    const SInt32 top = GoalBoneTable[index][kGoalTopBone];
    const SInt32 middle = GoalBoneTable[index][kGoalMiddleBone];
    const SInt32 end = GoalBoneTable[index][kGoalEndBone];
    const Skeleton& skeleton = pass.m_Skeleton;
    if (goal.m_WeightT > 0.0F)
    {
        // Starts at the hips because look-at turns of the spine and chest carry the arms along.
        pass.Refresh(kHips, end);
        const float weight = Clamp01(goal.m_WeightT);
        const float4 endPosition = pass.Global(end).t;
        // The stretch aims at the blended point, while the IK gets the full goal together with the
        // weight. With weight 0.25 and a goal 0.4 away, reach lies 0.1 from the current end.
        const float4 reach = endPosition + (goal.m_X.t - endPosition) * weight;
        const float factor = index < kLeftHandGoal ? pass.m_Rig.m_LegStretchFactor : pass.m_Rig.m_ArmStretchFactor;
        const float s = weight * factor;
        SkeletonTwoBoneStretch(skeleton, pass.Node(top), pass.Node(middle), pass.Node(end), reach, F4(s, s, s, s),
                               pass.m_Local, pass.m_Global);
        pass.Refresh(top, end);
        SkeletonTwoBoneIK(skeleton, pass.Node(top), pass.Node(middle), pass.Node(end), goal.m_X.t, weight, pass.m_Local,
                          pass.m_Global);
    }
    // The hint has its own weight and runs without a position goal too. It comes after the IK so
    // that it acts on the solved limb.
    if (goal.m_HintWeightT > 0.0F)
    {
        pass.Refresh(top, end);
        SkeletonTwoBoneHint(skeleton, pass.Node(top), pass.Node(middle), pass.Node(end), goal.m_HintT,
                            Clamp01(goal.m_HintWeightT), pass.m_Local, pass.m_Global, kHintThreshold);
    }
}

void RotationGoal(const Pass& pass, const HumanGoal& goal, int index, SkeletonPose& scratch)
{
    const SInt32 end = GoalBoneTable[index][kGoalEndBone];
    pass.Refresh(kHips, end);
    const float4 current = pass.JointFrame(end);
    float4 wanted = goal.m_X.q;
    // Both signs name the same rotation, but blending across hemispheres would take the long way
    // round or pass near zero, where normalising breaks down.
    if (Dot4(current, wanted) < 0.0F)
        wanted = -wanted;
    const float4 frame = Normalize(current + (wanted - current) * Clamp01(goal.m_WeightR));
    // The goal names the end bone's joint frame; take the post-rotation off for its rotation.
    const float4 rotation = Normalize(QuatMul(frame, QuatConj(PostRotation(pass.m_Skeleton, pass.Node(end)))));
    SetLimbEndRotation(pass.m_Rig, &rotation, index, pass.m_Local, pass.m_Global, scratch);
}

// Twist half-angle tangent and swing of a joint-space rotation.
float4 HalfTangents(float4 a)
{
    const float w = a.w == 0.0F ? kSmallW : a.w;
    return F4(a.x / w, a.y / w, a.z / w, 0.0F);
}
} // namespace HumanIKDetail

float4 LookAtRotation(const float4* pivot, const float4* origin, const float4* frame, const float4* axis,
                      const float4* target, const float4* weight)
{
    using namespace HumanIKDetail;
    const float distance = Length4(*target - *origin);
    const float4 look = QuatMulVec(*frame, *axis * distance);
    // The point now looked at, as far from the origin as the target is, seen from the pivot.
    // Turning it onto the target also accounts for the origin moving with the turn.
    const float4 from = *origin - look - *pivot;
    const float4 to = *target - *pivot;
    // A target on the pivot gives no direction: no turn.
    const float4 r = NormalizeRotationOrIdentity(FromTo(from, to));
    // Scaling the vector part scales the tangent of the half-angle, not the angle. For a 90 degree
    // turn at weight 0.5 the tangent drops from 1 to 0.5, which gives 53 degrees rather than 45.
    return Normalize(F4(weight->x * r.x, weight->x * r.y, weight->x * r.z, r.w));
}

void SolveHumanIK(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
                  SkeletonPose& scratchPose)
{
    using namespace HumanIKDetail;
    const Pass pass(rig, localPose, globalPose);
    const float4 w = pose.m_LookAtWeight;
    const float4 lookWeight = F4(Clamp01(w.x), Clamp01(w.y), Clamp01(w.z), Clamp01(w.w));
    float4 target = pose.m_LookAtPosition;
    // Clamped once, against the head's pose before any turn, and then shared by body, head and
    // eyes.
    if (lookWeight.x > 0.0F)
        target = ClampTarget(pass, target, lookWeight.x);
    if (lookWeight.y > 0.0F)
        LookAtBody(pass, target, lookWeight.y);
    if (lookWeight.z > 0.0F)
        LookAtHead(pass, target, lookWeight.z);
    if (lookWeight.w > 0.0F)
        LookAtEyes(pass, target, lookWeight.w);
    for (int g = 0; g < kGoalCount; ++g)
        PositionGoal(pass, pose.m_GoalArray[g], g);
    // A separate loop, because solving a limb's position changes the rotations above its end bone
    // and would spoil a rotation set earlier.
    for (int g = 0; g < kGoalCount; ++g)
    {
        if (pose.m_GoalArray[g].m_WeightR > 0.0F)
            RotationGoal(pass, pose.m_GoalArray[g], g, scratchPose);
    }
}

void SetLimbEndRotation(const HumanRig& rig, const float4* wanted, int goal, SkeletonPose& localPose,
                        const SkeletonPose& globalPose, SkeletonPose& scratchPose)
{
    using namespace HumanIKDetail;
    const Skeleton& skeleton = *rig.m_RigSkeleton;
    const SInt32 end = GoalBoneTable[goal][kGoalEndBone];
    const SInt32 n = rig.m_BoneNode[end];
    // The end bone needs a parent, and that parent's global rotation must be current, since the
    // new local rotation is taken against it.
    const float4 parent = globalPose.m_XformArray[size_t(ParentNode(skeleton, n))].q;
    localPose.m_XformArray[size_t(n)].q = Normalize(QuatMul(QuatConj(parent), *wanted));
    TransferEndTwist(rig, localPose, scratchPose, GoalBoneTable[goal][kGoalMiddleBone], end, kEndTwistTolerance, 1);
}

void TransferEndTwist(const HumanRig& rig, SkeletonPose& localPose, SkeletonPose& scratchPose, SInt32 middleBone,
                      SInt32 endBone, float toleranceDegrees, int iterations)
{
    using namespace HumanIKDetail;
    const Skeleton& skeleton = *rig.m_RigSkeleton;
    const SInt32 m = rig.m_BoneNode[middleBone];
    const SInt32 e = rig.m_BoneNode[endBone];
    const SInt32 p = ParentNode(skeleton, m);
    xform* local = localPose.m_XformArray.Get();
    xform* scratch = scratchPose.m_XformArray.Get();

    // Rotations relative to the limb's top bone.
    scratch[p].q = kIdentityRotation;
    SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, scratchPose, e, m);
    const float4 middleStart = local[m].q;
    const float4 endRelative = scratch[e].q;

    const float4 preM = PreRotation(skeleton, m), postM = PostRotation(skeleton, m);
    const float4 preE = PreRotation(skeleton, e), postE = PostRotation(skeleton, e);
    // The local rotations of all muscle values 0.
    const float4 middleZero = Normalize(QuatMul(preM, QuatConj(postM)));
    const float4 endZero = Normalize(QuatMul(preE, QuatConj(postE)));

    if (iterations < 1)
        return;
    float previous = 360.0F;
    for (int i = 0; i < iterations; ++i)
    {
        // Inverts local = pre * joint * conj(post), which leaves the joint rotation with its twist
        // about x.
        const float4 joint = Normalize(QuatMul(QuatMul(QuatConj(preE), local[e].q), postE));
        const float4 t = HalfTangents(joint);
        const float twist = std::fabs(2.0F * std::atan(t.x) * kDegreesPerRadian);
        // Returning before any write leaves the middle bone untouched when there is no twist to
        // move.
        if (twist < toleranceDegrees)
            return;
        // From the third round on, a growing twist ends the loop. The second round is exempt
        // because the first one restarts from the zero pose.
        if (i >= 2 && twist > previous)
            return;
        if (i == 0)
        {
            local[m].q = middleZero;
            local[e].q = endZero;
        }
        else
        {
            const float n = 1.0F + t.x * t.x;
            // Splits the joint rotation as swing * twist and keeps the swing: multiplying (t, 1)
            // by the conjugate of (t.x, 0, 0, 1) cancels x and leaves w = n, which is divided out.
            const float4 swing = Normalize(F4(0.0F, (t.y - t.x * t.z) / n, (t.z + t.x * t.y) / n, 1.0F));
            local[e].q = Normalize(QuatMul(QuatMul(preE, swing), QuatConj(postE)));
        }
        SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, scratchPose, e, m);
        // Turns the middle bone by whatever would bring the end back to its starting orientation.
        local[m].q = Normalize(QuatMul(QuatMul(endRelative, QuatConj(scratch[e].q)), local[m].q));
        // That turn may also tilt the middle bone, so its axis is aligned with the starting
        // rotation again, leaving the twist.
        SkeletonAlignAxis(skeleton, middleStart, local[m].q, m);
        SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, scratchPose, e, m);
        // The end's local rotation is solved from the saved orientation, so it absorbs whatever
        // the middle bone did not take and the end stays put.
        scratch[e].q = endRelative;
        SkeletonPoseComputeLocalRotationChain(skeleton, scratchPose, localPose, e, e);
        previous = twist;
    }
}
} // namespace kinovar

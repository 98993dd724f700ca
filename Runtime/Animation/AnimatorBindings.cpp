/*
 * Ties a clip value layout and an avatar skeleton to the live objects below a root, and writes
 * evaluated values back to them. Creation collects the hierarchy with path hashes, matches each
 * binding to a target, trims constant bindings, reads rest values and registers destruction
 * callbacks that null the stored pointers. An optimised hierarchy binds no transforms to curves:
 * its values go by skeleton node, and just its exposed transforms are kept. The transform writes
 * leave pending changes that a later flush of the hierarchy announces. Each constant goes back
 * through its Destroy function with the allocator that made it, which also unregisters the
 * callbacks.
 */
#include "Runtime/Animation/AnimatorBindings.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Math/EulerRotation.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace kinovar;

namespace
{
// The load mode of the PostLoad a changed animated property gets.
const int kPostLoadAnimatedPropertyChanged = 16;
const int kRectTransformClassID = 224;
const int kSkinnedMeshRendererClassID = 137;
// Absolute tolerance per component, in the unit of the value itself: a stored 1.0 equals a current
// 1.000005 but not 1.00002. Euler bindings are compared in degrees with the same number.
const float kConstantTolerance = 1e-5F;
const float kRadiansToDegrees = 57.2957763671875F;

// The attribute numbers as the transform bindings carry them; BindTransform also copies them into
// customWord and bindType. Rotation has four constant floats, the others three.
enum TransformAttribute : UInt32
{
    kAttributePosition = 1,
    kAttributeRotation = 2,
    kAttributeScale = 3,
    // Its constants are three angles in degrees, yet its evaluated value is a quaternion that
    // shares the rotation array and its index count.
    kAttributeEuler = 4,
};

struct CollectedTransform
{
    // Finished hash of the names from below the root down to this transform. The root's own name
    // is not part of it, so the root has the hash of the empty text, 0.
    UInt32 path;
    Transform* transform;
    // Index in the avatar skeleton, or in its name-ID array for an optimised hierarchy; -1 when
    // the avatar knows no such path.
    SInt32 node;
};

// Null without an avatar or without its skeleton, which the callers below treat as a skeleton of
// zero nodes.
const Skeleton* AvatarSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Linear search where the first match wins. A result other than -1 is below the node count, so
// callers may index node tables with it unchecked.
SInt32 SkeletonNodeOf(const Skeleton* skeleton, UInt32 id)
{
    if (skeleton == nullptr || skeleton->m_IDArray.IsNull())
        return -1;
    for (UInt32 i = 0; i < skeleton->m_NodeCount; ++i)
        if (skeleton->m_IDArray.Get()[i] == id)
            return SInt32(i);
    return -1;
}

// The position of the name ID in the avatar's skeleton name-ID array, or -1.
SInt32 SkeletonNameNodeOf(const AvatarConstant* avatar, UInt32 id)
{
    if (avatar == nullptr || avatar->m_SkeletonNameIDArray.IsNull())
        return -1;
    for (UInt32 i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray.Get()[i] == id)
            return SInt32(i);
    return -1;
}

// The root first, children in child order. Each transform's node is the skeleton node of its path,
// or (optimised hierarchy) the node whose name ID its path hash is.
void Collect(Transform& root, const AvatarConstant* avatar, std::vector<CollectedTransform>& out,
             bool optimized = false)
{
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    struct Open
    {
        Transform* transform;
        // Unfinished hash state, which a child continues with its own name; the finished hash
        // could not be extended that way.
        UInt32 state;
    };
    // An explicit stack instead of recursion, so a deep hierarchy can't exhaust the call stack.
    std::vector<Open> open{{&root, CRC32Begin()}};
    while (!open.empty())
    {
        // Copied, not referenced: the pop ends the element's life and the pushes below may move
        // the storage.
        const Open item = open.back();
        open.pop_back();
        const UInt32 path = CRC32End(item.state);
        out.push_back(
            {path, item.transform, optimized ? SkeletonNameNodeOf(avatar, path) : SkeletonNodeOf(skeleton, path)});
        // Pushed last to first so that they pop first to last: for children A and B the stack gets
        // B, then A, and A's whole subtree is listed before B. The first-match searches depend on
        // this order.
        for (int c = item.transform->GetChildCount(); c-- > 0;)
        {
            Transform& child = item.transform->GetChild(c);
            open.push_back({&child, AppendBindingName(item.state, child.GetName(), '/')});
        }
    }
}

// Siblings of the same name have the same path hash; the first in depth-first order takes the
// curve and the later ones are never found.
Transform* FindByPath(const std::vector<CollectedTransform>& collected, UInt32 path)
{
    for (const CollectedTransform& entry : collected)
        if (entry.path == path)
            return entry.transform;
    return nullptr;
}

// The same search as FindByPath, for callers that need the skeleton node too. The pointer is into
// the vector, so it holds while the vector isn't changed.
const CollectedTransform* FindEntryByPath(const std::vector<CollectedTransform>& collected, UInt32 path)
{
    for (const CollectedTransform& entry : collected)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

// A negative node is refused before the scan: the index array may hold negative entries
// (CreateAvatarBindingConstant skips them), and a transform without a node would match one of
// those.
bool AvatarNodeIsHumanBone(const AvatarConstant* avatar, SInt32 node)
{
    if (avatar == nullptr || !IsHumanoid(*avatar) || node < 0 || avatar->m_HumanSkeletonIndexArray.IsNull())
        return false;
    for (UInt32 i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
        if (avatar->m_HumanSkeletonIndexArray.Get()[i] == node)
            return true;
    return false;
}

// Null for a count of zero as well as for a refused allocation, so callers set their count back to
// zero on null. The arrays are later released by Deallocate without running destructors, so T must
// not need one.
template<typename T>
T* AllocateArray(UInt32 count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(UInt32(sizeof(T)) * count, UInt32(alignof(T)));
    // The trailing parentheses value-initialise the elements: pointers start null and numbers
    // zero. CreateAvatarBindingConstant relies on it to tell a free slot from a taken one.
    return block != nullptr ? new (block) T[count]() : nullptr;
}

bool IsRectTransform(const Transform* transform)
{
    return transform != nullptr && IsDerivedFromClassID(transform->GetClassID(), kRectTransformClassID);
}

// Destroyed targets leave every constant that points at them.
void OnAvatarTargetEvent(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kObjectWillBeDestroyedEvent)
        return;
    // The user data given to Watch is the constant itself, so a constant must stay at its address
    // while it is registered.
    auto* constant = static_cast<AvatarBindingConstant*>(userData);
    // The slot is nulled, not removed: its position is the skeleton node index, which the pose
    // writes use.
    for (UInt32 i = 0; i < constant->skeletonTransformCount; ++i)
        if (constant->skeletonTransforms[i] == sender)
            constant->skeletonTransforms[i] = nullptr;
    for (UInt32 i = 0; i < constant->exposedTransformCount; ++i)
        if (constant->exposedTransforms[i].transform == sender)
            constant->exposedTransforms[i].transform = nullptr;
    // The constant no longer reaches the object, so it could not unregister later.
    sender->RemoveEventCallback(&OnAvatarTargetEvent, userData);
}

// Puts matching slots back to the default state, the one a curve without a target keeps. The array
// isn't compacted, because a property curve's position is also its value index.
void ClearBindingsOf(GenericBoundCurve* bindings, UInt32 count, Object* target)
{
    for (UInt32 i = 0; i < count; ++i)
        if (bindings[i].targetObject == target)
            bindings[i] = GenericBoundCurve();
}

// One registration per target serves all three tables, so each is searched to its end: the same
// object may hold several curves.
void OnGenericTargetEvent(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kObjectWillBeDestroyedEvent)
        return;
    auto* constant = static_cast<AnimatorGenericBindingConstant*>(userData);
    ClearBindingsOf(constant->transformBindings, constant->transformBindingCount, sender);
    // The write records hold a second copy of the pointer, and WriteTransformValues reads that
    // copy alone; left in place it would be written through after the object is gone.
    for (UInt32 i = 0; i < constant->transformBindingCount && constant->transformWrites != nullptr; ++i)
        if (constant->transformWrites[i].transform == sender)
            constant->transformWrites[i].transform = nullptr;
    ClearBindingsOf(constant->floatBindings, constant->floatBindingCount, sender);
    ClearBindingsOf(constant->pptrBindings, constant->pptrBindingCount, sender);
    sender->RemoveEventCallback(&OnGenericTargetEvent, userData);
}

// Registers a target once per constant, however many curves it has. A transform with position,
// rotation and scale curves is passed here three times and gets one callback, so a single removal
// is enough.
void Watch(Object* target, ObjectEventCallback callback, void* userData)
{
    if (target != nullptr && !target->HasEventCallback(callback, userData))
        target->AddEventCallback(callback, userData);
}

// Called once per slot like Watch: the first slot of a shared target removes the callback, the
// later ones find none and do nothing.
void Unwatch(Object* target, ObjectEventCallback callback, void* userData)
{
    if (target != nullptr && target->HasEventCallback(callback, userData))
        target->RemoveEventCallback(callback, userData);
}

// The callers pass w = 0 for positions and w = 1 for scales.
float4 ToFloat4(const Vector3f& v, float w)
{
    return F4(v.x, v.y, v.z, w);
}

float4 ToFloat4(const Quaternionf& q)
{
    return F4(q.x, q.y, q.z, q.w);
}

// The current value of a constant transform binding, as the constant stores it.
UInt32 CurrentValue(const Transform& transform, UInt32 attribute, float* out)
{
    // The number and order of floats must agree with PoseValue and with the widths
    // TrimConstantTail assumes: four for a rotation, three for the rest.
    switch (attribute)
    {
        case kAttributePosition:
        case kAttributeScale:
        {
            const Vector3f& v =
                attribute == kAttributePosition ? transform.GetLocalPosition() : transform.GetLocalScale();
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
            return 3;
        }
        case kAttributeRotation:
        {
            const Quaternionf& q = transform.GetLocalRotation();
            out[0] = q.x;
            out[1] = q.y;
            out[2] = q.z;
            out[3] = q.w;
            return 4;
        }
        // Euler, and whatever else is not one of the cases above. The angles are turned from
        // radians into degrees before they are compared with the stored constants.
        default:
        {
            Vector3f euler(0, 0, 0);
            QuaternionToEuler(transform.GetLocalRotation(), 4, euler);
            out[0] = euler.x * kRadiansToDegrees;
            out[1] = euler.y * kRadiansToDegrees;
            out[2] = euler.z * kRadiansToDegrees;
            return 3;
        }
    }
}

// The kept count: every binding up to the last constant one whose value differs from the current
// one. `currentOf(binding, out)` writes a binding's current value and answers false for a binding
// without a target (which counts as equal).
template<class CurrentOf>
UInt32 TrimConstantTail(const AnimationSetBindings& set, CurrentOf currentOf)
{
    // Bindings before the constant part are animated and stay in any case. Only a tail can be cut,
    // since removing one from the middle would shift the value indices behind it. With the
    // constant part at 5 of 9 bindings and only binding 6 differing, kept becomes 7: 7 and 8 go,
    // while 5 stays although it is equal.
    UInt32 kept = set.constantTransformStart;
    UInt32 offset = 0;
    for (UInt32 i = set.constantTransformStart; i < set.transformBindingCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const UInt32 floats = binding.attribute == kAttributeRotation ? 4 : 3;
        float current[4];
        // A binding whose floats would run past the stored values counts as equal. The bounds test
        // comes first, and current is read only after currentOf has filled it.
        if (offset + floats <= set.constantValueCount && currentOf(binding, current))
        {
            // Components are compared one by one, so a quaternion and its negation count as
            // different although they turn alike. That errs on the side of keeping a binding.
            for (UInt32 f = 0; f < floats; ++f)
                if (std::fabs(current[f] - set.constantValues[offset + f]) > kConstantTolerance)
                    kept = i + 1;
        }
        // Advances for skipped bindings too, or the following ones would read their neighbour's
        // floats. A position, a rotation and a scale in a row start at 0, 3 and 7.
        offset += floats;
    }
    return kept;
}

// The kept count against the current pose of the collected transforms.
UInt32 TrimConstantTransforms(const AnimationSetBindings& set, const std::vector<CollectedTransform>& collected)
{
    return TrimConstantTail(set, [&](const TransformBinding& binding, float* current) {
        const Transform* transform = FindByPath(collected, binding.path);
        if (transform == nullptr)
            return false;
        CurrentValue(*transform, binding.attribute, current);
        return true;
    });
}

// Turns binding order into value indices. Each kind has its own value array, so a binding's index
// is its rank among its kind: position, rotation, position, euler, scale give 0, 0, 1, 1, 0. Next
// must run once for every binding from the first on, including those without a target.
struct RunningIndices
{
    SInt32 position = 0, rotation = 0, scale = 0;
    // The index of the binding's kind, then advanced.
    SInt32 Next(UInt32 attribute)
    {
        switch (attribute)
        {
            case kAttributePosition: return position++;
            case kAttributeScale: return scale++;
            // Rotation and euler bindings count together because both evaluate to quaternions in
            // one array.
            default: return rotation++;
        }
    }
};
} // namespace

// An unchecked cast, right just for entries of the transform bindings, whose targets BindTransform
// sets. Targets of property curves can be other objects.
Transform* BoundTransformOf(const GenericBoundCurve& binding)
{
    return static_cast<Transform*>(binding.targetObject);
}

// A zeroed binding constant with room for one transform per skeleton node (none bound yet) and the
// skeleton's pose; null when the allocator refuses it.
AvatarBindingConstant* NewAvatarBindingConstant(const Skeleton* skeleton, memory::Allocator& allocator)
{
    auto* constant = static_cast<AvatarBindingConstant*>(
        allocator.Allocate(sizeof(AvatarBindingConstant), alignof(AvatarBindingConstant)));
    if (constant == nullptr)
        return nullptr;
    *constant = AvatarBindingConstant{};
    // Without a skeleton the constant is still made, with zero nodes, no transform table and no
    // pose.
    const UInt32 nodes = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    constant->skeletonTransformCount = nodes;
    constant->skeletonTransforms = AllocateArray<Transform*>(nodes, allocator);
    constant->skeletonPose = nodes != 0 ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
    return constant;
}

// Collects the hierarchy, marks the nodes the human rig needs, then binds the first transform
// found for each marked node. Without a humanoid avatar nothing is marked, so the constant holds
// empty slots.
AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const AvatarConstant* avatar,
                                                   memory::Allocator& allocator)
{
    std::vector<CollectedTransform> collected;
    Collect(root, avatar, collected);
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    AvatarBindingConstant* constant = NewAvatarBindingConstant(skeleton, allocator);
    if (constant == nullptr)
        return nullptr;
    const UInt32 nodes = constant->skeletonTransformCount;
    constant->rootInstanceID = root.GetGameObjectPtr() != nullptr ? root.GetGameObject().GetInstanceID() : 0;
    if (nodes == 0 || constant->skeletonTransforms == nullptr)
        return constant;

    // Only the bones a human rig drives, and the chain above its first bone, are bound.
    std::vector<bool> marked(nodes, false);
    if (avatar != nullptr && IsHumanoid(*avatar) && !avatar->m_HumanSkeletonIndexArray.IsNull())
    {
        const SInt32* map = avatar->m_HumanSkeletonIndexArray.Get();
        // The first usable entry also marks its ancestors. With the parent chain 2, 1, 0 and the
        // index array {-1, 2, 5}: -1 is skipped, 2 marks itself and then 1 and 0, and 5 marks only
        // itself.
        bool first = true;
        for (UInt32 i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
        {
            const SInt32 node = map[i];
            // Entries without a usable node are passed over and don't use up the first-bone step.
            if (node < 0 || UInt32(node) >= nodes)
                continue;
            marked[size_t(node)] = true;
            if (first)
            {
                first = false;
                // Ends at the root's negative parent index or at an index outside the skeleton;
                // the chain must not loop.
                for (SInt32 n = skeleton->m_NodeArray.Get()[node].m_ParentIndex; n >= 0 && UInt32(n) < nodes;
                     n = skeleton->m_NodeArray.Get()[n].m_ParentIndex)
                    marked[size_t(n)] = true;
            }
        }
    }
    for (const CollectedTransform& entry : collected)
    {
        // The last test keeps the first transform when several share a path. The node can index
        // both tables because Collect took it from this same skeleton.
        if (entry.node < 0 || !marked[size_t(entry.node)] || constant->skeletonTransforms[entry.node] != nullptr)
            continue;
        constant->skeletonTransforms[entry.node] = entry.transform;
        // Bits 1 and 2, position and rotation. Scale isn't among them, and WriteSkeletonPose
        // writes none.
        constant->transformChangedMask = 3;
        if (constant->skeletonPose != nullptr && UInt32(entry.node) < constant->skeletonPose->m_XformCount)
        {
            // The pose starts from where the transform is now; the entry's scale stays as
            // CreateSkeletonPose made it.
            xform& x = constant->skeletonPose->m_XformArray.Get()[entry.node];
            x.t = ToFloat4(entry.transform->GetLocalPosition(), 0.0F);
            x.q = ToFloat4(entry.transform->GetLocalRotation());
        }
        // From here the constant holds a raw pointer to the transform, so it has to hear of its
        // destruction.
        Watch(entry.transform, &OnAvatarTargetEvent, constant);
    }
    return constant;
}

// Binds no skeleton transforms. It keeps the direct children of the root that follow a node, and
// for each the node its skin is rooted at.
AvatarBindingConstant* CreateOptimizedAvatarBindingConstant(Transform& root, const AvatarConstant* avatar,
                                                            memory::Allocator& allocator)
{
    std::vector<CollectedTransform> collected;
    Collect(root, avatar, collected, true);
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    AvatarBindingConstant* constant = NewAvatarBindingConstant(skeleton, allocator);
    if (constant == nullptr)
        return nullptr;

    // The exposed transforms: the root's children that stand for a skeleton node, or whose skinned
    // mesh's root bone is one.
    const AnimatedRendererServices* services = GetAnimatedRendererServices();
    // Gathered in a vector first, because the array from the allocator needs its final count.
    std::vector<ExposedTransform> exposed;
    for (const CollectedTransform& entry : collected)
    {
        if (entry.transform->GetParent() != &root)
            continue;
        // Both node fields start as the transform's own node; a skinned mesh may replace the skin
        // root below.
        ExposedTransform record{entry.transform, entry.node, entry.node};
        Orvex::GameObject* gameObject = entry.transform->GetGameObjectPtr();
        Orvex::Component* renderer =
            gameObject != nullptr ? gameObject->QueryComponentDerived(kSkinnedMeshRendererClassID) : nullptr;
        UInt32 rootBone = 0;
        // The renderer services and their hook are optional; without them a child counts by its
        // own node alone.
        if (renderer != nullptr && services != nullptr && services->getRootBoneNameHash != nullptr &&
            services->getRootBoneNameHash(*renderer, rootBone))
        {
            const SInt32 node = SkeletonNodeOf(skeleton, rootBone);
            // A root bone the skeleton doesn't know leaves the transform's own node in place.
            if (node != -1)
                record.skinRootNode = node;
        }
        // Decided by the skin root, not the transform's node. A child that is no node itself but
        // whose mesh is rooted at node 4 is kept with skeletonNode -1 and skinRootNode 4, so later
        // code must expect -1 in skeletonNode.
        if (record.skinRootNode != -1)
            exposed.push_back(record);
    }
    constant->exposedTransformCount = UInt32(exposed.size());
    constant->exposedTransforms = AllocateArray<ExposedTransform>(constant->exposedTransformCount, allocator);
    // Count and array agree again after a refused allocation, so the loops over the exposed
    // transforms need no null test.
    if (constant->exposedTransforms == nullptr)
        constant->exposedTransformCount = 0;
    for (UInt32 i = 0; i < constant->exposedTransformCount; ++i)
    {
        constant->exposedTransforms[i] = exposed[i];
        Watch(exposed[i].transform, &OnAvatarTargetEvent, constant);
    }
    return constant;
}

// Callbacks are removed before the memory goes; a target destroyed later would otherwise call back
// with a freed constant. Slots nulled by the callback are passed over by Unwatch.
void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    for (UInt32 i = 0; i < constant->skeletonTransformCount && constant->skeletonTransforms != nullptr; ++i)
        Unwatch(constant->skeletonTransforms[i], &OnAvatarTargetEvent, constant);
    for (UInt32 i = 0; i < constant->exposedTransformCount; ++i)
        Unwatch(constant->exposedTransforms[i].transform, &OnAvatarTargetEvent, constant);
    allocator.Deallocate(constant->exposedTransforms);
    allocator.Deallocate(constant->skeletonTransforms);
    DestroySkeletonPose(constant->skeletonPose, allocator);
    allocator.Deallocate(constant);
}

namespace
{
// The skeleton node of a curve path (the avatar skeleton's node IDs are path hashes), -1 for none.
SInt32 NodeOfPath(const AvatarConstant* avatar, UInt32 path)
{
    return SkeletonNodeOf(AvatarSkeleton(avatar), path);
}

// The avatar's local skeleton pose at a node, null without one.
const xform* AvatarPoseAt(const AvatarConstant* avatar, SInt32 node)
{
    const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    // Null also when the pose has fewer entries than the skeleton has nodes, so callers may pass
    // any node index.
    if (pose == nullptr || node < 0 || UInt32(node) >= pose->m_XformCount || pose->m_XformArray.IsNull())
        return nullptr;
    return &pose->m_XformArray.Get()[node];
}

// The value of a constant transform binding in an avatar pose entry, as the constant stores it.
void PoseValue(const xform& x, UInt32 attribute, float* out)
{
    // The counterpart of CurrentValue for a pose entry; the two must write the same floats in the
    // same order and unit, as TrimConstantTail compares either with the stored constants.
    switch (attribute)
    {
        case kAttributePosition:
        case kAttributeScale:
        {
            const float4& v = attribute == kAttributePosition ? x.t : x.s;
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
            break;
        }
        case kAttributeRotation:
            out[0] = x.q.x;
            out[1] = x.q.y;
            out[2] = x.q.z;
            out[3] = x.q.w;
            break;
        default:
        {
            Vector3f euler(0, 0, 0);
            QuaternionToEuler(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), 4, euler);
            out[0] = euler.x * kRadiansToDegrees;
            out[1] = euler.y * kRadiansToDegrees;
            out[2] = euler.z * kRadiansToDegrees;
            break;
        }
    }
}

// The kept count of an optimised hierarchy: the same walk as with transforms, reading the avatar
// skeleton pose of each binding's node (a binding without node counts as equal).
UInt32 TrimConstantTransformsAgainstAvatar(const AnimationSetBindings& set, const AvatarConstant* avatar)
{
    return TrimConstantTail(set, [&](const TransformBinding& binding, float* current) {
        const xform* pose = AvatarPoseAt(avatar, NodeOfPath(avatar, binding.path));
        if (pose == nullptr)
            return false;
        PoseValue(*pose, binding.attribute, current);
        return true;
    });
}

// The target of a property curve in an optimised hierarchy: the root for the root's own path (0),
// else the first collected transform that stands for the skeleton node of the curve's path. Any
// other path that is no node stays unbound: it would land on an unrelated object.
Transform* FindBySkeletonNode(const std::vector<CollectedTransform>& collected, const AvatarConstant* avatar,
                              UInt32 path)
{
    if (path == 0)
        return !collected.empty() ? collected.front().transform : nullptr;
    // This is an index into the skeleton's nodes, while the collected entries of an optimised
    // hierarchy carry positions in the name-ID array. The match below therefore needs both arrays
    // to list the nodes in the same order.
    const SInt32 node = NodeOfPath(avatar, path);
    if (node == -1)
        return nullptr;
    for (const CollectedTransform& entry : collected)
        if (entry.node == node)
            return entry.transform;
    return nullptr;
}

// The slot of an attribute in a node's group of three value indices: position 0, rotation and
// euler 1, scale 2. The scale of node 4 is found at 4 * 3 + 2 = 14.
UInt32 KindOf(UInt32 attribute)
{
    return attribute == kAttributePosition ? 0 : attribute == kAttributeScale ? 2 : 1;
}

// Per exposed transform: its node or an ancestor node carries a scale curve (human bones excepted,
// their pose is the human rig's).
UInt8* ExposedScaleFlags(const AnimationSetBindings& set, const AvatarConstant* avatar,
                         const AvatarBindingConstant& avatarBinding, memory::Allocator& allocator)
{
    // One flag per exposed transform of the avatar binding, in the same order. Null when there are
    // none or the allocation is refused.
    UInt8* flags = AllocateArray<UInt8>(avatarBinding.exposedTransformCount, allocator);
    if (flags == nullptr)
        return nullptr;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    const UInt32 nodes = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    std::vector<bool> marked(nodes, false);
    // Looks at every transform binding of the set, including constant ones that the trim dropped.
    for (UInt32 i = 0; i < set.transformBindingCount; ++i)
        if (set.transformBindings[i].attribute == kAttributeScale)
            if (const SInt32 node = NodeOfPath(avatar, set.transformBindings[i].path); node >= 0)
                marked[size_t(node)] = true;
    const bool humanoid = avatar != nullptr && IsHumanoid(*avatar);
    // One pass forward is enough only if parents come before their children in the node array. In
    // a chain 0, 1, 2, 3 with a scale curve on 1, nodes 2 and 3 become marked; were 2 a human
    // bone, its mark would be cleared and 3 would inherit nothing.
    for (UInt32 n = 1; n < nodes && !skeleton->m_NodeArray.IsNull(); ++n)
    {
        const SInt32 parent = skeleton->m_NodeArray.Get()[n].m_ParentIndex;
        if (humanoid && AvatarNodeIsHumanBone(avatar, SInt32(n)))
            marked[n] = false;
        else if (parent >= 0 && UInt32(parent) < nodes && marked[size_t(parent)])
            marked[n] = true;
    }
    for (UInt32 i = 0; i < avatarBinding.exposedTransformCount; ++i)
    {
        // Can be -1 for a transform that is exposed only through its skin's root bone; its flag is
        // then 0.
        const SInt32 node = avatarBinding.exposedTransforms[i].skeletonNode;
        flags[i] = node >= 0 && UInt32(node) < nodes && marked[size_t(node)] ? 1 : 0;
    }
    return flags;
}

// What the steps of making a generic constant share: the set, the hierarchy and the avatar it is
// bound to, the transforms collected under the root, how many transform bindings stay, and each
// skeleton node's position, rotation and scale value indices.
struct GenericBuild
{
    const AnimationSetBindings& set;
    Transform& root;
    const AvatarConstant* avatar;
    // Follows from whether an avatar binding was passed to CreateGenericConstant.
    bool optimized;
    memory::Allocator& allocator;
    std::vector<CollectedTransform> collected;
    // Length of the leading part of the set's transform bindings that remains after the trim.
    UInt32 kept = 0;
    UInt32 nodes = 0;
    // Three entries per node in KindOf's order, -1 where no curve drives that part. The evaluation
    // constant takes ownership of the array.
    SInt32* nodeIndices = nullptr;
};

AnimatorGenericBindingConstant* AllocateGenericConstant(const GenericBuild& build)
{
    auto* constant = static_cast<AnimatorGenericBindingConstant*>(
        build.allocator.Allocate(sizeof(AnimatorGenericBindingConstant), alignof(AnimatorGenericBindingConstant)));
    if (constant == nullptr)
        return nullptr;
    *constant = AnimatorGenericBindingConstant{};
    // -1 says that no curve drives that part of the root; 0 can't say it, being a valid value
    // index.
    constant->rootPositionIndex = constant->rootRotationIndex = constant->rootScaleIndex = -1;
    // Picks the setters for the transform writes. The root counts even without a curve of its own,
    // and BindTransform adds each bound rect transform it meets.
    constant->hasRectTransform = !build.optimized && IsRectTransform(&build.root);
    return constant;
}

// The transform bindings that stay (the constant tail the targets already hold trimmed), their
// records, and the skeleton nodes' value indices.
void AllocateTransformBindings(AnimatorGenericBindingConstant& constant, GenericBuild& build,
                               bool allowConstantOptimization)
{
    const AnimationSetBindings& set = build.set;
    memory::Allocator& allocator = build.allocator;
    build.kept = set.transformBindingCount;
    // The trim compares with the current state, so the collected transforms must still hold the
    // pose that the dropped constants are meant to equal.
    if (allowConstantOptimization)
        build.kept = build.optimized ? TrimConstantTransformsAgainstAvatar(set, build.avatar)
                                     : TrimConstantTransforms(set, build.collected);
    // True only when the whole constant part went: starting at 5 of 8 bindings, a kept count of 5
    // gives true and 7 gives false. A set without constant transforms gives true as well.
    constant.constantTransformsAtDefault = allowConstantOptimization && build.kept == set.constantTransformStart;
    // An optimised hierarchy binds no transform: the avatar skeleton pose carries them.
    constant.transformBindingCount = build.optimized ? 0 : build.kept;
    constant.transformBindings = AllocateArray<GenericBoundCurve>(constant.transformBindingCount, allocator);
    constant.transformWrites = AllocateArray<TransformValueWrite>(constant.transformBindingCount, allocator);
    // Both arrays or neither, as one count serves them both. An optimised hierarchy also comes
    // through here, with a count of zero and nothing allocated.
    if (constant.transformBindings == nullptr || constant.transformWrites == nullptr)
    {
        allocator.Deallocate(constant.transformBindings);
        allocator.Deallocate(constant.transformWrites);
        constant.transformBindings = nullptr;
        constant.transformWrites = nullptr;
        constant.transformBindingCount = 0;
    }
    const Skeleton* skeleton = AvatarSkeleton(build.avatar);
    build.nodes = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    build.nodeIndices = AllocateArray<SInt32>(build.nodes * 3, allocator);
    // AllocateArray zeroes its elements, and 0 would name the first value, so each entry has to be
    // set to -1.
    for (UInt32 i = 0; i < build.nodes * 3 && build.nodeIndices != nullptr; ++i)
        build.nodeIndices[i] = -1;
}

// A transform binding of a hierarchy with its transforms: its target and value write (none for a
// human bone, whose pose is the human rig's), and the root's value indices.
void BindTransform(AnimatorGenericBindingConstant& constant, const GenericBuild& build, UInt32 i, SInt32 index)
{
    const TransformBinding& binding = build.set.transformBindings[i];
    const CollectedTransform* entry = FindEntryByPath(build.collected, binding.path);
    GenericBoundCurve& bound = constant.transformBindings[i];
    // Set even if the binding finds no target, because SetRestValues reads the attribute back from
    // here to keep its running indices in step.
    bound.customWord = SInt32(binding.attribute);
    // Starts without a transform; WriteTransformValues passes over such a record, so the early
    // return below leaves a complete but idle one.
    constant.transformWrites[i] = TransformValueWrite{nullptr, binding.attribute, index};
    // Done before the human bone test: the node's value index is recorded for human bones too,
    // although no transform is bound to them.
    if (entry != nullptr && build.nodeIndices != nullptr && entry->node >= 0)
        build.nodeIndices[UInt32(entry->node) * 3 + KindOf(binding.attribute)] = index;
    if (entry == nullptr || AvatarNodeIsHumanBone(build.avatar, entry->node))
        return;
    bound.targetObject = entry->transform;
    bound.bindType = SInt32(binding.attribute);
    constant.transformWrites[i].transform = entry->transform;
    // 11 is 8 + 2 + 1: a scale curve adds bit 8 to the position and rotation bits, the others set
    // 3. The mask gathers over all bindings.
    constant.transformChangedMask |= binding.attribute == kAttributeScale ? 11 : 3;
    // The root's indices are kept apart because WriteTransformValues leaves the root out and
    // WriteRootTransformValues writes it from these.
    if (entry->transform == &build.root)
    {
        if (binding.attribute == kAttributePosition)
            constant.rootPositionIndex = index;
        else if (binding.attribute == kAttributeScale)
            constant.rootScaleIndex = index;
        else
            constant.rootRotationIndex = index;
    }
    if (IsRectTransform(entry->transform))
        constant.hasRectTransform = true;
}

// The kept transform bindings; in an optimised hierarchy only their skeleton nodes' indices.
void BindTransforms(AnimatorGenericBindingConstant& constant, const GenericBuild& build)
{
    const AnimationSetBindings& set = build.set;
    RunningIndices running;
    for (UInt32 i = 0; i < build.kept && set.transformBindings != nullptr; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        // Taken before anything can skip the binding, so that a path without a target doesn't move
        // the indices of those after it.
        const SInt32 index = running.Next(binding.attribute);
        if (build.optimized)
        {
            const SInt32 node = NodeOfPath(build.avatar, binding.path);
            if (build.nodeIndices != nullptr && node >= 0)
                build.nodeIndices[UInt32(node) * 3 + KindOf(binding.attribute)] = index;
            continue;
        }
        // The binding and write tables could not be allocated, so there is nowhere to record a
        // target.
        if (constant.transformBindings == nullptr)
            break;
        BindTransform(constant, build, i, index);
    }
}

// The float and object-reference curves, each bound to the property of its target.
void BindProperties(AnimatorGenericBindingConstant& constant, const GenericBuild& build)
{
    // Every property curve keeps its slot whether or not it finds a target: slot i reads value i
    // of the float or int array. A curve without a target, or with no binding cache present, stays
    // unbound and is passed over when values are written.
    const AnimationSetBindings& set = build.set;
    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    auto targetOf = [&](UInt32 path) {
        return build.optimized ? FindBySkeletonNode(build.collected, build.avatar, path)
                               : FindByPath(build.collected, path);
    };
    constant.floatBindingCount = set.genericFloatBindingCount;
    constant.floatBindings = AllocateArray<GenericBoundCurve>(set.genericFloatBindingCount, build.allocator);
    if (constant.floatBindings == nullptr)
        constant.floatBindingCount = 0;
    for (UInt32 i = 0; i < constant.floatBindingCount; ++i)
        if (Transform* target = targetOf(set.genericFloatBindings[i].path); target != nullptr && cache)
            cache->BindGeneric(set.genericFloatBindings[i], *target, constant.floatBindings[i]);
    constant.pptrBindingCount = set.pptrBindingCount;
    constant.pptrBindings = AllocateArray<GenericBoundCurve>(set.pptrBindingCount, build.allocator);
    if (constant.pptrBindings == nullptr)
        constant.pptrBindingCount = 0;
    for (UInt32 i = 0; i < constant.pptrBindingCount; ++i)
        if (Transform* target = targetOf(set.pptrBindings[i].path); target != nullptr && cache)
            cache->BindPPtrGeneric(set.pptrBindings[i], *target, constant.pptrBindings[i]);
}

// The evaluation constant: the layout without the trimmed transforms, with room for rest values;
// it takes over the skeleton nodes' indices.
AnimatorEvaluationConstant* CreateEvaluationConstant(const GenericBuild& build, const ControllerConstant* controller)
{
    const AnimationSetBindings& set = build.set;
    memory::Allocator& allocator = build.allocator;
    auto* evaluation = static_cast<AnimatorEvaluationConstant*>(
        allocator.Allocate(sizeof(AnimatorEvaluationConstant), alignof(AnimatorEvaluationConstant)));
    if (evaluation == nullptr)
        return nullptr;
    *evaluation = AnimatorEvaluationConstant{};
    const ValueArrayConstant* setValues = set.animationSet != nullptr ? set.animationSet->m_Values : nullptr;
    const UInt32 entries = setValues != nullptr ? setValues->m_ValueArraySize : 0;
    // Transforms are the last entries, so this drops exactly the trimmed ones.
    const UInt32 kept = build.kept;
    // With 20 entries, 9 transform bindings and 7 of them kept, 20 + 7 - 9 = 18 entries remain.
    // The comparison comes first because the unsigned subtraction would wrap for a set with too
    // few entries.
    const UInt32 n = entries + kept >= set.transformBindingCount ? entries + kept - set.transformBindingCount : 0;
    evaluation->valueConstant = setValues != nullptr ? CopyValueArrayConstant(setValues, n, allocator) : nullptr;
    evaluation->defaultValues = CreateValueArray(evaluation->valueConstant, allocator);
    // Ownership moves here: DestroyAnimatorGenericBindingConstant frees the indices with the
    // evaluation constant.
    evaluation->skeletonNodeValueIndices = build.nodeIndices;
    // The avatar, the controller and the animation set are borrowed. Destruction doesn't free
    // them, so they must outlive this constant.
    evaluation->avatar = build.avatar;
    evaluation->controller = controller;
    evaluation->animationSet = set.animationSet;
    evaluation->layerCount = controller != nullptr ? controller->m_LayerCount : 0;
    evaluation->layerRootMotionMask = AllocateArray<UInt8>(evaluation->layerCount, allocator);
    // No layer carries a skeleton mask here: every layer takes part in root motion.
    for (UInt32 l = 0; l < evaluation->layerCount && evaluation->layerRootMotionMask != nullptr; ++l)
        evaluation->layerRootMotionMask[l] = 1;
    return evaluation;
}

// Runs once all targets are known. It registers the constant's address, so the constant must not
// move until its destruction has unregistered it.
void WatchTargets(AnimatorGenericBindingConstant& constant)
{
    for (UInt32 i = 0; i < constant.transformBindingCount; ++i)
        Watch(constant.transformBindings[i].targetObject, &OnGenericTargetEvent, &constant);
    for (UInt32 i = 0; i < constant.floatBindingCount; ++i)
        Watch(constant.floatBindings[i].targetObject, &OnGenericTargetEvent, &constant);
    for (UInt32 i = 0; i < constant.pptrBindingCount; ++i)
        Watch(constant.pptrBindings[i].targetObject, &OnGenericTargetEvent, &constant);
}

// Takes all three values and stores the one the attribute names. An index that is negative or past
// its array stores nothing, which covers node parts without a curve.
void SetRestValue(ValueArray& defaults, UInt32 attribute, SInt32 index, const float4& position, const float4& rotation,
                  const float4& scale)
{
    if (index < 0)
        return;
    if (attribute == kAttributePosition && UInt32(index) < defaults.m_PositionCount)
        defaults.m_PositionValues.Get()[index] = position;
    else if (attribute == kAttributeScale && UInt32(index) < defaults.m_ScaleCount)
        defaults.m_ScaleValues.Get()[index] = scale;
    else if ((attribute == kAttributeRotation || attribute == kAttributeEuler) &&
             UInt32(index) < defaults.m_QuaternionCount)
        defaults.m_QuaternionValues.Get()[index] = rotation;
}

// Rest values from what the targets hold now (the avatar's skeleton pose for an optimised
// hierarchy's transforms).
void SetRestValues(ValueArray& defaults, const AnimatorGenericBindingConstant& constant, const GenericBuild& build)
{
    // For an optimised hierarchy only, whose transform binding count is zero, so the transform
    // loop further down does nothing for it. The other mode skips this loop instead.
    for (UInt32 node = 0; build.optimized && node < build.nodes && build.nodeIndices != nullptr; ++node)
    {
        const xform* pose = AvatarPoseAt(build.avatar, SInt32(node));
        if (pose == nullptr)
            continue;
        const float4 t = F4(pose->t.x, pose->t.y, pose->t.z, 0.0F);
        const float4 s = F4(pose->s.x, pose->s.y, pose->s.z, 1.0F);
        SetRestValue(defaults, kAttributePosition, build.nodeIndices[node * 3 + 0], t, pose->q, s);
        // The slot holds the index of a rotation or of an euler curve; both take the same
        // quaternion as rest value.
        SetRestValue(defaults, kAttributeRotation, build.nodeIndices[node * 3 + 1], t, pose->q, s);
        SetRestValue(defaults, kAttributeScale, build.nodeIndices[node * 3 + 2], t, pose->q, s);
    }
    RunningIndices rest;
    for (UInt32 i = 0; i < constant.transformBindingCount; ++i)
    {
        const GenericBoundCurve& bound = constant.transformBindings[i];
        const UInt32 attribute = UInt32(bound.customWord);
        // Advanced before the null test, for the same reason as in BindTransforms: an unbound
        // binding still occupies its value.
        const SInt32 index = rest.Next(attribute);
        const Transform* transform = BoundTransformOf(bound);
        if (transform == nullptr)
            continue;
        SetRestValue(defaults, attribute, index, ToFloat4(transform->GetLocalPosition(), 0.0F),
                     ToFloat4(transform->GetLocalRotation()), ToFloat4(transform->GetLocalScale(), 1.0F));
    }
    // Unbound curves have nothing to read from, so their defaults stay as CreateValueArray made
    // them.
    for (UInt32 i = 0; i < constant.floatBindingCount; ++i)
        if (constant.floatBindings[i].bindType != kGenericUnbound && i < defaults.m_FloatCount)
            defaults.m_FloatValues.Get()[i] = constant.floatBindings[i].GetFloatValue();
    for (UInt32 i = 0; i < constant.pptrBindingCount; ++i)
        if (constant.pptrBindings[i].bindType != kGenericUnbound && i < defaults.m_IntCount)
            defaults.m_IntValues.Get()[i] = constant.pptrBindings[i].GetPPtrValue();
}

// Both modes; an avatar binding means an optimised hierarchy.
AnimatorGenericBindingConstant*
CreateGenericConstant(const AnimationSetBindings& set, Transform& root, const AvatarConstant* avatar,
                      const ControllerConstant* controller, bool allowConstantOptimization,
                      const AvatarBindingConstant* avatarBinding, memory::Allocator& allocator)
{
    // The order of the steps matters: the trim reads the collected transforms, the binding needs
    // the kept count and the node indices, the evaluation constant takes both over, and rest
    // values need bound targets as well as the default value array.
    GenericBuild build{set, root, avatar, avatarBinding != nullptr, allocator, {}};
    Collect(root, avatar, build.collected, build.optimized);
    AnimatorGenericBindingConstant* constant = AllocateGenericConstant(build);
    if (constant == nullptr)
        return nullptr;
    AllocateTransformBindings(*constant, build, allowConstantOptimization);
    BindTransforms(*constant, build);
    if (build.optimized)
        constant->exposedScaleFlags = ExposedScaleFlags(set, avatar, *avatarBinding, allocator);
    BindProperties(*constant, build);
    AnimatorEvaluationConstant* evaluation = CreateEvaluationConstant(build, controller);
    constant->evaluationConstant = evaluation;
    // The node indices have no owner without an evaluation constant, so they are freed here. The
    // caller still gets the constant, with a null evaluationConstant.
    if (evaluation == nullptr)
    {
        allocator.Deallocate(build.nodeIndices);
        return constant;
    }
    WatchTargets(*constant);
    if (evaluation->defaultValues != nullptr)
        SetRestValues(*evaluation->defaultValues, *constant, build);
    return constant;
}
} // namespace

AnimatorGenericBindingConstant* CreateAnimatorGenericBindingConstant(const AnimationSetBindings& set, Transform& root,
                                                                     const AvatarConstant* avatar,
                                                                     const ControllerConstant* controller,
                                                                     bool allowConstantOptimization,
                                                                     memory::Allocator& allocator)
{
    return CreateGenericConstant(set, root, avatar, controller, allowConstantOptimization, nullptr, allocator);
}

AnimatorGenericBindingConstant*
CreateOptimizedAnimatorGenericBindingConstant(const AnimationSetBindings& set, Transform& root,
                                              const AvatarConstant* avatar, const ControllerConstant* controller,
                                              bool allowConstantOptimization,
                                              const AvatarBindingConstant& avatarBinding, memory::Allocator& allocator)
{
    // The avatar binding is read only while building. The scale flags run parallel to its exposed
    // transforms, so the two constants belong together afterwards.
    return CreateGenericConstant(set, root, avatar, controller, allowConstantOptimization, &avatarBinding, allocator);
}

void DestroyAnimatorGenericBindingConstant(AnimatorGenericBindingConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // Unregisters each target before its table is freed, so no object keeps a callback to this
    // constant. A target shared by several tables is unregistered at its first slot.
    auto unwatchAll = [&](GenericBoundCurve* bindings, UInt32 count) {
        for (UInt32 i = 0; i < count && bindings != nullptr; ++i)
            Unwatch(bindings[i].targetObject, &OnGenericTargetEvent, constant);
        allocator.Deallocate(bindings);
    };
    unwatchAll(constant->transformBindings, constant->transformBindingCount);
    allocator.Deallocate(constant->transformWrites);
    unwatchAll(constant->floatBindings, constant->floatBindingCount);
    unwatchAll(constant->pptrBindings, constant->pptrBindingCount);
    allocator.Deallocate(constant->exposedScaleFlags);
    // Frees what the evaluation constant owns: default values, value layout, node indices and
    // layer mask. The borrowed avatar, controller and animation set are left alone.
    if (AnimatorEvaluationConstant* evaluation = constant->evaluationConstant)
    {
        DestroyValueArray(evaluation->defaultValues, allocator);
        DestroyValueArrayConstant(evaluation->valueConstant, allocator);
        allocator.Deallocate(evaluation->skeletonNodeValueIndices);
        allocator.Deallocate(evaluation->layerRootMotionMask);
        allocator.Deallocate(evaluation);
    }
    allocator.Deallocate(constant);
}

namespace
{
// Writes one value, or nothing if the index is negative or past its array. It follows the same
// rules as the loop in WriteTransformValues, so a change to one belongs in the other.
void WriteOne(Transform& transform, UInt32 attribute, SInt32 index, const ValueArray& values, bool compare)
{
    if (index < 0)
        return;
    if (attribute == kAttributePosition && UInt32(index) < values.m_PositionCount)
    {
        const float4 p = values.m_PositionValues.Get()[index];
        const Vector3f v(p.x, p.y, p.z);
        compare ? transform.SetLocalPositionPending(v) : transform.StoreLocalPositionPending(v);
    }
    else if (attribute == kAttributeScale && UInt32(index) < values.m_ScaleCount)
    {
        const float4 s = values.m_ScaleValues.Get()[index];
        const Vector3f v(s.x, s.y, s.z);
        compare ? transform.SetLocalScalePending(v) : transform.StoreLocalScalePending(v);
    }
    else if ((attribute == kAttributeRotation || attribute == kAttributeEuler) &&
             UInt32(index) < values.m_QuaternionCount)
    {
        const float4 q = values.m_QuaternionValues.Get()[index];
        // An evaluated quaternion need not have unit length, while a local rotation is stored as
        // one that does.
        const Quaternionf r = Normalize(Quaternionf(q.x, q.y, q.z, q.w));
        compare ? transform.SetLocalRotationPending(r) : transform.StoreLocalRotationPending(r);
    }
}
} // namespace

void WriteTransformValues(const AnimatorGenericBindingConstant& constant, const ValueArray& values, Transform& root)
{
    const TransformValueWrite* writes = constant.transformWrites;
    const UInt32 count = writes != nullptr ? constant.transformBindingCount : 0;
    // The writes would wait on each transform in turn: their loads start here, all at once.
    for (UInt32 i = 0; i < count; ++i)
        if (const Transform* transform = writes[i].transform)
            transform->PrefetchLocalValue(writes[i].attribute == kAttributePosition ? Transform::kLocalPositionValue
                                          : writes[i].attribute == kAttributeScale  ? Transform::kLocalScaleValue
                                                                                    : Transform::kLocalRotationValue);
    // The arrays are read out of the value array once: a transform's byte stores could be to any
    // record's fields, so every write would read them again.
    const float4* positions = values.m_PositionValues.Get();
    const float4* rotations = values.m_QuaternionValues.Get();
    const float4* scales = values.m_ScaleValues.Get();
    const UInt32 positionCount = values.m_PositionCount, rotationCount = values.m_QuaternionCount,
                 scaleCount = values.m_ScaleCount;
    // One choice for the whole constant: a single rect transform among the targets, or as the
    // root, makes all writes use the Set setters in place of the Store ones.
    const bool compare = constant.hasRectTransform;
    for (UInt32 i = 0; i < count; ++i)
    {
        const TransformValueWrite& write = writes[i];
        Transform* transform = write.transform;
        // A null transform is a path without a target, a human bone or a destroyed object. The
        // root is left to WriteRootTransformValues, where the caller decides whether position and
        // rotation may be written. A negative index must be refused before the unsigned cast
        // below.
        if (transform == nullptr || transform == &root || write.index < 0)
            continue;
        const UInt32 index = UInt32(write.index);
        if (write.attribute == kAttributePosition)
        {
            // A value array shorter than the layout leaves the transform as it is.
            if (index >= positionCount)
                continue;
            const Vector3f v(positions[index].x, positions[index].y, positions[index].z);
            compare ? transform->SetLocalPositionPending(v) : transform->StoreLocalPositionPending(v);
        }
        else if (write.attribute == kAttributeScale)
        {
            if (index >= scaleCount)
                continue;
            const Vector3f v(scales[index].x, scales[index].y, scales[index].z);
            compare ? transform->SetLocalScalePending(v) : transform->StoreLocalScalePending(v);
        }
        else if (write.attribute == kAttributeRotation || write.attribute == kAttributeEuler)
        {
            if (index >= rotationCount)
                continue;
            const float4 q = rotations[index];
            const Quaternionf r = Normalize(Quaternionf(q.x, q.y, q.z, q.w));
            compare ? transform->SetLocalRotationPending(r) : transform->StoreLocalRotationPending(r);
        }
    }
}

void WriteRootTransformValues(const AnimatorGenericBindingConstant& constant, const ValueArray& values, Transform& root,
                              bool skipPositionAndRotation)
{
    // The skip covers position and rotation; a bound scale is written either way.
    if (!skipPositionAndRotation)
    {
        WriteOne(root, kAttributePosition, constant.rootPositionIndex, values, constant.hasRectTransform);
        WriteOne(root, kAttributeRotation, constant.rootRotationIndex, values, constant.hasRectTransform);
    }
    WriteOne(root, kAttributeScale, constant.rootScaleIndex, values, constant.hasRectTransform);
    // Runs even if no root value was bound, so changes still pending from earlier writes are
    // flushed here too.
    NotifyTransformHierarchy(root);
}

// Must answer by the same conditions under which WriteRootTransformValues writes. With just a
// rotation index, say 2, the answer is true, but false when position and rotation are skipped; a
// scale index makes it true in both cases.
bool WritesRootTransform(const AnimatorGenericBindingConstant& constant, bool skipPositionAndRotation)
{
    return constant.rootScaleIndex != -1 ||
           (!skipPositionAndRotation && (constant.rootPositionIndex != -1 || constant.rootRotationIndex != -1));
}

void WriteFloatValues(const AnimatorGenericBindingConstant& constant, const ValueArray& values)
{
    // The target whose PostLoad is still due. It runs when the target changes, so neighbouring
    // curves of one object share a call: targets A, A, B, A give PostLoad on A, B and A again.
    Object* queued = nullptr;
    for (UInt32 i = 0; i < constant.floatBindingCount && i < values.m_FloatCount; ++i)
    {
        const GenericBoundCurve& bound = constant.floatBindings[i];
        // A setter that answers false leaves its target out of the PostLoad calls, unless another
        // curve of the same target queues it.
        if (bound.bindType == kGenericUnbound || !bound.SetFloatValue(values.m_FloatValues.Get()[i]))
            continue;
        Object* target = bound.targetObject;
        // The position keeps its value; the store is made for the pending change it leaves behind.
        // The cast gives null for targets that are no transforms.
        if (auto* rect = dynamic_cast<Transform*>(target); rect != nullptr && IsRectTransform(rect))
            rect->StoreLocalPositionPending(rect->GetLocalPosition());
        if (target != queued)
        {
            // Called only after the last curve in the target's run, so the object sees all those
            // values together.
            if (queued != nullptr)
                queued->PostLoad(kPostLoadAnimatedPropertyChanged);
            queued = target;
        }
    }
    // The loop announces a target when the next one comes, so the last is still waiting here.
    if (queued != nullptr)
        queued->PostLoad(kPostLoadAnimatedPropertyChanged);
}

// The same grouping of PostLoad calls as in WriteFloatValues, over the int array, whose entry i
// belongs to object-reference curve i.
void WritePPtrValues(const AnimatorGenericBindingConstant& constant, const ValueArray& values)
{
    Object* queued = nullptr;
    for (UInt32 i = 0; i < constant.pptrBindingCount && i < values.m_IntCount; ++i)
    {
        const GenericBoundCurve& bound = constant.pptrBindings[i];
        if (bound.bindType == kGenericUnbound || !bound.SetPPtrValue(values.m_IntValues.Get()[i]))
            continue;
        if (bound.targetObject != queued)
        {
            if (queued != nullptr)
                queued->PostLoad(kPostLoadAnimatedPropertyChanged);
            queued = bound.targetObject;
        }
    }
    if (queued != nullptr)
        queued->PostLoad(kPostLoadAnimatedPropertyChanged);
}

// Nodes before firstNode are left alone, as are nodes without a bound transform. The changes stay
// pending, and the pose's scale isn't written.
void WriteSkeletonPose(const AvatarBindingConstant& constant, const SkeletonPose& pose, UInt32 firstNode)
{
    for (UInt32 i = firstNode; i < constant.skeletonTransformCount && i < pose.m_XformCount; ++i)
    {
        Transform* transform = constant.skeletonTransforms[i];
        if (transform == nullptr)
            continue;
        const xform& x = pose.m_XformArray.Get()[i];
        transform->StoreLocalPositionPending(Vector3f(x.t.x, x.t.y, x.t.z));
        transform->StoreLocalRotationPending(Normalize(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w)));
    }
}

// Call it after the pending stores, not between them, so that one flush covers them all.
void NotifyTransformHierarchy(Transform& root)
{
    root.FlushPendingChanges();
}

namespace
{
// Matches of the skeleton's children of a node among the transform's children (each search starts
// after the last match and wraps), with what matches below them.
int ScoreBelow(const Skeleton& skeleton, const UInt32* pathIDs, UInt32 node, const Transform& transform, UInt32 state,
               int depth)
{
    // Bounds the recursion on very deep hierarchies; matches further down simply don't count.
    if (depth > 256)
        return 0;
    int score = 0;
    // Where the next search begins. If skeleton and hierarchy list children in the same order,
    // each is found at the first try; after a match on the last of three children start is 3, and
    // (3 + 0) % 3 begins again at child 0.
    int start = 0;
    const int childCount = transform.GetChildCount();
    for (UInt32 n = 0; n < skeleton.m_NodeCount && childCount > 0; ++n)
    {
        // The second test stops a node that names itself as its parent, which would recurse into
        // itself.
        if (skeleton.m_NodeArray.Get()[n].m_ParentIndex != SInt32(node) || n == node)
            continue;
        for (int k = 0; k < childCount; ++k)
        {
            const int c = (start + k) % childCount;
            const Transform& child = transform.GetChild(c);
            const UInt32 childState = AppendBindingName(state, child.GetName(), '/');
            // Compares the whole path from the candidate down, not the bare name, so a bone of the
            // right name under the wrong parent doesn't count.
            if (CRC32End(childState) != pathIDs[n])
                continue;
            // One for the match plus everything below it. If the skeleton has Hips with Spine and
            // Leg below, a hierarchy with Hips and only Spine scores 2.
            score += 1 + ScoreBelow(skeleton, pathIDs, n, child, childState, depth + 1);
            start = c + 1;
            break;
        }
    }
    return score;
}
} // namespace

// Scores each transform from searchRoot down by how much of the skeleton lies below it, and
// returns the best. The recursive mode follows the skeleton's tree; the other counts direct
// children whose own name hash is among the path IDs.
Transform* FindAvatarRoot(const Skeleton& skeleton, const UInt32* pathIDs, Transform& searchRoot, bool recursive)
{
    if (pathIDs == nullptr || skeleton.m_NodeCount == 0 || skeleton.m_NodeArray.IsNull())
        return nullptr;
    std::vector<Transform*> candidates;
    std::vector<Transform*> open{&searchRoot};
    while (!open.empty())
    {
        Transform* transform = open.back();
        open.pop_back();
        candidates.push_back(transform);
        // Pushed in reverse as in Collect, so candidates are listed depth first and a transform's
        // descendants come after it. The early exit below needs that order.
        for (int c = transform->GetChildCount(); c-- > 0;)
            open.push_back(&transform->GetChild(c));
    }
    Transform* best = nullptr;
    int bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const Transform& candidate = *candidates[i];
        int score = 0;
        // Node 0 is taken as the skeleton's root and stands for the candidate itself, so the
        // candidate's own name doesn't matter. Hashing starts afresh at each candidate, which
        // makes the paths relative to it.
        if (recursive)
            score = ScoreBelow(skeleton, pathIDs, 0, candidate, CRC32Begin(), 0);
        else
        {
            for (int c = 0; c < candidate.GetChildCount(); ++c)
            {
                const UInt32 own = HashBindingText(candidate.GetChild(c).GetName());
                for (UInt32 n = 0; n < skeleton.m_NodeCount; ++n)
                    score += own == pathIDs[n] ? 1 : 0;
            }
        }
        // Strictly greater: among equal scores the first candidate in depth-first order stays, and
        // a score of 0 is never chosen.
        if (score > bestScore)
        {
            best = candidates[i];
            bestScore = score;
        }
        // With distinct path IDs a candidate scores at most one per descendant, and its
        // descendants lie behind it in the list. With 10 candidates, a best score of 3 and i = 6,
        // three candidates remain and none of them can score above 2.
        if (size_t(bestScore) >= candidates.size() - i - 1)
            break;
    }
    // Null when no candidate matched anything.
    return best;
}

// Stores instance IDs, not pointers, so the list stays usable after a renderer is destroyed.
void CollectPropertyRenderers(const AnimatorGenericBindingConstant& constant, dynamic_array<SInt32>& renderers)
{
    renderers.clear();
    for (UInt32 i = 0; i < constant.floatBindingCount; ++i)
    {
        const GenericBoundCurve& binding = constant.floatBindings[i];
        if (binding.bindType != kGenericRendererMaterialProperty || binding.targetObject == nullptr)
            continue;
        const SInt32 instanceID = binding.targetObject->GetInstanceID();
        // Drops only neighbouring repeats: targets A, A, B, A give A, B, A, so a renderer may be
        // listed more than once.
        if (renderers.empty() || renderers.back() != instanceID)
            renderers.push_back(instanceID);
    }
}

void ReleasePropertyRenderers(dynamic_array<SInt32>& renderers)
{
    const AnimatedRendererServices* services = GetAnimatedRendererServices();
    if (services != nullptr && services->releaseAnimatedProperties != nullptr)
    {
        for (SInt32 instanceID : renderers)
        {
            // The ID is looked up afresh; a renderer destroyed in the meantime gives null and is
            // passed over.
            if (Object* renderer = Object::IDToPointer(instanceID))
                services->releaseAnimatedProperties(*renderer);
        }
    }
    // Emptied even when no service was there to release anything.
    renderers.clear();
}

#pragma once
// What ties an animator's value layout (AnimationSetBindings) to the objects below its transform:
// the avatar binding (one transform per avatar skeleton node), the generic binding constant (one
// target per value: transforms by position, rotation and scale, float and object-reference
// properties through the generic binding layer) with its evaluation constant (the layout actually
// written and its rest values), and the write-back of an evaluated value array:
//
//   AnimatorGenericBindingConstant* generic =
//       CreateAnimatorGenericBindingConstant(*set, root, avatar, controller, true, allocator);
//   WriteTransformValues(*generic, values, root);
//   WriteRootTransformValues(*generic, values, root, false);   // also announces the changes
//   WriteFloatValues(*generic, values);
//   DestroyAnimatorGenericBindingConstant(generic, allocator);
//
// Transforms are found by path in a pre-order walk from the root (the first of equal paths wins).
// Constant transform curves that already match the current pose are trimmed from the end of the
// layout when the constant optimisation is allowed. A target destroyed later is dropped from the
// constants and skipped by every write. Main thread only.

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Kinovar/Avatar.h"
#include "Runtime/Kinovar/Controller.h"

class Transform;

// A direct child of the root of an optimised hierarchy that stays a transform: its skeleton node
// (-1 for none) and the node its skinned mesh's root bone is (else its own node).
struct ExposedTransform
{
    Transform* transform;
    SInt32 skeletonNode;
    SInt32 skinRootNode;
};

struct AvatarBindingConstant
{
    UInt32 skeletonTransformCount;
    Transform** skeletonTransforms;
    UInt32 transformChangedMask;
    SInt32 rootInstanceID;        // 0 for an optimised hierarchy
    UInt32 exposedTransformCount; // optimised hierarchy only
    ExposedTransform* exposedTransforms;
    kinovar::SkeletonPose* skeletonPose;
};

struct AnimatorEvaluationConstant
{
    kinovar::ValueArrayConstant* valueConstant;
    kinovar::ValueArray* defaultValues;
    SInt32* skeletonNodeValueIndices; // three per avatar node (position, rotation, scale)
    UInt32 layerCount;
    UInt8* layerRootMotionMask;
    const kinovar::AvatarConstant* avatar;
    const kinovar::ControllerConstant* controller;
    const AnimationSet* animationSet;
};

// What the write-back of one transform binding needs, read from one short record: the bound
// transform (null when unbound or once destroyed), the binding's attribute and its value index.
struct TransformValueWrite
{
    Transform* transform;
    UInt32 attribute;
    SInt32 index;
};

struct AnimatorGenericBindingConstant
{
    UInt32 transformBindingCount;
    GenericBoundCurve* transformBindings; // customWord holds the transform attribute
    TransformValueWrite* transformWrites; // one per transform binding, in the same order
    UInt32 floatBindingCount;
    GenericBoundCurve* floatBindings;
    UInt32 pptrBindingCount;
    GenericBoundCurve* pptrBindings;
    // Per exposed transform of an optimised hierarchy: 1 when its node or an ancestor node carries
    // a scale curve (null with a transform hierarchy).
    UInt8* exposedScaleFlags;
    UInt32 transformChangedMask;
    bool hasRectTransform;
    AnimatorEvaluationConstant* evaluationConstant;
    bool constantTransformsAtDefault;
    SInt32 rootPositionIndex;
    SInt32 rootRotationIndex;
    SInt32 rootScaleIndex;
};

// The transform of one transform binding (its target object), null when unbound.
Transform* BoundTransformOf(const GenericBoundCurve& binding);

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const kinovar::AvatarConstant* avatar,
                                                   kinovar::memory::Allocator& allocator);
// An optimised hierarchy (no transforms below the root's children): binds no skeleton node and
// keeps the root's children that stand for a node of the avatar skeleton (by name ID) or whose
// skinned mesh's root bone is a node.
AvatarBindingConstant* CreateOptimizedAvatarBindingConstant(Transform& root, const kinovar::AvatarConstant* avatar,
                                                            kinovar::memory::Allocator& allocator);
void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, kinovar::memory::Allocator& allocator);

AnimatorGenericBindingConstant* CreateAnimatorGenericBindingConstant(const AnimationSetBindings& set, Transform& root,
                                                                     const kinovar::AvatarConstant* avatar,
                                                                     const kinovar::ControllerConstant* controller,
                                                                     bool allowConstantOptimization,
                                                                     kinovar::memory::Allocator& allocator);
// An optimised hierarchy: no transform is bound (the avatar skeleton pose carries them); properties
// bind on the collected transform that stands for the skeleton node of their path, constant
// transform curves are trimmed against the avatar's skeleton pose and the transform rest values
// come from it.
AnimatorGenericBindingConstant* CreateOptimizedAnimatorGenericBindingConstant(
    const AnimationSetBindings& set, Transform& root, const kinovar::AvatarConstant* avatar,
    const kinovar::ControllerConstant* controller, bool allowConstantOptimization,
    const AvatarBindingConstant& avatarBinding, kinovar::memory::Allocator& allocator);
void DestroyAnimatorGenericBindingConstant(AnimatorGenericBindingConstant* constant,
                                           kinovar::memory::Allocator& allocator);

void WriteTransformValues(const AnimatorGenericBindingConstant& constant, const kinovar::ValueArray& values,
                          Transform& root);
void WriteRootTransformValues(const AnimatorGenericBindingConstant& constant, const kinovar::ValueArray& values,
                              Transform& root, bool skipPositionAndRotation);
bool WritesRootTransform(const AnimatorGenericBindingConstant& constant, bool skipPositionAndRotation);
void WriteFloatValues(const AnimatorGenericBindingConstant& constant, const kinovar::ValueArray& values);
void WritePPtrValues(const AnimatorGenericBindingConstant& constant, const kinovar::ValueArray& values);
void WriteSkeletonPose(const AvatarBindingConstant& constant, const kinovar::SkeletonPose& pose, UInt32 firstNode);
// The instance IDs of the renderers whose material properties the binding's float bindings
// animate, in binding order; a renderer equal to the previous entry is not added again. Replaces
// the list's contents.
void CollectPropertyRenderers(const AnimatorGenericBindingConstant& constant, dynamic_array<SInt32>& renderers);
// The listed renderers that still live let their animated property blocks go; the list empties.
void ReleasePropertyRenderers(dynamic_array<SInt32>& renderers);
// Every transform of the subtree with pending changes announces them (once for its subtree).
void NotifyTransformHierarchy(Transform& root);

// The transform below (or at) the search root whose hierarchy best matches the skeleton's path
// IDs (one per node): recursively through the skeleton's parent links, or by the direct children's
// own names only. The first candidate in pre-order wins ties; null when none matches at all.
Transform* FindAvatarRoot(const kinovar::Skeleton& skeleton, const UInt32* pathIDs, Transform& searchRoot,
                          bool recursive);

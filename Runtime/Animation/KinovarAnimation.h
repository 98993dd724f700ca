#pragma once
// KinovarAnimation: the animation module's face to the rest of the engine (IAnimation). The
// renderers register their animation bindings through it, and a skinned mesh of an animator without
// transform hierarchy maps its bones to the animator's avatar skeleton through it.
//
//   UInt16 indices[2];
//   GetIAnimation()->GetSkeletonIndices(animator, boneHashes, 2, indices);
//
// Main thread.

#include "Runtime/Core/Modules/IAnimation.h"

class Animator;

class KinovarAnimation : public IAnimation
{
public:
    void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding) override;
    // Answers the animator's PathHashesToIndices; false for another component.
    bool GetSkeletonIndices(Orvex::Component& animator, const UInt32* hashes, int count, UInt16* outIndices) override;
    void GetBoneMatrixFence(Orvex::Component& animator, JobFence& out) override;
    // SkinMatricesFromAnimator.
    BoneMatrixJobFunc* GetBoneMatrixJobFunc() override;
    void RegisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback, void* userData) override;
    void UnregisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback, void* userData) override;
};

// The avatar skeleton index of each path hash, for an animator without transform hierarchy: false
// with a hierarchy, without an avatar skeleton, or (with an error naming the avatar) when a hash is
// no node's; true at once for count 0. The indices up to the first missing one are written.
bool PathHashesToIndices(Animator& animator, const UInt32* hashes, int count, UInt16* outIndices);

// The skinning job of a renderer bound to an animator without transform hierarchy (the data is a
// SkinBoneMatrixJobData): matrix i = the root bone's placement inverted without its scale x bone i's
// global pose matrix x bind pose i (when the mesh data is given). Without a pose it logs "no
// animated pose. thread failure." and writes identities; an index past the pose writes an identity.
// Runs on a worker after the animator's fence.
void SkinMatricesFromAnimator(void* jobData, UInt32 index);

// Publishes the module's KinovarAnimation (SetIAnimation), and withdraws it.
void PublishKinovarAnimation();
void WithdrawKinovarAnimation();

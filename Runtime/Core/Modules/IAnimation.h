#pragma once
// Interface of the animation module; the module publishes its KinovarAnimation through SetIAnimation.

#include "Runtime/Core/Kernel/BaseTypes.h"

class IAnimationBinding;
class Matrix4x4f;
class SharedMeshData;
struct JobFence;
namespace Orvex
{
class Component;
}

// What a bone-matrix job reads and fills: the skinning matrices of a renderer bound to an
// animator's skeleton, one per bone, in the renderer's root space.
struct SkinBoneMatrixJobData
{
    Orvex::Component* animator;
    const UInt16* skeletonIndices; // boneCount entries
    UInt16 rootIndex;
    int boneCount;
    const SharedMeshData* sharedData; // the mesh's bind poses, or null
    Matrix4x4f* outMatrices;
};

// The kinds an animator reports to the callbacks registered on it.
enum AnimatorEventKind
{
    kAnimatorEventGoingAway = 3,
};
typedef void AnimatorEventCallback(void* userData, int kind);

class IAnimation
{
public:
    virtual ~IAnimation() = 0;

    // Stores the binding under its type for components of the class and the classes derived from
    // it; the binding must outlive the registration.
    virtual void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding) {}
    virtual void UnregisterBinding(int classID, int bindingType) {}

    // --- Skeletons of animators (class 95) --------------------------------------------------------
    // The skeleton index of each name hash; false when one is missing.
    virtual bool GetSkeletonIndices(Orvex::Component& animator, const UInt32* hashes, int count, UInt16* outIndices)
    {
        return false;
    }
    // The fence after which the animator's pose is ready (left empty when it is ready now).
    virtual void GetBoneMatrixFence(Orvex::Component& animator, JobFence& out) {}
    // The job that fills a SkinBoneMatrixJobData's matrices; null when the module has none.
    typedef void BoneMatrixJobFunc(void* jobData, UInt32 index);
    virtual BoneMatrixJobFunc* GetBoneMatrixJobFunc() { return nullptr; }
    // The animator calls the callback with its events (kAnimatorEventGoingAway before it goes).
    virtual void RegisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback, void* userData) {}
    virtual void UnregisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback, void* userData) {}
};

inline IAnimation::~IAnimation() = default;

/*
 * Evaluates the playable of each animator into value and pose arrays and writes them to transforms
 * and bound properties, in two batched passes. The prepare pass evaluates in jobs, then sends clip
 * events and state messages and applies root motion on the main thread; the process pass solves IK
 * for humanoids, writes transforms in jobs, then writes the other properties and records frames.
 * Both passes need the avatar set and the controller binding that Initialize builds.
 * ClearInternalState frees the two after waiting for m_JobFence, and EnsureInitialized rebuilds
 * them when a pass next meets the animator.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ThreadPartRuns.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Kinovar/HumanNameLists.h"
#include "Runtime/Kinovar/KinovarMath.h"
#include "Runtime/Kinovar/MotionSampleBlending.h"
#include "Runtime/Kinovar/MuscleChannels.h"
#include "Runtime/Kinovar/RootMotion.h"
#include "Runtime/Kinovar/Skeleton.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace AnimatorDetail
{
// A renderer added to the object can change what culling has to watch, so the whole hierarchy is
// walked again. Components of other classes, and a message without a component, are ignored.
void OnDidAddComponent(Object* receiver, int, MessageData& data)
{
    Orvex::Component* added = data.GetPointer<Orvex::Component>();
    if (added != nullptr && IsDerivedFromClassID(added->GetClassID(), ClassID(Renderer)))
        static_cast<Animator*>(receiver)->RecomputeVisibility();
}

// The message's integer is the mask of kTransform...Changed bits that WriteWorldTransform tests.
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

// A controller, clip or avatar the animator uses changed: the next update rebuilds.
void OnUsedAssetChanged(Object* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->ClearInternalState();
}

// Scripts run by the passes may not destroy objects immediately.
struct DisallowImmediateDestruction
{
    // Keeps the state found on entry and puts that back, so an inner scope that ends does not
    // allow immediate destruction again for the scope around it.
    DisallowImmediateDestruction() : previous(IsImmediateDestroyDisallowed()) { SetImmediateDestroyDisallowed(true); }
    ~DisallowImmediateDestruction() { SetImmediateDestroyDisallowed(previous); }
    // A copy would restore the flag a second time, at the end of its own life, so copying is ruled
    // out.
    DisallowImmediateDestruction(const DisallowImmediateDestruction&) = delete;
    DisallowImmediateDestruction& operator=(const DisallowImmediateDestruction&) = delete;
    bool previous;
};

// How many places ahead the main thread's passes start loading an animator's own fields, what they
// point to, and its root transform (PrefetchAhead).
const size_t kFieldsAhead = 8, kTargetsAhead = 4, kRootAhead = 2;

// A pass's job function over one animator, which also notes, while the animator is in this
// thread's cache, what the main thread will find to do for it (its quiet entry).
struct PassJob
{
    // These pointers lead to lists on the stack of RunJobs, which waits for the job group before
    // it returns.
    dynamic_array<Animator*>* animators;
    JobFunc* job;
    // Optional: where each animator's quiet entry goes (by its place in the pass's list), and what
    // it is.
    UInt8* quiet;
    // Jobs are numbered over the bound animators alone, quiet entries over the whole pass. With A,
    // C bound and B between them unbound, places is {0, 2}: job 1 handles C and writes quiet[2],
    // while quiet[1] keeps its initial value.
    const UInt32* places;
    Animator::QuietFunc* quietOf;
};

// Every index has its own place in the quiet array, so the jobs write to it without locking. The
// entry is worked out after the job, from the state the job left.
void RunPassJob(void* userData, UInt32 index)
{
    const PassJob& pass = *static_cast<const PassJob*>(userData);
    pass.job(pass.animators, index);
    if (pass.quiet != nullptr)
        pass.quiet[pass.places[index]] = pass.quietOf(*(*pass.animators)[index]);
}

// Whether the change announcement of an animator's hierarchy may walk below a transform that
// has receivers: not below another animator, whose job writes that part of the hierarchy.
bool HoldsNoAnimator(const Transform& transform)
{
    // A transform without game object cannot carry an animator, so the walk may go on below it.
    const Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject == nullptr || gameObject->QueryComponentDerived(ClassID(Animator)) == nullptr;
}

// The game object's scripts handle "OnAnimatorMove", "OnAnimatorIK".
const UInt32 kAnimatorMoveReceiverMask = 0x40;
// Tested against GetSupportedMessages, so that the message is sent only where a script handles it.
const UInt32 kAnimatorIKReceiverMask = 0x80;

// The clip information handed with a clip's events: the clip and its weight in the state.
struct ClipEventClipInfo
{
    SInt32 clipInstanceID;
    float weight;
};

// Whether the animator whose clip events fire still plays: a handler may stop it.
bool StillBound(Orvex::Component& component)
{
    return static_cast<Animator&>(component).IsInitializedAndBound();
}

// What "OnAnimatorMoveBuiltin" carries; a receiver sets handled to take the motion over.
struct AnimatorMovePayload
{
    // A step, already turned and scaled by the avatar's transform, whereas the rotation beside it
    // is the avatar's whole orientation and not a change.
    Vector3f deltaPosition;
    Quaternionf rotation;
    float positionYWeight;
    bool handled;
};

// Drops the fourth lane, which WriteWorldTransform fills with 0 for positions.
Vector3f ToVector3(const kinovar::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const kinovar::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Copies the parts named by the mask from the scene into the avatar's transform. Position and
// rotation travel together: either bit refreshes both, so a mask of position and scale also brings
// the rotation. Parts outside the mask keep their values.
void WriteWorldTransform(Transform& transform, int mask, kinovar::xform& avatarX)
{
    if (mask & (kTransformPositionChanged | kTransformRotationChanged))
    {
        const Vector3f position = transform.GetPosition();
        const Quaternionf rotation = transform.GetRotation();
        avatarX.t = kinovar::math::F4(position.x, position.y, position.z, 0.0F);
        avatarX.q = kinovar::math::F4(rotation.x, rotation.y, rotation.z, rotation.w);
    }
    if (mask & kTransformScaleChanged)
    {
        const Vector3f scale = transform.GetLossyScale();
        avatarX.s = kinovar::math::F4(scale.x, scale.y, scale.z, 1.0F);
    }
}
} // namespace AnimatorDetail

ORVEX_IMPLEMENT_CLASS(Animator, Animator, &Animator::InitializeClass, nullptr, &Animator::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(Animator)

Animator::Animator(MemoryLabel label)
    : DirectorPlayer(label), m_CullingMode(kCullAlwaysAnimate), m_UpdateMode(kUpdateNormal), m_ApplyRootMotion(false),
      m_LinearVelocityBlending(false), m_HasTransformHierarchy(true), m_AllowConstantClipSamplingOptimization(true),
      m_Visible(false), m_Speed(1.0F), m_FireEvents(true)
{
}

Animator::~Animator()
{
    // The renderers hold this object's address as the user data of their callback, so they have to
    // drop it before the object goes.
    StopWatchingRenderers();
    FreeControllerBinding();
    DestroyAvatarSet();
}

void Animator::InitializeClass()
{
    RegisterMessageHandler(ClassID(Animator), kOnDidAddComponent, &AnimatorDetail::OnDidAddComponent,
                           ClassID(Component));
    RegisterMessageHandler(ClassID(Animator), kOnTransformChanged, &AnimatorDetail::OnTransformChangedMessage,
                           kIntMessageParameter);
    // All four asset messages end in the same handler, which drops the whole internal state
    // instead of working out which part the asset touched.
    for (const MessageDescriptor* message :
         {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
        RegisterMessageHandler(ClassID(Animator), *message, &AnimatorDetail::OnUsedAssetChanged, kNoMessageParameter);
    // The tables are built here once for the class, not for each animator.
    kinovar::BuildMuscleChannelTable();
    kinovar::BuildHumanNameLists();
    GetGlobalCallbacks().didReloadScriptDomain.Register(&Animator::ReleaseAllControllerBindings);
}

void Animator::CleanupClass()
{
    kinovar::ReleaseHumanNameLists();
    GetGlobalCallbacks().didReloadScriptDomain.Unregister(&Animator::ReleaseAllControllerBindings);
}

// Runs after the script domain was reloaded. Each animator's jobs are waited for first, because
// they read the binding about to be freed. The avatar set stays; what was made from the clips
// goes.
void Animator::ReleaseAllControllerBindings()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    FindObjectsOfType(ClassID(Animator), animators);
    for (Object* object : animators)
    {
        Animator& animator = *static_cast<Animator*>(object);
        if (!animator.m_JobFence.IsEmpty())
            SyncFence(animator.m_JobFence);
        animator.FreeControllerBinding();
    }
}

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_ApplyRootMotion = false;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

void Animator::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Detaches a playable from before the load. If there was one, this also clears the state built
    // from it; the Initialize that follows then binds the avatar, finds no playable and fills the
    // context without clip data.
    SetControllerPlayable(nullptr);
    Initialize();
    RecomputeVisibility();
}

void Animator::Deactivate(int operation)
{
    Super::Deactivate(operation);
    // Comes before ClearInternalState, which frees the binding these renderers were collected
    // from.
    ReleasePropertyRenderers(m_PropertyRenderers);
    ClearInternalState();
    StopWatchingRenderers();
}

void Animator::PrepareForDestroy()
{
    StopWatchingRenderers();
    // Done before the base class tears down, so the listeners that ClearInternalState tells of the
    // going away still meet an object with its state in place.
    ClearInternalState();
    Super::PrepareForDestroy();
}

// --- Avatar ---------------------------------------------------------------------------------------

void Animator::Initialize()
{
    // An inactive object changes nothing here: what was bound stays bound, and an animator not yet
    // bound stays so, which EnsureInitialized then reports as false.
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ClearInternalState();
    // No avatar asset resolves in this system: the built-in empty avatar stands in.
    BindAvatar(nullptr);
    // The order matters. BindController refuses to bind until BindAvatar has set
    // m_AvatarInitialized, and it allocates its value arrays into the avatar output. The playable
    // comes last because it is handed the m_Context that BindController fills.
    BindController();
    AttachControllerPlayable();
    if (m_GenericBinding != nullptr)
        CollectPropertyRenderers(*m_GenericBinding, m_PropertyRenderers);
    else
        m_PropertyRenderers.clear();
}

void Animator::AttachControllerPlayable()
{
    if (m_ControllerPlayable == nullptr)
        return;
    m_ControllerPlayable->CreateStateMachineBehaviours(this);
    SetEvaluationContextRecursive(m_ControllerPlayable, m_Context);
    // Collected only into an empty list, so repeated attaching does not enter a sender twice.
    // Whoever detaches or rebuilds the playable clears the list to have it collected again.
    if (m_Senders.empty())
        m_ControllerPlayable->CollectStateMachineSenders(m_Senders);
}

// Puts the binding's default values back into the output array. Any missing link, such as no
// binding, no defaults or no output yet, makes this a no-op.
void Animator::ResetBoundValues()
{
    const AnimatorEvaluationConstant* evaluation =
        m_GenericBinding != nullptr ? m_GenericBinding->evaluationConstant : nullptr;
    if (evaluation != nullptr && evaluation->defaultValues != nullptr && m_AvatarOutput != nullptr &&
        m_AvatarOutput->m_Values != nullptr)
        kinovar::ValueArrayCopy(*evaluation->defaultValues, *m_AvatarOutput->m_Values);
}

void Animator::OnGraphChanged(const FrameData&, Playable*, int)
{
    // A changed graph under the same playable replaces the controller side only: the avatar set
    // survives. FreeControllerBinding empties m_Clips, which makes BindController collect the
    // clips of the changed graph. An animator that is not bound at all goes through the full
    // Initialize instead.
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->IsDirty())
    {
        ResetBoundValues();
        // A job still running could be reading the binding and the playable's memory that the next
        // lines free.
        if (!m_JobFence.IsEmpty())
            SyncFence(m_JobFence);
        FreeControllerBinding();
        m_ControllerPlayable->ReleaseMemory();
        m_Senders.clear();
        BindController();
        AttachControllerPlayable();
    }
    else if (!IsInitializedAndBound())
    {
        ResetBoundValues();
        Initialize();
    }
    // Handed down again even if nothing was rebound, so that playables newly connected below the
    // root receive the context too.
    if (m_ControllerPlayable != nullptr)
        SetEvaluationContextRecursive(m_ControllerPlayable, m_Context);
}

void Animator::BindController()
{
    // No controller asset resolves in this system: the clips are those of the controller playable
    // the animator plays.
    if (m_ControllerPlayable == nullptr)
    {
        // The context is refilled on every way out of this method, since it holds pointers into
        // the avatar, the set and the binding.
        FillEvaluationContext();
        return;
    }
    // An empty list stands for "not collected yet"; FreeControllerBinding empties it to force a
    // new collection.
    if (m_Clips.empty())
        m_ControllerPlayable->CollectClips(m_Clips);
    // Built into a local first. The members are replaced only after the checks below have passed,
    // so a failure there destroys just this new set and leaves the members as they were.
    AnimationSetBindings* set = CreateAnimationSetBindings(m_Clips.data(), UInt32(m_Clips.size()), m_BindingAllocator);
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // An animator without transform hierarchy binds through its avatar's skeleton and the
    // transforms the avatar binding exposed.
    const bool throughSkeleton = !m_HasTransformHierarchy;
    if (set == nullptr || root == nullptr || !m_AvatarInitialized || (throughSkeleton && m_AvatarBinding == nullptr))
    {
        DestroyAnimationSetBindings(set, m_BindingAllocator);
        FillEvaluationContext();
        return;
    }
    // The generic binding was created from the old set, so it is destroyed before that set.
    DestroyAnimatorGenericBindingConstant(m_GenericBinding, m_BindingAllocator);
    DestroyAnimationSetBindings(m_SetBindings, m_BindingAllocator);
    m_SetBindings = set;
    m_GenericBinding =
        throughSkeleton
            ? CreateOptimizedAnimatorGenericBindingConstant(*set, *root, m_AvatarConstant, nullptr,
                                                            m_AllowConstantClipSamplingOptimization, *m_AvatarBinding,
                                                            m_BindingAllocator)
            : CreateAnimatorGenericBindingConstant(*set, *root, m_AvatarConstant, nullptr,
                                                   m_AllowConstantClipSamplingOptimization, m_BindingAllocator);
    const AnimatorEvaluationConstant* evaluation =
        m_GenericBinding != nullptr ? m_GenericBinding->evaluationConstant : nullptr;
    // A set without evaluation data cannot be played, so both halves are given up together; the
    // rest of the code relies on m_SetBindings being there whenever m_GenericBinding is.
    if (evaluation == nullptr)
    {
        FreeControllerBinding();
        FillEvaluationContext();
        return;
    }
    // The output carries a motion record only when something moves the character.
    kinovar::AvatarOutput& output = *m_AvatarOutput;
    // HasMotion reads m_SetBindings, so this has to come after the new set was stored above. An
    // existing record is reused and reset rather than allocated again.
    if (HasMotion() || kinovar::IsHumanoid(*m_AvatarConstant))
    {
        // If this allocation fails the record stays null and binding goes on: Evaluate then leaves
        // the root motion at zero.
        if (output.m_Motion == nullptr)
            output.m_Motion = static_cast<kinovar::MotionSample*>(
                m_AvatarAllocator.Allocate(UInt32(sizeof(kinovar::MotionSample)), 16));
        if (output.m_Motion != nullptr)
            kinovar::MotionSampleReset(*output.m_Motion);
    }
    else if (output.m_Motion != nullptr)
    {
        m_AvatarAllocator.Deallocate(output.m_Motion);
        output.m_Motion = nullptr;
    }
    // The arrays are laid out by the binding's value constant, so those of the previous binding
    // cannot be reused.
    kinovar::DestroyValueArray(output.m_Values, m_AvatarAllocator);
    kinovar::DestroyValueArrayMask(output.m_ValueMask, m_AvatarAllocator);
    output.m_Values = kinovar::CreateValueArray(evaluation->valueConstant, m_AvatarAllocator);
    output.m_ValueMask = kinovar::CreateValueArrayMask(evaluation->valueConstant, m_AvatarAllocator);
    if (output.m_Values == nullptr || output.m_ValueMask == nullptr)
    {
        FreeControllerBinding();
        FillEvaluationContext();
        return;
    }
    // Gives every value a defined start before the first evaluation writes any of them.
    if (evaluation->defaultValues != nullptr)
        kinovar::ValueArrayCopy(*evaluation->defaultValues, *output.m_Values);
    FillEvaluationContext();
}

// Motion comes from the avatar, when it names a root motion bone (-1 means none), or from the
// clips, when the bound set has motion. Before a set is bound only the avatar can answer yes.
bool Animator::HasMotion() const
{
    if (m_AvatarConstant != nullptr && m_AvatarConstant->m_RootMotionBoneIndex != -1)
        return true;
    return m_SetBindings != nullptr && m_SetBindings->animationSet != nullptr &&
           m_SetBindings->animationSet->m_HasMotion;
}

void Animator::FillEvaluationContext()
{
    // Starts from a blank context, so that no pointer into a freed binding remains when the early
    // return below leaves the clip part out.
    m_Context = AnimatorEvaluationContext();
    m_Context.avatar = m_AvatarConstant;
    m_Context.humanoid = IsHuman();
    // Agrees with Evaluate, which passes no working human pose when the avatar input has
    // m_FullPoseIK set.
    m_Context.skipSecondPose = m_AvatarInput != nullptr && m_AvatarInput->m_FullPoseIK;
    if (m_GenericBinding == nullptr || m_GenericBinding->evaluationConstant == nullptr)
        return;
    const AnimatorEvaluationConstant& evaluation = *m_GenericBinding->evaluationConstant;
    m_Context.values = evaluation.valueConstant;
    m_Context.defaultValues = evaluation.defaultValues;
    m_Context.animationSet = m_SetBindings->animationSet;
    m_Context.useCurvesNeeded = m_GenericBinding->constantTransformsAtDefault;
    // Set for non-humanoid avatars alone; HasMotion does not matter for a humanoid here.
    m_Context.motion = !m_Context.humanoid && HasMotion();
}

// Can be called repeatedly, since the pointers are nulled and the lists emptied. It does not wait
// for jobs itself: ClearInternalState, OnGraphChanged and ReleaseAllControllerBindings sync
// m_JobFence before they call it.
void Animator::FreeControllerBinding()
{
    DestroyAnimatorGenericBindingConstant(m_GenericBinding, m_BindingAllocator);
    DestroyAnimationSetBindings(m_SetBindings, m_BindingAllocator);
    m_GenericBinding = nullptr;
    m_SetBindings = nullptr;
    m_Clips.clear();
    // The event records point to clips, so they go together with the clip list.
    m_ClipEvents.clear();
    m_HierarchyFlush.Clear();
}

// The passes' way of building state on demand. It returns false if the object is inactive or
// nothing could be bound, and the batch then leaves the animator out for this frame and tries
// again in the next.
bool Animator::EnsureInitialized()
{
    if (!m_AvatarInitialized || !HasControllerBinding())
        Initialize();
    return m_AvatarInitialized && HasControllerBinding();
}

void Animator::BindAvatar(const kinovar::AvatarConstant* constant)
{
    // Any earlier set goes first, and m_AvatarInitialized with it, so a return further down leaves
    // the animator uninitialised and not half old, half new.
    DestroyAvatarSet();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (root == nullptr)
        return;
    if (constant == nullptr)
    {
        m_AvatarConstant = kinovar::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                                         kinovar::IdentityXform(), m_AvatarAllocator);
        // An avatar constant made here is destroyed by DestroyAvatarSet; one passed in is only
        // borrowed, which is why its const can be cast away without it ever being freed here.
        m_OwnsAvatarConstant = true;
    }
    else
    {
        m_AvatarConstant = const_cast<kinovar::AvatarConstant*>(constant);
        m_OwnsAvatarConstant = false;
    }
    if (m_AvatarConstant == nullptr)
        return;
    m_AvatarMemory = kinovar::CreateAvatarMemory(*m_AvatarConstant, m_AvatarAllocator);
    m_AvatarInput = kinovar::CreateAvatarInput(*m_AvatarConstant, m_AvatarAllocator);
    m_AvatarWorkspace = kinovar::CreateAvatarWorkspace(*m_AvatarConstant, m_AvatarAllocator);
    m_AvatarOutput =
        kinovar::CreateAvatarOutput(*m_AvatarConstant, m_HasTransformHierarchy, m_ApplyRootMotion, m_AvatarAllocator);
    // Without transform hierarchy only the exposed transforms below the root are bound.
    m_AvatarBinding = m_HasTransformHierarchy
                          ? CreateAvatarBindingConstant(*root, m_AvatarConstant, m_AvatarAllocator)
                          : CreateOptimizedAvatarBindingConstant(*root, m_AvatarConstant, m_AvatarAllocator);
    // All four parts are required, since later code uses them without testing each. The avatar
    // binding is not in the list: BindController and WriteBack test it where they need it.
    if (m_AvatarMemory == nullptr || m_AvatarInput == nullptr || m_AvatarWorkspace == nullptr ||
        m_AvatarOutput == nullptr)
    {
        DestroyAvatarSet();
        return;
    }
    // Gives the avatar the object's current place, so the first evaluation moves on from there.
    // The rotation is copied as well, because the position bit covers both.
    AnimatorDetail::WriteWorldTransform(*root, kTransformPositionChanged | kTransformScaleChanged,
                                        m_AvatarMemory->m_AvatarX);
    // Set last, so that a true flag means the constant, memory, input, workspace and output all
    // exist.
    m_AvatarInitialized = true;
}

void Animator::DestroyAvatarSet()
{
    // Also runs on a set that is only partly built, when BindAvatar fails halfway. A borrowed
    // constant is merely forgotten.
    if (m_OwnsAvatarConstant)
        kinovar::DestroyAvatarConstant(m_AvatarConstant, m_AvatarAllocator);
    kinovar::DestroyAvatarInput(m_AvatarInput, m_AvatarAllocator);
    kinovar::DestroyAvatarOutput(m_AvatarOutput, m_AvatarAllocator);
    kinovar::DestroyAvatarMemory(m_AvatarMemory, m_AvatarAllocator);
    kinovar::DestroyAvatarWorkspace(m_AvatarWorkspace, m_AvatarAllocator);
    DestroyAvatarBindingConstant(m_AvatarBinding, m_AvatarAllocator);
    m_AvatarConstant = nullptr;
    m_OwnsAvatarConstant = false;
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarWorkspace = nullptr;
    m_AvatarBinding = nullptr;
    m_AvatarInitialized = false;
}

// Takes the animator back to the unbound state. The playable stays attached, but its memory and
// behaviours are released, so the next Initialize can set it up anew.
void Animator::ClearInternalState()
{
    // Listeners are told first, while the pose and bindings they may hold on to still exist.
    InvokeAnimatorEvents(kAnimatorEventGoingAway);
    // Everything freed below may be in use by a job until this fence is done.
    if (!m_JobFence.IsEmpty())
        SyncFence(m_JobFence);
    DestroyAvatarSet();
    FreeControllerBinding();
    m_Context = AnimatorEvaluationContext();
    if (m_ControllerPlayable != nullptr)
    {
        m_ControllerPlayable->ReleaseMemory();
        m_ControllerPlayable->DestroyStateMachineBehaviours();
    }
    m_Senders.clear();
}

void Animator::OnTransformChanged(int mask)
{
    // The flag also vouches for m_AvatarMemory, which is used below without a test of its own.
    if (!m_AvatarInitialized)
        return;
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        // Keeps the avatar's transform in step with moves made from outside, so that the next
        // evaluation does not carry on from an outdated place.
        if (Transform* transform = gameObject->QueryTransform())
            AnimatorDetail::WriteWorldTransform(*transform, mask, m_AvatarMemory->m_AvatarX);
    }
}

// Returns the evaluated pose if there is one; it belongs to the animator and temporary stays null.
// Otherwise it builds a pose from the avatar's rest pose with the given allocator and returns it
// through temporary as well, which tells the caller that this one is theirs to destroy.
const kinovar::SkeletonMatrixPose* Animator::GetSkeletonPoseForSkinning(kinovar::memory::Allocator& allocator,
                                                                        kinovar::SkeletonMatrixPose*& temporary) const
{
    using namespace kinovar;
    temporary = nullptr;
    if (m_AvatarOutput == nullptr || m_AvatarOutput->m_MatrixPose == nullptr || m_AvatarMemory == nullptr)
        return nullptr;
    // StartPrepare clears this flag, so a pose of an earlier frame is not passed off as the
    // current one.
    if (m_AvatarMemory->m_SkeletonPoseOutputReady)
        return m_AvatarOutput->m_MatrixPose;
    const Skeleton* skeleton = m_AvatarConstant->m_AvatarSkeleton.Get();
    const SkeletonPose* rest = m_AvatarConstant->m_AvatarSkeletonPose.Get();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0)
        return nullptr;
    SkeletonMatrixPose* local = CreateSkeletonMatrixPose(*skeleton, allocator);
    SkeletonMatrixPose* global = CreateSkeletonMatrixPose(*skeleton, allocator);
    // One of the two may have been created, so both are handed to the destroy function.
    if (local == nullptr || global == nullptr)
    {
        DestroySkeletonMatrixPose(local, allocator);
        DestroySkeletonMatrixPose(global, allocator);
        return nullptr;
    }
    for (UInt32 i = 0; i < local->m_MatrixCount; ++i)
    {
        // Nodes beyond the rest pose get the identity. With 3 nodes and 2 rest transforms, node 1
        // takes its rest transform and node 2 the identity; node 0 is overwritten below.
        local->m_MatrixArray[i] =
            rest != nullptr && i < rest->m_XformCount ? XformToMatrix(rest->m_XformArray[i]) : IdentityMatrix();
    }
    // The root node takes the avatar's world transform in place of its rest transform, which puts
    // all global matrices derived from it into world space. The node count test above guarantees
    // that entry 0 exists.
    local->m_MatrixArray[0] = XformToMatrix(m_AvatarMemory->m_AvatarX);
    SkeletonMatrixPoseComputeGlobal(*skeleton, *local, *global);
    DestroySkeletonMatrixPose(local, allocator);
    temporary = global;
    return global;
}

void Animator::RegisterAnimatorEvent(AnimatorEventCallback* callback, void* userData)
{
    // A pair of callback and user data is entered once; the same callback with other user data
    // counts as a separate entry.
    for (const AnimatorEventEntry& entry : m_AnimatorEvents)
    {
        if (entry.callback == callback && entry.userData == userData)
            return;
    }
    m_AnimatorEvents.push_back(AnimatorEventEntry{callback, userData});
}

void Animator::UnregisterAnimatorEvent(AnimatorEventCallback* callback, void* userData)
{
    for (size_t i = 0; i < m_AnimatorEvents.size(); ++i)
    {
        if (m_AnimatorEvents[i].callback == callback && m_AnimatorEvents[i].userData == userData)
        {
            // Erasing shifts the later entries down, so the rest keep the order in which they are
            // called.
            m_AnimatorEvents.erase(m_AnimatorEvents.begin() + i);
            return;
        }
    }
}

void Animator::InvokeAnimatorEvents(int kind)
{
    // A callback may unregister itself (or others): walk a copy.
    const dynamic_array<AnimatorEventEntry> entries(m_AnimatorEvents);
    for (const AnimatorEventEntry& entry : entries)
        entry.callback(entry.userData, kind);
}

int Animator::GetTimeMode() const
{
    return m_UpdateMode == kUpdateUnscaledTime ? kDirectorTimeUnscaled : kDirectorTimeGame;
}

void Animator::SetCullingMode(int mode)
{
    m_CullingMode = mode;
    // The mode decides whether renderers are watched at all, so a change means walking the
    // hierarchy again.
    RecomputeVisibility();
}

// --- Culling ------------------------------------------------------------------------------------

void Animator::StopWatchingRenderers()
{
    // Renderers are remembered by instance ID and not by pointer, because one may have been
    // destroyed since; its ID then resolves to nothing and is skipped.
    for (SInt32 instanceID : m_CullingRenderers)
    {
        if (Object* renderer = Object::IDToPointer(instanceID))
            renderer->RemoveEventCallback(&Animator::OnRendererEvent, this);
    }
    m_CullingRenderers.clear();
}

void Animator::RecomputeVisibility()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // Dropping the old registrations first keeps a renderer found again by the walk from being
    // registered twice.
    StopWatchingRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        // No renderer is watched in this mode: visibility is constant, so their events would tell
        // nothing new.
        m_Visible = true;
        return;
    }
    // Depth first: a game object before its children, the children in order.
    std::vector<Transform*> open;
    if (Transform* root = gameObject->QueryTransform())
        open.push_back(root);
    while (!open.empty())
    {
        Transform* transform = open.back();
        open.pop_back();
        if (Orvex::GameObject* owner = transform->GetGameObjectPtr())
        {
            if (Orvex::Component* renderer = owner->QueryComponentDerived(ClassID(Renderer)))
            {
                m_CullingRenderers.push_back(renderer->GetInstanceID());
                renderer->AddEventCallback(&Animator::OnRendererEvent, this);
            }
        }
        // Pushed from last to first, because the stack hands back the latest entry first: children
        // A, B, C are pushed as C, B, A and visited as A, B, C.
        for (int i = transform->GetChildCount(); i-- > 0;)
            open.push_back(&transform->GetChild(i));
    }
    // Renderers already visible when the walk ends count at once: their next event may be far off.
    m_Visible = AnyWatchedRendererVisible();
}

// Without the renderer services nothing can be asked, and the answer is no. IDs whose renderer is
// gone are passed over.
bool Animator::AnyWatchedRendererVisible() const
{
    const AnimatedRendererServices* services = GetAnimatedRendererServices();
    if (services == nullptr)
        return false;
    for (SInt32 instanceID : m_CullingRenderers)
    {
        Object* renderer = Object::IDToPointer(instanceID);
        if (renderer != nullptr && services->isVisible(*renderer))
            return true;
    }
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    // As handled here, 0 makes the animator visible, 1 makes it ask all watched renderers again,
    // since another may still be in view, and 2 takes the sender off the list.
    switch (eventKind)
    {
        case 0:
        {
            const bool wasVisible = animator.m_Visible;
            // Set before OnBecameVisible runs, because the process pass started there leaves out
            // animators whose m_Visible is false.
            animator.m_Visible = true;
            if (!wasVisible)
                animator.OnBecameVisible();
            break;
        }
        case 1: animator.m_Visible = animator.AnyWatchedRendererVisible(); break;
        case 2:
        {
            dynamic_array<SInt32>& renderers = animator.m_CullingRenderers;
            for (size_t i = 0; i < renderers.size(); ++i)
            {
                if (renderers[i] == sender->GetInstanceID())
                {
                    // The order of the list carries no meaning, so the last entry fills the gap:
                    // removing 5 from {5, 7, 9} gives {9, 7}.
                    renderers[i] = renderers.back();
                    renderers.pop_back();
                    break;
                }
            }
            // The renderer that goes may have been the only visible one.
            animator.m_Visible = animator.m_CullingMode == kCullAlwaysAnimate || animator.AnyWatchedRendererVisible();
            break;
        }
        default: break;
    }
}

// Sends the state messages of the mask to every controller playable that has behaviours, and tells
// whether any behaviour was invoked. ApplyRootMotion takes a true for kStateMessageMove as a sign
// that a behaviour has taken the motion over.
bool Animator::FireStateMachineBehaviours(UInt32 mask)
{
    if (m_ControllerPlayable == nullptr)
        return false;
    // A behaviour may make the list grow (or the animator clear it).
    const dynamic_array<kinovar::IStateMachineBehaviourSender*> senders(m_Senders);
    bool invoked = false;
    for (kinovar::IStateMachineBehaviourSender* sender : senders)
    {
        // A behaviour may have unbound the animator, which releases the playables' memory, so the
        // walk over the copy has to stop there.
        if (!IsInitializedAndBound())
            break;
        auto* playable = dynamic_cast<AnimatorControllerPlayable*>(sender);
        if (playable == nullptr || playable->GetController() == nullptr || !playable->HasBehaviours())
            continue;
        if (playable->FireStateBehaviours(mask))
            invoked = true;
    }
    return invoked;
}

int Animator::SetTrigger(int id)
{
    return RequestTrigger(id, true);
}

int Animator::ResetTrigger(int id)
{
    return RequestTrigger(id, false);
}

// Setting the current playable again costs nothing and keeps the state. Any other one, null
// included, drops the whole binding.
void Animator::SetControllerPlayable(AnimationPlayable* playable)
{
    if (playable == m_ControllerPlayable)
        return;
    // The binding was made from the old playable's clips.
    ClearInternalState();
    // Assigned after the clearing, which has to reach the old playable to release its memory and
    // behaviours.
    m_ControllerPlayable = playable;
    m_Senders.clear();
}

int Animator::RequestTrigger(int id, bool value)
{
    // Parameters belong to the controller playable, which an animator without controller lacks.
    if (m_ControllerPlayable == nullptr)
        return kAnimatorParameterNoControllerPlayable;
    // A trigger may be requested before any pass has attached the playable, so the senders are
    // collected here if need be.
    if (m_Senders.empty())
        m_ControllerPlayable->CollectStateMachineSenders(m_Senders);
    if (m_Senders.empty())
        return kAnimatorParameterNoControllerPlayable;
    // The senders are controller playables.
    auto* playable = static_cast<AnimatorControllerPlayable*>(m_Senders[0]);
    // The request goes to the first controller playable alone, even if the graph holds several.
    return value ? playable->SetTrigger(UInt32(id)) : playable->ResetTrigger(UInt32(id));
}

void Animator::ReportParameterError(int status, const char* name) const
{
    // Statuses without a text of their own, such as kAnimatorParameterNoControllerPlayable,
    // compose to an empty string and are not reported. A null name is printed as an empty one.
    const std::string text = ComposeParameterError(status, name != nullptr ? name : "");
    if (!text.empty())
        WarningStringObject(text.c_str(), this);
}

std::string Animator::ComposeParameterError(int status, const char* name)
{
    switch (status)
    {
        // For example, kAnimatorParameterMissing with the name Run gives: Parameter 'Run' does not
        // exist.
        case kAnimatorParameterDrivenByCurve: return FormatString("Parameter '%s' is controlled by a curve.", name);
        case kAnimatorParameterMissing: return FormatString("Parameter '%s' does not exist.", name);
        case kAnimatorParameterWrongType: return FormatString("Parameter type '%s' does not match.", name);
        default: return std::string();
    }
}

// --- Update ---------------------------------------------------------------------------------------

void Animator::GetStageCallbacks(dynamic_array<StageCallback>& callbacks)
{
    // Prepare and process take neighbouring stages, 0 and 1 for an animator that animates physics,
    // 3 and 4 for the others. ApplyStage has to name the same first stage for the graph.
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    callbacks.push_back(StageCallback(&Animator::PreparePass, physics ? 0 : 3));
    callbacks.push_back(StageCallback(&Animator::ProcessPass, physics ? 1 : 4));
}

void Animator::OnEngineCleanup()
{
    // The clearing still needs the playable, so the pointer is dropped afterwards.
    ClearInternalState();
    m_ControllerPlayable = nullptr;
    m_Senders.clear();
}

void Animator::Stop()
{
    // Noted before the base class stops, because m_Graph may not survive that call. An animator
    // that was not playing keeps its state and its playable.
    const bool played = m_Graph != nullptr;
    Super::Stop();
    if (!played || m_ControllerPlayable == nullptr)
        return;
    ClearInternalState();
    m_ControllerPlayable = nullptr;
    m_Senders.clear();
}

void Animator::ApplyStage()
{
    if (m_Graph != nullptr)
        m_Graph->SetStage(m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

void Animator::PreparePass(dynamic_array<DirectorBinding>& bindings)
{
    UpdateBatch(bindings, true, false, false);
}

void Animator::ProcessPass(dynamic_array<DirectorBinding>& bindings)
{
    UpdateBatch(bindings, false, true, false);
}

// Unscaled time counts only while the animator plays in that mode; in all other cases it advances
// by the delta of its graph.
float Animator::SelectDeltaTime(float graphDelta, float unscaledDelta) const
{
    return m_UpdateMode == kUpdateUnscaledTime && IsPlaying() ? unscaledDelta : graphDelta;
}

// An animator is left out only if it is culled completely, is not visible and has its first
// evaluation behind it. In the other culling modes an unseen animator is still evaluated here, so
// its state moves on, but CollectProcessed then spares it the writing.
bool Animator::TakesPreparePass() const
{
    const bool firstEval = m_AvatarMemory != nullptr && m_AvatarMemory->m_FirstEval;
    return !(m_CullingMode == kCullCompletely && !m_Visible && !firstEval);
}

// Runs one or both passes over a list of animators. With force set, disabled animators take part
// too, but each must still be initialised and pass the visibility rules.
void Animator::UpdateBatch(dynamic_array<DirectorBinding>& bindings, bool prepare, bool process, bool force)
{
    BatchDeltas deltas;
    if (!bindings.empty() && bindings[0].graph != nullptr)
    {
        // The graph of the first binding speaks for the whole batch. With time 2.50 and lastTime
        // 2.48 the delta is 0.02.
        const FrameData& frame = bindings[0].graph->GetFrameData();
        deltas.graph = float(frame.time - frame.lastTime);
    }
    const TimeManager* time = GetTimeManagerIfExists();
    deltas.unscaled = time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0F;

    dynamic_array<Animator*> animators(kMemTempAlloc);
    if (prepare)
    {
        CollectPrepared(bindings, force, deltas, animators);
        // Entries start out fully quiet because the jobs run for bound animators alone: one that
        // is not bound has no message to send and no root motion to apply, and must not force the
        // second round below.
        dynamic_array<UInt8> quiet(animators.size(), UInt8(kQuietNoMessages | kQuietRootMotionDone), kMemTempAlloc);
        RunJobs(animators, &Animator::PrepareJob, quiet.data(), &Animator::QuietAfterPrepare);
        const bool dispatched = DispatchMessages(animators, quiet);
        // While no code ran since the jobs, the root motion they applied stands; else every
        // animator's is applied again, in the order of the list, from where its object is now.
        const bool rootMotionDone = !dispatched && std::all_of(quiet.begin(), quiet.end(), [](UInt8 entry) {
            return (entry & kQuietRootMotionDone) != 0;
        });
        if (!rootMotionDone)
            ApplyRootMotionAndEndFirstUpdates(animators);
        // The list is collected anew for the process pass, since handlers may have disabled or
        // unbound some of these animators.
        animators.clear();
    }
    if (process)
    {
        dynamic_array<Animator*> humanoids(kMemTempAlloc);
        // The layer count is the largest in the batch and sets how many rounds the IK passes make.
        const int layerCount = CollectProcessed(bindings, force, animators, humanoids);
        if (!humanoids.empty())
            RunIKPasses(humanoids, layerCount);
        // The humanoids cleared their flag when they wrote: nobody is written twice.
        dynamic_array<UInt8> quiet(animators.size(), UInt8(0), kMemTempAlloc);
        // Here the entries start at 0, the reverse of the prepare pass: an animator without a job
        // has announced nothing, so the main thread has to look at it.
        RunJobs(animators, &Animator::WriteBackJob, quiet.data(), &Animator::QuietAfterWriteBack);
        WritePropertiesAndAnnounceHierarchies(animators, quiet);
        RecordFrames(animators, deltas);
    }
}

// Picks the animators to evaluate and readies each one. The playable follows the binding's root; a
// root that is no AnimationPlayable casts to null and so detaches the current one.
void Animator::CollectPrepared(dynamic_array<DirectorBinding>& bindings, bool force, const BatchDeltas& deltas,
                               dynamic_array<Animator*>& animators)
{
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        PrefetchAhead(bindings, i);
        const DirectorBinding& binding = bindings[i];
        Animator* animator = static_cast<Animator*>(binding.player);
        // (The root that is the current controller playable already needs no cast.)
        if (binding.root != nullptr && binding.root != static_cast<Playable*>(animator->m_ControllerPlayable))
            animator->SetControllerPlayable(dynamic_cast<AnimationPlayable*>(binding.root));
        // EnsureInitialized has to come before TakesPreparePass, which looks at the avatar memory
        // to see whether a first evaluation is due.
        if ((animator->GetEnabled() || force) && animator->EnsureInitialized() && animator->TakesPreparePass())
        {
            // Started while its data is at hand.
            animator->StartPrepare(deltas);
            animators.push_back(animator);
        }
    }
}

void Animator::StartPrepare(const BatchDeltas& deltas)
{
    SetDeltaTime(SelectDeltaTime(deltas.graph, deltas.unscaled));
    if (!m_JobFence.IsEmpty())
        SyncFence(m_JobFence);
    // The pose of the previous frame stops being valid for skinning here; until it is ready again,
    // GetSkeletonPoseForSkinning falls back to the rest pose.
    if (m_AvatarMemory != nullptr)
        m_AvatarMemory->m_SkeletonPoseOutputReady = false;
}

bool Animator::DispatchMessages(const dynamic_array<Animator*>& animators, const dynamic_array<UInt8>& quiet)
{
    // Animators the jobs left quiet are passed by until a first one dispatches: its handlers may
    // change any animator, and from there on each is looked at again.
    AnimatorDetail::DisallowImmediateDestruction disallow;
    bool dispatched = false;
    for (size_t i = 0; i < animators.size(); ++i)
    {
        // With entries quiet, noisy, quiet, the first animator is skipped, the second dispatches,
        // and the third is visited in spite of its entry, because the second one's handlers may
        // have changed it.
        if (!dispatched && (quiet[i] & kQuietNoMessages) != 0)
            continue;
        PrefetchAhead(animators, i);
        Animator* animator = animators[i];
        if (!animator->IsInitializedAndBound())
            continue;
        dispatched = true;
        animator->DispatchClipEvents();
        // An event handler may have unbound the animator just now, so this is asked again before
        // the state messages.
        if (animator->IsInitializedAndBound())
            animator->FireStateMachineBehaviours(kStateMessageEnter | kStateMessageExit | kStateMessageUpdate);
    }
    return dispatched;
}

// The main thread's version of what the jobs could not finish quietly. It runs for the whole list
// after all messages are out, so that changes made by any handler are taken into account.
void Animator::ApplyRootMotionAndEndFirstUpdates(const dynamic_array<Animator*>& animators)
{
    for (size_t i = 0; i < animators.size(); ++i)
    {
        PrefetchAhead(animators, i);
        Animator* animator = animators[i];
        if (!animator->IsInitializedAndBound())
            continue;
        animator->ApplyRootMotion();
        // The controllers' first update is over once its messages went out.
        for (kinovar::IStateMachineBehaviourSender* sender : animator->m_Senders)
        {
            auto* playable = dynamic_cast<AnimatorControllerPlayable*>(sender);
            kinovar::ControllerMemory* memory = playable != nullptr ? playable->GetControllerMemory() : nullptr;
            // Only the step from 1 to 2 is made here; any other value stays, so repeating this
            // changes nothing.
            if (playable != nullptr && playable->GetController() != nullptr && memory != nullptr &&
                memory->m_FirstEval == 1)
                memory->m_FirstEval = 2;
        }
    }
}

int Animator::CollectProcessed(dynamic_array<DirectorBinding>& bindings, bool force,
                               dynamic_array<Animator*>& animators, dynamic_array<Animator*>& humanoids)
{
    int layerCount = 0;
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        PrefetchAhead(bindings, i);
        Animator* animator = static_cast<Animator*>(bindings[i].player);
        // Unseen animators are not written to the scene, except under kCullAlwaysAnimate, for
        // which RecomputeVisibility sets the flag to true.
        if (!(animator->GetEnabled() || force) || !animator->EnsureInitialized() || !animator->m_Visible)
            continue;
        animators.push_back(animator);
        for (kinovar::IStateMachineBehaviourSender* sender : animator->m_Senders)
        {
            if (auto* playable = dynamic_cast<AnimatorControllerPlayable*>(sender))
                layerCount = std::max(layerCount, playable->GetLayerCount());
        }
        // Exists at this point, because EnsureInitialized has just succeeded.
        kinovar::AvatarWorkspace& workspace = *animator->m_AvatarWorkspace;
        if (animator->IsHuman())
        {
            humanoids.push_back(animator);
            // Prepares the first round of RunIKPasses, which solves every humanoid with hints; the
            // later rounds per layer switch the hints off.
            workspace.m_ComputeHints = true;
            workspace.m_SkeletonOutputEnabled = true;
        }
        // A one-time order for WriteBack, which clears it as it starts; m_HierarchyAnnounced is
        // likewise decided anew by that call.
        workspace.m_WriteOutput = true;
        animator->m_HierarchyAnnounced = false;
    }
    return layerCount;
}

void Animator::RunIKPasses(dynamic_array<Animator*>& humanoids, int layerCount)
{
    // Each job group ends before the next starts, because the solve reads what the preparation
    // left and the write needs the solved pose.
    RunJobs(humanoids, &Animator::IKPrepareJob);
    RunJobs(humanoids, &Animator::IKSolveJob);
    RunJobs(humanoids, &Animator::WriteBackJob);
    // The IK passes layer by layer: the callbacks on the main thread, then solve and write.
    for (int layer = 0; layer < layerCount; ++layer)
    {
        for (Animator* humanoid : humanoids)
        {
            // The layer number runs up to the largest count in the batch and may exceed the number
            // of layers this humanoid has.
            const bool pass = humanoid->LayerRunsIKPass(layer);
            if (pass)
                humanoid->OnAnimatorIKPass(layer);
            // The callback may have cleared the animator's state, and its workspace with it.
            if (humanoid->m_AvatarWorkspace == nullptr)
                continue;
            humanoid->m_AvatarWorkspace->m_ComputeHints = false;
            // Without a pass both flags go off, and the solve and write jobs of this round return
            // at once for this humanoid.
            humanoid->m_AvatarWorkspace->m_SkeletonOutputEnabled = pass;
            humanoid->m_AvatarWorkspace->m_WriteOutput = pass;
        }
        RunJobs(humanoids, &Animator::IKSolveJob);
        RunJobs(humanoids, &Animator::WriteBackJob);
    }
}

void Animator::WritePropertiesAndAnnounceHierarchies(const dynamic_array<Animator*>& animators,
                                                     const dynamic_array<UInt8>& quiet)
{
    AnimatorDetail::DisallowImmediateDestruction disallow;
    for (size_t i = 0; i < animators.size(); ++i)
    {
        // Its job announced its hierarchy, and it binds nothing else.
        if (quiet[i] != 0)
            continue;
        PrefetchAhead(animators, i);
        Animator* animator = animators[i];
        Orvex::GameObject* gameObject = animator->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            continue;
        const kinovar::ValueArray* values =
            animator->m_AvatarOutput != nullptr ? animator->m_AvatarOutput->m_Values : nullptr;
        if (animator->m_GenericBinding != nullptr && values != nullptr)
        {
            WriteFloatValues(*animator->m_GenericBinding, *values);
            // Writing the float values may run code that unbinds the animator and frees the
            // binding, so this is checked before the binding is used again.
            if (animator->IsInitializedAndBound())
                WritePPtrValues(*animator->m_GenericBinding, *values);
        }
        // Values written here may move transforms of the hierarchy again.
        const bool wroteProperties =
            animator->m_GenericBinding != nullptr && animator->m_GenericBinding->floatBindingCount != 0;
        // An announcement made by the job came before the float values were written, so an
        // animator with float bindings announces once more.
        if (!animator->m_HierarchyAnnounced || wroteProperties)
        {
            if (Transform* root = gameObject->QueryTransform())
                NotifyTransformHierarchy(*root);
        }
    }
}

void Animator::RecordFrames(const dynamic_array<Animator*>& animators, const BatchDeltas& deltas)
{
    for (size_t i = 0; i < animators.size(); ++i)
    {
        PrefetchAhead(animators, i);
        Animator* animator = animators[i];
        animator->RecordFrame(animator->SelectDeltaTime(deltas.graph, deltas.unscaled));
        // A frame in which no time passes, such as a paused one, does not count as the first
        // evaluation, so the flag waits for a frame with a real delta.
        if (deltas.graph != 0.0F && animator->m_AvatarMemory != nullptr)
            animator->m_AvatarMemory->m_FirstEval = false;
    }
}

void Animator::PrefetchFields() const
{
    // Only addresses are taken here, nothing behind them is read, so null members do no harm. A
    // prefetch changes no state; it just saves the main thread the wait later.
    for (const void* field : {static_cast<const void*>(this), static_cast<const void*>(&m_AvatarMemory),
                              static_cast<const void*>(&m_Senders), static_cast<const void*>(&m_ClipEvents),
                              static_cast<const void*>(&m_GenericBinding), static_cast<const void*>(&m_Flags),
                              static_cast<const void*>(&m_AvatarInput)})
        __builtin_prefetch(field);
}

// Reads the pointers that PrefetchFields asked for four places earlier and fetches what they lead
// to.
void Animator::PrefetchTargets() const
{
    if (m_AvatarMemory != nullptr)
        __builtin_prefetch(&m_AvatarMemory->m_AvatarX);
    if (m_AvatarWorkspace != nullptr)
        __builtin_prefetch(m_AvatarWorkspace);
    if (m_AvatarInput != nullptr)
        __builtin_prefetch(m_AvatarInput);
    if (const Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        __builtin_prefetch(gameObject);
        if (gameObject->GetComponentCount() > 0)
            __builtin_prefetch(&gameObject->GetComponentAtIndex(0));
    }
}

void Animator::PrefetchRoot() const
{
    // (The class in the component list: the component's own header may not have arrived yet.)
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    // The cast below holds only if the first component is a plain Transform; for any other class
    // no prefetch is made.
    if (gameObject == nullptr || gameObject->GetComponentCount() == 0 ||
        gameObject->GetComponentClassIDAtIndex(0) != ClassID(Transform))
        return;
    if (const Orvex::Component* first = gameObject->GetComponentPtrAtIndex(0))
    {
        __builtin_prefetch(first);
        static_cast<const Transform*>(first)->PrefetchLocalValue(Transform::kLocalRotationValue);
    }
}

void Animator::PrefetchAhead(const dynamic_array<Animator*>& animators, size_t index)
{
    using AnimatorDetail::kFieldsAhead, AnimatorDetail::kTargetsAhead, AnimatorDetail::kRootAhead;
    // At index 10 this asks for the fields of animator 18, the targets of 14 and the root of 12.
    // An animator so passes through the three steps in the order in which each needs the one
    // before, and the bounds tests let the last places run out.
    if (index + kFieldsAhead < animators.size())
        animators[index + kFieldsAhead]->PrefetchFields();
    if (index + kTargetsAhead < animators.size())
        animators[index + kTargetsAhead]->PrefetchTargets();
    if (index + kRootAhead < animators.size())
        animators[index + kRootAhead]->PrefetchRoot();
}

void Animator::PrefetchAhead(const dynamic_array<DirectorBinding>& bindings, size_t index)
{
    // (The passes over bindings do not read the roots.)
    using AnimatorDetail::kFieldsAhead, AnimatorDetail::kTargetsAhead;
    if (index + kFieldsAhead < bindings.size())
        static_cast<const Animator*>(bindings[index + kFieldsAhead].player)->PrefetchFields();
    if (index + kTargetsAhead < bindings.size())
        static_cast<const Animator*>(bindings[index + kTargetsAhead].player)->PrefetchTargets();
}

// Runs one job per bound animator and returns when all are done, so the callers may go on to touch
// the animators on the main thread. Unbound animators are left out, which is why the jobs do not
// test for missing avatar parts.
void Animator::RunJobs(dynamic_array<Animator*>& animators, JobFunc* job, UInt8* quiet, QuietFunc* quietOf)
{
    // The animators that have what they evaluate, all in one job group.
    dynamic_array<Animator*> bound(kMemTempAlloc);
    dynamic_array<UInt32> places(kMemTempAlloc);
    // Quiet entries are told only if both the array and the function are given; the IK passes give
    // neither.
    const bool tellsQuiet = quiet != nullptr && quietOf != nullptr;
    for (size_t i = 0; i < animators.size(); ++i)
    {
        if (animators[i]->IsInitializedAndBound())
        {
            bound.push_back(animators[i]);
            if (tellsQuiet)
                places.push_back(UInt32(i));
        }
    }
    if (bound.empty())
        return;
    // The walk of the director before the prepare pass dealt the same parts of the same list to the
    // same threads.
    AnimatorDetail::PassJob pass{&bound, job, tellsQuiet ? quiet : nullptr, places.data(), quietOf};
    ThreadPartRuns runs(&AnimatorDetail::RunPassJob, &pass, UInt32(bound.size()));
    JobFence fence;
    runs.Schedule(fence);
    // The jobs use pass, bound and places, which live in this function, so it cannot return before
    // they have finished.
    SyncFence(fence);
}

void Animator::PrepareJob(void* userData, UInt32 index)
{
    Animator& animator = *(*static_cast<dynamic_array<Animator*>*>(userData))[index];
    // Has to run before Evaluate, whose target matching step reads the interrupted mark set here
    // and then takes it back.
    if (animator.IsHuman())
        animator.CheckTargetMatchInterruption();
    animator.Evaluate();
    // No collecting while events are being dispatched: a handler can cause a nested update of the
    // same animator, and its events are not to pile up behind the ones being fired.
    if (animator.m_ControllerPlayable != nullptr && (animator.m_Flags & kFlagDispatchingEvents) == 0)
        animator.m_ControllerPlayable->CollectEvents(1.0F, animator.m_ClipEvents);
    // Comes after the evaluation, and the result is kept to tell the main thread whether root
    // motion is still to be applied.
    animator.m_RootMotionApplied = animator.ApplyRootMotionQuietly();
}

void Animator::WriteBackJob(void* userData, UInt32 index)
{
    (*static_cast<dynamic_array<Animator*>*>(userData))[index]->WriteBack();
}

void Animator::IKPrepareJob(void* userData, UInt32 index)
{
    Animator& animator = *(*static_cast<dynamic_array<Animator*>*>(userData))[index];
    // The whole pose takes part, unless the avatar input asks for the IK layers alone: then only
    // for a controller of one layer.
    bool fullPose = true;
    const auto* owned = dynamic_cast<const AnimatorControllerPlayable*>(animator.m_ControllerPlayable);
    if (!animator.m_AvatarInput->m_FullPoseIK && animator.GetRuntimeAnimatorController() != nullptr &&
        owned != nullptr && owned->GetController() != nullptr)
        fullPose = owned->GetLayerCount() == 1;
    kinovar::EvaluateAvatarIK(*animator.m_AvatarConstant, *animator.m_AvatarInput, *animator.m_AvatarOutput,
                              *animator.m_AvatarMemory, *animator.m_AvatarWorkspace, fullPose);
}

// Turns the IK result into a skeleton pose. It returns at once for humanoids whose layer asked for
// no pass; the hints are computed in the first round only.
void Animator::IKSolveJob(void* userData, UInt32 index)
{
    Animator& animator = *(*static_cast<dynamic_array<Animator*>*>(userData))[index];
    kinovar::AvatarWorkspace& workspace = *animator.m_AvatarWorkspace;
    if (!workspace.m_SkeletonOutputEnabled)
        return;
    kinovar::EvaluateAvatarRetarget(*animator.m_AvatarConstant, *animator.m_AvatarInput, *animator.m_AvatarOutput,
                                    *animator.m_AvatarMemory, workspace, workspace.m_ComputeHints);
    kinovar::EvaluateAvatarEnd(*animator.m_AvatarConstant, *animator.m_AvatarInput, *animator.m_AvatarOutput,
                               *animator.m_AvatarMemory, workspace);
}

// As long as this is false, RunIKPasses turns the output flags off in every layer round, and a
// humanoid's pose is the one of the first round.
bool Animator::LayerRunsIKPass(int layer) const
{
    // The layers of this system's controllers carry no IK-pass flag: none asks for the pass.
    return false;
}

void Animator::OnAnimatorIKPass(int layer)
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The flag marks the time in which the scripts and behaviours below run and is taken off at
    // the end.
    m_Flags |= kFlagIKPass;
    if ((gameObject->GetSupportedMessages() & AnimatorDetail::kAnimatorIKReceiverMask) != 0)
    {
        MessageData data = MessageData::Int(layer);
        gameObject->SendMessage(kOnAnimatorIK, data);
    }
    {
        AnimatorDetail::DisallowImmediateDestruction disallow;
        FireStateMachineBehaviours(kStateMessageIK);
    }
    m_Flags &= ~UInt32(kFlagIKPass);
}

void Animator::Evaluate()
{
    using namespace kinovar;
    using namespace kinovar::math;
    // Cleared up front, so that an animator without motion, which returns early below, reports no
    // movement instead of that of its last frame.
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    m_Velocity = Vector3f(0, 0, 0);
    m_AngularVelocity = Vector3f(0, 0, 0);
    // The foot-IK flag is the owned controller playable's, which only a controller gives.
    m_AvatarInput->m_FootIK = false;
    AvatarOutput& output = *m_AvatarOutput;
    if (m_ControllerPlayable != nullptr)
    {
        // The node points right into the avatar output, so the graph writes its result there and
        // no copy is needed afterwards.
        AnimationNodeOutput node{output.m_Values, output.m_ValueMask, output.m_Motion, output.m_HumanPose,
                                 m_AvatarInput->m_FullPoseIK ? nullptr : output.m_WorkingHumanPose};
        // The clips' motion records hold velocities already (their deltas over the time they
        // cover), and blending keeps them so: the frame's end must not divide them by the delta
        // time once more.
        AnimationPlayable::RunFrame(*m_ControllerPlayable, m_Context, *m_AvatarInput, node, !IsHuman());
    }
    EvaluateAvatarPivot(*m_AvatarConstant, *m_AvatarInput, *m_AvatarMemory, *m_AvatarWorkspace, output);
    if (output.m_Motion == nullptr || !(IsHuman() || HasMotion()))
        return;
    const MotionSample& sample = *output.m_Motion;
    // The deltas are expressed with the rotation the avatar has before this step, so it is read
    // ahead of EvaluateAvatarX.
    const float4 rotation = m_AvatarInitialized ? Normalize(m_AvatarMemory->m_AvatarX.q) : F4(0, 0, 0, 1);
    const float4 scale = m_AvatarMemory->m_AvatarX.s;
    // For example, a velocity of (0, 0, 2) over 0.02 seconds gives a step of (0, 0, 0.04), which
    // an unrotated avatar of scale 1 takes over unchanged as m_DeltaPosition.
    const float4 step = sample.velocity * sample.deltaTime;
    m_DeltaPosition = AnimatorDetail::ToVector3(QuatMulVec(rotation, step) * scale);
    m_DeltaRotation =
        AnimatorDetail::ToQuaternion(Normalize(RotationFromAngularVelocity(sample.angularVelocity * sample.deltaTime)));
    m_Velocity = AnimatorDetail::ToVector3(QuatMulVec(rotation, sample.velocity * scale));
    m_AngularVelocity = AnimatorDetail::ToVector3(QuatMulVec(rotation, sample.angularVelocity));
    EvaluateAvatarX(*m_AvatarConstant, *m_AvatarInput, output, *m_AvatarMemory);
    // Last of all, because target matching corrects the position and rotation this evaluation
    // arrived at.
    if (IsHuman())
        EvaluateTargetMatch();
}

// Compares the running target match with the state of layer 0 as it is before this frame's
// evaluation. A missing controller, layer or state is passed on as null and no transition, and the
// check decides what that means.
void Animator::CheckTargetMatchInterruption()
{
    if (!m_TargetMatch.IsActive())
        return;
    const auto* controller = dynamic_cast<const AnimatorControllerPlayable*>(m_ControllerPlayable);
    AnimatorStateRecord current;
    const bool hasCurrent = controller != nullptr && controller->GetLayerCount() > 0 &&
                            controller->GetLayerStateInfo(0, AnimatorLayerState::kCurrent, current);
    // Guarded by hasCurrent, which already implies a controller with at least one layer.
    const bool inTransition = hasCurrent && controller->IsLayerInTransition(0);
    if (IsTargetMatchInterrupted(m_TargetMatch, inTransition, hasCurrent ? &current : nullptr))
        m_TargetMatch.interrupted = true;
}

void Animator::EvaluateTargetMatch()
{
    const auto* controller = dynamic_cast<const AnimatorControllerPlayable*>(m_ControllerPlayable);
    AnimatorStateRecord current;
    if (m_TargetMatch.IsActive() && IsInitializedAndBound() && controller != nullptr &&
        controller->GetLayerCount() > 0 && controller->GetLayerStateInfo(0, AnimatorLayerState::kCurrent, current))
    {
        kinovar::xform& avatarX = m_AvatarMemory->m_AvatarX;
        Vector3f position = AnimatorDetail::ToVector3(avatarX.t);
        Quaternionf rotation = AnimatorDetail::ToQuaternion(avatarX.q);
        // Works on copies of position and rotation, which are written back to the avatar below;
        // the scale is not touched.
        StepTargetMatch(m_TargetMatch, current, m_AvatarInput->m_DeltaTime, position, rotation);
        avatarX.t = kinovar::math::F4(position.x, position.y, position.z, 0.0F);
        avatarX.q = kinovar::math::F4(rotation.x, rotation.y, rotation.z, rotation.w);
    }
    // Cleared whether a step was made or not, so the mark counts for this evaluation alone and the
    // next one has to find the interruption anew.
    m_TargetMatch.interrupted = false;
}

void Animator::WriteBack()
{
    if (!m_AvatarWorkspace->m_WriteOutput)
        return;
    // Cleared before the early returns below. A humanoid written during the IK passes therefore
    // does nothing when the write job runs over the whole list afterwards.
    m_AvatarWorkspace->m_WriteOutput = false;
    // Only animators with their transform hierarchy bind; the values go to the transforms here and
    // to the other properties on the main thread.
    if (!m_HasTransformHierarchy || m_GenericBinding == nullptr || m_AvatarOutput->m_Values == nullptr)
        return;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (root == nullptr)
        return;
    // The skeleton pose is written first, so where both reach the same transform the value from
    // the generic binding is the one that stays.
    if (IsHuman() && m_AvatarBinding != nullptr && m_AvatarOutput->m_XformPose != nullptr)
        WriteSkeletonPose(*m_AvatarBinding, *m_AvatarOutput->m_XformPose, 1);
    WriteTransformValues(*m_GenericBinding, *m_AvatarOutput->m_Values, *root);
    // The hierarchy's change announcement goes with the write when it runs no code (and stops at
    // nested animators, whose transforms their own jobs write); otherwise the main thread makes it.
    m_HierarchyAnnounced = gameObject->IsActiveInHierarchy() &&
                           m_HierarchyFlush.FlushPendingChangesQuietly(*root, &AnimatorDetail::HoldsNoAnimator);
}

void Animator::DispatchClipEvents()
{
    // A handler may bring about another update of this animator; the bit keeps that one from
    // starting a second dispatch inside the first.
    if ((m_Flags & kFlagDispatchingEvents) != 0)
        return;
    // Records collected while events are off are dropped: they would fire late, and the list would
    // grow every frame.
    if (!m_FireEvents || m_ControllerPlayable == nullptr)
    {
        m_ClipEvents.clear();
        return;
    }
    m_Flags |= kFlagDispatchingEvents;
    // A handler may add to the list (none is collected while the bit is set) or unbind the animator.
    dynamic_array<ClipEventRecord> events(m_ClipEvents);
    // Emptied before the handlers run, so an early end of the loop does not leave records to be
    // fired twice.
    m_ClipEvents.clear();
    for (const ClipEventRecord& record : events)
    {
        if (!IsInitializedAndBound())
            break;
        if (record.clip == nullptr)
            continue;
        // Lives until the end of this round, which covers the call that gets its address. The sign
        // bit passed on below tells the direction of play: it is set for a speed of -1 and also
        // for -0.0.
        const AnimatorDetail::ClipEventClipInfo clipInfo{record.clipInstanceID, record.weight};
        // A handler that stops the animator (or unbinds it) ends the clip's events as well.
        record.clip->FireAnimationEvents(record.previousTime, record.time, this, record.stateInfo, &clipInfo,
                                         std::signbit(record.speed), &AnimatorDetail::StillBound);
    }
    m_ClipEvents.clear();
    m_Flags &= ~UInt32(kFlagDispatchingEvents);
}

// Moves the object in one of three ways. In playback the recorded transform is set without any
// message; otherwise scripts and behaviours are asked first, and one that answers takes the motion
// over; if none does, the built-in message goes out and the transform is set here. Afterwards the
// avatar takes the object's actual place.
void Animator::ApplyRootMotion()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    m_Flags |= kFlagRootMotion;
    const kinovar::xform& avatarX = m_AvatarMemory->m_AvatarX;
    const kinovar::ValueArray* values = m_AvatarOutput != nullptr ? m_AvatarOutput->m_Values : nullptr;
    // Writes the root's own animated values, if the binding says there are any to write under the
    // current root motion setting.
    const auto writeRootValues = [&]() {
        if (m_GenericBinding != nullptr && values != nullptr &&
            WritesRootTransform(*m_GenericBinding, m_ApplyRootMotion))
            WriteRootTransformValues(*m_GenericBinding, *values, *transform, m_ApplyRootMotion);
    };
    if (InPlayback())
    {
        if (m_ApplyRootMotion)
            transform->SetPositionAndRotation(AnimatorDetail::ToVector3(avatarX.t),
                                              AnimatorDetail::ToQuaternion(avatarX.q));
        writeRootValues();
        m_Flags &= ~UInt32(kFlagRootMotion);
        return;
    }
    // Both kinds of receiver are always served: a script that handles the message does not keep
    // the behaviours from being called.
    bool takenOver = false;
    {
        AnimatorDetail::DisallowImmediateDestruction disallow;
        if ((gameObject->GetSupportedMessages() & AnimatorDetail::kAnimatorMoveReceiverMask) != 0)
        {
            MessageData none;
            gameObject->SendMessage(kOnAnimatorMove, none);
            takenOver = true;
        }
        if (FireStateMachineBehaviours(kStateMessageMove))
            takenOver = true;
    }
    if (!takenOver)
    {
        if (m_ApplyRootMotion)
        {
            // The rotation is normalised here and used again below, so a receiver sees the one the
            // transform would get. Without a motion record the weight is 0.
            AnimatorDetail::AnimatorMovePayload payload{
                m_DeltaPosition, AnimatorDetail::ToQuaternion(kinovar::math::Normalize(avatarX.q)),
                m_AvatarOutput->m_Motion != nullptr ? m_AvatarOutput->m_Motion->positionYWeight : 0.0F, false};
            MessageData data = MessageData::Pointer(&payload, kAnimatorMoveMessageParameter);
            gameObject->SendMessage(kOnAnimatorMoveBuiltin, data);
            // A RectTransform is left where it is while nothing moves, so its position is not
            // overwritten with the avatar's copy.
            const bool still = m_Velocity == Vector3f(0, 0, 0) && m_AngularVelocity == Vector3f(0, 0, 0);
            if (!payload.handled && !(m_GenericBinding->hasRectTransform && still))
                transform->SetPositionAndRotation(AnimatorDetail::ToVector3(avatarX.t), payload.rotation);
        }
        writeRootValues();
    }
    // The next evaluation starts from where the object really is.
    if (m_AvatarInitialized && m_AvatarMemory != nullptr)
        AnimatorDetail::WriteWorldTransform(*transform, kTransformPositionChanged | kTransformRotationChanged,
                                            m_AvatarMemory->m_AvatarX);
    m_Flags &= ~UInt32(kFlagRootMotion);
}

// Does in the job what ApplyRootMotion would do when no script can be involved and no transform is
// written. It returns true if nothing is left to do, false if the main thread has to apply the
// motion.
bool Animator::ApplyRootMotionQuietly()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return true;
    // Each of these may call scripts or move the transform: controller senders, playback, applied
    // root motion, or a script that handles OnAnimatorMove.
    if (!m_Senders.empty() || InPlayback() || m_ApplyRootMotion ||
        (gameObject->GetSupportedMessages() & AnimatorDetail::kAnimatorMoveReceiverMask) != 0)
        return false;
    const kinovar::ValueArray* values = m_AvatarOutput != nullptr ? m_AvatarOutput->m_Values : nullptr;
    // Asked with false because applied root motion has already been ruled out above.
    if (m_GenericBinding != nullptr && values != nullptr && WritesRootTransform(*m_GenericBinding, false))
        return false;
    // All that remains is to read the object's place back into the avatar, as ApplyRootMotion does
    // at its end.
    if (m_AvatarInitialized && m_AvatarMemory != nullptr)
        AnimatorDetail::WriteWorldTransform(*transform, kTransformPositionChanged | kTransformRotationChanged,
                                            m_AvatarMemory->m_AvatarX);
    return true;
}

// Brings an animator that has just come into view up to date at once, so that it does not show an
// old pose until the next regular pass. Nothing happens while it is not playing or no time has
// passed.
void Animator::OnBecameVisible()
{
    const TimeManager* time = GetTimeManagerIfExists();
    if (!IsPlaying() || time == nullptr || time->GetDynamicTime().deltaTime == 0.0 || m_Graph == nullptr ||
        !EnsureInitialized())
        return;
    // Has to be read before the next line sets the flag for every case.
    const bool prepare = m_CullingMode == kCullCompletely || m_AvatarMemory->m_FirstEval;
    m_AvatarMemory->m_FirstEval = true;
    // No controller asset resolves here, so the animator owns no controller playable: the
    // playable it plays stands in, and the update at once is a forced batch of this animator
    // alone, prepared when it was culled completely or still at its first evaluation.
    if (m_ControllerPlayable == nullptr)
        return;
    // Moves the graph on by this frame's delta, which UpdateBatch then reads from the graph's
    // frame data.
    m_Graph->AdvanceTime(time->GetDynamicTime().deltaTime);
    dynamic_array<DirectorBinding> batch(kMemTempAlloc);
    DirectorBinding binding;
    binding.graph = m_Graph;
    binding.player = this;
    binding.root = m_ControllerPlayable;
    batch.push_back(binding);
    // An animator that was merely not written while unseen has already been evaluated, so it skips
    // this pass and just writes its result.
    if (prepare)
        UpdateBatch(batch, true, false, true);
    UpdateBatch(batch, false, true, true);
}

void Animator::SetDeltaTime(float deltaTime)
{
    // Recording at negative speed means rewinding: the animator is put back to an earlier recorded
    // moment instead of being advanced.
    if (m_RecorderMode == kRecorderRecord && m_Speed < 0.0F)
        PlaybackAt(m_Recorder.GetCurrentTime() + deltaTime);
    else if (m_AvatarInput != nullptr)
        m_AvatarInput->m_DeltaTime = deltaTime;
    if (m_AvatarInput == nullptr)
        return;
    if (InPlayback())
    {
        // PlaybackAt leaves the time between the frame it restored and the time asked for. It is
        // used up once, so an update without a new PlaybackAt advances by 0.
        m_AvatarInput->m_DeltaTime = m_PlaybackDeltaTime;
        m_PlaybackDeltaTime = 0.0F;
    }
    m_AvatarInput->m_LinearVelocityBlending = m_LinearVelocityBlending;
}

void Animator::RecordFrame(float deltaTime)
{
    // The controller memory recorded beside the avatar memory is the owned controller playable's:
    // without a controller reference there is none, and nothing is recorded.
    if (GetRuntimeAnimatorController() == nullptr || m_AvatarMemory == nullptr)
        return;
    // At negative speed SetDeltaTime plays the recording back, and adding frames at the same time
    // would mix the rewound ones into it.
    if (m_RecorderMode != kRecorderRecord || m_Speed < 0.0F)
        return;
    auto* owned = dynamic_cast<AnimatorControllerPlayable*>(m_ControllerPlayable);
    // Frames are stamped in the animator's own time: a delta of 0.02 at speed 0.5 is recorded as
    // 0.01.
    m_Recorder.AddFrame(deltaTime * m_Speed, *m_AvatarMemory,
                        owned != nullptr ? owned->GetControllerMemory() : nullptr);
}

// Restores the recorded frame for a time and leaves the remainder for the next evaluation. If no
// frame is found, the current memory is kept and both playback times go to 0.
void Animator::PlaybackAt(float time)
{
    const void* avatarBlob = nullptr;
    const void* controllerBlob = nullptr;
    const float frameTime = m_Recorder.FindFrame(time, avatarBlob, controllerBlob);
    if (avatarBlob == nullptr)
    {
        m_PlaybackDeltaTime = 0.0F;
        m_LastPlaybackTime = 0.0F;
        return;
    }
    // A time beyond the recording plays its end.
    if (time > m_Recorder.GetStopTime())
        time = m_Recorder.GetStopTime();
    // Takes the time after it was limited to the recording's end. With an end of 5.0 and a request
    // for 7.0 this is 5.0, and a frame at 4.98 leaves a remainder of 0.02.
    m_LastPlaybackTime = time;
    // The avatar memory's blob is its head section alone (no offsets), so it always fits the
    // memory's own block.
    if (m_AvatarMemory == nullptr)
    {
        m_PlaybackDeltaTime = 0.0F;
        m_LastPlaybackTime = 0.0F;
        return;
    }
    // Replaces the whole state of the avatar memory, its world transform included, so the next
    // evaluation goes on from the recorded place.
    std::memcpy(static_cast<void*>(m_AvatarMemory), avatarBlob, sizeof(kinovar::AvatarMemory));
    m_PlaybackDeltaTime = time - frameTime;
    // The recorded controller memory goes back to the owned controller playable, which only a
    // controller gives.
    auto* owned = dynamic_cast<AnimatorControllerPlayable*>(m_ControllerPlayable);
    // The controller's memory goes back only if the frame has some and there is a controller to
    // take it; the avatar part above has been restored either way.
    if (controllerBlob != nullptr && GetRuntimeAnimatorController() != nullptr && owned != nullptr)
        owned->RestoreMemory(*static_cast<const kinovar::ControllerMemory*>(controllerBlob));
}

#pragma once
// Animator (class 95): the component that plays its controller's graph on its game object's
// hierarchy. It stores its avatar and controller references and its settings (culling, update mode,
// root motion, hierarchy and sampling options), watches the renderers below it for culling, and
// forwards parameter requests to its controller playable. Its graph is walked at its prepare
// pass's stage, and its update runs as two passes over all animators (prepare, process); an
// animator takes part only with its avatar set and a controller binding. The binding is built from
// the clips of the controller playable it plays (the root the director binds to it): their value
// layout, bound to the transforms and properties below the game object. The prepare pass evaluates
// that playable into the avatar output in one job per animator, then fires the clips' events and
// applies the root motion; the process pass writes the values back (transforms in jobs, properties
// on the main thread). Without a controller playable its parameter requests answer that none takes
// them.
//
// Main thread.

#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorTargetMatching.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Kinovar/Avatar.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <string>

// The meta flag of the animator's option fields.
constexpr UInt32 kAnimatorOptionMetaFlag = 0x800000;

// A stored reference to an asset of a class this system does not register (the avatar, the
// controller): kept as the instance ID it was read as, and stored as a "PPtr<Name>".
template<const char* (*Name)()>
struct AnimatorAssetReference
{
    SInt32 instanceID = 0;

    static const char* GetTypeString() { return Name(); }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(instanceID, transfer);
    }
};

namespace AnimatorDetail
{
inline const char* AvatarReferenceType()
{
    return "PPtr<Avatar>";
}
inline const char* ControllerReferenceType()
{
    return "PPtr<RuntimeAnimatorController>";
}
} // namespace AnimatorDetail

class Animator : public DirectorPlayer
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer)
    ORVEX_DECLARE_SERIALIZE

public:
    enum CullingMode
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1,
        kCullCompletely = 2,
    };
    enum UpdateMode
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };

    typedef AnimatorAssetReference<&AnimatorDetail::AvatarReferenceType> AvatarReference;
    typedef AnimatorAssetReference<&AnimatorDetail::ControllerReferenceType> ControllerReference;

    explicit Animator(MemoryLabel label);
    ~Animator() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void Deactivate(int operation) override;
    void PrepareForDestroy() override;
    // Unscaled time for update mode 2, game time otherwise.
    int GetTimeMode() const override;

    // Sets or clears the trigger parameter of the id through the first state-machine sender of the
    // current controller playable; the status of the request (64 without a playable).
    int SetTrigger(int id);
    int ResetTrigger(int id);
    // Logs a refused request's text (ComposeParameterError) as a warning with the animator as
    // context; statuses without a text log nothing.
    void ReportParameterError(int status, const char* name) const;

    // The playable the animator plays, whose clips it binds and whose parameters and messages it
    // uses (null for none); a new one clears the evaluation data (the old playable lets its memory
    // go) and empties the senders list, which fills again from it when first needed. The same one
    // again changes nothing.
    void SetControllerPlayable(AnimationPlayable* playable);
    AnimationPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    // The controller the animator plays; null without one (no controller class resolves here).
    Object* GetRuntimeAnimatorController() const { return nullptr; }

    // The text a failed request of the status reports for the parameter name; empty for statuses
    // that report nothing.
    static std::string ComposeParameterError(int status, const char* name);

    // --- Settings ---------------------------------------------------------------------------------
    int GetCullingMode() const { return m_CullingMode; }
    // Watches the renderers again for the new mode.
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetFireEvents() const { return m_FireEvents; }
    const AvatarReference& GetAvatarReference() const { return m_Avatar; }
    const ControllerReference& GetControllerReference() const { return m_Controller; }

    // --- Culling ----------------------------------------------------------------------------------
    // Always true for culling mode 0; else whether a watched renderer is visible.
    bool IsVisible() const { return m_Visible; }
    // The instance IDs of the watched renderers: the first renderer of every game object of the
    // hierarchy, depth first from the game object.
    const dynamic_array<SInt32>& GetCullingRenderers() const { return m_CullingRenderers; }
    // Walks the hierarchy again for the renderers to watch and takes their current visibility.
    void RecomputeVisibility();
    // The instance IDs of the renderers whose material properties the controller binding animates;
    // their animated property blocks go when the animator is deactivated.
    const dynamic_array<SInt32>& GetPropertyRenderers() const { return m_PropertyRenderers; }

    // --- Avatar ------------------------------------------------------------------------------------
    // Rebuilds what the animator evaluates with (nothing while its game object is inactive): the
    // avatar set from its avatar, or from the built-in empty avatar when none resolves, then the
    // controller binding of the played playable's clips.
    void Initialize();
    // Rebuilds when the avatar set or the controller binding is missing; whether both exist (the
    // update passes take only such animators). Without a controller playable, never.
    bool EnsureInitialized();
    // The binding of the played clips' values to the hierarchy: built by Initialize from the clips
    // of the controller playable; none without one.
    bool HasControllerBinding() const { return m_GenericBinding != nullptr; }
    // Whether the animator plays a humanoid avatar: only an avatar asset gives one, and none
    // resolves in this system.
    bool IsHuman() const { return false; }
    const AnimatorGenericBindingConstant* GetGenericBinding() const { return m_GenericBinding; }
    const AnimationSetBindings* GetAnimationSetBindings() const { return m_SetBindings; }
    const dynamic_array<AnimationClip*>& GetClipList() const { return m_Clips; }
    const AnimatorEvaluationContext& GetEvaluationContext() const { return m_Context; }
    const kinovar::AvatarOutput* GetAvatarOutput() const { return m_AvatarOutput; }
    // The root motion of the last evaluation, in world space.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    // The target match of a humanoid character (inactive unless something started one).
    AnimatorTargetMatch& GetTargetMatch() { return m_TargetMatch; }
    const AnimatorTargetMatch& GetTargetMatch() const { return m_TargetMatch; }
    // The start of the humanoid step: an active match is marked interrupted when the first layer
    // of the played controller is in a transition or no longer plays the match's state.
    void CheckTargetMatchInterruption();
    // The humanoid step's match: while initialised and bound, moves the character (its avatar
    // transform) towards the target for the frame; then clears the interrupted mark.
    void EvaluateTargetMatch();
    // Builds the avatar set over the constant (null: the built-in empty avatar, owned by the
    // animator), binds the avatar skeleton below the game object and starts the character at the
    // game object's world transform. The constant must outlive the set.
    void BindAvatar(const kinovar::AvatarConstant* constant);
    // Binds the controller playable's clips (collected once) to the hierarchy: their value layout,
    // its binding constant, the avatar output's values and motion record, and the context every
    // node of the playable's tree is given.
    void BindController();
    // Tells the registered animator-event callbacks that the evaluation data goes, waits for work on
    // it, and frees the avatar set and the controller binding.
    void ClearInternalState();
    bool IsAvatarInitialized() const { return m_AvatarInitialized; }
    const kinovar::AvatarConstant* GetAvatarConstant() const { return m_AvatarConstant; }
    const kinovar::AvatarMemory* GetAvatarMemory() const { return m_AvatarMemory; }
    const kinovar::AvatarInput* GetAvatarInput() const { return m_AvatarInput; }
    const AvatarBindingConstant* GetAvatarBinding() const { return m_AvatarBinding; }
    // Keeps a character moved by other code where it was put: position and rotation (bits 1 and 2)
    // and scale (bit 8) of the game object's world transform go into the avatar memory.
    void OnTransformChanged(int mask);
    // Animator events (kAnimatorEventGoingAway when the evaluation data goes).
    void RegisterAnimatorEvent(AnimatorEventCallback* callback, void* userData);
    void UnregisterAnimatorEvent(AnimatorEventCallback* callback, void* userData);
    // The avatar skeleton's global matrix pose for skinning, null without a matrix pose in the
    // avatar output: the evaluated one once the write-back made it, else one built from the
    // skeleton's rest pose under the character's transform, returned in temporary (made from the
    // allocator; the caller destroys it). Reads only; safe on a worker after the animator's fence.
    const kinovar::SkeletonMatrixPose* GetSkeletonPoseForSkinning(kinovar::memory::Allocator& allocator,
                                                                  kinovar::SkeletonMatrixPose*& temporary) const;
    // The fence of work still running on the animator's data.
    JobFence& GetJobFence() { return m_JobFence; }

    // --- Update -----------------------------------------------------------------------------------
    enum RecorderMode
    {
        kRecorderOff = 0,
        kRecorderPlayback = 1,
        kRecorderRecord = 2,
    };
    // The prepare pass before the legacy animation update and the process pass after it (stages 3
    // and 4), or inside every fixed step (stages 0 and 1) for update mode 1.
    void GetStageCallbacks(dynamic_array<StageCallback>& callbacks) override;
    // The walk found the graph changed: a changed tree of the controller playable is bound again
    // (its clips may differ), an animator not yet bound is rebuilt.
    void OnGraphChanged(const FrameData& frame, Playable* root, int port) override;
    void ApplyStage() override;
    // The evaluation data goes and the played playable is forgotten.
    void OnEngineCleanup() override;
    // The graph goes, and with it the playable the animator played: its evaluation data goes while
    // that playable still lives, and the playable is forgotten.
    void Stop() override;
    static void PreparePass(dynamic_array<DirectorBinding>& bindings);
    static void ProcessPass(dynamic_array<DirectorBinding>& bindings);
    // One pass over a batch of animator bindings; forced passes take disabled animators too (the
    // immediate update on becoming visible).
    static void UpdateBatch(dynamic_array<DirectorBinding>& bindings, bool prepare, bool process, bool force);
    // The steps of a batch's pass. The graph's delta and the unscaled one, read once a batch.
    struct BatchDeltas
    {
        float graph = 0.0F;
        float unscaled = 0.0F;
    };
    // The prepare pass: the animators it takes (each bound to its root), each started on its delta
    // and with its fence synced as it is taken, the jobs, then on the main thread the messages and
    // the root motion.
    static void CollectPrepared(dynamic_array<DirectorBinding>& bindings, bool force, const BatchDeltas& deltas,
                                dynamic_array<Animator*>& animators);
    void StartPrepare(const BatchDeltas& deltas);
    // The bits of an animator's quiet entry after the prepare jobs (both for one not run).
    enum : UInt8
    {
        // Nothing to dispatch: HasMessagesDue was false.
        kQuietNoMessages = 1,
        // Its job applied the root motion, which runs no code for it (ApplyRootMotionQuietly).
        kQuietRootMotionDone = 2
    };
    // What a pass's job tells of an animator afterwards, for the main thread's steps after it.
    typedef UInt8 QuietFunc(const Animator& animator);
    // True when an animator's messages went out (a handler may have changed any animator).
    static bool DispatchMessages(const dynamic_array<Animator*>& animators, const dynamic_array<UInt8>& quiet);
    static void ApplyRootMotionAndEndFirstUpdates(const dynamic_array<Animator*>& animators);
    // The process pass: the visible animators and the humanoids among them (the answer is the most
    // layers a controller has), the IK passes, the write-back, the properties and the recorder.
    static int CollectProcessed(dynamic_array<DirectorBinding>& bindings, bool force,
                                dynamic_array<Animator*>& animators, dynamic_array<Animator*>& humanoids);
    static void RunIKPasses(dynamic_array<Animator*>& humanoids, int layerCount);
    // Passes by the animators whose write-back job left nothing for the main thread (quiet, one
    // entry per animator: QuietAfterWriteBack).
    static void WritePropertiesAndAnnounceHierarchies(const dynamic_array<Animator*>& animators,
                                                      const dynamic_array<UInt8>& quiet);
    static void RecordFrames(const dynamic_array<Animator*>& animators, const BatchDeltas& deltas);
    // The delta of an animator in a batch: the unscaled delta for update mode 2 while playing,
    // else the graph delta.
    float SelectDeltaTime(float graphDelta, float unscaledDelta) const;
    // Whether the animator has what the update evaluates: its avatar set and a controller binding.
    bool IsInitializedAndBound() const { return m_AvatarInitialized && HasControllerBinding(); }
    // Whether dispatching the clip events and firing the state machine behaviours would do anything.
    bool HasMessagesDue() const
    {
        return !m_ClipEvents.empty() || (m_ControllerPlayable != nullptr && !m_Senders.empty());
    }
    // The animator's quiet entry once its prepare job ran.
    static UInt8 QuietAfterPrepare(const Animator& animator)
    {
        return UInt8((animator.HasMessagesDue() ? 0 : kQuietNoMessages) |
                     (animator.m_RootMotionApplied ? kQuietRootMotionDone : 0));
    }
    // The animator's quiet entry once its write-back job ran: 1 when the job announced the
    // hierarchy's changes and the animator binds no other properties, so that the main thread has
    // nothing to write or announce for it.
    static UInt8 QuietAfterWriteBack(const Animator& animator)
    {
        const AnimatorGenericBindingConstant* binding = animator.m_GenericBinding;
        return animator.m_HierarchyAnnounced &&
                       (binding == nullptr || (binding->floatBindingCount == 0 && binding->pptrBindingCount == 0))
                   ? 1
                   : 0;
    }
    // Whether the prepare pass takes the animator: not culled completely, unless its first
    // evaluation is still due.
    bool TakesPreparePass() const;

    // Recording and playback of the avatar memory.
    int GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderMode(int mode) { m_RecorderMode = mode; }
    AvatarPlayback& GetRecorder() { return m_Recorder; }
    float GetPendingPlaybackDeltaTime() const { return m_PlaybackDeltaTime; }
    float GetLastPlaybackTime() const { return m_LastPlaybackTime; }
    // The avatar input's delta for this frame: in playback the time still to apply from the last
    // seek; recording backwards (negative speed) seeks the recorder instead.
    void SetDeltaTime(float deltaTime);
    // Records a frame while recording forwards; only an animator that owns the controller playable
    // it plays records, which none does without a controller.
    void RecordFrame(float deltaTime);
    // Seeks the recorder and restores the avatar memory of the frame found.
    void PlaybackAt(float time);
    // The events of the clips the last evaluation crossed, fired in order (backwards for a negative
    // speed, -0.0 included) with the animator as target; a handler that unbinds the animator ends
    // the dispatch.
    void DispatchClipEvents();
    // Root motion: a script's "OnAnimatorMove" takes it over; else, with root motion applied, the
    // game object goes where the evaluation moved the character. Then the root's own bound values
    // are written, and the character starts the next evaluation from where the object is.
    void ApplyRootMotion();
    // ApplyRootMotion of an animator for which it runs no code and writes no transform (no
    // behaviour senders, no playback, no "OnAnimatorMove" receivers, root motion not applied, no
    // root values bound): the character starts the next evaluation from where the object is. It
    // reads the root transform and those above it and writes only the animator's own memory, so the
    // prepare job may run it, while no transform moves. False, changing nothing, when the main
    // thread's ApplyRootMotion must run.
    bool ApplyRootMotionQuietly();
    // Sends the state-machine behaviours of the controller playables among the animator's senders
    // the state messages of the mask that their last update left (7 after the clip events, 8 in the
    // root-motion step, 16 in an IK pass); senders added meanwhile wait for the next call, and an
    // animator unbound by a behaviour sends no more. True when a behaviour's method ran.
    bool FireStateMachineBehaviours(UInt32 mask);
    // The IK callbacks of a layer: the scripts' "OnAnimatorIK" with the layer index, then the
    // behaviours' IK messages.
    void OnAnimatorIKPass(int layer);
    const dynamic_array<ClipEventRecord>& GetCollectedClipEvents() const { return m_ClipEvents; }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    // Bits of the main-thread steps in progress.
    enum
    {
        kFlagRootMotion = 2,
        kFlagIKPass = 4,
        kFlagDispatchingEvents = 8,
    };
    UInt32 GetFlags() const { return m_Flags; }
    bool InPlayback() const
    {
        return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0F);
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Every live animator lets its controller binding and clip list go (the script domain's
    // reload; the next update binds again).
    static void ReleaseAllControllerBindings();
    // Registers the engine messages and builds the muscle channel table and the humanoid name
    // lists, which live as long as the class.
    static void InitializeClass();
    static void CleanupClass();

private:
    void DestroyAvatarSet();
    void FreeControllerBinding();
    void FillEvaluationContext();
    // The controller playable's tree takes the animator's context and behaviours.
    void AttachControllerPlayable();
    // The output's values back to the binding's defaults.
    void ResetBoundValues();
    // Worker jobs over the animators of a pass (the user data is the animator table).
    static void PrepareJob(void* userData, UInt32 index);
    static void WriteBackJob(void* userData, UInt32 index);
    static void IKPrepareJob(void* userData, UInt32 index);
    static void IKSolveJob(void* userData, UInt32 index);
    // Whether a layer of the animator's controllers asks for an IK pass.
    bool LayerRunsIKPass(int layer) const;
    // Runs the job over the initialised and bound animators of the list, in one job group of a few
    // runs of animators per thread. With quiet (one entry per animator of the list), the entry of
    // each animator that was run becomes quietOf of it, in the job; the others keep what they had.
    static void RunJobs(dynamic_array<Animator*>& animators, JobFunc* job, UInt8* quiet = nullptr,
                        QuietFunc* quietOf = nullptr);
    // Hints for the main thread's passes over a batch, which would wait on each animator's data in
    // turn: the animators a few places ahead start loading, their own fields first and, once those
    // are in, what those fields point to. They change nothing.
    static void PrefetchAhead(const dynamic_array<Animator*>& animators, size_t index);
    // The same over a batch's bindings, whose players are animators.
    static void PrefetchAhead(const dynamic_array<DirectorBinding>& bindings, size_t index);
    void PrefetchFields() const;
    void PrefetchTargets() const;
    // The root transform's header and local values (its game object's first component, mostly),
    // once PrefetchTargets has brought the component list in.
    void PrefetchRoot() const;
    void Evaluate();
    void WriteBack();
    bool HasMotion() const;
    void InvokeAnimatorEvents(int kind);

    int RequestTrigger(int id, bool value);
    // A watched renderer made an invisible animator visible: the immediate update.
    void OnBecameVisible();
    void StopWatchingRenderers();
    // Whether a watched renderer is visible now.
    bool AnyWatchedRendererVisible() const;
    static void OnRendererEvent(void* userData, Object* sender, int eventKind);

    AvatarReference m_Avatar;
    ControllerReference m_Controller;
    SInt32 m_CullingMode;
    SInt32 m_UpdateMode;
    bool m_ApplyRootMotion;
    bool m_LinearVelocityBlending;
    bool m_HasTransformHierarchy;
    bool m_AllowConstantClipSamplingOptimization;

    bool m_Visible;
    float m_Speed;
    bool m_FireEvents;
    dynamic_array<SInt32> m_CullingRenderers{kMemDynamicArray};
    dynamic_array<SInt32> m_PropertyRenderers{kMemDynamicArray};

    kinovar::memory::KinovarAllocator m_AvatarAllocator{kMemAnimation};
    kinovar::AvatarConstant* m_AvatarConstant = nullptr;
    bool m_OwnsAvatarConstant = false;
    kinovar::AvatarInput* m_AvatarInput = nullptr;
    kinovar::AvatarOutput* m_AvatarOutput = nullptr;
    kinovar::AvatarMemory* m_AvatarMemory = nullptr;
    kinovar::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    AvatarBindingConstant* m_AvatarBinding = nullptr;
    bool m_AvatarInitialized = false;
    // Set by the write-back job when it announced the hierarchy's changes itself, through the walk
    // of the hierarchy it keeps from frame to frame.
    bool m_HierarchyAnnounced = false;
    // Set by the prepare job when it applied the root motion itself (ApplyRootMotionQuietly).
    bool m_RootMotionApplied = false;
    TransformSubtreeFlush m_HierarchyFlush{kMemAnimation};
    JobFence m_JobFence;

    struct AnimatorEventEntry
    {
        AnimatorEventCallback* callback;
        void* userData;
    };
    dynamic_array<AnimatorEventEntry> m_AnimatorEvents{kMemAnimation};

    int m_RecorderMode = kRecorderOff;
    AvatarPlayback m_Recorder{kMemAnimation};
    float m_PlaybackDeltaTime = 0.0F;
    float m_LastPlaybackTime = 0.0F;

    kinovar::memory::KinovarAllocator m_BindingAllocator{kMemAnimation};
    dynamic_array<AnimationClip*> m_Clips{kMemDynamicArray};
    AnimationSetBindings* m_SetBindings = nullptr;
    AnimatorGenericBindingConstant* m_GenericBinding = nullptr;
    AnimatorEvaluationContext m_Context;
    dynamic_array<ClipEventRecord> m_ClipEvents{kMemTempJobAlloc};
    UInt32 m_Flags = 0;
    Vector3f m_DeltaPosition = Vector3f(0, 0, 0);
    Quaternionf m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_AngularVelocity = Vector3f(0, 0, 0);
    AnimatorTargetMatch m_TargetMatch;

    AnimationPlayable* m_ControllerPlayable = nullptr;
    dynamic_array<kinovar::IStateMachineBehaviourSender*> m_Senders{kMemAnimation};
};

template<typename TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        if constexpr (TransferFunction::IsReading())
        {
            // Up to version 2 the update mode was whether to animate in the physics step.
            if (transfer.IsVersionAtMost(2))
            {
                bool animatePhysics = false;
                transfer.Transfer(animatePhysics, "m_AnimatePhysics");
                m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
            }
            else
                transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        }
        else
            transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimatorOptionMetaFlag);
        transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kAnimatorOptionMetaFlag);
        transfer.Align();
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorOptionMetaFlag);
        transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                          kAnimatorOptionMetaFlag);
        transfer.Align();
    }
}

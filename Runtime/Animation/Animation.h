#pragma once
// Animation (class 111): the legacy animation component. It plays animation clips on the hierarchy
// below its game object: one AnimationState per clip, started, cross-faded, queued and stopped here,
// advanced once per player-loop pass by the animation update lists (AnimationUpdateLists.h), their
// curves blended and written into transforms, fields, materials, blend shapes and active flags
// (AnimationBinding.h). It can stop animating while none of its renderers is visible.
//
//   animation->AddClip(clip, clip->GetName(), kNoFirstFrame, kNoLastFrame, false);
//   animation->SetWrapMode(kWrapModeLoop);
//   animation->Play("Marker", Animation::kStopSameLayer);
//
// Main thread only.

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

#include <climits>
#include <vector>

class Renderer;

class Animation : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        kMaxActiveStates = 32,
        kNoFirstFrame = INT_MIN,
        kNoLastFrame = INT_MAX,
    };
    // Play modes: the started state's layer, or (bit 4) every layer.
    enum PlayMode
    {
        kStopSameLayer = 0,
        kStopAll = 4,
    };
    // Queue modes: wait for the other states to end, or start at once.
    enum QueueMode
    {
        kCompleteOthers = 0,
        kPlayNow = 2,
    };
    enum CullingType
    {
        kAlwaysAnimate = 0,
        kBasedOnRenderers = 1,
    };
    // Bits of m_DirtyMask.
    enum DirtyBits
    {
        kRebindDirtyMask = 1,
        kLayersDirtyMask = 2,
    };

    struct QueuedAnimation
    {
        int mode;
        float fadeTime;
        AnimationState* state;
    };

    typedef std::vector<AnimationState*> AnimationStates;
    typedef std::vector<PPtr<AnimationClip>> Animations;

    explicit Animation(MemoryLabel label);
    ~Animation() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void Deactivate(int operation) override;

    // False when the name is no state's (an error is logged).
    bool Play(const CoreString& name, int mode);
    bool PlayDefaultAnimation(int mode);
    void Stop();
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void AddClip(AnimationClip& clip, const CoreString& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    AnimationState* GetState(const CoreString& name);
    AnimationState* FindStateByClip(const AnimationClip& clip);
    void CrossFade(AnimationState& state, float fadeLength, int mode, bool clearQueue);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int mode);
    void BuildStatesIfNeeded();
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);
    // Every state, in blend order, without building them.
    const AnimationStates& GetStates() const { return m_AnimationStates; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }

    // The per-update step: advance the states, fire their events, start queued states, blend and
    // write.
    void UpdateAnimation(double now);
    void BlendAndApply();
    void SyncLayerTime(int layer);

    // The clip played by default and the clips.
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClips(const Animations& clips);
    const Animations& GetClips() const { return m_Animations; }

    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    const std::vector<Object*>& GetCullingRenderers() const { return m_CullingRenderers; }

    // The curve binding (AnimationBinding.cpp).
    void RebindCurves();
    void ValidateBoundCurves();
    const dynamic_array<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetNotifyTransforms() const { return m_NotifyTransforms; }
    int GetTransformChannelMask() const { return m_TransformChannelMask; }
    void NotifyTransforms();
    void MarkDirty(int bits) { m_DirtyMask |= bits; }
    int GetDirtyMask() const { return m_DirtyMask; }

    // The node that links it into one of the update lists.
    ListNode<Animation>& GetUpdateListNode() { return m_UpdateListNode; }
    bool IsInUpdateList() const { return m_UpdateListNode.IsInList(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    AnimationClip* CheckLegacyClip(AnimationClip* clip);
    AnimationState* CloneStateForQueue(AnimationState& source);
    void UpdateQueuedAnimations(bool& needsSampling);
    void ReleaseBoundCurves();
    void DeleteAllStates();
    void RemoveStateAt(size_t index);
    void StopQueueEntry(const QueuedAnimation& entry);
    void CollectCullingRenderers();
    void ClearCullingRenderers();
    void RecomputeVisibility();
    static void OnRendererEvent(void* userData, Object* sender, int eventKind);
    // Joins or leaves the update lists by the rules of AddToManager (enabled, visible or not culled,
    // active, with states).
    void RefreshUpdateListMembership();
    void SortStates();
    void UpdateBlendSet(bool& overflow);
    void BlendActiveStates();
    void BlendAllStates();
    void ApplyAdditiveStates();
    void CalculateWeights(AnimationState* const* states, size_t count, UInt32 mask, int boundIndex, float* weights);

    SInt32 m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    bool m_Visible;
    SInt32 m_CullingType;
    std::vector<Transform*> m_NotifyTransforms;
    int m_TransformChannelMask;
    std::vector<Object*> m_CullingRenderers;
    dynamic_array<BoundCurve> m_BoundCurves;
    AnimationStates m_AnimationStates;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int m_ActiveStateCount;
    int m_DirtyMask;
    ListNode<Animation> m_UpdateListNode;
    std::vector<int> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    std::vector<QueuedAnimation> m_Queue;
    // Nesting of UpdateAnimation: states replaced meanwhile (from event functions) wait in
    // m_DetachedStates until the outermost update ends.
    int m_UpdateDepth;
    std::vector<AnimationState*> m_DetachedStates;
};

template<typename TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kNotEditableMetaFlag);
    transfer.Transfer(m_Animations, "m_Animations", kNotEditableMetaFlag);
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kNotEditableMetaFlag);
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // Version 2 stored whether to animate only while visible.
            if (transfer.IsVersionAtMost(2))
            {
                bool animateOnlyIfVisible = m_CullingType != kAlwaysAnimate;
                transfer.Transfer(animateOnlyIfVisible, "m_AnimateOnlyIfVisible");
                m_CullingType = animateOnlyIfVisible ? kBasedOnRenderers : kAlwaysAnimate;
            }
        }
        transfer.Transfer(m_CullingType, "m_CullingType");
        if constexpr (TransferFunction::IsReading())
        {
            // Later culling kinds (by bounds) animate while visible here.
            if (m_CullingType == 2 || m_CullingType == 3)
                m_CullingType = kBasedOnRenderers;
        }
    }
}

#pragma once
// AnimationClip: keyframed curves for transforms (rotation, Euler, position, scale), numeric
// properties and object references, the muscle clip the animator evaluates (built in the clip's
// own arena), the bindings of the muscle clip's values, and events in time order.
//
//   clip->GetRange();                                     // (start, stop) of curves and events
//   clip->FireAnimationEvents(0.9F, 0.1F, animation, nullptr, nullptr, false);   // wrapped: >0.9, <0.1
//
// Stored as class version 6 (AnimationClipTransfer.h); a compressed clip stores its rotation
// curves compressed. Main thread; the clip takes no locks.

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Kinovar/ClipMuscleConstant.h"

#include <utility>

class CompressedAnimationCurve;

// The legacy animation states that play a clip link a node of theirs into the clip's state list.
class AnimationClipStateNode
{
public:
    explicit AnimationClipStateNode(void* owner = nullptr) : m_Previous(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~AnimationClipStateNode() { Unlink(); }
    AnimationClipStateNode(const AnimationClipStateNode&) = delete;
    AnimationClipStateNode& operator=(const AnimationClipStateNode&) = delete;

    bool IsLinked() const { return m_Next != nullptr; }
    void Unlink();
    // The state that owns the node.
    void* GetOwner() const { return m_Owner; }

private:
    friend class AnimationClipStateList;
    AnimationClipStateNode* m_Previous;
    AnimationClipStateNode* m_Next;
    void* m_Owner;
};

class AnimationClipStateList
{
public:
    AnimationClipStateList() { m_Root.m_Previous = m_Root.m_Next = &m_Root; }
    ~AnimationClipStateList() { UnlinkAll(); }
    AnimationClipStateList(const AnimationClipStateList&) = delete;
    AnimationClipStateList& operator=(const AnimationClipStateList&) = delete;

    void PushBack(AnimationClipStateNode& node);
    void UnlinkAll();
    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }
    int Count() const;
    // Calls the function with every node's owner, in link order; the function may unlink the node it
    // is given.
    template<typename Function>
    void ForEachOwner(Function&& function)
    {
        for (AnimationClipStateNode* node = m_Root.m_Next; node != &m_Root;)
        {
            AnimationClipStateNode* next = node->m_Next;
            function(node->m_Owner);
            node = next;
        }
    }

private:
    AnimationClipStateNode m_Root;
};

class AnimationClip : public Motion
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    ORVEX_DECLARE_SERIALIZE

public:
    typedef dynamic_array<QuaternionCurve> QuaternionCurves;
    typedef dynamic_array<Vector3Curve> Vector3Curves;
    typedef dynamic_array<FloatCurve> FloatCurves;
    typedef dynamic_array<PPtrCurve> PPtrCurves;
    typedef dynamic_array<AnimationEvent> Events;
    // How the legacy animation refreshes (clip) or detaches (null) the states that play a clip.
    typedef void (*ClipChangedCallback)(AnimationClip* clip, AnimationClipStateList& states);

    enum
    {
        kArenaBlockSize = 4096
    };

    explicit AnimationClip(MemoryLabel label);
    ~AnimationClip() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    // A new name tells the users.
    void SetName(const char* name) override;

    float GetAverageDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    bool IsHumanMotion() override;
    bool IsLooping() override;
    bool IsLegacy() override { return m_Legacy; }
    // A new list holding this clip.
    dynamic_array<AnimationClip*> GetAnimationClips();

    // (start, stop) over the keys of every curve (object-reference curves last one frame more) and
    // the events; (0, 1) for a clip without either. Cached until the next load or ClearCurves.
    std::pair<float, float> GetRange();
    // Fires the events crossed when playback moves from time from to time to (forward, or reverse;
    // from > to forward means playback wrapped past the end). Handlers may add or remove events.
    // With keepFiring, the events after one whose handler made it false for the component (an
    // animator stopped by its handler) do not fire.
    typedef bool (*KeepFiring)(Orvex::Component& component);
    void FireAnimationEvents(float from, float to, Orvex::Component* component, const void* stateInfo,
                             const void* clipInfo, bool reverse, KeepFiring keepFiring = nullptr);

    // The muscle clip, when it has one of a known stored size.
    kinovar::ClipMuscleConstant* GetRuntimeAsset();
    // Empties the curve lists and drops the muscle clip and its bindings (events and bounds stay),
    // then tells the users as a load does.
    void ClearCurves();

    static void SetClipChangedCallback(ClipChangedCallback callback);

    // Whether the events may call only functions marked as animation event receivers: true for a
    // clip read from a file opened inside a mounted archive (an asset bundle, data the application
    // did not build) and for clips marked so (copies made from such a clip).
    bool AreEventsRestricted() const;
    void SetEventsRestricted(bool restricted) { m_EventsRestricted = restricted; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    AnimationClipStateList& GetStateList() { return m_StateList; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    SInt32 GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(SInt32 mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    kinovar::ClipMuscleConstant* GetMuscleClip() { return m_MuscleClip; }
    UInt32 GetMuscleClipSize() const { return m_MuscleClipSize; }
    const kinovar::memory::ChainedAllocator& GetArena() const { return m_ClipAllocator; }

    // The compressed forms of the rotation curves, one each in order; logs once when a curve
    // starts before time 0 (compressed times cannot).
    void CompressCurves(dynamic_array<CompressedAnimationCurve>& compressed);
    // Rotation curves rebuilt from their compressed forms.
    void DecompressCurves(const dynamic_array<CompressedAnimationCurve>& compressed);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<typename TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<typename TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    void EnsureMuscleClip(UInt32 reserve);
    void ReleaseMuscleClip();
    // What converting reads of older data change after the bounds and after the muscle clip.
    void RenameOldRootMotionCurves();
    void AppendBindingsOfMuscleClip();
    void InvalidateRange();
    void DispatchEvent(size_t index, Orvex::Component* component, const void* stateInfo, const void* clipInfo);

    kinovar::memory::ChainedAllocator m_ClipAllocator;
    AnimationClipStateList m_StateList;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    SInt32 m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy;
    kinovar::ClipMuscleConstant* m_MuscleClip;
    UInt32 m_MuscleClipSize;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
    bool m_EventsRestricted = false;
};

#include "Runtime/Animation/AnimationClipTransfer.h"

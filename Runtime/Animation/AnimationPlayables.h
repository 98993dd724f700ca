#pragma once
// The animation nodes of the playable graph: a clip, a mixer blending its inputs by weight, a layer
// mixer stacking its inputs as override or additive layers, and a pose node replaying a held pose.
// An animator builds them from a Kinovar allocator, binds the tree to its evaluation context and
// evaluates it once per frame into one node output:
//
//   AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(allocator);
//   AnimationPlayable::ConnectQuiet(clip, mixer, -1, -1);
//   SetEvaluationContextRecursive(mixer, context);
//   AnimationPlayable::RunFrame(*mixer, context, avatarInput, *output);   // prepare, evaluate, finish
//   ReleaseResourcesRecursive(mixer);
//   mixer->DestroyTree(allocator);
//
// Nodes have no script object; every evaluation buffer comes from the node's own allocator. Nothing
// here logs: a clip without a muscle clip evaluates to defaults, an empty port is skipped.

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Kinovar/Avatar.h"
#include "Runtime/Kinovar/ClipSampling.h"
#include "Runtime/Kinovar/StateMachine.h"

#include <new>

class AnimationClip;
class AnimationPlayable;

// What an animator hands to every node of its tree.
struct AnimatorEvaluationContext
{
    const kinovar::ValueArrayConstant* values = nullptr; // the layout the tree evaluates
    const kinovar::ValueArray* defaultValues = nullptr;
    const kinovar::AvatarConstant* avatar = nullptr;
    const AnimationSet* animationSet = nullptr; // its clip records are the clip table
    bool useCurvesNeeded = false;               // size clip memories by the records' curves-needed counts
    bool motion = false;                        // node outputs carry a motion record
    bool humanoid = false;
    bool skipSecondPose = false;
};

// What a node's evaluation receives: the animator's input and what the enclosing layer says.
struct AnimationNodeInput
{
    const kinovar::AvatarInput* avatarInput = nullptr;
    bool additive = false;
    const kinovar::HumanPoseFieldMask* humanMask = nullptr;
    const kinovar::ValueArray* referenceValues = nullptr; // layer output 0 of the enclosing mixer
};

// One clip crossed by an evaluation, for the animation events.
struct ClipEventRecord
{
    AnimationClip* clip;
    float time;
    float previousTime;
    UInt32 stateInfo[9];
    SInt32 clipInstanceID;
    float weight;
    float speed; // the seventh word of the state information times the node's speed
};

// The state record a state-machine builder gives a clip node: where the state is in its own time.
// The nine words of a state's information, in the order of the script's AnimatorStateInfo that
// events and state queries hand to scripts: the state's three ids, then floats, then the info id
// and the loop flag.
enum StateInfoWord
{
    kStateInfoNameHash = 0,
    kStateInfoPathHash = 1,
    kStateInfoFullPathHash = 2,
    kStateInfoNormalizedTime = 3,  // float
    kStateInfoLength = 4,          // float: the state's duration
    kStateInfoSpeed = 5,           // float: the state's speed
    kStateInfoSpeedMultiplier = 6, // float: the speed modifier
    kStateInfoTagHash = 7,         // the state's info id
    kStateInfoLoop = 8,            // the clip option
    kStateInfoWordCount = 9
};

struct AnimationClipStateRecord
{
    float normalizedTime = 0.0F;
    float offset = 0.0F;
    bool offsetInSeconds = false;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    bool SetInput(Playable* node, int port) override;

    virtual void SetEvaluationContext(const AnimatorEvaluationContext& context);
    virtual void Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                          kinovar::AnimationNodeOutput& output) = 0;
    // Adds this node's values to a blend's sum with weight w, as Evaluate into a working output and
    // ValueArrayBlend of it would, when the node can do without the working output (it gives no
    // motion or poses, and has every value); false, with nothing done, when it cannot.
    virtual bool BlendInto(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                           kinovar::ValueArray& sum, kinovar::ValueArrayWeight& weights,
                           kinovar::ValueArrayMask& readyMask, float w)
    {
        return false;
    }
    virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
    virtual void PrepareEvaluation(const AnimatorEvaluationContext& context,
                                   const kinovar::AnimationNodeOutput* source);
    virtual void CollectEvents(float weight, dynamic_array<ClipEventRecord>& events);
    virtual void CollectStateMachineSenders(dynamic_array<kinovar::IStateMachineBehaviourSender*>& senders);
    virtual void CreateStateMachineBehaviours(Object* animator);
    virtual void DestroyStateMachineBehaviours();
    virtual void ReleaseMemory();
    virtual bool IsDirty() const;
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetEventFlags(SInt32 flags) {}
    // Every input's tree, then this node.
    void DestroyTree(kinovar::memory::Allocator& allocator);
    virtual void Destroy(kinovar::memory::Allocator& allocator);

    // Connect and Disconnect that leave the nodes clean (graph builders).
    static bool ConnectQuiet(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort);
    static void DisconnectQuiet(Playable* node, int inputPort);

    // The animator's frame over a root: prepare, clear, evaluate, then defaults where nothing was
    // written and the motion turned into velocities.
    static void BeginEvaluation(const AnimatorEvaluationContext& context, kinovar::AnimationNodeOutput& output);
    static void EndEvaluation(const AnimatorEvaluationContext& context, const kinovar::AvatarInput& input,
                              kinovar::AnimationNodeOutput& output, bool motionIsFinal = false);
    static void RunFrame(AnimationPlayable& root, const AnimatorEvaluationContext& context,
                         const kinovar::AvatarInput& input, kinovar::AnimationNodeOutput& output,
                         bool motionIsFinal = false);

    AnimationPlayable* GetAnimationInput(int port) const;
    bool IsContextSet() const { return m_ContextSet; }
    bool GetOwnDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = false; }
    kinovar::memory::KinovarAllocator& GetAllocator() { return m_Allocator; }

protected:
    // Motion record and human poses back to neutral.
    static void ResetOutputMotion(const AnimatorEvaluationContext& context, kinovar::AnimationNodeOutput& output);

    bool m_Dirty = false;
    kinovar::memory::KinovarAllocator m_Allocator{kMemAnimation};
    bool m_ContextSet = false;
};

// A node made from an allocator; Destroy gives it back.
template<typename T, typename... Args>
T* CreateAnimationPlayable(kinovar::memory::Allocator& allocator, Args&&... args)
{
    void* memory = allocator.Allocate(UInt32(sizeof(T)), UInt32(alignof(T)));
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

void SetEvaluationContextRecursive(AnimationPlayable* node, const AnimatorEvaluationContext& context);
void ReleaseResourcesRecursive(AnimationPlayable* node);

// What a clip node reads of its clip: the clip table matches it by key.
struct AnimationClipPlayableSource
{
    AnimationClip* clip = nullptr;
    const void* key = nullptr; // the clip record's clip
    const kinovar::ClipMuscleConstant* muscleClip = nullptr;
    SInt32 instanceID = 0;
    UInt32 eventCount = 0;
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    explicit AnimationClipPlayable(AnimationClip* clip);
    explicit AnimationClipPlayable(const AnimationClipPlayableSource& source);
    ~AnimationClipPlayable() override;

    void PrepareFrame(const FrameData& frame) override;
    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }
    void ReleaseResources() override;
    void SetEvaluationContext(const AnimatorEvaluationContext& context) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                  kinovar::AnimationNodeOutput& output) override;
    bool BlendInto(const AnimatorEvaluationContext& context, const AnimationNodeInput& input, kinovar::ValueArray& sum,
                   kinovar::ValueArrayWeight& weights, kinovar::ValueArrayMask& readyMask, float w) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectEvents(float weight, dynamic_array<ClipEventRecord>& events) override;
    void ReleaseMemory() override;
    Object* GetAsset() const override;
    void SetEventFlags(SInt32 flags) override { m_EventFlags = flags; }

    float GetPreviousTime() const { return m_PreviousTime; }
    // Both times at once, in seconds (the state machine's feed).
    void SetTimes(float time, float previousTime)
    {
        m_Time = time;
        m_PreviousTime = previousTime;
    }
    void SetSpeed(float speed) { m_Speed = speed; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    void SetWriteDefaults(bool writeDefaults) { m_WriteDefaults = writeDefaults; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    SInt32 GetEventFlags() const { return m_EventFlags; }
    void SetStateInfo(const AnimationClipStateRecord* record, const UInt32 (&words)[9]);
    // The state information words, laid out as the script's AnimatorStateInfo (StateInfoWord).
    UInt32* StateInfoWords() { return m_StateInfo; }
    // The node's own state record, from now on the one its events read.
    AnimationClipStateRecord& OwnStateRecord()
    {
        m_StateRecord = &m_OwnStateRecord;
        return m_OwnStateRecord;
    }
    float GetSpeed() const { return m_Speed; }
    bool GetMirror() const { return m_Mirror; }
    float GetCycleOffset() const { return m_CycleOffset; }
    float GetLength() const { return ClipLength(); }
    const AnimationClipPlayableSource& GetSource() const { return m_Source; }
    const AnimationClipStateRecord* GetStateRecord() const { return m_StateRecord; }
    const AnimationSetClip* GetClipBinding() const { return m_ClipBinding; }
    const kinovar::ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }

private:
    float ClipLength() const;
    void FreeClipMemory();
    // The clip's time now, in seconds into the clip, and the evaluation input it comes from.
    float ClipTimeNow(const AnimationNodeInput& input, kinovar::ClipEvalInput& evalInput, float& normalized) const;
    // Where one evaluation's samples go: the stack buffer, cleared, or the clip's own buffer.
    struct StackSamples;
    kinovar::ClipOutput* SampleBuffer(StackSamples& stack) const;

    AnimationClipPlayableSource m_Source;
    const kinovar::ClipMuscleConstant* m_ClipConstant = nullptr;
    const AnimationSetClip* m_ClipBinding = nullptr;
    kinovar::ClipMemory* m_ClipMemory = nullptr;
    // The curves' samples live through one evaluation only: on the stack, which stays in the cache
    // from one evaluation to the next, for up to kStackSampleCount curves; in this buffer (made with
    // the clip memory) for a clip of more.
    static const UInt32 kStackSampleCount = 1024;
    kinovar::ClipOutput* m_ClipOutput = nullptr;
    bool m_SamplesOnStack = false;
    UInt32 m_StackSampleCount = 0;
    struct StackSamples
    {
        float values[kStackSampleCount];
        kinovar::ClipOutput output;
    };
    // Whether the clip samples every value of the layout m_EveryValueLayout (BlendInto's test,
    // made once per layout).
    const kinovar::ValueArrayConstant* m_EveryValueLayout = nullptr;
    bool m_SamplesEveryValue = false;
    // The loop-blend and additive deltas' working arrays, for the value layout of m_DeltaValues.
    const kinovar::ValueArrayConstant* m_DeltaValues = nullptr;
    kinovar::ValueArray* m_DeltaArrays[3] = {};
    UInt32 m_CurveCount = 0;
    float m_Time = 0.0F;
    float m_PreviousTime = 0.0F;
    float m_Speed = 1.0F;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0F;
    bool m_WriteDefaults = true;
    SInt32 m_EventFlags = 128;
    const AnimationClipStateRecord* m_StateRecord = nullptr;
    AnimationClipStateRecord m_OwnStateRecord;
    UInt32 m_StateInfo[9] = {};
    float m_TimeScale = 1.0F;
    SInt32 m_LastUpdateId = -1;
};

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationMixerPlayable() override;

    double GetTime() const override { return 0.0; }
    void SetEvaluationContext(const AnimatorEvaluationContext& context) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                  kinovar::AnimationNodeOutput& output) override;
    void ReleaseResources() override;
    void ReleaseMemory() override;

private:
    // The blend's working output and weights, kept from one evaluation to the next for the value
    // layout and output kind they were made for.
    struct Scratch
    {
        const kinovar::ValueArrayConstant* values = nullptr;
        UInt32 valueCount = 0;
        bool motion = false;
        bool humanoid = false;
        bool skipSecondPose = false;
        kinovar::AnimationNodeOutput* output = nullptr;
        kinovar::ValueArrayWeight* weights = nullptr;
    };
    bool PrepareScratch(const AnimatorEvaluationContext& context);
    void FreeScratch();

    Scratch m_Scratch;
};

struct AnimationLayerInfo
{
    bool motion = false;
    bool additive = false;
    const kinovar::ValueArrayMask* valueMask = nullptr;
    const kinovar::HumanPoseFieldMask* humanMask = nullptr;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationLayerMixerPlayable() override;

    double GetTime() const override { return 0.0; }
    void ReleaseResources() override;
    // The layer outputs were made for the old context's layout: freed, and made again at the next
    // context.
    void ReleaseMemory() override;
    bool SetInput(Playable* node, int port) override;
    void SetEvaluationContext(const AnimatorEvaluationContext& context) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                  kinovar::AnimationNodeOutput& output) override;

    AnimationLayerInfo& GetLayerInfo(int index) { return m_Layers[index]; }
    const AnimationLayerInfo& GetLayerInfo(int index) const { return m_Layers[index]; }
    int GetLayerInfoCount() const { return int(m_Layers.size()); }
    // Null without per-layer outputs or before binding.
    kinovar::AnimationNodeOutput* GetLayerOutput(int index) const;
    void SetPerLayerOutputs(bool perLayer) { m_PerLayerOutputs = perLayer; }

private:
    void FreeLayerOutputs();

    dynamic_array<kinovar::AnimationNodeOutput*> m_LayerOutputs{kMemAnimation};
    dynamic_array<AnimationLayerInfo> m_Layers{kMemAnimation};
    bool m_PerLayerOutputs = true;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;

    double GetTime() const override { return 0.0; }
    void ReleaseResources() override;
    // The held pose was made for the old context's layout: freed, and made again at the next
    // context.
    void ReleaseMemory() override;
    void SetEvaluationContext(const AnimatorEvaluationContext& context) override;
    void PrepareEvaluation(const AnimatorEvaluationContext& context,
                           const kinovar::AnimationNodeOutput* source) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                  kinovar::AnimationNodeOutput& output) override;

    void SetCapturePending(bool pending) { m_CapturePending = pending; }
    bool IsCapturePending() const { return m_CapturePending; }
    // Null before binding.
    kinovar::AnimationNodeOutput* GetHeldOutput() const { return m_Held; }

private:
    void FreeHeld();

    kinovar::AnimationNodeOutput* m_Held = nullptr;
    bool m_HeldMotion = false, m_HeldHumanoid = false;
    bool m_CapturePending = false;
};

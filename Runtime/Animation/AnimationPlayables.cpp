/*
 * Evaluates a tree of animation nodes into curve values with a mask, root motion and human poses.
 * Clip and pose nodes are the sources, the mixer blends its inputs by weight, and the layer mixer
 * stacks them in port order. RunFrame prepares the tree, clears the output, lets the root pull
 * results from its inputs, then fills the gaps from the defaults. SetEvaluationContext has to come
 * before that, because clip, layer and pose nodes create their working memory there and keep it
 * until it is released. Clip events are gathered by a separate walk that multiplies the weights
 * down the tree.
 */
#include "Runtime/Animation/AnimationPlayables.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Kinovar/ClipEvaluation.h"
#include "Runtime/Kinovar/ClipValueArrays.h"
#include "Runtime/Kinovar/HumanPoseOperations.h"
#include "Runtime/Kinovar/MotionSampleBlending.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kinovar;
using namespace kinovar::math;

namespace
{
// Built once on first use, then shared as the fallback wherever an input carries no human mask of
// its own.
const HumanPoseFieldMask& FullMask()
{
    static const HumanPoseFieldMask mask = [] {
        HumanPoseFieldMask m;
        InitFullHumanPoseFieldMask(m);
        return m;
    }();
    return mask;
}

// The distance between two entries of a clip's object-reference table.
const UInt32 kReferenceStride = UInt32(sizeof(PPtr<Object>));
// The lookup steps through the table by kReferenceStride and reads 32 bits at the start of an
// entry, so a smaller entry would be overrun. Only the size is checked here; that the ID comes
// first is a layout rule PPtr has to keep.
static_assert(sizeof(PPtr<Object>) >= sizeof(SInt32), "an entry holds a 32-bit instance ID first");

// The clip record's curve index tables as the value-array fill reads them.
ClipCurveIndexTable IndexTableOf(const AnimationSetClip& record)
{
    ClipCurveIndexTable table;
    table.m_PositionIndex = record.m_PositionIndex;
    table.m_QuaternionIndex = record.m_QuaternionIndex;
    table.m_EulerIndex = record.m_EulerIndex;
    table.m_RotationOrder = record.m_EulerOrder;
    table.m_ScaleIndex = record.m_ScaleIndex;
    table.m_FloatIndex = record.m_FloatIndex;
    // Object-reference curves select an entry of the clip's reference table; the value is the
    // entry's instance ID.
    table.m_IntIndex = record.m_PPtrIndex;
    if (const auto* mapping = static_cast<const dynamic_array<PPtr<Object>>*>(record.m_PPtrCurveMapping);
        mapping != nullptr && !mapping->empty())
    {
        // The table borrows the mapping's storage, so it must not outlive a change to that array.
        // Evaluate and BlendInto build a fresh table per call for use within that call. The size
        // is in bytes, not entries.
        table.m_IntegerLookup = reinterpret_cast<const UInt8*>(mapping->data());
        table.m_IntegerLookupSize = UInt32(mapping->size() * sizeof(PPtr<Object>));
    }
    return table;
}

void ResetHumanPoses(AnimationNodeOutput& output)
{
    if (output.m_HumanPose != nullptr)
        ResetHumanPose(output.m_HumanPose);
    if (output.m_SecondHumanPose != nullptr)
        ResetHumanPose(output.m_SecondHumanPose);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The base

AnimationPlayable::AnimationPlayable() : Playable(nullptr) {}

AnimationPlayable::~AnimationPlayable() = default;

bool AnimationPlayable::SetInput(Playable* node, int port)
{
    const bool done = Playable::SetInput(node, port);
    // Set even when the base call reports failure. It stays set until PrepareEvaluation visits the
    // node or one of the quiet calls clears it.
    m_Dirty = true;
    return done;
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(int port) const
{
    // Every input of an animation node is an animation node.
    return static_cast<AnimationPlayable*>(GetInput(port));
}

void AnimationPlayable::SetEvaluationContext(const AnimatorEvaluationContext&) {}

// Walks depth first in port order. Nothing filters duplicates, so a clip used by two nodes is
// listed twice.
void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectClips(clips);
}

void AnimationPlayable::PrepareEvaluation(const AnimatorEvaluationContext& context, const AnimationNodeOutput* source)
{
    // Preparing a frame acknowledges earlier input changes: once the walk has passed, IsDirty
    // reports only what changed afterwards.
    m_Dirty = false;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->PrepareEvaluation(context, source);
}

// Weights multiply on the way down: an input of 0.5 under a node that received 0.4 passes on 0.2.
// Branches of weight zero are walked too, because a clip's event flags can ask for a record even
// then.
void AnimationPlayable::CollectEvents(float weight, dynamic_array<ClipEventRecord>& events)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectEvents(weight * GetInputWeight(this, i), events);
}

void AnimationPlayable::CollectStateMachineSenders(dynamic_array<kinovar::IStateMachineBehaviourSender*>& senders)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectStateMachineSenders(senders);
}

void AnimationPlayable::CreateStateMachineBehaviours(Object* animator)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CreateStateMachineBehaviours(animator);
}

void AnimationPlayable::DestroyStateMachineBehaviours()
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->DestroyStateMachineBehaviours();
}

void AnimationPlayable::ReleaseMemory()
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->ReleaseMemory();
}

bool AnimationPlayable::IsDirty() const
{
    if (m_Dirty)
        return true;
    for (int i = 0; i < GetInputCount(); ++i)
        if (const AnimationPlayable* in = GetAnimationInput(i); in != nullptr && in->IsDirty())
            return true;
    return false;
}

// The inputs go first because they are reached through this node, which is gone after Destroy. A
// node reachable by two paths would be destroyed twice, so this needs a real tree whose nodes all
// came from the given allocator.
void AnimationPlayable::DestroyTree(memory::Allocator& allocator)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->DestroyTree(allocator);
    Destroy(allocator);
}

void AnimationPlayable::Destroy(memory::Allocator& allocator)
{
    // The destructor runs by hand because the memory belongs to the allocator, not to operator
    // new. No member may be touched after this line.
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

bool AnimationPlayable::ConnectQuiet(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort)
{
    const bool done = Playable::Connect(source, target, sourceOutputPort, targetInputPort);
    // The flags are cleared after connecting, so the new link does not show up in IsDirty. A flag
    // left by an earlier change to either node is dropped as well.
    if (IsRealNode(target))
        static_cast<AnimationPlayable*>(target)->m_Dirty = false;
    if (source != nullptr)
        static_cast<AnimationPlayable*>(source)->m_Dirty = false;
    return done;
}

void AnimationPlayable::DisconnectQuiet(Playable* node, int inputPort)
{
    Playable::Disconnect(node, inputPort);
    static_cast<AnimationPlayable*>(node)->m_Dirty = false;
}

void AnimationPlayable::ResetOutputMotion(const AnimatorEvaluationContext& context, AnimationNodeOutput& output)
{
    // Generic and humanoid evaluation share the motion sample, so either flag resets it; the poses
    // matter only to humanoid evaluation.
    if ((context.motion || context.humanoid) && output.m_Motion != nullptr)
        MotionSampleReset(*output.m_Motion);
    if (context.humanoid)
        ResetHumanPoses(output);
}

void AnimationPlayable::BeginEvaluation(const AnimatorEvaluationContext& context, AnimationNodeOutput& output)
{
    if (output.m_ValueMask != nullptr)
        ClearValueMask(*output.m_ValueMask);
    ResetOutputMotion(context, output);
}

void AnimationPlayable::EndEvaluation(const AnimatorEvaluationContext& context, const AvatarInput& input,
                                      AnimationNodeOutput& output, bool motionIsFinal)
{
    if (output.m_ValueMask != nullptr)
    {
        // During evaluation a set bit means the value was written. Inverting the mask marks the
        // values nobody wrote, and those are taken from the defaults. The mask stays inverted
        // afterwards, which a reader of the output has to allow for.
        InvertValueMask(*output.m_ValueMask);
        if (context.defaultValues != nullptr && output.m_Values != nullptr)
            ValueArrayMaskedCopy(*context.defaultValues, *output.m_Values, *output.m_ValueMask);
    }
    if ((context.motion || context.humanoid) && output.m_Motion != nullptr)
    {
        MotionSample& motion = *output.m_Motion;
        motion.deltaTime = input.m_DeltaTime;
        if (!motionIsFinal)
        {
            // Until here the velocities are movement per frame: 0.1 units in a 0.02 second step
            // becomes 5 units per second. A step of zero gives zero velocity rather than infinity.
            // With motionIsFinal set they are left as they are.
            const float scale = input.m_DeltaTime != 0.0F ? 1.0F / input.m_DeltaTime : 0.0F;
            motion.velocity = motion.velocity * scale;
            motion.angularVelocity = motion.angularVelocity * scale;
        }
    }
}

void AnimationPlayable::RunFrame(AnimationPlayable& root, const AnimatorEvaluationContext& context,
                                 const AvatarInput& avatarInput, AnimationNodeOutput& output, bool motionIsFinal)
{
    // No source is passed, so a pose node with a pending capture drops the request and keeps what
    // it holds. A caller that wants the capture has to run PrepareEvaluation with a source
    // beforehand.
    root.PrepareEvaluation(context, nullptr);
    BeginEvaluation(context, output);
    AnimationNodeInput input;
    input.avatarInput = &avatarInput;
    input.humanMask = &FullMask();
    root.Evaluate(context, input, output);
    EndEvaluation(context, avatarInput, output, motionIsFinal);
}

void SetEvaluationContextRecursive(AnimationPlayable* node, const AnimatorEvaluationContext& context)
{
    if (node == nullptr)
        return;
    node->SetEvaluationContext(context);
    for (int i = 0; i < node->GetInputCount(); ++i)
        SetEvaluationContextRecursive(node->GetAnimationInput(i), context);
}

void ReleaseResourcesRecursive(AnimationPlayable* node)
{
    if (node == nullptr)
        return;
    // Inputs are released before the node itself, so its links are read while it still has its
    // resources.
    for (int i = 0; i < node->GetInputCount(); ++i)
        ReleaseResourcesRecursive(node->GetAnimationInput(i));
    node->ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// Clip

namespace
{
// Takes a snapshot of the clip. The event count is fixed here, so a clip that had no events at
// this point yields no event records later, even if some are added. The key is the clip pointer,
// which SetEvaluationContext looks up in the animation set. A null clip gives a node that
// evaluates as empty.
AnimationClipPlayableSource SourceOf(AnimationClip* clip)
{
    AnimationClipPlayableSource source;
    source.clip = clip;
    source.key = clip;
    if (clip != nullptr)
    {
        source.muscleClip = clip->GetRuntimeAsset();
        source.instanceID = clip->GetInstanceID();
        source.eventCount = UInt32(clip->GetEvents().size());
    }
    return source;
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable(AnimationClip* clip) : m_Source(SourceOf(clip)) {}

AnimationClipPlayable::AnimationClipPlayable(const AnimationClipPlayableSource& source) : m_Source(source) {}

AnimationClipPlayable::~AnimationClipPlayable()
{
    FreeClipMemory();
}

// Clears each pointer it frees, so it can be called repeatedly. Resetting m_DeltaValues makes the
// next Evaluate that needs the delta arrays create them again. The binding and clip constant are
// kept, which is why Evaluate and BlendInto also test m_ClipMemory.
void AnimationClipPlayable::FreeClipMemory()
{
    if (m_ClipMemory != nullptr)
        DestroyClipMemory(m_ClipMemory, m_Allocator);
    m_ClipMemory = nullptr;
    if (m_ClipOutput != nullptr)
        DestroyClipOutput(m_ClipOutput, m_Allocator);
    m_ClipOutput = nullptr;
    m_SamplesOnStack = false;
    m_StackSampleCount = 0;
    for (ValueArray*& array : m_DeltaArrays)
    {
        if (array != nullptr)
            DestroyValueArray(array, m_Allocator);
        array = nullptr;
    }
    m_DeltaValues = nullptr;
}

// Zero stands for both an absent clip and a clip without duration, so callers test for it before
// dividing. A clip from 0.5 to 2.5 has length 2.
float AnimationClipPlayable::ClipLength() const
{
    const ClipMuscleConstant* muscle = m_ClipConstant != nullptr ? m_ClipConstant : m_Source.muscleClip;
    return muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.0F;
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frame)
{
    // The update ID makes a node reached by several paths in one update advance once. Without the
    // check, the second visit would move the time twice and lose the true previous time.
    if (m_PlayState == kPaused || frame.updateId == m_LastUpdateId)
        return;
    m_PreviousTime = m_Time;
    // The frame times are subtracted before the cast to float, so a small step survives even when
    // the absolute time is large. At time 1.0 with a scale of 2, a 0.1 second frame leads to 1.2,
    // with 1.0 as the previous time.
    m_Time = m_Time + m_TimeScale * float(frame.time - frame.lastTime);
    m_LastUpdateId = frame.updateId;
}

void AnimationClipPlayable::SetTime(double time)
{
    // The old position becomes the previous time, so event records taken before the next
    // PrepareFrame span the jump.
    m_PreviousTime = m_Time;
    m_Time = float(time);
}

void AnimationClipPlayable::ReleaseResources()
{
    m_EveryValueLayout = nullptr;
    FreeClipMemory();
    // Lets the next SetEvaluationContext bind the clip again; otherwise its early return would
    // leave the node without clip memory.
    m_ContextSet = false;
    Playable::ReleaseResources();
}

void AnimationClipPlayable::ReleaseMemory()
{
    FreeClipMemory();
    m_ContextSet = false;
}

void AnimationClipPlayable::SetStateInfo(const AnimationClipStateRecord* record, const UInt32 (&words)[9])
{
    // The record is borrowed, not copied, and CollectEvents reads through it later, so it must
    // stay alive until it is replaced.
    m_StateRecord = record;
    for (int i = 0; i < 9; ++i)
        m_StateInfo[i] = words[i];
}

void AnimationClipPlayable::SetEvaluationContext(const AnimatorEvaluationContext& context)
{
    if (m_ContextSet)
        return;
    const AnimationSet* set = context.animationSet;
    if (set != nullptr && m_Source.muscleClip != nullptr && m_Source.muscleClip->m_Clip.Get() != nullptr)
    {
        for (UInt32 i = 0; i < set->m_ClipCount; ++i)
        {
            const AnimationSetClip& record = set->m_ClipArray[i];
            // The first record with this key wins. If none matches, the clip stays unbound and
            // Evaluate takes its empty path.
            if (record.m_Clip != m_Source.key)
                continue;
            const Clip& clip = *m_Source.muscleClip->m_Clip.Get();
            // Points into the animation set, which must therefore outlive the binding. After
            // FreeClipMemory the pointer remains, but Evaluate and BlendInto do not follow it
            // while m_ClipMemory is null.
            m_ClipBinding = &record;
            // The cached answer of BlendInto belongs to the previous binding and curve count, so
            // it has to be worked out again.
            m_EveryValueLayout = nullptr;
            m_CurveCount = context.useCurvesNeeded ? record.m_CurvesNeeded : ClipCurveCount(clip);
            m_ClipConstant = m_Source.muscleClip;
            // Must come before the lines below, since it also resets the sample buffer fields they
            // set.
            FreeClipMemory();
            m_ClipMemory = CreateClipMemory(clip, m_CurveCount, m_Allocator);
            const UInt64 samples = ClipSampleCount(clip);
            // A small clip samples into a buffer on the caller's stack and keeps no output of its
            // own; a count equal to the limit still fits.
            m_SamplesOnStack = samples <= kStackSampleCount;
            m_StackSampleCount = m_SamplesOnStack ? UInt32(samples) : 0;
            if (!m_SamplesOnStack)
                m_ClipOutput = CreateClipOutput(clip, m_Allocator);
            break;
        }
    }
    // Set even when no record matched, so the set is not searched again on each call. Binding
    // again takes ReleaseMemory or ReleaseResources first.
    m_ContextSet = true;
}

void AnimationClipPlayable::Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                                     AnimationNodeOutput& output)
{
    // An unbound clip still has to give a usable result. With write defaults on, the mask is
    // cleared and the values are left to be filled later. With it off, the mask is set throughout
    // and the reference values are copied, so the layer shows what the reference holds.
    if (m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_ClipBinding == nullptr)
    {
        if (output.m_ValueMask != nullptr)
        {
            SetValueMask(*output.m_ValueMask, !m_WriteDefaults);
            if (!m_WriteDefaults && input.referenceValues != nullptr && output.m_Values != nullptr)
                ValueArrayCopy(*input.referenceValues, *output.m_Values);
        }
        ResetOutputMotion(context, output);
        return;
    }
    const ClipMuscleConstant& constant = *m_ClipConstant;
    const Clip& clip = *constant.m_Clip.Get();

    ClipEvalInput evalInput;
    float normalized = 0.0F;
    const float clipTime = ClipTimeNow(input, evalInput, normalized);

    if (context.motion && !context.humanoid && output.m_Motion != nullptr)
        EvaluateGenericMotion(constant, evalInput, *output.m_Motion, *m_ClipMemory);

    // The curves at the clip time into the values.
    StackSamples stack;
    ClipOutput* samples = SampleBuffer(stack);
    const ClipCurveIndexTable table = IndexTableOf(*m_ClipBinding);
    if (samples != nullptr && output.m_Values != nullptr && output.m_ValueMask != nullptr)
    {
        SampleClip(clip, *m_ClipMemory, clipTime, *samples);
        // Chooses where values without a curve in this clip come from: the defaults, or the
        // reference values when the node does not write defaults and a reference was given.
        const ValueArray* fill = context.defaultValues;
        if (!m_WriteDefaults && input.referenceValues != nullptr)
            fill = input.referenceValues;
        if (fill != nullptr)
            ValueArrayFromClipSamples(*fill, samples->m_Values, samples->m_Count, table, kReferenceStride,
                                      *output.m_Values, *output.m_ValueMask, !m_WriteDefaults);
        else
        {
            // Without defaults the output's own values stand in for the ones the clip leaves.
            ValueArrayFromClipSamples(*output.m_Values, samples->m_Values, samples->m_Count, table, kReferenceStride,
                                      *output.m_Values, *output.m_ValueMask, !m_WriteDefaults);
        }
    }

    const bool loopBlend = constant.m_LoopTime && constant.m_LoopBlend;
    ValueArray *start = nullptr, *stop = nullptr, *reference = nullptr;
    if ((input.additive || loopBlend) && output.m_ValueMask != nullptr)
    {
        // The three delta arrays are created on first need and kept while the value layout is the
        // same, because only additive and loop-blended clips use them.
        if (m_DeltaValues != context.values)
        {
            for (ValueArray*& array : m_DeltaArrays)
            {
                if (array != nullptr)
                    DestroyValueArray(array, m_Allocator);
                array = CreateValueArray(context.values, m_Allocator);
            }
            m_DeltaValues = context.values;
        }
        start = m_DeltaArrays[0];
        stop = m_DeltaArrays[1];
        reference = m_DeltaArrays[2];
        // Has to follow the sampling above, which decides through the mask which values this clip
        // drives.
        if (start != nullptr && stop != nullptr && reference != nullptr)
            ValueArrayFromClipDeltas(constant, table, *output.m_ValueMask, *start, *stop, *reference);
    }

    const bool rootMotionBone = context.avatar != nullptr && context.avatar->m_RootMotionBoneIndex != -1;
    if (output.m_Motion != nullptr && (context.motion || context.humanoid))
    {
        if (!context.humanoid && rootMotionBone && input.additive)
            MotionSampleReset(*output.m_Motion);
        // The weight comes from the gravity weight curve when this clip animates it, which the
        // mask shows. Otherwise a humanoid, or a rig with a root motion bone, takes 1 or 0 from
        // the clip's own setting, and anything else keeps 1. The index is checked against both the
        // mask and the values before it is read.
        float weight = 1.0F;
        const SInt32 gravity = context.animationSet != nullptr ? context.animationSet->m_GravityWeightIndex : -1;
        const ValueArrayMask* mask = output.m_ValueMask;
        if (gravity != -1 && mask != nullptr && UInt32(gravity) < mask->m_FloatCount &&
            mask->m_FloatValues.Get()[gravity] != 0 && output.m_Values != nullptr &&
            UInt32(gravity) < output.m_Values->m_FloatCount)
            weight = output.m_Values->m_FloatValues.Get()[gravity];
        else if (context.humanoid || rootMotionBone)
            weight = constant.m_LoopBlendPositionY ? 1.0F : 0.0F;
        output.m_Motion->positionYWeight = weight;
    }

    if (start != nullptr && stop != nullptr && reference != nullptr && output.m_Values != nullptr)
    {
        // An additive layer needs the difference from the reference pose, not the pose itself: a
        // sampled 5 against a reference of 3 leaves 2 to add. This takes precedence over loop
        // blending.
        if (input.additive)
            ValueArraySub(*reference, *output.m_Values, *output.m_ValueMask);
        else if (loopBlend)
        {
            // Seamless loop: the values drift from start towards stop over each cycle.
            const float w = normalized - std::floor(normalized);
            // Only the fraction of the cycle counts: a normalized 2.25 gives w = 0.25. Because of
            // the floor, negative time stays in range as well: -0.25 gives 0.75.
            ValueArrayAddDelta(*start, *stop, *output.m_Values, w, *output.m_ValueMask);
        }
    }
}

// For a small clip the result points into the caller's stack argument and is valid only as long as
// that lives. Otherwise it is the kept buffer, which can be null: Evaluate tests the result, while
// BlendInto rules that case out beforehand.
ClipOutput* AnimationClipPlayable::SampleBuffer(StackSamples& stack) const
{
    if (!m_SamplesOnStack)
        return m_ClipOutput;
    // The samples on the stack start as a new buffer's.
    std::memset(stack.values, 0, sizeof(float) * m_StackSampleCount);
    stack.output = ClipOutput{stack.values, m_StackSampleCount};
    return &stack.output;
}

float AnimationClipPlayable::ClipTimeNow(const AnimationNodeInput& input, ClipEvalInput& evalInput,
                                         float& normalized) const
{
    const ClipMuscleConstant& constant = *m_ClipConstant;
    const float length = ClipLength();
    // Time in seconds becomes a count of clip lengths: time 3 in a clip of length 2 gives 1.5, and
    // the looping is applied further down. A clip without length gives 0 instead of dividing by
    // zero.
    evalInput.time = length != 0.0F ? m_Time / length : 0.0F;
    evalInput.previousTime = length != 0.0F ? m_PreviousTime / length : 0.0F;
    if (input.avatarInput != nullptr)
    {
        // The index comes from the caller's avatar input and is held within 0 to 5.
        evalInput.targetIndex = std::clamp(input.avatarInput->m_TargetIndex, SInt32(0), SInt32(5));
        evalInput.targetTime = input.avatarInput->m_TargetTime;
    }
    evalInput.speed = m_Speed;
    evalInput.mirror = m_Mirror;
    evalInput.cycleOffset = m_CycleOffset;
    float cycles = 0.0F;
    // The node's cycle offset adds to the clip's own, so 0.25 and 0.5 start the clip at 0.75 of a
    // cycle. A negative time is passed on as a separate flag.
    return ClipTimeFromNormalized(evalInput.time, constant.m_StartTime, constant.m_StopTime,
                                  evalInput.cycleOffset + constant.m_CycleOffset, constant.m_LoopTime, evalInput.speed,
                                  evalInput.time < 0.0F, &normalized, &cycles);
}

// A shortcut for the mixer: the samples are added straight into the sum, without a working output
// in between. Each false return happens before anything has been blended, so the mixer can fall
// back to Evaluate for the same input without counting it twice.
bool AnimationClipPlayable::BlendInto(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                                      ValueArray& sum, ValueArrayWeight& weights, ValueArrayMask& readyMask, float w)
{
    // What Evaluate gives besides the values (motion, human poses, additive and loop deltas) takes
    // the working output; so does a clip that leaves values to the defaults.
    if (m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_ClipBinding == nullptr || context.motion ||
        context.humanoid || input.additive || (m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend))
        return false;
    if (!m_SamplesOnStack && m_ClipOutput == nullptr)
        return false;
    const ClipCurveIndexTable table = IndexTableOf(*m_ClipBinding);
    const UInt32 sampleCount = m_SamplesOnStack ? m_StackSampleCount : m_ClipOutput->m_Count;
    // Whether the clip covers the whole layout depends on the binding and the layout, not on the
    // time, so the answer is kept until one of them changes.
    if (m_EveryValueLayout != context.values)
    {
        m_SamplesEveryValue = ClipSamplesEveryValue(table, sum, sampleCount);
        m_EveryValueLayout = context.values;
    }
    if (!m_SamplesEveryValue)
        return false;
    ClipEvalInput evalInput;
    float normalized = 0.0F;
    const float clipTime = ClipTimeNow(input, evalInput, normalized);
    StackSamples stack;
    ClipOutput* samples = SampleBuffer(stack);
    SampleClip(*m_ClipConstant->m_Clip.Get(), *m_ClipMemory, clipTime, *samples);
    BlendClipSamples(samples->m_Values, table, sum, weights, readyMask, w);
    return true;
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Source.clip != nullptr)
        clips.push_back(m_Source.clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::CollectEvents(float weight, dynamic_array<ClipEventRecord>& events)
{
    // A clip at zero weight is normally silent, but either of the two low event flags forces a
    // record. A clip without events produces none in any case.
    if (m_Source.key != nullptr && m_Source.eventCount > 0 && (weight > 0.0F || (m_EventFlags & 3) != 0))
    {
        const ClipMuscleConstant* muscle = m_ClipConstant != nullptr ? m_ClipConstant : m_Source.muscleClip;
        const float start = muscle != nullptr ? muscle->m_StartTime : 0.0F;
        const float stop = muscle != nullptr ? muscle->m_StopTime : 0.0F;
        const float cycleOffset = m_CycleOffset + (muscle != nullptr ? muscle->m_CycleOffset : 0.0F);
        const bool loop = muscle != nullptr && muscle->m_LoopTime;
        const float length = ClipLength();
        // Turns a node time in seconds into clip time with the same offsets, looping and speed
        // that sampling uses. A clip without length is treated as being at its end, n = 1.
        auto map = [&](float t, float* cycles) {
            const float n = length != 0.0F ? t / length : 1.0F;
            float normalized = 0.0F, c = 0.0F;
            const float mapped = ClipTimeFromNormalized(n, start, stop, cycleOffset, loop, m_Speed, n < 0.0F,
                                                        &normalized, cycles != nullptr ? cycles : &c);
            return mapped;
        };
        ClipEventRecord record;
        record.clip = m_Source.clip;
        record.time = map(m_Time, nullptr);
        record.previousTime = map(m_PreviousTime, nullptr);
        for (int i = 0; i < 9; ++i)
            record.stateInfo[i] = m_StateInfo[i];
        record.clipInstanceID = m_Source.instanceID;
        record.weight = weight;
        float speedMultiplier;
        // This state word carries the bits of a float; copying the bytes reads it without breaking
        // the aliasing rules or converting the integer's value.
        std::memcpy(&speedMultiplier, &m_StateInfo[kStateInfoSpeedMultiplier], sizeof speedMultiplier);
        record.speed = speedMultiplier * m_Speed;
        if ((m_EventFlags & 1) != 0)
        {
            // Moves the previous time just below zero so that the interval has a width. With both
            // times at 0 the record spans -0.000001 to 0 and so encloses an event placed exactly
            // at 0.
            if (record.time == 0.0F || record.previousTime == 0.0F)
                record.previousTime = -0.000001F;
            else if (record.time == 1.0F || record.previousTime == 1.0F)
                record.previousTime = 1.000001F;
        }
        else if ((m_EventFlags & 2) != 0 && loop && m_StateRecord != nullptr)
        {
            float normalized = 0.0F, cycles = 0.0F;
            float t = ClipTimeFromNormalized(m_StateRecord->normalizedTime, start, stop, 0.0F, true, m_Speed,
                                             m_StateRecord->normalizedTime < 0.0F, &normalized, &cycles);
            // Landing on 0 after at least one full cycle means the end of that cycle, not the
            // start of the next. With a length of 2, t becomes 2 rather than 0.
            if (cycles != 0.0F && t == 0.0F)
                t += length;
            // The offset is either in seconds or a fraction of the clip: 0.25 of a 2 second clip
            // adds 0.5.
            t += m_StateRecord->offsetInSeconds ? m_StateRecord->offset : m_StateRecord->offset * length;
            // A target beyond the clip's end is ignored, and the record keeps the times mapped
            // above.
            if (t <= stop)
            {
                record.time = t;
                // Keeps the interval running forwards when the replaced time lies before the
                // previous one.
                if (record.previousTime > t)
                    record.previousTime = t;
            }
        }
        events.push_back(record);
    }
    AnimationPlayable::CollectEvents(weight, events);
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Source.clip;
}

// ---------------------------------------------------------------------------------------------
// Mixer

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    FreeScratch();
}

void AnimationMixerPlayable::FreeScratch()
{
    if (m_Scratch.output != nullptr)
        DestroyAnimationNodeOutput(m_Scratch.output, m_Allocator);
    if (m_Scratch.weights != nullptr)
        DestroyValueArrayWeight(m_Scratch.weights, m_Allocator);
    // Resets the remembered layout and flags together with the pointers, so PrepareScratch cannot
    // mistake freed memory for a match.
    m_Scratch = Scratch();
}

bool AnimationMixerPlayable::PrepareScratch(const AnimatorEvaluationContext& context)
{
    const UInt32 valueCount = context.values != nullptr ? context.values->m_ValueArraySize : 0;
    // The working output is reused only if the layout and the flags that shaped it are unchanged.
    // The value count is compared as well as the pointer, since another layout may sit at the same
    // address. If creating either part failed, its null pointer makes the next call try again.
    const bool fits = m_Scratch.output != nullptr && m_Scratch.weights != nullptr &&
                      m_Scratch.values == context.values && m_Scratch.valueCount == valueCount &&
                      m_Scratch.motion == context.motion && m_Scratch.humanoid == context.humanoid &&
                      m_Scratch.skipSecondPose == context.skipSecondPose;
    if (fits)
        return true;
    FreeScratch();
    m_Scratch.values = context.values;
    m_Scratch.valueCount = valueCount;
    m_Scratch.motion = context.motion;
    m_Scratch.humanoid = context.humanoid;
    m_Scratch.skipSecondPose = context.skipSecondPose;
    m_Scratch.weights = CreateValueArrayWeight(context.values, m_Allocator);
    m_Scratch.output = CreateAnimationNodeOutput(context.values, context.motion, context.humanoid,
                                                 context.skipSecondPose, m_Allocator);
    return m_Scratch.output != nullptr && m_Scratch.weights != nullptr;
}

void AnimationMixerPlayable::SetEvaluationContext(const AnimatorEvaluationContext& context)
{
    // A new value layout: the working output is made anew at the next evaluation.
    if (m_Scratch.values != context.values)
        FreeScratch();
    m_ContextSet = true;
}

void AnimationMixerPlayable::ReleaseResources()
{
    FreeScratch();
    AnimationPlayable::ReleaseResources();
}

void AnimationMixerPlayable::ReleaseMemory()
{
    FreeScratch();
    AnimationPlayable::ReleaseMemory();
}

void AnimationMixerPlayable::Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                                      AnimationNodeOutput& output)
{
    int count = 0;
    int firstActive = -1;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (GetInputWeight(this, i) > 0.0F && GetAnimationInput(i) != nullptr)
        {
            if (firstActive < 0)
                firstActive = i;
            ++count;
        }
    }
    // With nothing active the output is left empty, with a cleared mask, so whoever called can
    // fill it with defaults.
    if (count == 0)
    {
        if (output.m_ValueMask != nullptr)
            ClearValueMask(*output.m_ValueMask);
        ResetOutputMotion(context, output);
        return;
    }
    // A lone input at full weight writes directly into the output, which spares the working copy
    // and the blend. The weight must be exactly 1: a lone input at 0.5 still goes through the
    // blend, where the partial weight is taken into account.
    if (count == 1 && GetInputWeight(this, firstActive) == 1.0F)
    {
        GetAnimationInput(firstActive)->Evaluate(context, input, output);
        return;
    }

    const bool motion = (context.motion || context.humanoid) && output.m_Motion != nullptr;
    const HumanPoseFieldMask& humanMask = input.humanMask != nullptr ? *input.humanMask : FullMask();
    if (output.m_ValueMask != nullptr)
        ClearValueMask(*output.m_ValueMask);
    if (motion)
        MotionSampleClearForBlend(*output.m_Motion);
    if (context.humanoid)
    {
        if (output.m_HumanPose != nullptr)
            ClearHumanPoseForBlend(output.m_HumanPose);
        if (output.m_SecondHumanPose != nullptr)
            ClearHumanPoseForBlend(output.m_SecondHumanPose);
    }
    // If the working memory cannot be created, the loop below does not run, and the finishing
    // calls see a weight sum of 0.
    const bool scratch = PrepareScratch(context);
    ValueArrayWeight* valueWeights = scratch ? m_Scratch.weights : nullptr;
    AnimationNodeOutput* temporary = scratch ? m_Scratch.output : nullptr;
    // The kept output starts every evaluation as a new one would.
    if (temporary != nullptr)
    {
        if (temporary->m_Motion != nullptr)
            MotionSampleReset(*temporary->m_Motion);
        if (temporary->m_HumanPose != nullptr)
            InitHumanPose(*temporary->m_HumanPose);
        if (temporary->m_SecondHumanPose != nullptr)
            InitHumanPose(*temporary->m_SecondHumanPose);
    }
    // Input weights need not add up to 1: 0.5 and 0.25 give 0.75. The finishing calls for motion
    // and poses receive this sum to account for that.
    float weightSum = 0.0F;
    for (int i = firstActive; i < GetInputCount() && temporary != nullptr && valueWeights != nullptr; ++i)
    {
        const float w = GetInputWeight(this, i);
        AnimationPlayable* node = GetAnimationInput(i);
        // Written as a negated comparison so that a NaN weight is skipped too; w <= 0 would let it
        // through.
        if (!(w > 0.0F) || node == nullptr)
            continue;
        // A clip that has every value adds them to the sum itself, without the working output.
        if (!motion && !context.humanoid && output.m_Values != nullptr && output.m_ValueMask != nullptr &&
            node->BlendInto(context, input, *output.m_Values, *valueWeights, *output.m_ValueMask, w))
        {
            weightSum += w;
            continue;
        }
        // The working output is shared by the inputs in turn. Without this, a value written by one
        // input would also count as written by the next.
        if (temporary->m_ValueMask != nullptr)
            ClearValueMask(*temporary->m_ValueMask);
        // The input may itself be a mixer. It has its own working output, so the nested evaluation
        // does not overwrite this one.
        node->Evaluate(context, input, *temporary);
        if (output.m_Values != nullptr && output.m_ValueMask != nullptr && temporary->m_Values != nullptr &&
            temporary->m_ValueMask != nullptr)
            ValueArrayBlend(*output.m_Values, *valueWeights, *output.m_ValueMask, *temporary->m_Values,
                            *temporary->m_ValueMask, w);
        if (motion && temporary->m_Motion != nullptr)
            MotionSampleAccumulate(*output.m_Motion, *temporary->m_Motion, w, context.motion, context.humanoid,
                                   humanMask);
        if (context.humanoid)
        {
            if (output.m_HumanPose != nullptr && temporary->m_HumanPose != nullptr)
                AccumulateHumanPose(output.m_HumanPose, temporary->m_HumanPose, w);
            if (output.m_SecondHumanPose != nullptr && temporary->m_SecondHumanPose != nullptr)
                AccumulateHumanPose(output.m_SecondHumanPose, temporary->m_SecondHumanPose, w);
        }
        weightSum += w;
    }
    // Inputs can animate different values, so each value has a weight sum of its own in
    // valueWeights; the single weightSum would be wrong for a value that only some inputs drive.
    if (output.m_Values != nullptr && output.m_ValueMask != nullptr && valueWeights != nullptr)
        ValueArrayBlendEnd(*output.m_Values, *output.m_ValueMask, *valueWeights, context.defaultValues);
    if (motion)
        MotionSampleFinishBlend(*output.m_Motion, context.motion, context.humanoid, humanMask, weightSum);
    if (context.humanoid)
    {
        if (output.m_HumanPose != nullptr)
            FinishHumanPoseBlend(output.m_HumanPose, &weightSum);
        if (output.m_SecondHumanPose != nullptr)
            FinishHumanPoseBlend(output.m_SecondHumanPose, &weightSum);
    }
}

// ---------------------------------------------------------------------------------------------
// Layer mixer

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeLayerOutputs();
}

void AnimationLayerMixerPlayable::FreeLayerOutputs()
{
    // An entry can be null, so that its index still matches its port.
    for (AnimationNodeOutput* output : m_LayerOutputs)
        if (output != nullptr)
            DestroyAnimationNodeOutput(output, m_Allocator);
    m_LayerOutputs.clear();
}

void AnimationLayerMixerPlayable::ReleaseResources()
{
    FreeLayerOutputs();
    m_ContextSet = false;
    Playable::ReleaseResources();
}

void AnimationLayerMixerPlayable::ReleaseMemory()
{
    FreeLayerOutputs();
    m_ContextSet = false;
    AnimationPlayable::ReleaseMemory();
}

bool AnimationLayerMixerPlayable::SetInput(Playable* node, int port)
{
    const bool done = AnimationPlayable::SetInput(node, port);
    const size_t count = size_t(GetInputCount());
    // Evaluate indexes m_Layers by port without a check, so the two counts must agree. The
    // per-layer outputs do not grow here: a port added after the context was set is skipped by
    // Evaluate until the memory is released and the context set again.
    m_Layers.resize(count);
    return done;
}

void AnimationLayerMixerPlayable::SetEvaluationContext(const AnimatorEvaluationContext& context)
{
    if (m_ContextSet)
        return;
    FreeLayerOutputs();
    // Ports without a node get an output too, which keeps output index and port number equal.
    if (m_PerLayerOutputs)
        for (int i = 0; i < GetInputCount(); ++i)
            m_LayerOutputs.push_back(CreateAnimationNodeOutput(context.values, context.motion, context.humanoid,
                                                               context.skipSecondPose, m_Allocator));
    m_ContextSet = true;
}

AnimationNodeOutput* AnimationLayerMixerPlayable::GetLayerOutput(int index) const
{
    // Without per-layer outputs the list is empty, so this returns null for any index and Evaluate
    // has no reference values to offer its layers.
    return index >= 0 && size_t(index) < m_LayerOutputs.size() ? m_LayerOutputs[index] : nullptr;
}

void AnimationLayerMixerPlayable::Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                                           AnimationNodeOutput& output)
{
    const int count = GetInputCount();
    AnimationNodeOutput* referenceOutput = GetLayerOutput(0);
    // Layers that do not write defaults fall back on the values of layer 0. Ports run in ascending
    // order, so layer 0 has been refreshed before higher layers read it. Layer 0 sees its own
    // values from the previous evaluation, so what its clip leaves alone keeps its last value.
    const ValueArray* reference = referenceOutput != nullptr ? referenceOutput->m_Values : nullptr;
    const HumanPoseFieldMask& inputMask = input.humanMask != nullptr ? *input.humanMask : FullMask();
    const bool motionOrHuman = (context.motion || context.humanoid) && output.m_Motion != nullptr;

    // A single layer is evaluated straight into the output, without layering. Its input weight is
    // not consulted here, so it acts at full strength. The mask keeps its usual meaning on this
    // path and is not inverted at the end.
    if (count == 1)
    {
        AnimationPlayable* node = GetAnimationInput(0);
        const AnimationLayerInfo* layer = m_Layers.empty() ? nullptr : &m_Layers[0];
        AnimationNodeInput layerInput = input;
        layerInput.additive = layer != nullptr && layer->additive;
        layerInput.humanMask = layer != nullptr && layer->humanMask != nullptr ? layer->humanMask : &inputMask;
        layerInput.referenceValues = reference;
        if (node != nullptr)
            node->Evaluate(context, layerInput, output);
        if (layer != nullptr && layer->valueMask != nullptr && output.m_ValueMask != nullptr)
            AndValueMask(*output.m_ValueMask, *layer->valueMask);
        if (context.humanoid && output.m_HumanPose != nullptr)
            ClearUnmaskedHumanPose(output.m_HumanPose, layerInput.humanMask);
        // Keeps the result in layer 0's output, where the next evaluation finds its reference
        // values. With several layers that happens by itself, because layer 0 is evaluated there.
        if (referenceOutput != nullptr)
            CopyAnimationNodeOutput(output, *referenceOutput, context.motion, context.humanoid, FullMask());
        return;
    }

    // While layers are stacked the mask works the other way round: it starts fully set,
    // ValueArrayLayer updates it, and the inversion at the end restores the meaning the other
    // nodes use. An early return added in between would hand back the wrong sense.
    if (output.m_ValueMask != nullptr)
        SetValueMask(*output.m_ValueMask, true);
    if (motionOrHuman)
        MotionSampleReset(*output.m_Motion);
    if (context.humanoid)
        ResetHumanPoses(output);
    AnimationNodeOutput* temporary = nullptr;
    // One output then serves the layers in turn, and it lives only for this call.
    if (!m_PerLayerOutputs)
        temporary = CreateAnimationNodeOutput(context.values, context.motion, context.humanoid, context.skipSecondPose,
                                              m_Allocator);
    for (int i = 0; i < count; ++i)
    {
        AnimationPlayable* node = GetAnimationInput(i);
        const float w = GetInputWeight(this, i);
        if (node == nullptr || !(w > 0.0F))
            continue;
        AnimationNodeOutput* layerOutput = m_PerLayerOutputs ? GetLayerOutput(i) : temporary;
        if (layerOutput == nullptr)
            continue;
        const AnimationLayerInfo& layer = m_Layers[i];
        AnimationNodeInput layerInput = input;
        layerInput.additive = layer.additive;
        layerInput.humanMask = layer.humanMask != nullptr ? layer.humanMask : &inputMask;
        layerInput.referenceValues = reference;
        // Per-layer outputs survive from frame to frame and the temporary one passes from layer to
        // layer, so old mask bits must go before the node writes.
        if (layerOutput->m_ValueMask != nullptr)
            ClearValueMask(*layerOutput->m_ValueMask);
        node->Evaluate(context, layerInput, *layerOutput);
        // Applied after evaluation, since the node itself knows nothing of the layer's value mask;
        // values outside it then do not reach the stack.
        if (layer.valueMask != nullptr && layerOutput->m_ValueMask != nullptr)
            AndValueMask(*layerOutput->m_ValueMask, *layer.valueMask);
        if (output.m_Values != nullptr && output.m_ValueMask != nullptr && layerOutput->m_Values != nullptr &&
            layerOutput->m_ValueMask != nullptr && context.defaultValues != nullptr)
            ValueArrayLayer(*context.defaultValues, *layerOutput->m_Values, *layerOutput->m_ValueMask, w,
                            layer.additive, *output.m_Values, *output.m_ValueMask);
        // Additive layers add no root motion. For the others, generic motion needs both the
        // layer's own switch and the context's.
        if (!layer.additive && motionOrHuman && layerOutput->m_Motion != nullptr)
            MotionSampleLayer(*output.m_Motion, *layerOutput->m_Motion, w, layer.motion && context.motion,
                              context.humanoid, *layerInput.humanMask);
        if (context.humanoid)
        {
            // Either pose may be absent on either side, in which case that pose is passed over.
            auto put = [&](HumanPose* destination, const HumanPose* source) {
                if (destination == nullptr || source == nullptr)
                    return;
                if (layer.additive)
                    AddHumanPoseLayer(destination, source, w, layerInput.humanMask);
                else
                    OverrideHumanPose(destination, source, w, layerInput.humanMask);
            };
            put(output.m_HumanPose, layerOutput->m_HumanPose);
            put(output.m_SecondHumanPose, layerOutput->m_SecondHumanPose);
        }
    }
    if (temporary != nullptr)
        DestroyAnimationNodeOutput(temporary, m_Allocator);
    if (output.m_ValueMask != nullptr)
        InvertValueMask(*output.m_ValueMask);
}

// ---------------------------------------------------------------------------------------------
// Pose

AnimationPosePlayable::~AnimationPosePlayable()
{
    FreeHeld();
}

void AnimationPosePlayable::FreeHeld()
{
    if (m_Held != nullptr)
        DestroyAnimationNodeOutput(m_Held, m_Allocator);
    m_Held = nullptr;
}

void AnimationPosePlayable::ReleaseResources()
{
    FreeHeld();
    m_ContextSet = false;
    Playable::ReleaseResources();
}

void AnimationPosePlayable::ReleaseMemory()
{
    FreeHeld();
    m_ContextSet = false;
    AnimationPlayable::ReleaseMemory();
}

void AnimationPosePlayable::SetEvaluationContext(const AnimatorEvaluationContext& context)
{
    if (m_ContextSet)
        return;
    // A new context discards the captured pose, since the value layout it was made for may have
    // changed. The output has to exist before PrepareEvaluation runs, or a pending capture has
    // nowhere to go.
    FreeHeld();
    m_Held = CreateAnimationNodeOutput(context.values, context.motion, context.humanoid, context.skipSecondPose,
                                       m_Allocator);
    m_HeldMotion = context.motion;
    m_HeldHumanoid = context.humanoid;
    m_ContextSet = true;
}

void AnimationPosePlayable::PrepareEvaluation(const AnimatorEvaluationContext& context,
                                              const AnimationNodeOutput* source)
{
    // Captures once per request, and the request is spent even if there was no source to copy.
    // This belongs in the prepare step because RunFrame clears its output only afterwards, so a
    // source that is reused as the output can still be read here.
    if (m_CapturePending)
    {
        if (source != nullptr && m_Held != nullptr)
            CopyAnimationNodeOutput(*source, *m_Held, context.motion, context.humanoid, FullMask());
        m_CapturePending = false;
    }
    AnimationPlayable::PrepareEvaluation(context, source);
}

void AnimationPosePlayable::Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                                     AnimationNodeOutput& output)
{
    // Without a held pose the output is left just as the caller prepared it. The inputs of this
    // node are not evaluated in either case.
    if (m_Held == nullptr)
        return;
    CopyAnimationNodeOutput(*m_Held, output, context.motion, context.humanoid,
                            input.humanMask != nullptr ? *input.humanMask : FullMask());
}

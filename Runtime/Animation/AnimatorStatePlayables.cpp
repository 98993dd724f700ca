/*
 * Keeps the playable tree under each motion set's two-port mixer in step with a state machine: it
 * builds clip nodes from blend trees, moves or replaces them as transitions proceed, and feeds
 * them weights and times. Port 0 holds the current state and port 1 the next, so the bool passed
 * around picks a port as well as a state index. The state indices live in the shared state machine
 * memory and must be set before a build. Within a frame, weights have to be fed before times,
 * because the time step reads them to decide which clips get message flags.
 */
#include "Runtime/Animation/AnimatorStatePlayables.h"

#include "Runtime/Kinovar/Controller.h"

#include <cstring>

using namespace kinovar;

// Walks the node array once and appends a port for each leaf, so inner nodes take none: with
// leaves at nodes 1, 3 and 4, the ports are 0, 1 and 2. Returns null only when the mixer itself
// cannot be made. A state without a tree yields a mixer with no inputs, which FeedTimes recognises
// later.
AnimationMixerPlayable* BuildStateMixer(const StateConstant& state, UInt32 motionSet,
                                        const StateClipOverride* overrides, UInt32 overrideCount,
                                        const StateClipTable& clips, memory::Allocator& allocator)
{
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(allocator);
    if (mixer == nullptr)
        return nullptr;
    const BlendTreeConstant* tree = StateBlendTree(state, motionSet);
    if (tree == nullptr || tree->m_NodeArray.IsNull())
        return mixer;
    for (UInt32 n = 0; n < tree->m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant* node = tree->m_NodeArray.Get()[n].Get();
        if (node == nullptr || node->m_LeafClipIndex == kNoBlendLeaf)
            continue;
        AnimationClipPlayableSource source;
        // A clip index beyond the table keeps the default source without a key. The leaf still
        // gets a node, and FeedTimes passes over it.
        if (node->m_LeafClipIndex < clips.count && clips.clips != nullptr)
            source = clips.clips[node->m_LeafClipIndex];
        if (source.key != nullptr && overrides != nullptr)
        {
            for (UInt32 o = 0; o < overrideCount; ++o)
            {
                if (overrides[o].clipInstanceID != source.instanceID)
                    continue;
                if (overrides[o].replacement != nullptr)
                    source = *overrides[o].replacement;
                // Only the first entry for a clip counts, even an unresolved one. Stopping here
                // also keeps the replacement's own instance ID from being matched against later
                // entries.
                break;
            }
        }
        AnimationClipPlayable* clip = CreateAnimationPlayable<AnimationClipPlayable>(allocator, source);
        if (clip == nullptr)
        {
            // The leaf keeps its port, empty, so that every later leaf still plays through its own.
            AnimationPlayable::ConnectQuiet(nullptr, mixer, -1, -1);
            continue;
        }
        clip->SetTime(0.0);
        AnimationPlayable::ConnectQuiet(clip, mixer, -1, -1);
    }
    return mixer;
}

void DestroyPortTree(Playable* mixer, int port, memory::Allocator& allocator)
{
    AnimationPlayable* node = static_cast<AnimationPlayable*>(mixer->GetInput(port));
    if (node == nullptr)
        return;
    // The node leaves the port before it is destroyed, so the mixer never holds a pointer to freed
    // memory. An empty port has already returned above, which lets callers skip that check.
    AnimationPlayable::DisconnectQuiet(mixer, port);
    ReleaseResourcesRecursive(node);
    node->DestroyTree(allocator);
}

// Only references and borrowed pointers are kept: the constant, the memory, the mixer array, the
// table's clip array and the allocator must all outlive this object. The nodes hang under the
// mixers, so they do not go away with it.
AnimatorStatePlayables::AnimatorStatePlayables(const StateMachineConstant& constant, StateMachineMemory& memory,
                                               AnimationMixerPlayable* const* motionSetMixers, UInt32 motionSetCount,
                                               const StateClipTable& clips, memory::Allocator& allocator)
    : m_Constant(constant), m_Memory(memory), m_Mixers(motionSetMixers), m_MotionSetCount(motionSetCount),
      m_Clips(clips), m_Allocator(allocator)
{
}

const StateConstant* AnimatorStatePlayables::StateOf(bool current) const
{
    const UInt32 index = current ? m_Memory.m_CurrentStateIndex : m_Memory.m_NextStateIndex;
    // The indices are unsigned, so one comparison rejects every value outside the state array.
    if (index >= m_Constant.m_StateCount || m_Constant.m_StateArray.IsNull())
        return nullptr;
    return m_Constant.m_StateArray.Get()[index].Get();
}

UInt32 AnimatorStatePlayables::EnterMask() const
{
    // Without an evaluation set, the update mask is used.
    return m_Input != nullptr && m_Input->m_EnterMessages == 1 ? kStateMessagesOnEnter : kStateMessagesOnUpdate;
}

AnimationMixerPlayable* AnimatorStatePlayables::GetStateMixer(UInt32 motionSet, bool current) const
{
    if (motionSet >= m_MotionSetCount || m_Mixers[motionSet] == nullptr)
        return nullptr;
    // A pose holding an interrupted blend is no state mixer.
    return dynamic_cast<AnimationMixerPlayable*>(m_Mixers[motionSet]->GetAnimationInput(current ? 0 : 1));
}

// Looks at motion set 0 alone and accepts whatever node sits at the port. A captured pose
// therefore counts here, although GetStateMixer returns null for it.
bool AnimatorStatePlayables::HasStatePlayables(bool current) const
{
    return m_MotionSetCount > 0 && m_Mixers[0] != nullptr && m_Mixers[0]->GetInput(current ? 0 : 1) != nullptr;
}

void AnimatorStatePlayables::BuildStatePlayables(bool current)
{
    const StateConstant* state = StateOf(current);
    // Bounded by both counts, so neither the mixer array nor the motion sets known to the memory
    // are overrun.
    const UInt32 count = std::min(m_MotionSetCount, m_Memory.m_MotionSetCount);
    for (UInt32 u = 0; u < count; ++u)
    {
        AnimationMixerPlayable* layer = m_Mixers[u];
        if (layer == nullptr)
            continue;
        const int port = current ? 0 : 1;
        if (!current || layer->GetInput(port) != nullptr)
            DestroyPortTree(layer, port, m_Allocator);
        // The old tree is gone by now, so a state index out of range leaves the port empty instead
        // of playing the previous state.
        if (state == nullptr)
            continue;
        AnimationMixerPlayable* mixer = BuildStateMixer(*state, u, m_Overrides, m_OverrideCount, m_Clips, m_Allocator);
        if (mixer != nullptr)
            AnimationPlayable::ConnectQuiet(mixer, layer, 0, port);
    }
}

void AnimatorStatePlayables::PromoteNextStatePlayables()
{
    for (UInt32 u = 0; u < m_MotionSetCount; ++u)
    {
        AnimationMixerPlayable* layer = m_Mixers[u];
        if (layer == nullptr || layer->GetInputCount() <= 1)
            continue;
        // Port 0 is cleared first, since the next state's mixer is about to take its place. With
        // nothing at port 1, port 0 simply stays empty.
        DestroyPortTree(layer, 0, m_Allocator);
        if (Playable* next = layer->GetInput(1))
        {
            // Unhooking from port 1 first leaves the node with a single place in the tree.
            // Otherwise the next BuildStatePlayables(false) would destroy the mixer that is now
            // current.
            AnimationPlayable::DisconnectQuiet(layer, 1);
            AnimationPlayable::ConnectQuiet(next, layer, 0, 0);
        }
    }
    m_Memory.m_PromotePending = false;
}

void AnimatorStatePlayables::CaptureInterruptedBlend()
{
    for (UInt32 u = 0; u < m_MotionSetCount; ++u)
    {
        AnimationMixerPlayable* layer = m_Mixers[u];
        if (layer == nullptr)
            continue;
        DestroyPortTree(layer, 0, m_Allocator);
        AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(m_Allocator);
        if (pose == nullptr)
            continue;
        // No values are taken here; the pose is only flagged to capture them later. Port 1 is left
        // as it is.
        pose->SetCapturePending(true);
        AnimationPlayable::ConnectQuiet(pose, layer, 0, 0);
    }
}

void AnimatorStatePlayables::SetLayerWeights(UInt32 motionSet, float current, float next)
{
    if (motionSet >= m_MotionSetCount || m_Mixers[motionSet] == nullptr)
        return;
    Playable::SetInputWeight(m_Mixers[motionSet], 0, current);
    Playable::SetInputWeight(m_Mixers[motionSet], 1, next);
}

UInt32 AnimatorStatePlayables::CountActiveInputs(UInt32 motionSet, bool current) const
{
    // After an interruption port 0 holds a pose, for which GetStateMixer gives null. The pose is
    // one input, so it is counted here and not reported as 0.
    if (current && m_Memory.m_InInterruptedTransition)
        return 1;
    const AnimationMixerPlayable* mixer = GetStateMixer(motionSet, current);
    if (mixer == nullptr)
        return 0;
    UInt32 count = 0;
    for (int i = 0; i < mixer->GetInputCount(); ++i)
        if (Playable::GetInputWeight(mixer, i) != 0.0F)
            ++count;
    return count;
}

// Overwrites the flags of every clip by its present weight, so weights must be fed beforehand.
// FeedTimes fills in only flags that are still none, so a mask set here survives it.
void AnimatorStatePlayables::MarkClipMessages(bool current, UInt32 mask)
{
    for (UInt32 u = 0; u < m_MotionSetCount; ++u)
    {
        AnimationMixerPlayable* mixer = GetStateMixer(u, current);
        if (mixer == nullptr)
            return;
        for (int i = 0; i < mixer->GetInputCount(); ++i)
            if (auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetAnimationInput(i)))
                clip->SetEventFlags(Playable::GetInputWeight(mixer, i) > 0.0F ? SInt32(mask)
                                                                              : SInt32(kStateMessageNone));
    }
}

void AnimatorStatePlayables::FeedLeaves(bool current, UInt32 motionSet, const BlendTreeOutput& leaves, float speed,
                                        bool mirror, float cycleOffset)
{
    AnimationMixerPlayable* mixer = GetStateMixer(motionSet, current);
    const StateConstant* state = StateOf(current);
    if (mixer == nullptr || state == nullptr)
        return;
    // The list names only the leaves that take part, so all ports are zeroed first. A leaf that
    // dropped out since the last frame would otherwise keep its old weight.
    for (int i = 0; i < mixer->GetInputCount(); ++i)
        Playable::SetInputWeight(mixer, i, 0.0F);
    for (UInt32 l = 0; l < leaves.m_MaxLeafCount && leaves.m_Leaves[l].m_ClipIndex != kNoBlendLeaf; ++l)
    {
        const BlendTreeLeaf& leaf = leaves.m_Leaves[l];
        // The port comes from the leaf number, not from the position in the list: a list holding
        // only leaf 1 at 0.75 gives three ports the weights 0, 0.75 and 0.
        const int port = int(leaf.m_LeafNumber);
        Playable::SetInputWeight(mixer, port, leaf.m_Weight);
        auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetAnimationInput(port));
        if (clip == nullptr)
            continue;
        clip->SetSpeed(speed * leaf.m_Speed);
        // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
        clip->SetMirror(leaf.m_Mirror != mirror);
        clip->SetCycleOffset(leaf.m_CycleOffset + cycleOffset);
        UInt32* words = clip->StateInfoWords();
        words[kStateInfoNameHash] = state->m_StateIDs[0];
        words[kStateInfoPathHash] = state->m_StateIDs[1];
        words[kStateInfoFullPathHash] = state->m_StateIDs[2];
        words[kStateInfoTagHash] = state->m_InfoID;
        words[kStateInfoLoop] = state->m_ClipOption ? 1U : 0U;
    }
}

void AnimatorStatePlayables::FeedTimes(bool current, float time, float previousTime, float duration,
                                       float speedModifier)
{
    const StateConstant* state = StateOf(current);
    if (state == nullptr)
        return;
    for (UInt32 u = 0; u < m_MotionSetCount; ++u)
    {
        AnimationMixerPlayable* mixer = GetStateMixer(u, current);
        if (mixer == nullptr)
            continue;
        for (int i = 0; i < mixer->GetInputCount(); ++i)
        {
            auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetAnimationInput(i));
            if (clip == nullptr || clip->GetSource().key == nullptr)
                continue;
            // Clips at zero weight stay without a mask, and a mask already set, such as an exit
            // mask, is kept.
            if (clip->GetEventFlags() == SInt32(kStateMessageNone) && Playable::GetInputWeight(mixer, i) > 0.0F)
                clip->SetEventFlags(SInt32(EnterMask()));
            const float length = clip->GetLength();
            // State time is normalised and is scaled by each clip's own length: at time 0.5, a
            // clip of 2 seconds stands at 1.0 while one of 3 seconds stands at 1.5.
            clip->SetTimes(length * time, length * previousTime);
            clip->SetWriteDefaults(state->m_LeaveUnanimatedValues);
            AnimationClipStateRecord& record = clip->OwnStateRecord();
            record.normalizedTime = time;
            UInt32* words = clip->StateInfoWords();
            // The info words are UInt32, so floats are copied bit for bit; an assignment would
            // convert 0.5 to 0.
            std::memcpy(&words[kStateInfoNormalizedTime], &time, sizeof(float));
            std::memcpy(&words[kStateInfoLength], &duration, sizeof(float));
            std::memcpy(&words[kStateInfoSpeed], &state->m_StateSpeed, sizeof(float));
            std::memcpy(&words[kStateInfoSpeedMultiplier], &speedModifier, sizeof(float));
        }
        // A state without leaves gets one pose to supply values, unless it leaves unanimated
        // values alone. The pose becomes an input, so the count is no longer 0 and later frames
        // add no second one.
        if (mixer->GetInputCount() == 0 && !state->m_LeaveUnanimatedValues)
        {
            if (AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(m_Allocator))
            {
                pose->SetCapturePending(true);
                AnimationPlayable::ConnectQuiet(pose, mixer, -1, -1);
            }
        }
    }
    if (m_Output != nullptr)
    {
        UInt32& slot = current ? m_Output->m_CurrentMessages : m_Output->m_NextMessages;
        // A mask already placed in the slot takes precedence.
        if (slot == kStateMessageNone)
            slot = EnterMask();
    }
}

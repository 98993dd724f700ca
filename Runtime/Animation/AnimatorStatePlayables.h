#pragma once
// The playables that play a layer's states. Per motion set the layer has a two-port mixer (port 0
// the current state, port 1 the next one during a transition); under each port hangs a state mixer
// with one clip node per leaf of the state's blend tree, in leaf order, so that a leaf's number is
// its port. The state machine's frame evaluation drives them through kinovar::IStatePlayables:
//
//   AnimatorStatePlayables playables(*machine, *memory, mixers, motionSetCount, clips, allocator);
//   input.m_Playables = &playables;
//   EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
//
// Every node is made and destroyed through the given allocator.

#include "Runtime/Animation/AnimationPlayables.h"

// The controller's clips by clip index; a record without a key is an empty leaf.
struct StateClipTable
{
    UInt32 count = 0;
    const AnimationClipPlayableSource* clips = nullptr;
};

// A replacement of a clip (by instance ID); a null replacement is one that did not resolve.
struct StateClipOverride
{
    SInt32 clipInstanceID = 0;
    const AnimationClipPlayableSource* replacement = nullptr;
};

// A new state mixer with one clip node per leaf of the state's tree for the motion set (none
// without a tree).
AnimationMixerPlayable* BuildStateMixer(const kinovar::StateConstant& state, UInt32 motionSet,
                                        const StateClipOverride* overrides, UInt32 overrideCount,
                                        const StateClipTable& clips, kinovar::memory::Allocator& allocator);
// Disconnects the node at the port and destroys its tree.
void DestroyPortTree(Playable* mixer, int port, kinovar::memory::Allocator& allocator);

class AnimatorStatePlayables : public kinovar::IStatePlayables
{
public:
    AnimatorStatePlayables(const kinovar::StateMachineConstant& constant, kinovar::StateMachineMemory& memory,
                           AnimationMixerPlayable* const* motionSetMixers, UInt32 motionSetCount,
                           const StateClipTable& clips, kinovar::memory::Allocator& allocator);

    void SetOverrides(const StateClipOverride* overrides, UInt32 count)
    {
        m_Overrides = overrides;
        m_OverrideCount = count;
    }
    // The evaluation being run: its enter-message flag picks the masks; its output's slot masks
    // are set when still none.
    void SetEvaluation(const kinovar::StateMachineInput* input, kinovar::StateMachineOutput* output)
    {
        m_Input = input;
        m_Output = output;
    }

    bool HasStatePlayables(bool current) const override;
    void BuildStatePlayables(bool current) override;
    void PromoteNextStatePlayables() override;
    void CaptureInterruptedBlend() override;
    void SetLayerWeights(UInt32 motionSet, float current, float next) override;
    UInt32 CountActiveInputs(UInt32 motionSet, bool current) const override;
    void MarkClipMessages(bool current, UInt32 mask) override;
    void FeedLeaves(bool current, UInt32 motionSet, const kinovar::BlendTreeOutput& leaves, float speed, bool mirror,
                    float cycleOffset) override;
    void FeedTimes(bool current, float time, float previousTime, float duration, float speedModifier) override;

    // The state mixer at the port of a motion set, null for none.
    AnimationMixerPlayable* GetStateMixer(UInt32 motionSet, bool current) const;

private:
    const kinovar::StateConstant* StateOf(bool current) const;
    UInt32 EnterMask() const;

    const kinovar::StateMachineConstant& m_Constant;
    kinovar::StateMachineMemory& m_Memory;
    AnimationMixerPlayable* const* m_Mixers;
    UInt32 m_MotionSetCount;
    StateClipTable m_Clips;
    kinovar::memory::Allocator& m_Allocator;
    const StateClipOverride* m_Overrides = nullptr;
    UInt32 m_OverrideCount = 0;
    const kinovar::StateMachineInput* m_Input = nullptr;
    kinovar::StateMachineOutput* m_Output = nullptr;
};

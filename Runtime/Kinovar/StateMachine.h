#pragma once
// The state machine of a controller layer: its states with their transitions and blend trees, the
// any-state transitions and the entry and exit nodes of nested machines (selectors), the layer's
// persistent memory, and the transition search of a frame: which lists are searched in which order
// for the running transition's interruption source, which transition starts, and where its
// destination leads through the selectors.
//
//   StateMachineMemory* memory = CreateStateMachineMemory(*constant, allocator);
//   if (SearchTransitions(*constant, input, output, *memory, *workspace, before, after)) ...
//
// Indices read from the constant are bounded by its own counts.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/BlendTree.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/OffsetPtr.h"
#include "Runtime/Kinovar/StateMachineTransitions.h"
#include "Runtime/Kinovar/ValueArray.h"

namespace kinovar
{
constexpr UInt32 kNoStateIndex = 0xFFFFFFFFU;

// Bits of the state-machine messages sent to behaviour scripts; 128 means none.
enum StateMachineMessage : UInt32
{
    kStateMessageEnter = 1,
    kStateMessageExit = 2,
    kStateMessageUpdate = 4,
    kStateMessageMove = 8,
    kStateMessageIK = 16,
    kStateMachineMessageEnter = 32,
    kStateMachineMessageExit = 64,
    kStateMessageNone = 128,
    kStateMessagesOnEnter = 25,
    kStateMessagesOnExit = 26,
    kStateMessagesOnUpdate = 28,
};

// Bits of the memory's transition type.
enum StateMachineTransitionType : UInt32
{
    kTransitionTypeRan = 1,
    kTransitionTypeThroughEntry = 2,
    kTransitionTypeThroughExit = 4,
};

struct StateConstant
{
    UInt32 m_TransitionCount;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionArray;
    UInt32 m_BlendTreeIndexCount;
    OffsetPtr<SInt32> m_BlendTreeIndexArray;
    UInt32 m_BlendTreeCount;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeArray;
    UInt32 m_StateIDs[3];
    UInt32 m_InfoID;
    UInt32 m_SpeedParameterID;
    UInt32 m_MirrorParameterID;
    UInt32 m_CycleOffsetParameterID;
    float m_StateSpeed;
    float m_StateCycleOffset;
    bool m_OutputFlag;
    bool m_LeaveUnanimatedValues;
    bool m_ClipOption;
    bool m_StateMirror;
};

struct StateMachineConstant
{
    UInt32 m_StateCount;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateArray;
    UInt32 m_AnyStateTransitionCount;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionArray;
    UInt32 m_SelectorCount;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorArray;
    UInt32 m_DefaultState;
    UInt32 m_MotionSetCount;
};

struct StateMachineMemory
{
    UInt32 m_MotionSetCount;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    UInt32 m_CurrentStateIndex;
    UInt32 m_NextStateIndex;
    UInt32 m_ExitStateIndex;
    UInt32 m_TransitionIndex;
    UInt32 m_TransitionSourceStateIndex;
    UInt32 m_TransitionType;
    float m_CurrentStatePreviousTime;
    float m_NextStatePreviousTime;
    float m_CurrentStateDuration;
    float m_NextStateDuration;
    float m_ExitStateDuration;
    float m_CurrentStateSpeedModifier;
    float m_NextStateSpeedModifier;
    float m_ExitStateSpeedModifier;
    float m_TransitionStartTime;
    float m_TransitionTime;
    float m_TransitionDuration;
    float m_TransitionOffset;
    bool m_InInterruptedTransition;
    bool m_InTransition;
    bool m_InDynamicTransition;
    bool m_ActiveGotoState;
    bool m_FixedTransition;
    bool m_PromotePending;
};

// A scripted jump to a state (m_StateID), or, with m_StateID 0, the start of a transition.
struct GotoStateInfo
{
    UInt32 m_StateID = 0;
    float m_NormalizedTime = 0.0F;
    float m_Duration = 0.0F;
    float m_Time = 0.0F;
    float m_TimeOffset = 0.0F;
    bool m_FixedDuration = false;
};

// Where the state-machine behaviours of the controller get their messages.
class IStateMachineBehaviourSender
{
public:
    virtual ~IStateMachineBehaviourSender() = default;
    // False once a behaviour invalidated the sender (the animator was stopped or destroyed).
    virtual bool IsValid() const = 0;
    // Whether messages may be sent now.
    virtual bool IsReady() const = 0;
    virtual void SendStateMachineMessage(UInt32 message, UInt32 messageID, UInt32 layerIndex) = 0;
};

// What the frame evaluation asks of the playables that play the states: per motion set a layer
// mixer with the current state's mixer on port 0 and the next state's on port 1, each with one clip
// per leaf of the state's blend tree. The animation playables implement it; every operation does
// nothing here, and a state counts as having one weighted input.
class IStatePlayables
{
public:
    virtual ~IStatePlayables() = default;
    virtual bool HasStatePlayables(bool current) const { return true; }
    virtual void BuildStatePlayables(bool current) {}
    virtual void PromoteNextStatePlayables() {}
    // Replaces the current state's playables by a pose holding the interrupted blend.
    virtual void CaptureInterruptedBlend() {}
    virtual void SetLayerWeights(UInt32 motionSet, float current, float next) {}
    virtual UInt32 CountActiveInputs(UInt32 motionSet, bool current) const { return 1; }
    virtual void MarkClipMessages(bool current, UInt32 mask) {}
    virtual void FeedLeaves(bool current, UInt32 motionSet, const BlendTreeOutput& leaves, float speed, bool mirror,
                            float cycleOffset)
    {
    }
    virtual void FeedTimes(bool current, float time, float previousTime, float duration, float speedModifier) {}
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0F;
    float m_Speed = 1.0F;
    const ValueArray* m_Values = nullptr;
    // One weight per motion set (null: 1 for each).
    const float* m_MotionSetWeights = nullptr;
    BlendTreeClipTable m_ClipTable;
    IStatePlayables* m_Playables = nullptr;
    GotoStateInfo* m_GotoState = nullptr;
    UInt32 m_EnterMessages = 0;
    IStateMachineBehaviourSender* m_MessageSender = nullptr;
    UInt32 m_LayerIndex = 0;
};

struct StateMachineOutput
{
    bool m_OutputFlag;
    UInt32 m_CurrentMessages;
    UInt32 m_NextMessages;
    bool m_Interrupted;
};

struct StateMachineWorkspace
{
    const ValueArrayConstant* m_ValuesConstant;
    // The blend tree evaluation of the states (sized for the largest tree and the leaf capacity).
    BlendTreeInput m_TreeInput;
    BlendTreeOutput* m_TreeOutput;
    BlendTreeWorkspace* m_TreeWorkspace;
    // One byte per bool value: the triggers consumed this frame.
    UInt32 m_ConsumedTriggerCount;
    UInt8* m_ConsumedTriggers;
    // What the last search decided: the overshoot of the transition that fired.
    float m_Overshoot;
};

// Current state = the default state, next and exit state 0, transition index and source none,
// transition type 1, every time and flag cleared, one zero auto weight per motion set.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
// Both message masks none.
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const ValueArrayConstant* values, UInt32 boolCount,
                                                   memory::Allocator& allocator, UInt32 treeNodeCapacity = 0,
                                                   UInt32 leafCapacity = 0);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);

// The first state one of whose three ids (third, then second, then first) is the id; -1 for none.
SInt32 FindStateIndex(const StateMachineConstant& constant, UInt32 id);
// A sender is set and reports itself no longer valid.
bool IsSenderGone(const StateMachineInput& input);
// The transition running at the start of the frame, null for none.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
// The state a destination leads to, through entry and exit nodes (whose trigger conditions are
// consumed, and which add their bit to the memory's transition type); state 0 for -1, an unknown
// selector or one whose transitions all fail. kNoStateIndex when the sender went away meanwhile.
UInt32 ResolveDestination(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace, UInt32 destination);
// The frame's transition search over the current state's window (from, to] of normalised time:
// true when a transition started (the memory then records it and the goto record its start).
bool SearchTransitions(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StateMachineWorkspace& workspace, float from, float to);
// One frame of the layer: advances the current state (and the next one during a transition),
// runs a pending scripted jump (one to an id no state has stays pending), searches the transitions
// and advances a running transition, ending it when its time reaches 1 (the next state's playables
// replace the current ones at the start of the following frame).
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);
} // namespace kinovar

/*
 * Runs one layer's state machine frame by frame: it advances the current state, takes scripted
 * jumps, looks for a transition that fires, advances the running transition with its next state,
 * and makes that state current once the transition time reaches 1. The constant data is read, the
 * memory carries state indices, times and durations from frame to frame, and the workspace holds
 * consumed triggers, overshoot and blend tree scratch. Playables receive leaves, times and weights
 * as the frame proceeds. A message sender can become invalid during a callback, so it is checked
 * again after messages were sent.
 */
#include "Runtime/Kinovar/StateMachine.h"

#include <cmath>
#include <new>

namespace kinovar
{
namespace state_machine_detail
{
// Gives null for an index outside the states, so callers can pass on indices from the memory
// unchecked; the entry itself may be null too.
const StateConstant* StateAt(const StateMachineConstant& constant, UInt32 index)
{
    if (index >= constant.m_StateCount || constant.m_StateArray.IsNull())
        return nullptr;
    return constant.m_StateArray.Get()[index].Get();
}

// A view of transitions owned by the constant data. The count is 0 when the array is null, so
// loops bounded by it need no null check of their own.
struct TransitionList
{
    const OffsetPtr<TransitionConstant>* transitions = nullptr;
    UInt32 count = 0;
    UInt32 sourceState = kNoStateIndex; // kNoStateIndex for the any-state list
};

// Picks the transitions that a search pass has to test, for the any-state list or for the current
// or next state in the memory. A state that cannot be found gives an empty list.
TransitionList ListOf(const StateMachineConstant& constant, TransitionListKind kind, const StateMachineMemory& memory)
{
    TransitionList list;
    if (kind == kTransitionListAnyState)
    {
        list.transitions = constant.m_AnyStateTransitionArray.Get();
        list.count = list.transitions != nullptr ? constant.m_AnyStateTransitionCount : 0;
        return list;
    }
    list.sourceState = kind == kTransitionListCurrent ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (const StateConstant* state = StateAt(constant, list.sourceState))
    {
        list.transitions = state->m_TransitionArray.Get();
        list.count = list.transitions != nullptr ? state->m_TransitionCount : 0;
    }
    return list;
}
} // namespace state_machine_detail

using namespace state_machine_detail;

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineMemory), alignof(StateMachineMemory));
    if (block == nullptr)
        return nullptr;
    StateMachineMemory* memory = new (block) StateMachineMemory();
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    if (constant.m_MotionSetCount != 0)
    {
        float* weights =
            static_cast<float*>(allocator.Allocate(UInt32(sizeof(float) * constant.m_MotionSetCount), alignof(float)));
        // Failing to get the weights does not fail the whole creation: the count drops to 0, so
        // loops over the motion sets do nothing and the weight array stays null.
        if (weights == nullptr)
            memory->m_MotionSetCount = 0;
        for (UInt32 i = 0; i < memory->m_MotionSetCount; ++i)
            weights[i] = 0.0F;
        memory->m_MotionSetAutoWeightArray = weights;
    }
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    memory->m_NextStateIndex = 0;
    memory->m_ExitStateIndex = 0;
    // kNoStateIndex as the transition index means that no transition from a list is running.
    memory->m_TransitionIndex = kNoStateIndex;
    memory->m_TransitionSourceStateIndex = kNoStateIndex;
    memory->m_TransitionType = kTransitionTypeRan;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (float* weights = memory->m_MotionSetAutoWeightArray.Get())
        allocator.Deallocate(weights);
    // The block is released without a destructor call, so the type must hold nothing that needs
    // one. The weights are a block of their own and have to go first, while the pointer to them
    // can still be read.
    allocator.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineOutput), alignof(StateMachineOutput));
    if (block == nullptr)
        return nullptr;
    StateMachineOutput* output = new (block) StateMachineOutput();
    // A fresh output reports no messages and no interruption, so it can be read before the first
    // evaluation.
    output->m_OutputFlag = false;
    output->m_CurrentMessages = kStateMessageNone;
    output->m_NextMessages = kStateMessageNone;
    output->m_Interrupted = false;
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output != nullptr)
        allocator.Deallocate(output);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const ValueArrayConstant* values, UInt32 boolCount,
                                                   memory::Allocator& allocator, UInt32 treeNodeCapacity,
                                                   UInt32 leafCapacity)
{
    void* block = allocator.Allocate(sizeof(StateMachineWorkspace), alignof(StateMachineWorkspace));
    if (block == nullptr)
        return nullptr;
    StateMachineWorkspace* workspace = new (block) StateMachineWorkspace();
    // The values description is borrowed, not copied, and must outlive the workspace.
    workspace->m_ValuesConstant = values;
    workspace->m_ConsumedTriggerCount = 0;
    workspace->m_ConsumedTriggers = nullptr;
    workspace->m_Overshoot = 0.0F;
    workspace->m_TreeInput.m_Values = values;
    // Without tree nodes both tree buffers stay null; WeightedMotionDuration then reports 0 and
    // states run with a length of 1.
    workspace->m_TreeOutput = treeNodeCapacity != 0 ? CreateBlendTreeOutput(leafCapacity, allocator) : nullptr;
    workspace->m_TreeWorkspace =
        treeNodeCapacity != 0 ? CreateBlendTreeWorkspace(treeNodeCapacity, allocator) : nullptr;
    if (boolCount != 0)
    {
        workspace->m_ConsumedTriggers = static_cast<UInt8*>(allocator.Allocate(boolCount, 1));
        // The count is set once the array exists, so a failed allocation leaves a count of 0 with
        // the null array.
        if (workspace->m_ConsumedTriggers != nullptr)
            workspace->m_ConsumedTriggerCount = boolCount;
        for (UInt32 i = 0; i < workspace->m_ConsumedTriggerCount; ++i)
            workspace->m_ConsumedTriggers[i] = 0;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The trigger array is missing when there were no bools or its allocation failed.
    if (workspace->m_ConsumedTriggers != nullptr)
        allocator.Deallocate(workspace->m_ConsumedTriggers);
    DestroyBlendTreeOutput(workspace->m_TreeOutput, allocator);
    DestroyBlendTreeWorkspace(workspace->m_TreeWorkspace, allocator);
    allocator.Deallocate(workspace);
}

// Any of a state's three ids matches, and the lowest index wins when several states share an id.
// Returns -1 when none does.
SInt32 FindStateIndex(const StateMachineConstant& constant, UInt32 id)
{
    for (UInt32 i = 0; i < constant.m_StateCount; ++i)
    {
        const StateConstant* state = StateAt(constant, i);
        if (state != nullptr &&
            (state->m_StateIDs[2] == id || state->m_StateIDs[1] == id || state->m_StateIDs[0] == id))
            return SInt32(i);
    }
    return -1;
}

// A null sender does not count as gone; the answer is true for a sender that was given and has
// become invalid.
bool IsSenderGone(const StateMachineInput& input)
{
    return input.m_MessageSender != nullptr && !input.m_MessageSender->IsValid();
}

// Looks the running transition up by its stored source and index. A scripted jump stores
// kNoStateIndex as the index, so it gives null even though the memory is in a transition.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (!memory.m_InTransition || memory.m_TransitionIndex == kNoStateIndex)
        return nullptr;
    TransitionList list;
    // With a valid transition index, kNoStateIndex as the source stands for the any-state list.
    if (memory.m_TransitionSourceStateIndex == kNoStateIndex)
        list = ListOf(constant, kTransitionListAnyState, memory);
    else if (const StateConstant* state = StateAt(constant, memory.m_TransitionSourceStateIndex))
    {
        list.transitions = state->m_TransitionArray.Get();
        list.count = list.transitions != nullptr ? state->m_TransitionCount : 0;
    }
    // Also covers a source state that was not found, since the list is then empty with a count of
    // 0.
    if (memory.m_TransitionIndex >= list.count)
        return nullptr;
    return list.transitions[memory.m_TransitionIndex].Get();
}

// Follows selectors from a transition's destination until a real state is reached, sending their
// enter or exit message on the way. Missing selectors, cycles, out-of-range indices, selectors
// without a matching transition and a gone sender all give state 0, so the caller has to check the
// sender itself to tell that case apart.
UInt32 ResolveDestination(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace, UInt32 destination)
{
    const ValueArrayConstant* table = workspace.m_ValuesConstant;
    // Each pass through a selector moves on; more passes than selectors can only be a cycle.
    for (UInt32 step = 0; step <= constant.m_SelectorCount; ++step)
    {
        // The bound is inclusive because the last pass returns the state: two selectors in a row
        // take two passes, and a third resolves the state behind them.
        if (destination == kNoStateIndex || IsSenderGone(input))
            return 0;
        // Values below kSelectorDestinationBase are state indices; from there on they number the
        // selectors.
        if (destination < kSelectorDestinationBase)
            return destination < constant.m_StateCount ? destination : 0;
        const UInt32 selectorIndex = destination - kSelectorDestinationBase;
        const SelectorStateConstant* selector =
            selectorIndex < constant.m_SelectorCount && !constant.m_SelectorArray.IsNull()
                ? constant.m_SelectorArray.Get()[selectorIndex].Get()
                : nullptr;
        if (selector == nullptr)
            return 0;
        // The flags are added to the type, so the caller sets kTransitionTypeRan before resolving.
        memory.m_TransitionType |= selector->m_IsEntry ? kTransitionTypeThroughEntry : kTransitionTypeThroughExit;
        if (input.m_MessageSender != nullptr && input.m_MessageSender->IsReady())
            input.m_MessageSender->SendStateMachineMessage(selector->m_IsEntry ? kStateMachineMessageEnter
                                                                               : kStateMachineMessageExit,
                                                           selector->m_MessageID, input.m_LayerIndex);
        // The message above can run foreign code that invalidates the sender.
        if (IsSenderGone(input))
            return 0;
        const OffsetPtr<SelectorTransitionConstant>* transitions = selector->m_TransitionArray.Get();
        bool found = false;
        // The first transition whose conditions hold decides, so the order of the array is the
        // priority.
        for (UInt32 i = 0; transitions != nullptr && i < selector->m_TransitionCount; ++i)
        {
            const SelectorTransitionConstant* transition = transitions[i].Get();
            if (transition == nullptr || !EvaluateConditions(transition->m_ConditionArray.Get(),
                                                             transition->m_ConditionCount, table, input.m_Values))
                continue;
            // Consumption is recorded in the workspace; the call is not given the input values, so
            // later conditions in this frame still read those as they came in.
            ConsumeTriggers(transition->m_ConditionArray.Get(), transition->m_ConditionCount, table,
                            workspace.m_ConsumedTriggers, workspace.m_ConsumedTriggerCount);
            destination = transition->m_Destination;
            found = true;
            break;
        }
        if (!found)
            return 0;
    }
    return 0;
}

namespace state_machine_detail
{
enum ListResult
{
    // kSenderGone is kept apart from kNoneFired so that the search stops instead of trying the
    // next list.
    kNoneFired,
    kFired,
    kSenderGone,
};

ListResult EvaluateTransitionList(const StateMachineConstant& constant, const StateMachineInput& input,
                                  StateMachineOutput& output, StateMachineMemory& memory,
                                  StateMachineWorkspace& workspace, const TransitionList& list, UInt32 limit,
                                  float from, float to)
{
    // Tests the first limit transitions of the list over the time span from..to and starts the
    // first one that fires. On success the memory describes the new transition from its beginning.
    const ValueArrayConstant* table = workspace.m_ValuesConstant;
    for (UInt32 i = 0; i < limit && i < list.count; ++i)
    {
        const TransitionConstant* transition = list.transitions[i].Get();
        if (transition == nullptr)
            continue;
        const TransitionResult result = EvaluateTransition(*transition, from, to, table, input.m_Values);
        if (!result.fired)
            continue;
        // Skips a transition from the current state to itself unless it allows that, and does so
        // just outside a running transition. The raw destination is compared, so a way back
        // through a selector is not caught here.
        if (!transition->m_AllowSelf && !memory.m_InTransition &&
            transition->m_Destination == memory.m_CurrentStateIndex)
            continue;
        // A sender that goes away while the destination is resolved leaves everything as it was.
        const StateMachineMemory before = memory;
        ConsumeTriggers(transition->m_ConditionArray.Get(), transition->m_ConditionCount, table,
                        workspace.m_ConsumedTriggers, workspace.m_ConsumedTriggerCount);
        // Has to be read before the next line sets m_InTransition: a transition that fires during
        // another one is an interruption.
        memory.m_InInterruptedTransition = memory.m_InTransition;
        memory.m_InTransition = true;
        memory.m_TransitionType = kTransitionTypeRan;
        const UInt32 next = ResolveDestination(constant, input, memory, workspace, transition->m_Destination);
        if (IsSenderGone(input))
        {
            memory = before;
            return kSenderGone;
        }
        // Written after the sender check, so a resolution that was cut short does not leave a
        // half-started transition behind.
        memory.m_NextStateIndex = next;
        memory.m_TransitionIndex = i;
        memory.m_TransitionSourceStateIndex = list.sourceState;
        memory.m_TransitionDuration = transition->m_BlendDuration;
        memory.m_TransitionOffset = transition->m_DestinationOffset;
        memory.m_TransitionTime = 0.0F;
        memory.m_TransitionStartTime = transition->m_ExitTimeEnabled ? transition->m_ExitTime : to;
        // Marks a jump whose state id is 0. EvaluateState takes it up when it evaluates the next
        // state and starts that state at the destination offset.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_FixedDuration;
        workspace.m_Overshoot = result.overshoot;
        if (GotoStateInfo* jump = input.m_GotoState)
        {
            jump->m_StateID = 0;
            jump->m_NormalizedTime = transition->m_DestinationOffset;
            // The overshoot is a fraction of the current state and is turned into time here: 0.1
            // of a state lasting 2 gives 0.2. An endless state gives 0, since multiplying by
            // infinity would yield infinity or NaN.
            jump->m_TimeOffset =
                std::isinf(memory.m_CurrentStateDuration) ? 0.0F : result.overshoot * memory.m_CurrentStateDuration;
        }
        output.m_NextMessages = kStateMessagesOnEnter;
        return kFired;
    }
    return kNoneFired;
}
} // namespace state_machine_detail

// Goes through the lists in order of priority and returns true once a transition has started.
// False covers both no match and a sender that has gone.
bool SearchTransitions(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StateMachineWorkspace& workspace, float from, float to)
{
    const TransitionConstant* running = GetActiveTransition(constant, memory);
    TransitionListKind passes[3] = {kTransitionListAnyState, kTransitionListCurrent, kTransitionListNext};
    // Without a running transition the any-state list comes first and the current state's list
    // second; the third entry is left out.
    UInt32 passCount = 2;
    if (running != nullptr)
        passCount = GetInterruptionPasses(running->m_InterruptSource, passes);
    // With ordered interruption only what comes before the running transition may interrupt it.
    SInt32 ownPass = -1;
    TransitionListKind runningKind = kTransitionListAnyState;
    const bool ordered = running != nullptr && running->m_OrderedInterrupt;
    if (ordered)
    {
        runningKind = memory.m_TransitionSourceStateIndex == kNoStateIndex                ? kTransitionListAnyState
                      : memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex ? kTransitionListCurrent
                                                                                          : kTransitionListNext;
        // Negative when the running transition's own list is not among the passes; the ordering
        // then restricts nothing.
        ownPass = GetInterruptionPass(running->m_InterruptSource, runningKind);
    }
    for (UInt32 pass = 0; pass < passCount; ++pass)
    {
        // Lists after the running transition's own have lower priority and cannot interrupt it.
        if (ordered && ownPass >= 0 && SInt32(pass) > ownPass)
            break;
        const TransitionList list = ListOf(constant, passes[pass], memory);
        UInt32 limit = list.count;
        // Within its own list, just the transitions before the running one remain: for index 2,
        // those at 0 and 1. The kind kTransitionListNext covers any source other than the
        // any-state list and the current state, so the stored index need not belong to the list
        // being searched.
        if (ordered && SInt32(pass) == ownPass && runningKind != kTransitionListNext)
            limit = memory.m_TransitionIndex;
        float a = from;
        float b = to;
        if (passes[pass] == kTransitionListNext)
        {
            // The next state has its own clock, so the span is rebuilt backwards from its last
            // time: at 0.3 with a delta of 0.1, speed 1 and duration 2, it runs from 0.25 to 0.3.
            b = memory.m_NextStatePreviousTime;
            a = b - input.m_DeltaTime * input.m_Speed / memory.m_NextStateDuration;
        }
        const ListResult result = EvaluateTransitionList(constant, input, output, memory, workspace, list, limit, a, b);
        if (result == kFired)
            return true;
        if (result == kSenderGone)
            return false;
    }
    return false;
}

namespace state_machine_detail
{
// Receives the calls when the input has no playables, which saves a null check at each use.
IStatePlayables s_NoPlayables;

// Leaves value untouched on failure, so callers put the default into it first. Id 0 means that no
// parameter is bound.
bool ReadFloatParameter(const ValueArrayConstant* table, const ValueArray* values, UInt32 id, float& value)
{
    if (id == 0 || values == nullptr)
        return false;
    const SInt32 entry = FindValueIndex(table, id);
    if (entry < 0)
        return false;
    // The table entry holds the position within the array of its own type, which is then checked
    // against the count of that array.
    const UInt32 index = table->m_ValueArray.Get()[entry].m_Index;
    if (index >= values->m_FloatCount)
        return false;
    value = values->m_FloatValues.Get()[index];
    return true;
}

bool ReadBoolParameter(const ValueArrayConstant* table, const ValueArray* values, UInt32 id, bool& value)
{
    if (id == 0 || values == nullptr)
        return false;
    const SInt32 entry = FindValueIndex(table, id);
    if (entry < 0)
        return false;
    const UInt32 index = table->m_ValueArray.Get()[entry].m_Index;
    if (index >= values->m_BoolCount)
        return false;
    value = values->m_BoolValues.Get()[index];
    return true;
}

// Goes from motion set to tree index to tree. A negative index means that the state has no motion
// in this set.
const BlendTreeConstant* StateTree(const StateConstant& state, UInt32 motionSet)
{
    if (motionSet >= state.m_BlendTreeIndexCount || state.m_BlendTreeIndexArray.IsNull())
        return nullptr;
    const SInt32 index = state.m_BlendTreeIndexArray.Get()[motionSet];
    if (index < 0 || UInt32(index) >= state.m_BlendTreeCount || state.m_BlendTreeArray.IsNull())
        return nullptr;
    return state.m_BlendTreeArray.Get()[index].Get();
}

// Without a weight array each set counts fully, so the last set that has a tree hides the ones
// before it in the duration.
float MotionSetWeight(const StateMachineInput& input, UInt32 motionSet)
{
    return input.m_MotionSetWeights != nullptr ? input.m_MotionSetWeights[motionSet] : 1.0F;
}

// The state's motions weighed by the motion sets, their leaves handed to the state's playables.
float WeightedMotionDuration(const StateConstant& state, bool current, const StateMachineInput& input,
                             const StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const ValueArrayConstant* table = workspace.m_ValuesConstant;
    float cycleOffset = state.m_StateCycleOffset;
    ReadFloatParameter(table, input.m_Values, state.m_CycleOffsetParameterID, cycleOffset);
    // An offset from a parameter can be any number, so it is held to 0..1.
    cycleOffset = std::fmin(std::fmax(cycleOffset, 0.0F), 1.0F);
    bool mirror = state.m_StateMirror;
    ReadBoolParameter(table, input.m_Values, state.m_MirrorParameterID, mirror);
    IStatePlayables& playables = input.m_Playables != nullptr ? *input.m_Playables : s_NoPlayables;
    float duration = 0.0F;
    if (workspace.m_TreeOutput == nullptr || workspace.m_TreeWorkspace == nullptr)
        return duration;
    workspace.m_TreeInput.m_Values = table;
    workspace.m_TreeInput.m_ValueArray = input.m_Values;
    for (UInt32 u = 0; u < memory.m_MotionSetCount; ++u)
    {
        const BlendTreeConstant* tree = StateTree(state, u);
        if (tree == nullptr)
            continue;
        // The same tree output is reused for the next motion set, so its leaves and duration must
        // be taken before the loop goes on.
        EvaluateBlendTree(*tree, workspace.m_TreeInput, *workspace.m_TreeOutput, *workspace.m_TreeWorkspace,
                          input.m_ClipTable);
        // A mirrored state is shifted by half a cycle. The sum is not wrapped here: 0.7 becomes
        // 1.2.
        playables.FeedLeaves(current, u, *workspace.m_TreeOutput, state.m_StateSpeed, mirror,
                             cycleOffset + (mirror ? 0.5F : 0.0F));
        float k = 1.0F;
        // Later sets cover earlier ones by their weight, but those without a tree for this state
        // cover nothing. With weights 1 and 0.25 and durations 2 and 4, set 0 adds 0.75 * 2 = 1.5
        // and set 1 adds 0.25 * 4 = 1, in all 2.5.
        for (UInt32 v = u + 1; v < memory.m_MotionSetCount; ++v)
        {
            if (StateTree(state, v) != nullptr)
                k *= 1.0F - MotionSetWeight(input, v);
        }
        duration += k * MotionSetWeight(input, u) * workspace.m_TreeOutput->m_Duration;
    }
    return duration;
}

// Advances the current or next state; restart: a scripted jump started this frame.
void EvaluateState(const StateConstant& state, bool current, bool restart, const StateMachineInput& input,
                   StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // A state without motion has no length; 1 takes its place, so that the division below works
    // and the time still advances.
    float raw = WeightedMotionDuration(state, current, input, memory, workspace);
    if (raw == 0.0F)
        raw = 1.0F;
    float g = 1.0F;
    ReadFloatParameter(workspace.m_ValuesConstant, input.m_Values, state.m_SpeedParameterID, g);
    // The sign of the state's own speed is dropped here, while the playables get it with the
    // leaves. A negative speed parameter remains and makes the time run backwards.
    const float h = input.m_Speed * g * std::fabs(state.m_StateSpeed);
    // For raw = 2, input speed 1, parameter 0.5 and state speed -2, h is 1 and the duration 2; a
    // delta time of 0.1 then moves the normalised time by 0.05. A speed of 0 gives an endless
    // state that stands still.
    const float duration = h == 0.0F ? INFINITY : raw / std::fabs(h);
    const float delta = h * input.m_DeltaTime / raw;
    float& previousSlot = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = g;
    (current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;
    GotoStateInfo* jump = input.m_GotoState;
    float time;
    float previous;
    // A transition fired and left its start in the jump with id 0. The carried time is divided by
    // this state's duration: 0.2 left over in a state lasting 0.5 starts it 0.4 further on.
    if (memory.m_ActiveGotoState && jump != nullptr && jump->m_StateID == 0)
    {
        time = jump->m_NormalizedTime + (std::isinf(duration) ? 0.0F : jump->m_TimeOffset / duration);
        previous = time - delta;
        // Cleared so that the following frames advance normally instead of starting the state
        // again.
        memory.m_ActiveGotoState = false;
        jump->m_TimeOffset = 0.0F;
    }
    else if (restart && jump != nullptr)
    {
        // EvaluateStateMachine has already put the jump's start time into the next state's slot,
        // so just the carried offset is added and not this frame's delta.
        time = (std::isinf(duration) ? 0.0F : jump->m_TimeOffset / duration) + memory.m_NextStatePreviousTime;
        previous = time - delta;
        jump->m_TimeOffset = 0.0F;
    }
    else
    {
        // The time keeps counting past 1 and is not wrapped here.
        previous = previousSlot;
        time = previous + delta;
    }
    IStatePlayables& playables = input.m_Playables != nullptr ? *input.m_Playables : s_NoPlayables;
    playables.FeedTimes(current, time, previous, duration, g);
    previousSlot = time;
}
} // namespace state_machine_detail

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    IStatePlayables& playables = input.m_Playables != nullptr ? *input.m_Playables : s_NoPlayables;
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    output.m_Interrupted = false;
    // Without states there is nothing to play, so the motion sets get weight 0 and the playables
    // are not called.
    if (constant.m_StateCount == 0)
    {
        for (UInt32 u = 0; autoWeights != nullptr && u < memory.m_MotionSetCount; ++u)
            autoWeights[u] = 0.0F;
        return;
    }
    output.m_CurrentMessages = kStateMessageNone;
    output.m_NextMessages = kStateMessageNone;
    playables.MarkClipMessages(true, kStateMessageNone);
    playables.MarkClipMessages(false, kStateMessageNone);
    // Carries out the switch recorded when a transition ended in the frame before. It has to
    // precede the check for current playables, which would otherwise see those of the state that
    // was left.
    if (memory.m_PromotePending)
    {
        playables.PromoteNextStatePlayables();
        memory.m_PromotePending = false;
    }
    if (!playables.HasStatePlayables(true))
        playables.BuildStatePlayables(true);
    // Full weight for the current state is the starting point; a running transition overwrites it
    // further down.
    for (UInt32 u = 0; u < memory.m_MotionSetCount; ++u)
        playables.SetLayerWeights(u, 1.0F, 0.0F);
    // Taken before EvaluateState moves the time on, so the search below gets the span covered in
    // this frame.
    const float before = memory.m_CurrentStatePreviousTime;
    const StateConstant* currentState = StateAt(constant, memory.m_CurrentStateIndex);
    // After an interruption the captured blend plays on the current side, so the state itself is
    // not advanced.
    if (!memory.m_InInterruptedTransition && currentState != nullptr)
    {
        EvaluateState(*currentState, true, false, input, memory, workspace);
        output.m_OutputFlag = currentState->m_OutputFlag;
    }
    for (UInt32 u = 0; autoWeights != nullptr && u < memory.m_MotionSetCount; ++u)
        autoWeights[u] = (memory.m_InInterruptedTransition || playables.CountActiveInputs(u, true) != 0) ? 1.0F : 0.0F;

    // A scripted jump; one to an unknown id waits for a later frame.
    const bool wasInTransition = memory.m_InTransition;
    // Remembered now because a jump or a fired transition overwrites the fields it is looked up
    // by.
    const TransitionConstant* runningAtStart = GetActiveTransition(constant, memory);
    bool jumped = false;
    GotoStateInfo* jump = input.m_GotoState;
    if (memory.m_ActiveGotoState && jump != nullptr && jump->m_StateID != 0)
    {
        const SInt32 target = FindStateIndex(constant, jump->m_StateID);
        // The flag m_ActiveGotoState is cleared just when the state is found, which is what keeps
        // an unknown id waiting.
        if (target >= 0)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = UInt32(target);
            // No list entry belongs to a jump, so GetActiveTransition gives null for it and
            // m_InDynamicTransition tells it apart.
            memory.m_TransitionIndex = kNoStateIndex;
            memory.m_TransitionSourceStateIndex = kNoStateIndex;
            memory.m_TransitionDuration = jump->m_Duration;
            memory.m_TransitionOffset = jump->m_NormalizedTime;
            memory.m_TransitionTime = jump->m_Time;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            // The next state starts at the requested time plus the part of the transition that is
            // skipped.
            memory.m_NextStatePreviousTime = jump->m_NormalizedTime + jump->m_Time;
            memory.m_FixedTransition = jump->m_FixedDuration;
            output.m_Interrupted = wasInTransition;
            output.m_NextMessages = kStateMessagesOnEnter;
            jumped = true;
        }
    }
    // A null sender ends the frame here, before transitions are searched or advanced.
    if (input.m_MessageSender == nullptr)
        return;
    bool fired = false;
    workspace.m_Overshoot = 0.0F;
    // A transition started by a jump is not interrupted by listed transitions; another jump can
    // still replace it.
    if (!memory.m_InDynamicTransition && !jumped)
        fired =
            SearchTransitions(constant, input, output, memory, workspace, before, memory.m_CurrentStatePreviousTime);
    if (IsSenderGone(input))
        return;
    if ((fired || jumped) && wasInTransition)
    {
        // The blend on display has to be captured before the next state's playables are rebuilt
        // below.
        playables.CaptureInterruptedBlend();
        memory.m_InInterruptedTransition = true;
    }
    if (!memory.m_InTransition)
        return;

    // Advancing the transition.
    if (fired || jumped || !playables.HasStatePlayables(false))
        playables.BuildStatePlayables(false);
    // Fixed transitions measure their duration in time, the others in lengths of the current
    // state. With delta 0.1, a current state lasting 2 and a transition duration of 0.25, the
    // transition advances by 0.4 when fixed and by 0.05 / 0.25 = 0.2 otherwise.
    const bool fixed = memory.m_FixedTransition || (runningAtStart != nullptr && runningAtStart->m_FixedDuration);
    const float base = fixed ? 1.0F : (memory.m_CurrentStateDuration == 0.0F ? 1.0F : memory.m_CurrentStateDuration);
    // A transition that has just fired advances by its overshoot instead of the whole frame, since
    // it began partway through.
    const float step = fired ? 0.0F : input.m_DeltaTime * input.m_Speed / base;
    float overshoot = fired ? workspace.m_Overshoot : 0.0F;
    // The overshoot is a fraction of the current state, so a fixed transition needs it converted
    // to time.
    if (fired && fixed)
        overshoot *= std::isinf(memory.m_CurrentStateDuration) ? 1.0F : memory.m_CurrentStateDuration;
    // A duration of 0 completes the transition in this very frame and avoids the division.
    memory.m_TransitionTime +=
        memory.m_TransitionDuration == 0.0F ? 1.0F : (step + overshoot) / memory.m_TransitionDuration;
    if (const StateConstant* nextState = StateAt(constant, memory.m_NextStateIndex))
    {
        // Passing jumped selects the restart path, which starts from the stored time instead of
        // advancing it.
        EvaluateState(*nextState, false, jumped, input, memory, workspace);
        output.m_OutputFlag = output.m_OutputFlag || nextState->m_OutputFlag;
    }
    if (fired || jumped)
        playables.MarkClipMessages(false, kStateMessagesOnEnter);
    // The transition time may run past 1 in its last frame, but the weights must not.
    const float w = std::fmin(std::fmax(memory.m_TransitionTime, 0.0F), 1.0F);
    for (UInt32 u = 0; u < memory.m_MotionSetCount; ++u)
    {
        // A set with motion on one side alone fades as a whole through its automatic weight, while
        // its layer mix stays fully on the active side. With motion on both sides, or on neither,
        // the two layers cross-fade and the automatic weight from above is kept. At w = 0.25, a
        // set active in the next state alone gets weight 0.25 and a set active in the current
        // state alone gets 0.75.
        const bool currentActive = playables.CountActiveInputs(u, true) != 0;
        const bool nextActive = playables.CountActiveInputs(u, false) != 0;
        if (nextActive && !currentActive)
        {
            if (autoWeights != nullptr)
                autoWeights[u] = w;
            playables.SetLayerWeights(u, 0.0F, 1.0F);
        }
        else if (nextActive || !currentActive)
            playables.SetLayerWeights(u, 1.0F - w, w);
        else
        {
            if (autoWeights != nullptr)
                autoWeights[u] = 1.0F - w;
            playables.SetLayerWeights(u, 1.0F, 0.0F);
        }
    }
    if (memory.m_TransitionTime < 1.0F)
        return;
    // The exit fields copy the state being left, so this must happen before the current fields are
    // overwritten below.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
    output.m_CurrentMessages = kStateMessagesOnExit;
    playables.MarkClipMessages(true, kStateMessagesOnExit);
    memory.m_InTransition = false;
    memory.m_InInterruptedTransition = false;
    memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0.0F;
    memory.m_TransitionOffset = 0.0F;
    memory.m_TransitionIndex = kNoStateIndex;
    memory.m_TransitionSourceStateIndex = kNoStateIndex;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    // The next state continues from the time it has reached, so the switch causes no jump in its
    // motion.
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    // The playables are still on the next side; the following frame moves them over before it
    // evaluates the new current state.
    memory.m_PromotePending = true;
}
} // namespace kinovar

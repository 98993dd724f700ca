#include "Runtime/Kinovar/StateMachine.h"

#include <cmath>
#include <new>

namespace kinovar
{
namespace state_machine_detail
{
const StateConstant* StateAt(const StateMachineConstant& constant, UInt32 index)
{
    if (index >= constant.m_StateCount || constant.m_StateArray.IsNull())
        return nullptr;
    return constant.m_StateArray.Get()[index].Get();
}

struct TransitionList
{
    const OffsetPtr<TransitionConstant>* transitions = nullptr;
    UInt32 count = 0;
    UInt32 sourceState = kNoStateIndex; // kNoStateIndex for the any-state list
};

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
        if (weights == nullptr)
            memory->m_MotionSetCount = 0;
        for (UInt32 i = 0; i < memory->m_MotionSetCount; ++i)
            weights[i] = 0.0F;
        memory->m_MotionSetAutoWeightArray = weights;
    }
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    memory->m_NextStateIndex = 0;
    memory->m_ExitStateIndex = 0;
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
    allocator.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineOutput), alignof(StateMachineOutput));
    if (block == nullptr)
        return nullptr;
    StateMachineOutput* output = new (block) StateMachineOutput();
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
                                                   memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineWorkspace), alignof(StateMachineWorkspace));
    if (block == nullptr)
        return nullptr;
    StateMachineWorkspace* workspace = new (block) StateMachineWorkspace();
    workspace->m_ValuesConstant = values;
    workspace->m_ConsumedTriggerCount = 0;
    workspace->m_ConsumedTriggers = nullptr;
    workspace->m_Overshoot = 0.0F;
    if (boolCount != 0)
    {
        workspace->m_ConsumedTriggers = static_cast<UInt8*>(allocator.Allocate(boolCount, 1));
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
    if (workspace->m_ConsumedTriggers != nullptr)
        allocator.Deallocate(workspace->m_ConsumedTriggers);
    allocator.Deallocate(workspace);
}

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

bool IsSenderGone(const StateMachineInput& input)
{
    return input.m_MessageSender != nullptr && !input.m_MessageSender->IsValid();
}

const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (!memory.m_InTransition || memory.m_TransitionIndex == kNoStateIndex)
        return nullptr;
    TransitionList list;
    if (memory.m_TransitionSourceStateIndex == kNoStateIndex)
        list = ListOf(constant, kTransitionListAnyState, memory);
    else if (const StateConstant* state = StateAt(constant, memory.m_TransitionSourceStateIndex))
    {
        list.transitions = state->m_TransitionArray.Get();
        list.count = list.transitions != nullptr ? state->m_TransitionCount : 0;
    }
    if (memory.m_TransitionIndex >= list.count)
        return nullptr;
    return list.transitions[memory.m_TransitionIndex].Get();
}

UInt32 ResolveDestination(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace, UInt32 destination)
{
    const ValueArrayConstant* table = workspace.m_ValuesConstant;
    // Each pass through a selector moves on; more passes than selectors can only be a cycle.
    for (UInt32 step = 0; step <= constant.m_SelectorCount; ++step)
    {
        if (destination == kNoStateIndex || IsSenderGone(input))
            return 0;
        if (destination < kSelectorDestinationBase)
            return destination < constant.m_StateCount ? destination : 0;
        const UInt32 selectorIndex = destination - kSelectorDestinationBase;
        const SelectorStateConstant* selector =
            selectorIndex < constant.m_SelectorCount && !constant.m_SelectorArray.IsNull()
                ? constant.m_SelectorArray.Get()[selectorIndex].Get()
                : nullptr;
        if (selector == nullptr)
            return 0;
        memory.m_TransitionType |= selector->m_IsEntry ? kTransitionTypeThroughEntry : kTransitionTypeThroughExit;
        if (input.m_MessageSender != nullptr && input.m_MessageSender->IsReady())
            input.m_MessageSender->SendStateMachineMessage(selector->m_IsEntry ? kStateMachineMessageEnter
                                                                               : kStateMachineMessageExit,
                                                           selector->m_MessageID, input.m_LayerIndex);
        if (IsSenderGone(input))
            return 0;
        const OffsetPtr<SelectorTransitionConstant>* transitions = selector->m_TransitionArray.Get();
        bool found = false;
        for (UInt32 i = 0; transitions != nullptr && i < selector->m_TransitionCount; ++i)
        {
            const SelectorTransitionConstant* transition = transitions[i].Get();
            if (transition == nullptr || !EvaluateConditions(transition->m_ConditionArray.Get(),
                                                             transition->m_ConditionCount, table, input.m_Values))
                continue;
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
    kNoneFired,
    kFired,
    kSenderGone,
};

ListResult EvaluateTransitionList(const StateMachineConstant& constant, const StateMachineInput& input,
                                  StateMachineOutput& output, StateMachineMemory& memory,
                                  StateMachineWorkspace& workspace, const TransitionList& list, UInt32 limit,
                                  float from, float to)
{
    const ValueArrayConstant* table = workspace.m_ValuesConstant;
    for (UInt32 i = 0; i < limit && i < list.count; ++i)
    {
        const TransitionConstant* transition = list.transitions[i].Get();
        if (transition == nullptr)
            continue;
        const TransitionResult result = EvaluateTransition(*transition, from, to, table, input.m_Values);
        if (!result.fired)
            continue;
        if (!transition->m_AllowSelf && !memory.m_InTransition &&
            transition->m_Destination == memory.m_CurrentStateIndex)
            continue;
        // A sender that goes away while the destination is resolved leaves everything as it was.
        const StateMachineMemory before = memory;
        ConsumeTriggers(transition->m_ConditionArray.Get(), transition->m_ConditionCount, table,
                        workspace.m_ConsumedTriggers, workspace.m_ConsumedTriggerCount);
        memory.m_InInterruptedTransition = memory.m_InTransition;
        memory.m_InTransition = true;
        memory.m_TransitionType = kTransitionTypeRan;
        const UInt32 next = ResolveDestination(constant, input, memory, workspace, transition->m_Destination);
        if (IsSenderGone(input))
        {
            memory = before;
            return kSenderGone;
        }
        memory.m_NextStateIndex = next;
        memory.m_TransitionIndex = i;
        memory.m_TransitionSourceStateIndex = list.sourceState;
        memory.m_TransitionDuration = transition->m_BlendDuration;
        memory.m_TransitionOffset = transition->m_DestinationOffset;
        memory.m_TransitionTime = 0.0F;
        memory.m_TransitionStartTime = transition->m_ExitTimeEnabled ? transition->m_ExitTime : to;
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_FixedDuration;
        workspace.m_Overshoot = result.overshoot;
        if (GotoStateInfo* jump = input.m_GotoState)
        {
            jump->m_StateID = 0;
            jump->m_NormalizedTime = transition->m_DestinationOffset;
            jump->m_TimeOffset =
                std::isinf(memory.m_CurrentStateDuration) ? 0.0F : result.overshoot * memory.m_CurrentStateDuration;
        }
        output.m_NextMessages = kStateMessagesOnEnter;
        return kFired;
    }
    return kNoneFired;
}
} // namespace state_machine_detail

bool SearchTransitions(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StateMachineWorkspace& workspace, float from, float to)
{
    const TransitionConstant* running = GetActiveTransition(constant, memory);
    TransitionListKind passes[3] = {kTransitionListAnyState, kTransitionListCurrent, kTransitionListNext};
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
        ownPass = GetInterruptionPass(running->m_InterruptSource, runningKind);
    }
    for (UInt32 pass = 0; pass < passCount; ++pass)
    {
        if (ordered && ownPass >= 0 && SInt32(pass) > ownPass)
            break;
        const TransitionList list = ListOf(constant, passes[pass], memory);
        UInt32 limit = list.count;
        if (ordered && SInt32(pass) == ownPass && runningKind != kTransitionListNext)
            limit = memory.m_TransitionIndex;
        float a = from;
        float b = to;
        if (passes[pass] == kTransitionListNext)
        {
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
} // namespace kinovar

#pragma once
// The transition tests of a state machine: when a transition's exit time is crossed in a frame's
// window of normalised time, whether its conditions hold for the controller's parameters, which
// triggers a firing transition consumes, and which search pass holds a running transition for its
// interruption source. The frame evaluation of the state machine runs these for its lists.
//
//   TransitionResult result = EvaluateTransition(transition, 1.7F, 2.1F, table, values);
//   if (result.fired) ConsumeTriggers(transition.m_ConditionArray.Get(), transition.m_ConditionCount,
//                                     table, values, consumed, consumedCount);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/OffsetPtr.h"
#include "Runtime/Kinovar/ValueArray.h"

namespace kinovar
{
enum ConditionMode : UInt32
{
    kCondTrue = 1,
    kCondFalse = 2,
    kCondGreater = 3,
    kCondLess = 4,
    kCondEqual = 6,
    kCondNotEqual = 7,
};

enum InterruptSource : UInt32
{
    kInterruptByNone = 0,
    kInterruptByCurrent = 1,
    kInterruptByNext = 2,
    kInterruptByCurrentThenNext = 3,
    kInterruptByNextThenCurrent = 4,
};

// Where a transition list comes from: the any-state list, the current state's, the next state's.
enum TransitionListKind
{
    kTransitionListAnyState = 0,
    kTransitionListCurrent = 1,
    kTransitionListNext = 2,
};

// Destinations at or above this are selectors (entry and exit nodes of nested machines).
constexpr UInt32 kSelectorDestinationBase = 30000;

struct ConditionConstant
{
    UInt32 m_Mode;
    UInt32 m_ParameterID;
    float m_Threshold;
};

struct TransitionConstant
{
    UInt32 m_ConditionCount;
    OffsetPtr<ConditionConstant> m_ConditionArray;
    UInt32 m_Destination;
    UInt32 m_FullPathID;
    UInt32 m_ID;
    UInt32 m_UserID;
    float m_BlendDuration;
    float m_DestinationOffset;
    float m_ExitTime;
    bool m_ExitTimeEnabled;
    bool m_FixedDuration;
    UInt32 m_InterruptSource;
    bool m_OrderedInterrupt;
    bool m_AllowSelf;
};

struct SelectorTransitionConstant
{
    UInt32 m_Destination;
    UInt32 m_ConditionCount;
    OffsetPtr<ConditionConstant> m_ConditionArray;
};

struct SelectorStateConstant
{
    UInt32 m_TransitionCount;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionArray;
    UInt32 m_MessageID;
    bool m_IsEntry;
};

struct TransitionResult
{
    bool fired = false;
    // How far past the exit time the window ended (normalised time of the source state).
    float overshoot = 0.0F;
};

// Whether the condition holds for the parameter's value (false for a missing parameter and for the
// modes a parameter of its type does not answer).
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* table, const ValueArray* values);
// All conditions hold (true for none).
bool EvaluateConditions(const ConditionConstant* conditions, UInt32 count, const ValueArrayConstant* table,
                        const ValueArray* values);
// Whether the transition fires in the window (from, to] of the source state's normalised time: its
// exit time crossed (when enabled) and all its conditions holding. A transition with neither never
// fires.
TransitionResult EvaluateTransition(const TransitionConstant& transition, float from, float to,
                                    const ValueArrayConstant* table, const ValueArray* values);
// Marks the trigger parameters the true-conditions use: one byte per bool value slot (triggers are
// stored as bools), bounded by the array's count.
void ConsumeTriggers(const ConditionConstant* conditions, UInt32 count, const ValueArrayConstant* table,
                     UInt8* consumed, UInt32 consumedCount);
// The search passes of a running transition's interruption source, in order (the any-state pass
// first); 0 passes for kInterruptByNone and unknown sources.
UInt32 GetInterruptionPasses(UInt32 interruptSource, TransitionListKind passes[3]);
// The pass that holds a transition of the source kind, 0 for the any-state pass, -1 when the
// interruption source lists no such pass.
SInt32 GetInterruptionPass(UInt32 interruptSource, TransitionListKind sourceKind);
} // namespace kinovar

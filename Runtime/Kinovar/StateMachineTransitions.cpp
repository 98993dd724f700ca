/*
 * Decides whether a transition fires, which triggers it uses up and which lists may interrupt it.
 * A caller evaluates a transition over a time window first and consumes triggers once it has
 * fired, since evaluation itself changes nothing. No state is kept here; parameters come as a
 * table that maps IDs to typed slots plus the array holding the values.
 */
#include "Runtime/Kinovar/StateMachineTransitions.h"

#include <cmath>

namespace kinovar
{
// The ID finds a table entry, whose type picks the value array and whose index picks the slot.
// Whatever cannot be resolved is false, so a missing parameter fails kCondFalse and kCondNotEqual
// too.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* table, const ValueArray* values)
{
    const SInt32 entry = FindValueIndex(table, condition.m_ParameterID);
    if (entry < 0 || values == nullptr)
        return false;
    const ValueConstant& value = table->m_ValueArray.Get()[entry];
    switch (value.m_Type)
    {
        case kBoolType:
        case kTriggerType:
        {
            if (value.m_Index >= values->m_BoolCount)
                return false;
            const bool on = values->m_BoolValues.Get()[value.m_Index];
            return condition.m_Mode == kCondTrue ? on : condition.m_Mode == kCondFalse ? !on : false;
        }
        case kIntType:
        {
            if (value.m_Index >= values->m_IntCount)
                return false;
            // Thresholds are floats, so the integer is compared as one: 3 is greater than 2.5.
            const float number = float(values->m_IntValues.Get()[value.m_Index]);
            switch (condition.m_Mode)
            {
                case kCondEqual: return number == condition.m_Threshold;
                case kCondNotEqual: return number != condition.m_Threshold;
                case kCondGreater: return number > condition.m_Threshold;
                case kCondLess: return number < condition.m_Threshold;
                default: return false;
            }
        }
        case kFloatType:
        {
            if (value.m_Index >= values->m_FloatCount)
                return false;
            const float number = values->m_FloatValues.Get()[value.m_Index];
            if (condition.m_Mode == kCondGreater)
                return number > condition.m_Threshold;
            if (condition.m_Mode == kCondLess)
                return number < condition.m_Threshold;
            return false;
        }
        default: return false;
    }
}

bool EvaluateConditions(const ConditionConstant* conditions, UInt32 count, const ValueArrayConstant* table,
                        const ValueArray* values)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        if (conditions == nullptr || !EvaluateCondition(conditions[i], table, values))
            return false;
    }
    return true;
}

TransitionResult EvaluateTransition(const TransitionConstant& transition, float from, float to,
                                    const ValueArrayConstant* table, const ValueArray* values)
{
    TransitionResult result;
    // Needed because an empty condition list counts as holding; without this the transition would
    // fire at once.
    if (!transition.m_ExitTimeEnabled && transition.m_ConditionCount == 0)
        return result;
    if (transition.m_ExitTimeEnabled)
    {
        const float e = transition.m_ExitTime;
        // Up to 1 the exit time recurs in every loop, so only fractions are compared. Above 1 it
        // names one point on the whole time line: 2.5 fires between 2.4 and 2.6 but not between
        // 3.4 and 3.6.
        if (e <= 1.0F)
        {
            const float fa = from - std::trunc(from);
            const float fb = to - std::trunc(to);
            // The state looped within the window when the fraction went down.
            const bool looped = fa > fb;
            // The window is seen from both sides of the loop. From 1.7 to 2.1 the fractions are
            // 0.7 and 0.1, giving -0.3 to 0.1 after the loop and 0.7 to 1.1 before it. An exit
            // time of 0.75 lies in the second, with overshoot 1.1 - 0.75 = 0.35.
            const float faWrapped = looped ? fa - 1.0F : fa;
            const float fbWrapped = looped ? fb + 1.0F : fb;
            if (faWrapped < e && e <= fb)
                result.overshoot = fb - e;
            else if (fa < e && e <= fbWrapped)
                result.overshoot = fbWrapped - e;
            else
                return result;
        }
        else if (from < e && e <= to)
            result.overshoot = to - e;
        else
            return result;
    }
    if (!EvaluateConditions(transition.m_ConditionArray.Get(), transition.m_ConditionCount, table, values))
    {
        result.overshoot = 0.0F;
        return result;
    }
    result.fired = true;
    return result;
}

void ConsumeTriggers(const ConditionConstant* conditions, UInt32 count, const ValueArrayConstant* table,
                     UInt8* consumed, UInt32 consumedCount)
{
    for (UInt32 i = 0; conditions != nullptr && i < count; ++i)
    {
        if (conditions[i].m_Mode != kCondTrue)
            continue;
        const SInt32 entry = FindValueIndex(table, conditions[i].m_ParameterID);
        if (entry < 0)
            continue;
        const ValueConstant& value = table->m_ValueArray.Get()[entry];
        // Bools share these slots with triggers, so the type is checked to leave them alone. Bytes
        // are set and not cleared here, so marks from several calls add up.
        if (value.m_Type == kTriggerType && value.m_Index < consumedCount && consumed != nullptr)
            consumed[value.m_Index] = 1;
    }
}

UInt32 GetInterruptionPasses(UInt32 interruptSource, TransitionListKind passes[3])
{
    // Written even when 0 is returned, so callers must go by the count.
    passes[0] = kTransitionListAnyState;
    switch (interruptSource)
    {
        case kInterruptByCurrent: passes[1] = kTransitionListCurrent; return 2;
        case kInterruptByNext: passes[1] = kTransitionListNext; return 2;
        case kInterruptByCurrentThenNext:
            passes[1] = kTransitionListCurrent;
            passes[2] = kTransitionListNext;
            return 3;
        case kInterruptByNextThenCurrent:
            passes[1] = kTransitionListNext;
            passes[2] = kTransitionListCurrent;
            return 3;
        default: return 0;
    }
}

SInt32 GetInterruptionPass(UInt32 interruptSource, TransitionListKind sourceKind)
{
    TransitionListKind passes[3];
    const UInt32 count = GetInterruptionPasses(interruptSource, passes);
    for (UInt32 i = 0; i < count; ++i)
    {
        if (passes[i] == sourceKind)
            return SInt32(i);
    }
    return -1;
}
} // namespace kinovar

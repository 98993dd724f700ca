/*
 * Checks the transition functions one at a time, without a running state machine. The fixture
 * holds one parameter of each type, and its helpers build a condition or transition and pass it on
 * with the table and values. The larger tests walk a list of cases, each with its input and
 * expected answer, and put the case into the trace so a failure can be told from its neighbours.
 * Interruption passes depend on no parameters, so they are tested without the fixture.
 */
#include "Runtime/Kinovar/StateMachineTransitions.h"

#include "Runtime/Kinovar/BuiltinValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace StateMachineTransitionsTests
{
using namespace kinovar;

UInt32 Id(const char* name)
{
    return UInt32(StringToHash(name));
}

// Parameters "flag" (bool), "jump" (trigger), "count" (int 3) and "speed" (float 3).
class Transitions : public ::testing::Test
{
protected:
    Transitions()
    {
        m_Table = CreateValueArrayConstant(kLastType, 4, m_Heap);
        // The index counts within the storage of the entry's type. "jump" is in slot 1 because it
        // shares the bool storage with "flag", while "count" and "speed" each have slot 0 of their
        // own array.
        const struct
        {
            const char* name;
            UInt32 type;
            UInt32 index;
        } entries[] = {
            {"flag", kBoolType, 0}, {"jump", kTriggerType, 1}, {"count", kIntType, 0}, {"speed", kFloatType, 0}};
        for (UInt32 i = 0; i < 4; ++i)
        {
            ValueConstant& entry = m_Table->m_ValueArray.Get()[i];
            entry.m_ID = Id(entries[i].name);
            entry.m_Type = entries[i].type;
            entry.m_Index = entries[i].index;
        }
        m_Values = CreateValueArray(m_Table, m_Heap);
        // Both numbers are 3, so a case that differs between "count" and "speed" shows the effect
        // of the type alone.
        m_Values->m_IntValues.Get()[0] = 3;
        m_Values->m_FloatValues.Get()[0] = 3.0F;
    }
    ~Transitions() override
    {
        DestroyValueArray(m_Values, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }
    bool Holds(UInt32 mode, const char* parameter, float threshold = 0.0F) const
    {
        return EvaluateCondition(ConditionConstant{mode, Id(parameter), threshold}, m_Table, m_Values);
    }
    TransitionResult Evaluate(TransitionConstant& transition, std::vector<ConditionConstant> conditions, float from,
                              float to)
    {
        // The transition keeps a pointer into this vector, so the conditions must outlive the
        // call. The next call replaces them, which is why the pointer and count are set every
        // time.
        m_Conditions = std::move(conditions);
        transition.m_ConditionCount = UInt32(m_Conditions.size());
        transition.m_ConditionArray = m_Conditions.empty() ? nullptr : m_Conditions.data();
        return EvaluateTransition(transition, from, to, m_Table, m_Values);
    }
    static TransitionConstant ExitTime(float exitTime)
    {
        // Zeroed first, so the count is 0 and the exit time is the sole gate until conditions are
        // added.
        TransitionConstant transition{};
        transition.m_ExitTime = exitTime;
        transition.m_ExitTimeEnabled = true;
        return transition;
    }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Table = nullptr;
    ValueArray* m_Values = nullptr;
    std::vector<ConditionConstant> m_Conditions;
};

TEST_F(Transitions, ConditionsAnswerByTheParameterType)
{
    m_Values->m_BoolValues.Get()[0] = true;
    // "speed" is exactly 3 and still fails kCondEqual, since floats answer just greater and less.
    // Modes 0, 5 and 8 match no enumerator, and "jump" starts unset.
    struct Case
    {
        UInt32 mode;
        const char* parameter;
        float threshold;
        bool holds;
    } cases[] = {
        {kCondTrue, "flag", 0, true},
        {kCondFalse, "flag", 0, false},
        {kCondGreater, "flag", 0, false},
        {kCondTrue, "jump", 0, false},
        {kCondFalse, "jump", 0, true},
        {kCondEqual, "count", 3.0F, true},
        {kCondNotEqual, "count", 3.0F, false},
        {kCondGreater, "count", 2.5F, true},
        {kCondLess, "count", 2.5F, false},
        {kCondEqual, "speed", 3.0F, false},
        {kCondNotEqual, "speed", 1.0F, false},
        {kCondGreater, "speed", 2.0F, true},
        {kCondLess, "speed", 4.0F, true},
        {5, "count", 3.0F, false},
        {8, "count", 3.0F, false},
        {0, "flag", 0, false},
        {kCondTrue, "missing", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.holds, Holds(c.mode, c.parameter, c.threshold));
    }
}

TEST_F(Transitions, AnExitTimeFiresWhereTheWindowCrossesItWithItsOvershoot)
{
    // For 0.75 the fractions count: 2.75 to 2.9 does not fire because the window excludes its
    // start. For 2.5 whole times count, so 3.4 to 3.6 does not fire though its fractions straddle
    // 0.5.
    struct Case
    {
        float exitTime;
        float from;
        float to;
        bool fires;
        float overshoot;
    } cases[] = {
        {0.75F, 1.7F, 2.1F, true, 0.35F}, // the state looped: fractions 0.7 and 0.1
        {0.75F, 0.5F, 0.8F, true, 0.05F}, {0.75F, 0.8F, 0.9F, false, 0.0F}, {0.75F, 2.75F, 2.9F, false, 0.0F},
        {2.5F, 2.4F, 2.6F, true, 0.1F},   {2.5F, 3.4F, 3.6F, false, 0.0F},  {2.5F, 2.5F, 2.6F, false, 0.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        TransitionConstant transition = ExitTime(c.exitTime);
        const TransitionResult result = Evaluate(transition, {}, c.from, c.to);
        EXPECT_EQ(c.fires, result.fired);
        EXPECT_NEAR(c.overshoot, result.overshoot, 1e-5);
    }
}

TEST_F(Transitions, ConditionsGateTheTransitionAndNeitherExitTimeNorConditionsNeverFires)
{
    TransitionConstant plain{};
    EXPECT_FALSE(Evaluate(plain, {}, 0.0F, 5.0F).fired);
    EXPECT_TRUE(Evaluate(plain, {{kCondGreater, Id("speed"), 1.0F}}, 0.0F, 0.1F).fired);
    // "speed" still holds, but one unset trigger is enough to stop the transition.
    EXPECT_FALSE(Evaluate(plain, {{kCondGreater, Id("speed"), 1.0F}, {kCondTrue, Id("jump"), 0}}, 0.0F, 0.1F).fired);
    TransitionConstant timed = ExitTime(0.5F);
    // The exit time is crossed both times; only the flag decides.
    EXPECT_FALSE(Evaluate(timed, {{kCondTrue, Id("flag"), 0}}, 0.4F, 0.6F).fired);
    m_Values->m_BoolValues.Get()[0] = true;
    EXPECT_TRUE(Evaluate(timed, {{kCondTrue, Id("flag"), 0}}, 0.4F, 0.6F).fired);
}

TEST_F(Transitions, AFiringTransitionConsumesItsTriggersButNotItsBools)
{
    const ConditionConstant conditions[] = {{kCondTrue, Id("flag"), 0},
                                            {kCondTrue, Id("jump"), 0},
                                            {kCondFalse, Id("jump"), 0},
                                            {kCondTrue, Id("missing"), 0}};
    UInt8 consumed[2] = {0, 0};
    ConsumeTriggers(conditions, 4, m_Table, consumed, 2);
    EXPECT_EQ(0, consumed[0]);
    EXPECT_EQ(1, consumed[1]);
    // With room for one byte, slot 1 of "jump" lies outside and must be skipped, not written past
    // the end.
    UInt8 small[1] = {0};
    ConsumeTriggers(conditions, 4, m_Table, small, 1);
    EXPECT_EQ(0, small[0]);
}

TEST(TransitionInterruption, ThePassesOfEachInterruptionSource)
{
    // Each number is the position of that list in the search order, -1 when it is not searched.
    // Source 9 is no known value and behaves like kInterruptByNone.
    struct Case
    {
        UInt32 source;
        SInt32 anyState;
        SInt32 current;
        SInt32 next;
    } cases[] = {
        {kInterruptByNone, -1, -1, -1},         {kInterruptByCurrent, 0, 1, -1},        {kInterruptByNext, 0, -1, 1},
        {kInterruptByCurrentThenNext, 0, 1, 2}, {kInterruptByNextThenCurrent, 0, 2, 1}, {9, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(c.anyState, GetInterruptionPass(c.source, kTransitionListAnyState));
        EXPECT_EQ(c.current, GetInterruptionPass(c.source, kTransitionListCurrent));
        EXPECT_EQ(c.next, GetInterruptionPass(c.source, kTransitionListNext));
    }
    // Nothing interrupts a transition that allows no interruption, not even the any-state list.
    TransitionListKind passes[3];
    EXPECT_EQ(0u, GetInterruptionPasses(kInterruptByNone, passes));
}
} // namespace StateMachineTransitionsTests

/*
 * Checks the state machine's transition search and whole-frame evaluation on a small machine of
 * three states built by hand. The fixture owns the states, transitions, conditions and selectors,
 * and Link points the constant's arrays at them, so it has to run after a list changes and before
 * the next search. Search calls the transition search alone; the derived fixture runs full frames
 * and counts the calls made to the playables. Machine memory carries over from one call to the
 * next within a test, so the order of steps is part of what a test checks.
 */
#include "Runtime/Kinovar/StateMachine.h"

#include "Runtime/Kinovar/BuiltinValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace StateMachineTests
{
using namespace kinovar;

UInt32 Id(const char* name)
{
    return UInt32(StringToHash(name));
}

// Records what the behaviours would receive; a test may make it go away on a message.
class RecordingSender : public IStateMachineBehaviourSender
{
public:
    bool IsValid() const override { return valid; }
    bool IsReady() const override { return true; }
    void SendStateMachineMessage(UInt32 message, UInt32 messageID, UInt32 layerIndex) override
    {
        // The message is stored before validity drops, so the one that makes the sender go away is
        // still on record. Each record is message, ID and layer, in that order.
        messages.push_back({message, messageID, layerIndex});
        if (goAwayOnMessage)
            valid = false;
    }
    bool valid = true;
    bool goAwayOnMessage = false;
    std::vector<std::vector<UInt32>> messages;
};

// Three states A, B, C with transition lists the test fills, a bool "go" and a trigger "jump".
class StateMachines : public ::testing::Test
{
protected:
    StateMachines()
    {
        // Table first, then the values made from it; the machine memory comes last because it is
        // made from the linked constant.
        m_Table = CreateValueArrayConstant(kLastType, 2, m_Heap);
        ValueConstant* entries = m_Table->m_ValueArray.Get();
        // Triggers live in the bool array, so "jump" takes slot 1 beside "go" in slot 0. The tests
        // write these slots by number.
        entries[0] = ValueConstant{Id("go"), 0, kBoolType, 0};
        entries[1] = ValueConstant{Id("jump"), 0, kTriggerType, 1};
        m_Values = CreateValueArray(m_Table, m_Heap);
        m_Workspace = CreateStateMachineWorkspace(m_Table, 2, m_Heap);
        m_Output = CreateStateMachineOutput(m_Heap);
        m_States.resize(3);
        m_StateLists.resize(3);
        const char* names[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            m_States[i] = StateConstant{};
            // Slot 0 holds the short name and slot 2 the dotted path. Slot 1 is left alone until
            // the pending jump test gives state C another ID there.
            m_States[i].m_StateIDs[0] = Id(names[i]);
            m_States[i].m_StateIDs[2] = Id((std::string("Base.") + names[i]).c_str());
        }
        m_Constant = StateMachineConstant{};
        m_Constant.m_StateCount = 3;
        m_Constant.m_MotionSetCount = 1;
        Link();
        m_Memory = CreateStateMachineMemory(m_Constant, m_Heap);
        m_Memory->m_CurrentStateDuration = 2.0F;
        m_Input.m_Values = m_Values;
        m_Input.m_GotoState = &m_Goto;
        m_Input.m_MessageSender = &m_Sender;
        m_Input.m_LayerIndex = 3;
    }
    ~StateMachines() override
    {
        DestroyStateMachineMemory(m_Memory, m_Heap);
        DestroyStateMachineOutput(m_Output, m_Heap);
        DestroyStateMachineWorkspace(m_Workspace, m_Heap);
        DestroyValueArray(m_Values, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }

    // A transition to the destination when "go" is set (or by exit time alone).
    TransitionConstant& Add(int state, UInt32 destination, bool onGo = true)
    {
        // The deque keeps earlier elements in place as it grows, so references returned by
        // previous calls stay usable. A negative state picks the any-state list, any other number
        // that state's own list.
        m_Transitions.emplace_back();
        TransitionConstant& transition = m_Transitions.back();
        transition = TransitionConstant{};
        transition.m_Destination = destination;
        // Unless a test changes this, a running transition can be interrupted by the any-state
        // list and the current state's list.
        transition.m_InterruptSource = kInterruptByCurrent;
        transition.m_BlendDuration = 0.25F;
        transition.m_DestinationOffset = 0.1F;
        if (onGo)
            Conditions(transition, {{kCondTrue, Id("go"), 0}});
        (state < 0 ? m_AnyList : m_StateLists[state]).push_back(&transition);
        // The push may have moved the list's storage and has changed its length, so the arrays are
        // rebuilt. Fields the caller changes afterwards need no new link, since the arrays point
        // at the same transition.
        Link();
        return transition;
    }
    void Conditions(TransitionConstant& transition, std::vector<ConditionConstant> conditions)
    {
        // Each set is kept for the fixture's whole life, because a transition holds just a pointer
        // and a count. A second call for the same transition switches it to the new set.
        m_ConditionStore.push_back(std::move(conditions));
        transition.m_ConditionCount = UInt32(m_ConditionStore.back().size());
        transition.m_ConditionArray = m_ConditionStore.back().data();
    }
    void Entry(std::vector<std::pair<UInt32, std::vector<ConditionConstant>>> transitions, bool entry = true)
    {
        m_Selectors.emplace_back();
        SelectorStateConstant& selector = m_Selectors.back();
        selector = SelectorStateConstant{};
        selector.m_MessageID = 77;
        selector.m_IsEntry = entry;
        m_SelectorTransitions.emplace_back();
        std::vector<OffsetPtr<SelectorTransitionConstant>>& pointers = m_SelectorPointers.emplace_back();
        for (auto& [destination, conditions] : transitions)
        {
            m_SelectorTransitions.back().push_back(std::make_unique<SelectorTransitionConstant>());
            SelectorTransitionConstant& transition = *m_SelectorTransitions.back().back();
            m_ConditionStore.push_back(conditions);
            transition.m_Destination = destination;
            transition.m_ConditionCount = UInt32(conditions.size());
            // With no conditions the array is null and the count 0, which EvaluateConditions
            // accepts as holding, so such a transition is open at all times.
            transition.m_ConditionArray = m_ConditionStore.back().empty() ? nullptr : m_ConditionStore.back().data();
        }
        pointers.resize(transitions.size());
        for (size_t i = 0; i < transitions.size(); ++i)
            pointers[i] = m_SelectorTransitions.back()[i].get();
        selector.m_TransitionCount = UInt32(transitions.size());
        selector.m_TransitionArray = pointers.empty() ? nullptr : pointers.data();
        Link();
    }
    // Points the constant's arrays at the lists as they now are.
    void Link()
    {
        // Everything is rebuilt from the lists, so this can be called any number of times and
        // lists may shrink as well as grow.
        m_StatePointers.resize(m_States.size());
        m_StateTransitionPointers.resize(m_States.size());
        for (size_t i = 0; i < m_States.size(); ++i)
        {
            m_StatePointers[i] = &m_States[i];
            auto& pointers = m_StateTransitionPointers[i];
            pointers.resize(m_StateLists[i].size());
            for (size_t j = 0; j < pointers.size(); ++j)
                pointers[j] = m_StateLists[i][j];
            m_States[i].m_TransitionCount = UInt32(pointers.size());
            m_States[i].m_TransitionArray = pointers.empty() ? nullptr : pointers.data();
        }
        m_Constant.m_StateArray = m_StatePointers.data();
        m_AnyPointers.resize(m_AnyList.size());
        for (size_t j = 0; j < m_AnyList.size(); ++j)
            m_AnyPointers[j] = m_AnyList[j];
        m_Constant.m_AnyStateTransitionCount = UInt32(m_AnyList.size());
        m_Constant.m_AnyStateTransitionArray = m_AnyPointers.empty() ? nullptr : m_AnyPointers.data();
        m_SelectorArray.resize(m_Selectors.size());
        for (size_t j = 0; j < m_Selectors.size(); ++j)
            m_SelectorArray[j] = &m_Selectors[j];
        m_Constant.m_SelectorCount = UInt32(m_Selectors.size());
        m_Constant.m_SelectorArray = m_SelectorArray.empty() ? nullptr : m_SelectorArray.data();
    }
    bool Search(float from = 0.1F, float to = 0.2F)
    {
        // The window is in normalised time of the current state. A search that succeeds leaves its
        // transition running in m_Memory, so the next call tests interruption rather than a first
        // start.
        return SearchTransitions(m_Constant, m_Input, *m_Output, *m_Memory, *m_Workspace, from, to);
    }
    void SetGo(bool go) { m_Values->m_BoolValues.Get()[0] = go; }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Table = nullptr;
    ValueArray* m_Values = nullptr;
    StateMachineWorkspace* m_Workspace = nullptr;
    StateMachineOutput* m_Output = nullptr;
    StateMachineMemory* m_Memory = nullptr;
    StateMachineConstant m_Constant;
    StateMachineInput m_Input;
    GotoStateInfo m_Goto;
    RecordingSender m_Sender;
    std::vector<StateConstant> m_States;
    std::vector<std::vector<TransitionConstant*>> m_StateLists;
    std::vector<TransitionConstant*> m_AnyList;
    // Deques, because adding at the end leaves references to existing elements valid, which a
    // vector does not promise.
    std::deque<TransitionConstant> m_Transitions;
    std::deque<std::vector<ConditionConstant>> m_ConditionStore;
    std::vector<OffsetPtr<StateConstant>> m_StatePointers;
    std::vector<std::vector<OffsetPtr<TransitionConstant>>> m_StateTransitionPointers;
    std::vector<OffsetPtr<TransitionConstant>> m_AnyPointers;
    std::deque<SelectorStateConstant> m_Selectors;
    std::deque<std::vector<std::unique_ptr<SelectorTransitionConstant>>> m_SelectorTransitions;
    std::deque<std::vector<OffsetPtr<SelectorTransitionConstant>>> m_SelectorPointers;
    std::vector<OffsetPtr<SelectorStateConstant>> m_SelectorArray;
};

TEST_F(StateMachines, ANewMemoryStartsInTheDefaultStateAndStatesAreFoundByAnyOfTheirIds)
{
    EXPECT_EQ(0u, m_Memory->m_CurrentStateIndex);
    EXPECT_EQ(kNoStateIndex, m_Memory->m_TransitionIndex);
    EXPECT_EQ(kNoStateIndex, m_Memory->m_TransitionSourceStateIndex);
    EXPECT_EQ(1u, m_Memory->m_TransitionType);
    EXPECT_EQ(0.0F, m_Memory->m_MotionSetAutoWeightArray.Get()[0]);
    EXPECT_EQ(kStateMessageNone, m_Output->m_CurrentMessages);
    EXPECT_EQ(1, FindStateIndex(m_Constant, Id("B")));
    EXPECT_EQ(2, FindStateIndex(m_Constant, Id("Base.C")));
    EXPECT_EQ(-1, FindStateIndex(m_Constant, Id("D")));
}

TEST_F(StateMachines, TheAnyStateListGoesFirstAndAFiringTransitionIsRecorded)
{
    // Both transitions could fire in the window from 0.1 to 0.2, yet C wins because the any-state
    // list is searched before A's own. Such a transition records no source state.
    TransitionConstant& fromA = Add(0, 1);
    fromA.m_ExitTimeEnabled = true;
    fromA.m_ExitTime = 0.15F;
    Add(-1, 2);
    SetGo(true);
    ASSERT_TRUE(Search());
    EXPECT_EQ(2u, m_Memory->m_NextStateIndex);
    EXPECT_EQ(kNoStateIndex, m_Memory->m_TransitionSourceStateIndex);

    // Without the any-state transition the current state's fires at its exit time.
    m_AnyList.clear();
    // Clearing the list alone would leave the constant with its old count. The memory is made anew
    // so that the search starts with no transition running.
    Link();
    DestroyStateMachineMemory(m_Memory, m_Heap);
    m_Memory = CreateStateMachineMemory(m_Constant, m_Heap);
    m_Memory->m_CurrentStateDuration = 2.0F;
    ASSERT_TRUE(Search(0.1F, 0.2F));
    EXPECT_EQ(1u, m_Memory->m_NextStateIndex);
    EXPECT_EQ(0u, m_Memory->m_TransitionIndex);
    EXPECT_EQ(0u, m_Memory->m_TransitionSourceStateIndex);
    EXPECT_TRUE(m_Memory->m_InTransition);
    EXPECT_FALSE(m_Memory->m_InInterruptedTransition);
    EXPECT_EQ(1u, m_Memory->m_TransitionType);
    EXPECT_EQ(0.25F, m_Memory->m_TransitionDuration);
    // The start is the exit time itself, not the window's end. The overshoot is 0.2 - 0.15 = 0.05,
    // which times the state duration of 2 gives the time offset of 0.1.
    EXPECT_EQ(0.15F, m_Memory->m_TransitionStartTime);
    EXPECT_TRUE(m_Memory->m_ActiveGotoState);
    EXPECT_EQ(0u, m_Goto.m_StateID);
    EXPECT_EQ(0.1F, m_Goto.m_NormalizedTime);
    EXPECT_NEAR(0.05F * 2.0F, m_Goto.m_TimeOffset, 1e-6);
    EXPECT_EQ(kStateMessagesOnEnter, m_Output->m_NextMessages);
}

TEST_F(StateMachines, NothingInterruptsATransitionThatAllowsNoInterruption)
{
    TransitionConstant& running = Add(0, 1);
    // kInterruptByNone yields no search passes, so even the any-state list, which would fire on
    // "go", is not looked at.
    running.m_InterruptSource = kInterruptByNone;
    SetGo(true);
    ASSERT_TRUE(Search());
    ASSERT_EQ(0u, m_Memory->m_TransitionIndex);
    ASSERT_EQ(0u, m_Memory->m_TransitionSourceStateIndex);
    Add(-1, 2);
    EXPECT_FALSE(Search());
    EXPECT_EQ(1u, m_Memory->m_NextStateIndex);
    // Interruptible by the current state's list, the any-state transition takes over.
    running.m_InterruptSource = kInterruptByCurrent;
    ASSERT_TRUE(Search());
    EXPECT_EQ(2u, m_Memory->m_NextStateIndex);
    EXPECT_TRUE(m_Memory->m_InInterruptedTransition);
}

TEST_F(StateMachines, OrderedInterruptionLetsOnlyEarlierTransitionsOfTheSameListInterrupt)
{
    TransitionConstant& earlier = Add(0, 2);
    // The list order is earlier (index 0, on "jump"), running (1) and later (2). With "jump" unset
    // the first search skips index 0 and starts index 1, which then shuts out index 2.
    Conditions(earlier, {{kCondTrue, Id("jump"), 0}});
    TransitionConstant& running = Add(0, 1);
    TransitionConstant& later = Add(0, 2);
    running.m_OrderedInterrupt = true;
    SetGo(true);
    ASSERT_TRUE(Search());
    ASSERT_EQ(1u, m_Memory->m_TransitionIndex);
    // The later one holds but may not interrupt; the earlier one may once its trigger is set.
    (void)later;
    EXPECT_FALSE(Search());
    m_Values->m_BoolValues.Get()[1] = true;
    ASSERT_TRUE(Search());
    EXPECT_EQ(0u, m_Memory->m_TransitionIndex);
    EXPECT_EQ(1, m_Workspace->m_ConsumedTriggers[1]);
    EXPECT_EQ(0, m_Workspace->m_ConsumedTriggers[0]);
}

TEST_F(StateMachines, ATransitionIntoItsOwnStateNeedsAllowSelfUnlessAnotherRuns)
{
    // A leads back to A, so the first search passes over it. The second starts it, and that
    // running transition is what lets the third succeed with the flag cleared again.
    TransitionConstant& self = Add(0, 0);
    SetGo(true);
    EXPECT_FALSE(Search());
    self.m_AllowSelf = true;
    EXPECT_TRUE(Search());
    self.m_AllowSelf = false;
    EXPECT_TRUE(Search()) << "while a transition runs the self transition is not ignored";
}

TEST_F(StateMachines, EntryNodesLeadOnByTheirFirstHoldingTransitionOrToStateZero)
{
    // Order matters here: with both parameters set, "jump" would win and lead to C.
    Entry({{2, {{kCondTrue, Id("jump"), 0}}}, {1, {{kCondTrue, Id("go"), 0}}}});
    // The selector index is added to the base, so 30000 means the first selector. Exit time alone
    // drives this transition, which lets it fire again in each search over the same window.
    Add(-1, kSelectorDestinationBase + 0, false).m_ExitTimeEnabled = true;
    m_AnyList.back()->m_ExitTime = 0.15F;
    ASSERT_TRUE(Search());
    // Neither holds: state 0 through the entry node.
    EXPECT_EQ(0u, m_Memory->m_NextStateIndex);
    EXPECT_EQ(3u, m_Memory->m_TransitionType);
    ASSERT_EQ(1u, m_Sender.messages.size());
    EXPECT_EQ((std::vector<UInt32>{kStateMachineMessageEnter, 77, 3}), m_Sender.messages[0]);

    m_Values->m_BoolValues.Get()[1] = true;
    ASSERT_TRUE(Search());
    EXPECT_EQ(2u, m_Memory->m_NextStateIndex);
    EXPECT_EQ(1, m_Workspace->m_ConsumedTriggers[1]);

    // An unknown selector and -1 lead to state 0.
    m_AnyList.back()->m_Destination = kSelectorDestinationBase + 5;
    ASSERT_TRUE(Search());
    EXPECT_EQ(0u, m_Memory->m_NextStateIndex);
    EXPECT_EQ(0u, ResolveDestination(m_Constant, m_Input, *m_Memory, *m_Workspace, kNoStateIndex));
    EXPECT_EQ(0u, ResolveDestination(m_Constant, m_Input, *m_Memory, *m_Workspace, 40));
}

TEST_F(StateMachines, ASenderThatGoesAwayDuringTheSearchLeavesTheMemoryAsItWas)
{
    // The selector would lead to B without conditions. Sending its message makes the sender
    // invalid, so the search gives up, and the checks below expect memory and output untouched.
    Entry({{1, {}}}, false);
    Add(-1, kSelectorDestinationBase + 0);
    SetGo(true);
    m_Sender.goAwayOnMessage = true;
    EXPECT_FALSE(Search());
    EXPECT_FALSE(m_Memory->m_InTransition);
    EXPECT_EQ(1u, m_Memory->m_TransitionType);
    EXPECT_EQ(kNoStateIndex, m_Memory->m_TransitionIndex);
    EXPECT_TRUE(IsSenderGone(m_Input));
    EXPECT_EQ(kStateMessageNone, m_Output->m_NextMessages);
}
// Counts what the frame asks of the playables.
class CountingPlayables : public IStatePlayables
{
public:
    void BuildStatePlayables(bool current) override { ++(current ? builtCurrent : builtNext); }
    void PromoteNextStatePlayables() override { ++promotions; }
    void CaptureInterruptedBlend() override { ++captures; }
    // The last mask replaces the one before, so a test sees what the latest call asked for.
    void MarkClipMessages(bool current, UInt32 mask) override { (current ? currentMask : nextMask) = mask; }
    void SetLayerWeights(UInt32, float current, float next) override
    {
        currentWeight = current;
        nextWeight = next;
    }
    int builtCurrent = 0, builtNext = 0, promotions = 0, captures = 0;
    UInt32 currentMask = 0, nextMask = 0;
    // -1 cannot be mistaken for the weights 0 and 1 that the tests expect.
    float currentWeight = -1.0F, nextWeight = -1.0F;
};

class StateMachineFrames : public StateMachines
{
protected:
    StateMachineFrames()
    {
        for (StateConstant& state : m_States)
            state.m_StateSpeed = 1.0F;
        m_Input.m_DeltaTime = 0.1F;
        m_Input.m_Playables = &m_Playables;
    }
    void Frame() { EvaluateStateMachine(m_Constant, m_Input, *m_Output, *m_Memory, *m_Workspace); }

    CountingPlayables m_Playables;
};

TEST_F(StateMachineFrames, AJumpToAnUnknownStateStaysPendingUntilAStateHasItsId)
{
    m_Goto.m_StateID = Id("Z");
    // Longer than a frame of 0.1, so the transition is still running when it is checked.
    m_Goto.m_Duration = 0.5F;
    m_Memory->m_ActiveGotoState = true;
    Frame();
    EXPECT_TRUE(m_Memory->m_ActiveGotoState);
    EXPECT_FALSE(m_Memory->m_InTransition);
    // While the jump waits, state A keeps advancing.
    EXPECT_NEAR(0.1F, m_Memory->m_CurrentStatePreviousTime, 1e-6);
    m_States[2].m_StateIDs[1] = Id("Z");
    Frame();
    EXPECT_FALSE(m_Memory->m_ActiveGotoState);
    EXPECT_TRUE(m_Memory->m_InTransition);
    EXPECT_TRUE(m_Memory->m_InDynamicTransition);
    EXPECT_EQ(2u, m_Memory->m_NextStateIndex);
    // A jump comes from no transition list, hence no index.
    EXPECT_EQ(kNoStateIndex, m_Memory->m_TransitionIndex);
    EXPECT_EQ(kStateMessagesOnEnter, m_Output->m_NextMessages);
    EXPECT_EQ(1, m_Playables.builtNext);
    EXPECT_FALSE(m_Output->m_Interrupted);
}

TEST_F(StateMachineFrames, AZeroDurationTransitionEndsInItsFrameAndPromotesTheNextFrame)
{
    Add(0, 1).m_BlendDuration = 0.0F;
    SetGo(true);
    Frame();
    EXPECT_FALSE(m_Memory->m_InTransition);
    EXPECT_EQ(1u, m_Memory->m_CurrentStateIndex);
    // Memory has already moved on to B, while the playables still hold A as current with weight 0
    // and B as next with weight 1. The swap is left pending and happens in the following frame.
    EXPECT_EQ(0u, m_Memory->m_ExitStateIndex);
    EXPECT_TRUE(m_Memory->m_PromotePending);
    EXPECT_EQ(kStateMessagesOnExit, m_Output->m_CurrentMessages);
    EXPECT_EQ(kStateMessagesOnExit, m_Playables.currentMask);
    EXPECT_EQ(0.0F, m_Playables.currentWeight);
    EXPECT_EQ(1.0F, m_Playables.nextWeight);
    EXPECT_EQ(0, m_Playables.promotions);
    SetGo(false);
    Frame();
    EXPECT_EQ(1, m_Playables.promotions);
    EXPECT_FALSE(m_Memory->m_PromotePending);
    EXPECT_EQ(kStateMessageNone, m_Output->m_CurrentMessages);
}

TEST_F(StateMachineFrames, AStatesOwnSpeedCountsByMagnitudeAndTheAnimatorsBySign)
{
    // Time per frame is the delta times the state speed's magnitude times the animator speed, and
    // duration is 1 over the magnitude of that speed: for 2 and 1 this gives 0.1 * 2 = 0.2 and 1 /
    // 2 = 0.5. A negative animator speed runs time backwards but leaves the duration positive.
    struct Case
    {
        float stateSpeed;
        float animatorSpeed;
        float time;
        float duration;
    } cases[] = {{-1.0F, 1.0F, 0.1F, 1.0F}, {1.0F, -1.0F, -0.1F, 1.0F}, {2.0F, 1.0F, 0.2F, 0.5F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stateSpeed);
        m_States[0].m_StateSpeed = c.stateSpeed;
        m_Input.m_Speed = c.animatorSpeed;
        // Memory is shared by the cases, so each starts again from 0.
        m_Memory->m_CurrentStatePreviousTime = 0.0F;
        Frame();
        EXPECT_NEAR(c.time, m_Memory->m_CurrentStatePreviousTime, 1e-6);
        EXPECT_NEAR(c.duration, m_Memory->m_CurrentStateDuration, 1e-6);
    }
    // A state that does not advance lasts forever.
    m_Input.m_Speed = 0.0F;
    Frame();
    EXPECT_TRUE(std::isinf(m_Memory->m_CurrentStateDuration));
}

TEST_F(StateMachineFrames, ATransitionStartedWhileAnotherRunsFreezesTheBlendAsAPose)
{
    TransitionConstant& first = Add(0, 1);
    // Long enough that the blend is still under way in the second frame. The first start has no
    // running blend to capture, so the count stays 0 until the any-state transition interrupts.
    first.m_BlendDuration = 10.0F;
    SetGo(true);
    Frame();
    ASSERT_TRUE(m_Memory->m_InTransition);
    EXPECT_EQ(0, m_Playables.captures);
    Add(-1, 2).m_BlendDuration = 10.0F;
    Frame();
    EXPECT_EQ(1, m_Playables.captures);
    EXPECT_TRUE(m_Memory->m_InInterruptedTransition);
    EXPECT_EQ(2u, m_Memory->m_NextStateIndex);
}
} // namespace StateMachineTests

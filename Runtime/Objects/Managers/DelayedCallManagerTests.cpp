#include "Runtime/Objects/Managers/DelayedCallManager.h"

#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace DelayedCallManagerTests
{
// What the calls did, in order: "name" for a callback, "~name" for a cleanup.
std::vector<std::string> s_Log;
// Run by the callback named "hook", once.
std::function<void()> s_Hook;

void Record(Object*, void* userData)
{
    const char* name = static_cast<const char*>(userData);
    s_Log.push_back(name);
    if (std::string(name) == "hook" && s_Hook)
    {
        std::function<void()> hook = std::move(s_Hook);
        s_Hook = nullptr;
        hook();
    }
}
void RecordOther(Object* target, void* userData)
{
    Record(target, userData);
}
void RecordCleanup(void* userData)
{
    s_Log.push_back(std::string("~") + static_cast<const char*>(userData));
}

// A time manager in its slot, whose frames advance by exact amounts, a delayed-call manager and a
// target object.
class DelayedCallManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Log.clear();
        s_Hook = nullptr;
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Target = Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
        m_Time->SetCaptureFramerate(1);
    }
    void TearDown() override
    {
        if (m_Calls != nullptr)
            DestroySingleObject(m_Calls);
        if (m_Target != nullptr)
            DestroySingleObject(m_Target);
        DestroySingleObject(m_Time);
    }

    // One frame of exactly that many seconds.
    void AdvanceFrame(float seconds)
    {
        m_Time->SetTimeScale(seconds);
        m_Time->Update();
    }

    void Add(const char* name, float delay, int mode, float repeatRate = 0.0F, DelayedCallback callback = &Record)
    {
        m_Calls->AddCall(callback, m_Target->GetInstanceID(), delay, const_cast<char*>(name), repeatRate,
                         &RecordCleanup, mode);
    }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(s_Log);
        return log;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_Target = nullptr;
};

typedef std::vector<std::string> Log;

TEST_F(DelayedCallManagerTest, RunsFireDueCallsOfTheirMaskInTimeAndSchedulingOrder)
{
    Add("late", 0.3F, kDelayedCallFrame);
    Add("a", 0.1F, kDelayedCallFrame);
    Add("b", 0.1F, kDelayedCallFrame);
    Add("fixed", 0.0F, kDelayedCallFixedStep);
    Add("end", 0.0F, kDelayedCallEndOfFrame);
    Add("both", 0.2F, kDelayedCallFrame | kDelayedCallOncePerFrame);

    AdvanceFrame(0.25F);
    m_Calls->Update(kDelayedCallFrame);
    EXPECT_EQ((Log{"a", "~a", "b", "~b", "both", "~both"}), TakeLog());
    m_Calls->Update(kDelayedCallOncePerFrame | kDelayedCallAfterSceneLoad);
    EXPECT_EQ(Log{}, TakeLog());
    m_Calls->Update(kDelayedCallEndOfFrame);
    EXPECT_EQ((Log{"end", "~end"}), TakeLog());
    m_Calls->Update(kDelayedCallFixedStep);
    EXPECT_EQ((Log{"fixed", "~fixed"}), TakeLog());
    EXPECT_EQ(1u, m_Calls->GetCallCount());
}

TEST_F(DelayedCallManagerTest, ACallAddedDuringARunWaitsForTheNextRun)
{
    s_Hook = [this] { Add("added", 0.0F, kDelayedCallFrame); };
    Add("hook", 0.0F, kDelayedCallFrame);
    m_Calls->Update(kDelayedCallFrame);
    EXPECT_EQ((Log{"hook", "~hook"}), TakeLog());
    m_Calls->Update(kDelayedCallFrame);
    EXPECT_EQ((Log{"added", "~added"}), TakeLog());
}

TEST_F(DelayedCallManagerTest, RepeatingCallsCatchUpInOneRunUnlessHeldToTheNextFrame)
{
    Add("repeat", 0.1F, kDelayedCallFrame, 0.1F);
    Add("other", 0.25F, kDelayedCallFrame);
    Add("framed", 0.1F, kDelayedCallFrame | kDelayedCallNextFrame, 0.1F);
    AdvanceFrame(0.35F);
    m_Calls->Update(kDelayedCallFrame);
    // Fire times 0.1, 0.2 and 0.3 are due; the re-armed call comes up between the others in order.
    EXPECT_EQ((Log{"repeat", "framed", "repeat", "other", "~other", "repeat"}), TakeLog());

    AdvanceFrame(0.35F);
    m_Calls->Update(kDelayedCallFrame);
    // Now 0.7: the held call is due at 0.2, the other at 0.4, 0.5 and 0.6.
    EXPECT_EQ((Log{"framed", "repeat", "repeat", "repeat"}), TakeLog());
    m_Calls->Update(kDelayedCallFrame);
    EXPECT_EQ(Log{}, TakeLog());
    // Repeating calls are cleaned up only when they leave.
    m_Calls->CancelCallsForEither(m_Target->GetInstanceID(), &Record, &RecordOther);
    EXPECT_EQ((Log{"~framed", "~repeat"}), TakeLog());
}

TEST_F(DelayedCallManagerTest, ARepeatRateThatDoesNotMoveOnFiresOncePerRun)
{
    for (float rate : {0.0F, -1.0F, 1e-30F})
    {
        SCOPED_TRACE(rate);
        // A repeat rate of 0 does not repeat; 1e-30 is lost in the fire time's precision.
        Add("stuck", 0.0F, kDelayedCallFrame, rate == 0.0F ? -0.0F : rate);
        AdvanceFrame(1.0F);
        m_Calls->Update(kDelayedCallFrame);
        m_Calls->Update(kDelayedCallFrame);
        const Log expected = rate == 0.0F ? Log{"stuck", "~stuck"} : Log{"stuck", "stuck"};
        EXPECT_EQ(expected, TakeLog());
        m_Calls->CancelCalls(m_Target->GetInstanceID(), &Record);
        TakeLog();
    }
}

TEST_F(DelayedCallManagerTest, ACallWhoseTargetIsGoneIsOnlyCleanedUp)
{
    Add("gone", 0.0F, kDelayedCallFrame);
    Add("repeat gone", 0.0F, kDelayedCallFrame, 0.5F);
    DestroySingleObject(m_Target);
    m_Target = nullptr;
    m_Calls->Update(kDelayedCallFrame);
    EXPECT_EQ((Log{"~gone", "~repeat gone"}), TakeLog());
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}

TEST_F(DelayedCallManagerTest, CancellingInsideACallbackStopsTheCancelledCallsAtOnce)
{
    struct Case
    {
        const char* cancelled;
        Log expected;
    };
    const Case kCases[] = {
        {"next", {"hook", "~next", "~hook", "after", "~after"}},         // the call the run visits next
        {"hook", {"hook", "~hook", "next", "~next", "after", "~after"}}, // itself: already out of the set
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.cancelled);
        const std::string cancelled = c.cancelled;
        s_Hook = [this, cancelled] {
            m_Calls->CancelCalls(
                m_Target->GetInstanceID(), &Record,
                [](void* userData, void* wanted) {
                    return *static_cast<const std::string*>(wanted) == static_cast<const char*>(userData);
                },
                const_cast<std::string*>(&cancelled));
        };
        Add("hook", 0.0F, kDelayedCallFrame);
        Add("next", 0.0F, kDelayedCallFrame);
        Add("after", 0.0F, kDelayedCallFrame);
        m_Calls->Update(kDelayedCallFrame);
        EXPECT_EQ(c.expected, TakeLog());
    }
}

TEST_F(DelayedCallManagerTest, MatchingCallsAreFoundAndCancelledByTargetCallbackAndData)
{
    Add("a", 5.0F, kDelayedCallFrame);
    Add("b", 5.0F, kDelayedCallFrame, 0.0F, &RecordOther);
    Add("c", 5.0F, kDelayedCallFrame);
    const SInt32 target = m_Target->GetInstanceID();
    auto isC = [](void* userData, void*) { return std::string(static_cast<const char*>(userData)) == "c"; };
    EXPECT_TRUE(m_Calls->HasDelayedCall(target, &Record));
    EXPECT_TRUE(m_Calls->HasDelayedCall(target, &Record, isC));
    EXPECT_FALSE(m_Calls->HasDelayedCall(target + 2, &Record));
    EXPECT_FALSE(m_Calls->HasDelayedCall(target, &Record, [](void*, void*) { return false; }));

    m_Calls->CancelCalls(target, &Record, isC);
    EXPECT_EQ(Log{"~c"}, TakeLog());
    m_Calls->CancelCalls(target, &Record);
    EXPECT_EQ(Log{"~a"}, TakeLog());
    EXPECT_TRUE(m_Calls->HasDelayedCall(target, &RecordOther));
    m_Calls->CancelCallsForEither(target, &Record, &RecordOther);
    EXPECT_EQ(Log{"~b"}, TakeLog());
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}

TEST_F(DelayedCallManagerTest, CallsWaitForTheirClockAndFrame)
{
    // The fixed clock stands behind the frame clock between fixed steps.
    AdvanceFrame(1.0F);
    ASSERT_TRUE(m_Time->StepFixedTime());
    while (m_Time->StepFixedTime())
    {
    }
    AdvanceFrame(0.01F);
    Add("fixed", 0.005F, kDelayedCallFixedStep | kDelayedCallOncePerFrame);
    Add("frame", 0.005F, kDelayedCallFrame | kDelayedCallOncePerFrame);
    Add("next frame", -1.0F, kDelayedCallOncePerFrame | kDelayedCallNextFrame);
    m_Calls->Update(kDelayedCallOncePerFrame);
    EXPECT_EQ((Log{"fixed", "~fixed"}), TakeLog());
    AdvanceFrame(0.01F);
    m_Calls->Update(kDelayedCallOncePerFrame);
    EXPECT_EQ((Log{"next frame", "~next frame", "frame", "~frame"}), TakeLog());
}

TEST_F(DelayedCallManagerTest, ClearingFiresOnlyTheCallsMarkedForItAndCleansUpEveryCall)
{
    Add("on clear", 100.0F, kDelayedCallFrame | kDelayedCallOnClear);
    Add("plain", 50.0F, kDelayedCallFrame);
    // What the clear's callbacks schedule is cleaned up, never fired.
    s_Hook = [this] { Add("late", 0.0F, kDelayedCallFrame | kDelayedCallOnClear); };
    Add("hook", 200.0F, kDelayedCallOnClear);
    DestroySingleObject(m_Calls);
    m_Calls = nullptr;
    EXPECT_EQ((Log{"~plain", "on clear", "~on clear", "hook", "~hook", "~late"}), TakeLog());
}

TEST_F(DelayedCallManagerTest, CallsThatCannotBeOrderedAreRefused)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    LogCapture log;
    const char* kRefused =
        "A delayed call without a callback, or with a delay or repeat rate that is not a number, was not scheduled.";
    log.ExpectError(kRefused);
    log.ExpectError(kRefused);
    log.ExpectError(kRefused);
    Add("no delay", kNaN, kDelayedCallFrame);
    Add("no rate", 0.0F, kDelayedCallFrame, kNaN);
    m_Calls->AddCall(nullptr, m_Target->GetInstanceID(), 0.0F, const_cast<char*>("no callback"), 0.0F, &RecordCleanup,
                     kDelayedCallFrame);
    EXPECT_EQ((Log{"~no delay", "~no rate", "~no callback"}), TakeLog());
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}
} // namespace DelayedCallManagerTests

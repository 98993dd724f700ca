#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace WWWCallWhenDoneTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// What one wait saw: the callback's target and whether the request was done then; the cleanup.
struct WaitLog
{
    WWW* request = nullptr;
    Object* target = nullptr;
    int callbacks = 0;
    int cleanups = 0;
    bool doneWhenCalled = false;
};

void Called(Object* target, void* userData)
{
    WaitLog* log = static_cast<WaitLog*>(userData);
    ++log->callbacks;
    log->target = target;
    log->doneWhenCalled = log->request->IsDone();
}

void CleanedUp(void* userData)
{
    ++static_cast<WaitLog*>(userData)->cleanups;
}

class WWWCallWhenDone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->SetCaptureFramerate(10);
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
        m_LiveBefore = WWW::GetLiveRequestCount();
    }
    void TearDown() override
    {
        m_Calls->ClearAll();
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        EXPECT_EQ(m_LiveBefore, WWW::GetLiveRequestCount());
    }

    static Object* NewTarget() { return Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault); }

    // The delayed-call passes of frames, a millisecond apart, until the condition holds.
    template<typename Condition>
    bool RunFramesUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_Time->Update();
            m_Calls->Update(kDelayedCallFrame);
            m_Calls->Update(kDelayedCallFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    int m_LiveBefore = 0;
};

// Two waits on a request whose creator lets go of it while the transfer runs: each is called
// once, with the request done, then cleaned up; the last cleanup frees the request.
TEST_F(WWWCallWhenDone, EachWaitIsCalledOnceTheRequestIsDoneAndHoldsItUntilThen)
{
    Object* target = NewTarget();
    WWW* request = WWW::Create(LoopbackHTTPServer::Get().URL("/slow?chunks=10&size=100&delay=20").c_str(), nullptr, -1,
                               WWWHeaders());
    std::vector<WaitLog> waits(2);
    for (WaitLog& wait : waits)
    {
        wait.request = request;
        WWW::CallWhenDone(request, &Called, target, &wait, &CleanedUp);
    }
    request->Release();
    // Not in the pass that registered it, nor before the request is done.
    EXPECT_EQ(0, waits[0].callbacks);
    ASSERT_TRUE(RunFramesUntil([&] { return waits[0].cleanups == 1 && waits[1].cleanups == 1; }));
    for (const WaitLog& wait : waits)
    {
        EXPECT_EQ(1, wait.callbacks);
        EXPECT_TRUE(wait.doneWhenCalled);
        EXPECT_EQ(target, wait.target);
    }
    EXPECT_EQ(0u, m_Calls->GetCallCount());
    DestroySingleObject(target);
}

// A wait whose target goes first, or that the delayed calls drop, only cleans up.
TEST_F(WWWCallWhenDone, AWaitWithoutItsTargetOnlyCleansUp)
{
    for (bool clearAll : {false, true})
    {
        Object* target = NewTarget();
        WWW* request =
            WWW::Create(LoopbackHTTPServer::Get().URL("/delay-headers?ms=100").c_str(), nullptr, -1, WWWHeaders());
        WaitLog wait;
        wait.request = request;
        WWW::CallWhenDone(request, &Called, target, &wait, &CleanedUp);
        // Without a cleanup of its own the wait still lets go of the request.
        WWW::CallWhenDone(request, &Called, target, &wait, nullptr);
        request->Release();
        if (clearAll)
            m_Calls->ClearAll();
        else
            DestroySingleObject(target);
        ASSERT_TRUE(RunFramesUntil([&] { return WWW::GetLiveRequestCount() == m_LiveBefore; })) << clearAll;
        EXPECT_EQ(0, wait.callbacks);
        EXPECT_EQ(1, wait.cleanups);
        if (clearAll)
            DestroySingleObject(target);
    }
}
} // namespace WWWCallWhenDoneTests

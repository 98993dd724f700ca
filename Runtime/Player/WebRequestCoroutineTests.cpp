#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace WebRequestCoroutineTests
{
int s_Frame = 0;
double s_Now = 0.0;
double ReadTestClock()
{
    return s_Now;
}

// What each waiting coroutine saw: the frame it yielded in, the frame it resumed in and whether
// the request was done then (-1: not yet).
struct Wait
{
    int yielded = -1;
    int resumed = -1;
    bool doneWhenResumed = false;
};
std::vector<Wait> s_Waits;
// The engine request the waits are on (its script object may have let go of it).
WWW* s_Watched = nullptr;
// A game object the resumed step destroys at once (0: none).
SInt32 s_DestroyOnResume = 0;

// A coroutine that yields its request once and records when it comes back.
struct AwaitRequest : Kestro::Object
{
    OrvexEngine::WWW* m_Request;
    std::int32_t m_Index;
    std::int32_t m_Step;
    bool MoveNext()
    {
        Wait& wait = s_Waits[m_Index];
        if (m_Step++ == 0)
        {
            wait.yielded = s_Frame;
            return true;
        }
        wait.resumed = s_Frame;
        wait.doneWhenResumed = s_Watched != nullptr && s_Watched->IsDone();
        if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(::Object::IDToPointer(s_DestroyOnResume)))
            DestroyObjectChecked(gameObject);
        return false;
    }
    Kestro::Object* get_Current() { return m_Request; }
    void Reset() {}
};

KESTRO_CLASS(AwaitRequest, Kestro::Object, MonoTest::kTestImage, "WebRequestCoroutineTests", "AwaitRequest")
{
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Request", &AwaitRequest::m_Request);
    c.Field("m_Index", &AwaitRequest::m_Index);
    c.Field("m_Step", &AwaitRequest::m_Step);
    c.Method<&AwaitRequest::MoveNext>("MoveNext");
    c.Method<&AwaitRequest::get_Current>("get_Current");
    c.Method<&AwaitRequest::Reset>("Reset");
}

struct Downloader : OrvexEngine::MonoBehaviour
{};
KESTRO_CLASS(Downloader, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "WebRequestCoroutineTests", "Downloader") {}

// The player's frame (PlayerLoop) on a test clock that moves 0.1 s per frame, with the managers it
// reads and the object services a script component needs.
class WebRequestCoroutine : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        s_Waits.clear();
        s_Watched = nullptr;
        s_DestroyOnResume = 0;
        s_Frame = 0;
        s_Now = 100.0;
        TimeManager::SetRealtimeClock(&ReadTestClock);
        PlayerFrameTest::SetUp();
        m_Time->ResetTime(true);
        CreateMonoScriptForClass(Kestro::ClassOf<Downloader*>());
        m_LiveBefore = WWW::GetLiveRequestCount();
    }
    void TearDown() override
    {
        PlayerFrameTest::TearDown();
        InitializeBehaviourManagers();
        TimeManager::SetRealtimeClock(nullptr);
    }

    void RunFrame()
    {
        ++s_Frame;
        s_Now += 0.1;
        PlayerLoop(false, true, nullptr);
    }

    // Frames until the condition holds (a few milliseconds apart, so the transfers move on).
    template<typename Condition>
    bool RunFramesUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    MonoBehaviour* MakeDownloader() { return AddScript<Downloader>(*Make("Downloader")); }

    static OrvexEngine::WWW* Get(const char* path)
    {
        auto* request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
        request->Ctor(Kestro::String::New(LoopbackHTTPServer::Get().URL(path)));
        return request;
    }

    // Starts a coroutine on the script that yields the request; its record is s_Waits[index].
    static void Await(MonoBehaviour& script, OrvexEngine::WWW* request)
    {
        auto* awaiter = static_cast<AwaitRequest*>(Kestro::Object::New(Kestro::ClassOf<AwaitRequest*>()));
        awaiter->m_Request = request;
        awaiter->m_Index = static_cast<std::int32_t>(s_Waits.size());
        s_Waits.emplace_back();
        script.StartCoroutineEnumerator(reinterpret_cast<ScriptingObjectPtr>(awaiter));
    }

    static bool Finished(const Wait& wait) { return wait.resumed >= 0; }

    int m_LiveBefore = 0;
};

// Two coroutines wait on one request whose script object lets go of it (as its finaliser does)
// while the transfer still runs: each wait holds the request, both resume in a later frame with
// the request done, and the last of them frees it.
TEST_F(WebRequestCoroutine, CoroutinesYieldingARequestResumeInAFrameAfterItIsDone)
{
    MonoBehaviour* first = MakeDownloader();
    MonoBehaviour* second = MakeDownloader();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    RunFrame();
    OrvexEngine::WWW* request = Get("/delay-headers?ms=300");
    WWW* engineRequest = static_cast<WWW*>(request->m_NativeRecord.m_Value);
    // The test's own reference, so that the request can be watched whatever the waits do.
    engineRequest->Retain();
    s_Watched = engineRequest;
    Await(*first, request);
    Await(*second, request);
    request->DestroyWWW(false);

    // The first frame that begins with the request done.
    int firstDoneFrame = -1;
    ASSERT_TRUE(RunFramesUntil([&] {
        if (firstDoneFrame < 0 && engineRequest->IsDone())
            firstDoneFrame = s_Frame + 1;
        return Finished(s_Waits[0]) && Finished(s_Waits[1]);
    }));
    for (const Wait& wait : s_Waits)
    {
        EXPECT_EQ(1, wait.yielded);
        EXPECT_GT(wait.resumed, wait.yielded);
        EXPECT_TRUE(wait.doneWhenResumed);
        EXPECT_LE(wait.resumed, firstDoneFrame);
    }
    // Only the test's reference is left.
    s_Watched = nullptr;
    EXPECT_EQ(m_LiveBefore + 1, WWW::GetLiveRequestCount());
    engineRequest->Release();
    EXPECT_EQ(m_LiveBefore, WWW::GetLiveRequestCount());
}

TEST_F(WebRequestCoroutine, ADisposedRequestOrAGoneOwnerNeverResumesAndLeavesNothingBehind)
{
    MonoBehaviour* keeper = MakeDownloader();
    MonoBehaviour* leaver = MakeDownloader();
    const SInt32 leaverObject = m_Made.back();
    ASSERT_NE(nullptr, keeper);
    ASSERT_NE(nullptr, leaver);
    RunFrame();

    OrvexEngine::WWW* disposed = Get("/length/10");
    disposed->Dispose();
    Await(*keeper, disposed);

    OrvexEngine::WWW* slow = Get("/slow?chunks=20&size=10&delay=50");
    Await(*leaver, slow);
    // A stopped coroutine's wait still ends when its request does, without resuming it.
    OrvexEngine::WWW* late = Get("/delay-headers?ms=200");
    Await(*keeper, late);
    RunFrame();
    keeper->StopAllCoroutines();
    DestroyObjectChecked(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(leaverObject)));
    slow->Dispose();
    late->Dispose();
    LogCapture log;
    log.ExpectError("Coroutine continue failure");
    // The wait that outlived its owner lets go of the request with the owner's calls.
    ASSERT_TRUE(RunFramesUntil([&] { return WWW::GetLiveRequestCount() == m_LiveBefore; }));
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    for (const Wait& wait : s_Waits)
        EXPECT_FALSE(Finished(wait));
}

// The step a download resumes destroys the script's own game object, as a script that is done
// once its data came may: the wait ends with it, and the request is freed.
TEST_F(WebRequestCoroutine, AScriptDestroyingItselfWhenResumedEndsItsWaitCleanly)
{
    MonoBehaviour* script = MakeDownloader();
    ASSERT_NE(nullptr, script);
    s_DestroyOnResume = m_Made.back();
    RunFrame();
    OrvexEngine::WWW* request = Get("/length/100");
    Await(*script, request);
    request->DestroyWWW(false);
    ASSERT_TRUE(RunFramesUntil([&] { return Finished(s_Waits[0]); }));
    EXPECT_EQ(nullptr, Object::IDToPointer(s_DestroyOnResume));
    RunFrame();
    EXPECT_EQ(m_LiveBefore, WWW::GetLiveRequestCount());
}

// Many waits over many frames, on requests that succeed, fail with HTTP errors, find no server or
// arrive slowly: every one resumes once, and every request is freed.
TEST_F(WebRequestCoroutine, ManyWaitsAcrossManyFramesAllResumeAndFreeTheirRequests)
{
    std::vector<MonoBehaviour*> scripts;
    for (int i = 0; i < 3; ++i)
        scripts.push_back(MakeDownloader());
    RunFrame();
    const LoopbackHTTPServer& server = LoopbackHTTPServer::Get();
    const std::string urls[] = {server.URL("/length/1000"), server.URL("/missing"), server.URL("/chunked/5000"),
                                server.URL("/slow?chunks=5&size=10&delay=30"), server.ClosedPortURL("/length/10")};
    for (int i = 0; i < 30; ++i)
    {
        auto* request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
        request->Ctor(Kestro::String::New(urls[i % 5]));
        Await(*scripts[i % 3], request);
        request->DestroyWWW(false);
        if (i % 7 == 0)
            RunFrame();
    }
    ASSERT_TRUE(RunFramesUntil([&] {
        for (const Wait& wait : s_Waits)
            if (!Finished(wait))
                return false;
        return true;
    }));
    RunFrame();
    EXPECT_EQ(m_LiveBefore, WWW::GetLiveRequestCount());
}
} // namespace WebRequestCoroutineTests

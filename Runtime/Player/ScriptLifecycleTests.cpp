#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Player/GameObjectServices.h"
#include "Runtime/Player/ObjectDestruction.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ScriptLifecycleTests
{
const char* const kArguments[] = {"orvex-player"};

class ScriptRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, kArguments)); }
    void TearDown() override { ShutdownScriptingRuntime(); }
};
const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ScriptRuntimeEnvironment);

// Every message a recorder receives, as "Message" with the frame it came in ("Update@2").
std::vector<std::string> s_Messages;
int s_Frame = 0;
// Run once by the message of that name, then cleared.
std::map<std::string, std::function<void(MonoBehaviour&)>> s_Actions;

void Received(Kestro::Object* self, const char* message)
{
    s_Messages.push_back(std::string(message) + "@" + std::to_string(s_Frame));
    auto action = s_Actions.find(message);
    if (action == s_Actions.end())
        return;
    std::function<void(MonoBehaviour&)> run = std::move(action->second);
    s_Actions.erase(action);
    run(*CastObjectTo<MonoBehaviour>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(self))));
}

struct Recorder : OrvexEngine::MonoBehaviour
{
    void Awake() { Received(this, "Awake"); }
    void OnEnable() { Received(this, "OnEnable"); }
    void Start() { Received(this, "Start"); }
    void Update() { Received(this, "Update"); }
    void LateUpdate() { Received(this, "LateUpdate"); }
    void OnDisable() { Received(this, "OnDisable"); }
    void OnDestroy() { Received(this, "OnDestroy"); }
    void Ping() { Received(this, "Ping"); }
};

KESTRO_CLASS(Recorder, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Recorder")
{
    c.Method<&Recorder::Awake>("Awake");
    c.Method<&Recorder::OnEnable>("OnEnable");
    c.Method<&Recorder::Start>("Start");
    c.Method<&Recorder::Update>("Update");
    c.Method<&Recorder::LateUpdate>("LateUpdate");
    c.Method<&Recorder::OnDisable>("OnDisable");
    c.Method<&Recorder::OnDestroy>("OnDestroy");
    c.Method<&Recorder::Ping>("Ping");
}

// An enumerator that records each step ("Step") and ends after m_Count steps; each step yields
// by m_Kind: 0 null, 1 WaitForSeconds(0.25), 2 WaitForEndOfFrame, 3 WaitForFixedUpdate.
struct Ticker : Kestro::Object
{
    std::int32_t m_Step;
    std::int32_t m_Count;
    std::int32_t m_Kind;
    bool MoveNext()
    {
        Received(this, "Step");
        return ++m_Step <= m_Count;
    }
    Kestro::Object* get_Current()
    {
        const char* names[] = {nullptr, "WaitForSeconds", "WaitForEndOfFrame", "WaitForFixedUpdate"};
        if (m_Kind == 0)
            return nullptr;
        ScriptingObjectPtr value = ScriptingObjectNew(GetScriptingClass("OrvexEngine.dll", "OrvexEngine", names[m_Kind]));
        if (m_Kind == 1)
            *reinterpret_cast<float*>(reinterpret_cast<char*>(value) +
                                      ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(ScriptingObjectGetClass(value), "m_Seconds"))) = 0.25F;
        return reinterpret_cast<Kestro::Object*>(value);
    }
    void Reset() {}
};

ScriptingObjectPtr NewTicker(int count, int kind)
{
    Ticker* ticker = reinterpret_cast<Ticker*>(ScriptingObjectNew(Kestro::ClassOf<Ticker*>()));
    ticker->m_Step = 0;
    ticker->m_Count = count;
    ticker->m_Kind = kind;
    return reinterpret_cast<ScriptingObjectPtr>(ticker);
}

// Its Start is a coroutine of two steps yielding null.
struct Starter : OrvexEngine::MonoBehaviour
{
    Kestro::IEnumerator* Start()
    {
        Received(this, "Start");
        return reinterpret_cast<Kestro::IEnumerator*>(NewTicker(2, 0));
    }
    void Update() { Received(this, "Update"); }
};

KESTRO_CLASS(Ticker, Kestro::Object, MonoTest::kTestImage, "LifecycleTests", "Ticker")
{
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Step", &Ticker::m_Step);
    c.Field("m_Count", &Ticker::m_Count);
    c.Field("m_Kind", &Ticker::m_Kind);
    c.Method<&Ticker::MoveNext>("MoveNext");
    c.Method<&Ticker::get_Current>("get_Current");
    c.Method<&Ticker::Reset>("Reset");
}
KESTRO_CLASS(Starter, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Starter")
{
    c.Method<&Starter::Start>("Start");
    c.Method<&Starter::Update>("Update");
}

// Time, delayed calls, the object services and a script manager; RunFrame runs one frame of the
// player loop without graphics (frames of 0.1 s, fixed steps of 0.1 s).
class ScriptLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Messages.clear();
        s_Actions.clear();
        s_Frame = 0;
        InstallGameObjectServices();
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
        m_Time->SetCaptureFramerate(10);
        m_Time->SetFixedTimestep(0.1F);
        CreateMonoScriptForClass(Kestro::ClassOf<Recorder*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Starter*>());
    }
    void TearDown() override
    {
        for (SInt32 id : m_Made)
            if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(id)))
                DestroyObjectChecked(gameObject);
        m_Calls->ClearAll();
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        UninstallGameObjectServices();
    }

    void RunFrame()
    {
        ++s_Frame;
        PlayerLoop(true, true, nullptr);
    }

    Orvex::GameObject* Make(const char* name, bool active = true)
    {
        Orvex::GameObject* gameObject = CreateGameObjectWithHideFlags(name, active, 0, {"Transform"});
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    template<typename T>
    MonoBehaviour* AddScript(Orvex::GameObject& gameObject)
    {
        CoreString error;
        return CastObjectTo<MonoBehaviour>(AddComponent(gameObject, ClassID(MonoBehaviour), Kestro::ClassOf<T*>(), &error));
    }

    static std::vector<std::string> TakeMessages() { return std::exchange(s_Messages, {}); }

    MonoTest::ScopedMonoManager m_Manager{{"OrvexEngine.dll", MonoTest::kTestImage}};
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<SInt32> m_Made;
};
} // namespace ScriptLifecycleTests

using namespace ScriptLifecycleTests;
typedef std::vector<std::string> Messages;

TEST_F(ScriptLifecycleTest, AnEnabledScriptIsWokenStartedAndUpdatedEachFrame)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    RunFrame();
    RunFrame();
    EXPECT_EQ((Messages{"Awake@0", "OnEnable@0", "Start@1", "Update@1", "LateUpdate@1",
                        "Update@2", "LateUpdate@2"}),
              TakeMessages());

    script->SetEnabled(false);
    RunFrame();
    script->SetEnabled(true);
    EXPECT_EQ((Messages{"OnDisable@2", "OnEnable@3"}), TakeMessages());
    DestroyObjectChecked(subject);
    EXPECT_EQ((Messages{"OnDisable@3", "OnDestroy@3"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, ADisabledScriptIsOnlyWokenUntilEnabled)
{
    Orvex::GameObject* subject = Make("Subject", false);
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    script->SetEnabled(false);
    subject->Activate();
    RunFrame();
    EXPECT_EQ((Messages{"Awake@0"}), TakeMessages());
    script->SetEnabled(true);
    RunFrame();
    EXPECT_EQ((Messages{"OnEnable@1", "Start@2", "Update@2", "LateUpdate@2"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, DestroyingInsideAwakeEndsTheSequence)
{
    Orvex::GameObject* subject = Make("Subject");
    s_Actions["Awake"] = [](MonoBehaviour& script) { DestroyObjectChecked(script.GetGameObjectPtr()); };
    EXPECT_EQ(nullptr, AddScript<Recorder>(*subject));
    RunFrame();
    EXPECT_EQ((Messages{"Awake@0", "OnDisable@0", "OnDestroy@0"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, DestroyingItselfInsideOnDestroyIsRefusedOnce)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    s_Actions["OnDestroy"] = [](MonoBehaviour& self) { DestroyObjectChecked(&self); };
    {
        LogCapture log;
        log.ExpectError("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        DestroyObjectChecked(script);
    }
    EXPECT_EQ((Messages{"Awake@0", "OnEnable@0", "OnDisable@0", "OnDestroy@0"}), TakeMessages());
    EXPECT_EQ(1, subject->GetComponentCount());
}

TEST_F(ScriptLifecycleTest, InvokesFollowGameTimeAndAreMatchedByExactName)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    RunFrame();
    TakeMessages();

    struct Case
    {
        float rate;
        bool accepted;
    };
    for (const Case& c : {Case{0.00001F, false}, Case{-1.0F, false}, Case{0.0001F, true}, Case{0.0F, true}})
        EXPECT_EQ(c.accepted, script->InvokeDelayed("Ping", 0.15F, c.rate)) << c.rate;
    EXPECT_TRUE(script->IsInvoking("Ping"));
    EXPECT_FALSE(script->IsInvoking("ping"));
    script->CancelInvoke("ping");
    EXPECT_TRUE(script->IsInvoking());
    script->CancelInvoke();
    EXPECT_FALSE(script->IsInvoking());

    // Frames of 0.1 s: a delay of 0.15 fires in the second frame, then every 0.2 s.
    script->InvokeDelayed("Ping", 0.15F, 0.2F);
    script->InvokeDelayed("Missing", 0.0F, 0.0F);
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    std::vector<std::string> pings;
    for (const std::string& message : TakeMessages())
        if (message.rfind("Ping", 0) == 0)
            pings.push_back(message);
    EXPECT_EQ((Messages{"Ping@3", "Ping@5"}), pings);
    EXPECT_TRUE(script->IsInvoking("Ping"));
    EXPECT_FALSE(script->IsInvoking("Missing"));
}

TEST_F(ScriptLifecycleTest, ACoroutineStartResumesTheNextFrameAfterUpdate)
{
    Orvex::GameObject* subject = Make("Subject");
    ASSERT_NE(nullptr, AddScript<Starter>(*subject));
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    EXPECT_EQ((Messages{"Start@1", "Step@1", "Update@1", "Update@2", "Step@2", "Update@3", "Step@3"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, CoroutineYieldsDecideWhenTheNextStepRuns)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    RunFrame();
    TakeMessages();
    struct Case
    {
        int kind;
        Messages steps;
    };
    // Frames of 0.1 s; each coroutine starts in frame 1 with its first step.
    const Case cases[] = {
        {0, {"Step@1", "Step@2", "Step@3"}},
        {1, {"Step@1", "Step@4", "Step@7"}},
        {2, {"Step@1", "Step@2", "Step@3"}},
    };
    for (const Case& c : cases)
    {
        s_Frame = 1;
        Coroutine* coroutine = script->StartCoroutineEnumerator(NewTicker(2, c.kind));
        EXPECT_NE(nullptr, coroutine);
        for (int frame = 0; frame < 6; ++frame)
            RunFrame();
        Messages steps;
        for (const std::string& message : TakeMessages())
            if (message.rfind("Step", 0) == 0)
                steps.push_back(message);
        EXPECT_EQ(c.steps, steps) << c.kind;
    }
    // One that ends in its first step returns nothing.
    EXPECT_EQ(nullptr, script->StartCoroutineEnumerator(NewTicker(0, 0)));
}

TEST_F(ScriptLifecycleTest, CoroutinesStopWithTheirGameObjectAndCannotStartOnAnInactiveOne)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    ASSERT_NE(nullptr, script->StartCoroutineEnumerator(NewTicker(100, 0)));
    EXPECT_TRUE(script->InvokeDelayed("Ping", 10.0F, 0.0F));
    // Cancelling invokes leaves coroutines alone.
    script->CancelInvoke();
    RunFrame();
    subject->Deactivate(kDeactivateNormal);
    RunFrame();
    TakeMessages();
    subject->Activate();
    RunFrame();
    for (const std::string& message : TakeMessages())
        EXPECT_NE(0u, message.rfind("Step", 0)) << message;

    subject->Deactivate(kDeactivateNormal);
    LogCapture log;
    log.ExpectError("Coroutine couldn't be started because the the game object 'Subject' is inactive!");
    log.ExpectError("Coroutine 'Ping' couldn't be started because the the game object 'Subject' is inactive!");
    EXPECT_EQ(nullptr, script->StartCoroutineEnumerator(NewTicker(2, 0)));
    EXPECT_EQ(nullptr, script->StartCoroutine("Ping", nullptr));
}

TEST_F(ScriptLifecycleTest, AScriptHandleLeadsBackToItsCoroutine)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    Coroutine* awaited = script->StartCoroutineEnumerator(NewTicker(3, 0));
    ASSERT_NE(nullptr, awaited);
    ScriptingObjectPtr handle = Coroutine::WrapForScript(awaited);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(awaited, Coroutine::FromScript(handle));
    Coroutine::ReleaseFromManaged(awaited);
}

/*
 * Runs small script classes written in C++ through the script runtime and checks what the engine
 * does with them: message order, invokes, coroutines, component queries, destruction, camera
 * filters and logged exceptions. The recording classes report through Received, which appends the
 * message and the current frame number to one shared list; a test drives frames or calls the
 * engine directly, then compares the list with the expected sequence. Enumerators report the same
 * way, so coroutine steps and script messages land in one ordered record. The list, the one-shot
 * actions and the frame counter are globals, which SetUp resets before a test. TakeMessages
 * empties the list as it reads it, so earlier messages have to be taken or dropped before the part
 * under test.
 */
#include "Platform/Kestro/AppDomain.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/Runtime.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Mono/ComponentQueries.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptObjectCreation.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSceneServices.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace ScriptLifecycleTests
{
// Every message a recorder receives, as "Message" with the frame it came in ("Update@2").
std::vector<std::string> s_Messages;
// Stays 0 until the first RunFrame, so "@0" marks a message sent while a test was still setting
// up. Two tests also assign it directly: one to number its cases from frame 1, the other because
// it calls PlayerLoop without RunFrame.
int s_Frame = 0;
// Run once by the message of that name, then cleared.
std::map<std::string, std::function<void(MonoBehaviour&)>> s_Actions;

// When an action is registered under the message, self must be a wrapper whose engine object is a
// MonoBehaviour, because the action receives that object by reference. Ticker and Yielder report
// here too; for them the call ends at the lookup, as no test registers an action under their step
// names. The lookup uses the whole text, so an action for a recorded argument would need a key
// such as "TakeInt 2".
void Received(Kestro::Object* self, const char* message)
{
    // The message is stored before its action runs, so whatever the action triggers is listed
    // after it: destroying the game object inside Awake gives Awake, OnDisable, OnDestroy.
    s_Messages.push_back(std::string(message) + "@" + std::to_string(s_Frame));
    auto action = s_Actions.find(message);
    if (action == s_Actions.end())
        return;
    // Moved out and erased before the call, because the action may cause the same message again.
    // With the entry still in the map, a nested message of that name would run the action a second
    // time.
    std::function<void(MonoBehaviour&)> run = std::move(action->second);
    s_Actions.erase(action);
    run(*CastObjectTo<MonoBehaviour>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(self))));
}

// The bodies do nothing but record, so behaviour special to one test comes from s_Actions. Ping is
// not part of the frame sequence; it is the target that the invoke tests call by name.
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

// The engine reaches the methods by the names registered here, so a new message needs a line in
// this list as well as a method in the struct.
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

// Methods of one parameter each, recording the value they received ("TakeFloat 3.0").
std::string Number(double value)
{
    // Whole numbers are printed with "%.1f" and others with "%g", so 3 gives "3.0" and 1.5 gives
    // "1.5". The value has to fit in an int64, since the check for a whole number converts it.
    char text[32];
    std::snprintf(text, sizeof(text), value == double(std::int64_t(value)) ? "%.1f" : "%g", value);
    return text;
}

// The received value becomes part of the recorded text, so a test sees the result of a conversion
// and not just that a call was made. TakeObject, TakeTwo and Ping record the bare name.
struct Receiver : OrvexEngine::MonoBehaviour
{
    void TakeFloat(float value) { Received(this, ("TakeFloat " + Number(value)).c_str()); }
    void TakeInt(std::int32_t value) { Received(this, ("TakeInt " + std::to_string(value)).c_str()); }
    void TakeDouble(double value) { Received(this, ("TakeDouble " + Number(value)).c_str()); }
    // The value is dereferenced, so a string object has to arrive here. The boxed int that one
    // test sends to this method is refused before the call is made.
    void TakeString(Kestro::String* value) { Received(this, ("TakeString " + value->ToUTF8()).c_str()); }
    void TakeObject(Kestro::Object*) { Received(this, "TakeObject"); }
    void TakeTwo(std::int32_t, std::int32_t) { Received(this, "TakeTwo"); }
    void Ping() { Received(this, "Ping"); }
};

KESTRO_CLASS(Receiver, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Receiver")
{
    c.Method<&Receiver::TakeFloat>("TakeFloat");
    c.Method<&Receiver::TakeInt>("TakeInt");
    c.Method<&Receiver::TakeDouble>("TakeDouble");
    c.Method<&Receiver::TakeString>("TakeString");
    c.Method<&Receiver::TakeObject>("TakeObject");
    c.Method<&Receiver::TakeTwo>("TakeTwo");
    c.Method<&Receiver::Ping>("Ping");
}

// An interface that only Tagged implements.
struct IMarked : Kestro::Interface
{};
// Inherits Recorder's methods, so it reports the same messages and also counts as a Recorder in
// component queries. The interface is what tells the two apart.
struct Tagged : Recorder
{};
KESTRO_CLASS(IMarked, void, MonoTest::kTestImage, "LifecycleTests", "IMarked") {}
KESTRO_CLASS(Tagged, Recorder, MonoTest::kTestImage, "LifecycleTests", "Tagged")
{
    c.Implements<IMarked>();
}

// A scriptable object that records its messages.
struct Settings : OrvexEngine::ScriptableObject
{
    void Awake() { Received(this, "Awake"); }
    void OnEnable() { Received(this, "OnEnable"); }
    void OnDisable() { Received(this, "OnDisable"); }
    void OnDestroy() { Received(this, "OnDestroy"); }
};
KESTRO_CLASS(Settings, OrvexEngine::ScriptableObject, MonoTest::kTestImage, "LifecycleTests", "Settings")
{
    c.Method<&Settings::Awake>("Awake");
    c.Method<&Settings::OnEnable>("OnEnable");
    c.Method<&Settings::OnDisable>("OnDisable");
    c.Method<&Settings::OnDestroy>("OnDestroy");
}

// A scriptable object of no namespace.
struct LooseSettings : OrvexEngine::ScriptableObject
{};
KESTRO_CLASS(LooseSettings, OrvexEngine::ScriptableObject, MonoTest::kTestImage, "", "LooseSettings") {}

// An enumerator that records each step ("Step") and ends after m_Count steps; each step yields
// by m_Kind: 0 null, 1 WaitForSeconds(0.25), 2 WaitForEndOfFrame, 3 WaitForFixedUpdate.
struct Ticker : Kestro::Object
{
    std::int32_t m_Step;
    std::int32_t m_Count;
    std::int32_t m_Kind;
    // Records before it compares, so the call that ends the enumerator is recorded too. With
    // m_Count 2 the calls return true, true, false, and a coroutine run to its end leaves three
    // "Step" messages.
    bool MoveNext()
    {
        Received(this, "Step");
        return ++m_Step <= m_Count;
    }
    Kestro::Object* get_Current()
    {
        // Indexed by m_Kind, which has to stay within 0 to 3. Entry 0 just fills the place, as
        // kind 0 returns before the table is read.
        const char* names[] = {nullptr, "WaitForSeconds", "WaitForEndOfFrame", "WaitForFixedUpdate"};
        if (m_Kind == 0)
            return nullptr;
        // This allocates the object without running its constructor, which is a separate call in
        // this runtime, as the construction test for Settings shows. That is why the seconds are
        // written by hand below.
        ScriptingObjectPtr value =
            ScriptingObjectNew(GetScriptingClass("OrvexEngine.dll", "OrvexEngine", names[m_Kind]));
        // Writes the float straight into the object at the offset of m_Seconds, looked up by name.
        // With frames of 0.1 s, a wait of 0.25 s falls between two frames, so a coroutine resumes
        // in the third frame after the yield: a step in frame 1 is followed by one in frame 4.
        if (m_Kind == 1)
            *reinterpret_cast<float*>(
                reinterpret_cast<char*>(value) +
                ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(ScriptingObjectGetClass(value), "m_Seconds"))) =
                0.25F;
        return reinterpret_cast<Kestro::Object*>(value);
    }
    void Reset() {}
};

// Sets the three fields itself because no constructor runs. Nothing is recorded here; the first
// "Step" comes when a coroutine is started on the ticker. For a coroutine that ends at its first
// step, pass a count of 0.
ScriptingObjectPtr NewTicker(int count, int kind)
{
    Ticker* ticker = reinterpret_cast<Ticker*>(ScriptingObjectNew(Kestro::ClassOf<Ticker*>()));
    ticker->m_Step = 0;
    ticker->m_Count = count;
    ticker->m_Kind = kind;
    return reinterpret_cast<ScriptingObjectPtr>(ticker);
}

// An enumerator that yields its value once, then null once, recording its steps ("Yielder1 step2").
struct Yielder : Kestro::Object
{
    // The tests put two kinds of object here: the script handle of a coroutine that is already
    // known, or a fresh enumerator that is then run as a nested coroutine.
    Kestro::Object* m_Value;
    std::int32_t m_Step;
    std::int32_t m_Id;
    // Returns true for steps 1 and 2 and false for step 3. Step 1 yields m_Value, so the frame on
    // step 2 tells when the wait for that value ended, and step 3 follows the null yielded by step
    // 2.
    bool MoveNext()
    {
        ++m_Step;
        Received(this, ("Yielder" + std::to_string(m_Id) + " step" + std::to_string(m_Step)).c_str());
        return m_Step <= 2;
    }
    Kestro::Object* get_Current() { return m_Step == 1 ? m_Value : nullptr; }
    void Reset() {}
};

ScriptingObjectPtr NewYielder(int id, ScriptingObjectPtr value)
{
    Yielder* yielder = reinterpret_cast<Yielder*>(ScriptingObjectNew(Kestro::ClassOf<Yielder*>()));
    yielder->m_Value = value;
    yielder->m_Step = 0;
    yielder->m_Id = id;
    return reinterpret_cast<ScriptingObjectPtr>(yielder);
}

// Starts coroutines by method name: Ticks runs three steps yielding null.
struct Runner : OrvexEngine::MonoBehaviour
{
    // The return type is what lets StartCoroutine start this method by name. Run to its end it
    // records four steps, the three that yield and the one that finishes.
    Kestro::IEnumerator* Ticks() { return reinterpret_cast<Kestro::IEnumerator*>(NewTicker(3, 0)); }
    void Ping() { Received(this, "Ping"); }
};

// A script that counts its updates and steps without recording them, for the allocation check.
struct Forever : Kestro::Object
{
    std::int32_t m_Steps;
    // Stays true for as long as the counter does not overflow, far beyond the 1010 frames of the
    // test that uses it. The step made when the coroutine starts is counted as well.
    bool MoveNext() { return ++m_Steps > 0; }
    Kestro::Object* get_Current() { return nullptr; }
    void Reset() {}
};
struct Quiet : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Updates;
    void Update() { ++m_Updates; }
};

// Needs a camera beside it, once per game object.
struct CameraRig : OrvexEngine::MonoBehaviour
{};

// Registered messages: application pause with its flag, a pre-cull message that a disabled script
// does not get, and the methods that ask the game object for more messages.
struct Listener : OrvexEngine::MonoBehaviour
{
    void OnApplicationPause(bool paused) { Received(this, paused ? "Paused" : "Resumed"); }
    void OnPreCull() { Received(this, "OnPreCull"); }
    // The presence of this method matters, not its body: the test reads the mask that
    // GetSupportedMessages builds from what a script declares. The two methods of Toucher serve
    // the same purpose.
    void OnCollisionEnter(Kestro::Object*) {}
};
struct Toucher : OrvexEngine::MonoBehaviour
{
    void OnTriggerStay(Kestro::Object*) {}
    void OnAnimatorIK(std::int32_t) {}
};

// Draws after the cameras ("OnRenderObject").
struct Painter : OrvexEngine::MonoBehaviour
{
    // Lets a test see that Start is delivered before the first OnRenderObject, even when no player
    // frame has run.
    void Start() { Received(this, "Start"); }
    void OnRenderObject() { Received(this, "OnRenderObject"); }
};
KESTRO_CLASS(Painter, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Painter")
{
    c.Method<&Painter::Start>("Start");
    c.Method<&Painter::OnRenderObject>("OnRenderObject");
}

// Filters the camera image ("OnRenderImage"), naming the engine objects it was given.
std::string s_FilterSource;
// Both names are overwritten by each OnRenderImage, so after two calls they describe the textures
// of the second one.
std::string s_FilterDestination;
struct Filterer : OrvexEngine::MonoBehaviour
{
    void Start() { Received(this, "Start"); }
    void OnRenderImage(OrvexEngine::RenderTexture* source, OrvexEngine::RenderTexture* destination)
    {
        // Either texture may be null. When no engine object stands behind the wrapper, the stored
        // name is "null", which is how the test recognises the screen.
        for (auto [wrapper, name] : {std::pair{source, &s_FilterSource}, std::pair{destination, &s_FilterDestination}})
        {
            ::Object* engine = ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(wrapper));
            *name = engine != nullptr ? engine->GetName() : "null";
        }
        Received(this, "OnRenderImage");
    }
};
KESTRO_CLASS(Filterer, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Filterer")
{
    c.Method<&Filterer::Start>("Start");
    c.Method<&Filterer::OnRenderImage>("OnRenderImage");
}

// Filters whose OnRenderImage carries the stage and range attributes.
struct OpaqueFilterer : Filterer
{};
KESTRO_CLASS(OpaqueFilterer, Filterer, MonoTest::kTestImage, "LifecycleTests", "OpaqueFilterer")
{
    // Registers the inherited method again under the derived class, this time with attributes. The
    // code that runs is still Filterer's, so a difference in the camera's list, stage or range
    // flag comes from the attributes alone.
    c.Method<&Filterer::OnRenderImage>("OnRenderImage")
        .AddAttribute(Kestro::ClassOf<OrvexEngine::ImageEffectOpaque*>())
        .AddAttribute(Kestro::ClassOf<OrvexEngine::ImageEffectTransformsToLDR*>());
}
struct ToneMapper : Filterer
{};
KESTRO_CLASS(ToneMapper, Filterer, MonoTest::kTestImage, "LifecycleTests", "ToneMapper")
{
    // Carries the range attribute without the stage attribute, so the test can tell the effect of
    // one from the other: this filter stays in the final list but has transformsToLDR set.
    c.Method<&Filterer::OnRenderImage>("OnRenderImage")
        .AddAttribute(Kestro::ClassOf<OrvexEngine::ImageEffectTransformsToLDR*>());
}

// Its Start is a coroutine of two steps yielding null.
struct Starter : OrvexEngine::MonoBehaviour
{
    // Because it returns an enumerator, the engine runs Start as a coroutine. "Start" is recorded
    // by the call itself, and the first "Step" of the ticker follows in the same frame, before
    // Update.
    Kestro::IEnumerator* Start()
    {
        Received(this, "Start");
        return reinterpret_cast<Kestro::IEnumerator*>(NewTicker(2, 0));
    }
    void Update() { Received(this, "Update"); }
};

// Its Update fails with a chained exception; LateUpdate still records.
struct Thrower : OrvexEngine::MonoBehaviour
{
    void Update()
    {
        Received(this, "Update");
        auto* inner =
            Kestro::Exception::New(Kestro::ClassOf<Kestro::ArgumentException*>(), "tile 12/7 is out of range");
        auto* outer =
            Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "map refresh failed");
        // The link has to be made before Raise, which leaves the method. It gives the log and the
        // subscribed script a chain of two exceptions to walk, outer first.
        outer->m_InnerException = inner;
        Kestro::Raise(outer);
    }
    void LateUpdate() { Received(this, "LateUpdate"); }
};

KESTRO_CLASS(Thrower, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Thrower")
{
    c.Method<&Thrower::Update>("Update");
    c.Method<&Thrower::LateUpdate>("LateUpdate");
}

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
KESTRO_CLASS(Yielder, Kestro::Object, MonoTest::kTestImage, "LifecycleTests", "Yielder")
{
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Value", &Yielder::m_Value);
    c.Field("m_Step", &Yielder::m_Step);
    c.Field("m_Id", &Yielder::m_Id);
    c.Method<&Yielder::MoveNext>("MoveNext");
    c.Method<&Yielder::get_Current>("get_Current");
    c.Method<&Yielder::Reset>("Reset");
}
KESTRO_CLASS(Runner, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Runner")
{
    c.Method<&Runner::Ticks>("Ticks");
    c.Method<&Runner::Ping>("Ping");
}
KESTRO_CLASS(Forever, Kestro::Object, MonoTest::kTestImage, "LifecycleTests", "Forever")
{
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Steps", &Forever::m_Steps);
    c.Method<&Forever::MoveNext>("MoveNext");
    c.Method<&Forever::get_Current>("get_Current");
    c.Method<&Forever::Reset>("Reset");
}
KESTRO_CLASS(Quiet, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Quiet")
{
    c.Field("m_Updates", &Quiet::m_Updates);
    c.Method<&Quiet::Update>("Update");
}
KESTRO_CLASS(CameraRig, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "CameraRig")
{
    // Static because the attribute is given the address of this list, so the list has to outlive
    // the registration function.
    static const OrvexEngine::RequiredComponentTypes s_Requires{{Kestro::ClassOf<OrvexEngine::Camera*>()}};
    c.Attribute<OrvexEngine::RequireComponent>(&s_Requires);
    c.Attribute<OrvexEngine::DisallowMultipleComponent>();
}
KESTRO_CLASS(Listener, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Listener")
{
    c.Method<&Listener::OnApplicationPause>("OnApplicationPause");
    c.Method<&Listener::OnPreCull>("OnPreCull");
    c.Method<&Listener::OnCollisionEnter>("OnCollisionEnter");
}
KESTRO_CLASS(Toucher, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Toucher")
{
    c.Method<&Toucher::OnTriggerStay>("OnTriggerStay");
    c.Method<&Toucher::OnAnimatorIK>("OnAnimatorIK");
}
KESTRO_CLASS(Starter, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Starter")
{
    c.Method<&Starter::Start>("Start");
    c.Method<&Starter::Update>("Update");
}

// Time, delayed calls, the object services and a script manager; RunFrame runs one frame of the
// player loop without graphics (frames of 0.1 s, fixed steps of 0.1 s).
class ScriptLifecycleTest : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        // An action whose message did not arrive in an earlier test would still be in the map and
        // run in this one, so the globals are emptied before anything can send a message.
        s_Messages.clear();
        s_Actions.clear();
        s_Frame = 0;
        // The base set-up comes first, since m_Time and the script registrations below work on
        // what the base fixture provides.
        PlayerFrameTest::SetUp();
        // Ten frames per second makes each frame 0.1 s of game time however long it takes to run,
        // and the equal fixed step gives one fixed update per frame. The frame numbers expected by
        // the invoke, coroutine and destruction tests are worked out from these two values, so
        // changing either one changes those expectations.
        m_Time->SetCaptureFramerate(10);
        m_Time->SetFixedTimestep(0.1F);
        // Creates the script asset for the classes that tests add or look up by name. Watcher is
        // declared further down, so its own test makes this call for it.
        CreateMonoScriptForClass(Kestro::ClassOf<Recorder*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Starter*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Receiver*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Tagged*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Settings*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Runner*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Quiet*>());
        CreateMonoScriptForClass(Kestro::ClassOf<CameraRig*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Listener*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Toucher*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Thrower*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Painter*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Filterer*>());
    }
    void RunFrame()
    {
        // Advanced before the loop runs, so the first frame is number 1. A message sent between
        // two frames carries the number of the frame that has just finished.
        ++s_Frame;
        PlayerLoop(true, true, nullptr);
    }

    // Hands over the list and leaves an empty one behind, so a later call returns just what
    // arrived since this one. Calling it without using the result is how the tests drop the
    // messages of their set-up.
    static std::vector<std::string> TakeMessages() { return std::exchange(s_Messages, {}); }
};
} // namespace ScriptLifecycleTests

using namespace ScriptLifecycleTests;
typedef std::vector<std::string> Messages;

TEST_F(ScriptLifecycleTest, AnEnabledScriptIsWokenStartedAndUpdatedEachFrame)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    // Awake and OnEnable have already arrived inside AddScript, as the game object is active.
    // Start waits for the first frame and comes directly before the first Update; the second frame
    // shows that it is not repeated.
    RunFrame();
    RunFrame();
    EXPECT_EQ((Messages{"Awake@0", "OnEnable@0", "Start@1", "Update@1", "LateUpdate@1", "Update@2", "LateUpdate@2"}),
              TakeMessages());

    // The script is disabled for the whole of frame 3, so that frame adds neither Update nor
    // LateUpdate. Both messages come at the moment of the call, hence OnDisable with frame 2 and
    // OnEnable with frame 3.
    script->SetEnabled(false);
    RunFrame();
    script->SetEnabled(true);
    EXPECT_EQ((Messages{"OnDisable@2", "OnEnable@3"}), TakeMessages());
    // Destroying an enabled script sends OnDisable first and then OnDestroy, both before the call
    // returns, so no further frame is needed to see them.
    DestroyObjectChecked(subject);
    EXPECT_EQ((Messages{"OnDisable@3", "OnDestroy@3"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, ScriptsWithOnRenderObjectHearItAfterTheCamerasWhileEnabledAndActive)
{
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* painter = AddScript<Painter>(*subject);
    ASSERT_NE(nullptr, painter);
    // A Recorder has no OnRenderObject. Its presence shows that such a script takes no part:
    // neither its Start nor another of its messages may appear below.
    ASSERT_NE(nullptr, AddScript<Recorder>(*Make("Other")));
    TakeMessages();

    // Start runs first when the script has not started yet.
    GetRenderManager().InvokeOnRenderObject();
    // The second call without a frame in between shows that Start is given once and not before
    // each drawing.
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ((Messages{"Start@0", "OnRenderObject@0", "OnRenderObject@0"}), TakeMessages());

    painter->SetEnabled(false);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(Messages{}, TakeMessages());
    // The script has already started, so after it is enabled again only the drawing message comes.
    painter->SetEnabled(true);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ((Messages{"OnRenderObject@0"}), TakeMessages());

    subject->Deactivate(kDeactivateNormal);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(Messages{}, TakeMessages());
    // Activated again before it is destroyed, so the script is a receiver of the message at that
    // moment. The empty list afterwards then shows that destruction itself took it out.
    subject->Activate();
    DestroyObjectChecked(subject);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(Messages{}, TakeMessages());
}

TEST_F(ScriptLifecycleTest, ScriptsWithOnRenderImageFilterTheirCamerasImageWhileEnabled)
{
    Orvex::GameObject* subject = Make("Subject");
    // CameraRig requires a camera, so adding it brings the Camera that the next line queries.
    ASSERT_NE(nullptr, AddScript<CameraRig>(*subject));
    Camera* camera = subject->QueryComponent<Camera>();
    ASSERT_NE(nullptr, camera);
    MonoBehaviour* filter = AddScript<Filterer>(*subject);
    ASSERT_NE(nullptr, filter);
    // No camera, no filter.
    ASSERT_NE(nullptr, AddScript<Filterer>(*Make("Bare")));
    TakeMessages();
    ASSERT_EQ(1u, camera->GetFinalImageFilters().size());
    // A copy and not a reference, as the camera's list changes later in the test while the
    // callback is still taken from this value.
    const ImageFilter joined = camera->GetFinalImageFilters()[0];
    EXPECT_EQ(filter, joined.behaviour);
    EXPECT_FALSE(joined.opaque);

    // Start runs first; the script gets the wrappers of the textures, null for the screen.
    RenderTexture* image =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    image->SetName("image");
    // The callback is called directly, so no camera has to render. The two calls swap the places
    // of the texture and the null; the names checked below are those of the second call, with a
    // null source.
    joined.callback(*joined.behaviour, image, nullptr);
    joined.callback(*joined.behaviour, nullptr, image);
    EXPECT_EQ((Messages{"Start@0", "OnRenderImage@0", "OnRenderImage@0"}), TakeMessages());
    EXPECT_EQ("null", s_FilterSource);
    EXPECT_EQ("image", s_FilterDestination);

    // Disabled or inactive, the camera has no filter; enabled again, it has one.
    filter->SetEnabled(false);
    EXPECT_TRUE(camera->GetFinalImageFilters().empty());
    filter->SetEnabled(true);
    EXPECT_EQ(1u, camera->GetFinalImageFilters().size());
    // The script's own enabled flag stays true here. Deactivating the game object is enough to
    // take the filter out of the list, and activating it puts the filter back.
    subject->Deactivate(kDeactivateNormal);
    EXPECT_TRUE(camera->GetFinalImageFilters().empty());
    subject->Activate();
    EXPECT_EQ(1u, camera->GetFinalImageFilters().size());
    DestroySingleObject(image);
    DestroyObjectChecked(subject);
}

TEST_F(ScriptLifecycleTest, TheAttributesOfOnRenderImageChooseTheFiltersStageAndRange)
{
    Orvex::GameObject* subject = Make("Subject");
    ASSERT_NE(nullptr, AddScript<CameraRig>(*subject));
    Camera* camera = subject->QueryComponent<Camera>();
    ASSERT_NE(nullptr, camera);
    // The order of these three calls matters: the final list is expected in the order of adding,
    // Filterer first and ToneMapper second. OpaqueFilterer goes to the other list because of its
    // stage attribute.
    MonoBehaviour* plain = AddScript<Filterer>(*subject);
    MonoBehaviour* toneMapper = AddScript<ToneMapper>(*subject);
    MonoBehaviour* opaque = AddScript<OpaqueFilterer>(*subject);
    ASSERT_TRUE(plain != nullptr && toneMapper != nullptr && opaque != nullptr);

    ASSERT_EQ(2u, camera->GetFinalImageFilters().size());
    EXPECT_EQ(plain, camera->GetFinalImageFilters()[0].behaviour);
    EXPECT_FALSE(camera->GetFinalImageFilters()[0].transformsToLDR);
    EXPECT_EQ(toneMapper, camera->GetFinalImageFilters()[1].behaviour);
    EXPECT_TRUE(camera->GetFinalImageFilters()[1].transformsToLDR);
    EXPECT_FALSE(camera->GetFinalImageFilters()[1].opaque);
    ASSERT_EQ(1u, camera->GetOpaqueImageFilters().size());
    EXPECT_EQ(opaque, camera->GetOpaqueImageFilters()[0].behaviour);
    EXPECT_TRUE(camera->GetOpaqueImageFilters()[0].opaque);
    EXPECT_TRUE(camera->GetOpaqueImageFilters()[0].transformsToLDR);

    // Leaving takes the filter out of the list it joined.
    opaque->SetEnabled(false);
    EXPECT_TRUE(camera->GetOpaqueImageFilters().empty());
    EXPECT_EQ(2u, camera->GetFinalImageFilters().size());
    DestroyObjectChecked(subject);
}

TEST_F(ScriptLifecycleTest, ADisabledScriptIsOnlyWokenUntilEnabled)
{
    // Made inactive, so adding the script sends nothing yet and it can be disabled before its
    // first message. Activating the game object then wakes it without enabling it, and frame 1
    // passes without a Start.
    Orvex::GameObject* subject = Make("Subject", false);
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    script->SetEnabled(false);
    subject->Activate();
    RunFrame();
    EXPECT_EQ((Messages{"Awake@0"}), TakeMessages());
    script->SetEnabled(true);
    // Start was held back while the script was disabled and comes in the first frame after it is
    // enabled, which is frame 2.
    RunFrame();
    EXPECT_EQ((Messages{"OnEnable@1", "Start@2", "Update@2", "LateUpdate@2"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, DestroyingInsideAwakeEndsTheSequence)
{
    Orvex::GameObject* subject = Make("Subject");
    s_Actions["Awake"] = [](MonoBehaviour& script) { DestroyObjectChecked(script.GetGameObjectPtr()); };
    // AddScript returns null because the component is gone by the time Awake returns. OnEnable is
    // missing from the expected list, while OnDisable and OnDestroy do come, and the frame that
    // follows finds nothing left to call.
    EXPECT_EQ(nullptr, AddScript<Recorder>(*subject));
    RunFrame();
    EXPECT_EQ((Messages{"Awake@0", "OnDisable@0", "OnDestroy@0"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, DestroyingItselfInsideOnDestroyIsRefusedOnce)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    // Asks for the destruction of a script that is already being destroyed. The inner request is
    // refused with an error while the outer one carries on, so OnDestroy appears once.
    s_Actions["OnDestroy"] = [](MonoBehaviour& self) { DestroyObjectChecked(&self); };
    {
        LogCapture log;
        log.ExpectError(
            "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        DestroyObjectChecked(script);
    }
    EXPECT_EQ((Messages{"Awake@0", "OnEnable@0", "OnDisable@0", "OnDestroy@0"}), TakeMessages());
    // The one component left is the Transform, so the outer destruction did complete.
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
    // A repeat rate has to be greater than 0.00001 or exactly 0, which means no repetition:
    // 0.00001 and -1 are refused, 0.0001 and 0 are accepted. The two accepted calls leave invokes
    // pending for the checks below.
    for (const Case& c : {Case{0.00001F, false}, Case{-1.0F, false}, Case{0.0001F, true}, Case{0.0F, true}})
        EXPECT_EQ(c.accepted, script->InvokeDelayed("Ping", 0.15F, c.rate)) << c.rate;
    EXPECT_TRUE(script->IsInvoking("Ping"));
    EXPECT_FALSE(script->IsInvoking("ping"));
    // The lower-case name matches nothing, so the invokes stay. The form without a name asks
    // about, or cancels, whatever is pending on the script.
    script->CancelInvoke("ping");
    EXPECT_TRUE(script->IsInvoking());
    script->CancelInvoke();
    EXPECT_FALSE(script->IsInvoking());

    // Frames of 0.1 s: a delay of 0.15 fires in the second frame, then every 0.2 s.
    script->InvokeDelayed("Ping", 0.15F, 0.2F);
    script->InvokeDelayed("Missing", 0.0F, 0.0F);
    // These are frames 2 to 6. The delay of 0.15 s has passed when 0.2 s is reached in frame 3,
    // the repeat 0.2 s later falls in frame 5, and the next one would be in frame 7, after the
    // loop.
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    std::vector<std::string> pings;
    for (const std::string& message : TakeMessages())
        if (message.rfind("Ping", 0) == 0)
            pings.push_back(message);
    EXPECT_EQ((Messages{"Ping@3", "Ping@5"}), pings);
    // The repeating invoke stays pending between its calls. The one for "Missing" had no
    // repetition, so it is gone once it came due, although no method has that name.
    EXPECT_TRUE(script->IsInvoking("Ping"));
    EXPECT_FALSE(script->IsInvoking("Missing"));

    // Delay 0 from Update: the delayed-call pass right after Update, before LateUpdate.
    script->CancelInvoke();
    s_Actions["Update"] = [](MonoBehaviour& self) { self.InvokeDelayed("Ping", 0.0F, 0.0F); };
    RunFrame();
    EXPECT_EQ((Messages{"Update@7", "Ping@7", "LateUpdate@7"}), TakeMessages());
}

TEST_F(ScriptLifecycleTest, ACoroutineStartResumesTheNextFrameAfterUpdate)
{
    Orvex::GameObject* subject = Make("Subject");
    ASSERT_NE(nullptr, AddScript<Starter>(*subject));
    // The ticker yields twice, so its third step ends it. The first step runs inside Start, before
    // Update@1; the later ones come after Update, which is why "Step" and "Update" change places
    // from frame 2 on.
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
        // The yield kind passed to NewTicker: null, seconds, end of frame or fixed update,
        // numbered as described above Ticker.
        int kind;
        Messages steps;
    };
    // Frames of 0.1 s; each coroutine starts in frame 1 with its first step.
    const Case cases[] = {
        {0, {"Step@1", "Step@2", "Step@3"}},
        {1, {"Step@1", "Step@4", "Step@7"}},
        {2, {"Step@1", "Step@2", "Step@3"}},
        {3, {"Step@1", "Step@2", "Step@3"}},
    };
    for (const Case& c : cases)
    {
        // Sets the counter back so that the expected lists can share the same numbering. The
        // frames run below are then 2 to 7, enough for the slowest case, which waits 0.25 s twice
        // and ends in frame 7.
        s_Frame = 1;
        Coroutine* coroutine = script->StartCoroutineEnumerator(NewTicker(2, c.kind));
        EXPECT_NE(nullptr, coroutine);
        for (int frame = 0; frame < 6; ++frame)
            RunFrame();
        // The Recorder's own Update and LateUpdate are in the list as well, so just the steps are
        // picked out before comparing.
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
    // A count of 100 keeps the ticker far from its end during this test, so silence after the
    // deactivation cannot be mistaken for a coroutine that finished by itself.
    ASSERT_NE(nullptr, script->StartCoroutineEnumerator(NewTicker(100, 0)));
    EXPECT_TRUE(script->InvokeDelayed("Ping", 10.0F, 0.0F));
    // Cancelling invokes leaves coroutines alone.
    script->CancelInvoke();
    RunFrame();
    subject->Deactivate(kDeactivateNormal);
    RunFrame();
    TakeMessages();
    // Activating the game object again does not bring the coroutine back: the frame after it may
    // hold script messages but no "Step".
    subject->Activate();
    RunFrame();
    for (const std::string& message : TakeMessages())
        EXPECT_NE(0u, message.rfind("Step", 0)) << message;

    subject->Deactivate(kDeactivateNormal);
    LogCapture log;
    log.ExpectError("Coroutine couldn't be started because the the game object 'Subject' is inactive!");
    log.ExpectError("Coroutine 'Ping' couldn't be started because the the game object 'Subject' is inactive!");
    // Starting by enumerator and starting by name are refused with different texts, the second one
    // naming the method. Both return null and neither runs a first step.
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
    // The wrapper is the object a script would hold. The test goes from the record to the wrapper
    // and back, and then gives up the script's hold on the record with ReleaseFromManaged.
    ScriptingObjectPtr handle = Coroutine::WrapForScript(awaited);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(awaited, Coroutine::FromScript(handle));
    Coroutine::ReleaseFromManaged(awaited);
}

namespace ScriptLifecycleTests
{
ScriptingObjectPtr BoxInt(std::int32_t value)
{
    return ScriptingValueBox(Kestro::ClassOf<std::int32_t>(), &value);
}
ScriptingObjectPtr BoxFloat(float value)
{
    return ScriptingValueBox(Kestro::ClassOf<float>(), &value);
}
ScriptingObjectPtr BoxDouble(double value)
{
    return ScriptingValueBox(Kestro::ClassOf<double>(), &value);
}
template<typename T>
ScriptingObjectPtr TypeOf()
{
    return ScriptingClassGetSystemType(Kestro::ClassOf<T*>());
}
// The steps of the messages, without the other messages.
Messages Steps(const Messages& messages, const std::string& prefix)
{
    Messages steps;
    for (const std::string& message : messages)
        if (message.rfind(prefix, 0) == 0)
            steps.push_back(message);
    return steps;
}

// The class name and message of the script exception the call raises; empty when none.
template<typename Call>
std::string Raised(Call call)
{
    try
    {
        call();
    }
    catch (const Kestro::ScriptException& exception)
    {
        return exception.GetException()->GetClass()->GetName() + ": " + exception.GetException()->GetMessageUTF8();
    }
    return std::string();
}
// The messages without their frames.
Messages Names(const Messages& messages)
{
    Messages names;
    for (const std::string& message : messages)
        names.push_back(message.substr(0, message.find('@')));
    return names;
}
} // namespace ScriptLifecycleTests

TEST_F(ScriptLifecycleTest, MessageArgumentsAreConvertedToTheParameterOrRefused)
{
    Orvex::GameObject* subject = Make("Subject");
    ASSERT_NE(nullptr, AddScript<Receiver>(*subject));
    TakeMessages();
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        const char* received;
        const char* error;
    };
    // Numbers are converted between int, float and double, and a fraction is cut towards zero: 2.9
    // becomes 2 and -2.9 becomes -2. A null argument counts as no argument, so TakeInt reports
    // that it requires 1. Cases with an error have a null received text.
    const Case cases[] = {
        {"TakeFloat", BoxInt(3), "TakeFloat 3.0", nullptr},
        {"TakeInt", BoxFloat(2.9F), "TakeInt 2", nullptr},
        {"TakeInt", BoxDouble(-2.9), "TakeInt -2", nullptr},
        {"TakeDouble", BoxInt(5), "TakeDouble 5.0", nullptr},
        {"TakeFloat", BoxFloat(1.5F), "TakeFloat 1.5", nullptr},
        {"TakeString", ScriptingObjectPtr(ScriptingStringNew("text")), "TakeString text", nullptr},
        {"TakeObject", BoxInt(4), "TakeObject", nullptr},
        // A parameterless method ignores the argument.
        {"Ping", BoxInt(1), "Ping", nullptr},
        {"TakeInt", nullptr, nullptr,
         "Failed to call function TakeInt of class Receiver\n"
         "Calling function TakeInt with no parameters but the function requires 1."},
        {"TakeTwo", BoxInt(1), nullptr,
         "Failed to call function TakeTwo of class Receiver\n"
         "Calling function TakeTwo with 1 parameter but the function requires 2."},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so an expected error belongs to the call of its own case.
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        // The result is true for the refused calls as well: it tells that a script with such a
        // method was found, not that the method ran.
        EXPECT_TRUE(SendMessageToGameObject(*subject, c.method, c.argument)) << c.method;
        EXPECT_EQ(c.received != nullptr ? Messages{c.received} : Messages{}, Names(TakeMessages())) << c.method;
    }

    // No direct fit: the script side's reflective call, whose own conversion refuses an int for a
    // string, logged as the script exception it raises.
    LogCapture log;
    // The exact text of this error is not fixed here. The test asks just for a single entry that
    // names the exception's class.
    log.AllowAnyErrors();
    EXPECT_TRUE(SendMessageToGameObject(*subject, "TakeString", BoxInt(3)));
    EXPECT_EQ(Messages{}, TakeMessages());
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_NE(std::string::npos, entries[0].message.find("ArgumentException")) << entries[0].message;
}

TEST_F(ScriptLifecycleTest, MessagesByNameReachTheHierarchyTheyAskFor)
{
    // root - middle - leaf, each with a receiver; a second root without one.
    Orvex::GameObject* root = Make("Root");
    Orvex::GameObject* middle = Make("Middle");
    Orvex::GameObject* leaf = Make("Leaf");
    Orvex::GameObject* bystander = Make("Bystander");
    middle->QueryTransform()->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    leaf->QueryTransform()->SetParent(middle->QueryTransform(), Transform::kWorldValuesStay);
    for (Orvex::GameObject* gameObject : {root, middle, leaf})
        ASSERT_NE(nullptr, AddScript<Receiver>(*gameObject));
    ASSERT_NE(nullptr, AddScript<Recorder>(*bystander));
    TakeMessages();

    // Down from middle the message reaches middle and leaf; upwards it reaches middle and root, so
    // both give 2. Broadcast from root it reaches the three of them.
    EXPECT_TRUE(BroadcastMessageToGameObject(*middle, "TakeInt", BoxInt(1)));
    EXPECT_EQ(2u, TakeMessages().size());
    EXPECT_TRUE(SendMessageUpwardsFromGameObject(*middle, "TakeInt", BoxInt(1)));
    EXPECT_EQ(2u, TakeMessages().size());
    EXPECT_TRUE(BroadcastMessageToGameObject(*root, "TakeInt", BoxInt(1)));
    EXPECT_EQ(3u, TakeMessages().size());

    // No receiver: nothing called, false returned, nothing logged.
    {
        LogCapture log;
        EXPECT_FALSE(SendMessageToGameObject(*bystander, "TakeInt", BoxInt(1)));
        EXPECT_FALSE(BroadcastMessageToGameObject(*root, "Missing", nullptr));
    }
    // An inactive game object receives nothing, and neither do its children through it.
    middle->Deactivate(kDeactivateNormal);
    TakeMessages();
    EXPECT_FALSE(SendMessageToGameObject(*middle, "TakeInt", BoxInt(1)));
    EXPECT_TRUE(BroadcastMessageToGameObject(*root, "TakeInt", BoxInt(1)));
    EXPECT_EQ(Messages{"TakeInt 1"}, Names(TakeMessages()));
    // Activated again so that leaf can receive messages in the last part.
    middle->Activate();

    // A receiver that destroys its game object ends the send there.
    ASSERT_NE(nullptr, AddScript<Receiver>(*leaf));
    TakeMessages();
    s_Actions["Ping"] = [](MonoBehaviour& self) { DestroyObjectChecked(self.GetGameObjectPtr()); };
    EXPECT_TRUE(SendMessageToGameObject(*leaf, "Ping", nullptr));
    EXPECT_EQ(Messages{"Ping"}, Names(TakeMessages()));
}

TEST_F(ScriptLifecycleTest, ComponentQueriesFillListsAndRespectActiveStates)
{
    // root (inactive) - child - grandchild; each with a Recorder, root with a Tagged too.
    Orvex::GameObject* root = Make("Root", false);
    // Child and grandchild are active themselves but hang below an inactive root, so they count as
    // inactive in the queries.
    Orvex::GameObject* child = Make("Child");
    Orvex::GameObject* grandchild = Make("Grandchild");
    child->QueryTransform()->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    grandchild->QueryTransform()->SetParent(child->QueryTransform(), Transform::kWorldValuesStay);
    MonoBehaviour* rootScript = AddScript<Recorder>(*root);
    ASSERT_NE(nullptr, rootScript);
    ASSERT_NE(nullptr, AddScript<Tagged>(*root));
    ASSERT_NE(nullptr, AddScript<Recorder>(*child));
    ASSERT_NE(nullptr, AddScript<Recorder>(*grandchild));

    // In children of an inactive object: its own component only, unless inactive ones count.
    ComponentSearchRecord search;
    search.gameObject = root;
    search.type = TypeOf<Recorder>();
    search.recursive = true;
    search.single = true;
    // The result is used in two ways: with single set it is the component itself, otherwise it is
    // an array.
    EXPECT_EQ(rootScript->GetInstance(), GetComponentsByScriptType(search));
    search.single = false;
    // The two found are the Recorder and the Tagged on root, since a derived class matches the
    // type as well. Counting inactive objects adds the scripts of child and grandchild, which
    // makes 4.
    EXPECT_EQ(2, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(GetComponentsByScriptType(search))));
    search.includeInactive = true;
    EXPECT_EQ(4, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(GetComponentsByScriptType(search))));

    // Into a list of capacity 8 holding old entries: count 3, the rest nulled, version advanced.
    Kestro::ListObject* list = Kestro::ListObject::New(Kestro::ClassOf<Recorder*>(), 8);
    ScriptingObjectPtr stale = rootScript->GetInstance();
    for (int i = 0; i < 8; ++i)
        list->AddValue(&stale);
    const std::int32_t version = list->GetVersion();
    search.gameObject = grandchild;
    search.upwards = true;
    search.resultList = reinterpret_cast<ScriptingObjectPtr>(list);
    // With a list to fill, the query returns null and puts its result in the list. Upwards from
    // grandchild it finds one script there, one on child and two on root, 4 together.
    EXPECT_EQ(nullptr, GetComponentsByScriptType(search));
    EXPECT_EQ(4, list->GetSize());
    search.gameObject = child;
    GetComponentsByScriptType(search);
    EXPECT_EQ(3, list->GetSize());
    // Two queries have filled the list by now, one version step for each. The capacity stays at 8,
    // so the list's array was used again.
    EXPECT_EQ(version + 2, list->GetVersion());
    EXPECT_EQ(8, list->GetCapacity());
    // The slots behind the new count are emptied. Otherwise the list would keep references to
    // objects that no longer belong to it.
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(nullptr, ScriptingArrayGetElement<ScriptingObjectPtr>(list->GetItems(), i)) << i;
    // Upwards, inactive objects are skipped unless they count.
    search.includeInactive = false;
    // Gives 0 although root has matching scripts: unlike the downward search above, the upward one
    // does not make an exception for the inactive object it starts from.
    GetComponentsByScriptType(search);
    EXPECT_EQ(0, list->GetSize());

    // By interface, by name, and a null type.
    ComponentSearchRecord byInterface;
    byInterface.gameObject = root;
    byInterface.type = ScriptingClassGetSystemType(Kestro::ClassOf<IMarked>());
    // This record has neither recursive nor upwards set, so root alone is searched, and of its two
    // scripts Tagged implements the interface.
    EXPECT_EQ(1, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(GetComponentsByScriptType(byInterface))));
    // A script is found here by its name with the namespace. The two names below give null:
    // "Texture2D" is not a component on root, and Receiver is a script class that was not added to
    // it.
    EXPECT_EQ(rootScript->GetInstance(), GetComponentByName(*root, "LifecycleTests.Recorder"));
    EXPECT_EQ(nullptr, GetComponentByName(*root, "Texture2D"));
    EXPECT_EQ(nullptr, GetComponentByName(*root, "Receiver"));
    // Refused: a result "list" that is another object, and a null type.
    byInterface.resultList = ScriptingObjectPtr(ScriptingStringNew("not a list"));
    EXPECT_EQ("ArgumentException: The results list is not a list.",
              Raised([&] { GetComponentsByScriptType(byInterface); }));
    byInterface.type = nullptr;
    // The string is still set as the result list in this call, so the expected message also fixes
    // the order of the checks: the type is looked at before the list.
    EXPECT_EQ("ArgumentException: Type cannot be null.", Raised([&] { GetComponentsByScriptType(byInterface); }));
}

TEST_F(ScriptLifecycleTest, OnlyOneCoroutineWaitsForAnotherAndAFinishedOneResumesAtOnce)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    RunFrame();
    TakeMessages();

    Coroutine* awaited = script->StartCoroutineEnumerator(NewTicker(2, 0));
    ASSERT_NE(nullptr, awaited);
    // The handle is what the waiting enumerators yield. It also keeps the record in use after the
    // coroutine has ended, which the last part of the test needs, until ReleaseFromManaged at the
    // end.
    ScriptingObjectPtr handle = Coroutine::WrapForScript(awaited);
    EXPECT_NE(nullptr, script->StartCoroutineEnumerator(NewYielder(1, handle)));
    {
        LogCapture log;
        log.ExpectError("Another coroutine is already waiting for this coroutine!\n"
                        "Currently only one coroutine can wait for another coroutine!");
        // Nothing will resume it: it is not returned.
        EXPECT_EQ(nullptr, script->StartCoroutineEnumerator(NewYielder(2, handle)));
    }
    // Frames 2 to 5. The awaited ticker steps in frames 2 and 3 and ends there, Yielder1 goes on
    // in that same frame, then yields null and takes its last step in frame 4.
    for (int frame = 0; frame < 4; ++frame)
        RunFrame();
    // The first waiter goes on in the step that ends the awaited one; the second never does.
    Messages steps;
    for (const std::string& message : TakeMessages())
        if (message.rfind("Step", 0) == 0 || message.rfind("Yielder", 0) == 0)
            steps.push_back(message);
    EXPECT_EQ((Messages{"Step@1", "Yielder1 step1@1", "Yielder2 step1@1", "Step@2", "Step@3", "Yielder1 step2@3",
                        "Yielder1 step3@4"}),
              steps);

    // Yielding a coroutine that has finished goes on within the same step.
    EXPECT_NE(nullptr, script->StartCoroutineEnumerator(NewYielder(3, handle)));
    EXPECT_EQ((Messages{"Yielder3 step1@5", "Yielder3 step2@5"}), Steps(TakeMessages(), "Yielder"));
    Coroutine::ReleaseFromManaged(awaited);
}

TEST_F(ScriptLifecycleTest, CoroutinesStopByEnumeratorByNameOrAll)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Runner>(*subject);
    ASSERT_NE(nullptr, script);
    RunFrame();
    TakeMessages();

    // Kept in a variable because the stop is matched by the enumerator object itself, not by its
    // class or its content.
    ScriptingObjectPtr ticker = NewTicker(5, 0);
    ASSERT_NE(nullptr, script->StartCoroutineEnumerator(ticker));
    script->StopCoroutineEnumerator(ticker);
    script->StopCoroutineEnumerator(nullptr);
    // Two coroutines of one name: the oldest stops, and every one of the name loses its next step.
    ASSERT_NE(nullptr, script->StartCoroutine("Ticks", nullptr));
    ASSERT_NE(nullptr, script->StartCoroutine("Ticks", nullptr));
    script->StopCoroutine("Ticks");
    ASSERT_NE(nullptr, script->StartCoroutineEnumerator(NewTicker(5, 0)));
    // Four first steps were recorded, one for each start above, and one is subtracted. The stops
    // came after those steps and take none of them back.
    EXPECT_EQ(3u, Steps(TakeMessages(), "Step").size() - 1);
    RunFrame();
    // A single step is left in frame 2, that of the ticker started last. It was started after the
    // stop by name and has no name, so that stop does not concern it.
    EXPECT_EQ(Messages{"Step@2"}, Steps(TakeMessages(), "Step"));
    script->StopAllCoroutines();
    RunFrame();
    EXPECT_EQ(Messages{}, Steps(TakeMessages(), "Step"));
}

TEST_F(ScriptLifecycleTest, TheScriptFacingBehaviourCallsAndTheirRefusals)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Runner>(*subject);
    ASSERT_NE(nullptr, script);
    // The script instance is used as the script language would use it, so the calls go through the
    // script-facing methods with their own checks and not straight to the engine object.
    Runner* api = reinterpret_cast<Runner*>(script->GetInstance());
    Kestro::String* ping = Kestro::String::New("Ping");

    EXPECT_TRUE(api->get_enabled());
    EXPECT_TRUE(api->get_isActiveAndEnabled());
    api->set_enabled(false);
    EXPECT_FALSE(script->GetEnabled());
    EXPECT_FALSE(api->get_isActiveAndEnabled());
    api->set_enabled(true);
    subject->Deactivate(kDeactivateNormal);
    // The enabled flag belongs to the script and stays true while its game object is inactive. The
    // combined query needs both, so it turns false.
    EXPECT_TRUE(api->get_enabled());
    EXPECT_FALSE(api->get_isActiveAndEnabled());
    subject->Activate();
    EXPECT_TRUE(api->get_useGUILayout());
    api->set_useGUILayout(false);
    EXPECT_FALSE(script->GetUseGUILayout());

    // An empty raised text means that the call has to go through without an exception.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    };
    // The accepted rate of 0.0001 leaves an invoke of Ping pending, which the checks after the
    // loop rely on. A null enumerator, name or handle raises a null reference exception, with one
    // exception: stopping by a null name does nothing.
    const Case cases[] = {
        {"rate 0.00001", [&] { api->InvokeRepeating(ping, 1.0F, 0.00001F); },
         "OrvexException: Invoke repeat rate has to be larger than 0.00001F)"},
        {"negative rate", [&] { api->InvokeRepeating(ping, 1.0F, -1.0F); },
         "OrvexException: Invoke repeat rate has to be larger than 0.00001F)"},
        {"rate 0.0001", [&] { api->InvokeRepeating(ping, 1.0F, 0.0001F); }, ""},
        {"null enumerator", [&] { api->StartCoroutine(static_cast<Kestro::IEnumerator*>(nullptr)); },
         "NullReferenceException: (null)"},
        {"null name", [&] { api->StartCoroutine(static_cast<Kestro::String*>(nullptr)); },
         "NullReferenceException: (null)"},
        {"stop null name", [&] { api->StopCoroutine(static_cast<Kestro::String*>(nullptr)); }, ""},
        {"stop null handle", [&] { api->StopCoroutine(static_cast<OrvexEngine::Coroutine*>(nullptr)); },
         "NullReferenceException: (null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.raised, Raised(c.call)) << c.what;
    EXPECT_TRUE(api->IsInvoking(ping));
    EXPECT_FALSE(api->IsInvoking(Kestro::String::New("ping")));
    api->CancelInvoke(ping);
    EXPECT_FALSE(api->IsInvoking());

    // A handle of a running coroutine; stopping by it stops that one.
    TakeMessages();
    OrvexEngine::Coroutine* handle = api->StartCoroutine(Kestro::String::New("Ticks"));
    ASSERT_NE(nullptr, handle);
    EXPECT_NE(nullptr, Coroutine::FromScript(reinterpret_cast<ScriptingObjectPtr>(handle)));
    api->StopCoroutine(handle);
    // As its finaliser would: the record goes with the frame's main-thread calls.
    handle->ReleaseCoroutine();
    RunFrame();
    EXPECT_EQ(1u, Steps(TakeMessages(), "Step").size());

    // The behaviour check: the call made on a wrapper whose engine object is not a script component.
    typedef Kestro::Object* (*StartByName)(Kestro::Object*, Kestro::String*, Kestro::Object*);
    // Calls the engine function underneath the script method, since the script class offers no way
    // to pass an object of another kind as self. The arguments are self, the method name and the
    // value for that method.
    const auto start =
        reinterpret_cast<StartByName>(Kestro::ResolveInternalCall("OrvexEngine.MonoBehaviour::StartCoroutine"));
    ASSERT_NE(nullptr, start);
    // A Transform has an engine object but is no script component, which is the case to be
    // refused. The check is made when the Transform has a wrapper.
    if (ScriptingObjectPtr transform = GetScriptingWrapper(subject->QueryTransform()))
    {
        EXPECT_EQ("ArgumentException: Coroutines can only be started from a MonoBehaviour",
                  Raised([&] { start(transform, ping, nullptr); }));
    }
}

TEST_F(ScriptLifecycleTest, ReleasingAHandleLeavesItsCoroutineRunning)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    Coroutine* record = script->StartCoroutineEnumerator(NewTicker(3, 0));
    ScriptingObjectPtr handle = Coroutine::WrapForScript(record);
    ASSERT_NE(nullptr, handle);
    // What the handle's finaliser does, on a thread of its own: the handle lets go of the record at
    // once, and the record itself is left to the main thread, in the frame.
    std::thread([handle] {
        // The new thread has to be attached to the runtime before it touches script objects, and
        // the attachment ends with the scope. Joining at once means the checks below run after the
        // release is complete and before a frame.
        Kestro::ScopedThreadAttach attach(Kestro::GetRootDomain());
        reinterpret_cast<OrvexEngine::Coroutine*>(handle)->ReleaseCoroutine();
    }).join();
    EXPECT_EQ(nullptr, Coroutine::FromScript(handle));
    // Between the release and the next frame the two sides differ on purpose: the handle already
    // leads nowhere, while the record still names it. Main-thread code that reads the record has
    // to expect this state.
    EXPECT_TRUE(record->referencedByScript);
    EXPECT_EQ(handle, record->scriptHandle);
    TakeMessages();
    RunFrame();
    // Read after one frame, while the coroutine still has steps to run and its record is therefore
    // in use.
    EXPECT_FALSE(record->referencedByScript);
    EXPECT_EQ(nullptr, record->scriptHandle);
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    // A count of 3 makes four steps. The first ran at the start and was dropped, so three are left
    // for frames 1 to 3, and the fourth frame adds none. The coroutine ran to its end without its
    // handle.
    EXPECT_EQ(3u, Steps(TakeMessages(), "Step").size());
}

TEST_F(ScriptLifecycleTest, ScriptableObjectsAreMadeByNameTypeOrConstructionAndGetTheirMessages)
{
    ScriptingObjectPtr byName = CreateScriptableObject("Settings");
    ASSERT_NE(nullptr, byName);
    MonoBehaviour* engineObject = CastObjectTo<MonoBehaviour>(ScriptingObjectGetCachedPtr(byName));
    ASSERT_NE(nullptr, engineObject);
    EXPECT_NE(0, ScriptingObjectGetInstanceID(byName));
    // A scriptable object is backed by the same engine class as a script component but belongs to
    // no game object. Code that takes a MonoBehaviour therefore has to expect a null here.
    EXPECT_EQ(nullptr, engineObject->GetGameObjectPtr());
    EXPECT_EQ((Messages{"Awake", "OnEnable"}), Names(TakeMessages()));
    DestroyObjectChecked(engineObject);
    EXPECT_EQ((Messages{"OnDisable", "OnDestroy"}), Names(TakeMessages()));

    ScriptingObjectPtr byType = CreateScriptableObjectFromType(TypeOf<Settings>(), true);
    ASSERT_NE(nullptr, byType);
    EXPECT_EQ((Messages{"Awake", "OnEnable"}), Names(TakeMessages()));
    EXPECT_EQ(nullptr, CreateScriptableObjectFromType(nullptr, true));
    {
        // A class that cannot be a script object: warned about, and no engine object is left.
        LogCapture log;
        // Counts the engine objects on both sides of the refused call. An object made before the
        // class was checked and then left behind would make the second count larger.
        dynamic_array<Object*> before(kMemTempAlloc);
        FindObjectsOfType(ClassID(MonoBehaviour), before);
        EXPECT_EQ(nullptr, CreateScriptableObjectFromType(TypeOf<Ticker>(), true));
        dynamic_array<Object*> after(kMemTempAlloc);
        FindObjectsOfType(ClassID(MonoBehaviour), after);
        EXPECT_EQ(before.size(), after.size());
    }
    DestroyObjectChecked(ScriptingObjectGetCachedPtr(byType));
    TakeMessages();

    {
        LogCapture log;
        log.ExpectError("Instance of NoSuchScript couldn't be created because there is no script with that name.");
        log.ExpectError("Instance of Recorder couldn't be created. The the script class needs to derive from "
                        "ScriptableObject.");
        // Two different refusals: no script has the first name, while the second one exists but is
        // a component class and does not derive from ScriptableObject.
        EXPECT_EQ(nullptr, CreateScriptableObject("NoSuchScript"));
        EXPECT_EQ(nullptr, CreateScriptableObject("Recorder"));
    }

    // The script language's own construction: a warning, and a live engine object all the same.
    LogCapture log;
    ScriptingObjectPtr constructed = ScriptingObjectNew(Kestro::ClassOf<Settings*>());
    // Allocation alone does not link an engine object; the constructor does that and logs the
    // warning. Afterwards wrapper and engine object lead to each other, which the next lines check
    // in both directions.
    ScriptingObjectInvokeDefaultConstructor(constructed);
    EXPECT_NE(0, ScriptingObjectGetInstanceID(constructed));
    Object* backing = ScriptingObjectGetCachedPtr(constructed);
    ASSERT_NE(nullptr, backing);
    EXPECT_EQ(constructed, CastObjectTo<MonoBehaviour>(backing)->GetInstance());
    EXPECT_EQ((Messages{"Awake", "OnEnable"}), Names(TakeMessages()));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    // The class appears twice, first with its namespace and then without it, as it would be
    // written in the expression that made it.
    EXPECT_EQ("LifecycleTests.Settings must be instantiated using the ScriptableObject.CreateInstance method instead "
              "of new Settings.",
              entries[0].message);
    DestroyObjectChecked(backing);
    TakeMessages();

    // Without a namespace, no leading "." either.
    LogCapture looseLog;
    ScriptingObjectPtr loose = ScriptingObjectNew(Kestro::ClassOf<LooseSettings*>());
    ScriptingObjectInvokeDefaultConstructor(loose);
    ASSERT_NE(nullptr, ScriptingObjectGetCachedPtr(loose));
    ASSERT_EQ(1u, looseLog.Entries().size());
    EXPECT_EQ("LooseSettings must be instantiated using the ScriptableObject.CreateInstance method instead of new "
              "LooseSettings.",
              looseLog.Entries()[0].message);
    DestroyObjectChecked(ScriptingObjectGetCachedPtr(loose));

    // The generic form: its type's instance, and the runtime's invalid cast for another.
    Settings* typed = OrvexEngine::ScriptableObject::CreateInstance<Settings>();
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ((Messages{"Awake", "OnEnable"}), Names(TakeMessages()));
    DestroyObjectChecked(ScriptingObjectGetCachedPtr(typed));
    TakeMessages();
}

TEST_F(ScriptLifecycleTest, DelayedDestructionDisablesAtOnceAndDestroysInALaterPass)
{
    InstallPlayerSceneServices();
    Orvex::GameObject* root = Make("Root");
    Orvex::GameObject* child = Make("Child");
    Orvex::GameObject* grandchild = Make("Grandchild");
    child->QueryTransform()->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    grandchild->QueryTransform()->SetParent(child->QueryTransform(), Transform::kWorldValuesStay);
    MonoBehaviour* scripts[] = {AddScript<Recorder>(*root), AddScript<Recorder>(*child),
                                AddScript<Recorder>(*grandchild)};
    for (MonoBehaviour* script : scripts)
        ASSERT_NE(nullptr, script);
    // The game object is followed by its id, because a pointer to it must not be used once it is
    // destroyed. Looking up the id gives null from then on.
    const SInt32 rootID = root->GetInstanceID();

    DestroyObjectDelayed(rootID, 0.0F);
    // The root's and its children's behaviours stop now; the grandchild's run until the end.
    EXPECT_FALSE(scripts[0]->GetEnabled());
    EXPECT_FALSE(scripts[1]->GetEnabled());
    EXPECT_TRUE(scripts[2]->GetEnabled());
    EXPECT_NE(nullptr, Object::IDToPointer(rootID));
    RunFrame();
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));

    // With a delay: gone after that much game time (frames of 0.1 s).
    Orvex::GameObject* later = Make("Later");
    const SInt32 laterID = later->GetInstanceID();
    DestroyObjectDelayed(laterID, 0.25F);
    RunFrame();
    RunFrame();
    // Two frames make 0.2 s, less than the delay of 0.25 s, so the object is still there. The
    // third frame reaches 0.3 s and removes it.
    EXPECT_NE(nullptr, Object::IDToPointer(laterID));
    RunFrame();
    EXPECT_EQ(nullptr, Object::IDToPointer(laterID));
    // The id no longer leads to an object. The call has to accept this, since something else may
    // destroy an object while its delayed destruction is still to come.
    DestroyObjectDelayed(laterID, 0.0F);

    // A delay that is not a number destroys at the next pass.
    Orvex::GameObject* odd = Make("Odd");
    const SInt32 oddID = odd->GetInstanceID();
    DestroyObjectDelayed(oddID, std::numeric_limits<float>::quiet_NaN());
    RunFrame();
    EXPECT_EQ(nullptr, Object::IDToPointer(oddID));
    UninstallPlayerSceneServices();
}

TEST_F(ScriptLifecycleTest, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera)
{
    Orvex::GameObject* untagged = CreateGameObjectWithHideFlags("Plain", true, 0, {"Transform", "Camera"});
    Orvex::GameObject* first = CreateGameObjectWithHideFlags("First", true, 0, {"Transform", "Camera"});
    Orvex::GameObject* second = CreateGameObjectWithHideFlags("Second", true, 0, {"Transform", "Camera"});
    // These game objects do not come from Make, so their ids are added to m_Made by hand.
    for (Orvex::GameObject* gameObject : {untagged, first, second})
        m_Made.push_back(gameObject->GetInstanceID());
    EXPECT_EQ(nullptr, FindMainCamera());
    first->SetTag(5);
    second->SetTag(5);
    // The query by base class finds the camera, as a Transform is no Behaviour. That type is
    // enough for switching it on and off.
    Behaviour* firstCamera = first->QueryComponent<Behaviour>();
    Behaviour* secondCamera = second->QueryComponent<Behaviour>();
    Behaviour* found = FindMainCamera();
    // Either camera is accepted, so the test does not depend on the order in which the cameras are
    // kept. The next step disables the one that was found and expects the other.
    EXPECT_TRUE(found == firstCamera || found == secondCamera);
    found->SetEnabled(false);
    EXPECT_EQ(found == firstCamera ? secondCamera : firstCamera, FindMainCamera());
    firstCamera->SetEnabled(false);
    secondCamera->SetEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(ScriptLifecycleTest, MissingAndUnusableScriptsAreWarnedAbout)
{
    Orvex::GameObject* subject = Make("Subject");
    LogCapture log;
    CoreString error;
    MonoBehaviour* missing =
        CastObjectTo<MonoBehaviour>(AddComponent(*subject, ClassID(MonoBehaviour), nullptr, &error));
    ASSERT_NE(nullptr, missing);
    // Adding the component without a class and setting a null class give one warning together. The
    // complete log is compared below, so a second one would be noticed.
    missing->SetScriptClass(nullptr);
    // A class that cannot be a script component: no instance, and the kind's message.
    missing->SetScriptClass(Kestro::ClassOf<Ticker*>());
    EXPECT_EQ(nullptr, missing->GetInstance());
    Messages warnings;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings.push_back(entry.message);
    EXPECT_EQ((Messages{"The referenced script on this Behaviour (Game Object 'Subject') is missing!",
                        "The class named 'LifecycleTests.Ticker' is not derived from MonoBehaviour or "
                        "ScriptableObject!"}),
              warnings);
}

TEST_F(ScriptLifecycleTest, UpdatesAndARunningCoroutineAllocateNothingInSteadyState)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Quiet>(*subject);
    ASSERT_NE(nullptr, script);
    Forever* forever = reinterpret_cast<Forever*>(ScriptingObjectNew(Kestro::ClassOf<Forever*>()));
    forever->m_Steps = 0;
    ASSERT_NE(nullptr, script->StartCoroutineEnumerator(reinterpret_cast<ScriptingObjectPtr>(forever)));
    // Start, the first Update and whatever is set up on first use happen in these ten frames, so
    // their allocations fall before the first reading.
    for (int frame = 0; frame < 10; ++frame)
        RunFrame();
    // What the frames ask of the script heap: the collector's own total also moves with what its
    // other threads do, at moments of their own.
    const std::uint64_t before = Kestro::GCGetRequestedBytes();
    for (int frame = 0; frame < 1000; ++frame)
        RunFrame();
    EXPECT_EQ(before, Kestro::GCGetRequestedBytes());
    // Ten and 1000 frames give 1010 updates. The enumerator has one step more, the one made when
    // its coroutine was started. The counts show that both were running while nothing was
    // allocated.
    EXPECT_EQ(1010, reinterpret_cast<Quiet*>(script->GetInstance())->m_Updates);
    EXPECT_EQ(1011, forever->m_Steps);
}

TEST_F(ScriptLifecycleTest, ClassRulesDeclaredByAScriptApplyWhenItIsAdded)
{
    Orvex::GameObject* subject = Make("Subject");
    ASSERT_NE(nullptr, AddScript<CameraRig>(*subject));
    // The required camera came first.
    ASSERT_EQ(3, subject->GetComponentCount());
    EXPECT_EQ(ClassID(Camera), subject->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(ClassID(MonoBehaviour), subject->GetComponentClassIDAtIndex(2));
    CoreString error;
    // The second CameraRig is refused before anything is added, so the count stays at 3 and the
    // reason is given through the error text.
    EXPECT_EQ(nullptr, AddComponent(*subject, ClassID(MonoBehaviour), Kestro::ClassOf<CameraRig*>(), &error));
    EXPECT_STREQ("Can't add 'CameraRig' to Subject because a 'CameraRig' is already added to the game object!",
                 error.c_str());
    EXPECT_EQ(3, subject->GetComponentCount());
}

TEST_F(ScriptLifecycleTest, RegisteredMessagesReachScriptsWithTheirArgument)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* listener = AddScript<Listener>(*subject);
    ASSERT_NE(nullptr, listener);
    // An id below 0 would mean that the message was not registered, and the sends below would
    // prove nothing.
    ASSERT_GE(kOnApplicationPause.messageID, 0);
    TakeMessages();
    MessageData paused = MessageData::Bool(true);
    MessageData none;
    subject->SendMessage(kOnApplicationPause, paused);
    subject->SendMessage(kOnPreCull, none);
    listener->SetEnabled(false);
    // Disabled: the pause still comes, the pre-cull message does not.
    MessageData resumed = MessageData::Bool(false);
    subject->SendMessage(kOnApplicationPause, resumed);
    subject->SendMessage(kOnPreCull, none);
    EXPECT_EQ((Messages{"Paused", "OnPreCull", "Resumed"}), Names(TakeMessages()));

    // The messages the scripts ask their game object for.
    EXPECT_EQ(0x2u, listener->GetSupportedMessages());
    MonoBehaviour* toucher = AddScript<Toucher>(*Make("Other"));
    ASSERT_NE(nullptr, toucher);
    EXPECT_EQ(0x280u, toucher->GetSupportedMessages());
    // Masked before comparing, so other bits that the game object may have do not matter. It shows
    // that adding a script passes its bits on to the game object.
    EXPECT_EQ(0x280u, toucher->GetGameObject().GetSupportedMessages() & 0x280u);
}

TEST_F(ScriptLifecycleTest, MessagesAndQueriesWalkHierarchiesAsDeepAsTheirDataWithoutRecursion)
{
    // Deep enough that one stack frame per level could exhaust the stack. Root is the first level,
    // so the loop below makes 49999 more.
    constexpr int kDepth = 50000;
    Orvex::GameObject* root = Make("Root");
    Transform* deepest = root->QueryTransform();
    for (int i = 1; i < kDepth; ++i)
    {
        Orvex::GameObject* link = NewTestGameObject("Link");
        // The chain is built by appending to the deepest link, which is kept in a variable, so
        // building does not need to walk the chain again.
        deepest->AddFreshChild(*link->QueryTransform());
        deepest = link->QueryTransform();
    }
    root->Deactivate(kDeactivateNormal);
    root->Activate();
    ASSERT_NE(nullptr, AddScript<Receiver>(*root));
    ASSERT_NE(nullptr, AddScript<Receiver>(deepest->GetGameObject()));
    TakeMessages();

    EXPECT_TRUE(BroadcastMessageToGameObject(*root, "Ping", nullptr));
    EXPECT_TRUE(SendMessageUpwardsFromGameObject(deepest->GetGameObject(), "Ping", nullptr));
    // The receivers sit at the two ends, so a walk has to pass the whole chain to find both.
    // Broadcast and upward send reach 2 each, which makes 4.
    EXPECT_EQ(4u, TakeMessages().size());
    ComponentSearchRecord search;
    search.gameObject = root;
    search.type = TypeOf<Receiver>();
    search.recursive = true;
    EXPECT_EQ(2, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(GetComponentsByScriptType(search))));
    search.gameObject = &deepest->GetGameObject();
    search.upwards = true;
    EXPECT_EQ(2, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(GetComponentsByScriptType(search))));
}

TEST_F(ScriptLifecycleTest, StoppingANestedCoroutineLetsGoOfTheOneWaitingForIt)
{
    Orvex::GameObject* subject = Make("Subject");
    MonoBehaviour* script = AddScript<Recorder>(*subject);
    ASSERT_NE(nullptr, script);
    RunFrame();
    for (bool stopAll : {false, true})
    {
        ScriptingObjectPtr nested = NewTicker(3, 0);
        // The enumerator is yielded directly, without being started first, so the coroutine system
        // runs it as a nested coroutine and Yielder1 waits for its end.
        ASSERT_NE(nullptr, script->StartCoroutineEnumerator(NewYielder(1, nested)));
        RunFrame();
        TakeMessages();
        if (stopAll)
            script->StopAllCoroutines();
        else
            script->StopCoroutineEnumerator(nested);
        // Long enough for the steps that would otherwise come: the nested ticker would end in the
        // second of these frames and resume Yielder1 there, which would finish in the third.
        for (int frame = 0; frame < 4; ++frame)
            RunFrame();
        const Messages messages = TakeMessages();
        EXPECT_EQ(Messages{}, Steps(messages, "Step")) << stopAll;
        EXPECT_EQ(Messages{}, Steps(messages, "Yielder")) << stopAll;
    }
}

TEST_F(ScriptLifecycleTest, AnExceptionInUpdateIsLoggedWithItsChainAndThePlayerFrameGoesOn)
{
    Orvex::GameObject* subject = Make("Subject");
    ASSERT_NE(nullptr, AddScript<Thrower>(*subject));
    Orvex::GameObject* bystander = Make("Bystander");
    ASSERT_NE(nullptr, AddScript<Recorder>(*bystander));
    TakeMessages();
    LogCapture log;
    for (int frame = 1; frame <= 3; ++frame)
    {
        // Set by hand, because this test calls PlayerLoop directly with a different second
        // argument than RunFrame uses.
        s_Frame = frame;
        log.ExpectError("ArgumentException: tile 12/7 is out of range");
        PlayerLoop(true, false, nullptr);
    }
    const std::vector<std::string> messages = TakeMessages();
    for (const char* expected : {"Update@3", "LateUpdate@3"})
        EXPECT_EQ(2, std::count(messages.begin(), messages.end(), expected)) << expected;
    int exceptions = 0;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.type != LogType_Exception)
            continue;
        ++exceptions;
        // The innermost exception supplies the logged message, and the outer one follows in the
        // stack trace as a "Rethrow as" line.
        EXPECT_EQ("Rethrow as InvalidOperationException: map refresh failed\n", entry.stackTrace);
    }
    EXPECT_EQ(3, exceptions);
}

namespace ScriptLifecycleTests
{
// Subscribes to the runtime's unhandled exceptions while it is enabled and records each one it is
// handed: "<outer message> / <inner message>", with "(terminating)" when the runtime says so.
struct Watcher : OrvexEngine::MonoBehaviour
{
    // Shared by the instances and kept between tests, so a test that uses it has to clear it
    // first. SetUp does not do that.
    static inline std::vector<std::string> s_Seen;

    void OnEnable()
    {
        Kestro::AppDomain::get_CurrentDomain()->add_UnhandledException(
            Kestro::UnhandledExceptionEventHandler::Bind<&Watcher::OnUnhandled>(this));
    }
    void OnDisable()
    {
        // A new delegate is built here, not the one that was added. It removes the subscription
        // all the same, because delegates compare by target and method.
        Kestro::AppDomain::get_CurrentDomain()->remove_UnhandledException(
            Kestro::UnhandledExceptionEventHandler::Bind<&Watcher::OnUnhandled>(this));
    }
    void OnUnhandled(Kestro::Object*, Kestro::UnhandledExceptionEventArgs* arguments)
    {
        // Cast without a check, so the raised object has to be an Exception of the runtime.
        auto* exception = static_cast<Kestro::Exception*>(arguments->get_ExceptionObject());
        std::string seen = exception->GetMessageUTF8();
        // Walks from the outer exception inwards, which gives "map refresh failed / tile 12/7 is
        // out of range" for the chain that Thrower raises.
        for (Kestro::Exception* inner = exception->GetInnerException(); inner != nullptr;
             inner = inner->GetInnerException())
            seen += " / " + inner->GetMessageUTF8();
        s_Seen.push_back(seen + (arguments->get_IsTerminating() ? " (terminating)" : ""));
    }
};
KESTRO_CLASS(Watcher, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "LifecycleTests", "Watcher")
{
    // OnUnhandled is not registered, as the runtime does not look it up by name: the delegate is
    // bound to the method directly.
    c.Method<&Watcher::OnEnable>("OnEnable");
    c.Method<&Watcher::OnDisable>("OnDisable");
}
} // namespace ScriptLifecycleTests

// The exception of each frame reaches the subscribed script once, with its chain, and is logged
// once; the frames go on. Without a subscriber it is still logged once.
TEST_F(ScriptLifecycleTest, AScriptSubscribedToUnhandledExceptionsGetsEachUpdateFailureOnce)
{
    CreateMonoScriptForClass(Kestro::ClassOf<Watcher*>());
    Watcher::s_Seen.clear();
    Orvex::GameObject* watching = Make("Watching");
    MonoBehaviour* watcher = AddScript<Watcher>(*watching);
    ASSERT_NE(nullptr, watcher);
    Orvex::GameObject* subject = Make("Subject");
    ASSERT_NE(nullptr, AddScript<Thrower>(*subject));
    TakeMessages();
    LogCapture log;
    for (int frame = 1; frame <= 3; ++frame)
    {
        log.ExpectError("ArgumentException: tile 12/7 is out of range");
        RunFrame();
    }
    // Three frames and three equal entries, without "(terminating)": the runtime reports the
    // failure as one that the player survives.
    EXPECT_EQ(std::vector<std::string>(3, "map refresh failed / tile 12/7 is out of range"), Watcher::s_Seen);
    const Messages messages = TakeMessages();
    // Watcher records nothing in the shared list, so these counts belong to Thrower alone.
    for (const char* expected : {"Update@1", "LateUpdate@1", "Update@3", "LateUpdate@3"})
        EXPECT_EQ(1, std::count(messages.begin(), messages.end(), expected)) << expected;
    EXPECT_EQ(3u, log.Entries().size());

    // Disabled, the watcher has unsubscribed: the next failure is logged and reaches nobody.
    watcher->SetEnabled(false);
    log.ExpectError("ArgumentException: tile 12/7 is out of range");
    RunFrame();
    // The watcher's list stays at 3 while the log grows to 4, so logging does not depend on a
    // subscriber.
    EXPECT_EQ(3u, Watcher::s_Seen.size());
    EXPECT_EQ(4u, log.Entries().size());
}

// Script callbacks that change the world while the engine walks it: each row sets what a callback
// does (destroy, re-parent, stop coroutines, add components), starts a walk, runs frames of the
// player loop and compares what the scripts heard. A walk that kept a freed object would crash
// here or read freed memory (reported by the sanitized build).

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSceneServices.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ScriptCallbackSafetyTests
{
typedef std::vector<std::string> Heard;
// The behaviour is alive when the action starts, but the action may destroy it, so nothing may use
// the owner after the action returns.
typedef std::function<void(MonoBehaviour& owner)> Action;

// What the scripts heard, "<game object>.<callback>" or "<routine>.<step>", and the plans: the
// action of a key runs once, the first time the key is heard, with the behaviour that heard it.
Heard s_Heard;
// Keys must match the heard text exactly. A plan still here after a row means its callback was
// never reached.
std::map<std::string, Action> s_Plans;

void Hear(MonoBehaviour* owner, const std::string& key)
{
    s_Heard.push_back(key);
    auto plan = s_Plans.find(key);
    // Without an owner the key is still recorded, but its plan stays in the map unrun.
    if (plan == s_Plans.end() || owner == nullptr)
        return;
    // The action leaves the map before it runs. It may cause the same key to be heard again, as
    // when a listener of Root's move moves Root itself, and a plan still in place would then
    // recurse. It may also add plans of its own.
    Action run = std::move(plan->second);
    // The key can be the map's own string, since Meddler::Update passes plan->first, so it must
    // not be read after this erase.
    s_Plans.erase(plan);
    run(*owner);
}

// Goes from a script object to the engine behaviour behind it through the cached pointer. The
// answer can be null, which HearCallback, Update and Hear each test for.
MonoBehaviour* EngineSide(Kestro::Object* script)
{
    return CastObjectTo<MonoBehaviour>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(script)));
}

// Builds the key from the behaviour's name, so two Meddlers on one game object report the same key
// and are told apart only by how often it is heard. A script without an engine side reports
// nothing.
void HearCallback(Kestro::Object* self, const char* callback)
{
    if (MonoBehaviour* behaviour = EngineSide(self))
        Hear(behaviour, std::string(behaviour->GetName()) + "." + callback);
}

// A script component that reports the callbacks that walks make (not the per-frame ones, which
// only run plans). m_Held keeps what a plan needs of script objects.
struct Meddler : OrvexEngine::MonoBehaviour
{
    // The row that stops a waiting coroutine puts the outer enumerator here; its plan reads it
    // back through the owner instead of capturing a script pointer in s_Plans.
    Kestro::Object* m_Held;

    void Awake() { HearCallback(this, "Awake"); }
    void Update()
    {
        // The leading :: is needed: inside this struct the plain name MonoBehaviour means the
        // script-side base class, not the engine's class.
        if (::MonoBehaviour* behaviour = EngineSide(this))
        {
            // Looks for a plan before reporting, so ordinary frames add no Update entries to
            // s_Heard.
            auto plan = s_Plans.find(std::string(behaviour->GetName()) + ".Update");
            if (plan != s_Plans.end())
                Hear(behaviour, plan->first);
        }
    }
    void OnDisable() { HearCallback(this, "OnDisable"); }
    void OnDestroy() { HearCallback(this, "OnDestroy"); }
    void OnBeforeTransformParentChanged() { HearCallback(this, "OnBeforeTransformParentChanged"); }
    void OnTransformParentChanged() { HearCallback(this, "OnTransformParentChanged"); }
    void OnTransformChildrenChanged() { HearCallback(this, "OnTransformChildrenChanged"); }
    // Reached by its name through BroadcastMessage, so the text registered for it below must stay
    // "Ping".
    void Ping() { HearCallback(this, "Ping"); }
};

// An enumerator of m_Steps steps that reports "<name>.MoveNext<n>" and "<name>.Current<n>"; it
// yields m_Yield at step m_YieldAt and null at the others.
struct Plot : Kestro::Object
{
    Kestro::String* m_Name;
    // Decides whose plan runs: a report from this enumerator hands the engine side of m_Owner to
    // the action.
    OrvexEngine::MonoBehaviour* m_Owner;
    Kestro::Object* m_Yield;
    std::int32_t m_YieldAt;
    // NewPlot does not set it; the count relies on a new object starting at zero, so that the
    // first report is number 1.
    std::int32_t m_Step;
    std::int32_t m_Steps;

    // The owner may have been destroyed by an earlier step. EngineSide may then give null, and
    // Hear records the step without running a plan.
    void Report(const char* what) { Hear(EngineSide(m_Owner), m_Name->ToUTF8() + "." + what + std::to_string(m_Step)); }
    bool MoveNext()
    {
        // Counts before reporting, so an enumerator of 3 steps reports MoveNext1 to MoveNext4, the
        // fourth being the call that answers false. With 0 steps, MoveNext1 already answers false.
        ++m_Step;
        Report("MoveNext");
        return m_Step <= m_Steps;
    }
    Kestro::Object* get_Current()
    {
        // The plan runs before the value is returned, so the coroutine may be stopped or its owner
        // destroyed while the caller is still waiting for what was yielded.
        Report("Current");
        return m_Step == m_YieldAt ? m_Yield : nullptr;
    }
    void Reset() {}
};
} // namespace ScriptCallbackSafetyTests

// Registers the struct as a script class of the test image. The engine finds callbacks by the
// names given here, so a callback missing from this list would never be heard.
KESTRO_CLASS(ScriptCallbackSafetyTests::Meddler, OrvexEngine::MonoBehaviour, MonoTest::kTestImage,
             "CallbackSafetyTests", "Meddler")
{
    using ScriptCallbackSafetyTests::Meddler;
    c.Field("m_Held", &Meddler::m_Held);
    c.Method<&Meddler::Awake>("Awake");
    c.Method<&Meddler::Update>("Update");
    c.Method<&Meddler::OnDisable>("OnDisable");
    c.Method<&Meddler::OnDestroy>("OnDestroy");
    c.Method<&Meddler::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged");
    c.Method<&Meddler::OnTransformParentChanged>("OnTransformParentChanged");
    c.Method<&Meddler::OnTransformChildrenChanged>("OnTransformChildrenChanged");
    c.Method<&Meddler::Ping>("Ping");
}

KESTRO_CLASS(ScriptCallbackSafetyTests::Plot, Kestro::Object, MonoTest::kTestImage, "CallbackSafetyTests", "Plot")
{
    using ScriptCallbackSafetyTests::Plot;
    // The C++ struct does not derive from the interface; this declaration is what makes the cast
    // in AsEnumerator meaningful to the runtime.
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Name", &Plot::m_Name);
    c.Field("m_Owner", &Plot::m_Owner);
    c.Field("m_Yield", &Plot::m_Yield);
    c.Field("m_YieldAt", &Plot::m_YieldAt);
    c.Field("m_Step", &Plot::m_Step);
    c.Field("m_Steps", &Plot::m_Steps);
    c.Method<&Plot::MoveNext>("MoveNext");
    c.Method<&Plot::get_Current>("get_Current");
    c.Method<&Plot::Reset>("Reset");
}

namespace ScriptCallbackSafetyTests
{
// Every row starts from this scene, each game object with a Meddler:
//   Root
//     A
//       A1
//     B
//     C
//   Elsewhere
// Frames of 0.1 s run the whole player loop without graphics.
class ScriptCallbackSafetyTest : public ::testing::Test
{
protected:
    // The services come first and the two managers are entered in the table before a row runs,
    // because the player loop and the destruction calls work through them. TearDown undoes this in
    // the opposite order.
    void SetUp() override
    {
        InstallGameObjectServices();
        InstallPlayerSceneServices();
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
        // Ten captured frames per second make a frame advance game time by 0.1 s whatever the real
        // time taken, so the steps heard do not depend on the speed of the machine.
        m_Time->SetCaptureFramerate(10);
        m_Time->SetFixedTimestep(0.1F);
        // Meddler is the component class that rows add; Plot is a plain script object and needs no
        // script asset.
        CreateMonoScriptForClass(Kestro::ClassOf<Meddler*>());
    }

    void TearDown() override
    {
        // Comes first because destroying the remaining game objects still calls scripts and still
        // needs the services and both managers.
        Reset();
        m_Calls->ClearAll();
        // The slot is emptied before the manager is destroyed, so that a lookup in between finds
        // null and not a freed object. The time manager below follows the same order.
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        UninstallPlayerSceneServices();
        UninstallGameObjectServices();
    }

    // Destroys what a row left and forgets what it heard and planned.
    void Reset()
    {
        // Must precede the destruction below: OnDisable and OnDestroy are heard during it, and a
        // leftover plan would run, perhaps with captures of a row that has ended.
        s_Plans.clear();
        // Goes by instance id because a row, or an earlier turn of this loop, may have destroyed
        // the object. The map is sorted by name, so A goes before A1 and takes it along; the
        // lookup of A1 then gives null.
        for (const auto& [name, id] : m_Objects)
            if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(id)))
                if (!gameObject->IsBeingDestroyed())
                    DestroyObjectChecked(gameObject);
        m_Objects.clear();
        // Calls queued by a row, or by the destruction just done, must not fire in the next row's
        // frames.
        m_Calls->ClearAll();
        // Comes last, since the destruction above reports callbacks too.
        s_Heard.clear();
    }

    void BuildScene()
    {
        Reset();
        for (const char* name : {"Root", "A", "A1", "B", "C", "Elsewhere"})
            Make(name);
        // The order of the pairs sets the sibling order A, B, C under Root, which the expected
        // lists of the walks depend on. The first pair is written as std::pair so that the type of
        // the whole list can be deduced.
        for (auto [child, parent] : {std::pair{"A", "Root"}, {"A1", "A"}, {"B", "Root"}, {"C", "Root"}})
            Get(child)->QueryTransform()->SetParent(Get(parent)->QueryTransform(), Transform::kWorldValuesStay);
        // Drops the Awake and transform messages of the construction, so a row compares only what
        // it caused itself.
        s_Heard.clear();
    }

    Orvex::GameObject* Make(const char* name)
    {
        Orvex::GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, 0, {"Transform"});
        // Stores the id and not the pointer, which would dangle once a row destroys the object. A
        // name made again replaces the earlier entry.
        m_Objects[name] = gameObject->GetInstanceID();
        AddMeddler(*gameObject);
        return gameObject;
    }

    // Adds one more Meddler even when the game object has one already; the rows with two receivers
    // on one object use this. The error text is dropped, so a caller that depends on the result
    // checks it for null.
    static MonoBehaviour* AddMeddler(Orvex::GameObject& gameObject)
    {
        CoreString error;
        return CastObjectTo<MonoBehaviour>(
            AddComponent(gameObject, ClassID(MonoBehaviour), Kestro::ClassOf<Meddler*>(), &error));
    }

public:
    // The game object of that name made for the row, null once destroyed.
    Orvex::GameObject* Get(const std::string& name) const
    {
        auto found = m_Objects.find(name);
        return found != m_Objects.end() ? CastObjectTo<Orvex::GameObject>(Object::IDToPointer(found->second)) : nullptr;
    }

protected:
    // Looks the component up afresh on each call, so it answers null for a destroyed game object.
    // With two Meddlers on the object it gives just one of them.
    MonoBehaviour* Script(const std::string& name) const
    {
        Orvex::GameObject* gameObject = Get(name);
        return gameObject != nullptr
                   ? CastObjectTo<MonoBehaviour>(gameObject->QueryComponentExact(ClassID(MonoBehaviour)))
                   : nullptr;
    }
    // Lists names in scene order, not in the map's order, which is how the rows write their
    // expectations. Copies made by Instantiate are not in m_Objects and so never appear here.
    std::vector<std::string> Alive() const
    {
        std::vector<std::string> alive;
        for (const char* name : {"Root", "A", "A1", "B", "C", "Elsewhere"})
            if (Get(name) != nullptr)
                alive.push_back(name);
        return alive;
    }

    // The first step of a coroutine already runs inside StartCoroutine, so after three frames a
    // coroutine that yields null has had four MoveNext calls.
    void RunFrames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
            PlayerLoop(true, false, nullptr);
    }

    // The heard keys that end with one of the suffixes.
    static Heard HeardEnding(std::initializer_list<const char*> suffixes)
    {
        // The length test has to come before the compare, as the subtraction would wrap round for
        // a key shorter than the suffix. The break keeps a key once even if two suffixes fit it.
        // With the suffixes "1" to "4", "Loop.Current2" is kept and "A.OnDisable" is dropped.
        Heard kept;
        for (const std::string& key : s_Heard)
            for (const char* suffix : suffixes)
                if (key.size() >= std::strlen(suffix) &&
                    key.compare(key.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
                {
                    kept.push_back(key);
                    break;
                }
        return kept;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::map<std::string, SInt32> m_Objects;
    // Being a member, it is made before SetUp and destroyed after TearDown, so the script runtime
    // is there for the whole life of the scene and the managers.
    MonoTest::ScopedMonoManager m_Manager{{"OrvexEngine.dll", MonoTest::kTestImage}};
};

// Script-side views of engine objects, as a script holds them.
OrvexEngine::MonoBehaviour* ScriptOf(MonoBehaviour& behaviour)
{
    // A behaviour carries its script instance itself, whereas a game object's is fetched through
    // GetScriptingWrapper. Both casts only change the static type of the pointer.
    return reinterpret_cast<OrvexEngine::MonoBehaviour*>(behaviour.GetInstance());
}
OrvexEngine::GameObject* ScriptOf(Orvex::GameObject* gameObject)
{
    return reinterpret_cast<OrvexEngine::GameObject*>(GetScriptingWrapper(gameObject));
}

// With a second Plot as the yielded object this makes a nested coroutine. By default the yield
// comes at step 1, that is, inside StartCoroutine; rows that need nesting to begin within the
// player loop pass 2.
Plot* NewPlot(MonoBehaviour& owner, const char* name, int steps, Kestro::Object* yielded = nullptr, int yieldAt = 1)
{
    Plot* plot = static_cast<Plot*>(Kestro::Object::New(Kestro::ClassOf<Plot*>()));
    plot->m_Name = Kestro::String::New(name);
    plot->m_Owner = ScriptOf(owner);
    plot->m_Steps = steps;
    plot->m_Yield = yielded;
    plot->m_YieldAt = yieldAt;
    return plot;
}
Kestro::IEnumerator* AsEnumerator(Plot* plot)
{
    return reinterpret_cast<Kestro::IEnumerator*>(plot);
}

// Uses the script-side immediate destruction, so the object goes while the walk that called the
// script is still under way, which is the situation the rows are after.
void DestroyNow(Orvex::GameObject* gameObject)
{
    OrvexEngine::Object::DestroyImmediate(ScriptOf(gameObject));
}
} // namespace ScriptCallbackSafetyTests

using namespace ScriptCallbackSafetyTests;

TEST_F(ScriptCallbackSafetyTest, CoroutinesSurviveTheirOwnStepsStoppingOrDestroyingThem)
{
    // Each row starts coroutines on A and runs three frames; the steps heard are compared.
    struct Row
    {
        const char* name;
        std::function<void(MonoBehaviour& a)> start;
        Heard steps;
    };
    const Row rows[] = {
        {"StopCoroutine with null or \"\" stops no coroutine started from an enumerator, nested ones included",
         [](MonoBehaviour& a) {
             // Loop yields null each time: steps 1 to 3 take the start and two frames, and
             // MoveNext4 ends it in the third.
             ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Loop", 3)));
             // Inner starts within Outer's first step. Its MoveNext3 answers false in the second
             // frame, and Outer goes on to MoveNext2 in that same frame without waiting for
             // another.
             ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Outer", 2, NewPlot(a, "Inner", 2))));
             // The cast chooses the overload that takes a method name; a bare nullptr would not
             // say which StopCoroutine is meant, as there is also one for enumerators.
             ScriptOf(a)->StopCoroutine(static_cast<Kestro::String*>(nullptr));
             ScriptOf(a)->StopCoroutine(Kestro::String::New(""));
         },
         {"Loop.MoveNext1", "Loop.Current1", "Outer.MoveNext1", "Outer.Current1", "Inner.MoveNext1", "Inner.Current1",
          "Loop.MoveNext2", "Loop.Current2", "Inner.MoveNext2", "Inner.Current2", "Loop.MoveNext3", "Loop.Current3",
          "Inner.MoveNext3", "Outer.MoveNext2", "Outer.Current2", "Loop.MoveNext4", "Outer.MoveNext3"}},
        {"get_Current stops every coroutine of its owner",
         [](MonoBehaviour& a) {
             // Current2 falls in the first frame, so the stop comes from inside the player loop.
             // The null yielded afterwards must not schedule another step, hence no MoveNext3.
             s_Plans["Loop.Current2"] = [](MonoBehaviour& owner) { ScriptOf(owner)->StopAllCoroutines(); };
             ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Loop", 3)));
         },
         {"Loop.MoveNext1", "Loop.Current1", "Loop.MoveNext2", "Loop.Current2"}},
        {"get_Current destroys its owner's game object",
         [](MonoBehaviour& a) {
             // Here the owner itself is gone when get_Current returns, so the caller may not touch
             // it to schedule the next step.
             s_Plans["Loop.Current2"] = [](MonoBehaviour& owner) { DestroyNow(owner.GetGameObjectPtr()); };
             ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Loop", 3)));
         },
         {"Loop.MoveNext1", "Loop.Current1", "Loop.MoveNext2", "Loop.Current2"}},
        {"MoveNext stops every coroutine of its owner",
         [](MonoBehaviour& a) {
             // MoveNext still answers true, as 2 <= 3, yet Current2 is not expected: the stop has
             // to be noticed between the two calls.
             s_Plans["Loop.MoveNext2"] = [](MonoBehaviour& owner) { ScriptOf(owner)->StopAllCoroutines(); };
             ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Loop", 3)));
         },
         {"Loop.MoveNext1", "Loop.Current1", "Loop.MoveNext2"}},
        {"yield return Abort(), an iterator whose first step stops every coroutine of its owner",
         [](MonoBehaviour& a) {
             // Abort has no steps, so its MoveNext1 answers false at once. That would normally
             // resume Outer in the same frame, but Outer has been stopped too, and Outer.MoveNext3
             // must not be heard.
             s_Plans["Abort.MoveNext1"] = [](MonoBehaviour& owner) { ScriptOf(owner)->StopAllCoroutines(); };
             ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Outer", 3, NewPlot(a, "Abort", 0), 2)));
         },
         {"Outer.MoveNext1", "Outer.Current1", "Outer.MoveNext2", "Outer.Current2", "Abort.MoveNext1"}},
        {"a nested enumerator's first step destroys the owner's game object",
         [](MonoBehaviour& a) {
             // Inner answers true after the destruction, since 1 <= 2, but its Current1 must not
             // be asked for.
             s_Plans["Inner.MoveNext1"] = [](MonoBehaviour& owner) { DestroyNow(owner.GetGameObjectPtr()); };
             ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Outer", 3, NewPlot(a, "Inner", 2), 2)));
         },
         {"Outer.MoveNext1", "Outer.Current1", "Outer.MoveNext2", "Outer.Current2", "Inner.MoveNext1"}},
        {"a nested enumerator's first step stops the coroutine waiting for it, which never resumes",
         [](MonoBehaviour& a) {
             // Stops Outer alone, by its enumerator. Inner belongs to the same owner and keeps
             // running: steps 1, 2 and 3 fall in the three frames, and when it ends nobody is
             // resumed.
             s_Plans["Inner.MoveNext1"] = [](MonoBehaviour& owner) {
                 ScriptOf(owner)->StopCoroutine(
                     reinterpret_cast<Kestro::IEnumerator*>(static_cast<Meddler*>(ScriptOf(owner))->m_Held));
             };
             Plot* outer = NewPlot(a, "Outer", 3, NewPlot(a, "Inner", 2), 2);
             // Must be set before the frames run, because the plan reads it during the first one.
             static_cast<Meddler*>(ScriptOf(a))->m_Held = outer;
             ScriptOf(a)->StartCoroutine(AsEnumerator(outer));
         },
         {"Outer.MoveNext1", "Outer.Current1", "Outer.MoveNext2", "Outer.Current2", "Inner.MoveNext1", "Inner.Current1",
          "Inner.MoveNext2", "Inner.Current2", "Inner.MoveNext3"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BuildScene();
        LogCapture log;
        row.start(*Script("A"));
        RunFrames(3);
        // The step numbers serve as suffixes, which leaves out the OnDisable and OnDestroy
        // messages of the rows that destroy A.
        EXPECT_EQ(row.steps, HeardEnding({"1", "2", "3", "4"}));
        // An unused plan would mean that the step meant to interfere was never reached.
        EXPECT_TRUE(s_Plans.empty());
    }
}

TEST_F(ScriptCallbackSafetyTest, AFinishedCoroutineHeldByAHandleIsFreedWhenTheRuntimeStops)
{
    BuildScene();
    MonoBehaviour& a = *Script("A");
    // The handle lives on this stack, where the collector sees it: no finaliser lets go of the record.
    OrvexEngine::Coroutine* handle = ScriptOf(a)->StartCoroutine(AsEnumerator(NewPlot(a, "Loop", 1)));
    // The single step runs at the start and MoveNext2 ends the coroutine in the first frame; the
    // second frame shows that nothing more is heard.
    RunFrames(2);
    EXPECT_EQ((Heard{"Loop.MoveNext1", "Loop.Current1", "Loop.MoveNext2"}), HeardEnding({"1", "2"}));
    Coroutine* record = Coroutine::FromScript(reinterpret_cast<ScriptingObjectPtr>(handle));
    ASSERT_NE(nullptr, record);
    // Finished, yet the record is still there, because the script handle holds on to it.
    EXPECT_TRUE(record->done);
    Coroutine::FreeRecordsKeptForScript();
    // The handle must no longer lead to the freed record.
    EXPECT_EQ(nullptr, Coroutine::FromScript(reinterpret_cast<ScriptingObjectPtr>(handle)));
    // Its finaliser, should it run later, finds nothing to let go of.
    handle->ReleaseCoroutine();
}

TEST_F(ScriptCallbackSafetyTest, MessagesByNameReachEachReceiverOnceWhateverTheReceiversDo)
{
    // Each row broadcasts "Ping" from Root; the pings heard are compared.
    struct Row
    {
        const char* name;
        std::function<void(ScriptCallbackSafetyTest& test)> plan;
        Heard pings;
        std::vector<std::string> alive;
    };
    const Row rows[] = {
        {"a receiver destroys the game object the broadcast began at",
         [](ScriptCallbackSafetyTest& test) {
             // Plans capture ids and look the objects up when they run, so they hold no pointer
             // from before the walk.
             const SInt32 root = test.Get("Root")->GetInstanceID();
             s_Plans["Root.Ping"] = [root](MonoBehaviour&) {
                 DestroyNow(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(root)));
             };
         },
         {"Root.Ping"},
         {"Elsewhere"}},
        {"a receiver destroys a sibling still to come",
         [](ScriptCallbackSafetyTest& test) {
             const SInt32 b = test.Get("B")->GetInstanceID();
             // A is heard before B, so the walk has to notice that a child it was about to visit
             // has gone.
             s_Plans["A.Ping"] = [b](MonoBehaviour&) {
                 DestroyNow(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(b)));
             };
         },
         {"Root.Ping", "A.Ping", "A1.Ping", "C.Ping"},
         {"Root", "A", "A1", "C", "Elsewhere"}},
        {"a receiver moves a sibling still to come under a child still to come, where it hears once",
         [](ScriptCallbackSafetyTest& test) {
             const SInt32 c = test.Get("C")->GetInstanceID();
             const SInt32 a1 = test.Get("A1")->GetInstanceID();
             // The children of A1 are read when the walk gets there, not collected at the start. C
             // is therefore heard after A1 and ahead of B, and is not heard a second time at its
             // old place under Root.
             s_Plans["A.Ping"] = [c, a1](MonoBehaviour&) {
                 ScriptOf(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(c)))
                     ->get_transform()
                     ->SetParent(ScriptOf(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(a1)))->get_transform(),
                                 true);
             };
         },
         {"Root.Ping", "A.Ping", "A1.Ping", "C.Ping", "B.Ping"},
         {"Root", "A", "A1", "B", "C", "Elsewhere"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BuildScene();
        LogCapture log;
        row.plan(*this);
        ScriptOf(*Script("Root"))
            ->BroadcastMessage(Kestro::String::New("Ping"), nullptr,
                               OrvexEngine::SendMessageOptions::DontRequireReceiver);
        // A frame after the broadcast lets the player loop run over whatever the row left behind.
        RunFrames(1);
        EXPECT_EQ(row.pings, HeardEnding({".Ping"}));
        EXPECT_EQ(row.alive, Alive());
    }

    // A registered message ("OnTransformChildrenChanged") whose first receiver destroys the game
    // object: the second receiver of that game object hears nothing.
    BuildScene();
    LogCapture log;
    // Both Meddlers on Elsewhere report the same key, so a single entry below proves that the
    // second one heard nothing.
    ASSERT_NE(nullptr, AddMeddler(*Get("Elsewhere")));
    const SInt32 elsewhere = Get("Elsewhere")->GetInstanceID();
    s_Plans["Elsewhere.OnTransformChildrenChanged"] = [elsewhere](MonoBehaviour&) {
        DestroyNow(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(elsewhere)));
    };
    // Root is already under Elsewhere when the message is sent, so destroying Elsewhere takes the
    // whole scene with it and the list of survivors is empty.
    ScriptOf(Get("Root"))->get_transform()->SetParent(ScriptOf(Get("Elsewhere"))->get_transform(), true);
    RunFrames(1);
    EXPECT_EQ(Heard{"Elsewhere.OnTransformChildrenChanged"}, HeardEnding({"Elsewhere.OnTransformChildrenChanged"}));
    EXPECT_EQ(std::vector<std::string>{}, Alive());
}

TEST_F(ScriptCallbackSafetyTest, TransformMessagesSurviveListenersThatDestroyOrMoveTheHierarchy)
{
    // Each row moves Root under Elsewhere; the transform messages heard are compared.
    struct Row
    {
        const char* name;
        // The key that sets off act; it is heard while SetParent is still telling the hierarchy.
        const char* listener;
        std::function<void(ScriptCallbackSafetyTest& test)> act;
        // Covers both messages of the move under test and those of moves or destructions that the
        // listener causes in between, in the order heard.
        Heard before;
        Heard changed;
        std::vector<std::string> alive;
    };
    // Builds an action that looks the object up when it runs. The name is kept as a pointer, so it
    // must be a string literal.
    auto destroy = [](const char* name) {
        return [name](ScriptCallbackSafetyTest& test) { DestroyNow(test.Get(name)); };
    };
    auto move = [](const char* name, const char* parent) {
        return [name, parent](ScriptCallbackSafetyTest& test) {
            ScriptOf(test.Get(name))->get_transform()->SetParent(ScriptOf(test.Get(parent))->get_transform(), true);
        };
    };
    // Destroying a child takes it out of its parent, which sends it the two transform messages as
    // well. That is why B appears in the first row between A and A1: it hears of its own removal,
    // and the interrupted walk then skips it. In the row that destroys Root, the removal tells all
    // five objects, and the outer walk, which had got as far as A, tells no one else.
    const Row rows[] = {
        {"a listener destroys a sibling still to hear",
         "A.OnTransformParentChanged",
         destroy("B"),
         {"Root.OnBeforeTransformParentChanged", "A.OnBeforeTransformParentChanged",
          "A1.OnBeforeTransformParentChanged", "B.OnBeforeTransformParentChanged", "C.OnBeforeTransformParentChanged",
          "B.OnBeforeTransformParentChanged"},
         {"Root.OnTransformParentChanged", "A.OnTransformParentChanged", "B.OnTransformParentChanged",
          "A1.OnTransformParentChanged", "C.OnTransformParentChanged"},
         {"Root", "A", "A1", "C", "Elsewhere"}},
        {"a listener of the message before the move destroys a sibling still to hear",
         "A.OnBeforeTransformParentChanged",
         destroy("B"),
         {"Root.OnBeforeTransformParentChanged", "A.OnBeforeTransformParentChanged", "B.OnBeforeTransformParentChanged",
          "A1.OnBeforeTransformParentChanged", "C.OnBeforeTransformParentChanged"},
         {"B.OnTransformParentChanged", "Root.OnTransformParentChanged", "A.OnTransformParentChanged",
          "A1.OnTransformParentChanged", "C.OnTransformParentChanged"},
         {"Root", "A", "A1", "C", "Elsewhere"}},
        {"a listener moves a sibling still to hear elsewhere, which hears of its own move only",
         "A.OnTransformParentChanged",
         move("C", "Elsewhere"),
         {"Root.OnBeforeTransformParentChanged", "A.OnBeforeTransformParentChanged",
          "A1.OnBeforeTransformParentChanged", "B.OnBeforeTransformParentChanged", "C.OnBeforeTransformParentChanged",
          "C.OnBeforeTransformParentChanged"},
         {"Root.OnTransformParentChanged", "A.OnTransformParentChanged", "C.OnTransformParentChanged",
          "A1.OnTransformParentChanged", "B.OnTransformParentChanged"},
         {"Root", "A", "A1", "B", "C", "Elsewhere"}},
        {"a listener destroys the transform whose move is being told",
         "A.OnTransformParentChanged",
         destroy("Root"),
         {"Root.OnBeforeTransformParentChanged", "A.OnBeforeTransformParentChanged",
          "A1.OnBeforeTransformParentChanged", "B.OnBeforeTransformParentChanged", "C.OnBeforeTransformParentChanged",
          "Root.OnBeforeTransformParentChanged", "A.OnBeforeTransformParentChanged",
          "A1.OnBeforeTransformParentChanged", "B.OnBeforeTransformParentChanged", "C.OnBeforeTransformParentChanged"},
         {"Root.OnTransformParentChanged", "A.OnTransformParentChanged", "Root.OnTransformParentChanged",
          "A.OnTransformParentChanged", "A1.OnTransformParentChanged", "B.OnTransformParentChanged",
          "C.OnTransformParentChanged"},
         {"Elsewhere"}},
        {"a listener of the message before the move destroys the new parent: the move is refused",
         "Root.OnBeforeTransformParentChanged",
         destroy("Elsewhere"),
         {"Root.OnBeforeTransformParentChanged", "A.OnBeforeTransformParentChanged",
          "A1.OnBeforeTransformParentChanged", "B.OnBeforeTransformParentChanged", "C.OnBeforeTransformParentChanged"},
         {},
         {"Root", "A", "A1", "B", "C"}},
        {"a listener of the message before the move makes the move itself, which is told once",
         "Root.OnBeforeTransformParentChanged",
         move("Root", "Elsewhere"),
         {"Root.OnBeforeTransformParentChanged", "Root.OnBeforeTransformParentChanged",
          "A.OnBeforeTransformParentChanged", "A1.OnBeforeTransformParentChanged", "B.OnBeforeTransformParentChanged",
          "C.OnBeforeTransformParentChanged", "A.OnBeforeTransformParentChanged", "A1.OnBeforeTransformParentChanged",
          "B.OnBeforeTransformParentChanged", "C.OnBeforeTransformParentChanged"},
         {"Root.OnTransformParentChanged", "A.OnTransformParentChanged", "A1.OnTransformParentChanged",
          "B.OnTransformParentChanged", "C.OnTransformParentChanged"},
         {"Root", "A", "A1", "B", "C", "Elsewhere"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BuildScene();
        LogCapture log;
        // Refers to the row by reference, which holds because the plan is due during the SetParent
        // below. In the last row Root hears the first message twice, but the plan is spent after
        // the first time, so the inner move does not start a third.
        s_Plans[row.listener] = [this, &row](MonoBehaviour&) { row.act(*this); };
        ScriptOf(Get("Root"))->get_transform()->SetParent(ScriptOf(Get("Elsewhere"))->get_transform(), true);
        RunFrames(1);
        EXPECT_EQ(row.before, HeardEnding({".OnBeforeTransformParentChanged"}));
        // When the inner move has already put Root under Elsewhere, the outer one finds nothing to
        // change, so five entries are expected and not ten.
        EXPECT_EQ(row.changed, HeardEnding({".OnTransformParentChanged"}));
        EXPECT_EQ(row.alive, Alive());
    }
}

TEST_F(ScriptCallbackSafetyTest, CreationAndDestructionSurviveTheScriptsTheyWake)
{
    // Each row sets one plan and acts once; the lifecycle messages heard and the game objects
    // left are compared.
    struct Row
    {
        const char* name;
        const char* listener;
        // Gets the behaviour that heard the key, for rows that destroy the listener's own game
        // object.
        std::function<void(ScriptCallbackSafetyTest& test, MonoBehaviour& listener)> plan;
        // The one call under test; the plan strikes while it is still running.
        std::function<void(ScriptCallbackSafetyTest& test)> act;
        Heard lifecycle;
        std::vector<std::string> alive;
    };
    // Destroying Root at once works in two passes: OnDisable goes from the children up (A1, A, B,
    // C, Root), then OnDestroy from the parent down (Root, A, A1, B, C). A plan on OnDestroy
    // therefore acts when the whole subtree is disabled but part of it still awaits its OnDestroy.
    // In the first row Root has two Meddlers, which is why its messages come in pairs.
    const Row rows[] = {
        {"AddComponent of a script whose Awake destroys the game object answers null",
         "Root.Awake",
         [](ScriptCallbackSafetyTest&, MonoBehaviour& listener) { DestroyNow(listener.GetGameObjectPtr()); },
         [](ScriptCallbackSafetyTest& test) {
             // Root gets a second Meddler, whose Awake is the first one heard from here on.
             EXPECT_EQ(nullptr, ScriptOf(test.Get("Root"))->AddComponent(OrvexEngine::TypeOf<Meddler>()));
         },
         {"Root.Awake", "A1.OnDisable", "A.OnDisable", "B.OnDisable", "C.OnDisable", "Root.OnDisable", "Root.OnDisable",
          "Root.OnDestroy", "Root.OnDestroy", "A.OnDestroy", "A1.OnDestroy", "B.OnDestroy", "C.OnDestroy"},
         {"Elsewhere"}},
        {"Instantiate of a copy whose Awake destroys it answers null",
         "A1(Clone).Awake",
         [](ScriptCallbackSafetyTest&, MonoBehaviour& listener) { DestroyNow(listener.GetGameObjectPtr()); },
         [](ScriptCallbackSafetyTest& test) {
             // The cast picks the overload for a plain object. The copy is not in m_Objects, so
             // its end shows in the lifecycle list and not among the survivors. The plan's key
             // depends on the copy having its "(Clone)" name by the time Awake runs.
             EXPECT_EQ(nullptr,
                       OrvexEngine::Object::Instantiate(static_cast<OrvexEngine::Object*>(ScriptOf(test.Get("A1")))));
         },
         {"A1(Clone).Awake", "A1(Clone).OnDisable", "A1(Clone).OnDestroy"},
         {"Root", "A", "A1", "B", "C", "Elsewhere"}},
        {"Destroy without a delay, whose OnDisable destroys the game object at once",
         "A.OnDisable",
         [](ScriptCallbackSafetyTest&, MonoBehaviour& listener) { DestroyNow(listener.GetGameObjectPtr()); },
         [](ScriptCallbackSafetyTest& test) { OrvexEngine::Object::Destroy(ScriptOf(test.Get("A"))); },
         {"A.OnDisable", "A1.OnDisable", "A.OnDestroy", "A1.OnDestroy"},
         {"Root", "B", "C", "Elsewhere"}},
        {"OnDestroy destroys the parent, whose destruction leaves the one under way to finish",
         "A1.OnDestroy",
         [](ScriptCallbackSafetyTest& test, MonoBehaviour&) { DestroyNow(test.Get("A")); },
         [](ScriptCallbackSafetyTest& test) { DestroyNow(test.Get("A1")); },
         {"A1.OnDisable", "A1.OnDestroy", "A.OnDisable", "A.OnDestroy"},
         {"Root", "B", "C", "Elsewhere"}},
        {"OnDestroy destroys a game object of the subtree still to be marked",
         "A.OnDestroy",
         [](ScriptCallbackSafetyTest& test, MonoBehaviour&) { DestroyNow(test.Get("C")); },
         [](ScriptCallbackSafetyTest& test) { DestroyNow(test.Get("Root")); },
         {"A1.OnDisable", "A.OnDisable", "B.OnDisable", "C.OnDisable", "Root.OnDisable", "Root.OnDestroy",
          "A.OnDestroy", "C.OnDestroy", "A1.OnDestroy", "B.OnDestroy"},
         {"Elsewhere"}},
        {"OnDestroy moves a game object of the subtree still to be marked out of it, and it lives on",
         "A.OnDestroy",
         [](ScriptCallbackSafetyTest& test, MonoBehaviour&) {
             // C has already heard OnDisable by now, but once it is outside the subtree it must
             // not hear OnDestroy.
             ScriptOf(test.Get("C"))
                 ->get_transform()
                 ->SetParent(ScriptOf(test.Get("Elsewhere"))->get_transform(), true);
         },
         [](ScriptCallbackSafetyTest& test) { DestroyNow(test.Get("Root")); },
         {"A1.OnDisable", "A.OnDisable", "B.OnDisable", "C.OnDisable", "Root.OnDisable", "Root.OnDestroy",
          "A.OnDestroy", "A1.OnDestroy", "B.OnDestroy"},
         {"C", "Elsewhere"}},
        {"a survivor of the parent's destruction hears of its move and reorders the siblings: none is left "
         "under the freed parent",
         "B.OnDestroy",
         [](ScriptCallbackSafetyTest& test, MonoBehaviour&) {
             // A plan set from within a plan. It has to be in place before Root is destroyed
             // below, because B hears of its move during that destruction: B is already being
             // destroyed by the outer call and is moved out instead of being destroyed twice.
             s_Plans["B.OnTransformParentChanged"] = [&test](MonoBehaviour&) {
                 // C may have been destroyed by the time B hears of the move.
                 if (Orvex::GameObject* c = test.Get("C"))
                     ScriptOf(c)->get_transform()->SetAsFirstSibling();
             };
             DestroyNow(test.Get("Root"));
         },
         [](ScriptCallbackSafetyTest& test) { DestroyNow(test.Get("B")); },
         {"B.OnDisable", "B.OnDestroy", "A1.OnDisable", "A.OnDisable", "C.OnDisable", "Root.OnDisable",
          "Root.OnDestroy", "A.OnDestroy", "A1.OnDestroy", "C.OnDestroy"},
         {"Elsewhere"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BuildScene();
        LogCapture log;
        // Set after BuildScene, which clears the plans and itself causes Awake to be heard for the
        // same names.
        s_Plans[row.listener] = [this, &row](MonoBehaviour& listener) { row.plan(*this, listener); };
        row.act(*this);
        // Anything the row queued for later now meets objects that have already gone.
        RunFrames(1);
        EXPECT_EQ(row.lifecycle, HeardEnding({".Awake", ".OnDisable", ".OnDestroy"}));
        EXPECT_EQ(row.alive, Alive());
        // Being found by id is not enough: an object left marked as being destroyed would still
        // count as alive, so the mark is checked as well.
        for (const std::string& name : row.alive)
            EXPECT_FALSE(Get(name)->IsBeingDestroyed()) << name;
    }
}

/*
 * Exercises script playables against the native director and checks what crosses between them:
 * callbacks, ports, weights, identity, disposal and graph clocks, plus the binding of script
 * component fields to animation curves. The small script classes write to one shared log when the
 * director calls them, and most graph tests compare that log, in order, with an expected list.
 * Those classes must be registered through the class blocks before the fixture can create objects
 * of them by class. The fixture clears the log, registers a player class of its own and fixes the
 * frame length, and on the way out destroys the players before it unregisters their class.
 */
#include "Scripts/Engine/Animation/Playable.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Tools/TestSupport/ChildTestProcess.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace PlayableFaceTests
{
// The initialiser runs during static initialisation, so the environment is added before the tests
// start.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Experimental::Director::FrameData;
using OrvexEngine::Experimental::Director::PlayState;
using ScriptPlayable = OrvexEngine::Experimental::Director::Playable;

// Shared by the callbacks below, which have no access to the fixture. An entry is the callback's
// word, the node's tag and a value, as in "prepare 2 1" for tag 2 at update id 1.
std::vector<std::string> s_Calls;

// Defines every callback.
struct Recorder : ScriptPlayable
{
    // Tells apart nodes of the same class in the log; New writes it before the constructor makes
    // the engine node.
    std::int32_t m_Tag;

    void Ctor() { ScriptPlayable::Ctor(); }
    void PrepareFrame(FrameData frame)
    {
        s_Calls.push_back("prepare " + std::to_string(m_Tag) + " " + std::to_string(frame.m_UpdateId));
    }
    void ProcessFrame(FrameData frame, Kestro::Object* userData)
    {
        // The suffix shows whether user data reached the callback: a graph played with an object
        // logs "process 2 1 with data", one played with null logs "process 5 1".
        s_Calls.push_back("process " + std::to_string(m_Tag) + " " + std::to_string(frame.m_UpdateId) +
                          (userData != nullptr ? " with data" : ""));
    }
    // std::to_string prints a float with six decimals, which is why the expected entries read
    // "time 1 2.000000".
    void OnSetTime(float time) { s_Calls.push_back("time " + std::to_string(m_Tag) + " " + std::to_string(time)); }
    void OnSetPlayState(PlayState state)
    {
        s_Calls.push_back("state " + std::to_string(m_Tag) + " " + std::to_string(int(state)));
    }
};

// Defines only ProcessFrame.
struct ProcessOnly : ScriptPlayable
{
    void Ctor() { ScriptPlayable::Ctor(); }
    // Carries no tag, and the class logs nothing for time or state, so a node of it leaves a gap
    // in the log while its inputs still appear.
    void ProcessFrame(FrameData, Kestro::Object*) { s_Calls.push_back("process only"); }
};

// Defines none of the four.
struct Silent : ScriptPlayable
{
    void Ctor() { ScriptPlayable::Ctor(); }
};

// A value of a script: its fields are not reference fields of the script.
struct Inner
{
    float m_X;
    // A reference one level down: the path "m_Inner.m_Nested" is expected not to bind, although
    // the float beside it does.
    OrvexEngine::Transform* m_Nested;
};

// A script component with fields of every kind the binding layer tells apart.
struct Holder : OrvexEngine::MonoBehaviour
{
    float m_Level;
    bool m_Lit;
    // An integer field, which is expected to stay unbound while the float and the bool above it
    // bind as values.
    std::int32_t m_Count;
    Inner m_Inner;
    // The one reference here that binds; the bind call then returns the class ID of Transform
    // instead of a value kind.
    OrvexEngine::Transform* m_Target;
    // This and m_Any are top-level references too, yet both are expected to stay unbound.
    OrvexEngine::MonoBehaviour* m_Buddy;
    OrvexEngine::Object* m_Any;
};

// Throws from its callback.
struct Thrower : ScriptPlayable
{
    void Ctor() { ScriptPlayable::Ctor(); }
    // The exception must end in the log and not in the caller, and the walk must still reach this
    // node's inputs.
    void OnSetTime(float) { Kestro::Raise<Kestro::InvalidOperationException>("thrown by a playable"); }
};
} // namespace PlayableFaceTests

// Opens a class block whose body follows in braces and fills in the builder `c`. The argument is
// pasted after PlayableFaceTests:: and also turned into the registered name, so it must be the
// bare class name.
#define ORVEX_TEST_PLAYABLE(Type)                                                                              \
    KESTRO_CLASS(PlayableFaceTests::Type, OrvexEngine::Experimental::Director::Playable, MonoTest::kTestImage, \
                 "PlayableFaceTests", #Type)

ORVEX_TEST_PLAYABLE(Recorder)
{
    using PlayableFaceTests::Recorder;
    c.Field("m_Tag", &Recorder::m_Tag);
    c.Constructor<&Recorder::Ctor>();
    // A callback is registered under its exact name. The empty versions inherited from the base do
    // not count as defined: Silent registers none and gets callback index -1.
    c.Method<&Recorder::PrepareFrame>("PrepareFrame");
    c.Method<&Recorder::ProcessFrame>("ProcessFrame");
    c.Method<&Recorder::OnSetTime>("OnSetTime");
    c.Method<&Recorder::OnSetPlayState>("OnSetPlayState");
}

ORVEX_TEST_PLAYABLE(ProcessOnly)
{
    using PlayableFaceTests::ProcessOnly;
    c.Constructor<&ProcessOnly::Ctor>();
    c.Method<&ProcessOnly::ProcessFrame>("ProcessFrame");
}

ORVEX_TEST_PLAYABLE(Silent)
{
    c.Constructor<&PlayableFaceTests::Silent::Ctor>();
}

KESTRO_CLASS(PlayableFaceTests::Inner, void, MonoTest::kTestImage, "PlayableFaceTests", "Inner")
{
    c.Flags(Kestro::kClassSerializable);
    // The registered names are the ones a binding path spells out, here as the second part of
    // "m_Inner.m_X".
    c.Field("m_X", &PlayableFaceTests::Inner::m_X);
    c.Field("m_Nested", &PlayableFaceTests::Inner::m_Nested);
}

KESTRO_CLASS(PlayableFaceTests::Holder, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "PlayableFaceTests", "Holder")
{
    using PlayableFaceTests::Holder;
    c.Field("m_Level", &Holder::m_Level);
    c.Field("m_Lit", &Holder::m_Lit);
    c.Field("m_Count", &Holder::m_Count);
    c.Field("m_Inner", &Holder::m_Inner);
    c.Field("m_Target", &Holder::m_Target);
    c.Field("m_Buddy", &Holder::m_Buddy);
    c.Field("m_Any", &Holder::m_Any);
}

ORVEX_TEST_PLAYABLE(Thrower)
{
    using PlayableFaceTests::Thrower;
    c.Constructor<&Thrower::Ctor>();
    c.Method<&Thrower::OnSetTime>("OnSetTime");
}

// A player with the director player's own walk ("ProcessFrame" at stage 2). Test classes take IDs
// the engine list leaves free below the derivation matrix's bound.
class WalkingPlayer : public DirectorPlayer
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(WalkingPlayer, DirectorPlayer, 313)

public:
    explicit WalkingPlayer(MemoryLabel label) : DirectorPlayer(label) {}
    // The factory handed to the class registry; Object::Produce reaches it through the class ID,
    // so the class must be registered before NewPlayer is called.
    static Object* Create(MemoryLabel label, ObjectCreationMode) { return ORVEX_NEW(WalkingPlayer, label)(label); }
};

namespace PlayableFaceTests
{
// Frames of 1/8 s through the player loop, with fixed steps of 1/32 s.
class PlayableFace : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        // The log outlives a test, so entries left by the previous one would otherwise show up in
        // this one's comparisons.
        s_Calls.clear();
        PlayerFrameTest::SetUp();
        ClassRegistry& registry = GetClassRegistry();
        registry.RegisterClassType(WalkingPlayer::kClassID, ClassID(DirectorPlayer), "WalkingPlayer",
                                   int(sizeof(WalkingPlayer)), &WalkingPlayer::Create, false);
        // The matrix is built from the registered classes, so it is rebuilt after the class is
        // added here and again after it is removed in TearDown.
        registry.BuildDerivationMatrix();
        // A fixed frame length makes the clocks independent of real time. One frame of 0.125 s
        // holds four fixed steps of 0.03125 s, and both numbers are exact in binary, so sums of
        // steps carry no rounding error.
        m_Time->SetCaptureFramerate(8);
        m_Time->SetFixedTimestep(0.03125F);
    }
    void TearDown() override
    {
        // Players go first, while their class is still registered and before the director drops
        // its nodes.
        for (SInt32 id : m_Players)
            DestroySingleObject(Object::IDToPointer(id));
        m_Players.clear();
        // Every node the test made goes, as after a scene.
        GetDirectorManager()->ResetScriptState();
        PlayerFrameTest::TearDown();
        // Zero means that the test made no script asset; otherwise it is destroyed after the base
        // fixture has taken its own objects down.
        if (m_ScriptAsset != 0)
            DestroySingleObject(Object::IDToPointer(m_ScriptAsset));
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(WalkingPlayer::kClassID);
        registry.BuildDerivationMatrix();
    }

    template<typename T>
    static T* New(std::int32_t tag = 0)
    {
        // Object::New runs no script constructor, so the explicit Ctor call below is what draws
        // the id and makes the engine node. One test relies on this to build a playable without a
        // node.
        T* playable = static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
        // The check is made at compile time: for classes without a tag field the assignment
        // vanishes and the argument is ignored.
        if constexpr (requires { playable->m_Tag; })
            playable->m_Tag = tag;
        playable->Ctor();
        return playable;
    }
    // Gives the engine node behind a script object, for the questions that the script face does
    // not answer, such as the callback index.
    static ::Playable* Native(ScriptPlayable* playable) { return ::Playable::FromScriptObject(playable); }

    DirectorPlayer* NewPlayer()
    {
        DirectorPlayer* player = static_cast<DirectorPlayer*>(
            Object::Produce(WalkingPlayer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Kept as an instance ID, which TearDown turns back into a pointer to destroy the player.
        m_Players.push_back(player->GetInstanceID());
        return player;
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            PlayerLoop(true, true, nullptr);
    }
    // The script exception text of a call, empty when it returns.
    template<typename F>
    static std::string Raised(F&& call)
    {
        // Catches the script exception so that a test can compare class and message in one string,
        // such as "IndexOutOfRangeException: Index must not be negative".
        Kestro::Exception* raised = Kestro::CatchExceptions(call);
        if (raised == nullptr)
            return "";
        return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
    }

    std::vector<SInt32> m_Players;
    SInt32 m_ScriptAsset = 0;
};

TEST_F(PlayableFace, ScriptCallbacksRunWhereTheClassDefinesThemAndSetTimeAndStateReachEveryInput)
{
    Recorder* root = New<Recorder>(1);
    ProcessOnly* middle = New<ProcessOnly>();
    Recorder* leaf = New<Recorder>(3);
    // Builds the chain leaf, middle, root: the first argument feeds the second, so calls made on
    // the root travel down through middle to leaf.
    ASSERT_TRUE(ScriptPlayable::Connect(middle, root));
    ASSERT_TRUE(ScriptPlayable::Connect(leaf, middle));
    root->set_time(2.0);
    root->set_state(PlayState::Paused);
    // Middle defines neither callback, so no entry of its own appears, yet the values pass through
    // it to leaf. Both time entries precede the state entries because each setter finishes its
    // walk before it returns.
    EXPECT_EQ((std::vector<std::string>{"time 1 2.000000", "time 3 2.000000", "state 1 0", "state 3 0"}), s_Calls);
    // The state is stored in the node even where the class has no callback for it.
    EXPECT_EQ(PlayState::Paused, middle->get_state());
    // The time set above went to the callbacks as 2.0, while the node's own time still reads 0.
    EXPECT_EQ(0.0, root->get_time());

    // The class without callbacks maps to -1 once, and may prepare on workers.
    Silent* silent = New<Silent>();
    EXPECT_EQ(-1, Native(silent)->GetCallbackIndex());
    EXPECT_TRUE(Native(silent)->CanPrepareInJob());
    EXPECT_EQ(-1, Native(New<Silent>())->GetCallbackIndex());
    // The index belongs to the class and not to the node: both Recorders share one, and
    // ProcessOnly has another.
    EXPECT_GE(Native(root)->GetCallbackIndex(), 1);
    EXPECT_EQ(Native(root)->GetCallbackIndex(), Native(leaf)->GetCallbackIndex());
    EXPECT_NE(Native(root)->GetCallbackIndex(), Native(middle)->GetCallbackIndex());
    EXPECT_FALSE(Native(root)->CanPrepareInJob());

    // An exception in a callback is logged and the call goes on to the inputs.
    Thrower* thrower = New<Thrower>();
    ASSERT_TRUE(ScriptPlayable::Connect(New<Recorder>(4), thrower));
    s_Calls.clear();
    LogCapture log;
    // The expectation has to be in place before set_time runs, because the error is logged during
    // that call.
    log.ExpectError("InvalidOperationException: thrown by a playable");
    thrower->set_time(1.0);
    EXPECT_EQ((std::vector<std::string>{"time 4 1.000000"}), s_Calls);
}

TEST_F(PlayableFace, PortsAndWeightsThroughTheScriptCalls)
{
    Recorder* mixer = New<Recorder>(1);
    Recorder* a = New<Recorder>(2);
    Recorder* b = New<Recorder>(3);
    EXPECT_EQ(0, mixer->get_inputCount());
    EXPECT_EQ(1, mixer->get_outputCount());
    // The single output exists from the start but leads nowhere yet, so it reads as null.
    EXPECT_EQ(nullptr, mixer->GetOutput(0));
    ASSERT_TRUE(ScriptPlayable::Connect(a, mixer));
    ASSERT_TRUE(ScriptPlayable::Connect(b, mixer));
    EXPECT_EQ(a, mixer->GetInput(0));
    EXPECT_EQ(mixer, b->GetOutput(0));
    // Reading an input outside the range gives null, whereas asking for its weight raises, as
    // shown further down.
    EXPECT_EQ(nullptr, mixer->GetInput(-1));
    EXPECT_EQ(nullptr, mixer->GetInput(2));
    EXPECT_TRUE(mixer->SetInputWeight(1, 0.25F));
    // A negative weight returns true but is not stored: the next read still gives the 0.25 set
    // before it.
    EXPECT_TRUE(mixer->SetInputWeight(1, -0.5F));
    EXPECT_EQ(0.25F, mixer->GetInputWeight(1));

    // The bounds are checked on the script side first.
    EXPECT_EQ("IndexOutOfRangeException: Index 5 is greater than the number of available inputs (2).",
              Raised([&] { mixer->GetInputWeight(5); }));
    // Connect takes -1 as a port, but Disconnect needs a real one and rejects it.
    EXPECT_EQ("IndexOutOfRangeException: Index must not be negative",
              Raised([&] { ScriptPlayable::Disconnect(mixer, -1); }));
    // The source's port is checked against its outputs: port 0 of a node without inputs is fine.
    Recorder* lonely = New<Recorder>(4);
    EXPECT_EQ("", Raised([&] { EXPECT_TRUE(ScriptPlayable::Connect(lonely, New<Recorder>(5), 0, -1)); }));
    // An index equal to the count is already out of range: with one output the only valid port is
    // 0, so 1 raises.
    EXPECT_EQ("IndexOutOfRangeException: Index 1 is greater than the number of available outputs (1).",
              Raised([&] { ScriptPlayable::Connect(New<Recorder>(6), mixer, 1, -1); }));
    EXPECT_EQ("NullReferenceException: Playable source is null or has been disposed.",
              Raised([&] { ScriptPlayable::Connect(nullptr, mixer); }));

    Kestro::ListRef<ScriptPlayable*> list = Kestro::ListRef<ScriptPlayable*>::New();
    // The list starts with five foreign entries, so a call that merely appended would leave seven
    // and not two.
    for (int i = 0; i < 5; ++i)
        list.Add(lonely);
    mixer->GetInputs(list);
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ(a, list.GetAt(0));
    EXPECT_EQ(b, list.GetAt(1));
    Kestro::ArrayRef<ScriptPlayable*> outputs = a->GetOutputs();
    ASSERT_EQ(1, outputs.Length());
    EXPECT_EQ(mixer, outputs.GetAt(0));

    // Both ends must forget the link, so the input and the source's output are each read back as
    // null.
    ScriptPlayable::Disconnect(mixer, 0);
    EXPECT_EQ(nullptr, mixer->GetInput(0));
    EXPECT_EQ(nullptr, a->GetOutput(0));
    // Removes the input ports themselves, so the count drops from 2 to 0, while the node's own
    // output port stays.
    mixer->ClearInputs();
    EXPECT_EQ(0, mixer->get_inputCount());
    EXPECT_EQ(1, mixer->get_outputCount());
}

TEST_F(PlayableFace, AConnectionThatWouldCloseALoopReturnsFalseWithAnError)
{
    const char* const kLoopError =
        "Cannot connect a playable to itself or to one of its own inputs, the graph would hold a cycle";
    Recorder* a = New<Recorder>(1);
    Recorder* b = New<Recorder>(2);
    {
        // Each capture lives in its own block, so its expected error belongs to the one Connect
        // call inside it.
        LogCapture log;
        log.ExpectError(kLoopError);
        EXPECT_FALSE(ScriptPlayable::Connect(a, a));
    }
    // With b feeding a, connecting a into b would close a loop of two nodes; the call above tried
    // the loop of one.
    ASSERT_TRUE(ScriptPlayable::Connect(b, a));
    {
        LogCapture log;
        log.ExpectError(kLoopError);
        EXPECT_FALSE(ScriptPlayable::Connect(a, b));
    }
    // The refused calls left no ports behind: a has just the input from b, and b has none.
    EXPECT_EQ(1, a->get_inputCount());
    EXPECT_EQ(0, b->get_inputCount());
    EXPECT_EQ(nullptr, a->GetOutput(0));
    // The graph stays a tree: time and state reach each node once.
    s_Calls.clear();
    a->set_time(1.0);
    a->set_state(PlayState::Paused);
    EXPECT_EQ((std::vector<std::string>{"time 1 1.000000", "time 2 1.000000", "state 1 0", "state 2 0"}), s_Calls);
}

TEST_F(PlayableFace, ADisposedPlayableIsAbsentAndEqualsNull)
{
    Recorder* p = New<Recorder>(1);
    Recorder* q = New<Recorder>(2);
    EXPECT_TRUE(ScriptPlayable::op_Implicit(p));
    EXPECT_FALSE(ScriptPlayable::ComparePlayables(p, q));
    EXPECT_TRUE(ScriptPlayable::ComparePlayables(p, p));
    EXPECT_NE(p->GetUniqueIDInternal(), q->GetUniqueIDInternal());
    // Ids are drawn in order, so two playables made in a row differ by one.
    EXPECT_EQ(q->m_UniqueId, p->m_UniqueId + 1);
    EXPECT_EQ(p->m_UniqueId, p->GetHashCode());
    p->Dispose();
    EXPECT_FALSE(ScriptPlayable::op_Implicit(p));
    EXPECT_TRUE(ScriptPlayable::op_Equality(p, nullptr));
    // Here the two arguments are equal because both are absent; they would be equal for the same
    // node as well.
    EXPECT_TRUE(ScriptPlayable::ComparePlayables(p, p));
    EXPECT_FALSE(p->Equals(q));
    // Disposing twice is allowed: the second call finds no node and raises nothing.
    p->Dispose();
    // A call that needs the engine node raises once the node is gone, unlike the comparisons
    // above, which accept an absent playable.
    EXPECT_EQ("NullReferenceException: GetRef", Raised([&] { p->get_inputCount(); }));
    // A playable made without its engine node has an id and is absent from the start.
    Recorder* shell = static_cast<Recorder*>(Kestro::Object::New(Kestro::ClassOf<Recorder*>()));
    shell->CtorFinal(false);
    EXPECT_TRUE(ScriptPlayable::op_Equality(shell, p));
    // The internal call returns quietly for null; the exception for an absent target belongs to
    // the public Disconnect.
    EXPECT_EQ("", Raised([&] { ScriptPlayable::DisconnectInternal(nullptr, 0); }));
}

// The prefix keeps googletest from running this in the normal pass. The id counter is shared by
// the whole process, so the numbers hold only if no playable was made before; the next test starts
// it in a process of its own.
TEST_F(PlayableFace, DISABLED_UniqueIdsOfAFreshProcess)
{
    EXPECT_EQ(1, ScriptPlayable::GenerateUniqueId());
    EXPECT_EQ(2, ScriptPlayable::GenerateUniqueId());
    // The constructor draws from the same counter as the two direct calls, so this playable gets
    // 3.
    EXPECT_EQ(3, New<Silent>()->m_UniqueId);
}

TEST_F(PlayableFace, TheFirstIdsOfAProcessAre1And2And3)
{
    ChildTestProcess child("PlayableFace.DISABLED_UniqueIdsOfAFreshProcess", {});
    ASSERT_TRUE(child.Wait(120)) << "it hung";
    // The child's checks come back as its exit status, and its output is attached so that a
    // failure there can be read here.
    EXPECT_EQ(0, child.ExitStatus()) << child.Output();
}

TEST_F(PlayableFace, AStageZeroGraphAdvancesInFixedStepsAndAFrameGraphOncePerFrame)
{
    Recorder* fixedRoot = New<Recorder>(1);
    Recorder* frameRoot = New<Recorder>(2);
    DirectorPlayer* player = NewPlayer();
    DirectorGraph* fixed = ORVEX_NEW(DirectorGraph, kMemDirector)();
    // The stage is chosen before Bind and Start; stage 0 puts the graph among those that move with
    // fixed steps.
    fixed->SetStage(0);
    fixed->Bind(Native(fixedRoot), player, -1, nullptr);
    fixed->Start();
    DirectorPlayer* framePlayer = NewPlayer();
    // Play makes and starts a graph of the player's own. The second argument is the user data,
    // here the root itself, which is what produces "with data" in the log.
    framePlayer->Play(Native(frameRoot), frameRoot);
    // Starting a graph prepares its root at once with update id 0, before a frame has run.
    EXPECT_EQ((std::vector<std::string>{"prepare 1 0", "prepare 2 0"}), s_Calls);
    EXPECT_EQ(1, GetDirectorManager()->GetFixedGraphCount());
    EXPECT_EQ(1, GetDirectorManager()->GetFrameGraphCount());

    Frames(3);
    // The fixed graph moved by whole fixed steps only, several per frame; the frame graph once per
    // frame, by the frame's delta.
    const int fixedSteps = fixed->GetFrameData().updateId;
    // The update id counts steps. A frame holds about four of them, so three frames must give more
    // than three; the exact number is left open.
    EXPECT_GT(fixedSteps, 3);
    // The clock is the step count times the step length; twelve steps, for example, give 0.375 s,
    // the same as three frames.
    EXPECT_DOUBLE_EQ(fixedSteps * 0.03125, fixed->GetTime());
    EXPECT_EQ(3, framePlayer->GetGraph()->GetFrameData().updateId);
    // The two clocks may differ by one fixed step, since a part of a step is not played; the small
    // extra covers rounding.
    EXPECT_NEAR(framePlayer->GetTime(), fixed->GetTime(), 0.03125 + 1e-9);
    // The stage-0 graph is prepared in each fixed step, the frame graph at stage 2, where its
    // player then processes it with the user data given to Play.
    int fixedPrepares = 0;
    std::vector<std::string> frameCalls;
    for (const std::string& call : s_Calls)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The space after the tag keeps a tag such as 10 from matching.
        if (call.rfind("prepare 1 ", 0) == 0)
            ++fixedPrepares;
        if (call.rfind("prepare 2 ", 0) == 0 || call.rfind("process 2 ", 0) == 0)
            frameCalls.push_back(call);
    }
    // One more than the steps taken, for the prepare made by Start.
    EXPECT_EQ(1 + fixedSteps, fixedPrepares);
    // Each frame prepares before it processes. Update id 0 has no process entry, because starting
    // only prepares.
    EXPECT_EQ((std::vector<std::string>{"prepare 2 0", "prepare 2 1", "process 2 1 with data", "prepare 2 2",
                                        "process 2 2 with data", "prepare 2 3", "process 2 3 with data"}),
              frameCalls);
    // The test made this graph itself and gives it up here; the pointer is not used again, and the
    // count is read after one more frame.
    fixed->Release();
    Frames(1);
    EXPECT_EQ(0, GetDirectorManager()->GetFixedGraphCount());
}

TEST_F(PlayableFace, AnUnscaledGraphRunsWhileTheTimeScaleIsZero)
{
    m_Time->SetTimeScale(0.0F);
    DirectorPlayer* player = NewPlayer();
    DirectorGraph* unscaled = ORVEX_NEW(DirectorGraph, kMemDirector)();
    // Set before the graph starts; the other player keeps the default mode and serves as the
    // comparison.
    unscaled->SetTimeMode(kDirectorTimeUnscaled);
    unscaled->Bind(Native(New<Silent>()), player, -1, nullptr);
    unscaled->Start();
    DirectorPlayer* scaledPlayer = NewPlayer();
    scaledPlayer->Play(Native(New<Silent>()), nullptr);
    Frames(2);
    EXPECT_GT(unscaled->GetTime(), 0.0);
    EXPECT_EQ(0.0, scaledPlayer->GetTime());
    // The frame record still reports the scale of zero, even though this graph's clock ignores it.
    EXPECT_EQ(0.0F, unscaled->GetFrameData().timeScale);
    unscaled->Release();
    // Put back before TearDown, so the zero scale does not outlast the test.
    m_Time->SetTimeScale(1.0F);
}

TEST_F(PlayableFace, ATopologyChangeBelowABoundRootIsSeenByTheStageWalk)
{
    Recorder* root = New<Recorder>(1);
    DirectorPlayer* player = NewPlayer();
    player->Play(Native(root), nullptr);
    Frames(1);
    EXPECT_EQ(0, player->GetGraph()->GetChangedFlags());
    // The connection is made between frames and below the bound root, so the player is not told of
    // it directly.
    ASSERT_TRUE(ScriptPlayable::Connect(New<Silent>(), root));
    // The flags are cleared by the next clock advance and set again by the stage walk.
    Frames(1);
    EXPECT_EQ(1, player->GetGraph()->GetChangedFlags());
    Frames(1);
    EXPECT_EQ(0, player->GetGraph()->GetChangedFlags());

    // A root that already feeds a node is still bound (with the error) and walked.
    Recorder* fed = New<Recorder>(5);
    // Gives the root an output that is already taken, which is what makes Play log the error
    // expected below.
    ASSERT_TRUE(ScriptPlayable::Connect(fed, New<Silent>()));
    {
        LogCapture log;
        log.ExpectError("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                        "Disconnect it first");
        player->Play(Native(fed), nullptr);
    }
    // The new graph is registered at once; the old one goes at the next stage.
    EXPECT_EQ(2, GetDirectorManager()->GetFrameGraphCount());
    // Drops the entries made so far, including the new root's prepare with id 0, so only the next
    // frame is compared.
    s_Calls.clear();
    Frames(1);
    EXPECT_EQ(1, GetDirectorManager()->GetFrameGraphCount());
    EXPECT_EQ((std::vector<std::string>{"prepare 5 1", "process 5 1"}), s_Calls);
}

TEST_F(PlayableFace, AfterASceneUnloadEveryScriptPlayableHasLostItsNode)
{
    Recorder* a = New<Recorder>(1);
    Silent* b = New<Silent>();
    ASSERT_TRUE(ScriptPlayable::Connect(b, a));
    Frames(1);
    const int before = GetDirectorManager()->GetScriptNodeCount();
    EXPECT_GE(before, 2);
    // Fires the scene-unload callback directly, without loading or unloading a scene.
    GetGlobalCallbacks().didUnloadSceneObjects.Invoke();
    EXPECT_EQ(0, GetDirectorManager()->GetScriptNodeCount());
    // The script objects are still held here; they equal null because their engine nodes are gone.
    EXPECT_TRUE(ScriptPlayable::op_Equality(a, nullptr));
    EXPECT_TRUE(ScriptPlayable::op_Equality(b, nullptr));
    EXPECT_EQ("NullReferenceException: GetRef", Raised([&] { a->get_state(); }));
    // Classes are looked up afresh.
    EXPECT_GE(Native(New<Recorder>(2))->GetCallbackIndex(), 1);
}

TEST_F(PlayableFace, ADisposedNodeIsForgottenByItsNeighbours)
{
    Recorder* mixer = New<Recorder>(1);
    Recorder* leaf = New<Recorder>(2);
    Recorder* below = New<Recorder>(3);
    ASSERT_TRUE(ScriptPlayable::Connect(leaf, mixer));
    ASSERT_TRUE(ScriptPlayable::Connect(below, leaf));
    leaf->Dispose();
    // The neighbours are examined after a frame has passed since the disposal.
    Frames(1);
    EXPECT_EQ(nullptr, mixer->GetInput(0));
    EXPECT_EQ(nullptr, below->GetOutput(0));
    // Works only if below's output was really freed, since a node has one output to connect.
    EXPECT_TRUE(ScriptPlayable::Connect(below, mixer));

    // A node that fed the freed one until another took its port forgets it too.
    Recorder* a = New<Recorder>(4);
    Recorder* m = New<Recorder>(5);
    Recorder* x = New<Recorder>(6);
    ASSERT_TRUE(ScriptPlayable::Connect(a, m));
    // Target port 0 is named explicitly, so x takes the place of a, and m no longer lists a among
    // its inputs when it is disposed.
    ASSERT_TRUE(ScriptPlayable::Connect(x, m, -1, 0));
    m->Dispose();
    Frames(1);
    EXPECT_EQ(nullptr, a->GetOutput(0));
    EXPECT_EQ(nullptr, x->GetOutput(0));
    EXPECT_TRUE(ScriptPlayable::Connect(a, New<Recorder>(7)));
}
TEST_F(PlayableFace, ScriptFieldsBindByKindAndOnlyTopLevelEngineReferencesBindAsReferences)
{
    Orvex::GameObject* root = Make("Root");
    Orvex::GameObject* child = Make("Child");
    child->QueryTransform()->SetParent(root->QueryTransform(), Transform::kLocalValuesStay);
    // The ID is kept for TearDown, which destroys the script asset.
    m_ScriptAsset = CreateMonoScriptForClass(Kestro::ClassOf<Holder*>())->GetInstanceID();
    MonoBehaviour* script = AddScript<Holder>(*child);
    ASSERT_NE(nullptr, script);
    const SInt32 scriptID = static_cast<Object*>(script->GetScript())->GetInstanceID();
    GenericAnimationBindingCache& cache = *GetGenericAnimationBindingCache();
    // Value fields and references bind through separate calls, so m_Target and m_Level are each
    // tried both ways and succeed in one. The last case names a field that Holder does not
    // register.
    struct Case
    {
        const char* attribute;
        bool reference;
        // Either a value kind, the class ID of the referenced type, or kBoundNotBound.
        int expected;
    } cases[] = {
        {"m_Level", false, kBoundFloatValue},   {"m_Lit", false, kBoundBooleanValue},
        {"m_Count", false, kBoundNotBound},     {"m_Inner.m_X", false, kBoundFloatValue},
        {"m_Target", true, ClassID(Transform)}, {"m_Target", false, kBoundNotBound},
        {"m_Level", true, kBoundNotBound},      {"m_Inner.m_Nested", true, kBoundNotBound},
        {"m_Buddy", true, kBoundNotBound},      {"m_Any", true, kBoundNotBound},
        {"m_Enabled", false, kBoundNotBound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding binding;
        cache.CreateGenericBinding("Child", ClassID(MonoBehaviour), scriptID, c.attribute, c.reference, binding);
        GenericBoundCurve bound;
        const int result = c.reference ? cache.BindPPtrGeneric(binding, *child->QueryTransform(), bound)
                                       : cache.BindGeneric(binding, *child->QueryTransform(), bound);
        EXPECT_EQ(c.expected, result);
        // The result and the curve must agree: a failed bind leaves the curve unbound, and a
        // successful one gives it a bind type.
        EXPECT_EQ(c.expected == kBoundNotBound, bound.bindType == kGenericUnbound);
    }

    Holder* holder = static_cast<Holder*>(script->GetInstance());
    GenericBinding binding;
    cache.CreateGenericBinding("Child", ClassID(MonoBehaviour), scriptID, "m_Level", false, binding);
    GenericBoundCurve level;
    ASSERT_EQ(kBoundFloatValue, cache.BindGeneric(binding, *child->QueryTransform(), level));
    // Setting the curve writes straight into the field of the live script object, which the next
    // line reads.
    EXPECT_TRUE(level.SetFloatValue(4.0F));
    EXPECT_EQ(4.0F, holder->m_Level);
    EXPECT_EQ(script, level.targetObject);

    cache.CreateGenericBinding("Child", ClassID(MonoBehaviour), scriptID, "m_Target", true, binding);
    GenericBoundCurve target;
    ASSERT_EQ(ClassID(Transform), cache.BindPPtrGeneric(binding, *child->QueryTransform(), target));
    Transform* rootTransform = root->QueryTransform();
    EXPECT_TRUE(target.SetPPtrValue(rootTransform->GetInstanceID()));
    // Writing the same ID again returns false, because the field already holds that object.
    EXPECT_FALSE(target.SetPPtrValue(rootTransform->GetInstanceID()));
    // The curve takes an instance ID, but the field receives the script wrapper of that object.
    EXPECT_EQ(GetScriptingWrapper(rootTransform), static_cast<ScriptingObjectPtr>(holder->m_Target));
    EXPECT_EQ(rootTransform->GetInstanceID(), target.GetPPtrValue());
    // ID 0 clears the reference; it counts as a change and reads back as 0.
    EXPECT_TRUE(target.SetPPtrValue(0));
    EXPECT_EQ(0, target.GetPPtrValue());

    // A script reference that is no script does not bind.
    cache.CreateGenericBinding("Child", ClassID(MonoBehaviour), child->GetInstanceID(), "m_Level", false, binding);
    GenericBoundCurve unbound;
    EXPECT_EQ(kBoundNotBound, cache.BindGeneric(binding, *child->QueryTransform(), unbound));
}

} // namespace PlayableFaceTests

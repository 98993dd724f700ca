/*
 * Checks the script side of Animator: triggers, parameter errors, name hashes, animation events
 * and state-machine behaviours. Test behaviours are registered as script classes, so the runtime's
 * own lookup finds their message methods by name and parameter list. For the messages themselves,
 * a hand-built controller with one state feeds an AnimatorControllerPlayable, director stages are
 * run by hand, and Listener writes what it hears into a static list. That list and the behaviour
 * services are shared state: the test clears the first and restores the second when it is done.
 */
#include "Scripts/Engine/Animation/Animation.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Scripts/Engine/Animation/Playable.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace AnimatorFaceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// State-machine behaviours whose message methods have right and wrong parameter lists.
struct WellFormed : OrvexEngine::StateMachineBehaviour
{
    void OnStateEnter(OrvexEngine::Animator*, OrvexEngine::AnimatorStateInfo, std::int32_t) {}
    // The trailing controller playable is an optional extra parameter; the lookup test expects
    // this method to be found with it, and OnStateEnter without it.
    void OnStateExit(OrvexEngine::Animator*, OrvexEngine::AnimatorStateInfo, std::int32_t,
                     OrvexEngine::Experimental::Director::AnimatorControllerPlayable*)
    {
    }
    void OnStateMachineEnter(OrvexEngine::Animator*, std::int32_t) {}
    void OnStateMachineExit(OrvexEngine::Animator*, std::int32_t,
                            OrvexEngine::Experimental::Director::AnimatorControllerPlayable*)
    {
    }
    // Has none of the usual parameters and is still expected to be found: a differing count does
    // not reject a method, while a wrong type among the full number does.
    void OnStateIK() {}
};

// Methods with the right names but parameters the lookup must refuse: two have the right types in
// the wrong order, and the third takes an integer where the controller playable belongs.
struct IllFormed : OrvexEngine::StateMachineBehaviour
{
    void OnStateEnter(OrvexEngine::Animator*, std::int32_t, OrvexEngine::AnimatorStateInfo) {}
    void OnStateMachineEnter(std::int32_t, OrvexEngine::Animator*) {}
    void OnStateMachineExit(OrvexEngine::Animator*, std::int32_t, std::int32_t) {}
};
// Counts the state messages it hears, with the state and layer they name.
struct Listener : OrvexEngine::StateMachineBehaviour
{
    // A function-local static is built on first use and shared by the instances, so a test has to
    // clear it before it counts messages.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    static void Note(const char* message, const OrvexEngine::AnimatorStateInfo& info, std::int32_t layer)
    {
        std::uint32_t state = 0;
        // Copies the first four bytes of the state info, so the struct has to begin with an id of
        // the state. For state 777 on layer 0 an enter message becomes "enter 777/0".
        std::memcpy(&state, &info, sizeof(state));
        Heard().push_back(std::string(message) + " " + std::to_string(state) + "/" + std::to_string(layer));
    }
    void OnStateEnter(OrvexEngine::Animator*, OrvexEngine::AnimatorStateInfo info, std::int32_t layer)
    {
        Note("enter", info, layer);
    }
    void OnStateUpdate(OrvexEngine::Animator*, OrvexEngine::AnimatorStateInfo info, std::int32_t layer)
    {
        Note("update", info, layer);
    }
    void OnStateMove(OrvexEngine::Animator*, OrvexEngine::AnimatorStateInfo info, std::int32_t layer)
    {
        Note("move", info, layer);
    }
    void OnStateIK(OrvexEngine::Animator*, OrvexEngine::AnimatorStateInfo info, std::int32_t layer)
    {
        Note("ik", info, layer);
    }
};
} // namespace AnimatorFaceTests

KESTRO_CLASS(AnimatorFaceTests::WellFormed, OrvexEngine::StateMachineBehaviour, MonoTest::kTestImage,
             "AnimatorFaceTests", "WellFormed")
{
    using AnimatorFaceTests::WellFormed;
    c.Method<&WellFormed::OnStateEnter>("OnStateEnter");
    c.Method<&WellFormed::OnStateExit>("OnStateExit");
    c.Method<&WellFormed::OnStateMachineEnter>("OnStateMachineEnter");
    c.Method<&WellFormed::OnStateMachineExit>("OnStateMachineExit");
    c.Method<&WellFormed::OnStateIK>("OnStateIK");
}

KESTRO_CLASS(AnimatorFaceTests::IllFormed, OrvexEngine::StateMachineBehaviour, MonoTest::kTestImage,
             "AnimatorFaceTests", "IllFormed")
{
    using AnimatorFaceTests::IllFormed;
    c.Method<&IllFormed::OnStateEnter>("OnStateEnter");
    c.Method<&IllFormed::OnStateMachineEnter>("OnStateMachineEnter");
    c.Method<&IllFormed::OnStateMachineExit>("OnStateMachineExit");
}

KESTRO_CLASS(AnimatorFaceTests::Listener, OrvexEngine::StateMachineBehaviour, MonoTest::kTestImage, "AnimatorFaceTests",
             "Listener")
{
    using AnimatorFaceTests::Listener;
    c.Method<&Listener::OnStateEnter>("OnStateEnter");
    c.Method<&Listener::OnStateUpdate>("OnStateUpdate");
    c.Method<&Listener::OnStateMove>("OnStateMove");
    c.Method<&Listener::OnStateIK>("OnStateIK");
}

namespace AnimatorFaceTests
{

class AnimatorFace : public PlayerFrameTest
{
protected:
    // Turns the outcome of a call into one string to compare: empty when nothing was raised,
    // otherwise class name, colon and message. An exception without text therefore reads
    // "NullReferenceException: ", with the trailing space.
    static std::string Raised(const std::function<void()>& call)
    {
        Kestro::Exception* raised = Kestro::CatchExceptions(call);
        if (raised == nullptr)
            return "";
        return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
    }
};

TEST_F(AnimatorFace, TriggersOfAnAnimatorWithoutControllerChangeNothingAndReportNothing)
{
    Orvex::GameObject* dancer = Make("Dancer");
    CoreString error;
    ::Animator* native = static_cast<::Animator*>(AddComponent(*dancer, ClassID(Animator), nullptr, &error));
    ASSERT_NE(nullptr, native);
    OrvexEngine::Animator* animator = static_cast<OrvexEngine::Animator*>(GetScriptingWrapper(native));
    ASSERT_NE(nullptr, animator);
    LogCapture log;
    animator->SetTrigger(Kestro::String::New("Jump"));
    animator->ResetTrigger(Kestro::String::New("Jump"));
    animator->SetTrigger(nullptr);
    EXPECT_EQ(nullptr, animator->get_runtimeAnimatorController());
    EXPECT_TRUE(log.Entries().empty());
    // The native call returns its reason as a status, while the script call stays silent: the
    // table in the next test gives this status an empty text.
    EXPECT_EQ(kAnimatorParameterNoControllerPlayable,
              native->SetTrigger(OrvexEngine::Animator::StringToHash(Kestro::String::New("Jump"))));

    // A destroyed animator is a dead wrapper.
    DestroyObjectChecked(native);
    // The wrapper is a separate object that outlives the native animator; its calls now raise
    // instead of reaching it.
    EXPECT_EQ("NullReferenceException: ", Raised([&] { animator->SetTrigger(Kestro::String::New("Jump")); }));
    EXPECT_EQ("NullReferenceException: ", Raised([&] { animator->get_runtimeAnimatorController(); }));
}

TEST(AnimatorParameterErrors, EachRefusalHasItsTextAndTheOthersNone)
{
    // Three statuses carry a message about the parameter. The two for a missing controller and the
    // one for success give an empty string, so an empty text does not by itself mean that the call
    // worked.
    struct Case
    {
        int status;
        const char* text;
    } cases[] = {{kAnimatorParameterDrivenByCurve, "Parameter 'Speed' is controlled by a curve."},
                 {kAnimatorParameterMissing, "Parameter 'Speed' does not exist."},
                 {kAnimatorParameterWrongType, "Parameter type 'Speed' does not match."},
                 {kAnimatorParameterNoController, ""},
                 {kAnimatorParameterNoControllerPlayable, ""},
                 {kAnimatorParameterDone, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(c.text, ::Animator::ComposeParameterError(c.status, "Speed")) << c.status;
}
TEST_F(AnimatorFace, NamesHashAsTheAnimatorsIdsCaseSensitively)
{
    // A literal result pins the algorithm; comparing two hashes with each other would not notice
    // if it changed.
    EXPECT_EQ(891568578, OrvexEngine::Animator::StringToHash(Kestro::String::New("abc")));
    EXPECT_NE(OrvexEngine::Animator::StringToHash(Kestro::String::New("Walk")),
              OrvexEngine::Animator::StringToHash(Kestro::String::New("walk")));

    // A state info answers to its full path, its bare name and its path name, and nothing else.
    auto hash = [](const char* text) { return OrvexEngine::Animator::StringToHash(Kestro::String::New(text)); };
    OrvexEngine::AnimatorStateInfo state{};
    state.m_StateNameHash = hash("Walk");
    state.m_PathHash = hash("Locomotion.Walk");
    state.m_FullPathHash = hash("Base Layer.Locomotion.Walk");
    state.m_TagHash = hash("Moving");
    for (const char* name : {"Walk", "Locomotion.Walk", "Base Layer.Locomotion.Walk"})
        EXPECT_TRUE(state.IsName(Kestro::String::New(name))) << name;
    EXPECT_FALSE(state.IsName(Kestro::String::New("walk")));
    EXPECT_TRUE(state.IsTag(Kestro::String::New("Moving")));
    EXPECT_FALSE(state.IsTag(Kestro::String::New("Walk")));

    OrvexEngine::AnimatorTransitionInfo transition{};
    transition.m_NameHash = hash("Idle -> Walk");
    transition.m_FullPathHash = hash("Base Layer.Idle -> Base Layer.Walk");
    transition.m_UserNameHash = hash("Start");
    transition.m_TransitionFlags = OrvexEngine::AnimatorTransitionInfo::kExitTransition;
    EXPECT_TRUE(transition.IsName(Kestro::String::New("Idle -> Walk")));
    EXPECT_TRUE(transition.IsName(Kestro::String::New("Base Layer.Idle -> Base Layer.Walk")));
    // The user name has its own query; IsName looks at the name and full path hashes and does not
    // accept it.
    EXPECT_FALSE(transition.IsName(Kestro::String::New("Start")));
    EXPECT_TRUE(transition.IsUserName(Kestro::String::New("Start")));
    EXPECT_FALSE(transition.get_entry());
    EXPECT_TRUE(transition.get_exit());
}

TEST_F(AnimatorFace, AnEventMadeByAScriptWasFiredByNothingAndSaysSoWhenItsSenderIsRead)
{
    auto* event =
        static_cast<OrvexEngine::AnimationEvent*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::AnimationEvent*>()));
    event->Ctor();
    EXPECT_EQ(0.0F, event->get_time());
    EXPECT_EQ("", event->get_functionName()->ToUTF8());
    EXPECT_EQ("", event->get_stringParameter()->ToUTF8());
    EXPECT_FALSE(event->get_firedByLegacyAnimation());
    EXPECT_FALSE(event->get_firedByAnimator());
    {
        LogCapture log;
        // The three reads below log one error each, so the expectations have to be in place first.
        // The inner block ends the capture before the rest of the test.
        log.ExpectError("AnimationEvent was not fired by an Animation component: it has no sending state.");
        log.ExpectError("AnimationEvent was not fired by an Animator: it has no sending state info.");
        log.ExpectError("AnimationEvent was not fired by an Animator: it has no sending clip info.");
        EXPECT_EQ(nullptr, event->get_sendingState());
        event->get_sendingStateInfo();
        event->get_sendingClipInfo();
    }

    // "data" is the string parameter; the hash mixes the name's hash with the time's bits.
    event->set_data(Kestro::String::New("left"));
    EXPECT_EQ("left", event->get_stringParameter()->ToUTF8());
    event->set_functionName(Kestro::String::New("Step"));
    // The bits of 0.0F are zero, so this value is the name's part alone and serves as the base for
    // the next check.
    const std::int32_t atZero = event->GetHashCode();
    event->set_time(0.5F);
    // 0.5F has the bit pattern 0x3F000000, and the hash grows by just that. The sum is made in
    // unsigned arithmetic, where overflow wraps; a signed sum could overflow, which is undefined.
    EXPECT_EQ(std::int32_t(std::uint32_t(atZero) + 0x3F000000U), event->GetHashCode());
    event->set_functionName(nullptr);
    EXPECT_EQ("NullReferenceException: ", Raised([&] { event->GetHashCode(); }));
}
TEST_F(AnimatorFace, StateMachineMessagesAreFoundOnlyWithTheirParameterLists)
{
    // Positions in the cache's method table, counted from the first slot of this module. They have
    // to agree with the module's own message order; offsets 2 and 3 are not needed here.
    enum
    {
        kEnter = kScriptMessageFirstModuleSlot,
        kExit = kScriptMessageFirstModuleSlot + 1,
        kIK = kScriptMessageFirstModuleSlot + 4,
        kMachineEnter = kScriptMessageFirstModuleSlot + 5,
        kMachineExit = kScriptMessageFirstModuleSlot + 6,
    };
    MonoScriptCache* well = BuildMonoScriptCache(Kestro::ClassOf<WellFormed*>(), nullptr);
    MonoScriptCache* ill = BuildMonoScriptCache(Kestro::ClassOf<IllFormed*>(), nullptr);
    ASSERT_NE(nullptr, well);
    ASSERT_NE(nullptr, ill);
    EXPECT_NE(nullptr, well->methods[kEnter]);
    EXPECT_NE(nullptr, well->methods[kMachineEnter]);
    EXPECT_NE(nullptr, well->methods[kExit]) << "the controller playable may come last";
    EXPECT_NE(nullptr, well->methods[kMachineExit]);
    EXPECT_NE(nullptr, well->methods[kIK]) << "another parameter count counts as found";
    EXPECT_EQ(nullptr, ill->methods[kEnter]);
    EXPECT_EQ(nullptr, ill->methods[kMachineEnter]);
    EXPECT_EQ(nullptr, ill->methods[kMachineExit]) << "a third parameter that is no controller playable";
    well->Release();
    ill->Release();
}

// A controller of one layer whose machine has one state (id 777), with one behaviour on it.
class OneStateController : public IAnimatorControllerSource
{
public:
    // Links the constant from the inside out, with pointers to the object's own members: state,
    // machine, layer, controller. An instance must therefore stay where it is and outlive the
    // playable that uses it.
    explicit OneStateController(SInt32 behaviour)
    {
        m_Table = kinovar::CreateValueArrayConstant(kinovar::kLastType, 0, m_Heap);
        m_Defaults = kinovar::CreateValueArray(m_Table, m_Heap);
        m_State.m_StateSpeed = 1.0F;
        // This id comes back in Listener's messages and must equal the one in m_Ranges, or the
        // behaviour would not belong to the state.
        m_State.m_StateIDs[0] = 777;
        m_StatePointer = &m_State;
        m_Machine.m_StateCount = 1;
        m_Machine.m_StateArray = &m_StatePointer;
        m_Machine.m_MotionSetCount = 1;
        m_MachinePointer = &m_Machine;
        m_Layer.m_DefaultWeight = 1.0F;
        m_LayerPointer = &m_Layer;
        m_Constant.m_LayerCount = 1;
        m_Constant.m_LayerArray = &m_LayerPointer;
        m_Constant.m_StateMachineCount = 1;
        m_Constant.m_StateMachineArray = &m_MachinePointer;
        m_Constant.m_Values = m_Table;
        m_Constant.m_DefaultValues = m_Defaults;
        m_Behaviours.push_back(behaviour);
        m_Ranges.push_back(StateMachineBehaviourRange{777, 0, 0, 1});
    }
    ~OneStateController() override
    {
        // The reverse of creation: the defaults were made from the table, so they go before it.
        kinovar::DestroyValueArray(m_Defaults, m_Heap);
        kinovar::DestroyValueArrayConstant(m_Table, m_Heap);
    }
    const kinovar::ControllerConstant* GetControllerConstant() const override { return &m_Constant; }
    const SInt32* GetParameterCurveMapping(UInt32& count) const override
    {
        count = 0;
        return nullptr;
    }
    StateClipTable GetClipTable() const override { return StateClipTable(); }
    void GetAnimationClips(dynamic_array<AnimationClip*>&) const override {}
    const dynamic_array<SInt32>& GetBehaviourReferences() const override { return m_Behaviours; }
    const dynamic_array<StateMachineBehaviourRange>& GetBehaviourRanges() const override { return m_Ranges; }
    SInt32 GetInstanceID() const override { return 78; }

private:
    // Declared first so it is built before the arrays are allocated from it and destroyed after
    // the destructor body has returned them.
    kinovar::memory::KinovarAllocator m_Heap{kMemAnimation};
    kinovar::ValueArrayConstant* m_Table;
    kinovar::ValueArray* m_Defaults;
    kinovar::StateConstant m_State{};
    kinovar::OffsetPtr<kinovar::StateConstant> m_StatePointer;
    kinovar::StateMachineConstant m_Machine{};
    kinovar::OffsetPtr<kinovar::StateMachineConstant> m_MachinePointer;
    kinovar::LayerConstant m_Layer{};
    kinovar::OffsetPtr<kinovar::LayerConstant> m_LayerPointer;
    kinovar::ControllerConstant m_Constant{};
    dynamic_array<SInt32> m_Behaviours{kMemDynamicArray};
    dynamic_array<StateMachineBehaviourRange> m_Ranges{kMemDynamicArray};
};

TEST_F(AnimatorFace, StateBehavioursHearEnterThenUpdateEachFollowedByTheMoveOfTheRootMotionStep)
{
    Orvex::GameObject* dancer = Make("Dancer");
    CoreString error;
    ::Animator* animator = static_cast<::Animator*>(AddComponent(*dancer, ClassID(Animator), nullptr, &error));
    ASSERT_NE(nullptr, animator);
    animator->SetApplyRootMotion(true);
    // The behaviour sits on an object of its own, so the animator has to reach it through the
    // controller's reference list and not by looking at its own game object.
    MonoBehaviour* behaviour = AddScript<Listener>(*Make("Behaviours"));
    ASSERT_NE(nullptr, behaviour);
    // The behaviour is shared: the controller playable sends to it as it is.
    const StateMachineBehaviourServices saved = GetStateMachineBehaviourServices();
    // The services are process-wide: one entry is replaced on a copy, and the saved set goes back
    // at the end.
    StateMachineBehaviourServices shared = saved;
    shared.isShared = [](SInt32) { return true; };
    SetStateMachineBehaviourServices(shared);
    OneStateController controller(behaviour->GetInstanceID());
    kinovar::memory::KinovarAllocator heap{kMemAnimation};
    AnimatorControllerPlayable* node = CreateAnimationPlayable<AnimatorControllerPlayable>(heap);
    node->SetController(&controller);
    Listener::Heard().clear();

    animator->Play(node, nullptr);
    DirectorManager& director = *GetDirectorManager();
    for (int frame = 0; frame < 2; ++frame)
    {
        // Time and stages are driven by hand in place of the player loop; the first round gives
        // enter and move, the second update and move. No update comes in the round that enters the
        // state.
        animator->GetGraph()->AdvanceTime(0.1);
        director.RunStage(3);
        director.RunStage(4);
    }
    ASSERT_TRUE(animator->IsInitializedAndBound());
    EXPECT_EQ(std::vector<std::string>({"enter 777/0", "move 777/0", "update 777/0", "move 777/0"}), Listener::Heard());

    // An IK pass of the layer sends the IK message; exit is not due while the state runs.
    Listener::Heard().clear();
    animator->OnAnimatorIKPass(0);
    EXPECT_EQ(std::vector<std::string>({"ik 777/0"}), Listener::Heard());
    EXPECT_EQ(0U, animator->GetFlags());
    EXPECT_FALSE(animator->FireStateMachineBehaviours(kinovar::kStateMessageExit));

    // The order matters: the animator is stopped and lets go of the playable before the node is
    // released and destroyed with the heap it came from. Controller and heap are locals, so the
    // node must be gone before the test returns.
    animator->Stop();
    director.RunStage(3);
    animator->SetControllerPlayable(nullptr);
    ReleaseResourcesRecursive(node);
    node->DestroyTree(heap);
    SetStateMachineBehaviourServices(saved);
}
} // namespace AnimatorFaceTests

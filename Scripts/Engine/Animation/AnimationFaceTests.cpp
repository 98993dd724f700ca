/*
 * Drives the legacy Animation component through its script wrapper and its native object, and
 * checks what clips, events and curves do to a game object. The AnimationFace fixture fixes the
 * clock and owns the clips; a test builds a marker object, adds clips, runs PlayerLoop a known
 * number of times and compares the outcome. Events land in Dancer, whose functions append to the
 * shared s_Calls, so the order of entries is the order of calls. The closing tests cover name
 * hashes, the class cache and the native form of a human bone.
 */
#include "Scripts/Engine/Animation/Animation.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationScriptClasses.h"
#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Kinovar/BuiltinValues.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptObjectCreation.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AnimationFaceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// Filled by Dancer's functions in call order and emptied in SetUp; without that, a test's exact
// comparison would also see the calls of earlier tests.
std::vector<std::string> s_Calls;

// A script component with event functions of every kind and fields a clip may name.
struct Dancer : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Count;
    float m_Level;
    bool m_Lit;

    void Step() { s_Calls.push_back("Step"); }
    void Pair(std::int32_t, float) { s_Calls.push_back("Pair"); }
    void Say(Kestro::String* text) { s_Calls.push_back("Say " + text->ToUTF8()); }
    void Count(std::int32_t value) { s_Calls.push_back("Count " + std::to_string(value)); }
    void Whole(OrvexEngine::AnimationEvent* event)
    {
        // std::to_string prints a float with six decimals, so 0.5 becomes 0.500000. With a sending
        // state the entry reads "Whole Whole 0.500000 from a state"; without one the ending is
        // dropped.
        s_Calls.push_back("Whole " + event->get_functionName()->ToUTF8() + " " +
                          std::to_string(event->get_floatParameter()) +
                          (event->get_sendingState() != nullptr ? " from a state" : ""));
    }
    void Marked() { s_Calls.push_back("Marked"); }
};
} // namespace AnimationFaceTests

// Registers Dancer with the script runtime. Clips name functions and fields by string, so the
// names given here must agree with those passed to AddEvent and AddFloatCurve in the tests.
KESTRO_CLASS(AnimationFaceTests::Dancer, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "AnimationFaceTests",
             "Dancer")
{
    using AnimationFaceTests::Dancer;
    c.Field("m_Count", &Dancer::m_Count);
    c.Field("m_Level", &Dancer::m_Level);
    c.Field("m_Lit", &Dancer::m_Lit);
    c.Method<&Dancer::Step>("Step");
    c.Method<&Dancer::Pair>("Pair");
    c.Method<&Dancer::Say>("Say");
    c.Method<&Dancer::Count>("Count");
    c.Method<&Dancer::Whole>("Whole");
    // The one function with the receiver attribute. Step has none, and that difference is what the
    // restricted-clip test relies on.
    c.Method<&Dancer::Marked>("Marked").AddAttribute(Kestro::ClassOf<OrvexEngine::AnimationEventReceiverAttribute*>());
}

namespace AnimationFaceTests
{
using namespace LegacyAnimationTesting;

// Frames of 0.1 s through the player loop.
class AnimationFace : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        PlayerFrameTest::SetUp();
        // Capture mode makes the frame length 1/10 s however long the frame really takes. m_Time
        // is touched after the base SetUp has run.
        m_Time->SetCaptureFramerate(10);
        m_Time->SetFixedTimestep(0.1F);
        m_Script = CreateMonoScriptForClass(Kestro::ClassOf<Dancer*>())->GetInstanceID();
    }
    void TearDown() override
    {
        // The base fixture goes first, while the clips and the script still exist; they are
        // destroyed afterwards.
        PlayerFrameTest::TearDown();
        for (SInt32 id : m_Clips)
            DestroySingleObject(Object::IDToPointer(id));
        DestroySingleObject(Object::IDToPointer(m_Script));
    }

    AnimationClip* NewClip(const char* name)
    {
        AnimationClip* clip = NewLegacyClip(name);
        m_Clips.push_back(clip->GetInstanceID());
        return clip;
    }
    ::Animation* AddAnimation(Orvex::GameObject& gameObject)
    {
        CoreString error;
        return static_cast<::Animation*>(AddComponent(gameObject, ClassID(Animation), nullptr, &error));
    }
    template<typename T>
    static T* Wrapper(Object* object)
    {
        return static_cast<T*>(GetScriptingWrapper(object));
    }
    static Kestro::String* Text(const char* text) { return Kestro::String::New(text); }

    std::vector<SInt32> m_Clips;
    SInt32 m_Script = 0;
};

TEST_F(AnimationFace, TheMarkerPulsesFrameByFrameThroughTheScriptCalls)
{
    Orvex::GameObject* marker = Make("Marker");
    ::Animation* native = AddAnimation(*marker);
    ASSERT_NE(nullptr, native);
    AnimationClip* clip = NewClip("Pulse");
    AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {0.4F, Vector3f(4, 0, 0)}});

    OrvexEngine::Animation* animation = Wrapper<OrvexEngine::Animation>(native);
    OrvexEngine::AnimationClip* script = Wrapper<OrvexEngine::AnimationClip>(clip);
    ASSERT_NE(nullptr, animation);
    ASSERT_NE(nullptr, script);
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindObjectsOfType(ClassID(AnimationClip), clips);
    // Adding a clip under its own name must reuse the object. The loaded clips are counted before
    // and after AddClip, and a hidden copy would raise the second count.
    const size_t clipsBefore = clips.size();
    animation->AddClip(script, script->get_name());
    clips.clear();
    FindObjectsOfType(ClassID(AnimationClip), clips);
    EXPECT_EQ(clipsBefore, clips.size());
    animation->set_wrapMode(OrvexEngine::WrapMode::Loop);
    EXPECT_TRUE(animation->Play(script->get_name()));
    EXPECT_EQ(1, animation->GetStateCount());
    ASSERT_NE(nullptr, animation->GetStateAtIndex(0));

    std::vector<float> positions;
    for (int frame = 0; frame < 8; ++frame)
    {
        PlayerLoop(true, true, nullptr);
        // Read after the loop has run, so the first sample is already at 0.1 s, x = 1. The fourth
        // reaches 0.4 s and reads 0, not 4.
        positions.push_back(marker->QueryTransform()->GetLocalPosition().x);
    }
    // Each frame moves the clock 0.1 s; the loop restarts at 0.4 s.
    const std::vector<float> expected = {1, 2, 3, 0, 1, 2, 3, 0};
    ASSERT_EQ(expected.size(), positions.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], positions[i], 1e-4F) << "frame " << i << " at " << positions[i];
}

TEST_F(AnimationFace, QueuedPlaysMakeClonesThatPlayInTurnAndGo)
{
    Orvex::GameObject* marker = Make("Marker");
    OrvexEngine::Animation* animation = Wrapper<OrvexEngine::Animation>(AddAnimation(*marker));
    AnimationClip* clip = NewClip("Hop");
    AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {0.2F, Vector3f(2, 0, 0)}});
    OrvexEngine::AnimationClip* script = Wrapper<OrvexEngine::AnimationClip>(clip);
    animation->AddClip(script, script->get_name());
    animation->set_wrapMode(OrvexEngine::WrapMode::Once);
    EXPECT_EQ(1, animation->GetStateCount());
    // With this mode a successful Play call adds a queued clone of the state, so two calls take
    // the count from 1 to 3.
    const auto queue = static_cast<OrvexEngine::PlayMode>(1);
    EXPECT_TRUE(animation->Play(Text("Hop"), queue));
    EXPECT_TRUE(animation->Play(Text("Hop"), queue));
    ASSERT_EQ(3, animation->GetStateCount());
    ::Animation* native = ScriptingReference<::Animation>::GetNative(animation);
    std::vector<std::string> names;
    for (AnimationState* state : native->GetStates())
        names.push_back(state->GetName().c_str());
    // Both clones carry the same name, so a name does not identify a queued state; the list keeps
    // them behind the original.
    EXPECT_EQ((std::vector<std::string>{"Hop", "Hop - Queued Clone", "Hop - Queued Clone"}), names);

    std::vector<int> counts;
    for (int frame = 0; frame < 6; ++frame)
    {
        PlayerLoop(true, true, nullptr);
        // Counting after the frame shows removals made during it: the drops in the fourth and
        // sixth frames are the two clones going, and the last 1 is the original state.
        counts.push_back(animation->GetStateCount());
    }
    // The first clone starts in the first frame and goes in the frame its time passes the clip's end
    // (0.2 s); the second starts in that frame and goes the same way.
    EXPECT_EQ((std::vector<int>{3, 3, 3, 2, 2, 1}), counts);

    // Queued and stopped: one update later the count is what it was.
    animation->Play(Text("Hop"), queue);
    animation->Play(Text("Hop"), queue);
    EXPECT_EQ(3, animation->GetStateCount());
    // Two fresh clones are waiting when Stop is called. The count is checked after one more frame,
    // so the test makes no claim about the moment of removal.
    animation->Stop();
    PlayerLoop(true, true, nullptr);
    EXPECT_EQ(1, animation->GetStateCount());
}

TEST_F(AnimationFace, ScriptCallsReportWhatTheyCannotDo)
{
    LogCapture log;
    Orvex::GameObject* marker = Make("Marker");
    OrvexEngine::Animation* animation = Wrapper<OrvexEngine::Animation>(AddAnimation(*marker));
    log.ExpectError("The animation state Missing could not be played because it couldn't be found!\nPlease attach "
                    "an animation clip with the name 'Missing' or call this function only for existing animations.");
    EXPECT_FALSE(animation->Play(Text("Missing")));
    // No default clip: false, quietly.
    EXPECT_FALSE(animation->Play());
    EXPECT_EQ(std::string::npos, log.ConsoleText().find("Default clip"));

    // A default clip that is not among the component's clips: false after the log line, and
    // nothing plays.
    ::Animation* native = ScriptingReference<::Animation>::GetNative(animation);
    AnimationClip* listed = NewClip("Listed");
    native->AddClip(*listed, CoreString("Listed"), ::Animation::kNoFirstFrame, ::Animation::kNoLastFrame, false);
    // SetClip names the default but does not add a state, which is why the count below is still 1,
    // for Listed.
    native->SetClip(NewClip("Stray"));
    EXPECT_FALSE(animation->Play());
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find("Default clip could not be found in attached animations list."));
    for (AnimationState* state : native->GetStates())
        EXPECT_FALSE(state->IsEnabled()) << state->GetName().c_str();

    // Both ends of the state range raise the engine's exception.
    ASSERT_EQ(1, animation->GetStateCount());
    // With one state the valid index is 0, so -1 and 1 are the nearest values outside the range on
    // either side.
    for (const std::int32_t index : {-1, 1})
    {
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { animation->GetStateAtIndex(index); });
        ASSERT_NE(nullptr, raised) << index;
        EXPECT_STREQ("OrvexException", ScriptingClassGetName(raised->GetClass())) << index;
        EXPECT_EQ("Animation State out of bounds!", raised->GetMessageUTF8()) << index;
    }
}

TEST_F(AnimationFace, TheEnumeratorReadsTheCountAtEveryStep)
{
    Orvex::GameObject* marker = Make("Marker");
    OrvexEngine::Animation* animation = Wrapper<OrvexEngine::Animation>(AddAnimation(*marker));
    for (const char* name : {"A", "B", "C"})
        animation->AddClip(Wrapper<OrvexEngine::AnimationClip>(NewClip(name)), Text(name));

    OrvexEngine::Animation::Enumerator* states = animation->GetEnumerator();
    std::vector<std::string> visited;
    // MoveNext compares with the current count at each call, so D, added during the first pass,
    // extends a walk that began with three states.
    while (states->MoveNext())
    {
        auto* state = static_cast<OrvexEngine::AnimationState*>(states->get_Current());
        visited.push_back(ScriptingObjectGetNativeRecord<AnimationState>(state)->GetName().c_str());
        // A state added while walking is visited too.
        if (visited.size() == 1)
            animation->AddClip(Wrapper<OrvexEngine::AnimationClip>(NewClip("D")), Text("D"));
    }
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), visited);
    EXPECT_FALSE(states->MoveNext());
    states->Reset();
    ASSERT_TRUE(states->MoveNext());
    // Equal pointers show that both routes hand out the same wrapper for a state and do not make a
    // new one.
    EXPECT_EQ(animation->GetStateAtIndex(0), states->get_Current());
}

TEST_F(AnimationFace, EventsCallScriptFunctionsWithTheirArgument)
{
    LogCapture log;
    Orvex::GameObject* marker = Make("Marker");
    AddScript<Dancer>(*marker);
    ::Animation* native = AddAnimation(*marker);
    AnimationClip* clip = NewClip("Dance");
    AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 0, 0)}});
    // Five frames reach 0.5 s, past the last event at 0.25 s and short of the clip's end at 1 s,
    // so no event comes round again. The entries at 0.1 and 0.2 lie on frame edges and must
    // neither be lost nor fire twice.
    const struct
    {
        float time;
        const char* function;
    } events[] = {{0.05F, "Step"}, {0.1F, "Say"}, {0.15F, "Count"}, {0.2F, "Whole"}, {0.25F, "Pair"}};
    for (const auto& e : events)
        AddEvent(*clip, e.time, e.function);
    // The indices follow the table above, which is in time order: 1 is Say, 2 is Count, 3 is
    // Whole. Moving a row would give an argument to the wrong function.
    clip->GetEvents()[1].data = "hello";
    clip->GetEvents()[2].intParameter = 7;
    clip->GetEvents()[3].floatParameter = 0.5F;
    native->AddClip(*clip, CoreString("Dance"), ::Animation::kNoFirstFrame, ::Animation::kNoLastFrame, false);
    native->Play(CoreString("Dance"), ::Animation::kStopSameLayer);

    log.ExpectError("Failed to call AnimationEvent Pair of class Dancer.\nThe function must have either 0 or 1 "
                    "parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.");
    for (int frame = 0; frame < 5; ++frame)
        PlayerLoop(true, true, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Step", "Say hello", "Count 7", "Whole Whole 0.500000 from a state"}), s_Calls);
}

TEST_F(AnimationFace, EventsOfClipsFromOutsideTheDataCallOnlyMarkedFunctions)
{
    LogCapture log;
    Orvex::GameObject* marker = Make("Marker");
    AddScript<Dancer>(*marker);
    ::Animation* native = AddAnimation(*marker);
    AnimationClip* clip = NewClip("Bundled");
    AddPositionCurve(*clip, "", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 0, 0)}});
    AddEvent(*clip, 0.05F, "Step");
    AddEvent(*clip, 0.1F, "Marked");
    // Set before AddClip, since the copy made there has to inherit the restriction.
    clip->SetEventsRestricted(true);
    // The new name differs from the clip's own, Bundled, so AddClip makes a copy, unlike the calls
    // that pass the clip's own name.
    native->AddClip(*clip, CoreString("Copy"), ::Animation::kNoFirstFrame, ::Animation::kNoLastFrame, false);
    AnimationClip* copy = native->GetClips()[0];
    // The copy was not made by NewClip, so its ID is added by hand for TearDown to destroy.
    m_Clips.push_back(copy->GetInstanceID());
    EXPECT_TRUE(copy->AreEventsRestricted());
    native->Play(CoreString("Copy"), ::Animation::kStopSameLayer);
    for (int frame = 0; frame < 4; ++frame)
        PlayerLoop(true, true, nullptr);
    // Four frames pass both events. Step is skipped for want of the attribute, though the test
    // above shows an unrestricted clip calling it.
    EXPECT_EQ(std::vector<std::string>{"Marked"}, s_Calls);
}

TEST_F(AnimationFace, ScriptFloatAndBoolFieldsAreBoundAndIntFieldsAreNot)
{
    Orvex::GameObject* marker = Make("Marker");
    MonoBehaviour* script = AddScript<Dancer>(*marker);
    ::Animation* native = AddAnimation(*marker);
    AnimationClip* clip = NewClip("Fields");
    // Script components share the class ID MonoBehaviour, so a curve also needs the ID of the
    // MonoScript to say which script class its field belongs to.
    const SInt32 scriptID = static_cast<Object*>(script->GetScript())->GetInstanceID();
    // Equal keys keep the curve flat, so one frame gives the exact value and the checks need no
    // tolerance. For the bool, 1.0 stands for true.
    AddFloatCurve(*clip, "", ClassID(MonoBehaviour), "m_Level", {{0.0F, 2.0F}, {1.0F, 2.0F}}, scriptID);
    AddFloatCurve(*clip, "", ClassID(MonoBehaviour), "m_Lit", {{0.0F, 1.0F}, {1.0F, 1.0F}}, scriptID);
    AddFloatCurve(*clip, "", ClassID(MonoBehaviour), "m_Count", {{0.0F, 3.0F}, {1.0F, 3.0F}}, scriptID);
    native->AddClip(*clip, CoreString("Fields"), ::Animation::kNoFirstFrame, ::Animation::kNoLastFrame, false);
    native->Play(CoreString("Fields"), ::Animation::kStopSameLayer);
    PlayerLoop(true, true, nullptr);
    Dancer* dancer = static_cast<Dancer*>(script->GetInstance());
    EXPECT_EQ(2.0F, dancer->m_Level);
    EXPECT_TRUE(dancer->m_Lit);
    EXPECT_EQ(0, dancer->m_Count);
    ASSERT_EQ(3u, native->GetBoundCurves().size());
    // The list keeps an entry for a curve it cannot bind. Index 2 is m_Count, the third curve
    // added; being unbound, it leaves the field at 0 and not 3.
    EXPECT_EQ(kUnbound, native->GetBoundCurves()[2].GetKind());
}

// Scripts hash names with the evaluation core's own function: a built-in value name hashes to the
// core's id for it, and no name at all to 0.
TEST(AnimatorNameHashes, AreTheCoresIdsOfTheNames)
{
    static Kestro::InternalCall<std::int32_t(Kestro::String*)> s_StringToHash(
        "OrvexEngine.Animator::StringToHash(System.String)");
    EXPECT_EQ(static_cast<std::int32_t>(kinovar::GetBuiltinValueId(92)),
              s_StringToHash(Kestro::String::New("PositionX")));
    EXPECT_EQ(0, s_StringToHash(nullptr));
    EXPECT_EQ(0, s_StringToHash(Kestro::String::New("")));
}

// Once the script runtime is up, the animation module's cache finds all nine of its classes, the
// required ones included, so filling it logs nothing.
TEST_F(AnimationFace, TheModulesClassCacheFindsAllNineClassesWithoutLogging)
{
    // Capturing starts before the cache is asked for, so a message logged while it is filled would
    // fail the final check.
    LogCapture log;
    const kinovar::AnimationScriptClasses& classes = kinovar::GetAnimationScriptClasses();
    const struct
    {
        ScriptingClassPtr handle;
        const char* nameSpace;
        const char* name;
    } expected[] = {
        {classes.animationEvent, "OrvexEngine", "AnimationEvent"},
        {classes.animationState, "OrvexEngine", "AnimationState"},
        {classes.animator, "OrvexEngine", "Animator"},
        {classes.animatorClipInfo, "OrvexEngine", "AnimatorClipInfo"},
        {classes.animatorStateInfo, "OrvexEngine", "AnimatorStateInfo"},
        {classes.animatorTransitionInfo, "OrvexEngine", "AnimatorTransitionInfo"},
        {classes.animatorControllerPlayable, "OrvexEngine.Experimental.Director", "AnimatorControllerPlayable"},
        {classes.humanBone, "OrvexEngine", "HumanBone"},
        {classes.skeletonBone, "OrvexEngine", "SkeletonBone"},
    };
    for (const auto& entry : expected)
    {
        ASSERT_NE(nullptr, entry.handle) << entry.name;
        EXPECT_STREQ(entry.name, ScriptingClassGetName(entry.handle));
        EXPECT_STREQ(entry.nameSpace, ScriptingClassGetNamespace(entry.handle));
    }
    EXPECT_EQ(&classes, &kinovar::GetAnimationScriptClasses());
    EXPECT_EQ("", log.ConsoleText());
}

// A human bone's names become separate UTF-8 copies in native form (a null name stays null) and its
// limits follow unchanged.
TEST(HumanBoneRecord, NativeFormCopiesTheNamesAndKeepsTheLimits)
{
    OrvexEngine::HumanBone bone{};
    // The accented letter is one character in the script string but two bytes, C3 A9, in UTF-8,
    // which the native copy has to show.
    bone.set_boneName(Kestro::String::New("Pelvis \u00e9"));
    bone.limit.m_Max = {1.0F, 2.0F, 3.0F};
    bone.limit.m_AxisLength = 0.25F;
    bone.limit.m_UseDefaultValues = 1;
    EXPECT_EQ(nullptr, bone.get_humanName());

    OrvexEngine::NativeHumanBone native = OrvexEngine::ToNativeHumanBone(bone);
    ASSERT_NE(nullptr, native.boneName);
    EXPECT_STREQ("Pelvis \xc3\xa9", native.boneName);
    EXPECT_EQ(nullptr, native.humanName);
    EXPECT_EQ(2.0F, native.limit.m_Max.y);
    EXPECT_EQ(0.25F, native.limit.m_AxisLength);
    EXPECT_EQ(1, native.limit.m_UseDefaultValues);
    // The name copies belong to the native record and must be released through this call, which
    // also sets the pointer to null in the caller's record.
    OrvexEngine::FreeNativeHumanBone(native);
    EXPECT_EQ(nullptr, native.boneName);
}
} // namespace AnimationFaceTests

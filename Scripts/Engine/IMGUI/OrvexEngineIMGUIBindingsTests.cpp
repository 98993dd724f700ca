// The GUI's internal calls as scripts reach them: records resolved from the script objects given,
// indices from scripts checked, and events made current by object, never by address.
#include "Scripts/Engine/IMGUI/OrvexEngineIMGUIBindings.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/Engine/IMGUI/IMGUIScriptClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace OrvexEngineIMGUIBindingsTestsDetail
{
// Initialising this namespace-scope pointer makes the AddOnce call during static initialisation,
// before main can start the tests.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

typedef Kestro::Object KObject;

// Allocation and construction are separate steps: KObject::New yields the object and Ctor then
// runs its constructor. Tests that read a native record straight after New depend on the second
// step.
template<typename T>
T* New()
{
    T* object = static_cast<T*>(KObject::New(Kestro::ClassOf<T*>()));
    object->Ctor();
    return object;
}

// The registered native function of the call, as scripts call it.
template<typename Signature>
Kestro::InternalCall<Signature> Call(const char* name)
{
    // Nothing here checks Signature against the native function, so each caller has to spell out
    // the parameters itself, with the script object first for instance methods.
    return Kestro::InternalCall<Signature>(name);
}

// The message must match exactly, not just in part. A failed ASSERT_NE returns from this helper
// only, so the calling test goes on to its next line.
void ExpectRaised(const std::function<void()>& call, Kestro::Class* kind, const std::string& message)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    ASSERT_NE(nullptr, raised) << message;
    EXPECT_TRUE(raised->IsInstanceOf(kind)) << message;
    EXPECT_EQ(message, raised->GetMessageUTF8());
}

class GUIBindings : public IMGUITest
{
protected:
    // As a fixture member, the manager is built anew for each test after the IMGUITest base, and
    // destroyed before that base.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};
} // namespace OrvexEngineIMGUIBindingsTestsDetail
using OrvexEngineIMGUIBindingsTestsDetail::GUIBindings;

TEST_F(GUIBindings, StyleIndicesFromScriptsAreCheckedAndStatesResolveThroughTheirStyle)
{
    using namespace OrvexEngineIMGUIBindingsTestsDetail;
    OrvexEngine::GUIStyle* style = New<OrvexEngine::GUIStyle>();
    auto getState = Call<KObject*(KObject*, std::int32_t)>("OrvexEngine.GUIStyle::GetStyleState");
    auto assignState = Call<void(KObject*, std::int32_t, KObject*)>("OrvexEngine.GUIStyle::AssignStyleState");
    auto getOffset = Call<KObject*(KObject*, std::int32_t)>("OrvexEngine.GUIStyle::GetRectOffset");
    auto assignOffset = Call<void(KObject*, std::int32_t, KObject*)>("OrvexEngine.GUIStyle::AssignRectOffset");
    Kestro::Class* argument = Kestro::ClassOf<Kestro::ArgumentException*>();
    // The bounds are tried from both sides: 8 is the first index past the last state, and -1 shows
    // that the signed index is also checked from below.
    ExpectRaised([&] { getState(style, 8); }, argument, "The style state index 8 is outside 0 to 7.");
    ExpectRaised([&] { getState(style, -1); }, argument, "The style state index -1 is outside 0 to 7.");
    ExpectRaised([&] { getOffset(style, 4); }, argument, "The rect offset index 4 is outside 0 to 3.");
    // A real state object is passed along with index 9, so the index is the only bad argument in
    // the call.
    OrvexEngine::GUIStyleState* own = New<OrvexEngine::GUIStyleState>();
    ExpectRaised([&] { assignState(style, 9, own); }, argument, "The style state index 9 is outside 0 to 7.");
    KObject* offset = getOffset(style, kGUIStylePadding);
    ASSERT_NE(nullptr, offset);
    ExpectRaised([&] { assignOffset(style, -2, offset); }, argument, "The rect offset index -2 is outside 0 to 3.");

    // A state of the style writes into the style, also after the style's record was replaced.
    auto setColor = Call<void(KObject*, OrvexEngine::Color&)>("OrvexEngine.GUIStyleState::INTERNAL_set_textColor");
    // This object is fetched once and used again after Init below, so it has to find the style's
    // record at each write instead of keeping an address.
    KObject* hover = getState(style, kGUIStyleHover);
    OrvexEngine::Color red{1, 0, 0, 1};
    setColor(hover, red);
    // This reference is good only until Init replaces the record, which is why later checks fetch
    // the record again.
    const GUIStyle& record = *ScriptingObjectGetNativeRecord<GUIStyle>(style);
    EXPECT_EQ(ColorRGBA(1, 0, 0, 1), record.GetState(kGUIStyleHover).textColor);
    Call<void(KObject*)>("OrvexEngine.GUIStyle::Init")(style);
    OrvexEngine::Color blue{0, 0, 1, 1};
    // Blue differs from the red written earlier, so a colour carried over from the old record
    // could not satisfy the check.
    setColor(hover, blue);
    EXPECT_EQ(ColorRGBA(0, 0, 1, 1),
              ScriptingObjectGetNativeRecord<GUIStyle>(style)->GetState(kGUIStyleHover).textColor);

    // An offset view writes into its style; another offset object is copied in by value.
    Call<void(KObject*, std::int32_t)>("OrvexEngine.RectOffset::set_left")(offset, 7);
    // The padding view was also obtained before Init, so finding 7 here shows that it too reaches
    // the replaced record.
    EXPECT_EQ(7, ScriptingObjectGetNativeRecord<GUIStyle>(style)->padding.left);
    OrvexEngine::RectOffset* ownOffset = New<OrvexEngine::RectOffset>();
    ScriptingObjectGetNativeRecord<RectOffset>(ownOffset)->top = 9;
    assignOffset(style, kGUIStyleMargin, ownOffset);
    // Changing the source after the assignment tells a copy from a share: margin.top must stay 9
    // while the source now holds 1.
    ScriptingObjectGetNativeRecord<RectOffset>(ownOffset)->top = 1;
    EXPECT_EQ(9, ScriptingObjectGetNativeRecord<GUIStyle>(style)->margin.top);
}

TEST_F(GUIBindings, AStyleWithoutItsRecordRaisesGetRef)
{
    using namespace OrvexEngineIMGUIBindingsTestsDetail;
    OrvexEngine::GUIStyle* freed = New<OrvexEngine::GUIStyle>();
    Call<void(KObject*)>("OrvexEngine.GUIStyle::Cleanup")(freed);
    // Ctor is left out on purpose here, as InitCopy is the call that is to initialise this object.
    OrvexEngine::GUIStyle* copy =
        static_cast<OrvexEngine::GUIStyle*>(KObject::New(Kestro::ClassOf<OrvexEngine::GUIStyle*>()));
    Kestro::Class* nullReference = Kestro::ClassOf<Kestro::NullReferenceException*>();
    ExpectRaised([&] { Call<void(KObject*, KObject*)>("OrvexEngine.GUIStyle::InitCopy")(copy, freed); }, nullReference,
                 "GetRef");
    ExpectRaised([&] { Call<float(KObject*)>("OrvexEngine.GUIStyle::Internal_GetLineHeight")(freed); }, nullReference,
                 "GetRef");
    // A new style shows text plain.
    OrvexEngine::GUIStyle* fresh = New<OrvexEngine::GUIStyle>();
    EXPECT_FALSE(Call<bool(KObject*)>("OrvexEngine.GUIStyle::get_richText")(fresh));
}

TEST_F(GUIBindings, EventsAreMadeCurrentByObjectAndUsedEventsStayUsed)
{
    using namespace OrvexEngineIMGUIBindingsTestsDetail;
    OrvexEngine::Event* event = New<OrvexEngine::Event>();
    auto rawType = Call<std::int32_t(KObject*)>("OrvexEngine.Event::get_rawType");
    auto type = Call<std::int32_t(KObject*)>("OrvexEngine.Event::get_type");
    EXPECT_EQ(InputEvent::kIgnore, rawType(event));
    // The reference serves twice: to set the type directly, and to compare addresses once the
    // event is current.
    InputEvent& record = *ScriptingObjectGetNativeRecord<InputEvent>(event);
    record.type = InputEvent::kRepaint;
    Call<void(KObject*)>("OrvexEngine.Event::Use")(event);
    EXPECT_EQ(InputEvent::kUsed, rawType(event));
    // With the GUI disabled, get_type must still report kUsed. The flag is set back to 1
    // afterwards so the later steps run enabled.
    GetGUIState(0).enabled = 0;
    EXPECT_EQ(InputEvent::kUsed, type(event));
    GetGUIState(0).enabled = 1;

    // The first argument is the instance and the second the event to make current; here they are
    // the same object.
    Call<void(KObject*, KObject*)>("OrvexEngine.Event::Internal_SetNativeEvent")(event, event);
    EXPECT_EQ(&record, GetGUIState(0).event);
    // The script object still holds the record at this point, so the display must not claim it as
    // well. Ownership moves only with Cleanup, which leaves one owner at a time.
    EXPECT_FALSE(GetGUIState(0).ownsEvent);
    // Cleanup of the current event leaves the record to the display, which then owns it.
    Call<void(KObject*)>("OrvexEngine.Event::Cleanup")(event);
    EXPECT_EQ(&record, GetGUIState(0).event);
    EXPECT_TRUE(GetGUIState(0).ownsEvent);
    // A null event object raises instead of making anything current.
    ExpectRaised([&] { Call<void(KObject*, KObject*)>("OrvexEngine.Event::Internal_SetNativeEvent")(event, nullptr); },
                 Kestro::ClassOf<Kestro::NullReferenceException*>(), "(null)");
}

TEST_F(GUIBindings, ControlIDsOutsideOnGUIIncrease)
{
    using namespace OrvexEngineIMGUIBindingsTestsDetail;
    auto getControlID = Call<std::int32_t(std::int32_t, std::int32_t)>("OrvexEngine.GUIUtility::GetControlID");
    const std::int32_t first = getControlID(1, 0);
    // Repeating the same arguments still gives a new ID, and changing them does not restart the
    // count. Only differences are compared, so the starting value is free: if first is 5, the next
    // two are 6 and 7.
    EXPECT_EQ(first + 1, getControlID(1, 0));
    EXPECT_EQ(first + 2, getControlID(2, 1));
}

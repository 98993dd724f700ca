// Script components with OnGUI under the GUI module: they join the GUI's object list while enabled,
// start before their first OnGUI, and are called for the layout pass and the event, or once per
// event without automatic layout.
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace IMGUIModuleTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Shared by both script classes, because the runtime creates their instances and a test cannot
// hand them a log of its own. SetUp empties it for each test.
std::vector<std::string> s_Calls;

// Records "Start" and "OnGUI <type>"; uses pointer-downs.
struct Painter : OrvexEngine::MonoBehaviour
{
    void Start() { s_Calls.push_back("Start"); }
    void OnGUI()
    {
        InputEvent& event = *GetCurrentGUIState().event;
        s_Calls.push_back("OnGUI " + std::to_string(event.type));
        // Setting the type to kUsed marks the event as consumed. Deliver returns that type, which
        // is how the tests see that the Painter was reached.
        if (event.type == InputEvent::kMouseDown)
            event.type = InputEvent::kUsed;
    }
};
// Pushes a group and throws in the middle of its pass.
struct Thrower : OrvexEngine::MonoBehaviour
{
    void OnGUI()
    {
        GUIState& state = GetCurrentGUIState();
        s_Calls.push_back("Thrower " + std::to_string(state.event->type));
        // The group is deliberately not popped before the throw, so the clip stack is left
        // unbalanced unless the pass itself restores it.
        state.clipStack.Push(*state.event, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
        Kestro::Raise(Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "panel broke"));
    }
};
} // namespace IMGUIModuleTestsDetail

KESTRO_CLASS(IMGUIModuleTestsDetail::Thrower, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "GUITests", "Thrower")
{
    c.Method<&IMGUIModuleTestsDetail::Thrower::OnGUI>("OnGUI");
}

KESTRO_CLASS(IMGUIModuleTestsDetail::Painter, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "GUITests", "Painter")
{
    c.Method<&IMGUIModuleTestsDetail::Painter::Start>("Start");
    c.Method<&IMGUIModuleTestsDetail::Painter::OnGUI>("OnGUI");
}

namespace IMGUIModuleTestsDetail
{
class ScriptsWithOnGUI : public PlayerFrameTest
{
protected:
    // The module starts after the base fixture is up and before any script is added, since a
    // script joins the GUI list only while the module is running.
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        IMGUIModuleStart();
        CreateMonoScriptForClass(Kestro::ClassOf<Painter*>());
        CreateMonoScriptForClass(Kestro::ClassOf<Thrower*>());
        s_Calls.clear();
    }
    void TearDown() override
    {
        // The base fixture is torn down first, so its objects go while the GUI module is still
        // there; the module follows, the reverse of SetUp.
        PlayerFrameTest::TearDown();
        IMGUIModuleShutdown();
    }

    static int Deliver(int type)
    {
        InputEvent event(0);
        event.type = type;
        // The second argument is the front-to-back flag: true for every type except repaint, which
        // is delivered back to front.
        GetGUIManager().DeliverEvent(event, type != InputEvent::kRepaint);
        return event.type;
    }
};
} // namespace IMGUIModuleTestsDetail
using IMGUIModuleTestsDetail::ScriptsWithOnGUI;

TEST_F(ScriptsWithOnGUI, AnEnabledScriptJoinsTheGUIAndIsCalledForLayoutThenTheEvent)
{
    using namespace IMGUIModuleTestsDetail;
    MonoBehaviour* script = AddScript<Painter>(*Make("Subject"));
    ASSERT_NE(nullptr, script);
    EXPECT_TRUE(script->IsInGUIList());
    EXPECT_EQ(InputEvent::kUsed, Deliver(InputEvent::kMouseDown));
    // One pointer-down gives two OnGUI calls, type 8 for the layout pass and then type 0 for the
    // event. Start comes once, ahead of the first of them.
    EXPECT_EQ((std::vector<std::string>{"Start", "OnGUI 8", "OnGUI 0"}), s_Calls);

    // Without automatic layout: the event alone.
    s_Calls.clear();
    script->SetUseGUILayout(false);
    Deliver(InputEvent::kRepaint);
    EXPECT_EQ((std::vector<std::string>{"OnGUI 7"}), s_Calls);

    // Disabled, it leaves the GUI.
    script->SetEnabled(false);
    EXPECT_FALSE(script->IsInGUIList());
    s_Calls.clear();
    Deliver(InputEvent::kRepaint);
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(ScriptsWithOnGUI, WithoutTheModuleAScriptWithOnGUISaysItIsNotCalled)
{
    using namespace IMGUIModuleTestsDetail;
    // SetUp has already started the module, so it is shut down before the script is added; the
    // message is logged as the script comes up without it.
    IMGUIModuleShutdown();
    LogCapture log;
    MonoBehaviour* script = AddScript<Painter>(*Make("Subject"));
    ASSERT_NE(nullptr, script);
    EXPECT_FALSE(script->IsInGUIList());
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find(
                  "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped."));
    // Brings back the state SetUp left, so TearDown runs with the module up as in the other tests.
    IMGUIModuleStart();
}

TEST_F(ScriptsWithOnGUI, AnExceptionInOnGUIIsLoggedAndTheNextBehaviourStillGetsTheEvent)
{
    using namespace IMGUIModuleTestsDetail;
    AddScript<Thrower>(*Make("Thrower"));
    AddScript<Painter>(*Make("Painter"));
    s_Calls.clear();
    {
        LogCapture log;
        // The Thrower raises in the layout pass and again in the event pass, so the same error is
        // expected twice.
        log.ExpectError("InvalidOperationException: panel broke");
        log.ExpectError("InvalidOperationException: panel broke");
        EXPECT_EQ(InputEvent::kUsed, Deliver(InputEvent::kMouseDown));
    }
    // Both behaviours get the layout pass before either gets the event. The Painter's Start falls
    // between the two layout calls because it runs just before that script's first OnGUI.
    EXPECT_EQ((std::vector<std::string>{"Thrower 8", "Start", "OnGUI 8", "Thrower 0", "OnGUI 0"}), s_Calls);
    // The thrown pass left no group behind: the state's clip stack is empty and the event whole.
    EXPECT_EQ(0, GetGUIState(0).clipStack.GetRecordCount());
}

// Script components with OnGUI under the GUI module: they join the GUI's object list while enabled,
// start before their first OnGUI, and are called for the layout pass and the event, or once per
// event without automatic layout.
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Player/Testing/PlayerFrameFixture.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace IMGUIModuleTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

std::vector<std::string> s_Calls;

// Records "Start" and "OnGUI <type>"; uses pointer-downs.
struct Painter : OrvexEngine::MonoBehaviour
{
    void Start() { s_Calls.push_back("Start"); }
    void OnGUI()
    {
        InputEvent& event = *GetCurrentGUIState().event;
        s_Calls.push_back("OnGUI " + std::to_string(event.type));
        if (event.type == InputEvent::kMouseDown)
            event.type = InputEvent::kUsed;
    }
};
} // namespace IMGUIModuleTestsDetail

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
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        IMGUIModuleStart();
        CreateMonoScriptForClass(Kestro::ClassOf<Painter*>());
        s_Calls.clear();
    }
    void TearDown() override
    {
        PlayerFrameTest::TearDown();
        IMGUIModuleShutdown();
    }

    static int Deliver(int type)
    {
        InputEvent event(0);
        event.type = type;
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
    IMGUIModuleShutdown();
    LogCapture log;
    MonoBehaviour* script = AddScript<Painter>(*Make("Subject"));
    ASSERT_NE(nullptr, script);
    EXPECT_FALSE(script->IsInGUIList());
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find(
                  "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped."));
    IMGUIModuleStart();
}

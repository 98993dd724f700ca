/*
 * Drives overlapping windows through the GUI manager with synthetic events and checks their
 * front-to-back order, focus, modal handling, removal and repaint order. One fake behaviour
 * registers the windows of `shown` on each layout event, so a test changes `shown` or `modal` and
 * delivers an event to see the effect. Each window's function is a plain function that writes to
 * the fixture's `windowCalls` through a static pointer, while the behaviour's own calls land in
 * `calls` and `callLog`.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace GUIWindowsTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// What the windows' functions saw: "<window id>:<event type>".
std::vector<std::string>* s_WindowCalls = nullptr;

void RecordWindowCall(GUIState& state, GUIWindowRecord& window, void*)
{
    if (s_WindowCalls != nullptr)
        s_WindowCalls->push_back(std::to_string(window.id) + ":" + std::to_string(state.event->type));
}

class GUIWindowsTest : public IMGUITest
{
protected:
    GUIWindowsTest()
    {
        // A window's native function is a plain pointer without captures, so it reaches this
        // fixture's vector through the static. The destructor resets it before the base fixture
        // shuts the module down, and RecordWindowCall ignores calls while it is null.
        s_WindowCalls = &windowCalls;
        // Registers the windows of `shown` on every layout event; `modal` as the modal window.
        behaviour = &AddBehaviour("windows", [this](GUIState& state) {
            if (state.event->type != InputEvent::kLayout)
                return;
            for (const int id : shown)
            {
                GUIWindowRecord& window = RegisterGUIWindow(state, id, id == modal);
                // Window 1 covers 0 to 100 on both axes and window 2 covers 50 to 150, so they
                // overlap between 50 and 100.
                window.rect = Rectf(float(50 * (id - 1)), float(50 * (id - 1)), 100, 100);
                window.nativeFunction = &RecordWindowCall;
            }
        });
    }
    ~GUIWindowsTest() override { s_WindowCalls = nullptr; }

    GUIWindowList* Windows() { return GetGUIManager().GetDisplayRecord(0).windows; }
    std::vector<int> WindowOrder()
    {
        std::vector<int> ids;
        for (int i = 0; Windows() != nullptr && i < Windows()->GetWindowCount(); ++i)
            ids.push_back(Windows()->GetWindowAt(i).id);
        return ids;
    }

    std::vector<int> shown{1, 2};
    // No ID in `shown` is -1, so no window is registered as modal by default.
    int modal = -1;
    std::vector<std::string> windowCalls;
    FakeGUIBehaviour* behaviour = nullptr;
};
} // namespace GUIWindowsTestsDetail
using GUIWindowsTestsDetail::GUIWindowsTest;

TEST_F(GUIWindowsTest, PointerDownOnTheBackWindowBringsItToTheFrontAndFocusesIt)
{
    Deliver(InputEvent::kMouseDown, Vector2f(500, 500));
    EXPECT_EQ((std::vector<int>{1, 2}), WindowOrder());
    EXPECT_EQ(-1, Windows()->GetFocusedWindowID());

    // (120, 120) lies only in window 2, the back one.
    windowCalls.clear();
    Deliver(InputEvent::kMouseDown, Vector2f(120, 120));
    EXPECT_EQ((std::vector<int>{2, 1}), WindowOrder());
    EXPECT_EQ(2, Windows()->GetFocusedWindowID());
    EXPECT_NE(windowCalls.end(), std::find(windowCalls.begin(), windowCalls.end(), "2:0"));

    // Pointer-down outside every window clears the focus.
    Deliver(InputEvent::kMouseDown, Vector2f(500, 500));
    EXPECT_EQ(-1, Windows()->GetFocusedWindowID());
}

TEST_F(GUIWindowsTest, AModalWindowTakesThePointerAndBehavioursSeeItIgnored)
{
    modal = 2;
    // A layout of its own makes window 2 known as modal before the pointer-down whose calls are
    // compared.
    Deliver(InputEvent::kLayout, Vector2f(500, 500));
    windowCalls.clear();
    behaviour->calls.clear();
    Deliver(InputEvent::kMouseDown, Vector2f(10, 10));
    // The pointer lies over window 1, but the modal window gets it; the behaviour sees type 11.
    EXPECT_EQ((std::vector<std::string>{"2:8", "1:8", "2:0"}), windowCalls);
    EXPECT_EQ((std::vector<std::string>{"1:8", "1:11"}), behaviour->calls);
}

TEST_F(GUIWindowsTest, AWindowNotRegisteredAgainGoesAtTheNextLayoutAndTakesTheFocusWithIt)
{
    Deliver(InputEvent::kMouseDown, Vector2f(120, 120));
    ASSERT_EQ(2, Windows()->GetFocusedWindowID());
    shown = {1};
    Deliver(InputEvent::kMouseUp, Vector2f(500, 500));
    EXPECT_EQ((std::vector<int>{1}), WindowOrder());
    EXPECT_EQ(-1, Windows()->GetFocusedWindowID());
    GUIState& state = GetGUIState(0);
    // The window functions below run outside a pass, so the state is handed the display's window
    // list by hand and loses it again at the end.
    state.windows = Windows();
    EXPECT_EQ(Rectf(), GetGUIWindowRect(state, 2));
    EXPECT_EQ(Rectf(0, 0, 100, 100), GetGUIWindowRect(state, 1));
    MoveGUIWindow(state, 1, Rectf(5, 5, 100, 100));
    EXPECT_TRUE(Windows()->FindWindow(1)->moved);
    state.windows = nullptr;
}

TEST_F(GUIWindowsTest, WindowsRepaintAfterTheBehavioursBackToFront)
{
    Deliver(InputEvent::kMouseDown, Vector2f(120, 120));
    windowCalls.clear();
    callLog.clear();
    // False asks for back-to-front delivery of the repaint. The layout pass before it still visits
    // the front window first, hence 2, 1 and then 1, 2.
    Deliver(InputEvent::kRepaint, Vector2f(500, 500), false);
    EXPECT_EQ((std::vector<std::string>{"windows 1:8", "windows 1:7"}), callLog);
    // The back window (1) first, the front one (2) last.
    EXPECT_EQ((std::vector<std::string>{"2:8", "1:8", "1:7", "2:7"}), windowCalls);
}

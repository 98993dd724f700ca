/*
 * Checks control IDs, Tab order and event filtering against the GUI state of display 0. The ID
 * test drives whole OnGUI passes through the Pass helper, the Tab test feeds hand-built lists to
 * ChooseNextKeyboardControl, and the filter test sets the enabled flag, clip and hot control
 * directly before each call. The last two are tables of named cases, and the name is printed when
 * a row fails.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

namespace GUIStateTestsDetail
{
// Initialised at namespace scope, so the environment is registered before the tests start running.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// One pass of a list on display 0 with the event type: BeginOnGUI, the body, EndOnGUI.
template<typename Body>
void Pass(ControlIDList& list, int type, Body body)
{
    GUIState& state = GetGUIState(0);
    // The type is written straight into the state's event, without SetEvent and its call into the
    // script side.
    state.event->type = type;
    state.clipStack.Begin(*state.event);
    state.BeginOnGUI(list);
    body(state);
    state.EndOnGUI();
    state.clipStack.End(*state.event);
}

// A list as a pass with key-downs left it: the first, last, before and after IDs.
ControlIDList TabList(int first, int last, int before, int after, bool hasKeyboardControl)
{
    // An ID of -1 stands for none, as in a list whose focused control has nothing before it.
    ControlIDList list;
    list.firstID = first;
    list.lastID = last;
    list.beforeID = before;
    list.afterID = after;
    list.hasKeyboardControl = hasKeyboardControl;
    return list;
}
} // namespace GUIStateTestsDetail

class GUIStateTest : public IMGUITest
{};

TEST_F(GUIStateTest, TheSameCallsGetTheSameIDsNextPassAndOutsideOnGUIEveryCallANewOne)
{
    using namespace GUIStateTestsDetail;
    ControlIDList list;
    std::vector<int> first, second;
    auto controls = [](std::vector<int>& out) {
        // The captured reference names the caller's vector, so it stays valid after the outer
        // lambda has returned.
        return [&out](GUIState& state) {
            out.push_back(state.GetControlID(7, kFocusPassive, nullptr));
            out.push_back(state.GetControlID(7, kFocusPassive, nullptr));
            out.push_back(state.GetControlID(9, kFocusKeyboard, nullptr));
        };
    };
    // The same list serves both passes; the second finds the entries made by the first, even
    // though the event type differs.
    Pass(list, InputEvent::kLayout, controls(first));
    Pass(list, InputEvent::kRepaint, controls(second));
    EXPECT_EQ(first, second);
    // Two calls with the same hint are told apart by their order.
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(3U, list.entries.size());

    // A used event gets -1 and no entry.
    Pass(list, InputEvent::kUsed, [](GUIState& state) { EXPECT_EQ(-1, state.GetControlID(7, 0, nullptr)); });

    // Asked for out of order: the missing hint gets a new ID and so does everything after it.
    std::vector<int> shuffled;
    Pass(list, InputEvent::kRepaint, [&](GUIState& state) {
        shuffled.push_back(state.GetControlID(9, kFocusKeyboard, nullptr));
        shuffled.push_back(state.GetControlID(7, kFocusPassive, nullptr));
    });
    // Hint 9 is found beyond the two entries for 7 and gets its old ID back. The 7 asked for next
    // has no match after that point, so its ID comes from the counter and is larger.
    EXPECT_EQ(first[2], shuffled[0]);
    EXPECT_GT(shuffled[1], first[2]);

    GUIState& state = GetGUIState(0);
    // No list is open after the passes, so both IDs come straight from the shared counter and are
    // consecutive.
    const int a = state.GetControlID(1, 0, nullptr);
    const int b = state.GetControlID(1, 0, nullptr);
    EXPECT_EQ(a + 1, b);
}

TEST_F(GUIStateTest, TabAndShiftTabWrapAcrossTheListsOfTheRow)
{
    using namespace GUIStateTestsDetail;
    struct Case
    {
        const char* name;
        std::vector<ControlIDList> lists;
        bool forward;
        int expected;
    };
    // TabList(1, 3, -1, 2, true) is a list with the focus on its first control, 1: nothing before
    // it and 2 after it. TabList(4, 5, 5, -1, false) has no focus, so its before ID has run on to
    // the last control, just as GetControlID leaves it. An expected 0 means that no control gets
    // the focus.
    const Case cases[] = {
        {"next in the same list", {TabList(1, 3, -1, 2, true), TabList(4, 5, 5, -1, false)}, true, 2},
        {"last of the last list wraps to the first list's first",
         {TabList(1, 3, 3, -1, false), TabList(4, 5, 4, -1, true)},
         true,
         1},
        {"last of a list goes to the next list's first",
         {TabList(1, 3, 2, -1, true), TabList(4, 5, 5, -1, false)},
         true,
         4},
        {"first of the first list wraps back to the last list's last",
         {TabList(1, 3, -1, 2, true), TabList(4, 5, 5, -1, false)},
         false,
         5},
        {"backward skips lists without focusable controls",
         {TabList(-1, -1, -1, -1, false), TabList(4, 5, -1, 5, true), TabList(-1, -1, -1, -1, false)},
         false,
         5},
        {"without focus: forward starts at the first list",
         {TabList(-1, -1, -1, -1, false), TabList(4, 5, 5, -1, false)},
         true,
         4},
        {"without focus: backward starts at the last list",
         {TabList(1, 3, 3, -1, false), TabList(4, 5, 5, -1, false)},
         false,
         5},
        {"nothing focusable", {TabList(-1, -1, -1, -1, false)}, true, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<ControlIDList*> row;
        // The row needs pointers to non-const lists, so the constant case is copied first. The
        // pointers lead into this vector, which must not grow while the row is in use.
        std::vector<ControlIDList> lists = c.lists;
        for (ControlIDList& list : lists)
            row.push_back(&list);
        EXPECT_EQ(c.expected, ChooseNextKeyboardControl(row.data(), int(row.size()), c.forward)) << c.name;
    }
}

TEST_F(GUIStateTest, ControlsSeeEventTypesThroughTheEnabledFlagTheClipAndTheHotControl)
{
    GUIState& state = GetGUIState(0);
    InputEvent& event = *state.event;
    event.mousePosition = Vector2f(5, 5);
    event.type = InputEvent::kRepaint;
    state.clipStack.Begin(event);

    struct Case
    {
        const char* name;
        int enabled;
        bool inside;
        int hot;
        int controlID;
        int type;
        int expected;
    };
    const Case cases[] = {
        {"disabled pointer-down", 0, true, 0, 1, InputEvent::kMouseDown, InputEvent::kIgnore},
        {"disabled repaint", 0, true, 0, 1, InputEvent::kRepaint, InputEvent::kRepaint},
        {"disabled layout", 0, true, 0, 1, InputEvent::kLayout, InputEvent::kLayout},
        {"disabled key-down", 0, true, 0, 1, InputEvent::kKeyDown, InputEvent::kIgnore},
        {"enabled pointer-down outside the clip", 1, false, 0, 1, InputEvent::kMouseDown, InputEvent::kIgnore},
        {"enabled drag outside the clip", 1, false, 0, 1, InputEvent::kMouseDrag, InputEvent::kMouseDrag},
        {"hot control's drag outside the clip", 1, false, 7, 7, InputEvent::kMouseDrag, InputEvent::kMouseDrag},
        {"other control's drag while one is hot", 1, false, 7, 8, InputEvent::kMouseDrag, InputEvent::kIgnore},
        {"keyboard control's key-down while one is hot", 1, false, 7, 9, InputEvent::kKeyDown, InputEvent::kKeyDown},
        {"repaint while one is hot", 1, false, 7, 8, InputEvent::kRepaint, InputEvent::kRepaint},
    };
    // Only the key-down row uses control 9, to show that the keyboard control gets through
    // although 7 is hot and the pointer is outside the clip.
    state.keyboardControl = 9;
    for (const Case& c : cases)
    {
        state.enabled = c.enabled;
        state.shared->hotControl = c.hot;
        // The clip's pointer test: the root covers everything, a group away from the pointer nothing.
        event.type = InputEvent::kLayout;
        state.clipStack.Begin(event);
        // The group spans 100 to 110 on both axes and the pointer is at (5, 5), so the pointer
        // test fails.
        if (!c.inside)
            state.clipStack.Push(event, Rectf(100, 100, 10, 10), Vector2f(), Vector2f(), false);
        // Set only after the clip is built, so Begin and Push see the same layout event in every
        // row.
        event.type = c.type;
        EXPECT_EQ(c.expected, GetTypeForControl(state, event, c.controlID)) << c.name;
    }
    // These values live in the global states rather than in the test, so they go back to what the
    // constructors set.
    state.shared->hotControl = 0;
    state.keyboardControl = 0;
    state.enabled = 1;
}

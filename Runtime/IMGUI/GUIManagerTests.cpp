/*
 * Checks the order in which GUI events reach fake behaviours, and what a delivery leaves in the
 * queue, the keyboard focus and the display stack. Tests add behaviours with optional bodies, then
 * either call Deliver for a single event or queue events and run the manager's player-loop stages.
 * The results are read from callLog, whose lines hold a name, the layout flag and the event type:
 * "first 1:8" is a layout call to a behaviour with layout, type 0 is a mouse press and type 7 a
 * repaint.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GUIManagerTestsDetail
{
// Initialised during static initialisation, because googletest needs its environments registered
// before the tests start running.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

typedef std::vector<std::string> Lines;

// A body that uses every pointer-down (a control that takes the click).
void UsePointerDown(GUIState& state)
{
    if (state.event->type == InputEvent::kMouseDown)
        state.event->type = InputEvent::kUsed;
}
} // namespace GUIManagerTestsDetail

class GUIManagerTest : public IMGUITest
{};

TEST_F(GUIManagerTest, LayoutUsersGetTheLayoutPassThenTheEventInObjectListOrder)
{
    using namespace GUIManagerTestsDetail;
    AddBehaviour("first");
    AddBehaviour("second");
    // Getting kMouseDown back also shows that the layout pass restored the type it had replaced.
    EXPECT_EQ(InputEvent::kMouseDown, Deliver(InputEvent::kMouseDown, Vector2f(5, 5)));
    EXPECT_EQ((Lines{"first 1:8", "second 1:8", "first 1:0", "second 1:0"}), callLog);
}

TEST_F(GUIManagerTest, AUsedEventStopsTheWalkAfterTheBehaviourThatUsedIt)
{
    using namespace GUIManagerTestsDetail;
    AddBehaviour("taker", &UsePointerDown);
    AddBehaviour("behind");
    EXPECT_EQ(InputEvent::kUsed, Deliver(InputEvent::kMouseDown, Vector2f(5, 5)));
    // The layout pass finishes for both behaviours before the press is delivered, so "behind" is
    // laid out although it never sees the event.
    EXPECT_EQ((Lines{"taker 1:8", "behind 1:8", "taker 1:0"}), callLog);
}

TEST_F(GUIManagerTest, ANonLayoutBehaviourThatUsesTheEventHidesItFromLaterNonLayoutOnes)
{
    using namespace GUIManagerTestsDetail;
    // The false makes this a behaviour without layout, called while receivers are still being
    // collected. That is why its line comes first and carries flag 0.
    AddBehaviour("plain taker", &UsePointerDown, false);
    AddBehaviour("plain behind", nullptr, false);
    AddBehaviour("layout user");
    Deliver(InputEvent::kMouseDown, Vector2f(5, 5));
    // The layout user still gets its layout call, then nothing: the event is used.
    EXPECT_EQ((Lines{"plain taker 0:0", "layout user 1:8"}), callLog);
}

TEST_F(GUIManagerTest, QueueProcessingSkipsMovesAndRemovesExactlyTheUsedEvents)
{
    using namespace GUIManagerTestsDetail;
    // Uses pointer-downs and key-downs of 'u'.
    AddBehaviour("user", [](GUIState& state) {
        InputEvent& e = *state.event;
        if (e.type == InputEvent::kMouseDown || (e.type == InputEvent::kKeyDown && e.character == 'u'))
            e.type = InputEvent::kUsed;
    });
    // The events take indices 0 to 4 and the body uses 1 and 3. Removing 3 before 1 leaves the
    // move, the 'x' and the release, in that order.
    QueueEvent(InputEvent::kMouseMove, Vector2f(1, 1));
    QueueEvent(InputEvent::kMouseDown, Vector2f(2, 2));
    QueueEvent(InputEvent::kKeyDown, Vector2f(3, 3), 0, 'x');
    QueueEvent(InputEvent::kKeyDown, Vector2f(4, 4), 0, 'u');
    QueueEvent(InputEvent::kMouseUp, Vector2f(5, 5));
    GUIManager::ProcessQueuedEvents();

    // The move was neither delivered nor removed; the two used events left the queue.
    for (const std::string& line : callLog)
        EXPECT_EQ(std::string::npos, line.find(":2")) << line;
    GUIEventManager& queue = GetGUIEventManager();
    ASSERT_EQ(3, queue.GetCount());
    EXPECT_EQ(InputEvent::kMouseMove, queue.GetEventAt(0).type);
    EXPECT_EQ('x', queue.GetEventAt(1).character);
    EXPECT_EQ(InputEvent::kMouseUp, queue.GetEventAt(2).type);
}

TEST_F(GUIManagerTest, EveryDisplayRepaintsAtItsLastQueuedPositionEvenInAFrameWithoutEvents)
{
    using namespace GUIManagerTestsDetail;
    Vector2f seen[2];
    FakeGUIBehaviour& zero = AddBehaviour("zero", [&](GUIState& state) { seen[0] = state.event->mousePosition; });
    FakeGUIBehaviour& one = AddBehaviour("one", [&](GUIState& state) { seen[1] = state.event->mousePosition; });
    // Mask 2 is bit 1, so this behaviour belongs to display 1 only.
    one.mask = 2;
    QueueEvent(InputEvent::kMouseUp, Vector2f(7, 8), 1);
    GUIManager::ProcessQueuedEvents();
    // The release was not used and is still queued; without this it would be delivered again in
    // the next frame.
    GetGUIEventManager().Clear();
    callLog.clear();

    // The next frame queues nothing: the overlay pass still repaints each display.
    GUIManager::ProcessQueuedEvents();
    // Called through the installed callbacks, so the wiring done by GUIManager::Create is
    // exercised as well.
    GetPlayerLoopCallbacks().imguiRepaint(0);
    GetPlayerLoopCallbacks().imguiRepaint(1);
    EXPECT_EQ((Lines{"zero 1:8", "zero 1:7", "one 1:8", "one 1:7"}), callLog);
    EXPECT_EQ(Vector2f(7, 8), seen[1]);
    // Display 0 never had an event queued, so its repaint starts from the event the manager was
    // constructed with.
    EXPECT_EQ(Vector2f(0, 0), seen[0]);
    EXPECT_EQ((std::vector<std::string>{"1:8", "1:7"}), zero.calls);
}

TEST_F(GUIManagerTest, PointerDownOnNothingDropsKeyboardFocusAndTabMovesItOnlyWhenUnused)
{
    using namespace GUIManagerTestsDetail;
    int ids[2] = {0, 0};
    // Two keyboard-focusable controls; key-downs of 'u' are used.
    AddBehaviour("fields", [&](GUIState& state) {
        // Both ids are requested again in every pass, so the array holds those of the latest pass
        // when the expectations compare them.
        ids[0] = state.GetControlID(1, kFocusKeyboard, nullptr);
        ids[1] = state.GetControlID(1, kFocusKeyboard, nullptr);
        if (state.event->type == InputEvent::kKeyDown && state.event->character == 'u')
            state.event->type = InputEvent::kUsed;
    });
    // With no control focused, Tab (character 9) picks the first one.
    QueueEvent(InputEvent::kKeyDown, Vector2f(), 0, 9);
    GUIManager::ProcessQueuedEvents();
    // An unused Tab stays in the queue; left there, it would move the focus a second time on the
    // next processing.
    GetGUIEventManager().Clear();
    // The repaint loads the focus from the display's record and saves it again, so the expectation
    // also covers its survival across deliveries.
    GUIManager::RepaintDisplay(0);
    EXPECT_EQ(ids[0], GetGUIState(0).keyboardControl);

    QueueEvent(InputEvent::kKeyDown, Vector2f(), 0, 9);
    GUIManager::ProcessQueuedEvents();
    GetGUIEventManager().Clear();
    GUIManager::RepaintDisplay(0);
    EXPECT_EQ(ids[1], GetGUIState(0).keyboardControl);

    // Shift+Tab (character 25) goes back; a Tab that a control used does not move.
    QueueEvent(InputEvent::kKeyDown, Vector2f(), 0, 25, InputEvent::kShift);
    GUIManager::ProcessQueuedEvents();
    GetGUIEventManager().Clear();
    EXPECT_EQ(ids[0], GetGUIState(0).keyboardControl);

    // Nothing in the body uses a press, so the focus is dropped to 0.
    QueueEvent(InputEvent::kMouseDown, Vector2f(50, 50));
    GUIManager::ProcessQueuedEvents();
    EXPECT_EQ(0, GetGUIState(0).keyboardControl);
}

TEST_F(GUIManagerTest, ABehaviourOffTheEventsDisplayGetsNothing)
{
    FakeGUIBehaviour& elsewhere = AddBehaviour("elsewhere");
    // Bit 2 is set, so of the two deliveries below only the one to display 2 arrives.
    elsewhere.mask = 4;
    Deliver(InputEvent::kMouseDown, Vector2f(), true, 0);
    Deliver(InputEvent::kMouseDown, Vector2f(), true, 2);
    EXPECT_EQ((GUIManagerTestsDetail::Lines{"1:8", "1:0"}), elsewhere.calls);
}

TEST_F(GUIManagerTest, ADeliveryNestedBeyondTheDisplayStackIsRefused)
{
    AddBehaviour("behaviour");
    // Fills the display stack to its capacity, so the delivery's own push is the one refused.
    for (int i = 0; i < kGUIDisplayStackCapacity; ++i)
        ASSERT_TRUE(PushGUIDisplay(1));
    {
        LogCapture log;
        log.ExpectError("GUI events are nested more than 128 deep; the event is not delivered.");
        // The refused delivery returns before it touches the event, hence the unchanged type.
        EXPECT_EQ(InputEvent::kMouseDown, Deliver(InputEvent::kMouseDown, Vector2f()));
    }
    EXPECT_TRUE(callLog.empty());
    for (int i = 0; i < kGUIDisplayStackCapacity; ++i)
        PopGUIDisplay();
    // As many pops as pushes empty the stack, which shows that the refused push took no entry.
    EXPECT_EQ(-1, GetTopGUIDisplay());
    Deliver(InputEvent::kMouseDown, Vector2f());
    // One layout call and one event call: delivery works again once the stack has room.
    EXPECT_EQ(2U, callLog.size());
}

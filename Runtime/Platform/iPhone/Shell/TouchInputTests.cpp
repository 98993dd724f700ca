/*
 * Plays scripted fingers against the touch tables and checks three results of each frame: the
 * touch list, the input manager's mouse state and the queued GUI events. Down, Move and Up go
 * through Send to the scripted screen, which calls the view's callbacks and so ProcessTouches;
 * Frame then runs the touch step and returns the list. Two tests also call ProcessTouches
 * directly, to control the event's set or the order of phases. The touch tables, mouse emulation
 * and GUI queue are shared by the whole process, so the fixture resets them around each test.
 */
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"

#include "Platform/UIKit/Touch.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Managers/GUIEventManager.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace TouchInputTests
{
// The main game view's part: every touch callback goes to the engine.
class GameView : public View
{
public:
    explicit GameView(const Rect& frame) : View(frame) {}
    void TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        ProcessTouches(touches, event);
    }
    void TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        ProcessTouches(touches, event);
    }
    void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        ProcessTouches(touches, event);
    }
    void TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        ProcessTouches(touches, event);
    }
};

// A 640 x 1136 pixel screen under a 320 x 568 point game view (2 pixels a point, y flipped), an
// input manager, an empty GUI event queue and fresh touch tables. Fingers come from a scripted
// touch screen of the test's own.
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScreenState();
        SetScreenManagerFactory(&CreateScreenManagerIPhone);
        InitializeScreenManager();
        // Twice the game view's size in both directions: the view's point (10, 20) becomes pixel
        // (20, 1136 - 40) = (20, 1096).
        UpdateSurfaceSize(640, 1136, 1);
        m_Input =
            static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(InputManager::kManagerTableSlot, m_Input);
        ClearTouches();
        SetInputFrameNumber(1);
        ResetMouseEmulation();
        GetGUIEventManager().Clear();
        SetMainGameView(&m_GameView);
    }

    void TearDown() override
    {
        // The scripted screen lets its fingers go without reporting them.
        ClearTouches();
        SetMainGameView(nullptr);
        GetGUIEventManager().Clear();
        // The slot is emptied before the manager is destroyed, so the table never points at a dead
        // object.
        SetManagerInTable(InputManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Input);
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        ResetScreenState();
    }

    // The point is in the game view's coordinates even when the finger lands on a subview.
    void Down(int finger, float x, float y, View* view = nullptr)
    {
        TouchScreen::Change change;
        change.finger = finger;
        change.phase = Touch::kBegan;
        change.point = Point{x, y};
        change.view = view != nullptr ? view : &m_GameView;
        Send({change});
    }
    void Change(int finger, int phase, float x, float y)
    {
        TouchScreen::Change change;
        change.finger = finger;
        change.phase = phase;
        change.point = Point{x, y};
        Send({change});
    }
    void Move(int finger, float x, float y) { Change(finger, Touch::kMoved, x, y); }
    void Up(int finger, float x, float y) { Change(finger, Touch::kEnded, x, y); }
    void Send(const std::vector<TouchScreen::Change>& changes)
    {
        // Each delivery comes 0.01 s after the one before, and changes sent together share one
        // time. A down, a move and an up sent singly therefore span 0.02 s.
        m_Time += 0.01;
        m_Screen.Deliver(changes, m_Time);
    }

    // One frame: the touch step, then what the frame's list holds.
    std::vector<TouchRecord> Frame()
    {
        // Ends the previous frame here rather than this one at the bottom, so that the keys and
        // deltas set by the touch step can still be read after Frame returns.
        m_Input->EndFrame();
        // Leaves Events() with this frame's events alone.
        GetGUIEventManager().Clear();
        UpdateTouchesForFrame();
        std::vector<TouchRecord> records(static_cast<size_t>(GetTouchCount()));
        for (int i = 0; i < GetTouchCount(); ++i)
            EXPECT_TRUE(GetTouchRecord(i, records[size_t(i)]));
        return records;
    }

    // The queued GUI events as "type button x,y" texts.
    static std::vector<std::string> Events()
    {
        // In these texts type 0 is a press, 1 a release, 2 a move and 3 a drag. The y counts from
        // the top, so a pointer at 936 in the input manager reads 1136 - 936 = 200 here.
        std::vector<std::string> texts;
        GUIEventManager& queue = GetGUIEventManager();
        for (int i = 0; i < queue.GetCount(); ++i)
        {
            const InputEvent& event = queue.GetEventAt(i);
            // The largest float does not fit an int, and converting it would be undefined, so that
            // position is written as a word.
            const bool far = event.mousePosition.x == std::numeric_limits<float>::max();
            texts.push_back(
                std::to_string(event.type) + " " + std::to_string(event.button) + " " +
                (far ? std::string("far")
                     : std::to_string(int(event.mousePosition.x)) + "," + std::to_string(int(event.mousePosition.y))));
        }
        return texts;
    }

    // Declared before the screen, so it is destroyed after the screen whose fingers were put down
    // on it.
    GameView m_GameView{Rect{0.0F, 0.0F, 320.0F, 568.0F}};
    TouchScreen m_Screen;
    InputManager* m_Input = nullptr;
    double m_Time = 100.0;
};

TEST_F(TouchInputTest, ATapBetweenTwoFramesBeginsInOneFrameAndEndsInTheNext)
{
    Down(0, 10.0F, 20.0F);
    Move(0, 30.0F, 20.0F);
    Up(0, 30.0F, 20.0F);
    // Read before Frame, because the touch step itself advances the number.
    const UInt32 first = GetInputFrameNumber();

    std::vector<TouchRecord> frame = Frame();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(Touch::kBegan, frame[0].phase);
    EXPECT_EQ(0, frame[0].fingerId);
    // The first frame keeps the began phase but has the latest position: x is 30 * 2 = 60, and the
    // movement is (30 - 10) * 2 = 40.
    EXPECT_FLOAT_EQ(60.0F, frame[0].position.x);
    EXPECT_FLOAT_EQ(1136.0F - 40.0F, frame[0].position.y);
    EXPECT_FLOAT_EQ(30.0F, frame[0].rawPosition.x);
    EXPECT_FLOAT_EQ(40.0F, frame[0].deltaPosition.x);
    EXPECT_NEAR(0.02F, frame[0].deltaTime, 1e-5F);
    EXPECT_EQ(first + 1, GetInputFrameNumber());

    frame = Frame();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(Touch::kEnded, frame[0].phase);
    // The movement was already given out with the began record, so the end record must not repeat
    // it.
    EXPECT_EQ(0.0F, frame[0].deltaPosition.x);
    EXPECT_EQ(0.0F, frame[0].deltaPosition.y);

    // The end was listed once and the slot freed, so the list is empty and even index 0 is out of
    // range.
    EXPECT_TRUE(Frame().empty());
    TouchRecord record;
    EXPECT_FALSE(GetTouchRecord(0, record));
}

TEST_F(TouchInputTest, MovementAddsUpWithinAFrameAndAStillTouchIsStationary)
{
    Down(0, 100.0F, 100.0F);
    Frame();
    Move(0, 110.0F, 100.0F);
    Move(0, 115.0F, 90.0F);
    std::vector<TouchRecord> frame = Frame();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(Touch::kMoved, frame[0].phase);
    // Both moves count from the last frame's position: (115 - 100) * 2 = 30, and (100 - 90) * 2 =
    // 20, positive because y points up on the screen.
    EXPECT_FLOAT_EQ(30.0F, frame[0].deltaPosition.x);
    EXPECT_FLOAT_EQ(20.0F, frame[0].deltaPosition.y);
    EXPECT_NEAR(0.02F, frame[0].deltaTime, 1e-5F);

    frame = Frame();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(Touch::kStationary, frame[0].phase);
    EXPECT_EQ(0.0F, frame[0].deltaPosition.x);
    EXPECT_EQ(0.0F, frame[0].deltaPosition.y);
}

// Two reports of one touch within a frame, straight from the system: the phase the frame ends with.
TEST_F(TouchInputTest, TwoReportsInOneFrameSettleTheFramesPhase)
{
    struct Case
    {
        int first;
        int second;
        int expected;
    };
    // A move is kept whichever side of a stationary report it falls on, while an end or a cancel
    // replaces what came before it.
    const Case kCases[] = {
        {Touch::kStationary, Touch::kMoved, Touch::kMoved},
        {Touch::kMoved, Touch::kStationary, Touch::kMoved},
        {Touch::kMoved, Touch::kEnded, Touch::kEnded},
        {Touch::kStationary, Touch::kCancelled, Touch::kCancelled},
    };
    for (const Case& c : kCases)
    {
        Touch* touch = new Touch(&m_GameView, Point{50.0F, 50.0F}, 1.0);
        // The complete set must hold the touch itself, or it would be cancelled as stale.
        const TouchEvent event({touch});
        ProcessTouches({touch}, event);
        Frame();
        touch->Report(c.first, Point{50.0F, 60.0F}, 1.1);
        ProcessTouches({touch}, event);
        touch->Report(c.second, Point{50.0F, 60.0F}, 1.2);
        ProcessTouches({touch}, event);
        const std::vector<TouchRecord> frame = Frame();
        ASSERT_EQ(1u, frame.size());
        EXPECT_EQ(c.expected, frame[0].phase) << c.first << " then " << c.second;
        // The tables must forget the touch before the test gives up its reference. It also leaves
        // the next case a list of one, since a touch that only moved would still be down.
        ClearTouches();
        touch->Release();
    }
}

TEST_F(TouchInputTest, FingerIdsAreSlotsReusedFromTheLowest)
{
    Down(0, 10.0F, 10.0F);
    Down(1, 20.0F, 20.0F);
    std::vector<TouchRecord> frame = Frame();
    ASSERT_EQ(2u, frame.size());
    EXPECT_EQ(0, frame[0].fingerId);
    EXPECT_EQ(1, frame[1].fingerId);

    Up(0, 10.0F, 10.0F);
    // This frame lists the end and then frees slot 0; until it has run, the slot is not available
    // to another finger.
    Frame();
    Down(2, 30.0F, 30.0F);
    frame = Frame();
    ASSERT_EQ(2u, frame.size());
    // The list follows the slots and not the order of arrival, so the newer finger 2 comes before
    // finger 1.
    EXPECT_EQ(0, frame[0].fingerId);
    EXPECT_EQ(Touch::kBegan, frame[0].phase);
    EXPECT_FLOAT_EQ(60.0F, frame[0].position.x);
    EXPECT_EQ(1, frame[1].fingerId);
    EXPECT_EQ(Touch::kStationary, frame[1].phase);
}

TEST_F(TouchInputTest, IgnoredViewsAreNeverListedAndRedirectedViewsUseTheGameViewsCoordinates)
{
    // A banner at the bottom of the game view, and a toolbar above it.
    View banner(Rect{0.0F, 518.0F, 320.0F, 50.0F});
    View toolbar(Rect{0.0F, 0.0F, 320.0F, 44.0F});
    m_GameView.AddSubview(&banner);
    m_GameView.AddSubview(&toolbar);
    SetViewTouchProcessing(&banner, 1);
    SetViewTouchProcessing(&toolbar, 0);

    // The banner and the toolbar hand their touches up to the game view.
    Down(0, 160.0F, 10.0F);
    Down(1, 160.0F, 543.0F);
    std::vector<TouchRecord> frame = Frame();
    // The toolbar's touch is skipped without using up a slot, which is why the banner's touch,
    // sent second, gets id 0.
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(0, frame[0].fingerId);
    EXPECT_FLOAT_EQ(160.0F, frame[0].rawPosition.x);
    EXPECT_FLOAT_EQ(543.0F, frame[0].rawPosition.y);
    EXPECT_FLOAT_EQ(320.0F, frame[0].position.x);
    EXPECT_FLOAT_EQ(1136.0F - 1086.0F, frame[0].position.y);

    // Without the redirection the banner's own points count.
    ResetViewTouchProcessing(&banner);
    Down(2, 160.0F, 525.0F);
    frame = Frame();
    // The first banner touch is still down in slot 0, so the new one is the second record.
    ASSERT_EQ(2u, frame.size());
    EXPECT_FLOAT_EQ(7.0F, frame[1].rawPosition.y);
    // The banner's own y is 525 - 518 = 7, and its height of 50 is stretched over the whole
    // screen: 1136 * (1 - 0.14) = 976.96.
    EXPECT_FLOAT_EQ(1136.0F * (1.0F - 7.0F / 50.0F), frame[1].position.y);

    // The fingers go first, then the toolbar's mode and the subview links, because both views are
    // locals that die before the game view does.
    m_Screen.CancelAll(m_Time);
    ResetViewTouchProcessing(&toolbar);
    banner.RemoveFromSuperview();
    toolbar.RemoveFromSuperview();
}

TEST_F(TouchInputTest, TheTouchAfterTheLastFreeSlotIsNotTracked)
{
    std::vector<TouchScreen::Change> changes;
    // The bound is inclusive: fingers 0 to 128 make 129 touches in one delivery, one more than the
    // table holds.
    for (int finger = 0; finger <= kMaxTrackedTouches; ++finger)
    {
        TouchScreen::Change change;
        change.finger = finger;
        change.phase = Touch::kBegan;
        change.point = Point{float(finger), 5.0F};
        change.view = &m_GameView;
        changes.push_back(change);
    }
    {
        LogCapture log;
        // Set up before Send, since the error is logged during the delivery.
        log.ExpectError("Out of free touches!");
        Send(changes);
    }
    const std::vector<TouchRecord> frame = Frame();
    ASSERT_EQ(size_t(kMaxTrackedTouches), frame.size());
    EXPECT_EQ(kMaxTrackedTouches - 1, frame.back().fingerId);
}

TEST_F(TouchInputTest, ATouchMissingFromTheEventsSetIsCancelledAtOnce)
{
    Down(0, 10.0F, 10.0F);
    Down(1, 20.0F, 20.0F);
    Frame();
    // The system reports finger 1 alone, as if it had forgotten finger 0.
    Touch* second = m_Screen.FindFinger(1);
    second->Report(Touch::kMoved, Point{25.0F, 20.0F}, m_Time + 0.01);
    {
        LogCapture log;
        log.ExpectError("Stale touch detected!");
        // The set names finger 1 alone, so finger 0, still tracked, counts as missing.
        ProcessTouches({second}, TouchEvent({second}));
    }
    std::vector<TouchRecord> frame = Frame();
    ASSERT_EQ(2u, frame.size());
    EXPECT_EQ(Touch::kCancelled, frame[0].phase);
    EXPECT_EQ(Touch::kMoved, frame[1].phase);
    // The cancel was listed once; finger 1 keeps its id although the slot below it is free again.
    frame = Frame();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(1, frame[0].fingerId);
}

TEST_F(TouchInputTest, OneFingerHoldsTheFirstMouseButtonAndDragsIt)
{
    // The key code of "mouse 0"; 324 and 325 are the second and third buttons.
    const int kMouse0 = 323;
    Down(0, 100.0F, 100.0F);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyDown(kMouse0));
    EXPECT_TRUE(m_Input->GetKey(kMouse0));
    EXPECT_FLOAT_EQ(200.0F, m_Input->GetMousePosition().x);
    EXPECT_FLOAT_EQ(936.0F, m_Input->GetMousePosition().y);
    // The pointer comes from (0, 0) in the first frame: a move, then the press.
    EXPECT_EQ((std::vector<std::string>{"2 0 200,200", "0 0 200,200"}), Events());

    Move(0, 110.0F, 100.0F);
    Frame();
    EXPECT_FALSE(m_Input->GetKeyDown(kMouse0));
    EXPECT_TRUE(m_Input->GetKey(kMouse0));
    // Ten points of movement are 20 pixels.
    EXPECT_FLOAT_EQ(20.0F, m_Input->GetMouseDelta().x);
    EXPECT_EQ((std::vector<std::string>{"3 0 220,200"}), Events());

    Frame();
    EXPECT_TRUE(Events().empty()) << "a finger that does not move sends nothing";

    Up(0, 110.0F, 100.0F);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyUp(kMouse0));
    EXPECT_FALSE(m_Input->GetKey(kMouse0));
    // The ended touch still places the pointer, and the release is followed by one far away.
    EXPECT_FLOAT_EQ(220.0F, m_Input->GetMousePosition().x);
    EXPECT_EQ((std::vector<std::string>{"1 0 220,200", "1 0 far"}), Events());

    Frame();
    EXPECT_FALSE(m_Input->GetKeyUp(kMouse0));
    EXPECT_FLOAT_EQ(220.0F, m_Input->GetMousePosition().x) << "no touches keep the pointer";
    EXPECT_TRUE(Events().empty());
}

TEST_F(TouchInputTest, TwoFingersHoldTwoButtonsAtTheirMidpoint)
{
    Down(0, 100.0F, 100.0F);
    Down(1, 200.0F, 300.0F);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyDown(323));
    EXPECT_TRUE(m_Input->GetKeyDown(324));
    EXPECT_FALSE(m_Input->GetKey(325));
    // The mean of pixels (200, 200) and (400, 600), counted from the top, is (300, 400).
    EXPECT_FLOAT_EQ(300.0F, m_Input->GetMousePosition().x);
    EXPECT_FLOAT_EQ(1136.0F - 400.0F, m_Input->GetMousePosition().y);
    EXPECT_EQ((std::vector<std::string>{"2 0 300,400", "0 0 300,400", "0 1 300,400"}), Events());

    // Both move: the drag is the second button's.
    Send({{0, Touch::kMoved, Point{110.0F, 100.0F}}, {1, Touch::kMoved, Point{210.0F, 300.0F}}});
    Frame();
    // The mean x is now (220 + 420) / 2 = 320, and two held buttons still give one drag event.
    EXPECT_EQ((std::vector<std::string>{"3 1 320,400"}), Events());

    Up(1, 210.0F, 300.0F);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyUp(324));
    EXPECT_FALSE(m_Input->GetKeyUp(323));
    EXPECT_TRUE(m_Input->GetKey(323));
    // The lifted finger still counts in its last frame, so the pointer stays at 320 instead of
    // jumping to finger 0's 220. The far release carries button 0 although that key is still held.
    EXPECT_EQ((std::vector<std::string>{"1 1 320,400", "1 0 far"}), Events());
}

TEST_F(TouchInputTest, ATapsCountIsTheLargestOfTheTouchesDown)
{
    Down(0, 100.0F, 100.0F);
    Up(0, 100.0F, 100.0F);
    // Two frames are needed to list the first tap's begin and its end, so that the second tap
    // stands alone in the list.
    Frame();
    Frame();
    Down(0, 102.0F, 101.0F);
    const std::vector<TouchRecord> frame = Frame();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(2, frame[0].tapCount);
    GUIEventManager& queue = GetGUIEventManager();
    // Guards the index below, which would be -1 for an empty queue.
    ASSERT_LT(0, queue.GetCount());
    // The press is queued after the pointer's move, so it is the last event, and it takes its
    // click count from the touch's tap count.
    EXPECT_EQ(InputEvent::kMouseDown, queue.GetEventAt(queue.GetCount() - 1).type);
    EXPECT_EQ(2, queue.GetEventAt(queue.GetCount() - 1).clickCount);
}
} // namespace TouchInputTests

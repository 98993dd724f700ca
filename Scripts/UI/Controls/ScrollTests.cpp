/*
 * Drives a scrollbar and a scroll view by direct calls and checks the numbers that come out: the
 * bar's value and handle anchors, the content's anchored position, the velocity and the events
 * sent. The fixture builds small rect hierarchies centred on the origin, so most expected
 * positions can be worked out by hand from the sizes. Pointer and move events are built by hand
 * and passed straight to the handlers. Frame-driven effects such as coasting, position events and
 * track paging are checked by running LateUpdate or Frame explicitly. Table-driven tests destroy
 * their objects after each case, so the next one starts with fresh components.
 */
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Scrollbar.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/RectTransformStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ScrollTests
{
// Initializing this namespace-scope constant makes the call during static initialization, before
// any test body runs.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::RectTransform;
using OrvexEngine::Vector2;
using OrvexEngine::EventSystems::MoveDirection;
using OrvexEngine::EventSystems::MoveEventInfo;
using OrvexEngine::EventSystems::PointerButton;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::UI::Scrollbar;
using OrvexEngine::UI::ScrollbarDirection;
using OrvexEngine::UI::ScrollbarEvent;
using OrvexEngine::UI::ScrollMovement;
using OrvexEngine::UI::ScrollRect;
using OrvexEngine::UI::ScrollRectEvent;

// Records what the events it listens to sent.
struct ValueLog : OrvexEngine::MonoBehaviour
{
    // Shared by both handlers, so a test that needs an exact count binds a log to one event. The
    // tests rely on a new component starting at 0.
    std::int32_t m_Count;
    // Meaningful once m_Count is above 0; until then no handler has written it.
    float m_LastValue;
    Vector2 m_LastPosition;

    void OnValue(float value)
    {
        ++m_Count;
        m_LastValue = value;
    }
    void OnPosition(Vector2 position)
    {
        ++m_Count;
        m_LastPosition = position;
    }
};
} // namespace ScrollTests

// The description names each field by string and member pointer. A field added to ValueLog needs
// its own line here to be described too.
KESTRO_CLASS(ScrollTests::ValueLog, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ScrollTests", "ValueLog")
{
    using ScrollTests::ValueLog;
    c.Field("m_Count", &ValueLog::m_Count);
    c.Field("m_LastValue", &ValueLog::m_LastValue);
    c.Field("m_LastPosition", &ValueLog::m_LastPosition);
}

namespace ScrollTests
{
// The fixture for all scrolling tests. GoogleTest builds a new one per test, so m_Content starts
// null each time, while the rebuild scheduler is one instance that outlives the test and has to be
// emptied by hand.
class Scrolling : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        RectTransformStandIns::Register();
    }
    // The order matters: objects go first, so whatever their destruction leaves queued is still
    // handled by the rebuild run and the two clears, and the base fixture is torn down last.
    void TearDown() override
    {
        DestroyAllGameObjects();
        RectTransformStandIns::RunRebuilds();
        // An entry left in either queue would still be there when the next test runs its rebuilds,
        // pointing at an object of this test.
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_LayoutQueue->Clear();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue->Clear();
        UIFrameTest::TearDown();
    }

    // A rect of the size, centred on its parent's centre (or on the origin), pivot in the middle.
    static RectTransform* MakeRect(const char* name, RectTransform* parent, Vector2 size)
    {
        GameObject* gameObject = Make(name);
        auto* rect = gameObject->AddComponent<RectTransform>();
        // When adding gives null, the object's existing transform is used instead. The cast is
        // unchecked, so this holds only if that transform really is a RectTransform.
        if (rect == nullptr)
            rect = static_cast<RectTransform*>(gameObject->get_transform());
        if (parent != nullptr)
            rect->SetParent(parent, false);
        // The size is relative to the anchors. A handle made 0 x 0 therefore takes its extent from
        // the anchors its bar sets: 0.2 of a 200-wide track is 40.
        rect->set_sizeDelta(size);
        return rect;
    }

    // A 100 x 100 view at the origin (-50..50 on both axes) over a content of the size, laid out
    // once so that the view takes its positions from the pointer at once.
    ScrollRect* View(Vector2 contentSize, ScrollMovement movement)
    {
        RectTransform* view = MakeRect("view", nullptr, Vector2{100.0F, 100.0F});
        m_Content = MakeRect("content", view, contentSize);
        // No viewport is assigned, so the component's own 100 x 100 rect serves as the view.
        ScrollRect* scroll = view->get_gameObject()->AddComponent<ScrollRect>();
        scroll->set_content(m_Content);
        scroll->set_movement(movement);
        // Runs after content and movement are set, so the first bounds already reflect them and a
        // following LateUpdate finds nothing changed.
        RectTransformStandIns::RunRebuilds();
        return scroll;
    }

    // Builds a new event per call with no event system behind it. The wheel tests add a scroll
    // delta to the result themselves.
    static PointerEventInfo* Pointer(Vector2 position, PointerButton button = PointerButton::Left)
    {
        PointerEventInfo* info = PointerEventInfo::New(nullptr);
        info->set_button(button);
        info->set_position(position);
        return info;
    }

    // Leaves the drag open, because OnDragEnd is not called. The content follows the difference
    // between the two points, so a start at the origin makes the second point the requested
    // movement.
    static void Drag(ScrollRect* scroll, Vector2 from, Vector2 to)
    {
        scroll->OnPrepareDrag(Pointer(from));
        scroll->OnDragBegin(Pointer(from));
        scroll->OnDrag(Pointer(to));
    }

    static ValueLog* Log(GameObject* on) { return on->AddComponent<ValueLog>(); }

    // Reads the content of the latest View call, which must have happened first. Zero means
    // centred; a 300-high content in the 100-high view reaches its edges at -100 and 100.
    Vector2 ContentAt() { return m_Content->get_anchoredPosition(); }

    RectTransform* m_Content = nullptr;
    UITestScripts::CanvasStandIn m_Canvas;
};

// With n steps the value reads as the nearest multiple of 1 / (n - 1). For eleven steps 0.25 is
// 2.5 tenths and goes to the even 2, while 0.35 is 3.5 tenths and goes to 4.
TEST_F(Scrolling, ScrollbarValuesAreClampedSnappedHalfToEvenAndNotifiedOnlyOnAChangeAsRead)
{
    struct Case
    {
        const char* what;
        std::int32_t steps;
        float stored;
        float set;
        float reads;
        std::int32_t notified;
    };
    // The last two cases pin down what is compared: the old number as stored against the new one
    // as read. A stored 0.3 differs from 0.5 and notifies although it already read 0.5; a stored
    // 0.5 equals what 0.6 reads as, so nothing is sent.
    const Case cases[] = {
        {"eleven steps: a stored quarter reads 0.2 (half to even)", 11, 0.0F, 0.25F, 0.2F, 1},
        {"eleven steps: 0.35 reads 0.4 (half to even)", 11, 0.0F, 0.35F, 0.4F, 1},
        {"below the range stores 0", 0, 0.5F, -3.0F, 0.0F, 1},
        {"above the range stores 1", 0, 0.5F, 7.0F, 1.0F, 1},
        {"three steps: 0.3 reads 0.5, so setting 0.5 notifies", 3, 0.3F, 0.5F, 0.5F, 1},
        {"three steps: from 0.5, 0.6 still reads 0.5 and is not heard", 3, 0.5F, 0.6F, 0.5F, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* object = Make("bar");
        Scrollbar* bar = object->AddComponent<Scrollbar>();
        bar->m_StepCount = c.steps;
        // Written straight to the field so that the start is exactly the table's number, such as
        // 0.3, which is off the three-step grid.
        bar->m_Value = c.stored;
        ValueLog* log = Log(object);
        bar->get_valueChanged()->AddListener(ScrollbarEvent::Listener::Bind<&ValueLog::OnValue>(log));
        bar->set_value(c.set);
        EXPECT_FLOAT_EQ(c.reads, bar->get_value());
        EXPECT_EQ(c.notified, log->m_Count);
        // In a silent case the log's value was never written. Otherwise the event must carry the
        // value as read: setting 0.25 sends 0.2.
        if (c.notified > 0)
        {
            EXPECT_FLOAT_EQ(c.reads, log->m_LastValue);
        }
        DestroyAllGameObjects();
    }
}

TEST_F(Scrolling, ScrollbarHandleIsPlacedByItsAnchorsAndDraggingMovesTheValue)
{
    // A handle of size 0.2 leaves 0.8 of the track to move in, so value 0.25 starts it at 0.25 *
    // 0.8 = 0.2 and ends it at 0.4. Reversing mirrors this to 1 - 0.4 = 0.6 and 1 - 0.2 = 0.8. The
    // size is not set here, so the numbers depend on a new bar's default.
    struct Case
    {
        ScrollbarDirection direction;
        Vector2 anchorMin, anchorMax;
    };
    // Value 0.25 and size 0.2: the handle spans 0.2..0.4 along the axis (0.6..0.8 reversed) and
    // the whole track across.
    const Case cases[] = {
        {ScrollbarDirection::LeftToRight, {0.2F, 0.0F}, {0.4F, 1.0F}},
        {ScrollbarDirection::RightToLeft, {0.6F, 0.0F}, {0.8F, 1.0F}},
        {ScrollbarDirection::BottomToTop, {0.0F, 0.2F}, {1.0F, 0.4F}},
        {ScrollbarDirection::TopToBottom, {0.0F, 0.6F}, {1.0F, 0.8F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.direction));
        RectTransform* track = MakeRect("track", nullptr, Vector2{200.0F, 20.0F});
        RectTransform* handle = MakeRect("handle", track, Vector2{0.0F, 0.0F});
        Scrollbar* bar = track->get_gameObject()->AddComponent<Scrollbar>();
        bar->set_fillDirection(c.direction);
        bar->set_handle(handle);
        bar->set_value(0.25F);
        EXPECT_FLOAT_EQ(c.anchorMin.x, handle->get_anchorMin().x);
        EXPECT_FLOAT_EQ(c.anchorMin.y, handle->get_anchorMin().y);
        EXPECT_FLOAT_EQ(c.anchorMax.x, handle->get_anchorMax().x);
        EXPECT_FLOAT_EQ(c.anchorMax.y, handle->get_anchorMax().y);
        DestroyAllGameObjects();
    }

    // A 200-wide track from -100 to 100 with a 40-wide handle: 160 of room. A drag begun off the
    // handle puts its centre under the pointer.
    RectTransform* track = MakeRect("track", nullptr, Vector2{200.0F, 20.0F});
    RectTransform* handle = MakeRect("handle", track, Vector2{0.0F, 0.0F});
    Scrollbar* bar = track->get_gameObject()->AddComponent<Scrollbar>();
    bar->set_handle(handle);
    bar->set_value(0.0F);
    // At value 0 the handle covers -100 to -60, so a pointer at 60 is off it and no grab offset is
    // kept.
    bar->OnDragBegin(Pointer(Vector2{60.0F, 0.0F}));
    // Centring the handle on 0 puts its left edge at -20, which is 80 from the track's start, and
    // 80 of 160 is 0.5.
    bar->OnDrag(Pointer(Vector2{0.0F, 0.0F}));
    EXPECT_FLOAT_EQ(0.5F, bar->get_value());
    // With the handle the whole track there is no room, and a drag changes nothing.
    bar->set_size(1.0F);
    // The same drag goes on, but 200 - 200 leaves no room to divide the pointer's travel by, so
    // the earlier 0.5 must survive.
    bar->OnDrag(Pointer(Vector2{90.0F, 0.0F}));
    EXPECT_FLOAT_EQ(0.5F, bar->get_value());
}

TEST_F(Scrolling, ElasticDragBeyondTheEdgeIsDampedAndNeverPassesTheViewSize)
{
    // A 100 x 300 content in a 100 x 100 view may move between y -100 and 100. Dragging it down by
    // 100 + d leaves it d' below the edge, about 0.55 d for small d and below 100 however far.
    const float overshoots[] = {1.0F, 10.0F, 100.0F, 100000.0F};
    for (float d : overshoots)
    {
        SCOPED_TRACE(d);
        ScrollRect* scroll = View(Vector2{100.0F, 300.0F}, ScrollMovement::Elastic);
        // The first 100 of the movement uses up the free travel, (300 - 100) / 2, and only the
        // remaining d is damped. With d = 10 the pointer moves 110 and the content moves 100 plus
        // RubberDistance(10, 100).
        Drag(scroll, Vector2{0.0F, 0.0F}, Vector2{0.0F, -100.0F - d});
        // Counted downward from the lower edge at -100, so an overshoot comes out positive.
        const float beyond = -100.0F - ContentAt().y;
        EXPECT_NEAR(ScrollRect::RubberDistance(d, 100.0F), beyond, 1e-2F);
        EXPECT_LT(beyond, 100.0F);
        // The 0.55 slope holds only near zero, so it is checked for the smallest overshoot alone.
        if (d <= 1.0F)
        {
            EXPECT_NEAR(0.55F * d, beyond, 0.01F);
        }
        DestroyAllGameObjects();
    }
}

TEST_F(Scrolling, ClampedNeverPassesTheEdgesWhetherDraggedWheeledOrCoasting)
{
    ScrollRect* scroll = View(Vector2{100.0F, 300.0F}, ScrollMovement::Clamped);
    Drag(scroll, Vector2{0.0F, 0.0F}, Vector2{0.0F, -500.0F});
    EXPECT_FLOAT_EQ(-100.0F, ContentAt().y);
    // Closes the drag that the helper left open, so the wheel and coasting steps act on a view
    // nobody holds.
    scroll->OnDragEnd(Pointer(Vector2{0.0F, -500.0F}));

    PointerEventInfo* wheel = Pointer(Vector2{0.0F, 0.0F});
    // The wheel's y is negated, so a positive delta pushes the content further down, against the
    // edge it already rests on.
    wheel->set_scrollDelta(Vector2{0.0F, 1000.0F});
    scroll->OnScroll(wheel);
    EXPECT_FLOAT_EQ(-100.0F, ContentAt().y);

    // Aims at the opposite edge, 200 away. Even after half a second's decay, 5000 * 0.135^0.5 *
    // 0.5 is about 919, so the stop at 100 comes from clamping.
    scroll->set_velocity(Vector2{0.0F, 5000.0F});
    UITestSupport::s_UnscaledDeltaTime = 0.5F;
    scroll->LateUpdate();
    EXPECT_FLOAT_EQ(100.0F, ContentAt().y);
}

// The retention is left at its default, which these numbers take to be 0.135. A frame of exactly
// one second makes the frame's factor equal to it: 1000 becomes 135 and -200 becomes -27.
TEST_F(Scrolling, MomentumDecaysByTheRetentionEachSecondAndStopsBelowOnePerSecond)
{
    ScrollRect* scroll = View(Vector2{1000.0F, 1000.0F}, ScrollMovement::Free);
    UITestSupport::s_UnscaledDeltaTime = 1.0F;
    scroll->set_velocity(Vector2{1000.0F, -200.0F});
    scroll->LateUpdate();
    EXPECT_NEAR(135.0F, scroll->get_velocity().x, 1e-3F);
    EXPECT_NEAR(-27.0F, scroll->get_velocity().y, 1e-3F);
    // The move uses the velocity after decay, 135 * 1. Moving before decaying would give 1000.
    EXPECT_NEAR(135.0F, ContentAt().x, 1e-3F);

    // 5 * 0.135 is below 1: that axis stops, the other goes on.
    scroll->set_velocity(Vector2{5.0F, 100.0F});
    scroll->LateUpdate();
    // Exactly zero, not the decayed 0.675. The cut-off compares magnitudes, since -27 went on
    // above, and it works on each axis separately.
    EXPECT_EQ(0.0F, scroll->get_velocity().x);
    EXPECT_NEAR(13.5F, scroll->get_velocity().y, 1e-3F);
}

TEST_F(Scrolling, PositionChangedIsSentOnlyInFramesThatMovedSomething)
{
    ScrollRect* scroll = View(Vector2{100.0F, 300.0F}, ScrollMovement::Elastic);
    // Bound after the view's first layout, so the count covers just the calls below.
    ValueLog* log = Log(scroll->get_gameObject());
    scroll->get_positionChanged()->AddListener(ScrollRectEvent::Listener::Bind<&ValueLog::OnPosition>(log));
    scroll->LateUpdate();
    EXPECT_EQ(0, log->m_Count) << "nothing moved since the layout";

    // Zero is the bottom of the content and lies within the edges, so the elastic movement has
    // nothing to pull back and the last frame stays still.
    scroll->set_verticalNormalized(0.0F);
    EXPECT_EQ(0, log->m_Count) << "only the frame tells";
    scroll->LateUpdate();
    EXPECT_EQ(1, log->m_Count);
    EXPECT_NEAR(0.0F, log->m_LastPosition.y, 1e-4F);
    scroll->LateUpdate();
    EXPECT_EQ(1, log->m_Count) << "a still frame";
}

// With one axis enabled, the delta of larger magnitude drives it, after y has been negated. {5, 1}
// becomes {5, -1} and moves y by 5; {1, 4} becomes {1, -4} and moves x by -4. The deltas arrive
// unscaled, so the test also depends on a default wheel scale of 1.
TEST_F(Scrolling, TheWheelOnASingleAxisViewUsesTheLargerDeltaWithYNegated)
{
    struct Case
    {
        const char* what;
        bool horizontally, vertically;
        Vector2 wheel;
        Vector2 moved;
    };
    const Case cases[] = {
        {"vertical only, mostly horizontal wheel", false, true, {5.0F, 1.0F}, {0.0F, 5.0F}},
        {"vertical only, vertical wheel negated", false, true, {1.0F, 3.0F}, {0.0F, -3.0F}},
        {"horizontal only, mostly vertical wheel", true, false, {1.0F, 4.0F}, {-4.0F, 0.0F}},
        {"both axes", true, true, {2.0F, 3.0F}, {2.0F, -3.0F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScrollRect* scroll = View(Vector2{300.0F, 300.0F}, ScrollMovement::Free);
        scroll->set_scrollHorizontally(c.horizontally);
        scroll->set_scrollVertically(c.vertically);
        PointerEventInfo* wheel = Pointer(Vector2{0.0F, 0.0F});
        wheel->set_scrollDelta(c.wheel);
        scroll->OnScroll(wheel);
        EXPECT_FLOAT_EQ(c.moved.x, ContentAt().x);
        EXPECT_FLOAT_EQ(c.moved.y, ContentAt().y);
        DestroyAllGameObjects();
    }
}

TEST_F(Scrolling, ADisabledViewDoesNotHearItsBarEvenWhenTheBarWasAssignedWhileDisabled)
{
    ScrollRect* scroll = View(Vector2{100.0F, 300.0F}, ScrollMovement::Free);
    Scrollbar* bar = Make("bar")->AddComponent<Scrollbar>();
    scroll->set_enabled(false);
    scroll->set_verticalBar(bar);
    scroll->set_enabled(true);
    // Setting a value the bar already has sends nothing. Going to 0 first makes the step to 1 a
    // real change whatever the bar started with.
    bar->set_value(0.0F);
    bar->set_value(1.0F);
    EXPECT_NEAR(-100.0F, ContentAt().y, 1e-3F) << "the enabled view follows its bar";

    scroll->set_enabled(false);
    // A change from 1, so the bar does send it; a view still listening would move to y 100.
    bar->set_value(0.0F);
    EXPECT_NEAR(-100.0F, ContentAt().y, 1e-3F) << "the disabled view does not";
}
// Along the bar, an arrow toward the high end adds one step and the opposite arrow subtracts it.
// Five steps give 1 / 4, so Right on a right-to-left bar goes from 0.5 to 0.25. An arrow across
// the bar must leave 0.5 alone.
TEST_F(Scrolling, ArrowsAlongTheBarStepItsValueAndArrowsAcrossItMoveTheSelection)
{
    struct Case
    {
        ScrollbarDirection direction;
        std::int32_t steps;
        MoveDirection move;
        float expected;
    };
    // From 0.5; the key step is 0.1, or 1 / (steps - 1) with steps.
    const Case cases[] = {
        {ScrollbarDirection::LeftToRight, 0, MoveDirection::Right, 0.6F},
        {ScrollbarDirection::LeftToRight, 0, MoveDirection::Up, 0.5F},
        {ScrollbarDirection::RightToLeft, 5, MoveDirection::Right, 0.25F},
        {ScrollbarDirection::RightToLeft, 5, MoveDirection::Left, 0.75F},
        {ScrollbarDirection::BottomToTop, 0, MoveDirection::Up, 0.6F},
        {ScrollbarDirection::BottomToTop, 0, MoveDirection::Left, 0.5F},
        {ScrollbarDirection::TopToBottom, 0, MoveDirection::Down, 0.6F},
    };
    for (const Case& c : cases)
    {
        // Packs both enums into one number for the failure message, with the direction in the
        // tens.
        SCOPED_TRACE(static_cast<int>(c.direction) * 10 + static_cast<int>(c.move));
        Scrollbar* bar = Make("bar")->AddComponent<Scrollbar>();
        bar->set_fillDirection(c.direction);
        bar->set_stepCount(c.steps);
        // 0.5 lies on the five-step grid (0, 0.25, 0.5, 0.75, 1), so the start is the same with
        // and without steps.
        bar->set_value(0.5F);
        MoveEventInfo* move = MoveEventInfo::New(nullptr);
        move->set_moveDirection(c.move);
        bar->OnMove(move);
        EXPECT_FLOAT_EQ(c.expected, bar->get_value());
        DestroyAllGameObjects();
    }
}

TEST_F(Scrolling, SettingTheNormalizedPositionIgnoresMovesUnderAHundredthAndStopsThatAxisOtherwise)
{
    ScrollRect* scroll = View(Vector2{100.0F, 300.0F}, ScrollMovement::Free);
    // LateUpdate is not run in this test, so the velocity can change only through the setter being
    // tested.
    scroll->set_velocity(Vector2{20.0F, 50.0F});
    // 200 of hidden content: 0.00004 of it is 0.008.
    scroll->set_verticalNormalized(0.50004F);
    // Compared exactly: a move of 0.008 is under the 0.01 limit, so neither position nor velocity
    // may be touched.
    EXPECT_EQ(0.0F, ContentAt().y);
    EXPECT_EQ(50.0F, scroll->get_velocity().y);

    // From the centre, 0.5 of the 200 hidden units is a move of 100, well over the limit. The
    // velocity of that axis is dropped, as it would otherwise carry the content off the position
    // just set.
    scroll->set_verticalNormalized(1.0F);
    EXPECT_NEAR(-100.0F, ContentAt().y, 1e-3F);
    EXPECT_EQ(0.0F, scroll->get_velocity().y);
    EXPECT_EQ(20.0F, scroll->get_velocity().x) << "the other axis keeps moving";
}
} // namespace ScrollTests

namespace ScrollTests
{
// The press itself pages once, so the first expected value is already one step from the start. In
// the reversed case, value 0.8 puts the handle at -68 to -28 with the pointer at -99 on its left;
// each page subtracts 0.2 and moves the handle right, until the value stops at 0.
TEST_F(Scrolling, HoldingOnTheTrackPagesTowardThePointerEachFrameUntilReleasedOrOverTheHandle)
{
    struct Case
    {
        const char* what;
        ScrollbarDirection direction;
        float start;
        float pointerX;
        PointerButton button;
        // The value after the press and after each of four frames held.
        std::vector<float> values;
    };
    // A 200-wide track from -100 to 100 with a handle of size 0.2 (40 wide). Held at x 99 the
    // value pages up by the size until the handle (60..100 at value 1) lies under the pointer. A
    // reversed bar pages down for a pointer left of its handle, which moves the handle away from it.
    const Case cases[] = {
        {"pages up, once at the press and once a frame",
         ScrollbarDirection::LeftToRight,
         0.0F,
         99.0F,
         PointerButton::Left,
         {0.2F, 0.4F, 0.6F, 0.8F, 1.0F}},
        {"stops once the handle is under the pointer",
         ScrollbarDirection::LeftToRight,
         0.6F,
         99.0F,
         PointerButton::Left,
         {0.8F, 1.0F, 1.0F, 1.0F, 1.0F}},
        {"reversed, a pointer on the negative side still subtracts",
         ScrollbarDirection::RightToLeft,
         0.8F,
         -99.0F,
         PointerButton::Left,
         {0.6F, 0.4F, 0.2F, 0.0F, 0.0F}},
        {"another button neither pages nor holds",
         ScrollbarDirection::LeftToRight,
         0.0F,
         99.0F,
         PointerButton::Right,
         {0.0F, 0.0F, 0.0F, 0.0F, 0.0F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RectTransform* track = MakeRect("track", nullptr, Vector2{200.0F, 20.0F});
        RectTransform* handle = MakeRect("handle", track, Vector2{0.0F, 0.0F});
        // The canvas's hit test sees the handle's 40 x 20 about its centre.
        m_Canvas.SetRect(handle, OrvexEngine::Rect{-20.0F, -10.0F, 40.0F, 20.0F});
        Scrollbar* bar = track->get_gameObject()->AddComponent<Scrollbar>();
        bar->set_fillDirection(c.direction);
        bar->set_handle(handle);
        bar->set_value(c.start);
        PointerEventInfo* press = Pointer(Vector2{c.pointerX, 0.0F}, c.button);
        bar->OnPointerDown(press);
        std::vector<float> values{bar->get_value()};
        for (int frame = 0; frame < 4; ++frame)
        {
            Frame();
            values.push_back(bar->get_value());
        }
        // Ends the test on a length mismatch, before the loop could index past the shorter list.
        ASSERT_EQ(c.values.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(c.values[i], values[i], 1e-5F) << "step " << i;
        // The flag follows the press, not the paging: it stays set even where the value has
        // already stopped changing.
        EXPECT_EQ(c.button == PointerButton::Left, bar->m_HeldNotDragging);

        // Released (or dragged), the paging stops.
        bar->OnPointerUp(press);
        // Moves a left-to-right handle away from the pointer at 99 again. If the hold were still
        // active, the next frame would page to 0.2.
        bar->set_value(0.0F);
        Frame();
        Frame();
        EXPECT_FLOAT_EQ(0.0F, bar->get_value());
        DestroyAllGameObjects();
    }
}
} // namespace ScrollTests

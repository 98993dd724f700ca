/*
 * Drives the input modules through whole frames of simulated mouse, touch, axis and button input
 * and checks which UI events arrive, on which object and in which order. The usual path is to set
 * what lies under the pointer, change the input state, run a frame, then take the log that the
 * recorder scripts wrote. Input and time have to be set before the frame that should see them.
 * Taking the log empties it, so each check covers what happened since the previous take. Pointer
 * payloads are read back from the module to check the press, drag and click state that the events
 * don't show.
 */
#include "Scripts/UI/EventSystems/InputModules.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace InputModulesTests
{
// A namespace-scope constant is initialised before main runs, so the environment call is made
// before gtest starts any test. Nothing reads the pointer afterwards.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::Vector2;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::EventSystems::InputModuleBase;
using OrvexEngine::EventSystems::InputSource;
using OrvexEngine::EventSystems::MoveDirection;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::EventSystems::StandaloneInputModule;
using OrvexEngine::EventSystems::TouchRecord;
using UITestSupport::Text;
using Strings = std::vector<std::string>;

// The entries of the log that end with one of the kinds.
Strings Only(const Strings& log, std::initializer_list<const char*> kinds)
{
    // Matching on the colon plus the kind compares whole event names: "Drag" keeps "item:Drag" but
    // neither "item:DragBegin" nor "item:PrepareDrag". The result keeps the order of the log, not
    // the order in which the kinds are listed, so callers can check the sequence of events.
    Strings kept;
    for (const std::string& entry : log)
        for (const char* kind : kinds)
            if (entry.size() > std::string(kind).size() && entry.ends_with(std::string(":") + kind))
                kept.push_back(entry);
    return kept;
}

// An event system with the standalone module (always active) and one raycaster whose single hit
// the test moves around.
class Modules : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        GameObject* events = Make("events");
        m_Events = Add<EventSystem>(events);
        m_Module = Add<StandaloneInputModule>(events);
        // Forcing the module active keeps activation independent of the simulated input, so a test
        // can start from an idle mouse.
        m_Module->set_forceModuleActive(true);
        m_Raycaster = Add<UITestScripts::ListedRaycaster>(Make("raycaster"));
        Frame(); // the module becomes current
        // Drops whatever set-up logged, so the first take in a test holds that test's events
        // alone.
        TakeLog();
    }

    // What the pointer is over from now on (none for nothing).
    void Under(GameObject* target)
    {
        // Clearing first keeps the list at one hit at most; with a null target it stays empty and
        // the pointer is over nothing. The change shows in the events from the next frame on.
        m_Raycaster->m_Hits.Clear();
        if (target != nullptr)
            m_Raycaster->AddHit(target, 10.0F);
    }

    // Multi-click counting and move repeat depend on this clock, so tests set it before the frame
    // whose time matters.
    void At(float time) { UITestSupport::s_UnscaledTime = time; }
    // The id -1 is the left mouse button. The result is null until the module has processed the
    // mouse and again after deactivation, so tests look the payload up afresh instead of keeping
    // it.
    PointerEventInfo* Mouse() { return m_Module->LastPointerInfo(-1); }

    EventSystem* m_Events = nullptr;
    StandaloneInputModule* m_Module = nullptr;
    UITestScripts::ListedRaycaster* m_Raycaster = nullptr;
};

TEST_F(Modules, MoveDirectionFollowsTheLargerAxisOutsideTheDeadZone)
{
    struct Case
    {
        float x, y;
        MoveDirection expected;
    };
    // The dead zone applies to the length of the vector, not to each axis. (0.5, -0.5) has length
    // 0.71 and passes 0.6 although neither axis does, while (0.5, 0.3) has length 0.58 and gives
    // None. On equal axes the vertical one wins, hence Down.
    const Case cases[] = {
        {0.3F, 0.3F, MoveDirection::None}, {0.5F, -0.5F, MoveDirection::Down}, {-0.7F, 0.2F, MoveDirection::Left},
        {0.0F, 1.0F, MoveDirection::Up},   {0.5F, 0.3F, MoveDirection::None},  {0.6F, 0.3F, MoveDirection::Right},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, InputModuleBase::MoveDirectionOf(c.x, c.y)) << c.x << ", " << c.y;
}

TEST_F(Modules, HoverSendsExitAndEnterOnlyWhereTheChainsDiffer)
{
    GameObject* root = Make("root");
    GameObject* parent = Make("parent", root);
    GameObject* first = Make("first", parent);
    GameObject* second = Make("second", parent);
    for (GameObject* object : {root, parent, first, second})
        Add<UITestScripts::Recorder>(object);
    PointerEventInfo* pointer = PointerEventInfo::New(m_Events);

    // Enter is sent from the target up to the root, one object at a time.
    m_Module->UpdateHover(pointer, first);
    EXPECT_EQ((Strings{"first:PointerEnter", "parent:PointerEnter", "root:PointerEnter"}), TakeLog());
    // The nearest common ancestor is parent, so the walk stops there on both sides: parent and
    // root stay hovered and get no event.
    m_Module->UpdateHover(pointer, second);
    EXPECT_EQ((Strings{"first:PointerExit", "second:PointerEnter"}), TakeLog());
    m_Module->UpdateHover(pointer, second);
    EXPECT_TRUE(TakeLog().empty());
    // With no new target the whole chain is left in its stored order. Parent and root remained
    // from the first walk and second was added behind them, which is why second exits last.
    m_Module->UpdateHover(pointer, nullptr);
    EXPECT_EQ((Strings{"parent:PointerExit", "root:PointerExit", "second:PointerExit"}), TakeLog());
    EXPECT_EQ(0, pointer->get_hoverChain().Count());
    EXPECT_EQ(nullptr, pointer->get_enteredObject());

    // The mouse reaches the same walk through the frames.
    Under(first);
    Frame();
    // A mouse frame can send other events too, so the log is narrowed to the hover kinds.
    EXPECT_EQ((Strings{"first:PointerEnter", "parent:PointerEnter", "root:PointerEnter"}),
              Only(TakeLog(), {"PointerEnter", "PointerExit"}));
    EXPECT_TRUE(m_Events->IsPointerOverObject(-1));
}

TEST_F(Modules, ADragBeginsOnceThePointerMovesTheThresholdFromThePress)
{
    struct Case
    {
        Vector2 move;
        bool noThreshold;
        bool begins;
    };
    // The first two moves bracket the threshold: (3, 4) is exactly 5 long and begins the drag, so
    // reaching the distance is enough, while (3, 3.9) is about 4.92 and does not. The last is only
    // 1 long but begins because the object switched the threshold off.
    const Case cases[] = {
        {{3.0F, 4.0F}, false, true},
        {{3.0F, 3.9F}, false, false},
        {{1.0F, 0.0F}, true, true},
    };
    for (const Case& c : cases)
    {
        GameObject* item = Make("item");
        Add<UITestScripts::Recorder>(item)->m_NoDragThreshold = c.noThreshold;
        Under(item);
        m_Input->m_MousePosition = Vector2{100.0F, 100.0F};
        // Places the pointer at (100, 100) before the button goes down, so the press position is
        // known and the later move is measured from it.
        Frame();
        m_Input->PressMouseButton(0);
        Frame();
        EXPECT_EQ((Strings{"item:PointerDown", "item:PrepareDrag"}), Only(TakeLog(), {"PointerDown", "PrepareDrag"}));
        m_Input->m_MousePosition = Vector2{100.0F + c.move.x, 100.0F + c.move.y};
        Frame();
        // The frame that begins a drag also sends the first Drag, so both are expected after a
        // single frame.
        const Strings dragged = Only(TakeLog(), {"DragBegin", "Drag"});
        EXPECT_EQ(c.begins ? (Strings{"item:DragBegin", "item:Drag"}) : Strings{}, dragged)
            << c.move.x << ", " << c.move.y;
        m_Input->ReleaseMouseButton(0);
        Frame();
        // The pressed object is the drag object: the release over it still clicks.
        EXPECT_EQ(c.begins ? (Strings{"item:PointerUp", "item:Click", "item:DragEnd"})
                           : (Strings{"item:PointerUp", "item:Click"}),
                  Only(TakeLog(), {"PointerUp", "Click", "DragEnd", "Drop"}));
        // The raycaster still lists the destroyed item here, so its hits are cleared before the
        // next frame raycasts. That frame then lets the pointer leave the item, and the last take
        // keeps any leftovers out of the next case.
        OrvexEngine::Object::DestroyImmediate(item);
        Under(nullptr);
        Frame();
        TakeLog();
    }
}

TEST_F(Modules, PressesCloseInTimeOnOneObjectCountUpAndAClickGoesToTheClickReceiverAbove)
{
    // Nobody takes the pointer-down: the click receiver above is the pressed object.
    GameObject* button = Make("button");
    // The label has no receiver of its own: it is the raw pressed object, while the press and the
    // click resolve to the button above it.
    GameObject* label = Make("label", button);
    Add<UITestScripts::ClickRecorder>(button);
    Under(label);
    struct Press
    {
        float time;
        std::int32_t clickCount;
    };
    // Each gap is measured from the previous press, not from the first of the series. 10.2 is 0.2
    // s after 10.0 and counts 2; 10.6 comes 0.4 s later, over the 0.3 s limit, and restarts at 1;
    // 10.8 and 10.9 follow closely and reach 3.
    const Press presses[] = {{10.0F, 1}, {10.2F, 2}, {10.6F, 1}, {10.8F, 2}, {10.9F, 3}};
    for (const Press& press : presses)
    {
        At(press.time);
        m_Input->PressMouseButton(0);
        Frame();
        EXPECT_EQ(button, Mouse()->get_pressedObject());
        EXPECT_EQ(label, Mouse()->get_rawPressedObject());
        EXPECT_EQ(press.clickCount, Mouse()->get_clickCount()) << press.time;
        m_Input->ReleaseMouseButton(0);
        Frame();
        EXPECT_EQ((Strings{"button:Click"}), Only(TakeLog(), {"Click"}));
        // The last pressed object outlives the release, though the press itself is over.
        EXPECT_EQ(button, Mouse()->get_lastPressedObject());
    }
    // A press on another object starts again at 1.
    GameObject* other = Make("other");
    Add<UITestScripts::ClickRecorder>(other);
    Under(other);
    // Only 0.1 s after the press at 10.9, so time alone would have counted 4; the change of object
    // is what resets the count.
    At(11.0F);
    m_Input->PressMouseButton(0);
    Frame();
    EXPECT_EQ(1, Mouse()->get_clickCount());
}

TEST_F(Modules, ReleasingADragOverAnotherObjectDropsThereThenEndsTheDrag)
{
    GameObject* dragged = Make("dragged");
    Add<UITestScripts::Recorder>(dragged);
    GameObject* target = Make("target");
    GameObject* targetChild = Make("target child", target);
    // The drop receiver sits on the parent, so the drop has to climb from the child that was hit.
    // The click receiver beside it shows that an object the press did not start on gets no click.
    Add<UITestScripts::DropRecorder>(target);
    Add<UITestScripts::ClickRecorder>(target);
    Under(dragged);
    m_Input->m_MousePosition = Vector2{10.0F, 10.0F};
    Frame();
    m_Input->PressMouseButton(0);
    Frame();
    // 50 units from the press begins the drag while the pointer is still over the dragged object;
    // only afterwards does the hit change to the target's child.
    m_Input->m_MousePosition = Vector2{60.0F, 10.0F};
    Frame();
    Under(targetChild);
    m_Input->m_MousePosition = Vector2{80.0F, 10.0F};
    Frame();
    TakeLog();
    m_Input->ReleaseMouseButton(0);
    Frame();
    EXPECT_EQ((Strings{"dragged:PointerUp", "target:Drop", "dragged:DragEnd"}),
              Only(TakeLog(), {"PointerUp", "Click", "Drop", "DragEnd"}));
    // Release clears the drag state on the payload, which stays in the map for later frames.
    EXPECT_EQ(nullptr, Mouse()->get_dragObject());
    EXPECT_FALSE(Mouse()->get_isDragging());
}

TEST_F(Modules, ADragOfAnAncestorTakesThePressOverAndNoClickFollows)
{
    GameObject* list = Make("list");
    GameObject* row = Make("row", list);
    // The row takes down, up and click but no drags, so one press splits in two: the row becomes
    // the pressed object and the list above it the drag object.
    Add<UITestScripts::Recorder>(list);
    Add<UITestScripts::PointerDownRecorder>(row);
    Add<UITestScripts::PointerUpRecorder>(row);
    Add<UITestScripts::ClickRecorder>(row);
    Under(row);
    Frame();
    m_Input->PressMouseButton(0);
    Frame();
    EXPECT_EQ(row, Mouse()->get_pressedObject());
    EXPECT_EQ(list, Mouse()->get_dragObject());
    m_Input->m_MousePosition = Vector2{0.0F, 30.0F};
    Frame();
    // Because the pressed object differs from the drag object, the row gets its PointerUp as the
    // drag starts, between DragBegin and the first Drag, and its press is dropped. That is why the
    // later release sends it neither PointerUp nor Click.
    EXPECT_EQ((Strings{"list:DragBegin", "row:PointerUp", "list:Drag"}),
              Only(TakeLog(), {"DragBegin", "PointerUp", "Drag", "Click"}));
    EXPECT_EQ(nullptr, Mouse()->get_pressedObject());
    EXPECT_EQ(row, Mouse()->get_lastPressedObject());
    m_Input->ReleaseMouseButton(0);
    Frame();
    // The pointer is still over the row, and the nearest drop receiver above it is the list, so
    // the list receives the drop of its own drag.
    EXPECT_EQ((Strings{"list:Drop", "list:DragEnd"}), Only(TakeLog(), {"PointerUp", "Click", "Drop", "DragEnd"}));
}

TEST_F(Modules, TouchesTakeTheFrameFromTheMouseAndIndirectTouchesAreIgnored)
{
    GameObject* item = Make("item");
    Add<UITestScripts::Recorder>(item);
    Under(item);

    // An indirect touch makes no pointer and sends nothing; the mouse is not read in its frame.
    m_Input->AddTouch(TouchRecord{5, Vector2{1.0F, 1.0F}, InputSource::kPhaseBegan, InputSource::kTypeIndirect});
    m_Input->PressMouseButton(0);
    Frame();
    EXPECT_EQ(nullptr, m_Module->LastPointerInfo(5));
    // Null also shows that the set-up frame only made the module current without processing the
    // mouse, which would have created this payload.
    EXPECT_EQ(nullptr, Mouse());
    EXPECT_TRUE(TakeLog().empty());
    m_Input->m_Touches.Clear();

    // A direct touch that begins and ends in one frame presses, clicks and exits, and its pointer
    // goes.
    m_Input->AddTouch(TouchRecord{7, Vector2{1.0F, 1.0F}, InputSource::kPhaseEnded, 0});
    Frame();
    EXPECT_EQ((Strings{"item:PointerEnter", "item:PointerDown", "item:PrepareDrag", "item:PointerUp", "item:Click",
                       "item:PointerExit"}),
              Only(TakeLog(), {"PointerEnter", "PointerDown", "PrepareDrag", "PointerUp", "Click", "PointerExit"}));
    EXPECT_EQ(nullptr, m_Module->LastPointerInfo(7));
    // With no touches the mouse is processed again.
    Frame();
    EXPECT_NE(nullptr, Mouse());
}

TEST_F(Modules, AHeldDirectionMovesAtOnceThenAfterTheDelayThenAtTheRepeatRate)
{
    GameObject* selected = Make("selected");
    Add<UITestScripts::Recorder>(selected);
    // Moves go to the selected object, so without a selection nothing would be logged.
    m_Events->SetSelection(selected);
    Kestro::String* horizontal = Text("Horizontal");
    std::vector<int> moveFrames;
    m_Input->SetAxis(horizontal, 1.0F);
    m_Input->PressButton(horizontal);
    for (int k = 0; k < 30; ++k)
    {
        // Each repeat is timed from the last move sent, not from a fixed schedule. After 10.51 the
        // next is due at 10.61, which falls between the frames at 10.60 and 10.63, so it goes out
        // at 10.63, four frames on instead of three.
        At(10.0F + 0.03F * static_cast<float>(k));
        Frame();
        if (!Only(TakeLog(), {"Move"}).empty())
            moveFrames.push_back(k);
    }
    // 10.00 at once, 10.51 after the delay, then 10.63, 10.75, 10.87 (every 0.1 s on a 0.03 s grid).
    EXPECT_EQ((std::vector<int>{0, 17, 21, 25, 29}), moveFrames);
    EXPECT_EQ(MoveDirection::Right, m_Module->m_MoveInfo->get_moveDirection());

    // Back to neutral, then a fresh press moves at once.
    m_Input->SetAxis(horizontal, 0.0F);
    At(11.0F);
    Frame();
    EXPECT_EQ(0, m_Module->m_ConsecutiveMoveCount);
    m_Input->SetAxis(horizontal, 1.0F);
    m_Input->PressButton(horizontal);
    // This is 0.14 s after the last repeat at 10.87, well inside the 0.5 s delay, so the move
    // shows that returning to neutral ended the old hold.
    At(11.01F);
    Frame();
    EXPECT_EQ((Strings{"selected:Move"}), Only(TakeLog(), {"Move"}));

    // Inside the dead zone: no move, and the count starts again; just outside it moves.
    Kestro::String* vertical = Text("Vertical");
    // With the vertical axis at 0.3 the length is about 0.58, under 0.6. Raising the horizontal
    // axis to 0.6 below makes it about 0.67, and the move then goes out without a new button
    // press.
    m_Input->SetAxis(horizontal, 0.5F);
    m_Input->SetAxis(vertical, 0.3F);
    At(12.0F);
    Frame();
    EXPECT_TRUE(Only(TakeLog(), {"Move"}).empty());
    EXPECT_EQ(0, m_Module->m_ConsecutiveMoveCount);
    m_Input->SetAxis(horizontal, 0.6F);
    At(12.2F);
    Frame();
    EXPECT_EQ((Strings{"selected:Move"}), Only(TakeLog(), {"Move"}));
    EXPECT_EQ(MoveDirection::Right, m_Module->m_MoveInfo->get_moveDirection());
}

TEST_F(Modules, SubmitGoesBeforeCancelAndAUsedUpdateStopsNavigation)
{
    GameObject* selected = Make("selected");
    auto* recorder = Add<UITestScripts::Recorder>(selected);
    m_Events->SetSelection(selected);
    // Drops anything the selection change logged.
    TakeLog();
    m_Input->PressButton(Text("Submit"));
    m_Input->PressButton(Text("Cancel"));
    Frame();
    // Submit and Cancel pressed in one frame are both delivered, since neither was marked used.
    EXPECT_EQ((Strings{"selected:SelectedUpdate", "selected:Submit", "selected:Cancel"}),
              Only(TakeLog(), {"SelectedUpdate", "Submit", "Cancel", "Move"}));

    // The selected-update marked used: no move, submit or cancel in that frame.
    recorder->m_MarkUsed = true;
    m_Input->PressButton(Text("Submit"));
    // Without this push a missing Move would prove nothing; now the used update is what holds it
    // back.
    m_Input->SetAxis(Text("Horizontal"), 1.0F);
    At(20.0F);
    Frame();
    EXPECT_EQ((Strings{"selected:SelectedUpdate"}), Only(TakeLog(), {"SelectedUpdate", "Submit", "Cancel", "Move"}));
}
} // namespace InputModulesTests

namespace InputModulesTests
{
TEST_F(Modules, DeactivationSendsExitForEveryHoverChainAndClearsTheSelection)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    Add<UITestScripts::Recorder>(parent);
    Add<UITestScripts::Recorder>(child);
    Under(child);
    Frame();
    m_Events->SetSelection(child);
    TakeLog();
    m_Events->set_enabled(false);
    // The hover chain is left from the child upward before the selection is cleared, so Deselect
    // comes last.
    EXPECT_EQ((Strings{"child:PointerExit", "parent:PointerExit", "child:Deselect"}),
              Only(TakeLog(), {"PointerExit", "Deselect"}));
    EXPECT_EQ(nullptr, m_Events->get_selectedObject());
    // Deactivation also empties the pointer map, so a later activation starts with fresh payloads.
    EXPECT_EQ(nullptr, Mouse());
}

// The older module: where the platform has no touch, the left mouse button stands in for a finger.
class TouchModule : public UIFrameTest
{};

TEST_F(TouchModule, TheMouseStandsInForAFingerWithoutTouchSupport)
{
    GameObject* events = Make("events");
    Add<EventSystem>(events);
    auto* module = Add<OrvexEngine::EventSystems::TouchInputModule>(events);
    auto* raycaster = Add<UITestScripts::ListedRaycaster>(Make("raycaster"));
    GameObject* item = Make("item");
    Add<UITestScripts::Recorder>(item);
    raycaster->AddHit(item, 1.0F);

    m_Input->m_TouchSupported = false;
    // With no touch support the mouse stands in, yet the module still reports itself unsupported.
    // Forcing it active below is what lets it run in this test.
    EXPECT_TRUE(module->UsesMouseAsTouch());
    EXPECT_FALSE(module->IsSupported());
    module->set_forceModuleActive(true);
    Frame();
    TakeLog();
    m_Input->PressMouseButton(0);
    Frame();
    m_Input->ReleaseMouseButton(0);
    Frame();
    // Enter comes with the press and exit with the release, as for a finger that touches and
    // lifts, although the item lies under the pointer throughout. PrepareDrag is left out of the
    // filter.
    EXPECT_EQ((Strings{"item:PointerEnter", "item:PointerDown", "item:PointerUp", "item:Click", "item:PointerExit"}),
              Only(TakeLog(), {"PointerEnter", "PointerDown", "PointerUp", "Click", "PointerExit"}));
    EXPECT_NE(std::string::npos, module->ToString()->ToUTF8().find("faked from the mouse"));
}
} // namespace InputModulesTests

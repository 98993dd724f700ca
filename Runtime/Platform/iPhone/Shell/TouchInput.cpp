/*
 * Turns the system's touch reports into one steady list per input frame. ProcessTouches merges
 * reports into the live slots as they arrive. UpdateTouchesForFrame then settles the slots that
 * had no report, copies the used ones to the frame table, raises the input frame number and frees
 * the finished slots. The touch getters and the mouse emulation read the frame table, so later
 * reports do not change a frame under way. Comparing a slot's frame with the input frame number
 * tells whether its record already belongs to the current frame. Both tables retain the touches
 * they hold.
 */
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"

#include "Platform/UIKit/Touch.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Managers/GUIEventManager.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Platform/iPhone/Shell/DeviceInfo.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"
#include "Runtime/PlayerInterface/ScreenManager.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace TouchInputDetail
{
// One tracked touch. Both tables use the type: a live slot changes with the reports, while a frame
// entry is a copy that stands until the next frame update or clear.
struct TouchSlot
{
    TouchRecord record;
    // Retained while the slot tracks it; null when the slot is free.
    Touch* systemTouch;
    // The input frame of the last update.
    UInt32 frame;
    // The system's time of the last report. Kept as a double: uptimes of days would leave a float
    // too coarse for the time between two reports.
    double timestamp;
    // 0, or the end phase that came in the frame the touch began.
    int pendingPhase;
};

// The index is also the finger id, so a touch stays in its slot until it has finished; slots are
// not moved together to close gaps.
TouchSlot s_Live[kMaxTrackedTouches];
// One past the highest slot in use, not a number of touches: with slots 0 and 2 taken it is 3, and
// loops up to it must expect the free slot 1.
int s_LiveCount = 0;
// Packed without gaps, so an index here is not a finger id.
TouchSlot s_Frame[kMaxTrackedTouches];
int s_FrameCount = 0;
// Sensor handlers on other threads read it.
std::atomic<UInt32> s_InputFrame{1};
// Wheel notches reported since the frame's input was read: the window system's events are read
// after a frame's scripts ran, just before the frame ends and clears its scroll delta, so they
// join the next frame's.
Vector2f s_PendingScroll;

// Views are compared by address and are not retained here; an entry stays until
// ResetViewTouchProcessing removes it.
std::set<View*> s_IgnoredViews;
std::set<View*> s_RedirectedViews;
View* s_MainGameView = nullptr;
bool s_ForceTouchAsked = false;
bool s_ForceTouchAvailable = false;

// Mouse emulation's memory of the previous frame.
unsigned s_PreviousButtonCount = 0;
Vector2f s_PreviousMousePosition;
bool s_PreviousGUIButtons[2] = {false, false};

bool IsEndPhase(int phase)
{
    return phase == Touch::kEnded || phase == Touch::kCancelled;
}

// Retains the new touch before releasing the old one, so a slot that is given the touch it already
// holds does not let it die in between. Null frees the slot.
void SetSystemTouch(TouchSlot& slot, Touch* touch)
{
    if (touch != nullptr)
        touch->Retain();
    if (slot.systemTouch != nullptr)
        slot.systemTouch->Release();
    slot.systemTouch = touch;
}

// Starts the record for a new frame. The finger id, the positions and the timestamp keep their
// values; the timestamp must, because the next time difference is measured from it. A pressure of
// 1 out of 1 is what a touch without force data reports.
void ResetSlotForFrame(TouchSlot& slot, int phase)
{
    TouchRecord& record = slot.record;
    record.deltaPosition = Vector2f(0.0F, 0.0F);
    record.deltaTime = 0.0F;
    record.tapCount = 0;
    record.phase = phase;
    slot.pendingPhase = 0;
    record.pressure = 1.0F;
    record.maximumPossiblePressure = 1.0F;
    record.altitudeAngle = 0.0F;
    record.azimuthAngle = 0.0F;
}

// The first live slot that tracks the touch and has not finished.
int FindTrackingSlot(const Touch* touch)
{
    for (int i = 0; i < s_LiveCount; ++i)
    {
        const TouchSlot& slot = s_Live[i];
        if (slot.systemTouch != touch)
            continue;
        // If the slot was last updated in an earlier frame, only a held-back end rules it out; in
        // the current frame the record's own phase counts too. Finished slots are passed over, so
        // a new touch reported through the same object gets a slot of its own.
        if (slot.frame < s_InputFrame ? !IsEndPhase(slot.pendingPhase)
                                      : !IsEndPhase(slot.record.phase) && !IsEndPhase(slot.pendingPhase))
            return i;
    }
    return -1;
}

// Takes the lowest free slot, so finger ids are reused from the bottom: with 0 and 2 in use, the
// next touch becomes finger 1. Returns -1 when every slot is taken.
int TakeFreeSlot(Touch* touch)
{
    for (int i = 0; i < kMaxTrackedTouches; ++i)
    {
        if (s_Live[i].systemTouch != nullptr)
            continue;
        SetSystemTouch(s_Live[i], touch);
        s_LiveCount = std::max(s_LiveCount, i + 1);
        return i;
    }
    return -1;
}

// Asks the main game view once and keeps the answer until SetMainGameView is called; without a
// view the kept answer is false.
bool IsForceTouchAvailable()
{
    if (!s_ForceTouchAsked)
    {
        s_ForceTouchAsked = true;
        s_ForceTouchAvailable = s_MainGameView != nullptr && s_MainGameView->IsForceTouchAvailable();
    }
    return s_ForceTouchAvailable;
}

// Merges one report into its slot. Several reports may come within one frame, so movement and time
// add up, while position, radius and tap count take the latest values.
void UpdateSlotFromTouch(TouchSlot& slot, Touch& touch)
{
    TouchRecord& record = slot.record;
    const int phase = touch.GetPhase();
    // A begin and the first report of a new frame both start the record afresh. Later reports of
    // the same frame only adjust the phase: a move replaces Stationary but leaves Began in place,
    // so the begin is not lost.
    if (phase == Touch::kBegan)
    {
        // Set before the time difference is added below, so a touch that begins has a deltaTime of
        // 0.
        slot.timestamp = touch.GetTimestamp();
        ResetSlotForFrame(slot, Touch::kBegan);
    }
    else if (slot.frame < s_InputFrame)
        ResetSlotForFrame(slot, phase);
    else if (IsEndPhase(phase))
    {
        // An end in the frame the touch began waits for the next frame: scripts see it begin first.
        if (record.phase == Touch::kBegan)
            slot.pendingPhase = phase;
        else
            record.phase = phase;
    }
    else if (phase == Touch::kMoved && record.phase == Touch::kStationary)
        record.phase = Touch::kMoved;

    View* view = touch.GetView();
    // Swapped before the locations are read, so that both the reading and the conversion to the
    // screen use the main view's coordinates.
    if (view != nullptr && s_RedirectedViews.count(view) != 0 && s_MainGameView != nullptr)
        view = s_MainGameView;
    record.type = touch.GetType();

    // All three must hold. Otherwise the two angles keep the 0 given by ResetSlotForFrame.
    const bool precise = IsPreciseTouchBuildOptionOn() && IsStylusCapableModel() && touch.GetType() == Touch::kStylus;
    Point location;
    Point previous;
    if (precise)
    {
        location = touch.PreciseLocationInView(view);
        previous = touch.PrecisePreviousLocationInView(view);
        record.azimuthAngle = touch.GetAzimuthAngle(view);
        record.altitudeAngle = touch.GetAltitudeAngle();
    }
    else
    {
        location = touch.LocationInView(view);
        previous = touch.PreviousLocationInView(view);
    }
    record.rawPosition = Vector2f(location.x, location.y);
    // Without a view there is no size to scale by: the screen position stays as it was and no
    // movement is added.
    if (view != nullptr)
    {
        record.position = ConvertViewPointToScreen(location, *view);
        const Vector2f from = ConvertViewPointToScreen(previous, *view);
        // Two reports in one frame, from 10 to 14 and from 14 to 20, give 4 + 6 = 10.
        record.deltaPosition.x += record.position.x - from.x;
        record.deltaPosition.y += record.position.y - from.y;
    }
    record.radius = touch.GetMajorRadius();
    record.radiusVariance = touch.GetMajorRadiusTolerance();
    record.tapCount = touch.GetTapCount();

    // For a touch that begins at 5.000 seconds, further reports at 5.008 and 5.016 in the same
    // frame add up to 0.016. A report older than the last one adds 0.
    record.deltaTime += float(std::max(0.0, touch.GetTimestamp() - slot.timestamp));
    slot.timestamp = touch.GetTimestamp();
    slot.frame = s_InputFrame;

    // For other touches the pressure stays at the 1 out of 1 set by the reset.
    if (touch.GetType() == Touch::kStylus || IsForceTouchAvailable())
    {
        record.pressure = touch.GetForce();
        record.maximumPossiblePressure = touch.GetMaximumPossibleForce();
    }
    record.deltaTime = std::max(record.deltaTime, 0.0F);
    slot.timestamp = std::max(slot.timestamp, 0.0);
}

void LogTouchError(const char* message)
{
    LogEntryToConsole(message, 0, "", 0, kError);
}

float ScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? float(screen->GetHeight()) : 0.0F;
}

// Fills both tables while the program starts. Its one object is defined after the tables, so its
// constructor runs after their own initialisation. Reports do not change the finger ids set here.
struct TouchTablesInitializer
{
    TouchTablesInitializer()
    {
        for (int i = 0; i < kMaxTrackedTouches; ++i)
        {
            s_Live[i] = TouchSlot{};
            s_Live[i].record.fingerId = i;
            s_Live[i].record.phase = Touch::kCancelled;
            s_Frame[i] = TouchSlot{};
        }
    }
};
TouchTablesInitializer s_TouchTablesInitializer;
} // namespace TouchInputDetail

// Takes one system event and may run several times between two frame updates. The changed touches
// are merged first, so the search for lost touches below already sees the ends that came with this
// event.
void ProcessTouches(const std::vector<Touch*>& changedTouches, const TouchEvent& event)
{
    using namespace TouchInputDetail;
    for (Touch* touch : changedTouches)
    {
        if (touch == nullptr || s_IgnoredViews.count(touch->GetView()) != 0)
            continue;
        int index = FindTrackingSlot(touch);
        if (index < 0)
            index = TakeFreeSlot(touch);
        if (index < 0)
        {
            // Only this report is dropped: the next one for the same touch looks for a free slot
            // again.
            LogTouchError("Out of free touches!");
            continue;
        }
        UpdateSlotFromTouch(s_Live[index], *touch);
    }

    // A touch the system forgot to end is no longer in the event's complete set.
    for (int i = 0; i < s_LiveCount; ++i)
    {
        TouchSlot& slot = s_Live[i];
        if (slot.systemTouch == nullptr || IsEndPhase(slot.record.phase) || IsEndPhase(slot.pendingPhase) ||
            event.Contains(slot.systemTouch))
            continue;
        // The slot's frame number stays as it is. UpdateTouchesForFrame leaves a record with an
        // end phase alone, copies it as cancelled and then frees the slot.
        slot.record.phase = Touch::kCancelled;
        LogTouchError("Stale touch detected!");
    }
}

// Closes the input frame, and the order matters: silent slots are settled, then the used slots are
// copied, and after that the finished ones are freed. Scripts thus see a touch in its end phase
// for one frame.
void UpdateTouchesForFrame()
{
    using namespace TouchInputDetail;
    // Without this, entries beyond the new count would keep their touches retained.
    for (int i = 0; i < s_FrameCount; ++i)
        SetSystemTouch(s_Frame[i], nullptr);
    s_FrameCount = 0;
    // The number moves on even without touches, as the acceleration list also goes by it.
    if (s_LiveCount == 0)
        ++s_InputFrame;
    else
    {
        const UInt32 frame = s_InputFrame;
        for (int i = 0; i < s_LiveCount; ++i)
        {
            TouchSlot& slot = s_Live[i];
            // A slot with a report in this frame is already up to date, and a touch cancelled as
            // stale must keep that phase.
            if (slot.frame >= frame || slot.systemTouch == nullptr || IsEndPhase(slot.record.phase))
                continue;
            // A tap that begins and ends in frame 5 is copied as Began. In frame 6 its slot still
            // says 5, so the held-back end becomes its phase; it is copied once more and freed
            // when the number goes to 7.
            if (IsEndPhase(slot.pendingPhase))
            {
                slot.record.phase = slot.pendingPhase;
                slot.pendingPhase = 0;
            }
            else
                slot.record.phase = Touch::kStationary;
            slot.record.deltaPosition = Vector2f(0.0F, 0.0F);
            slot.frame = frame;
        }
        for (int i = 0; i < s_LiveCount; ++i)
        {
            const TouchSlot& slot = s_Live[i];
            if (slot.systemTouch == nullptr)
                continue;
            TouchSlot& entry = s_Frame[s_FrameCount++];
            entry.record = slot.record;
            entry.frame = slot.frame;
            entry.timestamp = slot.timestamp;
            entry.pendingPhase = slot.pendingPhase;
            // The entry needs a reference of its own, as the live slot may give up its touch a few
            // lines below.
            SetSystemTouch(entry, slot.systemTouch);
        }
        ++s_InputFrame;
        for (int i = 0; i < s_LiveCount; ++i)
        {
            TouchSlot& slot = s_Live[i];
            // The number has just been raised, so slots settled in this frame pass the first test.
            // A touch with a held-back end stays, because its record still says Began.
            if (slot.frame < s_InputFrame && (slot.systemTouch == nullptr || IsEndPhase(slot.record.phase)))
                SetSystemTouch(slot, nullptr);
        }
    }
    s_LiveCount = 0;
    // Searched from the top, because freed slots can leave gaps: when slot 0 is freed and slot 1
    // is still held, the count stays 2.
    for (int i = kMaxTrackedTouches - 1; i >= 0; --i)
    {
        if (s_Live[i].systemTouch != nullptr)
        {
            s_LiveCount = i + 1;
            break;
        }
    }
    // Comes after the copy, as the emulation counts and averages the entries of the frame table.
    EmulateMouseFromTouches(0);
    GetShellServices().UpdateGameControllers();
}

int GetTouchCount()
{
    return TouchInputDetail::s_FrameCount;
}

// The index counts frame entries: with fingers 0 and 2 down, index 1 gives finger 2. Out of range
// returns false and leaves the record unchanged.
bool GetTouchRecord(int index, TouchRecord& record)
{
    using namespace TouchInputDetail;
    if (index < 0 || index >= s_FrameCount)
        return false;
    record = s_Frame[index].record;
    return true;
}

// Touches in their end phase do not count, so an emulated button is let go in the very frame that
// reports the end.
int CountActiveDirectTouches()
{
    using namespace TouchInputDetail;
    int count = 0;
    for (int i = 0; i < s_FrameCount; ++i)
    {
        const TouchRecord& record = s_Frame[i].record;
        if (s_Frame[i].systemTouch != nullptr && !IsEndPhase(record.phase) && record.type != Touch::kIndirect)
            ++count;
    }
    return count;
}

void ClearTouches()
{
    using namespace TouchInputDetail;
    for (int i = 0; i < s_FrameCount; ++i)
        SetSystemTouch(s_Frame[i], nullptr);
    s_FrameCount = 0;
    // Every slot, not only those below the live count: a touch never stays retained.
    for (int i = 0; i < kMaxTrackedTouches; ++i)
    {
        TouchSlot& slot = s_Live[i];
        slot.record.fingerId = i;
        SetSystemTouch(slot, nullptr);
        // Lower than the frame numbers in use, which start at 1, so the next report in this slot
        // counts as the first of a new frame and resets the record.
        slot.frame = 0;
        slot.record.phase = Touch::kCancelled;
        slot.pendingPhase = 0;
    }
    s_LiveCount = 0;
}

void SetViewTouchProcessing(View* view, int mode)
{
    using namespace TouchInputDetail;
    // Leaves both sets first, so a view is in one of them at most. Any mode but 0 and 1 therefore
    // puts the view back to normal handling.
    ResetViewTouchProcessing(view);
    if (mode == 0)
        s_IgnoredViews.insert(view);
    else if (mode == 1)
        s_RedirectedViews.insert(view);
}

void ResetViewTouchProcessing(View* view)
{
    TouchInputDetail::s_IgnoredViews.erase(view);
    TouchInputDetail::s_RedirectedViews.erase(view);
}

void SetMainGameView(View* view)
{
    TouchInputDetail::s_MainGameView = view;
    // The kept answer came from the previous view, so the new one is asked when it is next needed.
    TouchInputDetail::s_ForceTouchAsked = false;
}

View* GetMainGameView()
{
    return TouchInputDetail::s_MainGameView;
}

// Scales the point from the view's size to the screen's and turns y round, as the view counts it
// from the top and the screen from the bottom. In a 320 by 480 view on a 640 by 960 screen, (80,
// 120) becomes (160, 720). Without a screen manager the result is the origin.
Vector2f ConvertViewPointToScreen(const Point& point, const View& view)
{
    const Rect& bounds = view.GetBounds();
    ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen != nullptr ? float(screen->GetWidth()) : 0.0F;
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0F;
    // A view without size reports its touches at the screen's origin rather than at infinity.
    const float x = bounds.width != 0.0F ? point.x / bounds.width * width : 0.0F;
    const float y = bounds.height != 0.0F ? height * (1.0F - point.y / bounds.height) : 0.0F;
    return Vector2f(x, y);
}

UInt32 GetInputFrameNumber()
{
    return TouchInputDetail::s_InputFrame.load();
}

void SetInputFrameNumber(UInt32 frame)
{
    TouchInputDetail::s_InputFrame = frame;
}

// Plays the mouse from the frame table: the number of active direct touches gives the held
// buttons, and the touch positions give the pointer. The input manager is brought up to date
// first, because the GUI events at the end are built from what it then holds.
void EmulateMouseFromTouches(int displayIndex)
{
    using namespace TouchInputDetail;
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    bool down[3] = {false, false, false};
    unsigned count = 0;
    for (int button = 0; button < 3; ++button)
    {
        count = unsigned(CountActiveDirectTouches());
        // Button n is held while more than n touches are active, so two touches hold buttons 0 and
        // 1. Filled before the simulation setting is checked, because the GUI events below use it
        // either way.
        down[button] = unsigned(button) < count;
        if (!input->GetSimulateMouseWithTouches())
            continue;
        // A release only for a button held in the previous frame.
        if (down[button])
            input->SetKeyState(kFirstMouseButtonKey + button, true);
        else if (unsigned(button) < s_PreviousButtonCount)
            input->SetKeyState(kFirstMouseButtonKey + button, false);
    }
    // With 2 touches in the last frame and 1 now, button 1 was released above (1 < 2), button 0 is
    // still held and button 2 got no release.
    s_PreviousButtonCount = count;

    const int touches = GetTouchCount();
    // Touches in their end phase are still in the table, so the pointer has a position in the
    // frame of the release. With an empty table the last position stays.
    if (touches > 0)
    {
        Vector2f sum;
        for (int i = 0; i < touches; ++i)
        {
            const TouchRecord& record = s_Frame[i].record;
            if (record.type == Touch::kIndirect)
                continue;
            sum.x += record.position.x;
            sum.y += record.position.y;
        }
        const float scale = 1.0F / float(touches);
        const Vector2f position(sum.x * scale, sum.y * scale);
        input->SetMousePosition(position);
        input->SetMouseDelta(Vector2f(position.x - s_PreviousMousePosition.x, position.y - s_PreviousMousePosition.y));
        input->SetMouseScrollDelta(Vector2f(0.0F, 0.0F));
        s_PreviousMousePosition = position;
    }
    // Must follow the touches, which set the scroll delta to zero: added before them, the notches
    // would be lost.
    if (s_PendingScroll.x != 0.0F || s_PendingScroll.y != 0.0F)
    {
        const Vector2f delta = input->GetMouseScrollDelta();
        input->SetMouseScrollDelta(Vector2f(delta.x + s_PendingScroll.x, delta.y + s_PendingScroll.y));
        s_PendingScroll = Vector2f();
    }

    PointerEmulationFrame frame;
    frame.pointerPosition = input->GetMousePosition();
    frame.pointerDelta = input->GetMouseDelta();
    frame.scrollDelta = input->GetMouseScrollDelta();
    frame.screenHeight = ScreenHeight();
    const int active = CountActiveDirectTouches();
    for (int i = 0; i < active && i < s_FrameCount; ++i)
        frame.tapCount = std::max(frame.tapCount, int(s_Frame[i].record.tapCount));
    for (int button = 0; button < 2; ++button)
    {
        // The old state is read before it is overwritten below; the two flags together tell a
        // press from a release.
        frame.wasHeld[button] = s_PreviousGUIButtons[button];
        frame.isHeld[button] = down[button];
        s_PreviousGUIButtons[button] = down[button];
    }
    (void)displayIndex;
    QueueEmulatedPointerEvents(GetGUIEventManager(), frame);
}

bool IsMousePresent()
{
    return false;
}

// Forgets the previous frame's buttons and position and the waiting wheel notches. It sends no key
// changes to the input manager.
void ResetMouseEmulation()
{
    using namespace TouchInputDetail;
    s_PreviousButtonCount = 0;
    s_PreviousMousePosition = Vector2f();
    s_PreviousGUIButtons[0] = false;
    s_PreviousGUIButtons[1] = false;
    s_PendingScroll = Vector2f();
}

void AddMouseScroll(float x, float y)
{
    using namespace TouchInputDetail;
    // Reports add up until the next frame takes them: (0, 1) and (0, 2) become (0, 3).
    s_PendingScroll = Vector2f(s_PendingScroll.x + x, s_PendingScroll.y + y);
}

#pragma once
// The touch screen as the engine sees it. The main game view hands every touch callback to
// ProcessTouches, which may run several times between two frames; once per frame, before the
// player loop, UpdateTouchesForFrame turns the tracked touches into the frame's touch list that
// scripts read (GetTouchCount, GetTouchRecord) and from which the mouse is emulated
// (EmulateMouseFromTouches).
//
// Each tracked touch keeps a slot of a fixed table of 128; the slot's index is the touch's finger
// id for as long as it is down, and ids are reused from the lowest free slot. A touch that begins
// and ends between two frames is still listed as began in one frame and as ended in the next; a
// touch is listed with its end phase in exactly one frame. Movement and time add up within a frame.
// Other views may hide their touches from the engine or report them in the game view's
// coordinates (SetViewTouchProcessing).
//
// Main thread only; the tables are process-wide.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Vector2.h"

#include <vector>

class Touch;
class TouchEvent;
class View;
struct Point;

// One touch of a frame, as scripts receive it (copied unchanged into the script value).
struct TouchRecord
{
    // The slot's index, 0 to 127.
    SInt32 fingerId;
    // Screen pixels, origin bottom left.
    Vector2f position;
    // In the touched view's own points, origin top left.
    Vector2f rawPosition;
    // Movement of position since the last frame.
    Vector2f deltaPosition;
    // Seconds covered by the frame's reports, never negative.
    float deltaTime;
    SInt32 tapCount;
    // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
    SInt32 phase;
    // 0 direct, 1 indirect, 2 stylus.
    SInt32 type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(TouchRecord) == 68, "scripts copy the touch record as 68 bytes");

enum
{
    kMaxTrackedTouches = 128,
};

// A touch callback of the main game view (began, moved, ended or cancelled alike): the changed
// touches and the event's complete set. Touches on ignored views are skipped; more than 128 touches
// log "Out of free touches!"; a tracked touch missing from the complete set is cancelled and logs
// "Stale touch detected!".
void ProcessTouches(const std::vector<Touch*>& changedTouches, const TouchEvent& event);
// The frame's step: builds the frame's touch list, advances the input frame number, frees finished
// slots, then emulates the mouse on display 0 and steps the shell's game controllers.
void UpdateTouchesForFrame();
int GetTouchCount();
// Copies the record of the frame's list; false for an index outside the list.
bool GetTouchRecord(int index, TouchRecord& record);
// Records of the frame's list still down (neither ended nor cancelled) and not indirect.
int CountActiveDirectTouches();
// Forgets every touch (graphics start, player clean-up).
void ClearTouches();

// Mode 0 hides the view's touches from the engine, mode 1 reports them in the main game view's
// coordinates; any other mode (and ResetViewTouchProcessing) does neither. A view must be reset
// before it is destroyed.
void SetViewTouchProcessing(View* view, int mode);
void ResetViewTouchProcessing(View* view);

// The main game view: redirected touches are reported in its coordinates, and its force-touch
// ability decides whether touches report their force. Null until the shell sets it.
void SetMainGameView(View* view);
View* GetMainGameView();

// A point of the view in screen pixels, origin bottom left (the screen manager's size).
Vector2f ConvertViewPointToScreen(const Point& point, const View& view);

// The input frame number: 1 after ResetInputState, one more after each frame's touch step.
UInt32 GetInputFrameNumber();
void SetInputFrameNumber(UInt32 frame);

// The mouse of the frame's touches: keys "mouse 0" to "mouse 2" held for one, two or three touches
// down, the pointer at their mean position, and the GUI's mouse events for buttons 0 and 1.
void EmulateMouseFromTouches(int displayIndex);
// No mouse on this platform.
bool IsMousePresent();
// Forgets the previous frame's buttons and pointer (tests).
void ResetMouseEmulation();
// Adds wheel notches to the scroll delta of the next frame whose input is read (the input manager
// clears a frame's delta at its end, after the window system's events were read).
void AddMouseScroll(float x, float y);

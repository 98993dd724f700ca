#pragma once
// GUIEventManager: the process-wide first-in, first-out queue of input events. The platform's
// input step fills it before each frame (QueueEmulatedPointerEvents for touches), the GUI's event
// stage delivers the events and removes those it used, scripts may pop the rest, and the player
// loop empties it at the end of every frame: nothing survives from one frame to the next. Main
// thread only.
//   GetGUIEventManager().QueueEvent(event);
//   InputEvent next;
//   while (GetGUIEventManager().PopEvent(next)) ...

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Objects/Managers/InputEvent.h"

#include <deque>

class GUIEventManager
{
public:
    // Appends a copy, unless the type is kIgnore or kPointerButtonFiltered.
    void QueueEvent(const InputEvent& event);
    // Empty: false, `out` unchanged. Otherwise the front event is assigned to `out` and removed.
    bool PopEvent(InputEvent& out);
    int GetCount() const { return int(m_Events.size()); }
    // The event at the position from the front (0 the oldest); the position must be below the count.
    InputEvent& GetEventAt(int index);
    // Removes the event at the position; later events move forward. A position out of range is
    // ignored.
    void RemoveEventAt(int index);
    // The most recently queued event of the display, or null.
    InputEvent* FindLastEventForDisplay(int displayIndex);
    void Clear() { m_Events.clear(); }

private:
    std::deque<InputEvent, LabelledAllocator<InputEvent, kMemInput>> m_Events;
};

// Created when the runtime initialises, destroyed with its events at runtime cleanup.
GUIEventManager& GetGUIEventManager();

// One frame of the touch screen seen as a pointer: button 0 is held while at least one touch is
// down, button 1 while at least two are. Positions and deltas are the input manager's (y upwards).
struct PointerEmulationFrame
{
    Vector2f pointerPosition;
    Vector2f pointerDelta;
    Vector2f scrollDelta;
    float screenHeight = 0.0F;
    bool wasHeld[2] = {false, false};
    bool isHeld[2] = {false, false};
    // The largest tap count among the current touches.
    int tapCount = 0;
};

// Queues the frame's pointer events for display 0, in order: a move (or a drag of the button held
// on both frames) when the pointer or the scroll moved; then a press or release of button 0; then
// of button 1. Each release is followed by a release far away (at the largest finite float), so
// that no control stays under the lifted pointer.
void QueueEmulatedPointerEvents(GUIEventManager& queue, const PointerEmulationFrame& frame);

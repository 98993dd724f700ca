#pragma once
// InputEvent: the record in which one pointer, keyboard or GUI event travels from the platform to
// the immediate-mode GUI and to scripts. It is a value: copies own their command name, so the
// event queue, the GUI and scripts each hold their own.
//
// Positions are pixels from the top-left corner of the display (y downwards); the pointer delta
// keeps the input manager's orientation (y upwards).

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Vector2.h"

struct InputEvent
{
    enum Type : int
    {
        kMouseDown = 0,
        kMouseUp = 1,
        // Pointer moved with no button held; the GUI never handles it.
        kMouseMove = 2,
        // A button held on this frame and the previous one.
        kMouseDrag = 3,
        kKeyDown = 4,
        kRepaint = 7,
        kLayout = 8,
        // A freshly constructed event; the queue refuses it.
        kIgnore = 11,
        // A control or a script consumed the event.
        kUsed = 12,
        // Another pointer-button type the GUI filters with the others; the queue refuses it.
        kPointerButtonFiltered = 16,
    };

    enum Modifiers : int
    {
        kShift = 1 << 0,
    };

    // Type kIgnore on display 0, every number 0, no command name.
    InputEvent() : InputEvent(0) {}
    explicit InputEvent(int display);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Copies the text (null clears it).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int type;
    Vector2f mousePosition;
    Vector2f delta;
    // 0 the first pointer button, 1 the second.
    int button;
    int modifiers;
    float pressure;
    int clickCount;
    // The typed UTF-16 character, 0 for none.
    UInt16 character;
    UInt16 keyCode;
    // 0 to 7.
    int displayIndex;

private:
    // Owned; null when there is none.
    char* commandName;
};

#pragma once
// The window system's input as the touch screen and the hardware keyboard of the application.
//
// The pointer is a finger: pressing the first button puts finger 0 down on the view of the window
// at the pointer, moving drags it, releasing lifts it. With Ctrl held when the button goes down a
// second finger (1) comes down mirrored through the view's centre and mirrors every move, so that
// dragging pinches (towards the centre) or spreads (away from it). Keys are reported by the
// engine's key names.
//
// Positions are the window's pixels; the view's content scale turns them into points. Main thread
// only.

#include <string>
#include <vector>

class Layer;
class View;

// The view whose layer this is, or null (for code that cannot see the views' header beside Xlib's).
View* ViewOfLayer(const Layer* layer);

class PointerTouches
{
public:
    void Press(View* view, float pixelX, float pixelY, bool secondFinger, double time);
    void Motion(float pixelX, float pixelY, double time);
    void Release(float pixelX, float pixelY, double time);
    // The fingers are cancelled (the window went away or lost the pointer).
    void Cancel(double time);
    // Forgets the fingers without a report (their view is gone).
    void Forget();
    bool IsDown() const { return m_View != nullptr; }
    View* GetView() const { return m_View; }
    bool HasSecondFinger() const { return m_SecondFinger; }

    // The process's pointer.
    static PointerTouches& Get();

private:
    void Send(int phase, float pixelX, float pixelY, double time);

    View* m_View = nullptr;
    bool m_SecondFinger = false;
};

// The keys held down in the window. A window that loses the keyboard's focus hears no more of its
// keys: their releases go to the window that has it, so a key held across the change would stay
// down for good (a zoom key zooming on to the map's limit). The window lets go of them instead.
class HeldKeys
{
public:
    // A key went down or up (the engine's key name; an empty one is no key).
    void Note(const char* keyName, bool down);
    // Reports each held key released to the hardware keyboard, and forgets them.
    void ReleaseAll();
    bool IsEmpty() const { return m_Down.empty(); }

private:
    std::vector<std::string> m_Down;
};

// The engine's key name of an X keysym's name ("Left" -> "left", "Shift_L" -> "left shift",
// "a" -> "a", "A" -> "a", "F5" -> "f5"); empty for keys the engine has no name for.
const char* KeyNameOfKeysym(const char* keysymName);
// The printable characters of what the window system says a key press types (Latin-1 bytes), as
// UTF-8: control characters (below 0x20, 0x7f to 0x9f) are keys, not text, and are left out.
std::string TypedTextOfLatin1(const char* bytes, int count);

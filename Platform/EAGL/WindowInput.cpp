/*
 * Turns window-system input into what the engine understands: pointer positions become changes
 * delivered to the touch screen, and X keysym names become engine key names. A pointer gesture
 * runs from Press through Motion to Release or Cancel, with the view kept in between, and these
 * steps share Send, which converts pixels to points. A kept view is also the sign that a finger is
 * down, so calls outside a gesture do nothing. The key functions keep no state except for
 * HeldKeys, which remembers pressed names until they are released.
 */
#include "Platform/EAGL/WindowInput.h"

#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/Touch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace WindowInputDetail
{
// One row of the table KeyNameOfKeysym searches from top to bottom, by exact and case-sensitive
// comparison.
struct KeysymName
{
    const char* keysym;
    const char* key;
};

// clang-format off
const KeysymName kKeysymNames[] = {
    {"BackSpace", "backspace"}, {"Tab", "tab"}, {"Return", "return"}, {"Escape", "escape"},
    {"space", "space"}, {"Delete", "delete"}, {"Pause", "pause"}, {"Clear", "clear"},
    {"Up", "up"}, {"Down", "down"}, {"Left", "left"}, {"Right", "right"},
    {"Insert", "insert"}, {"Home", "home"}, {"End", "end"}, {"Prior", "page up"}, {"Next", "page down"},
    {"Shift_L", "left shift"}, {"Shift_R", "right shift"}, {"Control_L", "left ctrl"},
    {"Control_R", "right ctrl"}, {"Alt_L", "left alt"}, {"Alt_R", "right alt"},
    {"Super_L", "left super"}, {"Super_R", "right super"}, {"ISO_Level3_Shift", "alt gr"},
    {"Caps_Lock", "caps lock"}, {"Num_Lock", "numlock"}, {"Scroll_Lock", "scroll lock"},
    {"Menu", "menu"}, {"Print", "print screen"}, {"Help", "help"},
    {"KP_Enter", "enter"}, {"KP_Add", "[+]"}, {"KP_Subtract", "[-]"}, {"KP_Multiply", "[*]"},
    {"KP_Divide", "[/]"}, {"KP_Decimal", "[.]"}, {"KP_Equal", "equals"},
    {"minus", "-"}, {"plus", "+"}, {"equal", "="}, {"comma", ","}, {"period", "."}, {"slash", "/"},
    {"semicolon", ";"}, {"apostrophe", "'"}, {"bracketleft", "["}, {"bracketright", "]"},
    {"backslash", "\\"}, {"grave", "`"},
};
// clang-format on

const char* const kFunctionKeys[] = {"f1", "f2",  "f3",  "f4",  "f5",  "f6",  "f7", "f8",
                                     "f9", "f10", "f11", "f12", "f13", "f14", "f15"};
// One-character names: the character and its terminator.
struct SingleCharacterNames
{
    // Zeroed first, so the second byte of an entry is already its terminator once the constructor
    // has filled in the first.
    char names[128][2] = {};
    SingleCharacterNames()
    {
        for (int c = 0; c < 128; ++c)
            names[c][0] = char(c);
    }
};
// Lives as long as the process, so KeyNameOfKeysym can hand out pointers into it as it does with
// string literals.
const SingleCharacterNames kSingleCharacters;
const char* const kKeypadDigits[] = {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]"};
} // namespace WindowInputDetail

View* ViewOfLayer(const Layer* layer)
{
    return View::FromLayer(layer);
}

PointerTouches& PointerTouches::Get()
{
    static PointerTouches s_Pointer;
    return s_Pointer;
}

// Builds the change for finger 0 and, when the gesture has one, for finger 1, and delivers both in
// one call with the same phase and time. m_View must be set, since the scale and the bounds come
// from it.
void PointerTouches::Send(int phase, float pixelX, float pixelY, double time)
{
    const float scale = m_View->GetContentScaleFactor();
    const Point point{pixelX / scale, pixelY / scale};
    std::vector<TouchScreen::Change> changes;
    TouchScreen::Change first;
    first.finger = 0;
    first.phase = phase;
    first.point = point;
    first.view = m_View;
    changes.push_back(first);
    if (m_SecondFinger)
    {
        const Rect& bounds = m_View->GetBounds();
        TouchScreen::Change second = first;
        second.finger = 1;
        // Mirroring through the centre is twice the centre minus the point, and twice the centre
        // is 2 * origin + size. In a view of 100 x 200 points at the origin, (40, 50) gives (60,
        // 150).
        second.point = Point{2.0F * bounds.x + bounds.width - point.x, 2.0F * bounds.y + bounds.height - point.y};
        changes.push_back(second);
    }
    TouchScreen::Get().Deliver(changes, time);
}

void PointerTouches::Press(View* view, float pixelX, float pixelY, bool secondFinger, double time)
{
    // A press during a gesture is ignored, so the first view and the choice of a second finger
    // hold until the gesture ends.
    if (view == nullptr || m_View != nullptr)
        return;
    m_View = view;
    m_SecondFinger = secondFinger;
    Send(Touch::kBegan, pixelX, pixelY, time);
}

void PointerTouches::Motion(float pixelX, float pixelY, double time)
{
    if (m_View != nullptr)
        Send(Touch::kMoved, pixelX, pixelY, time);
}

void PointerTouches::Release(float pixelX, float pixelY, double time)
{
    if (m_View == nullptr)
        return;
    // Sent before the view is cleared, because Send still needs the view and the second finger's
    // flag.
    Send(Touch::kEnded, pixelX, pixelY, time);
    m_View = nullptr;
    m_SecondFinger = false;
}

// Ends the gesture without a pointer position from the caller: the last place of finger 0 is asked
// of the touch screen.
void PointerTouches::Cancel(double time)
{
    if (m_View == nullptr)
        return;
    const TouchScreen& screen = TouchScreen::Get();
    const Touch* touch = screen.FindFinger(0);
    const float scale = m_View->GetContentScaleFactor();
    Point point;
    if (touch != nullptr)
        point = touch->LocationInView(m_View);
    // Send divides by the content scale, so the point is multiplied back into pixels first.
    Send(Touch::kCancelled, point.x * scale, point.y * scale, time);
    m_View = nullptr;
    m_SecondFinger = false;
}

void PointerTouches::Forget()
{
    m_View = nullptr;
    m_SecondFinger = false;
}

const char* KeyNameOfKeysym(const char* keysymName)
{
    using namespace WindowInputDetail;
    if (keysymName == nullptr || keysymName[0] == '\0')
        return "";
    for (const KeysymName& entry : kKeysymNames)
    {
        if (std::strcmp(entry.keysym, keysymName) == 0)
            return entry.key;
    }
    // Names that the table does not list follow patterns: a single letter or digit, F with a
    // number, or KP_ with a digit.
    const size_t length = std::strlen(keysymName);
    if (length == 1)
    {
        const char c = keysymName[0];
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return kSingleCharacters.names[int(c)];
        if (c >= 'A' && c <= 'Z')
            return kSingleCharacters.names[int(c - 'A' + 'a')];
        return "";
    }
    if (keysymName[0] == 'F' && length <= 3)
    {
        // atoi gives 0 when no digits follow, which the range check turns away; "F16" is past the
        // last name and ends as an empty string.
        const int number = std::atoi(keysymName + 1);
        if (number >= 1 && number <= 15)
            return kFunctionKeys[number - 1];
    }
    if (length == 4 && std::strncmp(keysymName, "KP_", 3) == 0 && keysymName[3] >= '0' && keysymName[3] <= '9')
        return kKeypadDigits[keysymName[3] - '0'];
    return "";
}

std::string TypedTextOfLatin1(const char* bytes, int count)
{
    std::string text;
    for (int i = 0; bytes != nullptr && i < count; ++i)
    {
        // Taken as unsigned, since with a signed char the bytes from 0x80 up would be negative and
        // be dropped as control characters.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            continue;
        if (c < 0x80)
            text += char(c);
        else
        {
            // Latin-1 codes equal the Unicode code points, so two UTF-8 bytes are enough: 0xe9
            // becomes 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
            text += char(0xc0 | (c >> 6));
            text += char(0x80 | (c & 0x3f));
        }
    }
    return text;
}

void HeldKeys::Note(const char* keyName, bool down)
{
    if (keyName == nullptr || keyName[0] == '\0')
        return;
    // Looked up by text, so a repeated press adds no second entry and a release of a key that is
    // not held changes nothing.
    const auto held = std::find(m_Down.begin(), m_Down.end(), keyName);
    if (down && held == m_Down.end())
        m_Down.emplace_back(keyName);
    else if (!down && held != m_Down.end())
        m_Down.erase(held);
}

void HeldKeys::ReleaseAll()
{
    // Taken first: the handler may report keys of its own.
    std::vector<std::string> released;
    // The swap leaves m_Down empty, so keys noted by the handler go into a fresh list and do not
    // disturb the loop.
    released.swap(m_Down);
    for (const std::string& key : released)
        ReportHardwareKey(key.c_str(), false);
}

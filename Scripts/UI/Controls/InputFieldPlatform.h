#pragma once
// The device services the input field uses, reached by their internal-call names because the UI's
// assembly does not link the input, application and GUI faces: the platform value, the on-screen
// keyboard, the input method's composition, the clipboard and the GUI's queue of key events. Each
// call resolves its registered function on use; while none is registered the call answers as a
// platform without that service would (no keyboard, nothing composed, an empty clipboard, no
// queued events), so the field still edits in place.
//   if (InputFieldPlatform::KeyboardAvailable()) keyboard = InputFieldPlatform::OpenKeyboard(...);
//   Kestro::String* composing = InputFieldPlatform::CompositionString();   // never null

#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace OrvexEngine
{
// Defined by the keyboard face (Scripts/Engine/Input), which this library does not link.
struct TouchScreenKeyboard_InternalConstructorHelperArguments;
// The input face's enumeration (Scripts/Engine/Input/Input.h), declared here only so that its
// registered call is made through its own type.
enum class IMECompositionMode : std::int32_t;

namespace UI
{
// One key press from the GUI's queue: the fields the input field reads.
struct KeyPress
{
    std::int32_t m_RawType;
    std::int32_t m_Type;
    std::int32_t m_KeyCode;
    std::int32_t m_Modifiers;
    char16_t m_Character;
    Kestro::String* m_CommandName;
};

namespace InputFieldPlatform
{
// The engine's platform value (-1 when nobody answers).
std::int32_t Platform();
// Whether the platform has an on-screen keyboard (the platforms the keyboard face names).
bool KeyboardAvailable();
inline constexpr bool kTouchAvailable = true;

// A new keyboard showing the text; the layout value and flags are handed on as they are.
Kestro::Object* OpenKeyboard(Kestro::String* text, std::int32_t layout, bool autocorrection, bool multiline,
                             bool secure);
Kestro::String* KeyboardText(Kestro::Object* keyboard);
void SetKeyboardText(Kestro::Object* keyboard, Kestro::String* text);
bool KeyboardActive(Kestro::Object* keyboard);
void SetKeyboardActive(Kestro::Object* keyboard, bool active);
bool KeyboardDone(Kestro::Object* keyboard);
bool KeyboardCanceled(Kestro::Object* keyboard);
void SetKeyboardHideInput(bool hidden);

// The text the input method is composing; empty, never null, when nothing is composed.
Kestro::String* CompositionString();
// 0 auto, 1 on.
void SetCompositionMode(std::int32_t mode);
void SetCompositionCursor(Vector2 position);

Kestro::String* Clipboard();
void SetClipboard(Kestro::String* text);

// The screen's height in pixels (0 when nobody answers).
std::int32_t ScreenHeight();

// A GUI event object to pop queued events into (a plain object when the GUI is not loaded).
Kestro::Object* NewEventBuffer();
// The next queued GUI event into the buffer and its fields into the press; false when none.
bool PopEvent(Kestro::Object* buffer, KeyPress& press);
// The fields of a GUI event into the press; false for none.
bool ReadEvent(Kestro::Object* guiEvent, KeyPress& press);

// The names, for whoever registers stand-ins.
inline constexpr const char kPlatform[] = "OrvexEngine.Application::get_platform()";
inline constexpr const char kKeyboardConstruct[] =
    "OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
    "OrvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)";
inline constexpr const char kKeyboardGetText[] = "OrvexEngine.TouchScreenKeyboard::get_text()";
inline constexpr const char kKeyboardSetText[] = "OrvexEngine.TouchScreenKeyboard::set_text(System.String)";
inline constexpr const char kKeyboardGetActive[] = "OrvexEngine.TouchScreenKeyboard::get_active()";
inline constexpr const char kKeyboardSetActive[] = "OrvexEngine.TouchScreenKeyboard::set_active(System.Boolean)";
inline constexpr const char kKeyboardDone[] = "OrvexEngine.TouchScreenKeyboard::get_done()";
inline constexpr const char kKeyboardCanceled[] = "OrvexEngine.TouchScreenKeyboard::get_wasCanceled()";
inline constexpr const char kKeyboardHideInput[] = "OrvexEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)";
inline constexpr const char kCompositionString[] = "OrvexEngine.Input::get_compositionString()";
inline constexpr const char kCompositionMode[] =
    "OrvexEngine.Input::set_imeCompositionMode(OrvexEngine.IMECompositionMode)";
inline constexpr const char kCompositionCursor[] =
    "OrvexEngine.Input::INTERNAL_set_compositionCursorPos(OrvexEngine.Vector2&)";
inline constexpr const char kGetClipboard[] = "OrvexEngine.GUIUtility::get_systemCopyBuffer()";
inline constexpr const char kSetClipboard[] = "OrvexEngine.GUIUtility::set_systemCopyBuffer(System.String)";
inline constexpr const char kScreenHeight[] = "OrvexEngine.Screen::get_height()";
inline constexpr const char kPopEvent[] = "OrvexEngine.Event::PopEvent(OrvexEngine.Event)";
inline constexpr const char kEventRawType[] = "OrvexEngine.Event::get_rawType()";
inline constexpr const char kEventType[] = "OrvexEngine.Event::get_type()";
inline constexpr const char kEventKeyCode[] = "OrvexEngine.Event::get_keyCode()";
inline constexpr const char kEventModifiers[] = "OrvexEngine.Event::get_modifiers()";
inline constexpr const char kEventCharacter[] = "OrvexEngine.Event::get_character()";
inline constexpr const char kEventCommandName[] = "OrvexEngine.Event::get_commandName()";

// The keyboard construction record, as the keyboard face lays it out.
struct KeyboardArguments
{
    std::uint32_t keyboardType;
    std::uint32_t autocorrection;
    std::uint32_t multiline;
    std::uint32_t secure;
    std::uint32_t alert;
};

// The record's type as the keyboard face registers its constructor with it: the constructor is
// called through exactly that function type (a call through another type, even of a record laid
// out alike, is undefined and stops a sanitized player), and stand-ins register with it too.
using KeyboardRecord = ::OrvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;
using KeyboardConstructCall = void(Kestro::Object*, KeyboardRecord*, Kestro::String*, Kestro::String*);
inline KeyboardArguments* ArgumentsOf(KeyboardRecord* record)
{
    return reinterpret_cast<KeyboardArguments*>(record);
}
} // namespace InputFieldPlatform
} // namespace UI
} // namespace OrvexEngine

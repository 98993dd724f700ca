/*
 * Reaches the device services through internal calls looked up by name at each use, and keeps no
 * pointer or other state between calls. A setter whose call does not resolve does nothing, while a
 * getter answers an empty string, false, 0 or -1. Strings are made non-null in both directions, so
 * neither the field nor the engine's side is handed a null text from here. Key events come in two
 * steps: PopEvent moves one queued event into a buffer from NewEventBuffer, then ReadEvent copies
 * its fields into a KeyPress.
 */
#include "Scripts/UI/Controls/InputFieldPlatform.h"

#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"

namespace OrvexEngine
{
namespace UI
{
namespace InputFieldPlatform
{
namespace
{
// The registered function of the name as the C++ type the engine's side registers it with, or null.
template<typename F>
F* Registered(const char* signature)
{
    // The name says nothing about the C++ type, so this cast cannot be checked: F has to be
    // exactly the function type used at registration. A null result stays null through the cast,
    // and callers test for that before calling.
    return reinterpret_cast<F*>(Kestro::ResolveInternalCall(signature));
}

Kestro::String* EmptyText()
{
    return Kestro::String::New("");
}

Kestro::Object* NewOfClass(const char* name)
{
    Kestro::Class* klass = Kestro::FindClass(Kestro::GetImages(), "OrvexEngine", name);
    // An unknown class still yields an object, a plain one, so callers have something to hold and
    // pass on.
    if (klass == nullptr)
        return Kestro::Object::New(Kestro::ClassOf<Kestro::Object*>());
    return Kestro::Object::New(klass);
}
} // namespace

std::int32_t Platform()
{
    // Called through the type it is registered with: calling a function through another type is
    // undefined, even where the types are laid out alike.
    auto* call = Registered<RuntimePlatform()>(kPlatform);
    return call != nullptr ? static_cast<std::int32_t>(call()) : -1;
}

bool KeyboardAvailable()
{
    // The -1 of an unanswered Platform() falls to the default, so no keyboard is assumed there.
    switch (Platform())
    {
        case 8:
        case 11:
        case 21:
        case 22:
        case 23:
        case 27:
        case 30:
        case 31: return true;
        default: return false;
    }
}

Kestro::Object* OpenKeyboard(Kestro::String* text, std::int32_t layout, bool autocorrection, bool multiline,
                             bool secure)
{
    auto* construct = Registered<KeyboardConstructCall>(kKeyboardConstruct);
    // Checked before the object is made, so a failed lookup costs nothing. The null returned is
    // accepted by the other keyboard functions, which treat it as a keyboard with no text that is
    // neither active, done nor cancelled.
    if (construct == nullptr)
        return nullptr;
    Kestro::Object* keyboard = NewOfClass("TouchScreenKeyboard");
    // The flags are widened to 0 or 1 because the record's fields are all 32 bits wide. Layout 4
    // with only secure set gives {4, 0, 0, 1, 0}; the last field, alert, is always 0 here.
    KeyboardArguments arguments{static_cast<std::uint32_t>(layout), autocorrection ? 1U : 0U, multiline ? 1U : 0U,
                                secure ? 1U : 0U, 0U};
    // The record lives on this stack frame, so its address is good only for the duration of the
    // call.
    construct(keyboard, reinterpret_cast<KeyboardRecord*>(&arguments), text != nullptr ? text : EmptyText(),
              EmptyText());
    return keyboard;
}

Kestro::String* KeyboardText(Kestro::Object* keyboard)
{
    auto* call = Registered<Kestro::String*(Kestro::Object*)>(kKeyboardGetText);
    Kestro::String* text = call != nullptr && keyboard != nullptr ? call(keyboard) : nullptr;
    return text != nullptr ? text : EmptyText();
}

void SetKeyboardText(Kestro::Object* keyboard, Kestro::String* text)
{
    if (auto* call = Registered<void(Kestro::Object*, Kestro::String*)>(kKeyboardSetText); call && keyboard)
        call(keyboard, text != nullptr ? text : EmptyText());
}

bool KeyboardActive(Kestro::Object* keyboard)
{
    auto* call = Registered<bool(Kestro::Object*)>(kKeyboardGetActive);
    // The order matters: the keyboard is tested before the call is made. A null keyboard therefore
    // reads as inactive, just like a closed one.
    return call != nullptr && keyboard != nullptr && call(keyboard);
}

void SetKeyboardActive(Kestro::Object* keyboard, bool active)
{
    if (auto* call = Registered<void(Kestro::Object*, bool)>(kKeyboardSetActive); call && keyboard)
        call(keyboard, active);
}

bool KeyboardDone(Kestro::Object* keyboard)
{
    auto* call = Registered<bool(Kestro::Object*)>(kKeyboardDone);
    return call != nullptr && keyboard != nullptr && call(keyboard);
}

bool KeyboardCanceled(Kestro::Object* keyboard)
{
    auto* call = Registered<bool(Kestro::Object*)>(kKeyboardCanceled);
    return call != nullptr && keyboard != nullptr && call(keyboard);
}

void SetKeyboardHideInput(bool hidden)
{
    if (auto* call = Registered<void(bool)>(kKeyboardHideInput))
        call(hidden);
}

Kestro::String* CompositionString()
{
    auto* call = Registered<Kestro::String*()>(kCompositionString);
    Kestro::String* text = call != nullptr ? call() : nullptr;
    return text != nullptr ? text : EmptyText();
}

void SetCompositionMode(std::int32_t mode)
{
    // The enumeration has a 32-bit base, so the cast keeps the number as it is and only supplies
    // the registered parameter type.
    if (auto* call = Registered<void(IMECompositionMode)>(kCompositionMode))
        call(static_cast<IMECompositionMode>(mode));
}

void SetCompositionCursor(Vector2 position)
{
    // The address is that of this function's own by-value copy, which ends when the function
    // returns.
    if (auto* call = Registered<void(const Vector2*)>(kCompositionCursor))
        call(&position);
}

Kestro::String* Clipboard()
{
    auto* call = Registered<Kestro::String*()>(kGetClipboard);
    Kestro::String* text = call != nullptr ? call() : nullptr;
    return text != nullptr ? text : EmptyText();
}

void SetClipboard(Kestro::String* text)
{
    if (auto* call = Registered<void(Kestro::String*)>(kSetClipboard))
        call(text != nullptr ? text : EmptyText());
}

Kestro::Object* NewEventBuffer()
{
    Kestro::Object* buffer = NewOfClass("Event");
    Kestro::Exception* exception = nullptr;
    Kestro::RunDefaultConstructor(buffer, &exception);
    return buffer;
}

std::int32_t ScreenHeight()
{
    auto* call = Registered<std::int32_t()>(kScreenHeight);
    return call != nullptr ? call() : 0;
}

bool PopEvent(Kestro::Object* buffer, KeyPress& press)
{
    auto* pop = Registered<bool(Kestro::Object*)>(kPopEvent);
    // The buffer is tested before popping, so no event is taken off the queue without a place to
    // put it. On false the press keeps its old contents.
    if (pop == nullptr || buffer == nullptr || !pop(buffer))
        return false;
    return ReadEvent(buffer, press);
}

bool ReadEvent(Kestro::Object* buffer, KeyPress& press)
{
    if (buffer == nullptr)
        return false;
    // Each getter is looked up on its own, so one that is absent leaves only its own field at a
    // default: -1 for the two types, 0 for the numbers and an empty command name.
    auto* rawType = Registered<std::int32_t(Kestro::Object*)>(kEventRawType);
    auto* type = Registered<std::int32_t(Kestro::Object*)>(kEventType);
    auto* keyCode = Registered<std::uint16_t(Kestro::Object*)>(kEventKeyCode);
    auto* modifiers = Registered<std::int32_t(Kestro::Object*)>(kEventModifiers);
    auto* character = Registered<std::uint16_t(Kestro::Object*)>(kEventCharacter);
    auto* commandName = Registered<Kestro::String*(Kestro::Object*)>(kEventCommandName);
    press.m_RawType = rawType != nullptr ? rawType(buffer) : -1;
    press.m_Type = type != nullptr ? type(buffer) : -1;
    // The code arrives as 16 unsigned bits and is widened, so it is never negative.
    press.m_KeyCode = keyCode != nullptr ? keyCode(buffer) : 0;
    press.m_Modifiers = modifiers != nullptr ? modifiers(buffer) : 0;
    press.m_Character = character != nullptr ? static_cast<char16_t>(character(buffer)) : u'\0';
    press.m_CommandName = commandName != nullptr ? commandName(buffer) : nullptr;
    if (press.m_CommandName == nullptr)
        press.m_CommandName = EmptyText();
    return true;
}
} // namespace InputFieldPlatform
} // namespace UI
} // namespace OrvexEngine

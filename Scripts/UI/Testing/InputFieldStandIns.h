#pragma once
// Scripted device services for the input field's tests, registered under the names the field
// reaches them by: the platform value, a clipboard, the input method's composition string and
// cursor, the GUI's queue of key events, and an on-screen keyboard whose text, active, done and
// cancelled flags the test sets and reads.
//   InputFieldStandIns::Install();
//   InputFieldStandIns::s_Platform = 8;                  // a platform with an on-screen keyboard
//   InputFieldStandIns::Queue(KeyDown(13, u'\n'));       // popped by the field's selection update
//   InputFieldStandIns::s_Keyboard.text = u"a1b2";       // what the user typed on the keyboard

#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/UI/Controls/InputFieldPlatform.h"

#include <deque>
#include <string>
#include <vector>

namespace InputFieldStandIns
{
struct ScriptedEvent
{
    std::int32_t rawType = 4;
    std::int32_t type = 4;
    std::int32_t keyCode = 0;
    std::int32_t modifiers = 0;
    char16_t character = 0;
    std::string commandName;
};

struct ScriptedKeyboard
{
    std::u16string text;
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool hideInput = false;
    // What the field opened the keyboard with.
    std::int32_t opened = 0;
    std::int32_t layout = -1;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    // Every text the field gave the keyboard, in order.
    std::vector<std::u16string> textsSet;
};

inline std::int32_t s_Platform = -1;
inline std::u16string s_Clipboard;
inline std::u16string s_Composition;
inline std::int32_t s_CompositionMode = -1;
inline OrvexEngine::Vector2 s_CompositionCursor{0, 0};
inline std::int32_t s_ScreenHeight = 480;
inline std::deque<ScriptedEvent> s_Events;
inline ScriptedEvent s_Current;
inline ScriptedKeyboard s_Keyboard;

inline ScriptedEvent KeyDown(std::int32_t keyCode, char16_t character = 0, std::int32_t modifiers = 0)
{
    ScriptedEvent event;
    event.keyCode = keyCode;
    event.character = character;
    event.modifiers = modifiers;
    return event;
}
inline ScriptedEvent Typed(char16_t character)
{
    return KeyDown(0, character);
}
inline void Queue(const ScriptedEvent& event)
{
    s_Events.push_back(event);
}

// Typed as the core face's own call, which other code in the program may resolve.
inline OrvexEngine::RuntimePlatform Platform()
{
    return static_cast<OrvexEngine::RuntimePlatform>(s_Platform);
}
inline Kestro::String* GetClipboard()
{
    return Kestro::String::NewUTF16(s_Clipboard);
}
inline void SetClipboard(Kestro::String* text)
{
    s_Clipboard = text != nullptr ? std::u16string(text->GetView()) : std::u16string();
}
inline Kestro::String* Composition()
{
    return Kestro::String::NewUTF16(s_Composition);
}
// Typed as the input face's own call (OrvexEngine::IMECompositionMode, declared by the field).
inline void SetCompositionMode(OrvexEngine::IMECompositionMode mode)
{
    s_CompositionMode = static_cast<std::int32_t>(mode);
}
inline void SetCompositionCursor(const OrvexEngine::Vector2* position)
{
    s_CompositionCursor = *position;
}
inline std::int32_t ScreenHeight()
{
    return s_ScreenHeight;
}
inline bool PopEvent(Kestro::Object*)
{
    if (s_Events.empty())
        return false;
    s_Current = s_Events.front();
    s_Events.pop_front();
    return true;
}
inline std::int32_t EventRawType(Kestro::Object*)
{
    return s_Current.rawType;
}
inline std::int32_t EventType(Kestro::Object*)
{
    return s_Current.type;
}
inline std::uint16_t EventKeyCode(Kestro::Object*)
{
    return static_cast<std::uint16_t>(s_Current.keyCode);
}
inline std::int32_t EventModifiers(Kestro::Object*)
{
    return s_Current.modifiers;
}
inline std::uint16_t EventCharacter(Kestro::Object*)
{
    return s_Current.character;
}
inline Kestro::String* EventCommandName(Kestro::Object*)
{
    return Kestro::String::New(s_Current.commandName);
}
inline void KeyboardConstruct(Kestro::Object*, OrvexEngine::UI::InputFieldPlatform::KeyboardRecord* record,
                              Kestro::String* text, Kestro::String*)
{
    const OrvexEngine::UI::InputFieldPlatform::KeyboardArguments* arguments =
        OrvexEngine::UI::InputFieldPlatform::ArgumentsOf(record);
    s_Keyboard.text = std::u16string(text->GetView());
    s_Keyboard.active = true;
    s_Keyboard.done = false;
    s_Keyboard.canceled = false;
    ++s_Keyboard.opened;
    s_Keyboard.layout = static_cast<std::int32_t>(arguments->keyboardType);
    s_Keyboard.autocorrection = arguments->autocorrection != 0;
    s_Keyboard.multiline = arguments->multiline != 0;
    s_Keyboard.secure = arguments->secure != 0;
}
inline Kestro::String* KeyboardText(Kestro::Object*)
{
    return Kestro::String::NewUTF16(s_Keyboard.text);
}
inline void KeyboardSetText(Kestro::Object*, Kestro::String* text)
{
    s_Keyboard.text = std::u16string(text->GetView());
    s_Keyboard.textsSet.push_back(s_Keyboard.text);
}
inline bool KeyboardActive(Kestro::Object*)
{
    return s_Keyboard.active;
}
inline void KeyboardSetActive(Kestro::Object*, bool active)
{
    s_Keyboard.active = active;
}
inline bool KeyboardDone(Kestro::Object*)
{
    return s_Keyboard.done;
}
inline bool KeyboardCanceled(Kestro::Object*)
{
    return s_Keyboard.canceled;
}
inline void KeyboardHideInput(bool hidden)
{
    s_Keyboard.hideInput = hidden;
}

// Registers every stand-in (in place of any registered function) and resets their state.
inline void Install()
{
    namespace P = OrvexEngine::UI::InputFieldPlatform;
    const auto replace = [](std::string_view signature, auto function) {
        Kestro::RegisterInternalCall(signature.substr(0, signature.find('(')), function);
    };
    replace(P::kPlatform, &Platform);
    replace(P::kGetClipboard, &GetClipboard);
    replace(P::kSetClipboard, &SetClipboard);
    replace(P::kCompositionString, &Composition);
    replace(P::kCompositionMode, &SetCompositionMode);
    replace(P::kCompositionCursor, &SetCompositionCursor);
    replace(P::kScreenHeight, &ScreenHeight);
    replace(P::kPopEvent, &PopEvent);
    replace(P::kEventRawType, &EventRawType);
    replace(P::kEventType, &EventType);
    replace(P::kEventKeyCode, &EventKeyCode);
    replace(P::kEventModifiers, &EventModifiers);
    replace(P::kEventCharacter, &EventCharacter);
    replace(P::kEventCommandName, &EventCommandName);
    replace(P::kKeyboardConstruct, &KeyboardConstruct);
    replace(P::kKeyboardGetText, &KeyboardText);
    replace(P::kKeyboardSetText, &KeyboardSetText);
    replace(P::kKeyboardGetActive, &KeyboardActive);
    replace(P::kKeyboardSetActive, &KeyboardSetActive);
    replace(P::kKeyboardDone, &KeyboardDone);
    replace(P::kKeyboardCanceled, &KeyboardCanceled);
    replace(P::kKeyboardHideInput, &KeyboardHideInput);
    s_Platform = -1;
    s_Clipboard.clear();
    s_Composition.clear();
    s_CompositionMode = -1;
    s_CompositionCursor = OrvexEngine::Vector2{0, 0};
    s_ScreenHeight = 480;
    s_Events.clear();
    s_Current = ScriptedEvent{};
    s_Keyboard = ScriptedKeyboard{};
}
} // namespace InputFieldStandIns

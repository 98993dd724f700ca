/*
 * Lets script keyboard objects drive the shell's single keyboard. Constructing an object allocates
 * its record and opens the keyboard; destroying it takes the pointer out of the object and frees
 * the record. The other instance calls use the record only as a sign that the object is alive and
 * then read or change the shared keyboard, so the one opened last answers for all of them.
 */
#include "Scripts/Engine/Input/OrvexEngineTouchScreenKeyboardBindings.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Platform/iPhone/Shell/PlatformServices.h"
#include "Scripts/Engine/Input/Input.h"

namespace orvex_engine_touch_screen_keyboard_bindings
{
// The keyboard record of a script keyboard; null for a null keyboard or one destroyed.
KeyboardRecord* GetRecord(Kestro::Object* self)
{
    // The cast does not check the type, so `self` must be null or an object laid out as a
    // ScriptingRecordWrapper.
    return self != nullptr
               ? static_cast<KeyboardRecord*>(static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value)
               : nullptr;
}

void TouchScreenKeyboard_InternalConstructorHelper(
    Kestro::Object* self, OrvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
    ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    // A null object raises here, whereas the getters and setters treat it like a destroyed
    // keyboard.
    ScriptingRecordWrapper* keyboard = static_cast<ScriptingRecordWrapper*>(RaiseNullReferenceIfNull(self));
    // A keyboard constructed twice lets go of its first record.
    if (void* previous = TakeNativeRecord(keyboard))
        ReleaseKeyboardRecord(previous);
    // ReleaseKeyboardRecord frees with the same memory label; change the two together.
    KeyboardRecord* record = ORVEX_NEW(KeyboardRecord, kMemInput)();
    CreateKeyboard(*record, ScriptingStringToUTF8(text), int(arguments->keyboardType), arguments->autocorrection != 0,
                   arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0,
                   ScriptingStringToUTF8(placeholder));
    // From here on the object owns the record.
    keyboard->m_NativeRecord.m_Value = record;
}

void TouchScreenKeyboard_Destroy(Kestro::Object* self)
{
    if (self == nullptr)
        return;
    // Taking the record empties the field, so a second Destroy passes null on, which
    // ReleaseKeyboardRecord ignores.
    ReleaseKeyboardRecord(TakeNativeRecord(self));
}

ScriptingStringPtr TouchScreenKeyboard_get_text(Kestro::Object* self)
{
    if (GetRecord(self) == nullptr)
        return ScriptingStringNew("");
    // The text belongs to the shared keyboard: after "Caf" and then "x" are opened, the first
    // object also reads "x".
    return ScriptingStringNew(GetKeyboardText().c_str());
}

void TouchScreenKeyboard_set_text(Kestro::Object* self, ScriptingStringPtr text)
{
    // Noted before the record check, so a call on a destroyed keyboard is noted too, although it
    // sets nothing.
    NotePictureChange("script setter");
    if (GetRecord(self) != nullptr)
        SetKeyboardText(ScriptingStringToUTF8(text));
}

// Static on the script side, so there is no record to check.
void TouchScreenKeyboard_set_hideInput(bool hidden)
{
    NotePictureChange("script setter");
    SetKeyboardInputHidden(hidden);
}

bool TouchScreenKeyboard_get_active(Kestro::Object* self)
{
    return GetRecord(self) != nullptr && IsKeyboardActive();
}

void TouchScreenKeyboard_set_active(Kestro::Object* self, bool active)
{
    NotePictureChange("script setter");
    if (GetRecord(self) != nullptr)
        SetKeyboardActive(active);
}

bool TouchScreenKeyboard_get_done(Kestro::Object* self)
{
    // A destroyed keyboard is neither active nor done, so a script that waits for done alone would
    // wait forever on one.
    return GetRecord(self) != nullptr && IsKeyboardDone();
}

bool TouchScreenKeyboard_get_wasCanceled(Kestro::Object* self)
{
    return GetRecord(self) != nullptr && WasKeyboardCanceled();
}
} // namespace orvex_engine_touch_screen_keyboard_bindings

void ReleaseKeyboardRecord(void* record)
{
    if (record == nullptr)
        return;
    KeyboardRecord* keyboard = static_cast<KeyboardRecord*>(record);
    // Works on the record's contents, so it must run before the memory is given back.
    DestroyKeyboard(*keyboard);
    ORVEX_DELETE(keyboard, kMemInput);
}

void RegisterOrvexEngineTouchScreenKeyboardBindings()
{
    using namespace orvex_engine_touch_screen_keyboard_bindings;
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                         &TouchScreenKeyboard_InternalConstructorHelper);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::Destroy", &TouchScreenKeyboard_Destroy);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::get_text", &TouchScreenKeyboard_get_text);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::set_text", &TouchScreenKeyboard_set_text);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::set_hideInput", &TouchScreenKeyboard_set_hideInput);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::get_active", &TouchScreenKeyboard_get_active);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::set_active", &TouchScreenKeyboard_set_active);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::get_done", &TouchScreenKeyboard_get_done);
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::get_wasCanceled", &TouchScreenKeyboard_get_wasCanceled);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineTouchScreenKeyboardBindings);

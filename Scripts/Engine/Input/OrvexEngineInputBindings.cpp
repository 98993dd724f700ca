/*
 * Answers the script input calls by forwarding them to the input manager, the touch table and the
 * platform's location and compass functions; it keeps no state of its own. Calls that need the
 * manager look it up each time, and without one they return false, zero or an empty string, or
 * drop the value being set. Key codes, mouse buttons and touch indexes out of range raise a script
 * exception instead. The registration function at the end ties each native function to its managed
 * name.
 */
#include "Scripts/Engine/Input/OrvexEngineInputBindings.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Managers/InputKeyNames.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"
#include "Scripts/Engine/Input/Input.h"

#include <cstring>

namespace orvex_engine_input_bindings
{
// Mouse buttons are seven keys in a row in the key numbering, 323 to 329, so button state is
// simply key state.
constexpr int kFirstMouseButtonKey = 323;
constexpr int kMouseButtonCount = 7;

// Key 0 is no key; every other code outside the numbering raises.
bool IsValidKey(std::int32_t key)
{
    // The callers turn this false into "not pressed", with no exception.
    if (key == 0)
        return false;
    // kKeyCodeCount itself already raises; the last valid code is one below it.
    if (key < 0 || key >= kKeyCodeCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    return true;
}

// Raises for anything but 0 to 6. Button 2, for example, gives key 325.
int MouseButtonKey(std::int32_t button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
    return kFirstMouseButtonKey + button;
}

bool Input_GetKeyInt(std::int32_t key)
{
    if (!IsValidKey(key))
        return false;
    // The range check has run by now, so a bad key raises whether or not a manager exists.
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKey(key);
}

bool Input_GetKeyUpInt(std::int32_t key)
{
    if (!IsValidKey(key))
        return false;
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKeyUp(key);
}

float Input_GetAxisRaw(ScriptingStringPtr axisName)
{
    const InputManager* input = GetInputManagerIfExists();
    // The converted name is a temporary that lives until the whole expression ends, so the pointer
    // from c_str() stays valid during the call.
    return input != nullptr ? input->GetAxisRaw(ScriptingStringToUTF8(axisName).c_str()) : 0.0F;
}

bool Input_GetButtonDown(ScriptingStringPtr buttonName)
{
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetButtonDown(ScriptingStringToUTF8(buttonName).c_str());
}

bool Input_GetMouseButton(std::int32_t button)
{
    // Worked out before the lookup, so a bad index raises even without a manager.
    const int key = MouseButtonKey(button);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKey(key);
}

bool Input_GetMouseButtonDown(std::int32_t button)
{
    const int key = MouseButtonKey(button);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKeyDown(key);
}

bool Input_GetMouseButtonUp(std::int32_t button)
{
    const int key = MouseButtonKey(button);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKeyUp(key);
}

// The vector goes back through a pointer from the caller. It is written in every case, with zeros
// when there is no manager, so the caller never reads an unset value.
void Input_INTERNAL_get_mousePosition(OrvexEngine::Vector3* value)
{
    const InputManager* input = GetInputManagerIfExists();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0F, 0.0F);
    *value = OrvexEngine::Vector3{position.x, position.y, 0.0F};
}

void Input_INTERNAL_get_mouseScrollDelta(OrvexEngine::Vector2* value)
{
    const InputManager* input = GetInputManagerIfExists();
    const Vector2f delta = input != nullptr ? input->GetMouseScrollDelta() : Vector2f(0.0F, 0.0F);
    *value = OrvexEngine::Vector2{delta.x, delta.y};
}

bool Input_get_mousePresent()
{
    return IsMousePresent();
}

OrvexEngine::Touch Input_GetTouch(std::int32_t index)
{
    // The touch is copied below as raw bytes, so the two structs must agree in layout. A change to
    // one side that alters the size or shifts phase or type stops the build here.
    static_assert(sizeof(OrvexEngine::Touch) == sizeof(TouchRecord), "scripts copy the touch record whole");
    static_assert(offsetof(OrvexEngine::Touch, m_Phase) == offsetof(TouchRecord, phase));
    static_assert(offsetof(OrvexEngine::Touch, m_Type) == offsetof(TouchRecord, type));
    TouchRecord record;
    // The conditions run left to right: the record is fetched only for an index inside the table,
    // and a failed fetch raises the same exception, so an unfilled record is not copied.
    if (index < 0 || index >= GetTouchCount() || !GetTouchRecord(index, record))
        RaiseArgumentException("Index out of bounds.");
    OrvexEngine::Touch touch;
    std::memcpy(&touch, &record, sizeof(touch));
    return touch;
}

std::int32_t Input_get_touchCount()
{
    return GetTouchCount();
}

void Input_set_imeCompositionMode(OrvexEngine::IMECompositionMode mode)
{
    // Noted before the lookup, so the call counts as a change even when no manager takes the
    // value.
    NotePictureChange("script setter");
    if (InputManager* input = GetInputManagerIfExists())
        input->SetIMECompositionMode(int(mode));
}

ScriptingStringPtr Input_get_compositionString()
{
    const InputManager* input = GetInputManagerIfExists();
    // Without a manager the script gets an empty string and not null.
    return ScriptingStringNew(input != nullptr ? input->GetCompositionString().c_str() : "");
}

void Input_INTERNAL_set_compositionCursorPos(const OrvexEngine::Vector2* value)
{
    NotePictureChange("script setter");
    if (InputManager* input = GetInputManagerIfExists())
        input->SetCompositionCursorPos(Vector2f(value->x, value->y));
}

// The unnamed first parameter is the script object. The service is shared by the whole platform,
// so the object is not consulted here or in the calls below.
bool LocationService_get_isEnabledByUser(Kestro::Object*)
{
    return IsLocationServiceEnabledByUser();
}

OrvexEngine::LocationServiceStatus LocationService_get_status(Kestro::Object*)
{
    // A plain cast: the platform's status numbers and the script enum must keep the same values.
    return OrvexEngine::LocationServiceStatus(GetLocationServiceStatus());
}

OrvexEngine::LocationRecord LocationService_get_lastData(Kestro::Object*)
{
    // Status 2 is running. Any other status prints the message on each call, but the data is still
    // returned, so an early script gets the stored record, which is zeros before the first fix.
    if (GetLocationServiceStatus() != 2)
        PrintConsole("Location service updates are not enabled. Check LocationService.status before querying last "
                     "location.\n");
    LocationRecord record;
    GetLastLocation(record);
    // Copied field by field, unlike the touch, so the two location structs need not share a
    // layout.
    OrvexEngine::LocationRecord data;
    data.m_Timestamp = record.timestamp;
    data.m_Latitude = record.latitude;
    data.m_Longitude = record.longitude;
    data.m_Altitude = record.altitude;
    data.m_HorizontalAccuracy = record.horizontalAccuracy;
    data.m_VerticalAccuracy = record.verticalAccuracy;
    return data;
}

void LocationService_Start(Kestro::Object*, float desiredAccuracy, float updateDistance)
{
    StartLocationService(desiredAccuracy, updateDistance);
}

void LocationService_Stop(Kestro::Object*)
{
    StopLocationService();
}

float Compass_get_trueHeading(Kestro::Object*)
{
    // Reads the stored heading and not the compass itself, so the last value stays readable after
    // the compass is switched off.
    return GetLastHeading().trueHeading;
}

void Compass_set_enabled(Kestro::Object*, bool enabled)
{
    NotePictureChange("script setter");
    SetCompassEnabled(enabled);
}
} // namespace orvex_engine_input_bindings

// Each string must match the managed class and method, and each function's parameters the managed
// signature. The instance methods of LocationService and Compass take the object first; the static
// ones of Input do not.
void RegisterOrvexEngineInputBindings()
{
    using namespace orvex_engine_input_bindings;
    RegisterInternalCall("OrvexEngine.Input::GetKeyInt", &Input_GetKeyInt);
    RegisterInternalCall("OrvexEngine.Input::GetKeyUpInt", &Input_GetKeyUpInt);
    RegisterInternalCall("OrvexEngine.Input::GetAxisRaw", &Input_GetAxisRaw);
    RegisterInternalCall("OrvexEngine.Input::GetButtonDown", &Input_GetButtonDown);
    RegisterInternalCall("OrvexEngine.Input::GetMouseButton", &Input_GetMouseButton);
    RegisterInternalCall("OrvexEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
    RegisterInternalCall("OrvexEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    // The INTERNAL_ entries are those that pass a vector by pointer.
    RegisterInternalCall("OrvexEngine.Input::INTERNAL_get_mousePosition", &Input_INTERNAL_get_mousePosition);
    RegisterInternalCall("OrvexEngine.Input::INTERNAL_get_mouseScrollDelta", &Input_INTERNAL_get_mouseScrollDelta);
    RegisterInternalCall("OrvexEngine.Input::get_mousePresent", &Input_get_mousePresent);
    RegisterInternalCall("OrvexEngine.Input::GetTouch", &Input_GetTouch);
    RegisterInternalCall("OrvexEngine.Input::get_touchCount", &Input_get_touchCount);
    RegisterInternalCall("OrvexEngine.Input::set_imeCompositionMode", &Input_set_imeCompositionMode);
    RegisterInternalCall("OrvexEngine.Input::get_compositionString", &Input_get_compositionString);
    RegisterInternalCall("OrvexEngine.Input::INTERNAL_set_compositionCursorPos",
                         &Input_INTERNAL_set_compositionCursorPos);
    RegisterInternalCall("OrvexEngine.LocationService::get_isEnabledByUser", &LocationService_get_isEnabledByUser);
    RegisterInternalCall("OrvexEngine.LocationService::get_status", &LocationService_get_status);
    RegisterInternalCall("OrvexEngine.LocationService::get_lastData", &LocationService_get_lastData);
    RegisterInternalCall("OrvexEngine.LocationService::Start", &LocationService_Start);
    RegisterInternalCall("OrvexEngine.LocationService::Stop", &LocationService_Stop);
    RegisterInternalCall("OrvexEngine.Compass::get_trueHeading", &Compass_get_trueHeading);
    RegisterInternalCall("OrvexEngine.Compass::set_enabled", &Compass_set_enabled);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineInputBindings);

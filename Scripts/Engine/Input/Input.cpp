#include "Scripts/Engine/Input/Input.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Input/OrvexEngineTouchScreenKeyboardBindings.h"

namespace OrvexEngine
{
LocationService* Input::s_LocationServiceInstance = nullptr;
Compass* Input::s_CompassInstance = nullptr;

bool Input::GetKeyInt(std::int32_t key)
{
    static Kestro::InternalCall<bool(std::int32_t)> s_Call("OrvexEngine.Input::GetKeyInt(System.Int32)");
    return s_Call(key);
}

bool Input::GetKeyUpInt(std::int32_t key)
{
    static Kestro::InternalCall<bool(std::int32_t)> s_Call("OrvexEngine.Input::GetKeyUpInt(System.Int32)");
    return s_Call(key);
}

float Input::GetAxisRaw(Kestro::String* axisName)
{
    static Kestro::InternalCall<float(Kestro::String*)> s_Call("OrvexEngine.Input::GetAxisRaw(System.String)");
    return s_Call(axisName);
}

bool Input::GetButtonDown(Kestro::String* buttonName)
{
    static Kestro::InternalCall<bool(Kestro::String*)> s_Call("OrvexEngine.Input::GetButtonDown(System.String)");
    return s_Call(buttonName);
}

bool Input::GetMouseButton(std::int32_t button)
{
    static Kestro::InternalCall<bool(std::int32_t)> s_Call("OrvexEngine.Input::GetMouseButton(System.Int32)");
    return s_Call(button);
}

bool Input::GetMouseButtonDown(std::int32_t button)
{
    static Kestro::InternalCall<bool(std::int32_t)> s_Call("OrvexEngine.Input::GetMouseButtonDown(System.Int32)");
    return s_Call(button);
}

bool Input::GetMouseButtonUp(std::int32_t button)
{
    static Kestro::InternalCall<bool(std::int32_t)> s_Call("OrvexEngine.Input::GetMouseButtonUp(System.Int32)");
    return s_Call(button);
}

Vector3 Input::get_mousePosition()
{
    Vector3 value{};
    INTERNAL_get_mousePosition(value);
    return value;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value{};
    INTERNAL_get_mouseScrollDelta(value);
    return value;
}

void Input::INTERNAL_get_mousePosition(Vector3& value)
{
    static Kestro::InternalCall<void(Vector3*)> s_Call(
        "OrvexEngine.Input::INTERNAL_get_mousePosition(OrvexEngine.Vector3&)");
    s_Call(&value);
}

void Input::INTERNAL_get_mouseScrollDelta(Vector2& value)
{
    static Kestro::InternalCall<void(Vector2*)> s_Call(
        "OrvexEngine.Input::INTERNAL_get_mouseScrollDelta(OrvexEngine.Vector2&)");
    s_Call(&value);
}

bool Input::get_mousePresent()
{
    static Kestro::InternalCall<bool()> s_Call("OrvexEngine.Input::get_mousePresent()");
    return s_Call();
}

Touch Input::GetTouch(std::int32_t index)
{
    static Kestro::InternalCall<Touch(std::int32_t)> s_Call("OrvexEngine.Input::GetTouch(System.Int32)");
    return s_Call(index);
}

std::int32_t Input::get_touchCount()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.Input::get_touchCount()");
    return s_Call();
}

Kestro::ArrayRef<Touch> Input::get_touches()
{
    const std::int32_t count = get_touchCount();
    Kestro::ArrayRef<Touch> touches = Kestro::ArrayRef<Touch>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        touches.SetAt(i, GetTouch(i));
    return touches;
}

void Input::set_imeCompositionMode(IMECompositionMode mode)
{
    static Kestro::InternalCall<void(IMECompositionMode)> s_Call(
        "OrvexEngine.Input::set_imeCompositionMode(OrvexEngine.IMECompositionMode)");
    s_Call(mode);
}

Kestro::String* Input::get_compositionString()
{
    static Kestro::InternalCall<Kestro::String*()> s_Call("OrvexEngine.Input::get_compositionString()");
    return s_Call();
}

void Input::set_compositionCursorPos(Vector2 position)
{
    INTERNAL_set_compositionCursorPos(position);
}

void Input::INTERNAL_set_compositionCursorPos(Vector2& value)
{
    static Kestro::InternalCall<void(const Vector2*)> s_Call(
        "OrvexEngine.Input::INTERNAL_set_compositionCursorPos(OrvexEngine.Vector2&)");
    s_Call(&value);
}

LocationService* Input::get_location()
{
    if (s_LocationServiceInstance == nullptr)
        s_LocationServiceInstance =
            static_cast<LocationService*>(Kestro::Object::New(Kestro::ClassOf<LocationService*>()));
    return s_LocationServiceInstance;
}

Compass* Input::get_compass()
{
    if (s_CompassInstance == nullptr)
        s_CompassInstance = static_cast<Compass*>(Kestro::Object::New(Kestro::ClassOf<Compass*>()));
    return s_CompassInstance;
}

bool LocationService::get_isEnabledByUser()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.LocationService::get_isEnabledByUser()");
    return s_Call(this);
}

LocationServiceStatus LocationService::get_status()
{
    static Kestro::InternalCall<LocationServiceStatus(Kestro::Object*)> s_Call(
        "OrvexEngine.LocationService::get_status()");
    return s_Call(this);
}

LocationRecord LocationService::get_lastData()
{
    static Kestro::InternalCall<LocationRecord(Kestro::Object*)> s_Call("OrvexEngine.LocationService::get_lastData()");
    return s_Call(this);
}

void LocationService::Start()
{
    Start(10.0F, 10.0F);
}

void LocationService::Start(float desiredAccuracyInMeters)
{
    Start(desiredAccuracyInMeters, 10.0F);
}

void LocationService::Start(float desiredAccuracyInMeters, float updateDistanceInMeters)
{
    static Kestro::InternalCall<void(Kestro::Object*, float, float)> s_Call(
        "OrvexEngine.LocationService::Start(System.Single,System.Single)");
    s_Call(this, desiredAccuracyInMeters, updateDistanceInMeters);
}

void LocationService::Stop()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.LocationService::Stop()");
    s_Call(this);
}

float Compass::get_trueHeading()
{
    static Kestro::InternalCall<float(Kestro::Object*)> s_Call("OrvexEngine.Compass::get_trueHeading()");
    return s_Call(this);
}

void Compass::set_enabled(bool enabled)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call("OrvexEngine.Compass::set_enabled(System.Boolean)");
    s_Call(this, enabled);
}

void TouchScreenKeyboard::Ctor(Kestro::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, Kestro::String* textPlaceholder)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = std::uint32_t(keyboardType);
    arguments.autocorrection = autocorrection ? 1U : 0U;
    arguments.multiline = multiline ? 1U : 0U;
    arguments.secure = secure ? 1U : 0U;
    arguments.alert = alert ? 1U : 0U;
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(Kestro::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               Kestro::String* textPlaceholder)
{
    TouchScreenKeyboard* keyboard =
        static_cast<TouchScreenKeyboard*>(Kestro::Object::New(Kestro::ClassOf<TouchScreenKeyboard*>()));
    keyboard->Ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(Kestro::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, Kestro::String::New(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(Kestro::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, Kestro::String::New(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(Kestro::String* text, TouchScreenKeyboardType keyboardType)
{
    return Open(text, keyboardType, true, false, false, false, Kestro::String::New(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(Kestro::String* text)
{
    return Open(text, TouchScreenKeyboardType::Default);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, Kestro::String* text,
    Kestro::String* textPlaceholder)
{
    static Kestro::InternalCall<void(Kestro::Object*, TouchScreenKeyboard_InternalConstructorHelperArguments*,
                                     Kestro::String*, Kestro::String*)>
        s_Call("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
               "OrvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
    s_Call(this, &arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::Destroy()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.TouchScreenKeyboard::Destroy()");
    s_Call(this);
}

void TouchScreenKeyboard::Finalize()
{
    // The record goes on the main thread, which may be reading it now.
    ReleaseNativeRecordOnMainThread(&ReleaseKeyboardRecord, TakeNativeRecord(this));
}

Kestro::String* TouchScreenKeyboard::get_text()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.TouchScreenKeyboard::get_text()");
    return s_Call(this);
}

void TouchScreenKeyboard::set_text(Kestro::String* text)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.TouchScreenKeyboard::set_text(System.String)");
    s_Call(this, text);
}

void TouchScreenKeyboard::set_hideInput(bool hidden)
{
    static Kestro::InternalCall<void(bool)> s_Call("OrvexEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)");
    s_Call(hidden);
}

bool TouchScreenKeyboard::get_active()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.TouchScreenKeyboard::get_active()");
    return s_Call(this);
}

void TouchScreenKeyboard::set_active(bool active)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.TouchScreenKeyboard::set_active(System.Boolean)");
    s_Call(this, active);
}

bool TouchScreenKeyboard::get_done()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.TouchScreenKeyboard::get_done()");
    return s_Call(this);
}

bool TouchScreenKeyboard::get_wasCanceled()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.TouchScreenKeyboard::get_wasCanceled()");
    return s_Call(this);
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (std::int32_t(Application::get_platform()))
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
} // namespace OrvexEngine

#define ORVEX_ENGINE_INPUT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::KeyCode, void, "KeyCode")
{
    using OrvexEngine::KeyCode;
    c.Value("None", KeyCode::None);
    c.Value("Backspace", KeyCode::Backspace);
    c.Value("Tab", KeyCode::Tab);
    c.Value("Return", KeyCode::Return);
    c.Value("Escape", KeyCode::Escape);
    c.Value("Space", KeyCode::Space);
    c.Value("UpArrow", KeyCode::UpArrow);
    c.Value("DownArrow", KeyCode::DownArrow);
    c.Value("RightArrow", KeyCode::RightArrow);
    c.Value("LeftArrow", KeyCode::LeftArrow);
    c.Value("Mouse0", KeyCode::Mouse0);
    c.Value("Mouse1", KeyCode::Mouse1);
    c.Value("Mouse2", KeyCode::Mouse2);
    c.Value("JoystickButton0", KeyCode::JoystickButton0);
    c.Value("Joystick1Button0", KeyCode::Joystick1Button0);
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::TouchPhase, void, "TouchPhase")
{
    using OrvexEngine::TouchPhase;
    c.Value("Began", TouchPhase::Began);
    c.Value("Moved", TouchPhase::Moved);
    c.Value("Stationary", TouchPhase::Stationary);
    c.Value("Ended", TouchPhase::Ended);
    c.Value("Canceled", TouchPhase::Canceled);
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::TouchType, void, "TouchType")
{
    using OrvexEngine::TouchType;
    c.Value("Direct", TouchType::Direct);
    c.Value("Indirect", TouchType::Indirect);
    c.Value("Stylus", TouchType::Stylus);
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::IMECompositionMode, void, "IMECompositionMode")
{
    using OrvexEngine::IMECompositionMode;
    c.Value("Auto", IMECompositionMode::Auto);
    c.Value("On", IMECompositionMode::On);
    c.Value("Off", IMECompositionMode::Off);
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::Touch, void, "Touch")
{
    using OrvexEngine::Touch;
    constexpr std::uint16_t kPrivate = Kestro::kFieldPrivate;
    c.Field("m_FingerId", &Touch::m_FingerId, kPrivate);
    c.Field("m_Position", &Touch::m_Position, kPrivate);
    c.Field("m_RawPosition", &Touch::m_RawPosition, kPrivate);
    c.Field("m_PositionDelta", &Touch::m_PositionDelta, kPrivate);
    c.Field("m_TimeDelta", &Touch::m_TimeDelta, kPrivate);
    c.Field("m_TapCount", &Touch::m_TapCount, kPrivate);
    c.Field("m_Phase", &Touch::m_Phase, kPrivate);
    c.Field("m_Type", &Touch::m_Type, kPrivate);
    c.Field("m_Pressure", &Touch::m_Pressure, kPrivate);
    c.Field("m_maximumPossiblePressure", &Touch::m_maximumPossiblePressure, kPrivate);
    c.Field("m_Radius", &Touch::m_Radius, kPrivate);
    c.Field("m_RadiusVariance", &Touch::m_RadiusVariance, kPrivate);
    c.Field("m_AltitudeAngle", &Touch::m_AltitudeAngle, kPrivate);
    c.Field("m_AzimuthAngle", &Touch::m_AzimuthAngle, kPrivate);
    c.Method<&Touch::get_fingerId>("get_fingerId");
    c.Method<&Touch::get_position>("get_position");
    c.Method<&Touch::get_phase>("get_phase");
    c.Method<&Touch::get_type>("get_type");
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::LocationServiceStatus, void, "LocationServiceStatus")
{
    using OrvexEngine::LocationServiceStatus;
    c.Value("Stopped", LocationServiceStatus::Stopped);
    c.Value("Initializing", LocationServiceStatus::Initializing);
    c.Value("Running", LocationServiceStatus::Running);
    c.Value("Failed", LocationServiceStatus::Failed);
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::LocationRecord, void, "LocationRecord")
{
    using OrvexEngine::LocationRecord;
    constexpr std::uint16_t kPrivate = Kestro::kFieldPrivate;
    c.Field("m_Timestamp", &LocationRecord::m_Timestamp, kPrivate);
    c.Field("m_Latitude", &LocationRecord::m_Latitude, kPrivate);
    c.Field("m_Longitude", &LocationRecord::m_Longitude, kPrivate);
    c.Field("m_Altitude", &LocationRecord::m_Altitude, kPrivate);
    c.Field("m_HorizontalAccuracy", &LocationRecord::m_HorizontalAccuracy, kPrivate);
    c.Field("m_VerticalAccuracy", &LocationRecord::m_VerticalAccuracy, kPrivate);
    c.Method<&LocationRecord::get_latitude>("get_latitude");
    c.Method<&LocationRecord::get_longitude>("get_longitude");
    c.Method<&LocationRecord::get_altitude>("get_altitude");
    c.Method<&LocationRecord::get_horizontalAccuracy>("get_horizontalAccuracy");
    c.Method<&LocationRecord::get_timestamp>("get_timestamp");
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::LocationService, Kestro::Object, "LocationService")
{
    using OrvexEngine::LocationService;
    c.Method<&LocationService::get_isEnabledByUser>("get_isEnabledByUser");
    c.Method<&LocationService::get_status>("get_status");
    c.Method<&LocationService::get_lastData>("get_lastData");
    c.Method<static_cast<void (LocationService::*)()>(&LocationService::Start)>("Start");
    c.Method<static_cast<void (LocationService::*)(float)>(&LocationService::Start)>("Start");
    c.Method<static_cast<void (LocationService::*)(float, float)>(&LocationService::Start)>("Start");
    c.Method<&LocationService::Stop>("Stop");
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::Compass, Kestro::Object, "Compass")
{
    using OrvexEngine::Compass;
    c.Method<&Compass::get_trueHeading>("get_trueHeading");
    c.Method<&Compass::set_enabled>("set_enabled");
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::Input, Kestro::Object, "Input")
{
    using OrvexEngine::Input;
    using OrvexEngine::KeyCode;
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.StaticField("locationServiceInstance", &Input::s_LocationServiceInstance, Kestro::kFieldPrivate);
    c.StaticField("compassInstance", &Input::s_CompassInstance, Kestro::kFieldPrivate);
    c.Method<&Input::GetKey>("GetKey");
    c.Method<&Input::GetKeyUp>("GetKeyUp");
    c.Method<&Input::GetKeyInt>("GetKeyInt", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&Input::GetKeyUpInt>("GetKeyUpInt", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&Input::GetAxisRaw>("GetAxisRaw");
    c.Method<&Input::GetButtonDown>("GetButtonDown");
    c.Method<&Input::GetMouseButton>("GetMouseButton");
    c.Method<&Input::GetMouseButtonDown>("GetMouseButtonDown");
    c.Method<&Input::GetMouseButtonUp>("GetMouseButtonUp");
    c.Method<&Input::get_mousePosition>("get_mousePosition");
    c.Method<&Input::get_mouseScrollDelta>("get_mouseScrollDelta");
    c.Method<&Input::get_mousePresent>("get_mousePresent");
    c.Method<&Input::GetTouch>("GetTouch");
    c.Method<&Input::get_touchCount>("get_touchCount");
    c.Method<&Input::get_touches>("get_touches");
    c.Method<&Input::get_touchSupported>("get_touchSupported");
    c.Method<&Input::set_imeCompositionMode>("set_imeCompositionMode");
    c.Method<&Input::get_compositionString>("get_compositionString");
    c.Method<&Input::set_compositionCursorPos>("set_compositionCursorPos");
    c.Method<&Input::INTERNAL_get_mousePosition>("INTERNAL_get_mousePosition");
    c.Method<&Input::INTERNAL_get_mouseScrollDelta>("INTERNAL_get_mouseScrollDelta");
    c.Method<&Input::INTERNAL_set_compositionCursorPos>("INTERNAL_set_compositionCursorPos");
    c.Method<&Input::get_location>("get_location");
    c.Method<&Input::get_compass>("get_compass");
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::TouchScreenKeyboardType, void, "TouchScreenKeyboardType")
{
    using OrvexEngine::TouchScreenKeyboardType;
    c.Value("Default", TouchScreenKeyboardType::Default);
    c.Value("ASCIICapable", TouchScreenKeyboardType::ASCIICapable);
    c.Value("NumbersAndPunctuation", TouchScreenKeyboardType::NumbersAndPunctuation);
    c.Value("URL", TouchScreenKeyboardType::URL);
    c.Value("NumberPad", TouchScreenKeyboardType::NumberPad);
    c.Value("PhonePad", TouchScreenKeyboardType::PhonePad);
    c.Value("NamePhonePad", TouchScreenKeyboardType::NamePhonePad);
    c.Value("EmailAddress", TouchScreenKeyboardType::EmailAddress);
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, void,
                         "TouchScreenKeyboard_InternalConstructorHelperArguments")
{
    using OrvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;
    c.Field("keyboardType", &TouchScreenKeyboard_InternalConstructorHelperArguments::keyboardType);
    c.Field("autocorrection", &TouchScreenKeyboard_InternalConstructorHelperArguments::autocorrection);
    c.Field("multiline", &TouchScreenKeyboard_InternalConstructorHelperArguments::multiline);
    c.Field("secure", &TouchScreenKeyboard_InternalConstructorHelperArguments::secure);
    c.Field("alert", &TouchScreenKeyboard_InternalConstructorHelperArguments::alert);
}

ORVEX_ENGINE_INPUT_CLASS(OrvexEngine::TouchScreenKeyboard, Kestro::Object, "TouchScreenKeyboard")
{
    using OrvexEngine::TouchScreenKeyboard;
    using OrvexEngine::TouchScreenKeyboardType;
    using Text = Kestro::String*;
    c.Field("m_NativeRecord", &TouchScreenKeyboard::m_NativeRecord, Kestro::kFieldPrivate);
    c.Constructor<&TouchScreenKeyboard::Ctor>();
    c.Method<static_cast<TouchScreenKeyboard* (*)(Text, TouchScreenKeyboardType, bool, bool, bool, bool, Text)>(
        &TouchScreenKeyboard::Open)>("Open");
    c.Method<static_cast<TouchScreenKeyboard* (*)(Text, TouchScreenKeyboardType, bool, bool, bool)>(
        &TouchScreenKeyboard::Open)>("Open");
    c.Method<static_cast<TouchScreenKeyboard* (*)(Text, TouchScreenKeyboardType, bool, bool)>(
        &TouchScreenKeyboard::Open)>("Open");
    c.Method<static_cast<TouchScreenKeyboard* (*)(Text, TouchScreenKeyboardType)>(&TouchScreenKeyboard::Open)>("Open");
    c.Method<static_cast<TouchScreenKeyboard* (*)(Text)>(&TouchScreenKeyboard::Open)>("Open");
    c.Method<&TouchScreenKeyboard::Destroy>("Destroy", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Finalizer<&TouchScreenKeyboard::Finalize>();
    c.Method<&TouchScreenKeyboard::get_text>("get_text");
    c.Method<&TouchScreenKeyboard::set_text>("set_text");
    c.Method<&TouchScreenKeyboard::set_hideInput>("set_hideInput");
    c.Method<&TouchScreenKeyboard::get_active>("get_active");
    c.Method<&TouchScreenKeyboard::set_active>("set_active");
    c.Method<&TouchScreenKeyboard::get_done>("get_done");
    c.Method<&TouchScreenKeyboard::get_wasCanceled>("get_wasCanceled");
    c.Method<&TouchScreenKeyboard::get_isSupported>("get_isSupported");
    c.Method<&TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper>(
        "TouchScreenKeyboard_InternalConstructorHelper", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
}

#undef ORVEX_ENGINE_INPUT_CLASS

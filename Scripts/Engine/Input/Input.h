#pragma once
// The script-facing device input: OrvexEngine.Input (keys, mouse buttons, named axes and buttons,
// the mouse position and scroll, the frame's touches, input-method composition, and the location
// service and compass it hands out), the Touch value, LocationService and Compass with the
// LocationRecord of the last fix, and TouchScreenKeyboard, the system keyboard.
//
//   if (Input::get_touchCount() == 1 && Input::GetTouch(0).get_phase() == TouchPhase::Moved) ...
//   LocationService* location = Input::get_location();
//   location->Start();                                    // 10 m accuracy, 10 m distance
//   if (location->get_status() == LocationServiceStatus::Running)
//       float latitude = location->get_lastData().get_latitude();
//   TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(text, TouchScreenKeyboardType::Default);
//   if (keyboard->get_done() && !keyboard->get_wasCanceled()) Submit(keyboard->get_text());
//
// Bad key codes, mouse buttons and touch indexes raise System.ArgumentException; nothing else
// raises. Main thread only.

#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
// The input manager's key numbering (1 to 569); the mouse buttons 0 to 6 are 323 to 329. The names
// scripts commonly use; any number of the range is a key.
enum class KeyCode : std::int32_t
{
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
    JoystickButton0 = 330,
    Joystick1Button0 = 350,
};

enum class TouchPhase : std::int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : std::int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

enum class IMECompositionMode : std::int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// One touch of the frame: the engine's 68-byte touch record, copied field by field.
struct Touch
{
    std::int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    std::int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    std::int32_t get_fingerId() const { return m_FingerId; }
    // Screen pixels, origin bottom left.
    Vector2 get_position() const { return m_Position; }
    TouchPhase get_phase() const { return m_Phase; }
    TouchType get_type() const { return m_Type; }
};

enum class LocationServiceStatus : std::int32_t
{
    Stopped = 0,
    Initializing = 1,
    Running = 2,
    Failed = 3,
};

// The last fix: seconds since 1970 and single-precision degrees and metres.
struct LocationRecord
{
    double m_Timestamp;
    float m_Latitude;
    float m_Longitude;
    float m_Altitude;
    float m_HorizontalAccuracy;
    float m_VerticalAccuracy;

    float get_latitude() const { return m_Latitude; }
    float get_longitude() const { return m_Longitude; }
    float get_altitude() const { return m_Altitude; }
    float get_horizontalAccuracy() const { return m_HorizontalAccuracy; }
    double get_timestamp() const { return m_Timestamp; }
};

// The device's position. The instance is ignored: every call reaches the one platform service.
struct LocationService : Kestro::Object
{
    bool get_isEnabledByUser();
    LocationServiceStatus get_status();
    // The last fix (zeros before the first); while the service is not running it also prints a
    // console line saying so.
    LocationRecord get_lastData();
    // Desired accuracy and update distance in metres; 10 and 10 by default. A running service is
    // not restarted.
    void Start();
    void Start(float desiredAccuracyInMeters);
    void Start(float desiredAccuracyInMeters, float updateDistanceInMeters);
    void Stop();
};

// The compass; the instance is ignored as LocationService's is.
struct Compass : Kestro::Object
{
    // The last true heading in degrees, turned to the screen (0 before the first heading).
    float get_trueHeading();
    void set_enabled(bool enabled);
};

struct Input : Kestro::Object
{
    static LocationService* s_LocationServiceInstance;
    static Compass* s_CompassInstance;

    // Held, or pressed this frame (a key pressed and released within one frame reads as held).
    static bool GetKey(KeyCode key) { return GetKeyInt(std::int32_t(key)); }
    static bool GetKeyUp(KeyCode key) { return GetKeyUpInt(std::int32_t(key)); }
    static bool GetKeyInt(std::int32_t key);
    static bool GetKeyUpInt(std::int32_t key);
    static float GetAxisRaw(Kestro::String* axisName);
    static bool GetButtonDown(Kestro::String* buttonName);
    static bool GetMouseButton(std::int32_t button);
    static bool GetMouseButtonDown(std::int32_t button);
    static bool GetMouseButtonUp(std::int32_t button);
    // z is always 0.
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static Touch GetTouch(std::int32_t index);
    static std::int32_t get_touchCount();
    // A new array of the frame's touches in order (empty without touches).
    static Kestro::ArrayRef<Touch> get_touches();
    static bool get_touchSupported() { return true; }
    static void set_imeCompositionMode(IMECompositionMode mode);
    static Kestro::String* get_compositionString();
    static void set_compositionCursorPos(Vector2 position);
    static void INTERNAL_get_mousePosition(Vector3& value);
    static void INTERNAL_get_mouseScrollDelta(Vector2& value);
    static void INTERNAL_set_compositionCursorPos(Vector2& value);

    // The one location service and compass, made on first use.
    static LocationService* get_location();
    static Compass* get_compass();
};

enum class TouchScreenKeyboardType : std::int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    std::uint32_t keyboardType;
    std::uint32_t autocorrection;
    std::uint32_t multiline;
    std::uint32_t secure;
    std::uint32_t alert;
};

// A keyboard opened by a script. Every keyboard object drives the one system keyboard: its flags and
// text are those of the keyboard opened last. A destroyed one reads as empty, inactive and not done.
struct TouchScreenKeyboard : ScriptingRecordWrapper
{
    void Ctor(Kestro::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
              bool secure, bool alert, Kestro::String* textPlaceholder);
    static TouchScreenKeyboard* Open(Kestro::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, Kestro::String* textPlaceholder);
    static TouchScreenKeyboard* Open(Kestro::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure);
    static TouchScreenKeyboard* Open(Kestro::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline);
    static TouchScreenKeyboard* Open(Kestro::String* text, TouchScreenKeyboardType keyboardType);
    static TouchScreenKeyboard* Open(Kestro::String* text);

    void Destroy();
    // Hands the record's release to the main thread.
    void Finalize();

    Kestro::String* get_text();
    void set_text(Kestro::String* text);
    // Applies to the next keyboard opened and at once to an active one.
    static void set_hideInput(bool hidden);
    bool get_active();
    void set_active(bool active);
    bool get_done();
    bool get_wasCanceled();
    // On the platforms that have a touch-screen keyboard, this one among them.
    static bool get_isSupported();

    void
    TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                                  Kestro::String* text, Kestro::String* textPlaceholder);
};
} // namespace OrvexEngine

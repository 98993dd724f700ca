/*
 * Moves sensor, controller and location data from the platform's managers into the engine's input
 * records. Motion and controllers are polled: each update call reads the current state and pushes
 * it on. Location and heading are pushed instead: the manager calls a delegate, which records the
 * reading and advances the service's status. Device readings pass through the same
 * content-orientation turn before they are stored. File-level statics hold the service settings,
 * statuses and controller state, with no locking, so the functions have to stay on one thread.
 */
#include "Classes/ShellSensors.h"

#include "Classes/OrvexAppController.h"
#include "Platform/CoreLocation/LocationManager.h"
#include "Platform/CoreMotion/MotionManager.h"
#include "Platform/GameController/GameController.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace ShellSensorsDetail
{
// The status getters return these values as plain ints, so the numbers are part of the interface.
enum ServiceStatus
{
    kStopped = 0,
    kInitializing = 1,
    kRunning = 2,
    kFailed = 3,
};

ShellOrientationReader s_OrientationReader = nullptr;

// Asked anew at each use, so a change of orientation applies from the next reading.
int ContentOrientation()
{
    return s_OrientationReader != nullptr ? s_OrientationReader() : GetContentOrientation();
}

// The pair rule: (x, y) turned from the device's frame to the content orientation's.
void TurnPair(int orientation, float& x, float& y)
{
    // Both results need the original pair, so it is copied before x is overwritten. For example,
    // (0, 1) becomes (-1, 0) in orientation 3, and orientation 4 turns that back to (0, 1).
    const float inX = x;
    const float inY = y;
    switch (orientation)
    {
        case 2:
            x = -inX;
            y = -inY;
            break;
        case 3:
            x = -inY;
            y = inX;
            break;
        case 4:
            x = inY;
            y = -inX;
            break;
        default: break;
    }
}

// The attitude a turned by the content orientation's quarter turn q: the Hamilton product a x q.
void TurnAttitude(int orientation, float a[4])
{
    // The sine and cosine of 45 degrees: a quaternion holds half the angle, so a quarter turn
    // about z uses this value for both z and w.
    constexpr float kHalfRoot = 0.70710677F;
    // Both quaternions are ordered x, y, z, w.
    float q[4];
    switch (orientation)
    {
        case 2: q[0] = 0.0F, q[1] = 0.0F, q[2] = 1.0F, q[3] = 0.0F; break;
        case 3: q[0] = 0.0F, q[1] = 0.0F, q[2] = kHalfRoot, q[3] = -kHalfRoot; break;
        case 4: q[0] = 0.0F, q[1] = 0.0F, q[2] = -kHalfRoot, q[3] = -kHalfRoot; break;
        // Portrait and unknown orientations leave the attitude as it is, matching TurnPair's
        // default.
        default: return;
    }
    // Every result component uses all four inputs, so they are saved before a is overwritten. The
    // identity (0, 0, 0, 1) comes out as q itself, for example (0, 0, 1, 0) in orientation 2.
    const float ax = a[0], ay = a[1], az = a[2], aw = a[3];
    a[0] = aw * q[0] + ax * q[3] + ay * q[2] - az * q[1];
    a[1] = aw * q[1] - ax * q[2] + ay * q[3] + az * q[0];
    a[2] = aw * q[2] + ax * q[1] - ay * q[0] + az * q[3];
    a[3] = aw * q[3] - ax * q[0] - ay * q[1] - az * q[2];
}

// A heading turned to the content orientation, within 0 to 360 for headings from 0 to 360.
float TurnHeading(int orientation, float heading)
{
    float offset = 0.0F;
    switch (orientation)
    {
        case 2: offset = -180.0F; break;
        case 3: offset = -270.0F; break;
        case 4: offset = -90.0F; break;
        default: break;
    }
    // fmod keeps the sign of its first argument, so 360 is added to keep the sum from going
    // negative. Heading 10 in orientation 4 gives 10 + 360 - 90 = 280; in portrait, 360 wraps to
    // 0.
    return std::fmod(heading + 360.0F + offset, 360.0F);
}

// Shared by the setters, the start and stop functions and the delegate's callbacks. The accuracy
// and filter here are requests that reach the manager only at a start.
struct LocationState
{
    int locationStatus = kStopped;
    int headingStatus = kStopped;
    float desiredAccuracy = 1000.0F;
    float distanceFilter = 500.0F;
};
LocationState s_Location;

// The one place where a status becomes running or failed; the start and stop functions set only
// initialising and stopped.
class LocationServiceDelegate : public LocationManagerDelegate
{
public:
    // Testing for "not at least 0" also turns away a NaN accuracy, which a plain "below 0" would
    // let through.
    void DidUpdateLocation(const LocationFix& fix) override
    {
        // A negative accuracy marks a fix the platform could not place: it is no position.
        if (!(fix.horizontalAccuracy >= 0.0))
            return;
        // Set on every accepted fix, so a service marked failed returns to running if a fix still
        // arrives.
        s_Location.locationStatus = kRunning;
        SetLastLocation(fix.timestamp, float(fix.latitude), float(fix.longitude), float(fix.altitude),
                        float(fix.horizontalAccuracy), float(fix.verticalAccuracy));
    }
    void DidUpdateHeading(const HeadingReading& heading) override
    {
        // A negative heading is the platform's "unknown" (-1), no direction.
        if (!(heading.magneticHeading >= 0.0) || !(heading.trueHeading >= 0.0))
            return;
        s_Location.headingStatus = kRunning;
        // The turn is fixed when the heading arrives: after the screen rotates, the stored heading
        // stays as it was until the next reading.
        const int orientation = ContentOrientation();
        float x = float(heading.x);
        float y = float(heading.y);
        TurnPair(orientation, x, y);
        SetLastHeading(TurnHeading(orientation, float(heading.magneticHeading)),
                       TurnHeading(orientation, float(heading.trueHeading)), x, y, float(heading.z), heading.timestamp);
    }
    void DidFail() override
    {
        // The callback does not say which service failed, so both are marked. Failed is not
        // running, so a later start is let through and tries again.
        s_Location.locationStatus = kFailed;
        s_Location.headingStatus = kFailed;
    }
};

// The manager is given this object's address, so it must exist for as long as the manager can
// report.
LocationServiceDelegate s_Delegate;
// Never destroyed: the platform's registry of managers outlives the statics that hold managers.
LocationManager* s_Manager = nullptr;

// The game controllers' state.
enum
{
    // Buttons 0 to 16 have a combined "any controller" key; ReportAggregatedJoystickButton ignores
    // numbers outside that range.
    kAggregatedButtons = 17,
    kPauseFlags = 4,
};
// The aggregated flags are rebuilt in every update, while the pause flags carry presses from the
// pause handler to the next update. Pause flags are indexed by the controller's place in the list,
// so only the first four controllers have one.
struct JoystickState
{
    bool initialised = false;
    int buttonKeys[kAggregatedButtons] = {};
    bool aggregated[kAggregatedButtons] = {};
    bool pause[kPauseFlags] = {};
};
JoystickState s_Joysticks;

void SetUpJoysticksOnce()
{
    if (s_Joysticks.initialised)
        return;
    s_Joysticks.initialised = true;
    for (int button = 0; button < kAggregatedButtons; ++button)
    {
        char name[128];
        std::snprintf(name, sizeof(name), "joystick button %d", button);
        // The combined keys are looked up once and kept, which saves formatting and searching 17
        // names in every update.
        s_Joysticks.buttonKeys[button] = KeyCodeForName(name);
        s_Joysticks.aggregated[button] = false;
    }
}

void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    if (button < 0 || button >= kAggregatedButtons)
        return;
    char name[128];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetJoystickButton(KeyCodeForName(name), pressed);
    // Combined with "or" so that a controller not holding the button cannot cancel one that does:
    // if controller 1 holds 14 and controller 2 does not, 14 stays held.
    s_Joysticks.aggregated[button] = s_Joysticks.aggregated[button] || pressed;
}

// A button's pressed state as its key, its analog value (unchanged) as the axis of its number.
void ReportButton(int joystick, int number, const ControllerButton& button)
{
    ReportAggregatedJoystickButton(joystick, number, button.pressed);
    SetJoystickAxis(joystick, number, button.value);
}

// Takes the part that plain and extended gamepads share. Numbers 10 and 11 are left free for the
// triggers, which are reported only for extended pads.
void ReportGamepadButtons(int joystick, const GamepadProfile& pad)
{
    ReportButton(joystick, 4, pad.dpad.up);
    ReportButton(joystick, 5, pad.dpad.right);
    ReportButton(joystick, 6, pad.dpad.down);
    ReportButton(joystick, 7, pad.dpad.left);
    ReportButton(joystick, 8, pad.leftShoulder);
    ReportButton(joystick, 9, pad.rightShoulder);
}

void ReportFaceButtons(int joystick, const GamepadProfile& pad)
{
    ReportButton(joystick, 12, pad.buttonY);
    ReportButton(joystick, 13, pad.buttonB);
    ReportButton(joystick, 14, pad.buttonA);
    ReportButton(joystick, 15, pad.buttonX);
}

void InstallPauseHandler(GameController& controller)
{
    // The handler looks up the controller's index when pause is pressed rather than keeping the
    // one from installation, because places in the list can shift as controllers come and go. It
    // only sets a flag; the next update turns that into a button press.
    controller.SetPauseHandler([](GameController& paused) {
        const std::vector<std::shared_ptr<GameController>> controllers = GameController::Controllers();
        for (size_t index = 0; index < controllers.size() && index < size_t(kPauseFlags); ++index)
        {
            if (controllers[index].get() == &paused)
                s_Joysticks.pause[index] = !s_Joysticks.pause[index];
        }
    });
}
} // namespace ShellSensorsDetail

void SetShellSensorOrientationReader(ShellOrientationReader reader)
{
    ShellSensorsDetail::s_OrientationReader = reader;
}

void StartShellMotionSensors()
{
    MotionManager& motion = MotionManager::Shared();
    if (IsDeviceMotionBuildOptionOn())
    {
        motion.StartGyroUpdates();
        motion.StartDeviceMotionUpdates();
    }
    // An accelerometer that is already running keeps its interval, even if the configured
    // frequency has changed since.
    if (motion.IsAccelerometerActive())
        return;
    const int frequency = GetAccelerometerFrequency();
    if (frequency >= 1)
    {
        // The interval is in seconds: a frequency of 50 gives 0.02. A frequency of 0 or less
        // leaves the accelerometer off.
        motion.SetAccelerometerUpdateInterval(1.0 / double(frequency));
        motion.StartAccelerometerUpdates();
    }
}

void UpdateShellMotionSensors()
{
    using namespace ShellSensorsDetail;
    MotionManager& motion = MotionManager::Shared();
    // Read once so that all values of this frame are turned by the same orientation.
    const int orientation = ContentOrientation();
    // The samples a sensor queue would have handed over since the last frame.
    for (const AccelerometerSample& sample : motion.TakeAccelerometerSamples())
    {
        float x = float(sample.acceleration.x);
        float y = float(sample.acceleration.y);
        TurnPair(orientation, x, y);
        AddAccelerationEvent(x, y, float(sample.acceleration.z), sample.timestamp);
    }

    // Keeps its default value when the gyroscope is off. The setters below run either way, so the
    // engine does not hold on to an old reading after a sensor stops.
    MotionVector gyroRate;
    if (motion.IsGyroActive())
        gyroRate = motion.GetGyroRotationRate();
    // Without device motion: no rates or accelerations, and the identity attitude.
    DeviceMotionReading reading;
    if (motion.IsDeviceMotionActive())
        reading = motion.GetDeviceMotion();

    // Turns x and y and passes z through, since the content orientation is a rotation about the z
    // axis. The setter is a plain function pointer, so one lambda serves all four vectors.
    const auto turned = [orientation](const MotionVector& v, void (*set)(float, float, float)) {
        float x = float(v.x);
        float y = float(v.y);
        TurnPair(orientation, x, y);
        set(x, y, float(v.z));
    };
    turned(gyroRate, &SetGyroRotationRate);
    turned(reading.rotationRate, &SetDeviceRotationRate);
    turned(reading.userAcceleration, &SetUserAcceleration);
    turned(reading.gravity, &SetGravity);
    // Copied into floats in the x, y, z, w order TurnAttitude expects, then turned in place.
    float attitude[4] = {float(reading.attitude[0]), float(reading.attitude[1]), float(reading.attitude[2]),
                         float(reading.attitude[3])};
    TurnAttitude(orientation, attitude);
    SetAttitude(attitude[0], attitude[1], attitude[2], attitude[3]);
}

void StopShellMotionSensors()
{
    MotionManager& motion = MotionManager::Shared();
    // All three are stopped without checking which ones the build option or the frequency had
    // started.
    motion.StopGyroUpdates();
    motion.StopDeviceMotionUpdates();
    motion.StopAccelerometerUpdates();
}

void UpdateShellJoysticks()
{
    using namespace ShellSensorsDetail;
    // Must come before the final loop, which relies on the key codes looked up here.
    SetUpJoysticksOnce();
    const std::vector<std::shared_ptr<GameController>> controllers = GameController::Controllers();
    // Flags are only ever added during the pass below, so without this reset a released button, or
    // one on a disconnected controller, would stay held.
    for (bool& pressed : s_Joysticks.aggregated)
        pressed = false;
    for (size_t index = 0; index < controllers.size(); ++index)
    {
        GameController& controller = *controllers[index];
        // Joystick numbers start at 1 while the list and the pause flags start at 0.
        const int joystick = int(index) + 1;
        // Checked in every update so that a newly connected controller gets its handler, and one
        // that has a handler keeps it.
        if (!controller.HasPauseHandler())
            InstallPauseHandler(controller);
        // The extended profile is tried first and the plain one only in its absence, so a
        // controller offering both is not reported twice.
        if (const ExtendedGamepadProfile* pad = controller.GetExtendedGamepad())
        {
            SetJoystickAxis(joystick, 0, pad->leftThumbstick.x);
            SetJoystickAxis(joystick, 1, -pad->leftThumbstick.y);
            SetJoystickAxis(joystick, 2, pad->rightThumbstick.x);
            SetJoystickAxis(joystick, 3, -pad->rightThumbstick.y);
            ReportGamepadButtons(joystick, *pad);
            ReportButton(joystick, 10, pad->leftTrigger);
            ReportButton(joystick, 11, pad->rightTrigger);
            ReportFaceButtons(joystick, *pad);
        }
        else if (const GamepadProfile* plain = controller.GetGamepad())
        {
            SetJoystickAxis(joystick, 0, plain->dpad.x);
            SetJoystickAxis(joystick, 1, -plain->dpad.y);
            ReportGamepadButtons(joystick, *plain);
            ReportFaceButtons(joystick, *plain);
        }
        if (const MotionProfile* motion = controller.GetMotion())
        {
            const ControllerVector* vectors[] = {&motion->gravity, &motion->userAcceleration, &motion->rotationRate};
            // The three vectors fill axes 15 to 23, in the order gravity, user acceleration,
            // rotation rate; the attitude continues from 24.
            int axis = 15;
            for (const ControllerVector* v : vectors)
            {
                SetJoystickAxis(joystick, axis++, float(v->x));
                SetJoystickAxis(joystick, axis++, float(v->y));
                SetJoystickAxis(joystick, axis++, float(v->z));
            }
            for (double component : motion->attitude)
                SetJoystickAxis(joystick, axis++, float(component));
        }
        // Each pause reads as one frame of button 0.
        bool paused = false;
        if (index < size_t(kPauseFlags))
        {
            paused = s_Joysticks.pause[index];
            // Cleared as soon as it is read, so the next update reports button 0 as up and the
            // press lasts one frame.
            s_Joysticks.pause[index] = false;
        }
        // Called with false too, since that is what releases the key after a pause. Controllers
        // past the fourth always report false here.
        ReportAggregatedJoystickButton(joystick, 0, paused);
    }
    // Runs after every controller has been read, because only then are the combined flags
    // complete. Released buttons are sent as well, so their keys go up.
    for (int button = 0; button < kAggregatedButtons; ++button)
        SetJoystickButton(s_Joysticks.buttonKeys[button], s_Joysticks.aggregated[button]);
}

void ResetShellJoysticks()
{
    // Also clears the initialised flag, so the next update looks up the key codes again. Pause
    // handlers already installed stay valid, as they refer to this same static object.
    ShellSensorsDetail::s_Joysticks = ShellSensorsDetail::JoystickState();
}

LocationManager& GetShellLocationManager()
{
    using namespace ShellSensorsDetail;
    if (s_Manager == nullptr)
    {
        s_Manager = new LocationManager();
        // The delegate is attached before the manager is handed out, so a report made during the
        // first start is not missed.
        s_Manager->SetDelegate(&s_Delegate);
    }
    return *s_Manager;
}

bool IsShellLocationServiceEnabledByUser()
{
    return LocationManager::LocationServicesEnabled();
}

void SetShellLocationDesiredAccuracy(float metres)
{
    ShellSensorsDetail::s_Location.desiredAccuracy = metres;
}

void SetShellLocationDistanceFilter(float metres)
{
    ShellSensorsDetail::s_Location.distanceFilter = metres;
}

float GetShellLocationDesiredAccuracy()
{
    return ShellSensorsDetail::s_Location.desiredAccuracy;
}

float GetShellLocationDistanceFilter()
{
    return ShellSensorsDetail::s_Location.distanceFilter;
}

void StartShellLocationService()
{
    using namespace ShellSensorsDetail;
    // A running service is not reconfigured.
    if (s_Location.locationStatus == kRunning)
        return;
    // Reached from stopped, initialising or failed, so a new start can retry or apply changed
    // settings. They are passed on before updates begin.
    LocationManager& manager = GetShellLocationManager();
    manager.SetDesiredAccuracy(double(s_Location.desiredAccuracy));
    manager.SetDistanceFilter(double(s_Location.distanceFilter));
    // This platform's manager reports within the start (a known fix, or a failure), where a
    // device's reports come later from the main loop: the status is set first so that they win.
    s_Location.locationStatus = kInitializing;
    manager.StartUpdatingLocation();
}

void StopShellLocationService()
{
    using namespace ShellSensorsDetail;
    // A failed service is not stopped yet: it goes on to the manager and ends as stopped.
    if (s_Location.locationStatus == kStopped)
        return;
    GetShellLocationManager().StopUpdatingLocation();
    // Set after the manager's call, so that stopped is the final status whatever is reported
    // during it.
    s_Location.locationStatus = kStopped;
}

int GetShellLocationServiceStatus()
{
    return ShellSensorsDetail::s_Location.locationStatus;
}

void SetShellHeadingUpdatesEnabled(bool enabled)
{
    using namespace ShellSensorsDetail;
    if (enabled)
    {
        // Without a compass the status stays as it was, so callers see stopped rather than an
        // endless initialising.
        if (s_Location.headingStatus == kRunning || !LocationManager::HeadingAvailable())
            return;
        // Set before the start for the same reason as the location status: a heading reported
        // within the call must be able to replace it with running.
        s_Location.headingStatus = kInitializing;
        GetShellLocationManager().StartUpdatingHeading();
    }
    else if (s_Location.headingStatus != kStopped)
    {
        GetShellLocationManager().StopUpdatingHeading();
        s_Location.headingStatus = kStopped;
    }
}

int GetShellHeadingServiceStatus()
{
    return ShellSensorsDetail::s_Location.headingStatus;
}

void DeliverShellLocationEvents()
{
    // Goes to the class rather than an instance, so this does not create the manager.
    LocationManager::PlayScriptedFeed();
}

void ResetShellLocationService()
{
    using namespace ShellSensorsDetail;
    // Tests the pointer directly, because GetShellLocationManager would create a manager just to
    // stop it.
    if (s_Manager != nullptr)
    {
        s_Manager->StopUpdatingLocation();
        s_Manager->StopUpdatingHeading();
    }
    // Comes after the stops so that nothing they report survives. The manager and its delegate are
    // kept for the next start.
    s_Location = LocationState();
}

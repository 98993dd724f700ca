/*
 * Stores the latest motion, location and heading readings and a batch of acceleration samples, so
 * that sensor threads can write while others read. One mutex guards all of it, and readers get
 * copies, so nobody holds a reference into the store. Acceleration samples are grouped by input
 * frame, and the first sample of a new frame discards the old group. Location service, compass and
 * joystick calls bypass the store and go straight to the shell services or the input manager.
 */
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"

#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Objects/Managers/InputKeyNames.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"

namespace SensorInputDetail
{
// Never destroyed: sensor threads may still report while the process ends.
Mutex& SensorMutex()
{
    // C++ runs this initialiser once, even when two threads arrive here together.
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}

MotionValues s_Motion;
LocationRecord s_Location;
HeadingRecord s_Heading;

// Samples of a single input frame, the one in s_LastSampleFrame, capped at
// kMaxAccelerationEventsPerFrame.
std::vector<AccelerationEvent> s_Events;
Vector3Value s_LastSample;
// Time of the newest sample, from which the next one's time step is measured; 0 means there is
// none yet.
double s_LastTimestamp = 0.0;
UInt32 s_LastSampleFrame = 0;

Vector3Value MakeVector(float x, float y, float z)
{
    Vector3Value v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// The caller holds SensorMutex. The last timestamp is left alone, so the first sample of the next
// frame still gets a time step.
void ClearEventsLocked()
{
    s_Events.clear();
    s_LastSample = Vector3Value();
}
} // namespace SensorInputDetail

void SetGyroRotationRate(float x, float y, float z)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    s_Motion.rotationRate = MakeVector(x, y, z);
}

void SetDeviceRotationRate(float x, float y, float z)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    s_Motion.rotationRateUnbiased = MakeVector(x, y, z);
}

void SetGravity(float x, float y, float z)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    s_Motion.gravity = MakeVector(x, y, z);
}

void SetUserAcceleration(float x, float y, float z)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    s_Motion.userAcceleration = MakeVector(x, y, z);
}

void SetAttitude(float x, float y, float z, float w)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    // Written under one lock, so a reader cannot get components from two different updates.
    s_Motion.attitude[0] = x;
    s_Motion.attitude[1] = y;
    s_Motion.attitude[2] = z;
    s_Motion.attitude[3] = w;
}

MotionValues GetMotionValues()
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    // The copy is taken in one piece, but each setter locks separately, so gravity may be newer
    // than the attitude beside it.
    return s_Motion;
}

void AddAccelerationEvent(float x, float y, float z, double timestamp)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    const UInt32 frame = GetInputFrameNumber();
    // Clearing is driven by samples, not by the frame change: until a sample arrives in a new
    // frame or ClearAccelerationEvents is called, readers still get the earlier events.
    if (frame != s_LastSampleFrame)
        ClearEventsLocked();
    // Samples at 10.00 and 10.02 give the second a step of about 0.02; the very first gets 0.
    // Subtracting in double before narrowing keeps small steps exact enough when timestamps are
    // large.
    const float deltaTime = s_LastTimestamp > 0.0 ? float(timestamp - s_LastTimestamp) : 0.0F;
    // A full list drops the event, yet the lines below still record the sample.
    // GetLastAcceleration stays current, and the next step is measured from the dropped sample.
    if (s_Events.size() < size_t(kMaxAccelerationEventsPerFrame))
        s_Events.push_back(AccelerationEvent{x, y, z, deltaTime});
    s_LastSample = MakeVector(x, y, z);
    s_LastTimestamp = timestamp;
    s_LastSampleFrame = frame;
}

void ClearAccelerationEvents()
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    ClearEventsLocked();
}

std::vector<AccelerationEvent> GetAccelerationEvents()
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    return s_Events;
}

int GetAccelerationEventCount()
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    // Another thread may add or clear events between this call and GetAccelerationEvents, so the
    // size of the returned vector is the count to use with it.
    return int(s_Events.size());
}

Vector3Value GetLastAcceleration()
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    return s_LastSample;
}

void SetLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                     float verticalAccuracy)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    // All six fields change under one lock, so a latitude is never paired with the longitude of
    // another fix.
    s_Location.timestamp = timestamp;
    s_Location.latitude = latitude;
    s_Location.longitude = longitude;
    s_Location.altitude = altitude;
    s_Location.horizontalAccuracy = horizontalAccuracy;
    s_Location.verticalAccuracy = verticalAccuracy;
}

void GetLastLocation(LocationRecord& record)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    record = s_Location;
}

void SetLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp)
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    s_Heading.magneticHeading = magneticHeading;
    s_Heading.trueHeading = trueHeading;
    s_Heading.raw = MakeVector(rawX, rawY, rawZ);
    s_Heading.timestamp = timestamp;
}

HeadingRecord GetLastHeading()
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    return s_Heading;
}

int GetLocationServiceStatus()
{
    return GetShellServices().GetLocationServiceStatus();
}

void StartLocationService(float desiredAccuracy, float distanceFilter)
{
    GetShellServices().StartLocationService(desiredAccuracy, distanceFilter);
}

bool IsLocationServiceEnabledByUser()
{
    return GetShellServices().IsLocationServiceEnabledByUser();
}

void StopLocationService()
{
    GetShellServices().StopLocationService();
}

void SetCompassEnabled(bool enabled)
{
    GetShellServices().SetCompassEnabled(enabled);
}

void SetJoystickAxis(int row, int axis, float value)
{
    // Without an input manager the value is dropped, not kept for later.
    if (InputManager* input = GetInputManagerIfExists())
        input->SetJoystickPosition(row, axis, value);
}

void SetJoystickButton(int key, bool pressed)
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetKeyState(key, pressed);
}

int KeyCodeForName(const char* name)
{
    // Null and empty names answer 0 without a lookup.
    if (name == nullptr || name[0] == '\0')
        return 0;
    return StringToKey(name);
}

void ResetSensorInput()
{
    using namespace SensorInputDetail;
    ScopedMutexLock lock(SensorMutex());
    s_Motion = MotionValues();
    s_Location = LocationRecord();
    s_Heading = HeadingRecord();
    ClearEventsLocked();
    // ClearEventsLocked keeps the timestamp, so it is reset here; the next sample then starts with
    // a step of 0.
    s_LastTimestamp = 0.0;
    s_LastSampleFrame = 0;
}

#pragma once
// The latest sensor, location and game-controller values, handed over by the shell's sensor code
// and read by the engine's script-facing input classes: the motion values (rotation rates, gravity,
// user acceleration, attitude), the accelerometer samples of the current input frame, the last
// location fix and compass heading, and the joystick axes and buttons written into the input
// manager.
//
// The shell's handlers may run on threads of their own while the main thread reads: every record is
// written and copied whole under one lock, so a reader never sees half of one fix. The joystick
// functions are main thread only (they write the input manager).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <vector>

struct Vector3Value
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
};

struct MotionValues
{
    // Raw gyroscope rotation rate, and the bias-corrected one of device motion.
    Vector3Value rotationRate;
    Vector3Value rotationRateUnbiased;
    Vector3Value gravity;
    Vector3Value userAcceleration;
    // x, y, z, w.
    float attitude[4] = {0.0F, 0.0F, 0.0F, 1.0F};
};

void SetGyroRotationRate(float x, float y, float z);
void SetDeviceRotationRate(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
MotionValues GetMotionValues();

// One accelerometer sample: the acceleration, and the seconds since the previous sample.
struct AccelerationEvent
{
    float x;
    float y;
    float z;
    float deltaTime;
};

enum
{
    kMaxAccelerationEventsPerFrame = 120,
};

// Records a sample of the current input frame (a sample of a new frame empties the list first).
// The first sample after start-up has deltaTime 0. Beyond 120 samples in a frame a sample is not
// listed, but it still becomes the last sample.
void AddAccelerationEvent(float x, float y, float z, double timestamp);
// Empties the list and zeroes the last sample.
void ClearAccelerationEvents();
std::vector<AccelerationEvent> GetAccelerationEvents();
int GetAccelerationEventCount();
// The last sample (zero after ClearAccelerationEvents).
Vector3Value GetLastAcceleration();

struct LocationRecord
{
    // Seconds since 1970.
    double timestamp = 0.0;
    float latitude = 0.0F;
    float longitude = 0.0F;
    float altitude = 0.0F;
    float horizontalAccuracy = 0.0F;
    float verticalAccuracy = 0.0F;
};

struct HeadingRecord
{
    float magneticHeading = 0.0F;
    float trueHeading = 0.0F;
    Vector3Value raw;
    double timestamp = 0.0;
};

void SetLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                     float verticalAccuracy);
void GetLastLocation(LocationRecord& record);
void SetLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp);
HeadingRecord GetLastHeading();
// The shell's location service status: 0 stopped, 1 initialising, 2 running, 3 failed.
int GetLocationServiceStatus();
// The shell's location service and compass, for the scripts: its fixes and headings arrive through
// SetLastLocation and SetLastHeading.
void StartLocationService(float desiredAccuracy, float distanceFilter);
// Whether the user allows location services (the shell's answer; false without a shell).
bool IsLocationServiceEnabledByUser();
void StopLocationService();
void SetCompassEnabled(bool enabled);

// One entry of the input manager's joystick axis table (row 0 all joysticks, rows 1 to 11 one
// each); out of range is ignored.
void SetJoystickAxis(int row, int axis, float value);
// A key (a joystick button, or a key of a hardware keyboard) held or let go.
void SetJoystickButton(int key, bool pressed);
// The input manager's key code of a name; 0 for null, empty or unknown names.
int KeyCodeForName(const char* name);

// Motion values, the acceleration list, location and heading back to their start-up values (tests).
void ResetSensorInput();

#pragma once
// The shell's sensors: the motion sensors started with graphics and read once per frame into the
// engine's motion values and acceleration samples, the game controllers polled once per frame into
// joystick axes and buttons, and the location service and compass, whose fixes and headings go to
// the engine's location and heading records. Readings of the device's own sensors (not the
// controllers' motion) are turned to the main view's content orientation (1 portrait, 2 portrait
// upside down, 3 landscape right, 4 landscape left), so that up for scripts is up on the screen.
// Main thread only.

// Device motion and the gyroscope when the device-motion build option is on; the accelerometer when
// the player settings' frequency is 1 or more (samples every 1 / frequency seconds).
void StartShellMotionSensors();
// Hands the frame's accelerometer samples and the latest motion values to the engine: the rotation
// rates, gravity and user acceleration (0 while their sensors are off) and the attitude (identity
// while off), all turned to the content orientation.
void UpdateShellMotionSensors();
void StopShellMotionSensors();

// The game controllers: controller n (from 1, in the platform's order) reports its thumbsticks or
// direction pad as axes 0 to 3 (y negated), its buttons as keys "joystick n button b" with their
// analog values on the axes of the same number (4 to 15), its motion as axes 15 to 27 and its pause
// button as one frame of button 0; "joystick button b" is held while any controller holds b.
void UpdateShellJoysticks();
// Forgets the controllers' pause state and the one-time set-up (tests).
void ResetShellJoysticks();

// The location service: status 0 stopped, 1 initialising, 2 running, 3 failed. The desired accuracy
// (1000 m at first) and the distance filter (500 m) apply to the next start. A start while running
// is ignored; a start while initialising applies the new accuracy and filter. A fix makes it run; a
// failure fails both the location and the heading. Fixes with a negative (invalid) horizontal
// accuracy and headings below 0 are ignored: the records keep the previous ones.
bool IsShellLocationServiceEnabledByUser();
void SetShellLocationDesiredAccuracy(float metres);
void SetShellLocationDistanceFilter(float metres);
void StartShellLocationService();
void StopShellLocationService();
int GetShellLocationServiceStatus();
// Heading updates, with a status of the same values; nothing changes on a device without a compass.
void SetShellHeadingUpdatesEnabled(bool enabled);
int GetShellHeadingServiceStatus();
// The main loop's turn: the location source's next scripted event (ORVEX_LOCATION_FEED).
void DeliverShellLocationEvents();

class LocationManager;
// The platform manager behind the service, created on first use.
LocationManager& GetShellLocationManager();
float GetShellLocationDesiredAccuracy();
float GetShellLocationDistanceFilter();
// Both statuses back to 0 and the settings to their start values; the manager stops (tests).
void ResetShellLocationService();

// Where the sensors read the content orientation: the main view's by default; tests set their own
// (null goes back to the main view).
typedef int (*ShellOrientationReader)();
void SetShellSensorOrientationReader(ShellOrientationReader reader);

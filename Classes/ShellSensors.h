#pragma once
// The shell's sensors: the motion sensors started with graphics and read once per frame into the
// engine's motion values and acceleration samples, and the location service and compass, whose
// fixes and headings go to the engine's location and heading records. Main thread only.

// Device motion and the gyroscope when the device-motion build option is on; the accelerometer when
// the player settings' frequency is 1 or more (samples every 1 / frequency seconds).
void StartShellMotionSensors();
// Hands the frame's accelerometer samples and the latest motion values to the engine.
void UpdateShellMotionSensors();
void StopShellMotionSensors();

void StartShellLocationService(float desiredAccuracy, float distanceFilter);
void StopShellLocationService();
void SetShellCompassEnabled(bool enabled);
// 0 stopped, 1 initialising (started, no fix yet), 2 running, 3 failed (location services disabled).
int GetShellLocationServiceStatus();

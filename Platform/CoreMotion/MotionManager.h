#pragma once
// The device's motion sensors: the accelerometer's samples, the gyroscope's rotation rate and the
// fused device motion (gravity, user acceleration, bias-corrected rotation rate, attitude). This
// machine has no sensors: what they measure comes from a reporting source (a test, a tool) through
// the Report... functions, from any thread. Reports count only while the matching updates run;
// accelerometer samples queue up until the application takes them, as a handler queue would.
//
//   MotionManager& motion = MotionManager::Shared();
//   motion.SetAccelerometerUpdateInterval(1.0 / 60.0);
//   motion.StartAccelerometerUpdates();
//   motion.ReportAccelerometerSample({{0.0, -1.0, 0.0}, 12.5});    // the source
//   for (const AccelerometerSample& s : motion.TakeAccelerometerSamples()) ...

#include <mutex>
#include <vector>

struct MotionVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct AccelerometerSample
{
    // In units of gravity.
    MotionVector acceleration;
    // Seconds of the system's clock.
    double timestamp = 0.0;
};

struct DeviceMotionReading
{
    MotionVector gravity;
    MotionVector userAcceleration;
    MotionVector rotationRate;
    // x, y, z, w.
    double attitude[4] = {0.0, 0.0, 0.0, 1.0};
};

class MotionManager
{
public:
    static MotionManager& Shared();

    void SetAccelerometerUpdateInterval(double seconds);
    double GetAccelerometerUpdateInterval() const;
    void StartAccelerometerUpdates();
    // Also drops the samples not taken yet.
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;
    // The samples reported since the last call, oldest first (at most 1000 wait; older ones go).
    std::vector<AccelerometerSample> TakeAccelerometerSamples();

    void StartGyroUpdates();
    void StopGyroUpdates();
    bool IsGyroActive() const;
    MotionVector GetGyroRotationRate() const;

    void StartDeviceMotionUpdates();
    void StopDeviceMotionUpdates();
    bool IsDeviceMotionActive() const;
    DeviceMotionReading GetDeviceMotion() const;

    // The reporting source's side.
    void ReportAccelerometerSample(const AccelerometerSample& sample);
    void ReportGyroRotationRate(const MotionVector& rate);
    void ReportDeviceMotion(const DeviceMotionReading& reading);

    // Everything stopped and back to rest.
    void Reset();

private:
    mutable std::mutex m_Mutex;
    double m_AccelerometerInterval = 0.01;
    bool m_Accelerometer = false;
    bool m_Gyro = false;
    bool m_DeviceMotion = false;
    std::vector<AccelerometerSample> m_Samples;
    MotionVector m_GyroRate;
    DeviceMotionReading m_DeviceMotionReading;
};

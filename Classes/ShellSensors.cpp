#include "Classes/ShellSensors.h"

#include "Platform/CoreLocation/LocationManager.h"
#include "Platform/CoreMotion/MotionManager.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"

#include <memory>

namespace ShellSensorsDetail
{
enum LocationStatus
{
    kStopped = 0,
    kInitializing = 1,
    kRunning = 2,
    kFailed = 3,
};

class LocationListener : public LocationManagerDelegate
{
public:
    void DidUpdateLocation(const LocationFix& fix) override
    {
        status = kRunning;
        SetLastLocation(fix.timestamp, float(fix.latitude), float(fix.longitude), float(fix.altitude),
                        float(fix.horizontalAccuracy), float(fix.verticalAccuracy));
    }
    void DidUpdateHeading(const HeadingReading& heading) override
    {
        SetLastHeading(float(heading.magneticHeading), float(heading.trueHeading), float(heading.x), float(heading.y),
                       float(heading.z), heading.timestamp);
    }
    void DidFail() override { status = kFailed; }

    int status = kStopped;
};

LocationListener s_Listener;
std::unique_ptr<LocationManager> s_LocationManager;

LocationManager& Manager()
{
    if (s_LocationManager == nullptr)
    {
        s_LocationManager = std::make_unique<LocationManager>();
        s_LocationManager->SetDelegate(&s_Listener);
    }
    return *s_LocationManager;
}

float Float(double value)
{
    return float(value);
}
} // namespace ShellSensorsDetail

void StartShellMotionSensors()
{
    MotionManager& motion = MotionManager::Shared();
    if (IsDeviceMotionBuildOptionOn())
    {
        motion.StartDeviceMotionUpdates();
        motion.StartGyroUpdates();
    }
    const int frequency = GetAccelerometerFrequency();
    if (frequency >= 1)
    {
        motion.SetAccelerometerUpdateInterval(1.0 / double(frequency));
        motion.StartAccelerometerUpdates();
    }
}

void UpdateShellMotionSensors()
{
    using namespace ShellSensorsDetail;
    MotionManager& motion = MotionManager::Shared();
    for (const AccelerometerSample& sample : motion.TakeAccelerometerSamples())
        AddAccelerationEvent(Float(sample.acceleration.x), Float(sample.acceleration.y), Float(sample.acceleration.z),
                             sample.timestamp);
    if (motion.IsGyroActive())
    {
        const MotionVector rate = motion.GetGyroRotationRate();
        SetGyroRotationRate(Float(rate.x), Float(rate.y), Float(rate.z));
    }
    if (motion.IsDeviceMotionActive())
    {
        const DeviceMotionReading reading = motion.GetDeviceMotion();
        SetGravity(Float(reading.gravity.x), Float(reading.gravity.y), Float(reading.gravity.z));
        SetUserAcceleration(Float(reading.userAcceleration.x), Float(reading.userAcceleration.y),
                            Float(reading.userAcceleration.z));
        SetDeviceRotationRate(Float(reading.rotationRate.x), Float(reading.rotationRate.y),
                              Float(reading.rotationRate.z));
        SetAttitude(Float(reading.attitude[0]), Float(reading.attitude[1]), Float(reading.attitude[2]),
                    Float(reading.attitude[3]));
    }
}

void StopShellMotionSensors()
{
    MotionManager& motion = MotionManager::Shared();
    motion.StopAccelerometerUpdates();
    motion.StopGyroUpdates();
    motion.StopDeviceMotionUpdates();
}

void StartShellLocationService(float desiredAccuracy, float distanceFilter)
{
    using namespace ShellSensorsDetail;
    LocationManager& manager = Manager();
    manager.SetDesiredAccuracy(desiredAccuracy);
    manager.SetDistanceFilter(distanceFilter);
    s_Listener.status = kInitializing;
    // A fix known already arrives within the start and makes the service run.
    manager.StartUpdatingLocation();
}

void StopShellLocationService()
{
    using namespace ShellSensorsDetail;
    if (s_LocationManager != nullptr)
        s_LocationManager->StopUpdatingLocation();
    s_Listener.status = kStopped;
}

void SetShellCompassEnabled(bool enabled)
{
    if (enabled)
        ShellSensorsDetail::Manager().StartUpdatingHeading();
    else if (ShellSensorsDetail::s_LocationManager != nullptr)
        ShellSensorsDetail::s_LocationManager->StopUpdatingHeading();
}

int GetShellLocationServiceStatus()
{
    return ShellSensorsDetail::s_Listener.status;
}

#include "Classes/ShellSensors.h"

#include "Platform/CoreLocation/LocationManager.h"
#include "Platform/CoreMotion/MotionManager.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ShellSensorsTests
{
class ShellSensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("ORVEX_LOCATION");
        LocationManager::ResetSource();
        MotionManager::Shared().Reset();
        ResetSensorInput();
        SetInputFrameNumber(1);
    }
    void TearDown() override
    {
        StopShellLocationService();
        SetShellCompassEnabled(false);
        StopShellMotionSensors();
        LocationManager::ResetSource();
        MotionManager::Shared().Reset();
        ResetSensorInput();
    }
};

// A scripted source's fixes and headings reach the engine's records through the shell's service.
TEST_F(ShellSensorsTest, TheLocationServiceRunsOnceAFixArrives)
{
    StartShellLocationService(10.0F, 0.0F);
    EXPECT_EQ(3, GetShellLocationServiceStatus()) << "no source: failed";

    LocationFix fix;
    fix.timestamp = 1.6e9;
    fix.latitude = 52.52;
    fix.longitude = 13.405;
    fix.horizontalAccuracy = 8.0;
    LocationManager::ReportLocation(fix);
    StartShellLocationService(10.0F, 0.0F);
    EXPECT_EQ(2, GetShellLocationServiceStatus());
    fix.latitude = 52.53;
    LocationManager::ReportLocation(fix);
    LocationRecord record;
    GetLastLocation(record);
    EXPECT_FLOAT_EQ(52.53F, record.latitude);
    EXPECT_FLOAT_EQ(13.405F, record.longitude);
    EXPECT_EQ(1.6e9, record.timestamp);

    SetShellCompassEnabled(true);
    HeadingReading heading;
    heading.trueHeading = 271.0;
    LocationManager::ReportHeading(heading);
    EXPECT_EQ(271.0F, GetLastHeading().trueHeading);

    StopShellLocationService();
    EXPECT_EQ(0, GetShellLocationServiceStatus());
}

TEST_F(ShellSensorsTest, AccelerometerSamplesReachTheFramesList)
{
    StartShellMotionSensors();
    MotionManager& motion = MotionManager::Shared();
    ASSERT_TRUE(motion.IsAccelerometerActive());
    motion.ReportAccelerometerSample({{0.0, -1.0, 0.0}, 5.0});
    motion.ReportAccelerometerSample({{0.1, -0.9, 0.0}, 5.02});
    UpdateShellMotionSensors();
    const std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_FLOAT_EQ(-0.9F, events[1].y);
    EXPECT_NEAR(0.02F, events[1].deltaTime, 1e-5F);
}
} // namespace ShellSensorsTests

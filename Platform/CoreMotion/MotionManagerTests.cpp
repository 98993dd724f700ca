#include "Platform/CoreMotion/MotionManager.h"

#include <gtest/gtest.h>

namespace MotionManagerTests
{
TEST(MotionManager, ReportsCountOnlyWhileTheirUpdatesRunAndSamplesWaitBounded)
{
    MotionManager motion;
    motion.ReportAccelerometerSample({{1.0, 0.0, 0.0}, 1.0});
    motion.ReportGyroRotationRate({0.5, 0.0, 0.0});
    EXPECT_TRUE(motion.TakeAccelerometerSamples().empty());
    EXPECT_EQ(0.0, motion.GetGyroRotationRate().x);

    motion.StartAccelerometerUpdates();
    for (int i = 0; i < 1005; ++i)
        motion.ReportAccelerometerSample({{double(i), 0.0, 0.0}, double(i)});
    const std::vector<AccelerometerSample> samples = motion.TakeAccelerometerSamples();
    ASSERT_EQ(1000u, samples.size());
    EXPECT_EQ(5.0, samples.front().acceleration.x) << "the oldest went";
    EXPECT_EQ(1004.0, samples.back().timestamp);
    EXPECT_TRUE(motion.TakeAccelerometerSamples().empty());

    motion.ReportAccelerometerSample({{1.0, 0.0, 0.0}, 2000.0});
    motion.StopAccelerometerUpdates();
    EXPECT_TRUE(motion.TakeAccelerometerSamples().empty()) << "stopping drops what was not taken";

    motion.StartDeviceMotionUpdates();
    DeviceMotionReading reading;
    reading.gravity = {0.0, -1.0, 0.0};
    motion.ReportDeviceMotion(reading);
    EXPECT_EQ(-1.0, motion.GetDeviceMotion().gravity.y);
    EXPECT_EQ(1.0, motion.GetDeviceMotion().attitude[3]);
}
} // namespace MotionManagerTests

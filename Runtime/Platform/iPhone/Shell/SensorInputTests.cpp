/*
 * Checks the sensor store through its public functions: the tests write values the way the shell's
 * handlers do and read them back through the getters. The store is global, so the fixture resets
 * it before and after each test and sets the input frame number, which decides when the
 * acceleration list starts again. One test runs a writer thread against a reader to check that
 * location fixes are copied whole. The last one puts a real input manager into the manager table,
 * since the joystick functions write to it.
 */
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"

#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace SensorInputTests
{
class SensorInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSensorInput();
        // A known number to count from: a test starts a new input frame by changing it.
        SetInputFrameNumber(1);
    }
    void TearDown() override { ResetSensorInput(); }
};

TEST_F(SensorInputTest, AccelerationSamplesListOnlyTheCurrentFrame)
{
    AddAccelerationEvent(0.1F, 0.2F, 0.3F, 10.0);
    AddAccelerationEvent(0.4F, 0.5F, 0.6F, 10.25);
    std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(0.0F, events[0].deltaTime) << "the first sample after start-up";
    EXPECT_FLOAT_EQ(0.25F, events[1].deltaTime);
    EXPECT_FLOAT_EQ(0.5F, events[1].y);

    // The 121st sample of a frame is not listed, but it is the last sample and moves the time on.
    for (int i = 2; i < kMaxAccelerationEventsPerFrame; ++i)
        AddAccelerationEvent(0.0F, 0.0F, 1.0F, 10.25 + i * 0.01);
    // The list is full here: 2 samples from above and 118 from the loop make 120.
    AddAccelerationEvent(7.0F, 8.0F, 9.0F, 20.0);
    EXPECT_EQ(kMaxAccelerationEventsPerFrame, GetAccelerationEventCount());
    EXPECT_EQ(1.0F, GetAccelerationEvents().back().z);
    EXPECT_EQ(9.0F, GetLastAcceleration().z);

    SetInputFrameNumber(2);
    // Measured from the unlisted sample at 20.0, so 20.5 - 20.0 = 0.5; from the last listed one it
    // would be about 9.
    AddAccelerationEvent(1.0F, 1.0F, 1.0F, 20.5);
    events = GetAccelerationEvents();
    ASSERT_EQ(1u, events.size()) << "a new frame empties the list first";
    EXPECT_FLOAT_EQ(0.5F, events[0].deltaTime);

    ClearAccelerationEvents();
    EXPECT_EQ(0, GetAccelerationEventCount());
    EXPECT_EQ(0.0F, GetLastAcceleration().x);
}

TEST_F(SensorInputTest, MotionLocationAndHeadingKeepTheirLastValues)
{
    EXPECT_EQ(1.0F, GetMotionValues().attitude[3]) << "the attitude starts as the identity";
    SetGyroRotationRate(1.0F, 2.0F, 3.0F);
    SetDeviceRotationRate(4.0F, 5.0F, 6.0F);
    SetGravity(0.0F, -1.0F, 0.0F);
    SetUserAcceleration(0.5F, 0.0F, 0.0F);
    // A quarter turn about z: the sine and cosine of half the angle, 45 degrees, are both about
    // 0.7071.
    SetAttitude(0.0F, 0.0F, 0.7071F, 0.7071F);
    const MotionValues motion = GetMotionValues();
    EXPECT_EQ(3.0F, motion.rotationRate.z);
    EXPECT_EQ(4.0F, motion.rotationRateUnbiased.x);
    EXPECT_EQ(-1.0F, motion.gravity.y);
    EXPECT_EQ(0.5F, motion.userAcceleration.x);
    EXPECT_EQ(0.7071F, motion.attitude[2]);

    SetLastLocation(1.5e9, 48.2F, 16.37F, 170.0F, 5.0F, 8.0F);
    LocationRecord location;
    GetLastLocation(location);
    EXPECT_EQ(1.5e9, location.timestamp);
    EXPECT_EQ(48.2F, location.latitude);
    EXPECT_EQ(16.37F, location.longitude);
    EXPECT_EQ(8.0F, location.verticalAccuracy);

    SetLastHeading(90.0F, 93.5F, 1.0F, 2.0F, 3.0F, 1.5e9 + 1.0);
    const HeadingRecord heading = GetLastHeading();
    EXPECT_EQ(93.5F, heading.trueHeading);
    EXPECT_EQ(2.0F, heading.raw.y);
}

// A fix is written on the location thread while the main thread reads: every copy is one whole
// fix (the writer makes every field of a fix the same number).
TEST_F(SensorInputTest, ALocationFixIsNeverSeenHalfWritten)
{
    std::atomic<bool> stop{false};
    std::thread writer([&stop] {
        // Runs from 1 to 1000 and round again. Whole numbers this small are exact in float and in
        // double, so the reader can compare the fields for equality.
        for (int i = 1; !stop.load(); i = i % 1000 + 1)
        {
            const float v = float(i);
            SetLastLocation(double(i), v, v, v, v, v);
        }
    });
    // A read before the first write gets the start-up record, whose fields are all 0 and so agree
    // as well.
    int torn = 0;
    for (int i = 0; i < 20000; ++i)
    {
        LocationRecord record;
        GetLastLocation(record);
        const float v = record.latitude;
        if (record.longitude != v || record.altitude != v || record.horizontalAccuracy != v ||
            record.verticalAccuracy != v || record.timestamp != double(v))
            ++torn;
    }
    // Must come before the join, as the writer loops until it sees the flag.
    stop = true;
    writer.join();
    EXPECT_EQ(0, torn);
}

TEST_F(SensorInputTest, JoysticksWriteTheInputManager)
{
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInTable(InputManager::kManagerTableSlot, input);

    SetJoystickAxis(1, 2, 0.75F);
    // The row count is one past the last row, so this write must be ignored.
    SetJoystickAxis(InputManager::kJoystickRows, 0, 1.0F);
    EXPECT_EQ(0.75F, input->GetJoystickPosition(1, 2));

    const int button = KeyCodeForName("joystick 1 button 3");
    EXPECT_EQ(353, button);
    SetJoystickButton(button, true);
    EXPECT_TRUE(input->GetKeyDown(button));
    SetJoystickButton(button, false);
    EXPECT_TRUE(input->GetKeyUp(button));

    EXPECT_EQ(0, KeyCodeForName(""));
    EXPECT_EQ(0, KeyCodeForName(nullptr));
    EXPECT_EQ(0, KeyCodeForName("no such key"));

    // Taken out of the table before it is destroyed, so the table does not point to a dead object.
    SetManagerInTable(InputManager::kManagerTableSlot, nullptr);
    DestroySingleObject(input);
}
} // namespace SensorInputTests

/*
 * Drives the shell's location, heading, motion and joystick functions from both ends: a test
 * reports a reading on the platform object (LocationManager, MotionManager, GameController), lets
 * the shell take it over, then checks the record, status or key that the engine side reads. Motion
 * samples and controller state are taken over by an update call, while location and heading
 * reports reach the records at once. Much of the state is process-wide, so both fixtures reset it
 * before and after each test. The orientation comes from a reader function that the tests install
 * and steer through one variable.
 */
#include "Classes/ShellSensors.h"

#include "Platform/CoreLocation/LocationManager.h"
#include "Platform/CoreMotion/MotionManager.h"
#include "Platform/GameController/GameController.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace ShellSensorsTests
{
// What the installed reader returns. The expectations below take 1 as the device's own axes, 2 as
// upside down, 3 as landscape right and 4 as landscape left; 0 leaves readings as 1 does.
int s_Orientation = 1;
int ReadTestOrientation()
{
    return s_Orientation;
}

// Gives each test stopped services, empty records and orientation 1. Location services stay
// disabled until a test enables them.
class ShellSensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variables go before ResetSource, which loads the feed that ORVEX_LOCATION_FEED
        // names; one left in the environment would play its events into tests that report their
        // own.
        unsetenv("ORVEX_LOCATION");
        unsetenv("ORVEX_LOCATION_FEED");
        LocationManager::ResetSource();
        MotionManager::Shared().Reset();
        ResetSensorInput();
        ResetShellLocationService();
        SetInputFrameNumber(1);
        s_Orientation = 1;
        SetShellSensorOrientationReader(&ReadTestOrientation);
    }
    // Runs after a failed ASSERT too, so a test may start the motion sensors or a service and
    // return without stopping them.
    void TearDown() override
    {
        ResetShellLocationService();
        StopShellMotionSensors();
        LocationManager::ResetSource();
        MotionManager::Shared().Reset();
        ResetSensorInput();
        // Takes the test's function out of the shell again, so nothing after the test reads its
        // orientation.
        SetShellSensorOrientationReader(nullptr);
    }

    // The default accuracy makes a valid fix; a test passes a negative one to get a fix that must
    // be ignored. The fixed timestamp lets a test compare it exactly.
    static LocationFix Fix(double latitude, double longitude, double accuracy = 8.0)
    {
        LocationFix fix;
        fix.timestamp = 1.6e9;
        fix.latitude = latitude;
        fix.longitude = longitude;
        fix.horizontalAccuracy = accuracy;
        return fix;
    }
    static HeadingReading Heading(double trueHeading, double magnetic = 0.0)
    {
        HeadingReading heading;
        heading.trueHeading = trueHeading;
        heading.magneticHeading = magnetic;
        return heading;
    }
    // Starts from a default record, so before the first accepted fix the tests expect latitude 0
    // here.
    static LocationRecord LastLocation()
    {
        LocationRecord record;
        GetLastLocation(record);
        return record;
    }
};

// The statuses are numbers: 0 stopped, 1 initialising, 2 running after a first fix, 3 failed.
// Location and heading each have their own.
TEST_F(ShellSensorsTest, TheLocationStatusFollowsStartsFixesFailuresAndStops)
{
    // Must come before the start: with services disabled the start goes to 3 instead of 1.
    LocationManager::SetServicesEnabled(true);
    EXPECT_TRUE(IsShellLocationServiceEnabledByUser());
    EXPECT_EQ(0, GetShellLocationServiceStatus());
    StopShellLocationService();
    EXPECT_EQ(0, GetShellLocationServiceStatus()) << "a stop while stopped does nothing";

    // A start while initialising applies the new settings; once running a start is ignored.
    SetShellLocationDesiredAccuracy(5.0F);
    // With no minimum distance between fixes, the filter cannot hold back a reported one.
    SetShellLocationDistanceFilter(0.0F);
    StartShellLocationService();
    EXPECT_EQ(1, GetShellLocationServiceStatus());
    EXPECT_EQ(5.0, GetShellLocationManager().GetDesiredAccuracy());
    SetShellLocationDesiredAccuracy(50.0F);
    StartShellLocationService();
    EXPECT_EQ(50.0, GetShellLocationManager().GetDesiredAccuracy());
    LocationManager::ReportLocation(Fix(52.52, 13.405));
    EXPECT_EQ(2, GetShellLocationServiceStatus());
    // The setter alone does not reach the running manager: 100 is set, the start is ignored, and
    // the manager still has the 50 of the last start that counted.
    SetShellLocationDesiredAccuracy(100.0F);
    StartShellLocationService();
    EXPECT_EQ(50.0, GetShellLocationManager().GetDesiredAccuracy());
    EXPECT_FLOAT_EQ(52.52F, LastLocation().latitude);
    EXPECT_EQ(1.6e9, LastLocation().timestamp);

    // A failure fails both; a later fix runs the location again while the heading stays failed.
    SetShellHeadingUpdatesEnabled(true);
    // The heading begins at 1 although the location already runs at 2: it waits for a reading of
    // its own.
    EXPECT_EQ(1, GetShellHeadingServiceStatus());
    LocationManager::ReportFailure();
    EXPECT_EQ(3, GetShellLocationServiceStatus());
    EXPECT_EQ(3, GetShellHeadingServiceStatus());
    EXPECT_FLOAT_EQ(52.52F, LastLocation().latitude) << "a failure keeps the last fix";
    LocationManager::ReportLocation(Fix(52.53, 13.405));
    EXPECT_EQ(2, GetShellLocationServiceStatus());
    EXPECT_EQ(3, GetShellHeadingServiceStatus());

    // Leaves the failed heading alone; it takes its own switch, below, to bring that from 3 back
    // to 0.
    StopShellLocationService();
    EXPECT_EQ(0, GetShellLocationServiceStatus());
    EXPECT_FALSE(GetShellLocationManager().IsUpdatingLocation());
    SetShellHeadingUpdatesEnabled(false);
    EXPECT_EQ(0, GetShellHeadingServiceStatus());
}

TEST_F(ShellSensorsTest, WithoutLocationServicesAStartFails)
{
    EXPECT_FALSE(IsShellLocationServiceEnabledByUser());
    StartShellLocationService();
    EXPECT_EQ(3, GetShellLocationServiceStatus());
    EXPECT_EQ(0.0F, LastLocation().latitude);
    // A device without a compass leaves the heading alone.
    LocationManager::SetHeadingAvailable(false);
    // Clears the failed status of the first half. The two cases differ: a refused location start
    // reports 3, while a heading without a compass stays at 0, as if never asked for.
    ResetShellLocationService();
    SetShellHeadingUpdatesEnabled(true);
    EXPECT_EQ(0, GetShellHeadingServiceStatus());
}

// A fix whose accuracy is negative has no position, and -1 is the platform's unknown heading:
// both are ignored and the records keep what they held.
TEST_F(ShellSensorsTest, InvalidFixesAndHeadingsKeepThePreviousRecords)
{
    LocationManager::SetServicesEnabled(true);
    SetShellLocationDistanceFilter(0.0F);
    StartShellLocationService();
    // An ignored fix does not count as the first one either, so the status stays at 1.
    LocationManager::ReportLocation(Fix(10.0, 20.0, -1.0));
    EXPECT_EQ(1, GetShellLocationServiceStatus());
    EXPECT_EQ(0.0F, LastLocation().latitude);
    // Zero is the lowest accuracy that still counts: this fix moves the status to 2 and latitude
    // to 10, and the next one, at -1, changes neither.
    LocationManager::ReportLocation(Fix(10.0, 20.0, 0.0));
    LocationManager::ReportLocation(Fix(11.0, 21.0, -1.0));
    EXPECT_EQ(2, GetShellLocationServiceStatus());
    EXPECT_FLOAT_EQ(10.0F, LastLocation().latitude);

    SetShellHeadingUpdatesEnabled(true);
    LocationManager::ReportHeading(Heading(359.0, 350.0));
    EXPECT_EQ(359.0F, GetLastHeading().trueHeading);
    // One unknown value refuses the whole reading: (40, -1) leaves the true heading at 359, so its
    // valid half is not taken alone.
    LocationManager::ReportHeading(Heading(-1.0, 350.0));
    LocationManager::ReportHeading(Heading(40.0, -1.0));
    EXPECT_EQ(359.0F, GetLastHeading().trueHeading);
    EXPECT_EQ(350.0F, GetLastHeading().magneticHeading);
}

// The heading gains 0, 180, 90 or 270 degrees for orientations 1 to 4 and wraps at 360: in
// landscape left 100 + 270 = 370 reads as 10, in landscape right 300 + 90 = 390 reads as 30.
TEST_F(ShellSensorsTest, HeadingsAndRawValuesTurnWithTheContentOrientation)
{
    LocationManager::SetServicesEnabled(true);
    SetShellHeadingUpdatesEnabled(true);
    struct Case
    {
        int orientation;
        double heading;
        float expected;
        float rawX;
        float rawY;
    };
    // Raw (1, 2) of the device: upside down (-1, -2), landscape right (-2, 1), left (2, -1).
    const Case cases[] = {
        {1, 359.0, 359.0F, 1.0F, 2.0F}, {2, 10.0, 190.0F, -1.0F, -2.0F}, {3, 100.0, 190.0F, -2.0F, 1.0F},
        {4, 100.0, 10.0F, 2.0F, -1.0F}, {3, 300.0, 30.0F, -2.0F, 1.0F},  {0, 45.0, 45.0F, 1.0F, 2.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        s_Orientation = c.orientation;
        // The same value goes in as true and magnetic heading, so one expected number checks that
        // both are turned alike.
        HeadingReading reading = Heading(c.heading, c.heading);
        reading.x = 1.0;
        reading.y = 2.0;
        // The turn is about the z axis, so z comes out as 3 in each orientation.
        reading.z = 3.0;
        LocationManager::ReportHeading(reading);
        const HeadingRecord record = GetLastHeading();
        EXPECT_FLOAT_EQ(c.expected, record.trueHeading);
        EXPECT_FLOAT_EQ(c.expected, record.magneticHeading);
        EXPECT_EQ(c.rawX, record.raw.x);
        EXPECT_EQ(c.rawY, record.raw.y);
        EXPECT_EQ(3.0F, record.raw.z);
    }
    EXPECT_EQ(2, GetShellHeadingServiceStatus());
}

// The scripted feed (ORVEX_LOCATION_FEED) plays one event per turn of the main loop while the
// service listens: a sequence of statuses a run can be driven through.
TEST_F(ShellSensorsTest, AScriptedFeedDrivesTheServiceFrameByFrame)
{
    TestTemporaryFolder folder;
    const std::string path = folder.Path("feed.json");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // ResetSource reads it.
    std::ofstream(path) << R"({"compass": true, "events": [
        {"wait": 2},
        {"fix": {"latitude": 48.2, "longitude": 16.37, "horizontalAccuracy": 5, "timestamp": 1700000000}},
        {"heading": {"magnetic": 80, "true": 82}},
        {"error": "denied"},
        {"fix": {"latitude": 48.3, "longitude": 16.4, "horizontalAccuracy": 5}}]})";
    setenv("ORVEX_LOCATION_FEED", path.c_str(), 1);
    LocationManager::ResetSource();
    ASSERT_EQ(5, LocationManager::GetScriptedFeedEventsLeft());

    // A turn without a listener uses up no event, so the feed cannot run away before the service
    // starts.
    DeliverShellLocationEvents();
    EXPECT_EQ(5, LocationManager::GetScriptedFeedEventsLeft()) << "nobody listens yet";
    SetShellLocationDistanceFilter(0.0F);
    StartShellLocationService();
    SetShellHeadingUpdatesEnabled(true);
    std::vector<int> statuses;
    for (int frame = 0; frame < 6; ++frame)
    {
        DeliverShellLocationEvents();
        // Packs both statuses into one number, location in the tens and heading in the units: 21
        // is a running location with a heading still initialising.
        statuses.push_back(GetShellLocationServiceStatus() * 10 + GetShellHeadingServiceStatus());
    }
    // Frame by frame: the wait of 2 takes two turns (11, 11), the fix runs the location (21), the
    // heading follows (22), the error fails both (33), and the last fix revives the location only
    // (23).
    EXPECT_EQ((std::vector<int>{11, 11, 21, 22, 33, 23}), statuses);
    EXPECT_FLOAT_EQ(48.3F, LastLocation().latitude);
    EXPECT_EQ(82.0F, GetLastHeading().trueHeading);

    // A malformed feed is no feed.
    std::ofstream(path) << R"({"events": [{"fix": {"latitude": "north"}}]})";
    EXPECT_FALSE(LocationManager::LoadScriptedFeed(path));
    // Unset here so that the ResetSource in TearDown does not go back to the malformed file.
    unsetenv("ORVEX_LOCATION_FEED");
}

TEST_F(ShellSensorsTest, AccelerometerSamplesTurnWithTheContentOrientation)
{
    StartShellMotionSensors();
    MotionManager& motion = MotionManager::Shared();
    ASSERT_TRUE(motion.IsAccelerometerActive());
    // Two samples before one update must give two events in the order of their reports; neither
    // replaces the other.
    motion.ReportAccelerometerSample({{0.0, -1.0, 0.0}, 5.0});
    s_Orientation = 3;
    motion.ReportAccelerometerSample({{0.5, -1.0, 0.0}, 5.02});
    UpdateShellMotionSensors();
    const std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(2u, events.size());
    // Read in the frame's orientation, landscape right: (0.5, -1, 0) is (1, 0.5, 0).
    EXPECT_FLOAT_EQ(1.0F, events[1].x);
    EXPECT_FLOAT_EQ(0.5F, events[1].y);
    EXPECT_FLOAT_EQ(0.0F, events[1].z);
    // The time between the samples, 5.02 - 5.0, compared with a tolerance because the subtraction
    // rounds.
    EXPECT_NEAR(0.02F, events[1].deltaTime, 1e-5F);
}

TEST_F(ShellSensorsTest, WithTheGyroscopeOffTheAttitudeIsTheOrientationsQuarterTurn)
{
    // As the process entry leaves it: no gyroscope or device motion.
    InitShellBuildOptions();
    StartShellMotionSensors();
    ASSERT_FALSE(MotionManager::Shared().IsDeviceMotionActive()) << "the build option is off";
    // The attitude is a quaternion (x, y, z, w) about z, built from half the angle: a turn of 270
    // degrees gives z = sin 135 = 0.7071 and w = cos 135 = -0.7071. The negated quaternion is the
    // same rotation, but the test compares components, so the signs count.
    struct Case
    {
        int orientation;
        float attitude[4];
    };
    const Case cases[] = {
        {1, {0, 0, 0, 1}},
        {2, {0, 0, 1, 0}},
        {3, {0, 0, 0.70710677F, -0.70710677F}},
        {4, {0, 0, -0.70710677F, -0.70710677F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        s_Orientation = c.orientation;
        UpdateShellMotionSensors();
        const MotionValues values = GetMotionValues();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.attitude[i], values.attitude[i]) << i;
        // Without device motion there is no gravity reading, and the value stays zero rather than
        // being derived from the orientation.
        EXPECT_EQ(0.0F, values.gravity.y);
    }

    // With device motion on, its readings turn too: gravity (0, -1, 0) in landscape left is (-1, 0, 0),
    // and the attitude is the reading times the quarter turn.
    MotionManager& motion = MotionManager::Shared();
    // Started on the manager itself, since the build option keeps StartShellMotionSensors from
    // doing it. The update then goes by whether device motion runs, not by the option.
    motion.StartDeviceMotionUpdates();
    DeviceMotionReading reading;
    reading.gravity = {0.0, -1.0, 0.0};
    // Makes the reading a half turn about z, (0, 0, 1, 0).
    reading.attitude[0] = 0.0;
    reading.attitude[2] = 1.0;
    reading.attitude[3] = 0.0;
    motion.ReportDeviceMotion(reading);
    s_Orientation = 4;
    UpdateShellMotionSensors();
    const MotionValues values = GetMotionValues();
    EXPECT_FLOAT_EQ(-1.0F, values.gravity.x);
    EXPECT_FLOAT_EQ(0.0F, values.gravity.y);
    // (0, 0, 1, 0) x (0, 0, -h, -h) = (0, 0, -h, h).
    EXPECT_FLOAT_EQ(-0.70710677F, values.attitude[2]);
    EXPECT_FLOAT_EQ(0.70710677F, values.attitude[3]);
}

// Gives each test an InputManager of its own and no connected controllers, so the first one
// connected becomes joystick 1.
class ShellJoysticksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Input =
            static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
        // The shell's joystick functions take no manager as an argument; the table is where this
        // one is made known.
        SetManagerInTable(InputManager::kManagerTableSlot, m_Input);
        GameController::DisconnectAll();
        ResetShellJoysticks();
    }
    void TearDown() override
    {
        GameController::DisconnectAll();
        ResetShellJoysticks();
        // The slot is emptied before the object is destroyed, so the table never holds a pointer
        // to a freed manager.
        SetManagerInTable(InputManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Input);
    }
    bool Key(const char* name) const { return m_Input->GetKey(StringToKey(name)); }
    // Closes the old frame before reading the controllers, so key changes found by the update
    // belong to the frame the test then checks.
    void NextFrame()
    {
        m_Input->EndFrame();
        UpdateShellJoysticks();
    }

    InputManager* m_Input = nullptr;
};

// A key name with a joystick number belongs to that controller; the name without one is held while
// any controller holds the button. A button's value can also be read as the axis of the same
// number, as 14 and 11 show.
TEST_F(ShellJoysticksTest, ControllersReportButtonsAxesAndPause)
{
    std::shared_ptr<GameController> first = GameController::Connect(GameController::kExtendedGamepad);
    std::shared_ptr<GameController> second =
        GameController::Connect(GameController::kGamepad | GameController::kMotion);
    ExtendedGamepadProfile& pad = *first->GetExtendedGamepad();
    pad.buttonA.Set(1.0F);
    pad.rightTrigger.Set(0.5F);
    pad.leftThumbstick.Set(0.0F, 1.0F);
    second->GetGamepad()->buttonA.Set(1.0F);
    second->GetMotion()->gravity = {0.0, -1.0, 0.0};
    UpdateShellJoysticks();

    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_EQ(1.0F, m_Input->GetJoystickPosition(1, 14));
    // A trigger's analog value reaches its axis unchanged.
    EXPECT_EQ(0.5F, m_Input->GetJoystickPosition(1, 11));
    // The half-pressed trigger counts as a held button as well as an axis value of 0.5.
    EXPECT_TRUE(Key("joystick 1 button 11"));
    EXPECT_EQ(-1.0F, m_Input->GetJoystickPosition(1, 1)) << "thumbstick up reads negative";
    EXPECT_EQ(-1.0F, m_Input->GetJoystickPosition(2, 16));
    // The test sets only the gravity, so this is the w of the untouched default attitude.
    EXPECT_EQ(1.0F, m_Input->GetJoystickPosition(2, 27)) << "the attitude's w";

    // Releasing one of two A buttons keeps the shared key; releasing both lets it go.
    pad.buttonA.Set(0.0F);
    NextFrame();
    EXPECT_FALSE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    second->GetGamepad()->buttonA.Set(0.0F);
    NextFrame();
    EXPECT_FALSE(Key("joystick button 14"));

    // One press of pause is one frame of button 0.
    first->PressPause();
    NextFrame();
    EXPECT_TRUE(m_Input->GetKeyDown(StringToKey("joystick 1 button 0")));
    EXPECT_TRUE(Key("joystick button 0"));
    NextFrame();
    EXPECT_FALSE(Key("joystick 1 button 0"));
}
} // namespace ShellSensorsTests

#include "Platform/CoreLocation/LocationManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace LocationManagerTests
{
class Recorder : public LocationManagerDelegate
{
public:
    void DidUpdateLocation(const LocationFix& fix) override
    {
        events.push_back("fix " + std::to_string(int(fix.latitude * 1000)) + "," +
                         std::to_string(int(fix.longitude * 1000)));
    }
    void DidUpdateHeading(const HeadingReading& heading) override
    {
        events.push_back("heading " + std::to_string(int(heading.trueHeading)));
    }
    void DidFail() override { events.push_back("failed"); }
    std::vector<std::string> events;
};

class LocationManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("ORVEX_LOCATION");
        LocationManager::ResetSource();
    }
    void TearDown() override
    {
        unsetenv("ORVEX_LOCATION");
        LocationManager::ResetSource();
    }
};

TEST_F(LocationManagerTest, ReportedFixesReachTheManagersThatUpdate)
{
    Recorder recorder;
    LocationManager manager;
    manager.SetDelegate(&recorder);
    manager.StartUpdatingLocation();
    EXPECT_FALSE(manager.IsUpdatingLocation()) << "no source: services are disabled";

    LocationFix fix;
    fix.latitude = 48.2;
    fix.longitude = 16.37;
    LocationManager::ReportLocation(fix);
    manager.StartUpdatingLocation();
    // 50 metres north, within the filter; then 200 metres.
    manager.SetDistanceFilter(100.0);
    fix.latitude = 48.2 + 50.0 / 111195.0;
    LocationManager::ReportLocation(fix);
    fix.latitude = 48.2 + 200.0 / 111195.0;
    LocationManager::ReportLocation(fix);
    HeadingReading heading;
    heading.trueHeading = 90.0;
    LocationManager::ReportHeading(heading);
    manager.StartUpdatingHeading();
    LocationManager::ReportHeading(heading);
    manager.StopUpdatingLocation();
    LocationManager::ReportLocation(fix);

    const std::vector<std::string> expected = {"failed", "fix 48200,16370", "fix 48201,16370", "heading 90"};
    EXPECT_EQ(expected, recorder.events);
}

TEST_F(LocationManagerTest, TheFixedPositionComesFromTheEnvironment)
{
    setenv("ORVEX_LOCATION", "47.5,-122.25,30,5", 1);
    LocationManager::ResetSource();
    Recorder recorder;
    LocationManager manager;
    manager.SetDelegate(&recorder);
    EXPECT_TRUE(LocationManager::LocationServicesEnabled());
    manager.StartUpdatingLocation();
    EXPECT_EQ(std::vector<std::string>{"fix 47500,-122250"}, recorder.events);

    const char* const kMalformed[] = {"", "47.5", "91,0", "0,181", "1,2,3,4,5", "a,b", "1,,2", "nan,0"};
    for (const char* text : kMalformed)
        EXPECT_FALSE(LocationManager::ParseFixedPosition(text).has_value()) << text;
    const std::optional<LocationFix> fix = LocationManager::ParseFixedPosition("-33.9,151.2");
    ASSERT_TRUE(fix.has_value());
    EXPECT_EQ(-33.9, fix->latitude);
    EXPECT_EQ(10.0, fix->horizontalAccuracy);
}
} // namespace LocationManagerTests

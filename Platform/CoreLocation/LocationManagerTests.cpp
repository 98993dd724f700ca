#include "Platform/CoreLocation/LocationManager.h"

#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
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
// A feed may switch location services or the compass off; a feed that does not parse is refused
// whole, and the other sources count again.
TEST_F(LocationManagerTest, AScriptedFeedSetsWhatTheDeviceHas)
{
    TestTemporaryFolder folder;
    const std::string path = folder.Path("feed.json");
    struct Case
    {
        const char* text;
        bool loads;
        bool servicesEnabled;
        bool compass;
        int events;
    };
    const Case cases[] = {
        {R"({})", true, true, true, 0},
        {R"({"servicesEnabled": false, "compass": false})", true, false, false, 0},
        {R"({"events": [{"wait": 1}, {"error": "denied"}, {"heading": {"true": 5}}]})", true, true, true, 3},
        {R"({"events": [{"fix": {"latitude": 1}}]})", false, false, true, 0},
        {R"({"events": [{"fix": {"latitude": 90, "longitude": -180}}]})", true, true, true, 1},
        {R"({"events": [{"fix": {"latitude": 90.5, "longitude": 0}}]})", false, false, true, 0},
        {R"({"events": [{"fix": {"latitude": 0, "longitude": 180.5}}]})", false, false, true, 0},
        {R"({"events": [{"wait": -2}]})", false, false, true, 0},
        {R"({"events": [{"teleport": {}}]})", false, false, true, 0},
        {R"({"compass": "yes"})", false, false, true, 0},
        {R"([1, 2])", false, false, true, 0},
        {R"({"events": [)", false, false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LocationManager::ResetSource();
        std::ofstream(path, std::ios::trunc) << c.text;
        EXPECT_EQ(c.loads, LocationManager::LoadScriptedFeed(path));
        EXPECT_EQ(c.servicesEnabled, LocationManager::LocationServicesEnabled());
        EXPECT_EQ(c.compass, LocationManager::HeadingAvailable());
        EXPECT_EQ(c.events, LocationManager::GetScriptedFeedEventsLeft());
    }
    EXPECT_FALSE(LocationManager::LoadScriptedFeed(folder.Path("missing.json")));
    // What is no feed file is refused at once: a folder, a pipe no one writes to (which would hold
    // the start-up), and a file too large to be one (an endless one would be read into memory).
    EXPECT_FALSE(LocationManager::LoadScriptedFeed(folder.Path()));
    const std::string pipe = folder.Path("pipe.json");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_FALSE(LocationManager::LoadScriptedFeed(pipe));
    {
        std::ofstream large(path, std::ios::trunc);
        large << R"({"events": [)";
        for (int i = 0; i < 1500000; ++i)
            large << R"({"wait": 1},)";
        large << R"({"wait": 1}]})";
    }
    EXPECT_FALSE(LocationManager::LoadScriptedFeed(path));
    // Within the byte bound, but more events than a feed holds.
    std::string many = R"({"events": [)";
    for (int i = 0; i < 100000; ++i)
        many += R"({"wait": 1},)";
    EXPECT_FALSE(LocationManager::LoadScriptedFeedText(many + R"({"wait": 1}]})"));
    EXPECT_TRUE(LocationManager::LoadScriptedFeedText(many.substr(0, many.size() - 1) + "]}"));
    EXPECT_EQ(100000, LocationManager::GetScriptedFeedEventsLeft());

    // Without a compass a manager does not update its heading.
    std::ofstream(path, std::ios::trunc) << R"({"compass": false})";
    ASSERT_TRUE(LocationManager::LoadScriptedFeed(path));
    LocationManager manager;
    manager.StartUpdatingHeading();
    EXPECT_FALSE(manager.IsUpdatingHeading());
}
} // namespace LocationManagerTests

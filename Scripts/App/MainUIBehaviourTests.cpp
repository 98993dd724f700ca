#include "Scripts/App/MainUIBehaviour.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/AppNumbers.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <clocale>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace MainUIBehaviourTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::MainUIBehaviour;
using OrvexEngine::LocationServiceStatus;

class LocationStartup : public AppFrameTest
{
protected:
    void SetUp() override
    {
        AppFrameTest::SetUp();
        ASSERT_TRUE(AppServer::Get().IsRunning());
        AppServer::Get().SetReply("ip.json", R"({"latitude": 120.5, "longitude": "30.2"})");
    }
    static void UseIpLocator(const std::string& path)
    {
        OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kIpLocatorUrl, AppServer::Get().URL(path));
    }
    // Runs frames until the set-up has run; false when it never does.
    bool RunUntilSetUp(MainUIBehaviour* ui)
    {
        return RunFramesUntil([ui] { return ui->m_SetupRuns > 0; });
    }
};

TEST_F(LocationStartup, ARunningServiceAtTheFirstTestCentresOnTheFixWithoutWaiting)
{
    DeviceStandIn::s_Statuses = {LocationServiceStatus::Running};
    DeviceStandIn::s_Fix.m_Latitude = 48.5F;
    DeviceStandIn::s_Fix.m_Longitude = 2.25F;
    UseIpLocator("/reply/ip.json");
    MainUIBehaviour* ui = MakeUI();
    RunFrames(1);
    EXPECT_EQ(1, ui->m_SetupRuns) << "the set-up starts in the first step: no one-second wait";
    EXPECT_EQ(48.5, MainUIBehaviour::s_CurrentLatitude);
    EXPECT_EQ(2.25, MainUIBehaviour::s_CurrentLongitude);
    EXPECT_EQ(16.0F, MainUIBehaviour::s_StartZoom);
    EXPECT_EQ(1, DeviceStandIn::s_Stops) << "the service is stopped once the map has the position";
    EXPECT_FALSE(IsShown(ui->m_FallbackPanel));
    EXPECT_FALSE(IsShown(ui->m_NoticePanel));
    EXPECT_EQ(2.25, OrvexSlippyMap::MapBehaviour::get_Instance()->get_CentreWgs84().GetAt(0));
}

// Every way the location service does not deliver a running fix falls back to the IP locator; the
// set-up waits for its reply (latitude and longitude swapped back, zoom 6.8).
TEST_F(LocationStartup, WithoutARunningServiceTheMapStartsFromTheIpLocatorsReply)
{
    struct Case
    {
        const char* name;
        bool allowed;
        std::deque<LocationServiceStatus> statuses;
        // The start-up's tests, and one more by the map when the set-up turns location use on.
        int expectedStatusReads;
    };
    const std::deque<LocationServiceStatus> initialising(25, LocationServiceStatus::Initializing);
    std::deque<LocationServiceStatus> runningAtTheLastTest(20, LocationServiceStatus::Initializing);
    runningAtTheLastTest.push_back(LocationServiceStatus::Running);
    const Case cases[] = {
        {"not allowed", false, {}, 0},
        {"still initialising after 20 waits", true, initialising, 21 + 1},
        {"running only at the 21st test, with no budget left", true, runningAtTheLastTest, 21 + 1},
        {"failed", true, {LocationServiceStatus::Initializing, LocationServiceStatus::Failed}, 2 + 1},
        {"stopped", true, {LocationServiceStatus::Stopped}, 1 + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MainUIBehaviour::ResetPosition();
        DeviceStandIn::Reset();
        DeviceStandIn::s_LocationAllowed = c.allowed;
        DeviceStandIn::s_Statuses = c.statuses;
        DeviceStandIn::s_Fix.m_Latitude = 1.0F;
        UseIpLocator("/slow/300/ip.json");
        MainUIBehaviour* ui = MakeUI();
        ASSERT_TRUE(RunUntilSetUp(ui));
        EXPECT_EQ(c.expectedStatusReads, DeviceStandIn::s_StatusReads);
        EXPECT_EQ(30.2, MainUIBehaviour::s_CurrentLatitude) << "the set-up waited for the slow reply";
        EXPECT_EQ(120.5, MainUIBehaviour::s_CurrentLongitude);
        EXPECT_EQ(6.8F, MainUIBehaviour::s_StartZoom);
        EXPECT_TRUE(IsShown(ui->m_FallbackPanel));
        EXPECT_FALSE(IsShown(ui->m_NoticePanel)) << "the notice was hidden again";
        OrvexSlippyMap::MapBehaviour* map = OrvexSlippyMap::MapBehaviour::get_Instance();
        EXPECT_EQ(120.5, map->get_CentreWgs84().GetAt(0));
        EXPECT_EQ(6.8F, map->get_CurrentZoom());
        OrvexEngine::Object::DestroyImmediate(ui->get_gameObject());
        DestroyService(OrvexSlippyMap::MapBehaviour::s_Instance);
        OrvexSlippyMap::MapBehaviour::ClearInstance();
    }
}

TEST_F(LocationStartup, AFailedSlowOrRefusedIpLookupLeavesTheDefaultPosition)
{
    struct Case
    {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"not found", AppServer::Get().URL("/missing")},
        {"not JSON", AppServer::Get().URL("/reply/notjson.txt")},
        {"later than the time-out", AppServer::Get().URL("/slow/20000/ip.json")},
        {"plain http to another host", "http://example.invalid/ip"},
        {"not set", ""},
        // A position followed by more than the largest reply read: refused as it arrives.
        {"over the reply bound", AppServer::Get().URL("/reply/padded.json")},
    };
    AppServer::Get().SetReply("notjson.txt", "latitude=1");
    AppServer::Get().SetReply("padded.json", R"({"latitude": 48.5, "longitude": 2.25, "pad": ")" +
                                                 std::string(MainUIBehaviour::kIpLocatorMaxBytes, 'x') + "\"}");
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kIpLocatorTimeout, "0.5");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MainUIBehaviour::ResetPosition();
        DeviceStandIn::Reset();
        DeviceStandIn::s_LocationAllowed = false;
        OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kIpLocatorUrl, c.url);
        MainUIBehaviour* ui = MakeUI();
        ASSERT_TRUE(RunUntilSetUp(ui));
        EXPECT_EQ(MainUIBehaviour::kFallbackLatitude, MainUIBehaviour::s_CurrentLatitude);
        EXPECT_EQ(MainUIBehaviour::kFallbackLongitude, MainUIBehaviour::s_CurrentLongitude);
        EXPECT_EQ(16.0F, MainUIBehaviour::s_StartZoom);
        OrvexEngine::Object::DestroyImmediate(ui->get_gameObject());
        DestroyService(OrvexSlippyMap::MapBehaviour::s_Instance);
        OrvexSlippyMap::MapBehaviour::ClearInstance();
    }
}

// The start position and zoom of the settings are used when in range; a value out of range or no
// number is warned of once and gives the built-in default, and a refused half of the position takes
// the other half with it.
TEST(StartSettings, AValueOutOfRangeIsWarnedOfOnceAndGivesTheDefault)
{
    using OrvexApp::AppSettings::Set;
    namespace Keys = OrvexApp::AppSettings;
    struct Case
    {
        const char* latitude;
        const char* longitude;
        const char* zoom;
        double expectedLatitude;
        double expectedLongitude;
        float expectedZoom;
        std::vector<std::string> warnings;
    };
    const double fallbackLatitude = MainUIBehaviour::kFallbackLatitude;
    const double fallbackLongitude = MainUIBehaviour::kFallbackLongitude;
    const Case cases[] = {
        {"", "", "", fallbackLatitude, fallbackLongitude, 16.0F, {}},
        {"48.5", "2.25", "7", 48.5, 2.25, 7.0F, {}},
        {"-90", "180", "0", -90.0, 180.0, 0.0F, {}},
        {"91",
         "2.25",
         "20",
         fallbackLatitude,
         fallbackLongitude,
         20.0F,
         {"The setting startLatitude = 91 is not a number from -90 to 90; the default is used."}},
        {"48.5",
         "east",
         "21",
         fallbackLatitude,
         fallbackLongitude,
         16.0F,
         {"The setting startLongitude = east is not a number from -180 to 180; the default is used.",
          "The setting startZoom = 21 is not a number from 0 to 20; the default is used."}},
        {"1e308",
         "-0.5",
         "nan",
         fallbackLatitude,
         fallbackLongitude,
         16.0F,
         {"The setting startLatitude = 1e308 is not a number from -90 to 90; the default is used.",
          "The setting startZoom = nan is not a number from 0 to 20; the default is used."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.latitude) + ", " + c.longitude + ", " + c.zoom);
        OrvexApp::AppSettings::Reset();
        OrvexApp::AppSettings::MarkLoaded();
        Set(Keys::kStartLatitude, c.latitude);
        Set(Keys::kStartLongitude, c.longitude);
        Set(Keys::kStartZoom, c.zoom);
        LogCapture log;
        for (int time = 0; time < 2; ++time)
        {
            double latitude = 0.0, longitude = 0.0;
            MainUIBehaviour::DefaultPosition(latitude, longitude);
            EXPECT_EQ(c.expectedLatitude, latitude);
            EXPECT_EQ(c.expectedLongitude, longitude);
            EXPECT_EQ(c.expectedZoom, MainUIBehaviour::DefaultStartZoom());
        }
        std::vector<std::string> warnings;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings.push_back(entry.message);
        EXPECT_EQ(c.warnings, warnings) << "each refused value once";
    }
    OrvexApp::AppSettings::Reset();
}

TEST(IpLocatorReplies, NumbersAndTextsAreReadTheSameInEveryLocaleAndBadRepliesChangeNothing)
{
    // No settings: the built-in start zoom, not a settings file's.
    OrvexApp::AppSettings::Reset();
    OrvexApp::AppSettings::MarkLoaded();
    // A comma-decimal locale, where the C library would read "4.83527" as 4.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    struct Case
    {
        const char* reply;
        bool read;
        double latitude, longitude;
    };
    const Case cases[] = {
        {R"({"latitude": 45.76487, "longitude": 4.83527})", true, 45.76487, 4.83527},
        {R"({"latitude": " 45.76487 ", "longitude": "4.83527"})", true, 45.76487, 4.83527},
        {R"({"latitude": 120.5, "longitude": 30.2})", true, 30.2, 120.5},
        {R"({"latitude": 45.5, "longitude": 350})", true, 45.5, -10.0},
        // Off the globe: refused whole, as a reply without a position.
        {R"({"latitude": 100, "longitude": 30.2})", false, 0, 0},
        {R"({"latitude": 95, "longitude": 10})", false, 0, 0},
        {R"({"latitude": -90.5, "longitude": 10})", false, 0, 0},
        {R"({"latitude": 1e300, "longitude": 10})", false, 0, 0},
        {R"({"latitude": 10, "longitude": -1e300})", false, 0, 0},
        {R"({"latitude": 10, "longitude": 1e999})", false, 0, 0},
        {R"({"latitude": "NaN", "longitude": 10})", false, 0, 0},
        {R"({"latitude": 10, "longitude": "-inf"})", false, 0, 0},
        {R"({"latitude": "north", "longitude": 10})", false, 0, 0},
        {R"({"latitude": null, "longitude": 10})", false, 0, 0},
        {R"({"latitude": "4,5", "longitude": 3})", false, 0, 0},
        {R"({"latitude": 1})", false, 0, 0},
        {R"([1, 2])", false, 0, 0},
        {"not json", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        MainUIBehaviour::ResetPosition();
        EXPECT_EQ(c.read, MainUIBehaviour::ReadIpLocationReply(c.reply));
        EXPECT_EQ(c.latitude, MainUIBehaviour::s_CurrentLatitude);
        EXPECT_EQ(c.longitude, MainUIBehaviour::s_CurrentLongitude);
        EXPECT_EQ(c.read ? 6.8F : 16.0F, MainUIBehaviour::s_StartZoom);
    }
    MainUIBehaviour::ResetPosition();
    EXPECT_TRUE(MainUIBehaviour::ReadIpPairReply(R"({"loc": "4.83527,45.76487"})"));
    EXPECT_EQ(4.83527, MainUIBehaviour::s_CurrentLongitude);
    EXPECT_EQ(45.76487, MainUIBehaviour::s_CurrentLatitude);
    EXPECT_FALSE(MainUIBehaviour::ReadIpPairReply(R"({"loc": "4.83527"})")) << "no second part: nothing stored";
    EXPECT_FALSE(MainUIBehaviour::ReadIpPairReply(R"({"loc": "4.8,95"})")) << "latitude off the globe";
    EXPECT_FALSE(MainUIBehaviour::ReadIpPairReply(R"({"loc": "1e300,45"})")) << "longitude off the globe";
    EXPECT_EQ(4.83527, MainUIBehaviour::s_CurrentLongitude) << "nothing stored";
    EXPECT_EQ("4.83527", OrvexApp::FormatDecimal(4.83527));
    std::setlocale(LC_ALL, saved.c_str());
    if (!commaLocale)
        GTEST_LOG_(INFO) << "No comma-decimal locale on this machine: the parse ran in the C locale.";
}

// The device's own address: an address of its host name in text form, or the index error on a
// host whose name gives none (decided by asking the resolver the same question).
TEST_F(LocationStartup, TheLocalAddressIsTheTextOfAnAddressOfTheHostName)
{
    char host[256] = {};
    addrinfo* found = nullptr;
    const bool resolves = gethostname(host, sizeof(host) - 1) == 0 && getaddrinfo(host, nullptr, nullptr, &found) == 0;
    std::set<std::string> addresses;
    for (const addrinfo* address = resolves ? found : nullptr; address != nullptr; address = address->ai_next)
    {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw =
            address->ai_family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address->ai_addr)->sin_addr)
                : &reinterpret_cast<const sockaddr_in6*>(address->ai_addr)->sin6_addr;
        if ((address->ai_family == AF_INET || address->ai_family == AF_INET6) &&
            inet_ntop(address->ai_family, raw, text, sizeof(text)) != nullptr)
            addresses.insert(text);
    }
    if (found != nullptr)
        freeaddrinfo(found);

    Kestro::String* local = nullptr;
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { local = MainUIBehaviour::GetLocalIpAddress(); });
    if (addresses.empty())
    {
        ASSERT_NE(nullptr, raised);
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::IndexOutOfRangeException*>()));
        return;
    }
    ASSERT_EQ(nullptr, raised);
    ASSERT_NE(nullptr, local);
    EXPECT_EQ(1U, addresses.count(local->ToUTF8())) << local->ToUTF8();
}

// A settings file over the bound (or one that never ends) is refused whole with a line naming it,
// after reading no more than one byte past the bound; one at the bound is read.
TEST(AppSettingsFile, AFileOverTheBoundIsRefusedWithoutBeingHeld)
{
    using namespace OrvexApp;
    AppSettings::Reset();
    AppSettings::MarkLoaded();
    TestTemporaryFolder folder;
    const std::string line = "startZoom = 7\n";
    const std::string atBound = line + std::string(AppSettings::kMaxFileBytes - line.size(), '#');
    std::ofstream(folder.Path("at.conf"), std::ios::binary) << atBound;
    std::ofstream(folder.Path("over.conf"), std::ios::binary) << "startZoom = 9\n" << atBound;
    {
        LogCapture log;
        EXPECT_TRUE(AppSettings::LoadFile(folder.Path("at.conf")));
        EXPECT_EQ("7", AppSettings::Get(AppSettings::kStartZoom));
        EXPECT_TRUE(log.Entries().empty());
    }
    for (const std::string& path : {folder.Path("over.conf"), std::string("/dev/zero")})
    {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_FALSE(AppSettings::LoadFile(path));
        EXPECT_EQ("7", AppSettings::Get(AppSettings::kStartZoom)) << "the values read before stay";
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_EQ("The settings file " + path + " is over " + std::to_string(AppSettings::kMaxFileBytes) +
                      " bytes long; it is not read.",
                  log.Entries()[0].message);
    }
    EXPECT_FALSE(AppSettings::LoadFile(folder.Path("missing.conf")));
    AppSettings::Reset();
}

// A folder is refused with a line naming it, and a named pipe that no one writes to reads as empty
// instead of holding the start-up for good. A settings file named on the command line that cannot
// be opened is said to be missing (a typing error in it would otherwise pass unseen); the user's own
// file, read silently, may well be absent.
TEST(AppSettingsFile, AFolderOrAPipeWithoutAWriterIsNotWaitedOnAndANamedFileThatIsMissingIsSaidToBe)
{
    using namespace OrvexApp;
    TestTemporaryFolder folder;
    const std::string pipe = folder.Path("pipe.conf");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    AppSettings::Reset();
    AppSettings::MarkLoaded();
    {
        LogCapture log;
        EXPECT_FALSE(AppSettings::LoadFile(folder.Path()));
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_EQ("The settings file " + folder.Path() + " is a folder; it is not read.", log.Entries()[0].message);
    }
    {
        LogCapture log;
        EXPECT_TRUE(AppSettings::LoadFile(pipe));
        EXPECT_TRUE(log.Entries().empty());
    }
    const std::string missing = folder.Path("missing.conf");
    const char* const arguments[] = {"player", "-appSettings", missing.c_str(), "-appSetting", "startZoom=8"};
    ParseCommandLine(5, arguments);
    struct CommandLineReset
    {
        ~CommandLineReset()
        {
            ParseCommandLine(0, nullptr);
            OrvexApp::AppSettings::Reset();
        }
    } reset;
    AppSettings::Reset();
    {
        LogCapture log;
        EXPECT_EQ("8", AppSettings::Get(AppSettings::kStartZoom)) << "the other settings apply";
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_EQ("The settings file " + missing +
                      " could not be opened (No such file or directory); the other "
                      "settings apply.",
                  log.Entries()[0].message);
    }
}

TEST(AppSettingsFile, ValuesComeFromTheFileAndAddressesMustBeHttps)
{
    using namespace OrvexApp;
    AppSettings::Reset();
    AppSettings::MarkLoaded();
    AppSettings::LoadText("# the place list\n placeListUrl = https://places.test/list \nnoequals\n =x\n");
    EXPECT_EQ("https://places.test/list", AppSettings::Get(AppSettings::kPlaceListUrl));
    EXPECT_EQ("", AppSettings::Get("noequals"));
    const struct
    {
        const char* url;
        bool loopbackAllowed;
        bool allowed;
    } cases[] = {
        {"https://places.test/list", false, true},
        {"HTTPS://places.test/", false, true},
        {"http://places.test/list", true, false},
        {"http://127.0.0.1:8000/x", false, false},
        {"http://127.0.0.1:8000/x", true, true},
        {"http://localhost/x", true, true},
        {"http://127.0.0.1.evil.test/", true, false},
        {"ftp://places.test/", true, false},
        {"https://", false, false},
    };
    for (const auto& c : cases)
    {
        AppSettings::SetLoopbackHttpAllowed(c.loopbackAllowed);
        EXPECT_EQ(c.allowed, AppSettings::IsAllowedServiceUrl(c.url)) << c.url;
    }
    AppSettings::SetLoopbackHttpAllowed(false);
    // The next test starts from no settings, not from the files a fresh load reads.
    AppSettings::Reset();
    AppSettings::MarkLoaded();
}
} // namespace MainUIBehaviourTests

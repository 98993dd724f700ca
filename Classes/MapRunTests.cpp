// The map application as `./dev run` starts it: the player program on the data the build made,
// headless, with a settings folder of its own (so no user's settings reach it), playing a fixed
// number of frames at a fixed game-clock rate and storing the last one as a PNG.
//
// The offline run and a loopback run with its random draws seeded are compared with the committed
// pictures Classes/Golden/map-offline.png and map-loopback.png. A test never changes them:
// `./dev golden` writes the pictures of new runs beside them as <name>.new.png, for a person to
// compare, and `./dev golden --accept` keeps them.
//
// Against loopback services (the map's tile server and the application's reply server of the test
// support), the run places itself where the IP locator says, shows the tile server's tiles and
// turns the place list into markers; with the tile server misbehaving it still ends its frames and
// says once per tile which tile failed.
#include "Scripts/App/Testing/AppServer.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "Tools/TestSupport/CapturedProgramRun.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/PNGDecoding.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace MapRunTests
{
namespace fs = std::filesystem;

// Longer than any healthy run on a loaded machine: a run that takes this long has stalled.
constexpr int kStallSeconds = 300;
// The frame the screenshot shows, at the game-clock rate below: the start-up's notice has gone
// and the offline tiles are in.
constexpr const char kFrames[] = "120";
// The frames of a run whose picture needs every tile of the loopback tile server: tiles arrive in
// real time (the frames are paced at 30 a second), which a loaded machine may stretch over several
// seconds; the map has long settled by then, so the picture is the same as at frame 120.
constexpr const char kServiceFrames[] = "300";
constexpr const char kFramerate[] = "20";
// How far a channel of a pixel may differ from the committed picture (driver rounding).
constexpr int kChannelTolerance = 12;

const char* const kOfflineGolden = ORVEX_SOURCE_DIR "/Classes/Golden/map-offline.png";
const char* const kLoopbackGolden = ORVEX_SOURCE_DIR "/Classes/Golden/map-loopback.png";

using PlayerRun = CapturedRun;

// The player with the arguments, no display, HOME and XDG_CONFIG_HOME in the folder.
PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<std::string> all{ORVEX_PLAYER_PROGRAM, "-batchmode", "-stackTraceLogType", "None"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const std::string config = folder + "/config";
    return RunCapturedProgram(all, kStallSeconds, [&] {
        unsetenv("DISPLAY");
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    });
}

std::vector<std::string> ScreenshotArguments(const std::string& picture, const char* frames = kFrames)
{
    return {"-captureFramerate", kFramerate, "-quitAfterFrames", frames, "-screenshot", picture};
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(MapRun, OfflineRunShowsTheOfflineTilesAndThePositionMarkerAsItsGoldenPicture)
{
    TestTemporaryFolder folder;
    const std::string picture = folder.Path("map.png");
    const PlayerRun run = RunPlayer(ScreenshotArguments(picture), folder.Path());
    ASSERT_TRUE(run.exited && !run.stalled) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Display: headless")) << run.output;
    EXPECT_EQ(1U, Count(run.output, "The layer OfflineMap shows 12 tiles.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("(Filename: ")) << "no warning or error: " << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Screenshot stored: " + picture)) << run.output;

    DecodedPNG shot;
    ASSERT_TRUE(DecodePNGFile(picture, shot));
    // Tiles, not the clear colour: the offline map's land colour covers most of the picture, and
    // the start marker (red rings round a red centre) sits at its centre, over the position marker.
    size_t land = 0;
    for (size_t i = 0; i + 3 < shot.rgba.size(); i += 4)
        land += std::abs(shot.rgba[i] - 236) < 8 && std::abs(shot.rgba[i + 1] - 232) < 8 &&
                std::abs(shot.rgba[i + 2] - 222) < 8;
    EXPECT_GT(land, shot.rgba.size() / 4 / 2) << "most of the picture is land of the offline tiles";
    const size_t centre = (size_t(shot.height / 2) * size_t(shot.width) + size_t(shot.width / 2)) * 4;
    EXPECT_EQ((std::vector<unsigned char>{210, 40, 40}),
              std::vector<unsigned char>(shot.rgba.begin() + long(centre), shot.rgba.begin() + long(centre) + 3))
        << "the start marker at the centre";

    EXPECT_TRUE(MatchesGoldenImage(picture, kOfflineGolden, kChannelTolerance));
}

// With the ripple effect on the main camera the screen is drawn through the ripple shader: the
// droplets start on their timer (the 2nd and the 4th second of the run), their rings bend the
// tiles near the edges of the picture, and the centre, which the waves have passed, shows the
// start marker as the plain run does.
TEST(MapRun, TheRippleEffectOnTheCameraBendsThePictureInRings)
{
    TestTemporaryFolder folder;
    const std::string picture = folder.Path("ripples.png");
    std::vector<std::string> arguments = ScreenshotArguments(picture);
    arguments.insert(arguments.end(), {"-appSetting", "cameraComponent=ScreenRippleEffect"});
    const PlayerRun run = RunPlayer(arguments, folder.Path());
    ASSERT_TRUE(run.exited && !run.stalled) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(2U, Count(run.output, "(droplet x)")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("has no shader")) << run.output;

    DecodedPNG shot, plain;
    ASSERT_TRUE(DecodePNGFile(picture, shot));
    ASSERT_TRUE(DecodePNGFile(kOfflineGolden, plain));
    ASSERT_EQ(plain.rgba.size(), shot.rgba.size());
    size_t bent = 0;
    for (size_t i = 0; i + 3 < shot.rgba.size(); i += 4)
        bent += std::abs(int(shot.rgba[i]) - int(plain.rgba[i])) +
                    std::abs(int(shot.rgba[i + 2]) - int(plain.rgba[i + 2])) >
                kChannelTolerance * 2;
    EXPECT_GT(bent, shot.rgba.size() / 4 / 50) << "the rings cover part of the picture";
    const size_t centre = (size_t(shot.height / 2) * size_t(shot.width) + size_t(shot.width / 2)) * 4;
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(int(plain.rgba[centre + c]), int(shot.rgba[centre + c]), kChannelTolerance) << c;
}

// The services' addresses as command-line settings, loopback http allowed, and any further settings.
std::vector<std::string> ServiceArguments(const std::string& tiles, const std::string& picture,
                                          const std::vector<std::string>& more = {}, const char* frames = kFrames)
{
    std::vector<std::string> arguments = ScreenshotArguments(picture, frames);
    std::vector<std::string> settings{"allowLoopbackHttp=true", "tileServerUrl=" + TileServer::Get().URL(tiles),
                                      "ipLocatorUrl=" + AppServer::Get().URL("/reply/locate.json"),
                                      "placeListUrl=" + AppServer::Get().URL("/reply/places.json")};
    settings.insert(settings.end(), more.begin(), more.end());
    for (const std::string& setting : settings)
    {
        arguments.push_back("-appSetting");
        arguments.push_back(setting);
    }
    return arguments;
}

TEST(MapRun, LoopbackServicesPlaceTheMapShowTheirTilesAndTheirPlaces)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    AppServer::Get().SetReply("locate.json", R"({"latitude": 48.8566, "longitude": 2.3522})");
    AppServer::Get().SetReply("places.json", R"({"places": [{"longitude": 2.35, "latitude": 48.85, "icon": "1"},
        {"longitude": 2.36, "latitude": 48.86, "icon": "2"}, {"longitude": 2.34, "latitude": 48.84, "icon": "3"}]})");
    TestTemporaryFolder folder;
    const PlayerRun run =
        RunPlayer(ServiceArguments("/tiles/", folder.Path("map.png"), {}, kServiceFrames), folder.Path());
    ASSERT_TRUE(run.exited && !run.stalled) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The place list gave 3 places.")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The layer StreetMap shows ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not be downloaded")) << run.output;
    // The IP locator's position at its zoom: tiles of zoom 7 around Paris were asked for.
    std::ifstream requests(TileServer::Get().RootFolder() + "/requests.log");
    const std::string log((std::istreambuf_iterator<char>(requests)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, log.find("/tiles/7/64/44.png")) << log;
}

// With its draws seeded, a run against the loopback services shows the same picture every time:
// the tile server's tiles where the IP locator put the map, the start and position markers at the
// centre and the three places with their icons.
TEST(MapRun, LoopbackRunWithSeededDrawsShowsItsGoldenPicture)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    AppServer::Get().SetReply("locate.json", R"({"latitude": 48.8566, "longitude": 2.3522})");
    AppServer::Get().SetReply("places.json", R"({"places": [{"longitude": 2.6, "latitude": 48.9},
        {"longitude": 1.9, "latitude": 48.6}, {"longitude": 2.9, "latitude": 48.5}]})");
    TestTemporaryFolder folder;
    const std::string picture = folder.Path("map.png");
    const PlayerRun run =
        RunPlayer(ServiceArguments("/tiles/", picture, {"randomSeed=7"}, kServiceFrames), folder.Path());
    ASSERT_TRUE(run.exited && !run.stalled) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The place list gave 3 places.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not be downloaded")) << run.output;
    EXPECT_TRUE(MatchesGoldenImage(picture, kLoopbackGolden, kChannelTolerance));
}

// Each misbehaving route: the run still ends its frames, and each tile that failed is named once.
TEST(MapRun, AMisbehavingTileServerFailsTilesOnceEachAndTheRunEndsItsFrames)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    AppServer::Get().SetReply("locate.json", R"({"latitude": 48.8566, "longitude": 2.3522})");
    AppServer::Get().SetReply("places.json", R"({"places": []})");
    TestTemporaryFolder folder;
    for (const std::string route : {"/truncated/", "/cut/", "/reset/", "/error/", "/noise/", "/stall/", "/trickle/"})
    {
        SCOPED_TRACE(route);
        const PlayerRun run = RunPlayer(ServiceArguments(route, folder.Path("map.png")), folder.Path());
        ASSERT_TRUE(run.exited && !run.stalled) << run.output;
        EXPECT_EQ(0, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string("Frames run: ") + kFrames)) << run.output;
        std::map<std::string, int> failures;
        const std::regex failure("The map tile (\\S+) could not be downloaded");
        for (std::sregex_iterator it(run.output.begin(), run.output.end(), failure), end; it != end; ++it)
            ++failures[(*it)[1].str()];
        // A stalled or trickling transfer may still be under way when the run ends.
        if (route != "/stall/" && route != "/trickle/")
        {
            EXPECT_FALSE(failures.empty()) << run.output;
        }
        for (const auto& [tile, count] : failures)
            EXPECT_EQ(1, count) << tile << " is named once";
    }
}
} // namespace MapRunTests

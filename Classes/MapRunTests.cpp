// The map application as `./dev run` starts it: the player program on the data the build made,
// headless, with a settings folder of its own (so no user's settings reach it), playing a fixed
// number of frames at a fixed game-clock rate and storing the last one as a PNG.
//
// The offline run and a loopback run with its random draws seeded are compared with the committed
// pictures Classes/Golden/map-offline.png and map-loopback.png. A test never changes them:
// `./dev golden` writes the pictures of new runs beside them as <name>.new.png, for a person to
// compare, and `./dev golden --accept` keeps them.
//
// The screen's panels are drawn over the map: a fresh start shows the first-run panel, a start after
// a stored choice the regular bar; in an X11 window (under an X server of the test's own) the
// pointer's clicks reach the buttons' handlers.
//
// Against loopback services (the map's tile server and the application's reply server of the test
// support), the run places itself where the IP locator says, shows the tile server's tiles and
// turns the place list into markers; with the tile server misbehaving it still ends its frames and
// says once per tile which tile failed.
// GoogleTest before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "Classes/Testing/PlayerWindowRun.h"
#include "Scripts/App/Testing/AppServer.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "Tools/TestSupport/CapturedProgramRun.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/PNGDecoding.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <random>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace MapRunTests
{
namespace fs = std::filesystem;
using namespace PlayerWindowRun;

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

// The GL renderer a player run's device named ("Renderer: <name>"), empty when it named none.
std::string RendererOf(const std::string& output)
{
    const std::string label = "Renderer: ";
    const size_t at = output.find(label);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + label.size();
    return output.substr(start, output.find('\n', start) - start);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// What a panel draws at a point of the 640 x 1136 picture: one of its dark boxes, or a light
// control (a button or an input field); elsewhere the map shows through.
enum class Seen
{
    Box,
    Control,
    NoBox,
};
struct PanelPoint
{
    const char* what;
    int x, y;
    Seen seen;
};

// The first-run panel: a box at the bottom with its text, an input field and OK. The regular bar is
// lower and thinner: two buttons with a gap of the bar between them.
const std::vector<PanelPoint> kFirstRunPanel{{"the first-run box's text row", 30, 960, Seen::Box},
                                             {"the input field", 320, 1064, Seen::Control},
                                             {"the OK button", 470, 1040, Seen::Control}};
const std::vector<PanelPoint> kRegularPanel{{"the map above the regular bar", 30, 960, Seen::NoBox},
                                            {"the Places button", 175, 1040, Seen::Control},
                                            {"the bar between its buttons", 320, 1064, Seen::Box},
                                            {"the Send a text button", 470, 1040, Seen::Control}};

void ExpectPanel(const DecodedPNG& shot, const std::vector<PanelPoint>& points)
{
    ASSERT_EQ(640, shot.width);
    ASSERT_EQ(1136, shot.height);
    for (const PanelPoint& point : points)
    {
        const size_t at = (size_t(point.y) * size_t(shot.width) + size_t(point.x)) * 4;
        const int r = shot.rgba[at], g = shot.rgba[at + 1], b = shot.rgba[at + 2];
        const bool dark = r < 100 && g < 100 && b < 100;
        const bool light = r > 200 && g > 200 && b > 200;
        switch (point.seen)
        {
            case Seen::Box: EXPECT_TRUE(dark) << point.what << ": " << r << "," << g << "," << b; break;
            case Seen::Control: EXPECT_TRUE(light) << point.what << ": " << r << "," << g << "," << b; break;
            case Seen::NoBox: EXPECT_FALSE(dark) << point.what << ": " << r << "," << g << "," << b; break;
        }
    }
}

// The offline map's colours (Tools/DataBuilder/make-offline-map.py).
bool IsNear(const unsigned char* pixel, int r, int g, int b)
{
    return std::abs(pixel[0] - r) < 8 && std::abs(pixel[1] - g) < 8 && std::abs(pixel[2] - b) < 8;
}
bool IsLand(const unsigned char* pixel)
{
    return IsNear(pixel, 236, 232, 222);
}
bool IsWater(const unsigned char* pixel)
{
    return IsNear(pixel, 158, 196, 226);
}

// The shares of land and water pixels in the picture.
std::pair<double, double> LandAndWater(const DecodedPNG& picture)
{
    size_t land = 0, water = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
    {
        land += IsLand(&picture.rgba[i]);
        water += IsWater(&picture.rgba[i]);
    }
    const double pixels = double(picture.rgba.size() / 4);
    return {double(land) / pixels, double(water) / pixels};
}

TEST(MapRun, OfflineRunShowsTheOfflineTilesAndThePositionMarkerAsItsGoldenPicture)
{
    TestTemporaryFolder folder;
    const std::string picture = folder.Path("map.png");
    const PlayerRun run = RunPlayer(ScreenshotArguments(picture), folder.Path());
    ASSERT_TRUE(run.exited && !run.stalled) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Display: headless")) << run.output;
    EXPECT_EQ(1U, Count(run.output, "The layer OfflineMap shows 8 tiles.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("(Filename: ")) << "no warning or error: " << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Screenshot stored: " + picture)) << run.output;

    DecodedPNG shot;
    ASSERT_TRUE(DecodePNGFile(picture, shot));
    // Tiles, not the clear colour: the default position is a coast, so land and water each cover
    // a good part of the picture, and the start marker (red rings round a red centre) sits at its
    // centre, over the position marker.
    const auto [land, water] = LandAndWater(shot);
    EXPECT_GT(land, 0.2) << "land of the offline tiles";
    EXPECT_GT(water, 0.1) << "water of the offline tiles";
    const size_t centre = (size_t(shot.height / 2) * size_t(shot.width) + size_t(shot.width / 2)) * 4;
    EXPECT_EQ((std::vector<unsigned char>{210, 40, 40}),
              std::vector<unsigned char>(shot.rgba.begin() + long(centre), shot.rgba.begin() + long(centre) + 3))
        << "the start marker at the centre";
    // A fresh start: no first-run choice is stored yet.
    ExpectPanel(shot, kFirstRunPanel);

    EXPECT_TRUE(MatchesGoldenImage(picture, kOfflineGolden, {kChannelTolerance, 0.0, RendererOf(run.output)}));
}

// Behind the threaded device the frames are drawn by its worker, which presents them (every one of
// them, drawn whether or not it changed) and serves the screenshot: the same picture as the direct
// device's.
TEST(MapRun, TheThreadedDeviceShowsTheOfflineGoldenPictureToo)
{
    TestTemporaryFolder folder;
    const std::string picture = folder.Path("map.png");
    std::vector<std::string> arguments = ScreenshotArguments(picture);
    arguments.push_back("-force-gfx-threaded");
    arguments.push_back("-renderEveryFrame");
    const PlayerRun run = RunPlayer(arguments, folder.Path());
    ASSERT_TRUE(run.exited && !run.stalled) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("GfxDevice: creating device client; threaded=1")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("(Filename: ")) << "no warning or error: " << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("OpenGLES error")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Frames presented: 119\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Screenshot stored: " + picture)) << run.output;
    EXPECT_TRUE(MatchesGoldenImage(picture, kOfflineGolden, {kChannelTolerance, 0.0, RendererOf(run.output)}));
}

// Once the start-up is over nothing on the offline map changes: the player leaves those frames out
// (far fewer frames reach the display than run), and a screenshot asked for after many of them
// still stores the golden picture, on the direct and on the threaded device.
TEST(MapRun, AScreenshotAfterFramesLeftOutStoresTheOfflineGoldenPicture)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        TestTemporaryFolder folder;
        const std::string picture = folder.Path("map.png");
        std::vector<std::string> arguments = ScreenshotArguments(picture, kServiceFrames);
        if (threaded)
            arguments.push_back("-force-gfx-threaded");
        const PlayerRun run = RunPlayer(arguments, folder.Path());
        ASSERT_TRUE(run.exited && !run.stalled) << run.output;
        EXPECT_EQ(0, run.status) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("(Filename: ")) << "no warning or error: " << run.output;
        std::smatch presented;
        ASSERT_TRUE(std::regex_search(run.output, presented, std::regex("Frames presented: (\\d+)\n"))) << run.output;
        EXPECT_LT(std::stoi(presented[1].str()), 150) << "of 300 frames, most show nothing new: " << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Screenshot stored: " + picture)) << run.output;
        EXPECT_TRUE(MatchesGoldenImage(picture, kOfflineGolden, {kChannelTolerance, 0.0, RendererOf(run.output)}));
    }
}

// With the Metal device over Vulkan (lavapipe) the first frame is the OpenGL ES device's picture:
// the same golden, the same tolerance.
TEST(MapRun, TheMetalDeviceShowsTheOfflineGoldenPictureToo)
{
    TestTemporaryFolder folder;
    const std::string picture = folder.Path("map.png");
    std::vector<std::string> arguments = ScreenshotArguments(picture);
    arguments.push_back("-force-metal");
    const PlayerRun run = RunPlayer(arguments, folder.Path());
    ASSERT_TRUE(run.exited && !run.stalled) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    if (run.output.find("Metal: no Vulkan device") != std::string::npos)
        GTEST_SKIP() << "no Vulkan device: the run rendered with OpenGL ES";
    EXPECT_NE(std::string::npos, run.output.find("Display: Metal on ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("(Filename: ")) << "no warning or error: " << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Screenshot stored: " + picture)) << run.output;
    EXPECT_TRUE(MatchesGoldenImage(picture, kOfflineGolden, {kChannelTolerance, 0.0, RendererOf(run.output)}));
}

// A run asked for a picture that it could not store ends with status 1 after saying so: a folder
// that is not there, a supersized picture the threaded device refuses. A folder given as the
// picture is refused before the run, and kept: an empty one was removed and a picture stored under
// its name. So is a pipe, which removing would destroy, and a run of one frame, whose picture would be presented only
// by the next.
TEST(MapRun, AScreenshotThatIsNotStoredEndsTheRunWithAFailure)
{
    TestTemporaryFolder folder;
    const std::string emptyFolder = folder.Path("pictures");
    fs::create_directory(emptyFolder);
    const std::string pipe = folder.Path("pipe.png");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    struct Case
    {
        const char* name;
        std::string picture;
        std::vector<std::string> more;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"a missing folder",
         folder.Path("absent/map.png"),
         {},
         1,
         "No screenshot was stored at " + folder.Path("absent/map.png") + "."},
        {"a supersized picture on the threaded device",
         folder.Path("big.png"),
         {"-force-gfx-threaded", "-screenshotFactor", "2"},
         1,
         "No screenshot was stored at " + folder.Path("big.png") + "."},
        {"an empty folder", emptyFolder, {}, 2, "-screenshot needs a file: " + emptyFolder + " is a folder."},
        {"a pipe", pipe, {}, 2, "-screenshot needs a file: " + pipe + " is not a regular file."},
        {"one frame", folder.Path("one.png"), {}, 2, "-screenshot needs -quitAfterFrames 2 or more"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* frames = std::string(c.name) == "one frame" ? "1" : "3";
        std::vector<std::string> arguments{"-quitAfterFrames", frames, "-screenshot", c.picture};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const PlayerRun run = RunPlayer(arguments, folder.Path());
        ASSERT_TRUE(run.exited && !run.stalled) << run.output;
        EXPECT_EQ(c.status, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.said)) << run.output;
    }
    EXPECT_TRUE(fs::is_directory(emptyFolder)) << "the folder is kept";
    EXPECT_TRUE(fs::is_fifo(pipe)) << "and so is the pipe";
}

// The frame statistics are a run's output as much as its picture: a file that cannot take them
// whole ends the run with a failure that says so.
TEST(MapRun, FrameStatisticsThatCannotBeWrittenWholeEndTheRunWithAFailure)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "This system has no /dev/full.";
    TestTemporaryFolder folder;
    const std::string stats = folder.Path("stats.txt");
    const PlayerRun written = RunPlayer({"-quitAfterFrames", "3", "-frameStats", stats}, folder.Path());
    ASSERT_TRUE(written.exited && !written.stalled) << written.output;
    EXPECT_EQ(0, written.status) << written.output;
    EXPECT_GT(fs::file_size(stats), 0u);
    const PlayerRun full = RunPlayer({"-quitAfterFrames", "3", "-frameStats", "/dev/full"}, folder.Path());
    ASSERT_TRUE(full.exited && !full.stalled) << full.output;
    EXPECT_EQ(1, full.status) << full.output;
    EXPECT_NE(std::string::npos, full.output.find("The frame statistics could not be written whole to /dev/full."))
        << full.output;
}

// The offline map the data build drew holds the whole world at zoom 0: land, water and the borders
// between countries, each in its colour.
TEST(MapRun, TheOfflineMapsWorldTileShowsLandWaterAndBorders)
{
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sqlite3 is not installed (Tools/setup/install-deps.sh installs it).";
    TestTemporaryFolder folder;
    const std::string map = fs::path(ORVEX_PLAYER_PROGRAM).parent_path().string() + "/Data/Raw/maps/offline.mbtiles";
    const std::string tile = folder.Path("world.png");
    const std::string command = "sqlite3 '" + map + "' \"SELECT writefile('" + tile +
                                "', tile_data) FROM tiles WHERE zoom_level = 0 AND tile_column = 0 AND tile_row = 0\" "
                                ">/dev/null";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    DecodedPNG world;
    ASSERT_TRUE(DecodePNGFile(tile, world));
    ASSERT_EQ(256, world.width);
    const auto [land, water] = LandAndWater(world);
    EXPECT_GT(land, 0.15);
    EXPECT_GT(water, 0.4);
    size_t border = 0;
    for (size_t i = 0; i + 3 < world.rgba.size(); i += 4)
        border += IsNear(&world.rgba[i], 170, 90, 90);
    EXPECT_GT(border, 100U) << "the countries' borders";
}

// In a window, a click on OK stores the first-run choice and brings the regular bar, whose "Send a
// text" opens the submission; the next start, headless, shows the regular bar from the start.
TEST(MapRun, ClicksInTheWindowReachTheButtonsAndTheStoredChoiceShowsTheRegularBarNextTime)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (Tools/setup/install-deps.sh installs it).";
    TestXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    TestTemporaryFolder folder;
    {
        RunningPlayer player(ORVEX_PLAYER_PROGRAM, {"-captureFramerate", kFramerate, "-quitAfterFrames", "100000"},
                             folder.Path(), server.Display());
        // The set-up has chosen the panel when the tiles are reported.
        ASSERT_TRUE(player.WaitFor("The layer OfflineMap shows ", kStallSeconds)) << player.Output();
        ::Display* x = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(nullptr, x);
        const Window window = PlayerWindow(x);
        ASSERT_NE(0U, window);
        Click(x, window, 530, 1064); // OK
        Click(x, window, 470, 1064); // Send a text, on the bar OK brought
        const bool opened = player.WaitFor("The submission opens at the map's centre.", kStallSeconds);
        XCloseDisplay(x);
        EXPECT_TRUE(opened) << player.Output();
        EXPECT_NE(std::string::npos, player.Output().find("Display: X11 window on")) << player.Output();
    }

    const std::string picture = folder.Path("again.png");
    const PlayerRun again = RunPlayer(ScreenshotArguments(picture), folder.Path());
    ASSERT_TRUE(again.exited && !again.stalled) << again.output;
    EXPECT_EQ(0, again.status) << again.output;
    DecodedPNG shot;
    ASSERT_TRUE(DecodePNGFile(picture, shot));
    ExpectPanel(shot, kRegularPanel);
}

// The window's pixels as the X server holds them (RGBA rows, top first); empty when unreadable.
std::vector<unsigned char> WindowPixels(::Display* x, Window window, int& width, int& height)
{
    XWindowAttributes attributes{};
    std::vector<unsigned char> pixels;
    if (XGetWindowAttributes(x, window, &attributes) == 0)
        return pixels;
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(x, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.resize(size_t(width) * size_t(height) * 4);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const unsigned long pixel = XGetPixel(image, px, py);
            unsigned char* at = &pixels[(size_t(py) * size_t(width) + size_t(px)) * 4];
            at[0] = (pixel >> 16) & 0xFF;
            at[1] = (pixel >> 8) & 0xFF;
            at[2] = pixel & 0xFF;
            at[3] = 255;
        }
    XDestroyImage(image);
    return pixels;
}

// The share of the band of rows (between the panels) whose pixels differ between the two pictures.
double ChangedShare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width, int top,
                    int bottom)
{
    size_t changed = 0, all = 0;
    for (int py = top; py < bottom; ++py)
        for (int px = 0; px < width; ++px, ++all)
        {
            const size_t at = (size_t(py) * size_t(width) + size_t(px)) * 4;
            // Neighbouring tiles of the loopback server differ by a few steps of a channel.
            changed += std::abs(int(a[at]) - int(b[at])) > 4 || std::abs(int(a[at + 1]) - int(b[at + 1])) > 4 ||
                       std::abs(int(a[at + 2]) - int(b[at + 2])) > 4;
        }
    return all > 0 ? double(changed) / double(all) : 0.0;
}

// The widest run of one colour along the row: the loopback server's tiles are one colour each, so a
// run between two changes of colour is a tile's width on the screen.
int WidestColourRun(const std::vector<unsigned char>& pixels, int width, int row)
{
    int widest = 0, run = 0;
    for (int px = 1; px < width; ++px)
    {
        const size_t at = (size_t(row) * size_t(width) + size_t(px)) * 4;
        const bool same = std::abs(int(pixels[at]) - int(pixels[at - 4])) +
                              std::abs(int(pixels[at + 1]) - int(pixels[at - 3])) +
                              std::abs(int(pixels[at + 2]) - int(pixels[at - 2])) <
                          6;
        run = same ? run + 1 : 0;
        widest = std::max(widest, run + 1);
    }
    return widest;
}

// The highest zoom level of the tiles asked of the loopback tile server.
int DeepestRequestedZoom()
{
    std::ifstream requests(TileServer::Get().RootFolder() + "/requests.log");
    const std::string log((std::istreambuf_iterator<char>(requests)), std::istreambuf_iterator<char>());
    int deepest = -1;
    const std::regex tile("/tiles/(\\d+)/\\d+/\\d+\\.png");
    for (std::sregex_iterator it(log.begin(), log.end(), tile), end; it != end; ++it)
        deepest = std::max(deepest, std::stoi((*it)[1].str()));
    return deepest;
}

size_t TileRequests()
{
    std::ifstream requests(TileServer::Get().RootFolder() + "/requests.log");
    const std::string log((std::istreambuf_iterator<char>(requests)), std::istreambuf_iterator<char>());
    return Count(log, "/tiles/");
}

// xdotool against the player's window on the test's X server.
bool Xdotool(const std::string& display, Window window, const std::string& commands)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + commands + " >/dev/null 2>&1";
    (void)window;
    return std::system(command.c_str()) == 0;
}

// A person typing into the first-run panel's text field, dragging, wheeling and resizing the
// window, then the interrupt a terminal's Ctrl-C sends: the player ends with status 0, and a
// sanitized player reports nothing (opening the keyboard called its constructor through another
// function type than the one it is registered with).
TEST(MapRun, TypingDraggingAndResizingInTheWindowThenAnInterruptEndWithStatusZero)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed (Tools/setup/install-deps.sh installs them).";
    TestXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    for (const int signal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        TestTemporaryFolder folder;
        RunningPlayer player(ORVEX_PLAYER_PROGRAM, {}, folder.Path(), server.Display());
        ASSERT_TRUE(player.WaitFor("The layer OfflineMap shows ", kStallSeconds)) << player.Output();
        ::Display* x = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(nullptr, x);
        const Window window = PlayerWindow(x);
        ASSERT_NE(0U, window);
        const std::string id = std::to_string(window);
        Click(x, window, 240, 1064); // the text field, on the first run; on the second the bar
        EXPECT_TRUE(Xdotool(server.Display(), window, "type --window " + id + " --delay 20 'word 7'"));
        EXPECT_TRUE(Xdotool(server.Display(), window, "key --window " + id + " BackSpace Return"));
        EXPECT_TRUE(Xdotool(server.Display(), window,
                            "mousemove --window " + id + " 300 500 mousedown 1 mousemove --window " + id +
                                " 100 300 mouseup 1 click 4 click 5 key --window " + id + " z s"));
        EXPECT_TRUE(Xdotool(server.Display(), window, "windowsize " + id + " 320 200"));
        EXPECT_TRUE(Xdotool(server.Display(), window, "windowsize " + id + " 1 1"));
        EXPECT_TRUE(Xdotool(server.Display(), window, "windowsize " + id + " 640 1136"));
        Click(x, window, 530, 1064); // OK
        Click(x, window, 470, 1064); // Send a text, on the bar OK brought
        // The frames went on after all of it, and the buttons still hear clicks.
        EXPECT_TRUE(player.WaitFor("The submission opens at the map's centre.", kStallSeconds)) << player.Output();
        XCloseDisplay(x);
        EXPECT_EQ(0, player.Interrupt(signal, 30)) << player.Output();
        const std::string output = player.Output();
        EXPECT_EQ(std::string::npos, output.find("runtime error")) << output;
        EXPECT_EQ(std::string::npos, output.find("Sanitizer")) << output;
        EXPECT_NE(std::string::npos, output.find("applicationWillTerminate")) << output;
    }
}

// A person at the window: a drag of 400 pixels pans the map by what 400 pixels are in metres at
// the tiles' zoom (the width of a tile of zoom z is 2 pi R / 2^z metres), three wheel notches zoom
// in by one and a half levels, a held z zooms in and a held s zooms out; each step asks for new
// tiles or shows a new picture.
TEST(MapRun, ADragTheWheelAndTheZoomKeysInTheWindowPanAndZoomTheMap)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed (Tools/setup/install-deps.sh installs them).";
    std::remove((TileServer::Get().RootFolder() + "/requests.log").c_str());
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    AppServer::Get().SetReply("locate.json", R"({"latitude": 48.8566, "longitude": 2.3522})");
    AppServer::Get().SetReply("places.json", R"({"places": []})");
    TestXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    TestTemporaryFolder folder;
    std::vector<std::string> arguments{"-captureFramerate", kFramerate, "-quitAfterFrames", "100000"};
    for (const std::string& setting :
         std::vector<std::string>{"allowLoopbackHttp=true", "tileServerUrl=" + TileServer::Get().URL("/tiles/"),
                                  "ipLocatorUrl=" + AppServer::Get().URL("/reply/locate.json"),
                                  "placeListUrl=" + AppServer::Get().URL("/reply/places.json")})
    {
        arguments.push_back("-appSetting");
        arguments.push_back(setting);
    }
    RunningPlayer player(ORVEX_PLAYER_PROGRAM, arguments, folder.Path(), server.Display());
    ASSERT_TRUE(player.WaitFor("The layer StreetMap shows ", kStallSeconds)) << player.Output();
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, x);
    const Window window = PlayerWindow(x);
    ASSERT_NE(0U, window);
    const std::string id = std::to_string(window);
    // Between the notice at the top and the first-run panel at the bottom the map shows.
    const int top = 200, bottom = 880, row = 600;
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::seconds(3)); };
    settle();
    int width = 0, height = 0;
    const std::vector<unsigned char> start = WindowPixels(x, window, width, height);
    ASSERT_EQ(size_t(640) * 1136 * 4, start.size());
    const int tileWidth = WidestColourRun(start, width, row);
    const int tileZoom = DeepestRequestedZoom();
    ASSERT_EQ(7, tileZoom) << "the IP locator's zoom 6.8 shows tiles of zoom 7";
    ASSERT_GT(tileWidth, 100) << "a tile spans part of the row";

    // A drag of 400 pixels to the east, in steps, as a hand makes it.
    const size_t requestsBefore = TileRequests();
    std::string drag = "mousemove --window " + id + " 120 " + std::to_string(row) + " mousedown 1";
    for (int step = 1; step <= 20; ++step)
        drag += " mousemove --window " + id + " " + std::to_string(120 + step * 20) + " " + std::to_string(row) +
                " sleep 0.05";
    drag += " sleep 0.3 mouseup 1";
    ASSERT_TRUE(Xdotool(server.Display(), window, drag));
    ASSERT_TRUE(player.WaitFor("The drag moved the map's centre ", 60)) << player.Output();
    const std::string output = player.Output();
    std::smatch moved;
    std::regex_search(output, moved,
                      std::regex("The drag moved the map's centre (-?\\d+) m east and (-?\\d+) m north"));
    ASSERT_EQ(3U, moved.size()) << player.Output();
    const double metresPerPixel = 2.0 * 3.141592653589793 * 6378137.0 / std::pow(2.0, tileZoom) / tileWidth;
    EXPECT_NEAR(-400.0 * metresPerPixel, std::stod(moved[1].str()), 400.0 * metresPerPixel * 0.05)
        << "the point under the pointer followed it";
    EXPECT_NEAR(0.0, std::stod(moved[2].str()), 400.0 * metresPerPixel * 0.05);
    settle();
    const std::vector<unsigned char> dragged = WindowPixels(x, window, width, height);
    EXPECT_GT(ChangedShare(start, dragged, width, top, bottom), 0.2) << "the picture moved";
    EXPECT_GT(TileRequests(), requestsBefore) << "the tiles that came into view were asked for";

    // Three notches up: 6.8 + 1.5 levels, past the step from the tiles of zoom 7 to those of the
    // level above the new zoom, 9.
    ASSERT_TRUE(
        Xdotool(server.Display(), window,
                "mousemove --window " + id + " 320 " + std::to_string(row) + " click --repeat 3 --delay 200 4"));
    settle();
    EXPECT_EQ(9, DeepestRequestedZoom());
    const std::vector<unsigned char> wheeled = WindowPixels(x, window, width, height);
    EXPECT_GT(ChangedShare(dragged, wheeled, width, top, bottom), 0.2) << "the picture zoomed";

    // A held z zooms in at four levels a second of game time; a held s zooms out again. A frame
    // is a thirtieth of a second of game time however long it takes, so a loaded machine zooms
    // less in half a second: the key is held for half a second again until its zoom shows.
    const auto holdUntil = [&](const char* key, const auto& shows) {
        const std::string hold =
            std::string("keydown --window ") + id + " " + key + " sleep 0.5 keyup --window " + id + " " + key;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline)
        {
            if (!Xdotool(server.Display(), window, hold))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            shown = shows();
        }
        return shown;
    };
    EXPECT_TRUE(holdUntil("z", [] { return DeepestRequestedZoom() > 9; })) << "deeper tiles were asked for";
    settle();
    const std::vector<unsigned char> zoomedIn = WindowPixels(x, window, width, height);
    EXPECT_GT(ChangedShare(wheeled, zoomedIn, width, top, bottom), 0.2);
    EXPECT_TRUE(holdUntil("s", [&] {
        int shownWidth = 0, shownHeight = 0;
        const std::vector<unsigned char> now = WindowPixels(x, window, shownWidth, shownHeight);
        return now.size() == zoomedIn.size() && ChangedShare(zoomedIn, now, width, top, bottom) > 0.2;
    })) << "the map zoomed out";
    settle();
    const std::vector<unsigned char> zoomedOut = WindowPixels(x, window, width, height);
    EXPECT_GT(ChangedShare(zoomedIn, zoomedOut, width, top, bottom), 0.2);
    XCloseDisplay(x);
    EXPECT_EQ(std::string::npos, player.Output().find("NaN")) << player.Output();
}

// The offline map in the window of each device: with -force-metal the Metal device presents into
// the window through a Vulkan swapchain of its surface, and the window shows what OpenGL ES's shows
// (each channel within the golden pictures' tolerance); on both a drag pans the map, and a click in
// the text field, typing and the buttons reach the panel.
TEST(MapRun, TheMetalDeviceShowsTheMapInItsWindowAsOpenGLESDoesAndTakesItsInput)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed (Tools/setup/install-deps.sh installs them).";
    TestXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    std::vector<unsigned char> shown[2];
    for (const bool metal : {false, true})
    {
        SCOPED_TRACE(metal ? "Metal" : "OpenGL ES");
        TestTemporaryFolder folder;
        std::vector<std::string> arguments{"-captureFramerate", kFramerate, "-quitAfterFrames", "100000"};
        if (metal)
            arguments.push_back("-force-metal");
        RunningPlayer player(ORVEX_PLAYER_PROGRAM, arguments, folder.Path(), server.Display());
        ASSERT_TRUE(player.WaitFor("The layer OfflineMap shows ", kStallSeconds)) << player.Output();
        if (metal && player.Output().find("Metal: no Vulkan device") != std::string::npos)
            GTEST_SKIP() << "no Vulkan device: the run rendered with OpenGL ES";
        EXPECT_NE(std::string::npos,
                  player.Output().find(metal ? "Display: Metal in an X11 window on " : "Display: X11 window on "))
            << player.Output();
        ::Display* x = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(nullptr, x);
        const Window window = PlayerWindow(x);
        ASSERT_NE(0U, window);
        const std::string id = std::to_string(window);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        int width = 0, height = 0;
        shown[metal] = WindowPixels(x, window, width, height);
        ASSERT_EQ(size_t(640) * 1136 * 4, shown[metal].size());
        DecodedPNG picture;
        picture.width = width;
        picture.height = height;
        picture.rgba = shown[metal];
        ExpectPanel(picture, kFirstRunPanel);

        // A drag of 300 pixels to the east, in steps, between the panels.
        const int row = 600;
        std::string drag = "mousemove --window " + id + " 120 " + std::to_string(row) + " mousedown 1";
        for (int step = 1; step <= 15; ++step)
            drag += " mousemove --window " + id + " " + std::to_string(120 + step * 20) + " " + std::to_string(row) +
                    " sleep 0.05";
        drag += " sleep 0.3 mouseup 1";
        ASSERT_TRUE(Xdotool(server.Display(), window, drag));
        ASSERT_TRUE(player.WaitFor("The drag moved the map's centre ", 60)) << player.Output();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::vector<unsigned char> dragged = WindowPixels(x, window, width, height);
        EXPECT_GT(ChangedShare(shown[metal], dragged, width, 200, 880), 0.2) << "the picture moved";

        // A word typed into the text field and OK, then the regular bar's Send a text.
        Click(x, window, 240, 1064);
        EXPECT_TRUE(Xdotool(server.Display(), window, "type --window " + id + " --delay 20 'word'"));
        Click(x, window, 530, 1064); // OK
        Click(x, window, 470, 1064); // Send a text, on the bar OK brought
        EXPECT_TRUE(player.WaitFor("The submission opens at the map's centre.", kStallSeconds)) << player.Output();
        XCloseDisplay(x);
        EXPECT_EQ(0, player.Interrupt(SIGTERM, 30)) << player.Output();
        EXPECT_EQ(std::string::npos, player.Output().find("(Filename: ")) << "no warning or error: " << player.Output();
    }
    size_t differing = 0;
    for (size_t i = 0; i < shown[0].size(); ++i)
        differing += std::abs(int(shown[0][i]) - int(shown[1][i])) > kChannelTolerance;
    EXPECT_EQ(0U, differing) << "channels of the Metal window beyond the tolerance of OpenGL ES's";
}

const char* const kPlacesFailedGolden = ORVEX_SOURCE_DIR "/Classes/Golden/map-places-failed.png";

// The rows [0, rows) of RGBA pixels stored as a PNG file.
bool WritePNGRows(const std::string& path, const std::vector<unsigned char>& rgba, int width, int rows)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(rows);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), width * 4, nullptr) != 0;
}

// A person holds z and turns to another window before letting go, so the release goes to that
// window: the player lets go of the key as its window loses the focus, and the map stays near the
// zoom it had, with the offline tiles in view, instead of zooming on past level 8, where the offline
// map has none.
TEST(MapRun, AZoomKeyHeldWhenTheWindowLosesTheFocusStops)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed (Tools/setup/install-deps.sh installs them).";
    TestXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    TestTemporaryFolder folder;
    RunningPlayer player(ORVEX_PLAYER_PROGRAM, {"-captureFramerate", kFramerate}, folder.Path(), server.Display());
    ASSERT_TRUE(player.WaitFor("The layer OfflineMap shows ", kStallSeconds)) << player.Output();
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, x);
    const Window window = PlayerWindow(x);
    ASSERT_NE(0U, window);
    XSetInputFocus(x, window, RevertToNone, CurrentTime);
    XSync(x, False);
    ASSERT_TRUE(Xdotool(server.Display(), window, "keydown --window " + std::to_string(window) + " z"));
    XSetInputFocus(x, None, RevertToNone, CurrentTime);
    XSync(x, False);
    // Long enough for a key left down to take the map far past the offline levels.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    DecodedPNG shown;
    shown.rgba = WindowPixels(x, window, shown.width, shown.height);
    XCloseDisplay(x);
    ASSERT_EQ(size_t(640) * 1136 * 4, shown.rgba.size());
    const auto [land, water] = LandAndWater(shown);
    EXPECT_GT(land + water, 0.3) << "the offline tiles are still in view";
    EXPECT_EQ(0, player.Interrupt(SIGTERM, 30)) << player.Output();
}

// Places pressed with no place list set, on an offline start: the notice says the places could not
// be loaded, below the fallback box, each readable; the top of the screen is the golden picture.
TEST(MapRun, APlaceListThatFailsSaysSoBelowTheFallbackBoxAsItsGoldenPicture)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (Tools/setup/install-deps.sh installs it).";
    TestXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    TestTemporaryFolder folder;
    RunningPlayer player(ORVEX_PLAYER_PROGRAM, {"-captureFramerate", kFramerate, "-quitAfterFrames", "100000"},
                         folder.Path(), server.Display());
    ASSERT_TRUE(player.WaitFor("The layer OfflineMap shows ", kStallSeconds)) << player.Output();
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, x);
    const Window window = PlayerWindow(x);
    ASSERT_NE(0U, window);
    // The start-up's own notice has gone by the time the first-run choice is made.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    Click(x, window, 530, 1064); // OK
    Click(x, window, 175, 1040); // Places, on the bar OK brought
    ASSERT_TRUE(player.WaitFor("The place list's address is not set", 60)) << player.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = WindowPixels(x, window, width, height);
    XCloseDisplay(x);
    ASSERT_EQ(size_t(640) * 1136 * 4, pixels.size());
    // The fallback box (20 to 124 from the top) and the notice below it (144 to 220), dark both.
    for (const int row : {70, 182})
    {
        const unsigned char* at = &pixels[(size_t(row) * 640 + 30) * 4];
        EXPECT_TRUE(at[0] < 100 && at[1] < 100 && at[2] < 100) << "a box at row " << row;
    }
    const unsigned char* between = &pixels[(size_t(134) * 640 + 30) * 4];
    EXPECT_FALSE(between[0] < 100 && between[1] < 100 && between[2] < 100) << "the map between the boxes";
    const std::string top = folder.Path("top.png");
    ASSERT_TRUE(WritePNGRows(top, pixels, 640, 240));
    EXPECT_TRUE(MatchesGoldenImage(top, kPlacesFailedGolden, kChannelTolerance));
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
    // The rings show where they bend the picture's lines: the coasts, the borders, the panels' edges
    // (they leave the wide even land and sea as they are).
    EXPECT_GT(bent, shot.rgba.size() / 4 / 100) << "the rings cover part of the picture";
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
    EXPECT_TRUE(MatchesGoldenImage(picture, kLoopbackGolden, {kChannelTolerance, 0.0, RendererOf(run.output)}));
}

// Each misbehaving route: the run still ends its frames, and each tile that failed is named once.
TEST(MapRun, AMisbehavingTileServerFailsTilesOnceEachAndTheRunEndsItsFrames)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    AppServer::Get().SetReply("locate.json", R"({"latitude": 48.8566, "longitude": 2.3522})");
    AppServer::Get().SetReply("places.json", R"({"places": []})");
    TestTemporaryFolder folder;
    for (const std::string route :
         {"/fault/truncated/tiles/", "/fault/cut/tiles/", "/fault/reset/tiles/", "/fault/status/500/tiles/", "/noise/",
          "/fault/stall/tiles/", "/fault/drip/1/tiles/"})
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
        if (route != "/fault/stall/tiles/" && route != "/fault/drip/1/tiles/")
        {
            EXPECT_FALSE(failures.empty()) << run.output;
        }
        for (const auto& [tile, count] : failures)
            EXPECT_EQ(1, count) << tile << " is named once";
    }
}
// Quits while tiles are in flight: each run ends with status 0 and its last lines written, whatever
// the helper, writer and collector threads are doing at that moment. ORVEX_QUIT_RUNS sets the
// number of runs (the long CTest entry runs 200).
TEST(MapRun, QuitsWhileTilesArriveEndWithStatusZero)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    AppServer::Get().SetReply("locate.json", R"({"latitude": 48.8566, "longitude": 2.3522})");
    AppServer::Get().SetReply("places.json", R"({"places": []})");
    const char* runsText = std::getenv("ORVEX_QUIT_RUNS");
    const int runs = runsText != nullptr ? std::max(1, std::atoi(runsText)) : 6;
    TestTemporaryFolder folder;
    for (int run = 0; run < runs; ++run)
    {
        // Quits spread over the first frames, while the first tiles are being fetched and written.
        const std::string frames = std::to_string(2 + (run * 7) % 40);
        SCOPED_TRACE(std::to_string(run) + ": " + frames + " frames");
        std::vector<std::string> arguments{"-captureFramerate", kFramerate, "-quitAfterFrames", frames};
        for (const std::string& setting :
             {std::string("allowLoopbackHttp=true"), "tileServerUrl=" + TileServer::Get().URL("/tiles/"),
              "ipLocatorUrl=" + AppServer::Get().URL("/reply/locate.json"),
              "placeListUrl=" + AppServer::Get().URL("/reply/places.json")})
        {
            arguments.push_back("-appSetting");
            arguments.push_back(setting);
        }
        const PlayerRun result = RunPlayer(arguments, folder.Path());
        ASSERT_TRUE(result.exited && !result.stalled) << "signal " << result.signal << "\n" << result.output;
        ASSERT_EQ(0, result.status) << result.output;
        ASSERT_NE(std::string::npos, result.output.find("Frames run: " + frames + "\n")) << result.output;
    }
}

// The tile lines of the loopback tile server's request log, in order.
std::vector<std::string> RequestedTiles()
{
    std::ifstream requests(TileServer::Get().RootFolder() + "/requests.log");
    std::vector<std::string> tiles;
    std::string line;
    const std::regex tile("/tiles/\\d+/\\d+/\\d+\\.png");
    std::smatch match;
    while (std::getline(requests, line))
        if (std::regex_search(line, match, tile))
            tiles.push_back(match.str());
    return tiles;
}

// Killed at a random moment once tiles arrive, the player leaves a whole index that lists every
// tile it stored more than a few seconds before: the next start shows them without asking again.
TEST(MapRun, AKilledPlayerLeavesAWholeIndexOfTheTilesItHadForTheNextStart)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    AppServer::Get().SetReply("locate.json", R"({"latitude": 48.8566, "longitude": 2.3522})");
    AppServer::Get().SetReply("places.json", R"({"places": []})");
    const std::string log = TileServer::Get().RootFolder() + "/requests.log";
    std::mt19937 random(20261228);
    // The index is written at most every two seconds, after the files it lists.
    constexpr double kListedWithin = 3.0;
    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        TestTemporaryFolder folder;
        std::remove(log.c_str());
        std::vector<std::string> arguments{"-batchmode", "-captureFramerate", kFramerate, "-quitAfterFrames", "100000"};
        for (const std::string& setting :
             std::vector<std::string>{"allowLoopbackHttp=true", "tileServerUrl=" + TileServer::Get().URL("/tiles/"),
                                      "ipLocatorUrl=" + AppServer::Get().URL("/reply/locate.json"),
                                      "placeListUrl=" + AppServer::Get().URL("/reply/places.json")})
        {
            arguments.push_back("-appSetting");
            arguments.push_back(setting);
        }
        std::map<std::string, std::chrono::steady_clock::time_point> seen;
        {
            RunningPlayer player(ORVEX_PLAYER_PROGRAM, arguments, folder.Path(), "");
            const auto start = std::chrono::steady_clock::now();
            std::chrono::steady_clock::time_point kill{};
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(kStallSeconds))
            {
                const auto now = std::chrono::steady_clock::now();
                for (const std::string& tile : RequestedTiles())
                    seen.emplace(tile, now);
                if (kill == std::chrono::steady_clock::time_point{} && !seen.empty())
                    kill = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 4500)(random));
                if (kill != std::chrono::steady_clock::time_point{} && now >= kill)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ASSERT_FALSE(seen.empty()) << player.Output();
            player.Stop(); // SIGKILL
            std::vector<std::string> kept;
            for (const auto& [tile, when] : seen)
                if (std::chrono::duration<double>(kill - when).count() > kListedWithin)
                    kept.push_back(tile);
            seen.clear();
            for (const std::string& tile : kept)
                seen.emplace(tile, kill);
        }
        std::remove(log.c_str());
        const PlayerRun again =
            RunPlayer(ServiceArguments("/tiles/", folder.Path("again.png"), {}, "60"), folder.Path());
        ASSERT_TRUE(again.exited && !again.stalled) << again.output;
        EXPECT_EQ(0, again.status) << again.output;
        EXPECT_EQ(std::string::npos, again.output.find("The tile cache index could not be read")) << again.output;
        EXPECT_EQ(std::string::npos, again.output.find("missing or damaged")) << again.output;
        for (const std::string& tile : RequestedTiles())
            EXPECT_EQ(0U, seen.count(tile)) << tile << " had arrived before the kill and was asked for again";
    }
}

// A tile file whose tiles around the default position (zoom 6) are all hostile: headers that claim
// far more than a tile over a few bytes, and one row of 300 MB at the centre.
std::string HostileTileFile(TestTemporaryFolder& folder)
{
    const std::string path = folder.Path("hostile.mbtiles");
    const char* const claims[] = {"0000100000001000", "0000FFFF00000001", "000000010000FFFF"};
    std::string sql = "CREATE TABLE metadata (name TEXT, value TEXT);"
                      "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                      "INSERT INTO metadata VALUES ('version', '1.1'), ('minzoom', '0'), ('maxzoom', '8');";
    int kind = 0;
    for (int column = 27; column <= 35; ++column)
        for (int row = 33; row <= 43; ++row)
        {
            if (column == 31 && row == 38)
                sql += "INSERT INTO tiles VALUES (6, 31, 38, zeroblob(300 * 1000 * 1000));";
            else
                sql += "INSERT INTO tiles VALUES (6, " + std::to_string(column) + ", " + std::to_string(row) +
                       ", X'89504E470D0A1A0A0000000D49484452" + claims[kind++ % 3] + "0806000000');";
        }
    std::ofstream(path + ".sql") << sql;
    const std::string command = "sqlite3 '" + path + "' < '" + path + ".sql'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// Services and files whose numbers and sizes are hostile: each is refused or bounded with a
// message, the run ends its frames with the map drawing, no NaN reaches the map, and the player's
// peak resident memory stays within 50 MB of a run with well-behaved services.
TEST(MapRun, HostileServicesAndFilesAreBoundedAndTheMapGoesOn)
{
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sqlite3 is not installed (Tools/setup/install-deps.sh installs it).";
    ASSERT_TRUE(TileServer::Get().IsRunning());
    ASSERT_TRUE(AppServer::Get().IsRunning());
    TestTemporaryFolder folder;
    const std::string hostileFile = HostileTileFile(folder);
    ASSERT_FALSE(hostileFile.empty());
    // The tile file's folder as the settings name it: relative to the data folder's Raw folder.
    const fs::path raw = fs::path(ORVEX_PLAYER_PROGRAM).parent_path() / "Data" / "Raw";
    const std::string hostileFolder = fs::path(folder.Path()).lexically_relative(raw).string() + "/";
    std::string manyPlaces = R"({"places": [)";
    for (int i = 0; i < 100000; ++i)
        manyPlaces += std::string(i > 0 ? "," : "") + R"({"longitude": )" + std::to_string(-5.6 + (i % 100) * 0.01) +
                      R"(, "latitude": )" + std::to_string(36.0 + (i / 1000) * 0.01) + R"(, "icon": "1"})";
    manyPlaces += "]}";
    const std::string paris = R"({"latitude": 48.8566, "longitude": 2.3522})";
    const std::string threePlaces = R"({"places": [{"longitude": 2.35, "latitude": 48.85},
        {"longitude": 2.36, "latitude": 48.86}, {"longitude": 2.34, "latitude": 48.84}]})";
    struct Case
    {
        const char* name;
        std::string tiles, locator, places;
        std::vector<std::string> settings;
        // Lines the run logs (each exactly so many times; 0: at least once) and texts it never logs.
        std::vector<std::pair<std::string, size_t>> said;
        std::vector<std::string> unsaid;
    };
    const std::vector<Case> cases{
        {"100,000 places",
         "/tiles/",
         paris,
         manyPlaces,
         {},
         {{"The place list has 100000 places; only the first 1000 are shown.", 1},
          {"The place list gave 1000 places.", 1}},
         {}},
        {"a bad entry among good ones",
         "/tiles/",
         paris,
         R"({"places": [{"longitude": 2.3, "latitude": 1e999}, {"longitude": 2.35, "latitude": 48.85},
             {"longitude": null, "latitude": 48.8}, {"longitude": 2.36, "latitude": 48.86}]})",
         {},
         {{"The place list has 2 entries without usable coordinates; they were skipped.", 1},
          {"The place list gave 2 places.", 1}},
         {}},
        {"a latitude of 95",
         "/tiles/",
         R"({"latitude": 95, "longitude": 10})",
         threePlaces,
         {},
         {{"The IP locator's reply holds no position", 1}},
         {"The IP locator gave an approximate position."}},
        {"a latitude of 1e300",
         "/tiles/",
         R"({"latitude": 1e300, "longitude": 10})",
         threePlaces,
         {},
         {{"The IP locator's reply holds no position", 1}},
         {"The IP locator gave an approximate position."}},
        {"a longitude of -1e300",
         "/tiles/",
         R"({"latitude": 10, "longitude": -1e300})",
         threePlaces,
         {},
         {{"The IP locator's reply holds no position", 1}},
         {"The IP locator gave an approximate position."}},
        {"NaN as text",
         "/tiles/",
         R"({"latitude": "NaN", "longitude": "NaN"})",
         threePlaces,
         {},
         {{"The IP locator's reply holds no position", 1}},
         {"The IP locator gave an approximate position."}},
        {"a word",
         "/tiles/",
         R"({"latitude": "north", "longitude": 10})",
         threePlaces,
         {},
         {{"The IP locator's reply holds no position", 1}},
         {"The IP locator gave an approximate position."}},
        {"tiles claiming 4096 x 4096",
         "/bomb/",
         paris,
         threePlaces,
         {},
         {{"could not be downloaded (the image claims 4096 x 4096 pixels, more than a tile of at most 512 x 512)", 0}},
         {}},
        {"tiles claiming 65535 x 1",
         "/bomb/65535x1/",
         paris,
         threePlaces,
         {},
         {{"could not be downloaded (the image claims 65535 x 1 pixels", 0}},
         {}},
        {"tiles claiming 1 x 65535",
         "/bomb/1x65535/",
         paris,
         threePlaces,
         {},
         {{"could not be downloaded (the image claims 1 x 65535 pixels", 0}},
         {}},
        {"a tile file of bombs and a row of 300 MB",
         "",
         "",
         "",
         {"mbtilesFolder=" + hostileFolder, "mbtilesFile=hostile.mbtiles"},
         {{"claims a size of 4096 x 4096, more than a tile of at most 512 x 512.", 0},
          {"claims a size of 65535 x 1, more than a tile of at most 512 x 512.", 0},
          {"claims a size of 1 x 65535, more than a tile of at most 512 x 512.", 0},
          {"The tile 6/31/38 of the MBTiles file ", 1},
          {"hostile.mbtiles is 300000000 bytes long; at most 4194304 are read.", 1}},
         {}},
    };
    const auto run = [&](const Case& c) {
        AppServer::Get().SetReply("locate.json", c.locator);
        AppServer::Get().SetReply("places.json", c.places);
        std::vector<std::string> arguments = ScreenshotArguments(folder.Path("map.png"));
        std::vector<std::string> settings = c.settings;
        if (!c.tiles.empty())
            settings.insert(settings.end(),
                            {"allowLoopbackHttp=true", "tileServerUrl=" + TileServer::Get().URL(c.tiles),
                             "ipLocatorUrl=" + AppServer::Get().URL("/reply/locate.json"),
                             "placeListUrl=" + AppServer::Get().URL("/reply/places.json")});
        for (const std::string& setting : settings)
        {
            arguments.push_back("-appSetting");
            arguments.push_back(setting);
        }
        return RunPlayer(arguments, folder.Path());
    };
    // The well-behaved run the others are measured against.
    const Case normal{
        "well-behaved services", "/tiles/", paris, threePlaces, {}, {{"The place list gave 3 places.", 1}}, {}};
    const PlayerRun baseline = run(normal);
    ASSERT_TRUE(baseline.exited && baseline.status == 0) << baseline.output;
    ASSERT_GT(baseline.peakResidentKB, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PlayerRun hostile = run(c);
        ASSERT_TRUE(hostile.exited && !hostile.stalled) << hostile.output;
        EXPECT_EQ(0, hostile.status) << hostile.output;
        EXPECT_NE(std::string::npos, hostile.output.find(std::string("Frames run: ") + kFrames)) << hostile.output;
        for (const auto& [line, times] : c.said)
        {
            if (times == 0)
            {
                EXPECT_NE(std::string::npos, hostile.output.find(line)) << line << "\n" << hostile.output;
            }
            else
            {
                EXPECT_EQ(times, Count(hostile.output, line)) << line << "\n" << hostile.output;
            }
        }
        for (const std::string& text : c.unsaid)
            EXPECT_EQ(std::string::npos, hostile.output.find(text)) << text << "\n" << hostile.output;
        EXPECT_EQ(std::string::npos, hostile.output.find("NaN")) << hostile.output;
        // Each refused tile is named once.
        std::map<std::string, int> refusals;
        const std::regex refused("The (?:map tile|tile) (\\S+) (?:could not be downloaded|of the MBTiles file)");
        for (std::sregex_iterator it(hostile.output.begin(), hostile.output.end(), refused), end; it != end; ++it)
            ++refusals[(*it)[1].str()];
        for (const auto& [tile, count] : refusals)
            EXPECT_EQ(1, count) << tile << " is named once";
#if !defined(ORVEX_SANITIZER_BUILD)
        // Under the sanitizers the allocator's quarantine and shadow memory make the peak follow how
        // much was allocated over the run, not how much was held: the comparison holds in plain builds.
        EXPECT_LT(hostile.peakResidentKB, baseline.peakResidentKB + 50 * 1024)
            << "peak resident memory " << hostile.peakResidentKB << " kB against " << baseline.peakResidentKB << " kB";
#endif
    }
}
} // namespace MapRunTests

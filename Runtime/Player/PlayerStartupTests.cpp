#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace PlayerStartupTestsDetail
{
// True when a driver below OpenGL ES 3.0 is refused with its message and the others pass the check.
bool RefusesOnlyTooOldDrivers()
{
    struct Case
    {
        int major, minor;
        bool refused;
    };
    const Case cases[] = {{2, 0, true}, {3, 0, false}, {3, 2, false}};
    const std::string refusal = "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.0 is required. Your GPU "
                                "(Old GPU) or OpenGL ES drivers only supports OpenGL 2.0\n";
    {
        // The first phase makes what loading needs; an empty data folder stops it early.
        TestTemporaryFolder folder;
        LogCapture quiet;
        quiet.AllowAnyErrors();
        PlayerInitEngineNoGraphics(folder.Path(), folder.Path());
    }
    RecordingGfxDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "Old GPU";
    caps.gles.apiLevel = 2;
    bool ok = true;
    for (const Case& c : cases)
    {
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        LogCapture log;
        log.AllowAnyErrors(); // there is no data to load after the check
        const bool started = PlayerInitEngineGraphics();
        const std::string console = log.ConsoleText();
        const bool refused = console.find("GPU not supported") != std::string::npos;
        ok = ok && refused == c.refused && (!c.refused || (!started && console.find(refusal) != std::string::npos));
    }
    SetGfxDevice(nullptr);
    return ok;
}
} // namespace PlayerStartupTestsDetail

// The graphics start-up runs in a child process: it initialises the engine's graphics half, which
// this program's other tests do not expect.
TEST(PlayerStartup, TheGraphicsStartUpRefusesADriverBelowTheRequirements)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(PlayerStartupTestsDetail::RefusesOnlyTooOldDrivers() ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

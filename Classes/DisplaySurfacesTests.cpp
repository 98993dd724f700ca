/*
 * Starts the shell on a 64 x 96 pixel screen with an OpenGL ES 3 device and checks that what the
 * engine draws reaches the display. DrawFrame replaces the player loop: it clears the target to
 * the colours held in the file's statics, counts the frame and presents it. The tests then compare
 * those colours with pixels read from the system framebuffer, from the layer's drawable or from a
 * screenshot, and compare s_Frames with the layer's present count. SetUp and TearDown put back the
 * process-wide state that the tests share. The last test needs no display and checks only the
 * decision about which buffers to make again.
 */
#include "Classes/DisplayManager.h"
#include "Classes/OrvexAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/Testing/AppControllerTestSupport.h"
#include "Classes/UI/OrvexView.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Platform/EAGL/EGLDisplayConnection.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/Testing/ShellTestSupport.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/PNGDecoding.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace DisplaySurfacesTests
{

// RGBA bytes, four to a pixel, in rows without padding; PixelAt relies on this layout.
typedef std::vector<unsigned char> Pixels;

// What the frames draw: the whole target in one colour, and the left half in another when set.
ColorRGBA s_Color(0.0F, 1.0F, 0.0F, 1.0F);
bool s_SplitHalves = false;
ColorRGBA s_LeftColor(1.0F, 0.0F, 0.0F, 1.0F);
// Counts frames drawn, whether or not they were presented. Set against the layer's present count,
// it tells a frame that was held back from one that was never drawn.
int s_Frames = 0;

// The player loop's share that these tests need: a frame drawn through the device and presented.
void DrawFrame(bool, bool)
{
    ++s_Frames;
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    device.Clear(kGfxClearAll, s_Color, 1.0F, 0);
    if (s_SplitHalves)
    {
        // The size comes from the active colour surface and not from the display, so the split
        // stays in the middle at any rendering size: a 32 pixel wide target gets 16 left columns,
        // a 64 pixel wide one gets 32.
        const RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0).object;
        device.SetScissorRect(RectInt{0, 0, target->width / 2, target->height});
        device.Clear(kGfxClearColor, s_LeftColor, 1.0F, 0);
        // The scissor must not stay on, or it would confine later drawing to the left half as
        // well.
        device.DisableScissor();
    }
    device.EndFrame();
    device.PresentFrame(0);
}

// The conversion truncates: 1.0 gives 255, 0.0 gives 0, and 0.5 would give 127. The tests use only
// channels of 0 and 1, so their comparisons can be exact.
Pixels Rgba(const ColorRGBA& color)
{
    return {UInt8(color.r * 255.0F), UInt8(color.g * 255.0F), UInt8(color.b * 255.0F), UInt8(color.a * 255.0F)};
}

// There is no range check, so x and y must lie inside the image. The last pixel of a 64 x 96
// image, (63, 95), starts at (95 * 64 + 63) * 4 = 24572, four bytes before the end of its 24576
// bytes.
Pixels PixelAt(const Pixels& image, int width, int x, int y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return Pixels(image.begin() + long(at), image.begin() + long(at) + 4);
}

// The shell started as the application starts it, on the OpenGL ES 3 device over the display's own
// context (the build settings list OpenGL ES 3 alone), with a 64 x 96 pixel screen; frames are
// drawn by DrawFrame.
class DisplayRenderingTest : public ShellEngineFixture
{
protected:
    void SetUp() override
    {
        ShellEngineFixture::SetUp();
        // A skip here leaves SetUp early and the test body does not run, but TearDown still does.
        // It therefore has to cope with members that were never filled.
        if (EGLDisplayConnection::Get() == nullptr)
            GTEST_SKIP() << "No EGL display: " << EGLDisplayConnection::GetOpenError();
        // With this variable set, a connection that fell back to something other than a window is
        // a failure. Otherwise the window tests would merely skip themselves and the run would
        // look complete.
        if (std::getenv("ORVEX_EXPECT_X11_WINDOW") != nullptr)
        {
            ASSERT_EQ(EGLDisplayConnection::kWindow, EGLDisplayConnection::Get()->GetDrawableKind())
                << "The run under Xvfb must render into an X11 window.";
        }
        OrvexAppController::ResetShellState();
        // As at the process entry: this platform has every system version's features.
        InitPlatformVersionFlags();
        m_Settings = Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault);
        const SInt32 renderers[] = {11};
        static_cast<BuildSettings*>(m_Settings)->SetGraphicsAPIs(renderers, 1);
        // The settings have to be in the manager table before the launch below, because the
        // graphics API is chosen during it; the check for API 3 further down depends on this list.
        SetManagerInTable(BuildSettings::kManagerTableSlot, m_Settings);
        // At scale 2 the screen measures 32 x 48 points. Views and touches use points while
        // surfaces and drawables use pixels, so the two differ by a factor of two throughout the
        // tests.
        ASSERT_TRUE(Screen::Main().SetSize(64, 96, 2.0F));
        PlayerEnginePhases phases = RecordingEnginePhases();
        // The recording phases replace the engine, except for two: the device is created by the
        // default phase, so that the rendering is real, and the loop is DrawFrame.
        phases.createGraphicsDevice = GetDefaultPlayerEnginePhases().createGraphicsDevice;
        phases.playerLoop = &DrawFrame;
        SetPlayerEnginePhases(phases);
        // The drawing statics outlive a test, so they are set again before the launch, which
        // already draws frames with them.
        s_Color = ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F);
        s_SplitHalves = false;
        s_Frames = 0;
        m_Controller = std::make_unique<OrvexAppController>();
        m_Application = std::make_unique<Application>(m_Controller.get());
        m_Controller->SetQuitHandler([] {});
        LaunchAndStartApplication(*m_Application, *m_Controller);
        ASSERT_TRUE(OrvexAppController::IsEngineReady());
        ASSERT_EQ(3, OrvexSelectedRenderingAPI());
        ASSERT_NE(nullptr, GetDisplaySurfacesForShell());
        m_Main = DisplayManager::Instance().GetMainDisplay();
        ASSERT_NE(nullptr, m_Main);
    }

    // Undoes SetUp in reverse, also when SetUp stopped halfway. The application goes first because
    // it was built on a pointer to the controller, and the device goes once neither is left.
    void TearDown() override
    {
        m_Application.reset();
        m_Controller.reset();
        if (IsGfxDeviceCreated())
            DestroyGfxDevice();
        OrvexAppController::ResetShellState();
        // Screen::Main() outlives the fixture, so the small test size must not leak into whatever
        // runs next.
        Screen::Main().SetSize(640, 1136, 2.0F);
        if (m_Settings != nullptr)
        {
            // The table entry is cleared before the object is destroyed, so the table never holds
            // a pointer to a dead manager.
            SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
            DestroySingleObject(m_Settings);
        }
        ShellEngineFixture::TearDown();
    }

    // These accessors do not check for null: they rely on the asserts at the end of SetUp. Each
    // call asks for the object again, so a test sees the current surface after a re-creation.
    OrvexDisplaySurfaceBase& Surface() { return *m_Main->GetSurface(); }
    IDisplaySurfaces& Surfaces() { return *GetDisplaySurfacesForShell(); }
    EAGLLayer& Layer() { return *m_Main->GetLayer(); }

    // A pixel of the display's own buffer, read back through the device.
    Pixels SystemPixel(int x, int y)
    {
        Pixels read(4);
        EXPECT_TRUE(Surfaces().ReadDisplayPixels(Surface(), x, y, 1, 1, read.data())) << x << ", " << y;
        return read;
    }

    // The drawable's pixels after the last present; skips when the drawables keep no pixels.
    bool ReadDrawable(Pixels& pixels, int& width, int& height)
    {
        // Returns false without touching the outputs when there is no drawable. The callers then
        // skip the rest or leave out only their drawable checks, since the system framebuffer can
        // still be read.
        if (EGLDisplayConnection::Get()->GetDrawableKind() == EGLDisplayConnection::kNone)
            return false;
        return Layer().ReadDrawablePixels(pixels, width, height);
    }

    // The main surface made again with the request, as the main view does.
    void Recreate(int width, int height, int samples)
    {
        // Fields not set here keep the defaults of RenderingSurfaceParams. A width and height of
        // -1 ask for the display's own size.
        RenderingSurfaceParams request;
        request.renderW = width;
        request.renderH = height;
        request.msaaSampleCount = samples;
        m_Main->RecreateSurface(request);
        // The engine has to be given the new colour and depth buffers, since those it held
        // belonged to the surface before the re-creation.
        OnMainSurfaceRecreated(Surface().orvexColorBuffer, Surface().orvexDepthBuffer);
    }

    // Stays null when SetUp skips before producing the settings; TearDown uses that to know
    // whether there is anything to take out of the table.
    Object* m_Settings = nullptr;
    // Declared before m_Application, so that even plain member destruction ends the application
    // before the controller it points to.
    std::unique_ptr<OrvexAppController> m_Controller;
    std::unique_ptr<Application> m_Application;
    // Borrowed from the DisplayManager; the fixture never frees it.
    DisplayConnection* m_Main = nullptr;
    LogCapture m_Console;
};

TEST_F(DisplayRenderingTest, AFrameDrawnThroughTheDeviceLandsOnTheDisplayAndIsPresented)
{
    EXPECT_EQ(64u, Surface().systemWidth);
    EXPECT_EQ(96u, Surface().targetHeight);
    EXPECT_EQ(1, Surface().allowScreenshot);
    const int presented = Layer().GetPresentCount();
    // The game view's first frame is not presented; the repaint after it is.
    EXPECT_EQ(s_Frames - 1, presented);

    s_Color = ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F);
    m_Controller->Repaint();
    EXPECT_EQ(presented + 1, Layer().GetPresentCount());

    // The engine rendered straight into the system framebuffer.
    EXPECT_FALSE(Surfaces().UsesSeparateTarget(Surface()));
    // No separate buffer stands between the engine and the display, so the pixel read next is the
    // one the engine's clear wrote.
    EXPECT_EQ(nullptr, Surface().systemColorBuffer);
    EXPECT_EQ(Rgba(s_Color), SystemPixel(5, 7));
    // Outside the display nothing is read.
    Pixels outside(4);
    // Two pixels from x = 63 would end at 65 on a 64 pixel wide display. The read is refused as a
    // whole, not clipped to the one pixel that exists.
    EXPECT_FALSE(Surfaces().ReadDisplayPixels(Surface(), 63, 95, 2, 1, outside.data()));

    Pixels pixels;
    int width = 0, height = 0;
    // Skipping only here keeps the framebuffer checks above in force on a headless run.
    if (!ReadDrawable(pixels, width, height))
        GTEST_SKIP() << "Headless without pbuffers: nothing to read from the drawable.";
    EXPECT_EQ(64, width);
    EXPECT_EQ(96, height);
    // The first and the last pixel show that the frame covers the whole drawable and not just a
    // part of it.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 95}, std::pair{31, 50}})
        EXPECT_EQ(Rgba(s_Color), PixelAt(pixels, width, x, y)) << x << ", " << y;
}

// Rendering at another size goes through a target texture that present draws onto the display;
// multisampled rendering is resolved first, into the target or straight into the display's buffer.
TEST_F(DisplayRenderingTest, TargetsAndMultisamplingResolveAndReachTheDisplay)
{
    // The two flags are the expected results: whether rendering goes through a separate target,
    // and whether it is multisampled.
    struct Case
    {
        int width, height, samples;
        bool target, multisampled;
    };
    // The four rows pair both flags in each combination. -1 x -1 with 4 samples is multisampled
    // without a target, so it resolves straight into the display's buffer.
    const Case cases[] = {
        {32, 48, 0, true, false},
        {32, 48, 4, true, true},
        {-1, -1, 4, false, true},
        {-1, -1, 0, false, false},
    };
    // With a single colour, a target copied unscaled into a corner could go unnoticed at some
    // points. With halves, the edge at column 16 of a 32 pixel wide target must land at column 32
    // of the display.
    s_SplitHalves = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.samples << " samples");
        Recreate(c.width, c.height, c.samples);
        EXPECT_EQ(c.target, Surfaces().UsesSeparateTarget(Surface()));
        EXPECT_EQ(c.multisampled, Surfaces().UsesMultisampledTarget(Surface()));
        // The intermediate resolve buffer exists only when both apply: a multisampled image cannot
        // be drawn onto the display as a texture before it is resolved, and without a target the
        // display's buffer takes the resolve itself.
        EXPECT_EQ(c.target && c.multisampled, Surface().resolvedColorBuffer != nullptr);
        EXPECT_EQ(c.target || c.multisampled, Surface().systemColorBuffer != nullptr);
        EXPECT_EQ(c.target ? 32 : 64, Surface().orvexColorBuffer->width);

        const int presented = Layer().GetPresentCount();
        OrvexRepaint();
        EXPECT_EQ(presented + 1, Layer().GetPresentCount());

        // Columns 4 and 60 lie far from the edge at 32, so blending along the edge while scaling
        // cannot disturb an exact comparison.
        EXPECT_EQ(Rgba(s_LeftColor), SystemPixel(4, 40));
        EXPECT_EQ(Rgba(s_Color), SystemPixel(60, 40));

        Pixels pixels;
        int width = 0, height = 0;
        if (ReadDrawable(pixels, width, height))
        {
            // Rows 90 and 3 are near opposite ends of the drawable, which also shows that the
            // halves run over its full height.
            EXPECT_EQ(Rgba(s_LeftColor), PixelAt(pixels, width, 2, 90));
            EXPECT_EQ(Rgba(s_Color), PixelAt(pixels, width, 61, 3));
        }
    }
}

TEST_F(DisplayRenderingTest, AScreenshotOfAPresentedFrameHasTheScreenSizeAndTheClearColour)
{
    TestTemporaryFolder folder;
    s_Color = ColorRGBA(1.0F, 1.0F, 0.0F, 1.0F);
    // Runs once without and once with multisampling, as the samples have to be resolved before the
    // picture can be saved.
    for (int samples : {0, 4})
    {
        Recreate(-1, -1, samples);
        const std::string path = folder.Path("frame" + std::to_string(samples) + ".png");
        // The request has to come before the repaint, which supplies the frame, and the file may
        // be read only after the writer has been waited for.
        RequestScreenshot(path, 1);
        m_Controller->Repaint();
        WaitForScreenshotWriter();
        DecodedPNG png;
        // An assert and not an expectation, because PixelAt would index an empty image if decoding
        // failed.
        ASSERT_TRUE(DecodePNGFile(path, png)) << path;
        EXPECT_EQ(64, png.width);
        EXPECT_EQ(96, png.height);
        EXPECT_EQ(Rgba(s_Color), PixelAt(png.rgba, png.width, 10, 20));
    }
}

TEST_F(DisplayRenderingTest, TheDisplayLinkDrivesAndPresentsFramesAtItsInterval)
{
    DisplayLink* link = m_Controller->GetDisplayLink();
    ASSERT_NE(nullptr, link);
    // No target frame rate: 30 frames a second, every second refresh.
    EXPECT_EQ(2, link->GetFrameInterval());
    EXPECT_FALSE(m_Controller->ReadsInputAfterFrame());
    link->SetPaused(false);
    const int presented = Layer().GetPresentCount();
    const int frames = s_Frames;
    // Stops after three presents, or after 400 turns, so a link that never fires fails the check
    // below instead of hanging the run.
    for (int turn = 0; turn < 400 && Layer().GetPresentCount() < presented + 3; ++turn)
        RunLoop::Main().RunTurn(0.1);
    link->SetPaused(true);
    EXPECT_GE(Layer().GetPresentCount(), presented + 3);
    // Frames and presents must have grown by the same number: the link neither draws without
    // showing nor presents without drawing.
    EXPECT_EQ(s_Frames - frames, Layer().GetPresentCount() - presented);
}

TEST_F(DisplayRenderingTest, NothingIsPresentedWhileInactiveOrWhileThePresentIsSkipped)
{
    const int presented = Layer().GetPresentCount();
    // The flag is global, so it is cleared straight after the one repaint it is meant for.
    SetSkipPresent(true);
    OrvexRepaint();
    SetSkipPresent(false);
    EXPECT_EQ(presented, Layer().GetPresentCount());
    // A re-created surface gets a frame that does not reach the screen.
    m_Controller->GetOrvexView()->RecreateGLESSurface();
    EXPECT_EQ(presented, Layer().GetPresentCount());
    // The suppression covers a single frame: the next repaint is presented again, once.
    OrvexRepaint();
    EXPECT_EQ(presented + 1, Layer().GetPresentCount());
}

TEST_F(DisplayRenderingTest, AResizedViewMakesTheSurfaceAgainOnceAtTheNextFrame)
{
    OrvexView& view = *m_Controller->GetOrvexView();
    // Settles any layout still due, so that the request seen further down can only come from the
    // new frame size.
    view.LayoutIfNeeded();
    EXPECT_FALSE(view.IsRecreateRequested());
    // The frame is in points: 48 x 32 at scale 2 becomes a surface of 96 x 64 pixels.
    m_Controller->GetWindow()->SetFrame(Rect{0.0F, 0.0F, 48.0F, 32.0F});
    view.LayoutIfNeeded();
    // Layout only records the request. The surface is made again by the next repaint, which also
    // clears the request.
    EXPECT_TRUE(view.IsRecreateRequested());
    m_Controller->Repaint();
    EXPECT_FALSE(view.IsRecreateRequested());
    EXPECT_EQ(96u, Surface().systemWidth);
    EXPECT_EQ(64u, Surface().systemHeight);
    Pixels pixels;
    int width = 0, height = 0;
    if (ReadDrawable(pixels, width, height))
    {
        EXPECT_EQ(96, width);
        // Column 90 does not exist in the former 64 pixel wide drawable, so only one made again at
        // the new size can have this pixel.
        EXPECT_EQ(Rgba(s_Color), PixelAt(pixels, width, 90, 60));
    }
}

// A fixed landscape request turns the interface: the window's bounds swap, and so do the main
// surface and its drawable (the X11 window under Xvfb); the frames fill the turned drawable.
TEST_F(DisplayRenderingTest, ALandscapeRequestSwapsTheDrawablesWidthAndHeight)
{
    // The factory has to be set before the manager is initialised. Both are process-wide and are
    // taken down at the end of the test, manager first.
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    InitializeScreenManager();
    struct Case
    {
        int request;
        unsigned width, height;
    };
    // Requests 3 and 4 are the landscape ones and 1 is portrait, so the last step also checks the
    // way back from 96 x 64 to 64 x 96.
    for (const Case& c : {Case{3, 96, 64}, Case{4, 96, 64}, Case{1, 64, 96}})
    {
        SCOPED_TRACE(c.request);
        GetScreenManager().RequestOrientation(c.request);
        // Each request gets its own colour, (1, 0, 1), (0, 1, 1) and (0, 0, 1), so a frame left
        // over from the turn before cannot pass for the new one.
        s_Color = ColorRGBA(c.request == 3 ? 1.0F : 0.0F, c.request == 4 ? 1.0F : 0.0F, 1.0F, 1.0F);
        m_Controller->Repaint();
        EXPECT_EQ(c.width, Surface().systemWidth);
        EXPECT_EQ(c.height, Surface().systemHeight);
        EXPECT_EQ(int(c.width), GetScreenManager().GetWidth());
        EXPECT_EQ(c.request, GetScreenManager().GetScreenOrientation());
        Pixels pixels;
        int width = 0, height = 0;
        if (ReadDrawable(pixels, width, height))
        {
            EXPECT_EQ(int(c.width), width);
            EXPECT_EQ(int(c.height), height);
            // The far corner is (95, 63) in landscape, outside the portrait width, so it is filled
            // only if the frame follows the turn.
            EXPECT_EQ(Rgba(s_Color), PixelAt(pixels, width, width - 1, height - 1));
        }
    }
    // Paused, the interface turns and the surface is made again without a frame.
    SetPlayerPaused(true);
    const int frames = s_Frames;
    const int presented = Layer().GetPresentCount();
    // The loop ended on request 1, so this is a real turn: the width must go from 64 to 96 while
    // the frame and present counts stand still.
    GetScreenManager().RequestOrientation(3);
    m_Controller->Repaint();
    EXPECT_EQ(96u, Surface().systemWidth);
    EXPECT_EQ(frames, s_Frames);
    EXPECT_EQ(presented, Layer().GetPresentCount());
    SetPlayerPaused(false);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

// A script's lower resolution turns with the interface: the engine renders into a target of the
// requested size swapped to the orientation, drawn onto the turned display.
TEST_F(DisplayRenderingTest, ALowerResolutionTurnsWithTheInterface)
{
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    InitializeScreenManager();
    GetScreenManager().RequestOrientation(1);
    // Asked for as 48 x 32 while the interface is portrait, so the engine should get 32 x 48.
    GetScreenManager().RequestResolution(48, 32, 1, 60);
    m_Controller->Repaint();
    struct Case
    {
        int request;
        int targetWidth, targetHeight;
        unsigned displayWidth;
    };
    // The display width follows the same turns as the target, 64 or 96, but the target stays at
    // half its size.
    for (const Case& c : {Case{1, 32, 48, 64}, Case{3, 48, 32, 96}, Case{2, 32, 48, 64}})
    {
        SCOPED_TRACE(c.request);
        GetScreenManager().RequestOrientation(c.request);
        m_Controller->Repaint();
        EXPECT_EQ(c.displayWidth, Surface().systemWidth);
        ASSERT_TRUE(Surfaces().UsesSeparateTarget(Surface()));
        EXPECT_EQ(c.targetWidth, Surface().orvexColorBuffer->width);
        EXPECT_EQ(c.targetHeight, Surface().orvexColorBuffer->height);
        // The screen manager reports the size the engine renders at, so landscape gives 48 here
        // and not the display's 96.
        EXPECT_EQ(c.targetWidth, GetScreenManager().GetWidth());
        Pixels pixels;
        int width = 0, height = 0;
        if (ReadDrawable(pixels, width, height))
        {
            EXPECT_EQ(int(c.displayWidth), width);
            EXPECT_EQ(Rgba(s_Color), PixelAt(pixels, width, width - 1, height - 1));
        }
    }
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

// Many turns in any order, requested and from the device, with frames between them: the surface
// always has the interface's shape and every repaint reaches the display.
TEST_F(DisplayRenderingTest, ManyTurnsInAnyOrderKeepTheSurfaceInTheInterfacesShape)
{
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    InitializeScreenManager();
    GetScreenManager().SetAllowedAutorotations(true, true, true, true);
    Device::Current().BeginGeneratingDeviceOrientationNotifications();
    // A fixed seed gives the same turns on each run, so the step number in a failure's trace is
    // enough to reproduce it.
    unsigned state = 12345;
    auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        // Takes the higher bits because the low bits of such a generator repeat after very short
        // cycles. Unsigned overflow in the line above simply wraps.
        return (state >> 16) % range;
    };
    int seen = 0;
    for (int step = 0; step < 120; ++step)
    {
        SCOPED_TRACE(step);
        // Half the steps ask the screen manager for 1 to 5, the others turn the device to 1 to 4,
        // so each source can interrupt what the other began.
        if (next(2) == 0)
            GetScreenManager().RequestOrientation(int(next(5)) + 1);
        else
            Device::Current().SetOrientation(int(next(4)) + 1);
        RunLoop::Main().RunTurn(0.0);
        const int presented = Layer().GetPresentCount();
        m_Controller->Repaint();
        // Asks for at least one more present, not for exactly one.
        EXPECT_LT(presented, Layer().GetPresentCount());
        const int orientation = m_Controller->GetInterfaceOrientation();
        // One bit for each orientation reached; the check after the loop expects bits 1 to 4, 2 +
        // 4 + 8 + 16 = 30.
        seen |= 1 << orientation;
        const bool landscape = orientation == 3 || orientation == 4;
        EXPECT_EQ(landscape ? 96u : 64u, Surface().systemWidth);
        EXPECT_EQ(landscape ? 64u : 96u, Surface().systemHeight);
        EXPECT_EQ(orientation, GetScreenManager().GetScreenOrientation());
    }
    EXPECT_EQ(30, seen) << "every orientation was turned to";
    Device::Current().EndGeneratingDeviceOrientationNotifications();
    // The device object is shared by the process, so it goes back to orientation 1 for the tests
    // that follow.
    Device::Current().SetOrientation(1);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

// The render delegate hears of the main surface being made again and of each resolved frame.
TEST_F(DisplayRenderingTest, TheRenderDelegateHearsOfSurfacesAndFrames)
{
    struct Recorder : RenderDelegate
    {
        // The mask names the calls this delegate implements; the three bits match the three
        // overrides below.
        unsigned GetImplementedCalls() const override
        {
            return kBeforeMainDisplaySurfaceRecreate | kAfterMainDisplaySurfaceRecreate | kFrameResolved;
        }
        void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params) override
        {
            calls.push_back("before " + std::to_string(params.renderW));
        }
        void OnAfterMainDisplaySurfaceRecreate() override { calls.push_back("after"); }
        void OnFrameResolved() override { calls.push_back("resolved"); }
        std::vector<std::string> calls;
    };
    // The test keeps its own reference, so the recorded calls stay readable whatever the
    // controller does with the delegate.
    auto recorder = std::make_shared<Recorder>();
    m_Controller->SetRenderDelegate(recorder);
    m_Controller->GetOrvexView()->RecreateGLESSurface();
    m_Controller->Repaint();
    // The re-created surface's first frame is not presented, so it is not resolved either.
    EXPECT_EQ((std::vector<std::string>{"before 64", "after", "resolved"}), recorder->calls);
    m_Controller->SetRenderDelegate(nullptr);
}

// The X11 pointer is the touch screen: its presses, drags and releases in the window are the game
// view's touches, listed frame by frame; with Ctrl a second finger mirrors the first.
TEST_F(DisplayRenderingTest, ThePointerInTheWindowTouchesTheGameView)
{
    EGLDisplayConnection& egl = *EGLDisplayConnection::Get();
    if (egl.GetDrawableKind() != EGLDisplayConnection::kWindow)
        GTEST_SKIP() << "No X11 window to point at.";
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    InitializeScreenManager();
    const unsigned long window = Layer().GetWindow();
    // The 64 x 96 pixel window shows the 32 x 48 point game view.
    auto touches = [] {
        // Collects the touches of the current frame only, so it has to be called again after each
        // repaint.
        std::vector<TouchRecord> records(static_cast<size_t>(GetTouchCount()));
        for (size_t i = 0; i < records.size(); ++i)
            GetTouchRecord(int(i), records[i]);
        return records;
    };
    // The second argument is the kind of event: in this test 0 presses, 1 drags, 2 releases, and 3
    // and 4 are the wheel. The position is in window pixels and the last argument stands for Ctrl.
    ASSERT_TRUE(egl.SendPointerEvent(window, 0, 10, 20, false));
    egl.ProcessEvents();
    m_Controller->Repaint();
    std::vector<TouchRecord> frame = touches();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(0, frame[0].phase);
    // Pixel (10, 20) is point (5, 10), measured from the top. The other position is in pixels
    // measured from the bottom, so y = 96 - 20 = 76.
    EXPECT_FLOAT_EQ(5.0F, frame[0].rawPosition.x);
    EXPECT_FLOAT_EQ(10.0F, frame[0].rawPosition.y);
    EXPECT_FLOAT_EQ(10.0F, frame[0].position.x);
    EXPECT_FLOAT_EQ(76.0F, frame[0].position.y);

    // Drag and release are read together, so the touch shows one frame in its last phase, 3, with
    // the whole movement in it: 30 - 10 = 20 pixels. The repaint after that no longer lists it.
    ASSERT_TRUE(egl.SendPointerEvent(window, 1, 30, 20, false));
    ASSERT_TRUE(egl.SendPointerEvent(window, 2, 30, 20, false));
    egl.ProcessEvents();
    m_Controller->Repaint();
    frame = touches();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(3, frame[0].phase);
    EXPECT_FLOAT_EQ(20.0F, frame[0].deltaPosition.x);
    m_Controller->Repaint();
    EXPECT_EQ(0, GetTouchCount());

    // The second finger is the first mirrored through the middle of the 32 x 48 point view: (8,
    // 12) becomes (32 - 8, 48 - 12) = (24, 36).
    ASSERT_TRUE(egl.SendPointerEvent(window, 0, 16, 24, true));
    egl.ProcessEvents();
    m_Controller->Repaint();
    frame = touches();
    ASSERT_EQ(2u, frame.size());
    EXPECT_FLOAT_EQ(8.0F, frame[0].rawPosition.x);
    EXPECT_FLOAT_EQ(24.0F, frame[1].rawPosition.x);
    EXPECT_FLOAT_EQ(36.0F, frame[1].rawPosition.y);
    ASSERT_TRUE(egl.SendPointerEvent(window, 2, 16, 24, true));
    egl.ProcessEvents();
    // The first repaint reports the fingers as lifted and the second drops them from the list.
    m_Controller->Repaint();
    m_Controller->Repaint();
    EXPECT_EQ(0, GetTouchCount());

    // A press and the drag after it read in one go (a slow frame): the touch's first frame is
    // where the finger went down, the drag the next.
    ASSERT_TRUE(egl.SendPointerEvent(window, 0, 10, 20, false));
    ASSERT_TRUE(egl.SendPointerEvent(window, 1, 30, 20, false));
    ASSERT_TRUE(egl.SendPointerEvent(window, 1, 50, 20, false));
    egl.ProcessEvents();
    m_Controller->Repaint();
    frame = touches();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(0, frame[0].phase);
    EXPECT_FLOAT_EQ(5.0F, frame[0].rawPosition.x);
    egl.ProcessEvents();
    m_Controller->Repaint();
    frame = touches();
    ASSERT_EQ(1u, frame.size());
    EXPECT_EQ(1, frame[0].phase);
    // The two drags are merged into one movement from the press: 50 - 10 = 40 pixels, not the 20
    // of the last step.
    EXPECT_FLOAT_EQ(40.0F, frame[0].deltaPosition.x);
    ASSERT_TRUE(egl.SendPointerEvent(window, 2, 50, 20, false));
    egl.ProcessEvents();
    m_Controller->Repaint();
    m_Controller->Repaint();
    EXPECT_EQ(0, GetTouchCount());

    // The wheel is no finger: its notches are scrolls, up and down.
    static std::vector<float> s_Notches;
    // The handler captures nothing and so writes to a static, which has to be emptied in case the
    // test runs more than once in the process.
    s_Notches.clear();
    SetScrollWheelHandler([](float x, float y) {
        s_Notches.push_back(x);
        s_Notches.push_back(y);
    });
    ASSERT_TRUE(egl.SendPointerEvent(window, 3, 16, 24, false));
    ASSERT_TRUE(egl.SendPointerEvent(window, 4, 16, 24, false));
    egl.ProcessEvents();
    SetScrollWheelHandler(nullptr);
    // The values are x and y pairs: kind 3 gave (0, 1) and kind 4 gave (0, -1).
    EXPECT_EQ((std::vector<float>{0.0F, 1.0F, 0.0F, -1.0F}), s_Notches);
    EXPECT_EQ(0, GetTouchCount());
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

// Closing the X11 window (as a window manager asks for it) ends the application: the present
// after it reads the request.
void CloseTheWindowAndPresent(OrvexAppController& controller, EAGLLayer& layer)
{
    // Runs in the death test's child and always ends it. The exit code tells what happened: 2 when
    // the close request could not be sent, 3 when the repaint did not notice it, 0 when
    // termination was requested.
    if (!EGLDisplayConnection::Get()->SendCloseRequest(layer.GetWindow()))
        std::_Exit(2);
    controller.Repaint();
    std::_Exit(Application::IsTerminationRequested() ? 0 : 3);
}

TEST_F(DisplayRenderingTest, ClosingTheWindowAsksTheApplicationToTerminate)
{
    if (EGLDisplayConnection::Get()->GetDrawableKind() != EGLDisplayConnection::kWindow)
        GTEST_SKIP() << "No X11 window to close.";
    // In this style the child runs the test binary again from the start, with its own SetUp and
    // window, instead of continuing from a fork that shares the parent's display connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FALSE(Application::IsTerminationRequested());
    EXPECT_EXIT(CloseTheWindowAndPresent(*m_Controller, Layer()), ::testing::ExitedWithCode(0), "");
}

// --- What re-creates what ------------------------------------------------------------------------

TEST(DisplaySurfaceRecreation, OnlyWhatARequestChangesIsMadeAgain)
{
    struct Case
    {
        const char* name;
        // Changes one thing in an otherwise matching request or layer size, so what is made again
        // can be traced to that change alone.
        void (*change)(RenderingSurfaceParams& request, float& width, float& height);
        bool multisampleSupported;
        bool system, target, depth;
    };
    // A changed sRGB flag on its own remakes nothing. Asking for 4 samples without multisampling
    // support counts as 0 samples, which is what the record already has, so that row remakes
    // nothing either.
    const Case cases[] = {
        {"unchanged", [](RenderingSurfaceParams&, float&, float&) {}, true, false, false, false},
        {"depth switch", [](RenderingSurfaceParams& r, float&, float&) { r.disableDepthAndStencil = 1; }, true, false,
         false, true},
        {"sRGB", [](RenderingSurfaceParams& r, float&, float&) { r.srgb = 1; }, true, false, false, false},
        {"texture cache", [](RenderingSurfaceParams& r, float&, float&) { r.useCVTextureCache = 1; }, true, false, true,
         false},
        {"samples", [](RenderingSurfaceParams& r, float&, float&) { r.msaaSampleCount = 4; }, true, false, true, true},
        {"samples unsupported", [](RenderingSurfaceParams& r, float&, float&) { r.msaaSampleCount = 4; }, false, false,
         false, false},
        {"rendering size", [](RenderingSurfaceParams& r, float&, float&) { r.renderW = 320; }, true, false, true, true},
        {"layer resize", [](RenderingSurfaceParams&, float& w, float&) { w = 960.0F; }, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexDisplaySurfaceBase record;
        // The record describes an existing surface that already matches the default request, which
        // is why the "unchanged" row can expect nothing to be made.
        record.systemWidth = record.targetWidth = 640;
        record.systemHeight = record.targetHeight = 1136;
        RenderingSurfaceParams request;
        float width = 640.0F, height = 1136.0F;
        c.change(request, width, height);
        const SurfaceRecreation what =
            DecideSurfaceRecreation(record, request, width, height, c.multisampleSupported, true);
        EXPECT_EQ(c.system, what.system);
        EXPECT_EQ(c.target, what.target);
        EXPECT_EQ(c.depth, what.depth);
        EXPECT_EQ(c.system || c.target || c.depth, what.buffers);
        // The decision also writes the request into the record, with the sample count forced to 0
        // where multisampling is unsupported.
        EXPECT_EQ(c.multisampleSupported ? request.msaaSampleCount : 0, record.msaaSampleCount);
        // A positive rendering width is taken as it is, here 320; otherwise the target takes the
        // layer's width, 640 or, after the resize, 960.
        EXPECT_EQ(request.renderW > 0 ? unsigned(request.renderW) : unsigned(width), record.targetWidth);
    }
    // A blank record, with false as the last argument, stands for a surface not made yet:
    // everything has to be created even though the request holds only defaults.
    OrvexDisplaySurfaceBase fresh;
    const SurfaceRecreation first =
        DecideSurfaceRecreation(fresh, RenderingSurfaceParams(), 640.0F, 1136.0F, true, false);
    EXPECT_TRUE(first.system && first.target && first.depth && first.buffers);
}
} // namespace DisplaySurfacesTests

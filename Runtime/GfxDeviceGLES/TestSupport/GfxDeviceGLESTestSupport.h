#pragma once
// Tests on the OpenGL ES device itself: a fixture that starts the device on the test's context,
// a small scene drawn through the whole device path, and image comparison with explicit
// tolerances that saves the actual image when it fails.
//
//   class MyTest : public GfxDeviceGLESTest {};
//   TEST_F(MyTest, Draws)
//   {
//       GfxDeviceGLES& device = MakeGLESDevice();
//       ColoredQuadsScene scene(device);
//       scene.Draw();
//       EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), scene.ExpectedPixels(), scene.Size(), scene.Size(),
//                               ImageTolerance{2, 0.0}, "colored-quads"));
//   }

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDeviceGLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Whether the environment variable ORVEX_TEST_GFX_THREADED is "1": the device fixture then puts the
// threaded client in front of the OpenGL ES device, whose worker thread owns the test's context.
bool IsThreadedDeviceTestRun();
// Whether the environment variable ORVEX_TEST_GFX_METAL is "1": the device fixture then publishes
// the Metal device (over Vulkan, lavapipe headless) in place of the OpenGL ES device.
bool IsMetalDeviceTestRun();

// Starts a GfxDeviceGLES on the test's context for each test that asks, as the factory does for
// OpenGL ES 3 with the shell's rendering-API choice, and publishes it as the current device; the
// device is destroyed before the context. What the start prints is not shown.
//
// In a threaded run (IsThreadedDeviceTestRun) the published device is the threaded client in front
// of it, and the client's worker thread holds the context: tests that draw reach the device through
// Device() (the published one), never through m_Device, which only its worker may call then.
//
// In a Metal run (IsMetalDeviceTestRun) the published device is the Metal device, drawing into a
// back buffer of the context's default framebuffer's size; the OpenGL ES device still stands
// beside it unpublished, so m_Device is valid but draws nothing the test reads.
class GfxDeviceGLESTest : public GLESContextTest
{
protected:
    GfxDeviceGLES& MakeGLESDevice(int renderingAPI = 3);
    void DestroyGLESDevice();
    void TearDown() override;
    // The device the test draws with: the OpenGL ES device, or the client in front of it.
    GfxThreadableDevice& Device()
    {
        if (m_Metal != nullptr)
            return *m_Metal;
        if (m_Client != nullptr)
            return *m_Client;
        return *m_Device;
    }
    // The drawing device's own statistics once it has performed everything asked of it so far
    // (behind the threaded client its worker counts the draws).
    const GfxDeviceStats& DeviceStatsWhenDone()
    {
        Device().FinishRendering();
        if (m_Metal != nullptr)
            return m_Metal->GetFrameStats();
        return m_Device->GetFrameStats();
    }
    // Makes the context's default colour and depth surfaces the device's back buffer, as the
    // display does, so that cameras and targets that fall back to the screen draw somewhere (in a
    // Metal run the Metal device's back buffer of that size).
    void UseDefaultBackBuffer();

    GfxDeviceGLES* m_Device = nullptr;
    GfxThreadableDevice* m_Client = nullptr;
    // The Metal device in a Metal run.
    GfxThreadableDevice* m_Metal = nullptr;

private:
    bool MakeMetalDevice();
    void DestroyMetalDevice();

    GfxDevice* m_PreviousDevice = nullptr;
    int m_PreviousRenderingAPI = 0;
    struct MetalRun;
    MetalRun* m_MetalRun = nullptr;
};

// How far a rendered image may be from the expected one: the largest difference of any channel
// of a pixel that still counts as equal, and the fraction of pixels that may differ by more.
struct ImageTolerance
{
    int maxChannelDifference;
    double maxDifferingFraction;
};

// Compares two RGBA images of the size (bottom row first). On failure the actual image is saved
// as "<name>-actual.png" (and the expected one beside it) in the system's temporary folder, and
// the message names the file and the first differing pixel.
::testing::AssertionResult ImagesMatch(const std::vector<UInt8>& actual, const std::vector<UInt8>& expected, int width,
                                       int height, const ImageTolerance& tolerance, const std::string& name);

// A GLSL ES 3.00 program reading in_POSITION0, in_COLOR0 and glstate_matrix_mvp draws two
// vertex-coloured quads from one vertex buffer and declaration into an offscreen colour render
// texture of size x size: the lower three quarters red on the left half and blue on the right
// half, the top quarter left at the clear colour (dark grey). The device is the OpenGL ES device or
// the threaded client in front of it.
class ColoredQuadsScene
{
public:
    static const char* const kProgramSource;
    static const UInt8 kClearColor[4];
    static const UInt8 kLeftColor[4];
    static const UInt8 kRightColor[4];

    // Another program text may stand in for the scene's own.
    explicit ColoredQuadsScene(GfxThreadableDevice& device, int size = 16, const char* programSource = kProgramSource);
    ~ColoredQuadsScene();
    ColoredQuadsScene(const ColoredQuadsScene&) = delete;
    ColoredQuadsScene& operator=(const ColoredQuadsScene&) = delete;

    // Bind, SetMatrices, then DrawMesh.
    void Draw();
    // Binds the target, clears it and sets the states and the program.
    void Bind();
    // Projection and view mapping the unit square onto the target, and the world matrix given
    // (null: the scale from the unit square to the target's size).
    void SetMatrices(const float* world = nullptr);
    // Both quads with one range.
    void DrawMesh();
    // The target's pixels through GfxDevice::CaptureScreenshot.
    std::vector<UInt8> ReadTarget();
    std::vector<UInt8> ExpectedPixels() const;
    int Size() const { return m_Size; }

    GpuProgram* program = nullptr;
    GpuProgramOutput output;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    RenderSurfaceHandle target;

private:
    GfxThreadableDevice& m_Device;
    int m_Size;
};

// The scene's states on a device or its threaded client: no blending, no depth test or write, no culling, and the
// program with its parameters.
void SetColoredQuadsStates(GfxThreadableDevice& device, GpuProgram* program, const GpuProgramParameters* parameters);

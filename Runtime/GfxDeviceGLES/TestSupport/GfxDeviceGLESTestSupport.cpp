/*
 * Starts and stops the devices that the fixture's tests draw with, and holds the small scene and
 * the image comparison those tests use. MakeGLESDevice remembers the published device and the
 * selected rendering API, then starts the plain, threaded or Metal set-up that the environment
 * asks for; DestroyGLESDevice takes it down in reverse and puts both back. The scene makes its
 * resources on the device it is given, draws them, and reads back RGBA bytes that ImagesMatch
 * compares with computed ones. The worker's context is reached through one global pointer, so one
 * threaded device can be up at a time.
 */
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"

#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"
#include "Runtime/GfxDeviceMetal/Testing/MetalTestShell.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Tools/TestSupport/LogCapture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

// Only the exact text "1" turns the threaded run on; an unset variable, "0" or "true" leaves it
// off.
bool IsThreadedDeviceTestRun()
{
    const char* value = std::getenv("ORVEX_TEST_GFX_THREADED");
    // The null test comes first because strcmp must not be given the null that getenv returns for
    // an unset variable.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// MakeGLESDevice asks this only after the threaded path, which returns once its client has
// started, so with both variables at "1" the threaded client is used and no Metal device is made.
bool IsMetalDeviceTestRun()
{
    const char* value = std::getenv("ORVEX_TEST_GFX_METAL");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// The Metal run's shell (the system's Vulkan device) and the back buffer it keeps: colour, and
// depth with its stencil, of the context's default framebuffer's size.
struct GfxDeviceGLESTest::MetalRun
{
    static constexpr int kBackBufferSize = 64;
    // Constructed before the Metal device is created and destroyed after it is deleted, so the
    // shell outlasts the device.
    MetalTestShell shell;
    // Both records come from the Metal device's AllocRenderSurface and must go back to it before
    // it is deleted; they are null until MakeMetalDevice fills them.
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};

namespace GfxDeviceGLESTestSupportDetail
{
// The context of the test whose device the threaded client stands in front of: the worker makes
// it current on its thread, and this thread gives it up while the worker holds it.
GLESTestContext* s_ThreadedContext = nullptr;
// The glue holds plain function pointers without an argument, so the context is found through
// s_ThreadedContext, which must be set before a client starts.
void AcquireThreadedContext()
{
    s_ThreadedContext->MakeCurrent();
}
void ReleaseThreadedContext()
{
    s_ThreadedContext->ReleaseCurrent();
}
const GfxDevicePlatformGlue kThreadedGlue = {
    nullptr, &AcquireThreadedContext, &ReleaseThreadedContext, nullptr, nullptr, nullptr};
} // namespace GfxDeviceGLESTestSupportDetail

// Call this once between two calls of DestroyGLESDevice: a second call would save the test's own
// device as the previous one and lose the pointer to the first.
GfxDeviceGLES& GfxDeviceGLESTest::MakeGLESDevice(int renderingAPI)
{
    using namespace GfxDeviceGLESTestSupportDetail;
    m_PreviousDevice = GetGfxDevice();
    m_PreviousRenderingAPI = GetSelectedRenderingAPI();
    SetSelectedRenderingAPI(renderingAPI);
    if (IsThreadedDeviceTestRun())
    {
        // The context pointer and the glue are in place before the client is created, because its
        // worker takes the context through them.
        s_ThreadedContext = m_Context.get();
        SetGfxDevicePlatformGlue(&kThreadedGlue);
        {
            // The capture has its own block so that it ends before the expectation below reports
            // anything.
            LogCapture quiet;
            m_Client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded));
        }
        EXPECT_NE(nullptr, m_Client);
        if (m_Client != nullptr)
        {
            // m_Device points at the real device behind the client. The client owns it, so only
            // the client is deleted later.
            m_Device = static_cast<GfxDeviceGLES*>(static_cast<GfxDeviceClient*>(m_Client)->GetRealDevice());
            SetGfxDevice(m_Client);
            return *m_Device;
        }
        // Without a client the test is already marked as failed; the glue and the pointer are
        // taken back and the plain start below runs instead.
        SetGfxDevicePlatformGlue(nullptr);
        s_ThreadedContext = nullptr;
    }
    {
        LogCapture quiet;
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    }
    EXPECT_NE(nullptr, m_Device);
    SetGfxDevice(m_Device);
    if (IsMetalDeviceTestRun() && m_Device != nullptr)
    {
        EXPECT_TRUE(MakeMetalDevice()) << "the Metal run needs a Vulkan device (mesa-vulkan-drivers)";
    }
    return *m_Device;
}

// Returns false when no Metal device could be created. The new device is published only after its
// creation succeeded, so until then the OpenGL ES device stays the current one.
bool GfxDeviceGLESTest::MakeMetalDevice()
{
    m_MetalRun = new MetalRun;
    GfxDeviceMetal* metal = nullptr;
    // The Metal device fills the capabilities it knows over fresh ones, as at a start without
    // OpenGL ES: the OpenGL ES device's (its clip space among them) must not stay behind.
    GetGraphicsCaps() = GraphicsCaps();
    {
        LogCapture quiet;
        metal = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
    }
    if (metal == nullptr)
    {
        // With m_Metal still null this frees only the MetalRun and its shell.
        DestroyMetalDevice();
        return false;
    }
    m_Metal = metal;
    SetGfxDevice(metal);
    auto texture = [&](MTLPixelFormat format) {
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = format;
        descriptor.width = descriptor.height = uint32_t(MetalRun::kBackBufferSize);
        return metal->GetMTLDevice()->newTexture(descriptor);
    };
    // Fills a surface record by hand around textures made above, since these surfaces stand for
    // the screen and not for a render texture. The cast relies on the Metal device allocating its
    // own record type.
    auto surface = [&](bool color, std::shared_ptr<MTLTexture> main, std::shared_ptr<MTLTexture> second) {
        RenderSurfaceMetal* record = static_cast<RenderSurfaceMetal*>(metal->AllocRenderSurface(color));
        record->width = record->height = MetalRun::kBackBufferSize;
        record->depth = 1;
        record->samples = 1;
        record->dim = kTexDim2D;
        record->backBuffer = 1;
        record->colorSurface = color ? 1 : 0;
        record->texture = std::move(main);
        record->second = std::move(second);
        return record;
    };
    m_MetalRun->color = surface(true, texture(MTLPixelFormatRGBA8Unorm), nullptr);
    // Depth and stencil are two separate textures here: the depth goes in the record's main
    // texture and the stencil in its second.
    m_MetalRun->depth = surface(false, texture(MTLPixelFormatDepth32Float), texture(MTLPixelFormatStencil8));
    metal->SetBackBufferColorDepthSurface(m_MetalRun->color, m_MetalRun->depth);
    RenderTargetSetup setup{};
    setup.color[0] = m_MetalRun->color;
    setup.depth = m_MetalRun->depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    // Naming the back buffer and binding it are separate calls; this one gives the device a target
    // before a test sets its own.
    metal->SetRenderTargets(setup);
    return true;
}

// Handles a complete Metal run as well as one whose device never started, and does nothing when
// there is none. The surfaces go before the device, and the device before the shell.
void GfxDeviceGLESTest::DestroyMetalDevice()
{
    if (m_MetalRun == nullptr)
        return;
    if (m_Metal != nullptr)
    {
        // Only replaced while it is still the published device, so a device that a test published
        // itself stays current.
        if (GetGfxDevice() == m_Metal)
            SetGfxDevice(m_Device);
        {
            LogCapture quiet;
            // Work that still uses the back buffer has to be finished before its surfaces are
            // freed.
            m_Metal->FinishRendering();
            m_Metal->DeallocRenderSurface(m_MetalRun->color);
            m_Metal->DeallocRenderSurface(m_MetalRun->depth);
            ORVEX_DELETE(m_Metal, kMemGfxDevice);
        }
        m_Metal = nullptr;
        MetalContext::Get().Reset();
    }
    delete m_MetalRun;
    m_MetalRun = nullptr;
}

void GfxDeviceGLESTest::UseDefaultBackBuffer()
{
    if (m_Metal != nullptr)
    {
        m_Metal->SetBackBufferColorDepthSurface(m_MetalRun->color, m_MetalRun->depth);
        return;
    }
    FramebufferCacheGLES& cache = m_Device->GetFramebufferCache();
    // Set through Device(), so in a threaded run the client receives the call.
    Device().SetBackBufferColorDepthSurface(&cache.DefaultColor(), &cache.DefaultDepth());
}

// Does nothing without a device, so a test may call it itself and TearDown may call it again.
void GfxDeviceGLESTest::DestroyGLESDevice()
{
    using namespace GfxDeviceGLESTestSupportDetail;
    if (m_Device == nullptr)
        return;
    // This goes first because it may publish m_Device again; the check below then puts the earlier
    // device back before m_Device is deleted.
    DestroyMetalDevice();
    GfxDevice* published = m_Client != nullptr ? m_Client : m_Device;
    if (GetGfxDevice() == published)
        SetGfxDevice(m_PreviousDevice);
    {
        LogCapture quiet;
        // The client's worker destroys the real device on its thread.
        ORVEX_DELETE(published, kMemGfxDevice);
    }
    if (m_Client != nullptr)
    {
        m_Client = nullptr;
        // The glue and the context pointer stay until the client is deleted, because its worker
        // still gives up the context through them. Afterwards this thread makes the context
        // current again for the rest of the teardown.
        SetGfxDevicePlatformGlue(nullptr);
        SetGfxThreadingModeInUse(0);
        s_ThreadedContext = nullptr;
        m_Context->MakeCurrent();
    }
    m_Device = nullptr;
    SetSelectedRenderingAPI(m_PreviousRenderingAPI);
}

void GfxDeviceGLESTest::TearDown()
{
    DestroyGLESDevice();
    GLESContextTest::TearDown();
}

::testing::AssertionResult ImagesMatch(const std::vector<UInt8>& actual, const std::vector<UInt8>& expected, int width,
                                       int height, const ImageTolerance& tolerance, const std::string& name)
{
    const size_t pixels = size_t(width) * size_t(height);
    // Wrong sizes fail before any pixel is read, since the loops and the saved views below trust
    // four bytes for each pixel: 16 x 16 needs 1024 bytes.
    if (actual.size() != pixels * 4 || expected.size() != pixels * 4)
        return ::testing::AssertionFailure() << name << ": images of " << actual.size() << " and " << expected.size()
                                             << " bytes for " << width << " x " << height << " pixels";
    size_t differing = 0;
    // Starts one past the last pixel, so the first difference found always replaces it.
    size_t first = pixels;
    for (size_t i = 0; i < pixels; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The limit itself still passes: with a tolerance of 2, 64 against 66 is equal and 64
            // against 67 is not. The break counts a pixel once however many of its channels
            // differ.
            if (std::abs(int(actual[i * 4 + c]) - int(expected[i * 4 + c])) > tolerance.maxChannelDifference)
            {
                ++differing;
                first = std::min(first, i);
                break;
            }
        }
    }
    // A fraction of 0.0 allows no differing pixel. With 0.01 and 256 pixels the limit is 2.56, so
    // two may differ and three fail.
    if (double(differing) <= tolerance.maxDifferingFraction * double(pixels))
        return ::testing::AssertionSuccess();

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The paths depend on the name alone, so comparisons that share a name also share their files.
    const std::string actualPath = (folder / (name + "-actual.png")).string();
    const std::string expectedPath = (folder / (name + "-expected.png")).string();
    const RasterView actualView(width, height, width * 4, kTexFormatRGBA32, const_cast<UInt8*>(actual.data()));
    const RasterView expectedView(width, height, width * 4, kTexFormatRGBA32, const_cast<UInt8*>(expected.data()));
    // The expected image is written only if the actual one was saved.
    const bool saved = SaveImageToPNGFile(actualView, actualPath) && SaveImageToPNGFile(expectedView, expectedPath);
    // Pixels are numbered row by row: in an image 16 wide, pixel 37 is x 5, y 2, with y counted
    // from the bottom row.
    const size_t x = first % size_t(width), y = first / size_t(width);
    std::ostringstream message;
    message << name << ": " << differing << " of " << pixels << " pixels differ by more than "
            << tolerance.maxChannelDifference << " (at most " << tolerance.maxDifferingFraction * 100.0
            << "% may); first at (" << x << ", " << y << "): actual";
    for (int c = 0; c < 4; ++c)
        message << " " << int(actual[first * 4 + c]);
    message << ", expected";
    for (int c = 0; c < 4; ++c)
        message << " " << int(expected[first * 4 + c]);
    message << (saved ? "; actual image saved as " + actualPath : std::string("; the actual image could not be saved"));
    return ::testing::AssertionFailure() << message.str();
}

// One text holds both stages, and whoever compiles it defines VERTEX or FRAGMENT to choose one.
// The version line has to stay first, as GLSL ES 3.00 demands.
const char* const ColoredQuadsScene::kProgramSource = "#version 300 es\n"
                                                      "#ifdef VERTEX\n"
                                                      "in highp vec4 in_POSITION0;\n"
                                                      "in lowp vec4 in_COLOR0;\n"
                                                      "uniform highp mat4 glstate_matrix_mvp;\n"
                                                      "out lowp vec4 color;\n"
                                                      "void main()\n"
                                                      "{\n"
                                                      "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                                                      "    color = in_COLOR0;\n"
                                                      "}\n"
                                                      "#endif\n"
                                                      "#ifdef FRAGMENT\n"
                                                      "precision mediump float;\n"
                                                      "in lowp vec4 color;\n"
                                                      "out vec4 fragColor;\n"
                                                      "void main()\n"
                                                      "{\n"
                                                      "    fragColor = color;\n"
                                                      "}\n"
                                                      "#endif\n";
// Bind clears with these bytes and ExpectedPixels writes the same ones, so a changed colour stays
// consistent in both.
const UInt8 ColoredQuadsScene::kClearColor[4] = {64, 64, 64, 255};
const UInt8 ColoredQuadsScene::kLeftColor[4] = {255, 0, 0, 255};
const UInt8 ColoredQuadsScene::kRightColor[4] = {0, 0, 255, 255};

namespace GfxDeviceGLESTestSupportDetail
{
// The colour starts at byte 12, after three floats. The layout in the scene's constructor and the
// stride in DrawMesh repeat these numbers as literals.
struct SceneVertex
{
    float x, y, z;
    UInt8 color[4];
};
// Three floats and four bytes make the 16 that DrawMesh passes as stride, so a changed struct
// stops the build here.
static_assert(sizeof(SceneVertex) == 16, "a scene vertex is 16 bytes");
} // namespace GfxDeviceGLESTestSupportDetail

ColoredQuadsScene::ColoredQuadsScene(GfxThreadableDevice& device, int size, const char* programSource)
    : m_Device(device), m_Size(size)
{
    using GfxDeviceGLESTestSupportDetail::SceneVertex;
    // Creating the program also fills output, whose parameters Bind needs and whose channel
    // bindings DrawMesh needs.
    program = device.CreateGpuProgram(kShaderGpuProgramGLES3, programSource, std::strlen(programSource), output);

    auto vertex = [](float x, float y, const UInt8* color) {
        return SceneVertex{x, y, 0.0F, {color[0], color[1], color[2], color[3]}};
    };
    // The quads meet at x = 0.5 but share no vertices there, because each corner carries its own
    // quad's colour. They end at y = 0.75, which leaves the top quarter to the clear colour.
    const SceneVertex quadVertices[8] = {vertex(0.0F, 0.0F, kLeftColor),   vertex(0.5F, 0.0F, kLeftColor),
                                         vertex(0.5F, 0.75F, kLeftColor),  vertex(0.0F, 0.75F, kLeftColor),
                                         vertex(0.5F, 0.0F, kRightColor),  vertex(1.0F, 0.0F, kRightColor),
                                         vertex(1.0F, 0.75F, kRightColor), vertex(0.5F, 0.75F, kRightColor)};
    // Each quad is two triangles along the diagonal from its first to its third corner; the second
    // quad's indices are the first's plus 4.
    const UInt16 quadIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(vertices, kGfxBufferUsageStatic, 0, sizeof(quadVertices), quadVertices, 0);
    indices = device.CreateIndexBuffer();
    device.UpdateBuffer(indices, kGfxBufferUsageStatic, 0, sizeof(quadIndices), quadIndices, 0);

    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    declaration = device.GetVertexDeclaration(layout);

    const TextureID texture = device.CreateTextureID();
    target = device.CreateRenderColorSurface(texture, size, size, 1, 1, 2, device.GetDefaultRTFormat(), 0);
}

ColoredQuadsScene::~ColoredQuadsScene()
{
    // Off the target first: destroying the bound target is reported as a mistake.
    if (GfxDeviceGLES* gles = dynamic_cast<GfxDeviceGLES*>(&m_Device))
        m_Device.SetRenderTargets(gles->GetFramebufferCache().GetDefaultSetup());
    else
    {
        RenderSurfaceBase* color = m_Device.GetBackBufferColorSurface().object;
        SetRenderTargetsFromSurfaces(m_Device, 1, &color, m_Device.GetBackBufferDepthSurface().object, 0, -1, 0);
    }
    // Bind may have turned the flip on, and it would otherwise stay on for whatever the device
    // draws next.
    m_Device.SetInvertProjectionMatrix(false);
    m_Device.DeleteBuffer(vertices);
    m_Device.DeleteBuffer(indices);
    m_Device.DestroyGpuProgram(program);
    m_Device.DestroyRenderSurface(target);
}

void ColoredQuadsScene::Draw()
{
    Bind();
    SetMatrices();
    DrawMesh();
}

// The target is bound before the clear, which acts on what is bound. There is no depth surface, so
// only colour is cleared.
void ColoredQuadsScene::Bind()
{
    GfxThreadableDevice& device = m_Device;
    RenderSurfaceBase* color = target.object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
    // As the engine draws into a render texture: upside down where texture rows start at the top
    // (Metal), so that the target's rows start at the bottom as they do on OpenGL ES.
    device.SetInvertProjectionMatrix(!GetGraphicsCaps().usesOpenGLTextureCoords);
    device.SetViewport(RectInt{0, 0, m_Size, m_Size});
    const float toFloat = 1.0F / 255.0F;
    device.Clear(kGfxClearColor,
                 ColorRGBA(kClearColor[0] * toFloat, kClearColor[1] * toFloat, kClearColor[2] * toFloat,
                           kClearColor[3] * toFloat),
                 1.0F, 0);

    SetColoredQuadsStates(device, program, output.m_Parameters);
}

void SetColoredQuadsStates(GfxThreadableDevice& device, GpuProgram* program,
                           const GpuProgramParameters* programParameters)
{
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    // Both windings must show, because the vertical flip that Bind may ask for reverses the
    // winding of the triangles.
    raster.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(raster));

    ShaderPassPrograms programs;
    // The program goes in the vertex slot alone, as its one text holds both stages.
    programs.programs[kShaderVertex] = program;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    parameters[kShaderVertex] = programParameters;
    // The sheet stays empty: the scene's program reads no material property, only the matrix and
    // the vertex data.
    ShaderPropertySheet properties(kMemTempAlloc);
    device.SetShadersThreadable(programs, parameters, properties);
}

void ColoredQuadsScene::SetMatrices(const float* world)
{
    // Pixels: x and y from 0 to size; the quads span the unit square scaled to it.
    const float s = float(m_Size);
    // Column by column, this maps 0 to size onto -1 to 1. At size 16 the corner (0.5, 0.75) is
    // scaled to (8, 12), and 8 x 0.125 - 1 = 0 and 12 x 0.125 - 1 = 0.5, which is the middle
    // column and the lower edge of row 12.
    const float projection[16] = {2.0F / s, 0, 0, 0, 0, 2.0F / s, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float scale[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m_Device.SetProjectionMatrix(projection);
    m_Device.SetViewMatrix(identity);
    // A caller's world matrix must give positions in pixels, since the projection expects 0 to
    // size and not the unit square.
    m_Device.SetWorldMatrix(world != nullptr ? world : scale);
}

// Sets no target, state or matrix itself, so Bind and SetMatrices must come first; with other
// world matrices it can be called again after one Bind.
void ColoredQuadsScene::DrawMesh()
{
    const VertexStreamSource stream = {vertices, 16};
    // One range takes all 12 indices over all 8 vertices, so both quads are a single draw.
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 12, 0, 0, 8, 1};
    m_Device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, output.m_ChannelBindings);
}

std::vector<UInt8> ColoredQuadsScene::ReadTarget()
{
    std::vector<UInt8> pixels(size_t(m_Size) * size_t(m_Size) * 4);
    // The call names a rectangle but no surface, so the scene's target must still be bound when
    // this runs.
    m_Device.CaptureScreenshot(0, 0, m_Size, m_Size, pixels.data());
    return pixels;
}

// Describes the picture for the default world matrix only, computed without the device.
std::vector<UInt8> ColoredQuadsScene::ExpectedPixels() const
{
    std::vector<UInt8> pixels(size_t(m_Size) * size_t(m_Size) * 4);
    for (int y = 0; y < m_Size; ++y)
    {
        for (int x = 0; x < m_Size; ++x)
        {
            // At size 16, rows 12 to 15 are clear, and below them columns 0 to 7 are left and 8 to
            // 15 right. A size divisible by 4 puts both edges exactly between pixels; other sizes
            // round down here.
            const UInt8* color = y >= m_Size * 3 / 4 ? kClearColor : x < m_Size / 2 ? kLeftColor : kRightColor;
            std::memcpy(&pixels[(size_t(y) * size_t(m_Size) + size_t(x)) * 4], color, 4);
        }
    }
    return pixels;
}

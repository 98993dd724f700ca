/*
 * Drives the OpenGL ES device through its public calls on a live context, then checks what came of
 * it in GL's own state, the entry points called, the frame counters, the log or the rendered
 * pixels. One fixture supplies queries that go straight to GL and deletes the textures tests have
 * handed to it. Hooks are plain functions that record into namespace-level vectors, so a test
 * clears the vector before it starts recording. The selected rendering API and the platform glue
 * outlive a single device, so tests that change them put them back.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/DrawBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GLESPlatformGlue.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace GfxDeviceGLESTestsDetail
{
typedef std::vector<std::string> CallNames;

// The callback carries no user pointer, so what it records has to live outside the test that
// registers it.
std::vector<int> s_DeviceEvents;
void RecordDeviceEvent(int event)
{
    s_DeviceEvents.push_back(event);
}

// The queries use the raw entry points rather than the wrapper's records. A wrapper that believed
// it had sent something it had not would otherwise agree with itself and pass.
class GfxDeviceGLESOnDriver : public GfxDeviceGLESTest
{
protected:
    GLint Integer(GLenum name)
    {
        // GL writes nothing when it rejects the name, so a failed query reads as 0 instead of an
        // undefined value.
        GLint value = 0;
        m_Device->GetGL().gl.glGetIntegerv(name, &value);
        return value;
    }

    bool Enabled(GLenum capability) { return m_Device->GetGL().gl.glIsEnabled(capability) == GL_TRUE; }

    // What GL has bound as the 2D texture of the unit; the wrapper's active unit is put back.
    GLuint BoundTexture2D(int unit)
    {
        GLWrapperGLES& gl = m_Device->GetGL();
        gl.gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const GLuint bound = GLuint(Integer(GL_TEXTURE_BINDING_2D));
        // The active unit may be negative, in which case unit 0 is selected, because GL_TEXTURE0 -
        // 1 is not a texture unit. Without putting the unit back, later binds through the wrapper
        // could land on the unit queried here.
        gl.gl.glActiveTexture(GLenum(GL_TEXTURE0 + std::max(gl.GetActiveUnit(), 0)));
        return bound;
    }

    // Attribute state belongs to the vertex array object bound at the time, so this is asked right
    // after the vertex input is set.
    GLint AttribEnabled(int location)
    {
        GLint enabled = 0;
        m_Device->GetGL().gl.glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled;
    }

    // Returns the device's cached object, so equal arguments give the same pointer and tests can
    // compare states by address.
    const DeviceDepthState* Depth(UInt8 function, UInt8 write)
    {
        GfxDepthState state;
        state.depthFunc = function;
        state.depthWrite = write;
        return m_Device->CreateDepthState(state);
    }

    // Fills one mip level of RGBA pixels with the value 200; the default 2 x 2 size takes 16
    // bytes. The ID goes into m_Textures, so a test does not have to delete the texture itself.
    TextureID UploadedTexture(int width = 2, int height = 2)
    {
        const TextureID texture = m_Device->CreateTextureID();
        std::vector<UInt8> pixels(size_t(width) * size_t(height) * 4, 200);
        m_Device->UploadTexture2D(texture, 2, pixels.data(), pixels.size(), width, height, kTexFormatRGBA32, 1, 0, 0,
                                  0);
        m_Textures.push_back(texture);
        return texture;
    }

    // Textures go before the base class tears down, while the device can still delete them. The
    // device may be null here, and an ID that a test has already deleted is simply passed to
    // DeleteTexture once more.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (TextureID texture : m_Textures)
                m_Device->DeleteTexture(texture);
        }
        m_Textures.clear();
        GfxDeviceGLESTest::TearDown();
    }

    std::vector<TextureID> m_Textures;
};

// A program reading position, colour and two texture coordinates, and the interleaved layout of
// such a mesh (stride 32).
const char* const kFourChannelProgram = "#version 300 es\n"
                                        "#ifdef VERTEX\n"
                                        "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec2 in_TEXCOORD0;\n"
                                        "in vec2 in_TEXCOORD1;\nout vec4 c;\n"
                                        "void main() { gl_Position = in_POSITION0 + vec4(in_TEXCOORD0 + "
                                        "in_TEXCOORD1, 0.0, 0.0); c = in_COLOR0; }\n"
                                        "#endif\n"
                                        "#ifdef FRAGMENT\n"
                                        "precision mediump float;\nin vec4 c;\nout vec4 o;\nvoid main() { o = c; }\n"
                                        "#endif\n";

// Position takes bytes 0 to 11, the packed colour 12 to 15 and the two coordinate sets 16 to 23
// and 24 to 31, which fills the stride of 32 exactly. The empty initialiser zeroes the channels
// not named here.
VertexChannelsLayout FourChannelLayout()
{
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord1] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    return layout;
}

// A program that takes its transform from the model-view matrix alone.
const char* const kModelViewProgram = "#version 300 es\n"
                                      "#ifdef VERTEX\n"
                                      "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\n"
                                      "uniform mat4 glstate_matrix_modelview0;\nout vec4 c;\n"
                                      "void main() { gl_Position = glstate_matrix_modelview0 * in_POSITION0; "
                                      "c = in_COLOR0; }\n"
                                      "#endif\n"
                                      "#ifdef FRAGMENT\n"
                                      "precision mediump float;\nin vec4 c;\nout vec4 o;\nvoid main() { o = c; }\n"
                                      "#endif\n";

std::vector<size_t> s_SubDataOffsets;
std::vector<size_t> s_SubDataSizes;
// Has to hold the real entry point before the recorder is first called, since the recorder
// forwards to it.
PFNGLBUFFERSUBDATAPROC s_RealBufferSubData = nullptr;
// Records the range and then performs the upload, so the buffer contents stay what the device
// expects.
void GL_APIENTRY RecordBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    s_SubDataOffsets.push_back(size_t(offset));
    s_SubDataSizes.push_back(size_t(size));
    s_RealBufferSubData(target, offset, size, data);
}

std::vector<GLESFrameStatistics> s_Presented;
// The statistics arrive by reference, so a copy is stored that can be read after the callback has
// returned.
void RecordPresent(const GLESFrameStatistics& statistics)
{
    s_Presented.push_back(statistics);
}

// Plays a shell that cannot make a context current.
bool RefuseContext(int)
{
    return false;
}
} // namespace GfxDeviceGLESTestsDetail
using GfxDeviceGLESTestsDetail::CallNames;
using GfxDeviceGLESTestsDetail::GfxDeviceGLESOnDriver;

// --- Creation --------------------------------------------------------------------------------------

TEST(GfxDeviceGLESLevels, TheRendererAndTheShellsChoiceGiveTheAPILevel)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int choice;
        int level;
    };
    // With the OpenGL ES 3 renderer the choices 2, 3 and 5 give one level less than their number,
    // while 1 and 6 lie outside that range and give 4. The OpenGL ES 2 renderer gives level 1 even
    // with choice 3, and Metal and the null renderer give 0, meaning no OpenGL ES level.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 1},  {kGfxRendererOpenGLES3x, 3, 2}, {kGfxRendererOpenGLES3x, 5, 4},
        {kGfxRendererOpenGLES3x, 1, 4},  {kGfxRendererOpenGLES3x, 6, 4}, {kGfxRendererOpenGLES20, 3, 1},
        {kGfxRendererOpenGLCore, 3, 13}, {kGfxRendererMetal, 3, 0},      {kGfxRendererNull, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, GLESApiLevelForRenderer(c.renderer, c.choice)) << c.renderer << " " << c.choice;
}

TEST_F(GfxDeviceGLESOnDriver, OpenGLES3WithTheShellsChoice3StartsAtLevel2AndAnnouncesTheContextsVersion)
{
    using GfxDeviceGLESTestsDetail::s_DeviceEvents;
    const int previousChoice = GetSelectedRenderingAPI();
    SetSelectedRenderingAPI(3);
    s_DeviceEvents.clear();
    // Registered after the vector is cleared and before the device exists, so the list holds the
    // events of this one device from its creation on.
    GetGlobalCallbacks().gfxDeviceEvent.Register(&GfxDeviceGLESTestsDetail::RecordDeviceEvent);
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(2, device->GetApiLevel());
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    // The logged version must be the one the context reports, not the one that was asked for, so
    // the expected text is built from GL's answer. On a 3.2 context the line has to read OpenGL ES
    // 3.2.
    GLint major = 0, minor = 0;
    GfxDeviceGLES& gles = *static_cast<GfxDeviceGLES*>(device);
    gles.GetGL().gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
    gles.GetGL().gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_NE(std::string::npos, log.ConsoleText().find(FormatString(
                                     "OPENGL LOG: Creating OpenGL ES %d.%d graphics device\n", major, minor)))
        << log.ConsoleText();
    EXPECT_EQ(std::vector<int>{0}, s_DeviceEvents);
    // The callback is still registered during deletion, which is how event 1 gets recorded after
    // the 0 from creation.
    ORVEX_DELETE(device, kMemGfxDevice);
    EXPECT_EQ((std::vector<int>{0, 1}), s_DeviceEvents);
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(&GfxDeviceGLESTestsDetail::RecordDeviceEvent);
    SetSelectedRenderingAPI(previousChoice);
}

TEST_F(GfxDeviceGLESOnDriver, TheFactoryCreatesTheDeviceForTheOpenGLESRenderers)
{
    const int previousChoice = GetSelectedRenderingAPI();
    SetSelectedRenderingAPI(3);
    LogCapture quiet;
    GfxDevice* device = CreateGfxDevice(kGfxCreateDontPublish);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    // With the don't-publish flag the new device goes to the caller alone, so the global device
    // pointer has to stay null.
    EXPECT_EQ(nullptr, GetGfxDevice());
    ORVEX_DELETE(device, kMemGfxDevice);
    SetSelectedRenderingAPI(previousChoice);
}

TEST_F(GfxDeviceGLESOnDriver, WithoutAContextFromTheShellTheDeviceDoesNotStart)
{
    // The first callback is the one asked for a context; the null entries are callbacks this shell
    // does not provide.
    const GLESPlatformGlue glue = {
        &GfxDeviceGLESTestsDetail::RefuseContext, nullptr, nullptr, nullptr, nullptr, nullptr};
    SetGLESPlatformGlue(&glue);
    LogCapture log;
    log.ExpectError("The OpenGL ES device cannot start: there is no current OpenGL ES context.");
    EXPECT_EQ(nullptr, CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    SetGLESPlatformGlue(nullptr);
    // With the glue gone, the null result comes from the renderer itself: Metal has no OpenGL ES
    // level, as the table in the level test shows.
    EXPECT_EQ(nullptr, CreateGfxDeviceGLES(kGfxRendererMetal));
}

// --- Frames ----------------------------------------------------------------------------------------

TEST_F(GfxDeviceGLESOnDriver, AFramesCountersReachTheShellsPresentCallback)
{
    using GfxDeviceGLESTestsDetail::s_Presented;
    GfxDeviceGLES& device = MakeGLESDevice();
    // Only the fourth entry, the present callback, is filled in.
    const GLESPlatformGlue glue = {nullptr, nullptr, nullptr, &GfxDeviceGLESTestsDetail::RecordPresent,
                                   nullptr, nullptr};
    SetGLESPlatformGlue(&glue);
    s_Presented.clear();
    ColoredQuadsScene scene(device);
    // Reset after the scene is built, so the uploads of its construction do not count towards the
    // frame.
    device.ResetFrameStats();
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    scene.Draw();
    device.EndFrame();
    EXPECT_FALSE(device.IsInsideFrame());
    device.PresentFrame(0);
    // Removed before the checks, because a failing ASSERT leaves the test at once and would leave
    // the glue pointing at a dead local.
    SetGLESPlatformGlue(nullptr);
    ASSERT_EQ(1U, s_Presented.size());
    // The scene draws two quads in one call: 12 indices make 4 triangles, over 8 vertices.
    EXPECT_EQ(1U, s_Presented[0].drawCalls);
    EXPECT_EQ(1U, s_Presented[0].batches);
    EXPECT_EQ(4U, s_Presented[0].triangles);
    EXPECT_EQ(8U, s_Presented[0].vertices);
}

TEST_F(GfxDeviceGLESOnDriver, AfterAPluginRendersTheDefaultGLStateAndFrontFaceAreSentAgain)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    // These factors differ from one and zero, so setting the object must enable blending. The
    // ASSERT below confirms it, without which the later check that blending is off would prove
    // nothing.
    GfxBlendState alpha;
    alpha.srcBlend = 5;
    alpha.dstBlend = 10;
    device.SetBlendState(device.CreateBlendState(alpha));
    device.SetInvertCulling(true);
    device.SetForceCullMode(1);
    ASSERT_TRUE(Enabled(GL_BLEND));
    // One of the two culling flags is on, so the front face is GL_CCW. Once both are off again it
    // must be GL_CW.
    ASSERT_EQ(GL_CCW, Integer(GL_FRONT_FACE));
    device.SetScissorRect(RectInt{1, 1, 4, 4});

    device.AfterPluginRender();
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_EQ(GL_CW, Integer(GL_FRONT_FACE));
    EXPECT_FALSE(device.GetInvertCulling());
    EXPECT_EQ(-1, device.GetForceCullMode());
    // The default description yields the same cached object, so comparing pointers is enough to
    // show that the device's record was reset along with GL.
    EXPECT_EQ(device.CreateBlendState(GfxBlendState()), device.GetCurrentBlendState());
    // 7 is 1 + 2 + 4, so all three change bits are raised and the matrices count as changed,
    // whatever the plugin did to GL.
    EXPECT_EQ(7U, device.GetMatrixChangeBits());
    // The device still scissors, so GL does too.
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_TRUE(Enabled(GL_SCISSOR_TEST));

    // Both modifiers are set once more to show that HandleInvalidState resets them by itself and
    // reports success.
    device.SetForceCullMode(0);
    device.SetInvertCulling(true);
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(-1, device.GetForceCullMode());
    EXPECT_FALSE(device.GetInvertCulling());
}

// --- Render state objects --------------------------------------------------------------------------

TEST_F(GfxDeviceGLESOnDriver, BlendStatesWithoutColourWritesBecomeTheNoColourWriteObject)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    GfxBlendState noColor;
    noColor.renderTargetWriteMask = 0;
    noColor.srcBlend = 5;
    noColor.dstBlend = 10;
    device.SetBlendState(device.CreateBlendState(noColor));
    // The factors 5 and 10 are lost here, since a mask of 0 in the description leads to the one
    // shared object.
    EXPECT_EQ(device.GetNoColorWriteBlendState(), device.GetCurrentBlendState());
    // Starting from ones means that a query which wrote nothing would add up to 4 and fail.
    GLint mask[4] = {1, 1, 1, 1};
    device.GetGL().gl.glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(0, mask[0] + mask[1] + mask[2] + mask[3]);

    // Onto a colour surface without storage nothing writes colour: the mask-0 variant of the object.
    SurfaceDescriptionGLES description;
    description.width = description.height = 8;
    RenderSurfaceBase* placeholder = CreatePlaceholderSurface(device, false, description);
    SetRenderTargetsFromSurfaces(device, 1, &placeholder, nullptr, 0, -1, 0);
    GfxBlendState alpha;
    alpha.srcBlend = 5;
    alpha.dstBlend = 10;
    device.SetBlendState(device.CreateBlendState(alpha));
    EXPECT_EQ(0U, device.GetCurrentBlendState()->sourceState.renderTargetWriteMask);
    // The factor is still 5, so this is a variant of the object asked for and not the shared
    // object from the first half of the test.
    EXPECT_EQ(5, device.GetCurrentBlendState()->sourceState.srcBlend);

    // A colour clear there clears nothing and leaves the blend object as it is.
    const DeviceBlendState* before = device.GetCurrentBlendState();
    GLCallCounter calls(device.GetGL().gl);
    device.Clear(kGfxClearColor, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    EXPECT_EQ(0, calls.Count(kGLSlot_glClear));
    EXPECT_EQ(before, device.GetCurrentBlendState());

    // The default targets are set again before the surface is released, so the device does not
    // keep a target setup that points at a freed surface.
    device.SetRenderTargets(device.GetFramebufferCache().GetDefaultSetup());
    device.DeallocRenderSurface(placeholder);
}

TEST_F(GfxDeviceGLESOnDriver, DepthStatesSendOnlyWhatDiffersFromTheCurrentObject)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    GLCallCounter calls(device.GetGL().gl);
    struct Step
    {
        UInt8 function;
        UInt8 write;
        CallNames calls;
    };
    // Each row starts from the state the previous one left, so the order matters. The first row
    // sends three calls because the device begins with the test and the writes both off. Switching
    // to function 0 is a single glDisable, and with the test off a change of the write flag still
    // sends glDepthMask.
    const Step steps[] = {
        {4, 1, {"glEnable", "glDepthFunc", "glDepthMask"}},
        {4, 1, {}},
        {2, 1, {"glDepthFunc"}},
        {4, 1, {"glDepthFunc"}},
        {0, 1, {"glDisable"}},
        {0, 0, {"glDepthMask"}},
    };
    for (const Step& step : steps)
    {
        calls.Reset();
        // Creating a state object makes no GL call, so the recorded names come from setting it
        // alone.
        device.SetDepthState(Depth(step.function, step.write));
        EXPECT_EQ(step.calls, calls.Names()) << int(step.function) << " " << int(step.write);
    }
    EXPECT_EQ(Depth(4, 1), Depth(4, 1));
}

TEST_F(GfxDeviceGLESOnDriver, RasterStatesTakeTheGlobalDepthBiasAndTheForcedCullMode)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    device.SetGlobalDepthBias(1.5F, 0.0F);
    GfxRasterState biased;
    biased.depthBias = 2;
    device.SetRasterState(device.CreateRasterState(biased));
    // The object's 2 plus the global 1.5 is 3.5, cut to 3.
    EXPECT_EQ(3, device.GetCurrentRasterState()->sourceState.depthBias);
    EXPECT_EQ(3, Integer(GL_POLYGON_OFFSET_UNITS));
    EXPECT_TRUE(Enabled(GL_POLYGON_OFFSET_FILL));

    // Forcing re-derives from the object applied now, adding the global bias once more.
    device.SetForceCullMode(0);
    EXPECT_EQ(0, device.GetCurrentRasterState()->sourceState.cullMode);
    // This time the sum starts from the applied 3: 3 + 1.5 is 4.5, cut to 4. Had it started from
    // the original object, the result would be 3 again.
    EXPECT_EQ(4, device.GetCurrentRasterState()->sourceState.depthBias);
    EXPECT_FALSE(Enabled(GL_CULL_FACE));
    device.SetGlobalDepthBias(0.0F, 0.0F);
    // Ending the forcing keeps the forced cull until a raster object is set.
    device.SetForceCullMode(-1);
    EXPECT_EQ(0, device.GetCurrentRasterState()->sourceState.cullMode);
    // With the global bias back at 0 and no forcing, the default object is applied as it stands,
    // which restores cull mode 2 and switches the polygon offset off.
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    EXPECT_EQ(2, device.GetCurrentRasterState()->sourceState.cullMode);
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_FALSE(Enabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(GfxDeviceGLESOnDriver, StateDescriptionsOutsideTheTablesGetDefaultsInsteadOfUnknownGLValues)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    GfxBlendState blend;
    // 200 lies past the last blend factor and 99 past the last blend operation, so they fall back
    // to 1 and 0. Those are the defaults, and the description ends up on the default object.
    blend.srcBlend = 200;
    blend.blendOp = 99;
    const DeviceBlendState* state = device.CreateBlendState(blend);
    EXPECT_EQ(device.CreateBlendState(GfxBlendState()), state);
    GfxDepthState depth;
    depth.depthFunc = 77;
    // 77 falls back to 4, and the default description writes depth, so the result is the same
    // object as Depth(4, 1).
    EXPECT_EQ(Depth(4, 1), device.CreateDepthState(depth));
}

// --- Matrices --------------------------------------------------------------------------------------

TEST_F(GfxDeviceGLESOnDriver, AWorldViewQueryBetweenAChangeAndADrawLeavesTheUploadToTheDraw)
{
    GfxDeviceGLES& gles = MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    ColoredQuadsScene scene(device, 16, GfxDeviceGLESTestsDetail::kModelViewProgram);
    ASSERT_TRUE(scene.program != nullptr && scene.program->IsSupported());
    // Unit square to clip space: left half of the target, then the right half.
    const float left[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    // The matrices are column-major, with the translation in elements 12 to 14. The first takes x
    // from 0..1 to -1..0 and this one leaves it at 0..1, while both stretch y from 0..1 to -1..1.
    const float right[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    scene.Bind();
    scene.SetMatrices(left);
    scene.DrawMesh();

    scene.Bind();
    device.SetWorldMatrix(right);
    const float* worldView = device.GetWorldViewMatrix();
    // Element 12 is the x translation: 0 from the new world matrix, where the product of the first
    // draw would still give -1.
    EXPECT_EQ(0.0F, worldView[12]);
    GLCallCounter calls(gles.GetGL().gl);
    // The change bits and call counts belong to the OpenGL ES device, so they are checked only
    // when the drawing device is that one. The pixels below are checked in either case.
    if (m_Metal == nullptr)
    {
        // Working out the product for the query must not clear the bit, or the draw would take the
        // matrix as already uploaded and use the old one.
        EXPECT_NE(0U, gles.GetMatrixChangeBits() & 1U);
    }
    scene.DrawMesh();
    if (m_Metal == nullptr)
    {
        EXPECT_EQ(1, calls.Count(kGLSlot_glUniformMatrix4fv));
    }

    // The mesh covers x from 0.5 to 1 of the unit square in both halves' colours: the right half
    // of the target shows the left quad's red from 8 to 11 and blue from 12 on.
    const std::vector<UInt8> pixels = scene.ReadTarget();
    // Picks the four bytes of one pixel from the tightly packed 16-pixel rows: pixel (9, 4) starts
    // at byte (4 * 16 + 9) * 4 = 292.
    auto at = [&](int x, int y) {
        return std::vector<UInt8>(&pixels[(y * 16 + x) * 4], &pixels[(y * 16 + x) * 4 + 4]);
    };
    const std::vector<UInt8> clear(ColoredQuadsScene::kClearColor, ColoredQuadsScene::kClearColor + 4);
    const std::vector<UInt8> red(ColoredQuadsScene::kLeftColor, ColoredQuadsScene::kLeftColor + 4);
    const std::vector<UInt8> blue(ColoredQuadsScene::kRightColor, ColoredQuadsScene::kRightColor + 4);
    // Pixel 2 lies where the first matrix put the mesh, so the clear colour there shows that the
    // image holds the second draw alone. The centre of pixel 9 maps back to about 0.19 on the unit
    // square, inside the red quad, and that of pixel 14 to about 0.81, inside the blue one.
    EXPECT_EQ(clear, at(2, 4));
    EXPECT_EQ(red, at(9, 4));
    EXPECT_EQ(blue, at(14, 4));
}

TEST_F(GfxDeviceGLESOnDriver, TheViewStartsANewObjectAndTheViewProjectionFollowsTheView)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const float projectionA[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float projectionB[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projectionA);
    device.SetViewMatrix(view);
    // Setting the view puts the world matrix back to identity, so a world matrix has to be set
    // after the view it goes with. The translation 5, 6, 7 from above is gone.
    EXPECT_EQ(0, std::memcmp(Matrix4x4f::identity.GetPtr(), device.GetWorldMatrix(), 64));
    // The pointer refers to the device's own storage, so the checks further down see later updates
    // through it without asking again.
    const float* viewProjection = device.GetBuiltinParamValues().GetMatrix(kShaderMatViewProj);
    // Element 0 is the projection's scale of 2 and element 14 the view's translation of -10, so
    // both factors are in the product.
    EXPECT_EQ(2.0F, viewProjection[0]);
    EXPECT_EQ(-10.0F, viewProjection[14]);
    // The projection alone leaves the product as it was until the view is set again.
    device.SetProjectionMatrix(projectionB);
    EXPECT_EQ(2.0F, viewProjection[0]);
    device.SetViewMatrix(view);
    EXPECT_EQ(3.0F, viewProjection[0]);
    // With the world matrix at identity the product equals the view. If the old world translation
    // had survived, this would be 7 - 10 = -3.
    EXPECT_EQ(-10.0F, device.GetWorldViewMatrix()[14]);
}

// --- Draws and buffers -----------------------------------------------------------------------------

TEST_F(GfxDeviceGLESOnDriver, DrawStatisticsCountBatchesDrawCallsAndPrimitivesPerRange)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ColoredQuadsScene scene(device);
    scene.Draw();
    const VertexStreamSource stream = {scene.vertices, 16};
    struct Case
    {
        std::vector<DrawBuffersRange> ranges;
        UInt32 batches, drawCalls, primitives;
    };
    // Primitives add up over the ranges of one batch. The first case gives 6 / 3 + 6 / 3 + 4 / 2 =
    // 6. A strip of n indices gives n - 2 triangles, so 5 give 3, and 2 give 0 yet still count as
    // a draw call. Three points and a line strip of 4 indices give 3 + 3 = 6.
    const Case cases[] = {
        {{{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1},
          {kPrimitiveTriangles, 12, 6, 0, 4, 4, 1},
          {kPrimitiveLines, 0, 4, 0, 0, 4, 1}},
         1,
         3,
         6},
        {{{kPrimitiveTriangleStrip, 0, 2, 0, 0, 2, 1}}, 1, 1, 0},
        {{{kPrimitiveTriangleStrip, 0, 5, 0, 0, 5, 1}}, 1, 1, 3},
        {{{kPrimitivePoints, 0, 3, 0, 0, 3, 1}, {kPrimitiveLineStrip, 0, 4, 0, 0, 4, 1}}, 1, 2, 6},
    };
    for (const Case& c : cases)
    {
        device.ResetFrameStats();
        device.DrawBuffers(scene.indices, &stream, 1, c.ranges.data(), int(c.ranges.size()), scene.declaration,
                           scene.output.m_ChannelBindings);
        const GfxDeviceFrameCounters& counters = device.GetFrameStats().counters;
        EXPECT_EQ(c.batches, counters.batches);
        EXPECT_EQ(c.drawCalls, counters.drawCalls);
        EXPECT_EQ(c.primitives, counters.primitives);
        EXPECT_EQ(c.primitives, counters.primitivesSecond);
    }
    device.ResetFrameStats();
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 12, 0, 0, 8, 1};
    // A null vertex declaration leaves the draw without a layout to read the vertices with, so
    // nothing is drawn or counted.
    device.DrawBuffers(scene.indices, &stream, 1, &range, 1, nullptr, scene.output.m_ChannelBindings);
    EXPECT_EQ(0U, device.GetFrameStats().counters.drawCalls);
    // Indices that were never given have nothing to draw from.
    GfxBuffer* empty = device.CreateIndexBuffer();
    GLCallCounter calls(device.GetGL().gl);
    device.DrawBuffers(empty, &stream, 1, &range, 1, scene.declaration, scene.output.m_ChannelBindings);
    EXPECT_EQ(0, calls.Count(kGLSlot_glDrawElements));
    EXPECT_EQ(0U, device.GetFrameStats().counters.drawCalls);
    device.DeleteBuffer(empty);
}

TEST_F(GfxDeviceGLESOnDriver, WithoutBaseVertexDrawsTheVertexInputIsBoundAgainOnlyWhenTheBaseVertexChanges)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    // Switched off before the draw, so the device has to move the vertex pointers itself to reach
    // a base vertex.
    GetGraphicsCaps().gles.hasDrawBaseVertex = false;
    ColoredQuadsScene scene(device);
    // Room for base vertex 100 and its quads.
    std::vector<UInt8> bytes(128 * 16, 0);
    // 128 vertices of 16 bytes leave room for base vertex 100 plus the four vertices its quad
    // reads.
    device.UpdateBuffer(scene.vertices, kGfxBufferUsageStatic, 0, bytes.size(), bytes.data(), 0);
    scene.Bind();
    scene.SetMatrices();
    const VertexStreamSource stream = {scene.vertices, 16};
    // The first two ranges share base vertex 0 and differ in their index offset and first vertex;
    // the third moves the base to 100.
    const DrawBuffersRange ranges[3] = {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1},
                                        {kPrimitiveTriangles, 12, 6, 0, 4, 4, 1},
                                        {kPrimitiveTriangles, 0, 6, 100, 0, 4, 1}};
    // Counting starts after the scene is bound, so the pointers set from here on are those of the
    // three ranges. Binding for every range would give 6 instead of 4.
    GLCallCounter calls(device.GetGL().gl);
    device.DrawBuffers(scene.indices, &stream, 1, ranges, 3, scene.declaration, scene.output.m_ChannelBindings);
    // Position and colour, for base vertex 0 and again for 100.
    EXPECT_EQ(4, calls.Count(kGLSlot_glVertexAttribPointer));
    EXPECT_EQ(3, calls.Count(kGLSlot_glDrawElements));
}

TEST_F(GfxDeviceGLESOnDriver, WritesWithoutBufferMappingUploadExactlyTheWrittenBytes)
{
    using namespace GfxDeviceGLESTestsDetail;
    GfxDeviceGLES& device = MakeGLESDevice();
    // Without mapping, the caller writes into ordinary memory and EndBufferWrite has to upload it.
    GetGraphicsCaps().gles.hasMapBufferRange = false;
    GfxBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, kGfxBufferUsageDynamic, 0, 1024, nullptr, 0);
    // Cleared after the buffer was given its 1024 bytes, so that only the write itself is
    // recorded.
    s_SubDataOffsets.clear();
    s_SubDataSizes.clear();
    ScopedGLEntryPoint<PFNGLBUFFERSUBDATAPROC> record(device.GetGL().gl.glBufferSubData, &RecordBufferSubData);
    // Comes straight after the recorder is installed and before any upload, because the recorder
    // calls through this pointer.
    s_RealBufferSubData = record.Saved();
    UInt8* pointer = static_cast<UInt8*>(device.BeginBufferWrite(buffer, 256, 64));
    ASSERT_NE(nullptr, pointer);
    std::memset(pointer, 7, 64);
    device.EndBufferWrite(buffer, 64);
    // One upload of 64 bytes at offset 256, and not the whole 1024-byte buffer.
    EXPECT_EQ(std::vector<size_t>{256}, s_SubDataOffsets);
    EXPECT_EQ(std::vector<size_t>{64}, s_SubDataSizes);
    // A write past the buffer is refused rather than handed memory the buffer does not have.
    EXPECT_EQ(nullptr, device.BeginBufferWrite(buffer, 1000, 64));
    device.DeleteBuffer(buffer);
}

TEST_F(GfxDeviceGLESOnDriver, MappedWritesNeedADynamicOrStreamingBufferAndReachTheDraw)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ASSERT_TRUE(GetGraphicsCaps().gles.hasMapBufferRange);
    ColoredQuadsScene scene(device);
    // The scene's vertex buffer is not a dynamic or streaming one, so the write is refused with
    // null.
    EXPECT_EQ(nullptr, device.BeginBufferWrite(scene.vertices, 0, 0));

    // The scene's vertices again, written through a mapping into a dynamic buffer.
    std::vector<UInt8> bytes(8 * 16);
    {
        // A second scene lends its vertices: 8 of 16 bytes each, 128 in all. It lives in its own
        // scope, so its objects are released before the first scene's buffer is written.
        ColoredQuadsScene source(device);
        const GLuint name = GetGLBufferName(source.vertices);
        GLWrapperGLES& gl = device.GetGL();
        void* mapped = gl.MapBufferRange(name, kGLBufferArray, 0, bytes.size(), GL_MAP_READ_BIT);
        ASSERT_NE(nullptr, mapped);
        std::memcpy(bytes.data(), mapped, bytes.size());
        // Unmapped before the buffer is used or deleted, since GL does not allow draws from a
        // buffer that is still mapped this way.
        gl.UnmapBuffer(name, kGLBufferArray);
    }
    // Allocating with null data leaves the old vertices behind, so the image can match only if the
    // bytes written through the mapping reach the buffer.
    device.UpdateBuffer(scene.vertices, kGfxBufferUsageDynamic, 0, bytes.size(), nullptr, 0);
    void* pointer = device.BeginBufferWrite(scene.vertices, 0, 0);
    ASSERT_NE(nullptr, pointer);
    std::memcpy(pointer, bytes.data(), bytes.size());
    device.EndBufferWrite(scene.vertices, bytes.size());
    scene.Draw();
    EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), scene.ExpectedPixels(), 16, 16, ImageTolerance{2, 0.0},
                            "gles-mapped-vertices"));
}

TEST_F(GfxDeviceGLESOnDriver, AWriteEndsAtTheRangeItWasHandedWhateverByteCountTheCallerGives)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    struct Case
    {
        bool mapping;
        size_t offset, size, claimed, counted;
    };
    // The counted bytes are the smaller of the range handed out and the count claimed at the end:
    // 5000 on a 64-byte range counts 64, 4096 on the whole buffer 1024, and 32 of 64 just 32. The
    // third row repeats the first without mapping.
    const Case cases[] = {
        {true, 256, 64, 5000, 64},
        {true, 0, 0, 4096, 1024}, // 0: the rest of the buffer
        {false, 256, 64, 5000, 64},
        {true, 100, 64, 32, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.mapping ? "mapped" : "shadow") << " at " << c.offset);
        GetGraphicsCaps().gles.hasMapBufferRange = c.mapping;
        GfxBuffer* buffer = device.CreateVertexBuffer();
        device.UpdateBuffer(buffer, kGfxBufferUsageDynamic, 0, 1024, nullptr, 0);
        device.ResetFrameStats();
        void* pointer = device.BeginBufferWrite(buffer, c.offset, c.size);
        ASSERT_NE(nullptr, pointer);
        // Fills the whole range that was handed out, also where fewer bytes are claimed
        // afterwards. For size 0 that is everything from the offset to the end of the 1024 bytes.
        std::memset(pointer, 5, c.size != 0 ? c.size : 1024 - c.offset);
        device.EndBufferWrite(buffer, c.claimed);
        // Flushing past the mapped range would raise a GL error, so this shows that the claimed
        // count was cut before it reached GL.
        EXPECT_EQ(GLenum(GL_NO_ERROR), device.GetGL().gl.glGetError());
        EXPECT_EQ(UInt32(c.counted), device.GetFrameStats().counters.vertexBufferUploadBytes);
        device.DeleteBuffer(buffer);
    }
}

// --- Vertex input ----------------------------------------------------------------------------------

TEST_F(GfxDeviceGLESOnDriver, AMeshWithPositionColourAndTwoUVsEnablesTheirLocationsAndDisablesTheRest)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    GpuProgramOutput output;
    const char* source = GfxDeviceGLESTestsDetail::kFourChannelProgram;
    GpuProgram* program = device.CreateGpuProgram(kShaderGpuProgramGLES3, source, std::strlen(source), output);
    ASSERT_TRUE(program != nullptr && program->IsSupported());
    GfxBuffer* vertices = device.CreateVertexBuffer();
    std::vector<UInt8> bytes(4 * 32, 0);
    device.UpdateBuffer(vertices, kGfxBufferUsageStatic, 0, bytes.size(), bytes.data(), 0);
    VertexDeclaration* declaration = device.GetVertexDeclaration(GfxDeviceGLESTestsDetail::FourChannelLayout());
    // Locations another mesh left on.
    GLWrapperGLES& gl = device.GetGL();
    const GLuint name = GetGLBufferName(vertices);
    // Location 2 lies between locations this program reads and 5 and 9 lie beyond them, so the
    // device has to switch off gaps as well as leftovers at the end.
    for (int location : {2, 5, 9})
        gl.SetVertexAttrib(location, name, kGLAttribFloat, 2, kChannelFormatFloat, 32, 0);

    const VertexStreamSource stream = {vertices, 32};
    SetVertexInputGLES(device, gl, *output.m_ChannelBindings, *static_cast<VertexDeclarationGLES*>(declaration),
                       &stream, 1, 0, -1);
    // Queries past the context's own limit would be GL errors, so the loop stops at the lower of
    // that limit and the wrapper's.
    const int attribs = std::min(GetGraphicsCaps().gles.maxVertexAttribs, int(kGLMaxVertexAttribs));
    for (int location = 0; location < attribs; ++location)
    {
        // Position is at 0, colour at 1 and the two coordinate sets at 3 and 4. Location 2 belongs
        // to the normal, which the program does not read.
        const bool expected = location == 0 || location == 1 || location == 3 || location == 4;
        EXPECT_EQ(expected ? 1 : 0, AttribEnabled(location)) << "location " << location;
    }

    // From first vertex 100 every pointer starts 100 strides further.
    SetVertexInputGLES(device, gl, *output.m_ChannelBindings, *static_cast<VertexDeclarationGLES*>(declaration),
                       &stream, 1, 100, -1);
    // 100 strides of 32 bytes are 3200, plus the channel offsets 0, 12, 16 and 24. The entry for
    // location 2 is a filler that is not looked at. Nothing is drawn, so it does not matter that
    // the buffer holds just four vertices.
    const intptr_t expectedOffsets[5] = {3200, 3212, 0, 3216, 3224};
    for (int location : {0, 1, 3, 4})
    {
        void* pointer = nullptr;
        gl.gl.glGetVertexAttribPointerv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(expectedOffsets[location], reinterpret_cast<intptr_t>(pointer)) << "location " << location;
    }
    device.DeleteBuffer(vertices);
    device.DestroyGpuProgram(program);
}

TEST_F(GfxDeviceGLESOnDriver, AChannelTheMeshLacksReadsTheDefaultStreamOnlyWhenAsked)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    GpuProgramOutput output;
    const char* source = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 n;\n"
                         "void main() { gl_Position = in_POSITION0; n = in_NORMAL0; }\n#endif\n"
                         "#ifdef FRAGMENT\nprecision mediump float;\nin vec3 n;\nout vec4 o;\n"
                         "void main() { o = vec4(n, 1.0); }\n#endif\n";
    GpuProgram* program = device.CreateGpuProgram(kShaderGpuProgramGLES3, source, std::strlen(source), output);
    ASSERT_TRUE(program != nullptr && program->IsSupported());
    GfxBuffer* vertices = device.CreateVertexBuffer();
    std::vector<UInt8> bytes(4 * 12, 0);
    device.UpdateBuffer(vertices, kGfxBufferUsageStatic, 0, bytes.size(), bytes.data(), 0);
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    // The normal has no stream of its own: stream 1 of a one-stream draw.
    layout.channels[kShaderChannelNormal] = ChannelInfo{1, 0, kChannelFormatColor, 4};
    const VertexDeclarationGLES& declaration =
        *static_cast<VertexDeclarationGLES*>(device.GetVertexDeclaration(layout));
    const VertexStreamSource stream = {vertices, 12};
    GLWrapperGLES& gl = device.GetGL();

    // The last argument decides what happens to the missing normal: 4 asks for a default stream,
    // and the -1 further down asks for none.
    SetVertexInputGLES(device, gl, *output.m_ChannelBindings, declaration, &stream, 1, 0, 4);
    EXPECT_EQ(1, AttribEnabled(2));
    GLint buffer = 0;
    gl.gl.glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    VertexStreamSource defaults = {};
    GetDefaultVertexStream(defaults, device, 1, 4);
    // The attribute must read from the device's default stream and not from the mesh's buffer, so
    // the GL names of the buffers are compared.
    EXPECT_EQ(GLint(GetGLBufferName(defaults.buffer)), buffer);

    SetVertexInputGLES(device, gl, *output.m_ChannelBindings, declaration, &stream, 1, 0, -1);
    // Without a default stream the location is switched off again, although the call before had
    // enabled it.
    EXPECT_EQ(0, AttribEnabled(2));
    device.DeleteBuffer(vertices);
    device.DestroyGpuProgram(program);
}

// --- Textures and render targets -------------------------------------------------------------------

TEST_F(GfxDeviceGLESOnDriver, ATextureIDThatWasNeverUploadedBindsNoTexture)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    const TextureID uploaded = UploadedTexture();
    const GfxTextureParam bind[2] = {{2, -1, uploaded}, {2, -1, device.CreateTextureID()}};
    device.SetTextures(kShaderFragment, 1, &bind[0]);
    // A texture is bound first, so the 0 that follows has to come from the second call.
    EXPECT_NE(0U, BoundTexture2D(2));
    device.SetTextures(kShaderFragment, 1, &bind[1]);
    EXPECT_EQ(0U, BoundTexture2D(2));
    // The wrapper records name 0, a known binding of no texture, which differs from the
    // kGLUnsetName it holds after a deletion.
    EXPECT_EQ(0U, device.GetState().GetTextureUnit(2).texture);
}

TEST_F(GfxDeviceGLESOnDriver, DeletingATextureBoundOnTwoUnitsResetsBothSoARecycledNameBindsAgain)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    const TextureID first = UploadedTexture();
    const GLuint firstName = FindTextureGLES(first)->texture;
    const GfxTextureParam bindFirst[2] = {{0, -1, first}, {3, -1, first}};
    device.SetTextures(kShaderFragment, 2, bindFirst);
    device.DeleteTexture(first);
    // GL unbinds a deleted texture and may hand its name out again. If the record still held, say,
    // name 7 and the next texture were also named 7, the bind would look redundant and be skipped,
    // leaving the unit empty.
    EXPECT_EQ(kGLUnsetName, device.GetState().GetTextureUnit(0).texture);
    EXPECT_EQ(kGLUnsetName, device.GetState().GetTextureUnit(3).texture);
    EXPECT_EQ(nullptr, FindTextureGLES(first));

    const TextureID second = UploadedTexture();
    const GLuint secondName = FindTextureGLES(second)->texture;
    const GfxTextureParam bindSecond[2] = {{0, -1, second}, {3, -1, second}};
    device.SetTextures(kShaderFragment, 2, bindSecond);
    EXPECT_EQ(secondName, BoundTexture2D(0));
    EXPECT_EQ(secondName, BoundTexture2D(3));
    (void)firstName; // whether GL recycles the name is its own choice; the binding must hold either way
}

TEST_F(GfxDeviceGLESOnDriver, TrilinearFilteringOfATextureWithoutMipsSamplesBilinear)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    const TextureID texture = UploadedTexture();
    device.SetTextureParams(texture, 2, kGLFilterTrilinear, 1, 0, 0.0F, false, 0, 2);
    GLint minFilter = 0;
    device.GetGL().gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // A texture with a single level is incomplete under a mipmapping filter and samples as black,
    // so the device has to ask GL for plain linear filtering.
    EXPECT_EQ(GL_LINEAR, minFilter);
    // The query above reads whichever texture is bound to the active unit, so this confirms that
    // it looked at the right one.
    EXPECT_EQ(FindTextureGLES(texture)->texture, BoundTexture2D(0));
}

TEST_F(GfxDeviceGLESOnDriver, UnregisteringANativeTextureForgetsItsIDButKeepsTheGLTexture)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    GLuint external = 0;
    // The texture is generated outside the device's own creation path, so its owner is the test
    // and not the device.
    device.GetGL().gl.glGenTextures(1, &external);
    const TextureID texture = device.CreateTextureID();
    device.RegisterNativeTexture(texture, external, 2);
    EXPECT_EQ(intptr_t(external), device.GetNativeTexturePointer(texture));
    GLCallCounter calls(device.GetGL().gl);
    device.UnregisterNativeTexture(texture);
    // Unregistering drops the device's entry and no more; deleting the GL texture is left to the
    // owner, which happens on the last line.
    EXPECT_EQ(0, calls.Count(kGLSlot_glDeleteTextures));
    EXPECT_EQ(0, device.GetNativeTexturePointer(texture));
    device.GetGL().gl.glDeleteTextures(1, &external);
}

TEST_F(GfxDeviceGLESOnDriver, RegionsOutsideTheTextureAreRefusedBeforeTheyReachGL)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    // 8 x 8 with two levels: 8 x 8 and 4 x 4.
    const TextureID texture = device.CreateTextureID();
    m_Textures.push_back(texture);
    // 8 * 8 * 4 = 256 bytes for level 0, followed directly by 4 * 4 * 4 = 64 bytes for level 1.
    const std::vector<UInt8> levels(8 * 8 * 4 + 4 * 4 * 4, 10);
    device.UploadTexture2D(texture, 2, levels.data(), levels.size(), 8, 8, kTexFormatRGBA32, 2, 0, 0, 0);
    const TextureID empty = device.CreateTextureID();
    struct Case
    {
        TextureID texture;
        int level, x, y, width, height;
        const char* error; // null: uploaded
    };
    // Regions may touch the edge but not cross it: 6 + 2 = 8 fits, 7 + 2 = 9 does not. Level 2
    // does not exist and counts as 0 x 0. With y at the largest int, y + height would overflow,
    // and the region must still be refused. The last texture never had pixels.
    const Case cases[] = {
        {texture, 0, 6, 6, 2, 2, nullptr},
        {texture, 1, 0, 0, 4, 4, nullptr},
        {texture, 0, 7, 7, 2, 2,
         "Cannot upload a 2x2 region at (7, 7) into mip level 0 of texture %d: the level is 8x8."},
        {texture, 1, 0, 0, 5, 4,
         "Cannot upload a 5x4 region at (0, 0) into mip level 1 of texture %d: the level is 4x4."},
        {texture, 2, 0, 0, 1, 1,
         "Cannot upload a 1x1 region at (0, 0) into mip level 2 of texture %d: the level is 0x0."},
        {texture, 0, -1, 0, 2, 2,
         "Cannot upload a 2x2 region at (-1, 0) into mip level 0 of texture %d: the level is 8x8."},
        {texture, 0, 0, 2147483647, 2, 2,
         "Cannot upload a 2x2 region at (0, 2147483647) into mip level 0 of texture %d: the level is 8x8."},
        {empty, 0, 0, 0, 1, 1, "Cannot upload a region into texture %d: it has no pixels yet."},
    };
    // Large enough for every region in the table, so no case can be refused for a lack of source
    // data.
    const std::vector<UInt8> region(8 * 8 * 4, 99);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " at " << c.x << ", " << c.y);
        LogCapture log;
        // The texture ID is not known until the test runs, so each expected message carries a %d
        // that is filled in here.
        if (c.error != nullptr)
            log.ExpectError(FormatString(c.error, c.texture));
        GLCallCounter calls(device.GetGL().gl);
        device.UploadTextureSubData2D(c.texture, region.data(), region.size(), c.level, c.x, c.y, c.width, c.height,
                                      kTexFormatRGBA32, 0);
        EXPECT_EQ(c.error == nullptr ? 1 : 0, calls.Count(kGLSlot_glTexSubImage2D));
        EXPECT_EQ(GLenum(GL_NO_ERROR), device.GetGL().gl.glGetError());
    }

    // Blocks sent as blocks are replaced whole: a region starts on a block and ends on one or on
    // the level's edge.
    const TextureID etc = device.CreateTextureID();
    m_Textures.push_back(etc);
    // ETC2 stores 4 x 4 blocks, so 10 x 10 pixels need 3 x 3 blocks, the last column and row of
    // them partly outside the image.
    const std::vector<UInt8> blocks(ComputeImageByteSize(10, 10, kTexFormatETC2_RGB), 0x5A);
    device.UploadTexture2D(etc, 2, blocks.data(), blocks.size(), 10, 10, kTexFormatETC2_RGB, 1, 0, 0, 0);
    // The 2 x 2 region at (8, 8) is no whole block but ends at 10, the edge of the level, so it is
    // accepted. The one at x = 2 starts inside a block, and the one 3 wide ends inside a block
    // without reaching the edge.
    const Case blockCases[] = {
        {etc, 0, 4, 4, 4, 4, nullptr},
        {etc, 0, 8, 8, 2, 2, nullptr}, // ends on the edge
        {etc, 0, 2, 0, 4, 4,
         "Cannot upload a 4x4 region at (2, 0) into texture %d of block format 45: it must lie on whole blocks."},
        {etc, 0, 0, 0, 3, 4,
         "Cannot upload a 3x4 region at (0, 0) into texture %d of block format 45: it must lie on whole blocks."},
    };
    for (const Case& c : blockCases)
    {
        SCOPED_TRACE(testing::Message() << "block region at " << c.x << ", " << c.y);
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(FormatString(c.error, c.texture));
        GLCallCounter calls(device.GetGL().gl);
        device.UploadTextureSubData2D(c.texture, blocks.data(), blocks.size(), c.level, c.x, c.y, c.width, c.height,
                                      kTexFormatETC2_RGB, 0);
        EXPECT_EQ(c.error == nullptr ? 1 : 0, calls.Count(kGLSlot_glCompressedTexSubImage2D));
        EXPECT_EQ(GLenum(GL_NO_ERROR), device.GetGL().gl.glGetError());
    }
}

TEST_F(GfxDeviceGLESOnDriver, TheTextureIDsThatMarkEmptyAndErasedSlotsCannotBeRegistered)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    for (TextureID reserved : {-1, -2, 0})
    {
        LogCapture log;
        log.ExpectError(FormatString("Cannot register a native texture under texture ID %d.", reserved));
        // The ID alone decides the refusal, so the GL name given here need not belong to an
        // existing texture.
        device.RegisterNativeTexture(reserved, 1234, 2);
        EXPECT_EQ(0, device.GetNativeTexturePointer(reserved));
        // Unregistering an ID that has no entry is called here as well and expects no further
        // error.
        device.UnregisterNativeTexture(reserved);
    }
}

TEST_F(GfxDeviceGLESOnDriver, TheSameTargetsAgainChangeNothingUnlessForced)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ColoredQuadsScene scene(device);
    scene.Draw();
    RenderSurfaceBase* color = scene.target.object;
    // The scene's draw has already set this target, so counting from zero here isolates the two
    // calls that follow.
    device.ResetFrameStats();
    color->loadAction = 2; // another load action: still the same target
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
    EXPECT_EQ(0U, device.GetFrameStats().counters.renderTargetChanges);
    EXPECT_EQ(RectInt({0, 0, 16, 16}),
              RectInt({0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight()}));
    // The same target with flag 0x10 added counts as a change, so it is the flag and not a
    // difference in the surfaces that forces it.
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0x10);
    EXPECT_EQ(1U, device.GetFrameStats().counters.renderTargetChanges);
}

TEST_F(GfxDeviceGLESOnDriver, AnAutoMipRenderTextureGetsItsMipsOnceWhenRenderingSwitchesAway)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ColoredQuadsScene scene(device);
    const TextureID texture = device.CreateTextureID();
    RenderSurfaceHandle mipped = device.CreateRenderColorSurface(texture, 16, 16, 1, 1, 2, device.GetDefaultRTFormat(),
                                                                 kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    RenderSurfaceBase* color = mipped.object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
    device.Clear(kGfxClearColor, ColorRGBA(0, 1, 0, 1), 1.0F, 0);
    // The clear alone makes the texture's lower levels out of date, so the surface is queued even
    // though nothing was drawn.
    EXPECT_EQ(1U, device.GetPendingMipSurfaceCount());
    GLCallCounter calls(device.GetGL().gl);
    scene.Draw(); // a draw into another target
    EXPECT_EQ(1, calls.Count(kGLSlot_glGenerateMipmap));
    EXPECT_EQ(0U, device.GetPendingMipSurfaceCount());
    // The surface has left the queue, so a second draw with no new rendering into the texture must
    // not generate the mips again.
    calls.Reset();
    scene.Draw();
    EXPECT_EQ(0, calls.Count(kGLSlot_glGenerateMipmap));
    device.DestroyRenderSurface(mipped);
}

TEST_F(GfxDeviceGLESOnDriver, AScreenshotReadsTheCurrentTargetAsRGBABottomRowFirst)
{
    MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    ColoredQuadsScene scene(device);
    scene.Draw();
    std::vector<UInt8> pixels(4 * 4 * 4);
    // The rectangle is off both the origin and the diagonal, so swapped x and y or a wrong row
    // order would read other pixels.
    ASSERT_TRUE(device.CaptureScreenshot(6, 10, 4, 4, pixels.data()));
    const std::vector<UInt8> expected = scene.ExpectedPixels();
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // Offset of the same pixel in the full 16-wide image: the screenshot's first pixel,
            // (6, 10), lies at (10 * 16 + 6) * 4 = 664.
            const size_t from = (size_t(10 + y) * 16 + size_t(6 + x)) * 4;
            EXPECT_EQ(0, std::memcmp(&expected[from], &pixels[(size_t(y) * 4 + size_t(x)) * 4], 4)) << x << " " << y;
        }
    }
    // An empty rectangle is reported as a failure.
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 0, 4, pixels.data()));
}

// --- Uniform blocks, the dynamic vertex buffer, many frames --------------------------------------

namespace GfxDeviceGLESTestsDetail
{
// The matrix is the block's sole member, so in the std140 layout it sits at offset 0 and takes 64
// bytes.
const char* const kUniformBlockProgram = "#version 300 es\n"
                                         "layout(std140) uniform PerDraw\n{\n    highp mat4 glstate_matrix_mvp;\n};\n"
                                         "#ifdef VERTEX\n"
                                         "in highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\nout lowp vec4 color;\n"
                                         "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; "
                                         "color = in_COLOR0; }\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "precision mediump float;\nin lowp vec4 color;\nout vec4 fragColor;\n"
                                         "void main() { fragColor = color; }\n"
                                         "#endif\n";

// Three floats and four colour bytes make 16 bytes without padding, the same stride that is passed
// to GetChunk and used by the scene's declaration.
struct QuadVertex
{
    float x, y, z;
    UInt8 color[4];
};

// The scene's two quads as four-vertex quads, left then right.
void WriteQuads(void* destination)
{
    const UInt8* left = ColoredQuadsScene::kLeftColor;
    const UInt8* right = ColoredQuadsScene::kRightColor;
    // The corners of each quad run around its outline, which is what the index pattern 0, 1, 2, 0,
    // 2, 3 relies on. The vertices at x = 0.5 appear in both quads because each quad has its own
    // colour.
    const QuadVertex quads[8] = {
        {0.0F, 0.0F, 0.0F, {left[0], left[1], left[2], left[3]}},
        {0.5F, 0.0F, 0.0F, {left[0], left[1], left[2], left[3]}},
        {0.5F, 0.75F, 0.0F, {left[0], left[1], left[2], left[3]}},
        {0.0F, 0.75F, 0.0F, {left[0], left[1], left[2], left[3]}},
        {0.5F, 0.0F, 0.0F, {right[0], right[1], right[2], right[3]}},
        {1.0F, 0.0F, 0.0F, {right[0], right[1], right[2], right[3]}},
        {1.0F, 0.75F, 0.0F, {right[0], right[1], right[2], right[3]}},
        {0.5F, 0.75F, 0.0F, {right[0], right[1], right[2], right[3]}},
    };
    // The destination needs room for 8 * 16 = 128 bytes.
    std::memcpy(destination, quads, sizeof(quads));
}
} // namespace GfxDeviceGLESTestsDetail

TEST_F(GfxDeviceGLESOnDriver, PerDrawMatricesInAUniformBlockReachTheDrawThroughTheDevicesUniformBuffers)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ASSERT_TRUE(GetGraphicsCaps().gles.hasUniformBuffers);
    ColoredQuadsScene scene(device, 16, GfxDeviceGLESTestsDetail::kUniformBlockProgram);
    ASSERT_TRUE(scene.program != nullptr && scene.program->IsSupported());
    const BuiltinMatrixParamBinding& mvp = scene.output.GetParameters().GetBuiltinMatrixBindings()[kShaderMatMVP];
    // For a matrix in a block, the location is its offset inside the block, and the non-zero
    // constantBuffer tells it apart from a plain uniform at location 0.
    EXPECT_EQ(0, mvp.location);
    EXPECT_NE(0, mvp.constantBuffer);
    GLCallCounter calls(device.GetGL().gl);
    scene.Draw();
    // No matrix is sent as a plain uniform, so the correct image below can only have got its
    // matrix through a buffer.
    EXPECT_EQ(0, calls.Count(kGLSlot_glUniformMatrix4fv));
    EXPECT_TRUE(
        ImagesMatch(scene.ReadTarget(), scene.ExpectedPixels(), 16, 16, ImageTolerance{2, 0.0}, "gles-uniform-block"));
}

TEST_F(GfxDeviceGLESOnDriver, TheDynamicVertexBufferDrawsChunksOfTrianglesAndOfQuads)
{
    MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    ColoredQuadsScene scene(device);
    ASSERT_TRUE(scene.program != nullptr);
    DynamicVBO& vbo = device.GetDynamicVBO();
    const VertexInputBindings& bindings = *scene.output.m_ChannelBindings;
    struct Case
    {
        GfxPrimitiveType topology;
        UInt32 indexCount;
    };
    // The triangles bring their own 12 indices. The quads pass none and leave it to the vertex
    // buffer to turn four vertices each into triangles, so both cases must give the same image.
    for (const Case& c : {Case{kPrimitiveTriangles, 12}, Case{kPrimitiveQuads, 0}})
    {
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(16, 8, c.indexCount, c.topology, &chunk));
        GfxDeviceGLESTestsDetail::WriteQuads(chunk.vertexData);
        const UInt16 indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        if (c.indexCount != 0)
            std::memcpy(chunk.indexData, indices, sizeof(indices));
        // The chunk is released with the counts really written before it is drawn. Its memory must
        // not be written to after this point.
        vbo.ReleaseChunk(chunk, 8, c.indexCount);
        scene.Bind();
        scene.SetMatrices();
        vbo.DrawChunk(chunk, bindings, bindings.channelMask, scene.declaration, nullptr, 0);
        EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), scene.ExpectedPixels(), 16, 16, ImageTolerance{2, 0.0},
                                c.topology == kPrimitiveQuads ? "gles-dynamic-quads" : "gles-dynamic-triangles"));
    }
}

TEST_F(GfxDeviceGLESOnDriver, ManyFramesOfDynamicGeometryReuseTheirGLBuffers)
{
    GfxDeviceGLES& gles = MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    ColoredQuadsScene scene(device);
    ASSERT_TRUE(scene.program != nullptr);
    DynamicVBO& vbo = device.GetDynamicVBO();
    const VertexInputBindings& bindings = *scene.output.m_ChannelBindings;
    GLCallCounter calls(gles.GetGL().gl);
    int liveAfterFirstFrames = 0;
    // 300 frames of 3 chunks are 900 writes, enough for a buffer leaked per frame or per draw to
    // show up in the count.
    for (int frame = 0; frame < 300; ++frame)
    {
        device.BeginFrame();
        for (int draw = 0; draw < 3; ++draw)
        {
            DynamicVBOChunkHandle chunk;
            ASSERT_TRUE(vbo.GetChunk(16, 8, 0, kPrimitiveQuads, &chunk));
            GfxDeviceGLESTestsDetail::WriteQuads(chunk.vertexData);
            vbo.ReleaseChunk(chunk, 8, 0);
            scene.Bind();
            scene.SetMatrices();
            vbo.DrawChunk(chunk, bindings, bindings.channelMask, scene.declaration, nullptr, 0);
        }
        device.EndFrame();
        // The GPU keeps up (as it must when frames are presented at a steady rate): the buffers
        // of finished frames come back for the next ones instead of new ones being made.
        device.FinishRendering();
        // Moves on to the next frame number after the GPU has finished, so the buffers used in
        // this frame can be taken again.
        device.DynamicVBOFrameUpdate(int(DynamicVBO::AdvanceFrame()));
        // The first 21 frames give the pool time to reach its working size, and the count at that
        // point becomes the limit for the rest. Both readings come from the same counter, so
        // objects made before it cancel out.
        if (frame == 20)
            liveAfterFirstFrames = calls.LiveObjects(GLCallCounter::kBuffer);
    }
    // The OpenGL ES device's buffers (another device draws from its own).
    if (m_Metal == nullptr)
    {
        EXPECT_LE(calls.LiveObjects(GLCallCounter::kBuffer), liveAfterFirstFrames);
        // The GPU finished the last frame before the final update, so no buffer may still be
        // waiting for it.
        EXPECT_EQ(0U, DataBufferPoolGLES::Get().GetWaitingCount());
    }
    EXPECT_TRUE(
        ImagesMatch(scene.ReadTarget(), scene.ExpectedPixels(), 16, 16, ImageTolerance{2, 0.0}, "gles-many-frames"));
}

TEST_F(GfxDeviceGLESOnDriver, WithoutAGLSLProgramForTheVertexStageNoProgramIsCurrent)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ColoredQuadsScene scene(device);
    scene.Bind();
    // The scene's program covers the vertex and fragment stages; checking this first shows that
    // the later results come from the empty set of programs.
    EXPECT_TRUE(device.IsShaderActive(kShaderVertex));
    EXPECT_TRUE(device.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(device.IsShaderActive(kShaderGeometry));

    ShaderPassPrograms none;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    ShaderPropertySheet properties(kMemTempAlloc);
    device.SetShadersThreadable(none, parameters, properties);
    EXPECT_EQ(nullptr, device.GetCurrentProgram());
    EXPECT_FALSE(device.IsShaderActive(kShaderVertex));
    GLCallCounter calls(device.GetGL().gl);
    properties.SetVector(AssignShaderPropertyNameID("_Tint"), Vector4f(1, 1, 1, 1));
    device.SetShaderPropertiesCopied(properties);
    // With no current program there is no uniform to receive the vector, so setting the property
    // must not reach GL at all.
    EXPECT_EQ(0, calls.Total());

    // A program destroyed while current leaves none current.
    scene.Bind();
    EXPECT_EQ(scene.program, static_cast<GpuProgram*>(device.GetCurrentProgram()));
    // The scene's pointer is cleared afterwards so that it does not hold on to a destroyed
    // program.
    device.DestroyGpuProgram(scene.program);
    scene.program = nullptr;
    EXPECT_EQ(nullptr, device.GetCurrentProgram());
}

/*
 * Runs the state cache against a real driver and checks both sides of it: which GL calls go out,
 * and what GL reports afterwards. The tests start from a wrapper made by InitWrapper, drive its
 * setters, and compare the names gathered by a GLCallCounter or values queried from the driver.
 * Calls made through the inner entry-point table bypass the cache. Tests use that to disturb or
 * inspect GL, and have to put back what the cache believes, or reset, before relying on the
 * wrapper again.
 */
#include "Runtime/GfxDeviceGLES/GLContextTableGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"

#include <gtest/gtest.h>

#include <functional>

namespace GLStateCacheTestsDetail
{
// Entry-point names in the order they were called, so comparing two lists checks order as well as
// number.
typedef std::vector<std::string> Calls;

class GLStateCacheOnDriver : public GLESContextTest
{
protected:
    // A real buffer object for attribute and index tests.
    GLuint MakeBuffer(GLWrapperGLES& gl)
    {
        // Made with direct GL calls, which the cache does not see. The caller owns the name and
        // has to delete it.
        GLuint buffer = 0;
        gl.gl.glGenBuffers(1, &buffer);
        gl.gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const float data[16] = {};
        gl.gl.glBufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
        // Leaves the array target at 0, which is what the cache holds after a reset. Another value
        // here would make a later bind through the wrapper look redundant or needed when it is
        // not.
        gl.gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        return buffer;
    }

    // Asks the driver, so it also notices a capability whose cached bit is wrong.
    bool IsOn(GLWrapperGLES& gl, GLenum capability) { return gl.gl.glIsEnabled(capability) == GL_TRUE; }
};

// Builds a device state from a description in which just the enable and the front function are
// set; the rest keeps its defaults. Callers hold the result in a local, because SetStencilState
// remembers its address.
DeviceStencilStateGLES MakeStencil(bool enable, int function)
{
    GfxStencilState description;
    description.stencilEnable = enable ? 1 : 0;
    description.stencilFuncFront = UInt8(function);
    DeviceStencilStateGLES state;
    TranslateStencilState(description, state);
    return state;
}
} // namespace GLStateCacheTestsDetail
using GLStateCacheTestsDetail::Calls;
using GLStateCacheTestsDetail::GLStateCacheOnDriver;

// Repeats the defaults of ResetState through the setters. A default that was sent to GL but not
// recorded, or recorded differently, would show up as an extra name in the list.
TEST_F(GLStateCacheOnDriver, AfterAResetSettingTheSameStateAgainMakesNoGLCall)
{
    GLWrapperGLES& gl = InitWrapper(4);
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLCallCounter calls(gl.gl);
    gl.Disable(kGLCapDepthTest);
    gl.Disable(kGLCapBlend);
    gl.Disable(kGLCapStencilTest);
    gl.Disable(kGLCapScissorTest);
    // Sends nothing whether or not the driver has this capability: the reset either disables it or
    // leaves its bit clear.
    gl.Disable(kGLCapFramebufferSRGB);
    gl.Enable(kGLCapDither);
    gl.Enable(kGLCapCullFace);
    gl.SetCullMode(2);
    gl.UseProgram(0, false);
    gl.BindFramebuffer(0, 0);
    gl.BindFramebuffer(1, 0);
    gl.BindVertexArray(0);
    gl.SetActiveUnit(0);
    gl.BindTexture(0, 2);
    gl.BindTexture(0, 4); // the dimension is not compared
    for (int unit = 0; unit < caps.maxTextureUnits; ++unit)
        gl.BindSampler(unit, 0);
    gl.BindElementArrayBuffer(0);
    gl.BindDrawIndirectBuffer(0);
    for (int point = 0; point < caps.gles.maxUniformBufferBindings; ++point)
        gl.BindUniformBuffer(point, 0);
    gl.BindTransformFeedbackBuffer(0, 0);
    // The highest binding point checks the upper end of the reset loop.
    gl.BindStorageBuffer(caps.gles.maxShaderStorageBufferBindings - 1, 0);
    gl.BindAtomicCounterBuffer(0, 0);
    // This may run past the driver's own attribute limit. The enable mask is 0, so the calls
    // return before reaching GL.
    for (int index = 0; index < kGLMaxVertexAttribs; ++index)
        gl.DisableVertexAttrib(index);
    gl.SetPolygonMode(true); // only desktop levels have polygon modes
    // A clear without bits returns before it sends the red colour.
    gl.Clear(0, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    EXPECT_EQ(Calls(), calls.Names());
}

// Each setter runs twice: the first run must send exactly the listed calls, the second none. The
// cases share one wrapper, so their order matters.
TEST_F(GLStateCacheOnDriver, AChangedValueIsSentOnceAndRepeatingItSendsNothing)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLuint buffer = MakeBuffer(gl);
    struct Case
    {
        const char* what;
        std::function<void()> set;
        Calls first;
    };
    // The cull cases form a chain. The reset leaves back faces culled, so mode 1 needs just
    // glCullFace; mode 0 then disables, and mode 2 has to send both the face and the enable. The
    // last two cases set what the reset already set, so even their first run is silent.
    const Case cases[] = {
        {"enable blend", [&] { gl.Enable(kGLCapBlend); }, {"glEnable"}},
        {"cull front: the cull-face enable is already cached", [&] { gl.SetCullMode(1); }, {"glCullFace"}},
        {"cull off", [&] { gl.SetCullMode(0); }, {"glDisable"}},
        {"cull back again", [&] { gl.SetCullMode(2); }, {"glCullFace", "glEnable"}},
        {"active unit", [&] { gl.SetActiveUnit(3); }, {"glActiveTexture"}},
        {"element array", [&] { gl.BindElementArrayBuffer(buffer); }, {"glBindBuffer"}},
        {"uniform point", [&] { gl.BindUniformBuffer(2, buffer); }, {"glBindBufferBase"}},
        {"patch vertices", [&] { gl.SetPatchVertices(3); }, {"glPatchParameteri"}},
        {"vertex array", [&] { gl.BindVertexArray(0); }, {}},
        {"framebuffer", [&] { gl.BindFramebuffer(0, 0); }, {}},
    };
    for (const Case& c : cases)
    {
        GLCallCounter calls(gl.gl);
        c.set();
        EXPECT_EQ(c.first, calls.Names()) << c.what;
        calls.Reset();
        c.set();
        EXPECT_EQ(Calls(), calls.Names()) << c.what << " repeated";
    }
    // Unbound through the wrapper before the direct delete. GL drops a deleted buffer from its
    // bindings without telling the cache, which would go on holding the dead name.
    gl.BindElementArrayBuffer(0);
    gl.BindUniformBuffer(2, 0);
    gl.gl.glDeleteBuffers(1, &buffer);
}

// Checks the calls per bit and then reads back a pixel to see that the clear reached the target.
TEST_F(GLStateCacheOnDriver, ClearSendsOnlyTheValuesOfItsBitsAndWritesThePixels)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLESOffscreenTarget target(gl, 4, 4);
    ASSERT_TRUE(target.IsComplete());
    GLCallCounter calls(gl.gl);
    gl.Clear(0, ColorRGBA(1, 1, 1, 1), 1.0F, 0);
    EXPECT_EQ(0, calls.Total());
    gl.Clear(GL_COLOR_BUFFER_BIT, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    EXPECT_EQ((Calls{"glClearColor", "glClear"}), calls.Names());
    calls.Reset();
    gl.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, ColorRGBA(), 0.5F, 3);
    EXPECT_EQ((Calls{"glClearDepthf", "glClearStencil", "glClear"}), calls.Names());
    // The far corner of the 4 by 4 target is still red, so the depth and stencil clear left the
    // colour alone.
    EXPECT_EQ((std::vector<UInt8>{255, 0, 0, 255}), target.ReadPixel(3, 3));
}

// Covers the comparison by object and reference, which does not depend on the cache being valid,
// and the way the reset makes it start afresh.
TEST_F(GLStateCacheOnDriver, AfterAResetTheFirstStencilStateIsAppliedEvenWhenItRepeatsTheLastOne)
{
    GLWrapperGLES& gl = InitWrapper(4);
    const DeviceStencilStateGLES off = GLStateCacheTestsDetail::MakeStencil(false, 8);
    const DeviceStencilStateGLES equal = GLStateCacheTestsDetail::MakeStencil(true, 3);
    GLCallCounter calls(gl.gl);
    gl.SetStencilState(&off, 0);
    // Five calls make up a full stencil update: function and operation for the front, the same for
    // the back, then the write mask. An enable or disable is added only when the test changes
    // state.
    const Calls applied = {"glStencilFuncSeparate", "glStencilOpSeparate", "glStencilFuncSeparate",
                           "glStencilOpSeparate", "glStencilMask"};
    EXPECT_EQ(applied, calls.Names()) << "the stencil test is already off";
    calls.Reset();
    gl.SetStencilState(&off, 0);
    EXPECT_EQ(0, calls.Total());
    gl.SetStencilState(&off, 7);
    EXPECT_EQ(5, calls.Total()) << "another reference";
    calls.Reset();
    gl.SetStencilState(&equal, 7);
    // The step from off to on puts the enable first. The queries that follow read the front face:
    // function 3 arrives as GL_EQUAL, with reference 7.
    EXPECT_EQ("glEnable", calls.Names().front());
    EXPECT_EQ(GL_EQUAL, gl.GetInteger(GL_STENCIL_FUNC));
    EXPECT_EQ(7, gl.GetInteger(GL_STENCIL_REF));

    // The reset turns the test off and forgets the object. Passing the same object and reference
    // again therefore costs six calls, the enable plus the five above.
    gl.ResetState(nullptr);
    calls.Reset();
    gl.SetStencilState(&equal, 7);
    EXPECT_EQ(6, calls.Total());
    EXPECT_TRUE(IsOn(gl, GL_STENCIL_TEST));
}

// The expected names follow the order of the draws. Between them the calls cover one and several
// instances, with and without a base vertex, and then the fallbacks.
TEST_F(GLStateCacheOnDriver, DrawsChooseTheirEntryPointByInstancesAndBaseVertexSupport)
{
    GLWrapperGLES& gl = InitWrapper(4);
    // The draws are not sent to the driver: only which entry point is chosen matters here.
    gl.gl.glDrawArrays = [](GLenum, GLint, GLsizei) {};
    // Lambdas without captures convert to plain function pointers, so their parameters must match
    // those of the entry point they replace.
    gl.gl.glDrawArraysInstanced = [](GLenum, GLint, GLsizei, GLsizei) {};
    gl.gl.glDrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
    gl.gl.glDrawElementsInstanced = [](GLenum, GLsizei, GLenum, const void*, GLsizei) {};
    gl.gl.glDrawElementsBaseVertex = [](GLenum, GLsizei, GLenum, const void*, GLint) {};
    gl.gl.glDrawElementsInstancedBaseVertex = [](GLenum, GLsizei, GLenum, const void*, GLsizei, GLint) {};
    GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_TRUE(caps.hasInstancing);
    ASSERT_TRUE(caps.gles.hasDrawBaseVertex);
    GLCallCounter calls(gl.gl);
    gl.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    gl.DrawArrays(kPrimitiveTriangles, 0, 3, 2);
    gl.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    gl.DrawElements(kPrimitiveTriangles, 0, 3, 5, 1);
    gl.DrawElements(kPrimitiveTriangles, 0, 3, 5, 4);
    // The wrapper reads the capabilities at each draw, so clearing the flags takes effect at once.
    // The same draws of 2 and 4 instances now fall back to glDrawArrays and glDrawElements.
    caps.hasInstancing = false;
    caps.gles.hasDrawBaseVertex = false;
    gl.DrawArrays(kPrimitiveTriangles, 0, 3, 2);
    gl.DrawElements(kPrimitiveTriangles, 0, 3, 5, 4);
    EXPECT_EQ((Calls{"glDrawArrays", "glDrawArraysInstanced", "glDrawElements", "glDrawElementsBaseVertex",
                     "glDrawElementsInstancedBaseVertex", "glDrawArrays", "glDrawElements"}),
              calls.Names());
}

// Follows attribute 2 through a first use, a repeat and changed layouts, then adds attribute 3
// from the same buffer.
TEST_F(GLStateCacheOnDriver, AVertexAttributeIsSentOnlyWhenItsRecordChanges)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLuint buffer = MakeBuffer(gl);
    GLCallCounter calls(gl.gl);
    gl.SetVertexAttrib(2, buffer, kGLAttribFloat, 3, kChannelFormatFloat, 12, 0);
    EXPECT_EQ((Calls{"glEnableVertexAttribArray", "glBindBuffer", "glVertexAttribPointer"}), calls.Names());
    calls.Reset();
    gl.SetVertexAttrib(2, buffer, kGLAttribFloat, 3, kChannelFormatFloat, 12, 0);
    EXPECT_EQ(0, calls.Total());
    // The stride goes from 12 to 16 while the buffer stays the same, so neither the enable nor the
    // buffer bind is repeated.
    gl.SetVertexAttrib(2, buffer, kGLAttribFloat, 3, kChannelFormatFloat, 16, 0);
    EXPECT_EQ((Calls{"glVertexAttribPointer"}), calls.Names()) << "only the stride changed";
    calls.Reset();
    // The four colour bytes sit at offset 12, behind three floats, which fills the stride of 16.
    gl.SetVertexAttrib(2, buffer, kGLAttribNormalized, 4, kChannelFormatColor, 16, 12);
    gl.SetVertexAttrib(3, buffer, kGLAttribInteger, 1, kChannelFormatUInt32, 4, 0);
    EXPECT_EQ((Calls{"glVertexAttribPointer", "glEnableVertexAttribArray", "glVertexAttribIPointer"}), calls.Names());
    GLint normalized = 0, type = 0;
    // Read from the driver to show that the normalized flag and the byte type really arrived, not
    // just that a call was made.
    gl.gl.glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    gl.gl.glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    EXPECT_EQ(GL_TRUE, normalized);
    EXPECT_EQ(GL_UNSIGNED_BYTE, type);
    calls.Reset();
    gl.DisableVertexAttrib(3);
    gl.DisableVertexAttrib(3);
    EXPECT_EQ((Calls{"glDisableVertexAttribArray"}), calls.Names());
    // The reset binds buffer 0 and clears the attribute records, so the cache does not keep the
    // name deleted next.
    gl.ResetState(nullptr);
    gl.gl.glDeleteBuffers(1, &buffer);
}

// Alters GL directly while the cache still believes in the old defaults. A reset that trusted its
// cache would skip these values and fail the checks below.
TEST_F(GLStateCacheOnDriver, ResetBringsGLToTheKnownDefaultsWhateverWasSetBehindTheCache)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLEntryPointsGLES& api = gl.gl;
    api.glEnable(GL_DEPTH_TEST);
    api.glEnable(GL_BLEND);
    api.glDisable(GL_CULL_FACE);
    api.glFrontFace(GL_CCW);
    api.glDepthMask(GL_TRUE);
    api.glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    // The texture is bound on unit 5, away from the unit the reset leaves active, so the reset has
    // to walk the units to remove it.
    api.glActiveTexture(GL_TEXTURE5);
    api.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    api.glBindTexture(GL_TEXTURE_2D, texture);

    gl.ResetState(nullptr);
    EXPECT_TRUE(gl.IsCacheValid());
    EXPECT_FALSE(IsOn(gl, GL_DEPTH_TEST));
    EXPECT_FALSE(IsOn(gl, GL_BLEND));
    EXPECT_FALSE(IsOn(gl, GL_STENCIL_TEST));
    EXPECT_FALSE(IsOn(gl, GL_SCISSOR_TEST));
    EXPECT_TRUE(IsOn(gl, GL_DITHER));
    EXPECT_TRUE(IsOn(gl, GL_CULL_FACE));
    EXPECT_EQ(GL_BACK, gl.GetInteger(GL_CULL_FACE_MODE));
    EXPECT_EQ(GL_CW, gl.GetInteger(GL_FRONT_FACE));
    EXPECT_EQ(GL_NEVER, gl.GetInteger(GL_DEPTH_FUNC));
    EXPECT_EQ(GL_FALSE, gl.GetInteger(GL_DEPTH_WRITEMASK));
    EXPECT_EQ(GL_FUNC_ADD, gl.GetInteger(GL_BLEND_EQUATION_RGB));
    EXPECT_EQ(GL_ONE, gl.GetInteger(GL_BLEND_SRC_RGB));
    EXPECT_EQ(GL_ZERO, gl.GetInteger(GL_BLEND_DST_ALPHA));
    EXPECT_EQ(255, gl.GetInteger(GL_STENCIL_WRITEMASK));
    EXPECT_EQ(GL_ALWAYS, gl.GetInteger(GL_STENCIL_BACK_FUNC));
    EXPECT_EQ(0, gl.GetInteger(GL_CURRENT_PROGRAM));
    EXPECT_EQ(0, gl.GetInteger(GL_FRAMEBUFFER_BINDING));
    EXPECT_EQ(GL_TEXTURE0, gl.GetInteger(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(1, gl.GetInteger(GL_UNPACK_ALIGNMENT));
    EXPECT_EQ(1, gl.GetInteger(GL_PACK_ALIGNMENT));
    EXPECT_EQ(0, gl.GetInteger(GL_ARRAY_BUFFER_BINDING));
    // Selects unit 5 directly to look at its binding. Unit 0 is selected again afterwards because
    // the cache still counts it as active.
    api.glActiveTexture(GL_TEXTURE5);
    EXPECT_EQ(0, gl.GetInteger(GL_TEXTURE_BINDING_2D)) << "every unit's 2D binding is 0";
    api.glActiveTexture(GL_TEXTURE0);
    api.glDeleteTextures(1, &texture);
}

// A repeated bind must leave the matrix bits alone, and a real change must set all three, 1 + 2 +
// 4 = 7.
TEST_F(GLStateCacheOnDriver, TheElementArrayBindingMarksTheDevicesMatricesOnlyWhenItChanges)
{
    GLWrapperGLES& gl = InitWrapper(4);
    UInt32 bits = 0;
    gl.SetMatrixChangeBits(&bits);
    gl.BindElementArrayBuffer(0);
    EXPECT_EQ(0u, bits);
    GLuint buffer = MakeBuffer(gl);
    gl.BindElementArrayBuffer(buffer);
    EXPECT_EQ(7u, bits);
    gl.BindElementArrayBuffer(0);
    // The wrapper holds the address of a local variable, so it is detached before that variable
    // goes out of scope.
    gl.SetMatrixChangeBits(nullptr);
    gl.gl.glDeleteBuffers(1, &buffer);
}

// Switches between two contexts and resets, and expects a single vertex array to be created along
// the way.
TEST_F(GLStateCacheOnDriver, EachContextKeepsOneDefaultVertexArrayThatTheResetBinds)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLContextTableGLES contexts;
    GLCallCounter calls(gl.gl);
    // The reference is read again after the second context has been made current, so the test
    // relies on records not moving when the table grows.
    GLContextRecordGLES& record = contexts.MakeCurrent(gl, m_Context->Handle());
    ASSERT_NE(0u, record.defaultVertexArray);
    EXPECT_EQ(GLint(record.defaultVertexArray), gl.GetInteger(GL_VERTEX_ARRAY_BINDING));
    contexts.MakeCurrent(gl, reinterpret_cast<void*>(1)); // the main context
    contexts.MakeCurrent(gl, m_Context->Handle());
    gl.ResetState(&contexts);
    EXPECT_EQ(1, calls.Created(GLCallCounter::kVertexArray));
    EXPECT_EQ(GLint(record.defaultVertexArray), gl.GetInteger(GL_VERTEX_ARRAY_BINDING));
    contexts.Destroy(gl);
    EXPECT_EQ(0, calls.LiveObjects());
    // The default vertex array has just been deleted with the table, so the wrapper is brought
    // back to vertex array 0.
    gl.ResetState(nullptr);
}

// The texture sits on units 0 and 5 while unit 3 is active, so the delete has to visit other units
// and come back.
TEST_F(GLStateCacheOnDriver, DeletingATextureUnbindsItFromEveryUnitAndKeepsTheActiveUnit)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLuint texture = gl.CreateTexture(2, 3, 1, 4, 4, 1);
    gl.BindTextureOnUnit(5, texture, 2);
    gl.BindTextureOnUnit(0, texture, 2);
    gl.SetActiveUnit(3);
    gl.DeleteTexture(texture);
    // A deleted name is replaced by the unset marker, while a name of 0 stays 0, as the end of the
    // test shows.
    EXPECT_EQ(kGLUnsetName, texture);
    EXPECT_EQ(0u, gl.GetBoundTexture(0));
    EXPECT_EQ(0u, gl.GetBoundTexture(5));
    EXPECT_EQ(3, gl.GetActiveUnit());
    EXPECT_EQ(GL_TEXTURE3, gl.GetInteger(GL_ACTIVE_TEXTURE));
    gl.gl.glActiveTexture(GL_TEXTURE5);
    EXPECT_EQ(0, gl.GetInteger(GL_TEXTURE_BINDING_2D));
    // Puts the driver back on unit 3, which the cache still holds as active.
    gl.gl.glActiveTexture(GL_TEXTURE3);
    GLuint none = 0;
    gl.DeleteTexture(none);
    EXPECT_EQ(0u, none);
}

// A texture of 256 by 256 has 9 mip levels, down to 1 by 1. ETC2 works in blocks of 4 by 4, and
// 256 >> 6 is 4, so the levels from 256 down to 4 remain: 7 of them.
TEST_F(GLStateCacheOnDriver, TextureStorageKeepsMipLevelsAboveTheFormatsSmallestBlock)
{
    GLWrapperGLES& gl = InitWrapper(4);
    ASSERT_TRUE(GetGraphicsCaps().supportsTextureFormat[45]);
    const int etc2Row = 51;
    GLuint texture = gl.CreateTextureName();
    EXPECT_EQ(7, gl.CreateTextureStorage(texture, 2, etc2Row, 9, 256, 256, 1));
    gl.BindTexture(texture, 2);
    // GL returns the number through a pointer, and the lambda turns it into a value the macro can
    // compare. The query reads the texture bound just before.
    EXPECT_EQ(7, [&] {
        GLint levels = 0;
        gl.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
        return levels;
    }());
    gl.BindTexture(0, 2);
    {
        GLCallCounter calls(gl.gl);
        // Storage that exists already is left as it is; the count is still adjusted.
        EXPECT_EQ(7, gl.CreateTextureStorage(texture, 2, etc2Row, 9, 256, 256, 1));
        // Immutable storage cannot be specified twice; GL would reject a second glTexStorage2D on
        // this texture.
        EXPECT_EQ(0, calls.Count(kGLSlot_glTexStorage2D));
        EXPECT_EQ(1, gl.CreateTextureStorage(texture, 2, etc2Row, 2, 256, 256, 1)) << "fewer than the block needs";
    }
    gl.DeleteTexture(texture);
}

// The second argument names the framebuffer to bind when the deleted one is current.
TEST_F(GLStateCacheOnDriver, DeletingTheBoundFramebufferBindsTheReplacementOr0)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLuint first = gl.CreateFramebuffer();
    GLuint second = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, first);
    // Naming the deleted framebuffer as its own replacement must end at 0, not at a dead name.
    gl.DeleteFramebuffer(first, first);
    EXPECT_EQ(kGLUnsetName, first);
    EXPECT_EQ(0, gl.GetInteger(GL_FRAMEBUFFER_BINDING));
    GLuint third = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, third);
    gl.DeleteFramebuffer(third, second);
    EXPECT_EQ(GLint(second), gl.GetInteger(GL_FRAMEBUFFER_BINDING));
    EXPECT_EQ(second, gl.GetFramebufferBinding(1)) << "one target for both on this driver";
    gl.DeleteFramebuffer(second, 0);
    EXPECT_EQ(0, gl.GetInteger(GL_FRAMEBUFFER_BINDING));
}

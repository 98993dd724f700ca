/*
 * Compiles, links, draws with and deletes shaders and programs on a real driver, and checks the
 * messages and GL calls this leads to. Failures come from sources that are really broken, or from
 * query functions put into the wrapper's table that claim a failure without a log. A call counter
 * on the same table shows which calls were sent and whether created objects were deleted, and a
 * log capture collects the messages.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GLShadersTestsDetail
{
typedef std::vector<std::string> Calls;

// The tint output has to match the fragment source's input in name and type. Its constant green is
// what the drawing test later reads back.
const char* const kVertexSource =
    "#version 300 es\n"
    "in vec2 position;\n"
    "out vec3 tint;\n"
    "void main() { tint = vec3(0.0, 1.0, 0.0); gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kFragmentSource = "#version 300 es\n"
                                    "precision mediump float;\n"
                                    "in vec3 tint;\n"
                                    "out vec4 color;\n"
                                    "void main() { color = vec4(tint, 1.0); }\n";
// Reads a variable of another type than the vertex stage writes: compiles, but does not link.
const char* const kMismatchedFragmentSource = "#version 300 es\n"
                                              "precision mediump float;\n"
                                              "in vec4 tint;\n"
                                              "out vec4 color;\n"
                                              "void main() { color = tint; }\n";
// The undeclared name makes the compile fail, and it is distinctive enough to be searched for in
// the driver's log.
const char* const kBrokenFragmentSource = "#version 300 es\n"
                                          "precision mediump float;\n"
                                          "out vec4 color;\n"
                                          "void main() { color = notDeclaredAnywhere; }\n";

// Query entries that answer as a driver without logs would; the shader or program is real.
GLint s_SourceLength = 0;
// Answers 0 for the compile status, so even a good shader counts as failed, and 0 for the log
// length, which selects the message for a missing log.
void GL_APIENTRY ShaderivWithoutLog(GLuint, GLenum name, GLint* value)
{
    *value = name == GL_SHADER_SOURCE_LENGTH ? s_SourceLength : 0;
}
// The log length of 12 leads CheckShader past the missing-log message, and the source length of 0
// then stops it before anything is printed.
void GL_APIENTRY ShaderivWithLogWithoutSource(GLuint, GLenum name, GLint* value)
{
    *value = name == GL_INFO_LOG_LENGTH ? 12 : 0;
}
// Zero serves as both answers CheckProgram asks for: link failed, and no log.
void GL_APIENTRY ProgramivWithoutLog(GLuint, GLenum, GLint* value)
{
    *value = 0;
}

class GLShadersOnDriver : public GLESContextTest
{
protected:
    // The check does not stop the test: after a failed compile the caller gets kGLUnsetName,
    // because CheckShader has already deleted the shader.
    GLuint Compile(int stage, const char* source)
    {
        GLuint shader = m_Wrapper->CompileShader(stage, source);
        EXPECT_TRUE(m_Wrapper->CheckShader(shader)) << source;
        return shader;
    }

    // The driver's own link log for the two sources, from a program made without the wrapper.
    std::string LinkLog(const char* vertex, const char* fragment)
    {
        // Calls go straight to the table, so neither the wrapper's cache nor its error reports are
        // involved.
        GLEntryPointsGLES& api = m_Wrapper->gl;
        GLuint program = api.glCreateProgram();
        GLuint shaders[2] = {api.glCreateShader(GL_VERTEX_SHADER), api.glCreateShader(GL_FRAGMENT_SHADER)};
        const char* sources[2] = {vertex, fragment};
        for (int i = 0; i < 2; ++i)
        {
            api.glShaderSource(shaders[i], 1, &sources[i], nullptr);
            api.glCompileShader(shaders[i]);
            api.glAttachShader(program, shaders[i]);
        }
        api.glLinkProgram(program);
        GLint length = 0;
        api.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        // At least one character even for a length of 0, so that strlen below finds a terminator.
        std::string log(size_t(std::max(length, 1)), '\0');
        api.glGetProgramInfoLog(program, length, nullptr, log.data());
        // GL's length counts the terminating null, so a length of 20 leaves 19 characters of text.
        // Without the cut the string would not equal the one the wrapper formats.
        log.resize(std::strlen(log.c_str()));
        api.glDeleteProgram(program);
        api.glDeleteShader(shaders[0]);
        api.glDeleteShader(shaders[1]);
        return log;
    }
};
} // namespace GLShadersTestsDetail
using GLShadersTestsDetail::Calls;
using GLShadersTestsDetail::GLShadersOnDriver;

TEST_F(GLShadersOnDriver, ACompileFailurePrintsTheSourceAndTheStageAndDeletesTheShader)
{
    GLWrapperGLES& gl = InitWrapper(4);
    // Placed before the compile, so the counter sees both the creation and the deletion of the
    // shader.
    GLCallCounter calls(gl.gl);
    LogCapture log;
    GLuint shader = gl.CompileShader(kGLShaderStageFragment, GLShadersTestsDetail::kBrokenFragmentSource);
    EXPECT_FALSE(gl.CheckShader(shader));
    EXPECT_EQ(kGLUnsetName, shader);
    EXPECT_EQ(0, calls.LiveObjects());

    const std::vector<LogCapture::ConsoleLine> lines = log.ConsoleLines();
    // Each source line is expected as a console line of its own, between the two headings and
    // followed by the stage name.
    const std::vector<std::string> expected = {"-------- Shader compilation failed\n",
                                               "#version 300 es\n",
                                               "precision mediump float;\n",
                                               "out vec4 color;\n",
                                               "void main() { color = notDeclaredAnywhere; }\n",
                                               "-------- failed compiling:\n",
                                               "fragment evaluation shader\n"};
    // More than the seven expected lines, because at least one line of the driver's log has to
    // follow. The search below starts at the stage name: the printed source contains the same
    // identifier and would otherwise satisfy it.
    ASSERT_GT(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], lines[i].text) << i;
    // The driver's log follows and says what is wrong.
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find("notDeclaredAnywhere", log.ConsoleText().find("fragment evaluation")));
}

TEST_F(GLShadersOnDriver, ACompileFailureWithoutInfoLogIsLoggedAsAnErrorAndPrintsNothing)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLuint shader = gl.CompileShader(kGLShaderStageVertex, GLShadersTestsDetail::kVertexSource);
    // The shader itself is good; from here on the replaced query reports it as failed. It goes in
    // before the counter so that the counter sits on top of it.
    gl.gl.glGetShaderiv = &GLShadersTestsDetail::ShaderivWithoutLog;
    GLCallCounter calls(gl.gl);
    {
        LogCapture log;
        log.ExpectError("GLSL compilation failed, no infolog provided");
        EXPECT_FALSE(gl.CheckShader(shader));
        EXPECT_EQ(std::string::npos, log.ConsoleText().find("--------")) << "no source is printed";
    }
    EXPECT_EQ(kGLUnsetName, shader);
    // The shader has to be deleted on this path too, and exactly once.
    EXPECT_EQ(1, calls.Count(kGLSlot_glDeleteShader));

    // A log but no source: nothing is printed either.
    shader = gl.CompileShader(kGLShaderStageVertex, GLShadersTestsDetail::kVertexSource);
    gl.gl.glGetShaderiv = &GLShadersTestsDetail::ShaderivWithLogWithoutSource;
    LogCapture log;
    EXPECT_FALSE(gl.CheckShader(shader));
    EXPECT_EQ("", log.ConsoleText());
    EXPECT_EQ(kGLUnsetName, shader);
}

TEST_F(GLShadersOnDriver, ALinkFailureLogsTheDriversLogAndDeletesTheProgram)
{
    GLWrapperGLES& gl = InitWrapper(4);
    // Link logs differ between drivers, so the expected text is taken from this one. That happens
    // before the counter exists, which keeps the helper's objects out of its counts.
    const std::string driverLog =
        LinkLog(GLShadersTestsDetail::kVertexSource, GLShadersTestsDetail::kMismatchedFragmentSource);
    ASSERT_FALSE(driverLog.empty());
    GLuint vertex = Compile(kGLShaderStageVertex, GLShadersTestsDetail::kVertexSource);
    GLuint fragment = Compile(kGLShaderStageFragment, GLShadersTestsDetail::kMismatchedFragmentSource);
    GLCallCounter calls(gl.gl);
    GLuint program = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    gl.LinkProgram(program);
    {
        LogCapture log;
        log.ExpectError(FormatString("-------- GLSL link error: %s\n\n", driverLog.c_str()));
        EXPECT_FALSE(gl.CheckProgram(program));
    }
    EXPECT_EQ(kGLUnsetName, program);
    // Only programs are counted here, as both shaders are still needed for the second program.
    EXPECT_EQ(0, calls.LiveObjects(GLCallCounter::kProgram));

    program = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    // The second program is never linked. The replaced query alone makes CheckProgram take the
    // branch without a log.
    gl.gl.glGetProgramiv = &GLShadersTestsDetail::ProgramivWithoutLog;
    {
        LogCapture log;
        log.ExpectError("-------- GLSL link failed, no info log provided.");
        EXPECT_FALSE(gl.CheckProgram(program));
    }
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    EXPECT_EQ(0, calls.LiveObjects());
}

TEST_F(GLShadersOnDriver, AProgramOfVertexAndFragmentStagesDrawsThroughTheCachedState)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLESOffscreenTarget target(gl, 8, 8);
    ASSERT_TRUE(target.IsComplete());
    GLuint vertex = Compile(kGLShaderStageVertex, GLShadersTestsDetail::kVertexSource);
    GLuint fragment = Compile(kGLShaderStageFragment, GLShadersTestsDetail::kFragmentSource);
    GLCallCounter calls(gl.gl);
    GLuint program = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    // Three of the five stages are 0 and skipped, which leaves two attach calls.
    EXPECT_EQ(2, calls.Count(kGLSlot_glAttachShader));
    EXPECT_EQ(1, calls.Count(kGLSlot_glProgramParameteri));
    // Locations set by name take effect at the next link, so this has to come before it. Location
    // 0 is the one SetVertexAttrib fills below.
    gl.gl.glBindAttribLocation(program, 0, "position");
    gl.LinkProgram(program);
    ASSERT_TRUE(gl.CheckProgram(program));

    // One triangle over the whole target, wound clockwise as the reset's front face wants.
    const float corners[] = {-1.0F, -1.0F, -1.0F, 3.0F, 3.0F, -1.0F};
    GLuint buffer = 0;
    gl.gl.glGenBuffers(1, &buffer);
    gl.gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The corners (-1, -1), (-1, 3) and (3, -1) reach beyond the visible square: the long edge x +
    // y = 2 just touches its corner (1, 1), so every pixel is covered.
    gl.gl.glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    // The buffer was bound directly through the table, behind the wrapper's back, so the cached
    // state is reset before the wrapper is used for drawing.
    gl.ResetState(nullptr);
    gl.BindFramebuffer(0, target.Framebuffer());
    gl.gl.glViewport(0, 0, 8, 8);
    gl.Clear(GL_COLOR_BUFFER_BIT, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    // Two floats of 4 bytes each make the stride of 8.
    gl.SetVertexAttrib(0, buffer, kGLAttribFloat, 2, kChannelFormatFloat, 8, 0);
    gl.UseProgram(program, false);
    gl.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    // The target was cleared to black, so green can only come from the draw. The second pixel, in
    // a corner, shows that the triangle fills more than the middle.
    EXPECT_EQ((std::vector<UInt8>{0, 255, 0, 255}), target.ReadPixel(4, 4));
    EXPECT_EQ((std::vector<UInt8>{0, 255, 0, 255}), target.ReadPixel(0, 7));

    // Deleting the program in use unbinds it first, and the next use of a program is sent.
    calls.Reset();
    gl.DeleteProgram(program);
    EXPECT_EQ((Calls{"glUseProgram", "glDeleteProgram"}), calls.Names());
    // Asks GL itself, while the next line asks the cache; both have to agree that no program is in
    // use.
    EXPECT_EQ(0, gl.GetInteger(GL_CURRENT_PROGRAM));
    EXPECT_EQ(0u, gl.GetProgram());
    // GL may hand out the deleted program's number again, and even then the next UseProgram has to
    // be sent.
    GLuint again = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    gl.LinkProgram(again);
    ASSERT_TRUE(gl.CheckProgram(again));
    calls.Reset();
    gl.UseProgram(again, false);
    EXPECT_EQ((Calls{"glUseProgram"}), calls.Names());
    EXPECT_EQ(GLint(again), gl.GetInteger(GL_CURRENT_PROGRAM));

    gl.DeleteProgram(again);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    gl.gl.glDeleteBuffers(1, &buffer);
    // Deleting an unset name has to be harmless for both kinds of object.
    GLuint none = kGLUnsetName;
    gl.DeleteProgram(none);
    gl.DeleteShader(none);
    EXPECT_EQ(0, calls.LiveObjects());
}

TEST_F(GLShadersOnDriver, AComputeProgramIsCreatedAndLinkedFromOneStage)
{
    GLWrapperGLES& gl = InitWrapper(4);
    // Compute shaders need version 310 of the shading language. The empty body is enough, since
    // the program is only linked and never run.
    GLuint compute = Compile(kGLShaderStageCompute, "#version 310 es\n"
                                                    "layout(local_size_x = 1) in;\n"
                                                    "void main() {}\n");
    // No LinkProgram call follows, because this method links by itself.
    GLuint program = gl.CreateComputeProgram(compute);
    EXPECT_TRUE(gl.CheckProgram(program));
    gl.DeleteProgram(program);
    gl.DeleteShader(compute);
}

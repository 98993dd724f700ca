/*
 * Tests the debug output at two levels. The first test calls the callback directly and compares
 * the exact console line, so it needs no GL context. The fixture tests go through a wrapper on a
 * live context, to check that the filters work and which label entry points are called.
 */
#include "Runtime/GfxDeviceGLES/GLDebugGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

TEST(GLDebugGLES, DriverMessagesArePrintedWithTheirNamesAndTheCallSite)
{
    ScopedGraphicsCaps saved;
    GLCallSite site{"glDrawArrays", "Runtime/Draw.cpp", 42};
    LogCapture log;
    GLDebugOutputCallback(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_PERFORMANCE, 7, GL_DEBUG_SEVERITY_MEDIUM, -1,
                          "slow path", &site);
    GLDebugOutputCallback(0x1234, 0x1234, 8, 0x1234, -1, "odd values", nullptr);
    EXPECT_EQ("OPENGL DEBUG: Shader Compiler: performance(medium) 7: slow path (Runtime/Draw.cpp:42, glDrawArrays)\n"
              "OPENGL DEBUG: : () 8: odd values (:0, )\n",
              log.ConsoleText());

    // One driver family's warning about clears is dropped.
    GetGraphicsCaps().gles.isTegra = true;
    // The drop needs the Tegra flag, the id and the entry point together. The second message below
    // differs only in its id, 131223, and is printed.
    GLCallSite clear{"glClear", "", 0};
    log.Clear();
    GLDebugOutputCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131222, GL_DEBUG_SEVERITY_LOW, -1, "clear", &clear);
    EXPECT_EQ("", log.ConsoleText());
    GLDebugOutputCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131223, GL_DEBUG_SEVERITY_LOW, -1, "kept", &clear);
    EXPECT_EQ("OPENGL DEBUG: OpenGL: message(low) 131223: kept (:0, glClear)\n", log.ConsoleText());
}

class GLDebugOnDriver : public GLESContextTest
{};

TEST_F(GLDebugOnDriver, EnabledDebugOutputReachesTheConsoleAndLowOtherMessagesStayQuiet)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // Set by hand, because Enable and InsertMessage read these flags to choose the switches and
    // the severity.
    gles.debugOutputEnabled = true;
    gles.debugOutputKHR = true;
    gl.GetDebug().Enable();
    EXPECT_TRUE(gl.IsEnabled(kGLCapDebugOutput));
    EXPECT_TRUE(gl.IsEnabled(kGLCapDebugOutputSynchronous));

    LogCapture log;
    gl.GetDebug().InsertMessage("OPENGL LOG: quiet");
    EXPECT_EQ("", log.ConsoleText()) << "notifications of other messages are off";
    // Goes past InsertMessage with a type and severity that stay enabled. Output is synchronous,
    // so the line is there for the next check; nobody filled the call site, so it prints as empty.
    gl.gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_ERROR, 3, GL_DEBUG_SEVERITY_HIGH, -1, "loud");
    EXPECT_EQ("OPENGL DEBUG: Application: error(high) 3: loud (:0, )\n", log.ConsoleText());
    // The callback's user data points into the wrapper, so it is removed before the test ends.
    gl.gl.glDebugMessageCallback(nullptr, nullptr);
    gl.Disable(kGLCapDebugOutput);
}

TEST_F(GLDebugOnDriver, ObjectLabelsNeedLabelSupportAndUseTheEXTEntriesHere)
{
    GLWrapperGLES& gl = InitWrapper(4);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasDebugLabels);
    // Without KHR_debug, the labels are expected to go through the EXT entry points named below.
    ASSERT_FALSE(GetGraphicsCaps().gles.debugOutputKHR);
    GLuint texture = gl.CreateTexture(2, 3, 1, 4, 4, 1);
    // Starts counting after the texture exists, so its creation calls do not show up in the names.
    GLCallCounter calls(gl.gl);
    EXPECT_EQ(1, gl.ObjectLabel(kGLLabelTexture, texture, 0, "Tile 3/4/5"));
    char label[32] = {};
    GLsizei length = 0;
    gl.GetObjectLabel(kGLLabelTexture, texture, sizeof(label), &length, label);
    EXPECT_STREQ("Tile 3/4/5", label);
    // The reported length leaves out the terminating null: "Tile 3/4/5" has 10 characters.
    EXPECT_EQ(10, length);
    EXPECT_EQ((std::vector<std::string>{"glLabelObjectEXT", "glGetObjectLabelEXT"}), calls.Names());

    GetGraphicsCaps().gles.hasDebugLabels = false;
    // Forgets the two label calls above, so a total of 0 proves that neither call below reached
    // GL.
    calls.Reset();
    EXPECT_EQ(0, gl.ObjectLabel(kGLLabelTexture, texture, 0, "ignored"));
    gl.GetObjectLabel(kGLLabelTexture, texture, sizeof(label), &length, label);
    EXPECT_EQ(0, calls.Total());
    gl.DeleteTexture(texture);
}

#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TestSupport/GLESTestContext.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

class GraphicsCapsGLESOnDriver : public GLESContextTest
{
};

TEST_F(GraphicsCapsGLESOnDriver, Smoke)
{
    LogCapture log;
    GLWrapperGLES gl;
    int level = 4;
    gl.Init(level);
    printf("%s", log.ConsoleText().c_str());
}

#include "Runtime/GfxDevice/opengles/GLEntryPointsGLES.h"

#include <gtest/gtest.h>

TEST(GLEntryPointsGLES, TheCoreNamesComeFirstInTheirOrder)
{
    EXPECT_EQ(192, kGLCoreEntryPointCount);
    EXPECT_STREQ("glActiveTexture", kGLEntryPointNames[0]);
    EXPECT_STREQ("glClearBufferSubData", kGLEntryPointNames[kGLCoreEntryPointCount - 1]);
}

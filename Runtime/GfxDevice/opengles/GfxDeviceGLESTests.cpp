#include "Runtime/GfxDevice/opengles/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GfxDeviceGLESTestsDetail
{
class GfxDeviceGLESOnDriver : public GfxDeviceGLESTest
{
};
} // namespace GfxDeviceGLESTestsDetail
using GfxDeviceGLESTestsDetail::GfxDeviceGLESOnDriver;

TEST_F(GfxDeviceGLESOnDriver, AProgramWithVertexColoursAndTheMVPDrawsItsMeshIntoARenderTexture)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ColoredQuadsScene scene(device);
    ASSERT_NE(nullptr, scene.program);
    ASSERT_TRUE(scene.program->IsSupported());
    scene.Draw();
    EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), scene.ExpectedPixels(), scene.Size(), scene.Size(),
                            ImageTolerance{2, 0.0}, "gles-colored-quads"));
}

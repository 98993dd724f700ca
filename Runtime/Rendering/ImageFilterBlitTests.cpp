#include "Runtime/Rendering/ImageFilterBlit.h"

#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace ImageFilterBlitTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

TEST(ImageFilterBlitTest, AMissingCopyShaderIsReportedOnEveryAttemptAndNothingIsDrawn)
{
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    ForgetBlitCopyMaterial();
    LogCapture log;
    // The built-in resource is looked for each time too, and says it is missing.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        log.ExpectError("The resource Internal-BlitCopy.shader could not be loaded from the resource file!");
        log.ExpectError("Unable to use Blit. Shader is not yet initialized!");
    }
    EXPECT_EQ(nullptr, GetBlitCopyMaterial());
    // The copy that needs the material is skipped, and asks again.
    BlitCopyOrGrab(nullptr, nullptr);
    EXPECT_TRUE(device.draws.empty());
}
} // namespace ImageFilterBlitTests

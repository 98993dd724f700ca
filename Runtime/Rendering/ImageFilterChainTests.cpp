/*
 * Runs a camera with image filters through culling and rendering on a recording device and checks
 * which textures the filters were handed. The filter callback draws nothing; it appends its
 * arguments to a shared list, which the tests read after the render and clear before rendering
 * again. The fixture supplies a fresh render manager and an empty temporary pool, so counts of
 * pooled textures start from zero in a test.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GUILayer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/TextureAssets/Testing/RenderTargetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace ImageFilterChainTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// One filter invocation. The pointers are compared for identity after the render, when the
// temporaries are back in the pool but not yet destroyed.
struct FilterCall
{
    Behaviour* behaviour;
    RenderTexture* source;
    RenderTexture* destination;
};
std::vector<FilterCall> s_Calls;

void RecordFilterCall(Behaviour& behaviour, Object* source, Object* destination)
{
    s_Calls.push_back({&behaviour, dynamic_cast<RenderTexture*>(source), dynamic_cast<RenderTexture*>(destination)});
}

// A camera drawing into a render texture on the recording device, with the temporary pool.
class ImageFilterChainTest : public RenderTargetTest
{
protected:
    // The manager is torn down before it is set up again, so no camera of an earlier test is left
    // in it. The pool has to exist before a camera with filters renders.
    ImageFilterChainTest()
    {
        CleanupRenderManager();
        InitializeRenderManager();
        CreateTempBufferPool();
        s_Calls.clear();
    }
    // The pool's textures are released while the pool still exists. The current camera ID is
    // cleared because the render manager outlives the test.
    ~ImageFilterChainTest() override
    {
        GetTempBufferPool()->ReleaseAll();
        DestroyTempBufferPool();
        GetRenderManager().SetCurrentCameraID(0);
    }

    // A component on the camera's game object to filter with (any behaviour does).
    Behaviour& AddFilteringComponent(Camera& camera)
    {
        GUILayer* component =
            static_cast<GUILayer*>(Object::Produce(ClassID(GUILayer), 0, kMemBaseObject, kCreateObjectDefault));
        component->InitializeDefaults();
        camera.GetGameObject().AddComponentInternal(*component);
        // The filters are registered by hand with AddImageFilter, so the component can stay
        // disabled and still get its calls.
        component->SetEnabled(false);
        return *component;
    }

    TestScreen m_Screen{64, 64};
};

// Three filters need just two temporaries, which swap roles: the camera's image is in first, a
// writes first to x, b writes x back to first, and c writes first to the target.
TEST_F(ImageFilterChainTest, FinalFiltersPassTheImageAlongThroughPooledTemporariesIntoTheTarget)
{
    ForwardCameraRenderSteps steps;
    TestCameras cameras;
    RenderTexture& target = NewRenderTexture(64, 64);
    Camera& camera = cameras.Add("Filtered", 0.0F, &target);
    Behaviour& a = AddFilteringComponent(camera);
    Behaviour& b = AddFilteringComponent(camera);
    Behaviour& c = AddFilteringComponent(camera);
    // Joined out of order: the component order on the game object decides.
    camera.AddImageFilter(ImageFilter{&c, &RecordFilterCall, false, false});
    camera.AddImageFilter(ImageFilter{&a, &RecordFilterCall, false, false});
    camera.AddImageFilter(ImageFilter{&b, &RecordFilterCall, false, false});

    CullResults results;
    camera.Cull(results);
    ASSERT_TRUE(results.isValid);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);

    ASSERT_EQ(3u, s_Calls.size());
    EXPECT_EQ(&a, s_Calls[0].behaviour);
    EXPECT_EQ(&b, s_Calls[1].behaviour);
    EXPECT_EQ(&c, s_Calls[2].behaviour);
    RenderTexture* const first = s_Calls[0].source;
    RenderTexture* const x = s_Calls[0].destination;
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, x);
    EXPECT_NE(first, x);
    // The camera must not draw straight into its target here, because the last filter writes there
    // and would otherwise read its own destination.
    EXPECT_NE(&target, first);
    EXPECT_EQ(x, s_Calls[1].source);
    EXPECT_EQ(first, s_Calls[1].destination);
    EXPECT_EQ(first, s_Calls[2].source);
    EXPECT_EQ(&target, s_Calls[2].destination);
    EXPECT_STREQ("ImageEffects Temp", first->GetName());
    // Every temporary is back in the pool; the next frame takes the same ones again.
    EXPECT_TRUE(GetTempBufferPool()->inUse.empty());
    EXPECT_EQ(2u, GetTempBufferPool()->freeList.size());
    // Without clearing, the second render would append to the first three calls and the count
    // below would be six.
    s_Calls.clear();
    CullResults again;
    camera.Cull(again);
    camera.Render(again, GetShaderPassContext(), kRenderFlagSetupTarget);
    ASSERT_EQ(3u, s_Calls.size());
    EXPECT_EQ(first, s_Calls[0].source);
    // Still two after two frames: the second render created no texture and took the pooled ones.
    EXPECT_EQ(2, GetTempBufferPool()->createdTextureCount);
    RenderTexture::BindTarget(nullptr);
}
} // namespace ImageFilterChainTests

namespace ImageFilterChainTests
{
// An HDR camera draws into a temporary of the device's HDR format when the device renders to it and
// nothing is anti-aliased; without the format it draws as any other camera.
TEST_F(ImageFilterChainTest, AnHDRCameraDrawsIntoATemporaryOfTheDevicesHDRFormat)
{
    ForwardCameraRenderSteps steps;
    TestCameras cameras;
    RenderTexture& target = NewRenderTexture(64, 64);
    Camera& camera = cameras.Add("HDR", 0.0F, &target);
    camera.SetHDR(true);
    Behaviour& filter = AddFilteringComponent(camera);
    camera.AddImageFilter(ImageFilter{&filter, &RecordFilterCall, false, false});
    const int hdrFormat = GetGfxDevice()->GetDefaultHDRRTFormat();
    for (bool supported : {true, false})
    {
        // Scoped to one pass of the loop, so the changed capability is put back before the next
        // pass and after the last.
        ScopedGraphicsCaps caps;
        GetGraphicsCaps().supportsRenderTextureFormat[hdrFormat] = supported;
        s_Calls.clear();
        CullResults results;
        camera.Cull(results);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        ASSERT_EQ(1U, s_Calls.size());
        ASSERT_NE(nullptr, s_Calls[0].source);
        EXPECT_EQ(supported, camera.IsHDRActive());
        // Compares two truth values, so the unsupported pass also fails if the HDR format is used
        // anyway. The keyword check below works the same way, and shows that the second pass
        // switches off what the first switched on.
        EXPECT_EQ(supported, s_Calls[0].source->GetColorFormat() == hdrFormat) << supported;
        EXPECT_EQ(supported, GetShaderPassContext().keywords.IsEnabled(ShaderKeywordIndexFor("ORVEX_HDR_ON")));
    }
    camera.RemoveImageFilter(ImageFilter{&filter, &RecordFilterCall, false, false});
}
} // namespace ImageFilterChainTests

/*
 * Checks grab passes and the built-in time values by calling the public functions and then reading
 * what they left in the test device, the pass context and the temporary pool. The fixture supplies
 * a camera, a pool and grab passes, and clears the remembered grabs after each test, because they
 * are static and would otherwise reach the next one. The time tests use the same fixture for its
 * device, and one of them installs a time manager of its own.
 */
#include "Runtime/ShaderPasses/PassApplication.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/TextureAssets/Testing/RenderTargetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace PassApplicationTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Owns the passes it makes and holds the empty sheet and the context that tests hand to ApplyPass.
// The camera is 200x100, so a grab texture of another size must have taken it from somewhere else.
class GrabPassTest : public RenderTargetTest
{
protected:
    GrabPassTest()
    {
        CreateTempBufferPool();
        services.SetCamera(200, 100);
    }
    ~GrabPassTest() override
    {
        // This comes first because giving grabs back needs the pool; once the pool is destroyed,
        // the call would only forget the IDs.
        ReleaseGrabPassTextures();
        GetTempBufferPool()->ReleaseAll();
        DestroyTempBufferPool();
        for (Fragmatic::Pass* pass : m_Passes)
            pass->Release();
    }

    // A null name becomes -1, the value that ApplyGrabPass treats as unnamed. The fixture releases
    // the pass in its destructor, so a test must not release it.
    Fragmatic::Pass& NewGrabPass(const char* name)
    {
        Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
        pass->SetKind(Fragmatic::Pass::kGrabPass);
        pass->SetGrabTextureName(name != nullptr ? FastPropertyName(name).GetID() : -1);
        m_Passes.push_back(pass);
        return *pass;
    }
    // The texture bound to the property in the context's global sheet, 0 for none.
    TextureID GlobalTexture(const char* name) const
    {
        const int index = context.properties.FindPropertyIndex(FastPropertyName(name).GetID(), kPropertyGroupTexture);
        return index != -1 ? context.properties.GetTextureRecord(index)->textureID : 0;
    }

    ShaderPropertySheet sheet{kMemShader};
    ShaderPassContext context;

private:
    std::vector<Fragmatic::Pass*> m_Passes;
};

// Reads the same storage that UpdateBuiltinTimeShaderParams writes, so the device passed in has to
// be the current one.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(BuiltinShaderParams::FindVector(name, &index)) << name;
    return device.GetBuiltinParamValues().vectors[index];
}
} // namespace PassApplicationTestsDetail
using PassApplicationTestsDetail::GrabPassTest;

// Counts copies through the device's list of grabs: two unnamed passes make two, two passes
// sharing a name add one, and applying that name after a release adds another.
TEST_F(GrabPassTest, UnnamedPassesGrabEveryTimeNamedOnesOncePerLoop)
{
    Fragmatic::Pass& unnamed = NewGrabPass(nullptr);
    EXPECT_EQ(nullptr, ApplyPass(unnamed, 0, sheet, context, nullptr));
    EXPECT_EQ(nullptr, ApplyPass(unnamed, 0, sheet, context, nullptr));
    ASSERT_EQ(2U, device.grabs.size());
    EXPECT_EQ(200, device.grabs[0].width);
    EXPECT_EQ(100, device.grabs[0].height);
    EXPECT_NE(0, GlobalTexture("_GrabTexture"));

    Fragmatic::Pass& first = NewGrabPass("_Refraction");
    Fragmatic::Pass& second = NewGrabPass("_Refraction");
    ApplyPass(first, 0, sheet, context, nullptr);
    ApplyPass(second, 0, sheet, context, nullptr);
    // Only the first "_Refraction" pass copied; the second found the name in the list.
    EXPECT_EQ(3U, device.grabs.size());
    const TextureID shared = GlobalTexture("_Refraction");
    ASSERT_NE(0, shared);
    RenderTexture* texture = static_cast<RenderTexture*>(FindTextureByID(shared));
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("GrabPass Temp", texture->GetName());
    EXPECT_EQ(kTexFilterBilinear, texture->GetFilterMode());
    // One unnamed grab and the shared named one. The first unnamed texture went back to the pool
    // when the second pass was applied.
    EXPECT_EQ(2U, GetTempBufferPool()->inUse.size());

    // The render loop's end gives them back; the next loop grabs the named one again.
    ReleaseGrabPassTextures();
    EXPECT_TRUE(GetTempBufferPool()->inUse.empty());
    ApplyPass(first, 0, sheet, context, nullptr);
    EXPECT_EQ(4U, device.grabs.size());
}

TEST_F(GrabPassTest, GrabsTakeTheTargetsSizeAndNeedACamera)
{
    RenderTexture& target = NewRenderTexture(64, 32);
    // From here the grab texture must follow the bound target's 64x32 and not the camera's
    // 200x100.
    ASSERT_TRUE(RenderTexture::BindTarget(&target));
    Fragmatic::Pass& unnamed = NewGrabPass(nullptr);
    ApplyPass(unnamed, 0, sheet, context, nullptr);
    ASSERT_EQ(1U, device.grabs.size());
    // The device records the colour surface that received the copy, which leads back to the render
    // texture that owns it.
    RenderTexture* grabbed = RenderTexture::FindBySurface(device.grabs[0].color);
    ASSERT_NE(nullptr, grabbed);
    EXPECT_EQ(64, grabbed->GetWidth());
    EXPECT_EQ(32, grabbed->GetHeight());

    // With no camera the pass stops before it asks for a texture: the count stays at 1 and
    // "_Other" is never set.
    services.hasCamera = false;
    ApplyPass(NewGrabPass("_Other"), 0, sheet, context, nullptr);
    EXPECT_EQ(1U, device.grabs.size());
    EXPECT_EQ(0, GlobalTexture("_Other"));
}

TEST_F(GrabPassTest, TimeValuesFollowTheGivenTime)
{
    UpdateBuiltinTimeShaderParams(10.0F);
    const Vector4f time = PassApplicationTestsDetail::BuiltinVector(device, "_Time");
    EXPECT_FLOAT_EQ(0.5F, time.x);
    EXPECT_FLOAT_EQ(10.0F, time.y);
    EXPECT_FLOAT_EQ(20.0F, time.z);
    EXPECT_FLOAT_EQ(30.0F, time.w);
    // 10 holds pi three times, leaving about 0.575. The tolerance allows for rounding in the float
    // remainder.
    EXPECT_NEAR(10.0F - 3.0F * 3.14159265F, PassApplicationTestsDetail::BuiltinVector(device, "_PiTime").x, 1e-5F);
    EXPECT_FLOAT_EQ(std::sin(10.0F), PassApplicationTestsDetail::BuiltinVector(device, "_SinTime").w);
    // The z component uses half the time, hence the cosine of 5.
    EXPECT_FLOAT_EQ(std::cos(5.0F), PassApplicationTestsDetail::BuiltinVector(device, "_CosTime").z);
    // Without a time manager the delta time is 0, counted as 5 ms.
    const Vector4f delta = PassApplicationTestsDetail::BuiltinVector(device, "orvex_DeltaTime");
    EXPECT_FLOAT_EQ(0.005F, delta.x);
    EXPECT_FLOAT_EQ(200.0F, delta.y);
    const Vector4f grey = PassApplicationTestsDetail::BuiltinVector(device, "orvex_ColorSpaceGrey");
    // Only the fourth component is compared, as it is 0.5 in both colour spaces while the other
    // three depend on the active one.
    EXPECT_FLOAT_EQ(0.5F, grey.w);
}

TEST_F(GrabPassTest, DeltaTimesAreCountedWithinFiveAndTwoHundredMilliseconds)
{
    // Frames of exactly 1 / rate seconds; the smoothed delta settles on the frame's after a while.
    TimeManager* time =
        static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    time->InitializeDefaults();
    // Longer than the longest frame tested, 0.5 s, so that the time manager's own limit does not
    // hide the 200 ms clamp under test.
    time->SetMaximumTimestep(1.0F);
    // The update looks the manager up through the manager table, so it has to be registered there
    // before the loop.
    SetManagerInTable(TimeManager::kManagerTableSlot, time);
    struct Case
    {
        int frameRate;
        // In the order delta, its reciprocal, smoothed delta and its reciprocal.
        Vector4f expected;
    };
    const Case cases[] = {
        {1000, Vector4f(0.005F, 200.0F, 0.005F, 200.0F)}, // 1 ms frames count as 5 ms
        {2, Vector4f(0.2F, 5.0F, 0.2F, 5.0F)},            // half-second frames as 200 ms
        {20, Vector4f(0.05F, 20.0F, 0.05F, 20.0F)},       // within the range: as they are
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.frameRate);
        time->SetCaptureFramerate(test.frameRate);
        // The same manager serves all the cases, so its smoothed delta starts from the previous
        // frame rate and needs many frames to reach the new one.
        for (int frame = 0; frame < 400; ++frame)
            time->Update();
        // Checks the unclamped delta first, so a wrong frame time is not mistaken for a wrong
        // clamp.
        ASSERT_FLOAT_EQ(1.0F / float(test.frameRate), time->GetDeltaTime());
        UpdateBuiltinTimeShaderParams(-1.0F);
        const Vector4f delta = PassApplicationTestsDetail::BuiltinVector(device, "orvex_DeltaTime");
        EXPECT_FLOAT_EQ(test.expected.x, delta.x);
        EXPECT_FLOAT_EQ(test.expected.y, delta.y);
        EXPECT_NEAR(test.expected.z, delta.z, 1e-4F);
        // The tolerance scales with the value, 0.2 for 200 and 0.005 for 5, because a small error
        // in a short delta grows in its reciprocal.
        EXPECT_NEAR(test.expected.w, delta.w, test.expected.w * 1e-3F);
        // A negative time is the time manager's.
        EXPECT_FLOAT_EQ(float(time->GetCurTime()), PassApplicationTestsDetail::BuiltinVector(device, "_Time").y);
    }
    // The slot is emptied before the manager is destroyed, so the table does not keep a pointer to
    // a dead object.
    SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
    DestroySingleObject(time);
}

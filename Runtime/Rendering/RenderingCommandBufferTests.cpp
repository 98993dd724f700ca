/*
 * Checks command buffers from both sides: the bytes that recording produces, and the effects of
 * replaying them. Tests take buffers from the shared fixture, record commands, then either measure
 * the stream or run it and inspect what remains in the shader pass context, the device, the
 * buffer's list of temporaries and the log. The context belongs to the fixture, so a value set by
 * one replay is still there for later checks in the same test. The last test replays through a
 * camera's event lists instead of calling Execute itself.
 */
#include "Runtime/Rendering/RenderingCommandBuffer.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/CameraCommandBuffers.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/TextureAssets/Testing/RenderTargetTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace RenderingCommandBufferTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Buffers are reference counted: the fixture drops its references at the end.
class CommandBufferTest : public RenderTargetTest
{
protected:
    CommandBufferTest()
    {
        // Forgets which log-once messages were already given, so a test that expects one does not
        // depend on the tests that ran before it.
        ClearLogOnceMessages();
        CreateTempBufferPool();
    }
    ~CommandBufferTest() override
    {
        // Buffers are released before the pool goes, because a buffer can still list temporary
        // textures that it took from that pool.
        for (RenderingCommandBuffer* buffer : m_Buffers)
            buffer->Release();
        GetTempBufferPool()->ReleaseAll();
        DestroyTempBufferPool();
    }
    // The fixture owns the reference that a new buffer starts with, so tests must not release it
    // themselves. The vector stores pointers, so references returned earlier stay valid when it
    // grows.
    RenderingCommandBuffer& NewBuffer(const char* name)
    {
        m_Buffers.push_back(new RenderingCommandBuffer(name));
        return *m_Buffers.back();
    }

    ShaderPassContext context;

private:
    std::vector<RenderingCommandBuffer*> m_Buffers;
};

// Reads the int32 kind of the command that starts at this position. The position must be a
// command's start; anywhere else the result is payload bytes. The bytes are copied out rather than
// read through a cast pointer.
SInt32 KindAt(const RenderingCommandBuffer& buffer, size_t position)
{
    SInt32 kind;
    std::memcpy(&kind, buffer.GetData().data() + position, sizeof(kind));
    return kind;
}

TEST_F(CommandBufferTest, CommandsSitAtAlignedPositionsWithTheSizesOfTheirKinds)
{
    RenderingCommandBuffer& buffer = NewBuffer("Format");
    const RenderTargetIdentifier target = RenderTargetIdentifier::Temporary(7);
    struct Case
    {
        int kind;
        // Whole command in bytes, the four of the kind included.
        size_t size;
        std::function<void()> record;
    };
    const Matrix4x4f m = Matrix4x4f::identity;
    const RenderTargetIdentifier colors[2] = {target, target};
    // The sizes pin the stream format. SetRenderTargets takes 124 bytes although only two colours
    // are passed: 4 for the kind, 8 * 12 for a full set of colours, 12 for depth and 12 for the
    // count, mip level and cube face. The draws pass no sheet, so their sizes are the fixed part
    // alone.
    const Case cases[] = {
        {0, 16, [&] { buffer.DrawRenderer(1, 2, 0, -1); }},
        {1, 84, [&] { buffer.DrawMesh(m, 1, 2, 0, -1, nullptr); }},
        {2, 92, [&] { buffer.DrawProcedural(m, 2, -1, 0, 3, 1, nullptr); }},
        {3, 92, [&] { buffer.DrawProceduralIndirect(m, 2, -1, 0, 5, 0, nullptr); }},
        {4, 24, [&] { buffer.SetRenderTarget(target); }},
        {5, 124, [&] { buffer.SetRenderTargets(colors, 2, target); }},
        {6, 36, [&] { buffer.Blit(target, target); }},
        {7, 32, [&] { buffer.ClearRenderTarget(kGfxClearAll, ColorRGBA(0, 0, 0, 1), 1.0F, 0); }},
        {8, 36, [&] { buffer.GetTemporaryRT(7, 16, 16, 0, 0, kRTFormatARGB32, 0, 1); }},
        {9, 8, [&] { buffer.ReleaseTemporaryRT(7); }},
        {10, 12, [&] { buffer.SetGlobalFloat(7, 1.0F); }},
        {11, 24, [&] { buffer.SetGlobalVector(7, Vector4f(1, 2, 3, 4)); }},
        {12, 72, [&] { buffer.SetGlobalMatrix(7, m); }},
        {13, 20, [&] { buffer.SetGlobalTexture(7, target); }},
        {14, 20, [&] { buffer.SetShadowSamplingMode(target, 1); }},
        {15, 12, [&] { buffer.IssuePluginEvent(1, 2); }},
    };
    for (const Case& c : cases)
    {
        // All cases record into one buffer, so each command starts where the last one ended: the
        // first at 0, the second at 16, the third at 16 + 84 = 100.
        const size_t start = buffer.GetData().size();
        EXPECT_EQ(0u, start % 4) << c.kind;
        c.record();
        EXPECT_EQ(c.kind, KindAt(buffer, start));
        EXPECT_EQ(c.size, buffer.GetData().size() - start) << c.kind;
    }

    // A property sheet follows the draw's fixed payload, its size the payload's last word.
    RenderingCommandBuffer& withSheet = NewBuffer("Sheet");
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(FastPropertyName("_Strength").GetID(), 0.5F);
    withSheet.DrawMesh(m, 1, 2, 0, 0, &sheet);
    SInt32 sheetSize;
    // A DrawMesh without a sheet is 84 bytes, so the last word of its fixed part starts at 80.
    std::memcpy(&sheetSize, withSheet.GetData().data() + 80, sizeof(sheetSize));
    EXPECT_EQ(SInt32(sheet.GetFlatSize()), sheetSize);
    // The stored size is the sheet's exact size, while the stream grows by that size rounded up to
    // a multiple of four: 21 bytes would take 24. This keeps the next command aligned.
    EXPECT_EQ(84u + ((size_t(sheetSize) + 3) & ~size_t(3)), withSheet.GetData().size());
}

TEST_F(CommandBufferTest, AnUnknownKindLogsOnceStopsTheBufferAndLeavesTheDeviceAsItWas)
{
    RenderingCommandBuffer& buffer = NewBuffer("Broken");
    const int strength = FastPropertyName("_CommandStrength").GetID();
    buffer.SetGlobalFloat(strength, 1.0F);
    const SInt32 junk = 0;
    // The unknown command sits between two writes to the same property, so the value left behind
    // shows where replay stopped: 1 if it ended here, 2 if it went on.
    buffer.AppendCommand(42, &junk, sizeof(junk));
    buffer.SetGlobalFloat(strength, 2.0F);

    // A view matrix other than identity, so that a replay which merely reset the matrix would fail
    // the comparison below.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0F, 2.0F, 3.0F));
    device.SetViewMatrix(view.GetPtr());
    RenderSurfaceBase* const color = device.GetActiveRenderColorSurface(0).object;
    {
        LogCapture log;
        log.ExpectError("Unknown RenderingCommandBuffer command: 42 (previous command: 10) in Broken");
        buffer.Execute(context);
        // The second run meets the same unknown command again, which exercises the log-once rule.
        buffer.Execute(context);
    }
    const int index = context.properties.FindPropertyIndex(strength, kPropertyGroupFloat);
    // Ends the test here if the property is absent, so GetFloat is not given a negative index.
    ASSERT_GE(index, 0);
    EXPECT_EQ(1.0F, context.properties.GetFloat(index));
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16));
    EXPECT_EQ(color, device.GetActiveRenderColorSurface(0).object);
    EXPECT_TRUE(context.setStencilState);
}

TEST_F(CommandBufferTest, TargetsAndMatricesComeBackAfterTheBufferBoundItsOwn)
{
    RenderTexture& texture = NewRenderTexture(32, 32);
    // The surface has to exist before replay, since its handle is compared with what the callback
    // saw bound.
    ASSERT_TRUE(texture.Create());
    RenderingCommandBuffer& buffer = NewBuffer("Targets");
    buffer.SetRenderTarget(RenderTargetIdentifier::Texture(texture.GetInstanceID()));
    // The callback is a plain function pointer, so its lambda cannot capture anything and reaches
    // the test through statics. The device pointer is assigned separately, because a static's
    // initializer would run only the first time.
    static RenderSurfaceBase* s_BoundDuringReplay = nullptr;
    static GfxDevice* s_Device = nullptr;
    s_Device = &device;
    const int callback = RegisterRenderPluginCallback([](int eventID) {
        s_BoundDuringReplay = s_Device->GetActiveRenderColorSurface(0).object;
        // Event ID 5 becomes a translation of 5 along x, which differs from the view set before
        // Execute. The matrices checked afterwards therefore match only if the replay put them
        // back.
        Matrix4x4f moved;
        moved.SetTranslate(Vector3f(float(eventID), 0.0F, 0.0F));
        s_Device->SetViewMatrix(moved.GetPtr());
        s_Device->SetWorldMatrix(moved.GetPtr());
    });
    buffer.IssuePluginEvent(callback, 5);

    RenderSurfaceBase* const backBuffer = device.GetActiveRenderColorSurface(0).object;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0F, 0.0F, -4.0F));
    device.SetViewMatrix(view.GetPtr());
    buffer.Execute(context);
    EXPECT_EQ(texture.GetColorSurfaceHandle().object, s_BoundDuringReplay);
    EXPECT_EQ(backBuffer, device.GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16));
    // The test sets no world matrix of its own, so identity is what should return after the
    // callback changed it.
    EXPECT_EQ(0, std::memcmp(Matrix4x4f::identity.GetPtr(), device.GetWorldMatrix(), sizeof(float) * 16));

    // A callback ID that native code never registered (or withdrew) is skipped with a warning.
    UnregisterRenderPluginCallback(callback);
    // Cleared so that a call to the withdrawn callback would show as a new value.
    s_BoundDuringReplay = nullptr;
    RenderingCommandBuffer& stale = NewBuffer("Stale plugin");
    stale.IssuePluginEvent(callback, 5);
    {
        // Capture starts after recording, so the warning counted here comes from the replay, where
        // the callback ID is looked up.
        LogCapture log;
        stale.Execute(context);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("is not registered while executing Stale plugin"));
    }
    EXPECT_EQ(nullptr, s_BoundDuringReplay);
}

TEST_F(CommandBufferTest, TemporariesAreGlobalTexturesUntilReleasedAndUnknownNamesAreReported)
{
    const int blur = FastPropertyName("_BlurTemp").GetID();
    const int missing = FastPropertyName("_NeverMade").GetID();
    RenderingCommandBuffer& buffer = NewBuffer("Blur");
    buffer.GetTemporaryRT(blur, 16, 16, 0, kTexFilterBilinear, kRTFormatARGB32, 0, 1);
    // Same name again with another size and filter: this adds a second entry and leaves the first
    // in place.
    buffer.GetTemporaryRT(blur, 8, 8, 0, kTexFilterNearest, kRTFormatARGB32, 0, 1);
    buffer.ReleaseTemporaryRT(missing); // not present: nothing
    buffer.SetRenderTarget(RenderTargetIdentifier::Temporary(missing));
    RenderSurfaceBase* const backBuffer = device.GetActiveRenderColorSurface(0).object;
    {
        LogCapture log;
        buffer.Execute(context);
        // One entry in total: the failed SetRenderTarget is reported, while releasing the missing
        // name logs nothing.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("CommandBuffer: temporary render texture _NeverMade not found while executing Blur "
                  "(SetRenderTarget)",
                  log.Entries()[0].message);
    }
    EXPECT_EQ(backBuffer, device.GetActiveRenderColorSurface(0).object);
    // The temporaries outlive Execute. They stay listed, in the order they were requested, until a
    // command or ReleaseTemporaryRTs gives them back.
    ASSERT_EQ(2u, buffer.GetTemporaries().size());
    RenderTexture* const first = buffer.GetTemporaries()[0].texture;
    RenderTexture* const second = buffer.GetTemporaries()[1].texture;
    EXPECT_EQ(16, first->GetWidth());
    EXPECT_EQ(kTexFilterNearest, second->GetFilterMode());
    EXPECT_GE(context.properties.FindPropertyIndex(blur, kPropertyGroupTexture), 0);

    // A release takes the first entry of the name.
    RenderingCommandBuffer& release = NewBuffer("Release");
    release.ReleaseTemporaryRT(blur);
    release.Execute(context);
    EXPECT_EQ(2u, buffer.GetTemporaries().size()); // each buffer keeps its own list
    // Drops the recorded requests but keeps the two textures. Otherwise the next Execute would
    // request two more before reaching the release.
    buffer.ClearCommands();
    buffer.ReleaseTemporaryRT(blur);
    buffer.Execute(context);
    ASSERT_EQ(1u, buffer.GetTemporaries().size());
    EXPECT_EQ(second, buffer.GetTemporaries()[0].texture);
    buffer.ReleaseTemporaryRTs();
    EXPECT_TRUE(buffer.GetTemporaries().empty());
    // Covers both ways back to the pool: the first texture returned by command, the second by the
    // call above.
    EXPECT_TRUE(GetTempBufferPool()->inUse.empty());
}

TEST_F(CommandBufferTest, CameraEventsRunTheirBuffersInOrderAndDropThemWithTheCamera)
{
    // Declared in the test body, so the cameras are destroyed before the fixture releases its
    // buffers.
    TestCameras cameras;
    Camera& camera = cameras.Add("Events");
    const int order = FastPropertyName("_EventOrder").GetID();
    RenderingCommandBuffer& first = NewBuffer("First");
    first.SetGlobalFloat(order, 1.0F);
    RenderingCommandBuffer& second = NewBuffer("Second");
    second.SetGlobalFloat(order, 2.0F);
    AddCameraCommandBuffer(camera, kCameraEventAfterSkybox, &first);
    AddCameraCommandBuffer(camera, kCameraEventAfterSkybox, &second);
    AddCameraCommandBuffer(camera, kCameraEventCount, &first); // no such event
    ASSERT_NE(nullptr, GetCameraCommandBuffers(camera, kCameraEventAfterSkybox));
    // An event without buffers gives null, not an empty list.
    EXPECT_EQ(nullptr, GetCameraCommandBuffers(camera, kCameraEventBeforeSkybox));

    RenderCameraEventCommandBuffers(*GetCameraCommandBuffers(camera, kCameraEventAfterSkybox), context);
    const int index = context.properties.FindPropertyIndex(order, kPropertyGroupFloat);
    ASSERT_GE(index, 0);
    // Both buffers write the same property, so 2 means that the one added last also ran last.
    EXPECT_EQ(2.0F, context.properties.GetFloat(index));

    RemoveCameraCommandBuffer(camera, kCameraEventAfterSkybox, &second);
    EXPECT_EQ(1u, GetCameraCommandBuffers(camera, kCameraEventAfterSkybox)->size());
    // Removing a buffer from the camera leaves it usable here, as the fixture still holds its own
    // reference.
    RemoveAllCameraCommandBuffers(camera);
    EXPECT_EQ(nullptr, GetCameraCommandBuffers(camera, kCameraEventAfterSkybox));
}
} // namespace RenderingCommandBufferTests

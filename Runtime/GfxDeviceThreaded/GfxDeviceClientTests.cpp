// The client in front of a real device on its worker thread: state objects and their presets,
// frame pacing, ownership hand-over, fences, the client's own buffers and render surfaces, the
// target checks, display lists and the values they patch at every call, and the same scene drawn
// through the client and directly on the OpenGL ES device.
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace GfxDeviceClientTests
{
// Counts the records the client writes, by id.
struct RecordCounts
{
    static void Observe(void* self, UInt32 command) { ++static_cast<RecordCounts*>(self)->counts[command]; }
    int Of(UInt32 command) const
    {
        auto found = counts.find(command);
        return found != counts.end() ? found->second : 0;
    }
    int Total() const
    {
        int total = 0;
        for (const auto& entry : counts)
            total += entry.second;
        return total;
    }
    std::map<UInt32, int> counts;
};

// A threaded client with the null device as its real device.
class GfxDeviceClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded);
        GfxDeviceNull* device = ORVEX_NEW(GfxDeviceNull, kMemGfxDevice)();
        ASSERT_TRUE(m_Client->StartupWithDevice(device));
        m_Client->SetRecordObserver(&RecordCounts::Observe, &m_Records);
    }

    void TearDown() override { ORVEX_DELETE(m_Client, kMemGfxDevice); }

    // Waits until the worker performed everything written so far.
    void Sync()
    {
        m_Client->FinishRendering();
        m_Records.counts.clear();
    }

    GfxDeviceClient* m_Client = nullptr;
    RecordCounts m_Records;
};
} // namespace GfxDeviceClientTests

using namespace GfxDeviceClientTests;

// Blend states of the preset shape (a write mask with the default factors) come from the preset
// table without a record; other descriptions are made once each, on the worker.
TEST_F(GfxDeviceClientTest, PresetStatesNeedNoRecordAndEachOtherDescriptionOne)
{
    GfxBlendState preset;
    DeviceBlendState* first = m_Client->CreateBlendState(preset);
    EXPECT_EQ(first, m_Client->CreateBlendState(preset));
    EXPECT_EQ(0, m_Records.Total());
    EXPECT_EQ(0U, m_Client->GetBlendStateMapSize());

    GfxRasterState biased;
    biased.slopeScaledDepthBias = 1.0F;
    GfxRasterState moreBiased = biased;
    moreBiased.slopeScaledDepthBias = 2.0F;
    DeviceRasterState* a = m_Client->CreateRasterState(biased);
    DeviceRasterState* b = m_Client->CreateRasterState(moreBiased);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, m_Client->CreateRasterState(biased));
    EXPECT_EQ(2U, m_Client->GetRasterStateMapSize());
    EXPECT_EQ(2, m_Records.Of(kGfxCmd_CreateRasterState));
    EXPECT_EQ(m_Client->CreateRasterState(GfxRasterState()), m_Client->CreateRasterState(GfxRasterState()));
    EXPECT_EQ(2, m_Records.Of(kGfxCmd_CreateRasterState));

    // The worker fills in the real state before any later record uses it.
    m_Client->SetRasterState(a);
    Sync();
    EXPECT_NE(nullptr, static_cast<ClientDeviceRasterState*>(a)->real);
}

// Two presents without a frame between them: only the first asks the worker to signal, so the
// next frame's start takes exactly the one signal there is.
TEST_F(GfxDeviceClientTest, TwoPresentsInARowSignalOnceAndTheNextFrameWaitsForThatOne)
{
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->PresentFrame(0);
    m_Client->PresentToScreen();
    Sync();
    EXPECT_EQ(1U, m_Client->GetWorker()->GetPresentSignalCount());
    EXPECT_TRUE(m_Client->IsPresentPending());
    m_Client->BeginFrame();
    EXPECT_FALSE(m_Client->IsPresentPending());
    m_Client->EndFrame();
    m_Client->PresentToScreen();
    m_Client->BeginFrame();
    EXPECT_EQ(2U, m_Client->GetWorker()->GetPresentSignalCount());
    Sync();
    EXPECT_EQ(3U, m_Client->GetWorker()->GetLastPresentedFrame());
}

// Ending a frame that was never begun writes nothing.
TEST_F(GfxDeviceClientTest, EndFrameOutsideAFrameWritesNothing)
{
    m_Client->EndFrame();
    EXPECT_EQ(0, m_Records.Total());
    m_Client->BeginFrame();
    m_Client->EndFrame();
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_EndFrame));
}

// Nested ownership calls hand the device over once; only the last release hands it back, and
// between them the client calls the real device itself.
TEST_F(GfxDeviceClientTest, NestedOwnershipHandsTheDeviceOverOnce)
{
    m_Client->AcquireThreadOwnership();
    m_Client->AcquireThreadOwnership();
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_ReleaseThreadOwnership));
    EXPECT_FALSE(m_Client->IsSerializing());
    EXPECT_FALSE(m_Client->GetWorker()->OwnsDevice());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());

    m_Client->SetViewport(RectInt{1, 2, 3, 4});
    RectInt viewport{};
    m_Client->GetRealDevice()->GetViewport(viewport);
    EXPECT_EQ(3, viewport.width);

    m_Client->ReleaseThreadOwnership();
    EXPECT_EQ(0, m_Records.Of(kGfxCmd_AcquireThreadOwnership));
    m_Client->ReleaseThreadOwnership();
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_AcquireThreadOwnership));
    EXPECT_TRUE(m_Client->IsSerializing());
    EXPECT_TRUE(m_Client->GetWorker()->OwnsDevice());
}

// Waiting on the fence just inserted returns once the worker passed it; a fence never issued is
// refused with an error and no wait.
TEST_F(GfxDeviceClientTest, WaitingOnAFenceReturnsWhenPassedAndANeverIssuedOneIsRefused)
{
    const UInt32 fence = m_Client->InsertCPUFence();
    m_Client->WaitOnCPUFence(fence);
    EXPECT_LE(fence, m_Client->GetWorker()->GetPassedFenceCount());

    LogCapture log;
    log.ExpectError("CPU fence is invalid or very old!");
    m_Client->WaitOnCPUFence(m_Client->GetNextCPUFence());
}

// A depth surface whose size differs from a render texture's colour surface is reported; with the
// back buffer as colour it is not. The targets are set either way.
namespace GfxDeviceClientTests
{
// A null device that keeps what its render-surface operations were given.
class SurfaceDevice : public GfxDeviceNull
{
public:
    static const int kFailingFormat = 99;

    RenderSurfaceBase* AllocRenderSurface(bool color) override
    {
        ++live;
        return GfxDeviceNull::AllocRenderSurface(color);
    }
    void DeallocRenderSurface(RenderSurfaceBase* surface) override
    {
        --live;
        GfxDeviceNull::DeallocRenderSurface(surface);
    }
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override
    {
        created.push_back(Creation{surface, format, surface->width, surface->height});
        return format != kFailingFormat;
    }
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override
    {
        created.push_back(Creation{surface, depthFormat, surface->width, surface->height});
        return true;
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override { destroyed.push_back(surface); }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        resolved.push_back(source.object);
        resolved.push_back(destination.object);
    }
    void DiscardContents(RenderSurfaceHandle& surface) override { discarded.push_back(surface.object); }

    struct Creation
    {
        RenderSurfaceBase* surface;
        int format, width, height;
    };
    int live = 0;
    std::vector<Creation> created;
    std::vector<RenderSurfaceBase*> destroyed, resolved, discarded;
};

class GfxDeviceClientSurfaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded);
        m_Device = ORVEX_NEW(SurfaceDevice, kMemGfxDevice)();
        ASSERT_TRUE(m_Client->StartupWithDevice(m_Device));
        m_Client->SetRecordObserver(&RecordCounts::Observe, &m_Records);
    }
    void TearDown() override { ORVEX_DELETE(m_Client, kMemGfxDevice); }

    GfxDeviceClient* m_Client = nullptr;
    SurfaceDevice* m_Device = nullptr; // the worker's
    RecordCounts m_Records;
};
} // namespace GfxDeviceClientTests

// A surface is the client's own record: its size, kind and format are answered at once, the worker
// makes the real record with the description the client gave, resolves and discards reach the real
// records, and destroying it frees both on the worker.
TEST_F(GfxDeviceClientSurfaces, ASurfaceIsTheClientsRecordAndStandsForTheRealOneUntilDestroyed)
{
    EXPECT_EQ(sizeof(ClientRenderSurface), m_Client->RenderSurfaceStructSize(true));
    const int liveBefore = m_Device->live;
    RenderSurfaceHandle color = m_Client->CreateRenderColorSurface(5, 64, 32, 1, 1, kTexDim2D, 7, 0);
    RenderSurfaceHandle resolveTarget = m_Client->CreateRenderColorSurface(6, 64, 32, 1, 1, kTexDim2D, 7, 0);
    RenderSurfaceHandle depth = m_Client->CreateRenderDepthSurface(5, 64, 32, 1, kTexDim2D, 3, 0);
    ASSERT_TRUE(color.IsValid() && resolveTarget.IsValid() && depth.IsValid());
    // Known on the client, without waiting for the worker.
    EXPECT_EQ(64, color.object->width);
    EXPECT_EQ(32, color.object->height);
    EXPECT_EQ(1, color.object->colorSurface);
    EXPECT_EQ(0, depth.object->colorSurface);
    EXPECT_EQ(7, AsClientSurface(color.object)->format);
    EXPECT_EQ(3, AsClientSurface(depth.object)->format);
    EXPECT_EQ(3, m_Records.Of(kGfxCmd_AllocRenderSurface));
    EXPECT_EQ(2, m_Records.Of(kGfxCmd_CreateColorSurfacePlatform));
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_CreateDepthSurfacePlatform));

    m_Client->ResolveColorSurface(color, resolveTarget);
    AsClientSurface(depth.object)->contentFlag = 2;
    m_Client->DiscardContents(depth);
    EXPECT_EQ(0U, AsClientSurface(depth.object)->contentFlag);
    m_Client->FinishRendering();

    RenderSurfaceBase* realColor = RealSurfaceOf(color.object);
    RenderSurfaceBase* realDepth = RealSurfaceOf(depth.object);
    ASSERT_NE(nullptr, realColor);
    ASSERT_NE(nullptr, realDepth);
    EXPECT_NE(color.object, realColor);
    EXPECT_EQ(liveBefore + 3, m_Device->live);
    ASSERT_EQ(3U, m_Device->created.size());
    EXPECT_EQ(realColor, m_Device->created[0].surface);
    EXPECT_EQ(7, m_Device->created[0].format);
    EXPECT_EQ(64, m_Device->created[0].width);
    EXPECT_EQ(32, m_Device->created[0].height);
    EXPECT_EQ(3, m_Device->created[2].format);
    EXPECT_EQ((std::vector<RenderSurfaceBase*>{realColor, RealSurfaceOf(resolveTarget.object)}), m_Device->resolved);
    EXPECT_EQ(std::vector<RenderSurfaceBase*>{realDepth}, m_Device->discarded);

    m_Records.counts.clear();
    m_Client->DestroyRenderSurface(color);
    m_Client->DestroyRenderSurface(resolveTarget);
    m_Client->DestroyRenderSurface(depth);
    EXPECT_FALSE(color.IsValid());
    EXPECT_EQ(3, m_Records.Of(kGfxCmd_DeallocRenderSurface));
    m_Client->FinishRendering();
    EXPECT_EQ(liveBefore, m_Device->live);
    ASSERT_EQ(3U, m_Device->destroyed.size());
    EXPECT_EQ(realColor, m_Device->destroyed[0]);
}

// The creation answers success at once; a failure on the worker shows in the real description.
TEST_F(GfxDeviceClientSurfaces, ACreationThatFailsOnTheWorkerAnswersSuccessAndMarksTheRealRecord)
{
    RenderSurfaceHandle color =
        m_Client->CreateRenderColorSurface(5, 16, 16, 1, 1, kTexDim2D, SurfaceDevice::kFailingFormat, 0);
    ASSERT_TRUE(color.IsValid());
    EXPECT_EQ(0U, color.object->flags & kSurfaceCreateNeverUsed);
    m_Client->FinishRendering();
    ASSERT_NE(nullptr, RealSurfaceOf(color.object));
    EXPECT_NE(0U, RealSurfaceOf(color.object)->flags & kSurfaceCreateNeverUsed);
    m_Client->DestroyRenderSurface(color);
}

// The sizes the dimension check compares are the client's; a back buffer as colour is not
// checked. The worker binds the real records.
TEST_F(GfxDeviceClientSurfaces, ADepthSurfaceOfAnotherSizeThanARenderTextureIsReported)
{
    RenderSurfaceHandle color = m_Client->CreateRenderColorSurface(5, 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Client->CreateRenderDepthSurface(5, 4, 4, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup{};
    setup.colorCount = 1;
    setup.depth = depth.object;
    setup.cubemapFace = -1;
    {
        LogCapture log;
        log.ExpectError("Dimensions of color surface does not match dimensions of depth surface");
        setup.color[0] = color.object;
        m_Client->SetRenderTargets(setup);
    }
    EXPECT_EQ(color.object, m_Client->GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(8, m_Client->GetCurrentTargetWidth());
    m_Client->FinishRendering();
    EXPECT_EQ(RealSurfaceOf(color.object), m_Device->GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(RealSurfaceOf(depth.object), m_Device->GetActiveRenderDepthSurface().object);

    RenderSurfaceBase* backBuffer = m_Client->GetBackBufferColorSurface().object;
    ASSERT_NE(nullptr, backBuffer);
    EXPECT_EQ(1, backBuffer->backBuffer);
    setup.color[0] = backBuffer;
    m_Client->SetRenderTargets(setup); // no error
    EXPECT_EQ(2, m_Records.Of(kGfxCmd_SetRenderTargets));
    m_Client->SetRenderTargets(RenderTargetSetup{});
    m_Client->DestroyRenderSurface(color);
    m_Client->DestroyRenderSurface(depth);
    m_Client->FinishRendering();
}

// A record of the real device's own handed to the client (a display's surface) is bound as it is
// by the worker; the client answers for it with a record of its own of the same description.
TEST_F(GfxDeviceClientSurfaces, ARealDevicesOwnSurfaceIsBoundAsItIs)
{
    RenderSurfaceBase display{};
    display.width = 20;
    display.height = 10;
    display.samples = 1;
    display.colorSurface = 1;
    RenderTargetSetup setup{};
    setup.colorCount = 1;
    setup.color[0] = &display;
    setup.cubemapFace = -1;
    m_Client->SetRenderTargets(setup);
    RenderSurfaceBase* active = m_Client->GetActiveRenderColorSurface(0).object;
    ASSERT_NE(nullptr, active);
    EXPECT_EQ(20, active->width);
    EXPECT_EQ(10, m_Client->GetCurrentTargetHeight());
    m_Client->SetRenderTargets(setup); // the same record of the client's again
    EXPECT_EQ(active, m_Client->GetActiveRenderColorSurface(0).object);
    m_Client->FinishRendering();
    EXPECT_EQ(&display, m_Device->GetActiveRenderColorSurface(0).object);
    m_Client->SetRenderTargets(RenderTargetSetup{});
    m_Client->FinishRendering();
}

// A client without a real device answers alone: nothing is recorded and no one waits.
TEST(GfxDeviceClientAlone, AClientWithoutDeviceAnswersItsDefaults)
{
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded | kGfxClientNoDevice);
    EXPECT_FALSE(client->IsThreaded());
    EXPECT_EQ(0, client->GetApiLevel());
    EXPECT_TRUE(client->IsValidState());
    client->SetViewport(RectInt{1, 2, 3, 4});
    RectInt viewport{};
    client->GetViewport(viewport);
    EXPECT_EQ(4, viewport.height);
    EXPECT_EQ(0U, client->InsertCPUFence());
    ORVEX_DELETE(client, kMemGfxDevice);
}

// Matrices, viewport and scissor are answered from the client's own copy.
TEST_F(GfxDeviceClientTest, SetViewMatrixAfterSetWorldMatrixLeavesTheWorldAtIdentity)
{
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    m_Client->SetWorldMatrix(world);
    m_Client->SetViewMatrix(view);
    EXPECT_EQ(0, std::memcmp(m_Client->GetWorldMatrix(), kIdentityMatrix4x4Data, sizeof(world)));
    EXPECT_EQ(5.0F, m_Client->GetWorldViewMatrix()[12]);
    m_Client->SetScissorRect(RectInt{1, 1, 2, 2});
    EXPECT_TRUE(m_Client->IsScissorEnabled());
    m_Client->DisableScissor();
    EXPECT_FALSE(m_Client->IsScissorEnabled());
}

// A layout's declaration is the client's own, handed out at once: asked for once on the worker,
// which stores the real device's declaration in it; the same layout answers the same one.
TEST_F(GfxDeviceClientTest, ALayoutsDeclarationIsAskedForOnceAndStandsForTheRealOne)
{
    VertexChannelsLayout positions = {};
    positions.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexChannelsLayout colored = positions;
    colored.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};

    VertexDeclaration* first = m_Client->GetVertexDeclaration(positions);
    EXPECT_EQ(first, m_Client->GetVertexDeclaration(positions));
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_GetVertexDeclaration));
    VertexDeclaration* second = m_Client->GetVertexDeclaration(colored);
    EXPECT_NE(first, second);
    EXPECT_EQ(2, m_Records.Of(kGfxCmd_GetVertexDeclaration));
    EXPECT_EQ(2U, m_Client->GetVertexDeclarationCount());

    Sync();
    GfxDevice& real = *m_Client->GetRealDevice();
    EXPECT_EQ(real.GetVertexDeclaration(positions), ResolveClientObject(first));
    EXPECT_EQ(real.GetVertexDeclaration(colored), ResolveClientObject(second));
    EXPECT_NE(ResolveClientObject(first), ResolveClientObject(second));
    // A declaration taken from the real device itself passes as it is.
    VertexDeclaration* own = real.GetVertexDeclaration(positions);
    EXPECT_EQ(own, ResolveClientObject(own));
    // A request in a list being recorded still reaches the worker at once.
    m_Client->BeginRecording();
    VertexChannelsLayout normals = positions;
    normals.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    VertexDeclaration* third = m_Client->GetVertexDeclaration(normals);
    Sync();
    EXPECT_EQ(real.GetVertexDeclaration(normals), ResolveClientObject(third));
    ShaderPropertySheet sheet(kMemTempAlloc);
    ThreadedDisplayList* list = nullptr;
    EXPECT_TRUE(m_Client->EndRecording(&list, sheet));
    ThreadSharedObject::Release(list, kMemGfxDevice);
}

namespace GfxDeviceClientTests
{
// The null device with pose buffers that keep the matrices they were given.
class PoseBufferDevice : public GfxDeviceNull
{
public:
    struct Pose : GpuSkinPoseBuffer
    {
        int GetBoneCount() const override { return int(matrices.size()); }
        std::vector<Matrix4x4f> matrices;
    };

    GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        ++live;
        return ORVEX_NEW(Pose, kMemGfxDevice)();
    }
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount) override
    {
        static_cast<Pose*>(poseBuffer)->matrices.assign(boneMatrices, boneMatrices + boneCount);
    }
    void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) override
    {
        --live;
        ORVEX_DELETE(static_cast<Pose*>(poseBuffer), kMemGfxDevice);
    }

    int live = 0;
};
} // namespace GfxDeviceClientTests

// A pose buffer is the client's own: it knows its bone count from the last update at once, the
// worker's real pose buffer receives the matrices, and deleting it deletes both.
TEST(GfxDeviceClientPoses, APoseBufferIsTheClientsOwnAndItsMatricesReachTheRealOne)
{
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded);
    PoseBufferDevice* device = ORVEX_NEW(PoseBufferDevice, kMemGfxDevice)();
    ASSERT_TRUE(client->StartupWithDevice(device));
    GpuSkinPoseBuffer* pose = client->CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    EXPECT_EQ(0, pose->GetBoneCount());
    Matrix4x4f bones[3];
    for (int i = 0; i < 3; ++i)
    {
        bones[i].SetIdentity();
        bones[i].Get(0, 3) = float(i + 1);
    }
    client->UpdateSkinPoseBuffer(pose, bones, 3);
    EXPECT_EQ(3, pose->GetBoneCount());
    client->FinishRendering();
    EXPECT_EQ(1, device->live);
    const PoseBufferDevice::Pose* real = static_cast<const PoseBufferDevice::Pose*>(ResolveClientObject(pose));
    ASSERT_NE(nullptr, real);
    ASSERT_EQ(3U, real->matrices.size());
    EXPECT_EQ(0, std::memcmp(bones, real->matrices.data(), sizeof(bones)));

    client->DeleteGPUSkinPoseBuffer(pose);
    client->FinishRendering();
    EXPECT_EQ(0, device->live);
    ORVEX_DELETE(client, kMemGfxDevice);
}

namespace GfxDeviceClientTests
{
size_t ListLength(List<GfxBuffer>& list)
{
    size_t length = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
        ++length;
    return length;
}
} // namespace GfxDeviceClientTests

// A buffer is the client's own, handed out without waiting and linked into the client's list; the
// worker makes the real one, records that name the client's buffer reach the real one, and deleting
// it deletes both.
TEST_F(GfxDeviceClientTest, ABufferIsTheClientsOwnAndStandsForTheRealOneUntilDeleted)
{
    GfxDevice& realDevice = *m_Client->GetRealDevice();
    const size_t realBefore = ListLength(realDevice.GetBufferList(kGfxBufferVertex));
    GfxBuffer* buffer = m_Client->CreateVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(kGfxBufferVertex, buffer->GetKind());
    EXPECT_EQ(1U, ListLength(m_Client->GetBufferList(kGfxBufferVertex)));
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_CreateVertexBuffer));
    const UInt8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m_Client->UpdateBuffer(buffer, kGfxBufferUsageStatic, 0, sizeof(bytes), bytes, 0);
    Sync();

    GfxBuffer* real = ResolveClientObject(buffer);
    ASSERT_NE(nullptr, real);
    EXPECT_NE(buffer, real);
    EXPECT_EQ(realBefore + 1, ListLength(realDevice.GetBufferList(kGfxBufferVertex)));
    const NullGfxBuffer& memory = *static_cast<NullGfxBuffer*>(real);
    ASSERT_EQ(sizeof(bytes), memory.data.size());
    EXPECT_EQ(0, std::memcmp(bytes, memory.data.data(), sizeof(bytes)));

    // A write is staged on this thread: offset and size 0 stage the whole buffer, and only the bytes
    // written travel.
    UInt8* staged = static_cast<UInt8*>(m_Client->BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(nullptr, staged);
    EXPECT_NE(memory.data.data(), staged);
    for (int i = 0; i < 6; ++i)
        staged[i] = UInt8(0xA0 + i);
    m_Records.counts.clear();
    m_Client->EndBufferWrite(buffer, 6);
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_EndBufferWrite));
    Sync();
    const UInt8 afterWrite[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 7, 8};
    EXPECT_EQ(0, std::memcmp(afterWrite, memory.data.data(), sizeof(afterWrite)));
    // Nothing written: no record.
    ASSERT_NE(nullptr, m_Client->BeginBufferWrite(buffer, 2, 4));
    m_Client->EndBufferWrite(buffer, 0);
    EXPECT_EQ(0, m_Records.Total());
    // A write past the buffer's end is refused on the worker, which still reads its bytes.
    {
        LogCapture log;
        log.ExpectError("Illegal offset/size in BeginBufferWrite()");
        UInt8* past = static_cast<UInt8*>(m_Client->BeginBufferWrite(buffer, 6, 4));
        ASSERT_NE(nullptr, past);
        std::memset(past, 0xEE, 4);
        m_Client->EndBufferWrite(buffer, 4);
        Sync();
    }
    EXPECT_EQ(0, std::memcmp(afterWrite, memory.data.data(), sizeof(afterWrite)));

    m_Client->DeleteBuffer(buffer);
    EXPECT_EQ(0U, ListLength(m_Client->GetBufferList(kGfxBufferVertex)));
    Sync();
    EXPECT_EQ(realBefore, ListLength(realDevice.GetBufferList(kGfxBufferVertex)));
}

namespace GfxDeviceClientTests
{
// A geometry job that writes the source's bytes into the buffer the device mapped for it.
std::vector<UInt8> s_JobSource;
void WriteJobSource(void* userData, unsigned)
{
    GeometryJobOutput& output = *static_cast<GeometryJobOutput*>(userData);
    if (output.vertexData != nullptr)
        std::memcpy(output.vertexData, s_JobSource.data(), std::min<size_t>(output.vertexSize, s_JobSource.size()));
}
} // namespace GfxDeviceClientTests

// A geometry job's fence comes from the client's own pool: its sync finishes the job's write on the
// real device (whose own pool never handed the fence out) before it returns, so the caller may free
// what the job read; a fence already synchronised is not passed on again.
TEST_F(GfxDeviceClientTest, AGeometryJobsSyncFinishesItsWriteOnTheRealDeviceBeforeItReturns)
{
    GfxBuffer* buffer = m_Client->CreateVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    m_Client->UpdateBuffer(buffer, kGfxBufferUsageDynamic, 0, 16, nullptr, 0);
    s_JobSource.assign(16, 0);
    for (size_t i = 0; i < s_JobSource.size(); ++i)
        s_JobSource[i] = UInt8(3 * i + 1);
    const std::vector<UInt8> written = s_JobSource;

    GeometryJobOutput output = {};
    GeometryJobRecord record = {};
    record.fence = m_Client->m_GeometryJobFences.Allocate();
    record.output = &output;
    record.vertexStride = 4;
    record.vertexCount = 4;
    record.vertexBuffer = buffer;
    record.vertexBytes = 16;
    m_Client->ScheduleGeometryJobs(&WriteJobSource, &record, 1);
    m_Client->SyncGeometryJob(record.fence);
    s_JobSource.clear();
    // No further sync: the worker is past the job's write and unmapped the buffer.
    const NullGfxBuffer& real = *static_cast<NullGfxBuffer*>(ResolveClientObject(buffer));
    EXPECT_FALSE(real.mapped);
    ASSERT_EQ(16U, real.data.size());
    EXPECT_EQ(0, std::memcmp(written.data(), real.data.data(), 16));

    m_Records.counts.clear();
    m_Client->SyncGeometryJob(record.fence);
    EXPECT_EQ(0, m_Records.Total());
    m_Client->DeleteBuffer(buffer);
}

// A chunk of the dynamic vertex buffer filled on this thread reaches the real device's buffer with
// the same bytes and is drawn there, also when it is larger than the whole ring; a chunk released
// without vertices sends nothing and its draw is skipped.
TEST_F(GfxDeviceClientTest, DynamicBufferChunksReachTheRealBufferWithTheirBytes)
{
    const UInt32 stride = 16;
    int draws = 0;
    for (UInt32 vertexCount : {4U, UInt32(GfxDeviceClient::kMainStreamSize / stride + 4096)})
    {
        SCOPED_TRACE(vertexCount);
        DynamicVBO& vbo = m_Client->GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(stride, vertexCount, 6, kPrimitiveTriangles, &chunk));
        UInt8* vertices = static_cast<UInt8*>(chunk.vertexData);
        for (size_t i = 0; i < size_t(stride) * vertexCount; ++i)
            vertices[i] = UInt8(i * 7 + (i >> 10));
        const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(chunk.indexData, indices, sizeof(indices));
        std::vector<UInt8> written(vertices, vertices + size_t(stride) * vertexCount);
        vbo.ReleaseChunk(chunk, vertexCount, 6);
        VertexInputBindings bindings;
        bindings.Reset();
        vbo.DrawChunk(chunk, bindings, 1, nullptr, nullptr, 0);
        Sync();

        NullDynamicVBO& real = static_cast<NullDynamicVBO&>(m_Client->GetRealDevice()->GetDynamicVBO());
        ASSERT_EQ(vertexCount, real.GetReleasedVertexCount());
        EXPECT_EQ(0, std::memcmp(written.data(), real.GetVertexData(), written.size()));
        EXPECT_EQ(0, std::memcmp(indices, real.GetIndexData(), sizeof(indices)));
        EXPECT_EQ(++draws, real.GetDrawCount());
    }

    DynamicVBO& vbo = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle empty;
    ASSERT_TRUE(vbo.GetChunk(stride, 4, 0, kPrimitiveTriangles, &empty));
    vbo.ReleaseChunk(empty, 0, 0);
    VertexInputBindings bindings;
    bindings.Reset();
    vbo.DrawChunk(empty, bindings, 1, nullptr, nullptr, 0);
    EXPECT_EQ(0, m_Records.Total());
}

// A display list takes effect when its recording ends and again at every call, each call one
// record of the main stream; a list that calls another plays the inner one in its place.
TEST_F(GfxDeviceClientTest, ADisplayListPlaysWhenRecordedAndAtEveryCall)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    RectInt viewport{};
    GfxDevice& real = *m_Client->GetRealDevice();

    m_Client->BeginRecording();
    m_Client->SetViewport(RectInt{1, 1, 10, 10});
    ThreadedDisplayList* inner = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&inner, sheet));
    ASSERT_NE(nullptr, inner);
    m_Client->BeginRecording();
    m_Client->SetWireframe(true);
    inner->Call(sheet);
    m_Client->SetWireframe(false);
    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&outer, sheet));
    Sync();

    m_Client->SetViewport(RectInt{2, 2, 20, 20});
    outer->Call(sheet);
    EXPECT_EQ(1, m_Records.Of(kGfxCmd_CallDisplayList));
    EXPECT_EQ(2, m_Records.Total());
    Sync();
    real.GetViewport(viewport);
    EXPECT_EQ(10, viewport.width);
    EXPECT_FALSE(real.GetWireframe());
    EXPECT_EQ(0, m_Client->GetWorker()->GetPlaybackDepth());
    // Its owner's reference and the outer list's, whose recorded call plays it.
    EXPECT_EQ(2, inner->GetRefCount());
    ThreadSharedObject::Release(outer, kMemGfxDevice);
    EXPECT_EQ(1, inner->GetRefCount());
    ThreadSharedObject::Release(inner, kMemGfxDevice);
}

namespace GfxDeviceClientTests
{
// A null device that keeps the vertex stage's value record of every program binding.
class ShaderValuesDevice : public GfxDeviceNull
{
public:
    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                              const ShaderPropertySheet& properties) override
    {
        const UInt8* values = programs.values[kShaderVertex];
        played.emplace_back(values, values + (values != nullptr ? programs.valueSizes[kShaderVertex] : 0));
        GfxDeviceNull::SetShadersThreadable(programs, parameters, properties);
    }
    std::vector<std::vector<UInt8>> played;
};

struct RecordOnlyProgram : GpuProgram
{
    const UInt8* ApplyGpuProgram(const UInt8* valueRecord) override { return valueRecord; }
};

int PropertyID(const char* name)
{
    return FastPropertyName::AssignID(name);
}

// A pass as the shader layer binds it on a recording device: the vertex stage's value record
// prepared from the material and global sheets, with the places of the values to patch.
struct PreparedPass
{
    PreparedPass(GfxDevice& device, const ShaderPropertySheet& material, const ShaderPropertySheet& global)
    {
        Declare(parameters);
        ValuePatchLists lists;
        for (int group = 0; group < 5; ++group)
            lists.lists[group] = &patches.lists[kShaderVertex][group];
        const ShaderPropertySheetLookup lookup(&material, &global, &device.GetBuiltinParamValues());
        parameters.PrepareValues(lookup, record, &lists, &patches.usesDefaultTexture[kShaderVertex]);
        programs.programs[kShaderVertex] = &program;
        programs.values[kShaderVertex] = record.data();
        programs.valueSizes[kShaderVertex] = UInt32(record.size());
        programs.patches = &patches;
        stageParameters[kShaderVertex] = &parameters;
    }

    // The record the same pass would have with another global sheet.
    std::vector<UInt8> RecordWith(GfxDevice& device, const ShaderPropertySheet& material,
                                  const ShaderPropertySheet& global)
    {
        dynamic_array<UInt8> fresh(kMemTempAlloc);
        const ShaderPropertySheetLookup lookup(&material, &global, &device.GetBuiltinParamValues());
        parameters.PrepareValues(lookup, fresh, nullptr, nullptr);
        return std::vector<UInt8>(fresh.begin(), fresh.end());
    }

    static void Declare(GpuProgramParameters& parameters)
    {
        parameters.AddValueParam("_PatchTint", 0, 0, 4, -1, nullptr);     // global sheet: patched
        parameters.AddValueParam("_PatchFade", 1, 0, 1, -1, nullptr);     // global sheet: patched
        parameters.AddMatrixParam("_PatchWarp", 2, 0, 4, 4, -1, nullptr); // no sheet yet: patched
        parameters.AddValueParam("_PatchMaterial", 3, 0, 4, -1, nullptr); // the material's: kept
    }

    RecordOnlyProgram program;
    GpuProgramParameters parameters;
    dynamic_array<UInt8> record{kMemTempAlloc};
    ShaderPassValuePatches patches;
    ShaderPassPrograms programs;
    const GpuProgramParameters* stageParameters[kShaderTypeCount] = {};
};
} // namespace GfxDeviceClientTests

// A list that binds programs is recorded once; every call plays it with the values of the call's
// sheet: the global values and the defaults are patched into the recorded bytes (on the worker,
// or on the calling thread while it holds the device), the material's values stay as recorded.
TEST(GfxDeviceClientPatches, EachCallOfAListPlaysTheValuesOfItsOwnSheet)
{
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded);
    ShaderValuesDevice* device = ORVEX_NEW(ShaderValuesDevice, kMemGfxDevice)();
    ASSERT_TRUE(client->StartupWithDevice(device));

    ShaderPropertySheet material(kMemTempAlloc);
    material.SetVector(PropertyID("_PatchMaterial"), Vector4f(9, 9, 9, 9));
    ShaderPropertySheet recorded(kMemTempAlloc);
    recorded.SetVector(PropertyID("_PatchTint"), Vector4f(1, 2, 3, 4));
    recorded.SetFloat(PropertyID("_PatchFade"), 0.5F);
    ShaderPropertySheet second(kMemTempAlloc);
    second.SetFloat(PropertyID("_PatchFade"), 0.25F);
    second.SetVector(PropertyID("_PatchTint"), Vector4f(5, 6, 7, 8));
    float warp[16] = {};
    for (int i = 0; i < 16; ++i)
        warp[i] = float(i + 1);
    second.SetMatrix(PropertyID("_PatchWarp"), warp);
    ShaderPropertySheet third(kMemTempAlloc); // has none of them: zeros and the identity

    PreparedPass pass(*client, material, recorded);

    client->BeginRecording();
    client->SetShadersThreadable(pass.programs, pass.stageParameters, recorded);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list, recorded));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1U, list->GetPatchCount(kPropertyGroupFloat));
    EXPECT_EQ(1U, list->GetPatchCount(kPropertyGroupVector));
    EXPECT_EQ(1U, list->GetPatchCount(kPropertyGroupMatrix));

    list->Call(second);
    list->Call(third); // twice in one frame, each with its own values
    client->FinishRendering();
    ASSERT_EQ(3U, device->played.size());
    EXPECT_EQ(pass.RecordWith(*client, material, recorded), device->played[0]);
    EXPECT_EQ(pass.RecordWith(*client, material, second), device->played[1]);
    EXPECT_EQ(pass.RecordWith(*client, material, third), device->played[2]);
    EXPECT_NE(device->played[1], device->played[2]);

    // Played on this thread while it holds the device: the same values.
    client->AcquireThreadOwnership();
    list->Call(second);
    client->ReleaseThreadOwnership();
    ASSERT_EQ(4U, device->played.size());
    EXPECT_EQ(device->played[1], device->played[3]);

    ThreadSharedObject::Release(list, kMemGfxDevice);
    ORVEX_DELETE(client, kMemGfxDevice);
}

// The worker lets go of the device and goes back to wait on the main stream while the thread that
// took the device plays a list itself: the worker never reads that list's records (it did when it
// looked for its next record after the other thread had pointed the shared stream at the list,
// and both read it: "Gfx command not handled").
TEST(GfxDeviceClientPatches, AListPlayedByTheThreadHoldingTheDeviceIsPlayedOnlyByIt)
{
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded);
    ShaderValuesDevice* device = ORVEX_NEW(ShaderValuesDevice, kMemGfxDevice)();
    ASSERT_TRUE(client->StartupWithDevice(device));
    ShaderPropertySheet material(kMemTempAlloc);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(PropertyID("_PatchFade"), 0.75F);
    PreparedPass pass(*client, material, sheet);
    client->BeginRecording();
    client->SetShadersThreadable(pass.programs, pass.stageParameters, sheet);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list, sheet));
    ASSERT_NE(nullptr, list);

    const int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round)
    {
        client->AcquireThreadOwnership();
        list->Call(sheet);
        client->ReleaseThreadOwnership();
    }
    client->FinishRendering();
    // The recording plays once as well.
    ASSERT_EQ(size_t(kRounds + 1), device->played.size());
    const std::vector<UInt8> expected = pass.RecordWith(*client, material, sheet);
    for (const std::vector<UInt8>& played : device->played)
        ASSERT_EQ(expected, played);

    ThreadSharedObject::Release(list, kMemGfxDevice);
    ORVEX_DELETE(client, kMemGfxDevice);
}

// A texture no sheet has would have to be looked up by name at every call: no list.
TEST(GfxDeviceClientPatches, AProgramBindingATextureNoSheetHasGivesNoList)
{
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded);
    ShaderValuesDevice* device = ORVEX_NEW(ShaderValuesDevice, kMemGfxDevice)();
    ASSERT_TRUE(client->StartupWithDevice(device));
    ShaderPropertySheet sheet(kMemTempAlloc);
    RecordOnlyProgram program;
    GpuProgramParameters parameters;
    parameters.AddTextureParam("_PatchAbsentTexture", 0, 0, kTexDim2D, nullptr);
    ShaderPassValuePatches patches;
    ValuePatchLists lists;
    for (int group = 0; group < 5; ++group)
        lists.lists[group] = &patches.lists[kShaderVertex][group];
    dynamic_array<UInt8> record(kMemTempAlloc);
    const ShaderPropertySheetLookup lookup(nullptr, &sheet, &client->GetBuiltinParamValues());
    parameters.PrepareValues(lookup, record, &lists, &patches.usesDefaultTexture[kShaderVertex]);
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = &program;
    programs.values[kShaderVertex] = record.data();
    programs.valueSizes[kShaderVertex] = UInt32(record.size());
    programs.patches = &patches;
    const GpuProgramParameters* stageParameters[kShaderTypeCount] = {};
    stageParameters[kShaderVertex] = &parameters;

    client->BeginRecording();
    client->SetShadersThreadable(programs, stageParameters, sheet);
    ThreadedDisplayList* list = nullptr;
    EXPECT_FALSE(client->EndRecording(&list, sheet));
    EXPECT_EQ(nullptr, list);
    client->FinishRendering();
    EXPECT_EQ(1U, device->played.size()); // it still took effect once
    ORVEX_DELETE(client, kMemGfxDevice);
}

namespace GfxDeviceClientTests
{
// A null device whose program bindings wait until the test lets them go on (at most a while, so
// that a client that waited for them does not hang the test), and then read the parameters.
class HeldShaderDevice : public GfxDeviceNull
{
public:
    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                              const ShaderPropertySheet& properties) override
    {
        for (int i = 0; i < 2000 && !letGo.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        wasLetGo = letGo.load();
        valueCount =
            parameters[kShaderVertex] != nullptr ? int(parameters[kShaderVertex]->GetValueParams().size()) : -1;
    }
    void DestroySubProgram(ShaderSubProgram* subProgram) override { ++destroyed; }

    std::atomic<bool> letGo{false};
    bool wasLetGo = false;
    int valueCount = 0;
    int destroyed = 0;
};
} // namespace GfxDeviceClientTests

// Destroying a sub-program does not wait for the worker: the parameters that records written
// before still name are freed by the worker once it is past them.
TEST(GfxDeviceClientSubPrograms, DestroyingASubProgramLeavesItsParametersToTheWorker)
{
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(kGfxClientThreaded);
    HeldShaderDevice* device = ORVEX_NEW(HeldShaderDevice, kMemGfxDevice)();
    ASSERT_TRUE(client->StartupWithDevice(device));
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(client);

    ShaderSubProgram* subProgram = ORVEX_NEW(ShaderSubProgram, kMemShader)(0, ShaderKeywordSet(), nullptr, 0, nullptr);
    GpuProgramParameters* parameters = ORVEX_NEW(GpuProgramParameters, kMemGfxDevice)();
    parameters->AddValueParam("_HeldTint", 0, 0, 4, -1, nullptr);
    subProgram->SetParameters(parameters);
    RecordOnlyProgram program;
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = &program;
    const GpuProgramParameters* stageParameters[kShaderTypeCount] = {};
    stageParameters[kShaderVertex] = subProgram->GetParameters();
    ShaderPropertySheet sheet(kMemTempAlloc);
    client->SetShadersThreadable(programs, stageParameters, sheet);
    client->FlushCommands();

    // The worker is held inside the binding: a client that waited would not return before it.
    Fragmatic::DestroySubProgram(subProgram);
    device->letGo.store(true);
    client->FinishRendering();
    EXPECT_TRUE(device->wasLetGo);
    EXPECT_EQ(1, device->valueCount); // the parameters were still there
    EXPECT_EQ(1, device->destroyed);

    SetGfxDevice(previous);
    ORVEX_DELETE(client, kMemGfxDevice);
}

// A list that deletes a buffer or frees a surface does so once, when it is recorded: it gives no
// list that could delete them again.
TEST_F(GfxDeviceClientTest, ARecordingThatDeletesABufferOrASurfaceGivesNoList)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    GfxDevice& realDevice = *m_Client->GetRealDevice();
    GfxBuffer* buffer = m_Client->CreateVertexBuffer();
    RenderSurfaceHandle surface = m_Client->CreateRenderColorSurface(5, 4, 4, 1, 1, kTexDim2D, 0, 0);
    Sync();
    const size_t realBuffers = ListLength(realDevice.GetBufferList(kGfxBufferVertex));
    for (int kind = 0; kind < 2; ++kind)
    {
        m_Client->BeginRecording();
        if (kind == 0)
            m_Client->DeleteBuffer(buffer);
        else
            m_Client->DestroyRenderSurface(surface);
        ThreadedDisplayList* list = nullptr;
        EXPECT_FALSE(m_Client->EndRecording(&list, sheet)) << kind;
        EXPECT_EQ(nullptr, list);
        Sync();
    }
    EXPECT_EQ(realBuffers - 1, ListLength(realDevice.GetBufferList(kGfxBufferVertex)));
    EXPECT_FALSE(surface.IsValid());
}

// A recording with a texture upload in it gives no list and answers false; the upload is done.
TEST_F(GfxDeviceClientTest, ARecordingWithATextureUploadGivesNoListButUploads)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    GfxDeviceNull& real = static_cast<GfxDeviceNull&>(*m_Client->GetRealDevice());
    const size_t texturesBefore = real.GetLiveTextureCount();
    const UInt8 pixels[16] = {};
    m_Client->BeginRecording();
    m_Client->SetViewport(RectInt{0, 0, 4, 4});
    m_Client->UploadTexture2D(m_Client->CreateTextureID(), 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0, 0, 0);
    ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(1));
    EXPECT_FALSE(m_Client->EndRecording(&list, sheet));
    EXPECT_EQ(nullptr, list);
    Sync();
    EXPECT_EQ(texturesBefore + 1, real.GetLiveTextureCount());
}

namespace GfxDeviceClientTests
{
GLESTestContext* s_Context = nullptr;

void AcquireTestContext()
{
    s_Context->MakeCurrent();
}

void ReleaseTestContext()
{
    s_Context->ReleaseCurrent();
}

const GfxDevicePlatformGlue kTestGlue = {nullptr, &AcquireTestContext, &ReleaseTestContext, nullptr, nullptr, nullptr};

struct QuadVertex
{
    float x, y, z;
    UInt8 color[4];
};

// The quads of the OpenGL ES device's own tests: red on the left half, blue on the right, over the
// lower three quarters of the unit square.
std::vector<QuadVertex> QuadVertices()
{
    const UInt8* left = ColoredQuadsScene::kLeftColor;
    const UInt8* right = ColoredQuadsScene::kRightColor;
    auto vertex = [](float x, float y, const UInt8* c) { return QuadVertex{x, y, 0.0F, {c[0], c[1], c[2], c[3]}}; };
    return {vertex(0, 0, left),     vertex(0.5F, 0, left), vertex(0.5F, 0.75F, left), vertex(0, 0.75F, left),
            vertex(0.5F, 0, right), vertex(1, 0, right),   vertex(1, 0.75F, right),   vertex(0.5F, 0.75F, right)};
}
const UInt16 kQuadIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

VertexChannelsLayout QuadLayout()
{
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    return layout;
}

// A render texture of size x size, bound and cleared to the scene's clear colour; the scene's
// program and states set, and a projection of pixels.
struct QuadsTarget
{
    QuadsTarget(GfxThreadableDevice& device, int size) : device(device), size(size)
    {
        const char* source = ColoredQuadsScene::kProgramSource;
        program = device.CreateGpuProgram(kShaderGpuProgramGLES3, source, std::strlen(source), output);
        target = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, 2,
                                                 device.GetDefaultRTFormat(), 0);
        RenderSurfaceBase* color = target.object;
        SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
        device.SetViewport(RectInt{0, 0, size, size});
        const UInt8* clear = ColoredQuadsScene::kClearColor;
        device.Clear(kGfxClearColor,
                     ColorRGBA(clear[0] / 255.0F, clear[1] / 255.0F, clear[2] / 255.0F, clear[3] / 255.0F), 1.0F, 0);
        SetColoredQuadsStates(device, program, output.m_Parameters);
        const float s = float(size);
        const float projection[16] = {2.0F / s, 0, 0, 0, 0, 2.0F / s, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(kIdentityMatrix4x4Data);
    }
    // What the target holds.
    std::vector<UInt8> Read()
    {
        std::vector<UInt8> pixels(size_t(size) * size_t(size) * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, size, size, pixels.data()));
        return pixels;
    }
    ~QuadsTarget()
    {
        device.DestroyGpuProgram(program);
        device.DestroyRenderSurface(target);
    }

    GfxThreadableDevice& device;
    int size;
    GpuProgramOutput output;
    GpuProgram* program = nullptr;
    RenderSurfaceHandle target;
};

// The two quads drawn from buffers, read back: drawn through the device interface only.
std::vector<UInt8> DrawColoredQuads(GfxThreadableDevice& device, int size)
{
    QuadsTarget scene(device, size);
    const std::vector<QuadVertex> vertices = QuadVertices();
    GfxBuffer* vertexBuffer = device.CreateVertexBuffer();
    device.UpdateBuffer(vertexBuffer, kGfxBufferUsageStatic, 0, vertices.size() * sizeof(QuadVertex), vertices.data(),
                        0);
    GfxBuffer* indexBuffer = device.CreateIndexBuffer();
    device.UpdateBuffer(indexBuffer, kGfxBufferUsageStatic, 0, sizeof(kQuadIndices), kQuadIndices, 0);
    VertexDeclaration* declaration = device.GetVertexDeclaration(QuadLayout());
    const float s = float(size);
    const float scale[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetWorldMatrix(scale);
    const VertexStreamSource stream = {vertexBuffer, 16};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 12, 0, 0, 8, 1};
    device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, scene.output.m_ChannelBindings);
    std::vector<UInt8> pixels = scene.Read();
    device.DeleteBuffer(vertexBuffer);
    device.DeleteBuffer(indexBuffer);
    return pixels;
}

// The same quads drawn as one dynamic batch, added over the clear colour (a blend state of its own,
// not a preset): the vertices come from memory that is overwritten as soon as the mesh is added.
std::vector<UInt8> DrawAddedQuadsBatched(GfxThreadableDevice& device, int size)
{
    QuadsTarget scene(device, size);
    std::vector<QuadVertex> vertices = QuadVertices();
    std::vector<UInt16> indices(kQuadIndices, kQuadIndices + 12);
    const VertexChannelsLayout layout = QuadLayout();
    const UInt32 mask = (1U << kShaderChannelVertex) | (1U << kShaderChannelColor);
    VertexChannelsLayout batch;
    const UInt32 stride = BuildDynamicBatchLayout(mask, layout, batch);
    VertexDeclaration* declaration = device.GetVertexDeclaration(batch);
    GfxBlendState added;
    added.dstBlend = 1;
    added.dstBlendAlpha = 1;
    device.SetBlendState(device.CreateBlendState(added));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(float(size), float(size), 1.0F));
    device.BeginDynamicBatching(*scene.output.m_ChannelBindings, mask, stride, declaration, 8, 12, kPrimitiveTriangles);
    DynamicBatchSource mesh = {};
    mesh.channels = layout;
    mesh.streams[0] = reinterpret_cast<const UInt8*>(vertices.data());
    mesh.strides[0] = sizeof(QuadVertex);
    mesh.vertexCount = 8;
    device.DynamicBatchMesh(scale, mesh, 0, 8, indices.data(), 12, 0);
    std::fill(vertices.begin(), vertices.end(), QuadVertex{0.25F, 0.25F, 0.0F, {0, 0, 0, 0}});
    std::fill(indices.begin(), indices.end(), UInt16(7));
    device.EndDynamicBatching(0);
    return scene.Read();
}

class GfxDeviceClientGLES : public GLESContextTest
{
protected:
    void SetUp() override
    {
        GLESContextTest::SetUp();
        if (m_Context == nullptr)
            return;
        s_Context = m_Context.get();
        m_PreviousRenderingAPI = GetSelectedRenderingAPI();
        SetSelectedRenderingAPI(3);
    }

    void TearDown() override
    {
        if (s_Context != nullptr)
        {
            SetGfxDevicePlatformGlue(nullptr);
            s_Context->MakeCurrent();
            SetSelectedRenderingAPI(m_PreviousRenderingAPI);
            s_Context = nullptr;
        }
        GLESContextTest::TearDown();
    }

    int m_PreviousRenderingAPI = 0;
};
} // namespace GfxDeviceClientTests

// A drawing made directly on the OpenGL ES device and through the threaded client in front of it.
struct DirectAndThreaded
{
    std::vector<UInt8> direct;
    std::vector<UInt8> threaded;
};

DirectAndThreaded DrawBothWays(std::vector<UInt8> (*draw)(GfxThreadableDevice&, int), int size)
{
    const char* const kDestroyingTarget =
        "RenderTexture warning: Destroying active render texture. Switching to main context.";
    DirectAndThreaded pictures;
    {
        LogCapture log;
        log.ExpectError(kDestroyingTarget);
        GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        EXPECT_NE(nullptr, device);
        if (device == nullptr)
            return pictures;
        {
            ScopedCurrentGfxDevice current(device);
            pictures.direct = draw(*static_cast<GfxThreadableDevice*>(device), size);
        }
        ORVEX_DELETE(device, kMemGfxDevice);
    }
    SetGfxDevicePlatformGlue(&kTestGlue);
    {
        LogCapture log;
        log.ExpectError(kDestroyingTarget);
        GfxDevice* client = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
        EXPECT_NE(nullptr, client);
        if (client != nullptr)
        {
            EXPECT_EQ(nullptr, GetCurrentGLContext());
            {
                ScopedCurrentGfxDevice current(client);
                pictures.threaded = draw(*static_cast<GfxThreadableDevice*>(client), size);
            }
            ORVEX_DELETE(client, kMemGfxDevice);
            EXPECT_NE(std::string::npos, log.ConsoleText().find("GfxDevice: creating device client; threaded=1"));
        }
    }
    SetGfxThreadingModeInUse(0);
    return pictures;
}

// The same scene drawn directly on the OpenGL ES device and through the threaded client in front
// of it gives the same pixels, and those of the scene.
TEST_F(GfxDeviceClientGLES, TheSameSceneThroughTheClientAndDirectlyGivesIdenticalPixels)
{
    const int size = 16;
    const DirectAndThreaded pictures = DrawBothWays(&DrawColoredQuads, size);
    ASSERT_FALSE(pictures.direct.empty());
    EXPECT_TRUE(
        ImagesMatch(pictures.threaded, pictures.direct, size, size, ImageTolerance{0, 0.0}, "threaded-client-quads"));
    // The scene the OpenGL ES tests expect: red left, blue right, the top quarter cleared.
    const std::vector<UInt8>& direct = pictures.direct;
    EXPECT_EQ(0, std::memcmp(&direct[0], ColoredQuadsScene::kLeftColor, 4));
    EXPECT_EQ(0, std::memcmp(&direct[(size - 1) * 4], ColoredQuadsScene::kRightColor, 4));
    EXPECT_EQ(0, std::memcmp(&direct[(size_t(size) * (size - 1)) * 4], ColoredQuadsScene::kClearColor, 4));
}

// A dynamic batch reaches the worker with its own copy of the mesh's vertices and indices, and the
// blend state the client made stands for the device's own: the pixels are those drawn directly.
TEST_F(GfxDeviceClientGLES, ADynamicBatchAndAStateOfItsOwnThroughTheClientGiveTheDirectPixels)
{
    const int size = 16;
    const DirectAndThreaded pictures = DrawBothWays(&DrawAddedQuadsBatched, size);
    ASSERT_FALSE(pictures.direct.empty());
    EXPECT_TRUE(
        ImagesMatch(pictures.threaded, pictures.direct, size, size, ImageTolerance{0, 0.0}, "threaded-client-batch"));
    // The quads were added over the clear colour; above them the clear colour stays.
    const std::vector<UInt8>& direct = pictures.direct;
    const UInt8* clear = ColoredQuadsScene::kClearColor;
    const UInt8* left = ColoredQuadsScene::kLeftColor;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::min(255, clear[c] + left[c]), int(direct[size_t(c)])) << "channel " << c;
    EXPECT_EQ(0, std::memcmp(&direct[(size_t(size) * (size - 1)) * 4], clear, 4));
}

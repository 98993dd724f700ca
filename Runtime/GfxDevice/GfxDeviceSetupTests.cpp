/*
 * Checks how a rendering API number leads to a renderer, a registered creator and at last a
 * device, and then what a device does once it exists: handing out IDs, listing buffers, filling
 * default vertex streams, binding surfaces and mapping native textures. The creation tests share
 * process-wide state: the selected API, the registered creators, the callback lists and the
 * current device. FactoryScope claims that state for one API and gives it back in its destructor,
 * so creators are registered after the scope is opened. Tests with a device on the stack bypass
 * the factory, and the reload test takes its own hooks out again.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace GfxDeviceSetupTestsDetail
{
// The callback is a plain function without an object to count in, so the count lives at namespace
// scope and FactoryScope sets it back to zero.
int s_BeforeCreatedCalls = 0;
void CountBeforeCreated()
{
    ++s_BeforeCreatedCalls;
}

// Selects a rendering API and a back end for one test, and leaves no device behind.
class FactoryScope
{
public:
    // The previous API is read in the initialiser list, before the body selects the new one. Read
    // any later, it would be the test's own API and the destructor would restore nothing.
    explicit FactoryScope(int api) : m_PreviousAPI(GetSelectedRenderingAPI())
    {
        SetSelectedRenderingAPI(api);
        GetGlobalCallbacks().beforeGfxDeviceCreated.Register(&CountBeforeCreated);
        s_BeforeCreatedCalls = 0;
    }
    ~FactoryScope()
    {
        GetGlobalCallbacks().beforeGfxDeviceCreated.Unregister(&CountBeforeCreated);
        // A test may register creators for renderers other than that of the selected API, so the
        // three are cleared whatever was selected. A creator left behind would make a later test
        // for a missing back end find one.
        for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal})
            RegisterGfxDeviceCreator(renderer, nullptr);
        // Reached also when no device was created or when the test deleted an unpublished one
        // itself.
        DestroyGfxDevice();
        SetSelectedRenderingAPI(m_PreviousAPI);
    }

private:
    int m_PreviousAPI;
};
}

TEST(GfxDeviceSetup, RenderingAPIsOutsideTwoToFourGiveTheNullRendererAndNoDevice)
{
    using namespace GfxDeviceSetupTestsDetail;
    struct Case
    {
        int api;
        GfxDeviceRenderer renderer;
    };
    // API 2 is the lowest number with a real renderer and 4 the highest; 1 and 5 are their direct
    // neighbours, so a limit shifted by one fails here.
    const Case cases[] = {{2, kGfxRendererOpenGLES20}, {3, kGfxRendererOpenGLES3x}, {4, kGfxRendererMetal},
                          {1, kGfxRendererNull},       {0, kGfxRendererNull},       {5, kGfxRendererNull},
                          {-1, kGfxRendererNull}};
    for (const Case& c : cases)
        EXPECT_EQ(c.renderer, RendererFromRenderingAPI(c.api)) << c.api;

    for (int api : {1, 0, 5, -1})
    {
        // A new scope for each number resets the callback count, so the expected 1 below holds for
        // every pass and does not add up to 4.
        FactoryScope scope(api);
        // Even a back end registered for every real renderer is not asked.
        for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal})
            RegisterGfxDeviceCreator(renderer, &CreateNullGfxDevice);
        EXPECT_EQ(nullptr, CreateGfxDevice(0)) << api;
        EXPECT_FALSE(IsGfxDeviceCreated());
        EXPECT_EQ(nullptr, GetGfxDevice());
        // The callbacks run before the outcome is known: they are counted once although no device
        // follows.
        EXPECT_EQ(1, s_BeforeCreatedCalls);
    }
}

TEST(GfxDeviceSetup, ARendererWithoutBackEndGivesNoDevice)
{
    // API 3 leads to kGfxRendererOpenGLES3x, but the scope registers no creator for it, and flags
    // of 0 do not ask for the null device instead.
    GfxDeviceSetupTestsDetail::FactoryScope scope(3);
    EXPECT_EQ(nullptr, CreateGfxDevice(0));
    EXPECT_FALSE(IsGfxDeviceCreated());
}

TEST(GfxDeviceSetup, TheCreatedDeviceIsPublishedUnlessAskedNotTo)
{
    GfxDeviceSetupTestsDetail::FactoryScope scope(3);
    RegisterGfxDeviceCreator(kGfxRendererOpenGLES3x, &CreateNullGfxDevice);

    GfxDevice* hidden = CreateGfxDevice(kGfxCreateDontPublish);
    ASSERT_NE(nullptr, hidden);
    EXPECT_FALSE(IsGfxDeviceCreated());
    // GetGfxDevice does not lead to an unpublished device, so the caller owns it and deletes it
    // here; the scope's DestroyGfxDevice is left with the published one.
    ORVEX_DELETE(hidden, kMemGfxDevice);

    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(device, GetGfxDevice());
    // The threaded device is not asked for here, so the published device is also the real one and
    // belongs to the thread that created it.
    EXPECT_EQ(device, GetRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}

// Stands for a back end that is registered but cannot make a device, as opposed to a null create
// in the table, where no back end is registered at all.
GfxDevice* FailingCreator(GfxDeviceRenderer, UInt32)
{
    return nullptr;
}

TEST(GfxDeviceSetup, TheTableCreatesSupportedRowsAndFallsBackToTheNullDeviceOnlyWhenAsked)
{
    struct Case
    {
        int api;
        GfxDeviceCreateFunc create; // registered for the API's renderer
        UInt32 flags;
        bool created;
        GfxDeviceRenderer renderer; // of the device made
    };
    // The second and third rows differ only in the flag. The creator returns null in both; with
    // flags 0 that null is the result, while kGfxCreateFallBackToNull turns it into a null device.
    const Case cases[] = {
        {3, &CreateNullGfxDevice, 0, true, kGfxRendererNull}, // the stand-in back end's device
        {3, &FailingCreator, 0, false, kGfxRendererNull},
        {3, &FailingCreator, kGfxCreateFallBackToNull, true, kGfxRendererNull},
        {3, nullptr, kGfxCreateFallBackToNull, true, kGfxRendererNull},
        // Metal's back end is asked like any other.
        {4, &CreateNullGfxDevice, 0, true, kGfxRendererNull},
        {0, nullptr, 0, false, kGfxRendererNull},
        {0, nullptr, kGfxCreateFallBackToNull, true, kGfxRendererNull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "API " << c.api << ", flags " << c.flags);
        // Declared inside the loop so that a row's device and creator are gone before the next row
        // starts.
        GfxDeviceSetupTestsDetail::FactoryScope scope(c.api);
        if (c.create != nullptr)
            RegisterGfxDeviceCreator(RendererFromRenderingAPI(c.api), c.create);
        // API 0 maps to kGfxRendererNull, so its rows also show that no creator is registered for
        // the null renderer: the fallback device is made without one.
        EXPECT_EQ(c.create != nullptr, HasGfxDeviceCreator(RendererFromRenderingAPI(c.api)));
        GfxDevice* device = CreateGfxDevice(c.flags);
        EXPECT_EQ(c.created, device != nullptr);
        EXPECT_EQ(c.created, IsGfxDeviceCreated());
        if (device != nullptr)
        {
            EXPECT_EQ(c.renderer, device->GetRenderer());
        }
        // Falling back is part of the same attempt, so it does not run the callbacks a second
        // time.
        EXPECT_EQ(1, GfxDeviceSetupTestsDetail::s_BeforeCreatedCalls);
    }
}

namespace GfxDeviceSetupTestsDetail
{
int s_ClientCreations = 0;
// Counts the request and returns a working device, so that creation through the client also ends
// in a non-null result.
GfxDevice* CountingClientCreator(GfxDeviceRenderer renderer, UInt32 flags)
{
    ++s_ClientCreations;
    return CreateNullGfxDevice(renderer, flags);
}
} // namespace GfxDeviceSetupTestsDetail

// Asked for the threaded device, a row that may run behind the recording client gets it; Metal's
// is created directly and says once that the threaded device is not offered with it.
TEST(GfxDeviceSetup, TheThreadedDeviceAskedForWithMetalIsSaidNotToBeOffered)
{
    using namespace GfxDeviceSetupTestsDetail;
    const struct
    {
        int api;
        int clientCreations;
        const char* message;
    } cases[] = {
        {3, 1, ""},
        {4, 0, "GfxDevice: the threaded device is not offered with Metal; it draws on the main thread.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.api);
        FactoryScope scope(c.api);
        RegisterGfxDeviceCreator(RendererFromRenderingAPI(c.api), &CreateNullGfxDevice);
        RegisterGfxDeviceClientCreator(&CountingClientCreator);
        // The mode has to be set before CreateGfxDevice, which chooses between the client creator
        // and the direct one. With API 3 the client creator is called once, with API 4 not at all.
        SetRequestedGfxThreadingMode(1);
        s_ClientCreations = 0;
        // Opened just before the creation, and compared as a whole below, so a message printed
        // twice fails as well.
        LogCapture log;
        EXPECT_NE(nullptr, CreateGfxDevice(0));
        // FactoryScope restores neither the threading mode nor the client creator. Left set, both
        // would reach the devices that later tests create.
        SetRequestedGfxThreadingMode(0);
        RegisterGfxDeviceClientCreator(nullptr);
        EXPECT_EQ(c.clientCreations, s_ClientCreations);
        EXPECT_EQ(c.message, log.ConsoleText());
    }
}

TEST(GfxDeviceSetup, EveryRendererFindsItsOwnRowAndOthersTheNullRow)
{
    for (int kind = 0; kind < kGfxDeviceKindCount; ++kind)
    {
        const GfxDeviceTableRow& row = GetGfxDeviceTableRow(GfxDeviceKind(kind));
        EXPECT_EQ(kind, row.kind);
        // Comparing addresses also shows that no two rows share a renderer: the lookup would
        // return one row for both, and the other would fail.
        EXPECT_EQ(&row, &GetGfxDeviceTableRowForRenderer(row.renderer)) << row.name;
        const bool openGL = row.renderer == kGfxRendererOpenGLES20 || row.renderer == kGfxRendererOpenGLES3x ||
                            row.renderer == kGfxRendererOpenGLCore;
        EXPECT_EQ(openGL, row.threadable) << row.name;
    }
    // No enumerator has the value 5. The enum's underlying type is fixed, so the cast is valid and
    // the lookup has to answer with the null row.
    EXPECT_EQ(kGfxDeviceKindNull, GetGfxDeviceTableRowForRenderer(GfxDeviceRenderer(5)).kind);
    EXPECT_TRUE(GetGfxDeviceTableRow(kGfxDeviceKindNull).supported);
    EXPECT_TRUE(GetGfxDeviceTableRow(kGfxDeviceKindMetal).supported);
}

TEST(GfxDeviceSetup, TextureIDsAreNeverZeroAndUniqueAcrossThreads)
{
    GfxDeviceNull device;
    const int kThreads = 8;
    const int kPerThread = 5000;
    // The outer vector gets its full size before a thread starts and is not resized again. Each
    // thread appends only to its own inner list, so the lists need no lock.
    std::vector<std::vector<TextureID>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The index is captured by value because the loop changes it while earlier threads run;
        // the device and the lists outlive the threads, which are joined below.
        threads.emplace_back([&device, &ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureID());
        });
    }
    // The lists may be read only after the joins.
    for (std::thread& thread : threads)
        thread.join();
    std::set<TextureID> all;
    for (const std::vector<TextureID>& list : ids)
    {
        for (TextureID id : list)
        {
            EXPECT_GT(id, 0);
            // insert reports false in second when the ID is already in the set, whichever thread
            // got it first.
            EXPECT_TRUE(all.insert(id).second) << "id handed out twice: " << id;
        }
    }
    EXPECT_EQ(static_cast<size_t>(kThreads * kPerThread), all.size());
    EXPECT_NE(device.CreateComputeBufferID(), device.CreateComputeBufferID());
}

TEST(GfxDeviceSetup, DefaultVertexStreamsGrowToPowersOfTwoAndNeverShrink)
{
    // One device serves all the cases, since the last of them depends on the buffer the earlier
    // ones have grown.
    RecordingGfxDevice device;
    struct Case
    {
        int vertices;
        size_t bytes;
    };
    // At 8 bytes a vertex, 5 vertices need 40 bytes and get 64, and 1000 need 8000 and get 8192.
    // The 3 that follow need only 24 but keep the 8192. Zero vertices still get room for one.
    const Case cases[] = {{0, 8}, {1, 8}, {5, 64}, {1000, 8192}, {3, 8192}};
    for (const Case& c : cases)
    {
        VertexStreamSource stream;
        GetDefaultVertexStream(stream, device, 0, c.vertices);
        ASSERT_NE(nullptr, stream.buffer);
        EXPECT_EQ(8U, stream.stride);
        EXPECT_EQ(c.bytes, device.BufferBytes(stream.buffer).size()) << c.vertices;
    }
    // Two vertices are asked for because the second is checked: at two words each, it occupies
    // words 2 and 3.
    VertexStreamSource second;
    GetDefaultVertexStream(second, device, 1, 2);
    const UInt32* words = reinterpret_cast<const UInt32*>(device.BufferBytes(second.buffer).data());
    EXPECT_EQ(0xFF0000U, words[2]);
    EXPECT_EQ(0xFFU, words[3]);
    VertexStreamSource first;
    GetDefaultVertexStream(first, device, 0, 1);
    // The pointer is taken again because stream 0 has its own buffer with other contents: all bits
    // set in the first word, zero in the second.
    words = reinterpret_cast<const UInt32*>(device.BufferBytes(first.buffer).data());
    EXPECT_EQ(0xFFFFFFFFU, words[0]);
    EXPECT_EQ(0U, words[1]);
}

TEST(GfxDeviceSetup, BuffersAreListedByKindFrontFirst)
{
    GfxDeviceNull device;
    GfxBuffer* a = device.CreateVertexBuffer();
    GfxBuffer* b = device.CreateVertexBuffer();
    GfxBuffer* index = device.CreateIndexBuffer();
    // New buffers are linked in at the front, so the one created last comes first.
    EXPECT_EQ(b, &*device.GetBufferList(kGfxBufferVertex).begin());
    EXPECT_EQ(2U, device.GetBufferList(kGfxBufferVertex).CountSlow());
    EXPECT_EQ(1U, device.GetBufferList(kGfxBufferIndex).CountSlow());
    // Deleting unlinks the buffer, which moves the older one to the front.
    device.DeleteBuffer(b);
    EXPECT_EQ(a, &*device.GetBufferList(kGfxBufferVertex).begin());
    device.DeleteBuffer(a);
    device.DeleteBuffer(index);
    EXPECT_TRUE(device.GetBufferList(kGfxBufferVertex).IsEmpty());
}

TEST(GfxDeviceSetup, RenderTargetsFromSurfacesUseThePendingActionsOnce)
{
    GfxDeviceNull device;
    RenderSurfaceHandle color = device.CreateRenderColorSurface(1, 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(2, 8, 8, 1, 2, 0, 0);
    // The four actions are set to non-zero values so that the zeros checked below can only come
    // from the binding.
    color.object->loadAction = 1;
    color.object->storeAction = 2;
    depth.object->loadAction = 2;
    depth.object->storeAction = 1;
    // The address of the single handle's pointer serves as an array of one colour surface,
    // matching the count of 1.
    SetRenderTargetsFromSurfaces(device, 1, &color.object, depth.object, 0, -1, 0);
    EXPECT_EQ(color.object, device.GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(8, device.GetCurrentTargetWidth());
    for (RenderSurfaceBase* surface : {color.object, depth.object})
    {
        EXPECT_EQ(0, surface->loadAction);
        EXPECT_EQ(0, surface->storeAction);
    }
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

TEST(GfxDeviceSetup, FlipRectVertically)
{
    struct Case
    {
        int start, size, extent, flippedStart, flippedSize;
    };
    // The new start is extent - start - size: 100 - 20 - 30 gives 50. In the last case the
    // rectangle ends at 105, beyond the extent, so the start of -5 becomes 0 and the size shrinks
    // from 10 to 5.
    const Case cases[] = {
        {0, 10, 100, 90, 10}, {90, 10, 100, 0, 10}, {20, 30, 100, 50, 30}, {0, 100, 100, 0, 100}, {95, 10, 100, 0, 5}};
    for (const Case& c : cases)
    {
        // The function changes both values in place, so it works on copies and the messages can
        // still print the input.
        int start = c.start;
        int size = c.size;
        FlipRectVertically(start, size, c.extent);
        EXPECT_EQ(c.flippedStart, start) << c.start << "," << c.size;
        EXPECT_EQ(c.flippedSize, size) << c.start << "," << c.size;
    }
}

TEST(GfxDeviceSetup, NativeTexturesAreMappedByID)
{
    GfxDeviceNull device;
    device.RegisterNativeTexture(5, 1234, 2);
    // A second registration under the same ID replaces the first.
    device.RegisterNativeTexture(5, 4321, 2);
    EXPECT_EQ(4321, TextureIdMapFind(5));
    device.UnregisterNativeTexture(5);
    EXPECT_EQ(0, TextureIdMapFind(5));
    // The map marks its empty and erased slots with -1 and -2: those are refused, not inserted.
    for (TextureID reserved : {-1, -2})
    {
        LogCapture log;
        // The error has to be announced before the call that logs it.
        log.ExpectError(FormatString("Cannot register a native texture under texture ID %d.", reserved));
        device.RegisterNativeTexture(reserved, 77, 2);
        EXPECT_EQ(0, TextureIdMapFind(reserved));
        // Unregistering a reserved ID must not disturb the map's slots either; the registration of
        // ID 6 afterwards shows that they still work.
        device.UnregisterNativeTexture(reserved);
    }
    device.RegisterNativeTexture(6, 66, 2);
    EXPECT_EQ(66, TextureIdMapFind(6)) << "the map still works";
    device.UnregisterNativeTexture(6);
}

TEST(GfxDeviceSetup, ReloadingShadersIsReportedAsImpossible)
{
    LogCapture log;
    log.ExpectError("Cannot reload shaders on this platform");
    ReloadDeviceResources(kReloadShaders);
}

namespace GfxDeviceSetupTestsDetail
{
// The callbacks and hooks append to this one list, so comparing it checks their order as well as
// which of them ran.
std::vector<std::string> s_ReloadSteps;
void RecordBeforeReload()
{
    s_ReloadSteps.push_back("before");
}
void RecordTexturesReuploaded()
{
    s_ReloadSteps.push_back("textures");
}
void RecordAfterTextures()
{
    s_ReloadSteps.push_back("after textures");
}
void RecordRenderTexturesReleased()
{
    s_ReloadSteps.push_back("render textures");
}
void RecordAfterReload()
{
    s_ReloadSteps.push_back("after");
}
} // namespace GfxDeviceSetupTestsDetail

// The device's callback lists run around the reloads: the second only when textures reload.
TEST(GfxDeviceSetup, DeviceCallbackListsRunAroundTheReloads)
{
    using namespace GfxDeviceSetupTestsDetail;
    GfxDeviceCallbacks& callbacks = GetGfxDeviceCallbacks();
    callbacks.beforeResourcesReload.Register(&RecordBeforeReload);
    callbacks.afterTexturesReloaded.Register(&RecordAfterTextures);
    callbacks.afterResourcesReload.Register(&RecordAfterReload);
    SetGfxDeviceReloadHooks(GfxDeviceReloadHooks{&RecordTexturesReuploaded, &RecordRenderTexturesReleased, nullptr});

    s_ReloadSteps.clear();
    ReloadDeviceResources(kReloadTextures | kReloadRenderTextures);
    EXPECT_EQ((std::vector<std::string>{"before", "textures", "after textures", "render textures", "after"}),
              s_ReloadSteps);
    s_ReloadSteps.clear();
    // Without kReloadTextures both the upload hook and the callback after it are skipped, while
    // the outer pair still runs.
    ReloadDeviceResources(kReloadRenderTextures);
    EXPECT_EQ((std::vector<std::string>{"before", "render textures", "after"}), s_ReloadSteps);

    // Hooks and callback lists are process-wide, so the recording functions are taken out again
    // before the next test reloads anything.
    SetGfxDeviceReloadHooks(GfxDeviceReloadHooks{});
    callbacks.beforeResourcesReload.Unregister(&RecordBeforeReload);
    callbacks.afterTexturesReloaded.Unregister(&RecordAfterTextures);
    callbacks.afterResourcesReload.Unregister(&RecordAfterReload);
}

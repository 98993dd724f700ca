/*
 * Runs the data buffer pool, the GL wrapper's buffer bindings and the uniform buffer set against a
 * test context. A pooled buffer goes from Acquire through Upload and RecordUse to Release, then
 * waits until the frame of its use counts as completed before it can be reused. NextFrame drives
 * this, so the tests step frames and read the pool's counts after each step. Completion comes from
 * fences or, with hasFenceSync off, from the frame number alone. The pool is global, so TearDown
 * destroys it to keep buffers and frame numbers out of the next test.
 */
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace DataBufferTestsDetail
{
// What glClientWaitSync answers while a test holds the GPU back.
GLenum s_FenceAnswer = GL_TIMEOUT_EXPIRED;
GLenum GL_APIENTRY HeldBackClientWaitSync(GLsync, GLbitfield, GLuint64)
{
    return s_FenceAnswer;
}

class DataBufferPoolOnDriver : public GLESContextTest
{
protected:
    void TearDown() override
    {
        // Goes first because destroying the pool deletes GL buffers and fences, which needs the
        // context. Some tests have already destroyed the pool by now, so a second Destroy has to
        // be harmless.
        DataBufferPoolGLES::Destroy();
        GLESContextTest::TearDown();
    }

    DataBufferPoolGLES& Pool() { return DataBufferPoolGLES::Get(); }

    // Free buffers of the sizes, never used by the GPU.
    std::vector<DataBufferGLES*> MakeFree(std::vector<size_t> sizes)
    {
        std::vector<DataBufferGLES*> buffers;
        for (size_t size : sizes)
            buffers.push_back(Pool().Acquire(size, kDataBufferVertexDynamic, false));
        // Released only after every size is acquired: with 1499 already free, the request for 1000
        // would get that buffer back instead of a second one.
        for (DataBufferGLES* buffer : buffers)
            buffer->Release();
        return buffers;
    }

    void AdvanceTo(UInt32 frame)
    {
        while (Pool().GetFrame() < frame)
            Pool().NextFrame();
    }
};
} // namespace DataBufferTestsDetail
using DataBufferTestsDetail::DataBufferPoolOnDriver;

TEST_F(DataBufferPoolOnDriver, AcquireTakesTheSmallestFreeBufferLessThanHalfAgainAsLarge)
{
    InitWrapper(4);
    struct Case
    {
        std::vector<size_t> free;
        int expectedIndex; // -1: a new buffer
    };
    // For a request of 1000 the limit is 1500, itself excluded: 900 is too small, 1400 fits and
    // 1600 is too large, while 1500 and 1600 together leave nothing to reuse. Between 1499 and
    // 1000 the smaller wins, although it comes second.
    const Case cases[] = {
        {{900, 1400, 1600}, 1},
        {{1500, 1600}, -1},
        {{1000}, 0},
        {{1499, 1000}, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<DataBufferGLES*> free = MakeFree(c.free);
        DataBufferGLES* acquired = Pool().Acquire(1000, kDataBufferVertexDynamic, false);
        if (c.expectedIndex >= 0)
        {
            EXPECT_EQ(free[size_t(c.expectedIndex)], acquired);
            EXPECT_EQ(c.free[size_t(c.expectedIndex)], acquired->GetSize()) << "a reused buffer keeps its size";
        }
        else
        {
            EXPECT_EQ(1000u, acquired->GetSize());
            for (DataBufferGLES* buffer : free)
                EXPECT_NE(buffer, acquired);
        }
        EXPECT_EQ(0u, Pool().GetFreeCount(kDataBufferIndexDynamic)) << "free lists are kept per usage";
        acquired->Release();
        DataBufferPoolGLES::Destroy();
    }
}

TEST_F(DataBufferPoolOnDriver, ABufferUsedInAFrameIsNotReusedBeforeTheFenceOfThatFrameSignals)
{
    GLWrapperGLES& gl = InitWrapper(4);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasFenceSync);
    // The static outlives a test, and this one leaves it at GL_ALREADY_SIGNALED, so it is set
    // again before the first poll.
    DataBufferTestsDetail::s_FenceAnswer = GL_TIMEOUT_EXPIRED;
    ScopedGLEntryPoint wait(gl.gl.glClientWaitSync, DataBufferTestsDetail::HeldBackClientWaitSync);

    DataBufferGLES* buffer = Pool().Acquire(4096, kDataBufferUniform, false);
    std::vector<UInt8> bytes(4096, 7);
    buffer->Upload(0, bytes.size(), bytes.data());
    const UInt32 usedIn = Pool().GetFrame();
    buffer->RecordUse();
    buffer->Release();
    EXPECT_EQ(1u, Pool().GetWaitingCount());

    // With the buffer used in frame F, the three steps reach F + 3 and leave fences for F, F + 1
    // and F + 2 pending. The other buffer has no recorded use, so its Release makes it free at
    // once and the waiting count stays at 1.
    for (int frame = 0; frame < 3; ++frame)
    {
        Pool().NextFrame();
        DataBufferGLES* other = Pool().Acquire(4096, kDataBufferUniform, false);
        EXPECT_NE(buffer, other) << "the GPU may still read it";
        other->Release();
    }
    EXPECT_LT(Pool().GetCompletedFrame(), usedIn);
    EXPECT_EQ(3u, Pool().GetFenceCount());
    EXPECT_EQ(1u, Pool().GetWaitingCount());

    DataBufferTestsDetail::s_FenceAnswer = GL_ALREADY_SIGNALED;
    // This step takes the three old fences, so the completed frame becomes F + 2, and leaves one
    // for frame F + 3, which ended just now.
    Pool().NextFrame();
    EXPECT_EQ(usedIn + 2, Pool().GetCompletedFrame()) << "every signalled fence is taken, oldest first";
    EXPECT_EQ(1u, Pool().GetFenceCount()) << "the fence of the frame just ended";
    EXPECT_EQ(0u, Pool().GetWaitingCount());
    EXPECT_EQ(2u, Pool().GetFreeCount(kDataBufferUniform)) << "free again, beside the other buffer";
}

TEST_F(DataBufferPoolOnDriver, TheDriversOwnFencesSignalOnceTheGPUFinished)
{
    GLWrapperGLES& gl = InitWrapper(4);
    const UInt32 first = Pool().GetFrame();
    Pool().NextFrame();
    gl.Submit(1);
    Pool().NextFrame();
    EXPECT_EQ(first, Pool().GetCompletedFrame());
}

TEST_F(DataBufferPoolOnDriver, WithoutFencesTheGPUIsTakenToBeOneFrameBehind)
{
    InitWrapper(4);
    GetGraphicsCaps().gles.hasFenceSync = false;
    GLCallCounter calls(GetCurrentGLWrapper()->gl);
    DataBufferGLES* buffer = Pool().Acquire(256, kDataBufferIndexStream, false);
    const UInt32 usedIn = Pool().GetFrame();
    buffer->RecordUse();
    buffer->Release();
    EXPECT_TRUE(buffer->IsInUse());
    // Without a fence to ask, ending frame F makes F the completed frame at once, and the released
    // buffer becomes free in the same step.
    Pool().NextFrame();
    EXPECT_EQ(usedIn, Pool().GetCompletedFrame());
    EXPECT_EQ(usedIn + 1, Pool().GetFrame());
    EXPECT_EQ(1u, Pool().GetFreeCount(kDataBufferIndexStream));
    Pool().NextFrame();
    EXPECT_EQ(usedIn + 1, Pool().GetCompletedFrame());
    EXPECT_EQ(0, calls.Count(kGLSlot_glFenceSync));
}

TEST_F(DataBufferPoolOnDriver, IdleFreeBuffersAreDeletedAfterAnAgeThatShrinksWithTheirSize)
{
    InitWrapper(4);
    GetGraphicsCaps().gles.hasFenceSync = false;
    struct Case
    {
        size_t size;
        UInt32 usedIn;
        UInt32 aliveAt;   // a collecting frame that keeps it
        UInt32 deletedAt; // the collecting frame that deletes it
    };
    // The rows fit idle frames plus size / 6000 reaching 59, tested at frames divisible by ten.
    // The 300000 byte buffer last used in frame 12 has 8 + 50 = 58 at frame 20 and stays, then 18
    // + 50 = 68 at frame 30 and goes.
    const Case cases[] = {
        {6000, 12, 60, 70},   // idle 58 + 1 >= 59
        {6000, 13, 70, 80},   // idle 57 + 1 < 59 at frame 70
        {100, 11, 60, 70},    // small: 59 idle frames
        {300000, 12, 20, 30}, // large: 9 idle frames (8 + 50 < 59 at frame 20)
        {9000, 12, 60, 70},   // idle 58 + 1.5
    };
    for (const Case& c : cases)
    {
        AdvanceTo(c.usedIn);
        DataBufferGLES* buffer = Pool().Acquire(c.size, kDataBufferVertexStatic, false);
        buffer->Upload(0, c.size, nullptr);
        buffer->RecordUse();
        buffer->Release();
        AdvanceTo(c.aliveAt);
        EXPECT_EQ(1u, Pool().GetFreeCount(kDataBufferVertexStatic)) << c.size << " bytes at frame " << c.aliveAt;
        AdvanceTo(c.deletedAt - 1);
        EXPECT_EQ(1u, Pool().GetFreeCount(kDataBufferVertexStatic)) << "collection runs every tenth frame only";
        GLCallCounter calls(GetCurrentGLWrapper()->gl);
        AdvanceTo(c.deletedAt);
        EXPECT_EQ(0u, Pool().GetFreeCount(kDataBufferVertexStatic)) << c.size << " bytes at frame " << c.deletedAt;
        EXPECT_EQ(1, calls.Count(kGLSlot_glDeleteBuffers));
        // A new pool is needed for the frame numbers too: AdvanceTo can't go back from frame 70 to
        // the 13 of the second row.
        DataBufferPoolGLES::Destroy();
    }
}

TEST_F(DataBufferPoolOnDriver, DestroyingThePoolDeletesEveryPooledBufferAndFence)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLCallCounter calls(gl.gl);
    DataBufferGLES* waiting = Pool().Acquire(64, kDataBufferVertexDynamic, true);
    waiting->RecordUse();
    waiting->Release();
    DataBufferGLES* free = Pool().Acquire(64, kDataBufferIndexStatic, true);
    free->Release();
    Pool().NextFrame();
    DataBufferPoolGLES::Destroy();
    EXPECT_EQ(0, calls.LiveObjects());
    EXPECT_EQ(calls.Count(kGLSlot_glFenceSync), calls.Count(kGLSlot_glDeleteSync));
}

TEST_F(DataBufferPoolOnDriver, AbandoningThePoolMakesNoGLCall)
{
    GLWrapperGLES& gl = InitWrapper(4);
    DataBufferGLES* buffer = Pool().Acquire(64, kDataBufferVertexDynamic, true);
    // Kept because abandoning the pool drops its record of the buffer without deleting it in GL.
    // The context here is still alive, so the test deletes the name itself at the end.
    GLuint name = buffer->GetBuffer();
    buffer->RecordUse();
    buffer->Release();
    Pool().NextFrame();
    {
        GLCallCounter calls(gl.gl);
        Pool().AbandonAll();
        EXPECT_EQ(0, calls.Total());
    }
    EXPECT_EQ(0u, Pool().GetWaitingCount());
    EXPECT_EQ(0u, Pool().GetFenceCount());
    EXPECT_EQ(Pool().GetFrame() - 1, Pool().GetCompletedFrame()) << "nothing of the lost context is waited for";
    gl.DeleteBuffer(name);
}

TEST_F(DataBufferPoolOnDriver, BuffersAreWrittenThroughTheUpdateTargetAndReadBackTheirBytes)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLuint vertexArrayBinding = 0;
    gl.gl.glGenBuffers(1, &vertexArrayBinding);
    gl.BindElementArrayBuffer(vertexArrayBinding);
    const UInt8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DataBufferGLES* buffer = Pool().Acquire(sizeof(bytes), kDataBufferIndexStatic, true);
    EXPECT_TRUE(buffer->IsAllocated());
    // Bytes 1 to 4 land at offsets 2 to 5; the other four keep the zeros from creation, which the
    // copy read back below shows.
    buffer->Upload(2, 4, bytes);
    EXPECT_EQ(GLint(vertexArrayBinding), gl.GetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING))
        << "index data goes in through the copy-write target: the draw binding stays";

    DataBufferGLES* copy = Pool().Acquire(sizeof(bytes), kDataBufferCopy, false);
    copy->CopyFrom(*buffer, 0, 0, sizeof(bytes));
    const UInt8* mapped = static_cast<const UInt8*>(copy->Map(0, sizeof(bytes), GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, mapped);
    const std::vector<UInt8> expected = {0, 0, 1, 2, 3, 4, 0, 0};
    EXPECT_EQ(expected, std::vector<UInt8>(mapped, mapped + sizeof(bytes))) << "zeroed at creation";
    copy->Unmap();
    EXPECT_EQ(Pool().GetFrame(), copy->GetModifiedFrame()) << "the copy modified it";
    buffer->Release();
    copy->Release();
    // The raw delete below goes past the wrapper, so its cached element array binding is cleared
    // first and can't keep a dead name.
    gl.BindElementArrayBuffer(0);
    gl.gl.glDeleteBuffers(1, &vertexArrayBinding);
}

TEST_F(DataBufferPoolOnDriver, AnInvalidUsageIsReportedAndTakesTheDynamicHint)
{
    InitWrapper(4);
    LogCapture log;
    DataBufferGLES* buffer = Pool().Acquire(16, 11, false);
    EXPECT_EQ("ERROR: Invalid DataBufferGLES usage: 11", log.ConsoleText());
    buffer->Upload(0, 16, nullptr);
    EXPECT_TRUE(buffer->IsAllocated());
    // Deleted directly instead of released, so the usage 11 is not used to pick one of the
    // per-usage free lists.
    ORVEX_DELETE(buffer, kMemGfxDevice);
}

TEST_F(DataBufferPoolOnDriver, DeletingABufferUnbindsItFromEveryCachedBindingPoint)
{
    GLWrapperGLES& gl = InitWrapper(4);
    bool vertexInputDirty = false;
    gl.SetVertexInputDirtyFlag(&vertexInputDirty);
    GLuint buffer = gl.CreateBuffer(kGLBufferArray, 64, nullptr, GL_DYNAMIC_DRAW);
    gl.BindUniformBuffer(5, buffer);
    gl.BindElementArrayBuffer(buffer);
    gl.DeleteBuffer(buffer);
    EXPECT_EQ(kGLUnsetName, buffer);
    GLint bound = -1;
    gl.gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 5, &bound);
    EXPECT_EQ(0, bound);
    EXPECT_EQ(0u, gl.GetBufferBinding(kGLBufferElementArray));
    EXPECT_TRUE(vertexInputDirty);
    GLuint none = 0;
    gl.DeleteBuffer(none);
    EXPECT_EQ(0u, none);
    // The wrapper holds the address of a local, so it is disconnected before the local goes.
    gl.SetVertexInputDirtyFlag(nullptr);
}

TEST_F(DataBufferPoolOnDriver, UnchangedUniformDataIsNeitherUploadedNorReplacedButStillBound)
{
    GLWrapperGLES& gl = InitWrapper(4);
    DeviceStateGLES state(gl);
    ConstantBufferSetGLES& set = state.constantBuffers;
    set.Register(12, 64);
    set.Register(12, 64);
    EXPECT_EQ(1, set.GetCount());
    EXPECT_EQ(-1, set.SetBinding(13, 2, 64));
    EXPECT_EQ(0, set.SetBinding(12, 2, 64));
    const float values[4] = {1, 2, 3, 4};
    set.SetData(0, 16, values, sizeof(values));
    set.Update(gl);
    // Records the use in this frame, which is why the changed data further down has to go into
    // another buffer.
    set.MarkUsed();
    const DataBufferGLES* first = set.GetBuffer(0);
    GLint bound = 0;
    gl.gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    EXPECT_EQ(GLint(first->GetBuffer()), bound);

    set.SetData(0, 16, values, sizeof(values));
    EXPECT_FALSE(set.IsDirty(0));
    // Unbinds behind the set's back, so the Update below has a binding to restore although the
    // data is unchanged.
    gl.BindUniformBuffer(2, 0);
    {
        GLCallCounter calls(gl.gl);
        set.Update(gl);
        EXPECT_EQ(std::vector<std::string>{"glBindBufferBase"}, calls.Names());
    }
    const float changed[1] = {9};
    // 60 + 16 = 76 passes the registered 64 bytes, so only 4 bytes are taken, which is also all
    // that the source array holds.
    set.SetData(0, 60, changed, 16); // cut to the buffer's end
    EXPECT_TRUE(set.IsDirty(0));
    set.Update(gl);
    EXPECT_NE(first, set.GetBuffer(0)) << "the GPU may still read the first one this frame";
    set.Clear();
}

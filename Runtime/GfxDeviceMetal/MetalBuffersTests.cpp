/*
 * Checks the constant ring and the index and vertex buffers on a real device, with a frame clock
 * the tests set by hand. Nothing is submitted to the GPU: a test moves frame and completed itself,
 * which decides whether a copy counts as in use, then reads the bytes back through contents().
 * Buffer identity is compared by pointer, so the tests hold a shared_ptr to the earlier buffer; a
 * freed one could hand its address to its successor.
 */
#include "Runtime/GfxDeviceMetal/MetalBuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class MetalBuffersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLCreateSystemDefaultDevice();
        if (device == nullptr)
            GTEST_SKIP() << "no Vulkan device";
        // The clock reads the fixture's members at each call, so assigning frame or completed in a
        // test takes effect at the next ring or buffer call.
        clock.frame = [this] { return frame; };
        clock.lastCompleted = [this] { return completed; };
    }

    std::shared_ptr<MTLDevice> device;
    // With these starting values a copy tagged 1 is in use (1 - 0 > 0), while one still tagged 0
    // is free.
    UInt32 frame = 1;
    SInt32 completed = 0;
    MetalFrameClock clock;
};

TEST_F(MetalBuffersTest, DrawsWithoutAProgramChangeGetBlocksOneBlockApartWithTheSameValues)
{
    MetalConstantRing ring(device.get(), clock);
    ring.NextFrame();
    ring.BeginBlock();
    ring.ReserveStage(1, 64);
    ring.ReserveStage(2, 16);
    ring.EndBlockLayout();
    // 64 and 16 bytes are each rounded up to 256, which puts stage 2 at 256 and ends the block at
    // 512.
    EXPECT_EQ(512U, ring.GetBlockSize()) << "each stage region starts at a multiple of 256";
    EXPECT_EQ(256U, ring.GetStageOffset(2));
    const float values[4] = {1, 2, 3, 4};
    std::memcpy(ring.GetStageRegion(2), values, sizeof(values));
    const UInt32 first = ring.GetPosition();
    ring.AdvanceBlock();
    EXPECT_EQ(first + 512, ring.GetPosition());
    // The region is looked up again because it now lies in the new block, and its values must have
    // been carried over from the old one.
    EXPECT_EQ(0, std::memcmp(ring.GetStageRegion(2), values, sizeof(values)));
}

TEST_F(MetalBuffersTest, ABlockThatWouldCrossTheBufferEndMovesToANewBuffer)
{
    MetalConstantRing ring(device.get(), clock);
    ring.NextFrame();
    ring.BeginBlock();
    ring.ReserveStage(1, 0x10000); // eight blocks fill a buffer
    ring.EndBlockLayout();
    const std::shared_ptr<MTLBuffer> first = ring.GetBuffer();
    for (int draw = 0; draw < 7; ++draw)
        ring.AdvanceBlock();
    // Seven steps of 0x10000 reach 0x70000. This eighth block ends exactly at 0x80000, the
    // buffer's size, and must still fit.
    EXPECT_EQ(0x70000U, ring.GetPosition());
    EXPECT_EQ(first, ring.GetBuffer());
    // The marker goes into the old buffer's last block, so finding it after the move proves that
    // the copy is made across two buffers.
    const UInt32 marker = 0xC0FFEE;
    std::memcpy(ring.GetStageRegion(1), &marker, 4);
    ring.AdvanceBlock();
    EXPECT_NE(first, ring.GetBuffer()) << "the GPU still reads the old one";
    EXPECT_EQ(0U, ring.GetPosition());
    UInt32 copied = 0;
    std::memcpy(&copied, ring.GetStageRegion(1), 4);
    EXPECT_EQ(marker, copied);
}

TEST_F(MetalBuffersTest, ARingBufferIsReplacedUntilItsFrameHasCompleted)
{
    MetalConstantRing ring(device.get(), clock);
    ring.NextFrame(); // index 1, tagged with frame 1
    const std::shared_ptr<MTLBuffer> tagged = ring.GetBuffer();
    // The ring has four buffers, so four calls come back to the same index. The frame counter
    // stays at 1 meanwhile.
    for (int i = 0; i < 4; ++i)
        ring.NextFrame(); // back at index 1: frame 1 has not completed
    EXPECT_NE(tagged, ring.GetBuffer());
    const std::shared_ptr<MTLBuffer> again = ring.GetBuffer();
    completed = 1; // the completion handler of frame 1 ran
    for (int i = 0; i < 4; ++i)
        ring.NextFrame();
    // Tag 1 is no longer newer than the last completed frame (1 - 1 = 0), so the buffer is kept.
    EXPECT_EQ(again, ring.GetBuffer());
}

TEST_F(MetalBuffersTest, UpdatingADynamicBufferNeverWritesACopyTheGPUMayRead)
{
    VertexBufferMetal buffer;
    const UInt8 a[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const UInt8 b[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    // Usage 1 is dynamic, so this one call fills all four copies.
    buffer.Update(*device, clock, 1, 0, 8, a);
    std::shared_ptr<MTLBuffer> before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = buffer.GetEntry(i).buffer;
    // Frame 1 is still in flight: every copy is replaced, the old ones keep their bytes.
    buffer.Update(*device, clock, 1, 0, 8, b);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NE(before[i], buffer.GetEntry(i).buffer) << i;
        EXPECT_EQ(1, static_cast<UInt8*>(before[i]->contents())[0]) << i;
        EXPECT_EQ(2, static_cast<UInt8*>(buffer.GetEntry(i).buffer->contents())[0]) << i;
    }
    // Once the frame completed, the same size and usage reuse the copies.
    completed = 1;
    // The copies carry the tag of frame 1, which now counts as completed.
    std::shared_ptr<MTLBuffer> reused = buffer.GetEntry(2).buffer;
    buffer.Update(*device, clock, 1, 0, 8, a);
    EXPECT_EQ(reused, buffer.GetEntry(2).buffer);
    EXPECT_EQ(1, static_cast<UInt8*>(reused->contents())[7]);
    // A static buffer is made anew every time and keeps one copy.
    std::shared_ptr<MTLBuffer> dynamicCopy = buffer.GetEntry(0).buffer;
    buffer.Update(*device, clock, 0, 0, 8, b);
    EXPECT_NE(dynamicCopy, buffer.GetEntry(0).buffer);
    EXPECT_EQ(nullptr, buffer.GetEntry(1).buffer);
    EXPECT_FALSE(buffer.IsDynamic());
}

TEST_F(MetalBuffersTest, WritesOfOneFrameGoToOneCopyAndTheNextFrameToTheNext)
{
    IndexBufferMetal buffer;
    // Null data gives 16 zero bytes. The last four are never written in this frame and show up as
    // zeros in the check further down.
    buffer.Update(*device, clock, 1, 0, 16, nullptr);
    completed = 1;
    frame = 2;
    UInt8* first = static_cast<UInt8*>(buffer.BeginWrite(*device, clock, 4, 4));
    ASSERT_NE(nullptr, first);
    // The index is read after BeginWrite, since the first write of a frame may move on to another
    // copy.
    const int index = buffer.GetIndex();
    const UInt8* copy = static_cast<const UInt8*>(buffer.GetEntry(index).buffer->contents());
    std::memset(first, 7, 4);
    buffer.EndWrite(4);
    EXPECT_EQ((std::vector<UInt8>{7, 7, 7, 7}), std::vector<UInt8>(copy + 4, copy + 8)) << "the write reaches the copy";
    // The same offset gives the same staging address again, and a second write in one frame stays
    // on the same copy.
    EXPECT_EQ(first, buffer.BeginWrite(*device, clock, 4, 4));
    EXPECT_EQ(index, buffer.GetIndex());
    EXPECT_EQ(4, buffer.GetEntry(index).writeOffset) << "the write is open";
    std::memset(first, 9, 4);
    EXPECT_EQ(7, copy[4]) << "nothing lands before the write ends";
    // Only what the writer says it wrote is copied, and never past the range handed out.
    buffer.EndWrite(2);
    // The staging memory holds four nines, but only two were reported, so bytes 6 and 7 keep the
    // sevens of the first write.
    EXPECT_EQ((std::vector<UInt8>{9, 9, 7, 7}), std::vector<UInt8>(copy + 4, copy + 8));
    // An offset of -1 marks that no write is open.
    EXPECT_EQ(-1, buffer.GetEntry(index).writeOffset);
    std::memset(buffer.BeginWrite(*device, clock, 8, 4), 5, 4);
    // 100 is cut to the 4 bytes handed out. Without that limit the copy would run past the 16-byte
    // buffer.
    buffer.EndWrite(100);
    EXPECT_EQ((std::vector<UInt8>{9, 9, 7, 7, 5, 5, 5, 5, 0, 0, 0, 0}), std::vector<UInt8>(copy + 4, copy + 16));
    frame = 3;
    // Size 0 hands out the rest of the buffer.
    UInt8* next = static_cast<UInt8*>(buffer.BeginWrite(*device, clock, 0, 0));
    ASSERT_NE(nullptr, next);
    EXPECT_EQ((index + 1) % 4, buffer.GetIndex());
    std::memset(next, 3, 16);
    buffer.EndWrite(16);
    const UInt8* nextCopy = static_cast<const UInt8*>(buffer.GetEntry(buffer.GetIndex()).buffer->contents());
    EXPECT_EQ(std::vector<UInt8>(16, 3), std::vector<UInt8>(nextCopy, nextCopy + 16)) << "the next frame's copy";
    EXPECT_EQ(9, copy[4]) << "the last frame's copy is left alone";
    // 12 + 8 = 20 passes the size of 16. In the next call the offset alone is past the end, where
    // an unsigned 16 - 17 would wrap to a huge remainder.
    EXPECT_EQ(nullptr, buffer.BeginWrite(*device, clock, 12, 8)) << "past the end nothing is written";
    EXPECT_EQ(nullptr, buffer.BeginWrite(*device, clock, 17, 0));
}
} // namespace

namespace
{
// A block never spans buffers: a layout larger than one buffer (regions of stages that together
// pass it, or one region so large its size would wrap) gets no regions, so nothing is written
// for it, and the next block is laid out as usual.
TEST_F(MetalBuffersTest, ALayoutLargerThanABufferGetsNoRegions)
{
    // In the first case each stage fits alone, but together they need 0xC0000 of 0x80000 bytes. In
    // the last, rounding 0xFFFFFF01 up to 256 wraps to 0 in 32 bits, so a careless sum would see
    // only 0x200 bytes and accept the layout.
    const struct
    {
        const char* what;
        UInt32 vertexBytes;
        UInt32 fragmentBytes;
    } cases[] = {
        {"two stages of 384 KB", 0x60000, 0x60000},
        {"one stage past a buffer", 0x80001, 0},
        {"a size that would wrap", 0xFFFFFF01U, 0x200},
    };
    // One ring serves all cases, so the later ones start from the state that a refused block and a
    // full one left behind.
    MetalConstantRing ring(device.get(), clock);
    ring.NextFrame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ring.BeginBlock();
        ring.ReserveStage(1, c.vertexBytes);
        ring.ReserveStage(2, c.fragmentBytes);
        EXPECT_FALSE(ring.EndBlockLayout());
        EXPECT_TRUE(ring.IsBlockRefused());
        EXPECT_EQ(nullptr, ring.GetStageRegion(1));
        EXPECT_EQ(nullptr, ring.GetStageRegion(2));
        EXPECT_EQ(0U, ring.GetStageSize(2));
        EXPECT_EQ(0U, ring.GetBlockSize());
        // Advancing a refused block has to be harmless, as a draw may still follow the failed
        // layout.
        ring.AdvanceBlock();

        ring.BeginBlock();
        ring.ReserveStage(1, 0x40000);
        ring.ReserveStage(2, 0x40000);
        // The two halves add up to exactly 0x80000, so the limit itself is allowed.
        EXPECT_TRUE(ring.EndBlockLayout()) << "two stages of half a buffer fit";
        EXPECT_NE(nullptr, ring.GetStageRegion(2));
        EXPECT_EQ(0x40000U, ring.GetStageSize(2));
        // A block as large as the buffer can start only at 0.
        EXPECT_EQ(0U, ring.GetPosition());
    }
}
} // namespace

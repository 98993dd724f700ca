/*
 * Drives the stream through its public calls and compares what comes out with what went in. The
 * threaded tests write on a second thread, read on the test's own and join before the final
 * comparison, so the buffers and the stream outlive the writer. The others record, copy and replay
 * on one thread, or check the errors a fixed stream logs at its end.
 */
#include "Runtime/Core/Kernel/Threads/StreamRingBuffer.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace StreamRingBufferTestsDetail
{
// Fills the bytes from a linear congruential generator with a fixed start, so equal counts give
// equal bytes. Bits 16 to 23 are taken because the lowest bits repeat after a few steps, which
// could hide a lost or repeated chunk.
std::vector<UInt8> PatternBytes(size_t count)
{
    std::vector<UInt8> bytes(count);
    UInt32 state = 12345;
    for (UInt8& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        byte = UInt8(state >> 16);
    }
    return bytes;
}

struct WriterWaits
{
    Semaphore blocked;
    std::atomic<int> blocks{0};
};

void OnWriterWait(void* userData, bool waiting)
{
    WriterWaits* waits = static_cast<WriterWaits*>(userData);
    // The notification also comes with false after a wake, which must not count. fetch_add returns
    // the old value, so only the first block signals.
    if (waiting && waits->blocks.fetch_add(1) == 0)
        waits->blocked.Signal();
}
}

// A block many times the ring's size passes through it in chunks, with values written before
// and after it, while writer and reader run on two threads.
TEST(StreamRingBuffer, FramedTransferLargerThanRingArrivesIntact)
{
    const size_t kRingSize = 4096;
    // Not a multiple of 1500, so the block ends in a shorter chunk.
    const UInt32 kLength = 100003;
    const std::vector<UInt8> sent = StreamRingBufferTestsDetail::PatternBytes(kLength);
    StreamRingBuffer stream(StreamRingBuffer::kModeThreaded, kRingSize);
    stream.SetSpinLimit(100);

    std::thread writer([&] {
        stream.WriteValueType<UInt32>(0xC0FFEE);
        stream.WriteStreamingData(sent.data(), kLength, 1500, 16);
        stream.WriteValueType<UInt64>(0xDEADBEEFull);
        // The last value follows the final streamed chunk and needs its own submit; without it the
        // reader would wait for that value without end.
        stream.WriteSubmitData();
    });
    std::vector<UInt8> received(kLength);
    EXPECT_EQ(0xC0FFEEu, stream.ReadValueType<UInt32>());
    stream.ReadStreamingData(received.data(), kLength, 1500, 16);
    EXPECT_EQ(0xDEADBEEFull, stream.ReadValueType<UInt64>());
    stream.ReadReleaseData();
    writer.join();

    EXPECT_TRUE(received == sent);
}

// A chunk size beyond half the ring is cut down on both sides instead of deadlocking.
TEST(StreamRingBuffer, OversizedStreamingChunksStillPass)
{
    const UInt32 kLength = 10000;
    const std::vector<UInt8> sent = StreamRingBufferTestsDetail::PatternBytes(kLength);
    // Half of this ring is 512 bytes, so the 4096 asked for is cut. Both sides pass the same 4096
    // to arrive at the same cut.
    StreamRingBuffer stream(StreamRingBuffer::kModeThreaded, 1024);
    std::thread writer([&] { stream.WriteStreamingData(sent.data(), kLength, 4096, 4); });
    std::vector<UInt8> received(kLength);
    stream.ReadStreamingData(received.data(), kLength, 4096, 4);
    writer.join();
    EXPECT_TRUE(received == sent);
}

// The writer fills the ring while the reader reads nothing, blocks once it is a whole ring ahead,
// and resumes when the reader releases data.
TEST(StreamRingBuffer, WriterBlocksOnceWholeRingAhead)
{
    const size_t kRingSize = 1024;
    // The ring holds 1024 / 4 = 256 values, so the 257th write must wait.
    const UInt32 kValues = 600;
    StreamRingBuffer stream(StreamRingBuffer::kModeThreaded, kRingSize);
    stream.SetSpinLimit(50);
    StreamRingBufferTestsDetail::WriterWaits waits;
    stream.SetWriterWaitNotification(StreamRingBufferTestsDetail::OnWriterWait, &waits);
    std::atomic<UInt32> written(0);

    std::thread writer([&] {
        for (UInt32 i = 0; i < kValues; ++i)
        {
            stream.WriteValueType<UInt32>(i);
            stream.WriteSubmitData();
            written.store(i + 1);
        }
    });

    // The writer stored 256 before it signalled and cannot go on until data is released, so the
    // count read next is stable.
    waits.blocked.WaitForSignal();
    EXPECT_EQ(kRingSize / sizeof(UInt32), written.load());

    for (UInt32 i = 0; i < kValues; ++i)
    {
        ASSERT_EQ(i, stream.ReadValueType<UInt32>());
        stream.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(kValues, written.load());
    EXPECT_GT(stream.GetWriterBlockedSeconds(), 0.0);
}

TEST(StreamRingBuffer, GrowableStreamRecordsAndReplays)
{
    // Sixteen bytes hold two values, so the third already needs a larger buffer; 100 values of 8
    // bytes end at 800.
    StreamRingBuffer recording(StreamRingBuffer::kModeGrowable, 16);
    recording.SetGrowStep(32);
    for (UInt64 i = 0; i < 100; ++i)
        recording.WriteValueType<UInt64>(i * 3);
    recording.WriteSubmitData();
    EXPECT_EQ(800u, recording.GetCurrentSize());

    std::vector<UInt8> copy(static_cast<UInt8*>(recording.GetBuffer()),
                            static_cast<UInt8*>(recording.GetBuffer()) + 800);
    StreamRingBuffer replay;
    replay.CreateFromMemory(copy.data(), copy.size());
    for (UInt64 i = 0; i < 100; ++i)
        ASSERT_EQ(i * 3, replay.ReadValueType<UInt64>());

    recording.ResetForRecording();
    EXPECT_EQ(0u, recording.GetCurrentSize());
}

TEST(StreamRingBuffer, FixedStreamRefusesToReadOrWritePastItsEnd)
{
    UInt32 words[2] = {7, 9};
    StreamRingBuffer stream;
    stream.CreateFromMemory(words, sizeof(words));
    LogCapture log;
    log.ExpectError("Stream ring buffer read of 4 bytes at 8 passes the 8 bytes written.");
    log.ExpectError("Stream ring buffer read of 1 bytes at 8 passes the 8 bytes written.");
    log.ExpectError("Stream ring buffer is full: 1 bytes requested at 8 of 8.");
    EXPECT_EQ(7u, stream.ReadValueType<UInt32>());
    EXPECT_EQ(9u, stream.ReadValueType<UInt32>());
    // A refused read yields a zero value and leaves the position at 8, as the next expected
    // message shows.
    EXPECT_EQ(0u, stream.ReadValueType<UInt32>());
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(1, 1));

    StreamRingBuffer fixed(StreamRingBuffer::kModeFixed, 8);
    EXPECT_NE(nullptr, fixed.GetWriteDataPointer(8, 4));
    EXPECT_EQ(nullptr, fixed.GetWriteDataPointer(1, 1));
}

#include "Runtime/Objects/Loading/IntegrationQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace IntegrationQueueTests
{
struct Record
{
    UInt8 bytes[12];
};

Record MakeRecord(UInt32 value)
{
    Record record;
    std::memset(record.bytes, 0, sizeof(record.bytes));
    std::memcpy(record.bytes, &value, sizeof(value));
    std::memcpy(record.bytes + 8, &value, sizeof(value));
    return record;
}

UInt32 RecordValue(const Record& record)
{
    UInt32 value;
    std::memcpy(&value, record.bytes, sizeof(value));
    return value;
}
} // namespace IntegrationQueueTests

TEST(IntegrationQueue, RecordsComeOutInOrderAcrossChunks)
{
    IntegrationQueue queue(4096, kMemSerialization);
    EXPECT_EQ(4096u, queue.GetChunkCapacity());
    EXPECT_TRUE(queue.IsEmpty());
    SInt32 value = 0;
    EXPECT_FALSE(queue.Peek(&value, sizeof(value)));

    // Two and a half chunks' worth: the queue grows instead of refusing.
    for (SInt32 i = 0; i < 2560; ++i)
        queue.Push(&i, sizeof(i));
    EXPECT_EQ(3u, queue.GetChunkCount());
    EXPECT_EQ(3u * 4096u, queue.GetTotalCapacity());
    EXPECT_EQ(2560u * 4u, queue.GetBytesQueued());

    for (SInt32 i = 0; i < 2560; ++i)
    {
        ASSERT_TRUE(queue.Peek(&value, sizeof(value)));
        // Peeking twice gives the same record; only Pop takes it.
        SInt32 again = -1;
        ASSERT_TRUE(queue.Peek(&again, sizeof(again)));
        ASSERT_EQ(i, value);
        ASSERT_EQ(value, again);
        queue.Pop(sizeof(value));
        // The first chunk goes with its last record, not with the next look.
        if (i == 1023)
        {
            EXPECT_EQ(2u, queue.GetChunkCount());
            EXPECT_EQ(2u * 4096u, queue.GetTotalCapacity());
        }
    }
    EXPECT_FALSE(queue.Peek(&value, sizeof(value)));
    EXPECT_TRUE(queue.IsEmpty());
    // Drained chunks with a successor are freed; the last one stays for the producer.
    EXPECT_EQ(1u, queue.GetChunkCount());
    EXPECT_EQ(4096u, queue.GetTotalCapacity());
}

TEST(IntegrationQueue, TwelveByteRecordsNeverStraddleTheWrapPoint)
{
    using namespace IntegrationQueueTests;
    IntegrationQueue queue(12288, kMemSerialization);
    EXPECT_EQ(16384u, queue.GetChunkCapacity());

    // 1365 records fill 16380 bytes; the 1366th does not fit in the last 4: they become padding
    // and the record goes to a new chunk.
    const UInt32 perChunk = 16384 / 12;
    for (UInt32 i = 0; i <= perChunk; ++i)
    {
        const Record record = MakeRecord(i);
        queue.Push(&record, 12);
    }
    EXPECT_EQ(2u, queue.GetChunkCount());
    EXPECT_EQ(16384u + 12u, queue.GetBytesQueued());

    Record record;
    for (UInt32 i = 0; i <= perChunk; ++i)
    {
        ASSERT_TRUE(queue.Peek(&record, 12));
        ASSERT_EQ(i, RecordValue(record));
        ASSERT_EQ(0, std::memcmp(record.bytes, MakeRecord(i).bytes, 12));
        queue.Pop(12);
    }
    EXPECT_TRUE(queue.IsEmpty());

    // Within one ring: after reading, the writer wraps to the start and pads the tail.
    IntegrationQueue ring(64, kMemSerialization);
    for (UInt32 round = 0; round < 20; ++round)
    {
        for (UInt32 i = 0; i < 3; ++i)
        {
            const Record pushed = MakeRecord(round * 3 + i);
            ring.Push(&pushed, 12);
        }
        for (UInt32 i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(ring.Peek(&record, 12));
            ASSERT_EQ(round * 3 + i, RecordValue(record));
            ring.Pop(12);
        }
    }
    EXPECT_EQ(1u, ring.GetChunkCount());
    EXPECT_TRUE(ring.IsEmpty());
}

TEST(IntegrationQueue, OneProducerAndOneConsumerRunConcurrently)
{
    using namespace IntegrationQueueTests;
    IntegrationQueue queue(256, kMemSerialization);
    const UInt32 count = 100000;
    std::thread producer([&] {
        for (UInt32 i = 0; i < count; ++i)
        {
            const Record record = MakeRecord(i);
            queue.Push(&record, 12);
        }
    });
    UInt32 expected = 0;
    Record record;
    while (expected < count)
    {
        if (!queue.Peek(&record, 12))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(expected, RecordValue(record));
        ASSERT_EQ(0, std::memcmp(record.bytes, MakeRecord(expected).bytes, 12));
        queue.Pop(12);
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Peek(&record, 12));
}

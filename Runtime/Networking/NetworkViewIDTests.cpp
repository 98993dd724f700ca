/*
 * Checks the wire encoding of view IDs, with its size limits, exact bytes and refusals, and then
 * how ViewIDAllocator hands out batches of IDs and names their owners. The encoding tests write to
 * a BitStream and then read back or compare bytes, so a changed field width or bit order fails
 * here. The last allocator test stops at the same 29-bit limit that the long allocated form sets.
 */
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/ViewIDAllocator.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using RakNet::BitStream;

// The byte count rounds up, so a stream ending inside a byte includes its padding bits.
std::vector<unsigned char> Bytes(const BitStream& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}

TEST(NetworkViewID, EncodingChoosesTheShortestFormThatHoldsTheFields)
{
    // Cases sit on either side of a limit: scene id 1023 with prefix 15 is the largest short form,
    // and raising either field by one gives 32 bits.
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    } cases[] = {
        {NetworkViewID::Scene(1023, 15), 16},       {NetworkViewID::Scene(1024, 15), 32},
        {NetworkViewID::Scene(1023, 16), 32},       {NetworkViewID::Scene(0x3FFF, 0x7FFF), 32},
        {NetworkViewID::Allocated(16383), 16},      {NetworkViewID::Allocated(16384), 32},
        {NetworkViewID::Allocated(0x1FFFFFFF), 32}, {NetworkViewID::Unassigned(), 16},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        ASSERT_TRUE(c.id.Write(stream)) << c.id.ToString();
        EXPECT_EQ(c.bits, stream.GetNumberOfBitsUsed()) << c.id.ToString();
        NetworkViewID back;
        ASSERT_TRUE(NetworkViewID::Read(back, stream));
        EXPECT_EQ(c.id, back) << c.id.ToString();
        // Nothing left over shows that Read consumed exactly as many bits as Write produced.
        EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
    }
}

TEST(NetworkViewID, GoldenBits)
{
    BitStream scene;
    NetworkViewID::Scene(1023, 15).Write(scene);
    // 0 0 | prefix 1111 | id low byte 11111111 | id high bits 11
    EXPECT_EQ((std::vector<unsigned char>{0x3F, 0xFF}), Bytes(scene));
    BitStream allocated;
    NetworkViewID::Allocated(0x1234).Write(allocated);
    // 0 1 | low byte 00110100 | high six bits 010010
    EXPECT_EQ((std::vector<unsigned char>{0x4D, 0x12}), Bytes(allocated));
    BitStream longForm;
    NetworkViewID::Allocated(16384).Write(longForm);
    // 1 0 1 | 29 bits: low byte 0, then 0x40, then 0, then five high bits 00000
    EXPECT_EQ((std::vector<unsigned char>{0xA0, 0x08, 0x00, 0x00}), Bytes(longForm));
}

TEST(NetworkViewID, AnIDTooLargeForTheEncodingIsRefused)
{
    LogCapture log;
    // 0x20000000 is 536870912, one more than 29 bits can hold.
    log.ExpectError("View ID AllocatedID: 536870912 is too large to be sent; the message is dropped");
    BitStream stream;
    EXPECT_FALSE(NetworkViewID::Allocated(0x20000000).Write(stream));
    EXPECT_EQ(0u, stream.GetNumberOfBitsUsed());
}

TEST(NetworkViewID, DamagedOrShortEncodingsFailAndLeaveTheUnassignedID)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        size_t bits;
    } cases[] = {
        {{0x3F, 0xFF}, 15},                // 15 bits left
        {{0xC0, 0, 0, 0, 0, 0, 0, 0}, 64}, // leading 1 1: the 64-bit form no writer makes
        {{0xA0, 0x02}, 16},                // long form cut short
    };
    for (const Case& c : cases)
    {
        BitStream stream(c.bytes.data(), c.bytes.size());
        // Leaves exactly c.bits unread: two bytes with 15 bits wanted start at offset 1.
        stream.SetReadOffset(c.bytes.size() * 8 - c.bits);
        const size_t offset = stream.GetReadOffset();
        // Starts as something other than Unassigned, so the check below proves that Read reset it.
        NetworkViewID id = NetworkViewID::Scene(5, 5);
        EXPECT_FALSE(NetworkViewID::Read(id, stream));
        EXPECT_EQ(NetworkViewID::Unassigned(), id);
        EXPECT_EQ(offset, stream.GetReadOffset());
    }
}

TEST(NetworkViewID, TextAndHash)
{
    EXPECT_EQ("SceneID: 7 Level Prefix: 2", NetworkViewID::Scene(7, 2).ToString());
    EXPECT_EQ("AllocatedID: 51", NetworkViewID::Allocated(51).ToString());
    // 1 ^ 2 ^ 3 is 0, and leaving out any one field would give a nonzero result, so this shows
    // that all three take part.
    EXPECT_EQ(0u, (NetworkViewID{1, 2, 3}.Hash()));
}

TEST(ViewIDAllocator, OwnersOnTheServerAndOnAClient)
{
    ViewIDAllocator server;
    EXPECT_EQ(-1, server.FindOwner(NetworkViewID::Allocated(10)));
    EXPECT_EQ(0, server.FindOwner(NetworkViewID::Scene(10)));
    EXPECT_EQ(0, server.AllocateBatch(1));
    EXPECT_EQ(1, server.AllocateBatch(2));
    // Batch 0 covers IDs 0 to 49 for player 1 and batch 1 covers 50 to 99 for player 2; 100
    // belongs to no batch yet.
    EXPECT_EQ(1, server.FindOwner(NetworkViewID::Allocated(49)));
    EXPECT_EQ(2, server.FindOwner(NetworkViewID::Allocated(50)));
    EXPECT_EQ(-1, server.FindOwner(NetworkViewID::Allocated(100)));

    ViewIDAllocator client;
    ASSERT_TRUE(client.Initialize(50, 100, 0, 3));
    // With 50 IDs to a batch, batch 4 starts at 4 * 50 = 200 and ends at 249.
    ASSERT_TRUE(client.FeedAvailableBatch(4));
    EXPECT_EQ(3, client.FindOwner(NetworkViewID::Allocated(200)));
    EXPECT_EQ(3, client.FindOwner(NetworkViewID::Allocated(249)));
    // 250 lies just past the only batch fed; the client answers 0 for it, where the server above
    // answered -1 for an ID outside its batches.
    EXPECT_EQ(0, client.FindOwner(NetworkViewID::Allocated(250)));
    ASSERT_EQ(1u, client.GetFreeRanges().size());
    EXPECT_EQ(200u, client.GetFreeRanges()[0].first);
    EXPECT_EQ(50u, client.GetFreeRanges()[0].count);
}

TEST(ViewIDAllocator, BatchesAreCappedPerPlayerAndKeptWithinTheEncoding)
{
    ViewIDAllocator allocator;
    // A batch size of zero is refused, and the allocator still hands out batches from 0
    // afterwards.
    EXPECT_FALSE(allocator.Initialize(0, 100, 0, -1));
    for (int i = 0; i < ViewIDAllocator::kMaxBatchesPerPlayer; ++i)
        ASSERT_EQ(i, allocator.AllocateBatch(1));
    EXPECT_EQ(-1, allocator.AllocateBatch(1));
    // The cap counts per player, and the refused request used up no batch number: player 2 gets
    // the very next one.
    EXPECT_EQ(ViewIDAllocator::kMaxBatchesPerPlayer, allocator.AllocateBatch(2));

    ASSERT_TRUE(allocator.Initialize(0x10000000, 100, 0, 1));
    EXPECT_TRUE(allocator.FeedAvailableBatch(1)); // IDs up to 0x1FFFFFFF
    // Batch 2 would start at 0x20000000, which no longer fits in 29 bits.
    EXPECT_FALSE(allocator.FeedAvailableBatch(2));
}
} // namespace

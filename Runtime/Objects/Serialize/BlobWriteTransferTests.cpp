#include "Runtime/Objects/Serialize/BlobWriteTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct BlobLeaf
{
    SInt32 a;
    SInt32 b;

    static const char* GetTypeString() { return "BlobLeaf"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

// A count and two pointers to leaves, each pointee written right after its pointer.
struct BlobRoot
{
    SInt32 count;
    BlobLeaf* first;
    BlobLeaf* second;

    static const char* GetTypeString() { return "BlobRoot"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        TransferPointer(transfer, first);
        TransferPointer(transfer, second);
    }

    template<typename TransferFunction>
    static void TransferPointer(TransferFunction& transfer, BlobLeaf* leaf)
    {
        BlobPointerPosition position;
        if (transfer.WriteOffsetPtr(leaf != nullptr, &position, 4))
        {
            transfer.Transfer(*leaf, "data");
            transfer.DeduplicatePointee(position, 4);
        }
    }
};

std::vector<SInt32> Words(const dynamic_array<UInt8>& blob)
{
    std::vector<SInt32> words(blob.size() / 4);
    std::memcpy(words.data(), blob.data(), words.size() * 4);
    return words;
}
} // namespace

TEST(BlobWriteTransfer, NullPointersWriteZeroAndReportNoPosition)
{
    dynamic_array<UInt8> blob(kMemTempAlloc);
    BlobWriteTransfer writer(blob, 0, BlobWriteTransfer::kTargetPlatformPlayer);
    EXPECT_FALSE(writer.UsesEightBytePointers());
    writer.PushSection(8, nullptr, 4);
    BlobPointerPosition position;
    position.fieldPosition = 1;
    EXPECT_FALSE(writer.WriteOffsetPtr(false, &position, 4));
    EXPECT_FALSE(writer.WriteOffsetPtr(false, nullptr, 4));
    EXPECT_EQ(8u, writer.GetTopSection().cursor);
    EXPECT_EQ(UInt32(BlobPointerPosition::kNullPosition), position.fieldPosition);
    EXPECT_EQ(UInt32(BlobPointerPosition::kNullPosition), position.pointeeStart);
    EXPECT_EQ(UInt32(BlobPointerPosition::kNullPosition), position.sizeBeforePointee);
    EXPECT_EQ((std::vector<SInt32>{0, 0}), Words(blob));
}

TEST(BlobWriteTransfer, PointeesFollowAsSectionsAndEqualOnesAreMerged)
{
    BlobLeaf leaf{1, 2};
    BlobLeaf copy{1, 2};
    BlobRoot root{7, &leaf, &copy};
    const struct
    {
        bool deduplicate;
        std::vector<SInt32> words;
    } cases[] = {
        // count, pointer to 12 (from 4), pointer to 20 (from 8), the two leaves.
        {false, {7, 8, 12, 1, 2, 1, 2}},
        // The second pointer points at the first leaf and its own copy is dropped.
        {true, {7, 8, 4, 1, 2}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<UInt8> blob(kMemTempAlloc);
        BlobWriteTransfer writer(blob, 0, BlobWriteTransfer::kTargetPlatformPlayer);
        writer.SetDeduplicate(c.deduplicate);
        writer.Transfer(root, "Base");
        EXPECT_EQ(c.words, Words(blob)) << "deduplicate " << c.deduplicate;
        EXPECT_EQ(0u, writer.GetSectionDepth());
    }
}

TEST(BlobWriteTransfer, WidthAndByteOrderFollowTheTarget)
{
    BlobLeaf leaf{0x01020304, 5};
    BlobRoot root{1, &leaf, nullptr};
    dynamic_array<UInt8> blob(kMemTempAlloc);
    BlobWriteTransfer writer(blob, kSwapEndianess, 19);
    EXPECT_TRUE(writer.UsesEightBytePointers());
    writer.Transfer(root, "Base");
    // Count, two 8-byte pointers from offset 4 (the structure has 4-byte alignment), the leaf at 20.
    ASSERT_EQ(28u, blob.size());
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 1}), std::vector<UInt8>(blob.begin(), blob.begin() + 4));
    SInt64 pointer;
    std::memcpy(&pointer, blob.data() + 4, 8);
    SwapEndianBytes(pointer);
    EXPECT_EQ(16, pointer);
    EXPECT_EQ((std::vector<UInt8>{1, 2, 3, 4}), std::vector<UInt8>(blob.begin() + 20, blob.begin() + 24));
}

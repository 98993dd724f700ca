/*
 * Pins down where the three allocators place their blocks and when they refuse or grow. The
 * chained arena is checked through its block list: the helpers walk the next pointers, and the
 * tests compare block counts, capacities and offsets within a block. The in-place and heap
 * allocators are checked through the pointers they return.
 */
#include "Runtime/Kinovar/KinovarAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace KinovarAllocatorTests
{
using kinovar::memory::ChainedAllocator;

typedef ChainedAllocator::Block Block;

// Byte distance from the start of a block, which makes the expectations independent of where the
// heap put it.
ptrdiff_t Offset(const void* pointer, const char* begin)
{
    return static_cast<const char*>(pointer) - begin;
}

// Gives null when the chain has fewer blocks than index + 1.
const Block* BlockAt(const ChainedAllocator& chain, int index)
{
    const Block* block = chain.GetFirstBlock();
    for (int i = 0; i < index && block != nullptr; ++i)
        block = block->next;
    return block;
}

int BlockCount(const ChainedAllocator& chain)
{
    int count = 0;
    for (const Block* block = chain.GetFirstBlock(); block != nullptr; block = block->next)
        ++count;
    return count;
}

// One request on a chain of 4096-byte blocks, after an optional reservation and earlier requests.
struct ChainCase
{
    const char* what;
    UInt32 reserve;
    UInt32 earlierSize; // 0: none
    UInt32 size;
    UInt32 align;
    int blocksAfter;
    UInt32 servingCapacity; // of the block that serves the request
    ptrdiff_t offsetInServingBlock;
};

TEST(ChainedAllocator, RequestsFitWithTheirWorstCaseAlignmentGapOrOpenABlock)
{
    // A request is weighed as size + align - 1, whatever gap it really needs. So 4081 + 15 = 4096
    // fits a fresh block, while 4082 + 15 = 4097 opens one of just that capacity. After 5000
    // bytes, 4 + 3 more still fit within 5015.
    const ChainCase cases[] = {
        {"4096 on an empty chain opens a second block; the first stays empty", 0, 0, 4096, 16, 2, 4111, 0},
        {"4081 fits a fresh block exactly", 0, 0, 4081, 16, 1, 4096, 0},
        {"4082 does not", 0, 0, 4082, 16, 2, 4097, 0},
        {"5000 opens a block of 5015", 0, 0, 5000, 16, 2, 5015, 0},
        {"after 5000 a small request fits the same block", 0, 5000, 4, 4, 2, 5015, 5000},
        {"a reservation of 10000 is the first block", 10000, 0, 9985, 16, 1, 10000, 0},
        {"9986 does not fit it", 10000, 0, 9986, 16, 2, 10001, 0},
    };
    for (const ChainCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        ChainedAllocator chain(4096);
        chain.Reserve(test.reserve);
        if (test.earlierSize != 0)
        {
            ASSERT_NE(nullptr, chain.Allocate(test.earlierSize, 16));
        }
        void* result = chain.Allocate(test.size, test.align);
        ASSERT_NE(nullptr, result);
        ASSERT_EQ(test.blocksAfter, BlockCount(chain));
        // New blocks go to the end of the chain, so the last one serves the request.
        const Block* serving = BlockAt(chain, test.blocksAfter - 1);
        EXPECT_EQ(serving, chain.GetCurrentBlock());
        EXPECT_EQ(test.servingCapacity, serving->capacity);
        EXPECT_EQ(test.offsetInServingBlock, Offset(result, serving->begin));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(serving->begin) % 16);
        if (test.blocksAfter == 2 && test.earlierSize == 0)
        {
            // The block that was too small stays at the front with its capacity unchanged.
            EXPECT_EQ(test.reserve != 0 ? test.reserve : 4096u, chain.GetFirstBlock()->capacity);
        }
    }
}

TEST(ChainedAllocator, AllocationsFollowOneAnotherAndResetStartsANewChain)
{
    ChainedAllocator chain(4096);
    // Resetting a chain that has no blocks yet must do nothing.
    chain.Reset();
    EXPECT_EQ(nullptr, chain.GetFirstBlock());
    void* a = chain.Allocate(100, 4);
    void* b = chain.Allocate(1, 4);
    void* c = chain.Allocate(100, 4);
    const char* begin = chain.GetFirstBlock()->begin;
    EXPECT_EQ(0, Offset(a, begin));
    EXPECT_EQ(100, Offset(b, begin));
    // b ends at 101, and c is rounded up to the next multiple of 4.
    EXPECT_EQ(104, Offset(c, begin));
    chain.Deallocate(a);
    chain.Deallocate(nullptr);

    // A reservation on a chain that has blocks opens one of at least the block size.
    chain.Reserve(100);
    EXPECT_EQ(2, BlockCount(chain));
    EXPECT_EQ(4096u, chain.GetCurrentBlock()->capacity);

    chain.Reset();
    EXPECT_EQ(0, BlockCount(chain));
    void* again = chain.Allocate(8, 8);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, BlockCount(chain));
    EXPECT_EQ(0, Offset(again, chain.GetFirstBlock()->begin));
}

TEST(InPlaceAllocator, BumpsThroughTheBufferAndRefusesWhatDoesNotFit)
{
    // The buffer itself is aligned to 16; otherwise the first allocation could start after a gap
    // and not at its first byte.
    alignas(16) UInt8 buffer[64];
    kinovar::memory::InPlaceAllocator inPlace(buffer, sizeof(buffer));
    EXPECT_EQ(buffer, inPlace.Allocate(48, 16));
    // 16 bytes are left, so 20 are refused. The cursor must stay at 48, or the request for exactly
    // 16 below would fail.
    EXPECT_EQ(nullptr, inPlace.Allocate(20, 4));
    EXPECT_EQ(buffer + 48, inPlace.GetCursor());
    EXPECT_EQ(buffer + 48, inPlace.Allocate(16, 4));
    EXPECT_EQ(nullptr, inPlace.Allocate(1, 1));
    // The largest size must be refused and not wrap around to an address that seems to fit.
    EXPECT_EQ(nullptr, inPlace.Allocate(0xFFFFFFFFu, 1));
    inPlace.Deallocate(nullptr);
}

TEST(KinovarAllocator, HandsOutAlignedBlocksUnderItsLabel)
{
    kinovar::memory::KinovarAllocator heap(kMemAnimation);
    EXPECT_EQ(kMemAnimation, heap.GetLabel());
    void* block = heap.Allocate(40, 64);
    ASSERT_NE(nullptr, block);
    // 64 is well above a usual heap alignment, so the check shows that the align argument is
    // honoured.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
    heap.Deallocate(block);
    heap.Deallocate(nullptr);
}
} // namespace KinovarAllocatorTests

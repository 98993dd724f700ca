/*
 * Exercises four allocators through their public calls and checks the blocks they return as well
 * as their counters. Most tests follow one path: allocate, fill the block with a seeded byte
 * pattern, resize or free it, then confirm that the pattern, the ownership answers and the
 * statistics still agree. Out-of-memory cases run inside a scope holding a failure object, and
 * expected log texts are counted through a message capture object that must exist before the call
 * that logs. The last test drives a bare TLSF pool with a random mix of operations and checks its
 * structure along the way.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Kernel/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MallocAllocationHeader.h"
#include "Runtime/Core/Kernel/Memory/OrvexDefaultAllocator.h"
#include "Runtime/Core/Kernel/Memory/TlsfPool.h"
#include "Runtime/Core/Testing/MemoryTestSupport.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Both are instantiated with LowLevelAllocator, whose calls pass through per-thread hooks, so a
// test can make system allocations fail for its own thread.
typedef OrvexDefaultAllocator<LowLevelAllocator> TestDefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> TestHeapAllocator;

// 1048576 bytes, so in the heap tests requests from 262144 bytes up get a system block and smaller
// ones go to a pool.
const size_t kTestPoolSize = 1024 * 1024;

// Byte i becomes (seed + 7 * i) mod 256: seed 3 gives 3, 10, 17 and so on. As 7 is odd, the values
// repeat only after 256 bytes, so bytes moved by a smaller distance are noticed. Seeds that differ
// by a multiple of 256 give the same pattern.
void FillPattern(void* block, size_t size, unsigned seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

// Must use the same formula as FillPattern. The size may be smaller than the size filled, which is
// how the tests check the part kept by a resize; a size of 0 is true for any block.
bool HasPattern(const void* block, size_t size, unsigned seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}
} // namespace

TEST(OrvexDefaultAllocator, AlignedBlockKeepsItsSizeAndMarksItsPadding)
{
    TestDefaultAllocator allocator("TEST_DEFAULT");
    void* block = allocator.Allocate(100, 64);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
    EXPECT_EQ(100u, allocator.GetPtrSize(block));

    const size_t padding = MallocAllocationHeader::GetPaddingOfBlock(block);
    // The loop bound below relies on there being padding, and a 64-byte alignment is expected to
    // need some.
    ASSERT_NE(0u, padding);
    const unsigned char* start = static_cast<unsigned char*>(MallocAllocationHeader::GetSystemBlock(block));
    // The last four padding bytes hold the padding's length and the others the marker. With a
    // padding of 32, bytes 0 to 27 are 0xAA and bytes 28 to 31 store 32.
    for (size_t i = 0; i + 4 < padding; ++i)
        ASSERT_EQ(0xAA, start[i]) << i;
    UInt32 storedPadding;
    // Copied out bytewise, which needs no assumption about the alignment or type of the stored
    // value.
    std::memcpy(&storedPadding, start + padding - 4, 4);
    EXPECT_EQ(padding, storedPadding);

    EXPECT_EQ(1u, allocator.GetNumberOfAllocations());
    EXPECT_EQ(100u, allocator.GetAllocatedMemorySize());
    allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
    // The peak is a high-water mark and must survive the free that brings the current figures back
    // to zero.
    EXPECT_EQ(100u, allocator.GetPeakAllocatedMemorySize());
}

TEST(OrvexDefaultAllocator, ContainsOnlyItsOwnBlockStarts)
{
    TestDefaultAllocator first("FIRST"), second("SECOND");
    char* a = static_cast<char*>(first.Allocate(256, 16));
    char* b = static_cast<char*>(second.Allocate(256, 16));
    EXPECT_TRUE(first.Contains(a));
    // Still inside the block and aligned to 16 like a real start, so only an exact record of
    // starts can tell it apart.
    EXPECT_FALSE(first.Contains(a + 16));
    EXPECT_FALSE(first.Contains(b));
    EXPECT_FALSE(first.Contains(nullptr));
    EXPECT_FALSE(first.TryDeallocate(b)); // another allocator's block is left alone
    EXPECT_TRUE(second.Contains(b));
    first.Deallocate(a);
    second.Deallocate(b);
    EXPECT_FALSE(first.Contains(a));
}

TEST(OrvexDefaultAllocator, PointerTableNodesAreFreedWithTheirLastBlock)
{
    typedef AllocationPointerTable<LowLevelAllocator> Table;
    TestDefaultAllocator allocator("TEST_DEFAULT");
    // A fresh table creates a second-level, a third-level and a leaf node for the first block
    // (aligned to 32, so that it is a block of its own and not a small block of a chunk).
    void* first = allocator.Allocate(32, 32);
    const size_t tableBytes = 2 * sizeof(Table::Interior) + sizeof(Table::Leaf);
    // Bookkeeping covers the overhead of each live block as well as the table's nodes, so one
    // block gives one overhead plus two interior nodes and a leaf.
    EXPECT_EQ(MallocAllocationHeader::kBlockOverhead + tableBytes, allocator.GetBookKeepingMemorySize());
    // The interior nodes go with the last block; one emptied leaf stays for reuse.
    allocator.Deallocate(first);
    EXPECT_EQ(sizeof(Table::Leaf), allocator.GetBookKeepingMemorySize());
    void* again = allocator.Allocate(32, 32);
    // The same total as for the first block shows that the spare leaf was used again; a second
    // leaf would make it larger by sizeof(Table::Leaf).
    EXPECT_EQ(MallocAllocationHeader::kBlockOverhead + tableBytes, allocator.GetBookKeepingMemorySize());

    // Blocks far apart in the address space (a small one and a large one mapped on its own)
    // each need a leaf: freeing one releases its leaf when a spare is already kept.
    void* far = allocator.Allocate(8 * 1024 * 1024, 16);
    const size_t withBoth = allocator.GetBookKeepingMemorySize();
    allocator.Deallocate(again);
    // Freeing the first block left its leaf as the spare, so the leaf emptied here is released and
    // exactly one remains.
    allocator.Deallocate(far);
    EXPECT_EQ(sizeof(Table::Leaf), allocator.GetBookKeepingMemorySize());
    // Two blocks sharing all nodes would cost exactly the right-hand side; anything above it
    // proves that the distant block needed nodes of its own.
    EXPECT_GT(withBoth, 2 * MallocAllocationHeader::kBlockOverhead + tableBytes);
}

TEST(OrvexDefaultAllocator, ReallocationKeepsTheBytesOrFailsLeavingTheBlock)
{
    TestDefaultAllocator allocator("TEST_DEFAULT");
    void* block = allocator.Allocate(64, 32);
    FillPattern(block, 64, 3);
    // Growing from 64 to 100000 bytes may move the block, so only the first 64 bytes have known
    // contents afterwards.
    void* grown = allocator.Reallocate(block, 100000, 32);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(grown) % 32);
    EXPECT_TRUE(HasPattern(grown, 64, 3));
    EXPECT_EQ(100000u, allocator.GetPtrSize(grown));
    EXPECT_EQ(100000u, allocator.GetAllocatedMemorySize());
    {
        FailingLowLevelAllocator failing(1000000);
        // A failed resize must behave like realloc: it returns null and the old block stays
        // allocated, recorded and unchanged, which the checks after the scope confirm.
        EXPECT_EQ(nullptr, allocator.Reallocate(grown, 2000000, 32));
    }
    EXPECT_TRUE(allocator.Contains(grown));
    EXPECT_TRUE(HasPattern(grown, 64, 3));
    // The address of the allocator object is readable memory that no allocator handed out, so it
    // serves as a foreign pointer.
    EXPECT_EQ(nullptr, allocator.Reallocate(&allocator, 10, 16)); // not its block
    allocator.Deallocate(grown);
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
}

// Reallocation keeps the first min(old, new) bytes whatever the two alignments, also when the
// block shrinks below the padding its old alignment needed.
TEST(OrvexDefaultAllocator, ReallocationAcrossAlignmentsKeepsTheBytes)
{
    struct Case
    {
        size_t size, alignment, newSize, newAlignment;
    };
    // The pairs cross small and large sizes with small and large alignments in both directions. In
    // the first, 1000 bytes at 131072 shrink to 100 at 16, so the old padding can be far longer
    // than the new block, and bytes copied from the wrong offset would break the pattern.
    const Case cases[] = {
        {1000, 131072, 100, 16},  {100, 64, 100, 16},   {100, 64, 60, 16},       {100, 16, 100, 4096},
        {5000, 4096, 10, 32},     {64, 16, 200000, 64}, {200000, 65536, 24, 16}, {48, 32, 48, 32},
        {3000, 16, 3000, 131072}, {1, 16, 1, 16},
    };
    TestDefaultAllocator allocator("TEST_DEFAULT");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(FormatString("%zu@%zu -> %zu@%zu", c.size, c.alignment, c.newSize, c.newAlignment));
        void* block = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(nullptr, block);
        FillPattern(block, c.size, unsigned(c.size));
        void* moved = allocator.Reallocate(block, c.newSize, c.newAlignment);
        ASSERT_NE(nullptr, moved);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % c.newAlignment);
        // Only the common prefix is defined: 1000 to 100 checks 100 bytes, 64 to 200000 checks 64.
        EXPECT_TRUE(HasPattern(moved, std::min(c.size, c.newSize), unsigned(c.size)));
        EXPECT_EQ(c.newSize, allocator.GetPtrSize(moved));
        // The statistics must count the new size alone; a resize that forgot to subtract the old
        // one would show the sum here.
        EXPECT_EQ(c.newSize, allocator.GetAllocatedMemorySize());
        EXPECT_TRUE(allocator.Contains(moved));
        allocator.Deallocate(moved);
        EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    }
}

// A heap's first chunks are system blocks of their own; its later ones are carved in turn from
// 2 MB regions at 2 MB boundaries (on huge pages where the system has them), each counted as reserved
// from when it is mapped. Blocks on either side keep their bytes, are the heap's, and go back.
TEST(OrvexDefaultAllocator, ChunksPastTheFirstAreCarvedFromAlignedRegions)
{
    TestDefaultAllocator allocator("TEST_REGIONS");
    const size_t kBlock = 1000;
    // The exact reserved size once the heap has used up its own first chunks and mapped three
    // regions.
    const size_t kThreeRegions = SmallBlockHeap::kOwnChunkBytes + 3 * SmallBlockHeap::kRegionBytes;
    std::vector<char*> blocks;
    size_t lastRegionStart = 0;
    // Until three regions were mapped, and then half a region's worth of blocks more.
    while (allocator.GetReservedMemorySize() < kThreeRegions ||
           blocks.size() < lastRegionStart + SmallBlockHeap::kRegionBytes / 2 / kBlock)
    {
        // Ends the test if the reserved size never reaches the target, where the loop would
        // otherwise run on.
        ASSERT_LT(blocks.size(), size_t(20000));
        // Sampled before the allocation, so a difference afterwards means that this very block
        // made the heap take memory from the system. The last such block is the first one in the
        // third region.
        const size_t reserved = allocator.GetReservedMemorySize();
        blocks.push_back(static_cast<char*>(allocator.Allocate(kBlock, 16)));
        ASSERT_NE(nullptr, blocks.back());
        // The block is already in the vector, so the block at index i has seed i + 1, which the
        // check further down has to match.
        FillPattern(blocks.back(), kBlock, unsigned(blocks.size()));
        if (allocator.GetReservedMemorySize() != reserved)
            lastRegionStart = blocks.size() - 1;
    }
    // Half a region more of blocks, 2097152 / 2 / 1000 = 1048 of them, must have fitted into the
    // third region without a further mapping.
    EXPECT_EQ(kThreeRegions, allocator.GetReservedMemorySize());
    // Everything carved since the last region was mapped lies in that region.
    const uintptr_t kRegionMask = ~uintptr_t(SmallBlockHeap::kRegionBytes - 1);
    // Clearing the low bits of an address gives its region's start, which works because regions
    // begin at multiples of their own size.
    const uintptr_t region = reinterpret_cast<uintptr_t>(blocks[lastRegionStart]) & kRegionMask;
    for (size_t i = lastRegionStart; i < blocks.size(); ++i)
        ASSERT_EQ(region, reinterpret_cast<uintptr_t>(blocks[i]) & kRegionMask) << i;

    // Checked only after all blocks are filled, so a block overlapping a later one is found by its
    // overwritten bytes.
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        ASSERT_TRUE(HasPattern(blocks[i], kBlock, unsigned(i + 1))) << i;
        ASSERT_TRUE(allocator.Contains(blocks[i])) << i;
    }
    EXPECT_EQ(blocks.size(), allocator.GetNumberOfAllocations());
    for (char* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    // The chunks stay with the heap: the same blocks again take nothing new from the system.
    for (char*& block : blocks)
        block = static_cast<char*>(allocator.Allocate(kBlock, 16));
    EXPECT_EQ(kThreeRegions, allocator.GetReservedMemorySize());
    for (char* block : blocks)
        allocator.Deallocate(block);
}

// A block freed twice or a pointer into a block is refused; the allocator stays usable and its
// statistics stay true.
TEST(OrvexDefaultAllocator, DoubleAndInteriorFreesAreRefused)
{
    TestDefaultAllocator allocator("TEST_DEFAULT");
    for (size_t size : {size_t(64), size_t(4096), size_t(200000)})
    {
        SCOPED_TRACE(size);
        char* kept = static_cast<char*>(allocator.Allocate(size, 16));
        char* freed = static_cast<char*>(allocator.Allocate(size, 16));
        // kept + 16 has the alignment of a real block start, so it cannot be refused on alignment
        // alone.
        EXPECT_FALSE(allocator.TryDeallocate(kept + 16));
        EXPECT_TRUE(allocator.TryDeallocate(freed));
        EXPECT_FALSE(allocator.TryDeallocate(freed));
        EXPECT_FALSE(allocator.Contains(freed));
        // Only the one valid free may count; the two refused ones must leave the number and the
        // byte total of the kept block as they are.
        EXPECT_EQ(1u, allocator.GetNumberOfAllocations());
        EXPECT_EQ(size, allocator.GetAllocatedMemorySize());
        EXPECT_TRUE(allocator.TryDeallocate(kept));
        EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    }
}

TEST(IphoneNewLabelAllocator, ContainsExactBlockStartsAndKeepsNoStatistics)
{
    IphoneNewLabelAllocator allocator;
    EXPECT_STREQ("IOS new_delete", allocator.GetName());
    char* block = static_cast<char*>(allocator.Allocate(40, 16));
    char* aligned = static_cast<char*>(allocator.Allocate(40, 128));
    EXPECT_TRUE(allocator.Contains(block));
    EXPECT_FALSE(allocator.Contains(block + 16));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned) % 128);
    // The size is the one the system reports, which may be rounded up, so only a lower bound can
    // be tested.
    EXPECT_GE(allocator.GetPtrSize(block), 40u);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());

    FillPattern(block, 40, 9);
    // An alignment of 64 takes the allocate-and-copy path; the next resize, at 16, goes through
    // the system's realloc where that is the natural alignment. The 40 bytes have to survive both.
    char* moved = static_cast<char*>(allocator.Reallocate(block, 4000, 64));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % 64);
    EXPECT_TRUE(HasPattern(moved, 40, 9));
    moved = static_cast<char*>(allocator.Reallocate(moved, 100000, 16));
    EXPECT_TRUE(HasPattern(moved, 40, 9));
    EXPECT_TRUE(allocator.Contains(moved));
    allocator.Deallocate(moved);
    EXPECT_FALSE(allocator.Contains(moved));
    allocator.Deallocate(aligned);
}

TEST(DynamicHeapAllocator, SmallRequestsUsePoolsAndLargeOnesSystemBlocks)
{
    TestHeapAllocator heap(kTestPoolSize, 0, true, "TEST_HEAP");
    void* large = heap.Allocate(300000, 16); // a quarter of the pool size or more, with no pool yet
    EXPECT_EQ(1u, heap.GetLargeBlockCount());
    EXPECT_EQ(0u, heap.GetPoolCount());
    EXPECT_EQ(300000u, heap.GetPtrSize(large));
    void* small = heap.Allocate(100000, 16);
    EXPECT_EQ(1u, heap.GetPoolCount());
    EXPECT_EQ(1u, heap.GetLargeBlockCount());
    // The pool counts in full however little of it is used, and the large block with its requested
    // size: 1048576 + 300000 = 1348576.
    EXPECT_EQ(kTestPoolSize + 300000, heap.GetReservedMemorySize());
    EXPECT_TRUE(heap.Contains(small));
    EXPECT_TRUE(heap.Contains(large));
    // A large block is recognised only by its start.
    EXPECT_FALSE(heap.Contains(static_cast<char*>(large) + 16));
    EXPECT_TRUE(heap.CheckIntegrity());

    heap.Deallocate(small); // the pool's only block: the pool goes back to the system
    EXPECT_EQ(0u, heap.GetPoolCount());
    EXPECT_EQ(300000u, heap.GetReservedMemorySize());
    heap.Deallocate(large);
    EXPECT_EQ(0u, heap.GetLargeBlockCount());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_FALSE(heap.TryDeallocate(&heap));
}

TEST(DynamicHeapAllocator, LargeRequestIsProbedFiveTimesBeforeFailing)
{
    TestHeapAllocator heap(kTestPoolSize, 0, true, "TEST_HEAP");
    CapturedMemoryMessages messages;
    FailingLowLevelAllocator failing;
    EXPECT_EQ(nullptr, heap.Allocate(2000000000, 16));
    // Five probes have four waits between them, each 0.05 s longer than the one before, and there
    // is no wait after the last probe.
    const double expectedSleeps[] = {0.05, 0.10, 0.15, 0.20};
    ASSERT_EQ(4u, failing.GetSleeps().size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(expectedSleeps[i], failing.GetSleeps()[i]);
    // Four numbered probe messages and one final message; the fifth failure is reported only by
    // the final one.
    ASSERT_EQ(5u, messages.GetMessages().size());
    for (int probe = 1; probe <= 4; ++probe)
        EXPECT_EQ(1u, messages.Count(FormatString("DynamicHeapAllocator allocation probe %d failed - Could not get "
                                                  "memory for large allocation 2000000000.\n",
                                                  probe),
                                     0));
    EXPECT_EQ(1u,
              messages.Count(
                  "DynamicHeapAllocator out of memory - Could not get memory for large allocation 2000000000!\n", 0));
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, ReallocationCopiesOrFailsKeepingTheBlock)
{
    TestHeapAllocator heap(kTestPoolSize, 0, true, "TEST_HEAP");
    // 400000 is above the limit of 262144, so this block starts outside the pools and the shrink
    // below has to move it.
    void* large = heap.Allocate(400000, 16);
    FillPattern(large, 400000, 1);
    void* shrunk = heap.Reallocate(large, 1000, 16); // into a pool: min(old, new) bytes copied
    EXPECT_TRUE(HasPattern(shrunk, 1000, 1));
    EXPECT_EQ(1u, heap.GetPoolCount());

    // Growth in place while the following pool space is free.
    void* grown = heap.Reallocate(shrunk, 5000, 16);
    EXPECT_EQ(shrunk, grown);
    EXPECT_TRUE(HasPattern(grown, 1000, 1));

    {
        FailingLowLevelAllocator failing;
        CapturedMemoryMessages messages;
        // The request is 2097152 bytes, twice what a pool holds, so it needs new system memory,
        // which is refused in this scope.
        EXPECT_EQ(nullptr, heap.Reallocate(grown, 2 * kTestPoolSize, 16)); // beyond the pool: a system block
    }
    EXPECT_TRUE(HasPattern(grown, 1000, 1));
    EXPECT_TRUE(heap.Contains(grown));
    // Size 0 acts as a free: null is the expected result and the live count drops to zero.
    EXPECT_EQ(nullptr, heap.Reallocate(grown, 0, 16));
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
}

// The pool's live count decides when the pool goes back to the system: a block freed twice or a
// pointer into a block must not lower it.
TEST(DynamicHeapAllocator, DoubleAndInteriorFreesAreRefusedWithAnError)
{
    TestHeapAllocator heap(kTestPoolSize, 0, true, "TEST_HEAP");
    char* kept = static_cast<char*>(heap.Allocate(1000, 16));
    char* freed = static_cast<char*>(heap.Allocate(1000, 16));
    FillPattern(kept, 1000, 5);
    heap.Deallocate(freed);
    // Taken after the one valid free, so these are the figures for kept alone that every refused
    // call must preserve.
    const size_t live = heap.GetNumberOfAllocations();
    const size_t used = heap.GetAllocatedMemorySize();
    {
        CapturedMemoryMessages messages;
        // One block already freed, three pointers past the start of a live block (two of them not
        // aligned to 16) and one 16 bytes ahead of it.
        char* const refused[] = {freed, kept + 16, kept + 8, kept + 1000, kept - 16};
        for (char* pointer : refused)
            heap.Deallocate(pointer);
        EXPECT_EQ(nullptr, heap.Reallocate(freed, 50, 16));
        // One error for each refused pointer. The resize of the freed block reports under its own
        // name, so it does not add to this count.
        EXPECT_EQ(ORVEX_ARRAY_SIZE(refused),
                  messages.Count("Invalid memory pointer was detected in DynamicHeapAllocator::Deallocate!", kError));
        EXPECT_EQ(1u,
                  messages.Count("Invalid memory pointer was detected in DynamicHeapAllocator::Reallocate!", kError));
    }
    EXPECT_EQ(live, heap.GetNumberOfAllocations());
    EXPECT_EQ(used, heap.GetAllocatedMemorySize());
    EXPECT_EQ(1u, heap.GetPoolCount());
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_TRUE(HasPattern(kept, 1000, 5));
    heap.Deallocate(kept);
    EXPECT_EQ(0u, heap.GetPoolCount());
}

TEST(DynamicHeapAllocator, SizeOverflowIsRefused)
{
    TestHeapAllocator heap(kTestPoolSize, 0, true, "TEST_HEAP");
    CapturedMemoryMessages messages;
    // Only 20 bytes remain before size_t wraps, so a size enlarged for bookkeeping could turn into
    // a tiny one that would be served.
    EXPECT_EQ(nullptr, heap.Allocate(SIZE_MAX - 20, 16));
    EXPECT_EQ(1u, messages.Count("Size overflow in allocator.", kError | kFatal));
}

TEST(TlsfPool, RefusesRangesOutsideItsBounds)
{
    CapturedMemoryMessages messages;
    // Aligned to 16, so that the size is what gets the range refused.
    alignas(16) char memory[256];
    EXPECT_EQ(nullptr, TlsfPool::Create(memory, sizeof(memory)));
    // Built from the pool's own limits, so the test still holds when they change.
    const std::string expected =
        FormatString("tlsf_create: Pool size must be between %u and %u bytes.\n",
                     unsigned(TlsfPool::GetMinimumPoolBytes()), unsigned(TlsfPool::GetMaximumPoolBytes()));
    EXPECT_EQ(1u, messages.Count(expected, 0));
}

TEST(TlsfPool, RandomAllocationsStayDisjointAndConsistent)
{
    const size_t poolBytes = 512 * 1024;
    // The 16 spare bytes cover the rounding up below, which moves the start by at most 15: an
    // address ending in 8 moves by 8.
    std::vector<char> storage(poolBytes + 16);
    char* memory = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    TlsfPool* pool = TlsfPool::Create(memory, poolBytes);
    ASSERT_NE(nullptr, pool);

    // One live block. The size is the requested one, which may be less than the pool's block size,
    // and the seed is the step that allocated it.
    struct Live
    {
        void* block;
        size_t size;
        unsigned seed;
    };
    std::vector<Live> live;
    // A fixed seed, so a failing run can be repeated.
    std::mt19937 random(12345);
    for (unsigned step = 0; step < 4000; ++step)
    {
        // Values 0 to 4 allocate, 5 to 7 free and 8 or 9 resize. With nothing live the step
        // allocates whatever the value, which also keeps the modulo by live.size() from dividing
        // by zero.
        const unsigned action = random() % 10;
        if (action < 5 || live.empty())
        {
            // About one request in eight can reach 20000 bytes and the rest stay within 300, so
            // large and small free ranges mix. Alignments are 16, 32, 64 or 128.
            const size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 300);
            const size_t alignment = size_t(16) << (random() % 4);
            void* block = pool->Allocate(size, alignment);
            // A full or fragmented pool may refuse a request; that is no failure, and later frees
            // make room again.
            if (block == nullptr)
                continue;
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment);
            ASSERT_GE(TlsfPool::GetBlockSize(block), size);
            FillPattern(block, size, step);
            live.push_back(Live{block, size, step});
        }
        else
        {
            const size_t index = random() % live.size();
            // A copy, as the slot in the vector is overwritten or changed below.
            Live entry = live[index];
            // Blocks that overlapped would have written over each other, which shows here as a
            // broken pattern.
            ASSERT_TRUE(HasPattern(entry.block, entry.size, entry.seed));
            if (action < 8)
            {
                pool->Free(entry.block);
                // Order does not matter, so the last entry fills the gap and the removal needs no
                // shifting.
                live[index] = live.back();
                live.pop_back();
            }
            else
            {
                const size_t size = 1 + random() % 2000;
                // On null the block keeps its old size and bytes, so the entry stays as it is and
                // is checked again later.
                if (pool->ReallocateInPlace(entry.block, size, 16) != nullptr)
                {
                    // The kept bytes survive; the new size is refilled.
                    live[index].size = std::min(size, entry.size);
                    // Growth from 100 to 500 checks the old 100 bytes, a shrink from 500 to 100
                    // the remaining 100. The refill then covers the full new size, as later checks
                    // expect.
                    ASSERT_TRUE(HasPattern(entry.block, live[index].size, entry.seed));
                    live[index].size = size;
                    FillPattern(entry.block, size, entry.seed);
                }
            }
        }
        // Run on some steps only, at most 20 times over the 4000 steps.
        if (step % 200 == 0)
        {
            ASSERT_TRUE(pool->Check()) << "step " << step;
        }
    }
    for (const Live& entry : live)
    {
        ASSERT_TRUE(HasPattern(entry.block, entry.size, entry.seed));
        pool->Free(entry.block);
    }
    // Checked again with nothing live, when all neighbouring free blocks should have been joined.
    EXPECT_TRUE(pool->Check());
    // Everything merged back: half the pool is available in one piece.
    EXPECT_NE(nullptr, pool->Allocate(poolBytes / 2, 16));
}

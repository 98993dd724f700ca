/*
 * Exercises the process's shared memory manager through the labelled functions and global new and
 * delete, then asks the manager which allocator owns a block and what its statistics say. The
 * heaps are shared by all the tests, so statistics are compared with figures read beforehand and
 * blocks are handed back. Failure tests put a failing system allocator and a message capture in a
 * scope, so both end with it. Tests that need a thread without a temporary stack start a plain
 * one; the others call the per-thread initialisation first and the cleanup last. The manager must
 * already be active on the main thread.
 */
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Testing/MemoryTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Allocated by a static constructor, before the test main initialises the memory manager.
void* s_BlockFromBeforeInitialization = MallocWithLabel(48, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);

// Goes by the address alone, so the answer does not depend on the label a block was allocated
// with. Returning a std::string makes the comparisons in the tests compare text rather than
// pointers.
std::string OwnerName(const void* pointer)
{
    BaseAllocator* owner = GetMemoryManager().FindOwningAllocator(pointer);
    return owner != nullptr ? owner->GetName() : "none";
}

bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}
} // namespace

// Requests go through the rounding of GetEffectiveAlignment: 4 gives (3 | 15) + 1 = 16, while 32
// gives (31 | 15) + 1 = 32, so a smaller request is raised and a larger power of two is kept.
TEST(MemoryManager, AlignmentIsAtLeast16AndSizesAreKept)
{
    struct Case
    {
        size_t size;
        size_t alignment;
        size_t expectedAlignment;
    };
    // Sizes such as 24, 100 and 5 are not multiples of their alignment, so a size that had been
    // rounded up would show in the GetPtrSize check.
    const Case cases[] = {{24, 4, 16}, {24, 8, 16}, {100, 16, 16}, {100, 32, 32}, {1000, 64, 64}, {5, 128, 128}};
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemDefault);
    for (const Case& c : cases)
    {
        void* block = MallocWithLabel(c.size, c.alignment, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(nullptr, block);
        EXPECT_TRUE(IsAligned(block, c.expectedAlignment)) << "alignment " << c.alignment;
        EXPECT_EQ(c.size, allocator->GetPtrSize(block));
        // Writes to the last requested byte, so the free that follows works on a block that has
        // really been used in full.
        std::memset(block, 0x5A, c.size);
        FreeWithLabel(block, kMemDefault);
    }

    // Size 0 never takes the small path: in AllocateSmall size - 1 wraps to SIZE_MAX and the range
    // check sends it on to the full path. The result is a real block of one byte that has to be
    // freed like any other.
    void* empty = MallocWithLabel(0, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(1u, allocator->GetPtrSize(empty));
    *static_cast<char*>(empty) = 1;
    FreeWithLabel(empty, kMemDefault);
}

TEST(MemoryManager, SizesThatWouldWrapAreRefused)
{
    const size_t limit = SIZE_MAX - 15 - 65537; // the largest size the overflow test lets through (alignment 16)
    struct Case
    {
        size_t size;
        int options;
        UInt32 expectedMode; // 0: no overflow message
    };
    // The first two rows are the top and the bottom of the refused range. The option decides the
    // severity: a caller that accepts null gets a warning, any other caller a fatal error. The
    // last row sits exactly on the limit and must produce no message at all.
    const Case cases[] = {
        {SIZE_MAX, kAllocateOptionNone, kError | kFatal},
        {limit + 1, kAllocateOptionNone, kError | kFatal},
        {limit + 1, kAllocateOptionReturnNullIfOutOfMemory, kScriptingWarning},
        {limit, kAllocateOptionReturnNullIfOutOfMemory, 0}, // passes the test, then the system refuses quietly
    };
    FailingLowLevelAllocator failing(size_t(1) << 40); // what the system would do (without asking it)
    for (const Case& c : cases)
    {
        CapturedMemoryMessages messages;
        EXPECT_EQ(nullptr, MallocWithLabel(c.size, 16, kMemDefault, c.options, __FILE__, __LINE__));
        // Made small enough to succeed, so that the reallocation below starts from a live block
        // and its refusal can be told apart from a failed first allocation.
        void* block = MallocWithLabel(8, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_EQ(nullptr, ReallocWithLabel(block, c.size, 16, kMemDefault, c.options, __FILE__, __LINE__));
        FreeWithLabel(block, kMemDefault); // a refused reallocation keeps the block
        // One message comes from the refused allocation and one from the refused reallocation,
        // hence two per case. Comparing the total as well as the matching count rules out an extra
        // out-of-memory report.
        const size_t expectedCount = c.expectedMode != 0 ? 2 : 0;
        EXPECT_EQ(expectedCount, messages.GetMessages().size()) << "size " << c.size;
        EXPECT_EQ(expectedCount, messages.Count("Overflow in memory allocator.", c.expectedMode)) << "size " << c.size;
    }
}

TEST(MemoryManager, OutOfMemoryIsPrintedAndLoggedWithTheOverview)
{
    CapturedMemoryMessages messages;
    {
        // The inner scope ends the failure before the checks, which build strings and so need
        // memory themselves.
        FailingLowLevelAllocator failing;
        EXPECT_EQ(nullptr, MallocWithLabel(1000, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "quiet.cpp", 1));
        EXPECT_TRUE(messages.GetMessages().empty());
        // Asks for alignment 8, but the report below says 16: the text gives the effective
        // alignment, not the caller's.
        EXPECT_EQ(nullptr, MallocWithLabel(1000, 8, kMemFile, kAllocateOptionNone, "Runtime/Foo.cpp", 42));
    }
    // One failure gives two messages with the same text, first the printed one with mode 0, then
    // the logged one. The quiet failure before it added none.
    ASSERT_EQ(2u, messages.GetMessages().size());
    const CapturedMemoryMessages::Message& printed = messages.GetMessages()[0];
    const CapturedMemoryMessages::Message& logged = messages.GetMessages()[1];
    EXPECT_EQ(0u, printed.mode);
    EXPECT_EQ(0x8011u, logged.mode);
    EXPECT_EQ(printed.text, logged.text);
    // Stops right after "used: " because the figures that follow depend on what the process has
    // allocated so far.
    const std::string expectedStart = "Could not allocate memory: System out of memory!\n"
                                      "Trying to allocate: 1000B with 16 alignment. MemoryLabel: File\n"
                                      "Allocation happend at: Line:42 in Runtime/Foo.cpp\n"
                                      "Memory overview\n\n[ ALLOC_DEFAULT ] used: ";
    EXPECT_EQ(expectedStart, logged.text.substr(0, expectedStart.size()));

    // A handler is handed the failure lines first; one that returns lets the report follow. A
    // quiet failure reaches neither.
    static std::string s_Handled;
    // The string is static, so a repeated run of the test would otherwise begin with the text of
    // the run before.
    s_Handled.clear();
    CapturedMemoryMessages again;
    // The handler is a plain function pointer, so the lambda cannot capture anything; it can reach
    // the string because that is static.
    MemoryManager::SetOutOfMemoryHandler([](const char* failure) { s_Handled = failure; });
    {
        FailingLowLevelAllocator failing;
        EXPECT_EQ(nullptr, MallocWithLabel(1000, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "quiet.cpp", 1));
        EXPECT_TRUE(s_Handled.empty());
        EXPECT_EQ(nullptr, MallocWithLabel(1000, 8, kMemFile, kAllocateOptionNone, "Runtime/Foo.cpp", 42));
    }
    // The handler belongs to the whole process, so it is removed here or later failures in other
    // tests would still call it.
    MemoryManager::SetOutOfMemoryHandler(nullptr);
    // The handler's text ends where the overview would begin: the three failure lines with their
    // final newline, and nothing of the allocators.
    EXPECT_EQ(expectedStart.substr(0, expectedStart.find("Memory overview")), s_Handled);
    EXPECT_EQ(2u, again.GetMessages().size());
}

TEST(MemoryManager, OutOfMemoryReportWithoutRoomForItsTextKeepsTheFailureLines)
{
    // A thread without a temporary stack builds the report on the failing heap.
    std::vector<CapturedMemoryMessages::Message> captured;
    // The thread skips InitializeMemoryForCurrentThread on purpose; with a temporary stack the
    // report would have had room for its overview.
    std::thread thread([&] {
        CapturedMemoryMessages messages;
        {
            FailingLowLevelAllocator failing;
            EXPECT_EQ(nullptr, MallocWithLabel(64, 16, kMemTexture, kAllocateOptionNone, "Tex.cpp", 7));
        }
        // Copied after the failing scope has closed, since the copy allocates, and read by the
        // main thread after the join.
        captured = messages.GetMessages();
    });
    thread.join();
    const std::string expected = "Could not allocate memory: System out of memory!\n"
                                 "Trying to allocate: 64B with 16 alignment. MemoryLabel: Texture\n"
                                 "Allocation happend at: Line:7 in Tex.cpp\n";
    // The texts are compared whole, so the report must end after the third line, with neither an
    // overview heading nor a cut-off piece of one.
    ASSERT_EQ(2u, captured.size());
    EXPECT_EQ(expected, captured[0].text);
    EXPECT_EQ(expected, captured[1].text);
    EXPECT_EQ(0x8011u, captured[1].mode);
}

TEST(MemoryManager, OverviewListsTheSevenAllocatorsInOrder)
{
    TempString overview;
    GetMemoryManager().AppendMemoryOverview(overview);
    ASSERT_EQ(0u, overview.find("Memory overview\n\n"));
    const char* const names[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete",   "ALLOC_GAMEOBJECT",
                                 "ALLOC_GFX",     "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    size_t position = 0;
    for (const char* name : names)
    {
        const size_t found = overview.find(TempString("[ ") + name + " ] used: ", position);
        ASSERT_NE(TempString::npos, found) << name;
        // The next search starts past this match, so a name that appears earlier than its
        // predecessor is not found and the order is checked along with the presence.
        position = found + 1;
    }
    // Blocks from global new belong to this allocator, yet all three of its figures are expected
    // to read zero.
    EXPECT_NE(TempString::npos, overview.find("[ IOS new_delete ] used: 0B | peak: 0B | reserved: 0B \n"));
    // The heading and the blank line after it give two newlines and each allocator one, nine in
    // all.
    EXPECT_EQ(std::count(overview.begin(), overview.end(), '\n'), 2 + 7);
}

// The overview reads every allocator's statistics while other threads change them (run it under
// ThreadSanitizer: `./dev tsan orvex_core_tests`).
TEST(MemoryManager, OverviewWhileOtherThreadsAllocate)
{
    // Mixes the temporary stack, the job allocator and several heaps, so the overview meets
    // allocators with different ways of keeping their statistics.
    const MemoryLabel labels[] = {kMemFile,       kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete,
                                  kMemBaseObject, kMemTexture,   kMemProfiler};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            // Without this the thread would have no temporary stack and its kMemTempAlloc blocks
            // would come from the default heap instead.
            InitializeMemoryForCurrentThread();
            void* blocks[16] = {};
            for (unsigned round = 0; !stop.load(); ++round)
            {
                // 7 and 16 share no factor, so each run of 16 rounds visits every slot once:
                // thread 0 goes 0, 7, 14, 5 and so on. A slot's block is therefore replaced 16
                // rounds after it was made, and temporary blocks are freed oldest first rather
                // than in stack order.
                const unsigned slot = (round * 7 + unsigned(t)) % 16;
                // The label depends on the slot alone, so the block found in a slot was allocated
                // with the same label it is now freed with.
                const MemoryLabel label = labels[slot % ORVEX_ARRAY_SIZE(labels)];
                // On the first visit to a slot the pointer is still null, so this also passes null
                // to the free.
                FreeWithLabel(blocks[slot], label);
                blocks[slot] =
                    MallocWithLabel(16 + (round % 5) * 1000, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
            }
            // Every slot is emptied before the cleanup below, which takes away the stack that
            // holds the temporary blocks.
            for (unsigned slot = 0; slot < 16; ++slot)
                FreeWithLabel(blocks[slot], labels[slot % ORVEX_ARRAY_SIZE(labels)]);
            CleanupMemoryForCurrentThread();
        });
    }
    for (int i = 0; i < 200; ++i)
    {
        TempString overview;
        GetMemoryManager().AppendMemoryOverview(overview);
        // Only the heading is compared, because the figures change while the text is being built.
        ASSERT_EQ(0u, overview.find("Memory overview\n\n"));
        for (BaseAllocator* allocator :
             {GetMemoryManager().GetAllocator(kMemFile), GetMemoryManager().GetAllocator(kMemTempAlloc)})
        {
            // The results are dropped on purpose; the calls are here to read the counters while
            // the other threads write them.
            allocator->GetNumberOfAllocations();
            allocator->GetBookKeepingMemorySize();
        }
    }
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
}

TEST(MemoryManager, LabelsMapToTheirAllocators)
{
    struct Case
    {
        MemoryLabel label;
        const char* allocator;
    };
    // Includes labels that share an allocator: kMemTexture and kMemVertexData both lead to
    // ALLOC_GFX, and kMemTempOverflow leads to the default heap, where temporary blocks go when a
    // thread has no stack.
    const Case cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"},       {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"}, {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemNewDelete, "IOS new_delete"},    {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemTexture, "ALLOC_GFX"},           {kMemVertexData, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"},     {kMemMemoryProfilerString, "ALLOC_PROFILER"},
    };
    for (const Case& c : cases)
    {
        // Checks the label map first and then, with a real block, that an allocation ends up where
        // the map says.
        EXPECT_STREQ(c.allocator, GetMemoryManager().GetAllocator(c.label)->GetName()) << GetMemoryLabelName(c.label);
        void* block = MallocWithLabel(64, 16, c.label, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_EQ(c.allocator, OwnerName(block)) << GetMemoryLabelName(c.label);
        FreeWithLabel(block, c.label);
    }
    // The first custom label lies outside the built-in ones, so the lookup has to answer null
    // instead of reading past the map.
    EXPECT_EQ(nullptr, GetMemoryManager().GetAllocator(kMemFirstCustomLabel));
}

// The labelled functions serve small blocks from the thread's caches directly: the statistics
// still count every block, a block freed twice or a pointer into a block is still refused with
// the allocator's error, and a block freed on another thread still goes back to its owner.
TEST(MemoryManager, LabelledSmallBlocksKeepStatisticsAndRefuseBadFrees)
{
    LogCapture log;
    const char kRefused[] = "Invalid memory pointer was detected in OrvexDefaultAllocator::Deallocate!";
    // The last size is the largest that AllocateSmall accepts: its test on size - 1 turns away
    // kMaxSize + 1 but lets kMaxSize through.
    for (size_t size : {size_t(1), size_t(64), size_t(4096), size_t(SmallBlockHeap::kMaxSize)})
    {
        SCOPED_TRACE(size);
        BaseAllocator* owner = GetMemoryManager().GetAllocator(kMemFile);
        const size_t usedBefore = owner->GetAllocatedMemorySize();
        const size_t countBefore = owner->GetNumberOfAllocations();
        char* block = static_cast<char*>(MallocWithLabel(size, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        ASSERT_NE(nullptr, block);
        // The statistics grow by the requested size, not by the size of the slot that serves it: a
        // 1-byte block adds 1.
        EXPECT_EQ(usedBefore + size, owner->GetAllocatedMemorySize());
        EXPECT_EQ(countBefore + 1, owner->GetNumberOfAllocations());
        EXPECT_LE(usedBefore + size, owner->GetPeakAllocatedMemorySize());

        // For the 1-byte block an address 16 bytes further on would lie outside it, so it could
        // not stand for a pointer into the block.
        if (size > 16)
        {
            log.ExpectError(kRefused);
            FreeWithLabel(block + 16, kMemFile);
            // The refused free must leave the block allocated, since it is freed properly just
            // below.
            EXPECT_TRUE(owner->Contains(block));
        }
        FreeWithLabel(block, kMemFile);
        EXPECT_EQ(usedBefore, owner->GetAllocatedMemorySize());
        EXPECT_EQ(countBefore, owner->GetNumberOfAllocations());
        // The second free of the same address has to be refused with the same error and must not
        // lower the statistics again.
        log.ExpectError(kRefused);
        FreeWithLabel(block, kMemFile);
        EXPECT_EQ(usedBefore, owner->GetAllocatedMemorySize());

        // Allocated here, freed by a thread that has no cache of the heap yet.
        void* moved = MallocWithLabel(size, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
        // The join makes sure the other thread has finished its free, and has ended, before the
        // owner is asked.
        std::thread([moved] { FreeWithLabel(moved, kMemFile); }).join();
        EXPECT_FALSE(owner->Contains(moved));
        EXPECT_EQ(countBefore, owner->GetNumberOfAllocations());
    }
}

// Enough small blocks that the thread's cache refills from the heap and hands batches back, and its
// bytes raise the peak many times over: the counts stay exact, whichever thread frees.
TEST(MemoryManager, SmallBlockStatisticsStayExactThroughRefillsFlushesAndOtherThreads)
{
    BaseAllocator* owner = GetMemoryManager().GetAllocator(kMemFile);
    const size_t usedBefore = owner->GetAllocatedMemorySize();
    const size_t countBefore = owner->GetNumberOfAllocations();
    const size_t kBlocks = 5000;
    std::vector<void*> blocks;
    // Sizes run from 48 to 87 and repeat every 40 blocks. The 5000 blocks add up to 337,500 bytes,
    // more than five times the 64 KB by which the peak may lag.
    for (size_t i = 0; i < kBlocks; ++i)
        blocks.push_back(MallocWithLabel(48 + i % 40, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
    size_t bytes = 0;
    for (size_t i = 0; i < kBlocks; ++i)
        bytes += 48 + i % 40;
    EXPECT_EQ(countBefore + kBlocks, owner->GetNumberOfAllocations());
    EXPECT_EQ(usedBefore + bytes, owner->GetAllocatedMemorySize());
    // The peak lags a thread's growth by less than the step at which it raises it.
    EXPECT_LE(usedBefore + bytes, owner->GetPeakAllocatedMemorySize() + 64 * 1024);

    // Half freed by another thread, half here, in an order other than their allocation's.
    std::thread([&] {
        // Takes the even indices, 2500 of the 5000 blocks, and leaves the odd ones to the thread
        // that allocated them.
        for (size_t i = 0; i < kBlocks; i += 2)
            FreeWithLabel(blocks[i], kMemFile);
    }).join();
    EXPECT_EQ(countBefore + kBlocks / 2, owner->GetNumberOfAllocations());
    // Walks the odd indices down from 4999. After index 1 the unsigned subtraction wraps to a huge
    // value, which fails i < kBlocks and ends the loop; a test for i >= 0 would never end it.
    for (size_t i = kBlocks - 1; i < kBlocks; i -= 2)
        FreeWithLabel(blocks[i], kMemFile);
    EXPECT_EQ(countBefore, owner->GetNumberOfAllocations());
    EXPECT_EQ(usedBefore, owner->GetAllocatedMemorySize());
}

TEST(MemoryManager, BlocksFreedUnderAnotherLabelGoBackToTheirOwner)
{
    const MemoryLabel labels[] = {kMemBaseObject, kMemTexture, kMemTempJobAlloc, kMemNewDelete, kMemFile};
    for (MemoryLabel allocated : labels)
    {
        BaseAllocator* owner = GetMemoryManager().GetAllocator(allocated);
        const size_t usedBefore = owner->GetAllocatedMemorySize();
        void* block = MallocWithLabel(200, 16, allocated, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_TRUE(owner->Contains(block));
        // The label given is always one of another allocator: kMemFile for most blocks,
        // kMemBaseObject for the block that came from kMemFile itself. The owner must be found
        // from the address.
        FreeWithLabel(block, allocated == kMemFile ? kMemBaseObject : kMemFile);
        EXPECT_EQ(usedBefore, owner->GetAllocatedMemorySize()) << GetMemoryLabelName(allocated);
        if (allocated != kMemTempJobAlloc) // its Contains covers the whole block memory
        {
            EXPECT_FALSE(owner->Contains(block)) << GetMemoryLabelName(allocated);
        }
    }
}

TEST(MemoryManager, ReallocationUnderAnotherLabelMovesTheBytes)
{
    char* block = static_cast<char*>(MallocWithLabel(100, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
    for (int i = 0; i < 100; ++i)
        block[i] = char(i);
    char* moved =
        static_cast<char*>(ReallocWithLabel(block, 300, 16, kMemBaseObject, kAllocateOptionNone, __FILE__, __LINE__));
    // The label of the reallocation decides where the block goes, so it leaves the default heap
    // although its old owner could have grown it.
    EXPECT_EQ("ALLOC_GAMEOBJECT", OwnerName(moved));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(char(i), moved[i]);
    char* shrunk =
        static_cast<char*>(ReallocWithLabel(moved, 10, 16, kMemBaseObject, kAllocateOptionNone, __FILE__, __LINE__));
    // Shrinking from 300 to 10 bytes keeps the first ten; the last of them, index 9, still holds
    // the 9 written at the start.
    EXPECT_EQ(9, shrunk[9]);
    // Reallocating to size 0 returns null and ends the block's life, so no free follows.
    EXPECT_EQ(nullptr, ReallocWithLabel(shrunk, 0, 16, kMemBaseObject, kAllocateOptionNone, __FILE__, __LINE__));
}

TEST(MemoryManager, BlockFromBeforeInitializationIsFreedToTheFallbackHeap)
{
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    ASSERT_TRUE(GetMemoryManager().IsActive());
    ASSERT_TRUE(fallback->Contains(s_BlockFromBeforeInitialization));
    const size_t liveBefore = fallback->GetNumberOfAllocations();
    // kMemFile leads to another allocator by now, so the free succeeds only by looking up the
    // owner of the address.
    FreeWithLabel(s_BlockFromBeforeInitialization, kMemFile);
    EXPECT_EQ(liveBefore - 1, fallback->GetNumberOfAllocations());
    // A fallback-heap block again for a repeated run of the test.
    s_BlockFromBeforeInitialization = fallback->Allocate(48, 16);
}

TEST(MemoryManager, TempAllocOnAThreadWithoutStackUsesTempOverflow)
{
    std::string owner, reallocatedOwner;
    bool assigned = true;
    std::thread thread([&] {
        // Asked on the new thread itself, because the answer of the shared allocator object
        // depends on the calling thread.
        assigned = GetMemoryManager().GetAllocator(kMemTempAlloc)->IsAssigned();
        void* block = MallocWithLabel(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        owner = OwnerName(block);
        // Growing the block under the temporary label must also cope with the missing stack and
        // stay on the overflow heap.
        block = ReallocWithLabel(block, 5000, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        reallocatedOwner = OwnerName(block);
        FreeWithLabel(block, kMemTempAlloc);
        // Reports a failed free through the owner string, which then no longer matches the name
        // expected after the join.
        if (GetMemoryManager().GetAllocator(kMemDefault)->Contains(block))
            owner = "still allocated";
    });
    thread.join();
    EXPECT_FALSE(assigned);
    EXPECT_EQ("ALLOC_DEFAULT", owner);
    EXPECT_EQ("ALLOC_DEFAULT", reallocatedOwner);
}

TEST(MemoryManager, ThreadsGetTheirOwnTemporaryStack)
{
    size_t blockSize = 0, resized = 0;
    std::string owner, afterCleanup;
    std::thread thread([&] {
        InitializeMemoryForCurrentThread();
        void* block = MallocWithLabel(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        owner = OwnerName(block);
        // Freed before the resize below, which requires a stack that holds nothing.
        FreeWithLabel(block, kMemTempAlloc);
        // The cast relies on kMemTempAlloc being mapped to the per-thread allocator, which holds
        // while the manager is active. The pointer is good for this thread's stack until the
        // cleanup.
        StackAllocator* stack =
            static_cast<TLSAllocator<StackAllocator>*>(GetMemoryManager().GetAllocator(kMemTempAlloc))
                ->GetCurrentThreadAllocator();
        blockSize = stack->GetBlockSize();
        GetMemoryManager().SetTempAllocatorBlockSize(256 * 1024);
        // Read through the pointer taken before the resize: the stack object stays the same and
        // only its block changes.
        resized = stack->GetBlockSize();
        CleanupMemoryForCurrentThread();
        // After the cleanup the thread is back to having no stack, so the same request is now
        // served by the default heap.
        block = MallocWithLabel(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        afterCleanup = OwnerName(block);
        FreeWithLabel(block, kMemTempAlloc);
    });
    thread.join();
    EXPECT_EQ("ALLOC_TEMP_THREAD", owner);
    EXPECT_EQ(65536u, blockSize);
    EXPECT_EQ(262144u, resized);
    EXPECT_EQ("ALLOC_DEFAULT", afterCleanup);
}

TEST(MemoryManager, GlobalNewAndDeleteUseTheNewDeleteLabel)
{
    // An alignment of 64 is beyond what plain operator new promises, so the array below goes
    // through the overloads that take an alignment.
    struct alignas(64) Aligned
    {
        char bytes[64];
    };
    int* value = new int(7);
    Aligned* aligned = new Aligned[3];
    char* nothrow = new (std::nothrow) char[10];
    EXPECT_EQ("IOS new_delete", OwnerName(value));
    EXPECT_EQ("IOS new_delete", OwnerName(aligned));
    EXPECT_EQ("IOS new_delete", OwnerName(nothrow));
    EXPECT_TRUE(IsAligned(aligned, 64));
    delete value;
    delete[] aligned;
    delete[] nothrow;

    // A request for zero bytes must still give a pointer that is not null, and the allocator
    // reports at least 4 bytes for it.
    void* empty = ::operator new(0);
    EXPECT_GE(GetMemoryManager().GetAllocator(kMemNewDelete)->GetPtrSize(empty), 4u);
    ::operator delete(empty);
}

namespace
{
// The data member and virtual destructor give this base a size of its own, so the second base
// cannot start at the address of the whole object.
struct DeleteFirstBase
{
    virtual ~DeleteFirstBase() = default;
    long first = 1;
};
struct DeleteSecondBase
{
    virtual ~DeleteSecondBase() = default;
    long second = 2;
};
struct DeleteBoth : DeleteFirstBase, DeleteSecondBase
{
    // Counts through a pointer that the test sets after construction; it has to be set before the
    // object is destroyed.
    ~DeleteBoth() override { ++*destroyed; }
    int* destroyed = nullptr;
};
}

TEST(MemoryManager, DeleteThroughASecondaryBaseFreesTheWholeObject)
{
    int destroyed = 0;
    DeleteBoth* object = ORVEX_NEW(DeleteBoth, kMemUtility)();
    object->destroyed = &destroyed;
    DeleteSecondBase* base = object;
    // Makes sure the conversion really moved the pointer; with equal addresses the delete below
    // would prove nothing.
    ASSERT_NE(static_cast<void*>(base), static_cast<void*>(object));
    // The pointer given here points into the block, which an allocator would refuse as an invalid
    // address, so the start of the complete object has to be found before the memory is freed. The
    // virtual destructor makes the whole DeleteBoth be destroyed, once.
    ORVEX_DELETE(base, kMemUtility);
    EXPECT_EQ(1, destroyed);
}

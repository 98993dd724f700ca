#include "Runtime/Core/Kernel/Containers/ChainedAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

using kinovar::memory::ChainedAllocator;

TEST(ChainedAllocator, ReserveOpensExactFirstBlockThenDefaultSizedBlocks)
{
    ChainedAllocator chain(1024);
    chain.Reserve(0);
    EXPECT_EQ(nullptr, chain.GetFirstBlock());

    chain.Reserve(100);
    const ChainedAllocator::Block* first = chain.GetFirstBlock();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(100u, first->capacity);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first->begin) % 16);

    chain.Reserve(100);
    const ChainedAllocator::Block* second = chain.GetCurrentBlock();
    EXPECT_EQ(second, first->next);
    EXPECT_EQ(1024u, second->capacity);
    EXPECT_EQ(nullptr, second->next);

    // The next allocation is served from the reserved block.
    EXPECT_EQ(second->begin, chain.Allocate(100, 16));
}

TEST(ChainedAllocator, AllocationCountsTheWorstCaseAlignmentGap)
{
    ChainedAllocator chain(4096);
    char* first = static_cast<char*>(chain.Allocate(4081, 16)); // 4081 + 15 fits exactly
    EXPECT_EQ(chain.GetFirstBlock()->begin, first);

    chain.Reset();
    EXPECT_EQ(nullptr, chain.GetFirstBlock());
    void* large = chain.Allocate(4096, 16); // does not fit the first block with its gap
    EXPECT_EQ(4111u, chain.GetCurrentBlock()->capacity);
    EXPECT_EQ(chain.GetCurrentBlock()->begin, large);
    EXPECT_EQ(chain.GetFirstBlock()->next, chain.GetCurrentBlock());

    chain.Reset();
    char* a = static_cast<char*>(chain.Allocate(100, 4));
    char* b = static_cast<char*>(chain.Allocate(1, 4));
    char* c = static_cast<char*>(chain.Allocate(100, 4));
    EXPECT_EQ(100, b - a);
    EXPECT_EQ(104, c - a);
}

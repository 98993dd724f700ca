/*
 * Checks on one thread that a stale tag or head is refused and leaves the list as it was.
 */
#include "Runtime/Core/Kernel/Threads/TaggedList.h"

#include <gtest/gtest.h>

TEST(TaggedList, AddSucceedsOnlyUnderTheExpectedTag)
{
    TaggedList list;
    list.Init();
    AtomicNode a;
    AtomicNode b;
    EXPECT_TRUE(list.Add(&a, &a, 0));
    EXPECT_FALSE(list.Add(&b, &b, 1));
    EXPECT_EQ(&a, list.Peek());
    EXPECT_EQ(nullptr, a.Next());

    EXPECT_TRUE(list.Add(&b, &b, 0));
    EXPECT_EQ(&b, list.Peek());
    EXPECT_EQ(&a, b.Next());
}

TEST(TaggedList, TakeNeedsCurrentHeadAndTag)
{
    TaggedList list;
    AtomicNode a;
    AtomicNode b;
    list.Reset(&a, 6);
    // One stale half is enough to refuse: first the tag is wrong, then the head.
    EXPECT_EQ(nullptr, list.Take(&a, 4));
    EXPECT_EQ(nullptr, list.Take(&b, 6));
    EXPECT_EQ(&a, list.Load().node);

    EXPECT_EQ(&a, list.Take(&a, 6));
    EXPECT_EQ(nullptr, list.Peek());
    // Take moved the tag from 6 to 7, so an Add that still expects 6 would now fail.
    EXPECT_EQ(7u, list.Tag());

    list.Reset(&b, 7);
    EXPECT_EQ(&b, list.Clear(8));
    EXPECT_EQ((TaggedNodePointer{nullptr, 8}), list.Load());
}

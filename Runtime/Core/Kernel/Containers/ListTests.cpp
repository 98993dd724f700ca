#include "Runtime/Core/Kernel/Containers/List.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ListItem
{
    explicit ListItem(int v) : value(v), node(this) {}
    int value;
    ListNode<ListItem> node;
};

std::vector<int> ListValues(List<ListItem>& list)
{
    std::vector<int> values;
    for (ListItem& item : list)
        values.push_back(item.value);
    return values;
}
} // namespace

TEST(List, PushBackMovesANodeFromAnotherList)
{
    ListItem a(1), b(2), c(3);
    List<ListItem> first, second;
    first.PushBack(a.node);
    first.PushBack(b.node);
    first.PushBack(c.node);
    second.PushBack(c.node); // moves c: unlinked from first, appended to second
    second.PushBack(a.node);

    EXPECT_EQ(std::vector<int>({2}), ListValues(first));
    EXPECT_EQ(std::vector<int>({3, 1}), ListValues(second));

    second.PushBack(c.node); // already last but one: becomes last
    EXPECT_EQ(std::vector<int>({1, 3}), ListValues(second));

    List<ListItem>::PushBack(second.GetRoot(), second.GetRoot()); // the root into itself: nothing
    EXPECT_EQ(2u, second.CountSlow());
}

TEST(List, UnlinkedNodesHaveNullLinksAndDestructionUnlinks)
{
    List<ListItem> list;
    ListItem a(1);
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_EQ(nullptr, a.node.GetPrev());
    {
        ListItem b(2);
        list.PushBack(a.node);
        list.PushBack(b.node);
        EXPECT_TRUE(b.node.IsInList());
    }
    EXPECT_EQ(std::vector<int>({1}), ListValues(list));
    a.node.RemoveFromList();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, a.node.GetNext());
}

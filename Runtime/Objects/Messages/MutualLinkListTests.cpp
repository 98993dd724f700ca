#include "Runtime/Objects/Messages/MutualLinkList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace MutualLinkListTests
{
// Stand-ins for the objects holding the lists: only compared, never used.
Object* Tag(int i)
{
    return reinterpret_cast<Object*>(static_cast<std::uintptr_t>(0x1000 + 16 * i));
}

std::multiset<Object*> Partners(const MutualLinkList& list)
{
    std::multiset<Object*> partners;
    for (int i = 0; i < list.Count(); ++i)
        partners.insert(list.GetPartnerObject(i));
    return partners;
}
} // namespace MutualLinkListTests

using namespace MutualLinkListTests;

TEST(MutualLinkList, EachSideDropsItsLinksFromEveryPartnerWhenItGoes)
{
    MutualLinkList hub(Tag(0));
    auto b = std::make_unique<MutualLinkList>(Tag(1));
    auto c = std::make_unique<MutualLinkList>(Tag(2));
    auto d = std::make_unique<MutualLinkList>(Tag(3));
    MutualLinkList::Link(hub, *b);
    MutualLinkList::Link(hub, *c);
    MutualLinkList::Link(*c, hub); // twice between the same two
    MutualLinkList::Link(hub, *d);
    MutualLinkList::Link(*b, *d);
    EXPECT_EQ((std::multiset<Object*>{Tag(1), Tag(2), Tag(2), Tag(3)}), Partners(hub));

    // Each removal moves the hub's last entry into the gap; the moved links' twins must follow, or
    // the next removal takes the wrong entry.
    b.reset();
    EXPECT_EQ((std::multiset<Object*>{Tag(2), Tag(2), Tag(3)}), Partners(hub));
    EXPECT_EQ((std::multiset<Object*>{Tag(0)}), Partners(*d));
    c.reset();
    EXPECT_EQ((std::multiset<Object*>{Tag(3)}), Partners(hub));
    MutualLinkList::Clear(*d);
    EXPECT_EQ(0, hub.Count());
    EXPECT_EQ(0, d->Count());
}

TEST(MutualLinkList, ASingleLinkHolderFollowsItsOneOwner)
{
    MutualLinkList first(Tag(0));
    MutualLinkList second(Tag(1));
    MutualLinkList other(Tag(2));
    MutualLinkList::Link(first, other);
    SingleLink holder(Tag(3));
    SingleLink neighbour(Tag(4));
    holder.Set(first);
    neighbour.Set(first);
    EXPECT_EQ(1, holder.GetIndex());
    EXPECT_EQ(2, neighbour.GetIndex());

    // Moving to another list unlinks it from the first, whose last entry (the neighbour) moves.
    holder.Set(second);
    EXPECT_EQ(&second, holder.GetOwner());
    EXPECT_EQ(0, holder.GetIndex());
    EXPECT_EQ(1, neighbour.GetIndex());
    EXPECT_EQ((std::multiset<Object*>{Tag(2), Tag(4)}), Partners(first));
    EXPECT_EQ(Tag(3), second.GetPartnerObject(0));

    // The owner's clear unlinks the holder; clearing the holder then does nothing.
    MutualLinkList::Clear(second);
    EXPECT_FALSE(holder.IsLinked());
    EXPECT_EQ(-1, holder.GetIndex());
    holder.Clear();
    neighbour.Clear();
    EXPECT_EQ((std::multiset<Object*>{Tag(2)}), Partners(first));
}

TEST(MutualLinkList, PartnersMayUnlinkWhileEachIsVisited)
{
    MutualLinkList list(Tag(0));
    std::vector<std::unique_ptr<SingleLink>> holders;
    for (int i = 1; i <= 5; ++i)
    {
        holders.push_back(std::make_unique<SingleLink>(Tag(i)));
        holders.back()->Set(list);
    }
    // Visiting 5 unlinks itself and 1 (4 moves into 1's place); the walk goes on below both the
    // position visited and the count, to 3, which unlinks everyone left.
    std::vector<Object*> visited;
    MutualLinkList::ForEachPartnerFromLast(list, [&](Object* partner) {
        visited.push_back(partner);
        if (partner == Tag(5))
        {
            holders[4]->Clear();
            holders[0]->Clear();
        }
        else if (partner == Tag(3))
        {
            holders[1]->Clear();
            holders[3]->Clear();
            holders[2]->Clear();
        }
    });
    EXPECT_EQ((std::vector<Object*>{Tag(5), Tag(3)}), visited);
    EXPECT_EQ(0, list.Count());
}

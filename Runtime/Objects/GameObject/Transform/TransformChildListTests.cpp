#include "Runtime/Objects/GameObject/Transform/TransformChildList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace TransformChildListTests
{
Transform* Child(std::uintptr_t n)
{
    return reinterpret_cast<Transform*>(n * 16);
}

std::vector<Transform*> Items(const TransformChildList& list)
{
    return std::vector<Transform*>(list.begin(), list.end());
}
} // namespace TransformChildListTests

// Every way a children list changes, at random, against a plain vector: the order, the ends and
// the indices stay the same however much room the front gathers and gives back.
TEST(TransformChildList, KeepsSiblingOrderThroughChangesAtEitherEndAndInTheMiddle)
{
    using namespace TransformChildListTests;
    std::mt19937 random(7);
    TransformChildList list(kMemBaseObject);
    std::vector<Transform*> model;
    std::uintptr_t next = 1;
    for (int step = 0; step < 20000; ++step)
    {
        const int operation = int(random() % 7);
        const size_t place = model.empty() ? 0 : random() % model.size();
        const UInt32 version = list.version();
        const size_t sizeBefore = model.size();
        switch (operation)
        {
            case 0:
            case 1:
                list.push_back(Child(next));
                model.push_back(Child(next++));
                break;
            case 2:
                list.insert(list.begin(), Child(next));
                model.insert(model.begin(), Child(next++));
                break;
            case 3:
                list.insert(list.begin() + place, Child(next));
                model.insert(model.begin() + long(place), Child(next++));
                break;
            case 4:
                if (!model.empty())
                {
                    list.erase(list.begin());
                    model.erase(model.begin());
                }
                break;
            case 5:
                if (!model.empty())
                {
                    list.erase(list.begin() + place);
                    model.erase(model.begin() + long(place));
                }
                break;
            default:
                if (!model.empty())
                {
                    list.erase(list.end() - 1);
                    model.pop_back();
                }
                break;
        }
        // Every change gives the list a new version (what a kept walk below a transform checks).
        if (model.size() != sizeBefore)
        {
            ASSERT_NE(version, list.version()) << step;
        }
        ASSERT_EQ(model.size(), list.size()) << step;
        ASSERT_EQ(model.empty(), list.empty());
        if (!model.empty())
        {
            ASSERT_EQ(model.back(), list.back());
            ASSERT_EQ(model[place % model.size()], list[place % model.size()]);
        }
    }
    EXPECT_EQ(model, Items(list));

    // Emptied from the front one child at a time, then kept in part and refilled.
    for (size_t i = 0; i < 100; ++i)
        list.push_back(Child(next++));
    const std::vector<Transform*> all = Items(list);
    while (list.size() > 10)
        list.erase(list.begin());
    EXPECT_EQ(std::vector<Transform*>(all.end() - 10, all.end()), Items(list));
    list.resize(3);
    list.insert(list.begin(), Child(1));
    EXPECT_EQ((std::vector<Transform*>{Child(1), all[all.size() - 10], all[all.size() - 9], all[all.size() - 8]}),
              Items(list));
    list.clear();
    EXPECT_TRUE(list.empty());

    // A list made where another one was does not start with its version, nor does a replaced entry
    // keep it.
    const UInt32 cleared = list.version();
    TransformChildList other(kMemBaseObject);
    EXPECT_NE(cleared, other.version());
    other.push_back(Child(1));
    const UInt32 filled = other.version();
    other.set(0, Child(2));
    EXPECT_NE(filled, other.version());
    EXPECT_EQ(Child(2), other[0]);
}

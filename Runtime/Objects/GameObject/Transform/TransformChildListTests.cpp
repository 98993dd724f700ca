#include "Runtime/Objects/GameObject/Transform/TransformChildList.h"

#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace TransformChildListTests
{
// Transforms that only stand in a list (no father, no game object).
class LooseTransforms
{
public:
    explicit LooseTransforms(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            m_Transforms.push_back(
                static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault)));
    }
    ~LooseTransforms()
    {
        for (Transform* transform : m_Transforms)
            DestroySingleObject(transform);
    }
    Transform* operator[](size_t index) const { return m_Transforms[index]; }
    size_t size() const { return m_Transforms.size(); }

private:
    std::vector<Transform*> m_Transforms;
};

std::vector<Transform*> Forward(const TransformChildList& list)
{
    return std::vector<Transform*>(list.begin(), list.end());
}

std::vector<Transform*> Backward(const TransformChildList& list)
{
    return std::vector<Transform*>(list.rbegin(), list.rend());
}
} // namespace TransformChildListTests

// Every way a children list changes, at random, against a plain vector: the order, the ends, the
// indices of children and the children at indices stay the same however the gaps gather, are
// filled and are closed, with lookups by index between the changes or none for a while.
TEST(TransformChildList, KeepsSiblingOrderAndIndicesThroughChangesAnywhere)
{
    using namespace TransformChildListTests;
    const LooseTransforms transforms(600);
    std::mt19937 random(7);
    TransformChildList list(kMemBaseObject);
    std::vector<Transform*> model;
    std::vector<Transform*> unlisted;
    for (size_t i = 0; i < transforms.size(); ++i)
        unlisted.push_back(transforms[i]);
    for (int step = 0; step < 30000; ++step)
    {
        const int operation = int(random() % 8);
        const size_t place = model.empty() ? 0 : random() % model.size();
        const UInt32 version = list.version();
        const size_t sizeBefore = model.size();
        // Long runs of changes without a lookup by index, and runs with one after every change.
        const bool lookUp = (step / 500) % 2 == 0;
        if ((operation <= 2 || model.empty()) && !unlisted.empty())
        {
            Transform* child = unlisted.back();
            unlisted.pop_back();
            const size_t at = operation == 0 ? 0 : operation == 1 ? place : model.size();
            list.insert(at, child);
            model.insert(model.begin() + long(at), child);
        }
        else if (!model.empty())
        {
            // From the front, the back or anywhere.
            const size_t at = operation == 3 ? 0 : operation == 4 ? model.size() - 1 : place;
            Transform* child = model[at];
            ASSERT_TRUE(list.erase(child));
            EXPECT_FALSE(list.erase(child));
            model.erase(model.begin() + long(at));
            unlisted.push_back(child);
        }
        // Every change gives the list a new version (what a kept walk below a transform checks).
        if (model.size() != sizeBefore)
        {
            ASSERT_NE(version, list.version()) << step;
        }
        ASSERT_EQ(model.size(), list.size()) << step;
        ASSERT_EQ(model.empty(), list.empty());
        if (model.empty() || !lookUp)
            continue;
        ASSERT_EQ(model.back(), list.back()) << step;
        const size_t probe = random() % model.size();
        ASSERT_EQ(model[probe], list[probe]) << step;
        ASSERT_EQ(int(probe), list.IndexOf(model[probe])) << step;
    }
    EXPECT_EQ(model, Forward(list));
    std::reverse(model.begin(), model.end());
    EXPECT_EQ(model, Backward(list));
    for (Transform* child : unlisted)
        EXPECT_EQ(-1, list.IndexOf(child));

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Forward(list).empty());

    // A list made where another one was does not start with its version, nor does a replaced entry
    // keep it.
    const UInt32 cleared = list.version();
    TransformChildList other(kMemBaseObject);
    EXPECT_NE(cleared, other.version());
    other.push_back(transforms[0]);
    const UInt32 filled = other.version();
    EXPECT_TRUE(other.replace(transforms[0], transforms[1]));
    EXPECT_NE(filled, other.version());
    EXPECT_EQ(transforms[1], other[0]);
}

// Data read but not yet repaired may list one child under two fathers: the place it keeps is the
// last list's, and the other list finds it by a search.
TEST(TransformChildList, AChildListedTwiceIsFoundInBothLists)
{
    using namespace TransformChildListTests;
    const LooseTransforms transforms(40);
    TransformChildList first(kMemBaseObject);
    TransformChildList second(kMemBaseObject);
    for (size_t i = 0; i < 20; ++i)
        first.push_back(transforms[i]);
    for (size_t i = 20; i < 40; ++i)
        second.push_back(transforms[i]);
    second.insert(3, transforms[10]);
    EXPECT_EQ(10, first.IndexOf(transforms[10]));
    EXPECT_EQ(3, second.IndexOf(transforms[10]));
    ASSERT_TRUE(first.erase(transforms[10]));
    EXPECT_EQ(-1, first.IndexOf(transforms[10]));
    EXPECT_EQ(3, second.IndexOf(transforms[10]));
    EXPECT_TRUE(second.replace(transforms[10], transforms[0]));
    EXPECT_EQ(3, second.IndexOf(transforms[0]));
    EXPECT_EQ(0, first.IndexOf(transforms[0]));
    EXPECT_EQ(21u, second.size());
}

#include "Runtime/Objects/Transform/Transform.h"

#include <gtest/gtest.h>

namespace
{
Transform* NewTransform()
{
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    transform->InitializeDefaults();
    return transform;
}
} // namespace

TEST(Transform, ScaleClassFollowsTheLocalScale)
{
    struct Case
    {
        float x, y, z;
        int scaleClass;
    };
    const Case cases[] = {
        {1.0F, 1.0F, 1.0F, 0},      {1.00005F, 1.00005F, 1.00005F, 0}, {2.0F, 2.0F, 2.0F, 1},
        {-2.0F, -2.0F, -2.0F, 6},   {1.0F, 2.0F, 1.0F, 2},             {-1.0F, 2.0F, 1.0F, 6},
        {-1.0F, -2.0F, 1.0F, 2},    {1.0F, 1.0F, 1.001F, 2},
    };
    Transform* transform = NewTransform();
    EXPECT_EQ(Transform::kValuesChanged, transform->GetPendingChanges());
    for (const Case& c : cases)
    {
        transform->SetLocalValues(Quaternionf::identity, Vector3f::zero, Vector3f(c.x, c.y, c.z));
        EXPECT_EQ(c.scaleClass, transform->GetScaleClass()) << c.x << " " << c.y << " " << c.z;
    }
    DestroySingleObject(transform);
}

TEST(Transform, ParentingKeepsFatherAndChildrenInStepAndRefusesCycles)
{
    Transform* root = NewTransform();
    Transform* middle = NewTransform();
    Transform* leaf = NewTransform();
    middle->SetParent(root);
    leaf->SetParent(middle);
    root->SetParent(leaf);
    EXPECT_EQ(nullptr, root->GetParent());
    middle->SetParent(middle);
    EXPECT_EQ(root, middle->GetParent());

    leaf->SetParent(root);
    EXPECT_EQ(0, middle->GetChildCount());
    ASSERT_EQ(2, root->GetChildCount());
    EXPECT_EQ(leaf, &root->GetChild(1));

    // A destroyed transform leaves its father and lets its children go.
    DestroySingleObject(root);
    EXPECT_EQ(nullptr, middle->GetParent());
    EXPECT_EQ(nullptr, leaf->GetParent());
    DestroySingleObject(middle);
    DestroySingleObject(leaf);
}

/*
 * Checks transforms on their own, without game objects or scenes: how the scale is classified, how
 * parenting keeps both link halves in step, and what the serialized form looks like. The
 * serialization tests compare a textual type tree and the exact bytes written, then read those
 * bytes back in both byte orders. Each test creates its transforms through NewTransform and
 * destroys them itself, so no state passes between tests.
 */
#include "Runtime/Objects/Transform/Transform.h"

#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// InitializeDefaults is called explicitly so that each test starts from identity rotation, zero
// position and unit scale. The caller must destroy the result.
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
    // The cases sit on both sides of the 1e-4 tolerance: 1.00005 is off by 0.00005 and still
    // counts as unit scale, while 1.001 on one axis is off by 0.001 and makes the scale
    // non-uniform.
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
    // The root would land below its own grandchild, so the call must leave the links as they are.
    // The self-parenting call further down is the shortest form of the same loop.
    root->SetParent(leaf);
    EXPECT_EQ(nullptr, root->GetParent());
    middle->SetParent(middle);
    EXPECT_EQ(root, middle->GetParent());

    leaf->SetParent(root);
    EXPECT_EQ(0, middle->GetChildCount());
    // The count is asserted because the next line indexes the second child. The moved leaf comes
    // after middle, as SetParent appends.
    ASSERT_EQ(2, root->GetChildCount());
    EXPECT_EQ(leaf, &root->GetChild(1));

    // A destroyed transform leaves its father and lets its children go.
    DestroySingleObject(root);
    // The fathers must be null by now, or destroying middle and leaf would reach into the
    // destroyed root's children list.
    EXPECT_EQ(nullptr, middle->GetParent());
    EXPECT_EQ(nullptr, leaf->GetParent());
    DestroySingleObject(middle);
    DestroySingleObject(leaf);
}

TEST(TransformSerialization, TypeTreeListsTheLocalValuesThenTheHierarchyUnlessLinksAreIgnored)
{
    Transform* transform = NewTransform();
    TypeTree tree;
    BuildObjectTypeTree(*transform, tree);
    // Both expectations share this part, since ignoring links drops only the game object, the
    // children and the father.
    const std::string localValues = " m_LocalRotation Quaternionf 0x200800\n"
                                    "  x float 0x200800\n  y float 0x200800\n  z float 0x200800\n  w float 0x200800\n"
                                    " m_LocalPosition Vector3f 0x200800\n"
                                    "  x float 0x200800\n  y float 0x200800\n  z float 0x200800\n"
                                    " m_LocalScale Vector3f 0x200800\n"
                                    "  x float 0x200800\n  y float 0x200800\n  z float 0x200800\n";
    EXPECT_EQ("Base Transform\n"
              " m_GameObject PPtr<GameObject> 0x10041\n  m_FileID int 0x10041\n  m_PathID SInt64 0x10041\n" +
                  localValues +
                  " m_Children vector 0x10041\n  Array Array 0x10041\n   size int 0x10041\n"
                  "   data PPtr<Transform> 0x10041\n    m_FileID int 0x10041\n    m_PathID SInt64 0x10041\n"
                  " m_Father PPtr<Transform> 0x10001\n  m_FileID int 0x10001\n  m_PathID SInt64 0x10001\n",
              DescribeTypeTree(tree));
    // Building into the same tree again also checks that the earlier content is replaced rather
    // than extended.
    BuildObjectTypeTree(*transform, tree, kIgnoreObjectLinks);
    EXPECT_EQ("Base Transform\n" + localValues, DescribeTypeTree(tree));
    DestroySingleObject(transform);
}

TEST(TransformSerialization, BinaryFormIsTheTenValuesThenChildrenAndFather)
{
    Transform* father = NewTransform();
    Transform* transform = NewTransform();
    Transform* firstChild = NewTransform();
    Transform* secondChild = NewTransform();
    transform->SetParent(father);
    firstChild->SetParent(transform);
    secondChild->SetParent(transform);
    // The scale of 2 belongs to class 1, unlike the default class 0 of a fresh copy, so a read
    // that failed to recompute the class would show.
    transform->SetLocalValues(Quaternionf(0.0F, 0.0F, 0.0F, 1.0F), Vector3f(1.0F, 2.0F, 3.0F), Vector3f(2.0F, 2.0F, 2.0F));

    StoredBytes values;
    values.Value(0.0F).Value(0.0F).Value(0.0F).Value(1.0F).Value(1.0F).Value(2.0F).Value(3.0F);
    values.Value(2.0F).Value(2.0F).Value(2.0F);
    // The null game object reference comes first because the base class transfers before the local
    // values. By the types in the tree a reference takes 12 bytes, so the whole is 12 + 40 + 4 +
    // 24 + 12 = 92 bytes.
    std::vector<UInt8> expected = StoredBytes().Reference(0).Bytes();
    expected.insert(expected.end(), values.Bytes().begin(), values.Bytes().end());
    const std::vector<UInt8> hierarchy = StoredBytes()
                                             .Int32(2)
                                             .Reference(firstChild->GetInstanceID())
                                             .Reference(secondChild->GetInstanceID())
                                             .Reference(father->GetInstanceID())
                                             .Bytes();
    expected.insert(expected.end(), hierarchy.begin(), hierarchy.end());
    const std::vector<UInt8> written = WriteObjectBytes(*transform);
    EXPECT_EQ(expected, written);

    // Its data holds no children and a null father, which the loop below uses to empty the copy's
    // links.
    Transform* loneTransform = NewTransform();
    const std::vector<UInt8> lone = WriteObjectBytes(*loneTransform);
    DestroySingleObject(loneTransform);

    // A read restores the links and recomputes the scale class; big-endian data reads the same.
    for (bool swapped : {false, true})
    {
        Transform* copy = NewTransform();
        std::vector<UInt8> bytes = written;
        if (swapped)
        {
            // Reversing each 4-byte word turns the data into the other byte order, which works
            // because the values and the child count are all 4 bytes wide.
            for (size_t offset = 0; offset + 4 <= bytes.size(); offset += 4)
                std::reverse(bytes.begin() + offset, bytes.begin() + offset + 4);
        }
        // Swapping 4-byte words also swaps the halves of each 8-byte path ID, which are 0 here.
        EXPECT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes, kNoTransferInstructionFlags, swapped));
        EXPECT_EQ(Vector3f(1.0F, 2.0F, 3.0F), copy->GetLocalPosition()) << swapped;
        EXPECT_EQ(Vector3f(2.0F, 2.0F, 2.0F), copy->GetLocalScale());
        EXPECT_EQ(1, copy->GetScaleClass());
        // Stops here on a wrong count, before GetChild is asked for entries that may not exist.
        ASSERT_EQ(2, copy->GetChildCount());
        EXPECT_EQ(firstChild, &copy->GetChild(0));
        EXPECT_EQ(secondChild, &copy->GetChild(1));
        EXPECT_EQ(father, copy->GetParent());
        // The copy only claims the links: reading a lone transform's data drops them again, so that
        // destroying the copy leaves the others' links alone.
        ReadObjectBytes(*copy, lone);
        // With the list still filled, destroying the copy would set the father of both children to
        // null, although they belong to the original transform.
        EXPECT_EQ(0, copy->GetChildCount());
        DestroySingleObject(copy);
    }
    DestroySingleObject(secondChild);
    DestroySingleObject(firstChild);
    DestroySingleObject(transform);
    DestroySingleObject(father);
}

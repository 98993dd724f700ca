/*
 * Checks the two corner orders against each other, the three box transforms against one another,
 * and the box built from a list of entries. The empty box gets its own checks, because its
 * infinite limits must survive a transform and an empty list.
 */
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

TEST(AABBUtility, CornerOrders)
{
    // Spans (0, 0, 0) to (2, 4, 6), so a coordinate tells which side was picked: index 3 has bits
    // 0 and 1 set and gives (2, 4, 0).
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f centred[8], minMax[8];
    GetAABBCorners(box, centred);
    GetMinMaxAABBCorners(box.ToMinMaxAABB(), minMax);
    EXPECT_EQ(Vector3f(0, 0, 0), centred[0]);
    EXPECT_EQ(Vector3f(2, 4, 0), centred[3]);
    EXPECT_EQ(Vector3f(0, 4, 6), centred[6]);
    EXPECT_EQ(Vector3f(2, 4, 6), centred[7]);
    // The same points; corners 2/3 and 6/7 trade places.
    const int minMaxIndexOf[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(centred[i], minMax[minMaxIndexOf[i]]) << i;
}

TEST(AABBUtility, TransformsAgree)
{
    Matrix4x4f m;
    // The rotation and the negative z scale give matrix elements of both signs, so the fast path
    // agrees only if it takes absolute values.
    m.SetTRS(Vector3f(3, -1, 2), Normalize(Quaternionf(0.3F, -0.2F, 0.6F, 0.7F)), Vector3f(2, 0.5F, -1));
    const AABB box(Vector3f(1, 0, -1), Vector3f(0.5F, 2, 1));

    AABB fast, slow;
    TransformAABB(box, m, fast);
    TransformAABBSlow(box, m, slow);
    // The two paths round differently, hence a tolerance instead of equality.
    EXPECT_TRUE(CompareApproximately(fast.m_Center, slow.m_Center, 1e-5F));
    EXPECT_TRUE(CompareApproximately(fast.m_Extent, slow.m_Extent, 1e-5F));

    MinMaxAABB minMax;
    TransformMinMaxAABB(box.ToMinMaxAABB(), m, minMax);
    EXPECT_TRUE(CompareApproximately(slow.GetMin(), minMax.m_Min, 1e-5F));
    EXPECT_TRUE(CompareApproximately(slow.GetMax(), minMax.m_Max, 1e-5F));

    // An empty box stays empty instead of turning into NaNs.
    TransformMinMaxAABB(MinMaxAABB(), m, minMax);
    EXPECT_EQ(Vector3f::infinity, minMax.m_Min);
    EXPECT_EQ(-Vector3f::infinity, minMax.m_Max);
}

TEST(AABBUtility, BoxOfEntries)
{
    // Starts as a valid box so that a result left over from before the call would be noticed.
    MinMaxAABB out(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    // With a count of 0 the null pointer is never read. The entry type is spelled out because it
    // cannot be deduced from nullptr.
    MinMaxAABBOfEntries<MinMaxAABB>(nullptr, 0, out);
    EXPECT_FALSE(out.IsValid());
    EXPECT_EQ(Vector3f::infinity, out.m_Min);

    const MinMaxAABB entries[] = {MinMaxAABB(Vector3f(0, 5, 0), Vector3f(1, 6, 1)),
                                  MinMaxAABB(Vector3f(-3, 1, 2), Vector3f(-2, 2, 7))};
    MinMaxAABBOfEntries(entries, 2, out);
    // Both limits mix the entries: min takes x and y from the second and z from the first, max the
    // reverse.
    EXPECT_EQ(Vector3f(-3, 1, 0), out.m_Min);
    EXPECT_EQ(Vector3f(1, 6, 7), out.m_Max);
}

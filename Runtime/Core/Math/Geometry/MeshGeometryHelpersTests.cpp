/*
 * Checks the mesh geometry helpers on small inputs whose results can be worked out by hand:
 * barycentric weights, strips turned into lists and vertex welding. The table-driven tests loop
 * over rows and name the current one with SCOPED_TRACE, so a failure tells which row broke. The
 * strip and weld tests also look at what has to stay untouched: guard values behind the output,
 * and the arrays and indices after a refused weld.
 */
#include "Runtime/Core/Math/Geometry/MeshGeometryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Compares weight by weight, so a failure names the corner that is off; the default tolerance
// leaves room for float rounding.
void ExpectWeights(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-6F)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST(TriangleBarycentricCoordinates, CornersCentroidAndOutsidePoints)
{
    const Vector3f a(1, 2, 3), b(4, -1, 2), c(0, 5, -2);
    ExpectWeights(Vector3f(1, 0, 0), TriangleBarycentricCoordinates(a, b, c, a));
    ExpectWeights(Vector3f(0, 1, 0), TriangleBarycentricCoordinates(a, b, c, b));
    ExpectWeights(Vector3f(0, 0, 1), TriangleBarycentricCoordinates(a, b, c, c));
    const Vector3f centroid((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
    ExpectWeights(Vector3f(1.0F / 3, 1.0F / 3, 1.0F / 3), TriangleBarycentricCoordinates(a, b, c, centroid));

    // Mirroring the centroid through a gives 2 * (1, 0, 0) - (1/3, 1/3, 1/3) = (5/3, -1/3, -1/3),
    // since the weights are affine in the point: two are negative and the sum is still 1.
    const Vector3f outside = TriangleBarycentricCoordinates(a, b, c, a + (a - centroid));
    EXPECT_LT(std::min({outside.x, outside.y, outside.z}), 0.0F);
    EXPECT_NEAR(1.0F, outside.x + outside.y + outside.z, 1e-5F);
}

TEST(TriangleBarycentricCoordinates, ThePointIsProjectedAlongTheAxisTheNormalLeansOnMost)
{
    struct Case
    {
        const char* name;
        // The points lie off their triangles along the dropped axis, so a wrong choice of axis
        // shows. In the tie of x and y, dropping y instead would read x = 9 and give wB = 9 where
        // 0 is expected.
        Vector3f a, b, c, point, expected;
    } cases[] = {
        // Corners sharing x: the normal lies along x, which is dropped, so x of the point is ignored.
        {"normal along x", {5, 0, 0}, {5, 1, 0}, {5, 0, 1}, {-40, 0.25F, 0.25F}, {0.5F, 0.25F, 0.25F}},
        // |n.x| = |n.y| > |n.z|: x is dropped (ties go to x).
        {"tie of x and y", {0, 0, 0}, {1, -1, 0}, {0, 0, 1}, {9, 0, 0.5F}, {0.5F, 0, 0.5F}},
        // |n.y| = |n.z| > |n.x|: y is dropped (ties go to y before z).
        {"tie of y and z", {0, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0.5F, 7, 0}, {0.5F, 0.5F, 0}},
        {"normal along z", {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {0.5F, 0.5F, -3}, {0.5F, 0.25F, 0.25F}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ExpectWeights(test.expected, TriangleBarycentricCoordinates(test.a, test.b, test.c, test.point));
    }
}

TEST(TriangleBarycentricCoordinates, DegenerateTrianglesGiveFiniteWeightsThatSumToOne)
{
    struct Case
    {
        const char* name;
        // In the first row b lies right under the point yet gets weight 0, because only the ends
        // of the longest edge are weighed. A point past the end of that edge is clamped to the
        // corner there. When a and b coincide, the edges b-c and c-a are equally long, and the
        // expected weights settle the tie for b-c.
        Vector3f a, b, c, point, expected;
    } cases[] = {
        // The longest edge runs from c to a: the point halfway weighs both equally.
        {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 5, 0}, {0.5F, 0, 0.5F}},
        {"collinear, point beyond an end", {0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {9, 0, 0}, {0, 0, 1}},
        {"two corners coincide", {0, 0, 0}, {0, 0, 0}, {0, 4, 0}, {0, 1, 0}, {0, 0.75F, 0.25F}},
        {"all corners coincide", {3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}, {1, 0, 0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Vector3f weights = TriangleBarycentricCoordinates(test.a, test.b, test.c, test.point);
        ASSERT_TRUE(std::isfinite(weights.x) && std::isfinite(weights.y) && std::isfinite(weights.z));
        ExpectWeights(test.expected, weights);
    }
    // A triangle so thin that the reciprocal of its area overflows counts as degenerate too.
    const Vector3f thin = TriangleBarycentricCoordinates({0, 0, 0}, {1e-20F, 0, 0}, {0, 1e-20F, 0}, {0, 0, 0});
    // Twice the area is 1e-20 * 1e-20 = 1e-40, and its reciprocal 1e40 lies above the largest
    // float, about 3.4e38.
    EXPECT_TRUE(std::isfinite(thin.x) && std::isfinite(thin.y) && std::isfinite(thin.z));
}

// In {0, 1, 2, 2, 3, 4} positions 1 and 2 repeat an index and are skipped. Position 3 is (2, 3,
// 4); it is odd, so it comes out as (3, 2, 4), although it is only the second triangle written.
TEST(StripToTriangleList, KeepsWindingAndSkipsDegeneratePositions)
{
    struct Case
    {
        std::vector<UInt16> strip;
        int count; // -1: the strip's size
        std::vector<UInt16> expected;
    } cases[] = {
        {{0, 1, 2, 3}, -1, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, -1, {0, 1, 2, 3, 2, 4}},
        {{5, 5, 5}, -1, {}},
        {{0, 1, 2}, 2, {}},
        {{0, 1, 2}, 1, {}},
        {{0, 1, 2}, 0, {}},
        {{0, 1, 2}, -5, {}},
        {{7, 8, 9, 7, 8}, -1, {7, 8, 9, 9, 8, 7, 9, 7, 8}},
    };
    for (const Case& test : cases)
    {
        // Only -1 is replaced by the strip's size, so the negative count under test has to be
        // another value, here -5.
        const int count = test.count == -1 ? int(test.strip.size()) : test.count;
        SCOPED_TRACE(::testing::Message() << "strip of " << test.strip.size() << ", count " << count);
        const int triangles = CountStripTriangles(test.strip.data(), count);
        // The output buffer is sized from the expected list, so a wrong count must end the test
        // here, before the fill could write past the buffer.
        ASSERT_EQ(test.expected.size(), size_t(3 * triangles));
        // Guard values after the room made: nothing is written beyond it.
        std::vector<UInt16> out(test.expected.size() + 2, 0xBEEF);
        StripToTriangleList(test.strip.data(), count, out.data());
        EXPECT_EQ(test.expected, std::vector<UInt16>(out.begin(), out.end() - 2));
        // Both guards exist even when no triangle is expected, as out then holds nothing but these
        // two elements.
        EXPECT_EQ(0xBEEF, out[out.size() - 2]);
        EXPECT_EQ(0xBEEF, out[out.size() - 1]);
    }
}

// Vertex 2 repeats vertex 0, so it maps to 0 and vertex 3 moves down to slot 2. That makes remap
// {0, 1, 0, 2}, and the indices {0, 1, 3, 2, 3, 1} become {0, 1, 2, 0, 2, 1}.
TEST(WeldVertices, MergesEqualPositionsAndRewritesIndices)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0)})
        positions.push_back(p);
    UInt16 indices[] = {0, 1, 3, 2, 3, 1};
    dynamic_array<int> remap(kMemTempAlloc);
    ASSERT_TRUE(WeldVertices(positions, nullptr, indices, 6, remap));
    ASSERT_EQ(3u, positions.size());
    EXPECT_EQ(Vector3f(0, 1, 0), positions[2]);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 2}), std::vector<int>(remap.begin(), remap.end()));
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 0, 2, 1}), std::vector<UInt16>(indices, indices + 6));

    // Nothing to merge: false, nothing changed.
    UInt16 again[] = {0, 1, 2};
    EXPECT_FALSE(WeldVertices(positions, nullptr, again, 3, remap));
    EXPECT_EQ(3u, positions.size());
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2}), std::vector<UInt16>(again, again + 3));

    // An index naming no vertex: refused, nothing changed.
    positions.push_back(Vector3f(0, 0, 0));
    // Vertex 3 now repeats vertex 0, so there would be something to merge, but index 9 is beyond
    // the four vertices. The refusal has to come before the first write, or the arrays would be
    // left half welded.
    UInt16 broken[] = {0, 3, 9};
    EXPECT_FALSE(WeldVertices(positions, nullptr, broken, 3, remap));
    EXPECT_EQ(4u, positions.size());
    EXPECT_EQ(9, broken[2]);
}

TEST(WeldVertices, AttributesMustMatchWithinTheirTolerance)
{
    struct Case
    {
        float difference;
        SInt32 key;
        bool merged;
    } cases[] = {
        {0.0F, 3, true},
        {0.0000005F, 3, true},
        {0.00001F, 3, false},
        {0.0F, 4, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(::testing::Message() << "difference " << test.difference << ", key " << test.key);
        // Both positions are the same, which leaves the attributes alone to decide whether the
        // pair merges.
        dynamic_array<Vector3f> positions(2, Vector3f(1, 2, 3), kMemTempAlloc);
        dynamic_array<WeldVertexAttributes> attributes(kMemTempAlloc);
        attributes.push_back(WeldVertexAttributes{{0.5F, 0, 0, 1}, {3, 0, 0, 0}});
        attributes.push_back(WeldVertexAttributes{{0.5F + test.difference, 0, 0, 1}, {test.key, 0, 0, 0}});
        UInt16 indices[] = {1, 0};
        dynamic_array<int> remap(kMemTempAlloc);
        EXPECT_EQ(test.merged, WeldVertices(positions, &attributes, indices, 2, remap));
        EXPECT_EQ(test.merged ? 1u : 2u, positions.size());
        // The attributes run parallel to the positions and must shrink with them, or later
        // vertices would read the values of others.
        EXPECT_EQ(positions.size(), attributes.size());
    }
}

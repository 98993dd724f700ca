/*
 * Computes barycentric weights, turns triangle strips into lists and merges duplicate vertices.
 * Weights come from projected areas, with a fallback to the longest edge when the triangle has no
 * usable area. Counting and expanding a strip share one degeneracy test, so the count can size the
 * expansion's output. Welding hashes positions into chained buckets, compacts the arrays in place
 * and rewrites the indices last.
 */
#include "Runtime/Core/Math/Geometry/MeshGeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MeshGeometryHelpersDetail
{
// Weights for a triangle without area: the point's nearest point on the longest edge shares its
// weight between that edge's two corners.
Vector3f DegenerateTriangleWeights(const Vector3f (&corners)[3], const Vector3f& point)
{
    int longest = 0;
    float longestLength = -1.0F;
    for (int edge = 0; edge < 3; ++edge)
    {
        const Vector3f along = corners[(edge + 1) % 3] - corners[edge];
        const float length = Dot(along, along);
        if (length > longestLength)
        {
            longestLength = length;
            longest = edge;
        }
    }
    // For corners at x = 0, 1 and 4 and a point at 3, the longest edge runs from corner 2 back to
    // corner 0; t is 0.25 and the weights are (0.25, 0, 0.75), which blend back to 3.
    float weights[3] = {0.0F, 0.0F, 0.0F};
    const Vector3f& from = corners[longest];
    const Vector3f along = corners[(longest + 1) % 3] - from;
    float t = longestLength > 0.0F ? Dot(point - from, along) / longestLength : 0.0F;
    if (!(t >= 0.0F)) // NaN from an infinite edge too
        t = 0.0F;
    // Clamping keeps both weights within 0 and 1 for points beyond the edge's ends.
    t = std::min(t, 1.0F);
    weights[longest] = 1.0F - t;
    weights[(longest + 1) % 3] += t;
    return Vector3f(weights[0], weights[1], weights[2]);
}

bool IsDegenerateStripPosition(UInt16 a, UInt16 b, UInt16 c)
{
    return a == b || b == c || a == c;
}

UInt32 FloatBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// bucketMask must be a power of two minus one. The shifts fold high bits down, since the mask
// keeps only low ones. Unsigned overflow wraps harmlessly.
UInt32 WeldHash(const Vector3f& position, UInt32 bucketMask)
{
    UInt32 hash = (FloatBits(position.x) + 11U * FloatBits(position.y) - 17U * FloatBits(position.z)) & 0x7FFFFFFFU;
    return (hash ^ (hash >> 12) ^ (hash >> 22)) & bucketMask;
}

// Values may differ by the tolerance, keys must be equal. The negated <= makes a NaN value match
// nothing, not even itself.
bool SameAttributes(const WeldVertexAttributes& a, const WeldVertexAttributes& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!(std::fabs(a.values[i] - b.values[i]) <= 0.000001F) || a.keys[i] != b.keys[i])
            return false;
    }
    return true;
}
} // namespace MeshGeometryHelpersDetail

// Each weight is the signed area opposite its corner divided by the whole, measured after dropping
// one axis. Points outside get negative weights. For (0,0,0), (1,0,0), (0,1,0) and the point
// (0.25, 0.5, 0), d is 1 and s and t are 0.25, giving (0.25, 0.25, 0.5).
Vector3f TriangleBarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& point)
{
    using namespace MeshGeometryHelpersDetail;
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f normal(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    const float nx = std::fabs(normal.x);
    const float ny = std::fabs(normal.y);
    const float nz = std::fabs(normal.z);
    // The two axes kept after dropping the one the normal leans on most (ties: x, then y).
    int u;
    int w;
    if (nx >= ny && nx >= nz)
    {
        u = 1;
        w = 2;
    }
    else if (ny >= nx && ny >= nz)
    {
        u = 0;
        w = 2;
    }
    else
    {
        u = 0;
        w = 1;
    }
    const float d = e1[u] * e2[w] - e1[w] * e2[u];
    const float s = (point[u] - b[u]) * (b[w] - c[w]) - (point[w] - b[w]) * (b[u] - c[u]);
    const float t = (point[u] - c[u]) * (c[w] - a[w]) - (point[w] - c[w]) * (c[u] - a[u]);
    const float r = 1.0F / d;
    // The reciprocal is checked too, because a tiny nonzero d can overflow it to infinity.
    if (d == 0.0F || !std::isfinite(r))
    {
        const Vector3f corners[3] = {a, b, c};
        return DegenerateTriangleWeights(corners, point);
    }
    const float wA = s * r;
    const float wB = t * r;
    return Vector3f(wA, wB, (1.0F - wA) - wB);
}

// Three times the result is the number of indices StripToTriangleList writes. Fewer than three
// indices give 0.
int CountStripTriangles(const UInt16* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i < count - 2; ++i)
    {
        if (!MeshGeometryHelpersDetail::IsDegenerateStripPosition(strip[i], strip[i + 1], strip[i + 2]))
            ++triangles;
    }
    return triangles;
}

// Odd positions swap their first two indices to keep the winding: 0, 1, 2, 3 becomes 0, 1, 2 and
// 2, 1, 3. out must not overlap strip, as writing can outrun reading.
void StripToTriangleList(const UInt16* strip, int count, UInt16* out)
{
    for (int i = 0; i < count - 2; ++i)
    {
        const UInt16 a = strip[i];
        const UInt16 b = strip[i + 1];
        const UInt16 c = strip[i + 2];
        // A skipped position still advances i, so the winding follows the place in the strip, not
        // the number of triangles written.
        if (MeshGeometryHelpersDetail::IsDegenerateStripPosition(a, b, c))
            continue;
        *out++ = (i & 1) == 0 ? a : b;
        *out++ = (i & 1) == 0 ? b : a;
        *out++ = c;
    }
}

// True means vertices were merged. The early failures leave all arguments untouched, while a run
// without duplicates also gives false but fills remap with the identity. Survivors keep their
// order: A, B, A becomes A, B with remap 0, 1, 0.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>* attributes, UInt16* indices,
                  size_t indexCount, dynamic_array<int>& remap)
{
    using namespace MeshGeometryHelpersDetail;
    const size_t count = positions.size();
    if (attributes != nullptr && attributes->size() != count)
        return false;
    // An index naming no vertex could not be rewritten: such a mesh is left as it is.
    for (size_t i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= count)
            return false;
    }
    // A power of two lets buckets - 1 serve as the mask: 5 vertices get 8 buckets.
    size_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    // Bucket heads then chain links, in one temporary block.
    dynamic_array<int> chains(buckets + count, -1, kMemTempAlloc);
    int* heads = chains.data();
    int* links = chains.data() + buckets;
    remap.resize(count);
    size_t kept = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f position = positions[j];
        const UInt32 bucket = WeldHash(position, UInt32(buckets - 1));
        int match = -1;
        // Chains hold indices of kept vertices, already in their compacted places.
        for (int k = heads[bucket]; k != -1; k = links[k])
        {
            if (positions[k] == position &&
                (attributes == nullptr || SameAttributes((*attributes)[k], (*attributes)[j])))
            {
                match = k;
                break;
            }
        }
        if (match == -1)
        {
            // kept never exceeds j, so this cannot overwrite a vertex not yet visited.
            positions[kept] = position;
            if (attributes != nullptr)
                (*attributes)[kept] = (*attributes)[j];
            links[kept] = heads[bucket];
            heads[bucket] = int(kept);
            match = int(kept++);
        }
        remap[j] = match;
    }
    if (kept == count)
        return false;
    positions.resize(kept);
    if (attributes != nullptr)
        attributes->resize(kept);
    // Until here the indices name old vertices. The cast loses nothing, since a new index is never
    // greater than the old one.
    for (size_t i = 0; i < indexCount; ++i)
        indices[i] = UInt16(remap[indices[i]]);
    return true;
}

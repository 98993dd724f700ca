#pragma once
// Small geometry routines other subsystems share: barycentric weights for the light-probe
// interpolation, triangle strips turned into lists and vertex welding for collision meshes. They
// keep no state and run on any thread.
//   const int count = CountStripTriangles(strip, stripCount);
//   indices.resize(indices.size() + 3 * count);   // grow once, then fill
//   StripToTriangleList(strip, stripCount, indices.data() + oldSize);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

// The weights (wA, wB, wC) of the point for the triangle's corners, in 32-bit floats. The triangle
// is projected on the plane of the two axes its normal leans on least, so a point off the
// triangle's plane gets the weights of its projection. wA + wB + wC is 1 up to rounding; a point
// outside has a negative weight. A degenerate triangle (collinear or coinciding corners) still gets
// finite weights: those of the nearest point of its longest edge, (1, 0, 0) when all corners
// coincide.
Vector3f TriangleBarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& point);

// The number of strip positions (i, i+1, i+2) whose three indices differ; 0 for fewer than three
// indices (negative counts included).
int CountStripTriangles(const UInt16* strip, int count);
// Writes the non-degenerate positions as triangles, 3 * CountStripTriangles indices from out[0]
// and nothing beyond; odd positions swap their first two indices so every triangle keeps the
// strip's winding (the parity counts degenerate positions too). Neither routine allocates.
void StripToTriangleList(const UInt16* strip, int count, UInt16* out);

// Per-vertex values two vertices must also share to be welded: floats within 0.000001, ints equal.
struct WeldVertexAttributes
{
    float values[4];
    SInt32 keys[4];
};

// Merges vertices whose positions are equal as 32-bit floats (and, with attributes, whose
// attributes match): the kept vertices move to the front in first-seen order, the arrays shrink
// to them and every index is rewritten. remap receives, for each original vertex, its kept
// vertex. False when no vertex was merged (nothing changed but remap), and, with nothing changed,
// when an index names no vertex or the attributes do not match the positions in number.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>* attributes, UInt16* indices,
                  size_t indexCount, dynamic_array<int>& remap);

#pragma once
// Clipping of polygons by planes, and the point sets built from clipped frustum faces for fitting
// shadow projections.

class Matrix4x4f;
class MinMaxAABB;
class Plane;
struct Vector3f;
template<typename T>
class dynamic_array;

// Keeps the part of the polygon on the positive side of the plane in outPoints (which must not
// hold the input) and appends each point where an edge crosses the plane to capPoints. A polygon
// of fewer than 3 points gives nothing. True when a point remains.
bool ClipPolygonByPlane(const Vector3f* points, int count, const Plane& plane, dynamic_array<Vector3f>& outPoints,
                        dynamic_array<Vector3f>& capPoints);

// Clips each face (faceCount faces stored one after another, countsPerFace points each) by the
// plane and grows bounds by the remaining points projected through the full matrix (divided by w).
// x and y of the result are kept within [-1, 1].
void ProjectClippedFacesBounds(const Vector3f* points, const int* countsPerFace, int faceCount, const Plane& plane,
                               const Matrix4x4f& matrix, MinMaxAABB& bounds);

// Appends to outPoints the part of the frustum (its faces and the caps where they are cut) inside
// the receiver box, and for each such point where a ray from it against the light direction
// leaves the box. Nothing is appended when no part of the frustum is inside the box.
void CalculateFocusedShadowPoints(const Vector3f frustumCorners[8], const Vector3f& lightDirection,
                                  const MinMaxAABB& receiverBounds, dynamic_array<Vector3f>& outPoints);

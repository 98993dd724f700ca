#pragma once
// Frustum corners, slices of a frustum and their bounding spheres.
// Frustum corner order (x, y, z with - for -1 and + for +1 in clip space):
// (-,-,-), (+,-,-), (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+): corners 0-3 are the near
// face and 4-7 the far face, each walked around.

class Matrix4x4f;
struct Vector3f;

enum FrustumFace
{
    kFrustumFaceNear = 0,
    kFrustumFaceFar,
    kFrustumFaceLeft,
    kFrustumFaceRight,
    kFrustumFaceBottom,
    kFrustumFaceTop,
    kFrustumFaceCount
};

// The corners of each face, by corner index.
inline constexpr int kFrustumFaceCorners[kFrustumFaceCount][4] = {
    {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
};

// The clip-space cube corners through the inverse view-projection matrix, divided by w; a corner
// with abs(w) not above 1e-7 becomes (0, 0, 0).
void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f outCorners[8]);

// The slice between fractions nearFraction and farFraction of the way from the near to the far face.
void LerpFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f outCorners[8]);

// A pyramid from the matrix position along its z axis: point 0 is the apex, points 1-4 the base
// at distance d with half size d / ratio along the x and y axes.
void GetPyramidPoints(float distance, float ratio, const Matrix4x4f& matrix, Vector3f outPoints[5]);

// A sphere around a frustum slice through its corners 0, 3, 5 and 7: the sphere on the far or near
// diagonal when it holds the other two corners, else the sphere through all four.
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);

#pragma once
// Rotations as quaternions (x, y, z, w); a rotation by angle a about unit axis n is
// (n sin(a/2), cos(a/2)). Conversions to and from matrices, spherical interpolation and
// look rotations. Euler angles are in EulerRotation.h.

#include "Runtime/Core/Math/Vector3.h"

#include <cmath>

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    static const Quaternionf identity;

    constexpr Quaternionf() : x(0.0F), y(0.0F), z(0.0F), w(1.0F) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    Quaternionf& operator+=(const Quaternionf& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    Quaternionf& operator-=(const Quaternionf& q)
    {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    Quaternionf& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
};

inline constexpr Quaternionf Quaternionf::identity(0.0F, 0.0F, 0.0F, 1.0F);

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return q * s;
}

// Hamilton product: the rotation q applied after p.
inline Quaternionf operator*(const Quaternionf& p, const Quaternionf& q)
{
    return Quaternionf(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
                       p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q * (1.0F / Magnitude(q));
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}

inline Quaternionf AxisAngleToQuaternion(const Vector3f& unitAxis, float radians)
{
    const float s = std::sin(radians * 0.5F);
    return Quaternionf(unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(radians * 0.5F));
}

// v rotated by the unit quaternion q (q v q*).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // v + 2w (u x v) + 2 u x (u x v), with u the vector part of q.
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0F;
    return v + t * q.w + Cross(u, t);
}

// The rotation block of q (not normalised first).
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
// The rotation block, translation 0 and bottom row (0, 0, 0, 1).
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);

// Trace method; the result is normalised.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
// The same on the upper 3x3.
void MatrixToQuaternion4x4(const Matrix4x4f& m, Quaternionf& out);

// Along the shorter arc; falls back to normalised linear interpolation when the rotations are close.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

// Columns x, y, z of a rotation whose z axis is the view direction. A zero view or a view parallel
// to up writes the identity and gives false; a basis that comes out not orthonormal gives false
// with out unwritten.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out);
// LookRotationToMatrix as a quaternion; on failure out is left unwritten.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out);

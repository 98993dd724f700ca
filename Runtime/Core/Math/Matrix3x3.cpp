/*
 * Implements the 3x3 matrix operations that are too long for the header. Inversion has no 3x3 code
 * of its own: it embeds the matrix in a 4x4 identity, runs Matrix4x4f::InvertFull and copies the
 * upper block back. The Set functions overwrite all nine elements, so they may be called on an
 * uninitialised matrix.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>
#include <utility>

Matrix3x3f Matrix3x3f::FromMatrix4x4f(const Matrix4x4f& m)
{
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) = m.Get(row, column);
    return result;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    const float* m = m_Data;
    return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                    m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    return SetScale(Vector3f(1.0F, 1.0F, 1.0F));
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

void MultiplyMatrices3x3(const Matrix3x3f& a, const Matrix3x3f& b, Matrix3x3f& out)
{
    // Collects the product apart from out, so a and b stay readable when out is one of them.
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
    out = result;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m;
    // The identity supplies the last row and column, so the 4x4 is singular exactly when the 3x3
    // is.
    m.SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = Get(row, column);
    const bool inverted = Matrix4x4f::InvertFull(m, m);
    *this = FromMatrix4x4f(m);
    return inverted;
}

bool Matrix3x3f::InvertTranspose()
{
    // On failure the matrix is all zeros, which the transpose leaves unchanged.
    const bool inverted = Invert();
    Transpose();
    return inverted;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    // The cosine of the angle, given unit vectors. Both near-parallel cases leave early because
    // the cross product below would be close to zero.
    const float e = Dot(from, to);
    if (static_cast<double>(e) > 0.999999)
        return SetIdentity();

    if (static_cast<double>(e) < -0.999999)
    {
        // Nearly opposite: a half turn about an axis perpendicular to from.
        const bool fromAlongX = static_cast<double>(from.y * from.y + from.z * from.z) < 0.000001;
        // The helper axis must not be parallel to from, so y replaces x when from lies along x.
        const Vector3f u = Normalize(Cross(from, fromAlongX ? Vector3f(0.0F, 1.0F, 0.0F) : Vector3f(1.0F, 0.0F, 0.0F)));
        const Vector3f w = Cross(u, from);
        // Keeps w and negates from and u. For from = (1, 0, 0), u is z, w is y and the result is
        // diag(-1, 1, -1).
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                Get(row, column) = w[row] * w[column] - from[row] * from[column] - u[row] * u[column];
        return *this;
    }

    const Vector3f v = Cross(from, to);
    // Equals 1 / (1 + e) for unit vectors. Turning x to y gives e = 0, v = (0, 0, 1), h = 1: a
    // quarter turn about z.
    const float h = (1.0F - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    Get(0, 0) = e + hvx * v.x;
    Get(0, 1) = hvxy - v.z;
    Get(0, 2) = hvxz + v.y;
    Get(1, 0) = hvxy + v.z;
    Get(1, 1) = e + h * v.y * v.y;
    Get(1, 2) = hvyz - v.x;
    Get(2, 0) = hvxz - v.y;
    Get(2, 1) = hvyz + v.x;
    Get(2, 2) = e + hvz * v.z;
    return *this;
}

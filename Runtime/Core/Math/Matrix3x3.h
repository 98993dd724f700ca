#pragma once
// 3x3 float matrix, column-major: element (row r, column c) is m_Data[r + 3 c].

#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    // Leaves the elements uninitialised: matrices are filled by one of the Set functions.
    Matrix3x3f() = default;

    // The upper-left 3x3 of m.
    static Matrix3x3f FromMatrix4x4f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const;

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetScale(const Vector3f& scale);
    Matrix3x3f& Transpose();

    // In place through the 4x4 Gauss-Jordan inverse; false (and all zeros) when singular.
    bool Invert();
    // Invert, then transpose (the normal matrix of a transform).
    bool InvertTranspose();

    // The rotation that turns unit vector from into unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
};

// out = a b (out may be a or b).
void MultiplyMatrices3x3(const Matrix3x3f& a, const Matrix3x3f& b, Matrix3x3f& out);

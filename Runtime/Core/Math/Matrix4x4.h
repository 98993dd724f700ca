#pragma once
// 4x4 float matrix, column-major: element (row r, column c) is m_Data[r + 4 c]. Columns 0 to 2
// are the transformed x, y and z axes and elements 12, 13, 14 the translation; points are column
// vectors multiplied on the right (p' = M p). An affine matrix has the bottom row (0, 0, 0, 1).

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstddef>

struct Quaternionf;

// How a matrix scales, from ComputeTransformType; transforms also mark a mirroring matrix.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

inline constexpr float kIdentityMatrix4x4Data[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class Matrix4x4f
{
public:
    float m_Data[16];

    static const Matrix4x4f identity;

    // Leaves the elements uninitialised: matrices are filled by one of the Set functions.
    Matrix4x4f() = default;
    constexpr explicit Matrix4x4f(const float (&data)[16]) : m_Data()
    {
        for (int i = 0; i < 16; ++i)
            m_Data[i] = data[i];
    }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // Upper 3x4 applied to a point (translation included, bottom row ignored).
    Vector3f MultiplyPoint3(const Vector3f& p) const;
    // Upper 3x3 applied to a direction.
    Vector3f MultiplyVector3(const Vector3f& v) const;
    // The full matrix applied to (p, 1), without the divide by w.
    Vector4f MultiplyPoint4(const Vector3f& p) const;

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetScale(const Vector3f& scale);
    // The axes become columns 0, 1, 2.
    Matrix4x4f& SetBasis(const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);
    // The axes become rows 0, 1, 2 of the upper 3x3: the inverse of an orthonormal basis.
    Matrix4x4f& SetBasisTransposed(const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& axisX, const Vector3f& axisY,
                                    const Vector3f& axisZ);

    // Rotation block of q (not normalised first) with the position as translation.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // SetTR, then columns 0, 1, 2 scaled by scale.x, .y, .z.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of SetTR(position, rotation) for a unit rotation.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);

    Matrix4x4f& SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    // this = this x rhs.
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);
    // Multiplies columns 0, 1, 2 (all four rows) by scale.x, .y, .z.
    Matrix4x4f& Scale(const Vector3f& scale);
    // Column 3 += column 0 x t.x + column 1 x t.y + column 2 x t.z (all four rows).
    Matrix4x4f& Translate(const Vector3f& translation);
    Matrix4x4f& Transpose();

    float GetDeterminant() const;

    // Gauss-Jordan elimination with partial pivoting. A singular matrix gives false and an all-zero
    // output. in and out may be the same matrix.
    static bool InvertFull(const Matrix4x4f& in, Matrix4x4f& out);
    // Inverse of an affine matrix. Fails (all-zero output) when the squared determinant of the upper
    // 3x3 is below 1e-25. in and out may be the same matrix.
    static bool InvertGeneral3D(const Matrix4x4f& in, Matrix4x4f& out);
};

inline constexpr Matrix4x4f Matrix4x4f::identity(kIdentityMatrix4x4Data);

// out = a x b (full 4x4). out must not alias a or b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out = a x b with both treated as affine; out's bottom row is (0, 0, 0, 1). out must not alias a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// True when every element differs by at most the tolerance (false for any NaN).
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// Classifies the scale of the upper 3x3 by the lengths of its columns.
TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon);

// out[i] = upper 3x3 of m times in[i], over tightly packed arrays.
void TransformPoints3x3Packed(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// The same over arrays with strides in bytes (interleaved vertex data); in and out may be the same.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        size_t count);
// out[i] = upper 3x3 of m times in[i] plus the translation; strides in bytes; in and out may be the same.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        size_t count);

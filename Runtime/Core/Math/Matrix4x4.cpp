/*
 * Builds, combines, inverts and classifies 4x4 matrices and applies them to single points or whole
 * arrays. The Set functions overwrite all sixteen elements, while Scale, Translate and operator*=
 * change the matrix by a product on the right. Element order matters throughout: the products and
 * the strided transform load four consecutive floats as one column. The array functions at the end
 * share one template, which picks a four-point path for packed data and a point-by-point path for
 * other strides.
 */
#include "Runtime/Core/Math/Matrix4x4.h"

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Float4Simd.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    const float* m = m_Data;
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    const float* m = m_Data;
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

Vector4f Matrix4x4f::MultiplyPoint4(const Vector3f& p) const
{
    const float* m = m_Data;
    // The fourth component is the bottom row applied to (p, 1). It is 1 for an affine matrix and
    // -p.z for the perspective matrices below, whose callers must divide by it.
    return Vector4f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    std::memcpy(m_Data, kIdentityMatrix4x4Data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ)
{
    return SetPositionAndBasis(Vector3f::zero, axisX, axisY, axisZ);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ)
{
    // The zero position leaves row 3 and column 3 as in the identity, so swapping the three pairs
    // of the upper block is a full transpose.
    SetBasis(axisX, axisY, axisZ);
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& axisX, const Vector3f& axisY,
                                            const Vector3f& axisZ)
{
    // Listed in memory order, so each group of four is a column although it reads like a row.
    const float data[16] = {axisX.x, axisX.y, axisX.z, 0.0F, axisY.x,    axisY.y,    axisY.z,    0.0F,
                            axisZ.x, axisZ.y, axisZ.z, 0.0F, position.x, position.y, position.z, 1.0F};
    std::memcpy(m_Data, data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // Comes first because it fills the matrix; the position then replaces only the translation
    // elements.
    QuaternionToMatrix4x4(rotation, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    // Scaling columns after the rotation is set gives T * R * S, so a point is scaled along its
    // own axes before it is rotated and moved. The position in column 3 is not scaled.
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The conjugate of a unit quaternion is its inverse rotation.
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    // Undoing p' = R p + t gives p = inverse(R) p' - inverse(R) t, so the negated position has to
    // be turned as well. With position (1, 0, 0) and a quarter turn about z, the translation
    // becomes (0, 1, 0). The rotation block must already be in place here.
    const Vector3f translation = MultiplyVector3(-position);
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar)
{
    // Half the angle in radians: 90 degrees gives pi / 4 and a cotangent of 1.
    const float halfAngle = fieldOfViewDegrees * 0.5F / 360.0F * 2.0F * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow SetPerspectiveCotan, which writes the same cotangent for x and y. The field of
    // view is therefore the vertical one; at 90 degrees and aspect 2 the x factor becomes 0.5.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // Negative for zNear < zFar. The view looks down -z, and after the divide by w depth runs from
    // -1 to 1. With zNear 1 and zFar 3 the row is z' = -2 z - 3: z = -1 gives -1 / 1 = -1, and z =
    // -3 gives 3 / 3 = 1. Equal planes would divide by zero.
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / depth;
    Get(2, 3) = 2.0F * zNear * zFar / depth;
    Get(3, 2) = -1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0F * zNear / (right - left);
    // Multiplied by z and then divided by w = -z, this becomes a constant shift that centres an
    // off-axis window; it is 0 when left = -right. For left -1, right 3 and zNear 1 both x terms
    // are 0.5, so at z = -1 the edge x = 3 maps to 1.5 - 0.5 = 1.
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0F * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0F * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0F / (right - left);
    // Here the centring shift sits in the translation column, because w stays 1 and nothing is
    // divided later. Left 0 and right 4 give x' = 0.5 x - 1, which maps 0 to -1 and 4 to 1.
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 1) = 2.0F / (top - bottom);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 2) = -2.0F / (zFar - zNear);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
    // MultiplyMatrices4x4 does not allow out to alias its left operand, so the old value is copied
    // first.
    const Matrix4x4f lhs = *this;
    MultiplyMatrices4x4(lhs, rhs, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    // Same result as multiplying by a scale matrix on the right: the scale acts on points before
    // the existing transform.
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& translation)
{
    // Same as multiplying by a translation matrix on the right, so the offset is measured along
    // the matrix's own axes. Only column 3 is written and only columns 0 to 2 feed the sum, so no
    // copy is needed.
    for (int row = 0; row < 4; ++row)
        Get(row, 3) += Get(row, 0) * translation.x + Get(row, 1) * translation.y + Get(row, 2) * translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting at row + 1 visits each pair once; a full loop would swap every pair back.
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // Laplace expansion by the 2x2 minors of rows 0-1 and their complements in rows 2-3.
    const float s0 = Get(0, 0) * Get(1, 1) - Get(1, 0) * Get(0, 1);
    const float s1 = Get(0, 0) * Get(1, 2) - Get(1, 0) * Get(0, 2);
    const float s2 = Get(0, 0) * Get(1, 3) - Get(1, 0) * Get(0, 3);
    const float s3 = Get(0, 1) * Get(1, 2) - Get(1, 1) * Get(0, 2);
    const float s4 = Get(0, 1) * Get(1, 3) - Get(1, 1) * Get(0, 3);
    const float s5 = Get(0, 2) * Get(1, 3) - Get(1, 2) * Get(0, 3);
    const float c5 = Get(2, 2) * Get(3, 3) - Get(3, 2) * Get(2, 3);
    const float c4 = Get(2, 1) * Get(3, 3) - Get(3, 1) * Get(2, 3);
    const float c3 = Get(2, 1) * Get(3, 2) - Get(3, 1) * Get(2, 2);
    const float c2 = Get(2, 0) * Get(3, 3) - Get(3, 0) * Get(2, 3);
    const float c1 = Get(2, 0) * Get(3, 2) - Get(3, 0) * Get(2, 2);
    const float c0 = Get(2, 0) * Get(3, 1) - Get(3, 0) * Get(2, 1);
    // The signs alternate with the column pair each minor uses: 01, 02, 03, 12, 13, 23 give +, -,
    // +, +, -, +.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

bool Matrix4x4f::InvertFull(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Rows of [M | I]; rows above `column` are the pivots already used.
    float work[4][8];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Working on a copy is what lets in and out be the same matrix. When they are, a
            // failure also wipes the input.
            work[row][column] = in.Get(row, column);
            work[row][column + 4] = row == column ? 1.0F : 0.0F;
        }
    }

    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        // Picks the largest remaining entry in this column, which limits rounding error and gets
        // past a zero on the diagonal. If the first row starts with 0 and the second with 1, the
        // two are exchanged. Rows above are left out since they already hold finished pivots.
        for (int row = column + 1; row < 4; ++row)
        {
            if (std::fabs(work[row][column]) > std::fabs(work[pivot][column]))
                pivot = row;
        }
        // The largest candidate is zero, so the whole rest of the column is zero and no inverse
        // exists. Only an exact zero counts; a tiny pivot is still used.
        if (work[pivot][column] == 0.0F)
        {
            std::memset(out.m_Data, 0, sizeof(out.m_Data));
            return false;
        }
        if (pivot != column)
            std::swap(work[pivot], work[column]);

        // Taken before the loop, because the loop overwrites the pivot element itself with 1.
        const float scale = 1.0F / work[column][column];
        for (float& value : work[column])
            value *= scale;
        for (int row = 0; row < 4; ++row)
        {
            // Saved first, since the subtraction sets work[row][column] to zero. Rows above the
            // pivot are cleared as well as those below, so the left half ends as the identity and
            // no back substitution is needed.
            const float factor = work[row][column];
            if (row == column || factor == 0.0F)
                continue;
            for (int k = 0; k < 8; ++k)
                work[row][k] -= factor * work[column][k];
        }
    }

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.Get(row, column) = work[row][column + 4];
    return true;
}

bool Matrix4x4f::InvertGeneral3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Summing the positive and the negative triple products apart keeps the cancellation to one step.
    const float terms[6] = {m00 * m11 * m22,  m01 * m12 * m20,  m02 * m10 * m21,
                            -m02 * m11 * m20, -m01 * m10 * m22, -m00 * m12 * m21};
    float positive = 0.0F;
    float negative = 0.0F;
    for (float term : terms)
    {
        if (term >= 0.0F)
            positive += term;
        else
            negative += term;
    }
    const float det = positive + negative;
    // The square makes the test independent of sign, so mirroring matrices pass. A uniform scale
    // of 0.0001 has determinant 1e-12 and square 1e-24, which passes; 0.00001 gives 1e-30 and
    // fails.
    if (static_cast<double>(det * det) < 1e-25)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }

    const float invDet = 1.0F / det;
    // The nine values are the signed cofactors, transposed and divided by the determinant. That is
    // why r01 uses the minor left by removing row 1 and column 0.
    const float r00 = (m11 * m22 - m12 * m21) * invDet;
    const float r01 = -(m01 * m22 - m02 * m21) * invDet;
    const float r02 = (m01 * m12 - m02 * m11) * invDet;
    const float r10 = -(m10 * m22 - m12 * m20) * invDet;
    const float r11 = (m00 * m22 - m02 * m20) * invDet;
    const float r12 = -(m00 * m12 - m02 * m10) * invDet;
    const float r20 = (m10 * m21 - m11 * m20) * invDet;
    const float r21 = -(m00 * m21 - m01 * m20) * invDet;
    const float r22 = (m00 * m11 - m01 * m10) * invDet;
    const float tx = in.Get(0, 3), ty = in.Get(1, 3), tz = in.Get(2, 3);

    // Column by column; the last group is the input translation turned by the inverse block and
    // negated. The input's bottom row is never read but taken as (0, 0, 0, 1). Everything is
    // computed before out is written, which permits in == out.
    const float data[16] = {r00,
                            r10,
                            r20,
                            0.0F,
                            r01,
                            r11,
                            r21,
                            0.0F,
                            r02,
                            r12,
                            r22,
                            0.0F,
                            -(r00 * tx + r01 * ty + r02 * tz),
                            -(r10 * tx + r11 * ty + r12 * tz),
                            -(r20 * tx + r21 * ty + r22 * tz),
                            1.0F};
    std::memcpy(out.m_Data, data, sizeof(out.m_Data));
    return true;
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    const simd::float4 a0 = simd::Load(a.m_Data);
    const simd::float4 a1 = simd::Load(a.m_Data + 4);
    const simd::float4 a2 = simd::Load(a.m_Data + 8);
    const simd::float4 a3 = simd::Load(a.m_Data + 12);
    for (int column = 0; column < 4; ++column)
    {
        // Each output column is the sum of a's columns weighted by the four elements of the same
        // column of b.
        const float* bc = b.m_Data + column * 4;
        simd::Store(out.m_Data + column * 4, a0 * bc[0] + a1 * bc[1] + a2 * bc[2] + a3 * bc[3]);
    }
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    const simd::float4 a0 = simd::Load(a.m_Data);
    const simd::float4 a1 = simd::Load(a.m_Data + 4);
    const simd::float4 a2 = simd::Load(a.m_Data + 8);
    const simd::float4 a3 = simd::Load(a.m_Data + 12);
    for (int column = 0; column < 3; ++column)
    {
        const float* bc = b.m_Data + column * 4;
        // The fourth element of b's column is taken as 0, so a3 drops out and one multiply-add per
        // column is saved.
        simd::Store(out.m_Data + column * 4, a0 * bc[0] + a1 * bc[1] + a2 * bc[2]);
    }
    // b's element 15 is taken as 1, so a3 is added unweighted.
    simd::Store(out.m_Data + 12, a0 * b.m_Data[12] + a1 * b.m_Data[13] + a2 * b.m_Data[14] + a3);
    // The four-wide stores above also wrote row 3, so the affine bottom row has to be set after
    // them.
    out.m_Data[3] = 0.0F;
    out.m_Data[7] = 0.0F;
    out.m_Data[11] = 0.0F;
    out.m_Data[15] = 1.0F;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written as a negated <= because comparisons with NaN are false; a plain > would let NaN
        // pass. Two equal infinities differ by NaN and so fail as well.
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    }
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon)
{
    const float lengthX = Magnitude(m.GetAxisX());
    const float lengthY = Magnitude(m.GetAxisY());
    const float lengthZ = Magnitude(m.GetAxisZ());
    const float minLength = std::min(lengthX, std::min(lengthY, lengthZ));
    const float maxLength = std::max(lengthX, std::max(lengthY, lengthZ));
    const double eps = epsilon;
    // With epsilon 0.001, lengths 1, 1, 1.0005 count as unscaled, 2, 2, 2 as uniform and 1, 1, 2
    // as non-uniform. Lengths carry no sign, so kOddNegativeScaleTransform is not among the
    // results.
    if (minLength < 1.0 - eps || maxLength > 1.0 + eps)
    {
        // A collapsed axis skips the division and is reported as non-uniform, even when all three
        // lengths are zero.
        if (minLength != 0.0F && maxLength / minLength < 1.0 + eps)
            return kUniformScaleTransform;
        return kNonUniformScaleTransform;
    }
    return kNoScaleTransform;
}

namespace Matrix4x4Transforms
{
// One point per step: the point's coordinates times the matrix columns.
template<bool kWithTranslation>
void TransformStrided(const Matrix4x4f& m, const UInt8* source, size_t inStride, UInt8* destination, size_t outStride,
                      size_t count)
{
    const simd::float4 c0 = simd::Load(m.m_Data);
    const simd::float4 c1 = simd::Load(m.m_Data + 4);
    const simd::float4 c2 = simd::Load(m.m_Data + 8);
    // A zero column lets directions share the point formula below.
    const simd::float4 c3 = kWithTranslation ? simd::Load(m.m_Data + 12) : simd::Splat(0.0F);
    for (size_t i = 0; i < count; ++i)
    {
        float x, y, z;
        // The source is a byte pointer stepped by an arbitrary stride, so the floats are copied
        // out rather than read through a cast pointer. All three are read before the store, so a
        // point can be written over itself.
        std::memcpy(&x, source, sizeof(float));
        std::memcpy(&y, source + sizeof(float), sizeof(float));
        std::memcpy(&z, source + 2 * sizeof(float), sizeof(float));
        simd::Store3(reinterpret_cast<float*>(destination), c0 * x + c1 * y + c2 * z + c3);
        source += inStride;
        destination += outStride;
    }
}

// Four packed points per step: their 12 floats are regrouped into x, y and z lanes, transformed
// as rows, and interleaved again. Every group is read before it is written, so in == out works.
template<bool kWithTranslation>
void TransformPacked(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    // Local copies: out may alias m as far as the compiler knows, which would reload it per group.
    const simd::float4 m00 = simd::Splat(m.m_Data[0]), m10 = simd::Splat(m.m_Data[1]), m20 = simd::Splat(m.m_Data[2]);
    const simd::float4 m01 = simd::Splat(m.m_Data[4]), m11 = simd::Splat(m.m_Data[5]), m21 = simd::Splat(m.m_Data[6]);
    const simd::float4 m02 = simd::Splat(m.m_Data[8]), m12 = simd::Splat(m.m_Data[9]), m22 = simd::Splat(m.m_Data[10]);
    // For directions the translation lanes are zero, and the row sums below stay the same for both
    // cases.
    const simd::float4 tx = simd::Splat(kWithTranslation ? m.m_Data[12] : 0.0F);
    const simd::float4 ty = simd::Splat(kWithTranslation ? m.m_Data[13] : 0.0F);
    const simd::float4 tz = simd::Splat(kWithTranslation ? m.m_Data[14] : 0.0F);
    // Whole groups only: 10 points make 2 groups, and the last 2 points go to the strided path
    // after the loop.
    const size_t groups = count / 4;
    // The arrays are walked as plain floats, 12 per group, which relies on Vector3f being three
    // floats without padding.
    const float* source = in->GetPtr();
    float* destination = out->GetPtr();
    for (size_t g = 0; g < groups; ++g, source += 12, destination += 12)
    {
        const simd::float4 v0 = simd::Load(source);     // x0 y0 z0 x1
        const simd::float4 v1 = simd::Load(source + 4); // y1 z1 x2 y2
        const simd::float4 v2 = simd::Load(source + 8); // z2 x3 y3 z3
        // Each shuffle takes two lanes of each operand, as one SSE shufps does.
        const simd::float4 pointsXY23 = __builtin_shufflevector(v1, v2, 2, 3, 5, 6); // x2 y2 x3 y3
        const simd::float4 pointsYZ01 = __builtin_shufflevector(v0, v1, 1, 2, 4, 5); // y0 z0 y1 z1
        // Indices 0 to 3 pick from the first operand and 4 to 7 from the second: 0, 3 take x0 and
        // x1 from v0, while 4, 6 take x2 and x3 from pointsXY23.
        const simd::float4 x = __builtin_shufflevector(v0, pointsXY23, 0, 3, 4, 6);
        const simd::float4 y = __builtin_shufflevector(pointsYZ01, pointsXY23, 0, 2, 5, 7);
        const simd::float4 z = __builtin_shufflevector(pointsYZ01, v2, 1, 3, 4, 7);

        // Each lane is one point, so a line computes one output coordinate for four points: matrix
        // row 0 for x, row 1 for y, row 2 for z.
        const simd::float4 rx = x * m00 + y * m01 + z * m02 + tx;
        const simd::float4 ry = x * m10 + y * m11 + z * m12 + ty;
        const simd::float4 rz = x * m20 + y * m21 + z * m22 + tz;

        const simd::float4 xy01 = __builtin_shufflevector(rx, ry, 0, 4, 1, 5);         // x0 y0 x1 y1
        const simd::float4 xy23 = __builtin_shufflevector(rx, ry, 2, 6, 3, 7);         // x2 y2 x3 y3
        // Repeated indices here and in yz1 only fill lanes that no later shuffle reads.
        const simd::float4 zx = __builtin_shufflevector(rz, rx, 0, 1, 5, 5);           // z0 z1 x1 x1
        const simd::float4 yz1 = __builtin_shufflevector(xy01, zx, 3, 3, 5, 5);        // y1 y1 z1 z1
        const simd::float4 zxy3 = __builtin_shufflevector(rz, xy23, 2, 3, 6, 7);       // z2 z3 x3 y3
        simd::Store(destination, __builtin_shufflevector(xy01, zx, 0, 1, 4, 6));       // x0 y0 z0 x1
        simd::Store(destination + 4, __builtin_shufflevector(yz1, xy23, 0, 2, 4, 5));  // y1 z1 x2 y2
        simd::Store(destination + 8, __builtin_shufflevector(zxy3, zxy3, 0, 2, 3, 1)); // z2 x3 y3 z3
    }
    const size_t done = groups * 4;
    // The remaining 0 to 3 points start where the groups ended, and the same template flag keeps
    // their translation handling identical.
    TransformStrided<kWithTranslation>(m, reinterpret_cast<const UInt8*>(in + done), sizeof(Vector3f),
                                       reinterpret_cast<UInt8*>(out + done), sizeof(Vector3f), count - done);
}

template<bool kWithTranslation>
void Transform(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    // Both strides must equal the point size, since the packed path ignores strides and would read
    // or overwrite the bytes between interleaved points.
    if (inStride == sizeof(Vector3f) && outStride == sizeof(Vector3f))
        TransformPacked<kWithTranslation>(m, in, out, count);
    else
        TransformStrided<kWithTranslation>(m, reinterpret_cast<const UInt8*>(in), inStride,
                                           reinterpret_cast<UInt8*>(out), outStride, count);
}
}

void TransformPoints3x3Packed(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    Matrix4x4Transforms::Transform<false>(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        size_t count)
{
    Matrix4x4Transforms::Transform<false>(m, in, inStride, out, outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        size_t count)
{
    Matrix4x4Transforms::Transform<true>(m, in, inStride, out, outStride, count);
}

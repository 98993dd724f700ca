/*
 * Converts between quaternions and rotation matrices, interpolates rotations and builds look
 * rotations. One template writes the rotation block for both matrix sizes, and the 4x4 reading
 * path reduces to the 3x3 one. A look rotation is built as a matrix first and then goes through
 * the same matrix-to-quaternion conversion.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>

// Fills a rotation block into any column-major matrix through its Get(row, column).
template<typename Matrix>
static void WriteQuaternionRotationBlock(const Quaternionf& q, Matrix& m)
{
    // The formula assumes a unit quaternion. A quarter turn about z has z = w = 0.7071, so zz and
    // wz are 1, giving (0, 0) = 0 and (1, 0) = 1.
    const float x2 = q.x * 2.0F, y2 = q.y * 2.0F, z2 = q.z * 2.0F;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m.Get(0, 0) = 1.0F - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0F - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0F - (xx + yy);
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    WriteQuaternionRotationBlock(q, out);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out)
{
    out.SetIdentity();
    WriteQuaternionRotationBlock(q, out);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation the trace is 4w² - 1, so this branch has |w| above 0.5 and the division by s
    // is well conditioned.
    if (trace > 0.0F)
    {
        float s = std::sqrt(trace + 1.0F);
        out.w = s * 0.5F;
        s = 0.5F / s;
        out.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        out.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        out.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        // Starting from the largest diagonal element keeps the root away from zero. A half turn
        // about x has diagonal (1, -1, -1), so s = 2 and out[0] = 1.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0F);
        out[i] = s * 0.5F;
        s = 0.5F / s;
        out.w = (m.Get(k, j) - m.Get(j, k)) * s;
        out[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        out[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    out = Normalize(out);
}

void MatrixToQuaternion4x4(const Matrix4x4f& m, Quaternionf& out)
{
    MatrixToQuaternion(Matrix3x3f::FromMatrix4x4f(m), out);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf target = b;
    if (d < 0.0F)
    {
        target = -b;
        d = -d;
    }
    // Close rotations skip this branch because sin(angle) approaches zero and the division would
    // lose precision.
    if (d < 0.95F)
    {
        const float angle = std::acos(d);
        return (a * std::sin((1.0F - t) * angle) + target * std::sin(t * angle)) * (1.0F / std::sin(angle));
    }
    return Normalize(a + (target - a) * t);
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out)
{
    Vector3f z = view;
    const float viewLength = Magnitude(z);
    if (viewLength < Vector3f::epsilon)
    {
        out.SetIdentity();
        return false;
    }
    z /= viewLength;

    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < Vector3f::epsilon)
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;

    const Vector3f y = Cross(z, x);
    // Unlike the failures above, this one returns before out has been touched.
    if (std::fabs(SqrMagnitude(y) - 1.0F) > 0.000001F)
        return false;

    const float data[9] = {x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z};
    std::memcpy(out.m_Data, data, sizeof(data));
    return true;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

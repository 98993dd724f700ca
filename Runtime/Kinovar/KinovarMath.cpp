#include "Runtime/Kinovar/KinovarMath.h"

namespace kinovar
{
namespace math
{
// The estimate's 8 leading bits less the leading 1 (s / 256 - 1 for the estimate s / 256, s from 256
// to 511), indexed by the input's exponent bit 0 (index bit 7) and its 7 leading fraction bits. An
// even exponent scales the input into [0.5, 1), an odd one into [0.25, 0.5); each entry is
// 1 / sqrt of the middle of its input interval, rounded to the nearest 1/256.
// clang-format off
const UInt8 kRsqrtEstimateFractions[256] = {
    105, 104, 103, 101, 100, 99, 97, 96, 95, 93, 92, 91, 90, 88, 87, 86,
    85, 84, 82, 81, 80, 79, 78, 77, 76, 75, 74, 72, 71, 70, 69, 68,
    67, 66, 65, 64, 63, 62, 61, 60, 60, 59, 58, 57, 56, 55, 54, 53,
    52, 51, 51, 50, 49, 48, 47, 46, 46, 45, 44, 43, 42, 42, 41, 40,
    39, 38, 38, 37, 36, 35, 35, 34, 33, 33, 32, 31, 30, 30, 29, 28,
    28, 27, 26, 26, 25, 24, 24, 23, 22, 22, 21, 20, 20, 19, 19, 18,
    17, 17, 16, 16, 15, 14, 14, 13, 13, 12, 11, 11, 10, 10, 9, 9,
    8, 8, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0,
    255, 253, 251, 249, 247, 245, 243, 242, 240, 238, 236, 234, 233, 231, 229, 228,
    226, 224, 223, 221, 219, 218, 216, 215, 213, 212, 210, 209, 207, 206, 204, 203,
    201, 200, 198, 197, 196, 194, 193, 192, 190, 189, 188, 186, 185, 184, 183, 181,
    180, 179, 178, 176, 175, 174, 173, 172, 170, 169, 168, 167, 166, 165, 164, 163,
    162, 160, 159, 158, 157, 156, 155, 154, 153, 152, 151, 150, 149, 148, 147, 146,
    145, 144, 143, 142, 141, 140, 140, 139, 138, 137, 136, 135, 134, 133, 132, 131,
    131, 130, 129, 128, 127, 126, 126, 125, 124, 123, 122, 121, 121, 120, 119, 118,
    118, 117, 116, 115, 114, 114, 113, 112, 111, 111, 110, 109, 109, 108, 107, 106,
};
// clang-format on

float4x4 IdentityMatrix()
{
    return float4x4{F4(1, 0, 0, 0), F4(0, 1, 0, 0), F4(0, 0, 1, 0), F4(0, 0, 0, 0)};
}

float4x4 XformToMatrix(const xform& v)
{
    const float x = v.q.x, y = v.q.y, z = v.q.z, w = v.q.w;
    float4x4 m;
    m.c0 = F4(1.0F - 2.0F * (y * y + z * z), 2.0F * (x * y + w * z), 2.0F * (x * z - w * y), 0.0F) * v.s.x;
    m.c1 = F4(2.0F * (x * y - w * z), 1.0F - 2.0F * (x * x + z * z), 2.0F * (y * z + w * x), 0.0F) * v.s.y;
    m.c2 = F4(2.0F * (x * z + w * y), 2.0F * (y * z - w * x), 1.0F - 2.0F * (x * x + y * y), 0.0F) * v.s.z;
    m.c3 = v.t;
    return m;
}

namespace
{
float4 Apply3(const float4x4& m, float4 v)
{
    return m.c0 * v.x + m.c1 * v.y + m.c2 * v.z;
}
} // namespace

float4x4 MatrixMul(const float4x4& p, const float4x4& l)
{
    return float4x4{Apply3(p, l.c0), Apply3(p, l.c1), Apply3(p, l.c2), Apply3(p, l.c3) + p.c3};
}

float4x4 MatrixRelative(const float4x4& p, const float4x4& g)
{
    // Rows of the inverse are the cross products of the columns over the determinant.
    const float4 r0 = Cross(p.c1, p.c2);
    const float4 r1 = Cross(p.c2, p.c0);
    const float4 r2 = Cross(p.c0, p.c1);
    const float det = Dot3(p.c0, r0);
    float4x4 inverse = IdentityMatrix();
    if (std::fabs(det) >= 9.99999997e-07F)
    {
        const float k = 1.0F / det;
        // Columns of the inverse from its rows.
        inverse.c0 = F4(r0.x, r1.x, r2.x, 0.0F) * k;
        inverse.c1 = F4(r0.y, r1.y, r2.y, 0.0F) * k;
        inverse.c2 = F4(r0.z, r1.z, r2.z, 0.0F) * k;
    }
    return float4x4{Apply3(inverse, g.c0), Apply3(inverse, g.c1), Apply3(inverse, g.c2), Apply3(inverse, g.c3 - p.c3)};
}

float atan2A(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::fmax(std::fmax(ax, ay), 1.17549435e-38F);
    const float r = std::fmin(ax, ay) / hi;
    float p = r * (0.970562756F - 0.18951416F * (r * r));
    if (ay > ax)
        p = 1.57079637F - p;
    if (x < 0.0F)
        p = 3.14159274F - p;
    return FlipSign(p, y);
}

float asinA(float s)
{
    const float a = std::fabs(s);
    const float r = 1.57045996F - std::sqrt(1.0F - a) * (1.57045996F - 0.202755004F * a + 0.047259599F * (a * a));
    return FlipSign(r, s);
}

float acosA(float c)
{
    return 1.57079637F - asinA(c);
}

float roundA(float x)
{
    const float k = FlipSign(8388608.0F, x);
    volatile float sum = x + k; // keeps the rounding step from being folded away
    return sum - k;
}

float polyA(float u)
{
    const float u2 = u * u;
    return u * (6.28318548F - 41.2831841F * u2 + 76.0354614F * (u2 * u2));
}

float cosA(float a)
{
    const float t = a * 0.159154937F;
    return polyA(0.25F - std::fabs(t - roundA(t)));
}

float sinA(float a)
{
    const float t = a * 0.159154937F - 0.25F;
    return polyA(0.25F - std::fabs(t - roundA(t)));
}

float tanA(float a)
{
    return sinA(a) / cosA(a);
}

float wrapA(float a)
{
    const float b = std::fabs(a) + 3.14159274F;
    const float k = std::trunc(b / 6.28318548F);
    const float r = b - k * 6.28318548F - 3.14159274F;
    return FlipSign(r, a);
}

float log2A(float x)
{
    const UInt32 bits = FloatBits(x);
    const float e = float(SInt32((bits >> 23) & 0xFFu) - 127);
    const float f = BitsFloat((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0F;
    return e + (1.4379071F * f - 0.632288218F * (f * f) + 0.194381133F * (f * f * f));
}

float exp2A(float y)
{
    y = std::fmax(y, -127.0F);
    y = std::fmin(y, 128.0F); // 2^128 is built as +infinity, no larger exponent exists
    const float n = std::floor(y);
    const float g = y - n;
    const float scale = BitsFloat(UInt32(SInt32(n) + 127) << 23);
    return scale * (1.0F + 0.68227011F * g + 0.31772992F * (g * g));
}

float powA(float x, float e)
{
    return exp2A(e * log2A(x));
}
} // namespace math
} // namespace kinovar

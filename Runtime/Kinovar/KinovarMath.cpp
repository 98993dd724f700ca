#include "Runtime/Kinovar/KinovarMath.h"

namespace kinovar
{
namespace math
{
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

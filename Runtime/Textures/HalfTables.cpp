/*
 * Converts between 16-bit and 32-bit floats: InitializeHalfTables fills the shared
 * g_ImageHalfTables, at static initialisation or on an earlier call, and FloatToHalfFull converts
 * any float by arithmetic without the tables.
 */
#include "Runtime/Textures/HalfTables.h"

#include <atomic>
#include <cstring>

ImageHalfTables g_ImageHalfTables;

namespace HalfTablesDetail
{
float HalfToFloatSlow(UInt16 half)
{
    const UInt32 sign = UInt32(half & 0x8000) << 16;
    UInt32 exponent = (half >> 10) & 0x1F;
    UInt32 mantissa = half & 0x03FF;
    UInt32 bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign; // signed zero
        else
        {
            // Denormal half: normalise it into a float.
            exponent = 113;
            // Each shift halves the exponent's weight until the leading one reaches bit 10. Half
            // 0x0001 shifts ten times, giving exponent 103, which is 2^-24.
            while ((mantissa & 0x0400) == 0)
            {
                mantissa <<= 1;
                --exponent;
            }
            bits = sign | (exponent << 23) | ((mantissa & 0x03FF) << 13);
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000 | (mantissa << 13); // infinity or NaN
    else
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

struct StaticInitializer
{
    StaticInitializer() { InitializeHalfTables(); }
};
StaticInitializer s_InitializeHalfTablesAtStartup;
}

void InitializeHalfTables()
{
    // The release store follows the last table write, so a caller that sees true also sees filled
    // tables.
    static std::atomic<bool> s_Done{false};
    if (s_Done.load(std::memory_order_acquire))
        return;
    for (UInt32 i = 0; i < 65536; ++i)
        g_ImageHalfTables.halfToFloat[i] = HalfTablesDetail::HalfToFloatSlow(UInt16(i));
    for (UInt32 i = 0; i < 512; ++i)
    {
        // The index is a float's top nine bits. Exponent 142 is left out because rounding could
        // carry it to infinity; from 141 a carry stays finite.
        const UInt32 exponent = i & 0xFF;
        const UInt32 sign = (i >> 8) << 15;
        g_ImageHalfTables.exponentToHalf[i] =
            exponent >= 113 && exponent <= 141 ? UInt16(sign | ((exponent - 112) << 10)) : UInt16(0xFFFF);
    }
    s_Done.store(true, std::memory_order_release);
}

UInt16 FloatToHalfFull(UInt32 bits)
{
    const UInt32 sign = (bits >> 16) & 0x8000;
    const UInt32 exponent = (bits >> 23) & 0xFF;
    const UInt32 mantissa = bits & 0x007FFFFF;
    if ((bits & 0x7FFFFFFF) == 0 || exponent < 102)
        return 0;
    if (exponent == 255)
    {
        UInt32 half = 0x7C00 | (mantissa >> 13);
        // A payload only in the 13 dropped bits would otherwise turn into infinity.
        if (mantissa != 0 && (half & 0x03FF) == 0)
            half |= 0x0200; // a NaN stays a NaN
        return UInt16(sign | half);
    }
    if (exponent <= 112)
    {
        // Denormal half, rounded half up; the largest may round up into the smallest normal.
        const UInt32 full = mantissa | 0x00800000;
        // Exponent 102 gives shift 24, so 2^-25 rounds up to half 0x0001.
        const UInt32 shift = 126 - exponent;
        return UInt16(sign | ((full + (1U << (shift - 1))) >> shift));
    }
    // Added, not ORed, so a rounding carry reaches the exponent: just under 2.0 gives 0x3C00 +
    // 0x400 = 0x4000, which is 2.0.
    UInt32 half = ((exponent - 112) << 10) + ((mantissa + 0x1000) >> 13);
    if (exponent > 142 || half >= 0x7C00)
        half = 0x7C00;
    return UInt16(sign | half);
}

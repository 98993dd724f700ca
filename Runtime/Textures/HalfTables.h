#pragma once
// The image converters' half-float tables: an exact half-to-float table (65,536 entries) and a
// float-exponent table for rounding float-to-half. Built once during static initialisation;
// read-only afterwards, so any thread may convert.
// (The core's FloatToHalf truncates; pixel writes use that one, image conversions this one.)

#include "Runtime/Core/Kernel/BaseTypes.h"

struct ImageHalfTables
{
    float halfToFloat[65536];
    // Sign and exponent bits of the half for float exponents 113-141 (index sign << 8 | exponent);
    // 0xFFFF marks the exponents that take the full conversion.
    UInt16 exponentToHalf[512];
};

extern ImageHalfTables g_ImageHalfTables;

// Builds the tables; later calls return at once.
void InitializeHalfTables();

inline float HalfToFloatExact(UInt16 half)
{
    return g_ImageHalfTables.halfToFloat[half];
}

// Slow path of FloatToHalfRounded: denormal halves, overflow, infinity and NaN.
UInt16 FloatToHalfFull(UInt32 bits);

// Float to half with the mantissa rounded half up (a carry moves into the exponent); any zero
// gives +0.
inline UInt16 FloatToHalfRounded(float value)
{
    UInt32 bits;
    __builtin_memcpy(&bits, &value, sizeof(bits));
    if ((bits & 0x7FFFFFFF) == 0)
        return 0;
    const UInt16 base = g_ImageHalfTables.exponentToHalf[bits >> 23];
    if (base == 0xFFFF)
        return FloatToHalfFull(bits);
    return UInt16(base + (((bits & 0x007FFFFF) + 0x1000) >> 13));
}

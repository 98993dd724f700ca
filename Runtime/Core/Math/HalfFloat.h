#pragma once
// Table-driven float-to-half conversion: a base value and a shift count per float exponent byte.
// The mantissa is truncated, not rounded; values beyond the half range become infinity.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <cstring>

struct HalfConversionTables
{
    UInt16 base[256];
    UInt8 shift[256];
    std::atomic<UInt8> initialized;
};

extern HalfConversionTables g_HalfConversionTables;

// Fills the tables once and sets the flag; later calls (from any thread) return at once.
void InitHalfConversionTables();

inline UInt16 FloatToHalf(float value)
{
    if (g_HalfConversionTables.initialized.load(std::memory_order_acquire) == 0)
        InitHalfConversionTables();
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const UInt32 exponent = (bits >> 23) & 0xFF;
    const UInt32 mantissa = bits & 0x007FFFFF;
    UInt32 half = ((bits >> 16) & 0x8000) |
                  (g_HalfConversionTables.base[exponent] + (mantissa >> g_HalfConversionTables.shift[exponent]));
    // A NaN whose payload sits only in the dropped low bits would otherwise turn into infinity.
    if (exponent == 0xFF && mantissa != 0 && (half & 0x03FF) == 0)
        half |= 0x0200;
    return static_cast<UInt16>(half);
}

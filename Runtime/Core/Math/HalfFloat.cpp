/*
 * Builds the tables that FloatToHalf reads, choosing a base and a shift for each float exponent
 * byte by the range its value falls into.
 */
#include "Runtime/Core/Math/HalfFloat.h"

#include <mutex>

HalfConversionTables g_HalfConversionTables;

static void FillHalfConversionTables()
{
    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 127;
        UInt16 base;
        UInt8 shift;
        if (e < -24)
        {
            base = 0; // too small for a half: zero
            // Shifting the 23-bit mantissa by 24 leaves nothing of it.
            shift = 24;
        }
        else if (e < -14)
        {
            // Byte 112 gives 1024 >> 1 = 512 with shift 14.
            base = static_cast<UInt16>(1024 >> (113 - i)); // subnormal half
            shift = static_cast<UInt8>(126 - i);
        }
        else if (e <= 15)
        {
            base = static_cast<UInt16>((e + 15) * 1024); // normal half
            shift = 13;
        }
        else if (e < 128)
        {
            base = 0x7C00; // overflow: infinity
            shift = 24;
        }
        else
        {
            base = 0x7C00; // infinity and NaN keep the top mantissa bits
            shift = 13;
        }
        g_HalfConversionTables.base[i] = base;
        g_HalfConversionTables.shift[i] = shift;
    }
}

void InitHalfConversionTables()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        FillHalfConversionTables();
        // Set after the fill with release order, so a thread that loads 1 with acquire also sees
        // the complete tables.
        g_HalfConversionTables.initialized.store(1, std::memory_order_release);
    });
}

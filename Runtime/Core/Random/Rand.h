#pragma once
// Marsaglia's xorshift128 generator: four 32-bit words advanced in place by each draw.
// The engine keeps one global generator, seeded from the wall clock when the program loads;
// the script-facing random functions draw from it on the main thread, without a lock.

#include "Runtime/Core/Kernel/BaseTypes.h"

class Rand
{
public:
    constexpr explicit Rand(UInt32 seed = 0) : x(0), y(0), z(0), w(0) { SetSeed(seed); }

    // x := seed, and every following word := previous * 1812433253 + 1.
    constexpr void SetSeed(UInt32 seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    // Advances the state one step and returns the new w.
    UInt32 Get();

    UInt32 x, y, z, w;
};

Rand& GetGlobalRandom();

// Seeds the global generator from the calendar time in whole seconds. Runs once when the program
// is loaded.
void InitGlobalRandomFromTime();

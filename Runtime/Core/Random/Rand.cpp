#include "Runtime/Core/Random/Rand.h"

#include <ctime>

UInt32 Rand::Get()
{
    UInt32 s = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ s ^ (s >> 8);
    return w;
}

namespace
{
// Constant-initialised, so that a draw from another file's static initialiser finds a valid state.
constinit Rand s_GlobalRandom;

struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { InitGlobalRandomFromTime(); }
} s_GlobalRandomSeeder;
}

Rand& GetGlobalRandom()
{
    return s_GlobalRandom;
}

void InitGlobalRandomFromTime()
{
    s_GlobalRandom.SetSeed(UInt32(std::time(nullptr)));
}

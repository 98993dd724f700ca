#pragma once
// Colours: ColorRGBA with float channels (0 to 1 for displayable colours) and ColorRGBA32 with
// byte channels stored r, g, b, a in memory order (serialized as one 32-bit word "rgba").

#include "Runtime/Core/Kernel/BaseTypes.h"

struct ColorRGBA
{
    float r, g, b, a;

    constexpr ColorRGBA() : r(0.0F), g(0.0F), b(0.0F), a(0.0F) {}
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0F) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBA& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA& c) const { return !(*this == c); }
};

struct alignas(4) ColorRGBA32
{
    UInt8 r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(UInt8 inR, UInt8 inG, UInt8 inB, UInt8 inA) : r(inR), g(inG), b(inB), a(inA) {}

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is serialized as one 32-bit word");

#pragma once
// The script-facing colours: Color, four floats laid out as the engine's ColorRGBA, and Color32,
// four bytes. They follow the value-type rules of VectorMath.h; a Color compares with == as the
// Vector4 (r, g, b, a).
//
//   Color32 pixel = Color{1.2F, -0.5F, 0.5F, 1.0F};   // (255, 0, 127, 255): clamped, truncated

#include "Scripts/Engine/Core/VectorMath.h"

namespace OrvexEngine
{
struct Color32;

struct Color
{
    float r, g, b, a;

    void Ctor(float newR, float newG, float newB, float newA);
    // Alpha 1.
    void Ctor(float newR, float newG, float newB);

    static Color get_red() { return {1.0F, 0.0F, 0.0F, 1.0F}; }
    static Color get_blue() { return {0.0F, 0.0F, 1.0F, 1.0F}; }
    static Color get_white() { return {1.0F, 1.0F, 1.0F, 1.0F}; }
    static Color get_black() { return {0.0F, 0.0F, 0.0F, 1.0F}; }
    static Color get_clear() { return {0.0F, 0.0F, 0.0F, 0.0F}; }

    // t clamped to [0, 1]; all four channels.
    static Color Lerp(Color from, Color to, float t);
    // All four channels, alpha included.
    static Color op_Multiply(Color c, float factor);
    static bool op_Equality(Color lhs, Color rhs);
    static Vector4 op_Implicit(Color c);
    operator Vector4() const { return op_Implicit(*this); }
    operator Color32() const;

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct Color32
{
    std::uint8_t r, g, b, a;

    void Ctor(std::uint8_t newR, std::uint8_t newG, std::uint8_t newB, std::uint8_t newA);
    // Each channel clamped to [0, 1], times 255, truncated: 0.999 gives 254, 1 gives 255.
    static Color32 op_Implicit(Color c);
    // Each byte divided by 255.
    static Color op_Implicit(Color32 c);
    operator Color() const { return op_Implicit(*this); }

    Kestro::String* ToString() const;
};

inline Color::operator Color32() const
{
    return Color32::op_Implicit(*this);
}

inline Color operator*(Color c, float factor)
{
    return Color::op_Multiply(c, factor);
}
inline bool operator==(Color lhs, Color rhs)
{
    return Color::op_Equality(lhs, rhs);
}

static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4, "the script colours keep the engine's layouts");
} // namespace OrvexEngine

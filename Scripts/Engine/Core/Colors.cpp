/*
 * Does the arithmetic, comparison, hashing and text output of float and byte colours. Float
 * colours borrow == and their hash from Vector4, while Equals compares channel by channel under
 * the value-type rules. Conversion to bytes is the one place here where channels are clamped, so
 * scaled colours may leave [0, 1] until then.
 */
#include "Scripts/Engine/Core/Colors.h"

#include "Scripts/Engine/Core/Mathf.h"

namespace OrvexEngine
{
namespace colors_detail
{
constexpr const char kColorFormat[] = "RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})";
constexpr const char kColor32Format[] = "RGBA({0}, {1}, {2}, {3})";

// Truncates rather than rounds: 0.5 scales to 127.5 and gives 127. The range test is false for
// NaN, which keeps NaN out of the integer cast, where its result would be undefined.
std::uint8_t ChannelToByte(float channel)
{
    // Clamp01 leaves NaN as it is; the device converts NaN to 0.
    const float scaled = Mathf::Clamp01(channel) * 255.0F;
    return scaled >= 0.0F && scaled <= 255.0F ? static_cast<std::uint8_t>(static_cast<std::int32_t>(scaled)) : 0;
}
} // namespace colors_detail

void Color::Ctor(float newR, float newG, float newB, float newA)
{
    r = newR;
    g = newG;
    b = newB;
    a = newA;
}

void Color::Ctor(float newR, float newG, float newB)
{
    Ctor(newR, newG, newB, 1.0F);
}

Color Color::Lerp(Color from, Color to, float t)
{
    // Clamping first rules out extrapolation: t = 2 gives the end colour. A NaN t passes through
    // and makes all four channels NaN.
    t = Mathf::Clamp01(t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Color Color::op_Multiply(Color c, float factor)
{
    return {c.r * factor, c.g * factor, c.b * factor, c.a * factor};
}

bool Color::op_Equality(Color lhs, Color rhs)
{
    return Vector4::op_Equality(lhs, rhs);
}

Vector4 Color::op_Implicit(Color c)
{
    return {c.r, c.g, c.b, c.a};
}

std::int32_t Color::GetHashCode() const
{
    return Vector4(*this).GetHashCode();
}

// Unlike ==, this has no tolerance and finds a NaN channel equal to itself. A null or a box of
// another type, even a Vector4 with the same numbers, gives false.
bool Color::Equals(Kestro::Object* other) const
{
    using ValueTypeRules::FloatEquals;
    const Color* c = ValueTypeRules::UnboxedIf<Color>(other);
    return c != nullptr && FloatEquals(r, c->r) && FloatEquals(g, c->g) && FloatEquals(b, c->b) && FloatEquals(a, c->a);
}

Kestro::String* Color::ToString() const
{
    return ValueTypeRules::FormatValues<float>(colors_detail::kColorFormat, {r, g, b, a});
}

void Color32::Ctor(std::uint8_t newR, std::uint8_t newG, std::uint8_t newB, std::uint8_t newA)
{
    r = newR;
    g = newG;
    b = newB;
    a = newA;
}

Color32 Color32::op_Implicit(Color c)
{
    using colors_detail::ChannelToByte;
    return {ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a)};
}

Color Color32::op_Implicit(Color32 c)
{
    return {c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F};
}

Kestro::String* Color32::ToString() const
{
    return ValueTypeRules::FormatValues<std::uint8_t>(colors_detail::kColor32Format, {r, g, b, a});
}
} // namespace OrvexEngine

/*
 * Pins the numeric edges of the script colours: clamping and truncation to bytes, interpolation
 * limits, and the difference between == and Equals. Expected colours are boxed and compared
 * through Equals where an exact match matters, because == would let small errors pass.
 */
#include "Scripts/Engine/Core/Colors.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Formatting.h"

#include <gtest/gtest.h>

#include <limits>

namespace ColorsTests
{
using OrvexEngine::Color;
using OrvexEngine::Color32;
using OrvexEngine::Vector4;
using OrvexEngine::ValueTypeRules::Boxed;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ScriptColors, ByteColoursClampAndTruncateEachChannel)
{
    struct Case
    {
        Color color;
        Color32 bytes;
    };
    // The first row covers both clamps and truncation (127.5 to 127). The second shows that 0.999
    // stops at 254, as 254.745 loses its fraction. The third sends NaN to 0 and huge values to the
    // ends, and its alpha lies just above 1/255, so it reaches 1.
    const Case cases[] = {
        {{1.2F, -0.5F, 0.5F, 1.0F}, {255, 0, 127, 255}},
        {{0.999F, 1.0F, 0.0F, 0.2F}, {254, 255, 0, 51}},
        {{kNaN, 1e30F, -1e30F, 0.0039216F}, {0, 255, 0, 1}},
    };
    for (const Case& c : cases)
    {
        const Color32 bytes = c.color;
        EXPECT_EQ(c.bytes.r, bytes.r) << c.color.r;
        EXPECT_EQ(c.bytes.g, bytes.g) << c.color.g;
        EXPECT_EQ(c.bytes.b, bytes.b) << c.color.b;
        EXPECT_EQ(c.bytes.a, bytes.a) << c.color.a;
    }
    const Color back = Color32{255, 0, 51, 127};
    EXPECT_TRUE(back.Equals(Boxed(Color{1.0F, 0.0F, 51 / 255.0F, 127 / 255.0F})));
    EXPECT_EQ("RGBA(255, 0, 127, 255)", (Color32{255, 0, 127, 255}).ToString()->ToUTF8());
}

TEST(ScriptColors, FloatColoursInterpolateScaleAndCompareAsVectors)
{
    const Color from{0.0F, 0.2F, 0.4F, 1.0F};
    const Color to{1.0F, 0.6F, 0.2F, 0.5F};
    EXPECT_TRUE(Color::Lerp(from, to, 2.0F).Equals(Boxed(to)));
    EXPECT_TRUE(Color::Lerp(from, to, -1.0F).Equals(Boxed(from)));
    EXPECT_TRUE((to * 2.0F).Equals(Boxed(Color{2.0F, 1.2F, 0.4F, 1.0F}))); // alpha too

    // The two alphas bracket the tolerance of ==: a difference of about 0.000009 in one channel
    // still counts as equal, 0.00002 does not.
    EXPECT_TRUE(from == (Color{0.0F, 0.2F, 0.4F, 1.000009F}));
    EXPECT_FALSE(from == (Color{0.0F, 0.2F, 0.4F, 1.00002F}));
    // NaN separates the two comparisons: == fails even against itself, Equals succeeds.
    const Color withNaN{kNaN, 0.0F, 0.0F, 1.0F};
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN.Equals(Boxed(withNaN)));
    EXPECT_FALSE(from.Equals(Boxed(Vector4(from))));

    EXPECT_EQ((Vector4{1.0F, 2.0F, -3.0F, 0.5F}).GetHashCode(), (Color{1.0F, 2.0F, -3.0F, 0.5F}).GetHashCode());
    EXPECT_TRUE(Color::get_clear().Equals(Boxed(Color{0.0F, 0.0F, 0.0F, 0.0F})));
    EXPECT_TRUE(Color::get_black().Equals(Boxed(Color{0.0F, 0.0F, 0.0F, 1.0F})));
    EXPECT_EQ("RGBA(1.000, 0.500, 0.250, 1.000)", Kestro::ToStringUTF8(Boxed(Color{1.0F, 0.5F, 0.25F, 1.0F})));
}
} // namespace ColorsTests

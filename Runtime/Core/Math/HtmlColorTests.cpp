/*
 * Checks ParseHtmlColor through a table of texts with their expected result and colour, and
 * through a view that ends inside a longer string.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/HtmlColor.h"

#include <gtest/gtest.h>

#include <string>

TEST(HtmlColor, ParsesHexAndNames)
{
    struct Case
    {
        const char* text;
        bool parses;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    // Failing rows expect white, because the fallback is part of the contract. They cover wrong
    // digit counts, a non-hex digit, a trailing space, unknown names and the empty text.
    const Case cases[] = {
        {"#f00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#F00A", true, ColorRGBA32(255, 0, 0, 170)},
        {"#12345678", true, ColorRGBA32(18, 52, 86, 120)},
        {"#1234", true, ColorRGBA32(17, 34, 51, 68)},
        {"#a0B1c2", true, ColorRGBA32(160, 177, 194, 255)},
        {"Lime", true, ColorRGBA32(0, 255, 0, 255)},
        {"DARKBLUE", true, ColorRGBA32(0, 0, 160, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"#12345", false, white},
        {"#1234567890", false, white},
        {"#12", false, white},
        {"#", false, white},
        {"#12g", false, white},
        {"#f00 ", false, white},
        {"pink", false, white},
        {"gray", false, white},
        {"", false, white},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts from a colour no row expects, so a parse that left out untouched would fail the
        // comparison.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(c.parses, ParseHtmlColor(c.text, out));
        EXPECT_EQ(c.color, out);
    }
}

TEST(HtmlColor, ReadsOnlyTheGivenCharacters)
{
    // A view into a longer text: the characters after it do not count.
    const std::string text = "#f00bar";
    ColorRGBA32 out;
    // The view holds "#f00"; reading on would meet 'b' and 'a', which are hex digits too.
    EXPECT_TRUE(ParseHtmlColor(std::string_view(text).substr(0, 4), out));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), out);
}

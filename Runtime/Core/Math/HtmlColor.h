#pragma once
// Colour texts of rich text: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or a colour name.

#include <string_view>

struct ColorRGBA32;

// out starts as opaque white; a text that does not parse gives false and leaves it white.
// Names are compared ignoring case.
bool ParseHtmlColor(std::string_view text, ColorRGBA32& out);

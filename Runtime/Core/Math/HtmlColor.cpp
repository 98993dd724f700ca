/*
 * Turns a colour text into a ColorRGBA32 in two ways, chosen by the first character. A leading '#'
 * sends the rest to the hex parser and anything else is looked up in a fixed table of names.
 * ParseHtmlColor sets the white fallback first, and ParseHexColor writes out only once the whole
 * text is valid, so a failure leaves white.
 */
#include "Runtime/Core/Math/HtmlColor.h"

#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"

namespace HtmlColor
{
struct NamedHtmlColor
{
    const char* name;
    ColorRGBA32 color;
};

// Scanned from the top, so the first match wins. Several names share a colour: cyan and aqua,
// fuchsia and magenta.
const NamedHtmlColor kNamedHtmlColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},           {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},          {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},      {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},     {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},           {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},       {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},         {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},          {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},        {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

bool ParseHexColor(std::string_view digits, ColorRGBA32& out)
{
    // Must come before the loop: it caps the digits at 8, the size of values.
    if (digits.size() + 1 > 9)
        return false;
    int values[8];
    for (size_t i = 0; i < digits.size(); ++i)
    {
        values[i] = HexDigitValue(digits[i]);
        if (values[i] < 0)
            return false;
    }
    // Rejects the lengths 0, 1, 2, 5 and 7 that pass the cap.
    const size_t count = digits.size();
    if (count != 3 && count != 4 && count != 6 && count != 8)
        return false;

    // Short forms double each digit: #f0a is #ff00aa.
    UInt8 bytes[4] = {255, 255, 255, 255};
    const bool shortForm = count <= 4;
    const size_t channels = shortForm ? count : count / 2;
    for (size_t c = 0; c < channels; ++c)
    {
        // A short digit a gives 10 * 17 = 170; the pair a0 gives 10 * 16 + 0 = 160.
        const int value = shortForm ? values[c] * 17 : values[2 * c] * 16 + values[2 * c + 1];
        bytes[c] = static_cast<UInt8>(value);
    }
    out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}
}

bool ParseHtmlColor(std::string_view text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    // A '#' text never falls through to the names, even when its digits are bad.
    if (!text.empty() && text[0] == '#')
        return HtmlColor::ParseHexColor(text.substr(1), out);

    for (const HtmlColor::NamedHtmlColor& named : HtmlColor::kNamedHtmlColors)
    {
        if (EqualsIgnoringCaseASCII(text, named.name))
        {
            out = named.color;
            return true;
        }
    }
    return false;
}

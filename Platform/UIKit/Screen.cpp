/*
 * Keeps the size and scale of the one screen, which is built on the first call of Main. The
 * constructor passes the two environment texts through ReadSettings and hands the outcome to
 * SetSize, which later callers use as well. Both apply the same limits, and both change either all
 * three values or none.
 */
#include "Platform/UIKit/Screen.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

Screen& Screen::Main()
{
    // Made on first use and never deleted, so the reference stays valid while statics are
    // destroyed at exit.
    static Screen* s_Main = new Screen();
    return *s_Main;
}

std::vector<Screen*> Screen::GetScreens()
{
    return {&Main()};
}

namespace
{
// A whole number at the start of the text, the text moved past it; false for none or one beyond
// an int.
bool ReadWholeNumber(const char*& text, int& value)
{
    char* end = nullptr;
    // strtol sets errno only on overflow and does not clear it, so an older ERANGE would otherwise
    // refuse a good number.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = int(number);
    text = end;
    return true;
}
} // namespace

std::string Screen::ReadSettings(const char* size, const char* scale, int& width, int& height, float& factor)
{
    int newWidth = width;
    int newHeight = height;
    float newFactor = factor;
    if (size != nullptr && *size != '\0')
    {
        const char* at = size;
        // The order of the tests matters, as each number moves the position on. For "800x600" the
        // first read stops at the x, the increment steps over it, and the second read must end at
        // the terminator.
        if (!ReadWholeNumber(at, newWidth) || *at++ != 'x' || !ReadWholeNumber(at, newHeight) || *at != '\0' ||
            newWidth < 1 || newHeight < 1 || newWidth > kLargestSide || newHeight > kLargestSide)
            return "ORVEX_SCREEN_SIZE needs <width>x<height>, each from 1 to " + std::to_string(kLargestSide) +
                   " pixels, not \"" + size + "\".";
    }
    if (scale != nullptr && *scale != '\0')
    {
        char* end = nullptr;
        newFactor = std::strtof(scale, &end);
        // Written as a negated range so that "nan", which strtof accepts, is refused too: each
        // comparison with it is false.
        if (end == scale || *end != '\0' || !(newFactor > 0.0F && newFactor <= kLargestScale))
            return "ORVEX_SCREEN_SCALE needs a number above 0 and at most " + std::to_string(int(kLargestScale)) +
                   ", not \"" + scale + "\".";
    }
    width = newWidth;
    height = newHeight;
    factor = newFactor;
    return std::string();
}

Screen::Screen()
{
    int width = m_PixelWidth;
    int height = m_PixelHeight;
    float factor = m_Scale;
    const std::string error =
        ReadSettings(std::getenv("ORVEX_SCREEN_SIZE"), std::getenv("ORVEX_SCREEN_SCALE"), width, height, factor);
    if (!error.empty())
        std::fprintf(stderr, "%s The screen stays %d x %d pixels at scale %g.\n", error.c_str(), m_PixelWidth,
                     m_PixelHeight, double(m_Scale));
    // After an error the three locals still hold the defaults, so this call then sets the same
    // values again.
    SetSize(width, height, factor);
}

bool Screen::SetSize(int pixelWidth, int pixelHeight, float scale)
{
    if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > kLargestSide || pixelHeight > kLargestSide ||
        !(scale > 0.0F && scale <= kLargestScale))
        return false;
    m_PixelWidth = pixelWidth;
    m_PixelHeight = pixelHeight;
    m_Scale = scale;
    return true;
}

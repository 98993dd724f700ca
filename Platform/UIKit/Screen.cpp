#include "Platform/UIKit/Screen.h"

#include <cstdio>
#include <cstdlib>

Screen& Screen::Main()
{
    static Screen* s_Main = new Screen();
    return *s_Main;
}

std::vector<Screen*> Screen::GetScreens()
{
    return {&Main()};
}

Screen::Screen()
{
    const char* size = std::getenv("ORVEX_SCREEN_SIZE");
    const char* scale = std::getenv("ORVEX_SCREEN_SCALE");
    int width = m_PixelWidth;
    int height = m_PixelHeight;
    float factor = m_Scale;
    if (size != nullptr)
    {
        char rest = 0;
        if (std::sscanf(size, "%dx%d%c", &width, &height, &rest) != 2)
        {
            width = m_PixelWidth;
            height = m_PixelHeight;
        }
    }
    if (scale != nullptr)
    {
        char* end = nullptr;
        factor = std::strtof(scale, &end);
        if (end == scale || *end != '\0')
            factor = m_Scale;
    }
    SetSize(width, height, factor);
}

bool Screen::SetSize(int pixelWidth, int pixelHeight, float scale)
{
    // The upper bound keeps every pixel count within 32 bits.
    const int kLargestSide = 16384;
    if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > kLargestSide || pixelHeight > kLargestSide ||
        !(scale > 0.0F && scale <= 16.0F))
        return false;
    m_PixelWidth = pixelWidth;
    m_PixelHeight = pixelHeight;
    m_Scale = scale;
    return true;
}

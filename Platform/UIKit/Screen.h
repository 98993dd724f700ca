#pragma once
// The screens the application can draw on. This machine has one stand-in screen, phone sized by
// default: 640 x 1136 pixels at scale 2 (320 x 568 points), portrait. ORVEX_SCREEN_SIZE
// ("<width>x<height>", pixels) and ORVEX_SCREEN_SCALE (a positive number) change it at start, a
// value out of range being refused on the error stream; SetSize changes it at run time (the
// display code, tests).

#include <string>
#include <vector>

class Screen
{
public:
    // The main screen; the first of GetScreens.
    static Screen& Main();
    static std::vector<Screen*> GetScreens();

    // Size in pixels, and the number of pixels per point.
    int GetPixelWidth() const { return m_PixelWidth; }
    int GetPixelHeight() const { return m_PixelHeight; }
    float GetScale() const { return m_Scale; }
    // Size in points (pixels divided by the scale).
    float GetWidth() const { return float(m_PixelWidth) / m_Scale; }
    float GetHeight() const { return float(m_PixelHeight) / m_Scale; }

    // Sizes below 1 or above kLargestSide and scales that are not positive or above kLargestScale
    // are refused (false, nothing changes). The largest side keeps every pixel count within 32 bits.
    bool SetSize(int pixelWidth, int pixelHeight, float scale);
    static constexpr int kLargestSide = 16384;
    static constexpr float kLargestScale = 16.0F;

    // ORVEX_SCREEN_SIZE's and ORVEX_SCREEN_SCALE's texts over the size and scale given (a null or
    // empty text changes nothing). A text that is malformed or out of range leaves all three as
    // they were and gives the error's text; else the answer is empty.
    static std::string ReadSettings(const char* size, const char* scale, int& width, int& height, float& factor);

    // An opaque handle that names the screen to the engine.
    const void* GetNativeHandle() const { return this; }

private:
    Screen();

    int m_PixelWidth = 640;
    int m_PixelHeight = 1136;
    float m_Scale = 2.0F;
};

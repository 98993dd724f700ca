/*
 * Holds a position and size and derives the far edges on request, so they follow any change to the
 * fields; a negative width puts the x maximum below x.
 */
#pragma once
// Axis-aligned rectangle given by its corner (x, y) and its size.

struct Rectf
{
    float x, y, width, height;

    constexpr Rectf() : x(0.0F), y(0.0F), width(0.0F), height(0.0F) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }
};

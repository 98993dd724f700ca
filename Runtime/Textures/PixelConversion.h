#pragma once
// Converting runs of pixels between the uncompressed formats. Three families: the 8-bit family
// (Alpha8, ARGB4444, RGB24, RGBA32, ARGB32, RGB565, BGR24, RGBA4444, BGRA32, ABGR32), half
// (RHalf, RGHalf, RGBAHalf) and float (RFloat, RGFloat, RGBFloat, RGBAFloat, ARGBFloat).
//
// Rules: channels move to their place in the destination layout; widening repeats the top bits
// in the new low bits (4 -> 8 bits is x * 17); narrowing keeps the top bits; a missing alpha is
// opaque; Alpha8 reads as black with its alpha. Bytes become floats as byte / 255; floats become
// bytes clamped to [0, 1] x 255 + 0.5; channels a float source lacks read as 1.0 (255).

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Textures/TextureFormat.h"

bool IsEightBitFamilyFormat(TextureFormat format);

typedef void (*PixelRunFunction)(const UInt8* source, UInt8* destination, int count);

// Converts runs from one format to another: directly within the 8-bit family and between any two
// half/float formats, through ARGB32 (with a scratch row sized by the longest run) between the
// 8-bit family and half/float. Formats without a channel layout (9, 21, 22, compressed) have no
// converter: IsValid is false and Convert does nothing.
class PixelRowConverter
{
public:
    PixelRowConverter(TextureFormat from, TextureFormat to);
    ~PixelRowConverter();

    PixelRowConverter(const PixelRowConverter&) = delete;
    PixelRowConverter& operator=(const PixelRowConverter&) = delete;

    bool IsValid() const { return m_Direct != nullptr || (m_ToARGB32 != nullptr && m_FromARGB32 != nullptr); }
    void Convert(const UInt8* source, UInt8* destination, int count);

private:
    PixelRunFunction m_Direct = nullptr;
    PixelRunFunction m_ToARGB32 = nullptr;
    PixelRunFunction m_FromARGB32 = nullptr;
    UInt8* m_Scratch = nullptr;
    int m_ScratchPixels = 0;
};

// The float value of a byte channel, byte x 0.003921569.
inline float ByteToUnitFloat(UInt8 value)
{
    return float(value) * 0.003921569F;
}

// A float channel as a byte: clamped to [0, 1] (NaN gives 0), x 255 + 0.5, truncated.
inline UInt8 UnitFloatToByte(float value)
{
    if (!(value > 0.0F))
        return 0;
    if (value >= 1.0F)
        return 255;
    return UInt8(value * 255.0F + 0.5F);
}

#pragma once
// Reading and writing single texels in any uncompressed format, bilinear sampling, rectangle
// reads (compressed ETC, ETC2 and ASTC data is decoded on demand, PVRTC for whole images), and the
// decode vectors of HDR-encoded textures.
//
// An image argument is (pixels, width, height, format) with rows of width x bytes per pixel; a
// compressed image holds ComputeImageByteSize(width, height, format) bytes. `clamp` clamps
// coordinates to the edge; otherwise they repeat.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Textures/TextureFormat.h"

class RasterView;

typedef ColorRGBA ColorRGBAf;
typedef ColorRGBA32 Color32;

void WritePixelFloat(UInt8* destination, const ColorRGBAf& colour, TextureFormat format);
void WritePixel32(UInt8* destination, Color32 colour, TextureFormat format);
Color32 ReadPixel32(const UInt8* source, TextureFormat format);
ColorRGBAf ReadPixelFloat(const UInt8* source, TextureFormat format);

// A coordinate of an axis of `size` texels, clamped or repeated into it.
int WrapOrClampCoordinate(SInt64 coordinate, int size, bool clamp);

void SetPixelInImage(const RasterView& image, int x, int y, bool clamp, const ColorRGBAf& colour);
ColorRGBAf GetPixelInImage(const UInt8* pixels, int width, int height, TextureFormat format, bool clamp, int x, int y);
// Samples at (u x width, v x height) without a half-texel offset: u = 0 is texel 0 exactly.
ColorRGBAf GetPixelBilinearInImage(const UInt8* pixels, int width, int height, TextureFormat format, bool clamp,
                                   float u, float v);

// Reads blockWidth x blockHeight texels from (x, y) into `out`, row by row. The rectangle must lie
// inside the image; false (and a logged error) otherwise or for an unsupported format.
bool GetPixelsInImage(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                      int blockHeight, ColorRGBAf* out);
bool GetPixels32InImage(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, Color32* out);

// The RGBA32 texels of the blocks that cover a region of a compressed image. Texel (x, y) of the
// image lies at (x mod blockEdge, y mod blockEdge) of the buffer, whose rows are bufferWidth texels
// long. The caller frees `pixels` with ORVEX_FREE(kMemTempAlloc, ...); null for formats without a
// region decoder.
struct DecodedRegion
{
    UInt8* pixels;
    int blockEdge;
    int bufferWidth;
};
DecodedRegion DecodeCompressedRegion(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y,
                                     int regionWidth, int regionHeight);

// (multiplier, exponent, offset, 0) with which shaders decode HDR-encoded textures of a usage mode.
Vector4f ComputeHDRDecodeVector(int usageMode, bool linear);
Vector4f ComputeHDRDecodeVectorScaled(int usageMode, bool linear, float intensity);

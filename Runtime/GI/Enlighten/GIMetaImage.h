#pragma once
// The CPU steps between the meta pass's read-back and the GI kit: empty texels (alpha 0) filled
// from their covered neighbours, optionally only within the texel's own chart, halving by 2 x 2
// averages, and the read-back's ARGB bytes put in RGBA order. Images are RGBA8, rows of width
// texels at the given stride (in texels).

#include "Runtime/Core/Kernel/BaseTypes.h"

// The alpha-weighted mean of the covered neighbours (texel + each offset), rounded to nearest;
// false (out untouched) when none is covered. With chart ids only neighbours of the texel's chart
// count.
bool DilateTexel(const UInt8* pixels, int texel, UInt8* out, const int* offsets, int count);
bool DilateTexelInChart(const UInt8* pixels, int texel, UInt8* out, const int* offsets, int count,
                        const SInt32* chartIds);
// One pass from source into target (covered texels copied, empty ones dilated).
void DilateImage(const UInt8* source, UInt8* target, int width, int height, int stride, const SInt32* chartIds);
// In place; the result is packed with a row stride of stride / 2 texels.
void DownsampleImage2x(UInt8* pixels, int width, int height, int stride);
void SwizzleARGBToRGBA(UInt8* pixels, int width, int height);
// dilationCount passes, then downsampleCount halvings, into destination (its final size).
bool DilateAndDownsample(const UInt8* pixels, int width, int height, int downsampleCount, int dilationCount,
                         UInt8* destination, const SInt32* chartIds);

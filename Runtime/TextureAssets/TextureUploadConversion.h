#pragma once
// The images an upload makes when the device cannot take a 2D texture's pixels as they are: a
// copy rescaled to the power-of-two size the device takes, and an unscaled copy padded to it (the
// image in the lower left corner, its last row and column repeated to the edges). The synchronous
// upload and the conversion job of streamed uploads share these functions; they work on plain
// buffers and read no more than the source description says it holds.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

// Images of one size and format, each a chain of mip levels, image after image.
struct TextureImagesDesc
{
    int width = 0;
    int height = 0;
    TextureFormat format = 0;
    int mipCount = 1; // levels each image holds
    int imageCount = 1;
    size_t imageSize = 0; // bytes of one image with its levels
};

// The images an upload of the source makes in the format: at the GPU size for that format, with a
// full chain of that size when the source has mips (else one level).
TextureImagesDesc DescribeUploadImages(const TextureImagesDesc& source, TextureFormat format, bool hasMips);

// The format a rescaled copy is made in: RGBA32 for block-compressed sources, else their own.
TextureFormat RescaledUploadFormat(TextureFormat format);

// The source level that best matches a destination level's size: the difference of the two
// sizes' binary logarithms, at least 0 and at most the last level.
int MatchingSourceLevel(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                        int sourceLevels);

// Fills every level of every destination image from the matching source level: rescaled
// bilinearly (compressed sources are decoded first; a level that cannot be decoded stays as it
// was), or padded (copied without scaling; compressed data block row by block row with the rest
// zero). The destination is image count x image size bytes.
void FillRescaledImages(const UInt8* source, const TextureImagesDesc& sourceDesc, UInt8* destination,
                        const TextureImagesDesc& destinationDesc);
void FillPaddedImages(const UInt8* source, const TextureImagesDesc& sourceDesc, UInt8* destination,
                      const TextureImagesDesc& destinationDesc);

// Mip chains and padding: building lower mip levels from level 0, repeating the last column and
// row of an image's content, and placing block-compressed data into a larger image.

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Textures/HalfTables.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstring>

namespace ImageLevelsDetail
{
// The mean of two slices, into the first. Byte formats average byte by byte; half and float
// formats average their values (averaging their bytes would mix exponent and mantissa bits).
void AverageSlices(UInt8* inOut, const UInt8* other, size_t bytes, TextureFormat format)
{
    if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, inOut + i, 4);
            std::memcpy(&b, other + i, 4);
            a = (a + b) * 0.5F;
            std::memcpy(inOut + i, &a, 4);
        }
    }
    else if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            UInt16 a, b;
            std::memcpy(&a, inOut + i, 2);
            std::memcpy(&b, other + i, 2);
            // The sum is taken in float because it can exceed the half range: 65504 + 65504 is
            // 131008, which only fits a half again once it is halved.
            a = FloatToHalfRounded((HalfToFloatExact(a) + HalfToFloatExact(b)) * 0.5F);
            std::memcpy(inOut + i, &a, 2);
        }
    }
    else
    {
        // Rounds down: 255 and 254 give 509 >> 1 = 254.
        for (size_t i = 0; i < bytes; ++i)
            inOut[i] = UInt8((UInt32(inOut[i]) + other[i]) >> 1);
    }
}
}

// Levels lie back to back in the one buffer, slices and rows without padding, so pixels must have
// room for the whole chain and not just level 0. Each level is filtered from the one before it,
// which is why they are built in order.
void GenerateMipLevels(UInt8* pixels, int width, int height, int depth, TextureFormat format)
{
    const int bpp = GetBytesPerPixel(format);
    const int levels = ComputeMipLevelCount(width, height, depth);
    if (pixels == nullptr || bpp == 0 || width <= 0 || height <= 0 || depth <= 0)
        return;
    UInt8* scratch = nullptr;
    int w = width, h = height, d = depth;
    UInt8* previous = pixels;
    for (int level = 1; level < levels; ++level)
    {
        // Each axis halves rounding down and stops at 1 on its own: 5x3x1 goes to 2x1x1, then
        // 1x1x1.
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const size_t sliceBytes = size_t(w) * size_t(h) * size_t(bpp);
        const size_t newSliceBytes = size_t(nw) * size_t(nh) * size_t(bpp);
        UInt8* next = previous + sliceBytes * size_t(d);
        if (d < 2)
        {
            BlitImage(RasterView(nw, nh, nw * bpp, format, next), RasterView(w, h, w * bpp, format, previous), false,
                      kBlitBilinear);
        }
        else
        {
            // Allocated once, at the first level that halves the depth. Slices never grow further
            // down the chain, so this size serves every later level too.
            if (scratch == nullptr)
                scratch = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, newSliceBytes + size_t(bpp)));
            // Output slice k is the mean of input slices 2k and 2k + 1, each shrunk first. As nd
            // is d / 2 rounded down, 2k + 1 stays below d; with d = 3 the one output slice comes
            // from slices 0 and 1.
            for (int k = 0; k < nd; ++k)
            {
                UInt8* slice = next + newSliceBytes * size_t(k);
                const RasterView out(nw, nh, nw * bpp, format, slice);
                BlitImage(out, RasterView(w, h, w * bpp, format, previous + sliceBytes * size_t(2 * k)), false,
                          kBlitBilinear);
                BlitImage(RasterView(nw, nh, nw * bpp, format, scratch),
                          RasterView(w, h, w * bpp, format, previous + sliceBytes * size_t(2 * k + 1)), false,
                          kBlitBilinear);
                ImageLevelsDetail::AverageSlices(slice, scratch, newSliceBytes, format);
            }
        }
        previous = next;
        w = nw;
        h = nh;
        d = nd;
    }
    ORVEX_FREE(kMemTempAlloc, scratch);
}

void ExtendImageEdges(const RasterView& image, int validWidth, int validHeight)
{
    if (image.IsEmpty() || validWidth <= 0 || validHeight <= 0)
        return;
    // A valid size beyond the image is cut to it, which leaves nothing to extend on that axis.
    const int vw = std::min(validWidth, image.GetWidth());
    const int vh = std::min(validHeight, image.GetHeight());
    const size_t bpp = size_t(GetBytesPerPixel(image.GetFormat()));
    auto extendRow = [&](UInt8* row) {
        const UInt8* last = row + size_t(vw - 1) * bpp;
        for (int x = vw; x < image.GetWidth(); ++x)
            std::memcpy(row + size_t(x) * bpp, last, bpp);
    };
    for (int y = 0; y < vh; ++y)
        extendRow(image.GetRow(y));
    for (int y = vh; y < image.GetHeight(); ++y)
    {
        // Row vh - 1 is inside the content and already final. Only its vw content pixels are
        // copied; extendRow then fills the rest, so the corner repeats the content's last pixel.
        std::memcpy(image.GetRow(y), image.GetRow(vh - 1), size_t(vw) * bpp);
        extendRow(image.GetRow(y));
    }
}

void CopyCompressedBlocksPadded(TextureFormat format, const UInt8* source, int sourceWidth, int sourceHeight,
                                UInt8* destination, int destinationWidth, int destinationHeight, bool zeroFill,
                                size_t sourceBytes)
{
    const size_t blockBytes = size_t(GetCompressedBlockBytes(format));
    const int edge = GetCompressedBlockEdge(format);
    // Partly covered blocks count as whole: with an edge of 4, a size of 5 takes 2 blocks.
    auto blocks = [edge](int size) { return size > 0 ? (size + edge - 1) / edge : 0; };
    const int dbx = blocks(destinationWidth), dby = blocks(destinationHeight);
    // A source larger than the destination is cut to it rather than written past its end.
    const int sbx = std::min(blocks(sourceWidth), dbx), sby = std::min(blocks(sourceHeight), dby);
    // The stride comes from the uncut source width. Using sbx here would misplace every row after
    // the first when the source is wider than the destination.
    const size_t sourceRow = size_t(blocks(sourceWidth)) * blockBytes;
    const size_t destinationRow = size_t(dbx) * blockBytes;
    for (int row = 0; row < dby; ++row)
    {
        UInt8* out = destination + destinationRow * size_t(row);
        // The blocks of this row the source has.
        const size_t rowStart = sourceRow * size_t(row);
        // Whole blocks left in the source from this row on. The rowStart test keeps the unsigned
        // subtraction from wrapping. With 8-byte blocks, 4 per row and 72 source bytes, row 2
        // starts at 64 and holds 1 block; row 3 would start at 96 and holds 0.
        const size_t held = row < sby && rowStart < sourceBytes ? (sourceBytes - rowStart) / blockBytes : 0;
        // The held count can run on into later rows, so the row's own width limits it as well.
        const int copied = int(std::min(size_t(sbx), held));
        if (copied > 0)
            std::memcpy(out, source + rowStart, size_t(copied) * blockBytes);
        // Without zeroFill, blocks the source does not cover keep what the destination held.
        if (zeroFill)
            std::memset(out + size_t(copied) * blockBytes, 0, size_t(dbx - copied) * blockBytes);
    }
}

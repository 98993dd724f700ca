/*
 * Builds the replacement mip chains for an upload in buffers the caller owns. DescribeUploadImages
 * gives the layout, from which the caller sizes the destination, and then one of the two fill
 * functions writes it. Both fills go through ForEachLevel, which pairs each destination level with
 * a source level by size and hands the pair to a callback that scales or copies. A level that is
 * skipped keeps the bytes the buffer already had. No state is kept between calls.
 */
#include "Runtime/TextureAssets/TextureUploadConversion.h"

#include "Runtime/TextureAssets/Texture.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>

namespace TextureUploadConversionDetail
{
// Counts the halvings needed to reach 1, so 100 gives 6. Zero and negative values never enter the
// loop and give 0.
int FloorLog2(int value)
{
    int result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}

struct Level
{
    int width;
    int height;
    size_t offset; // from the start of the image
    size_t bytes;
};

// The offset is the size of all levels before this one. For an 8x8 RGBA32 image, level 1 is 4x4,
// starts at byte 256 and takes 64 bytes. Each side stops at 1, so level 2 of an 8x2 image is 2x1.
Level DescribeLevel(const TextureImagesDesc& desc, int level)
{
    const int width = std::max(1, desc.width >> level);
    const int height = std::max(1, desc.height >> level);
    return Level{width, height, SumMipChainBytes(desc.width, desc.height, desc.format, level),
                 ComputeImageByteSize(width, height, desc.format)};
}

// The stated count is not taken on its own: a 4x4 image has at most three levels whatever mipCount
// says, and a count of zero or less is treated as one.
int LevelsHeld(const TextureImagesDesc& desc)
{
    return std::max(1, std::min(desc.mipCount, ComputeMipLevelCount(desc.width, desc.height, 1)));
}

// Bytes of a level made of whole blocks, with each side rounded up: 6x6 in 4x4 blocks of 8 bytes
// is 2 x 2 x 8 = 32. ComputeImageByteSize can give less for such sizes in some formats, which is
// why FillPaddedImages compares the two.
size_t BlockBytes(TextureFormat format, int width, int height)
{
    const int edge = GetCompressedBlockEdge(format);
    return size_t((width + edge - 1) / edge) * size_t((height + edge - 1) / edge) *
           size_t(GetCompressedBlockBytes(format));
}

// Rows are tightly packed, so this fits uncompressed formats only. Compressed data must not be
// viewed through it.
RasterView LevelView(UInt8* image, const TextureImagesDesc& desc, const Level& level)
{
    return RasterView(level.width, level.height, level.width * GetBytesPerPixel(desc.format), desc.format,
                      image + level.offset);
}

// Runs fill(source level, destination level, source image, destination image) for each level of
// each destination image that the source has an image for.
template<typename Fill>
void ForEachLevel(const UInt8* source, const TextureImagesDesc& sourceDesc, UInt8* destination,
                  const TextureImagesDesc& destinationDesc, Fill fill)
{
    const int images = std::min(sourceDesc.imageCount, destinationDesc.imageCount);
    const int sourceLevels = LevelsHeld(sourceDesc);
    const int destinationLevels = LevelsHeld(destinationDesc);
    for (int image = 0; image < images; ++image)
    {
        const UInt8* sourceImage = source + sourceDesc.imageSize * size_t(image);
        UInt8* destinationImage = destination + destinationDesc.imageSize * size_t(image);
        for (int level = 0; level < destinationLevels; ++level)
        {
            const Level to = DescribeLevel(destinationDesc, level);
            // Levels are paired by size and not by index, because the destination chain may start
            // at a larger size than the source.
            const Level from = DescribeLevel(sourceDesc, MatchingSourceLevel(sourceDesc.width, sourceDesc.height,
                                                                             to.width, to.height, sourceLevels));
            // Offsets count from the start of one image, so this check also keeps a level from
            // running into the next image. A pair that does not fit on either side is dropped
            // before any byte is touched.
            if (from.offset + from.bytes > sourceDesc.imageSize || to.offset + to.bytes > destinationDesc.imageSize)
                continue;
            fill(from, to, sourceImage, destinationImage);
        }
    }
}
} // namespace TextureUploadConversionDetail

TextureFormat RescaledUploadFormat(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
}

TextureImagesDesc DescribeUploadImages(const TextureImagesDesc& source, TextureFormat format, bool hasMips)
{
    TextureImagesDesc desc;
    desc.width = ComputeGLTextureSize(source.width, hasMips, format);
    desc.height = ComputeGLTextureSize(source.height, hasMips, format);
    desc.format = format;
    // The chain length comes from the new size, not from source.mipCount: a 100x100 source
    // enlarged to 128x128 gets 8 levels. It has to be set before imageSize, which sums over it.
    desc.mipCount = hasMips ? ComputeMipLevelCount(desc.width, desc.height, 1) : 1;
    desc.imageCount = source.imageCount;
    desc.imageSize = SumMipChainBytes(desc.width, desc.height, format, desc.mipCount);
    return desc;
}

int MatchingSourceLevel(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                        int sourceLevels)
{
    using namespace TextureUploadConversionDetail;
    // For a 100x100 source, the 128 and 64 destination levels give -1 and 0 and both use level 0,
    // while the 32 level gives 1 and uses the 50x50 level. The side that shrinks more decides.
    const int level = std::max({0, FloorLog2(sourceWidth) - FloorLog2(destinationWidth),
                                FloorLog2(sourceHeight) - FloorLog2(destinationHeight)});
    // A source with one level serves all destination levels from level 0. The inner max keeps the
    // result at 0 even for a level count of 0.
    return std::min(level, std::max(sourceLevels - 1, 0));
}

void FillRescaledImages(const UInt8* source, const TextureImagesDesc& sourceDesc, UInt8* destination,
                        const TextureImagesDesc& destinationDesc)
{
    using namespace TextureUploadConversionDetail;
    const bool compressed = IsCompressedTextureFormat(sourceDesc.format);
    ForEachLevel(
        source, sourceDesc, destination, destinationDesc,
        [&](const Level& from, const Level& to, const UInt8* sourceImage, UInt8* destinationImage) {
            // The destination format must be uncompressed, as RescaledUploadFormat returns, since
            // pixels are written straight into this view.
            const RasterView target = LevelView(destinationImage, destinationDesc, to);
            if (!compressed)
            {
                const RasterView view = LevelView(const_cast<UInt8*>(sourceImage), sourceDesc, from);
                BlitImage(target, view, false, kBlitBilinear);
                return;
            }
            // Decoded into whole blocks, then the level's own size is scaled.
            RasterImage decoded((from.width + 3) & ~3, (from.height + 3) & ~3, kTexFormatRGBA32);
            if (decoded.IsEmpty() || !DecompressNativeTextureFormat(
                                         sourceDesc.format, from.width, from.height, sourceImage + from.offset,
                                         from.bytes, decoded.GetWidth(), decoded.GetHeight(), decoded.GetPixels()))
                return;
            // The view leaves out the columns and rows added by rounding up to whole blocks. For a
            // 6x6 level decoded into 8x8, they would otherwise be blended into the scaled result.
            BlitImage(target, RasterView::MakeSubView(decoded, 0, 0, from.width, from.height), false, kBlitBilinear);
        });
}

void FillPaddedImages(const UInt8* source, const TextureImagesDesc& sourceDesc, UInt8* destination,
                      const TextureImagesDesc& destinationDesc)
{
    using namespace TextureUploadConversionDetail;
    const bool compressed = IsCompressedTextureFormat(sourceDesc.format);
    ForEachLevel(source, sourceDesc, destination, destinationDesc,
                 [&](const Level& from, const Level& to, const UInt8* sourceImage, UInt8* destinationImage) {
                     if (compressed)
                     {
                         // Levels of odd sizes of some formats store fewer bytes than whole blocks:
                         // the blocks they hold are copied, never read past their end, and the
                         // destination is written only where it has whole blocks.
                         if (to.bytes < BlockBytes(sourceDesc.format, to.width, to.height))
                             return;
                         CopyCompressedBlocksPadded(sourceDesc.format, sourceImage + from.offset, from.width,
                                                    from.height, destinationImage + to.offset, to.width, to.height,
                                                    true, from.bytes);
                         return;
                     }
                     const RasterView target = LevelView(destinationImage, destinationDesc, to);
                     const RasterView view = LevelView(const_cast<UInt8*>(sourceImage), sourceDesc, from);
                     BlitImage(target, view, false, kBlitCopy);
                     // Has to follow the copy, since the repeated pixels are taken from the target
                     // itself. For a 100x60 level in a 128x64 target, columns 100 to 127 repeat
                     // column 99 and rows 60 to 63 repeat row 59.
                     ExtendImageEdges(target, std::min(from.width, to.width), std::min(from.height, to.height));
                 });
}

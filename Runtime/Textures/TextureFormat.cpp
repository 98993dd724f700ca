/*
 * Answers what a format number stores and how many bytes an image or mip chain of it takes. The
 * predicates are range tests over the enum's numbering, so adding or moving a number means
 * checking each range, the switch lists and both tables here. Sizes flow one way:
 * ComputeMipChainByteSize gets its level count from ComputeMipLevelCount, SumMipChainBytes shrinks
 * the edges level by level, and ComputeImageByteSize picks a block formula or falls back to bytes
 * per pixel. Numbers that match no case end in a default, not an error.
 */
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>

namespace TextureFormatDetail
{
// Bytes per pixel of formats 0-61.
const UInt8 kBytesPerPixel[62] = {
    0,  1, 2, 3,  4, 4, 16, 2, 3, 2, // 0-9
    0,  0, 0, 2,  4, 2, 4,  8, 4, 8, // 10-19
    16, 2, 0, 12, 0, 0, 0,  0, 0, 0, // 20-29
    0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 30-39
    0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 40-49
    0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 50-59
    0,  0,                           // 60-61
};

inline bool InRange(TextureFormat format, int first, int last)
{
    return format >= first && format <= last;
}

// Counts the blocks that cover the image, a partly filled one as whole: 13 x 1 at edge 12 gives 2
// * 1. Both counts are widened to size_t before they are multiplied, not after.
inline size_t Blocks(int width, int height, int edge)
{
    return size_t((width + edge - 1) / edge) * size_t((height + edge - 1) / edge);
}
}

const FormatDescriptor& GetFormatDescriptor(TextureFormat format)
{
    // The position in the array is the format number, so entries must stay in numeric order
    // without gaps. Slot 0 and the slots given as plain numbers hold the RGBA32 layout. The array
    // is static, so returned references stay valid after the call.
    static const FormatDescriptor kLayouts[] = {
        DescribeTextureFormat(kTexFormatRGBA32),
        DescribeTextureFormat(kTexFormatAlpha8),
        DescribeTextureFormat(kTexFormatARGB4444),
        DescribeTextureFormat(kTexFormatRGB24),
        DescribeTextureFormat(kTexFormatRGBA32),
        DescribeTextureFormat(kTexFormatARGB32),
        DescribeTextureFormat(kTexFormatARGBFloat),
        DescribeTextureFormat(kTexFormatRGB565),
        DescribeTextureFormat(kTexFormatBGR24),
        DescribeTextureFormat(9),
        DescribeTextureFormat(10),
        DescribeTextureFormat(11),
        DescribeTextureFormat(12),
        DescribeTextureFormat(kTexFormatRGBA4444),
        DescribeTextureFormat(kTexFormatBGRA32),
        DescribeTextureFormat(kTexFormatRHalf),
        DescribeTextureFormat(kTexFormatRGHalf),
        DescribeTextureFormat(kTexFormatRGBAHalf),
        DescribeTextureFormat(kTexFormatRFloat),
        DescribeTextureFormat(kTexFormatRGFloat),
        DescribeTextureFormat(kTexFormatRGBAFloat),
        DescribeTextureFormat(21),
        DescribeTextureFormat(22),
        DescribeTextureFormat(kTexFormatRGBFloat),
    };
    // 1000 lies far outside the array, so its layout is kept apart and tested for before the range
    // check, which would answer with RGBA32.
    static const FormatDescriptor kABGR32 = DescribeTextureFormat(kTexFormatABGR32);
    if (format == kTexFormatABGR32)
        return kABGR32;
    if (format < 0 || format >= int(ORVEX_ARRAY_SIZE(kLayouts)))
        return kLayouts[0];
    return kLayouts[format];
}

bool IsValidTextureFormat(TextureFormat format)
{
    using TextureFormatDetail::InRange;
    // 23 and 1000 have layouts but are left out; IsImageBufferTextureFormat is the test that
    // admits them. 28 and 29 fail here too, although they count as compressed.
    return InRange(format, 1, 22) || InRange(format, 30, 36) || InRange(format, 41, 61);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    using TextureFormatDetail::InRange;
    return InRange(format, 10, 12) || InRange(format, 28, 36) || InRange(format, 41, 59);
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
        case 17:
        case 20:
        case 31:
        case 33:
        case 36:
        case 46:
        case 47: return true;
        default: return TextureFormatDetail::InRange(format, 54, 59);
    }
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return TextureFormatDetail::InRange(format, kTexFormatRHalf, kTexFormatRGBAHalf);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRFloat || format == kTexFormatRGFloat ||
           format == kTexFormatRGBAFloat || format == kTexFormatRGBFloat;
}

bool IsImageBufferTextureFormat(TextureFormat format)
{
    using TextureFormatDetail::InRange;
    return InRange(format, 1, 8) || InRange(format, 13, 21) || format == kTexFormatRGBFloat ||
           format == kTexFormatABGR32;
}

int GetBytesPerPixel(TextureFormat format)
{
    // The format is signed, so the lower bound is needed: -1 would otherwise read before the
    // table.
    if (format >= 0 && format < int(ORVEX_ARRAY_SIZE(TextureFormatDetail::kBytesPerPixel)))
        return TextureFormatDetail::kBytesPerPixel[format];
    return format == kTexFormatABGR32 ? 4 : 0;
}

int GetBytesPerPixelIfUncompressed(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

int GetTextureFormatBlockDimension(TextureFormat format)
{
    using TextureFormatDetail::InRange;
    return InRange(format, 10, 12) || InRange(format, 34, 36) || InRange(format, 41, 47) ? 4 : 1;
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    using TextureFormatDetail::InRange;
    // These edges match the row floors in ComputeImageByteSize: 16 texels at 2 bits and 8 texels
    // at 4 bits are both 32 bits.
    if (InRange(format, 30, 31))
        return 16;
    if (InRange(format, 32, 33))
        return 8;
    return GetTextureFormatBlockDimension(format);
}

int GetCompressedBlockBytes(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatDXT1:
        case kTexFormatETC_RGB4:
        case kTexFormatATC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1: return 8;
        // Only meaningful for block formats: uncompressed and unknown numbers land here as well
        // and get 16.
        default: return 16;
    }
}

int GetCompressedBlockEdge(TextureFormat format)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    // The RGB and RGBA runs list the same six edges in the same order, hence the remainder: 58 -
    // 48 = 10, 10 % 6 = 4, edge 10.
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return kEdges[(format - kTexFormatASTC_RGB_4x4) % 6];
    return 4;
}

size_t ComputeImageByteSize(int width, int height, TextureFormat format)
{
    using namespace TextureFormatDetail;
    if (width <= 0 || height <= 0)
        return 0;
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    switch (format)
    {
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatATC_RGBA8: return Blocks(width, height, 4) * 16;
        case kTexFormatDXT1:
        case kTexFormatATC_RGB4: return Blocks(width, height, 4) * 8;
        case kTexFormatPVRTC_RGB2:
        // Rows under 16 texels count as 32 bits and heights under 8 as 8, so 1 x 1 takes 32 * 8 /
        // 8 = 32 bytes. The + 7 rounds bits up to whole bytes.
        case kTexFormatPVRTC_RGBA2: return ((w < 16 ? 32 : 2 * w) * std::max<size_t>(h, 8) + 7) / 8;
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4: return ((w < 8 ? 32 : 4 * w) * std::max<size_t>(h, 8) + 7) / 8;
        case kTexFormatETC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        // The floor is one 4 x 4 block: 1 x 1 gives 16 * 4 bits = 8 bytes, while 6 x 6 gives 24 *
        // 6 = 144 bits = 18 bytes.
        case kTexFormatETC2_RGBA1: return ((w < 4 ? 16 : 4 * w) * std::max<size_t>(h, 4) + 7) / 8;
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
        case kTexFormatETC2_RGBA8: return ((w < 4 ? 32 : 8 * w) * std::max<size_t>(h, 4) + 7) / 8;
        case kTexFormatYUY2: return w * h * 2;
        default:
            if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
                return Blocks(width, height, GetCompressedBlockEdge(format)) * 16;
            // Formats with zero bytes per pixel, such as the crunched ones and unknown numbers,
            // come out as 0 bytes here.
            return h * size_t(ComputeRowByteSize(width, format));
    }
}

size_t SumMipChainBytes(int width, int height, TextureFormat format, int mipCount)
{
    if (width == 0 || height == 0 || mipCount <= 0)
        return 0;
    size_t total = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        // Shifting a 32-bit int by 32 or more is undefined. At 31 a positive edge is already 0 and
        // max lifts it to 1, so further levels repeat the 1 x 1 size.
        const int shift = std::min(i, 31);
        total += ComputeImageByteSize(std::max(1, width >> shift), std::max(1, height >> shift), format);
    }
    return total;
}

size_t ComputeMipChainByteSize(int width, int height, TextureFormat format)
{
    return SumMipChainBytes(width, height, format, ComputeMipLevelCount(width, height, 1));
}

int ComputeMipLevelCount(int width, int height, int depth)
{
    // The 0 in the list turns all-negative input into 0, which must return early because
    // __builtin_clz is undefined for 0. For 257 it yields 23, so the count is 32 - 23 = 9.
    const UInt32 largest = UInt32(std::max({width, height, depth, 0}));
    if (largest == 0)
        return 0;
    return 32 - __builtin_clz(largest);
}

#pragma once
// Pixel formats of textures, images and uploads: the format numbers, what each stores, and the
// byte sizes of images and mip chains. Pure arithmetic on numbers; no state.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>

// A format is a plain number: stored files, uploads and scripts pass numbers that may name no
// format at all, and every function here answers them without failing.
typedef SInt32 TextureFormat;

enum : TextureFormat
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9, // one unsigned 16-bit value per pixel; filled directly, never converted
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21, // 2 bytes per pixel, no converter
    kTexFormatUnsized22 = 22,
    kTexFormatRGBFloat = 23, // image buffers only
    kTexFormatCrunchDXT1 = 28,
    kTexFormatCrunchDXT5 = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatUnsized60 = 60,
    kTexFormatUnsized61 = 61,
    kTexFormatABGR32 = 1000, // image buffers only
};

// How the channels of a pixel lie in memory. For integer formats each channel is a bit field of
// the little-endian pixel word; for half and float formats bits is 1 when the channel is present,
// shift its element index and mask 1 << index.
enum TextureFormatKind
{
    kFormatKindInteger = 0,
    kFormatKindHalf = 1,
    kFormatKindFloat = 2,
};

struct FormatChannel
{
    UInt32 bits;
    UInt32 shift;
    UInt32 mask;
};

struct FormatDescriptor
{
    TextureFormatKind kind;
    int bytesPerPixel;
    FormatChannel alpha;
    FormatChannel red;
    FormatChannel green;
    FormatChannel blue;
};

namespace TextureFormatLayout
{
constexpr FormatChannel Bits(UInt32 bits, UInt32 shift)
{
    return FormatChannel{bits, shift, bits == 0 ? 0U : ((1U << bits) - 1U) << shift};
}
constexpr FormatChannel Element(UInt32 index)
{
    return FormatChannel{1, index, 1U << index};
}
constexpr FormatChannel kNone = {0, 0, 0};
}

// The layout of a format; the RGBA32 layout answers every number without one of its own.
constexpr FormatDescriptor DescribeTextureFormat(TextureFormat format)
{
    using namespace TextureFormatLayout;
    switch (format)
    {
        case kTexFormatAlpha8: return {kFormatKindInteger, 1, Bits(8, 0), kNone, kNone, kNone};
        case kTexFormatARGB4444: return {kFormatKindInteger, 2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0)};
        case kTexFormatRGB24: return {kFormatKindInteger, 3, kNone, Bits(8, 0), Bits(8, 8), Bits(8, 16)};
        case kTexFormatARGB32: return {kFormatKindInteger, 4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24)};
        case kTexFormatRGB565: return {kFormatKindInteger, 2, kNone, Bits(5, 11), Bits(6, 5), Bits(5, 0)};
        case kTexFormatBGR24: return {kFormatKindInteger, 3, kNone, Bits(8, 16), Bits(8, 8), Bits(8, 0)};
        case kTexFormatRGBA4444: return {kFormatKindInteger, 2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4)};
        case kTexFormatBGRA32: return {kFormatKindInteger, 4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0)};
        case kTexFormatABGR32: return {kFormatKindInteger, 4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8)};
        case kTexFormatRHalf: return {kFormatKindHalf, 2, kNone, Element(0), kNone, kNone};
        case kTexFormatRGHalf: return {kFormatKindHalf, 4, kNone, Element(0), Element(1), kNone};
        case kTexFormatRGBAHalf: return {kFormatKindHalf, 8, Element(3), Element(0), Element(1), Element(2)};
        case kTexFormatRFloat: return {kFormatKindFloat, 4, kNone, Element(0), kNone, kNone};
        case kTexFormatRGFloat: return {kFormatKindFloat, 8, kNone, Element(0), Element(1), kNone};
        case kTexFormatRGBFloat: return {kFormatKindFloat, 12, kNone, Element(0), Element(1), Element(2)};
        case kTexFormatRGBAFloat: return {kFormatKindFloat, 16, Element(3), Element(0), Element(1), Element(2)};
        case kTexFormatARGBFloat: return {kFormatKindFloat, 16, Element(0), Element(1), Element(2), Element(3)};
        default: return {kFormatKindInteger, 4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16)};
    }
}
const FormatDescriptor& GetFormatDescriptor(TextureFormat format);

// Where each channel of a format of whole 8-bit channels (Alpha8, RGB24, BGR24, RGBA32, ARGB32,
// BGRA32, ABGR32) sits in a pixel: byte offsets of red, green, blue and alpha, -1 where the format
// has no such channel. Read from the format's layout, the one place that states channel order.
struct ByteChannelOffsets
{
    int red, green, blue, alpha;
};
constexpr bool GetByteChannelOffsets(TextureFormat format, ByteChannelOffsets& out)
{
    const FormatDescriptor d = DescribeTextureFormat(format);
    if (d.kind != kFormatKindInteger)
        return false;
    const FormatChannel* channels[4] = {&d.red, &d.green, &d.blue, &d.alpha};
    int offsets[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i)
    {
        if (channels[i]->bits == 0)
            continue;
        if (channels[i]->bits != 8 || channels[i]->shift % 8 != 0)
            return false;
        offsets[i] = int(channels[i]->shift / 8);
    }
    out = ByteChannelOffsets{offsets[0], offsets[1], offsets[2], offsets[3]};
    return true;
}

bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
// Half or float: the formats the float blitter handles.
inline bool IsHalfOrFloatTextureFormat(TextureFormat format)
{
    return IsHalfTextureFormat(format) || IsFloatTextureFormat(format);
}
// The formats that image buffers (RasterView, RasterImage) accept: 1-8, 13-21, 23 and 1000.
bool IsImageBufferTextureFormat(TextureFormat format);

// Bytes of one pixel; 0 for block formats and formats without a pixel size.
int GetBytesPerPixel(TextureFormat format);
// The same, but 0 for every compressed range.
int GetBytesPerPixelIfUncompressed(TextureFormat format);
inline int ComputeRowByteSize(int width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

// Sizes are rounded up to a multiple of this (4 for the 4x4 block formats, else 1).
int GetTextureFormatBlockDimension(TextureFormat format);
// Smallest edge an upload of the format may have.
int GetTextureFormatBlockSize(TextureFormat format);
// Bytes of one stored block (8 or 16) and its edge in texels (the ASTC edge, else 4).
int GetCompressedBlockBytes(TextureFormat format);
int GetCompressedBlockEdge(TextureFormat format);

// Bytes of one image as stored (0 for an empty size). For ETC, ETC2 and EAC the stored size is
// computed per pixel, not per whole block, so it can be smaller than the blocks that cover the
// image; decoders are bounded by the bytes present, never by this.
size_t ComputeImageByteSize(int width, int height, TextureFormat format);
// Bytes of the first mipCount levels, each at least 1 x 1.
size_t SumMipChainBytes(int width, int height, TextureFormat format, int mipCount);
// Bytes of a full chain.
size_t ComputeMipChainByteSize(int width, int height, TextureFormat format);
// Levels of a full chain: 1 + the highest set bit of the largest edge (0 when all are 0).
int ComputeMipLevelCount(int width, int height, int depth);

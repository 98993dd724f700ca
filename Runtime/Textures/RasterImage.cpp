/*
 * Clears, flips, cuts and copies rectangles of pixels, and manages the memory block of an image
 * that owns its pixels. An owning image is itself a view, so both kinds go through the same
 * operations. A null pixel pointer marks an image as empty, even when its size fields are set;
 * clearing, flipping and positioned copying test for that before touching memory. Conversion and
 * scaling are left to BlitImage. In the owning class, size, format and row length must be set
 * before Allocate, which derives the block from them.
 */
#include "Runtime/Textures/RasterImage.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

namespace RasterImageDetail
{
const size_t kBlockSlack = 16; // converters may touch one pixel past a row
const size_t kBlockAlignment = 16;

// Goes through memcpy because a pixel may be 3 bytes wide or unaligned, so it can't be accessed as
// a UInt32.
template<int Bytes>
void ClearPixels(const RasterView& image, UInt32 value, UInt32 writeMask)
{
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        UInt8* p = image.GetRow(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += Bytes)
        {
            // Must start at zero: for pixels under 4 bytes the copy fills only part of it.
            UInt32 old = 0;
            std::memcpy(&old, p, Bytes);
            // With value 0x1234, mask 0x0FFF and old 0xABCD this stores 0xA234: unmasked bits
            // survive.
            const UInt32 pixel = (value & writeMask) | (old & ~writeMask);
            std::memcpy(p, &pixel, Bytes);
        }
    }
}

// Bytes of one row; 0 (an image without pixels) when the row would not fit an int.
int RowBytes(int width, TextureFormat format)
{
    // 600,000,000 pixels of 4 bytes need 2,400,000,000 bytes, past the int limit, so the result is
    // 0 and Allocate takes no block.
    const SInt64 bytes = SInt64(std::max(width, 0)) * GetBytesPerPixel(format);
    return bytes > SInt64(0x7FFFFFFF) ? 0 : int(bytes);
}

// Keeps the top bits of the byte: 200 in a 5-bit channel at shift 11 becomes 25 << 11 = 51200. The
// cap at 8 stops the unsigned subtraction from wrapping.
inline UInt32 ChannelValue(UInt8 byte, const FormatChannel& channel)
{
    return channel.bits == 0 ? 0 : (UInt32(byte) >> (8 - std::min<UInt32>(channel.bits, 8))) << channel.shift;
}
}

// The pointer is only compared with null, so RasterImage can pass itself to check just size and
// format.
bool RasterView::IsUsable(int width, int height, TextureFormat format, const void* pixels)
{
    return pixels != nullptr && width > 0 && height > 0 && IsImageBufferTextureFormat(format);
}

RasterView::RasterView(int width, int height, int rowBytes, TextureFormat format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Pixels(IsUsable(width, height, format, pixels) ? static_cast<UInt8*>(pixels) : nullptr)
{
}

void RasterView::Clear(const RasterView& image, ColorRGBA32 colour, int channelMask)
{
    using namespace RasterImageDetail;
    if (image.IsEmpty())
        return;
    if (IsHalfOrFloatTextureFormat(image.GetFormat()))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const FormatDescriptor& d = GetFormatDescriptor(image.GetFormat());
    const UInt32 value = ChannelValue(colour.r, d.red) | ChannelValue(colour.g, d.green) |
                         ChannelValue(colour.b, d.blue) | ChannelValue(colour.a, d.alpha);
    UInt32 writeMask = 0;
    if (channelMask & kClearColor)
        writeMask |= d.red.mask | d.green.mask | d.blue.mask;
    if (channelMask & kClearAlpha)
        writeMask |= d.alpha.mask;
    switch (GetBytesPerPixel(image.GetFormat()))
    {
        case 1: ClearPixels<1>(image, value, writeMask); break;
        case 2: ClearPixels<2>(image, value, writeMask); break;
        case 3: ClearPixels<3>(image, value, writeMask); break;
        case 4: ClearPixels<4>(image, value, writeMask); break;
        default: break;
    }
}

void RasterView::FlipVertically(const RasterView& image)
{
    if (image.IsEmpty() || image.GetHeight() < 2)
        return;
    // Only pixel bytes are swapped, not the full stride, because in a sub-view the rest of the
    // stride belongs to the parent image.
    const size_t bytes = size_t(image.GetWidth()) * size_t(GetBytesPerPixel(image.GetFormat()));
    for (int top = 0, bottom = image.GetHeight() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.GetRow(top), image.GetRow(top) + bytes, image.GetRow(bottom));
}

// The result shares the source's memory. On an 8-pixel-wide source, x = 6 with width 5 gives 2
// columns, while x = -3 with width 10 gives all 8. A negative width gives 0 and so an empty view.
RasterView RasterView::MakeSubView(const RasterView& source, int x, int y, int width, int height)
{
    if (source.IsEmpty())
        return RasterView(0, 0, 0, source.GetFormat(), nullptr);
    const int x0 = std::min(std::max(x, 0), source.GetWidth());
    const int y0 = std::min(std::max(y, 0), source.GetHeight());
    // 64-bit sums: a caller's huge width must not wrap around into a small one.
    const int w = int(std::max<SInt64>(std::min<SInt64>(SInt64(width) + x0, source.GetWidth()) - x0, 0));
    const int h = int(std::max<SInt64>(std::min<SInt64>(SInt64(height) + y0, source.GetHeight()) - y0, 0));
    // Keeping the parent's row length makes each row step over the pixels outside the window.
    UInt8* origin = source.GetRow(y0) + ptrdiff_t(x0) * GetBytesPerPixel(source.GetFormat());
    return RasterView(w, h, source.GetRowBytes(), source.GetFormat(), origin);
}

void RasterView::BlitAt(const RasterView& destination, int x, int y, const RasterView& source)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    // The source pixels that land left of or below the destination are skipped.
    const int skipX = x < 0 ? int(std::min<SInt64>(-SInt64(x), source.GetWidth())) : 0;
    const int skipY = y < 0 ? int(std::min<SInt64>(-SInt64(y), source.GetHeight())) : 0;
    // MakeSubView doesn't shorten for a negative origin, so the skipped part is cut here: x = -3
    // with a 10-wide source copies its columns 3 to 9 to destination column 0.
    const RasterView from = MakeSubView(source, skipX, skipY, source.GetWidth() - skipX, source.GetHeight() - skipY);
    const RasterView to = MakeSubView(destination, std::max(x, 0), std::max(y, 0), from.GetWidth(), from.GetHeight());
    BlitImage(to, from, false, kBlitCopy);
}

RasterImage::RasterImage(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = RasterImageDetail::RowBytes(width, format);
    Allocate();
}

RasterImage::~RasterImage()
{
    Free();
}

// Overwrites the pointer without releasing it, so a caller that holds a block must call Free
// first.
void RasterImage::Allocate()
{
    using namespace RasterImageDetail;
    m_Pixels = nullptr;
    m_BlockBytes = 0;
    if (!IsUsable(m_Width, m_Height, m_Format, this) || m_RowBytes <= 0)
        return;
    m_BlockBytes = size_t(m_Height) * size_t(m_RowBytes) + kBlockSlack;
    m_Pixels = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemNewDelete, m_BlockBytes, kBlockAlignment));
}

void RasterImage::Free()
{
    ORVEX_FREE(kMemNewDelete, m_Pixels);
    m_Pixels = nullptr;
    m_BlockBytes = 0;
}

void RasterImage::Reformat(int width, int height, TextureFormat format, bool exact)
{
    // Measured from the current fields, so it must come before they change. It reflects the
    // present size, not the block's: after shrinking within a kept block, growing back allocates
    // again.
    const size_t oldBytes = size_t(m_Height) * size_t(std::max(m_RowBytes, 0)) + size_t(GetBytesPerPixel(m_Format));
    const int rowBytes = RasterImageDetail::RowBytes(width, format);
    const size_t newBytes =
        size_t(std::max(height, 0)) * size_t(std::max(rowBytes, 0)) + size_t(GetBytesPerPixel(format));
    // Exact compares byte totals, not shapes: 4x4 and 2x8 images of 4-byte pixels both total 68,
    // so the block stays.
    const bool keep = m_Pixels != nullptr && IsUsable(width, height, format, this) &&
                      (exact ? oldBytes == newBytes : oldBytes >= newBytes);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    if (!keep)
    {
        Free();
        Allocate();
    }
}

// The source must not be a view into this image's own block, since Reformat may free it before the
// copy.
void RasterImage::CopyFrom(const RasterView& source, bool exact)
{
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    BlitImage(*this, source, false, kBlitCopy);
}

void RasterImage::Resample(int width, int height, TextureFormat format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // A separate image is needed because the blit still reads the old pixels. If the new size or
    // format is unusable, this image ends up empty.
    RasterImage resized(width, height, format);
    BlitImage(resized, *this, false, mode);
    Free();
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = resized.m_RowBytes;
    m_Pixels = resized.m_Pixels;
    m_BlockBytes = resized.m_BlockBytes;
    // Ownership has moved to this image; without the reset, the temporary's destructor would free
    // the block now in use.
    resized.m_Pixels = nullptr;
    resized.m_BlockBytes = 0;
}

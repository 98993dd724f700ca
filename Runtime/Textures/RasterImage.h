#pragma once
// CPU images: RasterView, a window onto pixel memory it does not own, and RasterImage, which owns
// its pixels. Row 0 is the bottom row of a texture image. Views of compressed or unknown formats,
// of an empty size or without pixels are empty, and every operation skips empty images.
//
//   RasterImage image(64, 64, kTexFormatRGBA32);
//   RasterView::Clear(image, ColorRGBA32(255, 0, 0, 255), kClearColorAndAlpha);
//   BlitImage(smaller, image, false, kBlitBilinear);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/TextureFormat.h"

enum BlitMode
{
    kBlitCopy = 0,        // no scaling: the overlapping corner is copied (and converted)
    kBlitPointSample = 1, // nearest source pixel
    kBlitBilinear = 2,    // integer bilinear filter
    kBlitHighQuality = 3, // resampling filters (shrink: Mitchell; grow: cubic B-spline)
};

// Channel mask of RasterView::Clear.
enum
{
    kClearColor = 1,
    kClearAlpha = 2,
    kClearColorAndAlpha = 3,
};

class RasterView
{
public:
    RasterView() = default;
    // The pixels are kept only when the view is usable: pixels given, a positive size and a format
    // image buffers accept (IsImageBufferTextureFormat).
    RasterView(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    UInt8* GetPixels() const { return m_Pixels; }
    UInt8* GetRow(int y) const { return m_Pixels + ptrdiff_t(y) * m_RowBytes; }
    bool IsEmpty() const { return m_Pixels == nullptr || m_Width <= 0 || m_Height <= 0; }

    // A mode-0 to 2 blit without sRGB; see BlitImage.
    static void Blit(const RasterView& destination, const RasterView& source, int mode);
    // Copies the source with its origin at destination pixel (x, y), clipped to the destination,
    // converting formats as needed.
    static void BlitAt(const RasterView& destination, int x, int y, const RasterView& source);
    // Sets the masked channels of every pixel to the colour (R, G, B, A bytes). Half and float
    // images are refused with an error.
    static void Clear(const RasterView& image, ColorRGBA32 colour, int channelMask);
    static void FlipVertically(const RasterView& image);
    // The part of the source inside x, y, width, height. A negative origin moves to 0 without
    // shortening the size.
    static RasterView MakeSubView(const RasterView& source, int x, int y, int width, int height);

protected:
    static bool IsUsable(int width, int height, TextureFormat format, const void* pixels);

    TextureFormat m_Format = kTexFormatNone;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    UInt8* m_Pixels = nullptr;
};

class RasterImage : public RasterView
{
public:
    RasterImage() = default;
    // Rows of width x bytes per pixel; the block (height x rowBytes + 16 bytes, 16-byte aligned) is
    // allocated only for a usable format and size.
    RasterImage(int width, int height, TextureFormat format);
    ~RasterImage();

    RasterImage(const RasterImage&) = delete;
    RasterImage& operator=(const RasterImage&) = delete;

    // New size and format; the pixel block is kept when it is large enough (exactly as large with
    // exact), else replaced. Pixels are not converted.
    void Reformat(int width, int height, TextureFormat format, bool exact);
    // Takes the source's size and format, then copies its pixels.
    void CopyFrom(const RasterView& source, bool exact);
    // Re-sizes and re-formats in place through a blit of the given mode.
    void Resample(int width, int height, TextureFormat format, int mode);

private:
    void Allocate();
    void Free();

    size_t m_BlockBytes = 0;
};

// Copies the source into the destination, converting formats and, in modes 1-3, scaling to the
// destination's size. sRGB makes the high-quality resampler filter in linear light.
void BlitImage(const RasterView& destination, const RasterView& source, bool sRGB, int mode);

// Fills mip levels 1 .. n-1 of a tightly packed chain (each level depth slices) from level 0.
void GenerateMipLevels(UInt8* pixels, int width, int height, int depth, TextureFormat format);

// Pads an uncompressed image of which only the first validWidth columns of the first validHeight
// rows hold content by repeating its last column and row.
void ExtendImageEdges(const RasterView& image, int validWidth, int validHeight);

// Copies a block-compressed image into a larger destination of the same format, block row by
// block row; with zeroFill the blocks outside the source are cleared. Only the whole blocks within
// the first sourceBytes bytes are read: a level whose stored size is not a whole number of block
// rows (odd sizes of some formats) gives the blocks it has, the rest counting as outside.
void CopyCompressedBlocksPadded(TextureFormat format, const UInt8* source, int sourceWidth, int sourceHeight,
                                UInt8* destination, int destinationWidth, int destinationHeight, bool zeroFill,
                                size_t sourceBytes = ~size_t(0));

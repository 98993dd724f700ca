/*
 * Decodes JPEG and PNG bytes straight into a texture's pixels. LoadImage calls
 * DecodeImageIntoTexture, which picks a decoder and runs DecodeWith; the decoder then calls back
 * into PrepareDecodeTarget for the memory to write to. A failure on that path returns false up to
 * DecodeImageIntoTexture, which puts the placeholder in its place, and LoadImage uploads whichever
 * image resulted. The size limit is one plain static value shared by all loads.
 */
#include "Runtime/TextureAssets/ImageLoading.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstring>

namespace ImageLoadingDetail
{
const int kDefaultMaxDecodedImageSide = 4096;
int s_MaxDecodedImageSide = kDefaultMaxDecodedImageSide;

bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The context handed through the decoder's untyped pointer. It lives on the stack of DecodeWith
// and is valid only during the Decode call.
struct DecodeTarget
{
    Texture2D& texture;
    TextureFormat format;
    int width;
    int height;
};

// Sizes the texture for the image once its first row has decoded.
bool PrepareDecodeTarget(void* context, void*& pixels, int& rowBytes)
{
    DecodeTarget& target = *static_cast<DecodeTarget*>(context);
    RasterView view;
    if (!PrepareTextureForDecode(target.texture, target.format, target.width, target.height, view))
        return false;
    // The row size comes from the view and is passed on, so the decoder steps by the texture's own
    // row spacing.
    pixels = view.GetPixels();
    rowBytes = view.GetRowBytes();
    return true;
}

// Reads the header, checks the size and decodes, sizing the texture only once the file has shown
// that it holds pixels. False leaves the texture for the placeholder.
bool DecodeWith(ImageDecoder& decoder, Texture2D& texture, const UInt8* data, size_t size, TextureFormat format)
{
    decoder.SetSource(data, size);
    if (decoder.HasFailed())
        return false;
    // The limit is inclusive and applies to each side separately: with 4096, an image of 4096 x
    // 4096 passes and one of 4097 x 1 is refused.
    const int limit = GetMaxDecodedImageSide();
    if (decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0 || decoder.GetWidth() > limit ||
        decoder.GetHeight() > limit)
        return false;
    DecodeTarget target{texture, format, decoder.GetWidth(), decoder.GetHeight()};
    decoder.Decode(&PrepareDecodeTarget, &target, true, format);
    // Decoding may fail after the texture was resized and some rows written; the caller then
    // overwrites that partial image with the placeholder.
    return !decoder.HasFailed();
}

bool MakePlaceholder(Texture2D& texture)
{
    // Sets size and format anew, because a failed decode may have left the texture in either its
    // old shape or the image's.
    if (!texture.Reinitialize(kMissingImagePlaceholderSize, kMissingImagePlaceholderSize, kTexFormatRGB24, 0, 1, -1, 0))
        return false;
    RasterView view;
    if (!texture.GetWritableImage(view, 0, 0))
        return false;
    // Copied row by row because the view decides where a row starts; in the source a row is 8 * 3
    // = 24 bytes, so row 2 starts at byte 48.
    for (int y = 0; y < kMissingImagePlaceholderSize; ++y)
        std::memcpy(view.GetRow(y), kMissingImagePlaceholder + y * kMissingImagePlaceholderSize * 3,
                    kMissingImagePlaceholderSize * 3);
    return true;
}
} // namespace ImageLoadingDetail

void SetMaxDecodedImageSide(int side)
{
    // Negative values restore the default as well.
    ImageLoadingDetail::s_MaxDecodedImageSide = side > 0 ? side : ImageLoadingDetail::kDefaultMaxDecodedImageSide;
}

int GetMaxDecodedImageSide()
{
    // The smallest of the limits wins: a configured 8192 on a device with a maximum of 4096 gives
    // no more than 4096.
    int limit = ImageLoadingDetail::s_MaxDecodedImageSide;
    if (IsGfxDeviceCreated())
        limit = std::min(limit, GetGraphicsCaps().maxTextureSize);
    return std::min<int>(limit, Texture2D::kMaxTextureSide);
}

bool PrepareTextureForDecode(Texture2D& texture, TextureFormat format, int width, int height, RasterView& outView)
{
    // Read before Reinitialize, which replaces the mip state asked for here. Clearing is skipped
    // because the decoder writes the pixels.
    const UInt32 flags =
        (texture.HasMipLevels() ? UInt32(Texture2D::kCreateMipmaps) : 0u) | Texture2D::kCreateUncleared;
    // The pixels are overwritten in place when the texture already has the size and format and
    // holds pixels to write into.
    const bool reuse = width == texture.GetDataWidth() && height == texture.GetDataHeight() &&
                       format == texture.GetTextureFormat() && texture.GetImageCount() == 1 &&
                       texture.GetWritableImage(outView, 0, 0);
    // The view was filled by the last term of the condition, which is evaluated only when size,
    // format and image count already match.
    if (reuse)
        return true;
    if (!texture.Reinitialize(width, height, format, flags, 1, -1, 0))
        return false;
    return texture.GetWritableImage(outView, 0, 0);
}

bool DecodeImageIntoTexture(Texture2D& texture, const UInt8* data, size_t size, int, bool markNonReadable)
{
    using namespace ImageLoadingDetail;
    // There is no DXT compressor: a compression request is answered with the uncompressed image,
    // decided before the texture is touched.
    bool decoded = false;
    // The decoder may write in place, so the pixels must first belong to this texture alone; if
    // that fails, the placeholder is used.
    if (data != nullptr && size != 0 && texture.MakeTextureDataUnique())
    {
        // Reading the first byte relies on the size check above. With any other first byte no
        // decoder runs and decoded stays false.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            decoded = DecodeWith(decoder, texture, data, size, kTexFormatRGB24);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            decoded = DecodeWith(decoder, texture, data, size, kTexFormatARGB32);
        }
    }
    if (!decoded && !MakePlaceholder(texture))
        return false;
    if (IsDXTFormat(texture.GetTextureFormat()))
        return false;
    // Applies to the placeholder too, and comes before the upload that LoadImage makes.
    if (markNonReadable)
        texture.MarkCPUCopyDropped();
    return true;
}

int GetScriptImageCompressionRequest(const Texture2D& texture)
{
    // A decoded image leaves the texture in RGB24 or ARGB32, so after a load the answer becomes 0.
    return ImageLoadingDetail::IsDXTFormat(texture.GetTextureFormat()) ? 2 : 0;
}

bool Texture2D::LoadImage(const UInt8* data, size_t size, int compressionRequest, bool markNonReadable)
{
    // On false nothing is uploaded, and the device keeps what it had.
    if (!DecodeImageIntoTexture(*this, data, size, compressionRequest, markNonReadable))
        return false;
    if (ImageLoadingDetail::IsDXTFormat(GetTextureFormat()))
        ApplyKeepMips();
    else
        ApplyWithMipRebuild();
    return true;
}

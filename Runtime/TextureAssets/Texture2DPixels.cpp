// Texture2D's pixel operations for scripts and engine code: single pixels, bilinear samples,
// rectangles, reading back the render target, encoding, and copying into images.

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>

namespace Texture2DPixelsDetail
{
// SetPixel and EncodeTo share this text for compressed formats, and the tests compare it word for
// word.
const char* const kUnsupportedFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kNoImageReference = "Unable to retrieve image reference";

// Pixel access needs a store of nonzero size; why it cannot be had is reported once per texture.
bool CheckAccess(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetPixelStore();
    std::string message;
    if (data != nullptr && data->GetData() != nullptr && data->GetWidth() != 0 && data->GetHeight() != 0)
        return true;
    // A store of zero size is reported with its dimensions before readability is looked at. The
    // later branches therefore cover a texture with no store, or a store with a size but no data,
    // and IsReadable picks the message between those two.
    if (data != nullptr && (data->GetWidth() == 0 || data->GetHeight() == 0))
        message = FormatString("Texture '%s' is degenerate (dimensions %dx%d)", texture.GetName(), data->GetWidth(),
                               data->GetHeight());
    else if (texture.IsReadable())
        message = FormatString("Texture '%s' has no data", texture.GetName());
    else
        message = FormatString("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                               "can make the texture readable in the Texture Import Settings.",
                               texture.GetName());
    LogOnce(message.c_str(), kError, texture.GetInstanceID());
    return false;
}

// The last valid image index for the messages: image count - 1, -1 without a store.
int LastImage(const Texture2D& texture)
{
    // SetPixel, GetPixelBilinear and GetPixels reach this after CheckAccess has found a store.
    // ReadPixels does not call CheckAccess, so it is the caller that relies on the -1.
    return texture.GetPixelStore() != nullptr ? texture.GetImageCount() - 1 : -1;
}
} // namespace Texture2DPixelsDetail

// Changes one texel of level 0 in the CPU copy. Smaller levels are not rebuilt and nothing is
// uploaded by this method itself, so callers follow a batch of writes with their own update.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& colour)
{
    using namespace Texture2DPixelsDetail;
    if (!CheckAccess(*this))
        return;
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObject(
            FormatString("SetPixel called on an undefined image (valid values are 0 - %d", LastImage(*this)), this);
        return;
    }
    RasterView view;
    // The writable view may come from a new store: while someone else holds a reference, the
    // pixels are copied first. Pointers taken from the store before this call can therefore be out
    // of date after it.
    if (!GetWritableImage(view, image, 0))
    {
        ErrorStringObject(IsCompressedTextureFormat(GetTextureFormat()) ? kUnsupportedFormat : kNoImageReference, this);
        return;
    }
    // Coordinates are not range-checked here; the flag decides what happens outside the image. On
    // a texture 8 wide, x = 9 lands on 1 with repeat and on 7 with clamp. Wrap modes other than
    // repeat count as clamp.
    SetPixelInImage(view, x, y, m_TextureSettings.m_WrapMode != kTexWrapRepeat, colour);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v)
{
    using namespace Texture2DPixelsDetail;
    // The result for a refused call. A caller can't tell it from a white texel except by the
    // logged error.
    const ColorRGBAf white(1.0F, 1.0F, 1.0F, 1.0F);
    if (!CheckAccess(*this))
        return white;
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObject(
            FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d", LastImage(*this)),
            this);
        return white;
    }
    const SharedTextureData& data = *m_TexData;
    return GetPixelBilinearInImage(data.GetImage(image), data.GetWidth(), data.GetHeight(), data.GetFormat(),
                                   m_TextureSettings.m_WrapMode != kTexWrapRepeat, u, v);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, Color32* out, int image)
{
    using namespace Texture2DPixelsDetail;
    // An empty request succeeds before the other arguments are looked at, so it returns true even
    // with a level or image that does not exist, and out is left untouched.
    if (width == 0 || height == 0)
        return true;
    if (!CheckAccess(*this))
        return false;
    const SharedTextureData& data = *m_TexData;
    if (mipLevel < 0 || mipLevel >= StoredMipLevels(data.GetWidth(), data.GetHeight(), data.GetMipCount()))
    {
        ErrorStringObject("Invalid mip level", this);
        return false;
    }
    if (image < 0 || image >= data.GetImageCount())
    {
        ErrorStringObject(
            FormatString("GetPixels called on an undefined image (valid values are 0 - %d", LastImage(*this)), this);
        return false;
    }
    // Sides halve per level and stop at 1: level 3 of an 8 x 4 texture gives 8 >> 3 = 1 and 4 >> 3
    // = 0, raised to 1.
    const int levelWidth = std::max(1, data.GetWidth() >> mipLevel);
    const int levelHeight = std::max(1, data.GetHeight() >> mipLevel);
    // A level starts after the bytes of the levels above it. For level 1 of a 100 x 60 RGBA32
    // image that is 100 * 60 * 4 = 24000 bytes past the image's start; for level 0 nothing is
    // added.
    const UInt8* level =
        data.GetImage(image) + SumMipChainBytes(data.GetWidth(), data.GetHeight(), data.GetFormat(), mipLevel);
    return GetPixels32InImage(level, levelWidth, levelHeight, data.GetFormat(), x, y, width, height, out);
}

// Replaces a whole level of image 0. The count has to match the level exactly, 50 * 30 = 1500 for
// level 1 of 100 x 60; otherwise the call returns without a message.
void Texture2D::SetPixelsRGBA32(int mipLevel, const Color32* pixels, int count)
{
    RasterView view;
    // The order matters: a null pointer ends the test before a writable view is requested, and the
    // view's size means something only once GetWritableImage has succeeded.
    if (pixels == nullptr || !GetWritableImage(view, 0, mipLevel) ||
        SInt64(count) != SInt64(view.GetWidth()) * view.GetHeight())
        return;
    // Wraps the caller's tightly packed pixels without copying them. The const_cast only satisfies
    // the constructor; the view serves as the blit's source, which converts from RGBA32 to the
    // texture's own format.
    const RasterView source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32,
                            const_cast<Color32*>(pixels));
    BlitImage(view, source, false, kBlitCopy);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMips)
{
    using namespace Texture2DPixelsDetail;
    // Only the corner of the destination has to lie inside the texture; a rectangle that extends
    // past the far edges is cut further down.
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", this);
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", this);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    // This is reported without returning, so the read goes on and a later check may log a second
    // error for the same call.
    if (device != nullptr && !device->IsInsideFrame() &&
        device->GetActiveRenderColorSurface(0).object == device->GetBackBufferColorSurface().object)
        ErrorStringObject(
            "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", this);
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObject(
            FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image, LastImage(*this)),
            this);
        return;
    }
    const TextureFormat format = GetTextureFormat();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    // Alpha8 is accepted on these three renderers alone. Without a device the renderer counts as
    // null, which refuses it.
    const bool alphaReadable =
        format == kTexFormatAlpha8 &&
        (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal);
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != kTexFormatARGBFloat &&
        format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat && !alphaReadable)
    {
        ErrorStringObject(
            "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf", this);
        return;
    }
    RasterView view;
    // Asked for after the checks on arguments and format, so a call they refuse does not cause the
    // store to be copied.
    if (!GetWritableImage(view, image, 0))
    {
        ErrorStringObject(kNoImageReference, this);
        return;
    }
    // A rectangle reaching left of or below the target loses what lies outside; what lands beyond
    // the texture is cut.
    if (x < 0)
    {
        // x is negative, so adding it shrinks the width: x = -10 with width 100 leaves 90 columns
        // from x = 0. destX stays put, so the first column still read lands there.
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // With destX = 60 in a texture 64 wide, at most 4 columns remain, whatever width was asked
    // for.
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    // The width can be negative by now: x = -10 with width 5 gives -5, a rectangle wholly outside
    // the target.
    if (width <= 0 || height <= 0 || device == nullptr)
        return;
    device->ReadbackImage(view, x, y, width, height, destX, destY);
    // The sub-view shares the texture's pixels, so the flip happens in place and leaves rows and
    // columns outside the rectangle alone.
    if (flip)
        RasterView::FlipVertically(RasterView::MakeSubView(view, destX, destY, width, height));
    // The read wrote level 0 only; without a rebuild the smaller levels keep their former
    // contents.
    if (rebuildMips && HasMipLevels())
        RebuildMipmaps();
}

// Encodes level 0 of image 0. Kind 0 is PNG and kind 1 is JPG, which alone uses the quality;
// another kind encodes nothing and returns false.
bool Texture2D::EncodeTo(dynamic_array<UInt8>& out, int kind, int quality)
{
    using namespace Texture2DPixelsDetail;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject(kUnsupportedFormat, this);
        return false;
    }
    RasterView view;
    if (!GetWritableImage(view, 0, 0))
    {
        ErrorStringObject(kNoImageReference, this);
        return false;
    }
    bool encoded = false;
    if (kind == 0)
        encoded = EncodeImageToPNG(view, out);
    else if (kind == 1)
        encoded = EncodeImageToJPG(view, out, quality);
    if (!encoded)
        ErrorStringObject(FormatString("Failed to encode to %s", kind == 0 ? "PNG" : "JPG"), this);
    return encoded;
}

bool Texture2D::CopyPixelsToImage(const RasterView& destination, int blitMode, bool selectLevelBySize,
                                  int imageIndex) const
{
    if (m_TexData == nullptr || m_TexData->GetData() == nullptr || imageIndex < 0 ||
        imageIndex >= m_TexData->GetImageCount())
    {
        ErrorStringObject("Texture is not accessible.", this);
        return false;
    }
    const SharedTextureData& data = *m_TexData;
    const TextureFormat format = data.GetFormat();
    const int levels = StoredMipLevels(data.GetWidth(), data.GetHeight(), data.GetMipCount());
    int level = 0;
    if (selectLevelBySize)
    {
        // Position of the highest set bit: 100 gives 6 and 128 gives 7. Values of 1 or less give
        // 0.
        auto floorLog2 = [](int v) {
            int r = 0;
            while (v > 1)
                v >>= 1, ++r;
            return r;
        };
        // Takes the larger of the two axis differences, with 0 for a destination bigger than the
        // texture. 256 x 256 into 64 x 32 gives max(0, 8 - 6, 8 - 5) = 3, hence the 32 x 32 level.
        level = std::max({0, floorLog2(data.GetWidth()) - floorLog2(destination.GetWidth()),
                          floorLog2(data.GetHeight()) - floorLog2(destination.GetHeight())});
        level = std::min(level, levels - 1);
    }
    const int width = std::max(1, data.GetWidth() >> level);
    const int height = std::max(1, data.GetHeight() >> level);
    UInt8* pixels = data.GetImage(imageIndex) + SumMipChainBytes(data.GetWidth(), data.GetHeight(), format, level);
    RasterImage decoded;
    RasterView source;
    if (IsCompressedTextureFormat(format))
    {
        // Block formats decode in blocks, so the buffer is rounded up to multiples of 4: a 10 x 6
        // level gets 12 x 8. The sub-view below hides the extra columns and rows.
        decoded.Reformat((width + 3) & ~3, (height + 3) & ~3, kTexFormatRGBA32, true);
        if (decoded.IsEmpty() ||
            !DecompressNativeTextureFormat(format, width, height, pixels, ComputeImageByteSize(width, height, format),
                                           decoded.GetWidth(), decoded.GetHeight(), decoded.GetPixels()))
            return false;
        // This view points into the decoded image, which is why that image is declared outside the
        // branch: it has to outlive the blit.
        source = RasterView::MakeSubView(decoded, 0, 0, width, height);
    }
    else
        source = RasterView(width, height, width * GetBytesPerPixel(format), format, pixels);
    BlitImage(destination, source, false, blitMode);
    // The size passed is the part source and destination have in common: 100 x 60 into 128 x 64
    // passes 100 and 60, and the edges are extended from there.
    if (blitMode == kBlitCopy)
        ExtendImageEdges(destination, std::min(width, destination.GetWidth()),
                         std::min(height, destination.GetHeight()));
    return true;
}

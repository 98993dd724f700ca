/*
 * Keeps a volume texture's pixels in one block of memory and its device copy in step with them.
 * New contents come either from Reinitialize, which validates first and leaves the old texture
 * intact on failure, or from BeginPixelRead during deserialization, which discards the old
 * contents first. Both drop the device copy, so the next UploadToDevice creates it again at the
 * new size. The block is one pixel longer than m_DataSize, which counts only the levels.
 */
#include "Runtime/TextureAssets/Texture3D.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstring>

ORVEX_IMPLEMENT_CLASS(Texture3D, Texture3D, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Texture3D)

namespace Texture3DDetail
{
const size_t kPixelAlignment = 32;
const UInt8 kUnwrittenByte = 0xCD;

// The range test limits volumes to formats whose size can be computed per pixel, as
// ComputeDataSize does.
bool IsVolumeFormat(TextureFormat format)
{
    return format >= 1 && format <= 9 && IsValidTextureFormat(format);
}

// Answers null instead of aborting when memory runs out, so callers must check. The block goes
// back through FreePixels, under the same memory label.
UInt8* AllocatePixels(size_t bytes)
{
    return static_cast<UInt8*>(MallocWithLabel(bytes, kPixelAlignment, kMemTexture,
                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}
} // namespace Texture3DDetail

Texture3D::Texture3D(MemoryLabel label)
    : Texture(label), m_Width(0), m_Height(0), m_Depth(0), m_Format(kTexFormatARGB32), m_Pixels(nullptr), m_DataSize(0),
      m_Uploaded(false)
{
}

Texture3D::~Texture3D()
{
    FreePixels();
    // After PrepareForDestroy this does nothing, because m_Uploaded is already false.
    DropGPUCopy(true);
}

void Texture3D::InitializeDefaults()
{
    Texture::InitializeDefaults();
    m_TextureSettings.Reset();
}

void Texture3D::PrepareForDestroy()
{
    DropGPUCopy(true);
    Texture::PrepareForDestroy();
}

void Texture3D::FreePixels()
{
    if (m_Pixels != nullptr)
        ORVEX_FREE(kMemTexture, m_Pixels);
    m_Pixels = nullptr;
}

// The force argument makes no difference: the pixels stay in memory, so ReuploadToGPU can always
// send them again. The flag is cleared even without a device, which makes the next upload a
// creation.
void Texture3D::DropGPUCopy(bool)
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

// Each side halves on its own and stops at 1. A 4x4x2 volume at 4 bytes a pixel with 3 levels
// takes 128 + 16 + 4 = 148 bytes.
UInt64 Texture3D::ComputeDataSize(int width, int height, int depth, TextureFormat format, int mipCount)
{
    UInt64 total = 0;
    const UInt64 bytesPerPixel = UInt64(GetBytesPerPixel(format));
    for (int level = 0; level < mipCount; ++level)
        total += bytesPerPixel * UInt64(std::max(1, width >> level)) * UInt64(std::max(1, height >> level)) *
                 UInt64(std::max(1, depth >> level));
    return total;
}

bool Texture3D::Reinitialize(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    using namespace Texture3DDetail;
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", this);
        return false;
    }
    if (!IsVolumeFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", this);
        return false;
    }
    // The cast turns a negative side into a huge number, so one comparison refuses both ends: -4
    // becomes 4294967292.
    if (UInt32(width) > kMaxVolumeSide || UInt32(height) > kMaxVolumeSide || UInt32(depth) > kMaxVolumeSide)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", this);
        return false;
    }
    // Everything is checked before the texture changes.
    const int mipCount = mipmaps ? ComputeMipLevelCount(width, height, depth) : 1;
    const UInt64 dataSize = ComputeDataSize(width, height, depth, format, mipCount);
    // The sum has to be 64 bits wide, as 2048x2048x2048 at 4 bytes a pixel is 2^35 bytes. The
    // limit itself is refused: 1024x1024x512 at 4 bytes is exactly 2^31.
    if (dataSize >= (UInt64(1) << 31))
    {
        ErrorStringObject("Texture3D is too large", this);
        return false;
    }
    // The spare pixel at the end is allocated and filled but not counted in m_DataSize, so it is
    // neither saved nor uploaded.
    const size_t allocated = size_t(dataSize) + size_t(GetBytesPerPixel(format));
    UInt8* pixels = AllocatePixels(allocated);
    if (pixels == nullptr)
        return false;
    std::memset(pixels, kUnwrittenByte, allocated);

    // The old pixels are freed only now that the new block exists, so a failed allocation leaves
    // the texture as it was.
    FreePixels();
    DropGPUCopy(true);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Pixels = pixels;
    m_DataSize = UInt32(dataSize);
    SetTexelSize(1.0F / float(width), 1.0F / float(height));
    return true;
}

UInt8* Texture3D::BeginPixelRead(int width, int height, int depth, TextureFormat format, int mipCount, UInt32 dataSize,
                                 UInt32 storedBytes)
{
    using namespace Texture3DDetail;
    FreePixels();
    DropGPUCopy(true);
    // A texture saved without pixels is legitimate. It ends up empty like a rejected one, but
    // without the error.
    const bool empty = storedBytes == 0 && dataSize == 0;
    // Data is checked against what backs it before anything is sized by it.
    const bool sidesValid = width >= 1 && height >= 1 && depth >= 1 && width <= kMaxVolumeSide &&
                            height <= kMaxVolumeSide && depth <= kMaxVolumeSide;
    // The order matters: sides and format are checked before anything is computed from them, and
    // the bound on mipCount keeps the shifts in ComputeDataSize small, at most 11 for a side of
    // 2048.
    const bool valid = sidesValid && IsVolumeFormat(format) && mipCount >= 1 &&
                       mipCount <= ComputeMipLevelCount(width, height, depth) &&
                       ComputeDataSize(width, height, depth, format, mipCount) == dataSize && storedBytes == dataSize &&
                       dataSize < (1u << 31);
    if (!valid && !empty)
    {
        std::string object;
        if (IPersistentManager* manager = GetIPersistentManager())
            object = manager->DescribeObjectBeingRead();
        ErrorStringObject(FormatString("The pixels of %s do not fit its description (%dx%dx%d, format %d, %d mip "
                                       "levels, %u bytes, %u bytes stored); the texture is left empty.",
                                       object.empty() ? "a volume texture" : object.c_str(), width, height, depth,
                                       format, mipCount, dataSize, storedBytes),
                          this);
    }
    if (!valid)
    {
        // Everything is reset together so that no size remains without pixels behind it. The texel
        // size becomes 1 because dividing by a zero side is not possible.
        m_Width = m_Height = m_Depth = 0;
        m_MipCount = 1;
        m_DataSize = 0;
        m_Format = IsVolumeFormat(format) ? format : kTexFormatARGB32;
        SetTexelSize(1.0F, 1.0F);
        return nullptr;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    SetTexelSize(1.0F / float(width), 1.0F / float(height));
    const size_t spare = size_t(GetBytesPerPixel(format));
    m_Pixels = AllocatePixels(size_t(dataSize) + spare);
    if (m_Pixels == nullptr)
    {
        ErrorStringObject("Failed to allocate the pixels of a volume texture", this);
        // The sides stay as read, but a size of 0 keeps the footprint and later writes from
        // counting pixels that do not exist.
        m_DataSize = 0;
        return nullptr;
    }
    // The stored bytes end at dataSize, so the read never fills the spare pixel and it would
    // otherwise hold arbitrary memory.
    std::memset(m_Pixels + dataSize, 0, spare);
    m_DataSize = dataSize;
    return m_Pixels;
}

bool Texture3D::UploadToDevice(bool force)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has3DTextures)
        return false;
    NotePictureChange("texture upload");
    // Without pixels the device gets null and a size of 0 but still the full description. Flag 2
    // asks for creation, on force or on the first upload.
    device->UploadTexture3D(m_TexID, m_Pixels, m_Pixels != nullptr ? m_DataSize : 0, m_Width, m_Height, m_Depth,
                            m_Format, MipLevelCount(), force || !m_Uploaded ? 2u : 0u);
    RegisterTextureIdMapping(m_TexID, this);
    PushSamplerSettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    return true;
}

void Texture3D::PostLoad(int mode)
{
    // When mode holds no bit besides kPostLoadCreatedFromCode, a texture without pixels is not
    // uploaded. Any other bit uploads it even when empty.
    if ((mode & ~kPostLoadCreatedFromCode) == 0 && m_Pixels == nullptr)
        return;
    UploadToDevice(false);
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps && m_MipCount > 1 && m_Pixels != nullptr)
    {
        if (IsCompressedTextureFormat(m_Format))
            ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        else if (m_MipCount == ComputeMipLevelCount(m_Width, m_Height, m_Depth))
            GenerateMipLevels(m_Pixels, m_Width, m_Height, m_Depth, m_Format);
    }
    UploadToDevice(false);
}

bool Texture3D::CopyPixelsToImage(const RasterView& destination, int blitMode, bool, int) const
{
    if (m_Pixels == nullptr)
        return false;
    // The view points straight at the block without copying. Its row pitch is the tightly packed
    // width, 256 bytes for 64 pixels of 4 bytes, and its height ends it after the first slice.
    const RasterView slice(m_Width, m_Height, m_Width * GetBytesPerPixel(m_Format), m_Format, m_Pixels);
    BlitImage(destination, slice, false, blitMode);
    return true;
}

/*
 * Keeps a Texture2D in the shape of a cube map and brings it to the device. Reinitialize fixes the
 * image count at six, but Texture2D's own version can still be called on the object, so
 * UploadPixels and RebuildMipmaps check the store again. UploadPixels sends the pixels directly,
 * while FillUploadDescription describes the same six faces for an asynchronous upload; both force
 * the wrap mode to clamp.
 */
#include "Runtime/TextureAssets/Cubemap.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Textures/RasterImage.h"

ORVEX_IMPLEMENT_CLASS(Cubemap, Cubemap, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Cubemap)

namespace CubemapDetail
{
const int kFaceCount = 6;
}

Cubemap::Cubemap(MemoryLabel label) : Texture2D(label), m_SourceTextures(CubemapDetail::kFaceCount, label) {}

bool Cubemap::Reinitialize(int width, int height, TextureFormat format, UInt32 flags, int, int mipCount,
                           intptr_t nativeTexture)
{
    // Tested before the shape, so 48 x 32 logs only the power-of-two error. Both tests come before
    // the base call, and a refused size leaves the texture as it was.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    return Texture2D::Reinitialize(width, width, format, flags, CubemapDetail::kFaceCount, mipCount, nativeTexture);
}

void Cubemap::UploadPixels(bool force)
{
    if (GetGLWidth() != GetGLHeight() || m_TexData == nullptr || m_TexData->GetData() == nullptr ||
        m_TexData->GetImageCount() != CubemapDetail::kFaceCount)
    {
        // A store that is not six square faces would be read as one past its end.
        ErrorStringObject("GetGLWidth() != GetGLHeight() || GetImageCount() != 6", this);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !MakeTextureDataUnique())
        return;
    // This extra reference belongs to the upload and is given back through the device by
    // ReleaseSharedTextureData below; the two calls must stay paired.
    m_TexData->Retain();
    const UInt32 flags = force || !m_Uploaded ? 3u : 1u;
    // The size of one face with all its mips: 16 x 16 RGBA32 with five levels takes 1364 bytes, so
    // the six faces take 8184.
    const size_t faceSize = m_TexData->GetImageSize();
    NotePictureChange("texture upload");
    device->UploadTextureCube(m_TexID, m_TexData->GetData(), faceSize * CubemapDetail::kFaceCount, faceSize,
                              GetGLWidth(), m_TexData->GetFormat(), MipLevelCount(), flags, GetUploadColorSpace());
    device->ReleaseSharedTextureData(m_TexData);
    RegisterTextureIdMapping(m_TexID, this);
    // Must be set before PushSamplerSettings, or the sampler would get the old wrap mode.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    PushSamplerSettings();
    m_Uploaded = true;
    device->SetTextureName(m_TexID, GetName());
    // Last, because the upload above still reads the store.
    if (!m_IsReadable)
        ReleasePixelStore();
}

void Cubemap::FillUploadDescription(AsyncUploadRequest& request)
{
    const size_t faceSize = m_StreamImageSize;
    request.imageSize = faceSize * CubemapDetail::kFaceCount;
    request.sourceMipCount = MipLevelCount();
    request.imageCount = 1; // the six faces travel as one image
    request.width = GetGLWidth();
    request.height = GetGLHeight();
    request.needsConversion = false;
    request.secondTextureID = 0;
    // Cleared so that a request used before carries no converted images into this one.
    for (AsyncUploadConvertedImage& image : request.converted)
        image = AsyncUploadConvertedImage();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // The low byte holds the mip count; the dimension and two bits of colour space are shifted in
    // above it.
    request.flags = UInt32(MipLevelCount() & 0xFF) | (UInt32(kTexDimCube) << kAsyncUploadDimensionShift) |
                    (UInt32(GetUploadColorSpace() & 0x3) << kAsyncUploadColorSpaceShift);
}

void Cubemap::RebuildMipmaps()
{
    // Texture2D's rebuild does every image of the store; a cube's store must hold all six faces.
    if (HasMipLevels() && m_TexData != nullptr && m_TexData->GetData() != nullptr &&
        !IsCompressedTextureFormat(m_TexData->GetFormat()) && m_TexData->GetImageCount() != CubemapDetail::kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", this);
        return;
    }
    // Textures without mips, without pixels or in a compressed format also arrive here; those
    // cases are left to the base class.
    Texture2D::RebuildMipmaps();
}

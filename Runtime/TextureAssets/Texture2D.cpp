/*
 * Keeps a texture's CPU pixel store, its size and format fields and its two GPU texture IDs in
 * step while it is created, loaded, written to and destroyed. Creation goes through Reinitialize,
 * which builds the new store before letting go of the old one. Loading is a pair of calls:
 * BeginImageDataRead checks the description and hands out the destination buffer, then, once the
 * bytes are in, EndImageDataRead fixes their byte order or records a side-file range. The store is
 * reference counted and may be shared, so writers go through MakeTextureDataUnique first.
 */
#include "Runtime/TextureAssets/Texture2D.h"

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <limits>

ORVEX_IMPLEMENT_CLASS(Texture2D, Texture2D, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Texture2D)

namespace Texture2DDetail
{
// The label of pixel stores: the texture cache's when the texture itself lives there.
MemoryLabel PixelLabel(MemoryLabel objectLabel)
{
    return objectLabel == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// The bytes one image of the description needs for the levels it holds, 0 when they overflow.
UInt64 NeededImageBytes(int width, int height, TextureFormat format, int mipCount)
{
    return SumMipChainBytes(width, height, format, StoredMipLevels(width, height, mipCount));
}

// Reverses the bytes of each whole word in place; a shorter tail stays as it is. With 7 bytes and
// a 2-byte word, offsets 0, 2 and 4 are swapped and byte 6 is untouched. The copies through memcpy
// avoid any alignment demand on the buffer.
template<typename Word>
void SwapWords(UInt8* bytes, size_t count)
{
    for (size_t i = 0; i + sizeof(Word) <= count; i += sizeof(Word))
    {
        Word word;
        std::memcpy(&word, bytes + i, sizeof(Word));
        SwapEndianBytes(word);
        std::memcpy(bytes + i, &word, sizeof(Word));
    }
}
} // namespace Texture2DDetail

// The result is at least 1, even for a mipCount of 0 or less. An 8x8 image has a full chain of 4
// levels, so a mipCount of 10 gives 4 and a mipCount of 3 gives 3.
int StoredMipLevels(int width, int height, int mipCount)
{
    return std::max(1, std::min(mipCount, ComputeMipLevelCount(width, height, 1)));
}

// The second texture ID is taken here and held until PrepareForDestroy, whether or not an unscaled
// copy is ever uploaded. Without a device the ID comes from a separate source, so the object can
// still be built.
Texture2D::Texture2D(MemoryLabel label)
    : Texture(label), m_TexData(nullptr), m_TextureDimension(0), m_Width(0), m_Height(0), m_StoredFormat(-1),
      m_GLWidth(0), m_GLHeight(0), m_CreationFlags(0), m_PowerOfTwo(true), m_Uploaded(false), m_UnscaledUploaded(false),
      m_IsReadable(true), m_ReadAllowed(true), m_CPUCopyDropped(false), m_StreamImageSize(0),
      m_StreamImageCount(0), m_AsyncUploadFence{nullptr, 0}
{
    GfxDevice* device = GetRealGfxDevice();
    m_UnscaledTexID = device != nullptr ? device->CreateTextureID() : CreateTextureIDWithoutDevice();
}

Texture2D* Texture2D::CreateFromCode(int width, int height, TextureFormat format, bool mipmap, bool linear,
                                     intptr_t nativeTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->InitializeDefaults();
    if (!texture->Reinitialize(width, height, format, mipmap ? kCreateMipmaps : 0u, 1, -1, nativeTexture))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetColorSpace(linear ? 0 : 1);
    texture->PostLoad(kPostLoadCreatedFromCode);
    return texture;
}

Texture2D* Texture2D::CreateFromCode(int postLoadMode, MemoryLabel label)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassID, 0, label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->InitializeDefaults();
    texture->PostLoad(postLoadMode);
    return texture;
}

// After PrepareForDestroy both upload flags are already false, so the GPU step does nothing then;
// the pixel store is given up only here.
Texture2D::~Texture2D()
{
    DeleteGPUTextures();
    ReleasePixelStore();
}

void Texture2D::InitializeDefaults()
{
    Texture::InitializeDefaults();
    m_TextureSettings.Reset();
}

// The GPU copies go first because deleting the unscaled one still needs its ID. The ID's mapping
// is removed before the ID is freed, and zeroing the field keeps the freed value from being used
// again.
void Texture2D::PrepareForDestroy()
{
    DeleteGPUTextures();
    UnregisterTextureIdMapping(m_UnscaledTexID);
    if (GfxDevice* device = GetRealGfxDevice())
        device->FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    Texture::PrepareForDestroy();
}

// Gives up only this texture's reference; other holders keep the pixels alive. It is also reached
// with no store, so Release is then handed null.
void Texture2D::ReleasePixelStore()
{
    SharedTextureData::Release(m_TexData);
    m_TexData = nullptr;
}

// The flags say which IDs have a texture behind them, and they are cleared even without a device.
// The IDs themselves are kept.
void Texture2D::DeleteGPUTextures()
{
    GfxDevice* device = GetGfxDevice();
    if (m_Uploaded && device != nullptr)
        device->DeleteTexture(m_TexID);
    if (m_UnscaledUploaded && device != nullptr)
        device->DeleteTexture(m_UnscaledTexID);
    m_Uploaded = false;
    m_UnscaledUploaded = false;
}

TextureFormat Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_StoredFormat == -1 ? kTexFormatARGB32 : m_StoredFormat;
}

int Texture2D::GetImageCount() const
{
    return m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
}

TextureID Texture2D::GPUTextureID() const
{
    return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID;
}

// The clamp overwrites the wrap mode in the settings, and nothing here restores it if the texture
// later gets a power-of-two size. A 100x64 texture is affected, a 128x64 one is not.
void Texture2D::UpdatePowerOfTwo()
{
    m_PowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!m_PowerOfTwo && !HasMipLevels() && GetGraphicsCaps().npotSupport == 1)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, UInt32 flags, int imageCount, int mipCount,
                             intptr_t nativeTexture)
{
    using namespace Texture2DDetail;
    // The unsigned cast also refuses negative sides: -1 becomes 4294967295. Zero passes.
    if (UInt32(width) > kMaxTextureSide || UInt32(height) > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    const bool mips = (flags & kCreateMipmaps) != 0;
    const int glWidth = ComputeGLTextureSize(width, mips, format);
    const int glHeight = ComputeGLTextureSize(height, mips, format);
    const int fullChain = ComputeMipLevelCount(glWidth, glHeight, 1);
    const UInt64 imageSize =
        mips ? ComputeMipChainByteSize(width, height, format) : ComputeImageByteSize(width, height, format);
    const UInt64 count = UInt64(std::max(imageCount, 0));
    // The products are taken in 64 bits so that the total can be compared before it is narrowed.
    // Four images of 1073741824 bytes make 4294967296, one more than the limit, and are refused.
    // The second test leaves room for one further uncompressed pixel.
    if (imageSize * count > 0xFFFFFFFFULL ||
        imageSize * count + UInt64(GetBytesPerPixelIfUncompressed(format)) > 0xFFFFFFFFULL)
        return false;
    // With a full chain of 9 levels, a mipCount of 5 is kept, -1 gives 9 with mips and 1 without,
    // and 0 or 12 falls back to 1.
    const int storedMipCount =
        mipCount > 0 && mipCount <= fullChain ? mipCount : (mipCount == -1 && mips ? fullChain : 1);

    // The new store comes first, so that a failed allocation leaves the texture as it was.
    SharedTextureData* data = nullptr;
    // The added flag is saved in m_CreationFlags below, so the texture remembers that it was made
    // without CPU pixels.
    if (nativeTexture != 0)
        flags |= kCreateNoPixelStore;
    if ((flags & kCreateNoPixelStore) == 0)
    {
        data = SharedTextureData::Create(PixelLabel(GetMemoryLabel()), width, height, format, size_t(imageSize),
                                         int(count), storedMipCount, (flags & kCreateUncleared) == 0);
        if (data == nullptr)
        {
            ErrorStringObject(FormatString("Failed to allocate the pixels of a %dx%d texture", width, height), this);
            return false;
        }
    }
    if (nativeTexture != 0)
        if (GfxDevice* device = GetGfxDevice())
            device->RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);

    ReleasePixelStore();
    DeleteGPUTextures();
    m_TexData = data;
    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_StoredFormat = format;
    m_GLWidth = glWidth;
    m_GLHeight = glHeight;
    m_MipCount = storedMipCount;
    // The lower bound of 1 avoids dividing by zero for an empty texture.
    SetTexelSize(1.0F / float(std::max(glWidth, 1)), 1.0F / float(std::max(glHeight, 1)));
    UpdatePowerOfTwo();
    return true;
}

// A count of 1 means this texture is the sole holder, so no copy is needed. Pointers into the
// store taken before this call may refer to the old store afterwards.
bool Texture2D::MakeTextureDataUnique()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return true;
    // The shared store is released only once the clone exists, so a failed copy leaves the texture
    // with its pixels.
    SharedTextureData* copy = m_TexData->Clone();
    if (copy == nullptr)
    {
        ErrorStringObject("Failed to copy the texture's pixels before changing them", this);
        return false;
    }
    SharedTextureData::Release(m_TexData);
    m_TexData = copy;
    return true;
}

// The store is made unique before the image and level are checked, so even a refused call can
// replace a shared store with a private copy.
bool Texture2D::GetWritableImage(RasterView& out, int image, int mipLevel)
{
    if (m_TexData == nullptr || !MakeTextureDataUnique())
        return false;
    const SharedTextureData& data = *m_TexData;
    const TextureFormat format = data.GetFormat();
    if (data.GetData() == nullptr || IsCompressedTextureFormat(format) || image < 0 || image >= data.GetImageCount() ||
        mipLevel < 0 || mipLevel >= StoredMipLevels(data.GetWidth(), data.GetHeight(), data.GetMipCount()))
        return false;
    // Each level halves the sides but never goes below 1: level 7 of a 256x64 image is 2x1.
    const int width = std::max(1, data.GetWidth() >> mipLevel);
    const int height = std::max(1, data.GetHeight() >> mipLevel);
    // Levels lie one after another within an image, so the offset is the size of all levels before
    // this one. For level 2 of a 256x64 image at 4 bytes per pixel that is 65536 + 16384 = 81920.
    UInt8* pixels = data.GetImage(image) + SumMipChainBytes(data.GetWidth(), data.GetHeight(), format, mipLevel);
    out = RasterView(width, height, width * GetBytesPerPixel(format), format, pixels);
    return !out.IsEmpty();
}

// The old pixels and GPU copies are gone whatever the outcome. A null result also covers valid
// textures without inline bytes; the caller still passes its byte count on, so the stream moves
// past the data.
UInt8* Texture2D::BeginImageDataRead(int width, int height, TextureFormat format, int mipCount, int imageCount,
                                     UInt32 imageSize, UInt32 dataSize)
{
    using namespace Texture2DDetail;
    ReleasePixelStore();
    DeleteGPUTextures();
    m_StreamData = StreamingInfo();

    // Data is checked against what backs it before anything is sized by it.
    const bool empty = width == 0 || height == 0;
    bool valid = UInt32(width) <= kMaxTextureSide && UInt32(height) <= kMaxTextureSide && width >= 0 && height >= 0;
    if (valid && !empty)
    {
        // A dataSize of 0 is accepted because the pixels may be in a side file. Otherwise it must
        // match exactly: 2 images of 1000 bytes need 2000.
        valid = IsValidTextureFormat(format) && mipCount >= 1 && imageCount >= 1 && imageCount <= 6 &&
                imageSize <= 0x7FFFFFFFu && UInt64(imageSize) >= NeededImageBytes(width, height, format, mipCount) &&
                (dataSize == 0 || UInt64(dataSize) == UInt64(imageSize) * UInt64(imageCount));
    }
    if (valid && empty)
        valid = dataSize == 0;
    if (!valid)
    {
        std::string object;
        if (IPersistentManager* manager = GetIPersistentManager())
            object = manager->DescribeObjectBeingRead();
        ErrorStringObject(FormatString("The pixels of %s do not fit its description (%dx%d, format %d, %d mip levels, "
                                       "%d images of %u bytes, %u bytes stored); the texture is left empty.",
                                       object.empty() ? "a texture" : object.c_str(), width, height, format, mipCount,
                                       imageCount, imageSize, dataSize),
                          this);
        width = height = 0;
        mipCount = 1;
        imageCount = 0;
    }
    m_Width = width;
    m_Height = height;
    m_StoredFormat = format;
    m_MipCount = std::max(mipCount, 1);
    m_GLWidth = ComputeGLTextureSize(width, m_MipCount > 1, format);
    m_GLHeight = ComputeGLTextureSize(height, m_MipCount > 1, format);
    SetTexelSize(1.0F / float(std::max(m_GLWidth, 1)), 1.0F / float(std::max(m_GLHeight, 1)));
    UpdatePowerOfTwo();
    // Kept for EndImageDataRead, which measures the side-file range against them; zeros after a
    // rejected description make it refuse any range.
    m_StreamImageSize = valid ? imageSize : 0;
    m_StreamImageCount = valid ? imageCount : 0;
    if (!valid || dataSize == 0)
        return nullptr;
    // The store is not cleared, as the caller's read fills it.
    m_TexData = SharedTextureData::Create(PixelLabel(GetMemoryLabel()), width, height, format, imageSize, imageCount,
                                          mipCount, false);
    if (m_TexData == nullptr)
    {
        ErrorStringObject(FormatString("Failed to allocate the pixels of a %dx%d texture", width, height), this);
        return nullptr;
    }
    return m_TexData->GetData();
}

void Texture2D::EndImageDataRead(const StreamingInfo& stream, bool byteSwapped)
{
    using namespace Texture2DDetail;
    // Only formats whose pixels are made of 16-bit or 32-bit words are swapped; for the others the
    // bytes stay in the order they were read.
    if (byteSwapped && m_TexData != nullptr)
    {
        const TextureFormat format = m_TexData->GetFormat();
        if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
            SwapWords<UInt16>(m_TexData->GetData(), m_TexData->GetDataSize());
        else if (format == kTexFormatARGBFloat)
            SwapWords<UInt32>(m_TexData->GetData(), m_TexData->GetDataSize());
    }
    // Pixels stored inline are the texture's; a side file is read only for a texture without them.
    if (stream.path.empty() || m_TexData != nullptr)
        return;
    // The side file's range must hold exactly the images of the description.
    const UInt64 needed = UInt64(m_StreamImageSize) * UInt64(m_StreamImageCount);
    // The end of the range must fit in 32 bits as well as its size. On refusal m_StreamData stays
    // empty, as BeginImageDataRead left it.
    if (needed == 0 || stream.size != needed || UInt64(stream.offset) + UInt64(stream.size) > 0xFFFFFFFFULL)
    {
        ErrorStringObject(FormatString("The streamed pixels of texture '%s' do not fit its description; they are not "
                                       "read.",
                                       GetName()),
                          this);
        return;
    }
    m_StreamData = stream;
}

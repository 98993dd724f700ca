#pragma once
// The CPU pixels of a 2D texture or cube map, shared by reference count between the texture and
// the device uploads that still read them: every image with all its mip levels in one block, image
// after image, rows bottom-up. A writer takes its own copy first when others hold a reference
// (Texture2D::MakeTextureDataUnique).
//
//   SharedTextureData* data = SharedTextureData::Create(kMemTexture, 64, 64, kTexFormatRGBA32,
//                                                       imageSize, 1, 7, true);
//   data->Retain();                               // a device upload's reference
//   SharedTextureData::Release(data);             // each holder gives its own back
//
// Blocks are allocated without ending the process on failure: Create answers null instead.

#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

class SharedTextureData : public ThreadSharedObject
{
public:
    // A store of imageCount images of imageSize bytes, plus one spare pixel for uncompressed
    // formats (converters may read one pixel past a row). The block is zero-filled with zeroFill,
    // left as it is otherwise (its first user overwrites it). Null when the sizes overflow or the
    // block cannot be allocated. pixelLabel is Texture or TextureCache.
    static SharedTextureData* Create(MemoryLabel pixelLabel, int width, int height, TextureFormat format,
                                     size_t imageSize, int imageCount, int mipCount, bool zeroFill);
    // A copy with the same label, sizes and bytes; null when it cannot be allocated.
    SharedTextureData* Clone() const;
    // Drops one reference; the last one frees the store.
    static void Release(SharedTextureData* data) { ThreadSharedObject::Release(data, kMemTexture); }

    UInt8* GetData() const { return m_Data; }
    // Bytes of the images (image size x image count), without the spare pixel.
    size_t GetDataSize() const { return m_ImageSize * size_t(m_ImageCount); }
    UInt8* GetImage(int image) const { return m_Data + m_ImageSize * size_t(image); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    size_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    MemoryLabel GetPixelLabel() const { return m_PixelLabel; }

protected:
    ~SharedTextureData() override;

private:
    SharedTextureData() = default;
    friend struct orvex_memory_detail::LabelledNew<SharedTextureData>;

    UInt8* m_Data = nullptr;
    size_t m_AllocatedSize = 0;
    MemoryLabel m_PixelLabel = kMemTexture;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_Format = 0;
    size_t m_ImageSize = 0;
    int m_ImageCount = 0;
    int m_MipCount = 0;
};

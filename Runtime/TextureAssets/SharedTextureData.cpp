/*
 * Allocates, copies and frees the pixel block behind a reference-counted texture store. Create
 * makes the block first and the object second, and undoes the first when the second fails, so a
 * null answer leaves nothing allocated. Clone goes through Create, and the destructor gives the
 * block back under the label Create recorded.
 */
#include "Runtime/TextureAssets/SharedTextureData.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <cstring>
#include <limits>

SharedTextureData* SharedTextureData::Create(MemoryLabel pixelLabel, int width, int height, TextureFormat format,
                                             size_t imageSize, int imageCount, int mipCount, bool zeroFill)
{
    const size_t count = size_t(imageCount < 0 ? 0 : imageCount);
    // Dividing rather than multiplying keeps the check itself from wrapping; the 64 bytes held
    // back leave room for the spare pixel added below.
    if (count != 0 && imageSize > (std::numeric_limits<size_t>::max() - 64) / count)
        return nullptr;
    const size_t allocated = imageSize * count + size_t(GetBytesPerPixelIfUncompressed(format));
    UInt8* block = nullptr;
    if (allocated != 0)
    {
        block = static_cast<UInt8*>(ORVEX_MALLOC_NULL(pixelLabel, allocated));
        if (block == nullptr)
            return nullptr;
        if (zeroFill)
            std::memset(block, 0, allocated);
    }
    SharedTextureData* data = ORVEX_NEW(SharedTextureData, kMemTexture)();
    if (data == nullptr)
    {
        if (block != nullptr)
            ORVEX_FREE(pixelLabel, block);
        return nullptr;
    }
    data->m_Data = block;
    data->m_AllocatedSize = allocated;
    data->m_PixelLabel = pixelLabel;
    data->m_Width = width;
    data->m_Height = height;
    data->m_Format = format;
    data->m_ImageSize = imageSize;
    data->m_ImageCount = int(count);
    data->m_MipCount = mipCount;
    return data;
}

SharedTextureData* SharedTextureData::Clone() const
{
    // No zero fill is needed, because the memcpy below overwrites the whole allocation, spare
    // pixel included.
    SharedTextureData* copy =
        Create(m_PixelLabel, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount, false);
    if (copy != nullptr && m_AllocatedSize != 0)
        std::memcpy(copy->m_Data, m_Data, m_AllocatedSize);
    return copy;
}

SharedTextureData::~SharedTextureData()
{
    if (m_Data != nullptr)
        ORVEX_FREE(m_PixelLabel, m_Data);
}

/*
 * Wraps atlas pixels in the texture and updater objects the GI kit expects. An updater records
 * where and in what layout to write, and a texture owns one updater and hands it to the kit. Both
 * are built in GEO_ALLOCATE memory, so they end through Release, not delete.
 */
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"

#include <new>

OrvexGPUTextureUpdater* OrvexGPUTextureUpdater::Create(int format, int rowBytes, void* pixels, int width, int height,
                                                       int colorSpace, int kind, int outputIndex)
{
    void* memory = GEO_ALLOCATE(sizeof(OrvexGPUTextureUpdater), 4, "OrvexGPUTextureUpdater");
    if (memory == nullptr)
        return nullptr;
    OrvexGPUTextureUpdater* updater = new (memory) OrvexGPUTextureUpdater();
    updater->m_Format = format;
    updater->m_RowBytes = rowBytes;
    // Borrowed: Release does not free the pixels, which must outlive the kit's writes.
    updater->m_Pixels = pixels;
    updater->m_Width = width;
    updater->m_Height = height;
    updater->m_ColorSpace = colorSpace;
    updater->m_Kind = kind;
    updater->m_OutputIndex = outputIndex;
    return updater;
}

void OrvexGPUTextureUpdater::Release()
{
    this->~OrvexGPUTextureUpdater();
    GEO_FREE(this, "OrvexGPUTextureUpdater this");
}

// Takes over the updater only on success; if the allocation fails, the updater is not released and
// stays with the caller.
OrvexGPUTexture* OrvexGPUTexture::Create(OrvexGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = GEO_ALLOCATE(sizeof(OrvexGPUTexture), 4, "OrvexGPUTexture");
    return memory != nullptr ? new (memory) OrvexGPUTexture(updater) : nullptr;
}

void OrvexGPUTexture::Release()
{
    // The updater goes first, while the member that points to it still exists.
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~OrvexGPUTexture();
    GEO_FREE(this, "OrvexGPUTexture this");
}

Enlighten::IGpuTexture* OrvexGPUTextureAllocator::CreateCubeMap(int size, int)
{
    if (CreateGICubemap(size, true) == nullptr)
        ErrorString("Error allocating texture for dynamic cubemap.");
    // Null on success as well as on failure, so only the log tells the two apart.
    return nullptr;
}

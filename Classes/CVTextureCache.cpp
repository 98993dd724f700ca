/*
 * Turns pixel buffers into textures for the selected rendering API, Metal or OpenGL ES. Cache and
 * texture creation print a failing status and return null, and the functions built on them pass
 * the failure on as null or 0. The video sampler keeps its state in a CMVideoSampling:
 * InitVideoSampling comes first, SampleVideoFrame then swaps in the image and texture of the new
 * frame, and ReleaseVideoSampling drops both along with the cache. The record holds the texture
 * behind the returned handle, so a handle should not be kept past the next sampled frame.
 */
#include "Classes/CVTextureCache.h"

#include "Classes/DisplayManager.h"
#include "Classes/OrvexAppController.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Metal/MTLDevice.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"

#include <cassert>

namespace CVTextureCacheDetail
{
// The GL values the cache is asked for (the shell includes no GL header).
constexpr unsigned kTexture2D = 0x0DE1;
// The format the texture is stored in, while kBGRA describes the byte order of the source image;
// OpenGL ES takes the two as separate arguments.
constexpr int kRGBA = 0x1908;
constexpr unsigned kBGRA = 0x80E1;
constexpr unsigned kUnsignedByte = 0x1401;
constexpr int kMetalBGRA8Unorm = 80;
} // namespace CVTextureCacheDetail

std::shared_ptr<TextureCache> CreateCVTextureCache()
{
    std::shared_ptr<TextureCache> cache;
    int status = kCVReturnInvalidArgument;
    if (OrvexSelectedRenderingAPI() == apiMetal)
    {
        MTLDevice* device = static_cast<MTLDevice*>(OrvexGetMetalDevice());
        // shared_from_this joins the device's existing ownership, so the device must already be
        // held by a shared_ptr.
        status = TextureCache::CreateMetal(device != nullptr ? device->shared_from_this() : nullptr, cache);
    }
    else
    {
        // The main display has a context only after its rendering is initialised; until then the
        // current context stands in.
        std::shared_ptr<EAGLContext> context = GetMainDisplayContextGLES();
        if (context == nullptr)
            context = EAGLContext::GetCurrent();
        status = TextureCache::Create(context, cache);
    }
    if (status != kCVReturnSuccess)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreate: %d\n", status);
        return nullptr;
    }
    return cache;
}

void FlushCVTextureCache(const std::shared_ptr<TextureCache>& cache)
{
    if (cache != nullptr)
        cache->Flush();
}

std::shared_ptr<CVTexture> CreateTextureFromCVTextureCache(const std::shared_ptr<TextureCache>& cache,
                                                           const std::shared_ptr<PixelBuffer>& image, int width,
                                                           int height)
{
    using namespace CVTextureCacheDetail;
    std::shared_ptr<CVTexture> texture;
    // Keeps this value when cache is null, so that case ends in the failure path below with a
    // printed status and a null result.
    int status = kCVReturnInvalidArgument;
    // The cache's own kind picks the call, not the selected API, so the texture fits the cache
    // that makes it.
    if (cache != nullptr && cache->IsMetal())
        status = cache->CreateMetalTextureFromImage(image, kMetalBGRA8Unorm, width, height, texture);
    else if (cache != nullptr)
        status = cache->CreateTextureFromImage(image, kTexture2D, kRGBA, width, height, kBGRA, kUnsignedByte, texture);
    if (status != kCVReturnSuccess)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
        return nullptr;
    }
    return texture;
}

unsigned GetGLTextureFromCVTextureCache(const std::shared_ptr<CVTexture>& texture)
{
    assert(OrvexSelectedRenderingAPI() != apiMetal);
    return texture != nullptr ? texture->GetName() : 0;
}

void* GetMetalTextureFromCVTextureCache(const std::shared_ptr<CVTexture>& texture)
{
    assert(OrvexSelectedRenderingAPI() == apiMetal);
    return texture != nullptr ? texture->GetMetalTexture() : nullptr;
}

intptr_t GetTextureFromCVTextureCache(const std::shared_ptr<CVTexture>& texture)
{
    if (OrvexSelectedRenderingAPI() == apiMetal)
        return reinterpret_cast<intptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return intptr_t(GetGLTextureFromCVTextureCache(texture));
}

std::shared_ptr<PixelBuffer> CreatePixelBufferForTextureCache(int width, int height)
{
    PixelBufferAttributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.openGLESCompatible = OrvexSelectedRenderingAPI() != apiMetal;
    attributes.metalCompatible = OrvexSelectedRenderingAPI() == apiMetal;
    attributes.ioSurfaceBacked = true;
    int status = 0;
    return PixelBuffer::Create(width, height, attributes, status);
}

std::shared_ptr<CVTexture> CreateReadableRTFromCVTextureCache(const std::shared_ptr<TextureCache>& cache, int width,
                                                              int height, std::shared_ptr<PixelBuffer>* pixelBuffer)
{
    std::shared_ptr<PixelBuffer> buffer = CreatePixelBufferForTextureCache(width, height);
    // Handed out before the check: the caller's pointer becomes null when no buffer could be made,
    // and still receives the buffer when only the texture fails.
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    if (buffer == nullptr)
        return nullptr;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

void InitVideoSampling(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    sampling->cvTextureCache = CreateCVTextureCache();
}

void ReleaseVideoSampling(CMVideoSampling* sampling)
{
    // The image and texture references go before the flush, so the record no longer holds them
    // when the cache is asked to clear out what is unused.
    sampling->cvImageBuffer.reset();
    sampling->cvTextureCacheTexture.reset();
    FlushCVTextureCache(sampling->cvTextureCache);
    sampling->cvTextureCache.reset();
}

intptr_t SampleVideoFrame(CMVideoSampling* sampling, const std::shared_ptr<SampleBuffer>& sample, int* width,
                          int* height)
{
    // Without a new image the record ends with no image buffer but keeps its texture, so
    // LastVideoSamplingTexture still returns the previous frame's.
    sampling->cvImageBuffer.reset();
    if (sample == nullptr || sample->GetImageBuffer() == nullptr)
        return 0;
    sampling->cvImageBuffer = sample->GetImageBuffer();
    const int w = sampling->cvImageBuffer->GetWidth();
    const int h = sampling->cvImageBuffer->GetHeight();
    // Written before the texture is made, so the size is set even if the result is 0 because
    // texture creation failed; a sample without an image leaves it untouched.
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        // Our reference has to go before the flush, or the old texture would still count as in
        // use.
        sampling->cvTextureCacheTexture.reset();
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture =
        CreateTextureFromCVTextureCache(sampling->cvTextureCache, sampling->cvImageBuffer, w, h);
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    // Metal is finished here; the steps below set OpenGL ES texture parameters, which need a
    // current context.
    if (sampling->cvTextureCache->IsMetal())
        return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    // Texture parameters apply to the context that is current, so the cache's context is made
    // current for the call and the caller's is put back afterwards. Holding the previous context
    // by value keeps it alive during the switch.
    std::shared_ptr<EAGLContext> previous = EAGLContext::GetCurrent();
    const std::shared_ptr<EAGLContext>& context = sampling->cvTextureCache->GetContext();
    if (context != previous)
        EAGLContext::SetCurrent(context);
    SetVideoTextureSampling(sampling->cvTextureCacheTexture->GetName());
    if (context != previous)
        EAGLContext::SetCurrent(previous);
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}

intptr_t LastVideoSamplingTexture(const CMVideoSampling* sampling)
{
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}

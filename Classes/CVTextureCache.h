#pragma once
// The shell's video textures: texture caches for the selected rendering API and the textures they
// make from pixel buffers, and the video sampler that keeps the texture of the latest frame of a
// movie or the camera.
//
//   CMVideoSampling sampling;
//   InitVideoSampling(&sampling);
//   intptr_t texture = SampleVideoFrame(&sampling, sample, &width, &height);   // a GL name here
//   ReleaseVideoSampling(&sampling);

#include <cstdint>
#include <memory>

class CVTexture;
class PixelBuffer;
class SampleBuffer;
class TextureCache;

// A cache for the selected API: on the Metal device, or on the main display's context (on the
// current context when there is no main display: tools and tests); null after printing
// "Error at CVOpenGLESTextureCacheCreate: %d" (on both APIs).
std::shared_ptr<TextureCache> CreateCVTextureCache();
void FlushCVTextureCache(const std::shared_ptr<TextureCache>& cache);
// A texture over the whole image (Metal: BGRA 8-bit; OpenGL ES: a 2D texture, RGBA from BGRA,
// unsigned bytes); null after printing
// "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d".
std::shared_ptr<CVTexture> CreateTextureFromCVTextureCache(const std::shared_ptr<TextureCache>& cache,
                                                           const std::shared_ptr<PixelBuffer>& image, int width,
                                                           int height);
// The texture's GL name; the C assertion "OrvexSelectedRenderingAPI() != apiMetal" aborts on Metal.
unsigned GetGLTextureFromCVTextureCache(const std::shared_ptr<CVTexture>& texture);
// The texture's MTLTexture; the C assertion "OrvexSelectedRenderingAPI() == apiMetal" aborts on
// OpenGL ES.
void* GetMetalTextureFromCVTextureCache(const std::shared_ptr<CVTexture>& texture);
// The texture by the selected API (GL name or MTLTexture pointer), as the engine takes a native
// texture (0 without one).
intptr_t GetTextureFromCVTextureCache(const std::shared_ptr<CVTexture>& texture);
// A 32-bit BGRA pixel buffer compatible with the selected API's texture cache and backed by a
// shared surface; null when the size is out of range.
std::shared_ptr<PixelBuffer> CreatePixelBufferForTextureCache(int width, int height);
// The pixel buffer above and its texture from the cache: the engine renders into the texture and
// the processor reads the pixel buffer (locking it reads the texture back).
std::shared_ptr<CVTexture> CreateReadableRTFromCVTextureCache(const std::shared_ptr<TextureCache>& cache, int width,
                                                              int height, std::shared_ptr<PixelBuffer>* pixelBuffer);

// The texture of the latest sampled frame. All null when released.
struct CMVideoSampling
{
    std::shared_ptr<TextureCache> cvTextureCache;
    std::shared_ptr<CVTexture> cvTextureCacheTexture;
    std::shared_ptr<PixelBuffer> cvImageBuffer;
};

// Clears the record and creates its cache.
void InitVideoSampling(CMVideoSampling* sampling);
void ReleaseVideoSampling(CMVideoSampling* sampling);
// The sample's image becomes the record's texture (linear filtering, clamped to its edges); its
// texture, or 0 when none could be made. Width and height are the image's.
intptr_t SampleVideoFrame(CMVideoSampling* sampling, const std::shared_ptr<SampleBuffer>& sample, int* width,
                          int* height);
intptr_t LastVideoSamplingTexture(const CMVideoSampling* sampling);

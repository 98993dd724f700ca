#pragma once
// Pixel buffers and texture caches. A pixel buffer is a 32-bit BGRA image in memory; a texture
// cache belongs to one OpenGL ES context, or to one Metal device, and makes 2D textures over whole
// pixel buffers (Metal: pixel format 80, BGRA 8-bit).
// A texture made for a pixel buffer that the engine renders into (a readable render target) is
// read back into the buffer when the processor locks it.
//
//   std::shared_ptr<PixelBuffer> buffer = PixelBuffer::Create(64, 48, attributes, status);
//   std::shared_ptr<TextureCache> cache;
//   TextureCache::Create(context, cache);                  // kCVReturnSuccess
//   std::shared_ptr<CVTexture> texture;
//   cache->CreateTextureFromImage(buffer, GL_TEXTURE_2D, GL_RGBA, 64, 48, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texture);
//
// Statuses follow the platform's codes: 0 success, -6660 a failed allocation, -6661 an invalid
// argument, -6683 an invalid pixel format, -6684 an invalid size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class EAGLContext;
class MTLDevice;
class MTLTexture;

enum
{
    kCVReturnSuccess = 0,
    kCVReturnAllocationFailed = -6660,
    kCVReturnInvalidArgument = -6661,
    kCVReturnInvalidPixelFormat = -6683,
    kCVReturnInvalidSize = -6684,
};

// 'BGRA', the one pixel format of this layer.
constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241u;
// The largest side of a pixel buffer.
constexpr int kCVPixelBufferMaxSide = 8192;

struct PixelBufferAttributes
{
    uint32_t pixelFormat = kCVPixelFormatType_32BGRA;
    bool openGLESCompatible = false;
    bool metalCompatible = false;
    // Empty surface properties ask for a buffer another process or the GPU may share.
    bool ioSurfaceBacked = false;
};

class CVTexture;

class PixelBuffer
{
public:
    // Null with the status when the format is not BGRA or a side is not in 1..kCVPixelBufferMaxSide.
    static std::shared_ptr<PixelBuffer> Create(int width, int height, const PixelBufferAttributes& attributes,
                                               int& status);
    // A buffer holding a copy of BGRA rows (bytesPerRow apart).
    static std::shared_ptr<PixelBuffer> CreateWithBytes(int width, int height, const uint8_t* rows, size_t bytesPerRow,
                                                        int& status);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    size_t GetBytesPerRow() const { return size_t(m_Width) * 4; }
    uint32_t GetPixelFormat() const { return kCVPixelFormatType_32BGRA; }
    const PixelBufferAttributes& GetAttributes() const { return m_Attributes; }

    // The processor's view of the pixels. A buffer whose texture the engine renders into reads the
    // texture back first (its cache's context is made current for that).
    void LockBaseAddress();
    void UnlockBaseAddress() {}
    uint8_t* GetBaseAddress() { return m_Pixels.data(); }
    const uint8_t* GetBaseAddress() const { return m_Pixels.data(); }

private:
    friend class TextureCache;
    PixelBuffer() = default;
    int m_Width = 0;
    int m_Height = 0;
    PixelBufferAttributes m_Attributes;
    std::vector<uint8_t> m_Pixels;
    // The render target texture made over this buffer, read back on lock.
    std::weak_ptr<CVTexture> m_RenderTexture;
};

class TextureCache;

// A GL texture made by a texture cache. Its GL name goes back to the cache when the texture is
// released, and is deleted at the cache's next flush.
class CVTexture
{
public:
    ~CVTexture();
    CVTexture(const CVTexture&) = delete;
    CVTexture& operator=(const CVTexture&) = delete;

    unsigned GetTarget() const { return m_Target; }
    // The GL name (0 for a Metal texture).
    unsigned GetName() const { return m_Name; }
    // The Metal texture (null for a GL texture).
    MTLTexture* GetMetalTexture() const { return m_Metal.get(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    friend class TextureCache;
    friend class PixelBuffer;
    CVTexture() = default;
    std::weak_ptr<TextureCache> m_Cache;
    unsigned m_Target = 0;
    unsigned m_Name = 0;
    std::shared_ptr<MTLTexture> m_Metal;
    int m_Width = 0;
    int m_Height = 0;
};

class TextureCache : public std::enable_shared_from_this<TextureCache>
{
public:
    // A cache on the context; kCVReturnInvalidArgument without one.
    static int Create(const std::shared_ptr<EAGLContext>& context, std::shared_ptr<TextureCache>& cache);
    // A Metal texture cache on the device; kCVReturnInvalidArgument without one.
    static int CreateMetal(const std::shared_ptr<MTLDevice>& device, std::shared_ptr<TextureCache>& cache);
    bool IsMetal() const { return m_MetalDevice != nullptr; }
    ~TextureCache();

    // A texture over the whole image. Only 2D targets, unsigned bytes and the BGRA pixel format
    // (internal format RGBA or BGRA) are made; the size must be the image's.
    int CreateTextureFromImage(const std::shared_ptr<PixelBuffer>& image, unsigned target, int internalFormat,
                               int width, int height, unsigned format, unsigned type,
                               std::shared_ptr<CVTexture>& texture);
    // A Metal 2D texture of the pixel format (only 80, BGRA 8-bit) over the whole image.
    int CreateMetalTextureFromImage(const std::shared_ptr<PixelBuffer>& image, int pixelFormat, int width, int height,
                                    std::shared_ptr<CVTexture>& texture);
    // Deletes the GL names of the textures released since the last flush.
    void Flush();

    const std::shared_ptr<EAGLContext>& GetContext() const { return m_Context; }

private:
    friend class CVTexture;
    friend class PixelBuffer;
    TextureCache() = default;
    std::shared_ptr<EAGLContext> m_Context;
    std::shared_ptr<MTLDevice> m_MetalDevice;
    std::vector<unsigned> m_Released;
};

// Linear minification and magnification and clamp-to-edge wrapping on a texture of the current
// context, the previous 2D binding restored; GL errors print "OpenGLES error 0x%04X in %s:%i\n".
void SetVideoTextureSampling(unsigned textureName);
// The RGBA8 pixels of a 2D texture of the current context (tests and the readable targets), rows
// from the bottom as GL reads them. Empty when the texture cannot be read.
std::vector<uint8_t> ReadTexturePixelsRGBA(unsigned textureName, int width, int height);

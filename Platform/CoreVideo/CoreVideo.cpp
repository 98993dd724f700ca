#include "Platform/CoreVideo/CoreVideo.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Metal/MTLDevice.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"

#define GL_GLES_PROTOTYPES 0
#include <EGL/egl.h>
#include <GLES3/gl3.h>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

#include <cstring>

namespace CoreVideoDetail
{
// The GL functions this layer calls, resolved through EGL once.
struct Functions
{
    PFNGLGENTEXTURESPROC glGenTextures = nullptr;
    PFNGLDELETETEXTURESPROC glDeleteTextures = nullptr;
    PFNGLBINDTEXTUREPROC glBindTexture = nullptr;
    PFNGLTEXIMAGE2DPROC glTexImage2D = nullptr;
    PFNGLTEXPARAMETERIPROC glTexParameteri = nullptr;
    PFNGLGETINTEGERVPROC glGetIntegerv = nullptr;
    PFNGLGETERRORPROC glGetError = nullptr;
    PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
    PFNGLREADPIXELSPROC glReadPixels = nullptr;
    PFNGLPIXELSTOREIPROC glPixelStorei = nullptr;
    bool loaded = false;
};

template<typename T>
void Load(T& function, const char* name, bool& complete)
{
    function = reinterpret_cast<T>(eglGetProcAddress(name));
    complete = complete && function != nullptr;
}

const Functions& GL()
{
    static const Functions s_Functions = [] {
        Functions f;
        bool complete = true;
        Load(f.glGenTextures, "glGenTextures", complete);
        Load(f.glDeleteTextures, "glDeleteTextures", complete);
        Load(f.glBindTexture, "glBindTexture", complete);
        Load(f.glTexImage2D, "glTexImage2D", complete);
        Load(f.glTexParameteri, "glTexParameteri", complete);
        Load(f.glGetIntegerv, "glGetIntegerv", complete);
        Load(f.glGetError, "glGetError", complete);
        Load(f.glGenFramebuffers, "glGenFramebuffers", complete);
        Load(f.glDeleteFramebuffers, "glDeleteFramebuffers", complete);
        Load(f.glBindFramebuffer, "glBindFramebuffer", complete);
        Load(f.glFramebufferTexture2D, "glFramebufferTexture2D", complete);
        Load(f.glCheckFramebufferStatus, "glCheckFramebufferStatus", complete);
        Load(f.glReadPixels, "glReadPixels", complete);
        Load(f.glPixelStorei, "glPixelStorei", complete);
        f.loaded = complete;
        return f;
    }();
    return s_Functions;
}

void CheckGL(const char* file, int line)
{
    const Functions& gl = GL();
    for (GLenum error = gl.glGetError(); error != GL_NO_ERROR; error = gl.glGetError())
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), file, line);
}
#define CV_CHECK_GL() CoreVideoDetail::CheckGL(__FILE__, __LINE__)

// Drains errors left by earlier calls so that a check names only this layer's own.
void ClearGLErrors()
{
    const Functions& gl = GL();
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
}

// The current context for the scope, the previous one restored after.
class ScopedCurrent
{
public:
    explicit ScopedCurrent(const std::shared_ptr<EAGLContext>& context) : m_Previous(EAGLContext::GetCurrent())
    {
        m_Switch = context != nullptr && context != m_Previous;
        if (m_Switch)
            EAGLContext::SetCurrent(context);
    }
    ~ScopedCurrent()
    {
        if (m_Switch)
            EAGLContext::SetCurrent(m_Previous);
    }

private:
    std::shared_ptr<EAGLContext> m_Previous;
    bool m_Switch = false;
};

// BGRA rows to RGBA in place.
void SwapRedAndBlue(std::vector<uint8_t>& pixels)
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
}
} // namespace CoreVideoDetail

std::shared_ptr<PixelBuffer> PixelBuffer::Create(int width, int height, const PixelBufferAttributes& attributes,
                                                 int& status)
{
    if (attributes.pixelFormat != kCVPixelFormatType_32BGRA)
    {
        status = kCVReturnInvalidPixelFormat;
        return nullptr;
    }
    if (width < 1 || height < 1 || width > kCVPixelBufferMaxSide || height > kCVPixelBufferMaxSide)
    {
        status = kCVReturnInvalidSize;
        return nullptr;
    }
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
    buffer->m_Width = width;
    buffer->m_Height = height;
    buffer->m_Attributes = attributes;
    buffer->m_Pixels.assign(size_t(width) * size_t(height) * 4, 0);
    status = kCVReturnSuccess;
    return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::CreateWithBytes(int width, int height, const uint8_t* rows,
                                                          size_t bytesPerRow, int& status)
{
    std::shared_ptr<PixelBuffer> buffer = Create(width, height, PixelBufferAttributes(), status);
    if (buffer == nullptr)
        return nullptr;
    if (rows == nullptr || bytesPerRow < buffer->GetBytesPerRow())
    {
        status = kCVReturnInvalidArgument;
        return nullptr;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(buffer->m_Pixels.data() + size_t(y) * buffer->GetBytesPerRow(), rows + size_t(y) * bytesPerRow,
                    buffer->GetBytesPerRow());
    return buffer;
}

void PixelBuffer::LockBaseAddress()
{
    std::shared_ptr<CVTexture> texture = m_RenderTexture.lock();
    if (texture == nullptr)
        return;
    std::shared_ptr<TextureCache> cache = texture->m_Cache.lock();
    if (cache == nullptr)
        return;
    CoreVideoDetail::ScopedCurrent current(cache->GetContext());
    std::vector<uint8_t> rgba = ReadTexturePixelsRGBA(texture->GetName(), m_Width, m_Height);
    if (rgba.size() != m_Pixels.size())
        return;
    // GL's rows start at the bottom; the buffer's at the top.
    const size_t row = GetBytesPerRow();
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(m_Pixels.data() + size_t(y) * row, rgba.data() + size_t(m_Height - 1 - y) * row, row);
    CoreVideoDetail::SwapRedAndBlue(m_Pixels);
}

CVTexture::~CVTexture()
{
    if (m_Name == 0)
        return;
    if (std::shared_ptr<TextureCache> cache = m_Cache.lock())
        cache->m_Released.push_back(m_Name);
}

int TextureCache::Create(const std::shared_ptr<EAGLContext>& context, std::shared_ptr<TextureCache>& cache)
{
    cache.reset();
    if (context == nullptr || !CoreVideoDetail::GL().loaded)
        return kCVReturnInvalidArgument;
    cache.reset(new TextureCache());
    cache->m_Context = context;
    return kCVReturnSuccess;
}

int TextureCache::CreateMetal(const std::shared_ptr<MTLDevice>& device, std::shared_ptr<TextureCache>& cache)
{
    cache.reset();
    if (device == nullptr)
        return kCVReturnInvalidArgument;
    cache.reset(new TextureCache());
    cache->m_MetalDevice = device;
    return kCVReturnSuccess;
}

int TextureCache::CreateMetalTextureFromImage(const std::shared_ptr<PixelBuffer>& image, int pixelFormat, int width,
                                              int height, std::shared_ptr<CVTexture>& texture)
{
    // A video frame becomes a texture: the picture showing it changes.
    NotePictureChange("video frame");
    texture.reset();
    if (m_MetalDevice == nullptr || image == nullptr || pixelFormat != MTLPixelFormatBGRA8Unorm ||
        width != image->GetWidth() || height != image->GetHeight())
        return kCVReturnInvalidArgument;
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = MTLPixelFormatBGRA8Unorm;
    descriptor.width = uint32_t(width);
    descriptor.height = uint32_t(height);
    std::shared_ptr<MTLTexture> metal = m_MetalDevice->newTexture(descriptor);
    if (metal == nullptr)
        return kCVReturnAllocationFailed;
    MTLRegion region;
    region.origin = {0, 0, 0};
    region.size = {uint32_t(width), uint32_t(height), 1};
    metal->replaceRegion(region, 0, 0, image->GetBaseAddress(), image->GetBytesPerRow());
    texture.reset(new CVTexture());
    texture->m_Cache = shared_from_this();
    texture->m_Metal = std::move(metal);
    texture->m_Width = width;
    texture->m_Height = height;
    return kCVReturnSuccess;
}

TextureCache::~TextureCache()
{
    // Textures still alive keep their names until their context goes.
    Flush();
}

int TextureCache::CreateTextureFromImage(const std::shared_ptr<PixelBuffer>& image, unsigned target, int internalFormat,
                                         int width, int height, unsigned format, unsigned type,
                                         std::shared_ptr<CVTexture>& texture)
{
    // A video frame becomes a texture: the picture showing it changes.
    NotePictureChange("video frame");
    texture.reset();
    if (m_Context == nullptr || image == nullptr || target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE ||
        format != GL_BGRA_EXT || (internalFormat != GL_RGBA && internalFormat != GL_BGRA_EXT) ||
        width != image->GetWidth() || height != image->GetHeight())
        return kCVReturnInvalidArgument;
    const CoreVideoDetail::Functions& gl = CoreVideoDetail::GL();
    CoreVideoDetail::ScopedCurrent current(m_Context);
    CoreVideoDetail::ClearGLErrors();
    GLint previous = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    if (name == 0)
        return kCVReturnAllocationFailed;
    gl.glBindTexture(GL_TEXTURE_2D, name);
    // The image's rows go up as GL's first rows, so texture coordinate (0, 0) is the image's top
    // left as on the platform. The bytes are uploaded as RGBA, which every OpenGL ES context takes.
    std::vector<uint8_t> rgba(image->m_Pixels);
    CoreVideoDetail::SwapRedAndBlue(rgba);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const GLenum error = gl.glGetError();
    gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (error != GL_NO_ERROR)
    {
        gl.glDeleteTextures(1, &name);
        return kCVReturnAllocationFailed;
    }
    texture.reset(new CVTexture());
    texture->m_Cache = shared_from_this();
    texture->m_Target = target;
    texture->m_Name = name;
    texture->m_Width = width;
    texture->m_Height = height;
    if (image->m_Attributes.ioSurfaceBacked)
        image->m_RenderTexture = texture;
    return kCVReturnSuccess;
}

void TextureCache::Flush()
{
    if (m_Released.empty() || m_Context == nullptr)
        return;
    const CoreVideoDetail::Functions& gl = CoreVideoDetail::GL();
    CoreVideoDetail::ScopedCurrent current(m_Context);
    gl.glDeleteTextures(GLsizei(m_Released.size()), m_Released.data());
    m_Released.clear();
}

void SetVideoTextureSampling(unsigned textureName)
{
    const CoreVideoDetail::Functions& gl = CoreVideoDetail::GL();
    if (!gl.loaded)
        return;
    GLint previous = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gl.glBindTexture(GL_TEXTURE_2D, textureName);
    CV_CHECK_GL();
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    CV_CHECK_GL();
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    CV_CHECK_GL();
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    CV_CHECK_GL();
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    CV_CHECK_GL();
    gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    CV_CHECK_GL();
}

std::vector<uint8_t> ReadTexturePixelsRGBA(unsigned textureName, int width, int height)
{
    const CoreVideoDetail::Functions& gl = CoreVideoDetail::GL();
    if (!gl.loaded || textureName == 0 || width < 1 || height < 1 || width > kCVPixelBufferMaxSide ||
        height > kCVPixelBufferMaxSide)
        return {};
    GLint previous = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    std::vector<uint8_t> pixels;
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        pixels.assign(size_t(width) * size_t(height) * 4, 0);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    gl.glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

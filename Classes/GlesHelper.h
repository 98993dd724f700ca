#pragma once
// The OpenGL ES side of a display's render surface: the system framebuffer whose colour
// renderbuffer has the display layer's storage, an optional target texture when the engine renders
// at another size than the display, an optional multisample framebuffer, a depth (and stencil)
// renderbuffer, and the engine's render surfaces around them. PreparePresentGLES resolves the
// multisampled image, serves a pending screenshot, draws the target onto the system buffer and
// drops what need not be kept; PresentGLES shows the system renderbuffer on the layer.
//
// Every function makes the surface's context current for its duration (ScopedContextGLES) and
// checks each GL call: an error prints "OpenGLES error 0x%04X in <file>:<line>" and the sequence
// goes on. Main thread only; the OpenGL ES device must exist (its GL entry points are used).

#include <memory>

class EAGLContext;
class EAGLLayer;
struct RenderSurfaceBase;

// The rendering APIs the shell can select.
enum
{
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// A display's render surface record, the part both APIs share.
struct OrvexDisplaySurfaceBase
{
    RenderSurfaceBase* orvexColorBuffer = nullptr;
    RenderSurfaceBase* orvexDepthBuffer = nullptr;
    // Set only when the engine renders into a separate target (or multisampled).
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    // Video texture caches do not exist on this platform: always null.
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    unsigned targetWidth = 0;
    unsigned targetHeight = 0;
    unsigned systemWidth = 0;
    unsigned systemHeight = 0;
    int msaaSampleCount = 0;
    int useCVTextureCache = 0;
    int srgb = 0;
    int disableDepthAndStencil = 0;
    int allowScreenshot = 0;
    int api = 0;
};

struct OrvexDisplaySurfaceGLES : OrvexDisplaySurfaceBase
{
    // The view's layer (the view keeps it) and the display's context.
    EAGLLayer* layer = nullptr;
    std::shared_ptr<EAGLContext> context;
    unsigned systemFramebuffer = 0;
    unsigned systemColorRenderbuffer = 0;
    unsigned targetFramebuffer = 0;
    unsigned targetColorTexture = 0;
    unsigned msaaFramebuffer = 0;
    unsigned msaaColorRenderbuffer = 0;
    // Wraps the target texture when both a multisample and a target framebuffer exist.
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    unsigned depthRenderbuffer = 0;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
};

// --- Context helpers -------------------------------------------------------------------------
bool ContextRenderbufferStorageFromDrawable(EAGLContext& context, EAGLLayer* layer);
bool ContextDetachDrawable(EAGLContext& context);
// With a share context: its API and share group; otherwise the API in a new group.
std::shared_ptr<EAGLContext> CreateContextGLES(const EAGLContext* share, int api);
void SetCurrentContextGLES(const std::shared_ptr<EAGLContext>& context);
std::shared_ptr<EAGLContext> GetCurrentContextGLES();

// Makes a context current for a scope and restores the previous one when they differ.
class ScopedContextGLES
{
public:
    explicit ScopedContextGLES(const std::shared_ptr<EAGLContext>& context);
    explicit ScopedContextGLES(const OrvexDisplaySurfaceBase* surface);
    ~ScopedContextGLES();
    ScopedContextGLES(const ScopedContextGLES&) = delete;
    ScopedContextGLES& operator=(const ScopedContextGLES&) = delete;

private:
    void Enter(const std::shared_ptr<EAGLContext>& context);

    std::shared_ptr<EAGLContext> m_Previous;
    std::shared_ptr<EAGLContext> m_Context;
};

// --- Surfaces --------------------------------------------------------------------------------
// Prints a pending GL error with the place it was found at.
void CheckGLESError(const char* file, int line);

// Reads the extension flags for the selected API (2 or 3; anything else is a programming error).
void InitRenderingGLES();
bool IsGLESDiscardSupported();
bool IsGLESMultisampleSupported();
bool IsGLESPackedDepthStencilSupported();
// Tests switch multisampling off to see what a driver without it does.
void SetGLESMultisampleSupported(bool supported);

void CreateSystemRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface);
void DestroySystemRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface);
void CreateRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface);
void CreateDepthSurfaceGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyDepthSurfaceGLES(OrvexDisplaySurfaceGLES* surface);
void CreateOrvexRenderBuffersGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyOrvexRenderBuffersGLES(OrvexDisplaySurfaceGLES* surface);
void PreparePresentGLES(OrvexDisplaySurfaceGLES* surface);
void PresentGLES(OrvexDisplaySurfaceGLES* surface);
// Nothing to do on OpenGL ES.
void StartFrameRenderingGLES(OrvexDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(OrvexDisplaySurfaceGLES* surface);

#pragma once
// A display's render surface as the application shell sees it, and the one interface through which
// the shell creates, resizes, presents and reads back those surfaces. The device's back end
// implements the interface and registers it beside its creation function (GfxDeviceSetup.h); the
// shell knows no graphics API: it hands the back end a drawable (its window layer and context) and
// keeps the record the back end made for it.
//
//   IDisplaySurfaces* surfaces = GetDisplaySurfaces();      // null on the null device
//   std::unique_ptr<OrvexDisplaySurfaceBase> record = surfaces->CreateDisplaySurface(&drawable);
//   record->systemWidth = ...;                                // sizes and samples the shell decided
//   surfaces->RecreateDisplaySurface(*record, what);         // what changed: made again
//   surfaces->PreparePresent(*record);                       // resolve, screenshot, target blit
//   surfaces->Present(*record);                              // the drawable shows the frame
//
// Every call is made on the main thread and leaves the context that was current before it.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <memory>

struct RenderSurfaceBase;

// The rendering APIs the shell can select.
enum
{
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// What the device is told about a surface it wraps: width, height, depth (1), samples and whether
// it belongs to a display.
struct RenderSurfaceDescription
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 1;
    unsigned samples = 1;
    bool backBuffer = true;
};

// A display's render surface record, the part every device shares. The back end's own record
// derives from it and holds its API objects.
struct OrvexDisplaySurfaceBase
{
    virtual ~OrvexDisplaySurfaceBase() = default;

    // The engine's colour and depth targets for this display.
    RenderSurfaceBase* orvexColorBuffer = nullptr;
    RenderSurfaceBase* orvexDepthBuffer = nullptr;
    // Set only when the engine renders into a separate target (or multisampled).
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    // The single-sampled target a multisampled one resolves into, when both exist.
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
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

// What a request makes again, decided by the shell from the record's state.
struct SurfaceRecreation
{
    bool system = false;
    bool target = false;
    bool depth = false;
    bool buffers = false; // the engine's render surfaces, after any of the three
};

// What the shell's window offers the back end that draws into it.
class IDisplayDrawable
{
public:
    virtual ~IDisplayDrawable() = default;

    // The API of the display's context (apiOpenGLES2, apiOpenGLES3, apiMetal).
    virtual int GetAPI() const = 0;
    // The window's layer object of that API (a device that takes a drawable from its layer each
    // frame asks it for one); null when the display has none.
    virtual void* GetNativeLayer() const = 0;
    // Makes the display's own context current (main: the main display's, which draws the final
    // images onto the displays' buffers); each call is undone by one LeaveContext, innermost first.
    virtual void EnterContext(bool main) = 0;
    virtual void LeaveContext() = 0;
    // The colour storage the back end has bound takes the window's pixels, at the window's size;
    // detaching gives them back.
    virtual bool AttachColorStorage() = 0;
    virtual bool DetachColorStorage() = 0;
    // Shows the bound colour storage in the window.
    virtual void PresentColorStorage() = 0;
    // A pending screenshot is taken from the surface now, before the frame is shown.
    virtual void CaptureScreenshot(RenderSurfaceBase* color) = 0;
};

class IDisplaySurfaces
{
public:
    virtual ~IDisplaySurfaces() = default;

    // Whether the current device is the one these surfaces draw with (a test may publish another).
    virtual bool ServesCurrentDevice() const = 0;
    // Reads what the API offers displays (multisampling, discards, packed depth and stencil) once
    // the main display's context is current.
    virtual void InitRendering() = 0;
    virtual bool IsMultisampleSupported() const = 0;

    // A record with no GPU objects yet, drawing into the drawable (kept, not owned: it outlives
    // the record); without a drawable (the display has no context) nothing is ever made for it.
    virtual std::unique_ptr<OrvexDisplaySurfaceBase> CreateDisplaySurface(IDisplayDrawable* drawable) = 0;
    // Whether the display's own buffer (what the window shows) exists, whether the engine renders
    // into a separate target drawn onto it, and whether it renders multisampled.
    virtual bool HasSystemBuffer(const OrvexDisplaySurfaceBase& surface) const = 0;
    virtual bool UsesSeparateTarget(const OrvexDisplaySurfaceBase& surface) const = 0;
    virtual bool UsesMultisampledTarget(const OrvexDisplaySurfaceBase& surface) const = 0;
    // Makes again, at the record's sizes and samples, what the request names: the display's own
    // buffer, the separate or multisampled target, depth and stencil, the engine's surfaces.
    virtual void RecreateDisplaySurface(OrvexDisplaySurfaceBase& surface, const SurfaceRecreation& what) = 0;
    // Frees every GPU object and engine surface of the record; the record itself stays.
    virtual void DestroyDisplaySurface(OrvexDisplaySurfaceBase& surface) = 0;

    // Resolves a multisampled frame, serves a pending screenshot, draws a separate target onto the
    // display's buffer and drops what need not be kept.
    virtual void PreparePresent(OrvexDisplaySurfaceBase& surface) = 0;
    virtual void Present(OrvexDisplaySurfaceBase& surface) = 0;
    // Per frame, around the engine's rendering (nothing on OpenGL ES; Metal takes its drawable).
    virtual void StartFrameRendering(OrvexDisplaySurfaceBase& surface) = 0;
    virtual void EndFrameRendering(OrvexDisplaySurfaceBase& surface) = 0;
    // The frame's command buffer goes to the GPU (nothing on OpenGL ES).
    virtual void CommitFrame() = 0;
    // Reads back a rectangle of what the display's buffer shows: RGBA8 rows from the bottom up.
    virtual bool ReadDisplayPixels(const OrvexDisplaySurfaceBase& surface, int x, int y, int width, int height,
                                   UInt8* rgba) = 0;

    // The main display's surfaces become the device's back buffer and pending target (every frame).
    virtual void BindMainDisplaySurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) = 0;
    // The main display's surfaces were made anew: they become the device's back buffer (the shell
    // then makes them the current target, with SetRenderTargetsFromSurfaces).
    virtual void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth) = 0;
    // The pair becomes the current target (colour may be null).
    virtual void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) = 0;
};

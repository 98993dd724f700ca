#pragma once
// The Metal side of a display's render surface. The display's colour buffer is its layer's
// drawable, acquired at the start of every frame and released at its end; the engine renders
// straight into the drawable (through a multisample texture that resolves into it when asked) or
// into a separate target texture that is drawn onto the drawable when the frame is presented.
// Depth and stencil are separate textures, made even when the request disables them. The engine
// reaches all of them through the device's render surfaces. Main thread only.

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"

struct OrvexDisplaySurfaceMTL : OrvexDisplaySurfaceBase
{
    // The window's side (not owned); null when the display has none.
    IDisplayDrawable* window = nullptr;
    MTLDrawableSource* layer = nullptr;
    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandQueue> commandQueue;
    std::shared_ptr<MTLDrawable> drawable;          // this frame's; null outside a frame
    std::shared_ptr<MTLTexture> systemColorTexture; // the drawable's; null outside a frame
    std::shared_ptr<MTLTexture> targetColorTexture; // label "targetColorRT"
    std::shared_ptr<MTLTexture> targetMsaaTexture;  // label "targetAAColorRT"
    std::shared_ptr<MTLTexture> depthTexture;       // Depth32Float
    std::shared_ptr<MTLTexture> stencilTexture;     // Stencil8
    unsigned colorFormat = 0;                       // 81 with srgb, else 80
    unsigned depthFormat = 0;                       // not used
};

// The Metal device's display surfaces, registered for its renderer.
IDisplaySurfaces& GetDisplaySurfacesMetal();

// A colour surface of the device around a texture (resolving into the second when given), or
// around nothing; the surface is made when null, else re-initialised in place.
RenderSurfaceBase* CreateExternalColorSurfaceMTL(RenderSurfaceBase* surface, const std::shared_ptr<MTLTexture>& texture,
                                                 const std::shared_ptr<MTLTexture>& resolve,
                                                 const RenderSurfaceDescription& description);
RenderSurfaceBase* CreateExternalDepthSurfaceMTL(RenderSurfaceBase* surface, const std::shared_ptr<MTLTexture>& depth,
                                                 const std::shared_ptr<MTLTexture>& stencil,
                                                 const RenderSurfaceDescription& description);

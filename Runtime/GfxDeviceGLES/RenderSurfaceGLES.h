#pragma once
// Render surfaces of the OpenGL ES device: the surface record with its GL objects, giving a
// surface its storage (a texture, or render buffers with a separate stencil buffer where packed
// depth-stencil is missing), placeholders for the default framebuffer, and surfaces around GL
// objects made elsewhere (the display's render buffers and textures).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

class DeviceStateGLES;
class GfxDevice;

// Surface create flags read here (RenderSurfaceFlags has the engine-wide ones).
enum
{
    kSurfaceShadowMap = 1 << 3,   // depth comparison on for sampling
    kSurfacePlaceholder = 1 << 6, // no storage of its own; never attached to a framebuffer here
};

// The render-surface record of the OpenGL ES device. Its GL fields are plain names, so the record
// has one size on every platform.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    GLuint renderbuffer;        // 0 when the surface is a texture
    int formatRow;              // GL format row
    GLuint stencilRenderbuffer; // separate stencil, 0 when none
};
static_assert(sizeof(RenderSurfaceGLES) == 44, "the OpenGL ES surface record is 44 bytes");

// What a surface made around GL objects, or a placeholder, is told about its size.
struct SurfaceDescriptionGLES
{
    int width = 0;
    int height = 0;
    int depth = 1;
    int samples = 1;
    bool backBuffer = false;
};

bool IsPlaceholderSurface(const RenderSurfaceBase* surface);
// A surface that is the depth surface and whose depth format carries stencil (back-buffer depth
// surfaces always count as having stencil).
bool SurfaceHasStencil(const RenderSurfaceGLES* surface);

// Store the format row, clamp the samples to what the device has, make sure a texture surface has
// its texture record and GL name, and allocate storage unless the surface is a placeholder.
void CreateColorSurfaceGLES(DeviceStateGLES& state, RenderSurfaceGLES* surface, int formatRow);
// The same for depth; a sampled shadow-map texture also compares with less-or-equal.
void CreateDepthSurfaceGLES(DeviceStateGLES& state, RenderSurfaceGLES* surface, int formatRow);
// sRGB decode: 0 decode, 1 skip decoding.
void AllocateSurfaceStorage(DeviceStateGLES& state, RenderSurfaceGLES* surface, int sRGBDecode);

// A surface standing for the default framebuffer, allocated through the device.
RenderSurfaceGLES* CreatePlaceholderSurface(GfxDevice& device, bool depth, const SurfaceDescriptionGLES& description);
// The surface's texture ID (a new one when it has none and a GL name is given) now names the GL
// texture.
TextureID RegisterExternalTexture(GfxDevice& device, RenderSurfaceGLES* surface, GLuint texture);
// A surface (allocated through the device when none is given) for a GL texture or render buffer
// made elsewhere; nothing is allocated for it. With neither a texture ID nor a render buffer it
// becomes a placeholder.
RenderSurfaceGLES* InitSurfaceFromGLObject(GfxDevice& device, RenderSurfaceGLES* surface, bool depth, int dimension,
                                           TextureID texture, GLuint renderbuffer, GLenum internalFormat, UInt32 flags,
                                           const SurfaceDescriptionGLES& description);

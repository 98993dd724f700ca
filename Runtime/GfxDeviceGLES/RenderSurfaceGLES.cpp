/*
 * Gives render surfaces their GL storage, wraps GL objects that already exist, and makes
 * placeholders that have a size but no storage. Whether a surface lives in a texture or a
 * renderbuffer follows from its fields: without a renderbuffer and with a texture id that leads to
 * a GL texture it gets texture storage, otherwise a renderbuffer. Creation settles the format row
 * and sample count first, because allocation reads both, and it skips allocation for surfaces
 * flagged as placeholders. The sampling state for shadow maps comes last.
 */
#include "Runtime/GfxDeviceGLES/RenderSurfaceGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>

namespace RenderSurfaceDetail
{
// Before storage: the format row, the samples the device can give, and the GL texture of a
// texture surface.
void PrepareSurface(RenderSurfaceGLES* surface, int formatRow)
{
    surface->formatRow = formatRow;
    // Keeps the count between 1 and the device maximum: with a maximum of 4, a request for 8
    // becomes 4 and a request for 0 becomes 1.
    surface->samples = std::max(1, std::min(surface->samples, GetGraphicsCaps().gles.maxSamples));
    // The GL texture must exist before AllocateSurfaceStorage looks it up; if none is found there,
    // the surface ends up with a renderbuffer.
    if (surface->textureID != 0 && surface->renderbuffer == 0)
        GetOrCreateTextureGLES(surface->textureID, surface->dim);
}

void MakePlaceholder(RenderSurfaceGLES* surface, bool depth, const SurfaceDescriptionGLES& description)
{
    // Wipes every field, the texture id and renderbuffer included, so whatever must not be zero is
    // written afterwards. This holds only while the structure has nothing but plain data in it.
    std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    surface->samples = 1;
    surface->dim = 2;
    surface->colorSurface = depth ? 0 : 1;
    surface->width = description.width;
    surface->height = description.height;
    surface->backBuffer = description.backBuffer ? 1 : 0;
    surface->flags = kSurfacePlaceholder;
}
} // namespace RenderSurfaceDetail

bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfacePlaceholder) != 0;
}

// A colour surface or null has no stencil, and the depth surface of the back buffer counts as
// having one without a look at its format. For the rest the format row decides, which needs a
// current wrapper; without one the answer is false.
bool SurfaceHasStencil(const RenderSurfaceGLES* surface)
{
    if (surface == nullptr || surface->colorSurface != 0)
        return false;
    if (surface->backBuffer != 0)
        return true;
    const GLWrapperGLES* gl = GetCurrentGLWrapper();
    return GetGraphicsCaps().hasStencil && gl != nullptr &&
           (gl->GetTranslate().GetFormat(surface->formatRow).flags & kGLFormatStencil) != 0;
}

void CreateColorSurfaceGLES(DeviceStateGLES& state, RenderSurfaceGLES* surface, int formatRow)
{
    RenderSurfaceDetail::PrepareSurface(surface, formatRow);
    if (!IsPlaceholderSurface(surface))
        AllocateSurfaceStorage(state, surface, 0);
}

void CreateDepthSurfaceGLES(DeviceStateGLES& state, RenderSurfaceGLES* surface, int formatRow)
{
    RenderSurfaceDetail::PrepareSurface(surface, formatRow);
    if (!IsPlaceholderSurface(surface))
        AllocateSurfaceStorage(state, surface, 0);
    const TextureRecordGLES* record = surface->renderbuffer == 0 ? FindTextureGLES(surface->textureID) : nullptr;
    // Applies to shadow maps held in a texture. Sampling them then yields the result of testing
    // the reference value against the stored depth (less or equal) instead of the depth itself. A
    // multisampled surface qualifies only where multisample textures exist.
    if (record != nullptr && record->texture != 0 && (surface->flags & kSurfaceShadowMap) != 0 &&
        (surface->samples < 2 || GetGraphicsCaps().gles.hasTextureMultisample))
    {
        GLWrapperGLES& gl = state.GetGL();
        // glTexParameteri changes whichever texture is bound to the target, so the bind has to
        // come first.
        state.BindTexture(record->texture, record->dimension, 0, kSamplerNone);
        const GLenum target = gl.GetTranslate().TextureTarget(record->dimension);
        gl.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

void AllocateSurfaceStorage(DeviceStateGLES& state, RenderSurfaceGLES* surface, int sRGBDecode)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLWrapperGLES& gl = state.GetGL();
    // Through the device's unit records, so that they match what GL has bound.
    BindTextureIDGLES(state, 0, surface->textureID);
    TextureRecordGLES* record = surface->renderbuffer == 0 ? FindTextureGLES(surface->textureID) : nullptr;
    if (record == nullptr || record->texture == 0)
    {
        // An existing renderbuffer is kept, here and for the stencil below, so a repeated call
        // does not create a second one.
        if (surface->renderbuffer == 0)
            surface->renderbuffer =
                gl.CreateRenderbuffer(surface->samples, surface->formatRow, surface->width, surface->height);
        // Where depth and stencil cannot share one format, the stencil part gets its own
        // renderbuffer. Size and sample count match the depth part, since the two are meant for
        // the same framebuffer.
        if (surface->stencilRenderbuffer == 0 && caps.hasStencil && !caps.gles.hasPackedDepthStencil &&
            gl.GetTranslate().FormatHasStencil(surface->formatRow))
        {
            const int kStencilRow = 31;
            surface->stencilRenderbuffer =
                gl.CreateRenderbuffer(surface->samples, kStencilRow, surface->width, surface->height);
        }
        return;
    }
    const bool mips = (surface->flags & kSurfaceCreateMipmap) != 0;
    // A surface may carry a depth of 0, but storage needs at least one layer.
    const int depth = std::max(surface->depth, 1);
    const int mipCount = mips ? ComputeMipLevelCount(surface->width, surface->height, depth) : 1;
    gl.CreateTextureStorage(record->texture, record->dimension, surface->formatRow, mipCount, surface->width,
                            surface->height, depth);
    RememberTextureSizeGLES(*record, surface->width, surface->height, mipCount);
    if (record->dimension == 2)
        gl.SetTextureParams(2, kGLFilterBilinear, 1, 0, 0.0F, mips, 2, sRGBDecode);
}

RenderSurfaceGLES* CreatePlaceholderSurface(GfxDevice& device, bool depth, const SurfaceDescriptionGLES& description)
{
    // AllocRenderSurface is told whether the surface is for colour, hence the negation. A null
    // result is passed on to the caller.
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(!depth));
    if (surface != nullptr)
        RenderSurfaceDetail::MakePlaceholder(surface, depth, description);
    return surface;
}

TextureID RegisterExternalTexture(GfxDevice& device, RenderSurfaceGLES* surface, GLuint texture)
{
    TextureID id = surface != nullptr ? surface->textureID : 0;
    // A surface that has an id keeps it, so its users see the new texture under the same id. A new
    // id is made only for a real texture; with neither, 0 is returned.
    if (id == 0 && texture != 0)
        id = device.CreateTextureID();
    if (TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id))
    {
        record->texture = texture;
        // The texture was created elsewhere, so its size and level count are recorded as unknown
        // instead of keeping values from an earlier texture.
        record->width = record->height = kUnknownTextureSizeGLES;
        record->levels = 0;
    }
    return id;
}

RenderSurfaceGLES* InitSurfaceFromGLObject(GfxDevice& device, RenderSurfaceGLES* surface, bool depth, int dimension,
                                           TextureID texture, GLuint renderbuffer, GLenum internalFormat, UInt32 flags,
                                           const SurfaceDescriptionGLES& description)
{
    if (surface == nullptr)
        surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(!depth));
    if (surface == nullptr)
        return nullptr;
    // With no GL object to wrap, the surface becomes a placeholder. It still carries the described
    // width and height.
    if (texture == 0 && renderbuffer == 0)
    {
        RenderSurfaceDetail::MakePlaceholder(surface, depth, description);
        return surface;
    }
    const GLWrapperGLES* gl = GetCurrentGLWrapper();
    // Without a current wrapper the internal format cannot be translated, and the row falls back
    // to 0.
    surface->formatRow = gl != nullptr ? gl->GetTranslate().FormatFromInternalFormat(internalFormat) : 0;
    surface->textureID = texture;
    surface->flags = flags;
    surface->dim = dimension;
    surface->colorSurface = depth ? 0 : 1;
    surface->width = description.width;
    surface->height = description.height;
    surface->depth = description.depth;
    surface->backBuffer = description.backBuffer ? 1 : 0;
    surface->samples = std::max(1, std::min(description.samples, GetGraphicsCaps().gles.maxSamples));
    surface->renderbuffer = renderbuffer;
    surface->stencilRenderbuffer = 0;
    // A renderbuffer takes precedence: if both are given, no GL texture is created for the id
    // here.
    if (surface->textureID != 0 && surface->renderbuffer == 0)
        GetOrCreateTextureGLES(surface->textureID, surface->dim);
    return surface;
}

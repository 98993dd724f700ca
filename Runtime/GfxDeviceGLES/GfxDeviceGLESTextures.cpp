// Textures and render targets at the OpenGL ES device: texture IDs to GL textures (binding,
// sampling parameters, uploads, deletion, native textures, debug labels), render-target switches
// without redundant framebuffer changes, render surfaces, and read-backs of the current target.
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLContextTableGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <vector>

namespace GfxDeviceGLESTexturesDetail
{
// With this bit in a setup's flags, SetRenderTargets performs the switch even when the surfaces
// match the current ones.
const UInt32 kForceRenderTargetFlag = 0x10;

// Texture dimensions the GL layer has targets for; anything else is treated as 2D.
int ValidDimension(int dimension)
{
    // Dimensions 2, 3 and 4 pass through unchanged; 0 or 5, for example, becomes 2.
    return dimension >= 2 && dimension <= 4 ? dimension : 2;
}

// The data, size and mip count left after dropping the first levels.
void SkipMipLevels(const UInt8*& data, size_t& dataSize, int& width, int& height, int& mipCount, int format, int skip)
{
    // At least one level survives, and null data leaves the sizes untouched because there is
    // nothing to step over. For example, an 8x2 texture with 4 levels and a skip of 2 goes through
    // 4x1 to 2x1 and ends with 2 levels.
    for (int i = 0; i < skip && mipCount > 1 && data != nullptr; ++i)
    {
        const size_t levelBytes = ComputeImageByteSize(width, height, TextureFormat(format));
        // Data too short for the level ends the skipping here. All the outputs still agree with
        // each other, since they change together once per level.
        if (levelBytes > dataSize)
            return;
        data += levelBytes;
        dataSize -= levelBytes;
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
        --mipCount;
    }
}
} // namespace GfxDeviceGLESTexturesDetail

// --- Textures --------------------------------------------------------------------------------------

void GfxDeviceGLES::SetTextures(ShaderType stage, int count, const GfxTextureParam* textures)
{
    (void)stage; // one program holds every stage: units are shared
    // Image writes come from compute-capable contexts, so without that support the record lookup
    // for each texture is avoided.
    const bool compute = GetGraphicsCaps().hasComputeShaders;
    for (int i = 0; i < count; ++i)
    {
        BindTextureIDGLES(m_State, textures[i].textureUnit, textures[i].textureID);
        // Sampling a texture a shader wrote as an image waits for that write.
        if (compute)
        {
            // An ID without a record has no write to wait for. The barrier is only noted as
            // pending here, against the generation of the texture's last write.
            if (const TextureRecordGLES* record = FindTextureGLES(textures[i].textureID))
                AddPendingBarrier(record->writeGeneration, kBarrierTextureFetch);
        }
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                     float mipBias, bool hasMipMaps, int colorSpace, int comparisonMode)
{
    (void)colorSpace; // sRGB sampling is the texture's format on OpenGL ES
    // The record is made if the ID is new, so parameters can arrive before any pixels do.
    TextureRecordGLES* record = GetOrCreateTextureGLES(texture, GfxDeviceGLESTexturesDetail::ValidDimension(dimension));
    if (record == nullptr)
        return;
    // GL sets sampling parameters on the bound texture, so the bind has to come before
    // SetTextureParams. It goes through m_State, which keeps the tracked binding of unit 0 in step
    // with GL.
    m_State.BindTexture(record->texture, record->dimension, 0, kSamplerNone);
    // Clamping comes first so that an out-of-range value above trilinear is also caught by the
    // test below. Trilinear filtering reads between mip levels, so a texture without them falls
    // back to bilinear.
    filter = std::clamp(filter, int(kGLFilterPoint), int(kGLFilterTrilinear));
    if (filter == kGLFilterTrilinear && !hasMipMaps)
        filter = kGLFilterBilinear;
    const int kLeaveSRGBDecode = 2;
    m_GL.SetTextureParams(record->dimension, filter, std::clamp(wrap, 0, 1), anisoLevel, mipBias, hasMipMaps,
                          comparisonMode, kLeaveSRGBDecode);
}

bool GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width,
                                    int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                    int colorSpace)
{
    using namespace GfxDeviceGLESTexturesDetail;
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
        return false;
    // The GL name and dimension are settled on the first upload. Later uploads reuse both, and
    // their dimension argument is ignored, because a GL texture cannot change its target once it
    // has been bound.
    if (record->texture == 0)
    {
        record->texture = m_GL.CreateTextureName();
        record->dimension = ValidDimension(dimension);
    }
    // The format indexes a table when level sizes are computed, so skipping is limited to values
    // inside that table. Otherwise the data goes on with all its levels.
    if (format > 0 && format < kTextureFormatMapCount)
        SkipMipLevels(data, dataSize, width, height, mipCount, format, skipMipLevels);
    // The size is remembered only after a nonzero result, and it is the size left after skipping.
    // Mip 0 in a later region upload therefore means the first level that was kept, not the first
    // level of the source data.
    if (UploadTextureGLES(m_State, record->texture, record->dimension, TextureFormat(format), data, dataSize, 0, width,
                          height, 1, mipCount, uploadFlags, colorSpace) != 0)
        RememberTextureSizeGLES(*record, width, height, mipCount);
    return true;
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const UInt8* data, size_t dataSize, int mipLevel, int x,
                                           int y, int width, int height, int format, int colorSpace)
{
    // A region needs existing storage, so this path looks the record up and never creates one.
    TextureRecordGLES* record = FindTextureGLES(texture);
    if (record == nullptr)
    {
        ErrorString(FormatString("Cannot upload a region into texture %d: it has no pixels yet.", texture));
        return;
    }
    // The region is checked against the size remembered by the full upload, so nothing reaches GL
    // when it does not fit.
    if (!IsRegionInsideTextureGLES(*record, texture, TextureFormat(format), mipLevel, x, y, width, height))
        return;
    UploadTextureSubImageGLES(m_State, record->texture, TextureFormat(format), data, dataSize, mipLevel, x, y, width,
                              height, colorSpace);
}

bool GfxDeviceGLES::UploadTextureCube(TextureID texture, const UInt8* data, size_t dataSize, size_t faceDataSize,
                                      int size, int format, int mipCount, UInt32 uploadFlags, int colorSpace)
{
    TextureRecordGLES* record = GetOrCreateTextureGLES(texture, 4);
    if (record == nullptr)
        return false;
    // Faces are square, so size serves as both width and height. The face size is passed along so
    // that each face's data can be located in the one block.
    if (UploadTextureGLES(m_State, record->texture, 4, TextureFormat(format), data, dataSize, faceDataSize, size, size,
                          1, mipCount, uploadFlags, colorSpace) != 0)
        RememberTextureSizeGLES(*record, size, size, mipCount);
    return true;
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const UInt8* data, size_t dataSize, int width, int height,
                                    int depth, int format, int mipCount, UInt32 uploadFlags)
{
    TextureRecordGLES* record = GetOrCreateTextureGLES(texture, 3);
    if (record == nullptr)
        return;
    // Depth goes to GL but is not part of the remembered size, which holds width, height and level
    // count.
    if (UploadTextureGLES(m_State, record->texture, 3, TextureFormat(format), data, dataSize, 0, width, height, depth,
                          mipCount, uploadFlags, 0) != 0)
        RememberTextureSizeGLES(*record, width, height, mipCount);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    DeleteTextureGLES(m_State, texture);
}

GfxSparseTileSize GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                                     int colorSpace)
{
    // One by one is the answer if the call below leaves the tile size alone.
    GfxSparseTileSize tileSize = {1, 1};
    CreateSparseTextureGLES(m_State, tileSize, texture, width, height, TextureFormat(format), mipCount, colorSpace);
    return tileSize;
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const UInt8* data,
                                            int dataSize)
{
    // A negative size becomes 0, because a direct cast to size_t would turn it into a huge length.
    UploadSparseTileGLES(m_State, texture, tileX, tileY, mipLevel, data, size_t(std::max(dataSize, 0)));
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension)
{
    // An existing record is reused and pointed at the new GL texture, so registering the same ID
    // again replaces the earlier name.
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
    {
        ErrorString(FormatString("Cannot register a native texture under texture ID %d.", texture));
        return;
    }
    // GL names are 32-bit integers carried in a pointer-sized value. This is the reverse of the
    // cast in GetNativeTexturePointer.
    record->texture = GLuint(nativeTexture);
    record->dimension = GfxDeviceGLESTexturesDetail::ValidDimension(dimension);
    // Its size is the registrar's: regions are left to GL.
    record->width = record->height = kUnknownTextureSizeGLES;
    record->levels = 0;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture belongs to whoever registered it.
    ForgetTextureRecordGLES(texture);
}

intptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureGLES(texture);
    // Zero is never a valid GL texture name, so callers can read it as no texture.
    return record != nullptr ? intptr_t(record->texture) : 0;
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureGLES(texture);
    if (record != nullptr && record->texture != 0 && name != nullptr)
        m_GL.ObjectLabel(kGLLabelTexture, record->texture, 0, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    // The placeholder test must precede the cast below, which assumes a real RenderSurfaceGLES.
    if (surface == nullptr || name == nullptr || !GetGraphicsCaps().gles.hasDebugLabels ||
        IsPlaceholderSurface(surface))
        return;
    const RenderSurfaceGLES* gles = static_cast<const RenderSurfaceGLES*>(surface);
    // A surface without a texture ID may be backed by a renderbuffer, which has its own label
    // type. Textured surfaces are labelled through the texture record.
    if (gles->textureID == 0)
    {
        if (gles->renderbuffer != 0)
            m_GL.ObjectLabel(kGLLabelRenderbuffer, gles->renderbuffer, 0, name);
        return;
    }
    SetTextureName(gles->textureID, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The implementation tag is what makes the static_cast valid; programs of another kind are
    // ignored.
    if (program == nullptr || name == nullptr || program->GetImplementation() != kGpuProgramImplementationGLSL)
        return;
    const GLuint glProgram = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (glProgram != 0)
        m_GL.ObjectLabel(kGLLabelProgram, glProgram, 0, name);
}

// --- Render targets and surfaces -----------------------------------------------------------------

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    FramebufferCacheGLES& cache = GetFramebufferCache();
    // Both setups are reduced to keys, so only what the key holds counts as a difference.
    const bool same = RenderTargetKeyGLES::FromSetup(setup) == RenderTargetKeyGLES::FromSetup(CurrentTargetSetup());
    // Load and store actions of an equal setup change nothing unless the caller forces the switch.
    if (same && (setup.flags & GfxDeviceGLESTexturesDetail::kForceRenderTargetFlag) == 0)
        return;
    m_Stats.counters.renderTargetChanges += 1;
    // The viewport and scissor are read back after the switch because the cache may hold other
    // rectangles for the new target. Reading them earlier would keep those of the old one.
    cache.SetRenderTarget(setup);
    m_Viewport = cache.GetRequestedViewport();
    m_Scissor = cache.GetRequestedScissor();
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    const RenderTargetSetup& setup = CurrentTargetSetup();
    // The count is capped at the array's capacity before the index is tested, and an index outside
    // it yields a null handle.
    const int count = std::min(setup.colorCount, int(kMaxSupportedRenderTargets));
    return RenderSurfaceHandle{index >= 0 && index < count ? setup.color[index] : nullptr};
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return RenderSurfaceHandle{CurrentTargetSetup().depth};
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    return CurrentTargetSetup().colorCount;
}

size_t GfxDeviceGLES::RenderSurfaceStructSize(bool color)
{
    (void)color;
    return sizeof(RenderSurfaceGLES);
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    // An unknown color format falls back to the default one, whereas CreateDepthSurfacePlatform
    // clamps to the nearest table entry.
    if (format < 0 || format >= kRenderTextureFormatMapCount)
        format = GetDefaultRTFormat();
    const bool sRGB = (surface->flags & kSurfaceCreateSRGB) != 0;
    const int row = m_GL.GetTranslate().RenderTextureFormatRow(format, sRGB);
    CreateColorSurfaceGLES(m_State, static_cast<RenderSurfaceGLES*>(surface), row);
    // The lookup follows the creation so that a record made by that call is found too. A surface
    // without a texture record has nowhere to store its format and is left as it is.
    if (TextureRecordGLES* record = FindTextureGLES(surface->textureID))
    {
        record->renderTextureFormat = format;
        record->formatRow = row;
    }
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    depthFormat = std::clamp(depthFormat, 0, int(kDepthBufferFormatMapCount) - 1);
    CreateDepthSurfaceGLES(m_State, static_cast<RenderSurfaceGLES*>(surface),
                           m_GL.GetTranslate().DepthBufferFormatRow(depthFormat));
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    // The surface leaves the pending mip list before it is released, or the list would keep a
    // pointer to a destroyed surface.
    RemovePendingMipSurface(gles);
    GetFramebufferCache().ReleaseSurface(gles, m_Contexts);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface.IsValid())
        MarkSurfaceForDiscard(GetFramebufferCache(), static_cast<RenderSurfaceGLES*>(surface.object));
}

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, UInt8* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    FramebufferCacheGLES& cache = GetFramebufferCache();
    // The pending target has to be made current before its framebuffer is asked for; otherwise the
    // read could come from the previous target.
    cache.PrepareTarget();
    m_GL.BindFramebuffer(1, cache.GetCurrentFramebuffer());
    // Rows are written without padding. Three pixels take 12 bytes, which an alignment of 8 would
    // stretch to 16, so the caller's buffer needs exactly width * height * 4 bytes. GL delivers
    // the bottom row first.
    m_GL.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_GL.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

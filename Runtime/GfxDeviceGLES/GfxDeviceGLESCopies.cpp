// Copies out of the current target: grabs into render textures, multisample resolves and
// readbacks into CPU images, and the memory barriers that order them after shader writes.

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/FramebufferCopiesGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <vector>

namespace
{
// Index of the first colour attachment in the device's numbering of read sources. Colour
// attachment i is this value plus i, so attachment 1 is 4.
const int kReadColorAttachment0 = 3;
// Selects the colour planes in the framebuffer copy calls; the depth resolve below passes 1
// instead.
const int kCopyColor = 0;
// The one destination format row that the copy through CPU memory in GrabIntoRenderTexture
// handles.
const int kFormatRowRGBA8 = 3;

// Callers negate this to allow format conversions that OpenGL ES does not offer, so a level
// outside 1 to 4 gets the wider rules.
bool IsESLevel(int apiLevel)
{
    return apiLevel >= 1 && apiLevel <= 4;
}

bool IsFloatImageFormat(int format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
}

// The core token and the OES extension token have different values although both mean 16-bit
// floats, so both have to be compared.
bool IsHalfType(GLenum type)
{
    return type == GL_HALF_FLOAT || type == GL_HALF_FLOAT_OES;
}
} // namespace

// --- Memory barriers ------------------------------------------------------------------------

void GfxDeviceGLES::IssueBarrierNow(UInt64 writeGeneration, int kind)
{
    // A write is already covered if its generation is not newer than the last barrier of this
    // kind: with a last barrier at 5, a write from 5 returns here and one from 6 goes on.
    if (writeGeneration <= m_LastBarrierGeneration[kind])
        return;
    const GLbitfield bit = GLTranslateGLES::MemoryBarrierBit(kind);
    m_GL.gl.glMemoryBarrier(bit);
    // Stores the current generation before advancing it. At 7 the barrier covers writes up to 7,
    // and writes stamped 8 from here on need a new one. Advancing first would mark those later
    // writes as covered.
    m_LastBarrierGeneration[kind] = m_WriteGeneration;
    ++m_WriteGeneration;
    // The bit has now been issued, so a later flush must not send it again for the same writes.
    m_PendingBarriers &= ~bit;
}

// Collects the bit without calling GL, so that several resources read by one draw share a single
// barrier in FlushPendingBarriers. It applies the same generation test as IssueBarrierNow.
void GfxDeviceGLES::AddPendingBarrier(UInt64 writeGeneration, int kind)
{
    if (writeGeneration > m_LastBarrierGeneration[kind])
        m_PendingBarriers |= GLTranslateGLES::MemoryBarrierBit(kind);
}

void GfxDeviceGLES::FlushPendingBarriers()
{
    if (m_PendingBarriers == 0)
        return;
    // Bits outside the mask are held back and stay pending. This is how a draw can leave a barrier
    // to a later command that really needs it.
    const GLbitfield issued = m_PendingBarriers & m_BarrierIssueMask;
    if (issued != 0)
        m_GL.gl.glMemoryBarrier(issued);
    // Updates just the kinds that were sent. Marking a held-back kind as done would lose its
    // barrier, since its writes would then look covered.
    for (int kind = 0; kind < kBarrierKindCount; ++kind)
    {
        const GLbitfield bit = GLTranslateGLES::MemoryBarrierBit(kind);
        if ((issued & bit) != 0)
        {
            m_LastBarrierGeneration[kind] = m_WriteGeneration;
            m_PendingBarriers &= ~bit;
        }
    }
    ++m_WriteGeneration;
    // Returns the mask to the ordinary draw set, so a different mask applies to this flush and not
    // to the ones after it.
    m_BarrierIssueMask = kBarrierDrawSet;
}

// --- Resolves ---------------------------------------------------------------------------------

int GfxDeviceGLES::SurfaceFormatRow(const RenderSurfaceBase* surface)
{
    // The back buffer's row is worked out from the default format and the surface's sRGB flag;
    // other surfaces carry their own row.
    if (surface->backBuffer != 0)
        return m_GL.GetTranslate().RenderTextureFormatRow(GetDefaultRTFormat(),
                                                          (surface->flags & kSurfaceCreateSRGB) != 0);
    return static_cast<const RenderSurfaceGLES*>(surface)->formatRow;
}

// Tells whether the source must first be copied to a single-sample surface before it can be read.
// The destination may be null, as it is for readbacks, and then the sRGB comparison is skipped.
bool GfxDeviceGLES::NeedsResolveCopy(const RenderSurfaceBase* source, const RenderSurfaceBase* destination)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (!GetGraphicsCaps().hasMSAARenderBuffers || GetGraphicsCaps().hasMultisampledRenderToTexture)
        return false;
    // A difference in sRGB encoding asks for the copy even when the source has a single sample.
    if (destination != nullptr && gles.hasFramebufferBlit &&
        ((source->flags & kSurfaceCreateSRGB) != 0) != ((destination->flags & kSurfaceCreateSRGB) != 0))
        return true;
    if (source->backBuffer != 0)
    {
        // GL answers this for the framebuffer currently bound for drawing, so the back buffer has
        // to be bound when this runs.
        GLint sampleBuffers = 0;
        m_GL.gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
        return sampleBuffers > 0;
    }
    return source->samples > 1;
}

// Resolves one colour surface of the active target into the destination. It reads from the
// framebuffer bound for drawing, so the source must be attached there when this is called.
void GfxDeviceGLES::ResolveColorInto(RenderSurfaceBase* destination, RenderSurfaceBase* source)
{
    if (!GetGraphicsCaps().hasMSAARenderBuffers || GetGraphicsCaps().hasMultisampledRenderToTexture)
        return;
    FramebufferCacheGLES& cache = GetFramebufferCache();
    const GLuint readFramebuffer = m_GL.GetFramebufferBinding(0);
    const RenderTargetSetup& active = cache.GetActiveSetup();
    const RenderSurfaceGLES* from = static_cast<const RenderSurfaceGLES*>(source);
    int readIndex = active.colorCount;
    for (int i = 0; i < active.colorCount; ++i)
    {
        const RenderSurfaceGLES* candidate = static_cast<const RenderSurfaceGLES*>(active.color[i]);
        if (candidate == nullptr)
            continue;
        // Compares the GL storage instead of the surface pointers, by renderbuffer if the source
        // has one and by texture otherwise. A source found in slot 1 is read from attachment 3 + 1
        // = 4.
        const bool same = from->renderbuffer != 0 ? candidate->renderbuffer == from->renderbuffer
                                                  : candidate->textureID == from->textureID;
        if (same)
        {
            readIndex = i;
            break;
        }
    }
    if (GetGraphicsCaps().gles.hasFramebufferBlit)
        m_GL.CopyFramebuffer(readFramebuffer, kReadColorAttachment0 + readIndex, cache.GetColorFramebuffer(destination),
                             destination->width, destination->height, kCopyColor);
    // Comes after the copy, so that attachments marked for discard keep their contents while they
    // are being read.
    cache.DiscardMarked();
}

// Returns null if the source can be read as it is. Otherwise the caller owns the surface returned
// and has to pass it to EndCopy, which frees it. On success the read binding is left on the copy.
RenderSurfaceGLES* GfxDeviceGLES::CreateResolvedCopy(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!NeedsResolveCopy(source, destination))
        return nullptr;
    RenderSurfaceGLES* temporary = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(true));
    temporary->textureID = CreateTextureID();
    temporary->width = source->width;
    temporary->height = source->height;
    temporary->depth = 1;
    temporary->samples = 1;
    temporary->flags = 0;
    temporary->dim = 2;
    temporary->colorSurface = 1;
    temporary->backBuffer = 0;
    // The copy takes the destination's format so that the following transfer needs no conversion.
    // A readback has no destination and gets the default format without sRGB.
    const int row = destination != nullptr ? SurfaceFormatRow(destination)
                                           : m_GL.GetTranslate().RenderTextureFormatRow(GetDefaultRTFormat(), false);
    CreateColorSurfaceGLES(m_State, temporary, row);
    ResolveColorInto(temporary, source);
    // Later pixel reads and texture copies use the read binding, so from here on they see resolved
    // pixels instead of the multisampled source.
    m_GL.BindFramebuffer(1, GetFramebufferCache().GetColorFramebuffer(temporary));
    return temporary;
}

// Pairs with CreateResolvedCopy and accepts its null result, in which case nothing changes, not
// even the draw binding. The read binding is left to the caller.
void GfxDeviceGLES::EndCopy(GLuint savedDrawFramebuffer, RenderSurfaceGLES* temporary)
{
    if (temporary == nullptr)
        return;
    m_GL.BindFramebuffer(0, savedDrawFramebuffer);
    // The cache drops what it holds for the surface first, because that call still needs the
    // surface object, which the next line frees.
    GetFramebufferCache().ReleaseSurface(temporary, m_Contexts);
    DeallocRenderSurface(temporary);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!source.IsValid() || !destination.IsValid() || source.object->colorSurface == 0 ||
        destination.object->colorSurface == 0)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const RenderSurfaceGLES* from = static_cast<const RenderSurfaceGLES*>(source.object);
    const TextureRecordGLES* record = FindTextureGLES(destination.object->textureID);
    // The source has to be a renderbuffer and the destination an existing GL texture; any other
    // pairing is warned about and skipped.
    if (record == nullptr || record->texture == 0 || from->renderbuffer == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    FramebufferCacheGLES& cache = GetFramebufferCache();
    cache.PrepareTarget();
    if (!GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    m_GL.BlitFramebuffer(cache.GetColorFramebuffer(source.object), kReadColorAttachment0,
                         cache.GetColorFramebuffer(destination.object), 0, 0, 0, from->width, from->height, 0, 0,
                         destination.object->width, destination.object->height, kCopyColor);
}

// The bound target's depth (and stencil) copied into the depth surface of a texture; the bound
// target stays bound.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    (void)color;
    if (!depth.IsValid() || !GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    FramebufferCacheGLES& cache = GetFramebufferCache();
    cache.PrepareTarget();
    // Read after PrepareTarget, so that it names the framebuffer of the target now in use.
    const GLuint source = cache.GetCurrentFramebuffer();
    const GLuint destination = cache.GetDepthFramebuffer(depth.object);
    const int kCopyDepth = 1;
    // Both rectangles use the size of the depth texture, so the copy is not scaled. It starts at
    // the lower left corner of the target.
    m_GL.BlitFramebuffer(source, 1, destination, 0, 0, 0, depth.object->width, depth.object->height, 0, 0,
                         depth.object->width, depth.object->height, kCopyDepth);
}

// --- Grabs ------------------------------------------------------------------------------------

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                          int height)
{
    (void)depth;
    // The back buffer has no texture to copy into, so it is refused as a destination along with
    // empty rectangles.
    if (!color.IsValid() || color.object->backBuffer != 0 || width <= 0 || height <= 0)
        return;
    TextureRecordGLES* record = FindTextureGLES(color.object->textureID);
    if (record == nullptr || record->texture == 0)
        return;
    FramebufferCacheGLES& cache = GetFramebufferCache();
    cache.PrepareTarget();
    const RenderTargetSetup& active = cache.GetActiveSetup();
    RenderSurfaceBase* source = active.colorCount > 0 ? active.color[0] : nullptr;
    if (source == nullptr)
        return;
    RenderSurfaceBase* destination = color.object;
    const GLuint savedDraw = m_GL.GetFramebufferBinding(0);
    const GLuint savedRead = m_GL.GetFramebufferBinding(1);
    // glReadPixels and glCopyTexSubImage2D take their pixels from the read binding, which may
    // differ from the target being drawn to.
    m_GL.BindFramebuffer(1, savedDraw);

    const GLTranslateGLES& translate = m_GL.GetTranslate();
    const int destinationRow = SurfaceFormatRow(destination);
    RenderSurfaceBase* readSource = source;
    RenderSurfaceGLES* temporary = nullptr;
    if (NeedsResolveCopy(source, destination))
    {
        // The destination is about to be written as a framebuffer attachment, so earlier shader
        // writes to it must finish first.
        IssueBarrierNow(record->writeGeneration, kBarrierFramebuffer);
        const int sourceRow = SurfaceFormatRow(source);
        // A direct resolve can drop channels but not invent them: a source with colour and alpha
        // covers a destination without alpha, while the reverse goes through the temporary copy.
        ChannelCountsGLES from = {};
        ChannelCountsGLES to = {};
        const bool channelsCover = FormatChannelCounts(translate.GetFormat(sourceRow).format, from) &&
                                   FormatChannelCounts(translate.GetFormat(destinationRow).format, to) &&
                                   from.color >= to.color && from.alpha >= to.alpha;
        // The direct resolve copies the full source, so it is taken just for a grab of the whole
        // surface. A partial rectangle needs the temporary.
        if (x == 0 && y == 0 && width == source->width && height == source->height &&
            (sourceRow == destinationRow || channelsCover))
        {
            ResolveColorInto(destination, source);
            m_GL.BindFramebuffer(0, savedDraw);
            return;
        }
        temporary = CreateResolvedCopy(source, destination);
        if (temporary != nullptr)
            readSource = temporary;
    }

    const GfxTextureParam unit0 = {0, -1, destination->textureID};
    SetTextures(kShaderFragment, 1, &unit0);
    // The copies below update the texture through GL calls, so earlier shader writes to it have to
    // be ordered before them.
    IssueBarrierNow(record->writeGeneration, kBarrierTextureUpdate);

    // Taken again from the surface actually read, since a temporary copy may have a different
    // format from the target.
    const int sourceRow = SurfaceFormatRow(readSource);
    const RenderSurfaceGLES* readGLES = static_cast<const RenderSurfaceGLES*>(readSource);
    const bool sourceIsTexture =
        readSource->backBuffer == 0 && readGLES->renderbuffer == 0 && readSource->textureID != 0;
    // A texture can be drawn into the destination, which also converts its format. Renderbuffers
    // and the back buffer cannot be sampled, and integer textures need integer samplers, so those
    // use the copies in the other branch.
    if (sourceIsTexture && !translate.FormatIsInteger(sourceRow))
    {
        const GLuint destinationFramebuffer = cache.GetColorFramebuffer(destination);
        // The blit draws, so the destination must be the draw framebuffer while it runs; the
        // caller's binding returns right after.
        m_GL.BindFramebuffer(0, destinationFramebuffer);
        m_GL.BindFramebuffer(1, destinationFramebuffer);
        TextureBlitGLES& blit = cache.GetTextureBlit(*this);
        if (blit.Prepare(*this, 1, false))
            blit.BlitRect(*this, m_State, readSource->width, readSource->height, readSource->textureID, x, y, width,
                          height, 0, 0, width, height);
        m_GL.BindFramebuffer(0, savedDraw);
    }
    else
    {
        // True when both formats are integer and also when neither is. GL refuses a framebuffer
        // blit that mixes the two.
        const bool bothInteger = translate.FormatIsInteger(sourceRow) == translate.FormatIsInteger(destinationRow);
        m_State.BindTexture(record->texture, 2, 0, kSamplerNone);
        if (CanCopyTexSubImage(translate, sourceRow, destinationRow, !IsESLevel(m_ApiLevel)))
        {
            m_GL.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        }
        else if (bothInteger && GetGraphicsCaps().gles.hasFramebufferBlit)
        {
            // A resolved copy has its own framebuffer; without one the pixels come straight from
            // the current target.
            const GLuint readFramebuffer =
                temporary != nullptr ? cache.GetColorFramebuffer(temporary) : cache.GetCurrentFramebuffer();
            m_GL.BlitFramebuffer(readFramebuffer, kReadColorAttachment0, cache.GetColorFramebuffer(destination), 0, x,
                                 y, width, height, 0, 0, width, height, kCopyColor);
        }
        else
        {
            IssueBarrierNow(record->writeGeneration, kBarrierPixelBuffer);
            // Last resort through CPU memory, for this one row. With another destination format an
            // error is logged and the texture stays as it was.
            if (destinationRow == kFormatRowRGBA8)
            {
                // Widened before multiplying, so that large rectangles do not overflow int.
                std::vector<UInt8> pixels(size_t(width) * size_t(height) * 4);
                m_GL.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
                m_GL.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                m_State.BindTexture(record->texture, 2, 0, kSamplerNone);
                m_GL.gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                m_GL.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                                        pixels.data());
            }
            else
            {
                ErrorString(FormatString("Unsupported render texture format :%d", destinationRow));
            }
        }
    }
    m_GL.BindFramebuffer(1, savedRead);
    EndCopy(savedDraw, temporary);
}

// --- Readback ---------------------------------------------------------------------------------

bool GfxDeviceGLES::ReadbackImage(RasterView& image, int left, int bottom, int width, int height, int destX, int destY)
{
    if (image.IsEmpty() || width <= 0 || height <= 0)
        return false;
    FramebufferCacheGLES& cache = GetFramebufferCache();
    cache.PrepareTarget();
    const GLuint savedDraw = m_GL.GetFramebufferBinding(0);
    const GLuint savedRead = m_GL.GetFramebufferBinding(1);
    m_GL.BindFramebuffer(1, savedDraw);
    const RenderTargetSetup& active = cache.GetActiveSetup();
    RenderSurfaceBase* source = active.colorCount > 0 ? active.color[0] : nullptr;
    RenderSurfaceGLES* temporary = nullptr;
    // With no colour surface in the active setup the copy is skipped and the pixels are read from
    // the bound framebuffer directly.
    if (source != nullptr)
        temporary = CreateResolvedCopy(source, nullptr);

    const GLTranslateGLES& translate = m_GL.GetTranslate();
    const int imageFormat = image.GetFormat();
    const GLFormatRowGLES& row = translate.GetFormat(translate.TextureFormatRow(imageFormat, false));
    GLenum expectedType = GL_UNSIGNED_BYTE;
    // API level 1 knows half floats by the extension's token; the other levels use the core one.
    if (IsFloatImageFormat(imageFormat))
        expectedType = m_ApiLevel == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    GLenum readFormat = GL_RGBA;
    // GL's preferred read format depends on the framebuffer bound for reading, so the query has to
    // follow the bindings and the resolve above.
    if (GetGraphicsCaps().gles.hasImplementationColorRead)
    {
        GLint format = 0;
        GLint type = 0;
        m_GL.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
        m_GL.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
        readFormat = GLenum(format);
        expectedType = GLenum(type);
    }

    int bytesPerPixel = 0;
    bool mismatch = false;
    // Also fills in the pixel size and the mismatch flag used below. The bindings and the
    // temporary are already in place at this point, so each early return from here on has to undo
    // them.
    if (!ReadbackImageLayout(imageFormat, readFormat, bytesPerPixel, mismatch))
    {
        EndCopy(savedDraw, temporary);
        m_GL.BindFramebuffer(1, savedRead);
        return false;
    }
    // The rectangle is clipped to the image so that nothing is written outside its rows.
    const int clippedWidth = std::min(width, image.GetWidth() - destX);
    const int clippedHeight = std::min(height, image.GetHeight() - destY);
    if (destX < 0 || destY < 0 || clippedWidth <= 0 || clippedHeight <= 0)
    {
        EndCopy(savedDraw, temporary);
        m_GL.BindFramebuffer(1, savedRead);
        return false;
    }
    // With 512-byte rows and 4-byte pixels, column 10 of row 2 starts at 2 * 512 + 10 * 4 = 1064.
    // The offsets are widened first so that large images do not overflow int.
    UInt8* destination = image.GetPixels() + ptrdiff_t(destY) * image.GetRowBytes() + ptrdiff_t(destX) * bytesPerPixel;
    // GL can write the image's own format in three cases: an exact match of type and format at
    // full image width, a 32-bit float image read from a half float target, and outside OpenGL ES
    // a half float image read from a 32-bit float target.
    const bool direct =
        (row.type == expectedType && row.format == readFormat && !mismatch && width == image.GetWidth()) ||
        (imageFormat == kTexFormatRGBAFloat && IsHalfType(expectedType)) ||
        (imageFormat == kTexFormatRGBAHalf && expectedType == GL_FLOAT && !IsESLevel(m_ApiLevel));
    m_GL.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A clipped rectangle takes the other path, because this one reads the full width and height
    // into the image.
    if (direct && clippedWidth == width && clippedHeight == height)
    {
        // The row length is counted in pixels, not bytes: 512-byte rows of 4-byte pixels give 128.
        // It lets GL step over the rest of each image row, and goes back to 0 so that later reads
        // are tightly packed.
        m_GL.gl.glPixelStorei(GL_PACK_ROW_LENGTH, image.GetRowBytes() / bytesPerPixel);
        m_GL.gl.glReadPixels(left, bottom, width, height, row.format, row.type, destination);
        m_GL.gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    else
    {
        // Floats are read just if both the target and the image hold them; otherwise four bytes
        // per pixel are enough.
        const bool asFloat = (expectedType == GL_FLOAT || IsHalfType(expectedType)) && IsFloatImageFormat(imageFormat);
        // Four 32-bit floats take 16 bytes and four 8-bit channels take 4.
        const int temporaryBytes = asFloat ? 16 : 4;
        std::vector<UInt8> pixels(size_t(clippedWidth) * size_t(clippedHeight) * size_t(temporaryBytes));
        m_GL.gl.glReadPixels(left, bottom, clippedWidth, clippedHeight, GL_RGBA, asFloat ? GL_FLOAT : GL_UNSIGNED_BYTE,
                             pixels.data());
        const RasterView read(clippedWidth, clippedHeight, clippedWidth * temporaryBytes,
                              asFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32, pixels.data());
        // A view onto the image's own memory, starting at the destination pixel and stepping by
        // the image's row size. The conversion below therefore writes in place and leaves pixels
        // outside the rectangle alone.
        const RasterView target(clippedWidth, clippedHeight, image.GetRowBytes(), TextureFormat(imageFormat),
                                destination);
        RasterView::Blit(target, read, 0);
    }
    EndCopy(savedDraw, temporary);
    m_GL.BindFramebuffer(1, savedRead);
    return true;
}

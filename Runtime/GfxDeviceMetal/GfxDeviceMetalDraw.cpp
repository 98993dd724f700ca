// The Metal device's draws and readback.
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstring>

namespace GfxDeviceMetalDrawDetail
{
UInt32 PrimitiveCount(int topology, UInt32 count)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return count / 3;
        case kPrimitiveTriangleStrip: return count >= 2 ? count - 2 : 0;
        case kPrimitiveQuads: return count / 4 * 2;
        case kPrimitiveLines: return count / 2;
        case kPrimitiveLineStrip: return count >= 1 ? count - 1 : 0;
        case kPrimitivePoints: return count;
        default: return 0;
    }
}

// Ends the encoder of the pass and copies a region of one texture's first level and slice into
// the top left of another's, by a blit of its own.
void BlitCopy(const std::shared_ptr<MTLTexture>& source, MTLOrigin origin, MTLSize size,
              const std::shared_ptr<MTLTexture>& destination)
{
    MetalContext& context = MetalContext::Get();
    if (context.GetEncoder() != nullptr)
        context.GetEncoder()->endEncoding();
    context.SetEncoder(nullptr);
    if (MTLCommandBuffer* commands = context.EnsureCommandBuffer())
    {
        if (std::shared_ptr<MTLBlitCommandEncoder> blit = commands->blitCommandEncoder())
        {
            blit->copyFromTextureToTexture(source, 0, 0, origin, size, destination, 0, 0, MTLOrigin{0, 0, 0});
            blit->endEncoding();
        }
    }
}
} // namespace GfxDeviceMetalDrawDetail

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const VertexInputBindings* bindings)
{
    using namespace GfxDeviceMetalDrawDetail;
    const VertexDeclarationMetal* metalDeclaration = dynamic_cast<const VertexDeclarationMetal*>(declaration);
    if (metalDeclaration == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // A program set without parameters has no constants laid out for it (nor textures, nor
    // inputs): what it would draw is undefined, so the draw is left out, with a message.
    for (int stage : {kShaderVertex, kShaderFragment})
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] != nullptr)
            continue;
        if (m_ReportedWithoutParameters != m_Programs[stage])
        {
            const std::string& name = m_Programs[stage]->GetName();
            PrintConsole("Metal: The %s program '%s' was set without parameters; its draws are skipped\n",
                         stage == kShaderVertex ? "vertex" : "fragment", name.empty() ? "<unnamed>" : name.c_str());
            m_ReportedWithoutParameters = m_Programs[stage];
        }
        return;
    }
    // Constants too large for one block of the ring were never laid out (SetPrograms said so).
    if (m_Ring.IsBlockRefused())
        return;
    VertexInputBindings noInputs;
    noInputs.Reset();
    const VertexInputBindings& inputs = bindings != nullptr ? *bindings : noInputs;
    UInt32 strides[kMaxVertexStreams] = {};
    const int streamsUsed = std::clamp(streamCount, 0, int(kMaxVertexStreams));
    for (int i = 0; i < streamsUsed; ++i)
        strides[i] = streams[i].stride;
    MetalPipelineKey key;
    FillPipelineKey(key, metalDeclaration, inputs, strides, streamsUsed);
    BeforeDrawCall();
    std::shared_ptr<MTLRenderPipelineState> pipeline = m_Caches.GetPipelineState(*m_Device, key);
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    // A pipeline that could not be made draws nothing (its failure was reported once for the key).
    if (pipeline == nullptr || encoder == nullptr)
        return;
    if (pipeline != m_BoundPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_BoundPipeline = pipeline;
    }
    ApplyRenderState();
    if (m_RebindTextures)
        SetTextures(kShaderFragment, 0, nullptr);

    const std::shared_ptr<MTLBuffer>* indices = indexBuffer != nullptr ? GetMetalBuffer(indexBuffer) : nullptr;
    GfxDeviceFrameCounters& counters = m_Stats.counters;
    SInt64 previousBase = -1;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        if (SInt64(range.baseVertex) != previousBase)
        {
            previousBase = range.baseVertex;
            for (int j = 0; j < streamsUsed; ++j)
            {
                const std::shared_ptr<MTLBuffer>* buffer = GetMetalBuffer(streams[j].buffer);
                const SInt64 offset = SInt64(range.baseVertex) * SInt64(streams[j].stride);
                if (buffer == nullptr || *buffer == nullptr)
                    continue;
                if (m_BoundStreams[j] != *buffer || m_BoundOffsets[j] != offset)
                {
                    encoder->setVertexBuffer(*buffer, size_t(offset), uint32_t(j + 1));
                    m_BoundStreams[j] = *buffer;
                    m_BoundOffsets[j] = offset;
                }
            }
            if (key.missingInput != 0)
                encoder->setVertexBuffer(m_DefaultAttributes, 0, kMaxVertexStreams + 1);
        }
        const MTLPrimitiveType type = MetalPrimitiveType(range.topology);
        UInt32 count = range.vertexCount;
        if (indices != nullptr && *indices != nullptr)
        {
            encoder->drawIndexedPrimitives(type, range.indexCount, MTLIndexTypeUInt16, *indices, range.firstIndexByte,
                                           std::max<UInt32>(range.instanceCount, 1));
            count = range.indexCount;
        }
        else
            encoder->drawPrimitives(type, range.firstVertex, range.vertexCount,
                                    std::max<UInt32>(range.instanceCount, 1));
        ++counters.drawCalls;
        const UInt32 primitives = PrimitiveCount(range.topology, count);
        counters.primitives += primitives;
        counters.primitivesSecond += primitives;
        counters.vertices += range.vertexCount;
        if (r == 0)
            ++counters.batches;
    }
}

TextureFormat MetalReadbackFormat(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB: return kTexFormatRGBA32;
        case MTLPixelFormatRGBA16Float: return kTexFormatRGBAHalf;
        case MTLPixelFormatRGBA32Float: return kTexFormatRGBAFloat;
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB: return kTexFormatBGRA32;
        default: return kTexFormatNone;
    }
}

void GfxDeviceMetal::KeepTargetContents()
{
    // What the frame drew so far is kept for the passes that follow.
    const int count = std::clamp(m_Targets.colorCount, 1, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        if (m_Targets.color[i] != nullptr)
            m_Targets.color[i]->loadAction = 0;
        m_Targets.colorLoadAction[i] = 0;
    }
    if (m_Targets.depth != nullptr)
        m_Targets.depth->loadAction = 0;
    m_Targets.depthLoadAction = 0;
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    (void)color;
    const RenderSurfaceMetal* source = static_cast<const RenderSurfaceMetal*>(m_Targets.depth);
    const RenderSurfaceMetal* destination = static_cast<const RenderSurfaceMetal*>(depth.object);
    if (source == nullptr || destination == nullptr || source == destination || source->texture == nullptr ||
        destination->texture == nullptr || source->texture->pixelFormat() != destination->texture->pixelFormat() ||
        source->texture->sampleCount() != destination->texture->sampleCount())
        return;
    const uint32_t w = std::min(source->texture->width(), destination->texture->width());
    const uint32_t h = std::min(source->texture->height(), destination->texture->height());
    // The pass ends (what it drew is kept for the next one on these targets) and a blit copies
    // the depth; both textures hold their rows in the same order.
    KeepTargetContents();
    GfxDeviceMetalDrawDetail::BlitCopy(source->texture, MTLOrigin{0, 0, 0}, MTLSize{w, h, 1}, destination->texture);
    if (m_PassState == kMetalPassOpen)
        m_PassState = kMetalPassPending;
    InvalidateState();
}

bool GfxDeviceMetal::FinishCommands()
{
    MetalContext& context = MetalContext::Get();
    if (m_PassState == kMetalPassOpen)
    {
        if (context.GetEncoder() != nullptr)
            context.GetEncoder()->endEncoding();
        context.SetEncoder(nullptr);
    }
    std::shared_ptr<MTLCommandBuffer> commands = context.EndFrame();
    bool completed = true;
    if (commands != nullptr)
    {
        // Waited for at once: this thread runs the buffer's handlers.
        commands->commitAndWaitUntilCompleted();
        completed = commands->status() == MTLCommandBufferStatusCompleted;
    }
    context.EnsureCommandBuffer();
    m_PassState = kMetalPassPending;
    InvalidateState();
    return completed;
}

const std::shared_ptr<MTLTexture>& GfxDeviceMetal::SingleSampleTexture(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(surface);
    return metal->second != nullptr && metal->colorSurface != 0 ? metal->second : metal->texture;
}

bool GfxDeviceMetal::ReadbackSurface(RenderSurfaceBase* surface, int x, int y, int width, int height,
                                     RasterImage& image, int level, int face)
{
    if (surface == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || level < 0 || level >= 32)
        return false;
    KeepTargetContents();
    const std::shared_ptr<MTLTexture>& texture = SingleSampleTexture(surface);
    // A cube's face is its slice (-1, no face, reads the first); the level's rows are counted in
    // the level's own height.
    const uint32_t slice = uint32_t(std::clamp(face, 0, 5));
    const uint32_t levelWidth = texture != nullptr ? std::max(texture->width() >> level, 1U) : 0;
    const uint32_t levelHeight = texture != nullptr ? std::max(texture->height() >> level, 1U) : 0;
    const TextureFormat format = texture != nullptr ? MetalReadbackFormat(texture->pixelFormat()) : kTexFormatNone;
    if (texture == nullptr || uint32_t(level) >= texture->mipmapLevelCount() || texture->sampleCount() != 1 ||
        slice >= texture->arrayLength() || SInt64(x) + width > SInt64(levelWidth) ||
        SInt64(y) + height > SInt64(levelHeight) || format == kTexFormatNone)
    {
        // What was drawn is still finished, as for a read that succeeds.
        FinishCommands();
        return false;
    }
    // The region is copied into the device's readback buffer by the frame's own command buffer,
    // which is then committed and waited for: one submission finishes the frame and the read.
    const size_t rowBytes = size_t(width) * MTLPixelFormatBytesPerPixel(texture->pixelFormat());
    const size_t bytes = rowBytes * size_t(height);
    std::shared_ptr<MTLBuffer> readback = m_Readback;
    if (readback == nullptr || readback->length() < bytes)
    {
        readback = m_Device->newBuffer(bytes);
        // Small reads (a pixel, a thumbnail) keep their buffer for the next ones.
        if (bytes <= kKeptReadbackBytes)
            m_Readback = readback;
    }
    MetalContext& context = MetalContext::Get();
    if (m_PassState == kMetalPassOpen)
    {
        if (context.GetEncoder() != nullptr)
            context.GetEncoder()->endEncoding();
        context.SetEncoder(nullptr);
        m_PassState = kMetalPassPending;
    }
    bool copied = false;
    if (MTLCommandBuffer* commands = readback != nullptr ? context.EnsureCommandBuffer() : nullptr)
    {
        if (std::shared_ptr<MTLBlitCommandEncoder> blit = commands->blitCommandEncoder())
        {
            // The engine's origin is at the bottom left, Metal's at the top left.
            blit->copyFromTexture(texture, slice, uint32_t(level),
                                  MTLOrigin{uint32_t(x), levelHeight - uint32_t(y + height), 0},
                                  MTLSize{uint32_t(width), uint32_t(height), 1}, readback, 0, rowBytes);
            blit->endEncoding();
            copied = true;
        }
    }
    const bool completed = FinishCommands();
    image.Reformat(width, height, format, true);
    if (image.IsEmpty() || !copied || !completed)
        return false;
    const UInt8* rows = static_cast<const UInt8*>(readback->contents());
    for (int row = 0; row < height; ++row)
        std::memcpy(image.GetPixels() + size_t(row) * size_t(image.GetRowBytes()), rows + size_t(row) * rowBytes,
                    rowBytes);
    return true;
}

bool GfxDeviceMetal::ReadSurface(RenderSurfaceBase* surface, int x, int y, int width, int height,
                                 std::vector<UInt8>& rgba, int level, int face)
{
    RasterImage image;
    if (!ReadbackSurface(surface, x, y, width, height, image, level, face))
        return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    RasterView::Blit(RasterView(width, height, width * 4, kTexFormatRGBA32, rgba.data()), image, kBlitCopy);
    return true;
}

bool GfxDeviceMetal::StoresBottomRowFirst(const RenderSurfaceBase* surface) const
{
    return surface != nullptr && surface->backBuffer == 0 && surface == m_Targets.color[0] && m_InvertProjectionMatrix;
}

int GfxDeviceMetal::StoredRegionY(const RenderSurfaceBase* surface, int surfaceHeight, int y, int height) const
{
    // ReadbackSurface turns the bottom-left origin into Metal's top-left one, which is right for
    // rows stored top first; rows stored bottom first are at the region's own rows.
    return StoresBottomRowFirst(surface) ? surfaceHeight - y - height : y;
}

bool GfxDeviceMetal::ReadbackImage(RasterView& image, int left, int bottom, int width, int height, int destX, int destY)
{
    if (image.IsEmpty() || destX < 0 || destY < 0 || destX >= image.GetWidth() || destY >= image.GetHeight())
        return false;
    RenderSurfaceBase* surface = m_Targets.color[0];
    const int level = m_Targets.mipLevel;
    const bool bottomFirst = StoresBottomRowFirst(surface);
    const int levelHeight = surface != nullptr && level >= 0 && level < 32 ? std::max(surface->height >> level, 1) : 0;
    const int readY = StoredRegionY(surface, levelHeight, bottom, height);
    RasterImage read;
    const bool done =
        readY >= 0 && ReadbackSurface(surface, left, readY, width, height, read, level, m_Targets.cubemapFace);
    m_PassState = kMetalPassPending;
    InvalidateState();
    if (!done)
        return false;
    // The image's row 0 is its bottom row. The copy is clipped to the image.
    if (!bottomFirst)
        RasterView::FlipVertically(read);
    RasterView::BlitAt(image, destX, destY, read);
    return true;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                           int width, int height)
{
    (void)depth;
    if (m_PassState != kMetalPassOpen || !color.IsValid() || m_Targets.color[0] == nullptr || width <= 0 ||
        height <= 0 || x < 0 || y < 0)
        return;
    const std::shared_ptr<MTLTexture> source = SingleSampleTexture(m_Targets.color[0]);
    // The texture the destination is sampled through (its resolve texture when multisampled).
    const std::shared_ptr<MTLTexture> destination = SingleSampleTexture(color.object);
    if (source == nullptr || destination == nullptr)
        return;
    const uint32_t w = std::min(uint32_t(width), destination->width());
    const uint32_t h = std::min(uint32_t(height), destination->height());
    if (SInt64(x) + w > SInt64(source->width()) || SInt64(y) + h > SInt64(source->height()))
        return;
    KeepTargetContents();
    // The region is given with the origin at the bottom left, as every read of the device; its
    // rows are taken in the order the source stores them, so the destination holds them the same
    // way (a grab from a render texture drawn inverted is one drawn inverted too).
    const int readY = StoredRegionY(m_Targets.color[0], int(source->height()), y, int(h));
    if (readY < 0)
        return;
    const uint32_t top = source->height() - uint32_t(readY) - h;
    if (source->pixelFormat() == destination->pixelFormat())
    {
        GfxDeviceMetalDrawDetail::BlitCopy(source, MTLOrigin{uint32_t(x), top, 0}, MTLSize{w, h, 1}, destination);
        m_PassState = kMetalPassPending;
        InvalidateState();
        return;
    }
    // Other formats go through memory, converted into the destination's own format (a format the
    // device cannot read back into is not written).
    RasterImage read;
    const TextureFormat destinationFormat = MetalReadbackFormat(destination->pixelFormat());
    if (destinationFormat != kTexFormatNone && ReadbackSurface(m_Targets.color[0], x, readY, int(w), int(h), read))
    {
        RasterImage converted(int(w), int(h), destinationFormat);
        RasterView::Blit(converted, read, kBlitCopy);
        destination->replaceRegion(MTLRegion{{0, 0, 0}, {w, h, 1}}, 0, 0, converted.GetPixels(),
                                   size_t(converted.GetRowBytes()));
    }
    m_PassState = kMetalPassPending;
    InvalidateState();
}

bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, UInt8* rgba32)
{
    // The current target's first colour surface, as OpenGL ES reads its bound framebuffer: the
    // back buffer unless a render texture is bound.
    RenderSurfaceBase* source = m_Targets.color[0] != nullptr ? m_Targets.color[0] : m_BackBufferColorSurface;
    if (rgba32 == nullptr || source == nullptr)
        return false;
    // A render texture's bound level and face are read (level 0 and the first face of any other).
    const bool bound = source == m_Targets.color[0];
    const int level = bound ? m_Targets.mipLevel : 0;
    const int face = bound ? m_Targets.cubemapFace : -1;
    const int levelHeight = level >= 0 && level < 32 ? std::max(source->height >> level, 1) : 0;
    // Delivered bottom row first: rows stored top first are turned over.
    const bool fromTop = !StoresBottomRowFirst(source);
    const int readY = StoredRegionY(source, levelHeight, y, height);
    std::vector<UInt8> rows;
    if (readY < 0 || !ReadSurface(source, x, readY, width, height, rows, level, face))
        return false;
    const size_t rowBytes = size_t(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(rgba32 + size_t(row) * rowBytes, rows.data() + size_t(fromTop ? height - 1 - row : row) * rowBytes,
                    rowBytes);
    return true;
}

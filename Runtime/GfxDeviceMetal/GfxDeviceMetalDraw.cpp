// The Metal device's draws and readback.
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"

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
} // namespace GfxDeviceMetalDrawDetail

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const VertexInputBindings* bindings)
{
    using namespace GfxDeviceMetalDrawDetail;
    const VertexDeclarationMetal* metalDeclaration = dynamic_cast<const VertexDeclarationMetal*>(declaration);
    if (metalDeclaration == nullptr || ranges == nullptr || rangeCount <= 0)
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

bool GfxDeviceMetal::ReadSurface(RenderSurfaceBase* surface, int x, int y, int width, int height,
                                 std::vector<UInt8>& rgba)
{
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(surface);
    if (metal == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    // What the frame drew so far is kept for the passes that follow.
    if (m_Targets.color[0] != nullptr)
        m_Targets.color[0]->loadAction = 0;
    if (m_Targets.depth != nullptr)
        m_Targets.depth->loadAction = 0;
    m_Targets.colorLoadAction[0] = 0;
    m_Targets.depthLoadAction = 0;
    MetalContext& context = MetalContext::Get();
    if (m_PassState == kMetalPassOpen)
    {
        if (context.GetEncoder() != nullptr)
            context.GetEncoder()->endEncoding();
        context.SetEncoder(nullptr);
    }
    std::shared_ptr<MTLCommandBuffer> commands = context.EndFrame();
    if (commands != nullptr)
    {
        commands->commit();
        commands->waitUntilCompleted();
    }
    context.EnsureCommandBuffer();
    m_PassState = kMetalPassPending;
    InvalidateState();
    const std::shared_ptr<MTLTexture>& texture =
        metal->second != nullptr && metal->colorSurface != 0 ? metal->second : metal->texture;
    if (texture == nullptr || MTLPixelFormatBytesPerPixel(texture->pixelFormat()) != 4 ||
        uint32_t(x + width) > texture->width() || uint32_t(y + height) > texture->height())
        return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    // The engine's origin is at the bottom left, Metal's at the top left.
    texture->getBytes(
        rgba.data(), size_t(width) * 4,
        MTLRegion{{uint32_t(x), texture->height() - uint32_t(y + height), 0}, {uint32_t(width), uint32_t(height), 1}},
        0);
    if (texture->pixelFormat() == MTLPixelFormatBGRA8Unorm || texture->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB)
    {
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    }
    return true;
}

bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, UInt8* rgba32)
{
    std::vector<UInt8> rows;
    if (rgba32 == nullptr || !ReadSurface(m_BackBufferColorSurface, x, y, width, height, rows))
        return false;
    // Delivered bottom row first.
    const size_t rowBytes = size_t(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(rgba32 + size_t(row) * rowBytes, rows.data() + size_t(height - 1 - row) * rowBytes, rowBytes);
    return true;
}

#pragma once
// The Metal device's state records and caches. Metal bakes blending, the vertex layout and the
// attachment formats into immutable pipeline states, depth and stencil tests into depth-stencil
// states and filtering into sampler states, all costly to make: the device keeps the engine's
// descriptions as small records, makes each API object once per distinct record and finds it
// again by comparing records bytewise. Entries live as long as the device.
//
//   MetalPipelineKey key;                      // zero-filled by its constructor
//   key.vertexProgram = ...;                   // filled in place for every draw
//   std::shared_ptr<MTLRenderPipelineState> state = caches.GetPipelineState(device, key);
//   if (state == nullptr) ... skip the draw (the failure was logged once for the key)

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"

#include <cstring>
#include <map>
#include <memory>

class GpuProgramMetal;
class VertexDeclarationMetal;

// A vertex declaration of the Metal device: the channel records of the layout it was made for.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsLayout& layout) : layout(layout) {}

    VertexChannelsLayout layout;
};

// Fields in this order, zero-filled before they are written, compared bytewise as a whole.
struct MetalPipelineKey
{
    MetalPipelineKey() { std::memset(this, 0, sizeof(*this)); }

    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const DeviceBlendState* blend;
    VertexInputBindings bindings;
    UInt8 streamStrides[kMaxVertexStreams]; // 0 for streams beyond the draw's
    UInt32 colorFormats[kMaxSupportedRenderTargets];
    UInt32 depthFormat;
    UInt32 stencilFormat;
    UInt32 sampleCount;
    UInt8 depthWrite; // the target has depth and the depth state writes
    UInt8 hasStencil;
    UInt8 missingInput; // a bound input among 12 to 27 reads a channel the mesh lacks
    UInt8 zero;
};

struct MetalDepthStencilKey
{
    MetalDepthStencilKey() { std::memset(this, 0, sizeof(*this)); }

    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    UInt8 invertProjection;
    UInt8 hasDepth;
    UInt8 hasStencil;
    UInt8 zero;
};

struct MetalSamplerKey
{
    MetalSamplerKey() { std::memset(this, 0, sizeof(*this)); }

    UInt32 zero;
    UInt8 filterMode;
    UInt8 wrapMode;
    UInt8 anisoLevel;
    UInt8 flags; // bit 0: the texture has mip maps; bit 1: shadow sampling compares less-or-equal
};

enum
{
    kMetalSamplerHasMips = 1 << 0,
    kMetalSamplerCompareDepth = 1 << 1,
};

template<typename Key>
struct BytewiseLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};

// --- Engine values to Metal values -------------------------------------------------------------
MTLBlendFactor MetalBlendFactor(int engineFactor);
MTLCompareFunction MetalCompareFunction(int engineFunction);
MTLCullMode MetalCullMode(int engineCullMode);
MTLPrimitiveType MetalPrimitiveType(int topology);
// The vertex format of a channel format and dimension; invalid for the combinations without one.
MTLVertexFormat MetalVertexFormat(int channelFormat, int dimension);
// The pixel format of a render-texture format (sRGB column when asked); invalid (0) for formats
// without one.
MTLPixelFormat MetalRenderTextureFormat(int format, bool srgb);

// The record a shader input stands in for when the mesh lacks its channel: (1, 1, 1, 1) read from
// stream 4, the device's default attribute buffer (buffer index 5, stride 16, constant step).
const ChannelInfo kMetalDefaultChannel = {4, 0, kChannelFormatFloat, 4};

// The pipeline descriptor a key describes (without its functions): colour attachments with their
// blending, depth and stencil formats, samples and the vertex descriptor.
void DescribeMetalPipeline(const MetalPipelineKey& key, MTLRenderPipelineDescriptor& descriptor);
void DescribeMetalDepthStencil(const MetalDepthStencilKey& key, bool system81OrLater,
                               MTLDepthStencilDescriptor& descriptor);

class MetalStateCaches
{
public:
    DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    DeviceStencilState* CreateStencilState(const GfxStencilState& state);
    DeviceRasterState* CreateRasterState(const GfxRasterState& state);

    // Null when the pipeline could not be made: "Metal: Error creating pipeline state: %s\n%s\n"
    // was logged once, when the key was first met; draws with such a key are skipped.
    std::shared_ptr<MTLRenderPipelineState> GetPipelineState(MTLDevice& device, const MetalPipelineKey& key);
    std::shared_ptr<MTLDepthStencilState> GetDepthStencilState(MTLDevice& device, const MetalDepthStencilKey& key,
                                                               bool system81OrLater);
    std::shared_ptr<MTLSamplerState> GetSamplerState(MTLDevice& device, const MetalSamplerKey& key);

    size_t GetPipelineCount() const { return m_Pipelines.size(); }
    size_t GetDepthStencilCount() const { return m_DepthStencils.size(); }
    size_t GetSamplerCount() const { return m_Samplers.size(); }
    void Clear();

private:
    template<typename Record, typename Description>
    static Record* FindOrInsert(std::map<Description, std::unique_ptr<Record>, BytewiseLess<Description>>& cache,
                                const Description& description);

    std::map<GfxBlendState, std::unique_ptr<DeviceBlendState>, BytewiseLess<GfxBlendState>> m_Blends;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthState>, BytewiseLess<GfxDepthState>> m_Depths;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilState>, BytewiseLess<GfxStencilState>> m_Stencils;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterState>, BytewiseLess<GfxRasterState>> m_Rasters;
    std::map<MetalPipelineKey, std::shared_ptr<MTLRenderPipelineState>, BytewiseLess<MetalPipelineKey>> m_Pipelines;
    std::map<MetalDepthStencilKey, std::shared_ptr<MTLDepthStencilState>, BytewiseLess<MetalDepthStencilKey>>
        m_DepthStencils;
    std::map<MetalSamplerKey, std::shared_ptr<MTLSamplerState>, BytewiseLess<MetalSamplerKey>> m_Samplers;
};

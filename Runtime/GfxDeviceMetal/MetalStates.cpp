/*
 * Translates the engine's render states into Metal descriptors and caches the objects made from
 * them. The small mapping functions turn engine numbers into Metal enums, the two Describe
 * functions combine them into a descriptor from a key, and MetalStateCaches builds an object the
 * first time its key is seen. The Create functions run first: they return one shared record per
 * distinct state, and the pipeline and depth-stencil keys point at those records. Everything stays
 * cached until Clear.
 */
#include "Runtime/GfxDeviceMetal/MetalStates.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"

#include <algorithm>

// The engine numbers its factors in another order than Metal, so a table is needed where a cast
// would pick wrong factors: engine 5 is source alpha and 10 is one minus source alpha. A number
// outside 0 to 10 becomes One.
MTLBlendFactor MetalBlendFactor(int engineFactor)
{
    static const MTLBlendFactor kFactors[] = {
        MTLBlendFactorZero,
        MTLBlendFactorOne,
        MTLBlendFactorDestinationColor,
        MTLBlendFactorSourceColor,
        MTLBlendFactorOneMinusDestinationColor,
        MTLBlendFactorSourceAlpha,
        MTLBlendFactorOneMinusSourceColor,
        MTLBlendFactorDestinationAlpha,
        MTLBlendFactorOneMinusDestinationAlpha,
        MTLBlendFactorSourceAlphaSaturated,
        MTLBlendFactorOneMinusSourceAlpha,
    };
    return engineFactor >= 0 && engineFactor <= 10 ? kFactors[engineFactor] : MTLBlendFactorOne;
}

MTLCompareFunction MetalCompareFunction(int engineFunction)
{
    // 0 (test disabled) and 8 always pass; 1 to 7 follow Metal's order shifted by one.
    if (engineFunction <= 0 || engineFunction >= 8)
        return MTLCompareFunctionAlways;
    // For example, engine 4 becomes Metal's 3, LessEqual.
    return MTLCompareFunction(engineFunction - 1);
}

// Values other than 1 and 2 turn culling off, so an unknown mode draws both sides instead of
// dropping faces.
MTLCullMode MetalCullMode(int engineCullMode)
{
    return engineCullMode == 1 ? MTLCullModeFront : engineCullMode == 2 ? MTLCullModeBack : MTLCullModeNone;
}

MTLPrimitiveType MetalPrimitiveType(int topology)
{
    switch (topology)
    {
        case kPrimitiveTriangleStrip: return MTLPrimitiveTypeTriangleStrip;
        case kPrimitiveLines: return MTLPrimitiveTypeLine;
        case kPrimitiveLineStrip: return MTLPrimitiveTypeLineStrip;
        case kPrimitivePoints: return MTLPrimitiveTypePoint;
        // A topology without a case of its own is drawn as a triangle list.
        default: return MTLPrimitiveTypeTriangle;
    }
}

// Metal numbers the vector sizes of one type consecutively, so the format is the smallest
// supported size plus an offset: three floats give Float + 2, which is Float3. Half and byte
// channels start at two components here, and a single one is reported as invalid. The colour
// format ignores the dimension, as it is always four normalized bytes.
MTLVertexFormat MetalVertexFormat(int channelFormat, int dimension)
{
    switch (channelFormat)
    {
        case kChannelFormatFloat:
            return dimension >= 1 && dimension <= 4 ? MTLVertexFormat(MTLVertexFormatFloat + dimension - 1)
                                                    : MTLVertexFormatInvalid;
        case kChannelFormatFloat16:
            return dimension >= 2 && dimension <= 4 ? MTLVertexFormat(MTLVertexFormatHalf2 + dimension - 2)
                                                    : MTLVertexFormatInvalid;
        case kChannelFormatColor: return MTLVertexFormatUChar4Normalized;
        case kChannelFormatByte:
            return dimension >= 2 && dimension <= 4 ? MTLVertexFormat(MTLVertexFormatUChar2 + dimension - 2)
                                                    : MTLVertexFormatInvalid;
        default: return MTLVertexFormatInvalid;
    }
}

MTLPixelFormat MetalRenderTextureFormat(int format, bool srgb)
{
    struct Row
    {
        MTLPixelFormat linear, srgb;
    };
    // The row number is the engine's format, so rows must not be reordered or removed; formats
    // without a Metal counterpart here keep an invalid row as placeholder. Where both columns are
    // equal, asking for sRGB changes nothing.
    static const Row kRows[] = {
        {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB},
        {MTLPixelFormatInvalid, MTLPixelFormatInvalid},
        {MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float},
        {MTLPixelFormatInvalid, MTLPixelFormatInvalid},
        {MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm},
        {MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm},
        {MTLPixelFormatA1BGR5Unorm, MTLPixelFormatA1BGR5Unorm},
        {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
        {MTLPixelFormatRGB10A2Unorm, MTLPixelFormatRGB10A2Unorm},
        {MTLPixelFormatRG11B10Float, MTLPixelFormatRG11B10Float},
        {MTLPixelFormatInvalid, MTLPixelFormatInvalid},
        {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float},
        {MTLPixelFormatRG32Float, MTLPixelFormatRG32Float},
        {MTLPixelFormatRG16Float, MTLPixelFormatRG16Float},
        {MTLPixelFormatR32Float, MTLPixelFormatR32Float},
        {MTLPixelFormatR16Float, MTLPixelFormatR16Float},
        {MTLPixelFormatR8Unorm, MTLPixelFormatR8Unorm_sRGB},
        {MTLPixelFormatRGBA32Sint, MTLPixelFormatRGBA32Sint},
        {MTLPixelFormatRG32Sint, MTLPixelFormatRG32Sint},
        {MTLPixelFormatR32Sint, MTLPixelFormatR32Sint},
        {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB},
        {MTLPixelFormatInvalid, MTLPixelFormatInvalid},
    };
    // The limit follows the table's length, so a row appended at the end is accepted without
    // another change.
    if (format < 0 || format >= int(sizeof(kRows) / sizeof(kRows[0])))
        return MTLPixelFormatInvalid;
    return srgb ? kRows[format].srgb : kRows[format].linear;
}

// Fills in what follows from the key's plain values and state records: attachments, blending and
// the vertex layout. The shader functions and the label are left to GetPipelineState.
void DescribeMetalPipeline(const MetalPipelineKey& key, MTLRenderPipelineDescriptor& descriptor)
{
    descriptor.depthAttachmentPixelFormat = MTLPixelFormat(key.depthFormat);
    descriptor.stencilAttachmentPixelFormat = MTLPixelFormat(key.stencilFormat);
    // A key with sample count 0 means a target without multisampling, which Metal expresses as 1.
    descriptor.sampleCount = std::max<UInt32>(key.sampleCount, 1);
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor& color = descriptor.colorAttachments[i];
        // The attachment is reset first, so a descriptor used before keeps no blending from its
        // earlier contents when the loop skips ahead below.
        color = MTLRenderPipelineColorAttachmentDescriptor();
        color.pixelFormat = MTLPixelFormat(key.colorFormats[i]);
        if (key.blend == nullptr || color.pixelFormat == MTLPixelFormatInvalid)
            continue;
        const GfxBlendState& blend = key.blend->sourceState;
        // Factor 1 is One and 0 is Zero, and operation 0 is Add, so this is source * 1 +
        // destination * 0: the source replaces the target.
        const bool identity = blend.srcBlend == 1 && blend.dstBlend == 0 && blend.srcBlendAlpha == 1 &&
                              blend.dstBlendAlpha == 0 && blend.blendOp == 0 && blend.blendOpAlpha == 0;
        // A partial write mask with identity blending goes through an enabled, identity blend.
        color.blendingEnabled = !identity || blend.renderTargetWriteMask != 15;
        // Only a full mask of 15 gets here with blending off, so no partial mask is lost by
        // skipping the rest.
        if (!color.blendingEnabled)
            continue;
        // Metal's operations run from 0 (Add) to 4 (Max); a number above 4 falls back to Add
        // instead of being cast to a value outside the enum.
        color.rgbBlendOperation = MTLBlendOperation(blend.blendOp <= 4 ? blend.blendOp : 0);
        color.alphaBlendOperation = MTLBlendOperation(blend.blendOpAlpha <= 4 ? blend.blendOpAlpha : 0);
        color.sourceRGBBlendFactor = MetalBlendFactor(blend.srcBlend);
        color.destinationRGBBlendFactor = MetalBlendFactor(blend.dstBlend);
        color.sourceAlphaBlendFactor = MetalBlendFactor(blend.srcBlendAlpha);
        color.destinationAlphaBlendFactor = MetalBlendFactor(blend.dstBlendAlpha);
        color.writeMask = blend.renderTargetWriteMask;
    }

    auto vertices = std::make_shared<MTLVertexDescriptor>();
    // The extra last slot stands for the stream of the default channel, which feeds inputs the
    // mesh has no data for.
    bool streamUsed[kMaxVertexStreams + 1] = {};
    for (int input = 0; input < 16; ++input)
    {
        // Vertex input n uses bit 12 + n of the mask and the same index in inputChannel: input 3
        // is described by bit 15 and entry 15.
        if ((key.bindings.inputMask & (1U << (12 + input))) == 0)
            continue;
        const int channel = key.bindings.inputChannel[12 + input];
        // The default stays in place when the channel number is out of range, there is no
        // declaration, or the mesh lacks the channel (dimension 0). An input the shader reads is
        // thus always described.
        ChannelInfo record = kMetalDefaultChannel;
        if (channel >= 0 && channel < kShaderChannelCount && key.declaration != nullptr &&
            key.declaration->layout.channels[channel].dimension != 0)
            record = key.declaration->layout.channels[channel];
        MTLVertexAttributeDescriptor& attribute = vertices->attributes[input];
        attribute.format = MetalVertexFormat(record.format, record.dimension);
        attribute.offset = record.offset;
        // Buffer index 0 of the vertex stage holds the shader constants, so stream 0 is bound at
        // index 1, stream 1 at 2 and so on. The layouts below and the code that binds vertex
        // buffers must keep the same shift.
        attribute.bufferIndex = UInt32(record.stream) + 1;
        // Stream numbers from kMaxVertexStreams up share the last slot, which keeps the index
        // inside the array.
        streamUsed[std::min<int>(record.stream, kMaxVertexStreams)] = true;
    }
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        // A layout is written only for a stream that has a stride and that some attribute reads.
        if (key.streamStrides[stream] != 0 && streamUsed[stream])
            vertices->layouts[stream + 1] = {key.streamStrides[stream], MTLVertexStepFunctionPerVertex, 1};
    }
    // The constant step function gives all vertices the same 16 bytes, and Metal requires a step
    // rate of 0 with it.
    if (streamUsed[kMaxVertexStreams])
        vertices->layouts[kMaxVertexStreams + 1] = {16, MTLVertexStepFunctionConstant, 0};
    descriptor.vertexDescriptor = vertices;
}

void DescribeMetalDepthStencil(const MetalDepthStencilKey& key, bool system81OrLater,
                               MTLDepthStencilDescriptor& descriptor)
{
    // A face left null has no stencil test. Both stay null when the key has no stencil state or no
    // stencil buffer.
    std::shared_ptr<MTLStencilDescriptor> front;
    std::shared_ptr<MTLStencilDescriptor> back;
    if (key.stencil != nullptr && key.hasStencil != 0)
    {
        const GfxStencilState& s = key.stencil->sourceState;
        auto face = [&s](UInt8 function, UInt8 pass, UInt8 fail, UInt8 depthFail) {
            auto d = std::make_shared<MTLStencilDescriptor>();
            d->stencilCompareFunction = MetalCompareFunction(function);
            // Metal has eight stencil operations, 0 to 7, so the mask keeps the cast inside the
            // enum.
            d->stencilFailureOperation = MTLStencilOperation(fail & 7);
            d->depthFailureOperation = MTLStencilOperation(depthFail & 7);
            d->depthStencilPassOperation = MTLStencilOperation(pass & 7);
            // The engine state has one pair of masks, which both faces share.
            d->readMask = s.readMask;
            d->writeMask = s.writeMask;
            return d;
        };
        // Function 0 leaves the face out altogether, whereas 8 makes a face that always passes and
        // whose operations still run.
        if (s.stencilFuncFront != 0)
            front = face(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
        if (s.stencilFuncBack != 0)
            back = face(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);
    }
    if (key.depth != nullptr)
    {
        descriptor.depthCompareFunction = MetalCompareFunction(key.depth->sourceState.depthFunc);
        // Depth is written only when the target has a depth buffer, whatever the state asks for.
        // The compare function is set in either case.
        descriptor.depthWriteEnabled = key.depth->sourceState.depthWrite != 0 && key.hasDepth != 0;
    }
    // Before system 8.1 the faces were taken in the flipped sense under an inverted projection.
    if (!system81OrLater && key.invertProjection != 0)
        std::swap(front, back);
    descriptor.frontFaceStencil = front;
    descriptor.backFaceStencil = back;
}

// Returns the one record for a description, making it on first use. The map holds records by
// unique_ptr, so their addresses stay valid while others are added, and callers may keep the plain
// pointer until Clear. The cache owns the record; callers must not delete it.
template<typename Record, typename Description>
Record* MetalStateCaches::FindOrInsert(std::map<Description, std::unique_ptr<Record>, BytewiseLess<Description>>& cache,
                                       const Description& description)
{
    auto found = cache.find(description);
    if (found != cache.end())
        return found->second.get();
    auto record = std::make_unique<Record>();
    record->sourceState = description;
    // The pointer is taken before the move, which leaves record empty.
    Record* result = record.get();
    cache.emplace(description, std::move(record));
    return result;
}

// Equal states give the same pointer, so repeated calls with one state do not multiply the
// pipelines keyed on it.
DeviceBlendState* MetalStateCaches::CreateBlendState(const GfxBlendState& state)
{
    return FindOrInsert(m_Blends, state);
}

DeviceDepthState* MetalStateCaches::CreateDepthState(const GfxDepthState& state)
{
    return FindOrInsert(m_Depths, state);
}

DeviceStencilState* MetalStateCaches::CreateStencilState(const GfxStencilState& state)
{
    return FindOrInsert(m_Stencils, state);
}

DeviceRasterState* MetalStateCaches::CreateRasterState(const GfxRasterState& state)
{
    return FindOrInsert(m_Rasters, state);
}

// Returns the cached pipeline or compiles it on first use, which can be slow in the middle of a
// frame. The programs' functions are read only on a miss. The result is null when compilation
// failed, so callers must check it.
std::shared_ptr<MTLRenderPipelineState> MetalStateCaches::GetPipelineState(MTLDevice& device,
                                                                           const MetalPipelineKey& key)
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    MTLRenderPipelineDescriptor descriptor;
    DescribeMetalPipeline(key, descriptor);
    if (key.vertexProgram != nullptr)
        descriptor.vertexFunction = key.vertexProgram->GetFunction();
    if (key.fragmentProgram != nullptr)
    {
        descriptor.fragmentFunction = key.fragmentProgram->GetFunction();
        // The pipeline carries the fragment program's name in debugging tools; without a fragment
        // program it stays unnamed.
        descriptor.label = key.fragmentProgram->GetName();
    }
    MTLError error;
    std::shared_ptr<MTLRenderPipelineState> state = device.newRenderPipelineState(descriptor, error);
    if (state == nullptr)
        PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                     error.localizedFailureReason.c_str());
    // A failure is kept too: it is reported once for its key, and the draws with it are skipped.
    m_Pipelines.emplace(key, state);
    return state;
}

// The system version shapes the descriptor but is not part of the key, so callers must pass the
// same value for as long as the cache is filled.
std::shared_ptr<MTLDepthStencilState>
MetalStateCaches::GetDepthStencilState(MTLDevice& device, const MetalDepthStencilKey& key, bool system81OrLater)
{
    auto found = m_DepthStencils.find(key);
    if (found != m_DepthStencils.end())
        return found->second;
    MTLDepthStencilDescriptor descriptor;
    DescribeMetalDepthStencil(key, system81OrLater, descriptor);
    char label[32];
    // The number is the cache size before the insertion, so labels start at 0, and start there
    // again after Clear.
    std::snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencils.size()));
    descriptor.label = label;
    std::shared_ptr<MTLDepthStencilState> state = device.newDepthStencilState(descriptor);
    m_DepthStencils.emplace(key, state);
    return state;
}

std::shared_ptr<MTLSamplerState> MetalStateCaches::GetSamplerState(MTLDevice& device, const MetalSamplerKey& key)
{
    auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    MTLSamplerDescriptor descriptor;
    // Mode 0 takes the nearest texel, 1 filters within a mip level, and 2 also blends between
    // levels.
    const MTLSamplerMinMagFilter minMag =
        key.filterMode == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    descriptor.minFilter = descriptor.magFilter = minMag;
    descriptor.mipFilter = key.filterMode == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest;
    // Metal accepts 1 to 16. Level 0 leaves the descriptor's default, and higher levels are cut to
    // 16.
    if (key.anisoLevel != 0)
        descriptor.maxAnisotropy = std::min<UInt32>(key.anisoLevel, 16);
    const MTLSamplerAddressMode address =
        key.wrapMode == 0 ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
    descriptor.sAddressMode = descriptor.tAddressMode = descriptor.rAddressMode = address;
    // A sample of a depth texture then passes where the reference value is less than or equal to
    // the stored depth.
    if ((key.flags & kMetalSamplerCompareDepth) != 0)
        descriptor.compareFunction = MTLCompareFunctionLessEqual;
    char label[48];
    // The label names only filter and wrap mode, so samplers that differ in anisotropy or depth
    // comparison can share one.
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(key.filterMode), int(key.wrapMode));
    descriptor.label = label;
    std::shared_ptr<MTLSamplerState> state = device.newSamplerState(descriptor);
    m_Samplers.emplace(key, state);
    return state;
}

// Pipelines and depth-stencil states are keyed on pointers to the records, so they must go
// together with them: a new record could reuse an old address and match a stale key. Pointers from
// the Create functions are invalid afterwards, while Metal objects handed out live on as long as a
// caller holds them.
void MetalStateCaches::Clear()
{
    m_Pipelines.clear();
    m_DepthStencils.clear();
    m_Samplers.clear();
    m_Blends.clear();
    m_Depths.clear();
    m_Stencils.clear();
    m_Rasters.clear();
}

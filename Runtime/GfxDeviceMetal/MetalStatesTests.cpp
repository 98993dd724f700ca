/*
 * Checks how engine state records become Metal descriptors and how the caches reuse what they
 * make. The plain tests fill a key in place and pass it to the Describe functions, or call the
 * value mappers directly, so they need no device. The fixture's tests go through MetalStateCaches
 * on the system's device and are skipped where there is none. Keys hold bare pointers to the
 * blend, depth, stencil, declaration and program records, so a record has to outlive the use of
 * its key.
 */
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/GfxDeviceMetal/MetalStates.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// The default factors 1 and 0 are the identity blend: source times one plus destination times
// zero. Fields not set here stay as the record's construction leaves them.
DeviceBlendState BlendRecord(UInt32 mask, UInt8 source = 1, UInt8 destination = 0)
{
    DeviceBlendState record;
    record.sourceState.renderTargetWriteMask = mask;
    record.sourceState.srcBlend = source;
    record.sourceState.dstBlend = destination;
    return record;
}

// With identity factors, blending follows the write mask: 15 leaves it off, 7 turns it on. Factors
// 5 and 10 turn it on even with the full mask.
TEST(MetalStates, IdentityBlendingIsOnOnlyForAPartialWriteMask)
{
    const struct
    {
        const char* what;
        DeviceBlendState blend;
        bool enabled;
    } cases[] = {
        {"identity, all channels", BlendRecord(15), false},
        {"identity, no alpha", BlendRecord(7), true},
        {"alpha blending", BlendRecord(15, 5, 10), true},
    };
    for (const auto& c : cases)
    {
        MetalPipelineKey key;
        key.blend = &c.blend;
        key.colorFormats[0] = MTLPixelFormatBGRA8Unorm;
        MTLRenderPipelineDescriptor descriptor;
        DescribeMetalPipeline(key, descriptor);
        const MTLRenderPipelineColorAttachmentDescriptor& color = descriptor.colorAttachments[0];
        EXPECT_EQ(c.enabled, color.blendingEnabled) << c.what;
        EXPECT_EQ(MTLPixelFormatBGRA8Unorm, color.pixelFormat) << c.what;
        // The mask is compared only where blending is on; the first case leaves it open.
        if (c.enabled)
        {
            EXPECT_EQ(c.blend.sourceState.renderTargetWriteMask, color.writeMask) << c.what;
        }
    }
    // The third case once more, now for the factors themselves: 5 becomes source alpha and 10 one
    // minus source alpha.
    DeviceBlendState alpha = BlendRecord(15, 5, 10);
    MetalPipelineKey key;
    key.blend = &alpha;
    key.colorFormats[0] = MTLPixelFormatBGRA8Unorm;
    MTLRenderPipelineDescriptor descriptor;
    DescribeMetalPipeline(key, descriptor);
    EXPECT_EQ(MTLBlendFactorSourceAlpha, descriptor.colorAttachments[0].sourceRGBBlendFactor);
    EXPECT_EQ(MTLBlendFactorOneMinusSourceAlpha, descriptor.colorAttachments[0].destinationRGBBlendFactor);
    // The zero-filled key gives attachment 1 the format 0, so the blend record that applies to
    // attachment 0 has no effect there.
    EXPECT_FALSE(descriptor.colorAttachments[1].blendingEnabled) << "no surface, no blending";
}

// Inputs 12, 13 and 14 become attributes 0, 1 and 2, and a stream is read from the buffer one
// above its number: stream 0 from buffer 1, stream 1 from buffer 2, the default channel's stream 4
// from buffer 5.
TEST(MetalStates, AMissingInputReadsTheDefaultAttributeBuffer)
{
    // The braces zero all channels, so colour, which is not set below, counts as absent.
    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = {1, 4, kChannelFormatFloat16, 2};
    VertexDeclarationMetal declaration(layout);
    MetalPipelineKey key;
    key.declaration = &declaration;
    key.bindings.Reset();
    key.bindings.Bind(kShaderChannelVertex, 12);
    key.bindings.Bind(kShaderChannelTexCoord0, 13);
    key.bindings.Bind(kShaderChannelColor, 14); // the mesh has no colours
    // Stream 0 holds three 4-byte floats, 12 bytes. Stream 1 has its two 2-byte halves at offset
    // 4, which ends at 8.
    key.streamStrides[0] = 12;
    key.streamStrides[1] = 8;
    MTLRenderPipelineDescriptor descriptor;
    DescribeMetalPipeline(key, descriptor);
    const MTLVertexDescriptor& vertices = *descriptor.vertexDescriptor;
    EXPECT_EQ(MTLVertexFormatFloat3, vertices.attributes[0].format);
    EXPECT_EQ(1U, vertices.attributes[0].bufferIndex);
    EXPECT_EQ(MTLVertexFormatHalf2, vertices.attributes[1].format);
    EXPECT_EQ(2U, vertices.attributes[1].bufferIndex);
    EXPECT_EQ(4U, vertices.attributes[1].offset);
    EXPECT_EQ(MTLVertexFormatFloat4, vertices.attributes[2].format);
    EXPECT_EQ(5U, vertices.attributes[2].bufferIndex);
    EXPECT_EQ(16U, vertices.layouts[5].stride);
    EXPECT_EQ(MTLVertexStepFunctionConstant, vertices.layouts[5].stepFunction);
    // Metal wants a step rate of 0 with the constant step function; every vertex then reads the
    // same 16 bytes.
    EXPECT_EQ(0U, vertices.layouts[5].stepRate);
    EXPECT_EQ(12U, vertices.layouts[1].stride);
    EXPECT_EQ(MTLVertexStepFunctionPerVertex, vertices.layouts[1].stepFunction);
}

// A face whose function is 0 has no test and its descriptor stays null. The back face's function 3
// becomes equal and its pass operation 2 becomes replace.
TEST(MetalStates, StencilFacesWithoutATestGetNoDescriptor)
{
    DeviceStencilState stencil;
    stencil.sourceState.stencilEnable = 1;
    stencil.sourceState.stencilFuncFront = 0;
    stencil.sourceState.stencilFuncBack = 3;
    stencil.sourceState.stencilPassOpBack = 2;
    MetalDepthStencilKey key;
    key.stencil = &stencil;
    key.hasStencil = 1;
    MTLDepthStencilDescriptor descriptor;
    DescribeMetalDepthStencil(key, true, descriptor);
    EXPECT_EQ(nullptr, descriptor.frontFaceStencil);
    ASSERT_NE(nullptr, descriptor.backFaceStencil);
    EXPECT_EQ(MTLCompareFunctionEqual, descriptor.backFaceStencil->stencilCompareFunction);
    EXPECT_EQ(MTLStencilOperationReplace, descriptor.backFaceStencil->depthStencilPassOperation);
    // Before system 8.1 an inverted projection swapped the faces.
    key.invertProjection = 1;
    // The descriptor is used again on purpose: the back face set by the first call must be
    // cleared, not just the front one filled.
    DescribeMetalDepthStencil(key, false, descriptor);
    EXPECT_NE(nullptr, descriptor.frontFaceStencil);
    EXPECT_EQ(nullptr, descriptor.backFaceStencil);
}

TEST(MetalStates, EngineValuesMapToMetalValues)
{
    // Both ends of the engine's range, 0 and 8, mean that the test always passes.
    const int compare[][2] = {{0, MTLCompareFunctionAlways},       {1, MTLCompareFunctionNever},
                              {2, MTLCompareFunctionLess},         {4, MTLCompareFunctionLessEqual},
                              {7, MTLCompareFunctionGreaterEqual}, {8, MTLCompareFunctionAlways}};
    for (const auto& c : compare)
        EXPECT_EQ(c[1], MetalCompareFunction(c[0])) << c[0];
    for (int format : {1, 3, 10, 21})
        EXPECT_EQ(MTLPixelFormatInvalid, MetalRenderTextureFormat(format, false)) << format;
    EXPECT_EQ(MTLPixelFormatBGRA8Unorm_sRGB, MetalRenderTextureFormat(0, true));
    // Half-float colour has no sRGB form, so asking for one gives the plain format.
    EXPECT_EQ(MTLPixelFormatRGBA16Float, MetalRenderTextureFormat(2, true));
    EXPECT_EQ(MTLVertexFormatInvalid, MetalVertexFormat(kChannelFormatFloat16, 1));
    // A colour channel of dimension 1 is one packed value, read as four normalized bytes.
    EXPECT_EQ(MTLVertexFormatUChar4Normalized, MetalVertexFormat(kChannelFormatColor, 1));
    EXPECT_EQ(MTLVertexFormatInvalid, MetalVertexFormat(kChannelFormatUInt32, 4));
    EXPECT_EQ(MTLPrimitiveTypeTriangle, MetalPrimitiveType(kPrimitiveQuads));
}

// GoogleTest builds a new fixture for each test, so the caches start empty, as the counts and
// labels below expect. The caches are declared after the device and are therefore destroyed before
// its reference is dropped.
class MetalStateCachesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLCreateSystemDefaultDevice();
        // Skipping in SetUp keeps the test body from running, so the tests can dereference the
        // device unchecked.
        if (device == nullptr)
            GTEST_SKIP() << "no Vulkan device";
    }
    std::shared_ptr<MTLDevice> device;
    MetalStateCaches caches;
};

TEST_F(MetalStateCachesTest, DepthStencilStatesAreLabelledInCreationOrder)
{
    GfxDepthState depths[3];
    depths[1].depthFunc = 2;
    depths[2].depthWrite = 0;
    std::shared_ptr<MTLDepthStencilState> third;
    for (const GfxDepthState& depth : depths)
    {
        MetalDepthStencilKey key;
        // The key compares this pointer, not the description behind it, so the record has to come
        // from the cache for equal descriptions to meet in one key.
        key.depth = caches.CreateDepthState(depth);
        key.hasDepth = 1;
        third = caches.GetDepthStencilState(*device, key, true);
        EXPECT_EQ(third, caches.GetDepthStencilState(*device, key, true)) << "found again";
    }
    // Labels count from 0, so the third distinct state is number 2; the repeated lookups in the
    // loop must not have advanced the count.
    EXPECT_EQ("DepthState_#2", third->label());
    EXPECT_FALSE(third->descriptor().depthWriteEnabled);
}

// Anisotropy is kept within 1 to 16: level 0 gives 1 and level 20 gives 16.
TEST_F(MetalStateCachesTest, SamplersCapAnisotropyAndNameTheirFilterAndWrap)
{
    MetalSamplerKey none;
    none.filterMode = 2;
    EXPECT_EQ(1U, caches.GetSamplerState(*device, none)->descriptor().maxAnisotropy);
    MetalSamplerKey high = none;
    high.anisoLevel = 20;
    high.wrapMode = 1;
    std::shared_ptr<MTLSamplerState> sampler = caches.GetSamplerState(*device, high);
    EXPECT_EQ(16U, sampler->descriptor().maxAnisotropy);
    EXPECT_EQ("Sampler_flt2_wrap1", sampler->label());
    EXPECT_EQ(MTLSamplerMipFilterLinear, sampler->descriptor().mipFilter);
    EXPECT_EQ(MTLSamplerAddressModeClampToEdge, sampler->descriptor().sAddressMode);
    // The two keys differ in anisotropy and wrap mode, so each has its own sampler.
    EXPECT_EQ(2U, caches.GetSamplerCount());
}

TEST_F(MetalStateCachesTest, AFailedPipelineIsReportedOnceAndGivesNoState)
{
    // A fragment program alone cannot make a pipeline.
    const std::string source =
        "#version 310 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    GpuProgramMetal fragment(kShaderGpuProgramMetalFS, device.get(), source.data(), source.size());
    // The program itself must be good, so that the failure below comes from making the pipeline.
    ASSERT_TRUE(fragment.IsSupported());
    MetalPipelineKey key;
    key.fragmentProgram = &fragment;
    key.colorFormats[0] = MTLPixelFormatBGRA8Unorm;
    {
        LogCapture log;
        EXPECT_EQ(nullptr, caches.GetPipelineState(*device, key));
        EXPECT_EQ("Metal: Error creating pipeline state: The pipeline state could not be made\n"
                  "the vertex function is missing\n",
                  log.ConsoleText());
    }
    // The first capture ended with its scope, so this one sees only what the second lookup logs.
    LogCapture log;
    EXPECT_EQ(nullptr, caches.GetPipelineState(*device, key));
    EXPECT_EQ("", log.ConsoleText()) << "once per key";
    // The failure is kept as an entry with a null state, which is how the second lookup knows not
    // to try again.
    EXPECT_EQ(1U, caches.GetPipelineCount());
}
} // namespace

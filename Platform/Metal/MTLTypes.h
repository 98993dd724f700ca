/*
 * Declares the plain data that describes textures, samplers, pipelines and passes: enumerations of
 * fixed width and structs whose members have defaults. Small records nest in larger ones: a
 * pipeline descriptor holds its colour attachments and points to a vertex descriptor, and a pass
 * descriptor holds its colour, depth and stencil attachments. Textures, functions and some
 * optional records are held by shared_ptr, so a copied descriptor refers to the same objects as
 * the first.
 */
#pragma once
// The values and descriptors of the Metal-shaped layer: pixel formats, vertex formats, load and
// store actions, compare functions, blend factors and the descriptor records that objects are made
// from. The numbers are the platform interface's own, so engine tables can hold them unchanged.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Declarations are enough here, because the descriptors hold these classes only through
// shared_ptr.
class MTLTexture;
class MTLFunction;

// The values have gaps and run up to 253, so they are no dense table index. An _sRGB format is its
// plain format plus one, as in 70 and 71.
enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1, // samples as (0, 0, 0, a)
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Float = 25,
    // This and the next two pack a pixel into 16 bits: 5+6+5, 1+5+5+5 and 4+4+4+4.
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Sint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRG32Sint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Sint = 123,
    MTLPixelFormatRGBA32Float = 125,
    // Depth and stencil are separate formats with no combined one, which matches their separate
    // attachments in the pipeline and pass descriptors.
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};

// Bytes of one pixel of an uncompressed format; 0 for formats the layer does not know.
uint32_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format);
bool MTLPixelFormatIsDepthOrStencil(MTLPixelFormat format);

enum MTLTextureType : uint32_t
{
    MTLTextureType2D = 2,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureType3D = 7,
};

// DontCare leaves the old contents undefined, so a pass that draws over an earlier picture needs
// Load.
enum MTLLoadAction : uint8_t
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

// The values act as two bits, 1 for store and 2 for resolve, and 3 is both. With resolve alone the
// multisampled contents are not kept.
enum MTLStoreAction : uint8_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
};

// The values combine three bits, less 1, equal 2 and greater 4: LessEqual is 3, NotEqual 5, Always
// 7. The new value stands on the left of the comparison, the stored one on the right.
enum MTLCompareFunction : uint8_t
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};

// Clamp and wrap differ only at the ends: in 8 bits, incrementing 255 gives 255 or 0, and
// decrementing 0 gives 0 or 255.
enum MTLStencilOperation : uint8_t
{
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};

enum MTLBlendFactor : uint8_t
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    // The factor is min(source alpha, 1 - destination alpha) for colour and 1 for alpha.
    MTLBlendFactorSourceAlphaSaturated = 10,
};

enum MTLBlendOperation : uint8_t
{
    MTLBlendOperationAdd = 0,
    // Source minus destination; ReverseSubtract swaps the two. Min and Max ignore the blend
    // factors.
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};

enum MTLVertexFormat : uint32_t
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    // Maps a byte to 0..1, so 255 reads as 1.0; the plain UChar formats keep the integer value.
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
};

enum MTLVertexStepFunction : uint8_t
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
};

// Six vertices make two triangles as a list but four as a strip.
enum MTLPrimitiveType : uint8_t
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

// The value is not the index size; 2 << value gives the bytes, 2 and 4.
enum MTLIndexType : uint8_t
{
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};

// Which side is the front depends on the MTLWinding in use, so the two settings belong together.
enum MTLCullMode : uint8_t
{
    MTLCullModeNone = 0,
    MTLCullModeFront = 1,
    MTLCullModeBack = 2,
};

enum MTLWinding : uint8_t
{
    MTLWindingClockwise = 0,
    MTLWindingCounterClockwise = 1,
};

enum MTLTriangleFillMode : uint8_t
{
    MTLTriangleFillModeFill = 0,
    MTLTriangleFillModeLines = 1,
};

enum MTLSamplerMinMagFilter : uint8_t
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};

enum MTLSamplerMipFilter : uint8_t
{
    // Only the base level is sampled, whatever levels the texture has.
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};

enum MTLSamplerAddressMode : uint8_t
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeRepeat = 2,
};

// The two stages a function can be made for.
enum MTLFunctionType : uint8_t
{
    // Neither stage is 0, so a zeroed value names no stage.
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
};

// A failure as the platform reports it: a description and the reason.
struct MTLError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// The defaults describe a single-texel 2D texture. Counts start at 1, so a caller sets only the
// dimensions it uses.
struct MTLTextureDescriptor
{
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
};

struct MTLSamplerDescriptor
{
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    uint32_t maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
    // The comparison a depth texture's shadow sampling makes of the reference with the stored
    // depth (1 where it holds, 0 elsewhere, filtered after the test). Never, the default, leaves
    // the sampler without comparison: depth textures read as plain values through it.
    MTLCompareFunction compareFunction = MTLCompareFunctionNever;
    std::string label;
};

// A fragment takes one of three operations: stencil test failed, stencil passed but depth failed,
// or both passed. The read mask applies to both the reference and the stored value before they are
// compared.
struct MTLStencilDescriptor
{
    MTLCompareFunction stencilCompareFunction = MTLCompareFunctionAlways;
    MTLStencilOperation stencilFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperationKeep;
    uint32_t readMask = 0xFFFFFFFF;
    uint32_t writeMask = 0xFFFFFFFF;
};

struct MTLDepthStencilDescriptor
{
    // With the defaults every fragment passes and no depth is written; usual depth testing needs
    // both this and depthWriteEnabled set.
    MTLCompareFunction depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    // Absent: the face's stencil test always passes and writes nothing.
    std::shared_ptr<MTLStencilDescriptor> frontFaceStencil;
    std::shared_ptr<MTLStencilDescriptor> backFaceStencil;
    std::string label;
};

// The defaults give source * 1 + destination * 0, the same as no blending. With SourceAlpha and
// OneMinusSourceAlpha, source 1.0 at alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625.
struct MTLRenderPipelineColorAttachmentDescriptor
{
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperationAdd;
    // Vulkan orders these bits the other way, with red as bit 0, so the mask must be converted:
    // red alone is 8 here and 1 there.
    uint32_t writeMask = 15; // bit 3 red, 2 green, 1 blue, 0 alpha
};

// The first three size the arrays below, so valid indices end one lower, at 7 and 30.
enum
{
    kMTLMaxColorAttachments = 8,
    kMTLMaxVertexAttributes = 31,
    kMTLMaxBufferArgumentIndex = 31,
    kMTLMaxTextureArgumentIndex = 32,
};

// bufferIndex selects the entry in layouts whose stride applies. With stride 20 and offset 12,
// vertex 2 is read at byte 2 * 20 + 12 = 52.
struct MTLVertexAttributeDescriptor
{
    MTLVertexFormat format = MTLVertexFormatInvalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};

struct MTLVertexBufferLayoutDescriptor
{
    uint32_t stride = 0; // 0: the layout is not used
    MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
    uint32_t stepRate = 1;
};

struct MTLVertexDescriptor
{
    std::array<MTLVertexAttributeDescriptor, kMTLMaxVertexAttributes> attributes{};
    std::array<MTLVertexBufferLayoutDescriptor, kMTLMaxBufferArgumentIndex> layouts{};
};

// Attachment formats and sampleCount must agree with the textures of the pass the pipeline draws
// in. Formats start as Invalid, meaning no such attachment.
struct MTLRenderPipelineDescriptor
{
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    std::shared_ptr<MTLVertexDescriptor> vertexDescriptor;
    std::array<MTLRenderPipelineColorAttachmentDescriptor, kMTLMaxColorAttachments> colorAttachments{};
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    uint32_t sampleCount = 1;
    std::string label;
};

// A double holds every 32-bit integer exactly, so integer formats can be cleared through it too.
struct MTLClearColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

// By default old contents are not loaded but results are stored. The resolve members matter only
// with a resolving store action.
struct MTLRenderPassAttachmentDescriptor
{
    std::shared_ptr<MTLTexture> texture;
    uint32_t level = 0;
    uint32_t slice = 0;
    std::shared_ptr<MTLTexture> resolveTexture;
    uint32_t resolveLevel = 0;
    uint32_t resolveSlice = 0;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionStore;
};

// Like the clear values of the next two records, clearColor is used only when loadAction is Clear.
struct MTLRenderPassColorAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    MTLClearColor clearColor;
};

struct MTLRenderPassDepthAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    // The far end of the default 0..1 depth range, so a Less test passes for anything nearer.
    double clearDepth = 1.0;
};

struct MTLRenderPassStencilAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};

struct MTLRenderPassDescriptor
{
    std::array<MTLRenderPassColorAttachmentDescriptor, kMTLMaxColorAttachments> colorAttachments{};
    MTLRenderPassDepthAttachmentDescriptor depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor stencilAttachment;
};

struct MTLViewport
{
    double originX = 0.0;
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
    // Depth 0..1 is mapped onto znear..zfar: with 0.2 and 0.8, a depth of 0.25 becomes 0.35.
    double znear = 0.0;
    double zfar = 1.0;
};

// The default rectangle is empty and lets no pixel through, so it must be filled before use.
struct MTLScissorRect
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct MTLOrigin
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
};

struct MTLSize
{
    uint32_t width = 0;
    uint32_t height = 0;
    // One, unlike width and height, so a 2D region needs only those two set.
    uint32_t depth = 1;
};

// The end is exclusive: origin x 4 with width 8 covers columns 4 to 11.
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};

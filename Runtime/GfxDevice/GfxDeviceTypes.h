#pragma once
// The records and codes that pass through the graphics device's operations. Engine code fills
// them (shaders, materials, render textures, meshes); every back end converts them into its API's
// objects.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/List.h"

#include <cstring>

// Names a texture for the device: positive, from one process-wide counter; 0 names no texture.
typedef SInt32 TextureID;
// Names a compute buffer, from a second process-wide counter.
typedef UInt32 ComputeBufferID;

// Texture dimensions: what a texture is and stores, what a shader property accepts and what a
// texture is bound as.
enum TextureDimension : SInt32
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5, // a property that accepts every dimension
};

// The API a device renders through.
enum GfxDeviceRenderer : SInt32
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// Shader stage of a texture or program operation.
enum ShaderType : SInt32
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

// Primitive topology of draws, immediate mode and batching.
enum GfxPrimitiveType : SInt32
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Clear flags of GfxDevice::Clear.
enum GfxClearFlags : UInt32
{
    kGfxClearColor = 1 << 0,
    kGfxClearDepth = 1 << 1,
    kGfxClearStencil = 1 << 2,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};

// Vertex channels of a mesh, and how they feed shader inputs.
enum ShaderChannel : SInt32
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

// Component formats of vertex channels.
enum VertexChannelFormat : UInt8
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2, // normalised 8-bit, four components
    kChannelFormatByte = 3,
    kChannelFormatUInt32 = 4,
    kChannelFormatCount = 5,
};

// Bytes of one component of the format: 4, 2, 1, 1, 4.
int GetVertexChannelFormatSize(int format);

struct ChannelInfo
{
    UInt8 stream;
    UInt8 offset;
    UInt8 format;
    UInt8 dimension; // 0 = the channel is absent

    bool IsValid() const { return dimension != 0; }
};

// Vertex data keeps its channels in up to this many streams.
enum
{
    kMaxVertexStreams = 4
};

// One channel record per vertex channel: the layout a vertex declaration is made for.
struct VertexChannelsLayout
{
    ChannelInfo channels[kShaderChannelCount];

    bool operator==(const VertexChannelsLayout& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
    bool operator<(const VertexChannelsLayout& other) const { return std::memcmp(this, &other, sizeof(*this)) < 0; }
};
static_assert(sizeof(VertexChannelsLayout) == 32, "a channel layout is 32 bytes");

struct RectInt
{
    int x, y, width, height;

    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// --- Render state descriptions -----------------------------------------------------------------

struct GfxBlendState
{
    UInt32 renderTargetWriteMask = 15; // bit 3 red, 2 green, 1 blue, 0 alpha
    UInt8 srcBlend = 1;
    UInt8 dstBlend = 0;
    UInt8 srcBlendAlpha = 1;
    UInt8 dstBlendAlpha = 0;
    UInt8 blendOp = 0; // 3 min, 4 max, 21-35 advanced equations
    UInt8 blendOpAlpha = 0;
    UInt8 alphaToMask = 0;
    UInt8 padding = 0;
};

struct GfxDepthState
{
    UInt8 depthWrite = 1;
    UInt8 depthFunc = 4;
    UInt8 padding[2] = {};
};

struct GfxStencilState
{
    UInt8 stencilEnable = 0;
    UInt8 readMask = 0xFF;
    UInt8 writeMask = 0xFF;
    UInt8 padding = 0;
    UInt8 stencilFuncFront = 8;
    UInt8 stencilPassOpFront = 0;
    UInt8 stencilFailOpFront = 0;
    UInt8 stencilZFailOpFront = 0;
    UInt8 stencilFuncBack = 8;
    UInt8 stencilPassOpBack = 0;
    UInt8 stencilFailOpBack = 0;
    UInt8 stencilZFailOpBack = 0;
};

struct GfxRasterState
{
    SInt32 cullMode = 2;
    SInt32 depthBias = 0;
    float slopeScaledDepthBias = 0.0F;
};

// The objects the Create...State operations return: one per distinct description, owned by the
// device. Back ends derive from them to keep their API objects.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// The byte image of a description, so that devices can key their state caches on it.
template<typename T>
bool StateDescriptionLess(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) < 0;
}

struct GfxTextureParam
{
    SInt32 textureUnit;
    SInt32 samplerUnit;
    TextureID textureID;
};
static_assert(sizeof(GfxTextureParam) == 12, "a texture binding is 12 bytes");

// --- Render surfaces ---------------------------------------------------------------------------

enum RenderSurfaceFlags : UInt32
{
    kSurfaceCreateMipmap = 1 << 1,
    kSurfaceCreateSRGB = 1 << 2,
    kSurfaceCreateNeverUsed = 1 << 6, // no API object could be created
    kSurfaceCreateAutoGenMips = 1 << 7,
    kSurfaceCreateResolveTarget = 1 << 9,
};

// The part of a render-surface record common to every back end; the back end's record begins
// with it and is GfxDevice::RenderSurfaceStructSize bytes long.
struct RenderSurfaceBase
{
    TextureID textureID;
    SInt32 width;
    SInt32 height;
    SInt32 depth;     // slices; 1 for depth surfaces
    SInt32 samples;   // 1 when allocated
    UInt32 flags;     // RenderSurfaceFlags
    SInt32 dim;       // texture dimension
    UInt8 loadAction; // pending, used once by the next binding
    UInt8 storeAction;
    UInt8 colorSurface; // 1 colour, 0 depth
    UInt8 backBuffer;
};

struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;

    bool IsValid() const { return object != nullptr; }
};

enum
{
    kMaxSupportedRenderTargets = 8
};

struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets];
    RenderSurfaceBase* depth;
    int colorCount;
    int mipLevel;
    int cubemapFace;
    UInt32 flags;
    UInt8 colorLoadAction[kMaxSupportedRenderTargets];
    UInt8 colorStoreAction[kMaxSupportedRenderTargets];
    UInt8 depthLoadAction;
    UInt8 depthStoreAction;
};

// --- Buffers and vertex layouts ----------------------------------------------------------------

enum GfxBufferKind : SInt32
{
    kGfxBufferIndex = 0,
    kGfxBufferVertex = 1,
};

// A device index or vertex buffer; back ends add size, usage and API handles. Every buffer a back
// end creates is linked into the device's list of its kind (RegisterGfxBuffer).
class GfxBuffer
{
public:
    explicit GfxBuffer(GfxBufferKind kind) : m_ListNode(this), m_Kind(kind) {}
    virtual ~GfxBuffer() = default;
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    GfxBufferKind GetKind() const { return m_Kind; }
    ListNode<GfxBuffer>& GetListNode() { return m_ListNode; }

private:
    ListNode<GfxBuffer> m_ListNode;
    GfxBufferKind m_Kind;
};

class IndexBuffer : public GfxBuffer
{
public:
    IndexBuffer() : GfxBuffer(kGfxBufferIndex) {}
};

class VertexBuffer : public GfxBuffer
{
public:
    VertexBuffer() : GfxBuffer(kGfxBufferVertex) {}
};

// A vertex layout object of a back end, owned by the device's declaration cache.
class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};

struct VertexStreamSource
{
    GfxBuffer* buffer;
    UInt32 stride;
};

struct DrawBuffersRange
{
    SInt32 topology;
    UInt32 firstIndexByte;
    UInt32 indexCount;
    UInt32 baseVertex;
    UInt32 firstVertex;
    UInt32 vertexCount;
    UInt32 instanceCount;
};
static_assert(sizeof(DrawBuffersRange) == 28, "a draw range is seven 32-bit values");

// Usage and update modes of GfxDevice::UpdateBuffer.
enum GfxBufferUsage : SInt32
{
    kGfxBufferUsageStatic = 0,
    kGfxBufferUsageDynamic = 1,
    kGfxBufferUsageStream = 2,
    kGfxBufferUsageDeviceWritten = 3, // filled by the device itself (skinning into a vertex buffer)
};

// A dynamic-VBO chunk as its producer holds it: where its vertices and 16-bit indices are written
// between DynamicVBO::GetChunk and DynamicVBO::ReleaseChunk, its id within the frame (-1 = no
// chunk) and the frame it was made in.
struct DynamicVBOChunkHandle
{
    void* vertexData = nullptr;
    UInt16* indexData = nullptr;
    SInt32 id = -1;
    UInt32 frame = 0;

    // Names a chunk (of some frame); DynamicVBO::IsHandleValid also checks the frame.
    bool IsValid() const { return id != -1; }
    void Reset() { *this = DynamicVBOChunkHandle(); }
};

struct GfxSparseTileSize
{
    int width;
    int height;
};

// Where a program takes one per-draw matrix: location -1 = not used; the constant buffer holds the
// buffer's name id in the low 16 bits and its size in the high 16 bits, or 0.
struct BuiltinMatrixParamBinding
{
    SInt32 location = -1;
    SInt16 rows = 0;
    SInt16 columns = 0;
    SInt32 constantBuffer = 0;
};

// A compute program of a back end.
struct ComputeProgramHandle
{
    void* object = nullptr;

    bool IsValid() const { return object != nullptr; }
};

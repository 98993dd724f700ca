#pragma once
// The records that carry a canvas's content from its canvas renderers to its draw calls:
//
//   CanvasRenderer --(sync)--> CanvasInstruction (one per renderer, two with a pop instruction)
//   CanvasInstruction --(fill)--> CanvasElement (one per drawn sub-mesh, invisible ones dropped)
//   CanvasElement --(SortCanvasElements)--> elements in draw order
//   elements --(BuildCanvasBatches)--> CanvasDrawGroup / CanvasDrawCall in the CanvasBatchState,
//                                      CanvasGeometryRecord per element for the geometry job
//
// All records are plain data copied with memory copies. Instructions and elements are 16-byte
// aligned so that their arrays are.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/SharedMeshData.h"

class CanvasData;
class ShaderPropertySheet;
class GfxBuffer;

// The most sub-meshes (and materials) one canvas renderer draws.
constexpr int kCanvasMaxSubMeshes = 8;
// Canvas vertex buffers hold 60-byte vertices with 16-bit indices, so one draw call stays below
// 65536 vertices.
constexpr UInt32 kCanvasMaxDrawCallVertices = 65535;
constexpr UInt32 kCanvasVertexStride = 60;
// Clip rectangles closer than this in every value share a draw call.
constexpr float kCanvasClipRectTolerance = 1e-6F;

// Where a renderer's instruction lives. The last field is the renderer's absolute depth (its
// drawing position under its sorting root).
struct CanvasInstructionHandle
{
    CanvasData* owner = nullptr;
    SInt32 instructionIndex = -1;
    SInt32 handleIndex = -1;
    SInt32 absoluteDepth = -1;

    bool IsRegistered() const { return owner != nullptr; }
    void Reset() { *this = CanvasInstructionHandle(); }
};

struct alignas(16) CanvasInstruction
{
    SInt32 materialIDs[kCanvasMaxSubMeshes] = {};
    SubMesh subMeshes[kCanvasMaxSubMeshes];
    // min(sub-mesh copies, materials, 8).
    SInt32 count = 0;
    SInt32 textureID = 0;
    // Texel size x, texel size y, width, height.
    float textureInfo[4] = {};
    // One counted reference (label VertexData) or null.
    SharedMeshData* meshData = nullptr;
    // Canvas matrix x the renderer's local-to-world matrix.
    Matrix4x4f matrix = Matrix4x4f::identity;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    // (min x, min y, -max x, -max y) and (max x, max y, -min x, -min y) of the canvas bounds: one
    // four-wide comparison of a B against an A tests two rectangles for overlap.
    float rectA[4] = {};
    float rectB[4] = {};
    ColorRGBA color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    float inheritedAlpha = 1.0F;
    // x, y, width, height in canvas space.
    float clipRect[4] = {};
    UInt8 alphaOnlyTexture = 0;
    UInt8 clipEnabled = 0;
    UInt8 nestedCanvas = 0;
    // The canvas bounds lie within 0.001 of the canvas plane.
    UInt8 flat = 1;
    UInt8 culled = 0;
    // Bit k: material k named a live object when the build was scheduled. Decided on the main
    // thread, so the build jobs never consult the object registry while objects are created.
    UInt8 liveMaterials = 0;
};

struct alignas(16) CanvasElement
{
    SInt32 materialID = 0;
    SInt32 textureID = 0;
    float textureInfo[4] = {};
    SharedMeshData* meshData = nullptr;
    SubMesh subMesh;
    // Position in the gathered element array.
    SInt32 elementIndex = 0;
    Matrix4x4f matrix = Matrix4x4f::identity;
    float rectA[4] = {};
    float rectB[4] = {};
    MinMaxAABB canvasBounds;
    ColorRGBA color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    float inheritedAlpha = 1.0F;
    float clipRect[4] = {};
    UInt8 alphaOnlyTexture = 0;
    UInt8 clipEnabled = 0;
    UInt8 nestedCanvas = 0;
    UInt8 flat = 1;
    UInt8 culled = 0;
    UInt8 visible = 0;
    // The instruction the element came from.
    UInt32 sourceInstruction = 0;
};

struct CanvasSortRecord
{
    SInt32 elementIndex;
    SInt32 depth;
    SInt32 materialID;
    UInt32 textureID;
};

// A run of draw calls with one material, or the place of a nested canvas in the draw order.
struct CanvasDrawGroup
{
    UInt8 nestedCanvas = 0;
    UInt32 materialID = 0;
    UInt32 firstDrawCall = 0;
    UInt32 drawCallCount = 0;
};

struct CanvasDrawCall
{
    // Reference count 1, label Shader; kept from build to build.
    ShaderPropertySheet* properties = nullptr;
    // Triangles; 2 bytes per index; indices count from firstVertex.
    DrawBuffersRange range = {};
};

struct CanvasGeometryRecord
{
    SharedMeshData* meshData;
    UInt32 firstVertex;
    UInt32 vertexCount;
    UInt32 firstIndexByte;
    UInt32 indexCount;
    Matrix4x4f matrix;
    // Multiplies the vertex colours (red, green, blue, alpha).
    ColorRGBA color;
    // First vertex of the draw call that holds the element.
    UInt32 drawCallFirstVertex;
    UInt8 active;
    // The instruction the element came from and where its vertices start in the canvas's buffer.
    UInt32 sourceInstruction;
    UInt32 outputFirstVertex;
};

// What the depth sort takes from the canvas: whether empty rectangles are dropped (not in world
// space), the grid bucket as a fraction of the content's extent and the smallest cell.
struct CanvasSortSettings
{
    bool cullEmptyRects = true;
    float bucketSize = 0.1F;
    SInt32 minCellSize = 1;
};

// What the last build wrote, kept so that a frame in which only colours changed rewrites the
// colours of those elements instead of sorting and batching the canvas again: the geometry records
// in draw order (their mesh data is not counted here: the instructions hold it), the records of
// each instruction as a chain, and the vertex and index bytes the buffers were given.
struct CanvasRetainedBuild
{
    dynamic_array<CanvasGeometryRecord> records{kMemRenderer};
    // Per instruction its first record, per record the next one of its instruction; -1 ends.
    dynamic_array<SInt32> firstRecord{kMemRenderer};
    dynamic_array<SInt32> nextRecord{kMemRenderer};
    dynamic_array<UInt8> vertices{kMemRenderer};
    dynamic_array<UInt16> indices{kMemRenderer};
    UInt32 instructionCount = 0;
    SInt32 vertexTotal = 0;
    SInt32 indexTotal = 0;
    UInt8 tintAlpha = 0;
    bool linear = false;
    // Set by the geometry job of a completed build; cleared when a build starts or the state is
    // released.
    bool valid = false;

    void Release()
    {
        records.clear_dealloc();
        firstRecord.clear_dealloc();
        nextRecord.clear_dealloc();
        vertices.clear_dealloc();
        indices.clear_dealloc();
        valid = false;
    }
};

// The batch output of one canvas: valid after its batch fence, the buffers' contents after its
// geometry job.
struct CanvasBatchState
{
    dynamic_array<CanvasDrawGroup> drawGroups{kMemRenderer};
    // Records beyond usedDrawCalls keep their property sheets until a later build reuses them.
    dynamic_array<CanvasDrawCall> drawCalls{kMemRenderer};
    UInt32 usedDrawCalls = 0;
    MinMaxAABB bounds;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    // The buffers' sizes in bytes: they grow to what a build needs and never shrink.
    UInt32 vertexBufferBytes = 0;
    UInt32 indexBufferBytes = 0;
    UInt32 vertexStride = kCanvasVertexStride;
    VertexDeclaration* vertexDeclaration = nullptr;
    JobFence batchFence;
    // The device's geometry-job handle; 0 when none was handed out.
    UInt32 geometryJob = 0;
    CanvasRetainedBuild retained;
    // Builds started and colour refreshes made instead of one (counted for tests and benchmarks).
    UInt32 buildCount = 0;
    UInt32 colorRefreshCount = 0;

    // Empties the output before a build: no groups, no used draw calls, empty bounds.
    void ResetForBuild()
    {
        drawGroups.clear();
        usedDrawCalls = 0;
        bounds = MinMaxAABB();
    }
};

// The running state of one batch build.
struct CanvasBatchBuildContext
{
    UInt32 vertexTotal = 0;
    UInt32 indexTotal = 0;
    UInt32 recordCount = 0;
    MinMaxAABB bounds;
    // The active colour space is linear.
    UInt8 linear = 0;
    ColorRGBA tint;
    CanvasGeometryRecord* records = nullptr;
};

#pragma once
// Mesh renderers turned into draw calls. A MeshRenderer's render node carries references to its
// mesh's geometry and device buffers and three callbacks: draw one node, draw a run of nodes, and
// release the references. A run of consecutive instances of one pass is merged greedily in draw
// order: instances of one statically batched mesh become one draw with many ranges, small meshes
// are copied into one dynamic batch, and the rest are drawn one by one. The same merging exists for
// runs of renderers (MeshRenderer::RenderBatch).
//
//   int node = AddMeshRenderNode(renderer, queue, 0, 0, -1);
//   queue.GetNode(node).drawRunCallback(queue, run, channels, false);
//
// Main thread (the render thread of the device).

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/RenderNodeQueue.h"

class MeshRenderer;
struct VertexInputBindings;

// What a mesh render node keeps in the queue's buffer.
struct MeshRenderNodeData
{
    SharedMeshData* mesh;
    SharedMeshData* additionalMesh;
    SharedMeshRenderingData* buffers;
    SharedMeshRenderingData* additionalBuffers;
    SInt32 rendererInstanceID;
    // Replaces the first vertex stream's buffer when set (0 for mesh renderers).
    GfxBuffer* vertexBufferOverride;
};

enum
{
    // The most vertices, and vertex attributes, one mesh may bring to a dynamic batch.
    kDynamicBatchMaxMeshVertices = 300,
    kDynamicBatchMaxMeshAttributes = 900,
    kDynamicBatchMaxIndices = 32000,
    kDynamicBatchMaxVertices = 65536,
    // The most indices one static-batch draw may cover.
    kStaticBatchMaxIndices = 49152,
    // Ranges of a static batch kept on the stack; more go to the heap.
    kStaticBatchStackRanges = 70,
};

// The renderer's node (-1 without a mesh): the default node filled, then the mesh's data.
int AddMeshRenderNode(MeshRenderer& renderer, RenderNodeQueue& queue, int wordA, int wordB, int tagID);

// The node's buffers for the channels; false (and the output cleared) when the mesh has no format
// or no vertices. With keepIndexBuffer the output's index buffer is kept and streams are appended.
bool FillMeshBuffersFromNode(const MeshRenderNodeData& data, UInt32 channelMask, MeshBuffers& out,
                             bool keepIndexBuffer);

// Whether the mesh may join a dynamic batch for the channels: at most 300 vertices, at most 900
// vertex attributes, and geometry on the CPU to copy from.
bool FitsDynamicBatch(const SharedMeshData* mesh, UInt32 channelMask, UInt32 vertexCount);

// The node callbacks of mesh renderers.
void DrawMeshNode(const RenderNodeQueue& queue, int nodeIndex, const VertexInputBindings* channels, int subsetIndex,
                  const Matrix4x4f& worldMatrix, int transformType);
void DrawMeshNodeRun(const RenderNodeQueue& queue, const BatchRun& run, const VertexInputBindings* channels,
                     bool sharedProperties);
void ReleaseMeshNode(RenderNodeQueue& queue, int nodeIndex);

// A run of renderers (MeshRenderer::RenderBatch); instances without a mesh are skipped.
void DrawMeshRendererRun(const BatchRun& run, const VertexInputBindings* channels, bool sharedProperties);

// The channel mask with every bit set between the lowest and the highest colour or texture
// coordinate channel of the mask.
UInt32 FillChannelGaps(UInt32 channelMask);

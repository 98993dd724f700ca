#pragma once
// The render nodes of one frame's draw: one flat record per visible renderer, with references to
// the materials' shared data and the renderer's custom properties taken when it is added and
// dropped when the queue is released. Renderer kinds keep data of their own per node in the
// queue's byte buffer (its offset stays valid while the buffer grows) and give the node three
// callbacks: draw one node, draw a run of nodes, and release the node's data.
//
//   RenderNodeQueue queue;
//   int node = renderer.AddRenderNode(queue, 0, 0, -1);
//   const RenderNode& n = queue.GetNode(node);
//   material->PreparePass(...); n.drawCallback(queue, node, channels, queue.GetSubsetIndex(node, 0));
//   queue.Release();
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class BaseRenderer;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMaterialData;
struct VertexInputBindings;

// One object to draw in a run of instances of one pass (a node's index for node runs, the renderer
// for renderer runs), in draw order.
struct BatchInstance
{
    Matrix4x4f worldMatrix;
    BaseRenderer* renderer = nullptr;
    int nodeIndex = -1;
    int subsetIndex = 0;
    int transformType = 0;
};

struct BatchRun
{
    const BatchInstance* instances = nullptr;
    int count = 0;
    bool dynamicBatchingAllowed = false;
};

typedef void (*RenderNodeDrawCallback)(const RenderNodeQueue& queue, int nodeIndex, const VertexInputBindings* channels,
                                       int subsetIndex, const Matrix4x4f& worldMatrix, int transformType);
typedef void (*RenderNodeDrawRunCallback)(const RenderNodeQueue& queue, const BatchRun& run,
                                          const VertexInputBindings* channels, bool sharedProperties);
typedef void (*RenderNodeReleaseCallback)(RenderNodeQueue& queue, int nodeIndex);

// A material slot of a node: the material's shared data (a reference held) and the value of the
// tag the node was added for (-1 when the material has none).
struct RenderNodeMaterial
{
    SharedMaterialData* material;
    SInt32 tagValue;
};

struct RenderNode
{
    SInt32 wordA = 0;
    SInt32 wordB = 0;
    Matrix4x4f worldMatrix;
    SInt32 transformType = 0;
    SInt32 materialCount = 0;
    UInt32 customPropertiesHash = 0;
    Vector4f lightmapTilingOffset;
    Vector4f lightmapTilingOffsetDynamic;
    UInt16 lightmapIndex = 0xFFFF;
    UInt16 lightmapIndexDynamic = 0xFFFF;
    SInt32 reflectionProbeUsage = 0;
    AABB worldAABB;
    // Byte offsets in the queue's buffer of the material entries and the subset indices.
    SInt32 materialsOffset = -1;
    SInt32 subsetsOffset = -1;
    // Bit 0 the renderer can be batched, bit 1 two-sided shadows, bit 2 receives shadows.
    UInt8 flags = 0;
    SInt32 rendererType = 0;
    BaseRenderer* renderer = nullptr;
    ShaderPropertySheet* customProperties = nullptr;

    // Filled by the renderer kind.
    SInt32 meshID = 0;
    SInt32 staticBatchID = 0;
    SInt32 dataOffset = -1;
    RenderNodeDrawCallback drawCallback = nullptr;
    RenderNodeDrawRunCallback drawRunCallback = nullptr;
    RenderNodeReleaseCallback releaseCallback = nullptr;
};

class RenderNodeQueue
{
public:
    enum NodeFlags : UInt8
    {
        kNodeCanBeBatched = 1 << 0,
        kNodeTwoSidedShadows = 1 << 1,
        kNodeReceivesShadows = 1 << 2,
    };

    RenderNodeQueue();
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Appends a node filled from the renderer (its transform information refreshed first), with
    // its materials' shared data (the default material's for empty slots) and the value of the
    // tag each has for the tag ID (-1 for none); returns its index.
    int AddRenderer(BaseRenderer& renderer, int wordA, int wordB, int tagID);

    int GetNodeCount() const { return int(m_Nodes.size()); }
    RenderNode& GetNode(int index) { return m_Nodes[index]; }
    const RenderNode& GetNode(int index) const { return m_Nodes[index]; }
    const RenderNodeMaterial& GetMaterial(int nodeIndex, int slot) const;
    int GetSubsetIndex(int nodeIndex, int slot) const;

    // Space for a renderer kind's data of a node: a zeroed block whose offset stays valid (the
    // buffer grows by doubling).
    int ReserveData(size_t size);
    void* GetData(int offset) { return m_Buffer.data() + offset; }
    const void* GetData(int offset) const { return m_Buffer.data() + offset; }

    // Runs every node's release callback and drops the references the nodes hold, then forgets
    // the nodes and the buffer; with keepStorage their memory stays for the next frame's nodes.
    void Release(bool keepStorage = false);

private:
    dynamic_array<RenderNode> m_Nodes;
    dynamic_array<UInt8> m_Buffer;
};

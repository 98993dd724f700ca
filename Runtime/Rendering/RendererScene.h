#pragma once
// RendererScene: the registry of every scene renderer a camera can cull, one node per renderer
// with its world bounds, layer and LOD data, and the visibility bookkeeping that turns culling
// results into became-visible and became-invisible notifications. A handle is a node's index; it
// changes only when an earlier node is removed (the last node moves into its place and its
// renderer is told). While the scene is locked (callbacks of culling run), removals wait and
// additions are refused.
//
//   int handle = GetRendererScene().AddRenderer(renderer);    // -1 while locked
//   GetRendererScene().RemoveRenderer(handle);
//
// Main thread only; culling jobs read the arrays between scheduling and their fence.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABB.h"

class BaseRenderer;

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    SInt32 layer = 0;
    SInt32 staticIndex = -1;
    SInt16 lodDataSet = 0;
    SInt16 lodGroup = 0;
    UInt32 lodMask = 0; // 0: not in a LOD group
    UInt8 wantsOnWillRenderObject = 0;
    UInt8 boundsDirty = 0;
    UInt8 removalPending = 0;
};

class RendererScene
{
public:
    enum NodeFlagBits : UInt8
    {
        kVisibleThisFrame = 1 << 0,
        kVisibleLastFrame = 1 << 1,
        kBecameVisibleSent = 1 << 2,
    };

    RendererScene();

    // A new node with the renderer's world bounds and layer; -1 while the scene is locked.
    int AddRenderer(BaseRenderer& renderer);
    int AddNode(BaseRenderer* renderer, int layer, const AABB& bounds);
    // Removes the node (the last one moves into its place); deferred while locked. Logs
    // "Invalid SceneHandle" for a handle out of range and answers null; else the node's renderer.
    BaseRenderer* RemoveRenderer(int handle);
    void SetLocked(bool locked) { m_LockCount += locked ? 1 : -1; }
    bool IsLocked() const { return m_LockCount > 0; }
    // The removals requested while locked, from the highest handle to the lowest.
    void ApplyPendingRemovals();

    // Queues the node's bounds for a refresh before the next culling (once).
    void MarkBoundsDirty(int handle);
    // Refreshes the bounds of the queued nodes still in range.
    void UpdateDirtyBounds();

    // The nodes culling found visible (indices of the dynamic block): the flags are set, and
    // renderers newly visible this frame hear of it once.
    void OnVisibleNodes(const int* visible, int count);
    // Once per frame before rendering: renderers visible last frame and not in this one hear of it,
    // then this frame's visibility becomes last frame's.
    void NotifyInvisible();

    int GetNodeCount() const { return int(m_Nodes.size()); }
    SceneNode& GetNode(int handle) { return m_Nodes[handle]; }
    const SceneNode& GetNode(int handle) const { return m_Nodes[handle]; }
    const AABB& GetBounds(int handle) const { return m_Bounds[handle]; }
    void SetBounds(int handle, const AABB& bounds) { m_Bounds[handle] = bounds; }
    UInt8 GetNodeFlags(int handle) const { return m_Flags[handle]; }
    int GetStaticNodeCount() const { return m_StaticNodeCount; }
    int GetDirtyBoundsCount() const { return int(m_DirtyBounds.size()); }

    // Forgets every node (the renderers are not told); for engine shutdown and tests.
    void Clear();

private:
    void RemoveNow(int handle);

    dynamic_array<int> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<UInt8> m_Flags;
    dynamic_array<int> m_DirtyBounds;
    int m_StaticNodeCount;
    int m_LockCount;
};

// The process's scene (exists from runtime start-up to shutdown).
RendererScene& GetRendererScene();

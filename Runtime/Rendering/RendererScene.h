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
// Beside the scene renderers it keeps intermediate renderers: objects made for one frame by
// immediate draws and canvases, culled like any renderer and destroyed when their list is cleared
// (the scene's list at frame end, a camera's own list after that camera rendered).
//
// Main thread only; culling jobs read the arrays between scheduling and their fence.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Rendering/BaseRenderer.h"

struct IndexList;
struct RendererCullData;

// What a node knows of its renderer's transform information, so that culling need not read the
// renderer of a clean one.
enum SceneTransformState : UInt8
{
    kSceneTransformClean = 0,        // the renderer's information is up to date
    kSceneTransformDirty = 1,        // the renderer is marked dirty and waits for its refresh
    kSceneTransformFromRenderer = 2, // not tracked (no scene node, or the renderer is in two): ask it
};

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
    UInt8 transformState = kSceneTransformFromRenderer;
    RendererType rendererType = RendererType(0);
};

// Nodes of intermediate renderers with their world bounds; the list owns the renderers.
struct IntermediateNodeList
{
    IntermediateNodeList();
    ~IntermediateNodeList();
    IntermediateNodeList(const IntermediateNodeList&) = delete;
    IntermediateNodeList& operator=(const IntermediateNodeList&) = delete;

    int GetCount() const { return int(nodes.size()); }

    dynamic_array<SceneNode> nodes;
    dynamic_array<AABB> bounds;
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

    // Registers the scene's visibility bookkeeping after every scene culling.
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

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

    // A renderer's dirty mark and the refresh after it: its node learns that the renderer's transform
    // information is out of date, and up to date again (the renderer calls these).
    void OnRendererMarkedDirty(BaseRenderer& renderer);
    void OnTransformInfoRefreshed(BaseRenderer& renderer);

    // The nodes culling found visible (static nodes by handle, dynamic ones by their index in the
    // dynamic block): the flags are set, and renderers newly visible this frame hear of it once.
    void OnVisibleNodes(const int* staticVisible, int staticCount, const int* dynamicVisible, int dynamicCount);
    void OnVisibleNodes(const int* visible, int count) { OnVisibleNodes(nullptr, 0, visible, count); }
    // The after-scene-culling callback: lists 0 (static) and 1 (dynamic) of a culling.
    static void OnVisibleNodesCallback(const IndexList* visibleLists, const RendererCullData* rendererLists);
    // Marks the nodes firstHandle + visible[i] visible this frame and appends those to be told (see
    // OnVisibleNodes). Culling jobs mark the nodes they found, each job its own.
    void MarkVisible(const int* visible, int count, int firstHandle, dynamic_array<int>& newlyVisible);
    // A culling whose jobs marked its visible nodes themselves: until this is called again with
    // null, the after-scene-culling callback of these lists only tells the nodes to be told.
    void SetPremarkedCulling(const IndexList* visibleLists, const dynamic_array<int>* newlyVisible)
    {
        m_PremarkedLists = visibleLists;
        m_PremarkedNewlyVisible = newlyVisible;
    }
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
    // The nodes and bounds culling reads: the whole array, and the dynamic block after the static one.
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBoundsArray() const { return m_Bounds.data(); }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + m_StaticNodeCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticNodeCount; }
    int GetDynamicNodeCount() const { return int(m_Nodes.size()) - m_StaticNodeCount; }

    // --- Intermediate renderers ------------------------------------------------------------------
    // Appends a node {renderer, its layer, no static index, no LOD} with its world bounds; the list
    // owns the renderer from now on.
    static void AddIntermediateNode(IntermediateNodeList& list, BaseRenderer& renderer);
    // Destroys the renderers from `firstIndex` on and truncates the list there.
    static void ClearIntermediateRenderers(IntermediateNodeList& list, int firstIndex);
    IntermediateNodeList& GetIntermediateRenderers() { return m_Intermediate; }
    void ClearIntermediateRenderers(int firstIndex) { ClearIntermediateRenderers(m_Intermediate, firstIndex); }

    // --- Rebuild ---------------------------------------------------------------------------------
    void RequestRebuild() { m_RebuildRequested = true; }
    // Before each camera: a requested rebuild runs once.
    void RebuildIfDirty();
    // Refreshes dirty bounds and drops the static block (emptied static nodes leave, the others
    // become dynamic); then, when the occlusion module holds data, makes the static block again:
    // one node per static index, each static renderer moved to the handle of its index (and told).
    void Rebuild();
    bool IsRebuildRequested() const { return m_RebuildRequested; }
    // The occlusion module's data the static block came from, and the block's visibility bytes
    // (one per static node); both null without a static block.
    void* GetOcclusionHandle() const { return m_OcclusionHandle; }
    UInt8* GetVisibilityBuffer() { return m_VisibilityBuffer.empty() ? nullptr : m_VisibilityBuffer.data(); }

    // Renderer components registered or removed since the last culling are brought in by the
    // renderer layer's hook, run before every camera culls (null: none).
    typedef void (*PendingUpdatesHook)(bool includeDeferred);
    static void SetPendingUpdatesHook(PendingUpdatesHook hook);
    static void ProcessPendingUpdates(bool includeDeferred);

    // Forgets every node (the renderers are not told); for engine shutdown and tests.
    void Clear();

private:
    void RemoveNow(int handle);
    // Tells the nodes in order (the scene locked meanwhile).
    void TellNewlyVisible(const dynamic_array<int>& newlyVisible);
    // The same for both lists of a culling in ranges on job workers; the nodes to be told in order.
    void MarkVisibleOnJobs(const int* staticVisible, int staticCount, const int* dynamicVisible, int dynamicCount,
                           dynamic_array<int>& newlyVisible);
    struct MarkRanges;
    static void MarkRangeJob(void* userData, UInt32 index);
    // Tells the node's renderer it became visible when it is marked visible and not yet told.
    void NotifyBecameVisible(int handle);
    // The node at the handle tracks whether its renderer is clean (or gives up when the renderer
    // has another node).
    void TrackRenderer(int handle);

    IntermediateNodeList m_Intermediate;
    dynamic_array<int> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<UInt8> m_Flags;
    dynamic_array<int> m_DirtyBounds;
    dynamic_array<UInt8> m_VisibilityBuffer;
    void* m_OcclusionHandle;
    const IndexList* m_PremarkedLists;
    const dynamic_array<int>* m_PremarkedNewlyVisible;
    int m_StaticNodeCount;
    int m_LockCount;
    bool m_RebuildRequested;
};

// The process's scene (exists from runtime start-up to shutdown).
RendererScene& GetRendererScene();
// Null outside that time.
RendererScene* GetRendererScenePtr();

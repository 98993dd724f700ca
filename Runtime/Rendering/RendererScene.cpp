/*
 * Keeps renderers as nodes in parallel arrays of nodes, bounds and flags, where a handle is the
 * index into each: first a static block whose order follows the occlusion data, then the dynamic
 * nodes. When a culling ends, its visible lists arrive through a global callback, the flags are
 * marked, and renderers new to view are told. NotifyInvisible then closes the frame by telling
 * those that left view and ageing the marks. Removals and rebuilds move nodes, so each moved
 * renderer is given its new handle. While the scene is locked, additions are refused and removals
 * are queued, which keeps handles stable.
 */
#include "Runtime/Rendering/RendererScene.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

#include <algorithm>

namespace RendererSceneDetail
{
// Set only between the startup and cleanup callbacks below, null outside that time.
RendererScene* s_Scene = nullptr;

void CreateRendererScene(void*)
{
    s_Scene = ORVEX_NEW(RendererScene, kMemRenderer)();
}

void DestroyRendererScene(void*)
{
    ORVEX_DELETE(s_Scene, kMemRenderer);
    s_Scene = nullptr;
}

// Constructing this static object registers the pair; the scene itself is made only when the
// runtime runs its initialisers.
RuntimeInitializeAndCleanup s_RendererSceneRegistration(&CreateRendererScene, &DestroyRendererScene);

// Shared by the process and not part of a scene, so Clear leaves it in place.
RendererScene::PendingUpdatesHook s_PendingUpdatesHook = nullptr;

// From this many visible nodes of one culling on, their marks are made on job workers, in ranges of
// at least kMinMarksPerJob.
const int kMinMarksOnJobs = 8192;
const int kMinMarksPerJob = 2048;
} // namespace RendererSceneDetail

IntermediateNodeList::IntermediateNodeList() : nodes(kMemRenderer), bounds(kMemRenderer) {}

// The list owns its renderers: those still in it are deleted here.
IntermediateNodeList::~IntermediateNodeList()
{
    RendererScene::ClearIntermediateRenderers(*this, 0);
}

// Dereferences without a check, so call it only while the scene exists; code that may run earlier
// or later uses the pointer version below.
RendererScene& GetRendererScene()
{
    return *RendererSceneDetail::s_Scene;
}

RendererScene* GetRendererScenePtr()
{
    return RendererSceneDetail::s_Scene;
}

RendererScene::RendererScene()
    : m_PendingRemovals(kMemRenderer), m_Nodes(kMemRenderer), m_Bounds(kMemRenderer), m_Flags(kMemRenderer),
      m_DirtyBounds(kMemRenderer), m_VisibilityBuffer(kMemRenderer), m_OcclusionHandle(nullptr),
      m_PremarkedLists(nullptr), m_PremarkedNewlyVisible(nullptr), m_StaticNodeCount(0), m_LockCount(0),
      m_RebuildRequested(false)
{
    GetGlobalCallbacks().afterSceneCulling.Register(&RendererScene::OnVisibleNodesCallback);
}

RendererScene::~RendererScene()
{
    // Unregistered before anything is torn down, so a culling that ends now cannot reach a scene
    // being destroyed. Renderers in ordinary nodes are not owned and are not deleted.
    GetGlobalCallbacks().afterSceneCulling.Unregister(&RendererScene::OnVisibleNodesCallback);
    ClearIntermediateRenderers(0);
}

int RendererScene::AddRenderer(BaseRenderer& renderer)
{
    // Appending could move the arrays while they are in use, so a locked scene refuses and the
    // caller gets -1 instead of a handle.
    if (IsLocked())
        return -1;
    return AddNode(&renderer, renderer.GetLayer(), renderer.GetWorldAABB());
}

// Appends to the three arrays together, which must stay of equal length. New nodes therefore land
// in the dynamic block, even for renderers the occlusion data knows, until the next rebuild. A
// null renderer gives a node that is not tracked.
int RendererScene::AddNode(BaseRenderer* renderer, int layer, const AABB& bounds)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Flags.push_back(0);
    const int handle = int(m_Nodes.size()) - 1;
    if (renderer != nullptr)
    {
        m_Nodes[handle].rendererType = renderer->GetRendererType();
        TrackRenderer(handle);
    }
    return handle;
}

// Links the renderer to its node so that later dirty marks reach the node's transform state, and
// sets the state it starts with.
void RendererScene::TrackRenderer(int handle)
{
    SceneNode& node = m_Nodes[handle];
    BaseRenderer& renderer = *node.renderer;
    const int other = renderer.m_SceneNode;
    // The stored index may be stale, so it counts as a second node only if that node still names
    // this renderer.
    if (other >= 0 && other != handle && other < int(m_Nodes.size()) && m_Nodes[other].renderer == &renderer)
    {
        // One renderer in two nodes: only one could hear of its marks, so neither tracks it.
        m_Nodes[other].transformState = kSceneTransformFromRenderer;
        node.transformState = kSceneTransformFromRenderer;
        return;
    }
    renderer.m_SceneNode = handle;
    // A renderer that was dirty before it was tracked had no node here to report to, so its
    // present state is read once.
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        node.transformState = kSceneTransformDirty;
        return;
    }
    node.transformState = kSceneTransformClean;
}

void RendererScene::OnRendererMarkedDirty(BaseRenderer& renderer)
{
    const int handle = renderer.m_SceneNode;
    // An index left from a removed node may be out of range or name another renderer. It is
    // dropped instead of marking a node that is not this renderer's.
    if (handle < 0 || handle >= int(m_Nodes.size()) || m_Nodes[handle].renderer != &renderer)
    {
        renderer.m_SceneNode = -1;
        return;
    }
    SceneNode& node = m_Nodes[handle];
    // Only a clean node changes. A node in the from-renderer state must keep it, as marks do not
    // reach both nodes of a renderer held twice.
    if (node.transformState == kSceneTransformClean)
        node.transformState = kSceneTransformDirty;
}

void RendererScene::OnTransformInfoRefreshed(BaseRenderer& renderer)
{
    const int handle = renderer.m_SceneNode;
    if (handle < 0 || handle >= int(m_Nodes.size()) || m_Nodes[handle].renderer != &renderer)
    {
        renderer.m_SceneNode = -1;
        return;
    }
    SceneNode& node = m_Nodes[handle];
    // Stays as it is for the same reason: one refresh must not make a node look clean while its
    // twin is never told.
    if (node.transformState == kSceneTransformFromRenderer)
        return;
    node.transformState = kSceneTransformClean;
}

// Returns the renderer of the node even when the removal itself has to wait, and null for a handle
// out of range.
BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= int(m_Nodes.size()))
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[handle].renderer;
    // The node stays where it is until the queue is applied, so handles held by whoever locked the
    // scene still name the same nodes.
    if (IsLocked())
    {
        m_PendingRemovals.push_back(handle);
        m_Nodes[handle].removalPending = 1;
        return renderer;
    }
    RemoveNow(handle);
    return renderer;
}

void RendererScene::RemoveNow(int handle)
{
    // The removed renderer may be gone already: it is not read. A stale node index it keeps is
    // recognised (the node names another renderer) and dropped when it next marks itself dirty.
    if (handle < m_StaticNodeCount)
    {
        // A static slot is emptied and not taken out, because static index i has to stay at handle
        // i for the occlusion data.
        m_Flags[handle] = 0;
        m_Nodes[handle].renderer = nullptr;
        m_Nodes[handle].transformState = kSceneTransformFromRenderer;
        return;
    }
    const int last = int(m_Nodes.size()) - 1;
    if (handle != last && m_Nodes[last].renderer != nullptr)
    {
        // The last node fills the gap, so removal needs no shifting: taking out handle 2 of six
        // nodes puts node 5 at 2. Dynamic order is not kept.
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Flags[handle] = m_Flags[last] != 0 ? 1 : 0;
        // The moved node's entry in the list still has its old index, so it is listed again under
        // the new one. UpdateDirtyBounds skips the old entry once it is out of range or its node
        // is not dirty.
        if (m_Nodes[handle].boundsDirty)
            m_DirtyBounds.push_back(handle);
        BaseRenderer* moved = m_Nodes[handle].renderer;
        // Only when the renderer tracks this very node; one held by two nodes may point to the
        // other.
        if (moved->m_SceneNode == last)
            moved->m_SceneNode = handle;
        moved->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Flags.pop_back();
}

void RendererScene::ApplyPendingRemovals()
{
    // Removed from the highest handle down, since a removal moves only the last node. With 2 and 5
    // queued out of six, 5 goes first and node 4 then fills 2. In rising order node 5 would move
    // to 2, and its own removal would find nothing at 5.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    for (int i = int(m_PendingRemovals.size()) - 1; i >= 0; --i)
    {
        const int handle = m_PendingRemovals[i];
        if (handle < int(m_Nodes.size()))
            RemoveNow(handle);
    }
    m_PendingRemovals.clear_dealloc();
}

void RendererScene::MarkBoundsDirty(int handle)
{
    // The flag on the node keeps it from being listed twice, however often it is marked before the
    // next update.
    if (handle < 0 || handle >= int(m_Nodes.size()) || m_Nodes[handle].boundsDirty)
        return;
    m_Nodes[handle].boundsDirty = 1;
    m_DirtyBounds.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    for (int handle : m_DirtyBounds)
    {
        // Entries can outlive their node after removals; those out of range or already handled
        // under another entry are passed over.
        if (handle >= int(m_Nodes.size()) || !m_Nodes[handle].boundsDirty)
            continue;
        m_Nodes[handle].boundsDirty = 0;
        // An emptied static slot has no renderer to ask and keeps its former bounds.
        if (BaseRenderer* renderer = m_Nodes[handle].renderer)
            m_Bounds[handle] = renderer->GetWorldAABB();
    }
    m_DirtyBounds.clear();
}

void RendererScene::OnVisibleNodes(const int* staticVisible, int staticCount, const int* dynamicVisible,
                                   int dynamicCount)
{
    // One pass marks the nodes and notes those now visible that were neither visible last frame
    // nor told yet; they are told after every node was marked, static handles first, both lists in
    // their order (ascending handles from culling). Usually none is: a renderer is told once when
    // it comes into view, and the pass then only marks.
    dynamic_array<int> newlyVisible(kMemTempAlloc);
    // Without a job queue, or for short lists, the marks are made here on the calling thread; both
    // ways collect the same handles in the same order.
    if (GetJobQueue() != nullptr && staticCount + dynamicCount >= RendererSceneDetail::kMinMarksOnJobs)
        MarkVisibleOnJobs(staticVisible, staticCount, dynamicVisible, dynamicCount, newlyVisible);
    else
    {
        MarkVisible(staticVisible, staticCount, 0, newlyVisible);
        // Dynamic indices count from the end of the static block: with 100 static nodes, index 3
        // is handle 103.
        MarkVisible(dynamicVisible, dynamicCount, m_StaticNodeCount, newlyVisible);
    }
    TellNewlyVisible(newlyVisible);
}

void RendererScene::TellNewlyVisible(const dynamic_array<int>& newlyVisible)
{
    if (newlyVisible.empty())
        return;
    // BecameVisible runs renderer code that may remove renderers. Locked, such removals are
    // queued, so the remaining handles in the list stay valid.
    SetLocked(true);
    for (int handle : newlyVisible)
        NotifyBecameVisible(handle);
    SetLocked(false);
}

// Also runs on job workers: it writes only the flags of the nodes it was given and appends only to
// the array passed in, so ranges without common nodes need no lock.
void RendererScene::MarkVisible(const int* visible, int count, int firstHandle, dynamic_array<int>& newlyVisible)
{
    const int nodeCount = int(m_Flags.size());
    UInt8* flags = m_Flags.data();
    const SceneNode* nodes = m_Nodes.data();
    for (int i = 0; i < count; ++i)
    {
        const int handle = firstHandle + visible[i];
        if (handle < 0 || handle >= nodeCount)
            continue;
        const UInt8 was = flags[handle];
        const UInt8 marked = was | kVisibleThisFrame;
        // A flag that is set already is not written again (a second camera, or a culling of
        // the same frame again): its cache line stays shared by the threads that read it.
        if (marked != was)
            flags[handle] = marked;
        // Equality means that no other bit is set: not visible last frame and not told yet. A node
        // that already has the sent bit, as after an earlier camera this frame, is not collected
        // again.
        if (marked == kVisibleThisFrame && nodes[handle].renderer != nullptr)
            newlyVisible.push_back(handle);
    }
}

// The marks of many visible nodes, in ranges on job workers (each range writes the flags of its own
// nodes, every node in one list once); the ranges' nodes to be told are joined in list order.
struct RendererScene::MarkRanges
{
    struct Range
    {
        const int* visible = nullptr;
        int count = 0;
        int firstHandle = 0;
        // One array for each range, so workers never append to the same one.
        dynamic_array<int> newlyVisible{kMemTempJobAlloc};
    };
    RendererScene* scene = nullptr;
    // Room for the most ranges both lists can be split into.
    Range ranges[2 * kMaxCullingRangesPerList];
    int rangeCount = 0;
};

void RendererScene::MarkRangeJob(void* userData, UInt32 index)
{
    MarkRanges& marks = *static_cast<MarkRanges*>(userData);
    MarkRanges::Range& range = marks.ranges[index];
    marks.scene->MarkVisible(range.visible, range.count, range.firstHandle, range.newlyVisible);
}

void RendererScene::MarkVisibleOnJobs(const int* staticVisible, int staticCount, const int* dynamicVisible,
                                      int dynamicCount, dynamic_array<int>& newlyVisible)
{
    MarkRanges marks;
    marks.scene = this;
    const int* lists[2] = {staticVisible, dynamicVisible};
    const int counts[2] = {staticCount, dynamicCount};
    const int firstHandles[2] = {0, m_StaticNodeCount};
    for (int list = 0; list < 2; ++list)
    {
        BlockRange blocks[kMaxCullingRangesPerList];
        const int blockCount = ConfigureCullingRanges(blocks, counts[list], RendererSceneDetail::kMinMarksPerJob);
        for (int b = 0; b < blockCount; ++b)
        {
            // Static ranges are filled in before dynamic ones, which later gives the joined list
            // its order.
            MarkRanges::Range& range = marks.ranges[marks.rangeCount++];
            range.visible = lists[list] + blocks[b].startIndex;
            range.count = blocks[b].rangeSize;
            range.firstHandle = firstHandles[list];
        }
    }
    JobFence fence;
    ScheduleCullingJobs(fence, &MarkRangeJob, &marks, marks.rangeCount, nullptr);
    // The jobs hold a pointer to marks, a local of this function, so they must be finished before
    // it is read or goes out of scope.
    SyncCullingJobs(fence);
    // Joined by range index and not by which job ended first, so the renderers are told in the
    // same order as without jobs.
    for (int r = 0; r < marks.rangeCount; ++r)
    {
        for (int handle : marks.ranges[r].newlyVisible)
            newlyVisible.push_back(handle);
    }
}

void RendererScene::NotifyBecameVisible(int handle)
{
    // Checked again at the time of telling: a handle that was listed twice has the sent bit after
    // the first call and is skipped, as is a node emptied in the meantime.
    if (handle < 0 || handle >= int(m_Flags.size()) || m_Flags[handle] != kVisibleThisFrame ||
        m_Nodes[handle].renderer == nullptr)
        return;
    m_Nodes[handle].renderer->BecameVisible();
    // This bit limits the call to once a frame; NotifyInvisible drops it.
    m_Flags[handle] |= kBecameVisibleSent;
}

void RendererScene::OnVisibleNodesCallback(const IndexList* visibleLists, const RendererCullData*)
{
    // A static function has no scene of its own, and the callback is registered while the scene is
    // still being constructed, before this pointer is set; hence the null check.
    RendererScene* scene = RendererSceneDetail::s_Scene;
    if (scene == nullptr || visibleLists == nullptr)
        return;
    // Recognised by address: the nodes of these lists are marked already, so only the telling is
    // left. Marking again would find none to tell if their sent bits were set, and would repeat
    // the pass in any case.
    if (visibleLists == scene->m_PremarkedLists)
    {
        if (scene->m_PremarkedNewlyVisible != nullptr)
            scene->TellNewlyVisible(*scene->m_PremarkedNewlyVisible);
        return;
    }
    const IndexList& staticList = visibleLists[kStaticRenderers];
    const IndexList& dynamicList = visibleLists[kDynamicRenderers];
    scene->OnVisibleNodes(staticList.indices, staticList.size, dynamicList.indices, dynamicList.size);
}

// Call it once a frame, after the cullings. A second call without a culling between would find the
// marks just aged and report each renderer seen this frame as gone.
void RendererScene::NotifyInvisible()
{
    for (int handle = 0; handle < int(m_Flags.size()); ++handle)
    {
        // Last frame's bit alone means seen then and not now; a node visible in both frames has
        // further bits and is not told.
        if (m_Flags[handle] == kVisibleLastFrame && m_Nodes[handle].renderer != nullptr)
            m_Nodes[handle].renderer->BecameInvisible();
    }
    for (UInt8& flags : m_Flags)
        flags = (flags & kVisibleThisFrame) != 0 ? kVisibleLastFrame : 0;
}

void RendererScene::AddIntermediateNode(IntermediateNodeList& list, BaseRenderer& renderer)
{
    // Canvas batches are made again from the canvas's own data, whose changes count there.
    if (dynamic_cast<CanvasBatchIntermediateRenderer*>(&renderer) == nullptr)
        NotePictureChange("per-frame draw");
    SceneNode node;
    // The list takes over the renderer and deletes it when cleared. The node is not tracked and
    // gets no scene handle; its layer and bounds are read once, here.
    node.renderer = &renderer;
    node.layer = renderer.GetLayer();
    list.nodes.push_back(node);
    list.bounds.push_back(renderer.GetWorldAABB());
}

// Deletes the renderers from firstIndex on and keeps those before it: with five nodes and
// firstIndex 2, nodes 2, 3 and 4 go. A negative index clears the whole list, one at or past the
// end does nothing.
void RendererScene::ClearIntermediateRenderers(IntermediateNodeList& list, int firstIndex)
{
    const int count = int(list.nodes.size());
    if (firstIndex < 0)
        firstIndex = 0;
    if (firstIndex >= count)
        return;
    for (int i = firstIndex; i < count; ++i)
        delete list.nodes[i].renderer;
    list.nodes.resize_uninitialized(size_t(firstIndex));
    list.bounds.resize_uninitialized(size_t(firstIndex));
}

void RendererScene::RebuildIfDirty()
{
    if (!m_RebuildRequested)
        return;
    // Reset before the work, so a request made during the rebuild is kept for the next call.
    m_RebuildRequested = false;
    Rebuild();
}

void RendererScene::Rebuild()
{
    // Done first, while the dirty list still holds valid handles; the bounds are then copied in
    // their current state.
    UpdateDirtyBounds();
    // The old static block goes: its live nodes join the dynamic block in place, the emptied ones
    // leave (each removal tells the node moved into its place).
    const int staticCount = m_StaticNodeCount;
    // Must be 0 before the removals below: RemoveNow would otherwise treat these handles as static
    // and only empty them again.
    m_StaticNodeCount = 0;
    m_OcclusionHandle = nullptr;
    m_VisibilityBuffer.clear_dealloc();
    for (SceneNode& node : m_Nodes)
        node.staticIndex = -1;
    // Runs downwards, so the emptied slots above are already gone and the node moved into the gap
    // is a live one.
    for (int handle = staticCount - 1; handle >= 0; --handle)
    {
        if (m_Nodes[handle].renderer == nullptr)
            RemoveNow(handle);
    }

    IOcclusionCulling* occlusion = GetOcclusionCulling();
    void* data = occlusion != nullptr ? occlusion->GetOcclusionData() : nullptr;
    // Without occlusion data there is no static block, and each node stays dynamic.
    if (data == nullptr)
        return;
    // The static block anew: static index i at handle i (empty while its renderer is not
    // registered), then every other node in its old order.
    const int newStatic = std::max(occlusion->GetStaticRendererCount(), 0);
    dynamic_array<SceneNode> nodes(kMemRenderer);
    dynamic_array<AABB> bounds(kMemRenderer);
    dynamic_array<UInt8> flags(kMemRenderer);
    nodes.resize(size_t(newStatic));
    bounds.resize(size_t(newStatic), AABB(Vector3f::zero, Vector3f::zero));
    flags.resize(size_t(newStatic), 0);
    // For each old handle its new static index, or -1 for a node that stays dynamic. With nodes A,
    // B, C, D and static renderers C, none, A, the new order is C, an empty slot, A, B, D.
    dynamic_array<int> staticOf(kMemTempAlloc);
    staticOf.resize(m_Nodes.size(), -1);
    for (int index = 0; index < newStatic; ++index)
    {
        nodes[index].staticIndex = index;
        BaseRenderer* renderer = occlusion->GetStaticRenderer(index);
        if (renderer == nullptr)
            continue;
        for (int handle = 0; handle < int(m_Nodes.size()); ++handle)
        {
            // A node already given to a static index is not taken twice, even if the occlusion
            // data names its renderer again.
            if (m_Nodes[handle].renderer == renderer && staticOf[handle] < 0)
            {
                staticOf[handle] = index;
                nodes[index] = m_Nodes[handle];
                // Set again, because copying the node brought back the -1 given to it above.
                nodes[index].staticIndex = index;
                bounds[index] = m_Bounds[handle];
                flags[index] = m_Flags[handle];
                break;
            }
        }
    }
    for (int handle = 0; handle < int(m_Nodes.size()); ++handle)
    {
        if (staticOf[handle] >= 0)
            continue;
        nodes.push_back(m_Nodes[handle]);
        bounds.push_back(m_Bounds[handle]);
        flags.push_back(m_Flags[handle]);
    }
    // The new arrays replace the old ones together with the static count, so handles and block
    // border agree from here on.
    m_Nodes.swap(nodes);
    m_Bounds.swap(bounds);
    m_Flags.swap(flags);
    m_StaticNodeCount = newStatic;
    m_OcclusionHandle = data;
    m_VisibilityBuffer.resize(size_t(newStatic), 0);
    // Handles changed: the renderers learn theirs, the dirty-bounds list is made again.
    m_DirtyBounds.clear();
    for (int handle = 0; handle < int(m_Nodes.size()); ++handle)
    {
        if (m_Nodes[handle].renderer == nullptr)
            continue;
        m_Nodes[handle].renderer->SetSceneHandle(handle);
        // Nodes in the from-renderer state are left untracked, as linking them would let one twin
        // receive marks that the other misses.
        if (m_Nodes[handle].transformState != kSceneTransformFromRenderer)
            m_Nodes[handle].renderer->m_SceneNode = handle;
        if (m_Nodes[handle].boundsDirty)
            m_DirtyBounds.push_back(handle);
    }
}

void RendererScene::SetPendingUpdatesHook(PendingUpdatesHook hook)
{
    RendererSceneDetail::s_PendingUpdatesHook = hook;
}

// Does nothing while no hook is set.
void RendererScene::ProcessPendingUpdates(bool includeDeferred)
{
    if (RendererSceneDetail::s_PendingUpdatesHook != nullptr)
        RendererSceneDetail::s_PendingUpdatesHook(includeDeferred);
}

// Forgets the nodes without telling or deleting their renderers. Node indices they still hold are
// out of range afterwards and get dropped at their next dirty mark, unless new nodes take those
// places, in which case the renderer comparison catches them.
void RendererScene::Clear()
{
    m_PendingRemovals.clear_dealloc();
    m_Nodes.clear_dealloc();
    m_Bounds.clear_dealloc();
    m_Flags.clear_dealloc();
    m_DirtyBounds.clear_dealloc();
    m_VisibilityBuffer.clear_dealloc();
    m_OcclusionHandle = nullptr;
    m_PremarkedLists = nullptr;
    m_PremarkedNewlyVisible = nullptr;
    m_StaticNodeCount = 0;
    m_LockCount = 0;
    m_RebuildRequested = false;
}

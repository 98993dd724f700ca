#include "Runtime/Rendering/RendererScene.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>

namespace RendererSceneDetail
{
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

RuntimeInitializeAndCleanup s_RendererSceneRegistration(&CreateRendererScene, &DestroyRendererScene);
} // namespace RendererSceneDetail

RendererScene& GetRendererScene()
{
    return *RendererSceneDetail::s_Scene;
}

RendererScene::RendererScene()
    : m_PendingRemovals(kMemRenderer), m_Nodes(kMemRenderer), m_Bounds(kMemRenderer), m_Flags(kMemRenderer),
      m_DirtyBounds(kMemRenderer), m_StaticNodeCount(0), m_LockCount(0)
{
}

int RendererScene::AddRenderer(BaseRenderer& renderer)
{
    if (IsLocked())
        return -1;
    return AddNode(&renderer, renderer.GetLayer(), renderer.GetWorldAABB());
}

int RendererScene::AddNode(BaseRenderer* renderer, int layer, const AABB& bounds)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Flags.push_back(0);
    return int(m_Nodes.size()) - 1;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= int(m_Nodes.size()))
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[handle].renderer;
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
    if (handle < m_StaticNodeCount)
    {
        m_Flags[handle] = 0;
        m_Nodes[handle].renderer = nullptr;
        return;
    }
    const int last = int(m_Nodes.size()) - 1;
    if (handle != last && m_Nodes[last].renderer != nullptr)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Flags[handle] = m_Flags[last] != 0 ? 1 : 0;
        if (m_Nodes[handle].boundsDirty)
            m_DirtyBounds.push_back(handle);
        m_Nodes[handle].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Flags.pop_back();
}

void RendererScene::ApplyPendingRemovals()
{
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
    if (handle < 0 || handle >= int(m_Nodes.size()) || m_Nodes[handle].boundsDirty)
        return;
    m_Nodes[handle].boundsDirty = 1;
    m_DirtyBounds.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    for (int handle : m_DirtyBounds)
    {
        if (handle >= int(m_Nodes.size()) || !m_Nodes[handle].boundsDirty)
            continue;
        m_Nodes[handle].boundsDirty = 0;
        if (BaseRenderer* renderer = m_Nodes[handle].renderer)
            m_Bounds[handle] = renderer->GetWorldAABB();
    }
    m_DirtyBounds.clear();
}

void RendererScene::OnVisibleNodes(const int* visible, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const int handle = m_StaticNodeCount + visible[i];
        if (handle < int(m_Flags.size()))
            m_Flags[handle] |= kVisibleThisFrame;
    }
    SetLocked(true);
    for (int handle = 0; handle < int(m_Flags.size()); ++handle)
    {
        if (m_Flags[handle] != kVisibleThisFrame || m_Nodes[handle].renderer == nullptr)
            continue;
        m_Nodes[handle].renderer->BecameVisible();
        m_Flags[handle] |= kBecameVisibleSent;
    }
    SetLocked(false);
}

void RendererScene::NotifyInvisible()
{
    for (int handle = 0; handle < int(m_Flags.size()); ++handle)
    {
        if (m_Flags[handle] == kVisibleLastFrame && m_Nodes[handle].renderer != nullptr)
            m_Nodes[handle].renderer->BecameInvisible();
    }
    for (UInt8& flags : m_Flags)
        flags = (flags & kVisibleThisFrame) != 0 ? kVisibleLastFrame : 0;
}

void RendererScene::Clear()
{
    m_PendingRemovals.clear_dealloc();
    m_Nodes.clear_dealloc();
    m_Bounds.clear_dealloc();
    m_Flags.clear_dealloc();
    m_DirtyBounds.clear_dealloc();
    m_StaticNodeCount = 0;
    m_LockCount = 0;
}

/*
 * Steps a selection through the GI renderers of the lightmap settings and draws a debug texture of
 * the selected one's system over the camera's picture. Draw drives the rest: it lets the timer
 * call Cycle, has RefreshTexture bring the texture up to date, then hands it to the drawing
 * helpers. The selection is kept as an instance ID and a system hash, so it is resolved again on
 * each draw.
 */
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <algorithm>

namespace
{
GIDebugVisualization* s_View = nullptr;
}

void CollectGIDebugCandidates(std::vector<GIDebugCandidate>& candidates)
{
    const LightmapSettings* settings = PeekLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (const EnlightenRendererInformation& entry : mapping.GetRenderers())
    {
        // No terrain class exists, so every entry is offered once as it is.
        if (entry.systemId < 0 || size_t(entry.systemId) >= mapping.GetSystems().size())
            continue;
        // The pointer may be null for a renderer that no longer exists; the entry still takes a
        // place in the list, and Cycle checks for it.
        candidates.push_back(GIDebugCandidate{Object::IDToPointer(entry.renderer.GetInstanceID()),
                                              mapping.GetSystems()[size_t(entry.systemId)].inputSystemHash});
    }
}

GIDebugVisualization::~GIDebugVisualization()
{
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
}

void GIDebugVisualization::Cycle(int step)
{
    std::vector<GIDebugCandidate> candidates;
    CollectGIDebugCandidates(candidates);
    const int n = int(candidates.size());
    if (n <= 0)
        return;
    // The remainder lies between -n and n, so one correction either way wraps a valid index: with
    // n = 3, index 2 and step 1 give 3, then 0; index 0 and step -1 give -1, then 2.
    int i = step % n + m_Index;
    if (i >= n)
        i -= n;
    if (i < 0)
        i += n;
    // The old index may come from a longer list: with n = 2, index 7 and step 1 give 8, then 6,
    // which is clamped to 1.
    m_Index = std::clamp(i, 0, n - 1);
    if (candidates[size_t(m_Index)].renderer != nullptr)
    {
        m_Renderer = candidates[size_t(m_Index)].renderer->GetInstanceID();
        m_SystemGuid = candidates[size_t(m_Index)].systemGuid;
    }
}

void GIDebugVisualization::RefreshTexture()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return;
    const Hash128 key = GIDebugTextureKey(*manager, m_SystemGuid, m_Type);
    if (key == m_TextureKey && m_Texture != nullptr)
        return;
    // Cleared before the rebuild, so a failed build leaves no key behind and the next draw tries
    // again.
    m_TextureKey = Hash128();
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
    m_Texture = manager->BuildDebugTexture(m_SystemGuid, m_Type);
    if (m_Texture != nullptr)
        m_TextureKey = key;
}

void GIDebugVisualization::Draw()
{
    if (!IsPlaying() || !IsGIModuleAvailable())
        return;
    if (m_Cycling && !m_Paused)
    {
        const double now = GetRealtimeSeconds();
        // The deadline starts at 0, so the first draw with cycling on switches at once. The next
        // one counts from now, so a long pause costs one step, not several.
        if (now > m_NextSwitchTime)
        {
            m_NextSwitchTime = now + m_Interval;
            Cycle(1);
        }
    }
    if (m_Renderer == 0 || Object::IDToPointer(m_Renderer) == nullptr)
        return;
    RefreshTexture();
    if (m_Texture == nullptr)
        return;
    // The view's filter mode only while it draws; the texture keeps its own.
    const int previous = m_Texture->GetFilterMode();
    m_Texture->SetFilterMode(m_FilterMode);
    Object* renderer = Object::IDToPointer(m_Renderer);
    if (GfxDevice* device = GetGfxDevice())
    {
        if (BaseRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(renderer))
            DrawBoundsBox(meshRenderer->GetWorldAABB());
        // The screen is the target the camera has just drawn into.
        RectInt screen;
        device->GetViewport(screen);
        DrawDebugTextureView(m_Texture, 1, renderer, m_Type, 1.0F, screen.x + screen.width, screen.y + screen.height);
    }
    // Outside the device check, so the texture gets its own mode back even when nothing could be
    // drawn.
    m_Texture->SetFilterMode(previous);
}

bool HasGIDebugVisualization()
{
    return s_View != nullptr;
}

GIDebugVisualization* GetGIDebugVisualization()
{
    return s_View;
}

void CreateGIDebugVisualization()
{
    if (s_View == nullptr)
        s_View = ORVEX_NEW_ALIGNED(GIDebugVisualization, kMemGI, 16)();
}

void DestroyGIDebugVisualization()
{
    if (s_View != nullptr)
        ORVEX_DELETE(s_View, kMemGI);
    s_View = nullptr;
}

/*
 * Owns the single manager instance and the will-render callback, and keeps the ordered canvas list
 * beside a map of renderers waiting to be synced. Renderers collect in their canvas's set through
 * MarkDirty, and SyncDirtyRenderers later drains that set in one go. List and map are independent:
 * a canvas can have a dirty set without being listed. Both hold plain pointers, so a canvas has to
 * be removed, and a renderer unmarked, before it is destroyed.
 */
#include "Runtime/UI/CanvasManager.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

namespace CanvasManagerDetail
{
UI::CanvasManager* s_Manager = nullptr;
UI::WillRenderCanvasesCallback s_WillRender = nullptr;

// Answers false in both directions for canvases it does not rank, which a stable sort treats as
// equal and leaves in their present order. A camera canvas at distance 100 comes before one at 10,
// so the nearer is drawn over it.
bool CanvasDrawsBefore(const UI::Canvas* p, const UI::Canvas* q)
{
    const int mode = p->GetRenderMode();
    if (mode != q->GetRenderMode())
        return false;
    if (mode == UI::Canvas::kScreenSpaceCamera)
        return p->GetPlaneDistance() > q->GetPlaneDistance();
    if (mode == UI::Canvas::kScreenSpaceOverlay)
        return p->GetSortingOrder() < q->GetSortingOrder();
    return false;
}
} // namespace CanvasManagerDetail

namespace UI
{
void SetWillRenderCanvasesCallback(WillRenderCanvasesCallback callback)
{
    CanvasManagerDetail::s_WillRender = callback;
}

void SendWillRenderCanvases()
{
    if (CanvasManagerDetail::s_WillRender != nullptr)
        CanvasManagerDetail::s_WillRender();
}

void CreateCanvasManager()
{
    if (CanvasManagerDetail::s_Manager == nullptr)
        CanvasManagerDetail::s_Manager = ORVEX_NEW(CanvasManager, kMemRenderer)();
}

void DestroyCanvasManager()
{
    ORVEX_DELETE(CanvasManagerDetail::s_Manager, kMemRenderer);
    // The null lets CreateCanvasManager build a new instance later and makes GetCanvasManagerPtr
    // report that there is none.
    CanvasManagerDetail::s_Manager = nullptr;
}

CanvasManager* GetCanvasManagerPtr()
{
    return CanvasManagerDetail::s_Manager;
}

// Dereferences without a check, so it may be called only between creation and destruction;
// GetCanvasManagerPtr suits callers that can run outside that span.
CanvasManager& GetCanvasManager()
{
    return *CanvasManagerDetail::s_Manager;
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end())
        return;
    if (canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
    {
        const int order = canvas->GetSortingOrder();
        for (size_t i = 0; i < m_Canvases.size(); ++i)
        {
            // The strict comparison puts equals in order of arrival: adding order 3 to 1, 3, 3, 5
            // inserts at index 3, just before the 5.
            if (m_Canvases[i]->GetSortingOrder() > order)
            {
                m_Canvases.insert(m_Canvases.begin() + i, &canvas, &canvas + 1);
                return;
            }
        }
    }
    m_Canvases.push_back(canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (found != m_Canvases.end())
        m_Canvases.erase(found, found + 1);
    // Runs even when the canvas was not listed, because MarkDirty may have made a set for it all
    // the same.
    ForgetCanvas(canvas);
}

void CanvasManager::SortCanvases()
{
    // Canvases of different modes are not ordered against each other, which is no strict weak
    // order over the whole list: the canvases of each mode are sorted among the places they hold.
    for (int mode : {int(Canvas::kScreenSpaceOverlay), int(Canvas::kScreenSpaceCamera)})
    {
        // For the list overlay 5, camera, overlay 2, the overlay pass records places 0 and 2,
        // sorts the two overlays and writes them back as overlay 2, camera, overlay 5. The camera
        // canvas never moves.
        dynamic_array<size_t> places(kMemTempAlloc);
        dynamic_array<Canvas*> ofMode(kMemTempAlloc);
        for (size_t i = 0; i < m_Canvases.size(); ++i)
        {
            if (m_Canvases[i]->GetRenderMode() == mode)
            {
                places.push_back(i);
                ofMode.push_back(m_Canvases[i]);
            }
        }
        std::stable_sort(ofMode.begin(), ofMode.end(), &CanvasManagerDetail::CanvasDrawsBefore);
        for (size_t i = 0; i < places.size(); ++i)
            m_Canvases[places[i]] = ofMode[i];
    }
}

int CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    return int(found - m_Canvases.begin());
}

void CanvasManager::MarkDirty(Canvas* canvas, CanvasRenderer* renderer)
{
    // Noted before the checks, so a change on a missing or inactive canvas still counts as a
    // picture change although no renderer is queued.
    NotePictureChange("canvas");
    if (canvas == nullptr || canvas->GetGameObjectPtr() == nullptr || !canvas->GetGameObject().IsActiveInHierarchy())
        return;
    // The first mark creates the canvas's set, and repeated marks of one renderer collapse into a
    // single entry, so it is synced once.
    m_DirtySets[canvas].insert(renderer);
}

void CanvasManager::Unmark(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr)
        return;
    auto found = m_DirtySets.find(canvas);
    if (found != m_DirtySets.end())
        found->second.erase(renderer);
}

bool CanvasManager::IsMarkedDirty(const Canvas* canvas, const CanvasRenderer* renderer) const
{
    auto found = m_DirtySets.find(canvas);
    // The set's key type is a non-const pointer, hence the cast; the renderer is only compared,
    // not modified.
    return found != m_DirtySets.end() && found->second.count(const_cast<CanvasRenderer*>(renderer)) != 0;
}

void CanvasManager::ForgetCanvas(Canvas* canvas)
{
    m_DirtySets.erase(canvas);
}

void CanvasManager::SyncDirtyRenderers(Canvas* canvas)
{
    auto found = m_DirtySets.find(canvas);
    if (found == m_DirtySets.end())
        return;
    // Syncing never marks renderers of this canvas again; the set is taken first all the same.
    std::set<CanvasRenderer*> renderers;
    // After the swap the map's entry stays with an empty set, and the loop walks a local copy that
    // changes to the map cannot disturb.
    renderers.swap(found->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncToInstructions();
}

void CanvasManager::MarkAllHierarchyDirty()
{
    NotePictureChange("canvas");
    for (Canvas* canvas : m_Canvases)
        canvas->MarkHierarchyDirtyRecursive();
}
} // namespace UI

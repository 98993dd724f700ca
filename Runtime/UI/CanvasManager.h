#pragma once
// The one global list of canvases drawn on their own (root canvases and nested canvases that
// override sorting), and per canvas the set of canvas renderers whose changes wait to be synced
// into their instructions. Overlay canvases stand in ascending sorting order of their sorting
// roots; other canvases in the order they were added.
//
//   GetCanvasManager().MarkDirty(canvas, renderer);    // a renderer setter
//   GetCanvasManager().SyncDirtyRenderers(canvas);     // the canvas's per-frame update
//
// Created by the Canvas class's initialisation, destroyed by its cleanup. Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <map>
#include <set>

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    // An overlay canvas goes before the first listed canvas whose sorting root has a greater
    // sorting order (after those with an equal one); any other is appended.
    void AddCanvas(Canvas* canvas);
    // Removes it from the list and drops its dirty set.
    void RemoveCanvas(Canvas* canvas);
    // Stable re-sort: overlays by their sorting roots' order, camera canvases farther first, world
    // canvases and canvases of different modes keep their places relative to each other.
    void SortCanvases();
    // The canvas's index in the list, the list size when absent.
    int GetRenderOrder(const Canvas* canvas) const;
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }

    // Adds the renderer to the canvas's dirty set when the canvas is set and active in the hierarchy.
    void MarkDirty(Canvas* canvas, CanvasRenderer* renderer);
    void Unmark(Canvas* canvas, CanvasRenderer* renderer);
    bool IsMarkedDirty(const Canvas* canvas, const CanvasRenderer* renderer) const;
    void ForgetCanvas(Canvas* canvas);
    // Syncs every renderer of the canvas's set into its instructions, then empties the set.
    void SyncDirtyRenderers(Canvas* canvas);
    // The hierarchy flag of every listed canvas and, recursively, of their nested canvases.
    void MarkAllHierarchyDirty();

private:
    dynamic_array<Canvas*> m_Canvases{kMemRenderer};
    std::map<const Canvas*, std::set<CanvasRenderer*>> m_DirtySets;
};

// The scripts' will-render-canvases event, raised every frame after the late update and before the
// canvases are updated for rendering; the canvas script face installs it. Without one nothing is
// raised.
typedef void (*WillRenderCanvasesCallback)();
void SetWillRenderCanvasesCallback(WillRenderCanvasesCallback callback);
void SendWillRenderCanvases();

void CreateCanvasManager();
void DestroyCanvasManager();
// Null before the Canvas class is initialised.
CanvasManager* GetCanvasManagerPtr();
CanvasManager& GetCanvasManager();
} // namespace UI

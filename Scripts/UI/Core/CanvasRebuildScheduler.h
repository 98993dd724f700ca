#pragma once
// CanvasRebuildScheduler: UI elements whose layout or geometry changed queue themselves here, and
// once per frame, when the canvas module raises its will-render-canvases event, the scheduler runs
// the layout stages over the layout queue (parents before children), lets every clip region push
// its rectangle (ActiveClippers), then runs the graphic stages over the graphic queue. An element
// queued many times in a frame is rebuilt once per stage. Main thread only.
//   CanvasRebuildScheduler::TryQueueGraphicRebuild(graphic);   // rebuilt before this frame renders

#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/UI/EventSystems/IndexedList.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
enum class CanvasRebuildStage : std::int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};

struct ICanvasRebuildTarget : Kestro::Interface
{
    struct Calls
    {
        virtual void Rebuild(CanvasRebuildStage stage) = 0;
        virtual Transform* get_rebuildTransform() = 0;
        virtual void OnLayoutRebuildDone() = 0;
        virtual void OnGraphicRebuildDone() = 0;
        virtual bool IsRebuildTargetDestroyed() = 0;
    };
};

struct IClipRegion : Kestro::Interface
{
    struct Calls
    {
        virtual void ApplyClipping() = 0;
    };
};

struct CanvasRebuildScheduler : Kestro::Object
{
    static constexpr const char kQueuedWhileRebuilding[] =
        "Trying to queue {0} for graphic rebuild while the graphics are being rebuilt. This is not supported.";
    static constexpr const char kRemovedWhileRebuilding[] =
        "Trying to remove {0} from its rebuild queue while the queue is being rebuilt. This is not supported.";

    IndexedList* m_LayoutQueue;
    IndexedList* m_GraphicQueue;
    bool m_RebuildingLayout;
    bool m_RebuildingGraphics;

    static CanvasRebuildScheduler* s_Instance;
    static IndexedList::Comparison s_SortByAncestors;

    // Makes both queues and subscribes to the will-render-canvases event.
    void Ctor();
    static CanvasRebuildScheduler* get_instance();

    static void QueueLayoutRebuild(Kestro::Object* element) { TryQueueLayoutRebuild(element); }
    // False when already queued.
    static bool TryQueueLayoutRebuild(Kestro::Object* element);
    static void QueueGraphicRebuild(Kestro::Object* element) { TryQueueGraphicRebuild(element); }
    // Refused (logged, false) while the graphic stages run; false when already queued.
    static bool TryQueueGraphicRebuild(Kestro::Object* element);
    // Out of both queues, each told it is done; refused (logged) for a queue whose stages run.
    static void DequeueTarget(Kestro::Object* element);
    static bool IsRebuildingLayout() { return get_instance()->m_RebuildingLayout; }
    static bool IsRebuildingGraphics() { return get_instance()->m_RebuildingGraphics; }

    // The frame's work; the will-render-canvases event calls it.
    void RunRebuilds();

private:
    void DropInvalidTargets();
    static bool IsTargetUsable(Kestro::Object* element);
    void RunStage(IndexedList* queue, CanvasRebuildStage stage);
};

struct ActiveClippers : Kestro::Object
{
    IndexedList* m_Clippers;

    static ActiveClippers* s_Instance;

    void Ctor();
    static ActiveClippers* get_instance();
    // Null is ignored; a region is listed once.
    static void Register(Kestro::Object* clipper);
    static void Unregister(Kestro::Object* clipper);
    // ApplyClipping on every region, by position.
    void ClipAll();
};

// The transforms above t up to its root (0 for a root or none).
std::int32_t AncestorCount(Transform* transform);
} // namespace UI
} // namespace OrvexEngine

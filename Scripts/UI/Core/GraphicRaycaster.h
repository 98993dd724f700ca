#pragma once
// GraphicRaycaster: finds the graphics of its canvas under a pointer, deepest first (the one drawn
// last comes first). It sits on the canvas's object; on camera and world canvases 3D colliders in
// front of the canvas can block the hits, and graphics facing away can be skipped.
//   canvasObject->AddComponent<GraphicRaycaster>();   // the event system casts through it

#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/EventSystems/Raycasters.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
enum class BlockerKind : std::int32_t
{
    Nothing = 0,
    Colliders2D = 1,
    Colliders3D = 2,
    AllColliders = 3,
};

struct GraphicRaycaster : EventSystems::RaycasterBase
{
    bool m_IgnoreReversedGraphics = true;
    BlockerKind m_BlockingObjects = BlockerKind::Nothing;
    LayerMask m_BlockingLayers = LayerMask{-1};
    Component* m_Canvas;
    Kestro::ListRef<Graphic*> m_Hits;

    static Kestro::ListRef<Graphic*> s_Scratch;

    bool get_ignoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockerKind get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(BlockerKind value) { m_BlockingObjects = value; }

    void Raycast(EventSystems::PointerEventInfo* pointer, Kestro::ListRef<EventSystems::UIRaycastHit> hits) override;
    Camera* get_eventCamera() override;
    std::int32_t get_sortOrderPriority() override;
    std::int32_t get_renderOrderPriority() override;

    // The canvas's graphics under the point that take raycasts, deepest first, appended to results.
    static void CollectHits(Component* canvas, Camera* eventCamera, Vector2 screenPoint,
                            Kestro::ListRef<Graphic*> results);

private:
    Component* get_canvas();
};
} // namespace UI
} // namespace OrvexEngine

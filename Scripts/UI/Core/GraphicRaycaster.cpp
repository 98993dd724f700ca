/*
 * Turns a pointer position into hits on the graphics of the canvas that sits on the raycaster's
 * own object. Raycast rejects points outside the view, finds how far away the nearest blocking 3D
 * collider is, then lets CollectHits pick and sort candidates from CanvasGraphicRegistry. The
 * survivors of the facing and distance tests are appended to the caller's list, greatest depth
 * first. Canvas and camera are looked up through the getters, and a null camera means that plain
 * screen coordinates are used. The registrations at the end expose the settings to serialization
 * and scripts.
 */
#include "Scripts/UI/Core/GraphicRaycaster.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <limits>

namespace OrvexEngine
{
namespace UI
{
// Shared by all raycasters and used only inside CollectHits, which must leave it empty: a leftover
// graphic would be reported for the next canvas.
Kestro::ListRef<Graphic*> GraphicRaycaster::s_Scratch;

namespace
{
Kestro::InternalCall<std::int32_t()> s_ScreenWidth("OrvexEngine.Screen::get_width()");
Kestro::InternalCall<std::int32_t()> s_ScreenHeight("OrvexEngine.Screen::get_height()");

// The canvas must not be null; callers test get_canvas() first.
bool IsOverlay(Component* canvas)
{
    return Canvas().CanvasRenderModeOf(canvas) == CanvasRenderMode::ScreenSpaceOverlay;
}
} // namespace

Component* GraphicRaycaster::get_canvas()
{
    // The cached canvas is kept while it is alive. Otherwise the nearest one upwards is taken, but
    // only if it is on this same object, so a raycaster placed on a child of a canvas gets null
    // and reports no hits.
    if (!Alive(m_Canvas))
    {
        Kestro::ListRef<Component*> canvases = Kestro::ListRef<Component*>::New();
        Canvas().CanvasesInParents(get_gameObject(), canvases);
        m_Canvas =
            canvases.Count() > 0 && Alive(canvases.GetAt(0)) &&
                    OrvexEngine::Object::CompareBaseObjects(canvases.GetAt(0)->get_gameObject(), get_gameObject())
                ? canvases.GetAt(0)
                : nullptr;
    }
    return m_Canvas;
}

Camera* GraphicRaycaster::get_eventCamera()
{
    Component* canvas = get_canvas();
    if (canvas == nullptr)
        return nullptr;
    const CanvasRenderMode mode = Canvas().CanvasRenderModeOf(canvas);
    Camera* world = Canvas().CanvasWorldCamera(canvas);
    // Null tells callers to work in screen space: an overlay canvas ignores its camera, and a
    // camera canvas without a live one is treated the same way. A world-space canvas falls back to
    // the main camera instead.
    if (mode == CanvasRenderMode::ScreenSpaceOverlay || (mode == CanvasRenderMode::ScreenSpaceCamera && !Alive(world)))
        return nullptr;
    return Alive(world) ? world : Camera::get_main();
}

std::int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Component* canvas = get_canvas();
    // Only overlay canvases compete by sorting order; others, and a missing canvas, report the
    // lowest priority.
    return canvas != nullptr && IsOverlay(canvas) ? Canvas().CanvasSortingOrder(canvas) : kLowestPriority;
}

std::int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Component* canvas = get_canvas();
    return canvas != nullptr && IsOverlay(canvas) ? Canvas().CanvasRenderOrder(canvas) : kLowestPriority;
}

void GraphicRaycaster::CollectHits(Component* canvas, Camera* eventCamera, Vector2 screenPoint,
                                   Kestro::ListRef<Graphic*> results)
{
    // Results are appended, not replaced, so the caller clears its list beforehand.
    if (!s_Scratch)
        s_Scratch = Kestro::ListRef<Graphic*>::New();
    IndexedList* graphics = CanvasGraphicRegistry::GraphicsOf(canvas);
    for (std::int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        Graphic* graphic = graphics->GetAt<Graphic>(i);
        // A depth of -1 means the canvas has not drawn the graphic yet, so there is nothing
        // visible to hit.
        if (graphic->get_depth() == -1 || !graphic->get_receivesRaycasts())
            continue;
        if (!Canvas().RectangleContainsScreenPoint(graphic->get_rectTransform(), screenPoint, eventCamera))
            continue;
        // Asked last, since this consults the filters on the object and those above it.
        if (graphic->AcceptsRaycast(screenPoint, eventCamera))
            s_Scratch.Add(graphic);
    }
    // Deepest first (an insertion sort in place: the lists are short and already nearly in order).
    for (std::int32_t i = 1; i < s_Scratch.Count(); ++i)
    {
        Graphic* graphic = s_Scratch.GetAt(i);
        const std::int32_t depth = graphic->get_depth();
        std::int32_t j = i - 1;
        // The strict comparison keeps graphics of equal depth in registry order. Depths 2, 5, 3
        // become 5, 2, 3 and then 5, 3, 2.
        for (; j >= 0 && s_Scratch.GetAt(j)->get_depth() < depth; --j)
            s_Scratch.SetAt(j + 1, s_Scratch.GetAt(j));
        s_Scratch.SetAt(j + 1, graphic);
    }
    for (std::int32_t i = 0; i < s_Scratch.Count(); ++i)
        results.Add(s_Scratch.GetAt(i));
    s_Scratch.Clear();
}

void GraphicRaycaster::Raycast(EventSystems::PointerEventInfo* pointer,
                               Kestro::ListRef<EventSystems::UIRaycastHit> hits)
{
    Component* canvas = get_canvas();
    if (canvas == nullptr)
        return;
    const Vector2 position = pointer->m_Position;
    Camera* camera = get_eventCamera();
    Vector2 viewport;
    // Both branches give a 0 to 1 position: x = 960 on a screen 1920 wide is 0.5. The edges
    // themselves still count as inside.
    if (camera == nullptr)
        viewport = Vector2{position.x / static_cast<float>(s_ScreenWidth()),
                           position.y / static_cast<float>(s_ScreenHeight())};
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(Vector3{position.x, position.y, 0});
        viewport = Vector2{v.x, v.y};
    }
    if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1)
        return;

    // The largest float stands for "nothing blocks"; a collider hit lowers it.
    float hitDistance = std::numeric_limits<float>::max();
    Ray ray{};
    if (camera != nullptr)
        ray = camera->ScreenPointToRay(Vector3{position.x, position.y, 0});
    const std::int32_t blocking = static_cast<std::int32_t>(m_BlockingObjects);
    // Bit 1 (value 2) selects 3D colliders. Overlay canvases skip the cast, so scene objects never
    // block them.
    if (!IsOverlay(canvas) && blocking != 0 && (blocking & 2) != 0)
    {
        // The cast reaches as far as the camera's clip range is deep: planes at 0.5 and 100 give
        // 99.5.
        const float distance = camera != nullptr ? camera->get_farClipPlane() - camera->get_nearClipPlane() : 100.0F;
        RaycastHit hit{};
        if (Physics::Raycast(ray, hit, distance, m_BlockingLayers.m_Mask))
            hitDistance = hit.m_Distance;
    }
    // 2D colliders (bit 0) would block through a 2D ray cast, but this engine runs no 2D physics
    // world: nothing registers 2D colliders, so that kind blocks nothing.

    if (!m_Hits)
        m_Hits = Kestro::ListRef<Graphic*>::New();
    // The list is reused between calls, and CollectHits only appends, so old hits must go first.
    m_Hits.Clear();
    CollectHits(canvas, camera, position, m_Hits);
    Transform* cameraTransform = camera != nullptr ? camera->get_transform() : nullptr;
    for (std::int32_t i = 0; i < m_Hits.Count(); ++i)
    {
        Graphic* graphic = m_Hits.GetAt(i);
        Transform* transform = graphic->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 facing = Quaternion::op_Multiply(transform->get_rotation(), Vector3{0, 0, 1});
            const Vector3 view = cameraTransform != nullptr
                                     ? Quaternion::op_Multiply(cameraTransform->get_rotation(), Vector3{0, 0, 1})
                                     : Vector3{0, 0, 1};
            // Compares the forward axes of graphic and view. A graphic turned 180 degrees about Y
            // gives -1 and is dropped, as is one seen exactly edge-on (0). Without a camera the
            // view is taken as +Z.
            if (Vector3::Dot(view, facing) <= 0)
                continue;
        }
        // Stays 0 for overlay canvases and when there is no camera.
        float distance = 0;
        if (camera != nullptr && !IsOverlay(canvas))
        {
            const Vector3 forward = transform->get_forward();
            const Vector3 p = transform->get_position();
            const Vector3 offset{p.x - ray.m_Origin.x, p.y - ray.m_Origin.y, p.z - ray.m_Origin.z};
            // Where the ray meets the graphic's plane, in units of the ray direction. With forward
            // (0, 0, 1), the plane 10 ahead and a direction whose z is 0.8, the distance is 10 /
            // 0.8 = 12.5. Negative means behind the ray's origin.
            distance = Vector3::Dot(forward, offset) / Vector3::Dot(forward, ray.m_Direction);
            if (distance < 0)
                continue;
        }
        // Written as a negation so that NaN or infinity, from a ray parallel to the plane, is
        // rejected too. A graphic exactly at the collider's distance counts as blocked.
        if (!(distance < hitDistance))
            continue;
        EventSystems::UIRaycastHit result{};
        result.m_HitObject = graphic->get_gameObject();
        result.m_Raycaster = this;
        result.m_Distance = distance;
        // The index continues from whatever the list already holds, so hits added earlier by
        // others keep lower numbers.
        result.m_Index = static_cast<float>(hits.Count());
        result.m_Depth = graphic->get_depth();
        result.m_SortingLayer = Canvas().CanvasSortingLayerID(canvas);
        result.m_SortingOrder = Canvas().CanvasSortingOrder(canvas);
        result.m_ScreenPosition = position;
        hits.Add(result);
    }
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::BlockerKind, void, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace,
             "BlockerKind")
{
    using OrvexEngine::UI::BlockerKind;
    c.Value("Nothing", BlockerKind::Nothing);
    c.Value("Colliders2D", BlockerKind::Colliders2D);
    c.Value("Colliders3D", BlockerKind::Colliders3D);
    c.Value("AllColliders", BlockerKind::AllColliders);
}

KESTRO_CLASS(OrvexEngine::UI::GraphicRaycaster, OrvexEngine::EventSystems::RaycasterBase,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, "GraphicRaycaster")
{
    // Static because its address is handed to the attribute and must outlive this function.
    static const OrvexEngine::ComponentMenuPath s_Menu{"Event/Graphic Raycaster", 0};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::GraphicRaycaster;
    using namespace OrvexEngine;
    // The former name lets data saved under "ignoreReversedGraphics" still load into this field;
    // renaming the field again needs the same care.
    c.Field("m_IgnoreReversedGraphics", &GraphicRaycaster::m_IgnoreReversedGraphics, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<SerializeField*>())
        .AddAttribute(Kestro::ClassOf<Serialization::FormerlySerializedAsAttribute*>(), "ignoreReversedGraphics");
    c.Field("m_BlockingObjects", &GraphicRaycaster::m_BlockingObjects, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<SerializeField*>())
        .AddAttribute(Kestro::ClassOf<Serialization::FormerlySerializedAsAttribute*>(), "blockingObjects");
    c.Field("m_BlockingLayers", &GraphicRaycaster::m_BlockingLayers, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<SerializeField*>());
    // Run-time state, registered without SerializeField, unlike the three settings above.
    c.Field("m_Canvas", &GraphicRaycaster::m_Canvas, Kestro::kFieldPrivate);
    c.Field("m_Hits", &GraphicRaycaster::m_Hits, Kestro::kFieldPrivate);
    c.StaticField("s_Scratch", &GraphicRaycaster::s_Scratch, Kestro::kFieldPrivate);
    c.Method<&GraphicRaycaster::get_ignoreReversedGraphics>("get_ignoreReversedGraphics");
    c.Method<&GraphicRaycaster::set_ignoreReversedGraphics>("set_ignoreReversedGraphics");
    c.Method<&GraphicRaycaster::get_blockingObjects>("get_blockingObjects");
    c.Method<&GraphicRaycaster::set_blockingObjects>("set_blockingObjects");
}

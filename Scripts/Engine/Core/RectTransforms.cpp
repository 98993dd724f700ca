/*
 * Implements the script classes RectTransform and RectTransformUtility. Stored properties go
 * through internal calls to the native transform, and everything else is computed here from those
 * properties: corners, edge insets, sizes, hits of screen points and layout flips. Compound
 * setters read the properties, work out new values and write them back one at a time, so the order
 * of reads and writes matters in several of them. Two-axis code goes through OnAxis, where 0 is x
 * and 1 is y. The class blocks at the end publish the methods under their managed names.
 */
#include "Scripts/Engine/Core/RectTransforms.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/Logging.h"

namespace OrvexEngine
{
// The handlers of a static event, shared by all RectTransforms; empty until the first one is
// added.
RectTransform::DrivenPropertiesHandler RectTransform::reapplyDrivenProperties;
Kestro::ArrayRef<Vector3> RectTransformUtility::s_Corners;

namespace
{
// The internal calls of the five vector properties, by the property's name.
#define ORVEX_RECT_TRANSFORM_VECTOR_CALLS(name)                                         \
    void RectTransform::INTERNAL_get_##name(RectTransform* self, Vector2& value)        \
    {                                                                                   \
        static Kestro::InternalCall<void(Kestro::Object*, Vector2f*)> s_Call(           \
            "OrvexEngine.RectTransform::INTERNAL_get_" #name "(OrvexEngine.Vector2&)"); \
        s_Call(self, reinterpret_cast<Vector2f*>(&value));                              \
    }                                                                                   \
    void RectTransform::INTERNAL_set_##name(RectTransform* self, Vector2& value)        \
    {                                                                                   \
        static Kestro::InternalCall<void(Kestro::Object*, const Vector2f*)> s_Call(     \
            "OrvexEngine.RectTransform::INTERNAL_set_" #name "(OrvexEngine.Vector2&)"); \
        s_Call(self, reinterpret_cast<const Vector2f*>(&value));                        \
    }                                                                                   \
    Vector2 RectTransform::get_##name()                                                 \
    {                                                                                   \
        Vector2 value{};                                                                \
        INTERNAL_get_##name(this, value);                                               \
        return value;                                                                   \
    }                                                                                   \
    void RectTransform::set_##name(Vector2 value)                                       \
    {                                                                                   \
        INTERNAL_set_##name(this, value);                                               \
    }
} // namespace

// Each line yields four methods: the two internal calls and the public getter and setter on top of
// them. The casts rely on Vector2 and Vector2f having the same layout. The setter passes on its
// own by-value copy, so the caller's vector is not exposed to the call.
ORVEX_RECT_TRANSFORM_VECTOR_CALLS(anchorMin)
ORVEX_RECT_TRANSFORM_VECTOR_CALLS(anchorMax)
ORVEX_RECT_TRANSFORM_VECTOR_CALLS(anchoredPosition)
ORVEX_RECT_TRANSFORM_VECTOR_CALLS(sizeDelta)
ORVEX_RECT_TRANSFORM_VECTOR_CALLS(pivot)
#undef ORVEX_RECT_TRANSFORM_VECTOR_CALLS

void RectTransform::INTERNAL_get_rect(RectTransform* self, Rect& value)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rectf*)> s_Call(
        "OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)");
    // The cast treats the script's Rect as the native Rectf, so the two must keep the same fields
    // in the same order.
    s_Call(self, reinterpret_cast<Rectf*>(&value));
}

Rect RectTransform::get_rect()
{
    Rect value{};
    INTERNAL_get_rect(this, value);
    return value;
}

namespace
{
// Multiplies component by component, which scales a size by a pivot separately on each axis; it is
// not a dot product.
Vector2 Multiply(Vector2 a, Vector2 b)
{
    return Vector2{a.x * b.x, a.y * b.y};
}

// Returns a reference into the caller's vector, so the result can be assigned to as well as read.
// Any axis other than 0 means y.
float& OnAxis(Vector2& vector, std::int32_t axis)
{
    return axis == 0 ? vector.x : vector.y;
}
} // namespace

// Moves the lower-left corner and keeps the upper-right one in place. On one axis, take position
// 0, size 100 and pivot 0.5, so the corners are at -50 and 50. Setting -30 gives an offset of 20,
// a size of 80 and a position of 10: the corners are now -30 and 50.
void RectTransform::set_offsetMin(Vector2 value)
{
    const Vector2 pivot = get_pivot();
    // The current corner is the position minus size times pivot. It has to be worked out before
    // the size is changed below, because it depends on the old size.
    const Vector2 offset = value - (get_anchoredPosition() - Multiply(get_sizeDelta(), pivot));
    set_sizeDelta(get_sizeDelta() - offset);
    set_anchoredPosition(get_anchoredPosition() + Multiply(offset, Vector2{1.0F - pivot.x, 1.0F - pivot.y}));
}

// The counterpart of set_offsetMin: the upper-right corner moves and the lower-left one stays.
// From position 0, size 100 and pivot 0.5, setting 70 gives an offset of 20, a size of 120 and a
// position of 10, so the corners are -50 and 70.
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 pivot = get_pivot();
    const Vector2 offset =
        value - (get_anchoredPosition() + Multiply(get_sizeDelta(), Vector2{1.0F - pivot.x, 1.0F - pivot.y}));
    set_sizeDelta(get_sizeDelta() + offset);
    set_anchoredPosition(get_anchoredPosition() + Multiply(offset, pivot));
}

void RectTransform::GetLocalCorners(Kestro::ArrayRef<Vector3> corners)
{
    // A longer array is accepted and its extra elements stay as they are. A null or short one is
    // logged and left untouched, with no exception raised.
    if (!corners || corners.Length() < 4)
    {
        Debug::LogError(Kestro::String::New("Calling GetLocalCorners with an array that is null or has less than 4 "
                                            "elements."));
        return;
    }
    const Rect r = get_rect();
    // The order is bottom left, top left, top right, bottom right. A rectangle from (-50, -20)
    // with width 100 and height 40 gives (-50, -20), (-50, 20), (50, 20) and (50, -20), each with
    // z = 0.
    corners.SetAt(0, Vector3{r.m_XMin, r.m_YMin, 0.0F});
    corners.SetAt(1, Vector3{r.m_XMin, r.m_YMin + r.m_Height, 0.0F});
    corners.SetAt(2, Vector3{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0.0F});
    corners.SetAt(3, Vector3{r.m_XMin + r.m_Width, r.m_YMin, 0.0F});
}

void RectTransform::GetWorldCorners(Kestro::ArrayRef<Vector3> corners)
{
    // Checked here as well, because GetLocalCorners returns nothing that would tell of a refusal
    // and the loop below would go on to index the array.
    if (!corners || corners.Length() < 4)
    {
        Debug::LogError(Kestro::String::New("Calling GetWorldCorners with an array that is null or has less than 4 "
                                            "elements."));
        return;
    }
    // The caller's array doubles as working space: it first holds the local corners, and then each
    // one is replaced by its world position.
    GetLocalCorners(corners);
    for (std::int32_t i = 0; i < 4; ++i)
        corners.SetAt(i, TransformPoint(corners.GetAt(i)));
}

// Pins both anchors to one parent edge and places the rectangle at a distance from it. For the
// right edge with inset 10, size 100 and pivot 0.5, the position is -10 - 50 = -60, so it spans
// -110 to -10 from that edge. For the left edge the position is 10 + 50 = 60 and the span 10 to
// 110.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const std::int32_t axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    // Top and right lie at the far end of their axis, which is anchor 1; left and bottom lie at 0.
    const float anchor = end ? 1.0F : 0.0F;

    Vector2 value = get_anchorMin();
    // Only the chosen axis is replaced. The other component is written back as it was read, here
    // and in the steps that follow.
    OnAxis(value, axis) = anchor;
    set_anchorMin(value);
    value = get_anchorMax();
    OnAxis(value, axis) = anchor;
    set_anchorMax(value);
    value = get_sizeDelta();
    // With both anchors at the same place they span nothing, so sizeDelta is the size itself.
    OnAxis(value, axis) = size;
    set_sizeDelta(value);
    value = get_anchoredPosition();
    Vector2 pivot = get_pivot();
    const float pivotOnAxis = OnAxis(pivot, axis);
    // An inset from the far edge counts backwards, hence the minus signs. The pivot term is there
    // because the position describes the pivot, not an edge of the rectangle.
    OnAxis(value, axis) = end ? -inset - size * (1.0F - pivotOnAxis) : inset + size * pivotOnAxis;
    set_anchoredPosition(value);
}

// Reaches a given size without moving the anchors, by setting sizeDelta to what the anchors' span
// leaves over. In a parent 400 wide with anchors at 0.25 and 0.75 the span is 200, so a size of
// 300 needs a sizeDelta of 100. Asking for 150 gives -50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    // The cast relies on Horizontal being 0, since OnAxis takes 0 for x and the rest for y.
    const std::int32_t index = static_cast<std::int32_t>(axis);
    Vector2 parent = GetParentSize();
    Vector2 anchorMax = get_anchorMax();
    Vector2 anchorMin = get_anchorMin();
    Vector2 sizeDelta = get_sizeDelta();
    OnAxis(sizeDelta, index) = size - OnAxis(parent, index) * (OnAxis(anchorMax, index) - OnAxis(anchorMin, index));
    set_sizeDelta(sizeDelta);
}

// Gives zero when there is no usable rect parent. SetSizeWithCurrentAnchors then gets a span of
// zero, and sizeDelta becomes the requested size whatever the anchors are.
Vector2 RectTransform::GetParentSize()
{
    Transform* parent = get_parent();
    // The null test must come first, because the class check already dereferences the parent. The
    // class check guards the downcast below, and op_Implicit turns away a wrapper whose native
    // object is destroyed.
    if (parent == nullptr || !parent->GetClass()->IsSubclassOf(Kestro::ClassOf<RectTransform*>()) ||
        !OrvexEngine::Object::op_Implicit(parent))
        return Vector2{0.0F, 0.0F};
    const Rect rect = static_cast<RectTransform*>(parent)->get_rect();
    return Vector2{rect.m_Width, rect.m_Height};
}

void RectTransform::add_reapplyDrivenProperties(DrivenPropertiesHandler handler)
{
    // Combine returns a new delegate and does not change the old one, so the result has to be
    // stored back.
    reapplyDrivenProperties = DrivenPropertiesHandler::Combine(reapplyDrivenProperties, handler);
}

void RectTransform::remove_reapplyDrivenProperties(DrivenPropertiesHandler handler)
{
    // As with Combine, the result is a separate delegate; without the assignment the handler would
    // stay registered.
    reapplyDrivenProperties = DrivenPropertiesHandler::Remove(reapplyDrivenProperties, handler);
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // The field is read once, so the test and the call see the same handlers even if one of them
    // changes the event while it runs.
    const DrivenPropertiesHandler handler = reapplyDrivenProperties;
    if (handler)
        handler(driven);
}

bool RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint,
                                                                      Camera* camera)
{
    // The text is the managed signature, with & marking the by-reference point, and it has to
    // agree with the managed declaration.
    static Kestro::InternalCall<bool(Kestro::Object*, Vector2&, Kestro::Object*)> s_Call(
        "OrvexEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(OrvexEngine.RectTransform,"
        "OrvexEngine.Vector2&,OrvexEngine.Camera)");
    return s_Call(rect, screenPoint, camera);
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform,
                                                          Behaviour* canvas, Vector2& value)
{
    // The canvas is typed as Behaviour in C++, but the signature names OrvexEngine.Canvas, because
    // that is the managed parameter type.
    static Kestro::InternalCall<void(Vector2&, Kestro::Object*, Kestro::Object*, Vector2&)> s_Call(
        "OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(OrvexEngine.Vector2&,OrvexEngine.Transform,"
        "OrvexEngine.Canvas,OrvexEngine.Vector2&)");
    s_Call(point, elementTransform, canvas, value);
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(RectTransform* rectTransform, Behaviour* canvas, Rect& value)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Rect&)> s_Call(
        "OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(OrvexEngine.RectTransform,OrvexEngine.Canvas,"
        "OrvexEngine.Rect&)");
    s_Call(rectTransform, canvas, value);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera)
{
    // The point is a by-value parameter, so the reference passed on refers to this method's copy
    // and not to the caller's vector.
    return INTERNAL_CALL_RectangleContainsScreenPoint(rect, screenPoint, camera);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Behaviour* canvas)
{
    // Starts at zero, so the result is defined even if the internal call writes nothing;
    // PixelAdjustRect does the same.
    Vector2 value{};
    INTERNAL_CALL_PixelAdjustPoint(point, elementTransform, canvas, value);
    return value;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Behaviour* canvas)
{
    Rect value{};
    INTERNAL_CALL_PixelAdjustRect(rectTransform, canvas, value);
    return value;
}

Ray RectTransformUtility::ScreenPointToRay(Camera* camera, Vector2 screenPoint)
{
    // A destroyed camera counts as no camera, not just a null one, and takes the fallback below.
    if (OrvexEngine::Object::op_Implicit(camera))
        return camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0F});
    Ray ray{};
    // Without a camera, screen coordinates are used directly as world x and y. The point (320,
    // 240) gives a ray from (320, 240, -100) along +z, which reaches the plane z = 0 after 100
    // units.
    ray.Ctor(Vector3{screenPoint.x, screenPoint.y, -100.0F}, Vector3{0.0F, 0.0F, 1.0F});
    return ray;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                              Vector3& worldPoint)
{
    // Cleared first, so the caller finds zero and no leftover value when the method returns false.
    worldPoint = Vector3{0.0F, 0.0F, 0.0F};
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    // Calling a member function on a null pointer in C++ raises nothing by itself, so the
    // exception a script expects is raised by hand. The ray is built beforehand, so an error from
    // the camera comes first.
    if (rect == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    Plane plane{};
    // The rectangle's plane passes through its position, and its normal is the local backward axis
    // turned by the world rotation. For an unrotated rectangle that is (0, 0, -1), facing the ray
    // made without a camera.
    plane.Ctor(rect->get_rotation() * Vector3{0.0F, 0.0F, -1.0F}, rect->get_position());
    float distance = 0.0F;
    if (!plane.Raycast(ray, distance))
        return false;
    // For an unrotated rectangle at z = 0 and the camera-less ray at (320, 240), the distance is
    // 100 and the point is (320, 240, 0). The test is against the endless plane, so a hit may lie
    // outside the rectangle's edges.
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                              Vector2& localPoint)
{
    localPoint = Vector2{0.0F, 0.0F};
    Vector3 worldPoint{};
    // A miss leaves localPoint at the zero set above.
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, worldPoint))
        return false;
    const Vector3 local = rect->InverseTransformPoint(worldPoint);
    // The point lies in the rectangle's own plane, so its local z is zero apart from rounding and
    // can be dropped. With an unrotated, unscaled rectangle at (300, 200, 0), the world point
    // (320, 240, 0) becomes (20, 40).
    localPoint = Vector2{local.x, local.y};
    return true;
}

namespace
{
// The live rect-transform children, in child order.
template<typename Visit>
void ForEachRectChild(RectTransform* rect, Visit visit)
{
    // The count is taken once, so the visitor must not add or remove children: GetChild raises for
    // an index past the end.
    const std::int32_t count = rect->get_childCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Transform* child = rect->GetChild(i);
        // Destroyed children and plain transforms are passed over. The liveness test runs first,
        // so GetClass is not called on a null child.
        if (OrvexEngine::Object::op_Implicit(child) &&
            child->GetClass()->IsSubclassOf(Kestro::ClassOf<RectTransform*>()))
            visit(static_cast<RectTransform*>(child));
    }
}
} // namespace

// Mirrors the layout along one axis by reflecting the pivot, the position and the anchors; the
// size stays the same. With keepPositioning only the pivot of this rectangle is reflected.
void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, std::int32_t axis, bool keepPositioning,
                                            bool recursive)
{
    if (!OrvexEngine::Object::op_Implicit(rect))
        return;
    // Children are handled before their parent, and always with keepPositioning off and recursion
    // on. The caller's keepPositioning therefore applies to the topmost rectangle alone.
    if (recursive)
        ForEachRectChild(rect, [axis](RectTransform* child) { FlipLayoutOnAxis(child, axis, false, true); });

    Vector2 pivot = rect->get_pivot();
    // A pivot of 0.2 becomes 0.8, and 0.5 stays where it is.
    OnAxis(pivot, axis) = 1.0F - OnAxis(pivot, axis);
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 anchoredPosition = rect->get_anchoredPosition();
    OnAxis(anchoredPosition, axis) = -OnAxis(anchoredPosition, axis);
    rect->set_anchoredPosition(anchoredPosition);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Saved because the next line overwrites the minimum while the new maximum still needs the old
    // one.
    const float oldMin = OnAxis(anchorMin, axis);
    // Mirroring swaps the roles of the two anchors: 0.1 and 0.4 become 0.6 and 0.9. Reflecting
    // each one in place would give 0.9 and 0.6, with the minimum above the maximum.
    OnAxis(anchorMin, axis) = 1.0F - OnAxis(anchorMax, axis);
    OnAxis(anchorMax, axis) = 1.0F - oldMin;
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

// Exchanges the horizontal and vertical layout, so a sizeDelta of (200, 50) becomes (50, 200).
// Unlike FlipLayoutOnAxis, it changes the size as well as the pivot even when keepPositioning is
// set.
void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!OrvexEngine::Object::op_Implicit(rect))
        return;
    // As in FlipLayoutOnAxis, children are flipped completely, whatever keepPositioning says for
    // this rectangle.
    if (recursive)
        ForEachRectChild(rect, [](RectTransform* child) { FlipLayoutAxes(child, false, true); });

    rect->set_pivot(GetTransposed(rect->get_pivot()));
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::RectTransform::Edge, void, "OrvexEngine.dll", "OrvexEngine", "Edge")
{
    using Edge = OrvexEngine::RectTransform::Edge;
    // Both enums are declared as nested types of RectTransform, so scripts reach them through that
    // class.
    c.NestedIn<OrvexEngine::RectTransform>();
    c.Value("Left", Edge::Left);
    c.Value("Right", Edge::Right);
    c.Value("Top", Edge::Top);
    c.Value("Bottom", Edge::Bottom);
}

KESTRO_CLASS(OrvexEngine::RectTransform::Axis, void, "OrvexEngine.dll", "OrvexEngine", "Axis")
{
    using Axis = OrvexEngine::RectTransform::Axis;
    c.NestedIn<OrvexEngine::RectTransform>();
    // SetSizeWithCurrentAnchors casts these values straight to an axis index, so their numbers
    // matter and not only their names.
    c.Value("Horizontal", Axis::Horizontal);
    c.Value("Vertical", Axis::Vertical);
}

KESTRO_CLASS(OrvexEngine::RectTransform, OrvexEngine::Transform, "OrvexEngine.dll", "OrvexEngine", "RectTransform")
{
    using OrvexEngine::RectTransform;
    // Flags for methods that exist in the managed class but are not open to other classes: the
    // internal calls and the helpers.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Registered by address, so the managed field and the C++ code above share one variable.
    c.StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties, Kestro::kFieldPrivate);
    c.Method<&RectTransform::get_rect>("get_rect");
    c.Method<&RectTransform::get_anchorMin>("get_anchorMin");
    c.Method<&RectTransform::set_anchorMin>("set_anchorMin");
    c.Method<&RectTransform::get_anchorMax>("get_anchorMax");
    c.Method<&RectTransform::set_anchorMax>("set_anchorMax");
    c.Method<&RectTransform::get_anchoredPosition>("get_anchoredPosition");
    c.Method<&RectTransform::set_anchoredPosition>("set_anchoredPosition");
    c.Method<&RectTransform::get_sizeDelta>("get_sizeDelta");
    c.Method<&RectTransform::set_sizeDelta>("set_sizeDelta");
    c.Method<&RectTransform::get_pivot>("get_pivot");
    c.Method<&RectTransform::set_pivot>("set_pivot");
    c.Method<&RectTransform::set_offsetMin>("set_offsetMin");
    c.Method<&RectTransform::set_offsetMax>("set_offsetMax");
    c.Method<&RectTransform::GetLocalCorners>("GetLocalCorners");
    c.Method<&RectTransform::GetWorldCorners>("GetWorldCorners");
    c.Method<&RectTransform::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge");
    c.Method<&RectTransform::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors");
    c.Method<&RectTransform::GetParentSize>("GetParentSize", kPrivate);
    c.Method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties");
    c.Method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties");
    c.Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties", kPrivate);
    c.Method<&RectTransform::INTERNAL_get_rect>("INTERNAL_get_rect", kPrivate);
    c.Method<&RectTransform::INTERNAL_get_anchorMin>("INTERNAL_get_anchorMin", kPrivate);
    c.Method<&RectTransform::INTERNAL_set_anchorMin>("INTERNAL_set_anchorMin", kPrivate);
    c.Method<&RectTransform::INTERNAL_get_anchorMax>("INTERNAL_get_anchorMax", kPrivate);
    c.Method<&RectTransform::INTERNAL_set_anchorMax>("INTERNAL_set_anchorMax", kPrivate);
    c.Method<&RectTransform::INTERNAL_get_anchoredPosition>("INTERNAL_get_anchoredPosition", kPrivate);
    c.Method<&RectTransform::INTERNAL_set_anchoredPosition>("INTERNAL_set_anchoredPosition", kPrivate);
    c.Method<&RectTransform::INTERNAL_get_sizeDelta>("INTERNAL_get_sizeDelta", kPrivate);
    c.Method<&RectTransform::INTERNAL_set_sizeDelta>("INTERNAL_set_sizeDelta", kPrivate);
    c.Method<&RectTransform::INTERNAL_get_pivot>("INTERNAL_get_pivot", kPrivate);
    c.Method<&RectTransform::INTERNAL_set_pivot>("INTERNAL_set_pivot", kPrivate);
}

KESTRO_CLASS(OrvexEngine::RectTransformUtility, Kestro::Object, "OrvexEngine.dll", "OrvexEngine",
             "RectTransformUtility")
{
    using OrvexEngine::RectTransformUtility;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Abstract and sealed together are how the runtime's metadata expresses a static class: it can
    // be neither instantiated nor derived from.
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("s_Corners", &RectTransformUtility::s_Corners, Kestro::kFieldPrivate);
    // The two overloads share one managed name and are told apart by their parameters. In C++ they
    // have different names, which keeps each member pointer given as a template argument
    // unambiguous.
    c.Method<&RectTransformUtility::RectangleContainsScreenPointWithoutCamera>("RectangleContainsScreenPoint");
    c.Method<&RectTransformUtility::RectangleContainsScreenPoint>("RectangleContainsScreenPoint");
    c.Method<&RectTransformUtility::PixelAdjustPoint>("PixelAdjustPoint");
    c.Method<&RectTransformUtility::PixelAdjustRect>("PixelAdjustRect");
    c.Method<&RectTransformUtility::ScreenPointToRay>("ScreenPointToRay");
    c.Method<&RectTransformUtility::ScreenPointToWorldPointInRectangle>("ScreenPointToWorldPointInRectangle");
    c.Method<&RectTransformUtility::ScreenPointToLocalPointInRectangle>("ScreenPointToLocalPointInRectangle");
    c.Method<&RectTransformUtility::FlipLayoutOnAxis>("FlipLayoutOnAxis");
    c.Method<&RectTransformUtility::FlipLayoutAxes>("FlipLayoutAxes");
    c.Method<&RectTransformUtility::GetTransposed>("GetTransposed", kPrivate);
    c.Method<&RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint>(
        "INTERNAL_CALL_RectangleContainsScreenPoint", kPrivate);
    c.Method<&RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint>("INTERNAL_CALL_PixelAdjustPoint", kPrivate);
    c.Method<&RectTransformUtility::INTERNAL_CALL_PixelAdjustRect>("INTERNAL_CALL_PixelAdjustRect", kPrivate);
}

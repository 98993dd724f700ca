#pragma once
// The script face of the UI's rect transform: anchors, anchored position, size delta and pivot
// (each set is one internal call, so the engine sees the values one by one), the rect and its
// corners, and the layout helpers built on them. RectTransformUtility turns screen points into
// points on a rect and flips layouts.
//   rect->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 100);
//   rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 200);
//   RectTransformUtility::FlipLayoutOnAxis(rect, 0, false, true);

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"

namespace OrvexEngine
{
struct RectTransform : Transform
{
    enum class Edge : std::int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : std::int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    // Layout code that drives some of a rect transform's values applies them again when called.
    typedef Kestro::DelegateRef<void(RectTransform*)> DrivenPropertiesHandler;
    static DrivenPropertiesHandler reapplyDrivenProperties;

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    // The lower-left corner relative to the anchors, and the upper-right one: setting either moves
    // that corner and keeps the other.
    void set_offsetMin(Vector2 value);
    void set_offsetMax(Vector2 value);
    // Lower-left, upper-left, upper-right, lower-right, z 0, into the first four elements; a null or
    // shorter array logs an error and is left alone.
    void GetLocalCorners(Kestro::ArrayRef<Vector3> corners);
    // The same corners in world space.
    void GetWorldCorners(Kestro::ArrayRef<Vector3> corners);
    // Anchors both ends to the edge and places the rect inset from it with the size on that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // The size on the axis with the anchors as they are, from the parent's size.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // The parent's rect size when the parent is a live rect transform, else (0, 0).
    Vector2 GetParentSize();

    // Combines the handler into reapplyDrivenProperties, or takes the last equal one out (the same
    // delegate, or one of the same function and target).
    static void add_reapplyDrivenProperties(DrivenPropertiesHandler handler);
    static void remove_reapplyDrivenProperties(DrivenPropertiesHandler handler);
    // The engine's call after a rect transform loaded: every handler, in the order added.
    static void SendReapplyDrivenProperties(RectTransform* driven);

    static void INTERNAL_get_rect(RectTransform* self, Rect& value);
    static void INTERNAL_get_anchorMin(RectTransform* self, Vector2& value);
    static void INTERNAL_set_anchorMin(RectTransform* self, Vector2& value);
    static void INTERNAL_get_anchorMax(RectTransform* self, Vector2& value);
    static void INTERNAL_set_anchorMax(RectTransform* self, Vector2& value);
    static void INTERNAL_get_anchoredPosition(RectTransform* self, Vector2& value);
    static void INTERNAL_set_anchoredPosition(RectTransform* self, Vector2& value);
    static void INTERNAL_get_sizeDelta(RectTransform* self, Vector2& value);
    static void INTERNAL_set_sizeDelta(RectTransform* self, Vector2& value);
    static void INTERNAL_get_pivot(RectTransform* self, Vector2& value);
    static void INTERNAL_set_pivot(RectTransform* self, Vector2& value);
};

struct RectTransformUtility : Kestro::Object
{
    static Kestro::ArrayRef<Vector3> s_Corners;

    // Whether the screen point falls in the rect seen through the camera (the canvas module's call).
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera);
    // Without a camera: the overlay's screen space.
    static bool RectangleContainsScreenPointWithoutCamera(RectTransform* rect, Vector2 screenPoint)
    {
        return RectangleContainsScreenPoint(rect, screenPoint, nullptr);
    }
    // The point and the rect snapped to the canvas's pixel grid (the canvas module's calls; the
    // canvas is taken as the behaviour it is).
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Behaviour* canvas);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Behaviour* canvas);

    // The camera's ray through the point; without a live camera one from (x, y, -100) along +z.
    static Ray ScreenPointToRay(Camera* camera, Vector2 screenPoint);
    // Where the ray through the point meets the rect's plane; false and (0, 0, 0) when it does not.
    // A null rect raises System.NullReferenceException.
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                   Vector3& worldPoint);
    // That point in the rect's local x and y; false and (0, 0) when the ray misses.
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                   Vector2& localPoint);
    // Mirrors the pivot on the axis, and unless keepPositioning the anchored position and anchors;
    // children first when recursive. Nothing for a null or dead rect.
    static void FlipLayoutOnAxis(RectTransform* rect, std::int32_t axis, bool keepPositioning, bool recursive);
    // Swaps x and y of the pivot and size delta, and unless keepPositioning of the anchored
    // position and anchors; children first when recursive.
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return Vector2{input.y, input.x}; }

    static bool INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint, Camera* camera);
    static void INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform, Behaviour* canvas,
                                               Vector2& value);
    static void INTERNAL_CALL_PixelAdjustRect(RectTransform* rectTransform, Behaviour* canvas, Rect& value);
};
} // namespace OrvexEngine

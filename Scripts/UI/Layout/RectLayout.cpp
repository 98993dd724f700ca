/*
 * Forwards single reads and writes to the rect transform and builds the two placement helpers on
 * top of them. Both helpers read a whole vector, change one axis through a reference into it and
 * write the vector back, so the other axis keeps its value. The rect itself is dereferenced
 * without a null check, so callers pass a live one.
 */
#include "Scripts/UI/Layout/RectLayout.h"

#include "Scripts/Engine/Core/RectTransforms.h"

#include <cmath>

namespace OrvexEngine
{
namespace UI
{
namespace RectLayout
{
namespace
{
float& Component(Vector2& value, std::int32_t axis)
{
    return axis == 0 ? value.x : value.y;
}
} // namespace

RectTransform* AsRect(Transform* transform)
{
    // The class is tested before the cast because static_cast checks nothing at run time; a plain
    // transform gives null, not a wrongly typed pointer.
    if (transform == nullptr || !transform->GetClass()->IsSubclassOf(Kestro::ClassOf<RectTransform*>()))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

bool IsDead(Kestro::Object* rect)
{
    return rect == nullptr || !OrvexEngine::Object::op_Implicit(static_cast<OrvexEngine::Object*>(rect));
}

Rect GetRect(RectTransform* rect)
{
    return rect->get_rect();
}

Vector2 GetAnchorMin(RectTransform* rect)
{
    return rect->get_anchorMin();
}
void SetAnchorMin(RectTransform* rect, Vector2 value)
{
    rect->set_anchorMin(value);
}
Vector2 GetAnchorMax(RectTransform* rect)
{
    return rect->get_anchorMax();
}
void SetAnchorMax(RectTransform* rect, Vector2 value)
{
    rect->set_anchorMax(value);
}
Vector2 GetAnchoredPosition(RectTransform* rect)
{
    return rect->get_anchoredPosition();
}
void SetAnchoredPosition(RectTransform* rect, Vector2 value)
{
    rect->set_anchoredPosition(value);
}
Vector2 GetSizeDelta(RectTransform* rect)
{
    return rect->get_sizeDelta();
}
void SetSizeDelta(RectTransform* rect, Vector2 value)
{
    rect->set_sizeDelta(value);
}
Vector2 GetPivot(RectTransform* rect)
{
    return rect->get_pivot();
}
void SetPivot(RectTransform* rect, Vector2 value)
{
    rect->set_pivot(value);
}

float SizeAlong(RectTransform* rect, std::int32_t axis)
{
    const Rect r = GetRect(rect);
    return axis == 0 ? r.m_Width : r.m_Height;
}

Vector2 GetParentSize(RectTransform* rect)
{
    RectTransform* parent = AsRect(rect->get_parent());
    if (IsDead(parent))
        return Vector2{0.0F, 0.0F};
    const Rect r = GetRect(parent);
    return Vector2{r.m_Width, r.m_Height};
}

void SetEdgeInsetAndSize(RectTransform* rect, std::int32_t edge, float inset, float size)
{
    // An edge value other than right, top or bottom is treated as the left edge: axis 0, end 0.
    const std::int32_t axis = (edge == kEdgeTop || edge == kEdgeBottom) ? 1 : 0;
    const float end = (edge == kEdgeTop || edge == kEdgeRight) ? 1.0F : 0.0F;
    Vector2 anchorMin = GetAnchorMin(rect);
    Component(anchorMin, axis) = end;
    SetAnchorMin(rect, anchorMin);
    Vector2 anchorMax = GetAnchorMax(rect);
    Component(anchorMax, axis) = end;
    SetAnchorMax(rect, anchorMax);
    Vector2 sizeDelta = GetSizeDelta(rect);
    Component(sizeDelta, axis) = size;
    SetSizeDelta(rect, sizeDelta);
    Vector2 pivot = GetPivot(rect);
    Vector2 position = GetAnchoredPosition(rect);
    // The anchored position places the pivot, so the pivot's share of the size is added to the
    // inset. Left, inset 10, size 90, pivot 0.5: 10 + 45 = 55. From the far edge the signs turn:
    // top, inset 10, size 40, pivot 0.25 gives -10 - 40 * 0.75 = -40.
    Component(position, axis) =
        end == 1.0F ? -inset - size * (1.0F - Component(pivot, axis)) : inset + size * Component(pivot, axis);
    SetAnchoredPosition(rect, position);
}

void SetSizeAlongAxis(RectTransform* rect, std::int32_t axis, float size)
{
    Vector2 parent = GetParentSize(rect);
    Vector2 anchorMin = GetAnchorMin(rect);
    Vector2 anchorMax = GetAnchorMax(rect);
    Vector2 sizeDelta = GetSizeDelta(rect);
    // Stretched anchors already cover part of the parent, and the size delta is what remains.
    // Parent 200, anchors 0.25 to 0.75, size 150: 150 - 200 * 0.5 = 50.
    const float value = size - Component(parent, axis) * (Component(anchorMax, axis) - Component(anchorMin, axis));
    // A size delta that is not finite is never written: such a rect never compares equal to itself,
    // so every write would announce a change again to whoever drives it.
    if (!std::isfinite(value))
        return;
    Component(sizeDelta, axis) = value;
    SetSizeDelta(rect, sizeDelta);
}
} // namespace RectLayout
} // namespace UI
} // namespace OrvexEngine

#include "Scripts/UI/Layout/RectLayout.h"

#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
namespace UI
{
namespace RectLayout
{
namespace
{
// Every call passes its value by reference, the canvas services' way.
using GetVector = Kestro::InternalCall<void(Kestro::Object*, Vector2&)>;
using SetVector = Kestro::InternalCall<void(Kestro::Object*, Vector2&)>;

GetVector s_GetAnchorMin(kGetAnchorMin);
SetVector s_SetAnchorMin(kSetAnchorMin);
GetVector s_GetAnchorMax(kGetAnchorMax);
SetVector s_SetAnchorMax(kSetAnchorMax);
GetVector s_GetAnchoredPosition(kGetAnchoredPosition);
SetVector s_SetAnchoredPosition(kSetAnchoredPosition);
GetVector s_GetSizeDelta(kGetSizeDelta);
SetVector s_SetSizeDelta(kSetSizeDelta);
GetVector s_GetPivot(kGetPivot);
SetVector s_SetPivot(kSetPivot);
Kestro::InternalCall<void(Kestro::Object*, Rect&)> s_GetRect(kGetRect);

Vector2 Read(RectTransform* rect, GetVector& call)
{
    Vector2 value{};
    call(rect, value);
    return value;
}

void Write(RectTransform* rect, SetVector& call, Vector2 value)
{
    call(rect, value);
}

float& Component(Vector2& value, std::int32_t axis)
{
    return axis == 0 ? value.x : value.y;
}
} // namespace

RectTransform* AsRect(Transform* transform)
{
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
    Rect value{};
    s_GetRect(rect, value);
    return value;
}

Vector2 GetAnchorMin(RectTransform* rect)
{
    return Read(rect, s_GetAnchorMin);
}
void SetAnchorMin(RectTransform* rect, Vector2 value)
{
    Write(rect, s_SetAnchorMin, value);
}
Vector2 GetAnchorMax(RectTransform* rect)
{
    return Read(rect, s_GetAnchorMax);
}
void SetAnchorMax(RectTransform* rect, Vector2 value)
{
    Write(rect, s_SetAnchorMax, value);
}
Vector2 GetAnchoredPosition(RectTransform* rect)
{
    return Read(rect, s_GetAnchoredPosition);
}
void SetAnchoredPosition(RectTransform* rect, Vector2 value)
{
    Write(rect, s_SetAnchoredPosition, value);
}
Vector2 GetSizeDelta(RectTransform* rect)
{
    return Read(rect, s_GetSizeDelta);
}
void SetSizeDelta(RectTransform* rect, Vector2 value)
{
    Write(rect, s_SetSizeDelta, value);
}
Vector2 GetPivot(RectTransform* rect)
{
    return Read(rect, s_GetPivot);
}
void SetPivot(RectTransform* rect, Vector2 value)
{
    Write(rect, s_SetPivot, value);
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
    Component(sizeDelta, axis) =
        size - Component(parent, axis) * (Component(anchorMax, axis) - Component(anchorMin, axis));
    SetSizeDelta(rect, sizeDelta);
}
} // namespace RectLayout
} // namespace UI
} // namespace OrvexEngine

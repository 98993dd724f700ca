#pragma once
// RectLayout: what the layout components read and write of a rect transform. The stored values
// (rect, anchors, anchored position, size delta, pivot) go through the rect transform's internal
// calls by their signature texts; the helpers that place a rect against an edge of its parent or
// size it with its current anchors are computed here from those values, one call per value so
// that the engine sees them one by one.
//   RectLayout::SetEdgeInsetAndSize(child, RectLayout::kEdgeLeft, 10.0F, 90.0F);
//   float width = RectLayout::GetRect(rect).m_Width;

#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
namespace RectLayout
{
constexpr std::int32_t kEdgeLeft = 0;
constexpr std::int32_t kEdgeRight = 1;
constexpr std::int32_t kEdgeTop = 2;
constexpr std::int32_t kEdgeBottom = 3;

// The transform as a rect transform, null when it is none or null.
RectTransform* AsRect(Transform* transform);
// Null, or a wrapper whose engine object is gone.
bool IsDead(Kestro::Object* rect);

Rect GetRect(RectTransform* rect);
Vector2 GetAnchorMin(RectTransform* rect);
void SetAnchorMin(RectTransform* rect, Vector2 value);
Vector2 GetAnchorMax(RectTransform* rect);
void SetAnchorMax(RectTransform* rect, Vector2 value);
Vector2 GetAnchoredPosition(RectTransform* rect);
void SetAnchoredPosition(RectTransform* rect, Vector2 value);
Vector2 GetSizeDelta(RectTransform* rect);
void SetSizeDelta(RectTransform* rect, Vector2 value);
Vector2 GetPivot(RectTransform* rect);
void SetPivot(RectTransform* rect, Vector2 value);

// The rect's width (axis 0) or height (any other axis).
float SizeAlong(RectTransform* rect, std::int32_t axis);
// The parent's rect size when the parent is a live rect transform, else (0, 0).
Vector2 GetParentSize(RectTransform* rect);
// Anchors of the edge's axis both to that edge (1 for right and top), the size on that axis, and
// the near edge inset from the parent's edge whatever the pivot.
void SetEdgeInsetAndSize(RectTransform* rect, std::int32_t edge, float inset, float size);
// Size delta on the axis so that the rect is size long with its current anchors.
void SetSizeAlongAxis(RectTransform* rect, std::int32_t axis, float size);

// The signature texts, for whoever registers them.
inline constexpr const char kGetRect[] = "OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)";
inline constexpr const char kGetAnchorMin[] = "OrvexEngine.RectTransform::INTERNAL_get_anchorMin(OrvexEngine.Vector2&)";
inline constexpr const char kSetAnchorMin[] = "OrvexEngine.RectTransform::INTERNAL_set_anchorMin(OrvexEngine.Vector2&)";
inline constexpr const char kGetAnchorMax[] = "OrvexEngine.RectTransform::INTERNAL_get_anchorMax(OrvexEngine.Vector2&)";
inline constexpr const char kSetAnchorMax[] = "OrvexEngine.RectTransform::INTERNAL_set_anchorMax(OrvexEngine.Vector2&)";
inline constexpr const char kGetAnchoredPosition[] =
    "OrvexEngine.RectTransform::INTERNAL_get_anchoredPosition(OrvexEngine.Vector2&)";
inline constexpr const char kSetAnchoredPosition[] =
    "OrvexEngine.RectTransform::INTERNAL_set_anchoredPosition(OrvexEngine.Vector2&)";
inline constexpr const char kGetSizeDelta[] = "OrvexEngine.RectTransform::INTERNAL_get_sizeDelta(OrvexEngine.Vector2&)";
inline constexpr const char kSetSizeDelta[] = "OrvexEngine.RectTransform::INTERNAL_set_sizeDelta(OrvexEngine.Vector2&)";
inline constexpr const char kGetPivot[] = "OrvexEngine.RectTransform::INTERNAL_get_pivot(OrvexEngine.Vector2&)";
inline constexpr const char kSetPivot[] = "OrvexEngine.RectTransform::INTERNAL_set_pivot(OrvexEngine.Vector2&)";
} // namespace RectLayout
} // namespace UI
} // namespace OrvexEngine

#pragma once
// Geometric services of the canvas module for the script library: whether a screen point lies in
// a UI element's rectangle (event raycasts), and snapping a point or an element's rectangle to
// the pixel grid of its canvas (pixel-perfect graphics).
//
//   bool hit = UI::RectangleContainsScreenPoint(Vector2f(x, y), rect, camera);   // camera may be null
//   Vector2f snapped = UI::PixelAdjustPoint(point, elementTransform, canvas);

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class Transform;

// Per component: equal when |b - a| < max(0.00008, 0.000001 x max(|a|, |b|)).
bool CompareApproximately(const Vector2f& a, const Vector2f& b);
// Distance from the point to the segment (to the start when the segment is a point).
float DistancePointToSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end);
// 0 when the point (x and y only) lies inside the quad of the four corners, in order; else the
// distance to its nearest edge.
float DistanceToQuad(const Vector3f corners[4], const Vector3f& point);

namespace UI
{
class Canvas;
class RectTransform;

// Through the camera's ray when a camera is given; without one, a point on an edge is inside.
bool RectangleContainsScreenPoint(const Vector2f& screenPoint, RectTransform* rect, Camera* camera);
// The sum of the sub-pixel parts of the local positions from the element's parent up to (not
// including) the canvas rect transform, at the given scale, divided by that scale.
Vector3f GetPixelAdjustOffset(Transform* element, Transform* canvasRect, float scale);
// The point snapped to whole pixels of the canvas; unchanged for world-space canvases, without an
// element or canvas, or with a zero scale factor.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
// The element's rectangle with its edges snapped the same way; a zero rectangle without one.
Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas);
} // namespace UI

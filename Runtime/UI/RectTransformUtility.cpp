/*
 * Tests screen points against a UI rectangle and snaps points and rectangles to a canvas's pixel
 * grid. A hit test takes the rectangle's corners to world space, then casts a camera ray at two
 * triangles or measures a flat distance to the quad. Snapping goes through a Snap value: Prepare
 * must return true before Apply is called, since it fills the matrices, scale and offset that
 * Apply reads.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace RectTransformUtilityDetail
{
bool ComponentApproximately(float a, float b)
{
    return std::fabs(b - a) < std::max(0.00008F, 0.000001F * std::max(std::fabs(a), std::fabs(b)));
}

// The matrix applied with the perspective divide; a divisor not above 1e-7 in size gives zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float* e = m.GetPtr();
    const float x = e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12];
    const float y = e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13];
    const float z = e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14];
    const float w = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15];
    if (std::fabs(w) <= 1e-7F)
        return Vector3f(0.0F, 0.0F, 0.0F);
    return Vector3f(x / w, y / w, z / w);
}

Transform* TransformOf(UI::Canvas& canvas)
{
    Orvex::GameObject* gameObject = canvas.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// What snapping needs of a canvas: the element-to-canvas matrix and back, the canvas rectangle,
// the root's scale factor and the parents' sub-pixel offset. False when nothing is snapped.
struct Snap
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Rectf rect;
    float scale = 0.0F;
    Vector3f offset;

    bool Prepare(Transform* element, UI::Canvas* canvas)
    {
        if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == UI::Canvas::kWorldSpace)
            return false;
        scale = canvas->GetScaleFactor();
        Transform* canvasTransform = TransformOf(*canvas);
        UI::RectTransform* canvasRect = canvasTransform != nullptr ? ToRectTransform(canvasTransform) : nullptr;
        // Apply and GetPixelAdjustOffset both divide by the scale, so zero has to be refused
        // before either runs.
        if (scale == 0.0F || canvasRect == nullptr)
            return false;
        Matrix4x4f worldToCanvas;
        Matrix4x4f elementToWorld;
        canvasRect->GetWorldToLocalMatrix(worldToCanvas);
        element->GetLocalToWorldMatrix(elementToWorld);
        MultiplyMatrices4x4(worldToCanvas, elementToWorld, toCanvas);
        Matrix4x4f::InvertFull(toCanvas, fromCanvas);
        rect = canvasRect->GetRect();
        offset = UI::GetPixelAdjustOffset(element, canvasRect, scale);
        return true;
    }

    Vector3f Apply(const Vector3f& p) const
    {
        const Vector3f q = ProjectPoint(toCanvas, p + offset);
        // Rounds to whole steps counted from the canvas rectangle's corner, halves going up. With
        // scale 2, rect.x -50 and q.x 3.3: floor(6.6 + 50 + 0.5) = 57, then (-50 + 57) / 2 = 3.5.
        // Depth passes through unrounded.
        const Vector3f snapped((rect.x + std::floor(scale * q.x - rect.x + 0.5F)) / scale,
                               (rect.y + std::floor(scale * q.y - rect.y + 0.5F)) / scale, q.z);
        return ProjectPoint(fromCanvas, snapped);
    }
};
} // namespace RectTransformUtilityDetail

bool CompareApproximately(const Vector2f& a, const Vector2f& b)
{
    return RectTransformUtilityDetail::ComponentApproximately(a.x, b.x) &&
           RectTransformUtilityDetail::ComponentApproximately(a.y, b.y);
}

float DistancePointToSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end)
{
    const Vector3f d = end - start;
    const float lengthSquared = Dot(d, d);
    if (lengthSquared == 0.0F)
        return Magnitude(point - start);
    // Position of the projected point along the segment, 0 at start and 1 at end. For (0,0) to
    // (10,0) and point (3,4), t is 30 / 100 = 0.3 and the distance 4.
    const float t = Dot(point - start, d) / lengthSquared;
    if (t < 0.0F)
        return Magnitude(point - start);
    if (t > 1.0F)
        return Magnitude(point - end);
    return Magnitude(point - (start + d * t));
}

float DistanceToQuad(const Vector3f corners[4], const Vector3f& point)
{
    // Even-odd rule: count the edges that a ray from the point towards +x crosses. In a square
    // from (0,0) to (10,10), point (4,5) crosses one, so it is inside; (13,5) crosses none and is
    // 3 away.
    int crossings = 0;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = corners[(i + 1) % 4];
        const Vector3f& b = corners[i];
        // Exactly one end must lie above the point. That skips horizontal edges, so the division
        // by b.y - a.y below never meets a zero.
        if ((a.y > point.y) != (b.y > point.y))
        {
            const float x = (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x;
            if (point.x < x)
                ++crossings;
        }
    }
    if ((crossings & 1) != 0)
        return 0.0F;
    const Vector3f p(point.x, point.y, 0.0F);
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f a(corners[i].x, corners[i].y, 0.0F);
        const Vector3f b(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0.0F);
        best = std::min(best, DistancePointToSegment(p, a, b));
    }
    return best;
}

namespace UI
{
bool RectangleContainsScreenPoint(const Vector2f& screenPoint, RectTransform* rect, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    // The corners run around the outline; DistanceToQuad and the two triangles sharing the 0-2
    // diagonal both depend on this order.
    const Vector3f local[4] = {Vector3f(r.x, r.y, 0.0F), Vector3f(r.x, r.y + r.height, 0.0F),
                               Vector3f(r.x + r.width, r.y + r.height, 0.0F), Vector3f(r.x + r.width, r.y, 0.0F)};
    Vector3f world[4];
    for (int i = 0; i < 4; ++i)
        world[i] = rect->TransformPoint(local[i]);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        return IntersectRayTriangle(ray, world[0], world[1], world[2]) ||
               IntersectRayTriangle(ray, world[0], world[2], world[3]);
    }
    // World x and y are compared directly with screen coordinates, ignoring depth. The exact
    // comparison works because an inside point returns a literal 0.
    return DistanceToQuad(world, Vector3f(screenPoint.x, screenPoint.y, 0.0F)) == 0.0F;
}

Vector3f GetPixelAdjustOffset(Transform* element, Transform* canvasRect, float scale)
{
    Vector3f sum(0.0F, 0.0F, 0.0F);
    for (Transform* walk = element != nullptr ? element->GetParent() : nullptr; walk != nullptr && walk != canvasRect;
         walk = walk->GetParent())
    {
        const Vector3f& p = walk->GetLocalPosition();
        // Distance from each parent's scaled position to its rounded one: scale 2 and x 10.3 give
        // floor(21.0999) - 20.6 = 0.4, which the final division makes 0.2. An exact half goes down
        // here, unlike in Snap::Apply.
        sum.x += std::floor(scale * p.x + 0.4999F) - scale * p.x;
        sum.y += std::floor(scale * p.y + 0.4999F) - scale * p.y;
    }
    return sum / scale;
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    RectTransformUtilityDetail::Snap snap;
    if (!snap.Prepare(element, canvas))
        return point;
    const Vector3f result = snap.Apply(Vector3f(point.x, point.y, 0.0F));
    return Vector2f(result.x, result.y);
}

Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas)
{
    if (element == nullptr)
        return Rectf(0.0F, 0.0F, 0.0F, 0.0F);
    const Rectf r = element->GetRect();
    RectTransformUtilityDetail::Snap snap;
    if (!snap.Prepare(element, canvas))
        return r;
    // The midpoint of each edge is snapped and supplies only the coordinate that edge fixes. The
    // size can therefore change: with identity matrices, scale 1, no offset and a canvas corner at
    // 0, x 10.3 and width 5.4 become 10 and 6, while x 10.1 and width 0.3 collapse to width 0.
    const Vector3f left = snap.Apply(Vector3f(r.x, r.y + r.height * 0.5F, 0.0F));
    const Vector3f bottom = snap.Apply(Vector3f(r.x + r.width * 0.5F, r.y, 0.0F));
    const Vector3f right = snap.Apply(Vector3f(r.x + r.width, r.y + r.height * 0.5F, 0.0F));
    const Vector3f top = snap.Apply(Vector3f(r.x + r.width * 0.5F, r.y + r.height, 0.0F));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI

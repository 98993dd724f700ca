/*
 * Computes the geometry behind the script-facing rectangle, box, plane and ray, and leads from a
 * 2D hit to its body and transform. A rectangle stores a corner and a size, so its far edges are
 * derived on each read and moving an edge rewrites the size. A box stores its centre and half its
 * size, and grows by way of its corners. Ray and plane constructors normalise their vectors, which
 * lets the plane queries return true distances.
 */
#include "Scripts/Engine/Core/Shapes.h"

#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/Mathf.h"

namespace OrvexEngine
{
namespace shapes_detail
{
constexpr const char kRectFormat[] = "(x {0:F2}, y {1:F2}, width {2:F2}, height {3:F2})";
constexpr const char kBoundsFormat[] = "(center {0}, extents {1})";
constexpr const char kRayFormat[] = "(origin {0}, direction {1})";

bool RectsOverlap(const Rect& a, const Rect& b)
{
    // Takes m_XMin and m_YMin as the low edges without ordering them: {15, 0, -10, 10} against {0,
    // 0, 10, 10} fails because 15 < 10 is false.
    return a.m_XMin < b.get_xMax() && b.m_XMin < a.get_xMax() && a.m_YMin < b.get_yMax() && b.m_YMin < a.get_yMax();
}
} // namespace shapes_detail

// Rect

void Rect::Ctor(float x, float y, float width, float height)
{
    m_XMin = x;
    m_YMin = y;
    m_Width = width;
    m_Height = height;
}

Rect Rect::MinMaxRect(float xmin, float ymin, float xmax, float ymax)
{
    return {xmin, ymin, xmax - xmin, ymax - ymin};
}

Vector2 Rect::get_center() const
{
    return {m_XMin + m_Width * 0.5F, m_YMin + m_Height * 0.5F};
}

void Rect::set_xMin(float value)
{
    // Read the far edge first, since get_xMax derives it from m_XMin. Moving xMin of {0, 0, 10,
    // 10} to 2 keeps 10 and leaves width 8; a value past the far edge gives a negative width.
    const float xMax = get_xMax();
    m_XMin = value;
    m_Width = xMax - m_XMin;
}

void Rect::set_yMin(float value)
{
    const float yMax = get_yMax();
    m_YMin = value;
    m_Height = yMax - m_YMin;
}

void Rect::set_xMax(float value)
{
    m_Width = value - m_XMin;
}

void Rect::set_yMax(float value)
{
    m_Height = value - m_YMin;
}

bool Rect::Contains(Vector2 point) const
{
    // A zero or negative size contains no point, and a NaN coordinate fails its comparisons.
    return point.x >= m_XMin && point.x < get_xMax() && point.y >= m_YMin && point.y < get_yMax();
}

bool Rect::Contains(Vector3 point) const
{
    return Contains(Vector2(point));
}

Rect Rect::OrderMinMax(Rect rect)
{
    if (rect.m_Width < 0.0F)
    {
        // The corner moves while the width is still negative: x 15 with width -10 becomes x 5 with
        // width 10.
        rect.m_XMin += rect.m_Width;
        rect.m_Width = -rect.m_Width;
    }
    if (rect.m_Height < 0.0F)
    {
        rect.m_YMin += rect.m_Height;
        rect.m_Height = -rect.m_Height;
    }
    return rect;
}

bool Rect::Overlaps(Rect other) const
{
    return shapes_detail::RectsOverlap(*this, other);
}

bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    if (!allowInverse)
        return shapes_detail::RectsOverlap(*this, other);
    return shapes_detail::RectsOverlap(OrderMinMax(*this), OrderMinMax(other));
}

bool Rect::op_Equality(Rect lhs, Rect rhs)
{
    return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width &&
           lhs.m_Height == rhs.m_Height;
}

bool Rect::op_Inequality(Rect lhs, Rect rhs)
{
    return lhs.m_XMin != rhs.m_XMin || lhs.m_YMin != rhs.m_YMin || lhs.m_Width != rhs.m_Width ||
           lhs.m_Height != rhs.m_Height;
}

std::int32_t Rect::GetHashCode() const
{
    using ValueTypeRules::FloatHash;
    // Width before y.
    return ValueTypeRules::MixHashes(FloatHash(m_XMin), FloatHash(m_Width), FloatHash(m_YMin), FloatHash(m_Height));
}

bool Rect::Equals(Kestro::Object* other) const
{
    using ValueTypeRules::FloatEquals;
    const Rect* rect = ValueTypeRules::UnboxedIf<Rect>(other);
    // UnboxedIf yields null for an object that is not a Rect, so that test must come before the
    // field reads.
    return rect != nullptr && FloatEquals(m_XMin, rect->m_XMin) && FloatEquals(m_YMin, rect->m_YMin) &&
           FloatEquals(m_Width, rect->m_Width) && FloatEquals(m_Height, rect->m_Height);
}

Kestro::String* Rect::ToString() const
{
    return ValueTypeRules::FormatValues<float>(shapes_detail::kRectFormat, {m_XMin, m_YMin, m_Width, m_Height});
}

// Bounds

void Bounds::Ctor(Vector3 center, Vector3 size)
{
    m_Center = center;
    m_Extents = size * 0.5F;
}

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // The centre is built from the new extents, so they are set first. Min -1 and max 1.5 give
    // extent 1.25 and centre 0.25.
    m_Extents = (max - min) * 0.5F;
    m_Center = min + m_Extents;
}

void Bounds::Encapsulate(Vector3 point)
{
    // Both corners are read before SetMinMax overwrites the fields. The existing box counts too,
    // so one left at zero also keeps the origin inside.
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

float Plane::GetDistanceToPoint(Vector3 point) const
{
    // This is a true distance only while m_Normal has unit length; with normal (0, 1, 0) and
    // distance -1, a point at y 5 gives 4.
    return Vector3::Dot(m_Normal, point) + m_Distance;
}

void Plane::Ctor(Vector3 inNormal, Vector3 inPoint)
{
    m_Normal = Vector3::Normalize(inNormal);
    // Uses the stored unit normal, not inNormal: normal (0, 2, 0) through (0, 1, 0) must give -1,
    // where the raw vector would give -2.
    m_Distance = -Vector3::Dot(m_Normal, inPoint);
}

bool Plane::Raycast(Ray ray, float& enter) const
{
    const float along = Vector3::Dot(ray.m_Direction, m_Normal);
    const float toPlane = -Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance;
    // A parallel ray has to leave before the division below; enter is still written.
    if (Mathf::Approximately(along, 0.0F))
    {
        enter = 0.0F;
        return false;
    }
    enter = toPlane / along;
    // A ray starting on the plane gets enter 0 and counts as a miss.
    return enter > 0.0F;
}

bool Bounds::op_Equality(Bounds lhs, Bounds rhs)
{
    return lhs.m_Center == rhs.m_Center && lhs.m_Extents == rhs.m_Extents;
}

bool Bounds::op_Inequality(Bounds lhs, Bounds rhs)
{
    // Negating the equality keeps the two operators exact opposites, NaN included.
    return !op_Equality(lhs, rhs);
}

std::int32_t Bounds::GetHashCode() const
{
    return ValueTypeRules::MixHashes(m_Center.GetHashCode(), m_Extents.GetHashCode());
}

bool Bounds::Equals(Kestro::Object* other) const
{
    using ValueTypeRules::FloatEquals;
    // Centre and extents as Vector3::Equals compares them, without boxing each.
    const Bounds* bounds = ValueTypeRules::UnboxedIf<Bounds>(other);
    return bounds != nullptr && FloatEquals(m_Center.x, bounds->m_Center.x) &&
           FloatEquals(m_Center.y, bounds->m_Center.y) && FloatEquals(m_Center.z, bounds->m_Center.z) &&
           FloatEquals(m_Extents.x, bounds->m_Extents.x) && FloatEquals(m_Extents.y, bounds->m_Extents.y) &&
           FloatEquals(m_Extents.z, bounds->m_Extents.z);
}

Kestro::String* Bounds::ToString() const
{
    return ValueTypeRules::FormatValues<Vector3>(shapes_detail::kBoundsFormat, {m_Center, m_Extents});
}

// Ray

void Ray::Ctor(Vector3 origin, Vector3 direction)
{
    m_Origin = origin;
    // Unit length makes the argument of GetPoint a distance in world units.
    m_Direction = direction.get_normalized();
}

Kestro::String* Ray::ToString() const
{
    return ValueTypeRules::FormatValues<Vector3>(shapes_detail::kRayFormat, {m_Origin, m_Direction});
}

// RaycastHit2D

Rigidbody2D* RaycastHit2D::get_rigidbody() const
{
    // The conversion tests that the engine object still exists; a plain null check would let the
    // wrapper of a destroyed collider through.
    return Object::op_Implicit(m_Collider) ? m_Collider->get_attachedRigidbody() : nullptr;
}

Transform* RaycastHit2D::get_transform() const
{
    Rigidbody2D* body = get_rigidbody();
    if (Object::op_Implicit(body))
        return body->get_transform();
    // A null body can mean a collider without one or no live collider, so the collider is tested
    // again before use.
    if (Object::op_Implicit(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}
} // namespace OrvexEngine

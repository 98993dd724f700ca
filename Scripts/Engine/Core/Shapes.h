#pragma once
// The script-facing rectangle, box and ray, and the hit records the physics queries fill. Rect and
// Bounds are laid out as the engine's Rectf and AABB (a centre and half the size), the hit records
// as the native queries write them. They follow the value-type rules of VectorMath.h, except that
// == of two rectangles compares their fields exactly.
//
//   Rect tile = Rect::MinMaxRect(0, 0, 256, 256);
//   if (tile.Contains(touch)) ...;   // half-open: the right and top edges are outside
//   Bounds box{center, Vector3::get_zero()};
//   box.Encapsulate(marker);

#include "Scripts/Engine/Core/VectorMath.h"

#include <cstddef>

namespace OrvexEngine
{
struct Collider;
struct Collider2D;
struct Rigidbody2D;
struct Transform;

struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;

    void Ctor(float x, float y, float width, float height);
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax);

    float get_x() const { return m_XMin; }
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }

    Vector2 get_position() const { return {m_XMin, m_YMin}; }
    Vector2 get_min() const { return {m_XMin, m_YMin}; }
    Vector2 get_center() const;
    Vector2 get_max() const { return {get_xMax(), get_yMax()}; }
    Vector2 get_size() const { return {m_Width, m_Height}; }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    float get_xMax() const { return m_XMin + m_Width; }
    float get_yMax() const { return m_YMin + m_Height; }
    // The opposite edge stays where it is.
    void set_xMin(float value);
    void set_yMin(float value);
    void set_xMax(float value);
    void set_yMax(float value);

    // Half-open: x <= point.x < x + width and y <= point.y < y + height; z is ignored.
    bool Contains(Vector2 point) const;
    bool Contains(Vector3 point) const;
    // A negative width or height made positive, the rectangle covering the same area.
    static Rect OrderMinMax(Rect rect);
    // Strict: rectangles that only touch do not overlap.
    bool Overlaps(Rect other) const;
    // With allowInverse, rectangles with negative sizes are ordered first.
    bool Overlaps(Rect other, bool allowInverse) const;

    static bool op_Equality(Rect lhs, Rect rhs);
    static bool op_Inequality(Rect lhs, Rect rhs);

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;

    // extents = size / 2.
    void Ctor(Vector3 center, Vector3 size);

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return m_Extents * 2.0F; }
    void set_size(Vector3 value) { m_Extents = value * 0.5F; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    void SetMinMax(Vector3 min, Vector3 max);
    // Grows the box to hold the point.
    void Encapsulate(Vector3 point);

    // Both vectors == by the Vector3 rule.
    static bool op_Equality(Bounds lhs, Bounds rhs);
    static bool op_Inequality(Bounds lhs, Bounds rhs);

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    // The direction is normalised (zero when shorter than 1e-5).
    void Ctor(Vector3 origin, Vector3 direction);
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }

    Kestro::String* ToString() const;
};

// A plane: the points p with dot(normal, p) + distance = 0; the normal's side is the positive one.
struct Plane
{
    Vector3 m_Normal;
    float m_Distance;

    // Through the point, the normal made unit length.
    void Ctor(Vector3 inNormal, Vector3 inPoint);
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // Signed distance of the point from the plane.
    float GetDistanceToPoint(Vector3 point) const;
    // Where along the ray it meets the plane; false when it meets it behind the origin (enter is
    // then negative) or runs parallel to it (enter 0).
    bool Raycast(Ray ray, float& enter) const;
};

// What a 3D ray query hit.
struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    std::uint32_t m_FaceID;
    float m_Distance;
    // The barycentric u and v of the point in the hit triangle.
    Vector2 m_UV;
    Collider* m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Collider* get_collider() const { return m_Collider; }
};

// What a 2D ray query hit.
struct RaycastHit2D
{
    // Where the cast shape's origin is at the hit (the hit point for rays).
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    // Where along the ray, as a fraction of its length.
    float m_Fraction;
    Collider2D* m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Collider2D* get_collider() const { return m_Collider; }
    // The collider's attached rigid body; null unless the collider is set and still exists.
    Rigidbody2D* get_rigidbody() const;
    // The rigid body's transform when it exists, else the collider's when it exists, else null.
    Transform* get_transform() const;
};

inline bool operator==(Rect lhs, Rect rhs)
{
    return Rect::op_Equality(lhs, rhs);
}
inline bool operator!=(Rect lhs, Rect rhs)
{
    return Rect::op_Inequality(lhs, rhs);
}
inline bool operator==(Bounds lhs, Bounds rhs)
{
    return Bounds::op_Equality(lhs, rhs);
}
inline bool operator!=(Bounds lhs, Bounds rhs)
{
    return Bounds::op_Inequality(lhs, rhs);
}

static_assert(sizeof(Rect) == 16 && sizeof(Bounds) == 24 && sizeof(Ray) == 24, "the engine's layouts");
// The native queries write the hit records at these offsets. The collider reference is a pointer,
// 8 bytes on this target, so each record ends 4 bytes later than with 4-byte references.
static_assert(offsetof(RaycastHit, m_Normal) == 12 && offsetof(RaycastHit, m_FaceID) == 24 &&
                  offsetof(RaycastHit, m_Distance) == 28 && offsetof(RaycastHit, m_UV) == 32 &&
                  offsetof(RaycastHit, m_Collider) == 40 && sizeof(RaycastHit) == 48,
              "the 3D hit record's layout");
static_assert(offsetof(RaycastHit2D, m_Point) == 8 && offsetof(RaycastHit2D, m_Normal) == 16 &&
                  offsetof(RaycastHit2D, m_Distance) == 24 && offsetof(RaycastHit2D, m_Fraction) == 28 &&
                  offsetof(RaycastHit2D, m_Collider) == 32 && sizeof(RaycastHit2D) == 40,
              "the 2D hit record's layout");
} // namespace OrvexEngine

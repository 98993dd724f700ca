/*
 * Checks the shapes against hand-worked numbers: edge rules, setters, equality, hashes, texts and
 * the plane raycast. Many expectations go through Equals on a boxed value, because the operators
 * answer false for NaN while Equals treats a NaN field as equal to itself. The hit-record tests
 * compare the offsets registered with the script runtime with those the native queries use, then
 * follow a 2D hit whose collider is missing or destroyed.
 */
#include "Scripts/Engine/Core/Shapes.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Formatting.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ShapesTests
{
using OrvexEngine::Bounds;
using OrvexEngine::Ray;
using OrvexEngine::RaycastHit2D;
using OrvexEngine::Rect;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::ValueTypeRules::Boxed;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ScriptRects, ContainsIsHalfOpenAndOverlapsIsStrict)
{
    const Rect square{0, 0, 10, 10};
    // The low edge is inside and the high edge outside on both axes; NaN is inside nothing.
    const std::pair<Vector2, bool> points[] = {
        {{0, 0}, true},   {{9.99F, 5}, true},   {{10, 5}, false},
        {{5, 10}, false}, {{-0.01F, 5}, false}, {{kNaN, 5}, false},
    };
    for (const auto& [point, inside] : points)
    {
        EXPECT_EQ(inside, square.Contains(point)) << point.x << " " << point.y;
        // The huge z shows that the Vector3 overload decides on x and y alone.
        EXPECT_EQ(inside, square.Contains(Vector3{point.x, point.y, 1e9F})) << point.x << " " << point.y;
    }

    struct Case
    {
        Rect other;
        bool overlaps, overlapsAllowingInverse;
    };
    const Case cases[] = {
        {{10, 0, 5, 5}, false, false}, // touching edges
        {{9.5F, 9.5F, 5, 5}, true, true},
        {{15, 0, -10, 10}, false, true}, // covers 5 to 15 once ordered
        {{-5, -5, 4, 4}, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.overlaps, square.Overlaps(c.other)) << c.other.m_XMin;
        EXPECT_EQ(c.overlaps, square.Overlaps(c.other, false)) << c.other.m_XMin;
        EXPECT_EQ(c.overlapsAllowingInverse, square.Overlaps(c.other, true)) << c.other.m_XMin;
        // Swapping the two rectangles must not change the answer.
        EXPECT_EQ(c.overlapsAllowingInverse, c.other.Overlaps(square, true)) << c.other.m_XMin;
    }
}

TEST(ScriptRects, EdgeSettersKeepTheOppositeEdgeAndEqualityIsExact)
{
    // The setters act on one rectangle in sequence, so each expected value builds on the step
    // before. The far edges stay at 10 while the near ones move, then set_xMax(4) gives width 4 -
    // 2 = 2 and set_yMax(3) gives height 3 - (-1) = 4.
    Rect rect{0, 0, 10, 10};
    rect.set_xMin(2);
    EXPECT_TRUE(rect.Equals(Boxed(Rect{2, 0, 8, 10})));
    rect.set_yMin(-1);
    EXPECT_TRUE(rect.Equals(Boxed(Rect{2, -1, 8, 11})));
    rect.set_xMax(4);
    rect.set_yMax(3);
    EXPECT_TRUE(rect.Equals(Boxed(Rect{2, -1, 2, 4})));
    EXPECT_TRUE(Rect::MinMaxRect(1, 2, 4, 8).Equals(Boxed(Rect{1, 2, 3, 6})));
    // From {2, -1, 2, 4}: 2 + 2 * 0.5 = 3 and -1 + 4 * 0.5 = 1.
    EXPECT_TRUE(rect.get_center().Equals(Boxed(Vector2{3, 1})));
    EXPECT_TRUE(rect.get_max().Equals(Boxed(Vector2{4, 3})));

    EXPECT_TRUE((Rect{0, 0, 10, 10}) == (Rect{0, 0, 10, 10}));
    // 10.000001F rounds to the float just above 10, a difference that a comparison with a
    // tolerance would miss.
    EXPECT_TRUE((Rect{0, 0, 10, 10}) != (Rect{0, 0, 10, 10.000001F}));
    const Rect withNaN{kNaN, 0, 1, 1};
    // The operators follow float comparison, under which NaN differs from itself; Equals below
    // must still find the value equal to its own copy.
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN);
    EXPECT_TRUE(withNaN.Equals(Boxed(withNaN)));
    // x, width, y, height: the width is the one shifted left.
    EXPECT_EQ(247463936, (Rect{1, 2, 3, 4}).GetHashCode());
    EXPECT_EQ("(x 1.00, y 2.00, width 3.00, height 4.50)", (Rect{1, 2, 3, 4.5F}).ToString()->ToUTF8());
}

TEST(ScriptBounds, BoxesKeepACentreAndHalfTheirSize)
{
    Bounds box{};
    // The size of 1 is halved into extents of 0.5, so the box runs from (0.5, 1.5, 2.5) to (1.5,
    // 2.5, 3.5).
    box.Ctor(Vector3{1, 2, 3}, Vector3{1, 1, 1});
    EXPECT_TRUE(box.get_extents().Equals(Boxed(Vector3{0.5F, 0.5F, 0.5F})));
    EXPECT_TRUE(box.get_min().Equals(Boxed(Vector3{0.5F, 1.5F, 2.5F})));
    EXPECT_TRUE(box.get_size().Equals(Boxed(Vector3{1, 1, 1})));
    EXPECT_EQ(479199232, box.GetHashCode());
    // Formatting the boxed value reaches ToString through the runtime object instead of calling it
    // directly.
    EXPECT_EQ("(center (1.0, 2.0, 3.0), extents (0.5, 0.5, 0.5))", Kestro::ToStringUTF8(Boxed(box)));

    const Bounds before = box;
    // The point lies within the box on all three axes, so the corners and with them the centre and
    // extents stay put.
    box.Encapsulate(Vector3{1.2F, 2.1F, 2.9F});
    EXPECT_TRUE(box == before);
    // Only x lies outside: the low x corner moves to -1 while the high one stays at 1.5, which
    // shifts the centre to 0.25.
    box.Encapsulate(Vector3{-1, 2, 3});
    EXPECT_TRUE(box.get_min().Equals(Boxed(Vector3{-1, 1.5F, 2.5F})));
    EXPECT_TRUE(box.get_max().Equals(Boxed(Vector3{1.5F, 2.5F, 3.5F})));
    EXPECT_TRUE(box != before);

    box.set_size(Vector3{4, 4, 4});
    EXPECT_TRUE(box.get_extents().Equals(Boxed(Vector3{2, 2, 2})));
    Bounds withNaN = box;
    withNaN.m_Center.x = kNaN;
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN);
    EXPECT_TRUE(withNaN.Equals(Boxed(withNaN)));
}

TEST(ScriptRays, TheDirectionIsNormalisedAtConstruction)
{
    // Each pair is the direction passed in and the one stored. A length of 5e-6 is below the 1e-5
    // limit and becomes zero, as the zero vector does; (3, 0, 4) has length 5 and gives (0.6, 0,
    // 0.8).
    const std::pair<Vector3, Vector3> cases[] = {
        {{0, 0, 5}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 5e-6F, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6F, 0, 0.8F}},
    };
    for (const auto& [direction, stored] : cases)
    {
        Ray ray{};
        ray.Ctor(Vector3{1, 1, 1}, direction);
        EXPECT_TRUE(ray.get_direction().Equals(Boxed(stored)))
            << direction.x << " " << direction.y << " " << direction.z;
    }
    Ray ray{};
    ray.Ctor(Vector3{1, 1, 1}, Vector3{0, 0, 5});
    // The stored direction is (0, 0, 1), so distance 2 moves z from 1 to 3; the raw (0, 0, 5)
    // would have given 11.
    EXPECT_TRUE(ray.GetPoint(2).Equals(Boxed(Vector3{1, 1, 3})));
    EXPECT_EQ("(origin (1.0, 1.0, 1.0), direction (0.0, 0.0, 1.0))", Kestro::ToStringUTF8(Boxed(ray)));
}

// The native queries write the hit records by offset; the script fields sit at those offsets.
TEST(ScriptHitRecords, FieldsSitWhereTheQueriesWriteThem)
{
    // The runtime reports field offsets with the object header included, so it is added to each
    // offset within the struct.
    const SInt32 header = SInt32(Kestro::kObjectHeaderSize);
    const std::pair<const char*, SInt32> hit[] = {{"m_Point", 0},     {"m_Normal", 12}, {"m_FaceID", 24},
                                                  {"m_Distance", 28}, {"m_UV", 32},     {"m_Collider", 40}};
    for (const auto& [name, offset] : hit)
    {
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(Kestro::ClassOf<OrvexEngine::RaycastHit>(), name);
        // Stops the test here, before a null field is handed to the offset query.
        ASSERT_NE(nullptr, field) << name;
        EXPECT_EQ(header + offset, ScriptingFieldGetOffset(field)) << name;
    }
    // m_Point starts at 8 because the two floats of m_Centroid come first.
    const std::pair<const char*, SInt32> hit2D[] = {
        {"m_Point", 8}, {"m_Normal", 16}, {"m_Distance", 24}, {"m_Fraction", 28}, {"m_Collider", 32}};
    for (const auto& [name, offset] : hit2D)
    {
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(Kestro::ClassOf<RaycastHit2D>(), name);
        ASSERT_NE(nullptr, field) << name;
        EXPECT_EQ(header + offset, ScriptingFieldGetOffset(field)) << name;
    }
    // The value size leaves the header out: the collider pointer at 40 takes 8 bytes and ends the
    // record at 48, and the one at 32 ends the 2D record at 40.
    EXPECT_EQ(48, ScriptingClassGetValueSize(Kestro::ClassOf<OrvexEngine::RaycastHit>()));
    EXPECT_EQ(40, ScriptingClassGetValueSize(Kestro::ClassOf<RaycastHit2D>()));
}

TEST(ScriptHitRecords, A2DHitOnAColliderThatIsGoneHasNoBodyOrTransform)
{
    // The zeroed record holds a null collider, the first of the two cases without a live one.
    RaycastHit2D hit{};
    EXPECT_EQ(nullptr, hit.get_rigidbody());
    EXPECT_EQ(nullptr, hit.get_transform());

    // A wrapper whose engine object was destroyed: the instance ID stays, the address is cleared.
    using OrvexEngine::Collider2D;
    auto* collider = static_cast<Collider2D*>(Kestro::Object::New(Kestro::ClassOf<Collider2D*>()));
    collider->m_InstanceID = 4242;
    hit.m_Collider = collider;
    EXPECT_EQ(nullptr, hit.get_rigidbody());
    EXPECT_EQ(nullptr, hit.get_transform());
    // get_collider returns the stored reference unchecked, so a caller can still receive the
    // wrapper of a destroyed object.
    EXPECT_EQ(collider, hit.get_collider());
}
TEST(ScriptPlanes, RaycastsMeetThePlaneAheadAndMasksConvertBothWays)
{
    OrvexEngine::Plane floor{};
    // The normal of length 2 must be stored as (0, 1, 0), and the distance follows from that unit
    // normal: -(1 * 1) = -1, the plane y = 1.
    floor.Ctor(Vector3{0, 2, 0}, Vector3{0, 1, 0});
    EXPECT_EQ(0.0F, floor.get_normal().x);
    EXPECT_EQ(1.0F, floor.get_normal().y);
    EXPECT_EQ(-1.0F, floor.get_distance());

    struct Case
    {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        bool hits;
        float enter;
    };
    // Straight down from y 5, the ray gives -4 / -1 = 4. The slanted one drops 2 units at 45
    // degrees and so travels 2 * sqrt(2). Pointing away gives -4 / 1 = -4, a miss, while the ray
    // from y -1 upwards hits after 2, so the plane can be met from either side.
    const Case cases[] = {
        {"down onto it", {0, 5, 0}, {0, -1, 0}, true, 4.0F},
        {"slanted", {0, 3, 0}, {1, -1, 0}, true, 2.0F * std::sqrt(2.0F)},
        {"parallel", {0, 5, 0}, {1, 0, 0}, false, 0.0F},
        {"away from it", {0, 5, 0}, {0, 1, 0}, false, -4.0F},
        {"from below", {0, -1, 0}, {0, 1, 0}, true, 2.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexEngine::Ray ray{};
        ray.Ctor(c.origin, c.direction);
        // The starting value matches none of the expected results, so a path that left enter
        // unwritten would fail, including those that return false.
        float enter = 123.0F;
        EXPECT_EQ(c.hits, floor.Raycast(ray, enter));
        EXPECT_NEAR(c.enter, enter, 1e-5F);
    }

    using OrvexEngine::LayerMask;
    // The inner call turns the integer into a mask and the outer one turns it back; the values
    // include negative ones and the sign bit alone.
    for (const std::int32_t mask : {-5, 0, 1 << 31, 0x7FFFFFFF})
        EXPECT_EQ(mask, LayerMask::op_Implicit(LayerMask::op_Implicit(mask)));
}

} // namespace ShapesTests

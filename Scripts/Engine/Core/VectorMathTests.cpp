/*
 * Checks the script-facing vectors, quaternion and matrix against hand-worked values, then the
 * engine's random draws and the signature texts that connect script methods to native internal
 * calls. Results that are exact in floating point are compared through Equals with a boxed
 * expected value, which also exercises boxing; results that pass through trigonometry go through
 * ExpectNear. Index errors surface as script exceptions, which Raised turns into class names. The
 * quaternion, random and internal-call tests need the native calls to be registered, whereas the
 * remaining arithmetic runs on the script side.
 */
#include "Scripts/Engine/Core/VectorMath.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Formatting.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Scripts/Engine/Core/Mathf.h"

#include <gtest/gtest.h>

#include <vector>

#include <bit>
#include <functional>
#include <limits>
#include <string>

namespace VectorMathTests
{
using OrvexEngine::Matrix4x4;
using OrvexEngine::Quaternion;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::Vector4;
using OrvexEngine::ValueTypeRules::Boxed;

// Its bits are 0x7FC00000, which the hash test below relies on as 2143289344.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The class name of what the call raised; empty when it raised nothing.
std::string Raised(const std::function<void()>& call)
{
    // The exception is caught here and reduced to its full class name, so a test can compare text
    // and an unexpected success shows up as an empty string.
    Kestro::Exception* exception = Kestro::CatchExceptions(call);
    return exception != nullptr ? exception->GetClass()->GetFullName() : "";
}

void ExpectNear(Vector3 expected, Vector3 actual, const char* what)
{
    // Each component has its own tolerance of 1e-6, tighter than the 1e-5 length that == of two
    // vectors allows, and a failure names the component that is off.
    EXPECT_NEAR(expected.x, actual.x, 1e-6F) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-6F) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-6F) << what;
}

TEST(ScriptVectors, EqualityIsApproximateAndANaNComponentIsNeitherEqualNorUnequal)
{
    struct Case
    {
        // Both verdicts are stored because they are not opposites: a row with a NaN expects false
        // for each.
        Vector3 a, b;
        bool equal, unequal;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true, false},
        {{1, 0, 0}, {1.000009F, 0, 0}, true, false}, // squared difference 8.1e-11
        {{1, 0, 0}, {1.000011F, 0, 0}, false, true}, // 1.2e-10
        {{kNaN, 0, 0}, {kNaN, 0, 0}, false, false},
        {{kNaN, 0, 0}, {1, 0, 0}, false, false},
        {{0, 0, 0}, {0, kNaN, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.equal, c.a == c.b) << c.a.x << " " << c.b.x;
        EXPECT_EQ(c.unequal, c.a != c.b) << c.a.x << " " << c.b.x;
        // Every difference in the table lies in x or y, so dropping z leaves both verdicts
        // unchanged for Vector2.
        EXPECT_EQ(c.equal, Vector2(c.a) == Vector2(c.b));
        EXPECT_EQ(c.unequal, Vector2(c.a) != Vector2(c.b));
        // Vector4 declares no op_Inequality, so only == is checked, with w equal on both sides.
        EXPECT_EQ(c.equal, (Vector4{c.a.x, c.a.y, c.a.z, 0}) == (Vector4{c.b.x, c.b.y, c.b.z, 0}));
    }

    // Equals compares exactly, NaN equal to NaN, and only with a boxed value of the same type.
    const Vector3 withNaN{kNaN, 1, 2};
    EXPECT_TRUE(withNaN.Equals(Boxed(withNaN)));
    EXPECT_FALSE(withNaN == withNaN);
    // The same pair counts as equal under == in the table above; Equals has no tolerance and tells
    // them apart.
    EXPECT_FALSE((Vector3{1, 0, 0}).Equals(Boxed(Vector3{1.000009F, 0, 0})));
    // The components would match if z were taken as 0, but the class of the boxed value is
    // compared first.
    EXPECT_FALSE((Vector3{1, 2, 0}).Equals(Boxed(Vector2{1, 2})));
    EXPECT_FALSE((Vector3{1, 2, 0}).Equals(nullptr));
    EXPECT_TRUE((Vector2{kNaN, 1}).Equals(Boxed(Vector2{kNaN, 1})));
    EXPECT_TRUE((Vector4{kNaN, 1, 2, 3}).Equals(Boxed(Vector4{kNaN, 1, 2, 3})));
    EXPECT_TRUE((Quaternion{kNaN, 0, 0, 1}).Equals(Boxed(Quaternion{kNaN, 0, 0, 1})));
    // Quaternion and Vector4 hold identical bits here, so only the class can make the answer
    // false.
    EXPECT_FALSE((Quaternion{0, 0, 0, 1}).Equals(Boxed(Vector4{0, 0, 0, 1})));
}

TEST(ScriptVectors, HashesMixTheFloatBitPatterns)
{
    // 1 is 0x3F800000 and 2 is 0x40000000; shifting the latter left by 2 pushes its only set bit
    // out, so the hash is that of x alone.
    EXPECT_EQ(1065353216, (Vector2{1, 2}).GetHashCode());
    // -3 is 0xC0400000, and its arithmetic shift right by 2 gives 0xF0100000; XOR with 0x3F800000
    // makes 0xCF900000, which is negative. A logical shift would give a positive hash instead.
    EXPECT_EQ(-812646400, (Vector3{1, 2, -3}).GetHashCode());
    // 0.5 is 0x3F000000, halved to 0x1F800000 by the shift for w, which turns the previous
    // 0xCF900000 into 0xD0100000.
    EXPECT_EQ(-804257792, (Vector4{1, 2, -3, 0.5F}).GetHashCode());
    EXPECT_EQ(-804257792, (Quaternion{1, 2, -3, 0.5F}).GetHashCode());
    EXPECT_EQ(2143289344, (Vector3{kNaN, 0, 0}).GetHashCode());
    Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1;
    // This equals hashing each column as a Vector4 and mixing the four results again: 0x3F800000 ^
    // 0xF8000000 ^ 0x03F80000 ^ 0x0FE00000 = 0xCB980000.
    EXPECT_EQ(-879230976, identity.GetHashCode());
}

TEST(ScriptVectors, NormalisingLerpingAndMeasuring)
{
    // Normalize returns zero at or below a length of 1e-5.
    EXPECT_TRUE(Vector3::Normalize(Vector3{1e-6F, 0, 0}).Equals(Boxed(Vector3{0, 0, 0})));
    // Twice the threshold is already enough for a full division by the length, giving exactly 1.
    EXPECT_TRUE(Vector3::Normalize(Vector3{2e-5F, 0, 0}).Equals(Boxed(Vector3{1, 0, 0})));
    EXPECT_TRUE((Vector3{0, 3, 4}).get_normalized().Equals(Boxed(Vector3{0, 0.6F, 0.8F})));

    const Vector3 a{1, 2, 3};
    const Vector3 b{5, -2, 5};
    // Exact equality with the end point shows that t is clamped: unclamped, 1.5 would carry x on
    // to 1 + 4 * 1.5 = 7.
    EXPECT_TRUE(Vector3::Lerp(a, b, 1.5F).Equals(Boxed(b)));
    EXPECT_TRUE(Vector3::Lerp(a, b, -1.0F).Equals(Boxed(a)));
    EXPECT_TRUE(Vector3::Lerp(a, b, 0.5F).Equals(Boxed(Vector3{3, 0, 4})));
    // The difference is (4, -4, 2), whose squared length 36 has an exact root.
    EXPECT_EQ(6.0F, Vector3::Distance(a, b));
    EXPECT_EQ(14.0F, a.get_sqrMagnitude());
    // The minimum is taken per component, so the result mixes both inputs: y comes from b, x and z
    // from a.
    EXPECT_TRUE(Vector3::Min(a, b).Equals(Boxed(Vector3{1, -2, 3})));
    EXPECT_TRUE(Vector3::Max(a, b).Equals(Boxed(Vector3{5, 2, 5})));
    EXPECT_EQ(-11.0F, Vector2::Dot(Vector2{1, 2}, Vector2{-3, -4}));
    EXPECT_TRUE(Vector2::Scale(Vector2{1, 2}, Vector2{-3, 4}).Equals(Boxed(Vector2{-3, 8})));
    EXPECT_EQ(30.0F, Vector4::SqrMagnitude(Vector4{1, 2, 3, 4}));

    // Vector2 and Vector3 convert both ways, z dropped or 0.
    const Vector3 widened = Vector2{1, 2};
    EXPECT_TRUE(widened.Equals(Boxed(Vector3{1, 2, 0})));
    const Vector2 narrowed = Vector3{1, 2, 3};
    EXPECT_TRUE(narrowed.Equals(Boxed(Vector2{1, 2})));
}

TEST(ScriptQuaternions, EulerTurnsAboutZThenXThenY)
{
    // The rotation goes on the left of the point; no operator is declared for the opposite order.
    ExpectNear({0, 0, 1}, Quaternion::Euler(90, 0, 0) * Vector3::get_up(), "Euler(90, 0, 0) * up");
    ExpectNear({1, 0, 0}, Quaternion::Euler(0, 90, 0) * Vector3::get_forward(), "Euler(0, 90, 0) * forward");
    // About z first: right turns to up, which x then turns to forward. The other order would
    // leave right on the x axis and turn it to up.
    ExpectNear({0, 0, 1}, Quaternion::Euler(90, 0, 90) * Vector3::get_right(), "Euler(90, 0, 90) * right");
    ExpectNear({1, 0, 0}, Quaternion::AngleAxis(90, Vector3::get_up()) * Vector3::get_forward(), "AngleAxis(90, up)");
    // The axis need not be normalised.
    ExpectNear({1, 0, 0}, Quaternion::AngleAxis(90, Vector3{0, 5, 0}) * Vector3::get_forward(), "AngleAxis(90, 5 up)");
}

TEST(ScriptQuaternions, DegenerateAxesInversesAndInequality)
{
    // Both short axes lie below the 1e-6 limit, one along x and one along z, and must give exactly
    // the identity whatever the angle.
    for (Vector3 axis : {Vector3{0, 0, 0}, Vector3{1e-7F, 0, 0}, Vector3{0, 0, 1e-7F}})
        EXPECT_TRUE(Quaternion::AngleAxis(123, axis).Equals(Boxed(Quaternion{0, 0, 0, 1}))) << axis.x << " " << axis.z;

    // The conjugate by sign bits: zeros flip too, nothing is divided by the length.
    const Quaternion inverse = Quaternion::Inverse(Quaternion{1, 0, -3, 4});
    // The input has squared length 26, so a true inverse would yield -1/26 here; the plain
    // conjugate keeps -1.
    EXPECT_EQ(-1.0F, inverse.x);
    // The bits are compared because -0.0 == 0.0 holds for floats and would hide whether the sign
    // was flipped.
    EXPECT_EQ(0x80000000u, std::bit_cast<std::uint32_t>(inverse.y));
    EXPECT_EQ(3.0F, inverse.z);
    EXPECT_EQ(4.0F, inverse.w);

    const Quaternion q = Quaternion::Euler(30, 40, 50);
    const Quaternion minusQ{-q.x, -q.y, -q.z, -q.w};
    // The dot product of q with itself is about 1, above the 0.999999 limit, even if rounding
    // leaves it slightly short of 1.
    EXPECT_FALSE(q != q);
    EXPECT_TRUE(q != minusQ); // the same rotation, dot product -1
    EXPECT_NEAR(1.0F, Quaternion::Dot(q, q), 1e-6F);
    // The product in parentheses rotates the vector first and the conjugate then undoes it, which
    // works because Euler gives a quaternion of length 1.
    ExpectNear(Vector3{0.3F, -0.2F, 0.9F}, Quaternion::Inverse(q) * (q * Vector3{0.3F, -0.2F, 0.9F}), "q^-1 q v");
}

TEST(ScriptVectors, IndexersAcceptExactlyTheirComponents)
{
    // The lambdas in the table capture these variables by reference, so writes made through one
    // row stay visible after the loop.
    Vector2 v2{1, 2};
    Vector3 v3{1, 2, 3};
    Vector4 v4{1, 2, 3, 4};
    Matrix4x4 m{};
    struct Case
    {
        const char* what;
        int count;
        std::function<float(int)> get;
        // Empty for a type without an indexed setter; calling an empty std::function would throw,
        // hence the tests of c.set below.
        std::function<void(int, float)> set;
    };
    const Case cases[] = {
        {"Vector2", 2, [&](int i) { return v2.get_Item(i); }, [&](int i, float f) { v2.set_Item(i, f); }},
        {"Vector3", 3, [&](int i) { return v3.get_Item(i); }, [&](int i, float f) { v3.set_Item(i, f); }},
        {"Vector4", 4, [&](int i) { return v4.get_Item(i); }, [&](int i, float f) { v4.set_Item(i, f); }},
        {"Matrix4x4", 16, [&](int i) { return m.get_Item(i); }, nullptr},
    };
    for (const Case& c : cases)
    {
        // Each index gets its own value, 10 + i, so two indices that shared a component would
        // differ from what was written only if read later; the matrix has no setter and must read
        // 0 throughout.
        for (int i = 0; i < c.count; ++i)
        {
            if (c.set)
                c.set(i, 10.0F + float(i));
            EXPECT_EQ(c.set ? 10.0F + float(i) : 0.0F, c.get(i)) << c.what << " " << i;
        }
        // The two nearest invalid indices, one on each side of the range.
        for (int bad : {-1, c.count})
        {
            EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { c.get(bad); })) << c.what << " " << bad;
            if (c.set)
            {
                EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { c.set(bad, 0.0F); })) << c.what << " " << bad;
            }
        }
    }
    // The third component was written as 10 + 2, and the rejected writes of 0 must not have
    // touched it.
    EXPECT_EQ(12.0F, v3.z);
    // Row 0 of column 4 maps to element 0 + 4 * 4 = 16, one past the last.
    EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { m.get_Item(0, 4); }));
    EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { m.GetColumn(4); }));
    EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { m.GetColumn(-1); }));
}

TEST(ScriptMatrices, ElementsAreByColumnsAndProductsAreStandard)
{
    // A translation by (7, 8, 9) after a scale by (2, 3, 4).
    Matrix4x4 translation{};
    // The matrix starts zeroed, so the diagonal must be set for the identity part, including m33,
    // which appears as the last element of column 3 below.
    translation.m00 = translation.m11 = translation.m22 = translation.m33 = 1;
    translation.m03 = 7;
    translation.m13 = 8;
    translation.m23 = 9;
    EXPECT_EQ(7.0F, translation.get_Item(0, 3));
    // Element 12 is row 0 + 4 * column 3, the same float as m03.
    EXPECT_EQ(7.0F, translation.get_Item(12));
    EXPECT_TRUE(translation.GetColumn(3).Equals(Boxed(Vector4{7, 8, 9, 1})));

    const Matrix4x4 scale = Matrix4x4::Scale(Vector3{2, 3, 4});
    EXPECT_EQ(4.0F, scale.get_Item(2, 2));
    EXPECT_EQ(1.0F, scale.get_Item(3, 3));
    EXPECT_EQ(0.0F, scale.get_Item(0, 3));

    const Matrix4x4 both = translation * scale;
    // The right factor acts first: (1, 1, 1) scales to (2, 3, 4) and then moves to (9, 11, 13).
    EXPECT_TRUE(both.MultiplyPoint3x4(Vector3{1, 1, 1}).Equals(Boxed(Vector3{9, 11, 13})));
    // With the factors swapped the point moves to (8, 9, 10) first and is then scaled, so a
    // reversed product could not pass both lines.
    EXPECT_TRUE((scale * translation).MultiplyPoint3x4(Vector3{1, 1, 1}).Equals(Boxed(Vector3{16, 27, 40})));

    Matrix4x4 withNaN = both;
    // Equals on the matrix must follow the same NaN rule as the vectors, here for a single
    // element.
    withNaN.m21 = kNaN;
    EXPECT_TRUE(withNaN.Equals(Boxed(withNaN)));
    EXPECT_FALSE(withNaN.Equals(Boxed(both)));
    EXPECT_FALSE(both.Equals(Boxed(Vector4{})));
}

TEST(ScriptVectors, TextListsTheComponentsInOrder)
{
    EXPECT_EQ("(1.0, -2.5)", (Vector2{1, -2.5F}).ToString()->ToUTF8());
    // One decimal place is shown, so 2.26 rounds to 2.3.
    EXPECT_EQ("(1.0, 2.3, -3.0)", (Vector3{1, 2.26F, -3}).ToString()->ToUTF8());
    EXPECT_EQ("(1.0, 2.0, 3.0, 4.0)", (Vector4{1, 2, 3, 4}).ToString()->ToUTF8());
    EXPECT_EQ("(0.0, 0.0, 0.0, 1.0)", (Quaternion{0, 0, 0, 1}).ToString()->ToUTF8());
    // The runtime's text operation finds the override on the boxed value.
    EXPECT_EQ("(1.0, 2.0, 3.0)", Kestro::ToStringUTF8(Boxed(Vector3{1, 2, 3})));

    // Row by row.
    Matrix4x4 m{};
    // m01 is element 4 in memory and m10 is element 1, so text written in storage order would swap
    // the 1 and the 2.
    m.m01 = 1;
    m.m10 = 2;
    m.m33 = 3;
    EXPECT_EQ("0.00000\t1.00000\t0.00000\t0.00000\n"
              "2.00000\t0.00000\t0.00000\t0.00000\n"
              "0.00000\t0.00000\t0.00000\t0.00000\n"
              "0.00000\t0.00000\t0.00000\t3.00000\n",
              m.ToString()->ToUTF8());
}

// The internal calls' script methods describe the signature texts that their wrappers resolve,
// and the engine answers each of them.
// A seed restarts the engine's draws: the same seed gives the same draws, another seed others.
TEST(ScriptRandom, TheSameSeedGivesTheSameDraws)
{
    using OrvexEngine::Random;
    auto draws = [](std::int32_t seed) {
        // Seeding comes before any draw, so the list depends on the seed alone and not on earlier
        // use of the generator.
        Random::set_seed(seed);
        std::vector<float> values;
        // Integer and float draws alternate, so the repeat check covers both kinds on one shared
        // sequence; the even positions hold the integers.
        for (int i = 0; i < 8; ++i)
            values.push_back(i % 2 == 0 ? float(Random::Range(1, 8)) : Random::Range(-96.7F, -95.7F));
        return values;
    };
    const std::vector<float> first = draws(7);
    EXPECT_EQ(first, draws(7));
    EXPECT_NE(first, draws(8));
    // Only the even positions are integer draws, and the upper bound 8 is itself excluded.
    for (size_t i = 0; i < first.size(); i += 2)
        EXPECT_TRUE(first[i] >= 1.0F && first[i] <= 7.0F) << first[i];
}

TEST(ScriptInternalCalls, SignatureTextsOfTheMathCallsResolve)
{
    struct Case
    {
        Kestro::Class* klass;
        const char* method;
        int parameterCount;
        const char* signature;
    };
    const Case cases[] = {
        {Kestro::ClassOf<Quaternion>(), "INTERNAL_CALL_AngleAxis", 3,
         "OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)"},
        {Kestro::ClassOf<Quaternion>(), "INTERNAL_CALL_Inverse", 2,
         "OrvexEngine.Quaternion::INTERNAL_CALL_Inverse(OrvexEngine.Quaternion&,OrvexEngine.Quaternion&)"},
        {Kestro::ClassOf<Quaternion>(), "INTERNAL_CALL_Internal_FromEulerRad", 2,
         "OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OrvexEngine.Vector3&,OrvexEngine.Quaternion&)"},
        {Kestro::ClassOf<OrvexEngine::Random*>(), "RandomRangeInt", 2,
         "OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)"},
        {Kestro::ClassOf<OrvexEngine::Random*>(), "set_seed", 1, "OrvexEngine.Random::set_seed(System.Int32)"},
    };
    for (const Case& c : cases)
    {
        // The method is looked up by name and parameter count, and its reflected parameter types
        // then rebuild the signature text.
        ScriptingMethodPtr method = FindMethodInClass(c.klass, c.method, c.parameterCount);
        // Stops the test here, since the method is used on the next lines.
        ASSERT_NE(nullptr, method) << c.method;
        std::string text = c.klass->GetFullName() + "::" + c.method + "(";
        for (int i = 0; i < ScriptingMethodGetParamCount(method); ++i)
            text += (i > 0 ? "," : "") + ScriptingTypeGetName(ScriptingMethodGetParamType(method, i));
        EXPECT_EQ(c.signature, text + ")");
        // The same text must also find a native function; a match with the script method alone
        // would not prove that.
        EXPECT_NE(nullptr, Kestro::ResolveInternalCall(c.signature)) << c.signature;
    }
    EXPECT_NE(nullptr, Kestro::ResolveInternalCall("OrvexEngine.Random::Range(System.Single,System.Single)"));

    // A script calling Euler by reflection reaches the native conversion.
    float angles[] = {0, 90, 0};
    // Value-type arguments are passed as pointers to their storage, so the angles must outlive the
    // call.
    void* arguments[] = {&angles[0], &angles[1], &angles[2]};
    Kestro::Object* rotation =
        Kestro::Invoke(Kestro::ClassOf<Quaternion>()->FindMethod("Euler", 3), nullptr, arguments, nullptr);
    // Unboxing below needs an object, so a null result ends the test first.
    ASSERT_NE(nullptr, rotation);
    ExpectNear({1, 0, 0}, Kestro::UnboxAs<Quaternion>(rotation) * Vector3::get_forward(), "Euler by reflection");
}
} // namespace VectorMathTests

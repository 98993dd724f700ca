#pragma once
// The script-facing vectors, quaternion and matrix: plain records of floats laid out as the
// engine's Vector2f, Vector3f, Vector4f, Quaternionf and Matrix4x4f, so that internal calls read and
// write them in place. Everything runs here on the script side except three quaternion operations
// (AngleAxis, Inverse, the Euler conversion), which are internal calls.
//
//   Vector3 step = Vector3::Normalize(target - position) * speed;
//   Vector3 up = Quaternion::Euler(90, 0, 0) * Vector3::get_up();   // (0, 0, 1)
//
// The rules every value type shares (colours and rectangles too):
// - GetHashCode mixes each float's bit pattern taken as a signed integer;
// - Equals(object) is false unless the object is a boxed value of the same type, and then compares
//   component by component with two NaNs counting as equal;
// - == of the vector types is approximate: the squared length of the difference below
//   kVectorEqualityEpsilon, so a vector with a NaN component is neither == nor != to anything;
// - ToString formats the components with the type's format text through StringFormatter::Format.
// The types stay aggregates (Vector3{1, 2, 3}); the script constructors are the Ctor methods.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/String.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace OrvexEngine
{
namespace ValueTypeRules
{
// Squared length below which two vectors are ==: the single-precision square of 1e-5.
inline constexpr float kVectorEqualityEpsilon = std::bit_cast<float>(0x2EDBE6FEu);
// Vector3::Normalize returns zero at or below this length: single-precision 1e-5.
inline constexpr float kNormalizeEpsilon = std::bit_cast<float>(0x3727C5ACu);
inline constexpr float kDegreesToRadians = std::bit_cast<float>(0x3C8EFA35u);

// The runtime's float hash and float Equals.
inline std::int32_t FloatHash(float value)
{
    return std::bit_cast<std::int32_t>(value);
}
inline bool FloatEquals(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
// Hashes of up to four components mixed as every value type does: h0 ^ (h1 << 2) ^ (h2 >> 2) ^
// (h3 >> 1), the right shifts arithmetic.
inline std::int32_t MixHashes(std::int32_t h0, std::int32_t h1, std::int32_t h2 = 0, std::int32_t h3 = 0)
{
    return h0 ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(h1) << 2) ^ (h2 >> 2) ^ (h3 >> 1);
}

// The value of a boxed object when it is a boxed T; null otherwise (null included).
template<typename T>
const T* UnboxedIf(Kestro::Object* object)
{
    if (object == nullptr || object->GetClass() != Kestro::ClassOf<T>())
        return nullptr;
    return &Kestro::UnboxAs<T>(object);
}

// A boxed copy of a value of a registered value type (Equals compares with boxed values).
template<typename T>
Kestro::Object* Boxed(T value)
{
    return Kestro::Box(Kestro::ClassOf<T>(), &value);
}

// StringFormatter::Format of the format text with the values boxed, in order.
Kestro::String* FormatBoxed(const char* format, Kestro::ArrayRef<Kestro::Object*> arguments);
template<typename T>
Kestro::String* FormatValues(const char* format, std::initializer_list<T> values)
{
    auto arguments = Kestro::ArrayRef<Kestro::Object*>::New(static_cast<std::int32_t>(values.size()));
    std::int32_t index = 0;
    for (const T& value : values)
        arguments.SetAt(index++, Boxed(value));
    return FormatBoxed(format, arguments);
}

// Raises System.IndexOutOfRangeException with the message.
[[noreturn]] void RaiseIndexOutOfRange(const char* message);
} // namespace ValueTypeRules

struct Vector3;

struct Vector2
{
    float x, y;

    void Ctor(float newX, float newY);
    float get_Item(std::int32_t index) const;
    void set_Item(std::int32_t index, float value);

    static Vector2 Scale(Vector2 a, Vector2 b);
    static float Dot(Vector2 a, Vector2 b);
    float get_sqrMagnitude() const;
    static float SqrMagnitude(Vector2 a);

    static Vector2 get_zero() { return {0.0F, 0.0F}; }
    static Vector2 get_one() { return {1.0F, 1.0F}; }
    static Vector2 get_up() { return {0.0F, 1.0F}; }
    static Vector2 get_right() { return {1.0F, 0.0F}; }

    static Vector2 op_Addition(Vector2 a, Vector2 b);
    static Vector2 op_Subtraction(Vector2 a, Vector2 b);
    static Vector2 op_Multiply(Vector2 a, float d);
    static Vector2 op_Division(Vector2 a, float d);
    static bool op_Equality(Vector2 a, Vector2 b);
    static bool op_Inequality(Vector2 a, Vector2 b);
    // (x, y) of a Vector3, z dropped; and (x, y, 0).
    static Vector2 op_Implicit(Vector3 v);
    static Vector3 op_Implicit(Vector2 v);
    operator Vector3() const;

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct Vector3
{
    float x, y, z;

    void Ctor(float newX, float newY, float newZ);
    // z = 0.
    void Ctor(float newX, float newY);
    float get_Item(std::int32_t index) const;
    void set_Item(std::int32_t index, float value);

    // t clamped to [0, 1].
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    // value / its length, or zero when the length is at most kNormalizeEpsilon.
    static Vector3 Normalize(Vector3 value);
    Vector3 get_normalized() const;
    static float Dot(Vector3 a, Vector3 b);
    static float Distance(Vector3 a, Vector3 b);
    static float Magnitude(Vector3 a);
    static float SqrMagnitude(Vector3 a);
    float get_sqrMagnitude() const;
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    static Vector3 get_zero() { return {0.0F, 0.0F, 0.0F}; }
    static Vector3 get_one() { return {1.0F, 1.0F, 1.0F}; }
    static Vector3 get_forward() { return {0.0F, 0.0F, 1.0F}; }
    static Vector3 get_back() { return {0.0F, 0.0F, -1.0F}; }
    static Vector3 get_up() { return {0.0F, 1.0F, 0.0F}; }
    static Vector3 get_down() { return {0.0F, -1.0F, 0.0F}; }
    static Vector3 get_left() { return {-1.0F, 0.0F, 0.0F}; }
    static Vector3 get_right() { return {1.0F, 0.0F, 0.0F}; }

    static Vector3 op_Addition(Vector3 a, Vector3 b);
    static Vector3 op_Subtraction(Vector3 a, Vector3 b);
    static Vector3 op_Multiply(Vector3 a, float d);
    static Vector3 op_Division(Vector3 a, float d);
    static bool op_Equality(Vector3 a, Vector3 b);
    static bool op_Inequality(Vector3 a, Vector3 b);
    operator Vector2() const;

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct Vector4
{
    float x, y, z, w;

    void Ctor(float newX, float newY, float newZ, float newW);
    float get_Item(std::int32_t index) const;
    void set_Item(std::int32_t index, float value);

    static float Dot(Vector4 a, Vector4 b);
    static float SqrMagnitude(Vector4 a);
    float get_sqrMagnitude() const;
    static Vector4 get_zero() { return {0.0F, 0.0F, 0.0F, 0.0F}; }

    static Vector4 op_Subtraction(Vector4 a, Vector4 b);
    static Vector4 op_Division(Vector4 a, float d);
    static bool op_Equality(Vector4 a, Vector4 b);

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct Quaternion
{
    float x, y, z, w;

    static float Dot(Quaternion a, Quaternion b);
    // The rotation of angle degrees about axis; the identity for an axis shorter than 1e-6.
    static Quaternion AngleAxis(float angle, Vector3 axis);
    // The conjugate (-x, -y, -z, w): the inverse of a rotation of length 1.
    static Quaternion Inverse(Quaternion rotation);
    // Degrees; a rotated vector turns about z, then x, then y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Internal_FromEulerRad(Vector3 euler);

    // The internal calls behind them.
    static void INTERNAL_CALL_AngleAxis(float angle, Vector3& axis, Quaternion& value);
    static void INTERNAL_CALL_Inverse(Quaternion& rotation, Quaternion& value);
    static void INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler, Quaternion& value);

    // The point rotated.
    static Vector3 op_Multiply(Quaternion rotation, Vector3 point);
    // Dot product at most 0.999999.
    static bool op_Inequality(Quaternion a, Quaternion b);

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

// By columns: element m<row><column> is element row + 4 * column.
struct Matrix4x4
{
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;

    float get_Item(std::int32_t index) const;
    float get_Item(std::int32_t row, std::int32_t column) const;
    Vector4 GetColumn(std::int32_t i) const;
    Vector3 MultiplyPoint3x4(Vector3 v) const;
    static Matrix4x4 Scale(Vector3 v);
    static Matrix4x4 op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs);

    std::int32_t GetHashCode() const;
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

// The formatting routine behind every value type's text.
struct StringFormatter : Kestro::Object
{
    static Kestro::String* Format(Kestro::String* format, Kestro::ArrayRef<Kestro::Object*> arguments);
};

inline Vector2::operator Vector3() const
{
    return Vector2::op_Implicit(*this);
}
inline Vector3::operator Vector2() const
{
    return Vector2::op_Implicit(*this);
}

// The operators of script code written in C++.
inline Vector2 operator+(Vector2 a, Vector2 b)
{
    return Vector2::op_Addition(a, b);
}
inline Vector2 operator-(Vector2 a, Vector2 b)
{
    return Vector2::op_Subtraction(a, b);
}
inline Vector2 operator*(Vector2 a, float d)
{
    return Vector2::op_Multiply(a, d);
}
inline Vector2 operator/(Vector2 a, float d)
{
    return Vector2::op_Division(a, d);
}
inline bool operator==(Vector2 a, Vector2 b)
{
    return Vector2::op_Equality(a, b);
}
inline bool operator!=(Vector2 a, Vector2 b)
{
    return Vector2::op_Inequality(a, b);
}
inline Vector3 operator+(Vector3 a, Vector3 b)
{
    return Vector3::op_Addition(a, b);
}
inline Vector3 operator-(Vector3 a, Vector3 b)
{
    return Vector3::op_Subtraction(a, b);
}
inline Vector3 operator*(Vector3 a, float d)
{
    return Vector3::op_Multiply(a, d);
}
inline Vector3 operator/(Vector3 a, float d)
{
    return Vector3::op_Division(a, d);
}
inline bool operator==(Vector3 a, Vector3 b)
{
    return Vector3::op_Equality(a, b);
}
inline bool operator!=(Vector3 a, Vector3 b)
{
    return Vector3::op_Inequality(a, b);
}
inline Vector4 operator-(Vector4 a, Vector4 b)
{
    return Vector4::op_Subtraction(a, b);
}
inline Vector4 operator/(Vector4 a, float d)
{
    return Vector4::op_Division(a, d);
}
inline bool operator==(Vector4 a, Vector4 b)
{
    return Vector4::op_Equality(a, b);
}
inline Vector3 operator*(Quaternion rotation, Vector3 point)
{
    return Quaternion::op_Multiply(rotation, point);
}
inline bool operator!=(Quaternion a, Quaternion b)
{
    return Quaternion::op_Inequality(a, b);
}
inline Matrix4x4 operator*(Matrix4x4 lhs, Matrix4x4 rhs)
{
    return Matrix4x4::op_Multiply(lhs, rhs);
}

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16 && sizeof(Quaternion) == 16 &&
                  sizeof(Matrix4x4) == 64,
              "the script value types keep the layouts of the engine's");
} // namespace OrvexEngine

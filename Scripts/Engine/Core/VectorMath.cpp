/*
 * Implements the script-facing vector, quaternion and matrix value types: element access,
 * arithmetic, comparison, hashing and text. Most arithmetic is done in place, while building a
 * quaternion from angles and inverting one go through internal calls that fill an output value.
 * Two kinds of equality live side by side: the operators accept small differences, whereas Equals
 * goes component by component and GetHashCode is built from those same components. Matrix elements
 * are reached through one column-by-column table shared by the indexers, the product and Equals.
 * Every ToString passes a format and its values through the shared ValueTypeRules helpers.
 */
#include "Scripts/Engine/Core/VectorMath.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Formatting.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Scripts/Engine/Core/Mathf.h"

#include <type_traits>

namespace OrvexEngine
{
namespace vector_math_detail
{
// F1 keeps one decimal, so different values can print alike: 1.01 and 1.02 both appear as 1.0. The
// text is no substitute for a comparison.
constexpr const char kVector2Format[] = "({0:F1}, {1:F1})";
constexpr const char kVector3Format[] = "({0:F1}, {1:F1}, {2:F1})";
// Shared by Vector4 and Quaternion.
constexpr const char kVector4Format[] = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";
// Placeholders run along the rows, four to a line, and the last row ends in a line break too. This
// order differs from that of kMatrixElements.
constexpr const char kMatrixFormat[] = "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                       "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";

// The quaternion's inequality bound: 0.999999 in single precision.
constexpr float kQuaternionDotEpsilon = std::bit_cast<float>(0x3F7FFFEFu);

// Maps a flat index to a named field, column by column: the index is row + 4 * column, so 6 is row
// 2 of column 1, m21. The indexers, the product and Equals depend on this order.
constexpr float Matrix4x4::*const kMatrixElements[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30, &Matrix4x4::m01, &Matrix4x4::m11,
    &Matrix4x4::m21, &Matrix4x4::m31, &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};

// The internal calls take the values as the engine's own types, which share their layouts.
template<typename Native, typename Script>
Native* AsNative(Script& value)
{
    // Stops the build if the sizes drift apart. It can't see the order of the fields, so that has
    // to be kept in step by hand when either type changes.
    static_assert(sizeof(Native) == sizeof(Script) && std::is_trivially_copyable_v<Script>);
    // The result points at the caller's own value, not at a copy, so what the engine writes
    // through it lands in the script value.
    return reinterpret_cast<Native*>(&value);
}
} // namespace vector_math_detail

Kestro::String* ValueTypeRules::FormatBoxed(const char* format, Kestro::ArrayRef<Kestro::Object*> arguments)
{
    return StringFormatter::Format(Kestro::String::New(format), arguments);
}

// The indexer getters have no return statement after calling this, so it must leave by raising and
// never come back.
void ValueTypeRules::RaiseIndexOutOfRange(const char* message)
{
    Kestro::Raise<Kestro::IndexOutOfRangeException>(message);
}

Kestro::String* StringFormatter::Format(Kestro::String* format, Kestro::ArrayRef<Kestro::Object*> arguments)
{
    return Kestro::Format(format, arguments);
}

// Vector2

void Vector2::Ctor(float newX, float newY)
{
    x = newX;
    y = newY;
}

// Negative indices fall into the default branch together with those that are too large.
float Vector2::get_Item(std::int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        default: ValueTypeRules::RaiseIndexOutOfRange("Vector2 index out of range: 0 is x, 1 is y.");
    }
}

// An index out of range raises before anything is written, so the vector keeps its old values.
void Vector2::set_Item(std::int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        default: ValueTypeRules::RaiseIndexOutOfRange("Vector2 index out of range: 0 is x, 1 is y.");
    }
}

Vector2 Vector2::Scale(Vector2 a, Vector2 b)
{
    return {a.x * b.x, a.y * b.y};
}

float Vector2::Dot(Vector2 a, Vector2 b)
{
    return a.x * b.x + a.y * b.y;
}

// Leaves out the square root, which is enough for comparing lengths; a limit compared with it must
// be squared as well.
float Vector2::get_sqrMagnitude() const
{
    return x * x + y * y;
}

float Vector2::SqrMagnitude(Vector2 a)
{
    return a.x * a.x + a.y * a.y;
}

Vector2 Vector2::op_Addition(Vector2 a, Vector2 b)
{
    return {a.x + b.x, a.y + b.y};
}

Vector2 Vector2::op_Subtraction(Vector2 a, Vector2 b)
{
    return {a.x - b.x, a.y - b.y};
}

Vector2 Vector2::op_Multiply(Vector2 a, float d)
{
    return {a.x * d, a.y * d};
}

// A zero divisor isn't rejected. Under IEEE rules the components become infinite, or NaN where 0
// is divided by 0.
Vector2 Vector2::op_Division(Vector2 a, float d)
{
    return {a.x / d, a.y / d};
}

// The bound applies to the squared distance, not to the distance itself. Such a tolerance isn't
// transitive: a may equal b and b equal c while a and c differ.
bool Vector2::op_Equality(Vector2 a, Vector2 b)
{
    return SqrMagnitude(a - b) < ValueTypeRules::kVectorEqualityEpsilon;
}

// Written out with the opposite comparison instead of negating op_Equality. If a component is NaN,
// both operators return false.
bool Vector2::op_Inequality(Vector2 a, Vector2 b)
{
    return SqrMagnitude(a - b) >= ValueTypeRules::kVectorEqualityEpsilon;
}

// Drops z without a check. The overload below sets z to 0, so a Vector2 converted to Vector3 and
// back is unchanged.
Vector2 Vector2::op_Implicit(Vector3 v)
{
    return {v.x, v.y};
}

Vector3 Vector2::op_Implicit(Vector2 v)
{
    return {v.x, v.y, 0.0F};
}

// Hashes the components themselves, without the operators' tolerance. Two vectors that op_Equality
// accepts may therefore hash differently, so this belongs with Equals.
std::int32_t Vector2::GetHashCode() const
{
    return ValueTypeRules::MixHashes(ValueTypeRules::FloatHash(x), ValueTypeRules::FloatHash(y));
}

bool Vector2::Equals(Kestro::Object* other) const
{
    // If UnboxedIf yields no Vector2, v is null and the answer is false; the null test has to come
    // first, before v is read.
    const Vector2* v = ValueTypeRules::UnboxedIf<Vector2>(other);
    return v != nullptr && ValueTypeRules::FloatEquals(x, v->x) && ValueTypeRules::FloatEquals(y, v->y);
}

Kestro::String* Vector2::ToString() const
{
    return ValueTypeRules::FormatValues<float>(vector_math_detail::kVector2Format, {x, y});
}

// Vector3

void Vector3::Ctor(float newX, float newY, float newZ)
{
    x = newX;
    y = newY;
    z = newZ;
}

// Sets z to 0 explicitly, so an earlier z does not survive a second construction on the same
// storage.
void Vector3::Ctor(float newX, float newY)
{
    Ctor(newX, newY, 0.0F);
}

float Vector3::get_Item(std::int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        default: ValueTypeRules::RaiseIndexOutOfRange("Vector3 index out of range: 0 is x, 1 is y, 2 is z.");
    }
}

void Vector3::set_Item(std::int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        default: ValueTypeRules::RaiseIndexOutOfRange("Vector3 index out of range: 0 is x, 1 is y, 2 is z.");
    }
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    // Clamping rules out extrapolation: t = 1.5 acts as 1. With a.x = 2, b.x = 6 and t = 0.25 the
    // result is 2 + 4 * 0.25 = 3.
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::Normalize(Vector3 value)
{
    const float magnitude = Magnitude(value);
    // Avoids dividing by a length close to zero, which would blow up rounding noise; such vectors
    // become zero, as does one whose length is NaN. Otherwise (3, 0, 4) has length 5 and gives
    // (0.6, 0, 0.8).
    if (magnitude > ValueTypeRules::kNormalizeEpsilon)
        return value / magnitude;
    return get_zero();
}

Vector3 Vector3::get_normalized() const
{
    return Normalize(*this);
}

float Vector3::Dot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Vector3::Distance(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float Vector3::Magnitude(Vector3 a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

float Vector3::SqrMagnitude(Vector3 a)
{
    return a.x * a.x + a.y * a.y + a.z * a.z;
}

float Vector3::get_sqrMagnitude() const
{
    return SqrMagnitude(*this);
}

// Works on each axis separately, so the result may be neither input: (1, 5, 0) and (3, 2, 4) give
// (1, 2, 0). Max gives (3, 5, 4) for the same pair, so together they span the enclosing box.
Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}

Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}

Vector3 Vector3::op_Addition(Vector3 a, Vector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 Vector3::op_Subtraction(Vector3 a, Vector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Vector3::op_Multiply(Vector3 a, float d)
{
    return {a.x * d, a.y * d, a.z * d};
}

Vector3 Vector3::op_Division(Vector3 a, float d)
{
    return {a.x / d, a.y / d, a.z / d};
}

// Same tolerance on the squared distance as for Vector2, but summed over three axes, so small
// differences add up.
bool Vector3::op_Equality(Vector3 a, Vector3 b)
{
    return SqrMagnitude(a - b) < ValueTypeRules::kVectorEqualityEpsilon;
}

bool Vector3::op_Inequality(Vector3 a, Vector3 b)
{
    return SqrMagnitude(a - b) >= ValueTypeRules::kVectorEqualityEpsilon;
}

std::int32_t Vector3::GetHashCode() const
{
    using ValueTypeRules::FloatHash;
    return ValueTypeRules::MixHashes(FloatHash(x), FloatHash(y), FloatHash(z));
}

// No tolerance from kVectorEqualityEpsilon applies here, so this can reject a pair that
// op_Equality accepts.
bool Vector3::Equals(Kestro::Object* other) const
{
    using ValueTypeRules::FloatEquals;
    const Vector3* v = ValueTypeRules::UnboxedIf<Vector3>(other);
    return v != nullptr && FloatEquals(x, v->x) && FloatEquals(y, v->y) && FloatEquals(z, v->z);
}

Kestro::String* Vector3::ToString() const
{
    return ValueTypeRules::FormatValues<float>(vector_math_detail::kVector3Format, {x, y, z});
}

// Vector4

void Vector4::Ctor(float newX, float newY, float newZ, float newW)
{
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
}

float Vector4::get_Item(std::int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        default: ValueTypeRules::RaiseIndexOutOfRange("Vector4 index out of range: 0 is x, 1 is y, 2 is z, 3 is w.");
    }
}

// Follows the same index order as the getter; the two switches must change together.
void Vector4::set_Item(std::int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        case 3: w = value; break;
        default: ValueTypeRules::RaiseIndexOutOfRange("Vector4 index out of range: 0 is x, 1 is y, 2 is z, 3 is w.");
    }
}

float Vector4::Dot(Vector4 a, Vector4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Vector4::SqrMagnitude(Vector4 a)
{
    return Dot(a, a);
}

float Vector4::get_sqrMagnitude() const
{
    return Dot(*this, *this);
}

Vector4 Vector4::op_Subtraction(Vector4 a, Vector4 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

Vector4 Vector4::op_Division(Vector4 a, float d)
{
    return {a.x / d, a.y / d, a.z / d, a.w / d};
}

// w weighs as much as the other components, so vectors that differ only in w can be unequal.
bool Vector4::op_Equality(Vector4 a, Vector4 b)
{
    return SqrMagnitude(a - b) < ValueTypeRules::kVectorEqualityEpsilon;
}

std::int32_t Vector4::GetHashCode() const
{
    using ValueTypeRules::FloatHash;
    return ValueTypeRules::MixHashes(FloatHash(x), FloatHash(y), FloatHash(z), FloatHash(w));
}

bool Vector4::Equals(Kestro::Object* other) const
{
    using ValueTypeRules::FloatEquals;
    const Vector4* v = ValueTypeRules::UnboxedIf<Vector4>(other);
    return v != nullptr && FloatEquals(x, v->x) && FloatEquals(y, v->y) && FloatEquals(z, v->z) && FloatEquals(w, v->w);
}

Kestro::String* Vector4::ToString() const
{
    return ValueTypeRules::FormatValues<float>(vector_math_detail::kVector4Format, {x, y, z, w});
}

// Quaternion

float Quaternion::Dot(Quaternion a, Quaternion b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// axis is a by-value parameter, so the reference handed on refers to this method's copy and the
// caller's vector is out of reach. The zero-filled value is just storage for the result.
Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Quaternion value{};
    INTERNAL_CALL_AngleAxis(angle, axis, value);
    return value;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion value{};
    INTERNAL_CALL_Inverse(rotation, value);
    return value;
}

// Takes degrees, whereas Internal_FromEulerRad expects radians, so 180 goes on as about 3.1416.
// The parameters hide the fields of the same names, which a static method couldn't use anyway.
Quaternion Quaternion::Euler(float x, float y, float z)
{
    return Internal_FromEulerRad(Vector3{x, y, z} * ValueTypeRules::kDegreesToRadians);
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion value{};
    INTERNAL_CALL_Internal_FromEulerRad(euler, value);
    return value;
}

void Quaternion::INTERNAL_CALL_AngleAxis(float angle, Vector3& axis, Quaternion& value)
{
    using vector_math_detail::AsNative;
    // Being a function-local static, this is constructed on the first call and reused afterwards.
    // The string spells out the managed signature, whose parameters must line up with the native
    // ones: System.Single is the float, and the by-reference types are the pointers.
    static Kestro::InternalCall<void(float, const Vector3f*, Quaternionf*)> s_Call(
        "OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)");
    s_Call(angle, AsNative<const Vector3f>(axis), AsNative<Quaternionf>(value));
}

void Quaternion::INTERNAL_CALL_Inverse(Quaternion& rotation, Quaternion& value)
{
    using vector_math_detail::AsNative;
    static Kestro::InternalCall<void(const Quaternionf*, Quaternionf*)> s_Call(
        "OrvexEngine.Quaternion::INTERNAL_CALL_Inverse(OrvexEngine.Quaternion&,OrvexEngine.Quaternion&)");
    // Input and output are separate objects when called from Inverse, so writing the result
    // doesn't disturb the rotation being read.
    s_Call(AsNative<const Quaternionf>(rotation), AsNative<Quaternionf>(value));
}

void Quaternion::INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler, Quaternion& value)
{
    using vector_math_detail::AsNative;
    // The vector passed here is already in radians; no conversion happens on this path.
    static Kestro::InternalCall<void(const Vector3f*, Quaternionf*)> s_Call(
        "OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OrvexEngine.Vector3&,OrvexEngine.Quaternion&)");
    s_Call(AsNative<const Vector3f>(euler), AsNative<Quaternionf>(value));
}

// Expands the quaternion into the rows of a rotation matrix and applies them to the point. The
// formula assumes unit length and doesn't normalize. For 90 degrees about z, z and w are about
// 0.7071, so zz and wz are both 1, and (1, 0, 0) becomes (0, 1, 0).
Vector3 Quaternion::op_Multiply(Quaternion rotation, Vector3 point)
{
    const float x2 = rotation.x * 2.0F;
    const float y2 = rotation.y * 2.0F;
    const float z2 = rotation.z * 2.0F;
    const float xx = rotation.x * x2;
    const float yy = rotation.y * y2;
    const float zz = rotation.z * z2;
    const float xy = rotation.x * y2;
    const float xz = rotation.x * z2;
    const float yz = rotation.y * z2;
    const float wx = rotation.w * x2;
    const float wy = rotation.w * y2;
    const float wz = rotation.w * z2;
    return {(1.0F - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
            (xy + wz) * point.x + (1.0F - (xx + zz)) * point.y + (yz - wx) * point.z,
            (xz - wy) * point.x + (yz + wx) * point.y + (1.0F - (xx + yy)) * point.z};
}

// For unit quaternions the dot product is 1 when they coincide and shrinks as they turn apart, so
// a low value means different. The sign counts: q and -q describe the same rotation but give -1,
// and are reported as unequal.
bool Quaternion::op_Inequality(Quaternion a, Quaternion b)
{
    return Dot(a, b) <= vector_math_detail::kQuaternionDotEpsilon;
}

// Borrows the Vector4 hash, so a change to that one changes the quaternion hash as well.
std::int32_t Quaternion::GetHashCode() const
{
    return Vector4{x, y, z, w}.GetHashCode();
}

bool Quaternion::Equals(Kestro::Object* other) const
{
    using ValueTypeRules::FloatEquals;
    const Quaternion* q = ValueTypeRules::UnboxedIf<Quaternion>(other);
    return q != nullptr && FloatEquals(x, q->x) && FloatEquals(y, q->y) && FloatEquals(z, q->z) && FloatEquals(w, q->w);
}

// Prints the raw components x, y, z, w, not angles.
Kestro::String* Quaternion::ToString() const
{
    return ValueTypeRules::FormatValues<float>(vector_math_detail::kVector4Format, {x, y, z, w});
}

// Matrix4x4

float Matrix4x4::get_Item(std::int32_t index) const
{
    // A built-in array does no bounds check of its own, so this test has to come before the table
    // lookup.
    if (index < 0 || index >= 16)
        ValueTypeRules::RaiseIndexOutOfRange("Matrix4x4 index out of range: the elements are 0 to 15.");
    return this->*vector_math_detail::kMatrixElements[index];
}

// Row and column aren't checked separately: row 4 of column 0 gives index 4 and reads m01.
float Matrix4x4::get_Item(std::int32_t row, std::int32_t column) const
{
    // Wrapping arithmetic, as the script side computes it; the single index checks the result.
    const std::uint32_t index = static_cast<std::uint32_t>(row) + 4u * static_cast<std::uint32_t>(column);
    return get_Item(static_cast<std::int32_t>(index));
}

Vector4 Matrix4x4::GetColumn(std::int32_t i) const
{
    // The multiplication is done unsigned because signed overflow would be undefined. Column 1
    // starts at 4 and reads m01, m11, m21 and m31; column 4 starts at 16, and the first get_Item
    // raises.
    const std::int32_t first = static_cast<std::int32_t>(4u * static_cast<std::uint32_t>(i));
    return {get_Item(first), get_Item(first + 1), get_Item(first + 2), get_Item(first + 3)};
}

// Treats v as a point with an implied fourth component of 1, which is why m03, m13 and m23 are
// added as the translation. The bottom row is ignored and there is no perspective divide, so this
// suits affine matrices.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 v) const
{
    return {m00 * v.x + m01 * v.y + m02 * v.z + m03, m10 * v.x + m11 * v.y + m12 * v.z + m13,
            m20 * v.x + m21 * v.y + m22 * v.z + m23};
}

Matrix4x4 Matrix4x4::Scale(Vector3 v)
{
    // The braces zero the whole matrix, so only the diagonal has to be set. m33 is 1 to keep the
    // matrix affine.
    Matrix4x4 m{};
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1.0F;
    return m;
}

// Multiplies rows of lhs by columns of rhs. As points are treated as column vectors, the product
// applies rhs first and then lhs.
Matrix4x4 Matrix4x4::op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs)
{
    using vector_math_detail::kMatrixElements;
    Matrix4x4 result{};
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // For row 1 and column 2 this writes element 9, m12, from lhs elements 1, 5, 9 and 13
            // and rhs elements 8 to 11. Steps of 4 walk along a row, steps of 1 down a column.
            result.*kMatrixElements[row + 4 * column] =
                lhs.*kMatrixElements[row] * rhs.*kMatrixElements[4 * column] +
                lhs.*kMatrixElements[row + 4] * rhs.*kMatrixElements[1 + 4 * column] +
                lhs.*kMatrixElements[row + 8] * rhs.*kMatrixElements[2 + 4 * column] +
                lhs.*kMatrixElements[row + 12] * rhs.*kMatrixElements[3 + 4 * column];
        }
    }
    return result;
}

// Combines the four column hashes, which together cover the same sixteen elements that Equals
// compares.
std::int32_t Matrix4x4::GetHashCode() const
{
    return ValueTypeRules::MixHashes(GetColumn(0).GetHashCode(), GetColumn(1).GetHashCode(), GetColumn(2).GetHashCode(),
                                     GetColumn(3).GetHashCode());
}

bool Matrix4x4::Equals(Kestro::Object* other) const
{
    const Matrix4x4* m = ValueTypeRules::UnboxedIf<Matrix4x4>(other);
    if (m == nullptr)
        return false;
    // Column by column as Vector4::Equals compares, without boxing each column.
    for (float Matrix4x4::*element : vector_math_detail::kMatrixElements)
    {
        // Returns at the first difference, so the order of the table affects only the speed, not
        // the answer.
        if (!ValueTypeRules::FloatEquals(this->*element, m->*element))
            return false;
    }
    return true;
}

Kestro::String* Matrix4x4::ToString() const
{
    // The values are listed along the rows to fit the placeholders of kMatrixFormat. Passing them
    // in table order would print the transposed matrix.
    return ValueTypeRules::FormatValues<float>(
        vector_math_detail::kMatrixFormat,
        {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33});
}
} // namespace OrvexEngine

// Registration of the script-facing engine value types (VectorMath.h, Colors.h, Shapes.h and
// LayerMask), with their fields in layout order and their methods under their script names.

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdio>

namespace OrvexEngine::value_type_registration
{
// Public, virtual and hide-by-signature, with no new-slot bit: by the runtime's rules such a
// method takes over the base class's slot of the same signature instead of opening another.
constexpr std::uint16_t kOverride = Kestro::kMethodPublic | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
// Holds only the private and hide-by-signature bits; nothing in the value itself says static.
constexpr std::uint16_t kPrivateStatic = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;

// GetHashCode, Equals and ToString, which every value type but Color32 overrides.
template<typename T>
void Overrides(Kestro::ClassBuilder<T>& c)
{
    // The template keyword is needed because c depends on T; without it the < would be parsed as
    // less-than. T must have all three methods, so a type with only some of them registers those
    // by hand, as Color32 and Ray do.
    c.template Method<&T::GetHashCode>("GetHashCode", kOverride);
    c.template Method<&T::Equals>("Equals", kOverride);
    c.template Method<&T::ToString>("ToString", kOverride);
}
} // namespace OrvexEngine::value_type_registration

// Used for every class below, so they all land in the same assembly and namespace. A void base
// makes a value type; StringFormatter and the wrappers pass Kestro::Object and are reference
// types.
#define ORVEX_ENGINE_VALUE_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// Both conversions between Vector2 and Vector3 are registered on this class, and none on Vector3.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Vector2, void, "Vector2")
{
    using OrvexEngine::Vector2;
    using OrvexEngine::Vector3;
    c.Field("x", &Vector2::x);
    c.Field("y", &Vector2::y);
    c.Constructor<&Vector2::Ctor>();
    // get_Item and set_Item are the names behind an indexer, so v[i] in a script reaches them.
    c.Method<&Vector2::get_Item>("get_Item");
    c.Method<&Vector2::set_Item>("set_Item");
    c.Method<&Vector2::Scale>("Scale");
    c.Method<&Vector2::Dot>("Dot");
    c.Method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude");
    c.Method<&Vector2::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector2::get_zero>("get_zero");
    c.Method<&Vector2::get_one>("get_one");
    c.Method<&Vector2::get_up>("get_up");
    c.Method<&Vector2::get_right>("get_right");
    // Script compilers turn operators into calls of these fixed op_ names, so the spelling is part
    // of the contract: a + b calls op_Addition.
    c.Method<&Vector2::op_Addition>("op_Addition");
    c.Method<&Vector2::op_Subtraction>("op_Subtraction");
    c.Method<&Vector2::op_Multiply>("op_Multiply");
    c.Method<&Vector2::op_Division>("op_Division");
    c.Method<&Vector2::op_Equality>("op_Equality");
    c.Method<&Vector2::op_Inequality>("op_Inequality");
    // op_Implicit is overloaded, and an overloaded name has no single address; the cast to an
    // exact function type picks the one meant. The same pattern recurs wherever a method below has
    // overloads.
    c.Method<static_cast<Vector2 (*)(Vector3)>(&Vector2::op_Implicit)>("op_Implicit");
    c.Method<static_cast<Vector3 (*)(Vector2)>(&Vector2::op_Implicit)>("op_Implicit");
    OrvexEngine::value_type_registration::Overrides(c);
}

// Scripts find these methods by name and signature, so the strings must stay as they are even if a
// C++ method is renamed.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Vector3, void, "Vector3")
{
    using OrvexEngine::Vector3;
    c.Field("x", &Vector3::x);
    c.Field("y", &Vector3::y);
    c.Field("z", &Vector3::z);
    // Two constructors, with three floats and with two, each picked by its parameter list.
    c.Constructor<static_cast<void (Vector3::*)(float, float, float)>(&Vector3::Ctor)>();
    c.Constructor<static_cast<void (Vector3::*)(float, float)>(&Vector3::Ctor)>();
    c.Method<&Vector3::get_Item>("get_Item");
    c.Method<&Vector3::set_Item>("set_Item");
    c.Method<&Vector3::Lerp>("Lerp");
    c.Method<&Vector3::Normalize>("Normalize");
    c.Method<&Vector3::get_normalized>("get_normalized");
    c.Method<&Vector3::Dot>("Dot");
    c.Method<&Vector3::Distance>("Distance");
    c.Method<&Vector3::Magnitude>("Magnitude");
    c.Method<&Vector3::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude");
    c.Method<&Vector3::Min>("Min");
    c.Method<&Vector3::Max>("Max");
    // The get_ prefix is how a property's getter is named, so scripts read these as Vector3.zero,
    // Vector3.one and so on.
    c.Method<&Vector3::get_zero>("get_zero");
    c.Method<&Vector3::get_one>("get_one");
    c.Method<&Vector3::get_forward>("get_forward");
    c.Method<&Vector3::get_back>("get_back");
    c.Method<&Vector3::get_up>("get_up");
    c.Method<&Vector3::get_down>("get_down");
    c.Method<&Vector3::get_left>("get_left");
    c.Method<&Vector3::get_right>("get_right");
    c.Method<&Vector3::op_Addition>("op_Addition");
    c.Method<&Vector3::op_Subtraction>("op_Subtraction");
    c.Method<&Vector3::op_Multiply>("op_Multiply");
    c.Method<&Vector3::op_Division>("op_Division");
    c.Method<&Vector3::op_Equality>("op_Equality");
    c.Method<&Vector3::op_Inequality>("op_Inequality");
    OrvexEngine::value_type_registration::Overrides(c);
}

// The four floats are registered in the order x, y, z, w, the same as for Quaternion; the two
// remain separate script types.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Vector4, void, "Vector4")
{
    using OrvexEngine::Vector4;
    c.Field("x", &Vector4::x);
    c.Field("y", &Vector4::y);
    c.Field("z", &Vector4::z);
    c.Field("w", &Vector4::w);
    // Constructor takes no name, unlike Method: a constructor's name is fixed by the runtime.
    c.Constructor<&Vector4::Ctor>();
    c.Method<&Vector4::get_Item>("get_Item");
    c.Method<&Vector4::set_Item>("set_Item");
    c.Method<&Vector4::Dot>("Dot");
    c.Method<&Vector4::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector4::get_sqrMagnitude>("get_sqrMagnitude");
    c.Method<&Vector4::get_zero>("get_zero");
    c.Method<&Vector4::op_Subtraction>("op_Subtraction");
    c.Method<&Vector4::op_Division>("op_Division");
    c.Method<&Vector4::op_Equality>("op_Equality");
    OrvexEngine::value_type_registration::Overrides(c);
}

// The public calls sit beside the private helpers that take the engine's INTERNAL_CALL form; both
// kinds are registered under their own names.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Quaternion, void, "Quaternion")
{
    using OrvexEngine::Quaternion;
    using OrvexEngine::value_type_registration::kPrivateStatic;
    c.Field("x", &Quaternion::x);
    c.Field("y", &Quaternion::y);
    c.Field("z", &Quaternion::z);
    c.Field("w", &Quaternion::w);
    c.Method<&Quaternion::Dot>("Dot");
    c.Method<&Quaternion::AngleAxis>("AngleAxis");
    c.Method<&Quaternion::Inverse>("Inverse");
    c.Method<&Quaternion::Euler>("Euler");
    // From here to the last INTERNAL_CALL line the methods are marked private, so script code sees
    // AngleAxis, Inverse and Euler but not these.
    c.Method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad", kPrivateStatic);
    c.Method<&Quaternion::INTERNAL_CALL_AngleAxis>("INTERNAL_CALL_AngleAxis", kPrivateStatic);
    c.Method<&Quaternion::INTERNAL_CALL_Inverse>("INTERNAL_CALL_Inverse", kPrivateStatic);
    c.Method<&Quaternion::INTERNAL_CALL_Internal_FromEulerRad>("INTERNAL_CALL_Internal_FromEulerRad", kPrivateStatic);
    c.Method<&Quaternion::op_Multiply>("op_Multiply");
    c.Method<&Quaternion::op_Inequality>("op_Inequality");
    OrvexEngine::value_type_registration::Overrides(c);
}

ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Matrix4x4, void, "Matrix4x4")
{
    using M = OrvexEngine::Matrix4x4;
    // Listed down each column in turn, so entry i is row i % 4 of column i / 4: entry 6 is m21,
    // row 2 of column 1. This order is the one the floats have in memory.
    float M::*const members[16] = {&M::m00, &M::m10, &M::m20, &M::m30, &M::m01, &M::m11, &M::m21, &M::m31,
                                   &M::m02, &M::m12, &M::m22, &M::m32, &M::m03, &M::m13, &M::m23, &M::m33};
    // Must run in step with the member list above; a name moved in only one of the two would make
    // a script read another cell under that name.
    static const char* const names[16] = {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31",
                                          "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"};
    // Registers the 16 cells in array order, so the order of the arrays is the order of the script
    // fields.
    for (int i = 0; i < 16; ++i)
        c.Field(names[i], members[i]);
    // Two get_Item overloads, one with a single index and one with two; the casts also name const,
    // which is part of a member function's type and without which they would not match.
    c.Method<static_cast<float (M::*)(std::int32_t) const>(&M::get_Item)>("get_Item");
    c.Method<static_cast<float (M::*)(std::int32_t, std::int32_t) const>(&M::get_Item)>("get_Item");
    c.Method<&M::GetColumn>("GetColumn");
    c.Method<&M::MultiplyPoint3x4>("MultiplyPoint3x4");
    c.Method<&M::Scale>("Scale");
    c.Method<&M::op_Multiply>("op_Multiply");
    OrvexEngine::value_type_registration::Overrides(c);
}

// A reference type among the value types: its base is Kestro::Object, and it has no fields and no
// constructor.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::StringFormatter, Kestro::Object, "StringFormatter")
{
    // Abstract and sealed together are how the runtime expresses a static class: it can be neither
    // created nor derived from.
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.Method<&OrvexEngine::StringFormatter::Format>("Format");
}

// Four channels in the order r, g, b, a, with one constructor that takes all four and one that
// takes three.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Color, void, "Color")
{
    using OrvexEngine::Color;
    c.Field("r", &Color::r);
    c.Field("g", &Color::g);
    c.Field("b", &Color::b);
    c.Field("a", &Color::a);
    c.Constructor<static_cast<void (Color::*)(float, float, float, float)>(&Color::Ctor)>();
    c.Constructor<static_cast<void (Color::*)(float, float, float)>(&Color::Ctor)>();
    c.Method<&Color::get_red>("get_red");
    c.Method<&Color::get_blue>("get_blue");
    c.Method<&Color::get_white>("get_white");
    c.Method<&Color::get_black>("get_black");
    c.Method<&Color::get_clear>("get_clear");
    c.Method<&Color::Lerp>("Lerp");
    c.Method<&Color::op_Multiply>("op_Multiply");
    c.Method<&Color::op_Equality>("op_Equality");
    // Needs no cast, as Color has a single op_Implicit; adding a second would make this line
    // ambiguous.
    c.Method<&Color::op_Implicit>("op_Implicit");
    OrvexEngine::value_type_registration::Overrides(c);
}

// Registers both conversions between Color and Color32 on this side.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Color32, void, "Color32")
{
    using OrvexEngine::Color;
    using OrvexEngine::Color32;
    c.Field("r", &Color32::r);
    c.Field("g", &Color32::g);
    c.Field("b", &Color32::b);
    c.Field("a", &Color32::a);
    c.Constructor<&Color32::Ctor>();
    c.Method<static_cast<Color32 (*)(Color)>(&Color32::op_Implicit)>("op_Implicit");
    c.Method<static_cast<Color (*)(Color32)>(&Color32::op_Implicit)>("op_Implicit");
    // Only ToString is overridden, so the shared Overrides helper, which wants all three methods,
    // is not used; the flags are the same as it would give.
    c.Method<&Color32::ToString>("ToString", OrvexEngine::value_type_registration::kOverride);
}

// Stores a corner and a size. The maximum edges, centre and corner points are offered as
// properties but have no fields of their own, so anything that copies or saves the fields carries
// just these four floats.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Rect, void, "Rect")
{
    using OrvexEngine::Rect;
    using OrvexEngine::Vector2;
    using OrvexEngine::Vector3;
    c.Field("m_XMin", &Rect::m_XMin);
    c.Field("m_YMin", &Rect::m_YMin);
    c.Field("m_Width", &Rect::m_Width);
    c.Field("m_Height", &Rect::m_Height);
    c.Constructor<&Rect::Ctor>();
    // A second way to build a rect, as a named method beside the constructor.
    c.Method<&Rect::MinMaxRect>("MinMaxRect");
    c.Method<&Rect::get_x>("get_x");
    c.Method<&Rect::set_x>("set_x");
    c.Method<&Rect::get_y>("get_y");
    c.Method<&Rect::set_y>("set_y");
    c.Method<&Rect::get_width>("get_width");
    c.Method<&Rect::set_width>("set_width");
    c.Method<&Rect::get_height>("get_height");
    c.Method<&Rect::set_height>("set_height");
    c.Method<&Rect::get_position>("get_position");
    c.Method<&Rect::get_min>("get_min");
    c.Method<&Rect::get_center>("get_center");
    c.Method<&Rect::get_max>("get_max");
    c.Method<&Rect::get_size>("get_size");
    // The four edges can be both read and written, while position, min, center, max and size just
    // above are registered with getters only.
    c.Method<&Rect::get_xMin>("get_xMin");
    c.Method<&Rect::get_yMin>("get_yMin");
    c.Method<&Rect::get_xMax>("get_xMax");
    c.Method<&Rect::get_yMax>("get_yMax");
    c.Method<&Rect::set_xMin>("set_xMin");
    c.Method<&Rect::set_yMin>("set_yMin");
    c.Method<&Rect::set_xMax>("set_xMax");
    c.Method<&Rect::set_yMax>("set_yMax");
    // Two overloads, for a Vector2 and a Vector3 point; both are const members, so the casts say
    // so.
    c.Method<static_cast<bool (Rect::*)(Vector2) const>(&Rect::Contains)>("Contains");
    c.Method<static_cast<bool (Rect::*)(Vector3) const>(&Rect::Contains)>("Contains");
    c.Method<&Rect::OrderMinMax>("OrderMinMax");
    // The shorter form takes just the other rect, the longer one also a bool.
    c.Method<static_cast<bool (Rect::*)(Rect) const>(&Rect::Overlaps)>("Overlaps");
    c.Method<static_cast<bool (Rect::*)(Rect, bool) const>(&Rect::Overlaps)>("Overlaps");
    c.Method<&Rect::op_Equality>("op_Equality");
    c.Method<&Rect::op_Inequality>("op_Inequality");
    OrvexEngine::value_type_registration::Overrides(c);
}

// Stores a centre and extents, each a value type inside this one. Size, min and max are properties
// without fields, so the two fields remain the only state.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Bounds, void, "Bounds")
{
    using OrvexEngine::Bounds;
    c.Field("m_Center", &Bounds::m_Center);
    c.Field("m_Extents", &Bounds::m_Extents);
    c.Constructor<&Bounds::Ctor>();
    c.Method<&Bounds::get_center>("get_center");
    c.Method<&Bounds::set_center>("set_center");
    c.Method<&Bounds::get_extents>("get_extents");
    c.Method<&Bounds::set_extents>("set_extents");
    c.Method<&Bounds::get_size>("get_size");
    c.Method<&Bounds::set_size>("set_size");
    c.Method<&Bounds::get_min>("get_min");
    c.Method<&Bounds::get_max>("get_max");
    // SetMinMax and Encapsulate are registered as ordinary methods, not properties, so scripts
    // call them by name.
    c.Method<&Bounds::SetMinMax>("SetMinMax");
    c.Method<&Bounds::Encapsulate>("Encapsulate");
    c.Method<&Bounds::op_Equality>("op_Equality");
    c.Method<&Bounds::op_Inequality>("op_Inequality");
    OrvexEngine::value_type_registration::Overrides(c);
}

// Both fields are private and only getters are registered, so scripts give a ray its origin and
// direction through the constructor.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Ray, void, "Ray")
{
    using OrvexEngine::Ray;
    c.Field("m_Origin", &Ray::m_Origin, Kestro::kFieldPrivate);
    c.Field("m_Direction", &Ray::m_Direction, Kestro::kFieldPrivate);
    c.Constructor<&Ray::Ctor>();
    c.Method<&Ray::get_origin>("get_origin");
    c.Method<&Ray::get_direction>("get_direction");
    c.Method<&Ray::GetPoint>("GetPoint");
    // The only override registered for this type, hence the direct call in place of Overrides.
    c.Method<&Ray::ToString>("ToString", OrvexEngine::value_type_registration::kOverride);
}

// Like Ray, private fields with read-only properties, but with no overrides registered.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Plane, void, "Plane")
{
    using OrvexEngine::Plane;
    c.Field("m_Normal", &Plane::m_Normal, Kestro::kFieldPrivate);
    c.Field("m_Distance", &Plane::m_Distance, Kestro::kFieldPrivate);
    c.Constructor<&Plane::Ctor>();
    c.Method<&Plane::get_normal>("get_normal");
    c.Method<&Plane::get_distance>("get_distance");
    c.Method<&Plane::GetDistanceToPoint>("GetDistanceToPoint");
    c.Method<&Plane::Raycast>("Raycast");
}

// No constructor is registered and the fields are private, so script code can read a hit but not
// fill one in through this interface.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::RaycastHit, void, "RaycastHit")
{
    using OrvexEngine::RaycastHit;
    // The order of these six lines follows the struct's layout; keep them in step with it when a
    // field is added or moved.
    c.Field("m_Point", &RaycastHit::m_Point, Kestro::kFieldPrivate);
    c.Field("m_Normal", &RaycastHit::m_Normal, Kestro::kFieldPrivate);
    c.Field("m_FaceID", &RaycastHit::m_FaceID, Kestro::kFieldPrivate);
    c.Field("m_Distance", &RaycastHit::m_Distance, Kestro::kFieldPrivate);
    c.Field("m_UV", &RaycastHit::m_UV, Kestro::kFieldPrivate);
    c.Field("m_Collider", &RaycastHit::m_Collider, Kestro::kFieldPrivate);
    // Four of the six fields have a getter here; m_FaceID and m_UV are registered as fields alone.
    c.Method<&RaycastHit::get_point>("get_point");
    c.Method<&RaycastHit::get_normal>("get_normal");
    c.Method<&RaycastHit::get_distance>("get_distance");
    c.Method<&RaycastHit::get_collider>("get_collider");
}

// The 2D counterpart has its own layout, with a centroid and a fraction and no face or UV, so the
// two hit types are not interchangeable.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::RaycastHit2D, void, "RaycastHit2D")
{
    using OrvexEngine::RaycastHit2D;
    c.Field("m_Centroid", &RaycastHit2D::m_Centroid, Kestro::kFieldPrivate);
    c.Field("m_Point", &RaycastHit2D::m_Point, Kestro::kFieldPrivate);
    c.Field("m_Normal", &RaycastHit2D::m_Normal, Kestro::kFieldPrivate);
    c.Field("m_Distance", &RaycastHit2D::m_Distance, Kestro::kFieldPrivate);
    c.Field("m_Fraction", &RaycastHit2D::m_Fraction, Kestro::kFieldPrivate);
    c.Field("m_Collider", &RaycastHit2D::m_Collider, Kestro::kFieldPrivate);
    c.Method<&RaycastHit2D::get_point>("get_point");
    c.Method<&RaycastHit2D::get_normal>("get_normal");
    c.Method<&RaycastHit2D::get_fraction>("get_fraction");
    c.Method<&RaycastHit2D::get_collider>("get_collider");
    // Neither the rigid body nor the transform has a field in the hit; both are offered as
    // properties only.
    c.Method<&RaycastHit2D::get_rigidbody>("get_rigidbody");
    c.Method<&RaycastHit2D::get_transform>("get_transform");
}

// One integer of bits with conversions both ways, so scripts can use a mask and an int
// interchangeably: layer 8 alone is 1 << 8, or 256, and either conversion leaves those bits
// unchanged.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::LayerMask, void, "LayerMask")
{
    using OrvexEngine::LayerMask;
    c.Field("m_Mask", &LayerMask::m_Mask);
    // The two conversions share a script name and differ in parameter and return type, so each
    // needs its cast.
    c.Method<static_cast<std::int32_t (*)(LayerMask)>(&LayerMask::op_Implicit)>("op_Implicit");
    c.Method<static_cast<LayerMask (*)(std::int32_t)>(&LayerMask::op_Implicit)>("op_Implicit");
}

// The record pointer gets assembly visibility, which a script language shows as internal. The
// finalizer line matters as much as the constructor: without it, a collected wrapper would never
// hand its native value back and that memory would leak.
#define ORVEX_ENGINE_WRAPPER_CLASS(Type, name)                                    \
    ORVEX_ENGINE_VALUE_CLASS(Type, Kestro::Object, name)                          \
    {                                                                             \
        c.Field("m_NativeRecord", &Type::m_NativeRecord, Kestro::kFieldAssembly); \
        c.Constructor<&Type::Ctor>();                                             \
        c.Finalizer<&Type::Finalize>();                                           \
    }
// Fits the macro because it registers nothing beyond the record, a constructor and a finalizer;
// RectOffset has more and is written out below.
ORVEX_ENGINE_WRAPPER_CLASS(OrvexEngine::Gradient, "Gradient")

Kestro::String* OrvexEngine::RectOffset::ToString()
{
    // Large enough for any values: the fixed text is 24 characters and four ints take at most 11
    // each, sign included, which makes 68 plus the terminator.
    char text[96];
    // Reads each side through its getter, so a view of a style's offset prints the style's current
    // values, and an offset without a record raises before any text is made.
    std::snprintf(text, sizeof(text), "RectOffset (l:%d r:%d t:%d b:%d)", get_left(), get_right(), get_top(),
                  get_bottom());
    return Kestro::String::New(text);
}
#undef ORVEX_ENGINE_WRAPPER_CLASS

// Extends the wrapper pattern with the two fields that turn an offset into a view of a GUI style.
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::RectOffset, Kestro::Object, "RectOffset")
{
    using OrvexEngine::RectOffset;
    // Kept first, since the native record is the first field of every wrapper.
    c.Field("m_NativeRecord", &RectOffset::m_NativeRecord, Kestro::kFieldAssembly);
    // The reference that keeps the style alive for as long as a view of it exists; the index
    // beside it tells which of the style's offsets is meant.
    c.Field("m_SourceStyle", &RectOffset::m_SourceStyle, Kestro::kFieldPrivate);
    c.Field("m_SourceIndex", &RectOffset::m_SourceIndex, Kestro::kFieldPrivate);
    // Comes from the shared wrapper template: it makes a new native value that this object owns.
    c.Constructor<&RectOffset::Ctor>();
    // Takes the record out of the object and queues its release for the main thread, rather than
    // freeing it on the finalizer's thread.
    c.Finalizer<&RectOffset::Finalize>();
    c.Method<&RectOffset::get_left>("get_left");
    c.Method<&RectOffset::get_right>("get_right");
    c.Method<&RectOffset::get_top>("get_top");
    c.Method<&RectOffset::get_bottom>("get_bottom");
    c.Method<&RectOffset::set_left>("set_left");
    c.Method<&RectOffset::set_right>("set_right");
    c.Method<&RectOffset::set_top>("set_top");
    c.Method<&RectOffset::set_bottom>("set_bottom");
    // Sums without a setter: left 3 and right 5 give a horizontal of 8, and a script changes it by
    // setting the sides.
    c.Method<&RectOffset::get_horizontal>("get_horizontal");
    c.Method<&RectOffset::get_vertical>("get_vertical");
    // Given public and virtual only, without the hide-by-signature bit that kOverride carries.
    c.Method<&RectOffset::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
#undef ORVEX_ENGINE_VALUE_CLASS

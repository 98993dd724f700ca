// The script side of OrvexEngine.Transform: value-type properties read and written through
// pointers into script locals, the hierarchy calls, and RotateAround computed on the script side
// around the world position.

#include "Scripts/Engine/Core/EngineObject.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/Logging.h"

namespace engine_transform_scripts
{
// Views a script value as its native twin without copying: what the engine writes through the
// pointer lands in the script value itself. Native is given by the caller and may be const for an
// input, while Script is deduced. The pointer lives only as long as the local it points to, so it
// must not be kept past the call.
template<typename Native, typename Script>
Native* NativeOf(Script& value)
{
    // Compares sizes only: two types of three floats are both 12 bytes and pass whatever their
    // field order. Reordering fields on one side still compiles and silently swaps components.
    static_assert(sizeof(Native) == sizeof(Script));
    // No conversion takes place here, so both types must agree field by field in order and
    // meaning.
    return reinterpret_cast<Native*>(&value);
}

// The reading and writing calls of one value-type property.
template<typename Script, typename Native>
Script GetValue(Kestro::Object* self, Kestro::InternalCall<void(Kestro::Object*, Native*)>& call)
{
    // Starts from zeros, so the result is defined even if the call returns without writing it.
    Script value{};
    call(self, NativeOf<Native>(value));
    return value;
}

// Point in, point out: the INTERNAL_CALL form with the instance first.
using PointCall = Kestro::InternalCall<void(Kestro::Object*, const Vector3f*, Vector3f*)>;
// The point arrives by value, so the engine reads this function's copy and the caller's variable
// stays as it was. The result is a separate local, which lets the engine write the output without
// disturbing the input it is still reading.
OrvexEngine::Vector3 CallWithPoint(OrvexEngine::Transform* self, OrvexEngine::Vector3 point, PointCall& call)
{
    OrvexEngine::Vector3 result{};
    call(self, NativeOf<const Vector3f>(point), NativeOf<Vector3f>(result));
    return result;
}
} // namespace engine_transform_scripts

namespace OrvexEngine
{
using engine_transform_scripts::GetValue;
using engine_transform_scripts::NativeOf;

// Makes a getter whose call object is a function-local static: built on the first use, then shared
// by all transforms. The text must match the engine's registered name letter for letter. For
// position it becomes "OrvexEngine.Transform::INTERNAL_get_position(OrvexEngine.Vector3&)", where
// the & marks the value passed by address.
#define ORVEX_TRANSFORM_VALUE_PROPERTY(Script, Native, name, nativeTypeName)                   \
    Script Transform::get_##name()                                                             \
    {                                                                                          \
        static Kestro::InternalCall<void(Kestro::Object*, Native*)> s_Call(                    \
            "OrvexEngine.Transform::INTERNAL_get_" #name "(OrvexEngine." nativeTypeName "&)"); \
        return GetValue<Script>(this, s_Call);                                                 \
    }
// Expands the getter macro first, then adds the setter, so one line yields both halves. The setter
// passes the address of its own by-value parameter, typed const because the engine only reads it.
#define ORVEX_TRANSFORM_SETTABLE_PROPERTY(Script, Native, name, nativeTypeName)                \
    ORVEX_TRANSFORM_VALUE_PROPERTY(Script, Native, name, nativeTypeName)                       \
    void Transform::set_##name(Script value)                                                   \
    {                                                                                          \
        static Kestro::InternalCall<void(Kestro::Object*, const Native*)> s_Call(              \
            "OrvexEngine.Transform::INTERNAL_set_" #name "(OrvexEngine." nativeTypeName "&)"); \
        s_Call(this, NativeOf<const Native>(value));                                           \
    }

// The type name in quotes is the script type, since it becomes part of the looked-up signature;
// the second argument is the engine type the pointer is cast to. The matrix uses the getter-only
// macro and so has no setter.
ORVEX_TRANSFORM_SETTABLE_PROPERTY(Vector3, Vector3f, position, "Vector3")
ORVEX_TRANSFORM_SETTABLE_PROPERTY(Vector3, Vector3f, localPosition, "Vector3")
ORVEX_TRANSFORM_SETTABLE_PROPERTY(Quaternion, Quaternionf, rotation, "Quaternion")
ORVEX_TRANSFORM_SETTABLE_PROPERTY(Quaternion, Quaternionf, localRotation, "Quaternion")
ORVEX_TRANSFORM_SETTABLE_PROPERTY(Vector3, Vector3f, localScale, "Vector3")
ORVEX_TRANSFORM_VALUE_PROPERTY(Matrix4x4, Matrix4x4f, worldToLocalMatrix, "Matrix4x4")
#undef ORVEX_TRANSFORM_SETTABLE_PROPERTY
#undef ORVEX_TRANSFORM_VALUE_PROPERTY

Vector3 Transform::get_up()
{
    // Computed on each call from the world rotation and not stored; with an identity rotation the
    // result is Vector3::get_up itself.
    return get_rotation() * Vector3::get_up();
}

Vector3 Transform::get_forward()
{
    // Same route as get_up: one engine call for the rotation, then the product on the script side.
    return get_rotation() * Vector3::get_forward();
}

Transform* Transform::get_parentInternal()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Transform::get_parentInternal()");
    // The cast is unchecked and relies on the engine returning a transform or null; null stays
    // null.
    return static_cast<Transform*>(s_Call(this));
}

// The plain engine call under the parent property, without the rect transform warning that
// set_parent gives first.
void Transform::set_parentInternal(Transform* parent)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.Transform::set_parentInternal(OrvexEngine.Transform)");
    s_Call(this, parent);
}

Transform* Transform::get_parent()
{
    return get_parentInternal();
}

// The warning is advice only and the parent is changed either way. The class is compared for
// equality, so just RectTransform itself triggers it, not a class derived from it. Passing this as
// context ties the message to the object concerned.
void Transform::set_parent(Transform* parent)
{
    // A rect transform is laid out by its parent: this keeps its world rectangle, which is rarely
    // what the caller meant.
    if (GetClass() == Kestro::ClassOf<RectTransform*>())
        Debug::LogWarningWithContext(
            Kestro::String::New("Parent of RectTransform is being set with parent property. Consider using the "
                                "SetParent method instead, with the worldPositionStays argument set to false. This "
                                "will retain local orientation and scale rather than world orientation and scale, "
                                "which can prevent common UI scaling issues."),
            this);
    set_parentInternal(parent);
}

// The caller chooses through the flag whether the world position is kept, so no warning is needed
// here, even for a rect transform.
void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, bool)> s_Call(
        "OrvexEngine.Transform::SetParent(OrvexEngine.Transform,System.Boolean)");
    s_Call(this, parent, worldPositionStays);
}

std::int32_t Transform::get_childCount()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Transform::get_childCount()");
    // Asked of the engine each time; no count is cached on the script side, so a loop sees
    // children that come and go.
    return s_Call(this);
}

// The index goes to the engine as given; no range check is made on this side.
Transform* Transform::GetChild(std::int32_t index)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Transform::GetChild(System.Int32)");
    return static_cast<Transform*>(s_Call(this, index));
}

void Transform::SetAsFirstSibling()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Transform::SetAsFirstSibling()");
    s_Call(this);
}

// The name is passed as a script string object, without conversion; a null answer comes back as
// null.
Transform* Transform::Find(Kestro::String* name)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Transform::Find(System.String)");
    return static_cast<Transform*>(s_Call(this, name));
}

bool Transform::IsChildOf(Transform* parent)
{
    static Kestro::InternalCall<bool(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.Transform::IsChildOf(OrvexEngine.Transform)");
    return s_Call(this, parent);
}

// Shares PointCall with InverseTransformPoint; the two differ only in the engine call they name,
// so a change to the shared helper affects both directions.
Vector3 Transform::TransformPoint(Vector3 position)
{
    static engine_transform_scripts::PointCall s_Call(
        "OrvexEngine.Transform::INTERNAL_CALL_TransformPoint(OrvexEngine.Transform,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)");
    return engine_transform_scripts::CallWithPoint(this, position, s_Call);
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    static engine_transform_scripts::PointCall s_Call(
        "OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint(OrvexEngine.Transform,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)");
    return engine_transform_scripts::CallWithPoint(this, position, s_Call);
}

// Takes its angle in radians, unlike RotateAround, which takes degrees and converts before
// calling.
void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    static Kestro::InternalCall<void(Kestro::Object*, const Vector3f*, float)> s_Call(
        "OrvexEngine.Transform::INTERNAL_CALL_RotateAroundInternal(OrvexEngine.Transform,OrvexEngine.Vector3&,"
        "System.Single)");
    s_Call(this, NativeOf<const Vector3f>(axis), angle);
}

// Swings the position round the point, then turns the transform by the same angle. With point
// (1,0,0), position (3,0,0) and 180 degrees about the y axis, the offset (2,0,0) becomes (-2,0,0)
// and the new position is (-1,0,0); the turn then receives about 3.14159. If position and point
// coincide, the offset is zero and only the orientation changes.
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    const Vector3 position = get_position();
    const Quaternion rotation = Quaternion::AngleAxis(angle, axis);
    // The point is subtracted before rotating and added back after, because a quaternion turns
    // vectors about the origin.
    set_position(point + rotation * (position - point));
    // The float nearest to pi / 180.
    RotateAroundInternal(axis, angle * 0.017453292F);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    static Kestro::InternalCall<void(Kestro::Object*, const Vector3f*, const Vector3f*)> s_Call(
        "OrvexEngine.Transform::INTERNAL_CALL_LookAt(OrvexEngine.Transform,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)");
    s_Call(this, NativeOf<const Vector3f>(worldPosition), NativeOf<const Vector3f>(worldUp));
}

// Each call makes a fresh enumerator, so nested loops over the same transform keep separate
// places.
Transform::Enumerator* Transform::GetEnumerator()
{
    Enumerator* enumerator = static_cast<Enumerator*>(Kestro::Object::New(Kestro::ClassOf<Enumerator*>()));
    enumerator->outer = this;
    // One before the first child, because MoveNext advances before it tests.
    enumerator->currentIndex = -1;
    return enumerator;
}

// Meaningful only after MoveNext has returned true: the index is passed on unchecked, and before
// the first step it is -1.
Kestro::Object* Transform::Enumerator::get_Current()
{
    return outer->GetChild(currentIndex);
}

// With two children the index goes from -1 to 0 and 1, returning true, then to 2, returning false.
// The count is read anew at each step and no list of children is copied, so removing the current
// child during a loop moves its successors down and the next step passes over one of them.
bool Transform::Enumerator::MoveNext()
{
    const std::int32_t childCount = outer->get_childCount();
    return ++currentIndex < childCount;
}
} // namespace OrvexEngine

// Fixes the assembly and namespace, leaving the C++ type, its base and the script name to each
// use.
#define ORVEX_ENGINE_TRANSFORM_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_TRANSFORM_CLASS(OrvexEngine::Transform, OrvexEngine::Component, "Transform")
{
    using OrvexEngine::Transform;
    // Hides the internal forms from script code while still registering them by name.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<&Transform::get_position>("get_position");
    c.Method<&Transform::set_position>("set_position");
    c.Method<&Transform::get_localPosition>("get_localPosition");
    c.Method<&Transform::set_localPosition>("set_localPosition");
    c.Method<&Transform::get_rotation>("get_rotation");
    c.Method<&Transform::set_rotation>("set_rotation");
    c.Method<&Transform::get_localRotation>("get_localRotation");
    c.Method<&Transform::set_localRotation>("set_localRotation");
    c.Method<&Transform::get_localScale>("get_localScale");
    c.Method<&Transform::set_localScale>("set_localScale");
    c.Method<&Transform::get_worldToLocalMatrix>("get_worldToLocalMatrix");
    c.Method<&Transform::get_up>("get_up");
    c.Method<&Transform::get_forward>("get_forward");
    c.Method<&Transform::get_parent>("get_parent");
    c.Method<&Transform::set_parent>("set_parent");
    c.Method<&Transform::get_parentInternal>("get_parentInternal", kPrivate);
    c.Method<&Transform::set_parentInternal>("set_parentInternal", kPrivate);
    // Two C++ methods share one script name here and are told apart by their parameters; in C++
    // they have separate names, so no cast is needed to pick one.
    c.Method<&Transform::SetParentKeepingWorld>("SetParent");
    c.Method<&Transform::SetParent>("SetParent");
    c.Method<&Transform::get_childCount>("get_childCount");
    c.Method<&Transform::GetChild>("GetChild");
    c.Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling");
    c.Method<&Transform::Find>("Find");
    c.Method<&Transform::IsChildOf>("IsChildOf");
    c.Method<&Transform::TransformPoint>("TransformPoint");
    c.Method<&Transform::InverseTransformPoint>("InverseTransformPoint");
    c.Method<&Transform::RotateAround>("RotateAround");
    c.Method<&Transform::RotateAroundInternal>("RotateAroundInternal", kPrivate);
    // LookAt and LookAtUp become two script overloads in the same way as SetParent.
    c.Method<&Transform::LookAt>("LookAt");
    c.Method<&Transform::LookAtUp>("LookAt");
    c.Method<&Transform::GetEnumerator>("GetEnumerator");
}

// Nested in Transform and an IEnumerator, which is the shape a script's foreach over a transform
// works with: MoveNext first, then Current.
ORVEX_ENGINE_TRANSFORM_CLASS(OrvexEngine::Transform::Enumerator, Kestro::Object, "Enumerator")
{
    using Enumerator = OrvexEngine::Transform::Enumerator;
    c.NestedIn<OrvexEngine::Transform>();
    c.Implements<Kestro::IEnumerator>();
    c.Field("outer", &Enumerator::outer, Kestro::kFieldPrivate);
    c.Field("currentIndex", &Enumerator::currentIndex, Kestro::kFieldPrivate);
    c.Method<&Enumerator::get_Current>("get_Current");
    c.Method<&Enumerator::MoveNext>("MoveNext");
    c.Method<&Enumerator::Reset>("Reset");
}
#undef ORVEX_ENGINE_TRANSFORM_CLASS

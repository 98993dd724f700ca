#pragma once
// The script-facing engine classes that script code derives from or holds in its fields: the
// wrappers of engine objects (a script component derives from MonoBehaviour), the attributes and
// interface of serialization, the value types (VectorMath.h, Colors.h, Shapes.h: laid out as the
// engine's own, a Vector3 is a Vector3f, a Matrix4x4 keeps its floats by columns) and the wrappers
// of engine values (AnimationCurve, Gradient, RectOffset), whose first field points to the native
// value their constructor makes and their finalizer frees. Registered in "OrvexEngine.dll".

#include "Platform/Kestro/CoreLibrary.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/Serialization/GUIStyleRecord.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <cstdint>

namespace OrvexEngine
{
// Wrappers of engine objects (beside those of EngineObject.h).
struct Camera : Behaviour
{};
struct RectTransform : Transform
{};
struct Rigidbody : Component
{};
// The 3D colliders' base; its calls reach the physics face's internal calls, so they raise
// System.MissingMethodException in a program that does not link it.
struct Collider : Component
{
    // Null: no rigid-body class exists in this engine.
    Rigidbody* get_attachedRigidbody();
    // The world box of the collider (its transform's position and no size while it has no shape).
    Bounds get_bounds();
    void INTERNAL_get_bounds(Bounds& bounds);
};
struct Rigidbody2D : Component
{};
struct Collider2D : Behaviour
{
    // Null when no rigid body is attached.
    Rigidbody2D* get_attachedRigidbody();
};

// Serialization: a private field marked SerializeField is serialized, as is every field of a class
// marked SerializePrivateVariables; ISerializationCallbackReceiver's methods run around transfers.
struct ISerializationCallbackReceiver : Kestro::Interface
{};
struct SerializeField : Kestro::AttributeObject
{};
struct SerializePrivateVariables : Kestro::AttributeObject
{};

// Value types beside those of VectorMath.h, Colors.h and Shapes.h.
struct LayerMask
{
    std::int32_t m_Mask;
};

// Wrappers of engine values: a script object that owns one native value (its record). The
// finaliser hands the record's release to the main thread, which may still be using it.
template<typename Native>
struct NativeValueWrapper : ScriptingRecordWrapper
{
    void Ctor() { m_NativeRecord.m_Value = ORVEX_NEW(Native, kMemMono)(); }
    void Finalize() { ReleaseNativeRecordOnMainThread(&DeleteNative, TakeNativeRecord(this)); }
    static void DeleteNative(void* record) { ORVEX_DELETE(static_cast<Native*>(record), kMemMono); }
};

struct AnimationCurve : NativeValueWrapper<::AnimationCurve>
{};
struct Gradient : NativeValueWrapper<::Gradient>
{};
struct RectOffset : NativeValueWrapper<::RectOffset>
{};

} // namespace OrvexEngine

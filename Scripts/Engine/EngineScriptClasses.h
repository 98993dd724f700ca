#pragma once
// The script-facing engine classes that script code derives from or holds in its fields: the
// wrappers of engine objects (a script component derives from MonoBehaviour), the attributes and
// interface of serialization, the math value types (laid out as the engine's own: a Vector3 is a
// Vector3f, a Matrix4x4 keeps its floats by columns) and the wrappers of engine values
// (AnimationCurve, Gradient, RectOffset), whose first field points to the native value their
// constructor makes and their finalizer frees. Registered in "OrvexEngine.dll".

#include "Platform/Kestro/CoreLibrary.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Scripts/Engine/EngineObject.h"
#include "Runtime/Mono/Serialization/GUIStyleRecord.h"

#include <cstdint>

namespace OrvexEngine
{
// Wrappers of engine objects (beside those of EngineObject.h).
struct Camera : Behaviour {};
struct Transform : Component {};
struct RectTransform : Transform {};

// Serialization: a private field marked SerializeField is serialized, as is every field of a class
// marked SerializePrivateVariables; ISerializationCallbackReceiver's methods run around transfers.
struct ISerializationCallbackReceiver : Kestro::Interface {};
struct SerializeField : Kestro::AttributeObject {};
struct SerializePrivateVariables : Kestro::AttributeObject {};

// Value types.
struct Vector2
{
    float x, y;
};
struct Vector3
{
    float x, y, z;
};
struct Vector4
{
    float x, y, z, w;
};
struct Quaternion
{
    float x, y, z, w;
};
struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;
};
// By columns: m<row><column>.
struct Matrix4x4
{
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
};
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;
};
struct Color
{
    float r, g, b, a;
};
struct Color32
{
    std::uint8_t r, g, b, a;
};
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
{
};
struct Gradient : NativeValueWrapper<::Gradient>
{
};
struct RectOffset : NativeValueWrapper<::RectOffset>
{
};

static_assert(sizeof(Vector3) == 12 && sizeof(Matrix4x4) == 64 && sizeof(Bounds) == 24 && sizeof(Color32) == 4,
              "the script value types keep the layouts of the engine's");
} // namespace OrvexEngine

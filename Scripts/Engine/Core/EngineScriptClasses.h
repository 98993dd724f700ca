#pragma once
// The script-facing engine classes that script code derives from or holds in its fields: the
// wrappers of engine objects (a script component derives from MonoBehaviour), the attributes and
// interface of serialization, the value types (VectorMath.h, Colors.h, Shapes.h: laid out as the
// engine's own, a Vector3 is a Vector3f, a Matrix4x4 keeps its floats by columns) and the wrappers
// of engine values (AnimationCurve, Gradient, RectOffset), whose first field points to the native
// value their constructor makes and their finalizer frees, and the shells of the one list
// (Runtime/Mono/EngineScriptClassList.h): empty classes of the names the engine and scripts use
// before their face is built. Registered in "OrvexEngine.dll".

#include "Platform/Kestro/CoreLibrary.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/EngineScriptClassList.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/Serialization/GUIStyleRecord.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/CullingGroups.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <cstdint>

namespace OrvexEngine
{
// Wrappers of engine objects (beside those of EngineObject.h; the shells below add more).
struct Rigidbody;
struct Rigidbody2D;
// The 3D colliders' base; its calls reach the physics face's internal calls, so they raise
// System.MissingMethodException in a program that does not link it.
struct Collider : Component
{
    // The rigid body whose actor carries the collider's shape, or null.
    Rigidbody* get_attachedRigidbody();
    // The world box of the collider (its transform's position and no size while it has no shape).
    Bounds get_bounds();
    void INTERNAL_get_bounds(Bounds& bounds);
};
// A rigid body as scripts see it: its mass, velocity, kinematic and gravity switches, and the moves
// of a kinematic body. Its calls reach the physics face's internal calls, as the collider's do; a
// gone body raises.
struct Rigidbody : Component
{
    float get_mass();
    void set_mass(float mass);
    Vector3 get_velocity();
    void set_velocity(Vector3 velocity);
    void INTERNAL_get_velocity(Vector3& velocity);
    void INTERNAL_set_velocity(Vector3& velocity);
    bool get_isKinematic();
    void set_isKinematic(bool kinematic);
    bool get_useGravity();
    void set_useGravity(bool useGravity);
    void MovePosition(Vector3 position);
    static void INTERNAL_CALL_MovePosition(Rigidbody* self, Vector3& position);
};

struct Collider2D : Behaviour
{
    // Null when no rigid body is attached.
    Rigidbody2D* get_attachedRigidbody();
};

// Serialization: a private field marked SerializeField is serialized, as is every field of a class
// marked SerializePrivateVariables (both shells below); ISerializationCallbackReceiver's methods run
// around transfers.
struct ISerializationCallbackReceiver : Kestro::Interface
{};

// Value types beside those of VectorMath.h, Colors.h and Shapes.h.
struct LayerMask
{
    std::int32_t m_Mask;

    // Bit n for layer n, both ways.
    static std::int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(std::int32_t mask) { return LayerMask{mask}; }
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

// A key of a curve: its time and value and the slopes on either side, as the engine's float key.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    // Both tangents 0.
    void Ctor(float time, float value);
    void CtorWithTangents(float time, float value, float inTangent, float outTangent);
    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float value) { m_InTangent = value; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float value) { m_OutTangent = value; }
    // Kept for old scripts: always 0, and writing it changes nothing.
    std::int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(std::int32_t) {}
};

// A float curve built from keys (in any order: they are sorted by time), holding the first and
// last key's value outside them.
//
//   AnimationCurve* fade = NewAnimationCurve({Keyframe{0, 0}, Keyframe{0.5F, 1}});
//   alpha = fade->Evaluate(elapsed);
struct AnimationCurve : ScriptingRecordWrapper
{
    void Ctor(Kestro::ArrayRef<Keyframe> keys) { Init(keys); }
    void CtorEmpty() { Init(Kestro::ArrayRef<Keyframe>()); }
    void Init(Kestro::ArrayRef<Keyframe> keys);
    // 0 without keys; the key's value with one.
    float Evaluate(float time);
    // Hands the native curve to the main thread to be freed; the finaliser's work.
    void Cleanup();
    void Finalize() { Cleanup(); }
};
// A colour gradient whose record its constructor makes through "Init" (two opaque white keys at
// times 0 and 1) and whose finaliser gives back through "Cleanup", which hands the release to the
// main thread.
struct Gradient : ScriptingRecordWrapper
{
    void Ctor();
    void Finalize();
    void Init();
    void Cleanup();
};
// Four whole-number sides (left, right, top, bottom). Its own record, or a view of one offset of a
// GUI style (the style and the offset's index), which then keeps the style alive; the sides are
// read and written through internal calls that resolve the record on the engine's side. A rect
// offset whose record is gone (or was never made) raises System.NullReferenceException "GetRef".
struct RectOffset : NativeValueWrapper<::RectOffset>
{
    Kestro::Object* m_SourceStyle;
    std::int32_t m_SourceIndex;

    std::int32_t get_left();
    void set_left(std::int32_t value);
    std::int32_t get_right();
    void set_right(std::int32_t value);
    std::int32_t get_top();
    void set_top(std::int32_t value);
    std::int32_t get_bottom();
    void set_bottom(std::int32_t value);
    // left + right and top + bottom, as 32-bit int sums.
    std::int32_t get_horizontal();
    std::int32_t get_vertical();
    Kestro::String* ToString();
};

// The record a view of a GUI style's offset stands for. The GUI's face installs it; without it a
// view has no record of its own and reads raise "GetRef".
using RectOffsetViewResolver = ::RectOffset& (*)(RectOffset& view);
void SetRectOffsetViewResolver(RectOffsetViewResolver resolver);

// The base of a shell: its base class, or nothing for a value type.
template<typename Base>
struct EngineScriptShellBase
{
    using base = Base;
};
struct EngineScriptShellValueType
{};
template<>
struct EngineScriptShellBase<void>
{
    using base = EngineScriptShellValueType;
};
} // namespace OrvexEngine

// The shells of the one list, each in its C++ namespace (EngineScriptClassShells.cpp registers them).
#define ORVEX_DECLARE_ENGINE_SCRIPT_SHELL(field, namespaceName, className, lookup, scope, Type, Base) \
    namespace scope                                                                                   \
    {                                                                                                 \
    struct Type : ::OrvexEngine::EngineScriptShellBase<Base>::base                                    \
    {};                                                                                               \
    }
#define ORVEX_NOT_AN_ENGINE_SCRIPT_SHELL(...)
ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_NOT_AN_ENGINE_SCRIPT_SHELL, ORVEX_DECLARE_ENGINE_SCRIPT_SHELL)
#undef ORVEX_DECLARE_ENGINE_SCRIPT_SHELL
#undef ORVEX_NOT_AN_ENGINE_SCRIPT_SHELL

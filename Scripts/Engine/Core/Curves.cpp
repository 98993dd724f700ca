// The script side of Keyframe and AnimationCurve (EngineScriptClasses.h): the curve's work is done
// by its internal calls (OrvexEngineCurveBindings.cpp) on the engine's float curve.

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
void Keyframe::Ctor(float time, float value)
{
    // A key made from time and value alone gets zero tangents, so the curve is flat where it
    // passes the key. Key (1, 2) is stored as 1, 2, 0, 0.
    CtorWithTangents(time, value, 0.0F, 0.0F);
}

void Keyframe::CtorWithTangents(float time, float value, float inTangent, float outTangent)
{
    m_Time = time;
    m_Value = value;
    m_InTangent = inTangent;
    m_OutTangent = outTangent;
}

// Sorting is not done on this side: the keys go over in the order the caller gave them.
void AnimationCurve::Init(Kestro::ArrayRef<Keyframe> keys)
{
    // The static is set up on the first call and reused by later ones. The quoted signature
    // identifies the engine function, so it has to stay in step with the binding's name, parameter
    // types included.
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Array*)> s_Call(
        "OrvexEngine.AnimationCurve::Init(OrvexEngine.Keyframe[])");
    s_Call(this, keys.Get());
}

// The script object holds no keys of its own to read. Once Cleanup has taken the native curve,
// this raises NullReferenceException instead of returning a value.
float AnimationCurve::Evaluate(float time)
{
    static Kestro::InternalCall<float(Kestro::Object*, float)> s_Call(
        "OrvexEngine.AnimationCurve::Evaluate(System.Single)");
    return s_Call(this, time);
}

// Leaves m_NativeRecord null, so a repeated call finds nothing to release.
void AnimationCurve::Cleanup()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.AnimationCurve::Cleanup()");
    s_Call(this);
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_CURVE_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// The base is void because Keyframe is a plain value: a Keyframe array holds the keys themselves,
// not references to objects.
ORVEX_ENGINE_CURVE_CLASS(OrvexEngine::Keyframe, void, "Keyframe")
{
    using OrvexEngine::Keyframe;
    c.Field("m_Time", &Keyframe::m_Time, Kestro::kFieldPrivate);
    c.Field("m_Value", &Keyframe::m_Value, Kestro::kFieldPrivate);
    c.Field("m_InTangent", &Keyframe::m_InTangent, Kestro::kFieldPrivate);
    c.Field("m_OutTangent", &Keyframe::m_OutTangent, Kestro::kFieldPrivate);
    c.Constructor<&Keyframe::Ctor>();
    c.Constructor<&Keyframe::CtorWithTangents>();
    c.Method<&Keyframe::get_time>("get_time");
    c.Method<&Keyframe::set_time>("set_time");
    c.Method<&Keyframe::get_value>("get_value");
    c.Method<&Keyframe::set_value>("set_value");
    c.Method<&Keyframe::get_inTangent>("get_inTangent");
    c.Method<&Keyframe::set_inTangent>("set_inTangent");
    c.Method<&Keyframe::get_outTangent>("get_outTangent");
    c.Method<&Keyframe::set_outTangent>("set_outTangent");
    // No field is registered for the tangent mode; a mode of 3 set on a key reads back as 0.
    c.Method<&Keyframe::get_tangentMode>("get_tangentMode");
    c.Method<&Keyframe::set_tangentMode>("set_tangentMode");
}

ORVEX_ENGINE_CURVE_CLASS(OrvexEngine::AnimationCurve, Kestro::Object, "AnimationCurve")
{
    using OrvexEngine::AnimationCurve;
    // Init and Cleanup are hidden from scripts, which reach them through the constructors and the
    // finaliser.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Field("m_NativeRecord", &AnimationCurve::m_NativeRecord, Kestro::kFieldAssembly);
    c.Constructor<&AnimationCurve::Ctor>();
    c.Constructor<&AnimationCurve::CtorEmpty>();
    c.Method<&AnimationCurve::Evaluate>("Evaluate");
    c.Method<&AnimationCurve::Init>("Init", kPrivate);
    c.Method<&AnimationCurve::Cleanup>("Cleanup", kPrivate);
    c.Finalizer<&AnimationCurve::Finalize>();
}
#undef ORVEX_ENGINE_CURVE_CLASS

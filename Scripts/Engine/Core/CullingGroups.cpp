/*
 * Forwards the calls of a script culling group to the engine and carries the engine's state
 * changes back to the script's handler. Construction runs Init, and finalization calls
 * FinalizerFailure if m_NativeRecord is still set. Each forwarding method finds its engine
 * function by a signature text, while SendEvents works the other way, walking a block of event
 * records and invoking stateChangedHandler for them. The registrations at the end give the script
 * runtime the names, fields and access flags of the three types.
 */
#include "Scripts/Engine/Core/CullingGroups.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
static_assert(sizeof(BoundingSphere) == 16, "a bounding sphere crosses as the engine's 16 bytes");
// SendEvents steps through raw memory with this size as its stride, so a different size would
// misread every record after the first.
static_assert(sizeof(CullingGroupEvent) == 8, "an event crosses as the engine's 8 bytes");

void CullingGroup::Ctor()
{
    Init();
}

CullingGroup* CullingGroup::New()
{
    CullingGroup* group = static_cast<CullingGroup*>(Kestro::Object::New(Kestro::ClassOf<CullingGroup*>()));
    // Ctor is an ordinary method that C++ does not run by itself. Without this call Init would be
    // skipped.
    group->Ctor();
    return group;
}

// Does nothing once m_NativeRecord is null; a record still present at this point is handed to
// FinalizerFailure.
void CullingGroup::Finalize()
{
    if (m_NativeRecord.m_Value != nullptr)
        FinalizerFailure();
}

void CullingGroup::Init()
{
    // The static is built on the first call and then shared by all groups. The text names only the
    // script parameters, so the group, passed as the first argument, does not appear in it.
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.CullingGroup::Init()");
    s_Call(this);
}

void CullingGroup::Dispose()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.CullingGroup::Dispose()");
    s_Call(this);
}

void CullingGroup::FinalizerFailure()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.CullingGroup::FinalizerFailure()");
    s_Call(this);
}

Camera* CullingGroup::get_targetCamera()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.CullingGroup::get_targetCamera()");
    // The cast is unchecked: it relies on the engine returning a Camera or null, and null stays
    // null.
    return static_cast<Camera*>(s_Call(this));
}

void CullingGroup::set_targetCamera(Camera* camera)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.CullingGroup::set_targetCamera(OrvexEngine.Camera)");
    s_Call(this, camera);
}

void CullingGroup::SetBoundingSpheres(Kestro::ArrayRef<BoundingSphere> spheres)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Array*)> s_Call(
        "OrvexEngine.CullingGroup::SetBoundingSpheres(OrvexEngine.BoundingSphere[])");
    s_Call(this, spheres.Get());
    // The group keeps its own reference to the array. Assigning after the call means that a call
    // that raises leaves the previous reference in place.
    m_BoundingSpheres = spheres;
}

void CullingGroup::SetBoundingSphereCount(std::int32_t count)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.CullingGroup::SetBoundingSphereCount(System.Int32)");
    s_Call(this, count);
}

void CullingGroup::SetBoundingDistances(Kestro::ArrayRef<float> distances)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Array*)> s_Call(
        "OrvexEngine.CullingGroup::SetBoundingDistances(System.Single[])");
    s_Call(this, distances.Get());
}

// The point arrives by value, so the by-reference call below works on this local copy and the
// caller's vector cannot change.
void CullingGroup::SetDistanceReferencePoint(Vector3 point)
{
    INTERNAL_CALL_SetDistanceReferencePoint(point);
}

void CullingGroup::INTERNAL_CALL_SetDistanceReferencePoint(Vector3& point)
{
    // Here the signature text does list the group as its first parameter, unlike the texts of the
    // other calls. The text must keep this form, since it is what the function is looked up by.
    static Kestro::InternalCall<void(Kestro::Object*, Vector3&)> s_Call(
        "OrvexEngine.CullingGroup::INTERNAL_CALL_SetDistanceReferencePoint(OrvexEngine.CullingGroup,"
        "OrvexEngine.Vector3&)");
    s_Call(this, point);
}

bool CullingGroup::IsVisible(std::int32_t index)
{
    static Kestro::InternalCall<bool(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.CullingGroup::IsVisible(System.Int32)");
    return s_Call(this, index);
}

std::int32_t CullingGroup::GetDistance(std::int32_t index)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.CullingGroup::GetDistance(System.Int32)");
    return s_Call(this, index);
}

// Expects events to point at count records laid out back to back, valid until the loop ends
// because they are read in place. A null group raises even when count is 0.
void CullingGroup::SendEvents(CullingGroup* group, Kestro::IntPtr events, std::int32_t count)
{
    if (group == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    // Having no handler at the start is normal and drops the batch quietly. This return also comes
    // before the pointer is read, so an empty batch may pass a null one.
    if (!group->stateChangedHandler || count <= 0)
        return;
    const CullingGroupEvent* records = static_cast<const CullingGroupEvent*>(events.m_Value);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Read again each time: a handler may remove itself (the next call then raises).
        const StateChanged handler = group->stateChangedHandler;
        if (!handler)
            Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
        handler(records[i]);
    }
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the registrations below. Each block is the body that fills
// in its class through c, and the strings are the names the runtime sees, independent of the C++
// names.
#define ORVEX_ENGINE_CULLING_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_CULLING_CLASS(OrvexEngine::BoundingSphere, void, "BoundingSphere")
{
    c.Field("position", &OrvexEngine::BoundingSphere::position);
    c.Field("radius", &OrvexEngine::BoundingSphere::radius);
}

ORVEX_ENGINE_CULLING_CLASS(OrvexEngine::CullingGroupEvent, void, "CullingGroupEvent")
{
    using OrvexEngine::CullingGroupEvent;
    // The fields are private to scripts, which read an event through the getters registered after
    // them.
    c.Field("m_Index", &CullingGroupEvent::m_Index, Kestro::kFieldPrivate);
    c.Field("m_PrevState", &CullingGroupEvent::m_PrevState, Kestro::kFieldPrivate);
    c.Field("m_ThisState", &CullingGroupEvent::m_ThisState, Kestro::kFieldPrivate);
    c.Method<&CullingGroupEvent::get_index>("get_index");
    c.Method<&CullingGroupEvent::get_isVisible>("get_isVisible");
    c.Method<&CullingGroupEvent::get_wasVisible>("get_wasVisible");
    c.Method<&CullingGroupEvent::get_hasBecomeVisible>("get_hasBecomeVisible");
    c.Method<&CullingGroupEvent::get_hasBecomeInvisible>("get_hasBecomeInvisible");
    c.Method<&CullingGroupEvent::get_currentDistance>("get_currentDistance");
    c.Method<&CullingGroupEvent::get_previousDistance>("get_previousDistance");
}

ORVEX_ENGINE_CULLING_CLASS(OrvexEngine::CullingGroup, Kestro::Object, "CullingGroup")
{
    using OrvexEngine::CullingGroup;
    // Marks methods that are not meant as script entry points: Init, FinalizerFailure and the
    // by-reference call are reached through other methods of the class, and SendEvents takes a raw
    // pointer whose length it cannot verify.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Field("m_NativeRecord", &CullingGroup::m_NativeRecord, Kestro::kFieldAssembly);
    c.Field("stateChangedHandler", &CullingGroup::stateChangedHandler, Kestro::kFieldPrivate);
    c.Field("m_BoundingSpheres", &CullingGroup::m_BoundingSpheres, Kestro::kFieldPrivate);
    c.Constructor<&CullingGroup::Ctor>();
    c.Finalizer<&CullingGroup::Finalize>();
    c.Method<&CullingGroup::Dispose>("Dispose");
    c.Method<&CullingGroup::get_onStateChanged>("get_onStateChanged");
    c.Method<&CullingGroup::set_onStateChanged>("set_onStateChanged");
    c.Method<&CullingGroup::get_targetCamera>("get_targetCamera");
    c.Method<&CullingGroup::set_targetCamera>("set_targetCamera");
    c.Method<&CullingGroup::SetBoundingSpheres>("SetBoundingSpheres");
    c.Method<&CullingGroup::SetBoundingSphereCount>("SetBoundingSphereCount");
    c.Method<&CullingGroup::SetBoundingDistances>("SetBoundingDistances");
    c.Method<&CullingGroup::SetDistanceReferencePoint>("SetDistanceReferencePoint");
    c.Method<&CullingGroup::IsVisible>("IsVisible");
    c.Method<&CullingGroup::GetDistance>("GetDistance");
    c.Method<&CullingGroup::SendEvents>("SendEvents", kPrivate);
    c.Method<&CullingGroup::Init>("Init", kPrivate);
    c.Method<&CullingGroup::FinalizerFailure>("FinalizerFailure", kPrivate);
    c.Method<&CullingGroup::INTERNAL_CALL_SetDistanceReferencePoint>("INTERNAL_CALL_SetDistanceReferencePoint",
                                                                     kPrivate);
}
#undef ORVEX_ENGINE_CULLING_CLASS

/*
 * Tells whether the engine object behind a script wrapper still exists, and fetches related
 * wrappers through internal calls bound by signature text.
 */
#include "Scripts/Engine/EngineObject.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/EngineScriptClasses.h"

namespace OrvexEngine
{
bool Object::IsNativeObjectAlive(Object* object)
{
    if (object == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("The object reference is null.");
    return object->m_NativeObject.m_Value != nullptr;
}

bool Object::op_Implicit(Object* exists)
{
    // The null test must come first, because IsNativeObjectAlive raises on null instead of
    // answering false.
    return exists != nullptr && IsNativeObjectAlive(exists);
}

// The internal calls take and return wrappers as plain script objects.
Transform* Component::get_transform()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Component::get_transform()");
    // The cast checks no class at run time; it relies on the engine returning a Transform wrapper.
    return static_cast<Transform*>(s_Call(this));
}

Rigidbody2D* Collider2D::get_attachedRigidbody()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.Collider2D::get_attachedRigidbody()");
    return static_cast<Rigidbody2D*>(s_Call(this));
}
} // namespace OrvexEngine

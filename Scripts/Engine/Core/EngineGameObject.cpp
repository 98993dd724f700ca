// The script side of OrvexEngine.Component and OrvexEngine.GameObject: each engine-implemented
// method calls its internal call; the overloads and the component's lookups forward to the game
// object's.

#include "Scripts/Engine/Core/EngineObject.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace engine_game_object_scripts
{
// A component's lookups go through its game object; a detached component has none to ask.
OrvexEngine::GameObject* RequireGameObject(OrvexEngine::Component* component)
{
    // Asked of the engine on each lookup and not cached. The null check turns a detached component
    // into a script exception before a method is called on a null game object.
    OrvexEngine::GameObject* gameObject = component->get_gameObject();
    if (gameObject == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("");
    return gameObject;
}

// GetComponentsInternal returns an array whose C++ type says nothing of its elements; the caller
// names the element type here and has to know that it fits.
template<typename T>
Kestro::ArrayRef<T*> AsArrayOf(Kestro::Array* array)
{
    return Kestro::ArrayRef<T*>(array);
}

// The calls take the engine's vector, which Vector3 is laid out as.
Vector3f* AsNative(OrvexEngine::Vector3& v)
{
    // Compares sizes only, so the order of the fields must also be kept the same in both types.
    static_assert(sizeof(Vector3f) == sizeof(OrvexEngine::Vector3));
    // No copy is made: what the engine writes through this pointer lands in the caller's vector,
    // which must outlive the call.
    return reinterpret_cast<Vector3f*>(&v);
}
} // namespace engine_game_object_scripts

namespace OrvexEngine
{
using engine_game_object_scripts::AsArrayOf;
using engine_game_object_scripts::RequireGameObject;

// Component.
Transform* Component::get_transform()
{
    // Bound once, on the first call, and reused. The string carries the script class, method and
    // parameter types, and the template argument must describe the same arguments, with the object
    // itself first.
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Component::get_transform()");
    // The engine hands back a plain object and the cast does not check its type; a null result
    // stays null.
    return static_cast<Transform*>(s_Call(this));
}

// Goes straight to the engine, as RequireGameObject depends on it. Unlike the forwarding members
// below, it returns a null result to its caller and does not raise.
GameObject* Component::get_gameObject()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Component::get_gameObject()");
    return static_cast<GameObject*>(s_Call(this));
}

// The tag belongs to the game object, so components of the same object read the same one. Raises
// NullReferenceException when the component is detached.
Kestro::String* Component::get_tag()
{
    return RequireGameObject(this)->get_tag();
}

// Changes the tag of the whole game object, and so the one its other components report.
void Component::set_tag(Kestro::String* tag)
{
    RequireGameObject(this)->set_tag(tag);
}

// Must keep its own internal call: GameObject::CompareTag forwards to this method through the
// transform, so forwarding back to the game object would make the two call each other without end.
bool Component::CompareTag(Kestro::String* tag)
{
    static Kestro::InternalCall<bool(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Component::CompareTag(System.String)");
    return s_Call(this, tag);
}

Component* Component::GetComponent(Kestro::SystemType* type)
{
    return RequireGameObject(this)->GetComponent(type);
}

// The lookup by name does not pass through RequireGameObject, so the answer for a detached
// component is left to the internal call. Scripts see this as the GetComponent overload that takes
// a string.
Component* Component::GetComponentByName(Kestro::String* type)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Component::GetComponent(System.String)");
    return static_cast<Component*>(s_Call(this, type));
}

// The search starts at the component's own game object, with includeInactive passed on unchanged.
Component* Component::GetComponentInChildren(Kestro::SystemType* type, bool includeInactive)
{
    return RequireGameObject(this)->GetComponentInChildren(type, includeInactive);
}

Component* Component::GetComponentInParent(Kestro::SystemType* type)
{
    return RequireGameObject(this)->GetComponentInParent(type);
}

// Gives the same result as asking the game object, so components beside this one are found too.
Kestro::ArrayRef<Component*> Component::GetComponents(Kestro::SystemType* type)
{
    return RequireGameObject(this)->GetComponents(type);
}

// Results come back through the list the caller supplies, not as a return value. The internal call
// has a name of its own, GetComponentsForListInternal, and takes the list as a plain object.
void Component::GetComponentsIntoList(Kestro::SystemType* type, Kestro::Object* results)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");
    s_Call(this, type, results);
}

Kestro::ArrayRef<Component*> Component::GetComponentsInChildren(Kestro::SystemType* type, bool includeInactive)
{
    return RequireGameObject(this)->GetComponentsInChildren(type, includeInactive);
}

// Takes the same route as the search in children; the direction is chosen in
// GameObject::GetComponentsInParent.
Kestro::ArrayRef<Component*> Component::GetComponentsInParent(Kestro::SystemType* type, bool includeInactive)
{
    return RequireGameObject(this)->GetComponentsInParent(type, includeInactive);
}

// The three message methods differ in the engine function they name; their argument lists are the
// same.
void Component::SendMessage(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Component::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    // The signature names the enum, but the call takes it as a 32-bit integer, hence the explicit
    // conversion.
    s_Call(this, methodName, value, std::int32_t(options));
}

// Has its own internal call and does not climb the parents from this side.
void Component::SendMessageUpwards(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Component::SendMessageUpwards(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    s_Call(this, methodName, value, std::int32_t(options));
}

void Component::BroadcastMessage(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Component::BroadcastMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    s_Call(this, methodName, value, std::int32_t(options));
}

// Returns nothing to the caller; the type and the marker are passed on as they came.
void Component::GetComponentFastPath(Kestro::SystemType* type, Kestro::IntPtr marker)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Kestro::IntPtr)> s_Call(
        "OrvexEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
    s_Call(this, type, marker);
}

// GameObject.
void GameObject::Ctor(Kestro::String* name)
{
    // The script object already exists at this point; this call gives it its engine side.
    Internal_CreateGameObject(this, name);
}

// For C++ callers, does what a script's constructor call does: allocate first, then construct.
// Skipping Ctor would leave an object for which no engine object was ever requested.
GameObject* GameObject::New(Kestro::String* name)
{
    GameObject* gameObject = static_cast<GameObject*>(Kestro::Object::New(Kestro::ClassOf<GameObject*>()));
    gameObject->Ctor(name);
    return gameObject;
}

// Static, so the new object travels as an ordinary first argument, and the signature lists
// OrvexEngine.GameObject where an instance method lists no object.
void GameObject::Internal_CreateGameObject(GameObject* self, Kestro::String* name)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.GameObject::Internal_CreateGameObject(OrvexEngine.GameObject,System.String)");
    s_Call(self, name);
}

Transform* GameObject::get_transform()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.GameObject::get_transform()");
    return static_cast<Transform*>(s_Call(this));
}

std::int32_t GameObject::get_layer()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.GameObject::get_layer()");
    return s_Call(this);
}

// The value is passed on without a range check on this side.
void GameObject::set_layer(std::int32_t layer)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.GameObject::set_layer(System.Int32)");
    s_Call(this, layer);
}

// The object's own setting, which SetActive writes. get_activeInHierarchy is a separate engine
// query, and the two can differ when a parent is inactive.
bool GameObject::get_activeSelf()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.GameObject::get_activeSelf()");
    return s_Call(this);
}

bool GameObject::get_activeInHierarchy()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.GameObject::get_activeInHierarchy()");
    return s_Call(this);
}

// Nothing is stored on the script side; the getters above ask the engine again.
void GameObject::SetActive(bool value)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.GameObject::SetActive(System.Boolean)");
    s_Call(this, value);
}

// Component::get_tag ends here, so this one must not forward to a component.
Kestro::String* GameObject::get_tag()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.GameObject::get_tag()");
    return s_Call(this);
}

void GameObject::set_tag(Kestro::String* tag)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.GameObject::set_tag(System.String)");
    s_Call(this, tag);
}

bool GameObject::CompareTag(Kestro::String* tag)
{
    // The component's call answers for its game object's tag.
    return get_transform()->CompareTag(tag);
}

// Component::GetComponent ends in this call too, so a change here affects both classes.
Component* GameObject::GetComponent(Kestro::SystemType* type)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.GameObject::GetComponent(System.Type)");
    return static_cast<Component*>(s_Call(this, type));
}

void GameObject::GetComponentFastPath(Kestro::SystemType* type, Kestro::IntPtr marker)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Kestro::IntPtr)> s_Call(
        "OrvexEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
    s_Call(this, type, marker);
}

Component* GameObject::GetComponentInChildren(Kestro::SystemType* type, bool includeInactive)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::Object*, bool)> s_Call(
        "OrvexEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
    return static_cast<Component*>(s_Call(this, type, includeInactive));
}

Component* GameObject::GetComponentInParent(Kestro::SystemType* type)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.GameObject::GetComponentInParent(System.Type)");
    return static_cast<Component*>(s_Call(this, type));
}

// One engine function serves the three array lookups below, which differ only in the flags they
// pass. The flags are neighbouring bools, so swapping two of them would still compile; keep the
// order equal to that in the signature string.
Kestro::Array* GameObject::GetComponentsInternal(Kestro::SystemType* type, bool typedArray, bool recursive,
                                                 bool includeInactive, bool upwards, Kestro::Object* results)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*, Kestro::Object*, bool, bool, bool, bool,
                                               Kestro::Object*)>
        s_Call("OrvexEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
               "System.Boolean,System.Boolean,System.Object)");
    return s_Call(this, type, typedArray, recursive, includeInactive, upwards, results);
}

Kestro::ArrayRef<Component*> GameObject::GetComponents(Kestro::SystemType* type)
{
    // Flags in order: untyped array, not recursive, inactive included, not upwards. With no
    // includeInactive parameter to offer, the method fixes that flag to true. The null means that
    // no result list is supplied and the array is returned.
    return AsArrayOf<Component>(GetComponentsInternal(type, false, false, true, false, nullptr));
}

Kestro::ArrayRef<Component*> GameObject::GetComponentsInChildren(Kestro::SystemType* type, bool includeInactive)
{
    // Differs from GetComponents in the recursive flag and in letting the caller decide about
    // inactive objects.
    return AsArrayOf<Component>(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

Kestro::ArrayRef<Component*> GameObject::GetComponentsInParent(Kestro::SystemType* type, bool includeInactive)
{
    // Recursive stays true and upwards is set as well: that last flag is all that separates this
    // from the search in children.
    return AsArrayOf<Component>(GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}

// The engine function is Internal_AddComponentWithType, not AddComponent, so the string does not
// follow the method's name.
Component* GameObject::AddComponent(Kestro::SystemType* type)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.GameObject::Internal_AddComponentWithType(System.Type)");
    return static_cast<Component*>(s_Call(this, type));
}

void GameObject::SendMessage(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.GameObject::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    s_Call(this, methodName, value, std::int32_t(options));
}

// Static: the name is the only argument and there is no object to pass.
GameObject* GameObject::Find(Kestro::String* name)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::String*)> s_Call("OrvexEngine.GameObject::Find(System.String)");
    return static_cast<GameObject*>(s_Call(name));
}

// The body is looked up by the engine on every call, so the result is not kept here and may change
// between calls.
Rigidbody* Collider::get_attachedRigidbody()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.Collider::get_attachedRigidbody()");
    return static_cast<Rigidbody*>(s_Call(this));
}

float Rigidbody::get_mass()
{
    static Kestro::InternalCall<float(Kestro::Object*)> s_Call("OrvexEngine.Rigidbody::get_mass()");
    return s_Call(this);
}

void Rigidbody::set_mass(float mass)
{
    static Kestro::InternalCall<void(Kestro::Object*, float)> s_Call("OrvexEngine.Rigidbody::set_mass(System.Single)");
    s_Call(this, mass);
}

Vector3 Rigidbody::get_velocity()
{
    // The engine writes into this local through the reference, and the filled copy is returned.
    // Changing a field of the result does not move the body; the vector has to go back through
    // set_velocity.
    Vector3 velocity{};
    INTERNAL_get_velocity(velocity);
    return velocity;
}

// The parameter is a copy, which gives the internal call an address to read from without exposing
// the caller's vector.
void Rigidbody::set_velocity(Vector3 velocity)
{
    INTERNAL_set_velocity(velocity);
}

void Rigidbody::INTERNAL_get_velocity(Vector3& velocity)
{
    static Kestro::InternalCall<void(Kestro::Object*, Vector3f*)> s_Call(
        "OrvexEngine.Rigidbody::INTERNAL_get_velocity(OrvexEngine.Vector3&)");
    s_Call(this, engine_game_object_scripts::AsNative(velocity));
}

void Rigidbody::INTERNAL_set_velocity(Vector3& velocity)
{
    // The const pointer marks this direction as read-only, whereas the getter's call takes a
    // writable one.
    static Kestro::InternalCall<void(Kestro::Object*, const Vector3f*)> s_Call(
        "OrvexEngine.Rigidbody::INTERNAL_set_velocity(OrvexEngine.Vector3&)");
    s_Call(this, engine_game_object_scripts::AsNative(velocity));
}

bool Rigidbody::get_isKinematic()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.Rigidbody::get_isKinematic()");
    return s_Call(this);
}

void Rigidbody::set_isKinematic(bool kinematic)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.Rigidbody::set_isKinematic(System.Boolean)");
    s_Call(this, kinematic);
}

bool Rigidbody::get_useGravity()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.Rigidbody::get_useGravity()");
    return s_Call(this);
}

void Rigidbody::set_useGravity(bool useGravity)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.Rigidbody::set_useGravity(System.Boolean)");
    s_Call(this, useGravity);
}

// Passes the address of its own by-value copy, valid until the call returns.
void Rigidbody::MovePosition(Vector3 position)
{
    INTERNAL_CALL_MovePosition(this, position);
}

// Static with the body as first argument, unlike the two velocity calls, which are instance
// methods; the signature string lists the body for that reason.
void Rigidbody::INTERNAL_CALL_MovePosition(Rigidbody* self, Vector3& position)
{
    static Kestro::InternalCall<void(Kestro::Object*, const Vector3f*)> s_Call(
        "OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition(OrvexEngine.Rigidbody,OrvexEngine.Vector3&)");
    s_Call(self, engine_game_object_scripts::AsNative(position));
}

Bounds Collider::get_bounds()
{
    // Zeroed first and then filled in place by the engine, in the same way as the velocity.
    Bounds bounds{};
    INTERNAL_get_bounds(bounds);
    return bounds;
}

void Collider::INTERNAL_get_bounds(Bounds& bounds)
{
    // The call takes the engine's box, which Bounds is laid out as.
    static Kestro::InternalCall<void(Kestro::Object*, AABB*)> s_Call(
        "OrvexEngine.Collider::INTERNAL_get_bounds(OrvexEngine.Bounds&)");
    // Guards the cast below against a change in size; a change in field order would still compile.
    static_assert(sizeof(AABB) == sizeof(Bounds));
    s_Call(this, reinterpret_cast<AABB*>(&bounds));
}

// Has its own internal call and returns the 2D body type; it shares nothing with Collider.
Rigidbody2D* Collider2D::get_attachedRigidbody()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.Collider2D::get_attachedRigidbody()");
    return static_cast<Rigidbody2D*>(s_Call(this));
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the classes below, so that an entry states just its type,
// base and script name.
#define ORVEX_ENGINE_GAME_OBJECT_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// An enum has no base object, hence void; its members are registered by name and value.
ORVEX_ENGINE_GAME_OBJECT_CLASS(OrvexEngine::SendMessageOptions, void, "SendMessageOptions")
{
    c.Value("RequireReceiver", OrvexEngine::SendMessageOptions::RequireReceiver);
    c.Value("DontRequireReceiver", OrvexEngine::SendMessageOptions::DontRequireReceiver);
}

// The C++ names may differ from the script names, and scripts bind to the strings.
ORVEX_ENGINE_GAME_OBJECT_CLASS(OrvexEngine::Component, OrvexEngine::Object, "Component")
{
    using OrvexEngine::Component;
    c.Method<&Component::get_transform>("get_transform");
    c.Method<&Component::get_gameObject>("get_gameObject");
    c.Method<&Component::get_tag>("get_tag");
    c.Method<&Component::set_tag>("set_tag");
    c.Method<&Component::CompareTag>("CompareTag");
    // The cast picks the overload that takes a type, because the address of an overloaded member
    // does not settle on one function by itself.
    c.Method<static_cast<Component* (Component::*)(Kestro::SystemType*)>(&Component::GetComponent)>("GetComponent");
    // A second method under the name GetComponent; the string parameter tells the two apart.
    c.Method<&Component::GetComponentByName>("GetComponent");
    c.Method<&Component::GetComponentInChildren>("GetComponentInChildren");
    c.Method<&Component::GetComponentInParent>("GetComponentInParent");
    c.Method<&Component::GetComponents>("GetComponents");
    // Registered as an overload of GetComponents, with the list as an extra parameter and no
    // return value.
    c.Method<&Component::GetComponentsIntoList>("GetComponents");
    c.Method<&Component::GetComponentsInChildren>("GetComponentsInChildren");
    c.Method<&Component::GetComponentsInParent>("GetComponentsInParent");
    c.Method<&Component::SendMessage>("SendMessage");
    c.Method<&Component::SendMessageUpwards>("SendMessageUpwards");
    c.Method<&Component::BroadcastMessage>("BroadcastMessage");
    // Private, so ordinary script code cannot call it by mistake in place of GetComponent.
    c.Method<&Component::GetComponentFastPath>("GetComponentFastPath",
                                               Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
}

ORVEX_ENGINE_GAME_OBJECT_CLASS(OrvexEngine::GameObject, OrvexEngine::Object, "GameObject")
{
    using OrvexEngine::GameObject;
    using ComponentArray = Kestro::ArrayRef<OrvexEngine::Component*>;
    // Sealed: scripts extend a game object by adding components, not by deriving from it.
    c.Flags(Kestro::kClassSealed);
    // Two script constructors, with and without a name; they need different C++ names to be
    // registered here.
    c.Constructor<&GameObject::Ctor>();
    c.Constructor<&GameObject::CtorUnnamed>();
    c.Method<&GameObject::Internal_CreateGameObject>("Internal_CreateGameObject",
                                                     Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&GameObject::get_transform>("get_transform");
    c.Method<&GameObject::get_gameObject>("get_gameObject");
    c.Method<&GameObject::get_layer>("get_layer");
    c.Method<&GameObject::set_layer>("set_layer");
    c.Method<&GameObject::get_activeSelf>("get_activeSelf");
    c.Method<&GameObject::get_activeInHierarchy>("get_activeInHierarchy");
    c.Method<&GameObject::SetActive>("SetActive");
    c.Method<&GameObject::get_tag>("get_tag");
    c.Method<&GameObject::set_tag>("set_tag");
    c.Method<&GameObject::CompareTag>("CompareTag");
    // The casts in this list fix the parameter types, so changing a method's signature breaks the
    // build here instead of silently registering something else.
    c.Method<static_cast<OrvexEngine::Component* (GameObject::*)(Kestro::SystemType*)>(&GameObject::GetComponent)>(
        "GetComponent");
    c.Method<static_cast<OrvexEngine::Component* (GameObject::*)(Kestro::SystemType*, bool)>(
        &GameObject::GetComponentInChildren)>("GetComponentInChildren");
    c.Method<&GameObject::GetComponentInParent>("GetComponentInParent");
    c.Method<static_cast<ComponentArray (GameObject::*)(Kestro::SystemType*)>(&GameObject::GetComponents)>(
        "GetComponents");
    c.Method<static_cast<ComponentArray (GameObject::*)(Kestro::SystemType*, bool)>(
        &GameObject::GetComponentsInChildren)>("GetComponentsInChildren");
    c.Method<static_cast<ComponentArray (GameObject::*)(Kestro::SystemType*, bool)>(
        &GameObject::GetComponentsInParent)>("GetComponentsInParent");
    // The shared lookup is registered too, but as private; scripts use the three public methods
    // built on it.
    c.Method<&GameObject::GetComponentsInternal>("GetComponentsInternal",
                                                 Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&GameObject::GetComponentFastPath>("GetComponentFastPath",
                                                Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<static_cast<OrvexEngine::Component* (GameObject::*)(Kestro::SystemType*)>(&GameObject::AddComponent)>(
        "AddComponent");
    c.Method<&GameObject::SendMessage>("SendMessage");
    c.Method<&GameObject::Find>("Find");
}

ORVEX_ENGINE_GAME_OBJECT_CLASS(OrvexEngine::Collider, OrvexEngine::Component, "Collider")
{
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<&OrvexEngine::Collider::get_attachedRigidbody>("get_attachedRigidbody");
    c.Method<&OrvexEngine::Collider::get_bounds>("get_bounds");
    // The by-reference form stays private; scripts get the box by value from get_bounds.
    c.Method<&OrvexEngine::Collider::INTERNAL_get_bounds>("INTERNAL_get_bounds", kPrivate);
}

ORVEX_ENGINE_GAME_OBJECT_CLASS(OrvexEngine::Rigidbody, OrvexEngine::Component, "Rigidbody")
{
    using OrvexEngine::Rigidbody;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<&Rigidbody::get_mass>("get_mass");
    c.Method<&Rigidbody::set_mass>("set_mass");
    c.Method<&Rigidbody::get_velocity>("get_velocity");
    c.Method<&Rigidbody::set_velocity>("set_velocity");
    // Registered under the same names that the internal call strings use, so the two have to be
    // renamed together.
    c.Method<&Rigidbody::INTERNAL_get_velocity>("INTERNAL_get_velocity", kPrivate);
    c.Method<&Rigidbody::INTERNAL_set_velocity>("INTERNAL_set_velocity", kPrivate);
    c.Method<&Rigidbody::get_isKinematic>("get_isKinematic");
    c.Method<&Rigidbody::set_isKinematic>("set_isKinematic");
    c.Method<&Rigidbody::get_useGravity>("get_useGravity");
    c.Method<&Rigidbody::set_useGravity>("set_useGravity");
    c.Method<&Rigidbody::MovePosition>("MovePosition");
    c.Method<&Rigidbody::INTERNAL_CALL_MovePosition>("INTERNAL_CALL_MovePosition", kPrivate);
}

// Derives from Behaviour, whereas Collider derives directly from Component.
ORVEX_ENGINE_GAME_OBJECT_CLASS(OrvexEngine::Collider2D, OrvexEngine::Behaviour, "Collider2D")
{
    c.Method<&OrvexEngine::Collider2D::get_attachedRigidbody>("get_attachedRigidbody");
}
#undef ORVEX_ENGINE_GAME_OBJECT_CLASS

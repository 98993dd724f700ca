/*
 * Implements the engine-object script class in two layers. Liveness and equality are answered here
 * from two wrapper fields, the cached native pointer and the instance ID, while naming, cloning,
 * destruction and searches go to the engine through internal calls looked up by signature text.
 * The public cloning methods check their argument first and then use the private internal-call
 * wrappers. The blocks at the end describe the interface, the flags enum and the object class to
 * the script runtime, binding script names to these C++ functions, so a changed signature has to
 * be changed in both places.
 */
#include "Scripts/Engine/Core/EngineObject.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
// Tests the cached pointer, not the reference, so callers that accept null must rule it out first,
// as op_Implicit and CompareBaseObjects do.
bool Object::IsNativeObjectAlive(Object* object)
{
    if (object == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("The object reference is null.");
    return object->m_NativeObject.m_Value != nullptr;
}

bool Object::op_Implicit(Object* exists)
{
    // The null test has to come first: the short circuit keeps a null reference from reaching the
    // call that raises for it.
    return exists != nullptr && IsNativeObjectAlive(exists);
}

bool Object::CompareBaseObjects(Object* lhs, Object* rhs)
{
    // The order of these tests matters. Once both-null is settled, a single null means the other
    // side is non-null, so IsNativeObjectAlive can't raise in the next two branches.
    if (lhs == nullptr && rhs == nullptr)
        return true;
    if (rhs == nullptr)
        return !IsNativeObjectAlive(lhs);
    if (lhs == nullptr)
        return !IsNativeObjectAlive(rhs);
    // With two non-null references liveness plays no part: two dead wrappers with IDs 12 and 15
    // are unequal, though each equals null. Two separate wrappers holding the same ID are equal.
    return lhs->m_InstanceID == rhs->m_InstanceID;
}

bool Object::Equals(Kestro::Object* other)
{
    // Stays null for a foreign type, so a live wrapper compared with a string gives false, while a
    // dead one gives true, just as it would against null.
    Object* otherObject = nullptr;
    if (other != nullptr && other->GetClass()->IsSubclassOf(Kestro::ClassOf<Object*>()))
        otherObject = static_cast<Object*>(other);
    return CompareBaseObjects(this, otherObject);
}

Kestro::String* Object::get_name()
{
    // The function-local static is built on the first call and reused by later ones. The text
    // names the engine entry, and the template signature must agree with it, with the instance
    // passed as the first argument. The other internal calls follow the same pattern.
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.Object::get_name()");
    return s_Call(this);
}

void Object::set_name(Kestro::String* name)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Object::set_name(System.String)");
    s_Call(this, name);
}

HideFlags Object::get_hideFlags()
{
    // The flags cross the boundary as a 32-bit integer, the enum's underlying type, so the casts
    // here and in the setter keep combined bits unchanged.
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Object::get_hideFlags()");
    return HideFlags(s_Call(this));
}

void Object::set_hideFlags(HideFlags flags)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Object::set_hideFlags(OrvexEngine.HideFlags)");
    s_Call(this, std::int32_t(flags));
}

Kestro::String* Object::ToString()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.Object::ToString()");
    return s_Call(this);
}

void Object::CheckNullArgument(Kestro::Object* argument, Kestro::String* message)
{
    // Only the reference is tested, so a dead wrapper passes. The message is converted to UTF-8
    // only on failure, and a null message selects the default text.
    if (argument == nullptr)
        Kestro::Raise<Kestro::ArgumentException>(message != nullptr ? message->ToUTF8()
                                                                    : "The Object you want to instantiate is null.");
}

Object* Object::Internal_CloneSingle(Object* data)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.Object::Internal_CloneSingle(OrvexEngine.Object)");
    // The downcast is unchecked; the typed Instantiate template in the header adds the check with
    // CastTo.
    return static_cast<Object*>(s_Call(data));
}

Object* Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
{
    // The trailing & in the signature text marks arguments passed by reference, which is why the
    // vector and quaternion go as pointers.
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, const Vector3f*, const Quaternionf*)> s_Call(
        "OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(OrvexEngine.Object,OrvexEngine.Vector3&,"
        "OrvexEngine.Quaternion&)");
    // The addresses are those of this function's own by-value parameters, so they hold only until
    // the call returns. The casts rely on the script and engine math types sharing one memory
    // layout.
    return static_cast<Object*>(
        s_Call(data, reinterpret_cast<const Vector3f*>(&position), reinterpret_cast<const Quaternionf*>(&rotation)));
}

Object* Object::Instantiate(Object* original)
{
    // Must precede the clone so that a null source raises the argument exception with the default
    // text instead of reaching the engine.
    CheckNullArgument(original, nullptr);
    return Internal_CloneSingle(original);
}

Object* Object::InstantiateAt(Object* original, Vector3 position, Quaternion rotation)
{
    CheckNullArgument(original, nullptr);
    return Internal_InstantiateSingle(original, position, rotation);
}

void Object::Destroy(Object* object, float delay)
{
    static Kestro::InternalCall<void(Kestro::Object*, float)> s_Call(
        "OrvexEngine.Object::Destroy(OrvexEngine.Object,System.Single)");
    s_Call(object, delay);
}

void Object::DestroyObject(Object* object, float delay)
{
    static Kestro::InternalCall<void(Kestro::Object*, float)> s_Call(
        "OrvexEngine.Object::DestroyObject(OrvexEngine.Object,System.Single)");
    s_Call(object, delay);
}

void Object::DestroyImmediate(Object* object, bool allowDestroyingAssets)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.Object::DestroyImmediate(OrvexEngine.Object,System.Boolean)");
    s_Call(object, allowDestroyingAssets);
}

void Object::DontDestroyOnLoad(Object* target)
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call(
        "OrvexEngine.Object::DontDestroyOnLoad(OrvexEngine.Object)");
    s_Call(target);
}

Kestro::ArrayRef<Object*> Object::FindObjectsOfType(Kestro::SystemType* type)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*)> s_Call(
        "OrvexEngine.Object::FindObjectsOfType(System.Type)");
    // Wraps the untyped array as one of Object references without checking or copying the elements
    // here.
    return Kestro::ArrayRef<Object*>(s_Call(type));
}

Kestro::ArrayRef<Object*> Object::FindSceneObjectsOfType(Kestro::SystemType* type)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*)> s_Call(
        "OrvexEngine.Object::FindSceneObjectsOfType(System.Type)");
    return Kestro::ArrayRef<Object*>(s_Call(type));
}

Kestro::ArrayRef<Object*> Object::FindObjectsOfTypeIncludingAssets(Kestro::SystemType* type)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*)> s_Call(
        "OrvexEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)");
    return Kestro::ArrayRef<Object*>(s_Call(type));
}

Object* Object::FindObjectOfType(Kestro::SystemType* type)
{
    // Collects the full result array and keeps one element, so the cost grows with the number of
    // matches; avoid it in per-frame code.
    Kestro::ArrayRef<Object*> found = FindObjectsOfType(type);
    // A null array and an empty one both give null; the length test protects GetAt(0).
    return found && found.Length() > 0 ? found.GetAt(0) : nullptr;
}

bool Object::DoesObjectWithInstanceIDExist(std::int32_t instanceID)
{
    static Kestro::InternalCall<bool(std::int32_t)> s_Call(
        "OrvexEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)");
    return s_Call(instanceID);
}
} // namespace OrvexEngine

// The script overloads without their last argument.
namespace engine_object_scripts
{
// Default arguments are not part of a function pointer's type, so binding Destroy directly exposes
// only the two-parameter form. This function supplies the one-parameter form, and the delay of 0
// comes from the header's default.
void DestroyWithoutDelay(OrvexEngine::Object* object)
{
    OrvexEngine::Object::Destroy(object);
}
void DestroyObjectWithoutDelay(OrvexEngine::Object* object)
{
    OrvexEngine::Object::DestroyObject(object);
}
void DestroyImmediateWithoutFlag(OrvexEngine::Object* object)
{
    OrvexEngine::Object::DestroyImmediate(object);
}
} // namespace engine_object_scripts

// Fixes the assembly and namespace shared by the three registrations below; the braces after each
// use are the body that fills in the class through c. It is undefined again at the end to keep it
// local.
#define ORVEX_ENGINE_OBJECT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// Its methods run around the transfers of a script object that implements it.
ORVEX_ENGINE_OBJECT_CLASS(OrvexEngine::ISerializationCallbackReceiver, void, "ISerializationCallbackReceiver")
{
    // Abstract entries carry only a name and a signature, with no C++ function bound, since the
    // implementing script class supplies the body.
    c.AbstractMethod<void()>("OnBeforeSerialize");
    c.AbstractMethod<void()>("OnAfterDeserialize");
}

ORVEX_ENGINE_OBJECT_CLASS(OrvexEngine::HideFlags, void, "HideFlags")
{
    using OrvexEngine::HideFlags;
    c.Value("None", HideFlags::None);
    c.Value("HideInHierarchy", HideFlags::HideInHierarchy);
    c.Value("HideInInspector", HideFlags::HideInInspector);
    c.Value("DontSaveInEditor", HideFlags::DontSaveInEditor);
    c.Value("NotEditable", HideFlags::NotEditable);
    c.Value("DontSaveInBuild", HideFlags::DontSaveInBuild);
    c.Value("DontUnloadUnusedAsset", HideFlags::DontUnloadUnusedAsset);
    // A combination of earlier bits: 4 + 16 + 32 = 52. HideAndDontSave adds 1 and 8 to reach 61,
    // which leaves HideInInspector (2) unset.
    c.Value("DontSave", HideFlags::DontSave);
    c.Value("HideAndDontSave", HideFlags::HideAndDontSave);
}

ORVEX_ENGINE_OBJECT_CLASS(OrvexEngine::Object, Kestro::Object, "Object")
{
    using OrvexEngine::Object;
    // For members registered as private to scripts, although their C++ counterparts are public and
    // callable from native code.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Both fields are inherited from ScriptingWrapper but are registered on this class, under the
    // names scripts know.
    c.Field("m_InstanceID", &Object::m_InstanceID, Kestro::kFieldPrivate);
    c.Field("m_NativeObject", &Object::m_NativeObject, Kestro::kFieldPrivate);
    c.Method<&Object::IsNativeObjectAlive>("IsNativeObjectAlive", kPrivate);
    c.Method<&Object::CompareBaseObjects>("CompareBaseObjects", kPrivate);
    c.Method<&Object::op_Implicit>("op_Implicit");
    c.Method<&Object::op_Equality>("op_Equality");
    c.Method<&Object::op_Inequality>("op_Inequality");
    // Equals, GetHashCode and ToString take the names of System.Object's virtual methods, hence
    // the virtual flag. The hash is the instance ID, so wrappers that match by ID also hash alike.
    c.Method<&Object::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Object::GetHashCode>("GetHashCode", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Object::GetInstanceID>("GetInstanceID");
    c.Method<&Object::GetCachedPtr>("GetCachedPtr", kPrivate);
    c.Method<&Object::get_name>("get_name");
    c.Method<&Object::set_name>("set_name");
    c.Method<&Object::get_hideFlags>("get_hideFlags");
    c.Method<&Object::set_hideFlags>("set_hideFlags");
    c.Method<&Object::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Object::Internal_CloneSingle>("Internal_CloneSingle", kPrivate);
    c.Method<&Object::Internal_InstantiateSingle>("Internal_InstantiateSingle", kPrivate);
    c.Method<&Object::CheckNullArgument>("CheckNullArgument", kPrivate);
    // The cast picks the plain overload, because the name also belongs to a template and its bare
    // address would be ambiguous. The two Find registrations below need it for the same reason.
    c.Method<static_cast<Object* (*)(Object*)>(&Object::Instantiate)>("Instantiate");
    // Shares the script name with the entry above; the parameter lists tell the overloads apart,
    // as with the Destroy pairs below.
    c.Method<&Object::InstantiateAt>("Instantiate");
    c.Method<&Object::Destroy>("Destroy");
    c.Method<&engine_object_scripts::DestroyWithoutDelay>("Destroy");
    c.Method<&Object::DestroyObject>("DestroyObject");
    c.Method<&engine_object_scripts::DestroyObjectWithoutDelay>("DestroyObject");
    c.Method<&Object::DestroyImmediate>("DestroyImmediate");
    c.Method<&engine_object_scripts::DestroyImmediateWithoutFlag>("DestroyImmediate");
    c.Method<&Object::DontDestroyOnLoad>("DontDestroyOnLoad");
    c.Method<static_cast<Kestro::ArrayRef<Object*> (*)(Kestro::SystemType*)>(&Object::FindObjectsOfType)>(
        "FindObjectsOfType");
    c.Method<&Object::FindSceneObjectsOfType>("FindSceneObjectsOfType");
    c.Method<&Object::FindObjectsOfTypeIncludingAssets>("FindObjectsOfTypeIncludingAssets");
    c.Method<static_cast<Object* (*)(Kestro::SystemType*)>(&Object::FindObjectOfType)>("FindObjectOfType");
    c.Method<&Object::DoesObjectWithInstanceIDExist>("DoesObjectWithInstanceIDExist", kPrivate);
}
#undef ORVEX_ENGINE_OBJECT_CLASS

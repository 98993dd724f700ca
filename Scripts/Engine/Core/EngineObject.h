#pragma once
// OrvexEngine.Object, the script class every wrapper of an engine object derives from (the
// engine's instance ID and the object's address, ScriptingWrapper), GameObject, Component and
// Transform, and (Behaviours.h) the script classes that script components derive from.
//
// A wrapper whose engine object was destroyed is dead: it compares equal to null and tests false,
// though the reference is not null; the calls that need the engine object raise
// System.NullReferenceException for it. Engine-object equality compares instance IDs.
//   GameObject* marker = GameObject::New(Kestro::String::New("Marker"));
//   marker->get_transform()->set_position(Vector3{1, 0, 2});
//   Object::Destroy(marker);                 // gone after this frame's Update pass
//   if (!Object::op_Implicit(marker)) ...    // true from then on

#include "Runtime/Mono/ScriptingWrapper.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/List.h"

namespace Kestro
{
struct String;
}

namespace OrvexEngine
{
struct Transform;
struct GameObject;
struct Component;

// The engine object's 6 hide-flag bits.
enum class HideFlags : std::int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

// Whether a message nobody receives is an error; the engine accepts either and reports nothing.
enum class SendMessageOptions : std::int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// The System.Type of the script class of T.
template<typename T>
Kestro::SystemType* TypeOf()
{
    return static_cast<Kestro::SystemType*>(Kestro::ClassOf<T*>()->GetSystemType());
}

// The generic forms' cast: null stays null; an object not of type T raises
// System.InvalidCastException naming both types.
template<typename T>
T* CastTo(Kestro::Object* object)
{
    Kestro::Class* target = Kestro::ClassOf<T*>();
    if (object != nullptr && !object->GetClass()->IsSubclassOf(target))
        Kestro::Raise<Kestro::InvalidCastException>(
            "Specified cast is not valid: " + object->GetClass()->GetFullName() + " is not " + target->GetFullName() +
            ".");
    return static_cast<T*>(object);
}

struct Object : ScriptingWrapper
{
    // True while the engine object exists; a null reference raises System.NullReferenceException.
    static bool IsNativeObjectAlive(Object* object);
    // The truth test: false for null and for a wrapper whose engine object was destroyed.
    static bool op_Implicit(Object* exists);
    // Both null; one null and the other dead; or the same instance ID.
    static bool CompareBaseObjects(Object* lhs, Object* rhs);
    static bool op_Equality(Object* lhs, Object* rhs) { return CompareBaseObjects(lhs, rhs); }
    static bool op_Inequality(Object* lhs, Object* rhs) { return !CompareBaseObjects(lhs, rhs); }
    // Any argument that is not an engine-object wrapper counts as null.
    bool Equals(Kestro::Object* other);
    std::int32_t GetInstanceID() { return m_InstanceID; }
    std::int32_t GetHashCode() { return m_InstanceID; }
    Kestro::IntPtr GetCachedPtr() { return m_NativeObject; }

    Kestro::String* get_name();
    void set_name(Kestro::String* name);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags flags);
    // "<name> (<type>)", or "null" for a dead wrapper.
    Kestro::String* ToString();

    // A copy named "<name>(Clone)" with its game object's hierarchy, woken before it is returned.
    // A null source raises System.ArgumentException.
    static Object* Instantiate(Object* original);
    static Object* InstantiateAt(Object* original, Vector3 position, Quaternion rotation);
    template<typename T>
    static T* Instantiate(T* original);

    // The object goes after the delay (game seconds), never during the call: with no delay after
    // the current Update or LateUpdate pass or at the next fixed step. Null and dead wrappers do
    // nothing.
    static void Destroy(Object* object, float delay = 0.0F);
    static void DestroyObject(Object* object, float delay = 0.0F);
    // Now, with the engine's rules (which log their refusals); the flag changes nothing.
    static void DestroyImmediate(Object* object, bool allowDestroyingAssets = false);
    // A root game object (or a component of one) survives later scene loads.
    static void DontDestroyOnLoad(Object* target);

    // Loaded scene objects of the type, active ones only; the Including form adds assets and
    // inactive objects.
    static Kestro::ArrayRef<Object*> FindObjectsOfType(Kestro::SystemType* type);
    static Kestro::ArrayRef<Object*> FindSceneObjectsOfType(Kestro::SystemType* type);
    static Kestro::ArrayRef<Object*> FindObjectsOfTypeIncludingAssets(Kestro::SystemType* type);
    static Object* FindObjectOfType(Kestro::SystemType* type);
    template<typename T>
    static T* FindObjectOfType()
    {
        return CastTo<T>(FindObjectOfType(TypeOf<T>()));
    }
    // The array is one of T's class already.
    template<typename T>
    static Kestro::ArrayRef<T*> FindObjectsOfType()
    {
        return Kestro::ArrayRef<T*>(FindObjectsOfType(TypeOf<T>()).Get());
    }
    static bool DoesObjectWithInstanceIDExist(std::int32_t instanceID);

    static void CheckNullArgument(Kestro::Object* argument, Kestro::String* message);

    // The internal calls, by their script names.
    static Object* Internal_CloneSingle(Object* data);
    static Object* Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation);
};

struct Component : Object
{
    // The game object's transform; a component attached to no game object raises
    // OrvexEngine.OrvexException.
    Transform* get_transform();
    // Null when attached to no game object.
    GameObject* get_gameObject();
    Kestro::String* get_tag();
    void set_tag(Kestro::String* tag);
    // A null name raises System.NullReferenceException, an undefined one OrvexEngine.OrvexException.
    bool CompareTag(Kestro::String* tag);

    // The lookups of the game object (see GameObject); a component attached to no game object
    // raises System.NullReferenceException.
    Component* GetComponent(Kestro::SystemType* type);
    Component* GetComponentByName(Kestro::String* type);
    template<typename T>
    T* GetComponent();
    Component* GetComponentInChildren(Kestro::SystemType* type, bool includeInactive);
    Component* GetComponentInParent(Kestro::SystemType* type);
    Kestro::ArrayRef<Component*> GetComponents(Kestro::SystemType* type);
    // Replaces the list's contents with the matches.
    void GetComponentsIntoList(Kestro::SystemType* type, Kestro::Object* results);
    Kestro::ArrayRef<Component*> GetComponentsInChildren(Kestro::SystemType* type, bool includeInactive);
    Kestro::ArrayRef<Component*> GetComponentsInParent(Kestro::SystemType* type, bool includeInactive);

    // Script components of the game object (and its parents, or its children) with a method of that
    // name receive the call with the value.
    void SendMessage(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options);
    void SendMessageUpwards(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options);
    void BroadcastMessage(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options);

    // The fast path of GetComponent<T>: stores the result in the pointer-size word just below
    // marker.
    void GetComponentFastPath(Kestro::SystemType* type, Kestro::IntPtr marker);
};

struct GameObject : Object
{
    // The script constructor: a new active game object with a Transform ("New Game Object" for a
    // null name), bound to this wrapper.
    void Ctor(Kestro::String* name);
    void CtorUnnamed() { Ctor(nullptr); }
    // The same as a script's `new GameObject(name)`.
    static GameObject* New(Kestro::String* name);

    Transform* get_transform();
    GameObject* get_gameObject() { return this; }
    std::int32_t get_layer();
    // 0 to 31; another value is logged and ignored.
    void set_layer(std::int32_t layer);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    void SetActive(bool value);
    // An undefined tag raises OrvexEngine.OrvexException "GameObject has undefined tag!".
    Kestro::String* get_tag();
    void set_tag(Kestro::String* tag);
    bool CompareTag(Kestro::String* tag);

    // The first component of the type (an engine class, a script class or an interface), or null.
    Component* GetComponent(Kestro::SystemType* type);
    template<typename T>
    T* GetComponent();
    Component* GetComponentInChildren(Kestro::SystemType* type, bool includeInactive);
    Component* GetComponentInParent(Kestro::SystemType* type);
    Kestro::ArrayRef<Component*> GetComponents(Kestro::SystemType* type);
    Kestro::ArrayRef<Component*> GetComponentsInChildren(Kestro::SystemType* type, bool includeInactive);
    Kestro::ArrayRef<Component*> GetComponentsInParent(Kestro::SystemType* type, bool includeInactive);
    // A component of the type added with the engine's rules; refusals are logged and give null.
    Component* AddComponent(Kestro::SystemType* type);
    template<typename T>
    T* AddComponent()
    {
        return CastTo<T>(AddComponent(TypeOf<T>()));
    }
    template<typename T>
    T* GetComponentInChildren(bool includeInactive = false)
    {
        return CastTo<T>(GetComponentInChildren(TypeOf<T>(), includeInactive));
    }
    // Arrays of T's class.
    template<typename T>
    Kestro::ArrayRef<T*> GetComponents()
    {
        return Kestro::ArrayRef<T*>(GetComponentsInternal(TypeOf<T>(), true, false, true, false, nullptr));
    }
    template<typename T>
    Kestro::ArrayRef<T*> GetComponentsInChildren(bool includeInactive = false)
    {
        return Kestro::ArrayRef<T*>(GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template<typename T>
    Kestro::ArrayRef<T*> GetComponentsInParent(bool includeInactive = false)
    {
        return Kestro::ArrayRef<T*>(GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, nullptr));
    }
    // The list's contents replaced by the matches.
    template<typename T>
    void GetComponents(Kestro::ListRef<T*> results)
    {
        GetComponentsInternal(TypeOf<T>(), false, false, true, false, results.Get());
    }

    void SendMessage(Kestro::String* methodName, Kestro::Object* value, SendMessageOptions options);
    // The game object active in the hierarchy that the "/"-separated path of names leads to.
    static GameObject* Find(Kestro::String* name);

    // The internal calls, by their script names. typedArray makes the array one of the type's
    // class; with a results list the list is filled and null returned.
    Kestro::Array* GetComponentsInternal(Kestro::SystemType* type, bool typedArray, bool recursive,
                                         bool includeInactive, bool upwards, Kestro::Object* results);
    void GetComponentFastPath(Kestro::SystemType* type, Kestro::IntPtr marker);
    static void Internal_CreateGameObject(GameObject* self, Kestro::String* name);
};

struct Transform : Component
{
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Matrix4x4 get_worldToLocalMatrix();
    Vector3 get_up();
    Vector3 get_forward();

    Transform* get_parent();
    // As SetParent(parent, true); a rect transform also logs a warning.
    void set_parent(Transform* parent);
    // worldPositionStays keeps the world pose, else the local values. Parenting under itself or
    // its own subtree changes nothing.
    void SetParent(Transform* parent, bool worldPositionStays);
    void SetParentKeepingWorld(Transform* parent) { SetParent(parent, true); }
    std::int32_t get_childCount();
    // Raises OrvexEngine.OrvexException "Transform child out of bounds" outside [0, childCount).
    Transform* GetChild(std::int32_t index);
    void SetAsFirstSibling();
    Transform* Find(Kestro::String* name);
    // True when the parent is this transform or one of its ancestors.
    bool IsChildOf(Transform* parent);

    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    // Angle in degrees about the world axis through the point.
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    // Angle in radians about the world axis through the transform's position.
    void RotateAroundInternal(Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAtUp(Vector3 worldPosition) { LookAt(worldPosition, Vector3::get_up()); }

    struct Enumerator;
    Enumerator* GetEnumerator();

    Transform* get_parentInternal();
    void set_parentInternal(Transform* parent);
};

// Walks a transform's children; the child count is read again at every step.
struct Transform::Enumerator : Kestro::Object
{
    Transform* outer;
    std::int32_t currentIndex;

    Kestro::Object* get_Current();
    bool MoveNext();
    void Reset() { currentIndex = -1; }
};

template<typename T>
T* Object::Instantiate(T* original)
{
    CheckNullArgument(original, nullptr);
    Object* copy = Internal_CloneSingle(original);
    return CastTo<T>(copy);
}

// The result slot and the marker word after it, as a script's stack holds them.
template<typename T>
T* Component::GetComponent()
{
    Kestro::Object* holder[2] = {nullptr, nullptr};
    GetComponentFastPath(TypeOf<T>(), Kestro::IntPtr{&holder[1]});
    return static_cast<T*>(holder[0]);
}

template<typename T>
T* GameObject::GetComponent()
{
    Kestro::Object* holder[2] = {nullptr, nullptr};
    GetComponentFastPath(TypeOf<T>(), Kestro::IntPtr{&holder[1]});
    return static_cast<T*>(holder[0]);
}
} // namespace OrvexEngine

// Behaviour, MonoBehaviour, ScriptableObject and the coroutine classes.
#include "Scripts/Engine/Core/Behaviours.h"

#pragma once
// OrvexEngine.Behaviour (a component that can be switched on and off), OrvexEngine.MonoBehaviour
// (the base of every script component: delayed and repeating calls of its own methods by name,
// coroutines, GUI layout choice), OrvexEngine.ScriptableObject (script objects backed by an engine
// object without a game object), the coroutine handle and the yield instructions a coroutine
// returns to say when it goes on. Their engine work is done by internal calls
// (Scripts/Engine/Core/OrvexEngineBehaviourBindings.cpp).
//
//   struct Blinker : OrvexEngine::MonoBehaviour
//   {
//       Kestro::IEnumerator* Start();   // a coroutine: yields new WaitForSeconds(0.5F) ...
//       void Update() { if (done) StopAllCoroutines(); }
//   };

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineObject.h"

namespace OrvexEngine
{
struct Coroutine;

struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool enabled);
    // Enabled, with its game object active in the hierarchy.
    bool get_isActiveAndEnabled();
};

struct MonoBehaviour : Behaviour
{
    // Calls the method of the name on this behaviour after the delay in seconds; the repeating
    // form again every rate seconds (a rate of 0 calls once; one of 0.00001 or less, or negative,
    // raises OrvexException).
    void Invoke(Kestro::String* methodName, float delay);
    void InvokeRepeating(Kestro::String* methodName, float delay, float repeatRate);
    // Pending calls of every name, or of the name (exact text).
    void CancelInvoke();
    void CancelInvoke(Kestro::String* methodName);
    bool IsInvoking();
    bool IsInvoking(Kestro::String* methodName);
    void Internal_CancelInvokeAll();
    bool Internal_IsInvokingAll();

    // Runs the enumerator up to its first yield at once; the handle, or null when it ended there or
    // the game object is inactive (logged). A null enumerator raises NullReferenceException.
    Coroutine* StartCoroutine(Kestro::IEnumerator* routine);
    Coroutine* StartCoroutine_Auto(Kestro::IEnumerator* routine);
    // The same with the enumerator the method of the name returns (given the value, if any).
    Coroutine* StartCoroutine(Kestro::String* methodName);
    Coroutine* StartCoroutine(Kestro::String* methodName, Kestro::Object* value);
    // By name: the oldest coroutine started from the method (a null name stops nothing).
    void StopCoroutine(Kestro::String* methodName);
    void StopCoroutine(Kestro::IEnumerator* routine);
    void StopCoroutine(Coroutine* routine);
    void StopCoroutineViaEnumerator_Auto(Kestro::IEnumerator* routine);
    void StopCoroutine_Auto(Coroutine* routine);
    void StopAllCoroutines();

    bool get_useGUILayout();
    void set_useGUILayout(bool use);

    // Debug.Log of the message; print is the name the application's scripts use.
    static void LogMessage(Kestro::Object* message);
    static void print(Kestro::Object* message) { LogMessage(message); }
};

struct ScriptableObject : Object
{
    // Gives a script object made with the script language's construction its engine object (with
    // a warning: CreateInstance is the way).
    void Ctor();
    static void Internal_CreateScriptableObject(ScriptableObject* self);
    // A new instance of the script class of the name, or null (logged) when there is none.
    static ScriptableObject* CreateInstance(Kestro::String* className);
    static ScriptableObject* CreateInstance(Kestro::SystemType* type);
    static ScriptableObject* CreateInstanceFromType(Kestro::SystemType* type);
    // A new instance of T's class, cast to T (the runtime's invalid cast for another class; null
    // stays null).
    template<typename T>
    static T* CreateInstance()
    {
        return CastTo<T>(CreateInstance(TypeOf<T>()));
    }
};
struct StateMachineBehaviour : ScriptableObject
{};

// Yield instructions: a coroutine returns one to say when its next step runs.
struct YieldInstruction : Kestro::Object
{
    void Ctor() {}
};
// The handle of a running coroutine; it lets go of the engine's record when it is collected.
struct Coroutine : YieldInstruction
{
    Kestro::IntPtr m_NativeRecord;
    void ReleaseCoroutine();
    void Finalize();
};
// The handle of an engine asynchronous operation (a load): whether it is done, how far it got, its
// loading priority and whether a loaded scene may activate. It holds one reference to the
// operation, dropped when the handle is collected; a handle without one raises
// System.NullReferenceException "GetRef". A negative priority is logged and taken as 0.
struct AsyncOperation : YieldInstruction
{
    Kestro::IntPtr m_NativeRecord;

    bool get_isDone();
    float get_progress();
    std::int32_t get_priority();
    void set_priority(std::int32_t priority);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool allow);
    void InternalDestroy();
    void Finalize();
};
// The next step after that many seconds of game time.
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
    void Ctor(float seconds) { m_Seconds = seconds; }
};
// The next step after the next fixed step.
struct WaitForFixedUpdate : YieldInstruction
{};
// The next step at the end of the frame, after everything is drawn.
struct WaitForEndOfFrame : YieldInstruction
{};

// What the engine calls to run a method of a script object by name: the method called with the
// argument (none for null) through the runtime's own argument conversions.
struct SetupCoroutine : Kestro::Object
{
    static Kestro::Object* InvokeMember(Kestro::Object* behaviour, Kestro::String* name, Kestro::Object* argument);
};

// Class rules of script components, read when a component is added. A class declares them as
// attributes of its registration:
//   static const OrvexEngine::RequiredComponentTypes s_Requires{{Kestro::ClassOf<OrvexEngine::Camera*>()}};
//   c.Attribute<OrvexEngine::RequireComponent>(&s_Requires);
//   c.Attribute<OrvexEngine::DisallowMultipleComponent>();
// RequireComponent: components required beside it, up to three types per attribute.
struct RequireComponent : Kestro::AttributeObject
{};
// The data of one RequireComponent attribute; types not given are null.
struct RequiredComponentTypes
{
    Kestro::Class* types[3];
};
// At most one component of the class (or of a class derived from it) per game object.
struct DisallowMultipleComponent : Kestro::AttributeObject
{};
// The script also runs outside play.
struct ExecuteInEditMode : Kestro::AttributeObject
{};

// The engine's questions about those rules, each for a script class (walked up to, not including,
// MonoBehaviour; attributes are read from each class itself).
struct AttributeHelperEngine : Kestro::Object
{
    // The most basic class of the chain carrying DisallowMultipleComponent; null when none.
    static Kestro::SystemType* GetParentTypeDisallowingMultipleInclusion(Kestro::SystemType* type);
    // The required types along the chain; null when no class carries RequireComponent.
    static Kestro::ArrayRef<Kestro::SystemType*> GetRequiredComponents(Kestro::SystemType* type);
    static bool CheckIsEditorScript(Kestro::SystemType* type);
};
} // namespace OrvexEngine

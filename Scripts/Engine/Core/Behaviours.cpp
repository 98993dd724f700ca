/*
 * Implements the script side of behaviours, coroutines, asynchronous operations and scriptable
 * objects, and registers these classes with the script runtime. Most methods are thin: they hold a
 * static internal call and forward the object and its arguments to the engine. The parts with
 * logic of their own find and invoke a method by name, and collect class attributes by walking
 * from a script type up to MonoBehaviour. The registration blocks at the end give each class its
 * script name, base and members, and the names there must agree with what scripts and the engine
 * look up.
 */
#include "Scripts/Engine/Core/Behaviours.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Scripts/Engine/Core/Logging.h"

#include <vector>

namespace OrvexEngine
{
namespace behaviours_detail
{
// IEnumerator is not derived from Object in C++, so the pointer is reinterpreted without any
// adjustment. This works only while an interface pointer is the object's own address.
Kestro::Object* AsObject(Kestro::IEnumerator* routine)
{
    return reinterpret_cast<Kestro::Object*>(routine);
}
} // namespace behaviours_detail

bool Behaviour::get_enabled()
{
    // For an instance method the object is the first parameter of the template signature but is
    // left out of the name, which lists only the script's own parameters. The instance calls below
    // follow the same rule.
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.Behaviour::get_enabled()");
    return s_Call(this);
}

void Behaviour::set_enabled(bool enabled)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.Behaviour::set_enabled(System.Boolean)");
    s_Call(this, enabled);
}

bool Behaviour::get_isActiveAndEnabled()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.Behaviour::get_isActiveAndEnabled()");
    return s_Call(this);
}

void MonoBehaviour::Invoke(Kestro::String* methodName, float delay)
{
    // System.String and System.Single stand for the string and float parameters, in this order.
    // Changing a parameter means changing both the name and the template.
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, float)> s_Call(
        "OrvexEngine.MonoBehaviour::Invoke(System.String,System.Single)");
    s_Call(this, methodName, delay);
}

void MonoBehaviour::InvokeRepeating(Kestro::String* methodName, float delay, float repeatRate)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, float, float)> s_Call(
        "OrvexEngine.MonoBehaviour::InvokeRepeating(System.String,System.Single,System.Single)");
    s_Call(this, methodName, delay, repeatRate);
}

// Cancelling without a name uses an engine call of its own. It is not the same as passing a null
// name, which goes to the overload below.
void MonoBehaviour::CancelInvoke()
{
    Internal_CancelInvokeAll();
}

void MonoBehaviour::CancelInvoke(Kestro::String* methodName)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.MonoBehaviour::CancelInvoke(System.String)");
    s_Call(this, methodName);
}

// The pair to CancelInvoke without a name: it asks about any pending call of this object through a
// separate engine call.
bool MonoBehaviour::IsInvoking()
{
    return Internal_IsInvokingAll();
}

bool MonoBehaviour::IsInvoking(Kestro::String* methodName)
{
    static Kestro::InternalCall<bool(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.MonoBehaviour::IsInvoking(System.String)");
    return s_Call(this, methodName);
}

void MonoBehaviour::Internal_CancelInvokeAll()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.MonoBehaviour::Internal_CancelInvokeAll()");
    s_Call(this);
}

bool MonoBehaviour::Internal_IsInvokingAll()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.MonoBehaviour::Internal_IsInvokingAll()");
    return s_Call(this);
}

// The engine's entry point carries the _Auto name, and this overload exists so that scripts can
// use the plain one.
Coroutine* MonoBehaviour::StartCoroutine(Kestro::IEnumerator* routine)
{
    return StartCoroutine_Auto(routine);
}

Coroutine* MonoBehaviour::StartCoroutine_Auto(Kestro::IEnumerator* routine)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.MonoBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)");
    // The cast is unchecked and relies on the engine returning a Coroutine; a null result stays
    // null.
    return static_cast<Coroutine*>(s_Call(this, behaviours_detail::AsObject(routine)));
}

Coroutine* MonoBehaviour::StartCoroutine(Kestro::String* methodName)
{
    // At this level, starting without a value and starting with a null value are the same request.
    return StartCoroutine(methodName, nullptr);
}

Coroutine* MonoBehaviour::StartCoroutine(Kestro::String* methodName, Kestro::Object* value)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Kestro::String*, Kestro::Object*)> s_Call(
        "OrvexEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)");
    return static_cast<Coroutine*>(s_Call(this, methodName, value));
}

void MonoBehaviour::StopCoroutine(Kestro::String* methodName)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.MonoBehaviour::StopCoroutine(System.String)");
    s_Call(this, methodName);
}

// The three stop overloads lead to three different engine calls, chosen by what the caller kept:
// the method's name, the enumerator or the Coroutine.
void MonoBehaviour::StopCoroutine(Kestro::IEnumerator* routine)
{
    StopCoroutineViaEnumerator_Auto(routine);
}

void MonoBehaviour::StopCoroutine(Coroutine* routine)
{
    StopCoroutine_Auto(routine);
}

void MonoBehaviour::StopCoroutineViaEnumerator_Auto(Kestro::IEnumerator* routine)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
    s_Call(this, behaviours_detail::AsObject(routine));
}

void MonoBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.MonoBehaviour::StopCoroutine_Auto(OrvexEngine.Coroutine)");
    // Coroutine derives from Object through YieldInstruction, so it converts implicitly and needs
    // no AsObject.
    s_Call(this, routine);
}

void MonoBehaviour::StopAllCoroutines()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.MonoBehaviour::StopAllCoroutines()");
    s_Call(this);
}

bool MonoBehaviour::get_useGUILayout()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.MonoBehaviour::get_useGUILayout()");
    return s_Call(this);
}

void MonoBehaviour::set_useGUILayout(bool use)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.MonoBehaviour::set_useGUILayout(System.Boolean)");
    s_Call(this, use);
}

void MonoBehaviour::LogMessage(Kestro::Object* message)
{
    Debug::Log(message);
}

// The constructor passes the object being built to the engine, so a derived class has to run it
// before relying on the engine side.
void ScriptableObject::Ctor()
{
    Internal_CreateScriptableObject(this);
}

void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self)
{
    // The method is static, so unlike in the instance calls the object is an ordinary parameter
    // and its type appears in the name.
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call(
        "OrvexEngine.ScriptableObject::Internal_CreateScriptableObject(OrvexEngine.ScriptableObject)");
    s_Call(self);
}

ScriptableObject* ScriptableObject::CreateInstance(Kestro::String* className)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::String*)> s_Call(
        "OrvexEngine.ScriptableObject::CreateInstance(System.String)");
    return static_cast<ScriptableObject*>(s_Call(className));
}

// Forwards to a separately named call, which keeps the engine's entry for types apart from the one
// that takes a class name.
ScriptableObject* ScriptableObject::CreateInstance(Kestro::SystemType* type)
{
    return CreateInstanceFromType(type);
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(Kestro::SystemType* type)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    return static_cast<ScriptableObject*>(s_Call(type));
}

void Coroutine::ReleaseCoroutine()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Coroutine::ReleaseCoroutine()");
    s_Call(this);
}

// Registered as the finaliser below, so the runtime decides when it runs.
void Coroutine::Finalize()
{
    // The base finaliser has nothing to do; what releasing raises goes on to the runtime.
    ReleaseCoroutine();
}

// Declares the static call object for one AsyncOperation method. __VA_OPT__ adds the comma only
// when there are further argument types, and adjacent literals join into the full name. For
// set_priority this gives a call taking (Kestro::Object*, std::int32_t), named
// "OrvexEngine.AsyncOperation::set_priority(System.Int32)". The signature text and the argument
// types are separate inputs and must be kept in step.
#define ORVEX_ASYNC_OPERATION_CALL(Return, name, signature, ...)                            \
    static Kestro::InternalCall<Return(Kestro::Object* __VA_OPT__(, ) __VA_ARGS__)> s_Call( \
        "OrvexEngine.AsyncOperation::" name signature)

bool AsyncOperation::get_isDone()
{
    ORVEX_ASYNC_OPERATION_CALL(bool, "get_isDone", "()");
    return s_Call(this);
}

float AsyncOperation::get_progress()
{
    ORVEX_ASYNC_OPERATION_CALL(float, "get_progress", "()");
    return s_Call(this);
}

std::int32_t AsyncOperation::get_priority()
{
    ORVEX_ASYNC_OPERATION_CALL(std::int32_t, "get_priority", "()");
    return s_Call(this);
}

void AsyncOperation::set_priority(std::int32_t priority)
{
    ORVEX_ASYNC_OPERATION_CALL(void, "set_priority", "(System.Int32)", std::int32_t);
    s_Call(this, priority);
}

bool AsyncOperation::get_allowSceneActivation()
{
    ORVEX_ASYNC_OPERATION_CALL(bool, "get_allowSceneActivation", "()");
    return s_Call(this);
}

void AsyncOperation::set_allowSceneActivation(bool allow)
{
    ORVEX_ASYNC_OPERATION_CALL(void, "set_allowSceneActivation", "(System.Boolean)", bool);
    s_Call(this, allow);
}

// Used by Finalize and registered as private, so scripts are not meant to call it themselves.
void AsyncOperation::InternalDestroy()
{
    ORVEX_ASYNC_OPERATION_CALL(void, "InternalDestroy", "()");
    s_Call(this);
}
#undef ORVEX_ASYNC_OPERATION_CALL

void AsyncOperation::Finalize()
{
    InternalDestroy();
}

// Invokes an instance method by name on any object, with no argument or one. A null argument
// counts as none: if a derived class has only Run(x) and its base has Run(), a null argument
// selects the base's Run().
Kestro::Object* SetupCoroutine::InvokeMember(Kestro::Object* behaviour, Kestro::String* name, Kestro::Object* argument)
{
    if (behaviour == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    // Instance methods only, public or not: the first of the name taking as many arguments.
    const int count = argument != nullptr ? 1 : 0;
    // A null name does not raise here; it is searched for as an empty one.
    const std::string methodName = name != nullptr ? name->ToUTF8() : std::string();
    const Kestro::Method* method = nullptr;
    // The walk goes from the object's own class towards the root, so a derived method wins over
    // one inherited under the same name. The test of method in the loop condition is needed
    // because the break below leaves only the inner loop. Parameter types are not compared, so
    // among overloads taking one argument the first listed is chosen.
    for (const Kestro::Class* klass = behaviour->GetClass(); klass != nullptr && method == nullptr;
         klass = klass->GetParent())
        for (const Kestro::Method* candidate : klass->GetMethods())
            if (candidate->IsInstance() && candidate->GetName() == methodName && candidate->GetParamCount() == count)
            {
                method = candidate;
                break;
            }
    // The message names the object's actual class, even though its bases were searched as well.
    if (method == nullptr)
        Kestro::Raise<Kestro::MissingMethodException>("Method '" + std::string(behaviour->GetClass()->GetName()) + "." +
                                                      methodName + "' not found.");
    // The invocation reports a script exception through this pointer, and it is raised again below
    // so that the caller sees it as if it had called the method directly.
    Kestro::Exception* exception = nullptr;
    // The array has one slot even when nothing is passed; the span's length of 0 or 1 decides
    // whether the slot is seen.
    Kestro::Object* const arguments[] = {argument};
    Kestro::Object* result = Kestro::InvokeWithObjects(
        method, behaviour, std::span<Kestro::Object* const>(arguments, size_t(count)), &exception);
    if (exception != nullptr)
        Kestro::Raise(exception);
    return result;
}

namespace behaviours_detail
{
// The class and its bases up to, not including, MonoBehaviour (or the root).
std::vector<const Kestro::Class*> ChainBelowMonoBehaviour(Kestro::SystemType* type)
{
    // The order is most derived first: for Boss : Enemy : MonoBehaviour the chain is Boss, Enemy.
    // MonoBehaviour itself and a null type both give an empty chain, so callers need no null test
    // of their own.
    std::vector<const Kestro::Class*> chain;
    const Kestro::Class* stop = Kestro::ClassOf<MonoBehaviour*>();
    for (const Kestro::Class* klass = type != nullptr ? Kestro::Class::FromSystemType(type) : nullptr;
         klass != nullptr && klass != stop; klass = klass->GetParent())
        chain.push_back(klass);
    return chain;
}

// Looks only at attributes placed on this very class and compares their class exactly. Inheritance
// is the callers' concern, and they handle it by walking the chain.
bool CarriesOwn(const Kestro::Class& klass, const Kestro::Class* attributeClass)
{
    for (const Kestro::Attribute& attribute : klass.GetAttributes())
        if (attribute.klass == attributeClass)
            return true;
    return false;
}
} // namespace behaviours_detail

// Finds the class nearest to MonoBehaviour that carries DisallowMultipleComponent. If both Boss
// and its base Enemy carry it, Enemy is returned, so the answer is shared by all classes derived
// from Enemy. Null means that no class in the chain has it.
Kestro::SystemType* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Kestro::SystemType* type)
{
    const std::vector<const Kestro::Class*> chain = behaviours_detail::ChainBelowMonoBehaviour(type);
    // The most basic class first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (behaviours_detail::CarriesOwn(**it, Kestro::ClassOf<DisallowMultipleComponent*>()))
            return static_cast<Kestro::SystemType*>(const_cast<Kestro::Class*>(*it)->GetSystemType());
    return nullptr;
}

// Collects the component types named by RequireComponent on the class and its bases. The result
// has three forms: null when there is no such attribute, a fixed array of 3 in the simple case,
// and otherwise a list without nulls. Duplicates are kept.
Kestro::ArrayRef<Kestro::SystemType*> AttributeHelperEngine::GetRequiredComponents(Kestro::SystemType* type)
{
    const Kestro::Class* requireClass = Kestro::ClassOf<RequireComponent*>();
    const Kestro::Class* monoBehaviourClass = Kestro::ClassOf<MonoBehaviour*>();
    std::vector<Kestro::Class*> required;
    // Records that an attribute was seen, which the size of required cannot tell, since an
    // attribute may name no type at all.
    bool any = false;
    for (const Kestro::Class* klass : behaviours_detail::ChainBelowMonoBehaviour(type))
    {
        // The attributes are counted in a pass of their own, because the first one already has to
        // know whether it is the only one on its class.
        int own = 0;
        for (const Kestro::Attribute& attribute : klass->GetAttributes())
            own += attribute.klass == requireClass ? 1 : 0;
        for (const Kestro::Attribute& attribute : klass->GetAttributes())
        {
            if (attribute.klass != requireClass)
                continue;
            // Stands in for an attribute without data, which is then treated as naming three null
            // types. It must outlive the reference bound to it below, so it is a named local.
            const RequiredComponentTypes empty{};
            const RequiredComponentTypes& types =
                attribute.data != nullptr ? *static_cast<const RequiredComponentTypes*>(attribute.data) : empty;
            // The one attribute of a class right below MonoBehaviour comes back as is, nulls kept.
            if (!any && own == 1 && klass->GetParent() == monoBehaviourClass)
            {
                // Callers get 3 slots here, so an attribute naming only A gives A, null, null. If
                // a derived class requires B and its base requires A, this branch is not taken,
                // and the result is the two elements B, A, most derived first.
                Kestro::ArrayRef<Kestro::SystemType*> result = Kestro::ArrayRef<Kestro::SystemType*>::New(3);
                for (int i = 0; i < 3; ++i)
                    result.SetAt(i, types.types[i] != nullptr
                                        ? static_cast<Kestro::SystemType*>(types.types[i]->GetSystemType())
                                        : nullptr);
                return result;
            }
            // Set even when all three types are null; the result is then an empty array instead of
            // null. It also closes the shortcut above for the rest of the walk.
            any = true;
            for (Kestro::Class* required_type : types.types)
                if (required_type != nullptr)
                    required.push_back(required_type);
        }
    }
    if (!any)
        return nullptr;
    Kestro::ArrayRef<Kestro::SystemType*> result =
        Kestro::ArrayRef<Kestro::SystemType*>::New(std::int32_t(required.size()));
    // The size was taken from required, so each slot is filled and no null remains.
    for (size_t i = 0; i < required.size(); ++i)
        result.SetAt(std::int32_t(i), static_cast<Kestro::SystemType*>(required[i]->GetSystemType()));
    return result;
}

// The answer comes from the ExecuteInEditMode attribute on the class or any class in its chain, so
// a derived script inherits it from its base.
bool AttributeHelperEngine::CheckIsEditorScript(Kestro::SystemType* type)
{
    for (const Kestro::Class* klass : behaviours_detail::ChainBelowMonoBehaviour(type))
        if (behaviours_detail::CarriesOwn(*klass, Kestro::ClassOf<ExecuteInEditMode*>()))
            return true;
    return false;
}
} // namespace OrvexEngine

// Supplies the assembly and namespace shared by all classes below. The braces after each use hold
// the members to register, and empty ones register a class without adding members of its own.
#define ORVEX_ENGINE_SCRIPT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Behaviour, OrvexEngine::Component, "Behaviour")
{
    // Properties are registered as their accessor methods, under the get_ and set_ names.
    c.Method<&OrvexEngine::Behaviour::get_enabled>("get_enabled");
    c.Method<&OrvexEngine::Behaviour::set_enabled>("set_enabled");
    c.Method<&OrvexEngine::Behaviour::get_isActiveAndEnabled>("get_isActiveAndEnabled");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::MonoBehaviour, OrvexEngine::Behaviour, "MonoBehaviour")
{
    using OrvexEngine::Coroutine;
    using OrvexEngine::MonoBehaviour;
    c.Method<&MonoBehaviour::Invoke>("Invoke");
    c.Method<&MonoBehaviour::InvokeRepeating>("InvokeRepeating");
    // CancelInvoke is overloaded, so its address is ambiguous until the cast picks one version.
    // Both are registered under the same script name and differ only in their parameters.
    c.Method<static_cast<void (MonoBehaviour::*)()>(&MonoBehaviour::CancelInvoke)>("CancelInvoke");
    c.Method<static_cast<void (MonoBehaviour::*)(Kestro::String*)>(&MonoBehaviour::CancelInvoke)>("CancelInvoke");
    c.Method<static_cast<bool (MonoBehaviour::*)()>(&MonoBehaviour::IsInvoking)>("IsInvoking");
    c.Method<static_cast<bool (MonoBehaviour::*)(Kestro::String*)>(&MonoBehaviour::IsInvoking)>("IsInvoking");
    // Private in the script's view: scripts reach it through the public overload without
    // parameters.
    c.Method<&MonoBehaviour::Internal_CancelInvokeAll>("Internal_CancelInvokeAll", Kestro::kMethodPrivate);
    c.Method<&MonoBehaviour::Internal_IsInvokingAll>("Internal_IsInvokingAll", Kestro::kMethodPrivate);
    c.Method<static_cast<Coroutine* (MonoBehaviour::*)(Kestro::IEnumerator*)>(&MonoBehaviour::StartCoroutine)>(
        "StartCoroutine");
    c.Method<static_cast<Coroutine* (MonoBehaviour::*)(Kestro::String*, Kestro::Object*)>(
        &MonoBehaviour::StartCoroutine)>("StartCoroutine");
    // The _Auto methods keep their own names here, while the C++ overloads taking an enumerator or
    // a Coroutine merely forward to them.
    c.Method<&MonoBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto");
    c.Method<static_cast<void (MonoBehaviour::*)(Kestro::String*)>(&MonoBehaviour::StopCoroutine)>("StopCoroutine");
    c.Method<&MonoBehaviour::StopCoroutineViaEnumerator_Auto>("StopCoroutineViaEnumerator_Auto");
    c.Method<&MonoBehaviour::StopCoroutine_Auto>("StopCoroutine_Auto");
    c.Method<&MonoBehaviour::StopAllCoroutines>("StopAllCoroutines");
    c.Method<&MonoBehaviour::get_useGUILayout>("get_useGUILayout");
    c.Method<&MonoBehaviour::set_useGUILayout>("set_useGUILayout");
    c.Method<&MonoBehaviour::LogMessage>("LogMessage");
    c.Method<&MonoBehaviour::print>("print");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::ScriptableObject, OrvexEngine::Object, "ScriptableObject")
{
    using OrvexEngine::ScriptableObject;
    c.Constructor<&ScriptableObject::Ctor>();
    c.Method<&ScriptableObject::Internal_CreateScriptableObject>("Internal_CreateScriptableObject",
                                                                 Kestro::kMethodPrivate);
    // The casts use plain function pointer types, not member pointers, because CreateInstance is
    // static.
    c.Method<static_cast<ScriptableObject* (*)(Kestro::String*)>(&ScriptableObject::CreateInstance)>("CreateInstance");
    c.Method<static_cast<ScriptableObject* (*)(Kestro::SystemType*)>(&ScriptableObject::CreateInstance)>(
        "CreateInstance");
    c.Method<&ScriptableObject::CreateInstanceFromType>("CreateInstanceFromType", Kestro::kMethodPrivate);
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::StateMachineBehaviour, OrvexEngine::ScriptableObject, "StateMachineBehaviour") {}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::YieldInstruction, Kestro::Object, "YieldInstruction")
{
    c.Constructor<&OrvexEngine::YieldInstruction::Ctor>();
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Coroutine, OrvexEngine::YieldInstruction, "Coroutine")
{
    // The field is registered by name along with its C++ member, so the two have to be renamed
    // together.
    c.Field("m_NativeRecord", &OrvexEngine::Coroutine::m_NativeRecord, Kestro::kFieldPrivate);
    c.Method<&OrvexEngine::Coroutine::ReleaseCoroutine>("ReleaseCoroutine", Kestro::kMethodPrivate);
    c.Finalizer<&OrvexEngine::Coroutine::Finalize>();
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::AsyncOperation, OrvexEngine::YieldInstruction, "AsyncOperation")
{
    using OrvexEngine::AsyncOperation;
    // Family access, unlike the private field in Coroutine, leaves the record open to derived
    // operation classes.
    c.Field("m_NativeRecord", &AsyncOperation::m_NativeRecord, Kestro::kFieldFamily);
    c.Method<&AsyncOperation::get_isDone>("get_isDone");
    c.Method<&AsyncOperation::get_progress>("get_progress");
    c.Method<&AsyncOperation::get_priority>("get_priority");
    c.Method<&AsyncOperation::set_priority>("set_priority");
    c.Method<&AsyncOperation::get_allowSceneActivation>("get_allowSceneActivation");
    c.Method<&AsyncOperation::set_allowSceneActivation>("set_allowSceneActivation");
    c.Method<&AsyncOperation::InternalDestroy>("InternalDestroy", Kestro::kMethodPrivate);
    // Ties the object's collection to InternalDestroy through Finalize.
    c.Finalizer<&AsyncOperation::Finalize>();
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::WaitForSeconds, OrvexEngine::YieldInstruction, "WaitForSeconds")
{
    c.Field("m_Seconds", &OrvexEngine::WaitForSeconds::m_Seconds, Kestro::kFieldPrivate);
    c.Constructor<&OrvexEngine::WaitForSeconds::Ctor>();
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::WaitForFixedUpdate, OrvexEngine::YieldInstruction, "WaitForFixedUpdate") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::WaitForEndOfFrame, OrvexEngine::YieldInstruction, "WaitForEndOfFrame") {}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SetupCoroutine, Kestro::Object, "SetupCoroutine")
{
    c.Method<&OrvexEngine::SetupCoroutine::InvokeMember>("InvokeMember");
}
// The attribute classes need no members here: AttributeHelperEngine recognises them by class and
// reads the required types from the attribute's data.
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::RequireComponent, Kestro::AttributeObject, "RequireComponent") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::DisallowMultipleComponent, Kestro::AttributeObject, "DisallowMultipleComponent")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::ExecuteInEditMode, Kestro::AttributeObject, "ExecuteInEditMode") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::AttributeHelperEngine, Kestro::Object, "AttributeHelperEngine")
{
    using OrvexEngine::AttributeHelperEngine;
    c.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
    c.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion");
    c.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
}
#undef ORVEX_ENGINE_SCRIPT_CLASS

/*
 * Binds stored listeners to methods of their targets by name and runs them ahead of the delegates
 * added by code. Invoking an event first rebuilds the persistent calls if m_CallsDirty is set:
 * each valid listener has its method looked up for the signature its mode asks for, then wrapped
 * in a call object. ListenerCallList next merges persistent and runtime calls into
 * m_ExecutingCalls if m_NeedsUpdate is set, and walks that list. Adding a persistent call sets
 * m_NeedsUpdate, so the rebuild has to come before the walk. The last part registers the enums and
 * classes with the Kestro runtime, along with the former names of stored fields.
 */
#include "Scripts/Engine/Events/PersistentEvents.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/Invoke.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
namespace Events
{
namespace
{
const char kNullReference[] = "Object reference not set to an instance of an object.";

// The range test relies on the type codes from kTypeBoolean to kTypeR8 being consecutive; the two
// pointer-sized integers are tested separately. FindValidMethod compares this answer for an
// argument and for the parameter that would take it.
bool IsPrimitive(const Kestro::Class* klass)
{
    const Kestro::TypeCode code = klass->GetTypeCode();
    return (code >= Kestro::kTypeBoolean && code <= Kestro::kTypeR8) || code == Kestro::kTypeIntPtr ||
           code == Kestro::kTypeUIntPtr;
}

// Valid only for callables made by BindMethod, whose closure is exactly one method pointer. The
// closure of another delegate holds different data, and reading it this way would give a
// meaningless pointer.
const Kestro::Method* BoundMethodOf(Kestro::Callable* callable)
{
    return *static_cast<const Kestro::Method* const*>(callable->GetClosure());
}

// The argument type of an object-argument listener: the stored type when it names an engine-object
// class, OrvexEngine.Object otherwise.
Kestro::Class* ObjectArgumentClass(ListenerArguments* arguments)
{
    Kestro::Class* klass = nullptr;
    if (arguments != nullptr && arguments->m_ObjectArgumentAssemblyTypeName != nullptr)
        klass = FindEngineObjectClass(arguments->m_ObjectArgumentAssemblyTypeName->ToUTF8());
    // A name that is missing, unknown or not an engine-object class ends here as well. The method
    // lookup and GetObjectCall both take the type from this function, so the method chosen and the
    // argument passed to it are judged by the same class.
    return klass != nullptr ? klass : Kestro::ClassOf<OrvexEngine::Object*>();
}
} // namespace

std::string TrimTypeName(std::string_view name)
{
    static constexpr std::string_view kParts[] = {", Version=", ", Culture=", ", PublicKeyToken="};
    // find gives npos, the largest size_t, for a part that is absent, so the minimum keeps the
    // earliest part present, or the full length if there is none. For "A.B, Lib, Version=1.0,
    // Culture=neutral" the version part starts at 8, which leaves "A.B, Lib".
    std::size_t cut = name.size();
    for (std::string_view part : kParts)
        cut = std::min(cut, name.find(part));
    return std::string(name.substr(0, cut));
}

std::string AssemblyQualifiedName(const Kestro::Class* klass)
{
    std::string assembly = klass->GetImage() != nullptr ? klass->GetImage()->GetName() : std::string();
    // Drops the ending that FindEngineObjectClass adds back when it opens the assembly:
    // "OrvexEngine.dll", 15 characters, becomes "OrvexEngine". A name that is nothing but ".dll"
    // is kept, as the length must be more than 4.
    if (assembly.size() > 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0)
        assembly.resize(assembly.size() - 4);
    return klass->GetFullName() + ", " + assembly;
}

Kestro::Class* FindEngineObjectClass(std::string_view name)
{
    const std::string trimmed = TrimTypeName(name);
    std::string_view typeName = trimmed;
    std::string_view assembly;
    // With the version, culture and key parts gone, the first comma divides type from assembly:
    // "A.B.C, Lib" gives "A.B.C" and, once its leading spaces are removed, "Lib". Without a comma
    // the assembly stays empty, which selects the wider search below.
    if (std::size_t comma = typeName.find(','); comma != std::string_view::npos)
    {
        assembly = typeName.substr(comma + 1);
        typeName = typeName.substr(0, comma);
        while (!assembly.empty() && assembly.front() == ' ')
            assembly.remove_prefix(1);
    }
    if (typeName.empty())
        return nullptr;
    std::string_view namespaceName;
    std::string_view className = typeName;
    // The last dot ends the namespace, so "A.B.C" is class "C" in namespace "A.B". A name without
    // a dot is looked up in the empty namespace.
    if (std::size_t dot = typeName.rfind('.'); dot != std::string_view::npos)
    {
        namespaceName = typeName.substr(0, dot);
        className = typeName.substr(dot + 1);
    }
    Kestro::Class* klass = nullptr;
    // A named assembly is the only one searched: if it can't be opened or lacks the class, the
    // result is null, with no second try in the other images.
    if (!assembly.empty())
    {
        Kestro::Image* image = Kestro::OpenAssembly(std::string(assembly) + ".dll");
        klass = image != nullptr ? image->FindClass(namespaceName, className) : nullptr;
    }
    else
        klass = Kestro::FindClass(Kestro::GetImages(), namespaceName, className);
    // Applies to both ways of searching. The name comes from stored data, so a class that exists
    // but does not derive from OrvexEngine.Object is treated just like one that was not found.
    if (klass == nullptr || !klass->IsSubclassOf(Kestro::ClassOf<OrvexEngine::Object*>()))
        return nullptr;
    return klass;
}

ListenerArguments* ListenerArguments::New()
{
    return static_cast<ListenerArguments*>(Kestro::Object::New(Kestro::ClassOf<ListenerArguments*>()));
}

// Runs on both sides of serialization through OnBeforeSerialize and OnAfterDeserialize, so neither
// the data written nor the name held after reading ties a listener to one assembly version.
void ListenerArguments::TrimStoredTypeName()
{
    if (m_ObjectArgumentAssemblyTypeName == nullptr)
        return;
    const std::string name = m_ObjectArgumentAssemblyTypeName->ToUTF8();
    const std::string trimmed = TrimTypeName(name);
    // Trimming only cuts the end off, so equal lengths mean equal text. A new string is allocated
    // just when something was removed, which makes repeated calls cheap.
    if (trimmed.size() != name.size())
        m_ObjectArgumentAssemblyTypeName = Kestro::String::New(trimmed);
}

// m_Mode is not assigned here and keeps what Object::New leaves in it; EventDefined is the value
// 0.
void PersistentListener::Ctor()
{
    m_Arguments = ListenerArguments::New();
    m_CallState = ListenerCallState::RuntimeOnly;
}

PersistentListener* PersistentListener::New()
{
    auto* listener = static_cast<PersistentListener*>(Kestro::Object::New(Kestro::ClassOf<PersistentListener*>()));
    listener->Ctor();
    return listener;
}

// Initialize asks this before GetRuntimeCall, and the order matters: looking up a method on a null
// target raises a NullReferenceException, which would stop the whole rebuild because of one unset
// listener.
bool PersistentListener::IsValid()
{
    return OrvexEngine::Object::op_Implicit(m_Target) && m_MethodName != nullptr && m_MethodName->GetLength() > 0;
}

// Works in two steps that must agree: the event finds a method whose parameters suit the mode,
// then the switch builds a call of that same signature. If a new mode were given different types
// in FindMethod and here, BindMethod would refuse the method and raise. EditorAndRuntime and
// RuntimeOnly are treated alike.
ListenerCallBase* PersistentListener::GetRuntimeCall(PersistentEventBase* event)
{
    if (m_CallState == ListenerCallState::Off || event == nullptr)
        return nullptr;
    const Kestro::Method* method = event->FindMethod(this);
    // A mode outside the enumeration also ends here, as FindMethod returns null for it.
    if (method == nullptr)
        return nullptr;
    switch (m_Mode)
    {
        // The only mode in which the method receives what the event was invoked with; the event's
        // own CreateCall knows those types. The other modes ignore the event's arguments.
        case ListenerMode::EventDefined: return event->CreateCall(m_Target, method);
        case ListenerMode::NoArgument: return ListenerCall::New(m_Target, method);
        case ListenerMode::ObjectArgument: return GetObjectCall(m_Target, method, m_Arguments);
        case ListenerMode::IntArgument:
            // The stored value is read now and kept in the call. A later change to m_IntArgument
            // has no effect until MarkPersistentCallsDirty forces a rebuild; the same goes for the
            // float, string and bool cases.
            return CachedArgumentCall<std::int32_t>::New(m_Target, method, m_Arguments->m_IntArgument);
        case ListenerMode::FloatArgument:
            return CachedArgumentCall<float>::New(m_Target, method, m_Arguments->m_FloatArgument);
        case ListenerMode::StringArgument:
            return CachedArgumentCall<Kestro::String*>::New(m_Target, method, m_Arguments->m_StringArgument);
        case ListenerMode::BoolArgument:
            return CachedArgumentCall<bool>::New(m_Target, method, m_Arguments->m_BoolArgument);
    }
    return nullptr;
}

ListenerCallBase* PersistentListener::GetObjectCall(OrvexEngine::Object* target, const Kestro::Method* method,
                                                    ListenerArguments* arguments)
{
    Kestro::Class* type = ObjectArgumentClass(arguments);
    OrvexEngine::Object* argument = arguments != nullptr ? arguments->m_ObjectArgument : nullptr;
    // An object that is not of the stored type is replaced by null, and the listener still runs.
    // If the type name stands for class Label and the stored object is of an unrelated class, the
    // method is called with null instead of raising on every invocation.
    if (argument != nullptr && !argument->GetClass()->IsSubclassOf(type))
        argument = nullptr;
    return CachedArgumentCall<OrvexEngine::Object*>::New(target, method, argument);
}

PersistentListenerGroup* PersistentListenerGroup::New()
{
    auto* group =
        static_cast<PersistentListenerGroup*>(Kestro::Object::New(Kestro::ClassOf<PersistentListenerGroup*>()));
    group->Ctor();
    return group;
}

// Only appends and never clears callList, so the persistent calls have to be empty beforehand;
// MarkPersistentCallsDirty sees to that. Null entries, invalid listeners and listeners without a
// matching method are skipped silently, and the rest keep their order.
void PersistentListenerGroup::Initialize(ListenerCallList* callList, PersistentEventBase* event)
{
    for (PersistentListener* listener : m_Calls)
    {
        if (listener == nullptr || !listener->IsValid())
            continue;
        if (ListenerCallBase* call = listener->GetRuntimeCall(event))
            callList->AddPersistentCall(call);
    }
}

// Compares the captured data byte by byte. Two delegates that BindMethod made for the same
// signature share an entry, and only the method pointer in their closures tells them apart. Sizes
// are compared before the bytes so that memcmp stays inside both closures. Targets are not looked
// at, and two nulls do not count as the same method.
bool SameMethod(Kestro::Callable* lhs, Kestro::Callable* rhs)
{
    if (lhs == nullptr || rhs == nullptr)
        return false;
    return lhs->m_Entry == rhs->m_Entry && lhs->GetClosureSize() == rhs->GetClosureSize() &&
           std::memcmp(lhs->GetClosure(), rhs->GetClosure(), lhs->GetClosureSize()) == 0;
}

// The target is compared by identity with the separate argument, because SameMethod ignores
// targets: one method bound to two objects makes two different listeners.
bool CallableMatches(Kestro::Callable* callable, Kestro::Object* target, Kestro::Callable* method)
{
    return callable != nullptr && callable->m_Target == target && SameMethod(callable, method);
}

// Reads both target and method without testing them, so callers must rule out null first, as
// BindCallback does through CheckTargetAndMethod. The method itself is not run here; it is
// captured in the closure for InvokeBoundMethod to pick up.
Kestro::Callable* BindMethod(Kestro::Object* target, const Kestro::Method* method, const std::type_info& signature,
                             Kestro::Callable::Entry entry, std::span<Kestro::Class* const> parameters)
{
    bool fits = method->IsInstance() && method->GetParamCount() == static_cast<int>(parameters.size()) &&
                target->GetClass()->IsSubclassOf(method->GetClass());
    // Stops at the first parameter that does not fit. An int parameter takes an int argument but
    // not a float, and an object parameter refuses an int, since values are handed over by address
    // and not boxed on the way. By-reference parameters are refused too.
    for (std::size_t i = 0; fits && i < parameters.size(); ++i)
    {
        const Kestro::Type* type = method->GetParamType(static_cast<int>(i));
        Kestro::Class* declared = type != nullptr ? type->GetClass() : nullptr;
        // A value parameter takes exactly its class; a reference parameter is checked per call.
        fits = declared != nullptr && !type->IsByRef() &&
               (declared->IsValueType() ? declared == parameters[i] : !parameters[i]->IsValueType());
    }
    if (!fits)
        Kestro::Raise<Kestro::ArgumentException>("Cannot bind to the target method because its signature differs "
                                                 "from that of the delegate type.");
    // The closure has room for one method pointer, the layout BoundMethodOf reads and SameMethod
    // compares. Changing what is stored means changing all of them together.
    Kestro::Callable* callable = Kestro::Callable::New(entry, signature, target, sizeof(const Kestro::Method*));
    *static_cast<const Kestro::Method**>(callable->GetClosure()) = method;
    return callable;
}

// Makes the check that BindMethod leaves open: a delegate taking a general object may be bound to
// a method with a narrower parameter, so each non-null reference is tested against the declared
// class before the call. With no parameters the loop does not run, and arguments may be null.
void InvokeBoundMethod(Kestro::Callable* callable, void* const* arguments)
{
    const Kestro::Method* method = BoundMethodOf(callable);
    for (int i = 0; i < method->GetParamCount(); ++i)
    {
        Kestro::Class* declared = method->GetParamType(i)->GetClass();
        // For a value parameter this pointer is really the address of the value, not an object. It
        // may be followed only after IsValueType has returned false, which is why that test comes
        // first in the condition.
        auto* argument = static_cast<Kestro::Object*>(arguments[i]);
        if (!declared->IsValueType() && argument != nullptr && !argument->GetClass()->IsSubclassOf(declared))
            Kestro::Raise<Kestro::ArgumentException>("Object of type '" + argument->GetClass()->GetFullName() +
                                                     "' cannot be converted to type '" + declared->GetFullName() +
                                                     "'.");
    }
    // Invoke reports what the method raised through this pointer. Without the test after it, the
    // failure would be lost and the event would carry on with its next listener.
    Kestro::Exception* raised = nullptr;
    Kestro::Invoke(method, callable->m_Target, arguments, &raised);
    if (raised != nullptr)
        Kestro::Raise(raised);
}

// The target is tested first, so when both are null the exception names "target".
void ListenerCallBase::CheckTargetAndMethod(Kestro::Object* target, const Kestro::Method* method)
{
    if (target == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("target");
    if (method == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("theFunction");
}

// A placeholder for the base class; ListenerCallT overrides it with the real call.
void ListenerCallBase::Invoke(Kestro::ArrayRef<Kestro::Object*>)
{
    Kestro::Raise<Kestro::NotImplementedException>("ListenerCallBase.Invoke");
}

// By default a call matches nothing, so RemoveListener leaves it in the list unless its class
// overrides this.
bool ListenerCallBase::Find(Kestro::Object*, Kestro::Callable*)
{
    return false;
}

bool ListenerCallBase::AllowInvoke(Kestro::Callable* callable)
{
    if (callable == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>(kNullReference);
    Kestro::Object* target = callable->m_Target;
    // Delegates without a target and those on ordinary objects may run, because only engine
    // objects can be destroyed while still referenced. The class test also has to come before the
    // cast below, which does no checking of its own.
    if (target == nullptr || !target->GetClass()->IsSubclassOf(Kestro::ClassOf<OrvexEngine::Object*>()))
        return true;
    return OrvexEngine::Object::op_Implicit(static_cast<OrvexEngine::Object*>(target));
}

// Boxed values are tested the same way, by the class of the box, so a boxed int is refused where a
// bool is expected. Null gets through even for a value type; ArgumentAs raises when it comes to
// unbox it.
void ListenerCallBase::CheckArgument(Kestro::Object* argument, Kestro::Class* expected)
{
    if (argument != nullptr && !argument->GetClass()->IsSubclassOf(expected))
        Kestro::Raise<Kestro::ArgumentException>(
            "Passed argument 'args[0]' is of the wrong type. Type:" + argument->GetClass()->GetFullName() +
            " Expected:" + expected->GetFullName());
}

// The length must match exactly, and extra arguments are refused just like missing ones. Calls
// without parameters don't use this check, which lets them listen with whatever array they are
// given.
void CheckArgumentCount(Kestro::ArrayRef<Kestro::Object*> arguments, std::int32_t count)
{
    if (!arguments)
        Kestro::Raise<Kestro::NullReferenceException>(kNullReference);
    if (arguments.Length() != count)
        Kestro::Raise<Kestro::ArgumentException>("Passed argument 'args' is invalid size. Expected size is " +
                                                 std::to_string(count));
}

// Object::New does not create the lists, so instances made elsewhere would need the same setup.
// m_NeedsUpdate starts as true to have the first Invoke fill m_ExecutingCalls.
ListenerCallList* ListenerCallList::New()
{
    auto* list = static_cast<ListenerCallList*>(Kestro::Object::New(Kestro::ClassOf<ListenerCallList*>()));
    list->m_PersistentListenerCalls = Kestro::ListRef<ListenerCallBase*>::New();
    list->m_RuntimeCalls = Kestro::ListRef<ListenerCallBase*>::New();
    list->m_ExecutingCalls = Kestro::ListRef<ListenerCallBase*>::New();
    list->m_NeedsUpdate = true;
    return list;
}

// Leaves m_ExecutingCalls alone and only raises the flag, as do the other methods that change a
// list. A walk in progress therefore does not see its list altered by the change itself.
void ListenerCallList::AddPersistentCall(ListenerCallBase* call)
{
    m_PersistentListenerCalls.Add(call);
    m_NeedsUpdate = true;
}

void ListenerCallList::AddListener(ListenerCallBase* call)
{
    m_RuntimeCalls.Add(call);
    m_NeedsUpdate = true;
}

void ListenerCallList::RemoveListener(Kestro::Object* target, Kestro::Callable* method)
{
    // Runs backwards so that a removal shifts only entries already visited: with four calls and a
    // match at 2, entry 3 moves to 2 and the loop goes on at 1. It does not stop at the first
    // match, so a listener added twice is removed twice.
    for (std::int32_t i = m_RuntimeCalls.Count() - 1; i >= 0; --i)
    {
        if (m_RuntimeCalls.GetAt(i)->Find(target, method))
            m_RuntimeCalls.RemoveAt(i);
    }
    m_NeedsUpdate = true;
}

// Runtime listeners survive this; only the calls built from stored listeners are dropped, ready to
// be built again.
void ListenerCallList::ClearPersistent()
{
    m_PersistentListenerCalls.Clear();
    m_NeedsUpdate = true;
}

void ListenerCallList::Invoke(Kestro::ArrayRef<Kestro::Object*> arguments)
{
    if (m_NeedsUpdate)
    {
        m_ExecutingCalls.Clear();
        for (ListenerCallBase* call : m_PersistentListenerCalls)
            m_ExecutingCalls.Add(call);
        for (ListenerCallBase* call : m_RuntimeCalls)
            m_ExecutingCalls.Add(call);
        // Cleared before the walk, not after it. A listener that adds or removes listeners sets
        // the flag again, and clearing it later would lose that change for the next invocation.
        m_NeedsUpdate = false;
    }
    // A call removed by an earlier listener of the same walk is still in m_ExecutingCalls and runs
    // once more, unless a nested Invoke has rebuilt the list. An exception from one call ends the
    // walk, so the calls after it are not made.
    for (std::int32_t i = 0; i < m_ExecutingCalls.Count(); ++i)
        m_ExecutingCalls.GetAt(i)->Invoke(arguments);
}

// m_CallsDirty starts as true, which puts off the method lookup until the first Invoke. GetClass
// gives the concrete event class, so m_TypeName names that class and not this base.
void PersistentEventBase::Ctor()
{
    m_CallsDirty = true;
    m_CallList = ListenerCallList::New();
    m_PersistentCalls = PersistentListenerGroup::New();
    m_TypeName = Kestro::String::New(AssemblyQualifiedName(GetClass()));
}

// The stored type name is overwritten with the name of the actual class, whatever the data held.
// Ctor must have run before, because marking the calls dirty uses m_CallList.
void PersistentEventBase::OnAfterDeserialize()
{
    MarkPersistentCallsDirty();
    m_TypeName = Kestro::String::New(AssemblyQualifiedName(GetClass()));
}

// Clearing and marking belong together because the rebuild appends. With two stored listeners,
// setting the flag without clearing would leave four calls, and each method would run twice. Code
// that edits the stored listeners needs to call this for the edit to take effect.
void PersistentEventBase::MarkPersistentCallsDirty()
{
    m_CallList->ClearPersistent();
    m_CallsDirty = true;
}

void PersistentEventBase::RebuildPersistentCallsIfDirty()
{
    if (!m_CallsDirty)
        return;
    // An event may have no listener group. There is nothing to build then, but the flag is still
    // cleared so that later invocations skip this step.
    if (m_PersistentCalls != nullptr)
        m_PersistentCalls->Initialize(m_CallList, this);
    m_CallsDirty = false;
}

// The order is required: the rebuild adds calls and so sets m_NeedsUpdate, which makes the call
// list take them into this same invocation. Afterwards both flags are clear, and repeated
// invocations cost only the walk.
void PersistentEventBase::Invoke(Kestro::ArrayRef<Kestro::Object*> arguments)
{
    RebuildPersistentCallsIfDirty();
    m_CallList->Invoke(arguments);
}

// The argument class is worked out for every mode, though only ObjectArgument makes use of it.
const Kestro::Method* PersistentEventBase::FindMethod(PersistentListener* listener)
{
    return FindMethod(listener->m_MethodName, listener->m_Target, listener->m_Mode,
                      ObjectArgumentClass(listener->m_Arguments));
}

const Kestro::Method* PersistentEventBase::FindMethod(Kestro::String* name, Kestro::Object* target, ListenerMode mode,
                                                      Kestro::Class* argumentType)
{
    const std::string methodName = name != nullptr ? name->ToUTF8() : std::string();
    switch (mode)
    {
        case ListenerMode::EventDefined: return FindMethodImpl(methodName, target);
        // The empty span asks for a method without parameters, so a method that has any is passed
        // over even if its name matches.
        case ListenerMode::NoArgument: return FindValidMethod(target, methodName, {});
        case ListenerMode::ObjectArgument:
        {
            Kestro::Class* const parameters[] = {argumentType != nullptr ? argumentType
                                                                         : Kestro::ClassOf<OrvexEngine::Object*>()};
            return FindValidMethod(target, methodName, parameters);
        }
        case ListenerMode::IntArgument:
        {
            Kestro::Class* const parameters[] = {Kestro::ClassOf<std::int32_t>()};
            return FindValidMethod(target, methodName, parameters);
        }
        case ListenerMode::FloatArgument:
        {
            Kestro::Class* const parameters[] = {Kestro::ClassOf<float>()};
            return FindValidMethod(target, methodName, parameters);
        }
        case ListenerMode::StringArgument:
        {
            Kestro::Class* const parameters[] = {Kestro::ClassOf<Kestro::String*>()};
            return FindValidMethod(target, methodName, parameters);
        }
        case ListenerMode::BoolArgument:
        {
            Kestro::Class* const parameters[] = {Kestro::ClassOf<bool>()};
            return FindValidMethod(target, methodName, parameters);
        }
    }
    return nullptr;
}

const Kestro::Method* PersistentEventBase::FindValidMethod(Kestro::Object* target, std::string_view name,
                                                           std::span<Kestro::Class* const> parameters)
{
    if (target == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>(kNullReference);
    Kestro::Class* root = Kestro::ClassOf<Kestro::Object*>();
    // Begins at the most derived class and stops short of the root class, so methods declared only
    // on Kestro::Object can't be reached by a listener. Each class is judged alone, which means a
    // widened match in a derived class wins over an exact one in its base.
    for (Kestro::Class* klass = target->GetClass(); klass != nullptr && klass != root; klass = klass->GetParent())
    {
        // This class's best match: every parameter taking its argument exactly, else by widening.
        const Kestro::Method* exact = nullptr;
        const Kestro::Method* widened = nullptr;
        for (const Kestro::Method* method : klass->GetMethods())
        {
            // Static, non-public and special-name methods are left out here, before overloads are
            // compared, so none of them can hide a suitable method of the same name.
            if (method->GetName() != name || method->IsStatic() ||
                (method->GetFlags() & Kestro::kMethodAccessMask) != Kestro::kMethodPublic ||
                (method->GetFlags() & Kestro::kMethodSpecialName) != 0 ||
                method->GetParamCount() != static_cast<int>(parameters.size()))
                continue;
            // accepts means every parameter can take its argument, same that every class is
            // identical. For a float argument, Show(float) sets both, while a parameter of a base
            // class of the argument sets accepts alone. The loop may stop before same is settled,
            // but same is read only together with accepts.
            bool same = true;
            bool accepts = true;
            for (std::size_t i = 0; accepts && i < parameters.size(); ++i)
            {
                const Kestro::Type* type = method->GetParamType(static_cast<int>(i));
                Kestro::Class* declared = type->GetClass();
                accepts = !type->IsByRef() && parameters[i]->IsSubclassOf(declared);
                same = same && declared == parameters[i];
            }
            if (accepts && same && exact == nullptr)
                exact = method;
            else if (accepts && widened == nullptr)
                widened = method;
        }
        // An exact match is preferred wherever it stands in the method list. Among several widened
        // matches the first one listed is used.
        const Kestro::Method* found = exact != nullptr ? exact : widened;
        if (found == nullptr)
            continue;
        // A string passed to a general object parameter agrees, as neither is primitive; a float
        // passed there does not. Refusing it does not end the search, which goes on with the base
        // class, where a fitting overload may exist.
        bool agrees = true;
        for (std::size_t i = 0; agrees && i < parameters.size(); ++i)
            agrees = IsPrimitive(parameters[i]) == IsPrimitive(found->GetParamType(static_cast<int>(i))->GetClass());
        if (agrees)
            return found;
    }
    return nullptr;
}

// Without an override, listeners in EventDefined mode find no method and are skipped.
// PersistentEventT overrides this together with CreateCall, and both must use the same argument
// types, or binding the method found would raise.
const Kestro::Method* PersistentEventBase::FindMethodImpl(std::string_view, Kestro::Object*)
{
    return nullptr;
}

ListenerCallBase* PersistentEventBase::CreateCall(Kestro::Object*, const Kestro::Method*)
{
    return nullptr;
}
} // namespace Events
} // namespace OrvexEngine

namespace
{
using namespace OrvexEngine::Events;
constexpr const char kImage[] = "OrvexEngine.dll";
constexpr const char kNamespace[] = "OrvexEngine.Events";
// These strings have to match the names used in stored data. Altering one would cut its field off
// from data saved under that name.
const char* const kFormerObjectArgument = "objectArgument";
const char* const kFormerObjectArgumentTypeName = "objectArgumentAssemblyTypeName";
const char* const kFormerIntArgument = "intArgument";
const char* const kFormerFloatArgument = "floatArgument";
const char* const kFormerStringArgument = "stringArgument";
const char* const kFormerTarget = "instance";
const char* const kFormerMethodName = "methodName";
const char* const kFormerMode = "mode";
const char* const kFormerArguments = "arguments";
const char* const kFormerCallStateEnabled = "enabled";
const char* const kFormerCallState = "m_Enabled";
const char* const kFormerListeners = "m_Listeners";
const char* const kFormerPersistentListeners = "m_PersistentListeners";

// Takes the name by reference because AddAttribute is given the address of the pointer. The
// kFormer constants live as long as the program, so that address stays good; a literal passed here
// would create a temporary pointer that is gone after the call.
template<typename FieldBuilder>
void Formerly(FieldBuilder& field, const char* const& name)
{
    field.AddAttribute(Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>(), &name);
}

constexpr std::uint16_t kSerializedPrivate = Kestro::kFieldPrivate;
// For state that is made again at run time, such as the call lists, bound callbacks and argument
// arrays. Storing m_CallsDirty, for example, could bring an event back marked as built while its
// call list is empty.
constexpr std::uint16_t kTransient = Kestro::kFieldPrivate | Kestro::kFieldNotSerialized;
constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
} // namespace

KESTRO_CLASS(ListenerMode, void, kImage, kNamespace, "ListenerMode")
{
    c.Value("EventDefined", ListenerMode::EventDefined);
    c.Value("NoArgument", ListenerMode::NoArgument);
    c.Value("ObjectArgument", ListenerMode::ObjectArgument);
    c.Value("IntArgument", ListenerMode::IntArgument);
    c.Value("FloatArgument", ListenerMode::FloatArgument);
    c.Value("StringArgument", ListenerMode::StringArgument);
    c.Value("BoolArgument", ListenerMode::BoolArgument);
}

KESTRO_CLASS(ListenerCallState, void, kImage, kNamespace, "ListenerCallState")
{
    c.Value("Off", ListenerCallState::Off);
    c.Value("EditorAndRuntime", ListenerCallState::EditorAndRuntime);
    c.Value("RuntimeOnly", ListenerCallState::RuntimeOnly);
}

KESTRO_CLASS(ListenerArguments, Kestro::Object, kImage, kNamespace, "ListenerArguments")
{
    c.Flags(Kestro::kClassSerializable);
    c.Implements<OrvexEngine::ISerializationCallbackReceiver>();
    Formerly(c.Field("m_ObjectArgument", &ListenerArguments::m_ObjectArgument, kSerializedPrivate),
             kFormerObjectArgument);
    Formerly(c.Field("m_ObjectArgumentAssemblyTypeName", &ListenerArguments::m_ObjectArgumentAssemblyTypeName,
                     kSerializedPrivate),
             kFormerObjectArgumentTypeName);
    Formerly(c.Field("m_IntArgument", &ListenerArguments::m_IntArgument, kSerializedPrivate), kFormerIntArgument);
    Formerly(c.Field("m_FloatArgument", &ListenerArguments::m_FloatArgument, kSerializedPrivate), kFormerFloatArgument);
    Formerly(c.Field("m_StringArgument", &ListenerArguments::m_StringArgument, kSerializedPrivate),
             kFormerStringArgument);
    c.Field("m_BoolArgument", &ListenerArguments::m_BoolArgument, kSerializedPrivate);
    c.Method<&ListenerArguments::get_objectArgument>("get_objectArgument");
    c.Method<&ListenerArguments::get_objectArgumentAssemblyTypeName>("get_objectArgumentAssemblyTypeName");
    c.Method<&ListenerArguments::get_intArgument>("get_intArgument");
    c.Method<&ListenerArguments::get_floatArgument>("get_floatArgument");
    c.Method<&ListenerArguments::get_stringArgument>("get_stringArgument");
    c.Method<&ListenerArguments::get_boolArgument>("get_boolArgument");
    // Registered as virtual because these two carry out the ISerializationCallbackReceiver
    // interface named above.
    c.Method<&ListenerArguments::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
    c.Method<&ListenerArguments::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
}

KESTRO_CLASS(PersistentListener, Kestro::Object, kImage, kNamespace, "PersistentListener")
{
    c.Flags(Kestro::kClassSerializable);
    Formerly(c.Field("m_Target", &PersistentListener::m_Target, kSerializedPrivate), kFormerTarget);
    Formerly(c.Field("m_MethodName", &PersistentListener::m_MethodName, kSerializedPrivate), kFormerMethodName);
    Formerly(c.Field("m_Mode", &PersistentListener::m_Mode, kSerializedPrivate), kFormerMode);
    Formerly(c.Field("m_Arguments", &PersistentListener::m_Arguments, kSerializedPrivate), kFormerArguments);
    // Held in a reference because this field takes two former names, and Formerly returns nothing
    // that could be chained.
    Kestro::Field& callState = c.Field("m_CallState", &PersistentListener::m_CallState, kSerializedPrivate);
    Formerly(callState, kFormerCallStateEnabled);
    Formerly(callState, kFormerCallState);
    c.Constructor<&PersistentListener::Ctor>();
    c.Method<&PersistentListener::get_target>("get_target");
    c.Method<&PersistentListener::get_methodName>("get_methodName");
    c.Method<&PersistentListener::get_mode>("get_mode");
    c.Method<&PersistentListener::get_arguments>("get_arguments");
    c.Method<&PersistentListener::IsValid>("IsValid");
}

KESTRO_CLASS(PersistentListenerGroup, Kestro::Object, kImage, kNamespace, "PersistentListenerGroup")
{
    c.Flags(Kestro::kClassSerializable);
    Formerly(c.Field("m_Calls", &PersistentListenerGroup::m_Calls, kSerializedPrivate), kFormerListeners);
    c.Constructor<&PersistentListenerGroup::Ctor>();
}

KESTRO_CLASS(ListenerCallBase, Kestro::Object, kImage, kNamespace, "ListenerCallBase")
{
    c.Flags(Kestro::kClassAbstract);
    c.Method<&ListenerCallBase::Invoke>("Invoke", kVirtual);
    c.Method<&ListenerCallBase::Find>("Find", kVirtual);
}

KESTRO_CLASS(ListenerCallList, Kestro::Object, kImage, kNamespace, "ListenerCallList")
{
    c.Field("m_PersistentListenerCalls", &ListenerCallList::m_PersistentListenerCalls, kTransient);
    c.Field("m_RuntimeCalls", &ListenerCallList::m_RuntimeCalls, kTransient);
    c.Field("m_ExecutingCalls", &ListenerCallList::m_ExecutingCalls, kTransient);
    c.Field("m_NeedsUpdate", &ListenerCallList::m_NeedsUpdate, kTransient);
    c.Method<&ListenerCallList::AddPersistentCall>("AddPersistentCall");
    c.Method<&ListenerCallList::AddListener>("AddListener");
    c.Method<&ListenerCallList::ClearPersistent>("ClearPersistent");
    c.Method<&ListenerCallList::Invoke>("Invoke");
}

KESTRO_CLASS(PersistentEventBase, Kestro::Object, kImage, kNamespace, "PersistentEventBase")
{
    c.Flags(Kestro::kClassSerializable | Kestro::kClassAbstract);
    c.Implements<OrvexEngine::ISerializationCallbackReceiver>();
    c.Field("m_CallList", &PersistentEventBase::m_CallList, kTransient);
    Formerly(c.Field("m_PersistentCalls", &PersistentEventBase::m_PersistentCalls, kSerializedPrivate),
             kFormerPersistentListeners);
    c.Field("m_TypeName", &PersistentEventBase::m_TypeName, kSerializedPrivate);
    c.Field("m_CallsDirty", &PersistentEventBase::m_CallsDirty, kTransient);
    // The constructor and the Invoke taking an array have family access, which keeps them for
    // derived events. Each concrete event registers a public Invoke with typed arguments instead.
    c.Constructor<&PersistentEventBase::Ctor>(Kestro::kMethodFamily);
    c.Method<&PersistentEventBase::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
    c.Method<&PersistentEventBase::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
    // The registered name differs from the C++ one. Code that looks the method up by name depends
    // on this string, so renaming the C++ method must leave it as it is.
    c.Method<&PersistentEventBase::MarkPersistentCallsDirty>("DirtyPersistentCalls");
    c.Method<&PersistentEventBase::AddCall>("AddCall");
    c.Method<&PersistentEventBase::Invoke>("Invoke", Kestro::kMethodFamily);
}

// The call and event forms the component UI uses, each a class of its own.
#define ORVEX_LISTENER_CALL_CLASS(Type, name)                      \
    KESTRO_CLASS(Type, ListenerCallBase, kImage, kNamespace, name) \
    {                                                              \
        c.Field("m_Callback", &Type::m_Callback, kTransient);      \
        c.Method<&Type::Invoke>("Invoke", kVirtual);               \
        c.Method<&Type::Find>("Find", kVirtual);                   \
    }
// Leaves out kClassAbstract, which the base class sets, so these are the forms that can be
// created. The typed Invoke is registered as public here, next to the family one of the base.
#define ORVEX_PERSISTENT_EVENT_CLASS(Type, name)                      \
    KESTRO_CLASS(Type, PersistentEventBase, kImage, kNamespace, name) \
    {                                                                 \
        c.Flags(Kestro::kClassSerializable);                          \
        c.Field("m_InvokeArray", &Type::m_InvokeArray, kTransient);   \
        c.Method<&Type::AddListener>("AddListener");                  \
        c.Method<&Type::RemoveListener>("RemoveListener");            \
        c.Method<&Type::Invoke>("Invoke");                            \
    }
// Names ListenerCallT<T> as the base class, so each T used here also needs its own
// ORVEX_LISTENER_CALL_CLASS line. Find is not registered again, as the inherited one does the
// matching.
#define ORVEX_CACHED_ARGUMENT_CALL_CLASS(T, name)                                        \
    KESTRO_CLASS(CachedArgumentCall<T>, ListenerCallT<T>, kImage, kNamespace, name)      \
    {                                                                                    \
        c.Field("m_ArgumentArray", &CachedArgumentCall<T>::m_ArgumentArray, kTransient); \
        c.Method<&CachedArgumentCall<T>::Invoke>("Invoke", kVirtual);                    \
    }

namespace
{
using OrvexEngine::Color;
using OrvexEngine::Vector2;
using Reference = Kestro::Object*;
using EngineObject = OrvexEngine::Object*;
using String = Kestro::String*;
using Call2 = ListenerCallT<Reference, Reference>;
using Call3 = ListenerCallT<Reference, Reference, Reference>;
using Call4 = ListenerCallT<Reference, Reference, Reference, Reference>;
using Event2 = PersistentEventT<Reference, Reference>;
using Event3 = PersistentEventT<Reference, Reference, Reference>;
using Event4 = PersistentEventT<Reference, Reference, Reference, Reference>;
} // namespace

// Each instantiation is a class of its own, and the New methods ask for it with ClassOf. A new
// event argument type therefore needs two lines, one for PersistentEventT and one for
// ListenerCallT. Call2 to Call4 and Event2 to Event4 are aliases because the preprocessor would
// split ListenerCallT<Reference, Reference> at its comma into two macro arguments.
ORVEX_LISTENER_CALL_CLASS(ListenerCall, "ListenerCall")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<bool>, "ListenerCall`1[System.Boolean]")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<std::int32_t>, "ListenerCall`1[System.Int32]")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<float>, "ListenerCall`1[System.Single]")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<String>, "ListenerCall`1[System.String]")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<EngineObject>, "ListenerCall`1[OrvexEngine.Object]")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<Reference>, "ListenerCall`1[System.Object]")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<Color>, "ListenerCall`1[OrvexEngine.Color]")
ORVEX_LISTENER_CALL_CLASS(ListenerCallT<Vector2>, "ListenerCall`1[OrvexEngine.Vector2]")
ORVEX_LISTENER_CALL_CLASS(Call2, "ListenerCall`2")
ORVEX_LISTENER_CALL_CLASS(Call3, "ListenerCall`3")
ORVEX_LISTENER_CALL_CLASS(Call4, "ListenerCall`4")

ORVEX_CACHED_ARGUMENT_CALL_CLASS(bool, "CachedArgumentCall`1[System.Boolean]")
ORVEX_CACHED_ARGUMENT_CALL_CLASS(std::int32_t, "CachedArgumentCall`1[System.Int32]")
ORVEX_CACHED_ARGUMENT_CALL_CLASS(float, "CachedArgumentCall`1[System.Single]")
ORVEX_CACHED_ARGUMENT_CALL_CLASS(String, "CachedArgumentCall`1[System.String]")
ORVEX_CACHED_ARGUMENT_CALL_CLASS(EngineObject, "CachedArgumentCall`1[OrvexEngine.Object]")

ORVEX_PERSISTENT_EVENT_CLASS(PersistentEvent, "PersistentEvent")
ORVEX_PERSISTENT_EVENT_CLASS(PersistentEventT<bool>, "PersistentEvent`1[System.Boolean]")
ORVEX_PERSISTENT_EVENT_CLASS(PersistentEventT<std::int32_t>, "PersistentEvent`1[System.Int32]")
ORVEX_PERSISTENT_EVENT_CLASS(PersistentEventT<float>, "PersistentEvent`1[System.Single]")
ORVEX_PERSISTENT_EVENT_CLASS(PersistentEventT<String>, "PersistentEvent`1[System.String]")
ORVEX_PERSISTENT_EVENT_CLASS(PersistentEventT<Reference>, "PersistentEvent`1[System.Object]")
ORVEX_PERSISTENT_EVENT_CLASS(PersistentEventT<Color>, "PersistentEvent`1[OrvexEngine.Color]")
ORVEX_PERSISTENT_EVENT_CLASS(PersistentEventT<Vector2>, "PersistentEvent`1[OrvexEngine.Vector2]")
ORVEX_PERSISTENT_EVENT_CLASS(Event2, "PersistentEvent`2")
ORVEX_PERSISTENT_EVENT_CLASS(Event3, "PersistentEvent`3")
ORVEX_PERSISTENT_EVENT_CLASS(Event4, "PersistentEvent`4")

#include "Platform/Kestro/Invoke.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/Thread.h"

#include <string>

namespace Kestro
{
namespace
{
// The raising paths, kept out of the call path.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseNullTarget()
{
    Raise<NullReferenceException>("Object reference not set to an instance of an object.");
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseNotAnInstance(const Method* method, const Object* target)
{
    Raise<InvalidCastException>("Method " + method->GetClass()->GetFullName() + "::" + method->GetName() +
                                " cannot run on an object of class " + target->GetClass()->GetFullName() + ".");
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseMissingMethod(const Class* klass, const Method* method)
{
    Raise<MissingMethodException>(klass->GetFullName() + "::" + method->GetName());
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseParameterCount()
{
    Raise<TargetParameterCountException>("Parameter count mismatch.");
}

Object* InvokeOrRaise(const Method* method, Object* target, void* const* args, void* result)
{
    if (method == nullptr)
        Raise<ArgumentNullException>("method");
    if (method->IsInstance())
    {
        if (target == nullptr)
            RaiseNullTarget();
        // An object of the declaring class runs the method as it is; any other object (a subclass,
        // or an implementation of an abstract method) asks its class, which resolves it once.
        Class* klass = target->GetClass();
        if (klass != method->GetClass() || method->IsAbstract())
        {
            Class::CallTarget call = klass->GetCallTarget(method);
            if (!call.instance)
                RaiseNotAnInstance(method, target);
            if (call.method == nullptr)
                RaiseMissingMethod(klass, method);
            method = call.method;
        }
    }
    else
    {
        target = nullptr;
    }
    MethodInvoker invoker = method->GetInvoker();
    if (invoker == nullptr)
        RaiseMissingMethod(method->GetClass(), method);
    // The invoker reads one pointer per parameter: without a block it would read through null.
    if (args == nullptr && method->GetParamCount() > 0)
        RaiseParameterCount();
    return invoker(*method, target, args, result);
}

// The exception of an invoke refused on a thread that is not attached.
[[gnu::cold, gnu::noinline]] Exception* RefuseInvoke(const Method* method)
{
    std::string operation = "Invoking a script method";
    if (method != nullptr)
        operation = "Invoking " + method->GetClass()->GetFullName() + "::" + method->GetName();
    RefuseUnattachedThread(operation.c_str());
    return GetUnattachedThreadException();
}

// The argument pointers for the objects: the object for a reference, the boxed data for a value.
// The block lives in the collector's heap so that default values made here stay alive.
void** ConvertArguments(const Method& method, std::span<Object* const> args)
{
    if (args.size() != static_cast<std::size_t>(method.GetParamCount()))
        Raise<TargetParameterCountException>("Parameter count mismatch.");
    void** pointers = static_cast<void**>(Heap::Allocate((args.size() + 1) * sizeof(void*), false));
    if (pointers == nullptr)
        Raise(GetOutOfMemoryException());
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const Type* type = method.GetParamType(static_cast<int>(i));
        Class* parameterClass = type->GetClass();
        Object* argument = args[i];
        if (argument != nullptr && !argument->IsInstanceOf(parameterClass))
        {
            Raise<ArgumentException>("Object of type '" + argument->GetClass()->GetFullName() +
                                     "' cannot be converted to type '" + parameterClass->GetFullName() + "'.");
        }
        if (parameterClass->IsValueType())
        {
            if (argument == nullptr)
                argument = Object::New(parameterClass);
            // A method may write through a by-reference parameter; a shared box must stay as it is.
            else if (type->IsByRef() && IsSharedBox(argument))
                argument = Box(parameterClass, Unbox(argument));
            pointers[i] = Unbox(argument);
        }
        else if (type->IsByRef())
        {
            // A by-reference object parameter receives the address of a slot holding the object.
            auto* slot = static_cast<Object**>(Heap::Allocate(sizeof(Object*), false));
            if (slot == nullptr)
                Raise(GetOutOfMemoryException());
            *slot = argument;
            pointers[i] = slot;
        }
        else
        {
            pointers[i] = argument;
        }
    }
    return pointers;
}
} // namespace

Object* Invoke(const Method* method, Object* target, void* const* args, Exception** exception)
{
    Object* result = nullptr;
    Exception* raised = ThreadCurrent() == nullptr
                            ? RefuseInvoke(method)
                            : CatchExceptions([&] { result = InvokeOrRaise(method, target, args, nullptr); });
    if (exception != nullptr)
        *exception = raised;
    return raised ? nullptr : result;
}

bool InvokeForValue(const Method* method, Object* target, void* const* args, void* value, Exception** exception)
{
    Exception* raised = ThreadCurrent() == nullptr
                            ? RefuseInvoke(method)
                            : CatchExceptions([&] { InvokeOrRaise(method, target, args, value); });
    if (exception != nullptr)
        *exception = raised;
    return raised == nullptr;
}

Object* InvokeWithObjects(const Method* method, Object* target, std::span<Object* const> args, Exception** exception)
{
    if (ThreadCurrent() == nullptr)
    {
        Exception* refused = RefuseInvoke(method);
        if (exception != nullptr)
            *exception = refused;
        return nullptr;
    }
    Object* result = nullptr;
    Exception* raised = CatchExceptions([&] {
        if (method == nullptr)
            Raise<ArgumentNullException>("method");
        result = InvokeOrRaise(method, target, ConvertArguments(*method, args), nullptr);
    });
    if (exception != nullptr)
        *exception = raised;
    return raised ? nullptr : result;
}

void RunDefaultConstructor(Object* object, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    const Method* constructor = object->GetClass()->FindMethod(".ctor", 0, kMethodFilterInstanceOnly);
    if (constructor != nullptr)
        Invoke(constructor, object, nullptr, exception);
}
} // namespace Kestro

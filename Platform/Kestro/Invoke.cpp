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
Object* InvokeOrRaise(const Method* method, Object* target, void* const* args)
{
    if (method == nullptr)
        Raise<ArgumentNullException>("method");
    if (method->IsInstance())
    {
        if (target == nullptr)
            Raise<NullReferenceException>("Object reference not set to an instance of an object.");
        if (!target->IsInstanceOf(method->GetClass()))
        {
            Raise<InvalidCastException>("Method " + method->GetClass()->GetFullName() + "::" + method->GetName() +
                                        " cannot run on an object of class " + target->GetClass()->GetFullName() + ".");
        }
        if (method->IsAbstract())
        {
            const Method* implementation = target->GetClass()->GetVirtualMethod(method);
            if (implementation == nullptr)
                Raise<MissingMethodException>(target->GetClass()->GetFullName() + "::" + method->GetName());
            method = implementation;
        }
    }
    MethodInvoker invoker = method->GetInvoker();
    if (invoker == nullptr)
        Raise<MissingMethodException>(method->GetClass()->GetFullName() + "::" + method->GetName());
    // The invoker reads one pointer per parameter: without a block it would read through null.
    if (args == nullptr && method->GetParamCount() > 0)
        Raise<TargetParameterCountException>("Parameter count mismatch.");
    return invoker(*method, method->IsStatic() ? nullptr : target, args);
}

// The exception of an invoke refused on a thread that is not attached.
Exception* RefuseInvoke(const Method* method)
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
    if (ThreadCurrent() == nullptr)
    {
        Exception* refused = RefuseInvoke(method);
        if (exception != nullptr)
            *exception = refused;
        return nullptr;
    }
    Object* result = nullptr;
    Exception* raised = CatchExceptions([&] { result = InvokeOrRaise(method, target, args); });
    if (exception != nullptr)
        *exception = raised;
    return raised ? nullptr : result;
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
        result = InvokeOrRaise(method, target, ConvertArguments(*method, args));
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

#pragma once
// Running script methods: the only way engine code enters script code. A script exception raised
// by the method comes back through the exception out parameter, never as a C++ exception.

#include "Platform/Kestro/KestroTypes.h"

#include <span>

namespace Kestro
{
// Runs the method on the target (null for a static method) with one argument pointer per parameter
// (Method.h). Returns the result (a boxed value for a value result, null for void), or null with
// the exception stored in *exception when the method raised one; *exception is null otherwise.
// An abstract method runs the target's implementation. A null target for an instance method
// raises NullReferenceException; a target that is not an instance of the method's class raises
// InvalidCastException; no argument block (null) for a method with parameters raises
// TargetParameterCountException. On a thread that is not attached the call is refused: the
// refusal is logged and the exception is the runtime's unattached-thread exception.
Object* Invoke(const Method* method, Object* target, void* const* args, Exception** exception);

// As Invoke, with a value result stored at *value (the value's bytes, GetValueSize of the return
// class; the object pointer for a reference result) instead of being boxed, so that no call
// allocates. Nothing is stored for void or after an exception; answers false after an exception.
// A boxed result from Invoke may be a shared box (Marshal.h): read it, never write into it.
bool InvokeForValue(const Method* method, Object* target, void* const* args, void* value, Exception** exception);

// As Invoke, with the arguments given as objects and converted to the parameter types: references
// are passed as they are, value types unboxed (a null value argument passes the default value).
// A wrong argument count raises TargetParameterCountException, an argument of the wrong class
// ArgumentException.
Object* InvokeWithObjects(const Method* method, Object* target, std::span<Object* const> args, Exception** exception);

// Runs the parameterless constructor of a newly allocated object: the nearest ".ctor" without
// parameters of its class or its base classes; nothing when there is none. A raised exception is
// stored in *exception.
void RunDefaultConstructor(Object* object, Exception** exception);
} // namespace Kestro

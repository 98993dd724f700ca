#pragma once
// The native side of the internal calls of OrvexEngine.Behaviour, MonoBehaviour, ScriptableObject,
// Coroutine and AsyncOperation.

#include "Runtime/Mono/ScriptingAPI.h"

class AsyncOperation;

// A script handle of the operation (of the class, an AsyncOperation or a class derived from it;
// AsyncOperation for null), holding one reference to it; null without the script class.
ScriptingObjectPtr NewAsyncOperationHandle(::AsyncOperation& operation, ScriptingClassPtr klass = nullptr);

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineBehaviourBindings();

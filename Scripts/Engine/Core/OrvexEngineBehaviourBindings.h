#pragma once
// The native side of the internal calls of OrvexEngine.Behaviour, MonoBehaviour, ScriptableObject
// and Coroutine.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineBehaviourBindings();

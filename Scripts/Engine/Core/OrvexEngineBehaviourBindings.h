#pragma once
// The native side of the internal calls of OrvexEngine.Behaviour, MonoBehaviour, ScriptableObject
// and Coroutine.

// Registers the calls (RegisterAllInternalCalls).
void RegisterOrvexEngineBehaviourBindings();

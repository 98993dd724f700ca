#pragma once
// The native side of the internal calls of OrvexEngine.GameObject and OrvexEngine.Component.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineGameObjectBindings();

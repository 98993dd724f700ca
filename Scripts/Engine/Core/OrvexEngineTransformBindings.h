#pragma once
// The native side of the internal calls of OrvexEngine.Transform.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineTransformBindings();

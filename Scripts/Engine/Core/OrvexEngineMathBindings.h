#pragma once
// The native side of the internal calls of OrvexEngine.Quaternion (AngleAxis, Inverse, the Euler
// conversion) and OrvexEngine.Random (the two draws from the engine's global generator).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineMathBindings();

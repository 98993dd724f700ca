#pragma once
// The native side of the internal calls of OrvexEngine.AnimationCurve: a float curve made from the
// script's keys, evaluated, and handed to the main thread to be freed.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineCurveBindings();

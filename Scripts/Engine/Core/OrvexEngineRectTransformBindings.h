#pragma once
// The native side of the internal calls of OrvexEngine.RectTransform.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineRectTransformBindings();

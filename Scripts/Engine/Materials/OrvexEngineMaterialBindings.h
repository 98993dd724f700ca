#pragma once
// The native side of the script material and shader classes' internal calls (OrvexEngine.Material,
// OrvexEngine.Shader).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineMaterialBindings();

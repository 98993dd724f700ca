#pragma once
// The native side of the script camera's internal calls (OrvexEngine.Camera, a class of the core
// face).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineCameraBindings();

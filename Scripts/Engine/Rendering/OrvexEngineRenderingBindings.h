#pragma once
// The native side of the script rendering utilities' internal calls (OrvexEngine.GeometryUtility,
// OrvexEngine.GUILayer).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineRenderingBindings();

#pragma once
// The native side of the script mesh and renderer classes' internal calls (OrvexEngine.Mesh,
// OrvexEngine.MeshFilter, OrvexEngine.Renderer, OrvexEngine.SortingLayer).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineRendererBindings();

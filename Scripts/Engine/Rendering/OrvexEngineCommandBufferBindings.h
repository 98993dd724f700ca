#pragma once
// The native side of the internal calls of OrvexEngine.Rendering.CommandBuffer (a script object
// holding one reference to an engine command buffer) and of the camera's command-buffer lists
// (OrvexEngine.Camera's AddCommandBuffer and its twins).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineCommandBufferBindings();

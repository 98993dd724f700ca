#pragma once
// The native side of the internal calls of OrvexEngine.Transform.

// Registers the calls (RegisterAllInternalCalls).
void RegisterOrvexEngineTransformBindings();

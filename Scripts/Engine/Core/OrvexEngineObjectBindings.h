#pragma once
// The native side of the internal calls of OrvexEngine.Object.

// Registers the calls (RegisterAllInternalCalls).
void RegisterOrvexEngineObjectBindings();

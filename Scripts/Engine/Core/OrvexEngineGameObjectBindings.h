#pragma once
// The native side of the internal calls of OrvexEngine.GameObject and OrvexEngine.Component.

// Registers the calls (RegisterAllInternalCalls).
void RegisterOrvexEngineGameObjectBindings();

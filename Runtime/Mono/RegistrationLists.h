#pragma once
// The engine's registration lists that the script runtime's start-up and the engine's first
// start-up phase run (the class list, RegisterAllClasses, is the object model's:
// ObjectModelStartup.h). Both live in artifacts/generated/common/runtime/RegistrationLists.cpp.

// Registers the native function of every script-facing engine method (InitializeScriptingRuntime
// runs it first).
void RegisterAllInternalCalls();

// Adds each optional engine module's registration function to the module list that
// EnsureEngineModulesRegistered runs (EngineModuleCallbacks.h).
void RegisterStaticModules();

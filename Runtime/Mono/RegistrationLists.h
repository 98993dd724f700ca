#pragma once
// The engine's registration list that its first start-up phase runs (the class list,
// RegisterAllClasses, is the object model's: ObjectModelStartup.h; the internal calls register
// themselves: InternalCallRegistration.h). It lives in
// artifacts/generated/common/runtime/RegistrationLists.cpp.

// Adds each optional engine module's registration function to the module list that
// EnsureEngineModulesRegistered runs (EngineModuleCallbacks.h).
void RegisterStaticModules();

#pragma once
// The optional engine modules' lists. Each module registration function (added to
// GetEngineModuleRegistrationList, usually by a static EngineModuleRegistrar) adds the module's
// functions to the lists; engine initialisation runs `initialize`, engine clean-up `cleanup`.
//   static void RegisterAudioModule() { GetEngineModuleCallbacks().initialize.Register(&InitAudio); ... }
//   static EngineModuleRegistrar s_AudioModule(&RegisterAudioModule);

#include "Runtime/Core/Kernel/Startup/CallbackArray.h"

struct EngineModuleCallbacks
{
    CallbackArray<> initialize;                         // run by engine initialisation
    CallbackArray<> unused;                             // filled by nothing, run by nothing
    CallbackArray<> cleanup;                            // run by engine clean-up
    CallbackArray<EngineModuleCallbacks&> registration; // called once with the record after the modules registered
    bool registered = false;
};

// The process's record, created on first call (label Manager) and freed by the runtime cleanup.
EngineModuleCallbacks& GetEngineModuleCallbacks();

// The module list: functions that each register one module's callbacks. Modules join it before
// EnsureEngineModulesRegistered first runs.
CallbackArray<>& GetEngineModuleRegistrationList();

// The first time for the record: runs the module list, then the runtime initialise registry (for
// the entries added since start-up), then every function of `registration` with the record, and
// marks the record registered. Later calls do nothing.
void EnsureEngineModulesRegistered(EngineModuleCallbacks& callbacks);

// Adds a module's registration function to the module list from a static object's constructor.
struct EngineModuleRegistrar
{
    explicit EngineModuleRegistrar(void (*registerModule)())
    {
        GetEngineModuleRegistrationList().Register(registerModule);
    }
};

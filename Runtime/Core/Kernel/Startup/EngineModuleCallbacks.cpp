/*
 * Holds the process-wide module list and callback record, and runs the listed modules once per
 * record. Static constructors touch only the list; the record is created when something first asks
 * for it.
 */
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"

namespace
{
RuntimeStatic<EngineModuleCallbacks> s_EngineModuleCallbacks("EngineModuleCallbacks", "Modules", kMemManager,
                                                             kRuntimeStaticCreateOnFirstUse);
constinit CallbackArray<> s_EngineModuleRegistrations;
}

EngineModuleCallbacks& GetEngineModuleCallbacks()
{
    return s_EngineModuleCallbacks.Get();
}

CallbackArray<>& GetEngineModuleRegistrationList()
{
    return s_EngineModuleRegistrations;
}

void EnsureEngineModulesRegistered(EngineModuleCallbacks& callbacks)
{
    if (callbacks.registered)
        return;
    // Runs first because a module may add runtime initialisers, which the next call then picks up.
    s_EngineModuleRegistrations.Invoke();
    ExecuteRuntimeInitializeCallbacks();
    callbacks.registration.Invoke(callbacks);
    callbacks.registered = true;
}

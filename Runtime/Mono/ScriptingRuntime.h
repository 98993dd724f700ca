#pragma once
// Starting and stopping the script runtime, and the registry of internal calls (the engine
// functions that script-facing methods call).
//
// The player's order: StartScriptingRuntimeOrExit (before the engine exists), then, in the first
// start-up phase, InitializeObjectModel (which runs RegisterAllClasses), the engine modules'
// registration (EnsureEngineModulesRegistered) and the loading of the global managers, whose
// MonoManager loads the assemblies in its PostLoad; ShutdownScriptingRuntime after the engine
// clean-up.

#include "Platform/Kestro/InternalCalls.h"

// In order: registers every internal call of the engine (RegisterAllInternalCalls), hands the
// runtime the command-line arguments and the configuration and data folders, starts it with its
// root domain "Kestro Root Domain" and installs the bridges the object model and the loading
// thread call. The process locale is taken from the environment except for numbers, which keep
// the "C" form (a decimal point) in logs, files and URLs. False when the runtime cannot start.
bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc,
                                const char* const* argv);

// The launch step: starts the runtime with the folder "Managed" inside the data folder for both
// folders and the given arguments; when it cannot start, prints "   Kestro intialization failed"
// and ends the process with status 1. The initialiser is replaceable for tests.
typedef bool (*ScriptingRuntimeInitializer)(const char* configDirectory, const char* dataDirectory, int argc,
                                            const char* const* argv);
void StartScriptingRuntimeOrExit(const char* dataFolder, int argc, const char* const* argv,
                                 ScriptingRuntimeInitializer initialize = &InitializeScriptingRuntime);

// True between a successful InitializeScriptingRuntime and ShutdownScriptingRuntime.
bool IsScriptingRuntimeRunning();

// Removes the log's stack-trace hook and the bridges, clears the script class caches and stops the
// runtime.
void ShutdownScriptingRuntime();

// RegisterInternalCall(name, function) binds the name ("OrvexEngine.Animation::Play") to the
// native function; a name registered before gets the new function. A script-facing method's
// signature text resolves to it by its exact text or by the text before its first "(". The
// registry is the runtime's own.
using Kestro::RegisterInternalCall;

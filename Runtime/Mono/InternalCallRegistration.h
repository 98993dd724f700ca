#pragma once
// How a script face registers its internal calls: one line at file scope of its bindings file,
//   ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineTextureBindings);
// and linking the face's library (engine libraries are linked whole, so the line's static
// initialiser runs) is all a program does to offer the face to its scripts. The script runtime's
// start-up runs every registered function (RegisterAllInternalCalls).

typedef void (*InternalCallRegistration)();

// Adds a registration function; static initialisers call it, before main. Always true (the value
// only gives the macro's static something to hold).
bool AddInternalCallRegistration(InternalCallRegistration registration);

// Runs every registered function, in the order they were added (InitializeScriptingRuntime runs it
// first). Each binds its names with RegisterInternalCall (ScriptingRuntime.h).
void RegisterAllInternalCalls();

#define ORVEX_REGISTER_INTERNAL_CALLS(function) \
    static const bool s_InternalCallsOf_##function = AddInternalCallRegistration(&function)

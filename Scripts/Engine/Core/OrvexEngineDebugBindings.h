#pragma once
// The native side of the script logging classes' internal calls (OrvexEngine.DebugLogHandler,
// OrvexEngine.UnhandledExceptionHandler).

#include "Runtime/Core/Kernel/BaseTypes.h"

// The mode flags of a script log entry by OrvexEngine.LogType: Error 0x4100, Assert 0x204000,
// Warning 0x4200, Log 0x4400, Exception 0x24000; any other number is logged as an assert. Every
// one carries the script-origin bit.
UInt32 ScriptLogTypeToMode(int logType);

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineDebugBindings();

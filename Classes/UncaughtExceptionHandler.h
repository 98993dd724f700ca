#pragma once
// Exceptions nobody caught: they are logged with their call stack before the handler that was
// installed earlier (a crash reporter's, say) runs; then the process ends. And the end of the
// process that the engine's handler of unhandled script exceptions asks for.

#include "Platform/Foundation/UncaughtException.h"

// Keeps the handler installed now and installs OrvexUncaughtExceptionHandler. Once per process.
void InstallUncaughtExceptionHandler();
// Logs "Uncaught exception: <name>: <reason>" and the call stack to the system log, then calls the
// kept handler when there is one.
void OrvexUncaughtExceptionHandler(const PlatformException& exception);
// Ends the process at once with a failure status.
[[noreturn]] void EndProcessWithFailure();

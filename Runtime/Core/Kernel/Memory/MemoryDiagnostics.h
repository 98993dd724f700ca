#pragma once
// Where the memory system's messages go: log entries through the central log, console prints to
// standard output. Tests capture both through a per-thread hook.

#include "Runtime/Core/Kernel/BaseTypes.h"

// A log entry with an empty file name and line 0.
void MemoryLogMessage(const char* message, UInt32 mode);

// A console print (the out-of-memory report, heap probe messages). The formatted form builds the
// text on the stack (at most 1023 characters): it runs when the heap may be exhausted.
void MemoryPrintConsole(const char* text);
void MemoryPrintConsoleFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives what the calling thread would log (mode flags) or print (mode 0) instead of the log and
// the console. Returns the previous hook; null restores the normal output.
typedef void (*MemoryMessageHook)(const char* text, UInt32 mode);
MemoryMessageHook SetMemoryMessageHookForCurrentThread(MemoryMessageHook hook);

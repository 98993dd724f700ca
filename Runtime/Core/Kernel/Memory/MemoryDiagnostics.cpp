/*
 * Sends the memory system's messages either to the calling thread's hook or to the normal log and
 * console. The hook is thread-local, so a test that captures messages leaves other threads' output
 * alone.
 */
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <cstdarg>
#include <cstdio>

namespace
{
thread_local MemoryMessageHook t_MemoryMessageHook = nullptr;
}

void MemoryLogMessage(const char* message, UInt32 mode)
{
    if (t_MemoryMessageHook != nullptr)
        t_MemoryMessageHook(message, mode);
    else
        LogEntryToConsole(message, 0, "", 0, mode);
}

void MemoryPrintConsole(const char* text)
{
    if (t_MemoryMessageHook != nullptr)
    {
        t_MemoryMessageHook(text, 0);
        return;
    }
    // The text goes through "%s" so that percent signs in it are not read as format directives.
    PrintConsole("%s", text);
}

void MemoryPrintConsoleFormat(const char* format, ...)
{
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    MemoryPrintConsole(buffer);
}

MemoryMessageHook SetMemoryMessageHookForCurrentThread(MemoryMessageHook hook)
{
    MemoryMessageHook previous = t_MemoryMessageHook;
    t_MemoryMessageHook = hook;
    return previous;
}

#pragma once
// Console output of the engine: printf-style lines to the standard output, or to the platform's
// override. Log entries print through PrintConsoleVA at a level that reflects their kind:
// 0 error or exception, 1 assert, 2 warning, 3 log; PrintConsole prints at level 5.

#include <cstdarg>

void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleVA(int level, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

// Receives every console print. Returning 1 lets the line go to the standard output as well; any
// other value ends the print there. Null removes the override.
typedef int (*PrintConsoleOverride)(int level, const char* format, va_list arguments);
void SetPrintConsoleOverride(PrintConsoleOverride function);

// Prints a long text line by line, each line cut into pieces of at most `limit` characters
// (1023 for -1 or any limit below 1). Runs of CR and LF end a line, so empty lines vanish.
void PrintLongText(const char* text, int limit = -1);

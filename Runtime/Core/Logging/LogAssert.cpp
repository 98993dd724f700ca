// Interim log entry over standard output, until the central log serves these calls.
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>

// Uses the message, file and line; the error code, mode and last three numbers are ignored.
void LogEntryToConsole(const char* message, int errorCode, const char* file, int line, UInt32 mode, int, int, int)
{
    std::printf("%s \n(Filename: %s Line: %i)\n\n", message, file, line);
    std::fflush(stdout);
}

std::string FormatString(const char* format, ...)
{
    // Longer results are cut to 10239 characters plus the terminating null.
    char buffer[10240];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return std::string(buffer);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Pushes the text out now rather than when the buffer fills.
    std::fflush(stdout);
}

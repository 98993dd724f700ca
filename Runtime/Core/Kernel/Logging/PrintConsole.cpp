#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{
std::atomic<PrintConsoleOverride> s_PrintConsoleOverride{nullptr};

// The stream console lines go to, looked up on first use and forgotten by CleanupLog.
std::atomic<FILE*> s_ConsoleStream{nullptr};

enum
{
    kPrintConsoleLevel = 5,
    kDefaultLongTextLimit = 1023
};

FILE* GetConsoleStream()
{
    FILE* stream = s_ConsoleStream.load(std::memory_order_acquire);
    if (stream == nullptr)
    {
        stream = stdout;
        s_ConsoleStream.store(stream, std::memory_order_release);
    }
    return stream;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
}

void PrintConsoleVA(int level, const char* format, va_list arguments)
{
    if (PrintConsoleOverride override = s_PrintConsoleOverride.load(std::memory_order_acquire))
    {
        // The override consumes its own copy: the arguments may still be needed for the stream.
        va_list copy;
        va_copy(copy, arguments);
        int result = override(level, format, copy);
        va_end(copy);
        if (result != 1)
            return;
    }
    FILE* stream = GetConsoleStream();
    std::vfprintf(stream, format, arguments);
    std::fflush(stream);
}

void PrintConsole(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleVA(kPrintConsoleLevel, format, arguments);
    va_end(arguments);
}

void SetPrintConsoleOverride(PrintConsoleOverride function)
{
    s_PrintConsoleOverride.store(function, std::memory_order_release);
}

void PrintLongText(const char* text, int limit)
{
    if (text == nullptr)
        return;
    size_t maxPiece = limit >= 1 ? size_t(limit) : size_t(kDefaultLongTextLimit);
    const char* position = text;
    while (IsLineEnd(*position))
        ++position;
    std::string piece;
    while (*position != '\0')
    {
        const char* lineEnd = position;
        while (*lineEnd != '\0' && !IsLineEnd(*lineEnd))
            ++lineEnd;
        size_t length = size_t(lineEnd - position);
        bool cut = length > maxPiece;
        if (cut)
            length = maxPiece;
        piece.assign(position, length);
        PrintConsole("%s\n", piece.c_str());
        position += length;
        if (!cut)
        {
            while (IsLineEnd(*position))
                ++position;
        }
    }
}

void CleanupLog()
{
    if (FILE* stream = s_ConsoleStream.exchange(nullptr, std::memory_order_acq_rel))
        std::fflush(stream);
}

/*
 * Formats a message in two passes, one to measure and one to fill a string of that size, then
 * writes it to standard error.
 */
#include "Platform/Foundation/SystemLog.h"

#include <cstdio>
#include <string>

void SystemLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    SystemLogV(format, arguments);
    va_end(arguments);
}

void SystemLogV(const char* format, va_list arguments)
{
    va_list measure;
    // Formatting uses up a va_list, so the measuring pass works on a copy and leaves the original
    // for the second.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    // The extra byte holds the terminator vsnprintf writes; the resize below drops it.
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(size_t(length));
    if (text.empty() || text.back() != '\n')
        text += '\n';
    // One write per line keeps lines of different threads apart.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

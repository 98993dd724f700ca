#include "Runtime/Core/Kernel/Containers/TempString.h"

#include <cstdio>

void FormatTempStringVA(TempString& out, const char* format, va_list arguments)
{
    char buffer[10240];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    out.assign(buffer);
}

void FormatTempString(TempString& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatTempStringVA(out, format, arguments);
    va_end(arguments);
}

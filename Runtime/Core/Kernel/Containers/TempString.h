#pragma once
// Scratch text for assembling messages: a string whose heap part comes from the calling thread's
// temporary stack (label TempAlloc). Keep it local to one function on one thread.

#include "Runtime/Core/Kernel/Containers/StringAllocator.h"

#include <cstdarg>
#include <string>

typedef std::basic_string<char, std::char_traits<char>, StringAllocator<char, kMemTempAlloc>> TempString;

// printf-style formatting into out (replacing its text) through a 10240-byte buffer; longer output
// is cut at 10239 characters.
void FormatTempString(TempString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FormatTempStringVA(TempString& out, const char* format, va_list arguments);

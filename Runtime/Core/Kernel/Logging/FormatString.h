#pragma once
// printf-style formatting into a standard string:
//   ErrorString(FormatString("Could not open %s (%d)", path, code));

#include <cstdarg>
#include <string>

// printf-style formatting into a standard string through a 10240-byte buffer; longer output is cut
// to 10239 characters.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringVA(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

#pragma once
// The system log: diagnostics that are not the engine's console output. On this machine it is the
// standard error stream; a line gets its line feed when the text has none.

#include <cstdarg>

void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SystemLogV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

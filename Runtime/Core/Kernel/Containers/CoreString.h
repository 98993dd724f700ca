#pragma once
// The engine's string: the standard string whose heap buffers live under the label String.
// Short texts stay inline without any allocation; the length is capped at 2147483631 characters
// (a longer request throws std::length_error, as the standard string does).

#include "Runtime/Core/Kernel/Containers/StringAllocator.h"

#include <string>

typedef std::basic_string<char, std::char_traits<char>, StringAllocator<char, kMemString>> CoreString;

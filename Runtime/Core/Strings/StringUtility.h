#pragma once
// Small text helpers. Case-insensitive means ASCII only: A-Z compare as a-z (AsciiCase.h).

#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/TempString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <string>
#include <string_view>

// Difference of the first unequal characters after turning A-Z to a-z (0 when equal).
int StrICmp(const char* a, const char* b);
// Plain byte comparison, as strcmp.
int StrCmp(const char* a, const char* b);

bool BeginsWith(std::string_view text, std::string_view prefix);
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength);

std::string ConcatStrings(const char* a, const char* b);
std::string ConcatStrings(const std::string& a, const char* b);

// a, then the separator only when both a and b are non-empty, then b.
TempString JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b);

// Whether a list of names separated by blanks (extension lists) holds the name as a whole entry;
// false for a null list.
bool HasBlankSeparatedName(const char* list, const char* name);

// The text without leading and trailing characters of the set.
std::string TrimString(std::string_view text, std::string_view characters = " \t\r\n");

// The non-empty pieces between separators.
dynamic_array<std::string> Split(const char* text, size_t length, char separator);

// Scans for non-empty pieces between separators and stops once limit - 1 pieces are found (a limit
// of 0 or less never stops it); whatever follows the last separator taken is the last piece when
// not empty. Pieces are appended.
void SplitWithLimit(std::string_view text, char separator, dynamic_array<std::string>& pieces, int limit);

std::string IntToString(int value);
// Decimal, as the C library reads it: leading spaces and a sign are taken, reading stops at the
// first other character; values beyond the int range are clamped.
int StringToInt(const char* text);

// Optional sign, digits, optionally "." and more digits; no exponent. When consumed is given it
// receives the number of characters read.
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

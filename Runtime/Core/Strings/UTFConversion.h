#pragma once
// The engine's one UTF-8 / UTF-16 codec. Valid UTF-8 has no overlong forms, no encoded surrogates
// and nothing above U+10FFFF; valid UTF-16 pairs every surrogate. What happens to anything else is
// the caller's explicit choice:
//   kRejectInvalidText   the conversion fails at the first invalid sequence (what came before it
//                        stays in the output)
//   kReplaceInvalidText  each invalid sequence becomes one U+FFFD: in UTF-8 the longest start of a
//                        valid sequence, or else one byte; in UTF-16 one unpaired surrogate
//   std::u16string text;
//   if (!ConvertUTF8ToUTF16(path, text, kRejectInvalidText)) ...

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>
#include <string_view>

enum InvalidTextPolicy
{
    kRejectInvalidText,
    kReplaceInvalidText,
};

// Appends the converted text to the output; false only when rejecting and the text is invalid.
bool ConvertUTF8ToUTF16(std::string_view utf8, std::u16string& output, InvalidTextPolicy policy);
bool ConvertUTF16ToUTF8(std::u16string_view utf16, std::string& output, InvalidTextPolicy policy);

// True for valid UTF-8 (empty text included).
bool IsValidUTF8(std::string_view utf8);

// Converts into a buffer of at most capacity 16-bit units: the units written, or -1 when the text
// is rejected or does not fit (never more units than input bytes).
int ConvertUTF8ToUTF16(const char* utf8, size_t length, UInt16* output, size_t capacity, InvalidTextPolicy policy);

// Fixed-buffer forms for subsystems that keep text in 16-bit units of their own.
// UTF8ToUTF16String writes one unit per character and never a surrogate pair: characters above
// U+FFFF and encoded surrogates become U+FFFD. A malformed sequence fails the conversion (count 0);
// a sequence cut off by the end of the input ends it successfully with the units so far. units has
// room for byteCount units.
bool UTF8ToUTF16String(const char* bytes, int byteCount, UInt16* units, int& unitCount);
// Surrogate pairs become 4-byte sequences and unpaired surrogates U+FFFD, so the output is always
// valid UTF-8 and the conversion never fails. bytes has room for 3 bytes per unit.
bool UTF16ToUTF8String(const UInt16* units, int unitCount, char* bytes, int& byteCount);

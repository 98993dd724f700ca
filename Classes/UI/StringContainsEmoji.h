#pragma once
// Whether a text contains emoji, for the keyboard code. The text is walked by composed character
// sequences (a character with the marks, selectors and joined characters that extend it); a
// sequence counts as emoji when, with c its first UTF-16 unit:
//   - c is a high surrogate with a second unit: its code point is in 0x1D000..0x1F9FF;
//   - c is not a surrogate and the sequence has more units: its second unit is 0x20E3 (enclosing
//     keycap), or c is in 0x270A..0x270D;
//   - the sequence is c alone: c is in 0x2100..0x27FF, 0x2900..0x297F or 0x2B05..0x2BFF.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>
#include <string>

bool StringContainsEmoji(const UInt16* text, size_t length);
// UTF-8 text; text that is not valid UTF-8 contains no emoji.
bool StringContainsEmoji(const std::string& text);

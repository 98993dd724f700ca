#pragma once
// Engine version texts ("5.3.4p5") packed into one comparable 32-bit value of BCD digits:
//   bits 28-31 major tens, 24-27 major ones, 20-23 minor, 16-19 patch, 12-15 release type,
//   8-11 / 4-7 / 0-3 build number hundreds / tens / ones.
// Release types: a 0x4, b 0x6, d 0x2, f 0x8, p 0xA, r 0x8 (either case); none 0x8; others 0.

#include "Runtime/Core/Kernel/BaseTypes.h"

// "5.3.4p5" -> 0x0534A005, "10.2.1f3" -> 0x10218003, "5" -> 0x05008000; "" -> 0.
UInt32 ParseVersionString(const char* text);

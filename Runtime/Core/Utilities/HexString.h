#pragma once
// Bytes as lowercase hexadecimal text, each byte in memory order as two digits, high nibble first.

#include "Runtime/Core/Kernel/AsciiCase.h" // HexDigitValue
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

std::string Bytes16ToHexString(const UInt8 bytes[16]);
std::string BytesToHexString(const void* bytes, size_t length);

// Writes 2 * length digits into output (no terminator).
void BytesToHex(const void* bytes, size_t length, char* output);

// Reads byteCount bytes from 2 * byteCount characters (digits and letters of either case). The
// text is not validated: a character that is no hexadecimal digit counts as 0.
void HexStringToBytes(const char* text, size_t byteCount, void* output);

/*
 * Converts between raw bytes and hexadecimal digits; the string-returning functions size their
 * text and leave the digits to BytesToHex. The caller's buffers must be large enough, since
 * nothing here checks them.
 */
#include "Runtime/Core/Utilities/HexString.h"

namespace HexStringDetail
{
const char kHexDigits[] = "0123456789abcdef";

// A character that is no digit counts as 0.
inline UInt8 LenientDigitValue(char c)
{
    const int value = HexDigitValue(c);
    return value >= 0 ? UInt8(value) : UInt8(0);
}
}

void BytesToHex(const void* bytes, size_t length, char* output)
{
    const UInt8* data = static_cast<const UInt8*>(bytes);
    for (size_t i = 0; i < length; ++i)
    {
        // The high nibble goes first: 0xAB gives 'a' at 2 * i and 'b' at 2 * i + 1.
        output[2 * i] = HexStringDetail::kHexDigits[data[i] >> 4];
        output[2 * i + 1] = HexStringDetail::kHexDigits[data[i] & 0xF];
    }
}

std::string BytesToHexString(const void* bytes, size_t length)
{
    std::string text(2 * length, '0');
    BytesToHex(bytes, length, text.data());
    return text;
}

std::string Bytes16ToHexString(const UInt8 bytes[16])
{
    return BytesToHexString(bytes, 16);
}

// Reads exactly 2 * byteCount characters and does not stop at a terminator, so the text must be at
// least that long. "1g" gives 0x10, because the 'g' counts as 0.
void HexStringToBytes(const char* text, size_t byteCount, void* output)
{
    UInt8* data = static_cast<UInt8*>(output);
    for (size_t i = 0; i < byteCount; ++i)
        data[i] = UInt8((HexStringDetail::LenientDigitValue(text[2 * i]) << 4) |
                        HexStringDetail::LenientDigitValue(text[2 * i + 1]));
}

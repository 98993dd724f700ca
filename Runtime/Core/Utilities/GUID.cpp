/*
 * Fills GUIDs from the platform's UUID source and writes them as text, both over the same four
 * words in memory order.
 */
#include "Runtime/Core/Utilities/GUID.h"

#include "Platform/Foundation/PlatformUUID.h"

#include <cstring>

static_assert(sizeof(GUID) == 16, "GUID is stored as 16 bytes");

GUID GenerateGUID()
{
    UInt8 bytes[16];
    CreatePlatformUUID(bytes);
    GUID guid;
    std::memcpy(guid.data, bytes, 16);
    return guid;
}

std::string GUIDToString(const GUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        // Shifting by 4 * nibble takes the lowest nibble first: 0x12345678 gives 8 at nibble 0 and
        // 1 at nibble 7, hence "87654321".
        UInt32 value = guid.data[word];
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kDigits[(value >> (4 * nibble)) & 0xF];
    }
    return text;
}

/*
 * Fills the buffer from getrandom in as many calls as it takes, then stamps the version and
 * variant bits.
 */
#include "Platform/Foundation/PlatformUUID.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

bool CreatePlatformUUID(UInt8 bytes[16])
{
    size_t filled = 0;
    while (filled < 16)
    {
        ssize_t got = getrandom(bytes + filled, 16 - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // Drops the bytes of an earlier partial read.
            std::memset(bytes, 0, 16);
            return false;
        }
        filled += size_t(got);
    }
    bytes[6] = UInt8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = UInt8((bytes[8] & 0x3F) | 0x80);
    return true;
}

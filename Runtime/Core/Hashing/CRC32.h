#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), as stored in archives and caches.
//   UInt32 crc = CRC32Begin();
//   crc = CRC32Update(crc, data, size);   // any number of times
//   crc = CRC32End(crc);

#include "Runtime/Core/Kernel/BaseTypes.h"

inline UInt32 CRC32Begin()
{
    return 0xFFFFFFFFu;
}
UInt32 CRC32Update(UInt32 crc, const void* bytes, size_t length);
inline UInt32 CRC32End(UInt32 crc)
{
    return ~crc;
}

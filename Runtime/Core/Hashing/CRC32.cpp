/*
 * Computes a CRC-32 one byte at a time from a table built at compile time, carrying the running
 * value between calls.
 */
#include "Runtime/Core/Hashing/CRC32.h"

namespace CRC32Detail
{
struct Table
{
    UInt32 entries[256];
};

constexpr Table MakeTable()
{
    Table table{};
    for (UInt32 i = 0; i < 256; ++i)
    {
        // Entry i is what remains of byte i after eight single-bit steps, lowest bit first.
        UInt32 value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table.entries[i] = value;
    }
    return table;
}

constexpr Table kTable = MakeTable();
}

UInt32 CRC32Update(UInt32 crc, const void* bytes, size_t length)
{
    const UInt8* data = static_cast<const UInt8*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = CRC32Detail::kTable.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

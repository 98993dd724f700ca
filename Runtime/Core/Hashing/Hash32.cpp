/*
 * Two hashes built on wrapping 32-bit arithmetic: one reads a string up to its terminator, the
 * other a counted byte range in 4-byte words.
 */
#include "Runtime/Core/Hashing/Hash32.h"

UInt32 ComputeStringHashFNV(const char* text)
{
    UInt32 h = 2166136261u;
    for (const char* c = text; *c != 0; ++c)
        h = (h ^ UInt32(SInt32(SInt8(*c)))) * 16777619u;
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

namespace Hash32Detail
{
const UInt32 kMurmurMultiplier = 0x5BD1E995u;
const int kMurmurShift = 24;

inline void MurmurMix(UInt32& h, UInt32 k)
{
    k *= kMurmurMultiplier;
    k ^= k >> kMurmurShift;
    k *= kMurmurMultiplier;
    h *= kMurmurMultiplier;
    h ^= k;
}
}

UInt32 MurmurHash2A(const void* bytes, size_t length, UInt32 seed)
{
    const UInt8* data = static_cast<const UInt8*>(bytes);
    UInt32 h = seed;
    size_t remaining = length;
    while (remaining >= 4)
    {
        // Assembled from single bytes, so the result depends on neither the alignment of the data
        // nor the byte order of the machine.
        UInt32 k = UInt32(data[0]) | (UInt32(data[1]) << 8) | (UInt32(data[2]) << 16) | (UInt32(data[3]) << 24);
        Hash32Detail::MurmurMix(h, k);
        data += 4;
        remaining -= 4;
    }

    UInt32 tail = 0;
    // Falls through from the highest leftover byte down: bytes 1, 2, 3 give 0x030201.
    switch (remaining)
    {
        case 3: tail ^= UInt32(data[2]) << 16; [[fallthrough]];
        case 2: tail ^= UInt32(data[1]) << 8; [[fallthrough]];
        case 1: tail ^= data[0];
    }
    // Runs even with no bytes left over; skipping the zero tail would change the hashes of such
    // lengths.
    Hash32Detail::MurmurMix(h, tail);
    // The length enters as a 32-bit word, as the stored hashes were made with it.
    Hash32Detail::MurmurMix(h, UInt32(length));

    h ^= h >> 13;
    h *= Hash32Detail::kMurmurMultiplier;
    h ^= h >> 15;
    return h;
}

/*
 * Hashes a byte range to 128 bits, with the two seeds as starting state and the results written
 * over them. Inputs under 192 bytes go through Short, which keeps four words of state and takes 32
 * bytes per turn. Longer ones fill twelve words, pass each whole 96-byte block through Mix and
 * finish with End on a padded last block. The rotation tables, the order of the steps and the
 * number of passes all shape the result, so changing one changes the hashes.
 */
#include "Runtime/Core/Hashing/SpookyHash.h"

#include <cstring>

namespace SpookyHashDetail
{
const UInt64 kConstant = 0xDEADBEEFDEADBEEFull;
const size_t kStateWords = 12;
const size_t kBlockSize = kStateWords * 8; // bytes consumed per Mix on the long path
const size_t kShortLimit = 2 * kBlockSize; // inputs below this take the short path

inline UInt64 Rotate(UInt64 x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Words are read little-endian from possibly unaligned memory.
inline UInt64 Load64(const UInt8* p)
{
    UInt64 value;
    std::memcpy(&value, p, 8);
    return value;
}

inline UInt64 Load32(const UInt8* p)
{
    UInt32 value;
    std::memcpy(&value, p, 4);
    return value;
}

void Mix(const UInt8* data, UInt64* s)
{
    static const int kRotations[kStateWords] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    // Each step uses words the previous ones changed, so the order is fixed. Step 0 adds data word
    // 0 to s[0], xors s[10] into s[2] and s[0] into s[11], rotates s[0] by 11, then adds s[1] to
    // s[11].
    for (size_t i = 0; i < kStateWords; ++i)
    {
        s[i] += Load64(data + 8 * i);
        s[(i + 2) % kStateWords] ^= s[(i + 10) % kStateWords];
        s[(i + 11) % kStateWords] ^= s[i];
        s[i] = Rotate(s[i], kRotations[i]);
        s[(i + 11) % kStateWords] += s[(i + 1) % kStateWords];
    }
}

void EndPartial(UInt64* h)
{
    static const int kRotations[kStateWords] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    for (size_t i = 0; i < kStateWords; ++i)
    {
        // Step i works on h[i+1] (rotated), adding into h[i] and mixing into h[i+2], with h[11] first.
        size_t target = (i + 11) % kStateWords;
        // For i = 0 this gives h[11] += h[1], h[2] ^= h[11], and h[1] rotated by 44.
        size_t source = (i + 1) % kStateWords;
        h[target] += h[source];
        h[(i + 2) % kStateWords] ^= h[target];
        h[source] = Rotate(h[source], kRotations[i]);
    }
}

void End(const UInt8* data, UInt64* h)
{
    // The last block is only added in; the three passes that follow do the mixing.
    for (size_t i = 0; i < kStateWords; ++i)
        h[i] += Load64(data + 8 * i);
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

void ShortMix(UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3)
{
    static const int kRotations[12] = {50, 52, 30, 41, 54, 48, 38, 37, 62, 34, 5, 36};
    // Pointers to the caller's variables let the index rotate their roles while the changes land
    // in place.
    UInt64* h[4] = {&h0, &h1, &h2, &h3};
    for (int i = 0; i < 12; ++i)
    {
        // Step 0 rotates h2 by 50, adds h3 to it and xors the sum into h0.
        UInt64& rotated = *h[(i + 2) % 4];
        rotated = Rotate(rotated, kRotations[i]);
        rotated += *h[(i + 3) % 4];
        *h[i % 4] ^= rotated;
    }
}

void ShortEnd(UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3)
{
    static const int kRotations[11] = {15, 52, 26, 51, 28, 9, 47, 54, 32, 25, 63};
    UInt64* h[4] = {&h0, &h1, &h2, &h3};
    for (int i = 0; i < 11; ++i)
    {
        // Step 0 xors h2 into h3, rotates h2 by 15 and adds it to h3.
        UInt64& mixed = *h[(i + 3) % 4];
        UInt64& rotated = *h[(i + 2) % 4];
        mixed ^= rotated;
        rotated = Rotate(rotated, kRotations[i]);
        mixed += rotated;
    }
}

void Short(const UInt8* p, size_t length, UInt64* hash1, UInt64* hash2)
{
    size_t remainder = length % 32;
    UInt64 a = *hash1;
    UInt64 b = *hash2;
    UInt64 c = kConstant;
    UInt64 d = kConstant;

    // Shorter inputs go straight to the switch. A length of 50 takes one 32-byte turn, then the
    // 16-byte step below, and leaves 2 bytes for the switch.
    if (length > 15)
    {
        const UInt8* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The length takes the top byte of d. It is below 192 here, so it fits, and the leftover bytes
    // added below reach bit 55 at most.
    d += UInt64(length) << 56;
    switch (remainder)
    {
        case 15: d += UInt64(p[14]) << 48; [[fallthrough]];
        case 14: d += UInt64(p[13]) << 40; [[fallthrough]];
        case 13: d += UInt64(p[12]) << 32; [[fallthrough]];
        case 12:
            // Bytes 8 to 11 go to d and bytes 0 to 7 to c; the cases above have already added
            // bytes 12 to 14.
            d += Load32(p + 8);
            c += Load64(p);
            break;
        case 11: d += UInt64(p[10]) << 16; [[fallthrough]];
        case 10: d += UInt64(p[9]) << 8; [[fallthrough]];
        case 9: d += UInt64(p[8]); [[fallthrough]];
        case 8: c += Load64(p); break;
        case 7: c += UInt64(p[6]) << 48; [[fallthrough]];
        case 6: c += UInt64(p[5]) << 40; [[fallthrough]];
        case 5: c += UInt64(p[4]) << 32; [[fallthrough]];
        case 4: c += Load32(p); break;
        case 3: c += UInt64(p[2]) << 16; [[fallthrough]];
        case 2: c += UInt64(p[1]) << 8; [[fallthrough]];
        case 1: c += UInt64(p[0]); break;
        // Reached by empty input and by lengths that are multiples of 16.
        case 0: c += kConstant; d += kConstant;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}
}

void SpookyHash::Hash128(const void* message, size_t length, UInt64* hash1, UInt64* hash2)
{
    using namespace SpookyHashDetail;
    const UInt8* p = static_cast<const UInt8*>(message);
    if (length < kShortLimit)
    {
        Short(p, length, hash1, hash2);
        return;
    }

    UInt64 h[kStateWords];
    // The seeds repeat through the state: words 0, 3, 6 and 9 get the first, words 1, 4, 7 and 10
    // the second, the others the constant.
    for (size_t i = 0; i < kStateWords; i += 3)
    {
        h[i] = *hash1;
        h[i + 1] = *hash2;
        h[i + 2] = kConstant;
    }

    // For 300 bytes this is three blocks, 288 bytes, which leaves 12 for the last one.
    const UInt8* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);

    // The last partial block is padded with zeros and carries its length in its last byte.
    size_t remainder = length - size_t(end - static_cast<const UInt8*>(message));
    // At most 95 bytes remain, so the final byte is free for the count, and a length that divides
    // evenly still gets a block of zeros.
    UInt8 last[kBlockSize] = {};
    std::memcpy(last, end, remainder);
    last[kBlockSize - 1] = UInt8(remainder);
    End(last, h);

    *hash1 = h[0];
    *hash2 = h[1];
}

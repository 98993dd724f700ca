/*
 * Computes the SHA-1 digest of a buffer that is entirely in memory. Whole 64-byte blocks are
 * hashed straight from the input; the rest is copied to a local buffer that adds the padding and
 * the length. Both go through Sha1Block, which updates the five state words in place, so blocks
 * must arrive in input order.
 */
#include "Runtime/Core/Hashing/SHA1.h"

#include <cstring>

namespace Sha1Detail
{
UInt32 RotateLeft(UInt32 value, int bits)
{
    // Valid for 1 to 31 bits only, since shifting a 32-bit value by 32 is undefined.
    return (value << bits) | (value >> (32 - bits));
}

void Sha1Block(UInt32 state[5], const UInt8* block)
{
    UInt32 w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = UInt32(block[i * 4]) << 24 | UInt32(block[i * 4 + 1]) << 16 | UInt32(block[i * 4 + 2]) << 8 |
               UInt32(block[i * 4 + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    UInt32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        UInt32 f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const UInt32 temp = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // Added to the old state rather than replacing it, which chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace Sha1Detail

std::string Sha1HexDigest(const void* bytes, size_t length)
{
    using Sha1Detail::Sha1Block;
    UInt32 state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const UInt8* data = static_cast<const UInt8*>(bytes);
    size_t at = 0;
    for (; at + 64 <= length; at += 64)
        Sha1Block(state, data + at);
    UInt8 tail[128] = {};
    const size_t rest = length - at;
    // Empty input may come with a null pointer, which must not reach memcpy.
    if (rest > 0)
        std::memcpy(tail, data + at, rest);
    tail[rest] = 0x80;
    // The 9 bytes are the 0x80 marker and the 64-bit length: a rest of 55 still fits one block, 56
    // needs two.
    const size_t tailSize = rest + 9 <= 64 ? 64 : 128;
    const UInt64 bits = UInt64(length) * 8;
    // Stored big-endian: a length of 3 is 24 bits, so the last byte is 0x18.
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = UInt8(bits >> (8 * i));
    for (size_t block = 0; block < tailSize; block += 64)
        Sha1Block(state, tail + block);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(40);
    for (UInt32 word : state)
    {
        for (int shift = 28; shift >= 0; shift -= 4)
            hex += kDigits[(word >> shift) & 0xF];
    }
    return hex;
}

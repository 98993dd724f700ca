#pragma once
// A 128-bit hash (class and script hashes, type hashes, baked-data keys) as 16 bytes. It orders as
// two unsigned 64-bit words read little-endian, bytes 0-7 first, then bytes 8-15; the all-zero
// hash means "none".

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstring>

struct Hash128
{
    UInt8 bytes[16] = {};

    // Word 0 is bytes 0-7, word 1 bytes 8-15, each little-endian.
    UInt64 GetWord(int index) const
    {
        UInt64 word = 0;
        for (int i = 7; i >= 0; --i)
            word = (word << 8) | bytes[index * 8 + i];
        return word;
    }

    bool IsZero() const
    {
        for (UInt8 byte : bytes)
        {
            if (byte != 0)
                return false;
        }
        return true;
    }

    friend bool operator==(const Hash128& a, const Hash128& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        const UInt64 a0 = a.GetWord(0), b0 = b.GetWord(0);
        return a0 != b0 ? a0 < b0 : a.GetWord(1) < b.GetWord(1);
    }
};

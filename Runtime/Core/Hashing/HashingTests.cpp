#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Core/Hashing/SpookyHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(CRC32, StandardCheckValueAndIncrementalUpdates)
{
    const char* text = "123456789";
    EXPECT_EQ(0xCBF43926u, CRC32End(CRC32Update(CRC32Begin(), text, 9)));
    EXPECT_EQ(0u, CRC32End(CRC32Update(CRC32Begin(), text, 0)));

    UInt32 crc = CRC32Begin();
    crc = CRC32Update(crc, text, 4);
    crc = CRC32Update(crc, text + 4, 5);
    EXPECT_EQ(0xCBF43926u, CRC32End(crc));
}

TEST(Hash32, KnownValues)
{
    // Reference values computed independently of this implementation.
    struct Case
    {
        const char* text;
        UInt32 fnv;
    };
    const Case fnvCases[] = {
        {"", 0x5902879Eu}, // the mix of the start value alone
        {"Horizontal", 0xF9FFCCC3u},
        {"\xC3\xA9t\xC3\xA9", 0xE8E3898Fu}, // bytes of 0x80 and above are sign-extended
    };
    for (const Case& c : fnvCases)
        EXPECT_EQ(c.fnv, ComputeStringHashFNV(c.text)) << c.text;

    struct MurmurCase
    {
        const char* text;
        UInt32 seed;
        UInt32 hash;
    };
    const MurmurCase murmurCases[] = {
        {"", 0, 0u},
        {"", 1, 0xEE23D1B5u}, // an empty input still mixes a zero tail and the length
        {"abcd", 0, 0x5C193C47u},
        {"_MainTex", 0, 0x13B51C76u},
        {"abcdefg", 0x9747B28Cu, 0xC046415Au},
    };
    for (const MurmurCase& c : murmurCases)
        EXPECT_EQ(c.hash, MurmurHash2A(c.text, std::strlen(c.text), c.seed)) << c.text;
}

TEST(SpookyHash, MatchesReferenceOnShortAndLongPaths)
{
    std::vector<UInt8> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = UInt8(i);

    struct Case
    {
        const void* data;
        size_t length;
        UInt64 seed1, seed2;
        UInt64 hash1, hash2;
    };
    // Reference values of SpookyHash V2; 191 bytes is the last short input, 192 the first long one.
    const Case cases[] = {
        {"", 0, 0, 0, 0x232706FC6BF50919ull, 0x8B72EE65B4E851C7ull},
        {"hello", 5, 0, 0, 0x3768826AD382E6CAull, 0x5C941ED1C71AE043ull},
        {bytes.data(), 191, 1, 2, 0x98CE42BC92692A5Eull, 0x712F7E174CFEF5C9ull},
        {bytes.data(), 192, 1, 2, 0x7D454F3FDD6B7B22ull, 0x99A8552CC6795FEDull},
        {bytes.data(), 300, 1, 2, 0x80F5878176AAC3A8ull, 0xABB4A065C8212997ull},
    };
    for (const Case& c : cases)
    {
        UInt64 h1 = c.seed1, h2 = c.seed2;
        SpookyHash::Hash128(c.data, c.length, &h1, &h2);
        EXPECT_EQ(c.hash1, h1) << c.length;
        EXPECT_EQ(c.hash2, h2) << c.length;
    }
}

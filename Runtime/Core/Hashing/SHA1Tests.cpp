/*
 * Compares Sha1HexDigest with known digests for inputs that take different padding paths.
 */
#include "Runtime/Core/Hashing/SHA1.h"

#include <gtest/gtest.h>

#include <string>

TEST(Sha1HexDigest, GivesTheStandardDigests)
{
    // The 56-byte text needs two tail blocks; the inputs of 64 and 1000000 bytes divide evenly, so
    // their tail holds padding alone.
    const struct
    {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {std::string(64, 'x'), "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.digest, Sha1HexDigest(c.input.data(), c.input.size())) << c.input.size();
}

/*
 * Pins down the wire layout of BitStream and its refusals by comparing written bytes with literal
 * values, then reading them back. Each test builds its own stream, and the string cases feed
 * hand-made damaged bytes to DecodeString.
 */
#include "Platform/RakNet/BitStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using RakNet::BitStream;

std::vector<unsigned char> Bytes(const BitStream& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}

TEST(BitStream, NumbersTravelBigEndianAndFieldsAreNotByteAligned)
{
    BitStream stream;
    stream.Write(true);
    stream.Write(static_cast<int32_t>(0x01020304));
    stream.Write(1.0F); // 0x3F800000
    EXPECT_EQ(65u, stream.GetNumberOfBitsUsed());
    // 1 | 00000001 00000010 00000011 00000100 | 00111111 10000000 0... shifted by one bit.
    EXPECT_EQ((std::vector<unsigned char>{0x80, 0x81, 0x01, 0x82, 0x1F, 0xC0, 0x00, 0x00, 0x00}), Bytes(stream));

    // The reader gets 9 whole bytes, 72 bits, for the 65 written, so seven padding bits stay
    // unread after the three values.
    BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    bool flag = false;
    int32_t number = 0;
    float real = 0;
    ASSERT_TRUE(reader.Read(flag) && reader.Read(number) && reader.Read(real));
    EXPECT_TRUE(flag);
    EXPECT_EQ(0x01020304, number);
    EXPECT_EQ(1.0F, real);
}

TEST(BitStream, RightAlignedFieldsTakeTheLowByteFirstThenTheHighBits)
{
    BitStream stream;
    const uint16_t id = 0x3ABC; // 14 bits: low byte 0xBC, then the high six bits 111010
    stream.WriteBits(reinterpret_cast<const unsigned char*>(&id), 14, true);
    EXPECT_EQ((std::vector<unsigned char>{0xBC, 0xE8}), Bytes(stream));
    uint16_t back = 0;
    ASSERT_TRUE(stream.ReadBits(reinterpret_cast<unsigned char*>(&back), 14, true));
    EXPECT_EQ(id, back);
}

TEST(BitStream, AReadThatDoesNotFitFailsAndMovesNothing)
{
    const unsigned char data[3] = {1, 2, 3};
    BitStream stream(data, sizeof(data));
    int32_t number = 7;
    // An int32 needs 32 bits and only 24 are there; number keeps its 7, and the 16-bit read below
    // still starts at the first byte.
    EXPECT_FALSE(stream.Read(number));
    EXPECT_EQ(7, number);
    EXPECT_EQ(24u, stream.GetNumberOfUnreadBits());
    uint16_t half = 0;
    EXPECT_TRUE(stream.Read(half));
    EXPECT_EQ(0x0102, half);
}

TEST(BitStream, StringsAreBoundedByTheLimitAndByTheBitsThatRemain)
{
    BitStream stream;
    RakNet::EncodeString("hello", 4096, stream);
    std::string text;
    ASSERT_TRUE(RakNet::DecodeString(text, 4096, stream));
    EXPECT_EQ("hello", text);

    // The third case carries all its bytes and fails on the limit alone: length 3 is not below
    // limit 3.
    struct Case
    {
        std::vector<unsigned char> bytes;
        size_t limit;
    } cases[] = {
        {{0xFF, 0xFF, 'a'}, 0},      // a length far past the bytes
        {{0x00, 0x05, 'a', 'b'}, 0}, // two of five bytes
        {{0x00, 0x03, 'a', 'b', 'c'}, 3},
        {{0x00}, 0},
    };
    for (const Case& c : cases)
    {
        BitStream damaged(c.bytes.data(), c.bytes.size());
        // The preset text shows that a refused string leaves the caller's value untouched.
        std::string out = "kept";
        EXPECT_FALSE(RakNet::DecodeString(out, c.limit, damaged));
        EXPECT_EQ("kept", out);
    }
}
} // namespace

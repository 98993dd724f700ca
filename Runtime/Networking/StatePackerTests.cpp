/*
 * Checks the bit packer from both ends: the exact bits and state bytes a writer produces, and the
 * values, state and Ok() flag a reader ends up with. Delta cases start from a hand-built or empty
 * previous state, plain cases use the stream alone, and the damaged cases feed streams that end
 * too early. A packer only refers to its stream and state vectors, so each test declares those
 * first and they outlive it.
 */
#include "Runtime/Networking/StatePacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using RakNet::BitStream;

std::vector<unsigned char> PackedBytes(const BitStream& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}

// Builds the slot as the packer stores it: a plain memory copy in the machine's own byte order,
// whatever order the stream uses.
std::vector<UInt8> StateOfInt(SInt32 value)
{
    std::vector<UInt8> state(4);
    std::memcpy(state.data(), &value, 4);
    return state;
}

TEST(StatePacker, DeltaIntCostsOneBitUnchangedAnd33Changed)
{
    const std::vector<UInt8> previous = StateOfInt(42);
    for (SInt32 value : {42, 43})
    {
        BitStream stream;
        std::vector<UInt8> next;
        StatePacker packer(stream, &next, previous.data(), 4, false);
        packer.SerializeInt(value);
        // 42 against 42 writes a single 0 bit; 43 writes a 1 bit and the 32 bits of the value.
        EXPECT_EQ(value == 42 ? 1u : 33u, stream.GetNumberOfBitsUsed());
        EXPECT_EQ(value != 42, packer.HasChanged());
        EXPECT_EQ(StateOfInt(value), next);
    }
}

TEST(StatePacker, AFloatMovedByExactlyItsThresholdIsUnchangedAndKeepsTheSentValue)
{
    std::vector<UInt8> previous(4);
    const float sent = 0.5F;
    std::memcpy(previous.data(), &sent, 4);
    BitStream stream;
    std::vector<UInt8> next;
    StatePacker packer(stream, &next, previous.data(), 4, false);
    float value = 0.75F;
    // 0.5, 0.75 and 0.25 are exact in binary, so the difference equals the threshold without
    // rounding and the <= comparison takes the unchanged path.
    packer.SerializeFloat(value, 0.25F);
    EXPECT_EQ(1u, stream.GetNumberOfBitsUsed());
    EXPECT_EQ(0u, stream.GetData()[0]);
    EXPECT_FALSE(packer.HasChanged());
    // The slot holds 0.5, not 0.75: a following 0.875 would differ from it by 0.375 and be sent.
    EXPECT_EQ(previous, next);
}

TEST(StatePacker, AgainstAnEmptyStateZerosCostZeroBitsAndBoolsTheirValue)
{
    BitStream stream;
    std::vector<UInt8> next;
    StatePacker packer(stream, &next, nullptr, 0, false);
    SInt32 i = 0;
    float f = 0;
    bool on = true;
    char c = 0;
    SInt16 s = 0;
    NetworkViewID id;
    std::string text;
    packer.SerializeInt(i);
    packer.SerializeFloat(f, 0);
    packer.SerializeBool(on);
    packer.SerializeChar(c);
    packer.SerializeShort(s);
    packer.SerializeViewID(id);
    packer.SerializeString(text);
    // Seven values, one bit each; only the bool's is 1.
    EXPECT_EQ(7u, stream.GetNumberOfBitsUsed());
    // Bits fill a byte from the top: 0, 0, 1 for int, float and bool, four 0s for the rest and one
    // bit of padding make 0010 0000.
    EXPECT_EQ((std::vector<unsigned char>{0x20}), PackedBytes(stream));
    EXPECT_TRUE(packer.HasChanged()); // the bool changed from 0
    EXPECT_EQ(4u + 4 + 1 + 1 + 2 + 12 + 4, next.size());
}

TEST(StatePacker, GoldenPlainBytes)
{
    BitStream stream;
    StatePacker packer(stream, false);
    SInt32 i = 0x01020304;
    float f = -2.0F; // 0xC0000000
    packer.SerializeInt(i);
    packer.SerializeFloat(f, 0);
    // The plain form has no change bits, so the eight bytes are the two values alone, highest byte
    // first.
    EXPECT_EQ((std::vector<unsigned char>{0x01, 0x02, 0x03, 0x04, 0xC0, 0x00, 0x00, 0x00}), PackedBytes(stream));
    EXPECT_TRUE(packer.HasChanged());
}

TEST(StatePacker, DeltaRoundTripRebuildsTheStateOnTheReader)
{
    BitStream stream;
    std::vector<UInt8> sent;
    SInt32 i = 7;
    float position[3] = {1, 2, 3};
    std::string name = "tank";
    NetworkViewID id = NetworkViewID::Allocated(60);
    bool on = true;
    {
        // The block ends the writer before sent is compared, because its destructor brings the
        // state to its final size.
        StatePacker writer(stream, &sent, nullptr, 0, false);
        writer.SerializeInt(i);
        writer.SerializeVector3(position, 0.00001F);
        writer.SerializeString(name);
        writer.SerializeViewID(id);
        writer.SerializeBool(on);
    }
    std::vector<UInt8> received;
    SInt32 i2 = 0;
    float position2[3] = {};
    std::string name2;
    NetworkViewID id2;
    bool on2 = false;
    // Reading starts at the first bit, since a BitStream keeps separate read and write positions.
    // The calls must repeat the writer's order, because nothing on the stream tells which value
    // comes next.
    StatePacker reader(stream, &received, nullptr, 0, true);
    reader.SerializeInt(i2);
    reader.SerializeVector3(position2, 0.00001F);
    reader.SerializeString(name2);
    reader.SerializeViewID(id2);
    reader.SerializeBool(on2);
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(7, i2);
    EXPECT_EQ(3.0F, position2[2]);
    EXPECT_EQ("tank", name2);
    EXPECT_EQ(id, id2);
    EXPECT_TRUE(on2);
    // Equal states on both sides are what lets a following delta be decoded against this one.
    EXPECT_EQ(sent, received);
}

TEST(StatePacker, AnExhaustedDeltaReaderKeepsThePreviousValuesAndClearsOk)
{
    const std::vector<UInt8> previous = StateOfInt(99);
    BitStream empty;
    std::vector<UInt8> next(previous.size(), 0);
    StatePacker reader(empty, &next, previous.data(), 4, true);
    SInt32 value = 5;
    reader.SerializeInt(value);
    // Not even the change bit can be read, so the previous state's 99 replaces the caller's 5.
    EXPECT_EQ(99, value);
    EXPECT_FALSE(reader.Ok());

    // A changed bit with the value cut short.
    const unsigned char cut[2] = {0x80, 0x01};
    // The first bit of 0x80 says changed, which leaves 15 bits where the int needs 32.
    BitStream stream(cut, sizeof(cut));
    StatePacker second(stream, &next, previous.data(), 4, true);
    second.SerializeInt(value);
    EXPECT_EQ(99, value);
    EXPECT_FALSE(second.Ok());
}

TEST(StatePacker, EachDamagedReadAloneClearsOkAndKeepsTheValue)
{
    // A string length of 65535 with nothing behind it, and a stream one bit short of everything.
    const unsigned char longString[2] = {0xFF, 0xFF};
    const unsigned char oneBit[1] = {0x80};
    struct Case
    {
        const char* what;
        bool delta;
        const unsigned char* bytes;
        size_t size;
        // How many bits reach the stream; 0 leaves it empty, so that even a one-bit bool cannot be
        // read.
        size_t bits;
        std::function<bool(StatePacker&)> read; // true when the value was kept
    };
    const Case cases[] = {
        {"plain string", false, longString, 2, 16,
         [](StatePacker& packer) {
             std::string text = "kept";
             packer.SerializeString(text);
             return text == "kept";
         }},
        {"delta string", true, longString, 2, 16,
         [](StatePacker& packer) {
             std::string text = "kept";
             packer.SerializeString(text);
             return text.empty(); // the previous state's, which is empty
         }},
        {"plain int", false, oneBit, 1, 1,
         [](StatePacker& packer) {
             SInt32 value = 3;
             packer.SerializeInt(value);
             return value == 3;
         }},
        {"plain view ID", false, oneBit, 1, 1,
         [](StatePacker& packer) {
             NetworkViewID id = NetworkViewID::Scene(4);
             packer.SerializeViewID(id);
             return id == NetworkViewID::Scene(4);
         }},
        {"plain bool", false, oneBit, 1, 0,
         [](StatePacker& packer) {
             bool value = true;
             packer.SerializeBool(value);
             return value;
         }},
        {"plain bytes", false, oneBit, 1, 1,
         [](StatePacker& packer) {
             UInt8 bytes[2] = {7, 7};
             SInt32 length = 2;
             packer.SerializeBytes(bytes, length);
             return bytes[0] == 7;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BitStream stream;
        // With right alignment off, bits are taken from the top of the byte: one bit of 0x80 is a
        // 1, not a 0.
        stream.WriteBits(c.bytes, c.bits, false);
        std::vector<UInt8> next;
        StatePacker delta(stream, &next, nullptr, 0, true);
        StatePacker plain(stream, true);
        // Both packers share the stream's read position, so just the chosen one may read. They are
        // built anew for each case because a cleared Ok() would carry over.
        StatePacker& reader = c.delta ? delta : plain;
        EXPECT_TRUE(c.read(reader));
        EXPECT_FALSE(reader.Ok());
    }
}
} // namespace

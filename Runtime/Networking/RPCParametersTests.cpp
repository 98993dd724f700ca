#include "Runtime/Networking/RPCParameters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using RakNet::BitStream;
using Kind = RPCParameterKind;

BitStream Reading(const BitStream& written)
{
    return BitStream(written.GetData(), written.GetNumberOfBytesUsed());
}

TEST(RPCParameters, EachTypeCodeClassifiesByItsTable)
{
    struct Case
    {
        int code;
        const char* name;
        int elementCode;
        const char* elementName;
        Kind kind;
        Kind element;
    };
    const Case cases[] = {
        {2, "System.Boolean", 0, "", Kind::kBool, Kind::kUnsupported},
        {8, "System.Int32", 0, "", Kind::kInt, Kind::kUnsupported},
        {12, "System.Single", 0, "", Kind::kFloat, Kind::kUnsupported},
        {14, "System.String", 0, "", Kind::kString, Kind::kUnsupported},
        {17, "OrvexEngine.NetworkPlayer", 0, "", Kind::kPlayer, Kind::kUnsupported},
        {17, "OrvexEngine.NetworkViewID", 0, "", Kind::kViewID, Kind::kUnsupported},
        {17, "OrvexEngine.Vector3", 0, "", Kind::kVector3, Kind::kUnsupported},
        {17, "OrvexEngine.Quaternion", 0, "", Kind::kQuaternion, Kind::kUnsupported},
        {17, "OrvexEngine.NetworkMessageInfo", 0, "", Kind::kMessageInfo, Kind::kUnsupported},
        {17, "OrvexEngine.Color", 0, "", Kind::kUnsupported, Kind::kUnsupported},
        {13, "System.Double", 0, "", Kind::kUnsupported, Kind::kUnsupported},
        {29, "System.Byte[]", 5, "System.Byte", Kind::kArray, Kind::kByte},
        {29, "System.Int32[]", 8, "System.Int32", Kind::kArray, Kind::kInt},
        {29, "OrvexEngine.Quaternion[]", 17, "OrvexEngine.Quaternion", Kind::kArray, Kind::kQuaternion},
        // Raw bytes cannot be object references.
        {29, "System.String[]", 14, "System.String", Kind::kUnsupported, Kind::kUnsupported},
        {29, "OrvexEngine.NetworkMessageInfo[]", 17, "OrvexEngine.NetworkMessageInfo", Kind::kUnsupported,
         Kind::kUnsupported},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RPCParameterType type = ClassifyRPCParameter(c.code, c.name, c.elementCode, c.elementName);
        EXPECT_EQ(c.kind, type.kind);
        EXPECT_EQ(c.element, type.element);
    }
}

TEST(RPCParameters, ValuesDecodeInDeclarationOrderAndTheMessageInfoTakesNoBits)
{
    BitStream written;
    written.WriteBool(true);
    written.Write(static_cast<SInt32>(-7));
    written.Write(2.5F);
    RakNet::EncodeString("hello", 4096, written);
    written.Write(static_cast<SInt32>(3)); // player
    NetworkViewID::Allocated(120).Write(written);
    for (float v : {1.0F, 2.0F, 3.0F})
        written.Write(v);
    for (float v : {0.0F, 0.0F, 0.0F, 1.0F})
        written.Write(v);
    written.Write(static_cast<SInt32>(2));
    const SInt32 elements[2] = {10, 20};
    written.WriteBytes(elements, sizeof(elements));

    const std::vector<RPCParameterType> signature{{Kind::kMessageInfo},
                                                  {Kind::kBool},
                                                  {Kind::kInt},
                                                  {Kind::kFloat},
                                                  {Kind::kString},
                                                  {Kind::kPlayer},
                                                  {Kind::kMessageInfo},
                                                  {Kind::kViewID},
                                                  {Kind::kVector3},
                                                  {Kind::kQuaternion},
                                                  {Kind::kArray, Kind::kInt},
                                                  {Kind::kMessageInfo}};
    BitStream stream = Reading(written);
    StatePacker packer(stream, true);
    std::vector<RPCArgument> arguments;
    ASSERT_TRUE(DecodeRPCArguments(signature, packer, arguments));
    EXPECT_TRUE(packer.Ok());
    EXPECT_TRUE(arguments[1].boolean);
    EXPECT_EQ(-7, arguments[2].integer);
    EXPECT_EQ(2.5F, arguments[3].floats[0]);
    EXPECT_EQ("hello", arguments[4].text);
    EXPECT_FALSE(arguments[4].nullText);
    EXPECT_EQ(3, arguments[5].integer);
    EXPECT_EQ(NetworkViewID::Allocated(120), arguments[7].viewID);
    EXPECT_EQ(3.0F, arguments[8].floats[2]);
    EXPECT_EQ(1.0F, arguments[9].floats[3]);
    ASSERT_EQ(2, arguments[10].count);
    SInt32 decoded[2];
    std::memcpy(decoded, arguments[10].bytes.data(), sizeof(decoded));
    EXPECT_EQ(20, decoded[1]);
    EXPECT_EQ(0u, stream.GetNumberOfUnreadBits() / 8);
}

TEST(RPCParameters, ShortPayloadsAndUnboundedCountsAreRefused)
{
    // An int parameter with 16 bits left: the packer's ok flag clears.
    {
        BitStream written;
        written.Write(static_cast<UInt16>(1));
        BitStream stream = Reading(written);
        StatePacker packer(stream, true);
        std::vector<RPCArgument> arguments;
        DecodeRPCArguments({{Kind::kInt}}, packer, arguments);
        EXPECT_FALSE(packer.Ok());
    }
    // Counts past the payload, and below zero, do not match and allocate nothing.
    for (SInt32 count : {0x7FFFFFFF, 3, -1})
    {
        SCOPED_TRACE(count);
        BitStream written;
        written.Write(count);
        written.Write(static_cast<SInt32>(1));
        written.Write(static_cast<SInt32>(2)); // two ints of payload: three do not fit
        BitStream stream = Reading(written);
        StatePacker packer(stream, true);
        std::vector<RPCArgument> arguments;
        EXPECT_FALSE(DecodeRPCArguments({{Kind::kArray, Kind::kInt}, {Kind::kBool}}, packer, arguments));
        EXPECT_TRUE(arguments[0].bytes.empty());
    }
    // A damaged string decodes as null but still matches; an unsupported type does not match.
    {
        BitStream written;
        written.Write(static_cast<UInt16>(5000));
        BitStream stream = Reading(written);
        StatePacker packer(stream, true);
        std::vector<RPCArgument> arguments;
        EXPECT_TRUE(DecodeRPCArguments({{Kind::kString}}, packer, arguments));
        EXPECT_TRUE(arguments[0].nullText);
        EXPECT_FALSE(DecodeRPCArguments({{Kind::kUnsupported}}, packer, arguments));
    }
}
} // namespace

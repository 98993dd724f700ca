/*
 * Checks the exact values that the version, GUID, hexadecimal and file time helpers give for known
 * inputs. The expected texts and packed numbers are written out as literals, so a change of digit
 * order or bit layout shows up as a failure here. Generated GUIDs have no fixed value, so they are
 * checked for their marker bits and for being distinct.
 */
#include "Runtime/Core/Utilities/DateTime.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/HexString.h"
#include "Runtime/Core/Utilities/VersionString.h"

#include <gtest/gtest.h>

#include <set>

TEST(VersionString, PacksDigitsReleaseTypeAndBuild)
{
    struct Case
    {
        const char* text;
        UInt32 packed;
    };
    const Case cases[] = {
        {"5.3.4p5", 0x0534A005u},    {"10.2.1f3", 0x10218003u}, {"5", 0x05008000u},       {"", 0u},
        {"5.3", 0x05308000u},                                   // no patch, no letter: code of "r"
        {"5.3.4p12", 0x0534A012u},   {"19.1.0b7", 0x19106007u}, // a two-digit major ending in 9
        {"5.6.0A1", 0x05604001u},                               // letters of either case
        {"5.6.0d2", 0x05602002u},    {"5.6.0r4", 0x05608004u},  {"5.6.0c4", 0x05600004u}, // unknown letters give 0
        {"5.6.0f1234", 0x05608123u},                                                      // at most three build digits
        {"5.", 0x05008000u}, // a '.' at the very end gives 0
    };
    // The text is added to the failure message, because the packed number alone does not tell
    // which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, ParseVersionString(c.text)) << c.text;
}

TEST(GUID, TextWritesEachWordFromItsLowestNibble)
{
    EXPECT_EQ("00000000000000000000000000000000", GUIDToString(GUID()));
    EXPECT_EQ("10000000000000000000000000000000", GUIDToString(GUID(1, 0, 0, 0)));
    EXPECT_EQ("87654321000000000000000000000000", GUIDToString(GUID(0x12345678, 0, 0, 0)));
    // The highest nibble of the last word is the very last digit of the text.
    EXPECT_EQ("0000000000000000000000000000000f", GUIDToString(GUID(0, 0, 0, 0xF0000000u)));
    EXPECT_FALSE(GUID().IsValid());
}

TEST(GUID, GeneratedIdentifiersAreRandomVersion4)
{
    // The set orders GUIDs with operator<, so a repeated GUID, or an ordering that treats two
    // different ones as equal, would leave fewer than 64 entries.
    std::set<GUID> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID guid = GenerateGUID();
        EXPECT_TRUE(guid.IsValid());
        seen.insert(guid);
        const UInt8* bytes = reinterpret_cast<const UInt8*>(guid.data);
        // A version 4 UUID carries its version in the high nibble of byte 6 and the bits 10 at the
        // top of byte 8, so byte 8 may be anything from 0x80 to 0xBF.
        EXPECT_EQ(0x40, bytes[6] & 0xF0);
        EXPECT_EQ(0x80, bytes[8] & 0xC0);
    }
    EXPECT_EQ(64u, seen.size());
}

TEST(HexString, RoundTripsHighNibbleFirst)
{
    const UInt8 bytes[16] = {0x00, 0x01, 0xAB, 0xFF, 0x10, 0x20, 0x30, 0x40,
                             0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};
    EXPECT_EQ("0001abff102030405060708090a0b0c0", Bytes16ToHexString(bytes));
    EXPECT_EQ("01ab", BytesToHexString(bytes + 1, 2));

    UInt8 parsed[4] = {};
    // Mixed case on purpose: "aB" must read as 0xAB, just as "ab" would.
    HexStringToBytes("01aBFf10", 4, parsed);
    EXPECT_EQ(0x01, parsed[0]);
    EXPECT_EQ(0xAB, parsed[1]);
    EXPECT_EQ(0xFF, parsed[2]);
    EXPECT_EQ(0x10, parsed[3]);
}

TEST(DateTime, NegativeSecondsSetTheHighPart)
{
    DateTime before1970 = DateTime::FromSeconds(-5);
    EXPECT_EQ(0xFFFF, before1970.highSeconds);
    // The low part keeps the two's complement bits: -5 becomes 0xFFFFFFFB.
    EXPECT_EQ(UInt32(-5), before1970.lowSeconds);
    DateTime later = DateTime::FromSeconds(1700000000);
    EXPECT_EQ(0, later.highSeconds);
    EXPECT_EQ(1700000000u, later.lowSeconds);
    EXPECT_TRUE(DateTime().IsZero());
}

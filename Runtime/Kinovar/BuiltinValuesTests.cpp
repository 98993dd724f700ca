/*
 * Checks the built-in name table against zlib's CRC-32, an implementation separate from the one
 * that builds it, and checks that threads asking for the table together get the same one.
 */
#include "Runtime/Kinovar/BuiltinValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <zlib.h>

using namespace kinovar;

namespace
{
// Passing 0 starts a new checksum in zlib; the length leaves out the terminator, as the hashed ids
// do.
UInt32 ZlibCrc(const char* text)
{
    return UInt32(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}
} // namespace

TEST(BuiltinValues, IdsAreTheCrc32OfTheirNames)
{
    const BuiltinValueName* table = GetBuiltinValueTable();
    // Indices written out by hand, so a name inserted or moved in the table shows up here even
    // though its id would still match its text.
    const struct
    {
        UInt32 index;
        const char* name;
    } named[] = {{0, "T"},
                 {5, "C"},
                 {9, "Y"},
                 {43, "GravityWeight"},
                 {67, "LeftFoot.WeightT"},
                 {92, "PositionX"},
                 {95, "QuaternionX"},
                 {99, "ScaleX"},
                 {102, "DynamicCurve"}};
    for (const auto& entry : named)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_STREQ(entry.name, table[entry.index].name);
        EXPECT_EQ(ZlibCrc(entry.name), GetBuiltinValueId(entry.index));
    }
    // Covers the names not listed above; this checks ids against names, not positions.
    for (UInt32 i = 0; i < kBuiltinValueCount; ++i)
        EXPECT_EQ(ZlibCrc(table[i].name), table[i].id) << table[i].name;
    EXPECT_EQ(SInt32(ZlibCrc("PositionX")), StringToHash("PositionX"));
    EXPECT_EQ(SInt32(GetBuiltinValueId(kBuiltinPositionX)), StringToHash("PositionX"));
    EXPECT_EQ(0, StringToHash(nullptr));
    EXPECT_EQ(0, StringToHash(""));
    // Ids above 2^31 come back negative as signed ids, bit for bit.
    EXPECT_EQ(SInt32(0xCBF43926u), StringToHash("123456789"));
}

TEST(BuiltinValues, ConcurrentFirstCallsShareOneTable)
{
    // Each thread writes its own slot, and the slots are read after the joins, so no lock is
    // needed.
    const BuiltinValueName* seen[4] = {};
    UInt32 lastIds[4] = {};
    std::thread threads[4];
    // The index is captured by value because the loop goes on changing i while the threads run.
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] {
            seen[i] = GetBuiltinValueTable();
            // Reads the last record, which the constructor fills last, so a table handed out too
            // early would show.
            lastIds[i] = seen[i][kBuiltinDynamicCurve].id;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(seen[0], seen[i]);
        EXPECT_EQ(ZlibCrc("DynamicCurve"), lastIds[i]);
    }
}

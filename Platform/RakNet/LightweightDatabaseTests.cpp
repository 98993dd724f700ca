#include "Platform/RakNet/LightweightDatabase.h"

#include <gtest/gtest.h>

namespace LightweightDatabaseTests
{
using namespace RakNet;

// A query reply of numeric columns whose rows carry no cell at all: 32 bits and a bit per column
// each on the wire, a whole row of cells each once read.
BitStream EmptyRowsReply(uint32_t columns, uint32_t rows)
{
    BitStream out;
    out.Write(columns);
    for (uint32_t i = 0; i < columns; ++i)
    {
        EncodeString("c" + std::to_string(i), kMaxDatabaseText, out);
        out.Write(static_cast<unsigned char>(kCellNumeric));
    }
    out.Write(rows);
    for (uint32_t row = 0; row < rows; ++row)
    {
        out.Write(row);
        for (uint32_t i = 0; i < columns; ++i)
            out.WriteBool(false);
    }
    return out;
}

TEST(DataTable, AReplyOfMoreCellsThanTheBoundIsRefusedAndOneWithinItIsRead)
{
    struct Case
    {
        uint32_t columns, rows;
        bool read;
    };
    const Case cases[] = {
        {13, 1000, true},                               // a full table of the master server's
        {64, uint32_t(kMaxTableCells / 64), true},      // just the bound
        {64, uint32_t(kMaxTableCells / 64) + 1, false}, // one row over
        {0, uint32_t(kMaxTableCells) + 1, false},       // rows without columns count one each
    };
    for (const Case& c : cases)
    {
        BitStream reply = EmptyRowsReply(c.columns, c.rows);
        DataTable table;
        EXPECT_EQ(c.read, table.Deserialize(reply)) << c.columns << " columns, " << c.rows << " rows";
        EXPECT_EQ(c.read ? c.rows : 0u, table.rows.size());
    }
}
} // namespace LightweightDatabaseTests

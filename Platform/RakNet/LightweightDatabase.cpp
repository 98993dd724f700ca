/*
 * Turns table requests into bit-packed messages for a peer, and converts cells and whole tables to
 * and from the same format. The client methods each start with WriteHeader, append their own
 * fields and hand the stream to Send. Cell values carry neither their type nor their emptiness, so
 * the surrounding code sends those first and the reader must know them before it calls
 * ReadDataCell. Field order is the whole contract, since nothing in the stream names a field.
 */
#include "Platform/RakNet/LightweightDatabase.h"

#include "Platform/RakNet/RakPeer.h"

#include <algorithm>

namespace RakNet
{
// Clearing first drops any text or bytes of an earlier type, so a cell holds one kind of value at
// a time.
void DataCell::SetNumber(double value)
{
    Clear();
    isEmpty = false;
    type = kCellNumeric;
    number = value;
}

void DataCell::SetText(const std::string& value)
{
    Clear();
    isEmpty = false;
    type = kCellString;
    text = value;
}

// The range must not lie in this cell's own bytes, because Clear releases them before the copy is
// made.
void DataCell::SetBinary(const void* data, size_t size)
{
    Clear();
    isEmpty = false;
    type = kCellBinary;
    bytes.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
}

// Type is compared even for empty cells, so an empty numeric cell differs from an empty string
// cell. Only the member that the type selects is compared after that.
bool DataCell::operator==(const DataCell& other) const
{
    if (isEmpty != other.isEmpty || type != other.type)
        return false;
    if (isEmpty)
        return true;
    switch (type)
    {
        case kCellNumeric: return number == other.number;
        case kCellString: return text == other.text;
        default: return bytes == other.bytes;
    }
}

// An empty cell still writes its type's default value, such as 0.0 for a numeric one; Serialize
// avoids this by sending a presence bit and skipping the call.
void WriteDataCell(const DataCell& cell, BitStream& out)
{
    switch (cell.type)
    {
        case kCellNumeric: out.Write(cell.number); break;
        case kCellString: EncodeString(cell.text, kMaxDatabaseText, out); break;
        default:
            out.Write(static_cast<uint32_t>(cell.bytes.size()));
            out.WriteBytes(cell.bytes.data(), cell.bytes.size());
            break;
    }
}

// The cell is cleared before anything is read, so a failed read leaves it empty rather than with
// its old value.
bool ReadDataCell(DataCell& cell, DataCellType type, BitStream& in)
{
    cell.Clear();
    switch (type)
    {
        case kCellNumeric:
        {
            double value = 0;
            if (!in.Read(value))
                return false;
            cell.SetNumber(value);
            return true;
        }
        case kCellString:
        {
            std::string text;
            if (!DecodeString(text, kMaxDatabaseText, in))
                return false;
            cell.SetText(text);
            return true;
        }
        case kCellBinary:
        {
            uint32_t length = 0;
            // Dividing the unread bits rounds down to whole bytes: with 20 bits left, a length of
            // 3 is refused and 2 passes. This check comes before the allocation and is why the
            // result of ReadBytes needs no test.
            if (!in.Read(length) || length > kMaxBinaryCell || length > in.GetNumberOfUnreadBits() / 8)
                return false;
            std::vector<unsigned char> bytes(length);
            in.ReadBytes(bytes.data(), length);
            cell.SetBinary(bytes.data(), bytes.size());
            return true;
        }
        default: return false;
    }
}

void DataTable::Serialize(BitStream& out) const
{
    out.Write(static_cast<uint32_t>(columns.size()));
    for (const Column& column : columns)
    {
        EncodeString(column.name, kMaxDatabaseText, out);
        out.Write(static_cast<unsigned char>(column.type));
    }
    out.Write(static_cast<uint32_t>(rows.size()));
    for (const Row& row : rows)
    {
        out.Write(row.rowID);
        for (size_t i = 0; i < columns.size(); ++i)
        {
            // A cell that is missing, empty or of another type than its column goes out as absent.
            // The reader decodes by column type, so a mismatched value would shift everything
            // after it.
            const bool present = i < row.cells.size() && !row.cells[i].isEmpty && row.cells[i].type == columns[i].type;
            out.WriteBool(present);
            if (present)
                WriteDataCell(row.cells[i], out);
        }
    }
}

bool DataTable::Deserialize(BitStream& in)
{
    columns.clear();
    rows.clear();
    uint32_t columnCount = 0;
    if (!in.Read(columnCount) || columnCount > kMaxColumns)
        return false;
    columns.resize(columnCount);
    for (Column& column : columns)
    {
        unsigned char type = 0;
        // The type byte is range-checked before the cast, so the columns only hold the three known
        // types when the rows are decoded.
        if (!DecodeString(column.name, kMaxDatabaseText, in) || !in.Read(type) || type > kCellBinary)
            return false;
        column.type = static_cast<DataCellType>(type);
    }
    // With 64 columns a row takes at least 96 bits, so 960 unread bits admit 10 rows at most, and
    // the cell bound admits 4096 rows. Without columns the divisor is still 32.
    uint32_t rowCount = 0;
    // Each row takes its 32-bit ID and a bit per column at least.
    if (!in.Read(rowCount) || rowCount > in.GetNumberOfUnreadBits() / (32 + columnCount) ||
        static_cast<size_t>(rowCount) * std::max<size_t>(columnCount, 1) > kMaxTableCells)
        return false;
    // All rows exist from here on, so a failure further down leaves the unread ones with row ID 0
    // and no cells.
    rows.resize(rowCount);
    for (Row& row : rows)
    {
        if (!in.Read(row.rowID))
            return false;
        // Absent cells stay as constructed: empty and of numeric type, even under a string or
        // binary column. Consumers must look at isEmpty first.
        row.cells.resize(columnCount);
        for (uint32_t i = 0; i < columnCount; ++i)
        {
            bool present = false;
            if (!in.ReadBit(present))
                return false;
            if (present && !ReadDataCell(row.cells[i], columns[i].type, in))
                return false;
        }
    }
    return true;
}

namespace
{
// Names and passwords of 512 characters or more are cut to 511 by EncodeString without any sign to
// the caller.
void WriteHeader(BitStream& out, unsigned char id, const unsigned char protocol[3], const std::string& table,
                 const std::string& password)
{
    out.Write(id);
    out.WriteBytes(protocol, 3);
    EncodeString(table, kMaxDatabaseText, out);
    EncodeString(password, kMaxDatabaseText, out);
}
} // namespace

// Whole bytes are sent, so a message that ends mid-byte carries up to seven zero bits of padding.
// All requests share ordering channel 0, which keeps an update ahead of a later query to the same
// server.
bool LightweightDatabaseClient::Send(const BitStream& message, const SystemAddress& target)
{
    return m_Peer != nullptr && m_Peer->Send(reinterpret_cast<const char*>(message.GetData()),
                                             static_cast<int>(message.GetNumberOfBytesUsed()), HIGH_PRIORITY,
                                             RELIABLE_ORDERED, 0, target, false);
}

bool LightweightDatabaseClient::UpdateRow(const unsigned char protocol[3], const std::string& table,
                                          const std::string& password, unsigned char mode, bool hasRowID,
                                          uint32_t rowID, const std::vector<DataCellUpdate>& cells,
                                          const SystemAddress& target)
{
    BitStream message;
    WriteHeader(message, ID_DATABASE_UPDATE_ROW, protocol, table, password);
    message.Write(mode);
    message.WriteBool(hasRowID);
    // The ID is on the wire only when the bit before it is set; otherwise rowID is ignored and the
    // cell count follows directly.
    if (hasRowID)
        message.Write(rowID);
    // The count travels in one byte, so cells may hold at most 255 entries.
    message.Write(static_cast<uint8_t>(cells.size()));
    for (const DataCellUpdate& update : cells)
    {
        EncodeString(update.columnName, kMaxDatabaseText, message);
        message.Write(static_cast<unsigned char>(update.cell.type));
        WriteDataCell(update.cell, message);
    }
    return Send(message, target);
}

bool LightweightDatabaseClient::RemoveRow(const unsigned char protocol[3], const std::string& table,
                                          const std::string& password, uint32_t rowID, const SystemAddress& target)
{
    BitStream message;
    WriteHeader(message, ID_DATABASE_REMOVE_ROW, protocol, table, password);
    message.Write(rowID);
    return Send(message, target);
}

// The header is the complete request. Deserialize starts at the column count, so whoever reads the
// reply must first skip its id byte.
bool LightweightDatabaseClient::QueryTable(const unsigned char protocol[3], const std::string& table,
                                           const std::string& password, const SystemAddress& target)
{
    BitStream message;
    WriteHeader(message, ID_DATABASE_QUERY_TABLE, protocol, table, password);
    return Send(message, target);
}
} // namespace RakNet

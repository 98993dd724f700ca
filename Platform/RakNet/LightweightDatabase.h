#pragma once
// The lightweight database: a server of named tables whose rows clients write, remove and query
// over a peer. A row is a set of cells by column name; a query answers the whole table.
//
// Messages (after the id byte; the protocol record is three bytes the caller passes first):
//   ID_DATABASE_UPDATE_ROW   protocol, table, password, mode byte, 1 bit row ID present (then
//                            uint32 row ID), uint8 cell count, the cells
//   ID_DATABASE_REMOVE_ROW   protocol, table, password, uint32 row ID
//   ID_DATABASE_QUERY_TABLE  protocol, table, password
//   ID_DATABASE_QUERY_REPLY  the table (DataTable::Serialize)
// A cell: its column name, a type byte (0 numeric as a double, 1 string, 2 binary) and its value;
// binary values travel as uint32 length and the bytes. Texts use the string compressor's form.
//
// Everything read from the wire is bounded by the bytes that remain: counts of columns, rows and
// bytes that the message cannot hold, and tables of more than kMaxTableCells cells, are refused
// before anything is allocated.

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
class RakPeer;

enum DatabaseMessageID : unsigned char
{
    ID_DATABASE_UPDATE_ROW = 75,
    ID_DATABASE_REMOVE_ROW = 76,
    ID_DATABASE_QUERY_TABLE = 77,
};

enum DataCellType : unsigned char
{
    kCellNumeric = 0,
    kCellString = 1,
    kCellBinary = 2,
};

// Texts of tables, columns and cells are at most this long; binary cells at most this many bytes.
constexpr size_t kMaxDatabaseText = 512;
constexpr size_t kMaxBinaryCell = 4096;
constexpr size_t kMaxColumns = 64;
// A table read from the wire holds at most this many cells (rows times columns, a row without
// columns counting as one): an absent cell takes one bit to send and a whole cell to hold.
constexpr size_t kMaxTableCells = 1 << 18;

struct DataCell
{
    bool isEmpty = true;
    DataCellType type = kCellNumeric;
    double number = 0.0;
    std::string text;
    std::vector<unsigned char> bytes;

    void SetNumber(double value);
    void SetText(const std::string& value);
    void SetBinary(const void* data, size_t size);
    void Clear() { *this = DataCell(); }
    bool operator==(const DataCell& other) const;
    bool operator!=(const DataCell& other) const { return !(*this == other); }
};

struct DataCellUpdate
{
    std::string columnName;
    DataCell cell;
};

struct DataTable
{
    struct Column
    {
        std::string name;
        DataCellType type = kCellNumeric;
    };
    struct Row
    {
        uint32_t rowID = 0;
        std::vector<DataCell> cells; // one per column
    };
    std::vector<Column> columns;
    std::vector<Row> rows;

    void Serialize(BitStream& out) const;
    // False for a damaged table (what was read is left behind).
    bool Deserialize(BitStream& in);
};

void WriteDataCell(const DataCell& cell, BitStream& out);
bool ReadDataCell(DataCell& cell, DataCellType type, BitStream& in);

// The client side: builds the messages and sends them over the given peer.
class LightweightDatabaseClient
{
public:
    void Attach(RakPeer* peer) { m_Peer = peer; }
    void Detach() { m_Peer = nullptr; }
    RakPeer* GetPeer() const { return m_Peer; }

    bool UpdateRow(const unsigned char protocol[3], const std::string& table, const std::string& password,
                   unsigned char mode, bool hasRowID, uint32_t rowID, const std::vector<DataCellUpdate>& cells,
                   const SystemAddress& target);
    bool RemoveRow(const unsigned char protocol[3], const std::string& table, const std::string& password,
                   uint32_t rowID, const SystemAddress& target);
    bool QueryTable(const unsigned char protocol[3], const std::string& table, const std::string& password,
                    const SystemAddress& target);

private:
    bool Send(const BitStream& message, const SystemAddress& target);
    RakPeer* m_Peer = nullptr;
};
} // namespace RakNet

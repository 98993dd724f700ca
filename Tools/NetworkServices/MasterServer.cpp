/*
 * Keeps named tables of rows that hosts register, and sends a whole table to whoever queries it.
 * Update reads each packet's id and passes the rest of the stream to UpdateRow, RemoveRow or
 * Query. Queries are only noted in m_WaitingQueries and answered after the packets are drained, as
 * far as the send queues allow. Each row carries its owner's address, which decides who may change
 * it and lets Forget remove it when that system disconnects.
 */
#include "Tools/NetworkServices/MasterServer.h"

#include <algorithm>

using RakNet::BitStream;
using RakNet::DataCell;
using RakNet::DataTable;

namespace
{
constexpr unsigned char kIdentifier = 200;
constexpr unsigned char kRedirect = 201;
// Names and types are paired by index, and the index also fixes the cell a value takes in the
// reply, so a change of order must be made in both arrays and changes what clients receive.
const char* const kHostColumns[8] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const RakNet::DataCellType kHostColumnTypes[8] = {RakNet::kCellNumeric, RakNet::kCellString,  RakNet::kCellNumeric,
                                                  RakNet::kCellNumeric, RakNet::kCellNumeric, RakNet::kCellBinary,
                                                  RakNet::kCellNumeric, RakNet::kCellString};

// Reads what the row and query messages have in common, leaving the stream at the fields that
// follow. A message cut short gives false, and the callers then drop it.
bool ReadHeader(BitStream& in, std::string& table, std::string& password)
{
    unsigned char protocol[3];
    return in.ReadBytes(protocol, 3) && RakNet::DecodeString(table, RakNet::kMaxDatabaseText, in) &&
           RakNet::DecodeString(password, RakNet::kMaxDatabaseText, in);
}
} // namespace

bool MasterServer::Start(unsigned short port, const char* bindAddress)
{
    return m_Peer.Startup(256, port, bindAddress);
}

void MasterServer::Stop()
{
    m_Peer.Shutdown(0);
}

// Null means the table was never made or has been erased; a table whose rows are all gone still
// gives a pointer, to an empty list. The pointer is into m_Tables, so later updates show through
// it.
const std::vector<MasterServer::Row>* MasterServer::FindTable(const std::string& name) const
{
    const auto table = m_Tables.find(name);
    return table != m_Tables.end() ? &table->second : nullptr;
}

// The row's own rowID is overwritten, and the table is made if needed. The per-host and per-table
// limits of UpdateRow are not applied here.
void MasterServer::AddRow(const std::string& table, const Row& row)
{
    Row added = row;
    added.rowID = m_NextRowID++;
    m_Tables[table].push_back(added);
}

// Reliable and ordered on channel 0, so one system gets its answers in the order they were sent.
bool MasterServer::SendRaw(const RakNet::SystemAddress& to, const BitStream& message)
{
    return m_Peer.Send(reinterpret_cast<const char*>(message.GetData()),
                       static_cast<int>(message.GetNumberOfBytesUsed()), RakNet::HIGH_PRIORITY,
                       RakNet::RELIABLE_ORDERED, 0, to, false);
}

bool MasterServer::SendRedirect(const RakNet::SystemAddress& to, const RakNet::SystemAddress& master,
                                const RakNet::SystemAddress& facilitator)
{
    BitStream message;
    message.Write(kRedirect);
    // Addresses go out with all bits inverted, as RakNet does so that routers do not rewrite them
    // on the way: 0x0100007F is sent as 0xFEFFFF80. The receiver has to invert them again.
    message.Write(static_cast<uint32_t>(~master.binaryAddress));
    message.Write(master.port);
    message.Write(static_cast<uint32_t>(~facilitator.binaryAddress));
    message.Write(facilitator.port);
    return SendRaw(to, message);
}

// Clears each place that holds the address: a query left waiting would be answered to a system
// that is gone, and a row left behind would list a dead game. Emptied tables stay.
void MasterServer::Forget(const RakNet::SystemAddress& address)
{
    m_Connected.erase(std::remove(m_Connected.begin(), m_Connected.end(), address), m_Connected.end());
    m_WaitingQueries.erase(std::remove_if(m_WaitingQueries.begin(), m_WaitingQueries.end(),
                                          [&](const WaitingQuery& query) { return query.system == address; }),
                           m_WaitingQueries.end());
    for (auto& [name, rows] : m_Tables)
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& row) { return row.owner == address; }),
                   rows.end());
}

// Counts over all tables, so a host cannot get round its limit by spreading rows over several
// names.
size_t MasterServer::RowsHeldBy(const RakNet::SystemAddress& address) const
{
    size_t held = 0;
    for (const auto& [name, rows] : m_Tables)
        held += static_cast<size_t>(
            std::count_if(rows.begin(), rows.end(), [&](const Row& row) { return row.owner == address; }));
    return held;
}

void MasterServer::Update()
{
    while (RakNet::Packet* packet = m_Peer.Receive())
    {
        BitStream in(packet->data, packet->length);
        unsigned char id = 0;
        in.Read(id);
        switch (id)
        {
            case RakNet::ID_NEW_INCOMING_CONNECTION: m_Connected.push_back(packet->systemAddress); break;
            case RakNet::ID_DISCONNECTION_NOTIFICATION:
            case RakNet::ID_CONNECTION_LOST: Forget(packet->systemAddress); break;
            case RakNet::ID_DATABASE_UPDATE_ROW: UpdateRow(in, *packet); break;
            case RakNet::ID_DATABASE_REMOVE_ROW: RemoveRow(in, *packet); break;
            case RakNet::ID_DATABASE_QUERY_TABLE: Query(in, *packet); break;
            default: break;
        }
        m_Peer.DeallocatePacket(packet);
    }
    // Answering after the loop means a query also sees row changes that came in behind it in the
    // same batch.
    AnswerWaitingQueries();
}

void MasterServer::AnswerWaitingQueries()
{
    for (auto query = m_WaitingQueries.begin(); query != m_WaitingQueries.end();)
    {
        // Checked before each send, so the total can pass the limit by one answer. The queries
        // left over keep their order for the next Update.
        if (m_Peer.GetTotalQueuedBytes() >= kMaxQueuedBytes)
            return;
        // Its last answer is still on its way: this one waits, in its place.
        if (m_Peer.GetQueuedBytes(query->system) > 0)
        {
            ++query;
            continue;
        }
        SendTable(query->table, query->system);
        query = m_WaitingQueries.erase(query);
    }
}

void MasterServer::UpdateRow(BitStream& in, const RakNet::Packet& packet)
{
    std::string tableName, password;
    unsigned char mode = 0;
    bool hasRowID = false;
    uint32_t rowID = 0;
    uint8_t cellCount = 0;
    // Everything is parsed before any table is touched, so a malformed message changes nothing.
    // The row ID is present only when its bit is set, and the cell count is checked before it
    // sizes the vector.
    if (!ReadHeader(in, tableName, password) || !in.Read(mode) || !in.ReadBit(hasRowID) ||
        (hasRowID && !in.Read(rowID)) || !in.Read(cellCount) || cellCount > RakNet::kMaxColumns)
        return;
    std::vector<RakNet::DataCellUpdate> cells(cellCount);
    for (RakNet::DataCellUpdate& update : cells)
    {
        unsigned char type = 0;
        if (!RakNet::DecodeString(update.columnName, RakNet::kMaxDatabaseText, in) || !in.Read(type) ||
            !RakNet::ReadDataCell(update.cell, static_cast<RakNet::DataCellType>(type), in))
            return;
    }
    const auto found = m_Tables.find(tableName);
    // Without a row ID, the sender's first row in the table matches. With one, the owner must
    // match too: a host that names another's row gets a new row of its own, if the limits allow.
    const auto ownRow = [&](const Row& candidate) {
        return candidate.owner == packet.systemAddress && (!hasRowID || candidate.rowID == rowID);
    };
    // The host's own row: by the identifier it names, or the one it wrote before.
    if (found == m_Tables.end() ||
        std::find_if(found->second.begin(), found->second.end(), ownRow) == found->second.end())
    {
        // A new row: the host's rows are counted in every table, and a table is made only for one.
        if (RowsHeldBy(packet.systemAddress) >= kMaxRowsPerHost ||
            (found != m_Tables.end() && found->second.size() >= kMaxRowsPerTable))
            return;
        // A table stays when its last row goes (a query of it answers an empty list), until the
        // tables are many: then the empty ones go, so that names written and removed in turn do
        // not pile up.
        if (found == m_Tables.end() && m_Tables.size() >= kMaxTables)
            for (auto table = m_Tables.begin(); table != m_Tables.end();)
                table = table->second.empty() ? m_Tables.erase(table) : std::next(table);
    }
    // The clean-up above erases only when found is already the end, so found is still valid here.
    std::vector<Row>& rows = found != m_Tables.end() ? found->second : m_Tables[tableName];
    auto row = std::find_if(rows.begin(), rows.end(), ownRow);
    if (row == rows.end())
    {
        Row added;
        added.rowID = m_NextRowID++;
        added.owner = packet.systemAddress;
        added.guid = packet.guid.ToString();
        rows.push_back(added);
        // Taken again from the vector, because push_back may have moved the rows and left the old
        // iterator dangling.
        row = rows.end() - 1;
    }
    // The cells are replaced as a whole, so a column missing from this update is gone from the
    // row.
    row->cells = std::move(cells);
    // Milliseconds become seconds: 2500 is stored as 2.5.
    row->lastUpdate = static_cast<double>(RakNet::GetTime()) / 1000.0;
    // The answer carries the row's ID, which the host needs to name the row in later updates and
    // to remove it.
    BitStream answer;
    answer.Write(kIdentifier);
    answer.Write(row->rowID);
    SendRaw(packet.systemAddress, answer);
}

void MasterServer::RemoveRow(BitStream& in, const RakNet::Packet& packet)
{
    std::string tableName, password;
    uint32_t rowID = 0;
    if (!ReadHeader(in, tableName, password) || !in.Read(rowID))
        return;
    const auto table = m_Tables.find(tableName);
    if (table == m_Tables.end())
        return;
    std::vector<Row>& rows = table->second;
    // Owner and ID must both match, so another host's ID removes nothing. The table stays even
    // when this was its last row.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row& row) { return row.owner == packet.systemAddress && row.rowID == rowID; }),
               rows.end());
}

// Holds at most one waiting query per system. A repeat changes the table name but keeps the place
// in the queue, so asking often neither multiplies the answers nor delays them.
void MasterServer::Query(BitStream& in, const RakNet::Packet& packet)
{
    std::string tableName, password;
    if (!ReadHeader(in, tableName, password))
        return;
    // A system asking again before it was answered gets one answer, of the table it named last.
    for (WaitingQuery& query : m_WaitingQueries)
        if (query.system == packet.systemAddress)
        {
            query.table = std::move(tableName);
            return;
        }
    m_WaitingQueries.push_back({packet.systemAddress, std::move(tableName)});
}

void MasterServer::SendTable(const std::string& tableName, const RakNet::SystemAddress& to)
{
    const auto found = m_Tables.find(tableName);
    // An unknown name gets this single byte, while a known table without rows gets a full reply
    // with an empty list.
    if (found == m_Tables.end())
    {
        const unsigned char unknown = RakNet::ID_DATABASE_UNKNOWN_TABLE;
        m_Peer.Send(reinterpret_cast<const char*>(&unknown), 1, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to,
                    false);
        return;
    }
    DataTable table;
    table.columns = {{"Row ID", RakNet::kCellNumeric},
                     {"System address", RakNet::kCellString},
                     {"System port", RakNet::kCellNumeric},
                     {"Last update", RakNet::kCellNumeric}};
    for (int i = 0; i < 8; ++i)
        table.columns.push_back({kHostColumns[i], kHostColumnTypes[i]});
    table.columns.push_back({"GUID", RakNet::kCellString});
    for (const Row& row : found->second)
    {
        DataTable::Row out;
        out.rowID = row.rowID;
        // Thirteen cells: four about the row, eight from the host and the GUID. Cells the host did
        // not send keep their default state.
        out.cells.resize(table.columns.size());
        out.cells[0].SetNumber(row.rowID);
        out.cells[1].SetText(row.owner.ToString(false));
        out.cells[2].SetNumber(row.owner.port);
        out.cells[3].SetNumber(row.lastUpdate);
        // A cell is taken only when both name and type match; others are left out. "Port" has
        // index 6 and lands in cell 10. If a column was sent twice, the later one wins.
        for (const RakNet::DataCellUpdate& update : row.cells)
            for (int i = 0; i < 8; ++i)
                if (update.columnName == kHostColumns[i] && update.cell.type == kHostColumnTypes[i])
                    out.cells[4 + static_cast<size_t>(i)] = update.cell;
        out.cells[12].SetText(row.guid);
        table.rows.push_back(std::move(out));
    }
    BitStream answer;
    answer.Write(static_cast<unsigned char>(RakNet::ID_DATABASE_QUERY_REPLY));
    table.Serialize(answer);
    SendRaw(to, answer);
}

#pragma once
// The master server the project ships: a lightweight database server whose tables are named after
// game types. A host's row holds what it registered; the server answers a registration with the
// row's identifier (200), a query with the whole table (columns 0 to 3 the server's own: row ID,
// the host's address and port, the time of its last update; 4 to 11 the host's cells; 12 the
// host's GUID), and removes a host's rows when it leaves. A host changes or removes only its own
// rows.
//
// A table's answer can be large and a query is small, so what one system may have the server send
// is bounded: a system has at most one query waiting, and it is answered once everything sent to
// that system before has been delivered (queries that come meanwhile are answered by that one
// answer). Waiting queries are answered in the order they came, while the bytes sent and not yet
// delivered to all systems together stay below kMaxQueuedBytes.
//
//   MasterServer master;
//   master.Start(0);
//   for (;;) master.Update();
//
// One thread: the owner's, which calls Update.

#include "Platform/RakNet/LightweightDatabase.h"
#include "Platform/RakNet/RakPeer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MasterServer
{
public:
    struct Row
    {
        uint32_t rowID = 0;
        RakNet::SystemAddress owner;
        std::string guid;
        double lastUpdate = 0;
        std::vector<RakNet::DataCellUpdate> cells;
    };
    // Rows one host may hold (in all tables together), and rows one table may hold.
    static constexpr size_t kMaxRowsPerHost = 4;
    static constexpr size_t kMaxRowsPerTable = 1000;
    // Tables kept: past it, a new table first makes the empty ones go. The rows of every connected
    // host together (256 of them) fill fewer.
    static constexpr size_t kMaxTables = 2048;
    // Bytes of answers not yet delivered, to all systems together, past which the next waits.
    static constexpr size_t kMaxQueuedBytes = 16u << 20;

    bool Start(unsigned short port, const char* bindAddress = nullptr);
    void Stop();
    void Update();
    RakNet::RakPeer& GetPeer() { return m_Peer; }
    RakNet::SystemAddress GetAddress() const { return m_Peer.GetInternalID(); }

    const std::vector<Row>* FindTable(const std::string& name) const;
    size_t GetTableCount() const { return m_Tables.size(); }
    // For tests: a row as if a host had written it, and raw messages to a connected system.
    void AddRow(const std::string& table, const Row& row);
    bool SendRaw(const RakNet::SystemAddress& to, const RakNet::BitStream& message);
    // Tells the system to use another master server and facilitator (message 201).
    bool SendRedirect(const RakNet::SystemAddress& to, const RakNet::SystemAddress& master,
                      const RakNet::SystemAddress& facilitator);
    // Every system connected now.
    std::vector<RakNet::SystemAddress> GetConnectedSystems() const { return m_Connected; }

private:
    void UpdateRow(RakNet::BitStream& in, const RakNet::Packet& packet);
    void RemoveRow(RakNet::BitStream& in, const RakNet::Packet& packet);
    void Query(RakNet::BitStream& in, const RakNet::Packet& packet);
    void AnswerWaitingQueries();
    void SendTable(const std::string& tableName, const RakNet::SystemAddress& to);
    void Forget(const RakNet::SystemAddress& address);
    size_t RowsHeldBy(const RakNet::SystemAddress& address) const;

    RakNet::RakPeer m_Peer;
    std::map<std::string, std::vector<Row>> m_Tables;
    std::vector<RakNet::SystemAddress> m_Connected;
    struct WaitingQuery
    {
        RakNet::SystemAddress system;
        std::string table;
    };
    // At most one per system, in the order the systems asked.
    std::vector<WaitingQuery> m_WaitingQueries;
    uint32_t m_NextRowID = 1;
};

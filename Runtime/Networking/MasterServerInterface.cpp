/*
 * Announces this host to a master server and fetches lists of other hosts from it. Registration
 * travels over the game session's peer and its replies come back through a packet filter, while
 * queries use a separate peer that NetworkUpdate polls; both routes end in ProcessPacket. A call
 * made before the connection stands leaves its arguments in members and sets a pending flag, and
 * the accepted connection clears the flags and repeats the call. The host's row is kept as eight
 * cells, so periodic updates are sent only when something in it changed. Scripts learn of results
 * through messages with a numeric argument.
 */
#include "Runtime/Networking/MasterServerInterface.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <chrono>
#include <cstring>

ORVEX_IMPLEMENT_CLASS(MasterServerInterface, MasterServerInterface, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(MasterServerInterface)

using RakNet::BitStream;
using RakNet::DataCell;
using RakNet::SystemAddress;

namespace
{
// Row updates, removals and queries all pass this same record.
const unsigned char kProtocolRecord[3] = {2, 0, 0};
// The order must match Column, since the constructor names the cells by index.
const char* const kColumns[8] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
// Indexes both m_Cells and the fresh row that UpdateHostRecord builds.
enum Column
{
    kNat,
    kGameName,
    kConnectedPlayers,
    kPlayerLimit,
    kPasswordProtected,
    kIPAddress,
    kPort,
    kComment,
};
// Columns of a host-list reply.
enum ReplyColumn
{
    // The host's own columns come back shifted by four: kNat 0 is 4 here and kComment 7 is 11. The
    // GUID in 12 has no counterpart in the row this host sends.
    kReplyNat = 4,
    kReplyGameName = 5,
    kReplyConnectedPlayers = 6,
    kReplyPlayerLimit = 7,
    kReplyPasswordProtected = 8,
    kReplyIPAddress = 9,
    kReplyPort = 10,
    kReplyComment = 11,
    kReplyGUID = 12,
    kReplyColumnCount = 13,
};
constexpr size_t kIPSlot = kInterfaceAddressSlotSize;

// Null for an empty cell and for a row shorter than the column, so a reply with too few cells is
// never read past its end. The pointer is into the row and lives no longer than it.
const DataCell* CellOf(const RakNet::DataTable::Row& row, int column)
{
    return static_cast<size_t>(column) < row.cells.size() && !row.cells[static_cast<size_t>(column)].isEmpty
               ? &row.cells[static_cast<size_t>(column)]
               : nullptr;
}
// Zero stands for absent, of the wrong type or out of range, so callers can't tell these from a
// real 0. The comparisons are negated so that a NaN fails them too; casting such a value would be
// undefined. A cell of 4000.7 gives 4000, one of 4e9 gives 0.
SInt32 NumberOf(const RakNet::DataTable::Row& row, int column)
{
    const DataCell* cell = CellOf(row, column);
    // A number from the wire: one that no int holds counts as absent.
    if (cell == nullptr || cell->type != RakNet::kCellNumeric || !(cell->number >= -2147483648.0) ||
        !(cell->number <= 2147483647.0))
        return 0;
    return static_cast<SInt32>(cell->number);
}
// Null means missing or not text; an empty string in the cell still gives a pointer.
const std::string* TextOf(const RakNet::DataTable::Row& row, int column)
{
    const DataCell* cell = CellOf(row, column);
    return cell != nullptr && cell->type == RakNet::kCellString ? &cell->text : nullptr;
}
} // namespace

MasterServerInterface* GetMasterServerInterfaceIfExists()
{
    return static_cast<MasterServerInterface*>(PeekManagerTable(MasterServerInterface::kManagerTableSlot));
}

MasterServerInterface::MasterServerInterface(MemoryLabel label)
    : GlobalGameManager(label), m_QueryPeer(std::make_unique<RakNet::RakPeer>())
{
    // The 20 idle seconds after which NetworkUpdate closes the query peer count from construction
    // until the first query.
    m_LastQueryTime = Now();
    m_QueryPeer->SetDropReporter([](const std::string& text) { WarningString(text); });
    // Names are set once here; later updates replace only the cell values.
    m_Cells.resize(8);
    for (size_t i = 0; i < 8; ++i)
        m_Cells[i].columnName = kColumns[i];
}

MasterServerInterface::~MasterServerInterface()
{
    // The filter captures this object, so it must not outlive it. The remembered pointer is only
    // compared until the manager's current session proves to be the same one, because that session
    // may be gone by now.
    if (m_FilteredSession != nullptr && GetNetworkManagerIfExists() != nullptr &&
        &GetNetworkManagerIfExists()->GetSession() == m_FilteredSession)
        m_FilteredSession->SetPacketFilter(nullptr);
}

void MasterServerInterface::PrepareForDestroy()
{
    if (m_QueryPeer)
        m_QueryPeer->Shutdown(0);
    Super::PrepareForDestroy();
}

// Seconds from the injected clock, or else wall-clock seconds since the epoch. Against the latter,
// a last-update time of 0 always lies far more than two seconds back, which is how a delayed
// registration gets past the limit in RegisterHost.
double MasterServerInterface::Now() const
{
    if (m_Clock)
        return m_Clock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Looked up anew for each use, and null while no network manager exists, so callers check it.
NetworkSession* MasterServerInterface::Session() const
{
    NetworkManager* manager = GetNetworkManagerIfExists();
    return manager != nullptr ? &manager->GetSession() : nullptr;
}

// Without a session the level is 0, which silences LogInfo and LogFull; errors are logged
// regardless.
SInt32 MasterServerInterface::DebugLevel() const
{
    NetworkSession* session = Session();
    return session != nullptr ? session->GetDebugLevel() : 0;
}

void MasterServerInterface::LogInfo(const std::string& text) const
{
    if (DebugLevel() >= 1)
        LogString(text);
}

void MasterServerInterface::LogFull(const std::string& text) const
{
    if (DebugLevel() >= 2)
        LogString(text);
}

// OnMasterServerEvent carries 0 for an empty game type, 1 for an empty game name, 2 for a host
// that isn't running, 3 for a received identifier and 4 for a host list. Without a session the
// message is dropped.
void MasterServerInterface::SendToScripts(const char* message, int argument) const
{
    if (NetworkSession* session = Session())
        session->SendScriptMessage(message, argument);
}

void MasterServerInterface::InstallPacketFilter()
{
    NetworkSession* session = Session();
    // Repeated calls for the same session cost nothing; a different session gets its own filter.
    if (session == nullptr || session == m_FilteredSession)
        return;
    m_FilteredSession = session;
    session->SetPacketFilter([this](RakNet::Packet& packet) {
        // Compared with the address current at the time of each packet, so a redirect needs no new
        // filter. False leaves packets from other senders to the session.
        if (packet.systemAddress != m_MasterServerAddress)
            return false;
        ProcessPacket(packet);
        return true;
    });
}

bool MasterServerInterface::ResolveAddress()
{
    // A binary address of 0 means not resolved yet. Once set, it is kept and the default host is
    // not looked at again.
    if (m_MasterServerAddress.binaryAddress != 0)
        return true;
    // The default host is a setting; the default setting is this machine.
    RakNet::SystemAddress resolved = m_MasterServerAddress;
    // Works on a copy, so a failed lookup leaves the stored address at 0 and the next call tries
    // again.
    if (!resolved.SetBinaryAddress(m_DefaultHost.c_str()))
    {
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or "
                    "set the address to something accessible to you.");
        return false;
    }
    // The port comes from the stored address, whatever the lookup did to the copy.
    resolved.port = m_MasterServerAddress.port;
    m_MasterServerAddress = resolved;
    return true;
}

// True only when the session's peer is already connected, so the caller may send at once.
// Otherwise it starts connecting, marks a registration as pending and answers false; the caller
// must then stop, and ProcessPacket resumes the work when the connection is accepted. With no
// session or no address it answers false without marking anything.
bool MasterServerInterface::EnsureConnection()
{
    NetworkSession* session = Session();
    if (session == nullptr || !ResolveAddress())
        return false;
    // The filter has to stand before Connect, since the answer to the connection attempt arrives
    // through it.
    InstallPacketFilter();
    RakNet::RakPeer& peer = session->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    if (!peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendToScripts("OnFailedToConnectToMasterServer", -5);
    }
    LogInfo(FormatString("Attempting to connect to master server at %s:%d",
                         m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port));
    m_RegisterPending = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Calls within two seconds of the last sent row are dropped without a message: after a row at
    // 100.0, a call at 101.5 is ignored and one at 102.0 goes through.
    if (m_RegisterPending || Now() - m_LastUpdateTime < 2.0)
        return;
    NetworkSession* session = Session();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendToScripts("OnMasterServerEvent", 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToScripts("OnMasterServerEvent", 1);
        return;
    }
    // The row advertises the peer's port, so there must be an active peer with a port other than
    // 0.
    if (session == nullptr || !session->GetPeer().IsActive() || session->GetPeer().GetInternalID().port == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToScripts("OnMasterServerEvent", 2);
        return;
    }
    // Stored before the connection is checked, because the repeat after a delayed connection reads
    // its arguments from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    m_RegistrationClient.Attach(&session->GetPeer());
    if (!EnsureConnection())
        return;
    // The result is ignored on purpose: a registration sends the row even when no cell changed,
    // unlike SendHostUpdate.
    UpdateHostRecord(m_GameName, m_Comment);
    m_LastUpdateTime = Now();
    WriteRow(false);
    LogFull(FormatString("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, "
                         "%d, %s, \"%s\"",
                         m_Cells[kNat].cell.number != 0 ? "" : "non-", m_GameName.c_str(),
                         static_cast<int>(m_Cells[kConnectedPlayers].cell.number),
                         static_cast<int>(m_Cells[kPlayerLimit].cell.number),
                         m_Cells[kPasswordProtected].cell.number != 0 ? "password protected" : "not password protected",
                         m_Comment.c_str()));
    m_Registered = true;
}

// The identifier is passed as valid only when asked for and known; -1 means the master server has
// not sent one yet. With identifier 7, an update names row 7, while a registration leaves it out.
void MasterServerInterface::WriteRow(bool withIdentifier)
{
    const bool hasRowID = withIdentifier && m_RowIdentifier != -1;
    m_RegistrationClient.UpdateRow(kProtocolRecord, m_GameType, std::string(), 1, hasRowID,
                                   static_cast<uint32_t>(m_RowIdentifier), m_Cells, m_MasterServerAddress);
}

// Gathers the host's present state into a fresh row and answers whether it differs from the stored
// one, which it then replaces. Callers send m_Cells, so this must run before WriteRow.
bool MasterServerInterface::UpdateHostRecord(const std::string& gameName, const std::string& comment)
{
    NetworkSession* session = Session();
    char addresses[kMaxInterfaceAddresses * kInterfaceAddressSlotSize] = {};
    const int count = m_AddressSource ? m_AddressSource(addresses) : GetIPv4Addresses(addresses);
    if (count <= 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // Two addresses give 32 bytes. A count of zero or below is clamped first, since a negative one
    // would turn into a huge size.
    const size_t ipBytes = static_cast<size_t>(count > 0 ? count : 0) * kIPSlot;
    // The host itself takes part in the game unless the server is dedicated, so it is added to
    // both figures: 3 connected players and a limit of 8 connections are announced as 4 of 9.
    const int extra = m_DedicatedServer ? 0 : 1;
    const int players = session != nullptr ? static_cast<int>(session->GetPlayers().size()) + extra : extra;
    const int limit = session != nullptr ? session->GetMaximumConnections() + extra : extra;
    const bool password = session != nullptr && !session->GetPeer().GetIncomingPassword().empty();
    const int port = session != nullptr ? session->GetPeer().GetInternalID().port : 0;
    const bool nat = session != nullptr && session->UsesNat();

    std::vector<DataCell> now(8);
    now[kNat].SetNumber(nat ? 1 : 0);
    now[kGameName].SetText(gameName);
    now[kConnectedPlayers].SetNumber(players);
    now[kPlayerLimit].SetNumber(limit);
    now[kPasswordProtected].SetNumber(password ? 1 : 0);
    now[kIPAddress].SetBinary(addresses, ipBytes);
    now[kPort].SetNumber(port);
    now[kComment].SetText(comment);
    // An empty stored address means no row with an address was recorded so far, which counts as a
    // change by itself.
    bool changed = m_Cells[kIPAddress].cell.bytes.empty();
    for (size_t i = 0; i < 8 && !changed; ++i)
        changed = m_Cells[i].cell != now[i];
    if (!changed)
        return false;
    for (size_t i = 0; i < 8; ++i)
        m_Cells[i].cell = now[i];
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    // One update waits at a time; the accepted connection sends it with the values current by
    // then.
    if (m_UpdatePending)
    {
        LogInfo("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    if (!EnsureConnection())
    {
        // EnsureConnection marks a registration as pending, but this call wants an update
        // repeated, so the mark moves to the other flag.
        m_RegisterPending = false;
        m_UpdatePending = true;
        return;
    }
    // An unchanged row sends nothing and leaves m_LastUpdateTime alone. Once the interval has
    // passed, NetworkUpdate therefore keeps checking, and the next change goes out without another
    // full wait.
    if (!UpdateHostRecord(m_GameName, m_Comment))
        return;
    m_LastUpdateTime = Now();
    WriteRow(true);
    if (m_RowIdentifier == -1)
        LogInfo("Sent new host update to master server");
    else
        LogInfo(FormatString("Sent host update to master server with identifier %d", m_RowIdentifier));
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkSession* session = Session();
    if (session != nullptr && session->GetPeer().IsConnected(m_MasterServerAddress))
    {
        // Must come before the fields below are cleared, as it names the row by game type and
        // identifier. Without a connection only the local state is reset.
        m_RegistrationClient.RemoveRow(kProtocolRecord, m_GameType, std::string(),
                                       static_cast<uint32_t>(m_RowIdentifier), m_MasterServerAddress);
        if (session->GetRole() == NetworkSession::kRoleServer)
            m_RegistrationClient.Detach();
    }
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    // Ends the periodic updates of NetworkUpdate.
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken before any early return, so even a refused call postpones the idle shutdown of the
    // query peer.
    m_LastQueryTime = Now();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept for the repeat after connecting and to label the hosts in the reply. RegisterHost
    // writes the same member, so the two share one game type.
    m_GameType = gameType;
    if (!ResolveAddress())
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(kProtocolRecord, m_GameType, std::string(), m_MasterServerAddress);
        return;
    }
    // The peer may still be active from an earlier query; it is started only when needed, with
    // room for one connection.
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 0))
    {
        SendToScripts("OnFailedToConnectToMasterServer", -2);
        return;
    }
    m_QueryClient.Attach(m_QueryPeer.get());
    if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        // When the peer has no free connection left, the failure is logged but scripts are not
        // told.
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendToScripts("OnFailedToConnectToMasterServer", -3);
        }
    }
    // Further calls return early until the accepted connection clears this flag and runs the
    // query.
    m_QueryPending = true;
}

// Reached from the session's filter and from the query peer alike, so a case can't assume which of
// the two the packet came through.
void MasterServerInterface::ProcessPacket(RakNet::Packet& packet)
{
    if (packet.length == 0)
        return;
    const std::string from = packet.systemAddress.ToString();
    NetworkSession* session = Session();
    const bool server = session != nullptr && session->GetRole() == NetworkSession::kRoleServer;
    switch (packet.data[0])
    {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        {
            LogInfo(FormatString("Connected to master server at %s", from.c_str()));
            // The flags are copied and cleared before anything is repeated, because RegisterHost,
            // QueryHostList and SendHostUpdate each return early while their own flag is set. They
            // may also set flags again, which clearing afterwards would lose.
            const bool registering = m_RegisterPending, querying = m_QueryPending, updating = m_UpdatePending;
            m_RegisterPending = m_QueryPending = m_UpdatePending = false;
            if (registering)
            {
                // The registration was waiting: the 2-second rule is for repeated calls.
                m_LastUpdateTime = 0.0;
                RegisterHost(m_GameType, m_GameName, m_Comment);
            }
            if (querying)
                QueryHostList(m_GameType);
            if (updating)
                SendHostUpdate();
            break;
        }
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            ErrorString(FormatString("Failed to connect to master server at %s", from.c_str()));
            // Failures reported by the peer pass the message ID itself; those found locally use
            // negative numbers such as -2, -3 and -5.
            SendToScripts("OnFailedToConnectToMasterServer", RakNet::ID_CONNECTION_ATTEMPT_FAILED);
            m_RegisterPending = m_UpdatePending = m_Registered = false;
            break;
        case RakNet::ID_ALREADY_CONNECTED:
            ErrorString("Already connected to the master server, the server probably hasn't cleaned up because of an "
                        "abrupt disconnection.");
            SendToScripts("OnFailedToConnectToMasterServer", RakNet::ID_ALREADY_CONNECTED);
            m_QueryPending = false;
            break;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            LogInfo("Disconnected from master server");
            SendToScripts("OnDisconnectedFromMasterServer", RakNet::ID_DISCONNECTION_NOTIFICATION);
            m_QueryPending = false;
            break;
        case RakNet::ID_CONNECTION_LOST:
            if (server)
            {
                LogInfo("Lost connection to master server, reconnecting and resending host info");
                // SendHostUpdate refuses to run while an update is pending, so the flags are
                // dropped first.
                m_RegisterPending = m_UpdatePending = m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                ErrorString("Connection with master server lost");
                SendToScripts("OnDisconnectedFromMasterServer", RakNet::ID_CONNECTION_LOST);
                m_QueryPending = false;
            }
            break;
        case RakNet::ID_CONNECTION_BANNED:
            ErrorString("Temporarily banned from the master server");
            SendToScripts("OnFailedToConnectToMasterServer", RakNet::ID_CONNECTION_BANNED);
            break;
        case RakNet::ID_DATABASE_QUERY_REPLY: ReceiveHostList(packet); break;
        case RakNet::ID_DATABASE_UNKNOWN_TABLE: ErrorString("Unkown game type"); break;
        case RakNet::ID_DATABASE_INCORRECT_PASSWORD: ErrorString("Incorrect master server password"); break;
        case kIdentifier:
        {
            // The identifier is the 32 bits after the message ID byte. From then on SendHostUpdate
            // passes it with the row.
            BitStream stream(packet.data, packet.length);
            stream.IgnoreBits(8);
            UInt32 identifier = 0;
            if (!stream.Read(identifier))
            {
                ErrorString("Received a damaged identifier from the master server");
                break;
            }
            LogInfo(FormatString("Received identifier %u from master server", identifier));
            SendToScripts("OnMasterServerEvent", 3);
            m_RowIdentifier = static_cast<SInt32>(identifier);
            break;
        }
        case kRedirect: Redirect(packet); break;
        case kMessage:
        {
            BitStream stream(packet.data, packet.length);
            stream.IgnoreBits(8);
            // Checked against what is left after the ID and the length field: in a 12-byte packet
            // 7 bytes remain, so a length of 8 is refused before any memory is reserved for it.
            UInt32 length = 0;
            // The text is as long as the packet holds, and ends there.
            if (!stream.Read(length) || length > stream.GetNumberOfUnreadBits() / 8)
            {
                ErrorString("Received a damaged message from the master server");
                break;
            }
            if (length > 0)
            {
                std::string text(length, '\0');
                stream.ReadBytes(text.data(), length);
                // Cuts the text at its first NUL; the string's own terminator bounds the search
                // when the text holds none.
                text.resize(std::strlen(text.c_str()));
                LogString(FormatString("Message from master server: %s", text.c_str()));
            }
            break;
        }
        default:
            ErrorString(FormatString("Unknown message from master server (%s) %d", from.c_str(), packet.data[0]));
            break;
    }
}

void MasterServerInterface::ReceiveHostList(RakNet::Packet& packet)
{
    LogInfo("Incoming host list query response from master server.");
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBits(8);
    RakNet::DataTable table;
    const bool read = table.Deserialize(stream);
    // The old list goes even when the reply can't be read, so scripts never see stale hosts after
    // event 4.
    m_HostList.clear();
    if (read)
    {
        for (const RakNet::DataTable::Row& row : table.rows)
        {
            const std::string* name = TextOf(row, kReplyGameName);
            const DataCell* ip = CellOf(row, kReplyIPAddress);
            const std::string* guid = TextOf(row, kReplyGUID);
            const SInt32 port = NumberOf(row, kReplyPort);
            // Name, address, port and GUID are required. A row lacking one is skipped and the rest
            // are still read; the remaining columns fall back to 0, false or no comment.
            if (name == nullptr || ip == nullptr || ip->type != RakNet::kCellBinary || ip->bytes.empty() || port == 0 ||
                guid == nullptr)
            {
                ErrorString("Received malformed data in the host list from the master server\n");
                continue;
            }
            HostData host;
            host.useNat = NumberOf(row, kReplyNat);
            // Taken from the current game type, not from the reply.
            host.gameType = m_GameType;
            host.gameName = *name;
            host.connectedPlayers = NumberOf(row, kReplyConnectedPlayers);
            host.playerLimit = NumberOf(row, kReplyPlayerLimit);
            host.port = port;
            host.passwordProtected = NumberOf(row, kReplyPasswordProtected) != 0;
            host.guid = *guid;
            if (const std::string* comment = TextOf(row, kReplyComment))
                host.comment = *comment;
            // The addresses are packed in 16-byte slots, and a slot starting with NUL ends the
            // list: 32 bytes hold up to two. A size of 20 is reported, and the host is still
            // listed, without addresses.
            if (ip->bytes.size() % kIPSlot != 0)
                ErrorString(FormatString("Malformed data inside IP information packet. Size was %d",
                                         static_cast<int>(ip->bytes.size())));
            else
                for (size_t at = 0; at + kIPSlot <= ip->bytes.size() && ip->bytes[at] != 0; at += kIPSlot)
                {
                    // At most the 16 bytes of the slot, whether or not they end in a NUL.
                    const char* slot = reinterpret_cast<const char*>(&ip->bytes[at]);
                    host.ip.emplace_back(slot, strnlen(slot, kIPSlot));
                }
            m_HostList.push_back(std::move(host));
        }
    }
    // Sent whether or not the table could be read.
    SendToScripts("OnMasterServerEvent", 4);
}

void MasterServerInterface::Redirect(RakNet::Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBits(8);
    UInt32 master = 0, facilitator = 0;
    UInt16 masterPort = 0, facilitatorPort = 0;
    // All four values are read before anything changes, so a damaged packet leaves both addresses
    // as they were. A full one has 12 bytes after the ID.
    if (!stream.Read(master) || !stream.Read(masterPort) || !stream.Read(facilitator) || !stream.Read(facilitatorPort))
    {
        ErrorString("Received a damaged redirect from the master server");
        return;
    }
    // Addresses arrive with their bits inverted, ports do not: 0x80FFFFFE becomes 0x7F000001.
    const SystemAddress newMaster{~master, masterPort, 0xFFFF};
    const SystemAddress newFacilitator{~facilitator, facilitatorPort, 0xFFFF};
    NetworkSession* session = Session();
    if (session != nullptr)
        session->ChangeFacilitator(newFacilitator);
    // Remembered because the server branch still has to close the connection to it after the
    // member is overwritten.
    const SystemAddress old = m_MasterServerAddress;
    m_MasterServerAddress = newMaster;
    // Cleared before SendHostUpdate below, which would otherwise ignore the call as already
    // waiting.
    m_RegisterPending = m_UpdatePending = m_Registered = false;
    if (session != nullptr && session->GetRole() == NetworkSession::kRoleServer)
    {
        session->GetPeer().CloseConnection(old, true);
        LogInfo(FormatString("Redirecting master server host updates to %s", newMaster.ToString().c_str()));
        LogInfo(FormatString("Changing facilitator location to %s", newFacilitator.ToString().c_str()));
        SendHostUpdate();
    }
    else
    {
        LogInfo(FormatString("Redirecting master server host list queries to %s", newMaster.ToString().c_str()));
        LogInfo(FormatString("Changing facilitator location to %s", newFacilitator.ToString().c_str()));
        // The query peer has a single connection, so it is shut down to drop the old server. The
        // pending flag must be cleared before QueryHostList, which then starts the peer again and
        // attaches the client.
        m_QueryPeer->Shutdown(200);
        m_QueryClient.Detach();
        m_QueryPending = false;
        QueryHostList(m_GameType);
    }
}

void MasterServerInterface::NetworkUpdate()
{
    if (!m_QueryPeer)
        return;
    // An interval of 0 or less turns periodic updates off. With 10, a row sent at 100 is checked
    // again once the time is past 110. This comes before the check of the query peer because
    // updates use the session's peer.
    if (m_UpdateInterval > 0 && m_Registered && Now() - m_LastUpdateTime > m_UpdateInterval && m_GameName.size() >= 2 &&
        !m_RegisterPending)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // A host that only browses lets go of the query peer after 20 seconds without a query; the
    // next QueryHostList starts it again.
    if (!m_Registered && !m_RegisterPending && Now() - m_LastQueryTime > 20.0)
    {
        m_QueryPeer->Shutdown(50);
        return;
    }
    ProcessQueryPeerPackets();
}

void MasterServerInterface::ProcessQueryPeerPackets()
{
    // Handling a packet may shut the peer down, so its state is tested before each Receive.
    while (m_QueryPeer->IsActive())
    {
        RakNet::Packet* packet = m_QueryPeer->Receive();
        if (packet == nullptr)
            break;
        ProcessPacket(*packet);
        // A redirect may have shut the peer down and started it again: the packet is still ours.
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    // An address of 0 makes ResolveAddress look up the default host again on next use.
    m_MasterServerAddress = SystemAddress{0, kDefaultPort, 0xFFFF};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegisterPending = m_QueryPending = m_UpdatePending = false;
    m_RowIdentifier = -1;
    m_Registered = false;
    m_UpdateInterval = 10;
    m_DedicatedServer = false;
}

#pragma once
// MasterServerInterface (class 155, manager-table slot 14): advertises this host on a master server
// and fetches the list of advertised hosts of a game type. An advertisement is one row of the
// master server's table named after the game type, written over the network manager's peer; host
// lists are queried over a private peer that connects only while it is needed. The master server
// may answer with the row's identifier (200), redirect to another master server (201) or send a
// text (202).
//
// Scripts hear "OnMasterServerEvent" (0 empty game type, 1 empty game name, 2 host not running,
// 3 registered, 4 host list received), "OnFailedToConnectToMasterServer" (-2, -3, -5 or the
// library's failure number) and "OnDisconnectedFromMasterServer" (19 or 20), through the network
// manager's script-message sink.
//
// Everything read from the master server is bounded by the bytes that remain.
//
//   MasterServerInterface& master = ...;
//   master.SetMasterServerAddress(address);
//   master.RegisterHost("Racing", "Evening race", "bring a car");
//   master.QueryHostList("Racing");      // later: GetHostList(), event 4
//
// Main thread only.

#include "Platform/RakNet/LightweightDatabase.h"
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Networking/Ping.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NetworkManager;
class NetworkSession;

struct HostData
{
    SInt32 useNat = 0;
    std::string gameType;
    std::string gameName;
    SInt32 connectedPlayers = 0;
    SInt32 playerLimit = 0;
    std::vector<std::string> ip;
    SInt32 port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(MasterServerInterface)),
        kDefaultPort = 23466,
    };
    enum MessageID : UInt8
    {
        kIdentifier = 200,
        kRedirect = 201,
        kMessage = 202,
    };
    using Clock = std::function<double()>;
    using AddressSource = std::function<int(char (&)[kMaxInterfaceAddresses * kInterfaceAddressSlotSize])>;

    explicit MasterServerInterface(MemoryLabel label);
    ~MasterServerInterface() override;

    void PrepareForDestroy() override;
    void FrameUpdate() override { NetworkUpdate(); }
    void ShutdownOnQuit() override { NetworkOnApplicationQuit(); }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    bool UpdateHostRecord(const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    // A packet from the master server, on either peer.
    void ProcessPacket(RakNet::Packet& packet);
    void NetworkUpdate();
    void NetworkOnApplicationQuit();

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    SInt32 GetRowIdentifier() const { return m_RowIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    // Address 0 means the default host (a setting, "localhost" unless changed), resolved first.
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    void SetDefaultHost(const std::string& host) { m_DefaultHost = host; }
    void SetUpdateInterval(SInt32 seconds) { m_UpdateInterval = seconds; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    // Seconds of wall time; a test installs its own clock, and its own interface addresses.
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    void SetAddressSource(AddressSource source) { m_AddressSource = std::move(source); }
    RakNet::RakPeer& GetQueryPeer() { return *m_QueryPeer; }
    const std::vector<RakNet::DataCellUpdate>& GetRegistrationCells() const { return m_Cells; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    bool ResolveAddress();
    bool EnsureConnection();
    void WriteRow(bool withIdentifier);
    void ReceiveHostList(RakNet::Packet& packet);
    void Redirect(RakNet::Packet& packet);
    void ProcessQueryPeerPackets();
    void InstallPacketFilter();
    NetworkSession* Session() const;
    double Now() const;
    void SendToScripts(const char* message, int argument) const;
    void LogInfo(const std::string& text) const;
    void LogFull(const std::string& text) const;
    SInt32 DebugLevel() const;

    std::unique_ptr<RakNet::RakPeer> m_QueryPeer;
    RakNet::LightweightDatabaseClient m_QueryClient;
    RakNet::LightweightDatabaseClient m_RegistrationClient;
    bool m_RegisterPending = false;
    bool m_QueryPending = false;
    bool m_UpdatePending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    SInt32 m_RowIdentifier = -1;
    bool m_Registered = false;
    double m_LastUpdateTime = 0.0;
    RakNet::SystemAddress m_MasterServerAddress{0, kDefaultPort, 0xFFFF};
    SInt32 m_UpdateInterval = 10;
    std::vector<RakNet::DataCellUpdate> m_Cells;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    Clock m_Clock;
    AddressSource m_AddressSource;
    std::string m_DefaultHost = "localhost";
    NetworkSession* m_FilteredSession = nullptr;
};

MasterServerInterface* GetMasterServerInterfaceIfExists();

/*
 * Runs a real master server, the network manager and the master-server interface in one process
 * over loopback, and checks what the two ends hold afterwards. The master handles messages only
 * inside Update, so the tests pump it through RunMasterUntil until a condition holds. Results are
 * read from the master's tables, from the interface's host list and from m_Events, where the
 * session's script messages are kept as text. The interface's clock is m_Now, which tests move by
 * hand, while waiting is bounded by real time. One test skips the network and hands packets
 * straight to the interface.
 */
#include "Platform/RakNet/LightweightDatabase.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/NetworkServices/MasterServer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Initialized at namespace scope, so AddOnce has run before the fixture first produces objects.
const ::testing::Environment* const s_MasterServerEnvironment = ObjectModelTestEnvironment::AddOnce();

// The condition is tested before the first step, so one that already holds returns true without
// pumping. It runs again on each round and may have side effects, such as draining a peer's
// packets.
bool RunMasterUntil(const std::function<void()>& step, const std::function<bool()>& condition)
{
    // Ten seconds of real time in milliseconds; moving m_Now neither shortens nor lengthens it.
    const RakNet::Time end = RakNet::GetTime() + 10000;
    while (!condition())
    {
        // Looked at only after the condition failed, so a condition met by the last step still
        // counts even if that step ran past the bound.
        if (RakNet::GetTime() > end)
            return false;
        step();
        RakNet::RakSleep(1);
    }
    return true;
}

// The network manager and the master-server interface in their slots, a master server on
// loopback, and what the scripts were told.
class MasterServerTest : public ::testing::Test
{
protected:
    // The master comes first because the interface needs its address, and that is known only once
    // it listens.
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the tests do not depend on a fixed one.
        ASSERT_TRUE(m_Master.Start(0));
        m_Manager = static_cast<NetworkManager*>(
            Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->InitializeDefaults();
        // The slot only points at the manager; the fixture destroys the object itself in TearDown.
        SetManagerInTable(NetworkManager::kManagerTableSlot, m_Manager);
        m_Interface = static_cast<MasterServerInterface*>(
            Object::Produce(ClassID(MasterServerInterface), 0, kMemBaseObject, kCreateObjectDefault));
        m_Interface->InitializeDefaults();
        SetManagerInTable(MasterServerInterface::kManagerTableSlot, m_Interface);
        // Points the interface at the loopback master before any test registers or queries.
        m_Interface->SetMasterServerAddress(m_Master.GetAddress());
        // Reads m_Now at the time of the call, so a test that adds 11.0 to it has moved the
        // interface eleven seconds on without waiting.
        m_Interface->SetClock([this] { return m_Now; });
        // A fixed address in place of the machine's own keeps the stored IP cell the same
        // everywhere. The text takes 8 characters and a NUL, the rest of the buffer is zeroed, and
        // the 1 returned stands for the one slot filled.
        m_Interface->SetAddressSource([](char(&buffer)[kMaxInterfaceAddresses * kInterfaceAddressSlotSize]) {
            std::memset(buffer, 0, sizeof(buffer));
            std::strcpy(buffer, "10.1.2.3");
            return 1;
        });
        // Turns a message into one comparable string: OnMasterServerEvent with the argument 3
        // becomes "OnMasterServerEvent(3)", and a message without an argument stays the bare name.
        m_Manager->GetSession().SetScriptMessageSink([this](const char* message, bool hasArgument, int argument) {
            m_Events.push_back(hasArgument ? std::string(message) + "(" + std::to_string(argument) + ")" : message);
        });
    }
    // Takes SetUp apart backwards. A manager's slot is cleared before its object is destroyed, so
    // the table never points at a destroyed object, and the master stops last.
    void TearDown() override
    {
        // The clients go while the game session they are connected to still exists.
        m_Clients.clear();
        SetManagerInTable(MasterServerInterface::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Interface);
        SetManagerInTable(NetworkManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Manager);
        m_Master.Stop();
    }
    // One round of all the parties on the test's thread. A request and its answer may need several
    // rounds, which is why callers repeat it under a condition.
    void Step()
    {
        m_Master.Update();
        m_Manager->GetSession().Update();
        m_Interface->NetworkUpdate();
        for (auto& client : m_Clients)
            client->Update();
    }
    // Matches the whole string, argument included. Events pile up during a test, so a test that
    // waits for the same event twice clears m_Events in between.
    bool Has(const std::string& event) const
    {
        return std::find(m_Events.begin(), m_Events.end(), event) != m_Events.end();
    }
    // The value of a cell of the host's row on the master server.
    const RakNet::DataCell* StoredCell(const std::string& table, const std::string& column)
    {
        // The rows belong to the master, so a cell returned from here should be used before the
        // next Step, which may change the table.
        const std::vector<MasterServer::Row>* rows = m_Master.FindTable(table);
        if (rows == nullptr || rows->empty())
            return nullptr;
        // Looks at the first row only, which is enough where a single host has registered. A
        // missing table, an empty one or an unknown column gives null.
        for (const RakNet::DataCellUpdate& update : rows->front().cells)
            if (update.columnName == column)
                return &update.cell;
        return nullptr;
    }

    MasterServer m_Master;
    // Both raw pointers are owned by the fixture from SetUp to TearDown.
    NetworkManager* m_Manager = nullptr;
    MasterServerInterface* m_Interface = nullptr;
    std::vector<std::unique_ptr<NetworkSession>> m_Clients;
    std::vector<std::string> m_Events;
    // In seconds.
    double m_Now = 1000.0;
};

TEST_F(MasterServerTest, AHostWithThreePlayersRegistersItselfAndGetsItsIdentifier)
{
    NetworkSession& game = m_Manager->GetSession();
    // Room for 8 clients on a port the system picks. The host counts itself too, so the row's
    // player limit is expected to be 8 + 1 = 9.
    ASSERT_TRUE(game.InitializeServer(8, 0));
    for (int i = 0; i < 3; ++i)
    {
        m_Clients.push_back(std::make_unique<NetworkSession>());
        // A result of 0 means only that connecting has begun; the wait below finishes it. The port
        // is read back from the peer because the server was started on port 0.
        ASSERT_EQ(0, m_Clients.back()->Connect("127.0.0.1", game.GetPeer().GetInternalID().port, ""));
    }
    // Registering before all three have joined could store a smaller count than the 3 + 1 = 4
    // checked below.
    ASSERT_TRUE(RunMasterUntil([&] { Step(); }, [&] { return game.GetPlayers().size() == 3; }));
    m_Interface->RegisterHost("Racing", "Evening race", "bring a car");
    // The identifier is -1 until the master's answer to the registration has been processed.
    ASSERT_TRUE(RunMasterUntil([&] { Step(); }, [&] { return m_Interface->GetRowIdentifier() != -1; }));
    EXPECT_TRUE(Has("OnMasterServerEvent(3)"));
    EXPECT_TRUE(m_Interface->IsRegistered());
    // Not dedicated: the host counts itself.
    ASSERT_NE(nullptr, StoredCell("Racing", "Connected players"));
    EXPECT_EQ(4.0, StoredCell("Racing", "Connected players")->number);
    EXPECT_EQ(9.0, StoredCell("Racing", "Player limit")->number);
    EXPECT_EQ("Evening race", StoredCell("Racing", "Game name")->text);
    // One address from the fixture's source, in one slot of 16 bytes.
    EXPECT_EQ(16u, StoredCell("Racing", "IP address")->bytes.size());
    EXPECT_EQ(game.GetPeer().GetInternalID().port, StoredCell("Racing", "Port")->number);

    // A second registration within two seconds is ignored.
    m_Now += 1.0;
    m_Interface->RegisterHost("Racing", "Another name", "");
    // Read from the interface's own cells, where index 1 is the game name, so no round trip to the
    // master is needed.
    EXPECT_EQ("Evening race", m_Interface->GetRegistrationCells()[1].cell.text);
    // The host's players change: the periodic update sends the new count under the identifier.
    m_Clients.pop_back();
    // The host must have noticed the departure before the clock jumps; otherwise the periodic
    // update could go out with the old count.
    ASSERT_TRUE(RunMasterUntil([&] { Step(); }, [&] { return game.GetPlayers().size() == 2; }));
    // The clock goes from 1001 to 1012, which makes the periodic update due. Two clients and the
    // host give the 3 awaited.
    m_Now += 11.0;
    ASSERT_TRUE(
        RunMasterUntil([&] { Step(); }, [&] { return StoredCell("Racing", "Connected players")->number == 3.0; }));
    // Still one row: the update changed the row named by the identifier and did not add a second.
    EXPECT_EQ(1u, m_Master.FindTable("Racing")->size());

    LogCapture log;
    // The first case leaves both texts empty yet expects the game type's error, so the type must
    // be checked before the name.
    const char* refusals[][2] = {{"", "Empty game type given during host registration, aborting"},
                                 {"Racing", "Empty game name given during host registration, aborting"}};
    // Moves past the two-second limit, so that it cannot be what stops the calls below.
    m_Now += 5.0;
    for (const auto& refusal : refusals)
    {
        // Announced before the call that logs it.
        log.ExpectError(refusal[1]);
        m_Interface->RegisterHost(refusal[0], "", "");
    }
    EXPECT_TRUE(Has("OnMasterServerEvent(0)"));
    EXPECT_TRUE(Has("OnMasterServerEvent(1)"));
}

TEST_F(MasterServerTest, AHostListOfFiftyHostsComesBackWhole)
{
    // Fifty hosts, each its own peer writing its row as the interface does.
    std::vector<std::unique_ptr<RakNet::RakPeer>> hosts;
    // writers[i] sends through hosts[i]; the two are matched by index.
    std::vector<RakNet::LightweightDatabaseClient> writers(50);
    const unsigned char protocol[3] = {2, 0, 0};
    for (int i = 0; i < 50; ++i)
    {
        // Held by pointer, so a growing vector does not move a peer that is already running.
        hosts.push_back(std::make_unique<RakNet::RakPeer>());
        ASSERT_TRUE(hosts.back()->Startup(1, 0));
        ASSERT_TRUE(hosts.back()->Connect("127.0.0.1", m_Master.GetAddress().port, nullptr, 0));
    }
    // Connected on both sides: the master counts a connection before the host hears it was taken.
    ASSERT_TRUE(RunMasterUntil([&] { m_Master.Update(); },
                               [&] {
                                   return m_Master.GetConnectedSystems().size() == hosts.size() &&
                                          std::all_of(hosts.begin(), hosts.end(),
                                                      [](const std::unique_ptr<RakNet::RakPeer>& host) {
                                                          return host->NumberOfConnections() == 1;
                                                      });
                               }));
    for (int i = 0; i < 50; ++i)
    {
        std::vector<RakNet::DataCellUpdate> cells(8);
        // names[c] labels cells[c], so the values set below must keep this order.
        const char* names[8] = {
            "NAT",  "Game name", "Connected players", "Player limit", "Password protected", "IP address",
            "Port", "Comment"};
        for (int c = 0; c < 8; ++c)
            cells[static_cast<size_t>(c)].columnName = names[c];
        cells[0].cell.SetNumber(0);
        cells[1].cell.SetText("Game " + std::to_string(i));
        cells[2].cell.SetNumber(1);
        cells[3].cell.SetNumber(4);
        // Password and comment vary independently: host 6 has neither, host 7 has both, and host 9
        // has a password only.
        cells[4].cell.SetNumber(i % 2);
        // The array is zero-filled after the text, so the second slot is empty and the host list
        // should show one address, not two.
        char ip[32] = "127.0.0.1";
        cells[5].cell.SetBinary(ip, 32); // two slots, the second empty
        cells[6].cell.SetNumber(hosts[static_cast<size_t>(i)]->GetInternalID().port);
        cells[7].cell.SetText(i % 3 == 0 ? "" : "comment");
        writers[static_cast<size_t>(i)].Attach(hosts[static_cast<size_t>(i)].get());
        ASSERT_TRUE(writers[static_cast<size_t>(i)].UpdateRow(protocol, "Racing", "", 1, false, 0, cells,
                                                              m_Master.GetAddress()));
    }
    // The table does not exist until the first row arrives, hence the null check before its size.
    ASSERT_TRUE(
        RunMasterUntil([&] { m_Master.Update(); },
                       [&] { return m_Master.FindTable("Racing") && m_Master.FindTable("Racing")->size() == 50; }));
    // Only starts the query; the list is read after event 4 has reached the scripts.
    m_Interface->QueryHostList("Racing");
    ASSERT_TRUE(RunMasterUntil([&] { Step(); }, [&] { return Has("OnMasterServerEvent(4)"); }));
    const std::vector<HostData>& list = m_Interface->GetHostList();
    ASSERT_EQ(50u, list.size());
    // The rows come in the order they were written, which the hosts' threads decide.
    std::vector<bool> seen(50, false);
    for (const HostData& host : list)
    {
        // Skips the five characters of "Game ", so "Game 37" gives 37.
        const int i = std::stoi(host.gameName.substr(5));
        // With exactly 50 entries, all in range and none repeated, no host can be missing.
        ASSERT_TRUE(i >= 0 && i < 50 && !seen[static_cast<size_t>(i)]) << host.gameName;
        seen[static_cast<size_t>(i)] = true;
        EXPECT_EQ(std::vector<std::string>{"127.0.0.1"}, host.ip);
        EXPECT_EQ(i % 2 == 1, host.passwordProtected);
        EXPECT_EQ(hosts[static_cast<size_t>(i)]->GetInternalID().port, host.port);
        EXPECT_EQ(i % 3 == 0 ? "" : "comment", host.comment);
    }
    for (auto& host : hosts)
        host->Shutdown(0);
}

TEST_F(MasterServerTest, DamagedRowsAndTablesAreReportedAndARedirectRunsTheQueryAgain)
{
    LogCapture log;
    // A row whose IP cell is 40 bytes long: kept without addresses.
    MasterServer::Row odd;
    // AddRow bypasses the network, so the test fills in the GUID itself.
    odd.guid = "77";
    odd.cells.resize(3);
    odd.cells[0].columnName = "Game name";
    odd.cells[0].cell.SetText("Odd");
    // 40 bytes is neither one slot of 16 nor two making 32.
    char forty[40] = "127.0.0.1";
    odd.cells[1].columnName = "IP address";
    odd.cells[1].cell.SetBinary(forty, sizeof(forty));
    odd.cells[2].columnName = "Port";
    odd.cells[2].cell.SetNumber(5000);
    m_Master.AddRow("Racing", odd);
    // A row without a port: refused.
    MasterServer::Row portless = odd;
    // Removes the port only because Port is the last cell of the copied row.
    portless.cells.pop_back();
    m_Master.AddRow("Racing", portless);
    log.ExpectError("Malformed data inside IP information packet. Size was 40");
    log.ExpectError("Received malformed data in the host list from the master server\n");
    m_Interface->QueryHostList("Racing");
    ASSERT_TRUE(RunMasterUntil([&] { Step(); }, [&] { return Has("OnMasterServerEvent(4)"); }));
    // The refused row does not cost the readable one beside it its place in the list.
    ASSERT_EQ(1u, m_Interface->GetHostList().size());
    EXPECT_EQ("Odd", m_Interface->GetHostList()[0].gameName);
    EXPECT_TRUE(m_Interface->GetHostList()[0].ip.empty());

    // A table that cannot be read still empties the list and tells the scripts.
    m_Events.clear();
    // No host registers in this test, so the one connected system is the interface's query peer,
    // and index 0 below addresses it.
    ASSERT_EQ(1u, m_Master.GetConnectedSystems().size());
    // A reply that ends right after its column count, so there is nothing behind the count to
    // read.
    RakNet::BitStream damaged;
    damaged.Write(static_cast<unsigned char>(RakNet::ID_DATABASE_QUERY_REPLY));
    damaged.Write(static_cast<uint32_t>(1000)); // more columns than any table has
    ASSERT_TRUE(m_Master.SendRaw(m_Master.GetConnectedSystems()[0], damaged));
    ASSERT_TRUE(RunMasterUntil([&] { Step(); }, [&] { return Has("OnMasterServerEvent(4)"); }));
    EXPECT_TRUE(m_Interface->GetHostList().empty());

    // A redirect to a second master server: the query runs there.
    MasterServer second;
    ASSERT_TRUE(second.Start(0));
    // Copied from the row that still has its port, so it is accepted.
    MasterServer::Row other = odd;
    other.cells[0].cell.SetText("Elsewhere");
    // The same text cut to 16 bytes is exactly one slot and holds the whole address.
    other.cells[1].cell.SetBinary(forty, 16);
    second.AddRow("Racing", other);
    m_Events.clear();
    RakNet::SystemAddress facilitator;
    facilitator.SetBinaryAddress("127.0.0.1");
    // Only fills the message; the test does not check what becomes of the facilitator.
    facilitator.port = 50005;
    // Travels over the connection left open by the first query. QueryHostList is not called again,
    // so the next event 4 must come from the interface repeating the query by itself.
    ASSERT_TRUE(m_Master.SendRedirect(m_Master.GetConnectedSystems()[0], second.GetAddress(), facilitator));
    ASSERT_TRUE(RunMasterUntil(
        [&] {
            Step();
            // Step knows only the fixture's master, so the second one has to be pumped here to
            // answer.
            second.Update();
        },
        [&] { return Has("OnMasterServerEvent(4)"); }));
    EXPECT_EQ(second.GetAddress(), m_Interface->GetMasterServerAddress());
    ASSERT_EQ(1u, m_Interface->GetHostList().size());
    EXPECT_EQ("Elsewhere", m_Interface->GetHostList()[0].gameName);
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1"}, m_Interface->GetHostList()[0].ip);
    second.Stop();
}

TEST_F(MasterServerTest, AnUnknownGameTypeIsReportedAndAnIdleQueryPeerDisconnects)
{
    LogCapture log;
    // Must equal the logged text letter for letter, as must the comparison in the wait below.
    log.ExpectError("Unkown game type");
    m_Interface->QueryHostList("Nothing");
    // An unknown table brings the scripts no event to wait for, so the log is polled instead.
    bool reported = false;
    ASSERT_TRUE(RunMasterUntil([&] { Step(); },
                               [&] {
                                   for (const LogCapture::Entry& entry : log.Entries())
                                       reported = reported || entry.message == "Unkown game type";
                                   return reported;
                               }));
    EXPECT_TRUE(m_Interface->GetQueryPeer().IsActive());
    // 21 seconds pass without another query, and a single NetworkUpdate must then close the query
    // peer.
    m_Now += 21.0;
    m_Interface->NetworkUpdate();
    EXPECT_FALSE(m_Interface->GetQueryPeer().IsActive());
    log.ExpectError("Empty game type given in QueryHostList(), aborting query.");
    m_Interface->QueryHostList("");

    // Quitting clears the address to zero and returns the port to the default. No host registered
    // in this test, so the identifier is -1 throughout.
    m_Interface->NetworkOnApplicationQuit();
    EXPECT_EQ(0u, m_Interface->GetMasterServerAddress().binaryAddress);
    EXPECT_EQ(MasterServerInterface::kDefaultPort, m_Interface->GetMasterServerAddress().port);
    EXPECT_EQ(-1, m_Interface->GetRowIdentifier());
}

TEST_F(MasterServerTest, EachMessageOfTheMasterServerHasItsHandling)
{
    LogCapture log;
    struct Case
    {
        // The message's identifier byte followed by its payload.
        std::vector<unsigned char> bytes;
        // Null when the message should log no error.
        const char* error;
        // Null leaves the events unchecked; it does not assert that none came.
        const char* event;
    };
    // The order matters for the final check: the good 200 message comes before the damaged one.
    // Its four bytes 0, 0, 1, 2 are read high byte first, giving 0x102.
    const Case cases[] = {
        {{RakNet::ID_CONNECTION_ATTEMPT_FAILED},
         "Failed to connect to master server at 127.0.0.1:40001",
         "OnFailedToConnectToMasterServer(15)"},
        {{RakNet::ID_ALREADY_CONNECTED},
         "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
         "disconnection.",
         "OnFailedToConnectToMasterServer(16)"},
        {{RakNet::ID_DISCONNECTION_NOTIFICATION}, nullptr, "OnDisconnectedFromMasterServer(19)"},
        {{RakNet::ID_CONNECTION_LOST}, "Connection with master server lost", "OnDisconnectedFromMasterServer(20)"},
        {{RakNet::ID_CONNECTION_BANNED},
         "Temporarily banned from the master server",
         "OnFailedToConnectToMasterServer(22)"},
        {{RakNet::ID_DATABASE_UNKNOWN_TABLE}, "Unkown game type", nullptr},
        {{RakNet::ID_DATABASE_INCORRECT_PASSWORD}, "Incorrect master server password", nullptr},
        {{200, 0, 0, 1, 2}, nullptr, "OnMasterServerEvent(3)"},
        {{200, 0}, "Received a damaged identifier from the master server", nullptr},
        // A text longer than the message is refused; one without its NUL ends with the message.
        {{202, 0, 0, 0, 200, 'h', 'i'}, "Received a damaged message from the master server", nullptr},
        {{202, 0, 0, 0, 2, 'h', 'i'}, nullptr, nullptr},
        {{201, 1, 2}, "Received a damaged redirect from the master server", nullptr},
        {{99}, "Unknown message from master server (127.0.0.1:40001) 99", nullptr},
    };
    for (const Case& c : cases)
    {
        // Keeps an event of an earlier case from satisfying this one.
        m_Events.clear();
        if (c.error != nullptr)
            log.ExpectError(c.error);
        // The cases are const and the packet needs writable data. The copy owns the bytes and
        // outlives the call below.
        std::vector<unsigned char> bytes = c.bytes;
        RakNet::Packet packet;
        packet.systemAddress.SetBinaryAddress("127.0.0.1");
        // Two of the expected errors quote this address and port.
        packet.systemAddress.port = 40001;
        packet.length = static_cast<unsigned int>(bytes.size());
        packet.data = bytes.data();
        m_Interface->ProcessPacket(packet);
        if (c.event != nullptr)
        {
            EXPECT_TRUE(Has(c.event)) << c.event;
        }
    }
    // The value from the good message has survived the cases after it, including the identifier
    // cut short.
    EXPECT_EQ(0x102, m_Interface->GetRowIdentifier());
}

TEST_F(MasterServerTest, AHostsRowsAreBoundedAcrossTablesAndTablesItEmptiedDoNotPileUp)
{
    // A bare peer in place of the interface, so the test can send rows and removals in any number
    // and order.
    RakNet::RakPeer host;
    ASSERT_TRUE(host.Startup(1, 0));
    ASSERT_TRUE(host.Connect("127.0.0.1", m_Master.GetAddress().port, nullptr, 0));
    ASSERT_TRUE(
        RunMasterUntil([&] { m_Master.Update(); },
                       [&] { return m_Master.GetConnectedSystems().size() == 1 && host.NumberOfConnections() == 1; }));
    RakNet::LightweightDatabaseClient writer;
    writer.Attach(&host);
    const unsigned char protocol[3] = {2, 0, 0};
    std::vector<RakNet::DataCellUpdate> cells(1);
    cells[0].columnName = "Game name";
    cells[0].cell.SetText("Game");
    // Filled by the handled lambda in the order the master's answers arrive.
    std::vector<uint32_t> identifiers;
    // A query's answer comes after every message before it was handled (one ordered channel).
    const auto handled = [&] {
        // Serves as a marker behind the messages already sent. Whether "Type 0" still exists does
        // not matter, since both possible answers are accepted.
        if (!writer.QueryTable(protocol, "Type 0", "", m_Master.GetAddress()))
            return false;
        bool answered = false;
        return RunMasterUntil([&] { m_Master.Update(); },
                              [&] {
                                  while (RakNet::Packet* packet = host.Receive())
                                  {
                                      RakNet::BitStream in(packet->data, packet->length);
                                      unsigned char id = 0;
                                      uint32_t identifier = 0;
                                      // Collects the row identifiers that arrive ahead of the
                                      // marker's answer; a registration the master refuses adds
                                      // none.
                                      if (in.Read(id) && id == 200 && in.Read(identifier))
                                          identifiers.push_back(identifier);
                                      answered = answered || id == RakNet::ID_DATABASE_QUERY_REPLY ||
                                                 id == RakNet::ID_DATABASE_UNKNOWN_TABLE;
                                      // Returned only after the last read from the packet's bytes.
                                      host.DeallocatePacket(packet);
                                  }
                                  return answered;
                              });
    };

    // A row under each of fifty game types: the host keeps as many as it may hold in one table.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(
            writer.UpdateRow(protocol, "Type " + std::to_string(i), "", 1, false, 0, cells, m_Master.GetAddress()));
    ASSERT_TRUE(handled());
    // Of 50 rows sent, the first 4 are kept. Being handled in order, identifiers[i] belongs to
    // "Type i", which the removals below rely on.
    ASSERT_EQ(MasterServer::kMaxRowsPerHost, identifiers.size());
    size_t rows = 0;
    for (int i = 0; i < 50; ++i)
        if (const std::vector<MasterServer::Row>* table = m_Master.FindTable("Type " + std::to_string(i)))
            rows += table->size();
    EXPECT_EQ(MasterServer::kMaxRowsPerHost, rows);

    // Rows written and removed in turn under ever new game types (the identifiers follow on).
    for (size_t i = 0; i < identifiers.size(); ++i)
        ASSERT_TRUE(writer.RemoveRow(protocol, "Type " + std::to_string(i), "", identifiers[i], m_Master.GetAddress()));
    // The master counts from 1, so the four kept rows hold 1 to 4 and the next row accepted should
    // get 5. This needs refused rows to use up no number.
    const uint32_t next = identifiers.back() + 1;
    // 2048 + 100 = 2148 new names, enough to push the table count past its limit unless emptied
    // tables are dropped.
    const size_t kChurn = MasterServer::kMaxTables + 100;
    for (size_t i = 0; i < kChurn; ++i)
    {
        const std::string table = "Churn " + std::to_string(i);
        ASSERT_TRUE(writer.UpdateRow(protocol, table, "", 1, false, 0, cells, m_Master.GetAddress()));
        // Sent without waiting for the row's identifier, which is predicted instead: row 10 should
        // get 5 + 10 = 15. A wrong guess would leave the row in place, and the host would soon
        // reach its limit of 4.
        ASSERT_TRUE(writer.RemoveRow(protocol, table, "", next + static_cast<uint32_t>(i), m_Master.GetAddress()));
    }
    // The master is not updated during the loop, so the wait covers 2148 writes and as many
    // removals.
    ASSERT_TRUE(handled());
    // 4 + 2148 = 2152 identifiers: no write was refused, so the removals did free the host's
    // places.
    EXPECT_EQ(MasterServer::kMaxRowsPerHost + kChurn, identifiers.size());
    EXPECT_LE(m_Master.GetTableCount(), MasterServer::kMaxTables);
    // The last table emptied is still known: its query answers an empty list.
    ASSERT_NE(nullptr, m_Master.FindTable("Churn " + std::to_string(kChurn - 1)));
    // Emptied tables go only when a new one needs room, and none was created after this one.
    EXPECT_TRUE(m_Master.FindTable("Churn " + std::to_string(kChurn - 1))->empty());
}
} // namespace

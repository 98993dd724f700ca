#include "Runtime/Networking/NetworkSession.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using RakNet::BitStream;

// Turns script messages into comparable text: an argument goes in brackets, so OnPlayerConnected
// with argument 1 becomes "OnPlayerConnected(1)", while a message without one stays the bare name.
// Order and repeats are kept, so comparing the whole vector also checks that nothing else was
// sent.
struct ScriptMessages
{
    std::vector<std::string> texts;
    NetworkSession::ScriptMessageSink Sink()
    {
        // The closure holds this object's address, so the object may not move or die while a
        // session can still send through the sink.
        return [this](const char* message, bool hasArgument, int argument) {
            texts.push_back(hasArgument ? std::string(message) + "(" + std::to_string(argument) + ")" : message);
        };
    }
    bool Has(const std::string& text) const
    {
        for (const std::string& seen : texts)
            if (seen == text)
                return true;
        return false;
    }
};

// A transform's state with the thresholds of the transform's synchronisation.
struct ObservedTransform final : INetworkObserved
{
    float position[3] = {};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    // Counts calls in both directions: on a sending peer the times the state was packed, on a
    // receiving peer the times a state was read. A refused message leaves it unchanged, which is
    // how several tests prove a refusal.
    int packs = 0;
    NetworkMessageInfoRecord lastInfo;
    bool SerializeState(StatePacker& packer, const NetworkMessageInfoRecord& info) override
    {
        ++packs;
        lastInfo = info;
        // The same three calls write and read the state, so their order is the layout of the
        // message. Moving one changes sender and receiver together.
        packer.SerializeVector3(position, 0.00001F);
        packer.SerializeQuaternion(rotation, 0.0001F);
        packer.SerializeVector3(scale, 0.00001F);
        // In reliable delta mode this answer decides whether a pass sends anything: an unchanged
        // transform is still packed but produces no message.
        return packer.HasChanged();
    }
};

// Updates the sessions until the condition holds; ten seconds bound the wait unless a test names
// its own bound.
bool UpdateUntil(const std::vector<NetworkSession*>& sessions, const std::function<bool()>& condition,
                 RakNet::Time bound = 10000)
{
    // The bound is in milliseconds. The condition is tested before the clock, so a result reached
    // in the last round still counts, and a condition that holds at the start returns without a
    // single Update.
    const RakNet::Time end = RakNet::GetTime() + bound;
    while (!condition())
    {
        if (RakNet::GetTime() > end)
            return false;
        // All peers are updated in turn on this one thread, since a handshake or a relayed call
        // needs work from both ends. With an empty list the loop merely waits for the condition.
        for (NetworkSession* session : sessions)
            session->Update();
        // Leaves the peers' network threads time to move data between rounds instead of spinning.
        RakNet::RakSleep(1);
    }
    return true;
}

// A server and any number of clients in one process, joined through 127.0.0.1. Entry i of clients
// and entry i of clientMessages are created together and belong together until a test clears one
// of the two lists.
struct Loopback
{
    NetworkSession server;
    ScriptMessages serverMessages;
    std::vector<std::unique_ptr<NetworkSession>> clients;
    // Held by pointer because each client's sink keeps the address of its recorder; growth of the
    // vector moves the pointers and leaves the recorders in place.
    std::vector<std::unique_ptr<ScriptMessages>> clientMessages;

    Loopback() { server.SetScriptMessageSink(serverMessages.Sink()); }

    std::vector<NetworkSession*> All()
    {
        std::vector<NetworkSession*> all{&server};
        for (auto& client : clients)
            all.push_back(client.get());
        return all;
    }

    bool Start(int clientCount)
    {
        // Port 0 takes any free port, so parallel runs do not collide. The clients ask the
        // server's peer for the port it really got.
        if (!server.InitializeServer(64, 0))
            return false;
        return AddClients(clientCount);
    }

    bool AddClients(int count)
    {
        // Remembers where the new clients begin, so a later call waits for its own clients and not
        // again for earlier ones.
        const size_t first = clients.size();
        for (int i = 0; i < count; ++i)
        {
            clients.push_back(std::make_unique<NetworkSession>());
            clientMessages.push_back(std::make_unique<ScriptMessages>());
            clients.back()->SetScriptMessageSink(clientMessages.back()->Sink());
            // A result of 0 says only that the attempt has started. The connection and the
            // handshake are completed by the updates in the wait below.
            if (clients.back()->Connect("127.0.0.1", server.GetPeer().GetInternalID().port, "") != 0)
                return false;
        }
        // The server is in the list as well, because it has to answer the clients' inits. A client
        // counts as ready once its role has become client.
        return UpdateUntil(All(), [&] {
            for (size_t i = first; i < clients.size(); ++i)
                if (clients[i]->GetRole() != NetworkSession::kRoleClient)
                    return false;
            return true;
        });
    }
};

TEST(NetworkSession, HandshakeGivesPlayerIDsAndBatches)
{
    Loopback net;
    ASSERT_TRUE(net.Start(1));
    NetworkSession& client = *net.clients[0];
    // The server is player 0, so the first client gets 1.
    EXPECT_EQ(1, client.GetPlayerID());
    // (100 - 1) / 50 + 1 batches of 50.
    EXPECT_EQ((std::vector<UInt32>{0, 1}), client.GetViewIDAllocator().GetOwnBatches());
    EXPECT_EQ(50, client.GetViewIDAllocator().GetBatchSize());
    EXPECT_TRUE(net.clientMessages[0]->Has("OnConnectedToServer"));
    EXPECT_TRUE(net.serverMessages.Has("OnPlayerConnected(1)"));
    // ID 99 is the last of the client's second batch: 99 / 50 = 1, and batch 1 covers 50 to 99.
    // The server must therefore name player 1 as its owner.
    EXPECT_EQ(1, net.server.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(99)));
    // A client lists just the server here, not itself.
    ASSERT_EQ(1u, client.GetPlayers().size());
    EXPECT_EQ(0, client.GetPlayers()[0].playerIndex);

    ASSERT_TRUE(net.AddClients(1));
    EXPECT_EQ(2, net.clients[1]->GetPlayerID());
    // The second client's two batches follow as 2 and 3, covering 100 to 199. ID 150 is the first
    // of batch 3.
    EXPECT_EQ(2, net.server.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(150)));

    // After a disconnect the player IDs start again at 1.
    net.server.Disconnect(0, true);
    EXPECT_TRUE(net.serverMessages.Has("OnDisconnectedFromServer(19)"));
    // The old clients have to go before the restart, since the check below reads clients[0] and
    // must find the new one. clientMessages keeps its old entries, so from here on its indexes no
    // longer match those of clients.
    net.clients.clear();
    ASSERT_TRUE(net.Start(1));
    EXPECT_EQ(1, net.clients[0]->GetPlayerID());
}

// Each case breaks one thing in the message: a batch size of 0, a count with no batches behind it,
// a count of 3 with two batches present, and a message that ends after two fields. The session has
// to refuse it before taking over a role or a player ID.
TEST(NetworkSession, ServerInitsThatCannotBeRightAreRefused)
{
    struct Case
    {
        std::vector<UInt32> fields; // after the id byte: version, server, own, size, count, batches
        const char* error;
    } cases[] = {
        {{1, 0, 1, 0, 1, 0}, "Server init with view ID batch size 0 refused"},
        {{1, 0, 1, 50, 0xFFFFFFFF}, "Server init names 4294967295 view ID batches but holds fewer. Ignored."},
        {{1, 0, 1, 50, 3, 0, 1}, "Server init names 3 view ID batches but holds fewer. Ignored."},
        {{1, 0}, "Server init message is too short. Ignored."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        log.ExpectError(c.error);
        // A fresh session for each case, so that role none and player ID -1 can only mean that
        // this message changed nothing.
        NetworkSession client;
        BitStream message;
        message.Write(static_cast<UInt8>(NetworkSession::kServerInit));
        // Each field is written as 32 bits. The count 0xFFFFFFFF is the 4294967295 of the expected
        // line, and it must be held against the bits that remain and not trusted as a length.
        for (UInt32 field : c.fields)
            message.Write(field);
        client.ProcessDatagramForTests(message.GetData(), message.GetNumberOfBytesUsed());
        EXPECT_EQ(NetworkSession::kRoleNone, client.GetRole());
        EXPECT_EQ(-1, client.GetPlayerID());
    }
}

TEST(NetworkSession, ServerInitFromAnotherSystemIsIgnored)
{
    LogCapture log;
    NetworkSession client;
    // Connected for a server elsewhere; the test sender (port 40000) is another system.
    ASSERT_EQ(0, client.Connect("127.0.0.1", 9, ""));
    BitStream init;
    init.Write(static_cast<UInt8>(NetworkSession::kServerInit));
    // Well formed on its own: batch size 50, a count of 1 and one batch, number 0. That leaves the
    // sender's address as the reason for the refusal.
    for (UInt32 field : {1u, 0u, 1u, 50u, 1u, 0u})
        init.Write(field);
    log.ExpectError("Server init from 127.0.0.1:40000 ignored: this peer did not connect there");
    client.ProcessDatagramForTests(init.GetData(), init.GetNumberOfBytesUsed());
    EXPECT_EQ(NetworkSession::kRoleNone, client.GetRole());
    EXPECT_EQ(-1, client.GetPlayerID());
    EXPECT_TRUE(client.GetViewIDAllocator().GetOwnBatches().empty());
}

// A failure reported by the transport has to give one error line and one OnFailedToConnect whose
// argument is the message id itself. Scripts see these numbers, so they are written out here.
TEST(NetworkSession, RoutingOfLayerMessages)
{
    struct Case
    {
        UInt8 id;
        const char* error;
    } cases[] = {
        {15, "The connection request to 127.0.0.1:40000 failed. Are you sure the server can be connected to?"},
        {16, "Failed to connect to 127.0.0.1:40000 because this system is already connected. This can occur when the "
             "network connection is disconnected too quickly for the remote system to receive the disconnect "
             "notification, for example when using Network.Disconnect(0)."},
        {18, "The system we attempted to connect to is not accepting new connections."},
        {21, "We preset an RSA public key which does not match what the system we connected to is using."},
        {22, "We are banned from the system we attempted to connect to."},
        {23, "The remote system is using a password and has refused our connection because we did not set the correct "
             "password."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        log.ExpectError(c.error);
        NetworkSession session;
        ScriptMessages messages;
        session.SetScriptMessageSink(messages.Sink());
        session.ProcessDatagramForTests(&c.id, 1);
        // Comparing the whole list also fails if a second message went to the scripts.
        EXPECT_EQ((std::vector<std::string>{"OnFailedToConnect(" + std::to_string(c.id) + ")"}), messages.texts);
    }
    LogCapture log;
    log.ExpectError("Unhandled message 27 from 127.0.0.1:40000");
    log.ExpectError("Unhandled message 200 from 127.0.0.1:40000");
    NetworkSession session;
    // Nine bytes: the id 27 and eight more, the last of them 128, which is the id of an initial
    // state. The expected line names 27, so the session must not go on to route that last byte as
    // a message of its own.
    const unsigned char shortTimestamp[9] = {27, 0, 0, 0, 0, 0, 0, 0, 128};
    session.ProcessDatagramForTests(shortTimestamp, sizeof(shortTimestamp));
    const unsigned char master[1] = {200};
    session.ProcessDatagramForTests(master, 1);
}

TEST(NetworkSession, NatInternalConnectTimesOutAfterFiveSeconds)
{
    LogCapture log;
    double now = 100.0;
    NetworkSession session;
    ScriptMessages messages;
    session.SetScriptMessageSink(messages.Sink());
    // The clock reads the local variable by reference, so assigning to now moves the session's
    // time without any waiting.
    session.SetClock([&] { return now; });
    session.StartNatInternalConnect();
    // Exactly 5.0 seconds after the start at 100.0. The limit has to be passed and not just
    // reached, so nothing may be reported yet.
    now = 105.0;
    session.Update();
    EXPECT_TRUE(messages.texts.empty());
    log.ExpectError("Unable to connect internally to NAT target(s), no response.");
    // 5.01 seconds after the start, just past kNatInternalConnectTimeout. The failure then reaches
    // the scripts with the argument -5.
    now = 105.01;
    session.Update();
    EXPECT_EQ((std::vector<std::string>{"OnFailedToConnect(-5)"}), messages.texts);
}

// Counts passes through the observed object's pack counter. Time stands still except where now is
// assigned, so each Update either runs a pass or does not, whatever the speed of the machine.
TEST(NetworkSession, StatePassRunsAfterTheSendIntervalOnlyWithPlayers)
{
    double now = 10.0;
    NetworkSession server;
    server.SetClock([&] { return now; });
    ASSERT_TRUE(server.InitializeServer(4, 0));
    ObservedTransform observed;
    NetworkViewState view;
    view.observed = &observed;
    server.AddView(view);
    server.SetViewID(view, NetworkViewID::Scene(1));
    server.Update();
    EXPECT_EQ(0, observed.packs); // no players
    // Adds a listed player without a connection, whose sends count as successful. The added view
    // stays, so the next pass has somebody to send it to.
    server.InitializeServerForTests();
    now = 11.0;
    server.Update();
    EXPECT_EQ(1, observed.packs); // the initial state for the one player
    now = 11.0 + 1.0 / 15.0;
    server.Update();
    EXPECT_EQ(1, observed.packs); // not strictly past the interval
    // 0.1 seconds after the pass at 11.0, while the interval at 15 sends a second is about 0.067.
    // This pass packs the view again to look for changes.
    now = 11.1;
    server.Update();
    EXPECT_EQ(2, observed.packs);
    // The view is declared after the session and so dies first. Without this call the session
    // would be left with a dangling pointer.
    server.RemoveView(view);
}

// One view on a server and its counterpart on a single client, each with its own transform. The
// shared view ID is what ties the two together, so a change to serverObserved should appear in
// clientObserved.
struct SyncedPair
{
    Loopback net;
    ObservedTransform serverObserved;
    ObservedTransform clientObserved;
    NetworkViewState serverView;
    NetworkViewState clientView;

    bool Start(int mode, const NetworkViewID& id)
    {
        if (!net.Start(1))
            return false;
        // The mode is set on both sides, because the receiver also depends on it: in mode 1 it
        // demands an initial state before an update, in mode 2 it does not.
        for (NetworkViewState* view : {&serverView, &clientView})
            view->stateSynchronization = mode;
        serverView.observed = &serverObserved;
        clientView.observed = &clientObserved;
        net.server.AddView(serverView);
        net.server.SetViewID(serverView, id);
        net.clients[0]->AddView(clientView);
        net.clients[0]->SetViewID(clientView, id);
        return true;
    }
    // The views are declared after net and are destroyed before its sessions, so they must be
    // taken out here.
    ~SyncedPair()
    {
        net.server.RemoveView(serverView);
        // When the start fails there may be no client at all. It may also stop before the views
        // were added, so RemoveView has to cope with a view the session does not know.
        if (!net.clients.empty())
            net.clients[0]->RemoveView(clientView);
    }
};

TEST(NetworkSession, ReliableDeltaModeSendsTheInitialStateThenOnlyChanges)
{
    SyncedPair pair;
    ASSERT_TRUE(pair.Start(1, NetworkViewID::Scene(1)));
    // No update has run since the view was added, so the first state that leaves the server
    // already carries the 5.
    pair.serverObserved.position[0] = 5;
    ASSERT_TRUE(UpdateUntil(pair.net.All(), [&] { return pair.clientView.initialStateReceived; }));
    ASSERT_TRUE(UpdateUntil(pair.net.All(), [&] { return pair.clientObserved.position[0] == 5; }));
    // The receiver is told the server's send time in seconds, the server as sender and the view;
    // the writer is told neither time nor sender.
    EXPECT_GE(pair.clientObserved.lastInfo.timestamp, 0.0);
    EXPECT_EQ(0, pair.clientObserved.lastInfo.sender);
    EXPECT_EQ(pair.serverView.viewID, pair.clientObserved.lastInfo.viewID);
    EXPECT_EQ(-1.0, pair.serverObserved.lastInfo.timestamp);
    EXPECT_EQ(-1, pair.serverObserved.lastInfo.sender);
    // The client does not own this view, so its counter rises when a state arrives and not in its
    // own passes.
    const int received = pair.clientObserved.packs;
    // Unchanged: several passes send nothing.
    const int packs = pair.serverObserved.packs;
    // The server packs in each pass to find out whether something changed, so three more packs
    // prove that three passes ran. The client's unchanged counter then shows that they sent
    // nothing.
    ASSERT_TRUE(UpdateUntil(pair.net.All(), [&] { return pair.serverObserved.packs >= packs + 3; }));
    EXPECT_EQ(received, pair.clientObserved.packs);
    // A move goes out as an update and is applied.
    pair.serverObserved.position[1] = -2;
    pair.serverObserved.rotation[2] = 0.5F;
    // Waiting for the position is enough to check the rotation next, since both travel in the same
    // update.
    ASSERT_TRUE(UpdateUntil(pair.net.All(), [&] { return pair.clientObserved.position[1] == -2; }));
    EXPECT_EQ(0.5F, pair.clientObserved.rotation[2]);
    EXPECT_EQ(5, pair.clientObserved.position[0]);
}

TEST(NetworkSession, UnreliableModeSendsEveryPassWithoutAnInitialState)
{
    SyncedPair pair;
    ASSERT_TRUE(pair.Start(2, NetworkViewID::Scene(1)));
    pair.serverObserved.scale[0] = 3;
    // Nothing changes after the first pass, yet the client goes on receiving: in this mode each
    // pass sends the whole state.
    ASSERT_TRUE(UpdateUntil(pair.net.All(), [&] { return pair.clientObserved.packs >= 4; }));
    EXPECT_EQ(3, pair.clientObserved.scale[0]);

    // A mode-2 view accepts an update that no initial state preceded.
    NetworkSession client;
    ObservedTransform observed;
    NetworkViewState view;
    view.stateSynchronization = 2;
    view.observed = &observed;
    client.AddView(view);
    client.SetViewID(view, NetworkViewID::Scene(1));
    client.InitializeServerForTests(); // the sender is a listed player that owns the view
    client.GetViewIDAllocator().Initialize(50, 100, 1, 0);
    BitStream update;
    // The update is put together by hand: the message id, the view ID, then the state. The state
    // is written by the same SerializeState that the receiver runs, so the field order cannot
    // differ.
    update.Write(static_cast<UInt8>(NetworkSession::kStateUpdate));
    NetworkViewID::Scene(1).Write(update);
    StatePacker packer(update, false);
    ObservedTransform sent;
    sent.position[2] = 9;
    sent.SerializeState(packer, NetworkMessageInfoRecord());
    client.ProcessDatagramForTests(update.GetData(), update.GetNumberOfBytesUsed());
    // The value arrived although initialStateReceived was never set, which delta mode would have
    // refused.
    EXPECT_EQ(9, observed.position[2]);
    client.RemoveView(view);
}

TEST(NetworkSession, AnUpdateBeforeAnyInitialStateIsIgnoredInDeltaMode)
{
    LogCapture log;
    NetworkSession server;
    ObservedTransform observed;
    NetworkViewState view;
    view.observed = &observed;
    server.InitializeServerForTests();
    server.AddView(view);
    // ID 1 belongs to player 1's batch 0, so the message passes the ownership check, and the
    // missing initial state is left as the reason to drop it.
    server.SetViewID(view, NetworkViewID::Allocated(1)); // in the test player's batch
    BitStream update;
    update.Write(static_cast<UInt8>(NetworkSession::kStateUpdate));
    view.viewID.Write(update);
    // One bit and one float stand in for a delta. Their content does not matter, as the message
    // must be dropped before the observed object reads any of it.
    update.Write1();
    update.Write(7.0F);
    log.ExpectError(
        "Received state update for view ID AllocatedID: 1 but no initial state has ever been sent. Ignoring "
        "message.\n");
    server.ProcessDatagramForTests(update.GetData(), update.GetNumberOfBytesUsed());
    EXPECT_EQ(0, observed.packs);
    server.RemoveView(view);
}

TEST(NetworkSession, TheServerDropsStateFromAPlayerWhoDoesNotOwnTheView)
{
    LogCapture log;
    NetworkSession server;
    ObservedTransform observed;
    NetworkViewState view;
    // Without delta mode, a missing initial state cannot be what stops the message.
    view.stateSynchronization = 2;
    view.observed = &observed;
    server.InitializeServerForTests(); // player 1 owns batch 0 (IDs 0 to 49)
    server.AddView(view);
    // 60 / 50 gives batch 1, while the test player holds just batch 0.
    server.SetViewID(view, NetworkViewID::Allocated(60)); // nobody's batch
    BitStream update;
    // An initial state needs no earlier one, so ownership is the one thing wrong with this
    // message.
    update.Write(static_cast<UInt8>(NetworkSession::kStateInitial));
    view.viewID.Write(update);
    ObservedTransform sent;
    sent.position[0] = 4;
    StatePacker packer(update, false);
    sent.SerializeState(packer, NetworkMessageInfoRecord());
    log.ExpectError("State update for view ID AllocatedID: 60 from player 1, who does not own it. Packet was ignored.");
    server.ProcessDatagramForTests(update.GetData(), update.GetNumberOfBytesUsed());
    EXPECT_EQ(0, observed.packs);
    // The view must stay untouched as well. If the flag were set, a later delta would be applied
    // to a base that was never accepted.
    EXPECT_FALSE(view.initialStateReceived);
    server.RemoveView(view);
}

TEST(NetworkSession, ARepeatedClientInitMakesNoSecondPlayer)
{
    LogCapture log;
    NetworkSession server;
    server.InitializeServerForTests(); // the test address is player 1 already
    const unsigned char init[5] = {NetworkSession::kClientInit, 0, 0, 0, 1};
    log.ExpectError("Client init from 127.0.0.1:40000 ignored: that address is already a connected player");
    server.ProcessDatagramForTests(init, sizeof(init));
    EXPECT_EQ(1u, server.GetPlayers().size());
    // The repeat must not hand out view IDs either; otherwise a client could use up batches by
    // sending its init over and over.
    EXPECT_EQ(1, server.GetViewIDAllocator().CountBatchesOf(1));
}

// Fills the peer's received queue while the session is not emptying it. Messages past the limits
// are counted as dropped, and the warning about it comes once and not with each flood.
TEST(NetworkSession, MessagesPastTheReceivedQueueAreDroppedWithOneWarning)
{
    LogCapture log;
    NetworkSession server;
    ASSERT_TRUE(server.InitializeServer(4, 0));
    // Each flood sends 100 messages of 1000 bytes, 100,000 bytes in all, which is more than either
    // of these limits.
    server.GetPeer().SetReceivedQueueLimits(64 * 1024, 16 * 1024);
    RakNet::RakPeer flooder;
    ASSERT_TRUE(flooder.Startup(1, 0));
    const RakNet::SystemAddress address = server.GetPeer().GetInternalID();
    ASSERT_TRUE(flooder.Connect("127.0.0.1", address.port, nullptr, 0));
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return flooder.IsConnected(address); }));
    const auto flood = [&] {
        // Pings, which the session takes without a word: only the drops speak.
        std::vector<char> ping(1000, 0);
        ping[0] = RakNet::ID_PING;
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(flooder.Send(ping.data(), static_cast<int>(ping.size()), RakNet::HIGH_PRIORITY,
                                     RakNet::RELIABLE_ORDERED, 0, address, false));
        // The empty list is deliberate: the server must not be updated while the flood arrives, or
        // it would drain the queue and nothing would be dropped. An empty send queue at the
        // flooder means its messages have gone out.
        ASSERT_TRUE(UpdateUntil({}, [&] { return flooder.GetQueuedBytes(address) == 0; }));
        // One update after the flood handles what was kept and gives the session the chance to
        // warn.
        server.Update();
    };
    // Searches for a fragment of the text, so the rest of the warning can change without breaking
    // the count.
    const auto warnings = [&] {
        const std::vector<LogCapture::Entry> entries = log.Entries();
        return std::count_if(entries.begin(), entries.end(), [](const LogCapture::Entry& entry) {
            return entry.type == LogType_Warning &&
                   entry.message.find("arrive faster than they are handled") != std::string::npos;
        });
    };
    flood();
    const uint64_t dropped = server.GetPeer().GetDroppedReceivedCount();
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(1, warnings());
    // The second flood has to raise the drop count again while the number of warnings stays at
    // one.
    flood();
    EXPECT_GT(server.GetPeer().GetDroppedReceivedCount(), dropped);
    EXPECT_EQ(1, warnings());
}

TEST(NetworkSession, ThirtyTwoClientsConvergeOnEveryObservedTransform)
{
    constexpr int kClients = 32;
    Loopback net;
    const RakNet::Time started = RakNet::GetTime();
    ASSERT_TRUE(net.Start(kClients));
    const RakNet::Time connected = RakNet::GetTime();
    std::vector<SInt32> ids;
    for (auto& client : net.clients)
        ids.push_back(client->GetPlayerID());
    std::sort(ids.begin(), ids.end());
    // std::unique removes only neighbouring repeats, hence the sort before it. Getting the old end
    // back means that no two clients share an ID.
    EXPECT_EQ(ids.end(), std::unique(ids.begin(), ids.end()));

    // Every peer has one view per client, owned by that client (the first ID of its first batch).
    const std::vector<NetworkSession*> sessions = net.All();
    // Both tables get their full size at once and are never resized, because the sessions keep
    // pointers to the views and the views to the observed transforms.
    std::vector<std::vector<ObservedTransform>> observed(sessions.size(), std::vector<ObservedTransform>(kClients));
    std::vector<std::vector<NetworkViewState>> views(sessions.size(), std::vector<NetworkViewState>(kClients));
    for (size_t s = 0; s < sessions.size(); ++s)
        for (int v = 0; v < kClients; ++v)
        {
            views[s][v].observed = &observed[s][v];
            sessions[s]->AddView(views[s][v]);
            // The connection order is not fixed, so the batch is read from the client. Batch 4,
            // for example, gives ID 4 * 50 + 1 = 201, which lies in its range of 200 to 249.
            const UInt32 batch = net.clients[v]->GetViewIDAllocator().GetOwnBatches()[0];
            sessions[s]->SetViewID(views[s][v], NetworkViewID::Allocated(batch * 50 + 1));
        }
    // Each client moves its own view.
    for (int v = 0; v < kClients; ++v)
        observed[v + 1][v].position[0] = static_cast<float>(v + 1);
    // Two send passes at the send rate of 15 a second, the client's to the server and the server's
    // to the others, take some 130 ms: a second bounds it.
    const RakNet::Time moved = RakNet::GetTime();
    // Session 0 is the server, so client v is session v + 1: client 0 sets observed[1][0] to 1.
    // All 33 * 32 = 1056 transforms are checked, and since the wanted values start at 1, a
    // transform still at its default of 0 cannot pass.
    const bool converged = UpdateUntil(
        sessions,
        [&] {
            for (size_t s = 0; s < sessions.size(); ++s)
                for (int v = 0; v < kClients; ++v)
                    if (observed[s][v].position[0] != static_cast<float>(v + 1))
                        return false;
            return true;
        },
        1000);
    // Printed before the check, so a run that misses the bound shows its times too.
    std::printf("[ 32 peers ] connected in %llu ms, every transform on every peer after %llu ms (bound 1000 ms)\n",
                static_cast<unsigned long long>(connected - started),
                static_cast<unsigned long long>(RakNet::GetTime() - moved));
    // A failed expectation does not leave the test, so the views below are still removed. They are
    // declared after net and would otherwise die while the sessions point to them.
    EXPECT_TRUE(converged);
    for (size_t s = 0; s < sessions.size(); ++s)
        for (int v = 0; v < kClients; ++v)
            sessions[s]->RemoveView(views[s][v]);
}
} // namespace

namespace
{
TEST(NetworkSession, AClientAsksForMoreViewIDBatches)
{
    Loopback net;
    ASSERT_TRUE(net.Start(1));
    NetworkSession& client = *net.clients[0];
    ASSERT_TRUE(client.RequestViewIDBatch());
    // No update has run since the request, so it must still be counted as open. The count returns
    // to 0 once the batch has arrived.
    EXPECT_EQ(1, client.GetViewIDAllocator().GetRequestedBatches());
    // The handshake gave batches 0 and 1, so the granted one is the third.
    ASSERT_TRUE(UpdateUntil(net.All(), [&] { return client.GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    EXPECT_EQ(2u, client.GetViewIDAllocator().GetOwnBatches()[2]);
    EXPECT_EQ(0, client.GetViewIDAllocator().GetRequestedBatches());
    // 149 is the last ID of batch 2, which covers 100 to 149. The server must have recorded the
    // grant as well, or it would not accept the client as owner of those IDs.
    EXPECT_EQ(1, net.server.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(149)));
}

TEST(NetworkSession, BatchRequestsStopAtThePlayersCapAndNeedAListedPlayer)
{
    LogCapture log;
    NetworkSession server;
    server.InitializeServerForTests(); // player 1 holds one batch
    RakNet::BitStream request;
    // A remote procedure call as it looks on the wire: the id, the length of the name in one byte,
    // the name, and the size of the payload in bits. A request carries no payload, hence the 0.
    request.Write(static_cast<UInt8>(RakNet::ID_RPC));
    const std::string name = "__RPCRequestViewIDBatch";
    request.Write(static_cast<UInt8>(name.size()));
    request.WriteBytes(name.data(), name.size());
    request.Write(static_cast<UInt32>(0));
    // Starts at 1 because the player already holds one batch: 63 requests bring it to the cap of
    // 64, and the next one must be refused.
    for (int i = 1; i < ViewIDAllocator::kMaxBatchesPerPlayer; ++i)
        server.ProcessDatagramForTests(request.GetData(), request.GetNumberOfBytesUsed());
    EXPECT_EQ(ViewIDAllocator::kMaxBatchesPerPlayer, server.GetViewIDAllocator().CountBatchesOf(1));
    log.ExpectError("View ID batch request of player 1 refused: the player holds 64 batches already");
    server.ProcessDatagramForTests(request.GetData(), request.GetNumberOfBytesUsed());
    EXPECT_EQ(ViewIDAllocator::kMaxBatchesPerPlayer, server.GetViewIDAllocator().CountBatchesOf(1));

    // From an address that is no player.
    NetworkSession empty;
    log.ExpectError("Failed to send RPC batch to because he is not in the player list!");
    empty.ProcessDatagramForTests(request.GetData(), request.GetNumberOfBytesUsed());
    // A batch from anyone but the server.
    RakNet::BitStream grant;
    grant.Write(static_cast<UInt8>(RakNet::ID_RPC));
    const std::string receive = "__RPCReceiveViewIDBatch";
    grant.Write(static_cast<UInt8>(receive.size()));
    grant.WriteBytes(receive.data(), receive.size());
    // 32 bits of payload, which is the one batch number that follows.
    grant.Write(static_cast<UInt32>(32));
    grant.Write(static_cast<UInt32>(7));
    log.ExpectError("Failed receiving RPC batch index");
    // This session never connected anywhere, so the sender is not its server, and batch 7 must not
    // be taken.
    empty.ProcessDatagramForTests(grant.GetData(), grant.GetNumberOfBytesUsed());
    // Accepting a batch from a stranger would let this peer allocate IDs that another player owns.
    EXPECT_TRUE(empty.GetViewIDAllocator().GetOwnBatches().empty());
    // A damaged call.
    const unsigned char damaged[3] = {RakNet::ID_RPC, 200, 'x'};
    log.ExpectError("Malformed remote procedure call");
    empty.ProcessDatagramForTests(damaged, sizeof(damaged));
}
} // namespace

namespace
{
// The session listens on a real socket but has no connection to the test address, so the sends to
// that player fail. A failed initial state must not be marked as sent, or the player would get
// deltas without a base.
TEST(NetworkSession, APlayerWhoseStateCouldNotBeSentGetsAWholeStateAgain)
{
    LogCapture log;
    double now = 1.0;
    NetworkSession server;
    server.SetClock([&] { return now; });
    ASSERT_TRUE(server.InitializeServer(4, 0));
    ObservedTransform observed;
    NetworkViewState view;
    view.observed = &observed;
    server.AddView(view);
    server.SetViewID(view, NetworkViewID::Scene(1));
    // A client init from an address the peer has no connection to: the player is listed, but
    // nothing can be sent to it.
    log.ExpectError("Failed to send initialization message to new client");
    const unsigned char init[5] = {NetworkSession::kClientInit, 0, 0, 0, 1};
    server.ProcessDatagramForTests(init, sizeof(init));
    ASSERT_EQ(1u, server.GetPlayers().size());
    for (int pass = 0; pass < 2; ++pass)
    {
        // Both passes try the whole initial state: the failed one did not count as received.
        log.ExpectError("Failed to send initial update");
        // One second is well past the send interval, so each update runs exactly one pass.
        now += 1.0;
        server.Update();
    }
    // One pack for each pass: the view is packed again after the failure and not written off.
    EXPECT_EQ(2, observed.packs);
    server.RemoveView(view);
}

TEST(NetworkSession, ScopeChangesOfAnAddedViewAreInformationalLines)
{
    // Outlives the views made inside the lambda, each of which is removed again before it is
    // destroyed.
    NetworkSession session;
    // The lines one set of changes gives at the debug level, on a fresh view.
    auto linesAt = [&](SInt32 level) {
        session.SetDebugLevel(level);
        NetworkViewState view;
        view.viewID = NetworkViewID::Allocated(3);
        view.SetScope(0, true); // not added yet: silent
        session.AddView(view);
        // Capturing begins after AddView, so the list holds lines from the changes below and
        // nothing from the setup.
        LogCapture log;
        view.SetScope(0, false);
        // The scope set has one entry so far, so index 2 lies past its end. The set grows, and the
        // line says "New scope index" and not the wording for a known index.
        view.SetScope(2, true);
        view.SetInitialStateSent(1, true); // grows the set: silent
        view.SetInitialStateSent(1, false);
        session.RemoveView(view);
        // Removal must also clear the view's link to the session; otherwise a later scope change
        // would log through a session that no longer knows the view.
        EXPECT_EQ(nullptr, view.session);
        std::vector<std::string> lines;
        for (const LogCapture::Entry& entry : log.Entries())
            lines.push_back(entry.message);
        return lines;
    };
    // At level 0 the same changes leave no line, since LogInfo writes from level 1 on.
    EXPECT_TRUE(linesAt(0).empty());
    const std::vector<std::string> expected = {
        "Scope index 0 is now out of scope for AllocatedID: 3",
        "New scope index 2 is now in scope for AllocatedID: 3",
        "Initial state being sent to index 1",
    };
    EXPECT_EQ(expected, linesAt(1));
}
} // namespace

namespace
{
// Every script call a session runs: its name and int parameter, and its timestamp.
struct CallLog
{
    struct Call
    {
        std::string name;
        SInt32 value;
        RakNet::Time timestamp;
    };
    std::vector<Call> calls;
    // The invoker keeps this object's address, so the log has to stay in place while the session
    // can run calls.
    RPCInvoker Invoker()
    {
        return [this](NetworkViewState&, const std::string& name, BitStream& stream, const RakNet::SystemAddress&,
                      RakNet::Time timestamp) {
            // Stays -1 when the call has no readable parameter. The stream already stands behind
            // the header, so the first read gives the script's own value.
            SInt32 value = -1;
            stream.Read(value);
            calls.push_back({name, value, timestamp});
            return true;
        };
    }
    // Keeps the order in which the calls ran, so comparing the result checks order, number and
    // values together.
    std::vector<SInt32> Values(const std::string& name) const
    {
        std::vector<SInt32> values;
        for (const Call& call : calls)
            if (call.name == name)
                values.push_back(call.value);
        return values;
    }
};

// A server and clients that all know the scene view 1 and the calls "Hit" and "Marker".
struct RPCNet
{
    // The views outlive the sessions, which keep pointers to them.
    std::vector<std::unique_ptr<NetworkViewState>> views;
    Loopback net;
    std::vector<std::unique_ptr<CallLog>> logs; // logs[0] the server's, then one per client

    // Gives a session what it needs to run a call: the registered names, the view the calls are
    // aimed at, and an invoker. It adds to logs in call order, so the server has to be prepared
    // first to become logs[0].
    void Prepare(NetworkSession& session)
    {
        session.RegisterScriptRPC("Hit");
        session.RegisterScriptRPC("Marker");
        views.push_back(std::make_unique<NetworkViewState>());
        views.back()->stateSynchronization = 0; // calls only, no state
        session.AddView(*views.back());
        session.SetViewID(*views.back(), NetworkViewID::Scene(1));
        logs.push_back(std::make_unique<CallLog>());
        session.SetRPCInvoker(logs.back()->Invoker());
    }
    bool Start(int clients)
    {
        Prepare(net.server);
        if (!net.Start(clients))
            return false;
        // Preparing the clients after they connected is fine here, since the server has buffered
        // nothing yet that it could replay to them.
        for (auto& client : net.clients)
            Prepare(*client);
        return true;
    }
    bool AddClient()
    {
        // The client's call names and view are ready before the server's replay can reach it.
        net.clients.push_back(std::make_unique<NetworkSession>());
        net.clientMessages.push_back(std::make_unique<ScriptMessages>());
        Prepare(*net.clients.back());
        if (net.clients.back()->Connect("127.0.0.1", net.server.GetPeer().GetInternalID().port, "") != 0)
            return false;
        return UpdateUntil(net.All(), [&] { return net.clients.back()->GetRole() == NetworkSession::kRoleClient; });
    }
    static BitStream Int(SInt32 value)
    {
        BitStream parameters;
        parameters.Write(value);
        return parameters;
    }
    // Client 0 sends a marker to all; once every other peer ran it, every earlier call of that client
    // has arrived (one ordering channel, relayed in order).
    bool Flush(int marker)
    {
        // The number must not have been used since the logs were last cleared. The check looks for
        // it anywhere in a log, so an old marker would end the wait too early.
        if (!net.clients[0]->SendRPC("Marker", NetworkViewID::Scene(1), NetworkSession::kRPCAll, 0, Int(marker)))
            return false;
        return UpdateUntil(net.All(), [&] {
            for (size_t i = 0; i < logs.size(); ++i)
            {
                const std::vector<SInt32> seen = logs[i]->Values("Marker");
                // logs[1] belongs to client 0, the sender. The server does not send a call back to
                // it, so waiting for its marker would never end.
                if (i != 1 && std::find(seen.begin(), seen.end(), marker) == seen.end())
                    return false;
            }
            return true;
        });
    }
};

// Sends the same call in each of the four modes from client 0 and compares who ran it. The flush
// after it gives the negative results their meaning: once the marker has arrived, a call sent
// before it would have arrived too.
TEST(NetworkRPC, TheServerRelaysEachModeToItsReceivers)
{
    RPCNet rpc;
    ASSERT_TRUE(rpc.Start(3));
    struct Case
    {
        int mode;
        SInt32 target;
        // Who runs the call: server, client 1 (the sender), client 2, client 3.
        std::vector<bool> runs;
    };
    // Built after the start because the target is a player ID, which exists only once the
    // handshake is done. It is asked of the client, since clients need not be numbered in the
    // order they were created.
    const Case cases[] = {
        {NetworkSession::kRPCServer, 0, {true, false, false, false}},
        {NetworkSession::kRPCOthers, 0, {true, false, true, true}},
        {NetworkSession::kRPCAll, 0, {true, false, true, true}},
        // Relayed to the second client: the server does not run it.
        {NetworkSession::kRPCPlayer, rpc.net.clients[1]->GetPlayerID(), {false, false, true, false}},
    };
    int value = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ++value;
        // Clears earlier calls and markers, so the values found below come from this case alone.
        for (auto& log : rpc.logs)
            log->calls.clear();
        ASSERT_TRUE(rpc.net.clients[0]->SendRPC("Hit", NetworkViewID::Scene(1), c.mode, c.target, RPCNet::Int(value)));
        ASSERT_TRUE(rpc.Flush(100 + value));
        for (size_t peer = 0; peer < 4; ++peer)
            EXPECT_EQ(c.runs[peer] ? std::vector<SInt32>{value} : std::vector<SInt32>{}, rpc.logs[peer]->Values("Hit"))
                << "peer " << peer;
    }
    // None of the four calls had the buffered bit, so the server may not have kept any for later
    // players.
    EXPECT_TRUE(rpc.net.server.GetRPCBuffer().empty());
}

TEST(NetworkRPC, BufferedCallsReachALaterPlayerInArrivalOrderAndRemoveEmptiesTheBuffer)
{
    LogCapture log;
    RPCNet rpc;
    ASSERT_TRUE(rpc.Start(1));
    // The line about the removed calls is informational and appears only from debug level 1 on.
    rpc.net.server.SetDebugLevel(1);
    NetworkSession& sender = *rpc.net.clients[0];
    ASSERT_TRUE(sender.SendRPC("Hit", NetworkViewID::Scene(1),
                               NetworkSession::kRPCOthers | NetworkSession::kRPCBuffered, 0, RPCNet::Int(5)));
    ASSERT_TRUE(sender.SendRPC("Hit", NetworkViewID::Scene(1), NetworkSession::kRPCAll | NetworkSession::kRPCBuffered,
                               0, RPCNet::Int(6)));
    // Both calls must be in the buffer before the new client joins. A call still under way could
    // otherwise reach it live and not through the replay.
    ASSERT_TRUE(UpdateUntil(rpc.net.All(), [&] { return rpc.net.server.GetRPCBuffer().size() == 2; }));
    const RakNet::Time beforeJoin = RakNet::GetTime();
    ASSERT_TRUE(rpc.AddClient());
    CallLog& later = *rpc.logs.back();
    ASSERT_TRUE(UpdateUntil(rpc.net.All(), [&] { return later.calls.size() == 2; }));
    EXPECT_EQ((std::vector<SInt32>{5, 6}), later.Values("Hit"));
    // Stamped with the time of the replay, not of the original call.
    EXPECT_GE(later.calls[0].timestamp, beforeJoin);

    // Player -1, an unassigned view ID and a mask with all bits set put no limit on the match, so
    // both calls leave.
    rpc.net.server.RemoveRPCs(-1, NetworkViewID::Unassigned(), 0xFFFFFFFF);
    EXPECT_TRUE(rpc.net.server.GetRPCBuffer().empty());
    bool reported = false;
    for (const LogCapture::Entry& entry : log.Entries())
        reported = reported || entry.message == "2 RPC function were removed with RemoveRPC";
    EXPECT_TRUE(reported);
}

// One call arriving at a socketless server from the test player (player 1).
BitStream CallDatagram(const std::string& name, const NetworkViewID& viewID, int mode, SInt32 value)
{
    BitStream payload;
    NetworkSession::WriteRPCHeader(payload, viewID, mode, false, 0);
    payload.Write(value);
    BitStream message;
    RakNet::RakPeer::WriteRPCMessage(name, payload, 0, nullptr, message);
    return message;
}

// Builds a removal request as a client sends it. The order of the fields is the order in which the
// server reads them: message id, player, view ID, group mask.
BitStream RemoveDatagram(SInt32 player, const NetworkViewID& viewID, UInt32 mask)
{
    BitStream message;
    message.Write(static_cast<UInt8>(NetworkSession::kRemoveRPCs));
    message.Write(player);
    viewID.Write(message);
    message.Write(mask);
    return message;
}

TEST(NetworkRPC, ClientsPruneOnlyTheirOwnCallsAndEachPlayersBufferIsCapped)
{
    LogCapture log;
    NetworkSession server;
    server.InitializeServerForTests();
    CallLog calls;
    server.SetRPCInvoker(calls.Invoker());
    server.RegisterScriptRPC("Hit");
    NetworkViewState view;
    server.AddView(view);
    server.SetViewID(view, NetworkViewID::Scene(1));
    // The server's own buffered call, then the player's up to its cap.
    server.AddRPCToBuffer("Hit", 0, NetworkViewID::Scene(1), 0, RPCNet::Int(0));
    const BitStream call =
        CallDatagram("Hit", NetworkViewID::Scene(1), NetworkSession::kRPCAll | NetworkSession::kRPCBuffered, 7);
    // 512 calls fill the player's quota. The server's own call is counted under sender 0, so the
    // buffer then holds 513.
    for (size_t i = 0; i < NetworkSession::kMaxBufferedRPCsPerPlayer; ++i)
        server.ProcessDatagramForTests(call.GetData(), call.GetNumberOfBytesUsed());
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCsPerPlayer + 1, server.GetRPCBuffer().size());
    log.ExpectError("RPC 'Hit' of player 1 was not added to the buffer: the player has 512 buffered calls already");
    server.ProcessDatagramForTests(call.GetData(), call.GetNumberOfBytesUsed());
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCsPerPlayer + 1, server.GetRPCBuffer().size());
    // Past the cap the call still runs.
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCsPerPlayer + 1, calls.calls.size());

    // Player 1 may not remove the server's calls.
    const BitStream others = RemoveDatagram(0, NetworkViewID::Unassigned(), 0xFFFFFFFF);
    log.ExpectError("Remove RPCs request from 127.0.0.1:40000 for player 0 refused: only a player's own calls may be "
                    "removed");
    server.ProcessDatagramForTests(others.GetData(), others.GetNumberOfBytesUsed());
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCsPerPlayer + 1, server.GetRPCBuffer().size());
    // "Any player" from a client means its own calls: the server's call stays.
    const BitStream any = RemoveDatagram(-1, NetworkViewID::Unassigned(), 0xFFFFFFFF);
    server.ProcessDatagramForTests(any.GetData(), any.GetNumberOfBytesUsed());
    // The player's 512 calls are gone although the request named no player. A client's -1 has to
    // be narrowed to the client itself, or anyone could empty the whole buffer.
    ASSERT_EQ(1u, server.GetRPCBuffer().size());
    EXPECT_EQ(0, server.GetRPCBuffer()[0].sender);

    // A group the player's record does not receive from: dropped before relaying or buffering.
    server.FindPlayer(NetworkSession::TestSenderAddress())->receiveGroups = 0;
    // The call is in group 0, and a mask of 0 allows no group at all. Neither the buffer nor the
    // number of calls run may change.
    server.ProcessDatagramForTests(call.GetData(), call.GetNumberOfBytesUsed());
    EXPECT_EQ(1u, server.GetRPCBuffer().size());
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCsPerPlayer + 1, calls.calls.size());

    // A call for a view nobody has, and a call without a readable header.
    server.FindPlayer(NetworkSession::TestSenderAddress())->receiveGroups = 0xFFFFFFFF;
    // Scene ID 9 was never given to a view here. The lookup and the call each report that, hence
    // two expected lines.
    const BitStream missing = CallDatagram("Hit", NetworkViewID::Scene(9), NetworkSession::kRPCAll, 1);
    log.ExpectError("View ID SceneID: 9 Level Prefix: 0 not found during lookup. Strange behaviour may occur");
    log.ExpectError("Could't invoke RPC function 'Hit' because the networkView 'SceneID: 9 Level Prefix: 0' doesn't "
                    "exist");
    server.ProcessDatagramForTests(missing.GetData(), missing.GetNumberOfBytesUsed());
    BitStream empty;
    BitStream bare;
    // The name is registered and the message itself is sound, but its payload is empty, so reading
    // the view ID must fail cleanly.
    RakNet::RakPeer::WriteRPCMessage("Hit", empty, 0, nullptr, bare);
    log.ExpectError("Received RPC 'Hit' from 127.0.0.1:40000 without a readable header. Ignored.");
    server.ProcessDatagramForTests(bare.GetData(), bare.GetNumberOfBytesUsed());
    server.RemoveView(view);
}

// A buffered call to the scene view 1 whose payload has exactly the bytes given.
BitStream CallOfBytes(size_t bytes)
{
    BitStream payload;
    NetworkSession::WriteRPCHeader(payload, NetworkViewID::Scene(1),
                                   NetworkSession::kRPCAll | NetworkSession::kRPCBuffered, false, 0);
    // Filler bytes follow the header until the size is reached. A size below that of the header
    // would add nothing and give the bare header.
    while (payload.GetNumberOfBytesUsed() < bytes)
        payload.Write(static_cast<UInt8>(0x5A));
    return payload;
}

TEST(NetworkRPC, TheBufferIsBoundedInBytesPerCallPerPlayerAndInAll)
{
    LogCapture log;
    NetworkSession server;
    server.InitializeServerForTests();
    CallLog calls;
    server.SetRPCInvoker(calls.Invoker());
    server.RegisterScriptRPC("Hit");
    NetworkViewState view;
    server.AddView(view);
    server.SetViewID(view, NetworkViewID::Scene(1));
    // Takes the size of the payload, which is what the limits count; the name and the framing
    // around it come on top.
    const auto arrive = [&](size_t bytes) {
        BitStream message;
        RakNet::RakPeer::WriteRPCMessage("Hit", CallOfBytes(bytes), 0, nullptr, message);
        server.ProcessDatagramForTests(message.GetData(), message.GetNumberOfBytesUsed());
    };
    constexpr size_t kCall = NetworkSession::kMaxRPCBytes;

    // Past the call's bound: refused whole, neither run nor kept.
    log.ExpectError("Received RPC 'Hit' from 127.0.0.1:40000 of 65537 bytes, more than the 65536 bytes a call may "
                    "have. Ignored.");
    arrive(kCall + 1);
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_TRUE(server.GetRPCBuffer().empty());

    // Sixteen calls of the largest size fill the player's share; the next one runs but is not kept.
    for (int i = 0; i < 16; ++i)
        arrive(kCall);
    // 16 * 65536 = 1048576 bytes, exactly the player's share. Reaching the limit is allowed,
    // passing it is not.
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCBytesPerPlayer, server.GetRPCBufferBytes());
    log.ExpectError("RPC 'Hit' of player 1 was not added to the buffer: the player's buffered calls would hold "
                    "1114112 bytes, more than 1048576");
    // A seventeenth call would make 17 * 65536 = 1114112 bytes.
    arrive(kCall);
    // Sixteen kept calls and the one that ran without being kept. The oversized call from the
    // beginning is not among them.
    EXPECT_EQ(17u, calls.calls.size());
    EXPECT_EQ(16u, server.GetRPCBuffer().size());

    // Other senders fill the rest of the buffer; then nobody's call is kept, the server's neither.
    for (SInt32 sender = 2; sender <= 4; ++sender)
        for (int i = 0; i < 16; ++i)
            server.AddRPCToBuffer("Hit", sender, NetworkViewID::Scene(1), 0, CallOfBytes(kCall));
    // Four senders with 1048576 bytes each make 4194304, the limit of the whole buffer.
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCBytes, server.GetRPCBufferBytes());
    log.ExpectError("RPC 'Hit' of player 0 was not added to the buffer: the buffer would hold 4194404 bytes, more than "
                    "4194304");
    // 100 bytes more would make 4194404. Sender 0 has nothing in the buffer, so it is the total
    // and not a player's share that stops the call.
    server.AddRPCToBuffer("Hit", 0, NetworkViewID::Scene(1), 0, CallOfBytes(100));
    EXPECT_EQ(NetworkSession::kMaxBufferedRPCBytes, server.GetRPCBufferBytes());

    // A call this peer would send past the bound is not sent.
    BitStream parameters;
    // The parameters alone use up the 65536 bytes. The header adds three more, which gives the
    // 65539 of the expected line.
    while (parameters.GetNumberOfBytesUsed() < kCall)
        parameters.Write(static_cast<UInt8>(1));
    log.ExpectError("RPC 'Hit' was not sent: its 65539 bytes are more than the 65536 bytes a call may have");
    EXPECT_FALSE(server.SendRPC("Hit", NetworkViewID::Scene(1), NetworkSession::kRPCAll, 0, parameters));
    server.RemoveView(view);
}

TEST(NetworkSession, AnUpdateReturnsWhileAPeerKeepsSending)
{
    // Each message of the flooding peer takes its handler a while (as a script's call may): the
    // peer sends faster than that, for as long as the update has not returned (ten seconds at most).
    LogCapture log;
    Loopback net;
    // Only the server is needed. The flood comes from a bare peer, which can send without a
    // session's own update loop.
    ASSERT_TRUE(net.Start(0));
    RakNet::RakPeer flooder;
    ASSERT_TRUE(flooder.Startup(1, 0));
    ASSERT_TRUE(flooder.Connect("127.0.0.1", net.server.GetPeer().GetInternalID().port, nullptr, 0));
    bool accepted = false;
    // The flooder has to see its acceptance and the server has to count the connection before
    // messages can flow. Each packet taken from Receive must be handed back, so its id is read
    // first.
    ASSERT_TRUE(UpdateUntil(net.All(), [&] {
        while (RakNet::Packet* packet = flooder.Receive())
        {
            accepted = accepted || packet->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED;
            flooder.DeallocatePacket(packet);
        }
        return accepted && net.server.GetPeer().NumberOfConnections() == 1;
    }));
    net.server.Update(); // the new connection's notice
    const unsigned char kFlood = RakNet::ID_USER_PACKET_ENUM + 1;
    int handled = 0;
    // Takes the flood messages and leaves others to the normal routing. At 200 microseconds each,
    // 50 messages need some 10 ms, while the sender adds 50 about every millisecond, so an update
    // that ran until the queue was empty would not finish.
    net.server.SetPacketFilter([&](RakNet::Packet& packet) {
        if (packet.data[0] != kFlood)
            return false;
        ++handled;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return true;
    });
    std::atomic<bool> updated{false};
    std::atomic<bool> gaveUp{false};
    std::thread sender([&] {
        const RakNet::Time end = RakNet::GetTime() + 10000;
        while (!updated)
        {
            // Ends the flood after ten seconds even if the update is still running. The queue can
            // then drain, so a hanging update shows up as a failed test and not as a stuck one.
            if (RakNet::GetTime() > end)
            {
                gaveUp = true;
                return;
            }
            for (int i = 0; i < 50; ++i)
                flooder.Send(reinterpret_cast<const char*>(&kFlood), 1, RakNet::HIGH_PRIORITY, RakNet::UNRELIABLE, 0,
                             net.server.GetPeer().GetInternalID(), false);
            RakNet::RakSleep(1);
        }
    });
    RakNet::RakSleep(20); // the flood is under way before the update starts
    net.server.Update();
    // Read before the sender is told to stop. The flag is set only when the ten seconds ran out
    // first.
    const bool returnedDuringTheFlood = !gaveUp;
    // Has to come before the join, or the join would wait until the sender's own time limit.
    updated = true;
    // Nothing between the start of the thread and this join may leave the test early: destroying a
    // thread that is still joinable ends the program.
    sender.join();
    EXPECT_TRUE(returnedDuringTheFlood);
    // Rules out that the update returned merely because nothing had arrived.
    EXPECT_GT(handled, 0);
    // The filter refers to local variables that die before net does, so it must not stay
    // installed.
    net.server.SetPacketFilter(nullptr);
}

TEST(NetworkSession, AClientCannotPoseAsTheTransportToHandTheServerViewIDs)
{
    // A client's message that reads as "connection accepted" would make the server take the client
    // for its own server, whose view ID batches it then accepts.
    LogCapture log;
    Loopback net;
    ASSERT_TRUE(net.Start(0));
    RakNet::RakPeer hostile;
    ASSERT_TRUE(hostile.Startup(1, 0));
    const RakNet::SystemAddress server = net.server.GetPeer().GetInternalID();
    ASSERT_TRUE(hostile.Connect("127.0.0.1", server.port, nullptr, 0));
    ASSERT_TRUE(UpdateUntil(net.All(), [&] { return hostile.NumberOfConnections() == 1; }));
    const std::vector<UInt32> before = net.server.GetViewIDAllocator().GetOwnBatches();
    // The id that the transport itself reports after a successful connect, here sent as an
    // ordinary message by the remote peer.
    const unsigned char accepted = RakNet::ID_CONNECTION_REQUEST_ACCEPTED;
    ASSERT_TRUE(hostile.Send(reinterpret_cast<const char*>(&accepted), 1, RakNet::HIGH_PRIORITY,
                             RakNet::RELIABLE_ORDERED, 0, server, false));
    BitStream batch;
    batch.Write(static_cast<UInt32>(5));
    // Ordered on the same channel as the forged notice, so the server handles it afterwards. Had
    // the notice been believed, the sender would now count as the server and batch 5 would be
    // accepted.
    ASSERT_TRUE(hostile.RPC("__RPCReceiveViewIDBatch", batch, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                            server, false));
    // A call nobody registered, after the others on their channel: once it is reported, they were handled.
    ASSERT_TRUE(hostile.RPC("Marker", BitStream(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, server, false));
    // This refusal is the proof that the sender was not taken for a server.
    log.ExpectError("Failed receiving RPC batch index");
    log.ExpectError("Remote procedure call Marker is not registered");
    ASSERT_TRUE(UpdateUntil(net.All(), [&] {
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message == "Remote procedure call Marker is not registered")
                return true;
        return false;
    }));
    // The allocator must own exactly what it owned before. A foreign batch would let a client
    // decide which view IDs the server hands out.
    EXPECT_EQ(before, net.server.GetViewIDAllocator().GetOwnBatches());
}
} // namespace

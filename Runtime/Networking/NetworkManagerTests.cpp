/*
 * Tests the network manager and the session it owns: stored settings, state synchronisation of
 * views, numbering of scene view IDs, and the remote instantiate and destroy calls. The base
 * fixture produces a manager, puts it in its table slot and builds views on test game objects,
 * which are destroyed again before the manager. A derived fixture adds a registered three-view
 * prefab and hand-built payloads, given either straight to the manager or as whole datagrams to
 * the session. The loopback test runs a real server and client from one thread, while the tests
 * with a session made for tests feed it bytes directly. Animation and physics are replaced by
 * fakes, which a test publishes and withdraws again before they go out of scope.
 */
#include "Runtime/Networking/NetworkManager.h"

#include "Runtime/Core/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace
{
// Initialised at namespace scope, so the shared object-model environment is registered with gtest
// before RUN_ALL_TESTS begins.
const ::testing::Environment* const s_NetworkManagerEnvironment = ObjectModelTestEnvironment::AddOnce();

// Each test gets a new fixture object and must call InstallManager itself before it uses
// m_Manager.
class NetworkManagerTest : public ::testing::Test
{
protected:
    // Runs after the test body, so sessions, fakes and streams local to a test are already gone
    // when the views and the manager are destroyed here.
    void TearDown() override
    {
        // Newest first, and all views before the manager whose session they belong to.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyTestHierarchy(*it);
        m_GameObjects.clear();
        // Still null when a test never installed a manager; then the table slot was not touched
        // either.
        if (m_Manager != nullptr)
        {
            // The slot is emptied first, so the table never points at a destroyed manager.
            SetManagerInTable(NetworkManager::kManagerTableSlot, nullptr);
            DestroySingleObject(m_Manager);
        }
    }

    // Call it once per test: m_Manager holds a single pointer, and teardown destroys only that
    // object.
    NetworkManager& InstallManager()
    {
        m_Manager = static_cast<NetworkManager*>(
            Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->InitializeDefaults();
        // Placed in the table before PostLoad, so that whatever runs from PostLoad on can already
        // find the manager by its slot.
        SetManagerInTable(NetworkManager::kManagerTableSlot, m_Manager);
        m_Manager->PostLoad(kPostLoadCreatedFromCode);
        return *m_Manager;
    }

    // An active game object with a network view that observes its transform.
    NetworkView& NewView(const char* name, SInt32 mode)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name, true, false);
        // Recorded at once, so teardown destroys the object even if a later step of the test
        // fails.
        m_GameObjects.push_back(gameObject);
        auto* view =
            static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*view);
        view->InitializeDefaults();
        view->Reset(); // as adding a component does
        view->SetStateSynchronization(mode);
        // Comes last, so that activation meets a view that already has its defaults, its reset
        // state and its synchronisation mode.
        gameObject->Activate();
        return *view;
    }

    NetworkManager* m_Manager = nullptr;
    // In order of creation; teardown relies on that to walk it backwards.
    std::vector<Orvex::GameObject*> m_GameObjects;
};

// Writes a manager and compares the exact bytes, then reads hand-made bytes in both byte orders
// into a second object, and last checks the names and types in the type tree.
TEST_F(NetworkManagerTest, SettingsRoundTripAndTheFirstOfEqualPrefabKeysIsKept)
{
    NetworkManager& manager = InstallManager();
    // The default before anything is set. The values that follow differ from the defaults, so the
    // bytes cannot match by accident.
    EXPECT_EQ(15.0F, manager.GetSendRate());
    manager.SetDebugLevel(2);
    manager.SetSendRate(30.0F);
    manager.GetAssetToPrefab()[GUID(2, 0, 0, 0)] = PPtr<Orvex::GameObject>();
    // Inserted second but stored first: the map is sorted by GUID and the first word decides, so
    // (1, 9, 9, 9) comes before (2, 0, 0, 0) although its other words are larger. The empty
    // pointers are stored as reference 0.
    manager.GetAssetToPrefab()[GUID(1, 9, 9, 9)] = PPtr<Orvex::GameObject>();
    const std::vector<UInt8> bytes = WriteObjectBytes(manager);

    // The keys in GUID order: words data[0] to data[3].
    const std::vector<UInt8> expected = StoredBytes(false)
                                            .Int32(2)
                                            .Value(30.0F)
                                            .Int32(2)
                                            .Value<UInt32>(1)
                                            .Value<UInt32>(9)
                                            .Value<UInt32>(9)
                                            .Value<UInt32>(9)
                                            .Reference(0)
                                            .Value<UInt32>(2)
                                            .Value<UInt32>(0)
                                            .Value<UInt32>(0)
                                            .Value<UInt32>(0)
                                            .Reference(0)
                                            .Bytes();
    EXPECT_EQ(expected, bytes);

    auto* copy =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault));
    copy->InitializeDefaults();
    // An entry that is in no stored data. If reading did not clear the map, it would survive and
    // the size below would be 2.
    copy->GetAssetToPrefab()[GUID(7, 7, 7, 7)] = PPtr<Orvex::GameObject>();
    // Two equal keys stored: the first is kept.
    const std::vector<UInt8> twice = StoredBytes(false)
                                         .Int32(1)
                                         .Value(5.0F)
                                         .Int32(2)
                                         .Value<UInt32>(3)
                                         .Value<UInt32>(0)
                                         .Value<UInt32>(0)
                                         .Value<UInt32>(0)
                                         .Reference(0)
                                         .Value<UInt32>(3)
                                         .Value<UInt32>(0)
                                         .Value<UInt32>(0)
                                         .Value<UInt32>(0)
                                         .Reference(0)
                                         .Bytes();
    // The three fields arrive in the order in which Transfer names them: debug level 1, send rate
    // 5, then the map with its count of 2 in front.
    ReadObjectBytes(*copy, twice);
    EXPECT_EQ(1, copy->GetDebugLevel());
    EXPECT_EQ(5.0F, copy->GetSendRate());
    // One entry is left of three: (7, 7, 7, 7) was cleared before reading, and the two stored keys
    // (3, 0, 0, 0) fall together.
    ASSERT_EQ(1u, copy->GetAssetToPrefab().size());
    EXPECT_EQ(GUID(3, 0, 0, 0), copy->GetAssetToPrefab().begin()->first);

    // The byte-swapped reader takes the same fields stored big-endian.
    const std::vector<UInt8> swapped = StoredBytes(true)
                                           .Int32(0)
                                           .Value(60.0F)
                                           .Int32(1)
                                           .Value<UInt32>(4)
                                           .Value<UInt32>(5)
                                           .Value<UInt32>(6)
                                           .Value<UInt32>(7)
                                           .Reference(0)
                                           .Bytes();
    // The last argument selects the byte-swapped reader. The copy still holds (3, 0, 0, 0) from
    // the read before, so a size of 1 shows that this path clears the map as well.
    ReadObjectBytes(*copy, swapped, kNoTransferInstructionFlags, true);
    EXPECT_EQ(60.0F, copy->GetSendRate());
    ASSERT_EQ(1u, copy->GetAssetToPrefab().size());
    EXPECT_EQ(GUID(4, 5, 6, 7), copy->GetAssetToPrefab().begin()->first);

    TypeTree tree;
    BuildObjectTypeTree(manager, tree);
    const std::string description = DescribeTypeTree(tree);
    // Each entry is searched as a plain piece of the description, so position and nesting are not
    // checked; a miss prints the whole tree.
    for (const char* node : {"m_DebugLevel int", "m_Sendrate float", "m_AssetToPrefab map", "first GUID",
                             "data[0] unsigned int", "data[3] unsigned int", "second PPtr<GameObject>"})
        EXPECT_NE(std::string::npos, description.find(node)) << node << " in\n" << description;
    // The copy was never put in the manager table or in the fixture's members, so teardown does
    // not know it and the test destroys it itself.
    DestroySingleObject(copy);
}

TEST_F(NetworkManagerTest, AViewStoresItsModeObservedAndIDWithoutThePrefix)
{
    InstallManager();
    NetworkView& view = NewView("view", 2);
    // The view is given ID 12 with level prefix 3. Only the ID and its type are stored, so every
    // copy read back below has prefix 0.
    view.SetViewID(NetworkViewID::Scene(12, 3));
    // NewView never calls SetObserved; the transform comes from the view's own set-up steps.
    ASSERT_NE(nullptr, view.GetObserved());
    EXPECT_EQ(view.GetGameObject().QueryComponent<Transform>(), view.GetObserved());
    const std::vector<UInt8> bytes = WriteObjectBytes(view);
    // Starts in mode 1, so the 2 expected below can only come from the bytes.
    NetworkView& copy = NewView("copy", 1);
    ReadObjectBytes(copy, bytes);
    EXPECT_EQ(2, copy.GetStateSynchronization());
    EXPECT_EQ(NetworkViewID::Scene(12, 0), copy.GetViewID());

    TypeTree tree;
    BuildObjectTypeTree(view, tree);
    const std::string description = DescribeTypeTree(tree);
    EXPECT_NE(std::string::npos, description.find("m_StateSynchronization int"));
    EXPECT_NE(std::string::npos, description.find("m_Observed PPtr<Component>"));
    EXPECT_NE(std::string::npos, description.find("m_ViewID NetworkViewID"));
    EXPECT_NE(std::string::npos, description.find("m_ID unsigned int"));
    EXPECT_NE(std::string::npos, description.find("m_Type unsigned int"));

    // The converting reader takes the stored layout too.
    NetworkView& converted = NewView("converted", 0);
    // Reads through the type tree built above instead of assuming the current layout. The view
    // starts in mode 0, so again both values must come from the data.
    ReadObjectConverted(converted, tree, bytes);
    EXPECT_EQ(2, converted.GetStateSynchronization());
    EXPECT_EQ(NetworkViewID::Scene(12, 0), converted.GetViewID());
}

// Runs a server and a client in one process: the server is the installed manager's session, the
// client a separate session with its own view. The two views are matched by their equal ID,
// Scene(1).
TEST_F(NetworkManagerTest, AnObservedTransformFollowsItsServerOverLoopback)
{
    NetworkManager& manager = InstallManager();
    // Port 0 leaves the choice of a free port to the system; the client asks the server's peer
    // below which one it got.
    ASSERT_TRUE(manager.GetSession().InitializeServer(4, 0));
    NetworkView& serverView = NewView("server", 1);
    serverView.SetViewID(NetworkViewID::Scene(1));

    // The client is a session of its own, with a view on an object of its own.
    NetworkSession client;
    // Built by hand instead of through NewView: the object is not activated here, and its view is
    // added to the client session explicitly.
    Orvex::GameObject* remote = NewTestGameObject("remote", true, false);
    m_GameObjects.push_back(remote);
    auto* remoteView =
        static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
    remote->AddComponentInternal(*remoteView);
    remoteView->InitializeDefaults();
    remoteView->Reset();
    client.AddView(remoteView->GetState());
    // Must be the ID of the server's view, since a state message names its view only by ID.
    client.SetViewID(remoteView->GetState(), NetworkViewID::Scene(1));
    ASSERT_EQ(0, client.Connect("127.0.0.1", manager.GetSession().GetPeer().GetInternalID().port, ""));

    Transform& moved = *serverView.GetGameObject().QueryTransform();
    // Set before the two ends have exchanged anything, so the first state that the client receives
    // already carries this position.
    moved.SetLocalPosition(Vector3f(1, 2, 3));
    // Steps both ends in turn until the condition holds or ten seconds have passed, as RakNet's
    // time is in milliseconds. A test that fails therefore ends instead of hanging.
    const auto updateUntil = [&](const std::function<bool()>& condition) {
        const RakNet::Time end = RakNet::GetTime() + 10000;
        while (!condition() && RakNet::GetTime() < end)
        {
            // The manager's frame update runs the server's session; no manager owns the client, so
            // it is updated directly.
            manager.FrameUpdate();
            client.Update();
            RakNet::RakSleep(1);
        }
        // Asked once more after the loop, so a condition that came true in the last round counts
        // even when the time is up.
        return condition();
    };
    Transform& follower = *remote->QueryTransform();
    ASSERT_EQ(&follower, remoteView->GetObserved());
    EXPECT_TRUE(updateUntil([&] { return follower.GetLocalPosition() == Vector3f(1, 2, 3); }));
    // Changed only after the position has arrived, so it has to travel in a later state than the
    // first one.
    moved.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(updateUntil([&] { return follower.GetLocalScale() == Vector3f(2, 2, 2); }));
    // The client session ends with this test body, but the view lives until teardown. Taking the
    // view out first leaves neither with a pointer to the other.
    client.RemoveView(remoteView->GetState());
}

// Feeds the server two initial states and two updates, of each a cut one and a whole one, and
// checks that a cut one changes neither the transform nor the base that later deltas build on.
TEST_F(NetworkManagerTest, AStateThatCannotBeReadWholeLeavesTheTransformAsItWas)
{
    LogCapture log;
    NetworkManager& manager = InstallManager();
    NetworkSession& server = manager.GetSession();
    server.InitializeServerForTests(); // player 1 holds the IDs 0 to 49
    NetworkView& view = NewView("mirror", 1);
    // ID 10 lies in the range of player 1, which makes that player the owner whose states the
    // server takes for this view.
    view.SetViewID(NetworkViewID::Allocated(10));
    Transform& transform = *view.GetGameObject().QueryTransform();
    // Differs from every position sent below, so an applied state cannot be mistaken for an
    // untouched transform.
    transform.SetLocalPosition(Vector3f(5, 5, 5));

    // What the owner would send: the transform's ten values as deltas over the last state.
    std::vector<UInt8> sent;
    // Builds the bytes of one state message: message ID, view ID, then position, rotation and
    // scale. It also keeps the sender's delta base, so calls must be made in the order in which
    // the server receives the messages.
    const auto message = [&](UInt8 id, const Vector3f& position, size_t keptBytes) {
        RakNet::BitStream stream;
        stream.Write(id);
        NetworkViewID::Allocated(10).Write(stream);
        float p[3] = {position.x, position.y, position.z};
        float r[4] = {0, 0, 0, 1};
        float scale[3] = {1, 1, 1};
        std::vector<UInt8> next;
        // An initial state has no base and is written against nothing; an update is written
        // against the last whole state sent.
        const std::vector<UInt8> previous = id == NetworkSession::kStateInitial ? std::vector<UInt8>() : sent;
        {
            // The packer writes the message to the stream and collects the full new state in next.
            // The block ends the packer before either is used.
            StatePacker packer(stream, &next, previous.data(), static_cast<int>(previous.size()), false);
            packer.SerializeVector3(p, 0.00001F);
            packer.SerializeQuaternion(r, 0.0001F);
            packer.SerializeVector3(scale, 0.00001F);
        }
        // Only a whole message becomes the new base. The receiver drops a cut one and keeps its
        // old base, so both sides must go on from the same state: after the cut update to (7, 2,
        // 9), the next one is still a delta over (1, 2, 3).
        if (keptBytes == 0)
            sent = next;
        std::vector<unsigned char> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        // Six bytes still hold the message ID and the view ID, which is why the expected error can
        // name the view, but they end inside the state.
        if (keptBytes != 0)
            bytes.resize(keptBytes);
        return bytes;
    };
    struct Case
    {
        const char* what;
        UInt8 id;
        Vector3f position;
        size_t keptBytes; // 0: whole
        Vector3f expected;
    };
    // The order matters, as all cases run on one view: each cut message expects the position that
    // the case before it left, and the updates need the whole initial state in front of them.
    const Case cases[] = {
        {"a cut initial state", NetworkSession::kStateInitial, Vector3f(1, 2, 3), 6, Vector3f(5, 5, 5)},
        {"a whole initial state", NetworkSession::kStateInitial, Vector3f(1, 2, 3), 0, Vector3f(1, 2, 3)},
        {"a cut update", NetworkSession::kStateUpdate, Vector3f(7, 2, 9), 6, Vector3f(1, 2, 3)},
        {"a whole update", NetworkSession::kStateUpdate, Vector3f(7, 2, 4), 0, Vector3f(7, 2, 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the cut messages log an error, which must be announced before the datagram is
        // processed.
        if (c.keptBytes != 0)
            log.ExpectError(std::string(c.id == NetworkSession::kStateInitial ? "Initial state" : "State update") +
                            " for view ID AllocatedID: 10 from player 1 could not be read whole. Dropped.");
        const std::vector<unsigned char> bytes = message(c.id, c.position, c.keptBytes);
        server.ProcessDatagramForTests(bytes.data(), bytes.size());
        EXPECT_EQ(c.expected, transform.GetLocalPosition());
        EXPECT_EQ(Vector3f(1, 1, 1), transform.GetLocalScale());
        // Nothing is taken from a cut state: neither the initial state's arrival nor a new base.
        EXPECT_EQ(c.id == NetworkSession::kStateUpdate || c.keptBytes == 0, view.GetState().initialStateReceived);
    }
}

TEST_F(NetworkManagerTest, SceneIDsAreNumberedOverAllLoadedViewsAndRepeatsAreFixed)
{
    NetworkSession& session = InstallManager().GetSession();
    // No view is loaded yet, so numbering starts at 1.
    EXPECT_EQ(NetworkViewID::Scene(1), session.GetNextSceneViewID());
    NetworkView& first = NewView("first", 1);
    first.SetViewID(NetworkViewID::Scene(3));
    first.PostLoad(kPostLoadCreatedFromCode);
    NetworkView& allocated = NewView("allocated", 1);
    allocated.SetViewID(NetworkViewID::Allocated(40));
    allocated.PostLoad(kPostLoadCreatedFromCode);
    // A disabled view still counts for the numbering, but not as a repeat.
    NetworkView& disabled = NewView("disabled", 1);
    disabled.SetViewID(NetworkViewID::Scene(7));
    disabled.PostLoad(kPostLoadCreatedFromCode);
    disabled.SetEnabled(false);
    // One more than the highest scene ID in use, the disabled view's 7. The allocated ID 40 does
    // not count, and the free numbers below 7 are not filled.
    EXPECT_EQ(NetworkViewID::Scene(8), session.GetNextSceneViewID());

    NetworkView& fresh = NewView("fresh", 1);
    struct Case
    {
        NetworkViewID candidate;
        NetworkViewID result;
    };
    // Scene 5 is free and 7 is held only by the disabled view, so both are kept. Scene 3 repeats
    // the enabled first view, 0 is no valid scene ID and an allocated ID is of the wrong kind, so
    // these three become 8. The result stays 8 because validating returns an ID without giving it
    // to the view.
    const Case cases[] = {
        {NetworkViewID::Scene(5), NetworkViewID::Scene(5)},     {NetworkViewID::Scene(7), NetworkViewID::Scene(7)},
        {NetworkViewID::Scene(3), NetworkViewID::Scene(8)},     {NetworkViewID::Scene(0), NetworkViewID::Scene(8)},
        {NetworkViewID::Allocated(9), NetworkViewID::Scene(8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.candidate.ToString());
        // A new capture for each case, so that the lines collected below belong to this one call.
        LogCapture log;
        EXPECT_EQ(c.result, session.ValidateSceneViewID(fresh.GetState(), c.candidate));
        std::string lines;
        for (const LogCapture::Entry& entry : log.Entries())
            lines += entry.message + "|";
        const bool fixed = c.result != c.candidate;
        // A replaced candidate logs exactly one line, naming the old ID; a kept one logs nothing.
        EXPECT_EQ(fixed ? "Fixing invalid scene view ID " + c.candidate.ToString() + "|" : std::string(), lines);
    }
    // A view's own ID is no repeat.
    EXPECT_EQ(NetworkViewID::Scene(3), session.ValidateSceneViewID(first.GetState(), NetworkViewID::Scene(3)));
}

TEST_F(NetworkManagerTest, APlayingSceneKeepsRepeatedIDsAndLoadedViewsTakeTheLevelPrefix)
{
    NetworkSession& session = InstallManager().GetSession();
    // Must be set before the views are loaded, since they take the prefix in PostLoad.
    session.SetLevelPrefix(5);
    NetworkView& a = NewView("a", 1);
    a.SetViewID(NetworkViewID::Scene(2));
    a.PostLoad(kPostLoadFromFile);
    NetworkView& b = NewView("b", 1);
    b.SetViewID(NetworkViewID::Scene(2));
    // Loading from a file does not renumber: the second view keeps ID 2 although the first already
    // has it.
    b.PostLoad(kPostLoadFromFile);
    EXPECT_EQ(NetworkViewID::Scene(2, 5), a.GetViewID());
    EXPECT_EQ(NetworkViewID::Scene(2, 5), b.GetViewID());
    // Lookups answer the first in list order.
    EXPECT_EQ(&a.GetState(), session.ViewIDToNetworkView(NetworkViewID::Scene(2, 5)));

    // Made from code: no prefix; allocated IDs never take one.
    NetworkView& made = NewView("made", 1);
    made.SetViewID(NetworkViewID::Scene(4));
    made.PostLoad(kPostLoadCreatedFromCode);
    EXPECT_EQ(NetworkViewID::Scene(4, 0), made.GetViewID());
    NetworkView& allocated = NewView("allocated", 1);
    allocated.SetViewID(NetworkViewID::Allocated(11));
    allocated.PostLoad(kPostLoadFromFile);
    EXPECT_EQ(NetworkViewID::Allocated(11), allocated.GetViewID());

    // Disconnecting in this way also brings the level prefix back to 0, so it does not carry over
    // into the next session.
    session.Disconnect(0, true);
    EXPECT_EQ(0, session.GetLevelPrefix());
}
// The animation module's provider as a view sees it: a list of states per component.
class FakeAnimationProvider : public IAnimationStateNetworkProvider
{
public:
    // The test fills this directly. Asking for a component without an entry creates an empty list,
    // which counts as no states.
    std::map<Animation*, std::vector<NetworkAnimationState>> states;
    int GetStateCount(Animation& animation) override { return static_cast<int>(states[&animation].size()); }
    // Copies exactly count entries, so the caller must not ask for more than GetStateCount
    // reported.
    void GetStates(Animation& animation, NetworkAnimationState* out, int count) override
    {
        std::copy_n(states[&animation].begin(), count, out);
    }
    // Overwrites in place and never grows the list, so the receiving component must already have
    // at least count states.
    bool SetStates(Animation& animation, const NetworkAnimationState* in, int count) override
    {
        std::copy_n(in, count, states[&animation].begin());
        return true;
    }
};

TEST_F(NetworkManagerTest, AnObservedAnimationSendsItsStatesThroughTheProvider)
{
    InstallManager();
    FakeAnimationProvider provider;
    NetworkView& sender = NewView("sender", 1);
    NetworkView& receiver = NewView("receiver", 1);
    Animation* animations[2] = {};
    NetworkView* views[2] = {&sender, &receiver};
    for (int i = 0; i < 2; ++i)
    {
        // Produced by class ID and handled as a Behaviour from here on; the fake needs no
        // animation code of its own.
        Object* produced = Object::Produce(ClassID(Animation), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, produced);
        auto* behaviour = static_cast<Behaviour*>(produced);
        views[i]->GetGameObject().AddComponentInternal(*behaviour);
        behaviour->InitializeDefaults();
        // The fake uses this pointer only as a map key and never looks behind it, so all that
        // matters is that it keeps the component's address.
        animations[i] = reinterpret_cast<Animation*>(behaviour);
        views[i]->SetObserved(behaviour);
    }
    provider.states[animations[0]] = {{true, 1.0F, 0.5F}, {false, 0.25F, 2.0F}};
    // The receiver starts with the opposite flags and zero values, so a match afterwards proves a
    // transfer. It has two states like the sender, as the fake writes into existing entries.
    provider.states[animations[1]] = {{false, 0, 0}, {true, 0, 0}};

    // Without a provider the state is empty.
    IAnimationStateNetworkProvider* const published = GetIAnimationStateNetworkProvider();
    SetIAnimationStateNetworkProvider(nullptr);
    {
        RakNet::BitStream stream;
        StatePacker packer(stream, false);
        // The false result tells the caller that there is nothing to send, and no bit may have
        // been written.
        EXPECT_FALSE(sender.SerializeState(packer, NetworkMessageInfoRecord()));
        EXPECT_EQ(0u, stream.GetNumberOfBitsUsed());
    }
    SetIAnimationStateNetworkProvider(&provider);
    RakNet::BitStream stream;
    {
        StatePacker packer(stream, false);
        EXPECT_TRUE(sender.SerializeState(packer, NetworkMessageInfoRecord()));
    }
    // Per state a bool and two floats.
    EXPECT_EQ(2u * (1 + 32 + 32), stream.GetNumberOfBitsUsed());
    // Reads the 130 bits just written, two states of 65 bits each. That leaves no room for a
    // count, so sender and receiver must have the same number of states.
    StatePacker reader(stream, true);
    receiver.SerializeState(reader, NetworkMessageInfoRecord());
    // The fake is local to this test, so the former provider is put back before the fake goes out
    // of scope.
    SetIAnimationStateNetworkProvider(published);
    EXPECT_TRUE(reader.Ok());
    const std::vector<NetworkAnimationState>& received = provider.states[animations[1]];
    EXPECT_TRUE(received[0].enabled);
    EXPECT_EQ(0.5F, received[0].time);
    EXPECT_FALSE(received[1].enabled);
    EXPECT_EQ(0.25F, received[1].weight);
    EXPECT_EQ(2.0F, received[1].time);
}
} // namespace

namespace
{
using RakNet::BitStream;

// A prefab "Ship" with a network view, a child "Turret" with one, and its child "Gun" with one:
// three views in depth-first order. Active, as a loaded prefab is marked.
class NetworkInstantiateTest : public NetworkManagerTest
{
protected:
    // Static because the destroy handler is a plain function pointer: a lambda that captures
    // nothing can reach only static data. SetUp clears it, so names do not leak from one test to
    // the next.
    static inline std::vector<std::string> s_Destroyed;

    void SetUp() override
    {
        s_Destroyed.clear();
        // Records the name and destroys nothing, so objects named by a remote destroy are still
        // there for teardown.
        SetNetworkDestroyHandler([](Orvex::GameObject& gameObject) { s_Destroyed.push_back(gameObject.GetName()); });
        NetworkManager& manager = InstallManager();
        m_Prefab = NewPart("Ship", nullptr);
        // The inner call runs first, so Turret hangs under Ship before Gun is made and put under
        // Turret.
        NewPart("Gun", NewPart("Turret", m_Prefab));
        // The manager now resolves the kShip GUID to this prefab, as if the stored settings had
        // named it.
        manager.GetAssetToPrefab()[kShip] = PPtr<Orvex::GameObject>::FromInstanceID(m_Prefab->GetInstanceID());
    }
    // The clones and the prefab go before the base teardown, which destroys the manager and its
    // session.
    void TearDown() override
    {
        SetNetworkDestroyHandler(nullptr);
        for (Orvex::GameObject* clone : m_Clones)
            DestroyTestHierarchy(clone);
        DestroyTestHierarchy(m_Prefab);
        NetworkManagerTest::TearDown();
    }

    // Makes one object with a view that synchronises nothing. It is not added to m_GameObjects:
    // destroying the prefab's root takes the children with it.
    static Orvex::GameObject* NewPart(const char* name, Orvex::GameObject* father)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name, true, false);
        auto* view =
            static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*view);
        view->InitializeDefaults();
        view->SetStateSynchronization(0);
        // Linked to its father before activation, so that the object is activated in its final
        // place.
        if (father != nullptr)
            gameObject->QueryTransform()->SetParent(father->QueryTransform(), Transform::kLinksOnly);
        gameObject->Activate();
        return gameObject;
    }

    // Writes the arguments of a remote instantiation in the order in which they are read: group,
    // four GUID words, component index, position, rotation, then the count and the view IDs. Index
    // 255 means the game object itself, any other value one of its components.
    static BitStream Payload(const GUID& guid, unsigned char index, const std::vector<NetworkViewID>& ids,
                             SInt32 group = 0)
    {
        BitStream stream;
        StatePacker packer(stream, false);
        packer.SerializeInt(group);
        for (UInt32 word : guid.data)
        {
            SInt32 value = static_cast<SInt32>(word);
            packer.SerializeInt(value);
        }
        char component = static_cast<char>(index);
        packer.SerializeChar(component);
        float position[3] = {1, 2, 3};
        // With a tolerance of 0 and no earlier state, the values are written in full and arrive
        // exactly.
        packer.SerializeVector3(position, 0.0F);
        float rotation[4] = {0, 0, 0, 1};
        packer.SerializeQuaternion(rotation, 0.0F);
        SInt32 count = static_cast<SInt32>(ids.size());
        packer.SerializeInt(count);
        for (NetworkViewID id : ids)
            packer.SerializeViewID(id);
        return stream;
    }
    // Wraps a payload as the message that a peer sends for the named call, so that the test passes
    // through the session's own dispatch and checks.
    static BitStream Datagram(const char* name, const BitStream& payload)
    {
        BitStream message;
        RakNet::RakPeer::WriteRPCMessage(name, payload, 0, nullptr, message);
        return message;
    }
    Orvex::GameObject* Instantiate(const BitStream& payload)
    {
        // A stream of its own over the same bytes, so the payload keeps its read position and can
        // be used again.
        BitStream stream(payload.GetData(), payload.GetNumberOfBytesUsed());
        Object* clone = m_Manager->InstantiateFromRPC(stream, RakNet::SystemAddress(), 0);
        Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(clone);
        // The call returns the same kind of object that the index named. For a component, the game
        // object that holds it is taken, since teardown has to destroy the whole clone.
        if (gameObject == nullptr)
            if (auto* component = CastObjectTo<Orvex::Component>(clone))
                gameObject = component->GetGameObjectPtr();
        if (gameObject != nullptr)
            m_Clones.push_back(gameObject);
        return gameObject;
    }
    // Collects the view IDs depth first, parents before children. Each object in the hierarchy
    // must have a network view, because it is used without a check.
    static std::vector<NetworkViewID> ViewIDsOf(Orvex::GameObject& root)
    {
        std::vector<NetworkViewID> ids;
        std::vector<Transform*> pending{root.QueryTransform()};
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            ids.push_back(transform->GetGameObject().QueryComponent<NetworkView>()->GetViewID());
            // Pushed last to first, so the first child is on top of the stack and is visited next.
            for (int i = transform->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(&transform->GetChild(i));
        }
        return ids;
    }

    static inline const GUID kShip{1, 2, 3, 4};
    Orvex::GameObject* m_Prefab = nullptr;
    std::vector<Orvex::GameObject*> m_Clones;
};

TEST_F(NetworkInstantiateTest, TheWholePrefabIsClonedPlacedAndGivenItsViewIDsDepthFirst)
{
    const std::vector<NetworkViewID> ids{NetworkViewID::Allocated(10), NetworkViewID::Allocated(11),
                                         NetworkViewID::Allocated(12)};
    Orvex::GameObject* clone = Instantiate(Payload(kShip, 255, ids));
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("Ship(Clone)", clone->GetName());
    // Ship has 10, Turret 11 and Gun 12, the same order in which the payload lists them.
    EXPECT_EQ(ids, ViewIDsOf(*clone));
    EXPECT_EQ(3.0F, clone->QueryTransform()->GetPosition().z);
    SInt32 count = 0;
    // Counting needs no IDs, so null is fine here; the count starts at 0 and goes up by one for
    // each view.
    NetworkManager::AssignViewIDs(*clone->QueryTransform(), nullptr, count, NetworkManager::kCountViewIDs);
    EXPECT_EQ(3, count);

    // Index 0 clones the first component, the transform, with its game object behind it.
    Orvex::GameObject* fromTransform = Instantiate(Payload(kShip, 0, ids));
    ASSERT_NE(nullptr, fromTransform);
    EXPECT_NE(clone, fromTransform);
    // Naming only the transform still clones the whole hierarchy, and all three views get their
    // IDs.
    EXPECT_EQ(ids, ViewIDsOf(*fromTransform));
}

TEST_F(NetworkInstantiateTest, UnknownAssetsMismatchedIDsAndBadIndicesAreReported)
{
    LogCapture log;
    log.ExpectError(
        "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
    EXPECT_EQ(nullptr, Instantiate(Payload(GUID(9, 9, 9, 9), 255, {})));
    log.ExpectError("Network.Instantiate component index is out of bounds.");
    // The empty ID list would not match the prefab's three views either, but the call ends at the
    // bad index and makes no clone.
    EXPECT_EQ(nullptr, Instantiate(Payload(kShip, 7, {})));

    // Three views, two IDs: the first two in depth-first order get them; the clone still stands.
    log.ExpectError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    Orvex::GameObject* clone =
        Instantiate(Payload(kShip, 255, {NetworkViewID::Allocated(10), NetworkViewID::Allocated(11)}));
    ASSERT_NE(nullptr, clone);
    // Ship gets 10 and Turret 11; nothing is left for Gun, which stays unassigned.
    EXPECT_EQ((std::vector<NetworkViewID>{NetworkViewID::Allocated(10), NetworkViewID::Allocated(11),
                                          NetworkViewID::Unassigned()}),
              ViewIDsOf(*clone));
    // A count the payload cannot hold allocates nothing.
    BitStream huge = Payload(kShip, 255, {});
    // Without IDs the 32-bit count is the last field, so dropping four bytes removes exactly the
    // count, and a huge one takes its place.
    BitStream damaged(huge.GetData(), huge.GetNumberOfBytesUsed() - 4);
    damaged.Write(static_cast<SInt32>(0x7FFFFFFF));
    log.ExpectError("Network.Instantiate received a damaged instantiation. Ignored.");
    EXPECT_EQ(nullptr, Instantiate(damaged));
}

// Sends datagrams as player 1 to a server and follows what is applied, what is buffered for later
// players and what is refused. The steps share one session, so the later ones rely on the views
// and the buffer left by the earlier ones.
TEST_F(NetworkInstantiateTest, TheServerAppliesAndBuffersOnlyInstantiationsInTheSendersBatches)
{
    LogCapture log;
    NetworkSession& server = m_Manager->GetSession();
    server.InitializeServerForTests(); // player 1 holds the IDs 0 to 49
    const BitStream own =
        Datagram("__RPCNetworkInstantiate",
                 Payload(kShip, 255,
                         {NetworkViewID::Allocated(10), NetworkViewID::Allocated(11), NetworkViewID::Allocated(12)}));
    server.ProcessDatagramForTests(own.GetData(), own.GetNumberOfBytesUsed());
    ASSERT_EQ(1u, server.GetRPCBuffer().size());
    EXPECT_EQ("__RPCNetworkInstantiate", server.GetRPCBuffer()[0].name);
    EXPECT_EQ(1, server.GetRPCBuffer()[0].sender);
    NetworkViewState* made = server.ViewIDToNetworkView(NetworkViewID::Allocated(11));
    ASSERT_NE(nullptr, made);
    ASSERT_NE(nullptr, made->component);
    // ID 11 belongs to Turret, the middle object, so the loop climbs to the clone's root, which is
    // what teardown must destroy.
    Transform* root = made->component->GetGameObject().QueryTransform();
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    m_Clones.push_back(root->GetGameObjectPtr());

    // Another player's IDs (the server's 60 and up are nobody's here).
    const BitStream foreign =
        Datagram("__RPCNetworkInstantiate",
                 Payload(kShip, 255,
                         {NetworkViewID::Allocated(10), NetworkViewID::Allocated(60), NetworkViewID::Allocated(12)}));
    // One foreign ID refuses the whole call: 10 and 12 are in the player's range, yet nothing is
    // added to the buffer.
    log.ExpectError(
        "Network.Instantiate from player 1 refused: view ID AllocatedID: 60 is not in the player's batches");
    server.ProcessDatagramForTests(foreign.GetData(), foreign.GetNumberOfBytesUsed());
    EXPECT_EQ(1u, server.GetRPCBuffer().size());

    // A group the player's record does not receive from: dropped, not relayed.
    server.FindPlayer(NetworkSession::TestSenderAddress())->receiveGroups = ~(1u << 3);
    const BitStream muted = Datagram("__RPCNetworkInstantiate", Payload(kShip, 255, {}, 3));
    server.ProcessDatagramForTests(muted.GetData(), muted.GetNumberOfBytesUsed());
    EXPECT_EQ(1u, server.GetRPCBuffer().size());

    // Destroys: only views of the sender's IDs; a missing one of its IDs is still relayed.
    BitStream gone;
    NetworkViewID::Allocated(11).Write(gone);
    const BitStream destroy = Datagram("__RPCNetworkDestroy", gone);
    server.ProcessDatagramForTests(destroy.GetData(), destroy.GetNumberOfBytesUsed());
    // The handler gets the object that carries view 11, not the root of its hierarchy.
    EXPECT_EQ(std::vector<std::string>{"Turret"}, s_Destroyed);
    BitStream scene;
    NetworkViewID::Scene(1).Write(scene);
    const BitStream destroyScene = Datagram("__RPCNetworkDestroy", scene);
    // Scene views belong to the server, which is player 0, so player 1 may not destroy them.
    log.ExpectError("Network destroy of view ID SceneID: 1 Level Prefix: 0 from player 1 refused: the view is owned by "
                    "player 0");
    server.ProcessDatagramForTests(destroyScene.GetData(), destroyScene.GetNumberOfBytesUsed());
    BitStream missing;
    NetworkViewID::Allocated(40).Write(missing);
    const BitStream destroyMissing = Datagram("__RPCNetworkDestroy", missing);
    // ID 40 is in the player's own range, so the ownership check passes; first the lookup and then
    // the destroy report the missing view.
    log.ExpectError("View ID AllocatedID: 40 not found during lookup. Strange behaviour may occur");
    log.ExpectError(
        "Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 40' could not be located.");
    server.ProcessDatagramForTests(destroyMissing.GetData(), destroyMissing.GetNumberOfBytesUsed());
    // Still only Turret: neither the refused nor the missing view reached the handler.
    EXPECT_EQ(1u, s_Destroyed.size());

    // Instantiations count with the sender's buffered calls: once they fill its share, the next
    // instantiation is made but not kept.
    BitStream filler;
    while (filler.GetNumberOfBytesUsed() < NetworkSession::kMaxRPCBytes)
        filler.Write(static_cast<UInt8>(0));
    // Adds full-sized calls while another one still fits into the player's share.
    while (server.GetRPCBufferBytes() + filler.GetNumberOfBytesUsed() <= NetworkSession::kMaxBufferedRPCBytesPerPlayer)
        server.AddRPCToBuffer("Hit", 1, NetworkViewID::Scene(1), 0, filler);
    BitStream rest;
    // Grows byte by byte until the buffer plus this last call is exactly the limit. The total can
    // stand for the player's share because everything in the buffer comes from player 1.
    while (server.GetRPCBufferBytes() + rest.GetNumberOfBytesUsed() < NetworkSession::kMaxBufferedRPCBytesPerPlayer)
        rest.Write(static_cast<UInt8>(0));
    server.AddRPCToBuffer("Hit", 1, NetworkViewID::Scene(1), 0, rest);
    ASSERT_EQ(NetworkSession::kMaxBufferedRPCBytesPerPlayer, server.GetRPCBufferBytes());
    const BitStream more =
        Payload(kShip, 255, {NetworkViewID::Allocated(13), NetworkViewID::Allocated(14), NetworkViewID::Allocated(15)});
    // The buffer is exactly full, so the refused total is the limit plus the whole size of this
    // payload.
    const size_t held = NetworkSession::kMaxBufferedRPCBytesPerPlayer + more.GetNumberOfBytesUsed();
    log.ExpectError("RPC '__RPCNetworkInstantiate' of player 1 was not added to the buffer: the player's buffered "
                    "calls would hold " +
                    std::to_string(held) + " bytes, more than 1048576");
    const size_t buffered = server.GetRPCBuffer().size();
    const BitStream another = Datagram("__RPCNetworkInstantiate", more);
    server.ProcessDatagramForTests(another.GetData(), another.GetNumberOfBytesUsed());
    EXPECT_EQ(buffered, server.GetRPCBuffer().size());
    // The buffer refused the call, but the clone was made all the same and its views can be found.
    NetworkViewState* second = server.ViewIDToNetworkView(NetworkViewID::Allocated(13));
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, second->component);
    // ID 13 went to the root, so this object is the whole clone and no climb is needed.
    m_Clones.push_back(second->component->GetGameObjectPtr());
}
} // namespace

namespace
{
// The physics module as a view sees it: one state per rigidbody.
class FakePhysics : public IPhysics
{
public:
    // Keyed by the component's address. Asking for an unknown body creates an entry with a default
    // state.
    std::map<Object*, RigidbodyState> states;
    void GetRigidbodyState(Object& rigidbody, RigidbodyState& state) override { state = states[&rigidbody]; }
    void SetRigidbodyState(Object& rigidbody, const RigidbodyState& state) override { states[&rigidbody] = state; }
};

TEST_F(NetworkManagerTest, AnObservedRigidbodySendsPoseAndVelocitiesThroughThePhysicsModule)
{
    InstallManager();
    NetworkView& sender = NewView("sender", 1);
    NetworkView& receiver = NewView("receiver", 1);
    Object* bodies[2] = {};
    NetworkView* views[2] = {&sender, &receiver};
    for (int i = 0; i < 2; ++i)
    {
        auto* body = static_cast<Orvex::Component*>(
            Object::Produce(ClassID(Rigidbody), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, body);
        views[i]->GetGameObject().AddComponentInternal(*body);
        body->InitializeDefaults();
        bodies[i] = body;
        // Replaces the transform that NewView left observed, so the state now goes through the
        // physics module.
        views[i]->SetObserved(body);
    }
    IPhysics* const published = GetIPhysics();
    FakePhysics physics;
    // Position, rotation, velocity and angular velocity, all with different numbers, so that
    // swapped fields would show.
    physics.states[bodies[0]] = {Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    SetIPhysics(&physics);
    RakNet::BitStream stream;
    {
        StatePacker packer(stream, false);
        EXPECT_TRUE(sender.SerializeState(packer, NetworkMessageInfoRecord()));
    }
    // Position, rotation, velocity and angular velocity.
    EXPECT_EQ((3u + 4u + 3u + 3u) * 32u, stream.GetNumberOfBitsUsed());
    StatePacker reader(stream, true);
    // Reading ends in SetRigidbodyState, which fills the entry of the second body; that entry did
    // not exist before.
    receiver.SerializeState(reader, NetworkMessageInfoRecord());
    // Taken away only after the receiver has applied the state, so that the next block can test a
    // view without a physics module.
    SetIPhysics(nullptr);
    {
        // Without the module there is no state.
        RakNet::BitStream none;
        StatePacker packer(none, false);
        EXPECT_FALSE(sender.SerializeState(packer, NetworkMessageInfoRecord()));
        EXPECT_EQ(0u, none.GetNumberOfBitsUsed());
    }
    // The fake is a local, so the former module is back in place before the fake is destroyed.
    SetIPhysics(published);
    EXPECT_TRUE(reader.Ok());
    const RigidbodyState& received = physics.states[bodies[1]];
    EXPECT_EQ(Vector3f(1, 2, 3), received.position);
    EXPECT_EQ(Vector3f(4, 5, 6), received.velocity);
    EXPECT_EQ(Vector3f(7, 8, 9), received.angularVelocity);
}
} // namespace

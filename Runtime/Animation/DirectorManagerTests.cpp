/*
 * Plays graphs on a test player class and runs single stages by hand, then checks the manager
 * through its graph counts, its stage lists and the counters on players and nodes. Since releases
 * and unregistering are queued, a test runs one more stage before it looks for their effect;
 * destroying a player is the exception and shows at once. Teardown depends on that order too:
 * players, then a stage, then the nodes. Nodes made for scripts belong to the manager, the others
 * to the fixture.
 */
#include "Runtime/Animation/DirectorManager.h"

#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

// A player class with a stage function of its own at stage 4, which may stop the players it serves.
// Test classes take IDs the engine list leaves free below the derivation matrix's bound.
class StagePlayer : public DirectorPlayer
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(StagePlayer, DirectorPlayer, 313)

public:
    explicit StagePlayer(MemoryLabel label) : DirectorPlayer(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode) { return ORVEX_NEW(StagePlayer, label)(label); }

    // The base version is not called, so players of this class get no process walk at stage 2.
    // Their graphs are still listed and walked there, because the stage given by ApplyStage is
    // inherited.
    void GetStageCallbacks(dynamic_array<StageCallback>& callbacks) override
    {
        callbacks.push_back(StageCallback(&StageFour, 4));
    }
    void OnGraphChanged(const FrameData&, Playable*, int) override
    {
        ++changes;
        // Once set, the flag stays set, so one call from a worker shows at the end however many
        // good calls follow.
        changedOffMainThread = changedOffMainThread || !CurrentThreadIsMainThread();
    }

    static void StageFour(dynamic_array<DirectorBinding>& bindings)
    {
        for (size_t i = 0; i < bindings.size(); ++i)
        {
            StagePlayer* player = static_cast<StagePlayer*>(bindings[i].player);
            ++player->stageCalls;
            // Stop only queues the graph for unregistering, so the list being looped over keeps
            // its length and the players after this one are still served.
            if (player->stopInStage)
                player->Stop();
        }
    }

    int stageCalls = 0;
    int changes = 0;
    bool changedOffMainThread = false;
    bool stopInStage = false;
};

namespace DirectorManagerTests
{
// A node counting its frames, and noting whether every one came on the main thread; one that may
// not prepare on a job worker when mainThreadOnly.
class CountingNode : public Playable
{
public:
    explicit CountingNode(bool mainThreadOnly) : Playable(nullptr), m_MainThreadOnly(mainThreadOnly) {}
    bool CanPrepareInJob() const override { return !m_MainThreadOnly; }
    void PrepareFrame(const FrameData&) override
    {
        // The counter is atomic because a walk may prepare the node on a worker while the main
        // thread owns the test.
        frames.fetch_add(1);
        if (!CurrentThreadIsMainThread())
            allOnMainThread = false;
    }

    std::atomic<int> frames{0};
    std::atomic<bool> allOnMainThread{true};

private:
    bool m_MainThreadOnly;
};

const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class Director : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClassRegistry& registry = GetClassRegistry();
        registry.RegisterClassType(StagePlayer::kClassID, ClassID(DirectorPlayer), "StagePlayer",
                                   int(sizeof(StagePlayer)), &StagePlayer::Create, false);
        // The matrix has to be rebuilt after a class is added or removed, or derivation checks
        // would work from the old set of classes.
        registry.BuildDerivationMatrix();
        ASSERT_NE(nullptr, GetDirectorManager());
    }
    void TearDown() override
    {
        // Destroying a player releases its graph, and that graph still points at its root. The
        // players therefore go before the nodes.
        for (StagePlayer* player : m_Players)
            DestroySingleObject(player);
        // The released graphs go at the next stage.
        GetDirectorManager()->RunStage(3);
        // Only now has a stage taken the released graphs away, so no graph is left holding a
        // pointer to these nodes.
        for (Playable* node : m_Nodes)
            ORVEX_DELETE(node, kMemDirector);
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(StagePlayer::kClassID);
        registry.BuildDerivationMatrix();
    }
    StagePlayer* NewPlayer()
    {
        StagePlayer* player =
            static_cast<StagePlayer*>(Object::Produce(StagePlayer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Players.push_back(player);
        return player;
    }
    Playable* Node()
    {
        m_Nodes.push_back(ORVEX_NEW(Playable, kMemDirector)(nullptr));
        return m_Nodes.back();
    }
    // A node the manager owns as one of its script nodes: freed when released.
    static Playable* ScriptNode()
    {
        // The node is kept out of m_Nodes: the manager frees it on release, and teardown would
        // delete it a second time.
        Playable* node = ORVEX_NEW(Playable, kMemDirector)(nullptr);
        GetDirectorManager()->QueueNewScriptNode(*node);
        return node;
    }

    std::vector<StagePlayer*> m_Players;
    std::vector<Playable*> m_Nodes;
};

TEST_F(Director, AGraphReleasedInsideAStageLeavesTheRunningStageAndGoesAtTheNext)
{
    DirectorManager& manager = *GetDirectorManager();
    StagePlayer* first = NewPlayer();
    StagePlayer* second = NewPlayer();
    first->Play(Node(), nullptr);
    second->Play(Node(), nullptr);
    EXPECT_EQ(2, manager.GetFrameGraphCount());
    // During the stage the first player stops itself: its graph pointer is cleared at once while
    // its binding stays listed. The second player is still reached in the same loop, so both
    // counts are 1.
    first->stopInStage = true;
    manager.RunStage(4);
    EXPECT_EQ(1, first->stageCalls);
    EXPECT_EQ(1, second->stageCalls);
    EXPECT_EQ(nullptr, first->GetGraph());
    // Unregistering waits for the next stage.
    EXPECT_EQ(2, manager.GetFrameGraphCount());
    // This run handles the unregister queue before its stage functions. The first graph is gone by
    // then, which leaves the counts at 1 for the first player and 2 for the second.
    manager.RunStage(4);
    EXPECT_EQ(1, manager.GetFrameGraphCount());
    EXPECT_EQ(1, first->stageCalls);
    EXPECT_EQ(2, second->stageCalls);
}

TEST_F(Director, TheStageWalkTellsThePlayerOfTopologyChangesOnly)
{
    DirectorManager& manager = *GetDirectorManager();
    StagePlayer* player = NewPlayer();
    Playable* root = Node();
    player->Play(root, nullptr);
    // The graph is walked at the player class's stage 2, with its stage function at 4.
    const dynamic_array<DirectorBinding>& jobs = manager.GetStageBindings(2, true);
    ASSERT_EQ(1u, jobs.size());
    // A first walk over a graph left as it was bound must not count as a change.
    manager.RunStage(2);
    EXPECT_EQ(0, player->changes);
    // A new input below the root alters the topology, even before the test gives it a weight.
    Playable::Connect(Node(), root, -1, -1);
    manager.RunStage(2);
    EXPECT_EQ(1, player->changes);
    EXPECT_EQ(1, player->GetGraph()->GetChangedFlags());
    // A weight decides which nodes are prepared but is no part of the topology, so the change
    // count stays at 1.
    Playable::SetInputWeight(root, 0, 0.5F);
    manager.RunStage(2);
    EXPECT_EQ(1, player->changes);
}

// The stage walks job-listed graphs on the workers; nodes connected later that need the main thread
// are prepared there, once a frame like the others, and the players hear of the change there.
TEST_F(Director, AJobWalkLeavesTheNodesThatNeedTheMainThreadToIt)
{
    CreateJobSystem();
    DirectorManager& manager = *GetDirectorManager();
    // Enough graphs for the workers to take some of the walks.
    const int kGraphCount = 64;
    std::vector<StagePlayer*> players;
    std::vector<CountingNode*> roots, inputs;
    for (int g = 0; g < kGraphCount; ++g)
    {
        players.push_back(NewPlayer());
        roots.push_back(ORVEX_NEW(CountingNode, kMemDirector)(false));
        m_Nodes.push_back(roots.back());
        players.back()->Play(roots.back(), nullptr);
    }
    ASSERT_EQ(size_t(kGraphCount), manager.GetStageBindings(2, true).size());
    // Binding already prepares the nodes it reaches, so the later checks count from this value
    // instead of zero. One root can stand for all, since each was bound in the same way.
    const int framesAtBinding = roots[0]->frames.load();
    for (CountingNode* root : roots)
    {
        // For each root the input free to run in a job comes first and the main-thread one second.
        // In the inputs list, even indices are therefore job nodes and odd ones main-thread nodes.
        for (bool mainThreadOnly : {false, true})
        {
            inputs.push_back(ORVEX_NEW(CountingNode, kMemDirector)(mainThreadOnly));
            m_Nodes.push_back(inputs.back());
            ASSERT_TRUE(Playable::Connect(inputs.back(), root, -1, -1));
            // Without a positive weight the walk would not reach the new input and its frame count
            // would stay 0.
            Playable::SetInputWeight(root, root->GetInputCount() - 1, 1.0F);
        }
    }
    // Each run must prepare every node exactly once, whichever thread does it. After the third run
    // a root stands at framesAtBinding + 3 and an input at 3; a node prepared by both the worker
    // and the main thread would exceed that.
    for (int frame = 1; frame <= 3; ++frame)
    {
        manager.RunStage(2);
        for (const CountingNode* root : roots)
            EXPECT_EQ(framesAtBinding + frame, root->frames.load());
        for (const CountingNode* input : inputs)
            EXPECT_EQ(frame, input->frames.load());
    }
    // Starts at 1 and steps by 2 to visit the main-thread inputs only. Input 5, for example,
    // belongs to graph 2.
    for (size_t i = 1; i < inputs.size(); i += 2)
        EXPECT_TRUE(inputs[i]->allOnMainThread.load()) << "graph " << i / 2;
    // Connected after the binding, the inputs changed each walk once.
    for (const StagePlayer* player : players)
    {
        // Both inputs were connected before the first of the three walks, so they arrive as a
        // single change and the two later walks find nothing new.
        EXPECT_EQ(1, player->changes);
        EXPECT_FALSE(player->changedOffMainThread);
    }
    DestroyJobSystem();
}

TEST_F(Director, NodesReleasedTogetherAreForgottenByEveryNeighbourAndTheirBindingsGo)
{
    DirectorManager& manager = *GetDirectorManager();
    // The mixer belongs to the fixture and outlives its inputs, so its slots can still be read
    // after they are freed.
    Playable* mixer = Node();
    Playable* inputs[4] = {ScriptNode(), ScriptNode(), ScriptNode(), ScriptNode()};
    for (Playable* input : inputs)
        ASSERT_TRUE(Playable::Connect(input, mixer, -1, -1));
    Playable* below = ScriptNode();
    ASSERT_TRUE(Playable::Connect(below, inputs[1], -1, -1));
    Playable* root = ScriptNode();
    StagePlayer* player = NewPlayer();
    player->Play(root, nullptr);
    // New script nodes wait in a queue until a stage starts. This run takes in all six: the four
    // inputs, the node below and the root.
    manager.RunStage(2);
    ASSERT_EQ(6, manager.GetScriptNodeCount());
    ASSERT_EQ(1u, manager.GetStageBindings(2, true).size());

    // The batch mixes neighbours of the same mixer, a node with an input of its own and a bound
    // root, so every kind of link must be cleared in one pass.
    for (Playable* node : {inputs[0], inputs[1], inputs[3], root})
        manager.QueueReleaseScriptNode(*node);
    manager.RunStage(2);
    EXPECT_EQ(2, manager.GetScriptNodeCount());
    // Released inputs leave empty slots and the others do not move up: the count stays 4 and
    // inputs[2] keeps slot 2.
    ASSERT_EQ(4, mixer->GetInputCount());
    EXPECT_EQ((std::vector<Playable*>{nullptr, nullptr, inputs[2], nullptr}),
              (std::vector<Playable*>{mixer->GetInput(0), mixer->GetInput(1), mixer->GetInput(2), mixer->GetInput(3)}));
    EXPECT_EQ(mixer, inputs[2]->GetOutput(0));
    // This node was not released, but the node it fed was, so its output link must be cleared as
    // well.
    EXPECT_EQ(nullptr, below->GetOutput(0));
    // The released root is walked no more, though its player still holds the graph.
    EXPECT_EQ(0u, manager.GetStageBindings(2, true).size());
    EXPECT_NE(nullptr, player->GetGraph());

    manager.QueueReleaseScriptNode(*inputs[2]);
    manager.QueueReleaseScriptNode(*below);
    manager.RunStage(2);
    EXPECT_EQ(0, manager.GetScriptNodeCount());
    EXPECT_EQ(nullptr, mixer->GetInput(2));
}

TEST_F(Director, BindingNothingLogsAndAManualGraphIsNeverRegistered)
{
    DirectorManager& manager = *GetDirectorManager();
    {
        LogCapture log;
        log.ExpectError("The playable you are trying to bind is null.");
        // Play starts its new graph even when nothing was bound, which is why the count below is 1
        // and not 0.
        NewPlayer()->Play(nullptr, nullptr);
    }
    EXPECT_EQ(1, manager.GetFrameGraphCount());
    DirectorGraph* manual = ORVEX_NEW(DirectorGraph, kMemDirector)();
    // The mode is set before Start, as a manual graph must never enter the clock or stage lists.
    manual->SetTimeMode(kDirectorTimeManual);
    {
        LogCapture log;
        log.ExpectError("The player you are trying to bind is null.");
        manual->Bind(Node(), nullptr, -1, nullptr);
    }
    manual->Start();
    // The flag reads true for a manual graph although the count below shows that it is in no list.
    // It does not prove that the manager advances or walks the graph.
    EXPECT_TRUE(manual->IsRegistered());
    EXPECT_EQ(1, manager.GetFrameGraphCount());
    manual->SetTime(4.0);
    EXPECT_EQ(4.0, manual->GetTime());
    // Released without ever being listed, it is still freed at the next stage.
    manual->Release();
    manager.RunStage(2);
}

TEST_F(Director, APlayerDestroyedTakesItsGraphOutAtOnce)
{
    DirectorManager& manager = *GetDirectorManager();
    StagePlayer* player = NewPlayer();
    player->Play(Node(), nullptr);
    EXPECT_EQ(1, manager.GetFrameGraphCount());
    // The player is destroyed by hand here, so teardown must not find it in the list and destroy
    // it again.
    m_Players.clear();
    DestroySingleObject(player);
    // No stage runs in between: PrepareForDestroy has the manager drop the player's graph directly
    // instead of through the queue.
    EXPECT_EQ(0, manager.GetFrameGraphCount());
    EXPECT_EQ(0u, manager.GetStageBindings(2, true).size());
}
} // namespace DirectorManagerTests

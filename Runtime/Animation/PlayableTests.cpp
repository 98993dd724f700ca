/*
 * Checks the playable graph and its pool of port records through their public calls: connecting,
 * replacing and disconnecting nodes, weights, refused loops, walks and their hash, and the
 * forwarding of time and play state. The graph tests build small graphs out of native nodes that
 * the fixture makes and frees, so no script object is needed. A link is stored twice, as an input
 * of the target and as an output of the source, which is why many tests look at both ends. Where
 * an error is expected, its text is registered before the call that logs it. The pool test uses a
 * pool of its own instead of the process-wide one.
 */
#include "Runtime/Animation/Playable.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace PlayableTests
{
// Native nodes made by a test, freed at its end.
class PlayableGraph : public ::testing::Test
{
protected:
    // Nodes go in the order they were made, still connected to one another. That works because a
    // node's destructor leaves its neighbours alone, so no test has to take its graph apart first.
    ~PlayableGraph() override
    {
        for (Playable* node : m_Nodes)
            ORVEX_DELETE(node, kMemDirector);
    }
    // The fixture owns the node, so a test must not delete it. The null script object makes it a
    // native node, and tests can write Node() inline without keeping the pointer.
    Playable* Node()
    {
        m_Nodes.push_back(ORVEX_NEW(Playable, kMemDirector)(nullptr));
        return m_Nodes.back();
    }
    // Leaves the visitor's callback null, as the walk is run for its hash alone. A fresh visitor
    // with a null parent makes the given node the root of the walk.
    static UInt64 Hash(Playable* root, bool followPlaying = false)
    {
        PlayableGraphVisitor visitor;
        visitor.followPlayingInputs = followPlaying;
        Playable::WalkGraph(visitor, nullptr, root, nullptr, 1.0F);
        return visitor.hash;
    }

    std::vector<Playable*> m_Nodes;
};

// Class 0 holds 4 << 0 = 4 ports, yet the record stays in class 0 for three inputs only:
// connecting the fourth already moves it to class 1, which holds 8.
TEST_F(PlayableGraph, AFreshNodeHasOneFreeOutputAndTheFourthInputMovesItToTheNextSizeClass)
{
    Playable* mixer = Node();
    EXPECT_EQ(0, mixer->GetInputCount());
    EXPECT_EQ(1, mixer->GetOutputCount());
    EXPECT_EQ(nullptr, mixer->GetOutput(0));
    EXPECT_EQ(0, mixer->GetPorts().sizeClass);

    Playable* leaves[4] = {Node(), Node(), Node(), Node()};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Playable::Connect(leaves[i], mixer, -1, -1));
        // The weights 0.1, 0.2 and 0.3 differ from each other and from the default of 1, so a move
        // that lost or reordered a port would show below.
        Playable::SetInputWeight(mixer, i, 0.1F * float(i + 1));
    }
    EXPECT_EQ(0, mixer->GetPorts().sizeClass);
    ASSERT_TRUE(Playable::Connect(leaves[3], mixer, -1, -1));
    EXPECT_EQ(1, mixer->GetPorts().sizeClass);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(leaves[i], mixer->GetInput(i));
        EXPECT_FLOAT_EQ(0.1F * float(i + 1), Playable::GetInputWeight(mixer, i));
        EXPECT_EQ(mixer, leaves[i]->GetOutput(0));
    }
    EXPECT_EQ(1.0F, Playable::GetInputWeight(mixer, 3));
    // The output port moved with the inputs.
    EXPECT_EQ(1, mixer->GetOutputCount());
}

TEST_F(PlayableGraph, WeightsOutsideTheInputsOrBelowZeroAreIgnored)
{
    Playable* mixer = Node();
    Playable::Connect(Node(), mixer, -1, -1);
    Playable::Connect(Node(), mixer, -1, -1);
    Playable::SetInputWeight(mixer, 1, 2.5F);
    // The rows run in order on the same mixer, so each expected value includes what earlier rows
    // stored: the first three are ignored and leave 2.5, then 0 is accepted as a valid weight, and
    // 7 is stored without clamping to 1.
    struct Case
    {
        int port;
        float weight;
        float expectedAtPort1;
    } cases[] = {{1, -0.5F, 2.5F}, {2, 0.25F, 2.5F}, {-1, 0.25F, 2.5F}, {1, 0.0F, 0.0F}, {1, 7.0F, 7.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        Playable::SetInputWeight(mixer, c.port, c.weight);
        EXPECT_EQ(c.expectedAtPort1, Playable::GetInputWeight(mixer, 1));
        // Port 0 must keep its weight of 1 throughout, so an ignored port such as -1 or 2 may not
        // end up writing to a neighbour.
        EXPECT_EQ(1.0F, Playable::GetInputWeight(mixer, 0));
    }
    EXPECT_EQ(-1.0F, Playable::GetInputWeight(mixer, 5));
    // Port 2 is the first index past the two inputs, the boundary between a real weight and the -1
    // answer.
    EXPECT_EQ(-1.0F, Playable::GetInputWeight(mixer, 2));
    EXPECT_EQ(-1.0F, Playable::GetInputWeight(mixer, -1));
}

TEST_F(PlayableGraph, ASourceThatAlreadyFeedsANodeIsRefusedAndTheTargetKeepsItsPorts)
{
    Playable* leaf = Node();
    Playable* first = Node();
    Playable* second = Node();
    ASSERT_TRUE(Playable::Connect(leaf, first, -1, -1));
    {
        LogCapture log;
        log.ExpectError("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                        "Disconnect it first");
        EXPECT_FALSE(Playable::Connect(leaf, second, -1, -1));
    }
    // The appended port is taken back: nothing is left half connected.
    EXPECT_EQ(0, second->GetInputCount());
    // The refusal must leave the older link alone too: the leaf still feeds the first node.
    EXPECT_EQ(first, leaf->GetOutput(0));

    // An explicit port gets back what it held.
    Playable* other = Node();
    ASSERT_TRUE(Playable::Connect(other, second, -1, -1));
    {
        LogCapture log;
        log.ExpectError("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                        "Disconnect it first");
        EXPECT_FALSE(Playable::Connect(leaf, second, -1, 0));
    }
    EXPECT_EQ(other, second->GetInput(0));
    EXPECT_EQ(second, other->GetOutput(0));

    {
        LogCapture log;
        log.ExpectError("attempting to explicitely set an output connection to a non-existing port");
        // The source has output port 0 only, so port 3 does not exist. The target's input was to
        // be appended, and the count below shows that it was taken back.
        EXPECT_FALSE(Playable::Connect(other, first, 3, -1));
    }
    EXPECT_EQ(1, first->GetInputCount());
    // A refused input logs nothing.
    EXPECT_FALSE(Playable::Connect(Node(), first, -1, 4));
}

TEST_F(PlayableGraph, ANodeReplacedInItsPortLetsTheTargetGo)
{
    Playable* mixer = Node();
    Playable* first = Node();
    Playable* second = Node();
    ASSERT_TRUE(Playable::Connect(first, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(second, mixer, -1, 0));
    EXPECT_EQ(second, mixer->GetInput(0));
    // The replaced node's output has to be freed along with the port. Left set, it would make the
    // next Connect of that node fail as already connected.
    EXPECT_EQ(nullptr, first->GetOutput(0));
    // Free again, the first node can feed another.
    Playable* other = Node();
    EXPECT_TRUE(Playable::Connect(first, other, -1, -1));
    // An empty source empties the port and frees the node it held as well.
    ASSERT_TRUE(Playable::Connect(nullptr, mixer, -1, 0));
    EXPECT_EQ(nullptr, mixer->GetInput(0));
    EXPECT_EQ(nullptr, second->GetOutput(0));
    EXPECT_EQ(other, first->GetOutput(0));
}

// Shared by the shallow and the very deep loop test, and must match the text logged by Connect.
const char* const kLoopError =
    "Cannot connect a playable to itself or to one of its own inputs, the graph would hold a cycle";

TEST_F(PlayableGraph, AConnectionThatWouldCloseALoopIsRefusedAndLeavesTheGraphAsItWas)
{
    // leaf -> middle -> top, each feeding the next.
    Playable* top = Node();
    Playable* middle = Node();
    Playable* leaf = Node();
    ASSERT_TRUE(Playable::Connect(middle, top, -1, -1));
    ASSERT_TRUE(Playable::Connect(leaf, middle, -1, -1));
    // Taken before the refused calls and compared after all of them, so a change of topology left
    // behind by any one would show.
    const UInt64 before = Hash(top);
    // Covers both ways to name the target port: -1, where an appended port must not remain, and 0,
    // where the port must keep its node. The last row aims at the port that holds the leaf.
    struct Case
    {
        const char* name;
        Playable* source;
        Playable* target;
        int targetPort;
    } cases[] = {
        {"a node into itself", leaf, leaf, -1},           {"the top into the middle", top, middle, -1},
        {"the top into the leaf", top, leaf, -1},         {"the middle into its own port", middle, middle, 0},
        {"the top over the leaf's port", top, middle, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        log.ExpectError(kLoopError);
        EXPECT_FALSE(Playable::Connect(c.source, c.target, -1, c.targetPort));
    }
    EXPECT_EQ(before, Hash(top));
    EXPECT_EQ(1, top->GetInputCount());
    EXPECT_EQ(1, middle->GetInputCount());
    EXPECT_EQ(0, leaf->GetInputCount());
    EXPECT_EQ(nullptr, top->GetOutput(0));
    EXPECT_EQ(top, middle->GetOutput(0));
    EXPECT_EQ(middle, leaf->GetOutput(0));
    // Beside the chain, nothing closes a loop.
    Playable* other = Node();
    EXPECT_TRUE(Playable::Connect(other, leaf, -1, -1));
    // The top's output is still free after the refusals, so it can feed a new node.
    EXPECT_TRUE(Playable::Connect(top, Node(), -1, -1));
}

TEST_F(PlayableGraph, WalksGoOnceRoundALoopMadeByHandAndDownAVeryDeepChainWithoutRecursing)
{
    // A loop made without Connect, as a graph built from data before the check could hold one.
    Playable* a = Node();
    Playable* b = Node();
    // SetInput fills the input side alone and does not look for loops, which is what lets a take b
    // and b take a.
    ASSERT_TRUE(a->SetInput(b, -1));
    ASSERT_TRUE(b->SetInput(a, -1));
    std::vector<Playable*> reached;
    PlayableGraphVisitor visitor;
    // The callback type is a plain function pointer, so the lambda cannot capture the vector and
    // receives it through userData instead.
    visitor.callback = [](void* userData, Playable& node, Playable*, float) {
        static_cast<std::vector<Playable*>*>(userData)->push_back(&node);
    };
    Playable::WalkGraph(visitor, &reached, a, nullptr, 1.0F);
    // The walk calls a, then b, and stops there because b's input is a, which is already on the
    // path.
    EXPECT_EQ((std::vector<Playable*>{a, b}), reached);
    a->SetPlayState(Playable::kPaused);
    EXPECT_EQ(Playable::kPaused, b->GetPlayState());
    // Nothing is checked after these two calls: the point is that they return instead of going
    // round the loop for ever.
    a->SetTime(1.0);
    a->Visit(nullptr, nullptr, nullptr);

    // 200,000 nodes, each the only input of the one before: far deeper than the stack would take
    // one call per node.
    const int kDepth = 200000;
    Playable* root = Node();
    Playable* bottom = root;
    // Starts at 1 because the root is the first of the 200,000 nodes. Each new node is plugged in
    // below the current bottom, so the chain grows downwards and the root stays on top.
    for (int i = 1; i < kDepth; ++i)
    {
        Playable* next = Node();
        ASSERT_TRUE(Playable::Connect(next, bottom, -1, -1));
        bottom = next;
    }
    reached.clear();
    Playable::WalkGraph(visitor, &reached, root, nullptr, 1.0F);
    ASSERT_EQ(size_t(kDepth), reached.size());
    EXPECT_EQ(bottom, reached.back());
    root->SetPlayState(Playable::kPaused);
    EXPECT_EQ(Playable::kPaused, bottom->GetPlayState());
    root->SetTime(2.0);
    root->Visit(nullptr, nullptr, nullptr);
    // Closing the chain into a loop is refused however deep it is.
    LogCapture log;
    log.ExpectError(kLoopError);
    // The bottom lies 199,999 inputs below the root, so the check has to follow the whole chain to
    // find the loop, again without one stack frame per node.
    EXPECT_FALSE(Playable::Connect(root, bottom, -1, -1));
}

TEST_F(PlayableGraph, APlayerMarkedOutputTakesANodeAndDisconnectFreesOutputZero)
{
    Playable* root = Node();
    // The marker stands for a player and has no ports, so Connect sets the root's output and
    // nothing else. It does not count as a connected node: the mixer can take its place below
    // without a Disconnect.
    ASSERT_TRUE(Playable::Connect(root, Playable::kPlayerMarker, -1, -1));
    EXPECT_EQ(Playable::kPlayerMarker, root->GetOutput(0));
    Playable* mixer = Node();
    EXPECT_TRUE(Playable::Connect(root, mixer, -1, -1));
    EXPECT_EQ(mixer, root->GetOutput(0));

    // A node with a second output plugged in through port 1: disconnecting frees its port 0.
    Playable* node = Node();
    ASSERT_TRUE(node->SetInput(nullptr, -1));
    // A node starts with one output port, and GetPorts gives read access only, so the second port
    // is added by casting the const away. The record itself is not const, which makes the write
    // valid.
    PlayablePorts& ports = const_cast<PlayablePorts&>(node->GetPorts());
    ports.outputs.push_back(PlayableOutput());
    // The root already sits in the mixer's port 0, so this input is appended as port 1, the one
    // disconnected below.
    ASSERT_TRUE(Playable::Connect(node, mixer, 1, -1));
    // Set by hand so that both outputs name the mixer. After the Disconnect, the one that turned
    // null tells which port was freed.
    ports.outputs[0].consumer = mixer;
    Playable::Disconnect(mixer, 1);
    EXPECT_EQ(nullptr, node->GetOutput(0));
    EXPECT_EQ(mixer, node->GetOutput(1));
    EXPECT_EQ(nullptr, mixer->GetInput(1));
    EXPECT_EQ(2, mixer->GetInputCount());
    EXPECT_EQ(1.0F, Playable::GetInputWeight(mixer, 1));

    LogCapture log;
    log.ExpectError("Attempt to disconnect invalid input (2)");
    log.ExpectError("Attempt to disconnect invalid input (-1)");
    Playable::Disconnect(mixer, 2);
    Playable::Disconnect(mixer, -1);
    // A null node is accepted without a message: the two errors registered above belong to the two
    // calls before this one.
    Playable::Disconnect(nullptr, 0);
}

TEST_F(PlayableGraph, ClearInputsKeepsTheOutputsSoTheNodeStaysInItsConsumer)
{
    Playable* root = Node();
    Playable* mixer = Node();
    Playable* leaves[2] = {Node(), Node()};
    ASSERT_TRUE(Playable::Connect(mixer, root, -1, -1));
    for (Playable* leaf : leaves)
        ASSERT_TRUE(Playable::Connect(leaf, mixer, -1, -1));
    Playable::ClearInputs(mixer);
    EXPECT_EQ(0, mixer->GetInputCount());
    EXPECT_EQ(1, mixer->GetOutputCount());
    // Clearing works downwards only: the link to the root survives at both ends, while the leaves
    // lose theirs.
    EXPECT_EQ(root, mixer->GetOutput(0));
    EXPECT_EQ(mixer, root->GetInput(0));
    for (Playable* leaf : leaves)
        EXPECT_EQ(nullptr, leaf->GetOutput(0));
    // Once its consumer lets it go it can feed another node.
    Playable::Disconnect(root, 0);
    EXPECT_TRUE(Playable::Connect(mixer, Node(), -1, -1));
}

TEST_F(PlayableGraph, TheWalkHashFollowsTopologyChangesInTheWalkedPartOnly)
{
    Playable* root = Node();
    Playable* mixer = Node();
    Playable* leaf = Node();
    Playable::Connect(mixer, root, -1, -1);
    Playable::Connect(leaf, mixer, -1, -1);
    std::vector<UInt64> seen = {Hash(root)};
    // Compares with the latest hash, not with all earlier ones, so a step may return to an older
    // form, as the disconnect below does.
    auto expectNew = [&](const char* step) {
        const UInt64 hash = Hash(root);
        EXPECT_NE(seen.back(), hash) << step;
        seen.push_back(hash);
    };
    auto expectSame = [&](const char* step) { EXPECT_EQ(seen.back(), Hash(root)) << step; };

    Playable::SetInputWeight(mixer, 0, 0.5F);
    expectSame("weight change");
    Playable* second = Node();
    Playable::Connect(second, mixer, -1, -1);
    expectNew("connect");
    Playable* replacement = Node();
    Playable::Disconnect(mixer, 1);
    expectNew("disconnect");
    // An empty port hashes as nothing: the graph is back to its first form.
    EXPECT_EQ(seen.front(), seen.back());
    // Disconnect left port 1 in place but empty, so the port is named explicitly; -1 would append
    // a third one.
    Playable::Connect(replacement, mixer, -1, 1);
    expectNew("connect into the empty port");
    // A port that takes another node without being emptied first.
    Playable::Connect(Node(), mixer, -1, 0);
    expectNew("replace");

    // Below a port of weight 0 the walk does not go (unless it follows playing nodes).
    Playable::SetInputWeight(root, 0, 0.0F);
    const UInt64 closed = Hash(root);
    Playable::Connect(Node(), leaf, -1, -1);
    EXPECT_EQ(closed, Hash(root));
    // A new node starts in the playing state, so a walk that follows playing inputs passes the
    // port of weight 0 and hashes the mixer's part as well, while the plain walk stops at the
    // root.
    EXPECT_NE(Hash(root, false), Hash(root, true));
}

TEST_F(PlayableGraph, TheWalkCallsBackWithPositiveWeightsAndFollowsPlayingNodesBelowZeroWeights)
{
    Playable* root = Node();
    Playable* mixer = Node();
    Playable* leaf = Node();
    Playable* paused = Node();
    Playable::Connect(mixer, root, -1, -1);
    Playable::Connect(leaf, mixer, -1, -1);
    Playable::Connect(paused, mixer, -1, -1);
    Playable::SetInputWeight(root, 0, 0.0F);
    Playable::SetInputWeight(mixer, 0, 0.5F);
    // The other nodes keep their initial playing state, so this leaf is the one that the state
    // rule leaves out.
    paused->SetPlayState(Playable::kPaused);

    struct Record
    {
        std::vector<std::pair<Playable*, float>> calls;
    } record;
    PlayableGraphVisitor visitor;
    visitor.callback = [](void* userData, Playable& node, Playable*, float weight) {
        static_cast<Record*>(userData)->calls.push_back({&node, weight});
    };
    visitor.followPlayingInputs = true;
    Playable::WalkGraph(visitor, &record, root, nullptr, 1.0F);
    // The mixer is followed for its state with weight 0 (no call), the paused leaf is not.
    ASSERT_EQ(1u, record.calls.size());
    EXPECT_EQ(root, record.calls[0].first);
    EXPECT_TRUE(visitor.canPrepareInJob);

    record.calls.clear();
    Playable::SetInputWeight(root, 0, 0.5F);
    // The same visitor can be used again, since a walk that starts with a null parent resets its
    // hash and job flag.
    Playable::WalkGraph(visitor, &record, root, nullptr, 1.0F);
    ASSERT_EQ(4u, record.calls.size());
    EXPECT_EQ(0.5F, record.calls[1].second);
    EXPECT_EQ(leaf, record.calls[2].first);
    // The callback gets the product of the weights along the path: 1 x 0.5 for the mixer, then 0.5
    // x 0.5 = 0.25 for the leaf. The paused node is now called too, because a positive weight is
    // enough whatever the state.
    EXPECT_EQ(0.25F, record.calls[2].second);
    EXPECT_EQ(paused, record.calls[3].first);
}

TEST_F(PlayableGraph, SetTimeAndPlayStateReachEveryInput)
{
    Playable* root = Node();
    Playable* leaf = Node();
    Playable::Connect(leaf, root, -1, -1);
    // Adds an empty port after the leaf, so forwarding state and time has to cope with an input
    // that holds no node.
    root->SetInput(nullptr, -1);
    root->SetPlayState(Playable::kPaused);
    EXPECT_EQ(Playable::kPaused, leaf->GetPlayState());
    root->SetTime(3.0);
    // A native node does not keep the time it is given: GetTime still answers 0 after 3 was passed
    // down.
    EXPECT_EQ(0.0, leaf->GetTime());
}

TEST(PlayablePortPool, APrewarmRefillsEveryExhaustedClassWithAsManyRecordsAsItMade)
{
    // A local pool starts with no records, so the counts below are exact and do not depend on
    // graphs built by other tests.
    PlayablePortPool pool;
    std::vector<PlayablePorts*> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(pool.Acquire(2));
    EXPECT_EQ(3, pool.GetCreatedCount(2));
    EXPECT_EQ(3, pool.GetInUseCount(2));
    EXPECT_TRUE(pool.Grew());
    // Class 2 holds 4 << 2 = 16 ports, reserved when the record is made.
    EXPECT_EQ(PlayablePortPool::CapacityOfClass(2), held[0]->inputs.capacity());
    pool.Prewarm();
    EXPECT_FALSE(pool.Grew());
    // All three records are in use, so class 2 is exhausted and gets 3 x 1.0 = 3 free ones, 6 in
    // all. Class 0 was not used and gets none.
    EXPECT_EQ(6, pool.GetCreatedCount(2));
    EXPECT_EQ(0, pool.GetCreatedCount(0));
    // Records come from the free list now: nothing grows.
    held.push_back(pool.Acquire(2));
    EXPECT_FALSE(pool.Grew());
    // Gives back all four records, the three made on demand and the one taken after the prewarm,
    // which brings the in-use count from 4 to 0 before the pool is destroyed.
    for (PlayablePorts* ports : held)
        pool.Release(ports);
    EXPECT_EQ(0, pool.GetInUseCount(2));
}
} // namespace PlayableTests

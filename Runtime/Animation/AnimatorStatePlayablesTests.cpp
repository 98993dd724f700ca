/*
 * Tests the state playables against a small hand-built machine, without running the state
 * machine's evaluation: each test sets the state indices in memory itself and calls the build,
 * feed, mark and promote steps in the order it needs. The fixture owns the constants, clip records
 * and layer mixer, and the adapters made from it only refer to them. Clips are told apart by the
 * addresses used as their keys, so a test can see which clip landed at which port. One test swaps
 * in an allocator that fails at a chosen allocation.
 */
#include "Runtime/Animation/AnimatorStatePlayables.h"

#include <gtest/gtest.h>

#include <vector>

namespace AnimatorStatePlayablesTests
{
using namespace kinovar;

// A machine of two states: state 0 plays a tree of five nodes whose leaves are nodes 1, 3 and 4
// (clips 0, 1 and 2 of the table), state 1 has no motion. One motion set, one two-port mixer.
class StatePlayables : public ::testing::Test
{
protected:
    StatePlayables()
    {
        for (int n = 0; n < 5; ++n)
        {
            m_Nodes[n] = BlendTreeNodeConstant{};
            // Every node starts as an inner node; the three leaves are marked below. Nodes 0 and 2
            // keep this value and so must not take up a port.
            m_Nodes[n].m_LeafClipIndex = kNoBlendLeaf;
            m_NodePointers[n] = &m_Nodes[n];
        }
        m_Nodes[1].m_LeafClipIndex = 0;
        m_Nodes[3].m_LeafClipIndex = 1;
        m_Nodes[4].m_LeafClipIndex = 2;
        m_Tree.m_NodeCount = 5;
        m_Tree.m_NodeArray = m_NodePointers;
        m_TreePointer = &m_Tree;
        for (StateConstant& state : m_States)
        {
            state = StateConstant{};
            state.m_StateSpeed = 1.0F;
        }
        // Only state 0 gets a tree. State 1 keeps its empty arrays, which is what makes it a state
        // without motion.
        m_States[0].m_BlendTreeIndexCount = 1;
        m_States[0].m_BlendTreeIndexArray = &m_TreeIndex;
        m_States[0].m_BlendTreeCount = 1;
        m_States[0].m_BlendTreeArray = &m_TreePointer;
        m_StatePointers[0] = &m_States[0];
        m_StatePointers[1] = &m_States[1];
        m_Machine = StateMachineConstant{};
        m_Machine.m_StateCount = 2;
        m_Machine.m_StateArray = m_StatePointers;
        m_Machine.m_MotionSetCount = 1;
        // The memory is made from the machine constant, so the state and motion set counts have to
        // be filled in before this call.
        m_Memory = CreateStateMachineMemory(m_Machine, m_Heap);

        for (int c = 0; c < 3; ++c)
        {
            m_Muscles[c] = CreateClipMuscleConstant(m_Heap);
            m_Sources[c].key = &m_Keys[c];
            m_Sources[c].muscleClip = m_Muscles[c];
            // Instance IDs 100, 101 and 102 belong to clips 0, 1 and 2; the override test matches
            // on them.
            m_Sources[c].instanceID = 100 + c;
        }
        m_Table.count = 3;
        m_Table.clips = m_Sources;
        m_Layer = CreateAnimationPlayable<AnimationMixerPlayable>(m_Heap);
        // Two empty ports are appended, one for the current state and one for the next. Promotion
        // skips a layer mixer with fewer than two inputs.
        m_Layer->SetInput(nullptr, -1);
        m_Layer->SetInput(nullptr, -1);
    }
    ~StatePlayables() override
    {
        // Resources are released while the tree still exists, the same order DestroyPortTree
        // follows. The tree goes before the muscle constants, because its clip nodes were made
        // from records pointing at them.
        ReleaseResourcesRecursive(m_Layer);
        m_Layer->DestroyTree(m_Heap);
        for (ClipMuscleConstant* muscle : m_Muscles)
            m_Heap.Deallocate(muscle);
        DestroyStateMachineMemory(m_Memory, m_Heap);
    }
    // Each call gives a fresh adapter with no overrides and no evaluation. What it builds hangs
    // under m_Layer, so it outlasts the adapter and is still there for the next one.
    AnimatorStatePlayables Playables()
    {
        return AnimatorStatePlayables(m_Machine, *m_Memory, &m_Layer, 1, m_Table, m_Heap);
    }
    // The cast is unchecked, so the port must hold a clip node, not a pose or nothing.
    static const AnimationClipPlayableSource& SourceAt(const AnimationMixerPlayable& mixer, int port)
    {
        return static_cast<AnimationClipPlayable*>(mixer.GetAnimationInput(port))->GetSource();
    }

    // Declared first and therefore destroyed last, after the members whose blocks came from it.
    memory::KinovarAllocator m_Heap{kMemAnimation};
    BlendTreeNodeConstant m_Nodes[5];
    OffsetPtr<BlendTreeNodeConstant> m_NodePointers[5];
    BlendTreeConstant m_Tree;
    OffsetPtr<BlendTreeConstant> m_TreePointer;
    SInt32 m_TreeIndex = 0;
    StateConstant m_States[2];
    OffsetPtr<StateConstant> m_StatePointers[2];
    StateMachineConstant m_Machine;
    StateMachineMemory* m_Memory = nullptr;
    // Only the addresses matter, as distinct non-null keys; the values are not read.
    int m_Keys[3] = {};
    ClipMuscleConstant* m_Muscles[3] = {};
    AnimationClipPlayableSource m_Sources[3];
    StateClipTable m_Table;
    AnimationMixerPlayable* m_Layer = nullptr;
};

TEST_F(StatePlayables, EachLeafOfTheTreeTakesThePortOfItsLeafNumber)
{
    m_Sources[1] = AnimationClipPlayableSource(); // an empty record still occupies its port
    AnimatorStatePlayables playables = Playables();
    // Nothing has been built yet, so port 0 of the layer is empty.
    EXPECT_FALSE(playables.HasStatePlayables(true));
    playables.BuildStatePlayables(true);
    AnimationMixerPlayable* mixer = playables.GetStateMixer(0, true);
    ASSERT_NE(nullptr, mixer);
    ASSERT_EQ(3, mixer->GetInputCount());
    EXPECT_EQ(&m_Keys[0], SourceAt(*mixer, 0).key);
    // The node exists but carries no key. Had the leaf been skipped, clip 2 would sit at port 1
    // and the input count would be 2.
    EXPECT_EQ(nullptr, SourceAt(*mixer, 1).key);
    EXPECT_EQ(&m_Keys[2], SourceAt(*mixer, 2).key);

    // The tree's leaf of node 3 is leaf number 1: its weight and values go to port 1.
    BlendTreeLeaf leaves[2] = {{0.75F, 1, 2.0F, true, 0.25F, 1}, {0.0F, kNoBlendLeaf, 0, false, 0, 0}};
    BlendTreeOutput output{leaves, 2, 1.0F};
    // The state is fed speed 0.5, mirror on and offset 0.1. Combined with the leaf's 2.0, mirror
    // on and 0.25, this gives speed 0.5 * 2.0 = 1.0, mirror off and offset 0.35.
    playables.FeedLeaves(true, 0, output, 0.5F, true, 0.1F);
    EXPECT_EQ(0.0F, Playable::GetInputWeight(mixer, 0));
    EXPECT_EQ(0.75F, Playable::GetInputWeight(mixer, 1));
    const auto* leaf = static_cast<AnimationClipPlayable*>(mixer->GetAnimationInput(1));
    EXPECT_EQ(1.0F, leaf->GetSpeed());
    EXPECT_FALSE(leaf->GetMirror()) << "leaf mirror XOR state mirror";
    EXPECT_FLOAT_EQ(0.35F, leaf->GetCycleOffset());
    // Ports 0 and 2 were zeroed by FeedLeaves, so only port 1 counts.
    EXPECT_EQ(1U, playables.CountActiveInputs(0, true));
}

// Blocks from a heap, but for the one of the given rank (0 the first), which it refuses.
class RefusingAllocator : public memory::Allocator
{
public:
    RefusingAllocator(memory::Allocator& heap, int refused) : m_Heap(heap), m_Refused(refused) {}
    void* Allocate(UInt32 size, UInt32 align) override
    {
        // The count goes up on every call, refused or not, so exactly one allocation fails and
        // those after it reach the heap again.
        return m_Count++ == m_Refused ? nullptr : m_Heap.Allocate(size, align);
    }
    void Deallocate(void* pointer) override { m_Heap.Deallocate(pointer); }

private:
    memory::Allocator& m_Heap;
    int m_Refused;
    int m_Count = 0;
};

TEST_F(StatePlayables, AClipNodeThatCannotBeMadeLeavesAnEmptyPortSoTheLaterLeavesKeepTheirs)
{
    // The mixer comes first, then one clip node per leaf: the second leaf's node is refused.
    RefusingAllocator allocator(m_Heap, 2);
    AnimationMixerPlayable* mixer = BuildStateMixer(m_States[0], 0, nullptr, 0, m_Table, allocator);
    ASSERT_NE(nullptr, mixer);
    ASSERT_EQ(3, mixer->GetInputCount());
    EXPECT_EQ(&m_Keys[0], SourceAt(*mixer, 0).key);
    // The refused leaf has a port with no node at all, unlike a leaf with an empty record, which
    // has a node without a key.
    EXPECT_EQ(nullptr, mixer->GetInput(1));
    EXPECT_EQ(&m_Keys[2], SourceAt(*mixer, 2).key);
    ReleaseResourcesRecursive(mixer);
    // The mixer was never connected to the layer, so the fixture's destructor would not reach it.
    // It is destroyed through the allocator that made it, which passes the blocks back to the
    // heap.
    mixer->DestroyTree(allocator);
}

TEST_F(StatePlayables, AnOverrideReplacesTheClipOnlyWhenItResolves)
{
    int otherKey = 0;
    // A copy of clip 0's record with another key, so the key alone shows that the replacement was
    // used.
    AnimationClipPlayableSource replacement = m_Sources[0];
    replacement.key = &otherKey;
    // The first entry matches clip 0 but has no replacement; the second matches clip 2. Clip 1,
    // with ID 101, has no entry.
    const StateClipOverride overrides[] = {{100, nullptr}, {102, &replacement}};
    AnimatorStatePlayables playables = Playables();
    playables.SetOverrides(overrides, 2);
    playables.BuildStatePlayables(true);
    AnimationMixerPlayable* mixer = playables.GetStateMixer(0, true);
    EXPECT_EQ(&m_Keys[0], SourceAt(*mixer, 0).key) << "unresolved: the table's clip stays";
    EXPECT_EQ(&otherKey, SourceAt(*mixer, 2).key);
}

TEST_F(StatePlayables, AStateWithoutMotionGetsAPoseUnlessItLeavesUnanimatedValues)
{
    // Both rounds share the layer. The second build finds port 0 occupied and destroys the first
    // round's mixer with its pose, so the count starts from 0 again.
    for (bool leave : {false, true})
    {
        m_States[1].m_LeaveUnanimatedValues = leave;
        m_Memory->m_CurrentStateIndex = 1;
        AnimatorStatePlayables playables = Playables();
        playables.BuildStatePlayables(true);
        // The pose is added by this call and not by the build, which leaves the mixer without
        // inputs in both rounds.
        playables.FeedTimes(true, 0.5F, 0.25F, 1.0F, 1.0F);
        AnimationMixerPlayable* mixer = playables.GetStateMixer(0, true);
        ASSERT_EQ(leave ? 0 : 1, mixer->GetInputCount()) << leave;
        if (!leave)
        {
            auto* pose = dynamic_cast<AnimationPosePlayable*>(mixer->GetAnimationInput(0));
            ASSERT_NE(nullptr, pose);
            EXPECT_TRUE(pose->IsCapturePending());
        }
    }
}

TEST_F(StatePlayables, ClipsOfZeroWeightNeverGetAnEnterOrExitMask)
{
    AnimatorStatePlayables playables = Playables();
    StateMachineInput input;
    input.m_EnterMessages = 1;
    // The null output means FeedTimes sets no slot mask; the flags on the clips are all that is
    // checked here.
    playables.SetEvaluation(&input, nullptr);
    playables.BuildStatePlayables(true);
    AnimationMixerPlayable* mixer = playables.GetStateMixer(0, true);
    BlendTreeLeaf leaves[2] = {{1.0F, 0, 1.0F, false, 0.0F, 0}, {0.0F, kNoBlendLeaf, 0, false, 0, 0}};
    BlendTreeOutput output{leaves, 2, 1.0F};
    // Must come before FeedTimes: it gives port 0 weight 1 and ports 1 and 2 weight 0, and the
    // masks are handed out by those weights.
    playables.FeedLeaves(true, 0, output, 1.0F, false, 0.0F);
    playables.FeedTimes(true, 0.5F, 0.25F, 1.0F, 1.0F);
    auto flags = [&](int port) {
        return static_cast<AnimationClipPlayable*>(mixer->GetAnimationInput(port))->GetEventFlags();
    };
    EXPECT_EQ(SInt32(kStateMessagesOnEnter), flags(0));
    EXPECT_EQ(SInt32(kStateMessageNone), flags(1));
    playables.MarkClipMessages(true, kStateMessagesOnExit);
    // Marking replaces the enter mask already on the clip, whereas FeedTimes would have left it in
    // place.
    EXPECT_EQ(SInt32(kStateMessagesOnExit), flags(0));
    EXPECT_EQ(SInt32(kStateMessageNone), flags(2));
    // Times are the normalised time in clip seconds (clips of length 1 here).
    EXPECT_EQ(0.5, mixer->GetAnimationInput(0)->GetTime());
}

TEST_F(StatePlayables, PromotionMovesTheNextStateToPortZero)
{
    AnimatorStatePlayables playables = Playables();
    playables.BuildStatePlayables(true);
    // The index is set before the build, which reads it to find the state. State 1 has no motion,
    // but it still gets a mixer, with no inputs.
    m_Memory->m_NextStateIndex = 1;
    playables.BuildStatePlayables(false);
    AnimationMixerPlayable* next = playables.GetStateMixer(0, false);
    ASSERT_NE(nullptr, next);
    m_Memory->m_PromotePending = true;
    playables.PromoteNextStatePlayables();
    // The same pointer shows that the mixer was moved and not rebuilt, so whatever its nodes hold
    // carries over into the current state.
    EXPECT_EQ(next, playables.GetStateMixer(0, true));
    EXPECT_EQ(nullptr, playables.GetStateMixer(0, false));
    EXPECT_FALSE(m_Memory->m_PromotePending);

    // Capturing destroys the mixer just promoted, so next must not be used after this call.
    playables.CaptureInterruptedBlend();
    EXPECT_NE(nullptr, dynamic_cast<AnimationPosePlayable*>(m_Layer->GetAnimationInput(0)));
}
} // namespace AnimatorStatePlayablesTests

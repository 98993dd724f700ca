/*
 * Checks the records made from a controller constant: their starting values, their sizes and which
 * arrays are left out. A fixture builds the constant by hand, and each test makes records from it
 * on the fixture's heap, inspects them and destroys them before the fixture goes. The expected
 * numbers follow from the motion set counts, layer weights and parameter types that a test passes
 * in, so a change to the fixture's defaults or trees changes what the tests must expect.
 */
#include "Runtime/Kinovar/Controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace ControllerTests
{
using namespace kinovar;

// A controller of owned records: state machines with the given motion set counts (the first one's
// states carry blend trees of 2 and 5 nodes), layers with the given default weights, and a
// parameter table of the given types with defaults 1, 2, 3, ...
class ControllerFixture
{
public:
    // The constant is wired up last, once the tables, machines and layers it points to exist.
    ControllerFixture(const std::vector<UInt32>& motionSets, const std::vector<float>& layerWeights,
                      const std::vector<UInt32>& parameterTypes)
    {
        m_Table = CreateValueArrayConstant(kLastType, UInt32(parameterTypes.size()), m_Heap);
        // One running slot per type, so a type passed in must be below 16.
        UInt32 perType[16] = {};
        for (size_t i = 0; i < parameterTypes.size(); ++i)
        {
            const UInt32 type = parameterTypes[i];
            // Triggers are stored among the bools and draw from the same counter. For float, bool,
            // trigger, int the slots are 0, 0, 1, 0; without the sharing, the bool and the trigger
            // would both claim slot 0.
            const UInt32 slot = type == kTriggerType ? UInt32(kBoolType) : type;
            m_Table->m_ValueArray[i] = ValueConstant{UInt32(100 + i), 0, type, perType[slot]++};
        }
        m_Defaults = CreateValueArray(m_Table, m_Heap);
        // None of the defaults is zero, so a test can tell a copied value from a merely cleared
        // one. Floats start at 1 and ints at 2, which also tells the two arrays apart.
        for (UInt32 i = 0; i < m_Defaults->m_FloatCount; ++i)
            m_Defaults->m_FloatValues[i] = float(i + 1);
        for (UInt32 i = 0; i < m_Defaults->m_IntCount; ++i)
            m_Defaults->m_IntValues[i] = SInt32(i + 2);
        for (UInt32 i = 0; i < m_Defaults->m_BoolCount; ++i)
            m_Defaults->m_BoolValues[i] = true;

        for (size_t m = 0; m < motionSets.size(); ++m)
        {
            // A deque doesn't move its elements when it grows at the end, so the address stored
            // below stays valid while more machines are added. The layers, trees and states rely
            // on the same.
            StateMachineConstant& machine = m_Machines.emplace_back();
            machine = StateMachineConstant{};
            machine.m_MotionSetCount = motionSets[m];
            // Not 0, so that a new memory whose current state is 1 shows that the constant was
            // read.
            machine.m_DefaultState = 1;
            // The other machines keep a state count of 0 and so have no blend trees.
            if (m == 0)
                AddStatesWithTrees(machine);
            m_MachinePointers.emplace_back() = &machine;
        }
        for (float weight : layerWeights)
        {
            LayerConstant& layer = m_Layers.emplace_back();
            layer = LayerConstant{};
            layer.m_DefaultWeight = weight;
            m_LayerPointers.emplace_back() = &layer;
        }
        m_Constant.m_LayerCount = UInt32(m_Layers.size());
        // An empty list has no first element to point at, so the array is null with a count of 0,
        // the case of a controller without machines.
        m_Constant.m_LayerArray = m_LayerPointers.empty() ? nullptr : &m_LayerPointers[0];
        m_Constant.m_StateMachineCount = UInt32(m_Machines.size());
        m_Constant.m_StateMachineArray = m_MachinePointers.empty() ? nullptr : &m_MachinePointers[0];
        m_Constant.m_Values = m_Table;
        m_Constant.m_DefaultValues = m_Defaults;
    }
    // The table and its values are the only blocks the fixture takes from the heap; the other
    // records go with their deques.
    ~ControllerFixture()
    {
        DestroyValueArray(m_Defaults, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }

    // Public because tests allocate and free their own records from it, which they must do while
    // the fixture lives.
    memory::KinovarAllocator m_Heap{kMemAnimation};
    ControllerConstant m_Constant{};

private:
    // Called for the first machine only: the states fill the whole of m_StatePointers, which the
    // machine's array starts at.
    void AddStatesWithTrees(StateMachineConstant& machine)
    {
        for (UInt32 nodes : {2u, 5u})
        {
            BlendTreeConstant& tree = m_Trees.emplace_back();
            tree = BlendTreeConstant{};
            tree.m_NodeCount = nodes;
            m_TreePointers.emplace_back() = &tree;
        }
        // For a machine with 3 motion sets, state 0 finds trees of 2 and 5 nodes and then none,
        // and state 1 finds none, 5 nodes and none, so the blend capacity is 5. With 1 motion set
        // only the 2-node tree is reached, and with 0 none is.
        m_TreeIndices = {0, 1, -1};
        for (int s = 0; s < 2; ++s)
        {
            StateConstant& state = m_States.emplace_back();
            state = StateConstant{};
            // State 0 plays the 2-node tree in motion set 0; state 1 the 5-node tree in motion set 1.
            state.m_BlendTreeIndexCount = 3;
            state.m_BlendTreeIndexArray = s == 0 ? &m_TreeIndices[0] : &m_ShiftedIndices[0];
            state.m_BlendTreeCount = 2;
            state.m_BlendTreeArray = &m_TreePointers[0];
            m_StatePointers.emplace_back() = &state;
        }
        machine.m_StateCount = 2;
        machine.m_StateArray = &m_StatePointers[0];
    }

    ValueArrayConstant* m_Table = nullptr;
    ValueArray* m_Defaults = nullptr;
    std::deque<StateMachineConstant> m_Machines;
    std::deque<OffsetPtr<StateMachineConstant>> m_MachinePointers;
    std::deque<LayerConstant> m_Layers;
    std::deque<OffsetPtr<LayerConstant>> m_LayerPointers;
    std::deque<BlendTreeConstant> m_Trees;
    std::deque<OffsetPtr<BlendTreeConstant>> m_TreePointers;
    std::deque<StateConstant> m_States;
    std::deque<OffsetPtr<StateConstant>> m_StatePointers;
    std::vector<SInt32> m_TreeIndices;
    std::vector<SInt32> m_ShiftedIndices{-1, 1, -1};
};

// The earlier memory is changed and kept alive while the second is made. Had the two shared an
// array, or had the constant's defaults been written through, the second would show 0.9 or -5.
TEST(ControllerRecords, NewMemoryStartsFromTheConstantWhateverAnEarlierMemoryHolds)
{
    ControllerFixture fixture({3, 0}, {1.0F, 0.25F, 0.75F}, {kFloatType, kIntType, kBoolType, kFloatType});
    ControllerMemory* earlier = CreateControllerMemory(fixture.m_Constant, fixture.m_Heap);
    earlier->m_LayerWeights[1] = 0.9F;
    earlier->m_Values->m_FloatValues[0] = -5.0F;
    earlier->m_FirstEval = 2;
    ControllerMemory* memory = CreateControllerMemory(fixture.m_Constant, fixture.m_Heap);

    EXPECT_EQ(0, memory->m_FirstEval);
    EXPECT_FALSE(memory->m_InPlayback);
    ASSERT_EQ(3u, memory->m_LayerCount);
    EXPECT_EQ((std::vector<float>{1.0F, 0.25F, 0.75F}),
              std::vector<float>(memory->m_LayerWeights.Get(), memory->m_LayerWeights.Get() + 3));
    const ValueArray& values = *memory->m_Values;
    // The types are float, int, bool, float, so the floats fill slots 0 and 1 with 1 and 2,
    // whatever stands between them in the table.
    ASSERT_EQ(2u, values.m_FloatCount);
    EXPECT_EQ(1.0F, values.m_FloatValues[0]);
    EXPECT_EQ(2.0F, values.m_FloatValues[1]);
    EXPECT_EQ(2, values.m_IntValues[0]);
    EXPECT_TRUE(values.m_BoolValues[0]);

    ASSERT_EQ(2u, memory->m_StateMachineCount);
    for (UInt32 i = 0; i < 2; ++i)
    {
        // Both transition indices start at -1, as 0 would be a valid index. The current state is
        // the fixture's default state, 1.
        const StateMachineMemory& machine = *memory->m_StateMachineMemory[i];
        EXPECT_EQ(-1, SInt32(machine.m_TransitionIndex));
        EXPECT_EQ(-1, SInt32(machine.m_TransitionSourceStateIndex));
        EXPECT_EQ(1u, machine.m_TransitionType);
        EXPECT_EQ(1u, machine.m_CurrentStateIndex);
    }
    EXPECT_EQ(3u, memory->m_StateMachineMemory[0]->m_MotionSetCount);
    // The second machine has no motion sets, so it has no array for their weights.
    EXPECT_TRUE(memory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray.IsNull());
    DestroyControllerMemory(earlier, fixture.m_Heap);
    DestroyControllerMemory(memory, fixture.m_Heap);
}

// With 3 and 1 motion sets the shared weight array has 3 entries, and the bool and the trigger
// make 2 flags.
TEST(ControllerRecords, WorkspaceIsSizedForTheLargestMotionSetAndTreeAndTheBoolParameters)
{
    ControllerFixture fixture({3, 1}, {1.0F}, {kFloatType, kBoolType, kTriggerType, kIntType});
    ControllerWorkspace* workspace = CreateControllerWorkspace(fixture.m_Constant, fixture.m_Heap);
    ASSERT_EQ(2u, workspace->m_StateMachineCount);
    EXPECT_EQ(3u, workspace->m_MotionSetWeightCount);
    ASSERT_NE(nullptr, workspace->m_MotionSetWeights);
    for (UInt32 i = 0; i < 3; ++i)
        EXPECT_EQ(0.0F, workspace->m_MotionSetWeights[i]);
    EXPECT_EQ(2u, workspace->m_ConsumedFlagCount);
    EXPECT_EQ(0u, workspace->m_FootIK);
    // The machine with trees gets their evaluation records, the one without none; both share the
    // controller's consumed flags.
    ASSERT_NE(nullptr, workspace->m_StateMachineWorkspace[0]);
    EXPECT_NE(nullptr, workspace->m_StateMachineWorkspace[0]->m_TreeWorkspace);
    EXPECT_NE(nullptr, workspace->m_StateMachineWorkspace[0]->m_TreeOutput);
    // This machine has no states, so its blend capacity is 0 and no tree records are asked for.
    EXPECT_EQ(nullptr, workspace->m_StateMachineWorkspace[1]->m_TreeWorkspace);
    EXPECT_EQ(workspace->m_ConsumedFlags, workspace->m_StateMachineWorkspace[1]->m_ConsumedTriggers);
    EXPECT_NE(nullptr, workspace->m_StateMachineOutput[1]);

    ControllerInput* input = CreateControllerInput(fixture.m_Constant, fixture.m_Heap);
    EXPECT_EQ(1.0F, input->m_Speed);
    // One layer over two state machines: the input follows the layers.
    EXPECT_EQ(1u, input->m_LayerCount);
    ASSERT_NE(nullptr, input->m_StateMachineInput);
    DestroyControllerInput(input, fixture.m_Heap);
    DestroyControllerWorkspace(workspace, fixture.m_Heap);
}

// Each flag in a case says whether an array must exist. The destroy calls at the end of each round
// also run over the arrays left null.
TEST(ControllerRecords, MissingMachinesAndBoolsLeaveTheirArraysOut)
{
    struct Case
    {
        std::vector<UInt32> motionSets;
        std::vector<UInt32> parameters;
        bool machineArray, motionSetWeights, consumedFlags;
    };
    // In order: no machines but one bool; a machine without bools, where a position doesn't count
    // as one; a machine with 0 motion sets, which gets a memory array but no weights; and a lone
    // trigger, which is enough for the flags.
    const Case cases[] = {
        {{}, {kFloatType, kBoolType}, false, false, true},
        {{2}, {kFloatType, kIntType, kPositionType}, true, true, false},
        {{0}, {}, true, false, false},
        {{1}, {kTriggerType}, true, true, true},
    };
    for (const Case& c : cases)
    {
        ControllerFixture fixture(c.motionSets, {1.0F}, c.parameters);
        ControllerMemory* memory = CreateControllerMemory(fixture.m_Constant, fixture.m_Heap);
        ControllerWorkspace* workspace = CreateControllerWorkspace(fixture.m_Constant, fixture.m_Heap);
        EXPECT_EQ(c.machineArray, !memory->m_StateMachineMemory.IsNull());
        EXPECT_EQ(c.motionSetWeights, workspace->m_MotionSetWeights != nullptr);
        EXPECT_EQ(c.consumedFlags, workspace->m_ConsumedFlags != nullptr);
        DestroyControllerWorkspace(workspace, fixture.m_Heap);
        DestroyControllerMemory(memory, fixture.m_Heap);
    }
}
} // namespace ControllerTests

/*
 * Builds and frees the three records a controller runs on, the memory, the workspace and the
 * input, from one constant that is only read. The detail helpers measure the constant first: how
 * many flags its parameters need and how large a blend tree its machines hold. Each create call
 * takes several separate blocks from the allocator and returns null when the record itself can't
 * be had; an inner array that is empty or can't be had is left null in a record that is still
 * returned. The destroy calls test for those nulls, so they also take partly filled records. They
 * need the allocator that made the record.
 */
#include "Runtime/Kinovar/Controller.h"

#include <cstring>
#include <new>

namespace kinovar
{
namespace ControllerDetail
{
// A size of 0 gives null without asking the allocator, so a controller with no state machines ends
// up with a null array, just as after a failed allocation, and one null test covers both. The
// clearing matters for the pointer arrays, whose entries must read as null until they are filled.
void* AllocateZeroed(UInt32 size, UInt32 align, memory::Allocator& allocator)
{
    if (size == 0)
        return nullptr;
    void* block = allocator.Allocate(size, align);
    if (block != nullptr)
        std::memset(block, 0, size);
    return block;
}

// Triggers count along with bools because both have a consumed flag. A table of float, bool,
// trigger and int gives 2; a null table gives 0.
UInt32 BoolValueCount(const ValueArrayConstant* table)
{
    UInt32 count = 0;
    if (table == nullptr)
        return 0;
    for (UInt32 i = 0; i < table->m_ValueArraySize; ++i)
    {
        const UInt32 type = table->m_ValueArray[i].m_Type;
        if (type == kBoolType || type == kTriggerType)
            ++count;
    }
    return count;
}

// The largest node count, not the sum, over the states and motion sets of one machine. Trees of 2
// and 5 nodes give 5. The result is 0 when no state leads to a tree, which the workspace takes as
// a sign to ask for no tree records.
UInt32 BlendCapacity(const StateMachineConstant& machine)
{
    UInt32 capacity = 0;
    for (UInt32 s = 0; s < machine.m_StateCount; ++s)
    {
        const StateConstant* state = machine.m_StateArray[s].Get();
        if (state == nullptr)
            continue;
        for (UInt32 m = 0; m < machine.m_MotionSetCount; ++m)
        {
            const BlendTreeConstant* tree = StateBlendTree(*state, m);
            if (tree != nullptr && tree->m_NodeCount > capacity)
                capacity = tree->m_NodeCount;
        }
    }
    return capacity;
}

// Passed on for a machine whose blend capacity isn't 0; the others pass 0.
const UInt32 kLeafCapacity = 128;
} // namespace ControllerDetail

// Two lookups: the motion set picks an index, and the index picks the tree. With the indices 0, 1,
// -1, motion set 1 gives the second tree, while motion set 2 gives null.
const BlendTreeConstant* StateBlendTree(const StateConstant& state, UInt32 motionSet)
{
    if (motionSet >= state.m_BlendTreeIndexCount || state.m_BlendTreeIndexArray.IsNull())
        return nullptr;
    const SInt32 index = state.m_BlendTreeIndexArray[motionSet];
    // A negative index stands for no tree. It has to be refused before the cast to size_t below,
    // which would turn it into a huge offset.
    if (index < 0 || UInt32(index) >= state.m_BlendTreeCount || state.m_BlendTreeArray.IsNull())
        return nullptr;
    // The entry itself can be null, so callers test the result even for an index in range.
    return state.m_BlendTreeArray[size_t(index)].Get();
}

// The counts are taken from the constant even when an array stays null, so code that walks the
// arrays tests the pointer as well as the count.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    using namespace ControllerDetail;
    void* block = allocator.Allocate(sizeof(ControllerMemory), alignof(ControllerMemory));
    if (block == nullptr)
        return nullptr;
    ControllerMemory* memory = new (block) ControllerMemory();
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_FirstEval = 0;
    memory->m_InPlayback = false;
    memory->m_StateMachineMemory = static_cast<OffsetPtr<StateMachineMemory>*>(
        AllocateZeroed(constant.m_StateMachineCount * UInt32(sizeof(OffsetPtr<StateMachineMemory>)), 8, allocator));
    memory->m_LayerWeights =
        static_cast<float*>(AllocateZeroed(constant.m_LayerCount * UInt32(sizeof(float)), 4, allocator));
    ValueArray* values = CreateValueArray(constant.m_Values.Get(), allocator);
    // The defaults are copied into an array this memory owns, so that setting a parameter later
    // leaves the constant, and other memories made from it, as they were.
    if (values != nullptr && !constant.m_DefaultValues.IsNull())
        ValueArrayCopy(*constant.m_DefaultValues, *values);
    memory->m_Values = values;
    float* weights = memory->m_LayerWeights.Get();
    for (UInt32 i = 0; weights != nullptr && i < constant.m_LayerCount; ++i)
    {
        const LayerConstant* layer = constant.m_LayerArray.IsNull() ? nullptr : constant.m_LayerArray[i].Get();
        // A missing layer gets weight 0 and keeps its place, so that weight i belongs to layer i.
        weights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0F;
    }
    OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get();
    for (UInt32 i = 0; machines != nullptr && i < constant.m_StateMachineCount; ++i)
    {
        const StateMachineConstant* machine =
            constant.m_StateMachineArray.IsNull() ? nullptr : constant.m_StateMachineArray[i].Get();
        // A missing machine leaves a null entry instead of closing the gap, so indices stay those
        // of the constant.
        machines[i] = machine != nullptr ? CreateStateMachineMemory(*machine, allocator) : nullptr;
    }
    return memory;
}

// Works from the count stored in the memory, so the constant may already be gone. The machines'
// memories go before the array that lists them, and the record goes last because the pointers are
// read from it.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get();
    for (UInt32 i = 0; machines != nullptr && i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(machines[i].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    if (!memory->m_LayerWeights.IsNull())
        allocator.Deallocate(memory->m_LayerWeights.Get());
    if (machines != nullptr)
        allocator.Deallocate(machines);
    allocator.Deallocate(memory);
}

// Sizes what the machines share, the consumed flags and the motion set weights, before making each
// machine's own workspace and output.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    using namespace ControllerDetail;
    void* block = allocator.Allocate(sizeof(ControllerWorkspace), alignof(ControllerWorkspace));
    if (block == nullptr)
        return nullptr;
    ControllerWorkspace* workspace = new (block) ControllerWorkspace();
    // Clears every field, including m_FootIK, which nothing below sets.
    std::memset(workspace, 0, sizeof(ControllerWorkspace));
    const UInt32 count = constant.m_StateMachineCount;
    workspace->m_StateMachineOutput = static_cast<StateMachineOutput**>(
        AllocateZeroed(count * UInt32(sizeof(StateMachineOutput*)), alignof(StateMachineOutput*), allocator));
    workspace->m_StateMachineWorkspace = static_cast<StateMachineWorkspace**>(
        AllocateZeroed(count * UInt32(sizeof(StateMachineWorkspace*)), alignof(StateMachineWorkspace*), allocator));
    // The count follows the output array: without it the count is 0 and the loops over machines do
    // nothing. If only the workspace array is missing, the count stays and the output entries stay
    // null.
    workspace->m_StateMachineCount = workspace->m_StateMachineOutput != nullptr ? count : 0;

    const ValueArrayConstant* table = constant.m_Values.Get();
    const UInt32 flagCount = BoolValueCount(table);
    workspace->m_ConsumedFlags = static_cast<UInt8*>(AllocateZeroed(flagCount, 1, allocator));
    workspace->m_ConsumedFlagCount = workspace->m_ConsumedFlags != nullptr ? flagCount : 0;

    // One weight array serves the machines in turn, so it takes the largest motion set count: 3
    // for machines with 3 and 1.
    UInt32 motionSets = 0;
    for (UInt32 i = 0; i < count && !constant.m_StateMachineArray.IsNull(); ++i)
    {
        const StateMachineConstant* machine = constant.m_StateMachineArray[i].Get();
        if (machine != nullptr && machine->m_MotionSetCount > motionSets)
            motionSets = machine->m_MotionSetCount;
    }
    workspace->m_MotionSetWeights =
        static_cast<float*>(AllocateZeroed(motionSets * UInt32(sizeof(float)), 4, allocator));
    workspace->m_MotionSetWeightCount = workspace->m_MotionSetWeights != nullptr ? motionSets : 0;

    for (UInt32 i = 0; i < workspace->m_StateMachineCount && workspace->m_StateMachineWorkspace != nullptr; ++i)
    {
        const StateMachineConstant* machine =
            constant.m_StateMachineArray.IsNull() ? nullptr : constant.m_StateMachineArray[i].Get();
        const UInt32 capacity = machine != nullptr ? BlendCapacity(*machine) : 0;
        StateMachineWorkspace* machineWorkspace =
            CreateStateMachineWorkspace(table, 0, allocator, capacity, capacity != 0 ? kLeafCapacity : 0);
        if (machineWorkspace != nullptr)
        {
            // Borrowed, not copied: each machine points at the same flags, so a trigger marked by
            // one is seen by the others. The flags therefore have to exist before this loop.
            machineWorkspace->m_ConsumedTriggers = workspace->m_ConsumedFlags;
            machineWorkspace->m_ConsumedTriggerCount = workspace->m_ConsumedFlagCount;
        }
        workspace->m_StateMachineWorkspace[i] = machineWorkspace;
        workspace->m_StateMachineOutput[i] = CreateStateMachineOutput(allocator);
    }
    return workspace;
}

// Each machine's workspace is detached from the shared flags before it is destroyed, and the flags
// are freed once, after the loop.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (UInt32 i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        if (workspace->m_StateMachineWorkspace != nullptr && workspace->m_StateMachineWorkspace[i] != nullptr)
        {
            // The flags are the controller's.
            workspace->m_StateMachineWorkspace[i]->m_ConsumedTriggers = nullptr;
            DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], allocator);
        }
        if (workspace->m_StateMachineOutput != nullptr)
            DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], allocator);
    }
    if (workspace->m_MotionSetWeights != nullptr)
        allocator.Deallocate(workspace->m_MotionSetWeights);
    if (workspace->m_ConsumedFlags != nullptr)
        allocator.Deallocate(workspace->m_ConsumedFlags);
    if (workspace->m_StateMachineWorkspace != nullptr)
        allocator.Deallocate(workspace->m_StateMachineWorkspace);
    if (workspace->m_StateMachineOutput != nullptr)
        allocator.Deallocate(workspace->m_StateMachineOutput);
    allocator.Deallocate(workspace);
}

// The machine inputs are counted by layer, not by state machine. m_LayerCount stays 0 until their
// array exists, so a loop up to it never meets a null array.
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ControllerInput), alignof(ControllerInput));
    if (block == nullptr)
        return nullptr;
    ControllerInput* input = new (block) ControllerInput();
    input->m_Speed = 1.0F;
    input->m_Words[0] = 0;
    input->m_Words[1] = 0;
    input->m_StateMachineInput = nullptr;
    input->m_LayerCount = 0;
    if (constant.m_LayerCount != 0)
    {
        void* array =
            allocator.Allocate(constant.m_LayerCount * UInt32(sizeof(StateMachineInput)), alignof(StateMachineInput));
        if (array != nullptr)
        {
            input->m_StateMachineInput = static_cast<StateMachineInput*>(array);
            // The block comes back raw, so each element is constructed in place before use.
            for (UInt32 i = 0; i < constant.m_LayerCount; ++i)
                new (&input->m_StateMachineInput[i]) StateMachineInput();
            input->m_LayerCount = constant.m_LayerCount;
        }
    }
    return input;
}

// Frees the array without running destructors, so StateMachineInput must not come to own anything.
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    if (input->m_StateMachineInput != nullptr)
        allocator.Deallocate(input->m_StateMachineInput);
    allocator.Deallocate(input);
}

// Each pointer array and the record are given back on their own, so each must be a separate block
// from this allocator and not part of a larger one.
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    if (!constant->m_LayerArray.IsNull())
        allocator.Deallocate(constant->m_LayerArray.Get());
    if (!constant->m_StateMachineArray.IsNull())
        allocator.Deallocate(constant->m_StateMachineArray.Get());
    allocator.Deallocate(constant);
}
} // namespace kinovar

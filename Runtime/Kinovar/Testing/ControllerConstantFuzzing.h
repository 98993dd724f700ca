/*
 * Turns untrusted bytes into a linked state machine constant and then steps it for a few frames.
 * One reader moves forward through the input, and the nested read functions each consume their own
 * section, returning a message at the first failure and null on success. The records they make
 * live in containers of a single owning object, while the constant handed to the evaluator only
 * points into them, so that object must outlive every use of the constant. Reading must have
 * succeeded before the frames are run, because the run uses the parameter table, values, frame
 * count and delta time that reading left behind.
 */
#pragma once
// A stored controller constant read from bytes into a state machine with its transitions,
// conditions, selectors and blend trees, and the few frames of the state machine's evaluation the
// controller fuzz target and the tests give every input.
// Layout, little-endian:
//   u32 parameter count, per parameter {u32 id, u32 type (1 float, 3 int, 4 bool, 9 trigger), f32 value};
//   u32 state count, u32 default state, per state {transitions, u32 tree node count, nodes};
//   any-state transitions; u32 selector count, per selector {u32 message id, u8 entry,
//   u32 count, per transition {u32 destination, conditions}};
//   u32 frame count, f32 delta time.
// transitions: u32 count, per transition {u32 destination, f32 blend duration, f32 offset,
//   f32 exit time, u8 exit time enabled, u8 fixed, u32 interrupt source, u8 ordered, u8 allow self,
//   conditions}; conditions: u32 count, per condition {u32 mode, u32 parameter id, f32 threshold}.
// tree node: u32 type, u32 x id, u32 y id, u32 child count, the child indices, u32 leaf clip,
//   f32 duration scale, f32 cycle offset, u8 mirror, then by type: 0 the thresholds; 1 to 3 the
//   positions, magnitudes, n x n pair vectors, n x n pair values and per child a neighbour list
//   {u32 count, indices}; 4 u8 normalise and the parameter ids.
// With the top bit of the parameter count set, the counts that the layout above derives from
// others come from the bytes as well, so that the arrays of a record may disagree with each other
// as damaged data would (each array still holds as many entries as its own count says):
//   after each state's tree, u32 tree index count and that many i32 tree indices (into the state's
//   one tree); after the states, u32 motion set count; node data of type 0: u32 threshold count
//   and the thresholds; types 1 to 3: u32 child, magnitude, pair vector, pair value and neighbour
//   list counts, then the arrays of those lengths (neighbour lists as above); type 4: u8 normalise,
//   u32 parameter id count and the ids.
// Every count is checked against its limit and against the bytes left before anything is made.

#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Kinovar/BlendTree.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/StateMachine.h"

#include <cmath>
#include <deque>
#include <memory>
#include <type_traits>
#include <vector>

namespace kinovar
{
namespace test
{
// The transition, condition, node and child limits apply to one list at a time, not to the whole
// input: 64 states may each hold 64 transitions if the bytes for them are there.
const UInt32 kMaxControllerParameters = 64;
const UInt32 kMaxControllerStates = 64;
const UInt32 kMaxControllerTransitions = 64;
const UInt32 kMaxControllerConditions = 16;
const UInt32 kMaxControllerSelectors = 16;
const UInt32 kMaxTreeNodes = 64;
const UInt32 kMaxTreeChildren = 16;
// Unlike the other limits this one clamps: an input that asks for more frames is still accepted
// and runs 8.
const UInt32 kMaxControllerFrames = 8;
// Bounds both the motion set count of the controller and the number of tree indices of a single
// state, which are read separately and need not match.
const UInt32 kMaxMotionSets = 4;
// The top bit of the parameter count: the derived counts come from the bytes.
const UInt32 kCountsFromData = 0x80000000u;

// Takes the nested-machine messages and drops them.
class QuietSender : public IStateMachineBehaviourSender
{
public:
    bool IsValid() const override { return true; }
    bool IsReady() const override { return true; }
    void SendStateMachineMessage(UInt32, UInt32, UInt32) override {}
};

// Owns everything the constant points to. Copying is disabled because the pointers in m_Constant
// and in the records would still lead into the containers of the source object. Read is called
// once per object, since it makes the table and the values anew, and Run only after Read returned
// null.
class ControllerBlob
{
public:
    ControllerBlob() = default;
    ControllerBlob(const ControllerBlob&) = delete;
    ControllerBlob& operator=(const ControllerBlob&) = delete;
    ~ControllerBlob()
    {
        // The values were made from the table, so they are released first and the table after
        // them. The vectors and deques release the other records by themselves.
        DestroyValueArray(m_Values, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }

    // Null when the bytes are a controller, else what is wrong with them.
    const char* Read(const UInt8* data, size_t size)
    {
        // Reads are often done in a batch with one Failed() check after them, so the code relies
        // on a short read staying recorded until that check.
        BoundedByteReader reader(data, size, ByteOrder::kLittleEndian);
        if (const char* error = ReadParameters(reader))
            return error;
        const UInt32 states = reader.ReadU32();
        m_Constant.m_DefaultState = reader.ReadU32();
        // A state takes at least 8 bytes, an empty transition list (4) and an empty tree (4), so
        // 20 bytes left allow at most 2 states. The check comes before the resizes, which keeps a
        // small input from asking for a large allocation.
        if (reader.Failed() || states > kMaxControllerStates || states > reader.Remaining() / 8)
            return "The controller claims too many states.";
        // These four vectors get their final size here and must not grow later: the loop stores
        // addresses of their elements, and a reallocation would leave those pointers dangling.
        m_States.resize(states);
        m_StatePointers.resize(states);
        m_StateTrees.resize(states);
        m_TreePointers.resize(states);
        for (UInt32 i = 0; i < states; ++i)
        {
            StateConstant& state = m_States[i];
            state = StateConstant{};
            // IDs start at 1, so no state has the ID 0: the state at index 0 gets 1, the one at
            // index 5 gets 6.
            state.m_StateIDs[0] = i + 1;
            state.m_StateSpeed = 1.0F;
            if (const char* error = ReadTransitions(reader, state.m_TransitionCount, state.m_TransitionArray))
                return error;
            if (const char* error = ReadTree(reader, m_StateTrees[i]))
                return error;
            m_TreePointers[i] = &m_StateTrees[i];
            state.m_BlendTreeCount = 1;
            // A state has exactly one tree, so its slot in m_TreePointers serves as an array of
            // length one. The tree count stays 1 even if the tree has no nodes.
            state.m_BlendTreeArray = &m_TreePointers[i];
            // Without counts from the data, the one motion set uses tree 0, which agrees with the
            // motion set count of 1 set after the loop.
            std::vector<SInt32> treeIndices{0};
            if (m_CountsFromData)
            {
                const UInt32 count = reader.ReadU32();
                if (reader.Failed() || count > kMaxMotionSets || count > reader.Remaining() / 4)
                    return "A state claims too many tree indices.";
                treeIndices.resize(count);
                // The indices are kept as read and reinterpreted as signed, so 0xFFFFFFFF becomes
                // -1. They are not compared with the tree count of 1, since disagreeing data is
                // what this form of the input is for.
                for (SInt32& index : treeIndices)
                    index = SInt32(reader.ReadU32());
            }
            // The count is taken before the vector is moved into Keep; after the move its size
            // could no longer be relied on.
            state.m_BlendTreeIndexCount = UInt32(treeIndices.size());
            state.m_BlendTreeIndexArray = treeIndices.empty() ? nullptr : Keep(std::move(treeIndices));
            m_StatePointers[i] = &state;
        }
        m_Constant.m_StateCount = states;
        m_Constant.m_StateArray = m_StatePointers.empty() ? nullptr : m_StatePointers.data();
        m_Constant.m_MotionSetCount = 1;
        if (m_CountsFromData)
        {
            // This count has no array of its own behind it, so it is held to its limit only and
            // not to the bytes left.
            m_Constant.m_MotionSetCount = reader.ReadU32();
            if (reader.Failed() || m_Constant.m_MotionSetCount > kMaxMotionSets)
                return "The controller claims too many motion sets.";
        }
        if (const char* error =
                ReadTransitions(reader, m_Constant.m_AnyStateTransitionCount, m_Constant.m_AnyStateTransitionArray))
            return error;
        if (const char* error = ReadSelectors(reader))
            return error;
        // Both trailing values are read before the failure check, so an input that ends after the
        // frame count is rejected rather than run with a made-up delta time.
        m_Frames = reader.ReadU32();
        m_DeltaTime = reader.ReadF32();
        if (reader.Failed())
            return "The controller is cut short.";
        if (m_Frames > kMaxControllerFrames)
            m_Frames = kMaxControllerFrames;
        // NaN and infinity become a zero step. Finite values pass unchanged, including negative
        // and very large ones.
        if (!std::isfinite(m_DeltaTime))
            m_DeltaTime = 0.0F;
        return nullptr;
    }

    // Runs the frames; a checksum of what they decided keeps the work observable.
    float Run()
    {
        // The memory, output and workspace are made once and used for all frames, so a frame
        // starts from the state index and transition progress the previous one left in the memory.
        StateMachineMemory* memory = CreateStateMachineMemory(m_Constant, m_Heap);
        StateMachineOutput* output = CreateStateMachineOutput(m_Heap);
        // The last two arguments are the node limit that ReadTree enforces, not the sizes of the
        // trees read, so the workspace suits any controller that Read accepts.
        StateMachineWorkspace* workspace = CreateStateMachineWorkspace(
            m_Table, m_Values != nullptr ? m_Values->m_BoolCount : 0, m_Heap, kMaxTreeNodes, kMaxTreeNodes);
        GotoStateInfo jump;
        QuietSender sender;
        StateMachineInput input;
        input.m_DeltaTime = m_DeltaTime;
        input.m_Values = m_Values;
        input.m_GotoState = &jump;
        input.m_MessageSender = &sender;
        float sum = 0.0F;
        // If one of the three records could not be made, no frame runs and the sum stays 0. Zero
        // frames in the input give the same result.
        for (UInt32 frame = 0; frame < m_Frames && memory != nullptr && output != nullptr && workspace != nullptr;
             ++frame)
        {
            EvaluateStateMachine(m_Constant, input, *output, *memory, *workspace);
            // For example, current state 2, next state 0 and a message value of 1 add 3 to the
            // sum. Different decisions can add up to the same number, so equal sums do not prove
            // equal runs.
            sum += float(memory->m_CurrentStateIndex) + float(memory->m_NextStateIndex) + float(output->m_NextMessages);
        }
        DestroyStateMachineWorkspace(workspace, m_Heap);
        DestroyStateMachineOutput(output, m_Heap);
        DestroyStateMachineMemory(memory, m_Heap);
        return sum;
    }

private:
    struct TreeStorage
    {
        std::vector<OffsetPtr<BlendTreeNodeConstant>> nodes;
    };

    // Stores an array until the blob is destroyed and returns its first element. The vector is
    // moved, so its elements keep their addresses, and growth of m_Arrays moves only the shared
    // pointers, never the arrays. The shared pointer to void remembers how to destroy the real
    // vector type. Callers store null themselves for a count of zero instead of keeping an empty
    // vector.
    template<typename T>
    T* Keep(std::vector<T> values)
    {
        m_Arrays.push_back(std::make_shared<std::vector<T>>(std::move(values)));
        return static_cast<std::vector<T>*>(m_Arrays.back().get())->data();
    }

    const char* ReadParameters(BoundedByteReader& reader)
    {
        // The first word carries both the flag and the count: 0x80000003 means three parameters
        // with counts from the data, and 3 means three parameters with derived counts. The flag
        // must be known before the states are read, as they depend on it.
        const UInt32 word = reader.ReadU32();
        m_CountsFromData = (word & kCountsFromData) != 0;
        const UInt32 count = word & ~kCountsFromData;
        // A parameter takes exactly 12 bytes: id, type and value.
        if (reader.Failed() || count > kMaxControllerParameters || count > reader.Remaining() / 12)
            return "The controller claims too many parameters.";
        m_Table = CreateValueArrayConstant(kLastType, count, m_Heap);
        std::vector<float> values(count);
        // Next free index for each value type, addressed by the type number, which is why the
        // types are narrowed to known ones first. Bools and triggers share one sequence because
        // both are stored as bools: the types bool, trigger, float, bool get the indices 0, 1, 0,
        // 2.
        UInt32 slots[10] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            ValueConstant& entry = m_Table->m_ValueArray.Get()[i];
            entry.m_ID = reader.ReadU32();
            UInt32 type = reader.ReadU32();
            // An unknown type is turned into a float instead of rejecting the input. This also
            // keeps the index into slots within its ten entries.
            if (type != kFloatType && type != kIntType && type != kBoolType && type != kTriggerType)
                type = kFloatType;
            entry.m_Type = type;
            const UInt32 slotType = type == kTriggerType ? UInt32(kBoolType) : type;
            entry.m_Index = slots[slotType]++;
            // Values wait in a local vector because the value array can be made only once the
            // table holds the type of every parameter.
            values[i] = reader.ReadF32();
        }
        if (reader.Failed())
            return "The parameters are cut short.";
        m_Values = CreateValueArray(m_Table, m_Heap);
        for (UInt32 i = 0; i < count; ++i)
        {
            const ValueConstant& entry = m_Table->m_ValueArray.Get()[i];
            // The float 2147483520 is 2^31 - 128, the largest below 2^31, so the comparison lets
            // through only values that fit a signed 32-bit integer; converting others would be
            // undefined. The fraction is dropped: 7.9 gives 7 and -7.9 gives -7. In the last
            // branch any value other than zero gives true, NaN included.
            if (entry.m_Type == kFloatType)
                m_Values->m_FloatValues.Get()[entry.m_Index] = values[i];
            else if (entry.m_Type == kIntType)
                m_Values->m_IntValues.Get()[entry.m_Index] =
                    std::fabs(values[i]) < 2147483520.0F ? SInt32(values[i]) : 0; // NaN and huge: 0
            else
                m_Values->m_BoolValues.Get()[entry.m_Index] = values[i] != 0.0F;
        }
        return nullptr;
    }

    const char* ReadConditions(BoundedByteReader& reader, UInt32& count, OffsetPtr<ConditionConstant>& array)
    {
        count = reader.ReadU32();
        if (reader.Failed() || count > kMaxControllerConditions || count > reader.Remaining() / 12)
            return "A transition claims too many conditions.";
        std::vector<ConditionConstant> conditions(count);
        // The braces matter: list initialisation evaluates its reads from left to right, so mode,
        // parameter id and threshold come in stream order. Arguments of an ordinary call would
        // have no such guarantee.
        for (ConditionConstant& condition : conditions)
            condition = ConditionConstant{reader.ReadU32(), reader.ReadU32(), reader.ReadF32()};
        array = count != 0 ? Keep(std::move(conditions)) : nullptr;
        return reader.Failed() ? "The conditions are cut short." : nullptr;
    }

    const char* ReadTransitions(BoundedByteReader& reader, UInt32& count,
                                OffsetPtr<OffsetPtr<TransitionConstant>>& array)
    {
        count = reader.ReadU32();
        // The smallest transition is 28 bytes: destination and three floats (16), two flags (2),
        // interrupt source (4), two more flags (2) and an empty condition list (4). With 60 bytes
        // left, at most 2 are accepted.
        if (reader.Failed() || count > kMaxControllerTransitions || count > reader.Remaining() / 28)
            return "A list claims too many transitions.";
        std::vector<OffsetPtr<TransitionConstant>> pointers(count);
        for (UInt32 i = 0; i < count; ++i)
        {
            // All transition lists of the controller share this deque. Appending to a deque leaves
            // references to its elements valid, so pointers stored for earlier states survive as
            // later lists are read.
            TransitionConstant& transition = m_Transitions.emplace_back();
            transition = TransitionConstant{};
            // The destination and the floats are stored as read: the destination is not compared
            // with the state count, and the floats may be NaN or infinite.
            transition.m_Destination = reader.ReadU32();
            transition.m_BlendDuration = reader.ReadF32();
            transition.m_DestinationOffset = reader.ReadF32();
            transition.m_ExitTime = reader.ReadF32();
            transition.m_ExitTimeEnabled = reader.ReadU8() != 0;
            transition.m_FixedDuration = reader.ReadU8() != 0;
            transition.m_InterruptSource = reader.ReadU32();
            transition.m_OrderedInterrupt = reader.ReadU8() != 0;
            transition.m_AllowSelf = reader.ReadU8() != 0;
            if (const char* error = ReadConditions(reader, transition.m_ConditionCount, transition.m_ConditionArray))
                return error;
            pointers[i] = &transition;
        }
        array = count != 0 ? Keep(std::move(pointers)) : nullptr;
        return reader.Failed() ? "The transitions are cut short." : nullptr;
    }

    const char* ReadSelectors(BoundedByteReader& reader)
    {
        const UInt32 count = reader.ReadU32();
        // A selector takes at least 9 bytes: message id (4), entry flag (1) and transition count
        // (4).
        if (reader.Failed() || count > kMaxControllerSelectors || count > reader.Remaining() / 9)
            return "The controller claims too many selectors.";
        std::vector<OffsetPtr<SelectorStateConstant>> pointers(count);
        for (UInt32 i = 0; i < count; ++i)
        {
            SelectorStateConstant& selector = m_Selectors.emplace_back();
            selector = SelectorStateConstant{};
            selector.m_MessageID = reader.ReadU32();
            selector.m_IsEntry = reader.ReadU8() != 0;
            const UInt32 transitions = reader.ReadU32();
            // A selector transition is smaller than a state transition: a destination and a
            // condition count, 8 bytes in all when there are no conditions.
            if (reader.Failed() || transitions > kMaxControllerTransitions || transitions > reader.Remaining() / 8)
                return "A selector claims too many transitions.";
            std::vector<OffsetPtr<SelectorTransitionConstant>> list(transitions);
            for (UInt32 j = 0; j < transitions; ++j)
            {
                // Transitions of all selectors go into one deque, and the local list gathers the
                // pointers of this selector only.
                SelectorTransitionConstant& transition = m_SelectorTransitions.emplace_back();
                transition = SelectorTransitionConstant{};
                transition.m_Destination = reader.ReadU32();
                if (const char* error =
                        ReadConditions(reader, transition.m_ConditionCount, transition.m_ConditionArray))
                    return error;
                list[j] = &transition;
            }
            selector.m_TransitionCount = transitions;
            selector.m_TransitionArray = transitions != 0 ? Keep(std::move(list)) : nullptr;
            pointers[i] = &selector;
        }
        m_Constant.m_SelectorCount = count;
        m_Constant.m_SelectorArray = count != 0 ? Keep(std::move(pointers)) : nullptr;
        return nullptr;
    }

    const char* ReadTree(BoundedByteReader& reader, BlendTreeConstant& tree)
    {
        tree = BlendTreeConstant{};
        const UInt32 nodes = reader.ReadU32();
        // A node without children or type data takes 29 bytes: four words up to the child count
        // (16), leaf clip, duration scale and cycle offset (12) and the mirror byte (1). Nodes
        // that need more are checked again as their parts are read.
        if (reader.Failed() || nodes > kMaxTreeNodes || nodes > reader.Remaining() / 29)
            return "A blend tree claims too many nodes.";
        std::vector<OffsetPtr<BlendTreeNodeConstant>> pointers(nodes);
        for (UInt32 i = 0; i < nodes; ++i)
        {
            BlendTreeNodeConstant& node = m_Nodes.emplace_back();
            node = BlendTreeNodeConstant{};
            node.m_NodeType = reader.ReadU32();
            node.m_ParameterXID = reader.ReadU32();
            node.m_ParameterYID = reader.ReadU32();
            const UInt32 children = reader.ReadU32();
            if (reader.Failed() || children > kMaxTreeChildren || children > reader.Remaining() / 4)
                return "A blend tree node claims too many children.";
            std::vector<UInt32> indices(children);
            // Child indices are kept as read and not compared with the node count, so whatever
            // walks the tree has to cope with any value.
            for (UInt32& index : indices)
                index = reader.ReadU32();
            node.m_ChildCount = children;
            node.m_ChildIndices = children != 0 ? Keep(std::move(indices)) : nullptr;
            node.m_LeafClipIndex = reader.ReadU32();
            node.m_LeafDurationScale = reader.ReadF32();
            node.m_LeafCycleOffset = reader.ReadF32();
            node.m_LeafMirror = reader.ReadU8() != 0;
            // Must follow the mirror byte, where the type data begins. The child count is passed
            // on because the plain layout derives its array lengths from it.
            if (const char* error = ReadNodeData(reader, node, children))
                return error;
            pointers[i] = &node;
        }
        tree.m_NodeCount = nodes;
        tree.m_NodeArray = nodes != 0 ? Keep(std::move(pointers)) : nullptr;
        return reader.Failed() ? "A blend tree is cut short." : nullptr;
    }

    // Reads count floats, or count pairs of floats for BlendVector2. Callers check the bytes left
    // beforehand, 4 or 8 per entry, as nothing here limits the allocation. The compile-time branch
    // leaves out the assignment that does not fit T.
    template<typename T>
    std::vector<T> ReadFloats(BoundedByteReader& reader, UInt32 count)
    {
        std::vector<T> values(count);
        for (T& value : values)
        {
            if constexpr (std::is_same_v<T, BlendVector2>)
                value = BlendVector2{reader.ReadF32(), reader.ReadF32()};
            else
                value = reader.ReadF32();
        }
        return values;
    }

    // A neighbour list of at most `limit` entries.
    const char* ReadNeighbours(BoundedByteReader& reader, BlendNeighborList& list, UInt32 limit)
    {
        // The limit is the node's child count in the plain layout and kMaxTreeChildren when counts
        // come from the data. With 3 children, a list of 4 is thus refused in the first case and
        // accepted in the second. The neighbour indices themselves are stored as read.
        const UInt32 count = reader.ReadU32();
        if (reader.Failed() || count > limit || count > reader.Remaining() / 4)
            return "A neighbour list is longer than the data.";
        std::vector<UInt32> neighbours(count);
        for (UInt32& neighbour : neighbours)
            neighbour = reader.ReadU32();
        list.m_NeighborCount = count;
        list.m_NeighborArray = count != 0 ? Keep(std::move(neighbours)) : nullptr;
        return nullptr;
    }

    // The node data with every count read from the bytes (kCountsFromData).
    const char* ReadNodeDataWithOwnCounts(BoundedByteReader& reader, BlendTreeNodeConstant& node)
    {
        // The child count is not passed in, so nothing here can tie these arrays to it. A count of
        // zero still makes the data record, with a null array, whereas the plain layout makes no
        // record for a node without children.
        if (node.m_NodeType == kBlendNode1D)
        {
            const UInt32 count = reader.ReadU32();
            if (reader.Failed() || count > kMaxTreeChildren || count > reader.Remaining() / 4)
                return "The thresholds are longer than the data.";
            BlendData1D& data = m_Data1D.emplace_back();
            data = BlendData1D{};
            data.m_ThresholdCount = count;
            data.m_Thresholds = count != 0 ? Keep(ReadFloats<float>(reader, count)) : nullptr;
            node.m_Data1D = &data;
        }
        else if (node.m_NodeType >= kBlendNodeSimpleDirectional2D && node.m_NodeType <= kBlendNodeFreeformCartesian2D)
        {
            // In order: positions, magnitudes, pair vectors, pair values and neighbour lists. All
            // five stand ahead of the arrays, so their total size can be checked at once.
            UInt32 counts[5];
            for (UInt32& count : counts)
                count = reader.ReadU32();
            const UInt32 pairLimit = kMaxTreeChildren * kMaxTreeChildren;
            // Entries take 8, 4, 8 and 4 bytes, and a neighbour list at least 4 for its count. The
            // counts 2, 2, 4, 4, 2 therefore need 16 + 8 + 32 + 16 + 8 = 80 bytes. The neighbours
            // themselves are checked list by list later.
            if (reader.Failed() || counts[0] > kMaxTreeChildren || counts[1] > kMaxTreeChildren ||
                counts[2] > pairLimit || counts[3] > pairLimit || counts[4] > kMaxTreeChildren ||
                8 * UInt64(counts[0]) + 4 * UInt64(counts[1]) + 8 * UInt64(counts[2]) + 4 * UInt64(counts[3]) +
                        4 * UInt64(counts[4]) >
                    reader.Remaining())
                return "The two-dimensional data is longer than the data.";
            BlendData2D& data = m_Data2D.emplace_back();
            data = BlendData2D{};
            data.m_ChildCount = counts[0];
            data.m_ChildPositions = counts[0] != 0 ? Keep(ReadFloats<BlendVector2>(reader, counts[0])) : nullptr;
            data.m_ChildMagnitudeCount = counts[1];
            data.m_ChildMagnitudes = counts[1] != 0 ? Keep(ReadFloats<float>(reader, counts[1])) : nullptr;
            data.m_ChildPairVectorCount = counts[2];
            data.m_ChildPairVectors = counts[2] != 0 ? Keep(ReadFloats<BlendVector2>(reader, counts[2])) : nullptr;
            data.m_ChildPairInvSqrMagCount = counts[3];
            data.m_ChildPairInvSqrMags = counts[3] != 0 ? Keep(ReadFloats<float>(reader, counts[3])) : nullptr;
            std::vector<BlendNeighborList> lists(counts[4]);
            // The lists are filled before they are handed to Keep. If one fails, the whole read is
            // abandoned and this node keeps no pointer to the data.
            for (BlendNeighborList& list : lists)
            {
                if (const char* error = ReadNeighbours(reader, list, kMaxTreeChildren))
                    return error;
            }
            data.m_ChildNeighborListCount = counts[4];
            data.m_ChildNeighborLists = counts[4] != 0 ? Keep(std::move(lists)) : nullptr;
            node.m_Data2D = &data;
        }
        else if (node.m_NodeType == kBlendNodeDirect)
        {
            BlendDataDirect& data = m_DataDirect.emplace_back();
            data = BlendDataDirect{};
            // The flag comes before the count, so it is already consumed when the ids are checked
            // against the bytes left.
            data.m_NormalizeWeights = reader.ReadU8() != 0;
            const UInt32 count = reader.ReadU32();
            if (reader.Failed() || count > kMaxTreeChildren || count > reader.Remaining() / 4)
                return "The direct parameters are longer than the data.";
            std::vector<UInt32> ids(count);
            for (UInt32& id : ids)
                id = reader.ReadU32();
            data.m_ChildCount = count;
            data.m_ParameterIDs = count != 0 ? Keep(std::move(ids)) : nullptr;
            node.m_DataDirect = &data;
        }
        return reader.Failed() ? "A blend tree node is cut short." : nullptr;
    }

    const char* ReadNodeData(BoundedByteReader& reader, BlendTreeNodeConstant& node, UInt32 n)
    {
        // The two layouts part here for type data. Below this point n is the one source of every
        // array length, so the arrays of a record agree with each other.
        if (m_CountsFromData)
            return ReadNodeDataWithOwnCounts(reader, node);
        if (node.m_NodeType == kBlendNode1D && n != 0)
        {
            if (n > reader.Remaining() / 4)
                return "The thresholds are longer than the data.";
            BlendData1D& data = m_Data1D.emplace_back();
            data = BlendData1D{};
            data.m_ThresholdCount = n;
            data.m_Thresholds = Keep(ReadFloats<float>(reader, n));
            node.m_Data1D = &data;
        }
        else if (node.m_NodeType >= kBlendNodeSimpleDirectional2D && node.m_NodeType <= kBlendNodeFreeformCartesian2D &&
                 n != 0)
        {
            // Each child needs 12 bytes for position and magnitude, 12 for each of its n pairs,
            // and 4 for the count of its neighbour list. For n = 2 that is 2 * (12 + 24 + 4) = 80
            // bytes.
            if (UInt64(n) * (12 + 12 * UInt64(n) + 4) > reader.Remaining())
                return "The two-dimensional data is longer than the data.";
            BlendData2D& data = m_Data2D.emplace_back();
            data = BlendData2D{};
            data.m_ChildCount = n;
            data.m_ChildPositions = Keep(ReadFloats<BlendVector2>(reader, n));
            data.m_ChildMagnitudeCount = n;
            data.m_ChildMagnitudes = Keep(ReadFloats<float>(reader, n));
            data.m_ChildPairVectorCount = n * n;
            // There is one entry for every ordered pair of children, a child with itself included,
            // so n = 3 gives 9 vectors and 9 values.
            data.m_ChildPairVectors = Keep(ReadFloats<BlendVector2>(reader, n * n));
            data.m_ChildPairInvSqrMagCount = n * n;
            data.m_ChildPairInvSqrMags = Keep(ReadFloats<float>(reader, n * n));
            std::vector<BlendNeighborList> lists(n);
            for (BlendNeighborList& list : lists)
            {
                if (const char* error = ReadNeighbours(reader, list, n))
                    return error;
            }
            data.m_ChildNeighborListCount = n;
            data.m_ChildNeighborLists = Keep(std::move(lists));
            node.m_Data2D = &data;
        }
        else if (node.m_NodeType == kBlendNodeDirect && n != 0)
        {
            // One byte for the flag and 4 for each id, so 3 children need 13 bytes.
            if (1 + UInt64(n) * 4 > reader.Remaining())
                return "The direct parameters are longer than the data.";
            BlendDataDirect& data = m_DataDirect.emplace_back();
            data = BlendDataDirect{};
            data.m_NormalizeWeights = reader.ReadU8() != 0;
            std::vector<UInt32> ids(n);
            for (UInt32& id : ids)
                id = reader.ReadU32();
            data.m_ChildCount = n;
            data.m_ParameterIDs = Keep(std::move(ids));
            node.m_DataDirect = &data;
        }
        // A node of another type, or one without children, gets here with no type data consumed
        // and its data pointers unset.
        return reader.Failed() ? "A blend tree node is cut short." : nullptr;
    }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Table = nullptr;
    ValueArray* m_Values = nullptr;
    // Holds pointers into the containers below and owns none of them.
    StateMachineConstant m_Constant{};
    std::vector<StateConstant> m_States;
    std::vector<OffsetPtr<StateConstant>> m_StatePointers;
    std::vector<BlendTreeConstant> m_StateTrees;
    std::vector<OffsetPtr<BlendTreeConstant>> m_TreePointers;
    // The records from here to m_DataDirect are in deques because their total number is unknown
    // while reading and their addresses are already in use.
    std::deque<TransitionConstant> m_Transitions;
    std::deque<SelectorStateConstant> m_Selectors;
    std::deque<SelectorTransitionConstant> m_SelectorTransitions;
    std::deque<BlendTreeNodeConstant> m_Nodes;
    std::deque<BlendData1D> m_Data1D;
    std::deque<BlendData2D> m_Data2D;
    std::deque<BlendDataDirect> m_DataDirect;
    // Arrays of differing element types, filled through Keep and held until the blob goes.
    std::vector<std::shared_ptr<void>> m_Arrays;
    UInt32 m_Frames = 0;
    float m_DeltaTime = 0.0F;
    bool m_CountsFromData = false;
};

// Reads and runs one input; the reading error or null.
inline const char* RunControllerConstantFuzzInput(const UInt8* data, size_t size, float* checksum = nullptr)
{
    ControllerBlob blob;
    // On a reading error nothing is run and the checksum is left untouched. The messages are
    // string literals, so the returned pointer stays valid after the blob is destroyed.
    if (const char* error = blob.Read(data, size))
        return error;
    const float sum = blob.Run();
    if (checksum != nullptr)
        *checksum = sum;
    return nullptr;
}
} // namespace test
} // namespace kinovar

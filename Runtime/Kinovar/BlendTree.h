#pragma once
// Blend trees: the motion of a state when it is not a single clip. Leaves are clips; inner nodes
// share their weight among their children by one or two float parameters of the controller (one
// dimension by thresholds, three two-dimensional kinds, or one parameter per child). Evaluating a
// tree turns the parameter values into weighted leaves (clip, weight, speed, mirror, cycle offset,
// leaf number) and the state's expected duration.
//
//   BlendTreeOutput* out = CreateBlendTreeOutput(leafCapacity, allocator);
//   BlendTreeWorkspace* work = CreateBlendTreeWorkspace(nodeCapacity, allocator);
//   EvaluateBlendTree(*tree, input, *out, *work, clips);
//   for (UInt32 i = 0; i < out->m_MaxLeafCount && out->m_Leaves[i].m_ClipIndex != kNoBlendLeaf; ++i) ...
//
// Evaluation allocates nothing; the workspace and the output are sized once for the largest tree.
// Indices and counts inside the tree are bounded by the tree's own node count, the arrays' counts
// and the capacities of the output and the workspace, so a damaged tree gives fewer weights, never
// a read outside its arrays.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/OffsetPtr.h"
#include "Runtime/Kinovar/ValueArray.h"

namespace kinovar
{
enum BlendTreeNodeType : UInt32
{
    kBlendNode1D = 0,
    kBlendNodeSimpleDirectional2D = 1,
    kBlendNodeFreeformDirectional2D = 2,
    kBlendNodeFreeformCartesian2D = 3,
    kBlendNodeDirect = 4,
};

// The clip index of inner nodes, and of the output record that ends the leaf list.
constexpr UInt32 kNoBlendLeaf = 0xFFFFFFFFU;

struct BlendVector2
{
    float x;
    float y;
};

struct BlendData1D
{
    UInt32 m_ThresholdCount;
    OffsetPtr<float> m_Thresholds; // one per child, ascending
};

struct BlendNeighborList
{
    UInt32 m_NeighborCount;
    OffsetPtr<UInt32> m_NeighborArray;
};

// Positions of n children and their precomputed pair data (entry i + j * n for the pair (i, j)).
struct BlendData2D
{
    UInt32 m_ChildCount;
    OffsetPtr<BlendVector2> m_ChildPositions;
    UInt32 m_ChildMagnitudeCount;
    OffsetPtr<float> m_ChildMagnitudes;
    UInt32 m_ChildPairVectorCount;
    OffsetPtr<BlendVector2> m_ChildPairVectors;
    UInt32 m_ChildPairInvSqrMagCount;
    OffsetPtr<float> m_ChildPairInvSqrMags;
    UInt32 m_ChildNeighborListCount;
    OffsetPtr<BlendNeighborList> m_ChildNeighborLists;
};

struct BlendDataDirect
{
    UInt32 m_ChildCount;
    OffsetPtr<UInt32> m_ParameterIDs; // kNoBlendLeaf for none
    bool m_NormalizeWeights;
};

struct BlendTreeNodeConstant
{
    UInt32 m_NodeType;
    UInt32 m_ParameterXID;
    UInt32 m_ParameterYID;
    UInt32 m_ChildCount;
    OffsetPtr<UInt32> m_ChildIndices;
    OffsetPtr<BlendData1D> m_Data1D;
    OffsetPtr<BlendData2D> m_Data2D;
    OffsetPtr<BlendDataDirect> m_DataDirect;
    UInt32 m_LeafClipIndex; // kNoBlendLeaf for an inner node
    float m_LeafDurationScale;
    float m_LeafCycleOffset;
    bool m_LeafMirror;
};

// Node 0 is the root; every node's index is larger than its parent's.
struct BlendTreeConstant
{
    UInt32 m_NodeCount;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_Values = nullptr;
    const ValueArray* m_ValueArray = nullptr;
};

struct BlendTreeLeaf
{
    float m_Weight;
    UInt32 m_ClipIndex;
    float m_Speed;
    bool m_Mirror;
    float m_CycleOffset;
    // The leaf's rank among all leaves of the tree in node order (zero-weight ones counted): its
    // input port in the state's mixer.
    UInt32 m_LeafNumber;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* m_Leaves;
    UInt32 m_MaxLeafCount;
    float m_Duration;
};

struct BlendTreeWorkspace
{
    UInt32 m_Capacity; // nodes (and children of one node)
    float* m_NodeWeights;
    float* m_ChildWeights;
    UInt32* m_Indices;
    float* m_WorkPairs; // two per child
};

// The controller's clips; a clip's length is its muscle clip's stop time minus its start time (0
// for a missing clip).
struct BlendTreeClipTable
{
    UInt32 m_ClipCount = 0;
    const ClipMuscleConstant* const* m_Clips = nullptr;
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(UInt32 leafCapacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCapacity, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
// Frees a tree with every node and its arrays, all made with the allocator.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClipTable& clips);
// The child weights of an inner node for the parameter values (x, y); false when the node gives
// none (an unknown type, missing data, more children than the workspace holds).
bool ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                             float x, float y);
void Blend1D(const BlendData1D& data, float* weights, float x);
void Blend2DSimpleDirectional(const BlendData2D& data, float* weights, float x, float y);
void Blend2DFreeformDirectional(const BlendData2D& data, float* weights, float* workPairs, float x, float y);
void Blend2DFreeformCartesian(const BlendData2D& data, float* weights, float* workPairs, float x, float y);
} // namespace kinovar

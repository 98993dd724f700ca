/*
 * Turns controller parameters into weighted clip leaves and a duration, and makes and frees the
 * structures involved. EvaluateBlendTree pushes weight from the root down in one pass over the
 * node array: an inner node splits its weight among its children, a leaf with positive weight
 * becomes an output record. Direct nodes get their split inside that pass; the other types go
 * through ComputeBlendNodeWeights, which picks a Blend1D or Blend2D function. The workspace
 * carries the state: m_NodeWeights lasts for the whole pass, while m_ChildWeights and m_WorkPairs
 * are overwritten by each node that uses them, so concurrent evaluations need separate workspaces.
 */
#include "Runtime/Kinovar/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kinovar
{
namespace blend_tree_detail
{
constexpr float kPi = 3.14159265F;

// Positive when v lies counterclockwise of u (x right, y up), negative when clockwise, zero when
// the two are parallel. The directional blend uses the sign to tell on which side of a child the
// input falls.
float BlendCross(const BlendVector2& u, const BlendVector2& v)
{
    return u.x * v.y - u.y * v.x;
}

float BlendDot(const BlendVector2& u, const BlendVector2& v)
{
    return u.x * v.x + u.y * v.y;
}

float BlendLength(const BlendVector2& v)
{
    return std::sqrt(BlendDot(v, v));
}

// The comparison is exact, with no tolerance: a vector with any nonzero component counts as having
// a direction. The 2D blends ask this before dividing by a length.
bool BlendIsOrigin(const BlendVector2& v)
{
    return v.x == 0.0F && v.y == 0.0F;
}

// The float value of a parameter by id, whatever the entry's type; false when the table lacks it.
bool ReadParameter(const BlendTreeInput& input, UInt32 id, float& value)
{
    // Two steps: the id gives an entry in the constant table, and that entry's m_Index gives the
    // slot in the float array. The slot is checked against m_FloatCount before the read, and value
    // is written only on success, so a caller's preset survives a failure.
    const SInt32 entry = FindValueIndex(input.m_Values, id);
    if (entry < 0 || input.m_ValueArray == nullptr)
        return false;
    const UInt32 index = input.m_Values->m_ValueArray.Get()[entry].m_Index;
    if (index >= input.m_ValueArray->m_FloatCount)
        return false;
    value = input.m_ValueArray->m_FloatValues.Get()[index];
    return true;
}

// The number of children the 2D data describes consistently: positions and neighbour lists for all,
// and n x n pair entries.
UInt32 Usable2DChildren(const BlendData2D& data, bool needsMagnitudes)
{
    const UInt32 n = data.m_ChildCount;
    if (data.m_ChildPositions.IsNull() || (needsMagnitudes && data.m_ChildMagnitudeCount < n))
        return 0;
    // Pair entries are addressed as i + j * n in 32 bits. With n at most 65535 the largest index
    // is 65535 * 65535 - 1 = 4294836224, which still fits; a larger n could wrap. The callers take
    // a result of 0 as "leave the weights alone".
    if (n > 0xFFFFU)
        return 0;
    return n;
}

bool HasPairData(const BlendData2D& data)
{
    // The product is formed in 64 bits because 65536 * 65536 would wrap to 0 in 32 bits, and any
    // array count would then pass the test.
    const UInt64 pairs = UInt64(data.m_ChildCount) * data.m_ChildCount;
    return data.m_ChildPairVectorCount >= pairs && data.m_ChildPairInvSqrMagCount >= pairs &&
           data.m_ChildNeighborListCount >= data.m_ChildCount && !data.m_ChildPairVectors.IsNull() &&
           !data.m_ChildPairInvSqrMags.IsNull() && !data.m_ChildNeighborLists.IsNull();
}
} // namespace blend_tree_detail
using namespace blend_tree_detail;

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(BlendTreeInput), alignof(BlendTreeInput));
    return memory != nullptr ? new (memory) BlendTreeInput() : nullptr;
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    // The struct holds two plain pointers to tables it does not own, so only its own memory is
    // returned and no destructor call is needed.
    if (input != nullptr)
        allocator.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(UInt32 leafCapacity, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(BlendTreeOutput), alignof(BlendTreeOutput));
    if (memory == nullptr)
        return nullptr;
    BlendTreeOutput* output = new (memory) BlendTreeOutput();
    output->m_MaxLeafCount = leafCapacity;
    output->m_Duration = 0.0F;
    output->m_Leaves = nullptr;
    if (leafCapacity != 0)
    {
        output->m_Leaves = static_cast<BlendTreeLeaf*>(
            allocator.Allocate(UInt32(sizeof(BlendTreeLeaf) * leafCapacity), alignof(BlendTreeLeaf)));
        // A failed leaf array still yields a usable output object with capacity 0: evaluation then
        // writes no leaves but still sets m_Duration. Callers that need leaves must check
        // m_MaxLeafCount as well as the returned pointer.
        if (output->m_Leaves == nullptr)
            output->m_MaxLeafCount = 0;
        // These are neutral values, with clip index 0 rather than kNoBlendLeaf. The list has its
        // end mark only after EvaluateBlendTree has run, so it should not be walked before that.
        for (UInt32 i = 0; i < output->m_MaxLeafCount; ++i)
            output->m_Leaves[i] = BlendTreeLeaf{0.0F, 0, 1.0F, false, 0.0F, 0};
    }
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Leaves != nullptr)
        allocator.Deallocate(output->m_Leaves);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCapacity, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(BlendTreeWorkspace), alignof(BlendTreeWorkspace));
    if (memory == nullptr)
        return nullptr;
    BlendTreeWorkspace* workspace = new (memory) BlendTreeWorkspace();
    // At least one element is requested from the allocator, even for a capacity of 0.
    const UInt32 n = std::max<UInt32>(nodeCapacity, 1);
    workspace->m_Capacity = n;
    workspace->m_NodeWeights = static_cast<float*>(allocator.Allocate(UInt32(sizeof(float) * n), alignof(float)));
    workspace->m_ChildWeights = static_cast<float*>(allocator.Allocate(UInt32(sizeof(float) * n), alignof(float)));
    workspace->m_Indices = static_cast<UInt32*>(allocator.Allocate(UInt32(sizeof(UInt32) * n), alignof(UInt32)));
    workspace->m_WorkPairs = static_cast<float*>(allocator.Allocate(UInt32(sizeof(float) * 2 * n), alignof(float)));
    // If any array is missing the capacity drops to 0, which makes EvaluateBlendTree visit no node
    // and ComputeBlendNodeWeights refuse every node that has children. The arrays that did succeed
    // stay attached, and DestroyBlendTreeWorkspace frees them one by one.
    if (workspace->m_NodeWeights == nullptr || workspace->m_ChildWeights == nullptr ||
        workspace->m_Indices == nullptr || workspace->m_WorkPairs == nullptr)
        workspace->m_Capacity = 0;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (void* array : {static_cast<void*>(workspace->m_NodeWeights), static_cast<void*>(workspace->m_ChildWeights),
                        static_cast<void*>(workspace->m_Indices), static_cast<void*>(workspace->m_WorkPairs)})
    {
        if (array != nullptr)
            allocator.Deallocate(array);
    }
    allocator.Deallocate(workspace);
}

// Works from the inside out: the pointers to inner arrays are stored in the blocks that own them,
// so each owner is released after what it points to. Every block must belong to one owner only; a
// node or array reached through two slots would be released twice.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    auto release = [&](void* pointer) {
        if (pointer != nullptr)
            allocator.Deallocate(pointer);
    };
    OffsetPtr<BlendTreeNodeConstant>* nodes = tree->m_NodeArray.Get();
    for (UInt32 i = 0; nodes != nullptr && i < tree->m_NodeCount; ++i)
    {
        BlendTreeNodeConstant* node = nodes[i].Get();
        if (node == nullptr)
            continue;
        release(node->m_ChildIndices.Get());
        if (BlendData1D* data = node->m_Data1D.Get())
        {
            release(data->m_Thresholds.Get());
            release(data);
        }
        if (BlendData2D* data = node->m_Data2D.Get())
        {
            // The neighbour lists are one array of structs, each with its own index array, so the
            // inner arrays go first and the struct array follows.
            if (BlendNeighborList* lists = data->m_ChildNeighborLists.Get())
            {
                for (UInt32 j = 0; j < data->m_ChildNeighborListCount; ++j)
                    release(lists[j].m_NeighborArray.Get());
                release(lists);
            }
            release(data->m_ChildPositions.Get());
            release(data->m_ChildMagnitudes.Get());
            release(data->m_ChildPairVectors.Get());
            release(data->m_ChildPairInvSqrMags.Get());
            release(data);
        }
        if (BlendDataDirect* data = node->m_DataDirect.Get())
        {
            release(data->m_ParameterIDs.Get());
            release(data);
        }
        release(node);
    }
    release(nodes);
    release(tree);
}

// Finds each child's weight independently as a linear ramp between its threshold and the adjacent
// one on the side where x lies. With thresholds 0, 2, 4 and x = 0.5 the first child gets (0.5 - 2)
// / (0 - 2) = 0.75, the second (0.5 - 0) / (2 - 0) = 0.25, and the third 0 because x is below its
// lower neighbour.
void Blend1D(const BlendData1D& data, float* weights, float x)
{
    const UInt32 n = data.m_ThresholdCount;
    const float* t = data.m_Thresholds.Get();
    if (n == 0 || t == nullptr)
        return;
    // Clamping holds the end children at full weight outside the range instead of extrapolating:
    // with thresholds 0, 2, 4 an x of 5 becomes 4 and gives 0, 0, 1.
    x = std::min(std::max(x, t[0]), t[n - 1]);
    for (UInt32 i = 0; i < n; ++i)
    {
        float b;
        if (x >= t[i])
        {
            if (i + 1 == n)
            {
                weights[i] = 1.0F;
                continue;
            }
            b = t[i + 1];
            if (x > b)
            {
                weights[i] = 0.0F;
                continue;
            }
        }
        else
        {
            if (i == 0)
            {
                weights[i] = 1.0F;
                continue;
            }
            b = t[i - 1];
            if (x < b)
            {
                weights[i] = 0.0F;
                continue;
            }
        }
        // Equal adjacent thresholds would make the divisor zero, so that case takes full weight
        // directly.
        weights[i] = t[i] == b ? 1.0F : (x - b) / (t[i] - b);
    }
}

// Blends the two children whose directions enclose the input and gives the remainder to the child
// at the origin, or to all children evenly when there is none. Pair data and neighbour lists are
// not needed here, unlike in the two freeform blends.
void Blend2DSimpleDirectional(const BlendData2D& data, float* weights, float x, float y)
{
    const UInt32 n = Usable2DChildren(data, false);
    if (weights == nullptr || n == 0)
        return;
    const BlendVector2* p = data.m_ChildPositions.Get();
    for (UInt32 i = 0; i < n; ++i)
        weights[i] = 0.0F;
    if (n == 1)
    {
        weights[0] = 1.0F;
        return;
    }
    const BlendVector2 input{x, y};
    // An input at the origin has no direction to search by, so it is settled first: the first
    // child at the origin takes everything, otherwise all n children get 1 / n.
    if (BlendIsOrigin(input))
    {
        for (UInt32 i = 0; i < n; ++i)
        {
            if (BlendIsOrigin(p[i]))
            {
                weights[i] = 1.0F;
                return;
            }
        }
        for (UInt32 i = 0; i < n; ++i)
            weights[i] = 1.0F / float(n);
        return;
    }
    SInt32 centre = -1;
    SInt32 g = -1;
    SInt32 f = -1;
    float bestG = -100000.0F;
    float bestF = -100000.0F;
    for (UInt32 i = 0; i < n; ++i)
    {
        if (BlendIsOrigin(p[i]))
        {
            // A second child at the origin makes the centre ambiguous, and the function then
            // returns with all weights zero.
            if (centre >= 0)
            {
                for (UInt32 j = 0; j < n; ++j)
                    weights[j] = 0.0F;
                return;
            }
            centre = SInt32(i);
            continue;
        }
        const float length = BlendLength(p[i]);
        const BlendVector2 direction{p[i].x / length, p[i].y / length};
        // u is the input's projection on the child's direction. Since the input's length is the
        // same for every child, the largest u marks the child closest in angle. The sign of c
        // sorts children into two sides: g is the best with the input counterclockwise of it, f
        // the best on the other side, which also takes c = 0.
        const float u = BlendDot(input, direction);
        const float c = BlendCross(p[i], input) / length;
        if (c > 0.0F)
        {
            if (u > bestG)
            {
                bestG = u;
                g = SInt32(i);
            }
        }
        else if (u > bestF)
        {
            bestF = u;
            f = SInt32(i);
        }
    }
    float centreWeight = 1.0F;
    if (g >= 0 && f >= 0)
    {
        // Solves input = wG * p[g] + wF * p[f] by cross products. With p[g] = (1, 0), p[f] = (0,
        // 1) and input (0.25, 0.5) this gives wG = 0.25, wF = 0.5 and leaves 0.25 for the centre.
        float wG = BlendCross(input, p[f]) / BlendCross(p[g], p[f]);
        float wF = BlendCross(input, p[g]) / BlendCross(p[f], p[g]);
        centreWeight = 1.0F - wF - wG;
        // A negative remainder means the input lies beyond the line joining the two children, so
        // the pair is rescaled to sum to 1: 1.5 and 0.5 become 0.75 and 0.25.
        if (centreWeight < 0.0F)
        {
            const float sum = wF + wG;
            wF /= sum;
            wG /= sum;
            // A remainder above 1 in the branch below means wF + wG is negative, so the pair is
            // dropped and the centre share takes everything.
            centreWeight = 0.0F;
        }
        else if (centreWeight > 1.0F)
        {
            wF = 0.0F;
            wG = 0.0F;
            centreWeight = 1.0F;
        }
        weights[f] = wF;
        weights[g] = wG;
    }
    if (centre >= 0)
        weights[centre] = centreWeight;
    else
    {
        // The remainder is added on top of the pair's weights, not assigned, so the sum stays 1:
        // with two children at 0.25 and 0.5, the leftover 0.25 adds 0.125 to each, giving 0.375
        // and 0.625.
        for (UInt32 i = 0; i < n; ++i)
            weights[i] += centreWeight / float(n);
    }
}

// Each child starts at influence 1 and is cut down by its neighbours; the lowest limit wins, and
// the results are then scaled to sum to 1. workPairs must hold 2 * n floats, and weights stay
// untouched when the pair data is incomplete.
void Blend2DFreeformCartesian(const BlendData2D& data, float* weights, float* workPairs, float x, float y)
{
    const UInt32 n = Usable2DChildren(data, false);
    if (weights == nullptr || n == 0 || !HasPairData(data))
        return;
    const BlendVector2* p = data.m_ChildPositions.Get();
    const BlendVector2* pairVectors = data.m_ChildPairVectors.Get();
    const float* pairValues = data.m_ChildPairInvSqrMags.Get();
    const BlendNeighborList* lists = data.m_ChildNeighborLists.Get();
    // The scratch floats are used as n vectors, each the offset from child i to the input.
    BlendVector2* d = reinterpret_cast<BlendVector2*>(workPairs);
    for (UInt32 i = 0; i < n; ++i)
        d[i] = BlendVector2{x - p[i].x, y - p[i].y};
    float sum = 0.0F;
    for (UInt32 i = 0; i < n; ++i)
    {
        float h = 1.0F;
        const UInt32* neighbours = lists[i].m_NeighborArray.Get();
        for (UInt32 k = 0; neighbours != nullptr && k < lists[i].m_NeighborCount; ++k)
        {
            const UInt32 j = neighbours[k];
            if (j == i || j >= n)
                continue;
            // The limit falls linearly as the input moves along the pair vector. For a pair vector
            // (2, 0) with value 0.25, an offset of (1, 0) gives 1 - 0.25 * 2 = 0.5, and an offset
            // of (2, 0) gives 0. Below zero no other neighbour can change the outcome, so the loop
            // stops.
            const float value = 1.0F - pairValues[i + j * n] * BlendDot(d[i], pairVectors[i + j * n]);
            if (value < 0.0F)
            {
                h = 0.0F;
                break;
            }
            h = std::min(h, value);
        }
        weights[i] = h;
        sum += h;
    }
    // Children that all lie outside each other's bands give no weights rather than NaN.
    const float scale = sum > 0.0F ? 1.0F / sum : 0.0F;
    for (UInt32 i = 0; i < n; ++i)
        weights[i] *= scale;
}

// Works like the Cartesian blend but measures the distance to each child as an angle and a
// difference in magnitude. workPairs is split in two: the first n floats hold angles, the next n
// the magnitude differences. Both halves are filled for all children first, because the pair loop
// also reads angle[j] of neighbours.
void Blend2DFreeformDirectional(const BlendData2D& data, float* weights, float* workPairs, float x, float y)
{
    const UInt32 n = Usable2DChildren(data, true);
    if (weights == nullptr || n == 0 || !HasPairData(data))
        return;
    const BlendVector2* p = data.m_ChildPositions.Get();
    const float* magnitudes = data.m_ChildMagnitudes.Get();
    const BlendVector2* pairVectors = data.m_ChildPairVectors.Get();
    const float* pairScales = data.m_ChildPairInvSqrMags.Get();
    const BlendNeighborList* lists = data.m_ChildNeighborLists.Get();
    const BlendVector2 input{x, y};
    const bool inputAtOrigin = BlendIsOrigin(input);
    const float m = BlendLength(input);
    float* angle = workPairs;
    float* radial = workPairs + n;
    for (UInt32 i = 0; i < n; ++i)
    {
        radial[i] = m - magnitudes[i];
        if (inputAtOrigin || BlendIsOrigin(p[i]))
            angle[i] = 0.0F;
        else
        {
            // Rounding can push the quotient slightly past 1 or -1, where acos returns NaN, hence
            // the clamp. acos also loses the turning direction, so the cross product below
            // restores the sign: negative when the input is clockwise of the child.
            const float cosine = std::min(std::max(BlendDot(p[i], input) / (BlendLength(p[i]) * m), -1.0F), 1.0F);
            angle[i] = std::acos(cosine);
            if (p[i].x * y - p[i].y * x < 0.0F)
                angle[i] = -angle[i];
        }
    }
    float sum = 0.0F;
    for (UInt32 i = 0; i < n; ++i)
    {
        // The starting influence already falls with the angle: 1 when the input points the child's
        // way, 0.5 at a right angle, 0 when opposite. Neighbours can only lower it.
        float h = 1.0F - std::fabs(angle[i]) / kPi;
        const UInt32* neighbours = lists[i].m_NeighborArray.Get();
        for (UInt32 k = 0; neighbours != nullptr && k < lists[i].m_NeighborCount; ++k)
        {
            const UInt32 j = neighbours[k];
            if (j >= n)
                continue;
            float v = pairVectors[i + j * n].x;
            const float f = pairVectors[i + j * n].y;
            const float s = pairScales[i + j * n];
            float a = angle[i];
            // The stored angular part v is replaced when one child of the pair sits at the origin
            // and so has no angle of its own; the input's angle to the other child stands in. When
            // v is zero the angular term is dropped and only magnitude separates the pair. An
            // input at the origin has no angle either, so a takes the value of v.
            if (BlendIsOrigin(p[i]))
                v = angle[j];
            else if (BlendIsOrigin(p[j]))
                v = angle[i];
            else if (v == 0.0F)
                a = 0.0F;
            else if (inputAtOrigin)
                a = v;
            const float denominator = f * f + v * v;
            // This is one minus the projection of the input's (angle, scaled magnitude) offset on
            // the pair vector (v, f). With v = 1, f = 0 and a = 0.25 the limit is 0.75. A zero
            // pair vector separates nothing, so it sets no limit and avoids a division by zero.
            const float g = denominator != 0.0F ? 1.0F - (a * v + radial[i] * s * f) / denominator : 1.0F;
            if (g <= 0.0F)
            {
                h = 0.0F;
                break;
            }
            h = std::min(h, g);
        }
        weights[i] = h;
        sum += h;
    }
    // When every influence is zero the weight is shared evenly, whereas the Cartesian blend leaves
    // all weights zero in that case.
    for (UInt32 i = 0; i < n; ++i)
        weights[i] = sum > 0.0F ? weights[i] / sum : 1.0F / float(n);
}

bool ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                             float x, float y)
{
    const UInt32 n = node.m_ChildCount;
    // Bounds n by the capacity that sized the scratch arrays. childWeights is the caller's and
    // must have room for m_ChildCount floats.
    if (n > workspace.m_Capacity)
        return false;
    switch (node.m_NodeType)
    {
        case kBlendNode1D:
        {
            const BlendData1D* data = node.m_Data1D.Get();
            if (data == nullptr || data->m_ThresholdCount != n)
                return false;
            Blend1D(*data, childWeights, x);
            return true;
        }
        case kBlendNodeSimpleDirectional2D:
        case kBlendNodeFreeformDirectional2D:
        case kBlendNodeFreeformCartesian2D:
        {
            const BlendData2D* data = node.m_Data2D.Get();
            if (data == nullptr || data->m_ChildCount != n)
                return false;
            // The 2D functions may return without writing anything, for instance when pair data is
            // missing. Clearing first means such a node yields zeros, not weights left by the
            // previous node, and the function still returns true.
            for (UInt32 i = 0; i < n; ++i)
                childWeights[i] = 0.0F;
            if (node.m_NodeType == kBlendNodeSimpleDirectional2D)
                Blend2DSimpleDirectional(*data, childWeights, x, y);
            else if (node.m_NodeType == kBlendNodeFreeformDirectional2D)
                Blend2DFreeformDirectional(*data, childWeights, workspace.m_WorkPairs, x, y);
            else
                Blend2DFreeformCartesian(*data, childWeights, workspace.m_WorkPairs, x, y);
            return true;
        }
        // Direct nodes end up here too; EvaluateBlendTree handles them before calling, as their
        // weights need the parameter table and not an (x, y) pair.
        default: return false;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClipTable& clips)
{
    // Every record is marked as an end first, so whatever number of leaves is written, the record
    // after the last one ends the list. A completely filled list has no end mark and is bounded by
    // m_MaxLeafCount alone.
    for (UInt32 i = 0; i < output.m_MaxLeafCount; ++i)
        output.m_Leaves[i].m_ClipIndex = kNoBlendLeaf;
    output.m_Duration = 0.0F;
    const UInt32 nodeCount = std::min(tree.m_NodeCount, workspace.m_Capacity);
    const OffsetPtr<BlendTreeNodeConstant>* nodes = tree.m_NodeArray.Get();
    float total = 0.0F;
    if (nodeCount != 0 && nodes != nullptr)
    {
        float* nodeWeights = workspace.m_NodeWeights;
        // Starting at zero means that nodes not reached from the root, or below a node that is
        // skipped, contribute nothing.
        for (UInt32 i = 0; i < nodeCount; ++i)
            nodeWeights[i] = 0.0F;
        nodeWeights[0] = 1.0F;
        UInt32 leafNumber = 0;
        UInt32 written = 0;
        for (UInt32 index = 0; index < nodeCount; ++index)
        {
            const BlendTreeNodeConstant* node = nodes[index].Get();
            if (node == nullptr)
                continue;
            if (node->m_LeafClipIndex == kNoBlendLeaf)
            {
                const UInt32 n = node->m_ChildCount;
                const UInt32* children = node->m_ChildIndices.Get();
                if (n == 0 || children == nullptr || n > workspace.m_Capacity)
                    continue;
                float* childWeights = workspace.m_ChildWeights;
                bool computed = false;
                if (node->m_NodeType == kBlendNodeDirect)
                {
                    const BlendDataDirect* data = node->m_DataDirect.Get();
                    const UInt32* ids = data != nullptr ? data->m_ParameterIDs.Get() : nullptr;
                    if (data != nullptr && ids != nullptr && data->m_ChildCount == n)
                    {
                        float sum = 0.0F;
                        for (UInt32 j = 0; j < n; ++j)
                        {
                            float w = 0.0F;
                            // A missing parameter counts as 0 for that child alone and its
                            // siblings keep their weights. For the other node types a missing
                            // parameter drops the whole node.
                            if (ids[j] == kNoBlendLeaf || !ReadParameter(input, ids[j], w))
                                w = 0.0F;
                            childWeights[j] = std::max(0.0F, w);
                            sum += w;
                        }
                        // Weights are scaled down only when their sum exceeds 1: 1 and 3 become
                        // 0.25 and 0.75, while 0.2 and 0.3 stay as they are.
                        if (sum > 1.0F && data->m_NormalizeWeights)
                        {
                            for (UInt32 j = 0; j < n; ++j)
                                childWeights[j] /= sum;
                        }
                        computed = true;
                    }
                }
                else
                {
                    float x = 0.0F;
                    float y = 0.0F;
                    // This range test depends on the 2D types having consecutive values in
                    // BlendTreeNodeType. A 1D node reads only the X parameter.
                    const bool twoDimensional = node->m_NodeType >= kBlendNodeSimpleDirectional2D &&
                                                node->m_NodeType <= kBlendNodeFreeformCartesian2D;
                    if (ReadParameter(input, node->m_ParameterXID, x) &&
                        (!twoDimensional || ReadParameter(input, node->m_ParameterYID, y)))
                        computed = ComputeBlendNodeWeights(*node, workspace, childWeights, x, y);
                }
                if (!computed)
                    continue;
                for (UInt32 j = 0; j < n; ++j)
                {
                    // Children come after their parent; anything else is ignored.
                    if (children[j] > index && children[j] < nodeCount)
                        nodeWeights[children[j]] = childWeights[j] * nodeWeights[index];
                }
                continue;
            }
            // The number is taken before the weight test, so a leaf keeps the same number
            // whichever leaves are active in a given evaluation.
            const UInt32 number = leafNumber++;
            const float w = nodeWeights[index];
            // Written as a negation so that a NaN weight is skipped as well.
            if (!(w > 0.0F) || written >= output.m_MaxLeafCount)
                continue;
            float length = 0.0F;
            if (node->m_LeafClipIndex < clips.m_ClipCount && clips.m_Clips != nullptr)
            {
                if (const ClipMuscleConstant* clip = clips.m_Clips[node->m_LeafClipIndex])
                    length = clip->m_StopTime - clip->m_StartTime;
            }
            const float scale = node->m_LeafDurationScale;
            BlendTreeLeaf& leaf = output.m_Leaves[written++];
            leaf.m_Weight = w;
            leaf.m_ClipIndex = node->m_LeafClipIndex;
            // Speed is the reciprocal of the duration scale: a scale of 2 plays at 0.5. Zero is
            // mapped to 1 to avoid the division.
            leaf.m_Speed = scale == 0.0F ? 1.0F : 1.0F / scale;
            leaf.m_Mirror = node->m_LeafMirror;
            leaf.m_CycleOffset = node->m_LeafCycleOffset;
            leaf.m_LeafNumber = number;
            // The absolute value keeps a negative scale, which plays backwards, from shortening
            // the duration. Two leaves of length 2 and 4 at scale 1 with weights 0.75 and 0.25
            // give 1.5 + 1 = 2.5.
            output.m_Duration += std::fabs(length * scale) * w;
            total += w;
        }
    }
    // With no weighted leaf the duration falls back to 1, so it is not left at zero. A total below
    // 1 is divided out to get a true average: a sum of 1.5 at total weight 0.5 becomes 3. Totals
    // above 1, possible with unnormalized direct nodes, are left as the plain sum.
    if (total == 0.0F)
        output.m_Duration = 1.0F;
    else if (total < 1.0F)
        output.m_Duration /= total;
}
} // namespace kinovar

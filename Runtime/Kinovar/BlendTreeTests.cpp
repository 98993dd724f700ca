/*
 * Builds small blend trees by hand and checks the leaf weights, order and duration that evaluation
 * gives. The fixture's builders fill one set of members: a tree with its output and workspace, a
 * parameter table with its values, and a clip table. A test makes the tree first, then its nodes,
 * then the parameters, evaluates, and reads the leaves back as a vector. The builders overwrite
 * the member pointers without freeing the old objects, so a test that builds twice has to destroy
 * the first set itself. Two tests call the weight functions directly, without a tree.
 */
#include "Runtime/Kinovar/BlendTree.h"

#include "Runtime/Kinovar/BuiltinValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

namespace BlendTreeTests
{
using namespace kinovar;

// StringToHash returns a signed id while the tree and table fields take unsigned ones. The cast
// keeps the bits, so both sides of a lookup compare equal.
UInt32 Id(const char* name)
{
    return UInt32(StringToHash(name));
}

// Builds trees, parameter tables and clips on the heap, and frees them at the end.
class BlendTrees : public ::testing::Test
{
protected:
    // Tests that call only the weight functions leave these pointers null, and they are passed on
    // as they are.
    ~BlendTrees() override
    {
        DestroyBlendTreeConstant(m_Tree, m_Heap);
        DestroyBlendTreeOutput(m_Output, m_Heap);
        DestroyBlendTreeWorkspace(m_Workspace, m_Heap);
        DestroyValueArray(m_Values, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
        for (ClipMuscleConstant* clip : m_Clips)
            m_Heap.Deallocate(clip);
    }

    // Copies the values into raw heap memory, constructing each element in place because nothing
    // has been constructed there yet. The result has no length of its own, so callers store the
    // count beside it.
    template<typename T>
    T* Array(const std::vector<T>& values)
    {
        T* array = static_cast<T*>(m_Heap.Allocate(UInt32(sizeof(T) * values.size()), 16));
        for (size_t i = 0; i < values.size(); ++i)
            new (&array[i]) T(values[i]);
        return array;
    }
    // The parentheses value-initialise T, so plain fields without an initialiser start at zero and
    // the builders set just what they need.
    template<typename T>
    T* Record()
    {
        return new (m_Heap.Allocate(sizeof(T), 16)) T();
    }

    // Has to run before Node, Leaf and Evaluate, which go through m_Tree. Output and workspace are
    // sized by the same node count, so the three are replaced together.
    void Tree(UInt32 nodeCount)
    {
        m_Tree = Record<BlendTreeConstant>();
        m_Tree->m_NodeCount = nodeCount;
        m_Tree->m_NodeArray = static_cast<OffsetPtr<BlendTreeNodeConstant>*>(
            m_Heap.Allocate(UInt32(sizeof(OffsetPtr<BlendTreeNodeConstant>) * nodeCount), 16));
        // The slots are raw memory until constructed here; Node later assigns to them.
        for (UInt32 i = 0; i < nodeCount; ++i)
            new (&m_Tree->m_NodeArray.Get()[i]) OffsetPtr<BlendTreeNodeConstant>();
        m_Output = CreateBlendTreeOutput(nodeCount, m_Heap);
        m_Workspace = CreateBlendTreeWorkspace(nodeCount, m_Heap);
    }
    // Puts a node into slot index of the tree. The children are slots of the same array, not leaf
    // numbers, and may be named before they are filled. Node 0 is the root in these tests. The
    // reference stays good until the tree is destroyed.
    BlendTreeNodeConstant& Node(UInt32 index, UInt32 type, const std::vector<UInt32>& children)
    {
        BlendTreeNodeConstant* node = Record<BlendTreeNodeConstant>();
        node->m_NodeType = type;
        // Every node gets the ids of "x" and "y", so a test with a 1D or 2D root only has to
        // supply parameters of those names.
        node->m_ParameterXID = Id("x");
        node->m_ParameterYID = Id("y");
        node->m_ChildCount = UInt32(children.size());
        if (!children.empty())
            node->m_ChildIndices = Array(children);
        // Marks the node as carrying no clip; Leaf replaces it.
        node->m_LeafClipIndex = kNoBlendLeaf;
        node->m_LeafDurationScale = 1.0F;
        m_Tree->m_NodeArray.Get()[index] = node;
        return *node;
    }
    // A leaf is a 1D node without children or thresholds that names a clip. The clip is an index
    // into the clip table, and some tests leave that table empty because they look at weights
    // alone.
    BlendTreeNodeConstant& Leaf(UInt32 index, UInt32 clip, float durationScale = 1.0F)
    {
        BlendTreeNodeConstant& node = Node(index, kBlendNode1D, {});
        node.m_LeafClipIndex = clip;
        node.m_LeafDurationScale = durationScale;
        return node;
    }
    // Takes one threshold per child, in child order. The damaged-tree test breaks that match on
    // purpose.
    void Thresholds(BlendTreeNodeConstant& node, const std::vector<float>& thresholds)
    {
        BlendData1D* data = Record<BlendData1D>();
        data->m_ThresholdCount = UInt32(thresholds.size());
        data->m_Thresholds = Array(thresholds);
        node.m_Data1D = data;
    }
    // Turns a node into a direct one, where ids[i] names the parameter that is the weight of child
    // i.
    void Direct(BlendTreeNodeConstant& node, const std::vector<UInt32>& ids, bool normalize)
    {
        node.m_NodeType = kBlendNodeDirect;
        BlendDataDirect* data = Record<BlendDataDirect>();
        data->m_ChildCount = UInt32(ids.size());
        data->m_ParameterIDs = Array(ids);
        data->m_NormalizeWeights = normalize;
        node.m_DataDirect = data;
    }
    // Float parameters named by their texts, with their values.
    void Parameters(const std::vector<std::pair<const char*, float>>& parameters)
    {
        m_Table = CreateValueArrayConstant(kFloatType, UInt32(parameters.size()), m_Heap);
        for (UInt32 i = 0; i < parameters.size(); ++i)
            m_Table->m_ValueArray.Get()[i].m_ID = Id(parameters[i].first);
        // The value array is laid out from the table, so the ids have to be in the table first and
        // the values are written last, through the m_Index the table assigned to each entry.
        m_Values = CreateValueArray(m_Table, m_Heap);
        for (UInt32 i = 0; i < parameters.size(); ++i)
            m_Values->m_FloatValues.Get()[m_Table->m_ValueArray.Get()[i].m_Index] = parameters[i].second;
        // The input only points at the table and values. After a test destroys them, it must call
        // Parameters again before evaluating a tree that reads parameters.
        m_Input.m_Values = m_Table;
        m_Input.m_ValueArray = m_Values;
    }
    void Clips(const std::vector<float>& lengths)
    {
        for (float length : lengths)
        {
            ClipMuscleConstant* clip = Record<ClipMuscleConstant>();
            // Clips start at 1 rather than 0, so a duration taken from the stop time alone would
            // come out one second too long.
            clip->m_StartTime = 1.0F;
            clip->m_StopTime = 1.0F + length;
            m_Clips.push_back(clip);
        }
        // The table borrows the vector's storage, so it is filled after the last push_back, which
        // may move that storage.
        m_ClipTable.m_ClipCount = UInt32(m_Clips.size());
        m_ClipTable.m_Clips = m_Clips.data();
    }
    void Evaluate() { EvaluateBlendTree(*m_Tree, m_Input, *m_Output, *m_Workspace, m_ClipTable); }
    // Collects the output up to the first entry without a clip. Leaves without weight are left
    // out, so a position in this vector is not a child index; m_LeafNumber tells which leaf an
    // entry belongs to.
    std::vector<BlendTreeLeaf> Leaves() const
    {
        std::vector<BlendTreeLeaf> leaves;
        for (UInt32 i = 0; i < m_Output->m_MaxLeafCount && m_Output->m_Leaves[i].m_ClipIndex != kNoBlendLeaf; ++i)
            leaves.push_back(m_Output->m_Leaves[i]);
        return leaves;
    }
    // Sets the positions alone, which is enough for the simple directional blend. The freeform
    // tests add magnitudes, pair vectors and neighbour lists themselves. The caller owns the
    // record until it is attached to a node.
    BlendData2D* Positions(const std::vector<BlendVector2>& positions)
    {
        BlendData2D* data = Record<BlendData2D>();
        data->m_ChildCount = UInt32(positions.size());
        data->m_ChildPositions = Array(positions);
        return data;
    }

    // Declared first, so it is destroyed last, after everything that was allocated from it.
    memory::KinovarAllocator m_Heap{kMemAnimation};
    BlendTreeConstant* m_Tree = nullptr;
    BlendTreeOutput* m_Output = nullptr;
    BlendTreeWorkspace* m_Workspace = nullptr;
    ValueArrayConstant* m_Table = nullptr;
    ValueArray* m_Values = nullptr;
    BlendTreeInput m_Input;
    std::vector<ClipMuscleConstant*> m_Clips;
    std::vector<const ClipMuscleConstant*> m_ClipPointers;
    BlendTreeClipTable m_ClipTable;
};

TEST_F(BlendTrees, OneDimensionSharesEachIntervalLinearlyAndClampsOutside)
{
    BlendData1D data{};
    std::vector<float> thresholds = {0.0F, 1.0F};
    data.m_ThresholdCount = 2;
    data.m_Thresholds = thresholds.data();
    struct Case
    {
        float x;
        float first;
        float second;
    } cases[] = {{0.25F, 0.75F, 0.25F}, {-3.0F, 1.0F, 0.0F}, {7.0F, 0.0F, 1.0F}, {1.0F, 0.0F, 1.0F}};
    // Inside the interval the second weight is (x - 0) / (1 - 0), so 0.25 gives 0.75 and 0.25.
    // Inputs of -3 and 7 go wholly to the nearer end, and 1, exactly on a threshold, goes wholly
    // to its child.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        // Starting from -1 shows that both weights are written, zeros included.
        float weights[2] = {-1, -1};
        Blend1D(data, weights, c.x);
        EXPECT_FLOAT_EQ(c.first, weights[0]);
        EXPECT_FLOAT_EQ(c.second, weights[1]);
    }
    // Equal thresholds give both children everything.
    std::vector<float> equal = {0.5F, 0.5F, 2.0F};
    data.m_ThresholdCount = 3;
    data.m_Thresholds = equal.data();
    float weights[3];
    Blend1D(data, weights, 0.5F);
    EXPECT_EQ(1.0F, weights[0]);
    EXPECT_EQ(1.0F, weights[1]);
    EXPECT_EQ(0.0F, weights[2]);
}

TEST_F(BlendTrees, SimpleDirectionalSharesBetweenTheNeighboursAndSpreadsTheCentre)
{
    // The children are up, right, down and left, with none at the centre.
    BlendData2D* cardinal = Positions({{0, 1}, {1, 0}, {0, -1}, {-1, 0}});
    float weights[4];
    Blend2DSimpleDirectional(*cardinal, weights, 0.5F, 0.5F);
    EXPECT_FLOAT_EQ(weights[0], weights[1]);
    EXPECT_FLOAT_EQ(weights[2], weights[3]);
    EXPECT_GT(weights[0], weights[2]);
    EXPECT_FLOAT_EQ(1.0F, weights[0] + weights[1] + weights[2] + weights[3]);
    // The centre weight 1 - 0.5 - 0.5 = 0 is what the other two get.
    EXPECT_FLOAT_EQ(0.5F, weights[0]);
    EXPECT_FLOAT_EQ(0.0F, weights[2]);
    // At the origin the whole weight of 1 belongs to the centre. No child sits there, so the four
    // children get 1 / 4 each.
    Blend2DSimpleDirectional(*cardinal, weights, 0.0F, 0.0F);
    for (float w : weights)
        EXPECT_FLOAT_EQ(0.25F, w);

    // With two children at the centre, an input away from it gives no weight to anyone, and the
    // initial 9s prove that the zeros are written. At the centre the first of the two takes
    // everything.
    BlendData2D* twoCentres = Positions({{0, 0}, {0, 0}, {1, 0}});
    float three[3] = {9, 9, 9};
    Blend2DSimpleDirectional(*twoCentres, three, 0.3F, 0.2F);
    for (float w : three)
        EXPECT_EQ(0.0F, w);
    Blend2DSimpleDirectional(*twoCentres, three, 0.0F, 0.0F);
    EXPECT_EQ(1.0F, three[0]);
    EXPECT_EQ(0.0F, three[1]);

    // These records hang from no tree, so the fixture's destructor cannot reach them. The
    // positions go first, because their address is read from the record.
    m_Heap.Deallocate(cardinal->m_ChildPositions.Get());
    m_Heap.Deallocate(cardinal);
    m_Heap.Deallocate(twoCentres->m_ChildPositions.Get());
    m_Heap.Deallocate(twoCentres);
}

TEST_F(BlendTrees, FreeformCartesianWeighsByTheGradientBands)
{
    BlendData2D* data = Positions({{0, 0}, {1, 0}});
    // Pair (i, j) sits at i + 2 j and holds position j minus position i: slot 1 is (-1, 0), from
    // child 1 to child 0, and slot 2 is the way back. The inverse squared lengths use the same
    // slots.
    std::vector<BlendVector2> pairs = {{0, 0}, {-1, 0}, {1, 0}, {0, 0}};
    std::vector<float> inverse = {0, 1, 1, 0};
    data->m_ChildPairVectorCount = 4;
    data->m_ChildPairVectors = Array(pairs);
    data->m_ChildPairInvSqrMagCount = 4;
    data->m_ChildPairInvSqrMags = Array(inverse);
    std::vector<UInt32> first = {1};
    std::vector<UInt32> second = {0};
    std::vector<BlendNeighborList> lists = {{1, {}}, {1, {}}};
    data->m_ChildNeighborListCount = 2;
    data->m_ChildNeighborLists = Array(lists);
    // The lists are copied to the heap with a count but no array, and get their neighbours in
    // their final place. Child 0 has child 1 as its neighbour, and the reverse.
    data->m_ChildNeighborLists.Get()[0].m_NeighborArray = Array(first);
    data->m_ChildNeighborLists.Get()[1].m_NeighborArray = Array(second);
    Tree(3);
    BlendTreeNodeConstant& root = Node(0, kBlendNodeFreeformCartesian2D, {1, 2});
    root.m_Data2D = data;
    Leaf(1, 0);
    Leaf(2, 1);
    Parameters({{"x", 0.25F}, {"y", 0.0F}});
    Evaluate();
    const std::vector<BlendTreeLeaf> leaves = Leaves();
    ASSERT_EQ(2u, leaves.size());
    // Child 0's band is 1 - (0.25, 0) . (1, 0) = 0.75. Child 1 sees the input at (-0.75, 0), which
    // gives 1 - 0.75 = 0.25. They already add up to 1.
    EXPECT_FLOAT_EQ(0.75F, leaves[0].m_Weight);
    EXPECT_FLOAT_EQ(0.25F, leaves[1].m_Weight);
}

// A root of type 2 over one leaf per child, the children at the positions given, every child the
// neighbour of every other; pair (i, j) at i + j n holds the vector (v, f) and the scale s.
struct PairData
{
    float v;
    float f;
    float s;
};

TEST_F(BlendTrees, FreeformDirectionalWeighsByTheGradientBandsInPolarSpace)
{
    // Replaces the current tree, so one test can try several layouts. Child i becomes node i + 1
    // and plays clip i.
    const auto build = [&](const std::vector<BlendVector2>& positions, const std::vector<PairData>& pairs) {
        DestroyBlendTreeConstant(m_Tree, m_Heap);
        DestroyBlendTreeOutput(m_Output, m_Heap);
        DestroyBlendTreeWorkspace(m_Workspace, m_Heap);
        const UInt32 n = UInt32(positions.size());
        Tree(n + 1);
        std::vector<UInt32> children;
        for (UInt32 i = 0; i < n; ++i)
        {
            children.push_back(i + 1);
            Leaf(i + 1, i);
        }
        BlendData2D* data = Positions(positions);
        std::vector<float> magnitudes;
        for (const BlendVector2& p : positions)
            magnitudes.push_back(std::sqrt(p.x * p.x + p.y * p.y));
        std::vector<BlendVector2> vectors;
        std::vector<float> scales;
        for (const PairData& pair : pairs)
        {
            vectors.push_back(BlendVector2{pair.v, pair.f});
            scales.push_back(pair.s);
        }
        data->m_ChildMagnitudeCount = n;
        data->m_ChildMagnitudes = Array(magnitudes);
        data->m_ChildPairVectorCount = n * n;
        data->m_ChildPairVectors = Array(vectors);
        data->m_ChildPairInvSqrMagCount = n * n;
        data->m_ChildPairInvSqrMags = Array(scales);
        data->m_ChildNeighborListCount = n;
        data->m_ChildNeighborLists = Array(std::vector<BlendNeighborList>(n, BlendNeighborList{0, {}}));
        // With a single child the list keeps its count of 0 and no empty array is allocated.
        for (UInt32 i = 0; i < n && n > 1; ++i)
        {
            std::vector<UInt32> others;
            for (UInt32 j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(j);
            data->m_ChildNeighborLists.Get()[i].m_NeighborCount = UInt32(others.size());
            data->m_ChildNeighborLists.Get()[i].m_NeighborArray = Array(others);
        }
        Node(0, kBlendNodeFreeformDirectional2D, children).m_Data2D = data;
    };
    // Replaces the parameters, evaluates the tree from the last build and returns one weight per
    // child. Going through the leaf number puts each weight at its child, and children missing
    // from the output stay 0.
    const auto weightsAt = [&](float x, float y) {
        DestroyValueArray(m_Values, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
        Parameters({{"x", x}, {"y", y}});
        Evaluate();
        std::vector<float> weights(m_Tree->m_NodeCount - 1, 0.0F);
        for (const BlendTreeLeaf& leaf : Leaves())
            weights[leaf.m_LeafNumber] = leaf.m_Weight;
        return weights;
    };
    // A quarter turn in radians. It is positive from child 1 at (1, 0) to child 2 at (0, 1), in
    // slot 1 + 2 * 3 = 7, and negative in slot 5 for the way back.
    const float kQuarter = 1.5707964F;
    // A centre child and two at right angles. Pairs with the centre hold only the difference of
    // magnitudes (their angle comes from the input); the two outer children are a quarter turn apart.
    build({{0, 0}, {1, 0}, {0, 1}}, {{0, 0, 0},
                                     {0, -1, 1},
                                     {0, -1, 1},
                                     {0, 1, 1},
                                     {0, 0, 0},
                                     {-kQuarter, 0, 1},
                                     {0, 1, 1},
                                     {kQuarter, 0, 1},
                                     {0, 0, 0}});
    const struct
    {
        float x, y;
        std::vector<float> weights;
    } cases[] = {
        // Half-way between the two outer children at radius 0.707: the centre's band against each of
        // them is 1 - 0.707 / (1 + (pi/4)^2); theirs against the centre 1 - ((pi/4)^2 + 0.293) / (1 +
        // (pi/4)^2), smaller than the half the quarter turn leaves them. Normalised:
        {0.5F, 0.5F, {0.391463F, 0.304268F, 0.304268F}},
        // The input at the origin: the centre alone (the outer bands against it end at 0).
        {0.0F, 0.0F, {1.0F, 0.0F, 0.0F}},
        // Beyond the first outer child along its direction: that child alone.
        {2.0F, 0.0F, {0.0F, 1.0F, 0.0F}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        // In the first case the bands are about 0.56266 for the centre and 0.43734 for each outer
        // child. They add up to 1.43734, and dividing by that gives 0.391463 and 0.304268.
        const std::vector<float> weights = weightsAt(c.x, c.y);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(c.weights[i], weights[i], 1e-5F) << i;
    }

    // Two children in one direction (pair angle 0): the input's angle drops out and the radial
    // distance alone shares, 0.346 of the way from magnitude 1 to 2.
    build({{1, 0}, {2, 0}}, {{0, 0, 0}, {0, -1, 1}, {0, 1, 1}, {0, 0, 0}});
    // The input's magnitude is the square root of 1.25 * 1.25 + 0.5 * 0.5 = 1.8125, about
    // 1.346291. That is 0.346291 past child 0, which leaves child 0 with 0.653709.
    std::vector<float> weights = weightsAt(1.25F, 0.5F);
    EXPECT_NEAR(0.653709F, weights[0], 1e-5F);
    EXPECT_NEAR(0.346291F, weights[1], 1e-5F);
    // Bands that all end before the input share nothing: every child gets an even part.
    build({{1, 0}, {2, 0}}, {{0, 0, 0}, {0, 1, 1}, {0, 1, 1}, {0, 0, 0}});
    // Both pairs now hold +1, so both bands fall outwards: 1 - (5 - 1) = -3 for child 0 and 1 - (5
    // - 2) = -2 for child 1. With -1 for the second pair, as in the layout before, child 1 would
    // have taken everything.
    weights = weightsAt(5.0F, 0.0F);
    EXPECT_EQ(0.5F, weights[0]);
    EXPECT_EQ(0.5F, weights[1]);
}

// The three cases are a sum of 1.4 scaled down to 1, a negative weight that counts as 0 and leaves
// a sum of 0.8 untouched, and the same 1.4 kept because normalising is off.
TEST_F(BlendTrees, DirectWeightsAreNormalisedOnlyWhenTheirSumPassesOne)
{
    struct Case
    {
        float a;
        float b;
        bool normalize;
        float expectedA;
        float expectedB;
    } cases[] = {
        {0.8F, 0.6F, true, 0.8F / 1.4F, 0.6F / 1.4F}, {0.8F, -0.6F, true, 0.8F, 0.0F}, {0.8F, 0.6F, false, 0.8F, 0.6F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.b);
        DestroyBlendTreeConstant(m_Tree, m_Heap);
        DestroyBlendTreeOutput(m_Output, m_Heap);
        DestroyBlendTreeWorkspace(m_Workspace, m_Heap);
        DestroyValueArray(m_Values, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
        Tree(3);
        Direct(Node(0, kBlendNodeDirect, {1, 2}), {Id("a"), Id("b")}, c.normalize);
        Leaf(1, 0);
        Leaf(2, 1);
        Parameters({{"a", c.a}, {"b", c.b}});
        Evaluate();
        const std::vector<BlendTreeLeaf> leaves = Leaves();
        // Stops the test before leaves[0] is read from an empty vector.
        ASSERT_FALSE(leaves.empty());
        EXPECT_NEAR(c.expectedA, leaves[0].m_Weight, 1e-6);
        // In the negative case b has no entry in the output, so a missing second leaf reads as
        // weight 0.
        EXPECT_NEAR(c.expectedB, leaves.size() > 1 ? leaves[1].m_Weight : 0.0F, 1e-6);
    }
    // Ties the quotient used in the table to a written-out number.
    EXPECT_NEAR(0.571F, 0.8F / 1.4F, 1e-3);
}

TEST_F(BlendTrees, TheDurationFollowsTheLeavesScalesAndWeights)
{
    Clips({2.0F, 4.0F});
    // One leaf of a 2 s clip played at half its duration.
    Tree(1);
    BlendTreeNodeConstant& only = Leaf(0, 0, 0.5F);
    only.m_LeafMirror = true;
    only.m_LeafCycleOffset = 0.25F;
    // The root is itself the leaf, so no parameters are needed.
    Evaluate();
    std::vector<BlendTreeLeaf> leaves = Leaves();
    ASSERT_EQ(1u, leaves.size());
    // 2 s times the scale 0.5 is 1 s, and fitting the 2 s clip into it takes speed 2.
    EXPECT_EQ(1.0F, m_Output->m_Duration);
    EXPECT_EQ(2.0F, leaves[0].m_Speed);
    EXPECT_TRUE(leaves[0].m_Mirror);
    EXPECT_EQ(0.25F, leaves[0].m_CycleOffset);

    // Leaf weights totalling 0.5 double the duration; none at all give 1. Leaf numbers count
    // the leaves without weight too.
    DestroyBlendTreeConstant(m_Tree, m_Heap);
    DestroyBlendTreeOutput(m_Output, m_Heap);
    DestroyBlendTreeWorkspace(m_Workspace, m_Heap);
    Tree(3);
    Direct(Node(0, kBlendNodeDirect, {1, 2}), {Id("a"), Id("b")}, false);
    Leaf(1, 0);
    Leaf(2, 1);
    Parameters({{"a", 0.0F}, {"b", 0.5F}});
    Evaluate();
    leaves = Leaves();
    ASSERT_EQ(1u, leaves.size());
    EXPECT_EQ(1u, leaves[0].m_ClipIndex);
    EXPECT_EQ(1u, leaves[0].m_LeafNumber);
    // The weighted length is 0.5 * 4 = 2, and dividing by the weight sum 0.5 gives 4.
    EXPECT_FLOAT_EQ(4.0F, m_Output->m_Duration);
    // Changing the values in place is enough for the next evaluation. Both slots become 0, so it
    // does not matter which parameter owns which.
    m_Values->m_FloatValues.Get()[1] = 0.0F;
    m_Values->m_FloatValues.Get()[0] = 0.0F;
    Evaluate();
    EXPECT_TRUE(Leaves().empty());
    EXPECT_EQ(1.0F, m_Output->m_Duration);
}

TEST_F(BlendTrees, DamagedTreesGiveFewerWeightsAndNoReadsOutsideTheirArrays)
{
    Tree(3);
    // The tree has three nodes, so child 7 does not exist, while the counts of children and
    // thresholds still agree.
    BlendTreeNodeConstant& root = Node(0, kBlendNode1D, {1, 7});
    Thresholds(root, {0.0F, 1.0F});
    Leaf(1, 0);
    Leaf(2, 99);
    Parameters({{"x", 0.5F}});
    Evaluate();
    // The child index past the tree is ignored; leaf 2 never gets weight.
    std::vector<BlendTreeLeaf> leaves = Leaves();
    ASSERT_EQ(1u, leaves.size());
    // The lost child's half is not handed to the other one: x = 0.5 gives each 0.5, and leaf 1
    // keeps just that.
    EXPECT_EQ(0.5F, leaves[0].m_Weight);
    // A threshold count that does not match the children gives no weights at all.
    root.m_Data1D.Get()->m_ThresholdCount = 3;
    Evaluate();
    EXPECT_TRUE(Leaves().empty());
    EXPECT_EQ(1.0F, m_Output->m_Duration);
    // Missing parameters leave the node without weights.
    root.m_Data1D.Get()->m_ThresholdCount = 2;
    root.m_ParameterXID = Id("missing");
    Evaluate();
    EXPECT_TRUE(Leaves().empty());
}
} // namespace BlendTreeTests

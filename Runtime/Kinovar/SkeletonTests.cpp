/*
 * Exercises skeleton lookups, pose creation and copying, and the conversions between local and
 * global space for transforms, rotations and matrices. Most tests build a skeleton from a list of
 * parent indices, fill a local pose with distinct transforms and compare two routes to the same
 * result. Where both routes must do identical arithmetic, the comparison is bit for bit or has a
 * tolerance of 0; round trips get a small one. Malformed parent lists are included, where some
 * calls pass simply by returning.
 */
#include "Runtime/Kinovar/Skeleton.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// An allocator that refuses after a number of successful blocks.
class CountingAllocator : public memory::Allocator
{
public:
    // The allowance is used up over the allocator's whole life: with 1, the first request is
    // served and later ones get null.
    explicit CountingAllocator(int allowed) : m_Heap(kMemAnimation), m_Allowed(allowed) {}
    void* Allocate(UInt32 size, UInt32 align) override
    {
        if (m_Allowed-- <= 0)
            return nullptr;
        ++m_Live;
        return m_Heap.Allocate(size, align);
    }
    void Deallocate(void* pointer) override
    {
        --m_Live;
        m_Heap.Deallocate(pointer);
    }
    // Blocks handed out and not yet returned; a creation that fails halfway must bring this back
    // to 0.
    int m_Live = 0;

private:
    memory::KinovarAllocator m_Heap;
    int m_Allowed;
};

// A chain 0 <- 1 <- 2 <- 3 with a side branch 1 <- 4, every node moved, turned and scaled.
void FillChainPose(SkeletonPose& pose)
{
    // The values depend on the index, so a mix-up of nodes shows. Node 0 gets t.x = 0.5 and s.x =
    // 1.1, node 3 gets t.x = 2 and s.x = 1.4. Parents are not set here; they come from the
    // skeleton used with the pose.
    for (UInt32 i = 0; i < pose.m_XformCount; ++i)
    {
        const float f = float(i + 1);
        pose.m_XformArray[i] = xform{F4(0.5F * f, -0.25F, 1.0F, 0.0F), Normalize(F4(0.1F * f, -0.2F, 0.3F / f, 0.9F)),
                                     F4(1.0F + 0.1F * f, 1, 0.8F, 1)};
    }
}
} // namespace

TEST(SkeletonPose, CreateCopyAndDestroy)
{
    SkeletonBuilder five({-1, 0, 1, 2, 1});
    SkeletonBuilder three({-1, 0, 1});
    // A skeleton without nodes still yields a pose, but one whose transform array is null.
    SkeletonBuilder none({});
    memory::KinovarAllocator heap(kMemAnimation);
    PosePtr big = MakePose(five.Get(), heap);
    PosePtr small = MakePose(three.Get(), heap);
    PosePtr empty = MakePose(none.Get(), heap);
    ASSERT_TRUE(big && small && empty);
    EXPECT_TRUE(empty->m_XformArray.IsNull());
    ASSERT_EQ(5u, big->m_XformCount);
    ExpectNear4(F4(0, 0, 0, 1), big->m_XformArray[4].q, 0.0F);
    ExpectNear4(F4(1, 1, 1, 1), big->m_XformArray[4].s, 0.0F);
    // The transform array must start on a 16-byte boundary.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(big->m_XformArray.Get()) % 16);

    FillChainPose(*big);
    // The smaller count bounds the copy: five transforms into a pose of three must stop after node
    // 2.
    SkeletonPoseCopy(*big, *small);
    ExpectNear4(big->m_XformArray[2].t, small->m_XformArray[2].t, 0.0F);
    // The other direction copies three and leaves the rest alone.
    PosePtr big2 = MakePose(five.Get(), heap);
    SkeletonPoseCopy(*small, *big2);
    ExpectNear4(big->m_XformArray[2].q, big2->m_XformArray[2].q, 0.0F);
    // Node 3 still has the zero translation of a fresh pose, so the copy stopped at the source's
    // count.
    ExpectNear4(F4(0, 0, 0, 0), big2->m_XformArray[3].t, 0.0F);
    // The source array is null here; the call passes by returning without reading it.
    SkeletonPoseCopy(*empty, *big2);

    // Indexed: -1 and entries beyond the destination are skipped.
    const SInt32 index[] = {2, -1, 0, 7, 1};
    // Entry i names the destination of source node i: 0 goes to 2, 2 goes to 0 and 4 goes to 1.
    // Source 1 is skipped for its -1 and source 3 because 7 lies beyond the three destination
    // nodes.
    PosePtr scattered = MakePose(three.Get(), heap);
    SkeletonPoseCopyIndexed(*big, *scattered, 5, index);
    ExpectNear4(big->m_XformArray[0].t, scattered->m_XformArray[2].t, 0.0F);
    ExpectNear4(big->m_XformArray[2].t, scattered->m_XformArray[0].t, 0.0F);
    ExpectNear4(big->m_XformArray[4].t, scattered->m_XformArray[1].t, 0.0F);

    SkeletonMatrixPose* matrices = CreateSkeletonMatrixPose(three.Get(), heap);
    ASSERT_NE(nullptr, matrices);
    for (UInt32 i = 0; i < 3; ++i)
    {
        const float4x4& m = matrices->m_MatrixArray[i];
        // The fourth components are 0 in a fresh matrix, the translation column's included, where
        // a full 4x4 matrix would hold 1.
        EXPECT_EQ(0.0F, m.c0.w + m.c1.w + m.c2.w + m.c3.w);
        ExpectNear4(F4(1, 0, 0, 0), m.c0, 0.0F);
        ExpectNear4(F4(0, 0, 0, 0), m.c3, 0.0F);
    }
    SkeletonPoseToMatrixPoseIndexed(*big, *matrices, 5, index);
    // Index entry 4 is 1, so source node 4 is expected in matrix 1.
    const float4x4 expected = XformToMatrix(big->m_XformArray[4]);
    ExpectNear4(expected.c1, matrices->m_MatrixArray[1].c1, 0.0F);
    // Matrix poses are held by raw pointer in these tests and must be destroyed by hand with the
    // heap they came from; PosePtr does this for the transform poses.
    DestroySkeletonMatrixPose(matrices, heap);
    // Destroying null must be accepted for both kinds of pose.
    DestroySkeletonMatrixPose(nullptr, heap);
    DestroySkeletonPose(nullptr, heap);
}

TEST(SkeletonPose, CreationWithoutMemoryGivesNullAndLeaksNothing)
{
    SkeletonBuilder three({-1, 0, 1});
    // With 0 the first block is refused. With 1 the transform pose gets its first block and is
    // refused a further one, so it has to hand the first back before returning null.
    for (int allowed : {0, 1})
    {
        CountingAllocator allocator(allowed);
        EXPECT_EQ(nullptr, CreateSkeletonPose(three.Get(), allocator));
        EXPECT_EQ(nullptr, CreateSkeletonMatrixPose(three.Get(), allocator));
        EXPECT_EQ(0, allocator.m_Live);
    }
}

TEST(Skeleton, FindNodeAndIndexArrays)
{
    // Ids repeat on purpose: source nodes 1 and 3 share id 8, and so do target nodes 1 and 3.
    SkeletonBuilder from({-1, 0, 1, 2});
    from.SetID(0, 7).SetID(1, 8).SetID(2, 9).SetID(3, 8);
    SkeletonBuilder to({-1, 0, 0, 2, 3});
    to.SetID(0, 9).SetID(1, 8).SetID(2, 5).SetID(3, 8).SetID(4, 6);
    EXPECT_EQ(1, SkeletonFindNode(to.Get(), 8)); // the lower of two
    EXPECT_EQ(-1, SkeletonFindNode(to.Get(), 7));

    // One entry per source node. Id 7 has no target and gives -1, both nodes of id 8 give target
    // 1, the lower match, and id 9 gives target 0.
    SInt32 index[4];
    SkeletonBuildIndexArray(index, from.Get(), to.Get());
    EXPECT_EQ((std::vector<SInt32>{-1, 1, 0, 1}), std::vector<SInt32>(index, index + 4));
    // One entry per target node, so its length is the target's count of 5. Targets that no source
    // node maps to hold -1.
    SInt32 reverse[5];
    SkeletonBuildReverseIndexArray(reverse, index, from.Get(), to.Get());
    // Node 1 of the target is the image of source nodes 1 and 3: the higher wins.
    EXPECT_EQ((std::vector<SInt32>{2, 3, -1, -1, -1}), std::vector<SInt32>(reverse, reverse + 5));
}

TEST(SkeletonPoseSpace, LocalToGlobalAndBackThroughTheChains)
{
    // Nodes 0 to 3 form a chain and node 4 branches off node 1, so two chain calls are needed to
    // cover the skeleton.
    SkeletonBuilder builder({-1, 0, 1, 2, 1});
    const Skeleton& skeleton = builder.Get();
    memory::KinovarAllocator heap(kMemAnimation);
    PosePtr local = MakePose(skeleton, heap);
    PosePtr global = MakePose(skeleton, heap);
    PosePtr chainGlobal = MakePose(skeleton, heap);
    PosePtr back = MakePose(skeleton, heap);
    FillChainPose(*local);

    SkeletonPoseComputeGlobal(skeleton, *local, *global);
    // The chain from a leaf to the root gives the same globals.
    SkeletonPoseComputeGlobalChain(skeleton, *local, *chainGlobal, 3, 0);
    // Converts node 4 alone and relies on the global of its parent 1, which the call before has
    // written. In the reverse order it would be composed with the identity transform of a fresh
    // pose.
    SkeletonPoseComputeGlobalChain(skeleton, *local, *chainGlobal, 4, 4);
    for (UInt32 i = 0; i < 5; ++i)
    {
        ExpectNear4(global->m_XformArray[i].t, chainGlobal->m_XformArray[i].t, 1e-6F);
        ExpectNear4(global->m_XformArray[i].q, chainGlobal->m_XformArray[i].q, 1e-6F);
    }
    SkeletonPoseComputeLocalChain(skeleton, *global, *back, 3, 0);
    // The source pose is separate and stays global, so here the order of the two calls does not
    // matter.
    SkeletonPoseComputeLocalChain(skeleton, *global, *back, 4, 4);
    for (UInt32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear4(local->m_XformArray[i].t, back->m_XformArray[i].t, 1e-5F);
        ExpectNear4(local->m_XformArray[i].q, back->m_XformArray[i].q, 1e-6F);
        ExpectNear4(local->m_XformArray[i].s, back->m_XformArray[i].s, 1e-6F);
    }

    // In place gives the same bits as into a separate pose, both directions.
    PosePtr inPlace = MakePose(skeleton, heap);
    SkeletonPoseCopy(*local, *inPlace);
    SkeletonPoseComputeGlobalChain(skeleton, *inPlace, *inPlace, 3, 0);
    // Node 1 is already global from the call before, as the branch needs; node 4 itself is still
    // local.
    SkeletonPoseComputeGlobalChain(skeleton, *inPlace, *inPlace, 4, 4);
    EXPECT_EQ(0, std::memcmp(global->m_XformArray.Get(), inPlace->m_XformArray.Get(), 5 * sizeof(xform)));
    // The branch first: its parent must still hold its global value.
    SkeletonPoseComputeLocalChain(skeleton, *inPlace, *inPlace, 4, 4);
    // Converting the main chain overwrites node 1 with its local transform, so it has to come
    // after the branch that reads it.
    SkeletonPoseComputeLocalChain(skeleton, *inPlace, *inPlace, 3, 0);
    EXPECT_EQ(0, std::memcmp(back->m_XformArray.Get(), inPlace->m_XformArray.Get(), 5 * sizeof(xform)));

    // A top that is no ancestor converts every ancestor up to the root.
    PosePtr climbed = MakePose(skeleton, heap);
    // Node 4 is not above node 3, so the climb meets no stop and goes on to the root.
    SkeletonPoseComputeGlobalChain(skeleton, *local, *climbed, 3, 4);
    ExpectNear4(global->m_XformArray[0].t, climbed->m_XformArray[0].t, 0.0F);
    ExpectNear4(global->m_XformArray[3].t, climbed->m_XformArray[3].t, 1e-6F);
}

TEST(SkeletonPoseSpace, RotationChainsTouchOnlyRotations)
{
    SkeletonBuilder builder({-1, 0, 1});
    const Skeleton& skeleton = builder.Get();
    memory::KinovarAllocator heap(kMemAnimation);
    PosePtr local = MakePose(skeleton, heap);
    PosePtr global = MakePose(skeleton, heap);
    PosePtr rotations = MakePose(skeleton, heap);
    FillChainPose(*local);
    // A marker that neither a fresh pose nor the local pose contains, so a write to the
    // translation would show.
    for (UInt32 i = 0; i < 3; ++i)
        rotations->m_XformArray[i].t = F4(9, 9, 9, 9);
    SkeletonPoseComputeGlobal(skeleton, *local, *global);
    SkeletonPoseComputeGlobalRotationChain(skeleton, *local, *rotations, 2, 0);
    for (UInt32 i = 0; i < 3; ++i)
    {
        ExpectNear4(global->m_XformArray[i].q, rotations->m_XformArray[i].q, 1e-6F);
        ExpectNear4(F4(9, 9, 9, 9), rotations->m_XformArray[i].t, 0.0F);
        // The local scales differ from 1, so a scale of exactly 1 shows that the rotation chain
        // left it alone.
        ExpectNear4(F4(1, 1, 1, 1), rotations->m_XformArray[i].s, 0.0F);
    }
    // The destination still holds global rotations from the step above, and these must be replaced
    // by local ones.
    SkeletonPoseComputeLocalRotationChain(skeleton, *global, *rotations, 2, 0);
    for (UInt32 i = 0; i < 3; ++i)
    {
        ExpectNear4(local->m_XformArray[i].q, rotations->m_XformArray[i].q, 1e-6F);
        ExpectNear4(F4(9, 9, 9, 9), rotations->m_XformArray[i].t, 0.0F);
    }
}

TEST(SkeletonPoseSpace, MatrixPosesAndASingularParent)
{
    SkeletonBuilder builder({-1, 0, 1});
    const Skeleton& skeleton = builder.Get();
    memory::KinovarAllocator heap(kMemAnimation);
    PosePtr local = MakePose(skeleton, heap);
    PosePtr global = MakePose(skeleton, heap);
    FillChainPose(*local);
    // Unequal scales under a rotation would produce shear, which a matrix keeps and a transform of
    // translation, rotation and scale cannot express.
    for (UInt32 i = 0; i < 3; ++i)
        local->m_XformArray[i].s = F4(1.5F, 1.5F, 1.5F, 1); // uniform: matrices and transforms agree
    SkeletonPoseComputeGlobal(skeleton, *local, *global);
    SkeletonMatrixPose* localM = CreateSkeletonMatrixPose(skeleton, heap);
    SkeletonMatrixPose* globalM = CreateSkeletonMatrixPose(skeleton, heap);
    SkeletonPoseToMatrixPose(*local, *localM);
    SkeletonMatrixPoseComputeGlobal(skeleton, *localM, *globalM);
    const float4x4 expected = XformToMatrix(global->m_XformArray[2]);
    ExpectNear4(expected.c0, globalM->m_MatrixArray[2].c0, 1e-5F);
    ExpectNear4(expected.c3, globalM->m_MatrixArray[2].c3, 1e-5F);

    SkeletonMatrixPose* chain = CreateSkeletonMatrixPose(skeleton, heap);
    // The tolerance of 0 below asks the chain for the same arithmetic as the conversion of the
    // whole pose.
    SkeletonMatrixPoseComputeGlobalChain(skeleton, *localM, *chain, 2, 0);
    ExpectNear4(globalM->m_MatrixArray[2].c2, chain->m_MatrixArray[2].c2, 0.0F);
    // The source is the global matrix pose; the chain pose is reused as destination and its old
    // contents are overwritten.
    SkeletonMatrixPoseComputeLocalChain(skeleton, *globalM, *chain, 2, 0);
    ExpectNear4(localM->m_MatrixArray[2].c1, chain->m_MatrixArray[2].c1, 1e-5F);

    // A parent of determinant 1e-7: the child keeps its global axes, less the parent's translation.
    globalM->m_MatrixArray[1].c0 = F4(1e-7F, 0, 0, 0);
    globalM->m_MatrixArray[1].c1 = F4(0, 1, 0, 0);
    globalM->m_MatrixArray[1].c2 = F4(0, 0, 1, 0);
    // Converts node 2 alone against the flattened parent 1. Inverting that parent would multiply
    // its first axis by 1e7, so the result is expected without an inverse.
    SkeletonMatrixPoseComputeLocalChain(skeleton, *globalM, *chain, 2, 2);
    const float4x4& g = globalM->m_MatrixArray[2];
    const float4x4& l = chain->m_MatrixArray[2];
    ExpectNear4(g.c0, l.c0, 0.0F);
    ExpectNear4(g.c1, l.c1, 0.0F);
    const float4 shifted = g.c3 - globalM->m_MatrixArray[1].c3;
    EXPECT_EQ(shifted.x, l.c3.x);
    EXPECT_EQ(shifted.y, l.c3.y);
    EXPECT_EQ(shifted.z, l.c3.z);
    DestroySkeletonMatrixPose(localM, heap);
    DestroySkeletonMatrixPose(globalM, heap);
    DestroySkeletonMatrixPose(chain, heap);
}

TEST(SkeletonPoseSpace, ParentsOutsideTheSkeletonReadNothingOutside)
{
    // Nodes 1 and 2 claim each other as parents, node 3 a parent beyond the skeleton.
    SkeletonBuilder builder({-1, 2, 1, 40});
    const Skeleton& skeleton = builder.Get();
    memory::KinovarAllocator heap(kMemAnimation);
    PosePtr local = MakePose(skeleton, heap);
    PosePtr global = MakePose(skeleton, heap);
    FillChainPose(*local);
    SkeletonPoseComputeGlobal(skeleton, *local, *global);
    // Parent 40 does not exist in a skeleton of four, so node 3 counts as a root and its global
    // equals its local.
    ExpectNear4(local->m_XformArray[3].t, global->m_XformArray[3].t, 0.0F);
    // Climbing from node 1 alternates between 1 and 2 and cannot meet the top 0, so the call has
    // to end by some other bound. This and the calls below have no expectation beyond returning.
    SkeletonPoseComputeGlobalChain(skeleton, *local, *global, 1, 0);
    SkeletonPoseComputeGlobalChain(skeleton, *local, *global, 3, 0);
    SkeletonPoseComputeLocalChain(skeleton, *global, *local, 1, 0);
    // Node 9 itself is outside the skeleton.
    SkeletonPoseComputeGlobalChain(skeleton, *local, *global, 9, 0);
}

TEST(SkeletonPoseSpace, TheWholePoseHasTheBitsOfANodeByNodeWalkInIndexOrder)
{
    // The whole pose is composed depth by depth where it can be. Each case is checked against a walk
    // in index order over the same starting globals, bit for bit, the nodes the walk reads before
    // it writes them included.
    std::vector<SInt32> limbs(60);
    // Nodes 20 and 40 hang off node 10 and start two limbs; the other nodes follow their
    // predecessor, as 21 follows 20.
    for (SInt32 i = 0; i < 60; ++i)
        limbs[size_t(i)] = i == 0 ? -1 : (i == 20 || i == 40 ? 10 : i - 1);
    std::vector<SInt32> deep(300); // beyond the depth-ordered size: index order throughout
    // Multiples of 3 hang off node i / 2, the others off the node before: 9 has parent 4, 10 has
    // parent 9.
    for (SInt32 i = 0; i < 300; ++i)
        deep[size_t(i)] = i == 0 ? -1 : (i % 3 == 0 ? i / 2 : i - 1);
    const struct
    {
        const char* name;
        std::vector<SInt32> parents;
    } cases[] = {
        {"a spine with two limbs from its middle", limbs},
        {"branches interleaved in index order", {-1, 0, 0, 1, 2, 3, 4, 1, 7, 2}},
        {"parents outside the skeleton start over", {-1, 0, -1, 2, 70, 4, 1, -5}},
        {"a second root first", {7, 0, 1, 2}},
        {"a parent after its child", {-1, 0, 3, 1, 2}},
        {"a node its own parent", {-1, 0, 2, 2}},
        {"a parent after its child, read before it is copied", {-1, 2, -1, 1}},
        {"a single node", {-1}},
        {"three hundred nodes", deep},
    };
    memory::KinovarAllocator heap(kMemAnimation);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkeletonBuilder builder(c.parents);
        const Skeleton& skeleton = builder.Get();
        PosePtr local = MakePose(skeleton, heap);
        PosePtr global = MakePose(skeleton, heap);
        PosePtr walked = MakePose(skeleton, heap);
        FillChainPose(*local);
        const UInt32 count = skeleton.m_NodeCount;
        // Both poses start from the same distinct globals. A node read before it is written then
        // contributes a recognisable value, and a difference in order shows in the bits.
        for (UInt32 i = 0; i < count; ++i)
        {
            const float f = float(i);
            global->m_XformArray[i] = walked->m_XformArray[i] =
                xform{F4(f, 2, 3, 0), Normalize(F4(0.3F, 0.1F * f, -0.4F, 0.8F)), F4(2, 2, 2, 1)};
        }
        // The reference walk. Node 0 is copied whatever its parent, and a parent outside the
        // skeleton makes a node a root. With parents {-1, 2, -1, 1}, node 1 is composed with the
        // starting global of node 2, because node 2 has not been written yet. A node that is its
        // own parent likewise uses its starting value.
        const auto walk = [&](xform* w, const xform* l) {
            w[0] = l[0];
            for (UInt32 i = 1; i < count; ++i)
            {
                const SInt32 parent = skeleton.m_NodeArray[i].m_ParentIndex;
                w[i] = parent < 0 || UInt32(parent) >= count ? l[i] : Compose(w[parent], l[i]);
            }
        };
        SkeletonPoseComputeGlobal(skeleton, *local, *global);
        walk(walked->m_XformArray.Get(), local->m_XformArray.Get());
        EXPECT_EQ(0, std::memcmp(walked->m_XformArray.Get(), global->m_XformArray.Get(), count * sizeof(xform)));
        // In place: each node's local transform is still there when its turn comes.
        SkeletonPoseCopy(*local, *global);
        // Source and destination are the same pose, so a parent with a higher index is read while
        // it still holds its local transform.
        SkeletonPoseComputeGlobal(skeleton, *global, *global);
        SkeletonPoseCopy(*local, *walked);
        // The walk may run in place because l[i] is read before w[i] is assigned.
        walk(walked->m_XformArray.Get(), walked->m_XformArray.Get());
        EXPECT_EQ(0, std::memcmp(walked->m_XformArray.Get(), global->m_XformArray.Get(), count * sizeof(xform)));
    }
}

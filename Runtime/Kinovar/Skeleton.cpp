/*
 * Creates and frees poses, matches the nodes of two skeletons by id, and converts poses between
 * local and global space. The conversions are written once as templates over the pose type; the
 * public functions pass in the copy and combine steps for transforms, matrices or rotations alone.
 * Global conversions need a parent's result before its child's, while local ones read the parent's
 * global before it can be overwritten. The conversions bound their indices by the skeleton and
 * both poses, so a pose shorter than the skeleton is converted only as far as it reaches.
 */
#include "Runtime/Kinovar/Skeleton.h"

#include <algorithm>
#include <new>

namespace kinovar
{
using namespace math;

namespace
{
// Allocates the header first and the elements second, as two blocks. Null means that one of them
// failed; a skeleton without nodes gives a valid pose with count 0 and no array.
template<typename Pose, typename Element>
Pose* CreatePoseOf(UInt32 count, const Element& identity, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(Pose), alignof(Pose));
    if (header == nullptr)
        return nullptr;
    Pose* pose = new (header) Pose();
    if (count == 0)
        return pose;
    Element* array = static_cast<Element*>(allocator.Allocate(UInt32(sizeof(Element) * count), 16));
    if (array == nullptr)
    {
        // The header is already allocated here and nobody else knows it, so it has to go back
        // before reporting the failure.
        allocator.Deallocate(header);
        return nullptr;
    }
    std::fill(array, array + count, identity);
    // The count is set only once the array exists and is filled, so a nonzero count means there
    // are elements to read.
    pose->m_XformCount = count;
    pose->m_XformArray = array;
    return pose;
}

// The matrix pose shares the pose's shape; these let the helpers treat both alike.
UInt32 Count(const SkeletonPose& pose)
{
    return pose.m_XformCount;
}
UInt32 Count(const SkeletonMatrixPose& pose)
{
    return pose.m_MatrixCount;
}
// The result is writable even for a const pose, as const covers the header and not the elements.
// The helpers must write through the destination's pointer only.
xform* Elements(const SkeletonPose& pose)
{
    return pose.m_XformArray.Get();
}
float4x4* Elements(const SkeletonMatrixPose& pose)
{
    return pose.m_MatrixArray.Get();
}

// Expects a valid node, which callers check with InRange first.
SInt32 ParentOf(const Skeleton& skeleton, SInt32 node)
{
    const SInt32 parent = skeleton.m_NodeArray[size_t(node)].m_ParentIndex;
    // A parent outside the skeleton counts as none, so nothing is read outside the pose.
    return parent >= 0 && UInt32(parent) < skeleton.m_NodeCount ? parent : -1;
}

// Valid for the skeleton and both poses.
template<typename SourcePose, typename DestinationPose>
bool InRange(const Skeleton& skeleton, const SourcePose& source, const DestinationPose& destination, SInt32 node)
{
    // A pose may hold fewer entries than the skeleton has nodes: with 10 nodes and a destination
    // of 5 entries, node 5 is refused.
    return node >= 0 && UInt32(node) < skeleton.m_NodeCount && UInt32(node) < Count(source) &&
           UInt32(node) < Count(destination);
}

// Climbs from node to top by recursion and composes on the way back down. With parents 3 -> 2 -> 1
// -> 0, node 3 and top 2, it writes global 2 from the global 1 it finds, then global 3 from global
// 2; nodes 1 and 0 are not touched. If top is not met, the climb ends at a root, which is copied.
template<typename Pose, typename Copy, typename Combine>
void GlobalChain(const Skeleton& skeleton, const Pose& local, Pose& global, SInt32 node, SInt32 top, UInt32 depth,
                 Copy copy, Combine combine)
{
    if (!InRange(skeleton, local, global, node))
        return;
    const SInt32 parent = ParentOf(skeleton, node);
    auto* source = Elements(local);
    auto* destination = Elements(global);
    // A parent at or after its child would make the climb endless; it ends there as a root.
    if (parent < 0 || depth >= skeleton.m_NodeCount || !InRange(skeleton, local, global, parent))
    {
        copy(destination[node], source[node]);
        return;
    }
    // The parent must be finished before the line below reads it. Node's own source entry is still
    // untouched then, so local and global may be the same pose.
    if (node != top)
        GlobalChain(skeleton, local, global, parent, top, depth + 1, copy, combine);
    combine(destination[node], destination[parent], source[node]);
}

// Walks upwards in a loop, writing a node before moving to its parent. In place this order is
// essential: the parent's entry must still be global when its child is made relative to it.
template<typename Pose, typename Copy, typename Combine>
void LocalChain(const Skeleton& skeleton, const Pose& global, Pose& local, SInt32 node, SInt32 top, Copy copy,
                Combine combine)
{
    auto* source = Elements(global);
    auto* destination = Elements(local);
    // A chain without a loop visits at most m_NodeCount nodes, so the step limit only cuts parents
    // that form a cycle.
    for (UInt32 step = 0; step <= skeleton.m_NodeCount && InRange(skeleton, global, local, node); ++step)
    {
        const SInt32 parent = ParentOf(skeleton, node);
        if (parent < 0 || !InRange(skeleton, global, local, parent))
        {
            copy(destination[node], source[node]);
            return;
        }
        combine(destination[node], source[parent], source[node]);
        // Tested after the combine, so top itself is converted too, relative to its own parent.
        if (node == top)
            return;
        node = parent;
    }
}

void CopyXform(xform& destination, const xform& source)
{
    destination = source;
}
// Writes only the rotation; the destination keeps the rest of its transform.
void CopyRotation(xform& destination, const xform& source)
{
    destination.q = source.q;
}
void CopyMatrix(float4x4& destination, const float4x4& source)
{
    destination = source;
}

// Skeletons up to this many nodes are composed in the order of their depth.
const UInt32 kDepthOrderedNodes = 256;

// The nodes 1 .. count-1 by depth, each depth's in index order: the nodes of one depth do not
// depend on each other. Depth 0 holds the nodes whose parent is outside the skeleton (they copy their
// local transform), is the node itself or comes after it. Depth 0 comes first, so the last two read
// their parent's global as it was before the walk, as in index order.
void OrderByDepth(const SkeletonNode* nodes, UInt32 count, UInt16* order)
{
    // Fixed size, so the caller must not pass more than kDepthOrderedNodes nodes.
    UInt16 depth[kDepthOrderedNodes];
    // A counting sort: start[d + 1] first counts the nodes of depth d, and the running sum then
    // turns start[d] into the first slot of depth d. The extra entry holds the count of the
    // greatest possible depth.
    UInt16 start[kDepthOrderedNodes + 1] = {};
    depth[0] = 0;
    UInt32 deepest = 0;
    for (UInt32 i = 1; i < count; ++i)
    {
        const SInt32 parent = nodes[i].m_ParentIndex;
        // Only a parent with a lower index already has its depth at this point.
        depth[i] = parent >= 0 && UInt32(parent) < i ? UInt16(depth[parent] + 1) : 0;
        deepest = std::max<UInt32>(deepest, depth[i]);
        ++start[depth[i] + 1];
    }
    for (UInt32 d = 1; d <= deepest; ++d)
        start[d] = UInt16(start[d] + start[d - 1]);
    // Going up by index keeps index order within a depth. Parents {-1, 0, 1, 0, 3} give nodes 1 to
    // 4 the depths 1, 2, 1, 2 and the order 1, 3, 2, 4.
    for (UInt32 i = 1; i < count; ++i)
        order[start[depth[i]]++] = UInt16(i);
}

template<typename Pose, typename Compose>
void WholeGlobal(const Skeleton& skeleton, const Pose& local, Pose& global, Compose compose)
{
    // Entries past the smallest of the three counts stay as they are, and a parent past it counts
    // as none.
    const UInt32 count = std::min({skeleton.m_NodeCount, Count(local), Count(global)});
    if (count == 0)
        return;
    auto* source = Elements(local);
    auto* destination = Elements(global);
    const SkeletonNode* nodes = skeleton.m_NodeArray.Get();
    const auto composeNode = [&](UInt32 i) {
        const SInt32 parent = nodes[i].m_ParentIndex;
        if (parent < 0 || UInt32(parent) >= count)
            destination[i] = source[i];
        else
            destination[i] = compose(destination[parent], source[i]);
    };
    // Node 0 is copied whatever parent it names, and OrderByDepth leaves it out of the order.
    destination[0] = source[0];
    // Each composition waits for its parent's. Taken depth by depth, a skeleton's branches (a spine
    // and its limbs) are composed side by side, and the processor runs one node's maths while the
    // next one's waits, instead of walking each branch to its end before the next one starts.
    if (count <= kDepthOrderedNodes)
    {
        UInt16 order[kDepthOrderedNodes];
        OrderByDepth(nodes, count, order);
        // The order has count - 1 entries, as node 0 is done.
        for (UInt32 k = 0; k + 1 < count; ++k)
            composeNode(order[k]);
        return;
    }
    // Larger skeletons do not fit the fixed tables and go in index order, which is enough because
    // parents are stored before their children.
    for (UInt32 i = 1; i < count; ++i)
        composeNode(i);
}
} // namespace

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return CreatePoseOf<SkeletonPose>(skeleton.m_NodeCount, IdentityXform(), allocator);
}

// Follows the same steps as CreatePoseOf, written out because that template fills m_XformCount and
// m_XformArray, which the matrix pose does not have.
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(SkeletonMatrixPose), alignof(SkeletonMatrixPose));
    if (header == nullptr)
        return nullptr;
    SkeletonMatrixPose* pose = new (header) SkeletonMatrixPose();
    const UInt32 count = skeleton.m_NodeCount;
    if (count == 0)
        return pose;
    float4x4* array = static_cast<float4x4*>(allocator.Allocate(UInt32(sizeof(float4x4) * count), 16));
    if (array == nullptr)
    {
        allocator.Deallocate(header);
        return nullptr;
    }
    std::fill(array, array + count, IdentityMatrix());
    pose->m_MatrixCount = count;
    pose->m_MatrixArray = array;
    return pose;
}

// Takes the allocator that created the pose. Null is accepted.
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // The array goes first, since its pointer lives in the header. It is null for a pose without
    // nodes.
    if (!pose->m_XformArray.IsNull())
        allocator.Deallocate(pose->m_XformArray.Get());
    allocator.Deallocate(pose);
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->m_MatrixArray.IsNull())
        allocator.Deallocate(pose->m_MatrixArray.Get());
    allocator.Deallocate(pose);
}

// Copies the entries both poses have; further destination entries keep their values.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    const UInt32 count = std::min(source.m_XformCount, destination.m_XformCount);
    std::copy(source.m_XformArray.Get(), source.m_XformArray.Get() + count, destination.m_XformArray.Get());
}

void SkeletonPoseCopyIndexed(const SkeletonPose& source, SkeletonPose& destination, UInt32 count,
                             const SInt32* indexArray)
{
    // indexArray must hold at least this reduced number of entries. If two of them name the same
    // target, the later one stays.
    count = std::min(count, source.m_XformCount);
    for (UInt32 i = 0; i < count; ++i)
    {
        const SInt32 target = indexArray[i];
        if (target >= 0 && UInt32(target) < destination.m_XformCount)
            destination.m_XformArray[size_t(target)] = source.m_XformArray[i];
    }
}

// Converts entry by entry without looking at parents, so a local pose gives local matrices and a
// global pose global ones.
void SkeletonPoseToMatrixPose(const SkeletonPose& source, SkeletonMatrixPose& destination)
{
    const UInt32 count = std::min(source.m_XformCount, destination.m_MatrixCount);
    for (UInt32 i = 0; i < count; ++i)
        destination.m_MatrixArray[i] = XformToMatrix(source.m_XformArray[i]);
}

void SkeletonPoseToMatrixPoseIndexed(const SkeletonPose& source, SkeletonMatrixPose& destination, UInt32 count,
                                     const SInt32* indexArray)
{
    count = std::min(count, source.m_XformCount);
    for (UInt32 i = 0; i < count; ++i)
    {
        const SInt32 target = indexArray[i];
        if (target >= 0 && UInt32(target) < destination.m_MatrixCount)
            destination.m_MatrixArray[size_t(target)] = XformToMatrix(source.m_XformArray[i]);
    }
}

SInt32 SkeletonFindNode(const Skeleton& skeleton, UInt32 id)
{
    // A skeleton without an id array finds nothing and gives -1.
    const UInt32* ids = skeleton.m_IDArray.Get();
    for (UInt32 i = 0; ids != nullptr && i < skeleton.m_NodeCount; ++i)
        if (ids[i] == id)
            return SInt32(i);
    return -1;
}

// Searches toSkeleton once per node, so the cost grows with the product of both node counts; the
// result is worth keeping for repeated use with SkeletonPoseCopyIndexed. out needs room for
// fromSkeleton's node count.
void SkeletonBuildIndexArray(SInt32* out, const Skeleton& fromSkeleton, const Skeleton& toSkeleton)
{
    for (UInt32 i = 0; i < fromSkeleton.m_NodeCount; ++i)
        out[i] = SkeletonFindNode(toSkeleton, fromSkeleton.m_IDArray[i]);
}

void SkeletonBuildReverseIndexArray(SInt32* out, const SInt32* indexArray, const Skeleton& fromSkeleton,
                                    const Skeleton& toSkeleton)
{
    // Nodes that no index names must read -1, so the fill comes first. With indexArray {1, -1, 1}
    // and three target nodes, out ends as {-1, 2, -1}.
    std::fill(out, out + toSkeleton.m_NodeCount, -1);
    for (UInt32 i = 0; i < fromSkeleton.m_NodeCount; ++i)
    {
        const SInt32 target = indexArray[i];
        if (target >= 0 && UInt32(target) < toSkeleton.m_NodeCount)
            out[target] = SInt32(i);
    }
}

// The parent's global stands on the left and the child's local on the right, and the matrix
// version keeps the same order.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose)
{
    WholeGlobal(skeleton, localPose, globalPose, [](const xform& p, const xform& l) { return Compose(p, l); });
}

void SkeletonMatrixPoseComputeGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& localPose,
                                     SkeletonMatrixPose& globalPose)
{
    WholeGlobal(skeleton, localPose, globalPose, [](const float4x4& p, const float4x4& l) { return MatrixMul(p, l); });
}

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose,
                                    SInt32 node, SInt32 top)
{
    GlobalChain(skeleton, localPose, globalPose, node, top, 0, CopyXform,
                [](xform& g, const xform& p, const xform& l) { g = Compose(p, l); });
}

void SkeletonMatrixPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonMatrixPose& localPose,
                                          SkeletonMatrixPose& globalPose, SInt32 node, SInt32 top)
{
    GlobalChain(skeleton, localPose, globalPose, node, top, 0, CopyMatrix,
                [](float4x4& g, const float4x4& p, const float4x4& l) { g = MatrixMul(p, l); });
}

// Updates only the rotations in globalPose; its positions do not follow the new rotations. The
// product is normalized at every node so that rounding errors do not build up along the chain.
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& localPose,
                                            SkeletonPose& globalPose, SInt32 node, SInt32 top)
{
    GlobalChain(skeleton, localPose, globalPose, node, top, 0, CopyRotation,
                [](xform& g, const xform& p, const xform& l) { g.q = Normalize(QuatMul(p.q, l.q)); });
}

// Inverts the global chain step by step: Relative gives the local transform that takes the
// parent's global to the node's.
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose,
                                   SInt32 node, SInt32 top)
{
    LocalChain(skeleton, globalPose, localPose, node, top, CopyXform,
               [](xform& l, const xform& p, const xform& g) { l = Relative(p, g); });
}

void SkeletonMatrixPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonMatrixPose& globalPose,
                                         SkeletonMatrixPose& localPose, SInt32 node, SInt32 top)
{
    LocalChain(skeleton, globalPose, localPose, node, top, CopyMatrix,
               [](float4x4& l, const float4x4& p, const float4x4& g) { l = MatrixRelative(p, g); });
}

// From global = parent * local follows local = inverse(parent) * global, and for unit quaternions
// the conjugate is the inverse. Positions in localPose stay as they were.
void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& globalPose,
                                           SkeletonPose& localPose, SInt32 node, SInt32 top)
{
    LocalChain(skeleton, globalPose, localPose, node, top, CopyRotation,
               [](xform& l, const xform& p, const xform& g) { l.q = Normalize(QuatMul(QuatConj(p.q), g.q)); });
}
} // namespace kinovar

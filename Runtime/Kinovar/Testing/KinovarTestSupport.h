/*
 * Builds skeletons and poses for tests and compares vectors component by component. A
 * SkeletonBuilder collects nodes, ids and axes in its own vectors, and Get points a Skeleton at
 * them. MakePose allocates a pose to fit a skeleton and ties it to its allocator, which must
 * therefore outlive the pose.
 */
#pragma once
// Test-side builders of evaluation-core blocks and comparisons of their values.

#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/KinovarMath.h"
#include "Runtime/Kinovar/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kinovar
{
namespace test
{
inline void ExpectNear4(float4 expected, float4 actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// The angle is in radians and the axis must have unit length, since it is not normalised here. An
// angle of pi about y gives about (0, 1, 0, 0).
inline float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5F);
    return float4{x * s, y * s, z * s, std::cos(angle * 0.5F)};
}

// A skeleton over arrays the builder owns; keep the builder where it is once Skeleton() was read.
class SkeletonBuilder
{
public:
    // parents[i] is node i's parent (-1 for none); ids default to 100 + i.
    explicit SkeletonBuilder(std::vector<SInt32> parents)
    {
        for (size_t i = 0; i < parents.size(); ++i)
        {
            SkeletonNode node;
            node.m_ParentIndex = parents[i];
            m_Nodes.push_back(node);
            m_IDs.push_back(UInt32(100 + i));
        }
    }
    SkeletonBuilder& SetID(size_t node, UInt32 id)
    {
        m_IDs[node] = id;
        return *this;
    }
    SkeletonBuilder& SetAxes(size_t node, const SkeletonAxes& axes)
    {
        // The index is read before the push, so it names the entry appended next.
        m_Nodes[node].m_AxesIndex = SInt32(m_Axes.size());
        m_Axes.push_back(axes);
        return *this;
    }
    // Pointers and counts are set again on each call because adding axes may reallocate the
    // vector. Call it again after SetAxes.
    const Skeleton& Get()
    {
        m_Skeleton.m_NodeCount = UInt32(m_Nodes.size());
        m_Skeleton.m_NodeArray = m_Nodes.empty() ? nullptr : m_Nodes.data();
        m_Skeleton.m_IDArray = m_IDs.empty() ? nullptr : m_IDs.data();
        m_Skeleton.m_AxesCount = UInt32(m_Axes.size());
        m_Skeleton.m_AxesArray = m_Axes.empty() ? nullptr : m_Axes.data();
        return m_Skeleton;
    }

private:
    std::vector<SkeletonNode> m_Nodes;
    std::vector<UInt32> m_IDs;
    std::vector<SkeletonAxes> m_Axes;
    Skeleton m_Skeleton;
};

// Identity frame, limits of +-1 per axis, positive signs.
inline SkeletonAxes PlainAxes(SInt32 type)
{
    SkeletonAxes axes{};
    axes.m_PreRotation = float4{0, 0, 0, 1};
    axes.m_PostRotation = float4{0, 0, 0, 1};
    axes.m_Sign = float4{1, 1, 1, 1};
    axes.m_LimitMin = float4{-1, -1, -1, -1};
    axes.m_LimitMax = float4{1, 1, 1, 1};
    axes.m_AxesType = type;
    return axes;
}

// Carries the allocator so that the pose returns to where it came from. A unique_ptr skips its
// deleter when empty, so an empty PosePtr may hold a null allocator.
struct PoseDeleter
{
    memory::Allocator* allocator;
    void operator()(SkeletonPose* pose) const { DestroySkeletonPose(pose, *allocator); }
};
using PosePtr = std::unique_ptr<SkeletonPose, PoseDeleter>;
inline PosePtr MakePose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return PosePtr(CreateSkeletonPose(skeleton, allocator), PoseDeleter{&allocator});
}
} // namespace test
} // namespace kinovar

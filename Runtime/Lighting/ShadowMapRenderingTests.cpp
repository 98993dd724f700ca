// A scheduled shadow map handed to the device: the job is done before any way out, and the map's
// filtering follows its format and the light.
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Lighting/ShadowMapRendering.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ShadowMapRenderingTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

std::atomic<int> s_CommandCalls{0};
void CountCommand(GfxDeviceAsyncCommandArg*)
{
    ++s_CommandCalls;
}

// Stands for the shadow-map job: still writing into the header when the main thread arrives.
struct SlowJob
{
    ShadowMapJobHeader* header = nullptr;
    std::atomic<bool> done{false};
};
void WriteLate(void* userData, UInt32)
{
    SlowJob& job = *static_cast<SlowJob*>(userData);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.header->height = 32;
    job.done = true;
}

TEST(ShadowMapRendering, MapThatCannotBeMadeWaitsForTheJobFirst)
{
    CreateJobSystem();
    const bool ownPool = GetTempBufferPool() == nullptr;
    if (ownPool)
        CreateTempBufferPool();
    // A cube of unequal sides: the pool refuses it, so the map fails and the header is dropped.
    ShadowMapJobHeader* header = ORVEX_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
    header->cube = true;
    header->width = 64;
    header->height = 16;
    header->format = 14;
    SlowJob job;
    job.header = header;
    ScheduleJob(header->jobFence, &WriteLate, &job);
    s_CommandCalls = 0;

    EXPECT_EQ(nullptr, RenderShadowMap(*header, ShadowMapFilterInputs(), &CountCommand));
    EXPECT_TRUE(job.done);
    EXPECT_EQ(0, s_CommandCalls.load());
    EXPECT_EQ(nullptr, header->shadowMap);
    ThreadSharedObject::Release(header, kMemTempJobAlloc);

    if (ownPool)
        DestroyTempBufferPool();
    DestroyJobSystem();
}

TEST(ShadowMapRendering, FilteringFollowsTheFormatAndTheLight)
{
    struct Case
    {
        int format;
        int shadowType;
        ShadowMapFilterInputs inputs;
        int mode;
    };
    const Case cases[] = {
        {3, 1, {true, false, false}, 1},  // read through screen-space shadows
        {3, 1, {false, false, false}, 0}, // hard shadows read directly
        {3, 2, {false, false, false}, 1}, // soft shadows
        {3, 2, {true, false, true}, 0},   // the device never filters
        {3, 1, {false, true, true}, 1},   // the device always filters
        {1, 2, {true, true, false}, 0},   // a depth map is never filtered
        {14, 2, {true, true, false}, 0},  // nor a cube's colour map
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, ShadowMapFilterMode(c.format, c.shadowType, c.inputs)) << c.format << " " << c.shadowType;
}
} // namespace ShadowMapRenderingTests

namespace ShadowMapRenderingTests
{
TEST(ShadowMapRendering, CasterKeysSortByMaterialStateThenDepth)
{
    // Depth straight from z: clip z / w = z for an identity matrix.
    const Matrix4x4f& clip = Matrix4x4f::identity;
    ShadowCasterSortKey keys[] = {
        MakeShadowCasterSortKey(clip, Vector3f(0, 0, 0.9F), 0, 7, false, 0, 0),
        MakeShadowCasterSortKey(clip, Vector3f(0, 0, 0.1F), 0, 7, false, 1, 0),
        MakeShadowCasterSortKey(clip, Vector3f(0, 0, 0.5F), 0, 3, false, 2, 0),
        MakeShadowCasterSortKey(clip, Vector3f(0, 0, 0.2F), 0, 3, true, 3, 0),   // two-sided after all one-sided
        MakeShadowCasterSortKey(clip, Vector3f(0, 0, -4.0F), 2, 7, false, 4, 1), // clamped to 0, group 2
        MakeShadowCasterSortKey(clip, Vector3f(0, 0, 8.0F), 0, 0xFFFFFFFFU, false, 5, 0),
    };
    EXPECT_EQ(16383U, keys[5].depthAndGroup);         // clamped to 1
    EXPECT_EQ(0x7FFFFFFFU, keys[5].stateAndTwoSided); // the hash's bit 31 is the two-sided flag's
    EXPECT_EQ(2U << 16, keys[4].depthAndGroup);
    SortShadowCasterKeys(keys, 6);
    std::vector<int> order;
    for (const ShadowCasterSortKey& key : keys)
        order.push_back(key.drawIndex);
    EXPECT_EQ((std::vector<int>{2, 1, 0, 4, 5, 3}), order);
}
} // namespace ShadowMapRenderingTests

namespace ShadowMapRenderingTests
{
class CasterKeySortTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            CreateJobSystem();
    }
    void TearDown() override
    {
        if (GetParam())
            DestroyJobSystem();
    }
};

TEST_P(CasterKeySortTest, SortsLikeTheReferenceAtEverySize)
{
    // Few states and many equal depths, as real casters have; sizes cover insertion sort, the heap
    // sort of a spent budget and ranges handed to jobs.
    for (int count : {0, 1, 17, 31, 32, 100, 700, 20000})
    {
        std::vector<ShadowCasterSortKey> keys(static_cast<size_t>(count));
        UInt32 seed = 12345U + UInt32(count);
        for (int i = 0; i < count; ++i)
        {
            seed = seed * 1664525U + 1013904223U;
            keys[size_t(i)].stateAndTwoSided = (seed >> 8) % 13U | ((seed & 1U) << 31);
            keys[size_t(i)].depthAndGroup = (seed >> 16) % 300U;
            keys[size_t(i)].drawIndex = i;
        }
        std::vector<ShadowCasterSortKey> expected = keys;
        std::sort(expected.begin(), expected.end(), [](const ShadowCasterSortKey& a, const ShadowCasterSortKey& b) {
            return a.stateAndTwoSided != b.stateAndTwoSided ? a.stateAndTwoSided < b.stateAndTwoSided
                                                            : a.depthAndGroup < b.depthAndGroup;
        });
        SortShadowCasterKeys(keys.data(), count);
        for (int i = 0; i < count; ++i)
        {
            ASSERT_EQ(expected[size_t(i)].stateAndTwoSided, keys[size_t(i)].stateAndTwoSided) << count << " " << i;
            ASSERT_EQ(expected[size_t(i)].depthAndGroup, keys[size_t(i)].depthAndGroup) << count << " " << i;
        }
        // Every draw is still there once.
        std::vector<bool> seen(size_t(count), false);
        for (const ShadowCasterSortKey& key : keys)
            seen[size_t(key.drawIndex)] = true;
        EXPECT_EQ(size_t(count), size_t(std::count(seen.begin(), seen.end(), true))) << count;
    }
}

INSTANTIATE_TEST_SUITE_P(OnTheCallingThreadAndOnWorkers, CasterKeySortTest, ::testing::Bool());
} // namespace ShadowMapRenderingTests

// A light's shadow map handed to the device.
#include "Runtime/Lighting/ShadowMapRendering.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

// Waits for a light's shadow-map job, hands its map to the device, and orders the casters drawn
// into that map. RenderShadowMap takes a pooled texture, stores it in the header and queues the
// command with that header. MakeShadowCasterSortKey packs state, sort group and depth into two
// words, so SortShadowCasterKeys orders casters with plain integer compares. The sort runs on the
// calling thread and hands ranges to at most four jobs; they share a SortData on that thread's
// stack, so it returns only after they finish.
int ShadowMapFilterMode(int format, int shadowType, const ShadowMapFilterInputs& inputs)
{
    if (format != kRTFormatShadowMap)
        return 0;
    // Tested before the never flag, so always wins when both are set.
    if (inputs.alwaysFilterShadowMaps)
        return 1;
    return (inputs.useScreenSpaceShadows || shadowType > 1) && !inputs.neverFilterShadowMaps ? 1 : 0;
}

RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, const ShadowMapFilterInputs& filter,
                               GfxAsyncCommandFunc* command)
{
    // First of all: every return below may end with the header released while the job would still
    // write into it.
    if (!header.jobFence.IsEmpty())
    {
        SyncFence(header.jobFence);
        header.jobFence.Clear();
    }
    TempBufferPool* pool = GetTempBufferPool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* map = pool->GetTempBuffer(header.width, header.height, 1, header.format,
                                             header.cube ? UInt32(kTempBufferCube) : 0U, kTempBufferSRGBNever, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    map->SetFilterMode(ShadowMapFilterMode(header.format, header.shadowType, filter));
    if (!map->IsCreated() && !map->Create())
    {
        // The texture came from the pool even though creating it failed, so it goes back here; the
        // caller gets null and has nothing to release.
        pool->ReleaseTempBuffer(map);
        return nullptr;
    }
    // Stored before the command is queued, since the command receives only the header and finds
    // its target there. The failure returns above leave this field untouched.
    header.shadowMap = map;
    GfxDevice* device = GetGfxDevice();
    // Without a device or a command nothing is queued, yet the map is still returned.
    if (device != nullptr && command != nullptr)
        device->ExecuteAsync(command, &header, header.jobFence);
    return map;
}

ShadowCasterSortKey MakeShadowCasterSortKey(const Matrix4x4f& shadowWorldToClip, const Vector3f& center, int sortGroup,
                                            UInt32 stateHash, bool twoSided, int drawIndex, int passIndex)
{
    const Vector4f clip = shadowWorldToClip.MultiplyPoint4(center);
    // A zero w would divide by zero, so such a centre gets depth 0.
    float depth = clip.w != 0.0F ? clip.z / clip.w : 0.0F;
    depth = std::clamp(depth, 0.0F, 1.0F);
    ShadowCasterSortKey key;
    // The group sits above the depth, so within one state casters order by group before depth.
    // Group 2 at depth 0.5 gives 0x20000 | 8191 = 0x21FFF. Only the low 16 bits of the group
    // survive the shift.
    key.depthAndGroup = UInt32(int(depth * 16383.0F)) | (UInt32(sortGroup) << 16);
    // The hash gives up its top bit to the flag, so two-sided casters sort after all single-sided
    // ones.
    key.stateAndTwoSided = (stateHash & 0x7FFFFFFFU) | (twoSided ? 0x80000000U : 0U);
    key.drawIndex = drawIndex;
    key.passIndex = passIndex;
    return key;
}

namespace ShadowMapRenderingDetail
{
// Draw and pass indices are not compared: keys equal in both words may end up in any order.
inline bool KeyLess(const ShadowCasterSortKey& a, const ShadowCasterSortKey& b)
{
    if (a.stateAndTwoSided != b.stateAndTwoSided)
        return a.stateAndTwoSided < b.stateAndTwoSided;
    return a.depthAndGroup < b.depthAndGroup;
}

// A slot is taken at most once per sort and never handed back, which caps the jobs at four.
const int kSortJobSlots = 4;
const int kInsertionSortMax = 31;

struct SortData;
struct SortSlot
{
    SortData* data = nullptr;
    int first = 0;
    int last = 0;
    int budget = 0;
    JobFence fence;
    // Set once the slot's job is scheduled and its fence written.
    std::atomic<bool> scheduled{false};
};

struct SortData
{
    ShadowCasterSortKey* keys = nullptr;
    std::atomic<int> nextSlot{0};
    SortSlot slots[kSortJobSlots];
};

const ShadowCasterSortKey& Median(const ShadowCasterSortKey& a, const ShadowCasterSortKey& b,
                                  const ShadowCasterSortKey& c)
{
    if (KeyLess(a, b))
        return KeyLess(b, c) ? b : (KeyLess(a, c) ? c : a);
    return KeyLess(a, c) ? a : (KeyLess(b, c) ? c : b);
}

void SortRange(SortData& data, int first, int last, int budget);

void SortSlotJob(void* userData, UInt32)
{
    SortSlot& slot = *static_cast<SortSlot*>(userData);
    SortRange(*slot.data, slot.first, slot.last, slot.budget);
}

// Introsort of [first, last): partitions around a median of three (of three medians above 64
// keys) while the budget lasts, handing sides of 32 keys or more to free job slots, heap-sorts
// when the budget is spent, and insertion-sorts short ranges.
void SortRange(SortData& data, int first, int last, int budget)
{
    ShadowCasterSortKey* keys = data.keys;
    while (last - first > kInsertionSortMax)
    {
        if (budget <= 0)
        {
            std::make_heap(keys + first, keys + last, KeyLess);
            std::sort_heap(keys + first, keys + last, KeyLess);
            return;
        }
        const int count = last - first;
        const int mid = first + count / 2;
        // A copy, because the swaps below may move the key it was chosen from.
        ShadowCasterSortKey pivot;
        if (count > 64)
        {
            // For 80 keys from 0 the step is 10, and the samples are 0, 10, 20, then 30, 40, 50,
            // then 59, 69, 79.
            const int step = count / 8;
            pivot = Median(Median(keys[first], keys[first + step], keys[first + 2 * step]),
                           Median(keys[mid - step], keys[mid], keys[mid + step]),
                           Median(keys[last - 1 - 2 * step], keys[last - 1 - step], keys[last - 1]));
        }
        else
            pivot = Median(keys[first], keys[mid], keys[last - 1]);
        // Hoare partition: [first, split) <= pivot <= [split, last), both sides non-empty.
        int i = first - 1;
        int j = last;
        for (;;)
        {
            // Neither scan checks bounds: the median guarantees a key that stops each first scan,
            // and swapped keys stop the later ones. Both also stop on keys equal to the pivot, so
            // long runs of equal keys still split near the middle.
            do
                ++i;
            while (KeyLess(keys[i], pivot));
            do
                --j;
            while (KeyLess(pivot, keys[j]));
            if (i >= j)
                break;
            std::swap(keys[i], keys[j]);
        }
        const int split = j + 1;
        // Integer division shrinks the budget 4, 3, 1, 0, so at most three partitions nest before
        // a long range is heap-sorted.
        budget = budget / 4 + budget / 2;
        if (split - first >= kInsertionSortMax + 1 && GetJobQueue() != nullptr)
        {
            // The counter keeps rising past the last slot; a caller that draws 4 or more sorts the
            // side itself.
            const int slotIndex = data.nextSlot.fetch_add(1);
            if (slotIndex < kSortJobSlots)
            {
                SortSlot& slot = data.slots[slotIndex];
                slot.data = &data;
                slot.first = first;
                slot.last = split;
                slot.budget = budget;
                ScheduleJob(slot.fence, &SortSlotJob, &slot);
                // Release pairs with the acquire in SortShadowCasterKeys, so a thread that sees
                // the flag also sees the fence written by ScheduleJob.
                slot.scheduled.store(true, std::memory_order_release);
                // The job now owns the left side; this thread goes on with the right, so the two
                // never touch the same keys.
                first = split;
                continue;
            }
        }
        SortRange(data, first, split, budget);
        first = split;
    }
    for (int i = first + 1; i < last; ++i)
    {
        const ShadowCasterSortKey key = keys[i];
        int j = i - 1;
        while (j >= first && KeyLess(key, keys[j]))
        {
            keys[j + 1] = keys[j];
            --j;
        }
        keys[j + 1] = key;
    }
}
} // namespace ShadowMapRenderingDetail

void SortShadowCasterKeys(ShadowCasterSortKey* keys, int count)
{
    using namespace ShadowMapRenderingDetail;
    if (count < 2)
        return;
    SortData data;
    data.keys = keys;
    // 1000 keys give 9 - 5 = 4; 100 keys give 1, a single partition; 32 to 63 keys give 0 and go
    // straight to the heap sort.
    const int budget = std::clamp(int(std::floor(std::log2(double(count)))) - 5, 0, 4);
    SortRange(data, 0, count, budget);
    // A slot is taken by the calling thread or by the job of a lower slot: waiting in slot order
    // finds every taken slot scheduled.
    for (int k = 0; k < kSortJobSlots; ++k)
    {
        // Read again on each pass, because a job just waited for may have taken further slots. The
        // minimum discards counts beyond the last slot.
        if (k >= std::min(data.nextSlot.load(), kSortJobSlots))
            break;
        SortSlot& slot = data.slots[k];
        while (!slot.scheduled.load(std::memory_order_acquire))
            std::this_thread::yield();
        SyncFence(slot.fence);
    }
}

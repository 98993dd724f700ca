/*
 * Evaluates a clip's streamed, dense and constant curves at a given time, for the whole clip or
 * for one curve. Streamed curves go through ClipMemory: AdvanceCache moves the read position up to
 * the time and leaves the current cubic segment of each curve in the cache, which EvaluateSegment
 * then evaluates. Dense and constant curves need no cache and are read straight from the clip.
 * SampleClip and SampleClipCurve advance the same cache, so one ClipMemory belongs to one playback
 * and must have been created for the clip it is used with.
 */
#include "Runtime/Kinovar/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kinovar
{
namespace
{
// A frame starts with its time and its key count.
const UInt32 kFrameHeaderWords = 2;
// A key is a curve index followed by four coefficients.
const UInt32 kKeyWords = 5;

float WordAsFloat(UInt32 word)
{
    float f;
    std::memcpy(&f, &word, sizeof(f));
    return f;
}

UInt32 StreamWords(const Clip& clip)
{
    // Null data counts as an empty stream whatever the stored size says, so the reader never
    // enters its loop.
    return clip.m_StreamedClip.data.IsNull() ? 0 : clip.m_StreamedClip.dataSize;
}

UInt32 ConstantCount(const Clip& clip)
{
    return clip.m_ConstantClip.data.IsNull() ? 0 : clip.m_ConstantClip.dataSize;
}

// Dense frames the sample array really holds (0 when there are none to interpolate between).
SInt32 DenseFrames(const DenseClip& dense)
{
    if (dense.m_FrameCount < 1 || dense.m_CurveCount == 0 || dense.m_SampleArray.IsNull())
        return 0;
    // Division drops an incomplete last row: 5 samples for 2 curves hold 2 frames.
    const UInt32 stored = dense.m_SampleArraySize / dense.m_CurveCount;
    return SInt32(std::min<UInt32>(UInt32(dense.m_FrameCount), stored));
}

void AdvanceCache(const Clip& clip, ClipMemory& memory, float x)
{
    if (x == memory.m_CachedTime)
        return;
    // The cache keeps one segment per curve and no history, so going back in time means reading
    // the stream again from its first frame.
    if (x < memory.m_CachedTime)
    {
        memory.m_CachedTime = -std::numeric_limits<float>::infinity();
        memory.m_ReadOffset = 0;
    }
    const UInt32* words = clip.m_StreamedClip.data.Get();
    const UInt32 size = StreamWords(clip);
    UInt32 at = memory.m_ReadOffset / sizeof(UInt32);
    // A frame applies when its time <= x; a frame cut short by the end of the data ends the stream.
    while (at <= size && size - at >= kFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(words[at]);
        const UInt32 keys = words[at + 1];
        // The negated comparison also stops at a NaN frame time. The key count is compared by
        // division, so a huge count cannot overflow a product: with 10 words and a frame at word
        // 7, (10 - 7 - 2) / 5 is 0 and any key is too many. The frame is then left unread.
        if (!(frameTime <= x) || keys > (size - at - kFrameHeaderWords) / kKeyWords)
            break;
        const UInt32* key = words + at + kFrameHeaderWords;
        for (UInt32 k = 0; k < keys; ++k, key += kKeyWords)
        {
            // A key for a curve outside the cache is dropped, but the loop header still steps over
            // its words, so the following keys stay aligned.
            if (key[0] >= memory.m_StreamedCount)
                continue;
            SegmentCache& segment = memory.m_Cache[key[0]];
            segment.m_Time = frameTime;
            for (int c = 0; c < 4; ++c)
                segment.m_Coefficients[c] = WordAsFloat(key[1 + c]);
        }
        at += kFrameHeaderWords + keys * kKeyWords;
    }
    // The offset rests on the first frame not yet applied, where the next call with a later time
    // resumes.
    memory.m_ReadOffset = at * UInt32(sizeof(UInt32));
    memory.m_CachedTime = x;
}

float EvaluateSegment(const SegmentCache& segment, float x)
{
    // The cubic runs on the time since the segment began. Coefficients 0, 0, 1, 1 from time 0 give
    // 2.5 at 1.5; a zeroed segment gives 0.
    const float t = x - segment.m_Time;
    const float* c = segment.m_Coefficients;
    return ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
}

// The two dense frames around a time and the fraction between them.
struct DenseSpan
{
    const float* from;
    const float* to;
    float fraction;
};

DenseSpan DenseSpanAt(const DenseClip& dense, SInt32 frames, float x)
{
    // Time in frames from the beginning: at 2 frames per second from time 1, time 1.25 becomes
    // 0.5.
    float u = (x - dense.m_BeginTime) * dense.m_SampleRate;
    // Far-off and undefined times hold the nearest end.
    if (std::isnan(u))
        u = 0.0F;
    // The bound keeps the conversion to SInt64 defined, for infinite times too.
    u = std::clamp(u, -1e9F, 1e9F);
    // Truncation goes toward zero, so just before the beginning the fraction is negative and
    // extrapolates: u = -0.5 gives frames 0 and 1 with fraction -0.5.
    const float whole = std::trunc(u);
    const SInt64 i = SInt64(whole);
    const SInt64 last = frames - 1;
    const SInt64 frame0 = std::clamp<SInt64>(i, 0, last);
    // Once both frames clamp to the same row the fraction no longer matters. With 3 frames, u = 16
    // gives 2 and 2; u = -1.5 gives 0 and 0.
    const SInt64 frame1 = std::min<SInt64>(std::max<SInt64>(i + 1, 0), last);
    const float* samples = dense.m_SampleArray.Get();
    return DenseSpan{samples + size_t(frame0) * dense.m_CurveCount, samples + size_t(frame1) * dense.m_CurveCount,
                     u - whole};
}

float SampleDense(const DenseClip& dense, SInt32 frames, UInt32 curve, float x)
{
    const DenseSpan span = DenseSpanAt(dense, frames, x);
    const float p = span.from[curve];
    const float q = span.to[curve];
    return p + span.fraction * (q - p);
}
} // namespace

UInt32 ClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + ConstantCount(clip);
}

UInt64 ClipSampleCount(const Clip& clip)
{
    return UInt64(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + ConstantCount(clip);
}

ClipMemory* CreateClipMemory(const Clip& clip, UInt32 totalCurveCount, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(ClipMemory), alignof(ClipMemory));
    if (header == nullptr)
        return nullptr;
    // No constructor runs here, so each field has to be assigned by hand.
    ClipMemory* memory = static_cast<ClipMemory*>(header);
    const UInt32 streamed = clip.m_StreamedClip.curveCount;
    memory->m_Cache = nullptr;
    memory->m_StreamedCount = 0;
    memory->m_CachedTime = -std::numeric_limits<float>::infinity();
    memory->m_ReadOffset = 0;
    const UInt32 others = streamed + clip.m_DenseClip.m_CurveCount;
    // Constants get what the caller's total leaves after the other curves, capped by what is
    // stored: a total of 6 with 2 streamed and 3 dense leaves 1. The comparison keeps the
    // subtraction from wrapping.
    memory->m_ConstantCount = std::min(totalCurveCount > others ? totalCurveCount - others : 0, ConstantCount(clip));
    // The allocator takes a 32-bit size, so the product is checked in 64 bits before it is
    // narrowed.
    if (UInt64(streamed) * sizeof(SegmentCache) > 0xFFFFFFFFu)
    {
        allocator.Deallocate(header);
        return nullptr;
    }
    if (streamed != 0)
    {
        void* cache = allocator.Allocate(UInt32(sizeof(SegmentCache) * streamed), alignof(SegmentCache));
        if (cache == nullptr)
        {
            allocator.Deallocate(header);
            return nullptr;
        }
        // Zeroed segments make a curve evaluate to 0 until its first key has been read.
        std::memset(cache, 0, sizeof(SegmentCache) * streamed);
        memory->m_Cache = static_cast<SegmentCache*>(cache);
        memory->m_StreamedCount = streamed;
    }
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The cache goes first, because its pointer lives in the header freed after it.
    if (memory->m_Cache != nullptr)
        allocator.Deallocate(memory->m_Cache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(ClipOutput), alignof(ClipOutput));
    if (header == nullptr)
        return nullptr;
    ClipOutput* output = static_cast<ClipOutput*>(header);
    output->m_Values = nullptr;
    output->m_Count = 0;
    const UInt64 total = ClipSampleCount(clip);
    // The allocator measures in 32 bits: a count beyond it is no clip this process can hold.
    if (total * sizeof(float) > 0xFFFFFFFFu)
    {
        allocator.Deallocate(header);
        return nullptr;
    }
    const UInt32 count = UInt32(total);
    if (count != 0)
    {
        void* values = allocator.Allocate(UInt32(sizeof(float) * count), alignof(float));
        if (values == nullptr)
        {
            allocator.Deallocate(header);
            return nullptr;
        }
        // SampleClip leaves some slots unwritten, such as dense curves without frames; those keep
        // this zero.
        std::memset(values, 0, sizeof(float) * count);
        output->m_Values = static_cast<float*>(values);
        output->m_Count = count;
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

void SampleClip(const Clip& clip, ClipMemory& memory, float time, ClipOutput& output)
{
    UInt32 at = 0;
    const UInt32 streamed = std::min(memory.m_StreamedCount, clip.m_StreamedClip.curveCount);
    if (clip.m_StreamedClip.curveCount > 0)
    {
        AdvanceCache(clip, memory, time);
        for (UInt32 i = 0; i < streamed && at < output.m_Count; ++i)
            output.m_Values[at++] = EvaluateSegment(memory.m_Cache[i], time);
        // Moves to the end of the streamed slots even when the cache covers fewer curves, so that
        // dense values keep their curve numbers.
        at = std::min(clip.m_StreamedClip.curveCount, output.m_Count);
    }
    const DenseClip& dense = clip.m_DenseClip;
    const SInt32 frames = DenseFrames(dense);
    if (frames > 0)
    {
        // One span for every curve: the frames' rows are read side by side.
        const DenseSpan span = DenseSpanAt(dense, frames, time);
        const UInt32 count = at < output.m_Count ? std::min(dense.m_CurveCount, output.m_Count - at) : 0;
        float* out = output.m_Values + at;
        for (UInt32 i = 0; i < count; ++i)
            out[i] = span.from[i] + span.fraction * (span.to[i] - span.from[i]);
    }
    // The dense slots are passed over even when nothing was sampled: two dense curves without
    // frames and a constant 3 give 0, 0, 3.
    at = std::min(at + dense.m_CurveCount, output.m_Count);
    const float* constants = clip.m_ConstantClip.data.Get();
    for (UInt32 i = 0; i < memory.m_ConstantCount && i < ConstantCount(clip) && at < output.m_Count; ++i)
        output.m_Values[at++] = constants[i];
}

float SampleClipCurve(const Clip& clip, ClipMemory& memory, UInt32 curveIndex, float time)
{
    const UInt32 streamed = clip.m_StreamedClip.curveCount;
    if (curveIndex < streamed)
    {
        AdvanceCache(clip, memory, time);
        // A time earlier than the last one used with this memory rewinds the stream, so jumping
        // back and forth costs a full read each time.
        return curveIndex < memory.m_StreamedCount ? EvaluateSegment(memory.m_Cache[curveIndex], time) : 0.0F;
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (curveIndex - streamed < dense.m_CurveCount)
    {
        const SInt32 frames = DenseFrames(dense);
        return frames > 0 ? SampleDense(dense, frames, curveIndex - streamed, time) : 0.0F;
    }
    // Cannot wrap: the two tests above have already ruled out indices below the streamed and dense
    // counts.
    const UInt32 constant = curveIndex - streamed - dense.m_CurveCount;
    return constant < ConstantCount(clip) ? clip.m_ConstantClip.data[constant] : 0.0F;
}
} // namespace kinovar

#pragma once
// A stored clip's curve data read from bytes into a clip block, and the sampling run the clip fuzz
// target and the tests give every input. Layout, little-endian:
//   u32 stream word count, u32 streamed curve count, the stream words;
//   s32 dense frame count, u32 dense curve count, f32 sample rate, f32 begin time,
//   u32 sample count, the samples; u32 constant count, the constants;
//   then up to 8 f32 times to sample at.
// Every count is checked against the bytes left before anything is allocated.

#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Kinovar/ClipSampling.h"
#include "Runtime/Kinovar/KinovarAllocator.h"

#include <vector>

namespace kinovar
{
namespace test
{
// Curves a clip may claim beyond its data (streamed curves need no words of their own).
const UInt32 kMaxClipCurves = 1u << 16;
const UInt32 kMaxSampleTimes = 8;

class ClipBlob
{
public:
    ClipBlob() : m_Clip() {}
    ClipBlob(const ClipBlob&) = delete;
    ClipBlob& operator=(const ClipBlob&) = delete;

    // Null when the bytes are a clip, else what is wrong with them.
    const char* Read(const UInt8* data, size_t size)
    {
        BoundedByteReader reader(data, size, ByteOrder::kLittleEndian);
        const UInt32 words = reader.ReadU32();
        const UInt32 streamedCurves = reader.ReadU32();
        if (reader.Failed() || words > reader.Remaining() / 4)
            return "The key stream is longer than the data.";
        if (streamedCurves > kMaxClipCurves)
            return "The clip claims too many streamed curves.";
        m_Stream.resize(words);
        for (UInt32& word : m_Stream)
            word = reader.ReadU32();
        const SInt32 frames = reader.ReadS32();
        const UInt32 denseCurves = reader.ReadU32();
        const float rate = reader.ReadF32();
        const float begin = reader.ReadF32();
        const UInt32 samples = reader.ReadU32();
        if (reader.Failed() || samples > reader.Remaining() / 4)
            return "The dense samples are longer than the data.";
        if (denseCurves > kMaxClipCurves)
            return "The clip claims too many dense curves.";
        m_Samples.resize(samples);
        for (float& sample : m_Samples)
            sample = reader.ReadF32();
        const UInt32 constants = reader.ReadU32();
        if (reader.Failed() || constants > reader.Remaining() / 4)
            return "The constants are longer than the data.";
        m_Constants.resize(constants);
        for (float& constant : m_Constants)
            constant = reader.ReadF32();
        while (m_Times.size() < kMaxSampleTimes && reader.Remaining() >= 4)
            m_Times.push_back(reader.ReadF32());
        if (reader.Failed())
            return "The clip is cut short.";

        m_Clip.m_StreamedClip.dataSize = words;
        m_Clip.m_StreamedClip.data = m_Stream.empty() ? nullptr : m_Stream.data();
        m_Clip.m_StreamedClip.curveCount = streamedCurves;
        m_Clip.m_DenseClip.m_FrameCount = frames;
        m_Clip.m_DenseClip.m_CurveCount = denseCurves;
        m_Clip.m_DenseClip.m_SampleRate = rate;
        m_Clip.m_DenseClip.m_BeginTime = begin;
        m_Clip.m_DenseClip.m_SampleArraySize = samples;
        m_Clip.m_DenseClip.m_SampleArray = m_Samples.empty() ? nullptr : m_Samples.data();
        m_Clip.m_ConstantClip.dataSize = constants;
        m_Clip.m_ConstantClip.data = m_Constants.empty() ? nullptr : m_Constants.data();
        return nullptr;
    }

    const Clip& Get() const { return m_Clip; }
    const std::vector<float>& Times() const { return m_Times; }

private:
    std::vector<UInt32> m_Stream;
    std::vector<float> m_Samples;
    std::vector<float> m_Constants;
    std::vector<float> m_Times;
    Clip m_Clip;
};

// Samples the clip whole and curve by curve at its times, forward, back and again; returns the
// reading error or null. A checksum of the values keeps the work observable.
inline const char* RunKinovarClipFuzzInput(const UInt8* data, size_t size, float* checksum = nullptr)
{
    ClipBlob blob;
    if (const char* error = blob.Read(data, size))
        return error;
    memory::KinovarAllocator heap(kMemAnimation);
    const Clip& clip = blob.Get();
    ClipMemory* memory = CreateClipMemory(clip, ClipCurveCount(clip), heap);
    ClipOutput* output = CreateClipOutput(clip, heap);
    float sum = 0.0F;
    if (memory != nullptr && output != nullptr)
    {
        for (float time : blob.Times())
        {
            SampleClip(clip, *memory, time, *output);
            for (UInt32 i = 0; i < output->m_Count; ++i)
                sum += output->m_Values[i];
            const UInt32 curves = ClipCurveCount(clip);
            for (UInt32 k = 0; k < curves && k < 64; ++k)
                sum += SampleClipCurve(clip, *memory, k, time);
        }
    }
    DestroyClipOutput(output, heap);
    DestroyClipMemory(memory, heap);
    if (checksum != nullptr)
        *checksum = sum;
    return nullptr;
}
} // namespace test
} // namespace kinovar

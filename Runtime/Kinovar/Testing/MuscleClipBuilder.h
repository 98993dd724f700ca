/*
 * Turns functions of time into a muscle clip with the clip memory needed to sample it. Channel and
 * Transform only record functions; the first call of Get, Memory or Values samples them, fills the
 * constant and freezes the result. Channels and frame settings must therefore be complete by then.
 * The constant and clip point into the builder's own members, so the builder must outlive their
 * use.
 */
#pragma once
// A muscle clip for tests whose channels are functions of the clip time, stored as a dense clip
// sampled at evenly spaced frames (linear between frames, so linear channels come back exactly),
// with the start and stop values of every curve.
//
//   MuscleClipBuilder builder(0.0F, 1.0F, 101);
//   builder.Transform(kRootChannel, [](float t) { return Translation(t, 1, 0); });
//   const ClipMuscleConstant& clip = builder.Get();
//   EvaluateRootXAt(clip, builder.Memory(), 0.5F);

#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Kinovar/ClipSampling.h"
#include "Runtime/Kinovar/KinovarAllocator.h"

#include <functional>
#include <memory>
#include <vector>

namespace kinovar
{
namespace test
{
enum
{
    kMotionChannel = 0,
    kRootChannel = 7
};

// A goal takes seven channels, as Transform writes them, so goal 2 starts 14 after the first goal
// channel.
inline int GoalChannel(int goal)
{
    return kFirstGoalChannel + 7 * goal;
}

class MuscleClipBuilder
{
public:
    typedef std::function<float(float)> Curve;
    typedef std::function<xform(float)> TransformCurve;

    // Get divides by the time span and by the frame rate, so the stop time must differ from the
    // start time and there must be at least two frames.
    MuscleClipBuilder(float startTime = 0.0F, float stopTime = 1.0F, int frames = 101)
        : m_Heap(kMemAnimation), m_StartTime(startTime), m_StopTime(stopTime), m_Frames(frames)
    {
        m_Constant = CreateClipMuscleConstant(m_Heap);
        m_Constant->m_StartTime = startTime;
        m_Constant->m_StopTime = stopTime;
    }
    // The body runs before the members are destroyed, so m_Heap is still alive to take both blocks
    // back.
    ~MuscleClipBuilder()
    {
        DestroyClipMemory(m_Memory, m_Heap);
        m_Heap.Deallocate(m_Constant);
    }
    // A copy would free the same blocks a second time and point into the other builder's vectors.
    MuscleClipBuilder(const MuscleClipBuilder&) = delete;
    MuscleClipBuilder& operator=(const MuscleClipBuilder&) = delete;

    // The curve's index is its place in the order of adding, not the channel number; Get links the
    // two through m_IndexArray.
    MuscleClipBuilder& Channel(int channel, Curve curve)
    {
        m_Channels.push_back(channel);
        m_Curves.push_back(std::move(curve));
        return *this;
    }
    // The seven channels of a transform from first on.
    MuscleClipBuilder& Transform(int first, TransformCurve curve)
    {
        // The seven lambdas share one function object. Each evaluates the whole transform and
        // keeps one component, translation first and then the quaternion with w last.
        auto shared = std::make_shared<TransformCurve>(std::move(curve));
        const int components = 7;
        for (int c = 0; c < components; ++c)
        {
            Channel(first + c, [shared, c](float t) {
                const xform x = (*shared)(t);
                const float v[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
                return v[c];
            });
        }
        return *this;
    }
    // The clip's options, before Get.
    ClipMuscleConstant& Options() { return *m_Constant; }

    const ClipMuscleConstant& Get()
    {
        if (m_Built)
            return *m_Constant;
        m_Built = true;
        const UInt32 curves = UInt32(m_Curves.size());
        // There is one interval fewer than frames: 101 frames from 0 to 1 give a rate of 100, so
        // frame 50 lies at 0.5 and frame 100 at the stop time.
        const float rate = float(m_Frames - 1) / (m_StopTime - m_StartTime);
        for (int f = 0; f < m_Frames; ++f)
        {
            const float t = m_StartTime + float(f) / rate;
            // Samples are stored frame by frame, with the curves side by side: with 3 curves,
            // curve 1 of frame 2 is sample 2 * 3 + 1 = 7.
            for (const Curve& curve : m_Curves)
                m_Samples.push_back(curve(t));
        }
        for (UInt32 c = 0; c < curves; ++c)
        {
            m_Constant->m_IndexArray[m_Channels[c]] = SInt32(c);
            // The start and stop values come from the function itself, not from the stored
            // samples.
            m_Deltas.push_back(ValueDelta{m_Curves[c](m_StartTime), m_Curves[c](m_StopTime)});
        }
        m_Clip = Clip();
        // With no streamed or constant curves, a dense curve's index is also its index in the
        // whole clip, which m_IndexArray and Values rely on.
        m_Clip.m_StreamedClip.dataSize = 0;
        m_Clip.m_StreamedClip.curveCount = 0;
        m_Clip.m_DenseClip.m_FrameCount = m_Frames;
        m_Clip.m_DenseClip.m_CurveCount = curves;
        m_Clip.m_DenseClip.m_SampleRate = rate;
        m_Clip.m_DenseClip.m_BeginTime = m_StartTime;
        m_Clip.m_DenseClip.m_SampleArraySize = UInt32(m_Samples.size());
        m_Clip.m_DenseClip.m_SampleArray = m_Samples.empty() ? nullptr : m_Samples.data();
        m_Clip.m_ConstantClip.dataSize = 0;
        m_Constant->m_Clip = &m_Clip;
        m_Constant->m_ValueArrayDeltaSize = curves;
        m_Constant->m_ValueArrayDelta = m_Deltas.empty() ? nullptr : m_Deltas.data();
        m_Memory = CreateClipMemory(m_Clip, curves, m_Heap);
        return *m_Constant;
    }
    ClipMemory& Memory()
    {
        // m_Memory stays null until Get has built the clip.
        Get();
        return *m_Memory;
    }
    // One float per curve at the clip time.
    std::vector<float> Values(float clipTime)
    {
        Get();
        std::vector<float> values;
        for (UInt32 c = 0; c < UInt32(m_Curves.size()); ++c)
            values.push_back(SampleClipCurve(m_Clip, *m_Memory, c, clipTime));
        return values;
    }

private:
    memory::KinovarAllocator m_Heap;
    float m_StartTime, m_StopTime;
    int m_Frames;
    ClipMuscleConstant* m_Constant = nullptr;
    Clip m_Clip{};
    ClipMemory* m_Memory = nullptr;
    std::vector<int> m_Channels;
    std::vector<Curve> m_Curves;
    std::vector<float> m_Samples;
    std::vector<ValueDelta> m_Deltas;
    bool m_Built = false;
};

inline xform MakeXform(float4 t, float4 q)
{
    xform x = IdentityXform();
    x.t = t;
    x.q = q;
    return x;
}
} // namespace test
} // namespace kinovar

#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CompressedAnimationCurveDetail
{
const int kSlopeBits = 6;
const int kComponents = 4;
// Keys whose times take no bits (all at one time) are believed up to this many.
const UInt32 kMaxKeys = 1U << 18;

void StoreSlope(float* out, const Quaternionf& slope)
{
    for (int c = 0; c < kComponents; ++c)
        out[c] = slope[c];
}

// Hundredths of a second, truncated; times no tick can hold stay at the ends.
UInt32 Tick(float seconds)
{
    const float ticks = seconds * 100.0F;
    if (!(ticks > 0.0F))
        return 0;
    return ticks >= 4294967295.0F ? 0xFFFFFFFFU : UInt32(ticks);
}

// Bitwise: a NaN slope differs from everything, itself included.
bool SlopesDiffer(const Quaternionf& in, const Quaternionf& out)
{
    for (int c = 0; c < kComponents; ++c)
    {
        if (!(in[c] == out[c]))
            return true;
    }
    return false;
}
} // namespace CompressedAnimationCurveDetail

CompressedAnimationCurve::CompressedAnimationCurve() : m_PreInfinity(0), m_PostInfinity(0) {}

void CompressedAnimationCurve::CompressQuaternionCurve(const AnimationCurveQuat& curve, const char* path)
{
    using namespace CompressedAnimationCurveDetail;
    const size_t count = size_t(curve.GetKeyCount());
    float firstTime = 0.0F;
    for (size_t k = 0; k < count; ++k)
        firstTime = std::min(firstTime, curve.GetKey(int(k)).time);

    dynamic_array<UInt32> differences(count, kMemTempAlloc);
    UInt32 previous = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const UInt32 tick = Tick(curve.GetKey(int(k)).time - firstTime);
        differences[k] = tick >= previous ? tick - previous : 0;
        previous = std::max(previous, tick);
    }
    m_Times.PackInts(differences.data(), count);

    dynamic_array<Quaternionf> values(count, kMemTempAlloc);
    dynamic_array<float> slopes(count * 2 * kComponents, kMemTempAlloc);
    bool outSlopesDiffer = false;
    for (size_t k = 0; k < count; ++k)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(int(k));
        values[k] = key.value;
        StoreSlope(&slopes[k * kComponents], key.inSlope);
        StoreSlope(&slopes[(count + k) * kComponents], key.outSlope);
        outSlopesDiffer = outSlopesDiffer || SlopesDiffer(key.inSlope, key.outSlope);
    }
    m_Values.PackQuaternions(values.data(), count);
    // Keys whose slopes agree on both sides store one half.
    const int slopeCount = int(count * kComponents * (outSlopesDiffer ? 2 : 1));
    m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), slopeCount, kSlopeBits, false);

    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
    m_Path = path;
}

void CompressedAnimationCurve::DecompressQuaternionCurve(AnimationCurveQuat& curve, CoreString& path) const
{
    using namespace CompressedAnimationCurveDetail;
    // Stored counts are believed as far as the stored bytes back them; items of no bits take no
    // bytes, so their count is bounded on its own.
    const bool timesHeld = m_Times.HoldsAllItems() && (m_Times.GetBitSize() > 0 || m_Times.GetItemCount() <= kMaxKeys);
    if (!timesHeld || !m_Values.HoldsAllQuaternions() || !m_Slopes.HoldsAllItems())
    {
        ErrorString("Corrupt compressed animation curve");
        curve.GetKeys().clear();
        curve.InvalidateCache();
        path = m_Path;
        return;
    }
    const size_t count = m_Times.GetItemCount();
    dynamic_array<UInt32> differences(count, kMemTempAlloc);
    m_Times.UnpackInts(differences.data());
    dynamic_array<Quaternionf> values(m_Values.GetItemCount(), kMemTempAlloc);
    m_Values.UnpackQuaternions(values.data());
    // The slopes read are at most both halves of every key.
    const size_t slopeCount = std::min<size_t>(m_Slopes.GetItemCount(), count * 2 * kComponents);
    dynamic_array<float> slopes(slopeCount, kMemTempAlloc);
    m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float), 0, int(slopeCount));
    const bool bothHalves = m_Slopes.GetItemCount() == count * 2 * kComponents;

    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
    keys.resize(count);
    UInt64 ticks = 0;
    for (size_t k = 0; k < count; ++k)
    {
        KeyframeTpl<Quaternionf>& key = keys[k];
        ticks += differences[k];
        key.time = float(double(ticks) * 0.01);
        key.value = k < values.size() ? values[k] : Quaternionf();
        Quaternionf in(0, 0, 0, 0);
        Quaternionf out(0, 0, 0, 0);
        for (int c = 0; c < kComponents; ++c)
        {
            const size_t inIndex = k * kComponents + size_t(c);
            const size_t outIndex = (count + k) * kComponents + size_t(c);
            in[c] = inIndex < slopes.size() ? slopes[inIndex] : 0.0F;
            out[c] = bothHalves ? slopes[outIndex] : in[c];
        }
        key.inSlope = in;
        key.outSlope = out;
    }
    curve.SetWrapCodes(m_PreInfinity, m_PostInfinity);
    curve.InvalidateCache();
    path = m_Path;
}

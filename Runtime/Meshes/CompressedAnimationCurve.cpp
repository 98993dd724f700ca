/*
 * Packs a rotation curve into bit-packed key times, values and slopes, and rebuilds the keys from
 * them. Times become differences of whole ticks that the reader sums up again, and slopes are
 * stored once per key when in and out slopes match throughout. The reader checks that the packed
 * data is long enough before it unpacks anything, then reads the keys that all three vectors
 * cover. The trip is lossy: times drop to steps of 0.01 seconds.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <algorithm>
#include <limits>

namespace CompressedAnimationCurveDetail
{
const int kComponents = 4;

// Hundredths of a second, truncated to 32 bits; what no 32-bit tick can hold stays at the ends.
UInt32 Tick(float secondsFromFirst)
{
    const float ticks = secondsFromFirst * 100.0F;
    // Catches NaN as well as zero and negatives; like values of 2^32 and above, NaN has no defined
    // conversion to UInt32.
    if (!(ticks > 0.0F))
        return 0;
    return ticks >= 4294967296.0F ? 0xFFFFFFFFu : UInt32(ticks);
}

bool SlopesEqual(const Quaternionf& in, const Quaternionf& out)
{
    for (int c = 0; c < kComponents; ++c)
    {
        // An exact comparison: a NaN component counts as unequal, so both slopes are then stored.
        if (!(in[c] == out[c]))
            return false;
    }
    return true;
}
} // namespace CompressedAnimationCurveDetail

void CompressedSlopeVector::PackSlopes(const float* values, size_t count, int bitSize)
{
    PackFloats(values, 1, sizeof(float), int(count), bitSize, false);
    if (count == 0)
    {
        m_Start = std::numeric_limits<float>::infinity();
        m_Range = -std::numeric_limits<float>::infinity();
        m_BitSize = UInt8(bitSize);
    }
}

CompressedAnimationCurve::CompressedAnimationCurve() : m_PreInfinity(0), m_PostInfinity(0) {}

void CompressedAnimationCurve::CompressQuaternionCurve(const AnimationCurveQuat& curve, const char* path)
{
    using namespace CompressedAnimationCurveDetail;
    const size_t count = size_t(curve.GetKeyCount());
    // Times are kept from the earliest of 0 and the first key.
    float first = 0.0F;
    // A curve starting at 2 seconds keeps its lead-in, with a first difference of 200. One
    // starting at -0.5 is shifted, so keys at -0.5 and 0.5 read back as 0 and 1.
    for (size_t k = 0; k < count; ++k)
        first = std::min(first, curve.GetKey(int(k)).time);
    dynamic_array<UInt32> differences(count, kMemTempAlloc);
    // Keys at 0, 0.5 and 1.25 seconds give ticks 0, 50, 125 and differences 0, 50, 75. A tick
    // lower than the one before wraps, and the reader's wrapping sum undoes it.
    UInt32 previous = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const UInt32 tick = Tick(curve.GetKey(int(k)).time - first);
        differences[k] = tick - previous; // modulo 2^32
        previous = tick;
    }
    m_Times.PackInts(differences.data(), count);

    dynamic_array<Quaternionf> values(count, kMemTempAlloc);
    bool slopesEqual = true;
    for (size_t k = 0; k < count; ++k)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(int(k));
        values[k] = key.value;
        slopesEqual = slopesEqual && SlopesEqual(key.inSlope, key.outSlope);
    }
    m_Values.PackQuaternions(values.data(), count);

    // One key with differing slopes makes the whole curve store both halves: the in slopes of all
    // keys, then the out slopes. With 2 keys that is 16 floats, and key 1's out slope starts at (2
    // + 1) * 4 = 12.
    const size_t halves = slopesEqual ? 1 : 2;
    dynamic_array<float> slopes(count * kComponents * halves, kMemTempAlloc);
    for (size_t k = 0; k < count; ++k)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(int(k));
        for (int c = 0; c < kComponents; ++c)
        {
            slopes[k * kComponents + size_t(c)] = key.inSlope[c];
            if (halves == 2)
                slopes[(count + k) * kComponents + size_t(c)] = key.outSlope[c];
        }
    }
    m_Slopes.PackSlopes(slopes.data(), slopes.size(), kSlopeBitSize);

    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
    m_Path = path;
}

bool CompressedAnimationCurve::DecompressQuaternionCurve(AnimationCurveQuat& curve, CoreString& path) const
{
    using namespace CompressedAnimationCurveDetail;
    // The path and wrap codes are set before the checks, so the caller gets them even when the
    // result is false.
    path = m_Path;
    curve.SetWrapCodes(m_PreInfinity, m_PostInfinity);
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();

    // Items of no bits take no bytes: their counts are held to the keys the values cover, whose
    // bytes are checked.
    if (!m_Times.HoldsAllItems() || !m_Values.HoldsAllQuaternions() || !m_Slopes.HoldsAllItems())
    {
        ErrorString(FormatString("The compressed rotation curve \"%s\" is damaged: its data is shorter than its "
                                 "items. It is read without keys.",
                                 m_Path.c_str()));
        keys.clear();
        // The keys were changed through the reference from GetKeys, so the curve's cache has to be
        // dropped by hand, here and at the end.
        curve.InvalidateCache();
        return false;
    }
    const size_t timeCount = m_Times.GetItemCount();
    const size_t slopeCount = m_Slopes.GetItemCount();
    const size_t count = std::min({timeCount, size_t(m_Values.GetItemCount()), slopeCount / kComponents});
    // With 3 times and 3 values, 12 or 24 slope components agree; 20 do not, yet the 3 keys are
    // still read and the result is false.
    const bool agrees = count == timeCount && count == m_Values.GetItemCount() &&
                        (slopeCount == count * kComponents || slopeCount == 2 * count * kComponents);
    if (!agrees)
        ErrorString(FormatString("The compressed rotation curve \"%s\" holds %u key times, %u values and %u slope "
                                 "components. Only the %u keys all three cover are read.",
                                 m_Path.c_str(), unsigned(timeCount), unsigned(m_Values.GetItemCount()),
                                 unsigned(slopeCount), unsigned(count)));

    // Vectors of no bits hold no bytes (every item is 0, or the start): they are not unpacked, so
    // their counts never size anything. The others are backed by their bytes.
    dynamic_array<UInt32> differences(m_Times.GetBitSize() != 0 ? timeCount : count, kMemTempAlloc);
    std::fill(differences.begin(), differences.end(), 0u);
    if (m_Times.GetBitSize() != 0)
        m_Times.UnpackInts(differences.data());
    dynamic_array<Quaternionf> values(m_Values.GetItemCount(), kMemTempAlloc);
    m_Values.UnpackQuaternions(values.data());
    // The out half begins after timeCount keys, as it was packed, even when fewer keys are read;
    // the index below therefore uses timeCount and not count.
    const bool bothHalves = slopeCount == 2 * timeCount * kComponents;
    const size_t slopesRead = m_Slopes.GetBitSize() != 0 ? slopeCount : 0;
    dynamic_array<float> slopes(slopesRead, kMemTempAlloc);
    m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float), 0, int(slopesRead));
    // Without bits no slopes are unpacked, and each index yields the start value that they share.
    auto slopeAt = [&](size_t index) { return index < slopes.size() ? slopes[index] : m_Slopes.GetStart(); };

    keys.resize(count);
    UInt32 ticks = 0;
    for (size_t k = 0; k < count; ++k)
    {
        KeyframeTpl<Quaternionf>& key = keys[k];
        ticks += differences[k]; // modulo 2^32
        // Scaled in double and rounded once, since float cannot hold every tick count above 2^24.
        // A tick sum of 125 gives 1.25 seconds.
        key.time = float(double(ticks) * 0.01);
        key.value = values[k];
        for (int c = 0; c < kComponents; ++c)
        {
            key.inSlope[c] = slopeAt(k * kComponents + size_t(c));
            key.outSlope[c] = bothHalves ? slopeAt((timeCount + k) * kComponents + size_t(c)) : key.inSlope[c];
        }
    }
    curve.InvalidateCache();
    return agrees;
}

/*
 * Splits a float into its exponent field and mantissa so that powers and logarithms cost only a
 * few multiplications. FastExp2 and FastLog2 are the base; the follower coefficient, the decibel
 * gain and the fader's metering values are computed through them and carry their small error. The
 * transition curves and the mute walk over parent indices do without them. No state is kept
 * between calls.
 */
#include "Runtime/Audio/mixer/AudioMixerMath.h"

#include <cmath>
#include <cstring>

namespace AudioMixerMathDetail
{
float FloatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::uint32_t BitsFromFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Whether the group or one of its ancestors has the switch; a broken parent chain (a loop, an
// index out of range) ends the walk.
bool SelfOrAncestor(const std::vector<AudioMixerGroupSwitches>& groups, std::size_t index,
                    bool AudioMixerGroupSwitches::*flag)
{
    for (std::size_t steps = 0; index < groups.size() && steps <= groups.size(); ++steps)
    {
        if (groups[index].*flag)
            return true;
        const int parent = groups[index].parent;
        if (parent < 0)
            break;
        index = static_cast<std::size_t>(parent);
    }
    return false;
}
} // namespace AudioMixerMathDetail

using namespace AudioMixerMathDetail;

float FastExp2(float v)
{
    // The exponent is held to what a float's exponent field holds: below -127 the result is 0,
    // from 128 on it would be infinite (and from 129 on its bits would wrap into the sign).
    if (!(v >= -127.0F))
        v = -127.0F;
    else if (v > kFastExp2Largest)
        v = kFastExp2Largest;
    // The cast truncates toward zero, so negative fractions are taken down by one more: -1.5 gives
    // k = -1, then -2, and f = 0.5. The result is about 1.4206 * 0.25 = 0.355.
    int k = static_cast<int>(v);
    if (static_cast<float>(k) > v)
        k -= 1;
    const float f = v - static_cast<float>(k);
    // 2^k made directly as a float: exponent field k + 127, mantissa 0 (k = -127 gives 0).
    const float power = FloatFromBits(static_cast<std::uint32_t>(k + 127) << 23);
    // The two coefficients add up to 1, so the polynomial runs from 1 at f = 0 to 2 at f = 1 and
    // meets the next power without a step.
    return (0.31772992F * (f * f) + (0.6822701F * f + 1.0F)) * power;
}

float FastLog2(float y)
{
    const std::int32_t bits = static_cast<std::int32_t>(BitsFromFloat(y));
    const float exponent = static_cast<float>(bits >> 23);
    // The exponent field is replaced by 127, which brings the mantissa into [1, 2); for 3 that is
    // 1.5, with an exponent of 1.
    const float mantissa = FloatFromBits((static_cast<std::uint32_t>(bits) & 0x807FFFFFu) | (127u << 23));
    const float c = mantissa - 1.0F;
    return ((exponent - 127.0F) + 1.4379071F * c) + (c * c) * (0.19438113F * c - 0.6322882F);
}

float FastOnePoleCoefficient(float a, float x)
{
    if (!(x > 0.0F))
        return 1.0F;
    // Solves (1 - c)^x = 1 - a for c: after x samples the part 1 - a of the step is left.
    return 1.0F - FastExp2(FastLog2(1.0F - a) * (1.0F / x));
}

float DecibelToGain(float decibels)
{
    if (!(decibels > -80.0F))
        return 0.0F;
    return FastExp2(3.3229959F * (0.05F * decibels));
}

FaderMetering InitFaderMetering(int sampleRate)
{
    const float rate = static_cast<float>(sampleRate);
    FaderMetering metering;
    metering.smoothing = FastOnePoleCoefficient(0.99F, 0.3F * rate);
    metering.peakDecay = 1.0F - FastOnePoleCoefficient(0.9F, 1.7F * rate);
    metering.holdLength = static_cast<int>(2.0F * rate);
    metering.release = FastExp2(3.3229959F * (-0.5F / rate));
    return metering;
}

float TransitionValue(int type, float t)
{
    switch (type)
    {
        case kTransitionLinear: return t;
        case kTransitionSmooth: return 3.0F * t * t - 2.0F * t * t * t;
        case kTransitionSquared: return t * t;
        case kTransitionSquareRoot: return std::sqrt(t);
        case kTransitionJumpAtStart: return t > 1e-9F ? 1.0F : 0.0F;
        case kTransitionJumpAtEnd: return t >= 1.0F ? 1.0F : 0.0F;
        default: return 0.0F;
    }
}

float TransitionBetween(int type, float start, float target, float t)
{
    // Equal infinite ends must return here, since their difference would be NaN.
    if (start == target)
        return start;
    return start + (target - start) * TransitionValue(type, t);
}

std::vector<bool> ComputeMutedGroups(const std::vector<AudioMixerGroupSwitches>& groups)
{
    bool anySolo = false;
    for (const AudioMixerGroupSwitches& group : groups)
        anySolo |= group.solo;
    std::vector<bool> muted(groups.size(), false);
    // While any group is soloed the mute switches are not looked at.
    for (std::size_t i = 0; i < groups.size(); ++i)
        muted[i] = anySolo ? !SelfOrAncestor(groups, i, &AudioMixerGroupSwitches::solo)
                           : SelfOrAncestor(groups, i, &AudioMixerGroupSwitches::mute);
    return muted;
}

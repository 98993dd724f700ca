#pragma once
// The audio mixer's arithmetic: fast powers of two and logarithms in 32-bit floats (every decibel
// conversion of the mixer and its metering coefficients go through them), the one-pole follower
// coefficient, the metering set-up of a fader, snapshot transition curves, and mute and solo over
// the group tree.
//
//   float gain = DecibelToGain(-6.0F);                 // about 0.5
//   float v = TransitionValue(kTransitionSmooth, 0.5F); // 0.5
//
// Pure functions; callable from any thread.

#include <cstdint>
#include <vector>

// 2^v with v held to [-127, kFastExp2Largest]: exact at whole numbers from -126 to 127, 0 below
// -126, and finite however large v is (+infinity included).
inline constexpr float kFastExp2Largest = 127.99F;
float FastExp2(float v);
// log2(y) for positive y; FastLog2(0) is -127.
float FastLog2(float y);
// 10^u as the mixer computes it.
inline float FastPow10(float u)
{
    return FastExp2(3.3229959F * u);
}
// The per-sample coefficient with which a one-pole follower covers the fraction a of a step in x
// samples; 1 for x <= 0.
float FastOnePoleCoefficient(float a, float x);
// A group volume in decibels as a gain: 0 at -80 dB and below (and for NaN), finite above.
float DecibelToGain(float decibels);

struct FaderMetering
{
    float smoothing = 0;
    float peakDecay = 0;
    float release = 0;
    int holdLength = 0;
};
// The four metering values of a fader at the output sample rate.
FaderMetering InitFaderMetering(int sampleRate);

enum AudioMixerTransition
{
    kTransitionLinear = 0,
    kTransitionSmooth = 1,
    kTransitionSquared = 2,
    kTransitionSquareRoot = 3,
    kTransitionJumpAtStart = 4,
    kTransitionJumpAtEnd = 5,
};
// How far (0..1) a parameter has moved to its target at progress t of a transition of the type;
// 0 for an unknown type.
float TransitionValue(int type, float t);
// The value between start and target at progress t; equal ends are taken as they are.
float TransitionBetween(int type, float start, float target, float t);

// One group of a mixer's tree: its parent (-1 for the master) and its own switches.
struct AudioMixerGroupSwitches
{
    int parent = -1;
    bool mute = false;
    bool solo = false;
};
// Which groups are muted: with any group soloed, every group that is neither soloed nor below a
// soloed one; otherwise every group that is muted or below a muted one.
std::vector<bool> ComputeMutedGroups(const std::vector<AudioMixerGroupSwitches>& groups);

#pragma once
// A mixer group's fader and level meter, as its unit runs it on the mixer's thread. With the gain
// flag it scales the block by a gain ramped from the current to the target gain (a target within
// 0.001 of 1 copies the block as it is); with the metering flag it keeps, per channel (up to 8),
// a smoothed mean-square level and a decaying peak, each with a maximum held for the hold length
// and then released; the maxima over the channels are what the meter shows. With the overall flag
// it keeps the mean-square level of each frame's loudest channel and counts its countdown down by
// the block length.
//
//   AudioMixerFader fader;
//   InitFaderRecord(fader, 48000, AudioMixerFader::kMetering);
//   ProcessFader(fader, in, out, frames, 2);   // mixer thread
//   fader.peakLevel                            // 0..1
//
// The main thread writes the target gain and flags; the mixer thread reads them without a lock.

#include "Runtime/Audio/mixer/AudioMixerMath.h"

struct AudioMixerFader
{
    enum Flags
    {
        kGain = 1,
        kMetering = 2,
        kOverall = 4,
    };
    static constexpr int kMaxChannels = 8;

    float targetGain = 1.0F;
    float currentGain = 1.0F;
    int flags = 0;
    FaderMetering metering;
    // Per channel.
    float meanSquare[kMaxChannels] = {};
    float peak[kMaxChannels] = {};
    // Over the channels, as last measured and as held.
    float meanSquareLevel = 0, peakLevel = 0;
    float heldMeanSquare = 0, heldPeak = 0;
    int meanSquareHold = 0, peakHold = 0;
    // The overall level of the loudest channel and the countdown of samples (counted down while
    // above 0; -1 once the master was suspended).
    float overallLevel = 0;
    int countdown = 0;
};

// The record set up at the output sample rate with the given flags.
void InitFaderRecord(AudioMixerFader& fader, int sampleRate, int flags);
void ProcessFader(AudioMixerFader& fader, const float* in, float* out, unsigned int frames, int channels);

/*
 * Applies the gain first and meters the output afterwards, so the levels are those after the
 * fader. What carries over between blocks sits in the caller's record, which InitFaderRecord
 * resets and gives the metering constants for its sample rate.
 */
#include "Runtime/Audio/mixer/AudioMixerFader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AudioMixerFaderDetail
{
// A held maximum: a new high is held for the hold length, then released a little every sample.
void Hold(float value, float& held, int& counter, const FaderMetering& metering)
{
    // An equal value also restarts the hold. With a hold length of 3, three lower values leave the
    // maximum alone and the fourth starts the release.
    if (value >= held)
    {
        held = value;
        counter = metering.holdLength;
    }
    else if (counter > 0)
        --counter;
    else
        held *= metering.release;
}
} // namespace AudioMixerFaderDetail

void InitFaderRecord(AudioMixerFader& fader, int sampleRate, int flags)
{
    fader = AudioMixerFader{};
    fader.metering = InitFaderMetering(sampleRate);
    fader.flags = flags;
}

void ProcessFader(AudioMixerFader& fader, const float* in, float* out, unsigned int frames, int channels)
{
    using namespace AudioMixerFaderDetail;
    // A negative channel count becomes 0 here; converted directly, it would be a huge size.
    const std::size_t count = std::size_t(frames) * std::size_t(std::max(channels, 0));
    // Read once, so the ramp and the stored gain agree even if the main thread writes a new target
    // meanwhile.
    const float target = fader.targetGain;
    if ((fader.flags & AudioMixerFader::kGain) != 0 && std::fabs(target - 1.0F) >= 0.001F && frames > 0)
    {
        const float start = fader.currentGain;
        const float step = (target - start) / float(frames);
        for (unsigned int f = 0; f < frames; ++f)
        {
            // Counting from f + 1 lands the last frame on the target: 1 to 0.5 over 4 frames gives
            // 0.875, 0.75, 0.625, 0.5.
            const float gain = start + step * float(f + 1);
            for (int c = 0; c < channels; ++c)
                out[std::size_t(f) * channels + c] = in[std::size_t(f) * channels + c] * gain;
        }
        fader.currentGain = target;
    }
    else
    {
        // The block may be processed in place.
        if (out != in)
            std::memcpy(out, in, count * sizeof(float));
        fader.currentGain = target;
    }

    const FaderMetering& m = fader.metering;
    // Channels past the eighth are scaled but not metered.
    const int metered = std::min(channels, AudioMixerFader::kMaxChannels);
    if ((fader.flags & AudioMixerFader::kMetering) != 0)
        for (unsigned int f = 0; f < frames; ++f)
        {
            float meanSquare = 0, peak = 0;
            for (int c = 0; c < metered; ++c)
            {
                const float x = out[std::size_t(f) * channels + c];
                fader.meanSquare[c] += (x * x - fader.meanSquare[c]) * m.smoothing;
                fader.peak[c] = std::max(std::fabs(x), fader.peak[c] * m.peakDecay);
                meanSquare = std::max(meanSquare, fader.meanSquare[c]);
                peak = std::max(peak, fader.peak[c]);
            }
            fader.meanSquareLevel = meanSquare;
            fader.peakLevel = peak;
            Hold(meanSquare, fader.heldMeanSquare, fader.meanSquareHold, m);
            Hold(peak, fader.heldPeak, fader.peakHold, m);
        }
    if ((fader.flags & AudioMixerFader::kOverall) != 0)
    {
        for (unsigned int f = 0; f < frames; ++f)
        {
            float loudest = 0;
            for (int c = 0; c < channels; ++c)
                loudest = std::max(loudest, std::fabs(out[std::size_t(f) * channels + c]));
            fader.overallLevel += (loudest * loudest - fader.overallLevel) * m.smoothing;
        }
        // From 3000, blocks of 1024 leave 1976, 952, then 0; a countdown of -1 stays as it is.
        if (fader.countdown > 0)
            fader.countdown = std::max(0, fader.countdown - int(frames));
    }
}

/*
 * Turns a distance into a volume from 0 to 1 by the chosen rolloff mode; an unknown mode gives
 * full volume.
 */
#include "Runtime/Audio/AudioSourceRolloff.h"

#include <algorithm>

float CalculateRolloff(const AudioSourceRolloff& rolloff, float distance, float rolloffScale)
{
    float volume = 1.0F;
    float d = distance;
    switch (rolloff.mode)
    {
        case AudioSourceRolloff::kLogarithmic:
            // The scale stretches only the part beyond the minimum: minimum 1, distance 3 and
            // scale 2 give 5, so volume 0.2.
            if (rolloffScale != 1.0F && d > rolloff.minDistance)
                d = rolloff.minDistance + rolloffScale * (d - rolloff.minDistance);
            volume = rolloff.minDistance / std::max(d, 1e-6F);
            break;
        case AudioSourceRolloff::kLinear:
            // Minimum 10, maximum 110 and distance 60 give 0.5.
            volume = rolloff.maxDistance > rolloff.minDistance
                         ? (rolloff.maxDistance - d) / (rolloff.maxDistance - rolloff.minDistance)
                         : 1.0F;
            break;
        case AudioSourceRolloff::kCustom:
            volume = rolloff.maxDistance > 0.0F && rolloff.customCurve != nullptr
                         ? rolloff.customCurve->Evaluate(d / rolloff.maxDistance)
                         : 1.0F;
            break;
        default: break;
    }
    // NaN lands on 0.
    return volume >= 0.0F ? std::min(volume, 1.0F) : 0.0F;
}

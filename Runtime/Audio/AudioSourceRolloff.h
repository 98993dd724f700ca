#pragma once
// How a source's volume falls with its distance from the active listener: logarithmic (min / d,
// the distance beyond the minimum stretched by the rolloff scale), linear between the minimum and
// maximum distance, or a custom curve over distance / maximum. The result is held to [0, 1]; any
// other mode gives 1. A voice whose channel instance carries rolloff settings is attenuated by
// them; every other voice plays at full distance volume.
//
//   AudioSourceRolloff rolloff;             // logarithmic, 1 to 500
//   voice->SetRolloff(&rolloff);
//
// Main thread (the mixer calls it during its update).

#include "Runtime/Core/Math/Curves/AnimationCurve.h"

struct AudioSourceRolloff
{
    enum Mode
    {
        kLogarithmic = 0,
        kLinear = 1,
        kCustom = 2,
    };
    int mode = kLogarithmic;
    float minDistance = 1.0F;
    float maxDistance = 500.0F;
    AnimationCurve* customCurve = nullptr;
};

float CalculateRolloff(const AudioSourceRolloff& rolloff, float distance, float rolloffScale);

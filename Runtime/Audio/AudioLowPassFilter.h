#pragma once
// AudioLowPassFilter: the built-in low-pass filter of an audio source or listener. Its unit is the
// mixer's built-in low-pass; its cutoff follows the filter's level curve: a level v (held to
// [0, 1]) gives 22000 - 21990 v Hz, so level 0 passes everything and level 1 keeps only what lies
// below 10 Hz. A source evaluates the curve over its distance to the listener every frame.
//
//   AudioLowPassFilter filter;
//   filter.m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0F, 0.5F));
//   source.m_LowPass = &filter;              // the source runs the unit in its wet group
//
// Main thread only.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"

class AudioLowPassFilter
{
public:
    AudioLowPassFilter();
    ~AudioLowPassFilter();
    AudioLowPassFilter(const AudioLowPassFilter&) = delete;
    AudioLowPassFilter& operator=(const AudioLowPassFilter&) = delete;

    // The unit, made on the given system when there is none (null when it cannot be made); a new
    // unit takes the filter's resonance and its current cutoff.
    FMOD::DSP* GetOrCreateDSP(FMOD::System* system);
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // The cutoff for a curve level, and that cutoff given to the unit.
    static float CutoffForLevel(float level);
    void SetCutoff(float hz);
    float GetCutoff() const { return m_Cutoff; }
    // The unit released (at a stop of the mixer, or when the filter goes).
    void ReleaseDSP();

    AnimationCurve m_LowpassLevelCustomCurve;
    float m_LowpassResonanceQ = 1.0F;

private:
    FMOD::DSP* m_DSP = nullptr;
    float m_Cutoff = 22000.0F;
};

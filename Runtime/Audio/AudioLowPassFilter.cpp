/*
 * Manages the lifetime of a filter's mixer unit and the low-pass settings given to it. The unit is
 * created on first request, can be released and made again, and takes its settings from the
 * component's own fields each time.
 */
#include "Runtime/Audio/AudioLowPassFilter.h"

#include "Runtime/Audio/FMODErrors.h"

#include <algorithm>

ORVEX_IMPLEMENT_ABSTRACT_CLASS(AudioFilter, AudioFilter, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioLowPassFilter, AudioLowPassFilter, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(AudioLowPassFilter)

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

FMOD::DSP* AudioFilter::GetOrCreateDSP(FMOD::System* system)
{
    // An existing unit is returned whatever system is passed in.
    if (m_DSP != nullptr || system == nullptr || static_cast<int>(GetDSPType()) == kNoDSPType)
        return m_DSP;
    FMOD::DSP* dsp = nullptr;
    const FMOD_RESULT result = system->createDSPByType(GetDSPType(), &dsp);
    if (result != FMOD_OK)
    {
        LogFMODCallFailure(__FILE__, __LINE__, "system->createDSPByType(GetDSPType(), &dsp)", result);
        return nullptr;
    }
    m_DSP = dsp;
    // Parameters and bypass are set before the caller receives the unit and can link it into a
    // chain.
    InitializeDSP(*m_DSP);
    FMOD_ASSERT(m_DSP->setBypass(!GetEnabled()));
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
        FMOD_ASSERT(m_DSP->release());
    // Clearing the pointer lets GetOrCreateDSP make a new unit after a mixer restart.
    m_DSP = nullptr;
}

void AudioFilter::SetEnabled(bool enabled)
{
    Super::SetEnabled(enabled);
    if (m_DSP != nullptr)
        FMOD_ASSERT(m_DSP->setBypass(!enabled));
}

AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label) : AudioFilter(label)
{
    m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0F, 0.0F));
}

float AudioLowPassFilter::CutoffForLevel(float level)
{
    // A level of 0.5 gives 22000 - 10995 = 11005 Hz, and a level of 3 is held to 1 and gives 10
    // Hz.
    return 22000.0F - 21990.0F * std::clamp(level, 0.0F, 1.0F);
}

void AudioLowPassFilter::InitializeDSP(FMOD::DSP& dsp)
{
    FMOD_ASSERT(dsp.setParameter(FMOD_DSP_LOWPASS_RESONANCE, m_LowpassResonanceQ));
    FMOD_ASSERT(dsp.setParameter(FMOD_DSP_LOWPASS_CUTOFF, m_Cutoff));
}

void AudioLowPassFilter::SetCutoff(float hz)
{
    // Stored even without a unit, so that InitializeDSP can give the value to one made later.
    m_Cutoff = hz;
    if (FMOD::DSP* dsp = GetDSP())
        FMOD_ASSERT(dsp->setParameter(FMOD_DSP_LOWPASS_CUTOFF, hz));
}

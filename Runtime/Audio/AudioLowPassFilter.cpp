#include "Runtime/Audio/AudioLowPassFilter.h"

#include "Runtime/Audio/FMODErrors.h"

#include <algorithm>

AudioLowPassFilter::AudioLowPassFilter()
{
    m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0F, 0.0F));
}

AudioLowPassFilter::~AudioLowPassFilter()
{
    ReleaseDSP();
}

float AudioLowPassFilter::CutoffForLevel(float level)
{
    return 22000.0F - 21990.0F * std::clamp(level, 0.0F, 1.0F);
}

FMOD::DSP* AudioLowPassFilter::GetOrCreateDSP(FMOD::System* system)
{
    if (m_DSP != nullptr || system == nullptr)
        return m_DSP;
    FMOD::DSP* dsp = nullptr;
    const FMOD_RESULT result = system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &dsp);
    if (result != FMOD_OK)
    {
        LogFMODCallFailure(__FILE__, __LINE__, "system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &dsp)", result);
        return nullptr;
    }
    m_DSP = dsp;
    FMOD_ASSERT(m_DSP->setParameter(FMOD_DSP_LOWPASS_RESONANCE, m_LowpassResonanceQ));
    FMOD_ASSERT(m_DSP->setParameter(FMOD_DSP_LOWPASS_CUTOFF, m_Cutoff));
    return m_DSP;
}

void AudioLowPassFilter::SetCutoff(float hz)
{
    m_Cutoff = hz;
    if (m_DSP != nullptr)
        FMOD_ASSERT(m_DSP->setParameter(FMOD_DSP_LOWPASS_CUTOFF, hz));
}

void AudioLowPassFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
        FMOD_ASSERT(m_DSP->release());
    m_DSP = nullptr;
}

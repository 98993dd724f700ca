/*
 * Clamps the numeric audio settings in place to their permitted ranges, leaving the plugin name
 * and the disable flag as loaded.
 */
#include "Runtime/Audio/AudioSettings.h"

#include <algorithm>

void AudioSettings::CheckConsistency()
{
    // NaN counts as out of range and lands on the lower bound.
    auto clampFloat = [](float value, float high) { return value > high ? high : (value >= 0.0F ? value : 0.0F); };
    m_Volume = clampFloat(m_Volume, 1.0F);
    m_RolloffScale = clampFloat(m_RolloffScale, 10.0F);
    m_DopplerFactor = clampFloat(m_DopplerFactor, 10.0F);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    // The lower bound is 0, so the value meaning the device's rate survives.
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

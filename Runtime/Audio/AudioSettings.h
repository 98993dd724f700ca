#pragma once
// The project's audio settings as loaded, with the limits every loaded value is held to before the
// mixer sees it. Speaker modes are the mixer's (2 stereo, 7 the matrix-encoded 5.1 on stereo).

#include <string>

struct AudioSettings
{
    float m_Volume = 1.0F;
    float m_RolloffScale = 1.0F;
    float m_DopplerFactor = 1.0F;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;    // 0: the device's rate
    int m_DSPBufferSize = 0; // 0: the mixer's own block length
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    std::string m_SpatializerPlugin;
    bool m_DisableAudio = false;

    void InitializeDefaults() { *this = AudioSettings(); }
    void CheckConsistency();
};

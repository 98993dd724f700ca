#pragma once
// The running audio system behind the project's AudioManager: it starts the mixer from the
// settings with a chain of fallbacks (requested speaker mode, then stereo; the device, then the
// no-sound output), builds the channel-group tree
//   master -> FX_IgnoreVol -> FX_UseVol
//   master -> NoFX_IgnoreVol -> NoFX_UseVol
// puts a DSP on the master group that counts the mixer's samples into AudioDSPClock, applies the
// volume (to the two UseVol groups only) and the 3D settings, keeps the time spent paused, and
// shuts the mixer down.
//
// Audio is disabled whenever start-up did not finish: a failure at any step releases the system
// and sets m_DisableAudio, so nothing downstream meets a system without its groups. Loading the
// settings again (Apply with m_DisableAudio cleared) tries once more.
//
//   AudioManagerCore audio;
//   audio.Apply(settings);                  // starts, or re-applies the volume and 3D settings
//   if (FMOD::System* system = audio.GetFMODSystem()) ...
//
// Main thread only, except AudioDSPClock's sample count, written by the mixer thread.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/AudioSettings.h"

#include <atomic>
#include <cstdint>
#include <string>

// The mixer's sample clock as the master DSP counts it, shared with the mixer thread.
struct AudioDSPClock
{
    enum Flags : std::uint32_t
    {
        kMainThreadUpdated = 1,
        kPlayerPaused = 2,
    };
    std::atomic<std::uint64_t> sampleCount{0};
    std::atomic<std::uint32_t> flags{0};
    int sampleRate = 0;
    int dspBufferSize = 0;
};
AudioDSPClock& GetAudioDSPClock();

class AudioManagerCore
{
public:
    AudioManagerCore();
    ~AudioManagerCore();
    AudioManagerCore(const AudioManagerCore&) = delete;
    AudioManagerCore& operator=(const AudioManagerCore&) = delete;

    // Takes the settings (held to their limits first) and starts or re-applies them.
    void Apply(const AudioSettings& settings);
    void Update();
    void Shutdown();

    FMOD::System* GetFMODSystem() const { return m_DisableAudio ? nullptr : m_FMODSystem; }
    bool IsAudioDisabled() const { return m_DisableAudio || m_FMODSystem == nullptr; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::ChannelGroup* GetMasterGroup() const { return m_ChannelGroup_FMODMaster; }

    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    const AudioSettings& GetSettings() const { return m_Settings; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    std::uint64_t GetDSPClock() const;
    void SetPause(bool paused);
    void SetPausedByPlayer(bool paused);
    bool IsAudioPaused(bool ignoresListenerPause) const;
    std::uint64_t GetPausedTime() const { return m_PausedTotal; }

    // Null selects the default driver. A GUID that matches no driver answers false and keeps the
    // current one.
    bool SelectOutputDevice(const FMOD_GUID* guid);

    // The output used when there is no driver or the device fails; tests pick the stepped one.
    void SetNoSoundOutput(FMOD_OUTPUTTYPE output) { m_NoSoundOutput = output; }

private:
    void InitializeFMOD();
    bool SetupOutputDevice();
    bool SetupChannelGroups();
    void RerouteReverb();
    void ReleaseSystem();
    bool CheckFMODResult(FMOD_RESULT result, const char* prefix);
    void UpdatePauseState();
    bool ConfigurationDiffers() const;

    AudioSettings m_Settings;
    bool m_DisableAudio = false;
    float m_AppliedVolume = 1.0F;
    bool m_IsPaused = false;
    bool m_IsPausedByPlayer = false;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD_CAPS m_DriverCaps = 0;
    FMOD_SPEAKERMODE m_ControlPanelSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    int m_ActiveSpeakerMode = 2;
    int m_ActiveSampleRate = 0;
    int m_ActiveDSPBufferSize = 0;
    int m_ActiveVirtualVoiceCount = 512;
    int m_ActiveRealVoiceCount = 32;
    std::string m_LastErrorString;
    int m_LastErrorCode = 0;
    std::uint64_t m_PausedTotal = 0;
    std::uint64_t m_PauseStart = 0;
    FMOD::DSP* m_MasterDSP = nullptr;
    FMOD_OUTPUTTYPE m_NoSoundOutput = FMOD_OUTPUTTYPE_NOSOUND;
};

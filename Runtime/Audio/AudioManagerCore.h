#pragma once
// The running audio system behind the project's AudioManager: it starts the mixer from the
// settings with a chain of fallbacks (requested speaker mode, then stereo; the device, then the
// no-sound output), builds the channel-group tree
//   master -> FX_IgnoreVol -> FX_UseVol
//   master -> NoFX_IgnoreVol -> NoFX_UseVol
// puts a DSP on the master group that counts the mixer's samples into AudioDSPClock, owns the
// SoundManager, applies the volume (to the two UseVol groups only) and the 3D settings, keeps the
// time spent paused, follows device changes and shuts the mixer down.
//
// Audio is disabled whenever start-up did not finish: a failure at any step releases the system
// and sets m_DisableAudio, so nothing downstream meets a system without its groups or its sound
// manager. Loading the settings again (Apply with m_DisableAudio cleared) tries once more.
//
//   AudioManagerCore audio;
//   audio.Apply(settings);                  // starts, or re-applies the volume and 3D settings
//   if (FMOD::System* system = audio.GetFMODSystem()) ...
//
// Main thread only, except AudioDSPClock's sample count, written by the mixer thread.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/AudioSettings.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class AudioEffectPlugin;
class SoundManager;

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

// The distance volume of a mixer channel at its distance from the listener, asked by the mixer's 3D
// rolloff on the mixer's thread (1 without a query).
typedef float (*AudioRolloffQuery)(FMOD::Channel* channel, float distance);
void SetAudioRolloffQuery(AudioRolloffQuery query);

class AudioSource;
class ReverbZone;

// Where the active listener is; `present` false without one.
struct AudioListenerPose
{
    bool present = false;
    Vector3f position;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
};

class AudioManagerCore
{
public:
    AudioManagerCore();
    virtual ~AudioManagerCore();
    AudioManagerCore(const AudioManagerCore&) = delete;
    AudioManagerCore& operator=(const AudioManagerCore&) = delete;

    // Takes the settings (held to their limits first) and starts or re-applies them; a changed
    // format (rate, buffer, speaker mode, voice counts) resets the system.
    void Apply(const AudioSettings& settings);
    // The clock record, the mixer's own update (which runs its device and channel callbacks).
    void Update();
    // Stops the mixer and releases the system.
    void Shutdown();

    // Start-up and shut-down of the mixer; ShutdownFMOD closes the system but keeps it for the
    // next start.
    void InitializeFMOD();
    void ShutdownFMOD();
    // Stops and starts the mixer again and marks the configuration changed.
    virtual void ResetAudioSystem();

    FMOD::System* GetFMODSystem() const { return IsAudioDisabled() ? nullptr : m_FMODSystem; }
    // No system, no sound manager or no groups is audio disabled, whatever the settings say.
    bool IsAudioDisabled() const
    {
        return m_DisableAudio || m_FMODSystem == nullptr || m_SoundManager == nullptr ||
               m_ChannelGroup_NoFX_UseVolume == nullptr;
    }
    SoundManager* GetSoundManager() const { return IsAudioDisabled() ? nullptr : m_SoundManager; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::ChannelGroup* GetMasterGroup() const { return m_ChannelGroup_FMODMaster; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }

    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    const AudioSettings& GetSettings() const { return m_Settings; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    void SetLastError(FMOD_RESULT result)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastErrorCode = result;
    }

    std::uint64_t GetDSPClock() const;
    void SetPause(bool paused);
    void SetPausedByPlayer(bool paused);
    bool IsPaused() const { return m_IsPaused; }
    bool IsPausedByPlayer() const { return m_IsPausedByPlayer; }
    bool IsAudioPaused(bool ignoresListenerPause) const;
    std::uint64_t GetPausedTime() const { return m_PausedTotal; }

    // The sources and reverb zones alive: each joins while it exists. A stop of the mixer cleans
    // every source up and releases every zone's reverb; a start gives them back their groups and
    // reverbs. Pause changes reach every source.
    void AddSource(AudioSource* source);
    void RemoveSource(AudioSource* source);
    const std::vector<AudioSource*>& GetSources() const { return m_Sources; }
    void AddReverbZone(ReverbZone* zone);
    void RemoveReverbZone(ReverbZone* zone);
    // Once a frame: every source placed for the active listener, then every zone.
    void UpdateSourcesAndZones(float inverseDeltaTime);
    // Sources whose main voice waits for a scheduled start. Once a frame, before the sources'
    // update, every waiting source with a time other than 0 gets the start of its voice on the
    // mixer's clock (ScheduledTimeToDSPClock); then each waiting voice is let go and the list is
    // emptied.
    void AddScheduledSource(AudioSource* source);
    void RemoveScheduledSource(AudioSource* source);
    const std::vector<AudioSource*>& GetScheduledSources() const { return m_ScheduledSources; }
    void StartScheduledSources();
    // The mixer's clock for a scheduled time in seconds: a positive time counts from the clock's
    // start without the time spent paused (paused total + time x rate), a negative one from now
    // (clock + -time x rate); truncated to a whole sample. 0 without a system.
    std::uint64_t ScheduledTimeToDSPClock(double time) const;
    void SetListenerPose(const AudioListenerPose& pose) { m_ListenerPose = pose; }
    const AudioListenerPose& GetListenerPose() const { return m_ListenerPose; }

    // Moves the "SFX Reverb" unit of the effect chain back to its place (after a reverb is made).
    void RerouteReverb();

    void SetListenerAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& forward,
                               const FMOD_VECTOR& up);

    // Null selects the default driver. A GUID that matches no driver answers false and keeps the
    // current one.
    bool SelectOutputDevice(const FMOD_GUID* guid);
    // The device asked for (zero: the default device).
    void SetOutputDeviceGUID(const FMOD_GUID* guid);
    const FMOD_GUID& GetOutputDeviceGUID() const { return m_OutputDeviceGUID; }

    // The native effect plugins: the list as it stands, and the list rebuilt against the
    // registered plugins (empty while audio is disabled).
    std::vector<AudioEffectPlugin*>& GetEffectPlugins();
    AudioEffectPlugin** GetEffectPluginList(int* count);
    // The plugin the settings' "m_SpatializerPlugin" names, when the registered plugins have one of
    // that name that spatializes; null otherwise (no name, no such plugin, audio disabled).
    AudioEffectPlugin* FindSpatializerPlugin();

    // Device changes: the mixer's system callback (device list changed) selects the default device
    // and marks the configuration changed; a failed switch asks for a reset at the next update.
    static FMOD_RESULT FMODSystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1,
                                          void* commanddata2);
    bool IsConfigurationChanged() const { return m_ConfigurationChanged; }
    void SetConfigurationChanged() { m_ConfigurationChanged = true; }
    // Clears the mark and answers whether the device was changed meanwhile; false when the
    // configuration had not changed.
    bool TakeConfigurationChanged(bool* deviceWasChanged);
    bool TakeResetRequest();

    // The output used when there is no driver or the device fails; tests pick the stepped one.
    void SetNoSoundOutput(FMOD_OUTPUTTYPE output) { m_NoSoundOutput = output; }

protected:
    // What the engine's audio objects release before the groups go (sources, listener filters,
    // reverb zones, mixers) and after them (the clips' sounds).
    virtual void ReleaseAudioObjects() {}
    virtual void ReleaseClipSounds() {}

private:
    bool SetupOutputDevice();
    bool SetupChannelGroups();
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
    bool m_PauseStartRecorded = false; // a pause may start at clock 0
    SoundManager* m_SoundManager = nullptr;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    FMOD::DSP* m_MasterDSP = nullptr;
    AudioEffectPlugin* m_MasterDSPPlugin = nullptr;
    std::vector<AudioEffectPlugin*> m_EffectPlugins;
    FMOD_GUID m_OutputDeviceGUID{};
    FMOD_OUTPUTTYPE m_NoSoundOutput = FMOD_OUTPUTTYPE_NOSOUND;
    std::vector<AudioSource*> m_Sources;
    std::vector<AudioSource*> m_ScheduledSources;
    std::vector<ReverbZone*> m_ReverbZones;
    AudioListenerPose m_ListenerPose;
};

#pragma once
// AudioManager: the project's audio settings (manager-table slot 3, read from
// "globalgamemanagers") and the owner of the running audio system. Its post-load step starts the
// mixer from the settings, or re-applies the volume and 3D settings, or resets the mixer when the
// format changed; every frame it runs the audio objects' updates and the mixer's, performs a reset
// a device change asked for, and tells scripts that the audio configuration changed.
//
//   if (AudioManager* audio = GetAudioManagerIfExists())
//       if (FMOD::System* system = audio->GetFMODSystem()) ...
//
// Main thread only.

#include "Runtime/Audio/AudioManagerCore.h"
#include "Runtime/Audio/AudioSettings.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <memory>
#include <vector>

class AudioListener;
namespace Orvex
{
class AudioSource;
class ReverbZone;
} // namespace Orvex
class ScriptAudioBuffers;
class WWW;

class AudioManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(AudioManager)),
    };

    explicit AudioManager(MemoryLabel label);
    ~AudioManager() override;

    // The defaults of the settings table; the output device back to the default one.
    void InitializeDefaults() override;
    // Every setting held to its range.
    void CheckConsistency() override;
    // Starts or re-applies the settings; nothing while audio is disabled in them.
    void PostLoad(int mode) override;
    // Stops the mixer and releases the system.
    void PrepareForDestroy() override;

    // Once a frame: the mixer's update, a requested reset, the configuration-changed notification.
    void Update();
    void FixedUpdate();

    void SetPause(bool paused) { m_Runtime->SetPause(paused); }
    void SetPausedByPlayer(bool paused) { m_Runtime->SetPausedByPlayer(paused); }
    bool IsAudioPaused(bool ignoresListenerPause) const { return m_Runtime->IsAudioPaused(ignoresListenerPause); }
    bool IsAudioDisabled() const { return m_Runtime->IsAudioDisabled(); }

    FMOD::System* GetFMODSystem() const { return m_Runtime->GetFMODSystem(); }
    SoundManager* GetSoundManager() const { return m_Runtime->GetSoundManager(); }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_Runtime->GetChannelGroup_FX_IgnoreVolume(); }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_Runtime->GetChannelGroup_FX_UseVolume(); }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const
    {
        return m_Runtime->GetChannelGroup_NoFX_IgnoreVolume();
    }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_Runtime->GetChannelGroup_NoFX_UseVolume(); }
    std::uint64_t GetDSPClock() const { return m_Runtime->GetDSPClock(); }
    const std::string& GetLastErrorString() const { return m_Runtime->GetLastErrorString(); }
    int GetLastErrorCode() const { return m_Runtime->GetLastErrorCode(); }

    // A mixer sound reading a download as it arrives (stream), or once it is complete (a compressed
    // or a PCM sample); null without a system, or with the mixer's error kept as the last one.
    FMOD::Sound* CreateStreamSound(WWW* download, FMOD_SOUND_TYPE type, FMOD_SOUND_FORMAT format, int frequency,
                                   int channels, bool stream, bool compressed);

    // An endless mixer stream of 22050 Hz mono 16-bit samples read from a movie clip's queue as it
    // plays; null without a system, or with the mixer's error kept as the last one.
    FMOD::Sound* CreateMovieSound();

    // Stops and starts the mixer, then tells scripts.
    void ResetAudioSystem();
    // Tells scripts once per change, at most two levels deep: a handler that changes the
    // configuration again is answered once more, a third level is refused with an error.
    void DispatchConfigurationChanged();

    bool SelectOutputDevice(const FMOD_GUID* guid) { return m_Runtime->SelectOutputDevice(guid); }
    void SetOutputDeviceGUID(const FMOD_GUID* guid) { m_Runtime->SetOutputDeviceGUID(guid); }
    AudioEffectPlugin** GetEffectPluginList(int* count) { return m_Runtime->GetEffectPluginList(count); }

    // The listeners enabled, in the order they were; the active one is the last.
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    AudioListener* GetActiveListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.back(); }
    const std::vector<AudioListener*>& GetListeners() const { return m_Listeners; }

    // The enabled source and reverb-zone components, handed their transforms every frame before
    // the mixer's objects update; a manager that goes first takes their running objects away.
    void AddSourceComponent(Orvex::AudioSource* source);
    void RemoveSourceComponent(Orvex::AudioSource* source);
    void AddReverbZoneComponent(Orvex::ReverbZone* zone);
    void RemoveReverbZoneComponent(Orvex::ReverbZone* zone);

    // The script arrays of the filters and sample readers, made (and filled) when missing.
    ScriptAudioBuffers* GetScriptAudioBuffers();

    const AudioSettings& GetSettings() const { return m_Settings; }
    AudioSettings& GetSettingsForEdit() { return m_Settings; }
    AudioManagerCore& GetRuntime() { return *m_Runtime; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void RebuildScriptAudioBuffers();

    AudioSettings m_Settings;
    std::unique_ptr<AudioManagerCore> m_Runtime;
    int m_NotificationDepth = 0;
    std::vector<AudioListener*> m_Listeners;
    std::vector<Orvex::AudioSource*> m_SourceComponents;
    std::vector<Orvex::ReverbZone*> m_ReverbZoneComponents;
    std::unique_ptr<ScriptAudioBuffers> m_ScriptAudioBuffers;
};

// The manager of slot 3; it must be loaded.
AudioManager& GetAudioManager();
// The same, or null before the managers are loaded.
AudioManager* GetAudioManagerIfExists();

// How the configuration-changed notification reaches scripts (the audio module installs the
// script call); without one the notification goes nowhere.
typedef void (*AudioConfigurationChangedHandler)(bool deviceWasChanged);
void SetAudioConfigurationChangedHandler(AudioConfigurationChangedHandler handler);

template<typename TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.m_Volume, "m_Volume", kNotEditableMetaFlag);
    transfer.Transfer(m_Settings.m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_Settings.m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_Settings.m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_Settings.m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_Settings.m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_Settings.m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_Settings.m_RealVoiceCount, "m_RealVoiceCount");
    if constexpr (!TransferFunction::IsRemapping())
    {
        CoreString plugin(m_Settings.m_SpatializerPlugin.c_str());
        transfer.Transfer(plugin, "m_SpatializerPlugin");
        if constexpr (TransferFunction::IsReading())
            m_Settings.m_SpatializerPlugin.assign(plugin.c_str(), plugin.size());
        transfer.Align();
    }
    transfer.Transfer(m_Settings.m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}

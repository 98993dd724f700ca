/*
 * Owns the running mixer and drives it once per frame for the listeners, sources and reverb zones
 * registered with it. Update refreshes listener and component positions, advances the mixer, then
 * handles a requested reset and reports configuration changes. A reset replaces the mixer and
 * rebuilds what depended on it: clip sounds, script buffers and filter units. Two atomics carry
 * the listener state and rolloff scale to the mixer's thread, which reads nothing else of the
 * manager.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioComponents.h"
#include "Runtime/Audio/AudioLowPassFilter.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <atomic>

ORVEX_IMPLEMENT_CLASS(AudioManager, AudioManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(AudioManager)

namespace AudioManagerDetail
{
AudioConfigurationChangedHandler s_ConfigurationChangedHandler = nullptr;

// The running system of the manager: a reset also brings back what the engine's audio objects
// hold in the mixer, and a shutdown releases it first.
class AudioManagerRuntime : public AudioManagerCore
{
public:
    explicit AudioManagerRuntime(AudioManager& owner) : m_Owner(owner) {}
    // Shutdown is called here, while this class's overrides are still in effect; from the base
    // destructor, virtual calls would no longer reach them.
    ~AudioManagerRuntime() override { Shutdown(); }

    // Sends a reset asked of the runtime through the manager, so the engine objects are rebuilt as
    // well. The manager then calls ResetCore, whose qualified call reaches the base version and
    // avoids coming back here.
    void ResetAudioSystem() override { m_Owner.ResetAudioSystem(); }
    void ResetCore() { AudioManagerCore::ResetAudioSystem(); }

protected:
    // Every clip's sound goes before its sound manager.
    void ReleaseClipSounds() override
    {
        dynamic_array<Object*> clips;
        FindObjectsOfType(ClassID(AudioClip), clips);
        for (Object* clip : clips)
            static_cast<AudioClip*>(clip)->ReleaseSound();
    }

    // The filters' units go with the mixer; each keeps whether it was bypassed for the next start.
    void ReleaseAudioObjects() override
    {
        // Built-in filters need no saved state, because a new unit takes its bypass from the
        // component's enabled switch.
        dynamic_array<Object*> builtinFilters;
        FindObjectsOfType(ClassID(AudioFilter), builtinFilters);
        for (Object* filter : builtinFilters)
            static_cast<AudioFilter*>(filter)->ReleaseDSP();
        for (AudioCustomFilter* customFilter : GetLiveAudioCustomFilters())
        {
            FMOD::DSP* dsp = customFilter->GetDSP();
            if (dsp == nullptr)
                continue;
            // The state has to be read before the unit is released; ResetAudioSystem gives it to
            // the replacement.
            FMOD_RESULT result = dsp->getBypass(&customFilter->m_SavedBypassState);
            if (result != FMOD_OK)
                LogFMODCallFailure(__FILE__, __LINE__, "result = dsp->getBypass(&customFilter->m_SavedBypassState)",
                                   result);
            customFilter->ReleaseDSP();
        }
    }

private:
    AudioManager& m_Owner;
};
} // namespace AudioManagerDetail

using namespace AudioManagerDetail;

namespace AudioManagerDetail
{
// What the mixer's thread may read of the manager: whether a listener is active and the rolloff
// scale, published by the main thread. The listener's place reaches the mixer through its own
// listener attributes, so the distance the mixer measured is the voice's distance to it.
std::atomic<bool> s_HasActiveListener{false};
// Relaxed ordering is enough for this value, as no other data is published through it.
std::atomic<float> s_RolloffScale{1.0F};

// A voice's distance volume at the mixer's distance from the active listener (0 without one).
// Runs on the mixer's thread: it reads no engine object.
float VoiceRolloff(FMOD::Channel* channel, float distance)
{
    SoundChannelInstance* voice = SoundChannelInstance::FromChannel(channel);
    // A channel without a voice or rolloff settings keeps its full volume.
    if (voice == nullptr || voice->GetRolloff() == nullptr)
        return 1.0F;
    // Without a listener the curve is evaluated at distance 0, as if the sound were at the ear.
    const float fromListener = s_HasActiveListener.load(std::memory_order_acquire) ? distance : 0.0F;
    return CalculateRolloff(*voice->GetRolloff(), fromListener, s_RolloffScale.load(std::memory_order_relaxed));
}
} // namespace AudioManagerDetail

void SetAudioConfigurationChangedHandler(AudioConfigurationChangedHandler handler)
{
    s_ConfigurationChangedHandler = handler;
}

// Dereferences the table entry unchecked, so it is for callers that know the manager exists;
// others use GetAudioManagerIfExists.
AudioManager& GetAudioManager()
{
    return *static_cast<AudioManager*>(GetManagerFromTable(AudioManager::kManagerTableSlot));
}

AudioManager* GetAudioManagerIfExists()
{
    return static_cast<AudioManager*>(PeekManagerTable(AudioManager::kManagerTableSlot));
}

AudioManager::AudioManager(MemoryLabel label)
    : GlobalGameManager(label), m_Runtime(std::make_unique<AudioManagerRuntime>(*this))
{
    GetGlobalCallbacks().didReloadScriptDomain.Register(&AudioManager::RebuildScriptAudioBuffers);
    SetAudioRolloffQuery(&AudioManagerDetail::VoiceRolloff);
}

// The callback goes first, so a script reload can't reach a manager being torn down. The runtime
// is then destroyed while the members it may use through its owner reference still exist.
AudioManager::~AudioManager()
{
    GetGlobalCallbacks().didReloadScriptDomain.Unregister(&AudioManager::RebuildScriptAudioBuffers);
    m_Runtime.reset();
    m_ScriptAudioBuffers.reset();
}

void AudioManager::RebuildScriptAudioBuffers()
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->GetScriptAudioBuffers()->Rebuild();
}

ScriptAudioBuffers* AudioManager::GetScriptAudioBuffers()
{
    // Made on first use, so a project that never asks for script buffers doesn't pay for them.
    if (m_ScriptAudioBuffers == nullptr)
    {
        m_ScriptAudioBuffers = std::make_unique<ScriptAudioBuffers>();
        m_ScriptAudioBuffers->Rebuild();
    }
    return m_ScriptAudioBuffers.get();
}

// Removing first keeps the list free of duplicates and moves a listener that is added again to the
// end, the place of the active one.
void AudioManager::AddListener(AudioListener* listener)
{
    RemoveListener(listener);
    m_Listeners.push_back(listener);
    AudioManagerDetail::s_HasActiveListener.store(true, std::memory_order_release);
}

void AudioManager::RemoveListener(AudioListener* listener)
{
    std::erase(m_Listeners, listener);
    AudioManagerDetail::s_HasActiveListener.store(!m_Listeners.empty(), std::memory_order_release);
    // The pose is reset when the last listener leaves. If others remain, the newly active one
    // replaces it at its next DoUpdate.
    if (m_Listeners.empty())
        m_Runtime->SetListenerPose(AudioListenerPose());
}

void AudioManager::InitializeDefaults()
{
    Super::InitializeDefaults();
    m_Settings.InitializeDefaults();
    m_Runtime->SetOutputDeviceGUID(nullptr);
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Settings.CheckConsistency();
}

void AudioManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Disabled audio doesn't start a mixer, but if one is already running the settings are still
    // applied to it.
    if (m_Settings.m_DisableAudio && m_Runtime->GetFMODSystem() == nullptr)
        return;
    m_Runtime->Apply(m_Settings);
}

// Follows the listeners' scheme: removal before insertion means a source is held once, however
// often it is added.
void AudioManager::AddSourceComponent(Orvex::AudioSource* source)
{
    RemoveSourceComponent(source);
    m_SourceComponents.push_back(source);
}

void AudioManager::RemoveSourceComponent(Orvex::AudioSource* source)
{
    std::erase(m_SourceComponents, source);
}

void AudioManager::AddReverbZoneComponent(Orvex::ReverbZone* zone)
{
    RemoveReverbZoneComponent(zone);
    m_ReverbZoneComponents.push_back(zone);
}

void AudioManager::RemoveReverbZoneComponent(Orvex::ReverbZone* zone)
{
    std::erase(m_ReverbZoneComponents, zone);
}

// Releases from the outside in: sources and zones let go of their mixer objects, the lists and the
// listener flag are cleared, and then the mixer shuts down. The loops run over copies, so a
// release that unregisters its component can't invalidate the iteration.
void AudioManager::PrepareForDestroy()
{
    // The components' running objects hold the mixer that goes now.
    for (Orvex::AudioSource* source : std::vector<Orvex::AudioSource*>(m_SourceComponents))
        source->ReleaseRuntime();
    for (Orvex::ReverbZone* zone : std::vector<Orvex::ReverbZone*>(m_ReverbZoneComponents))
        zone->ReleaseRuntime();
    m_SourceComponents.clear();
    m_ReverbZoneComponents.clear();
    m_Listeners.clear();
    AudioManagerDetail::s_HasActiveListener.store(false, std::memory_order_release);
    m_Runtime->Shutdown();
    m_ScriptAudioBuffers.reset();
    Super::PrepareForDestroy();
}

void AudioManager::FixedUpdate()
{
    // Runs over a copy, so a listener may be added or removed during the calls.
    for (AudioListener* listener : std::vector<AudioListener*>(m_Listeners))
        listener->FixedUpdate();
}

void AudioManager::Update()
{
    // Published before the early return, so the scale is current even while no mixer is running.
    AudioManagerDetail::s_RolloffScale.store(m_Settings.m_RolloffScale, std::memory_order_relaxed);
    if (m_Runtime->GetFMODSystem() == nullptr)
        return;
    m_Runtime->StartScheduledSources();
    // Listeners move before the sources, so this frame's source work sees the new listener pose.
    for (AudioListener* listener : std::vector<AudioListener*>(m_Listeners))
        listener->Update();
    // Transforms are copied into the running objects first, because UpdateSourcesAndZones below
    // works from them.
    for (Orvex::AudioSource* source : m_SourceComponents)
        source->SyncTransform();
    for (Orvex::ReverbZone* zone : m_ReverbZoneComponents)
        zone->SyncTransform();
    const TimeManager* time = GetTimeManagerIfExists();
    m_Runtime->UpdateSourcesAndZones(time != nullptr ? time->GetInverseDeltaTime() : 1.0F);
    m_Runtime->Update();
    // A reset is carried out after the mixer's update, when no step of this frame still needs the
    // old system.
    if (m_Runtime->TakeResetRequest())
        ResetAudioSystem();
    DispatchConfigurationChanged();
}

// Order matters here. The core reset brings up the new mixer, the clips reload their sounds into
// it, and the script buffers are rebuilt. Listeners then make new filter units and link them, and
// lastly the live script filters get their units and saved bypass states back. The configuration
// handler runs at the end, when all of this is in place.
void AudioManager::ResetAudioSystem()
{
    // The cast holds because the constructor makes m_Runtime as an AudioManagerRuntime.
    static_cast<AudioManagerRuntime&>(*m_Runtime).ResetCore();
    // The clips' sounds went with the old mixer.
    dynamic_array<Object*> clips;
    FindObjectsOfType(ClassID(AudioClip), clips, true);
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->ReloadFromDisk();
    if (m_ScriptAudioBuffers != nullptr)
        m_ScriptAudioBuffers->Rebuild();
    for (AudioListener* listener : std::vector<AudioListener*>(m_Listeners))
        listener->ApplyFilters();
    for (AudioCustomFilter* customFilter : GetLiveAudioCustomFilters())
        if (FMOD::DSP* dsp = customFilter->GetOrCreateDSP())
            FMOD_ASSERT(dsp->setBypass(customFilter->m_SavedBypassState));
    DispatchConfigurationChanged();
}

// Does nothing unless the runtime has a pending change. A handler that itself changes the
// configuration can lead back here, so the nesting depth is counted.
void AudioManager::DispatchConfigurationChanged()
{
    bool deviceWasChanged = false;
    if (!m_Runtime->TakeConfigurationChanged(&deviceWasChanged))
        return;
    // The depth is read before it is raised: the outer call sees 0 and a nested one sees 1, and
    // both run the handler. A third level sees 2 and logs the error instead, which ends the
    // recursion.
    const int depth = m_NotificationDepth++;
    if (depth <= 1)
    {
        if (s_ConfigurationChangedHandler != nullptr)
            s_ConfigurationChangedHandler(deviceWasChanged);
    }
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    // Lowered on both branches, so the count returns to 0 once the outer call ends.
    --m_NotificationDepth;
}

// Creates a sound with no file behind it: the name is null and the samples come from
// AudioClip::moviepcmread. The format is fixed at 16-bit mono, 22050 Hz. Returns null without a
// mixer, or when creation fails, in which case the error is kept in the runtime.
FMOD::Sound* AudioManager::CreateMovieSound()
{
    FMOD::System* system = GetFMODSystem();
    if (system == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = 136;
    exinfo.length = 0xFFFFFFFF;
    // At 22050 Hz, 4096 samples last about 0.19 seconds.
    exinfo.decodebuffersize = 4096;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.defaultfrequency = 22050;
    exinfo.numchannels = 1;
    exinfo.pcmreadcallback = reinterpret_cast<void*>(&AudioClip::moviepcmread);
    FMOD::Sound* sound = nullptr;
    const FMOD_RESULT result = system->createSound(nullptr, 0x20004D1, &exinfo, &sound);
    if (result != FMOD_OK)
    {
        m_Runtime->SetLastError(result);
        return nullptr;
    }
    return sound;
}

// Opens a sound whose bytes come from a download through AudioClip's four file callbacks. Returns
// null without a mixer or on failure, with the failing result stored as the runtime's last error.
FMOD::Sound* AudioManager::CreateStreamSound(WWW* download, FMOD_SOUND_TYPE type, FMOD_SOUND_FORMAT format,
                                             int frequency, int channels, bool stream, bool compressed)
{
    FMOD::System* system = GetFMODSystem();
    if (system == nullptr)
        return nullptr;
    const FMOD_MODE kIgnoreTags = 0x2000000;
    const FMOD_MODE kMPEGSearch = 0x8000;
    // The stream flag wins: when it is set, the compressed flag has no effect.
    FMOD_MODE mode = stream ? 0x20000D1 : (compressed ? 0x2000251 : 0x2000151);
    // MPEG data drops the ignore-tags bit and gains the search bit, so the streaming mode
    // 0x20000D1 becomes 0x80D1.
    if (type == FMOD_SOUND_TYPE_MPEG)
        mode = (mode & ~kIgnoreTags) | kMPEGSearch;
    // Raw data has no header to describe it, so FMOD relies on the format, frequency and channel
    // count filled in below.
    if (type == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = 136;
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = type;
    exinfo.format = format;
    exinfo.defaultfrequency = frequency;
    exinfo.numchannels = channels;
    exinfo.useropen = reinterpret_cast<void*>(&AudioClip::DownloadOpen);
    exinfo.userclose = reinterpret_cast<void*>(&AudioClip::DownloadClose);
    exinfo.userread = reinterpret_cast<void*>(&AudioClip::DownloadRead);
    exinfo.userseek = reinterpret_cast<void*>(&AudioClip::DownloadSeek);
    exinfo.userdata = download;
    FMOD::Sound* sound = nullptr;
    // The download pointer takes the place of the file name and is not text; it is also passed as
    // the user data.
    const FMOD_RESULT result = system->createSound(reinterpret_cast<const char*>(download), mode, &exinfo, &sound);
    if (result != FMOD_OK)
    {
        m_Runtime->SetLastError(result);
        return nullptr;
    }
    return sound;
}

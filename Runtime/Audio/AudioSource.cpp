/*
 * Starts an emitter's voices, feeds them distance-driven values and takes them down again.
 * NewVoice links a voice to the source, so a voice that reports itself detached drops out of
 * m_Channel or m_OneShots; Stop cuts that link first and does the bookkeeping itself. Sound runs
 * from the dry group through the wet group to the output parent, or straight to the parent when
 * effects are bypassed. The play calls do nothing until CreateGroups has made the groups. Failed
 * mixer calls are mostly logged and the work continues.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManagerCore.h"
#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <algorithm>
#include <cmath>

namespace AudioSourceDetail
{
FMOD_VECTOR ToFMOD(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

// Logs a failed call with its text; the work goes on.
void Check(FMOD_RESULT result, const char* call)
{
    if (result != FMOD_OK)
        LogFMODCallFailure(__FILE__, __LINE__, call, result);
}

// A single key makes EvaluateSourceCurve return this value at every distance.
AnimationCurve ConstantCurve(float value)
{
    AnimationCurve curve;
    curve.AddKey(AnimationCurve::Keyframe(0.0F, value));
    return curve;
}
} // namespace AudioSourceDetail

using namespace AudioSourceDetail;

float EvaluateSourceCurve(AnimationCurve& curve, float distance, float maxDistance)
{
    if (curve.GetKeyCount() == 0)
        return 0.0F;
    // Keys are read over a 0 to 1 range: distance 25 with maximum 100 evaluates at 0.25. Beyond
    // the maximum the argument exceeds 1 and the curve decides.
    if (maxDistance > 0.0F && curve.GetKeyCount() > 1)
        return curve.Evaluate(distance / maxDistance);
    return curve.GetKey(0).value;
}

// Worked values: 1.1 gives 1000, 1 gives 0 and 0.5 gives about -602. NaN fails both comparisons
// and ends up silent.
int ReverbZoneMixToRoomLevel(float mix)
{
    if (mix > 1.0F)
        return static_cast<int>((mix - 1.0F) * 10000.0F);
    if (mix > 0.0F)
        return static_cast<int>(2000.0F * std::log10(mix));
    return -10000;
}

// The constant curves start the source with spatial blend 0, no spread and the full reverb-zone
// mix.
AudioSource::AudioSource(AudioManagerCore& audio)
    : m_SpatialBlendCurve(ConstantCurve(0.0F)), m_SpreadCurve(ConstantCurve(0.0F)),
      m_ReverbZoneMixCurve(ConstantCurve(1.0F)), m_Audio(audio)
{
    // The rolloff points into this very object, so a member-wise copy would refer to the other
    // source's curve.
    m_Rolloff.customCurve = &m_CustomRolloffCurve;
    CreateGroups();
    m_Audio.AddSource(this);
}

// Unregisters first, so the manager no longer lists a source that is being dismantled. The manager
// must outlive the source, because destruction calls into it.
AudioSource::~AudioSource()
{
    m_Audio.RemoveSource(this);
    Cleanup();
}

// An existing dry group makes this a no-op, so after a mixer restart new groups appear only if
// Cleanup has cleared the old pointers.
void AudioSource::CreateGroups()
{
    FMOD::System* system = m_Audio.GetFMODSystem();
    if (system == nullptr || m_dryGroup != nullptr)
        return;
    Check(system->createChannelGroup("AudioSource dry", &m_dryGroup), "system->createChannelGroup(dry)");
    Check(system->createChannelGroup("AudioSource wet", &m_wetGroup), "system->createChannelGroup(wet)");
    ApplyGroups();
}

void AudioSource::ApplyGroups()
{
    HangGroups();
    ApplyFilters();
}

void AudioSource::HangGroups()
{
    if (m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    // An output mixer group takes precedence over both listener flags, which choose among the
    // manager's four groups only without one.
    FMOD::ChannelGroup* newParentGroup = m_OutputGroup;
    if (newParentGroup == nullptr)
    {
        if (m_BypassListenerEffects)
            newParentGroup = m_IgnoreListenerVolume ? m_Audio.GetChannelGroup_NoFX_IgnoreVolume()
                                                    : m_Audio.GetChannelGroup_NoFX_UseVolume();
        else
            newParentGroup = m_IgnoreListenerVolume ? m_Audio.GetChannelGroup_FX_IgnoreVolume()
                                                    : m_Audio.GetChannelGroup_FX_UseVolume();
    }
    if (newParentGroup == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    // With effects bypassed the dry group skips the wet group, which stays where it was and
    // carries none of this source's sound. The parent is compared first so that an unchanged
    // arrangement is not hung again.
    if (m_BypassEffects)
    {
        Check(m_dryGroup->getParentGroup(&parentGroup), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parentGroup != newParentGroup)
            Check(newParentGroup->addGroup(m_dryGroup), "newParentGroup->addGroup(m_dryGroup)");
        return;
    }
    Check(m_dryGroup->getParentGroup(&parentGroup), "m_dryGroup->getParentGroup(&parentGroup)");
    if (parentGroup != m_wetGroup)
        Check(m_wetGroup->addGroup(m_dryGroup), "m_wetGroup->addGroup(m_dryGroup)");
    Check(m_wetGroup->getParentGroup(&parentGroup), "m_wetGroup->getParentGroup(&parentGroup)");
    if (parentGroup != newParentGroup)
        Check(newParentGroup->addGroup(m_wetGroup), "newParentGroup->addGroup(m_wetGroup)");
}

// Runs as part of ApplyGroups, so a change to m_Spatialize takes effect at the next such call. An
// existing unit is kept.
void AudioSource::ApplySpatializer()
{
    if (!m_Spatialize)
    {
        ReleaseSpatializer();
        return;
    }
    if (m_SpatializerDSP != nullptr || m_dryGroup == nullptr)
        return;
    AudioEffectPlugin* plugin = m_Audio.FindSpatializerPlugin();
    if (plugin == nullptr)
        return;
    AudioEffectSpatializerData* data = nullptr;
    FMOD::DSP* dsp = CreateEffectDSP(plugin, m_Audio.GetFMODSystem(), this, nullptr, &data);
    if (dsp == nullptr)
        return;
    // Without its data block the unit could not receive the per-frame matrices and levels, so it
    // is given back.
    if (data == nullptr)
    {
        Check(dsp->release(), "spatializer->release()");
        return;
    }
    m_SpatializerDSP = dsp;
    m_SpatializerEffectData = data;
    Check(m_dryGroup->addDSP(dsp, nullptr), "m_dryGroup->addDSP(spatializer, 0)");
}

// The data block belongs to the unit's state, so its pointer must be dropped together with the
// unit; UpdateChannel3D tests it before writing.
void AudioSource::ReleaseSpatializer()
{
    if (m_SpatializerDSP != nullptr)
        Check(m_SpatializerDSP->release(), "spatializer->release()");
    m_SpatializerDSP = nullptr;
    m_SpatializerEffectData = nullptr;
}

void AudioSource::ApplyFilters()
{
    ApplySpatializer();
    AudioLowPassFilter* lowPass = m_LowPass;
    if (lowPass == nullptr || m_wetGroup == nullptr)
        return;
    // A unit that already exists is taken to be in the chain and only has its active flag
    // refreshed. Cleanup releases it along with the groups, so new groups get a new unit.
    FMOD::DSP* dsp = lowPass->GetDSP();
    if (dsp == nullptr)
    {
        dsp = lowPass->GetOrCreateDSP(m_Audio.GetFMODSystem());
        if (dsp == nullptr)
            return;
        Check(m_wetGroup->addDSP(dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)");
    }
    Check(dsp->setActive(!m_BypassEffects), "dsp->setActive(!m_BypassEffects)");
}

float AudioSource::CalculateRolloff(float distance) const
{
    return ::CalculateRolloff(m_Rolloff, distance, m_Audio.GetSettings().m_RolloffScale);
}

SoundChannelInstance* AudioSource::NewVoice(float volumeScale)
{
    auto* voice = new SoundChannelInstance();
    voice->SetOwner(this, &AudioSource::OnVoiceDetached);
    voice->SetRolloff(&m_Rolloff);
    voice->setChannelGroup(m_dryGroup);
    // The source volume and the per-play scale share factor 0: 0.5 and 0.5 give 0.25.
    voice->SetVolumeFactor(0, m_Volume * volumeScale);
    // A voice made during a pause starts out paused; UpdatePause lets it go later.
    voice->SetPaused(m_Paused);
    return voice;
}

void AudioSource::Play(const SoundHandle& handle)
{
    SoundManager* sounds = m_Audio.GetSoundManager();
    if (sounds == nullptr || m_dryGroup == nullptr)
        return;
    Stop(false);
    // The voice is stored before the sound is requested, so a detach reported during that call
    // finds it and clears m_Channel.
    m_Channel = NewVoice(1.0F);
    SoundChannelInstance* voice = m_Channel;
    sounds->PlayWhenLoaded(handle, voice);
}

void AudioSource::PlayScheduled(const SoundHandle& handle, double time)
{
    SoundManager* sounds = m_Audio.GetSoundManager();
    if (sounds == nullptr || m_dryGroup == nullptr)
        return;
    Stop(false);
    m_Channel = NewVoice(1.0F);
    // This second pause is separate from the ordinary one, so UpdatePause cannot let the voice go
    // before its start is set.
    m_Channel->SetSecondPause(true);
    // Must follow Stop, whose ForgetSchedule would zero the time and take the source off the
    // waiting list.
    m_ScheduledTime = time;
    m_Audio.AddScheduledSource(this);
    sounds->PlayWhenLoaded(handle, m_Channel);
}

bool AudioSource::SetScheduledStartTime(double time)
{
    if (m_Channel == nullptr)
        return false;
    const auto& waiting = m_Audio.GetScheduledSources();
    // While the source still waits for the manager, replacing the time is enough. Once the start
    // is on the clock, the delay itself is rewritten; a voice from plain Play has neither and is
    // refused.
    if (std::find(waiting.begin(), waiting.end(), this) != waiting.end())
    {
        m_ScheduledTime = time;
        return true;
    }
    if (!m_HasScheduledStart)
        return false;
    SetScheduledStart(m_Audio.ScheduledTimeToDSPClock(time));
    return true;
}

bool AudioSource::SetScheduledEndTime(double time)
{
    if (m_Channel == nullptr)
        return false;
    const std::uint64_t at = m_Audio.ScheduledTimeToDSPClock(time);
    // The mixer takes the 64-bit clock as two 32-bit halves: 4294967301 becomes high 1, low 5.
    Check(m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, static_cast<unsigned int>(at >> 32),
                              static_cast<unsigned int>(at)),
          "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, hi, lo)");
    m_HasScheduledEnd = true;
    return true;
}

void AudioSource::SetScheduledStart(std::uint64_t dspClock)
{
    if (m_Channel == nullptr)
        return;
    Check(m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(dspClock >> 32),
                              static_cast<unsigned int>(dspClock)),
          "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, hi, lo)");
    m_HasScheduledStart = true;
}

// The start must already be set, or the voice would be let go without its delay. UpdatePause then
// passes the state on, and a pause of the whole audio still holds the voice.
void AudioSource::ReleaseScheduledVoice()
{
    if (m_Channel == nullptr)
        return;
    m_Channel->SetSecondPause(false);
    UpdatePause();
}

// Runs whenever the main voice goes, so that the manager does not apply the old time to the next
// one.
void AudioSource::ForgetSchedule()
{
    m_ScheduledTime = 0.0;
    m_HasScheduledStart = false;
    m_HasScheduledEnd = false;
    m_Audio.RemoveScheduledSource(this);
}

void AudioSource::PlayOneShot(const SoundHandle& handle, float volumeScale)
{
    SoundManager* sounds = m_Audio.GetSoundManager();
    if (sounds == nullptr || m_dryGroup == nullptr)
        return;
    SoundChannelInstance* voice = NewVoice(volumeScale);
    m_OneShots.push_back(voice);
    sounds->PlayWhenLoaded(handle, voice);
}

void AudioSource::Update(const AudioListenerPose& listener, float inverseDeltaTime)
{
    // A voice may go while it is updated (its channel reported gone): walk a copy.
    const std::vector<SoundChannelInstance*> oneShots = m_OneShots;
    if (m_Channel != nullptr)
        UpdateChannel3D(*m_Channel, listener, inverseDeltaTime);
    // An earlier update may have removed a voice from the live list, so the copied pointer is used
    // only if it is still there.
    for (SoundChannelInstance* voice : oneShots)
        if (std::find(m_OneShots.begin(), m_OneShots.end(), voice) != m_OneShots.end())
            UpdateChannel3D(*voice, listener, inverseDeltaTime);
    // Stored after all voices are updated; storing it per voice would give the second one zero
    // velocity.
    m_LastPosition = m_LocalToWorld.GetPosition();
    m_HasLastPosition = true;
}

void AudioSource::UpdateChannel3D(SoundChannelInstance& voice, const AudioListenerPose& listener,
                                  float inverseDeltaTime)
{
    bool playing = false;
    // Only the handle check matters here, not the playing flag. A channel that is gone ends the
    // work before the voice is touched again.
    if (voice.isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    const Vector3f position = m_LocalToWorld.GetPosition();
    // The first update has no earlier position and reports no movement. Later, a move of 2 units
    // with an inverse frame time of 50 gives 100 units per second.
    const Vector3f velocity = m_HasLastPosition ? (position - m_LastPosition) * inverseDeltaTime : Vector3f(0, 0, 0);
    const FMOD_VECTOR fmodPosition = ToFMOD(position), fmodVelocity = ToFMOD(velocity);
    voice.set3DAttributes(&fmodPosition, &fmodVelocity);
    // Without a listener the distance is 0, so the curves are read at their start.
    const float distance = listener.present ? Magnitude(position - listener.position) : 0.0F;
    const float maxDistance = m_Rolloff.maxDistance;

    if (AudioLowPassFilter* lowPass = m_LowPass)
        lowPass->SetCutoff(AudioLowPassFilter::CutoffForLevel(
            EvaluateSourceCurve(lowPass->m_LowpassLevelCustomCurve, distance, maxDistance)));

    const float spatialBlendLevel = std::min(EvaluateSourceCurve(m_SpatialBlendCurve, distance, maxDistance), 1.0F);
    float spread = EvaluateSourceCurve(m_SpreadCurve, distance, maxDistance);
    spread = spread < 0.0F ? 0.0F : std::min(spread, 1.0F);
    const float stereoPan = std::min(m_StereoPan, 1.0F);
    if (m_SpatializerDSP == nullptr)
    {
        Check(voice.set3DPanLevel(spatialBlendLevel), "channel->set3DPanLevel (spatialBlendLevel)");
        Check(voice.set3DSpread(spread * 360.0F), "channel->set3DSpread (spread * 360.0f)");
        Check(voice.setPan(stereoPan), "channel->setPan (stereoPan)");
    }
    else
    {
        // The spatializer unit does the positioning, so the mixer's own panning is neutralised;
        // otherwise both would be applied to the same voice.
        Check(voice.set3DPanLevel(0.0F), "channel->set3DPanLevel (0.0f)");
        Check(voice.set3DSpread(180.0F), "channel->set3DSpread (180.0f)");
        Check(voice.setPan(0.0F), "channel->setPan (0.0f)");
    }

    // The ceiling of 1.1 limits the room level to 1000 mB.
    const float mix = m_BypassReverbZones
                          ? 0.0F
                          : std::clamp(EvaluateSourceCurve(m_ReverbZoneMixCurve, distance, maxDistance), 0.0F, 1.1F);
    FMOD_REVERB_CHANNELPROPERTIES props{};
    // The current properties are read first so that only the room level changes.
    Check(voice.getReverbProperties(&props), "channel->getReverbProperties (&props)");
    props.Room = ReverbZoneMixToRoomLevel(mix);
    Check(voice.setReverbProperties(&props), "channel->setReverbProperties(&props)");
    m_SpatializerData.reverbZoneMix = mix;

    m_SpatializerData.sourceMatrix = m_LocalToWorld;
    m_SpatializerData.listenerMatrix = listener.present ? listener.worldToLocal : m_LocalToWorld;
    if (m_SpatializerEffectData != nullptr)
    {
        // Read by the unit on the mixer's thread, as the mixer's own values are.
        AudioEffectSpatializerData& data = *m_SpatializerEffectData;
        // The unit sits in the dry group and is shared by all the source's voices. The values
        // depend on the source and listener alone, so each voice's update writes the same ones.
        std::copy_n(m_SpatializerData.listenerMatrix.GetPtr(), 16, data.listenermatrix);
        std::copy_n(m_SpatializerData.sourceMatrix.GetPtr(), 16, data.sourcematrix);
        data.spatialblend = spatialBlendLevel;
        data.reverbzonemix = mix;
        data.spread = spread * 360.0F;
        data.stereopan = stereoPan;
        data.distanceattenuation = CalculateRolloff(distance);
    }

    voice.UpdateVolume();
}

void AudioSource::UpdatePause()
{
    // Only a change of state touches the clock: entering a pause records it, leaving one shifts
    // the delays. Calls without a change just reapply the state to the voices.
    const bool paused = m_Audio.IsAudioPaused(m_IgnoreListenerPause);
    if (paused && !m_Paused)
        m_PauseStart = m_Audio.GetDSPClock();
    else if (!paused && m_Paused)
    {
        // With a start due at 100000, a pause at 60000 and a resume at 90000, the start moves by
        // 30000 to 130000. This happens before the voices resume, so a start that fell due
        // meanwhile is not sounded early.
        const std::uint64_t pausedFor = m_Audio.GetDSPClock() - m_PauseStart;
        if (m_Channel != nullptr)
            for (FMOD_DELAYTYPE type : {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END})
            {
                unsigned int hi = 0, lo = 0;
                if (m_Channel->getDelay(type, &hi, &lo) != FMOD_OK)
                    continue;
                const std::uint64_t at = (static_cast<std::uint64_t>(hi) << 32) | lo;
                // Zero means no delay was set; shifting it would invent a start or an end.
                if (at == 0)
                    continue;
                const std::uint64_t moved = at + pausedFor;
                m_Channel->setDelay(type, static_cast<unsigned int>(moved >> 32), static_cast<unsigned int>(moved));
            }
        m_PauseStart = 0;
    }
    m_Paused = paused;
    auto apply = [&](SoundChannelInstance* voice) {
        voice->SetPaused(m_Paused);
        voice->UpdatePauseState();
    };
    if (m_Channel != nullptr)
        apply(m_Channel);
    // Walks a copy, because a voice that detaches while being updated is erased from m_OneShots.
    for (SoundChannelInstance* voice : std::vector<SoundChannelInstance*>(m_OneShots))
        apply(voice);
}

void AudioSource::Stop(bool stopOneShots)
{
    if (m_Channel != nullptr)
    {
        SoundChannelInstance* voice = m_Channel;
        // The pointer, schedule and owner link are cleared before the voice stops, so its end is
        // not reported back to this source.
        m_Channel = nullptr;
        ForgetSchedule();
        voice->SetOwner(nullptr, nullptr);
        voice->Stop();
    }
    if (stopOneShots)
    {
        // Each distinct voice once: the list may name one twice.
        std::vector<SoundChannelInstance*> distinct = m_OneShots;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        m_OneShots.clear();
        for (SoundChannelInstance* voice : distinct)
        {
            voice->SetOwner(nullptr, nullptr);
            voice->Stop();
        }
    }
}

// Voices go first because they play into the dry group, then the effect units, then the groups.
// Clearing the group pointers lets Cleanup run twice and lets CreateGroups build anew.
void AudioSource::Cleanup()
{
    Stop(true);
    if (AudioLowPassFilter* lowPass = m_LowPass)
        lowPass->ReleaseDSP();
    ReleaseSpatializer();
    if (m_dryGroup != nullptr)
        Check(m_dryGroup->release(), "m_dryGroup->release()");
    if (m_wetGroup != nullptr)
        Check(m_wetGroup->release(), "m_wetGroup->release()");
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// The owner is the source pointer that NewVoice registered, which makes the cast back valid.
void AudioSource::OnVoiceDetached(void* owner, SoundChannelInstance* voice)
{
    static_cast<AudioSource*>(owner)->ChannelDetached(voice);
}

// Only forgets the voice and does not stop it. Erasing removes every entry naming the voice, and
// an unknown voice changes nothing.
void AudioSource::ChannelDetached(SoundChannelInstance* voice)
{
    if (voice == m_Channel)
    {
        m_Channel = nullptr;
        ForgetSchedule();
    }
    else
        std::erase(m_OneShots, voice);
}

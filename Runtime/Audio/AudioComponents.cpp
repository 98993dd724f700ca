/*
 * Ties the scene components Orvex::AudioSource and Orvex::ReverbZone to mixer objects of the same
 * names in the global namespace. A component keeps the settings; AddToManager builds its mixer
 * object, copies the settings in and registers the component, and RemoveFromManager undoes this.
 * With audio off no mixer object is made, and playing or syncing then does nothing. SyncTransform
 * carries later movement over to the mixer object.
 */
#include "Runtime/Audio/AudioComponents.h"

#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

ORVEX_IMPLEMENT_CLASS(AudioSource, Orvex::AudioSource, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Orvex::AudioSource)
ORVEX_IMPLEMENT_CLASS(ReverbZone, Orvex::ReverbZone, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Orvex::ReverbZone)

namespace AudioComponentsDetail
{
// With a single key there is nothing to interpolate towards, so the curve holds one value.
AnimationCurve ConstantCurve(float value)
{
    AnimationCurve curve;
    curve.AddKey(AnimationCurve::Keyframe(0.0F, value));
    return curve;
}

// The mixer's objects exist only while the mixer runs.
AudioManagerCore* RunningAudio()
{
    // A missing manager and a disabled one give the same null, so callers need a single check.
    AudioManager* audio = GetAudioManagerIfExists();
    return audio != nullptr && !audio->IsAudioDisabled() ? &audio->GetRuntime() : nullptr;
}
} // namespace AudioComponentsDetail

namespace Orvex
{
AudioSource::AudioSource(MemoryLabel label)
    : AudioBehaviour(label), m_SpatialBlendCurve(AudioComponentsDetail::ConstantCurve(0.0F)),
      m_SpreadCurve(AudioComponentsDetail::ConstantCurve(0.0F)),
      m_ReverbZoneMixCurve(AudioComponentsDetail::ConstantCurve(1.0F))
{
    // The custom rolloff starts as a fall from full volume at 0 to silence at 1.
    m_RolloffCustomCurve.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F));
    m_RolloffCustomCurve.AddKey(AnimationCurve::Keyframe(1.0F, 0.0F));
}

// Members are destroyed after this body, so m_Runtime still exists while the manager lets go of
// the component.
AudioSource::~AudioSource()
{
    // A component destroyed without leaving its lists first leaves them now.
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->RemoveSourceComponent(this);
}

// Does nothing while the mixer is off. Otherwise the order counts: settings, groups and position
// are in place before the source is registered, and playing comes last.
void AudioSource::AddToManager()
{
    AudioManagerCore* audio = AudioComponentsDetail::RunningAudio();
    if (audio == nullptr)
        return;
    m_Runtime = std::make_unique<::AudioSource>(*audio);
    ::AudioSource& runtime = *m_Runtime;
    // Copied once. Of the later changes, SyncTransform passes on just the filter and the matrix.
    runtime.m_Rolloff.mode = m_RolloffMode;
    runtime.m_Rolloff.minDistance = m_MinDistance;
    runtime.m_Rolloff.maxDistance = m_MaxDistance;
    runtime.m_CustomRolloffCurve = m_RolloffCustomCurve;
    runtime.m_SpatialBlendCurve = m_SpatialBlendCurve;
    runtime.m_SpreadCurve = m_SpreadCurve;
    runtime.m_ReverbZoneMixCurve = m_ReverbZoneMixCurve;
    runtime.m_StereoPan = m_StereoPan;
    runtime.m_Volume = m_Volume;
    runtime.m_BypassEffects = m_BypassEffects;
    runtime.m_BypassListenerEffects = m_BypassListenerEffects;
    runtime.m_BypassReverbZones = m_BypassReverbZones;
    runtime.m_IgnoreListenerPause = m_IgnoreListenerPause;
    runtime.m_IgnoreListenerVolume = m_IgnoreListenerVolume;
    runtime.m_Spatialize = m_Spatialize;
    // Must be set before ApplyGroups, which builds the filter into the groups.
    runtime.m_LowPass = LowPassOfGameObject();
    runtime.ApplyGroups();
    SyncTransform();
    GetAudioManager().AddSourceComponent(this);
    if (m_PlayOnAwake)
        Play();
}

// Leaves the manager's list before the mixer object goes, so no listed component lacks one. It
// also works if AddToManager returned early, as both steps accept having nothing to do.
void AudioSource::RemoveFromManager()
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->RemoveSourceComponent(this);
    m_Runtime.reset();
}

void AudioSource::Play()
{
    // A clip returned by LoadedClip also means that m_Runtime exists, so it needs no check of its
    // own here.
    if (AudioClip* clip = LoadedClip())
        m_Runtime->Play(clip->GetSoundHandle());
}

void AudioSource::PlayScheduled(double time)
{
    if (AudioClip* clip = LoadedClip())
        m_Runtime->PlayScheduled(clip->GetSoundHandle(), time);
}

AudioClip* AudioSource::LoadedClip()
{
    AudioClip* clip = m_AudioClip;
    if (m_Runtime == nullptr || clip == nullptr)
        return nullptr;
    // Loads a clip on first use, for instance one that does not preload. The result is not looked
    // at: the clip is returned either way, and its handle may still have no instance.
    if (clip->GetSoundHandle().GetInstance() == nullptr)
        clip->LoadSound();
    return clip;
}

AudioLowPassFilter* AudioSource::LowPassOfGameObject() const
{
    // GetGameObject needs an attached object, so the pointer is tested first. Without a filter the
    // query's null passes through the cast unchanged.
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    return static_cast<AudioLowPassFilter*>(GetGameObject().QueryComponentDerived(ClassID(AudioLowPassFilter)));
}

void AudioSource::SyncTransform()
{
    if (m_Runtime == nullptr)
        return;
    // A filter added or removed since: the groups are applied again with it.
    AudioLowPassFilter* lowPass = LowPassOfGameObject();
    // The groups are rebuilt just when the filter differs, which keeps the frequent case cheap.
    if (static_cast<AudioLowPassFilter*>(m_Runtime->m_LowPass) != lowPass)
    {
        m_Runtime->m_LowPass = lowPass;
        m_Runtime->ApplyGroups();
    }
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    // Without a transform the source keeps the matrix it had.
    if (transform == nullptr)
        return;
    Matrix4x4f localToWorld;
    transform->GetLocalToWorldMatrix(localToWorld);
    m_Runtime->SetLocalToWorld(localToWorld);
}

ReverbZone::ReverbZone(MemoryLabel label) : Behaviour(label) {}

ReverbZone::~ReverbZone()
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->RemoveReverbZoneComponent(this);
}

void ReverbZone::AddToManager()
{
    AudioManagerCore* audio = AudioComponentsDetail::RunningAudio();
    if (audio == nullptr)
        return;
    m_Runtime = std::make_unique<::ReverbZone>(*audio);
    ::ReverbZone& zone = *m_Runtime;
    zone.m_MinDistance = m_MinDistance;
    zone.m_MaxDistance = m_MaxDistance;
    zone.m_ReverbPreset = m_ReverbPreset;
    zone.m_Room = m_Room;
    zone.m_RoomHF = m_RoomHF;
    zone.m_RoomLF = m_RoomLF;
    zone.m_DecayTime = m_DecayTime;
    zone.m_DecayHFRatio = m_DecayHFRatio;
    zone.m_Reflections = m_Reflections;
    zone.m_ReflectionsDelay = m_ReflectionsDelay;
    zone.m_Reverb = m_Reverb;
    zone.m_ReverbDelay = m_ReverbDelay;
    zone.m_HFReference = m_HFReference;
    zone.m_LFReference = m_LFReference;
    zone.m_Diffusion = m_Diffusion;
    zone.m_Density = m_Density;
    // Comes before CreateReverb, which is given the zone's position and would otherwise place the
    // reverb at the initial one.
    SyncTransform();
    zone.CreateReverb(zone.GetPosition());
    GetAudioManager().AddReverbZoneComponent(this);
}

void ReverbZone::RemoveFromManager()
{
    if (AudioManager* audio = GetAudioManagerIfExists())
        audio->RemoveReverbZoneComponent(this);
    // The reverb is released explicitly before its owner is destroyed; m_Runtime is null if the
    // mixer was off when the zone was added.
    if (m_Runtime != nullptr)
        m_Runtime->ReleaseReverb();
    m_Runtime.reset();
}

void ReverbZone::SyncTransform()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    // Position alone is passed on, so rotating or scaling the object does not change the zone's
    // distances.
    if (m_Runtime != nullptr && transform != nullptr)
        m_Runtime->SetPosition(transform->GetPosition());
}
} // namespace Orvex

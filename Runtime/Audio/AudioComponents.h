#pragma once
// The audio source and reverb zone components. Each holds its stored settings and, while it is
// enabled and its game object active, the running object of the audio manager's mixer that does
// the work (Runtime/Audio/AudioSource.h, Runtime/Audio/ReverbZone.h): enabling makes it from the
// settings and, for a source set to play on awake, plays the clip; disabling lets it go, which
// stops the voices and releases the reverb. Every frame the audio manager hands each of them its
// transform before the mixer's objects update.
//
// Main thread only.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

#include <memory>

class AudioLowPassFilter;
class AudioSource;
class ReverbZone;

namespace Orvex
{
class AudioSource : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    ORVEX_DECLARE_SERIALIZE

    explicit AudioSource(MemoryLabel label);
    ~AudioSource() override;

    // Plays the clip as the main voice (nothing without a running mixer or a clip), or at a time
    // on the mixer's clock given at the audio manager's next update (::AudioSource::PlayScheduled).
    void Play();
    void PlayScheduled(double time);
    // The running source, null while the component is disabled or audio is off.
    ::AudioSource* GetRuntime() const { return m_Runtime.get(); }
    // The transform's place handed to the running source.
    void SyncTransform();
    // The running source let go (its manager goes).
    void ReleaseRuntime() { m_Runtime.reset(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0F;
    float m_MinDistance = 1.0F;
    float m_MaxDistance = 500.0F;
    int m_RolloffMode = AudioSourceRolloff::kLogarithmic;
    float m_StereoPan = 0.0F;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;
    bool m_Spatialize = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_SpatialBlendCurve;
    AnimationCurve m_SpreadCurve;
    AnimationCurve m_ReverbZoneMixCurve;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    AudioLowPassFilter* LowPassOfGameObject() const;
    // The clip with its sound loaded, null without a running source or a clip.
    AudioClip* LoadedClip();

    std::unique_ptr<::AudioSource> m_Runtime;
};

class ReverbZone : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ReverbZone, Behaviour)
    ORVEX_DECLARE_SERIALIZE

    explicit ReverbZone(MemoryLabel label);
    ~ReverbZone() override;

    ::ReverbZone* GetRuntime() const { return m_Runtime.get(); }
    void SyncTransform();
    void ReleaseRuntime() { m_Runtime.reset(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_MinDistance = 10.0F;
    float m_MaxDistance = 15.0F;
    int m_ReverbPreset = 1;
    int m_Room = -1000, m_RoomHF = -100, m_RoomLF = 0;
    float m_DecayTime = 1.49F, m_DecayHFRatio = 0.83F;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007F;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011F;
    float m_HFReference = 5000.0F, m_LFReference = 250.0F;
    float m_Diffusion = 100.0F, m_Density = 100.0F;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    std::unique_ptr<::ReverbZone> m_Runtime;
};
} // namespace Orvex

template<typename TransferFunction>
void Orvex::AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_RolloffMode, "rolloffMode");
        transfer.Transfer(m_StereoPan, "m_StereoPan");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
        transfer.Transfer(m_IgnoreListenerPause, "m_IgnoreListenerPause");
        transfer.Transfer(m_IgnoreListenerVolume, "m_IgnoreListenerVolume");
        transfer.Transfer(m_Spatialize, "m_Spatialize");
        transfer.Align();
        transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(m_SpatialBlendCurve, "panLevelCustomCurve");
        transfer.Transfer(m_SpreadCurve, "spreadCustomCurve");
        transfer.Transfer(m_ReverbZoneMixCurve, "reverbZoneMixCustomCurve");
    }
}

template<typename TransferFunction>
void Orvex::ReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_MinDistance, "m_MinDistance");
        transfer.Transfer(m_MaxDistance, "m_MaxDistance");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_Reflections, "m_Reflections");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_Reverb, "m_Reverb");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
        transfer.Transfer(m_LFReference, "m_LFReference");
    }
}

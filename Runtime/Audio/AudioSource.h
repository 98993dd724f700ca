#pragma once
// AudioSource: the per-frame and shutdown work of a sound emitter placed in the world. Its voices
// play through its own dry group (and wet group, where its effects run), hung under the effect or
// no-effect group of the listener volume it follows, or under the channel group of its output mixer
// group. Every frame each voice is placed at the source, its distance to the active listener gives
// the low-pass cutoff, spatial blend, spread and reverb-zone mix from the source's curves, and the
// voice's volume is recomputed. Pauses of the whole audio move a pending scheduled start and end by
// the paused time.
//
//   AudioSource source(audio);               // the running mixer's groups
//   source.SetLocalToWorld(matrix);
//   source.Play(handle);                     // a loaded or loading sound
//   source.Update(listener);                 // once a frame
//
// Main thread only.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/AudioManagerCore.h"
#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

#include <cstdint>
#include <vector>

class AudioLowPassFilter;
struct AudioEffectSpatializerData;
class SoundChannelInstance;
class SoundHandle;

// What a spatializer effect is handed for one voice.
struct AudioSpatializerData
{
    Matrix4x4f sourceMatrix = Matrix4x4f::identity;
    Matrix4x4f listenerMatrix = Matrix4x4f::identity;
    float reverbZoneMix = 1.0F;
};

class AudioSource
{
public:
    explicit AudioSource(AudioManagerCore& audio);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Makes the dry and wet groups when the mixer runs and has none (after every start).
    void CreateGroups();
    // Hangs the dry and wet groups where the source's settings put them; the filters' units join
    // the wet group, active unless the source bypasses effects.
    void ApplyGroups();
    // The distance volume at `distance` from the active listener.
    float CalculateRolloff(float distance) const;

    // Plays the sound as the source's main voice (stopping the one before) or as one more one-shot.
    void Play(const SoundHandle& handle);
    void PlayOneShot(const SoundHandle& handle, float volumeScale);
    // Plays the sound as the main voice at a time on the mixer's clock, in seconds: positive, from
    // the clock's start without the time spent paused; negative, that long after the manager's next
    // update; 0, at once (AudioManagerCore::ScheduledTimeToDSPClock). The voice is held until the
    // manager's next update gives it its start, sample-exact.
    void PlayScheduled(const SoundHandle& handle, double time);
    // Moves the start of a scheduled main voice (before it began), or sets the clock at which the
    // main voice ends; false without such a voice.
    bool SetScheduledStartTime(double time);
    bool SetScheduledEndTime(double time);
    double GetScheduledTime() const { return m_ScheduledTime; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    bool HasScheduledEnd() const { return m_HasScheduledEnd; }
    // The manager's part of a scheduled start: the start on the clock, then the voice let go.
    void SetScheduledStart(std::uint64_t dspClock);
    void ReleaseScheduledVoice();
    void SetLocalToWorld(const Matrix4x4f& localToWorld) { m_LocalToWorld = localToWorld; }
    // Every voice placed and re-levelled for the listener; `inverseDeltaTime` turns the move since
    // the last frame into a velocity.
    void Update(const AudioListenerPose& listener, float inverseDeltaTime);
    void UpdateChannel3D(SoundChannelInstance& voice, const AudioListenerPose& listener, float inverseDeltaTime);
    // The pause of the whole audio (or of the listener, unless the source ignores it) reaches the
    // voices; leaving a pause moves a pending scheduled start and end by its length.
    void UpdatePause();
    // Stops the main voice, and the one-shots too when asked.
    void Stop(bool stopOneShots);
    // Everything released: voices, the spatializer, the groups.
    void Cleanup();

    SoundChannelInstance* GetMainChannel() const { return m_Channel; }
    int GetOneShotCount() const { return static_cast<int>(m_OneShots.size()); }
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    const AudioSpatializerData& GetSpatializerData() const { return m_SpatializerData; }
    bool HasSpatializer() const { return m_SpatializerDSP != nullptr; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    bool IsPaused() const { return m_Paused; }

    // The settings the per-frame work reads.
    AudioSourceRolloff m_Rolloff;
    AnimationCurve m_CustomRolloffCurve;
    AnimationCurve m_SpatialBlendCurve;
    AnimationCurve m_SpreadCurve;
    AnimationCurve m_ReverbZoneMixCurve;
    float m_StereoPan = 0.0F;
    float m_Volume = 1.0F;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;
    // Spatialized by the settings' spatializer plugin, when one is registered: its unit runs in the
    // dry group and is handed the source's and the listener's matrices, blend, spread, pan,
    // reverb-zone mix and distance volume every frame, while the mixer's own 3D panning is off.
    bool m_Spatialize = false;
    // The channel group of the output mixer group, when the source has one.
    FMOD::ChannelGroup* m_OutputGroup = nullptr;
    // The low-pass filter of the source's game object, when it has one: its unit runs in the wet
    // group's chain (active unless the source bypasses effects) and its cutoff follows its curve
    // over the distance to the listener.
    PPtr<AudioLowPassFilter> m_LowPass;

private:
    void HangGroups();
    void ApplyFilters();
    void ForgetSchedule();
    void ApplySpatializer();
    void ReleaseSpatializer();
    static void OnVoiceDetached(void* owner, SoundChannelInstance* voice);
    SoundChannelInstance* NewVoice(float volumeScale);
    void ChannelDetached(SoundChannelInstance* voice);

    AudioManagerCore& m_Audio;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    SoundChannelInstance* m_Channel = nullptr;
    std::vector<SoundChannelInstance*> m_OneShots;
    Matrix4x4f m_LocalToWorld = Matrix4x4f::identity;
    Vector3f m_LastPosition;
    bool m_HasLastPosition = false;
    std::uint64_t m_PauseStart = 0;
    bool m_Paused = false;
    double m_ScheduledTime = 0.0;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    AudioSpatializerData m_SpatializerData;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    AudioEffectSpatializerData* m_SpatializerEffectData = nullptr; // the unit's, owned by its state
};

// The curve rule of the source's settings: with a positive maximum distance and more than one key,
// the curve at distance / maximum; otherwise its first key's value (0 for a curve without keys).
float EvaluateSourceCurve(AnimationCurve& curve, float distance, float maxDistance);
// A voice's reverb room level for a reverb-zone mix: (mix - 1) x 10000 mB above 1, 2000 log10(mix)
// in (0, 1], silence (-10000) otherwise.
int ReverbZoneMixToRoomLevel(float mix);

#pragma once
// One voice of a sound. It exists before the mixer gives it a channel (its sound may still be
// loading): every value set meanwhile is buffered and applied, in a fixed order, the moment a
// channel is attached; afterwards setters go straight to the mixer. The instance deletes itself
// when the mixer reports that its channel ended.
//
//   auto* voice = new SoundChannelInstance();
//   voice->setPan(-1.0F);                          // buffered
//   voice->SetFMODChannel(channel);                // applied now
//
// Main thread only: every operation asserts it.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/sound/SoundUserData.h"

struct AudioSourceRolloff;

class SoundChannelInstance
{
public:
    struct ParameterBuffer
    {
        FMOD_VECTOR position{}, velocity{}, orientation{};
        float insideConeAngle = 360, outsideConeAngle = 360, outsideVolume = 1;
        float dopplerLevel = 1, minDistance = 1, maxDistance = 500, panLevel = 1, spread = 0;
        FMOD_CHANNEL_CALLBACK callback = nullptr;
        FMOD::ChannelGroup* group = nullptr;
        unsigned int delayHi[FMOD_DELAYTYPE_MAX] = {};
        unsigned int delayLo[FMOD_DELAYTYPE_MAX] = {};
        float pan = 0;
        unsigned int positionPCM = 0, positionMS = 0;
        int priority = 128;
        FMOD_REVERB_CHANNELPROPERTIES reverb{};
        bool mute = false, loop = false;

        bool hasPosition = false, hasVelocity = false, hasOrientation = false, hasInsideAngle = false,
             hasOutsideAngle = false, hasOutsideVolume = false, hasDoppler = false, hasMinDistance = false,
             hasMaxDistance = false, hasPanLevel = false, hasSpread = false, hasCallback = false, hasGroup = false;
        bool hasDelay[FMOD_DELAYTYPE_MAX] = {};
        bool hasPan = false, hasPositionPCM = false, hasPositionMS = false, hasPriority = false, hasReverb = false,
             hasMute = false, hasLoop = false;
        bool anything = false;

        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance();
    ~SoundChannelInstance();

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DPanLevel(float panlevel);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT set3DConeSettings(float inside, float outside, float volume);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT unit);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT isPlaying(bool* playing);

    void SetVolumeFactor(int index, float value);
    void SetPitch(float pitch) { m_Pitch = pitch; }
    void SetPaused(bool paused) { m_Paused = paused; }
    // The owner's own hold (a voice waiting for its scheduled start); the voice is paused while
    // either flag is set.
    void SetSecondPause(bool paused) { m_SecondPause = paused; }
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    bool IsStopped() const { return m_Stopped; }
    void Update();

    // The rolloff of the source that plays this voice (none: full distance volume), and where the
    // voice was last placed.
    void SetRolloff(const AudioSourceRolloff* rolloff) { m_Rolloff = rolloff; }
    const AudioSourceRolloff* GetRolloff() const { return m_Rolloff; }
    const FMOD_VECTOR& GetPosition() const { return m_Buffer.position; }
    // Who is told when the voice is stopped or goes (an audio source); told once, then forgotten.
    typedef void (*DetachCallback)(void* owner, SoundChannelInstance* voice);
    void SetOwner(void* owner, DetachCallback detached)
    {
        m_Owner = owner;
        m_Detached = detached;
    }
    // The user data of a mixer channel, when it is a voice's.
    static SoundChannelInstance* FromChannel(FMOD::Channel* channel);

    static FMOD_RESULT FMODChannelCallback(FMOD::Channel* fmodchannel, FMOD_CHANNEL_CALLBACKTYPE type,
                                           void* commanddata1, void* commanddata2);

private:
    ParameterBuffer m_Buffer;
    SoundUserData m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    float m_VolumeFactors[4] = {1, 1, 1, 1};
    bool m_HasFourthFactor = false;
    float m_Pitch = 1;
    float m_BaseFrequency = 0;
    bool m_Paused = false;
    bool m_SecondPause = false;
    bool m_Stopped = false;
    const AudioSourceRolloff* m_Rolloff = nullptr;
    void* m_Owner = nullptr;
    DetachCallback m_Detached = nullptr;

    void Detach();
};

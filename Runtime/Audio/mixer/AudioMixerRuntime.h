#pragma once
// The audio mixer runtime: a mixer description (groups in a tree, effects on the groups,
// snapshots of parameter values, exposed parameters) turned into mixer channel groups and DSP
// units. It moves the parameters between snapshots over time, applies mute, solo and bypass, and
// routes its master group and the sources assigned to its groups. Sends add their group's output,
// at their level, to a receive or ducking unit's buffer; the ducking unit compresses its input by
// the envelope of that side chain. No class registers mixer assets here; an owner builds the
// constant and drives the runtime.
//
//   AudioMixerRuntime* mixer = AudioMixerRuntime::Create(constant, system, 0);
//   mixer->TransitionToSnapshot(1, 1.0F);
//   mixer->Update(deltaTime);                         // once a frame
//   FMOD::ChannelGroup* group = mixer->GetGroupChannelGroup(guid);
//   AudioMixerRuntime::Release(mixer);
//
// Main thread only.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/mixer/AudioMixerFader.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioEffectPlugin;

struct AudioMixerConstant
{
    struct Group
    {
        int parent = -1; // -1 for the master, which is group 0
        int volumeIndex = -1;
        int pitchIndex = -1;
        bool mute = false;
        bool solo = false;
        bool bypassEffects = false;
        std::uint32_t guid[4] = {};
        std::string name;
    };
    enum EffectType
    {
        kDuckVolume = -5,
        kReceive = -4,
        kSend = -3,
        kEmbeddedFader = -2,
        kFirstPlugin = 1000,
    };
    struct Effect
    {
        int type = kEmbeddedFader;
        int group = 0;
        int sendTarget = -1;
        int wetLevelIndex = -1;
        bool bypass = false;
        std::vector<int> parameterIndices;
    };
    struct Snapshot
    {
        std::vector<float> values;
        int transitionType = kTransitionLinear;
        std::vector<int> transitionTypes; // per parameter; -1 takes the snapshot's
    };
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<std::string> effectNames; // plugin effects by (type - 1000)
    std::vector<Snapshot> snapshots;
    std::vector<int> exposedParameters;
    int parameterCount = 0;
    // Whether the master may stop mixing once nothing plays and its level fell below the threshold
    // the audio manager passes.
    bool suspensionEnabled = false;
};

class AudioMixerRuntime
{
public:
    // Null when the constant holds no group or the mixer refuses the groups.
    static AudioMixerRuntime* Create(const AudioMixerConstant& constant, FMOD::System* system, int startSnapshot,
                                     const std::vector<AudioEffectPlugin*>* plugins = nullptr);
    static void Release(AudioMixerRuntime* runtime);

    // Once a frame: the transition's progress, the parameters, the groups' volumes and pitches, the
    // effects' bypass, and the suspension of the master: it mixes while any channel of its tree
    // plays (a second of samples counted down after the last), and stops once its level is below
    // `suspendThreshold` (a mean square) with the count run out.
    void Update(float deltaTime, float suspendThreshold = 0.0F);
    // Whether the master's tree is being mixed.
    bool IsMasterActive() const;
    // Moves to the snapshot over the time (0 jumps at the next update).
    void TransitionToSnapshot(int snapshot, float transitionTime);
    // An exposed parameter's override (-infinity clears it).
    void SetExposedParameter(int exposedIndex, float value);
    // Mute and solo of the groups as the constant says them now.
    void ApplyMuteAndSolo();

    // The channel group a source assigned to the group plays into: the "MuteGroup" while the group
    // is muted; null for an unknown GUID.
    FMOD::ChannelGroup* GetGroupChannelGroup(const std::uint32_t guid[4]) const;
    FMOD::ChannelGroup* GetGroupByIndex(int index) const;
    FMOD::ChannelGroup* GetMuteGroup() const { return m_MuteGroup; }
    float GetParameterValue(int index) const { return m_Current[std::size_t(index)]; }
    std::size_t GetEffectCount() const { return m_Effects.size(); }
    AudioMixerConstant& GetConstant() { return m_Constant; }

    // The mixer's master under the group (the default device group when null).
    void RouteOutput(FMOD::ChannelGroup* output);
    // The level meter of the master group: what the mixer's master put out, per its fader record.
    const AudioMixerFader& GetMasterMeter() const { return m_MasterFader; }

private:
    AudioMixerRuntime() = default;

public:
    // What an effect's unit works on, read by its callbacks on the mixer thread.
    struct EffectRecord
    {
        int constantIndex = -1;
        FMOD::DSP* dsp = nullptr;
        float level = 0;
        float previousLevel = 0;
        std::vector<float> buffer;            // what sends add for this effect (receive, duck)
        std::vector<float>* target = nullptr; // the buffer a send adds to
        float parameters[7] = {};             // a duck's threshold, ratio, attack, release, make-up, knee, mix
        float envelope = 0;
        int sampleRate = 48000;
    };

private:
    // The steps of Create, in order.
    bool CreateMuteGroup();
    bool CreateGroups();
    void CreateMasterMeter();
    void CreateEffects(const std::vector<AudioEffectPlugin*>* plugins);
    bool CreateOwnUnit(std::size_t e, std::size_t bufferFloats, const std::vector<int>& recordOfEffect);
    bool CreateEffectUnit(std::size_t e, const std::vector<AudioEffectPlugin*>* plugins);
    AudioEffectPlugin* FindPlugin(int type, const std::vector<AudioEffectPlugin*>* plugins) const;
    static void ReportUnitFailed(int type);
    void StartAtSnapshot(int startSnapshot);

    AudioMixerConstant m_Constant;
    FMOD::System* m_System = nullptr;
    FMOD::ChannelGroup* m_MuteGroup = nullptr;
    std::vector<FMOD::ChannelGroup*> m_Groups;
    std::vector<bool> m_Muted;
    std::vector<EffectRecord> m_Effects; // reserved once: the units keep pointers to their records
    std::vector<std::unique_ptr<AudioEffectPlugin>> m_OwnPlugins;
    std::vector<float> m_Start, m_Current, m_Previous;
    std::vector<float> m_Exposed;
    float m_Progress = 1;
    float m_TransitionTime = 0;
    int m_TargetSnapshot = 0;
    int m_SampleRate = 48000;
    FaderMetering m_MasterMetering;
    AudioMixerFader m_MasterFader;
    FMOD::DSP* m_MasterVUDSP = nullptr;
};

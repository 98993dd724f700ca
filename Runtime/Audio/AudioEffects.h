#pragma once
// Native audio effects: the engine describes a DSP effect with an AudioEffectDefinition (from a
// statically registered native plugin, or internally, as the master DSP is) and runs it as a mixer
// DSP unit. A plugin wraps its definition into a counted mixer description; every DSP made from it
// gets an AudioEffectState carrying the mixer clock, and the mixer's callbacks are forwarded to the
// definition's callbacks with that state.
//
//   AudioEffectPlugin plugin(definition, false);
//   FMOD::DSP* dsp = CreateEffectDSP(&plugin, system, myData, nullptr, nullptr);
//   group->addDSP(dsp, NULL);
//
// Creation, destruction and the plugin list run on the main thread; the callbacks run on the
// mixer thread and touch only their state and the clock record.

#include "Platform/FMOD/fmod.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct AudioDSPClock;
struct AudioEffectState;

// A definition callback answers 0 for success; anything else reaches the mixer as
// FMOD_ERR_UNSUPPORTED.
typedef int (*AudioEffectCallback)(AudioEffectState* state);
typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* inbuffer, float* outbuffer,
                                          unsigned int length, int inchannels, int outchannels);
typedef int (*AudioEffectSetPositionCallback)(AudioEffectState* state, unsigned int pos);
typedef int (*AudioEffectSetFloatParameterCallback)(AudioEffectState* state, int index, float value);
typedef int (*AudioEffectGetFloatParameterCallback)(AudioEffectState* state, int index, float* value, char* valuestr);

// The record sizes a plugin states; a definition with other sizes is refused.
enum : std::uint32_t
{
    kAudioEffectDefinitionSize = 100,
    kAudioEffectParameterDefinitionSize = 56,
    kAudioEffectStateSize = 80,
    kAudioEffectAPIVersion = 0x10300,
};

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultval;
    float displayscale;
    float displayexponent;
};

struct AudioEffectDefinition
{
    enum Flags : std::uint32_t
    {
        kIsSideChainTarget = 1,
        kAppliesDistanceAttenuation = 2,
    };
    std::uint32_t structsize;
    std::uint32_t paramstructsize;
    std::uint32_t apiversion;
    std::uint32_t pluginversion;
    std::uint32_t channels;
    std::uint32_t numparameters;
    std::uint32_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setposition;
    AudioEffectParameterDefinition* paramdefs;
    AudioEffectSetFloatParameterCallback setfloatparameter;
    AudioEffectGetFloatParameterCallback getfloatparameter;
};

// What a spatializing effect gets besides its state: the listener and source matrices and the
// values the source sets each frame.
struct AudioEffectSpatializerData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    float distanceattenuation;
};

struct AudioEffectDescription;

// One per DSP unit. The first fields are what the plugin reads; the rest is the engine's.
struct AudioEffectState
{
    enum Flags : std::uint32_t
    {
        kMainThreadUpdated = 1,
        kPlayerPaused = 2,
        kIsSideChainTarget = 8,
    };
    std::uint32_t structsize = kAudioEffectStateSize;
    std::uint32_t samplerate = 0;
    std::uint64_t currdsptick = 0;
    std::uint64_t prevdsptick = 0;
    float* sidechainbuffer = nullptr;
    void* effectdata = nullptr;
    std::uint32_t flags = 0;
    const AudioDSPClock* clock = nullptr;
    AudioEffectSpatializerData* spatializerdata = nullptr;
    std::uint32_t dspbuffersize = 0;
    std::uint32_t hostapiversion = kAudioEffectAPIVersion;

    // The ring of states made from the same plugin (a state alone is a ring of one).
    AudioEffectState* ringPrev = this;
    AudioEffectState* ringNext = this;
    AudioEffectDescription* description = nullptr;
    FMOD::DSP* dsp = nullptr;

    void JoinRing(AudioEffectState* head);
    void LeaveRing();
};

// The mixer's description of a definition, shared by the plugin and its states; freed with its last
// count.
struct AudioEffectDescription
{
    FMOD_DSP_DESCRIPTION fmod{};
    AudioEffectDefinition definition{};
    std::vector<AudioEffectParameterDefinition> parameters;
    std::vector<FMOD_DSP_PARAMETERDESC> fmodParameters;
    std::vector<std::string> descriptionTexts;
    std::atomic<int> count{1};

    explicit AudioEffectDescription(const AudioEffectDefinition& source);
    void Retain() { count.fetch_add(1); }
    void Release();
};

class AudioEffectPlugin
{
public:
    // withStateRing: the plugin came from a registered plugin and keeps the ring of its live states.
    AudioEffectPlugin(const AudioEffectDefinition& definition, bool withStateRing);
    // One of the mixer's own effect types; the definition is not used.
    explicit AudioEffectPlugin(FMOD_DSP_TYPE builtinType);
    ~AudioEffectPlugin();
    AudioEffectPlugin(const AudioEffectPlugin&) = delete;
    AudioEffectPlugin& operator=(const AudioEffectPlugin&) = delete;

    bool CreationFailed() const { return m_CreationFailed; }
    FMOD_DSP_TYPE GetBuiltinType() const { return m_BuiltinType; }
    AudioEffectDescription* GetDescription() const { return m_Description; }
    const char* GetName() const;
    AudioEffectState* GetStateRing() const { return m_StateRing; }
    std::size_t CountLiveStates() const;

    bool m_IsRegistered = true; // marked while the plugin list is rebuilt

private:
    AudioEffectDescription* m_Description = nullptr;
    bool m_CreationFailed = false;
    FMOD_DSP_TYPE m_BuiltinType = FMOD_DSP_TYPE_UNKNOWN;
    AudioEffectState* m_StateRing = nullptr;
};

// A DSP unit of the plugin: the mixer's own type for a built-in plugin, else a unit over a new
// state (effect data and side-chain buffer handed to the plugin). The spatializer data of a
// spatializing effect is handed out through spatializerOut. Null on failure.
FMOD::DSP* CreateEffectDSP(AudioEffectPlugin* plugin, FMOD::System* system, void* effectData, float* sideChainBuffer,
                           AudioEffectSpatializerData** spatializerOut);

// The statically linked native plugins: each answers the effect definitions it provides.
typedef int (*AudioPluginGetEffectDefinitions)(AudioEffectDefinition*** definitions);
void RegisterStaticAudioPlugin(AudioPluginGetEffectDefinitions query);
void UnregisterStaticAudioPlugin(AudioPluginGetEffectDefinitions query);

// Rebuilds the plugin list against the registered plugins: built-in plugins stay, a definition
// whose name matches a plugin keeps it, a new name adds a plugin (unless its creation fails), and
// plugins whose definition is gone are destroyed. Answers the list (null and 0 when empty).
AudioEffectPlugin** RebuildEffectPluginList(std::vector<AudioEffectPlugin*>& plugins, int* count);

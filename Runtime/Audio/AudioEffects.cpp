/*
 * Runs native audio effect definitions as FMOD DSP units. A plugin turns a definition into a
 * counted AudioEffectDescription; CreateEffectDSP makes a state and gives it to the mixer as the
 * unit's user data, from where the Effect callbacks fetch it to call the definition. Plugin and
 * states each hold a count on the description, so units keep working after their plugin is
 * destroyed. RebuildEffectPluginList matches a caller's plugin list against the query functions
 * registered beforehand.
 */
#include "Runtime/Audio/AudioEffects.h"

#include "Runtime/Audio/AudioManagerCore.h"

#include <algorithm>
#include <cstring>

namespace AudioEffectsDetail
{
std::vector<AudioPluginGetEffectDefinitions>& StaticPlugins()
{
    static std::vector<AudioPluginGetEffectDefinitions> s_Plugins;
    return s_Plugins;
}

// Looks in the unit's user data, not in plugindata, because EffectCreate needs the state before
// plugindata is set. The callbacks answer a null result with FMOD_ERR_INVALID_HANDLE.
AudioEffectState* StateOf(FMOD_DSP_STATE* dspState)
{
    if (dspState == nullptr || dspState->instance == nullptr)
        return nullptr;
    void* userData = nullptr;
    if (dspState->instance->getUserData(&userData) != FMOD_OK)
        return nullptr;
    return static_cast<AudioEffectState*>(userData);
}

FMOD_RESULT FromPlugin(int result)
{
    return result == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

void RefreshFromClock(AudioEffectState* state)
{
    const AudioDSPClock& clock = GetAudioDSPClock();
    // The low two bits, kMainThreadUpdated and kPlayerPaused, come from the clock; the mask keeps
    // the rest, notably kIsSideChainTarget. State flags 9 with clock flags 2 give (9 & ~3) | 2 =
    // 10.
    state->flags = (state->flags & ~3u) | (clock.flags.load(std::memory_order_relaxed) & 3u);
    state->currdsptick = clock.sampleCount.load(std::memory_order_relaxed);
    state->samplerate = static_cast<std::uint32_t>(clock.sampleRate);
    state->dspbuffersize = static_cast<std::uint32_t>(clock.dspBufferSize);
}

AudioEffectSpatializerData* NewSpatializerData()
{
    auto* data = new AudioEffectSpatializerData{};
    // The record starts zeroed, so setting elements 0, 5, 10 and 15 makes both 4x4 matrices
    // identities.
    for (int i = 0; i < 4; ++i)
    {
        data->listenermatrix[i * 5] = 1.0F;
        data->sourcematrix[i * 5] = 1.0F;
    }
    return data;
}

// Leaves the ring before the delete, or the neighbours would point into freed memory. The effect
// data and side-chain buffer belong to the caller and are left alone.
void FreeState(AudioEffectState* state)
{
    delete state->spatializerdata;
    state->spatializerdata = nullptr;
    state->LeaveRing();
    if (state->description != nullptr)
        state->description->Release();
    delete state;
}

FMOD_RESULT EffectCreate(FMOD_DSP_STATE* dspState)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    RefreshFromClock(state);
    const AudioEffectDefinition& definition = state->description->definition;
    // Allocated before the plugin's create runs, so that callback can already use the matrices.
    if ((definition.flags & AudioEffectDefinition::kAppliesDistanceAttenuation) != 0 &&
        state->spatializerdata == nullptr)
        state->spatializerdata = NewSpatializerData();
    FMOD_RESULT result = definition.create != nullptr ? FromPlugin(definition.create(state)) : FMOD_OK;
    dspState->plugindata = state;
    return result;
}

FMOD_RESULT EffectRelease(FMOD_DSP_STATE* dspState)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // From here on StateOf finds nothing for this unit, so a later callback gets an invalid handle
    // instead of the freed state.
    dspState->instance->setUserData(nullptr);
    const AudioEffectDefinition& definition = state->description->definition;
    // The plugin's release still gets the whole state. Its answer is taken before FreeState, which
    // may destroy the description that holds this definition.
    FMOD_RESULT result = definition.release != nullptr ? FromPlugin(definition.release(state)) : FMOD_OK;
    FreeState(state);
    return result;
}

// A callback the definition leaves null counts as success, here and in the position and parameter
// callbacks below.
FMOD_RESULT EffectReset(FMOD_DSP_STATE* dspState)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.reset != nullptr ? FromPlugin(definition.reset(state)) : FMOD_OK;
}

FMOD_RESULT EffectSetPosition(FMOD_DSP_STATE* dspState, unsigned int pos)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.setposition != nullptr ? FromPlugin(definition.setposition(state, pos)) : FMOD_OK;
}

FMOD_RESULT EffectSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.setfloatparameter != nullptr ? FromPlugin(definition.setfloatparameter(state, index, value))
                                                   : FMOD_OK;
}

FMOD_RESULT EffectGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valuestr)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.getfloatparameter != nullptr
               ? FromPlugin(definition.getfloatparameter(state, index, value, valuestr))
               : FMOD_OK;
}

// Handles one mixer block. The side-chain buffer must hold at least length times inchannels
// floats, since that many are cleared.
FMOD_RESULT EffectRead(FMOD_DSP_STATE* dspState, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                       int outchannels)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    RefreshFromClock(state);
    const AudioEffectDefinition& definition = state->description->definition;
    // A side-chain buffer holds what its senders added during the previous block; after a skipped
    // block (the clock moved by more than one block) that is stale and is cleared first.
    bool continuous = false;
    const std::size_t sideChainFloats = std::size_t(length) * std::size_t(std::max(inchannels, 0));
    if (state->sidechainbuffer != nullptr && (state->flags & AudioEffectState::kIsSideChainTarget) != 0)
    {
        // With length 256, tick 1256 after 1000 differs by 256 and the contents are kept for the
        // plugin; 2280 after 1256 differs by 1024 and they are cleared. prevdsptick starts at 0,
        // so a first block at tick 1000 also counts as a jump.
        continuous = state->currdsptick - state->prevdsptick == length;
        if (!continuous)
            std::memset(state->sidechainbuffer, 0, sideChainFloats * sizeof(float));
    }
    FMOD_RESULT result = FMOD_OK;
    if (definition.process != nullptr)
        result = FromPlugin(definition.process(state, inbuffer, outbuffer, length, inchannels, outchannels));
    state->prevdsptick = state->currdsptick;
    // The plugin has now used this block's contents, so the senders start adding from zero again.
    if (continuous)
        std::memset(state->sidechainbuffer, 0, sideChainFloats * sizeof(float));
    return result;
}

} // namespace AudioEffectsDetail

using namespace AudioEffectsDetail;

void AudioEffectState::JoinRing(AudioEffectState* head)
{
    LeaveRing();
    ringNext = head->ringNext;
    ringPrev = head;
    // The old successor has to be reached through head->ringNext before that link is overwritten.
    // With head alone the successor is head itself, and the two end up pointing at one another in
    // both directions.
    head->ringNext->ringPrev = this;
    head->ringNext = this;
}

void AudioEffectState::LeaveRing()
{
    ringPrev->ringNext = ringNext;
    ringNext->ringPrev = ringPrev;
    // Back to a ring of one, which makes a second LeaveRing harmless.
    ringPrev = ringNext = this;
}

AudioEffectDescription::AudioEffectDescription(const AudioEffectDefinition& source) : definition(source)
{
    // The plugin's parameter definitions are copied, so the description never points into the
    // plugin's data.
    const std::uint32_t count = source.paramdefs != nullptr ? source.numparameters : 0;
    parameters.assign(source.paramdefs, source.paramdefs + count);
    definition.paramdefs = parameters.empty() ? nullptr : parameters.data();
    definition.numparameters = count;
    // Short strings may keep their characters inside the string object, so a reallocation while
    // the loop adds texts would leave earlier c_str() pointers dangling. Reserving the full count
    // rules that out.
    descriptionTexts.reserve(count);
    fmodParameters.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& parameter = parameters[i];
        FMOD_DSP_PARAMETERDESC& out = fmodParameters[i];
        out.min = parameter.min;
        out.max = parameter.max;
        out.defaultval = parameter.defaultval;
        std::memcpy(out.name, parameter.name, sizeof(out.name));
        out.name[sizeof(out.name) - 1] = 0;
        std::memcpy(out.label, parameter.unit, sizeof(out.label));
        out.label[sizeof(out.label) - 1] = 0;
        descriptionTexts.emplace_back(parameter.description != nullptr ? parameter.description : "");
        out.description = descriptionTexts.back().c_str();
    }
    std::memcpy(fmod.name, source.name, sizeof(fmod.name));
    fmod.name[sizeof(fmod.name) - 1] = 0;
    fmod.numparameters = static_cast<int>(count);
    fmod.paramdesc = fmodParameters.empty() ? nullptr : fmodParameters.data();
    fmod.create = EffectCreate;
    fmod.release = EffectRelease;
    fmod.reset = EffectReset;
    fmod.read = EffectRead;
    fmod.setposition = EffectSetPosition;
    fmod.setparameter = EffectSetParameter;
    fmod.getparameter = EffectGetParameter;
}

// fetch_sub returns the value before the decrement, so 1 marks the last holder. With a plugin and
// one unit the count is 2; deleting the plugin leaves 1, and releasing the unit frees the
// description.
void AudioEffectDescription::Release()
{
    if (count.fetch_sub(1) == 1)
        delete this;
}

AudioEffectPlugin::AudioEffectPlugin(const AudioEffectDefinition& definition, bool withStateRing)
{
    // A definition of another layout, or one that claims parameters it does not list, is not read.
    m_CreationFailed = definition.structsize != kAudioEffectDefinitionSize ||
                       definition.paramstructsize != kAudioEffectParameterDefinitionSize ||
                       (definition.numparameters > 0 && definition.paramdefs == nullptr) ||
                       definition.numparameters > 1024;
    // Without a description, a refused plugin makes CreateEffectDSP answer null.
    if (m_CreationFailed)
        return;
    m_Description = new AudioEffectDescription(definition);
    if (withStateRing)
        m_StateRing = new AudioEffectState();
}

AudioEffectPlugin::AudioEffectPlugin(FMOD_DSP_TYPE builtinType) : m_BuiltinType(builtinType) {}

AudioEffectPlugin::~AudioEffectPlugin()
{
    if (m_StateRing != nullptr)
    {
        // Live states keep their own count on the description and stay linked among themselves.
        m_StateRing->LeaveRing();
        delete m_StateRing;
    }
    if (m_Description != nullptr)
        m_Description->Release();
}

const char* AudioEffectPlugin::GetName() const
{
    return m_Description != nullptr ? m_Description->definition.name : "";
}

// Walks until it meets the head again, which is not counted. A plugin made without a ring answers
// 0 even while it has units.
std::size_t AudioEffectPlugin::CountLiveStates() const
{
    std::size_t count = 0;
    if (m_StateRing != nullptr)
        for (AudioEffectState* state = m_StateRing->ringNext; state != m_StateRing; state = state->ringNext)
            ++count;
    return count;
}

// For a built-in type the effect data, side-chain buffer and spatializerOut are left unused.
FMOD::DSP* CreateEffectDSP(AudioEffectPlugin* plugin, FMOD::System* system, void* effectData, float* sideChainBuffer,
                           AudioEffectSpatializerData** spatializerOut)
{
    if (plugin == nullptr || system == nullptr)
        return nullptr;
    if (plugin->GetBuiltinType() != FMOD_DSP_TYPE_UNKNOWN)
    {
        FMOD::DSP* dsp = nullptr;
        return system->createDSPByType(plugin->GetBuiltinType(), &dsp) == FMOD_OK ? dsp : nullptr;
    }
    AudioEffectDescription* description = plugin->GetDescription();
    if (description == nullptr)
        return nullptr;
    auto* state = new AudioEffectState();
    state->effectdata = effectData;
    state->sidechainbuffer = sideChainBuffer;
    state->clock = &GetAudioDSPClock();
    if ((description->definition.flags & AudioEffectDefinition::kIsSideChainTarget) != 0)
        state->flags |= AudioEffectState::kIsSideChainTarget;
    if (plugin->GetStateRing() != nullptr)
        state->JoinRing(plugin->GetStateRing());
    // The state takes its count before the mixer call, because FreeState gives it back on failure
    // as well as on release.
    description->Retain();
    state->description = description;
    // The unit starts with the description's user data: this is how the create callback finds the
    // state it belongs to.
    description->fmod.userdata = state;
    // The userdata field sits in the description shared by the plugin's units, so it is set just
    // for this call; two creations from one plugin must not overlap.
    FMOD_RESULT result = system->createDSP(&description->fmod, &state->dsp);
    description->fmod.userdata = nullptr;
    if (result != FMOD_OK || state->dsp == nullptr)
    {
        FreeState(state);
        return nullptr;
    }
    // Null for an effect without kAppliesDistanceAttenuation. The state keeps ownership, so the
    // pointer is valid no longer than the unit.
    if (spatializerOut != nullptr)
        *spatializerOut = state->spatializerdata;
    return state->dsp;
}

void RegisterStaticAudioPlugin(AudioPluginGetEffectDefinitions query)
{
    std::vector<AudioPluginGetEffectDefinitions>& plugins = StaticPlugins();
    if (std::find(plugins.begin(), plugins.end(), query) == plugins.end())
        plugins.push_back(query);
}

void UnregisterStaticAudioPlugin(AudioPluginGetEffectDefinitions query)
{
    std::erase(StaticPlugins(), query);
}

AudioEffectPlugin** RebuildEffectPluginList(std::vector<AudioEffectPlugin*>& plugins, int* count)
{
    // The answer points into this vector. With the room reserved, additions up to 1024 plugins do
    // not move the array an earlier rebuild handed out.
    if (plugins.capacity() < 1024)
        plugins.reserve(1024);
    // Built-in plugins are marked up front because no query reports them; the others must be found
    // again below to survive.
    for (AudioEffectPlugin* plugin : plugins)
        plugin->m_IsRegistered = plugin->GetBuiltinType() != FMOD_DSP_TYPE_UNKNOWN;
    for (AudioPluginGetEffectDefinitions query : StaticPlugins())
    {
        AudioEffectDefinition** definitions = nullptr;
        const int numDefinitions = query(&definitions);
        for (int i = 0; definitions != nullptr && i < numDefinitions; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            char name[sizeof(definition->name) + 1] = {};
            std::memcpy(name, definition->name, sizeof(definition->name));
            // Also matches plugins added earlier in this pass, so of two new definitions with one
            // name the first wins. A match keeps its existing description, and the definition's
            // other fields are not read again.
            auto existing = std::find_if(plugins.begin(), plugins.end(), [&](const AudioEffectPlugin* plugin) {
                return plugin->GetBuiltinType() == FMOD_DSP_TYPE_UNKNOWN && std::strcmp(plugin->GetName(), name) == 0;
            });
            if (existing != plugins.end())
            {
                (*existing)->m_IsRegistered = true;
                continue;
            }
            auto* plugin = new AudioEffectPlugin(*definition, true);
            if (plugin->CreationFailed())
                delete plugin;
            else
                plugins.push_back(plugin);
        }
    }
    // Removal moves the last entry into the gap, so i stays put to check that entry next. The
    // order may change: dropping the second of four leaves first, fourth, third.
    for (std::size_t i = 0; i < plugins.size();)
    {
        if (plugins[i]->m_IsRegistered)
        {
            ++i;
            continue;
        }
        // Units still running keep the description through their own count.
        delete plugins[i];
        plugins[i] = plugins.back();
        plugins.pop_back();
    }
    *count = static_cast<int>(plugins.size());
    return plugins.empty() ? nullptr : plugins.data();
}

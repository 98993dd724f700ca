/*
 * Builds a mixer out of FMOD channel groups and units from a constant description, then drives it
 * with snapshot values. Create makes the groups, the master meter and the effects in that order,
 * since each step uses what the earlier ones made, and ends with a first Update. Update moves the
 * parameters toward the target snapshot, lays the exposed values over them and hands FMOD what
 * changed. Sends, receives and duck units exchange sound through buffers held in the effect
 * records, which therefore must keep their addresses while the units exist. Release takes the
 * units down before the records are freed.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace AudioMixerRuntimeDetail
{
// Marks a parameter that has no value yet. It differs from every finite value, so the first Update
// finds each finite parameter changed, and std::isfinite filters it out when a transition begins.
constexpr float kUnset = -std::numeric_limits<float>::infinity();

// Every mixer call is checked; a failure is printed and the runtime carries on.
void Check(FMOD_RESULT result, int line)
{
    if (result != FMOD_OK)
        PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/audiomixerruntime", line,
                     FMOD_ErrorString(result), result);
}

typedef AudioMixerRuntime::EffectRecord EffectRecord;

// Adds what the sends gathered for this block to the input.
int ReceiveProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    const std::size_t count = std::size_t(length) * std::size_t(channels);
    // Samples are interleaved, frame after frame, and the side-chain buffer has the same layout,
    // so one index serves all three. Without a buffer the input passes through unchanged.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = in[i] + (state->sidechainbuffer != nullptr ? state->sidechainbuffer[i] : 0.0F);
    return 0;
}

// Passes the input on and adds it to the target's buffer, the level ramped over the block.
int SendProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    auto* record = static_cast<EffectRecord*>(state->effectdata);
    const std::size_t count = std::size_t(length) * std::size_t(channels);
    std::memcpy(out, in, count * sizeof(float));
    // The buffer is sized once, in CreateEffects; a block that needs more floats than it holds is
    // passed on but not added, which keeps the writes below inside the vector.
    if (record->target == nullptr || record->target->size() < count)
        return 0;
    float* target = record->target->data();
    const float step = length > 0 ? (record->level - record->previousLevel) / float(length) : 0.0F;
    for (unsigned int frame = 0; frame < length; ++frame)
    {
        // The first frame is already one step along and the last one reaches the new level: from 0
        // to 1 over four frames gives 0.25, 0.5, 0.75 and 1. The next block carries on from there
        // without a jump.
        const float level = record->previousLevel + step * float(frame + 1);
        for (int c = 0; c < channels; ++c)
            target[std::size_t(frame) * std::size_t(channels) + std::size_t(c)] +=
                in[std::size_t(frame) * std::size_t(channels) + std::size_t(c)] * level;
    }
    record->previousLevel = record->level;
    return 0;
}

// The side-chain compressor: the input's gain follows the envelope of the input mixed with what the
// sends gathered.
int DuckProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    auto* record = static_cast<EffectRecord*>(state->effectdata);
    const float* p = record->parameters;
    // One envelope runs over the interleaved samples of all channels, so times in seconds are
    // multiplied by the channel count too: 0.1 s at 48000 Hz in stereo is 9600 steps.
    const float rate = float(record->sampleRate) * float(std::max(channels, 1));
    // The envelope covers 99 percent of a step in the given time. Times shorter than one sample
    // are held to one, which gives a coefficient of 0.99 and avoids a division by zero.
    const float attack = 1.0F - std::pow(0.01F, 1.0F / std::max(p[2] * rate, 1.0F));
    const float release = 1.0F - std::pow(0.01F, 1.0F / std::max(p[3] * rate, 1.0F));
    // The threshold is compared with a squared signal, hence decibels over 10; the make-up gain
    // multiplies the signal itself, hence over 20.
    const float threshold = std::pow(10.0F, p[0] / 10.0F);
    const float knee = p[5];
    const float a = std::pow(10.0F, -knee / 10.0F);
    // The half turns a power ratio into an amplitude gain. With p[1] = 2, m is -0.25: a power 100
    // times the threshold (20 dB over) gets 100^-0.25, about 0.316, which is 10 dB down.
    const float m = (1.0F / std::max(p[1], 1e-6F) - 1.0F) * 0.5F;
    const float makeUp = std::pow(10.0F, p[4] / 20.0F);
    // Only keeps the division below defined. With a knee of 0, a is 1 and the first two tests
    // leave no room for the knee branch.
    const float kneeWidth = knee > 0.0F ? knee : 1.0F;
    const std::size_t count = std::size_t(length) * std::size_t(channels);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float x = in[i];
        const float y = state->sidechainbuffer != nullptr ? state->sidechainbuffer[i] : 0.0F;
        // p[6] fades the detector from the unit's own input at 0 to the gathered sends at 1; the
        // gain is applied to the input in either case.
        const float sample = x + (y - x) * p[6];
        // The small constant keeps the power above zero in silence, so the envelope settles at a
        // tiny positive value.
        const float power = sample * sample + 1e-11F;
        // A rising envelope uses the attack coefficient, a falling one the release.
        record->envelope += (power - record->envelope) * (record->envelope < power ? attack : release) + 1e-16F;
        const float r = record->envelope / threshold;
        float gain = makeUp;
        if (r >= 1.0F / a)
            gain = std::pow(r, m) * makeUp;
        else if (r >= a)
        {
            // u runs from 0 at the lower edge of the knee to twice the knee at the upper edge.
            // There the exponent becomes 0.1 * m * knee, the same gain as r^m, so the curve has no
            // step at either edge.
            const float u = 10.0F * std::log10(r) + knee;
            gain = std::pow(10.0F, 0.025F * m * u * u / kneeWidth) * makeUp;
        }
        out[i] = gain * x;
    }
    return 0;
}

int DuckSetParameter(AudioEffectState* state, int index, float value)
{
    // The bound matches the seven parameters announced in the unit's definition; a non-zero return
    // reports the refused index.
    if (index < 0 || index >= 7)
        return 1;
    static_cast<EffectRecord*>(state->effectdata)->parameters[index] = value;
    return 0;
}

AudioEffectDefinition UnitDefinition(const char* name, AudioEffectProcessCallback process, bool sideChainTarget,
                                     std::uint32_t parameters)
{
    // Everything not set below stays zero, including the last byte of the name, which strncpy
    // leaves alone and which ends a name that was cut short.
    AudioEffectDefinition definition{};
    definition.structsize = kAudioEffectDefinitionSize;
    definition.paramstructsize = kAudioEffectParameterDefinitionSize;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    definition.flags = sideChainTarget ? std::uint32_t(AudioEffectDefinition::kIsSideChainTarget) : 0u;
    definition.numparameters = parameters;
    return definition;
}

// The master's VU fader: meters what the master group put out (mixer thread).
FMOD_RESULT VUFaderRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    void* record = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&record) != FMOD_OK ||
        record == nullptr)
    {
        // Without a fader record the sound still has to reach the output, so it is copied as it
        // is; a negative channel count copies nothing.
        std::memcpy(out, in, sizeof(float) * length * unsigned(std::max(inchannels, 0)));
        return FMOD_OK;
    }
    ProcessFader(*static_cast<AudioMixerFader*>(record), in, out, length, inchannels);
    return FMOD_OK;
}

// The duck unit's parameter descriptions (its values live in each unit's record).
AudioEffectParameterDefinition s_DuckParameters[7] = {};

bool IsBuiltinOrPlugin(int type)
{
    // Update uses this to decide which units the bypass switches may turn off. Types from
    // kDuckVolume up to kEmbeddedFader, both included, do not pass unless they are positive.
    return type > 0 || type < AudioMixerConstant::kDuckVolume ||
           (type < 0 && type > AudioMixerConstant::kEmbeddedFader);
}
} // namespace AudioMixerRuntimeDetail

// A macro, so that __LINE__ is the line of the failing call and not one inside Check.
#define MIXER_CHECK(call) AudioMixerRuntimeDetail::Check((call), __LINE__)

AudioMixerRuntime* AudioMixerRuntime::Create(const AudioMixerConstant& constant, FMOD::System* system,
                                             int startSnapshot, const std::vector<AudioEffectPlugin*>* plugins)
{
    if (system == nullptr || constant.groups.empty())
        return nullptr;
    auto* runtime = new AudioMixerRuntime();
    // Copied first, because all the steps below read the description from the runtime's own copy.
    runtime->m_Constant = constant;
    runtime->m_System = system;
    if (!runtime->CreateMuteGroup())
    {
        delete runtime;
        return nullptr;
    }
    if (!runtime->CreateGroups())
    {
        // Some groups may exist by now, so the full Release is needed; it skips the entries that
        // are still null.
        Release(runtime);
        return nullptr;
    }
    runtime->CreateMasterMeter();
    runtime->CreateEffects(plugins);
    runtime->StartAtSnapshot(startSnapshot);
    // Units are added to their groups bypassed and are switched on only when all of them are in
    // place and the start values are known.
    for (EffectRecord& record : runtime->m_Effects)
        if (record.dsp != nullptr)
            MIXER_CHECK(record.dsp->setBypass(false));
    // The start values equal the snapshot's, so this call lands on them whatever the progress, and
    // since nothing has been sent before, it sends them all. The high threshold lets a mixer with
    // nothing playing be suspended right away if its countdown is at 0.
    runtime->Update(0.0F, 10000.0F);
    return runtime;
}

// The group muted groups play into, and the mixer's sample rate the meters count in.
bool AudioMixerRuntime::CreateMuteGroup()
{
    MIXER_CHECK(m_System->createChannelGroup("MuteGroup", &m_MuteGroup));
    if (m_MuteGroup == nullptr)
        return false;
    MIXER_CHECK(m_MuteGroup->setMute(true));
    int rate = 0;
    // If the query fails or gives no rate, the member keeps the value it had. This must come
    // before the master meter and the effects are made, as both take the rate from here.
    if (m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) == FMOD_OK && rate > 0)
        m_SampleRate = rate;
    m_MasterMetering = InitFaderMetering(m_SampleRate);
    return true;
}

// Groups, each under its parent; a parent that is not an earlier group (which would make the tree
// a loop) counts as the master.
bool AudioMixerRuntime::CreateGroups()
{
    const AudioMixerConstant& c = m_Constant;
    m_Groups.assign(c.groups.size(), nullptr);
    for (std::size_t i = 0; i < c.groups.size(); ++i)
    {
        MIXER_CHECK(m_System->createChannelGroup(c.groups[i].name.c_str(), &m_Groups[i]));
        if (m_Groups[i] == nullptr)
            return false;
        // The master starts under the muted group, so the mixer is silent until RouteOutput moves
        // it to an output.
        if (i == 0)
            MIXER_CHECK(m_MuteGroup->addGroup(m_Groups[0]));
        else
        {
            const int parent = c.groups[i].parent;
            // Group 2 with parent 5 goes under group 0, as does one with parent -1. Only earlier
            // groups qualify, so the parent's channel group already exists at this point.
            const std::size_t under = parent >= 0 && std::size_t(parent) < i ? std::size_t(parent) : 0;
            MIXER_CHECK(m_Groups[under]->addGroup(m_Groups[i]));
        }
    }
    m_Muted.assign(c.groups.size(), false);
    return true;
}

// The master's level meter; every group's fader applies gain.
void AudioMixerRuntime::CreateMasterMeter()
{
    using namespace AudioMixerRuntimeDetail;
    // The overall level is asked for only when the mixer may be suspended; without that flag
    // Update does not put the master to sleep.
    InitFaderRecord(m_MasterFader, m_SampleRate,
                    AudioMixerFader::kMetering | (m_Constant.suspensionEnabled ? AudioMixerFader::kOverall : 0));
    FMOD_DSP_DESCRIPTION description{};
    std::strncpy(description.name, "VU Fader", sizeof(description.name) - 1);
    description.read = &VUFaderRead;
    MIXER_CHECK(m_System->createDSP(&description, &m_MasterVUDSP));
    if (m_MasterVUDSP != nullptr)
    {
        // FMOD keeps a bare pointer to the member, so the unit must be released before the runtime
        // is deleted. It is set before the unit joins the group, so the meter has its record from
        // the first block it processes there.
        MIXER_CHECK(m_MasterVUDSP->setUserData(&m_MasterFader));
        MIXER_CHECK(m_Groups[0]->addDSP(m_MasterVUDSP, nullptr));
    }
}

// Effects; those that cannot be made are left out. `recordOfEffect` gives each effect's record
// (-1 for one left out), which a later send looks its target up in.
void AudioMixerRuntime::CreateEffects(const std::vector<AudioEffectPlugin*>* plugins)
{
    const AudioMixerConstant& c = m_Constant;
    unsigned int bufferLength = 1024;
    MIXER_CHECK(m_System->getDSPBufferSize(&bufferLength, nullptr));
    int outputChannels = 2;
    MIXER_CHECK(m_System->getSoftwareFormat(nullptr, nullptr, &outputChannels, nullptr, nullptr, nullptr));
    // One block of interleaved output: 1024 frames of 2 channels make 2048 floats. Those two
    // figures also stand if the queries fail.
    const std::size_t bufferFloats = std::size_t(bufferLength) * std::size_t(std::max(outputChannels, 1));
    // Must stay ahead of the loop. Units and sends hold pointers to records in this vector, and
    // growing it would move them; each effect adds at most one record, so this capacity is enough.
    m_Effects.reserve(c.effects.size());
    std::vector<int> recordOfEffect(c.effects.size(), -1);
    for (std::size_t e = 0; e < c.effects.size(); ++e)
    {
        const AudioMixerConstant::Effect& effect = c.effects[e];
        if (effect.group < 0 || std::size_t(effect.group) >= c.groups.size())
            continue;
        const bool own = effect.type == AudioMixerConstant::kSend || effect.type == AudioMixerConstant::kReceive ||
                         effect.type == AudioMixerConstant::kDuckVolume;
        // The new record is the last one. If effect 0 is left out, effect 1 gets record 0, so
        // effect and record numbers can differ and constantIndex leads back.
        if (own ? CreateOwnUnit(e, bufferFloats, recordOfEffect) : CreateEffectUnit(e, plugins))
            recordOfEffect[e] = int(m_Effects.size() - 1);
    }
}

void AudioMixerRuntime::ReportUnitFailed(int type)
{
    ErrorString(FormatString("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not "
                             "seem to support it.\n",
                             type));
}

// The mixer's own units: a send adds into its target's buffer; a receive and a duck unit get a
// buffer the sends add to.
bool AudioMixerRuntime::CreateOwnUnit(std::size_t e, std::size_t bufferFloats, const std::vector<int>& recordOfEffect)
{
    using namespace AudioMixerRuntimeDetail;
    const AudioMixerConstant& c = m_Constant;
    const AudioMixerConstant::Effect& effect = c.effects[e];
    // Added before the unit is made because the unit is given the record's address. Each failure
    // below takes it out again, so the caller's count stays right.
    m_Effects.push_back(EffectRecord{});
    EffectRecord& record = m_Effects.back();
    record.constantIndex = int(e);
    record.sampleRate = m_SampleRate;
    std::unique_ptr<AudioEffectPlugin> plugin;
    if (effect.type == AudioMixerConstant::kSend)
    {
        // Only a send whose target exists with a buffer is made.
        const int target = effect.sendTarget;
        // The target must come earlier in the list, since later effects have no record yet. A send
        // has an empty buffer, so it cannot be a target either.
        if (target < 0 || std::size_t(target) >= c.effects.size() || recordOfEffect[std::size_t(target)] < 0 ||
            m_Effects[std::size_t(recordOfEffect[std::size_t(target)])].buffer.empty())
        {
            m_Effects.pop_back();
            return false;
        }
        // Points at the vector inside the target's record, not at its floats, so that SendProcess
        // can check the size.
        record.target = &m_Effects[std::size_t(recordOfEffect[std::size_t(target)])].buffer;
        plugin = std::make_unique<AudioEffectPlugin>(UnitDefinition("Send", SendProcess, false, 0), false);
    }
    else
    {
        record.buffer.assign(bufferFloats, 0.0F);
        const bool duck = effect.type == AudioMixerConstant::kDuckVolume;
        AudioEffectDefinition definition = duck ? UnitDefinition("Duck Volume", DuckProcess, true, 7)
                                                : UnitDefinition("Receive", ReceiveProcess, true, 0);
        if (duck)
        {
            definition.paramdefs = s_DuckParameters;
            definition.setfloatparameter = DuckSetParameter;
        }
        plugin = std::make_unique<AudioEffectPlugin>(definition, false);
    }
    FMOD::DSP* dsp = CreateEffectDSP(plugin.get(), m_System, &record,
                                     record.buffer.empty() ? nullptr : record.buffer.data(), nullptr);
    // The plugin object is kept for the life of the runtime, whether or not the unit could be
    // made.
    m_OwnPlugins.push_back(std::move(plugin));
    if (dsp == nullptr)
    {
        m_Effects.pop_back();
        ReportUnitFailed(effect.type);
        return false;
    }
    record.dsp = dsp;
    // An effect without a wet level parameter stays at this full level.
    record.level = record.previousLevel = 1.0F;
    MIXER_CHECK(m_Groups[std::size_t(effect.group)]->addDSP(dsp, nullptr));
    MIXER_CHECK(dsp->setBypass(true));
    return true;
}

// A group's own fader (no unit: its gain goes to the group's volume), a plugin's unit or one of
// the mixer's built-in effects.
bool AudioMixerRuntime::CreateEffectUnit(std::size_t e, const std::vector<AudioEffectPlugin*>* plugins)
{
    const AudioMixerConstant::Effect& effect = m_Constant.effects[e];
    FMOD::DSP* dsp = nullptr;
    // Makes no unit and goes on to get a record with a null dsp, which Update and Release skip
    // when they talk to FMOD.
    if (effect.type == AudioMixerConstant::kEmbeddedFader)
    {
    }
    else if (effect.type >= AudioMixerConstant::kFirstPlugin || effect.type == 0)
    {
        AudioEffectPlugin* plugin = FindPlugin(effect.type, plugins);
        if (plugin == nullptr)
            return false;
        dsp = CreateEffectDSP(plugin, m_System, nullptr, nullptr, nullptr);
    }
    else
    {
        // A negative type that gets this far asks FMOD for type 1.
        const FMOD_DSP_TYPE type = FMOD_DSP_TYPE(effect.type > 0 ? effect.type : 1);
        if (m_System->createDSPByType(type, &dsp) != FMOD_OK)
        {
            ErrorString("Could not initialise internal audio effect");
            dsp = nullptr;
        }
    }
    if (dsp == nullptr && effect.type != AudioMixerConstant::kEmbeddedFader)
    {
        ReportUnitFailed(effect.type);
        return false;
    }
    if (dsp != nullptr)
    {
        MIXER_CHECK(m_Groups[std::size_t(effect.group)]->addDSP(dsp, nullptr));
        MIXER_CHECK(dsp->setBypass(true));
    }
    // Here the record can wait until the unit exists, because the unit is not given its address; a
    // failure above leaves nothing to take back.
    m_Effects.push_back(EffectRecord{});
    m_Effects.back().constantIndex = int(e);
    m_Effects.back().dsp = dsp;
    m_Effects.back().level = m_Effects.back().previousLevel = dsp != nullptr ? 1.0F : 0.0F;
    return true;
}

// The plugin a plugin effect names; null, with the message, when no plugin has the name. A type
// of 0 names no entry of the name list: it is no effect at all.
AudioEffectPlugin* AudioMixerRuntime::FindPlugin(int type, const std::vector<AudioEffectPlugin*>* plugins) const
{
    // A type below kFirstPlugin wraps to a huge index here, which the size test then rejects. The
    // type kFirstPlugin + 2 names entry 2.
    const std::size_t nameIndex = std::size_t(type - AudioMixerConstant::kFirstPlugin);
    const std::string name = type != 0 && nameIndex < m_Constant.effectNames.size() ? m_Constant.effectNames[nameIndex]
                                                                                    : FormatString("of type %d", type);
    AudioEffectPlugin* found = nullptr;
    // The search does not stop at a match, so the last of several plugins with the same name is
    // taken.
    if (plugins != nullptr && type != 0)
        for (AudioEffectPlugin* plugin : *plugins)
            if (name == plugin->GetName())
                found = plugin;
    if (found == nullptr)
        ErrorString(FormatString("Audio effect %s could not be found. Check that the project contains the correct "
                                 "native audio plugin libraries and that the importer settings are set up correctly.",
                                 name.c_str()));
    return found;
}

// The parameters start at the snapshot's values (the nearest snapshot there is).
void AudioMixerRuntime::StartAtSnapshot(int startSnapshot)
{
    using namespace AudioMixerRuntimeDetail;
    const AudioMixerConstant& c = m_Constant;
    const std::size_t count = std::size_t(std::max(c.parameterCount, 0));
    // A parameter the snapshot has no value for starts at 0.
    m_Start.assign(count, 0.0F);
    m_Current.assign(count, kUnset);
    m_Previous.assign(count, kUnset);
    m_Exposed.assign(c.exposedParameters.size(), kUnset);
    const int snapshotCount = int(c.snapshots.size());
    // With three snapshots a start of 7 becomes 2 and -1 becomes 0. With none the index stays 0
    // and Update does not use it.
    m_TargetSnapshot = snapshotCount == 0 ? 0 : std::max(0, std::min(startSnapshot, snapshotCount - 1));
    if (snapshotCount > 0)
    {
        const std::vector<float>& values = c.snapshots[std::size_t(m_TargetSnapshot)].values;
        for (std::size_t i = 0; i < count && i < values.size(); ++i)
            m_Start[i] = values[i];
    }
}

void AudioMixerRuntime::Release(AudioMixerRuntime* runtime)
{
    if (runtime == nullptr)
        return;
    // Units go first, because they point at records, buffers and the fader inside the runtime.
    for (EffectRecord& record : runtime->m_Effects)
        if (record.dsp != nullptr)
            MIXER_CHECK(record.dsp->release());
    if (runtime->m_MasterVUDSP != nullptr)
        MIXER_CHECK(runtime->m_MasterVUDSP->release());
    // Parents come before their children in the list, so walking it backwards releases each child
    // ahead of its parent.
    for (auto it = runtime->m_Groups.rbegin(); it != runtime->m_Groups.rend(); ++it)
        if (*it != nullptr)
            MIXER_CHECK((*it)->release());
    if (runtime->m_MuteGroup != nullptr)
        MIXER_CHECK(runtime->m_MuteGroup->release());
    // Runs while the memory the units pointed at still exists; the delete comes last.
    MIXER_CHECK(runtime->m_System->update());
    delete runtime;
}

void AudioMixerRuntime::TransitionToSnapshot(int snapshot, float transitionTime)
{
    const int snapshotCount = int(m_Constant.snapshots.size());
    if (snapshotCount == 0)
        return;
    // A new transition leaves from where the parameters are now, so interrupting one causes no
    // jump: a value at -10 on its way from -20 to 0 starts again at -10. Values still unset before
    // the first Update keep their start value.
    for (std::size_t i = 0; i < m_Start.size(); ++i)
        if (std::isfinite(m_Current[i]))
            m_Start[i] = m_Current[i];
    m_TargetSnapshot = std::max(0, std::min(snapshot, snapshotCount - 1));
    m_TransitionTime = transitionTime;
    m_Progress = 0.0F;
}

void AudioMixerRuntime::SetExposedParameter(int exposedIndex, float value)
{
    // Only stored here; the next Update applies it over the snapshot's value, and it stays in
    // force through later transitions. Minus infinity is the unset mark, so storing that gives the
    // parameter back to the snapshots.
    if (exposedIndex >= 0 && std::size_t(exposedIndex) < m_Exposed.size())
        m_Exposed[std::size_t(exposedIndex)] = value;
}

namespace AudioMixerRuntimeDetail
{
bool AnyChannelPlaying(FMOD::ChannelGroup* group)
{
    int channels = 0;
    // Looks at the group's own channels first and then goes down into its child groups, stopping
    // at the first one playing. A query that fails counts as nothing playing.
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel != nullptr &&
                channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == FMOD_OK)
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK && child != nullptr && AnyChannelPlaying(child))
                return true;
        }
    return false;
}
} // namespace AudioMixerRuntimeDetail

bool AudioMixerRuntime::IsMasterActive() const
{
    FMOD::DSP* head = nullptr;
    bool active = false;
    // Reads the flag that Update sets on the master's head unit; any failed query reads as not
    // active.
    return m_Groups[0]->getDSPHead(&head) == FMOD_OK && head != nullptr && head->getActive(&active) == FMOD_OK &&
           active;
}

void AudioMixerRuntime::Update(float deltaTime, float suspendThreshold)
{
    const AudioMixerConstant& c = m_Constant;
    // With a time of 2 s, a step of 0.5 s adds a quarter. A time of zero, below zero or NaN
    // arrives at once.
    m_Progress = !(m_TransitionTime > 0.0F) ? 1.0F : std::min(1.0F, m_Progress + deltaTime / m_TransitionTime);

    const AudioMixerConstant::Snapshot* target =
        c.snapshots.empty() ? nullptr : &c.snapshots[std::size_t(m_TargetSnapshot)];
    for (std::size_t i = 0; i < m_Current.size(); ++i)
    {
        // A parameter the target snapshot does not cover has its own start as goal and so stays
        // where it is.
        const float goal = target != nullptr && i < target->values.size() ? target->values[i] : m_Start[i];
        int type = target != nullptr ? target->transitionType : kTransitionLinear;
        // A parameter's own curve wins over the snapshot's; a negative entry means it has none.
        if (target != nullptr && i < target->transitionTypes.size() && target->transitionTypes[i] >= 0)
            type = target->transitionTypes[i];
        m_Current[i] = TransitionBetween(type, m_Start[i], goal, m_Progress);
    }
    // Done after the transition and before anything is sent, so that a set value replaces the
    // snapshot's in the same call.
    for (std::size_t e = 0; e < c.exposedParameters.size(); ++e)
    {
        const int index = c.exposedParameters[e];
        if (m_Exposed[e] != AudioMixerRuntimeDetail::kUnset && index >= 0 && std::size_t(index) < m_Current.size())
            m_Current[std::size_t(index)] = m_Exposed[e];
    }
    // Compares with what the last Update sent, so FMOD is called only for real changes. An index
    // of -1, or one past the end, counts as unchanged, which also guards the lookups that follow
    // it.
    auto changed = [&](int index) {
        return index >= 0 && std::size_t(index) < m_Current.size() &&
               m_Current[std::size_t(index)] != m_Previous[std::size_t(index)];
    };

    for (std::size_t g = 0; g < c.groups.size(); ++g)
    {
        const AudioMixerConstant::Group& group = c.groups[g];
        if (changed(group.volumeIndex))
            MIXER_CHECK(m_Groups[g]->setVolume(DecibelToGain(m_Current[std::size_t(group.volumeIndex)])));
        if (changed(group.pitchIndex))
            MIXER_CHECK(m_Groups[g]->setPitch(m_Current[std::size_t(group.pitchIndex)]));
    }
    for (EffectRecord& record : m_Effects)
    {
        const AudioMixerConstant::Effect& effect = c.effects[std::size_t(record.constantIndex)];
        if (changed(effect.wetLevelIndex))
            record.level = DecibelToGain(m_Current[std::size_t(effect.wetLevelIndex)]);
        if (record.dsp == nullptr)
            continue;
        // A level of 0, the group's switch or the effect's own can ask for bypass, but only for
        // types that allow it; a send is bypassed at level 0.
        const bool wanted =
            (record.level == 0.0F || c.groups[std::size_t(effect.group)].bypassEffects || effect.bypass) &&
            (AudioMixerRuntimeDetail::IsBuiltinOrPlugin(effect.type) ||
             (effect.type == AudioMixerConstant::kSend && record.level == 0.0F));
        bool bypassed = false;
        // FMOD's own state is read instead of a stored copy, and the call is made only when it
        // differs.
        if (record.dsp->getBypass(&bypassed) == FMOD_OK && bypassed != wanted)
            MIXER_CHECK(record.dsp->setBypass(wanted));
        // The position in the list is the unit's parameter number; the entry is the index of its
        // value in the mixer.
        for (std::size_t p = 0; p < effect.parameterIndices.size(); ++p)
            if (changed(effect.parameterIndices[p]))
                MIXER_CHECK(record.dsp->setParameter(int(p), m_Current[std::size_t(effect.parameterIndices[p])]));
    }
    // Has to follow all the calls above: earlier, changed() would find no difference and nothing
    // would be sent.
    m_Previous = m_Current;

    FMOD::DSP* head = nullptr;
    MIXER_CHECK(m_Groups[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    if (AudioMixerRuntimeDetail::AnyChannelPlaying(m_Groups[0]))
    {
        bool active = false;
        MIXER_CHECK(head->getActive(&active));
        // Sets the countdown to one second of samples while sound plays. Suspension needs it back
        // at 0, so a pause between sounds does not put the mixer to sleep immediately.
        if (active)
            m_MasterFader.countdown = m_SampleRate;
        MIXER_CHECK(head->setActive(true));
    }
    else if ((m_MasterFader.flags & AudioMixerFader::kOverall) != 0 && m_MasterFader.overallLevel < suspendThreshold &&
             m_MasterFader.countdown == 0)
    {
        // Being neither 0 nor a running count, -1 keeps this branch from repeating on each Update
        // while the mixer sleeps.
        m_MasterFader.countdown = -1;
        MIXER_CHECK(head->setActive(false));
    }
}

void AudioMixerRuntime::ApplyMuteAndSolo()
{
    std::vector<AudioMixerGroupSwitches> switches(m_Constant.groups.size());
    for (std::size_t i = 0; i < switches.size(); ++i)
        switches[i] = {m_Constant.groups[i].parent, m_Constant.groups[i].mute, m_Constant.groups[i].solo};
    // Only the flags change here; FMOD is not told. They take effect when GetGroupChannelGroup is
    // next asked, so playing sounds must be routed again. Until the first call no group counts as
    // muted.
    m_Muted = ComputeMutedGroups(switches);
}

FMOD::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const std::uint32_t guid[4]) const
{
    for (std::size_t i = 0; i < m_Constant.groups.size(); ++i)
        if (std::memcmp(m_Constant.groups[i].guid, guid, sizeof(m_Constant.groups[i].guid)) == 0)
            return m_Muted[i] ? m_MuteGroup : m_Groups[i];
    return nullptr;
}

FMOD::ChannelGroup* AudioMixerRuntime::GetGroupByIndex(int index) const
{
    // Gives the real group even while it is muted, unlike the lookup by guid.
    return index >= 0 && std::size_t(index) < m_Groups.size() ? m_Groups[std::size_t(index)] : nullptr;
}

void AudioMixerRuntime::RouteOutput(FMOD::ChannelGroup* output)
{
    // Null stands for the system's own master group. Adding the mixer's master there takes it out
    // of the muted group it was created under.
    if (output == nullptr)
        MIXER_CHECK(m_System->getMasterChannelGroup(&output));
    if (output != nullptr)
        MIXER_CHECK(output->addGroup(m_Groups[0]));
}

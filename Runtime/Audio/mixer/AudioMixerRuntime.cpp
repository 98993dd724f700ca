#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace AudioMixerRuntimeDetail
{
constexpr float kUnset = -std::numeric_limits<float>::infinity();

// Every mixer call is checked; a failure is printed and the runtime carries on.
void Check(FMOD_RESULT result, int line)
{
    if (result != FMOD_OK)
        PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/audiomixerruntime", line,
                     FMOD_ErrorString(result), result);
}

bool IsBuiltinOrPlugin(int type)
{
    return type > 0 || type < AudioMixerConstant::kDuckVolume ||
           (type < 0 && type > AudioMixerConstant::kEmbeddedFader);
}
} // namespace AudioMixerRuntimeDetail

#define MIXER_CHECK(call) AudioMixerRuntimeDetail::Check((call), __LINE__)

AudioMixerRuntime* AudioMixerRuntime::Create(const AudioMixerConstant& constant, FMOD::System* system,
                                             int startSnapshot, const std::vector<AudioEffectPlugin*>* plugins)
{
    using namespace AudioMixerRuntimeDetail;
    if (system == nullptr || constant.groups.empty())
        return nullptr;
    auto* runtime = new AudioMixerRuntime();
    runtime->m_Constant = constant;
    runtime->m_System = system;
    const AudioMixerConstant& c = runtime->m_Constant;

    MIXER_CHECK(system->createChannelGroup("MuteGroup", &runtime->m_MuteGroup));
    if (runtime->m_MuteGroup == nullptr)
    {
        delete runtime;
        return nullptr;
    }
    MIXER_CHECK(runtime->m_MuteGroup->setMute(true));
    int rate = 0;
    if (system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) == FMOD_OK && rate > 0)
        runtime->m_SampleRate = rate;
    runtime->m_MasterMetering = InitFaderMetering(runtime->m_SampleRate);

    // Groups, each under its parent; a parent that is not an earlier group (which would make the
    // tree a loop) counts as the master.
    runtime->m_Groups.assign(c.groups.size(), nullptr);
    for (std::size_t i = 0; i < c.groups.size(); ++i)
    {
        MIXER_CHECK(system->createChannelGroup(c.groups[i].name.c_str(), &runtime->m_Groups[i]));
        if (runtime->m_Groups[i] == nullptr)
        {
            Release(runtime);
            return nullptr;
        }
        if (i == 0)
            MIXER_CHECK(runtime->m_MuteGroup->addGroup(runtime->m_Groups[0]));
        else
        {
            const int parent = c.groups[i].parent;
            const std::size_t under = parent >= 0 && std::size_t(parent) < i ? std::size_t(parent) : 0;
            MIXER_CHECK(runtime->m_Groups[under]->addGroup(runtime->m_Groups[i]));
        }
    }
    runtime->m_Muted.assign(c.groups.size(), false);

    // Effects; those that cannot be made are left out.
    for (std::size_t e = 0; e < c.effects.size(); ++e)
    {
        const AudioMixerConstant::Effect& effect = c.effects[e];
        if (effect.group < 0 || std::size_t(effect.group) >= c.groups.size())
            continue;
        FMOD::DSP* dsp = nullptr;
        if (effect.type == AudioMixerConstant::kEmbeddedFader)
        {
            // The group's own fader: its gain goes to the group's volume.
        }
        else if (effect.type == AudioMixerConstant::kSend || effect.type == AudioMixerConstant::kReceive ||
                 effect.type == AudioMixerConstant::kDuckVolume)
        {
            // Send, receive and ducking units are not made by this runtime.
            continue;
        }
        else if (effect.type >= AudioMixerConstant::kFirstPlugin || effect.type == 0)
        {
            // A type of 0 names no entry of the name list: it is no effect at all.
            const std::size_t nameIndex = std::size_t(effect.type - AudioMixerConstant::kFirstPlugin);
            const std::string name = effect.type != 0 && nameIndex < c.effectNames.size()
                                         ? c.effectNames[nameIndex]
                                         : FormatString("of type %d", effect.type);
            AudioEffectPlugin* found = nullptr;
            if (plugins != nullptr && effect.type != 0)
                for (AudioEffectPlugin* plugin : *plugins)
                    if (name == plugin->GetName())
                        found = plugin;
            if (found == nullptr)
            {
                ErrorString(FormatString("Audio effect %s could not be found. Check that the project contains the "
                                         "correct native audio plugin libraries and that the importer settings are "
                                         "set up correctly.",
                                         name.c_str()));
                continue;
            }
            dsp = CreateEffectDSP(found, system, nullptr, nullptr, nullptr);
        }
        else
        {
            const FMOD_DSP_TYPE type = FMOD_DSP_TYPE(effect.type > 0 ? effect.type : 1);
            if (system->createDSPByType(type, &dsp) != FMOD_OK)
            {
                ErrorString("Could not initialise internal audio effect");
                dsp = nullptr;
            }
        }
        if (dsp == nullptr && effect.type != AudioMixerConstant::kEmbeddedFader)
        {
            ErrorString(FormatString("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform "
                                     "does not seem to support it.\n",
                                     effect.type));
            continue;
        }
        if (dsp != nullptr)
        {
            MIXER_CHECK(runtime->m_Groups[std::size_t(effect.group)]->addDSP(dsp, nullptr));
            MIXER_CHECK(dsp->setBypass(true));
        }
        runtime->m_Effects.push_back(EffectRecord{int(e), dsp, dsp != nullptr ? 1.0F : 0.0F});
    }

    const std::size_t count = std::size_t(std::max(c.parameterCount, 0));
    runtime->m_Start.assign(count, 0.0F);
    runtime->m_Current.assign(count, kUnset);
    runtime->m_Previous.assign(count, kUnset);
    runtime->m_Exposed.assign(c.exposedParameters.size(), kUnset);
    const int snapshotCount = int(c.snapshots.size());
    runtime->m_TargetSnapshot = snapshotCount == 0 ? 0 : std::max(0, std::min(startSnapshot, snapshotCount - 1));
    if (snapshotCount > 0)
    {
        const std::vector<float>& values = c.snapshots[std::size_t(runtime->m_TargetSnapshot)].values;
        for (std::size_t i = 0; i < count && i < values.size(); ++i)
            runtime->m_Start[i] = values[i];
    }
    for (EffectRecord& record : runtime->m_Effects)
        if (record.dsp != nullptr)
            MIXER_CHECK(record.dsp->setBypass(false));
    runtime->Update(0.0F);
    return runtime;
}

void AudioMixerRuntime::Release(AudioMixerRuntime* runtime)
{
    if (runtime == nullptr)
        return;
    for (EffectRecord& record : runtime->m_Effects)
        if (record.dsp != nullptr)
            MIXER_CHECK(record.dsp->release());
    for (auto it = runtime->m_Groups.rbegin(); it != runtime->m_Groups.rend(); ++it)
        if (*it != nullptr)
            MIXER_CHECK((*it)->release());
    if (runtime->m_MuteGroup != nullptr)
        MIXER_CHECK(runtime->m_MuteGroup->release());
    MIXER_CHECK(runtime->m_System->update());
    delete runtime;
}

void AudioMixerRuntime::TransitionToSnapshot(int snapshot, float transitionTime)
{
    const int snapshotCount = int(m_Constant.snapshots.size());
    if (snapshotCount == 0)
        return;
    for (std::size_t i = 0; i < m_Start.size(); ++i)
        if (std::isfinite(m_Current[i]))
            m_Start[i] = m_Current[i];
    m_TargetSnapshot = std::max(0, std::min(snapshot, snapshotCount - 1));
    m_TransitionTime = transitionTime;
    m_Progress = 0.0F;
}

void AudioMixerRuntime::SetExposedParameter(int exposedIndex, float value)
{
    if (exposedIndex >= 0 && std::size_t(exposedIndex) < m_Exposed.size())
        m_Exposed[std::size_t(exposedIndex)] = value;
}

void AudioMixerRuntime::Update(float deltaTime)
{
    const AudioMixerConstant& c = m_Constant;
    m_Progress = !(m_TransitionTime > 0.0F) ? 1.0F : std::min(1.0F, m_Progress + deltaTime / m_TransitionTime);

    const AudioMixerConstant::Snapshot* target =
        c.snapshots.empty() ? nullptr : &c.snapshots[std::size_t(m_TargetSnapshot)];
    for (std::size_t i = 0; i < m_Current.size(); ++i)
    {
        const float goal = target != nullptr && i < target->values.size() ? target->values[i] : m_Start[i];
        int type = target != nullptr ? target->transitionType : kTransitionLinear;
        if (target != nullptr && i < target->transitionTypes.size() && target->transitionTypes[i] >= 0)
            type = target->transitionTypes[i];
        m_Current[i] = TransitionBetween(type, m_Start[i], goal, m_Progress);
    }
    for (std::size_t e = 0; e < c.exposedParameters.size(); ++e)
    {
        const int index = c.exposedParameters[e];
        if (m_Exposed[e] != AudioMixerRuntimeDetail::kUnset && index >= 0 && std::size_t(index) < m_Current.size())
            m_Current[std::size_t(index)] = m_Exposed[e];
    }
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
        const bool wanted =
            (record.level == 0.0F || c.groups[std::size_t(effect.group)].bypassEffects || effect.bypass) &&
            (AudioMixerRuntimeDetail::IsBuiltinOrPlugin(effect.type) ||
             (effect.type == AudioMixerConstant::kSend && record.level == 0.0F));
        bool bypassed = false;
        if (record.dsp->getBypass(&bypassed) == FMOD_OK && bypassed != wanted)
            MIXER_CHECK(record.dsp->setBypass(wanted));
        for (std::size_t p = 0; p < effect.parameterIndices.size(); ++p)
            if (changed(effect.parameterIndices[p]))
                MIXER_CHECK(record.dsp->setParameter(int(p), m_Current[std::size_t(effect.parameterIndices[p])]));
    }
    m_Previous = m_Current;
}

void AudioMixerRuntime::ApplyMuteAndSolo()
{
    std::vector<AudioMixerGroupSwitches> switches(m_Constant.groups.size());
    for (std::size_t i = 0; i < switches.size(); ++i)
        switches[i] = {m_Constant.groups[i].parent, m_Constant.groups[i].mute, m_Constant.groups[i].solo};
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
    return index >= 0 && std::size_t(index) < m_Groups.size() ? m_Groups[std::size_t(index)] : nullptr;
}

void AudioMixerRuntime::RouteOutput(FMOD::ChannelGroup* output)
{
    if (output == nullptr)
        MIXER_CHECK(m_System->getMasterChannelGroup(&output));
    if (output != nullptr)
        MIXER_CHECK(output->addGroup(m_Groups[0]));
}

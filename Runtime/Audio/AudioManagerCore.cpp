/*
 * Runs one FMOD system for the engine's audio, from creation and configuration through per-frame
 * updates to shutdown. Apply takes a copy of the settings, then starts the mixer, resets it when
 * its format changed, or just sets the volume and 3D values again. InitializeFMOD and ShutdownFMOD
 * form a pair: shutdown closes the system but keeps the object, so a reset can initialize it
 * again, while Shutdown also releases it. Sources and reverb zones register as raw pointers and
 * are told to drop and rebuild their mixer objects around a reset. The FMOD callback only raises
 * flags, which the Take methods hand over once. A DSP on the master group advances a process-wide
 * sample clock.
 */
#include "Runtime/Audio/AudioManagerCore.h"

#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace AudioManagerCoreDetail
{
// One clock for the whole process. The mixer adds to the sample count while Update writes the rate
// and flags, so the fields changed while mixing are atomic.
AudioDSPClock s_DSPClock;

// Counts the mixed samples and passes the block through unchanged.
int MasterDSPProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    auto* clock = static_cast<AudioDSPClock*>(state->effectdata);
    // The length counts samples per channel, so 1024 samples of stereo advance the clock by 1024
    // while the copy below moves 2048 floats. Relaxed order is enough because no other data is
    // published through the counter.
    clock->sampleCount.fetch_add(length, std::memory_order_relaxed);
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(inchannels));
    return 0;
}

AudioEffectDefinition MakeMasterDSPDefinition()
{
    AudioEffectDefinition definition{};
    definition.structsize = kAudioEffectDefinitionSize;
    definition.paramstructsize = kAudioEffectParameterDefinitionSize;
    // The definition starts zeroed and the copy stops one byte short, so the name stays
    // terminated.
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = MasterDSPProcess;
    return definition;
}

// The mixer's memory types choose the label its blocks are counted under.
MemoryLabel LabelForFMODMemoryType(unsigned int type)
{
    // Only the low 16 bits choose the label; flags above them are ignored, so 0x00200004 counts as
    // 4. The match is exact, and a combination such as 3 falls to the general label.
    switch (type & 0xFFFF)
    {
        case 1:
        case 2: return kMemFMODStream;
        case 4: return kMemFMODSample;
        case 8: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}

void* FMODMemoryAlloc(unsigned int size, unsigned int type, const char*)
{
    return MallocWithLabel(size, 16, LabelForFMODMemoryType(type), kAllocateOptionNone, __FILE__, __LINE__);
}

void* FMODMemoryRealloc(void* pointer, unsigned int size, unsigned int type, const char*)
{
    return ReallocWithLabel(pointer, size, 16, LabelForFMODMemoryType(type), kAllocateOptionNone, __FILE__, __LINE__);
}

void FMODMemoryFree(void* pointer, unsigned int type, const char*)
{
    // The label is worked out from the type again, so it matches the allocation only while the
    // mixer passes the same type for a block.
    FreeWithLabel(pointer, LabelForFMODMemoryType(type));
}

// Stays null until SetAudioRolloffQuery installs a query, and the rolloff callback then answers
// 1.0 for every channel.
AudioRolloffQuery s_RolloffQuery = nullptr;

// A voice of a source answers with the source's rolloff; every other channel plays at full
// distance volume. The mixer's own distance is not used.
float FMODRolloffCallback(FMOD::Channel* channel, float distance)
{
    return s_RolloffQuery != nullptr ? s_RolloffQuery(channel, distance) : 1.0F;
}

void LogWarning(const char* message)
{
    WarningString(message);
}

void LogError(const std::string& message)
{
    ErrorString(message);
}
} // namespace AudioManagerCoreDetail

using namespace AudioManagerCoreDetail;

void SetAudioRolloffQuery(AudioRolloffQuery query)
{
    s_RolloffQuery = query;
}

AudioDSPClock& GetAudioDSPClock()
{
    return s_DSPClock;
}

AudioManagerCore::AudioManagerCore() = default;

AudioManagerCore::~AudioManagerCore()
{
    // The mixer goes first, so that sources let go of their effects before the plugins behind them
    // are deleted.
    Shutdown();
    for (AudioEffectPlugin* plugin : m_EffectPlugins)
        delete plugin;
    m_EffectPlugins.clear();
}

// Turns a mixer result into a bool, so that setup steps can be chained with &&. A success leaves
// the stored error text and code alone, so they describe the latest failure and not the latest
// call.
bool AudioManagerCore::CheckFMODResult(FMOD_RESULT result, const char* prefix)
{
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = FMOD_ErrorString(result);
    m_LastErrorCode = result;
    LogError(std::string(prefix) + m_LastErrorString);
    return false;
}

// Can be called again at any time with new settings. It works on its own checked copy, so later
// edits to the caller's settings have no effect until the next call.
void AudioManagerCore::Apply(const AudioSettings& settings)
{
    m_Settings = settings;
    m_Settings.CheckConsistency();
    // Overwrites the flag that a failed start sets, so applying the settings again gives the mixer
    // another try.
    m_DisableAudio = m_Settings.m_DisableAudio;
    if (m_DisableAudio)
    {
        Shutdown();
        return;
    }
    if (m_FMODSystem == nullptr || IsAudioDisabled())
    {
        // A new start clears the listener pause but not the player's pause, which is a separate
        // flag.
        InitializeFMOD();
        m_IsPaused = false;
        if (IsAudioDisabled())
            return;
    }
    else if (ConfigurationDiffers())
    {
        // Rate, buffer size, speaker mode and voice counts are fixed when the system is
        // initialized, so a change to one of them needs a full reset.
        ResetAudioSystem();
        if (IsAudioDisabled())
            return;
    }
    // Set after either branch, because a start or reset makes new groups that know nothing of the
    // volume. Only the two UseVolume groups get it; the IgnoreVolume groups are their parents and
    // keep full volume.
    m_AppliedVolume = m_Settings.m_Volume;
    FMOD_ASSERT(m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    FMOD_ASSERT(m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    FMOD_ASSERT(m_FMODSystem->set3DSettings(m_Settings.m_DopplerFactor, 1.0F, m_Settings.m_RolloffScale));
}

// Compares with the values recorded at the last successful start. Volume, doppler and rolloff are
// left out because Apply can change them on a running mixer.
bool AudioManagerCore::ConfigurationDiffers() const
{
    return m_Settings.m_SampleRate != m_ActiveSampleRate || m_Settings.m_DSPBufferSize != m_ActiveDSPBufferSize ||
           m_Settings.m_DefaultSpeakerMode != m_ActiveSpeakerMode ||
           m_Settings.m_VirtualVoiceCount != m_ActiveVirtualVoiceCount ||
           m_Settings.m_RealVoiceCount != m_ActiveRealVoiceCount;
}

// Restarts the mixer on the same system object and rebuilds what sources and zones lost in the
// shutdown. Without a system it does nothing and reports no change.
void AudioManagerCore::ResetAudioSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    ShutdownFMOD();
    InitializeFMOD();
    // Walks a copy, here and in the other loops over sources and zones, so that a call which adds
    // or removes an entry cannot invalidate the iteration.
    for (AudioSource* source : std::vector<AudioSource*>(m_Sources))
        source->CreateGroups();
    for (ReverbZone* zone : std::vector<ReverbZone*>(m_ReverbZones))
        zone->CreateReverb(zone->GetPosition());
    // TakeConfigurationChanged picks this up later; the device flag is not touched, so a plain
    // reset is reported as not caused by a device.
    m_ConfigurationChanged = true;
}

void AudioManagerCore::AddSource(AudioSource* source)
{
    // Removing first keeps each source in the list once and moves a source added again to the end.
    // It also takes the source off the scheduled list.
    RemoveSource(source);
    m_Sources.push_back(source);
}

void AudioManagerCore::RemoveSource(AudioSource* source)
{
    std::erase(m_Sources, source);
    // A source that leaves must not stay behind in the scheduled list, where StartScheduledSources
    // would still call it through a raw pointer.
    RemoveScheduledSource(source);
}

void AudioManagerCore::AddScheduledSource(AudioSource* source)
{
    RemoveScheduledSource(source);
    m_ScheduledSources.push_back(source);
}

void AudioManagerCore::RemoveScheduledSource(AudioSource* source)
{
    std::erase(m_ScheduledSources, source);
}

std::uint64_t AudioManagerCore::ScheduledTimeToDSPClock(double time) const
{
    if (GetFMODSystem() == nullptr)
        return 0;
    int rate = 0;
    FMOD_ASSERT(m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL));
    if (time > 0.0)
        return m_PausedTotal + static_cast<std::uint64_t>(time * rate);
    return GetDSPClock() + static_cast<std::uint64_t>(-time * rate);
}

// Starts the waiting sources as one batch, in two passes: every start time is set before the first
// voice is released, so no voice runs while others still lack their time.
void AudioManagerCore::StartScheduledSources()
{
    if (GetFMODSystem() == nullptr)
        return;
    const std::vector<AudioSource*> waiting = std::move(m_ScheduledSources);
    // Makes sure the member list is empty after the move, so sources scheduled during the loops
    // wait for the next batch.
    m_ScheduledSources.clear();
    for (AudioSource* source : waiting)
    {
        const double time = source->GetScheduledTime();
        // Zero means no start time was asked for; such a source is only released.
        if (time != 0.0)
            source->SetScheduledStart(ScheduledTimeToDSPClock(time));
    }
    for (AudioSource* source : waiting)
        source->ReleaseScheduledVoice();
}

void AudioManagerCore::AddReverbZone(ReverbZone* zone)
{
    RemoveReverbZone(zone);
    m_ReverbZones.push_back(zone);
}

void AudioManagerCore::RemoveReverbZone(ReverbZone* zone)
{
    std::erase(m_ReverbZones, zone);
}

// Sources get the listener pose and the inverse frame time; each zone is handed back its own
// stored position.
void AudioManagerCore::UpdateSourcesAndZones(float inverseDeltaTime)
{
    if (GetFMODSystem() == nullptr)
        return;
    for (AudioSource* source : std::vector<AudioSource*>(m_Sources))
        source->Update(m_ListenerPose, inverseDeltaTime);
    for (ReverbZone* zone : std::vector<ReverbZone*>(m_ReverbZones))
        zone->Update(zone->GetPosition());
}

// Creates the system if there is none, configures it and builds the groups. On failure everything
// is torn down and audio is marked disabled, so callers check IsAudioDisabled rather than a return
// value.
void AudioManagerCore::InitializeFMOD()
{
    if (m_DisableAudio)
        return;
    const std::string debugLevel = GetFirstValueForArgument("fmoddebuglevel");
    FMOD::Debug_SetLevel(
        HasCommandLineArgument("fmoddebuglevel") ? static_cast<unsigned int>(std::atoi(debugLevel.c_str())) : 0);
    // Skipped on a reset, where the closed system is reused. The memory callbacks must be
    // installed before the first system is created, since FMOD does not accept them once it has
    // allocated.
    if (m_FMODSystem == nullptr)
    {
        FMOD::Memory_Initialize(NULL, 0, FMODMemoryAlloc, FMODMemoryRealloc, FMODMemoryFree, 0xFFFFFFFF);
        if (!CheckFMODResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            m_DisableAudio = true;
            return;
        }
        FMOD_ASSERT(
            m_FMODSystem->setFileSystem(FMODFileOpen, FMODFileClose, FMODFileRead, FMODFileSeek, NULL, NULL, -1));
    }
    FMOD_ASSERT(m_FMODSystem->setUserData(this));
    const char* kInit = "FMOD failed to initialize ... ";
    const char* kGroups = "FMOD failed to setup channel groups ... ";
    // The order matters: SetupOutputDevice initializes the system, and the master group can only
    // be fetched after that. The chain stops at the first failure, so a single error is logged.
    bool ok =
        SetupOutputDevice() &&
        CheckFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), kInit) &&
        CheckFMODResult(m_FMODSystem->setCallback(FMODSystemCallback), "FMOD failed to setup system callbacks ... ") &&
        CheckFMODResult(m_FMODSystem->set3DRolloffCallback(FMODRolloffCallback),
                        "FMOD failed to setup channel callbacks ... ") &&
        CheckFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kGroups);
    if (ok)
    {
        // Read back from the mixer, because the rate in use can differ from the one in the
        // settings.
        int rate = 0;
        FMOD_ASSERT(m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL));
        unsigned int hi = 0, lo = 0;
        FMOD_ASSERT(m_FMODSystem->getDSPClock(&hi, &lo));
        s_DSPClock.sampleRate = rate;
        s_DSPClock.dspBufferSize = m_Settings.m_DSPBufferSize;
        // Starts the count at the mixer's own clock, joined from two 32-bit halves: hi 1 and lo 5
        // give 4294967301. From here the master DSP advances it.
        s_DSPClock.sampleCount.store((static_cast<std::uint64_t>(hi) << 32) | lo);

        // The plugin outlives resets and is made once; the DSP built from it belongs to the
        // running mixer and is made anew each time.
        if (m_MasterDSPPlugin == nullptr)
            m_MasterDSPPlugin = new AudioEffectPlugin(MakeMasterDSPDefinition(), false);
        m_MasterDSP = CreateEffectDSP(m_MasterDSPPlugin, m_FMODSystem, &s_DSPClock, nullptr, nullptr);
        if (m_MasterDSP != nullptr)
            FMOD_ASSERT(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));
        ok = SetupChannelGroups();
    }
    if (!ok)
    {
        // A system without its groups is no system at all to the rest of audio.
        ShutdownFMOD();
        // ShutdownFMOD only closes the system, so it has to be released here too, or
        // GetFMODSystem's owner would keep a system without groups.
        ReleaseSystem();
        m_DisableAudio = true;
        return;
    }
    // Needs the finished group tree, since it finds its target by walking down from the master
    // group.
    RerouteReverb();
    // Records the requested values, not what the mixer settled on. A sample rate of 0 is kept as
    // 0, so an unchanged setting does not look like a new configuration in the next Apply.
    m_ActiveSampleRate = m_Settings.m_SampleRate;
    m_ActiveDSPBufferSize = m_Settings.m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_Settings.m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_Settings.m_RealVoiceCount;
    m_SoundManager = new SoundManager(m_FMODSystem);
}

// Sets everything FMOD accepts only before init, then calls init as the last step. Returns false
// with the error logged when a step without a fallback fails.
bool AudioManagerCore::SetupOutputDevice()
{
    int drivers = 0;
    if (!CheckFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // Without a driver the mixer runs on the no-sound output and the capability query is skipped,
    // since there is no device to ask.
    const bool noDriver = drivers == 0;
    if (noDriver &&
        !CheckFMODResult(m_FMODSystem->setOutput(m_NoSoundOutput), "FMOD failed to initialize nosound device ... "))
        return false;
    if (!noDriver)
    {
        int driver = 0;
        FMOD_ASSERT(m_FMODSystem->getDriver(&driver));
        if (!CheckFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, NULL, &m_ControlPanelSpeakerMode),
                             "FMOD failed to get driver capabilities ... "))
            return false;
    }
    m_ActiveSpeakerMode = m_Settings.m_DefaultSpeakerMode;
    // Lowers the wanted mode to what the system's speaker setup offers, so 7.1 on a stereo setup
    // becomes stereo. SRS 5.1 matrix has a high enum value but plays over stereo outputs, so it is
    // exempt.
    if (m_ControlPanelSpeakerMode < m_ActiveSpeakerMode && m_ActiveSpeakerMode != FMOD_SPEAKERMODE_SRS5_1_MATRIX)
        m_ActiveSpeakerMode = m_ControlPanelSpeakerMode;

    FMOD_RESULT result = m_FMODSystem->setSpeakerMode(m_ActiveSpeakerMode);
    if (result != FMOD_OK)
    {
        LogWarning("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                   "stereo.");
        m_ActiveSpeakerMode = FMOD_SPEAKERMODE_STEREO;
        result = m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO);
    }
    if (!CheckFMODResult(result, "FMOD failed to set speaker mode ... "))
        return false;

    // Zero keeps the mixer's default buffer length. Otherwise only the length changes, and the
    // number of buffers is read first so it can be passed back as it was.
    if (m_Settings.m_DSPBufferSize != 0)
    {
        unsigned int length = 0;
        int count = 0;
        if (!CheckFMODResult(m_FMODSystem->getDSPBufferSize(&length, &count),
                             "FMOD failed to get DSP Buffer size ... "))
            return false;
        if (!CheckFMODResult(
                m_FMODSystem->setDSPBufferSize(static_cast<unsigned int>(m_Settings.m_DSPBufferSize), count),
                "FMOD failed to set DSP Buffer size ... "))
            return false;
    }

    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!CheckFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, NULL, NULL, &resampler, NULL),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    // A setting of 0 takes the mixer's own rate. A rate refused as an invalid parameter falls back
    // to it as well; other errors end the setup.
    const int wanted = m_Settings.m_SampleRate != 0 ? m_Settings.m_SampleRate : rate;
    result = m_FMODSystem->setSoftwareFormat(wanted, format, 0, 8, resampler);
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!CheckFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    // This limits the voices really mixed, while the larger virtual count goes to init as the
    // total number of channels.
    if (!CheckFMODResult(m_FMODSystem->setSoftwareChannels(m_Settings.m_RealVoiceCount),
                         "FMOD failed to set software channel count ... "))
        return false;

    result = m_FMODSystem->init(m_Settings.m_VirtualVoiceCount, FMOD_INIT_NORMAL, NULL);
    if (result != FMOD_OK)
    {
        LogError("FMOD failed to initialize the output device, attempting to initialize the null output.");
        // A device that will not open still leaves a working mixer: the second init runs on the
        // no-sound output, and only its failure counts.
        FMOD_ASSERT(m_FMODSystem->setOutput(m_NoSoundOutput));
        result = m_FMODSystem->init(m_Settings.m_VirtualVoiceCount, FMOD_INIT_NORMAL, NULL);
    }
    return CheckFMODResult(result, "FMOD failed to initialize ... ");
}

// Builds two branches under the master group, one with effects and one without, each with
// UseVolume nested inside IgnoreVolume. A volume of 0.5 on the inner group halves its sounds and
// leaves those placed directly in the outer one alone.
bool AudioManagerCore::SetupChannelGroups()
{
    const char* kGroups = "FMOD failed to setup channel groups ... ";
    return CheckFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume),
                           kGroups) &&
           CheckFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kGroups) &&
           CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
                           kGroups) &&
           CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kGroups) &&
           CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kGroups) &&
           CheckFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kGroups) &&
           CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroups) &&
           CheckFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kGroups);
}

// Moves the built-in reverb from beside the master group to a unit two steps below the master's
// head, so its output passes through what sits above that point. If a unit on the way is missing,
// the graph is left as it is.
void AudioManagerCore::RerouteReverb()
{
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    FMOD_ASSERT(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    FMOD_ASSERT(dspMaster->getOutput(0, &dspMasterParent, NULL));
    FMOD_ASSERT(dspMaster->getInput(0, &dspTarget, NULL));
    if (dspMasterParent == nullptr || dspTarget == nullptr)
        return;
    FMOD::DSP* below = nullptr;
    FMOD_ASSERT(dspTarget->getInput(0, &below, NULL));
    dspTarget = below;
    if (dspTarget == nullptr)
        return;
    int numInputs = 0;
    FMOD_ASSERT(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        FMOD_ASSERT(dspMasterParent->getInput(n, &dspToBeRerouted, NULL));
        if (dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        FMOD_ASSERT(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        if (std::strcmp(namebuf, "SFX Reverb") == 0)
        {
            // Cuts only the outputs; the inputs that feed the reverb stay connected.
            FMOD_ASSERT(dspToBeRerouted->disconnectAll(false, true));
            FMOD_ASSERT(dspTarget->addInput(dspToBeRerouted, NULL));
        }
    }
}

void AudioManagerCore::ReleaseSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    m_FMODSystem->release();
    m_FMODSystem = nullptr;
}

// Takes the mixer down from users to foundations: sources, audio objects and zones, then groups
// and the master DSP, then clip sounds and the sound manager, and last the system. Each step needs
// the system still open. It copes with a half-finished start, since missing groups are skipped.
void AudioManagerCore::ShutdownFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    for (AudioSource* source : std::vector<AudioSource*>(m_Sources))
        source->Cleanup();
    ReleaseAudioObjects();
    for (ReverbZone* zone : std::vector<ReverbZone*>(m_ReverbZones))
        zone->ReleaseReverb();
    FMOD::ChannelGroup* groups[] = {m_ChannelGroup_FX_IgnoreVolume, m_ChannelGroup_NoFX_IgnoreVolume,
                                    m_ChannelGroup_FX_UseVolume, m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup* group : groups)
        if (group != nullptr)
            FMOD_ASSERT(group->release());
    m_ChannelGroup_FX_IgnoreVolume = m_ChannelGroup_FX_UseVolume = nullptr;
    m_ChannelGroup_NoFX_IgnoreVolume = m_ChannelGroup_NoFX_UseVolume = nullptr;
    if (m_MasterDSP != nullptr)
        FMOD_ASSERT(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    m_ChannelGroup_FMODMaster = nullptr;
    ReleaseClipSounds();
    delete m_SoundManager;
    m_SoundManager = nullptr;
    // Closes without releasing, so the same object can be initialized again by a reset.
    FMOD_ASSERT(m_FMODSystem->close());
}

void AudioManagerCore::Shutdown()
{
    ShutdownFMOD();
    ReleaseSystem();
    // Deleted only after ShutdownFMOD has released the DSP made from it.
    delete m_MasterDSPPlugin;
    m_MasterDSPPlugin = nullptr;
}

void AudioManagerCore::Update()
{
    if (GetFMODSystem() == nullptr)
        return;
    int rate = 0;
    FMOD_ASSERT(m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL));
    s_DSPClock.sampleRate = rate;
    // Replaces the whole flag word each frame, so the player-paused bit disappears by itself after
    // a resume. It is written before the mixer's update.
    s_DSPClock.flags.store(AudioDSPClock::kMainThreadUpdated |
                           (m_IsPausedByPlayer ? std::uint32_t(AudioDSPClock::kPlayerPaused) : 0u));
    FMOD_ASSERT(m_FMODSystem->update());
}

// Reacts to a changed device list by selecting driver 0, the default device. It leaves flags
// instead of resetting, because a reset would close the system from inside its own callback.
FMOD_RESULT AudioManagerCore::FMODSystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    int drivers = 0;
    FMOD_RESULT result = system->getNumDrivers(&drivers);
    // With no device left there is nothing to switch to, so no change is reported.
    if (result != FMOD_OK || drivers == 0)
        return result;
    result = system->setDriver(0);
    void* userData = nullptr;
    system->getUserData(&userData);
    auto* audio = static_cast<AudioManagerCore*>(userData);
    if (audio != nullptr)
    {
        audio->m_ConfigurationChanged = true;
        audio->m_DeviceWasChanged = true;
    }
    if (result != FMOD_OK)
    {
        WarningString(FormatString("Default audio device was changed, but the audio system failed to initialize it "
                                   "(%s). Attempting to reset sound system.",
                                   FMOD_ErrorString(result)));
        if (audio != nullptr)
            audio->m_ResetRequested = true;
    }
    return result;
}

// Hands over the pending change once and clears both flags. The output argument is written only
// when the result is true.
bool AudioManagerCore::TakeConfigurationChanged(bool* deviceWasChanged)
{
    if (!m_ConfigurationChanged)
        return false;
    m_ConfigurationChanged = false;
    *deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    return true;
}

bool AudioManagerCore::TakeResetRequest()
{
    const bool requested = m_ResetRequested;
    m_ResetRequested = false;
    return requested;
}

std::vector<AudioEffectPlugin*>& AudioManagerCore::GetEffectPlugins()
{
    // Reserving room up front keeps the array in place while it grows to 1024 entries, so list
    // pointers handed out by GetEffectPluginList are not moved by an added plugin.
    if (m_EffectPlugins.capacity() < 1024)
        m_EffectPlugins.reserve(1024);
    return m_EffectPlugins;
}

AudioEffectPlugin** AudioManagerCore::GetEffectPluginList(int* count)
{
    *count = 0;
    if (IsAudioDisabled())
        return nullptr;
    return RebuildEffectPluginList(GetEffectPlugins(), count);
}

// The name must match the setting and the plugin must declare that it applies distance
// attenuation; a plugin with the right name but without that flag is passed over. With audio
// disabled the count stays 0 and the loop does not run.
AudioEffectPlugin* AudioManagerCore::FindSpatializerPlugin()
{
    if (m_Settings.m_SpatializerPlugin.empty())
        return nullptr;
    int count = 0;
    AudioEffectPlugin** plugins = GetEffectPluginList(&count);
    for (int i = 0; i < count; ++i)
    {
        const AudioEffectDescription* description = plugins[i]->GetDescription();
        if (description != nullptr && m_Settings.m_SpatializerPlugin == plugins[i]->GetName() &&
            (description->definition.flags & AudioEffectDefinition::kAppliesDistanceAttenuation) != 0)
            return plugins[i];
    }
    return nullptr;
}

void AudioManagerCore::SetListenerAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity,
                                             const FMOD_VECTOR& forward, const FMOD_VECTOR& up)
{
    if (GetFMODSystem() == nullptr)
        return;
    FMOD_ASSERT(m_FMODSystem->set3DListenerAttributes(0, &position, &velocity, &forward, &up));
}

// Only stores the identifier, with null stored as all zeros; SelectOutputDevice is what switches
// the driver.
void AudioManagerCore::SetOutputDeviceGUID(const FMOD_GUID* guid)
{
    m_OutputDeviceGUID = guid != nullptr ? *guid : FMOD_GUID{};
}

std::uint64_t AudioManagerCore::GetDSPClock() const
{
    if (GetFMODSystem() == nullptr)
        return 0;
    unsigned int hi = 0, lo = 0;
    FMOD_ASSERT(m_FMODSystem->getDSPClock(&hi, &lo));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

void AudioManagerCore::SetPause(bool paused)
{
    if (m_IsPaused == paused)
        return;
    m_IsPaused = paused;
    UpdatePauseState();
}

void AudioManagerCore::SetPausedByPlayer(bool paused)
{
    if (m_IsPausedByPlayer == paused)
        return;
    m_IsPausedByPlayer = paused;
    UpdatePauseState();
}

bool AudioManagerCore::IsAudioPaused(bool ignoresListenerPause) const
{
    return m_IsPausedByPlayer || (m_IsPaused && !ignoresListenerPause);
}

// Keeps the total of paused samples that ScheduledTimeToDSPClock adds to start times. A pause at
// 48000 and a resume at 72000 add 24000. Both kinds of pause share one interval, which ends when
// neither is left, so an overlap is not counted twice.
void AudioManagerCore::UpdatePauseState()
{
    if (GetFMODSystem() == nullptr)
        return;
    const bool paused = m_IsPaused || m_IsPausedByPlayer;
    if (paused && !m_PauseStartRecorded)
    {
        m_PauseStart = GetDSPClock();
        m_PauseStartRecorded = true;
    }
    else if (!paused && m_PauseStartRecorded)
    {
        m_PausedTotal += GetDSPClock() - m_PauseStart;
        m_PauseStart = 0;
        m_PauseStartRecorded = false;
    }
    // Told on every change, even when the combined state stays paused, because a source that
    // ignores the listener pause still follows the player's.
    for (AudioSource* source : std::vector<AudioSource*>(m_Sources))
        source->UpdatePause();
}

// Looks the device up by its identifier, since driver indices can change when devices come and go.
// Null selects driver 0. Returns false when nothing matches or the switch fails.
bool AudioManagerCore::SelectOutputDevice(const FMOD_GUID* guid)
{
    if (GetFMODSystem() == nullptr)
        return false;
    if (guid == nullptr)
    {
        FMOD_ASSERT(m_FMODSystem->setDriver(0));
        return true;
    }
    int count = 0;
    if (m_FMODSystem->getNumDrivers(&count) != FMOD_OK)
        return false;
    for (int i = 0; i < count; ++i)
    {
        char name[64] = {};
        FMOD_GUID driverGUID{};
        if (m_FMODSystem->getDriverInfo(i, name, sizeof(name), &driverGUID) != FMOD_OK)
            continue;
        if (std::memcmp(&driverGUID, guid, sizeof(FMOD_GUID)) != 0)
            continue;
        int previous = 0;
        if (m_FMODSystem->getDriver(&previous) != FMOD_OK)
            return false;
        FMOD_RESULT result = m_FMODSystem->setDriver(i);
        if (result == FMOD_OK)
            return true;
        // The device was found but would not open, so the driver in use before is selected again;
        // the call still reports failure.
        if (result == FMOD_ERR_OUTPUT_INIT)
            m_FMODSystem->setDriver(previous);
        return false;
    }
    return false;
}

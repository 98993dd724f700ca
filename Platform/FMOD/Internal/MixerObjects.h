#pragma once
// The mixer's records behind the public classes (a public pointer is turned back into its
// record with Impl, a static_cast), the fault injection every call checks, and the mixer's steps
// the classes' calls use: shared by Mixer.cpp (the mixing and the output) and the files of each
// class (MixerSystem.cpp, MixerSound.cpp, MixerChannel.cpp, MixerChannelGroup.cpp, MixerReverb.cpp,
// MixerDSP.cpp, and MixerAccessors.cpp with the plain property accessors of MixerAccessors.def).
// Every entry takes the system's lock (recursive: the callbacks it runs may call back in).

#include "Platform/FMOD/Internal/Decoder.h"
#include "Platform/FMOD/Internal/SoundOpen.h"
#include "Platform/FMOD/Internal/Stream.h"
#include "Platform/FMOD/fmod.h"
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace FMOD
{
// The log callback the host installed (null: standard error) and the faults tests queue per call
// (Testing::InjectFault), with the call trace and the stand-in drivers.
extern LogCallback g_Log;
void Log(int level, const std::string& text);
struct Fault
{
    FMOD_RESULT result;
    int times;
};
extern std::mutex g_FaultMutex;
extern std::map<std::string, std::vector<Fault>, std::less<>> g_Faults; // queued in order per call
// Whether a fault was queued or a trace is installed: without either a call's check costs one load.
extern std::atomic<bool> g_Checking;
extern bool g_HaveFakeDrivers;
extern Testing::FakeDrivers g_FakeDrivers;
extern std::vector<const char*>* g_Trace;
// The fault queued for the call, or FMOD_OK.
FMOD_RESULT Injected(const char* call);

inline int ChannelsOfSpeakerMode(FMOD_SPEAKERMODE mode)
{
    switch (mode)
    {
        case FMOD_SPEAKERMODE_MONO: return 1;
        case FMOD_SPEAKERMODE_QUAD: return 4;
        case FMOD_SPEAKERMODE_SURROUND: return 5;
        case FMOD_SPEAKERMODE_5POINT1: return 6;
        case FMOD_SPEAKERMODE_7POINT1: return 8;
        default: return 2;
    }
}

struct SystemImpl;

struct DSPImpl : DSP
{
    SystemImpl* system = nullptr;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    void* userData = nullptr;
    bool bypass = false;
    bool active = true;
    bool created = false;
    std::vector<DSPImpl*> inputs;
    std::vector<DSPImpl*> outputs;
    struct GroupImpl* ownerGroup = nullptr; // the group whose chain runs it
    bool isHead = false;
};

using Opening::SoundKind;
struct ChannelImpl;
struct SoundImpl;

// A non-blocking sound's load on the loader thread: the sound it is for (cleared, under the
// system's lock, when the sound goes first) and whether its work may stop.
struct LoadTicket
{
    std::atomic<bool> cancelled{false};
    SoundImpl* sound = nullptr;
};

struct SoundImpl : Sound
{
    SystemImpl* system = nullptr;
    FMOD_MODE mode = 0;
    SoundKind kind = SoundKind::Sample;
    DecodedPCM pcm; // a sample's frames; the format of every kind
    // The length of a compressed sample or a stream; unknown for an endless stream or data that
    // does not say.
    std::uint64_t lengthFrames = 0;
    bool lengthKnown = true;
    // Weights of each source channel in the left and the right (sources of more than two channels).
    std::vector<float> downmixLeft, downmixRight;
    Decoding::SharedBytes encoded;             // a compressed sample's data as stored
    std::shared_ptr<Streaming::Stream> stream; // a stream's ring
    ChannelImpl* streamChannel = nullptr;      // the voice that plays the stream
    bool streamStarted = false;                // its blocks are being decoded
    FMOD_OPENSTATE openState = FMOD_OPENSTATE_READY;
    std::shared_ptr<LoadTicket> load;
    unsigned int loopStart = 0;
    unsigned int loopEnd = 0; // inclusive
    bool loopPointsSet = false;
    // Read without the system's lock: the host's stream callbacks ask for it on the stream thread.
    std::atomic<void*> userData{nullptr};
    std::uint64_t frames() const { return kind == SoundKind::Sample ? pcm.frames() : lengthFrames; }
};

struct GroupImpl;

struct ChannelImpl : Channel
{
    ChannelImpl() = default;
    SystemImpl* system = nullptr;
    bool inUse = false;
    bool ended = false;
    SoundImpl* sound = nullptr;
    GroupImpl* group = nullptr;
    double position = 0;
    float volume = 1;
    float frequency = 48000;
    float pan = 0;
    bool paused = false;
    bool mute = false;
    int priority = 128;
    FMOD_MODE mode = 0;
    std::uint64_t delay[FMOD_DELAYTYPE_MAX] = {};
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    FMOD_VECTOR pos{}, vel{}, cone{0, 0, 1};
    float minDistance = 1, maxDistance = 10000, panLevel = 1, spread = 0, doppler = 1;
    float coneInside = 360, coneOutside = 360, coneVolume = 1;
    void* userData = nullptr;
    // A streamed voice: the stream (its sound's, or its own for a compressed sample), the frames of
    // it at hand (position counts from the first of them) and where those frames lie in the source.
    std::shared_ptr<Streaming::Stream> stream;
    bool ownsStream = false;
    std::vector<float> window;
    std::vector<Streaming::Segment> segments;
};

struct GroupImpl : ChannelGroup
{
    SystemImpl* system = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<DSPImpl*> effects; // in processing order
    DSPImpl* head = nullptr;
    float volume = 1, pitch = 1;
    bool paused = false, mute = false;
    void* userData = nullptr;
};

// A world reverb: four parallel feedback combs then two all-pass stages per output channel, fed
// after a pre-delay; the comb lengths of every further channel are spread a little so that the
// channels' tails differ.
struct ReverbImpl : Reverb
{
    SystemImpl* system = nullptr;
    FMOD_VECTOR position{};
    float minDistance = 0, maxDistance = 0;
    FMOD_REVERB_PROPERTIES properties{};
    bool active = false;
    void* userData = nullptr;

    struct Line
    {
        std::vector<float> samples;
        std::size_t at = 0;
        float Tap() const { return samples[at]; }
        void Put(float value)
        {
            samples[at] = value;
            at = at + 1 == samples.size() ? 0 : at + 1;
        }
    };
    struct ChannelState
    {
        Line preDelay;
        Line combs[4];
        Line allPasses[2];
    };
    std::vector<ChannelState> lines;
    int linesRate = 0;
    float linesPreDelay = -1;
};

struct SystemImpl : System
{
    std::recursive_mutex mutex;
    bool initialized = false;
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    FMOD_OUTPUTTYPE activeOutput = FMOD_OUTPUTTYPE_NOSOUND;
    int driver = 0;
    int softwareChannels = 64;
    int rate = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    unsigned int bufferLength = 1024;
    int bufferCount = 4;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    FMOD_VECTOR listenerPos{}, listenerVel{}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    std::atomic<std::uint64_t> clock{0};
    GroupImpl* master = nullptr;
    DSPImpl* soundCard = nullptr;
    std::vector<std::unique_ptr<ChannelImpl>> channels;
    int channelsInUse = 0; // of channels, those in use
    std::vector<SoundImpl*> sounds;
    std::vector<GroupImpl*> groups;
    std::vector<DSPImpl*> dsps;
    std::vector<ReverbImpl*> reverbs;
    std::vector<float> reverbSend; // what the channels send to the world reverbs this block
    bool reverbSending = false;
    void* userData = nullptr;
    std::string driverName;
    // outputs
    FILE* wav = nullptr;
    std::uint32_t wavBytes = 0;
    SDL_AudioDeviceID sdlDevice = 0;
    bool sdlAudioInited = false;
    std::thread timer;
    std::atomic<bool> timerRun{false};
    std::vector<float> mixBuffer;
    std::vector<unsigned char> wavBlock;
    // Mixing's room, kept from block to block: a block per depth of the group tree, a channel's
    // own block and the effects' scratch.
    std::vector<std::vector<float>> groupBlocks;
    std::vector<float> channelBlock;
    std::vector<float> effectScratch;
    std::vector<ChannelImpl*> playingChannels;
    // Streams decode on their own thread; non-blocking sounds open on the loader's.
    Streaming::StreamThread streamThread;
    Streaming::JobThread loader;

    int outChannels() const { return ChannelsOfSpeakerMode(speakerMode); }
    // The outputs stepped by the host may wait for a stream; the real-time ones never do.
    bool realTime() const
    {
        return activeOutput != FMOD_OUTPUTTYPE_NOSOUND_NRT && activeOutput != FMOD_OUTPUTTYPE_WAVWRITER_NRT;
    }
};

template<typename T>
auto* Impl(T* object)
{
    if constexpr (std::is_same_v<T, System>)
        return static_cast<SystemImpl*>(object);
    else if constexpr (std::is_same_v<T, Sound>)
        return static_cast<SoundImpl*>(object);
    else if constexpr (std::is_same_v<T, Channel>)
        return static_cast<ChannelImpl*>(object);
    else if constexpr (std::is_same_v<T, ChannelGroup>)
        return static_cast<GroupImpl*>(object);
    else
        return static_cast<DSPImpl*>(object);
}

#define FMOD_FAULT(name)                           \
    do                                             \
    {                                              \
        if (FMOD_RESULT injected = Injected(name)) \
            return injected;                       \
    } while (0)

using Lock = std::lock_guard<std::recursive_mutex>;

inline void CopyName(char* out, int len, const std::string& name)
{
    if (!out || len <= 0)
        return;
    std::snprintf(out, static_cast<std::size_t>(len), "%s", name.c_str());
}

struct WavFormat
{
    std::uint16_t tag;  // 1 integer PCM, 3 IEEE float
    std::uint16_t bits; // per sample
};

// The reverbs alive, which the mixer's lock-free checks and a reverb's release consult.
extern std::mutex g_LiveReverbsMutex;
extern std::vector<ReverbImpl*> g_LiveReverbs;

// The mixer's own steps the objects' calls use (Mixer.cpp).
float PitchOf(SystemImpl* sys, ChannelImpl* ch);
void DownmixWeights(const std::vector<Decoding::Speaker>& speakers, std::vector<float>& left,
                    std::vector<float>& right);
std::uint64_t StreamPosition(const ChannelImpl* ch);
std::size_t WindowShortfall(const ChannelImpl* ch, unsigned int frames, double step);
bool ReverbAlive(ReverbImpl* reverb);
void ForgetReverb(ReverbImpl* reverb);
WavFormat WavFormatOf(FMOD_SOUND_FORMAT format);
void WriteWavHeader(SystemImpl* sys);
void MixBlockToOutput(SystemImpl* sys, unsigned int frames);
bool OpenSDL(SystemImpl* sys);
void StopOutput(SystemImpl* sys);
GroupImpl* NewGroup(SystemImpl* sys, const char* name);
void Connect(DSPImpl* output, DSPImpl* input);
void Disconnect(DSPImpl* output, DSPImpl* input);
DSPImpl* Bottom(GroupImpl* group);
void Unhook(DSPImpl* unit);
void DestroyDSP(SystemImpl* sys, DSPImpl* dsp);
void DestroyGroup(SystemImpl* sys, GroupImpl* group);
void StreamLoopOf(const ChannelImpl* ch, const SoundImpl* sound, bool& loop, std::uint64_t& start, std::uint64_t& end);
void FollowLoop(ChannelImpl* ch);
void ReleaseVoice(SystemImpl* sys, ChannelImpl* ch);
void EndVoiceNow(SystemImpl* sys, ChannelImpl* ch);
FMOD_RESULT InstallSound(SystemImpl* sys, SoundImpl* sound, Opening::OpenedSound opened);

#define FMOD_SOUND_CALL(name) \
    FMOD_FAULT(name);         \
    auto* self = Impl(this);  \
    Lock lock(self->system->mutex)

// A channel whose voice ended (or was stopped) answers as an invalid handle, as a stale one does.
#define FMOD_CHANNEL_CALL(name)     \
    FMOD_FAULT(name);               \
    auto* self = Impl(this);        \
    Lock lock(self->system->mutex); \
    if (!self->inUse)               \
    return FMOD_ERR_INVALID_HANDLE

#define FMOD_REVERB_CALL(name)                   \
    FMOD_FAULT(name);                            \
    auto* self = static_cast<ReverbImpl*>(this); \
    if (!ReverbAlive(self))                      \
        return FMOD_ERR_INVALID_HANDLE;          \
    Lock lock(self->system->mutex)

#define FMOD_GROUP_CALL(name) \
    FMOD_FAULT(name);         \
    auto* self = Impl(this);  \
    Lock lock(self->system->mutex)

#define FMOD_DSP_CALL(name)  \
    FMOD_FAULT(name);        \
    auto* self = Impl(this); \
    Lock lock(self->system->mutex)

} // namespace FMOD

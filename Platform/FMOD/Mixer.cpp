// The system, its objects and the mixer. Objects are the public classes' derived records; a
// public pointer is turned back into its record with a static_cast. Every entry takes the
// system's lock (recursive: the callbacks it runs may call back in).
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
namespace
{
LogCallback g_Log = nullptr;

void Log(int level, const std::string& text)
{
    if (g_Log)
        g_Log(level, text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

struct Fault
{
    FMOD_RESULT result;
    int times;
};
std::mutex g_FaultMutex;
std::map<std::string, std::vector<Fault>, std::less<>> g_Faults; // queued in order per call
// Whether a fault was queued or a trace is installed: without either a call's check costs one load.
std::atomic<bool> g_Checking{false};
bool g_HaveFakeDrivers = false;
Testing::FakeDrivers g_FakeDrivers;

std::vector<const char*>* g_Trace = nullptr;

FMOD_RESULT Injected(const char* call)
{
    if (!g_Checking.load(std::memory_order_acquire))
        return FMOD_OK;
    std::lock_guard<std::mutex> lock(g_FaultMutex);
    if (g_Trace)
        g_Trace->push_back(call);
    auto it = g_Faults.find(std::string_view(call));
    if (it == g_Faults.end() || it->second.empty())
        return FMOD_OK;
    Fault& fault = it->second.front();
    FMOD_RESULT result = fault.result;
    if (fault.times > 0 && --fault.times == 0)
        it->second.erase(it->second.begin());
    return result;
}

int ChannelsOfSpeakerMode(FMOD_SPEAKERMODE mode)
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

namespace
{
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

void CopyName(char* out, int len, const std::string& name)
{
    if (!out || len <= 0)
        return;
    std::snprintf(out, static_cast<std::size_t>(len), "%s", name.c_str());
}

// ---- mixing --------------------------------------------------------------------------------------

bool GroupPaused(const GroupImpl* group)
{
    for (; group; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

float LeftOfPan(float pan)
{
    return pan <= 0 ? 1.0f : 1.0f - pan;
}

float RightOfPan(float pan)
{
    return pan >= 0 ? 1.0f : 1.0f + pan;
}

float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// How much of a voice reaches the listener through its cone: all of it while the listener is
// within the inside angle around the cone's direction, the outside volume beyond the outside
// angle, linearly between. Angles are the cone's full widths in degrees.
float ConeGain(const ChannelImpl* ch, const FMOD_VECTOR& toVoice, float distance)
{
    if (ch->coneInside >= 360.0f)
        return 1.0f;
    const float inside = std::clamp(ch->coneInside, 0.0f, 360.0f);
    const float outside = std::clamp(std::max(ch->coneOutside, inside), 0.0f, 360.0f);
    if (inside >= 360.0f || !std::isfinite(ch->coneInside) || !std::isfinite(ch->coneOutside))
        return 1.0f;
    const float length = std::sqrt(Dot(ch->cone, ch->cone));
    if (!(length > 1e-6f) || !(distance > 1e-6f))
        return 1.0f;
    // The listener seen from the voice lies against the vector from the listener to the voice.
    const float cosine = std::clamp(-Dot(ch->cone, toVoice) / (length * distance), -1.0f, 1.0f);
    const float angle = 2.0f * std::acos(cosine) * 180.0f / static_cast<float>(M_PI);
    const float outsideVolume = std::clamp(std::isfinite(ch->coneVolume) ? ch->coneVolume : 1.0f, 0.0f, 1.0f);
    if (angle <= inside)
        return 1.0f;
    if (angle >= outside)
        return outsideVolume;
    const float t = (angle - inside) / (outside - inside);
    return 1.0f + t * (outsideVolume - 1.0f);
}

// The pitch the motion of a voice and of the listener gives: the Doppler shift along the line
// between them at a speed of sound of 340 metres a second (in the system's distance units), each
// speed scaled by the system's Doppler scale and the voice's Doppler level.
inline float DopplerPitch(const SystemImpl* sys, const ChannelImpl* ch, const FMOD_VECTOR& toVoice, float distance)
{
    const FMOD_VECTOR& v = ch->vel;
    const FMOD_VECTOR& l = sys->listenerVel;
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && l.x == 0.0f && l.y == 0.0f && l.z == 0.0f)
        return 1.0f;
    const float scale = sys->dopplerScale * ch->doppler;
    if (!(scale > 0.0f) || !(distance > 1e-6f))
        return 1.0f;
    const float speedOfSound = 340.0f * (sys->distanceFactor > 0.0f ? sys->distanceFactor : 1.0f);
    const float voiceAway = scale * Dot(ch->vel, toVoice) / distance;
    const float listenerTowards = scale * Dot(sys->listenerVel, toVoice) / distance;
    const float ratio =
        std::max(speedOfSound + listenerTowards, 0.0f) / std::max(speedOfSound + voiceAway, 0.01f * speedOfSound);
    return std::isfinite(ratio) ? std::min(ratio, 8.0f) : 1.0f;
}

// The pitch a voice's motion gives it (1 for a voice that is not 3D).
float PitchOf(SystemImpl* sys, ChannelImpl* ch)
{
    if (!((ch->mode | ch->sound->mode) & FMOD_3D))
        return 1.0f;
    FMOD_VECTOR d{ch->pos.x - sys->listenerPos.x, ch->pos.y - sys->listenerPos.y, ch->pos.z - sys->listenerPos.z};
    return DopplerPitch(sys, ch, d, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
}

// Where a voice sounds: the gains of its source's left (or only) channel and of its right channel
// to the left and right outputs, and the pitch its motion gives. A mono source feeds the left
// output through fromLeft[0] and the right through fromRight[1].
struct VoiceGains
{
    float fromLeft[2] = {0, 0};
    float fromRight[2] = {0, 0};
    bool crossed = false; // a source side reaches the other output
    float pitch = 1.0f;
};

VoiceGains GainsOf(SystemImpl* sys, ChannelImpl* ch, int srcChannels)
{
    VoiceGains g;
    float gain = ch->mute ? 0.0f : ch->volume;
    const float pan2D = std::clamp(ch->pan, -1.0f, 1.0f);
    if (!((ch->mode | ch->sound->mode) & FMOD_3D))
    {
        g.fromLeft[0] = gain * LeftOfPan(pan2D);
        g.fromRight[1] = gain * RightOfPan(pan2D);
        return g;
    }
    FMOD_VECTOR d{ch->pos.x - sys->listenerPos.x, ch->pos.y - sys->listenerPos.y, ch->pos.z - sys->listenerPos.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float attenuation;
    if (sys->rolloffCallback)
        attenuation = sys->rolloffCallback(ch, distance);
    else
    {
        float clamped = std::min(std::max(distance, ch->minDistance), ch->maxDistance);
        attenuation = ch->minDistance / (ch->minDistance + sys->rolloffScale * (clamped - ch->minDistance));
    }
    attenuation *= ConeGain(ch, d, distance);
    g.pitch = DopplerPitch(sys, ch, d, distance);
    // The listener's right is up x forward (left-handed, x to the right).
    const FMOD_VECTOR& f = sys->listenerForward;
    const FMOD_VECTOR& u = sys->listenerUp;
    FMOD_VECTOR right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    const float side = distance > 1e-6f ? Dot(d, right) / distance : 0.0f;
    gain *= 1.0f + ch->panLevel * (attenuation - 1.0f);
    if (srcChannels < 2)
    {
        const float pan = std::clamp((1.0f - ch->panLevel) * pan2D + ch->panLevel * side, -1.0f, 1.0f);
        g.fromLeft[0] = gain * LeftOfPan(pan);
        g.fromRight[1] = gain * RightOfPan(pan);
        return g;
    }
    // A source of two sides sounds from two places around its direction, the spread (degrees)
    // apart: at 0 from one point, at 180 across the listener, at 360 swapped. Each side is panned
    // as a mono source of half its level would be.
    const float front = distance > 1e-6f ? Dot(d, f) / distance : 0.0f;
    const float across = std::min(std::sqrt(side * side + front * front), 1.0f);
    const float azimuth = std::atan2(side, front);
    const float half =
        std::clamp(std::isfinite(ch->spread) ? ch->spread : 0.0f, 0.0f, 360.0f) * static_cast<float>(M_PI) / 360.0f;
    const float panL = std::clamp(across * std::sin(azimuth - half), -1.0f, 1.0f);
    const float panR = std::clamp(across * std::sin(azimuth + half), -1.0f, 1.0f);
    const float flat = 1.0f - ch->panLevel;
    const float placed = 0.5f * ch->panLevel;
    g.fromLeft[0] = gain * (flat * LeftOfPan(pan2D) + placed * LeftOfPan(panL));
    g.fromLeft[1] = gain * placed * RightOfPan(panL);
    g.fromRight[0] = gain * placed * LeftOfPan(panR);
    g.fromRight[1] = gain * (flat * RightOfPan(pan2D) + placed * RightOfPan(panR));
    g.crossed = ch->panLevel != 0.0f;
    return g;
}

// The usual down-mix of a source of more than two channels to its left and right: the fronts as
// they are, the centre and the surrounds at -3 dB to their sides (a centre to both), the rear centre
// at -6 dB to both, the low frequencies left out.
void DownmixWeights(const std::vector<Decoding::Speaker>& speakers, std::vector<float>& left, std::vector<float>& right)
{
    using S = Decoding::Speaker;
    left.assign(speakers.size(), 0.0f);
    right.assign(speakers.size(), 0.0f);
    const float kHalfPower = 0.70710678f;
    for (std::size_t i = 0; i < speakers.size(); ++i)
        switch (speakers[i])
        {
            case S::FrontLeft: left[i] = 1.0f; break;
            case S::FrontRight: right[i] = 1.0f; break;
            case S::FrontCenter:
            case S::Mono: left[i] = right[i] = kHalfPower; break;
            case S::BackLeft:
            case S::SideLeft: left[i] = kHalfPower; break;
            case S::BackRight:
            case S::SideRight: right[i] = kHalfPower; break;
            case S::BackCenter: left[i] = right[i] = 0.5f; break;
            case S::LowFrequency: break;
        }
}

// The source's frame as its left and right.
inline void SidesOf(const SoundImpl* sound, const float* frame, int channels, float& l, float& r)
{
    if (channels == 1)
        l = r = frame[0];
    else if (channels == 2 || sound->downmixLeft.size() != static_cast<std::size_t>(channels))
    {
        l = frame[0];
        r = frame[1];
    }
    else
    {
        l = r = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            l += frame[c] * sound->downmixLeft[static_cast<std::size_t>(c)];
            r += frame[c] * sound->downmixRight[static_cast<std::size_t>(c)];
        }
    }
}

inline void MixSides(const VoiceGains& g, float l, float r, float* frame, int outChannels)
{
    const float toLeft = l * g.fromLeft[0] + r * g.fromRight[0];
    const float toRight = l * g.fromLeft[1] + r * g.fromRight[1];
    if (outChannels == 1)
        frame[0] += 0.5f * (toLeft + toRight);
    else
    {
        frame[0] += toLeft;
        frame[1] += toRight;
    }
}

// Drops the first `frames` frames of a window's runs.
void DropSegments(std::vector<Streaming::Segment>& segments, std::size_t frames)
{
    std::size_t gone = 0;
    while (gone < segments.size() && frames >= segments[gone].frames)
        frames -= segments[gone++].frames;
    segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(gone));
    if (!segments.empty() && frames > 0)
    {
        segments.front().frames -= frames;
        segments.front().source += frames;
    }
}

// The source frame a streamed voice is at.
std::uint64_t StreamPosition(const ChannelImpl* ch)
{
    const auto index = static_cast<std::size_t>(ch->position);
    std::size_t at = 0;
    for (const Streaming::Segment& segment : ch->segments)
    {
        if (index < at + segment.frames)
            return segment.source + (index - at);
        at += segment.frames;
    }
    return ch->stream->NextFrame() + (index - at);
}

// How many frames a streamed voice's window lacks for a block, once the frames it played are dropped.
std::size_t WindowShortfall(const ChannelImpl* ch, unsigned int frames, double step)
{
    const auto channels = static_cast<std::size_t>(ch->stream->Channels());
    const std::size_t have = ch->window.size() / channels;
    const std::size_t consumed = std::min(static_cast<std::size_t>(ch->position), have);
    const double position = ch->position - static_cast<double>(consumed);
    const std::size_t needed = static_cast<std::size_t>(std::ceil(position + frames * step)) + 2;
    return needed > have - consumed ? needed - (have - consumed) : 0;
}

// Keeps a streamed voice's window filled for the block: the frames played are dropped and the
// frames the block needs are pulled from what the stream's ring holds. (An output the host steps
// waits for the stream thread before each block, outside the lock: see System::mixBlocks.)
void FillWindow(ChannelImpl* ch, unsigned int frames, double step)
{
    const auto channels = static_cast<std::size_t>(ch->stream->Channels());
    const std::size_t shortfall = WindowShortfall(ch, frames, step);
    std::vector<float>& window = ch->window;
    const std::size_t consumed = std::min(static_cast<std::size_t>(ch->position), window.size() / channels);
    if (consumed > 0)
    {
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(consumed * channels));
        ch->position -= static_cast<double>(consumed);
        DropSegments(ch->segments, consumed);
    }
    if (shortfall == 0)
        return;
    const std::size_t have = window.size() / channels;
    window.resize((have + shortfall) * channels);
    const std::size_t got = ch->stream->Pull(window.data() + have * channels, shortfall, ch->segments);
    window.resize((have + got) * channels);
}

// Mixes the channel into `out` (frames x outChannels) from the block's first clock `start`.
void MixChannel(SystemImpl* sys, ChannelImpl* ch, float* out, unsigned int frames, std::uint64_t start, bool audible)
{
    SoundImpl* sound = ch->sound;
    const int srcChannels = sound->pcm.channels;
    const int outChannels = sys->outChannels();
    const VoiceGains gains = GainsOf(sys, ch, srcChannels);
    const double step = ch->frequency * gains.pitch / sys->rate;
    // What the voice reads: a sample's frames, or the streamed frames at hand, which hold loops
    // already unrolled and may run out before the stream ends (it starves, and goes on later).
    const float* src;
    unsigned int length;
    bool loop;
    bool more = false;
    if (ch->stream)
    {
        FillWindow(ch, frames, step);
        src = ch->window.data();
        length = static_cast<unsigned int>(ch->window.size() / static_cast<std::size_t>(std::max(srcChannels, 1)));
        loop = false;
        more = !ch->stream->Ended();
    }
    else
    {
        src = sound->pcm.samples.data();
        length = static_cast<unsigned int>(sound->frames());
        loop = ((ch->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_OFF)) ? ch->mode : sound->mode) & FMOD_LOOP_NORMAL;
    }
    if (length == 0 || srcChannels <= 0)
    {
        if (!more)
            ch->ended = true;
        return;
    }
    const float left = gains.fromLeft[0];
    const float right = gains.fromRight[1];
    const double loopStart = loop ? std::min(sound->loopStart, length - 1) : 0.0;
    const double loopEnd = loop ? std::min(sound->loopEnd, length - 1) + 1.0 : length;
    unsigned int first = 0;
    if (ch->delay[FMOD_DELAYTYPE_DSPCLOCK_START] > start)
        first = static_cast<unsigned int>(
            std::min<std::uint64_t>(frames, ch->delay[FMOD_DELAYTYPE_DSPCLOCK_START] - start));
    unsigned int last = frames;
    const std::uint64_t endClock = ch->delay[FMOD_DELAYTYPE_DSPCLOCK_END];
    if (endClock && endClock < start + frames)
        last = endClock > start ? static_cast<unsigned int>(endClock - start) : 0;
    if (step == 1.0 && ch->position == std::floor(ch->position))
    {
        // Same rate: whole runs between the loop points are copied with the gains, no per-sample checks.
        std::size_t pos = static_cast<std::size_t>(ch->position);
        const std::size_t end = loop ? static_cast<std::size_t>(loopEnd) : length;
        const std::size_t loopFrom = static_cast<std::size_t>(loopStart);
        unsigned int i = first;
        while (i < last)
        {
            if (pos >= end)
            {
                if (!loop)
                {
                    if (!more)
                        ch->ended = true;
                    break;
                }
                pos = loopFrom + (pos - end) % (end - loopFrom);
            }
            const std::size_t run = std::min<std::size_t>(last - i, end - pos);
            if (audible)
            {
                float* o = out + static_cast<std::size_t>(i) * outChannels;
                const float* a = src + pos * srcChannels;
                if (srcChannels == 1 && outChannels == 2)
                    for (std::size_t k = 0; k < run; ++k)
                    {
                        o[2 * k] += a[k] * left;
                        o[2 * k + 1] += a[k] * right;
                    }
                else if (srcChannels == 2 && outChannels == 2 && !gains.crossed)
                    for (std::size_t k = 0; k < run; ++k)
                    {
                        o[2 * k] += a[2 * k] * left;
                        o[2 * k + 1] += a[2 * k + 1] * right;
                    }
                else
                    for (std::size_t k = 0; k < run; ++k)
                    {
                        float l, r;
                        SidesOf(sound, a + k * srcChannels, srcChannels, l, r);
                        MixSides(gains, l, r, o + k * outChannels, outChannels);
                    }
            }
            pos += run;
            i += static_cast<unsigned int>(run);
        }
        ch->position = static_cast<double>(pos);
        if (endClock && endClock <= start + frames)
            ch->ended = true;
        return;
    }
    for (unsigned int i = first; i < last; ++i)
    {
        double p = ch->position;
        if (p >= (loop ? loopEnd : length))
        {
            if (!loop)
            {
                if (!more)
                    ch->ended = true;
                break;
            }
            p = loopStart + std::fmod(p - loopStart, loopEnd - loopStart);
        }
        std::size_t index = static_cast<std::size_t>(p);
        double frac = p - static_cast<double>(index);
        std::size_t next = index + 1 < length ? index + 1 : (loop ? static_cast<std::size_t>(loopStart) : index);
        float la, ra, lb, rb;
        SidesOf(sound, src + index * srcChannels, srcChannels, la, ra);
        SidesOf(sound, src + next * srcChannels, srcChannels, lb, rb);
        const float l = static_cast<float>(la + (lb - la) * frac);
        const float r = static_cast<float>(ra + (rb - ra) * frac);
        if (audible)
            MixSides(gains, l, r, out + static_cast<std::size_t>(i) * outChannels, outChannels);
        ch->position = p + step;
    }
    if (endClock && endClock <= start + frames)
        ch->ended = true;
}

// Reverbs alive in any system: a reverb the system's close freed answers as an invalid handle.
std::mutex g_LiveReverbsMutex;
std::vector<ReverbImpl*> g_LiveReverbs;

bool ReverbAlive(ReverbImpl* reverb)
{
    std::lock_guard<std::mutex> lock(g_LiveReverbsMutex);
    return std::find(g_LiveReverbs.begin(), g_LiveReverbs.end(), reverb) != g_LiveReverbs.end();
}

void ForgetReverb(ReverbImpl* reverb)
{
    {
        std::lock_guard<std::mutex> lock(g_LiveReverbsMutex);
        std::erase(g_LiveReverbs, reverb);
    }
    std::erase(reverb->system->reverbs, reverb);
    delete reverb;
}

float Millibels(int level)
{
    return level <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(level) / 2000.0f);
}

bool ReverbAudible(const ReverbImpl* reverb)
{
    return reverb->active && reverb->properties.Room > -10000 && reverb->properties.Reverb > -10000;
}

// How much of a reverb the listener hears: all of it inside the minimum distance, none beyond the
// maximum, linear between.
float ReverbWeight(const SystemImpl* sys, const ReverbImpl* reverb)
{
    const FMOD_VECTOR& l = sys->listenerPos;
    const FMOD_VECTOR& p = reverb->position;
    const float dx = l.x - p.x, dy = l.y - p.y, dz = l.z - p.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= reverb->minDistance)
        return 1.0f;
    if (distance >= reverb->maxDistance)
        return 0.0f;
    return (reverb->maxDistance - distance) / (reverb->maxDistance - reverb->minDistance);
}

void PrepareReverbLines(SystemImpl* sys, ReverbImpl* reverb, int channels)
{
    const FMOD_REVERB_PROPERTIES& p = reverb->properties;
    const float preDelay = std::clamp(p.ReflectionsDelay + p.ReverbDelay, 0.0f, 0.4f);
    if (reverb->linesRate == sys->rate && static_cast<int>(reverb->lines.size()) == channels &&
        reverb->linesPreDelay == preDelay)
        return;
    static const int kCombs[4] = {1557, 1617, 1491, 1422};
    static const int kAllPasses[2] = {225, 556};
    const double scale = sys->rate / 44100.0;
    reverb->lines.assign(static_cast<std::size_t>(channels), {});
    for (int c = 0; c < channels; ++c)
    {
        ReverbImpl::ChannelState& state = reverb->lines[static_cast<std::size_t>(c)];
        state.preDelay.samples.assign(std::max<std::size_t>(1, static_cast<std::size_t>(preDelay * sys->rate)), 0.0f);
        for (int i = 0; i < 4; ++i)
            state.combs[i].samples.assign(static_cast<std::size_t>((kCombs[i] + 23 * c) * scale) + 1, 0.0f);
        for (int i = 0; i < 2; ++i)
            state.allPasses[i].samples.assign(static_cast<std::size_t>((kAllPasses[i] + 7 * c) * scale) + 1, 0.0f);
    }
    reverb->linesRate = sys->rate;
    reverb->linesPreDelay = preDelay;
}

// Runs one reverb over the block's send (weighted by where the listener is) and adds its tail to
// `out`; the tail goes on ringing after the send falls silent.
void RunReverb(SystemImpl* sys, ReverbImpl* reverb, const float* send, float* out, unsigned int frames)
{
    const int channels = sys->outChannels();
    PrepareReverbLines(sys, reverb, channels);
    const FMOD_REVERB_PROPERTIES& p = reverb->properties;
    const float weight = ReverbWeight(sys, reverb);
    const float decay = std::max(p.DecayTime, 0.1f);
    const float wet = Millibels(p.Room) * Millibels(p.Reverb) * 0.25f;
    for (int c = 0; c < channels; ++c)
    {
        ReverbImpl::ChannelState& state = reverb->lines[static_cast<std::size_t>(c)];
        float feedback[4];
        for (int i = 0; i < 4; ++i)
            feedback[i] = std::pow(10.0f, -3.0f * static_cast<float>(state.combs[i].samples.size()) /
                                              (static_cast<float>(sys->rate) * decay));
        for (unsigned int f = 0; f < frames; ++f)
        {
            const std::size_t index = static_cast<std::size_t>(f) * channels + c;
            const float delayed = state.preDelay.Tap();
            state.preDelay.Put(send[index] * weight);
            float sum = 0;
            for (int i = 0; i < 4; ++i)
            {
                const float y = state.combs[i].Tap();
                state.combs[i].Put(delayed + y * feedback[i]);
                sum += y;
            }
            for (auto& allPass : state.allPasses)
            {
                const float buffered = allPass.Tap();
                const float y = buffered - 0.5f * sum;
                allPass.Put(sum + 0.5f * buffered);
                sum = y;
            }
            out[index] += sum * wet;
        }
    }
}

void RunDSP(DSPImpl* dsp, float* buffer, float* scratch, unsigned int frames, int channels)
{
    if (dsp->bypass || !dsp->active || !dsp->description.read)
        return;
    std::size_t count = static_cast<std::size_t>(frames) * channels;
    std::memcpy(scratch, buffer, count * sizeof(float));
    dsp->description.read(&dsp->state, scratch, buffer, frames, channels, channels);
}

// A block's room for a group at a depth of the group tree, zeroed; kept from block to block, so
// that mixing allocates only when a block or the tree grows.
float* GroupBlock(SystemImpl* sys, std::size_t depth, std::size_t count)
{
    if (sys->groupBlocks.size() <= depth)
        sys->groupBlocks.resize(depth + 1);
    std::vector<float>& block = sys->groupBlocks[depth];
    block.assign(count, 0.0f);
    return block.data();
}

// Mixes the group's tree into out; false when nothing of it could sound (no channel, effect or
// reverb ran), and then out is left alone.
bool MixGroup(SystemImpl* sys, GroupImpl* group, float* out, unsigned int frames, std::uint64_t start, int& realVoices,
              std::size_t depth)
{
    // A group whose head unit is inactive is not mixed: its channels keep their places.
    if (group->head != nullptr && !group->head->active)
        return false;
    const int outChannels = sys->outChannels();
    const std::size_t count = static_cast<std::size_t>(frames) * outChannels;
    // Deeper groups may grow the list of blocks, which moves the vectors but not their data.
    float* local = GroupBlock(sys, depth, count);
    bool sounding = false;
    for (GroupImpl* child : group->children)
        sounding |= MixGroup(sys, child, local, frames, start, realVoices, depth + 1);
    for (ChannelImpl* ch : sys->playingChannels)
    {
        if (ch->group != group || GroupPaused(group))
            continue;
        sounding = true;
        // Beyond the real voices a channel goes on silently (virtual).
        bool audible = realVoices < sys->softwareChannels;
        if (audible)
            ++realVoices;
        const float send = sys->reverbSending && audible ? Millibels(ch->reverb.Room) : 0.0f;
        if (send <= 0.0f)
        {
            MixChannel(sys, ch, local, frames, start, audible);
            continue;
        }
        // A channel heard by a world reverb is mixed on its own first: its dry signal goes to the
        // group, the same at its room level to the reverbs.
        sys->channelBlock.assign(count, 0.0f);
        float* own = sys->channelBlock.data();
        MixChannel(sys, ch, own, frames, start, audible);
        for (std::size_t i = 0; i < count; ++i)
        {
            local[i] += own[i];
            sys->reverbSend[i] += own[i] * send;
        }
    }
    // The world reverbs' tails join the master group before its effects.
    if (group == sys->master && sys->reverbSending)
        for (ReverbImpl* reverb : sys->reverbs)
            if (ReverbAudible(reverb))
            {
                sounding = true;
                RunReverb(sys, reverb, sys->reverbSend.data(), local, frames);
            }
    sys->effectScratch.resize(count);
    for (DSPImpl* dsp : group->effects)
    {
        // An effect may sound on silence (a tail, a generator).
        sounding |= !dsp->bypass && dsp->active && dsp->description.read;
        RunDSP(dsp, local, sys->effectScratch.data(), frames, outChannels);
    }
    if (!sounding)
        return false;
    const float gain = group->mute ? 0.0f : group->volume;
    for (std::size_t i = 0; i < count; ++i)
        out[i] += local[i] * gain;
    return true;
}

void MixFrames(SystemImpl* sys, float* out, unsigned int frames)
{
    std::fill(out, out + static_cast<std::size_t>(frames) * sys->outChannels(), 0.0f);
    int realVoices = 0;
    std::uint64_t start = sys->clock.load(std::memory_order_relaxed);
    sys->reverbSending = std::any_of(sys->reverbs.begin(), sys->reverbs.end(), ReverbAudible);
    if (sys->reverbSending)
        sys->reverbSend.assign(static_cast<std::size_t>(frames) * sys->outChannels(), 0.0f);
    // The channels that play, in their order, found once for the block rather than by every group
    // among all the voices.
    sys->playingChannels.clear();
    if (sys->channelsInUse > 0)
        for (auto& channel : sys->channels)
            if (channel->inUse && !channel->ended && !channel->paused)
                sys->playingChannels.push_back(channel.get());
    if (sys->master)
        MixGroup(sys, sys->master, out, frames, start, realVoices, 0);
    sys->clock.store(start + frames, std::memory_order_relaxed);
}

void WriteU32(FILE* f, std::uint32_t v)
{
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void WriteU16(FILE* f, std::uint16_t v)
{
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// The WAV writer's sample format: the software format asked for (16-bit when it names none).
struct WavFormat
{
    std::uint16_t tag;  // 1 integer PCM, 3 IEEE float
    std::uint16_t bits; // per sample
};

WavFormat WavFormatOf(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: return {1, 8};
        case FMOD_SOUND_FORMAT_PCM24: return {1, 24};
        case FMOD_SOUND_FORMAT_PCM32: return {1, 32};
        case FMOD_SOUND_FORMAT_PCMFLOAT: return {3, 32};
        default: return {1, 16};
    }
}

void WriteWavHeader(SystemImpl* sys)
{
    FILE* f = sys->wav;
    std::fseek(f, 0, SEEK_SET);
    const WavFormat format = WavFormatOf(sys->format);
    const std::uint16_t channels = static_cast<std::uint16_t>(sys->outChannels());
    const std::uint16_t frameBytes = static_cast<std::uint16_t>(channels * format.bits / 8);
    // Float data carries the extension size and the frame count its format asks for.
    const bool isFloat = format.tag == 3;
    const std::uint32_t headerRest = isFloat ? 4 + 26 + 12 + 8 : 4 + 24 + 8;
    std::fwrite("RIFF", 1, 4, f);
    WriteU32(f, headerRest + sys->wavBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    WriteU32(f, isFloat ? 18 : 16);
    WriteU16(f, format.tag);
    WriteU16(f, channels);
    WriteU32(f, static_cast<std::uint32_t>(sys->rate));
    WriteU32(f, static_cast<std::uint32_t>(sys->rate) * frameBytes);
    WriteU16(f, frameBytes);
    WriteU16(f, format.bits);
    if (isFloat)
    {
        WriteU16(f, 0);
        std::fwrite("fact", 1, 4, f);
        WriteU32(f, 4);
        WriteU32(f, frameBytes ? sys->wavBytes / frameBytes : 0);
    }
    std::fwrite("data", 1, 4, f);
    WriteU32(f, sys->wavBytes);
    std::fseek(f, 0, SEEK_END);
}

void MixBlockToOutput(SystemImpl* sys, unsigned int frames)
{
    std::size_t count = static_cast<std::size_t>(frames) * sys->outChannels();
    sys->mixBuffer.resize(count);
    MixFrames(sys, sys->mixBuffer.data(), frames);
    if (!sys->wav)
        return;
    // Integer samples are rounded and held to their range; float samples are written as mixed.
    const WavFormat format = WavFormatOf(sys->format);
    const std::size_t sampleBytes = format.bits / 8;
    std::vector<unsigned char>& bytes = sys->wavBlock;
    bytes.resize(count * sampleBytes);
    unsigned char* out = bytes.data();
    for (std::size_t i = 0; i < count; ++i, out += sampleBytes)
    {
        const double x = sys->mixBuffer[i];
        if (format.tag == 3)
        {
            std::memcpy(out, &sys->mixBuffer[i], 4);
            continue;
        }
        const double scale = std::ldexp(1.0, format.bits - 1);
        const double v = std::clamp(std::nearbyint(x * scale), -scale, scale - 1);
        // 8-bit WAV data is unsigned; the wider sizes are signed, little-endian.
        const std::uint32_t bits = format.bits == 8 ? static_cast<std::uint32_t>(static_cast<int>(v) + 128)
                                                    : static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        for (std::size_t b = 0; b < sampleBytes; ++b)
            out[b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), sys->wav);
    sys->wavBytes += static_cast<std::uint32_t>(bytes.size());
}

void SDLCallback(void* user, Uint8* stream, int bytes)
{
    auto* sys = static_cast<SystemImpl*>(user);
    Lock lock(sys->mutex);
    unsigned int frames = static_cast<unsigned int>(bytes) / (sizeof(float) * sys->outChannels());
    MixFrames(sys, reinterpret_cast<float*>(stream), frames);
}

// Opens SDL's audio, the real device first and SDL's dummy driver when there is none. The device
// stays paused: SDL's thread holds its device lock while it calls the mixer, which takes the mixer's
// lock, so the device starts (which takes SDL's lock) once the mixer's lock is let go.
bool OpenSDL(SystemImpl* sys)
{
    const char* forced = SDL_getenv("SDL_AUDIODRIVER");
    if (SDL_AudioInit(forced) != 0)
    {
        if (SDL_AudioInit("dummy") != 0)
            return false;
    }
    sys->sdlAudioInited = true;
    SDL_AudioSpec want{}, have{};
    want.freq = sys->rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(sys->outChannels());
    want.samples = static_cast<Uint16>(std::min<unsigned int>(sys->bufferLength, 8192));
    want.callback = SDLCallback;
    want.userdata = sys;
    sys->sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!sys->sdlDevice && std::strcmp(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "", "dummy") != 0)
    {
        SDL_AudioQuit();
        if (SDL_AudioInit("dummy") == 0)
            sys->sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (!sys->sdlDevice)
    {
        SDL_AudioQuit();
        sys->sdlAudioInited = false;
        return false;
    }
    sys->driverName = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
    Log(0, "Audio output through SDL driver \"" + sys->driverName + "\"" +
               (sys->driverName == "dummy" ? " (no sound device)" : ""));
    return true;
}

void StopOutput(SystemImpl* sys)
{
    if (sys->sdlDevice)
    {
        SDL_CloseAudioDevice(sys->sdlDevice);
        sys->sdlDevice = 0;
    }
    if (sys->sdlAudioInited)
    {
        SDL_AudioQuit();
        sys->sdlAudioInited = false;
    }
    if (sys->timer.joinable())
    {
        sys->timerRun = false;
        sys->timer.join();
    }
    if (sys->wav)
    {
        WriteWavHeader(sys);
        std::fclose(sys->wav);
        sys->wav = nullptr;
    }
}

GroupImpl* NewGroup(SystemImpl* sys, const char* name)
{
    auto* group = new GroupImpl;
    group->system = sys;
    group->name = name ? name : "";
    group->head = new DSPImpl;
    group->head->system = sys;
    std::snprintf(group->head->description.name, sizeof(group->head->description.name), "ChannelGroup");
    group->head->isHead = true;
    group->head->ownerGroup = group;
    sys->groups.push_back(group);
    return group;
}

void Connect(DSPImpl* output, DSPImpl* input)
{
    output->inputs.push_back(input);
    input->outputs.push_back(output);
}

void Disconnect(DSPImpl* output, DSPImpl* input)
{
    std::erase(output->inputs, input);
    std::erase(input->outputs, output);
}

// Where a group's children feed in: below its effect units (the oldest is lowest), else its head.
DSPImpl* Bottom(GroupImpl* group)
{
    return group->effects.empty() ? group->head : group->effects.front();
}

void Unhook(DSPImpl* unit)
{
    while (!unit->outputs.empty())
        Disconnect(unit->outputs.back(), unit);
}

void DestroyDSP(SystemImpl* sys, DSPImpl* dsp)
{
    while (!dsp->inputs.empty())
        Disconnect(dsp, dsp->inputs.back());
    while (!dsp->outputs.empty())
        Disconnect(dsp->outputs.back(), dsp);
    if (dsp->ownerGroup && !dsp->isHead)
        std::erase(dsp->ownerGroup->effects, dsp);
    if (dsp->created && dsp->description.release)
        dsp->description.release(&dsp->state);
    std::erase(sys->dsps, dsp);
    delete dsp;
}

void DestroyGroup(SystemImpl* sys, GroupImpl* group)
{
    // Its channels and children move to its parent (the master when it has none).
    GroupImpl* heir = group->parent ? group->parent : (group == sys->master ? nullptr : sys->master);
    for (auto& ch : sys->channels)
        if (ch->group == group)
            ch->group = heir;
    for (GroupImpl* child : group->children)
    {
        child->parent = heir;
        Unhook(child->head);
        if (heir)
        {
            heir->children.push_back(child);
            Connect(Bottom(heir), child->head);
        }
    }
    if (group->parent)
        std::erase(group->parent->children, group);
    for (DSPImpl* dsp : std::vector<DSPImpl*>(group->effects))
    {
        dsp->ownerGroup = nullptr;
        std::erase(group->effects, dsp);
    }
    DestroyDSP(sys, group->head);
    std::erase(sys->groups, group);
    delete group;
}

// The loop a streamed voice follows: its own loop mode, else its sound's, between the sound's loop
// points; an end at or past the last frame is the end of the data, whatever length it declared.
void StreamLoopOf(const ChannelImpl* ch, const SoundImpl* sound, bool& loop, std::uint64_t& start, std::uint64_t& end)
{
    const FMOD_MODE mode = ch && (ch->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_OFF)) ? ch->mode : sound->mode;
    loop = (mode & FMOD_LOOP_NORMAL) != 0;
    start = sound->loopStart;
    end = sound->loopEnd;
    if (!sound->lengthKnown || (sound->lengthFrames > 0 && end + 1 >= sound->lengthFrames))
        end = Streaming::Stream::kDataEnd;
    if (end != Streaming::Stream::kDataEnd && start > end)
        start = end;
}

// A streamed voice follows a changed loop at once: its ring is refilled from where it plays.
void FollowLoop(ChannelImpl* ch)
{
    if (!ch->stream)
        return;
    bool loop = false;
    std::uint64_t start = 0, end = 0;
    StreamLoopOf(ch, ch->sound, loop, start, end);
    if (ch->stream->LoopIs(loop, start, end))
        return;
    const std::uint64_t at = StreamPosition(ch);
    ch->stream->SetLoop(loop, start, end);
    ch->stream->Seek(at);
    ch->window.clear();
    ch->segments.clear();
    ch->position -= std::floor(ch->position);
}

// A voice lets go of its stream when it leaves use: its own goes with it, its sound's stays.
void ReleaseVoice(SystemImpl* sys, ChannelImpl* ch)
{
    if (ch->stream && ch->ownsStream)
        sys->streamThread.Remove(ch->stream);
    if (ch->sound && ch->sound->streamChannel == ch)
        ch->sound->streamChannel = nullptr;
    ch->stream.reset();
    ch->ownsStream = false;
    ch->window.clear();
    ch->segments.clear();
}

// A voice whose sound is gone, or which the host stops, ends and says so now.
void EndVoiceNow(SystemImpl* sys, ChannelImpl* ch)
{
    ch->ended = true;
    if (FMOD_CHANNEL_CALLBACK callback = ch->callback)
        callback(ch, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    ReleaseVoice(sys, ch);
    ch->inUse = false;
    --sys->channelsInUse;
}

// What an opening gave becomes the sound's (under the system's lock).
FMOD_RESULT InstallSound(SystemImpl* sys, SoundImpl* sound, Opening::OpenedSound opened)
{
    if (opened.result != FMOD_OK)
        return opened.result;
    sound->pcm = std::move(opened.pcm);
    sound->lengthFrames = sound->kind == SoundKind::Sample ? 0 : opened.frames;
    sound->lengthKnown = opened.framesKnown;
    if (sound->pcm.channels > 2)
        DownmixWeights(opened.speakers.size() == static_cast<std::size_t>(sound->pcm.channels)
                           ? opened.speakers
                           : Decoding::DefaultSpeakers(sound->pcm.channels, sound->pcm.type),
                       sound->downmixLeft, sound->downmixRight);
    // Loop points set while the sound was opening stand.
    if (!sound->loopPointsSet)
    {
        const std::uint64_t frames = sound->frames();
        sound->loopStart = 0;
        sound->loopEnd = !sound->lengthKnown
                             ? 0xFFFFFFFFu
                             : static_cast<unsigned int>(std::min<std::uint64_t>(frames ? frames - 1 : 0, 0xFFFFFFFFu));
    }
    if (sound->kind == SoundKind::Compressed)
        sound->encoded = std::move(opened.encoded);
    else if (sound->kind == SoundKind::Stream)
    {
        sound->stream = std::make_shared<Streaming::Stream>(Streaming::DecoderFeed(std::move(opened.decoder)),
                                                            sound->pcm.channels, 4096, 8);
        bool loop = false;
        std::uint64_t start = 0, end = 0;
        StreamLoopOf(nullptr, sound, loop, start, end);
        sound->stream->SetLoop(loop, start, end);
        // Its first blocks are decoded at once, ready for the first play.
        sys->streamThread.Add(sound->stream);
        sound->streamStarted = true;
    }
    return FMOD_OK;
}
}

// ---- errors, memory, log, faults -----------------------------------------------------------------

const char* ErrorText(FMOD_RESULT result)
{
    switch (result)
    {
        case FMOD_OK: return "No errors.";
        case FMOD_ERR_ALREADYLOCKED: return "Tried to call lock a second time before unlock was called.";
        case FMOD_ERR_BADCOMMAND:
            return "Tried to call a function on a data type that does not allow this type of functionality.";
        case FMOD_ERR_CHANNEL_ALLOC: return "Error trying to allocate a channel.";
        case FMOD_ERR_FILE_BAD: return "Error loading file.";
        case FMOD_ERR_FILE_COULDNOTSEEK: return "Couldn't perform seek operation.";
        case FMOD_ERR_FILE_EOF: return "End of file unexpectedly reached while trying to read essential data.";
        case FMOD_ERR_FILE_NOTFOUND: return "File not found.";
        case FMOD_ERR_FORMAT: return "Unsupported file or audio format.";
        case FMOD_ERR_INITIALIZATION: return "The system was not initialized correctly to support this function.";
        case FMOD_ERR_INITIALIZED: return "Cannot call this command after System::init.";
        case FMOD_ERR_INTERNAL: return "An error occurred that wasn't supposed to.";
        case FMOD_ERR_INVALID_HANDLE: return "An invalid object handle was used.";
        case FMOD_ERR_INVALID_PARAM: return "An invalid parameter was passed to this function.";
        case FMOD_ERR_INVALID_POSITION: return "An invalid seek position was passed to this function.";
        case FMOD_ERR_MEMORY: return "Not enough memory or resources.";
        case FMOD_ERR_NEEDS3D: return "Tried to call a command on a 2d sound when the command was meant for 3d sound.";
        case FMOD_ERR_NOTREADY: return "Operation could not be performed because specified sound is not ready.";
        case FMOD_ERR_OUTPUT_CREATEBUFFER: return "Error creating hardware sound buffer.";
        case FMOD_ERR_OUTPUT_INIT: return "Error initializing output device.";
        case FMOD_ERR_UNINITIALIZED: return "This command failed because System::init was not called.";
        case FMOD_ERR_UNSUPPORTED: return "A command issued was not supported by this object.";
        default: break;
    }
    if (result > 0 && result <= FMOD_ERR_LAST)
        return "The operation failed.";
    return "Unknown error.";
}

namespace
{
FMOD_MEMORY_ALLOCCALLBACK g_Alloc = nullptr;
FMOD_MEMORY_FREECALLBACK g_Free = nullptr;
}

FMOD_RESULT Memory_Initialize(void*, int, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK,
                              FMOD_MEMORY_FREECALLBACK userfree, unsigned int)
{
    FMOD_FAULT("Memory_Initialize");
    g_Alloc = useralloc;
    g_Free = userfree;
    return FMOD_OK;
}

FMOD_RESULT Debug_SetLevel(unsigned int)
{
    return FMOD_OK;
}
void SetLogCallback(LogCallback callback)
{
    g_Log = callback;
}

namespace Testing
{
void InjectFault(const char* call, FMOD_RESULT result, int times)
{
    std::lock_guard<std::mutex> lock(g_FaultMutex);
    g_Faults[call].push_back(Fault{result, times});
    g_Checking.store(true, std::memory_order_release);
}
void ClearFaults()
{
    std::lock_guard<std::mutex> lock(g_FaultMutex);
    g_Faults.clear();
    g_HaveFakeDrivers = false;
    g_Checking.store(g_Trace != nullptr, std::memory_order_release);
}
void SetCallTrace(std::vector<const char*>* trace)
{
    std::lock_guard<std::mutex> lock(g_FaultMutex);
    g_Trace = trace;
    g_Checking.store(trace != nullptr || !g_Faults.empty(), std::memory_order_release);
}
void SetFakeDrivers(const FakeDrivers* drivers)
{
    std::lock_guard<std::mutex> lock(g_FaultMutex);
    g_HaveFakeDrivers = drivers != nullptr;
    if (drivers)
        g_FakeDrivers = *drivers;
}
}

// ---- System --------------------------------------------------------------------------------------

FMOD_RESULT System_Create(System** system)
{
    FMOD_FAULT("System_Create");
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = new SystemImpl;
    return FMOD_OK;
}

FMOD_RESULT System::release()
{
    close();
    delete Impl(this);
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    FMOD_FAULT("System::setOutput");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    s->output = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (output)
        *output = s->initialized ? s->activeOutput : s->output;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    FMOD_FAULT("System::getNumDrivers");
    if (!numdrivers)
        return FMOD_ERR_INVALID_PARAM;
    auto* s = Impl(this);
    Lock lock(s->mutex);
    {
        std::lock_guard<std::mutex> faults(g_FaultMutex);
        if (g_HaveFakeDrivers)
        {
            *numdrivers = g_FakeDrivers.count;
            return FMOD_OK;
        }
    }
    if (s->output == FMOD_OUTPUTTYPE_NOSOUND || s->output == FMOD_OUTPUTTYPE_NOSOUND_NRT ||
        s->output == FMOD_OUTPUTTYPE_WAVWRITER || s->output == FMOD_OUTPUTTYPE_WAVWRITER_NRT)
    {
        *numdrivers = 1;
        return FMOD_OK;
    }
    // SDL's output always has its default device (the dummy driver's, where no device is).
    *numdrivers = 1;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    FMOD_FAULT("System::getDriverInfo");
    int count = 0;
    if (FMOD_RESULT r = getNumDrivers(&count))
        return r;
    if (id < 0 || id >= count)
        return FMOD_ERR_INVALID_PARAM;
    CopyName(name, namelen, id == 0 ? "Default output" : "Output " + std::to_string(id));
    if (guid)
    {
        *guid = FMOD_GUID{};
        guid->Data1 = static_cast<unsigned int>(id + 1);
    }
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* rate, FMOD_SPEAKERMODE* mode)
{
    FMOD_FAULT("System::getDriverCaps");
    int count = 0;
    if (FMOD_RESULT r = getNumDrivers(&count))
        return r;
    if (id < 0 || id >= count)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_SPEAKERMODE speakers = FMOD_SPEAKERMODE_STEREO;
    int deviceRate = 48000;
    {
        std::lock_guard<std::mutex> faults(g_FaultMutex);
        if (g_HaveFakeDrivers)
        {
            speakers = g_FakeDrivers.speakerMode;
            deviceRate = g_FakeDrivers.rate;
        }
    }
    if (caps)
        *caps = speakers > FMOD_SPEAKERMODE_STEREO ? FMOD_CAPS_OUTPUT_MULTICHANNEL : FMOD_CAPS_NONE;
    if (rate)
        *rate = deviceRate;
    if (mode)
        *mode = speakers;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    FMOD_FAULT("System::setDriver");
    int count = 0;
    if (FMOD_RESULT r = getNumDrivers(&count))
        return r;
    if (driver < -1 || driver >= count)
        return FMOD_ERR_INVALID_PARAM;
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->driver = driver < 0 ? 0 : driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    FMOD_FAULT("System::getDriver");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (driver)
        *driver = s->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int count)
{
    FMOD_FAULT("System::setSoftwareChannels");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (count < 0 || count > 4096)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = count;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* count)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (count)
        *count = s->softwareChannels;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int, int,
                                      FMOD_DSP_RESAMPLER resamplemethod)
{
    FMOD_FAULT("System::setSoftwareFormat");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000)
        return FMOD_ERR_INVALID_PARAM;
    s->rate = samplerate;
    s->format = format;
    s->resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                      int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    FMOD_FAULT("System::getSoftwareFormat");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (samplerate)
        *samplerate = s->rate;
    if (format)
        *format = s->format;
    if (numoutputchannels)
        *numoutputchannels = s->outChannels();
    if (maxinputchannels)
        *maxinputchannels = 8;
    if (resamplemethod)
        *resamplemethod = s->resampler;
    if (bits)
        *bits = WavFormatOf(s->format).bits;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    FMOD_FAULT("System::setDSPBufferSize");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength < 16 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s->bufferLength = bufferlength;
    s->bufferCount = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    FMOD_FAULT("System::getDSPBufferSize");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (bufferlength)
        *bufferlength = s->bufferLength;
    if (numbuffers)
        *numbuffers = s->bufferCount;
    return FMOD_OK;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                  FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, void*, void*, int)
{
    FMOD_FAULT("System::setFileSystem");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->fileOpen = useropen;
    s->fileClose = userclose;
    s->fileRead = userread;
    s->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE mode)
{
    FMOD_FAULT("System::setSpeakerMode");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (mode < 0 || mode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    s->speakerMode = mode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* mode)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (mode)
        *mode = s->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    FMOD_FAULT("System::setCallback");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    FMOD_FAULT("System::set3DRolloffCallback");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int, FMOD_TIMEUNIT)
{
    FMOD_FAULT("System::setStreamBufferSize");
    return FMOD_OK;
}

namespace
{
// The system's setup under its lock; the SDL device is started after it (OpenSDL).
FMOD_RESULT InitSystemLocked(SystemImpl* s, int maxchannels, void* extradriverdata)
{
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels <= 0 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_OUTPUTTYPE output = s->output == FMOD_OUTPUTTYPE_AUTODETECT ? FMOD_OUTPUTTYPE_SDL : s->output;
    switch (output)
    {
        case FMOD_OUTPUTTYPE_WAVWRITER:
        case FMOD_OUTPUTTYPE_WAVWRITER_NRT:
        {
            const char* file = extradriverdata ? static_cast<const char*>(extradriverdata) : "fmodoutput.wav";
            s->wav = std::fopen(file, "wb");
            if (!s->wav)
                return FMOD_ERR_OUTPUT_INIT;
            s->wavBytes = 0;
            WriteWavHeader(s);
            s->driverName = "wavwriter";
            break;
        }
        case FMOD_OUTPUTTYPE_NOSOUND:
        case FMOD_OUTPUTTYPE_NOSOUND_NRT: s->driverName = "nosound"; break;
        case FMOD_OUTPUTTYPE_SDL:
            if (!OpenSDL(s))
                return FMOD_ERR_OUTPUT_INIT;
            break;
        default: return FMOD_ERR_OUTPUT_INIT;
    }
    s->activeOutput = output;
    s->channels.clear();
    s->channelsInUse = 0;
    for (int i = 0; i < maxchannels; ++i)
    {
        s->channels.push_back(std::make_unique<ChannelImpl>());
        s->channels.back()->system = s;
    }
    s->master = NewGroup(s, "FMOD master group");
    s->soundCard = new DSPImpl;
    s->soundCard->system = s;
    std::snprintf(s->soundCard->description.name, sizeof(s->soundCard->description.name), "FMOD SoundCard Unit");
    Connect(s->soundCard, s->master->head);
    s->initialized = true;
    if (output == FMOD_OUTPUTTYPE_NOSOUND || output == FMOD_OUTPUTTYPE_WAVWRITER)
    {
        // The real-time outputs without a device keep time with a timer thread.
        s->timerRun = true;
        s->timer = std::thread([s] {
            auto next = std::chrono::steady_clock::now();
            while (s->timerRun)
            {
                {
                    Lock inner(s->mutex);
                    MixBlockToOutput(s, s->bufferLength);
                    next += std::chrono::microseconds(1000000ull * s->bufferLength / s->rate);
                }
                std::this_thread::sleep_until(next);
            }
        });
    }
    return FMOD_OK;
}
} // namespace

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void* extradriverdata)
{
    FMOD_FAULT("System::init");
    auto* s = Impl(this);
    const FMOD_RESULT result = InitSystemLocked(s, maxchannels, extradriverdata);
    if (result != FMOD_OK)
        return result;
    s->streamThread.Start();
    s->loader.Start();
    if (s->sdlDevice)
        SDL_PauseAudioDevice(s->sdlDevice, 0);
    return result;
}

FMOD_RESULT System::close()
{
    auto* s = Impl(this);
    {
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_OK;
        // Loads still running stop at their next block.
        for (SoundImpl* sound : s->sounds)
            if (sound->load)
                sound->load->cancelled = true;
    }
    // The output's thread, the loader (which hands its sounds over under the lock) and the stream
    // thread stop outside the lock.
    if (s->timer.joinable())
    {
        s->timerRun = false;
        s->timer.join();
    }
    // SDL's thread calls the mixer under SDL's device lock: the device closes outside the mixer's.
    StopOutput(s);
    s->loader.Stop();
    s->streamThread.Stop();
    Lock lock(s->mutex);
    // Every channel still in use ends, and says so, so that its owner lets go of it.
    for (auto& channel : s->channels)
        if (channel->inUse)
            EndVoiceNow(s, channel.get());
    for (SoundImpl* sound : std::vector<SoundImpl*>(s->sounds))
        sound->release();
    while (!s->groups.empty())
        DestroyGroup(s, s->groups.back());
    for (DSPImpl* dsp : std::vector<DSPImpl*>(s->dsps))
        DestroyDSP(s, dsp);
    while (!s->reverbs.empty())
        ForgetReverb(s->reverbs.back());
    delete s->soundCard;
    s->soundCard = nullptr;
    s->master = nullptr;
    s->channels.clear();
    s->initialized = false;
    s->clock = 0;
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    FMOD_FAULT("System::update");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Non-blocking sounds open on the loader thread and are handed over there; nothing of theirs
    // is done here.
    for (auto& channel : s->channels)
    {
        ChannelImpl* ch = channel.get();
        if (ch->inUse && ch->ended)
            EndVoiceNow(s, ch);
    }
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    FMOD_FAULT("System::set3DSettings");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (dopplerscale)
        *dopplerscale = s->dopplerScale;
    if (distancefactor)
        *distancefactor = s->distanceFactor;
    if (rolloffscale)
        *rolloffscale = s->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    FMOD_FAULT("System::set3DListenerAttributes");
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (pos)
        s->listenerPos = *pos;
    if (vel)
        s->listenerVel = *vel;
    if (forward)
        s->listenerForward = *forward;
    if (up)
        s->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    FMOD_FAULT("System::getDSPClock");
    auto* s = Impl(this);
    std::uint64_t clock = s->clock.load(std::memory_order_relaxed);
    if (hi)
        *hi = static_cast<unsigned int>(clock >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(clock);
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* count)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    int n = 0;
    for (auto& ch : s->channels)
        n += ch->inUse && !ch->ended;
    if (count)
        *count = n;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    FMOD_FAULT("System::getMasterChannelGroup");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    *group = s->master;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    FMOD_FAULT("System::createChannelGroup");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    GroupImpl* created = NewGroup(s, name);
    // A new group hangs under the master until it is added elsewhere.
    created->parent = s->master;
    s->master->children.push_back(created);
    Connect(Bottom(s->master), created->head);
    *group = created;
    return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* ex, Sound** out)
{
    FMOD_FAULT("System::createSound");
    auto* s = Impl(this);
    if (!out || (!name && !(mode & FMOD_OPENUSER)))
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    Decoding::FileCallbacks systemCallbacks;
    {
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        systemCallbacks = Decoding::FileCallbacks{s->fileOpen, s->fileClose, s->fileRead, s->fileSeek, nullptr};
    }
    const DecodeLimits limits = GetDecodeLimits();
    auto sound = std::make_unique<SoundImpl>();
    sound->system = s;
    sound->mode = mode;
    if (mode & FMOD_OPENUSER)
    {
        if (!ex || ex->numchannels <= 0 || ex->numchannels > limits.maxChannels || ex->defaultfrequency <= 0 ||
            ex->defaultfrequency > limits.maxSampleRate)
            return FMOD_ERR_INVALID_PARAM;
        const unsigned int bytesPerSample = ex->format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4 : 2;
        sound->pcm.channels = ex->numchannels;
        sound->pcm.sampleRate = ex->defaultfrequency;
        sound->pcm.type = FMOD_SOUND_TYPE_USER;
        sound->userData = ex->userdata;
        if (ex->numchannels > 2)
            DownmixWeights(Decoding::DefaultSpeakers(ex->numchannels, FMOD_SOUND_TYPE_USER), sound->downmixLeft,
                           sound->downmixRight);
        if ((mode & FMOD_CREATESTREAM) && ex->pcmreadcallback)
        {
            // Read as it plays, block by block on the stream thread; a length of ~0 never ends.
            const bool endless = ex->length == 0xFFFFFFFFu;
            const std::uint64_t frames = endless ? 0 : ex->length / bytesPerSample / unsigned(ex->numchannels);
            sound->kind = SoundKind::Stream;
            sound->lengthFrames = frames;
            sound->lengthKnown = !endless;
            sound->loopEnd = endless ? 0xFFFFFFFFu : static_cast<unsigned int>(frames ? frames - 1 : 0);
            Streaming::UserFeedInfo info;
            info.sound = sound.get();
            info.read = reinterpret_cast<FMOD_SOUND_PCMREADCALLBACK>(ex->pcmreadcallback);
            info.setPosition = reinterpret_cast<FMOD_SOUND_PCMSETPOSCALLBACK>(ex->pcmsetposcallback);
            info.channels = ex->numchannels;
            info.bytesPerSample = bytesPerSample;
            info.frames = frames;
            // A block is the reader's own array of 4096 samples.
            const std::size_t blockFrames = std::max<std::size_t>(1, 4096 / static_cast<std::size_t>(ex->numchannels));
            sound->stream =
                std::make_shared<Streaming::Stream>(Streaming::UserFeed(info), ex->numchannels, blockFrames, 8);
            bool loop = false;
            std::uint64_t start = 0, end = 0;
            StreamLoopOf(nullptr, sound.get(), loop, start, end);
            sound->stream->SetLoop(loop, start, end);
            // Its reader is first asked when it first plays: the host sets the sound up (its user
            // data among the rest) after it is made.
            Lock lock(s->mutex);
            if (!s->initialized)
                return FMOD_ERR_UNINITIALIZED;
            s->sounds.push_back(sound.get());
            *out = sound.release();
            return FMOD_OK;
        }
        std::uint64_t samples = ex->length / bytesPerSample;
        if (samples > limits.maxSamples)
            return FMOD_ERR_MEMORY;
        sound->pcm.samples.assign(samples - samples % static_cast<unsigned>(ex->numchannels), 0.0f);
        sound->loopEnd = sound->frames() ? static_cast<unsigned int>(sound->frames() - 1) : 0;
        if (ex->pcmreadcallback)
        {
            // A sample: its samples are asked for block by block at creation, in the sound's format.
            auto read = reinterpret_cast<FMOD_SOUND_PCMREADCALLBACK>(ex->pcmreadcallback);
            const std::size_t blockSamples = 4096;
            std::vector<unsigned char> block(blockSamples * bytesPerSample);
            std::vector<float>& pcm = sound->pcm.samples;
            for (std::size_t at = 0; at < pcm.size();)
            {
                const std::size_t count = std::min(blockSamples, pcm.size() - at);
                std::fill(block.begin(), block.end(), 0);
                if (read(sound.get(), block.data(), static_cast<unsigned int>(count * bytesPerSample)) != FMOD_OK)
                    break;
                for (std::size_t i = 0; i < count; ++i)
                {
                    if (bytesPerSample == 4)
                        std::memcpy(&pcm[at + i], block.data() + i * 4, 4);
                    else
                    {
                        std::int16_t value;
                        std::memcpy(&value, block.data() + i * 2, 2);
                        pcm[at + i] = static_cast<float>(value) / 32768.0f;
                    }
                }
                at += count;
            }
        }
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        s->sounds.push_back(sound.get());
        *out = sound.release();
        return FMOD_OK;
    }
    Opening::OpenRequest request;
    if (FMOD_RESULT r = Opening::MakeRequest(name, mode, ex, systemCallbacks, limits, request))
        return r;
    sound->kind = request.kind;
    if (mode & FMOD_NONBLOCKING)
    {
        // Read, decoded or opened on the loader thread; the sound is handed over under the lock,
        // and answers as loading until then.
        sound->openState = FMOD_OPENSTATE_LOADING;
        auto ticket = std::make_shared<LoadTicket>();
        ticket->sound = sound.get();
        sound->load = ticket;
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        s->sounds.push_back(sound.get());
        *out = sound.release();
        s->loader.Post([s, ticket, request = std::move(request), limits] {
            Opening::OpenedSound opened = Opening::OpenSound(request, limits, &ticket->cancelled);
            Lock handover(s->mutex);
            SoundImpl* loaded = ticket->sound;
            if (!loaded)
                return; // released meanwhile: what was opened goes with this job
            loaded->load.reset();
            loaded->openState =
                InstallSound(s, loaded, std::move(opened)) == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR;
        });
        return FMOD_OK;
    }
    // A blocking open stalls its caller, never the mixer: the system's lock is taken only to hand
    // the sound over.
    Opening::OpenedSound opened = Opening::OpenSound(request, limits);
    Lock lock(s->mutex);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (FMOD_RESULT r = InstallSound(s, sound.get(), std::move(opened)))
        return r;
    s->sounds.push_back(sound.get());
    *out = sound.release();
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* ex, Sound** sound)
{
    return createSound(name, mode | FMOD_CREATESTREAM, ex, sound);
}

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** out)
{
    FMOD_FAULT("System::createDSP");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!description || !out)
        return FMOD_ERR_INVALID_PARAM;
    auto* dsp = new DSPImpl;
    dsp->system = s;
    dsp->description = *description;
    dsp->state.instance = dsp;
    // A unit starts with its description's user data, so the create callback can find its owner.
    dsp->userData = description->userdata;
    s->dsps.push_back(dsp);
    if (description->create)
    {
        FMOD_RESULT r = description->create(&dsp->state);
        if (r != FMOD_OK)
        {
            std::erase(s->dsps, dsp);
            delete dsp;
            *out = nullptr;
            return r;
        }
    }
    dsp->created = true;
    *out = dsp;
    return FMOD_OK;
}

namespace
{
// The built-in low-pass unit: a resonant two-pole filter per channel (a biquad of the cookbook
// form, direct form I, in double precision). Resonance 1 is the flat-topped response (Q of 1/sqrt 2)
// and scales Q up to ten times that. The coefficients follow the cutoff, the resonance and the
// system's rate at the start of each block.
struct LowPassState
{
    float cutoff = 5000.0f;
    float resonance = 1.0f;
    float appliedCutoff = -1.0f, appliedResonance = -1.0f;
    int appliedRate = 0;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    struct History
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    History history[8];
};

FMOD_DSP_PARAMETERDESC g_LowPassParameters[2] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz",
     "Lowpass cutoff frequency in hz.  10.0 to 22000.0.  Default = 5000.0."},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Lowpass resonance Q value. 1.0 to 10.0.  Default = 1.0."},
};

LowPassState* LowPassOf(FMOD_DSP_STATE* state)
{
    return static_cast<LowPassState*>(state->plugindata);
}

FMOD_RESULT LowPassCreate(FMOD_DSP_STATE* state)
{
    state->plugindata = new LowPassState;
    return FMOD_OK;
}

FMOD_RESULT LowPassRelease(FMOD_DSP_STATE* state)
{
    delete LowPassOf(state);
    state->plugindata = nullptr;
    return FMOD_OK;
}

FMOD_RESULT LowPassReset(FMOD_DSP_STATE* state)
{
    for (LowPassState::History& h : LowPassOf(state)->history)
        h = LowPassState::History();
    return FMOD_OK;
}

FMOD_RESULT LowPassSetParameter(FMOD_DSP_STATE* state, int index, float value)
{
    LowPassState* lowPass = LowPassOf(state);
    const FMOD_DSP_PARAMETERDESC& range = g_LowPassParameters[index];
    if (!(value == value))
        return FMOD_ERR_INVALID_PARAM;
    (index == FMOD_DSP_LOWPASS_CUTOFF ? lowPass->cutoff : lowPass->resonance) = std::clamp(value, range.min, range.max);
    return FMOD_OK;
}

FMOD_RESULT LowPassGetParameter(FMOD_DSP_STATE* state, int index, float* value, char* text)
{
    const LowPassState* lowPass = LowPassOf(state);
    const float v = index == FMOD_DSP_LOWPASS_CUTOFF ? lowPass->cutoff : lowPass->resonance;
    if (value)
        *value = v;
    if (text)
        std::snprintf(text, 16, "%.2f", static_cast<double>(v));
    return FMOD_OK;
}

FMOD_RESULT LowPassRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    LowPassState* f = LowPassOf(state);
    const int rate = static_cast<DSPImpl*>(state->instance)->system->rate;
    if (f->appliedCutoff != f->cutoff || f->appliedResonance != f->resonance || f->appliedRate != rate)
    {
        // Held below the rate's Nyquist limit, where the filter would turn unstable.
        const double cutoff = std::min<double>(f->cutoff, 0.49 * rate);
        const double w0 = 2.0 * M_PI * cutoff / rate;
        const double q = std::sqrt(0.5) * f->resonance;
        const double alpha = std::sin(w0) / (2.0 * q), c = std::cos(w0), a0 = 1.0 + alpha;
        f->b0 = (1.0 - c) / 2.0 / a0;
        f->b1 = (1.0 - c) / a0;
        f->b2 = f->b0;
        f->a1 = -2.0 * c / a0;
        f->a2 = (1.0 - alpha) / a0;
        f->appliedCutoff = f->cutoff;
        f->appliedResonance = f->resonance;
        f->appliedRate = rate;
    }
    const int channels = std::max(inchannels, 0);
    for (int ch = 0; ch < channels; ++ch)
    {
        if (ch >= 8)
        {
            // Channels past the eighth pass unfiltered.
            for (unsigned int i = 0; i < length; ++i)
                out[static_cast<std::size_t>(i) * channels + ch] = in[static_cast<std::size_t>(i) * channels + ch];
            continue;
        }
        LowPassState::History& h = f->history[ch];
        for (unsigned int i = 0; i < length; ++i)
        {
            const std::size_t at = static_cast<std::size_t>(i) * channels + ch;
            const double x = in[at];
            const double y = f->b0 * x + f->b1 * h.x1 + f->b2 * h.x2 - f->a1 * h.y1 - f->a2 * h.y2;
            h.x2 = h.x1;
            h.x1 = x;
            h.y2 = h.y1;
            h.y1 = y;
            out[at] = static_cast<float>(y);
        }
    }
    return FMOD_OK;
}
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** out)
{
    FMOD_FAULT("System::createDSPByType");
    if (!out)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_DSP_DESCRIPTION description{};
    switch (type)
    {
        case FMOD_DSP_TYPE_MIXER: std::snprintf(description.name, sizeof(description.name), "FMOD Mixer"); break;
        case FMOD_DSP_TYPE_SFXREVERB: std::snprintf(description.name, sizeof(description.name), "SFX Reverb"); break;
        case FMOD_DSP_TYPE_LOWPASS:
            std::snprintf(description.name, sizeof(description.name), "FMOD Lowpass");
            description.create = &LowPassCreate;
            description.release = &LowPassRelease;
            description.reset = &LowPassReset;
            description.read = &LowPassRead;
            description.numparameters = 2;
            description.paramdesc = g_LowPassParameters;
            description.setparameter = &LowPassSetParameter;
            description.getparameter = &LowPassGetParameter;
            break;
        default: return FMOD_ERR_UNSUPPORTED;
    }
    return createDSP(&description, out);
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** out)
{
    FMOD_FAULT("System::playSound");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    auto* snd = Impl(sound);
    if (snd->openState == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (snd->openState == FMOD_OPENSTATE_ERROR)
        return FMOD_ERR_FORMAT;
    ChannelImpl* ch = nullptr;
    if (channelid == FMOD_CHANNEL_REUSE && out && *out && Impl(*out)->system == s)
        ch = Impl(*out);
    else
        for (auto& candidate : s->channels)
            if (!candidate->inUse)
            {
                ch = candidate.get();
                break;
            }
    if (!ch)
        return FMOD_ERR_CHANNEL_ALLOC;
    if (!ch->inUse)
        ++s->channelsInUse;
    else
        ReleaseVoice(s, ch);
    // A stream plays on one voice at a time: a voice that played it before ends.
    if (snd->kind == SoundKind::Stream && snd->streamChannel && snd->streamChannel != ch)
    {
        ChannelImpl* previous = snd->streamChannel;
        ReleaseVoice(s, previous);
        previous->ended = true;
    }
    *ch = ChannelImpl();
    ch->system = s;
    ch->inUse = true;
    ch->sound = snd;
    ch->group = s->master;
    ch->paused = paused;
    ch->frequency = static_cast<float>(snd->pcm.sampleRate ? snd->pcm.sampleRate : s->rate);
    if (snd->kind == SoundKind::Stream)
    {
        // A stream starts from its beginning; one that was not played since it was opened has its
        // first blocks decoded already.
        ch->stream = snd->stream;
        snd->streamChannel = ch;
        if (!snd->streamStarted)
        {
            s->streamThread.Add(snd->stream);
            snd->streamStarted = true;
        }
        bool loop = false;
        std::uint64_t start = 0, end = 0;
        StreamLoopOf(ch, snd, loop, start, end);
        const bool sameLoop = ch->stream->LoopIs(loop, start, end);
        ch->stream->SetLoop(loop, start, end);
        if (!sameLoop || !ch->stream->AtStart())
            ch->stream->Seek(0);
    }
    else if (snd->kind == SoundKind::Compressed)
    {
        // Each voice of a compressed sample decodes its data on the stream thread as it plays.
        const DecodeLimits limits = GetDecodeLimits();
        Decoding::SharedBytes bytes = snd->encoded;
        ch->stream = std::make_shared<Streaming::Stream>(Streaming::LazyDecoderFeed([bytes, limits] {
                                                             FMOD_RESULT result = FMOD_OK;
                                                             return Decoding::OpenDecoder(Decoding::MemorySource(bytes),
                                                                                          limits, true, result);
                                                         }),
                                                         snd->pcm.channels, 4096, 4);
        ch->ownsStream = true;
        bool loop = false;
        std::uint64_t start = 0, end = 0;
        StreamLoopOf(ch, snd, loop, start, end);
        ch->stream->SetLoop(loop, start, end);
        s->streamThread.Add(ch->stream);
    }
    if (out)
        *out = ch;
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    Impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData;
    return FMOD_OK;
}

FMOD_RESULT System::mixBlocks(unsigned int blocks)
{
    FMOD_FAULT("System::mixBlocks");
    auto* s = Impl(this);
    {
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        if (s->realTime())
            return FMOD_ERR_UNSUPPORTED;
    }
    std::vector<std::pair<std::shared_ptr<Streaming::Stream>, std::size_t>> waits;
    for (unsigned int i = 0; i < blocks; ++i)
    {
        // Not in real time, a block waits for the frames its streamed voices lack, and the stream
        // thread fills their rings while no lock is held: the host's feeds may call the system.
        waits.clear();
        {
            Lock lock(s->mutex);
            if (!s->initialized)
                return FMOD_ERR_UNINITIALIZED;
            for (auto& channel : s->channels)
            {
                ChannelImpl* ch = channel.get();
                if (!ch->inUse || ch->ended || ch->paused || !ch->stream)
                    continue;
                const double step = ch->frequency * PitchOf(s, ch) / s->rate;
                if (const std::size_t shortfall = WindowShortfall(ch, s->bufferLength, step))
                    waits.emplace_back(ch->stream, shortfall);
            }
        }
        for (const auto& wait : waits)
            wait.first->WaitFor(wait.second, std::chrono::seconds(10));
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        MixBlockToOutput(s, s->bufferLength);
    }
    Lock lock(s->mutex);
    if (s->wav)
    {
        WriteWavHeader(s);
        std::fflush(s->wav);
    }
    return FMOD_OK;
}

FMOD_RESULT System::getOutputDriverName(char* name, int namelen)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    CopyName(name, namelen, s->driverName);
    return FMOD_OK;
}

// ---- Sound ---------------------------------------------------------------------------------------

#define FMOD_SOUND_CALL(name) \
    FMOD_FAULT(name);         \
    auto* self = Impl(this);  \
    Lock lock(self->system->mutex)

FMOD_RESULT Sound::release()
{
    FMOD_FAULT("Sound::release");
    auto* self = Impl(this);
    SystemImpl* s = self->system;
    std::shared_ptr<Streaming::Stream> stream;
    {
        Lock lock(s->mutex);
        // Its channels end with it, and say so, so that their owners let go of them.
        for (auto& ch : s->channels)
            if (ch->inUse && ch->sound == self)
                EndVoiceNow(s, ch.get());
        // A load still running is dropped when it ends.
        if (self->load)
        {
            self->load->cancelled = true;
            self->load->sound = nullptr;
        }
        stream = std::move(self->stream);
    }
    // The stream is read no more once this returns. Its feed may be the host's reader, which may
    // call the system: the lock is not held while it finishes.
    if (stream)
        s->streamThread.Remove(stream);
    Lock lock(s->mutex);
    std::erase(s->sounds, self);
    delete self;
    return FMOD_OK;
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT unit)
{
    FMOD_SOUND_CALL("Sound::getLength");
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    if (self->openState != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    std::uint64_t frames = self->frames();
    // An endless stream, or one whose data does not say its length, answers ~0.
    if (!self->lengthKnown || frames > 0xFFFFFFFFu)
    {
        if (unit != FMOD_TIMEUNIT_PCM && unit != FMOD_TIMEUNIT_MS && unit != FMOD_TIMEUNIT_PCMBYTES)
            return FMOD_ERR_INVALID_PARAM;
        *length = 0xFFFFFFFFu;
        return FMOD_OK;
    }
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM: *length = static_cast<unsigned int>(frames); break;
        case FMOD_TIMEUNIT_MS:
            *length = self->pcm.sampleRate ? static_cast<unsigned int>(frames * 1000 / self->pcm.sampleRate) : 0;
            break;
        case FMOD_TIMEUNIT_PCMBYTES: *length = static_cast<unsigned int>(frames * self->pcm.channels * 2); break;
        default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    FMOD_SOUND_CALL("Sound::getFormat");
    if (type)
        *type = self->pcm.type;
    if (format)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (channels)
        *channels = self->pcm.channels;
    if (bits)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    FMOD_SOUND_CALL("Sound::getDefaults");
    if (frequency)
        *frequency = static_cast<float>(self->pcm.sampleRate);
    if (volume)
        *volume = 1;
    if (pan)
        *pan = 0;
    if (priority)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* count)
{
    FMOD_SOUND_CALL("Sound::getNumSubSounds");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = 0;
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int, Sound** subsound)
{
    FMOD_SOUND_CALL("Sound::getSubSound");
    if (subsound)
        *subsound = nullptr;
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* state, unsigned int* percent, bool* starving, bool* diskbusy)
{
    FMOD_SOUND_CALL("Sound::getOpenState");
    if (state)
        *state = self->openState;
    if (percent)
        *percent = self->openState == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving)
        *starving = self->streamChannel && self->streamChannel->window.empty() && !self->stream->Ended();
    if (diskbusy)
        *diskbusy = self->openState == FMOD_OPENSTATE_LOADING;
    return FMOD_OK;
}

FMOD_RESULT Sound::setLoopPoints(unsigned int start, FMOD_TIMEUNIT startunit, unsigned int end, FMOD_TIMEUNIT endunit)
{
    FMOD_SOUND_CALL("Sound::setLoopPoints");
    if (startunit != FMOD_TIMEUNIT_PCM || endunit != FMOD_TIMEUNIT_PCM || start > end)
        return FMOD_ERR_INVALID_PARAM;
    // Points are kept as given and held to the decoded length when mixing, so they may be set
    // while a sound is still opening.
    self->loopStart = start;
    self->loopEnd = end;
    self->loopPointsSet = true;
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->sound == self)
            FollowLoop(ch.get());
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* start, FMOD_TIMEUNIT startunit, unsigned int* end, FMOD_TIMEUNIT endunit)
{
    FMOD_SOUND_CALL("Sound::getLoopPoints");
    if (startunit != FMOD_TIMEUNIT_PCM || endunit != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_INVALID_PARAM;
    if (start)
        *start = self->loopStart;
    if (end)
        *end = self->loopEnd;
    return FMOD_OK;
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    FMOD_SOUND_CALL("Sound::setMode");
    self->mode = mode;
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->sound == self)
            FollowLoop(ch.get());
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    FMOD_SOUND_CALL("Sound::getMode");
    if (mode)
        *mode = self->mode;
    return FMOD_OK;
}

// The user data is read and written without the system's lock: the host's callbacks on the stream
// thread ask for it while the mixer may be waiting for them. Once a new one is set, no callback of
// the stream still works with the old one (a host that lets go of what the old one named may free it).
FMOD_RESULT Sound::setUserData(void* userdata)
{
    FMOD_FAULT("Sound::setUserData");
    auto* self = Impl(this);
    self->userData.store(userdata);
    std::shared_ptr<Streaming::Stream> stream;
    {
        Lock lock(self->system->mutex);
        stream = self->stream;
    }
    if (stream)
        stream->Barrier();
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    FMOD_FAULT("Sound::getUserData");
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData.load();
    return FMOD_OK;
}

// ---- Channel -------------------------------------------------------------------------------------

// A channel whose voice ended (or was stopped) answers as an invalid handle, as a stale one does.
#define FMOD_CHANNEL_CALL(name)     \
    FMOD_FAULT(name);               \
    auto* self = Impl(this);        \
    Lock lock(self->system->mutex); \
    if (!self->inUse)               \
    return FMOD_ERR_INVALID_HANDLE

FMOD_RESULT Channel::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT Channel::stop()
{
    FMOD_CHANNEL_CALL("Channel::stop");
    self->ended = true;
    return FMOD_OK;
}

#define FMOD_CHANNEL_SET(method, type, field)   \
    FMOD_RESULT Channel::method(type value)     \
    {                                           \
        FMOD_CHANNEL_CALL("Channel::" #method); \
        self->field = value;                    \
        return FMOD_OK;                         \
    }
#define FMOD_CHANNEL_GET(method, type, field)   \
    FMOD_RESULT Channel::method(type* value)    \
    {                                           \
        FMOD_CHANNEL_CALL("Channel::" #method); \
        if (!value)                             \
            return FMOD_ERR_INVALID_PARAM;      \
        *value = self->field;                   \
        return FMOD_OK;                         \
    }

FMOD_CHANNEL_SET(setPaused, bool, paused)
FMOD_CHANNEL_GET(getPaused, bool, paused)
FMOD_CHANNEL_GET(getVolume, float, volume)
FMOD_CHANNEL_GET(getFrequency, float, frequency)
FMOD_CHANNEL_GET(getPan, float, pan)
FMOD_CHANNEL_SET(setMute, bool, mute)
FMOD_CHANNEL_GET(getMute, bool, mute)
FMOD_CHANNEL_GET(getPriority, int, priority)
FMOD_CHANNEL_SET(set3DDopplerLevel, float, doppler)
FMOD_CHANNEL_SET(set3DPanLevel, float, panLevel)
FMOD_CHANNEL_GET(get3DPanLevel, float, panLevel)
FMOD_CHANNEL_SET(set3DSpread, float, spread)
FMOD_CHANNEL_SET(setCallback, FMOD_CHANNEL_CALLBACK, callback)
FMOD_CHANNEL_GET(getMode, FMOD_MODE, mode)
FMOD_CHANNEL_SET(setUserData, void*, userData)
FMOD_CHANNEL_GET(getUserData, void*, userData)

FMOD_RESULT Channel::setVolume(float volume)
{
    FMOD_CHANNEL_CALL("Channel::setVolume");
    self->volume = std::clamp(volume, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    FMOD_CHANNEL_CALL("Channel::setFrequency");
    if (!std::isfinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    self->frequency = std::clamp(frequency, 0.0f, 8.0f * static_cast<float>(self->system->rate));
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    FMOD_CHANNEL_CALL("Channel::setPan");
    self->pan = std::clamp(pan, -1.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    FMOD_CHANNEL_CALL("Channel::setPriority");
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    self->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    FMOD_CHANNEL_CALL("Channel::setDelay");
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    self->delay[type] = (static_cast<std::uint64_t>(hi) << 32) | lo;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo)
{
    FMOD_CHANNEL_CALL("Channel::getDelay");
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (hi)
        *hi = static_cast<unsigned int>(self->delay[type] >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(self->delay[type]);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT unit)
{
    FMOD_CHANNEL_CALL("Channel::setPosition");
    double frames;
    if (unit == FMOD_TIMEUNIT_PCM)
        frames = position;
    else if (unit == FMOD_TIMEUNIT_MS)
        frames = static_cast<double>(position) * self->sound->pcm.sampleRate / 1000.0;
    else
        return FMOD_ERR_INVALID_PARAM;
    if (self->sound->lengthKnown && frames >= static_cast<double>(self->sound->frames()))
        return FMOD_ERR_INVALID_POSITION;
    if (self->stream)
    {
        // The stream thread re-positions the decoder and refills the ring from there.
        self->stream->Seek(static_cast<std::uint64_t>(frames));
        self->window.clear();
        self->segments.clear();
        self->position = frames - std::floor(frames);
        return FMOD_OK;
    }
    self->position = frames;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT unit)
{
    FMOD_CHANNEL_CALL("Channel::getPosition");
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    const double at = self->stream ? static_cast<double>(StreamPosition(self)) : self->position;
    if (unit == FMOD_TIMEUNIT_PCM)
        *position = static_cast<unsigned int>(at);
    else if (unit == FMOD_TIMEUNIT_MS)
        *position =
            self->sound->pcm.sampleRate ? static_cast<unsigned int>(at * 1000.0 / self->sound->pcm.sampleRate) : 0;
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    FMOD_CHANNEL_CALL("Channel::setReverbProperties");
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    self->reverb = *prop;
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    FMOD_CHANNEL_CALL("Channel::getReverbProperties");
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    *prop = self->reverb;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    FMOD_CHANNEL_CALL("Channel::setChannelGroup");
    self->group = group ? Impl(group) : self->system->master;
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    FMOD_CHANNEL_CALL("Channel::getChannelGroup");
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = self->group;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    FMOD_CHANNEL_CALL("Channel::set3DAttributes");
    if (pos)
        self->pos = *pos;
    if (vel)
        self->vel = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    FMOD_CHANNEL_CALL("Channel::get3DAttributes");
    if (pos)
        *pos = self->pos;
    if (vel)
        *vel = self->vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    FMOD_CHANNEL_CALL("Channel::set3DMinMaxDistance");
    if (!(mindistance > 0) || !(maxdistance >= mindistance))
        return FMOD_ERR_INVALID_PARAM;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    FMOD_CHANNEL_CALL("Channel::get3DMinMaxDistance");
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float inside, float outside, float volume)
{
    FMOD_CHANNEL_CALL("Channel::set3DConeSettings");
    self->coneInside = inside;
    self->coneOutside = outside;
    self->coneVolume = volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    FMOD_CHANNEL_CALL("Channel::set3DConeOrientation");
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    self->cone = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* playing)
{
    FMOD_FAULT("Channel::isPlaying");
    auto* self = Impl(this);
    Lock lock(self->system->mutex);
    if (!playing)
        return FMOD_ERR_INVALID_PARAM;
    *playing = self->inUse && !self->ended;
    return self->inUse ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    FMOD_CHANNEL_CALL("Channel::getCurrentSound");
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = self->sound;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    FMOD_CHANNEL_CALL("Channel::setMode");
    self->mode = mode;
    FollowLoop(self);
    return FMOD_OK;
}

// ---- Reverb --------------------------------------------------------------------------------------

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    FMOD_FAULT("System::createReverb");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!reverb)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    auto* created = new ReverbImpl;
    created->system = s;
    // A new reverb is the "off" room until it is given properties.
    created->properties.Room = -10000;
    created->properties.Reverb = -10000;
    created->properties.DecayTime = 1.0f;
    s->reverbs.push_back(created);
    {
        std::lock_guard<std::mutex> live(g_LiveReverbsMutex);
        g_LiveReverbs.push_back(created);
    }
    *reverb = created;
    return FMOD_OK;
}

#define FMOD_REVERB_CALL(name)                   \
    FMOD_FAULT(name);                            \
    auto* self = static_cast<ReverbImpl*>(this); \
    if (!ReverbAlive(self))                      \
        return FMOD_ERR_INVALID_HANDLE;          \
    Lock lock(self->system->mutex)

FMOD_RESULT Reverb::release()
{
    FMOD_REVERB_CALL("Reverb::release");
    ForgetReverb(self);
    return FMOD_OK;
}

FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    FMOD_REVERB_CALL("Reverb::set3DAttributes");
    if (!std::isfinite(mindistance) || !std::isfinite(maxdistance) || mindistance < 0 || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    if (position)
        self->position = *position;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    FMOD_REVERB_CALL("Reverb::get3DAttributes");
    if (position)
        *position = self->position;
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    FMOD_REVERB_CALL("Reverb::setProperties");
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    self->properties = *properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    FMOD_REVERB_CALL("Reverb::getProperties");
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    *properties = self->properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setActive(bool active)
{
    FMOD_REVERB_CALL("Reverb::setActive");
    self->active = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    FMOD_REVERB_CALL("Reverb::getActive");
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    *active = self->active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setUserData(void* userdata)
{
    FMOD_REVERB_CALL("Reverb::setUserData");
    self->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getUserData(void** userdata)
{
    FMOD_REVERB_CALL("Reverb::getUserData");
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = self->userData;
    return FMOD_OK;
}

// ---- ChannelGroup --------------------------------------------------------------------------------

#define FMOD_GROUP_CALL(name) \
    FMOD_FAULT(name);         \
    auto* self = Impl(this);  \
    Lock lock(self->system->mutex)

FMOD_RESULT ChannelGroup::release()
{
    FMOD_GROUP_CALL("ChannelGroup::release");
    if (self == self->system->master)
        return FMOD_ERR_INVALID_HANDLE;
    DestroyGroup(self->system, self);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    FMOD_GROUP_CALL("ChannelGroup::setVolume");
    self->volume = std::clamp(volume, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    FMOD_GROUP_CALL("ChannelGroup::getVolume");
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = self->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    FMOD_GROUP_CALL("ChannelGroup::setPitch");
    self->pitch = pitch;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    FMOD_GROUP_CALL("ChannelGroup::getPitch");
    if (!pitch)
        return FMOD_ERR_INVALID_PARAM;
    *pitch = self->pitch;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    FMOD_GROUP_CALL("ChannelGroup::setPaused");
    self->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPaused(bool* paused)
{
    FMOD_GROUP_CALL("ChannelGroup::getPaused");
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    *paused = self->paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    FMOD_GROUP_CALL("ChannelGroup::setMute");
    self->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    FMOD_GROUP_CALL("ChannelGroup::getMute");
    if (!mute)
        return FMOD_ERR_INVALID_PARAM;
    *mute = self->mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    FMOD_GROUP_CALL("ChannelGroup::addGroup");
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    auto* child = Impl(group);
    // A group may not become its own ancestor.
    for (GroupImpl* g = self; g; g = g->parent)
        if (g == child)
            return FMOD_ERR_INVALID_PARAM;
    if (child->parent)
    {
        std::erase(child->parent->children, child);
        Unhook(child->head);
    }
    child->parent = self;
    self->children.push_back(child);
    Connect(Bottom(self), child->head);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* count)
{
    FMOD_GROUP_CALL("ChannelGroup::getNumGroups");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(self->children.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    FMOD_GROUP_CALL("ChannelGroup::getGroup");
    if (!group || index < 0 || index >= static_cast<int>(self->children.size()))
        return FMOD_ERR_INVALID_PARAM;
    *group = self->children[static_cast<std::size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    FMOD_GROUP_CALL("ChannelGroup::getParentGroup");
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = self->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    FMOD_GROUP_CALL("ChannelGroup::getDSPHead");
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = self->head;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, void** connection)
{
    FMOD_GROUP_CALL("ChannelGroup::addDSP");
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    auto* unit = Impl(dsp);
    if (unit->ownerGroup)
        return FMOD_ERR_INVALID_PARAM;
    // The unit goes between the head and what fed it, and runs after the units added before it.
    std::vector<DSPImpl*> fed = self->head->inputs;
    for (DSPImpl* input : fed)
    {
        Disconnect(self->head, input);
        Connect(unit, input);
    }
    Connect(self->head, unit);
    unit->ownerGroup = self;
    self->effects.push_back(unit);
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    FMOD_GROUP_CALL("ChannelGroup::getName");
    CopyName(name, namelen, self->name);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* count)
{
    FMOD_GROUP_CALL("ChannelGroup::getNumChannels");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    int n = 0;
    for (auto& ch : self->system->channels)
        n += ch->inUse && ch->group == self;
    *count = n;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    FMOD_GROUP_CALL("ChannelGroup::getChannel");
    if (!channel)
        return FMOD_ERR_INVALID_PARAM;
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->group == self && index-- == 0)
        {
            *channel = ch.get();
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT ChannelGroup::stop()
{
    FMOD_GROUP_CALL("ChannelGroup::stop");
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->group == self)
            ch->ended = true;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userdata)
{
    FMOD_GROUP_CALL("ChannelGroup::setUserData");
    self->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userdata)
{
    FMOD_GROUP_CALL("ChannelGroup::getUserData");
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = self->userData;
    return FMOD_OK;
}

// ---- DSP -----------------------------------------------------------------------------------------

#define FMOD_DSP_CALL(name)  \
    FMOD_FAULT(name);        \
    auto* self = Impl(this); \
    Lock lock(self->system->mutex)

FMOD_RESULT DSP::release()
{
    FMOD_DSP_CALL("DSP::release");
    if (self->isHead)
        return FMOD_ERR_INVALID_HANDLE;
    DestroyDSP(self->system, self);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, void** connection)
{
    FMOD_DSP_CALL("DSP::addInput");
    if (!target || target == this)
        return FMOD_ERR_INVALID_PARAM;
    Connect(self, Impl(target));
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    FMOD_DSP_CALL("DSP::disconnectFrom");
    if (!target)
        return FMOD_ERR_INVALID_PARAM;
    Disconnect(self, Impl(target));
    Disconnect(Impl(target), self);
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    FMOD_DSP_CALL("DSP::disconnectAll");
    if (inputs)
        while (!self->inputs.empty())
            Disconnect(self, self->inputs.back());
    if (outputs)
        while (!self->outputs.empty())
            Disconnect(self->outputs.back(), self);
    return FMOD_OK;
}

FMOD_RESULT DSP::remove()
{
    FMOD_DSP_CALL("DSP::remove");
    if (self->isHead)
        return FMOD_ERR_INVALID_HANDLE;
    // What fed the unit feeds what it fed.
    std::vector<DSPImpl*> ins = self->inputs, outs = self->outputs;
    for (DSPImpl* in : ins)
        Disconnect(self, in);
    for (DSPImpl* out : outs)
    {
        Disconnect(out, self);
        for (DSPImpl* in : ins)
            Connect(out, in);
    }
    if (self->ownerGroup)
    {
        std::erase(self->ownerGroup->effects, self);
        self->ownerGroup = nullptr;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* count)
{
    FMOD_DSP_CALL("DSP::getNumInputs");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(self->inputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* count)
{
    FMOD_DSP_CALL("DSP::getNumOutputs");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(self->outputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, void** connection)
{
    FMOD_DSP_CALL("DSP::getInput");
    if (!input || index < 0 || index >= static_cast<int>(self->inputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    *input = self->inputs[static_cast<std::size_t>(index)];
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, void** connection)
{
    FMOD_DSP_CALL("DSP::getOutput");
    if (!output || index < 0 || index >= static_cast<int>(self->outputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    *output = self->outputs[static_cast<std::size_t>(index)];
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    FMOD_DSP_CALL("DSP::setActive");
    self->active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    FMOD_DSP_CALL("DSP::getActive");
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    *active = self->active;
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    FMOD_DSP_CALL("DSP::setBypass");
    self->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    FMOD_DSP_CALL("DSP::getBypass");
    if (!bypass)
        return FMOD_ERR_INVALID_PARAM;
    *bypass = self->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    FMOD_DSP_CALL("DSP::reset");
    return self->description.reset ? self->description.reset(&self->state) : FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    FMOD_DSP_CALL("DSP::setParameter");
    if (index < 0 || index >= self->description.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    return self->description.setparameter ? self->description.setparameter(&self->state, index, value) : FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int)
{
    FMOD_DSP_CALL("DSP::getParameter");
    if (index < 0 || index >= self->description.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    return self->description.getparameter ? self->description.getparameter(&self->state, index, value, valuestr)
                                          : FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* count)
{
    FMOD_DSP_CALL("DSP::getNumParameters");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = self->description.numparameters;
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    FMOD_DSP_CALL("DSP::getInfo");
    if (name)
    {
        std::memcpy(name, self->description.name, sizeof(self->description.name));
        name[31] = '\0';
    }
    if (version)
        *version = self->description.version;
    if (channels)
        *channels = self->description.channels;
    if (configwidth)
        *configwidth = 0;
    if (configheight)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    FMOD_DSP_CALL("DSP::setUserData");
    self->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    FMOD_DSP_CALL("DSP::getUserData");
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = self->userData;
    return FMOD_OK;
}
}

// The mixer: the mixing of voices through their groups' DSP chains and reverbs, the output
// (SDL2's audio, nothing, or a WAV file), the DSP graph's links, and the log and the faults tests
// inject. The public classes' calls are in the Mixer*.cpp files beside it.
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
LogCallback g_Log = nullptr;

void Log(int level, const std::string& text)
{
    if (g_Log)
        g_Log(level, text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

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

} // namespace FMOD

/*
 * Drives an FMOD-style mixer with clips it makes itself and compares what comes out with values
 * worked out from the source samples. Most tests step the mixer with mixBlocks, 1024 frames a
 * block, then read back the WAV it wrote or the floats a Capture caught; two let SDL's dummy
 * driver pull the blocks. The fixture holds the one live system: a test that builds several in
 * turn releases each and nulls the pointer, because TearDown releases whatever is left. Log lines
 * and injected faults are process-wide, so the fixture resets them around each test. The decoding
 * tests need no system and hand bytes straight to DecodeMemory.
 */
#include "Platform/FMOD/Testing/MixerTestSupport.h"
#include "Platform/FMOD/fmod.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace MixerTestSupport;

// Makes a mono clip starting at phase 0. The amplitude is a fraction of full scale: 0.8 peaks near
// 0.8 * 32767 = 26214. It must not exceed 1, or the rounded value no longer fits a short.
std::vector<short> Sine(int frames, int rate, double hz, double amplitude)
{
    std::vector<short> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<short>(std::lrint(amplitude * 32767.0 * std::sin(2 * M_PI * hz * i / rate)));
    return out;
}

// Returns the samples interleaved, so the size is frames times channels. If the file does not
// open, the test is marked failed, the vector is empty and channels keeps its old value; callers
// check the size before indexing.
std::vector<short> ReadShorts(const std::string& path, int& channels)
{
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(sf, nullptr);
    if (!sf)
        return {};
    channels = info.channels;
    // sf_readf_short counts frames, not single samples, so the buffer needs room for all channels:
    // 4096 stereo frames take 8192 shorts.
    std::vector<short> out(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(sf, out.data(), info.frames);
    sf_close(sf);
    return out;
}

// Held for every access to g_Log, since messages may come from a thread other than the test's.
std::mutex g_LogMutex;
std::vector<std::string> g_Log;
void CaptureLog(int, const char* message)
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Log.push_back(message);
}

// GoogleTest builds a new fixture for each test, so the directory, clip and system pointer start
// fresh; only the global log and faults need resetting by hand.
class MixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fault injected without a count stays in force after its test, so faults are cleared
        // both here and in TearDown.
        FMOD::Testing::ClearFaults();
        FMOD::SetLogCallback(CaptureLog);
        // Taken only after the callback is installed: CaptureLog locks the same non-recursive
        // mutex, so a message logged from that call would otherwise deadlock.
        std::lock_guard<std::mutex> lock(g_LogMutex);
        g_Log.clear();
    }
    void TearDown() override
    {
        // Non-null when a test left its system open, on purpose or by an ASSERT that returned
        // early. It is released before the callback goes, so its last messages are still captured,
        // and before the directory member is destroyed.
        if (system)
            system->release();
        FMOD::Testing::ClearFaults();
        FMOD::SetLogCallback(nullptr);
    }
    // A stepped system writing 16-bit stereo at 48 kHz into out.wav.
    void StartWavWriter()
    {
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        // Output type and software format are chosen before init, which opens the output with
        // them.
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
        ASSERT_EQ(system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR), FMOD_OK);
        // For the WAV writer, init's extra driver data is the output path. The parameter is a
        // plain void pointer, hence the const_cast.
        ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, const_cast<char*>(wavPath.c_str())), FMOD_OK);
    }
    // Needs a started system. Yields a one-shot sound, or null with the test marked failed if it
    // could not be created.
    FMOD::Sound* LoadSine()
    {
        WriteClip(dir.file("sine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, source, 48000);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_LOOP_OFF, nullptr, &sound), FMOD_OK);
        return sound;
    }

    // Must stay declared before wavPath, whose initialiser calls dir.file; members are initialised
    // in declaration order.
    TempDir dir;
    std::string wavPath = dir.file("out.wav");
    // Four whole blocks at the mixer's own rate of 48000, so at normal pitch each output frame
    // matches one source frame.
    std::vector<short> source = Sine(4096, 48000, 440, 0.8);
    // Null whenever no system is live; TearDown relies on that.
    FMOD::System* system = nullptr;
};

// Renders the whole clip once per case and compares every sample with the source times the
// expected gain of its side. Volumes multiply down the chain: with master and group at 0.5 each, a
// source sample of 20000 comes out as 5000. A centred mono voice reaches both sides at full level,
// and a full pan silences the other side without raising its own.
TEST_F(MixerTest, RenderedLevelsFollowVolumePanAndGroupChain)
{
    struct Case
    {
        const char* name;
        float volume, pan, groupVolume, masterVolume;
        double left, right;
    };
    const Case cases[] = {
        {"half volume", 0.5f, 0.0f, 1.0f, 1.0f, 0.5, 0.5},
        {"full left", 1.0f, -1.0f, 1.0f, 1.0f, 1.0, 0.0},
        {"full right", 1.0f, 1.0f, 1.0f, 1.0f, 0.0, 1.0},
        {"master over group", 1.0f, 0.0f, 0.5f, 0.5f, 0.25, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWavWriter();
        FMOD::Sound* sound = LoadSine();
        FMOD::ChannelGroup *master = nullptr, *group = nullptr;
        ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
        ASSERT_EQ(system->createChannelGroup("UseVol", &group), FMOD_OK);
        // Places the group under the master so that a voice in it passes through both volumes.
        ASSERT_EQ(master->addGroup(group), FMOD_OK);
        master->setVolume(c.masterVolume);
        group->setVolume(c.groupVolume);
        FMOD::Channel* channel = nullptr;
        // Started paused so that group, volume and pan are all in place before the first frame is
        // mixed; otherwise early frames could carry the defaults.
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        channel->setChannelGroup(group);
        channel->setVolume(c.volume);
        channel->setPan(c.pan);
        channel->setPaused(false);
        ASSERT_EQ(system->mixBlocks(4), FMOD_OK); // exactly the clip's 4096 frames
        // The file is read only after the release, when the writer has finished with it.
        system->release();
        // Nulled so that TearDown does not release the same system again.
        system = nullptr;

        int channels = 0;
        std::vector<short> out = ReadShorts(wavPath, channels);
        ASSERT_EQ(channels, 2);
        // Fatal, because the loop below indexes out up to twice the clip's length.
        ASSERT_EQ(out.size(), source.size() * 2);
        // Keeps the largest difference over both sides, so a wrong gain gives one failure per case
        // instead of thousands. One step is allowed for rounding.
        int worst = 0;
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            worst = std::max(worst, std::abs(out[2 * i] - static_cast<int>(std::lrint(source[i] * c.left))));
            worst = std::max(worst, std::abs(out[2 * i + 1] - static_cast<int>(std::lrint(source[i] * c.right))));
        }
        EXPECT_LE(worst, 1);
    }
}

// Follows a voice from a delayed start to its end. Six blocks are 6144 frames: 1500 silent, 4096
// of clip, and 548 silent after the end at frame 5596.
TEST_F(MixerTest, ChannelsEndStartLateAndReportTheirEnd)
{
    StartWavWriter();
    FMOD::Sound* sound = LoadSine();
    // Static because a lambda used as a plain function pointer cannot capture. It is set to 0
    // separately, since a static's initialiser runs once even if the test is repeated in one
    // process.
    static int ends;
    ends = 0;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    channel->setCallback([](FMOD::Channel*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*) -> FMOD_RESULT {
        // The comparison adds 1 for an end and 0 for other callback types.
        ends += type == FMOD_CHANNEL_CALLBACKTYPE_END;
        return FMOD_OK;
    });
    // Starts 1500 frames in: the first 1500 frames are silent, the clip follows sample for sample.
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 1500), FMOD_OK);
    channel->setPaused(false);
    ASSERT_EQ(system->mixBlocks(6), FMOD_OK);
    // hi starts at 1 so that reading 0 proves the call wrote it. The clock counts mixed frames,
    // here 6 * 1024 = 6144, split into two 32-bit halves.
    unsigned int hi = 1, lo = 0;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 6u * 1024u);
    // Starts true so that false must come from the call. The handle of the ended voice still
    // answers here, because update has not yet delivered its end.
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ends, 0); // callbacks come from update, on the caller's thread
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(ends, 1);
    // Once update has reported the end, the handle is stale and calls on it are refused.
    EXPECT_EQ(channel->setVolume(1), FMOD_ERR_INVALID_HANDLE);

    // A channel still playing when the system closes ends then, and says so.
    FMOD::Channel* looping = nullptr;
    // No block is mixed after this point, so the looping voice adds nothing to the file, which
    // stays six blocks long.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &looping), FMOD_OK);
    looping->setMode(FMOD_LOOP_NORMAL);
    looping->setCallback([](FMOD::Channel*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*) -> FMOD_RESULT {
        ends += type == FMOD_CHANNEL_CALLBACKTYPE_END;
        return FMOD_OK;
    });
    // close delivers the end callback itself, with no update in between, taking the count from 1
    // to 2.
    ASSERT_EQ(system->close(), FMOD_OK);
    EXPECT_EQ(ends, 2);
    system->release();
    system = nullptr;

    int channels = 0;
    std::vector<short> out = ReadShorts(wavPath, channels);
    ASSERT_EQ(out.size(), 6u * 1024u * 2u);
    // Only the left samples are compared in these three loops; index 2 * i is the left side of
    // frame i.
    for (std::size_t i = 0; i < 1500; ++i)
        ASSERT_EQ(out[2 * i], 0) << i;
    for (std::size_t i = 0; i < source.size(); ++i)
        ASSERT_NEAR(out[2 * (i + 1500)], source[i], 1) << i;
    for (std::size_t i = 1500 + source.size(); i < 6 * 1024; ++i)
        ASSERT_EQ(out[2 * i], 0) << i;
}

// The WAV writer writes the sample format the software format asks for, each sample rounded to its
// size: the clip read back is the clip, within that size's step.
TEST_F(MixerTest, TheWavWriterWritesTheSampleFormatAskedFor)
{
    // subtype is libsndfile's name for the sample type, bits is what getSoftwareFormat must
    // report, and step is the allowed error with full scale as 1.
    struct Case
    {
        FMOD_SOUND_FORMAT format;
        int subtype;
        int bits;
        double step;
    };
    // A 16-bit source fits exactly in 16, 24 and 32-bit integers and in a float, so those cases
    // allow no error at all. Eight bits divide the range from -1 to 1 into 256 levels, hence a
    // step of 1/128.
    const Case cases[] = {
        {FMOD_SOUND_FORMAT_PCM8, SF_FORMAT_PCM_U8, 8, 1.0 / 128}, {FMOD_SOUND_FORMAT_PCM16, SF_FORMAT_PCM_16, 16, 0},
        {FMOD_SOUND_FORMAT_PCM24, SF_FORMAT_PCM_24, 24, 0},       {FMOD_SOUND_FORMAT_PCM32, SF_FORMAT_PCM_32, 32, 0},
        {FMOD_SOUND_FORMAT_PCMFLOAT, SF_FORMAT_FLOAT, 32, 0},
    };
    WriteClip(dir.file("sine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, source, 48000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subtype);
        // Built here rather than with StartWavWriter, which fixes the format at 16 bits.
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT);
        ASSERT_EQ(system->setSoftwareFormat(48000, c.format, 0, 8, FMOD_DSP_RESAMPLER_LINEAR), FMOD_OK);
        ASSERT_EQ(system->init(4, FMOD_INIT_NORMAL, const_cast<char*>(wavPath.c_str())), FMOD_OK);
        int bits = 0;
        // Only the bit depth is wanted; the other outputs are passed as null.
        system->getSoftwareFormat(nullptr, nullptr, nullptr, nullptr, nullptr, &bits);
        EXPECT_EQ(bits, c.bits);
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_LOOP_OFF, nullptr, &sound), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
        ASSERT_EQ(system->mixBlocks(5), FMOD_OK);
        system->release();
        system = nullptr;

        SF_INFO info{};
        SNDFILE* sf = sf_open(wavPath.c_str(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        // libsndfile packs container and sample type into one value, so this single comparison
        // checks both.
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.subtype);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 48000);
        ASSERT_EQ(info.frames, 5 * 1024);
        std::vector<double> out(static_cast<std::size_t>(info.frames) * 2);
        // Reading as double scales integer formats to the range -1 to 1, so one comparison against
        // source / 32768 serves all five formats.
        sf_readf_double(sf, out.data(), info.frames);
        sf_close(sf);
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            ASSERT_NEAR(out[2 * i], source[i] / 32768.0, c.step) << i;
            ASSERT_NEAR(out[2 * i + 1], source[i] / 32768.0, c.step) << i;
        }
        // The clip fills 4096 of the 5120 frames. The rest must be exactly zero, in 8 bits too,
        // where silence is stored as the unsigned midpoint and reads back as 0.
        for (std::size_t i = source.size(); i < 5 * 1024; ++i)
            ASSERT_EQ(out[2 * i], 0.0) << i;
    }
}

// The voice plays from frame 0 up to the loop end, then repeats only the span between the points;
// the frames after the loop end are never heard.
TEST_F(MixerTest, LoopingReplaysTheSpanBetweenTheLoopPoints)
{
    StartWavWriter();
    WriteClip(dir.file("sine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, source, 48000);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_LOOP_NORMAL, nullptr, &sound), FMOD_OK);
    // The end point belongs to the loop: 1000 to 1999 is a span of 1000 frames.
    ASSERT_EQ(sound->setLoopPoints(1000, FMOD_TIMEUNIT_PCM, 1999, FMOD_TIMEUNIT_PCM), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(system->mixBlocks(8), FMOD_OK);
    // Eight blocks are twice the clip's length, so a voice that did not loop would have ended by
    // now.
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    system->release();
    system = nullptr;

    int channels = 0;
    std::vector<short> out = ReadShorts(wavPath, channels);
    ASSERT_EQ(out.size(), 8u * 1024u * 2u);
    for (std::size_t i = 0; i < 8 * 1024; ++i)
    {
        // The source frame expected at output frame i: 1999 is the last of the first pass, 2000
        // goes back to 1000, 2999 gives 1999 and 3000 gives 1000 again.
        const std::size_t from = i < 2000 ? i : 1000 + (i - 2000) % 1000;
        ASSERT_NEAR(out[2 * i], source[from], 1) << i;
    }
}

// Puts a user-written unit on the master group that counts the frames it is handed, then checks
// its bypass and its place in the chain.
TEST_F(MixerTest, GroupDSPsSeeEveryBlockAndCanBeBypassed)
{
    StartWavWriter();
    // Static for the same reason as any state of a captureless callback, and reset on the next
    // line for repeated runs.
    static std::uint64_t seen;
    seen = 0;
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "Counter");
    // length is in frames and the buffers are interleaved, so the copy runs over length times
    // inchannels values. The unit must fill out itself, or the signal would stop at it.
    description.read = [](FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int) {
        seen += length;
        for (unsigned int i = 0; i < length * static_cast<unsigned>(inchannels); ++i)
            out[i] = in[i];
        return FMOD_RESULT(FMOD_OK);
    };
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);
    system->mixBlocks(3);
    // No sound plays in this test, yet the unit is handed each of the three blocks: 3 * 1024 =
    // 3072 frames.
    EXPECT_EQ(seen, 3u * 1024u);
    // While bypassed the unit's read is not called, so the count stands still through the next
    // block.
    dsp->setBypass(true);
    system->mixBlocks(1);
    EXPECT_EQ(seen, 3u * 1024u);

    // The unit sits between the head and what fed it; its name reads back.
    FMOD::DSP *head = nullptr, *first = nullptr, *out = nullptr;
    master->getDSPHead(&head);
    // Signal flows from inputs to outputs, so the unit nearest the head is found as the head's
    // input 0, and the output device unit as its output 0.
    ASSERT_EQ(head->getInput(0, &first, nullptr), FMOD_OK);
    EXPECT_EQ(first, dsp);
    ASSERT_EQ(head->getOutput(0, &out, nullptr), FMOD_OK);
    char name[32] = {};
    out->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "FMOD SoundCard Unit");
    EXPECT_EQ(dsp->release(), FMOD_OK);
    // The unit was released while still attached to the master, so one more block runs the chain
    // without it.
    system->mixBlocks(1);
}

TEST_F(MixerTest, TheLowPassUnitAttenuatesAboveItsCutoffAndRingsAtItsResonance)
{
    // A tone through the built-in low-pass on the master group; its level is measured after the
    // filter settled (the first block left out). The biquad's gain at its cutoff is its Q: 1/sqrt 2
    // for resonance 1, four times that for resonance 4.
    struct Case
    {
        const char* name;
        double hz;
        float cutoff, resonance;
        double minDB, maxDB;
    };
    // Levels in dB relative to the dry tone. At the cutoff, 1/sqrt 2 is -3.01 dB and 4/sqrt 2 is
    // +9.03 dB, each allowed about 0.3 either way. A second-order low-pass loses about 40 dB per
    // decade, and 10000 Hz is one decade above 1000, hence the upper limit of -35.
    const Case cases[] = {
        {"a high tone far above the cutoff", 10000, 1000, 1, -100, -35},
        {"a low tone far below it", 200, 1000, 1, -0.5, 0.5},
        {"at the cutoff", 1000, 1000, 1, -3.3, -2.7},
        {"at the cutoff with resonance 4", 1000, 1000, 4, 8.7, 9.3},
        {"the widest cutoff passes the high tone", 10000, 22000, 1, -1.0, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWavWriter();
        // At resonance 4 the gain of about 2.83 lifts a peak of 0.25 to about 0.71, still below
        // full scale, so the 16-bit file does not clip the measurement. The 8192 frames are
        // exactly the eight blocks mixed.
        const std::vector<short> tone = Sine(8192, 48000, c.hz, 0.25); // room for the resonance
        WriteClip(dir.file("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone, 48000);
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(dir.file("tone.wav").c_str(), FMOD_LOOP_OFF, nullptr, &sound), FMOD_OK);
        FMOD::DSP* lowPass = nullptr;
        ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowPass), FMOD_OK);
        ASSERT_EQ(lowPass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, c.cutoff), FMOD_OK);
        ASSERT_EQ(lowPass->setParameter(FMOD_DSP_LOWPASS_RESONANCE, c.resonance), FMOD_OK);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        ASSERT_EQ(master->addDSP(lowPass, nullptr), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
        ASSERT_EQ(system->mixBlocks(8), FMOD_OK);
        system->release();
        system = nullptr;

        int channels = 0;
        std::vector<short> out = ReadShorts(wavPath, channels);
        ASSERT_EQ(out.size(), tone.size() * 2);
        // Sums of squares over the same frames of the dry tone and of the left output. Their ratio
        // is a power ratio, so the conversion uses 10 * log10 rather than 20.
        double in = 0, filtered = 0;
        for (std::size_t i = 1024; i < tone.size(); ++i)
        {
            in += double(tone[i]) * tone[i];
            filtered += double(out[2 * i]) * out[2 * i];
        }
        // The floor keeps the logarithm away from zero. A silent output then gives about -204 dB,
        // below the -100 limit, so silence fails instead of passing as strong attenuation.
        const double db = 10 * std::log10(std::max(filtered, 1e-9) / in);
        EXPECT_GE(db, c.minDB);
        EXPECT_LE(db, c.maxDB);
    }

    // Parameters are held to their ranges and read back; an unknown index is refused; a bypassed
    // unit leaves the block as it was.
    StartWavWriter();
    FMOD::DSP* lowPass = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowPass), FMOD_OK);
    float value = 0;
    char text[16] = {};
    // Read before anything is set, so these are the defaults; the text form carries two decimals.
    ASSERT_EQ(lowPass->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &value, text, sizeof(text)), FMOD_OK);
    EXPECT_EQ(value, 5000.0f);
    EXPECT_STREQ(text, "5000.00");
    // Out-of-range values are clamped rather than refused: 50000 becomes 22000 here, and a
    // resonance of 0 becomes 1 below.
    lowPass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, 50000.0f);
    lowPass->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &value, nullptr, 0);
    EXPECT_EQ(value, 22000.0f);
    lowPass->setParameter(FMOD_DSP_LOWPASS_RESONANCE, 0.0f);
    lowPass->getParameter(FMOD_DSP_LOWPASS_RESONANCE, &value, nullptr, 0);
    EXPECT_EQ(value, 1.0f);
    // The unit has two parameters, indices 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(lowPass->setParameter(2, 1.0f), FMOD_ERR_INVALID_PARAM);
    int count = 0;
    lowPass->getNumParameters(&count);
    EXPECT_EQ(count, 2);
    char name[32] = {};
    lowPass->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "FMOD Lowpass");
    // This unit was never attached to a group, and its release must still succeed.
    EXPECT_EQ(lowPass->release(), FMOD_OK);
}

namespace MixerTestsDetail
{
// A stepped system at 48 kHz without output, the block's frames caught as floats.
FMOD::System* CaptureSystem()
{
    // The caller takes over the system and must release it. The tests store it in the fixture's
    // pointer, so TearDown covers an early exit.
    FMOD::System* system = nullptr;
    EXPECT_EQ(FMOD::System_Create(&system), FMOD_OK);
    // Without a real-time output nothing is mixed until mixBlocks asks, so each capture holds an
    // exact number of frames.
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    EXPECT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    return system;
}

// The largest level of each output side over what was mixed.
std::pair<float, float> PeakLevels(const std::vector<float>& stereo)
{
    // Starting from 0 makes an empty buffer give {0, 0}. Absolute values are taken so that a
    // negative peak counts as much as a positive one.
    float left = 0, right = 0;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
    {
        left = std::max(left, std::fabs(stereo[i]));
        right = std::max(right, std::fabs(stereo[i + 1]));
    }
    return {left, right};
}
} // namespace MixerTestsDetail

// A source of more than two channels is heard through the usual down-mix: fronts to their sides,
// the centre and the surrounds at -3 dB, the rear centre at -6 dB, no low-frequency channel.
TEST_F(MixerTest, SourcesOfMoreThanTwoChannelsAreDownMixed)
{
    using namespace MixerTestsDetail;
    // Each channel holds its own level, so the mix says which went where.
    const double levels[] = {0.1, 0.2, 0.3, 0.4, 0.05, 0.15, 0.25, 0.35};
    // About 0.7071, the linear gain for -3 dB.
    const double h = std::sqrt(0.5);
    struct Case
    {
        int channels;
        double left, right; // from the levels, in the WAV order of that many channels
    };
    // Worked out: three channels give 0.1 + 0.7071 * 0.3 = 0.312 on the left and 0.412 on the
    // right. With six and eight channels the fourth level, 0.4, appears in neither sum because it
    // is the low-frequency channel. The largest result, about 0.766, stays below full scale.
    const Case cases[] = {
        {3, 0.1 + h * 0.3, 0.2 + h * 0.3},                                 // L R C
        {4, 0.1 + h * 0.3, 0.2 + h * 0.4},                                 // L R BL BR
        {6, 0.1 + h * 0.3 + h * 0.05, 0.2 + h * 0.3 + h * 0.15},           // L R C LFE BL BR
        {8, 0.1 + h * (0.3 + 0.05 + 0.25), 0.2 + h * (0.3 + 0.15 + 0.35)}, // L R C LFE BL BR SL SR
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channels);
        // Each channel holds one constant value over 4800 frames, so its level can be read from a
        // single output frame and looping makes no jump.
        std::vector<short> samples(static_cast<std::size_t>(4800 * c.channels));
        // Samples are interleaved, so the index modulo the channel count gives the channel.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(std::lrint(levels[i % static_cast<std::size_t>(c.channels)] * 32768));
        WriteClip(dir.file("many.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, samples, 48000, c.channels);
        system = CaptureSystem();
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(dir.file("many.wav").c_str(), FMOD_2D | FMOD_LOOP_NORMAL, nullptr, &sound),
                  FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
        std::vector<float> mix;
        {
            // Scoped so that the capture is gone before the system it was given is released; the
            // samples are copied out first.
            Capture capture(system);
            system->mixBlocks(2);
            mix = capture.samples;
        }
        system->release();
        system = nullptr;
        // Two stereo blocks, 4096 floats. The checks below read indices 100 and 101, the left and
        // right sides of frame 50; the source is constant, so one frame is enough.
        ASSERT_EQ(mix.size(), 2u * 1024u * 2u);
        // The levels as 16-bit samples hold them to 1/32768.
        EXPECT_NEAR(mix[100], c.left, 1e-4);
        EXPECT_NEAR(mix[101], c.right, 1e-4);
    }
}

// A 3D voice is heard with its Doppler shift (its level and the system's scale), through its cone,
// and a stereo one with its spread; a voice with none of them set sounds as before.
TEST_F(MixerTest, DopplerConeAndSpreadShapeA3DVoice)
{
    using namespace MixerTestsDetail;
    WriteClip(dir.file("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Tones(48000, 48000, 1, 0.5), 48000);
    std::vector<short> leftOnly = Tones(48000, 48000, 2, 0.5);
    // Odd indices are the right channel; clearing them leaves a stereo clip that sounds on its
    // left channel alone.
    for (std::size_t i = 1; i < leftOnly.size(); i += 2)
        leftOnly[i] = 0;
    WriteClip(dir.file("left.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, leftOnly, 48000, 2);

    // Doppler: the frames consumed over ten blocks at a speed of a tenth of sound's.
    struct Motion
    {
        const char* name;
        FMOD_VECTOR voice, listener;
        float level, scale;
        double pitch;
    };
    // The voice is 5 units ahead on +z, so a negative z velocity brings it closer and a positive
    // one moves the listener towards it. With sound at 340, a voice approaching at 34 gives 340 /
    // (340 - 34) = 1.111. A Doppler level of 0.5 halves the speed that counts: 340 / (340 - 17) =
    // 1.053.
    const Motion motions[] = {
        {"still", {0, 0, 0}, {0, 0, 0}, 1, 1, 1.0},
        {"voice coming closer", {0, 0, -34}, {0, 0, 0}, 1, 1, 340.0 / 306.0},
        {"voice going away", {0, 0, 34}, {0, 0, 0}, 1, 1, 340.0 / 374.0},
        {"listener coming closer", {0, 0, 0}, {0, 0, 34}, 1, 1, 374.0 / 340.0},
        {"half the voice's level", {0, 0, -34}, {0, 0, 0}, 0.5f, 1, 340.0 / 323.0},
        {"the system's scale off", {0, 0, -34}, {0, 0, 0}, 1, 0, 1.0},
    };
    for (const Motion& m : motions)
    {
        SCOPED_TRACE(m.name);
        system = CaptureSystem();
        // The first argument is the Doppler scale; 0 switches the shift off for the whole system.
        system->set3DSettings(m.scale, 1, 1);
        FMOD_VECTOR origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0}, ahead{0, 0, 5};
        system->set3DListenerAttributes(0, &origin, &m.listener, &forward, &up);
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(dir.file("tone.wav").c_str(), FMOD_3D | FMOD_LOOP_NORMAL, nullptr, &sound),
                  FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        // Position and velocity are set while paused, so that the first block already runs at the
        // shifted pitch.
        channel->set3DAttributes(&ahead, &m.voice);
        channel->set3DDopplerLevel(m.level);
        channel->setPaused(false);
        system->mixBlocks(10);
        unsigned int position = 0;
        channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
        // The read position shows how much source was consumed: ten blocks are 10240 frames, so a
        // pitch of 1.111 ends near frame 11378. Measuring this way needs no frequency analysis.
        EXPECT_NEAR(position, 10240 * m.pitch, 1.0);
        system->release();
        system = nullptr;
    }

    // The cone: 60 degrees inside, 120 outside at a quarter of the level; the listener straight
    // ahead, 45 degrees off the cone's direction (between), and behind it.
    struct Facing
    {
        const char* name;
        FMOD_VECTOR orientation;
        float gain;
    };
    // Component of a unit vector at 45 degrees between two axes.
    const float r = std::sqrt(0.5f);
    // Cone angles are full widths, so the inner cone reaches 30 degrees off axis and the outer one
    // 60. At 45 degrees the voice is halfway between, and the gain is 1 + 0.5 * (0.25 - 1) =
    // 0.625.
    const Facing facings[] = {
        {"facing the listener", {0, 0, -1}, 1.0f},
        {"45 degrees off", {r, 0, -r}, 1.0f + 0.5f * (0.25f - 1.0f)},
        {"facing away", {0, 0, 1}, 0.25f},
    };
    // Holds the level of the first case, against which the others are measured, so the roll-off
    // over distance cancels out. The case facing the listener must therefore stay first in the
    // table.
    float full = 0;
    for (const Facing& f : facings)
    {
        SCOPED_TRACE(f.name);
        system = CaptureSystem();
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(dir.file("tone.wav").c_str(), FMOD_3D | FMOD_LOOP_NORMAL, nullptr, &sound),
                  FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        FMOD_VECTOR ahead{0, 0, 5}, orientation = f.orientation;
        channel->set3DAttributes(&ahead, nullptr);
        channel->set3DConeOrientation(&orientation);
        channel->set3DConeSettings(60, 120, 0.25f);
        channel->setPaused(false);
        float level = 0;
        {
            Capture capture(system);
            system->mixBlocks(4);
            // Only the left peak is needed, since the voice is straight ahead.
            level = PeakLevels(capture.samples).first;
        }
        if (full == 0)
            full = level;
        EXPECT_NEAR(level, full * f.gain, full * 0.01f);
        system->release();
        system = nullptr;
    }

    // The spread of a stereo voice straight ahead whose left channel alone sounds: at 0 it sounds
    // from one point (both sides, at half its level), at 180 its left channel from the left only.
    // A mono voice has no sides to spread.
    struct Width
    {
        const char* name;
        const char* file;
        float spread;
        float left, right;
    };
    // The left channel peaks at 0.5. At spread 0 the two source channels merge into one point,
    // (0.5 + 0) / 2 = 0.25 on each side; at 180 the same 0.25 stays on the left and the right is
    // silent.
    const Width widths[] = {
        {"stereo at 0", "left.wav", 0, 0.25f, 0.25f},
        {"stereo at 180", "left.wav", 180, 0.25f, 0.0f},
        {"mono at 0", "tone.wav", 0, 0.5f, 0.5f},
        {"mono at 180", "tone.wav", 180, 0.5f, 0.5f},
    };
    for (const Width& w : widths)
    {
        SCOPED_TRACE(w.name);
        system = CaptureSystem();
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(dir.file(w.file).c_str(), FMOD_3D | FMOD_LOOP_NORMAL, nullptr, &sound), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        // One unit away, FMOD's default minimum distance, so no roll-off applies and the levels
        // can be compared as absolute values.
        FMOD_VECTOR ahead{0, 0, 1};
        channel->set3DAttributes(&ahead, nullptr);
        channel->set3DSpread(w.spread);
        channel->setPaused(false);
        std::pair<float, float> level;
        {
            Capture capture(system);
            system->mixBlocks(4);
            level = PeakLevels(capture.samples);
        }
        EXPECT_NEAR(level.first, w.left, 0.01f);
        EXPECT_NEAR(level.second, w.right, 0.01f);
        system->release();
        system = nullptr;
    }
}

// Checks that the groups remain a tree under the master whatever is asked of them. Nothing is
// mixed here.
TEST_F(MixerTest, GroupTreeRefusesCyclesAndMovesChildrenOnRelease)
{
    StartWavWriter();
    FMOD::ChannelGroup *master = nullptr, *a = nullptr, *b = nullptr, *parent = nullptr;
    system->getMasterChannelGroup(&master);
    system->createChannelGroup("a", &a);
    system->createChannelGroup("b", &b);
    ASSERT_EQ(a->addGroup(b), FMOD_OK);
    // b already hangs under a, so taking a as a child would close a loop; a group cannot hold
    // itself either. The refused calls leave b's parent as it was.
    EXPECT_EQ(b->addGroup(a), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(b->addGroup(b), FMOD_ERR_INVALID_PARAM);
    b->getParentGroup(&parent);
    EXPECT_EQ(parent, a);
    // Releasing a group does not release its children: b moves up to the master.
    ASSERT_EQ(a->release(), FMOD_OK);
    b->getParentGroup(&parent);
    EXPECT_EQ(parent, master);
    // The master belongs to the system and cannot be released through its own handle.
    EXPECT_EQ(master->release(), FMOD_ERR_INVALID_HANDLE);
}

namespace MixerTestsDetail
{
// The system's file callbacks over a slow disk: every read waits a few milliseconds.
FMOD_RESULT SlowOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (!file)
        return FMOD_ERR_FILE_NOTFOUND;
    // Finds the size by seeking to the end, then returns to the start; without going back, the
    // first read would already be at the end of the file.
    std::fseek(file, 0, SEEK_END);
    *size = static_cast<unsigned int>(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    *handle = file;
    return FMOD_OK;
}
FMOD_RESULT SlowClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}
FMOD_RESULT SlowRead(void* handle, void* buffer, unsigned int count, unsigned int* got, void*)
{
    // This wait is what stretches a load over many updates. It runs on whichever thread does the
    // reading, so a load done inside update would show up in that call's time.
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    *got = static_cast<unsigned int>(std::fread(buffer, 1, count, static_cast<FILE*>(handle)));
    // A short read reports the end of the file even when some bytes arrived; got says how many of
    // them are valid.
    return *got < count ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT SlowSeek(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// Updates until the sound has opened (at most ten seconds); its open state then.
FMOD_OPENSTATE WaitUntilOpen(FMOD::System* system, FMOD::Sound* sound)
{
    // Gives up after 10000 passes of about 1 ms and then returns the loading state, so a stuck
    // load fails the caller's comparison instead of hanging the run.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    for (int i = 0; i < 10000 && state == FMOD_OPENSTATE_LOADING; ++i)
    {
        system->update();
        sound->getOpenState(&state, nullptr, nullptr, nullptr);
        if (state == FMOD_OPENSTATE_LOADING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return state;
}
} // namespace MixerTestsDetail

// A ten-minute clip loaded without blocking, over a slow disk, while another sound plays on SDL's
// dummy output: the frame's updates return at once all along, the mixer's clock and the playing
// sound go on, and the clip answers as loading until it is whole.
TEST_F(MixerTest, ALongNonBlockingLoadStallsNeitherTheUpdateNorTheMix)
{
    using namespace MixerTestsDetail;
    const int clipRate = 8000;
    // 8000 * 600 = 4.8 million frames, about 9.6 MB of 16-bit samples, which takes many slow reads
    // to load.
    WriteClip(dir.file("ten-minutes.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(clipRate * 600, clipRate, 300, 0.5),
              clipRate);
    WriteClip(dir.file("sine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, source, 48000);
    // Must come before init, because SDL picks its audio driver when it starts up.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    // These callbacks serve the whole system, so the short sine clip is read through them as well.
    ASSERT_EQ(system->setFileSystem(SlowOpen, SlowClose, SlowRead, SlowSeek, nullptr, nullptr, -1), FMOD_OK);
    ASSERT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Sound* playing = nullptr;
    ASSERT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_LOOP_NORMAL, nullptr, &playing), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, playing, false, &channel), FMOD_OK);

    FMOD::Sound* clip = nullptr;
    ASSERT_EQ(
        system->createSound(dir.file("ten-minutes.wav").c_str(), FMOD_NONBLOCKING | FMOD_CREATESAMPLE, nullptr, &clip),
        FMOD_OK);
    FMOD::Channel* early = nullptr;
    // A sound that is still loading refuses at once with FMOD_ERR_NOTREADY instead of blocking
    // until its data is there.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, clip, false, &early), FMOD_ERR_NOTREADY);
    unsigned int length = 0;
    EXPECT_EQ(clip->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_ERR_NOTREADY);

    // The frame loop, as the player runs it: an update every few milliseconds.
    auto Clock = [this] {
        // Joins the two halves into one 64-bit count, so that later readings compare correctly
        // even across a carry from lo into hi.
        unsigned int hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        return (std::uint64_t(hi) << 32) | lo;
    };
    int loadingUpdates = 0;
    double longestUpdate = 0;
    std::uint64_t firstClock = 0, lastClock = 0;
    unsigned int firstPosition = 0, lastPosition = 0;
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    // A load that never finishes leaves the loop after a minute and fails the state check below.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state == FMOD_OPENSTATE_LOADING && std::chrono::steady_clock::now() < giveUp)
    {
        const auto before = std::chrono::steady_clock::now();
        ASSERT_EQ(system->update(), FMOD_OK);
        // Only the update is timed, not the state query or the sleep, and the worst single call is
        // kept because one long stall is what a player would notice.
        longestUpdate =
            std::max(longestUpdate, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
        clip->getOpenState(&state, nullptr, nullptr, nullptr);
        // Leaves before taking a reading, so every clock and position sampled below belongs to a
        // moment when the clip was still loading.
        if (state != FMOD_OPENSTATE_LOADING)
            break;
        // The first pass fills the first readings and later passes overwrite the last ones, so the
        // comparisons after the loop need at least two passes.
        unsigned int position = 0;
        channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
        (loadingUpdates == 0 ? firstClock : lastClock) = Clock();
        (loadingUpdates == 0 ? firstPosition : lastPosition) = position;
        ++loadingUpdates;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(state, FMOD_OPENSTATE_READY);
    EXPECT_GE(loadingUpdates, 20) << "updates went on while the clip loaded";
    EXPECT_LT(longestUpdate, 0.1) << "no update waited for the load";
    EXPECT_GT(lastClock, firstClock + 4 * 1024) << "the mixer went on mixing";
    // Compared for difference rather than growth: the sound loops over 4096 frames, so its later
    // position can be smaller than its first.
    EXPECT_NE(lastPosition, firstPosition) << "the playing sound went on";
    ASSERT_EQ(clip->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, unsigned(clipRate * 600));
    // The same call that was refused during the load now succeeds.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, clip, false, &early), FMOD_OK);
}

// A non-blocking sound that fails to open ends in the error state; one released while it loads,
// or still loading when the system closes, goes without waiting for its load.
TEST_F(MixerTest, NonBlockingSoundsEndOpenFailedOrReleasedWhileTheyLoad)
{
    using namespace MixerTestsDetail;
    // A minute at 8000 Hz, in place of the fixture's short clip, so that loading takes long enough
    // to be interrupted.
    WriteClip(dir.file("sine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(8000 * 60, 8000, 300, 0.5), 8000);
    std::ofstream(dir.file("bad.wav"), std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt garbage";
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    ASSERT_EQ(system->setFileSystem(SlowOpen, SlowClose, SlowRead, SlowSeek, nullptr, nullptr, -1), FMOD_OK);
    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);

    FMOD::Sound* bad = nullptr;
    ASSERT_EQ(system->createSound(dir.file("bad.wav").c_str(), FMOD_NONBLOCKING, nullptr, &bad), FMOD_OK);
    EXPECT_EQ(WaitUntilOpen(system, bad), FMOD_OPENSTATE_ERROR);
    FMOD::Channel* channel = nullptr;
    // After a failed load, playing reports the format error rather than FMOD_ERR_NOTREADY, so a
    // caller can tell failed from not yet loaded.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, bad, false, &channel), FMOD_ERR_FORMAT);

    // Covers decoded samples, compressed samples and streams in turn, each released straight after
    // createSound returns. The release must come back within half a second.
    for (FMOD_MODE kind : {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
    {
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_NONBLOCKING | kind, nullptr, &sound), FMOD_OK);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(sound->release(), FMOD_OK);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 0.5);
    }
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_NONBLOCKING | FMOD_CREATESTREAM, nullptr, &stream),
              FMOD_OK);
    ASSERT_EQ(WaitUntilOpen(system, stream), FMOD_OPENSTATE_READY);
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, stream, false, &channel), FMOD_OK);
    // This output advances only through mixBlocks, so a position above 0 shows that the opened
    // stream delivered frames.
    EXPECT_EQ(system->mixBlocks(4), FMOD_OK);
    unsigned int position = 0;
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_GT(position, 0u);
    // Left loading on purpose, so that close meets an unfinished load.
    FMOD::Sound* loading = nullptr;
    ASSERT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_NONBLOCKING, nullptr, &loading), FMOD_OK);
    EXPECT_EQ(system->close(), FMOD_OK);
}

namespace MixerTestsDetail
{
// A sound's own file callbacks over bytes in memory, claiming a size of their choosing (as a
// download estimates its total from a length header) and noting the largest read asked for.
struct ClaimedFile
{
    // The real content. claimed is the size reported on opening and may be far larger; position
    // never goes past the end of bytes, which the unsigned subtraction in ClaimedRead depends on.
    std::vector<unsigned char> bytes;
    unsigned int claimed = 0;
    std::size_t position = 0;
    unsigned int largestRead = 0;
};

// Receives the sound's userdata through user and passes the same pointer on as the handle, which
// is how ClaimedRead finds its bytes.
FMOD_RESULT ClaimedOpen(const char*, int, unsigned int* size, void** handle, void** user)
{
    auto* file = static_cast<ClaimedFile*>(*user);
    *size = file->claimed;
    *handle = file;
    return FMOD_OK;
}

// Nothing to free: the test owns the ClaimedFile, which must outlive the sound.
FMOD_RESULT ClaimedClose(void*, void*)
{
    return FMOD_OK;
}

FMOD_RESULT ClaimedRead(void* handle, void* buffer, unsigned int count, unsigned int* got, void*)
{
    auto* file = static_cast<ClaimedFile*>(handle);
    // Notes the size asked for, not the size delivered, since the request shows how large a buffer
    // the caller prepared.
    file->largestRead = std::max(file->largestRead, count);
    // Cut to what is left: with 100 bytes remaining, a request for 4096 copies 100 and reports the
    // end of the file. At the end it copies 0.
    const std::size_t n = std::min<std::size_t>(count, file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    *got = static_cast<unsigned int>(n);
    return n < count ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
} // namespace MixerTestsDetail

TEST_F(MixerTest, ASizeClaimedByFileCallbacksIsReadAsItArrivesNotAllocatedAtOnce)
{
    using namespace MixerTestsDetail;
    StartWavWriter();
    WriteClip(dir.file("sine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, source, 48000);
    ClaimedFile file;
    file.bytes = ReadBytes(dir.file("sine.wav"));
    // About 210 million bytes claimed, against a WAV file of some 8 KB.
    file.claimed = 200u << 20; // within the source limit, far beyond what arrives
    FMOD_CREATESOUNDEXINFO info{};
    // FMOD reads the structure's size from this field, so it must be set before the call.
    info.cbsize = sizeof(info);
    // The callback fields are plain void pointers, hence the casts. No seek callback is given, so
    // the source can only be read forwards.
    info.useropen = reinterpret_cast<void*>(&ClaimedOpen);
    info.userclose = reinterpret_cast<void*>(&ClaimedClose);
    info.userread = reinterpret_cast<void*>(&ClaimedRead);
    info.userdata = &file;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("download", FMOD_CREATESTREAM, &info, &sound), FMOD_OK);
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    // The length follows from the samples that arrived, not from the claimed size.
    EXPECT_EQ(length, source.size());
    EXPECT_LE(file.largestRead, 1u << 20) << "the claimed size was asked for in one read";
    // Released here because file is a local variable: by the time TearDown ran, the callbacks
    // would point to a destroyed object.
    sound->release();
}

TEST_F(MixerTest, ChannelPoolRunsOutAndFaultsAreInjectedByCallName)
{
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    // A pool of two channels. Nothing is mixed in this test, so the two voices below never end,
    // and the third call finds no free channel.
    ASSERT_EQ(system->init(2, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    WriteClip(dir.file("sine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, source, 48000);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(dir.file("sine.wav").c_str(), FMOD_DEFAULT, nullptr, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_ERR_CHANNEL_ALLOC);

    // With a count of 1 the fault hits one call and is then used up, so the second call succeeds.
    FMOD::Testing::InjectFault("System::getDSPClock", FMOD_ERR_INTERNAL, 1);
    unsigned int hi = 0, lo = 0;
    EXPECT_EQ(system->getDSPClock(&hi, &lo), FMOD_ERR_INTERNAL);
    EXPECT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    // Without a count the fault stays until it is cleared. The pool is still full, yet the
    // injected error comes back rather than FMOD_ERR_CHANNEL_ALLOC, so the fault is checked first.
    FMOD::Testing::InjectFault("System::playSound", FMOD_ERR_NOTREADY);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_ERR_NOTREADY);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_ERR_NOTREADY);

    EXPECT_STREQ(FMOD_ErrorString(FMOD_ERR_OUTPUT_INIT), "Error initializing output device.");
    // A code without a text of its own, negative ones included, gets a fixed string rather than
    // null.
    EXPECT_STREQ(FMOD_ErrorString(96), "Unknown error.");
    EXPECT_STREQ(FMOD_ErrorString(-1), "Unknown error.");
}

TEST_F(MixerTest, WithoutASoundDeviceSDLsDummyDriverKeepsTheClockGoing)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    char name[64] = {};
    system->getOutputDriverName(name, sizeof(name));
    EXPECT_STREQ(name, "dummy");
    {
        // The device is open by now, so messages may arrive from another thread while the log is
        // searched; the lock is dropped again before the wait below.
        std::lock_guard<std::mutex> lock(g_LogMutex);
        bool named = false;
        for (const std::string& line : g_Log)
            named |= line.find("\"dummy\"") != std::string::npos;
        EXPECT_TRUE(named);
    }
    // Progress, not timing: wait (bounded) until the driver has pulled some frames.
    unsigned int hi = 0, lo = 0;
    // At most 500 waits of 10 ms, about five seconds, ending as soon as the clock moves.
    for (int i = 0; i < 500 && lo == 0 && hi == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        system->getDSPClock(&hi, &lo);
    }
    // The low half alone is enough, since the high half stays 0 until 2^32 frames have been mixed.
    EXPECT_GT(lo, 0u);
}

// ---- decoding --------------------------------------------------------------------------------------

double BestCorrelation(const std::vector<float>& a, const std::vector<float>& b, int maxLag)
{
    // Slides b against a and keeps the best normalised correlation, so a delay added by a codec
    // does not matter, nor does a change of level: b = 0.5 * a still scores 1. Only lags where b
    // runs late are tried. The result stays -1 when nothing could be compared.
    double best = -1;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double ab = 0, aa = 0, bb = 0;
        // The overlap shrinks with the lag: two clips of 48000 at lag 100 compare 47900 samples.
        // Once the lag reaches b's length it is 0, which also keeps the unsigned subtraction from
        // wrapping.
        std::size_t n = std::min(a.size(), b.size() > static_cast<std::size_t>(lag) ? b.size() - lag : 0);
        for (std::size_t i = 0; i < n; ++i)
        {
            ab += a[i] * b[i + lag];
            aa += a[i] * a[i];
            bb += b[i + lag] * b[i + lag];
        }
        // Skips an empty or silent overlap, which would divide by zero.
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

// Encodes one second of a tone in each format and decodes it again. Lossless formats must return
// identical samples; lossy ones are judged by correlation.
TEST(Decoding, EveryFormatDecodesToTheClip)
{
    TempDir dir;
    const int rate = 48000;
    std::vector<short> clip = Sine(rate, rate, 440, 0.5);
    // The clip as floats. A 16-bit value divided by 32768 is exact in a float, so the lossless
    // cases can be compared for equality.
    std::vector<float> reference(clip.size());
    for (std::size_t i = 0; i < clip.size(); ++i)
        reference[i] = clip[i] / 32768.0f;
    struct Case
    {
        const char* file;
        int format;
        FMOD_SOUND_TYPE type;
        bool exact;
    };
    const Case cases[] = {
        {"clip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, FMOD_SOUND_TYPE_WAV, true},
        {"clip.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, FMOD_SOUND_TYPE_FLAC, true},
        {"clip.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, FMOD_SOUND_TYPE_OGGVORBIS, false},
        {"clip.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, FMOD_SOUND_TYPE_OPUS, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteClip(dir.file(c.file), c.format, clip, rate);
        std::vector<unsigned char> bytes = ReadBytes(dir.file(c.file));
        FMOD::DecodedPCM pcm;
        // The type is passed as unknown, so the decoder has to recognise each format from its
        // bytes.
        ASSERT_EQ(FMOD::DecodeMemory(bytes.data(), bytes.size(), FMOD_SOUND_TYPE_UNKNOWN, pcm), FMOD_OK);
        EXPECT_EQ(pcm.type, c.type);
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.sampleRate, rate);
        if (c.exact)
            EXPECT_EQ(pcm.samples, reference);
        else
            EXPECT_GT(BestCorrelation(reference, pcm.samples, 2000), 0.99);
    }

    // MP3 comes from the ffmpeg command, made from the WAV.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    std::string command = "ffmpeg -loglevel error -y -i " + dir.file("clip.wav") + " -codec:a libmp3lame -b:a 192k " +
                          dir.file("clip.mp3");
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<unsigned char> bytes = ReadBytes(dir.file("clip.mp3"));
    FMOD::DecodedPCM pcm;
    ASSERT_EQ(FMOD::DecodeMemory(bytes.data(), bytes.size(), FMOD_SOUND_TYPE_UNKNOWN, pcm), FMOD_OK);
    EXPECT_EQ(pcm.type, FMOD_SOUND_TYPE_MPEG);
    EXPECT_EQ(pcm.sampleRate, rate);
    // Allows a wider range of lags than the other lossy formats, as MP3 encoding puts extra
    // samples before the clip.
    EXPECT_GT(BestCorrelation(reference, pcm.samples, 3000), 0.99);
}

// Every damaged input must give the same format error and leave no samples behind. Most are made
// by altering a few bytes of a valid WAV.
TEST(Decoding, DamagedOrOversizedInputFailsClearly)
{
    TempDir dir;
    WriteClip(dir.file("clip.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(4800, 48000, 440, 0.5), 48000);
    const std::vector<unsigned char> wav = ReadBytes(dir.file("clip.wav"));
    std::vector<unsigned char> manyChannels = wav;
    manyChannels[22] = 200; // the format chunk's channel count
    std::vector<unsigned char> fastRate = wav;
    // The rate is stored with its lowest byte first, so these four bytes read as 0x00100000.
    fastRate[24] = 0x00, fastRate[25] = 0x00, fastRate[26] = 0x10, fastRate[27] = 0x00; // 1048576 Hz
    // Thirty bytes end inside the format chunk, before any sample data.
    const std::vector<unsigned char> truncated(wav.begin(), wav.begin() + 30);
    const std::vector<unsigned char> noise = {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<unsigned char> mp3Noise = {0xFF, 0xFB, 0x00, 0x00, 0x12, 0x34};
    struct Case
    {
        const char* name;
        const std::vector<unsigned char>* bytes;
        FMOD_SOUND_TYPE hint;
    };
    const std::vector<unsigned char> empty;
    // The cases keep pointers to the vectors above, which must stay alive through the loop. In the
    // last case the bytes are a valid WAV and the hint alone causes the refusal.
    const Case cases[] = {
        {"too many channels", &manyChannels, FMOD_SOUND_TYPE_UNKNOWN},
        {"rate above the cap", &fastRate, FMOD_SOUND_TYPE_UNKNOWN},
        {"truncated header", &truncated, FMOD_SOUND_TYPE_UNKNOWN},
        {"ogg noise", &noise, FMOD_SOUND_TYPE_UNKNOWN},
        {"mp3 noise", &mp3Noise, FMOD_SOUND_TYPE_UNKNOWN},
        {"empty", &empty, FMOD_SOUND_TYPE_UNKNOWN},
        {"bank hint", &wav, FMOD_SOUND_TYPE_FSB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FMOD::DecodedPCM pcm;
        EXPECT_EQ(FMOD::DecodeMemory(c.bytes->data(), c.bytes->size(), c.hint, pcm), FMOD_ERR_FORMAT);
        EXPECT_TRUE(pcm.samples.empty());
    }

    // The decoded length is capped as it grows.
    FMOD::DecodeLimits saved = FMOD::GetDecodeLimits();
    FMOD::DecodeLimits small = saved;
    // The clip decodes to 4800 samples, so a cap of 1000 is reached partway through and the call
    // fails as a format error.
    small.maxSamples = 1000;
    FMOD::SetDecodeLimits(small);
    FMOD::DecodedPCM pcm;
    EXPECT_EQ(FMOD::DecodeMemory(wav.data(), wav.size(), FMOD_SOUND_TYPE_UNKNOWN, pcm), FMOD_ERR_FORMAT);
    FMOD::SetDecodeLimits(saved);
    // The same bytes and the same pcm object succeed once the limits are back, so the failed
    // attempt leaves nothing behind. The clip is mono, so frames equal samples.
    EXPECT_EQ(FMOD::DecodeMemory(wav.data(), wav.size(), FMOD_SOUND_TYPE_UNKNOWN, pcm), FMOD_OK);
    EXPECT_EQ(pcm.frames(), 4800u);
}
}

namespace
{
// Seeds named "refused-..." are damaged files the decoder must refuse.
TEST(Decoding, FuzzSeedsDecode)
{
    int replayed = 0;
    // The directory comes from a macro set by the build, and the iteration order is unspecified,
    // so each seed is checked on its own.
    for (const auto& entry : std::filesystem::directory_iterator(ORVEX_FMOD_SEEDS))
    {
        SCOPED_TRACE(entry.path().string());
        std::vector<unsigned char> bytes = ReadBytes(entry.path().string());
        FMOD::DecodedPCM pcm;
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        if (entry.path().filename().string().rfind("refused-", 0) == 0)
        {
            EXPECT_EQ(FMOD::DecodeMemory(bytes.data(), bytes.size(), FMOD_SOUND_TYPE_UNKNOWN, pcm), FMOD_ERR_FORMAT);
            ++replayed;
            continue;
        }
        EXPECT_EQ(FMOD::DecodeMemory(bytes.data(), bytes.size(), FMOD_SOUND_TYPE_UNKNOWN, pcm), FMOD_OK);
        // A success without any audio counts as a failure too.
        EXPECT_GT(pcm.frames(), 0u);
        ++replayed;
    }
    // An exact count, so an empty directory cannot pass by running no checks. Adding or removing a
    // seed means changing this number.
    EXPECT_EQ(replayed, 6);
}
}

// Streams and compressed samples: decoded as they play, on the stream thread, into a small ring.
#include "Platform/FMOD/Testing/MixerTestSupport.h"
#include "Platform/FMOD/fmod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
using namespace MixerTestSupport;

void DropLog(int, const char*) {}

// A stepped system without output at `rate`, mixing blocks of 1024 frames.
FMOD::System* SteppedSystem(int rate)
{
    FMOD::System* system = nullptr;
    EXPECT_EQ(FMOD::System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    // Float output lets the tests compare mixes without rounding to integers first.
    system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    system->setDSPBufferSize(1024, 4);
    EXPECT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    return system;
}

struct Played
{
    // Interleaved stereo samples, two for each mixed frame.
    std::vector<float> mix;
    bool ended = false;
    unsigned int position = 0;
};

// Plays the file opened as `kind` (a sample, a compressed sample or a stream) for `blocks` blocks;
// `start` sets the channel up before it sounds and `midway` acts on it after `blocks` / 2 blocks.
using ChannelAction = std::function<void(FMOD::Channel*, FMOD::Sound*)>;
// The system, sound and channel live only for this call; what a case needs is copied into Played
// before they are released. If the sound cannot be created, an empty result comes back and the
// caller's size check fails.
Played Play(const std::string& file, FMOD_MODE kind, FMOD_MODE loop, int rate, unsigned int blocks,
            const ChannelAction& start, const ChannelAction& midway)
{
    Played played;
    FMOD::System* system = SteppedSystem(rate);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(file.c_str(), FMOD_2D | kind | loop, nullptr, &sound), FMOD_OK);
    if (!sound)
    {
        system->release();
        return played;
    }
    FMOD::Channel* channel = nullptr;
    // The channel begins paused, so the start action takes effect before the first frame is mixed.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    if (start)
        start(channel, sound);
    channel->setPaused(false);
    {
        Capture capture(system);
        // An odd count puts the extra block after the midway action: 25 blocks are mixed as 12 and
        // 13.
        system->mixBlocks(blocks / 2);
        if (midway)
            midway(channel, sound);
        system->mixBlocks(blocks - blocks / 2);
        played.mix = capture.samples;
    }
    bool playing = false;
    // The state and position are read while the sound still exists, since releasing it takes the
    // channel's sound away.
    channel->isPlaying(&playing);
    played.ended = !playing;
    channel->getPosition(&played.position, FMOD_TIMEUNIT_PCM);
    sound->release();
    system->release();
    return played;
}

class StreamTest : public ::testing::Test
{
protected:
    void SetUp() override { FMOD::SetLogCallback(DropLog); }
    void TearDown() override { FMOD::SetLogCallback(nullptr); }
    TempDir dir;
};

// Where a sample and a stream both exist, they play the same frames: whole, looped over the end or
// between loop points, resampled, and after a seek.
TEST_F(StreamTest, StreamsAndCompressedSamplesPlayTheFramesOfTheWholeDecode)
{
    const int rate = 48000;
    // The ogg clip has 72000 frames. Eighty blocks of 1024 are 81920 frames and run past its end;
    // 150 blocks are 153600, two whole passes and 9600 frames more.
    WriteClip(dir.file("stereo.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, Tones(rate * 3 / 2, rate, 2, 0.5), rate, 2);
    WriteClip(dir.file("mono.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, Tones(44100, 44100, 1, 0.5), 44100);
    WriteClip(dir.file("mono.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tones(rate, rate, 1, 0.5), rate);
    WriteClip(dir.file("stereo.opus"), SF_FORMAT_OGG | SF_FORMAT_OPUS, Tones(rate, rate, 2, 0.5), rate, 2);
    struct Case
    {
        const char* name;
        const char* file;
        FMOD_MODE loop;
        unsigned int blocks;
        ChannelAction start, midway;
        // Whether the channel should have stopped by the last block. It is checked on the sample,
        // and the other kinds are then compared with the sample.
        bool ends;
    };
    // The block counts decide which cases end. The flac at 61000 Hz needs about 37770 output
    // frames for its 48000, and 40 blocks give 40960. The sought ogg reaches 60720, goes back to
    // 5000 and stops at 35720, short of its end. The ogg that stops looping is 4800 frames into
    // its second pass at the change, and the remaining 75 blocks carry it past the end.
    const Case cases[] = {
        {"ogg, played out", "stereo.ogg", FMOD_LOOP_OFF, 80, nullptr, nullptr, true},
        {"ogg, looped over its end", "stereo.ogg", FMOD_LOOP_NORMAL, 150, nullptr, nullptr, false},
        {"opus, played out", "stereo.opus", FMOD_LOOP_OFF, 60, nullptr, nullptr, true},
        {"wav at 44.1 kHz, resampled and looped", "mono.wav", FMOD_LOOP_NORMAL, 150, nullptr, nullptr, false},
        {"flac between loop points", "mono.flac", FMOD_LOOP_NORMAL, 60,
         [](FMOD::Channel*, FMOD::Sound* sound) {
             // The end point is inclusive, so each pass is 2001 frames. The first pass runs from
             // frame 0 to 3000, and the 60 blocks then go round the loop 29 more times and into
             // another.
             sound->setLoopPoints(1000, FMOD_TIMEUNIT_PCM, 3000, FMOD_TIMEUNIT_PCM);
         },
         nullptr, false},
        {"flac at a higher pitch", "mono.flac", FMOD_LOOP_OFF, 40,
         [](FMOD::Channel* channel, FMOD::Sound*) { channel->setFrequency(61000.0f); }, nullptr, true},
        {"ogg sought before and during play", "stereo.ogg", FMOD_LOOP_OFF, 60,
         [](FMOD::Channel* channel, FMOD::Sound*) { channel->setPosition(30000, FMOD_TIMEUNIT_PCM); },
         [](FMOD::Channel* channel, FMOD::Sound*) { channel->setPosition(5000, FMOD_TIMEUNIT_PCM); }, false},
        {"ogg looped, then not", "stereo.ogg", FMOD_LOOP_NORMAL, 150, nullptr,
         [](FMOD::Channel* channel, FMOD::Sound*) { channel->setMode(FMOD_LOOP_OFF); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The sample, decoded whole, is the reference for the two kinds that decode as they play.
        const Played sample = Play(dir.file(c.file), FMOD_CREATESAMPLE, c.loop, rate, c.blocks, c.start, c.midway);
        ASSERT_EQ(sample.mix.size(), std::size_t(c.blocks) * 1024 * 2);
        EXPECT_EQ(sample.ended, c.ends);
        // Two silent mixes would also be equal, so the reference must be audible for the
        // comparison below to mean anything.
        EXPECT_GT(*std::max_element(sample.mix.begin(), sample.mix.end()), 0.2f);
        for (FMOD_MODE kind : {FMOD_CREATESTREAM, FMOD_CREATECOMPRESSEDSAMPLE})
        {
            SCOPED_TRACE(kind == FMOD_CREATESTREAM ? "stream" : "compressed sample");
            const Played other = Play(dir.file(c.file), kind, c.loop, rate, c.blocks, c.start, c.midway);
            EXPECT_EQ(other.ended, sample.ended);
            EXPECT_EQ(other.position, sample.position);
            ASSERT_EQ(other.mix.size(), sample.mix.size());
            std::size_t differing = 0;
            // The samples must match exactly, with no tolerance. Differences are counted so that a
            // failure gives one number instead of a message for each sample.
            for (std::size_t i = 0; i < sample.mix.size(); ++i)
                differing += other.mix[i] != sample.mix[i];
            EXPECT_EQ(differing, 0u);
        }
    }
}

// A generated hour of Ogg Vorbis streams to its end holding a few megabytes, while the same file
// is beyond what a sample may decode; on SDL's dummy output it plays its last moments in real time.
TEST_F(StreamTest, AnHourLongStreamPlaysToItsEndInBoundedMemory)
{
    const int rate = 8000;
    const int seconds = 60 * 60;
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* sf = sf_open(dir.file("hour.ogg").c_str(), SFM_WRITE, &info);
        ASSERT_NE(sf, nullptr);
        // Zero is the lowest of the encoder's quality settings and keeps the hour's file small.
        double quality = 0.0;
        sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
        // The hour is made and written one second at a time, so the test itself never holds the
        // decoded sound.
        std::vector<float> second(rate);
        for (int s = 0; s < seconds; ++s)
        {
            // The pitch steps from 200 to 495 Hz over each minute. Each is a whole number of
            // cycles a second, so the seconds join without a jump.
            for (int i = 0; i < rate; ++i)
                second[static_cast<std::size_t>(i)] =
                    0.3f * static_cast<float>(std::sin(2 * M_PI * (200.0 + (s % 60) * 5.0) * i / rate));
            sf_writef_float(sf, second.data(), rate);
        }
        sf_close(sf);
    }
    const std::string hour = dir.file("hour.ogg");
    const std::size_t fileBytes = std::filesystem::file_size(hour);
    // An hour at this rate is 28800000 frames.
    const std::uint64_t frames = std::uint64_t(seconds) * rate;

    // A sample of it is beyond the decode cap, and refused before it decodes.
    const FMOD::DecodeLimits saved = FMOD::GetDecodeLimits();
    FMOD::DecodeLimits limits = saved;
    // The cap is 16777216 samples, below the hour's 28800000. It applies to the whole process, so
    // the old limits are put back at the end of the memory part.
    limits.maxSamples = 16u << 20;
    FMOD::SetDecodeLimits(limits);
    FMOD::System* system = SteppedSystem(rate);
    FMOD::Sound* sample = nullptr;
    EXPECT_EQ(system->createSound(hour.c_str(), FMOD_CREATESAMPLE, nullptr, &sample), FMOD_ERR_FORMAT);

    // Measured after the system exists and the sample was refused, so the difference counts the
    // stream and its playing.
    const std::size_t before = HeapInUse();
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(system->createStream(hour.c_str(), FMOD_LOOP_OFF | FMOD_2D, nullptr, &stream), FMOD_OK);
    unsigned int length = 0;
    stream->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, frames);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, stream, false, &channel), FMOD_OK);
    std::size_t peak = 0;
    bool playing = true;
    unsigned int batches = 0;
    // The bound of 2000 batches is 32768000 frames, more than the hour needs, so it only stops a
    // stream that never ends.
    while (playing && batches < 2000)
    {
        system->mixBlocks(16);
        // The peak is taken after each batch, because a reading at the end would miss memory held
        // for a while and freed.
        peak = std::max(peak, HeapInUse());
        channel->isPlaying(&playing);
        ++batches;
    }
    EXPECT_FALSE(playing) << "the stream played to its end";
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    // The clock comes as two 32-bit halves. Play is checked after each batch of 16 blocks, so the
    // clock may pass the end by at most 16384 frames.
    EXPECT_GE((std::uint64_t(hi) << 32) | lo, frames);
    EXPECT_LE((std::uint64_t(hi) << 32) | lo, frames + 16 * 1024);
    // The sizes are unsigned, so a peak below the starting level counts as 0 instead of wrapping.
    const std::size_t held = peak > before ? peak - before : 0;
    // The limit is 4 MiB; the decoded hour would take 115200000 bytes as floats.
    EXPECT_LT(held, std::size_t(4) << 20) << "held at most a few megabytes while it played";
    EXPECT_LT(held, fileBytes * 2) << "less than twice the compressed file, not its decoded frames";
    stream->release();
    system->release();
    FMOD::SetDecodeLimits(saved);

    // Real time, SDL's dummy driver: its last half second plays and it ends.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_SDL);
    ASSERT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    ASSERT_EQ(system->createStream(hour.c_str(), FMOD_LOOP_OFF | FMOD_2D, nullptr, &stream), FMOD_OK);
    // The channel starts paused so that the seek comes before any sound and the hour is not begun
    // from frame 0.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, stream, true, &channel), FMOD_OK);
    // This leaves 4000 frames, half a second, to play from frame 28796000.
    ASSERT_EQ(channel->setPosition(static_cast<unsigned int>(frames - rate / 2), FMOD_TIMEUNIT_PCM), FMOD_OK);
    channel->setPaused(false);
    playing = true;
    // At 10 ms a turn the loop gives up after about 15 seconds, far more than the half second
    // needs, so a slow machine does not fail the test.
    for (int i = 0; i < 1500 && playing; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        system->update();
        channel->isPlaying(&playing);
    }
    EXPECT_FALSE(playing) << "the last half second played out within 15 s";
    stream->release();
    system->release();
}

// A compressed sample keeps its data as stored: two voices of it play at once, each decoding as it
// goes, and the sound holds about its file's bytes rather than its decoded frames.
TEST_F(StreamTest, ACompressedSampleHoldsItsDataNotItsFrames)
{
    const int rate = 48000;
    WriteClip(dir.file("long.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, Tones(rate * 20, rate, 2, 0.5), rate, 2);
    const std::size_t fileBytes = std::filesystem::file_size(dir.file("long.ogg"));
    // Twenty seconds of stereo floats are 7680000 bytes.
    const std::size_t decodedBytes = std::size_t(rate) * 20 * 2 * sizeof(float);
    FMOD::System* system = SteppedSystem(rate);
    const std::size_t before = HeapInUse();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(dir.file("long.ogg").c_str(), FMOD_CREATECOMPRESSEDSAMPLE | FMOD_2D, nullptr, &sound),
              FMOD_OK);
    const std::size_t held = HeapInUse() - std::min(HeapInUse(), before);
    // The allowance of 1 MiB is for what the sound needs beside its stored data.
    EXPECT_LT(held, fileBytes + (std::size_t(1) << 20));
    // A second bound that does not depend on the file's size: under a tenth of the decoded size,
    // or 768000 bytes.
    EXPECT_LT(held * 10, decodedBytes);
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, unsigned(rate * 20));

    FMOD::Channel* first = nullptr;
    FMOD::Channel* second = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &first), FMOD_OK);
    // The second voice is held until it has been moved to its tenth second, so both voices begin
    // with the same mixed block.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &second), FMOD_OK);
    second->setPosition(rate * 10, FMOD_TIMEUNIT_PCM);
    second->setPaused(false);
    system->mixBlocks(20);
    unsigned int a = 0, b = 0;
    first->getPosition(&a, FMOD_TIMEUNIT_PCM);
    second->getPosition(&b, FMOD_TIMEUNIT_PCM);
    // Each voice advances by the same 20480 frames from its own start, ending at 20480 and 500480.
    // A decoder shared between them could not give both.
    EXPECT_EQ(a, 20u * 1024);
    EXPECT_EQ(b, unsigned(rate * 10) + 20u * 1024);
    sound->release();
    system->release();
}

// ---- generated streams ---------------------------------------------------------------------------

struct Generator
{
    // The callbacks run on the stream thread while the test reads these fields, so each access
    // takes this lock.
    std::mutex mutex;
    std::set<std::thread::id> readers;
    std::vector<unsigned int> blockBytes;
    std::vector<unsigned int> positions;
    // Never set back, not even by a loop or a seek, so the values go on across both.
    std::uint64_t written = 0;
};
// The callbacks reach the record through this pointer. It must be set before the sound is created
// and stay set until the system is released.
Generator* g_Generator = nullptr;

// Writes the running count of samples written, so that what plays says where it came from.
FMOD_RESULT GeneratorRead(FMOD::Sound*, void* data, unsigned int bytes)
{
    std::lock_guard<std::mutex> lock(g_Generator->mutex);
    g_Generator->readers.insert(std::this_thread::get_id());
    g_Generator->blockBytes.push_back(bytes);
    auto* out = static_cast<float*>(data);
    // The request is in bytes and the data is mono float, so four bytes make one frame. The values
    // repeat after 1000 samples: the sample numbered 1250 is written as 0.25.
    for (unsigned int i = 0; i < bytes / 4; ++i)
        out[i] = static_cast<float>(g_Generator->written++ % 1000) / 1000.0f;
    return FMOD_OK;
}

FMOD_RESULT GeneratorSetPosition(FMOD::Sound*, int, unsigned int position, FMOD_TIMEUNIT unit)
{
    std::lock_guard<std::mutex> lock(g_Generator->mutex);
    EXPECT_EQ(unit, FMOD_TIMEUNIT_PCM);
    g_Generator->positions.push_back(position);
    return FMOD_OK;
}

// A generated stream is read as it plays, in blocks of the reader's array, on the stream thread; a
// loop and a seek each tell the generator where it goes on.
TEST_F(StreamTest, AGeneratedStreamIsReadAsItPlaysAndToldOfLoopsAndSeeks)
{
    // The record lives on the test's stack, so the sound and the system are released before the
    // test returns.
    Generator generator;
    g_Generator = &generator;
    const int rate = 48000;
    FMOD::System* system = SteppedSystem(rate);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = rate;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    // The length is given in bytes, 40000 for mono floats.
    info.length = 10000 * 4; // 10000 frames
    info.pcmreadcallback = reinterpret_cast<void*>(&GeneratorRead);
    info.pcmsetposcallback = reinterpret_cast<void*>(&GeneratorSetPosition);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(
        system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound),
        FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    system->mixBlocks(25); // 25600 frames: two loops and a half
    unsigned int position = 0;
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    // After two passes of 10000 the position is 5600 within the third: it is counted in the sound,
    // not from the start of play.
    EXPECT_EQ(position, 25600u - 20000u);
    {
        std::lock_guard<std::mutex> lock(generator.mutex);
        // The mix is driven from the test's thread, so finding that thread among the readers would
        // mean the mixer called the generator itself.
        EXPECT_EQ(generator.readers.count(std::this_thread::get_id()), 0u) << "read on the stream thread";
        ASSERT_GE(generator.blockBytes.size(), 3u);
        // Two full blocks reach frame 8192, and the third is cut to 1808 frames, or 7232 bytes, so
        // that it ends with the loop.
        EXPECT_EQ(generator.blockBytes[0], 4096u * 4);
        EXPECT_EQ(generator.blockBytes[1], 4096u * 4);
        EXPECT_EQ(generator.blockBytes[2], (10000u - 8192u) * 4) << "the rest of the loop";
        ASSERT_GE(generator.positions.size(), 2u);
        // Both returns to the loop start are reported as position 0.
        EXPECT_EQ(generator.positions[0], 0u);
        EXPECT_EQ(generator.positions[1], 0u);
    }
    {
        std::lock_guard<std::mutex> lock(generator.mutex);
        // Earlier loop positions are cleared so that the check after the seek looks at new calls.
        // The lock is let go before mixing, because the generator needs it to answer.
        generator.positions.clear();
    }
    ASSERT_EQ(channel->setPosition(7000, FMOD_TIMEUNIT_PCM), FMOD_OK);
    system->mixBlocks(1);
    {
        std::lock_guard<std::mutex> lock(generator.mutex);
        // The position is searched for rather than expected first, since the stream thread reads
        // ahead and may report a loop between the clearing and the seek.
        EXPECT_NE(std::find(generator.positions.begin(), generator.positions.end(), 7000u), generator.positions.end());
    }
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    // One block after the seek the position is 8024, so no frames read ahead for the old place
    // were played.
    EXPECT_EQ(position, 7000u + 1024u);
    sound->release();
    system->release();
    // Cleared last, after the release, because until then the stream thread might still call the
    // generator.
    g_Generator = nullptr;
}
} // namespace

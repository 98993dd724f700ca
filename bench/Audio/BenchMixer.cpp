// Ten seconds of 48 kHz audio mixed in blocks of 1024 frames from 64 looping 3D channels, beside
// a plain loop that mixes the same decoded buffers with the same per-channel gains.
#include "Platform/FMOD/fmod.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Integer division makes this 10 * 48000 / 1024 = 468 whole blocks, so one iteration mixes 479,232
// frames, just under ten seconds.
constexpr int kRate = 48000;
constexpr int kChannels = 64;
constexpr unsigned int kBlock = 1024;
constexpr unsigned int kBlocks = 10 * kRate / kBlock;

// Low byte first, as WAV stores its numbers, whatever the byte order of the host.
void Put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Stops at the terminator without writing it, so a tag adds exactly its visible characters,
// trailing space included.
void PutTag(std::vector<unsigned char>& out, const char* tag)
{
    for (; *tag; ++tag)
        out.push_back(static_cast<unsigned char>(*tag));
}

// A mono 16-bit WAV of one second of a tone.
std::vector<unsigned char> ToneWav(double hz)
{
    std::vector<unsigned char> wav;
    wav.reserve(44 + kRate * 2);
    const std::uint32_t bytes = kRate * 2;
    PutTag(wav, "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 36 remaining header bytes plus
    // 96,000 of samples.
    Put32(wav, 36 + bytes);
    PutTag(wav, "WAVEfmt ");
    Put32(wav, 16);
    // Two 16-bit fields packed into one little-endian word: format 1 (PCM) in the low half, one
    // channel in the high half.
    Put32(wav, 1 | (1u << 16));
    Put32(wav, kRate);
    Put32(wav, kRate * 2);
    // Packed the same way: 2 bytes per frame, then 16 bits per sample.
    Put32(wav, 2 | (16u << 16));
    PutTag(wav, "data");
    Put32(wav, bytes);
    for (int i = 0; i < kRate; ++i)
    {
        // A whole-number frequency completes whole cycles in the one second, so the buffer loops
        // without a click.
        auto s = static_cast<std::int16_t>(std::lrint(8000.0 * std::sin(2 * M_PI * hz * i / kRate)));
        wav.push_back(static_cast<unsigned char>(s));
        wav.push_back(static_cast<unsigned char>(static_cast<std::uint16_t>(s) >> 8));
    }
    return wav;
}

void BM_MixerChannels3D(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // Output without a device or real-time pacing, so the time measured is mixing and not waiting.
    // This and the format, buffer and channel settings have to come before init.
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareChannels(kChannels);
    system->init(kChannels, FMOD_INIT_NORMAL, nullptr);
    std::vector<std::vector<unsigned char>> sources;
    for (int c = 0; c < kChannels; ++c)
    {
        // When the outer vector grows it moves the inner ones, which keep their heap buffers, so
        // data pointers taken earlier stay valid.
        sources.push_back(ToneWav(220.0 + 10.0 * c));
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(sources.back().size());
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(sources.back().data()),
                            FMOD_OPENMEMORY | FMOD_3D | FMOD_LOOP_NORMAL, &info, &sound);
        FMOD::Channel* channel = nullptr;
        // Started paused so that position, distances and volume are in place before the channel is
        // first mixed.
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        // An 8 by 8 grid: channel 10 lands at x = -2, z = 2. Distances from the origin run from 1
        // to about 8.9, inside the 1 to 50 range set below.
        FMOD_VECTOR pos{static_cast<float>(c % 8) - 4.0F, 0.0F, static_cast<float>(c / 8) + 1.0F};
        channel->set3DAttributes(&pos, nullptr);
        channel->set3DMinMaxDistance(1.0F, 50.0F);
        channel->setVolume(0.5F);
        channel->setPaused(false);
    }
    for (auto _ : state)
        system->mixBlocks(kBlocks);
    system->release();
}

void BM_PlainMixLoop(benchmark::State& state)
{
    std::vector<FMOD::DecodedPCM> buffers(kChannels);
    std::vector<float> left(kChannels), right(kChannels);
    for (int c = 0; c < kChannels; ++c)
    {
        std::vector<unsigned char> wav = ToneWav(220.0 + 10.0 * c);
        FMOD::DecodeMemory(wav.data(), wav.size(), FMOD_SOUND_TYPE_UNKNOWN, buffers[static_cast<std::size_t>(c)]);
        // Gains are fixed before timing, so the loop below does no 3D work.
        left[static_cast<std::size_t>(c)] = 0.3F;
        right[static_cast<std::size_t>(c)] = 0.2F;
    }
    std::vector<float> out(kBlock * 2);
    // Kept across blocks and iterations, so playback goes on where the last block stopped.
    std::vector<std::size_t> position(kChannels, 0);
    for (auto _ : state)
    {
        for (unsigned int block = 0; block < kBlocks; ++block)
        {
            std::fill(out.begin(), out.end(), 0.0F);
            for (int c = 0; c < kChannels; ++c)
            {
                const auto ci = static_cast<std::size_t>(c);
                const std::vector<float>& src = buffers[ci].samples;
                for (unsigned int i = 0; i < kBlock; ++i)
                {
                    const float s = src[position[ci]];
                    out[2 * i] += s * left[ci];
                    out[2 * i + 1] += s * right[ci];
                    // Tested per sample because the wrap falls inside a block: 48,000 samples are
                    // 46 blocks and 896 samples. Comparing with the sample count relies on the
                    // source being mono.
                    if (++position[ci] == src.size())
                        position[ci] = 0;
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}

BENCHMARK(BM_MixerChannels3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMixLoop)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // These are the registered benchmark names, so renaming either function means changing them
    // here too.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_MixerChannels3D", "BM_PlainMixLoop", 1.5}});
}

#pragma once
// Test support for the mixer layer: clips written at test time, a capture of what the master group
// mixes, and the heap the process holds.

#include "Platform/FMOD/fmod.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#if defined(ORVEX_SANITIZER_BUILD) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define ORVEX_MIXER_TEST_SANITIZER_HEAP 1
#else
#include <malloc.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace MixerTestSupport
{
struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        char pattern[] = "/tmp/orvex_fmod_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// A tone per channel (440 Hz, then 660, 880, ...), interleaved.
inline std::vector<short> Tones(int frames, int rate, int channels, double amplitude)
{
    std::vector<short> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * channels + c] = static_cast<short>(
                std::lrint(amplitude * 32767.0 * std::sin(2 * M_PI * (440.0 + 220.0 * c) * i / rate)));
    return out;
}

// Writes interleaved 16-bit samples in a format libsndfile writes (SF_FORMAT_*).
inline void WriteClip(const std::string& path, int format, const std::vector<short>& samples, int rate,
                      int channels = 1)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    ASSERT_EQ(sf_writef_short(sf, samples.data(), frames), frames);
    sf_close(sf);
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The heap bytes the process holds now (the sanitizer's count under a sanitizer).
inline std::size_t HeapInUse()
{
#if defined(ORVEX_MIXER_TEST_SANITIZER_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Every block the master group mixes, kept as floats: a unit added to the master group.
class Capture
{
public:
    explicit Capture(FMOD::System* system)
    {
        FMOD_DSP_DESCRIPTION description{};
        std::strcpy(description.name, "capture");
        description.read = &Capture::Read;
        description.userdata = this;
        EXPECT_EQ(system->createDSP(&description, &m_DSP), FMOD_OK);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        EXPECT_EQ(master->addDSP(m_DSP, nullptr), FMOD_OK);
    }
    ~Capture() { m_DSP->release(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<float> samples;

private:
    static FMOD_RESULT Read(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int channels, int)
    {
        void* self = nullptr;
        state->instance->getUserData(&self);
        const std::size_t count = static_cast<std::size_t>(length) * static_cast<std::size_t>(channels);
        static_cast<Capture*>(self)->samples.insert(static_cast<Capture*>(self)->samples.end(), in, in + count);
        std::memcpy(out, in, count * sizeof(float));
        return FMOD_OK;
    }
    FMOD::DSP* m_DSP = nullptr;
};
} // namespace MixerTestSupport

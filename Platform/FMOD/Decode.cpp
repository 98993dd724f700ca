// Decoding of complete file images. The format is taken from the first bytes, never from a name;
// every count read from the input is held to the decode limits before samples are stored, and the
// sample buffer grows with what is really decoded, so a header that claims too much costs nothing.
#include "Platform/FMOD/fmod.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace FMOD
{
namespace
{
std::mutex g_LimitsMutex;
DecodeLimits g_Limits;

struct MemoryFile
{
    const unsigned char* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t MemLength(void* user)
{
    return static_cast<MemoryFile*>(user)->size;
}
sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->size;
    sf_count_t target = base + offset;
    if (target < 0 || target > file->size)
        return -1;
    file->position = target;
    return target;
}
sf_count_t MemRead(void* out, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, file->size - file->position));
    std::memcpy(out, file->data + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t MemTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

bool FormatWithinLimits(int channels, int rate, const DecodeLimits& limits)
{
    return channels > 0 && channels <= limits.maxChannels && rate > 0 && rate <= limits.maxSampleRate;
}

FMOD_RESULT DecodeWithSndfile(const unsigned char* data, std::size_t size, const DecodeLimits& limits, DecodedPCM& out)
{
    MemoryFile file{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf)
        return FMOD_ERR_FORMAT;
    if (!FormatWithinLimits(info.channels, info.samplerate, limits))
    {
        sf_close(sf);
        return FMOD_ERR_FORMAT;
    }
    out.channels = info.channels;
    out.sampleRate = info.samplerate;
    const std::size_t chunkFrames = 4096;
    std::vector<float> chunk(chunkFrames * static_cast<std::size_t>(info.channels));
    FMOD_RESULT result = FMOD_OK;
    for (;;)
    {
        sf_count_t got = sf_readf_float(sf, chunk.data(), static_cast<sf_count_t>(chunkFrames));
        if (got <= 0)
            break;
        std::size_t samples = static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels);
        if (out.samples.size() + samples > limits.maxSamples)
        {
            result = FMOD_ERR_FORMAT;
            break;
        }
        out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(samples));
    }
    if (sf_error(sf) != SF_ERR_NO_ERROR && out.samples.empty())
        result = FMOD_ERR_FORMAT;
    sf_close(sf);
    return result;
}

FMOD_RESULT DecodeMP3(const unsigned char* data, std::size_t size, const DecodeLimits& limits, DecodedPCM& out)
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int error = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    if (!mh)
        return FMOD_ERR_MEMORY;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    FMOD_RESULT result = FMOD_OK;
    if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, data, size) != MPG123_OK)
    {
        mpg123_delete(mh);
        return FMOD_ERR_FORMAT;
    }
    std::vector<unsigned char> chunk(16384);
    bool haveFormat = false;
    for (;;)
    {
        std::size_t done = 0;
        int rc = mpg123_read(mh, chunk.data(), chunk.size(), &done);
        if (rc == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (rate > limits.maxSampleRate || channels <= 0 || channels > limits.maxChannels ||
                encoding != MPG123_ENC_FLOAT_32 || (haveFormat && (channels != out.channels || rate != out.sampleRate)))
            {
                result = FMOD_ERR_FORMAT;
                break;
            }
            haveFormat = true;
            out.channels = channels;
            out.sampleRate = static_cast<int>(rate);
            continue;
        }
        if (done > 0 && haveFormat)
        {
            std::size_t samples = done / sizeof(float);
            if (out.samples.size() + samples > limits.maxSamples)
            {
                result = FMOD_ERR_FORMAT;
                break;
            }
            std::size_t old = out.samples.size();
            out.samples.resize(old + samples);
            std::memcpy(out.samples.data() + old, chunk.data(), samples * sizeof(float));
        }
        if (rc == MPG123_OK)
            continue;
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE)
            break;
        // A damaged frame: what was decoded before it stands, nothing decoded is an error.
        if (out.samples.empty())
            result = FMOD_ERR_FORMAT;
        break;
    }
    mpg123_delete(mh);
    if (result == FMOD_OK && !haveFormat)
        result = FMOD_ERR_FORMAT;
    if (result == FMOD_OK)
        out.samples.resize(out.samples.size() - out.samples.size() % static_cast<std::size_t>(out.channels));
    return result;
}

bool LooksLikeMP3(const unsigned char* data, std::size_t size)
{
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return true;
    return size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0;
}

FMOD_SOUND_TYPE Detect(const unsigned char* data, std::size_t size)
{
    if (size >= 4 &&
        (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "RIFX", 4) == 0 || std::memcmp(data, "RF64", 4) == 0))
        return FMOD_SOUND_TYPE_WAV;
    if (size >= 4 && std::memcmp(data, "fLaC", 4) == 0)
        return FMOD_SOUND_TYPE_FLAC;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
    {
        // The first page carries the codec's identification header.
        std::size_t scan = std::min<std::size_t>(size, 128);
        for (std::size_t i = 0; i + 8 <= scan; ++i)
            if (std::memcmp(data + i, "OpusHead", 8) == 0)
                return FMOD_SOUND_TYPE_OPUS;
        return FMOD_SOUND_TYPE_OGGVORBIS;
    }
    if (LooksLikeMP3(data, size))
        return FMOD_SOUND_TYPE_MPEG;
    return FMOD_SOUND_TYPE_UNKNOWN;
}
}

void SetDecodeLimits(const DecodeLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_LimitsMutex);
    g_Limits = limits;
}

DecodeLimits GetDecodeLimits()
{
    std::lock_guard<std::mutex> lock(g_LimitsMutex);
    return g_Limits;
}

FMOD_RESULT DecodeMemory(const void* bytes, std::size_t size, FMOD_SOUND_TYPE hint, DecodedPCM& out)
{
    out = DecodedPCM{};
    // Containers of prepared banks are not read by this layer; the caller retries without the hint.
    if (hint == FMOD_SOUND_TYPE_FSB)
        return FMOD_ERR_FORMAT;
    const DecodeLimits limits = GetDecodeLimits();
    if (!bytes || size == 0 || size > limits.maxSourceBytes)
        return FMOD_ERR_FORMAT;
    const auto* data = static_cast<const unsigned char*>(bytes);
    FMOD_SOUND_TYPE type = Detect(data, size);
    FMOD_RESULT result = FMOD_ERR_FORMAT;
    if (type == FMOD_SOUND_TYPE_MPEG)
        result = DecodeMP3(data, size, limits, out);
    else if (type != FMOD_SOUND_TYPE_UNKNOWN)
        result = DecodeWithSndfile(data, size, limits, out);
    if (result != FMOD_OK)
    {
        out = DecodedPCM{};
        return result;
    }
    out.type = type;
    return FMOD_OK;
}
}

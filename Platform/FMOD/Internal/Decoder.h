#pragma once
// Decoders that read sound data as they go: a decoder pulls bytes from its source only as far as
// the frames asked of it need, so what it holds does not grow with the length of the sound. The
// whole decode of a sample (DecodeMemory), a sample kept compressed and a stream all read through
// the same decoders, so they give the same frames.
//
//   FMOD_RESULT result = FMOD_OK;
//   auto decoder = OpenDecoder(OpenFileSource("clip.ogg", 0, 0, result), GetDecodeLimits(), result);
//   std::vector<float> block(4096 * decoder->channels);
//   while (std::size_t frames = decoder->Read(block.data(), 4096)) { ... }

#include "Platform/FMOD/fmod.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace FMOD::Decoding
{
// The bytes a decoder reads: the window [offset, offset + length) of memory, a file or the host's
// file callbacks, seen as if it were the whole input.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Length() const = 0;
    // Bytes read into out; fewer at the end, none when the source fails or has nothing yet.
    virtual std::size_t Read(void* out, std::size_t count) = 0;
    virtual bool Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Tell() const = 0;
};

using SharedBytes = std::shared_ptr<const std::vector<unsigned char>>;

std::unique_ptr<ByteSource> MemorySource(SharedBytes bytes);
// Bytes that outlive the source.
std::unique_ptr<ByteSource> BorrowedMemorySource(const void* data, std::size_t size);
// length 0: to the end of the file.
std::unique_ptr<ByteSource> OpenFileSource(const char* path, std::uint64_t offset, std::uint64_t length,
                                           FMOD_RESULT& result);

struct FileCallbacks
{
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    void* userdata = nullptr;
    bool Usable() const { return open && close && read; }
};
// The file stays open, through the callbacks, until the source is destroyed.
std::unique_ptr<ByteSource> OpenCallbackSource(const FileCallbacks& callbacks, const char* name, std::uint64_t offset,
                                               std::uint64_t length, FMOD_RESULT& result);

// Where each decoded channel sounds, for down-mixing sources of more than two channels.
enum class Speaker : unsigned char
{
    FrontLeft,
    FrontRight,
    FrontCenter,
    LowFrequency,
    BackLeft,
    BackRight,
    SideLeft,
    SideRight,
    BackCenter,
    Mono,
};
// The usual places of `channels` channels in the order the format stores them.
std::vector<Speaker> DefaultSpeakers(int channels, FMOD_SOUND_TYPE type);

class Decoder
{
public:
    virtual ~Decoder() = default;
    int channels = 0;
    int sampleRate = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    std::vector<Speaker> speakers;
    // The length the data declares, in frames; 0 when it does not say. Exact for the formats whose
    // headers count their frames, an estimate otherwise.
    std::uint64_t declaredFrames = 0;
    bool declaredExact = false;

    // Decodes up to `frames` frames into out (frames x channels floats); fewer only at the end.
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
    // Places the next Read at the frame; false when the data cannot go there.
    virtual bool Seek(std::uint64_t frame) = 0;

    // Why reading ended before the data's end: a damaged part (what came before it stands), or
    // data that changed its channels or rate part way (refused as a whole).
    enum class Stop
    {
        None,
        Damaged,
        Refused,
    };
    Stop stop = Stop::None;
};

// The kind of sound data in the first bytes; never taken from a name.
FMOD_SOUND_TYPE DetectType(const unsigned char* data, std::size_t size);

// A decoder for the source's data. Null with FMOD_ERR_FORMAT when the data is not sound this layer
// reads, or its channels or rate are beyond the limits. accurateLength: an MP3's length is counted
// by scanning its frames rather than estimated.
std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source, const DecodeLimits& limits,
                                     bool accurateLength, FMOD_RESULT& result);

// Decodes what is left of the decoder into out, held to the limits: a declared length beyond the
// sample limit is refused before anything is stored, and the samples grow with what really
// decodes. sourceBytes bounds what is reserved for a length the data only claims. A set cancel flag
// ends it with FMOD_ERR_FILE_EOF.
FMOD_RESULT DecodeAll(Decoder& decoder, std::uint64_t sourceBytes, const DecodeLimits& limits, DecodedPCM& out,
                      const std::atomic<bool>* cancel = nullptr);
} // namespace FMOD::Decoding

// Opening sounds: reading their bytes and decoding or checking them, off the system's lock.
#include "Platform/FMOD/Internal/SoundOpen.h"

#include <algorithm>
#include <cstdio>

namespace FMOD::Opening
{
namespace
{
// A null flag means the work cannot be cancelled. Relaxed order is enough because the flag guards
// no other data; a late sight of it costs one more block.
bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The whole of a sample's source, read in blocks: a size the callbacks claim (a download's total
// estimated from a length header) is never allocated at once, and the source limit holds.
FMOD_RESULT ReadWhole(const OpenRequest& request, const DecodeLimits& limits, const std::atomic<bool>* cancel,
                      Decoding::SharedBytes& out)
{
    // Memory requests were copied and held to the source limit in MakeRequest, so the buffer is
    // shared here without another copy or check.
    if (request.memory)
    {
        out = request.memory;
        return FMOD_OK;
    }
    FMOD_RESULT result = FMOD_OK;
    std::unique_ptr<Decoding::ByteSource> source =
        request.callbacks.Usable()
            ? Decoding::OpenCallbackSource(request.callbacks, request.NameForCallbacks(), request.offset,
                                           request.length, result)
            : Decoding::OpenFileSource(request.name.c_str(), request.offset, request.length, result);
    if (!source)
        return result;
    // The length is checked before the loop, so an oversized source is refused without reading any
    // of it.
    if (source->Length() > limits.maxSourceBytes)
        return FMOD_ERR_FORMAT;
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    // Blocks of 64 KiB: a source of 150000 bytes is read as 65536, 65536 and 18928.
    const std::size_t kBlock = 64u << 10;
    const auto length = static_cast<std::size_t>(source->Length());
    while (bytes->size() < length)
    {
        // A cancelled read reports an error and leaves out untouched, so a half-read source never
        // passes for a whole one.
        if (Cancelled(cancel))
            return FMOD_ERR_FILE_EOF;
        const std::size_t at = bytes->size();
        const std::size_t want = std::min(kBlock, length - at);
        bytes->resize(at + want);
        const std::size_t got = source->Read(bytes->data() + at, want);
        // The buffer shrinks back to what arrived. A short read ends the loop but is still a
        // success, so a source that claimed too much yields the bytes it really had, perhaps none.
        bytes->resize(at + got);
        if (got < want)
            break;
    }
    out = std::move(bytes);
    return FMOD_OK;
}

// The frames of a decoder that does not count them, by decoding them once.
std::uint64_t CountFrames(Decoding::Decoder& decoder, const std::atomic<bool>* cancel)
{
    std::vector<float> chunk(4096 * static_cast<std::size_t>(decoder.channels));
    std::uint64_t frames = 0;
    // A short read marks the end: 10000 frames come as 4096, 4096 and 1808. When cancelled, the
    // sum is partial, so the caller must look at the flag before it uses the count.
    while (!Cancelled(cancel))
    {
        const std::size_t got = decoder.Read(chunk.data(), 4096);
        frames += got;
        if (got < 4096)
            break;
    }
    return frames;
}
} // namespace

// The stream bit wins when both bits are set, and a mode with neither is a sample.
SoundKind KindOfMode(FMOD_MODE mode)
{
    if (mode & FMOD_CREATESTREAM)
        return SoundKind::Stream;
    if (mode & FMOD_CREATECOMPRESSEDSAMPLE)
        return SoundKind::Compressed;
    return SoundKind::Sample;
}

FMOD_RESULT MakeRequest(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* ex,
                        const Decoding::FileCallbacks& systemCallbacks, const DecodeLimits& limits,
                        OpenRequest& request)
{
    request = OpenRequest{};
    request.mode = mode;
    request.kind = KindOfMode(mode);
    request.hint = ex ? ex->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    if (mode & FMOD_OPENMEMORY)
    {
        if (!ex || ex->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        if (ex->length > limits.maxSourceBytes)
            return FMOD_ERR_FORMAT;
        // In this mode name points at the data itself, not at text. The caller's memory must hold
        // fileoffset plus length bytes; they are copied, so that memory need not outlive the call.
        const auto* data = reinterpret_cast<const unsigned char*>(name) + ex->fileoffset;
        request.memory = std::make_shared<const std::vector<unsigned char>>(data, data + ex->length);
        return FMOD_OK;
    }
    request.offset = ex ? ex->fileoffset : 0;
    request.length = ex ? ex->length : 0;
    // A sound's own file callbacks come before the system's.
    if (ex && ex->useropen && ex->userclose && ex->userread)
    {
        request.callbacks.open = reinterpret_cast<FMOD_FILE_OPENCALLBACK>(ex->useropen);
        request.callbacks.close = reinterpret_cast<FMOD_FILE_CLOSECALLBACK>(ex->userclose);
        request.callbacks.read = reinterpret_cast<FMOD_FILE_READCALLBACK>(ex->userread);
        // Seek is not among the callbacks required above and may be null; OpenSound then reads a
        // stream's source whole before decoding.
        request.callbacks.seek = reinterpret_cast<FMOD_FILE_SEEKCALLBACK>(ex->userseek);
        request.passedName = name;
    }
    else
    {
        request.callbacks = systemCallbacks;
        request.name = name;
    }
    // This comes after both branches, so it also replaces the user data that came with the
    // system's callbacks, with null when there is no ex.
    request.callbacks.userdata = ex ? ex->userdata : nullptr;
    return FMOD_OK;
}

// What is kept depends on the kind: a stream keeps its open decoder, a sample its decoded PCM, and
// a compressed sample its encoded bytes with the format and frame count. Callers must check result
// first, since a failure can leave some fields already filled.
OpenedSound OpenSound(const OpenRequest& request, const DecodeLimits& limits, const std::atomic<bool>* cancel)
{
    OpenedSound opened;
    // Containers of prepared banks are not read by this layer; the caller retries without the hint.
    if (request.hint == FMOD_SOUND_TYPE_FSB)
    {
        opened.result = FMOD_ERR_FORMAT;
        return opened;
    }
    if (request.kind == SoundKind::Stream)
    {
        std::unique_ptr<Decoding::ByteSource> source;
        FMOD_RESULT result = FMOD_OK;
        Decoding::SharedBytes memory = request.memory;
        // Callbacks that cannot seek are read whole first (within the source limit): a decoder
        // goes back over its headers.
        if (!memory && request.callbacks.Usable() && !request.callbacks.seek)
        {
            if ((opened.result = ReadWhole(request, limits, cancel, memory)) != FMOD_OK)
                return opened;
        }
        // Memory is tried first, because the step above may just have filled it from callbacks
        // that must not be opened as a source of their own.
        if (memory)
            source = Decoding::MemorySource(memory);
        else if (request.callbacks.Usable())
            source = Decoding::OpenCallbackSource(request.callbacks, request.NameForCallbacks(), request.offset,
                                                  request.length, result);
        else
            source = Decoding::OpenFileSource(request.name.c_str(), request.offset, request.length, result);
        if (!source)
        {
            opened.result = result;
            return opened;
        }
        const bool accurate = (request.mode & FMOD_ACCURATETIME) || memory;
        // The decoder takes the source over, and OpenDecoder writes the reason for a failure
        // straight into opened.result.
        opened.decoder = Decoding::OpenDecoder(std::move(source), limits, accurate, opened.result);
        if (!opened.decoder)
            return opened;
        opened.pcm.channels = opened.decoder->channels;
        opened.pcm.sampleRate = opened.decoder->sampleRate;
        opened.pcm.type = opened.decoder->type;
        opened.speakers = opened.decoder->speakers;
        opened.frames = opened.decoder->declaredFrames;
        // A declared count of 0 stands for an unknown length, so frames has a meaning only when
        // framesKnown is set.
        opened.framesKnown = opened.frames > 0;
        return opened;
    }
    Decoding::SharedBytes bytes;
    opened.result = ReadWhole(request, limits, cancel, bytes);
    if (opened.result != FMOD_OK)
        return opened;
    // ReadWhole succeeds even when the first read brings nothing, so an empty source has to be
    // turned away here.
    if (bytes->empty() || bytes->size() > limits.maxSourceBytes)
    {
        opened.result = FMOD_ERR_FORMAT;
        return opened;
    }
    if (request.kind == SoundKind::Sample)
    {
        // The decoder may borrow the bytes without sharing them: it is declared after bytes in an
        // inner scope, so it is gone before they are.
        std::unique_ptr<Decoding::Decoder> decoder = Decoding::OpenDecoder(
            Decoding::BorrowedMemorySource(bytes->data(), bytes->size()), limits, true, opened.result);
        if (!decoder)
            return opened;
        opened.speakers = decoder->speakers;
        opened.result = Decoding::DecodeAll(*decoder, bytes->size(), limits, opened.pcm, cancel);
        // The count comes from the frames really decoded, not from what the header declared.
        opened.frames = opened.pcm.frames();
        opened.framesKnown = true;
        return opened;
    }
    std::unique_ptr<Decoding::Decoder> decoder =
        Decoding::OpenDecoder(Decoding::MemorySource(bytes), limits, true, opened.result);
    if (!decoder)
        return opened;
    opened.pcm.channels = decoder->channels;
    opened.pcm.sampleRate = decoder->sampleRate;
    opened.pcm.type = decoder->type;
    opened.speakers = decoder->speakers;
    // A declared count is used only when the decoder calls it exact; otherwise the data is decoded
    // once to count it. That leaves the decoder at its end, which does no harm because it is
    // dropped on return and only the bytes are kept.
    opened.frames = decoder->declaredExact ? decoder->declaredFrames : CountFrames(*decoder, cancel);
    opened.framesKnown = true;
    // A cancelled count stops short, so the result is turned into an error before the partial
    // number can be used.
    if (Cancelled(cancel))
        opened.result = FMOD_ERR_FILE_EOF;
    opened.encoded = std::move(bytes);
    return opened;
}
} // namespace FMOD::Opening

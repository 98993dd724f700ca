// Decoding of complete file images. The format is taken from the first bytes, never from a name;
// every count read from the input is held to the decode limits before samples are stored, and the
// sample buffer grows with what is really decoded, so a header that claims too much costs nothing.
#include "Platform/FMOD/Internal/Decoder.h"
#include "Platform/FMOD/fmod.h"

#include <mutex>

namespace FMOD
{
namespace
{
std::mutex g_LimitsMutex;
DecodeLimits g_Limits;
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
    FMOD_RESULT result = FMOD_OK;
    std::unique_ptr<Decoding::Decoder> decoder =
        Decoding::OpenDecoder(Decoding::BorrowedMemorySource(bytes, size), limits, true, result);
    if (!decoder)
        return result;
    return Decoding::DecodeAll(*decoder, size, limits, out);
}
}

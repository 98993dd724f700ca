/*
 * Decodes LZMA with the LZMA SDK, taking the 5 property bytes from the front of the data to set up
 * the decoder. The two one-shot methods use the destination itself as the dictionary, so they
 * allocate just the probability tables. Streaming cannot do that, because the destination may
 * change between calls; its decoder owns a dictionary of the declared size, which is checked
 * against a limit first. A StreamState carries that decoder from CreateStreamContext through the
 * DecompressStream calls to DestroyStreamContext.
 */
#include "Runtime/Core/Archive/LzmaDecompressor.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <stddef.h>

#include <algorithm>

// The decoder's C header declares integer names of its own that differ from the engine's.
namespace LzmaSdk
{
#include <lzma/LzmaDec.h>
}

namespace LzmaDecompressorDetail
{
// Streams declare their dictionary size; a larger one is refused rather than allocated.
const UInt32 kMaxDictionarySize = 256u * 1024 * 1024;

void* Allocate(void*, size_t size)
{
    return MallocWithLabel(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void Free(void*, void* address)
{
    FreeWithLabel(address, kMemFile);
}

LzmaSdk::ISzAlloc s_Allocator = {&Allocate, &Free};

struct StreamState
{
    LzmaSdk::CLzmaDec decoder;
    // True while the decoder holds its tables and dictionary, that is, once the property bytes
    // have been taken. It decides whether LzmaDec_Free is due.
    bool initialised;
};

// Runs before LzmaDec_Allocate, which would otherwise reserve whatever size the data declares.
bool PropertiesAcceptable(const UInt8* properties)
{
    LzmaSdk::CLzmaProps decoded;
    return LzmaSdk::LzmaProps_Decode(&decoded, properties, LZMA_PROPS_SIZE) == SZ_OK &&
           decoded.dicSize <= kMaxDictionarySize;
}
}

int LzmaDecompressor::GetCompressionType() const
{
    return kCompressionLzma;
}

bool LzmaDecompressor::Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize)
{
    if (*sourceSize < LZMA_PROPS_SIZE)
        return false;
    const UInt8* properties = static_cast<const UInt8*>(source);
    // Both lengths go in as what is available and come out as what was used; the 5 property bytes
    // are added back afterwards.
    LzmaSdk::SizeT consumed = *sourceSize - LZMA_PROPS_SIZE;
    LzmaSdk::SizeT produced = *destinationSize;
    LzmaSdk::ELzmaStatus status;
    const LzmaSdk::SRes result = LzmaSdk::LzmaDecode(
        static_cast<UInt8*>(destination), &produced, properties + LZMA_PROPS_SIZE, &consumed, properties,
        LZMA_PROPS_SIZE, LzmaSdk::LZMA_FINISH_ANY, &status, &LzmaDecompressorDetail::s_Allocator);
    *sourceSize = consumed + LZMA_PROPS_SIZE;
    *destinationSize = produced;
    return result == SZ_OK;
}

bool LzmaDecompressor::DecompressUnlessStopped(const void* source, size_t* sourceSize, void* destination,
                                               size_t* destinationSize, const std::atomic<bool>& stop)
{
    // As the one-shot decoding, with the output as the decoder's dictionary, but a slice at a time.
    if (*sourceSize < LZMA_PROPS_SIZE)
        return false;
    const UInt8* properties = static_cast<const UInt8*>(source);
    LzmaSdk::CLzmaDec decoder;
    // Clears the decoder's pointers, which LzmaDec_AllocateProbs looks at for earlier tables to
    // release.
    LzmaDec_Construct(&decoder);
    if (LzmaSdk::LzmaDec_AllocateProbs(&decoder, properties, LZMA_PROPS_SIZE, &LzmaDecompressorDetail::s_Allocator) !=
        SZ_OK)
        return false;
    // Back references are read straight from the output already written, so the destination must
    // stay in place until the loop ends. LzmaDec_Init then sets dicPos to 0.
    decoder.dic = static_cast<UInt8*>(destination);
    decoder.dicBufSize = *destinationSize;
    LzmaSdk::LzmaDec_Init(&decoder);
    const UInt8* input = properties + LZMA_PROPS_SIZE;
    const size_t available = *sourceSize - LZMA_PROPS_SIZE;
    size_t consumed = 0;
    bool decoded = true;
    while (decoder.dicPos < *destinationSize)
    {
        // Relaxed order is enough, as the flag guards no other data. A stop takes effect after at
        // most one slice and returns false, with the sizes telling how far decoding got.
        if (stop.load(std::memory_order_relaxed))
        {
            decoded = false;
            break;
        }
        const size_t before = decoder.dicPos;
        // The limit is an absolute position in the output, not a length: 2.5 MiB is decoded with
        // limits of 1, 2 and 2.5 MiB.
        const LzmaSdk::SizeT limit = std::min(before + kStopSliceSize, *destinationSize);
        LzmaSdk::SizeT inLength = available - consumed;
        LzmaSdk::ELzmaStatus status;
        const LzmaSdk::SRes result = LzmaSdk::LzmaDec_DecodeToDic(&decoder, limit, input + consumed, &inLength,
                                                                  LzmaSdk::LZMA_FINISH_ANY, &status);
        consumed += inLength;
        if (result != SZ_OK)
        {
            decoded = false;
            break;
        }
        // The last test prevents an endless loop when a call neither takes input nor writes
        // output. Leaving here keeps the result true, and *destinationSize tells how much was
        // decoded.
        if (status == LzmaSdk::LZMA_STATUS_FINISHED_WITH_MARK || status == LzmaSdk::LZMA_STATUS_NEEDS_MORE_INPUT ||
            (inLength == 0 && decoder.dicPos == before))
            break;
    }
    *sourceSize = consumed + LZMA_PROPS_SIZE;
    *destinationSize = decoder.dicPos;
    // Frees the tables alone. LzmaDec_Free would also hand dic, the caller's buffer, to the
    // allocator.
    LzmaSdk::LzmaDec_FreeProbs(&decoder, &LzmaDecompressorDetail::s_Allocator);
    return decoded;
}

bool LzmaDecompressor::CreateStreamContext(void** context)
{
    using LzmaDecompressorDetail::StreamState;
    // *context is read as well as written: null makes a new state, while an existing one is reset
    // for another stream. Callers must therefore set it to null before the first use.
    StreamState* state = static_cast<StreamState*>(*context);
    if (state == nullptr)
        state = ORVEX_NEW(StreamState, kMemFile)();
    else if (state->initialised)
        LzmaSdk::LzmaDec_Free(&state->decoder, &LzmaDecompressorDetail::s_Allocator);
    // Needed after LzmaDec_Free as well as for a new state, so that the next allocation starts
    // from empty pointers.
    LzmaDec_Construct(&state->decoder);
    state->initialised = false;
    *context = state;
    return true;
}

void LzmaDecompressor::DestroyStreamContext(void* context)
{
    using LzmaDecompressorDetail::StreamState;
    StreamState* state = static_cast<StreamState*>(context);
    if (state == nullptr)
        return;
    if (state->initialised)
        LzmaSdk::LzmaDec_Free(&state->decoder, &LzmaDecompressorDetail::s_Allocator);
    ORVEX_DELETE(state, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                                        size_t* destinationSize, bool final)
{
    using LzmaDecompressorDetail::StreamState;
    StreamState* state = static_cast<StreamState*>(context);
    if (state == nullptr)
        return false;
    const UInt8* in = static_cast<const UInt8*>(source);
    UInt8* out = static_cast<UInt8*>(destination);
    size_t consumed = 0;
    if (!state->initialised)
    {
        // Fewer than 5 bytes are not buffered for a later call; the call fails and leaves both
        // sizes unchanged.
        if (*sourceSize < LZMA_PROPS_SIZE || !LzmaDecompressorDetail::PropertiesAcceptable(in))
            return false;
        if (LzmaSdk::LzmaDec_Allocate(&state->decoder, in, LZMA_PROPS_SIZE, &LzmaDecompressorDetail::s_Allocator) !=
            SZ_OK)
            return false;
        LzmaSdk::LzmaDec_Init(&state->decoder);
        state->initialised = true;
        consumed = LZMA_PROPS_SIZE;
    }

    size_t produced = 0;
    // Repeats until the destination is full, the stream ends, the input runs out or a call makes
    // no progress.
    while (produced < *destinationSize)
    {
        LzmaSdk::SizeT outLength = *destinationSize - produced;
        LzmaSdk::SizeT inLength = *sourceSize - consumed;
        LzmaSdk::ELzmaStatus status;
        // On the final call, LZMA_FINISH_END makes it an error if the output limit is reached
        // while the stream has not ended. Earlier calls may stop anywhere.
        const LzmaSdk::SRes result =
            LzmaSdk::LzmaDec_DecodeToBuf(&state->decoder, out + produced, &outLength, in + consumed, &inLength,
                                         final ? LzmaSdk::LZMA_FINISH_END : LzmaSdk::LZMA_FINISH_ANY, &status);
        consumed += inLength;
        produced += outLength;
        if (result != SZ_OK)
            return false;
        if (status == LzmaSdk::LZMA_STATUS_FINISHED_WITH_MARK || status == LzmaSdk::LZMA_STATUS_NEEDS_MORE_INPUT ||
            (inLength == 0 && outLength == 0))
            break;
    }
    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}

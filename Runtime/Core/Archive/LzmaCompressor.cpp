/*
 * Encodes LZMA through liblzma's raw encoder, which writes no header, so the 5 property bytes a
 * decoder needs are put in front here. BeginEncoder prepares the encoder for both paths. Compress
 * runs it to the end over one buffer, while the stream methods keep it in a StreamState between
 * calls. A stream context goes from CreateStreamContext through repeated CompressStream calls to
 * DestroyStreamContext, which releases the encoder before the state that holds it.
 */
#include "Runtime/Core/Archive/LzmaCompressor.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>

namespace LzmaCompressorDetail
{
const size_t kPropertiesSize = 5;
const UInt32 kMinDictionarySize = 4096;

void* Allocate(void*, size_t count, size_t size)
{
    // Refuses a product that would wrap around to a small block; testing size first avoids
    // dividing by zero.
    if (size != 0 && count > ~size_t(0) / size)
        return nullptr;
    return MallocWithLabel(count * size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void Free(void*, void* address)
{
    FreeWithLabel(address, kMemFile);
}

// Encoders keep a pointer to this table until lzma_end, so it needs static lifetime.
const lzma_allocator s_Allocator = {&Allocate, &Free, nullptr};

struct StreamState
{
    lzma_stream stream;
    UInt8 properties[kPropertiesSize];
    size_t propertiesPending; // property bytes not yet handed out
    bool finished;
};

// Sets up a raw LZMA1 encoder and its property bytes; dictionarySize 0 keeps the preset's.
bool BeginEncoder(lzma_stream& stream, UInt8* properties, int level, size_t dictionaryLimit)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, UInt32(std::clamp(level, 0, 9))))
        return false;
    // The preset's dictionary shrinks to the input but not below 4096: at level 6 (8 MiB), 100000
    // bytes get 100000 and 100 bytes get 4096. Taking the minimum first keeps the cast to 32 bits
    // lossless.
    if (dictionaryLimit != 0)
        options.dict_size = std::max(kMinDictionarySize, UInt32(std::min<size_t>(options.dict_size, dictionaryLimit)));
    // liblzma finds the end of the chain by the LZMA_VLI_UNKNOWN entry.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    stream = LZMA_STREAM_INIT;
    stream.allocator = &s_Allocator;
    return lzma_properties_encode(&filters[0], properties) == LZMA_OK && lzma_raw_encoder(&stream, filters) == LZMA_OK;
}
}

int LzmaCompressor::GetCompressionType() const
{
    return kCompressionLzma;
}

size_t LzmaCompressor::GetMaxCompressedSize(size_t size) const
{
    // Incompressible data grows by a little over 1/64 at worst, plus the range coder's flush and
    // the end mark.
    return size + size / 32 + 64 + LzmaCompressorDetail::kPropertiesSize;
}

bool LzmaCompressor::Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                              int level)
{
    using namespace LzmaCompressorDetail;
    if (*destinationSize < kPropertiesSize)
        return false;
    lzma_stream stream;
    UInt8* out = static_cast<UInt8*>(destination);
    // An empty input passes 1, since 0 would keep the preset's full dictionary.
    if (!BeginEncoder(stream, out, level, std::max<size_t>(sourceSize, 1)))
    {
        lzma_end(&stream);
        return false;
    }
    stream.next_in = static_cast<const UInt8*>(source);
    stream.avail_in = sourceSize;
    stream.next_out = out + kPropertiesSize;
    stream.avail_out = *destinationSize - kPropertiesSize;
    lzma_ret result;
    // LZMA_OK means the encoder has more to write, so the loop goes on until the stream ends, an
    // error comes or the output is full. A full buffer without LZMA_STREAM_END counts as failure.
    do
        result = lzma_code(&stream, LZMA_FINISH);
    while (result == LZMA_OK && stream.avail_out > 0);
    const bool done = result == LZMA_STREAM_END;
    // total_out leaves out the property bytes, which BeginEncoder wrote directly. On failure
    // *destinationSize keeps the capacity passed in.
    if (done)
        *destinationSize = kPropertiesSize + size_t(stream.total_out);
    lzma_end(&stream);
    return done;
}

bool LzmaCompressor::CreateStreamContext(void** context, int level)
{
    using namespace LzmaCompressorDetail;
    StreamState* state = ORVEX_NEW(StreamState, kMemFile)();
    // The total length is not known yet, so the limit is 0 and the preset's dictionary stays.
    if (!BeginEncoder(state->stream, state->properties, level, 0))
    {
        lzma_end(&state->stream);
        ORVEX_DELETE(state, kMemFile);
        return false;
    }
    state->propertiesPending = kPropertiesSize;
    *context = state;
    return true;
}

void LzmaCompressor::DestroyStreamContext(void* context)
{
    using namespace LzmaCompressorDetail;
    StreamState* state = static_cast<StreamState*>(context);
    if (state == nullptr)
        return;
    lzma_end(&state->stream);
    ORVEX_DELETE(state, kMemFile);
}

bool LzmaCompressor::CompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                                    size_t* destinationSize, bool final)
{
    using namespace LzmaCompressorDetail;
    StreamState* state = static_cast<StreamState*>(context);
    if (state == nullptr)
        return false;
    UInt8* out = static_cast<UInt8*>(destination);
    // Property bytes may be split over calls: with room for 3, the first call writes 3 and leaves
    // 2 pending, and the next resumes at index 5 - 2 = 3.
    const size_t properties = std::min(state->propertiesPending, *destinationSize);
    std::memcpy(out, state->properties + (kPropertiesSize - state->propertiesPending), properties);
    state->propertiesPending -= properties;

    lzma_stream& stream = state->stream;
    stream.next_in = static_cast<const UInt8*>(source);
    stream.avail_in = *sourceSize;
    stream.next_out = out + properties;
    stream.avail_out = *destinationSize - properties;
    lzma_ret result = LZMA_OK;
    // The encoder waits until the properties are out, so its data cannot overtake them, and it is
    // not called again after the stream's end. When it is skipped, no input counts as consumed.
    if (!state->finished && state->propertiesPending == 0 && stream.avail_out > 0)
    {
        // Once a call has passed final, liblzma expects the following ones to pass it too, with
        // exactly the input left unconsumed.
        result = lzma_code(&stream, final ? LZMA_FINISH : LZMA_RUN);
        state->finished = result == LZMA_STREAM_END;
    }
    *sourceSize -= stream.avail_in;
    *destinationSize -= stream.avail_out;
    // LZMA_BUF_ERROR only says that no progress was possible; the stream can go on with more input
    // or room.
    return result == LZMA_OK || result == LZMA_STREAM_END || result == LZMA_BUF_ERROR;
}

/*
 * Feeds encoded bytes from memory to the decoders and adapts a caller's own buffer to the callback
 * form of Decode. SetSource aims the reader at the data, then runs the derived ReadHeader; reads
 * only move forward. The source bytes are not copied, so they must outlive decoding.
 */
#include "Runtime/Textures/ImageCodecs.h"

#include <algorithm>
#include <cstring>

// Rows from the bottom (row 0) up: a red question mark on white.
#define W 255, 255, 255
#define X 255, 0, 0
const UInt8 kMissingImagePlaceholder[kMissingImagePlaceholderSize * kMissingImagePlaceholderSize * 3] = {
    W, W, W, X, X, W, W, W, // row 0
    W, W, W, X, X, W, W, W, // row 1
    W, W, W, W, W, W, W, W, // row 2
    W, W, W, X, X, W, W, W, // row 3
    W, W, W, W, X, X, W, W, // row 4
    W, X, X, W, W, X, X, W, // row 5
    W, X, X, W, W, X, X, W, // row 6
    W, W, X, X, X, X, W, W, // row 7
};
#undef W
#undef X

size_t ReadFromMemoryReader(void* context, void* destination, size_t count)
{
    MemoryReader* reader = static_cast<MemoryReader*>(context);
    // With 3 bytes left, a request for 8 copies 3 and the next answers 0.
    const size_t n = std::min(reader->remaining, count);
    // A default reader's next is null, which memcpy must not get even for zero bytes.
    if (n != 0)
        std::memcpy(destination, reader->next, n);
    reader->next += n;
    reader->remaining -= n;
    return n;
}

namespace ImageCodecsDetail
{
struct FixedTarget
{
    void* pixels;
    int rowBytes;
};

bool GiveFixedTarget(void* context, void*& pixels, int& rowBytes)
{
    const FixedTarget* target = static_cast<const FixedTarget*>(context);
    pixels = target->pixels;
    rowBytes = target->rowBytes;
    // A null buffer thus fails the decoder.
    return pixels != nullptr;
}
} // namespace ImageCodecsDetail

void ImageDecoder::Decode(void* pixels, int rowBytes, bool flipVertically, TextureFormat format)
{
    ImageCodecsDetail::FixedTarget target{pixels, rowBytes};
    Decode(&ImageCodecsDetail::GiveFixedTarget, &target, flipVertically, format);
}

void ImageDecoder::SetSource(const void* data, size_t size)
{
    if (data == nullptr)
    {
        MarkFailed();
        return;
    }
    m_Reader.next = static_cast<const UInt8*>(data);
    m_Reader.remaining = size;
    // Points into this object, so a copied decoder would read through the source object's reader.
    m_ReadContext = &m_Reader;
    m_ReadFunction = &ReadFromMemoryReader;
    ReadHeader();
}

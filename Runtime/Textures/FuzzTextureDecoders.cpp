// libFuzzer target: the software decoders of compressed levels, texel reads of compressed images
// and blits between uncompressed images, over arbitrary bytes, sizes and formats. Buffers are
// exactly as large as the calls are told, so the sanitizers catch any read or write past them.
// Run with ./dev fuzz fuzz_texture_decoders.

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace FuzzTextureDecodersDetail
{
// Bounds the work of one input.
const int kMaxEdge = 96;

// Drops console output, so that messages printed during the runs do not flood the fuzzer's own
// log.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}

// Reads the leading control bytes of an input.
class Reader
{
public:
    // Keeps the pointer without copying, so the input must outlive the reader.
    Reader(const UInt8* data, size_t size) : m_Data(data), m_Size(size) {}

    // Past the end it yields 0, so short inputs still run with defined values. The offset never
    // passes the size, which keeps RestSize from wrapping.
    UInt8 Byte()
    {
        if (m_Offset >= m_Size)
            return 0;
        return m_Data[m_Offset++];
    }

    // Gives 1 to 96, never an empty edge: byte 63 is 64, and byte 96 wraps to 1.
    int Edge() { return 1 + Byte() % kMaxEdge; }
    int Signed() { return int(SInt8(Byte())); }
    const UInt8* Rest() const { return m_Data + m_Offset; }
    size_t RestSize() const { return m_Size - m_Offset; }

private:
    const UInt8* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

// Chosen by a byte modulo the length, so inserting or moving an entry changes the format that
// existing inputs and seeds select.
const TextureFormat kCompressed[] = {
    kTexFormatPVRTC_RGB2,      kTexFormatPVRTC_RGBA2,    kTexFormatPVRTC_RGB4,    kTexFormatPVRTC_RGBA4,
    kTexFormatETC_RGB4,        kTexFormatETC2_RGB,       kTexFormatETC2_RGBA1,    kTexFormatETC2_RGBA8,
    kTexFormatASTC_RGB_4x4,    kTexFormatASTC_RGB_5x5,   kTexFormatASTC_RGBA_6x6, kTexFormatASTC_RGB_8x8,
    kTexFormatASTC_RGBA_10x10, kTexFormatASTC_RGB_12x12, kTexFormatDXT5,          kTexFormatCrunchDXT1,
};

const TextureFormat kUncompressed[] = {
    kTexFormatAlpha8,    kTexFormatARGB4444, kTexFormatRGB24,    kTexFormatRGBA32,   kTexFormatARGB32,
    kTexFormatARGBFloat, kTexFormatRGB565,   kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32,
    kTexFormatRHalf,     kTexFormatRGHalf,   kTexFormatRGBAHalf, kTexFormatRFloat,   kTexFormatRGFloat,
    kTexFormatRGBAFloat, kTexFormatYUY2,     kTexFormatRGBFloat, kTexFormatABGR32,
};

// Takes 11 control bytes, 12 with the one that chose this function, and the rest is the level.
// DecoderSeedsTests skips the same 12, so another read here needs its constant and the seeds
// changed too.
void FuzzCompressed(Reader& reader)
{
    const TextureFormat format = kCompressed[reader.Byte() % ORVEX_ARRAY_SIZE(kCompressed)];
    const int width = reader.Edge(), height = reader.Edge();
    const int destinationWidth = reader.Edge(), destinationHeight = reader.Edge();
    const int x = reader.Signed(), y = reader.Signed(), w = reader.Signed(), h = reader.Signed();
    // Covers -4 to just under 4, well outside the 0..1 range of the image.
    const float u = float(reader.Signed()) / 32.0F, v = float(reader.Signed()) / 32.0F;

    // The level exactly as long as the input's remaining bytes.
    std::vector<UInt8> level(reader.Rest(), reader.Rest() + reader.RestSize());
    // Sized independently of the level, so decoding into smaller and larger destinations is
    // covered.
    std::vector<UInt8> destination(size_t(destinationWidth) * destinationHeight * 4);
    DecompressNativeTextureFormat(format, width, height, level.data(), level.size(), destinationWidth,
                                  destinationHeight, destination.data());

    // Texel reads take an image of its stored size.
    std::vector<UInt8> image(ComputeImageByteSize(width, height, format));
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    // Where the level is shorter, the image's tail stays zero.
    if (!image.empty() && !level.empty())
        std::memcpy(image.data(), level.data(), std::min(image.size(), level.size()));
    GetPixelInImage(image.data(), width, height, format, x & 1, x, y);
    GetPixelBilinearInImage(image.data(), width, height, format, y & 1, u, v);
    // w and h can be zero or negative and are passed on as they are; only the buffer size is
    // raised to at least one texel, as a negative value would become a huge size_t.
    std::vector<Color32> texels(size_t(std::max(w, 1)) * size_t(std::max(h, 1)));
    GetPixels32InImage(image.data(), width, height, format, x, y, w, h, texels.data());
}

void FuzzBlit(Reader& reader)
{
    const TextureFormat from = kUncompressed[reader.Byte() % ORVEX_ARRAY_SIZE(kUncompressed)];
    const TextureFormat to = kUncompressed[reader.Byte() % ORVEX_ARRAY_SIZE(kUncompressed)];
    const int mode = reader.Byte() % 5;
    const bool sRGB = reader.Byte() & 1;
    const int width = reader.Edge(), height = reader.Edge();
    RasterImage source(width, height, from);
    RasterImage destination(reader.Edge(), reader.Edge(), to);
    const size_t bytes = size_t(height) * size_t(source.GetRowBytes());
    // Rest does not consume anything, so the clear flags and the blit position read below come
    // from the same bytes as the first pixels.
    if (reader.RestSize() > 0)
        std::memcpy(source.GetPixels(), reader.Rest(), std::min(bytes, reader.RestSize()));
    BlitImage(destination, source, sRGB, mode);
    RasterView::FlipVertically(destination);
    RasterView::Clear(destination, ColorRGBA32(1, 2, 3, 4), reader.Byte() & 3);
    // Offsets of -128 to 127 against edges of at most 96 reach placements partly and wholly
    // outside the destination.
    RasterView::BlitAt(destination, reader.Signed(), reader.Signed(), source);
}
}

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzTextureDecodersDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const UInt8* data, size_t size)
{
    using namespace FuzzTextureDecodersDetail;
    Reader reader(data, size);
    // An odd first byte selects the decoders. Empty input reads as 0 and runs a blit of 1 x 1
    // images.
    if (reader.Byte() & 1)
        FuzzCompressed(reader);
    else
        FuzzBlit(reader);
    return 0;
}

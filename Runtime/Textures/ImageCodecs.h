#pragma once
// PNG and JPEG: decoding encoded bytes straight into pixel memory, and encoding images as files.
// libpng and libjpeg do the work over memory sources and destinations of our own; every library
// error is caught at the call that raised it (libpng's and libjpeg's default handlers would end
// the process or jump nowhere) and turns into a failed decoder or a false answer.
//
//   PngDecoder decoder;
//   decoder.SetSource(bytes, size);                   // reads the header
//   if (!decoder.HasFailed() && SizeIsAcceptable(decoder.GetWidth(), decoder.GetHeight()))
//       decoder.Decode(pixels, rowBytes, true, kTexFormatARGB32);   // top row of the file last
//
// The size in a header is only what the file claims: to allocate for it only once the file has
// shown that it holds pixels, decode with a target function, which the decoder asks for the
// memory once the first row has decoded:
//   decoder.Decode(&AllocateTexturePixels, &texture, true, kTexFormatARGB32);
//
//   dynamic_array<UInt8> png(kMemTempAlloc);
//   EncodeImageToPNG(view, png);
//
// A decoder decodes one image and lives on its caller's stack. Its output is always 8 bits per
// channel in the target format's order, opaque where the file has no alpha; the library texts of
// errors and warnings go to the console, never to the log.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

class RasterView;

// The bytes a decoder reads: the next byte and how many are left.
struct MemoryReader
{
    const UInt8* next = nullptr;
    size_t remaining = 0;
};

// Copies min(remaining, count) bytes, advances and answers the number copied.
size_t ReadFromMemoryReader(void* reader, void* destination, size_t count);

class ImageDecoder
{
public:
    typedef size_t (*ReadFunction)(void* context, void* destination, size_t count);

    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Where the pixels go: memory for GetHeight() rows of rowBytes, each holding at least
    // GetWidth() pixels of the format. Asked once, after the first row has decoded; false fails
    // the decoder.
    typedef bool (*TargetFunction)(void* context, void*& pixels, int& rowBytes);

    // With data: reads from it and reads the header. Without: the decoder fails, size 0 x 0.
    void SetSource(const void* data, size_t size);
    // Fills width and height from the header, or marks the decoder failed.
    virtual void ReadHeader() = 0;
    // Decodes the whole image into the memory the target gives, in the format (the decoders take
    // RGB24, RGBA32, ARGB32, BGR24 and BGRA32 as far as they say). With flipVertically the first
    // row of the file (its top) goes to the last row of memory. Data that ends before the image
    // does fails the decoder. Nothing happens once the decoder has failed.
    virtual void Decode(TargetFunction target, void* context, bool flipVertically, TextureFormat format) = 0;
    // The same into memory the caller already has.
    void Decode(void* pixels, int rowBytes, bool flipVertically, TextureFormat format);

    bool HasFailed() const { return m_Failed; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // The next bytes of the source, for the library callbacks; answers how many came.
    size_t ReadSource(void* destination, size_t count) { return m_ReadFunction(m_ReadContext, destination, count); }

protected:
    void MarkFailed()
    {
        m_Failed = true;
        m_Width = 0;
        m_Height = 0;
    }

    bool m_Failed = false;
    int m_Width = 0;
    int m_Height = 0;
    void* m_ReadContext = nullptr;
    ReadFunction m_ReadFunction = nullptr;
    MemoryReader m_Reader;
};

// PNG of any colour type and bit depth, interlaced or not, into RGBA32, ARGB32 or BGRA32.
class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;

    void ReadHeader() override;
    using ImageDecoder::Decode;
    void Decode(TargetFunction target, void* context, bool flipVertically, TextureFormat format) override;

    // Files whose chunk checksums are wrong fail unless this is off (ancillary chunks with a
    // wrong checksum are dropped either way). On by default: a damaged download is not shown.
    void SetStrictChecksums(bool strict) { m_StrictChecksums = strict; }

private:
    void Destroy();

    void* m_Png = nullptr;  // png_structp
    void* m_Info = nullptr; // png_infop
    void** m_Rows = nullptr;
    UInt8* m_FirstRow = nullptr; // the first row, decoded before the target is asked
    bool m_StrictChecksums = true;
};

// Baseline and progressive JPEG (greyscale, YCbCr, RGB) into RGB24, RGBA32, ARGB32, BGR24 or
// BGRA32. A stream whose entropy-coded data ends before the image does (a cut file, or a small
// file whose header claims a large image) fails; a progressive stream that ends between two scans
// gives the image its scans so far. The work of a progressive stream is bounded: its scans may not
// pass over more blocks than 16 full passes over the image (a floor keeps small images free) nor
// number more than 500.
class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;

    void ReadHeader() override;
    using ImageDecoder::Decode;
    void Decode(TargetFunction target, void* context, bool flipVertically, TextureFormat format) override;

private:
    void Destroy();

    struct State;
    State* m_State = nullptr;
};

// The image LoadImage gives for bytes it cannot decode: 8 x 8 RGB24, a red question mark on
// white, bottom row first. Its PNG encoding is compared byte for byte by the map application.
enum
{
    kMissingImagePlaceholderSize = 8
};
extern const UInt8 kMissingImagePlaceholder[kMissingImagePlaceholderSize * kMissingImagePlaceholderSize * 3];

// A JPEG of the image (converted to RGB24 first) at the quality, which is clamped to 1..100.
// PNG encoding (EncodeImageToPNG) is in ImagePNG.h.
bool EncodeImageToJPG(const RasterView& image, dynamic_array<UInt8>& out, int quality);

// The library half of the JPEG encoder: RGB24 rows of rowBytes, bottom row first in memory.
bool WriteJPGToMemory(const UInt8* pixels, int width, int height, int rowBytes, int quality, dynamic_array<UInt8>& out,
                      AppendBytesFunction append);

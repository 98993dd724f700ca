// PNG decoding over libpng (encoding is in ImagePNG.cpp). libpng reports errors by a long jump to
// the point set in its structure; every function here that calls into libpng sets that point
// itself and keeps no object with a destructor alive across the calls, so the jump skips nothing.

#include "Runtime/Textures/ImageCodecs.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace PngCodecDetail
{
// libpng's texts go to the console; the decoder only records the failure.
void PNGCBAPI PrintError(png_structp png, png_const_charp message)
{
    PrintConsole("libpng error: %s\n", message);
    png_longjmp(png, 1);
}

void PNGCBAPI PrintWarning(png_structp, png_const_charp message)
{
    PrintConsole("libpng warning: %s\n", message);
}

// A source that delivers fewer bytes than asked for is cut short.
void PNGCBAPI ReadData(png_structp png, png_bytep destination, size_t count)
{
    ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    if (decoder->ReadSource(destination, count) != count)
        png_error(png, "Read Error");
}
} // namespace PngCodecDetail

PngDecoder::~PngDecoder()
{
    Destroy();
}

void PngDecoder::Destroy()
{
    if (m_Png != nullptr)
    {
        png_structp png = static_cast<png_structp>(m_Png);
        png_infop info = static_cast<png_infop>(m_Info);
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
    if (m_Rows != nullptr)
        ORVEX_FREE(kMemTexture, m_Rows);
    m_Rows = nullptr;
    if (m_FirstRow != nullptr)
        ORVEX_FREE(kMemTexture, m_FirstRow);
    m_FirstRow = nullptr;
}

void PngDecoder::ReadHeader()
{
    using namespace PngCodecDetail;
    Destroy();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PrintError, &PrintWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    m_Png = png;
    m_Info = info;
    if (png == nullptr || info == nullptr)
    {
        Destroy();
        MarkFailed();
        return;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        Destroy();
        MarkFailed();
        return;
    }
    png_set_read_fn(png, static_cast<ImageDecoder*>(this), &ReadData);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // libpng's own limits keep both below 2^31.
    m_Width = int(width);
    m_Height = int(height);
}

void PngDecoder::Decode(TargetFunction target, void* context, bool flipVertically, TextureFormat format)
{
    if (m_Failed || m_Png == nullptr)
        return;
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    if (setjmp(png_jmpbuf(png)))
    {
        Destroy();
        MarkFailed();
        return;
    }
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlaceType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlaceType, nullptr, nullptr);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(png);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        default: png_error(png, "Unsupported decode format");
    }
    png_set_strip_16(png);
    png_set_packing(png);
    if (!m_StrictChecksums)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Whatever the file held, the rows now have four bytes a pixel.
    const size_t outputRowBytes = png_get_rowbytes(png, info);
    if (outputRowBytes != size_t(width) * 4 || width != png_uint_32(m_Width) || height != png_uint_32(m_Height))
        png_error(png, "Unexpected decoded row size");

    // The first row (of the first pass) decodes on its own before the image's memory is asked
    // for: a file that holds no pixel data costs no more than one row. Parts of the row a pass
    // does not write are written by the later passes.
    m_FirstRow = static_cast<UInt8*>(ORVEX_MALLOC_NULL(kMemTexture, outputRowBytes));
    if (m_FirstRow == nullptr)
        png_error(png, "Out of memory for a row");
    std::memset(m_FirstRow, 0, outputRowBytes);
    png_read_row(png, m_FirstRow, nullptr);

    void* pixels = nullptr;
    int rowBytes = 0;
    if (!target(context, pixels, rowBytes) || pixels == nullptr || rowBytes < 0 || size_t(rowBytes) < outputRowBytes)
        png_error(png, "No memory for the decoded image");
    m_Rows = static_cast<void**>(ORVEX_MALLOC_NULL(kMemTexture, sizeof(void*) * size_t(height)));
    if (m_Rows == nullptr)
        png_error(png, "Out of memory for the row table");
    UInt8* base = static_cast<UInt8*>(pixels);
    for (png_uint_32 i = 0; i < height; ++i)
    {
        const size_t row = flipVertically ? size_t(height - 1 - i) : size_t(i);
        m_Rows[i] = base + row * size_t(rowBytes);
    }
    std::memcpy(m_Rows[0], m_FirstRow, outputRowBytes);
    png_read_rows(png, reinterpret_cast<png_bytepp>(m_Rows) + 1, nullptr, height - 1);
    for (int pass = 1; pass < passes; ++pass)
        png_read_rows(png, reinterpret_cast<png_bytepp>(m_Rows), nullptr, height);
    png_read_end(png, nullptr);
    Destroy();
}

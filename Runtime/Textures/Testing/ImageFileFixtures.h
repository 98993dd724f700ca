#pragma once
// Test support: PNG and JPEG files made in the test with libpng and libjpeg directly (not with the
// engine's encoders), in every variant the decoders must take: colour types, bit depths, palettes
// with transparency, 16-bit samples, interlacing, greyscale and progressive JPEG.
//
//   std::vector<UInt8> png = MakeTestPNG({.width = 5, .height = 3, .colorType = PNG_COLOR_TYPE_PALETTE,
//                                        .bitDepth = 4, .paletteAlpha = true});
//
// Pixel (x, y) is counted from the top-left corner of the file. TestPatternPixel gives the
// content both sides of a test agree on.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <vector>

struct TestPixel
{
    UInt8 r, g, b, a;
    bool operator==(const TestPixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A pattern with distinct rows and columns and every alpha a 4-level palette can hold.
inline TestPixel TestPatternPixel(int x, int y)
{
    return TestPixel{UInt8(x * 40 + 10), UInt8(y * 50 + 5), UInt8((x + y) % 2 ? 200 : 30), UInt8(255 - 85 * (x % 4))};
}

// A smooth pattern that survives JPEG's chroma subsampling within a few levels.
inline TestPixel TestGradientPixel(int x, int y)
{
    return TestPixel{UInt8(x * 4 + 20), UInt8(y * 4 + 40), UInt8(160 - x - y), 255};
}

struct TestPNGOptions
{
    int width = 4;
    int height = 3;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    // Palette images: a tRNS chunk with each palette entry's alpha. Greyscale and RGB images: a
    // tRNS chunk naming the colour of pixel (0, 0) as transparent.
    bool paletteAlpha = false;
    bool transparentKey = false;
};

namespace ImageFileFixturesDetail
{
inline void WriteToVector(png_structp png, png_bytep data, size_t count)
{
    auto* out = static_cast<std::vector<UInt8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

inline void FlushNothing(png_structp) {}

inline int Grey(const TestPixel& p)
{
    return (p.r * 3 + p.g * 5 + p.b * 2) / 10;
}

// One sample of bitDepth bits scaled from an 8-bit value.
inline int Scale(int value, int bitDepth)
{
    return bitDepth == 16 ? value * 257 : value >> (8 - bitDepth);
}

inline void PutSample(std::vector<UInt8>& row, int index, int value, int bitDepth)
{
    if (bitDepth == 16)
    {
        row[size_t(index) * 2] = UInt8(value >> 8);
        row[size_t(index) * 2 + 1] = UInt8(value & 0xFF);
    }
    else if (bitDepth == 8)
        row[size_t(index)] = UInt8(value);
    else
    {
        const int perByte = 8 / bitDepth;
        const int shift = 8 - bitDepth * (index % perByte + 1);
        row[size_t(index / perByte)] |= UInt8(value << shift);
    }
}

// The palette of a palette image: one entry per pixel position, up to the bit depth's size.
inline int PaletteIndex(int x, int y, int width, int bitDepth)
{
    return (y * width + x) % (1 << bitDepth);
}
} // namespace ImageFileFixturesDetail

// Expected decoded pixel of MakeTestPNG's file at (x, y), 8 bits per channel, as a decoder that
// expands everything to RGBA should give it.
inline TestPixel ExpectedTestPNGPixel(const TestPNGOptions& o, int x, int y)
{
    using namespace ImageFileFixturesDetail;
    const TestPixel p = TestPatternPixel(x, y);
    auto from8 = [&](int v) {
        // The value the file stores, brought back to 8 bits the way libpng expands it.
        if (o.bitDepth == 16 || o.bitDepth == 8)
            return v;
        const int stored = Scale(v, o.bitDepth);
        const int max = (1 << o.bitDepth) - 1;
        return stored * 255 / max;
    };
    switch (o.colorType)
    {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        {
            const int g = from8(Grey(p));
            UInt8 a = o.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? p.a : 255;
            if (o.transparentKey && Scale(Grey(p), o.bitDepth) == Scale(Grey(TestPatternPixel(0, 0)), o.bitDepth))
                a = 0;
            return TestPixel{UInt8(g), UInt8(g), UInt8(g), a};
        }
        case PNG_COLOR_TYPE_PALETTE:
        {
            const int index = PaletteIndex(x, y, o.width, o.bitDepth);
            const TestPixel entry = TestPatternPixel(index % o.width, index / o.width);
            return TestPixel{entry.r, entry.g, entry.b, o.paletteAlpha ? UInt8(255 - index * 17) : UInt8(255)};
        }
        case PNG_COLOR_TYPE_RGB:
        {
            const TestPixel key = TestPatternPixel(0, 0);
            const bool transparent = o.transparentKey && p.r == key.r && p.g == key.g && p.b == key.b;
            return TestPixel{p.r, p.g, p.b, UInt8(transparent ? 0 : 255)};
        }
        default: return p;
    }
}

inline std::vector<UInt8> MakeTestPNG(const TestPNGOptions& o)
{
    using namespace ImageFileFixturesDetail;
    std::vector<UInt8> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test file");
    }
    png_set_write_fn(png, &out, &WriteToVector, &FlushNothing);
    png_set_IHDR(png, info, png_uint_32(o.width), png_uint_32(o.height), o.bitDepth, o.colorType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    if (o.colorType == PNG_COLOR_TYPE_PALETTE)
    {
        for (int i = 0; i < (1 << o.bitDepth); ++i)
        {
            const TestPixel entry = TestPatternPixel(i % o.width, i / o.width);
            palette.push_back(png_color{entry.r, entry.g, entry.b});
            paletteAlpha.push_back(png_byte(255 - i * 17));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (o.paletteAlpha)
            png_set_tRNS(png, info, paletteAlpha.data(), int(paletteAlpha.size()), nullptr);
    }
    else if (o.transparentKey)
    {
        const TestPixel key = TestPatternPixel(0, 0);
        png_color_16 colour{};
        colour.gray = png_uint_16(Scale(Grey(key), o.bitDepth));
        colour.red = png_uint_16(Scale(key.r, o.bitDepth));
        colour.green = png_uint_16(Scale(key.g, o.bitDepth));
        colour.blue = png_uint_16(Scale(key.b, o.bitDepth));
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);

    const int channels = o.colorType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : o.colorType == PNG_COLOR_TYPE_RGB        ? 3
                         : o.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                    : 1;
    std::vector<std::vector<UInt8>> rows(size_t(o.height));
    for (int y = 0; y < o.height; ++y)
    {
        std::vector<UInt8>& row = rows[size_t(y)];
        row.assign((size_t(o.width) * channels * o.bitDepth + 7) / 8, 0);
        for (int x = 0; x < o.width; ++x)
        {
            const TestPixel p = TestPatternPixel(x, y);
            int samples[4] = {};
            switch (o.colorType)
            {
                case PNG_COLOR_TYPE_GRAY: samples[0] = Grey(p); break;
                case PNG_COLOR_TYPE_GRAY_ALPHA: samples[0] = Grey(p), samples[1] = p.a; break;
                case PNG_COLOR_TYPE_PALETTE: break;
                default: samples[0] = p.r, samples[1] = p.g, samples[2] = p.b, samples[3] = p.a; break;
            }
            for (int c = 0; c < channels; ++c)
            {
                const int value = o.colorType == PNG_COLOR_TYPE_PALETTE ? PaletteIndex(x, y, o.width, o.bitDepth)
                                                                        : Scale(samples[c], o.bitDepth);
                PutSample(row, x * channels + c, value, o.bitDepth);
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (std::vector<UInt8>& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct TestJPEGOptions
{
    int width = 16;
    int height = 8;
    int quality = 95;
    bool greyscale = false;
    bool progressive = false;
    // Greyscale only: when above 0, a progressive file whose every AC coefficient has a scan of
    // its own, refined bit by bit over this many scans: 1 + 63 x scansPerCoefficient scans.
    int scansPerCoefficient = 0;
};

namespace ImageFileFixturesDetail
{
struct JpegErrors
{
    jpeg_error_mgr library;
    jmp_buf recovery;
};

inline void JpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->recovery, 1);
}
} // namespace ImageFileFixturesDetail

// A JPEG of TestGradientPixel's colours through libjpeg's memory destination.
inline std::vector<UInt8> MakeTestJPEG(const TestJPEGOptions& o)
{
    using namespace ImageFileFixturesDetail;
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = &JpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<UInt8> row(size_t(o.width) * 3);
    if (setjmp(errors.recovery))
    {
        jpeg_destroy_compress(&info);
        throw std::runtime_error("libjpeg could not write the test file");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(o.width);
    info.image_height = JDIMENSION(o.height);
    info.input_components = o.greyscale ? 1 : 3;
    info.in_color_space = o.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, o.quality, TRUE);
    if (o.progressive)
        jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    if (o.scansPerCoefficient > 0)
    {
        scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0});
        for (int k = 1; k < 64; ++k)
        {
            for (int al = o.scansPerCoefficient - 1; al >= 0; --al)
            {
                const int ah = al == o.scansPerCoefficient - 1 ? 0 : al + 1;
                scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, k, k, ah, al});
            }
        }
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < o.height; ++y)
    {
        for (int x = 0; x < o.width; ++x)
        {
            const TestPixel p = TestGradientPixel(x, y);
            if (o.greyscale)
                row[size_t(x)] = UInt8(Grey(p));
            else
            {
                row[size_t(x) * 3] = p.r;
                row[size_t(x) * 3 + 1] = p.g;
                row[size_t(x) * 3 + 2] = p.b;
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<UInt8> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

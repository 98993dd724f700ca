#include "Runtime/Textures/ImagePNG.h"

#include "Runtime/Core/Files/FileUtilities.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace ImagePNGDetail
{
void AppendBlock(png_structp png, png_bytep data, png_size_t length)
{
    dynamic_array<UInt8>& out = *static_cast<dynamic_array<UInt8>*>(png_get_io_ptr(png));
    const size_t at = out.size();
    out.resize_uninitialized(at + length);
    std::memcpy(out.data() + at, data, length);
}

void Flush(png_structp)
{
}

// libpng reports failures by a long jump back into WritePNGToMemory.
void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

// Runs between setjmp and the end of the encoding: nothing here owns resources that a long jump
// would skip releasing.
bool WriteRows(png_structp png, png_infop info, const UInt8* pixels, int width, int height, int rowBytes, bool alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(pixels + ptrdiff_t(y) * rowBytes));
    png_write_end(png, info);
    return true;
}
} // namespace ImagePNGDetail

bool WritePNGToMemory(const UInt8* pixels, int width, int height, int rowBytes, TextureFormat format,
                      dynamic_array<UInt8>& out)
{
    using namespace ImagePNGDetail;
    if (pixels == nullptr || width <= 0 || height <= 0 || (format != kTexFormatRGB24 && format != kTexFormatRGBA32))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, &out, &AppendBlock, &Flush);
    const bool written = WriteRows(png, info, pixels, width, height, rowBytes, format == kTexFormatRGBA32);
    png_destroy_write_struct(&png, &info);
    return written;
}

bool EncodeImageToPNG(const RasterView& image, dynamic_array<UInt8>& out)
{
    if (image.IsEmpty())
        return false;
    const TextureFormat target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    out.reserve(out.size() + 4096);
    const size_t before = out.size();
    bool written = false;
    if (image.GetFormat() == target)
    {
        written = WritePNGToMemory(image.GetPixels(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(), target,
                                   out);
    }
    else
    {
        RasterImage converted(image.GetWidth(), image.GetHeight(), target);
        RasterView::Blit(converted, image, 0);
        written = WritePNGToMemory(converted.GetPixels(), converted.GetWidth(), converted.GetHeight(),
                                   converted.GetRowBytes(), target, out);
    }
    if (written && out.size() > before)
        return true;
    out.resize_uninitialized(before);
    return false;
}

bool SaveImageToPNGFile(const RasterView& image, const std::string& path)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}

/*
 * Encodes images to PNG by feeding rows to libpng, whose output goes through a callback into a
 * growing byte array. SaveImageToPNGFile calls EncodeImageToPNG, which converts the pixels if
 * needed and calls WritePNGToMemory; that creates the libpng structures, runs WriteRows and
 * destroys them whatever the outcome. Failures inside libpng, and running out of memory in the
 * callback, meet in OnError, which jumps back into WriteRows. Only EncodeImageToPNG cuts the array
 * back to its earlier size after a failure.
 */
#include "Runtime/Textures/ImagePNG.h"

#include "Runtime/Core/Files/FileUtilities.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

namespace ImagePNGDetail
{
// What libpng hands back to AppendBlock as its io pointer. It sits in WritePNGToMemory's frame, so
// it outlives the whole encode.
struct WriteTarget
{
    dynamic_array<UInt8>* out;
    AppendBytesFunction append;
};

// Running out of memory for the output is a libpng error like any other.
void PNGCBAPI AppendBlock(png_structp png, png_bytep data, size_t count)
{
    WriteTarget* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
    // The exception must not unwind through libpng's C frames, so it is caught here. The error is
    // raised only after the handler has ended, because a long jump out of the handler would skip
    // releasing the exception.
    bool appended = true;
    try
    {
        target->append(*target->out, data, count);
    }
    catch (const std::bad_alloc&)
    {
        appended = false;
    }
    if (!appended)
        png_error(png, "Out of memory for the encoded image");
}

// Nothing is buffered here, yet the function is needed: given a null flush, libpng falls back on
// its own, which treats the io pointer as a FILE.
void PNGCBAPI Flush(png_structp) {}

// libpng reports failures by a long jump back into WriteRows; the caller learns of them by the
// result.
void PNGCBAPI OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PNGCBAPI OnWarning(png_structp, png_const_charp) {}

// Every libpng call of an encode, behind one recovery point: nothing here owns resources that a
// long jump would skip releasing. The caller destroys the structures.
bool WriteRows(png_structp png, png_infop info, WriteTarget* target, const UInt8* pixels, int width, int height,
               int rowBytes, bool alpha)
{
    // Zero on the direct call; OnError comes back here with 1.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, target, &AppendBlock, &Flush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The offset is widened before multiplying: row 40000 of 65536-byte rows starts past what an
    // int can hold.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, pixels + ptrdiff_t(y) * rowBytes);
    png_write_end(png, info);
    return true;
}
} // namespace ImagePNGDetail

// The bytes must not lie inside out, since reserving may move its storage before they are copied.
void AppendBytes(dynamic_array<UInt8>& out, const void* bytes, size_t count)
{
    const size_t needed = out.size() + count;
    if (out.capacity() < needed)
        out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    const size_t at = out.size();
    out.resize_uninitialized(needed);
    // An empty append may come with a null pointer, which memcpy does not allow even for zero
    // bytes.
    if (count != 0)
        std::memcpy(out.data() + at, bytes, count);
}

// On failure, out may already hold part of a file; a direct caller has to cut it back itself.
bool WritePNGToMemory(const UInt8* pixels, int width, int height, int rowBytes, TextureFormat format,
                      dynamic_array<UInt8>& out, AppendBytesFunction append)
{
    using namespace ImagePNGDetail;
    if (pixels == nullptr || width <= 0 || height <= 0 || (format != kTexFormatRGB24 && format != kTexFormatRGBA32))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    WriteTarget target{&out, append};
    const bool written =
        info != nullptr && WriteRows(png, info, &target, pixels, width, height, rowBytes, format == kTexFormatRGBA32);
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    return written;
}

bool EncodeImageToPNG(const RasterView& image, dynamic_array<UInt8>& out)
{
    if (image.IsEmpty())
        return false;
    const TextureFormat target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    RasterImage converted;
    const RasterView* source = &image;
    if (image.GetFormat() != target)
    {
        // Reformat returns no result here, so an image still empty afterwards is how a failed
        // allocation shows.
        converted.Reformat(image.GetWidth(), image.GetHeight(), target, true);
        if (converted.IsEmpty())
            return false;
        RasterView::Blit(converted, image, 0);
        source = &converted;
    }
    const size_t before = out.size();
    out.reserve(before + 4096);
    if (WritePNGToMemory(source->GetPixels(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), target,
                         out) &&
        out.size() > before)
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

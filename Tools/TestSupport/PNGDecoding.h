#pragma once
// Reads PNG files and bytes whole for tests that check what the engine wrote (libpng's simple
// reading interface; the test program links libpng).
//   DecodedPNG png;
//   ASSERT_TRUE(DecodePNGFile(path, png));   // png.rgba holds the pixels, top row first

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

struct DecodedPNG
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;           // what the file stores; the pixels are always RGBA
    std::vector<unsigned char> rgba; // top row first, as the file stores it
};

namespace png_decoding_detail
{
inline bool Finish(png_image& image, DecodedPNG& decoded)
{
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
        return false;
    decoded.width = int(image.width);
    decoded.height = int(image.height);
    return true;
}
} // namespace png_decoding_detail

// False when the bytes are not a valid PNG file.
inline bool DecodePNG(const void* bytes, size_t size, DecodedPNG& decoded)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&image, bytes, size) && png_decoding_detail::Finish(image, decoded);
}

inline bool DecodePNGFile(const std::string& path, DecodedPNG& decoded)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_file(&image, path.c_str()) && png_decoding_detail::Finish(image, decoded);
}

#pragma once
// PNG encoding of CPU images through libpng. Images with an alpha channel are written as RGBA,
// others as RGB; formats other than RGBA32 and RGB24 are converted first. Rows are stored top row
// first (images keep their bottom row first). The file holds the signature, IHDR, the IDAT chunks
// and IEND, deflated at the fastest level, so the same image always gives the same bytes.
//
//   dynamic_array<UInt8> bytes(kMemTempAlloc);
//   if (EncodeImageToPNG(image, bytes)) ...
//   SaveImageToPNGFile(image, "/tmp/shot.png");
//
// Decoding, and JPEG, are in ImageCodecs.h.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Textures/RasterImage.h"

#include <string>

// How the encoders append what the libraries emit: count bytes added to out, its capacity grown
// to the larger of what is needed and one and a half times what it had.
void AppendBytes(dynamic_array<UInt8>& out, const void* bytes, size_t count);
typedef void (*AppendBytesFunction)(dynamic_array<UInt8>& out, const void* bytes, size_t count);

// Appends the PNG file of the image to out. False, with out as it was (beyond what was reserved),
// when the image is empty, its conversion cannot be allocated or libpng fails.
bool EncodeImageToPNG(const RasterView& image, dynamic_array<UInt8>& out);
// The library half: pixels of RGB24 (colour type RGB) or RGBA32 (RGB with alpha), bottom row first,
// appended through the function.
bool WritePNGToMemory(const UInt8* pixels, int width, int height, int rowBytes, TextureFormat format,
                      dynamic_array<UInt8>& out, AppendBytesFunction append = &AppendBytes);
// Encodes and writes the file through the file layer; the result is that of the write.
bool SaveImageToPNGFile(const RasterView& image, const std::string& path);

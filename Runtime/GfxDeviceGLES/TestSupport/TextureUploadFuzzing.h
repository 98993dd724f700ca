#pragma once
// One input of the texture-upload fuzz target: volume, 2D, cube and region uploads through the
// OpenGL ES device with the sizes, format, level count, face stride and region read from the
// input, and the rest of the input as the texture data. Whatever the sizes claim, the device may
// only allocate for what the data holds. The fuzz target and the seed replay test share it.
//
// Layout (big-endian 16-bit sizes; missing bytes read as 0):
//   0 kind (0 volume, 1 2D, 2 cube, 3 2D and then a region of it)   1 format
//   2-3 width   4-5 height   6-7 depth   8 mip count
//   9 flags (bit 0: the device lacks the format and decodes or converts it; bit 1: sRGB)
//   10-11 face stride of a cube   12-15 the region's x, y, width and height   16... data

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

enum
{
    kTextureUploadFuzzHeaderSize = 16
};

// Uploads, then deletes the texture. Answers whether GL reported an error on the way (the errors
// are taken, so that the next input starts clean).
inline bool RunTextureUploadFuzzInput(GfxDeviceGLES& device, const UInt8* input, size_t size)
{
    auto byte = [&](size_t at) { return at < size ? int(input[at]) : 0; };
    auto word = [&](size_t at) { return (byte(at) << 8) | byte(at + 1); };
    const int kind = byte(0) % 4;
    const TextureFormat format = TextureFormat(byte(1));
    const int width = word(2), height = word(4), depth = word(6);
    const int mipCount = byte(8);
    const int flags = byte(9);
    const size_t faceStride = size_t(word(10));
    const UInt8* data = size > kTextureUploadFuzzHeaderSize ? input + kTextureUploadFuzzHeaderSize : input + size;
    const size_t dataSize = size > kTextureUploadFuzzHeaderSize ? size - kTextureUploadFuzzHeaderSize : 0;
    const int colorSpace = (flags & 2) != 0 ? 1 : 0;

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool inTable = format >= 0 && format < kTextureFormatCount;
    const bool supported = inTable && caps.supportsTextureFormat[format];
    if (inTable && (flags & 1) != 0)
        caps.supportsTextureFormat[format] = false;

    const TextureID texture = device.CreateTextureID();
    switch (kind)
    {
        case 0: device.UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, 0); break;
        case 2:
            device.UploadTextureCube(texture, data, dataSize, faceStride, width, format, mipCount, 0, colorSpace);
            break;
        default:
            device.UploadTexture2D(texture, 2, data, dataSize, width, height, format, mipCount, 0, 0, colorSpace);
            if (kind == 3)
                device.UploadTextureSubData2D(texture, data, dataSize, byte(8) % 4, byte(12), byte(13), byte(14),
                                              byte(15), format, colorSpace);
            break;
    }
    device.DeleteTexture(texture);

    if (inTable)
        caps.supportsTextureFormat[format] = supported;
    bool glError = false;
    while (device.GetGL().gl.glGetError() != GL_NO_ERROR)
        glError = true;
    return glError;
}

/*
 * Answers copy and readback questions from GL enums alone, with no GL call. CanCopyTexSubImage
 * looks up both format rows, tries the cheap verdicts first, and falls back on the channel counts
 * from FormatChannelCounts. ReadbackImageLayout stands apart and relates a CPU image format to the
 * format the driver reads.
 */
#include "Runtime/GfxDeviceGLES/FramebufferCopiesGLES.h"

#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"
#include "Runtime/Textures/TextureFormat.h"

// Depth formats succeed with zero channels, so a caller has to test the sum as well as the result.
// On false, counts is left as it was.
bool FormatChannelCounts(GLenum baseFormat, ChannelCountsGLES& counts)
{
    switch (baseFormat)
    {
        case GL_DEPTH_COMPONENT:
        case GL_DEPTH_STENCIL: counts = {0, 0}; return true;
        case GL_RED:
        case GL_RED_INTEGER: counts = {1, 0}; return true;
        case GL_RG:
        case GL_RG_INTEGER: counts = {2, 0}; return true;
        case GL_ALPHA: counts = {0, 1}; return true;
        case GL_RGB:
        case GL_RGB_INTEGER: counts = {3, 0}; return true;
        case GL_RGBA:
        case GL_RGBA_INTEGER: counts = {3, 1}; return true;
        default: return false;
    }
}

bool ReadbackImageLayout(int imageFormat, GLenum readFormat, int& bytesPerPixel, bool& mismatch)
{
    // The ARGB cases use this as an exclusion list: any read format outside these four counts as a
    // match. RGB565 expects the packed type enum in place of a format, so GL_RGB is a mismatch
    // there.
    const bool packedOrPlain = readFormat == GL_ALPHA || readFormat == GL_RGB || readFormat == GL_RGBA ||
                               readFormat == GL_UNSIGNED_SHORT_5_6_5;
    switch (imageFormat)
    {
        case kTexFormatAlpha8:
            bytesPerPixel = 1;
            mismatch = readFormat != GL_ALPHA;
            return true;
        case kTexFormatRGB24:
            bytesPerPixel = 3;
            mismatch = readFormat != GL_RGB;
            return true;
        case kTexFormatRGBA32:
            bytesPerPixel = 4;
            mismatch = readFormat != GL_RGBA;
            return true;
        case kTexFormatARGB32:
            bytesPerPixel = 4;
            mismatch = packedOrPlain;
            return true;
        case kTexFormatARGBFloat:
            bytesPerPixel = 16;
            mismatch = packedOrPlain;
            return true;
        case kTexFormatRGB565:
            bytesPerPixel = 2;
            mismatch = readFormat != GL_UNSIGNED_SHORT_5_6_5;
            return true;
        case kTexFormatRGBAHalf:
            bytesPerPixel = 8;
            mismatch = readFormat != GL_RGBA;
            return true;
        case kTexFormatRGBAFloat:
            bytesPerPixel = 16;
            mismatch = readFormat != GL_RGBA;
            return true;
        default: return false;
    }
}

namespace
{
bool IsSRGBRow(const GLFormatRowGLES& row)
{
    return row.internalFormat == GL_SRGB8 || row.internalFormat == GL_SRGB8_ALPHA8;
}
} // namespace

bool CanCopyTexSubImage(const GLTranslateGLES& translate, int sourceRow, int destinationRow, bool desktopLevel)
{
    // Equal rows pass before the other tests, so an sRGB or depth row may be copied to itself.
    if (sourceRow == destinationRow)
        return true;
    const GLFormatRowGLES& source = translate.GetFormat(sourceRow);
    const GLFormatRowGLES& destination = translate.GetFormat(destinationRow);
    if (translate.FormatIsInteger(sourceRow) != translate.FormatIsInteger(destinationRow))
        return false;
    if (desktopLevel)
        return true;
    if (IsSRGBRow(source) || IsSRGBRow(destination))
        return false;
    ChannelCountsGLES from = {};
    ChannelCountsGLES to = {};
    if (!FormatChannelCounts(source.format, from) || !FormatChannelCounts(destination.format, to))
        return false;
    // Without this, RGBA {3,1} to depth {0,0} would pass the comparison below.
    if (from.color + from.alpha == 0 || to.color + to.alpha == 0)
        return false;
    // A copy may drop channels but not invent them: RGBA {3,1} to RGB {3,0} passes, while RGB to
    // RGBA fails because alpha 0 is less than 1.
    return from.color >= to.color && from.alpha >= to.alpha;
}

#pragma once
// The decisions behind copies out of the current target: whether one GL format may be copied
// into another by channels, and how a CPU image of a texture format receives a readback.

#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

class GLTranslateGLES;

// Colour and alpha channels of a GL base format; false for a base format the channel rule never
// copies.
struct ChannelCountsGLES
{
    int color;
    int alpha;
};
bool FormatChannelCounts(GLenum baseFormat, ChannelCountsGLES& counts);

// Bytes per pixel of a readback image of the texture format, and whether the driver's read
// format differs from what the image holds; false for an image format readbacks do not serve.
bool ReadbackImageLayout(int imageFormat, GLenum readFormat, int& bytesPerPixel, bool& mismatch);

// Whether glCopyTexSubImage2D may copy from a surface of the source row into a texture of the
// destination row.
bool CanCopyTexSubImage(const GLTranslateGLES& translate, int sourceRow, int destinationRow, bool desktopLevel);

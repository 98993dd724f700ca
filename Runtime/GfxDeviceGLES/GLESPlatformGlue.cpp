/*
 * Forwards each request of the device to the matching hook of the installed glue, or applies a
 * default. Record and hook are tested separately, so a shell may fill in only some hooks.
 */
#include "Runtime/GfxDeviceGLES/GLESPlatformGlue.h"

#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.h"

namespace GLESPlatformGlueDetail
{
// Fetched anew for each request, so installing or removing the glue takes effect on the next one.
const GLESPlatformGlue* Glue()
{
    return GetGfxDevicePlatformGlue();
}
} // namespace GLESPlatformGlueDetail

bool InitGLESContextGlue(int glesMajorVersion)
{
    const GLESPlatformGlue* glue = GLESPlatformGlueDetail::Glue();
    if (glue != nullptr && glue->initContext != nullptr)
        return glue->initContext(glesMajorVersion);
    // Without a hook nothing is created and the version is ignored; the caller must already have a
    // context current.
    return GetCurrentGLContext() != nullptr;
}

void AcquireGLESContext()
{
    const GLESPlatformGlue* glue = GLESPlatformGlueDetail::Glue();
    if (glue != nullptr && glue->acquireContext != nullptr)
        glue->acquireContext();
}

void ReleaseGLESContext()
{
    const GLESPlatformGlue* glue = GLESPlatformGlueDetail::Glue();
    if (glue != nullptr && glue->releaseContext != nullptr)
        glue->releaseContext();
}

void PresentGLESFrame(const GLESFrameStatistics& statistics)
{
    const GLESPlatformGlue* glue = GLESPlatformGlueDetail::Glue();
    if (glue != nullptr && glue->present != nullptr)
        glue->present(statistics);
}

void ReleaseGLESBlitter()
{
    const GLESPlatformGlue* glue = GLESPlatformGlueDetail::Glue();
    if (glue != nullptr && glue->releaseBlitter != nullptr)
        glue->releaseBlitter();
}

bool IsGLESDeviceStateValid()
{
    return true;
}

bool HandleInvalidGLESState(bool* contextLost)
{
    const GLESPlatformGlue* glue = GLESPlatformGlueDetail::Glue();
    // The hook gets the pointer as it came, null included; only the default path tests it.
    if (glue != nullptr && glue->handleInvalidState != nullptr)
        return glue->handleInvalidState(contextLost);
    if (contextLost != nullptr)
        *contextLost = false;
    return true;
}

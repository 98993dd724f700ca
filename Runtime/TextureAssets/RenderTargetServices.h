#pragma once
// What render textures, the temporary render-texture pool and pass application need of the camera
// being rendered and of the screen: the render manager installs it.
// While the slot is empty there is no current camera (camera-sized requests fail, grab passes do
// nothing), the back buffer's viewport is the back-buffer surface's size, and released render
// textures concern no camera.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class RenderTexture;

struct CurrentCameraInfo
{
    RectInt pixelRect;       // the camera's screen rectangle rounded to whole pixels
    bool viewportRectOnBack; // the back buffer's viewport follows pixelRect
    bool hdr;                // the camera renders in high dynamic range
};

class IRenderTargetServices
{
public:
    virtual ~IRenderTargetServices() = default;
    // The camera being rendered; false when none is.
    virtual bool GetCurrentCamera(CurrentCameraInfo& outCamera) = 0;
    // The screen's size in pixels; false when unknown.
    virtual bool GetScreenSize(int& outWidth, int& outHeight) = 0;
    // A render texture's surface is about to go: cameras rendering into it drop it.
    virtual void OnRenderTextureReleased(RenderSurfaceBase* surface, RenderTexture* texture) = 0;
};

// Null while none is installed.
IRenderTargetServices* GetRenderTargetServices();
void SetRenderTargetServices(IRenderTargetServices* services);

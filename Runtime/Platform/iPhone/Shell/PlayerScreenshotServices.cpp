#include "Runtime/Platform/iPhone/Shell/PlayerScreenshotServices.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/TextureAssets/Texture.h"

#include <cmath>

namespace PlayerScreenshotServicesDetail
{
struct SavedTexture
{
    SInt32 instanceID;
    float mipBias;
};

// What the passes change, kept from their start to their end.
struct SavedState
{
    dynamic_array<SavedTexture> textures{kMemTexture};
    int minimumAniso = 1;
    int maximumAniso = 1;
};
SavedState* s_Saved = nullptr;

// The screen in whole pixels; its size is already whole, and the device needs no adjustment of
// the rectangle on this platform. Without a screen manager the capture takes the current target.
bool GetScreenRect(RectInt& rect)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    rect = RectInt{0, 0, screen->GetWidth(), screen->GetHeight()};
    return true;
}

void BeginSupersizedPasses(int factor)
{
    ORVEX_DELETE(s_Saved, kMemTexture);
    s_Saved = ORVEX_NEW(SavedState, kMemTexture)();
    // The cameras' viewports and projections are kept here once a render manager lists them.
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Texture), instanceIDs, true);
    const float sharper = 1.0F + std::log2(float(factor));
    for (SInt32 instanceID : instanceIDs)
    {
        Texture* texture = CastObjectTo<Texture>(Object::IDToPointer(instanceID));
        if (texture == nullptr)
            continue;
        GLTextureSettings& settings = texture->GetSettingsForWriting();
        s_Saved->textures.push_back(SavedTexture{instanceID, settings.m_MipBias});
        if (texture->HasMipLevels() && texture->SerializedDimension() == kTexDim2D)
        {
            settings.m_MipBias -= sharper;
            texture->PushSamplerSettings();
        }
    }
    Texture::GetAnisoLimits(s_Saved->minimumAniso, s_Saved->maximumAniso);
    Texture::SetAnisoLimits(16, 16);
}

// The screen's cameras rendered again with the pass's sub-pixel offset: the pass's pixel (x, y)
// shows the scene at (x + (h + 0.5) / factor - 0.5, y + (v + 0.5) / factor - 0.5), which the
// capture puts at (x * factor + h, y * factor + v). Each camera's own matrices come back after.
void RenderJitteredCameras(int factor, int h, int v)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    const float offsetX = (float(h) + 0.5F) / float(factor) - 0.5F;
    const float offsetY = (float(v) + 0.5F) / float(factor) - 0.5F;
    struct Saved
    {
        SInt32 instanceID;
        Camera::MatrixState state;
    };
    dynamic_array<Saved> saved(kMemTempAlloc);
    for (SInt32 instanceID : manager->GetOnscreenCameras())
    {
        Camera* camera = CastObjectTo<Camera>(Object::IDToPointer(instanceID));
        if (camera == nullptr)
            continue;
        const RectInt viewport = camera->GetScreenViewportRectInt();
        if (viewport.width <= 0 || viewport.height <= 0)
            continue;
        saved.push_back(Saved{instanceID, {}});
        camera->SaveMatrixState(saved.back().state);
        // A shift of the whole picture in clip space: two units are the viewport's width.
        Matrix4x4f shift;
        shift.SetTranslate(
            Vector3f(-2.0F * offsetX / float(viewport.width), -2.0F * offsetY / float(viewport.height), 0.0F));
        Matrix4x4f jittered;
        MultiplyMatrices4x4(shift, camera->GetProjectionMatrix(), jittered);
        camera->SetProjectionMatrix(jittered);
    }
    manager->RenderCameras(0);
    for (const Saved& entry : saved)
    {
        if (Camera* camera = CastObjectTo<Camera>(Object::IDToPointer(entry.instanceID)))
            camera->RestoreMatrixState(entry.state);
    }
}

void RenderSupersizedPass(int factor, int h, int v)
{
    // Each pass draws the whole frame anew, the cameras first, so the interface is drawn once
    // over each pass's own picture.
    RenderJitteredCameras(factor, h, v);
    const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    if (callbacks.canvasRenderForCamera != nullptr)
        callbacks.canvasRenderForCamera(0);
    if (callbacks.canvasWillRender != nullptr)
        callbacks.canvasWillRender();
    if (callbacks.canvasAfterJobSync != nullptr)
        callbacks.canvasAfterJobSync();
    PlayerRenderOverlays(0); // the immediate-mode GUI, without sRGB writes
    if (callbacks.canvasRenderOverlays != nullptr)
        callbacks.canvasRenderOverlays(0);
}

void EndSupersizedPasses()
{
    if (s_Saved == nullptr)
        return;
    Texture::SetAnisoLimits(s_Saved->minimumAniso, s_Saved->maximumAniso);
    for (const SavedTexture& saved : s_Saved->textures)
    {
        Texture* texture = CastObjectTo<Texture>(Object::IDToPointer(saved.instanceID));
        if (texture == nullptr)
            continue;
        texture->GetSettingsForWriting().m_MipBias = saved.mipBias;
        texture->PushSamplerSettings();
    }
    ORVEX_DELETE(s_Saved, kMemTexture);
    s_Saved = nullptr;
}

const ScreenshotServices kServices = {&GetScreenRect, &BeginSupersizedPasses, &RenderSupersizedPass,
                                      &EndSupersizedPasses};
} // namespace PlayerScreenshotServicesDetail

void InstallPlayerScreenshotServices()
{
    SetScreenshotServices(&PlayerScreenshotServicesDetail::kServices);
}

void UninstallPlayerScreenshotServices()
{
    SetScreenshotServices(nullptr);
}

/*
 * Keeps the surface, requested and current sizes and two orientations in one process-wide state,
 * which the class and the free functions share. The view reports through UpdateSurfaceSize, which
 * corrects the orientation, turns the requested size to match it and derives the current size that
 * the getters return. Resolution and orientation requests leave the current size alone; it changes
 * with the next report or through SetCurrentScreenSize, and both of those notify the cameras.
 */
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"

#include "Platform/UIKit/ViewController.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Platform/iPhone/Shell/DeviceInfo.h"
#include "Runtime/Platform/iPhone/Shell/PlatformServices.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Rendering/RenderManager.h"

#include <utility>

namespace ScreenManagerIPhoneDetail
{
// Belongs to no screen manager object, so a size reported before one is created is still there
// when its getters are first called.
ScreenState s_State;

bool IsPortrait(int orientation)
{
    return orientation == 1 || orientation == 2;
}

bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}

// Cameras whose aspect follows the screen take the new size.
void TellCamerasOfScreenSize()
{
    // Without a render manager the notice is dropped, but the new size is already stored.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->OnScreenSizeChanged();
}
} // namespace ScreenManagerIPhoneDetail

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullscreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    ScreenManagerIPhoneDetail::s_State.requestedWidth = width;
    ScreenManagerIPhoneDetail::s_State.requestedHeight = height;
    // The swap happens at once: 480 by 320 requested while the effective orientation is 1 is
    // stored as 320 by 480. With orientation 0 the pair stays as given.
    FixRequestedSize(GetEffectiveOrientationRequest());
}

bool ScreenManagerIPhone::SetResolutionImmediate(int, int, bool, int)
{
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = ScreenManagerIPhoneDetail::s_State.currentWidth;
    resolution.height = ScreenManagerIPhoneDetail::s_State.currentHeight;
    resolution.refreshRate = 60;
    return resolution;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    // The timeout itself is not stored, so this reads 15 after SetSleepTimeout(300).
    return IsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetIdleTimerEnabled(timeout != -1);
}

int ScreenManagerIPhone::GetWidth() const
{
    return ScreenManagerIPhoneDetail::s_State.currentWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return ScreenManagerIPhoneDetail::s_State.currentHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return GetScreenDPI();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    ScreenManagerIPhoneDetail::s_State.requestedOrientation = orientation;
    // Value 5 names no shape to fit, so the current orientation decides the swap.
    FixRequestedSize(orientation == 5 ? ScreenManagerIPhoneDetail::s_State.currentOrientation : orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return ScreenManagerIPhoneDetail::s_State.currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

ScreenManager* CreateScreenManagerIPhone()
{
    return ORVEX_NEW(ScreenManagerIPhone, kMemManager)();
}

ScreenManagerIPhone* GetScreenManagerIPhone()
{
    return dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
}

void ScreenManagerIPhone::AutorotationMaskChanged()
{
    ViewController::AttemptRotationToDeviceOrientation();
}

void ConfigureScreenFromPlayerSettings(ScreenManager& screen, const ShellPlayerSettings& settings)
{
    screen.SetAllowedAutorotations(settings.allowedAutorotateToPortrait, settings.allowedAutorotateToPortraitUpsideDown,
                                   settings.allowedAutorotateToLandscapeRight,
                                   settings.allowedAutorotateToLandscapeLeft);
    // In the settings 4 stands for automatic rotation, while as an orientation 4 is landscape
    // right, so it must not be passed on unchanged.
    if (settings.defaultScreenOrientation == 4)
        screen.RequestOrientation(5);
    else
        screen.RequestDefaultOrientation(settings.defaultScreenOrientation);
}

void FixRequestedSize(int orientation)
{
    using namespace ScreenManagerIPhoneDetail;
    // These are references, so the swap below changes the stored request itself.
    int& width = s_State.requestedWidth;
    int& height = s_State.requestedHeight;
    if (width <= 0 || height <= 0)
        return;
    // Strict comparisons leave a square size alone and make repeated calls harmless: 320 by 480 in
    // portrait is not swapped a second time.
    if ((IsPortrait(orientation) && height < width) || (IsLandscape(orientation) && width < height))
        std::swap(width, height);
}

int UpdateSurfaceSize(int width, int height, int orientation)
{
    using namespace ScreenManagerIPhoneDetail;
    // Stored ahead of the early return, so a report of 0 still replaces these three values.
    s_State.currentOrientation = orientation;
    s_State.surfaceWidth = width;
    s_State.surfaceHeight = height;
    if (orientation == 0)
        return 0;

    // The shape wins over the report: 1136 by 640 turns 1 into 3 and 2 into 4, while 640 by 1136
    // turns 3 into 2 and 4 into 1. The two mappings are not inverses, since 1 goes to 3 but 3 goes
    // to 2.
    if (height < width && IsPortrait(orientation))
        orientation = orientation == 1 ? 3 : 4;
    else if (width < height && IsLandscape(orientation))
        orientation = orientation == 3 ? 2 : 1;
    s_State.currentOrientation = orientation;

    // Needs the corrected orientation, and must come before the current size is taken from the
    // requested one below.
    FixRequestedSize(orientation);
    // A fixed request gives way to what the screen shows. The 5 has to survive, because it is the
    // only mark of automatic rotation.
    if (s_State.requestedOrientation != 5)
        s_State.requestedOrientation = orientation;
    s_State.currentWidth = s_State.requestedWidth > 0 ? s_State.requestedWidth : width;
    s_State.currentHeight = s_State.requestedHeight > 0 ? s_State.requestedHeight : height;
    TellCamerasOfScreenSize();
    return orientation;
}

void SetCurrentScreenSize(int width, int height)
{
    // These values last until the next UpdateSurfaceSize with a nonzero orientation, which derives
    // the current size anew.
    ScreenManagerIPhoneDetail::s_State.currentWidth = width;
    ScreenManagerIPhoneDetail::s_State.currentHeight = height;
    ScreenManagerIPhoneDetail::TellCamerasOfScreenSize();
}

void GetSurfaceSizeForRendering(int& width, int& height)
{
    using namespace ScreenManagerIPhoneDetail;
    // The fallback is the current size, not the surface size, so a value given to
    // SetCurrentScreenSize shows up here.
    width = s_State.requestedWidth > 0 ? s_State.requestedWidth : s_State.currentWidth;
    height = s_State.requestedHeight > 0 ? s_State.requestedHeight : s_State.currentHeight;
}

int GetEffectiveOrientationRequest(int* rawRequest)
{
    using namespace ScreenManagerIPhoneDetail;
    if (rawRequest != nullptr)
        *rawRequest = s_State.requestedOrientation;
    return s_State.requestedOrientation == 5 ? s_State.currentOrientation : s_State.requestedOrientation;
}

bool IsAutorotationRequested()
{
    return ScreenManagerIPhoneDetail::s_State.requestedOrientation == 5;
}

bool IsOrientationAllowed(int orientation)
{
    // Must precede the shift below, as shifting a 32-bit value by a negative count or by 32 is
    // undefined.
    if (orientation < 1 || orientation > 32)
        return false;
    const ScreenManager* screen = GetScreenManagerPtr();
    // Orientation 3 tests 1 << 2, the mask value 4. Without a screen manager no orientation is
    // allowed.
    return screen != nullptr && (UInt32(screen->GetAllowedAutorotationMask()) & (1U << (orientation - 1))) != 0;
}

const ScreenState& GetScreenState()
{
    return ScreenManagerIPhoneDetail::s_State;
}

void ResetScreenState()
{
    ScreenManagerIPhoneDetail::s_State = ScreenState();
}

#pragma once
// The screen manager of this platform. The real size of the screen comes from the main view
// whenever its drawing surface changes (UpdateSurfaceSize); a script may ask for a smaller
// resolution, and the orientation may be fixed or automatic. It keeps these consistent: a
// reported orientation that does not match the surface's shape is corrected, a requested width
// and height that do not match the orientation are swapped, and the engine is told the requested
// size when there is one, else the surface size.
//
// Orientations: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right; requests
// also 5, automatic rotation. The values live in process-wide storage: the view reports to it
// before and after the engine's screen manager exists.

#include "Runtime/PlayerInterface/ScreenManager.h"

struct ShellPlayerSettings;

class ScreenManagerIPhone : public ScreenManager
{
public:
    // Also stores the width and height as the requested size, swapped to fit the effective
    // orientation.
    void RequestResolution(int width, int height, int fullscreen, int refreshRate) override;
    // The requested size took effect when it was requested: nothing to do, true.
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    // The current size at 60 Hz.
    ScreenResolution GetCurrentResolution() const override;
    // 15 while the system may sleep (its idle timer runs), -1 while it may not.
    int GetSleepTimeout() const override;
    // -1 keeps the system awake; any other value lets it sleep.
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    // The device's screen density.
    float GetDPI() const override;
    // Stores the request (5: automatic rotation) and swaps a requested size to fit it.
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    // Only the view changes the orientation: prints a warning and changes nothing.
    void SetScreenOrientation(int orientation) override;

protected:
    // The interface may turn to the device's orientation now that it is allowed.
    void AutorotationMaskChanged() override;
};

// The factory the platform installs (allocates under kMemManager).
ScreenManager* CreateScreenManagerIPhone();
// The installed screen manager when it is this platform's, else null.
ScreenManagerIPhone* GetScreenManagerIPhone();

// Start-up from the player settings: the autorotation mask (portrait -> bit 1, portrait upside
// down -> 2, landscape right -> 8, landscape left -> 4), then the first orientation request (the
// default orientation 4 requests 5; 0 -> 1, 1 -> 2, 2 -> 4, 3 -> 3; anything else nothing).
void ConfigureScreenFromPlayerSettings(ScreenManager& screen, const ShellPlayerSettings& settings);

// The main view reports its surface size and orientation; answers the corrected orientation (0
// leaves all but the surface size and the orientation unchanged and answers 0). The render manager,
// when there is one, tells its on-screen cameras of the new size.
int UpdateSurfaceSize(int width, int height, int orientation);
// The size the engine is told, set when a render surface is re-created; the cameras hear of it as
// above.
void SetCurrentScreenSize(int width, int height);
// The size the main view's surface should have: the requested one where there is one.
void GetSurfaceSizeForRendering(int& width, int& height);
// The requested orientation, or the current one while automatic rotation is requested; the raw
// request in the second result.
int GetEffectiveOrientationRequest(int* rawRequest = nullptr);
bool IsAutorotationRequested();
// Whether the installed screen manager's autorotation mask allows the orientation (1 to 32).
bool IsOrientationAllowed(int orientation);
// Swaps the requested size to fit the orientation (nothing without a requested size).
void FixRequestedSize(int orientation);

// The process-wide values, for tests and the display code.
struct ScreenState
{
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    int currentOrientation = 0;
    int requestedOrientation = 0;
};
const ScreenState& GetScreenState();
void ResetScreenState();

#pragma once
// The engine's interface to the screen: size, density, orientation and autorotation, resolution
// requests, the cursor and the device's sleep timeout. The base answers with portable defaults;
// the platform derives its own manager and installs it through the factory below, and
// InitializeScreenManager (engine start-up) creates it; everyone reaches it through
// GetScreenManager.
//
// Orientations: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right,
// 5 autorotation. Autorotation mask bits: 1 portrait, 2 portrait upside down, 4 landscape left,
// 8 landscape right.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the four values as the pending resolution (-1: keep the current value); the player
    // loop applies them once per frame through ApplyPendingResolution.
    virtual void RequestResolution(int width, int height, int fullscreen, int refreshRate);
    // Nothing pending: false. Otherwise SetResolutionImmediate with the pending values (each -1
    // replaced from the current state; only a pending full-screen value of 1 means full screen),
    // forgets them and answers true.
    virtual bool ApplyPendingResolution();
    // Puts a resolution into effect at once; the base cannot and answers false.
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    virtual void SetCurrentDisplay(int display) {}
    // The resolutions the screen offers; none here.
    virtual void GetResolutions(dynamic_array<ScreenResolution>& resolutions) const { resolutions.clear(); }
    // The display's own resolution; the current one here.
    virtual ScreenResolution GetDisplayResolution() const { return GetCurrentResolution(); }
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int timeout) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    // Stores the flag, then shows the cursor when it is shown and not locked.
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // RequestResolution with the pending values, each -1 taken from the current state.
    virtual void ReapplyResolution();
    virtual float GetDPI() const { return 0.0F; }
    virtual bool IsFullscreen() const { return m_Fullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_Orientation; }
    virtual void SetScreenOrientation(int orientation) { m_Orientation = orientation; }
    // Sets or clears one bit of the autorotation mask, then tells the platform (AutorotationMaskChanged).
    virtual void SetAllowedAutorotation(int bit, bool allowed);

    int GetAllowedAutorotationMask() const { return m_AutorotationMask; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // Stores the flag; clearing it unlocks the cursor.
    void SetAllowCursorLock(bool allowed);

    // The start-up requests from the player settings' default orientation: 0 -> 1, 1 -> 2, 2 -> 4,
    // 3 -> 3; any other value requests nothing (the platform requests 5 itself for 4).
    void RequestDefaultOrientation(int playerSettingsOrientation);
    // The autorotation mask from the player settings' four orientation flags (portrait -> bit 1,
    // portrait upside down -> 2, landscape right -> 8, landscape left -> 4).
    void SetAllowedAutorotations(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft);
    // The same from the loaded player settings; nothing before they are loaded.
    void InitializeAutorotation();

    // The pending values (-1: none).
    int GetPendingWidth() const { return m_PendingWidth; }
    int GetPendingHeight() const { return m_PendingHeight; }

protected:
    virtual void AutorotationMaskChanged() {}

private:
    int m_PendingWidth = -1;
    int m_PendingHeight = -1;
    int m_PendingFullscreen = -1;
    int m_PendingRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_Fullscreen = false;
    int m_AutorotationMask = 0;
    int m_Orientation = 1;
    int m_RequestedOrientation = 0;
};

// The platform's screen manager maker; InitializeScreenManager calls it. The manager is allocated
// with ORVEX_NEW under kMemManager (ReleaseScreenManager deletes it so).
typedef ScreenManager* (*ScreenManagerFactory)();
void SetScreenManagerFactory(ScreenManagerFactory factory);

// Creates the platform's screen manager (none while no factory is set) and installs it.
void InitializeScreenManager();
// Deletes the installed screen manager.
void ReleaseScreenManager();

// The installed screen manager; GetScreenManager requires one.
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();

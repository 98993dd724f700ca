/*
 * Holds the portable half of the screen manager: resolution requests are parked in pending fields,
 * and ApplyPendingResolution later turns them into one call of the virtual SetResolutionImmediate.
 * Size, full-screen state and cursor state are read through virtual getters, so a platform's
 * overrides feed the shared logic. The free functions own a single global instance: the factory
 * has to be set before InitializeScreenManager, and GetScreenManager needs the instance that this
 * call creates and ReleaseScreenManager deletes.
 */
#include "Runtime/PlayerInterface/ScreenManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"

namespace ScreenManagerDetail
{
ScreenManagerFactory s_Factory = nullptr;
ScreenManager* s_ScreenManager = nullptr;
} // namespace ScreenManagerDetail

void ScreenManager::RequestResolution(int width, int height, int fullscreen, int refreshRate)
{
    // A second request before the next apply replaces all four values, so a -1 in it drops an
    // earlier pending value.
    m_PendingWidth = width;
    m_PendingHeight = height;
    m_PendingFullscreen = fullscreen;
    m_PendingRefreshRate = refreshRate;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (m_PendingWidth == -1 && m_PendingHeight == -1 && m_PendingFullscreen == -1 && m_PendingRefreshRate == -1)
        return false;
    const int width = m_PendingWidth == -1 ? GetWidth() : m_PendingWidth;
    const int height = m_PendingHeight == -1 ? GetHeight() : m_PendingHeight;
    const bool fullscreen = m_PendingFullscreen == -1 ? IsFullscreen() : m_PendingFullscreen == 1;
    const int refreshRate = m_PendingRefreshRate == -1 ? GetCurrentResolution().refreshRate : m_PendingRefreshRate;
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    // Forgotten whatever SetResolutionImmediate answered: the true below means that a request was
    // pending, not that the screen accepted it.
    m_PendingWidth = m_PendingHeight = m_PendingFullscreen = m_PendingRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    // The base knows no refresh rate. This 0 is also what a request with refresh rate -1 ends up
    // passing on.
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // Sends the current state through the virtual setter again; a locked cursor is passed on as
    // hidden.
    SetShowCursor(GetShowCursor() && !GetLockCursor());
}

void ScreenManager::ReapplyResolution()
{
    const ScreenResolution current = GetCurrentResolution();
    // Spells out the current state instead of leaving -1, because ApplyPendingResolution does
    // nothing when all four values are -1.
    RequestResolution(m_PendingWidth == -1 ? GetWidth() : m_PendingWidth,
                      m_PendingHeight == -1 ? GetHeight() : m_PendingHeight,
                      m_PendingFullscreen == -1 ? (IsFullscreen() ? 1 : 0) : m_PendingFullscreen,
                      m_PendingRefreshRate == -1 ? current.refreshRate : m_PendingRefreshRate);
}

void ScreenManager::SetAllowedAutorotation(int bit, bool allowed)
{
    if (allowed)
        m_AutorotationMask |= bit;
    else
        m_AutorotationMask &= ~bit;
    AutorotationMaskChanged();
}

void ScreenManager::SetAllowCursorLock(bool allowed)
{
    m_AllowCursorLock = allowed;
    if (!allowed)
        SetLockCursor(false);
}

void ScreenManager::RequestDefaultOrientation(int playerSettingsOrientation)
{
    // Indexed by the settings value, which counts landscape right before landscape left; hence 4
    // stands before 3.
    static const int kOrientations[] = {1, 2, 4, 3};
    if (playerSettingsOrientation >= 0 && playerSettingsOrientation < 4)
        RequestOrientation(kOrientations[playerSettingsOrientation]);
}

void ScreenManager::SetAllowedAutorotations(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                            bool landscapeLeft)
{
    // Each call reports its own change, so AutorotationMaskChanged runs four times and the first
    // three may see a half-updated mask.
    SetAllowedAutorotation(1, portrait);
    SetAllowedAutorotation(2, portraitUpsideDown);
    SetAllowedAutorotation(8, landscapeRight);
    SetAllowedAutorotation(4, landscapeLeft);
}

void ScreenManager::InitializeAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (settings == nullptr)
        return;
    SetAllowedAutorotations(settings->IsOrientationAllowed(PlayerSettings::kPortrait),
                            settings->IsOrientationAllowed(PlayerSettings::kPortraitUpsideDown),
                            settings->IsOrientationAllowed(PlayerSettings::kLandscapeRight),
                            settings->IsOrientationAllowed(PlayerSettings::kLandscapeLeft));
}

void SetScreenManagerFactory(ScreenManagerFactory factory)
{
    ScreenManagerDetail::s_Factory = factory;
}

void InitializeScreenManager()
{
    using namespace ScreenManagerDetail;
    // A repeated call thus replaces the old manager without leaking it, and without a factory it
    // leaves none installed.
    ReleaseScreenManager();
    if (s_Factory != nullptr)
        s_ScreenManager = s_Factory();
}

void ReleaseScreenManager()
{
    using namespace ScreenManagerDetail;
    if (s_ScreenManager != nullptr)
        ORVEX_DELETE(s_ScreenManager, kMemManager);
    s_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    Assert(ScreenManagerDetail::s_ScreenManager != nullptr);
    return *ScreenManagerDetail::s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return ScreenManagerDetail::s_ScreenManager;
}

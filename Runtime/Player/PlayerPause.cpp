#include "Runtime/Player/PlayerPause.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/VersionString.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/PlayerInterface/ScreenManager.h"

namespace PlayerPauseDetail
{
int s_PauseState = 0;
bool s_QuitRequested = false;

// The platform's say on a pause change; this platform lets every state through.
int PlatformPauseHook(int state)
{
    return state;
}

// What the platform does when the application loses focus; nothing on this platform.
void PlatformFocusLostHook() {}

// Data built by old versions never got focus messages; the scripts in it do not expect them.
bool IsFocusMessageDataVersion()
{
    static const bool s_Gate = GetBuildSettings().GetVersionNumber() > ParseVersionString("2.6.1f3");
    return s_Gate;
}
} // namespace PlayerPauseDetail

int SetPlayerPause(int state, bool notify)
{
    using namespace PlayerPauseDetail;
    if (state == s_PauseState || (state == 1 && s_PauseState == 2))
        return s_PauseState;
    if (GetBuildSettingsIfExists() == nullptr)
        return 0;
    const int allowed = PlatformPauseHook(state);
    if (allowed != state)
        return allowed;
    if (IAudio* audio = GetIAudio())
        audio->SetPausedByPlayer(state != 0);
    // The paused interval is not frame time.
    if (TimeManager* time = GetTimeManagerIfExists())
        time->ResetFrameStep();
    if (state == 2)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    }
    s_PauseState = state;
    if ((state == 0 || state == 2) && notify)
        GetGlobalCallbacks().playerPauseChanged.Invoke(state == 2);
    return state;
}

int GetPlayerPause()
{
    using namespace PlayerPauseDetail;
    return s_PauseState == 0 ? 0 : PlatformPauseHook(s_PauseState);
}

void SetPlayerPauseStateDirectly(int state)
{
    PlayerPauseDetail::s_PauseState = state;
}

void SetPlayerFocus(bool focused)
{
    using namespace PlayerPauseDetail;
    if (GetBuildSettingsIfExists() == nullptr)
        return;
    if (!focused)
        PlatformFocusLostHook();
    if (!IsFocusMessageDataVersion())
        return;
    if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        services->BroadcastMessageToAllGameObjects(kOnApplicationFocus, focused ? 1 : 0);
}

void SetPlayerQuitRequested(bool requested)
{
    PlayerPauseDetail::s_QuitRequested = requested;
}

bool IsPlayerQuitRequested()
{
    return PlayerPauseDetail::s_QuitRequested;
}

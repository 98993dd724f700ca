/*
 * Answers the script-side internal calls from the engine: application state and paths, processor
 * count, clocks, screen and the preference store. The functions convert between scripting and
 * native types, with strings passing through UTF-8, and keep no state of their own. The clock and
 * screen functions look up their manager on every call and answer 0 without one. The registration
 * function at the end ties each function to the name it is called by.
 */
#include "Scripts/Engine/Application/OrvexEngineApplicationBindings.h"

#include "Runtime/Core/Files/ApplicationFolderPaths.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Runtime/Platform/iPhone/Shell/DeviceInfo.h"
#include "Runtime/Platform/iPhone/Shell/PlatformServices.h"
#include "Runtime/PlayerInterface/PlayerHelpers.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Scripts/Engine/Core/Logging.h"

namespace orvex_engine_application_bindings
{
bool Application_get_isPlaying()
{
    return IsPlaying();
}

// A constant, not derived from the platform number as the web player answer is.
bool Application_get_isEditor()
{
    return false;
}

bool Application_get_isWebPlayer()
{
    const int platform = GetRuntimePlatform();
    // Platform numbers 3 and 5 count as a web player; any other number gives false.
    return platform == 5 || platform == 3;
}

OrvexEngine::RuntimePlatform Application_get_platform()
{
    // The cast checks nothing, so the engine's platform numbers and the enum's values have to
    // agree.
    return OrvexEngine::RuntimePlatform(GetRuntimePlatform());
}

ScriptingStringPtr Application_get_streamingAssetsPath()
{
    // Taking c_str() inside the argument keeps a returned temporary alive until the call ends; a
    // pointer saved beforehand could dangle.
    return ScriptingStringNew(GetStreamingAssetsPath().c_str());
}

ScriptingStringPtr Application_get_temporaryCachePath()
{
    return ScriptingStringNew(GetTemporaryCachePath().c_str());
}

void Application_OpenURL(ScriptingStringPtr url)
{
    OpenURL(ScriptingStringToUTF8(url));
}

std::int32_t SystemInfo_get_processorCount()
{
    return GetProcessorCount();
}

// The clocks read nothing before the time manager exists.
float Time_get_time()
{
    // Fetched anew each time because the manager can be installed and removed while the process
    // runs; a cached pointer could outlive it.
    const TimeManager* time = GetTimeManagerIfExists();
    // Narrowing to float costs precision as time grows: from 65536 seconds, neighbouring floats
    // lie 1/128 second apart, so shorter steps can vanish between two readings.
    return time != nullptr ? float(time->GetCurTime()) : 0.0F;
}

float Time_get_deltaTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetDeltaTime() : 0.0F;
}

float Time_get_unscaledTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? float(time->GetUnscaledTime()) : 0.0F;
}

float Time_get_unscaledDeltaTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0F;
}

float Time_get_realtimeSinceStartup()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? float(time->GetRealtimeSinceStartup()) : 0.0F;
}

// The screen answers 0 before the platform's screen manager exists (start-up, tools).
std::int32_t Screen_get_width()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

std::int32_t Screen_get_height()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0F;
}

std::int32_t Screen_get_orientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // 0 lies outside the orientations 1 to 4, so a caller can tell a missing screen manager from a
    // real orientation.
    return screen != nullptr ? screen->GetScreenOrientation() : 0;
}

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, std::int32_t value)
{
    // PlayerPrefs here is the engine's own store class, not OrvexEngine::PlayerPrefs. Its false
    // result travels back to the script-side SetInt, which raises the exception.
    return PlayerPrefs::SetInt(ScriptingStringToUTF8(key), value);
}

bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(ScriptingStringToUTF8(key), ScriptingStringToUTF8(value));
}

std::int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, std::int32_t defaultValue)
{
    // The default goes along to the store, which decides whether the key holds an integer.
    return PlayerPrefs::GetInt(ScriptingStringToUTF8(key), defaultValue);
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}
} // namespace orvex_engine_application_bindings

// These names carry no parameter list, whereas the script side's call texts add one, as in
// TrySetInt(System.String,System.Int32). The one-argument GetInt needs no entry, since it calls
// the two-argument one.
void RegisterOrvexEngineApplicationBindings()
{
    using namespace orvex_engine_application_bindings;
    RegisterInternalCall("OrvexEngine.Application::get_isPlaying", &Application_get_isPlaying);
    RegisterInternalCall("OrvexEngine.Application::get_isEditor", &Application_get_isEditor);
    RegisterInternalCall("OrvexEngine.Application::get_isWebPlayer", &Application_get_isWebPlayer);
    RegisterInternalCall("OrvexEngine.Application::get_platform", &Application_get_platform);
    RegisterInternalCall("OrvexEngine.Application::get_streamingAssetsPath", &Application_get_streamingAssetsPath);
    RegisterInternalCall("OrvexEngine.Application::get_temporaryCachePath", &Application_get_temporaryCachePath);
    RegisterInternalCall("OrvexEngine.Application::OpenURL", &Application_OpenURL);
    RegisterInternalCall("OrvexEngine.SystemInfo::get_processorCount", &SystemInfo_get_processorCount);
    RegisterInternalCall("OrvexEngine.Time::get_time", &Time_get_time);
    RegisterInternalCall("OrvexEngine.Time::get_deltaTime", &Time_get_deltaTime);
    RegisterInternalCall("OrvexEngine.Time::get_unscaledTime", &Time_get_unscaledTime);
    RegisterInternalCall("OrvexEngine.Time::get_unscaledDeltaTime", &Time_get_unscaledDeltaTime);
    RegisterInternalCall("OrvexEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup);
    RegisterInternalCall("OrvexEngine.Screen::get_width", &Screen_get_width);
    RegisterInternalCall("OrvexEngine.Screen::get_height", &Screen_get_height);
    RegisterInternalCall("OrvexEngine.Screen::get_dpi", &Screen_get_dpi);
    RegisterInternalCall("OrvexEngine.Screen::get_orientation", &Screen_get_orientation);
    RegisterInternalCall("OrvexEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    RegisterInternalCall("OrvexEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetSetString);
    RegisterInternalCall("OrvexEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    RegisterInternalCall("OrvexEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}
// Hands the function over for registration; no code here calls it directly.
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineApplicationBindings);

/*
 * Carries the script-facing calls for processor count, clocks, screen and preferences to native
 * functions, and describes the five classes to Kestro. Each forwarding method holds a
 * function-local static InternalCall that names its target by class, method and parameter types,
 * and passes its arguments through unchanged. The preference setters first call their Try
 * counterpart and turn a false result into a PlayerPrefsException. The class blocks at the end
 * list the methods under the names scripts use.
 */
#include "Scripts/Engine/Application/ApplicationServices.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
namespace application_services_detail
{
constexpr const char kStoreFailure[] = "Could not store preference value";

// Raise must not return: falling off the end of a [[noreturn]] function is undefined behaviour.
[[noreturn]] void RaiseStoreFailure()
{
    Kestro::Raise<PlayerPrefsException>(kStoreFailure);
}
} // namespace application_services_detail

std::int32_t SystemInfo::get_processorCount()
{
    // The static is initialised once, on the first pass through here, and reused by later calls.
    // Its template signature must match the native function's return and parameter types.
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.SystemInfo::get_processorCount()");
    return s_Call();
}

float Time::get_time()
{
    static Kestro::InternalCall<float()> s_Call("OrvexEngine.Time::get_time()");
    return s_Call();
}

float Time::get_deltaTime()
{
    static Kestro::InternalCall<float()> s_Call("OrvexEngine.Time::get_deltaTime()");
    return s_Call();
}

float Time::get_unscaledTime()
{
    static Kestro::InternalCall<float()> s_Call("OrvexEngine.Time::get_unscaledTime()");
    return s_Call();
}

float Time::get_unscaledDeltaTime()
{
    static Kestro::InternalCall<float()> s_Call("OrvexEngine.Time::get_unscaledDeltaTime()");
    return s_Call();
}

// Follows the clock at the moment of the call, not the last frame: with a start at 50 and the
// clock moved to 54 without an update, it gives 4 while get_time keeps its value.
float Time::get_realtimeSinceStartup()
{
    static Kestro::InternalCall<float()> s_Call("OrvexEngine.Time::get_realtimeSinceStartup()");
    return s_Call();
}

void PlayerPrefs::SetInt(Kestro::String* key, std::int32_t value)
{
    // The refusal becomes an exception only at this level; a direct caller of TrySetInt has to
    // check the result itself.
    if (!TrySetInt(key, value))
        application_services_detail::RaiseStoreFailure();
}

void PlayerPrefs::SetString(Kestro::String* key, Kestro::String* value)
{
    if (!TrySetSetString(key, value))
        application_services_detail::RaiseStoreFailure();
}

bool PlayerPrefs::TrySetInt(Kestro::String* key, std::int32_t value)
{
    static Kestro::InternalCall<bool(Kestro::String*, std::int32_t)> s_Call(
        "OrvexEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)");
    return s_Call(key, value);
}

// The doubled Set is part of the name in this method, the call text, the class block and the
// native registration, so a rename has to change them together.
bool PlayerPrefs::TrySetSetString(Kestro::String* key, Kestro::String* value)
{
    static Kestro::InternalCall<bool(Kestro::String*, Kestro::String*)> s_Call(
        "OrvexEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
    return s_Call(key, value);
}

// The one-argument overload comes through here with 0. A stored value equal to the default cannot
// be told from a missing key.
std::int32_t PlayerPrefs::GetInt(Kestro::String* key, std::int32_t defaultValue)
{
    static Kestro::InternalCall<std::int32_t(Kestro::String*, std::int32_t)> s_Call(
        "OrvexEngine.PlayerPrefs::GetInt(System.String,System.Int32)");
    return s_Call(key, defaultValue);
}

std::int32_t Screen::get_width()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.Screen::get_width()");
    return s_Call();
}

std::int32_t Screen::get_height()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.Screen::get_height()");
    return s_Call();
}

float Screen::get_dpi()
{
    static Kestro::InternalCall<float()> s_Call("OrvexEngine.Screen::get_dpi()");
    return s_Call();
}

std::int32_t Screen::get_orientation()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.Screen::get_orientation()");
    return s_Call();
}

void PlayerPrefs::Save()
{
    static Kestro::InternalCall<void()> s_Call("OrvexEngine.PlayerPrefs::Save()");
    s_Call();
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_APPLICATION_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_APPLICATION_CLASS(OrvexEngine::SystemInfo, Kestro::Object, "SystemInfo")
{
    using OrvexEngine::SystemInfo;
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Method<&SystemInfo::get_processorCount>("get_processorCount");
}

ORVEX_ENGINE_APPLICATION_CLASS(OrvexEngine::Time, Kestro::Object, "Time")
{
    using OrvexEngine::Time;
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Method<&Time::get_time>("get_time");
    c.Method<&Time::get_deltaTime>("get_deltaTime");
    c.Method<&Time::get_unscaledTime>("get_unscaledTime");
    c.Method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime");
    c.Method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup");
}

ORVEX_ENGINE_APPLICATION_CLASS(OrvexEngine::Screen, Kestro::Object, "Screen")
{
    using OrvexEngine::Screen;
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Method<&Screen::get_width>("get_width");
    c.Method<&Screen::get_height>("get_height");
    c.Method<&Screen::get_dpi>("get_dpi");
    c.Method<&Screen::get_orientation>("get_orientation");
}

ORVEX_ENGINE_APPLICATION_CLASS(OrvexEngine::PlayerPrefsException, Kestro::Exception, "PlayerPrefsException")
{
    using OrvexEngine::PlayerPrefsException;
    c.Constructor<&PlayerPrefsException::Ctor>();
}

ORVEX_ENGINE_APPLICATION_CLASS(OrvexEngine::PlayerPrefs, Kestro::Object, "PlayerPrefs")
{
    using OrvexEngine::PlayerPrefs;
    typedef Kestro::String* Text;
    // Given to the two Try methods, so scripts see them as private although the C++ struct leaves
    // them public.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Method<&PlayerPrefs::SetInt>("SetInt");
    c.Method<&PlayerPrefs::SetString>("SetString");
    // GetInt is overloaded, so its bare address is ambiguous; each cast picks one overload by its
    // parameter list.
    c.Method<static_cast<std::int32_t (*)(Text, std::int32_t)>(&PlayerPrefs::GetInt)>("GetInt");
    c.Method<static_cast<std::int32_t (*)(Text)>(&PlayerPrefs::GetInt)>("GetInt");
    c.Method<&PlayerPrefs::Save>("Save");
    c.Method<&PlayerPrefs::TrySetInt>("TrySetInt", kPrivate);
    c.Method<&PlayerPrefs::TrySetSetString>("TrySetSetString", kPrivate);
}

#undef ORVEX_ENGINE_APPLICATION_CLASS

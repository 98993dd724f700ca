// OrvexEngine.Application's questions about the running application: script-side wrappers of
// internal calls that the application and system face registers.

#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/Logging.h"

namespace OrvexEngine
{
bool Application::get_isPlaying()
{
    // The call object is a function-local static, so it is constructed on the first use and reused
    // afterwards. The name spells out the managed parameter list, and the template signature must
    // agree with it by hand.
    static Kestro::InternalCall<bool()> s_Call("OrvexEngine.Application::get_isPlaying()");
    return s_Call();
}

bool Application::get_isEditor()
{
    static Kestro::InternalCall<bool()> s_Call("OrvexEngine.Application::get_isEditor()");
    return s_Call();
}

bool Application::get_isWebPlayer()
{
    static Kestro::InternalCall<bool()> s_Call("OrvexEngine.Application::get_isWebPlayer()");
    return s_Call();
}

RuntimePlatform Application::get_platform()
{
    // The enum is itself the declared return type, so no conversion from a number takes place
    // here.
    static Kestro::InternalCall<RuntimePlatform()> s_Call("OrvexEngine.Application::get_platform()");
    return s_Call();
}

Kestro::String* Application::get_streamingAssetsPath()
{
    static Kestro::InternalCall<Kestro::String*()> s_Call("OrvexEngine.Application::get_streamingAssetsPath()");
    return s_Call();
}

Kestro::String* Application::get_temporaryCachePath()
{
    static Kestro::InternalCall<Kestro::String*()> s_Call("OrvexEngine.Application::get_temporaryCachePath()");
    return s_Call();
}

void Application::OpenURL(Kestro::String* url)
{
    // The managed parameter type appears in the name and the native one in the template; both
    // describe the same string, which is forwarded unchecked, null included.
    static Kestro::InternalCall<void(Kestro::String*)> s_Call("OrvexEngine.Application::OpenURL(System.String)");
    s_Call(url);
}
} // namespace OrvexEngine

/*
 * Forwards each function to one engine internal call, bound by the signature text the header
 * declares. The call objects sit at file scope and are shared by all callers; the functions add
 * only what the C++ side needs, such as casting a result or turning an output parameter into a
 * return value. No value is cached, so two calls may give different answers.
 */
#include "Scripts/Map/EngineCalls.h"

#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/Logging.h"

namespace OrvexSlippyMap
{
namespace EngineCalls
{
namespace
{
// The template type has to agree with the signature text in the constant, since the text alone
// picks the engine function.
Kestro::InternalCall<float()> s_Time(kTime);
Kestro::InternalCall<float()> s_DeltaTime(kDeltaTime);
Kestro::InternalCall<float()> s_RealtimeSinceStartup(kRealtimeSinceStartup);
Kestro::InternalCall<Kestro::String*()> s_TemporaryCachePath(kTemporaryCachePath);
Kestro::InternalCall<OrvexEngine::RuntimePlatform()> s_Platform(kPlatform);
Kestro::InternalCall<std::int32_t()> s_ScreenWidth(kScreenWidth);
Kestro::InternalCall<std::int32_t()> s_ScreenHeight(kScreenHeight);
Kestro::InternalCall<std::int32_t()> s_ScreenOrientation(kScreenOrientation);
Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_CameraPixelHeight(kCameraPixelHeight);
// The matrix calls return nothing and write through their last parameter. For instance methods the
// camera is passed as the first argument.
Kestro::InternalCall<void(Kestro::Object*, OrvexEngine::Matrix4x4&)> s_CameraProjection(kCameraProjectionMatrix);
Kestro::InternalCall<void(Kestro::Object*, OrvexEngine::Matrix4x4&)> s_CameraWorldToCamera(kCameraWorldToCameraMatrix);
Kestro::InternalCall<Kestro::Object*()> s_MainCamera(kMainCamera);
Kestro::InternalCall<void(Kestro::Object*, OrvexEngine::Vector3&, OrvexEngine::Ray&)>
    s_ScreenPointToRay(kCameraScreenPointToRay);
Kestro::InternalCall<float(Kestro::Object*)> s_CameraAspect(kCameraAspect);
} // namespace

float Time()
{
    return s_Time();
}
float DeltaTime()
{
    return s_DeltaTime();
}
float RealtimeSinceStartup()
{
    return s_RealtimeSinceStartup();
}
Kestro::String* TemporaryCachePath()
{
    return s_TemporaryCachePath();
}
// The enum is handed on as a plain integer, so the header need not declare RuntimePlatform.
std::int32_t Platform()
{
    return static_cast<std::int32_t>(s_Platform());
}
std::int32_t ScreenWidth()
{
    return s_ScreenWidth();
}
std::int32_t ScreenHeight()
{
    return s_ScreenHeight();
}
std::int32_t ScreenOrientation()
{
    return s_ScreenOrientation();
}
std::int32_t CameraPixelHeight(OrvexEngine::Camera* camera)
{
    return s_CameraPixelHeight(camera);
}
OrvexEngine::Matrix4x4 CameraProjectionMatrix(OrvexEngine::Camera* camera)
{
    // Zeroed first, then filled by the engine through the reference.
    OrvexEngine::Matrix4x4 matrix{};
    s_CameraProjection(camera, matrix);
    return matrix;
}
OrvexEngine::Matrix4x4 CameraWorldToCameraMatrix(OrvexEngine::Camera* camera)
{
    OrvexEngine::Matrix4x4 matrix{};
    s_CameraWorldToCamera(camera, matrix);
    return matrix;
}
OrvexEngine::Camera* MainCamera()
{
    // The cast is unchecked and keeps a null, so callers must test for a missing main camera.
    return static_cast<OrvexEngine::Camera*>(s_MainCamera());
}
OrvexEngine::Ray CameraScreenPointToRay(OrvexEngine::Camera* camera, OrvexEngine::Vector3 position)
{
    OrvexEngine::Ray ray{};
    // The position is passed by reference as the signature demands; it is this function's own
    // copy, so the caller's vector cannot change.
    s_ScreenPointToRay(camera, position, ray);
    return ray;
}
float CameraAspect(OrvexEngine::Camera* camera)
{
    return s_CameraAspect(camera);
}
} // namespace EngineCalls
} // namespace OrvexSlippyMap

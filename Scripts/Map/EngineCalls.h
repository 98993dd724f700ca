#pragma once
// Engine services the map's scripts call by their internal-call names where the script-facing
// class that will wrap them (time, application and screen information, camera queries) is not in
// this tree yet. Each resolves its registered function on first use; while none is registered a
// call raises System.MissingMethodException naming the signature, like any script wrapper of an
// internal call.

#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <cstdint>

namespace OrvexEngine
{
struct Camera;
}

namespace OrvexSlippyMap
{
namespace EngineCalls
{
// OrvexEngine.Time: scaled game time and frame time, real time since start-up (seconds).
float Time();
float DeltaTime();
float RealtimeSinceStartup();
// OrvexEngine.Application: the temporary cache folder; the runtime platform value.
Kestro::String* TemporaryCachePath();
std::int32_t Platform();
// OrvexEngine.Screen: size in pixels and orientation value.
std::int32_t ScreenWidth();
std::int32_t ScreenHeight();
std::int32_t ScreenOrientation();
// OrvexEngine.Camera: the height of the camera's pixel rectangle.
std::int32_t CameraPixelHeight(OrvexEngine::Camera* camera);
// The camera's projection matrix and world-to-camera matrix.
OrvexEngine::Matrix4x4 CameraProjectionMatrix(OrvexEngine::Camera* camera);
OrvexEngine::Matrix4x4 CameraWorldToCameraMatrix(OrvexEngine::Camera* camera);
// The first enabled camera tagged as the main one (null when there is none), the ray from a camera
// through a screen point (pixels, origin bottom left) and the camera's width over its height.
OrvexEngine::Camera* MainCamera();
OrvexEngine::Ray CameraScreenPointToRay(OrvexEngine::Camera* camera, OrvexEngine::Vector3 position);
float CameraAspect(OrvexEngine::Camera* camera);

// The signature texts, for whoever registers stand-ins.
inline constexpr const char kTime[] = "OrvexEngine.Time::get_time()";
inline constexpr const char kDeltaTime[] = "OrvexEngine.Time::get_deltaTime()";
inline constexpr const char kRealtimeSinceStartup[] = "OrvexEngine.Time::get_realtimeSinceStartup()";
inline constexpr const char kTemporaryCachePath[] = "OrvexEngine.Application::get_temporaryCachePath()";
inline constexpr const char kPlatform[] = "OrvexEngine.Application::get_platform()";
inline constexpr const char kScreenWidth[] = "OrvexEngine.Screen::get_width()";
inline constexpr const char kScreenHeight[] = "OrvexEngine.Screen::get_height()";
inline constexpr const char kScreenOrientation[] = "OrvexEngine.Screen::get_orientation()";
inline constexpr const char kCameraPixelHeight[] = "OrvexEngine.Camera::get_pixelHeight()";
inline constexpr const char kCameraProjectionMatrix[] =
    "OrvexEngine.Camera::INTERNAL_get_projectionMatrix(OrvexEngine.Matrix4x4&)";
inline constexpr const char kCameraWorldToCameraMatrix[] =
    "OrvexEngine.Camera::INTERNAL_get_worldToCameraMatrix(OrvexEngine.Matrix4x4&)";
inline constexpr const char kMainCamera[] = "OrvexEngine.Camera::get_main()";
inline constexpr const char kCameraScreenPointToRay[] =
    "OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Ray&)";
inline constexpr const char kCameraAspect[] = "OrvexEngine.Camera::get_aspect()";
} // namespace EngineCalls
} // namespace OrvexSlippyMap

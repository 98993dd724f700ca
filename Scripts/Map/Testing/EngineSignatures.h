#pragma once
// The internal-call signatures of the engine services the map's scripts reach through the script
// faces (time, application and screen information, camera queries), for the tests that register
// stand-ins of them.

namespace MapEngineSignatures
{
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
} // namespace MapEngineSignatures

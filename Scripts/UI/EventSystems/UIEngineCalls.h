#pragma once
// Engine services the UI's scripts use: the camera's through the script-facing OrvexEngine.Camera,
// and by their internal-call names those whose script-facing class the UI does not link (time,
// sorting layers, renderer sorting, 2D ray queries). Each resolves its registered function on first
// use; while none is registered a call raises System.MissingMethodException naming the signature,
// like any script wrapper of an internal call.

#include "Platform/Kestro/Array.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace OrvexEngine
{
namespace EventSystems
{
namespace UIEngineCalls
{
// OrvexEngine.Time: seconds since start-up and of the last frame, scaled and unscaled.
float DeltaTime();
float UnscaledTime();
float UnscaledDeltaTime();

// OrvexEngine.Camera: the main camera (null when there is none), a camera's depth, culling mask
// and clip distances, and the ray through a screen point (pixels, z ignored).
Camera* MainCamera();
float CameraDepth(Camera* camera);
std::int32_t CameraCullingMask(Camera* camera);
float CameraNearClipPlane(Camera* camera);
float CameraFarClipPlane(Camera* camera);
Ray CameraScreenPointToRay(Camera* camera, Vector3 position);

// OrvexEngine.SortingLayer: the order value of a sorting layer id.
std::int32_t SortingLayerValue(std::int32_t id);
// OrvexEngine.Renderer: the sorting layer id and order of a renderer.
std::int32_t RendererSortingLayerID(Component* renderer);
std::int32_t RendererSortingOrder(Component* renderer);

// OrvexEngine.Physics2D: every 2D collider the 3D ray crosses within the distance on the layers.
Kestro::ArrayRef<RaycastHit2D> GetRayIntersectionAll(Ray ray, float distance, std::int32_t layerMask);

// The signature texts, for whoever registers stand-ins.
inline constexpr const char kDeltaTime[] = "OrvexEngine.Time::get_deltaTime()";
inline constexpr const char kUnscaledTime[] = "OrvexEngine.Time::get_unscaledTime()";
inline constexpr const char kUnscaledDeltaTime[] = "OrvexEngine.Time::get_unscaledDeltaTime()";
inline constexpr const char* kMainCamera = CameraCalls::kGetMain;
inline constexpr const char* kCameraDepth = CameraCalls::kGetDepth;
inline constexpr const char* kCameraCullingMask = CameraCalls::kGetCullingMask;
inline constexpr const char* kCameraNearClipPlane = CameraCalls::kGetNearClipPlane;
inline constexpr const char* kCameraFarClipPlane = CameraCalls::kGetFarClipPlane;
inline constexpr const char* kCameraScreenPointToRay = CameraCalls::kScreenPointToRay;
inline constexpr const char kSortingLayerValue[] = "OrvexEngine.SortingLayer::GetLayerValueFromID(System.Int32)";
inline constexpr const char kRendererSortingLayerID[] = "OrvexEngine.Renderer::get_sortingLayerID()";
inline constexpr const char kRendererSortingOrder[] = "OrvexEngine.Renderer::get_sortingOrder()";
inline constexpr const char kGetRayIntersectionAll[] =
    "OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(OrvexEngine.Ray&,System.Single,System.Int32)";
} // namespace UIEngineCalls
} // namespace EventSystems
} // namespace OrvexEngine

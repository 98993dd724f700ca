#include "Scripts/UI/EventSystems/UIEngineCalls.h"

#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
namespace EventSystems
{
namespace UIEngineCalls
{
namespace
{
Kestro::InternalCall<float()> s_DeltaTime(kDeltaTime);
Kestro::InternalCall<float()> s_UnscaledTime(kUnscaledTime);
Kestro::InternalCall<float()> s_UnscaledDeltaTime(kUnscaledDeltaTime);
Kestro::InternalCall<Kestro::Object*()> s_MainCamera(kMainCamera);
Kestro::InternalCall<float(Kestro::Object*)> s_CameraDepth(kCameraDepth);
Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_CameraCullingMask(kCameraCullingMask);
Kestro::InternalCall<float(Kestro::Object*)> s_CameraNearClipPlane(kCameraNearClipPlane);
Kestro::InternalCall<float(Kestro::Object*)> s_CameraFarClipPlane(kCameraFarClipPlane);
Kestro::InternalCall<void(Kestro::Object*, Vector3&, Ray&)> s_CameraScreenPointToRay(kCameraScreenPointToRay);
Kestro::InternalCall<std::int32_t(std::int32_t)> s_SortingLayerValue(kSortingLayerValue);
Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_RendererSortingLayerID(kRendererSortingLayerID);
Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_RendererSortingOrder(kRendererSortingOrder);
Kestro::InternalCall<Kestro::Array*(Ray&, float, std::int32_t)> s_GetRayIntersectionAll(kGetRayIntersectionAll);
} // namespace

float DeltaTime()
{
    return s_DeltaTime();
}
float UnscaledTime()
{
    return s_UnscaledTime();
}
float UnscaledDeltaTime()
{
    return s_UnscaledDeltaTime();
}
Camera* MainCamera()
{
    return static_cast<Camera*>(s_MainCamera());
}
float CameraDepth(Camera* camera)
{
    return s_CameraDepth(camera);
}
std::int32_t CameraCullingMask(Camera* camera)
{
    return s_CameraCullingMask(camera);
}
float CameraNearClipPlane(Camera* camera)
{
    return s_CameraNearClipPlane(camera);
}
float CameraFarClipPlane(Camera* camera)
{
    return s_CameraFarClipPlane(camera);
}
Ray CameraScreenPointToRay(Camera* camera, Vector3 position)
{
    Ray ray{};
    s_CameraScreenPointToRay(camera, position, ray);
    return ray;
}
std::int32_t SortingLayerValue(std::int32_t id)
{
    return s_SortingLayerValue(id);
}
std::int32_t RendererSortingLayerID(Component* renderer)
{
    return s_RendererSortingLayerID(renderer);
}
std::int32_t RendererSortingOrder(Component* renderer)
{
    return s_RendererSortingOrder(renderer);
}
Kestro::ArrayRef<RaycastHit2D> GetRayIntersectionAll(Ray ray, float distance, std::int32_t layerMask)
{
    return Kestro::ArrayRef<RaycastHit2D>(s_GetRayIntersectionAll(ray, distance, layerMask));
}
} // namespace UIEngineCalls
} // namespace EventSystems
} // namespace OrvexEngine

/*
 * Forwards the UI's engine queries by two routes: camera functions call the script-facing Camera
 * object, the others go through file-local internal-call objects built from the signature texts in
 * the header. Nothing is cached between calls, so every result reflects the engine's state at that
 * moment.
 */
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
// The signature texts carry no return type, so the template argument is the one place that states
// it and has to agree with the registered function.
Kestro::InternalCall<float()> s_DeltaTime(kDeltaTime);
Kestro::InternalCall<float()> s_UnscaledTime(kUnscaledTime);
Kestro::InternalCall<float()> s_UnscaledDeltaTime(kUnscaledDeltaTime);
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
    // The result can be null, and the camera functions below do not test for that themselves.
    return Camera::get_main();
}
float CameraDepth(Camera* camera)
{
    return camera->get_depth();
}
std::int32_t CameraCullingMask(Camera* camera)
{
    return camera->get_cullingMask();
}
float CameraNearClipPlane(Camera* camera)
{
    return camera->get_nearClipPlane();
}
float CameraFarClipPlane(Camera* camera)
{
    return camera->get_farClipPlane();
}
Ray CameraScreenPointToRay(Camera* camera, Vector3 position)
{
    return camera->ScreenPointToRay(position);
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
    // The ray goes by reference to this function's own copy, so the caller's ray stays unchanged.
    // The call returns an untyped array, which is given its element type here.
    return Kestro::ArrayRef<RaycastHit2D>(s_GetRayIntersectionAll(ray, distance, layerMask));
}
} // namespace UIEngineCalls
} // namespace EventSystems
} // namespace OrvexEngine

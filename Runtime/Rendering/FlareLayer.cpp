/*
 * Ties a camera's flare visibility values to a behaviour on the same game object: joining the
 * manager creates the values, leaving it drops them, and camera rendering asks here whether an
 * enabled layer exists.
 */
#include "Runtime/Rendering/FlareLayer.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/FlareManager.h"

ORVEX_IMPLEMENT_CLASS(FlareLayer, FlareLayer, nullptr, nullptr, nullptr)

namespace FlareLayerDetail
{
Camera* CameraOfLayer(const FlareLayer& layer)
{
    Orvex::GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentExact(ClassID(Camera))) : nullptr;
}
} // namespace FlareLayerDetail

void FlareLayer::AddToManager()
{
    if (Camera* camera = FlareLayerDetail::CameraOfLayer(*this))
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    // After the runtime's cleanup there is no manager to leave.
    FlareManager* flares = PeekFlareManager();
    // The camera is looked up again rather than remembered, so a camera component that is already
    // gone leaves nothing to remove here.
    Camera* camera = FlareLayerDetail::CameraOfLayer(*this);
    if (flares != nullptr && camera != nullptr)
        flares->RemoveCamera(*camera);
}

FlareLayer* FindEnabledFlareLayer(const Camera& camera)
{
    Orvex::GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // Classes derived from FlareLayer count here, while CameraOfLayer accepts only the exact
    // Camera class.
    FlareLayer* layer = static_cast<FlareLayer*>(gameObject->QueryComponentDerived(ClassID(FlareLayer)));
    return layer != nullptr && layer->GetEnabled() ? layer : nullptr;
}

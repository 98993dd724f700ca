/*
 * Keeps one shared set of GUI element instance IDs and, for the camera beside a layer, draws those
 * elements or finds the one under a point. Changes go into a queue first; Render applies the
 * queue, while HitTest reads the set as it stands, so a newly queued element cannot be hit until a
 * flush. IDs are resolved to objects on each use, and one that does not resolve to an element on a
 * game object is skipped.
 */
#include "Runtime/Rendering/GUILayer.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderingScreen.h"

#include <algorithm>
#include <set>

ORVEX_IMPLEMENT_CLASS(GUILayer, GUILayer, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass)

namespace GUILayerDetail
{
struct PendingChange
{
    bool add;
    SInt32 instanceID;
};

struct GUIElementRegistry
{
    std::set<SInt32> elements;
    dynamic_array<PendingChange> pending{kMemRenderer};
};

GUIElementRegistry* s_Registry = nullptr;

// Built on first use, so an element may queue a change before InitializeClass has run.
GUIElementRegistry& Registry()
{
    if (s_Registry == nullptr)
        s_Registry = ORVEX_NEW(GUIElementRegistry, kMemRenderer)();
    return *s_Registry;
}

// The element and its component's game object; null when the reference does not resolve.
GUIElement* ResolveElement(SInt32 instanceID, Orvex::GameObject*& gameObject)
{
    Object* object = DereferenceInstanceID(instanceID);
    // Element kinds implement the interface beside their component class.
    Orvex::Component* component = dynamic_cast<Orvex::Component*>(object);
    // GUIElement is not an Object, so only a dynamic cast can cross over to it; an object that
    // does not implement it gives null.
    GUIElement* element = dynamic_cast<GUIElement*>(object);
    gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    // A non-null result guarantees a non-null gameObject, which the callers dereference without a
    // check.
    return gameObject != nullptr ? element : nullptr;
}

// An object without a transform counts as depth 0.
float LocalZ(Orvex::GameObject& gameObject)
{
    const Transform* transform = gameObject.QueryTransform();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0F;
}

Camera* CameraOf(const GUILayer& layer)
{
    Orvex::GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentExact(ClassID(Camera))) : nullptr;
}
} // namespace GUILayerDetail

// Only the queue grows here, so an element may call this from its own GetScreenRect without
// disturbing HitTest's loop over the set.
void GUIElement::QueueRegistryChange(bool add, SInt32 instanceID)
{
    GUILayerDetail::Registry().pending.push_back(GUILayerDetail::PendingChange{add, instanceID});
}

void GUILayer::InitializeClass()
{
    GUILayerDetail::Registry();
}

void GUILayer::CleanupClass()
{
    ORVEX_DELETE(GUILayerDetail::s_Registry, kMemRenderer);
    GUILayerDetail::s_Registry = nullptr;
}

void GUILayer::ApplyPendingElements()
{
    GUILayerDetail::GUIElementRegistry& registry = GUILayerDetail::Registry();
    for (const GUILayerDetail::PendingChange& change : registry.pending)
    {
        if (change.add)
            registry.elements.insert(change.instanceID);
        else
            registry.elements.erase(change.instanceID);
    }
    registry.pending.clear();
}

void GUILayer::GetRegisteredElements(dynamic_array<SInt32>& out)
{
    const std::set<SInt32>& elements = GUILayerDetail::Registry().elements;
    out.assign(elements.begin(), elements.end());
}

void GUILayer::Render()
{
    using namespace GUILayerDetail;
    // Flushed before the early return, so the queue empties even when this layer has no camera.
    ApplyPendingElements();
    GUIElementRegistry& registry = Registry();
    Camera* camera = CameraOf(*this);
    if (registry.elements.empty() || camera == nullptr)
        return;
    struct Drawn
    {
        GUIElement* element;
        Orvex::GameObject* gameObject;
        float z;
    };
    dynamic_array<Drawn> drawn(kMemTempAlloc);
    for (SInt32 instanceID : registry.elements)
    {
        Orvex::GameObject* gameObject = nullptr;
        if (GUIElement* element = ResolveElement(instanceID, gameObject))
            drawn.push_back(Drawn{element, gameObject, LocalZ(*gameObject)});
    }
    // Elements of equal z have no guaranteed order among themselves, as std::sort is not stable.
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.z < b.z; });
    const UInt32 mask = camera->GetCullingMask();
    const Rectf pixelRect = camera->GetScreenViewportRect();
    GfxDevice* device = GetGfxDevice();
    // The sRGB write state is saved, switched off for the elements and put back afterwards, so
    // later drawing finds it unchanged. Without a device the elements are still called.
    const bool sRGBWrite = device != nullptr && device->GetSRGBWrite();
    if (device != nullptr)
        device->SetSRGBWrite(false);
    for (const Drawn& item : drawn)
    {
        // The layer number selects a mask bit: layer 5 tests 1 << 5 = 32. The unsigned 1 keeps
        // layer 31 valid.
        if ((mask & (1U << item.gameObject->GetLayer())) != 0)
            item.element->RenderGUIElement(pixelRect);
    }
    if (device != nullptr)
        device->SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector3f& screenPoint)
{
    using namespace GUILayerDetail;
    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return nullptr;
    // The point's own z is ignored; the near distance takes its place.
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    if (viewport.x < 0.0F || viewport.x >= 1.0F || viewport.y < 0.0F || viewport.y >= 1.0F)
        return nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    GetRenderingScreen().GetScreenSize(screenWidth, screenHeight);
    // The viewport fraction is scaled by the whole screen, not by the camera's rectangle. On a 200
    // by 100 screen, (0.1, 0.3) becomes (20, 30).
    const float x = viewport.x * float(screenWidth);
    const float y = viewport.y * float(screenHeight);
    // Layer 2 is never hit, whatever the mask says.
    const UInt32 mask = camera->GetCullingMask() & ~4U;
    const Rectf pixelRect = camera->GetScreenViewportRect();
    GUIElement* best = nullptr;
    float bestZ = 0.0F;
    for (SInt32 instanceID : Registry().elements)
    {
        Orvex::GameObject* gameObject = nullptr;
        GUIElement* element = ResolveElement(instanceID, gameObject);
        if (element == nullptr || (mask & (1U << gameObject->GetLayer())) == 0)
            continue;
        const Rectf rect = element->GetScreenRect(pixelRect);
        // Left and bottom edges are inside, right and top outside: x 10 with width 30 holds 10 up
        // to just under 40. The negated form also rejects NaN, for which each comparison is false.
        if (!(x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height))
            continue;
        const float z = LocalZ(*gameObject);
        // The set runs in ascending ID order, so the strict comparison leaves a tie with the lower
        // ID. The null test lets the first candidate in even when its z is negative.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

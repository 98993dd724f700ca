#pragma once
// GUILayer (class 92): the camera behaviour that draws the screen-space GUI elements after its
// camera has rendered, in depth order (local position z, lower first), into the camera's pixel
// rectangle, and tells scripts which element lies under a screen point. Elements are components
// that implement GUIElement (no component of the engine does so far) and join the global registry
// by instance ID; their changes are queued and applied when a layer draws.
//
//   GUIElement::QueueRegistryChange(true, element->GetInstanceID());   // an element joining
//   guiLayer->Render();                                                 // after the camera
//   GUIElement* hit = guiLayer->HitTest(Vector3f(x, y, 0));
//
// Main thread only.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

// What a screen-space GUI element does: draw into a pixel rectangle, and say where it lies on the
// screen for one.
class GUIElement
{
public:
    virtual ~GUIElement() = default;
    virtual void RenderGUIElement(const Rectf& pixelRect) = 0;
    virtual Rectf GetScreenRect(const Rectf& pixelRect) = 0;

    // Queues an element's joining (add) or leaving the registry.
    static void QueueRegistryChange(bool add, SInt32 instanceID);
};

class GUILayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)

public:
    explicit GUILayer(MemoryLabel label) : Behaviour(label) {}

    // Draws the registered elements of the camera's culling mask, back to front.
    void Render();
    // The element under the screen point: the nearest (greatest local z; on equal z the lower
    // instance ID) whose screen rectangle holds it, never on layer 2; null outside the camera.
    GUIElement* HitTest(const Vector3f& screenPoint);

    // Applies the queued registry changes in order.
    static void ApplyPendingElements();
    // The registered elements' instance IDs, ascending (pending changes not applied).
    static void GetRegisteredElements(dynamic_array<SInt32>& out);

    static void InitializeClass();
    static void CleanupClass();

protected:
    // A GUI layer joins no update list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

#pragma once
// Raycasters turn a pointer position into hits on the objects they are responsible for. Every
// enabled raycaster is listed in the raycaster registry, in the order they were enabled; the event
// system casts through all of them and orders the hits.
//
// PhysicsRaycaster casts into the 3D colliders seen by the camera on its game object (the main
// camera when it has none), nearest first; Physics2DRaycaster into the 2D colliders the same ray
// crosses. Both need a camera: without one they hit nothing.

#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace EventSystems
{
struct RaycasterBase : UIElementBehaviour
{
    static constexpr std::int32_t kLowestPriority = INT32_MIN;
    static constexpr const char kPriorityDeprecation[] = "Please use sortOrderPriority and renderOrderPriority";

    // Appends the hits for the pointer to the list (none in the base).
    virtual void Raycast(PointerEventInfo* /*pointer*/, Kestro::ListRef<UIRaycastHit> /*hits*/) {}
    // The camera that turns screen points into rays, or none.
    virtual Camera* get_eventCamera() { return nullptr; }
    // Deprecated.
    virtual std::int32_t get_priority() { return 0; }
    virtual std::int32_t get_sortOrderPriority() { return kLowestPriority; }
    virtual std::int32_t get_renderOrderPriority() { return kLowestPriority; }

    void OnEnable() override;
    void OnDisable() override;
    Kestro::String* ToString();
};

struct RaycasterRegistry : Kestro::Object
{
    // Appends the raycaster unless it is listed.
    static void Register(RaycasterBase* raycaster);
    // Takes it out when it is listed.
    static void Unregister(RaycasterBase* raycaster);
    // The list itself; callers do not change it.
    static Kestro::ListRef<RaycasterBase*> All();

    static Kestro::ListRef<RaycasterBase*> s_Raycasters;
};

struct PhysicsRaycaster : RaycasterBase
{
    static constexpr std::int32_t kNoEventCameraDepth = 16777215;

    LayerMask m_EventLayerMask;
    Camera* m_EventCamera;

    // Every layer.
    void Ctor();
    // The camera of this game object, else the main camera; none when neither exists.
    Camera* get_eventCamera() override;
    // The event camera's depth truncated toward zero; 16777215 without one.
    virtual std::int32_t get_cameraDepth();
    // The event camera's culling mask and the event mask; -1 without a camera.
    std::int32_t get_effectiveLayerMask();
    LayerMask get_eventLayerMask() { return m_EventLayerMask; }
    void set_eventLayerMask(LayerMask mask) { m_EventLayerMask = mask; }
    void Raycast(PointerEventInfo* pointer, Kestro::ListRef<UIRaycastHit> hits) override;

protected:
    // The ray through the pointer and its length (far minus near clip distance); false without a
    // camera.
    bool PointerRay(PointerEventInfo* pointer, Ray& ray, float& length);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    void Raycast(PointerEventInfo* pointer, Kestro::ListRef<UIRaycastHit> hits) override;
};
} // namespace EventSystems
} // namespace OrvexEngine

/*
 * Keeps one static list of enabled raycasters and turns pointer positions into physics hits.
 * Enabling a component appends it to the list and disabling takes it out. Both physics casts first
 * ask PointerRay for a ray and its length, and stop there when no camera is found; then they run
 * their own 3D or 2D query with the effective layer mask. Results are appended to the list the
 * caller passes in, which may already hold hits, so a hit's index is its place in that whole list.
 * The class descriptions at the end expose the types to the script runtime by name.
 */
#include "Scripts/UI/EventSystems/Raycasters.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/UI/EventSystems/ListSorting.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <cmath>
#include <string>

namespace OrvexEngine
{
namespace EventSystems
{
// Null until All makes the list, so Register and Unregister go through All and do not touch this
// pointer directly.
Kestro::ListRef<RaycasterBase*> RaycasterRegistry::s_Raycasters;

void RaycasterBase::OnEnable()
{
    RaycasterRegistry::Register(this);
}

void RaycasterBase::OnDisable()
{
    RaycasterRegistry::Unregister(this);
}

Kestro::String* RaycasterBase::ToString()
{
    // The getters are virtual, so a derived raycaster prints its own camera and priorities. One
    // that overrides neither priority prints -2147483648 for both.
    std::string text;
    text += "game object: " + DumpName(get_gameObject()) + "\n";
    text += "event camera: " + DumpName(get_eventCamera()) + "\n";
    text += "sort order priority: " + std::to_string(get_sortOrderPriority()) + "\n";
    text += "render order priority: " + std::to_string(get_renderOrderPriority());
    return Kestro::String::New(text);
}

Kestro::ListRef<RaycasterBase*> RaycasterRegistry::All()
{
    if (!s_Raycasters)
        s_Raycasters = Kestro::ListRef<RaycasterBase*>::New();
    return s_Raycasters;
}

void RaycasterRegistry::Register(RaycasterBase* raycaster)
{
    Kestro::ListRef<RaycasterBase*> all = All();
    // A second Register leaves the raycaster at its first position, so the list keeps the order of
    // enabling. The search is linear in the number of listed raycasters.
    if (all.IndexOf(raycaster) < 0)
        all.Add(raycaster);
}

void RaycasterRegistry::Unregister(RaycasterBase* raycaster)
{
    // A raycaster that is not listed is no error: the list stays as it is. Going through All also
    // makes this work before the first Register.
    All().Remove(raycaster);
}

void PhysicsRaycaster::Ctor()
{
    // -1 has all 32 bits set, so the AND in get_effectiveLayerMask leaves the camera's culling
    // mask unchanged until a narrower mask is set.
    m_EventLayerMask.m_Mask = -1;
}

Camera* PhysicsRaycaster::get_eventCamera()
{
    // The test is op_Implicit and not a null check because a destroyed camera leaves a non-null
    // pointer behind; it counts as false here, and the component is looked up again.
    if (!OrvexEngine::Object::op_Implicit(m_EventCamera))
        m_EventCamera = GetComponent<Camera>();
    if (OrvexEngine::Object::op_Implicit(m_EventCamera))
        return m_EventCamera;
    // The main camera is returned but not stored in m_EventCamera. A change of main camera is
    // therefore seen on the next call, and a camera added to this game object later takes
    // precedence.
    return UIEngineCalls::MainCamera();
}

std::int32_t PhysicsRaycaster::get_cameraDepth()
{
    Camera* camera = get_eventCamera();
    if (!OrvexEngine::Object::op_Implicit(camera))
        return kNoEventCameraDepth;
    // Depths that differ only in the fraction become equal: -1.5 and -1 both give -1.
    return static_cast<std::int32_t>(UIEngineCalls::CameraDepth(camera));
}

std::int32_t PhysicsRaycaster::get_effectiveLayerMask()
{
    Camera* camera = get_eventCamera();
    if (!OrvexEngine::Object::op_Implicit(camera))
        return -1;
    // A layer must be in both masks to be hit: culling mask 7 (layers 0 to 2) and event mask 5
    // (layers 0 and 2) give 5, so layer 1 is skipped.
    return UIEngineCalls::CameraCullingMask(camera) & m_EventLayerMask.m_Mask;
}

bool PhysicsRaycaster::PointerRay(PointerEventInfo* pointer, Ray& ray, float& length)
{
    Camera* camera = get_eventCamera();
    // On false neither ray nor length has been written, so callers must return before using them.
    if (!OrvexEngine::Object::op_Implicit(camera))
        return false;
    const Vector2 position = pointer->get_position();
    ray = UIEngineCalls::CameraScreenPointToRay(camera, Vector3{position.x, position.y, 0.0F});
    // With clip planes at 0.3 and 1000 the length is 999.7.
    length = UIEngineCalls::CameraFarClipPlane(camera) - UIEngineCalls::CameraNearClipPlane(camera);
    return true;
}

void PhysicsRaycaster::Raycast(PointerEventInfo* pointer, Kestro::ListRef<UIRaycastHit> hits)
{
    Ray ray{};
    float length = 0.0F;
    if (!PointerRay(pointer, ray, length))
        return;
    Kestro::ArrayRef<RaycastHit> found = Physics::RaycastAll(ray, length, get_effectiveLayerMask());
    const std::int32_t count = found.Length();
    // RaycastAll promises no order, so the hits are sorted here; none or one needs no sorting.
    if (count > 1)
        UI::ListSorting::SortRange(found.Data(), count, [](const RaycastHit& a, const RaycastHit& b) {
            // Comparing, and not returning a difference cast to an integer, keeps close hits
            // apart: 7.2 and 7.6 give -1, while their difference would truncate to 0.
            return a.m_Distance < b.m_Distance ? -1 : (b.m_Distance < a.m_Distance ? 1 : 0);
        });
    for (std::int32_t i = 0; i < count; ++i)
    {
        const RaycastHit hit = found.GetAt(i);
        UIRaycastHit result{};
        result.m_HitObject = hit.m_Collider->get_gameObject();
        result.m_Raycaster = this;
        result.m_Distance = hit.m_Distance;
        result.m_WorldPosition = hit.m_Point;
        result.m_WorldNormal = hit.m_Normal;
        result.m_ScreenPosition = pointer->get_position();
        // Count is read before Add, so it equals the slot this hit is about to take: with two hits
        // already listed, the first one here gets index 2.
        result.m_Index = static_cast<float>(hits.Count());
        hits.Add(result);
    }
}

void Physics2DRaycaster::Raycast(PointerEventInfo* pointer, Kestro::ListRef<UIRaycastHit> hits)
{
    Ray ray{};
    float length = 0.0F;
    if (!PointerRay(pointer, ray, length))
        return;
    Kestro::ArrayRef<RaycastHit2D> found = UIEngineCalls::GetRayIntersectionAll(ray, length, get_effectiveLayerMask());
    // A null array from the query counts as no hits.
    const std::int32_t count = found ? found.Length() : 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const RaycastHit2D hit = found.GetAt(i);
        GameObject* hitObject = hit.m_Collider->get_gameObject();
        UIRaycastHit result{};
        result.m_HitObject = hitObject;
        result.m_Raycaster = this;
        // This is the distance between the camera's and the collider's transform positions, not to
        // the point that was hit. With the camera at (0, 0, -10) and a collider at the origin it
        // is 10 wherever the collider is clicked.
        result.m_Distance = Vector3::Distance(get_eventCamera()->get_transform()->get_position(),
                                              hit.m_Collider->get_transform()->get_position());
        // A 2D hit has no depth, so z is 0 even when the collider's game object stands at z 10.
        result.m_WorldPosition = Vector3{hit.m_Point.x, hit.m_Point.y, 0.0F};
        result.m_WorldNormal = Vector3{hit.m_Normal.x, hit.m_Normal.y, 0.0F};
        result.m_ScreenPosition = pointer->get_position();
        result.m_Index = static_cast<float>(hits.Count());
        // The sorting layer and order come from a renderer beside the collider. Without one, both
        // fields keep the values result started with.
        Component* renderer = hit.m_Collider->GetComponentByName(Kestro::String::New("Renderer"));
        if (OrvexEngine::Object::op_Implicit(renderer))
        {
            result.m_SortingLayer = UIEngineCalls::RendererSortingLayerID(renderer);
            result.m_SortingOrder = UIEngineCalls::RendererSortingOrder(renderer);
        }
        hits.Add(result);
    }
}
} // namespace EventSystems
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::EventSystems::RaycasterBase, OrvexEngine::EventSystems::UIElementBehaviour,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace, "RaycasterBase")
{
    using OrvexEngine::EventSystems::RaycasterBase;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    c.Flags(Kestro::kClassAbstract);
    c.Method<&RaycasterBase::Raycast>("Raycast", kVirtual);
    c.Method<&RaycasterBase::get_eventCamera>("get_eventCamera", kVirtual);
    c.Method<&RaycasterBase::get_priority>("get_priority", kVirtual);
    c.Method<&RaycasterBase::get_sortOrderPriority>("get_sortOrderPriority", kVirtual);
    c.Method<&RaycasterBase::get_renderOrderPriority>("get_renderOrderPriority", kVirtual);
    c.Method<&RaycasterBase::ToString>("ToString", kVirtual);
}

KESTRO_CLASS(OrvexEngine::EventSystems::RaycasterRegistry, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "RaycasterRegistry")
{
    using OrvexEngine::EventSystems::RaycasterRegistry;
    // Abstract and sealed together is how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("s_Raycasters", &RaycasterRegistry::s_Raycasters, Kestro::kFieldPrivate);
    c.Method<&RaycasterRegistry::Register>("Register");
    c.Method<&RaycasterRegistry::Unregister>("Unregister");
    c.Method<&RaycasterRegistry::All>("All");
}

KESTRO_CLASS(OrvexEngine::EventSystems::PhysicsRaycaster, OrvexEngine::EventSystems::RaycasterBase,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace, "PhysicsRaycaster")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Event/Physics Raycaster", 0};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::EventSystems::PhysicsRaycaster;
    // Adding the component through the engine also adds a camera to the same game object, so the
    // main camera is needed only once that one is gone.
    static const OrvexEngine::RequiredComponentTypes s_RequiresCamera{{Kestro::ClassOf<OrvexEngine::Camera*>()}};
    c.Attribute<OrvexEngine::RequireComponent>(&s_RequiresCamera);
    // The mask is not public, so it needs the SerializeField attribute to be saved. The camera
    // below goes without it, since get_eventCamera finds it again.
    c.Field("m_EventLayerMask", &PhysicsRaycaster::m_EventLayerMask, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_EventCamera", &PhysicsRaycaster::m_EventCamera, Kestro::kFieldFamily);
    c.Constructor<&PhysicsRaycaster::Ctor>();
    c.Method<&PhysicsRaycaster::get_cameraDepth>("get_cameraDepth", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&PhysicsRaycaster::get_effectiveLayerMask>("get_effectiveLayerMask");
    c.Method<&PhysicsRaycaster::get_eventLayerMask>("get_eventLayerMask");
    c.Method<&PhysicsRaycaster::set_eventLayerMask>("set_eventLayerMask");
}

KESTRO_CLASS(OrvexEngine::EventSystems::Physics2DRaycaster, OrvexEngine::EventSystems::PhysicsRaycaster,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace,
             "Physics2DRaycaster")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Event/Physics 2D Raycaster", 0};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    static const OrvexEngine::RequiredComponentTypes s_RequiresCamera{{Kestro::ClassOf<OrvexEngine::Camera*>()}};
    c.Attribute<OrvexEngine::RequireComponent>(&s_RequiresCamera);
}

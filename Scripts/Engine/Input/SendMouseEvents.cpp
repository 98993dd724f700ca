/*
 * Turns the mouse position and button 0 into OnMouse messages for the game objects under the
 * pointer. Each call of DoSendMouseEvents goes through the cameras and settles one hit for each of
 * three kinds: GUI element, 3D collider and 2D collider. DispatchHitEvents then compares that hit
 * with the previous call's and with the one the button went down on, and picks the messages.
 * Static arrays indexed by kind carry those hits from call to call, and SetMouseMoved makes the
 * next call skip the search.
 */
#include "Scripts/Engine/Input/SendMouseEvents.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Input/Input.h"
#include "Scripts/Engine/Rendering/Rendering.h"

#include <cmath>
#include <limits>

namespace OrvexEngine
{
namespace SendMouseEventsDetail
{
// Receivers are found by these names, so the spelling is part of what scripts rely on.
const char* const kMouseDown = "OnMouseDown";
const char* const kMouseUp = "OnMouseUp";
const char* const kMouseUpAsButton = "OnMouseUpAsButton";
const char* const kMouseDrag = "OnMouseDrag";
const char* const kMouseEnter = "OnMouseEnter";
const char* const kMouseOver = "OnMouseOver";
const char* const kMouseExit = "OnMouseExit";

MouseHitRecord Empty()
{
    return MouseHitRecord{nullptr, nullptr};
}
} // namespace SendMouseEventsDetail

// A record counts as a hit only with both its object and its camera.
bool MouseHitRecord::Exists() const
{
    return OrvexEngine::Object::op_Implicit(target) && OrvexEngine::Object::op_Implicit(camera);
}

// The same object seen through another camera is a different hit, so such a switch sends exit and
// then enter.
bool MouseHitRecord::Equals(const MouseHitRecord& other) const
{
    return OrvexEngine::Object::op_Equality(target, other.target) &&
           OrvexEngine::Object::op_Equality(camera, other.camera);
}

void MouseHitRecord::SendMessage(const char* name) const
{
    if (target == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    // An object without a handler for the message is not an error.
    target->SendMessage(Kestro::String::New(name), nullptr, SendMessageOptions::DontRequireReceiver);
}

// Lasts for one call: DoSendMouseEvents clears it at its end.
bool SendMouseEvents::s_MouseUsedByGui = false;
Kestro::ArrayRef<MouseHitRecord> SendMouseEvents::s_LastHits;
// The hit the button went down on, per kind, kept until the release so that drag and up reach that
// object.
Kestro::ArrayRef<MouseHitRecord> SendMouseEvents::s_MouseDownHits;
Kestro::ArrayRef<MouseHitRecord> SendMouseEvents::s_CurrentHits;
Kestro::ArrayRef<Camera*> SendMouseEvents::s_CameraBuffer;

void SendMouseEvents::EnsureStatics()
{
    // The class initialiser's part: three empty records per array.
    if (!s_LastHits)
        s_LastHits = Kestro::ArrayRef<MouseHitRecord>::New(3);
    if (!s_MouseDownHits)
        s_MouseDownHits = Kestro::ArrayRef<MouseHitRecord>::New(3);
    if (!s_CurrentHits)
        s_CurrentHits = Kestro::ArrayRef<MouseHitRecord>::New(3);
}

// Dropping the arrays makes EnsureStatics build empty ones on the next call.
void SendMouseEvents::ResetForTests()
{
    s_MouseUsedByGui = false;
    s_LastHits = Kestro::ArrayRef<MouseHitRecord>();
    s_MouseDownHits = Kestro::ArrayRef<MouseHitRecord>();
    s_CurrentHits = Kestro::ArrayRef<MouseHitRecord>();
    s_CameraBuffer = Kestro::ArrayRef<Camera*>();
}

void SendMouseEvents::SetMouseMoved()
{
    s_MouseUsedByGui = true;
}

void SendMouseEvents::DoSendMouseEvents(std::int32_t skipRTCameras)
{
    using namespace SendMouseEventsDetail;
    EnsureStatics();
    const Vector3 mouse = Input::get_mousePosition();
    const std::int32_t count = Camera::get_allCamerasCount();
    // The length must equal the count, because the loop below walks the whole buffer; a longer one
    // could still hold cameras of an earlier call.
    if (!s_CameraBuffer || s_CameraBuffer.Length() != count)
        s_CameraBuffer = Kestro::ArrayRef<Camera*>::New(count);
    Camera::GetAllCameras(s_CameraBuffer);
    // Only the current hits are cleared. The last and mouse-down hits must survive from the
    // previous call.
    for (int kind = 0; kind < 3; ++kind)
        s_CurrentHits.SetAt(kind, Empty());

    if (!s_MouseUsedByGui)
    {
        for (std::int32_t i = 0; i < s_CameraBuffer.Length(); ++i)
        {
            Camera* camera = s_CameraBuffer.GetAt(i);
            if (!OrvexEngine::Object::op_Implicit(camera) ||
                (skipRTCameras != 0 && OrvexEngine::Object::op_Implicit(camera->get_targetTexture())))
                continue;
            const Rect rect = camera->get_pixelRect();
            // The left and bottom edges are inside, the right and top ones outside. With cameras
            // covering x from 0 to 320 and from 320 to 640, x = 320 belongs to the second only.
            if (!(mouse.x >= rect.m_XMin && mouse.x < rect.m_XMin + rect.m_Width && mouse.y >= rect.m_YMin &&
                  mouse.y < rect.m_YMin + rect.m_Height))
                continue;

            // GUI elements: a camera without a GUI layer keeps what earlier cameras found.
            if (GUILayer* layer = camera->GetComponent<GUILayer>(); OrvexEngine::Object::op_Implicit(layer))
            {
                // A miss empties this kind whatever the camera's clear flags are, unlike the
                // collider kinds below.
                Behaviour* element = layer->HitTest(mouse);
                s_CurrentHits.SetAt(kGUIElement, OrvexEngine::Object::op_Implicit(element)
                                                     ? MouseHitRecord{element->get_gameObject(), camera}
                                                     : Empty());
            }
            const std::int32_t eventMask = camera->get_eventMask();
            // With no event layers the raycasts are skipped, and collider hits from earlier
            // cameras stay.
            if (eventMask == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mouse);
            const float dz = ray.m_Direction.z;
            // The ray must span the depth between the clip planes, so that depth is divided by the
            // z part of the direction. Planes at 1 and 101 with dz = 0.5 give 100 / 0.5 = 200;
            // fabs covers rays towards negative z. A z part near zero would blow up the division,
            // so the length is infinite.
            const float distance = Mathf::Approximately(0.0F, dz)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
            // A layer must be both drawn by the camera and enabled for events.
            const std::int32_t mask = camera->get_cullingMask() & eventMask;
            // A camera that clears hides what earlier cameras drew: no hit empties the kind.
            const CameraClearFlags clear = camera->get_clearFlags();
            // With other clear flags a miss leaves the earlier camera's hit in place.
            const bool hides = clear == CameraClearFlags::Skybox || clear == CameraClearFlags::SolidColor;
            if (GameObject* hit = camera->RaycastTry(ray, distance, mask); hit != nullptr)
                s_CurrentHits.SetAt(kCollider3D, MouseHitRecord{hit, camera});
            else if (hides)
                s_CurrentHits.SetAt(kCollider3D, Empty());
            if (GameObject* hit = camera->RaycastTry2D(ray, distance, mask); hit != nullptr)
                s_CurrentHits.SetAt(kCollider2D, MouseHitRecord{hit, camera});
            else if (hides)
                s_CurrentHits.SetAt(kCollider2D, Empty());
        }
    }
    // Runs even when the search was skipped: the hits are then empty, so an object that was
    // hovered still gets its exit and a pressed one its up message.
    for (int kind = 0; kind < 3; ++kind)
        DispatchHitEvents(kind, s_CurrentHits.GetAt(kind));
    s_MouseUsedByGui = false;
}

// Sends the button messages first, then the hover messages. Press on A, move to B and release: A
// gets down, drag on each call while the button is held, and up at the end, but not up-as-button,
// because the release was over B.
void SendMouseEvents::DispatchHitEvents(std::int32_t kind, MouseHitRecord hit)
{
    using namespace SendMouseEventsDetail;
    if (Input::GetMouseButtonDown(0))
    {
        if (hit.Exists())
        {
            s_MouseDownHits.SetAt(kind, hit);
            hit.SendMessage(kMouseDown);
        }
    }
    else if (!Input::GetMouseButton(0))
    {
        const MouseHitRecord down = s_MouseDownHits.GetAt(kind);
        if (down.Exists())
        {
            if (down.Equals(hit))
                down.SendMessage(kMouseUpAsButton);
            down.SendMessage(kMouseUp);
            // This branch runs on every call while the button is up, so the record is emptied to
            // report the release once.
            s_MouseDownHits.SetAt(kind, Empty());
        }
    }
    else
    {
        // Drag goes to the pressed object wherever the pointer is now, and whether or not it
        // moved. The call that sees the press takes the first branch and sends no drag.
        const MouseHitRecord down = s_MouseDownHits.GetAt(kind);
        if (down.Exists())
            down.SendMessage(kMouseDrag);
    }

    const MouseHitRecord last = s_LastHits.GetAt(kind);
    if (hit.Equals(last))
    {
        // Equal records may both be empty, hence the check.
        if (hit.Exists())
            hit.SendMessage(kMouseOver);
    }
    else
    {
        // The old object hears of the exit before the new one hears of the enter.
        if (last.Exists())
            last.SendMessage(kMouseExit);
        if (hit.Exists())
        {
            hit.SendMessage(kMouseEnter);
            // Sent in the same call as enter, so over arrives on every call that finds the pointer
            // on the object.
            hit.SendMessage(kMouseOver);
        }
    }
    // Stored even when empty, so leaving an object is reported once.
    s_LastHits.SetAt(kind, hit);
}
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::MouseHitRecord, void, "OrvexEngine.dll", "OrvexEngine", "HitInfo")
{
    c.NestedIn<OrvexEngine::SendMouseEvents>();
    c.Field("target", &OrvexEngine::MouseHitRecord::target);
    c.Field("camera", &OrvexEngine::MouseHitRecord::camera);
}

KESTRO_CLASS(OrvexEngine::SendMouseEvents, Kestro::Object, "OrvexEngine.dll", "OrvexEngine", "SendMouseEvents")
{
    using OrvexEngine::SendMouseEvents;
    // The managed field names differ from the C++ ones: s_LastHits is m_LastHit to scripts, for
    // example. Code that looks fields up by name depends on these strings.
    c.StaticField("m_MouseUsedByGUI", &SendMouseEvents::s_MouseUsedByGui, Kestro::kFieldPrivate);
    c.StaticField("m_LastHit", &SendMouseEvents::s_LastHits, Kestro::kFieldPrivate);
    c.StaticField("m_MouseDownHit", &SendMouseEvents::s_MouseDownHits, Kestro::kFieldPrivate);
    c.StaticField("m_CurrentHit", &SendMouseEvents::s_CurrentHits, Kestro::kFieldPrivate);
    c.StaticField("m_Cameras", &SendMouseEvents::s_CameraBuffer, Kestro::kFieldPrivate);
    c.Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents", Kestro::kMethodPrivate);
    c.Method<&SendMouseEvents::SetMouseMoved>("SetMouseMoved");
}

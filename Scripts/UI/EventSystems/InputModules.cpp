/*
 * Turns mouse and touch input into pointer records and sends the resulting UI events.
 * TouchPointerInfo and MousePointerState refresh a pointer for the current frame: position, delta,
 * and the first valid raycast hit. The hover, press, drag and release steps then read that hit and
 * keep their progress in the pointer, such as the pressed object, the drag object and the chain of
 * hovered objects. Pointers live in m_PointerMap between frames, found by id. The event system
 * must have been fetched by OnEnable before events are built or raycasts made.
 */
#include "Scripts/UI/EventSystems/InputModules.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Formatting.h"
#include "Scripts/UI/EventSystems/EventDispatch.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <cmath>
#include <string>

namespace OrvexEngine
{
namespace EventSystems
{
void InputModuleBase::Ctor()
{
    // This list is reused by each raycast and emptied afterwards. The two event records are not
    // made here because they need the event system, which OnEnable sets.
    m_RaycastResultCache = Kestro::ListRef<UIRaycastHit>::New();
}

void InputModuleBase::OnEnable()
{
    // The field is stored before UpdateModules runs, and OnDisable relies on it to notify the same
    // event system.
    m_EventSystem = GetComponent<EventSystem>();
    if (m_EventSystem == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    m_EventSystem->UpdateModules();
}

void InputModuleBase::OnDisable()
{
    if (m_EventSystem == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    m_EventSystem->UpdateModules();
}

// One record serves all calls: the next call resets and overwrites it, so a receiver must copy
// what it wants to keep.
MoveEventInfo* InputModuleBase::MoveInfo(float x, float y, float deadZone)
{
    if (m_MoveInfo == nullptr)
        m_MoveInfo = MoveEventInfo::New(m_EventSystem);
    m_MoveInfo->Reset();
    m_MoveInfo->m_MoveVector = Vector2{x, y};
    m_MoveInfo->m_MoveDirection = MoveDirectionOf(x, y, deadZone);
    return m_MoveInfo;
}

// Shared and reset on each call, like the record of MoveInfo.
SystemEventInfo* InputModuleBase::SystemInfo()
{
    if (m_SystemInfo == nullptr)
        m_SystemInfo = SystemEventInfo::New(m_EventSystem);
    m_SystemInfo->Reset();
    return m_SystemInfo;
}

// Takes hits in list order and skips those whose object fails the engine's own validity test. With
// no valid hit the result is an empty one, so callers can read its object without a separate found
// flag.
UIRaycastHit InputModuleBase::FirstValidHit(Kestro::ListRef<UIRaycastHit> hits)
{
    for (std::int32_t i = 0; i < hits.Count(); ++i)
    {
        UIRaycastHit hit = hits.GetAt(i);
        if (OrvexEngine::Object::op_Implicit(hit.m_HitObject))
            return hit;
    }
    return UIRaycastHit{};
}

// Compares squared lengths, which saves a square root. With a dead zone of 0.6, (0.3, 0.4) gives
// 0.25 against 0.36 and is None; (0.8, -0.5) is Right. Equal sizes count as vertical, so (0.5,
// 0.5) is Up.
MoveDirection InputModuleBase::MoveDirectionOf(float x, float y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone)
        return MoveDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0F ? MoveDirection::Right : MoveDirection::Left;
    return y > 0.0F ? MoveDirection::Up : MoveDirection::Down;
}

// An object counts as its own ancestor. For two buttons under one panel the result is the panel;
// for a panel and its own button it is the panel too. The outer loop climbs from a, so the first
// match is the nearest one. Separate trees give null.
GameObject* InputModuleBase::CommonAncestor(GameObject* a, GameObject* b)
{
    if (!OrvexEngine::Object::op_Implicit(a) || !OrvexEngine::Object::op_Implicit(b))
        return nullptr;
    for (Transform* first = a->get_transform(); OrvexEngine::Object::op_Implicit(first); first = first->get_parent())
        for (Transform* second = b->get_transform(); OrvexEngine::Object::op_Implicit(second);
             second = second->get_parent())
            if (OrvexEngine::Object::CompareBaseObjects(first, second))
                return first->get_gameObject();
    return nullptr;
}

void InputModuleBase::UpdateHover(PointerEventInfo* pointer, GameObject* newTarget)
{
    // The chain lists the objects that were sent PointerEnter and not yet PointerExit. It is the
    // pointer's own list, so the changes below stay with the pointer.
    Kestro::ListRef<GameObject*> chain = pointer->m_HoverChain;
    // When the old object is gone there is no hierarchy left to climb, so the exits are sent from
    // the chain instead. With a valid new target the method then goes on to the enter events.
    if (!OrvexEngine::Object::op_Implicit(newTarget) || !OrvexEngine::Object::op_Implicit(pointer->m_EnteredObject))
    {
        for (std::int32_t i = 0; i < chain.Count(); ++i)
            EventDispatch::Execute(chain.GetAt(i), pointer, UIEventKind::PointerExit);
        chain.Clear();
        if (!OrvexEngine::Object::op_Implicit(newTarget))
        {
            pointer->m_EnteredObject = nullptr;
            return;
        }
    }
    // A pointer resting on the same object sends nothing, so this can be called each frame.
    if (OrvexEngine::Object::CompareBaseObjects(pointer->m_EnteredObject, newTarget))
        return;
    // Moving from button A to button B in one panel sends an exit to A and an enter to B. The
    // panel is the common ancestor and gets neither, as the pointer never left it.
    GameObject* root = CommonAncestor(pointer->m_EnteredObject, newTarget);
    if (OrvexEngine::Object::op_Implicit(pointer->m_EnteredObject))
    {
        for (Transform* t = pointer->m_EnteredObject->get_transform(); OrvexEngine::Object::op_Implicit(t);
             t = t->get_parent())
        {
            if (OrvexEngine::Object::op_Implicit(root) &&
                OrvexEngine::Object::CompareBaseObjects(root->get_transform(), t))
                break;
            GameObject* left = t->get_gameObject();
            EventDispatch::Execute(left, pointer, UIEventKind::PointerExit);
            chain.Remove(left);
        }
    }
    // Set after the exits and before the enters, so exit receivers still see the old object and
    // enter receivers the new one.
    pointer->m_EnteredObject = newTarget;
    // Runs from the target upwards and stops below the common ancestor. With no ancestor it goes
    // to the top of the hierarchy. Moving from a child to its parent stops at once, because the
    // parent was already entered.
    for (Transform* t = newTarget->get_transform();
         OrvexEngine::Object::op_Implicit(t) && !OrvexEngine::Object::CompareBaseObjects(t->get_gameObject(), root);
         t = t->get_parent())
    {
        GameObject* entered = t->get_gameObject();
        EventDispatch::Execute(entered, pointer, UIEventKind::PointerEnter);
        chain.Add(entered);
    }
}

void MouseFrameState::Ctor()
{
    m_TrackedButtons = Kestro::ListRef<TrackedButton*>::New();
}

MouseFrameState* MouseFrameState::New()
{
    auto* state = static_cast<MouseFrameState*>(Kestro::Object::New(Kestro::ClassOf<MouseFrameState*>()));
    state->Ctor();
    return state;
}

// Finds or creates, so it does not return null. The new record joins the list only once its frame
// exists, since the press and release checks read m_Frame without testing it.
TrackedButton* MouseFrameState::GetTrackedButton(PointerButton button)
{
    for (TrackedButton* tracked : m_TrackedButtons)
        if (tracked->m_Button == button)
            return tracked;
    auto* tracked = static_cast<TrackedButton*>(Kestro::Object::New(Kestro::ClassOf<TrackedButton*>()));
    tracked->m_Button = button;
    tracked->m_Frame = static_cast<MouseButtonFrame*>(Kestro::Object::New(Kestro::ClassOf<MouseButtonFrame*>()));
    m_TrackedButtons.Add(tracked);
    return tracked;
}

void MouseFrameState::SetButtonState(PointerButton button, ButtonFrameState state, PointerEventInfo* pointer)
{
    TrackedButton* tracked = GetTrackedButton(button);
    // Replaces the previous frame's values, so the state must be set again each frame for each
    // button.
    tracked->m_Frame->m_State = state;
    tracked->m_Frame->m_Pointer = pointer;
}

bool MouseFrameState::AnyPressesThisFrame()
{
    for (TrackedButton* tracked : m_TrackedButtons)
        if (tracked->m_Frame->PressedThisFrame())
            return true;
    return false;
}

bool MouseFrameState::AnyReleasesThisFrame()
{
    for (TrackedButton* tracked : m_TrackedButtons)
        if (tracked->m_Frame->ReleasedThisFrame())
            return true;
    return false;
}

void PointerInputModuleBase::Ctor()
{
    // Ctor is an ordinary method and does not chain by itself; without this call the raycast cache
    // would be missing.
    InputModuleBase::Ctor();
    m_PointerMap = Kestro::ListRef<PointerEventInfo*>::New();
    m_MouseState = MouseFrameState::New();
}

// True means newly created, not found: an existing pointer is returned through info with the
// result false. Info is null only when the id is unknown and create is false.
bool PointerInputModuleBase::GetPointerInfo(std::int32_t id, PointerEventInfo*& info, bool create)
{
    info = LastPointerInfo(id);
    if (info != nullptr)
        return false;
    if (!create)
        return false;
    info = PointerEventInfo::New(m_EventSystem);
    info->m_PointerId = id;
    m_PointerMap.Add(info);
    return true;
}

void PointerInputModuleBase::RemovePointerInfo(PointerEventInfo* info)
{
    // Matches by id, not by address, and stops after the first removal, before the shifted
    // positions could matter.
    for (std::int32_t i = 0; i < m_PointerMap.Count(); ++i)
        if (m_PointerMap.GetAt(i)->m_PointerId == info->m_PointerId)
        {
            m_PointerMap.RemoveAt(i);
            return;
        }
}

PointerEventInfo* PointerInputModuleBase::LastPointerInfo(std::int32_t id)
{
    for (PointerEventInfo* info : m_PointerMap)
        if (info->m_PointerId == id)
            return info;
    return nullptr;
}

// Refreshes the pointer of one finger. A touch that ends is reported through released but its
// pointer stays in the list, so the caller must remove it after handling the release.
PointerEventInfo* PointerInputModuleBase::TouchPointerInfo(const TouchRecord& touch, bool& pressed, bool& released)
{
    PointerEventInfo* pointer = nullptr;
    const bool created = GetPointerInfo(touch.m_FingerId, pointer, true);
    pointer->Reset();
    // A finger first seen in a later phase also counts as pressed. Pressed and released can both
    // be true in one call, for instance when a new finger is already in its ended phase.
    pressed = created || touch.m_Phase == InputSource::kPhaseBegan;
    released = touch.m_Phase == InputSource::kPhaseEnded || touch.m_Phase == InputSource::kPhaseCanceled;
    if (created)
        pointer->m_Position = touch.m_Position;
    // Until it is overwritten below, m_Position holds the last frame's position. From (100, 50) to
    // (104, 47) the delta is (4, -3); a fresh press starts at zero.
    if (pressed)
        pointer->m_Delta = Vector2{0.0F, 0.0F};
    else
        pointer->m_Delta =
            Vector2{touch.m_Position.x - pointer->m_Position.x, touch.m_Position.y - pointer->m_Position.y};
    pointer->m_Position = touch.m_Position;
    pointer->m_Button = PointerButton::Left;
    m_EventSystem->RaycastAll(pointer, m_RaycastResultCache);
    pointer->m_PointerCurrentRaycast = FirstValidHit(m_RaycastResultCache);
    // The chosen hit was copied into the pointer, so the cache can be emptied for the next
    // raycast.
    m_RaycastResultCache.Clear();
    return pointer;
}

void PointerInputModuleBase::CopyPointer(PointerEventInfo* from, PointerEventInfo* to)
{
    to->m_Position = from->m_Position;
    to->m_Delta = from->m_Delta;
    to->m_ScrollDelta = from->m_ScrollDelta;
    to->m_PointerCurrentRaycast = from->m_PointerCurrentRaycast;
    // The hover chain, the press state and the button are not copied: they belong to each pointer
    // separately.
    to->m_EnteredObject = from->m_EnteredObject;
}

ButtonFrameState PointerInputModuleBase::MouseButtonFrameState(std::int32_t button)
{
    InputSource* input = get_input();
    const bool down = input->GetMouseButtonDown(button);
    const bool up = input->GetMouseButtonUp(button);
    // Both must be tested first, or a click that starts and ends within one frame would count as a
    // press alone.
    if (down && up)
        return ButtonFrameState::PressedAndReleased;
    if (down)
        return ButtonFrameState::Pressed;
    if (up)
        return ButtonFrameState::Released;
    return ButtonFrameState::Unchanged;
}

MouseFrameState* PointerInputModuleBase::MousePointerState(std::int32_t)
{
    InputSource* input = get_input();
    PointerEventInfo* left = nullptr;
    const bool created = GetPointerInfo(kMouseLeftId, left, true);
    left->Reset();
    // Seeding the position makes the first delta zero instead of a jump. Later, a move from (200,
    // 100) to (203, 96) gives (3, -4).
    if (created)
        left->m_Position = input->get_mousePosition();
    const Vector2 position = input->get_mousePosition();
    left->m_Delta = Vector2{position.x - left->m_Position.x, position.y - left->m_Position.y};
    left->m_Position = position;
    left->m_ScrollDelta = input->get_mouseScrollDelta();
    left->m_Button = PointerButton::Left;
    m_EventSystem->RaycastAll(left, m_RaycastResultCache);
    left->m_PointerCurrentRaycast = FirstValidHit(m_RaycastResultCache);
    m_RaycastResultCache.Clear();

    PointerEventInfo* right = nullptr;
    GetPointerInfo(kMouseRightId, right, true);
    // All three buttons share one cursor, so the left pointer's position and raycast serve the
    // other two and a single cast is enough.
    CopyPointer(left, right);
    right->m_Button = PointerButton::Right;
    PointerEventInfo* middle = nullptr;
    GetPointerInfo(kMouseMiddleId, middle, true);
    CopyPointer(left, middle);
    middle->m_Button = PointerButton::Middle;

    // Button numbers 0, 1 and 2 are left, right and middle. Each state is stored with its own
    // pointer, so presses of different buttons do not mix.
    m_MouseState->SetButtonState(PointerButton::Left, MouseButtonFrameState(0), left);
    m_MouseState->SetButtonState(PointerButton::Right, MouseButtonFrameState(1), right);
    m_MouseState->SetButtonState(PointerButton::Middle, MouseButtonFrameState(2), middle);
    return m_MouseState;
}

bool PointerInputModuleBase::IsPointerOverObject(std::int32_t pointerId)
{
    PointerEventInfo* pointer = LastPointerInfo(pointerId);
    // Goes by the object last entered, not by a new raycast, so the answer is as recent as the
    // last hover update. An unknown id gives false.
    return pointer != nullptr && OrvexEngine::Object::op_Implicit(pointer->m_EnteredObject);
}

void PointerInputModuleBase::ClearSelection()
{
    SystemEventInfo* info = SystemInfo();
    // Exits must go out while the pointers are still listed; clearing first would leave hovered
    // objects without their PointerExit.
    for (std::int32_t i = 0; i < m_PointerMap.Count(); ++i)
        UpdateHover(m_PointerMap.GetAt(i), nullptr);
    m_PointerMap.Clear();
    m_EventSystem->SetSelection(nullptr, info);
}

// Pressing a child of the selected object keeps the selection, because the search climbs to the
// nearest select receiver. Otherwise the selection is cleared; selecting the new object is not
// done here.
void PointerInputModuleBase::DeselectIfSelectionChanged(GameObject* current, SystemEventInfo* info)
{
    GameObject* target = EventDispatch::GetReceiverInParents<ISelectReceiver>(current);
    if (!OrvexEngine::Object::CompareBaseObjects(target, m_EventSystem->get_selectedObject()))
        m_EventSystem->SetSelection(nullptr, info);
}

bool PointerInputModuleBase::ShouldStartDrag(Vector2 pressPosition, Vector2 currentPosition, float threshold,
                                             bool applyThreshold)
{
    if (!applyThreshold)
        return true;
    const float dx = pressPosition.x - currentPosition.x;
    const float dy = pressPosition.y - currentPosition.y;
    // Squared lengths again: with a threshold of 5, a move of (3, 4) gives 25 against 25 and
    // starts the drag.
    return dx * dx + dy * dy >= threshold * threshold;
}

void PointerInputModuleBase::ProcessMove(PointerEventInfo* pointer)
{
    UpdateHover(pointer, pointer->m_PointerCurrentRaycast.m_HitObject);
}

void PointerInputModuleBase::ProcessDrag(PointerEventInfo* pointer)
{
    if (!pointer->IsMoving())
        return;
    // The flag lets DragBegin go out once per drag. It is set after the event, and the same call
    // then continues to the first Drag.
    if (OrvexEngine::Object::op_Implicit(pointer->m_DragObject) && !pointer->m_IsDragging &&
        ShouldStartDrag(pointer->m_PressPosition, pointer->m_Position,
                        static_cast<float>(m_EventSystem->get_dragThresholdPixels()), pointer->m_ApplyDragThreshold))
    {
        EventDispatch::Execute(pointer->m_DragObject, pointer, UIEventKind::DragBegin);
        pointer->m_IsDragging = true;
    }
    if (pointer->m_IsDragging && OrvexEngine::Object::op_Implicit(pointer->m_DragObject))
    {
        // When a button inside a draggable area was pressed, the drag takes over: the button gets
        // PointerUp and can no longer be clicked. If one object handles both, its press stays and
        // a click may still follow.
        if (!OrvexEngine::Object::CompareBaseObjects(pointer->m_PressedObject, pointer->m_DragObject))
        {
            EventDispatch::Execute(pointer->m_PressedObject, pointer, UIEventKind::PointerUp);
            pointer->m_ClickEligible = false;
            pointer->set_pressedObject(nullptr);
            pointer->m_RawPressedObject = nullptr;
        }
        EventDispatch::Execute(pointer->m_DragObject, pointer, UIEventKind::Drag);
    }
}

// Starts a press from the hit found this frame, so the pointer must have been refreshed first. The
// touch form also updates the hover, to cover a finger that lands without having moved there.
void PointerInputModuleBase::PressSteps(PointerEventInfo* pointer, bool touchForm)
{
    GameObject* target = pointer->m_PointerCurrentRaycast.m_HitObject;
    pointer->m_ClickEligible = true;
    pointer->m_Delta = Vector2{0.0F, 0.0F};
    pointer->m_IsDragging = false;
    pointer->m_ApplyDragThreshold = true;
    pointer->m_PressPosition = pointer->m_Position;
    pointer->m_PointerPressRaycast = pointer->m_PointerCurrentRaycast;
    // Comes before PointerDown, so a selection made by a receiver of that event is not cleared
    // again.
    DeselectIfSelectionChanged(target, pointer);
    if (touchForm && !OrvexEngine::Object::CompareBaseObjects(pointer->m_EnteredObject, target))
    {
        UpdateHover(pointer, target);
        pointer->m_EnteredObject = target;
    }
    GameObject* pressed = EventDispatch::ExecuteUpHierarchy(target, pointer, UIEventKind::PointerDown);
    // If nothing handled PointerDown, the nearest click receiver becomes the pressed object, so an
    // object that only handles clicks can still be clicked.
    if (pressed == nullptr)
        pressed = EventDispatch::GetReceiverInParents<IClickReceiver>(target);
    const float time = UIEngineCalls::UnscaledTime();
    // Runs while m_ClickTime still holds the time of the previous press. Quick presses on the same
    // object count 1, 2, 3; a pause of kDoubleClickSeconds or longer, or another object, starts
    // again at 1.
    if (OrvexEngine::Object::CompareBaseObjects(pressed, pointer->m_LastPressedObject))
        pointer->m_ClickCount = time - pointer->m_ClickTime < kDoubleClickSeconds ? pointer->m_ClickCount + 1 : 1;
    else
        pointer->m_ClickCount = 1;
    pointer->set_pressedObject(pressed);
    pointer->m_RawPressedObject = target;
    pointer->m_ClickTime = time;
    // The drag object is settled at the press and told to prepare, while DragBegin waits until
    // ProcessDrag sees enough movement.
    pointer->m_DragObject = EventDispatch::GetReceiverInParents<IDragReceiver>(target);
    if (OrvexEngine::Object::op_Implicit(pointer->m_DragObject))
        EventDispatch::Execute(pointer->m_DragObject, pointer, UIEventKind::PrepareDrag);
}

// Sends PointerUp, then either Click or Drop, then DragEnd. The pressed and drag objects are
// cleared only after the events that need them.
void PointerInputModuleBase::ReleaseSteps(PointerEventInfo* pointer, bool touchForm)
{
    GameObject* target = pointer->m_PointerCurrentRaycast.m_HitObject;
    EventDispatch::Execute(pointer->m_PressedObject, pointer, UIEventKind::PointerUp);
    GameObject* clickTarget = EventDispatch::GetReceiverInParents<IClickReceiver>(target);
    // A click needs the same receiver at press and release: pressing A and letting go over B sends
    // none. Drop is considered only when there was no click.
    if (OrvexEngine::Object::CompareBaseObjects(pointer->m_PressedObject, clickTarget) && pointer->m_ClickEligible)
        EventDispatch::Execute(pointer->m_PressedObject, pointer, UIEventKind::Click);
    else if (OrvexEngine::Object::op_Implicit(pointer->m_DragObject) && pointer->m_IsDragging)
        EventDispatch::ExecuteUpHierarchy(target, pointer, UIEventKind::Drop);
    pointer->m_ClickEligible = false;
    pointer->set_pressedObject(nullptr);
    pointer->m_RawPressedObject = nullptr;
    if (OrvexEngine::Object::op_Implicit(pointer->m_DragObject) && pointer->m_IsDragging)
        EventDispatch::Execute(pointer->m_DragObject, pointer, UIEventKind::DragEnd);
    pointer->m_IsDragging = false;
    pointer->m_DragObject = nullptr;
    if (touchForm)
    {
        EventDispatch::ExecuteUpHierarchy(pointer->m_EnteredObject, pointer, UIEventKind::PointerExit);
        pointer->m_EnteredObject = nullptr;
    }
    else if (!OrvexEngine::Object::CompareBaseObjects(target, pointer->m_EnteredObject))
    {
        // Leaving everything and entering the target anew sends exits and enters to shared parents
        // too, which a direct change of target would pass over.
        UpdateHover(pointer, nullptr);
        UpdateHover(pointer, target);
    }
}

Kestro::String* PointerInputModuleBase::ToString()
{
    // The name comes from the object's runtime class, so a derived module shows its own.
    std::string text = "module: " + GetClass()->GetName() + "\n\n";
    for (PointerEventInfo* pointer : m_PointerMap)
    {
        if (pointer == nullptr)
            continue;
        text += "pointer " + std::to_string(pointer->m_PointerId) + ":\n";
        text += pointer->ToString()->ToUTF8() + "\n";
    }
    return Kestro::String::New(text);
}
} // namespace EventSystems
} // namespace OrvexEngine

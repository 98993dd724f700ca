/*
 * Two input modules poll an InputSource and turn what it reports into UI events. Tick keeps the
 * last two mouse positions, WantsActivation compares them to notice motion, and Process does the
 * sending. StandaloneInputModule first serves the selected object (update, move, submit and
 * cancel), then touches, and the mouse only when there are no touches. TouchInputModule handles
 * touches, or the left mouse button in their place when the source has no touch support. Both pass
 * a PointerEventInfo through the press and release steps first, and through move and drag after
 * that.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/UI/EventSystems/EventDispatch.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/InputModules.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace EventSystems
{
namespace
{
// Ten a second means more than 0.1 seconds between moves while an axis is held.
constexpr float kDefaultActionsPerSecond = 10.0F;
// The wait between the first move and its first repeat in the same direction; later repeats follow
// the shorter interval above.
constexpr float kDefaultRepeatDelaySeconds = 0.5F;
// The input manager's standard axes and buttons.
constexpr const char kDefaultHorizontalAxis[] = "Horizontal";
constexpr const char kDefaultVerticalAxis[] = "Vertical";
constexpr const char kDefaultSubmitButton[] = "Submit";
constexpr const char kDefaultCancelButton[] = "Cancel";

// Saves the square root, as the callers only ask whether the pointer moved at all: (3, 4) against
// (0, 0) gives 25, and equal points give 0.
float StandaloneSquaredDistance(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

void StandaloneInputModule::Ctor()
{
    PointerInputModuleBase::Ctor();
    m_HorizontalAxisName = Kestro::String::New(kDefaultHorizontalAxis);
    m_VerticalAxisName = Kestro::String::New(kDefaultVerticalAxis);
    m_SubmitButtonName = Kestro::String::New(kDefaultSubmitButton);
    m_CancelButtonName = Kestro::String::New(kDefaultCancelButton);
    m_ActionsPerSecond = kDefaultActionsPerSecond;
    m_RepeatDelaySeconds = kDefaultRepeatDelaySeconds;
}

void StandaloneInputModule::Tick()
{
    // The old position has to be saved before the new one is read, or the distance in
    // WantsActivation would be zero every time.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool StandaloneInputModule::IsSupported()
{
    InputSource* input = get_input();
    return m_ForceModuleActive || input->get_mousePresent() || input->get_touchSupported();
}

// One sign of use is enough: a submit or cancel press, an axis off centre, mouse motion between
// the last two Ticks, a left press or a touch. The base module can refuse first, and then not even
// m_ForceModuleActive counts.
bool StandaloneInputModule::WantsActivation()
{
    if (!InputModuleBase::WantsActivation())
        return false;
    InputSource* input = get_input();
    bool wants = m_ForceModuleActive;
    wants |= input->GetButtonDown(m_SubmitButtonName);
    wants |= input->GetButtonDown(m_CancelButtonName);
    wants |= !Mathf::Approximately(input->GetAxisRaw(m_HorizontalAxisName), 0.0F);
    wants |= !Mathf::Approximately(input->GetAxisRaw(m_VerticalAxisName), 0.0F);
    wants |= StandaloneSquaredDistance(m_MousePosition, m_LastMousePosition) > 0.0F;
    wants |= input->GetMouseButtonDown(0);
    wants |= input->get_touchCount() > 0;
    return wants;
}

void StandaloneInputModule::Activate()
{
    InputModuleBase::Activate();
    // Both positions start equal, so motion made before activation does not count as motion.
    m_MousePosition = get_input()->get_mousePosition();
    m_LastMousePosition = m_MousePosition;
    // An existing selection is kept; the event system's first selected object is only the
    // fallback.
    GameObject* target = m_EventSystem->get_selectedObject();
    if (!OrvexEngine::Object::op_Implicit(target))
        target = m_EventSystem->get_firstSelectedObject();
    m_EventSystem->SetSelection(target, SystemInfo());
}

void StandaloneInputModule::Deactivate()
{
    InputModuleBase::Deactivate();
    ClearSelection();
}

void StandaloneInputModule::Process()
{
    // An event that a handler marks as used ends the navigation part for this frame: a used update
    // suppresses the move, and a used move suppresses submit and cancel. The selected object gets
    // its update even with navigation events off, and pointers are processed in either case.
    bool used = SendSelectedUpdate();
    if (m_EventSystem->get_navigationEventsEnabled())
    {
        if (!used)
            used = SendMove();
        if (!used)
            SendSubmitCancel();
    }
    if (!ProcessTouches())
        ProcessMouse();
}

bool StandaloneInputModule::SendSelectedUpdate()
{
    GameObject* selected = m_EventSystem->get_selectedObject();
    if (!OrvexEngine::Object::op_Implicit(selected))
        return false;
    SystemEventInfo* info = SystemInfo();
    EventDispatch::Execute(selected, info, UIEventKind::SelectedUpdate);
    return info->get_used();
}

Vector2 StandaloneInputModule::RawMoveVector()
{
    InputSource* input = get_input();
    Vector2 move{input->GetAxisRaw(m_HorizontalAxisName), input->GetAxisRaw(m_VerticalAxisName)};
    if (input->GetButtonDown(m_HorizontalAxisName))
    {
        if (move.x < 0.0F)
            move.x = -1.0F;
        if (move.x > 0.0F)
            move.x = 1.0F;
    }
    if (input->GetButtonDown(m_VerticalAxisName))
    {
        if (move.y < 0.0F)
            move.y = -1.0F;
        if (move.y > 0.0F)
            move.y = 1.0F;
    }
    return move;
}

// Sends at most one move per call and paces the repeats of a held axis. With the defaults, a first
// move at 1.0 s is repeated once the time passes 1.5 s, and then about every 0.1 s: the long delay
// applies only while the count is 1. A fresh axis press skips the wait.
bool StandaloneInputModule::SendMove()
{
    const float time = UIEngineCalls::UnscaledTime();
    const Vector2 movement = RawMoveVector();
    if (Mathf::Approximately(movement.x, 0.0F) && Mathf::Approximately(movement.y, 0.0F))
    {
        // Centring the axis restarts the count, but m_PreviousActionTime stays, so without a fresh
        // press the next move still waits out the short interval.
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    InputSource* input = get_input();
    bool allow = input->GetButtonDown(m_HorizontalAxisName) || input->GetButtonDown(m_VerticalAxisName);
    // A positive dot product means less than 90 degrees from the last move: right and then up
    // gives 0 and counts as a new direction.
    const bool similar = Vector2::Dot(movement, m_LastMoveVector) > 0.0F;
    if (!allow)
    {
        if (similar && m_ConsecutiveMoveCount == 1)
            allow = time > m_PreviousActionTime + m_RepeatDelaySeconds;
        else
            allow = time > m_PreviousActionTime + 1.0F / m_ActionsPerSecond;
    }
    if (!allow)
        return false;
    MoveEventInfo* info = MoveInfo(movement.x, movement.y, kDefaultMoveDeadZone);
    // When the event has no direction nothing is sent, and the time and vector of the last move
    // are kept.
    if (info->get_moveDirection() != MoveDirection::None)
    {
        EventDispatch::Execute(m_EventSystem->get_selectedObject(), info, UIEventKind::Move);
        // A new direction is back at 1 after the increment, which brings the long delay before its
        // first repeat.
        if (!similar)
            m_ConsecutiveMoveCount = 0;
        ++m_ConsecutiveMoveCount;
        m_PreviousActionTime = time;
        m_LastMoveVector = movement;
    }
    else
        m_ConsecutiveMoveCount = 0;
    return info->get_used();
}

// Submit and cancel share one event, so the result covers both. The selection is read again before
// each, so a cancel in the same frame goes to whatever the submit handler left selected.
bool StandaloneInputModule::SendSubmitCancel()
{
    if (!OrvexEngine::Object::op_Implicit(m_EventSystem->get_selectedObject()))
        return false;
    SystemEventInfo* info = SystemInfo();
    InputSource* input = get_input();
    if (input->GetButtonDown(m_SubmitButtonName))
        EventDispatch::Execute(m_EventSystem->get_selectedObject(), info, UIEventKind::Submit);
    if (input->GetButtonDown(m_CancelButtonName))
        EventDispatch::Execute(m_EventSystem->get_selectedObject(), info, UIEventKind::Cancel);
    return info->get_used();
}

// Returns true whenever the source has touches, even when each one was skipped as indirect, so the
// mouse is then left alone for the frame.
bool StandaloneInputModule::ProcessTouches()
{
    InputSource* input = get_input();
    for (std::int32_t i = 0; i < input->get_touchCount(); ++i)
    {
        const TouchRecord touch = input->GetTouch(i);
        if (touch.m_Type == InputSource::kTypeIndirect)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventInfo* pointer = TouchPointerInfo(touch, pressed, released);
        ProcessPress(pointer, pressed, released);
        // A lifted touch gets no move or drag. Its pointer data is removed, which has to wait
        // until the release steps have used it.
        if (!released)
        {
            ProcessMove(pointer);
            ProcessDrag(pointer);
        }
        else
            RemovePointerInfo(pointer);
    }
    return input->get_touchCount() > 0;
}

// With both flags set in one frame the press runs before the release. Touches pass true to the
// shared steps where mouse buttons pass false.
void StandaloneInputModule::ProcessPress(PointerEventInfo* pointer, bool pressed, bool released)
{
    if (pressed)
        PressSteps(pointer, true);
    if (released)
        ReleaseSteps(pointer, true);
}

void StandaloneInputModule::ProcessPress(MouseButtonFrame* frame)
{
    if (frame->PressedThisFrame())
        PressSteps(frame->m_Pointer, false);
    if (frame->ReleasedThisFrame())
        ReleaseSteps(frame->m_Pointer, false);
}

// The left button's pointer also stands for the mouse's movement: only it goes through
// ProcessMove, while right and middle get press and drag.
void StandaloneInputModule::ProcessMouse(std::int32_t id)
{
    MouseFrameState* state = MousePointerState(id);
    MouseButtonFrame* left = state->GetTrackedButton(PointerButton::Left)->m_Frame;
    ProcessPress(left);
    ProcessMove(left->m_Pointer);
    ProcessDrag(left->m_Pointer);
    MouseButtonFrame* right = state->GetTrackedButton(PointerButton::Right)->m_Frame;
    ProcessPress(right);
    ProcessDrag(right->m_Pointer);
    MouseButtonFrame* middle = state->GetTrackedButton(PointerButton::Middle)->m_Frame;
    ProcessPress(middle);
    ProcessDrag(middle->m_Pointer);
    const Vector2 scroll = left->m_Pointer->m_ScrollDelta;
    // Squares cannot cancel each other out: a scroll of (1, -1) gives 2 and is sent, where a plain
    // sum would give 0.
    if (!Mathf::Approximately(scroll.x * scroll.x + scroll.y * scroll.y, 0.0F))
    {
        GameObject* scrollTarget =
            EventDispatch::GetReceiverInParents<IScrollReceiver>(left->m_Pointer->m_PointerCurrentRaycast.m_HitObject);
        EventDispatch::ExecuteUpHierarchy(scrollTarget, left->m_Pointer, UIEventKind::Scroll);
    }
}

void TouchInputModule::Tick()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool TouchInputModule::UsesMouseAsTouch()
{
    return !get_input()->get_touchSupported();
}

// Without touch support this holds only when the module is forced on.
bool TouchInputModule::IsSupported()
{
    return m_ForceModuleActive || get_input()->get_touchSupported();
}

// Being forced is enough here. Otherwise a source with touch support needs a touch, and one
// without needs a left press or mouse motion.
bool TouchInputModule::WantsActivation()
{
    if (!InputModuleBase::WantsActivation())
        return false;
    if (m_ForceModuleActive)
        return true;
    InputSource* input = get_input();
    if (UsesMouseAsTouch())
        return input->GetMouseButtonDown(0) || StandaloneSquaredDistance(m_MousePosition, m_LastMousePosition) > 0.0F;
    return input->get_touchCount() > 0;
}

void TouchInputModule::Process()
{
    if (UsesMouseAsTouch())
        ProcessMouseAsTouch();
    else
        ProcessTouches();
}

void TouchInputModule::Deactivate()
{
    InputModuleBase::Deactivate();
    ClearSelection();
}

void TouchInputModule::ProcessMouseAsTouch()
{
    MouseFrameState* state = MousePointerState(0);
    MouseButtonFrame* left = state->GetTrackedButton(PointerButton::Left)->m_Frame;
    // The movement that brought the mouse to the press point belongs to no touch, so it is cleared
    // before the press steps see the pointer.
    if (left->PressedThisFrame())
        left->m_Pointer->m_Delta = Vector2{0.0F, 0.0F};
    ProcessPress(left->m_Pointer, left->PressedThisFrame(), left->ReleasedThisFrame());
    // A mouse button that is not held is like no finger on the screen, so hovering sends no move.
    // This also leaves out move and drag once the button is let go, as for a lifted touch.
    if (get_input()->GetMouseButton(0))
    {
        ProcessMove(left->m_Pointer);
        ProcessDrag(left->m_Pointer);
    }
}

void TouchInputModule::ProcessTouches()
{
    InputSource* input = get_input();
    for (std::int32_t i = 0; i < input->get_touchCount(); ++i)
    {
        const TouchRecord touch = input->GetTouch(i);
        if (touch.m_Type == InputSource::kTypeIndirect)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventInfo* pointer = TouchPointerInfo(touch, pressed, released);
        ProcessPress(pointer, pressed, released);
        if (!released)
        {
            ProcessMove(pointer);
            ProcessDrag(pointer);
        }
        else
            RemovePointerInfo(pointer);
    }
}

void TouchInputModule::ProcessPress(PointerEventInfo* pointer, bool pressed, bool released)
{
    if (pressed)
        PressSteps(pointer, true);
    if (released)
        ReleaseSteps(pointer, true);
}

// Describes the left mouse pointer when the mouse stands in for touch, if there is one yet, and
// otherwise the pointers in m_PointerMap one after another.
Kestro::String* TouchInputModule::ToString()
{
    std::string text = UsesMouseAsTouch() ? "Input: faked from the mouse\n" : "Input: touch\n";
    if (UsesMouseAsTouch())
    {
        PointerEventInfo* pointer = LastPointerInfo(kMouseLeftId);
        if (pointer != nullptr)
            text += pointer->ToString()->ToUTF8();
    }
    else
    {
        for (PointerEventInfo* pointer : m_PointerMap)
            text += "pointer " + std::to_string(pointer->m_PointerId) + ": " + pointer->ToString()->ToUTF8() + "\n";
    }
    return Kestro::String::New(text);
}
} // namespace EventSystems
} // namespace OrvexEngine

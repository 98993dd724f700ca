/*
 * Turns pointer, drag and arrow-key input into a clamped value, and turns that value into the
 * anchors of a handle. The input paths end in SetValue, which stores the number, calls
 * RefreshHandle and then tells the listeners. RefreshHandle needs the track that RefreshTrack
 * takes from the handle's parent, so the track is looked up first whenever the handle changes or
 * the bar is enabled. A press starts a ScrollbarPaging coroutine that shares m_HeldNotDragging
 * with the bar: the press sets it, and a release or the start of a drag clears it, which ends the
 * paging. The blocks at the end register the types, fields and methods with the Kestro runtime.
 */
#include "Scripts/UI/Controls/Scrollbar.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/PropertyChangeUtility.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/RectLayout.h"

#include <algorithm>
#include <cmath>

namespace OrvexEngine
{
namespace UI
{
namespace
{
using EventSystems::MoveDirection;
using EventSystems::MoveEventInfo;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;

constexpr std::int32_t kPagingNotStarted = 0;
constexpr std::int32_t kPagingRunning = 1;
// Set when paging ends by itself and by Dispose; from then on MoveNext returns false without
// touching the scrollbar.
constexpr std::int32_t kPagingFinished = 2;

// Checks the pointer and then the engine's own object test, because a reference can be non-null
// while the object behind it no longer exists.
bool BarAlive(Object* object)
{
    return object != nullptr && Object::op_Implicit(object);
}

// Shared by set_size and SetValue, so both numbers stay in [0, 1]: -0.3 becomes 0 and 1.2 becomes
// 1.
float ClampUnit(float value)
{
    return value < 0.0F ? 0.0F : (value > 1.0F ? 1.0F : value);
}
} // namespace

ScrollbarEvent* ScrollbarEvent::New()
{
    auto* event = static_cast<ScrollbarEvent*>(Kestro::Object::New(Kestro::ClassOf<ScrollbarEvent*>()));
    // One slot, for the single float that the event carries.
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

// Runs one step of the coroutine. While the pointer is held it pages once and returns true to be
// resumed after m_Wait; once m_HeldNotDragging is false it stops the routine stored on the
// scrollbar, marks itself finished and returns false.
bool ScrollbarPaging::MoveNext()
{
    if (m_Stage == kPagingFinished)
        return false;
    m_Stage = kPagingRunning;
    if (m_Scrollbar->m_HeldNotDragging)
    {
        m_Scrollbar->PageTowardPointer(m_Info);
        // The wait object is made at the first step and reused for later frames; get_Current hands
        // it to the coroutine runner.
        if (m_Wait == nullptr)
            m_Wait = Kestro::Object::New(Kestro::ClassOf<WaitForEndOfFrame*>());
        return true;
    }
    if (m_Scrollbar->m_PagingRoutine != nullptr)
        m_Scrollbar->StopCoroutine_Auto(m_Scrollbar->m_PagingRoutine);
    m_Stage = kPagingFinished;
    return false;
}

void ScrollbarPaging::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("Scrollbar paging cannot be rewound.");
}

void ScrollbarPaging::Dispose()
{
    m_Stage = kPagingFinished;
}

void Scrollbar::Ctor()
{
    m_Size = 0.2F;
    m_ValueChanged = ScrollbarEvent::New();
    m_DragOffset = Vector2{0.0F, 0.0F};
    Selectable::Ctor();
}

// Snaps on reading and leaves m_Value as stored. With 5 steps a stored 0.6 gives 0.6 * 4 = 2.4,
// rounded to 2, and reads as 0.5. A step count of 0 or 1 turns snapping off, which also keeps the
// divisor from being zero.
float Scrollbar::get_value()
{
    if (m_StepCount > 1)
    {
        const float steps = static_cast<float>(m_StepCount - 1);
        // Halves go to the even step, as the runtime's rounding does.
        const float scaled = m_Value * steps;
        return std::nearbyint(scaled) / steps;
    }
    return m_Value;
}

void Scrollbar::set_handle(RectTransform* value)
{
    if (PropertyChangeUtility::SetClass(m_Handle, value))
    {
        // The track is the parent of the handle, so it has to be looked up again before the new
        // handle can be placed.
        RefreshTrack();
        RefreshHandle();
    }
}

void Scrollbar::set_fillDirection(ScrollbarDirection value)
{
    if (PropertyChangeUtility::SetStruct(m_FillDirection, value))
        RefreshHandle();
}

void Scrollbar::set_size(float value)
{
    if (PropertyChangeUtility::SetStruct(m_Size, ClampUnit(value)))
        RefreshHandle();
}

void Scrollbar::set_stepCount(std::int32_t value)
{
    if (PropertyChangeUtility::SetStruct(m_StepCount, value))
    {
        // Passing the stored value back in compares it with its newly snapped form, and listeners
        // hear of it if the two differ. SetValue returns early when they are equal, so the handle
        // is refreshed separately below.
        SetValue(m_Value, true);
        RefreshHandle();
    }
}

ScrollAxis Scrollbar::get_axis()
{
    return m_FillDirection == ScrollbarDirection::LeftToRight || m_FillDirection == ScrollbarDirection::RightToLeft
               ? ScrollAxis::Horizontal
               : ScrollAxis::Vertical;
}

bool Scrollbar::get_isReversed()
{
    return m_FillDirection == ScrollbarDirection::RightToLeft || m_FillDirection == ScrollbarDirection::TopToBottom;
}

// The arrow-key distance: one whole step when snapping is on (5 steps give 1 / 4 = 0.25),
// otherwise a tenth of the range.
float Scrollbar::get_keyStep()
{
    return m_StepCount > 1 ? 1.0F / static_cast<float>(m_StepCount - 1) : 0.1F;
}

void Scrollbar::SetValue(float input, bool notify)
{
    const float previous = m_Value;
    m_Value = ClampUnit(input);
    // The old stored value is compared with the new value as read. With 5 steps, going from 0.5 to
    // 0.6 stores 0.6 but still reads 0.5, so the handle stays and no event is sent.
    if (previous == get_value())
        return;
    // The handle moves before the event goes out, so a listener that looks at it finds it in its
    // new place.
    RefreshHandle();
    if (notify)
        m_ValueChanged->Invoke(get_value());
}

void Scrollbar::RefreshTrack()
{
    // Cleared first, so a missing handle or parent leaves no stale track behind; RefreshHandle and
    // the drag methods then do nothing.
    m_Track = nullptr;
    if (!BarAlive(m_Handle))
        return;
    Transform* parent = m_Handle->get_parent();
    if (BarAlive(parent))
        m_Track = RectLayout::AsRect(parent);
}

// Places the handle by its anchors, which are fractions of the parent. Across the bar's axis they
// stay at 0 and 1, so the handle spans the full thickness of the track.
void Scrollbar::RefreshHandle()
{
    if (!BarAlive(m_Track) || !BarAlive(m_Handle))
        return;
    Vector2 anchorMin{0.0F, 0.0F};
    Vector2 anchorMax{1.0F, 1.0F};
    // The handle can travel over the part of the track it does not cover. Value 0.5 with size 0.2
    // gives 0.5 * 0.8 = 0.4, so the anchors are 0.4 and 0.6.
    const float movement = get_value() * (1.0F - m_Size);
    float low = movement;
    float high = movement + m_Size;
    if (get_isReversed())
    {
        // Reversed bars measure from the far end: value 0.25 with size 0.2 gives a movement of 0.2
        // and anchors of 0.6 and 0.8.
        low = 1.0F - movement - m_Size;
        high = 1.0F - movement;
    }
    if (get_axis() == ScrollAxis::Horizontal)
    {
        anchorMin.x = low;
        anchorMax.x = high;
    }
    else
    {
        anchorMin.y = low;
        anchorMax.y = high;
    }
    m_Handle->set_anchorMin(anchorMin);
    m_Handle->set_anchorMax(anchorMax);
}

// The common gate for a press, the start of a drag and each drag update: the bar is active,
// accepts interaction and the left button is used.
bool Scrollbar::CanDrag(PointerEventInfo* info)
{
    return IsActiveElement() && AcceptsInteraction() && info->get_button() == PointerButton::Left;
}

// Converts the pointer position into a value. The point is moved into the track's local space,
// corrected for where the handle was gripped, and measured from the track's lower-left corner.
void Scrollbar::DragTo(PointerEventInfo* info)
{
    if (info->get_button() != PointerButton::Left || !BarAlive(m_Track))
        return;
    Vector2 local{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_Track, info->get_position(),
                                                                  info->get_pressCamera(), local))
        return;
    const Rect track = m_Track->get_rect();
    const Vector2 point = local - m_DragOffset - track.get_position();
    const Rect handle = m_Handle->get_rect();
    // Size minus sizeDelta is the part of the handle that comes from its anchors. Taking off half
    // of it turns the wanted centre into the wanted low corner. On a track 100 wide with size 0.2,
    // a point at 30 gives a corner at 20.
    const Vector2 corner = point - (handle.get_size() - m_Handle->get_sizeDelta()) * 0.5F;
    const float length = get_axis() == ScrollAxis::Horizontal ? track.get_width() : track.get_height();
    const float room = length * (1.0F - m_Size);
    // A handle that fills the track, or a track without length, leaves no room to move; returning
    // here also avoids dividing by zero.
    if (room <= 0.0F)
        return;
    float value = 0.0F;
    switch (m_FillDirection)
    {
        // With 80 units of room, a corner at 20 gives 0.25 for LeftToRight and 0.75 for
        // RightToLeft. Results outside the range are clamped by SetValue.
        case ScrollbarDirection::LeftToRight: value = corner.x / room; break;
        case ScrollbarDirection::RightToLeft: value = 1.0F - corner.x / room; break;
        case ScrollbarDirection::BottomToTop: value = corner.y / room; break;
        case ScrollbarDirection::TopToBottom: value = 1.0F - corner.y / room; break;
    }
    SetValue(value, true);
}

void Scrollbar::ChangeDirection(ScrollbarDirection direction, bool flipLayout)
{
    // Axis and orientation are read before the direction changes, since both are derived from
    // m_FillDirection and are compared with the new ones below.
    const ScrollAxis oldAxis = get_axis();
    const bool oldReversed = get_isReversed();
    set_fillDirection(direction);
    if (!flipLayout)
        return;
    RectTransform* own = RectLayout::AsRect(get_transform());
    // The two flips are independent. LeftToRight to BottomToTop swaps the axes, LeftToRight to
    // RightToLeft mirrors along the axis, and LeftToRight to TopToBottom does both.
    if (get_axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(own, true, true);
    if (get_isReversed() != oldReversed)
        RectTransformUtility::FlipLayoutOnAxis(own, static_cast<std::int32_t>(get_axis()), true, true);
}

void Scrollbar::PageTowardPointer(PointerEventInfo* info)
{
    if (!BarAlive(m_Handle))
        return;
    // Once the handle has reached the pointer there is nothing more to page. The coroutine keeps
    // running while the pointer is held, so paging resumes if the pointer leaves the handle.
    if (CanvasServices::Current().RectangleContainsScreenPoint(m_Handle, info->get_position(), info->get_enterCamera()))
        return;
    Vector2 local{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_Handle, info->get_position(),
                                                                  info->get_pressCamera(), local))
        return;
    const float coordinate = get_axis() == ScrollAxis::Horizontal ? local.x : local.y;
    SetValue(coordinate < 0.0F ? get_value() - m_Size : get_value() + m_Size, true);
}

void Scrollbar::OnPrepareDrag(PointerEventInfo* info)
{
    // Lets a drag begin at once, without the pointer first having to travel a minimum distance.
    info->set_applyDragThreshold(false);
}

void Scrollbar::OnDragBegin(PointerEventInfo* info)
{
    // Cleared before the checks, so paging ends even when this drag is then refused.
    m_HeldNotDragging = false;
    if (!CanDrag(info) || !BarAlive(m_Track))
        return;
    // The offset stays zero when the drag starts outside the handle, and the handle's centre then
    // goes to the pointer. When the handle itself is gripped, the distance from its centre is kept
    // so that it does not jump.
    m_DragOffset = Vector2{0.0F, 0.0F};
    Vector2 local{};
    if (BarAlive(m_Handle) &&
        CanvasServices::Current().RectangleContainsScreenPoint(m_Handle, info->get_position(),
                                                               info->get_enterCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_Handle, info->get_position(),
                                                                 info->get_pressCamera(), local))
        m_DragOffset = local - m_Handle->get_rect().get_center();
}

void Scrollbar::OnDrag(PointerEventInfo* info)
{
    if (CanDrag(info) && BarAlive(m_Track))
        DragTo(info);
}

void Scrollbar::OnPointerDown(PointerEventInfo* info)
{
    if (!CanDrag(info))
        return;
    Selectable::OnPointerDown(info);
    // The flag and the paging object's fields are set before StartCoroutine, because the first
    // paging step is taken at the press and reads them.
    m_HeldNotDragging = true;
    auto* paging = static_cast<ScrollbarPaging*>(Kestro::Object::New(Kestro::ClassOf<ScrollbarPaging*>()));
    paging->m_Scrollbar = this;
    paging->m_Info = info;
    m_PagingRoutine = StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(paging));
}

void Scrollbar::OnPointerUp(PointerEventInfo* info)
{
    Selectable::OnPointerUp(info);
    m_HeldNotDragging = false;
}

// An arrow key along the bar's axis changes the value when no neighbour is found that way;
// otherwise the key is left to Selectable for moving the focus. Keys across the axis also go to
// Selectable.
void Scrollbar::OnMove(MoveEventInfo* info)
{
    if (!IsActiveElement() || !AcceptsInteraction())
    {
        Selectable::OnMove(info);
        return;
    }
    const bool horizontal = get_axis() == ScrollAxis::Horizontal;
    const bool reversed = get_isReversed();
    // Steps start from the value as read, so with snapping on one key press lands on the next
    // stop: 5 steps take 0.5 to 0.75.
    const float value = get_value();
    const float step = get_keyStep();
    switch (info->get_moveDirection())
    {
        case MoveDirection::Left:
            if (horizontal && FindLeftNeighbour() == nullptr)
                SetValue(reversed ? value + step : value - step, true);
            else
                Selectable::OnMove(info);
            break;
        case MoveDirection::Right:
            if (horizontal && FindRightNeighbour() == nullptr)
                SetValue(reversed ? value - step : value + step, true);
            else
                Selectable::OnMove(info);
            break;
        case MoveDirection::Up:
            if (!horizontal && FindUpNeighbour() == nullptr)
                SetValue(reversed ? value - step : value + step, true);
            else
                Selectable::OnMove(info);
            break;
        case MoveDirection::Down:
            if (!horizontal && FindDownNeighbour() == nullptr)
                SetValue(reversed ? value + step : value - step, true);
            else
                Selectable::OnMove(info);
            break;
        default: break;
    }
}

// In Both mode a horizontal bar reports no left neighbour, which is what makes OnMove use the key
// for the value. Other modes take the base answer, so a neighbour found there gets the focus
// instead. The three methods below do the same for their directions.
Selectable* Scrollbar::FindLeftNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == ScrollAxis::Horizontal)
        return nullptr;
    return Selectable::FindLeftNeighbour();
}

Selectable* Scrollbar::FindRightNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == ScrollAxis::Horizontal)
        return nullptr;
    return Selectable::FindRightNeighbour();
}

Selectable* Scrollbar::FindUpNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == ScrollAxis::Vertical)
        return nullptr;
    return Selectable::FindUpNeighbour();
}

Selectable* Scrollbar::FindDownNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == ScrollAxis::Vertical)
        return nullptr;
    return Selectable::FindDownNeighbour();
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    // The track has to be known before the handle is placed. SetValue then clamps the serialized
    // value without telling listeners, and the last call places the handle even if SetValue
    // returned early because nothing changed.
    RefreshTrack();
    SetValue(m_Value, false);
    RefreshHandle();
}

void Scrollbar::OnDisable()
{
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    // The handle is placed again after a size change only while the bar is active; OnEnable does
    // it for a bar that was inactive.
    if (IsActiveElement())
        RefreshHandle();
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_UI_SCROLLBAR_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_SCROLLBAR_CLASS(OrvexEngine::UI::ScrollbarDirection, void, "ScrollbarDirection")
{
    c.Value("LeftToRight", OrvexEngine::UI::ScrollbarDirection::LeftToRight);
    c.Value("RightToLeft", OrvexEngine::UI::ScrollbarDirection::RightToLeft);
    c.Value("BottomToTop", OrvexEngine::UI::ScrollbarDirection::BottomToTop);
    c.Value("TopToBottom", OrvexEngine::UI::ScrollbarDirection::TopToBottom);
}

ORVEX_UI_SCROLLBAR_CLASS(OrvexEngine::UI::ScrollAxis, void, "ScrollAxis")
{
    c.Value("Horizontal", OrvexEngine::UI::ScrollAxis::Horizontal);
    c.Value("Vertical", OrvexEngine::UI::ScrollAxis::Vertical);
}

ORVEX_UI_SCROLLBAR_CLASS(OrvexEngine::UI::ScrollbarEvent, OrvexEngine::Events::PersistentEventT<float>,
                         "ScrollbarEvent")
{
    c.Flags(Kestro::kClassSerializable);
}

ORVEX_UI_SCROLLBAR_CLASS(OrvexEngine::UI::ScrollbarPaging, Kestro::Object, "ScrollbarPaging")
{
    using OrvexEngine::UI::ScrollbarPaging;
    // OnPointerDown passes this object to StartCoroutine as an IEnumerator, so the class has to be
    // registered with that interface.
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Scrollbar", &ScrollbarPaging::m_Scrollbar, Kestro::kFieldPrivate);
    c.Field("m_Info", &ScrollbarPaging::m_Info, Kestro::kFieldPrivate);
    c.Field("m_Wait", &ScrollbarPaging::m_Wait, Kestro::kFieldPrivate);
    c.Field("m_Stage", &ScrollbarPaging::m_Stage, Kestro::kFieldPrivate);
    c.Method<&ScrollbarPaging::MoveNext>("MoveNext");
    c.Method<&ScrollbarPaging::get_Current>("get_Current");
    c.Method<&ScrollbarPaging::Reset>("Reset");
    c.Method<&ScrollbarPaging::Dispose>("Dispose");
}

ORVEX_UI_SCROLLBAR_CLASS(OrvexEngine::UI::Scrollbar, OrvexEngine::UI::Selectable, "Scrollbar")
{
    // Static because its address is handed to the attribute registration.
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Scrollbar", 34};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Scrollbar;
    using namespace OrvexEngine::EventSystems;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    c.Implements<IPrepareDragReceiver>();
    c.Implements<IDragBeginReceiver>();
    c.Implements<IDragReceiver>();
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, Scrollbar>(c);
    // The six fields marked with SerializeField are saved with the component; the four after them
    // are run-time state.
    c.Field("m_Handle", &Scrollbar::m_Handle, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_FillDirection", &Scrollbar::m_FillDirection, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Value", &Scrollbar::m_Value, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Size", &Scrollbar::m_Size, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_StepCount", &Scrollbar::m_StepCount, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_ValueChanged", &Scrollbar::m_ValueChanged, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Track", &Scrollbar::m_Track, Kestro::kFieldPrivate);
    c.Field("m_DragOffset", &Scrollbar::m_DragOffset, Kestro::kFieldPrivate);
    c.Field("m_PagingRoutine", &Scrollbar::m_PagingRoutine, Kestro::kFieldPrivate);
    c.Field("m_HeldNotDragging", &Scrollbar::m_HeldNotDragging, Kestro::kFieldPrivate);
    c.Constructor<&Scrollbar::Ctor>();
    c.Method<&Scrollbar::get_handle>("get_handle");
    c.Method<&Scrollbar::set_handle>("set_handle");
    c.Method<&Scrollbar::get_fillDirection>("get_fillDirection");
    c.Method<&Scrollbar::set_fillDirection>("set_fillDirection");
    c.Method<&Scrollbar::get_value>("get_value");
    c.Method<&Scrollbar::set_value>("set_value");
    c.Method<&Scrollbar::get_size>("get_size");
    c.Method<&Scrollbar::set_size>("set_size");
    c.Method<&Scrollbar::get_stepCount>("get_stepCount");
    c.Method<&Scrollbar::set_stepCount>("set_stepCount");
    c.Method<&Scrollbar::get_valueChanged>("get_valueChanged");
    c.Method<&Scrollbar::set_valueChanged>("set_valueChanged");
    // The cast picks the overload with the notify flag, since the bare name SetValue is ambiguous.
    c.Method<static_cast<void (Scrollbar::*)(float, bool)>(&Scrollbar::SetValue)>("SetValue");
    c.Method<&Scrollbar::ChangeDirection>("ChangeDirection");
    c.Method<&Scrollbar::get_track>("get_track");
    c.Method<&Scrollbar::get_axis>("get_axis");
    c.Method<&Scrollbar::get_isReversed>("get_isReversed");
    c.Method<&Scrollbar::get_keyStep>("get_keyStep");
    c.Method<&Scrollbar::OnPrepareDrag>("OnPrepareDrag", kVirtual);
    c.Method<&Scrollbar::OnDragBegin>("OnDragBegin", kVirtual);
    c.Method<&Scrollbar::OnDrag>("OnDrag", kVirtual);
}

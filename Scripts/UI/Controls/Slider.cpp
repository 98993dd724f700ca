#include "Scripts/UI/Controls/Slider.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/PropertyChangeUtility.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Layout/RectLayout.h"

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

bool SliderPartAlive(Object* object)
{
    return object != nullptr && Object::op_Implicit(object);
}

float& SliderAxisOf(Vector2& v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

SliderEvent* SliderEvent::New()
{
    auto* event = static_cast<SliderEvent*>(Kestro::Object::New(Kestro::ClassOf<SliderEvent*>()));
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

void Slider::Ctor()
{
    m_MaxValue = 1.0F;
    m_OnValueChanged = SliderEvent::New();
    m_Offset = Vector2{0.0F, 0.0F};
    Selectable::Ctor();
}

void Slider::set_fillRect(RectTransform* value)
{
    if (PropertyChangeUtility::SetClass(m_FillRect, value))
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_handleRect(RectTransform* value)
{
    if (PropertyChangeUtility::SetClass(m_HandleRect, value))
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_direction(SliderDirection value)
{
    if (PropertyChangeUtility::SetStruct(m_Direction, value))
        UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    if (PropertyChangeUtility::SetStruct(m_MinValue, value))
    {
        Set(m_Value, true);
        UpdateVisuals();
    }
}

void Slider::set_maxValue(float value)
{
    if (PropertyChangeUtility::SetStruct(m_MaxValue, value))
    {
        Set(m_Value, true);
        UpdateVisuals();
    }
}

void Slider::set_wholeNumbers(bool value)
{
    if (PropertyChangeUtility::SetStruct(m_WholeNumbers, value))
    {
        Set(m_Value, true);
        UpdateVisuals();
    }
}

float Slider::get_value()
{
    return m_WholeNumbers ? Mathf::Round(m_Value) : m_Value;
}

float Slider::get_normalizedValue()
{
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0F;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

void Slider::set_normalizedValue(float value)
{
    set_value(Mathf::Lerp(m_MinValue, m_MaxValue, Mathf::Clamp01(value)));
}

float Slider::get_stepSize()
{
    return m_WholeNumbers ? 1.0F : (m_MaxValue - m_MinValue) * 0.1F;
}

std::int32_t Slider::get_axis()
{
    return m_Direction == SliderDirection::LeftToRight || m_Direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::get_reversed()
{
    return m_Direction == SliderDirection::RightToLeft || m_Direction == SliderDirection::TopToBottom;
}

float Slider::ClampValue(float input)
{
    float value = Mathf::Clamp(input, m_MinValue, m_MaxValue);
    if (m_WholeNumbers)
        value = Mathf::Round(value);
    return value;
}

void Slider::Set(float input, bool sendCallback)
{
    const float value = ClampValue(input);
    if (m_Value == value)
        return;
    m_Value = value;
    UpdateVisuals();
    if (sendCallback)
        m_OnValueChanged->Invoke(value);
}

void Slider::UpdateCachedReferences()
{
    if (SliderPartAlive(m_FillRect))
    {
        m_FillTransform = m_FillRect;
        m_FillImage = m_FillRect->get_gameObject()->GetComponent<Image>();
        Transform* parent = m_FillTransform->get_parent();
        if (SliderPartAlive(parent))
            m_FillContainerRect = RectLayout::AsRect(parent);
    }
    else
    {
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (SliderPartAlive(m_HandleRect))
    {
        m_HandleTransform = m_HandleRect;
        Transform* parent = m_HandleTransform->get_parent();
        if (SliderPartAlive(parent))
            m_HandleContainerRect = RectLayout::AsRect(parent);
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::UpdateVisuals()
{
    const std::int32_t axis = get_axis();
    const float normalized = get_normalizedValue();
    if (SliderPartAlive(m_FillContainerRect) && SliderPartAlive(m_FillRect))
    {
        Vector2 anchorMin{0.0F, 0.0F};
        Vector2 anchorMax{1.0F, 1.0F};
        if (SliderPartAlive(m_FillImage) && m_FillImage->get_imageKind() == ImageKind::Filled)
            m_FillImage->set_fillAmount(normalized);
        else if (get_reversed())
            SliderAxisOf(anchorMin, axis) = 1.0F - normalized;
        else
            SliderAxisOf(anchorMax, axis) = normalized;
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (SliderPartAlive(m_HandleContainerRect) && SliderPartAlive(m_HandleRect))
    {
        Vector2 anchorMin{0.0F, 0.0F};
        Vector2 anchorMax{1.0F, 1.0F};
        const float at = get_reversed() ? 1.0F - normalized : normalized;
        SliderAxisOf(anchorMin, axis) = at;
        SliderAxisOf(anchorMax, axis) = at;
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::UpdateDrag(PointerEventInfo* info, Camera* camera)
{
    RectTransform* clickRect = SliderPartAlive(m_HandleContainerRect) ? m_HandleContainerRect : m_FillContainerRect;
    if (!SliderPartAlive(clickRect))
        return;
    const std::int32_t axis = get_axis();
    Vector2 size = clickRect->get_rect().get_size();
    if (!(SliderAxisOf(size, axis) > 0.0F))
        return;
    Vector2 local{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, info->get_position(), camera, local))
        return;
    local = local - clickRect->get_rect().get_position();
    local = local - m_Offset;
    const float value = Mathf::Clamp01(SliderAxisOf(local, axis) / SliderAxisOf(size, axis));
    set_normalizedValue(get_reversed() ? 1.0F - value : value);
}

bool Slider::MayDrag(PointerEventInfo* info)
{
    return IsActiveElement() && AcceptsInteraction() && info->get_button() == PointerButton::Left;
}

void Slider::SetDirection(SliderDirection direction, bool includeRectLayouts)
{
    const std::int32_t oldAxis = get_axis();
    const bool oldReversed = get_reversed();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    RectTransform* own = RectLayout::AsRect(get_transform());
    if (get_axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(own, true, true);
    if (get_reversed() != oldReversed)
        RectTransformUtility::FlipLayoutOnAxis(own, get_axis(), true, true);
}

void Slider::OnPrepareDrag(PointerEventInfo* info)
{
    info->set_applyDragThreshold(false);
}

void Slider::OnDrag(PointerEventInfo* info)
{
    if (MayDrag(info))
        UpdateDrag(info, info->get_pressCamera());
}

void Slider::OnPointerDown(PointerEventInfo* info)
{
    if (!MayDrag(info))
        return;
    Selectable::OnPointerDown(info);
    m_Offset = Vector2{0.0F, 0.0F};
    if (SliderPartAlive(m_HandleContainerRect) && SliderPartAlive(m_HandleRect) &&
        CanvasServices::Current().RectangleContainsScreenPoint(m_HandleRect, info->get_position(),
                                                               info->get_enterCamera()))
    {
        Vector2 local{};
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, info->get_position(),
                                                                     info->get_pressCamera(), local))
            m_Offset = local;
        return;
    }
    UpdateDrag(info, info->get_pressCamera());
}

void Slider::OnMove(MoveEventInfo* info)
{
    if (!IsActiveElement() || !AcceptsInteraction())
    {
        Selectable::OnMove(info);
        return;
    }
    const bool horizontal = get_axis() == 0;
    const bool reversed = get_reversed();
    const float value = get_value();
    const float step = get_stepSize();
    switch (info->get_moveDirection())
    {
        case MoveDirection::Left:
            if (horizontal && FindLeftNeighbour() == nullptr)
                Set(reversed ? value + step : value - step, true);
            else
                Selectable::OnMove(info);
            break;
        case MoveDirection::Right:
            if (horizontal && FindRightNeighbour() == nullptr)
                Set(reversed ? value - step : value + step, true);
            else
                Selectable::OnMove(info);
            break;
        case MoveDirection::Up:
            if (!horizontal && FindUpNeighbour() == nullptr)
                Set(reversed ? value - step : value + step, true);
            else
                Selectable::OnMove(info);
            break;
        case MoveDirection::Down:
            if (!horizontal && FindDownNeighbour() == nullptr)
                Set(reversed ? value + step : value - step, true);
            else
                Selectable::OnMove(info);
            break;
        default: break;
    }
}

Selectable* Slider::FindLeftNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == 0)
        return nullptr;
    return Selectable::FindLeftNeighbour();
}

Selectable* Slider::FindRightNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == 0)
        return nullptr;
    return Selectable::FindRightNeighbour();
}

Selectable* Slider::FindUpNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == 1)
        return nullptr;
    return Selectable::FindUpNeighbour();
}

Selectable* Slider::FindDownNeighbour()
{
    if (m_Navigation.m_Mode == NavigationMode::Both && get_axis() == 1)
        return nullptr;
    return Selectable::FindDownNeighbour();
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    Set(m_Value, false);
    UpdateVisuals();
}

void Slider::OnDisable()
{
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    if (IsActiveElement())
        UpdateVisuals();
}

void Slider::OnDidApplyAnimationProperties()
{
    m_Value = ClampValue(m_Value);
    const std::int32_t axis = get_axis();
    float shown = get_normalizedValue();
    if (SliderPartAlive(m_FillContainerRect) && SliderPartAlive(m_FillRect))
    {
        if (SliderPartAlive(m_FillImage) && m_FillImage->get_imageKind() == ImageKind::Filled)
            shown = m_FillImage->get_fillAmount();
        else
        {
            Vector2 anchorMin = m_FillRect->get_anchorMin();
            Vector2 anchorMax = m_FillRect->get_anchorMax();
            shown = get_reversed() ? 1.0F - SliderAxisOf(anchorMin, axis) : SliderAxisOf(anchorMax, axis);
        }
    }
    else if (SliderPartAlive(m_HandleContainerRect) && SliderPartAlive(m_HandleRect))
    {
        Vector2 anchorMin = m_HandleRect->get_anchorMin();
        shown = get_reversed() ? 1.0F - SliderAxisOf(anchorMin, axis) : SliderAxisOf(anchorMin, axis);
    }
    UpdateVisuals();
    if (shown != get_normalizedValue())
        m_OnValueChanged->Invoke(m_Value);
    Selectable::OnDidApplyAnimationProperties();
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_UI_SLIDER_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_SLIDER_CLASS(OrvexEngine::UI::SliderDirection, void, "SliderDirection")
{
    c.Value("LeftToRight", OrvexEngine::UI::SliderDirection::LeftToRight);
    c.Value("RightToLeft", OrvexEngine::UI::SliderDirection::RightToLeft);
    c.Value("BottomToTop", OrvexEngine::UI::SliderDirection::BottomToTop);
    c.Value("TopToBottom", OrvexEngine::UI::SliderDirection::TopToBottom);
}

ORVEX_UI_SLIDER_CLASS(OrvexEngine::UI::SliderEvent, OrvexEngine::Events::PersistentEventT<float>, "SliderEvent")
{
    c.Flags(Kestro::kClassSerializable);
}

ORVEX_UI_SLIDER_CLASS(OrvexEngine::UI::Slider, OrvexEngine::UI::Selectable, "Slider")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Slider", 33};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Slider;
    using namespace OrvexEngine::EventSystems;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    c.Implements<IPrepareDragReceiver>();
    c.Implements<IDragReceiver>();
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, Slider>(c);
    c.Field("m_FillRect", &Slider::m_FillRect, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_HandleRect", &Slider::m_HandleRect, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Direction", &Slider::m_Direction, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_MinValue", &Slider::m_MinValue, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_MaxValue", &Slider::m_MaxValue, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_WholeNumbers", &Slider::m_WholeNumbers, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Value", &Slider::m_Value, Kestro::kFieldFamily).AddAttribute(serialized);
    c.Field("m_OnValueChanged", &Slider::m_OnValueChanged, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_FillImage", &Slider::m_FillImage, Kestro::kFieldPrivate);
    c.Field("m_FillTransform", &Slider::m_FillTransform, Kestro::kFieldPrivate);
    c.Field("m_FillContainerRect", &Slider::m_FillContainerRect, Kestro::kFieldPrivate);
    c.Field("m_HandleTransform", &Slider::m_HandleTransform, Kestro::kFieldPrivate);
    c.Field("m_HandleContainerRect", &Slider::m_HandleContainerRect, Kestro::kFieldPrivate);
    c.Field("m_Offset", &Slider::m_Offset, Kestro::kFieldPrivate);
    c.Constructor<&Slider::Ctor>();
    c.Method<&Slider::get_fillRect>("get_fillRect");
    c.Method<&Slider::set_fillRect>("set_fillRect");
    c.Method<&Slider::get_handleRect>("get_handleRect");
    c.Method<&Slider::set_handleRect>("set_handleRect");
    c.Method<&Slider::get_direction>("get_direction");
    c.Method<&Slider::set_direction>("set_direction");
    c.Method<&Slider::get_minValue>("get_minValue");
    c.Method<&Slider::set_minValue>("set_minValue");
    c.Method<&Slider::get_maxValue>("get_maxValue");
    c.Method<&Slider::set_maxValue>("set_maxValue");
    c.Method<&Slider::get_wholeNumbers>("get_wholeNumbers");
    c.Method<&Slider::set_wholeNumbers>("set_wholeNumbers");
    c.Method<&Slider::get_value>("get_value", kVirtual);
    c.Method<&Slider::set_value>("set_value", kVirtual);
    c.Method<&Slider::get_normalizedValue>("get_normalizedValue");
    c.Method<&Slider::set_normalizedValue>("set_normalizedValue");
    c.Method<&Slider::get_onValueChanged>("get_onValueChanged");
    c.Method<&Slider::set_onValueChanged>("set_onValueChanged");
    c.Method<&Slider::get_stepSize>("get_stepSize");
    c.Method<static_cast<void (Slider::*)(float, bool)>(&Slider::Set)>("Set",
                                                                       Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&Slider::SetDirection>("SetDirection");
    c.Method<&Slider::OnPrepareDrag>("OnPrepareDrag", kVirtual);
    c.Method<&Slider::OnDrag>("OnDrag", kVirtual);
}

#include "Scripts/UI/EventSystems/EventInfos.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/InputModules.h"
#include "Scripts/UI/EventSystems/Raycasters.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <cstdio>
#include <string>

namespace OrvexEngine
{
namespace EventSystems
{
namespace
{
std::string DumpVector2(Vector2 value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%.1f, %.1f)", double(value.x), double(value.y));
    return text;
}

std::string DumpVector3(Vector3 value)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%.1f, %.1f, %.1f)", double(value.x), double(value.y), double(value.z));
    return text;
}

std::string DumpFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

Camera* EventCameraOf(const UIRaycastHit& hit)
{
    if (!OrvexEngine::Object::op_Implicit(hit.m_Raycaster))
        return nullptr;
    return hit.m_Raycaster->get_eventCamera();
}
} // namespace

std::string DumpName(Object* object)
{
    if (!OrvexEngine::Object::op_Implicit(object))
        return "Null";
    Kestro::String* name = object->get_name();
    return name != nullptr ? name->ToUTF8() : std::string();
}

bool UIRaycastHit::IsValid() const
{
    return OrvexEngine::Object::op_Implicit(m_Raycaster) && OrvexEngine::Object::op_Implicit(m_HitObject);
}

void UIRaycastHit::Clear()
{
    *this = UIRaycastHit{};
    m_WorldNormal = Vector3{0.0F, 1.0F, 0.0F};
}

Kestro::String* UIRaycastHit::ToString() const
{
    if (!IsValid())
        return Kestro::String::New("");
    std::string text;
    text += "hit object: " + DumpName(m_HitObject) + "\n";
    text += "raycaster: " + DumpName(m_Raycaster) + "\n";
    text += "distance: " + DumpFloat(m_Distance) + "\n";
    text += "index: " + DumpFloat(m_Index) + "\n";
    text += "depth: " + std::to_string(m_Depth) + "\n";
    text += "world normal: " + DumpVector3(m_WorldNormal) + "\n";
    text += "world position: " + DumpVector3(m_WorldPosition) + "\n";
    text += "screen position: " + DumpVector2(m_ScreenPosition) + "\n";
    text += "sort order priority: " + std::to_string(m_Raycaster->get_sortOrderPriority()) + "\n";
    text += "render order priority: " + std::to_string(m_Raycaster->get_renderOrderPriority()) + "\n";
    text += "sorting layer: " + std::to_string(m_SortingLayer) + "\n";
    text += "sorting order: " + std::to_string(m_SortingOrder);
    return Kestro::String::New(text);
}

void SystemEventInfo::Ctor(EventSystem* eventSystem)
{
    m_EventSystem = eventSystem;
}

SystemEventInfo* SystemEventInfo::New(EventSystem* eventSystem)
{
    auto* info = static_cast<SystemEventInfo*>(Kestro::Object::New(Kestro::ClassOf<SystemEventInfo*>()));
    info->Ctor(eventSystem);
    return info;
}

InputModuleBase* SystemEventInfo::get_currentModule()
{
    if (m_EventSystem == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    return m_EventSystem->get_currentModule();
}

GameObject* SystemEventInfo::get_selectedObject()
{
    if (m_EventSystem == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    return m_EventSystem->get_selectedObject();
}

void SystemEventInfo::set_selectedObject(GameObject* selected)
{
    if (m_EventSystem == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    m_EventSystem->SetSelection(selected, this);
}

void MoveEventInfo::Ctor(EventSystem* eventSystem)
{
    SystemEventInfo::Ctor(eventSystem);
    m_MoveVector = Vector2{0.0F, 0.0F};
    m_MoveDirection = MoveDirection::None;
}

MoveEventInfo* MoveEventInfo::New(EventSystem* eventSystem)
{
    auto* info = static_cast<MoveEventInfo*>(Kestro::Object::New(Kestro::ClassOf<MoveEventInfo*>()));
    info->Ctor(eventSystem);
    return info;
}

void PointerEventInfo::Ctor(EventSystem* eventSystem)
{
    SystemEventInfo::Ctor(eventSystem);
    m_HoverChain = Kestro::ListRef<GameObject*>::New();
    m_PointerId = -1;
    m_ApplyDragThreshold = true;
    m_Button = PointerButton::Left;
}

PointerEventInfo* PointerEventInfo::New(EventSystem* eventSystem)
{
    auto* info = static_cast<PointerEventInfo*>(Kestro::Object::New(Kestro::ClassOf<PointerEventInfo*>()));
    info->Ctor(eventSystem);
    return info;
}

void PointerEventInfo::set_pressedObject(GameObject* pressed)
{
    if (OrvexEngine::Object::CompareBaseObjects(m_PressedObject, pressed))
        return;
    m_LastPressedObject = m_PressedObject;
    m_PressedObject = pressed;
}

Camera* PointerEventInfo::get_enterCamera()
{
    return EventCameraOf(m_PointerCurrentRaycast);
}

Camera* PointerEventInfo::get_pressCamera()
{
    return EventCameraOf(m_PointerPressRaycast);
}

Kestro::String* PointerEventInfo::ToString()
{
    std::string text;
    text += "position: " + DumpVector2(m_Position) + "\n";
    text += "delta: " + DumpVector2(m_Delta) + "\n";
    text += std::string("click eligible: ") + (m_ClickEligible ? "True" : "False") + "\n";
    text += "entered object: " + DumpName(m_EnteredObject) + "\n";
    text += "pressed object: " + DumpName(m_PressedObject) + "\n";
    text += "last pressed object: " + DumpName(m_LastPressedObject) + "\n";
    text += "drag object: " + DumpName(m_DragObject) + "\n";
    text += std::string("apply drag threshold: ") + (m_ApplyDragThreshold ? "True" : "False") + "\n";
    text += "current hit:\n";
    text += m_PointerCurrentRaycast.ToString()->ToUTF8() + "\n";
    text += "press hit:\n";
    text += m_PointerPressRaycast.ToString()->ToUTF8();
    return Kestro::String::New(text);
}
} // namespace EventSystems
} // namespace OrvexEngine

#define ORVEX_UI_CLASS(Type, Base, name)                                                                             \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace, \
                 name)

ORVEX_UI_CLASS(OrvexEngine::EventSystems::UIEventKind, void, "UIEventKind")
{
    using OrvexEngine::EventSystems::UIEventKind;
#define ORVEX_UI_EVENT_KIND_NAME(id, kind, receiver, method, payload) c.Value(#kind, UIEventKind::kind);
    ORVEX_UI_EVENT_KINDS(ORVEX_UI_EVENT_KIND_NAME)
#undef ORVEX_UI_EVENT_KIND_NAME
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::MoveDirection, void, "MoveDirection")
{
    using OrvexEngine::EventSystems::MoveDirection;
    c.Value("Left", MoveDirection::Left);
    c.Value("Up", MoveDirection::Up);
    c.Value("Right", MoveDirection::Right);
    c.Value("Down", MoveDirection::Down);
    c.Value("None", MoveDirection::None);
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::PointerButton, void, "PointerButton")
{
    using OrvexEngine::EventSystems::PointerButton;
    c.Value("Left", PointerButton::Left);
    c.Value("Right", PointerButton::Right);
    c.Value("Middle", PointerButton::Middle);
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::ButtonFrameState, void, "ButtonFrameState")
{
    using OrvexEngine::EventSystems::ButtonFrameState;
    c.Value("Pressed", ButtonFrameState::Pressed);
    c.Value("Released", ButtonFrameState::Released);
    c.Value("PressedAndReleased", ButtonFrameState::PressedAndReleased);
    c.Value("Unchanged", ButtonFrameState::Unchanged);
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::IEventReceiver, void, "IEventReceiver") {}

#define ORVEX_UI_REGISTER_RECEIVER(id, kind, receiver, method, payload)       \
    ORVEX_UI_CLASS(OrvexEngine::EventSystems::receiver, void, #receiver)      \
    {                                                                         \
        c.Implements<OrvexEngine::EventSystems::IEventReceiver>();            \
        c.AbstractMethod<void(OrvexEngine::EventSystems::payload*)>(#method); \
    }
ORVEX_UI_EVENT_KINDS(ORVEX_UI_REGISTER_RECEIVER)
#undef ORVEX_UI_REGISTER_RECEIVER

ORVEX_UI_CLASS(OrvexEngine::EventSystems::UIRaycastHit, void, "UIRaycastHit")
{
    using OrvexEngine::EventSystems::UIRaycastHit;
    c.Field("m_HitObject", &UIRaycastHit::m_HitObject);
    c.Field("m_Raycaster", &UIRaycastHit::m_Raycaster);
    c.Field("m_Distance", &UIRaycastHit::m_Distance);
    c.Field("m_Index", &UIRaycastHit::m_Index);
    c.Field("m_Depth", &UIRaycastHit::m_Depth);
    c.Field("m_SortingLayer", &UIRaycastHit::m_SortingLayer);
    c.Field("m_SortingOrder", &UIRaycastHit::m_SortingOrder);
    c.Field("m_WorldPosition", &UIRaycastHit::m_WorldPosition);
    c.Field("m_WorldNormal", &UIRaycastHit::m_WorldNormal);
    c.Field("m_ScreenPosition", &UIRaycastHit::m_ScreenPosition);
    c.Method<&UIRaycastHit::get_gameObject>("get_gameObject");
    c.Method<&UIRaycastHit::IsValid>("IsValid");
    c.Method<&UIRaycastHit::Clear>("Clear");
    c.Method<&UIRaycastHit::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::EventInfo, Kestro::Object, "EventInfo")
{
    using OrvexEngine::EventSystems::EventInfo;
    c.Flags(Kestro::kClassAbstract);
    c.Field("m_Used", &EventInfo::m_Used, Kestro::kFieldPrivate);
    c.Method<&EventInfo::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&EventInfo::MarkUsed>("MarkUsed", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&EventInfo::get_used>("get_used", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::SystemEventInfo, OrvexEngine::EventSystems::EventInfo, "SystemEventInfo")
{
    using OrvexEngine::EventSystems::SystemEventInfo;
    c.Field("m_EventSystem", &SystemEventInfo::m_EventSystem, Kestro::kFieldPrivate);
    c.Constructor<&SystemEventInfo::Ctor>();
    c.Method<&SystemEventInfo::get_currentModule>("get_currentModule");
    c.Method<&SystemEventInfo::get_selectedObject>("get_selectedObject");
    c.Method<&SystemEventInfo::set_selectedObject>("set_selectedObject");
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::MoveEventInfo, OrvexEngine::EventSystems::SystemEventInfo, "MoveEventInfo")
{
    using OrvexEngine::EventSystems::MoveEventInfo;
    c.Field("m_MoveVector", &MoveEventInfo::m_MoveVector, Kestro::kFieldPrivate);
    c.Field("m_MoveDirection", &MoveEventInfo::m_MoveDirection, Kestro::kFieldPrivate);
    c.Constructor<&MoveEventInfo::Ctor>();
    c.Method<&MoveEventInfo::get_moveVector>("get_moveVector");
    c.Method<&MoveEventInfo::set_moveVector>("set_moveVector");
    c.Method<&MoveEventInfo::get_moveDirection>("get_moveDirection");
    c.Method<&MoveEventInfo::set_moveDirection>("set_moveDirection");
}

ORVEX_UI_CLASS(OrvexEngine::EventSystems::PointerEventInfo, OrvexEngine::EventSystems::SystemEventInfo,
               "PointerEventInfo")
{
    using OrvexEngine::EventSystems::PointerEventInfo;
    c.Field("m_PressedObject", &PointerEventInfo::m_PressedObject, Kestro::kFieldPrivate);
    c.Field("m_HoverChain", &PointerEventInfo::m_HoverChain);
    c.Field("m_EnteredObject", &PointerEventInfo::m_EnteredObject, Kestro::kFieldPrivate);
    c.Field("m_LastPressedObject", &PointerEventInfo::m_LastPressedObject, Kestro::kFieldPrivate);
    c.Field("m_RawPressedObject", &PointerEventInfo::m_RawPressedObject, Kestro::kFieldPrivate);
    c.Field("m_DragObject", &PointerEventInfo::m_DragObject, Kestro::kFieldPrivate);
    c.Field("m_PointerCurrentRaycast", &PointerEventInfo::m_PointerCurrentRaycast, Kestro::kFieldPrivate);
    c.Field("m_PointerPressRaycast", &PointerEventInfo::m_PointerPressRaycast, Kestro::kFieldPrivate);
    c.Field("m_ClickEligible", &PointerEventInfo::m_ClickEligible, Kestro::kFieldPrivate);
    c.Field("m_PointerId", &PointerEventInfo::m_PointerId, Kestro::kFieldPrivate);
    c.Field("m_Position", &PointerEventInfo::m_Position, Kestro::kFieldPrivate);
    c.Field("m_Delta", &PointerEventInfo::m_Delta, Kestro::kFieldPrivate);
    c.Field("m_PressPosition", &PointerEventInfo::m_PressPosition, Kestro::kFieldPrivate);
    c.Field("m_WorldPosition", &PointerEventInfo::m_WorldPosition, Kestro::kFieldPrivate);
    c.Field("m_WorldNormal", &PointerEventInfo::m_WorldNormal, Kestro::kFieldPrivate);
    c.Field("m_ClickTime", &PointerEventInfo::m_ClickTime, Kestro::kFieldPrivate);
    c.Field("m_ClickCount", &PointerEventInfo::m_ClickCount, Kestro::kFieldPrivate);
    c.Field("m_ScrollDelta", &PointerEventInfo::m_ScrollDelta, Kestro::kFieldPrivate);
    c.Field("m_ApplyDragThreshold", &PointerEventInfo::m_ApplyDragThreshold, Kestro::kFieldPrivate);
    c.Field("m_IsDragging", &PointerEventInfo::m_IsDragging, Kestro::kFieldPrivate);
    c.Field("m_Button", &PointerEventInfo::m_Button, Kestro::kFieldPrivate);
    c.Constructor<&PointerEventInfo::Ctor>();
    c.Method<&PointerEventInfo::get_pressedObject>("get_pressedObject");
    c.Method<&PointerEventInfo::set_pressedObject>("set_pressedObject");
    c.Method<&PointerEventInfo::IsMoving>("IsMoving");
    c.Method<&PointerEventInfo::IsScrolling>("IsScrolling");
    c.Method<&PointerEventInfo::get_enterCamera>("get_enterCamera");
    c.Method<&PointerEventInfo::get_pressCamera>("get_pressCamera");
    c.Method<&PointerEventInfo::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

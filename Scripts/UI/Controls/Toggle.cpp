/*
 * Implements a two-state control, the group that keeps its members exclusive, and their
 * registration with the Kestro class system. Clicks and submits pass through InternalToggle to
 * set_isOn, while Set is where a new value meets the group's rules, starts the check graphic's
 * fade and raises the change event. Toggle and group call each other: a toggle that goes on
 * notifies its group, which switches the other members off. A toggle must be registered with the
 * group before it notifies it, and it registers just while it is active.
 */
#include "Scripts/UI/Controls/Toggle.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <string>

namespace OrvexEngine
{
namespace UI
{
namespace
{
// A pointer that is not null is not enough; the engine's own conversion to bool must accept the
// object too.
bool ToggleObjectAlive(Object* object)
{
    return object != nullptr && Object::op_Implicit(object);
}

std::string ToggleObjectName(Object* object)
{
    return ToggleObjectAlive(object) ? object->get_name()->ToUTF8() : std::string("null");
}
} // namespace

ToggleEvent* ToggleEvent::New()
{
    auto* event = static_cast<ToggleEvent*>(Kestro::Object::New(Kestro::ClassOf<ToggleEvent*>()));
    // One slot, for the event's single bool argument.
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

void Toggle::Ctor()
{
    // The fields are filled before the base constructor, so whatever that runs finds them set.
    m_ToggleTransition = ToggleTransition::Fade;
    m_OnValueChanged = ToggleEvent::New();
    Selectable::Ctor();
}

void Toggle::set_group(ToggleGroup* value)
{
    m_Group = value;
    SetToggleGroup(m_Group, true);
    PlayEffect(true);
}

void Toggle::Set(bool value, bool sendCallback)
{
    // Setting the current value again does nothing: no fade, no event, no message to the group.
    if (m_IsOn == value)
        return;
    // The new state must be stored before the group is told. Other members being switched off ask
    // AnyTogglesOn, and they may stay off because this one already counts as on.
    m_IsOn = value;
    if (ToggleObjectAlive(m_Group) && IsActiveElement())
    {
        // Also true when the last member on is being switched off in a group that does not allow
        // it. The toggle then goes back on.
        if (m_IsOn || (!m_Group->AnyTogglesOn() && !m_Group->get_allowSwitchOff()))
        {
            m_IsOn = true;
            m_Group->NotifyToggleOn(this);
        }
    }
    PlayEffect(m_ToggleTransition == ToggleTransition::None);
    // Passes the final state, not the requested one. If Set(false, true) is refused by the group,
    // listeners still get a call, with true.
    if (sendCallback)
        m_OnValueChanged->Invoke(m_IsOn);
}

void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue)
{
    // Remembered so that the last step can tell a real change of group from registering again with
    // the same one.
    ToggleGroup* old = m_Group;
    if (ToggleObjectAlive(m_Group))
        m_Group->UnregisterToggle(this);
    // OnEnable and OnDisable pass false, so m_Group survives a disabled spell and the toggle can
    // rejoin on enabling.
    if (setMemberValue)
        m_Group = newGroup;
    // After OnDisable has unregistered the toggle, m_Group is still set, so the IsActiveElement
    // test is what keeps it from being added straight back.
    if (ToggleObjectAlive(m_Group) && IsActiveElement())
        m_Group->RegisterToggle(this);
    // Comes after registering, because NotifyToggleOn raises for a toggle that is not in the list.
    // OnEnable passes the group already held, so enabling a toggle does not switch the others off
    // here.
    if (ToggleObjectAlive(newGroup) && !Object::op_Equality(newGroup, old) && m_IsOn && IsActiveElement())
        m_Group->NotifyToggleOn(this);
}

void Toggle::PlayEffect(bool instant)
{
    if (!ToggleObjectAlive(m_Graphic))
        return;
    // A duration of 0 makes the change immediate.
    m_Graphic->FadeAlphaTo(m_IsOn ? 1.0F : 0.0F, instant ? 0.0F : kFadeDuration, true);
}

void Toggle::InternalToggle()
{
    if (!IsActiveElement() || !AcceptsInteraction())
        return;
    set_isOn(!m_IsOn);
}

void Toggle::OnClick(EventSystems::PointerEventInfo* info)
{
    if (info->get_button() != EventSystems::PointerButton::Left)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(EventSystems::SystemEventInfo*)
{
    InternalToggle();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetToggleGroup(m_Group, false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (ToggleObjectAlive(m_Graphic))
    {
        // An animation writes m_IsOn directly, bypassing Set, so the graphic's alpha is used to
        // tell the state last shown. With m_IsOn animated to true and an alpha of 0, shown is
        // false: m_IsOn is put back to false and Set(true, true) then makes the change properly.
        // Without putting it back, Set would see no difference and return.
        const float alpha = CanvasServices::Current().RendererGetColor(m_Graphic->get_canvasRenderer()).a;
        const bool shown = !Mathf::Approximately(alpha, 0.0F);
        if (m_IsOn != shown)
        {
            m_IsOn = shown;
            Set(!shown, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

void ToggleGroup::Ctor()
{
    m_Toggles = Kestro::ListRef<Toggle*>::New();
}

void ToggleGroup::ValidateToggleIsInGroup(Toggle* toggle)
{
    if (toggle == nullptr || m_Toggles.IndexOf(toggle) < 0)
        Kestro::Raise<Kestro::ArgumentException>(
            ("Toggle " + ToggleObjectName(toggle) + " is not part of ToggleGroup " + ToggleObjectName(this)).c_str());
}

// Raises ArgumentException for null or an unregistered toggle, before any member is changed.
void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    ValidateToggleIsInGroup(toggle);
    for (std::int32_t i = 0; i < m_Toggles.Count(); ++i)
    {
        Toggle* other = m_Toggles.GetAt(i);
        if (other != toggle)
            other->set_isOn(false);
    }
}

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    // Keeps each toggle in the list once, although it may register repeatedly.
    if (m_Toggles.IndexOf(toggle) < 0)
        m_Toggles.Add(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    if (m_Toggles.IndexOf(toggle) >= 0)
        m_Toggles.Remove(toggle);
}

// Counts registered members, so a disabled toggle that is still on does not hold the group's
// place.
bool ToggleGroup::AnyTogglesOn()
{
    for (std::int32_t i = 0; i < m_Toggles.Count(); ++i)
        if (m_Toggles.GetAt(i)->get_isOn())
            return true;
    return false;
}

Kestro::ListRef<Toggle*> ToggleGroup::ActiveToggles()
{
    // A new list, so callers may change it without touching the group's membership.
    Kestro::ListRef<Toggle*> on = Kestro::ListRef<Toggle*>::New();
    for (std::int32_t i = 0; i < m_Toggles.Count(); ++i)
        if (m_Toggles.GetAt(i)->get_isOn())
            on.Add(m_Toggles.GetAt(i));
    return on;
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool allowed = m_AllowSwitchOff;
    // Switching off is allowed for the length of the loop; otherwise Set would turn the last
    // member back on. The group's own setting is restored afterwards.
    m_AllowSwitchOff = true;
    for (std::int32_t i = 0; i < m_Toggles.Count(); ++i)
        m_Toggles.GetAt(i)->set_isOn(false);
    m_AllowSwitchOff = allowed;
}
} // namespace UI
} // namespace OrvexEngine

// Fills in the image and namespace shared by these types. The braces after each use are the body,
// where c is the class builder.
#define ORVEX_UI_TOGGLE_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_TOGGLE_CLASS(OrvexEngine::UI::ToggleTransition, void, "ToggleTransition")
{
    c.Value("None", OrvexEngine::UI::ToggleTransition::None);
    c.Value("Fade", OrvexEngine::UI::ToggleTransition::Fade);
}

ORVEX_UI_TOGGLE_CLASS(OrvexEngine::UI::ToggleEvent, OrvexEngine::Events::PersistentEventT<bool>, "ToggleEvent")
{
    c.Flags(Kestro::kClassSerializable);
}

ORVEX_UI_TOGGLE_CLASS(OrvexEngine::UI::Toggle, OrvexEngine::UI::Selectable, "Toggle")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Toggle", 31};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Toggle;
    using namespace OrvexEngine::EventSystems;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    c.Implements<IClickReceiver>();
    c.Implements<ISubmitReceiver>();
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, Toggle>(c);
    c.Field("toggleTransition", &Toggle::m_ToggleTransition);
    c.Field("graphic", &Toggle::m_Graphic);
    c.Field("m_Group", &Toggle::m_Group, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("onValueChanged", &Toggle::m_OnValueChanged);
    // The second attribute lets data saved under the name m_IsActive load into this field.
    c.Field("m_IsOn", &Toggle::m_IsOn, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "m_IsActive");
    c.Constructor<&Toggle::Ctor>();
    c.Method<&Toggle::get_group>("get_group");
    c.Method<&Toggle::set_group>("set_group");
    c.Method<&Toggle::get_isOn>("get_isOn");
    c.Method<&Toggle::set_isOn>("set_isOn");
    // The cast spells out the signature and so selects the two-argument Set.
    c.Method<static_cast<void (Toggle::*)(bool, bool)>(&Toggle::Set)>("Set", Kestro::kMethodPrivate);
    c.Method<&Toggle::OnClick>("OnClick", kVirtual);
    c.Method<&Toggle::OnSubmit>("OnSubmit", kVirtual);
}

ORVEX_UI_TOGGLE_CLASS(OrvexEngine::UI::ToggleGroup, OrvexEngine::EventSystems::UIElementBehaviour, "ToggleGroup")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Toggle Group", 32};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::ToggleGroup;
    c.Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    // Not marked as serialized: membership is rebuilt as the toggles are enabled.
    c.Field("m_Toggles", &ToggleGroup::m_Toggles, Kestro::kFieldPrivate);
    c.Constructor<&ToggleGroup::Ctor>();
    c.Method<&ToggleGroup::get_allowSwitchOff>("get_allowSwitchOff");
    c.Method<&ToggleGroup::set_allowSwitchOff>("set_allowSwitchOff");
    c.Method<&ToggleGroup::NotifyToggleOn>("NotifyToggleOn");
    c.Method<&ToggleGroup::RegisterToggle>("RegisterToggle");
    c.Method<&ToggleGroup::UnregisterToggle>("UnregisterToggle");
    c.Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn");
    c.Method<&ToggleGroup::ActiveToggles>("ActiveToggles");
    c.Method<&ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff");
}

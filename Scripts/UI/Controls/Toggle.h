#pragma once
// Toggle: a selectable with an on/off state, a check mark that fades with it, and an event for each
// change. ToggleGroup makes the active toggles that name it exclusive: turning one on turns the
// others off, and unless switching off is allowed the last one on stays on.
//   Toggle* sound = gameObject->AddComponent<Toggle>();
//   sound->set_group(options);
//   sound->get_onValueChanged()->AddListener(ToggleEvent::Listener::Bind<&Settings::SetSound>(settings));

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct ToggleEvent : Events::PersistentEventT<bool>
{
    typedef Kestro::DelegateRef<void(bool)> Listener;
    static ToggleEvent* New();
};

// None shows the state at once; Fade fades the check mark over a tenth of a second.
enum class ToggleTransition : std::int32_t
{
    None = 0,
    Fade = 1,
};

struct ToggleGroup;

struct Toggle : Selectable, ICanvasRebuildTarget::Calls
{
    static constexpr float kFadeDuration = 0.1F;

    // Serialized.
    ToggleTransition m_ToggleTransition;
    Graphic* m_Graphic;
    ToggleGroup* m_Group;
    ToggleEvent* m_OnValueChanged;
    bool m_IsOn;

    void Ctor();

    ToggleTransition get_toggleTransition() { return m_ToggleTransition; }
    void set_toggleTransition(ToggleTransition value) { m_ToggleTransition = value; }
    Graphic* get_graphic() { return m_Graphic; }
    void set_graphic(Graphic* value) { m_Graphic = value; }
    ToggleGroup* get_group() { return m_Group; }
    void set_group(ToggleGroup* value);
    bool get_isOn() { return m_IsOn; }
    void set_isOn(bool value) { Set(value, true); }
    ToggleEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(ToggleEvent* value) { m_OnValueChanged = value; }

    void Set(bool value) { Set(value, true); }
    void Set(bool value, bool sendCallback);
    // Leaves the old group; with setMemberValue the new one is kept; an active toggle joins it.
    void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);
    void PlayEffect(bool instant);
    // Flips the state when the toggle is active and accepts interaction.
    void InternalToggle();

    void OnClick(EventSystems::PointerEventInfo* info);
    void OnSubmit(EventSystems::SystemEventInfo* info);
    void OnEnable() override;
    void OnDisable() override;
    void Start() override { PlayEffect(true); }
    void OnDidApplyAnimationProperties() override;

    // ICanvasRebuildTarget: nothing to rebuild.
    void Rebuild(CanvasRebuildStage) override {}
    Transform* get_rebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsRebuildTargetDestroyed() override { return IsDestroyedElement(); }
};

struct ToggleGroup : EventSystems::UIElementBehaviour
{

    bool m_AllowSwitchOff;
    Kestro::ListRef<Toggle*> m_Toggles;

    void Ctor();

    bool get_allowSwitchOff() { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }
    // Turns every other member off; a toggle outside the group raises ArgumentException.
    void NotifyToggleOn(Toggle* toggle);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn();
    // The members that are on, in the group's order, in a new list.
    Kestro::ListRef<Toggle*> ActiveToggles();
    void SetAllTogglesOff();
    void ValidateToggleIsInGroup(Toggle* toggle);
};
} // namespace UI
} // namespace OrvexEngine

// The script classes of the input modules (InputModules.cpp and StandaloneInputModule.cpp hold
// their code).
#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/InputModules.h"
#include "Scripts/UI/EventSystems/UIImage.h"

// Supplies the image and namespace that the classes below share, so each use gives just the type,
// its base and its script name.
#define ORVEX_UI_MODULE_CLASS(Type, Base, name)                                                                      \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace, \
                 name)

namespace InputModuleClasses
{
// For methods that a derived script class may replace: public and virtual together.
constexpr std::uint16_t kOverridable = Kestro::kMethodPublic | Kestro::kMethodVirtual;
// Marks a field that holds a configurable value, as opposed to working state. The flag is the same
// private access; the difference in use comes from the serialization attributes added beside it.
constexpr std::uint16_t kSetting = Kestro::kFieldPrivate;
} // namespace InputModuleClasses

// The root of the module classes. Process, WantsActivation and the other overridable calls are
// registered here once and are not repeated in the blocks of the derived modules.
ORVEX_UI_MODULE_CLASS(OrvexEngine::EventSystems::InputModuleBase, OrvexEngine::EventSystems::UIElementBehaviour,
                      "InputModuleBase")
{
    using InputModuleClasses::kOverridable;
    using OrvexEngine::EventSystems::InputModuleBase;
    // An abstract class is not meant to be instantiated itself; the standalone and touch modules
    // below are the concrete ones.
    c.Flags(Kestro::kClassAbstract);
    // Family access opens the cache to derived classes, and PointerInputModuleBase does use it for
    // its raycasts.
    c.Field("m_RaycastResultCache", &InputModuleBase::m_RaycastResultCache, Kestro::kFieldFamily);
    c.Field("m_MoveInfo", &InputModuleBase::m_MoveInfo, Kestro::kFieldPrivate);
    // Private here describes the field to the script runtime only. The C++ code of
    // PointerInputModuleBase reads m_EventSystem directly, so renaming or moving it touches that
    // class too.
    c.Field("m_EventSystem", &InputModuleBase::m_EventSystem, Kestro::kFieldPrivate);
    c.Field("m_SystemInfo", &InputModuleBase::m_SystemInfo, Kestro::kFieldPrivate);
    c.Constructor<&InputModuleBase::Ctor>();
    c.Method<&InputModuleBase::Process>("Process", kOverridable);
    // MoveInfo and SystemInfo each hand out one cached record, held in the private fields
    // registered above, so an override has to keep to the same short-lived use of the result.
    c.Method<&InputModuleBase::MoveInfo>("MoveInfo", kOverridable);
    c.Method<&InputModuleBase::SystemInfo>("SystemInfo", kOverridable);
    c.Method<&InputModuleBase::IsPointerOverObject>("IsPointerOverObject", kOverridable);
    c.Method<&InputModuleBase::WantsActivation>("WantsActivation", kOverridable);
    c.Method<&InputModuleBase::Deactivate>("Deactivate", kOverridable);
    c.Method<&InputModuleBase::Activate>("Activate", kOverridable);
    c.Method<&InputModuleBase::Tick>("Tick", kOverridable);
    c.Method<&InputModuleBase::IsSupported>("IsSupported", kOverridable);
    c.Method<&InputModuleBase::get_eventSystem>("get_eventSystem");
    c.Method<&InputModuleBase::FirstValidHit>("FirstValidHit");
    // A template argument needs one exact function, so the cast names the form with x, y and dead
    // zone. Its plain function pointer type also shows that the method is static.
    c.Method<static_cast<OrvexEngine::EventSystems::MoveDirection (*)(float, float, float)>(
        &InputModuleBase::MoveDirectionOf)>("MoveDirectionOf");
    c.Method<&InputModuleBase::CommonAncestor>("CommonAncestor");
    // UpdateHover works on the pointer passed in and keeps no hover state in the module.
    c.Method<&InputModuleBase::UpdateHover>("UpdateHover");
}

// State and pointer belong together: MouseFrameState::SetButtonState writes both for a button in
// one call.
ORVEX_UI_MODULE_CLASS(OrvexEngine::EventSystems::MouseButtonFrame, Kestro::Object, "MouseButtonFrame")
{
    using OrvexEngine::EventSystems::MouseButtonFrame;
    c.Field("m_State", &MouseButtonFrame::m_State);
    c.Field("m_Pointer", &MouseButtonFrame::m_Pointer);
    c.Method<&MouseButtonFrame::PressedThisFrame>("PressedThisFrame");
    c.Method<&MouseButtonFrame::ReleasedThisFrame>("ReleasedThisFrame");
}

// No constructor is registered for this type; GetTrackedButton allocates it and fills in the
// button and its frame before the object can be found in the list.
ORVEX_UI_MODULE_CLASS(OrvexEngine::EventSystems::TrackedButton, Kestro::Object, "TrackedButton")
{
    using OrvexEngine::EventSystems::TrackedButton;
    c.Field("m_Button", &TrackedButton::m_Button);
    c.Field("m_Frame", &TrackedButton::m_Frame);
}

ORVEX_UI_MODULE_CLASS(OrvexEngine::EventSystems::MouseFrameState, Kestro::Object, "MouseFrameState")
{
    using OrvexEngine::EventSystems::MouseFrameState;
    c.Field("m_TrackedButtons", &MouseFrameState::m_TrackedButtons, Kestro::kFieldPrivate);
    // The constructor makes the list of tracked buttons, which the methods below walk without a
    // null check, so it must run before them.
    c.Constructor<&MouseFrameState::Ctor>();
    c.Method<&MouseFrameState::GetTrackedButton>("GetTrackedButton");
    c.Method<&MouseFrameState::SetButtonState>("SetButtonState");
    c.Method<&MouseFrameState::AnyPressesThisFrame>("AnyPressesThisFrame");
    c.Method<&MouseFrameState::AnyReleasesThisFrame>("AnyReleasesThisFrame");
}

// Adds the pointer records that the mouse and touch modules share, and stays abstract like its
// base.
ORVEX_UI_MODULE_CLASS(OrvexEngine::EventSystems::PointerInputModuleBase, OrvexEngine::EventSystems::InputModuleBase,
                      "PointerInputModuleBase")
{
    using InputModuleClasses::kOverridable;
    using OrvexEngine::EventSystems::PointerInputModuleBase;
    c.Flags(Kestro::kClassAbstract);
    // Despite the name this is a list, searched in order by m_PointerId. It is open to derived
    // classes, which must keep each id in it once, because lookups stop at the first match.
    c.Field("m_PointerMap", &PointerInputModuleBase::m_PointerMap, Kestro::kFieldFamily);
    c.Field("m_MouseState", &PointerInputModuleBase::m_MouseState, Kestro::kFieldPrivate);
    // This constructor runs the one of InputModuleBase first, so a derived constructor needs to
    // call only this one to get the raycast cache, the pointer list and the mouse state.
    c.Constructor<&PointerInputModuleBase::Ctor>();
    // The cast selects the overload that takes an integer; without it the address of an overloaded
    // method would be ambiguous.
    c.Method<static_cast<OrvexEngine::EventSystems::MouseFrameState* (PointerInputModuleBase::*)(std::int32_t)>(
        &PointerInputModuleBase::MousePointerState)>("MousePointerState", kOverridable);
    c.Method<&PointerInputModuleBase::ProcessMove>("ProcessMove", kOverridable);
    c.Method<&PointerInputModuleBase::ProcessDrag>("ProcessDrag", kOverridable);
    c.Method<&PointerInputModuleBase::RemovePointerInfo>("RemovePointerInfo");
    c.Method<&PointerInputModuleBase::LastPointerInfo>("LastPointerInfo");
    c.Method<&PointerInputModuleBase::CopyPointer>("CopyPointer");
    // Takes the mouse button number, 0, 1 or 2 for left, right and middle as MousePointerState
    // passes it, not a pointer id.
    c.Method<&PointerInputModuleBase::MouseButtonFrameState>("MouseButtonFrameState");
    c.Method<&PointerInputModuleBase::ClearSelection>("ClearSelection");
    c.Method<&PointerInputModuleBase::DeselectIfSelectionChanged>("DeselectIfSelectionChanged");
    // Decides from its arguments alone, so it can be asked without any module state being set up.
    c.Method<&PointerInputModuleBase::ShouldStartDrag>("ShouldStartDrag");
    c.Method<&PointerInputModuleBase::ToString>("ToString", kOverridable);
}

ORVEX_UI_MODULE_CLASS(OrvexEngine::EventSystems::StandaloneInputModule,
                      OrvexEngine::EventSystems::PointerInputModuleBase, "StandaloneInputModule")
{
    // The attribute receives the address of this record, so it is static and outlives the
    // registration block.
    static const OrvexEngine::ComponentMenuPath s_Menu{"Event/Standalone Input Module", 0};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using InputModuleClasses::kSetting;
    using OrvexEngine::EventSystems::StandaloneInputModule;
    // Returns the field it was given, which lets a caller chain further attributes, as the
    // m_ForceModuleActive line does.
    auto serialized = [](Kestro::Field& field) -> Kestro::Field& {
        return field.AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    };
    // These five fields are working state. They get no SerializeField attribute, unlike the
    // settings that follow.
    c.Field("m_PreviousActionTime", &StandaloneInputModule::m_PreviousActionTime, Kestro::kFieldPrivate);
    c.Field("m_LastMoveVector", &StandaloneInputModule::m_LastMoveVector, Kestro::kFieldPrivate);
    c.Field("m_ConsecutiveMoveCount", &StandaloneInputModule::m_ConsecutiveMoveCount, Kestro::kFieldPrivate);
    c.Field("m_LastMousePosition", &StandaloneInputModule::m_LastMousePosition, Kestro::kFieldPrivate);
    c.Field("m_MousePosition", &StandaloneInputModule::m_MousePosition, Kestro::kFieldPrivate);
    serialized(c.Field("m_HorizontalAxisName", &StandaloneInputModule::m_HorizontalAxisName, kSetting));
    serialized(c.Field("m_VerticalAxisName", &StandaloneInputModule::m_VerticalAxisName, kSetting));
    serialized(c.Field("m_SubmitButtonName", &StandaloneInputModule::m_SubmitButtonName, kSetting));
    serialized(c.Field("m_CancelButtonName", &StandaloneInputModule::m_CancelButtonName, kSetting));
    serialized(c.Field("m_ActionsPerSecond", &StandaloneInputModule::m_ActionsPerSecond, kSetting));
    serialized(c.Field("m_RepeatDelaySeconds", &StandaloneInputModule::m_RepeatDelaySeconds, kSetting));
    // The second attribute gives the field's former serialized name, so renaming the field again
    // would call for keeping this name as well as adding the current one.
    serialized(c.Field("m_ForceModuleActive", &StandaloneInputModule::m_ForceModuleActive, kSetting))
        .AddAttribute(Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>(),
                      "m_AllowActivationOnMobileDevice");
    c.Constructor<&StandaloneInputModule::Ctor>();
    // Properties are registered as plain get and set methods, so both halves need their own line
    // and must keep the exact prefix.
    c.Method<&StandaloneInputModule::get_horizontalAxisName>("get_horizontalAxisName");
    c.Method<&StandaloneInputModule::set_horizontalAxisName>("set_horizontalAxisName");
    c.Method<&StandaloneInputModule::get_verticalAxisName>("get_verticalAxisName");
    c.Method<&StandaloneInputModule::set_verticalAxisName>("set_verticalAxisName");
    c.Method<&StandaloneInputModule::get_submitButtonName>("get_submitButtonName");
    c.Method<&StandaloneInputModule::set_submitButtonName>("set_submitButtonName");
    c.Method<&StandaloneInputModule::get_cancelButtonName>("get_cancelButtonName");
    c.Method<&StandaloneInputModule::set_cancelButtonName>("set_cancelButtonName");
    c.Method<&StandaloneInputModule::get_actionsPerSecond>("get_actionsPerSecond");
    c.Method<&StandaloneInputModule::set_actionsPerSecond>("set_actionsPerSecond");
    c.Method<&StandaloneInputModule::get_repeatDelaySeconds>("get_repeatDelaySeconds");
    c.Method<&StandaloneInputModule::set_repeatDelaySeconds>("set_repeatDelaySeconds");
    c.Method<&StandaloneInputModule::get_forceModuleActive>("get_forceModuleActive");
    c.Method<&StandaloneInputModule::set_forceModuleActive>("set_forceModuleActive");
    // This pair bears the former name of the force setting and is registered beside the current
    // pair, so both names can be called.
    c.Method<&StandaloneInputModule::get_allowActivationOnMobileDevice>("get_allowActivationOnMobileDevice");
    c.Method<&StandaloneInputModule::set_allowActivationOnMobileDevice>("set_allowActivationOnMobileDevice");
    // Only a getter is registered for the input mode; scripts get no setter here.
    c.Method<&StandaloneInputModule::get_inputMode>("get_inputMode");
}

// Derives from the same pointer base as the standalone module, not from that module, so the two
// share pointer handling but none of each other's settings.
ORVEX_UI_MODULE_CLASS(OrvexEngine::EventSystems::TouchInputModule, OrvexEngine::EventSystems::PointerInputModuleBase,
                      "TouchInputModule")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Event/Touch Input Module", 0};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::EventSystems::TouchInputModule;
    // The mouse positions bear the same names as in the standalone module but are separate fields,
    // since the common base does not register them.
    c.Field("m_LastMousePosition", &TouchInputModule::m_LastMousePosition, Kestro::kFieldPrivate);
    c.Field("m_MousePosition", &TouchInputModule::m_MousePosition, Kestro::kFieldPrivate);
    // Has the same current name as the standalone setting but a different former one, so the two
    // attribute strings must not be swapped.
    c.Field("m_ForceModuleActive", &TouchInputModule::m_ForceModuleActive, InputModuleClasses::kSetting)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>())
        .AddAttribute(Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>(),
                      "m_AllowActivationOnStandalone");
    c.Method<&TouchInputModule::get_forceModuleActive>("get_forceModuleActive");
    c.Method<&TouchInputModule::set_forceModuleActive>("set_forceModuleActive");
    c.Method<&TouchInputModule::get_allowActivationOnStandalone>("get_allowActivationOnStandalone");
    c.Method<&TouchInputModule::set_allowActivationOnStandalone>("set_allowActivationOnStandalone");
    c.Method<&TouchInputModule::UsesMouseAsTouch>("UsesMouseAsTouch");
    // The flags are those of kOverridable, written out; this entry gives the touch module its own
    // ToString in place of the one registered on the base.
    c.Method<&TouchInputModule::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

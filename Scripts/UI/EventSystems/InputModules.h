#pragma once
// Input modules turn raw device input (read through InputSource) into UI events. The event system
// picks one current module per frame and lets it process.
//
// InputModuleBase: tied to the event system on its game object; the hover walk that sends
// pointer-enter and pointer-exit, the move-direction rule and reusable payloads.
// PointerInputModuleBase: the per-pointer payloads kept across frames (one per touch finger, three
// for the mouse), the drag logic and the clearing of state when the module deactivates.
// StandaloneInputModule: touches, the mouse and navigation by axes and buttons (with repeat);
// TouchInputModule: the older touch-only module (the mouse stands in for a finger where the
// platform has no touch).

#include "Platform/Kestro/String.h"
#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/InputSource.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace EventSystems
{
struct InputModuleBase : UIElementBehaviour
{
    static constexpr float kDefaultMoveDeadZone = 0.6F;

    Kestro::ListRef<UIRaycastHit> m_RaycastResultCache;
    MoveEventInfo* m_MoveInfo;
    EventSystem* m_EventSystem;
    SystemEventInfo* m_SystemInfo;

    void Ctor();

    // Handles this frame's input; called on the current module only.
    virtual void Process() {}
    // The cached move payload, reset and filled with the vector and its direction.
    virtual MoveEventInfo* MoveInfo(float x, float y, float deadZone);
    // The cached payload, reset.
    virtual SystemEventInfo* SystemInfo();
    virtual bool IsPointerOverObject(std::int32_t /*pointerId*/) { return false; }
    // Enabled with its game object active.
    virtual bool WantsActivation() { return IsActiveElement(); }
    virtual void Deactivate() {}
    virtual void Activate() {}
    // Every frame, on every module.
    virtual void Tick() {}
    virtual bool IsSupported() { return true; }

    void OnEnable() override;
    void OnDisable() override;

    EventSystem* get_eventSystem() { return m_EventSystem; }
    // The input every module reads.
    static InputSource* get_input() { return InputSource::get_current(); }

    // The first hit with an object; an all-zero hit when none has one.
    static UIRaycastHit FirstValidHit(Kestro::ListRef<UIRaycastHit> hits);
    static MoveDirection MoveDirectionOf(float x, float y) { return MoveDirectionOf(x, y, kDefaultMoveDeadZone); }
    static MoveDirection MoveDirectionOf(float x, float y, float deadZone);
    // The nearest object both objects have on their parent chains (either object itself counts).
    static GameObject* CommonAncestor(GameObject* a, GameObject* b);
    // Exit to the objects the pointer left and enter to those it came over, one object each.
    void UpdateHover(PointerEventInfo* pointer, GameObject* newTarget);
};

// What a mouse button did this frame, with its pointer.
struct MouseButtonFrame : Kestro::Object
{
    ButtonFrameState m_State;
    PointerEventInfo* m_Pointer;

    bool PressedThisFrame()
    {
        return m_State == ButtonFrameState::Pressed || m_State == ButtonFrameState::PressedAndReleased;
    }
    bool ReleasedThisFrame()
    {
        return m_State == ButtonFrameState::Released || m_State == ButtonFrameState::PressedAndReleased;
    }
};

struct TrackedButton : Kestro::Object
{
    PointerButton m_Button;
    MouseButtonFrame* m_Frame;
};

struct MouseFrameState : Kestro::Object
{
    Kestro::ListRef<TrackedButton*> m_TrackedButtons;

    void Ctor();
    static MouseFrameState* New();
    // The entry of the button, added when missing.
    TrackedButton* GetTrackedButton(PointerButton button);
    void SetButtonState(PointerButton button, ButtonFrameState state, PointerEventInfo* pointer);
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
};

struct PointerInputModuleBase : InputModuleBase
{
    static constexpr std::int32_t kMouseLeftId = -1;
    static constexpr std::int32_t kMouseRightId = -2;
    static constexpr std::int32_t kMouseMiddleId = -3;
    // Presses on the same object closer than this (unscaled seconds) count up clickCount.
    static constexpr float kDoubleClickSeconds = 0.3F;

    // The pointer map: one payload per pointer id, in the order first seen.
    Kestro::ListRef<PointerEventInfo*> m_PointerMap;
    MouseFrameState* m_MouseState;

    void Ctor();

    virtual MouseFrameState* MousePointerState() { return MousePointerState(0); }
    // The three mouse pointers refreshed for this frame (the id is not used).
    virtual MouseFrameState* MousePointerState(std::int32_t id);
    virtual void ProcessMove(PointerEventInfo* pointer);
    virtual void ProcessDrag(PointerEventInfo* pointer);

    // The payload of the id; made (and true returned) when missing and create is set.
    bool GetPointerInfo(std::int32_t id, PointerEventInfo*& info, bool create);
    void RemovePointerInfo(PointerEventInfo* info);
    // The payload of the id, or none; never makes one.
    PointerEventInfo* LastPointerInfo(std::int32_t id);
    // The touch's payload refreshed for this frame, and whether it was pressed or released now.
    PointerEventInfo* TouchPointerInfo(const TouchRecord& touch, bool& pressed, bool& released);
    static void CopyPointer(PointerEventInfo* from, PointerEventInfo* to);
    static ButtonFrameState MouseButtonFrameState(std::int32_t button);
    bool IsPointerOverObject(std::int32_t pointerId) override;
    void ClearSelection();
    void DeselectIfSelectionChanged(GameObject* current, SystemEventInfo* info);
    static bool ShouldStartDrag(Vector2 pressPosition, Vector2 currentPosition, float threshold, bool applyThreshold);
    Kestro::String* ToString();

protected:
    // The steps of a press and of a release, shared by the modules; the touch form updates the
    // hover at the press and sends exit at the release, the mouse form restores the hover.
    void PressSteps(PointerEventInfo* pointer, bool touchForm);
    void ReleaseSteps(PointerEventInfo* pointer, bool touchForm);
};

struct StandaloneInputModule : PointerInputModuleBase
{
    float m_PreviousActionTime;
    Vector2 m_LastMoveVector;
    std::int32_t m_ConsecutiveMoveCount;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    Kestro::String* m_HorizontalAxisName;
    Kestro::String* m_VerticalAxisName;
    Kestro::String* m_SubmitButtonName;
    Kestro::String* m_CancelButtonName;
    float m_ActionsPerSecond;
    float m_RepeatDelaySeconds;
    bool m_ForceModuleActive;

    static constexpr const char kTouchDeprecationOfAllowActivation[] =
        "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (OrvexUpgradable) -> "
        "forceModuleActive";
    static constexpr const char kInputModeDeprecation[] =
        "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";

    void Ctor();

    Kestro::String* get_horizontalAxisName() { return m_HorizontalAxisName; }
    void set_horizontalAxisName(Kestro::String* value) { m_HorizontalAxisName = value; }
    Kestro::String* get_verticalAxisName() { return m_VerticalAxisName; }
    void set_verticalAxisName(Kestro::String* value) { m_VerticalAxisName = value; }
    Kestro::String* get_submitButtonName() { return m_SubmitButtonName; }
    void set_submitButtonName(Kestro::String* value) { m_SubmitButtonName = value; }
    Kestro::String* get_cancelButtonName() { return m_CancelButtonName; }
    void set_cancelButtonName(Kestro::String* value) { m_CancelButtonName = value; }
    float get_actionsPerSecond() { return m_ActionsPerSecond; }
    void set_actionsPerSecond(float value) { m_ActionsPerSecond = value; }
    float get_repeatDelaySeconds() { return m_RepeatDelaySeconds; }
    void set_repeatDelaySeconds(float value) { m_RepeatDelaySeconds = value; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // Deprecated alias of forceModuleActive.
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    // Deprecated: always 0 (mouse).
    std::int32_t get_inputMode() { return 0; }

    void Tick() override;
    bool IsSupported() override;
    bool WantsActivation() override;
    void Activate() override;
    void Deactivate() override;
    void Process() override;

    bool SendSelectedUpdate();
    bool SendMove();
    bool SendSubmitCancel();
    Vector2 RawMoveVector();
    bool ProcessTouches();
    void ProcessMouse() { ProcessMouse(0); }
    void ProcessMouse(std::int32_t id);
    // The touch form: pressed and released as the touch reports them.
    void ProcessPress(PointerEventInfo* pointer, bool pressed, bool released);
    // The mouse form.
    void ProcessPress(MouseButtonFrame* frame);
};

struct TouchInputModule : PointerInputModuleBase
{
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    bool m_ForceModuleActive;

    static constexpr const char kDeprecation[] =
        "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.";
    static constexpr const char kAllowActivationDeprecation[] =
        "allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (OrvexUpgradable) -> "
        "forceModuleActive";

    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    bool get_allowActivationOnStandalone() { return m_ForceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }

    void Tick() override;
    bool IsSupported() override;
    bool WantsActivation() override;
    void Process() override;
    void Deactivate() override;
    Kestro::String* ToString();

    // The platform reports no touch support: the mouse stands in for a finger.
    bool UsesMouseAsTouch();
    void ProcessMouseAsTouch();
    void ProcessTouches();
    void ProcessPress(PointerEventInfo* pointer, bool pressed, bool released);
};
} // namespace EventSystems
} // namespace OrvexEngine

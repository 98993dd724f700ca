#pragma once
// Selectable: the base of every control the user touches. It keeps the control's look (normal,
// highlighted, pressed, disabled) from the pointer, focus and interactability flags and shows it by
// a colour tint, a sprite swap or animator triggers; it finds the neighbour to move the focus to,
// explicitly or by searching every enabled control in a direction; and it combines its own
// interactable flag with the canvas groups above it.
//   Selectable* control = gameObject->AddComponent<Selectable>();
//   control->set_canInteract(false);           // shows Disabled at once
//   Selectable* right = control->FindRightNeighbour();

#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/StateSprites.h"
#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct Image;
struct Selectable;

enum class SelectionState : std::int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class TransitionKind : std::int32_t
{
    None = 0,
    Tint = 1,
    SwapSprite = 2,
    Animate = 3,
};

// Bit 1 searches left and right, bit 2 up and down; Manual uses the explicit neighbours only.
enum class NavigationMode : std::int32_t
{
    Off = 0,
    Horizontal = 1,
    Vertical = 2,
    Both = 3,
    Manual = 4,
};

struct NavigationSettings
{
    NavigationMode m_Mode;
    Selectable* m_SelectOnUp;
    Selectable* m_SelectOnDown;
    Selectable* m_SelectOnLeft;
    Selectable* m_SelectOnRight;

    // Mode Both, no neighbours.
    static NavigationSettings get_defaultNavigation();
    NavigationMode get_mode() { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    Selectable* get_selectOnUp() { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = value; }
    Selectable* get_selectOnDown() { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = value; }
    Selectable* get_selectOnLeft() { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = value; }
    Selectable* get_selectOnRight() { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = value; }
    // Same mode and the same four engine objects (destroyed ones equal none).
    bool Equals(NavigationSettings other);
};

struct StateColors
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;

    // White, 245 grey, 200 grey and 200 grey at half alpha (bytes over 255); multiplier 1, 0.1 s.
    static StateColors get_defaultColorBlock();
    Color get_normalColor() { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_tintMultiplier() { return m_ColorMultiplier; }
    void set_tintMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }
    // Colours equal when their squared difference is below 1e-10; the two numbers exactly.
    bool Equals(StateColors other);
    std::int32_t GetHashCode();
};

struct StateTriggers : Kestro::Object
{
    Kestro::String* m_NormalTrigger;
    Kestro::String* m_HighlightedTrigger;
    Kestro::String* m_PressedTrigger;
    Kestro::String* m_DisabledTrigger;

    static constexpr const char kNormal[] = "Normal";
    static constexpr const char kHighlighted[] = "Highlighted";
    static constexpr const char kPressed[] = "Pressed";
    static constexpr const char kDisabled[] = "Disabled";

    void Ctor();
    static StateTriggers* New();
    Kestro::String* get_normalTrigger() { return m_NormalTrigger; }
    void set_normalTrigger(Kestro::String* value) { m_NormalTrigger = value; }
    Kestro::String* get_highlightedTrigger() { return m_HighlightedTrigger; }
    void set_highlightedTrigger(Kestro::String* value) { m_HighlightedTrigger = value; }
    Kestro::String* get_pressedTrigger() { return m_PressedTrigger; }
    void set_pressedTrigger(Kestro::String* value) { m_PressedTrigger = value; }
    Kestro::String* get_disabledTrigger() { return m_DisabledTrigger; }
    void set_disabledTrigger(Kestro::String* value) { m_DisabledTrigger = value; }
};

struct Selectable : EventSystems::UIElementBehaviour
{
    static constexpr const char kIsPressedObsolete[] = "Is Pressed no longer requires eventData";

    // Serialized.
    NavigationSettings m_Navigation;
    TransitionKind m_Transition;
    StateColors m_Colors;
    StateSprites m_SpriteState;
    StateTriggers* m_AnimationTriggers;
    bool m_Interactable;
    Graphic* m_TargetGraphic;

    // Run-time.
    bool m_GroupsAllowInteraction;
    SelectionState m_CurrentSelectionState;
    Kestro::ListRef<Component*> m_CanvasGroupCache;
    bool m_PointerInside;
    bool m_PointerHeld;
    bool m_HasFocus;

    static Kestro::ListRef<Selectable*> s_List;

    void Ctor();
    static Kestro::ListRef<Selectable*> get_enabledSelectables();

    NavigationSettings get_navigation() { return m_Navigation; }
    void set_navigation(NavigationSettings value);
    TransitionKind get_transition() { return m_Transition; }
    void set_transition(TransitionKind value);
    StateColors get_colors() { return m_Colors; }
    void set_colors(StateColors value);
    StateSprites get_spriteState() { return m_SpriteState; }
    void set_spriteState(StateSprites value);
    StateTriggers* get_animationTriggers() { return m_AnimationTriggers; }
    void set_animationTriggers(StateTriggers* value);
    Graphic* get_stateGraphic() { return m_TargetGraphic; }
    void set_stateGraphic(Graphic* value);
    bool get_canInteract() { return m_Interactable; }
    // On a change, a control that holds the selection loses it when it stops accepting input.
    void set_canInteract(bool value);
    // The state graphic when it is an image, else none; the setter stores without a check.
    Image* get_stateImage();
    void set_stateImage(Image* value);
    // The animator on the control's object, or none.
    Component* get_stateAnimator();

    bool get_pointerInside() { return m_PointerInside; }
    void set_pointerInside(bool value) { m_PointerInside = value; }
    bool get_pointerHeld() { return m_PointerHeld; }
    void set_pointerHeld(bool value) { m_PointerHeld = value; }
    bool get_hasFocus() { return m_HasFocus; }
    void set_hasFocus(bool value) { m_HasFocus = value; }
    SelectionState get_currentState() { return m_CurrentSelectionState; }

    virtual bool AcceptsInteraction();
    virtual void ClearStateNow();
    virtual void ApplyState(SelectionState state, bool instant);
    virtual Selectable* FindLeftNeighbour();
    virtual Selectable* FindRightNeighbour();
    virtual Selectable* FindUpNeighbour();
    virtual Selectable* FindDownNeighbour();

    bool IsHeld();
    bool IsHeld(EventSystems::EventInfo*) { return IsHeld(); }
    bool IsHighlightedFor(EventSystems::EventInfo* info);
    void ComputeState(EventSystems::EventInfo* info);
    void ReevaluateState(EventSystems::EventInfo* info);
    void RefreshVisualState(bool instant);
    void TintTo(Color color, bool instant);
    void ShowSprite(Sprite* sprite);
    void FireTrigger(Kestro::String* name);

    void Focus();
    static void MoveFocusTo(EventSystems::MoveEventInfo* info, Selectable* target);
    Selectable* FindNeighbour(Vector3 direction);
    static Vector3 EdgePointToward(Transform* rect, Vector2 direction);

    virtual void OnPointerDown(EventSystems::PointerEventInfo* info);
    virtual void OnPointerUp(EventSystems::PointerEventInfo* info);
    virtual void OnPointerEnter(EventSystems::PointerEventInfo* info);
    virtual void OnPointerExit(EventSystems::PointerEventInfo* info);
    virtual void OnSelect(EventSystems::SystemEventInfo* info);
    virtual void OnDeselect(EventSystems::SystemEventInfo* info);
    virtual void OnMove(EventSystems::MoveEventInfo* info);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;
    void OnDidApplyAnimationProperties() override { RefreshVisualState(false); }

protected:
    void OnPropertyChanged() { RefreshVisualState(false); }
};
} // namespace UI
} // namespace OrvexEngine

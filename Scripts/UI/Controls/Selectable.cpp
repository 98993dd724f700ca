/*
 * Gives a control its interaction state and shows that state as a tint, a sprite or an animator
 * trigger. Pointer and selection handlers update three flags (pointer inside, pointer held, has
 * focus) and call ReevaluateState, which computes the state and passes it through
 * RefreshVisualState to ApplyState. Enabled controls sit in one shared list, which FindNeighbour
 * scans to pick the control that an arrow key should reach. Interaction depends on the control's
 * own flag and on the canvas groups above it; when either blocks it, the Disabled look replaces
 * the computed state without overwriting it. The blocks at the end register the types with the
 * Kestro runtime, including older field names for saved data.
 */
#include "Scripts/UI/Controls/Selectable.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/PropertyChangeUtility.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Image/Image.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace OrvexEngine
{
namespace UI
{
namespace
{
using EventSystems::EventInfo;
using EventSystems::EventSystem;
using EventSystems::MoveDirection;
using EventSystems::MoveEventInfo;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;
using EventSystems::SystemEventInfo;

// Compared with a squared distance, so it allows a difference of about 0.00001 in a single
// channel.
constexpr float kColorEpsilon = 9.9999994e-11F;
// Also a squared length: EdgePointToward leaves directions shorter than about 0.00001 unscaled,
// which avoids dividing by zero.
constexpr float kDirectionEpsilon = 9.9999994e-11F;

// The animator is reached by name: its script face may not be loaded, and then no control animates.
Kestro::SystemType* AnimatorType()
{
    Kestro::Class* klass = Kestro::FindClass(Kestro::GetImages(), "OrvexEngine", "Animator");
    return klass != nullptr ? static_cast<Kestro::SystemType*>(klass->GetSystemType()) : nullptr;
}
constexpr const char kResetTrigger[] = "OrvexEngine.Animator::ResetTriggerString(System.String)";
constexpr const char kSetTrigger[] = "OrvexEngine.Animator::SetTriggerString(System.String)";
constexpr const char kRuntimeController[] = "OrvexEngine.Animator::get_runtimeAnimatorController()";

// Looks up an engine function by its signature text. F has to match the real parameters, as the
// cast checks nothing, and the caller has to test the result for null.
template<typename F>
F* Resolve(const char* signature)
{
    return reinterpret_cast<F*>(Kestro::ResolveInternalCall(signature));
}

// Adds the squared differences of the four channels, so alpha counts as much as the colours.
bool ColorsClose(Color a, Color b)
{
    const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
    return r * r + g * g + bl * bl + al * al < kColorEpsilon;
}

// Alpha is scaled too, and nothing is clamped: a multiplier of 2 turns an alpha of 0.5 into 1.
Color Scaled(Color color, float multiplier)
{
    return Color{color.r * multiplier, color.g * multiplier, color.b * multiplier, color.a * multiplier};
}

// Uses the engine's object test rather than a plain pointer comparison; callers also pass
// references that may be null, such as the result of get_stateImage.
bool IsNone(Object* object)
{
    return !Object::op_Implicit(object);
}

// The centre of the transform's rect in its local space (the origin when it has no rect).
Vector3 LocalCentre(Transform* transform)
{
    const Rect rect = CanvasServices::Current().RectOf(transform);
    return Vector3{rect.m_XMin + rect.m_Width * 0.5F, rect.m_YMin + rect.m_Height * 0.5F, 0.0F};
}

// The conjugate, which equals the inverse only for a quaternion of unit length, as rotations are.
Quaternion Inverse(Quaternion q)
{
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}
} // namespace

// Shared by all selectables: OnEnable adds to it, OnDisable removes from it and FindNeighbour
// searches it. Reach it through get_enabledSelectables, which creates it on first use.
Kestro::ListRef<Selectable*> Selectable::s_List;

NavigationSettings NavigationSettings::get_defaultNavigation()
{
    // Value initialisation leaves the four explicit neighbours null; they matter in Manual mode
    // only.
    NavigationSettings settings{};
    settings.m_Mode = NavigationMode::Both;
    return settings;
}

// Neighbours are compared with the engine's object equality instead of by address.
bool NavigationSettings::Equals(NavigationSettings other)
{
    return m_Mode == other.m_Mode && Object::op_Equality(m_SelectOnUp, other.m_SelectOnUp) &&
           Object::op_Equality(m_SelectOnDown, other.m_SelectOnDown) &&
           Object::op_Equality(m_SelectOnLeft, other.m_SelectOnLeft) &&
           Object::op_Equality(m_SelectOnRight, other.m_SelectOnRight);
}

StateColors StateColors::get_defaultColorBlock()
{
    StateColors colors{};
    colors.m_NormalColor = Color{1, 1, 1, 1};
    colors.m_HighlightedColor = Color{245 / 255.0F, 245 / 255.0F, 245 / 255.0F, 1};
    colors.m_PressedColor = Color{200 / 255.0F, 200 / 255.0F, 200 / 255.0F, 1};
    colors.m_DisabledColor = Color{200 / 255.0F, 200 / 255.0F, 200 / 255.0F, 128 / 255.0F};
    colors.m_ColorMultiplier = 1.0F;
    colors.m_FadeDuration = 0.1F;
    return colors;
}

// The four colours are compared with a tolerance, the multiplier and the fade time exactly.
// GetHashCode depends on this split.
bool StateColors::Equals(StateColors other)
{
    return ColorsClose(m_NormalColor, other.m_NormalColor) &&
           ColorsClose(m_HighlightedColor, other.m_HighlightedColor) &&
           ColorsClose(m_PressedColor, other.m_PressedColor) && ColorsClose(m_DisabledColor, other.m_DisabledColor) &&
           m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

std::int32_t StateColors::GetHashCode()
{
    // Equal records must hash alike: the colours may differ below the equality's tolerance, so only
    // the two exactly compared numbers take part.
    std::uint32_t multiplier, fade;
    // The bit patterns are copied out with memcpy, since reading a float through an integer
    // pointer is undefined.
    std::memcpy(&multiplier, &m_ColorMultiplier, sizeof multiplier);
    std::memcpy(&fade, &m_FadeDuration, sizeof fade);
    // Unsigned arithmetic wraps on overflow, which signed arithmetic may not do.
    return static_cast<std::int32_t>(multiplier * 31u + fade);
}

// Gives the four states their default trigger names, so a control set to Animate has names to fire
// before anyone assigns others.
void StateTriggers::Ctor()
{
    m_NormalTrigger = Kestro::String::New(kNormal);
    m_HighlightedTrigger = Kestro::String::New(kHighlighted);
    m_PressedTrigger = Kestro::String::New(kPressed);
    m_DisabledTrigger = Kestro::String::New(kDisabled);
}

StateTriggers* StateTriggers::New()
{
    auto* triggers = static_cast<StateTriggers*>(Kestro::Object::New(Kestro::ClassOf<StateTriggers*>()));
    triggers->Ctor();
    return triggers;
}

// Sets the defaults of a new control: tinting, interactable and automatic navigation both ways.
// The target graphic is not set here; Awake looks for one.
void Selectable::Ctor()
{
    m_Navigation = NavigationSettings::get_defaultNavigation();
    m_Transition = TransitionKind::Tint;
    m_Colors = StateColors::get_defaultColorBlock();
    m_AnimationTriggers = StateTriggers::New();
    m_Interactable = true;
    // Taken as allowed until OnCanvasGroupChanged walks the parents and finds a group that says
    // otherwise.
    m_GroupsAllowInteraction = true;
    m_CurrentSelectionState = SelectionState::Normal;
    // A scratch list that OnCanvasGroupChanged clears and refills, so it does not allocate a new
    // one for each parent.
    m_CanvasGroupCache = Kestro::ListRef<Component*>::New();
}

// Returns a reference to the live list, not a snapshot: OnEnable and OnDisable edit the list
// through this method.
Kestro::ListRef<Selectable*> Selectable::get_enabledSelectables()
{
    if (!s_List)
        s_List = Kestro::ListRef<Selectable*>::New();
    return s_List;
}

// Like the five setters after it, this calls OnPropertyChanged only when the utility reports that
// the value changed.
void Selectable::set_navigation(NavigationSettings value)
{
    if (PropertyChangeUtility::SetEquatableStruct(m_Navigation, value))
        OnPropertyChanged();
}
void Selectable::set_transition(TransitionKind value)
{
    if (PropertyChangeUtility::SetStruct(m_Transition, value))
        OnPropertyChanged();
}
void Selectable::set_colors(StateColors value)
{
    if (PropertyChangeUtility::SetEquatableStruct(m_Colors, value))
        OnPropertyChanged();
}
void Selectable::set_spriteState(StateSprites value)
{
    if (PropertyChangeUtility::SetEquatableStruct(m_SpriteState, value))
        OnPropertyChanged();
}
void Selectable::set_animationTriggers(StateTriggers* value)
{
    if (PropertyChangeUtility::SetClass(m_AnimationTriggers, value))
        OnPropertyChanged();
}
void Selectable::set_stateGraphic(Graphic* value)
{
    if (PropertyChangeUtility::SetClass(m_TargetGraphic, value))
        OnPropertyChanged();
}

void Selectable::set_canInteract(bool value)
{
    // Setting the same value again ends here, so neither the selection nor the visuals are
    // touched.
    if (!PropertyChangeUtility::SetStruct(m_Interactable, value))
        return;
    // A control that stops taking input gives up the selection, so keys and submits no longer
    // reach it; becoming interactable leaves the selection where it is.
    EventSystem* events = EventSystem::get_current();
    if (!value && events != nullptr && !IsNone(events) &&
        Object::op_Equality(events->get_selectedObject(), get_gameObject()))
        events->SetSelection(nullptr);
    // The stored state does not include interactability. RefreshVisualState shows Disabled in its
    // place while the control is blocked and the stored state again afterwards.
    RefreshVisualState(false);
}

// Returns null when the target graphic is missing or its class does not pass the Image test; the
// sprite transition then does nothing.
Image* Selectable::get_stateImage()
{
    Graphic* graphic = m_TargetGraphic;
    if (graphic == nullptr || !graphic->GetClass()->IsSubclassOf(Kestro::ClassOf<Image*>()))
        return nullptr;
    return static_cast<Image*>(graphic);
}

// Writes the same field as set_stateGraphic but does not call OnPropertyChanged.
void Selectable::set_stateImage(Image* value)
{
    m_TargetGraphic = value;
}

// Returns null when the Animator class cannot be found or the object has no such component;
// FireTrigger handles both.
Component* Selectable::get_stateAnimator()
{
    Kestro::SystemType* type = AnimatorType();
    return type != nullptr ? get_gameObject()->GetComponent(type) : nullptr;
}

// Two independent gates: the control's own switch and the result of the canvas group walk. Both
// have to be open.
bool Selectable::AcceptsInteraction()
{
    return m_GroupsAllowInteraction && m_Interactable;
}

// Needs the pointer both held and inside, so sliding off the control with the button down ends the
// pressed look, and sliding back restores it.
bool Selectable::IsHeld()
{
    return IsActiveElement() && m_PointerInside && m_PointerHeld;
}

// Decides between Highlighted and Normal for a control that is not held. Focus alone is enough;
// otherwise the answer depends on the pointer and on which object it pressed. The info may be
// null.
bool Selectable::IsHighlightedFor(EventInfo* info)
{
    if (!IsActiveElement() || IsHeld())
        return false;
    bool highlighted = m_HasFocus;
    if (info != nullptr && info->GetClass()->IsSubclassOf(Kestro::ClassOf<PointerEventInfo*>()))
    {
        GameObject* pressed = static_cast<PointerEventInfo*>(info)->get_pressedObject();
        GameObject* self = get_gameObject();
        // For pointer events three cases count: this control was pressed and the pointer slid off
        // it, the pointer is inside after a release while the info still names this control, or it
        // hovers with nothing pressed. A pointer that enters while pressing some other object does
        // not highlight the control.
        highlighted |= (m_PointerHeld && !m_PointerInside && Object::op_Equality(pressed, self)) ||
                       (!m_PointerHeld && m_PointerInside && Object::op_Equality(pressed, self)) ||
                       (!m_PointerHeld && m_PointerInside && IsNone(pressed));
    }
    else
        highlighted |= m_PointerInside;
    return highlighted;
}

// Pressed wins over Highlighted, and Highlighted over Normal. Disabled is not a result here;
// RefreshVisualState substitutes it.
void Selectable::ComputeState(EventInfo* info)
{
    if (IsHeld())
        m_CurrentSelectionState = SelectionState::Pressed;
    else
        m_CurrentSelectionState = IsHighlightedFor(info) ? SelectionState::Highlighted : SelectionState::Normal;
}

void Selectable::ReevaluateState(EventInfo* info)
{
    // The handlers have already updated their flags by now, so an inactive control keeps them
    // without changing its look.
    if (!IsActiveElement())
        return;
    ComputeState(info);
    RefreshVisualState(false);
}

// Chooses what to show and leaves m_CurrentSelectionState alone. A blocked control that is hovered
// shows Disabled and returns to its stored state once it is unblocked.
void Selectable::RefreshVisualState(bool instant)
{
    SelectionState state = m_CurrentSelectionState;
    if (IsActiveElement() && !AcceptsInteraction())
        state = SelectionState::Disabled;
    ApplyState(state, instant);
}

// Collects the colour, sprite and trigger of the state, then uses the one that the transition kind
// asks for.
void Selectable::ApplyState(SelectionState state, bool instant)
{
    Color color{0, 0, 0, 1};
    Sprite* sprite = nullptr;
    Kestro::String* trigger = nullptr;
    StateTriggers* triggers = m_AnimationTriggers;
    switch (state)
    {
        case SelectionState::Normal:
            // Normal sets no sprite, so the sprite transition clears the override and the image's
            // own sprite shows again.
            color = m_Colors.m_NormalColor;
            trigger = triggers != nullptr ? triggers->m_NormalTrigger : nullptr;
            break;
        case SelectionState::Highlighted:
            color = m_Colors.m_HighlightedColor;
            sprite = m_SpriteState.m_HighlightedSprite;
            trigger = triggers != nullptr ? triggers->m_HighlightedTrigger : nullptr;
            break;
        case SelectionState::Pressed:
            color = m_Colors.m_PressedColor;
            sprite = m_SpriteState.m_PressedSprite;
            trigger = triggers != nullptr ? triggers->m_PressedTrigger : nullptr;
            break;
        case SelectionState::Disabled:
            color = m_Colors.m_DisabledColor;
            sprite = m_SpriteState.m_DisabledSprite;
            trigger = triggers != nullptr ? triggers->m_DisabledTrigger : nullptr;
            break;
        default: trigger = Kestro::String::New(""); break;
    }
    // An object that is inactive in the hierarchy gets no fade, sprite or trigger.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
        // The multiplier is applied here, at the moment of showing, so the stored colours stay as
        // the user set them.
        case TransitionKind::Tint: TintTo(Scaled(color, m_Colors.m_ColorMultiplier), instant); break;
        case TransitionKind::SwapSprite: ShowSprite(sprite); break;
        case TransitionKind::Animate: FireTrigger(trigger); break;
        default: break;
    }
}

// Forgets pointer and focus, then puts the visuals back to neutral at once: plain white without
// the multiplier, no sprite override, or the normal trigger.
void Selectable::ClearStateNow()
{
    m_PointerInside = false;
    m_PointerHeld = false;
    m_HasFocus = false;
    switch (m_Transition)
    {
        case TransitionKind::Tint: TintTo(Color{1, 1, 1, 1}, true); break;
        case TransitionKind::SwapSprite: ShowSprite(nullptr); break;
        case TransitionKind::Animate:
            FireTrigger(m_AnimationTriggers != nullptr ? m_AnimationTriggers->m_NormalTrigger : nullptr);
            break;
        default: break;
    }
}

// An instant change is a fade of zero length; otherwise the fade time of the colour block is used,
// 0.1 by default. Without a target graphic nothing happens.
void Selectable::TintTo(Color color, bool instant)
{
    if (IsNone(m_TargetGraphic))
        return;
    m_TargetGraphic->FadeColorTo(color, instant ? 0.0F : m_Colors.m_FadeDuration, true, true);
}

// A null sprite is a valid argument and removes the override.
void Selectable::ShowSprite(Sprite* sprite)
{
    Image* image = get_stateImage();
    if (IsNone(image))
        return;
    image->set_overrideSprite(sprite);
}

// Fires one animator trigger by name. It gives up quietly when there is no active animator, no
// name, no controller, or when an engine function cannot be resolved.
void Selectable::FireTrigger(Kestro::String* name)
{
    Component* animator = get_stateAnimator();
    if (IsNone(animator) || !static_cast<Behaviour*>(animator)->get_isActiveAndEnabled())
        return;
    if (name == nullptr || name->GetLength() == 0)
        return;
    auto* controller = Resolve<Kestro::Object*(Kestro::Object*)>(kRuntimeController);
    auto* reset = Resolve<void(Kestro::Object*, Kestro::String*)>(kResetTrigger);
    auto* set = Resolve<void(Kestro::Object*, Kestro::String*)>(kSetTrigger);
    if (controller == nullptr || reset == nullptr || set == nullptr ||
        IsNone(static_cast<Object*>(controller(animator))))
        return;
    // The names for the four states are read from this same object, and when it is null the
    // callers pass a null name, which has already returned above.
    StateTriggers* triggers = m_AnimationTriggers;
    // An animator trigger stays set until a transition uses it. Clearing all four first keeps one
    // left from an earlier state, such as a quick Highlighted before Pressed, from firing later.
    reset(animator, triggers->m_NormalTrigger);
    reset(animator, triggers->m_PressedTrigger);
    reset(animator, triggers->m_HighlightedTrigger);
    reset(animator, triggers->m_DisabledTrigger);
    set(animator, name);
}

// Skipped while the event system is already changing its selection, so a call made from a select
// or deselect handler does not start a second change inside the first.
void Selectable::Focus()
{
    EventSystem* events = EventSystem::get_current();
    if (events == nullptr || IsNone(events) || events->get_isSelecting())
        return;
    events->SetSelection(get_gameObject());
}

// Hands the target over through the event info. With no target, or an inactive one, the info is
// left unchanged and the focus stays where it is.
void Selectable::MoveFocusTo(MoveEventInfo* info, Selectable* target)
{
    if (!IsNone(target) && target->IsActiveElement())
        info->set_selectedObject(target->get_gameObject());
}

// Gives the point on the rect's border that lies in the given direction from its centre, in local
// space.
Vector3 Selectable::EdgePointToward(Transform* rect, Vector2 direction)
{
    if (rect == nullptr)
        return Vector3{0, 0, 0};
    if (direction.x * direction.x + direction.y * direction.y >= kDirectionEpsilon)
    {
        // Dividing by the larger component pushes the point out to the border. Direction (0.6,
        // 0.8) becomes (0.75, 1), which on a centred rect of 100 by 40 gives the point (37.5, 20).
        const float larger = std::max(std::fabs(direction.x), std::fabs(direction.y));
        direction = Vector2{direction.x / larger, direction.y / larger};
    }
    const Rect r = CanvasServices::Current().RectOf(rect);
    return Vector3{r.m_XMin + r.m_Width * 0.5F + r.m_Width * direction.x * 0.5F,
                   r.m_YMin + r.m_Height * 0.5F + r.m_Height * direction.y * 0.5F, 0.0F};
}

// Finds the best enabled control in a world-space direction, or null when nothing lies that way.
// The search starts at this control's border and measures to the centres of the others.
Selectable* Selectable::FindNeighbour(Vector3 direction)
{
    const Vector3 d = Vector3::Normalize(direction);
    Transform* transform = get_transform();
    // The direction is turned into the control's own space to find the border point, since the
    // rect is not rotated there; TransformPoint then takes that point back to world space.
    const Vector3 local = Inverse(transform->get_rotation()) * d;
    const Vector3 edge = EdgePointToward(transform, Vector2{local.x, local.y});
    const Vector3 origin = transform->TransformPoint(edge);
    Selectable* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    Kestro::ListRef<Selectable*> all = get_enabledSelectables();
    for (std::int32_t i = 0; i < all.Count(); ++i)
    {
        Selectable* candidate = all.GetAt(i);
        if (candidate == this || IsNone(candidate))
            continue;
        // Controls that refuse interaction or have navigation off cannot be reached by arrow keys.
        if (!candidate->AcceptsInteraction() || candidate->m_Navigation.m_Mode == NavigationMode::Off)
            continue;
        Transform* other = candidate->get_transform();
        const Vector3 v = other->TransformPoint(LocalCentre(other)) - origin;
        const float dot = Vector3::Dot(d, v);
        // Drops candidates behind or exactly beside the origin. It also drops one whose centre is
        // the origin itself, so the division below does not meet a zero length.
        if (dot <= 0.0F)
            continue;
        // Equals the cosine of the angle divided by the distance, so it favours what is near and
        // straight ahead. Moving right, a centre at (10, 0) scores 0.1 and one at (10, 10) scores
        // 0.05, but a nearer one at (4, 4) scores 0.125 and wins.
        const float score = dot / v.get_sqrMagnitude();
        // Equal scores keep the candidate that comes first in the list.
        if (score > bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

namespace
{
// Shared by the four Find methods. Manual mode returns the assigned neighbour as it is, even null,
// without a search. Other modes are read as bits, 1 for left and right and 2 for up and down, and
// a direction whose bit is missing has no neighbour.
Selectable* Neighbour(Selectable* self, Selectable* explicitNeighbour, std::int32_t bit, Vector3 axis)
{
    const NavigationMode mode = self->m_Navigation.m_Mode;
    if (mode == NavigationMode::Manual)
        return explicitNeighbour;
    if ((static_cast<std::int32_t>(mode) & bit) != 0)
        return self->FindNeighbour(self->get_transform()->get_rotation() * axis);
    return nullptr;
}
} // namespace

Selectable* Selectable::FindLeftNeighbour()
{
    return Neighbour(this, m_Navigation.m_SelectOnLeft, 1, Vector3{-1, 0, 0});
}
Selectable* Selectable::FindRightNeighbour()
{
    return Neighbour(this, m_Navigation.m_SelectOnRight, 1, Vector3{1, 0, 0});
}
Selectable* Selectable::FindUpNeighbour()
{
    return Neighbour(this, m_Navigation.m_SelectOnUp, 2, Vector3{0, 1, 0});
}
Selectable* Selectable::FindDownNeighbour()
{
    return Neighbour(this, m_Navigation.m_SelectOnDown, 2, Vector3{0, -1, 0});
}

// A left press selects the control, if it accepts interaction and takes part in navigation, and
// then marks it as held. The flag is set even on a blocked control, which goes on showing
// Disabled.
void Selectable::OnPointerDown(PointerEventInfo* info)
{
    if (info->get_button() != PointerButton::Left)
        return;
    EventSystem* events = EventSystem::get_current();
    if (AcceptsInteraction() && m_Navigation.m_Mode != NavigationMode::Off && events != nullptr && !IsNone(events))
        events->SetSelection(get_gameObject(), info);
    m_PointerHeld = true;
    ReevaluateState(info);
}

// Releasing another button does not end the hold, since only the left one starts it.
void Selectable::OnPointerUp(PointerEventInfo* info)
{
    if (info->get_button() != PointerButton::Left)
        return;
    m_PointerHeld = false;
    ReevaluateState(info);
}

// Unlike a press, entering and leaving are tracked for whichever button is involved.
void Selectable::OnPointerEnter(PointerEventInfo* info)
{
    m_PointerInside = true;
    ReevaluateState(info);
}

void Selectable::OnPointerExit(PointerEventInfo* info)
{
    m_PointerInside = false;
    ReevaluateState(info);
}

void Selectable::OnSelect(SystemEventInfo* info)
{
    m_HasFocus = true;
    ReevaluateState(info);
}

void Selectable::OnDeselect(SystemEventInfo* info)
{
    m_HasFocus = false;
    ReevaluateState(info);
}

// The Find methods are virtual, so a derived control can claim a direction for itself: Scrollbar
// returns null along its axis in Both mode, and the focus then stays put.
void Selectable::OnMove(MoveEventInfo* info)
{
    switch (info->get_moveDirection())
    {
        case MoveDirection::Left: MoveFocusTo(info, FindLeftNeighbour()); break;
        case MoveDirection::Up: MoveFocusTo(info, FindUpNeighbour()); break;
        case MoveDirection::Right: MoveFocusTo(info, FindRightNeighbour()); break;
        case MoveDirection::Down: MoveFocusTo(info, FindDownNeighbour()); break;
        default: break;
    }
}

void Selectable::Awake()
{
    // A graphic that was assigned beforehand is kept; otherwise one on the same object is used.
    if (m_TargetGraphic == nullptr)
        m_TargetGraphic = get_gameObject()->GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    UIElementBehaviour::OnEnable();
    get_enabledSelectables().Add(this);
    // Pointer flags are not consulted here, so a control starts as Highlighted only if it has the
    // focus.
    m_CurrentSelectionState = m_HasFocus ? SelectionState::Highlighted : SelectionState::Normal;
    // Instant, so a control appears in its proper look instead of fading into it.
    RefreshVisualState(true);
}

void Selectable::OnDisable()
{
    // Leaves the list first, so a neighbour search can no longer choose this control.
    get_enabledSelectables().Remove(this);
    // Resets the visuals directly rather than through ApplyState, which does nothing once the
    // object is inactive in the hierarchy.
    ClearStateNow();
    UIElementBehaviour::OnDisable();
}

// Walks from this object up to the root to see whether a canvas group blocks interaction. The walk
// ends at the first object with a group that is not interactable or that ignores its parents.
void Selectable::OnCanvasGroupChanged()
{
    CanvasServices& canvas = CanvasServices::Current();
    bool allow = true;
    for (Transform* t = get_transform(); t != nullptr; t = t->get_parent())
    {
        m_CanvasGroupCache.Clear();
        Kestro::ArrayRef<Component*> components = t->get_gameObject()->GetComponents<Component>();
        for (std::int32_t i = 0; components && i < components.Length(); ++i)
            if (canvas.IsCanvasGroup(components.GetAt(i)))
                m_CanvasGroupCache.Add(components.GetAt(i));
        // The flag ends the walk after this object's groups have all been looked at, so one that
        // ignores its parents does not hide another beside it that blocks.
        bool stop = false;
        for (std::int32_t i = 0; i < m_CanvasGroupCache.Count(); ++i)
        {
            Component* group = m_CanvasGroupCache.GetAt(i);
            if (!canvas.CanvasGroupInteractable(group))
            {
                allow = false;
                stop = true;
            }
            // With such an interactable group on the parent, a blocking group on the grandparent
            // is not reached and interaction stays allowed.
            if (canvas.CanvasGroupIgnoreParentGroups(group))
                stop = true;
        }
        if (stop)
            break;
    }
    // The visuals are refreshed only when the answer changes, since a group change often leaves it
    // the same.
    if (allow != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = allow;
        RefreshVisualState(false);
    }
}
} // namespace UI
} // namespace OrvexEngine

// Puts the types below into the same image and namespace, so a block states just its type, base
// and name.
#define ORVEX_UI_CONTROLS_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_CONTROLS_CLASS(OrvexEngine::UI::SelectionState, void, "SelectionState")
{
    c.Value("Normal", OrvexEngine::UI::SelectionState::Normal);
    c.Value("Highlighted", OrvexEngine::UI::SelectionState::Highlighted);
    c.Value("Pressed", OrvexEngine::UI::SelectionState::Pressed);
    c.Value("Disabled", OrvexEngine::UI::SelectionState::Disabled);
}
ORVEX_UI_CONTROLS_CLASS(OrvexEngine::UI::TransitionKind, void, "TransitionKind")
{
    c.Value("None", OrvexEngine::UI::TransitionKind::None);
    c.Value("Tint", OrvexEngine::UI::TransitionKind::Tint);
    c.Value("SwapSprite", OrvexEngine::UI::TransitionKind::SwapSprite);
    c.Value("Animate", OrvexEngine::UI::TransitionKind::Animate);
}
ORVEX_UI_CONTROLS_CLASS(OrvexEngine::UI::NavigationMode, void, "NavigationMode")
{
    c.Value("Off", OrvexEngine::UI::NavigationMode::Off);
    c.Value("Horizontal", OrvexEngine::UI::NavigationMode::Horizontal);
    c.Value("Vertical", OrvexEngine::UI::NavigationMode::Vertical);
    c.Value("Both", OrvexEngine::UI::NavigationMode::Both);
    c.Value("Manual", OrvexEngine::UI::NavigationMode::Manual);
}

ORVEX_UI_CONTROLS_CLASS(OrvexEngine::UI::NavigationSettings, void, "NavigationSettings")
{
    using OrvexEngine::UI::NavigationSettings;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    // Marks older field names, so data saved under them still loads. Dropping or changing one of
    // these strings would lose the values in such data.
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Mode", &NavigationSettings::m_Mode, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "mode");
    c.Field("m_SelectOnUp", &NavigationSettings::m_SelectOnUp, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "selectOnUp");
    c.Field("m_SelectOnDown", &NavigationSettings::m_SelectOnDown, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "selectOnDown");
    c.Field("m_SelectOnLeft", &NavigationSettings::m_SelectOnLeft, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "selectOnLeft");
    c.Field("m_SelectOnRight", &NavigationSettings::m_SelectOnRight, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "selectOnRight");
    c.Method<&NavigationSettings::get_defaultNavigation>("get_defaultNavigation");
    c.Method<&NavigationSettings::get_mode>("get_mode");
    c.Method<&NavigationSettings::set_mode>("set_mode");
    c.Method<&NavigationSettings::get_selectOnUp>("get_selectOnUp");
    c.Method<&NavigationSettings::set_selectOnUp>("set_selectOnUp");
    c.Method<&NavigationSettings::get_selectOnDown>("get_selectOnDown");
    c.Method<&NavigationSettings::set_selectOnDown>("set_selectOnDown");
    c.Method<&NavigationSettings::get_selectOnLeft>("get_selectOnLeft");
    c.Method<&NavigationSettings::set_selectOnLeft>("set_selectOnLeft");
    c.Method<&NavigationSettings::get_selectOnRight>("get_selectOnRight");
    c.Method<&NavigationSettings::set_selectOnRight>("set_selectOnRight");
    c.Method<&NavigationSettings::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_UI_CONTROLS_CLASS(OrvexEngine::UI::StateColors, void, "StateColors")
{
    using OrvexEngine::UI::StateColors;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_NormalColor", &StateColors::m_NormalColor, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "normalColor");
    // This field has gone by two other names, and both are accepted when loading.
    c.Field("m_HighlightedColor", &StateColors::m_HighlightedColor, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "highlightedColor")
        .AddAttribute(formerly, "m_SelectedColor");
    c.Field("m_PressedColor", &StateColors::m_PressedColor, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "pressedColor");
    c.Field("m_DisabledColor", &StateColors::m_DisabledColor, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "disabledColor");
    c.Field("m_ColorMultiplier", &StateColors::m_ColorMultiplier, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_FadeDuration", &StateColors::m_FadeDuration, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "fadeDuration");
    c.Method<&StateColors::get_defaultColorBlock>("get_defaultColorBlock");
    c.Method<&StateColors::get_normalColor>("get_normalColor");
    c.Method<&StateColors::set_normalColor>("set_normalColor");
    c.Method<&StateColors::get_highlightedColor>("get_highlightedColor");
    c.Method<&StateColors::set_highlightedColor>("set_highlightedColor");
    c.Method<&StateColors::get_pressedColor>("get_pressedColor");
    c.Method<&StateColors::set_pressedColor>("set_pressedColor");
    c.Method<&StateColors::get_disabledColor>("get_disabledColor");
    c.Method<&StateColors::set_disabledColor>("set_disabledColor");
    c.Method<&StateColors::get_tintMultiplier>("get_tintMultiplier");
    c.Method<&StateColors::set_tintMultiplier>("set_tintMultiplier");
    c.Method<&StateColors::get_fadeDuration>("get_fadeDuration");
    c.Method<&StateColors::set_fadeDuration>("set_fadeDuration");
    // Registered as virtual so that they replace the general Equals and GetHashCode; the two have
    // to be changed together.
    c.Method<&StateColors::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&StateColors::GetHashCode>("GetHashCode", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_UI_CONTROLS_CLASS(OrvexEngine::UI::StateTriggers, Kestro::Object, "StateTriggers")
{
    using OrvexEngine::UI::StateTriggers;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_NormalTrigger", &StateTriggers::m_NormalTrigger, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "normalTrigger");
    c.Field("m_HighlightedTrigger", &StateTriggers::m_HighlightedTrigger, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "highlightedTrigger")
        .AddAttribute(formerly, "m_SelectedTrigger");
    c.Field("m_PressedTrigger", &StateTriggers::m_PressedTrigger, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "pressedTrigger");
    c.Field("m_DisabledTrigger", &StateTriggers::m_DisabledTrigger, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "disabledTrigger");
    c.Constructor<&StateTriggers::Ctor>();
    c.Method<&StateTriggers::get_normalTrigger>("get_normalTrigger");
    c.Method<&StateTriggers::set_normalTrigger>("set_normalTrigger");
    c.Method<&StateTriggers::get_highlightedTrigger>("get_highlightedTrigger");
    c.Method<&StateTriggers::set_highlightedTrigger>("set_highlightedTrigger");
    c.Method<&StateTriggers::get_pressedTrigger>("get_pressedTrigger");
    c.Method<&StateTriggers::set_pressedTrigger>("set_pressedTrigger");
    c.Method<&StateTriggers::get_disabledTrigger>("get_disabledTrigger");
    c.Method<&StateTriggers::set_disabledTrigger>("set_disabledTrigger");
}

ORVEX_UI_CONTROLS_CLASS(OrvexEngine::UI::Selectable, OrvexEngine::EventSystems::UIElementBehaviour, "Selectable")
{
    // Static because the attribute registration is given its address.
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Selectable", 70};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Selectable;
    using namespace OrvexEngine::EventSystems;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    // These interfaces match the handlers registered as virtual at the end of the block, through
    // which events reach the control.
    c.Implements<IMoveReceiver>();
    c.Implements<IPointerDownReceiver>();
    c.Implements<IPointerUpReceiver>();
    c.Implements<IPointerEnterReceiver>();
    c.Implements<IPointerExitReceiver>();
    c.Implements<ISelectReceiver>();
    c.Implements<IDeselectReceiver>();
    c.Field("m_Navigation", &Selectable::m_Navigation, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "navigation");
    c.Field("m_Transition", &Selectable::m_Transition, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "transition");
    c.Field("m_Colors", &Selectable::m_Colors, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "colors");
    c.Field("m_SpriteState", &Selectable::m_SpriteState, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "spriteState");
    c.Field("m_AnimationTriggers", &Selectable::m_AnimationTriggers, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "animationTriggers");
    c.Field("m_Interactable", &Selectable::m_Interactable, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_TargetGraphic", &Selectable::m_TargetGraphic, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "m_HighlightGraphic")
        .AddAttribute(formerly, "highlightGraphic");
    // From here on the fields carry no SerializeField mark: they are run-time state that the
    // constructor, OnEnable and the event handlers set up.
    c.Field("m_GroupsAllowInteraction", &Selectable::m_GroupsAllowInteraction, Kestro::kFieldPrivate);
    c.Field("m_CurrentSelectionState", &Selectable::m_CurrentSelectionState, Kestro::kFieldPrivate);
    c.Field("m_CanvasGroupCache", &Selectable::m_CanvasGroupCache, Kestro::kFieldPrivate);
    c.Field("m_PointerInside", &Selectable::m_PointerInside, Kestro::kFieldPrivate);
    c.Field("m_PointerHeld", &Selectable::m_PointerHeld, Kestro::kFieldPrivate);
    c.Field("m_HasFocus", &Selectable::m_HasFocus, Kestro::kFieldPrivate);
    c.StaticField("s_List", &Selectable::s_List, Kestro::kFieldPrivate);
    c.Constructor<&Selectable::Ctor>();
    c.Method<&Selectable::get_enabledSelectables>("get_enabledSelectables");
    c.Method<&Selectable::get_navigation>("get_navigation");
    c.Method<&Selectable::set_navigation>("set_navigation");
    c.Method<&Selectable::get_transition>("get_transition");
    c.Method<&Selectable::set_transition>("set_transition");
    c.Method<&Selectable::get_colors>("get_colors");
    c.Method<&Selectable::set_colors>("set_colors");
    c.Method<&Selectable::get_spriteState>("get_spriteState");
    c.Method<&Selectable::set_spriteState>("set_spriteState");
    c.Method<&Selectable::get_animationTriggers>("get_animationTriggers");
    c.Method<&Selectable::set_animationTriggers>("set_animationTriggers");
    c.Method<&Selectable::get_stateGraphic>("get_stateGraphic");
    c.Method<&Selectable::set_stateGraphic>("set_stateGraphic");
    c.Method<&Selectable::get_canInteract>("get_canInteract");
    c.Method<&Selectable::set_canInteract>("set_canInteract");
    c.Method<&Selectable::get_stateImage>("get_stateImage");
    c.Method<&Selectable::set_stateImage>("set_stateImage");
    c.Method<&Selectable::get_currentState>("get_currentState");
    // Methods registered with kVirtual can be replaced by a derived class, as Scrollbar does in
    // C++ with the four Find methods; FindNeighbour and Focus are registered as plain methods.
    c.Method<&Selectable::AcceptsInteraction>("AcceptsInteraction", kVirtual);
    c.Method<&Selectable::ClearStateNow>("ClearStateNow", kVirtual);
    c.Method<&Selectable::ApplyState>("ApplyState", kVirtual);
    c.Method<&Selectable::FindLeftNeighbour>("FindLeftNeighbour", kVirtual);
    c.Method<&Selectable::FindRightNeighbour>("FindRightNeighbour", kVirtual);
    c.Method<&Selectable::FindUpNeighbour>("FindUpNeighbour", kVirtual);
    c.Method<&Selectable::FindDownNeighbour>("FindDownNeighbour", kVirtual);
    c.Method<&Selectable::FindNeighbour>("FindNeighbour");
    c.Method<&Selectable::Focus>("Focus");
    c.Method<&Selectable::OnPointerDown>("OnPointerDown", kVirtual);
    c.Method<&Selectable::OnPointerUp>("OnPointerUp", kVirtual);
    c.Method<&Selectable::OnPointerEnter>("OnPointerEnter", kVirtual);
    c.Method<&Selectable::OnPointerExit>("OnPointerExit", kVirtual);
    c.Method<&Selectable::OnSelect>("OnSelect", kVirtual);
    c.Method<&Selectable::OnDeselect>("OnDeselect", kVirtual);
    c.Method<&Selectable::OnMove>("OnMove", kVirtual);
}

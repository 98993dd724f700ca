/*
 * Moves a content rectangle behind a view rectangle by drag, wheel, scrollbar or leftover
 * velocity, and describes the class to the Kestro runtime. Decisions rest on two boxes,
 * m_ViewBounds and m_ContentBounds, both in the view's local space, which must be recomputed
 * before a handler trusts them. Input handlers move the content at once; LateUpdate then applies
 * spring or momentum, compares the result with the remembered frame, and on a change updates the
 * bars and raises the event. Layout is a separate path: Rebuild caches bar data, the two
 * ApplyLayout passes size view and bars, and Rebuild runs again to settle bounds.
 */
#include "Scripts/UI/Controls/ScrollRect.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/Layout/RectLayout.h"

#include <cmath>
#include <limits>

namespace OrvexEngine
{
namespace UI
{
namespace
{
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;

// The largest finite float, used as the starting value of the corner search in ContentBoundsInView
// so that the first finite corner replaces it on both sides.
constexpr float kScrollBoundsInfinity = 3.4028235e38F;

// A non-null pointer is not enough here: the object must also convert to true. The pointer test
// comes first so the conversion never receives null.
bool ViewAlive(Object* object)
{
    return object != nullptr && Object::op_Implicit(object);
}

bool SameViewTransform(Transform* a, Transform* b)
{
    return Object::op_Equality(a, b);
}

// Axis 0 is x and every other value is y, which lets LateUpdate and SetNormalized share one body
// for both directions.
float OnAxis(Vector2 v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

float OnAxis(Vector3 v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

void SetOnAxis(Vector2& v, std::int32_t axis, float value)
{
    (axis == 0 ? v.x : v.y) = value;
}

void SetOnAxis(Vector3& v, std::int32_t axis, float value)
{
    (axis == 0 ? v.x : v.y) = value;
}

Bounds ScrollBox(Vector3 centre, Vector3 size)
{
    Bounds box{};
    box.Ctor(centre, size);
    return box;
}
} // namespace

ScrollRectEvent* ScrollRectEvent::New()
{
    auto* event = static_cast<ScrollRectEvent*>(Kestro::Object::New(Kestro::ClassOf<ScrollRectEvent*>()));
    // One slot matches the event's single Vector2 argument.
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

void ScrollRect::Ctor()
{
    m_ScrollHorizontally = true;
    m_ScrollVertically = true;
    m_Movement = ScrollMovement::Elastic;
    m_ElasticTime = 0.1F;
    m_KeepMomentum = true;
    // The fraction of velocity left after one second, not after one frame. LateUpdate raises it to
    // the power of the frame time, so 1000 units per second falls to 135 after a second.
    m_MomentumRetention = 0.135F;
    m_WheelScale = 1.0F;
    m_PositionChanged = ScrollRectEvent::New();
    m_PointerStart = Vector2{0.0F, 0.0F};
    m_ContentStart = Vector2{0.0F, 0.0F};
    m_PreviousPosition = Vector2{0.0F, 0.0F};
    // Four slots, one for each rectangle corner. ContentBoundsInView refills this same array at
    // each call, so measuring the content allocates nothing.
    m_Corners = Kestro::ArrayRef<Vector3>::New(4);
}

// Setters of the layout-affecting fields.

void ScrollRect::set_viewport(RectTransform* value)
{
    m_Viewport = value;
    MarkLayoutDirtyAndRecache();
}

// Listeners come off before the field changes and go back on afterwards, so the replaced bar stops
// driving this object and the new one starts.
void ScrollRect::set_horizontalBar(Scrollbar* value)
{
    StopListeningToBars();
    m_HorizontalBar = value;
    // Asks the base class rather than this class's IsActiveElement, which also demands live
    // content. Listening to a bar therefore does not depend on whether content has been assigned.
    if (EventSystems::UIElementBehaviour::IsActiveElement())
        ListenToBars();
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_verticalBar(Scrollbar* value)
{
    StopListeningToBars();
    m_VerticalBar = value;
    if (EventSystems::UIElementBehaviour::IsActiveElement())
        ListenToBars();
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_horizontalBarVisibility(ScrollbarVisibility value)
{
    // Visibility feeds the expand flags computed in RecacheLayoutData, so this setter must queue a
    // rebuild of this object as well as mark the layout.
    m_HorizontalBarVisibility = value;
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_verticalBarVisibility(ScrollbarVisibility value)
{
    m_VerticalBarVisibility = value;
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_horizontalBarSpacing(float value)
{
    // Spacing is read directly during the layout passes and is not part of the cached bar data, so
    // marking the layout is sufficient.
    m_HorizontalBarSpacing = value;
    MarkLayoutDirty();
}

void ScrollRect::set_verticalBarSpacing(float value)
{
    m_VerticalBarSpacing = value;
    MarkLayoutDirty();
}

// Records which bar was subscribed to, separately from the bar that is assigned. A second call
// with the same bar adds nothing, and StopListeningToBars can still find the old bar after the
// assigned field has changed.
void ScrollRect::ListenToBars()
{
    if (ViewAlive(m_HorizontalBar) && m_HorizontalListenedBar != m_HorizontalBar)
    {
        m_HorizontalBar->get_valueChanged()->AddListener(
            ScrollbarEvent::Listener::Bind<&ScrollRect::OnHorizontalBarChanged>(this));
        m_HorizontalListenedBar = m_HorizontalBar;
    }
    if (ViewAlive(m_VerticalBar) && m_VerticalListenedBar != m_VerticalBar)
    {
        m_VerticalBar->get_valueChanged()->AddListener(
            ScrollbarEvent::Listener::Bind<&ScrollRect::OnVerticalBarChanged>(this));
        m_VerticalListenedBar = m_VerticalBar;
    }
}

void ScrollRect::StopListeningToBars()
{
    // Tests the pointer alone, not ViewAlive, so removal is also attempted on a bar that no longer
    // counts as alive. Both records are then cleared, which lets ListenToBars subscribe to the
    // same bar again.
    if (m_HorizontalListenedBar != nullptr)
        m_HorizontalListenedBar->get_valueChanged()->RemoveListener(
            ScrollbarEvent::Listener::Bind<&ScrollRect::OnHorizontalBarChanged>(this));
    if (m_VerticalListenedBar != nullptr)
        m_VerticalListenedBar->get_valueChanged()->RemoveListener(
            ScrollbarEvent::Listener::Bind<&ScrollRect::OnVerticalBarChanged>(this));
    m_HorizontalListenedBar = nullptr;
    m_VerticalListenedBar = nullptr;
}

// Derived values.

RectTransform* ScrollRect::get_viewRect()
{
    // The resolved rectangle is kept for as long as it stays alive. Otherwise the assigned
    // viewport is used, and without one this object's own rectangle serves as the view.
    if (ViewAlive(m_ViewCache))
        return m_ViewCache;
    if (ViewAlive(m_Viewport))
        m_ViewCache = m_Viewport;
    else
    {
        Transform* own = get_transform();
        m_ViewCache = RectLayout::AsRect(own);
        // A transform that is not a rectangle comes back as null, and this raises at once instead
        // of letting callers dereference it.
        if (m_ViewCache == nullptr)
            Kestro::Raise<Kestro::InvalidCastException>("Specified cast is not valid.");
    }
    return m_ViewCache;
}

// Unlike get_viewRect, this does not raise: the result is null when the object's transform is not
// a rectangle.
RectTransform* ScrollRect::get_ownRect()
{
    if (!ViewAlive(m_OwnRect))
        m_OwnRect = RectLayout::AsRect(get_transform());
    return m_OwnRect;
}

// Gives 0 when the left edges of content and view meet and 1 when the right edges meet. With the
// view at -50..50 and content at -150..150 it is (-50 + 150) / 200 = 0.5. Nothing clamps it, so
// content pulled past an edge gives a value outside 0..1.
float ScrollRect::get_horizontalNormalized()
{
    RecomputeBounds();
    const float contentSize = m_ContentBounds.get_size().x;
    const float viewSize = m_ViewBounds.get_size().x;
    // Content that fits has no scroll range, and dividing by the difference would divide by zero,
    // as RecomputeBounds pads small content to exactly the view size. The answer is then 1 if the
    // content sits left of the view's edge, otherwise 0.
    if (contentSize <= viewSize)
        return m_ViewBounds.get_min().x > m_ContentBounds.get_min().x ? 1.0F : 0.0F;
    return (m_ViewBounds.get_min().x - m_ContentBounds.get_min().x) / (contentSize - viewSize);
}

// Works as the horizontal version does, measured from the bottom: 0 is the bottom of the content
// and 1 the top.
float ScrollRect::get_verticalNormalized()
{
    RecomputeBounds();
    const float contentSize = m_ContentBounds.get_size().y;
    const float viewSize = m_ViewBounds.get_size().y;
    if (contentSize <= viewSize)
        return m_ViewBounds.get_min().y > m_ContentBounds.get_min().y ? 1.0F : 0.0F;
    return (m_ViewBounds.get_min().y - m_ContentBounds.get_min().y) / (contentSize - viewSize);
}

Vector2 ScrollRect::get_normalizedPosition()
{
    const float x = get_horizontalNormalized();
    return Vector2{x, get_verticalNormalized()};
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalized(value.x, 0);
    SetNormalized(value.y, 1);
}

bool ScrollRect::get_needsHorizontalScroll()
{
    // Outside play mode scrolling counts as needed, so auto-hiding bars stay visible and their
    // space stays reserved.
    if (!Application::get_isPlaying())
        return true;
    // The small margin stops rounding from toggling a bar: content of 100.005 in a view of 100
    // needs no scrolling, content of 100.02 does.
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01F;
}

bool ScrollRect::get_needsVerticalScroll()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01F;
}

// Stricter than the base test. Handlers that pass it go on to dereference m_Content without
// another check.
bool ScrollRect::IsActiveElement()
{
    return EventSystems::UIElementBehaviour::IsActiveElement() && ViewAlive(m_Content);
}

// Layout requests.

void ScrollRect::MarkLayoutDirty()
{
    if (IsActiveElement())
        LayoutRootRebuilder::MarkLayoutForRebuild(get_ownRect());
}

void ScrollRect::MarkLayoutDirtyAndRecache()
{
    if (!IsActiveElement())
        return;
    // Queuing this object brings Rebuild back to its BeforeLayout stage, where the cached bar
    // rectangles, sizes and expand flags are refreshed. MarkLayoutDirty leaves that cache as it
    // is.
    CanvasRebuildScheduler::QueueLayoutRebuild(this);
    LayoutRootRebuilder::MarkLayoutForRebuild(get_ownRect());
}

// Before the first finished rebuild after enabling, rectangles may not hold their laid-out sizes,
// so canvases are updated on the spot. The second test avoids starting that update from inside a
// layout rebuild.
void ScrollRect::ForceLayoutIfNeeded()
{
    if (!m_LayoutRebuilt && !CanvasRebuildScheduler::IsRebuildingLayout())
        Canvas::UpdateCanvasesNow();
}

// Bounds and positions.

void ScrollRect::SetContentPosition(Vector2 position)
{
    // The axis locks are applied here, so callers may pass a position that moves on both axes.
    // With horizontal scrolling off, a request for (30, 40) from (5, 0) becomes (5, 40).
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_ScrollHorizontally)
        position.x = current.x;
    if (!m_ScrollVertically)
        position.y = current.y;
    if (position != current)
    {
        m_Content->set_anchoredPosition(position);
        // The content box is stale as soon as the content moves, so it is measured again before
        // the caller continues.
        RecomputeBounds();
    }
}

// Stores the content box as measured, without the padding that RecomputeBounds adds. The layout
// passes use this form directly.
void ScrollRect::RecomputeBothBounds()
{
    const Rect view = get_viewRect()->get_rect();
    m_ViewBounds = ScrollBox(Vector3{view.get_center().x, view.get_center().y, 0.0F},
                             Vector3{view.get_width(), view.get_height(), 0.0F});
    m_ContentBounds = ContentBoundsInView();
}

// Widens content smaller than the view to the view's size, so that content which fits is not
// treated as leaving a gap. The pivot decides which side the padding goes to.
void ScrollRect::RecomputeBounds()
{
    RecomputeBothBounds();
    if (!ViewAlive(m_Content))
        return;
    Vector3 size = m_ContentBounds.get_size();
    Vector3 centre = m_ContentBounds.get_center();
    const Vector3 excess = m_ViewBounds.get_size() - size;
    const Vector2 pivot = m_Content->get_pivot();
    if (excess.x > 0.0F)
    {
        // Take a view at -50..50 and content at -50..10 with pivot 0. The excess is 40, the centre
        // moves from -20 to 0, and the box becomes -50..50. Without this, OffsetToStayInside would
        // see a gap on the right and push the content by 40.
        centre.x -= excess.x * (pivot.x - 0.5F);
        size.x = m_ViewBounds.get_size().x;
    }
    if (excess.y > 0.0F)
    {
        centre.y -= excess.y * (pivot.y - 0.5F);
        size.y = m_ViewBounds.get_size().y;
    }
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(centre);
}

Bounds ScrollRect::ContentBoundsInView()
{
    // Missing content yields a zero box rather than an error, so the view box can still be
    // refreshed without content.
    if (!ViewAlive(m_Content))
        return Bounds{};
    Vector3 lo{kScrollBoundsInfinity, kScrollBoundsInfinity, kScrollBoundsInfinity};
    Vector3 hi{-kScrollBoundsInfinity, -kScrollBoundsInfinity, -kScrollBoundsInfinity};
    m_Content->GetWorldCorners(m_Corners);
    // Corners arrive in world space and are converted into the view's space. Rotated or scaled
    // content therefore gets the upright box that encloses it, directly comparable with
    // m_ViewBounds.
    const Matrix4x4 toView = get_viewRect()->get_worldToLocalMatrix();
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const Vector3 corner = toView.MultiplyPoint3x4(m_Corners.GetAt(i));
        lo = Vector3{std::fmin(corner.x, lo.x), std::fmin(corner.y, lo.y), std::fmin(corner.z, lo.z)};
        hi = Vector3{std::fmax(corner.x, hi.x), std::fmax(corner.y, hi.y), std::fmax(corner.z, hi.z)};
    }
    // Starts as a point at the lowest corner and grows to include the highest, which gives exactly
    // the box between the two.
    Bounds box = ScrollBox(lo, Vector3{0.0F, 0.0F, 0.0F});
    box.Encapsulate(hi);
    return box;
}

// Returns the correction to add to a proposed move so that no gap opens between content and view
// edge. The delta is a move not yet reflected in the bounds; zero asks about the present position.
// With content at -150..150, a view at -50..50 and a delta of 120, the left edge would land at
// -30, so the correction is -20. An axis that does not scroll gets no correction.
Vector2 ScrollRect::OffsetToStayInside(Vector2 delta)
{
    Vector2 offset{0.0F, 0.0F};
    if (m_Movement == ScrollMovement::Free)
        return offset;
    Vector2 min = m_ContentBounds.get_min();
    Vector2 max = m_ContentBounds.get_max();
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_ScrollHorizontally)
    {
        min.x += delta.x;
        max.x += delta.x;
        // Both edges could fall inside the view only if the content were smaller than it, which
        // the padding in RecomputeBounds rules out. The order of the two tests therefore does not
        // decide the result.
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_ScrollVertically)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Turns an overshoot into a smaller one that nears the view size without reaching it, keeping its
// sign. For a view of 100, an overshoot of 100 gives about 35.5 and one of 1000 about 84.6.
float ScrollRect::RubberDistance(float overshoot, float viewSize)
{
    const float sign = overshoot >= 0.0F ? 1.0F : -1.0F;
    return (1.0F - 1.0F / (std::fabs(overshoot) * 0.55F / viewSize + 1.0F)) * viewSize * sign;
}

// Pointer and wheel.

void ScrollRect::OnPrepareDrag(PointerEventInfo* info)
{
    if (info->get_button() != PointerButton::Left)
        return;
    // Content still coasting stops here, before a drag has begun.
    m_Velocity = Vector2{0.0F, 0.0F};
}

void ScrollRect::OnDragBegin(PointerEventInfo* info)
{
    if (info->get_button() != PointerButton::Left || !IsActiveElement())
        return;
    // Start points of pointer and content are stored once, and OnDrag measures the whole drag from
    // them. Summing per-event steps instead would build the rubber-band reduction into later
    // positions.
    RecomputeBounds();
    m_PointerStart = Vector2{0.0F, 0.0F};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), info->get_position(),
                                                             info->get_pressCamera(), m_PointerStart);
    m_ContentStart = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnDrag(PointerEventInfo* info)
{
    if (info->get_button() != PointerButton::Left || !IsActiveElement())
        return;
    Vector2 local{};
    // If the pointer cannot be mapped onto the view's plane, the event is dropped and the content
    // stays where it was.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), info->get_position(),
                                                                  info->get_pressCamera(), local))
        return;
    RecomputeBounds();
    Vector2 position = m_ContentStart + (local - m_PointerStart);
    // The bounds describe the content where it is now, so the delta must be taken from the current
    // position and not from the start of the drag.
    const Vector2 offset = OffsetToStayInside(position - m_Content->get_anchoredPosition());
    position = position + offset;
    // The position has just been pulled fully back to the edge, and elastic mode gives part of the
    // overshoot back. If the drag went 100 too far right in a view of 100, the offset is -100 and
    // subtracting about -35.5 leaves the content 35.5 past the edge.
    if (m_Movement == ScrollMovement::Elastic)
    {
        // Skipping a zero offset also keeps 0 / 0 out of RubberDistance when the view has no size.
        if (offset.x != 0.0F)
            position.x -= RubberDistance(offset.x, m_ViewBounds.get_size().x);
        if (offset.y != 0.0F)
            position.y -= RubberDistance(offset.y, m_ViewBounds.get_size().y);
    }
    SetContentPosition(position);
}

void ScrollRect::OnDragEnd(PointerEventInfo* info)
{
    if (info->get_button() != PointerButton::Left)
        return;
    // Unlike the other drag steps, the end is accepted even when the element is inactive or has
    // lost its content, so the flag does not stay set. LateUpdate applies spring and momentum only
    // once it is clear.
    m_Dragging = false;
}

void ScrollRect::OnScroll(PointerEventInfo* info)
{
    if (!IsActiveElement())
        return;
    ForceLayoutIfNeeded();
    RecomputeBounds();
    Vector2 delta = info->get_scrollDelta();
    // A positive vertical wheel step lowers the content's anchored y, so the sign is turned here.
    delta.y = -delta.y;
    // With one scrolling axis, the larger wheel component drives it whichever way it points. After
    // the sign change, (3, -1) on a vertical-only view becomes (0, 3).
    if (m_ScrollVertically && !m_ScrollHorizontally)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0F;
    }
    if (m_ScrollHorizontally && !m_ScrollVertically)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0F;
    }
    const Vector2 current = m_Content->get_anchoredPosition();
    Vector2 position = current + delta * m_WheelScale;
    // Clamped mode stops at the edge immediately. Elastic mode lets the wheel overshoot, and
    // LateUpdate springs the content back.
    if (m_Movement == ScrollMovement::Clamped)
        position = position + OffsetToStayInside(position - current);
    SetContentPosition(position);
    RecomputeBounds();
}

// The frame's motion.

void ScrollRect::LateUpdate()
{
    if (!ViewAlive(m_Content))
        return;
    ForceLayoutIfNeeded();
    // Visibility is judged from the bounds stored by the last measurement, as they are recomputed
    // only on the next step.
    RefreshBarVisibility();
    RecomputeBounds();
    const float dt = EventSystems::UIEngineCalls::UnscaledDeltaTime();
    // A zero delta asks how far the content is outside its limits right now. The answer starts the
    // spring and also shortens the bar handles in RefreshBars.
    Vector2 offset = OffsetToStayInside(Vector2{0.0F, 0.0F});
    const Vector2 zero{0.0F, 0.0F};
    // While a drag lasts, OnDrag alone decides the position. Spring and momentum wait for the
    // release.
    if (!m_Dragging && (offset != zero || m_Velocity != zero))
    {
        const Vector2 current = m_Content->get_anchoredPosition();
        Vector2 position = current;
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            // The spring takes precedence over momentum on each axis separately, so content can
            // spring back in x while it still coasts in y. The velocity enters SmoothDamp and
            // comes back updated, so the release speed carries into the spring.
            if (m_Movement == ScrollMovement::Elastic && OnAxis(offset, axis) != 0.0F)
            {
                float speed = OnAxis(m_Velocity, axis);
                SetOnAxis(position, axis,
                          Mathf::SmoothDamp(OnAxis(current, axis), OnAxis(current, axis) + OnAxis(offset, axis), speed,
                                            m_ElasticTime, std::numeric_limits<float>::infinity(), dt));
                SetOnAxis(m_Velocity, axis, speed);
            }
            else if (m_KeepMomentum)
            {
                // Raising to the frame time makes the slowdown independent of frame rate: two
                // frames of 0.25 s keep the same share as one of 0.5 s, about 37 percent at a
                // retention of 0.135.
                float speed = OnAxis(m_Velocity, axis) * std::pow(m_MomentumRetention, dt);
                // Exponential decay would never reach zero, so a speed below one unit per second
                // counts as rest.
                if (std::fabs(speed) < 1.0F)
                    speed = 0.0F;
                SetOnAxis(m_Velocity, axis, speed);
                SetOnAxis(position, axis, OnAxis(position, axis) + speed * dt);
            }
            else
                SetOnAxis(m_Velocity, axis, 0.0F);
        }
        if (m_Velocity != zero)
        {
            // Momentum may carry the content past the edge within this frame, so the new position
            // is corrected before it is applied.
            if (m_Movement == ScrollMovement::Clamped)
            {
                offset = OffsetToStayInside(position - current);
                position = position + offset;
            }
            SetContentPosition(position);
        }
    }
    if (m_Dragging && m_KeepMomentum)
    {
        // Speed is measured from the distance actually moved since the remembered frame, so this
        // must run before RememberPrevious. It is what the content coasts with after release.
        const Vector2 measured = (m_Content->get_anchoredPosition() - m_PreviousPosition) / dt;
        // Blending smooths uneven pointer movement. At a frame time of 0.02 s the weight is 0.2,
        // so from rest a measured 500 gives a velocity of 100; from 0.1 s upward the measured
        // value is taken whole.
        const float t = Mathf::Clamp01(dt * 10.0F);
        m_Velocity = m_Velocity + (measured - m_Velocity) * t;
    }
    // A change in either size counts as well as movement, since it alters the normalized position
    // too. The state is remembered last, so an unchanged next frame raises no event.
    if (m_ViewBounds != m_PreviousViewBounds || m_ContentBounds != m_PreviousContentBounds ||
        m_Content->get_anchoredPosition() != m_PreviousPosition)
    {
        RefreshBars(offset);
        m_PositionChanged->Invoke(get_normalizedPosition());
        RememberPrevious();
    }
}

// The inverse of the normalized getters. With a view at -50..50, content 300 wide and a value of
// 0.25, the hidden length is 200 and the content's left edge must be at -100. If it is at -50 now,
// the local position shifts by -50. The value is not clamped.
void ScrollRect::SetNormalized(float value, std::int32_t axis)
{
    ForceLayoutIfNeeded();
    RecomputeBounds();
    if (!ViewAlive(m_Content))
        return;
    const float hidden = OnAxis(m_ContentBounds.get_size(), axis) - OnAxis(m_ViewBounds.get_size(), axis);
    const float target = OnAxis(m_ViewBounds.get_min(), axis) - value * hidden;
    Vector3 local = m_Content->get_localPosition();
    const float newLocal = OnAxis(local, axis) + target - OnAxis(m_ContentBounds.get_min(), axis);
    // Differences of up to 0.01 are ignored, which leaves both the position and any running
    // momentum alone.
    if (std::fabs(OnAxis(local, axis) - newLocal) > 0.01F)
    {
        SetOnAxis(local, axis, newLocal);
        m_Content->set_localPosition(local);
        // Leftover momentum would carry the content away from the position just set. The other
        // axis keeps its own.
        SetOnAxis(m_Velocity, axis, 0.0F);
        RecomputeBounds();
    }
}

// Scrollbars.

void ScrollRect::RefreshBars(Vector2 offset)
{
    if (ViewAlive(m_HorizontalBar))
    {
        const float contentSize = m_ContentBounds.get_size().x;
        // The handle covers the visible share of the content and shrinks while the content is past
        // an edge: a view of 100 over 400 gives 0.25, and an overshoot of 20 gives 0.2. Content of
        // zero size gives a full handle instead of a division by zero.
        m_HorizontalBar->set_size(contentSize > 0.0F
                                      ? Mathf::Clamp01((m_ViewBounds.get_size().x - std::fabs(offset.x)) / contentSize)
                                      : 1.0F);
        m_HorizontalBar->SetValue(get_horizontalNormalized(), true);
    }
    if (ViewAlive(m_VerticalBar))
    {
        const float contentSize = m_ContentBounds.get_size().y;
        m_VerticalBar->set_size(contentSize > 0.0F
                                    ? Mathf::Clamp01((m_ViewBounds.get_size().y - std::fabs(offset.y)) / contentSize)
                                    : 1.0F);
        m_VerticalBar->SetValue(get_verticalNormalized(), true);
    }
}

void ScrollRect::RefreshBarVisibility()
{
    // Bars set to AlwaysShown are left as they are, even if something else has switched them off.
    // For the others, SetActive is called only when the state really changes.
    if (ViewAlive(m_VerticalBar) && m_VerticalBarVisibility != ScrollbarVisibility::AlwaysShown)
    {
        GameObject* bar = m_VerticalBar->get_gameObject();
        const bool needed = get_needsVerticalScroll();
        if (bar->get_activeSelf() != needed)
            bar->SetActive(needed);
    }
    if (ViewAlive(m_HorizontalBar) && m_HorizontalBarVisibility != ScrollbarVisibility::AlwaysShown)
    {
        GameObject* bar = m_HorizontalBar->get_gameObject();
        const bool needed = get_needsHorizontalScroll();
        if (bar->get_activeSelf() != needed)
            bar->SetActive(needed);
    }
}

// Keeps the values LateUpdate compares against and measures drag speed from. Calling it earlier in
// the frame would hide that frame's change.
void ScrollRect::RememberPrevious()
{
    m_PreviousPosition = ViewAlive(m_Content) ? m_Content->get_anchoredPosition() : Vector2{0.0F, 0.0F};
    m_PreviousViewBounds = m_ViewBounds;
    m_PreviousContentBounds = m_ContentBounds;
}

// Layout of the view and the bars.

void ScrollRect::RecacheLayoutData()
{
    m_HorizontalBarRect = ViewAlive(m_HorizontalBar) ? RectLayout::AsRect(m_HorizontalBar->get_transform()) : nullptr;
    m_VerticalBarRect = ViewAlive(m_VerticalBar) ? RectLayout::AsRect(m_VerticalBar->get_transform()) : nullptr;
    Transform* own = get_transform();
    // Without a separate viewport the view is this object's own rectangle, which is not its own
    // child. Expansion is then off, and ApplyLayoutHorizontal does not resize this object itself.
    const bool viewIsChild = SameViewTransform(get_viewRect()->get_parent(), own);
    const bool horizontalIsChild =
        m_HorizontalBarRect == nullptr || SameViewTransform(m_HorizontalBarRect->get_parent(), own);
    const bool verticalIsChild =
        m_VerticalBarRect == nullptr || SameViewTransform(m_VerticalBarRect->get_parent(), own);
    // The layout passes position view and bars by anchors relative to their parent, so the sums
    // hold only when all of them share this object as parent. A missing bar does not stand in the
    // way.
    const bool all = viewIsChild && horizontalIsChild && verticalIsChild;
    m_ExpandForHorizontalBar =
        all && m_HorizontalBarRect != nullptr && m_HorizontalBarVisibility == ScrollbarVisibility::AutoHideAndExpand;
    m_ExpandForVerticalBar =
        all && m_VerticalBarRect != nullptr && m_VerticalBarVisibility == ScrollbarVisibility::AutoHideAndExpand;
    m_HorizontalBarHeight = m_HorizontalBarRect != nullptr ? m_HorizontalBarRect->get_rect().get_height() : 0.0F;
    m_VerticalBarWidth = m_VerticalBarRect != nullptr ? m_VerticalBarRect->get_rect().get_width() : 0.0F;
}

void ScrollRect::ApplyLayoutHorizontal()
{
    RectTransform* view = get_viewRect();
    if (m_ExpandForHorizontalBar || m_ExpandForVerticalBar)
    {
        // Begins as if no bar were needed: the view fills its parent, and the content is laid out
        // and measured at that size. The steps below then take space away, so a bar that is no
        // longer needed gives its space back.
        view->set_anchorMin(Vector2{0.0F, 0.0F});
        view->set_anchorMax(Vector2{1.0F, 1.0F});
        view->set_sizeDelta(Vector2{0.0F, 0.0F});
        view->set_anchoredPosition(Vector2{0.0F, 0.0F});
        if (ViewAlive(m_Content))
            LayoutRootRebuilder::RebuildNow(m_Content);
        RecomputeBothBounds();
    }
    if (m_ExpandForVerticalBar && get_needsVerticalScroll())
    {
        // With stretched anchors the size delta is the difference from the parent, so a bar 20
        // wide with spacing 5 makes the view 25 narrower. The content is rebuilt because a
        // narrower view can change its size.
        view->set_sizeDelta(Vector2{-(m_VerticalBarWidth + m_VerticalBarSpacing), view->get_sizeDelta().y});
        if (ViewAlive(m_Content))
            LayoutRootRebuilder::RebuildNow(m_Content);
        RecomputeBothBounds();
    }
    // Comes after the width has been reduced, because the narrower view may be what makes
    // horizontal scrolling necessary.
    if (m_ExpandForHorizontalBar && get_needsHorizontalScroll())
    {
        view->set_sizeDelta(Vector2{view->get_sizeDelta().x, -(m_HorizontalBarHeight + m_HorizontalBarSpacing)});
        RecomputeBothBounds();
    }
    // The horizontal bar's height can create a need for the vertical one. Content of 250 by 190
    // fits the height of a 200 by 200 view, but not once a bar of 20 leaves 180. A zero x delta
    // shows that the width has not been reserved yet.
    if (m_ExpandForVerticalBar && get_needsVerticalScroll() && view->get_sizeDelta().x == 0.0F &&
        view->get_sizeDelta().y < 0.0F)
        view->set_sizeDelta(Vector2{-(m_VerticalBarWidth + m_VerticalBarSpacing), view->get_sizeDelta().y});
}

void ScrollRect::ApplyLayoutVertical()
{
    LayoutBars();
    RecomputeBothBounds();
}

void ScrollRect::LayoutBars()
{
    // The flags are crossed on purpose: room for the vertical bar shortens the horizontal one, so
    // they do not overlap in the corner. Only the values along the bar's length change; its
    // thickness and its placement across are kept.
    if (m_ExpandForVerticalBar && ViewAlive(m_HorizontalBar) && m_HorizontalBarRect != nullptr)
    {
        RectTransform* bar = m_HorizontalBarRect;
        bar->set_anchorMin(Vector2{0.0F, bar->get_anchorMin().y});
        bar->set_anchorMax(Vector2{1.0F, bar->get_anchorMax().y});
        bar->set_anchoredPosition(Vector2{0.0F, bar->get_anchoredPosition().y});
        // When the other bar is not needed, this one runs the full length again.
        const float width = get_needsVerticalScroll() ? -(m_VerticalBarWidth + m_VerticalBarSpacing) : 0.0F;
        bar->set_sizeDelta(Vector2{width, bar->get_sizeDelta().y});
    }
    if (m_ExpandForHorizontalBar && ViewAlive(m_VerticalBar) && m_VerticalBarRect != nullptr)
    {
        RectTransform* bar = m_VerticalBarRect;
        bar->set_anchorMin(Vector2{bar->get_anchorMin().x, 0.0F});
        bar->set_anchorMax(Vector2{bar->get_anchorMax().x, 1.0F});
        bar->set_anchoredPosition(Vector2{bar->get_anchoredPosition().x, 0.0F});
        const float height = get_needsHorizontalScroll() ? -(m_HorizontalBarHeight + m_HorizontalBarSpacing) : 0.0F;
        bar->set_sizeDelta(Vector2{bar->get_sizeDelta().x, height});
    }
}

// Rebuild stages and the behaviour's messages.

void ScrollRect::Rebuild(CanvasRebuildStage stage)
{
    // Must happen before the layout passes, which read the cached rectangles, sizes and flags
    // without checking that they are current.
    if (stage == CanvasRebuildStage::BeforeLayout)
        RecacheLayoutData();
    else if (stage == CanvasRebuildStage::AfterLayout)
    {
        // Once sizes are final, the bars are refreshed and the state remembered, so the layout
        // change by itself does not make the next LateUpdate report movement. Setting the flag
        // ends the forced updates in ForceLayoutIfNeeded.
        RecomputeBounds();
        RefreshBars(Vector2{0.0F, 0.0F});
        RememberPrevious();
        m_LayoutRebuilt = true;
    }
}

void ScrollRect::OnEnable()
{
    EventSystems::UIElementBehaviour::OnEnable();
    ListenToBars();
    // Queued without testing for content, so the cached bar data is filled in even if content is
    // assigned later.
    CanvasRebuildScheduler::QueueLayoutRebuild(this);
}

void ScrollRect::OnDisable()
{
    CanvasRebuildScheduler::DequeueTarget(this);
    StopListeningToBars();
    // After the next enable, the first scroll or frame update forces a layout again unless a
    // rebuild has finished by then.
    m_LayoutRebuilt = false;
    m_Velocity = Vector2{0.0F, 0.0F};
    // Requested directly, without the active test in MarkLayoutDirty, so surrounding layout is
    // told whatever state the element is in. The base class is called last, after this object's
    // own teardown.
    LayoutRootRebuilder::MarkLayoutForRebuild(get_ownRect());
    EventSystems::UIElementBehaviour::OnDisable();
}
} // namespace UI
} // namespace OrvexEngine

// Keeps image and namespace the same for the enums, the event and the component registered below.
#define ORVEX_UI_SCROLL_RECT_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_SCROLL_RECT_CLASS(OrvexEngine::UI::ScrollMovement, void, "ScrollMovement")
{
    c.Value("Free", OrvexEngine::UI::ScrollMovement::Free);
    c.Value("Elastic", OrvexEngine::UI::ScrollMovement::Elastic);
    c.Value("Clamped", OrvexEngine::UI::ScrollMovement::Clamped);
}

ORVEX_UI_SCROLL_RECT_CLASS(OrvexEngine::UI::ScrollbarVisibility, void, "ScrollbarVisibility")
{
    c.Value("AlwaysShown", OrvexEngine::UI::ScrollbarVisibility::AlwaysShown);
    c.Value("AutoHide", OrvexEngine::UI::ScrollbarVisibility::AutoHide);
    c.Value("AutoHideAndExpand", OrvexEngine::UI::ScrollbarVisibility::AutoHideAndExpand);
}

ORVEX_UI_SCROLL_RECT_CLASS(OrvexEngine::UI::ScrollRectEvent,
                           OrvexEngine::Events::PersistentEventT<OrvexEngine::Vector2>, "ScrollRectEvent")
{
    // The component holds this event in a field tagged for serialization, so the type itself is
    // marked serializable.
    c.Flags(Kestro::kClassSerializable);
}

ORVEX_UI_SCROLL_RECT_CLASS(OrvexEngine::UI::ScrollRect, OrvexEngine::EventSystems::UIElementBehaviour, "ScrollRect")
{
    // Static because its address is handed to the attribute, and a local would be gone when this
    // block ends.
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Scroll Rect", 37};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::ScrollRect;
    using namespace OrvexEngine::EventSystems;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    // Attached to the settings from m_Content to m_PositionChanged. A new setting that should be
    // stored needs it as well.
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    c.Implements<IPrepareDragReceiver>();
    c.Implements<IDragBeginReceiver>();
    c.Implements<IDragReceiver>();
    c.Implements<IDragEndReceiver>();
    c.Implements<IScrollReceiver>();
    c.Implements<OrvexEngine::UI::ILayoutSizeSource>();
    c.Implements<OrvexEngine::UI::ILayoutDriver>();
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, ScrollRect>(c);
    c.Field("m_Content", &ScrollRect::m_Content, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_ScrollHorizontally", &ScrollRect::m_ScrollHorizontally, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_ScrollVertically", &ScrollRect::m_ScrollVertically, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Movement", &ScrollRect::m_Movement, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_ElasticTime", &ScrollRect::m_ElasticTime, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_KeepMomentum", &ScrollRect::m_KeepMomentum, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_MomentumRetention", &ScrollRect::m_MomentumRetention, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_WheelScale", &ScrollRect::m_WheelScale, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Viewport", &ScrollRect::m_Viewport, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_HorizontalBar", &ScrollRect::m_HorizontalBar, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_VerticalBar", &ScrollRect::m_VerticalBar, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_HorizontalBarVisibility", &ScrollRect::m_HorizontalBarVisibility, Kestro::kFieldPrivate)
        .AddAttribute(serialized);
    c.Field("m_VerticalBarVisibility", &ScrollRect::m_VerticalBarVisibility, Kestro::kFieldPrivate)
        .AddAttribute(serialized);
    c.Field("m_HorizontalBarSpacing", &ScrollRect::m_HorizontalBarSpacing, Kestro::kFieldPrivate)
        .AddAttribute(serialized);
    c.Field("m_VerticalBarSpacing", &ScrollRect::m_VerticalBarSpacing, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_PositionChanged", &ScrollRect::m_PositionChanged, Kestro::kFieldPrivate).AddAttribute(serialized);
    // From here on the fields hold runtime state and cached data and carry no serialization
    // attribute, since they are filled in again by input, layout and measurement.
    c.Field("m_PointerStart", &ScrollRect::m_PointerStart, Kestro::kFieldPrivate);
    c.Field("m_ContentStart", &ScrollRect::m_ContentStart, Kestro::kFieldPrivate);
    c.Field("m_ViewCache", &ScrollRect::m_ViewCache, Kestro::kFieldPrivate);
    c.Field("m_ContentBounds", &ScrollRect::m_ContentBounds, Kestro::kFieldPrivate);
    c.Field("m_ViewBounds", &ScrollRect::m_ViewBounds, Kestro::kFieldPrivate);
    c.Field("m_Velocity", &ScrollRect::m_Velocity, Kestro::kFieldPrivate);
    c.Field("m_Dragging", &ScrollRect::m_Dragging, Kestro::kFieldPrivate);
    c.Field("m_PreviousPosition", &ScrollRect::m_PreviousPosition, Kestro::kFieldPrivate);
    c.Field("m_PreviousContentBounds", &ScrollRect::m_PreviousContentBounds, Kestro::kFieldPrivate);
    c.Field("m_PreviousViewBounds", &ScrollRect::m_PreviousViewBounds, Kestro::kFieldPrivate);
    c.Field("m_LayoutRebuilt", &ScrollRect::m_LayoutRebuilt, Kestro::kFieldPrivate);
    c.Field("m_ExpandForHorizontalBar", &ScrollRect::m_ExpandForHorizontalBar, Kestro::kFieldPrivate);
    c.Field("m_ExpandForVerticalBar", &ScrollRect::m_ExpandForVerticalBar, Kestro::kFieldPrivate);
    c.Field("m_HorizontalBarHeight", &ScrollRect::m_HorizontalBarHeight, Kestro::kFieldPrivate);
    c.Field("m_VerticalBarWidth", &ScrollRect::m_VerticalBarWidth, Kestro::kFieldPrivate);
    c.Field("m_OwnRect", &ScrollRect::m_OwnRect, Kestro::kFieldPrivate);
    c.Field("m_HorizontalBarRect", &ScrollRect::m_HorizontalBarRect, Kestro::kFieldPrivate);
    c.Field("m_VerticalBarRect", &ScrollRect::m_VerticalBarRect, Kestro::kFieldPrivate);
    c.Field("m_Corners", &ScrollRect::m_Corners, Kestro::kFieldPrivate);
    c.Field("m_HorizontalListenedBar", &ScrollRect::m_HorizontalListenedBar, Kestro::kFieldPrivate);
    c.Field("m_VerticalListenedBar", &ScrollRect::m_VerticalListenedBar, Kestro::kFieldPrivate);
    c.Constructor<&ScrollRect::Ctor>();
    c.Method<&ScrollRect::get_content>("get_content");
    c.Method<&ScrollRect::set_content>("set_content");
    c.Method<&ScrollRect::get_movement>("get_movement");
    c.Method<&ScrollRect::set_movement>("set_movement");
    c.Method<&ScrollRect::get_viewport>("get_viewport");
    c.Method<&ScrollRect::set_viewport>("set_viewport");
    c.Method<&ScrollRect::get_horizontalBar>("get_horizontalBar");
    c.Method<&ScrollRect::set_horizontalBar>("set_horizontalBar");
    c.Method<&ScrollRect::get_verticalBar>("get_verticalBar");
    c.Method<&ScrollRect::set_verticalBar>("set_verticalBar");
    c.Method<&ScrollRect::get_positionChanged>("get_positionChanged");
    c.Method<&ScrollRect::set_positionChanged>("set_positionChanged");
    c.Method<&ScrollRect::get_velocity>("get_velocity");
    c.Method<&ScrollRect::set_velocity>("set_velocity");
    c.Method<&ScrollRect::get_normalizedPosition>("get_normalizedPosition");
    c.Method<&ScrollRect::set_normalizedPosition>("set_normalizedPosition");
    c.Method<&ScrollRect::get_horizontalNormalized>("get_horizontalNormalized");
    c.Method<&ScrollRect::set_horizontalNormalized>("set_horizontalNormalized");
    c.Method<&ScrollRect::get_verticalNormalized>("get_verticalNormalized");
    c.Method<&ScrollRect::set_verticalNormalized>("set_verticalNormalized");
    c.Method<&ScrollRect::StopMomentum>("StopMomentum");
    // Registered with family access rather than public, as LateUpdate is, while staying virtual
    // for derived types.
    c.Method<&ScrollRect::SetContentPosition>("SetContentPosition", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&ScrollRect::OnPrepareDrag>("OnPrepareDrag", kVirtual);
    c.Method<&ScrollRect::OnDragBegin>("OnDragBegin", kVirtual);
    c.Method<&ScrollRect::OnDrag>("OnDrag", kVirtual);
    c.Method<&ScrollRect::OnDragEnd>("OnDragEnd", kVirtual);
    c.Method<&ScrollRect::OnScroll>("OnScroll", kVirtual);
    c.Method<&ScrollRect::LateUpdate>("LateUpdate", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&ScrollRect::ComputeSizesHorizontal>("ComputeSizesHorizontal", kVirtual);
    c.Method<&ScrollRect::ComputeSizesVertical>("ComputeSizesVertical", kVirtual);
    c.Method<&ScrollRect::ApplyLayoutHorizontal>("ApplyLayoutHorizontal", kVirtual);
    c.Method<&ScrollRect::ApplyLayoutVertical>("ApplyLayoutVertical", kVirtual);
    c.Method<&ScrollRect::get_minWidth>("get_minWidth", kVirtual);
    c.Method<&ScrollRect::get_preferredWidth>("get_preferredWidth", kVirtual);
    c.Method<&ScrollRect::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    c.Method<&ScrollRect::get_minHeight>("get_minHeight", kVirtual);
    c.Method<&ScrollRect::get_preferredHeight>("get_preferredHeight", kVirtual);
    c.Method<&ScrollRect::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    c.Method<&ScrollRect::get_sizePriority>("get_sizePriority", kVirtual);
}

#pragma once
// ScrollRect: moves a content rect inside a viewport. The pointer drags the content, the wheel
// scrolls it, two optional scrollbars move it, and code sets a normalized position. At the edges
// the content goes free, springs back (elastic) or stops (clamped); after a drag it keeps a
// decaying velocity. All motion runs once a frame in LateUpdate on unscaled time, and the position
// event is raised only there, when the position or the bounds changed.
//   ScrollRect* view = gameObject->AddComponent<ScrollRect>();
//   view->set_content(listRect);
//   view->set_verticalBar(bar);
//   view->set_normalizedPosition(Vector2{0, 1});          // the top of the list

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/Controls/Scrollbar.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
enum class ScrollMovement : std::int32_t
{
    Free = 0,
    Elastic = 1,
    Clamped = 2,
};

enum class ScrollbarVisibility : std::int32_t
{
    AlwaysShown = 0,
    AutoHide = 1,
    AutoHideAndExpand = 2,
};

struct ScrollRectEvent : Events::PersistentEventT<Vector2>
{
    typedef Kestro::DelegateRef<void(Vector2)> Listener;
    static ScrollRectEvent* New();
};

struct ScrollRect : EventSystems::UIElementBehaviour, ICanvasRebuildTarget::Calls
{
    // Serialized.
    RectTransform* m_Content;
    bool m_ScrollHorizontally;
    bool m_ScrollVertically;
    ScrollMovement m_Movement;
    float m_ElasticTime;
    bool m_KeepMomentum;
    float m_MomentumRetention;
    float m_WheelScale;
    RectTransform* m_Viewport;
    Scrollbar* m_HorizontalBar;
    Scrollbar* m_VerticalBar;
    ScrollbarVisibility m_HorizontalBarVisibility;
    ScrollbarVisibility m_VerticalBarVisibility;
    float m_HorizontalBarSpacing;
    float m_VerticalBarSpacing;
    ScrollRectEvent* m_PositionChanged;

    // Run-time.
    Vector2 m_PointerStart;
    Vector2 m_ContentStart;
    RectTransform* m_ViewCache;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity;
    bool m_Dragging;
    Vector2 m_PreviousPosition;
    Bounds m_PreviousContentBounds;
    Bounds m_PreviousViewBounds;
    bool m_LayoutRebuilt;
    bool m_ExpandForHorizontalBar;
    bool m_ExpandForVerticalBar;
    float m_HorizontalBarHeight;
    float m_VerticalBarWidth;
    RectTransform* m_OwnRect;
    RectTransform* m_HorizontalBarRect;
    RectTransform* m_VerticalBarRect;
    Kestro::ArrayRef<Vector3> m_Corners;
    // The bars whose event holds this view's listener: a listener is added at most once per bar.
    Scrollbar* m_HorizontalListenedBar;
    Scrollbar* m_VerticalListenedBar;

    void Ctor();

    RectTransform* get_content() { return m_Content; }
    void set_content(RectTransform* value) { m_Content = value; }
    bool get_scrollHorizontally() { return m_ScrollHorizontally; }
    void set_scrollHorizontally(bool value) { m_ScrollHorizontally = value; }
    bool get_scrollVertically() { return m_ScrollVertically; }
    void set_scrollVertically(bool value) { m_ScrollVertically = value; }
    ScrollMovement get_movement() { return m_Movement; }
    void set_movement(ScrollMovement value) { m_Movement = value; }
    float get_elasticTime() { return m_ElasticTime; }
    void set_elasticTime(float value) { m_ElasticTime = value; }
    bool get_keepMomentum() { return m_KeepMomentum; }
    void set_keepMomentum(bool value) { m_KeepMomentum = value; }
    float get_momentumRetention() { return m_MomentumRetention; }
    void set_momentumRetention(float value) { m_MomentumRetention = value; }
    float get_wheelScale() { return m_WheelScale; }
    void set_wheelScale(float value) { m_WheelScale = value; }
    RectTransform* get_viewport() { return m_Viewport; }
    void set_viewport(RectTransform* value);
    Scrollbar* get_horizontalBar() { return m_HorizontalBar; }
    void set_horizontalBar(Scrollbar* value);
    Scrollbar* get_verticalBar() { return m_VerticalBar; }
    void set_verticalBar(Scrollbar* value);
    ScrollbarVisibility get_horizontalBarVisibility() { return m_HorizontalBarVisibility; }
    void set_horizontalBarVisibility(ScrollbarVisibility value);
    ScrollbarVisibility get_verticalBarVisibility() { return m_VerticalBarVisibility; }
    void set_verticalBarVisibility(ScrollbarVisibility value);
    float get_horizontalBarSpacing() { return m_HorizontalBarSpacing; }
    void set_horizontalBarSpacing(float value);
    float get_verticalBarSpacing() { return m_VerticalBarSpacing; }
    void set_verticalBarSpacing(float value);
    ScrollRectEvent* get_positionChanged() { return m_PositionChanged; }
    void set_positionChanged(ScrollRectEvent* value) { m_PositionChanged = value; }
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }
    bool get_dragging() { return m_Dragging; }
    Bounds get_contentBounds() { return m_ContentBounds; }
    Bounds get_viewBounds() { return m_ViewBounds; }

    // The viewport, or this object's own rect, fixed at first use.
    RectTransform* get_viewRect();
    RectTransform* get_ownRect();
    float get_horizontalNormalized();
    void set_horizontalNormalized(float value) { SetNormalized(value, 0); }
    float get_verticalNormalized();
    void set_verticalNormalized(float value) { SetNormalized(value, 1); }
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    bool get_needsHorizontalScroll();
    bool get_needsVerticalScroll();

    void StopMomentum() { m_Velocity = Vector2{0.0F, 0.0F}; }
    void MarkLayoutDirty();
    void MarkLayoutDirtyAndRecache();
    void ForceLayoutIfNeeded();
    virtual void SetContentPosition(Vector2 position);
    void RecomputeBounds();
    Bounds ContentBoundsInView();
    Vector2 OffsetToStayInside(Vector2 delta);
    // Grows like 0.55 * overshoot at first and never reaches viewSize.
    static float RubberDistance(float overshoot, float viewSize);
    void RefreshBars(Vector2 offset);
    void RefreshBarVisibility();
    void RememberPrevious();
    void SetNormalized(float value, std::int32_t axis);
    void RecacheLayoutData();
    void LayoutBars();
    void OnHorizontalBarChanged(float value) { SetNormalized(value, 0); }
    void OnVerticalBarChanged(float value) { SetNormalized(value, 1); }

    void OnPrepareDrag(EventSystems::PointerEventInfo* info);
    void OnDragBegin(EventSystems::PointerEventInfo* info);
    void OnDrag(EventSystems::PointerEventInfo* info);
    void OnDragEnd(EventSystems::PointerEventInfo* info);
    void OnScroll(EventSystems::PointerEventInfo* info);
    void LateUpdate();

    bool IsActiveElement() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { MarkLayoutDirty(); }

    // ICanvasRebuildTarget.
    void Rebuild(CanvasRebuildStage stage) override;
    Transform* get_rebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsRebuildTargetDestroyed() override { return IsDestroyedElement(); }

    // The layout: never a size of its own, and the driver of the view and the bars.
    void ComputeSizesHorizontal() {}
    void ComputeSizesVertical() {}
    float get_minWidth() { return -1.0F; }
    float get_preferredWidth() { return -1.0F; }
    float get_flexibleWidth() { return -1.0F; }
    float get_minHeight() { return -1.0F; }
    float get_preferredHeight() { return -1.0F; }
    float get_flexibleHeight() { return -1.0F; }
    std::int32_t get_sizePriority() { return -1; }
    void ApplyLayoutHorizontal();
    void ApplyLayoutVertical();

private:
    // The view listens to a bar at most once, and only while it is enabled.
    void ListenToBars();
    void StopListeningToBars();
    void RecomputeBothBounds();
};
} // namespace UI
} // namespace OrvexEngine

#pragma once
// Scrollbar: a selectable handle moving inside its track. The value (0 to 1) places the handle, the
// size (0 to 1) is the handle's length as a part of the track, and a step count above 1 snaps the
// value as read. The user drags the handle, holds the pointer on the track (the value pages toward
// the pointer at the press and then once per frame) or uses the arrow keys along its axis. The
// handle is placed through its anchors only.
//   Scrollbar* bar = gameObject->AddComponent<Scrollbar>();
//   bar->set_handle(handleRect);
//   bar->get_valueChanged()->AddListener(ScrollbarEvent::Listener::Bind<&List::Scrolled>(list));

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
enum class ScrollbarDirection : std::int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

enum class ScrollAxis : std::int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

struct ScrollbarEvent : Events::PersistentEventT<float>
{
    typedef Kestro::DelegateRef<void(float)> Listener;
    static ScrollbarEvent* New();
};

struct Scrollbar;

// Pages the scrollbar toward the held pointer once per frame, at the end of the frame, until the
// pointer is released or a drag begins.
struct ScrollbarPaging : Kestro::Object
{
    Scrollbar* m_Scrollbar;
    EventSystems::PointerEventInfo* m_Info;
    Kestro::Object* m_Wait;
    std::int32_t m_Stage;

    bool MoveNext();
    Kestro::Object* get_Current() { return m_Wait; }
    // Paging cannot be rewound (NotSupportedException).
    void Reset();
    void Dispose();
};

struct Scrollbar : Selectable, ICanvasRebuildTarget::Calls
{
    // Serialized.
    RectTransform* m_Handle;
    ScrollbarDirection m_FillDirection;
    float m_Value;
    float m_Size;
    std::int32_t m_StepCount;
    ScrollbarEvent* m_ValueChanged;

    // Run-time.
    RectTransform* m_Track;
    Vector2 m_DragOffset;
    Coroutine* m_PagingRoutine;
    bool m_HeldNotDragging;

    void Ctor();

    RectTransform* get_handle() { return m_Handle; }
    void set_handle(RectTransform* value);
    RectTransform* get_track() { return m_Track; }
    ScrollbarDirection get_fillDirection() { return m_FillDirection; }
    void set_fillDirection(ScrollbarDirection value);
    // Snapped to the steps when there are more than one.
    float get_value();
    void set_value(float value) { SetValue(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    std::int32_t get_stepCount() { return m_StepCount; }
    void set_stepCount(std::int32_t value);
    ScrollbarEvent* get_valueChanged() { return m_ValueChanged; }
    void set_valueChanged(ScrollbarEvent* value) { m_ValueChanged = value; }
    ScrollAxis get_axis();
    bool get_isReversed();
    float get_keyStep();
    bool get_heldNotDragging() { return m_HeldNotDragging; }

    void SetValue(float input) { SetValue(input, true); }
    // The only writer of the stored value: clamped to [0, 1]; the handle moves and the listeners hear
    // the value as read only when that differs from the previous stored value.
    void SetValue(float input, bool notify);
    void RefreshTrack();
    void RefreshHandle();
    bool CanDrag(EventSystems::PointerEventInfo* info);
    void DragTo(EventSystems::PointerEventInfo* info);
    // The value and, when flipLayout, the rect's layout swapped or mirrored to match.
    void ChangeDirection(ScrollbarDirection direction, bool flipLayout);
    // One paging step toward the pointer, unless it is over the handle.
    void PageTowardPointer(EventSystems::PointerEventInfo* info);

    void OnPrepareDrag(EventSystems::PointerEventInfo* info);
    void OnDragBegin(EventSystems::PointerEventInfo* info);
    void OnDrag(EventSystems::PointerEventInfo* info);
    void OnPointerDown(EventSystems::PointerEventInfo* info) override;
    void OnPointerUp(EventSystems::PointerEventInfo* info) override;
    void OnMove(EventSystems::MoveEventInfo* info) override;
    Selectable* FindLeftNeighbour() override;
    Selectable* FindRightNeighbour() override;
    Selectable* FindUpNeighbour() override;
    Selectable* FindDownNeighbour() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    // ICanvasRebuildTarget: nothing to rebuild.
    void Rebuild(CanvasRebuildStage) override {}
    Transform* get_rebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsRebuildTargetDestroyed() override { return IsDestroyedElement(); }
};
} // namespace UI
} // namespace OrvexEngine

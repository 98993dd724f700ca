#pragma once
// Slider: a selectable holding a value between a minimum and a maximum. It shows the value by the
// anchors of a fill rect (or the fill amount of a filled image on it) and of a handle rect, and the
// pointer (press beside the handle jumps, drags follow) and the arrow keys along it change the value.
//   Slider* volume = gameObject->AddComponent<Slider>();
//   volume->set_fillRect(fill);
//   volume->set_maxValue(10);
//   volume->set_wholeNumbers(true);
//   volume->get_onValueChanged()->AddListener(SliderEvent::Listener::Bind<&Mixer::SetVolume>(mixer));

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct SliderEvent : Events::PersistentEventT<float>
{
    typedef Kestro::DelegateRef<void(float)> Listener;
    static SliderEvent* New();
};

// 0 left to right, 1 right to left, 2 bottom to top, 3 top to bottom.
enum class SliderDirection : std::int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

struct Slider : Selectable, ICanvasRebuildTarget::Calls
{
    // Serialized.
    RectTransform* m_FillRect;
    RectTransform* m_HandleRect;
    SliderDirection m_Direction;
    float m_MinValue;
    float m_MaxValue;
    bool m_WholeNumbers;
    float m_Value;
    SliderEvent* m_OnValueChanged;

    // Run-time.
    Image* m_FillImage;
    Transform* m_FillTransform;
    RectTransform* m_FillContainerRect;
    Transform* m_HandleTransform;
    RectTransform* m_HandleContainerRect;
    Vector2 m_Offset;

    void Ctor();

    RectTransform* get_fillRect() { return m_FillRect; }
    void set_fillRect(RectTransform* value);
    RectTransform* get_handleRect() { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    SliderDirection get_direction() { return m_Direction; }
    void set_direction(SliderDirection value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    // Rounded (halves to even) with whole numbers.
    float get_value();
    void set_value(float value) { Set(value, true); }
    // 0 when the ends are about equal.
    float get_normalizedValue();
    void set_normalizedValue(float value);
    SliderEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(SliderEvent* value) { m_OnValueChanged = value; }
    // 1 with whole numbers, else a tenth of the range.
    float get_stepSize();
    std::int32_t get_axis();
    bool get_reversed();

    // The only path by which the value changes: clamped (and rounded), and heard only on a change.
    virtual void Set(float input, bool sendCallback);
    void Set(float input) { Set(input, true); }
    float ClampValue(float input);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(EventSystems::PointerEventInfo* info, Camera* camera);
    bool MayDrag(EventSystems::PointerEventInfo* info);
    void SetDirection(SliderDirection direction, bool includeRectLayouts);

    void OnPrepareDrag(EventSystems::PointerEventInfo* info);
    void OnDrag(EventSystems::PointerEventInfo* info);
    void OnPointerDown(EventSystems::PointerEventInfo* info) override;
    void OnMove(EventSystems::MoveEventInfo* info) override;
    Selectable* FindLeftNeighbour() override;
    Selectable* FindRightNeighbour() override;
    Selectable* FindUpNeighbour() override;
    Selectable* FindDownNeighbour() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnDidApplyAnimationProperties() override;

    // ICanvasRebuildTarget: nothing to rebuild.
    void Rebuild(CanvasRebuildStage) override {}
    Transform* get_rebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsRebuildTargetDestroyed() override { return IsDestroyedElement(); }
};
} // namespace UI
} // namespace OrvexEngine

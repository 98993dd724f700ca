#pragma once
// LayoutElement overrides the sizes its object reports to a parent group (a negative value leaves
// the others' answer standing) or takes the object out of the group's layout. ContentSizeFitter
// sizes its own rect to the min or preferred size of what is on it, after the sizes are computed.
// AspectRatioFitter keeps its own rect at a width-to-height ratio, from one of its own sides or
// from the parent's rect, and acts at once rather than in a layout pass.
//   AspectRatioFitter* fitter = Add<AspectRatioFitter>(picture);
//   fitter->set_aspectRatio(2.0F); fitter->set_aspectRule(AspectRule::FitInsideParent);

#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct LayoutElement : EventSystems::UIElementBehaviour
{
    bool m_ExcludeFromLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;

    void Ctor();
    bool get_excludeFromLayout() { return m_ExcludeFromLayout; }
    void set_excludeFromLayout(bool value) { SetProperty(m_ExcludeFromLayout, value); }
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value) { SetProperty(m_MinWidth, value); }
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value) { SetProperty(m_MinHeight, value); }
    float get_preferredWidth() { return m_PreferredWidth; }
    void set_preferredWidth(float value) { SetProperty(m_PreferredWidth, value); }
    float get_preferredHeight() { return m_PreferredHeight; }
    void set_preferredHeight(float value) { SetProperty(m_PreferredHeight, value); }
    float get_flexibleWidth() { return m_FlexibleWidth; }
    void set_flexibleWidth(float value) { SetProperty(m_FlexibleWidth, value); }
    float get_flexibleHeight() { return m_FlexibleHeight; }
    void set_flexibleHeight(float value) { SetProperty(m_FlexibleHeight, value); }
    std::int32_t get_sizePriority() { return 1; }
    // The values are stored, not computed.
    void ComputeSizesHorizontal() {}
    void ComputeSizesVertical() {}

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }
    void OnBeforeTransformParentChanged() override { SetDirty(); }
    void OnDidApplyAnimationProperties() override { SetDirty(); }
    void SetDirty();

private:
    template<typename T>
    void SetProperty(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
};

enum class SizeFit : std::int32_t
{
    None = 0,
    Minimum = 1,
    Preferred = 2,
};

struct ContentSizeFitter : EventSystems::UIElementBehaviour
{
    SizeFit m_HorizontalFit;
    SizeFit m_VerticalFit;
    RectTransform* m_Rect;

    SizeFit get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(SizeFit value);
    SizeFit get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(SizeFit value);
    RectTransform* get_rectTransform();

    void ApplyLayoutHorizontal() { FitAlongAxis(0); }
    void ApplyLayoutVertical() { FitAlongAxis(1); }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    void SetDirty();

private:
    void FitAlongAxis(std::int32_t axis);
};

enum class AspectRule : std::int32_t
{
    Off = 0,
    WidthDrivesHeight = 1,
    HeightDrivesWidth = 2,
    FitInsideParent = 3,
    CoverParent = 4,
};

struct AspectRatioFitter : EventSystems::UIElementBehaviour
{
    AspectRule m_AspectRule;
    float m_AspectRatio;
    RectTransform* m_Rect;

    void Ctor();
    AspectRule get_aspectRule() { return m_AspectRule; }
    void set_aspectRule(AspectRule value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    RectTransform* get_rectTransform();

    void ApplyLayoutHorizontal() {}
    void ApplyLayoutVertical() {}
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { UpdateRect(); }
    void SetDirty();
    void UpdateRect();

private:
    float GetSizeDeltaToProduceSize(float size, std::int32_t axis);
};
} // namespace UI
} // namespace OrvexEngine

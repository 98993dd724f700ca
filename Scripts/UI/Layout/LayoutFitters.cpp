#include "Scripts/UI/Layout/LayoutFitters.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/Layout/RectLayout.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace LayoutFittersDetail
{
// A ratio the fitter can divide by and multiply with: anything else would make its sizes infinite or
// NaN, and a rect that never compares equal to itself re-announces its change without end.
bool IsUsableAspectRatio(float ratio)
{
    return std::isfinite(ratio) && ratio > 0.0F;
}

std::string RefusedRatioText(float ratio, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof(text), "AspectRatioFitter: an aspect ratio of %g is refused; %s.", double(ratio), what);
    return text;
}
} // namespace LayoutFittersDetail

namespace OrvexEngine
{
namespace UI
{
void LayoutElement::Ctor()
{
    m_MinWidth = -1.0F;
    m_MinHeight = -1.0F;
    m_PreferredWidth = -1.0F;
    m_PreferredHeight = -1.0F;
    m_FlexibleWidth = -1.0F;
    m_FlexibleHeight = -1.0F;
}

void LayoutElement::SetDirty()
{
    if (!IsActiveElement())
        return;
    LayoutRootRebuilder::MarkLayoutForRebuild(RectLayout::AsRect(get_transform()));
}

void ContentSizeFitter::set_horizontalFit(SizeFit value)
{
    if (m_HorizontalFit == value)
        return;
    m_HorizontalFit = value;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(SizeFit value)
{
    if (m_VerticalFit == value)
        return;
    m_VerticalFit = value;
    SetDirty();
}

RectTransform* ContentSizeFitter::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = RectLayout::AsRect(get_transform());
    return m_Rect;
}

void ContentSizeFitter::OnDisable()
{
    LayoutRootRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ContentSizeFitter::SetDirty()
{
    if (!IsActiveElement())
        return;
    LayoutRootRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ContentSizeFitter::FitAlongAxis(std::int32_t axis)
{
    const SizeFit fit = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    if (fit == SizeFit::None)
        return;
    RectTransform* rect = get_rectTransform();
    const float size = fit == SizeFit::Minimum ? LayoutSizeQuery::GetMinSize(rect, axis)
                                               : LayoutSizeQuery::GetPreferredSize(rect, axis);
    RectLayout::SetSizeAlongAxis(rect, axis, size);
}

void AspectRatioFitter::Ctor()
{
    m_AspectRatio = 1.0F;
}

void AspectRatioFitter::set_aspectRule(AspectRule value)
{
    if (m_AspectRule == value)
        return;
    m_AspectRule = value;
    SetDirty();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (!LayoutFittersDetail::IsUsableAspectRatio(value))
    {
        Debug::LogWarningWithContext(Kestro::String::New(LayoutFittersDetail::RefusedRatioText(
                                         value, "the ratio must be a finite number above 0")),
                                     this);
        return;
    }
    if (m_AspectRatio == value)
        return;
    m_AspectRatio = value;
    SetDirty();
}

RectTransform* AspectRatioFitter::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = RectLayout::AsRect(get_transform());
    return m_Rect;
}

void AspectRatioFitter::OnDisable()
{
    LayoutRootRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void AspectRatioFitter::SetDirty()
{
    if (!IsActiveElement())
        return;
    UpdateRect();
}

void AspectRatioFitter::UpdateRect()
{
    if (!IsActiveElement())
        return;
    if (m_AspectRule != AspectRule::Off && !LayoutFittersDetail::IsUsableAspectRatio(m_AspectRatio))
    {
        // A stored ratio the setter would have refused: said once, then the default stands.
        Debug::LogWarningWithContext(
            Kestro::String::New(LayoutFittersDetail::RefusedRatioText(m_AspectRatio, "the fitter uses 1 instead")),
            this);
        m_AspectRatio = 1.0F;
    }
    RectTransform* rect = get_rectTransform();
    // A side that would come out infinite or NaN (from a rect that already is, or overflow) is left as
    // it is.
    const auto setSize = [rect](std::int32_t axis, float size) {
        if (std::isfinite(size))
            RectLayout::SetSizeAlongAxis(rect, axis, size);
    };
    switch (m_AspectRule)
    {
        case AspectRule::WidthDrivesHeight: setSize(1, RectLayout::SizeAlong(rect, 0) / m_AspectRatio); break;
        case AspectRule::HeightDrivesWidth: setSize(0, RectLayout::SizeAlong(rect, 1) * m_AspectRatio); break;
        case AspectRule::FitInsideParent:
        case AspectRule::CoverParent:
        {
            RectLayout::SetAnchorMin(rect, Vector2{0.0F, 0.0F});
            RectLayout::SetAnchorMax(rect, Vector2{1.0F, 1.0F});
            RectLayout::SetAnchoredPosition(rect, Vector2{0.0F, 0.0F});
            Vector2 sizeDelta{0.0F, 0.0F};
            const Vector2 parent = RectLayout::GetParentSize(rect);
            if ((parent.y * m_AspectRatio < parent.x) != (m_AspectRule == AspectRule::FitInsideParent))
                sizeDelta.y = GetSizeDeltaToProduceSize(parent.x / m_AspectRatio, 1);
            else
                sizeDelta.x = GetSizeDeltaToProduceSize(parent.y * m_AspectRatio, 0);
            if (std::isfinite(sizeDelta.x) && std::isfinite(sizeDelta.y))
                RectLayout::SetSizeDelta(rect, sizeDelta);
            break;
        }
        case AspectRule::Off: break;
    }
}

float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, std::int32_t axis)
{
    RectTransform* rect = get_rectTransform();
    const Vector2 parent = RectLayout::GetParentSize(rect);
    const Vector2 anchorMin = RectLayout::GetAnchorMin(rect);
    const Vector2 anchorMax = RectLayout::GetAnchorMax(rect);
    return size - parent.get_Item(axis) * (anchorMax.get_Item(axis) - anchorMin.get_Item(axis));
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_LAYOUT_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

namespace
{
constexpr std::uint16_t kFitterVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::LayoutElement, OrvexEngine::EventSystems::UIElementBehaviour, "LayoutElement")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Layout/Layout Element", 140};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::LayoutElement;
    c.Implements<OrvexEngine::UI::ILayoutSizeSource>();
    c.Implements<OrvexEngine::UI::ILayoutOptOut>();
#define ORVEX_LAYOUT_ELEMENT_VALUE(field, name)                            \
    c.Field("m_" #field, &LayoutElement::m_##field, Kestro::kFieldPrivate) \
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());    \
    c.Method<&LayoutElement::get_##name>("get_" #name, kFitterVirtual);    \
    c.Method<&LayoutElement::set_##name>("set_" #name, kFitterVirtual);
    ORVEX_LAYOUT_ELEMENT_VALUE(ExcludeFromLayout, excludeFromLayout)
    ORVEX_LAYOUT_ELEMENT_VALUE(MinWidth, minWidth)
    ORVEX_LAYOUT_ELEMENT_VALUE(MinHeight, minHeight)
    ORVEX_LAYOUT_ELEMENT_VALUE(PreferredWidth, preferredWidth)
    ORVEX_LAYOUT_ELEMENT_VALUE(PreferredHeight, preferredHeight)
    ORVEX_LAYOUT_ELEMENT_VALUE(FlexibleWidth, flexibleWidth)
    ORVEX_LAYOUT_ELEMENT_VALUE(FlexibleHeight, flexibleHeight)
#undef ORVEX_LAYOUT_ELEMENT_VALUE
    c.Constructor<&LayoutElement::Ctor>(Kestro::kMethodFamily);
    c.Method<&LayoutElement::get_sizePriority>("get_sizePriority", kFitterVirtual);
    c.Method<&LayoutElement::ComputeSizesHorizontal>("ComputeSizesHorizontal", kFitterVirtual);
    c.Method<&LayoutElement::ComputeSizesVertical>("ComputeSizesVertical", kFitterVirtual);
    c.Method<&LayoutElement::SetDirty>("SetDirty", Kestro::kMethodFamily);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::SizeFit, void, "SizeFit")
{
    using OrvexEngine::UI::SizeFit;
    c.Value("None", SizeFit::None);
    c.Value("Minimum", SizeFit::Minimum);
    c.Value("Preferred", SizeFit::Preferred);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::ContentSizeFitter, OrvexEngine::EventSystems::UIElementBehaviour,
                   "ContentSizeFitter")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Layout/Content Size Fitter", 141};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::ContentSizeFitter;
    c.Implements<OrvexEngine::UI::ILayoutDriver>();
    c.Implements<OrvexEngine::UI::ILayoutSelfDriver>();
    c.Field("m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_VerticalFit", &ContentSizeFitter::m_VerticalFit, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_Rect", &ContentSizeFitter::m_Rect, Kestro::kFieldPrivate);
    c.Method<&ContentSizeFitter::get_horizontalFit>("get_horizontalFit");
    c.Method<&ContentSizeFitter::set_horizontalFit>("set_horizontalFit");
    c.Method<&ContentSizeFitter::get_verticalFit>("get_verticalFit");
    c.Method<&ContentSizeFitter::set_verticalFit>("set_verticalFit");
    c.Method<&ContentSizeFitter::ApplyLayoutHorizontal>("ApplyLayoutHorizontal", kFitterVirtual);
    c.Method<&ContentSizeFitter::ApplyLayoutVertical>("ApplyLayoutVertical", kFitterVirtual);
    c.Method<&ContentSizeFitter::SetDirty>("SetDirty", Kestro::kMethodFamily);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::AspectRule, void, "AspectRule")
{
    using OrvexEngine::UI::AspectRule;
    c.Value("Off", AspectRule::Off);
    c.Value("WidthDrivesHeight", AspectRule::WidthDrivesHeight);
    c.Value("HeightDrivesWidth", AspectRule::HeightDrivesWidth);
    c.Value("FitInsideParent", AspectRule::FitInsideParent);
    c.Value("CoverParent", AspectRule::CoverParent);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::AspectRatioFitter, OrvexEngine::EventSystems::UIElementBehaviour,
                   "AspectRatioFitter")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Layout/Aspect Ratio Fitter", 142};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::AspectRatioFitter;
    c.Implements<OrvexEngine::UI::ILayoutDriver>();
    c.Implements<OrvexEngine::UI::ILayoutSelfDriver>();
    c.Field("m_AspectRule", &AspectRatioFitter::m_AspectRule, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_AspectRatio", &AspectRatioFitter::m_AspectRatio, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_Rect", &AspectRatioFitter::m_Rect, Kestro::kFieldPrivate);
    c.Constructor<&AspectRatioFitter::Ctor>();
    c.Method<&AspectRatioFitter::get_aspectRule>("get_aspectRule");
    c.Method<&AspectRatioFitter::set_aspectRule>("set_aspectRule");
    c.Method<&AspectRatioFitter::get_aspectRatio>("get_aspectRatio");
    c.Method<&AspectRatioFitter::set_aspectRatio>("set_aspectRatio");
    c.Method<&AspectRatioFitter::ApplyLayoutHorizontal>("ApplyLayoutHorizontal", kFitterVirtual);
    c.Method<&AspectRatioFitter::ApplyLayoutVertical>("ApplyLayoutVertical", kFitterVirtual);
    c.Method<&AspectRatioFitter::SetDirty>("SetDirty", Kestro::kMethodFamily);
    c.Method<&AspectRatioFitter::UpdateRect>("UpdateRect", Kestro::kMethodFamily);
}

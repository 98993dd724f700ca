#include "Scripts/UI/Layout/LayoutGroups.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/Recyclers.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/Layout/RectLayout.h"

#include <climits>
#include <cmath>

namespace OrvexEngine
{
namespace UI
{
namespace
{
float& Along(Vector2& value, std::int32_t axis)
{
    return axis == 0 ? value.x : value.y;
}

// Integer clamp: below the lower bound gives the lower bound, else above the upper the upper.
std::int32_t ClampCount(std::int32_t value, std::int32_t lower, std::int32_t upper)
{
    if (value < lower)
        return lower;
    return value > upper ? upper : value;
}

// ceil(n / per - 0.001) as the grid counts rows and columns of a fixed constraint.
std::int32_t GuardedCeil(std::int32_t n, std::int32_t per)
{
    return static_cast<std::int32_t>(std::ceil(static_cast<float>(n) / static_cast<float>(per) - 0.001F));
}

// A float count made whole and kept inside the int32 range; NaN counts nothing.
std::int32_t ToCount(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

RectOffset* NewOffset()
{
    RectOffset* offset = static_cast<RectOffset*>(Kestro::Object::New(Kestro::ClassOf<RectOffset*>()));
    offset->Ctor();
    return offset;
}
} // namespace

void LayoutGroupBase::Ctor()
{
    if (m_Padding == nullptr)
        m_Padding = NewOffset();
    m_RectChildren = Kestro::ListRef<RectTransform*>::New();
}

void LayoutGroupBase::set_padding(RectOffset* value)
{
    if (m_Padding == value)
        return;
    if (m_Padding != nullptr && value != nullptr && m_Padding->get_left() == value->get_left() &&
        m_Padding->get_right() == value->get_right() && m_Padding->get_top() == value->get_top() &&
        m_Padding->get_bottom() == value->get_bottom())
        return;
    m_Padding = value;
    SetDirty();
}

void LayoutGroupBase::set_childAlignment(std::int32_t value)
{
    SetProperty(m_ChildAlignment, value);
}

RectTransform* LayoutGroupBase::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = RectLayout::AsRect(get_transform());
    return m_Rect;
}

float LayoutGroupBase::PaddingAlong(std::int32_t axis)
{
    return static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
}

void LayoutGroupBase::ComputeSizesHorizontal()
{
    m_RectChildren.Clear();
    Kestro::ListRef<Component*> optOuts = ListRecycler<Component*>::Take();
    RectTransform* rect = get_rectTransform();
    const std::int32_t childCount = rect->get_childCount();
    for (std::int32_t i = 0; i < childCount; ++i)
    {
        RectTransform* child = RectLayout::AsRect(rect->GetChild(i));
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        // Enabled or not, an opt-out counts; one that says include is enough.
        LayoutCalls::GetComponents(child, Kestro::ClassOf<ILayoutOptOut>(), optOuts);
        bool include = optOuts.Count() == 0;
        for (std::int32_t j = 0; j < optOuts.Count() && !include; ++j)
            include = !LayoutCalls::ExcludeFromLayout(optOuts.GetAt(j));
        if (include)
            m_RectChildren.Add(child);
    }
    ListRecycler<Component*>::Give(optOuts);
}

void LayoutGroupBase::OnEnable()
{
    SetDirty();
}

void LayoutGroupBase::OnDisable()
{
    LayoutRootRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void LayoutGroupBase::OnDidApplyAnimationProperties()
{
    SetDirty();
}

void LayoutGroupBase::OnRectTransformDimensionsChange()
{
    if (get_isRootLayoutGroup())
        SetDirty();
}

void LayoutGroupBase::OnTransformChildrenChanged()
{
    SetDirty();
}

float LayoutGroupBase::GetTotalMinSize(std::int32_t axis)
{
    return m_TotalMinSize.get_Item(axis);
}

float LayoutGroupBase::GetTotalPreferredSize(std::int32_t axis)
{
    return m_TotalPreferredSize.get_Item(axis);
}

float LayoutGroupBase::GetTotalFlexibleSize(std::int32_t axis)
{
    return m_TotalFlexibleSize.get_Item(axis);
}

float LayoutGroupBase::GetStartOffset(std::int32_t axis, float requiredSpaceWithoutPadding)
{
    const float required = requiredSpaceWithoutPadding + PaddingAlong(axis);
    const float available = RectLayout::SizeAlong(get_rectTransform(), axis);
    const float surplus = available - required;
    const float factor =
        axis == 0 ? static_cast<float>(m_ChildAlignment % 3) * 0.5F : static_cast<float>(m_ChildAlignment / 3) * 0.5F;
    return static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) + surplus * factor;
}

void LayoutGroupBase::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible,
                                            std::int32_t axis)
{
    m_TotalMinSize.set_Item(axis, totalMin);
    m_TotalPreferredSize.set_Item(axis, totalPreferred);
    m_TotalFlexibleSize.set_Item(axis, totalFlexible);
}

void LayoutGroupBase::SetChildAlongAxis(RectTransform* child, std::int32_t axis, float pos, float size)
{
    if (RectLayout::IsDead(child))
        return;
    RectLayout::SetEdgeInsetAndSize(child, axis == 0 ? RectLayout::kEdgeLeft : RectLayout::kEdgeTop, pos, size);
}

bool LayoutGroupBase::get_isRootLayoutGroup()
{
    Transform* parent = get_transform()->get_parent();
    if (parent == nullptr)
        return true;
    return parent->GetComponent(
               static_cast<Kestro::SystemType*>(Kestro::ClassOf<ILayoutChildDriver>()->GetSystemType())) == nullptr;
}

void LayoutGroupBase::SetDirty()
{
    if (!IsActiveElement())
        return;
    LayoutRootRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void LinearLayoutGroup::Ctor()
{
    LayoutGroupBase::Ctor();
    m_ChildForceExpandWidth = true;
    m_ChildForceExpandHeight = true;
}

void LinearLayoutGroup::ChildSizes(RectTransform* child, std::int32_t axis, float& min, float& preferred,
                                   float& flexible)
{
    min = LayoutSizeQuery::GetMinSize(child, axis);
    preferred = LayoutSizeQuery::GetPreferredSize(child, axis);
    flexible = LayoutSizeQuery::GetFlexibleSize(child, axis);
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    if (forceExpand && flexible < 1.0F)
        flexible = 1.0F;
}

void LinearLayoutGroup::ComputeAlongAxis(std::int32_t axis, bool isVertical)
{
    const float pad = PaddingAlong(axis);
    float totalMin = pad;
    float totalPreferred = pad;
    float totalFlexible = 0.0F;
    const bool alongOtherAxis = isVertical != (axis == 1);
    const std::int32_t count = m_RectChildren.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        float min = 0.0F;
        float preferred = 0.0F;
        float flexible = 0.0F;
        ChildSizes(m_RectChildren.GetAt(i), axis, min, preferred, flexible);
        if (alongOtherAxis)
        {
            totalMin = std::fmax(min + pad, totalMin);
            totalPreferred = std::fmax(preferred + pad, totalPreferred);
            totalFlexible = std::fmax(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    if (!alongOtherAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    totalPreferred = std::fmax(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void LinearLayoutGroup::PlaceAlongAxis(std::int32_t axis, bool isVertical)
{
    const float size = RectLayout::SizeAlong(get_rectTransform(), axis);
    const float pad = PaddingAlong(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);
    const std::int32_t count = m_RectChildren.Count();
    if (alongOtherAxis)
    {
        const float inner = size - pad;
        for (std::int32_t i = 0; i < count; ++i)
        {
            RectTransform* child = m_RectChildren.GetAt(i);
            float min = 0.0F;
            float preferred = 0.0F;
            float flexible = 0.0F;
            ChildSizes(child, axis, min, preferred, flexible);
            const float maxSize = flexible > 0.0F ? size : preferred;
            float childSize = inner;
            if (childSize < min)
                childSize = min;
            else if (childSize > maxSize)
                childSize = maxSize;
            SetChildAlongAxis(child, axis, GetStartOffset(axis, childSize), childSize);
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    // Only a block without flexible children is aligned.
    if (totalFlexible == 0.0F && totalPreferred < size)
        pos = GetStartOffset(axis, totalPreferred - pad);
    float lerp = 0.0F;
    if (totalMin != totalPreferred)
        lerp = std::fmin(std::fmax((size - totalMin) / (totalPreferred - totalMin), 0.0F), 1.0F);
    float multiplier = 0.0F;
    if (size > totalPreferred && totalFlexible > 0.0F)
        multiplier = (size - totalPreferred) / totalFlexible;
    for (std::int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = m_RectChildren.GetAt(i);
        float min = 0.0F;
        float preferred = 0.0F;
        float flexible = 0.0F;
        ChildSizes(child, axis, min, preferred, flexible);
        const float childSize = min + (preferred - min) * lerp + flexible * multiplier;
        SetChildAlongAxis(child, axis, pos, childSize);
        pos += childSize + m_Spacing;
    }
}

void HorizontalLayoutGroup::ComputeSizesHorizontal()
{
    LayoutGroupBase::ComputeSizesHorizontal();
    ComputeAlongAxis(0, false);
}
void HorizontalLayoutGroup::ComputeSizesVertical()
{
    ComputeAlongAxis(1, false);
}
void HorizontalLayoutGroup::ApplyLayoutHorizontal()
{
    PlaceAlongAxis(0, false);
}
void HorizontalLayoutGroup::ApplyLayoutVertical()
{
    PlaceAlongAxis(1, false);
}

void VerticalLayoutGroup::ComputeSizesHorizontal()
{
    LayoutGroupBase::ComputeSizesHorizontal();
    ComputeAlongAxis(0, true);
}
void VerticalLayoutGroup::ComputeSizesVertical()
{
    ComputeAlongAxis(1, true);
}
void VerticalLayoutGroup::ApplyLayoutHorizontal()
{
    PlaceAlongAxis(0, true);
}
void VerticalLayoutGroup::ApplyLayoutVertical()
{
    PlaceAlongAxis(1, true);
}

void GridLayoutGroup::Ctor()
{
    LayoutGroupBase::Ctor();
    m_CellSize = Vector2{100.0F, 100.0F};
    m_ConstraintCount = 2;
}

void GridLayoutGroup::set_cellSize(Vector2 value)
{
    if (m_CellSize.x == value.x && m_CellSize.y == value.y)
        return;
    m_CellSize = value;
    SetDirty();
}

void GridLayoutGroup::set_spacing(Vector2 value)
{
    if (m_Spacing.x == value.x && m_Spacing.y == value.y)
        return;
    m_Spacing = value;
    SetDirty();
}

std::int32_t GridLayoutGroup::CellsThatFit(std::int32_t axis)
{
    const float step = Along(m_CellSize, axis) + Along(m_Spacing, axis);
    if (step <= 0.0F)
        return INT32_MAX;
    const float size = RectLayout::SizeAlong(get_rectTransform(), axis);
    const double fit = std::floor((size - PaddingAlong(axis) + Along(m_Spacing, axis) + 0.001F) / step);
    // Fewer than one, or no number at all (a NaN size or step): one cell a line.
    return !(fit >= 1.0) ? 1 : ToCount(fit);
}

void GridLayoutGroup::ComputeSizesHorizontal()
{
    LayoutGroupBase::ComputeSizesHorizontal();
    const std::int32_t n = m_RectChildren.Count();
    std::int32_t minColumns = 1;
    std::int32_t preferredColumns = 1;
    if (m_Constraint == GridConstraint::FixedColumns)
        minColumns = preferredColumns = m_ConstraintCount;
    else if (m_Constraint == GridConstraint::FixedRows)
        minColumns = preferredColumns = GuardedCeil(n, m_ConstraintCount);
    else
        preferredColumns = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float pad = PaddingAlong(0);
    const float step = m_CellSize.x + m_Spacing.x;
    SetLayoutInputForAxis(pad + step * static_cast<float>(minColumns) - m_Spacing.x,
                          pad + step * static_cast<float>(preferredColumns) - m_Spacing.x, -1.0F, 0);
}

void GridLayoutGroup::ComputeSizesVertical()
{
    const std::int32_t n = m_RectChildren.Count();
    std::int32_t rows = 0;
    if (m_Constraint == GridConstraint::FixedColumns)
        rows = GuardedCeil(n, m_ConstraintCount);
    else if (m_Constraint == GridConstraint::FixedRows)
        rows = m_ConstraintCount;
    else
        rows = static_cast<std::int32_t>(std::ceil(static_cast<double>(n) / static_cast<double>(CellsThatFit(0))));
    const float v = PaddingAlong(1) + (m_CellSize.y + m_Spacing.y) * static_cast<float>(rows) - m_Spacing.y;
    SetLayoutInputForAxis(v, v, -1.0F, 1);
}

void GridLayoutGroup::PlaceCells(std::int32_t axis)
{
    const std::int32_t n = m_RectChildren.Count();
    if (axis == 0)
    {
        for (std::int32_t i = 0; i < n; ++i)
        {
            RectTransform* child = m_RectChildren.GetAt(i);
            if (RectLayout::IsDead(child))
                continue;
            RectLayout::SetAnchorMin(child, Vector2{0.0F, 1.0F});
            RectLayout::SetAnchorMax(child, Vector2{0.0F, 1.0F});
            RectLayout::SetSizeDelta(child, m_CellSize);
        }
        return;
    }
    std::int32_t countX = 1;
    std::int32_t countY = 1;
    if (m_Constraint == GridConstraint::FixedColumns)
    {
        countX = m_ConstraintCount;
        countY = GuardedCeil(n, countX);
    }
    else if (m_Constraint == GridConstraint::FixedRows)
    {
        countY = m_ConstraintCount;
        countX = GuardedCeil(n, countY);
    }
    else
    {
        countX = CellsThatFit(0);
        countY = CellsThatFit(1);
    }
    const std::int32_t cornerX = static_cast<std::int32_t>(m_StartCorner) % 2;
    const std::int32_t cornerY = static_cast<std::int32_t>(m_StartCorner) / 2;
    std::int32_t perLine = 0;
    std::int32_t actualX = 0;
    std::int32_t actualY = 0;
    const auto lines = [n](std::int32_t per) {
        return ToCount(std::ceil(static_cast<double>(n) / static_cast<double>(per)));
    };
    if (m_StartAxis == GridFillAxis::Horizontal)
    {
        perLine = countX;
        actualX = ClampCount(countX, 1, n);
        actualY = ClampCount(countY, 1, lines(perLine));
    }
    else
    {
        perLine = countY;
        actualY = ClampCount(countY, 1, n);
        actualX = ClampCount(countX, 1, lines(perLine));
    }
    const float requiredX = static_cast<float>(actualX) * m_CellSize.x + static_cast<float>(actualX - 1) * m_Spacing.x;
    const float requiredY = static_cast<float>(actualY) * m_CellSize.y + static_cast<float>(actualY - 1) * m_Spacing.y;
    const float startX = GetStartOffset(0, requiredX);
    const float startY = GetStartOffset(1, requiredY);
    for (std::int32_t i = 0; i < n; ++i)
    {
        std::int32_t px = m_StartAxis == GridFillAxis::Horizontal ? i % perLine : i / perLine;
        std::int32_t py = m_StartAxis == GridFillAxis::Horizontal ? i / perLine : i % perLine;
        if (cornerX == 1)
            px = actualX - 1 - px;
        if (cornerY == 1)
            py = actualY - 1 - py;
        RectTransform* child = m_RectChildren.GetAt(i);
        SetChildAlongAxis(child, 0, startX + (m_CellSize.x + m_Spacing.x) * static_cast<float>(px), m_CellSize.x);
        SetChildAlongAxis(child, 1, startY + (m_CellSize.y + m_Spacing.y) * static_cast<float>(py), m_CellSize.y);
    }
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_LAYOUT_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

namespace
{
constexpr std::uint16_t kGroupVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
constexpr std::uint16_t kGroupOverridable = Kestro::kMethodFamily | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;

template<typename Group>
void RegisterSizeSourceAndDriver(Kestro::ClassBuilder<Group>& c)
{
    c.template Method<&Group::ComputeSizesHorizontal>("ComputeSizesHorizontal", kGroupVirtual);
    c.template Method<&Group::ComputeSizesVertical>("ComputeSizesVertical", kGroupVirtual);
    c.template Method<&Group::ApplyLayoutHorizontal>("ApplyLayoutHorizontal", kGroupVirtual);
    c.template Method<&Group::ApplyLayoutVertical>("ApplyLayoutVertical", kGroupVirtual);
}
} // namespace

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::LayoutGroupBase, OrvexEngine::EventSystems::UIElementBehaviour, "LayoutGroupBase")
{
    using OrvexEngine::UI::LayoutGroupBase;
    c.Flags(Kestro::kClassAbstract);
    c.Implements<OrvexEngine::UI::ILayoutSizeSource>();
    c.Implements<OrvexEngine::UI::ILayoutDriver>();
    c.Implements<OrvexEngine::UI::ILayoutChildDriver>();
    c.Field("m_Padding", &LayoutGroupBase::m_Padding, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_ChildAlignment", &LayoutGroupBase::m_ChildAlignment, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_Rect", &LayoutGroupBase::m_Rect, Kestro::kFieldPrivate);
    c.Field("m_TotalMinSize", &LayoutGroupBase::m_TotalMinSize, Kestro::kFieldPrivate);
    c.Field("m_TotalPreferredSize", &LayoutGroupBase::m_TotalPreferredSize, Kestro::kFieldPrivate);
    c.Field("m_TotalFlexibleSize", &LayoutGroupBase::m_TotalFlexibleSize, Kestro::kFieldPrivate);
    c.Field("m_RectChildren", &LayoutGroupBase::m_RectChildren, Kestro::kFieldFamily);
    c.Constructor<&LayoutGroupBase::Ctor>(Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::get_padding>("get_padding");
    c.Method<&LayoutGroupBase::set_padding>("set_padding");
    c.Method<&LayoutGroupBase::get_childAlignment>("get_childAlignment");
    c.Method<&LayoutGroupBase::set_childAlignment>("set_childAlignment");
    c.Method<&LayoutGroupBase::get_rectTransform>("get_rectTransform", Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::get_rectChildren>("get_rectChildren", Kestro::kMethodFamily);
    RegisterSizeSourceAndDriver(c);
    c.Method<&LayoutGroupBase::get_minWidth>("get_minWidth", kGroupVirtual);
    c.Method<&LayoutGroupBase::get_preferredWidth>("get_preferredWidth", kGroupVirtual);
    c.Method<&LayoutGroupBase::get_flexibleWidth>("get_flexibleWidth", kGroupVirtual);
    c.Method<&LayoutGroupBase::get_minHeight>("get_minHeight", kGroupVirtual);
    c.Method<&LayoutGroupBase::get_preferredHeight>("get_preferredHeight", kGroupVirtual);
    c.Method<&LayoutGroupBase::get_flexibleHeight>("get_flexibleHeight", kGroupVirtual);
    c.Method<&LayoutGroupBase::get_sizePriority>("get_sizePriority", kGroupVirtual);
    c.Method<&LayoutGroupBase::OnTransformChildrenChanged>("OnTransformChildrenChanged", kGroupOverridable);
    c.Method<&LayoutGroupBase::GetTotalMinSize>("GetTotalMinSize", Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::GetTotalPreferredSize>("GetTotalPreferredSize", Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::GetTotalFlexibleSize>("GetTotalFlexibleSize", Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::GetStartOffset>("GetStartOffset", Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::SetLayoutInputForAxis>("SetLayoutInputForAxis", Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::SetChildAlongAxis>("SetChildAlongAxis", Kestro::kMethodFamily);
    c.Method<&LayoutGroupBase::get_isRootLayoutGroup>("get_isRootLayoutGroup", Kestro::kMethodPrivate);
    c.Method<&LayoutGroupBase::SetDirty>("SetDirty", Kestro::kMethodFamily);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::LinearLayoutGroup, OrvexEngine::UI::LayoutGroupBase, "LinearLayoutGroup")
{
    using OrvexEngine::UI::LinearLayoutGroup;
    c.Flags(Kestro::kClassAbstract);
    c.Field("m_Spacing", &LinearLayoutGroup::m_Spacing, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_ChildForceExpandWidth", &LinearLayoutGroup::m_ChildForceExpandWidth, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_ChildForceExpandHeight", &LinearLayoutGroup::m_ChildForceExpandHeight, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Constructor<&LinearLayoutGroup::Ctor>(Kestro::kMethodFamily);
    c.Method<&LinearLayoutGroup::get_spacing>("get_spacing");
    c.Method<&LinearLayoutGroup::set_spacing>("set_spacing");
    c.Method<&LinearLayoutGroup::get_childForceExpandWidth>("get_childForceExpandWidth");
    c.Method<&LinearLayoutGroup::set_childForceExpandWidth>("set_childForceExpandWidth");
    c.Method<&LinearLayoutGroup::get_childForceExpandHeight>("get_childForceExpandHeight");
    c.Method<&LinearLayoutGroup::set_childForceExpandHeight>("set_childForceExpandHeight");
    c.Method<&LinearLayoutGroup::ComputeAlongAxis>("ComputeAlongAxis", Kestro::kMethodFamily);
    c.Method<&LinearLayoutGroup::PlaceAlongAxis>("PlaceAlongAxis", Kestro::kMethodFamily);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::HorizontalLayoutGroup, OrvexEngine::UI::LinearLayoutGroup, "HorizontalLayoutGroup")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Layout/Horizontal Layout Group", 150};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    RegisterSizeSourceAndDriver(c);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::VerticalLayoutGroup, OrvexEngine::UI::LinearLayoutGroup, "VerticalLayoutGroup")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Layout/Vertical Layout Group", 151};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    RegisterSizeSourceAndDriver(c);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::GridCorner, void, "GridCorner")
{
    using OrvexEngine::UI::GridCorner;
    c.Value("TopLeft", GridCorner::TopLeft);
    c.Value("TopRight", GridCorner::TopRight);
    c.Value("BottomLeft", GridCorner::BottomLeft);
    c.Value("BottomRight", GridCorner::BottomRight);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::GridFillAxis, void, "GridFillAxis")
{
    using OrvexEngine::UI::GridFillAxis;
    c.Value("Horizontal", GridFillAxis::Horizontal);
    c.Value("Vertical", GridFillAxis::Vertical);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::GridConstraint, void, "GridConstraint")
{
    using OrvexEngine::UI::GridConstraint;
    c.Value("Flexible", GridConstraint::Flexible);
    c.Value("FixedColumns", GridConstraint::FixedColumns);
    c.Value("FixedRows", GridConstraint::FixedRows);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::GridLayoutGroup, OrvexEngine::UI::LayoutGroupBase, "GridLayoutGroup")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Layout/Grid Layout Group", 152};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::GridLayoutGroup;
    c.Field("m_StartCorner", &GridLayoutGroup::m_StartCorner, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_StartAxis", &GridLayoutGroup::m_StartAxis, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_CellSize", &GridLayoutGroup::m_CellSize, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_Spacing", &GridLayoutGroup::m_Spacing, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_Constraint", &GridLayoutGroup::m_Constraint, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_ConstraintCount", &GridLayoutGroup::m_ConstraintCount, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Constructor<&GridLayoutGroup::Ctor>();
    RegisterSizeSourceAndDriver(c);
    c.Method<&GridLayoutGroup::get_startCorner>("get_startCorner");
    c.Method<&GridLayoutGroup::set_startCorner>("set_startCorner");
    c.Method<&GridLayoutGroup::get_startAxis>("get_startAxis");
    c.Method<&GridLayoutGroup::set_startAxis>("set_startAxis");
    c.Method<&GridLayoutGroup::get_cellSize>("get_cellSize");
    c.Method<&GridLayoutGroup::set_cellSize>("set_cellSize");
    c.Method<&GridLayoutGroup::get_spacing>("get_spacing");
    c.Method<&GridLayoutGroup::set_spacing>("set_spacing");
    c.Method<&GridLayoutGroup::get_constraint>("get_constraint");
    c.Method<&GridLayoutGroup::set_constraint>("set_constraint");
    c.Method<&GridLayoutGroup::get_constraintCount>("get_constraintCount");
    c.Method<&GridLayoutGroup::set_constraintCount>("set_constraintCount");
}

// The layout tree: items, groups and their four passes, word-wrapped items and scroll groups.
#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/IMGUI/GUILayoutScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace OrvexEngine
{
namespace GUILayoutEngineDetail
{
// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
float RoundHalfEven(float value)
{
    const float lower = std::floor(value);
    const float fraction = value - lower;
    if (fraction > 0.5F)
        return lower + 1.0F;
    if (fraction < 0.5F)
        return lower;
    return std::fmod(lower, 2.0F) == 0.0F ? lower : lower + 1.0F;
}

float Clamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// The two sides of an offset along an axis: left and right for widths, top and bottom for heights.
struct Sides
{
    std::int32_t first, second;
};

Sides SidesOf(RectOffset* offset, bool widthAxis)
{
    if (widthAxis)
        return {offset->get_left(), offset->get_right()};
    return {offset->get_top(), offset->get_bottom()};
}

void SetSides(RectOffset* offset, bool widthAxis, std::int32_t first, std::int32_t second)
{
    if (widthAxis)
    {
        offset->set_left(first);
        offset->set_right(second);
    }
    else
    {
        offset->set_top(first);
        offset->set_bottom(second);
    }
}

// The fields of one axis of an item or group.
struct Axis
{
    float GUILayoutItem::*minSize;
    float GUILayoutItem::*maxSize;
    std::int32_t GUILayoutItem::*stretch;
    float GUILayoutItemGroup::*contentMin;
    float GUILayoutItemGroup::*contentMax;
    std::int32_t GUILayoutItemGroup::*stretchCount;
};

const Axis& AxisOf(bool widthAxis)
{
    static const Axis s_Width{&GUILayoutItem::m_MinWidth,
                              &GUILayoutItem::m_MaxWidth,
                              &GUILayoutItem::m_StretchWidth,
                              &GUILayoutItemGroup::m_ContentMinWidth,
                              &GUILayoutItemGroup::m_ContentMaxWidth,
                              &GUILayoutItemGroup::m_StretchCountX};
    static const Axis s_Height{&GUILayoutItem::m_MinHeight,
                               &GUILayoutItem::m_MaxHeight,
                               &GUILayoutItem::m_StretchHeight,
                               &GUILayoutItemGroup::m_ContentMinHeight,
                               &GUILayoutItemGroup::m_ContentMaxHeight,
                               &GUILayoutItemGroup::m_StretchCountY};
    return widthAxis ? s_Width : s_Height;
}

void MeasureItem(GUILayoutItem* item, bool widthAxis)
{
    if (widthAxis)
        item->MeasureWidth();
    else
        item->MeasureHeight();
}

void PlaceItem(GUILayoutItem* item, bool widthAxis, float position, float size)
{
    if (widthAxis)
        item->PlaceHorizontally(position, size);
    else
        item->PlaceVertically(position, size);
}

template<typename T>
T* NewScriptObject()
{
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}
} // namespace GUILayoutEngineDetail

std::int32_t GUILayoutItem::s_Indent = 0;

// --- Constraints --------------------------------------------------------------------------------------

GUILayoutConstraint* GUILayoutConstraint::New(std::int32_t kind, float value)
{
    GUILayoutConstraint* constraint = GUILayoutEngineDetail::NewScriptObject<GUILayoutConstraint>();
    constraint->m_Kind = kind;
    constraint->m_Value = Kestro::Box(Kestro::ClassOf<float>(), &value);
    return constraint;
}

GUILayoutConstraint* GUILayoutConstraint::NewInt(std::int32_t kind, std::int32_t value)
{
    GUILayoutConstraint* constraint = GUILayoutEngineDetail::NewScriptObject<GUILayoutConstraint>();
    constraint->m_Kind = kind;
    constraint->m_Value = Kestro::Box(Kestro::ClassOf<std::int32_t>(), &value);
    return constraint;
}

float GUILayoutConstraint::FloatValue()
{
    if (m_Value == nullptr || m_Value->GetClass() != Kestro::ClassOf<float>())
        Kestro::Raise<Kestro::InvalidCastException>("Specified cast is not valid.");
    return Kestro::UnboxAs<float>(m_Value);
}

std::int32_t GUILayoutConstraint::IntValue()
{
    if (m_Value == nullptr || m_Value->GetClass() != Kestro::ClassOf<std::int32_t>())
        Kestro::Raise<Kestro::InvalidCastException>("Specified cast is not valid.");
    return Kestro::UnboxAs<std::int32_t>(m_Value);
}

// --- Items ----------------------------------------------------------------------------------------------

void GUILayoutItem::Ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style)
{
    m_MinWidth = minWidth;
    m_MaxWidth = maxWidth;
    m_MinHeight = minHeight;
    m_MaxHeight = maxHeight;
    m_Rect = Rect{0, 0, 0, 0};
    if (style == nullptr)
        style = GUIStyle::get_none();
    m_Style = style;
    ApplyStyle(style);
}

void GUILayoutItem::CtorWithConstraints(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                        GUIStyle* style, GUILayoutConstraints constraints)
{
    Ctor(minWidth, maxWidth, minHeight, maxHeight, style);
    ApplyConstraints(constraints);
}

GUILayoutItem* GUILayoutItem::New(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                                  GUILayoutConstraints constraints)
{
    GUILayoutItem* item = GUILayoutEngineDetail::NewScriptObject<GUILayoutItem>();
    item->CtorWithConstraints(minWidth, maxWidth, minHeight, maxHeight, style, constraints);
    return item;
}

void GUILayoutItem::set_style(GUIStyle* style)
{
    m_Style = style;
    ApplyStyle(style);
}

bool GUILayoutItem::IsSpacer()
{
    return GUILayoutUtility::s_SpacerStyle != nullptr && m_Style == GUILayoutUtility::s_SpacerStyle;
}

RectOffset* GUILayoutItem::GetMargin()
{
    return m_Style->get_margin();
}

void GUILayoutItem::PlaceHorizontally(float x, float width)
{
    m_Rect.m_XMin = x;
    m_Rect.m_Width = width;
}

void GUILayoutItem::PlaceVertically(float y, float height)
{
    m_Rect.m_YMin = y;
    m_Rect.m_Height = height;
}

void GUILayoutItem::ApplyStyle(GUIStyle* style)
{
    m_StretchWidth = style->get_fixedWidth() == 0.0F && style->get_stretchWidth() ? 1 : 0;
    m_StretchHeight = style->get_fixedHeight() == 0.0F && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}

void GUILayoutItem::ApplyConstraints(GUILayoutConstraints constraints)
{
    if (!constraints)
        return;
    for (std::int32_t i = 0; i < constraints.Length(); ++i)
    {
        GUILayoutConstraint* constraint = constraints.GetAt(i);
        if (constraint == nullptr)
            continue;
        switch (constraint->m_Kind)
        {
            case GUILayoutConstraint::FixedWidth:
                m_MinWidth = m_MaxWidth = constraint->FloatValue();
                m_StretchWidth = 0;
                break;
            case GUILayoutConstraint::FixedHeight:
                m_MinHeight = m_MaxHeight = constraint->FloatValue();
                m_StretchHeight = 0;
                break;
            case GUILayoutConstraint::MinWidth:
                m_MinWidth = constraint->FloatValue();
                if (m_MaxWidth < m_MinWidth)
                    m_MaxWidth = m_MinWidth;
                break;
            case GUILayoutConstraint::MaxWidth:
                m_MaxWidth = constraint->FloatValue();
                if (m_MaxWidth < m_MinWidth)
                    m_MinWidth = m_MaxWidth;
                m_StretchWidth = 0;
                break;
            case GUILayoutConstraint::MinHeight:
                m_MinHeight = constraint->FloatValue();
                if (m_MaxHeight < m_MinHeight)
                    m_MaxHeight = m_MinHeight;
                break;
            case GUILayoutConstraint::MaxHeight:
                m_MaxHeight = constraint->FloatValue();
                if (m_MaxHeight < m_MinHeight)
                    m_MinHeight = m_MaxHeight;
                m_StretchHeight = 0;
                break;
            case GUILayoutConstraint::StretchWidth: m_StretchWidth = constraint->IntValue(); break;
            case GUILayoutConstraint::StretchHeight: m_StretchHeight = constraint->IntValue(); break;
            default: break;
        }
    }
    if (m_MaxWidth != 0.0F && m_MaxWidth < m_MinWidth)
        m_MaxWidth = m_MinWidth;
    if (m_MaxHeight != 0.0F && m_MaxHeight < m_MinHeight)
        m_MaxHeight = m_MinHeight;
}

Kestro::String* GUILayoutItem::ToString()
{
    Kestro::String* styleName = m_Style != nullptr ? m_Style->get_name() : nullptr;
    const std::string name = styleName != nullptr ? styleName->ToUTF8() : "NULL";
    char text[256];
    std::snprintf(text, sizeof(text), "%*s%s %s (%g - %g, %g - %g) %g, %g%s x %g, %g%s", s_Indent, "", name.c_str(),
                  GetClass()->GetName().c_str(), m_Rect.m_XMin, m_Rect.m_XMin + m_Rect.m_Width, m_Rect.m_YMin,
                  m_Rect.m_YMin + m_Rect.m_Height, m_MinWidth, m_MaxWidth, m_StretchWidth != 0 ? "+" : "", m_MinHeight,
                  m_MaxHeight, m_StretchHeight != 0 ? "+" : "");
    return Kestro::String::New(text);
}

// --- Groups ---------------------------------------------------------------------------------------------

void GUILayoutItemGroup::Ctor()
{
    m_Items = Kestro::ListRef<GUILayoutItem*>::New();
    m_Vertical = true;
    m_ResetOrigin = false;
    m_Spacing = 0.0F;
    m_WindowLayout = false;
    m_WindowID = -1;
    m_Cursor = 0;
    m_StretchCountX = 100;
    m_StretchCountY = 100;
    m_HeightOptionSet = false;
    m_WidthOptionSet = false;
    m_ContentMinWidth = m_ContentMaxWidth = m_ContentMinHeight = m_ContentMaxHeight = 100.0F;
    m_OwnMargin = GUILayoutEngineDetail::NewScriptObject<RectOffset>();
    m_OwnMargin->Ctor();
    GUILayoutItem::Ctor(0, 0, 0, 0, GUIStyle::get_none());
}

GUILayoutItemGroup* GUILayoutItemGroup::New()
{
    GUILayoutItemGroup* group = GUILayoutEngineDetail::NewScriptObject<GUILayoutItemGroup>();
    group->Ctor();
    return group;
}

void GUILayoutItemGroup::ApplyStyle(GUIStyle* style)
{
    GUILayoutItem::ApplyStyle(style);
    // The group constructor runs the item constructor last, after the margin record exists.
    if (m_OwnMargin == nullptr)
        return;
    RectOffset* margin = style->get_margin();
    m_OwnMargin->set_left(margin->get_left());
    m_OwnMargin->set_right(margin->get_right());
    m_OwnMargin->set_top(margin->get_top());
    m_OwnMargin->set_bottom(margin->get_bottom());
}

void GUILayoutItemGroup::ApplyConstraints(GUILayoutConstraints constraints)
{
    if (!constraints)
        return;
    GUILayoutItem::ApplyConstraints(constraints);
    for (std::int32_t i = 0; i < constraints.Length(); ++i)
    {
        GUILayoutConstraint* constraint = constraints.GetAt(i);
        if (constraint == nullptr)
            continue;
        switch (constraint->m_Kind)
        {
            case GUILayoutConstraint::FixedWidth:
            case GUILayoutConstraint::MinWidth:
            case GUILayoutConstraint::MaxWidth: m_WidthOptionSet = true; break;
            case GUILayoutConstraint::FixedHeight:
            case GUILayoutConstraint::MinHeight:
            case GUILayoutConstraint::MaxHeight: m_HeightOptionSet = true; break;
            case GUILayoutConstraint::Spacing: m_Spacing = static_cast<float>(constraint->IntValue()); break;
            default: break;
        }
    }
}

void GUILayoutItemGroup::MeasureWidth()
{
    Measure(true);
}

void GUILayoutItemGroup::MeasureHeight()
{
    Measure(false);
}

void GUILayoutItemGroup::PlaceHorizontally(float x, float width)
{
    Place(true, x, width);
}

void GUILayoutItemGroup::PlaceVertically(float y, float height)
{
    Place(false, y, height);
}

// One axis' size pass. Along the stacking axis children add up, neighbouring margins collapse to
// the larger one; across it the widest child counts. A style-less group hands its children's outer
// margins up as its own margin instead of keeping them as padding.
void GUILayoutItemGroup::Measure(bool widthAxis)
{
    using namespace GUILayoutEngineDetail;
    const Axis& axis = AxisOf(widthAxis);
    GUIStyle* style = m_Style;
    const Sides padding = SidesOf(style->get_padding(), widthAxis);
    const std::int32_t count = m_Items.Count();
    if (count == 0)
    {
        this->*axis.minSize = this->*axis.maxSize = static_cast<float>(padding.first + padding.second);
        return;
    }
    float& contentMin = this->*axis.contentMin;
    float& contentMax = this->*axis.contentMax;
    std::int32_t& stretchCount = this->*axis.stretchCount;
    contentMin = contentMax = 0.0F;
    stretchCount = 0;
    std::int32_t firstMin = 0, secondMin = 0;
    const bool stacking = widthAxis ? !m_Vertical : m_Vertical;
    if (!stacking)
    {
        bool first = true;
        for (GUILayoutItem* item : m_Items)
        {
            MeasureItem(item, widthAxis);
            const Sides margin = SidesOf(item->GetMargin(), widthAxis);
            if (!item->IsSpacer())
            {
                if (first)
                {
                    firstMin = margin.first;
                    secondMin = margin.second;
                    first = false;
                }
                else
                {
                    firstMin = std::min(firstMin, margin.first);
                    secondMin = std::min(secondMin, margin.second);
                }
                // Widths take the children's margins in and then the shared part off; heights
                // compare the children alone.
                const float around = widthAxis ? static_cast<float>(margin.first + margin.second) : 0.0F;
                contentMin = std::max(contentMin, item->*axis.minSize + around);
                contentMax = std::max(contentMax, item->*axis.maxSize + around);
            }
            stretchCount += item->*axis.stretch;
        }
        if (widthAxis)
        {
            contentMin -= static_cast<float>(firstMin + secondMin);
            contentMax -= static_cast<float>(firstMin + secondMin);
        }
    }
    else
    {
        std::int32_t lastSecond = 0;
        bool first = true;
        for (GUILayoutItem* item : m_Items)
        {
            MeasureItem(item, widthAxis);
            const Sides margin = SidesOf(item->GetMargin(), widthAxis);
            if (!item->IsSpacer())
            {
                const float gap = first ? 0.0F : static_cast<float>(std::max(lastSecond, margin.first));
                contentMin += item->*axis.minSize + m_Spacing + gap;
                contentMax += item->*axis.maxSize + m_Spacing + gap;
                lastSecond = margin.second;
                first = false;
            }
            else
            {
                contentMin += item->*axis.minSize;
                contentMax += item->*axis.maxSize;
            }
            stretchCount += item->*axis.stretch;
        }
        contentMin -= m_Spacing;
        contentMax -= m_Spacing;
        firstMin = SidesOf(m_Items.GetAt(0)->GetMargin(), widthAxis).first;
        secondMin = lastSecond;
    }

    // A constraint on the other axis keeps the margins inside the group.
    const bool otherOptionSet = widthAxis ? m_HeightOptionSet : m_WidthOptionSet;
    float firstPad = 0.0F, secondPad = 0.0F;
    if (style != GUIStyle::get_none() || otherOptionSet)
    {
        firstPad = static_cast<float>(std::max(padding.first, firstMin));
        secondPad = static_cast<float>(std::max(padding.second, secondMin));
    }
    else
    {
        SetSides(m_OwnMargin, widthAxis, firstMin, secondMin);
    }

    float& minSize = this->*axis.minSize;
    float& maxSize = this->*axis.maxSize;
    std::int32_t& stretch = this->*axis.stretch;
    minSize = std::max(minSize, contentMin + firstPad + secondPad);
    if (maxSize == 0.0F)
    {
        const bool styleStretches = widthAxis ? style->get_stretchWidth() : style->get_stretchHeight();
        stretch += stretchCount + (styleStretches ? 1 : 0);
        maxSize = contentMax + firstPad + secondPad;
    }
    else
    {
        stretch = 0;
    }
    maxSize = std::max(maxSize, minSize);
    const float fixedSize = widthAxis ? style->get_fixedWidth() : style->get_fixedHeight();
    if (fixedSize != 0.0F)
    {
        minSize = maxSize = fixedSize;
        stretch = 0;
    }
}

void GUILayoutItemGroup::Place(bool widthAxis, float position, float size)
{
    using namespace GUILayoutEngineDetail;
    const Axis& axis = AxisOf(widthAxis);
    if (widthAxis)
        GUILayoutItem::PlaceHorizontally(position, size);
    else
    {
        GUILayoutItem::PlaceVertically(position, size);
        if (m_Items.Count() == 0)
            return;
    }
    if (m_ResetOrigin)
        position = 0.0F;
    GUIStyle* style = m_Style;
    const bool isNone = style == GUIStyle::get_none();
    const bool stacking = widthAxis ? !m_Vertical : m_Vertical;
    const Sides padding = SidesOf(style->get_padding(), widthAxis);

    if (!stacking)
    {
        if (isNone)
        {
            const Sides own = SidesOf(GetMargin(), widthAxis);
            const float base = position - static_cast<float>(own.first);
            const float baseSize = size + static_cast<float>(own.first + own.second);
            for (GUILayoutItem* item : m_Items)
            {
                const Sides margin = SidesOf(item->GetMargin(), widthAxis);
                const float start = base + static_cast<float>(margin.first);
                const float available = baseSize - static_cast<float>(margin.first + margin.second);
                if (item->*axis.stretch != 0)
                    PlaceItem(item, widthAxis, start, available);
                else
                    PlaceItem(item, widthAxis, start, Clamp(available, item->*axis.minSize, item->*axis.maxSize));
            }
        }
        else
        {
            for (GUILayoutItem* item : m_Items)
            {
                const Sides margin = SidesOf(item->GetMargin(), widthAxis);
                const float first = static_cast<float>(std::max(margin.first, padding.first));
                const float second = static_cast<float>(std::max(margin.second, padding.second));
                const float available = size - second - first;
                if (item->*axis.stretch != 0)
                    PlaceItem(item, widthAxis, position + first, available);
                else
                    PlaceItem(item, widthAxis, position + first,
                              Clamp(available, item->*axis.minSize, item->*axis.maxSize));
            }
        }
        return;
    }

    const std::int32_t count = m_Items.Count();
    if (!isNone)
    {
        float first = static_cast<float>(padding.first);
        float second = static_cast<float>(padding.second);
        if (count > 0)
        {
            first = std::max(first, static_cast<float>(SidesOf(m_Items.GetAt(0)->GetMargin(), widthAxis).first));
            second =
                std::max(second, static_cast<float>(SidesOf(m_Items.GetAt(count - 1)->GetMargin(), widthAxis).second));
        }
        position += first;
        size -= first + second;
    }
    const float contentMin = this->*axis.contentMin;
    const float contentMax = this->*axis.contentMax;
    const std::int32_t stretchCount = this->*axis.stretchCount;
    const float available = size - m_Spacing * static_cast<float>(count - 1);
    float t = 0.0F;
    if (contentMin != contentMax)
        t = Clamp((available - contentMin) / (contentMax - contentMin), 0.0F, 1.0F);
    float extra = 0.0F;
    if (available > contentMax && stretchCount >= 1)
        extra = (available - contentMax) / static_cast<float>(stretchCount);
    std::int32_t lastSecond = 0;
    bool first = true;
    for (GUILayoutItem* item : m_Items)
    {
        float itemSize = item->*axis.minSize + (item->*axis.maxSize - item->*axis.minSize) * t;
        if (!item->IsSpacer())
        {
            const Sides margin = SidesOf(item->GetMargin(), widthAxis);
            position += static_cast<float>(std::max(first ? 0 : margin.first, lastSecond));
            lastSecond = margin.second;
            first = false;
        }
        itemSize += extra * static_cast<float>(item->*axis.stretch);
        PlaceItem(item, widthAxis, RoundHalfEven(position), RoundHalfEven(itemSize));
        position += itemSize + m_Spacing;
    }
}

GUILayoutItem* GUILayoutItemGroup::NextItem()
{
    if (m_Cursor < m_Items.Count())
        return m_Items.GetAt(m_Cursor++);
    Event* current = Event::get_current();
    const std::string type =
        current != nullptr ? EventType::Name(current->get_rawType())->ToUTF8() : std::string("no event");
    Kestro::Raise<Kestro::ArgumentException>("Getting control " + std::to_string(m_Cursor) +
                                             "'s position in a group with only " + std::to_string(m_Items.Count()) +
                                             " controls when doing " + type +
                                             ": the calls differ from those of the layout event.");
}

Rect GUILayoutItemGroup::LastItemRect()
{
    if (m_Cursor == 0)
    {
        Debug::LogError(Kestro::String::New("There is no control before this one in the group to take the rect of."));
        return PlaceholderRect();
    }
    if (m_Cursor <= m_Items.Count())
        return m_Items.GetAt(m_Cursor - 1)->m_Rect;
    Event* current = Event::get_current();
    const std::string type =
        current != nullptr ? EventType::Name(current->get_type())->ToUTF8() : std::string("no event");
    Debug::LogError(Kestro::String::New("Getting control " + std::to_string(m_Cursor) +
                                        "'s position in a group with only " + std::to_string(m_Items.Count()) +
                                        " controls when doing " + type));
    return PlaceholderRect();
}

Kestro::String* GUILayoutItemGroup::ToString()
{
    const std::string indentation(static_cast<std::size_t>(std::max(s_Indent, 0)), ' ');
    std::string text = indentation + GUILayoutItem::ToString()->ToUTF8() + " content height " +
                       std::to_string(m_ContentMinHeight) + " {\n";
    s_Indent += 4;
    for (GUILayoutItem* item : m_Items)
        text += item->ToString()->ToUTF8() + "\n";
    text += indentation + "}";
    s_Indent -= 4;
    return Kestro::String::New(text);
}

// --- Word-wrapped items ---------------------------------------------------------------------------------

void GUILayoutWordWrapItem::Ctor(GUIStyle* style, GUIContent* content, GUILayoutConstraints constraints)
{
    GUILayoutItem::Ctor(0, 0, 0, 0, style);
    m_Content = GUILayoutEngineDetail::NewScriptObject<GUIContent>();
    m_Content->CtorCopy(content);
    ApplyConstraints(constraints);
    m_ForcedMinHeight = m_MinHeight;
    m_ForcedMaxHeight = m_MaxHeight;
}

void GUILayoutWordWrapItem::MeasureWidth()
{
    if (m_MinWidth != 0.0F && m_MaxWidth != 0.0F)
        return;
    float minimum = 0.0F, maximum = 0.0F;
    m_Style->CalcMinMaxWidth(m_Content, minimum, maximum);
    if (m_MinWidth == 0.0F)
        m_MinWidth = minimum;
    if (m_MaxWidth == 0.0F)
        m_MaxWidth = maximum;
}

void GUILayoutWordWrapItem::MeasureHeight()
{
    if (m_ForcedMinHeight != 0.0F && m_ForcedMaxHeight != 0.0F)
        return;
    const float height = m_Style->CalcHeight(m_Content, m_Rect.m_Width);
    m_MinHeight = m_ForcedMinHeight != 0.0F ? m_ForcedMinHeight : height;
    m_MaxHeight = m_ForcedMaxHeight != 0.0F ? m_ForcedMaxHeight : height;
}

// --- Scroll groups --------------------------------------------------------------------------------------

namespace GUILayoutEngineDetail
{
constexpr float kScrollMinimum = 32.0F;
}

void GUILayoutScrollGroup::Ctor()
{
    m_ScrollsHorizontally = true;
    m_ScrollsVertically = true;
    GUILayoutItemGroup::Ctor();
}

void GUILayoutScrollGroup::MeasureWidth()
{
    const float savedMin = m_MinWidth, savedMax = m_MaxWidth;
    if (m_ScrollsHorizontally)
        m_MinWidth = m_MaxWidth = 0.0F;
    GUILayoutItemGroup::MeasureWidth();
    m_NaturalMinWidth = m_MinWidth;
    m_NaturalMaxWidth = m_MaxWidth;
    if (!m_ScrollsHorizontally)
        return;
    m_MinWidth = std::min(m_MinWidth, GUILayoutEngineDetail::kScrollMinimum);
    if (savedMin != 0.0F)
        m_MinWidth = savedMin;
    if (savedMax != 0.0F)
    {
        m_MaxWidth = savedMax;
        m_StretchWidth = 0;
    }
}

void GUILayoutScrollGroup::PlaceHorizontally(float x, float width)
{
    float contentWidth = width;
    if (m_HasVerticalBar && m_VerticalBarStyle != nullptr)
        contentWidth -=
            m_VerticalBarStyle->get_fixedWidth() + static_cast<float>(m_VerticalBarStyle->get_margin()->get_left());
    if (m_ScrollsHorizontally && contentWidth < m_NaturalMinWidth)
    {
        m_HasHorizontalBar = true;
        m_MinWidth = m_NaturalMinWidth;
        m_MaxWidth = m_NaturalMaxWidth;
        GUILayoutItemGroup::PlaceHorizontally(x, m_NaturalMinWidth);
        m_Rect.m_Width = width;
        m_ViewWidth = m_NaturalMinWidth;
        return;
    }
    m_HasHorizontalBar = false;
    if (m_ScrollsHorizontally)
    {
        m_MinWidth = m_NaturalMinWidth;
        m_MaxWidth = m_NaturalMaxWidth;
    }
    GUILayoutItemGroup::PlaceHorizontally(x, contentWidth);
    m_Rect.m_Width = width;
    m_ViewWidth = contentWidth;
}

void GUILayoutScrollGroup::MeasureHeight()
{
    const float savedMin = m_MinHeight, savedMax = m_MaxHeight;
    if (m_ScrollsVertically)
        m_MinHeight = m_MaxHeight = 0.0F;
    GUILayoutItemGroup::MeasureHeight();
    m_NaturalMinHeight = m_MinHeight;
    m_NaturalMaxHeight = m_MaxHeight;
    if (m_HasHorizontalBar && m_HorizontalBarStyle != nullptr)
    {
        const float bar =
            m_HorizontalBarStyle->get_fixedHeight() + static_cast<float>(m_HorizontalBarStyle->get_margin()->get_top());
        m_MinHeight += bar;
        m_MaxHeight += bar;
    }
    if (!m_ScrollsVertically)
        return;
    m_MinHeight = std::min(m_MinHeight, GUILayoutEngineDetail::kScrollMinimum);
    if (savedMin != 0.0F)
        m_MinHeight = savedMin;
    if (savedMax != 0.0F)
    {
        m_MaxHeight = savedMax;
        m_StretchHeight = 0;
    }
}

void GUILayoutScrollGroup::PlaceVertically(float y, float height)
{
    float contentHeight = height;
    if (m_HasHorizontalBar && m_HorizontalBarStyle != nullptr)
        contentHeight -=
            m_HorizontalBarStyle->get_fixedHeight() + static_cast<float>(m_HorizontalBarStyle->get_margin()->get_top());
    if (m_ScrollsVertically && contentHeight < m_NaturalMinHeight)
    {
        if (!m_HasHorizontalBar && !m_HasVerticalBar)
        {
            float bar = 0.0F;
            if (m_VerticalBarStyle != nullptr)
                bar = m_VerticalBarStyle->get_fixedWidth() +
                      static_cast<float>(m_VerticalBarStyle->get_margin()->get_left());
            m_ViewWidth = std::max(m_Rect.m_Width - bar, m_NaturalMinWidth);
            const float savedWidth = m_Rect.m_Width;
            GUILayoutScrollGroup::PlaceHorizontally(m_Rect.m_XMin, m_ViewWidth);
            GUILayoutScrollGroup::MeasureHeight();
            m_Rect.m_Width = savedWidth;
        }
        const float savedMin = m_MinHeight, savedMax = m_MaxHeight;
        m_MinHeight = m_NaturalMinHeight;
        m_MaxHeight = m_NaturalMaxHeight;
        GUILayoutItemGroup::PlaceVertically(y, m_NaturalMinHeight);
        m_MinHeight = savedMin;
        m_MaxHeight = savedMax;
        m_Rect.m_Height = height;
        m_ViewHeight = m_NaturalMinHeight;
        return;
    }
    if (m_ScrollsVertically)
    {
        m_MinHeight = m_NaturalMinHeight;
        m_MaxHeight = m_NaturalMaxHeight;
    }
    GUILayoutItemGroup::PlaceVertically(y, contentHeight);
    m_Rect.m_Height = height;
    m_ViewHeight = contentHeight;
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_LAYOUT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_LAYOUT_CLASS(OrvexEngine::GUILayoutConstraint, Kestro::Object, "GUILayoutConstraint")
{
    c.Field("kind", &OrvexEngine::GUILayoutConstraint::m_Kind, Kestro::kFieldAssembly);
    c.Field("value", &OrvexEngine::GUILayoutConstraint::m_Value, Kestro::kFieldAssembly);
}

ORVEX_ENGINE_LAYOUT_CLASS(OrvexEngine::GUILayoutItem, Kestro::Object, "GUILayoutItem")
{
    using OrvexEngine::GUILayoutItem;
    c.Field("minWidth", &GUILayoutItem::m_MinWidth);
    c.Field("maxWidth", &GUILayoutItem::m_MaxWidth);
    c.Field("minHeight", &GUILayoutItem::m_MinHeight);
    c.Field("maxHeight", &GUILayoutItem::m_MaxHeight);
    c.Field("rect", &GUILayoutItem::m_Rect);
    c.Field("stretchWidth", &GUILayoutItem::m_StretchWidth);
    c.Field("stretchHeight", &GUILayoutItem::m_StretchHeight);
    c.Field("style", &GUILayoutItem::m_Style, Kestro::kFieldPrivate);
    c.Method<&GUILayoutItem::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_ENGINE_LAYOUT_CLASS(OrvexEngine::GUILayoutItemGroup, OrvexEngine::GUILayoutItem, "GUILayoutItemGroup")
{
    using OrvexEngine::GUILayoutItemGroup;
    c.Field("items", &GUILayoutItemGroup::m_Items);
    c.Field("vertical", &GUILayoutItemGroup::m_Vertical);
    c.Field("resetOrigin", &GUILayoutItemGroup::m_ResetOrigin);
    c.Field("spacing", &GUILayoutItemGroup::m_Spacing);
    c.Field("windowLayout", &GUILayoutItemGroup::m_WindowLayout);
    c.Field("windowId", &GUILayoutItemGroup::m_WindowID);
    c.Field("cursor", &GUILayoutItemGroup::m_Cursor, Kestro::kFieldPrivate);
    c.Field("stretchCountX", &GUILayoutItemGroup::m_StretchCountX, Kestro::kFieldFamily);
    c.Field("stretchCountY", &GUILayoutItemGroup::m_StretchCountY, Kestro::kFieldFamily);
    c.Field("heightOptionSet", &GUILayoutItemGroup::m_HeightOptionSet, Kestro::kFieldFamily);
    c.Field("widthOptionSet", &GUILayoutItemGroup::m_WidthOptionSet, Kestro::kFieldFamily);
    c.Field("contentMinWidth", &GUILayoutItemGroup::m_ContentMinWidth, Kestro::kFieldFamily);
    c.Field("contentMaxWidth", &GUILayoutItemGroup::m_ContentMaxWidth, Kestro::kFieldFamily);
    c.Field("contentMinHeight", &GUILayoutItemGroup::m_ContentMinHeight, Kestro::kFieldFamily);
    c.Field("contentMaxHeight", &GUILayoutItemGroup::m_ContentMaxHeight, Kestro::kFieldFamily);
    c.Field("ownMargin", &GUILayoutItemGroup::m_OwnMargin, Kestro::kFieldPrivate);
    c.Constructor<&GUILayoutItemGroup::Ctor>();
}

ORVEX_ENGINE_LAYOUT_CLASS(OrvexEngine::GUILayoutWordWrapItem, OrvexEngine::GUILayoutItem, "GUILayoutWordWrapItem")
{
    using OrvexEngine::GUILayoutWordWrapItem;
    c.Field("content", &GUILayoutWordWrapItem::m_Content, Kestro::kFieldPrivate);
    c.Field("forcedMinHeight", &GUILayoutWordWrapItem::m_ForcedMinHeight, Kestro::kFieldPrivate);
    c.Field("forcedMaxHeight", &GUILayoutWordWrapItem::m_ForcedMaxHeight, Kestro::kFieldPrivate);
}

ORVEX_ENGINE_LAYOUT_CLASS(OrvexEngine::GUILayoutScrollGroup, OrvexEngine::GUILayoutItemGroup, "GUILayoutScrollGroup")
{
    using OrvexEngine::GUILayoutScrollGroup;
    c.Field("naturalMinWidth", &GUILayoutScrollGroup::m_NaturalMinWidth);
    c.Field("naturalMaxWidth", &GUILayoutScrollGroup::m_NaturalMaxWidth);
    c.Field("naturalMinHeight", &GUILayoutScrollGroup::m_NaturalMinHeight);
    c.Field("naturalMaxHeight", &GUILayoutScrollGroup::m_NaturalMaxHeight);
    c.Field("viewWidth", &GUILayoutScrollGroup::m_ViewWidth);
    c.Field("viewHeight", &GUILayoutScrollGroup::m_ViewHeight);
    c.Field("scrollsHorizontally", &GUILayoutScrollGroup::m_ScrollsHorizontally);
    c.Field("scrollsVertically", &GUILayoutScrollGroup::m_ScrollsVertically);
    c.Field("hasHorizontalBar", &GUILayoutScrollGroup::m_HasHorizontalBar);
    c.Field("hasVerticalBar", &GUILayoutScrollGroup::m_HasVerticalBar);
    c.Field("horizontalBarStyle", &GUILayoutScrollGroup::m_HorizontalBarStyle);
    c.Field("verticalBarStyle", &GUILayoutScrollGroup::m_VerticalBarStyle);
    c.Constructor<&GUILayoutScrollGroup::Ctor>();
}

#pragma once
// Layout groups size and place the children of their rect transform and report the totals as
// their own sizes, so groups nest. The linear groups put the children in one line: along it they
// share the space between their min and preferred sizes, and what is left over by flexible weight;
// across it each child fills the inner size within its min and (unless flexible) preferred size.
// The grid puts every child in a cell of one size and only aligns the whole block.
// Children that are inactive, or whose opt-outs all say exclude, take no part.
//   HorizontalLayoutGroup* row = Add<HorizontalLayoutGroup>(panel);
//   row->set_spacing(5.0F); row->set_childForceExpandWidth(false);

#include "Platform/Kestro/List.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct LayoutGroupBase : EventSystems::UIElementBehaviour
{
    RectOffset* m_Padding;
    // Upper left 0 ... lower right 8, row by row.
    std::int32_t m_ChildAlignment;
    RectTransform* m_Rect;
    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
    Kestro::ListRef<RectTransform*> m_RectChildren;

    void Ctor();

    RectOffset* get_padding() { return m_Padding; }
    void set_padding(RectOffset* value);
    std::int32_t get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(std::int32_t value);
    RectTransform* get_rectTransform();
    Kestro::ListRef<RectTransform*> get_rectChildren() { return m_RectChildren; }

    // Gathers the children taking part; each group adds its own horizontal totals.
    virtual void ComputeSizesHorizontal();
    virtual void ComputeSizesVertical() {}
    virtual void ApplyLayoutHorizontal() {}
    virtual void ApplyLayoutVertical() {}
    float get_minWidth() { return m_TotalMinSize.x; }
    float get_preferredWidth() { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() { return m_TotalFlexibleSize.x; }
    float get_minHeight() { return m_TotalMinSize.y; }
    float get_preferredHeight() { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() { return m_TotalFlexibleSize.y; }
    std::int32_t get_sizePriority() { return 0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    void OnRectTransformDimensionsChange() override;
    virtual void OnTransformChildrenChanged();

    float GetTotalMinSize(std::int32_t axis);
    float GetTotalPreferredSize(std::int32_t axis);
    float GetTotalFlexibleSize(std::int32_t axis);
    // Where a block requiredSpaceWithoutPadding long starts along the axis, by the alignment.
    float GetStartOffset(std::int32_t axis, float requiredSpaceWithoutPadding);
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, std::int32_t axis);
    // The child's near edge pos in from the parent's left (axis 0) or top edge, size long.
    void SetChildAlongAxis(RectTransform* child, std::int32_t axis, float pos, float size);
    bool get_isRootLayoutGroup();
    void SetDirty();

protected:
    // Stores the value and marks the layout dirty, only on a real change.
    template<typename T>
    void SetProperty(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
    float PaddingAlong(std::int32_t axis);
};

struct LinearLayoutGroup : LayoutGroupBase
{
    float m_Spacing;
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;

    void Ctor();
    float get_spacing() { return m_Spacing; }
    void set_spacing(float value) { SetProperty(m_Spacing, value); }
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value) { SetProperty(m_ChildForceExpandWidth, value); }
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value) { SetProperty(m_ChildForceExpandHeight, value); }

    // The totals of one axis: summed along the line, maxima across it.
    void ComputeAlongAxis(std::int32_t axis, bool isVertical);
    void PlaceAlongAxis(std::int32_t axis, bool isVertical);

private:
    void ChildSizes(RectTransform* child, std::int32_t axis, float& min, float& preferred, float& flexible);
};

struct HorizontalLayoutGroup : LinearLayoutGroup
{
    void ComputeSizesHorizontal() override;
    void ComputeSizesVertical() override;
    void ApplyLayoutHorizontal() override;
    void ApplyLayoutVertical() override;
};

struct VerticalLayoutGroup : LinearLayoutGroup
{
    void ComputeSizesHorizontal() override;
    void ComputeSizesVertical() override;
    void ApplyLayoutHorizontal() override;
    void ApplyLayoutVertical() override;
};

enum class GridCorner : std::int32_t
{
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
};

enum class GridFillAxis : std::int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

enum class GridConstraint : std::int32_t
{
    Flexible = 0,
    FixedColumns = 1,
    FixedRows = 2,
};

struct GridLayoutGroup : LayoutGroupBase
{
    GridCorner m_StartCorner;
    GridFillAxis m_StartAxis;
    Vector2 m_CellSize;
    Vector2 m_Spacing;
    GridConstraint m_Constraint;
    std::int32_t m_ConstraintCount;

    void Ctor();
    GridCorner get_startCorner() { return m_StartCorner; }
    void set_startCorner(GridCorner value) { SetProperty(m_StartCorner, value); }
    GridFillAxis get_startAxis() { return m_StartAxis; }
    void set_startAxis(GridFillAxis value) { SetProperty(m_StartAxis, value); }
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value);
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value);
    GridConstraint get_constraint() { return m_Constraint; }
    void set_constraint(GridConstraint value) { SetProperty(m_Constraint, value); }
    std::int32_t get_constraintCount() { return m_ConstraintCount; }
    // Stores at least 1.
    void set_constraintCount(std::int32_t value) { SetProperty(m_ConstraintCount, value < 1 ? 1 : value); }

    void ComputeSizesHorizontal() override;
    void ComputeSizesVertical() override;
    void ApplyLayoutHorizontal() override { PlaceCells(0); }
    void ApplyLayoutVertical() override { PlaceCells(1); }

private:
    // Axis 0 sizes the children as cells; axis 1 places them.
    void PlaceCells(std::int32_t axis);
    // How many cells fit along the axis in the rect's current size (the largest int32 when a cell
    // and its spacing take no room).
    std::int32_t CellsThatFit(std::int32_t axis);
};
} // namespace UI
} // namespace OrvexEngine

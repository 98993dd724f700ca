// Layout rebuilds on real rect transforms: the rect transform calls are bound to the engine's rect
// transform here while the script face of the rect transform is not in this tree (a registered
// face wins), and the test runs the rebuild scheduler's frame itself.

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/EventSystems/Recyclers.h"
#include "Scripts/UI/Layout/LayoutFitters.h"
#include "Scripts/UI/Layout/LayoutGroups.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/Layout/RectLayout.h"
#include "Scripts/UI/Testing/RectTransformStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/BoundedChildTest.h"
#include "Tools/TestSupport/LogCapture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace LayoutTests
{
using namespace OrvexEngine::UI;
using OrvexEngine::Vector2;

// A size source with values the test sets.
struct FixedSize : OrvexEngine::EventSystems::UIElementBehaviour
{
    // Index 0 of each array is the horizontal axis and index 1 the vertical one, matching the axis
    // argument of the size queries.
    float m_Min[2];
    float m_Preferred[2];
    float m_Flexible[2];
    std::int32_t m_Priority;

    // A negative size counts as not set, so a fresh source takes no part in a query until Set
    // gives it values. The priority is not touched here; Sized writes it right after adding the
    // component.
    void Ctor()
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            m_Min[axis] = -1.0F;
            m_Preferred[axis] = -1.0F;
            m_Flexible[axis] = -1.0F;
        }
    }
    // Only stores the numbers and marks nothing for rebuild, so a test that changes them after a
    // layout has run must queue the rebuild itself.
    void Set(int axis, float min, float preferred, float flexible)
    {
        m_Min[axis] = min;
        m_Preferred[axis] = preferred;
        m_Flexible[axis] = flexible;
    }
    // The sizes are plain stored values, so there is nothing to compute in either pass. The method
    // still has to exist because the layout calls both compute methods on a size source by name.
    void Compute() {}
    float MinWidth() { return m_Min[0]; }
    float PreferredWidth() { return m_Preferred[0]; }
    float FlexibleWidth() { return m_Flexible[0]; }
    float MinHeight() { return m_Min[1]; }
    float PreferredHeight() { return m_Preferred[1]; }
    float FlexibleHeight() { return m_Flexible[1]; }
    std::int32_t Priority() { return m_Priority; }
};

// An opt-out that says exclude.
struct Excluder : OrvexEngine::EventSystems::UIElementBehaviour
{
    bool Exclude() { return true; }
};

// Where a child of a group lies: its left edge from the parent's left, its top edge from the
// parent's top, and its size.
struct Placement
{
    float x, y, width, height;
};

// Fixture for tests that build small rect hierarchies, run the queued rebuilds by hand and read
// the result back from the engine's rect transforms. Layout changes made through groups and
// sources show up only after RunRebuilds, while the aspect fitter tests read their rects directly
// after the setter.
class Layout : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        RectTransformStandIns::Register();
        // Runs whatever is already queued, so a test starts with an empty layout queue. The rect
        // transform calls have to be registered first, because the rebuilds go through them.
        RectTransformStandIns::RunRebuilds();
    }

    void TearDown() override
    {
        // Runs what the test left queued before the base fixture takes its objects down, so no
        // rebuild is carried over into the next test.
        RectTransformStandIns::RunRebuilds();
        UIFrameTest::TearDown();
    }

    // A game object with a rect transform size wide and high (anchored at the parent's centre).
    static OrvexEngine::RectTransform* MakeRect(const char* name, OrvexEngine::RectTransform* parent = nullptr,
                                                Vector2 size = Vector2{100.0F, 100.0F})
    {
        OrvexEngine::GameObject* gameObject = Make(name);
        auto* rect = gameObject->AddComponent<OrvexEngine::RectTransform>();
        // When AddComponent hands back nothing, the transform the object already has is used in
        // its place. The cast is unchecked and relies on that transform being a rect transform.
        if (rect == nullptr)
            rect = static_cast<OrvexEngine::RectTransform*>(gameObject->get_transform());
        if (parent != nullptr)
            rect->SetParent(parent, false);
        // Set after parenting, so the size asked for is the last thing written to the rect. The
        // size delta equals the size only while both anchors sit at one point; with stretched
        // anchors it would be the difference from the parent's size.
        RectLayout::SetSizeDelta(rect, size);
        return rect;
    }

    // The component goes on the rect's own game object, so calling this several times for one rect
    // stacks several sources or drivers on the same object.
    template<typename T>
    static T* AddTo(OrvexEngine::RectTransform* rect)
    {
        return rect->get_gameObject()->AddComponent<T>();
    }

    // Gives the same three sizes to both axes, which lets one child serve checks along the line of
    // a group and across it. Pass a negative number for a size the source should leave unset.
    static FixedSize* Sized(OrvexEngine::RectTransform* rect, float min, float preferred, float flexible,
                            std::int32_t priority = 0)
    {
        FixedSize* size = AddTo<FixedSize>(rect);
        size->Set(0, min, preferred, flexible);
        size->Set(1, min, preferred, flexible);
        size->m_Priority = priority;
        return size;
    }

    // Converts from pivot-relative coordinates with y pointing up to distances from the parent's
    // top left corner. The child must have a rect transform as parent and be neither scaled nor
    // rotated.
    static Placement Place(OrvexEngine::RectTransform* child)
    {
        UI::RectTransform* rect = RectTransformStandIns::Native(child);
        const Rectf parent = static_cast<UI::RectTransform*>(rect->GetParent())->GetRect();
        const Rectf own = rect->GetRect();
        const Vector3f local = rect->GetLocalPosition();
        // GetRect is relative to the rect's own pivot, and the local position joins the two
        // pivots. With centred pivots, a 300 wide parent has x = -150; a 90 wide child at local x
        // -95 has own x -45, so its left is -95 - 45 + 150 = 10.
        const float left = local.x + own.x - parent.x;
        // The y axis points up, so the child's top edge is subtracted from the parent's. In a 100
        // tall parent with its top at 50, a centred child 80 tall has its top at 40, which gives
        // 10.
        const float top = (parent.y + parent.height) - (local.y + own.y + own.height);
        return Placement{left, top, own.width, own.height};
    }
};

TEST_F(Layout, SizeQueriesTakeTheHighestPriorityThenTheLargestValueAndSkipNegativeOnes)
{
    OrvexEngine::RectTransform* rect = MakeRect("sized");
    FixedSize* picture = Sized(rect, 0.0F, 40.0F, -1.0F, 0);
    LayoutElement* element = AddTo<LayoutElement>(rect);
    // The element outranks the picture, so its 10 beats the picture's 0. Its preferred width stays
    // unset for now, and an unset value does not block lower priorities.
    element->set_minWidth(10.0F);
    EXPECT_EQ(10.0F, LayoutSizeQuery::GetMinWidth(rect));
    OrvexEngine::Component* source = nullptr;
    // The element has the higher priority but no preferred width, so the query falls through to
    // the picture's 40 and reports the picture as the source.
    EXPECT_EQ(40.0F, LayoutSizeQuery::GetLayoutProperty(rect, &LayoutCalls::PreferredWidth, 0.0F, source));
    EXPECT_EQ(picture, source);
    EXPECT_EQ(40.0F, LayoutSizeQuery::GetPreferredWidth(rect));

    // Two sources of priority 1: the larger value; a disabled element takes no part at all.
    Sized(rect, -1.0F, 30.0F, -1.0F, 1);
    // Now 50 and 30 compete at the same priority and the larger wins. The picture's 40 is out of
    // the running because its priority is lower.
    element->set_preferredWidth(50.0F);
    EXPECT_EQ(50.0F, LayoutSizeQuery::GetPreferredWidth(rect));
    element->set_enabled(false);
    // Priority goes before size: with the element disabled, the 30 of priority 1 beats the
    // picture's larger 40 of priority 0.
    EXPECT_EQ(30.0F, LayoutSizeQuery::GetPreferredWidth(rect));
    EXPECT_EQ(0.0F, LayoutSizeQuery::GetMinWidth(rect)) << "the priority-0 source's 0 stands";
    // A null rect is accepted and gives 0.
    EXPECT_EQ(0.0F, LayoutSizeQuery::GetPreferredWidth(nullptr));
}

TEST_F(Layout, AChangeQueuesTheTopmostGroupOfItsChainOncePerFrame)
{
    OrvexEngine::RectTransform* outer = MakeRect("outer");
    AddTo<VerticalLayoutGroup>(outer);
    OrvexEngine::RectTransform* inner = MakeRect("inner", outer);
    AddTo<HorizontalLayoutGroup>(inner);
    OrvexEngine::RectTransform* leaf = MakeRect("leaf", inner);
    OrvexEngine::RectTransform* loose = MakeRect("loose");
    // Building the hierarchy can queue rebuilds of its own. They are run here so that the queue
    // count and the pool's in-use count below reflect only the explicit marks.
    RectTransformStandIns::RunRebuilds();
    // The pool lives for the whole program: what tests before this one left in use is not its own.
    const std::int32_t inUseBefore = LayoutRootRebuilder::Pool()->get_inUseCount();

    // Both the leaf and the inner group lead up through an unbroken chain of groups to the outer
    // one. The two marks therefore name the same root, and the second is refused as a duplicate.
    LayoutRootRebuilder::MarkLayoutForRebuild(leaf);
    LayoutRootRebuilder::MarkLayoutForRebuild(inner);
    // An assert and not an expect, because the next check reads element 0 of the queue.
    ASSERT_EQ(1, RectTransformStandIns::QueuedLayoutCount());
    EXPECT_EQ(
        outer,
        CanvasRebuildScheduler::get_instance()->m_LayoutQueue->GetAt<LayoutRootRebuilder>(0)->get_rebuildTransform());
    // Read after the mark of the inner group was refused, so at least one rebuilder is already
    // idle. The next refused mark can take that one and give it back, leaving the count as it was;
    // read any earlier, the count could grow by a newly created rebuilder.
    const std::int32_t idle = LayoutRootRebuilder::Pool()->get_idleCount();
    LayoutRootRebuilder::MarkLayoutForRebuild(leaf);
    EXPECT_EQ(idle, LayoutRootRebuilder::Pool()->get_idleCount()) << "the refused rebuilder is back at once";

    // Nothing to lay out: no group above, no driver on itself.
    LayoutRootRebuilder::MarkLayoutForRebuild(loose);
    EXPECT_EQ(1, RectTransformStandIns::QueuedLayoutCount());
    RectTransformStandIns::RunRebuilds();
    EXPECT_EQ(0, RectTransformStandIns::QueuedLayoutCount());
    EXPECT_EQ(inUseBefore, LayoutRootRebuilder::Pool()->get_inUseCount()) << "every rebuilder taken is given back";
}

// Three equal cells with min 20 and preferred 50 are laid out in rows of different widths. Padding
// takes 20 and the two gaps take 10, so the row's min is 60 + 30 = 90 and its preferred width 150
// + 30 = 180.
TEST_F(Layout, HorizontalGroupSharesItsWidthByMinPreferredAndFlexibleSizes)
{
    struct Case
    {
        const char* name;
        float width;
        bool forceExpand;
        std::int32_t alignment;
        float totalFlexible;
        std::vector<float> lefts;
        float childWidth;
    };
    // Force expand shares the 300 - 180 = 120 left over, 40 to each cell, making them 90 wide.
    // Without it the cells stay at 50, and centring moves the first one by half of the 120, from
    // 10 to 70. At width 135 the row is halfway between 90 and 180, so each cell is halfway
    // between 20 and 50, at 35.
    const Case cases[] = {
        {"force expand", 300.0F, true, 0, 3.0F, {10.0F, 105.0F, 200.0F}, 90.0F},
        {"upper left block", 300.0F, false, 0, 0.0F, {10.0F, 65.0F, 120.0F}, 50.0F},
        {"centred block", 300.0F, false, 4, 0.0F, {70.0F, 125.0F, 180.0F}, 50.0F},
        {"between min and preferred", 135.0F, false, 0, 0.0F, {10.0F, 50.0F, 90.0F}, 35.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexEngine::RectTransform* row = MakeRect("row", nullptr, Vector2{c.width, 80.0F});
        HorizontalLayoutGroup* group = AddTo<HorizontalLayoutGroup>(row);
        group->get_padding()->set_left(10);
        group->get_padding()->set_right(10);
        group->set_spacing(5.0F);
        group->set_childForceExpandWidth(c.forceExpand);
        group->set_childAlignment(c.alignment);
        std::vector<OrvexEngine::RectTransform*> children;
        for (int i = 0; i < 3; ++i)
        {
            children.push_back(MakeRect("cell", row));
            Sized(children.back(), 20.0F, 50.0F, -1.0F);
        }
        RectTransformStandIns::RunRebuilds();

        // The group's min and preferred widths come from its children, padding and spacing and not
        // from the width of the row, so they are the same in every case. Only the flexible total
        // changes: force expand counts each cell as 1 although the cells leave theirs unset.
        EXPECT_EQ(90.0F, group->get_minWidth());
        EXPECT_EQ(180.0F, group->get_preferredWidth());
        EXPECT_EQ(c.totalFlexible, group->get_flexibleWidth());
        for (int i = 0; i < 3; ++i)
        {
            const Placement placed = Place(children[i]);
            EXPECT_NEAR(c.lefts[i], placed.x, 1e-3F) << "child " << i;
            EXPECT_NEAR(c.childWidth, placed.width, 1e-3F) << "child " << i;
        }
        // Clears this case's row before the next one is built, since the loop shares one fixture.
        DestroyAllGameObjects();
    }
}

// Height is the cross axis of a horizontal group, so children do not share it: each one is sized
// on its own against the inner height of 100 - 10 - 10 = 80.
TEST_F(Layout, AcrossTheLineChildrenFillTheInnerSizeWithinTheirLimits)
{
    OrvexEngine::RectTransform* row = MakeRect("row", nullptr, Vector2{300.0F, 100.0F});
    HorizontalLayoutGroup* group = AddTo<HorizontalLayoutGroup>(row);
    // With force expand off, a child's own flexible height decides whether it may grow past its
    // preferred height.
    group->set_childForceExpandHeight(false);
    group->get_padding()->set_top(10);
    group->get_padding()->set_bottom(10);
    OrvexEngine::RectTransform* flexible = MakeRect("flexible", row);
    Sized(flexible, 20.0F, 50.0F, 1.0F);
    OrvexEngine::RectTransform* capped = MakeRect("capped", row);
    Sized(capped, 20.0F, 50.0F, -1.0F);
    OrvexEngine::RectTransform* tall = MakeRect("tall", row);
    Sized(tall, 120.0F, 150.0F, -1.0F);
    // Left out: an inactive child, and one whose only opt-out (disabled) says exclude.
    OrvexEngine::RectTransform* inactive = MakeRect("inactive", row);
    inactive->get_gameObject()->SetActive(false);
    OrvexEngine::RectTransform* excluded = MakeRect("excluded", row);
    // A disabled opt-out still keeps its child out of the layout, unlike a disabled size source,
    // which drops out of the size queries.
    AddTo<Excluder>(excluded)->set_enabled(false);
    RectTransformStandIns::RunRebuilds();

    // Five children were made; the inactive and the excluded one are not counted.
    EXPECT_EQ(3, group->get_rectChildren().Count());
    // The flexible child fills all 80 and so starts right at the top padding. The capped child has
    // no flexible height and stops at its preferred 50, and the tall one keeps its min of 120 even
    // though that overflows the row.
    EXPECT_NEAR(80.0F, Place(flexible).height, 1e-3F);
    EXPECT_NEAR(10.0F, Place(flexible).y, 1e-3F);
    EXPECT_NEAR(50.0F, Place(capped).height, 1e-3F);
    EXPECT_NEAR(120.0F, Place(tall).height, 1e-3F) << "never below its min";
}

// The grid is wide enough for exactly three cells: 3 * 100 + 2 * 10 = 320. This is the boundary
// where a small rounding error in the division could lose a column, which the guard is there to
// prevent.
TEST_F(Layout, GridCountsCellsWithItsGuardAndFillsFromItsStartCorner)
{
    OrvexEngine::RectTransform* grid = MakeRect("grid", nullptr, Vector2{320.0F, 400.0F});
    GridLayoutGroup* group = AddTo<GridLayoutGroup>(grid);
    group->set_spacing(Vector2{10.0F, 10.0F});
    std::vector<OrvexEngine::RectTransform*> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(MakeRect("cell", grid));
    RectTransformStandIns::RunRebuilds();
    // Cells fill row by row in steps of 110, the cell size of 100 plus the spacing of 10, so cell
    // 6 opens the third row at 220.
    const float expected[7][2] = {{0, 0}, {110, 0}, {220, 0}, {0, 110}, {110, 110}, {220, 110}, {0, 220}};
    for (int i = 0; i < 7; ++i)
    {
        const Placement placed = Place(cells[i]);
        EXPECT_NEAR(expected[i][0], placed.x, 1e-3F) << "cell " << i;
        EXPECT_NEAR(expected[i][1], placed.y, 1e-3F) << "cell " << i;
        EXPECT_EQ(100.0F, placed.width);
    }
    // Three rows need 3 * 100 + 2 * 10 = 320. The flexible width below is negative, which means
    // the grid leaves it unset.
    EXPECT_EQ(320.0F, group->get_preferredHeight()) << "three rows";
    EXPECT_EQ(-1.0F, group->get_flexibleWidth());

    // The first child in the bottom-right cell, the next ones up that column.
    group->set_startCorner(GridCorner::BottomRight);
    group->set_startAxis(GridFillAxis::Vertical);
    group->set_constraint(GridConstraint::FixedRows);
    group->set_constraintCount(3);
    RectTransformStandIns::RunRebuilds();
    // The start corner changes the order inside the block of cells, not where the block lies. The
    // bottom row is at 220, two steps down from the top, and not at the 300 that the bottom edge
    // of a 400 tall grid would give.
    EXPECT_NEAR(220.0F, Place(cells[0]).x, 1e-3F);
    EXPECT_NEAR(220.0F, Place(cells[0]).y, 1e-3F);
    EXPECT_NEAR(220.0F, Place(cells[1]).x, 1e-3F);
    EXPECT_NEAR(110.0F, Place(cells[1]).y, 1e-3F);
    // With three rows filled upwards, cells 0 to 2 take the right column and cell 3 begins the
    // next column to the left.
    EXPECT_NEAR(110.0F, Place(cells[3]).x, 1e-3F);

    // Fixed columns: rows = ceil(n / 3 - 0.001).
    group->set_constraint(GridConstraint::FixedColumns);
    // The count of 3 set for the rows now applies to columns. Seven cells give ceil(2.332) = 3
    // rows; six give ceil(1.999) = 2, and the height falls to 2 * 100 + 10 = 210.
    RectTransformStandIns::RunRebuilds();
    EXPECT_EQ(320.0F, group->get_preferredHeight()) << "seven children, three rows";
    // A bare child says nothing when it goes inactive: the grid is marked by hand.
    cells[6]->get_gameObject()->SetActive(false);
    LayoutRootRebuilder::MarkLayoutForRebuild(grid);
    RectTransformStandIns::RunRebuilds();
    EXPECT_EQ(210.0F, group->get_preferredHeight()) << "six children, two rows";

    // The cell count is divided by this number, so the setter raises zero and negative counts to
    // 1.
    group->set_constraintCount(0);
    EXPECT_EQ(1, group->get_constraintCount());
    group->set_constraintCount(-4);
    EXPECT_EQ(1, group->get_constraintCount());
}

TEST_F(Layout, AspectFitterDrivesOneSideFromTheOtherOrFromItsParent)
{
    struct Case
    {
        AspectRule rule;
        Vector2 sizeDelta;
    };
    // The parent is 100 by 100 and the ratio is 2. Covering it takes 200 by 100 and fitting inside
    // takes 100 by 50. The fitter stretches the child's anchors over the parent, so the size
    // deltas are the differences: (100, 0) and (0, -50).
    const Case cases[] = {
        {AspectRule::CoverParent, Vector2{100.0F, 0.0F}},
        {AspectRule::FitInsideParent, Vector2{0.0F, -50.0F}},
    };
    for (const Case& c : cases)
    {
        OrvexEngine::RectTransform* parent = MakeRect("parent");
        OrvexEngine::RectTransform* child = MakeRect("child", parent, Vector2{10.0F, 10.0F});
        AspectRatioFitter* fitter = AddTo<AspectRatioFitter>(child);
        fitter->set_aspectRatio(2.0F);
        fitter->set_aspectRule(c.rule);
        // Read without running the rebuilds: the fitter applies the new rule inside the setter.
        const Vector2f sizeDelta = RectTransformStandIns::Native(child)->GetSizeDelta();
        EXPECT_EQ(c.sizeDelta.x, sizeDelta.x) << static_cast<int>(c.rule);
        EXPECT_EQ(c.sizeDelta.y, sizeDelta.y) << static_cast<int>(c.rule);
        DestroyAllGameObjects();
    }
    OrvexEngine::RectTransform* wide = MakeRect("wide", nullptr, Vector2{300.0F, 10.0F});
    AspectRatioFitter* fitter = AddTo<AspectRatioFitter>(wide);
    fitter->set_aspectRatio(2.0F);
    fitter->set_aspectRule(AspectRule::WidthDrivesHeight);
    // The height follows from the width alone, 300 / 2 = 150, so this rule works on a rect without
    // a parent.
    EXPECT_EQ(150.0F, RectTransformStandIns::Native(wide)->GetRect().height);
}

// The values a stored field or a script may hold that no sane layout uses.
const float kExtremeValues[] = {0.0F,
                                -0.0F,
                                -3.0F,
                                1e-30F,
                                1e30F,
                                2147483648.0F,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()};

// Recognises the fitter's refusals by a piece of their message text. If that wording changes, the
// count drops to 0 and the checks that expect a warning fail, so change both together.
size_t CountFitterWarnings(const LogCapture& log)
{
    size_t count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message.find("AspectRatioFitter: an aspect ratio of") != std::string::npos ? 1 : 0;
    return count;
}

// Each extreme value as the stored ratio, as the ratio a script sets, as the sizes of the rect and
// its parent under every rule, and as the sizes and spacings of groups and layout elements: each case ends (a ratio
// that divides to infinity or NaN used to recurse through the rect's change message until the stack ran out) with a
// finite rect wherever the sizes were finite, and an unusable ratio is refused with a message.
TEST_F(Layout, DISABLED_AspectFitterExtremeValuesChild)
{
    // Comes before anything is built, so the bound already holds for the first extreme value.
    BoundChildAddressSpace();
    const AspectRule rules[] = {AspectRule::WidthDrivesHeight, AspectRule::HeightDrivesWidth,
                                AspectRule::FitInsideParent, AspectRule::CoverParent};
    for (float value : kExtremeValues)
    {
        // Very small and very large positive ratios such as 1e-30 and 1e30 are usable. Both zeros,
        // the negative number, NaN and the infinities are not.
        const bool usable = std::isfinite(value) && value > 0.0F;
        for (AspectRule rule : rules)
        {
            const std::string label = std::to_string(value) + " rule " + std::to_string(static_cast<int>(rule));
            {
                // The capture lives only in this block, so the count covers these two fitters and
                // nothing the groups further down may log.
                LogCapture log;
                OrvexEngine::RectTransform* parent = MakeRect("parent", nullptr, Vector2{300.0F, 200.0F});
                OrvexEngine::RectTransform* child = MakeRect("child", parent, Vector2{120.0F, 80.0F});
                AspectRatioFitter* stored = AddTo<AspectRatioFitter>(child);
                // Written straight to the field to go round the setter's check. The value is
                // therefore judged only when setting the rule makes the fitter apply it.
                stored->m_AspectRatio = value; // as read from a scene
                stored->set_aspectRule(rule);
                EXPECT_EQ(usable ? value : 1.0F, stored->get_aspectRatio()) << label;
                EXPECT_EQ(usable ? 0U : 1U, CountFitterWarnings(log)) << label;
                const Vector2f size = RectTransformStandIns::Native(child)->GetSizeDelta();
                // Even the extreme usable ratios stay within float range: a height of 80 times
                // 1e30 is 8e31, and a width of 120 divided by 1e-30 is 1.2e32, both far below the
                // float limit of about 3.4e38.
                EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y)) << label;

                AspectRatioFitter* scripted = AddTo<AspectRatioFitter>(MakeRect("scripted", parent));
                // The rule goes first here, so the fitter is already driving the rect when the
                // script's ratio arrives.
                scripted->set_aspectRule(rule);
                scripted->set_aspectRatio(value);
                EXPECT_EQ(usable ? value : 1.0F, scripted->get_aspectRatio()) << label;
                // The log is shared with the stored fitter above, so an unusable value has now
                // been reported twice, once by each.
                EXPECT_EQ(usable ? 0U : 2U, CountFitterWarnings(log)) << label;
            }
            // The value as the sizes of groups and layout elements around the rect.
            {
                OrvexEngine::RectTransform* grid = MakeRect("grid", nullptr, Vector2{value, 100.0F});
                GridLayoutGroup* cells = AddTo<GridLayoutGroup>(grid);
                cells->set_cellSize(Vector2{value, 10.0F});
                cells->set_spacing(Vector2{value, value});
                // The row is a cell of the grid, a group for its own cells and, through the fitter
                // added below, sized by its content, so the value reaches the nested drivers from
                // several sides at once.
                OrvexEngine::RectTransform* row = MakeRect("row", grid, Vector2{100.0F, value});
                AddTo<HorizontalLayoutGroup>(row)->set_spacing(value);
                for (int i = 0; i < 2; ++i)
                {
                    LayoutElement* element = AddTo<LayoutElement>(MakeRect("cell", row));
                    element->set_minWidth(value);
                    element->set_preferredHeight(value);
                    element->set_flexibleWidth(value);
                }
                ContentSizeFitter* fitter = AddTo<ContentSizeFitter>(row);
                fitter->set_horizontalFit(SizeFit::Preferred);
                fitter->set_verticalFit(SizeFit::Minimum);
                // Nothing is checked after this: the sizes themselves may be infinite or NaN here,
                // and the case passes by coming to an end.
                RectTransformStandIns::RunRebuilds();
            }
            // The value as the sizes around a fitter with a sane ratio.
            OrvexEngine::RectTransform* parent = MakeRect("parent", nullptr, Vector2{value, value});
            OrvexEngine::RectTransform* child = MakeRect("child", parent, Vector2{value, 50.0F});
            AspectRatioFitter* fitter = AddTo<AspectRatioFitter>(child);
            fitter->set_aspectRatio(2.0F);
            fitter->set_aspectRule(rule);
            // The fitter is already active, so each of these two writes sends a size change
            // through it: first the child's own height, then the width of the parent that the fit
            // and cover rules depend on.
            RectLayout::SetSizeDelta(child, Vector2{50.0F, value});
            RectLayout::SetSizeDelta(parent, Vector2{value, 10.0F});
            RectTransformStandIns::RunRebuilds();
            DestroyAllGameObjects();
        }
    }
}

TEST_F(Layout, AspectFitterExtremeValuesFinishInBoundedTimeAndMemory)
{
    // The child test is disabled, so an ordinary run skips it and only this call starts it. The
    // string has to match its suite and test name exactly; the compiler does not notice when one
    // of them is renamed alone.
    EXPECT_TRUE(PassesInBoundedChild("Layout.DISABLED_AspectFitterExtremeValuesChild", 120));
}

TEST_F(Layout, ContentFitterSizesItsRectToTheGroupOnIt)
{
    OrvexEngine::RectTransform* row = MakeRect("row", nullptr, Vector2{10.0F, 10.0F});
    HorizontalLayoutGroup* group = AddTo<HorizontalLayoutGroup>(row);
    group->set_spacing(5.0F);
    for (int i = 0; i < 3; ++i)
        Sized(MakeRect("cell", row), 20.0F, 50.0F, -1.0F);
    // The fitter and the group sit on one object: the group supplies the sizes and the fitter
    // applies them. As a driver of its own rect the fitter goes before the group, which then
    // places the cells in the fitted width.
    ContentSizeFitter* fitter = AddTo<ContentSizeFitter>(row);
    RectTransformStandIns::RunRebuilds();
    EXPECT_EQ(10.0F, RectTransformStandIns::Native(row)->GetRect().width) << "both fits None drive nothing";

    fitter->set_horizontalFit(SizeFit::Preferred);
    fitter->set_verticalFit(SizeFit::Minimum);
    RectTransformStandIns::RunRebuilds();
    // Three preferred widths and two gaps, 3 * 50 + 2 * 5 = 160. Across the line the sizes are not
    // added up, so the min height is that of the largest cell, 20.
    EXPECT_EQ(160.0F, RectTransformStandIns::Native(row)->GetRect().width);
    EXPECT_EQ(20.0F, RectTransformStandIns::Native(row)->GetRect().height);
}
} // namespace LayoutTests

// Registers a test type as a script class in the test image. The body that follows each use
// describes the class through the builder c.
#define LAYOUT_TEST_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, MonoTest::kTestImage, "LayoutTests", name)

LAYOUT_TEST_CLASS(LayoutTests::FixedSize, OrvexEngine::EventSystems::UIElementBehaviour, "FixedSize")
{
    using LayoutTests::FixedSize;
    constexpr std::uint16_t kPublicVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    // Size sources are found by interface, so without this the component would sit on the object
    // unnoticed.
    c.Implements<OrvexEngine::UI::ILayoutSizeSource>();
    c.Constructor<&FixedSize::Ctor>();
    // The layout finds these methods by name through the runtime, so each string must match the
    // interface's method exactly. One empty Compute serves both axes.
    c.Method<&FixedSize::Compute>("ComputeSizesHorizontal", kPublicVirtual);
    c.Method<&FixedSize::Compute>("ComputeSizesVertical", kPublicVirtual);
    c.Method<&FixedSize::MinWidth>("get_minWidth", kPublicVirtual);
    c.Method<&FixedSize::PreferredWidth>("get_preferredWidth", kPublicVirtual);
    c.Method<&FixedSize::FlexibleWidth>("get_flexibleWidth", kPublicVirtual);
    c.Method<&FixedSize::MinHeight>("get_minHeight", kPublicVirtual);
    c.Method<&FixedSize::PreferredHeight>("get_preferredHeight", kPublicVirtual);
    c.Method<&FixedSize::FlexibleHeight>("get_flexibleHeight", kPublicVirtual);
    c.Method<&FixedSize::Priority>("get_sizePriority", kPublicVirtual);
}

LAYOUT_TEST_CLASS(LayoutTests::Excluder, OrvexEngine::EventSystems::UIElementBehaviour, "Excluder")
{
    using LayoutTests::Excluder;
    // The class has no fields and registers no constructor; the interface and its single getter
    // are all the layout needs from it.
    c.Implements<OrvexEngine::UI::ILayoutOptOut>();
    c.Method<&Excluder::Exclude>("get_excludeFromLayout", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

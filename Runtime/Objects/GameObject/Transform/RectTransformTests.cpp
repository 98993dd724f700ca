/*
 * Checks the layout arithmetic, the message order, the link between local and anchored position,
 * re-parenting, removal and serialization of rect transforms. The hierarchy tests build a few
 * listening game objects, change values through the setters and compare rects as text and messages
 * as ordered lists. Each test destroys the objects it made. The reapply counter is a global shared
 * with the installed hook, so the test that uses it resets the counter first and uninstalls the
 * hook again.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/TransformTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RectTransformTests
{
UI::RectTransform& RectOf(Orvex::GameObject* gameObject)
{
    // The result is dereferenced untested, so the game object must carry a rect transform.
    return *ToRectTransform(gameObject->QueryTransform());
}

std::string Describe(const Rectf& rect)
{
    // The %g format prints six significant digits without trailing zeros, which hides tiny
    // rounding errors and keeps the expected texts short.
    return FormatString("%g %g %g %g", rect.x, rect.y, rect.width, rect.height);
}

// The hook is a plain function pointer that cannot capture state, so the count lives in a global.
int s_Reapplied = 0;
void CountReapply(UI::RectTransform&)
{
    ++s_Reapplied;
}
} // namespace RectTransformTests

using RectTransformTests::Describe;
using RectTransformTests::RectOf;

TEST(RectTransform, TheRectFollowsTheAnchorsInTheFathersRect)
{
    TransformMessageRecorder messages;
    // Under a father that is no rect transform: the size delta around the anchored position.
    Orvex::GameObject* father = NewListeningGameObject("father", nullptr, true);
    UI::RectTransform& fatherRect = RectOf(father);
    // The default size delta of 100 and pivot of 0.5 put the lower edge at 0 - 100 * 0.5 = -50.
    EXPECT_EQ("-50 -50 100 100", Describe(fatherRect.GetRect()));
    EXPECT_EQ(Vector3f(0.0F, 0.0F, 0.0F), fatherRect.GetLocalPosition());
    fatherRect.SetSizeDelta(Vector2f(200.0F, 100.0F));
    EXPECT_EQ("-100 -50 200 100", Describe(fatherRect.GetRect()));

    // Stretched over the father's 200 x 100 rect at (-100, -50).
    Orvex::GameObject* child = NewListeningGameObject("child", father, true);
    UI::RectTransform& childRect = RectOf(child);
    childRect.SetAnchorMin(Vector2f(0.0F, 0.0F));
    childRect.SetAnchorMax(Vector2f(1.0F, 1.0F));
    // Until here the default size delta of 100 was added to the stretch, giving 300 x 200; zero
    // makes the child match its father.
    childRect.SetSizeDelta(Vector2f(0.0F, 0.0F));
    EXPECT_EQ("-100 -50 200 100", Describe(childRect.GetRect()));
    EXPECT_EQ(Vector3f(0.0F, 0.0F, 0.0F), childRect.GetLocalPosition());

    // A pivot in the lower-left corner moves the position there.
    childRect.SetPivot(Vector2f(0.0F, 0.0F));
    // The rect itself stays where it was in the father's space. The reference point moved to its
    // corner, so the position takes the offset and the relative origin becomes 0.
    EXPECT_EQ(Vector3f(-100.0F, -50.0F, 0.0F), childRect.GetLocalPosition());
    EXPECT_EQ("0 0 200 100", Describe(childRect.GetRect()));
    DestroyTestHierarchy(father);
}

TEST(RectTransform, ALayoutChangeReachesTheDeepestRectsFirstAndAnEqualValueSendsNothing)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* root = NewListeningGameObject("root", nullptr, true);
    Orvex::GameObject* middle = NewListeningGameObject("middle", root, true);
    Orvex::GameObject* leaf = NewListeningGameObject("leaf", middle, true);
    Orvex::GameObject* fixed = NewListeningGameObject("fixed", root, true);
    for (Orvex::GameObject* stretched : {middle, leaf})
    {
        // Stretched anchors make both sizes depend on the father's, so a change at the root has to
        // pass through middle to reach leaf.
        RectOf(stretched).SetAnchorMin(Vector2f(0.0F, 0.0F));
        RectOf(stretched).SetAnchorMax(Vector2f(1.0F, 1.0F));
    }
    (void)fixed;
    // Drops what the set-up itself caused, so that the list below holds the messages of one
    // change.
    messages.Clear();

    // The pivots stay where they are; the fixed-size child's rect does not change with the
    // father's size.
    RectOf(root).SetSizeDelta(Vector2f(300.0F, 200.0F));
    // With their size deltas still at 100, middle becomes 400 x 300 and leaf 500 x 400.
    EXPECT_EQ(
        (std::vector<std::string>{"leaf OnRectTransformDimensionsChange", "middle OnRectTransformDimensionsChange",
                                  "root OnRectTransformDimensionsChange"}),
        messages.Heard());

    // The same value, or one within the tolerance: nothing.
    messages.Clear();
    RectOf(root).SetSizeDelta(Vector2f(300.0F, 200.0F));
    // Both steps are about 5e-5, under the limits of about 3e-4 at 300 and 2e-4 at 200; the pivot
    // step after it is under the absolute limit of 8e-5.
    RectOf(root).SetSizeDelta(Vector2f(300.00005F, 199.99995F));
    RectOf(root).SetPivot(Vector2f(0.5F, 0.50005F));
    EXPECT_TRUE(messages.Heard().empty());
    // Near-equal input must not replace the stored value either.
    EXPECT_EQ(Vector2f(300.0F, 200.0F), RectOf(root).GetSizeDelta());
    DestroyTestHierarchy(root);
}

TEST(RectTransform, MovingThePositionDirectlyMovesTheAnchoredPosition)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* father = NewListeningGameObject("father", nullptr, true);
    Orvex::GameObject* child = NewListeningGameObject("child", father, true);
    UI::RectTransform& rect = RectOf(child);
    rect.SetAnchoredPosition(Vector2f(5.0F, 6.0F));
    // The father's rect is centred on its origin, so anchored and local position coincide here:
    // the move adds (10, -2) to (5, 6). The z value has no part in the anchored position.
    rect.SetLocalPosition(Vector3f(15.0F, 4.0F, 2.0F));
    EXPECT_EQ(Vector2f(15.0F, 4.0F), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector3f(15.0F, 4.0F, 2.0F), rect.GetLocalPosition());

    // Moving the father leaves the child's anchored position alone.
    RectOf(father).SetLocalPosition(Vector3f(100.0F, 0.0F, 0.0F));
    EXPECT_EQ(Vector2f(100.0F, 0.0F), RectOf(father).GetAnchoredPosition());
    // The child does hear an inherited position change, but its local position still matches its
    // layout, so the difference added is zero.
    EXPECT_EQ(Vector2f(15.0F, 4.0F), rect.GetAnchoredPosition());
    DestroyTestHierarchy(father);
}

TEST(RectTransform, ReparentingWithWorldValuesKeepsTheRectsSizeAndWorldPosition)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* from = NewListeningGameObject("from", nullptr, true);
    Orvex::GameObject* to = NewListeningGameObject("to", nullptr, true);
    Orvex::GameObject* child = NewListeningGameObject("child", from, true);
    RectOf(to).SetAnchoredPosition(Vector2f(40.0F, 30.0F));
    RectOf(to).SetSizeDelta(Vector2f(400.0F, 300.0F));
    UI::RectTransform& rect = RectOf(child);
    rect.SetAnchorMin(Vector2f(0.0F, 0.0F));
    rect.SetAnchorMax(Vector2f(1.0F, 1.0F));
    rect.SetSizeDelta(Vector2f(-20.0F, -20.0F));
    // The child is 100 - 20 = 80 on both sides at this point.
    const Rectf before = rect.GetRect();
    const Vector3f position = rect.GetPosition();

    // Left alone, the size delta of -20 would stretch the child to 380 x 280 in the new father, so
    // it has to become (-320, -220).
    ASSERT_TRUE(rect.SetParent(to->QueryTransform(), Transform::kWorldValuesStay));
    EXPECT_EQ(Describe(before), Describe(rect.GetRect()));
    // The position is corrected through an inverse matrix, so it is compared with a tolerance.
    EXPECT_TRUE(CompareApproximately(position, rect.GetPosition(), 1e-4F));
    DestroyTestHierarchy(from);
    DestroyTestHierarchy(to);
}

TEST(RectTransform, RemovalTellsTheSubtreeAndDrivenValuesAreReappliedAfterLoadsAndRemovals)
{
    TransformMessageRecorder messages;
    // Installed before the objects are created, so that the reapplies of their loading are
    // counted.
    SetRectTransformReapplyDrivenPropertiesHook(&RectTransformTests::CountReapply);
    RectTransformTests::s_Reapplied = 0;
    Orvex::GameObject* root = NewListeningGameObject("root", nullptr, true);
    NewListeningGameObject("child", root, false);
    // How often creation reapplies is left open beyond the first call; the later counts are
    // measured from this number.
    const int afterLoads = RectTransformTests::s_Reapplied;
    EXPECT_GE(afterLoads, 1);
    messages.Clear();

    RectOf(root).Deactivate(kDeactivateComponentRemoved);
    EXPECT_EQ((std::vector<std::string>{"root OnRectTransformRemoved", "child OnRectTransformRemoved"}),
              messages.Heard());
    // One call for the deactivated transform; the child that merely hears the removal message adds
    // none.
    EXPECT_EQ(afterLoads + 1, RectTransformTests::s_Reapplied);
    SetRectTransformReapplyDrivenPropertiesHook(nullptr);
    // With the hook uninstalled the same removal must leave the counter alone.
    RectOf(root).Deactivate(kDeactivateComponentRemoved);
    EXPECT_EQ(afterLoads + 1, RectTransformTests::s_Reapplied);
    DestroyTestHierarchy(root);
}

TEST(RectTransformSerialization, FieldsFollowTheTransformsAndTheFormerNameOfTheAnchoredPositionStillLoads)
{
    // This object is attached to no game object, so the setters lay it out without sending a
    // dimension message.
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(
        Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault));
    rect->InitializeDefaults();
    rect->SetAnchoredPosition(Vector2f(7.0F, -8.0F));
    rect->SetPivot(Vector2f(0.0F, 1.0F));

    TypeTree tree;
    BuildObjectTypeTree(*rect, tree);
    const std::string described = DescribeTypeTree(tree);
    const std::string fields = " m_AnchorMin Vector2f 0x200000\n  x float 0x200000\n  y float 0x200000\n"
                               " m_AnchorMax Vector2f 0x200000\n  x float 0x200000\n  y float 0x200000\n"
                               " m_AnchoredPosition Vector2f 0x200000\n  x float 0x200000\n  y float 0x200000\n"
                               " m_SizeDelta Vector2f 0x200000\n  x float 0x200000\n  y float 0x200000\n"
                               " m_Pivot Vector2f 0x200000\n  x float 0x200000\n  y float 0x200000\n";
    EXPECT_EQ(0u, described.find("Base RectTransform\n"));
    // Finding the text exactly its own length before the end proves that these five fields come
    // last, after the transform's own.
    EXPECT_EQ(described.size() - fields.size(), described.rfind(fields));

    // The same data stored under the former field name.
    const std::vector<UInt8> bytes = WriteObjectBytes(*rect);
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        // Only the name in the type tree changes; the bytes written above stay as they are, so the
        // reader has to match the field by its former name.
        if (std::string(TypeTreeIterator(&tree, i).GetName()) == "m_AnchoredPosition")
            tree.SetFieldName(TypeTreeIterator(&tree, i), "m_Position");
    }
    UI::RectTransform* copy = static_cast<UI::RectTransform*>(
        Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(bytes.size(), ReadObjectConverted(*copy, tree, bytes));
    // Both values differ from the defaults (0, 0) and (0.5, 0.5), so a field that was skipped
    // would show.
    EXPECT_EQ(Vector2f(7.0F, -8.0F), copy->GetAnchoredPosition());
    EXPECT_EQ(Vector2f(0.0F, 1.0F), copy->GetPivot());
    DestroySingleObject(copy);
    DestroySingleObject(rect);
}

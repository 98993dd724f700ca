/*
 * Builds small transform trees from test game objects, edits or searches them through the public
 * Transform calls, and compares the result with links, values, message logs or paths worked out by
 * hand. Tests that listen to messages clear the recorder after setup, so that only the call under
 * test is heard. Within a test the tree carries over from one step to the next, so the order of
 * the steps matters. Tests end by destroying the hierarchies they made, and a transform without a
 * game object is destroyed on its own.
 */
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/TransformTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace TransformHierarchyTests
{
// Gives the path from the topmost ancestor down, so that a failed comparison prints something
// readable. Same-named siblings give the same string: both children "A" of R read "R/A".
std::string NameOf(const Transform* transform)
{
    if (transform == nullptr)
        return "null";
    const CoreString path = transform->GetPathRelativeTo(nullptr);
    return std::string(path.c_str());
}
} // namespace TransformHierarchyTests

using TransformHierarchyTests::NameOf;

// The recorder keeps one ordered list for all the objects, so the comparison checks the order
// between objects as well as what each one hears.
TEST(TransformHierarchy, ReparentingAnnouncesTheMoveAndTellsTheOldFatherFirst)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* oldFather = NewListeningGameObject("old", nullptr);
    Orvex::GameObject* newFather = NewListeningGameObject("new", nullptr);
    Orvex::GameObject* child = NewListeningGameObject("child", oldFather);
    NewListeningGameObject("grandchild", child);
    Transform& transform = *child->QueryTransform();
    messages.Clear();

    // Keeping the local values moves the subtree in the world.
    EXPECT_TRUE(transform.SetParent(newFather->QueryTransform(), Transform::kLocalValuesStay));
    // SetParent sends the first message down the subtree while the old links still stand, then
    // changes the links, then notifies, and tells the two fathers last. The grandchild's mask
    // differs from the child's by the bit 0x100 alone.
    EXPECT_EQ(
        (std::vector<std::string>{"child OnBeforeTransformParentChanged", "grandchild OnBeforeTransformParentChanged",
                                  "child OnTransformChanged 0x2b", "child OnTransformParentChanged",
                                  "grandchild OnTransformChanged 0x12b", "grandchild OnTransformParentChanged",
                                  "old OnTransformChildrenChanged", "new OnTransformChildrenChanged"}),
        messages.Heard());
    EXPECT_EQ(newFather->QueryTransform(), transform.GetParent());
    EXPECT_EQ(0, oldFather->QueryTransform()->GetChildCount());

    // The current father, and a father inside the subtree: nothing is sent, nothing logged.
    messages.Clear();
    LogCapture log;
    // The current father is compared before anything is refused or sent, so this counts as success
    // although nothing is done.
    EXPECT_TRUE(transform.SetParent(newFather->QueryTransform(), Transform::kWorldValuesStay));
    // The walk up from the grandchild meets this transform, so the request is refused. That check
    // comes before the first message, which is why the recorder stays empty.
    EXPECT_FALSE(transform.SetParent(&transform.GetChild(0), Transform::kWorldValuesStay));
    EXPECT_FALSE(transform.SetParent(&transform, Transform::kWorldValuesStay));
    EXPECT_TRUE(messages.Heard().empty());
    EXPECT_EQ(newFather->QueryTransform(), transform.GetParent());

    // Links only: no message at all.
    EXPECT_TRUE(transform.SetParent(nullptr, Transform::kLinksOnly));
    // The recorder needs no clearing before this step, as it was just found empty.
    EXPECT_TRUE(messages.Heard().empty());
    EXPECT_EQ(nullptr, transform.GetParent());

    // A game object being destroyed keeps its place.
    transform.SetParent(oldFather->QueryTransform(), Transform::kLinksOnly);
    newFather->PrepareComponentsForDestroy();
    // It is enough that one of the two game objects is being destroyed. Here it is the new
    // father's, and the child stays under the old one.
    EXPECT_FALSE(transform.SetParent(newFather->QueryTransform(), Transform::kWorldValuesStay));
    EXPECT_EQ(oldFather->QueryTransform(), transform.GetParent());
    DestroyTestHierarchy(newFather);
    DestroyTestHierarchy(oldFather);
}

TEST(TransformHierarchy, KeepingWorldValuesKeepsPositionRotationAndScale)
{
    Orvex::GameObject* father = NewTestGameObject("father");
    Orvex::GameObject* child = NewTestGameObject("child");
    Transform& fatherTransform = *father->QueryTransform();
    Transform& transform = *child->QueryTransform();
    // The father's scale is the same on all axes, so its rotation adds no shear and the child's
    // world scale can be matched exactly by a local scale.
    fatherTransform.SetLocalTRS(Vector3f(3.0F, -1.0F, 2.0F), AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), 0.7F),
                                Vector3f(2.0F, 2.0F, 2.0F));
    transform.SetLocalTRS(Vector3f(1.0F, 2.0F, 3.0F), AxisAngleToQuaternion(Vector3f(1.0F, 0.0F, 0.0F), 0.3F),
                          Vector3f(1.0F, 3.0F, 1.0F));
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();
    const Vector3f scale = transform.GetLossyScale();

    // The child was a root, so its world scale is (1, 3, 1). Under a father of scale 2 the local
    // scale must become (0.5, 1.5, 0.5), read from the diagonal of the inverted new matrix times
    // the old world matrix.
    ASSERT_TRUE(transform.SetParent(&fatherTransform, Transform::kWorldValuesStay));
    EXPECT_TRUE(CompareApproximately(position, transform.GetPosition(), 1e-5F));
    // A quaternion and its negative are the same rotation, so the sign of the dot product doesn't
    // matter.
    EXPECT_NEAR(1.0F, std::fabs(Dot(rotation, transform.GetRotation())), 1e-5F);
    EXPECT_TRUE(CompareApproximately(scale, transform.GetLossyScale(), 1e-4F));

    // Keeping the local values moves it back out with them.
    const Vector3f local = transform.GetLocalPosition();
    ASSERT_TRUE(transform.SetParent(nullptr, Transform::kLocalValuesStay));
    // Exact equality holds because this option leaves the stored local values alone. Without a
    // father they are also the world values.
    EXPECT_EQ(local, transform.GetLocalPosition());
    EXPECT_EQ(local, transform.GetPosition());

    // A father of scale 0 cannot be undone: the local scale becomes 0.
    fatherTransform.SetLocalScale(Vector3f(0.0F, 0.0F, 0.0F));
    // The father's zero scale makes the matrix singular. It inverts to zeros, and so the diagonal
    // taken as the local scale is zero too.
    ASSERT_TRUE(transform.SetParent(&fatherTransform, Transform::kWorldValuesStay));
    EXPECT_EQ(Vector3f(0.0F, 0.0F, 0.0F), transform.GetLocalScale());
    DestroyTestHierarchy(father);
}

TEST(TransformHierarchy, SiblingIndexMovesAmongTheSiblingsAndAnnouncesTheOrder)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* father = NewListeningGameObject("father", nullptr);
    for (const char* name : {"a", "b", "c"})
        NewListeningGameObject(name, father);
    Transform& fatherTransform = *father->QueryTransform();
    auto order = [&] {
        std::string names;
        for (int i = 0; i < fatherTransform.GetChildCount(); ++i)
            names += fatherTransform.GetChild(i).GetName();
        return names;
    };
    messages.Clear();

    struct Case
    {
        const char* child;
        int index;
        const char* order;
        bool announced;
    };
    // Each case starts from the order the previous one left. With three siblings, index 7 is
    // limited to 2, so "abc" becomes "bca"; index -3 is raised to 0, so "cba" becomes "bca". In
    // the first case "a" is already in place and SetSiblingIndex returns before it notifies.
    const Case cases[] = {
        {"a", 0, "abc", false},
        {"a", 7, "bca", true},
        {"c", 0, "cba", true},
        {"b", -3, "bca", true},
    };
    for (const Case& c : cases)
    {
        Transform* child = fatherTransform.FindChildByPath(c.child, false);
        ASSERT_NE(nullptr, child);
        child->SetSiblingIndex(c.index, true);
        EXPECT_EQ(c.order, order()) << c.child << " " << c.index;
        // A game object that listens hears of the new order as of a parent change.
        const std::vector<std::string> expected = {std::string(c.child) + " OnTransformChanged 0x80",
                                                   std::string(c.child) + " OnTransformParentChanged"};
        EXPECT_EQ(c.announced ? expected : std::vector<std::string>(), messages.Heard()) << c.child << " " << c.index;
        messages.Clear();
    }
    DestroyTestHierarchy(father);
}

TEST(TransformSearch, PathsLeadThroughNamesFathersAndSameNamedSiblings)
{
    // R -> A (-> C), A (-> B), D (inactive); a root A -> B; a root Q -> A -> B.
    Orvex::GameObject* r = NewTestGameObject("R");
    Orvex::GameObject* firstA = NewTestGameObject("A");
    Orvex::GameObject* secondA = NewTestGameObject("A");
    Orvex::GameObject* c = NewTestGameObject("C");
    Orvex::GameObject* b = NewTestGameObject("B");
    Orvex::GameObject* d = NewTestGameObject("D", true, false);
    Orvex::GameObject* rootA = NewTestGameObject("A");
    Orvex::GameObject* rootAB = NewTestGameObject("B");
    Orvex::GameObject* q = NewTestGameObject("Q");
    Orvex::GameObject* qA = NewTestGameObject("A");
    Orvex::GameObject* qAB = NewTestGameObject("B");
    auto link = [](Orvex::GameObject* child, Orvex::GameObject* father) {
        child->QueryTransform()->SetParent(father->QueryTransform(), Transform::kWorldValuesStay);
    };
    // The A without a B must be linked first: the search for "A/B" then has to fail in it and go
    // on to its sibling.
    link(firstA, r);
    link(secondA, r);
    link(d, r);
    link(c, firstA);
    link(b, secondA);
    link(rootAB, rootA);
    link(qA, q);
    link(qAB, qA);
    Transform* root = r->QueryTransform();

    struct Case
    {
        Transform* from;
        const char* path;
        bool onlyActive;
        Transform* found;
    };
    // Paths starting with ".." go through the father and give null at a root. The flag for active
    // objects applies to the first level only. ".hidden" begins with a single dot and is therefore
    // looked up as an ordinary name.
    const Case cases[] = {
        {root, "", false, root},
        {root, "A/C", false, c->QueryTransform()},
        {root, "A/B", false, b->QueryTransform()},
        {root, "A/B/..", false, secondA->QueryTransform()},
        {root, "A/..", false, root},
        {root, "..", false, nullptr},
        {root, "../A", false, nullptr},
        {root, "D", false, d->QueryTransform()},
        {root, "D", true, nullptr},
        {root, "A/X", false, nullptr},
        {root, "AC", false, nullptr},
        {firstA->QueryTransform(), "../A/B", false, b->QueryTransform()},
        {firstA->QueryTransform(), "/A/B", false, rootAB->QueryTransform()},
        {firstA->QueryTransform(), ".hidden", false, nullptr},
    };
    for (const Case& test : cases)
        EXPECT_EQ(NameOf(test.found), NameOf(test.from->FindChildByPath(test.path, test.onlyActive)))
            << test.path << " from " << NameOf(test.from);

    // Across the scene: active objects only; a leading "/" starts at a root; a name matches a whole
    // segment only.
    struct SceneCase
    {
        const char* path;
        Transform* found;
    };
    // Without a leading "/" the first name may match at any depth, so "C" is found while "/C" is
    // not, as C has a father. "R/D" fails because the level below the first name takes active
    // objects only. A trailing "/" is skipped, so "R/" is R itself.
    const SceneCase sceneCases[] = {
        {"/A/B", rootAB->QueryTransform()},
        {"Q/A/B", qAB->QueryTransform()},
        {"R/A/C", c->QueryTransform()},
        {"R/D", nullptr},
        {"/Q/A", qA->QueryTransform()},
        {"/C", nullptr},
        {"C", c->QueryTransform()},
        {"AB", nullptr},
        {"QA/B", nullptr},
        {"R/", root},
        {"/", nullptr},
        {"", nullptr},
    };
    for (const SceneCase& test : sceneCases)
        EXPECT_EQ(NameOf(test.found), NameOf(FindGameObjectByPath(test.path))) << test.path;
    // Without the leading "/" the first active "A" with a "B" below it answers.
    const Transform* anyAB = FindGameObjectByPath("A/B");
    // Three objects named A have a B below them, and which comes first depends on the order of the
    // active object lists. Hence only the name is checked.
    ASSERT_NE(nullptr, anyAB);
    EXPECT_EQ("B", std::string(anyAB->GetName()));

    // Relative paths name the transforms below the ancestor.
    EXPECT_EQ("R/A/B", NameOf(b->QueryTransform()));
    EXPECT_EQ("A/B", std::string(b->QueryTransform()->GetPathRelativeTo(root).c_str()));
    // The walk stops at the ancestor without naming it, so a transform relative to itself has an
    // empty path.
    EXPECT_EQ("", std::string(root->GetPathRelativeTo(root).c_str()));
    for (Orvex::GameObject* gameObject : {r, rootA, q})
        DestroyTestHierarchy(gameObject);
}

TEST(TransformSearch, PathsThroughManySameNamedSiblingsEndQuickly)
{
    // Every "A/.." step can take either of two children named A: tried naively, the path below
    // would try 2^30 combinations before it finds nothing.
    Orvex::GameObject* root = NewTestGameObject("R");
    for (int i = 0; i < 2; ++i)
        NewTestGameObject("A")->QueryTransform()->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    std::string path;
    for (int i = 0; i < 30; ++i)
        path += "A/../";
    // Failures are recorded by transform and position in the string. When the second A leads back
    // to R, the rest of the path has already failed there, so R searches each of the 31 positions,
    // 30 times "A" and the final "X", just once.
    EXPECT_EQ(nullptr, root->QueryTransform()->FindChildByPath((path + "X").c_str(), false));
    // After the last "../" the rest is empty, and an empty path answers with the transform it has
    // reached, here R.
    EXPECT_EQ(root->QueryTransform(), root->QueryTransform()->FindChildByPath(path.c_str(), false));

    // Nesting deeper than 2000 searches gives up.
    std::string deep;
    // Each "A/../" nests two searches, one in the child and one back in the father. After 1000
    // repetitions the nesting is 2001, past the limit, although every name on the path exists.
    for (int i = 0; i < 2100; ++i)
        deep += "A/../";
    EXPECT_EQ(nullptr, root->QueryTransform()->FindChildByPath(deep.c_str(), false));
    DestroyTestHierarchy(root);
}

TEST(TransformHierarchy, MessagesToTheHierarchyGoDepthFirstAndPastTransformsWithoutGameObjects)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* root = NewListeningGameObject("root", nullptr);
    Orvex::GameObject* first = NewListeningGameObject("first", root);
    NewListeningGameObject("inner", first);
    Transform* lone =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    // Linked between "first" and "last", so the expected order shows that the walk passes through
    // this transform to "below" before it reaches "last".
    lone->SetParent(root->QueryTransform(), Transform::kLinksOnly);
    Orvex::GameObject* below = NewListeningGameObject("below", nullptr);
    below->QueryTransform()->SetParent(lone, Transform::kLinksOnly);
    NewListeningGameObject("last", root);
    messages.Clear();

    root->QueryTransform()->SendBeforeParentChange();
    EXPECT_EQ((std::vector<std::string>{"root OnBeforeTransformParentChanged", "first OnBeforeTransformParentChanged",
                                        "inner OnBeforeTransformParentChanged", "below OnBeforeTransformParentChanged",
                                        "last OnBeforeTransformParentChanged"}),
              messages.Heard());
    // Detached first, so that "below" is a root again when the transform above it is destroyed.
    below->QueryTransform()->SetParent(nullptr, Transform::kLinksOnly);
    DestroySingleObject(lone);
    DestroyTestHierarchy(below);
    DestroyTestHierarchy(root);
}

TEST(TransformConsistency, LoadedValuesBecomeFiniteAndUnloadedChildrenAreReported)
{
    Orvex::GameObject* gameObject = NewTestGameObject("loaded", true, false);
    Transform& transform = *gameObject->QueryTransform();
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    StoredBytes bytes;
    bytes.Reference(gameObject->GetInstanceID());
    // Rotation, position and scale in turn. The rotation (NaN, 0, 0, 2) becomes (0, 0, 0, 2) and
    // is then normalized to the identity; in the position and the scale just the entries that are
    // not finite turn to 0.
    for (float value : {nan, 0.0F, 0.0F, 2.0F, infinity, 1.0F, -infinity, 2.0F, nan, 2.0F})
        bytes.Value(value);
    // One child reference names no object.
    bytes.Int32(1).Reference(-123456).Reference(0);
    ReadObjectBytes(transform, bytes.Bytes());

    {
        LogCapture log;
        log.ExpectError("CheckConsistency: Transform child can't be loaded");
        // The entries are static and may hold those of earlier tests.
        LogContextRecorder::Entries().clear();
        LogContextRecorder contexts;
        transform.CheckConsistency();
        ASSERT_EQ(1u, LogContextRecorder::Entries().size());
        // The child does not exist, so the error names the transform whose list held it.
        EXPECT_EQ(transform.GetInstanceID(), LogContextRecorder::Entries()[0].second);
    }
    EXPECT_EQ(Quaternionf::identity, transform.GetLocalRotation());
    EXPECT_EQ(Vector3f(0.0F, 1.0F, 0.0F), transform.GetLocalPosition());
    EXPECT_EQ(Vector3f(2.0F, 0.0F, 2.0F), transform.GetLocalScale());
    EXPECT_EQ(2, transform.GetScaleClass());
    // Reported once.
    LogCapture quiet;
    // No new load has started a generation since, so the transform's links count as repaired and
    // its list is not gone through again.
    transform.CheckConsistency();
    DestroyTestHierarchy(gameObject);
}

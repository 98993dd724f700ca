/*
 * Checks transforms from four sides: the matrices and values they compute, the change messages
 * they send or hold back, the bytes they store, and the repair of links that do not fit together.
 * Well-formed hierarchies are built with SetParent. Damaged ones are built by reading hand-made
 * bytes into a transform, because SetParent refuses cycles while a read takes the links as they
 * come. The repair tests therefore follow a fixed order: read the links of the transforms
 * involved, run CheckConsistency, then walk the result and destroy it. Objects are owned by the
 * test that makes them and must be destroyed by it.
 */
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/TransformTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Math/MathUtility.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// The transform belongs to no game object, so DestroySingleObject on it is enough to clean up, and
// its stored game object reference is 0. The caller owns the result.
Transform* NewTransform()
{
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    // Produce alone does not give the default values; the tests count on them, for instance on a
    // local scale of 1 that turns a father's scale of 2 into a lossy scale of 2.
    transform->InitializeDefaults();
    return transform;
}
} // namespace

// Class 0 is unit scale, 1 a uniform positive scale and 2 anything else. An odd number of negative
// axes adds 4: (-1, 2, 3) has one and gives 2 + 4 = 6, while (-1, -2, 1) has two, which cancel,
// and stays at 2.
TEST(Transform, ScaleClassFollowsTheLocalScale)
{
    struct Case
    {
        float x, y, z;
        int scaleClass;
    };
    // The values around 1 pin the tolerance: an axis off by 0.00005 still counts as 1, one off by
    // 0.001 does not. (-2, -2, -2) has equal axes but is not class 1, since three negative axes
    // mirror.
    const Case cases[] = {
        {1.0F, 1.0F, 1.0F, 0},     {1.00005F, 1.00005F, 1.00005F, 0},
        {1.0F, 1.00005F, 1.0F, 0}, {2.0F, 2.0F, 2.0F, 1},
        {-2.0F, -2.0F, -2.0F, 6},  {-1.0F, -1.0F, -1.0F, 6},
        {1.0F, 2.0F, 1.0F, 2},     {1.0F, 2.0F, 3.0F, 2},
        {-1.0F, 2.0F, 1.0F, 6},    {-1.0F, 2.0F, 3.0F, 6},
        {-1.0F, -2.0F, 1.0F, 2},   {1.0F, 1.0F, 1.001F, 2},
    };
    Transform* transform = NewTransform();
    // A new transform starts with its values marked as changed, before any setter has run.
    EXPECT_EQ(kTransformValuesChanged, transform->GetPendingChanges());
    const Quaternionf rotation = Normalize(Quaternionf(0.1F, 0.2F, 0.3F, 0.9F));
    const Vector3f position(1.0F, -2.0F, 3.0F);
    for (const Case& c : cases)
    {
        const Vector3f scale(c.x, c.y, c.z);
        transform->SetLocalTRS(position, rotation, scale);
        EXPECT_EQ(c.scaleClass, transform->GetScaleClass()) << c.x << " " << c.y << " " << c.z;
        // A unit-scale transform's matrices leave its scale out, however close to 1 it is.
        Matrix4x4f expected, actual;
        // The comparison below has a tolerance of 0, so for 1.00005 the two ways of building the
        // matrix can be told apart. The rotation is read back from the transform rather than taken
        // from the local constant, so that rounding inside the setter cannot cause a mismatch.
        if (c.scaleClass == 0)
            expected.SetTR(position, transform->GetLocalRotation());
        else
            expected.SetTRS(position, transform->GetLocalRotation(), scale);
        // The transform has no father, so its world matrix must equal the local one exactly.
        transform->GetLocalToWorldMatrix(actual);
        EXPECT_TRUE(CompareApproximately(expected, actual, 0.0F)) << c.x << " " << c.y << " " << c.z;
    }
    DestroySingleObject(transform);
}

namespace
{
// A chain of new transforms, the first the root; the last one is returned.
std::vector<Transform*> NewChain(const std::vector<Vector3f>& scales)
{
    // Holds every transform, from the root at index 0 to the leaf at back(). Callers need the
    // whole list, since DestroyChain must see each transform to free it.
    std::vector<Transform*> chain;
    for (size_t i = 0; i < scales.size(); ++i)
    {
        chain.push_back(NewTransform());
        // Angles grow by 0.3 radians per link and the axis changes with i % 3, so neighbouring
        // rotations do not commute. A matrix product taken in the wrong order would therefore
        // show.
        const float angle = 0.3F * float(i + 1);
        chain.back()->SetLocalTRS(Vector3f(float(i), 1.0F, -0.5F * float(i)),
                                  AxisAngleToQuaternion(Normalize(Vector3f(1.0F, float(i % 3), 2.0F)), angle),
                                  scales[i]);
        // Links only: the local values set above must stay as given. Keeping the world values
        // instead would rewrite the local scale, and two mirrored links would no longer multiply
        // to an unmirrored one.
        if (i > 0)
            chain.back()->SetParent(chain[i - 1], Transform::kLinksOnly);
    }
    return chain;
}

// Frees the chain from the leaf up, so no transform is destroyed while it still has a child.
void DestroyChain(const std::vector<Transform*>& chain)
{
    // The index is compared before it is decremented, which keeps the unsigned counter from
    // wrapping inside the body: with two entries the body sees 1 and then 0, and an empty chain
    // never enters it.
    for (size_t i = chain.size(); i-- > 0;)
        DestroySingleObject(chain[i]);
}
} // namespace

// The type that comes back with a world matrix covers all the scales above it, not just the
// transform's own. Each mirrored link multiplies the determinant by -1, so two give +1 and lose
// the mirroring flag while three give -1 and keep it.
TEST(TransformMatrices, TypesCombineDownTheChainAndMirroringsCancelInPairs)
{
    const Vector3f unit(1.0F, 1.0F, 1.0F), uniform(2.0F, 2.0F, 2.0F), stretched(1.0F, 2.0F, 3.0F),
        mirrored(-1.0F, -1.0F, -1.0F);
    struct Case
    {
        std::vector<Vector3f> scales;
        int type;
    };
    // The non-uniform flag stays even where mirrorings cancel: two scales of -1 multiply to 1, yet
    // the expected type is still non-uniform and not 0. The position of the stretched link, above
    // or below the uniform one, makes no difference.
    const Case cases[] = {
        {{unit, unit}, 0},
        {{uniform, unit}, kUniformScaleTransform},
        {{uniform, stretched}, kNonUniformScaleTransform},
        {{stretched, uniform}, kNonUniformScaleTransform},
        {{mirrored, unit}, kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {{mirrored, mirrored}, kNonUniformScaleTransform},
        {{mirrored, mirrored, mirrored}, kNonUniformScaleTransform | kOddNegativeScaleTransform},
    };
    for (const Case& c : cases)
    {
        const std::vector<Transform*> chain = NewChain(c.scales);
        Matrix4x4f matrix;
        // The pointer difference in the failure text is the index of the case in the table.
        EXPECT_EQ(c.type, int(chain.back()->GetLocalToWorldMatrix(matrix))) << &c - cases;
        // The mirroring flag says what the matrix does.
        EXPECT_EQ(matrix.GetDeterminant() < 0.0F, (c.type & kOddNegativeScaleTransform) != 0) << &c - cases;
        DestroyChain(chain);
    }
}

// Compares the matrix the leaf computes through its fathers with a product built link by link,
// then uses the state of the caches to see how far up the walk stored its results.
TEST(TransformMatrices, ALongUncachedChainGivesTheDirectProductAndCachesWhatItComputed)
{
    // Must stay above 32, or the check of uncached transforms has nothing to look at. With 40
    // links, one query of the leaf leaves indices 8 to 39 cached and 0 to 7 not.
    constexpr int kLength = 40;
    std::vector<Vector3f> scales;
    // Mixes stretched, mirrored and unit links so that the product meets each kind. The stretched
    // test comes first: index 31 meets both conditions (31 % 7 is 3, 31 % 5 is 1) and is
    // stretched.
    for (int i = 0; i < kLength; ++i)
        scales.push_back(i % 7 == 3 ? Vector3f(1.0F, 1.5F, 0.5F)
                                    : (i % 5 == 1 ? Vector3f(-1.0F, -1.0F, -1.0F) : Vector3f(1.0F, 1.0F, 1.0F)));
    const std::vector<Transform*> chain = NewChain(scales);
    // World matrix of a link = world matrix of its father * its local matrix, so the product grows
    // from the root down with the new factor on the right.
    Matrix4x4f direct = Matrix4x4f::identity;
    for (Transform* transform : chain)
    {
        Matrix4x4f local, product;
        // Reading the local matrix must not fill the world matrix cache. If it did, the upper
        // eight transforms would be valid before the leaf is asked and the cache check below would
        // fail.
        transform->GetLocalTRSMatrix(local);
        MultiplyMatrices4x4(direct, local, product);
        direct = product;
    }
    Transform& leaf = *chain.back();
    Matrix4x4f matrix;
    leaf.GetLocalToWorldMatrix(matrix);
    // The tolerance leaves room for rounding that adds up over 40 float products taken in a
    // different grouping.
    EXPECT_TRUE(CompareApproximately(direct, matrix, 1e-3F));
    // The 31 nearest transforms are cached, and the father below them that the unbounded walk
    // computed; the rest of the chain is not.
    for (int i = 0; i < kLength; ++i)
        EXPECT_EQ(i >= kLength - 32, chain[i]->IsMatrixCacheValid()) << i;

    // The world values and conversions agree with the matrix.
    const Vector3f point(0.5F, -1.0F, 2.0F);
    // These calls run with the leaf's cache already filled, so they must agree with the matrix
    // read above. The round trip through InverseTransformPoint also has to undo the stretched and
    // mirrored links.
    EXPECT_TRUE(CompareApproximately(matrix.MultiplyPoint3(point), leaf.TransformPoint(point), 1e-3F));
    EXPECT_TRUE(CompareApproximately(matrix.GetPosition(), leaf.GetPosition(), 1e-3F));
    EXPECT_TRUE(CompareApproximately(point, leaf.InverseTransformPoint(leaf.TransformPoint(point)), 1e-3F));
    Matrix4x4f worldToLocal, identity;
    leaf.GetWorldToLocalMatrix(worldToLocal);
    MultiplyMatrices4x4(worldToLocal, matrix, identity);
    EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, identity, 1e-3F));

    // A change above invalidates the caches below it.
    chain[kLength - 5]->SetLocalPosition(Vector3f(9.0F, 9.0F, 9.0F));
    // Index 35 was moved. The leaf at 39 lies below it and loses its matrix; index 34 is its
    // father, does not depend on it and keeps its own.
    EXPECT_FALSE(leaf.IsMatrixCacheValid());
    EXPECT_TRUE(chain[kLength - 6]->IsMatrixCacheValid());
    DestroyChain(chain);
}

// World values given to a child are turned into local ones through the father's position, rotation
// and scale, and reading them back goes the other way.
TEST(TransformValues, WorldSettersPlaceTheTransformUnderItsFather)
{
    Transform* father = NewTransform();
    Transform* child = NewTransform();
    // The child is linked while both still have default values; the father is moved, turned and
    // scaled afterwards, so the child's local values stay at their defaults until the setters
    // below.
    child->SetParent(father, Transform::kLinksOnly);
    father->SetLocalTRS(Vector3f(10.0F, 0.0F, 0.0F), AxisAngleToQuaternion(Vector3f(0.0F, 0.0F, 1.0F), kPI * 0.5F),
                        Vector3f(2.0F, 2.0F, 2.0F));

    // Worked through: (10, 4, 0) minus the father's (10, 0, 0) is (0, 4, 0); turning back by 90
    // degrees about z gives (4, 0, 0); dividing by the scale of 2 gives the local (2, 0, 0).
    child->SetPosition(Vector3f(10.0F, 4.0F, 0.0F));
    EXPECT_TRUE(CompareApproximately(Vector3f(2.0F, 0.0F, 0.0F), child->GetLocalPosition(), 1e-5F));
    EXPECT_TRUE(CompareApproximately(Vector3f(10.0F, 4.0F, 0.0F), child->GetPosition(), 1e-5F));
    const Quaternionf world = AxisAngleToQuaternion(Vector3f(1.0F, 0.0F, 0.0F), 0.4F);
    child->SetRotation(world);
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // -1. Comparing the components directly could fail for an equal rotation.
    EXPECT_NEAR(1.0F, std::fabs(Dot(world, child->GetRotation())), 1e-5F);
    EXPECT_TRUE(CompareApproximately(Vector3f(2.0F, 2.0F, 2.0F), child->GetLossyScale(), 1e-5F));
    // Directions turn without scaling.
    EXPECT_TRUE(CompareApproximately(Vector3f(0.0F, 1.0F, 0.0F), father->TransformDirection(Vector3f(1.0F, 0.0F, 0.0F)),
                                     1e-5F));

    // A degenerate rotation becomes the identity; a scale of 0 divides to 0.
    child->SetLocalRotationNormalized(Quaternionf(0.0F, 0.0F, 0.0F, 1e-7F));
    EXPECT_EQ(Quaternionf::identity, child->GetLocalRotation());
    child->SetLocalScale(Vector3f(0.0F, 1.0F, 1.0F));
    EXPECT_EQ(0.0F, child->InverseTransformPoint(Vector3f(5.0F, 5.0F, 5.0F)).x);

    // A turn about a world axis; an axis of (almost) no length leaves the rotation alone.
    child->SetLocalRotation(Quaternionf::identity);
    // The father is itself turned about z, so the world z axis is also z in the father's space.
    // The local rotation therefore ends up as a plain quarter turn that takes x to y.
    child->RotateAround(Vector3f(0.0F, 0.0F, 1.0F), kPI * 0.5F);
    EXPECT_TRUE(CompareApproximately(Vector3f(0.0F, 1.0F, 0.0F),
                                     RotateVectorByQuat(child->GetLocalRotation(), Vector3f(1.0F, 0.0F, 0.0F)), 1e-5F));
    const Quaternionf before = child->GetLocalRotation();
    child->RotateAround(Vector3f(0.0F, 0.0F, 1e-3F), 1.0F);
    // Compared exactly, without a tolerance: an axis of length 0.001 must leave the stored
    // rotation untouched, not turned by a tiny amount or normalized again.
    EXPECT_EQ(before, child->GetLocalRotation());
    DestroySingleObject(child);
    DestroySingleObject(father);
}

// The changed transform hears its own bits, and its descendants hear what this means for them with
// 0x100 added. A rotation is 0x2 for the child but 0x103 for the grandchild, because turning a
// father also moves what hangs below it. The root is above the change and hears nothing.
TEST(TransformNotification, ChangesReachTheSubtreeWithTheInheritedBitAndEqualValuesSendNothing)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* root = NewListeningGameObject("root", nullptr);
    Orvex::GameObject* child = NewListeningGameObject("child", root);
    Orvex::GameObject* grandchild = NewListeningGameObject("grandchild", child);
    Transform& transform = *child->QueryTransform();
    // Without receivers the cases that expect an empty list would pass for the wrong reason, so
    // the test stops here if there are none.
    ASSERT_TRUE(transform.HasChangeReceivers());
    messages.Clear();

    struct Case
    {
        std::function<void()> change;
        std::vector<std::string> heard;
    };
    // The cases run in order on the same objects and each starts from the values the one before
    // left. The second sets the position that the first has set and the fifth repeats all three
    // current values, so both must stay silent. Adding or moving a case can change what later ones
    // should hear.
    const std::vector<Case> cases = {
        {[&] { transform.SetLocalPosition(Vector3f(1.0F, 0.0F, 0.0F)); },
         {"child OnTransformChanged 0x1", "grandchild OnTransformChanged 0x101"}},
        {[&] { transform.SetLocalPosition(Vector3f(1.0F, 0.0F, 0.0F)); }, {}},
        {[&] { transform.SetLocalRotation(Quaternionf(0.0F, 1.0F, 0.0F, 0.0F)); },
         {"child OnTransformChanged 0x2", "grandchild OnTransformChanged 0x103"}},
        {[&] { transform.SetLocalScale(Vector3f(2.0F, 2.0F, 2.0F)); },
         {"child OnTransformChanged 0xb", "grandchild OnTransformChanged 0x10b"}},
        {[&] {
             transform.SetLocalTRS(Vector3f(1.0F, 0.0F, 0.0F), Quaternionf(0.0F, 1.0F, 0.0F, 0.0F),
                                   Vector3f(2.0F, 2.0F, 2.0F));
         },
         {}},
        {[&] { transform.SetLocalTRS(Vector3f(3.0F, 0.0F, 0.0F), Quaternionf::identity, Vector3f(2.0F, 2.0F, 2.0F)); },
         {"child OnTransformChanged 0x3", "grandchild OnTransformChanged 0x103"}},
        // Pending values are announced once, each transform with its own bits when it has any.
        {[&] {
             // Traced: the grandchild has its own 0x1 pending and the child 0x2. The flush from
             // the root tells the child 0x2; the grandchild gets its 0x1 together with the 0x3
             // that follows from the turn above it, which is 0x3, and without 0x100 because it had
             // a change of its own.
             grandchild->QueryTransform()->SetLocalPositionPending(Vector3f(0.0F, 5.0F, 0.0F));
             transform.SetLocalRotationPending(Quaternionf(1.0F, 0.0F, 0.0F, 0.0F));
             // A second write before the flush, with the signs turned round, adds no second
             // message: pending writes gather as bits until they are flushed.
             transform.SetLocalRotationPending(Quaternionf(-1.0F, 0.0F, 0.0F, 0.0F));
             root->QueryTransform()->FlushPendingChanges();
         },
         {"child OnTransformChanged 0x2", "grandchild OnTransformChanged 0x3"}},
        {[&] { root->QueryTransform()->FlushPendingChanges(); }, {}},
    };
    for (const Case& c : cases)
    {
        c.change();
        // The whole list is compared, so the order counts too: a father is told before its
        // children.
        EXPECT_EQ(c.heard, messages.Heard()) << &c - cases.data();
        // Cleared after every case so that messages of one are not counted for the next.
        messages.Clear();
    }
    DestroyTestHierarchy(root);
}

namespace
{
// A game object with a transform below the father and no listener.
Orvex::GameObject* NewQuietGameObject(const char* name, Orvex::GameObject* father)
{
    // The game object comes with a transform of its own, which the next line links. The caller
    // need not free it separately when it destroys the hierarchy above it.
    Orvex::GameObject* gameObject = NewTestGameObject(name);
    gameObject->QueryTransform()->SetParent(father->QueryTransform(), Transform::kLinksOnly);
    return gameObject;
}

// Passed as the filter that decides whether a quiet flush may walk past a listening transform. It
// accepts all of them, so only a change that a listener would really hear can make the flush
// refuse.
bool AlwaysEnter(const Transform&)
{
    return true;
}
} // namespace

// A quiet flush either clears the pending bits and stale matrices of the subtree without sending a
// message and returns true, or returns false and leaves everything as it was. Both the transform's
// own call and the kept walk must give the same answers.
TEST(TransformNotification, QuietFlushClearsTheAnnouncedSubtreeOnlyWhenNoListenerWouldHearIt)
{
    TransformMessageRecorder messages;
    // root (listening) > a > b, and root > c (listening) > d.
    Orvex::GameObject* root = NewListeningGameObject("root", nullptr);
    Orvex::GameObject* a = NewQuietGameObject("a", root);
    Orvex::GameObject* b = NewQuietGameObject("b", a);
    Orvex::GameObject* c = NewListeningGameObject("c", root);
    Orvex::GameObject* d = NewQuietGameObject("d", c);
    // The order root, a, b, c, d is used by index throughout: all[1] is a, all[3] the listening c,
    // and the lists from pendingOf have the same positions.
    Transform* all[] = {root->QueryTransform(), a->QueryTransform(), b->QueryTransform(), c->QueryTransform(),
                        d->QueryTransform()};
    // Brings all five transforms to a known state before a case: nothing pending, every matrix
    // cached, no message recorded. The flush must come before the matrices are read, since
    // announcing a change drops them, and the messages are cleared last because the flush itself
    // may send some.
    auto settle = [&] {
        root->QueryTransform()->FlushPendingChanges();
        Matrix4x4f matrix;
        for (Transform* transform : all)
            transform->GetLocalToWorldMatrix(matrix);
        messages.Clear();
    };
    auto pendingOf = [&] {
        std::vector<int> pending;
        for (Transform* transform : all)
            pending.push_back(transform->GetPendingChanges() != 0 ? 1 : 0);
        return pending;
    };

    // mayEnter is handed to the flush as it is; null means that listening transforms are not
    // entered. quiet is the expected return value.
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool (*mayEnter)(const Transform&);
        bool quiet;
    };
    // The first two cases move the same transform and differ in the filter. If c may be entered,
    // the walk finds that c has nothing to hear and goes through; if not, it cannot know what lies
    // behind c and refuses.
    const std::vector<Case> cases = {
        {"a moved, c entered", [&] { all[1]->StoreLocalPositionPending(Vector3f(1, 0, 0)); }, &AlwaysEnter, true},
        {"a moved, c not entered", [&] { all[1]->StoreLocalPositionPending(Vector3f(2, 0, 0)); }, nullptr, false},
        {"d moved below listening c", [&] { all[4]->StoreLocalRotationPending(Quaternionf(0, 1, 0, 0)); }, &AlwaysEnter,
         true},
        {"c moved: c hears it", [&] { all[3]->StoreLocalScalePending(Vector3f(2, 2, 2)); }, &AlwaysEnter, false},
        {"the root moved: the root hears it", [&] { all[0]->StoreLocalPositionPending(Vector3f(0, 3, 0)); },
         &AlwaysEnter, false},
        {"nothing pending", [] {}, nullptr, false},
    };
    // The transform's own call, and a kept walk of the subtree that answers the same case after case.
    TransformSubtreeFlush kept(kMemBaseObject);
    // The kept walk is made once, outside the loops, so in the second round it carries over what
    // it learned from one case to the next.
    for (const bool useKept : {false, true})
        for (const Case& test : cases)
        {
            settle();
            test.change();
            // Taken before the flush, as it serves two purposes: after a refusal the bits must
            // still match it, and after a quiet flush it tells which transform had been moved.
            const std::vector<int> before = pendingOf();
            // Unannounced listeners are only walked into when the caller allows it; with nothing
            // pending and no listener entered the walk stops at the first one.
            EXPECT_EQ(test.quiet, useKept ? kept.FlushPendingChangesQuietly(*all[0], test.mayEnter)
                                          : all[0]->FlushPendingChangesQuietly(test.mayEnter))
                << test.what << (useKept ? " (kept walk)" : "");
            EXPECT_TRUE(messages.Heard().empty()) << test.what;
            if (test.quiet)
            {
                EXPECT_EQ(std::vector<int>(5, 0), pendingOf()) << test.what;
                // The moved transform and its subtree lose their matrices; the rest keep theirs.
                const bool aMoved = before[1] != 0;
                // Only two changes are flushed quietly. With a moved, a and b lose their matrices
                // while root, c and d keep theirs. With d moved, d alone loses its matrix, which
                // is why the check for d is the reverse of the one for a.
                EXPECT_TRUE(all[0]->IsMatrixCacheValid()) << test.what;
                EXPECT_EQ(!aMoved, all[1]->IsMatrixCacheValid()) << test.what;
                EXPECT_EQ(!aMoved, all[2]->IsMatrixCacheValid()) << test.what;
                EXPECT_TRUE(all[3]->IsMatrixCacheValid()) << test.what;
                EXPECT_EQ(aMoved, all[4]->IsMatrixCacheValid()) << test.what;
            }
            else
            {
                // A refusal changes nothing: the main thread's announcement still reaches everyone.
                EXPECT_EQ(before, pendingOf()) << test.what;
            }
        }
    // The refused root move is announced in full afterwards.
    settle();
    all[0]->StoreLocalPositionPending(Vector3f(0, 4, 0));
    // The refusal must leave the root's bit in place, or the normal flush that follows would have
    // nothing to announce. That flush reaches the root with 0x1 and c with 0x101; a, b and d have
    // no listener.
    ASSERT_FALSE(all[0]->FlushPendingChangesQuietly(&AlwaysEnter));
    all[0]->FlushPendingChanges();
    EXPECT_EQ((std::vector<std::string>{"root OnTransformChanged 0x1", "c OnTransformChanged 0x101"}),
              messages.Heard());
    DestroyTestHierarchy(root);
}

// The kept walk follows the subtree through every change of its links between two calls: what the
// transform's own call would announce loses its bits and matrices, and what it would refuse is
// refused.
TEST(TransformNotification, KeptFlushFollowsTheSubtreeThroughChangesOfItsLinks)
{
    TransformMessageRecorder messages;
    // root > a > b > c, and elsewhere: x (quiet) and y (listening).
    Orvex::GameObject* root = NewQuietGameObject("root", NewTestGameObject("holder"));
    // The holder is created inside the call above, so it is fetched back through the parent link.
    // It stands over root, x and y, which lets one call destroy them all at the end, wherever the
    // cases have moved them.
    Orvex::GameObject* holder = root->QueryTransform()->GetParent()->GetGameObjectPtr();
    Orvex::GameObject* a = NewQuietGameObject("a", root);
    Orvex::GameObject* b = NewQuietGameObject("b", a);
    NewQuietGameObject("c", b);
    Orvex::GameObject* x = NewQuietGameObject("x", holder);
    Orvex::GameObject* y = NewListeningGameObject("y", holder);
    Transform& top = *root->QueryTransform();
    // Used for every case without being reset, so a list of transforms it keeps would be out of
    // date after each change of links unless it notices the change.
    TransformSubtreeFlush kept(kMemBaseObject);
    // The subtree below a as a fresh walk finds it.
    auto belowA = [&] {
        // Listed afresh on each call, as the cases add, move and destroy objects and a stored list
        // could hold pointers to destroyed transforms. Each object is met twice by the walk, on
        // entering and on leaving; skipping the leaving steps lists it once, with a itself first.
        dynamic_array<HierarchyStep> steps(kMemTempAlloc);
        ListHierarchy(*a, steps);
        std::vector<Transform*> transforms;
        for (const HierarchyStep& step : steps)
            if (!step.leaving)
                transforms.push_back(step.gameObject->QueryTransform());
        return transforms;
    };

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool quiet;
    };
    // The cases build on each other. The fourth destroys b with everything below it, so the later
    // ones may only use objects that still exist: a, x, y and holder.
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, true},
        {"a child added below b", [&] { NewQuietGameObject("d", b); }, true},
        {"a quiet subtree moved in below a",
         [&] { x->QueryTransform()->SetParent(a->QueryTransform(), Transform::kLinksOnly); }, true},
        {"b and its subtree destroyed", [&] { DestroyTestHierarchy(b); }, true},
        {"the order of a's children changed", [&] { a->QueryTransform()->GetChild(0).SetSiblingIndex(1, false); },
         true},
        {"a listener moved in below a",
         [&] { y->QueryTransform()->SetParent(a->QueryTransform(), Transform::kLinksOnly); }, false},
        {"the listener left again",
         [&] { y->QueryTransform()->SetParent(holder->QueryTransform(), Transform::kLinksOnly); }, true},
    };
    for (const Case& test : cases)
    {
        // Flushed twice: here for bits that a refused case has left on a, while the old links
        // still stand, and again after the change for whatever the new links made pending. The
        // only change left for the kept walk is then the one stored on a below.
        top.FlushPendingChanges();
        test.change();
        top.FlushPendingChanges();
        Matrix4x4f matrix;
        for (Transform* transform : belowA())
            transform->GetLocalToWorldMatrix(matrix);
        messages.Clear();
        a->QueryTransform()->StoreLocalPositionPending(Vector3f(1, 0, 0));
        EXPECT_EQ(test.quiet, kept.FlushPendingChangesQuietly(top)) << test.what;
        EXPECT_TRUE(messages.Heard().empty()) << test.what;
        for (Transform* transform : belowA())
        {
            const std::string name = transform->GetGameObjectPtr()->GetName();
            // After a refusal a is the only one with bits and every matrix below it is still
            // valid. After a quiet flush no bits remain and all the matrices are gone.
            EXPECT_EQ(!test.quiet && transform == a->QueryTransform(), transform->GetPendingChanges() != 0)
                << test.what << ": " << name;
            EXPECT_EQ(!test.quiet, transform->IsMatrixCacheValid()) << test.what << ": " << name;
        }
    }
    DestroyTestHierarchy(holder);
}

// A request that would put a transform below itself is ignored and the links stay as they were.
// Otherwise the father's list and the child's father change together.
TEST(Transform, ParentingKeepsFatherAndChildrenInStepAndRefusesCycles)
{
    Transform* root = NewTransform();
    Transform* middle = NewTransform();
    Transform* leaf = NewTransform();
    middle->SetParent(root, Transform::kWorldValuesStay);
    leaf->SetParent(middle, Transform::kWorldValuesStay);
    // leaf is below middle and middle below root, so this would close a loop. The next attempt is
    // the shortest loop, a transform as its own father.
    root->SetParent(leaf, Transform::kWorldValuesStay);
    EXPECT_EQ(nullptr, root->GetParent());
    middle->SetParent(middle, Transform::kWorldValuesStay);
    EXPECT_EQ(root, middle->GetParent());

    leaf->SetParent(root, Transform::kWorldValuesStay);
    EXPECT_EQ(0, middle->GetChildCount());
    ASSERT_EQ(2, root->GetChildCount());
    // The new child is added at the end of its father's list, after middle.
    EXPECT_EQ(leaf, &root->GetChild(1));

    // A destroyed transform leaves its father and lets its children go.
    DestroySingleObject(root);
    // Destroying the father leaves its children alive as roots, so the two are still valid here
    // and have to be destroyed one by one.
    EXPECT_EQ(nullptr, middle->GetParent());
    EXPECT_EQ(nullptr, leaf->GetParent());
    DestroySingleObject(middle);
    DestroySingleObject(leaf);
}

// The listing has one line per stored field, indented by one space per level. Its order is the
// order of the bytes in the stored form, so a field moved here also moves in the data.
TEST(TransformSerialization, TypeTreeListsTheLocalValuesThenTheHierarchyUnlessLinksAreIgnored)
{
    Transform* transform = NewTransform();
    TypeTree tree;
    BuildObjectTypeTree(*transform, tree);
    // Shared by both expectations: ignoring links removes the game object, the children and the
    // father from the tree but must leave the names, order and flags of the local values alone.
    const std::string localValues = " m_LocalRotation Quaternionf 0x200800\n"
                                    "  x float 0x200800\n  y float 0x200800\n  z float 0x200800\n  w float 0x200800\n"
                                    " m_LocalPosition Vector3f 0x200800\n"
                                    "  x float 0x200800\n  y float 0x200800\n  z float 0x200800\n"
                                    " m_LocalScale Vector3f 0x200800\n"
                                    "  x float 0x200800\n  y float 0x200800\n  z float 0x200800\n";
    EXPECT_EQ("Base Transform\n"
              " m_GameObject PPtr<GameObject> 0x10041\n  m_FileID int 0x10041\n  m_PathID SInt64 0x10041\n" +
                  localValues +
                  " m_Children vector 0x10041\n  Array Array 0x10041\n   size int 0x10041\n"
                  "   data PPtr<Transform> 0x10041\n    m_FileID int 0x10041\n    m_PathID SInt64 0x10041\n"
                  " m_Father PPtr<Transform> 0x10001\n  m_FileID int 0x10001\n  m_PathID SInt64 0x10001\n",
              DescribeTypeTree(tree));
    // The same tree is filled a second time. The exact comparison below also shows that nothing of
    // the first listing is left in it.
    BuildObjectTypeTree(*transform, tree, kIgnoreObjectLinks);
    EXPECT_EQ("Base Transform\n" + localValues, DescribeTypeTree(tree));
    DestroySingleObject(transform);
}

// Going by the field sizes in the type tree, a reference takes 4 + 8 bytes. Here that makes 12 for
// the game object, 40 for ten floats, 4 for the child count, 24 for two children and 12 for the
// father, 92 bytes in all.
TEST(TransformSerialization, BinaryFormIsTheTenValuesThenChildrenAndFather)
{
    Transform* father = NewTransform();
    Transform* transform = NewTransform();
    Transform* firstChild = NewTransform();
    Transform* secondChild = NewTransform();
    transform->SetParent(father, Transform::kWorldValuesStay);
    firstChild->SetParent(transform, Transform::kWorldValuesStay);
    secondChild->SetParent(transform, Transform::kWorldValuesStay);
    // Set after the transform has been linked, so that linking with kept world values cannot alter
    // the numbers expected in the bytes.
    transform->SetLocalValues(Quaternionf(0.0F, 0.0F, 0.0F, 1.0F), Vector3f(1.0F, 2.0F, 3.0F),
                              Vector3f(2.0F, 2.0F, 2.0F));

    StoredBytes values;
    values.Value(0.0F).Value(0.0F).Value(0.0F).Value(1.0F).Value(1.0F).Value(2.0F).Value(3.0F);
    values.Value(2.0F).Value(2.0F).Value(2.0F);
    // The transform belongs to no game object, so its first reference is 0.
    std::vector<UInt8> expected = StoredBytes().Reference(0).Bytes();
    expected.insert(expected.end(), values.Bytes().begin(), values.Bytes().end());
    const std::vector<UInt8> hierarchy = StoredBytes()
                                             .Int32(2)
                                             .Reference(firstChild->GetInstanceID())
                                             .Reference(secondChild->GetInstanceID())
                                             .Reference(father->GetInstanceID())
                                             .Bytes();
    expected.insert(expected.end(), hierarchy.begin(), hierarchy.end());
    const std::vector<UInt8> written = WriteObjectBytes(*transform);
    EXPECT_EQ(expected, written);

    Transform* loneTransform = NewTransform();
    // The data of a transform without father or children, kept for emptying the links of the
    // copies below.
    const std::vector<UInt8> lone = WriteObjectBytes(*loneTransform);
    DestroySingleObject(loneTransform);

    // A read restores the links and recomputes the scale class; big-endian data reads the same.
    for (bool swapped : {false, true})
    {
        Transform* copy = NewTransform();
        std::vector<UInt8> bytes = written;
        if (swapped)
        {
            // Reversing each group of four bytes turns the data to the other byte order, as floats
            // and ints are four bytes wide. The length is a multiple of four, so no bytes are left
            // over.
            for (size_t offset = 0; offset + 4 <= bytes.size(); offset += 4)
                std::reverse(bytes.begin() + offset, bytes.begin() + offset + 4);
        }
        // Swapping 4-byte words also swaps the halves of each 8-byte path ID, which are 0 here.
        EXPECT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes, kNoTransferInstructionFlags, swapped));
        EXPECT_EQ(Vector3f(1.0F, 2.0F, 3.0F), copy->GetLocalPosition()) << swapped;
        EXPECT_EQ(Vector3f(2.0F, 2.0F, 2.0F), copy->GetLocalScale());
        // The class is not among the stored values. The scale of (2, 2, 2) must lead to 1 again
        // after the read, or the copy would compute its matrices for the wrong kind of scale.
        EXPECT_EQ(1, copy->GetScaleClass());
        ASSERT_EQ(2, copy->GetChildCount());
        EXPECT_EQ(firstChild, &copy->GetChild(0));
        EXPECT_EQ(secondChild, &copy->GetChild(1));
        EXPECT_EQ(father, copy->GetParent());
        // The copy only claims the links: reading a lone transform's data drops them again, so that
        // destroying the copy leaves the others' links alone.
        ReadObjectBytes(*copy, lone);
        EXPECT_EQ(0, copy->GetChildCount());
        DestroySingleObject(copy);
    }
    DestroySingleObject(secondChild);
    DestroySingleObject(firstChild);
    DestroySingleObject(transform);
    DestroySingleObject(father);
}

namespace
{
// A transform's stored data with the given links (instance IDs, as data without a file holds them).
std::vector<UInt8> TransformData(SInt32 gameObjectID, std::initializer_list<SInt32> children, SInt32 fatherID)
{
    StoredBytes bytes;
    bytes.Reference(gameObjectID);
    // In stored order: rotation (0, 0, 0, 1), position (0, 0, 0), scale (1, 1, 1).
    for (float value : {0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F})
        bytes.Value(value);
    // The count comes before the references, as in the type tree. Without children it is 0 and the
    // father follows at once.
    bytes.Int32(SInt32(children.size()));
    for (SInt32 child : children)
        bytes.Reference(child);
    return bytes.Reference(fatherID).Bytes();
}

// Gives the game object's transform the links, as a read from data would.
void ReadLinks(Orvex::GameObject& gameObject, std::initializer_list<SInt32> children, SInt32 fatherID)
{
    // Only this transform's side of the links changes; the father's list and the children's
    // fathers stay as they are, which is how the tests get links that disagree. Its own game
    // object is written back so that this link survives, and the local values become the defaults.
    // A father ID of 0 means none.
    ReadObjectBytes(*gameObject.QueryTransform(), TransformData(gameObject.GetInstanceID(), children, fatherID));
}

SInt32 TransformID(Orvex::GameObject* gameObject)
{
    return gameObject->QueryTransform()->GetInstanceID();
}

// Gives the names from the top down with one space per level: a chain of three reads "A", " B", "
// C". One comparison thus checks the names, the order and the depth.
std::vector<std::string> NamesOfHierarchy(Orvex::GameObject& root)
{
    dynamic_array<HierarchyStep> steps(kMemTempAlloc);
    ListHierarchy(root, steps);
    std::vector<std::string> names;
    for (const HierarchyStep& step : steps)
    {
        if (!step.leaving)
            names.push_back(std::string(step.depth, ' ') + step.gameObject->GetName());
    }
    return names;
}
} // namespace

// The names in the error follow the father links from the transform being checked: A's father is
// C, C's is B, and B's is A again. The transform checked first becomes the root, so a different
// order of checks would give another hierarchy.
TEST(TransformConsistency, AFatherCycleReadFromDataIsBrokenWithAnErrorNamingItsGameObjects)
{
    Orvex::GameObject* a = NewTestGameObject("A", true, false);
    Orvex::GameObject* b = NewTestGameObject("B", true, false);
    Orvex::GameObject* c = NewTestGameObject("C", true, false);
    // A's father is C, C's is B and B's is A; no transform lists a child.
    ReadLinks(*a, {}, TransformID(c));
    ReadLinks(*b, {}, TransformID(a));
    ReadLinks(*c, {}, TransformID(b));
    {
        LogCapture log;
        log.ExpectError("The hierarchy has a cycle: the transforms of 'A', 'C', 'B' are each other's ancestors. Making "
                        "'A' a root!");
        // Once A's check has cut the loop, B and C have proper fathers that do not list them yet.
        // Their own checks add them, which gives A over B over C.
        for (Orvex::GameObject* gameObject : {a, b, c})
            gameObject->QueryTransform()->CheckConsistency();
    }
    EXPECT_EQ(nullptr, a->QueryTransform()->GetParent());
    EXPECT_EQ((std::vector<std::string>{"A", " B", "  C"}), NamesOfHierarchy(*a));
    // Walks of the hierarchy end even on lists that still loop.
    ReadLinks(*c, {TransformID(a)}, TransformID(b));
    EXPECT_EQ((std::vector<std::string>{"A", " B", "  C"}), NamesOfHierarchy(*a));
    // Takes the loop out of C's list again, so that the destruction below works on a proper tree.
    ReadLinks(*c, {}, TransformID(b));
    DestroyTestHierarchy(a);
}

// Where the two sides disagree, the father a child names decides. A list entry that the child does
// not confirm is dropped with an error; the child is not moved to the father that lists it.
TEST(TransformConsistency, ChildrenListsFollowTheFathersTheChildrenName)
{
    Orvex::GameObject* father = NewTestGameObject("father", true, false);
    Orvex::GameObject* other = NewTestGameObject("other", true, false);
    Orvex::GameObject* own = NewTestGameObject("own", true, false);
    Orvex::GameObject* claimed = NewTestGameObject("claimed", true, false);
    Orvex::GameObject* foreign = NewTestGameObject("foreign", true, false);
    ReadLinks(*own, {}, TransformID(father));
    ReadLinks(*foreign, {}, TransformID(other));
    ReadLinks(*other, {TransformID(foreign)}, 0);
    // Listed twice, listed with another father, the transform itself, and one without a father.
    ReadLinks(*father,
              {TransformID(own), TransformID(own), TransformID(foreign), TransformID(father), TransformID(claimed)}, 0);
    {
        LogCapture log;
        // The entries are shared by all recorders, so what earlier code has left there must go
        // before the indices below mean anything.
        LogContextRecorder::Entries().clear();
        LogContextRecorder contexts;
        const std::string multiple = "CheckConsistency: Transform child is linked multiple times to parent; removed "
                                     "extraneous links from parent";
        const std::string another = "CheckConsistency: Transform child has another parent";
        // One error for the second entry of own, then one each for foreign, whose father is other,
        // for father, which lists itself, and for claimed, which names no father.
        for (const std::string& message : {multiple, another, another, another})
            log.ExpectError(message);
        for (Orvex::GameObject* gameObject : {father, other, own, claimed, foreign})
            gameObject->QueryTransform()->CheckConsistency();
        // Each names the child it is about, in the order of the list.
        const std::vector<SInt32> named = {TransformID(own), TransformID(foreign), TransformID(father),
                                           TransformID(claimed)};
        // Has to stop the test on a mismatch, as the loop reads the entries by index.
        ASSERT_EQ(named.size(), LogContextRecorder::Entries().size());
        for (size_t i = 0; i < named.size(); ++i)
            EXPECT_EQ(named[i], LogContextRecorder::Entries()[i].second) << i;
    }
    EXPECT_EQ((std::vector<std::string>{"father", " own"}), NamesOfHierarchy(*father));
    EXPECT_EQ((std::vector<std::string>{"other", " foreign"}), NamesOfHierarchy(*other));
    EXPECT_EQ(nullptr, claimed->QueryTransform()->GetParent());
    // The repair leaves three separate roots, so each is destroyed by itself; own and foreign go
    // with their fathers.
    DestroyTestHierarchy(father);
    DestroyTestHierarchy(other);
    DestroyTestHierarchy(claimed);
}

// Checking, activating, listing, collecting and destroying must each handle the full depth with a
// loop or a list of their own instead of the call stack.
TEST(TransformConsistency, HierarchiesAsDeepAsTheirDataAreWalkedWithoutRecursion)
{
    // A chain far deeper than a recursive walk's stack would allow, linked as data links it.
    constexpr int kDepth = 100000;
    std::vector<Orvex::GameObject*> chain;
    chain.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i)
    {
        chain.push_back(NewTestGameObject(i == 0 ? "root" : "link", true, false));
        // Made active while it is still without a father; the link is read afterwards.
        chain.back()->SetActive(true);
        if (i > 0)
            ReadLinks(*chain.back(), {}, TransformID(chain[i - 1]));
    }
    // As after a load: every link read first, then every transform checked.
    for (Orvex::GameObject* gameObject : chain)
        gameObject->QueryTransform()->CheckConsistency();
    Orvex::GameObject& deepest = *chain.back();
    // The data holds father links only. That the last but one transform has a child shows that
    // CheckConsistency filled in the lists.
    ASSERT_EQ(1, chain[kDepth - 2]->QueryTransform()->GetChildCount());
    EXPECT_EQ(&deepest, chain[kDepth - 2]->QueryTransform()->GetChild(0).GetGameObjectPtr());

    chain[0]->Deactivate(kDeactivateNormal);
    EXPECT_FALSE(deepest.IsActiveInHierarchy());
    chain[0]->Activate();
    EXPECT_TRUE(deepest.IsActiveInHierarchy());
    dynamic_array<HierarchyStep> steps(kMemTempAlloc);
    ListHierarchy(*chain[0], steps);
    // Each object gives one step on entering and one on leaving, so 200000 for the chain. A chain
    // is entered completely before anything is left: step 99999 enters the deepest object, whose
    // depth is 99999.
    ASSERT_EQ(size_t(2 * kDepth), steps.size());
    EXPECT_EQ(kDepth - 1, steps[kDepth - 1].depth);
    // What a scene load's survivors take with them: every object of the chain.
    std::set<SInt32> referenced;
    CollectReferencedObjectIDs(*chain[0], referenced);
    // Two IDs per link, the game object and its transform, which makes 200000.
    EXPECT_EQ(size_t(2 * kDepth), referenced.size());
    DestroyTestHierarchy(chain[0]);
}

// Taking a transform into its game object announces it to its subtree, and that walk follows the
// children lists. The loops must be gone by then, or the walk would come back to T.
TEST(TransformConsistency, LinksThatLoopAreRepairedBeforeTheTransformIsAnnouncedToItsSubtree)
{
    const std::string unlisted = "CheckConsistency: GameObject does not reference component Transform. Fixing.";
    const std::string another = "CheckConsistency: Transform child has another parent";
    struct Case
    {
        const char* name;
        // Links of the transform T of "T" and of the child C of "C" (by name: "T", "C" or none).
        std::vector<const char*> tChildren;
        const char* tFather;
        std::vector<const char*> cChildren;
        const char* cFather;
        std::vector<std::string> errors;
        std::vector<std::string> hierarchy; // below T's game object after the repair
    };
    // In the third case a single error covers both loops: making T a root also settles C's claim
    // on T, so no further message about another parent is expected.
    const Case kCases[] = {
        {"T among its own children", {"T", "C"}, nullptr, {}, "T", {another, unlisted}, {"T", " C"}},
        {"T and C each other's children", {"C"}, nullptr, {"T"}, "T", {another, unlisted}, {"T", " C"}},
        {"T and C each other's fathers, listed as such",
         {"C"},
         "C",
         {"T"},
         "T",
         {"The hierarchy has a cycle: the transforms of 'T', 'C' are each other's ancestors. Making 'T' a root!",
          unlisted},
         {"T", " C"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // T's game object does not list T among its components: T's repair takes it in, which
        // announces T to its subtree. Inactive, so that it is announced as a new scene object.
        Orvex::GameObject* t = NewTestGameObject("T", false, false);
        Orvex::GameObject* child = NewTestGameObject("C", true, false);
        // Made apart from the game object, which has no transform yet. The link is first known
        // only to T's data, and the check below must complete it.
        Transform* tTransform = NewTransform();
        // Names are turned into IDs here because the objects are new in each round, while the
        // table of cases is built once before them.
        const auto ids = [&](const std::vector<const char*>& names) {
            std::vector<SInt32> result;
            for (const char* name : names)
                result.push_back(std::string(name) == "T" ? tTransform->GetInstanceID() : TransformID(child));
            return result;
        };
        const auto id = [&](const char* name) {
            return name == nullptr ? 0 : std::string(name) == "T" ? tTransform->GetInstanceID() : TransformID(child);
        };
        // Reads straight into the given transform. ReadLinks cannot be used for T, since it finds
        // the transform through the game object, which does not have T yet.
        const auto read = [](Transform& transform, SInt32 gameObjectID, const std::vector<SInt32>& children,
                             SInt32 fatherID) {
            StoredBytes bytes;
            bytes.Reference(gameObjectID);
            for (float value : {0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F})
                bytes.Value(value);
            bytes.Int32(SInt32(children.size()));
            for (SInt32 childID : children)
                bytes.Reference(childID);
            ReadObjectBytes(transform, bytes.Reference(fatherID).Bytes());
        };
        read(*tTransform, t->GetInstanceID(), ids(c.tChildren), id(c.tFather));
        // Both sides are read before either is checked, so T's check meets the complete loop.
        read(*child->QueryTransform(), child->GetInstanceID(), ids(c.cChildren), id(c.cFather));
        {
            LogCapture log;
            for (const std::string& error : c.errors)
                log.ExpectError(error);
            tTransform->CheckConsistency();
            child->QueryTransform()->CheckConsistency();
        }
        EXPECT_EQ(tTransform, t->QueryTransform());
        EXPECT_EQ(c.hierarchy, NamesOfHierarchy(*t));
        DestroyTestHierarchy(t);
    }
}

// The results of the walks do not matter, only that each call returns although both the father
// links and the children lists lead in a circle. A walk that does not end shows up as a test that
// hangs.
TEST(TransformConsistency, WalksOverLinksNotYetRepairedEnd)
{
    // A and B are each other's father and each other's only child, as damaged data reads.
    Orvex::GameObject* a = NewTestGameObject("A", true, false);
    Orvex::GameObject* b = NewTestGameObject("B", true, false);
    ReadLinks(*a, {TransformID(b)}, TransformID(b));
    ReadLinks(*b, {TransformID(a)}, TransformID(a));
    Transform& transform = *a->QueryTransform();
    // Has no link to A or B, so IsChildOf cannot stop early at a match and has to go up the
    // fathers until it notices the circle.
    Orvex::GameObject* outside = NewTestGameObject("outside", true, false);
    // Covers walks up the fathers, such as positions and matrices, and walks down the children,
    // such as messages and flushes. A new method that walks the links belongs in this list.
    const std::pair<const char*, std::function<void()>> kWalks[] = {
        {"GetPosition", [&] { transform.GetPosition(); }},
        {"GetRotation", [&] { transform.GetRotation(); }},
        {"TransformPoint", [&] { transform.TransformPoint(Vector3f::zero); }},
        {"InverseTransformPoint", [&] { transform.InverseTransformPoint(Vector3f::zero); }},
        {"GetLocalToWorldMatrix",
         [&] {
             Matrix4x4f matrix;
             transform.GetLocalToWorldMatrix(matrix);
         }},
        {"GetWorldToLocalMatrix",
         [&] {
             Matrix4x4f matrix;
             transform.GetWorldToLocalMatrix(matrix);
         }},
        {"GetLossyScale", [&] { transform.GetLossyScale(); }},
        {"GetPathRelativeTo", [&] { transform.GetPathRelativeTo(nullptr); }},
        {"IsChildOf", [&] { transform.IsChildOf(*outside->QueryTransform()); }},
        {"NotifyTransformChanged", [&] { transform.NotifyTransformChanged(kTransformPositionChanged); }},
        {"InvalidateCacheRecursive", [&] { transform.InvalidateCacheRecursive(); }},
        {"FlushPendingChanges", [&] { transform.FlushPendingChanges(); }},
        {"SendMessageToHierarchy",
         [&] {
             MessageData none;
             transform.SendMessageToHierarchy(kOnTransformParentChanged, none);
         }},
    };
    for (const auto& walk : kWalks)
    {
        SCOPED_TRACE(walk.first);
        walk.second();
    }
    {
        LogCapture log;
        log.ExpectError(
            "The hierarchy has a cycle: the transforms of 'A', 'B' are each other's ancestors. Making 'A' a "
            "root!");
        // Comes after the walks, since the repair removes the loops they are meant to meet.
        // Checking A alone is enough: B already names A as its father and is in A's list.
        transform.CheckConsistency();
    }
    EXPECT_EQ((std::vector<std::string>{"A", " B"}), NamesOfHierarchy(*a));
    DestroyTestHierarchy(a);
    DestroyTestHierarchy(outside);
}

// The list starts with 41 entries, loses the repeated one and gains the 20 children that only name
// the father: 41 - 1 + 20 = 60. The outcome and the single error must be the same whether the
// father is checked before or after its children.
TEST(TransformConsistency, OrphansJoinTheirFathersListOnceWhateverTheOrderOfTheChecks)
{
    // A father listing 40 children (a list long enough to be counted rather than scanned), 20
    // more children naming it that it does not list, and one listed child listed again.
    for (const bool fatherFirst : {true, false})
    {
        SCOPED_TRACE(fatherFirst ? "father checked first" : "children checked first");
        Orvex::GameObject* father = NewTestGameObject("father", true, false);
        std::vector<Orvex::GameObject*> children;
        for (int i = 0; i < 60; ++i)
            children.push_back(NewTestGameObject(std::to_string(i).c_str(), true, false));
        std::vector<SInt32> listed;
        for (int i = 0; i < 40; ++i)
            listed.push_back(TransformID(children[size_t(i)]));
        listed.push_back(TransformID(children[3]));
        // Written out by hand because the list is put together at run time, while TransformData
        // takes a fixed list of IDs.
        StoredBytes bytes;
        bytes.Reference(father->GetInstanceID());
        for (float value : {0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F})
            bytes.Value(value);
        bytes.Int32(SInt32(listed.size()));
        for (SInt32 childID : listed)
            bytes.Reference(childID);
        ReadObjectBytes(*father->QueryTransform(), bytes.Reference(0).Bytes());
        for (Orvex::GameObject* child : children)
            ReadLinks(*child, {}, TransformID(father));
        {
            LogCapture log;
            log.ExpectError("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                            "links from parent");
            if (fatherFirst)
                father->QueryTransform()->CheckConsistency();
            // Children 0 to 39 are already listed and must not be added twice; 40 to 59 are added
            // by their own checks. When these run first, they join a list that still holds the
            // repeated entry, and the father's check has to remove it without disturbing the
            // order.
            for (Orvex::GameObject* child : children)
                child->QueryTransform()->CheckConsistency();
            if (!fatherFirst)
                father->QueryTransform()->CheckConsistency();
        }
        const Transform& fatherTransform = *father->QueryTransform();
        // Stops the test on a wrong count, so that the loop below does not ask for children that
        // are not there.
        ASSERT_EQ(60, fatherTransform.GetChildCount());
        // The listed children keep their places; the orphans follow in the order of their checks.
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(children[size_t(i)], fatherTransform.GetChild(i).GetGameObjectPtr()) << i;
        DestroyTestHierarchy(father);
    }
}

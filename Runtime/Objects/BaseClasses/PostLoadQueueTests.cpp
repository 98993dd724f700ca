/*
 * Checks the bucket choice, the order of the post-load passes and the registration of loaded
 * objects. PostLoadProbe poses as a chosen class and writes its hook calls to the log shared
 * through TestHookLog, so one list of strings shows the order across buckets. Tests that read the
 * log clear it first, as it outlives a single test. Runtime IDs step down with each object made,
 * and the expected orders rely on that.
 */
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records its PostLoad calls and CheckConsistency calls under a label.
template<int PosedClassID>
class PostLoadProbe : public EditorExtension
{
public:
    explicit PostLoadProbe(MemoryLabel label) : EditorExtension(label) {}
    static PostLoadProbe* Create(const char* name)
    {
        PostLoadProbe* probe = ORVEX_NEW(PostLoadProbe, kMemBaseObject)(kMemBaseObject);
        probe->m_Name = name;
        // Gives the probe its ID before it is queued: Add copies the ID, and the queue later finds
        // the probe only through it.
        Object::AllocateInstanceID(probe);
        return probe;
    }
    // The queue sees only this ID, so one small class can stand for a manager, an asset or a
    // script without the real class's behaviour.
    int QueryClassID() const override { return PosedClassID; }
    void PostLoad(int mode) override { TestHookLog().push_back(m_Name + "(" + std::to_string(mode) + ")"); }
    void CheckConsistency() override { TestHookLog().push_back(m_Name + ".check"); }

private:
    std::string m_Name;
};
} // namespace

TEST(PostLoadQueue, BucketsFollowTheClassRules)
{
    struct Case
    {
        int classID;
        int bucket;
    };
    // Camera and Transform reach 7 through the Component test, TimeManager and RenderSettings
    // reach 0 through the GameManager test, and Texture2D and MonoScript match nothing and get 2.
    // The other rows are matched ahead of those tests.
    const Case cases[] = {
        {ClassID(Animator), 8},
        {ClassID(MonoBehaviour), 9},
        {156, 1},
        {50, 5},
        {54, 5},
        {ClassID(Collider2D), 6},
        {ClassID(GameObject), 7},
        {ClassID(Canvas), 3},
        {ClassID(RectTransform), 4},
        {ClassID(Transform), 7},
        {ClassID(Camera), 7},
        {ClassID(TimeManager), 0},
        {ClassID(RenderSettings), 0},
        {ClassID(Texture2D), 2},
        {ClassID(MonoScript), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bucket, PostLoadQueue::GetBucket(c.classID)) << c.classID;
}

TEST(PostLoadQueue, PostLoadAllRunsBucketsInOrderAndScriptsByExecutionOrder)
{
    FakeScriptingBridge bridge;
    TestHookLog().clear();
    auto* script10 = PostLoadProbe<ClassID(MonoBehaviour)>::Create("script10");
    auto* scriptMinus5 = PostLoadProbe<ClassID(MonoBehaviour)>::Create("script-5");
    auto* scriptA = PostLoadProbe<ClassID(MonoBehaviour)>::Create("scriptA");
    auto* scriptB = PostLoadProbe<ClassID(MonoBehaviour)>::Create("scriptB");
    auto* gameObject = PostLoadProbe<ClassID(GameObject)>::Create("gameObject");
    auto* transform = PostLoadProbe<ClassID(Transform)>::Create("transform");
    auto* rect = PostLoadProbe<ClassID(RectTransform)>::Create("rect");
    auto* canvas = PostLoadProbe<ClassID(Canvas)>::Create("canvas");
    auto* texture = PostLoadProbe<ClassID(Texture2D)>::Create("texture");
    auto* manager = PostLoadProbe<ClassID(TimeManager)>::Create("manager");
    // Only two scripts are given an order. scriptA and scriptB stay at 0, so they belong between
    // -5 and 10, and their own order is settled by instance ID.
    bridge.executionOrders[script10->GetInstanceID()] = 10;
    bridge.executionOrders[scriptMinus5->GetInstanceID()] = -5;

    PostLoadQueue queue(kMemTempAlloc);
    // Added in a mixed order, with the manager last, so the expected log cannot come from the
    // order of adding alone. Only gameObject and transform, both in bucket 7, keep the order given
    // here.
    for (Object* object : std::vector<Object*>{script10, scriptA, gameObject, scriptMinus5, transform, rect, scriptB,
                                               canvas, texture, manager})
        queue.Add(*object);
    // Destroyed after it was queued: skipped.
    auto* destroyed = PostLoadProbe<ClassID(Camera)>::Create("destroyed");
    queue.Add(*destroyed);
    // Its entry stays in the queue, which is why the size is 11 with ten live probes; the log
    // below has no line for it.
    DestroySingleObject(destroyed);
    EXPECT_EQ(11u, queue.GetSize());

    // Mode 4 appears in each PostLoad entry. Checks and post-loads alternate by bucket: both
    // checks of bucket 7 come before its two PostLoad calls, and all four script checks before the
    // first script's.
    queue.PostLoadAll(kPostLoadCreatedFromCode, true);
    // Equal execution orders run the larger instance ID first: scriptA, made first, has it.
    EXPECT_EQ((std::vector<std::string>{"manager.check",    "manager(4)",      "texture.check", "texture(4)",
                                        "canvas.check",     "canvas(4)",       "rect.check",    "rect(4)",
                                        "gameObject.check", "transform.check", "gameObject(4)", "transform(4)",
                                        "script-5.check",   "scriptA.check",   "scriptB.check", "script10.check",
                                        "script-5(4)",      "scriptA(4)",      "scriptB(4)",    "script10(4)"}),
              TestHookLog());
    // The tie between scriptA and scriptB is decided by this relation, so it is checked rather
    // than assumed.
    EXPECT_LT(scriptB->GetInstanceID(), scriptA->GetInstanceID());

    for (Object* object : std::vector<Object*>{script10, scriptMinus5, scriptA, scriptB, gameObject, transform, rect,
                                               canvas, texture, manager})
        DestroySingleObject(object);
}

TEST(PostLoadQueue, PersistentPostLoadSortsEachBucketByInstanceID)
{
    TestHookLog().clear();
    auto* first = PostLoadProbe<ClassID(Camera)>::Create("first");
    auto* second = PostLoadProbe<ClassID(Camera)>::Create("second");
    auto* manager = PostLoadProbe<ClassID(TimeManager)>::Create("manager");
    PostLoadQueue queue(kMemTempAlloc);
    queue.Add(*first);
    queue.Add(*second);
    queue.Add(*manager);
    queue.PostLoadPersistent();
    // The manager was added last but bucket 0 runs first. Within the camera bucket, second has the
    // lower ID and so comes before first, the reverse of the order added.
    EXPECT_EQ((std::vector<std::string>{"manager(3)", "second(3)", "first(3)"}), TestHookLog());
    queue.Clear();
    EXPECT_EQ(0u, queue.GetSize());
    for (Object* object : std::vector<Object*>{first, second, manager})
        DestroySingleObject(object);
}

TEST(PostLoadQueue, PersistentPostLoadRunsScriptComponentsByInstanceIDWhateverTheirOrder)
{
    FakeScriptingBridge bridge;
    TestHookLog().clear();
    // Runtime IDs step down: the one made first has the larger ID.
    auto* larger = PostLoadProbe<ClassID(MonoBehaviour)>::Create("larger");
    auto* smaller = PostLoadProbe<ClassID(MonoBehaviour)>::Create("smaller");
    auto* transform = PostLoadProbe<ClassID(Transform)>::Create("transform");
    // The orders are set against the IDs: by execution order larger (-5) would run before smaller
    // (10), so the expected result can only come from sorting by ID.
    bridge.executionOrders[larger->GetInstanceID()] = -5;
    bridge.executionOrders[smaller->GetInstanceID()] = 10;
    PostLoadQueue queue(kMemTempAlloc);
    queue.Add(*larger);
    queue.Add(*smaller);
    queue.Add(*transform);
    queue.PostLoadPersistent();
    EXPECT_EQ((std::vector<std::string>{"transform(3)", "smaller(3)", "larger(3)"}), TestHookLog());
    for (Object* object : std::vector<Object*>{larger, smaller, transform})
        DestroySingleObject(object);
}

TEST(PostLoadQueue, RegisterAllEntersObjectsReadFromFiles)
{
    // Producing from the loading thread with a given ID leaves the object out of the ID map, the
    // state in which objects read from a file reach the queue.
    Object* texture = Object::Produce(ClassID(Texture2D), 14002, kMemBaseObject, kCreateObjectFromLoadingThread);
    Object* mesh = Object::Produce(ClassID(Mesh), 14004, kMemBaseObject, kCreateObjectFromLoadingThread);
    PostLoadQueue queue(kMemTempAlloc);
    queue.Reserve(4);
    queue.Add(*texture);
    queue.Add(*mesh);
    // Adding to the queue does not register anything; the same lookup succeeds only after
    // RegisterAll.
    EXPECT_EQ(nullptr, Object::IDToPointer(14002));
    queue.RegisterAll();
    EXPECT_EQ(texture, Object::IDToPointer(14002));
    EXPECT_EQ(mesh, Object::IDToPointer(14004));
    // The normal destroy path is used, as both objects are registered by now.
    DestroySingleObject(texture);
    DestroySingleObject(mesh);
}

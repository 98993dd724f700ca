/*
 * Tests the immediate destruction of components, game-object subtrees and objects named by
 * instance ID. The fixture installs the game-object services and an observer that records the size
 * of every submitted batch, while counting components record how many destructors ran and on which
 * thread. Batch sizes and instance-ID lookups can be checked as soon as a destroy call returns.
 * The destructor counts are exact only after StopBatchDeleteThread, which finishes the pending
 * work, or when no deletion thread runs at all.
 */
#include "Runtime/PlayerServices/ObjectDestruction.h"

#include "Runtime/Objects/GameObject/CloneObject.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ObjectDestructionTests
{
// Atomic because the destructors that raise the counters may run on the deletion thread while the
// test runs on its own.
std::atomic<int> s_Deleted{0};
std::atomic<int> s_DeletedOnCallingThread{0};
// Written in SetUp before a test starts the deletion thread, so the destructors can read it there
// without a lock.
std::thread::id s_CallingThread;

// A component that counts its destructor calls and where they run.
class DeletionCounter : public Orvex::Component
{
public:
    explicit DeletionCounter(MemoryLabel label) : Component(label) {}
    ~DeletionCounter() override
    {
        ++s_Deleted;
        // Tells a batch deleted in place from one handed to the deletion thread.
        if (std::this_thread::get_id() == s_CallingThread)
            ++s_DeletedOnCallingThread;
    }

    static DeletionCounter* Create()
    {
        DeletionCounter* counter = ORVEX_NEW(DeletionCounter, kMemBaseObject)(kMemBaseObject);
        Object::AllocateInstanceID(counter);
        return counter;
    }
    // Answers with an existing engine class, so code that goes by class ID sees the counter as a
    // MeshFilter.
    int QueryClassID() const override { return ClassID(MeshFilter); }
};

// One entry per submitted batch, in order. It needs no lock, since the observer is called on the
// main thread.
std::vector<int> s_Batches;
void RecordBatch(int objectCount)
{
    s_Batches.push_back(objectCount);
}

class ObjectDestructionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameObjectServices();
        s_Batches.clear();
        s_Deleted = 0;
        s_DeletedOnCallingThread = 0;
        s_CallingThread = std::this_thread::get_id();
        SetDeleteBatchObserver(&RecordBatch);
    }
    void TearDown() override
    {
        // The observer goes first, so that nothing destroyed during the clean-up is recorded.
        SetDeleteBatchObserver(nullptr);
        // Also reached when a failed ASSERT left a test early with the thread still running; the
        // services are uninstalled only after it has stopped.
        StopBatchDeleteThread();
        UninstallGameObjectServices();
    }

    // A root with a chain of descendants, each game object with a transform and a counter.
    static Orvex::GameObject* NewCountedTree(int gameObjects)
    {
        // Yields three objects per game object: itself, its transform and its counter. The new
        // node goes under the previous one, but at every index divisible by three it goes under
        // the previous one's parent. Node 1 is under the root, 2 under 1, 3 under 1 as well, 4
        // under 3, 5 under 4 and 6 under 4.
        Orvex::GameObject* root = nullptr;
        Orvex::GameObject* father = nullptr;
        for (int i = 0; i < gameObjects; ++i)
        {
            Orvex::GameObject* gameObject = CreateGameObjectWithComponents(i == 0 ? "root" : "node", {"Transform"});
            gameObject->AddComponentInternal(*DeletionCounter::Create());
            if (father != nullptr)
            {
                // Every third one a sibling rather than a child: the tree is wide and deep.
                Transform* under = (i % 3 == 0 && father->QueryTransform()->GetParent() != nullptr)
                                       ? father->QueryTransform()->GetParent()
                                       : father->QueryTransform();
                gameObject->QueryTransform()->SetParent(under, Transform::kWorldValuesStay);
            }
            root = root != nullptr ? root : gameObject;
            // The newest node is the next father even when it was placed as a sibling, so the tree
            // keeps growing deeper from there.
            father = gameObject;
        }
        return root;
    }
};
} // namespace ObjectDestructionTests

using ObjectDestructionTests::ObjectDestructionTest;

// Runs each case on a fresh game object and checks the logged error, the component the error
// names, whether the component is gone, and the component count. An empty error text marks a case
// where the removal must succeed.
TEST_F(ObjectDestructionTest, ComponentsOthersRequireAndTransformsAreRefused)
{
    struct Case
    {
        // The lists refer to temporary arrays whose life is extended because the cases are
        // brace-initialised in place; copying such a list out of a shorter-lived expression would
        // leave it dangling.
        std::initializer_list<const char*> components;
        int destroyed;
        bool skipDependencyCheck;
        const char* error;
    };
    // The skip flag lifts the dependency refusal but not the one for transforms, as the
    // RectTransform case shows. In the Canvas case the RectTransform is not in the list yet is
    // present, and the dependency is reported rather than the transform rule.
    const Case cases[] = {
        {{"Transform", "Camera", "FlareLayer"},
         ClassID(Camera),
         false,
         "Can't remove Camera because FlareLayer depends on it"},
        {{"Transform", "Camera", "FlareLayer", "GUILayer"},
         ClassID(Camera),
         false,
         "Can't remove Camera because FlareLayer, GUILayer depends on it"},
        {{"Transform", "Camera", "FlareLayer"}, ClassID(Camera), true, ""},
        {{"Transform", "Camera", "FlareLayer"}, ClassID(FlareLayer), false, ""},
        {{"Transform", "Camera"},
         ClassID(Transform),
         false,
         "Can't destroy Transform component of 'Subject'. If you want to destroy the game object, please call "
         "'Destroy' on the game object instead. Destroying the transform component is not allowed."},
        {{"RectTransform"},
         ClassID(RectTransform),
         true,
         "Can't destroy RectTransform component of 'Subject'. If you want to destroy the game object, please call "
         "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed."},
        {{"Canvas"}, ClassID(RectTransform), false, "Can't remove RectTransform because Canvas depends on it"},
    };
    for (const Case& c : cases)
    {
        Orvex::GameObject* subject = CreateGameObjectWithComponents("Subject", c.components);
        Orvex::Component* component = subject->QueryComponentExact(c.destroyed);
        ASSERT_NE(nullptr, component) << c.error;
        // Kept because the pointer may not be used once the component has been destroyed; the
        // lookup by ID below tells whether it is gone.
        const SInt32 instanceID = component->GetInstanceID();
        const int before = subject->GetComponentCount();
        {
            LogCapture log;
            if (c.error[0] != '\0')
                log.ExpectError(c.error);
            // The entries are shared by all recorders, so those of the previous case are dropped
            // before the count of one is checked.
            LogContextRecorder::Entries().clear();
            LogContextRecorder contexts;
            DestroyObjectChecked(component, c.skipDependencyCheck);
            // A refusal names the component.
            if (c.error[0] != '\0')
            {
                ASSERT_EQ(1u, LogContextRecorder::Entries().size());
                EXPECT_EQ(instanceID, LogContextRecorder::Entries()[0].second);
            }
        }
        const bool gone = Object::IDToPointer(instanceID) == nullptr;
        EXPECT_EQ(c.error[0] == '\0', gone) << c.error;
        // With three components, two remain after a removal and three after a refusal.
        EXPECT_EQ(before - (gone ? 1 : 0), subject->GetComponentCount());
        // Destroying the whole game object takes along the components that could not be removed
        // singly.
        DestroyObjectChecked(subject);
    }
}

// Checks the split into batches, the immediate disappearance from the engine and the thread on
// which the destructors run.
TEST_F(ObjectDestructionTest, ASubtreeGoesToTheDeletionThreadInBatchesAndStoppingDeletesWhatIsPending)
{
    // 100 game objects, each with a transform and a counter: 300 objects.
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    Orvex::GameObject* root = NewCountedTree(100);
    Orvex::GameObject* survivorFather = CreateGameObjectWithComponents("Father", {"Transform"});
    // A father outside the destroyed subtree shows whether the root is unlinked from what
    // survives.
    root->QueryTransform()->SetParent(survivorFather->QueryTransform(), Transform::kWorldValuesStay);
    dynamic_array<Object*> before(kMemTempAlloc);
    FindObjectsOfType(ClassID(Object), before);

    DestroyObjectChecked(root);
    // 300 objects fill one batch of 256 and leave 44 for the second.
    EXPECT_EQ((std::vector<int>{256, 44}), ObjectDestructionTests::s_Batches);
    // Gone from the engine at once; the father no longer lists it.
    dynamic_array<Object*> after(kMemTempAlloc);
    FindObjectsOfType(ClassID(Object), after);
    // Compared as a difference, since other objects exist as well. This holds before the thread is
    // stopped, so it doesn't depend on the destructors having run.
    EXPECT_EQ(before.size() - 300, after.size());
    EXPECT_EQ(0, survivorFather->QueryTransform()->GetChildCount());

    // Must come before the counters are read: until it returns, destructors may still be pending
    // on the other thread.
    StopBatchDeleteThread();
    EXPECT_EQ(100, ObjectDestructionTests::s_Deleted.load());
    EXPECT_EQ(0, ObjectDestructionTests::s_DeletedOnCallingThread.load());
    DestroyObjectChecked(survivorFather);
}

TEST_F(ObjectDestructionTest, WithoutTheThreadBatchesAreDeletedWhereTheyAreMade)
{
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    Orvex::GameObject* root = NewCountedTree(3);
    // A child transform without a game object outlives the subtree, as a root.
    Transform* lone =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    lone->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    DestroyObjectChecked(root);
    // Three game objects with three objects each; the lone transform is not among the nine.
    EXPECT_EQ((std::vector<int>{9}), ObjectDestructionTests::s_Batches);
    EXPECT_EQ(3, ObjectDestructionTests::s_Deleted.load());
    EXPECT_EQ(3, ObjectDestructionTests::s_DeletedOnCallingThread.load());
    EXPECT_EQ(nullptr, lone->GetParent());
    // It belongs to no game object and was left alive, so the test has to destroy it itself.
    DestroySingleObject(lone);
}

TEST_F(ObjectDestructionTest, ObjectsGoByInstanceIDInBatchesAndMissingOnesAreSkipped)
{
    StartBatchDeleteThread();
    std::vector<SInt32> instanceIDs;
    for (int i = 0; i < 260; ++i)
        instanceIDs.push_back(
            Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID());
    // Placed at index 10, so the ID that none of the textures has lies among valid ones rather
    // than at an end.
    instanceIDs.insert(instanceIDs.begin() + 10, -987654);
    DestroyObjectsByInstanceID(instanceIDs.data(), instanceIDs.size());
    EXPECT_EQ((std::vector<int>{256, 5}), ObjectDestructionTests::s_Batches);
    // The lookups fail before the thread is stopped: objects leave the registry when they are
    // handed over, not when their memory is freed.
    for (SInt32 instanceID : instanceIDs)
        EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
    StopBatchDeleteThread();
}

TEST_F(ObjectDestructionTest, HierarchiesAsDeepAsTheirDataAreClonedAndDestroyedWithoutRecursion)
{
    // Far deeper than a recursive walk's stack would allow; linked directly, as data links it.
    constexpr int kDepth = 50000;
    StartBatchDeleteThread();
    Orvex::GameObject* root = NewTestGameObject("root");
    Transform* deepest = root->QueryTransform();
    for (int i = 1; i < kDepth; ++i)
    {
        Orvex::GameObject* link = NewTestGameObject("link");
        deepest->AddFreshChild(*link->QueryTransform());
        deepest = link->QueryTransform();
    }
    // Switching the root off and on carries the active state down the directly linked chain; the
    // check on the deepest object shows that it reached the end.
    root->Deactivate(kDeactivateNormal);
    root->Activate();
    ASSERT_TRUE(deepest->GetGameObject().IsActiveInHierarchy());

    Orvex::GameObject* copy = CastObjectTo<Orvex::GameObject>(InstantiateObject(*root));
    ASSERT_NE(nullptr, copy);
    // Counts the copied root as 1 and follows single children, so a missing or an extra child ends
    // the walk early and gives a smaller depth.
    int depth = 1;
    const Transform* walk = copy->QueryTransform();
    for (; walk->GetChildCount() == 1; walk = &walk->GetChild(0))
        ++depth;
    EXPECT_EQ(kDepth, depth);
    EXPECT_TRUE(walk->GetGameObject().IsActiveInHierarchy());

    dynamic_array<Object*> before(kMemTempAlloc);
    FindObjectsOfType(ClassID(Object), before);
    DestroyObjectChecked(root);
    DestroyObjectChecked(copy);
    dynamic_array<Object*> after(kMemTempAlloc);
    FindObjectsOfType(ClassID(Object), after);
    // Two chains of 50000 game objects, each with a transform, make 200000 objects.
    EXPECT_EQ(before.size() - 4 * size_t(kDepth), after.size());
    StopBatchDeleteThread();
}

/*
 * Checks two services against a live script runtime: the mapping from script classes to engine
 * class IDs, and the slots for threads that attach to call scripts. The mapping test sets up a
 * manager over the engine and test assemblies and looks up the small classes declared here. The
 * thread tests run on real threads, because an attachment belongs to the thread that made it; a
 * latch or a join fixes the order in which slots are taken and given back.
 */
#include "Runtime/Mono/ScriptingManager.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/Engine/Core/EngineObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <vector>

namespace ScriptingManagerTests
{
struct MapBehaviour : OrvexEngine::MonoBehaviour
{};
struct MapSettings : OrvexEngine::ScriptableObject
{};
// A script class named like an engine component that is not a script component.
struct Camera : OrvexEngine::MonoBehaviour
{};
struct NotAnEngineObject : Kestro::Object
{};

KESTRO_CLASS(MapBehaviour, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ManagerTests", "MapBehaviour") {}
KESTRO_CLASS(MapSettings, OrvexEngine::ScriptableObject, MonoTest::kTestImage, "ManagerTests", "MapSettings") {}
KESTRO_CLASS(Camera, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ManagerTests", "Camera") {}
KESTRO_CLASS(NotAnEngineObject, Kestro::Object, MonoTest::kTestImage, "ManagerTests", "NotAnEngineObject") {}

TEST(ScriptingManager, ScriptClassesNameTheEngineClassTheyStandFor)
{
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll", MonoTest::kTestImage});
    auto engineClass = [](const char* name) { return GetScriptingClass("OrvexEngine.dll", "OrvexEngine", name); };
    struct Case
    {
        ScriptingClassPtr klass;
        int classID;
    };
    // MapSettings shows the walk up the bases: its own name matches no engine class, so the answer
    // comes from ScriptableObject, which stands for MonoBehaviour.
    const Case cases[] = {
        {engineClass("Transform"), ClassID(Transform)},
        {engineClass("Camera"), ClassID(Camera)},
        {engineClass("MonoBehaviour"), ClassID(MonoBehaviour)},
        {engineClass("ScriptableObject"), ClassID(MonoBehaviour)},
        {Kestro::ClassOf<MapBehaviour*>(), ClassID(MonoBehaviour)},
        {Kestro::ClassOf<MapSettings*>(), ClassID(MonoBehaviour)},
        // "Camera" names an engine class that is no script component: the script class stands for none.
        {Kestro::ClassOf<Camera*>(), -1},
        {Kestro::ClassOf<NotAnEngineObject*>(), -1},
    };
    for (const Case& test : cases)
    {
        ASSERT_NE(nullptr, test.klass);
        EXPECT_EQ(test.classID, GetEngineClassIDForScriptClass(test.klass)) << ScriptingClassGetName(test.klass);
    }
    EXPECT_EQ(engineClass("Object"), manager->GetObjectClass());
    EXPECT_EQ(nullptr, manager->CreateScriptObject(nullptr));
    ScriptingObjectPtr created = manager->CreateScriptObject(Kestro::ClassOf<MapBehaviour*>());
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(0, ScriptingObjectGetInstanceID(created));
}

// Runs the body on a thread that attaches first, holding the attachment until released.
class AttachingThread
{
public:
    explicit AttachingThread(std::latch& release)
        : m_Thread([this, &release] {
              ScriptingThreadPtr thread = AttachCurrentThreadToScripting(ScriptingGetRootDomain());
              // The result is published before the wait, so the test can learn of the attachment
              // while this thread still occupies its slot.
              m_Result.set_value(thread != nullptr && ScriptingThreadCurrent() == thread);
              release.wait();
              if (thread != nullptr)
                  DetachCurrentThreadFromScripting();
          })
    {
    }
    // Blocks until the latch opens: count it down before destroying the object, or the join never
    // returns.
    ~AttachingThread() { m_Thread.join(); }
    bool Attached() { return m_Future.get(); }

private:
    // Must stay ahead of m_Thread: members are built in declaration order, and the thread's body
    // uses the promise at once.
    std::promise<bool> m_Result;
    std::future<bool> m_Future = m_Result.get_future();
    std::thread m_Thread;
};

TEST(ScriptingThreadAttachment, FourThreadsHoldTheSlotsAndAFifthIsRefused)
{
    std::latch release(1);
    {
        std::vector<std::unique_ptr<AttachingThread>> threads;
        for (int i = 0; i < kMaxScriptingAttachedThreads; ++i)
        {
            threads.push_back(std::make_unique<AttachingThread>(release));
            // Waiting for the answer here makes sure the slot is taken before the next thread
            // starts. The check must stay non-fatal: an early return would join threads still
            // waiting on the closed latch.
            EXPECT_TRUE(threads.back()->Attached()) << i;
        }
        std::thread fifth([] {
            EXPECT_EQ(nullptr, AttachCurrentThreadToScripting(ScriptingGetRootDomain()));
            EXPECT_EQ(nullptr, ScriptingThreadCurrent());
            // The refusal left no count behind, so there is nothing to detach.
            EXPECT_FALSE(DetachCurrentThreadFromScripting());
            ScopedScriptingThreadAttach refused;
            EXPECT_FALSE(refused.IsAttached());
        });
        // Joined before the latch opens, while the four slots are still held.
        fifth.join();
        release.count_down();
    }
    // The slots are free again.
    std::thread later([] {
        ScopedScriptingThreadAttach attach;
        EXPECT_TRUE(attach.IsAttached());
        EXPECT_NE(nullptr, ScriptingThreadCurrent());
    });
    later.join();
}

TEST(ScriptingThreadAttachment, AttachmentsCountAndThreadsAttachedBeforeStayAttached)
{
    std::thread counting([] {
        ScriptingThreadPtr first = AttachCurrentThreadToScripting(ScriptingGetRootDomain());
        ASSERT_NE(nullptr, first);
        // The count goes to 2 here, then to 1 and 0 with the two detaches below; the runtime
        // attachment ends at 0 and the third detach finds none.
        EXPECT_EQ(first, AttachCurrentThreadToScripting(ScriptingGetRootDomain()));
        EXPECT_TRUE(DetachCurrentThreadFromScripting());
        EXPECT_EQ(first, ScriptingThreadCurrent());
        EXPECT_TRUE(DetachCurrentThreadFromScripting());
        EXPECT_EQ(nullptr, ScriptingThreadCurrent());
        EXPECT_FALSE(DetachCurrentThreadFromScripting());
    });
    counting.join();

    std::thread attachedBefore([] {
        ScriptingThreadPtr own = ScriptingThreadAttach(ScriptingGetRootDomain());
        {
            ScopedScriptingThreadAttach attach;
            EXPECT_TRUE(attach.IsAttached());
        }
        // Leaving the scope gave back the slot but not the runtime attachment, which this thread
        // made itself and so ends itself.
        EXPECT_EQ(own, ScriptingThreadCurrent());
        ScriptingThreadDetach(own);
    });
    attachedBefore.join();

    // The main thread never takes a slot.
    ScopedScriptingThreadAttach onMain;
    EXPECT_TRUE(onMain.IsAttached());
}

TEST(ScriptingThreadAttachment, AThreadThatEndsAttachedGivesItsSlotBack)
{
    // No thread here detaches. Had the first round's four entries stayed taken, the first attach
    // of the second round would be the fifth and get null.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kMaxScriptingAttachedThreads; ++i)
            threads.emplace_back([] { EXPECT_NE(nullptr, AttachCurrentThreadToScripting(ScriptingGetRootDomain())); });
        for (std::thread& thread : threads)
            thread.join();
    }
}
} // namespace ScriptingManagerTests

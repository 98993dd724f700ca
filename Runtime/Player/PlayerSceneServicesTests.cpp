/*
 * Runs the player's scene services on game objects with transforms and checks what is destroyed,
 * what survives and what is logged. The recording components write their calls into the shared
 * TestHookLog, and two counters record the global callbacks. These outlast a single test, so they
 * are cleared before the step they are meant to observe. The fixture compares the number of
 * objects before and after, so a test has to destroy whatever it creates, including the objects
 * that an unload spares.
 */
#include "Runtime/Player/PlayerSceneServices.h"

#include "Runtime/PlayerServices/ObjectDestruction.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Scenes/Scene.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace PlayerSceneServicesTests
{
// Adding the environment while statics are initialised puts it in place before the tests start.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A plain component: the player links the real component classes, whose message handlers would
// take a stand-in posing as one of them for the real thing.
typedef RecordingComponent<ClassID(Component)> RecordingCamera;

// The callback takes no arguments, so its count has to live outside the function. A test sets it
// to 0 before it registers the callback.
int s_UnloadCallbacks = 0;
void CountUnload()
{
    ++s_UnloadCallbacks;
}
int s_HousekeepingCallbacks = 0;
void CountHousekeeping()
{
    ++s_HousekeepingCallbacks;
}

// Installs the player's services for one test and checks that it leaves no objects behind.
class PlayerSceneServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallPlayerSceneServices();
        TestHookLog().clear();
        // Taken before the test body runs, so objects that exist already do not count as left
        // behind.
        FindObjectsOfType(ClassID(Object), m_Before);
    }
    void TearDown() override
    {
        UninstallPlayerSceneServices();
        // Scenes that a test left open go before the objects are counted.
        GetRuntimeSceneManager().UnloadAllScenes();
        dynamic_array<Object*> after(kMemTempAlloc);
        FindObjectsOfType(ClassID(Object), after);
        // Only the counts are compared. The pointers in m_Before are not followed, since their
        // objects may be gone by now.
        EXPECT_EQ(m_Before.size(), after.size()) << "objects left behind";
    }

    // A game object with a transform below the father (a root when null).
    static Orvex::GameObject* NewChild(const char* name, Orvex::GameObject* father)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        if (father != nullptr)
            gameObject->QueryTransform()->SetParent(father->QueryTransform(), Transform::kWorldValuesStay);
        return gameObject;
    }

    // Asks by ID, because a pointer to a destroyed object would dangle.
    static bool Alive(SInt32 instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    dynamic_array<Object*> m_Before{kMemTempAlloc};
};
} // namespace PlayerSceneServicesTests

using PlayerSceneServicesTests::PlayerSceneServicesTest;
using PlayerSceneServicesTests::RecordingCamera;

TEST_F(PlayerSceneServicesTest, DestroyingAGameObjectTakesItsSubtreeAndLeavesItsFather)
{
    Orvex::GameObject* root = NewChild("root", nullptr);
    Orvex::GameObject* middle = NewChild("middle", root);
    Orvex::GameObject* leaf = NewChild("leaf", middle);
    Orvex::GameObject* sibling = NewChild("sibling", root);
    RecordingCamera* camera = RecordingCamera::Create("camera");
    leaf->AddComponentInternal(*camera);
    TestHookLog().clear();
    // The IDs are read beforehand, since the objects cannot be asked once they are destroyed.
    const SInt32 ids[] = {middle->GetInstanceID(), middle->QueryTransform()->GetInstanceID(), leaf->GetInstanceID(),
                          leaf->QueryTransform()->GetInstanceID(), camera->GetInstanceID()};

    LogCapture log;
    DestroyObjectChecked(middle);
    for (SInt32 instanceID : ids)
        EXPECT_FALSE(Alive(instanceID)) << instanceID;
    // The components were deactivated for the destruction and told before anything went.
    EXPECT_EQ((std::vector<std::string>{"camera.Deactivate(2)", "camera.WillDestroyComponent(0)"}), TestHookLog());
    // The father loses only the destroyed branch, and the sibling moves up to index 0.
    ASSERT_EQ(1, root->QueryTransform()->GetChildCount());
    EXPECT_EQ(sibling->QueryTransform(), &root->QueryTransform()->GetChild(0));
    EXPECT_TRUE(log.Entries().empty());

    const SInt32 siblingID = sibling->GetInstanceID();
    // Null has to be accepted, because UnloadSceneObjects passes it for an ID that an earlier
    // destruction has already taken.
    DestroyObjectChecked(nullptr);
    DestroyObjectChecked(root);
    EXPECT_FALSE(Alive(siblingID));
}

TEST_F(PlayerSceneServicesTest, RefusalsAreLoggedAndLeaveTheObjectAlone)
{
    Orvex::GameObject* gameObject = NewChild("Player", nullptr);
    RecordingCamera* camera = RecordingCamera::Create("camera");
    gameObject->AddComponentInternal(*camera);
    Transform* transform = gameObject->QueryTransform();

    {
        // The messages stand in the order of the calls below: game object, component, transform.
        const std::vector<std::string> expected = {
            "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
            "callbacks or OnValidate. You must use Destroy instead.",
            "Destroying components immediately is not permitted during physics trigger/contact, animation event "
            "callbacks or OnValidate. You must use Destroy instead.",
            "Can't destroy Transform component of 'Player'. If you want to destroy the game object, please call "
            "'Destroy' on the game object instead. Destroying the transform component is not allowed."};
        LogCapture log;
        for (const std::string& message : expected)
            log.ExpectError(message);
        SetImmediateDestroyDisallowed(true);
        DestroyObjectChecked(gameObject);
        DestroyObjectChecked(camera);
        // The ban is lifted before the transform is tried, so the third refusal comes from the
        // rule about transforms and not from the ban.
        SetImmediateDestroyDisallowed(false);
        DestroyObjectChecked(transform);
        // A different count ends the test here, because the loop below would otherwise index past
        // the recorded entries.
        ASSERT_EQ(expected.size(), log.Entries().size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], log.Entries()[i].message);
    }
    // The transform and the camera are both still attached after the refusals.
    ASSERT_EQ(2, gameObject->GetComponentCount());

    // A component goes alone: deactivated, told, removed from its game object, destroyed.
    TestHookLog().clear();
    DestroyObjectChecked(camera);
    // Deactivate receives 1 when the component goes alone, but 2 when its whole game object is
    // destroyed, as the test above shows.
    EXPECT_EQ((std::vector<std::string>{"camera.Deactivate(1)", "camera.WillDestroyComponent(0)"}), TestHookLog());
    ASSERT_EQ(1, gameObject->GetComponentCount());
    EXPECT_EQ(transform, &gameObject->GetComponentAtIndex(0));
    DestroyObjectChecked(gameObject);
}

TEST_F(PlayerSceneServicesTest, UnloadingSceneObjectsKeepsSurvivorsAndEmptiesTheSceneList)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // Puts an entry in the scene list, so the count of 0 at the end shows that the unload emptied
    // it.
    scenes.CreateAndActivateEmptyScene();
    Orvex::GameObject* root = NewChild("root", nullptr);
    Orvex::GameObject* child = NewChild("child", root);
    Orvex::GameObject* survivor = NewChild("survivor", nullptr);
    survivor->SetHideFlags(kHideFlagsSurvivesSceneLoad);
    const SInt32 survivorID = survivor->GetInstanceID();
    // Objects from files belong to their files: the unload leaves them to the persistent manager.
    Orvex::GameObject* fromFile = NewChild("from a file", nullptr);
    fromFile->SetIsPersistent(true);
    // The child and its transform are listed too: they are not roots themselves and have to go
    // with their root.
    const SInt32 gone[] = {root->GetInstanceID(), child->GetInstanceID(), child->QueryTransform()->GetInstanceID()};
    PlayerSceneServicesTests::s_UnloadCallbacks = 0;
    GetGlobalCallbacks().didUnloadSceneObjects.Register(&PlayerSceneServicesTests::CountUnload);

    LogCapture log;
    GetIPlayerSceneServices()->UnloadSceneObjects();
    // Taken off at once, so the counter does not hear of unloads in later tests.
    GetGlobalCallbacks().didUnloadSceneObjects.Unregister(&PlayerSceneServicesTests::CountUnload);
    for (SInt32 instanceID : gone)
        EXPECT_FALSE(Alive(instanceID));
    EXPECT_TRUE(Alive(survivorID));
    // Getting the same pointer back shows that the survivor stayed in place and was not created
    // anew under its old ID.
    EXPECT_EQ(survivor, Object::IDToPointer(survivorID));
    EXPECT_TRUE(Alive(fromFile->GetInstanceID()));
    EXPECT_EQ(0u, scenes.GetSceneCount());
    EXPECT_EQ(1, PlayerSceneServicesTests::s_UnloadCallbacks);
    // Position 0 means that the console text begins with the report. The time between this prefix
    // and the last four characters differs from run to run and is not compared.
    EXPECT_EQ(0u, log.ConsoleText().find("UnloadTime: ")) << log.ConsoleText();
    EXPECT_EQ(std::string(" ms\n"), log.ConsoleText().substr(log.ConsoleText().size() - 4));
    // The unload spared these two, so the test destroys them itself, or the fixture would report
    // them as left behind.
    DestroyObjectChecked(survivor);
    fromFile->SetIsPersistent(false);
    DestroyObjectChecked(fromFile);
}

TEST_F(PlayerSceneServicesTest, HousekeepingRunsItsCallbacksAndLetsLogOnceMessagesAppearAgain)
{
    PlayerSceneServicesTests::s_HousekeepingCallbacks = 0;
    // Forgets the once-only messages of an earlier run of this test in the same process.
    GetIPlayerSceneServices()->SceneLoadHousekeeping();
    // Registered after the first housekeeping, so the expected count of 1 stands for the second
    // one alone.
    GetGlobalCallbacks().sceneLoadHousekeeping.Register(&PlayerSceneServicesTests::CountHousekeeping);
    LogCapture log;
    LogOnce("Tile server unreachable", kLog);
    LogOnce("Tile server unreachable", kLog);
    GetIPlayerSceneServices()->SceneLoadHousekeeping();
    LogOnce("Tile server unreachable", kLog);
    GetGlobalCallbacks().sceneLoadHousekeeping.Unregister(&PlayerSceneServicesTests::CountHousekeeping);
    EXPECT_EQ(1, PlayerSceneServicesTests::s_HousekeepingCallbacks);
    // The first call logs, the repeat is swallowed, and the one after the housekeeping logs again,
    // which makes 2 entries.
    EXPECT_EQ(2u, log.Entries().size());
}

TEST_F(PlayerSceneServicesTest, HousekeepingRunsTheCallsWaitingForASceneLoad)
{
    // The housekeeping skips delayed calls when there is no manager for them, so the test puts its
    // own in the table.
    Object* calls = Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerInTable(DelayedCallManager::kManagerTableSlot, calls);
    Orvex::GameObject* target = NewChild("target", nullptr);
    // A lambda without captures can still reach a static. It is cleared first, because a static
    // keeps its contents when the test is repeated in the same process.
    static std::vector<int> s_Fired;
    s_Fired.clear();
    // Each call carries its own mode as its user data, packed into the pointer value itself, so
    // the recorded list tells which of the two fired.
    for (int mode : {kDelayedCallAfterSceneLoad, kDelayedCallFrame})
        GetDelayedCallManager().AddCall(
            [](Object*, void* mode) { s_Fired.push_back(int(reinterpret_cast<intptr_t>(mode))); },
            target->GetInstanceID(), 0.0F, reinterpret_cast<void*>(intptr_t(mode)), 0.0F, nullptr, mode);
    GetIPlayerSceneServices()->SceneLoadHousekeeping();
    EXPECT_EQ(std::vector<int>{kDelayedCallAfterSceneLoad}, s_Fired);
    // The call for the frame mode is still waiting and is dropped before its manager and its
    // target are destroyed.
    GetDelayedCallManager().ClearAll();
    SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
    DestroySingleObject(calls);
    DestroyObjectChecked(target);
}

/*
 * Drives the process's one scene manager through creating, activating, unloading and merging
 * scenes, keeping survivors and setting up per-scene managers, and checks the scene records, the
 * root lists and the callback order. Game objects made with NewRoot join whichever scene is
 * active, so the tests activate a scene before they fill it. The fixture's Calls() holds one
 * string per callback, such as "active 0 " plus the new handle, and is cleared before a step whose
 * exact calls matter. Handles are copied before a step that frees their scene, since the Scene
 * pointer dangles afterwards.
 */
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"

#include "Runtime/Objects/Scenes/LoadSceneOperation.h"
#include "Runtime/Objects/Testing/SceneTestFixture.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace RuntimeSceneManagerTests
{
class RuntimeSceneManagerTest : public SceneTest
{
protected:
    // An active game object with a transform: it becomes a root of the scene for new roots.
    static Orvex::GameObject* NewRoot(const char* name) { return NewTestGameObject(name, true, true); }

    // Gives the handle in the form the Calls() strings use. It reads the record, so it must run
    // before the scene is unloaded.
    std::string Handle(const Scene* scene) { return std::to_string(scene->GetHandle()); }
};

// Whether the game object named "first root" still existed when the active scene changed.
std::vector<bool> s_RootAliveAtActivation;
// Adds one entry per activeSceneChanged call, so the vector tells how often the scene changed as
// well as what existed then. The object is searched by name, not through a kept pointer, because
// it may already be destroyed.
void RecordRootAtActivation(int, int)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    FindObjectsOfType(ClassID(GameObject), gameObjects);
    bool alive = false;
    for (Object* object : gameObjects)
        alive |= std::string(object->GetName()) == "first root";
    s_RootAliveAtActivation.push_back(alive);
}
} // namespace RuntimeSceneManagerTests

using RuntimeSceneManagerTests::RuntimeSceneManagerTest;

TEST_F(RuntimeSceneManagerTest, AnEmptySceneIsLoadedWithADefaultManagerForEveryRegisteredSlot)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    Scene* scene = scenes.CreateEmptyScene();
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());
    EXPECT_EQ(-1, scene->GetBuildIndex());
    EXPECT_EQ("", scene->GetPath());
    EXPECT_EQ("", scene->GetName());
    EXPECT_FALSE(scene->GetGUID().IsValid());
    // Handles come from the runtime instance IDs, which are negative; 0 stays free to mean no
    // scene in the callbacks.
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(scene, scenes.GetSceneByHandle(scene->GetHandle()));

    // Slots 23 and 26 expect no registered class here.
    EXPECT_EQ(0, scene->GetManagerID(0));
    EXPECT_EQ(0, scene->GetManagerID(3));
    // Index 1 is manager-table slot 23 + 1 = 24, and index 2 is slot 25. The scene keeps instance
    // IDs, not pointers, so each one has to be resolved.
    Object* renderSettings = Object::IDToPointer(scene->GetManagerID(1));
    Object* lightmapSettings = Object::IDToPointer(scene->GetManagerID(2));
    ASSERT_NE(nullptr, renderSettings);
    ASSERT_NE(nullptr, lightmapSettings);
    EXPECT_STREQ("RenderSettings", renderSettings->GetName());
    EXPECT_EQ(ClassID(LightmapSettings), lightmapSettings->GetClassID());

    // Activation installs them and tells who listens.
    EXPECT_EQ(nullptr, GetManagerFromTable(kRenderSettingsSlot));
    EXPECT_TRUE(scenes.SetActiveScene(scene));
    // The scene is active already, so the second call returns false and runs no callback; that is
    // why Calls() holds a single entry below.
    EXPECT_FALSE(scenes.SetActiveScene(scene));
    EXPECT_EQ(renderSettings, GetManagerFromTable(kRenderSettingsSlot));
    EXPECT_EQ(lightmapSettings, GetManagerFromTable(kLightmapSettingsSlot));
    EXPECT_EQ(std::vector<std::string>{"active 0 " + Handle(scene)}, Calls());

    // Destroyed managers leave the table.
    scenes.DestroySceneManagers(*scene);
    EXPECT_EQ(nullptr, GetManagerFromTable(kRenderSettingsSlot));
    // The scene's own ID goes back to 0 together with the table entry, so neither still names a
    // destroyed object.
    EXPECT_EQ(0, scene->GetManagerID(1));
}

TEST_F(RuntimeSceneManagerTest, UnloadingTheActiveSceneActivatesAnotherBeforeItsRootsGo)
{
    using namespace RuntimeSceneManagerTests;
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    Scene* first = scenes.CreateEmptyScene();
    Scene* second = scenes.CreateEmptyScene();
    // The first scene has to be active before any root is made, or the root would join no scene.
    // The second stays loaded but inactive, ready to take over.
    scenes.SetActiveScene(first);
    Orvex::GameObject* root = NewRoot("first root");
    ASSERT_EQ(std::vector<Transform*>{root->QueryTransform()}, Roots(*first));
    EXPECT_EQ(first, root->QueryTransform()->GetScene());

    // A transform that gets a father leaves the roots, and joins them again without one.
    Orvex::GameObject* child = NewRoot("child");
    // Without a father the child counts as a root too, hence two roots until SetParent takes it
    // out of the list.
    ASSERT_EQ(2u, Roots(*first).size());
    child->QueryTransform()->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    EXPECT_EQ(std::vector<Transform*>{root->QueryTransform()}, Roots(*first));

    const std::string firstHandle = Handle(first);
    const std::string secondHandle = Handle(second);
    // Drops the "active 0 ..." entry from the setup, leaving just what the unload causes.
    Calls().clear();
    s_RootAliveAtActivation.clear();
    // Registered around the unload alone, so a single recorded entry means the active scene
    // changed exactly once.
    GetGlobalCallbacks().activeSceneChanged.Register(&RecordRootAtActivation);
    EXPECT_TRUE(scenes.UnloadScene(first));
    GetGlobalCallbacks().activeSceneChanged.Unregister(&RecordRootAtActivation);

    EXPECT_EQ(std::vector<bool>{true}, s_RootAliveAtActivation);
    EXPECT_EQ(nullptr, FindGameObject("first root"));
    // The child was no root any more; it goes because its father is destroyed.
    EXPECT_EQ(nullptr, FindGameObject("child"));
    EXPECT_EQ((std::vector<std::string>{"active " + firstHandle + " " + secondHandle, "didUnloadScene " + firstHandle}),
              Calls());
    EXPECT_EQ(1u, scenes.GetSceneCount());
    EXPECT_EQ(second, scenes.GetActiveScene());

    // The last loaded scene stays.
    LogCapture log;
    // One loaded scene is left, so the unload is refused and the record stays. The -1 in the
    // warning is the build index CreateEmptyScene gives.
    EXPECT_FALSE(scenes.UnloadScene(second));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Unloading the last scene (build index: -1), is not supported. Please use "
              "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
              log.Entries()[0].message);
    EXPECT_EQ(LogType_Warning, log.Entries()[0].type);
    EXPECT_EQ(1u, scenes.GetSceneCount());
}

TEST_F(RuntimeSceneManagerTest, UnloadAllScenesKeepsOnlyLoadingScenesAndADroppedLoadRemovesItsScene)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.CreateAndActivateEmptyScene();
    Scene* loaded = scenes.GetActiveScene();
    Orvex::GameObject* root = NewRoot("root");
    Scene* loading = nullptr;
    LoadSceneOperation* operation =
        scenes.LoadSceneAsync("Assets/Next.scene", "level1", "", GUID(), 1, kLoadSceneAdditive, false, &loading);
    ASSERT_NE(nullptr, operation);
    // The load is queued but not integrated, which is the state UnloadAllScenes has to spare.
    EXPECT_EQ(kSceneLoading, loading->GetLoadState());
    EXPECT_EQ("Next", loading->GetName());

    const std::string loadedHandle = Handle(loaded);
    Calls().clear();
    scenes.UnloadAllScenes();
    // Losing the active scene this way runs no activeSceneChanged callback: the one entry is the
    // unload of the loaded scene.
    EXPECT_EQ(std::vector<std::string>{"didUnloadScene " + loadedHandle}, Calls());
    EXPECT_EQ(nullptr, scenes.GetActiveScene());
    ASSERT_EQ(1u, scenes.GetSceneCount());
    EXPECT_EQ(loading, scenes.GetSceneAt(0));
    // The roots were unlinked, not destroyed; without an active scene nothing receives new roots
    // until a scene's activation runs.
    EXPECT_FALSE(root->QueryTransform()->GetSceneRootNode().IsInList());
    EXPECT_NE(nullptr, FindGameObject("root"));
    EXPECT_EQ(nullptr, scenes.GetSceneForNewRoots());
    // Push and pop stand in for the activation a real load would run. No scene is active, so the
    // pop also makes this one active.
    scenes.PushLoadingScene(loading);
    EXPECT_EQ(loading, scenes.GetSceneForNewRoots());
    scenes.PopLoadingScene();
    EXPECT_EQ(loading, scenes.GetActiveScene());
    EXPECT_EQ(kSceneLoaded, loading->GetLoadState());

    // A load dropped before it was performed takes its scene record with it.
    Scene* dropped = nullptr;
    LoadSceneOperation* droppedOperation =
        scenes.LoadSceneAsync("Assets/Dropped.scene", "level2", "", GUID(), 2, kLoadSceneAdditive, false, &dropped);
    ASSERT_EQ(2u, scenes.GetSceneCount());
    const SInt32 droppedHandle = dropped->GetHandle();
    // The caller's references are given up first; stopping the preload manager then drops the load
    // still queued, and with it the scene record. The first scene was marked loaded by the pop
    // above, so its record stays although its operation is released as well.
    droppedOperation->Release();
    operation->Release();
    StopPreloadManager();
    EXPECT_EQ(1u, scenes.GetSceneCount());
    EXPECT_EQ(nullptr, scenes.GetSceneByHandle(droppedHandle));
    EXPECT_EQ(loading, scenes.GetSceneAt(0));
}

TEST_F(RuntimeSceneManagerTest, MergingMovesTheRootsAndUnloadsTheSource)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    Scene* source = scenes.CreateEmptyScene();
    Scene* destination = scenes.CreateEmptyScene();
    scenes.SetActiveScene(destination);
    Transform* kept = NewRoot("kept")->QueryTransform();
    // The source is active when it is merged, so the merge also has to hand activation over to the
    // destination.
    scenes.SetActiveScene(source);
    Transform* moved = NewRoot("moved")->QueryTransform();

    EXPECT_TRUE(scenes.MergeScenes(source, destination));
    // The moved root comes after the one already there. It must change lists before the source is
    // unloaded, because unloading destroys the roots a scene still has.
    EXPECT_EQ((std::vector<Transform*>{kept, moved}), Roots(*destination));
    EXPECT_EQ(destination, moved->GetScene());
    EXPECT_NE(nullptr, FindGameObject("moved"));
    EXPECT_EQ(1u, scenes.GetSceneCount());
    EXPECT_EQ(destination, scenes.GetActiveScene());
}

TEST_F(RuntimeSceneManagerTest, SurvivorsAreRootGameObjectsListedOncePerCall)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.CreateAndActivateEmptyScene();
    Object* texture = NewTestObject<Object>(ClassID(Texture2D), "texture");
    Orvex::GameObject* survivor = NewSceneGameObject("survivor", texture);
    survivor->Activate();
    Orvex::GameObject* child = NewRoot("child");
    child->QueryTransform()->SetParent(survivor->QueryTransform(), Transform::kWorldValuesStay);
    ASSERT_EQ(std::vector<Transform*>{survivor->QueryTransform()}, Roots(*scenes.GetActiveScene()));

    {
        LogCapture log;
        // The child is refused because it has a father, the texture because it is neither a game
        // object nor a component.
        EXPECT_FALSE(scenes.DontDestroyOnLoad(*child));
        EXPECT_FALSE(scenes.DontDestroyOnLoad(*texture));
        ASSERT_EQ(2u, log.Entries().size());
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.",
                      entry.message);
    }
    // Through a component too; each call lists the game object again. It leaves its scene's roots.
    EXPECT_TRUE(scenes.DontDestroyOnLoad(*survivor));
    EXPECT_TRUE(scenes.DontDestroyOnLoad(survivor->GetComponentAtIndex(1)));
    EXPECT_EQ(
        (std::vector<SInt32>{survivor->GetInstanceID(), survivor->GetInstanceID()}),
        std::vector<SInt32>(scenes.GetDontDestroyOnLoadObjects().begin(), scenes.GetDontDestroyOnLoadObjects().end()));
    EXPECT_TRUE(Roots(*scenes.GetActiveScene()).empty());

    // The survivor with its components, what they reference and its children (through the
    // transform's followed child references).
    std::set<SInt32> collected;
    scenes.CollectDontDestroyOnLoadObjects(collected);
    // Six IDs although the survivor is listed twice: the set merges the repeats.
    EXPECT_EQ((std::set<SInt32>{survivor->GetInstanceID(), survivor->QueryTransform()->GetInstanceID(),
                                survivor->GetComponentAtIndex(1).GetInstanceID(), texture->GetInstanceID(),
                                child->GetInstanceID(), child->QueryTransform()->GetInstanceID()}),
              collected);

    DestroyTestHierarchy(survivor);
    // The set still holds the six IDs from before, so finding it empty shows that the call
    // replaces its contents. Both entries of the destroyed survivor leave the list.
    scenes.CollectDontDestroyOnLoadObjects(collected);
    EXPECT_TRUE(collected.empty());
    EXPECT_TRUE(scenes.GetDontDestroyOnLoadObjects().empty());
}

TEST_F(RuntimeSceneManagerTest, ADuplicateSceneManagerIsReportedAndTheFirstKept)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    Scene* scene = scenes.CreateEmptyScene();
    // Clears the defaults CreateEmptyScene made, so that index 1 is free for a manager from the
    // queue.
    scenes.DestroySceneManagers(*scene);
    PostLoadQueue queue(kMemTempAlloc);
    Object* first = NewTestObject<Object>(ClassID(RenderSettings));
    Object* second = NewTestObject<Object>(ClassID(RenderSettings));
    Object* third = NewTestObject<Object>(ClassID(RenderSettings));
    queue.Add(*first);
    queue.Add(*second);
    queue.Add(*third);
    {
        LogCapture log;
        // Three managers of one class give two errors, one for each after the first; queue order
        // decides which is kept.
        log.ExpectError("Multiple managers are loaded of type: RenderSettings");
        log.ExpectError("Multiple managers are loaded of type: RenderSettings");
        scenes.SetupSceneManagers(*scene, queue);
    }
    EXPECT_EQ(first->GetInstanceID(), scene->GetManagerID(1));
    // The queue had no LightmapSettings, so a default was created for index 2.
    ASSERT_NE(nullptr, Object::IDToPointer(scene->GetManagerID(2)));
    EXPECT_STREQ("LightmapSettings", Object::IDToPointer(scene->GetManagerID(2))->GetName());
}

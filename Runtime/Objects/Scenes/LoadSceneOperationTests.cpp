/*
 * Runs scene loads end to end against real files: a test writes serialized objects into a folder,
 * installs the build settings if it needs them, then loads through RuntimeSceneManager and looks
 * at the result. Synchronous loads return with the work done, while the asynchronous one moves
 * only as the test pumps UpdatePreloading. The fixture's records of object hooks, service calls
 * and global callbacks let the tests check order as well as final state. Files and build settings
 * must be in place before the load starts, since the load reads both.
 */
#include "Runtime/Objects/Scenes/LoadSceneOperation.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Objects/Loading/PreloadData.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/SceneTestFixture.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace LoadSceneOperationTests
{
class LoadSceneOperationTest : public SceneTest
{
protected:
    // "sharedassets<n>.assets": a PreloadData listing the texture, a material using the texture,
    // the texture and an asset nothing uses. "level<n>": a game object named after the scene with
    // its transform and a component using the material, a RenderSettings, a global manager (never
    // loaded with a scene) and a texture of the scene's own.
    void WriteScene(int index)
    {
        // The numbers in the two names must match, because a test loads "level<n>" together with
        // "sharedassets<n>.assets".
        const std::string shared = "sharedassets" + std::to_string(index) + ".assets";
        const std::string level = "level" + std::to_string(index);
        Object* texture = NewTestObject<Object>(ClassID(Texture2D), "texture");
        SerializedTestAsset* material = SerializedTestAsset::Make(2, ("material" + std::to_string(index)).c_str());
        // This chain, component to material to texture, is what later shows that references
        // resolve across files and that a collection follows them.
        material->m_Reference = PPtr<Object>(texture);
        PreloadData* preload = NewTestObject<PreloadData>(ClassID(PreloadData), "preload");
        // Only the texture is listed, so the material and the unused asset can arrive only through
        // the later step that loads the whole shared-assets file.
        preload->GetAssets().push_back(PPtr<Object>(texture));
        Orvex::GameObject* gameObject = NewSceneGameObject(level.c_str(), material);
        gameObject->SetActive(true);
        SerializedTestManager* globalManager = static_cast<SerializedTestManager*>(
            Object::Produce(SerializedTestManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The number beside each object is its ID in that file, and the tests look objects up by
        // it: Loaded("sharedassets0.assets", 2) is the material of scene 0, 3 its texture, 4 the
        // asset nothing uses. Renumbering here means changing those lookups.
        WriteFiles(
            {{shared, {{preload, 1}, {material, 2}, {texture, 3}, {SerializedTestAsset::Make(4, "unused asset"), 4}}},
             {level,
              {{gameObject, 1},
               {gameObject->QueryTransform(), 2},
               {&gameObject->GetComponentAtIndex(1), 3},
               {NewTestObject<Object>(ClassID(RenderSettings)), 4},
               {globalManager, 5},
               {NewTestObject<Object>(ClassID(Texture2D), "scene texture"), 6}}}});
    }

    // A BuildSettings listing the scenes, in its table slot.
    void InstallBuildSettings(std::initializer_list<const char*> scenes)
    {
        BuildSettings* settings = NewTestObject<BuildSettings>(ClassID(BuildSettings));
        // The settings are filled by reading a hand-built byte image, so the values must follow
        // one another in exactly the order and widths in which BuildSettings reads them. A field
        // added to its serialization needs its bytes here too.
        StoredBytes image;
        image.Strings(scenes).Strings({});
        const bool switches[4] = {true, true, true, false};
        image.Raw(switches, 4).Align().String("5.3.4p5").String("");
        image.Int32(0).Int32(0).Int32(0);
        ReadObjectBytes(*settings, image.Bytes());
        // Reading the bytes alone does not finish the object; it gets the same post-load call as
        // one that came from a file before it is put where LoadFirstScene looks for it.
        settings->PostLoad(kPostLoadFromFile);
        SetManagerInTable(BuildSettings::kManagerTableSlot, settings);
    }

    // Runs frames until the condition holds; false when it does not within a few seconds.
    template<typename Condition>
    bool RunFramesUntil(Condition condition)
    {
        // The condition is tested before each update, so one that already holds runs no frame.
        // 2000 rounds with a 2 ms sleep give at least about 4 seconds, and the sleep leaves the
        // loading thread time to work.
        for (int frame = 0; frame < 2000; ++frame)
        {
            if (condition())
                return true;
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.002);
        }
        // Looks once more, as the last update may have been the one that made the condition true.
        return condition();
    }

    static bool HookLogged(const std::string& entry)
    {
        // Entries are compared whole, including the number in parentheses, so "material0(3)" does
        // not match the same object logged with another number.
        return std::find(TestHookLog().begin(), TestHookLog().end(), entry) != TestHookLog().end();
    }
    static size_t HookPosition(const std::string& entry)
    {
        // An entry that was not logged gives the size of the log, a position after every logged
        // one.
        return size_t(std::find(TestHookLog().begin(), TestHookLog().end(), entry) - TestHookLog().begin());
    }
};
} // namespace LoadSceneOperationTests

using LoadSceneOperationTests::LoadSceneOperationTest;

// Follows the start of a player: LoadFirstScene activates an empty scene, then loads scene 0 over
// it, and the test checks the scene record, its objects, the shared assets, the managers and the
// order of the callbacks.
TEST_F(LoadSceneOperationTest, TheFirstSceneLoadsInTheFirstSceneModeWithoutTheLevelLoadedMessage)
{
    WriteScene(0);
    InstallBuildSettings({"Assets/Scenes/Main.scene"});
    LogCapture log;
    LoadFirstScene();

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // One scene and not two: the empty scene that LoadFirstScene made beforehand was unloaded by
    // the activation.
    ASSERT_EQ(1u, scenes.GetSceneCount());
    Scene* scene = scenes.GetSceneAt(0);
    EXPECT_EQ(scene, scenes.GetActiveScene());
    EXPECT_EQ("Assets/Scenes/Main.scene", scene->GetPath());
    EXPECT_EQ("Main", scene->GetName());
    EXPECT_EQ("sharedassets0.assets", scene->GetSharedAssetsPath());
    EXPECT_EQ(0, scene->GetBuildIndex());
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());

    // The scene's objects are registered, awake and not persistent; its root is the scene's.
    Orvex::GameObject* gameObject = FindGameObject("level0");
    ASSERT_NE(nullptr, gameObject);
    EXPECT_FALSE(gameObject->IsPersistent());
    EXPECT_TRUE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(std::vector<Transform*>{gameObject->QueryTransform()}, Roots(*scene));
    ReferencingComponent* component = gameObject->QueryComponent<ReferencingComponent>();
    ASSERT_NE(nullptr, component);
    // The component was written with a reference to the material, which must now resolve to the
    // instance ID of object 2 in the other file.
    EXPECT_EQ(IDOf("sharedassets0.assets", 2), component->m_Target.GetInstanceID());

    // Every shared asset is loaded and was integrated before the scene woke; the global manager
    // of the scene file is not loaded.
    for (SInt64 pathID = 1; pathID <= 4; ++pathID)
    {
        Object* asset = Loaded("sharedassets0.assets", pathID);
        ASSERT_NE(nullptr, asset) << pathID;
        EXPECT_TRUE(asset->IsPersistent());
    }
    EXPECT_TRUE(HookLogged("material0(3)"));
    EXPECT_TRUE(HookLogged("unused asset(3)"));
    // Assets are integrated through the queues while the load goes on, whereas the component waits
    // for the activation, so the material's hook has to come first.
    EXPECT_LT(HookPosition("material0(3)"), HookPosition("referencing level0(3)"));
    EXPECT_FALSE(HookLogged("manager(3)"));
    dynamic_array<Object*> sceneTextures(kMemTempAlloc);
    FindObjectsOfType(ClassID(Texture2D), sceneTextures);
    // One is the shared texture, ID 3 in the shared-assets file, the other the scene's own, ID 6
    // in "level0".
    EXPECT_EQ(2u, sceneTextures.size());

    // The scene's RenderSettings replaces the empty scene's; LightmapSettings is a default.
    Object* renderSettings = GetManagerFromTable(kRenderSettingsSlot);
    ASSERT_NE(nullptr, renderSettings);
    // Manager IDs are indexed from the first scene-manager slot, so index 1 must name the object
    // in the RenderSettings slot and index 2 the one in the LightmapSettings slot.
    EXPECT_EQ(scene->GetManagerID(1), renderSettings->GetInstanceID());
    EXPECT_FALSE(renderSettings->IsPersistent());
    ASSERT_NE(nullptr, GetManagerFromTable(kLightmapSettingsSlot));
    EXPECT_EQ(scene->GetManagerID(2), GetManagerFromTable(kLightmapSettingsSlot)->GetInstanceID());

    // No "OnLevelWasLoaded"; the callbacks ran with mode 2 and the scene's handle, and the scene
    // became active once loaded, after the empty scene had gone.
    EXPECT_EQ((std::vector<std::string>{"UnloadSceneObjects", "SceneLoadHousekeeping", "DidLoadScene"}),
              m_Services.calls);
    // The callbacks report scenes by handle, which is allocated at run time, so the expected
    // strings are built from the scene itself.
    const std::string handle = std::to_string(scene->GetHandle());
    const std::vector<std::string>& calls = Calls();
    ASSERT_EQ(6u, calls.size());
    // The empty scene was the first to become active, with no scene before it, hence the previous
    // handle 0.
    EXPECT_EQ(0u, calls[0].find("active 0 "));
    EXPECT_EQ(0u, calls[1].find("didUnloadScene "));
    // The last entry has 0 as the previous handle again, not the empty scene's: UnloadAllScenes
    // had already cleared the active scene when the loaded one took its place.
    EXPECT_EQ((std::vector<std::string>{"before " + handle + " 4 2", "after " + handle + " 2", "didLoadScene",
                                        "active 0 " + handle}),
              std::vector<std::string>(calls.begin() + 2, calls.end()));

    // The only loaded scene cannot be unloaded. The load named the global manager the scene file
    // holds, which stayed behind.
    EXPECT_FALSE(scenes.UnloadScene(scene));
    ASSERT_EQ(2u, log.Entries().size());
    EXPECT_EQ("The scene file 'level0' holds global managers (SerializedTestManager), which a scene never holds: "
              "they are not loaded with the scene.",
              log.Entries()[0].message);
    EXPECT_EQ("Unloading the last scene Assets/Scenes/Main.scene(build index: 0), is not supported. Please use "
              "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
              log.Entries()[1].message);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(LogType_Warning, entry.type);
}

// Pumps an asynchronous additive load by hand with activation forbidden, then allows it, to
// separate what happens before the activation from what happens in it.
TEST_F(LoadSceneOperationTest, HeldBackActivationHoldsTheLoadAtNinetyPercent)
{
    WriteScene(1);
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // The additive load needs a scene to be added to, and this one must still be active at the
    // end. No build settings are needed, as the path, files and index are passed directly.
    scenes.CreateAndActivateEmptyScene();
    Scene* first = scenes.GetActiveScene();
    Scene* scene = nullptr;
    LoadSceneOperation* operation = scenes.LoadSceneAsync("Assets/Second.scene", "level1", "sharedassets1.assets",
                                                          GUID(), 1, kLoadSceneAdditive, false, &scene);
    // Has to come before the first UpdatePreloading, since a later call could find the scene
    // already activated.
    operation->SetAllowSceneActivation(false);
    EXPECT_FALSE(operation->GetAllowSceneActivation());

    ASSERT_TRUE(RunFramesUntil([&] { return operation->GetProgress() >= 0.9f; }));
    // Ten further frames show that 0.9 is where the load stays and not a value it was passing
    // through.
    for (int frame = 0; frame < 10; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_EQ(0.9f, operation->GetProgress());
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(kSceneLoading, scene->GetLoadState());
    // The game object exists only in the operation's post-load queue so far and is not registered,
    // so a search cannot find it.
    EXPECT_EQ(nullptr, FindGameObject("level1"));
    // The assets were integrated while the activation waits.
    EXPECT_NE(nullptr, Loaded("sharedassets1.assets", 2));

    operation->SetAllowSceneActivation(true);
    ASSERT_TRUE(RunFramesUntil([&] { return operation->IsDone(); }));
    EXPECT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());
    // An additive scene keeps the active one and gets its own roots and managers, which are not
    // installed; nothing is destroyed and no message sent.
    EXPECT_EQ(first, scenes.GetActiveScene());
    Orvex::GameObject* gameObject = FindGameObject("level1");
    ASSERT_NE(nullptr, gameObject);
    EXPECT_EQ(std::vector<Transform*>{gameObject->QueryTransform()}, Roots(*scene));
    // The scene did get a RenderSettings of its own, but the table still holds the one of the
    // active scene.
    EXPECT_NE(scene->GetManagerID(1), GetManagerFromTable(kRenderSettingsSlot)->GetInstanceID());
    EXPECT_TRUE(m_Services.calls.empty());
    EXPECT_EQ(2u, scenes.GetSceneCount());
    // The caller owns a reference to the operation and gives it back only after the last read of
    // its state, just as LoadScene does.
    operation->Release();
}

// Loads scene 0, marks its game object to survive, then replaces the scene by a single load. The
// test checks three things: who survives, that the hide flags the survivors had before come back,
// and what the collection queued after the load removes.
TEST_F(LoadSceneOperationTest, ASingleLoadKeepsTheSurvivorsWithTheirHideFlags)
{
    WriteScene(0);
    WriteScene(1);
    InstallBuildSettings({"Assets/Scenes/Main.scene"});
    LoadFirstScene();
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    Orvex::GameObject* survivor = FindGameObject("level0");
    ASSERT_NE(nullptr, survivor);
    // Flags of its own on every object, one of them the survival flag already.
    survivor->SetHideFlags(1);
    // The order matters: the component at index 1 is expected to end with 1 although only the game
    // object is given that value, so the transform's own 2 must be set after the game object's
    // flags.
    survivor->QueryTransform()->SetHideFlags(2);
    Object* material = Loaded("sharedassets0.assets", 2);
    // The material carries the survival flag before the load, so the load must put back exactly
    // this value and not merely clear the flag from everything it kept.
    material->SetHideFlags(kHideFlagsSurvivesSceneLoad | 8);
    EXPECT_TRUE(scenes.DontDestroyOnLoad(*survivor));
    Orvex::GameObject* doomed = NewTestGameObject("doomed", true, true);
    // The ID is taken now because the load destroys the object and the pointer cannot be used
    // afterwards; the ID can still be looked up and must then give null.
    const SInt32 doomedID = doomed->GetInstanceID();
    // Drops what the first load recorded, so that the list compared below holds the calls of the
    // second load alone.
    m_Services.calls.clear();

    {
        LogCapture log;
        // Waits for every queued operation, including the unload of unused assets that a single
        // load queues behind itself, so the results of the collection can be checked straight
        // away.
        scenes.LoadScene("Assets/Second.scene", "level1", "sharedassets1.assets", GUID(), 1, kLoadSceneSingle);
        // The single load queued the unload of unused assets after it.
        EXPECT_NE(std::string::npos, log.ConsoleText().find("\nUnloading "));
    }

    // Comparing the pointer shows that the same object was kept, not that one of the same name was
    // loaded again.
    ASSERT_EQ(survivor, FindGameObject("level0"));
    EXPECT_EQ(1u, survivor->GetHideFlags());
    EXPECT_EQ(2u, survivor->QueryTransform()->GetHideFlags());
    EXPECT_EQ(1u, survivor->GetComponentAtIndex(1).GetHideFlags());
    EXPECT_EQ(UInt32(kHideFlagsSurvivesSceneLoad | 8), material->GetHideFlags());
    EXPECT_EQ(nullptr, Object::IDToPointer(doomedID));
    EXPECT_NE(nullptr, FindGameObject("level1"));

    // The first scene went; the survivor is in no scene's roots.
    ASSERT_EQ(1u, scenes.GetSceneCount());
    Scene* second = scenes.GetSceneAt(0);
    EXPECT_EQ(second, scenes.GetActiveScene());
    EXPECT_EQ(std::vector<Transform*>{FindGameObject("level1")->QueryTransform()}, Roots(*second));
    // DontDestroyOnLoad took the transform off the first scene's root list, and the new scene must
    // not have adopted it.
    EXPECT_FALSE(survivor->QueryTransform()->GetSceneRootNode().IsInList());
    // Unlike the first-scene mode, a single load also sends the level-loaded message, after the
    // housekeeping and before DidLoadScene.
    EXPECT_EQ((std::vector<std::string>{"UnloadSceneObjects", "SceneLoadHousekeeping", "Broadcast OnLevelWasLoaded 1",
                                        "DidLoadScene"}),
              m_Services.calls);

    // The collection after the load: the first scene's unused asset and preload list went, what
    // the survivor uses stayed.
    EXPECT_EQ(nullptr, Loaded("sharedassets0.assets", 4));
    EXPECT_EQ(nullptr, Loaded("sharedassets0.assets", 1));
    // The survivor's component refers to material 2, and the material refers to texture 3, so both
    // are still reachable although their scene is gone.
    EXPECT_NE(nullptr, Loaded("sharedassets0.assets", 2));
    EXPECT_NE(nullptr, Loaded("sharedassets0.assets", 3));
    EXPECT_NE(nullptr, Loaded("sharedassets1.assets", 2));
}

// Writes a parent with two children and checks that the loaded transforms are linked both ways, in
// the order in which the children were attached.
TEST_F(LoadSceneOperationTest, AHierarchyLoadsLinkedWithOnlyItsRootAmongTheSceneRoots)
{
    Orvex::GameObject* map = NewSceneGameObject("Map");
    Orvex::GameObject* tiles = NewSceneGameObject("Tiles");
    Orvex::GameObject* markers = NewSceneGameObject("Markers");
    // The parents are set before writing, so the links are part of the saved data and the load has
    // to rebuild them.
    tiles->QueryTransform()->SetParent(map->QueryTransform(), Transform::kWorldValuesStay);
    markers->QueryTransform()->SetParent(map->QueryTransform(), Transform::kWorldValuesStay);
    for (Orvex::GameObject* gameObject : {map, tiles, markers})
        gameObject->SetActive(true);
    // The preload list is empty, so the shared-assets file brings in no other object than the list
    // itself.
    WriteFiles({{"sharedassets0.assets", {{NewTestObject<PreloadData>(ClassID(PreloadData), "preload"), 1}}},
                {"level0",
                 {{map, 1},
                  {map->QueryTransform(), 2},
                  {tiles, 3},
                  {tiles->QueryTransform(), 4},
                  {markers, 5},
                  {markers->QueryTransform(), 6}}}});
    InstallBuildSettings({"Assets/Scenes/Map.scene"});
    LoadFirstScene();

    Orvex::GameObject* loadedMap = FindGameObject("Map");
    Orvex::GameObject* loadedTiles = FindGameObject("Tiles");
    Orvex::GameObject* loadedMarkers = FindGameObject("Markers");
    ASSERT_TRUE(loadedMap != nullptr && loadedTiles != nullptr && loadedMarkers != nullptr);
    Transform* root = loadedMap->QueryTransform();
    // Three transforms were loaded but only the one without a parent may be listed, or an unload
    // that walks the roots would meet the children as well.
    EXPECT_EQ(std::vector<Transform*>{root}, Roots(*GetRuntimeSceneManager().GetActiveScene()));
    ASSERT_EQ(2, root->GetChildCount());
    EXPECT_EQ(loadedTiles->QueryTransform(), &root->GetChild(0));
    EXPECT_EQ(loadedMarkers->QueryTransform(), &root->GetChild(1));
    EXPECT_EQ(root, loadedTiles->QueryTransform()->GetParent());
    EXPECT_TRUE(loadedMarkers->IsActiveInHierarchy());
}

// Installs settings for a scene whose two files were not written. Each file is reported once, and
// the load still runs to its end, leaving a loaded, active scene without roots.
TEST_F(LoadSceneOperationTest, AMissingSceneFileIsReportedAndTheEmptySceneStillActivates)
{
    InstallBuildSettings({"Assets/Scenes/Gone.scene"});
    LogCapture log;
    log.ExpectError("Failed to load 'sharedassets0.assets' because the file '" + m_Folder.Path("sharedassets0.assets") +
                    "' does not exist.");
    log.ExpectError("Failed to load 'level0' because the file '" + m_Folder.Path("level0") + "' does not exist.");
    LoadFirstScene();
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    ASSERT_EQ(1u, scenes.GetSceneCount());
    EXPECT_EQ(kSceneLoaded, scenes.GetSceneAt(0)->GetLoadState());
    EXPECT_EQ(scenes.GetSceneAt(0), scenes.GetActiveScene());
    EXPECT_TRUE(Roots(*scenes.GetSceneAt(0)).empty());
}

TEST_F(LoadSceneOperationTest, AComponentOfAMissingFileIsReportedOnceAndDropped)
{
    // The scene's game object keeps one component in a file of its own, which is then deleted.
    Orvex::GameObject* gameObject = NewSceneGameObject("level0", nullptr);
    gameObject->SetActive(true);
    ReferencingComponent* first = NewTestObject<ReferencingComponent>(ReferencingComponent::kClassID);
    ReferencingComponent* second = NewTestObject<ReferencingComponent>(ReferencingComponent::kClassID);
    gameObject->AddComponentInternal(*first);
    gameObject->AddComponentInternal(*second);
    // Nothing in the load names "extra.assets" directly; it is reached only through the game
    // object's references to its two components.
    WriteFiles({{"sharedassets0.assets", {{NewTestObject<PreloadData>(ClassID(PreloadData)), 1}}},
                {"level0", {{gameObject, 1}, {gameObject->QueryTransform(), 2}}},
                {"extra.assets", {{first, 1}, {second, 2}}}});
    // Deleted after writing, so "level0" keeps references into a file that is no longer there.
    ASSERT_TRUE(DeleteFileOrDirectory(m_Folder.Path("extra.assets")));
    InstallBuildSettings({"Assets/Scenes/Main.scene"});

    LogCapture log;
    // Two references lead into the file, yet it is reported once; the two messages after it are
    // one for each component removed.
    log.ExpectError("Failed to load 'extra.assets' because the file '" + m_Folder.Path("extra.assets") +
                    "' does not exist. The references of 'level0' into it read as null.");
    log.ExpectError("Failed to load component (ReferencingComponent)! Removing it!");
    log.ExpectError("Failed to load component (ReferencingComponent)! Removing it!");
    LoadFirstScene();

    Orvex::GameObject* loaded = FindGameObject("level0");
    ASSERT_NE(nullptr, loaded);
    // Of three components only the transform is left, because it was stored in "level0" beside its
    // game object.
    ASSERT_EQ(1, loaded->GetComponentCount());
    EXPECT_EQ(loaded->QueryTransform(), loaded->GetComponentPtrAtIndex(0));
    EXPECT_EQ(std::vector<Transform*>{loaded->QueryTransform()}, Roots(*GetRuntimeSceneManager().GetActiveScene()));
}

// The files of scene 0 exist on disk, so only the empty list in the build settings keeps "level0"
// from being loaded.
TEST_F(LoadSceneOperationTest, WithoutAListedSceneThePlayerStaysOnTheEmptyScene)
{
    WriteScene(0);
    InstallBuildSettings({});
    LogCapture log;
    log.ExpectError("The build settings list no scene: the player stays on the empty scene.");
    LoadFirstScene();
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    ASSERT_EQ(1u, scenes.GetSceneCount());
    EXPECT_EQ(scenes.GetSceneAt(0), scenes.GetActiveScene());
    // An empty path marks the scene that CreateEmptyScene made.
    EXPECT_EQ("", scenes.GetSceneAt(0)->GetPath());
    EXPECT_EQ(nullptr, FindGameObject("level0"));
}

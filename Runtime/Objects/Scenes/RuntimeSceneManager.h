#pragma once
// RuntimeSceneManager: the scenes of the running player. It creates the scene records, starts
// scene loads (a LoadSceneOperation run by the preload manager), unloads scenes, owns each scene's
// per-scene managers (manager-table slots 23 to 26), chooses the scene that receives new root
// transforms, and keeps the game objects that survive single-scene loads ("DontDestroyOnLoad").
//   GetRuntimeSceneManager().CreateAndActivateEmptyScene();
//   Scene* scene = GetRuntimeSceneManager().LoadScene("Assets/Main.scene", "level0",
//                                                     "sharedassets0.assets", GUID(), 0, kLoadSceneFirstScene);
//
// Main thread only; a scene load reads its scene's file names on the loading thread.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/GUID.h"

#include <set>

class GenericSlowGarbageCollector;
class LoadSceneOperation;
class Object;
class PostLoadQueue;
class Scene;

// How a scene load activates its scene.
enum LoadSceneMode : int
{
    // The previous scenes are destroyed (survivors kept); "OnLevelWasLoaded" is sent.
    kLoadSceneSingle = 0,
    // Added to the scenes that are loaded; nothing is destroyed, no message.
    kLoadSceneAdditive = 1,
    // The player's first scene: a single load without the message.
    kLoadSceneFirstScene = 2,
    // Loaded but never activated.
    kLoadSceneNoActivation = 3,
    kLoadSceneNoActivationAdditive = 4,
    kLoadSceneAdditiveOther = 5,
};

class RuntimeSceneManager
{
public:
    // Registers its collection roots (the scenes' managers) with the unused-asset collection.
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual Scene* GetSceneByHandle(SInt32 handle);
    // Moves the source's roots to the destination, then unloads the source; its result.
    virtual bool MergeScenes(Scene* source, Scene* destination);

    // Loading. A new scene record (state 0, then 1 once its load is queued) and its queued load;
    // the caller holds the returned operation's reference.
    LoadSceneOperation* LoadSceneAsync(const char* path, const char* dataFileName, const char* sharedAssetsPath,
                                       const GUID& guid, SInt32 buildIndex, int mode, bool mustCompleteNextFrame,
                                       Scene** scene);
    // The same, waiting until the preload manager has integrated everything queued.
    Scene* LoadScene(const char* path, const char* dataFileName, const char* sharedAssetsPath, const GUID& guid,
                     SInt32 buildIndex, int mode);
    // Queues the load of the scene from its data file; single and no-activation loads also queue
    // an unload of unused assets after it.
    LoadSceneOperation* CreateLoadSceneOperation(Scene* scene, const char* dataFileName, int mode,
                                                 bool mustCompleteNextFrame);

    // A loaded scene without path or objects, with default per-scene managers.
    Scene* CreateEmptyScene();
    void CreateAndActivateEmptyScene();

    // False for a scene that is not loaded or is active already; otherwise installs its managers
    // and runs the activeSceneChanged callbacks with the previous and new handles (0 for none).
    bool SetActiveScene(Scene* scene);
    Scene* GetActiveScene() const { return m_ActiveScene; }

    // Unloading. UnloadScene refuses the last loaded scene (with a warning) and a loading one;
    // it destroys the scene's root game objects and managers and frees the record.
    bool UnloadScene(Scene* scene);
    // Frees the record when it is listed; false otherwise.
    bool RemoveScene(Scene* scene);
    // The player's teardown of the previous scenes: runs the didUnloadScene callbacks of every
    // loaded scene, then frees every scene that is not loading (a loaded one after destroying its
    // managers and unlinking its roots). No scene is active afterwards.
    void UnloadAllScenes();

    // The scene a transform that becomes a root joins: the innermost scene being activated, else
    // the active scene, else none. (The scene being activated comes first so that an additive
    // load's roots join their own scene while another scene stays active.)
    Scene* GetSceneForNewRoots() const;
    void PushLoadingScene(Scene* scene);
    // The innermost loading scene becomes loaded, and active when no scene is.
    void PopLoadingScene();

    size_t GetSceneCount() const { return m_Scenes.size(); }
    Scene* GetSceneAt(size_t index) const { return m_Scenes[index]; }

    // Survivors of single-scene loads: the object's game object (the object itself, or a
    // component's) when it is a root; otherwise a warning and false.
    bool DontDestroyOnLoad(Object& object);
    // The surviving game objects that still exist and everything they reference; survivors that
    // were destroyed are dropped from the list.
    void CollectDontDestroyOnLoadObjects(std::set<SInt32>& instanceIDs);
    const dynamic_array<SInt32>& GetDontDestroyOnLoadObjects() const { return m_Survivors; }

    // Per-scene managers: taken from a loaded scene's managers (the first of each class; a
    // duplicate is reported), created as defaults where missing; installed in the manager table;
    // destroyed.
    void SetupSceneManagers(Scene& scene, PostLoadQueue& queue);
    void InstallSceneManagers(Scene& scene);
    void DestroySceneManagers(Scene& scene);
    // The markUnusedAssetRoots callback: every scene's managers stay loaded.
    static void MarkSceneManagersForCollection(GenericSlowGarbageCollector& collector);

private:
    Scene* NewScene(const char* path, const char* sharedAssetsPath, const GUID& guid, SInt32 buildIndex);
    void DeleteScene(Scene* scene);
    bool UnloadSceneInternal(Scene* scene);
    bool IsListed(const Scene* scene) const;

    dynamic_array<Scene*> m_Scenes;
    Scene* m_ActiveScene;
    // Scenes whose activation runs, innermost last.
    dynamic_array<Scene*> m_LoadingScenes;
    // Game objects that survive single-scene loads; one entry per DontDestroyOnLoad call.
    dynamic_array<SInt32> m_Survivors;
};

// The process's scene manager: created by the runtime initialise registry, destroyed at cleanup.
RuntimeSceneManager& GetRuntimeSceneManager();

// The player's first scene: an empty active scene, then build-settings scene 0 from "level0" with
// "sharedassets0.assets" in the first-scene mode, waiting until it is integrated. When the build
// settings list no scene, an error says so and the empty scene stays.
void LoadFirstScene();

/*
 * Keeps the list of scenes, which it owns, and moves each one through its states: not loaded,
 * loading, loaded, unloaded. A load creates the scene record at once and hands the work to a
 * LoadSceneOperation in the preload queue; PopLoadingScene later marks the scene loaded and
 * activates it if no scene is active. Each scene holds the instance IDs of its managers, and
 * activating a scene puts those managers into the global manager table. New root transforms join
 * the scene on top of the loading stack, else the active one. Game objects marked to survive are
 * remembered by instance ID, outside any scene.
 */
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Loading/GenericSlowGarbageCollector.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Scenes/LoadSceneOperation.h"
#include "Runtime/Objects/Scenes/Scene.h"

#include <algorithm>

namespace RuntimeSceneManagerDetail
{
// Null before the registered initialization and after the cleanup. GetRuntimeSceneManager
// dereferences it unchecked, so it may be called only in between.
RuntimeSceneManager* s_RuntimeSceneManager = nullptr;

// New root transforms join the scene that receives them (none while no scene does).
void JoinSceneRoots(Transform& root)
{
    if (Scene* scene = s_RuntimeSceneManager->GetSceneForNewRoots())
        scene->AddRoot(root);
}

void CreateRuntimeSceneManager(void*)
{
    s_RuntimeSceneManager = ORVEX_NEW(RuntimeSceneManager, kMemSceneManager)();
    // Installed only once the manager exists, because JoinSceneRoots uses the pointer without a
    // null check.
    SetTransformJoinSceneRootsHook(&JoinSceneRoots);
}

void DestroyRuntimeSceneManager(void*)
{
    // The hook goes first, so that no transform can reach a manager that is being deleted.
    SetTransformJoinSceneRootsHook(nullptr);
    ORVEX_DELETE(s_RuntimeSceneManager, kMemSceneManager);
    s_RuntimeSceneManager = nullptr;
}

// After the object registries (order 0).
RuntimeInitializeAndCleanup s_RuntimeSceneManagerRegistration(&CreateRuntimeSceneManager, &DestroyRuntimeSceneManager,
                                                              1);

// Destroys with the player's rules. Objects other than game objects and components need none of
// them, so they go even when no player is installed.
void DestroyWithPlayerRules(Object* object)
{
    if (object == nullptr)
        return;
    if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        services->DestroyObjectChecked(object);
    else if (!IsDerivedFromClassID(object->GetClassID(), ClassID(GameObject)) &&
             !IsDerivedFromClassID(object->GetClassID(), ClassID(Component)))
        DestroySingleObject(object);
}

SInt32 NewSceneHandle()
{
    // Handles come from the allocator of runtime instance IDs, which is called here with the
    // object registry locked.
    ObjectRegistryLock lock;
    return AllocateRuntimeInstanceID();
}
} // namespace RuntimeSceneManagerDetail

RuntimeSceneManager& GetRuntimeSceneManager()
{
    return *RuntimeSceneManagerDetail::s_RuntimeSceneManager;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_ActiveScene(nullptr), m_LoadingScenes(kMemDynamicArray),
      m_Survivors(kMemDynamicArray)
{
    // The callback is static and finds the manager through GetRuntimeSceneManager, so the
    // registration has to be undone before the manager goes.
    GetGlobalCallbacks().markUnusedAssetRoots.Register(&RuntimeSceneManager::MarkSceneManagersForCollection);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GetGlobalCallbacks().markUnusedAssetRoots.Unregister(&RuntimeSceneManager::MarkSceneManagersForCollection);
    for (Scene* scene : m_Scenes)
        DeleteScene(scene);
}

Scene* RuntimeSceneManager::NewScene(const char* path, const char* sharedAssetsPath, const GUID& guid,
                                     SInt32 buildIndex)
{
    // The scene is listed as soon as it is made, long before any of its data is read, so code that
    // walks m_Scenes must look at the load state.
    Scene* scene = ORVEX_NEW(Scene, kMemSceneManager)(RuntimeSceneManagerDetail::NewSceneHandle(), path,
                                                      sharedAssetsPath, guid, buildIndex);
    m_Scenes.push_back(scene);
    return scene;
}

void RuntimeSceneManager::DeleteScene(Scene* scene)
{
    // Frees the record only. Taking the pointer out of m_Scenes, m_ActiveScene and m_LoadingScenes
    // is up to the caller.
    ORVEX_DELETE(scene, kMemSceneManager);
}

bool RuntimeSceneManager::IsListed(const Scene* scene) const
{
    // Only compares the address and does not read the scene, so callers can use it as their first
    // check on a pointer, null included.
    return scene != nullptr && std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end();
}

Scene* RuntimeSceneManager::GetSceneByHandle(SInt32 handle)
{
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return nullptr;
}

// Returns an operation on which the caller holds a reference and must call Release. The
// out-parameter is optional and is filled before the operation is created, so the scene can be
// watched while it loads.
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const char* path, const char* dataFileName,
                                                        const char* sharedAssetsPath, const GUID& guid,
                                                        SInt32 buildIndex, int mode, bool mustCompleteNextFrame,
                                                        Scene** scene)
{
    Scene* created = NewScene(path, sharedAssetsPath, guid, buildIndex);
    if (scene != nullptr)
        *scene = created;
    return CreateLoadSceneOperation(created, dataFileName, mode, mustCompleteNextFrame);
}

Scene* RuntimeSceneManager::LoadScene(const char* path, const char* dataFileName, const char* sharedAssetsPath,
                                      const GUID& guid, SInt32 buildIndex, int mode)
{
    Scene* scene = nullptr;
    LoadSceneOperation* operation =
        LoadSceneAsync(path, dataFileName, sharedAssetsPath, guid, buildIndex, mode, true, &scene);
    if (operation != nullptr)
    {
        // Waits for the whole queue and not just for this load: operations queued earlier finish
        // too, and so does the unload of unused assets that a single load adds.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        operation->Release();
    }
    return scene;
}

LoadSceneOperation* RuntimeSceneManager::CreateLoadSceneOperation(Scene* scene, const char* dataFileName, int mode,
                                                                  bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation =
        ORVEX_NEW(LoadSceneOperation, kMemNewDelete)(*scene, dataFileName, mode, mustCompleteNextFrame);
    // Set before the operation is queued, so the scene counts as loading from the moment the work
    // can begin. UnloadAllScenes spares only scenes in this state; in any other it would delete
    // the one this operation is loading.
    scene->SetLoadState(kSceneLoading);
    GetPreloadManager().AddToQueue(operation);
    // These two modes are followed by a collection of assets that are no longer used; the additive
    // and first-scene modes queue none. It is created after the load is queued, and the reference
    // held here is dropped at once.
    if (mode == kLoadSceneSingle || mode == kLoadSceneNoActivation)
        UnloadUnusedAssetsOperation::Create(1)->Release();
    return operation;
}

Scene* RuntimeSceneManager::CreateEmptyScene()
{
    // Index -1 says that the scene is not in the build settings, where the first has index 0.
    Scene* scene = NewScene("", "", GUID(), -1);
    // With an empty queue there is no manager to take over, so SetupSceneManagers creates a
    // default one for each slot that has a class.
    PostLoadQueue noManagers(kMemTempAlloc);
    SetupSceneManagers(*scene, noManagers);
    // Must come before the scene is activated, as SetActiveScene refuses one that is not loaded.
    scene->SetLoadState(kSceneLoaded);
    return scene;
}

void RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    SetActiveScene(CreateEmptyScene());
}

bool RuntimeSceneManager::SetActiveScene(Scene* scene)
{
    // Also false when the scene is active already, so the callback below runs only on a real
    // change.
    if (!IsListed(scene) || !scene->IsLoaded() || scene == m_ActiveScene)
        return false;
    Scene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    InstallSceneManagers(*scene);
    // Invoked last, when both the pointer and the manager table show the new scene. Handle 0
    // stands for no previous scene.
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous != nullptr ? previous->GetHandle() : 0, scene->GetHandle());
    return true;
}

bool RuntimeSceneManager::UnloadScene(Scene* scene)
{
    // The record is removed only if the unload succeeded; a refused scene stays listed as it was.
    return UnloadSceneInternal(scene) && RemoveScene(scene);
}

bool RuntimeSceneManager::UnloadSceneInternal(Scene* scene)
{
    if (!IsListed(scene))
        return false;
    // There is nothing to destroy, but the answer is true so that UnloadScene goes on to remove
    // the record.
    if (scene->GetLoadState() == kSceneNotLoaded)
        return true;
    // Its operation still uses the scene, so it cannot be taken away here.
    if (scene->GetLoadState() == kSceneLoading)
        return false;

    // Scenes still loading do not count: with one loaded scene and one loading, the count is 1 and
    // the unload is refused.
    const size_t loadedCount =
        size_t(std::count_if(m_Scenes.begin(), m_Scenes.end(), [](const Scene* listed) { return listed->IsLoaded(); }));
    if (loadedCount == 1)
    {
        WarningString(
            FormatString("Unloading the last scene %s(build index: %d), is not supported. Please use "
                         "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                         scene->GetPath().c_str(), scene->GetBuildIndex()));
        return false;
    }
    // Another scene takes over before anything is destroyed, so that its managers replace this
    // scene's in the table before DestroySceneManagers runs. The first other loaded scene in list
    // order is chosen.
    if (scene == m_ActiveScene)
    {
        for (Scene* other : m_Scenes)
        {
            if (other != scene && other->IsLoaded())
            {
                SetActiveScene(other);
                break;
            }
        }
    }

    // Each root leaves the list before its game object goes, so that a refused or absent
    // destruction cannot keep the loop going.
    while (scene->HasRoots())
    {
        Transform& root = *scene->GetRoots().begin();
        Scene::RemoveRoot(root);
        RuntimeSceneManagerDetail::DestroyWithPlayerRules(root.GetGameObjectPtr());
    }
    // At this point the roots are gone, but the scene is still listed and still has its managers,
    // so a listener can look it up by the handle.
    GetGlobalCallbacks().didUnloadScene.Invoke(scene->GetHandle());
    DestroySceneManagers(*scene);
    scene->SetLoadState(kSceneNotLoaded);
    return true;
}

bool RuntimeSceneManager::RemoveScene(Scene* scene)
{
    auto found = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (found == m_Scenes.end())
        return false;
    // Every place that holds the pointer is cleared before the scene is deleted. If it was the
    // active one, no scene is active afterwards and the next PopLoadingScene fills the gap.
    m_Scenes.erase(found);
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    auto loading = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene);
    if (loading != m_LoadingScenes.end())
        m_LoadingScenes.erase(loading);
    DeleteScene(scene);
    return true;
}

void RuntimeSceneManager::UnloadAllScenes()
{
    // A pass of its own, so that listeners are told about all loaded scenes before the first of
    // them is deleted.
    for (Scene* scene : m_Scenes)
    {
        if (scene->IsLoaded())
            GetGlobalCallbacks().didUnloadScene.Invoke(scene->GetHandle());
    }
    dynamic_array<Scene*> kept(kMemDynamicArray);
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetLoadState() == kSceneLoading)
        {
            // Loading scenes are carried over because their operations still point to them; during
            // a single load this is how the incoming scene outlives the ones it replaces.
            kept.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            DestroySceneManagers(*scene);
            scene->ClearRoots();
        }
        DeleteScene(scene);
    }
    m_Scenes.swap(kept);
    // Cleared without the activeSceneChanged callback. The next activation therefore reports 0 as
    // the previous handle, and PopLoadingScene finds the place free for the scene it has just
    // finished.
    m_ActiveScene = nullptr;
}

bool RuntimeSceneManager::MergeScenes(Scene* source, Scene* destination)
{
    if (!IsListed(source) || !IsListed(destination) || source == destination)
        return false;
    // The roots move first, so the unload finds the source without any and destroys none of the
    // moved game objects.
    destination->TakeRootsFrom(*source);
    return UnloadScene(source);
}

Scene* RuntimeSceneManager::GetSceneForNewRoots() const
{
    // The scene pushed last wins, so roots created while a scene is being activated belong to it
    // even when another scene is the active one.
    if (!m_LoadingScenes.empty())
        return m_LoadingScenes.back();
    return m_ActiveScene;
}

void RuntimeSceneManager::PushLoadingScene(Scene* scene)
{
    m_LoadingScenes.push_back(scene);
}

void RuntimeSceneManager::PopLoadingScene()
{
    if (m_LoadingScenes.empty())
        return;
    Scene* scene = m_LoadingScenes.back();
    m_LoadingScenes.pop_back();
    // The state has to change before the call below, since SetActiveScene refuses a scene that is
    // not loaded. After an additive load a scene is still active, so the new one does not take
    // over.
    scene->SetLoadState(kSceneLoaded);
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    // A component stands for its game object. Any other kind of object leaves this null and gets
    // the same warning as a child, whose root would have to be passed instead.
    Orvex::GameObject* gameObject = nullptr;
    if (IsDerivedFromClassID(object.GetClassID(), ClassID(GameObject)))
        gameObject = static_cast<Orvex::GameObject*>(&object);
    else if (IsDerivedFromClassID(object.GetClassID(), ClassID(Component)))
        gameObject = static_cast<Orvex::Component&>(object).GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        WarningStringObject("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.",
                            &object);
        return false;
    }
    // Kept as an ID and not as a pointer, so that a survivor destroyed later is noticed when the
    // ID no longer resolves. Marking an object twice stores it twice, which the set of IDs built
    // from the list absorbs.
    m_Survivors.push_back(gameObject->GetInstanceID());
    // Once off the root list the object is out of reach of UnloadSceneInternal, which destroys a
    // scene by its roots.
    if (transform != nullptr)
        Scene::RemoveRoot(*transform);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<SInt32>& instanceIDs)
{
    instanceIDs.clear();
    size_t index = 0;
    while (index < m_Survivors.size())
    {
        if (Object* survivor = DereferenceInstanceID(m_Survivors[index]))
        {
            CollectReferencedObjectIDs(*survivor, instanceIDs);
            ++index;
            continue;
        }
        // A survivor that is gone is overwritten by the last entry, and the index stays put so
        // that the moved entry is examined next. For [A, gone, C] this gives [A, C], with C read
        // at index 1. The order of the list is not kept.
        m_Survivors[index] = m_Survivors.back();
        m_Survivors.pop_back();
    }
}

// Manager IDs resolve as references do: through the instance-ID map, else by loading the object.
void RuntimeSceneManager::SetupSceneManagers(Scene& scene, PostLoadQueue& queue)
{
    // Works in two passes: managers that came with the scene are matched to slots by class, then
    // each slot left without one gets a default. Index i of the scene is slot
    // kFirstSceneManagerSlot + i of the table, and a class ID of -1 marks a slot to be skipped.
    const ManagerTable& table = GetManagerTable();
    // Old IDs must go first, because a slot that already resolves is taken below as a second
    // manager of the same type.
    for (int i = 0; i < Scene::kSceneManagerCount; ++i)
        scene.SetManagerID(i, 0);

    for (int i = 0; i < Scene::kSceneManagerCount; ++i)
    {
        const int classID = table.expectedClassIDs[Scene::kFirstSceneManagerSlot + i];
        if (classID == -1)
            continue;
        for (const PostLoadQueue::Entry& entry : queue.GetBucketEntries(PostLoadQueue::kManagerBucket))
        {
            if (entry.classID != classID)
                continue;
            // The first manager of a class keeps the slot; each further one is reported and
            // ignored.
            if (Object* held = DereferenceInstanceID(scene.GetManagerID(i)))
            {
                ErrorStringObject(FormatString("Multiple managers are loaded of type: %s", ClassIDToString(classID)),
                                  held);
                continue;
            }
            Object* manager = DereferenceInstanceID(entry.instanceID);
            const bool isSceneManager =
                manager != nullptr && IsDerivedFromClassID(manager->GetClassID(), ClassID(LevelGameManager));
            // An object that is missing or not a LevelGameManager leaves 0 here, so the second
            // pass treats the slot as empty and makes a default.
            scene.SetManagerID(i, isSceneManager ? entry.instanceID : 0);
        }
    }

    for (int i = 0; i < Scene::kSceneManagerCount; ++i)
    {
        const int classID = table.expectedClassIDs[Scene::kFirstSceneManagerSlot + i];
        if (classID == -1 || DereferenceInstanceID(scene.GetManagerID(i)) != nullptr)
            continue;
        Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        // A produced object is not usable yet: it gets its default values first, and only then the
        // post-load call that works on them.
        manager->InitializeDefaults();
        manager->PostLoad(kPostLoadSceneCreated);
        manager->SetName(ClassIDToString(classID));
        scene.SetManagerID(i, manager->GetInstanceID());
    }
}

void RuntimeSceneManager::InstallSceneManagers(Scene& scene)
{
    for (int i = 0; i < Scene::kSceneManagerCount; ++i)
    {
        // A slot whose ID does not resolve is passed over, and the table keeps what it held there.
        if (Object* manager = DereferenceInstanceID(scene.GetManagerID(i)))
            SetManagerInTable(Scene::kFirstSceneManagerSlot + i, manager);
    }
}

void RuntimeSceneManager::DestroySceneManagers(Scene& scene)
{
    for (int i = 0; i < Scene::kSceneManagerCount; ++i)
    {
        RuntimeSceneManagerDetail::DestroyWithPlayerRules(DereferenceInstanceID(scene.GetManagerID(i)));
        // The ID is cleared along with the object, so neither the collector nor a later install
        // meets the ID of a destroyed manager.
        scene.SetManagerID(i, 0);
    }
}

void RuntimeSceneManager::MarkSceneManagersForCollection(GenericSlowGarbageCollector& collector)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    // Goes through every listed scene, not just the active one. The managers of an additive scene
    // are in no table slot and are known only by the ID in their scene, so without the mark a
    // collection could take them.
    for (Scene* scene : manager.m_Scenes)
    {
        for (int i = 0; i < Scene::kSceneManagerCount; ++i)
            collector.Mark(scene->GetManagerID(i));
    }
}

void LoadFirstScene()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // Comes before the build settings are even looked at, so the early return below still leaves
    // the player with an active scene and its managers.
    scenes.CreateAndActivateEmptyScene();
    BuildSettings* settings = GetBuildSettingsIfExists();
    // Without a listed scene "level0" is nobody's data: loading it would make a nameless scene.
    if (settings == nullptr || settings->GetSceneCount() == 0)
    {
        ErrorString("The build settings list no scene: the player stays on the empty scene.");
        return;
    }
    if (TimeManager* time = GetTimeManagerIfExists())
        time->ResetTime(true);
    const CoreString path = settings->GetScenePathAtIndex(0);
    // Blocks until the scene is loaded. The data file names and the build index 0 are fixed; only
    // the path comes from the settings.
    scenes.LoadScene(path.c_str(), "level0", "sharedassets0.assets", GUID(), 0, kLoadSceneFirstScene);
}

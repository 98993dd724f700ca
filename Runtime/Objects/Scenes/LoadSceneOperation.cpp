#include "Runtime/Objects/Scenes/LoadSceneOperation.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Loading/PreloadData.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Persistent/LoadProgress.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Scenes/Scene.h"

#include <set>
#include <string>
#include <utility>

namespace LoadSceneOperationDetail
{
// Manager-table slot of the physics manager, post-loaded again after the first scene.
constexpr int kPhysicsManagerSlot = 9;
constexpr float kLoadedProgress = 0.9f;

// The assets the shared-assets file's PreloadData (local identifier 1) lists; none when the file
// has no PreloadData there.
void CollectPreloadAssets(PersistentManager& manager, const std::string& sharedAssetsPath,
                          dynamic_array<SInt32>& preload)
{
    if (sharedAssetsPath.empty())
        return;
    const SInt32 instanceID = manager.GetInstanceIDOfFileObject(sharedAssetsPath, 1);
    Object* object = Object::IDToPointerLocked(instanceID);
    if (object == nullptr)
        object = manager.ReadObjectOnly(instanceID);
    if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), ClassID(PreloadData)))
        static_cast<PreloadData*>(object)->CollectAssets(preload);
}

// The class names of the listed objects derived from the base, each once, for a message.
std::string ClassNamesDerivedFrom(const dynamic_array<int>& classIDs, int baseClassID)
{
    std::set<std::string> names;
    for (int classID : classIDs)
    {
        if (IsDerivedFromClassID(classID, baseClassID))
            names.insert(ClassIDToString(classID));
    }
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// A scene's two files loaded in each other's place, or another file in the scene's, load as an
// empty or broken scene: the contents are checked against the role of each file and what does
// not fit is named. The scene file holds the scene's game objects and scene-level managers, never
// the global managers; its shared-assets file holds assets, never scene-level managers.
void ReportFilesNotFittingTheirRoles(PersistentManager& manager, const std::string& dataFile,
                                     const dynamic_array<int>& dataClassIDs, bool dataFileLoadable,
                                     const std::string& sharedAssets)
{
    if (dataFileLoadable)
    {
        const std::string globalManagers = ClassNamesDerivedFrom(dataClassIDs, ClassID(GlobalGameManager));
        if (!globalManagers.empty())
            WarningString(FormatString("The scene file '%s' holds global managers (%s), which a scene never "
                                       "holds: they are not loaded with the scene.",
                                       dataFile.c_str(), globalManagers.c_str()));
        if (ClassNamesDerivedFrom(dataClassIDs, ClassID(GameObject)).empty())
            WarningString(
                FormatString("The scene file '%s' holds no game objects: the scene is empty.", dataFile.c_str()));
    }
    if (sharedAssets.empty())
        return;
    dynamic_array<SInt64> pathIDs(kMemTempAlloc);
    dynamic_array<int> classIDs(kMemTempAlloc);
    manager.ListFileObjectsWithClassIDs(sharedAssets, pathIDs, classIDs);
    const std::string levelManagers = ClassNamesDerivedFrom(classIDs, ClassID(LevelGameManager));
    const std::string globalManagers = ClassNamesDerivedFrom(classIDs, ClassID(GlobalGameManager));
    if (!levelManagers.empty() || !globalManagers.empty())
        ErrorString(FormatString("The file '%s' is loaded as the shared assets of the scene '%s' but holds %s (%s), "
                                 "which belong to %s: the scene's files are swapped or replaced.",
                                 sharedAssets.c_str(), dataFile.c_str(),
                                 levelManagers.empty() ? "global managers" : "scene-level managers",
                                 levelManagers.empty() ? globalManagers.c_str() : levelManagers.c_str(),
                                 levelManagers.empty() ? "the global managers' file" : "a scene file"));
}
} // namespace LoadSceneOperationDetail

LoadSceneOperation::LoadSceneOperation(Scene& scene, const char* dataFileName, int mode, bool mustCompleteNextFrame)
    : m_Scene(&scene), m_DataFileName(dataFileName), m_PostLoadQueue(kMemSerialization), m_Mode(mode),
      m_AllowSceneActivation(true), m_ActivationStepTaken(false), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr && m_Scene->GetLoadState() == kSceneLoading)
        GetRuntimeSceneManager().RemoveScene(m_Scene);
}

void LoadSceneOperation::Perform()
{
    using namespace LoadSceneOperationDetail;
    CountLoadInProgress();
    PersistentManager& manager = *GetPersistentManager();
    // The main thread changes neither name while the scene loads.
    const std::string dataFile(m_DataFileName.c_str());
    const std::string sharedAssets(m_Scene->GetSharedAssetsPath().c_str());

    // A scene whose files cannot be loaded still activates what could be: the log says which.
    if (!sharedAssets.empty())
        manager.LogLoadError(sharedAssets);
    dynamic_array<SInt32> preload(kMemSerialization);
    CollectPreloadAssets(manager, sharedAssets, preload);
    const bool dataFileLoadable = !manager.LogLoadError(dataFile);

    // The scene's objects but its global managers; those that are no assets integrated in time
    // slices are awakened with the scene.
    dynamic_array<SInt64> loadList(kMemTempAlloc);
    dynamic_array<size_t> awakeList(kMemTempAlloc);
    {
        manager.Lock();
        dynamic_array<SInt64> pathIDs(kMemTempAlloc);
        dynamic_array<int> classIDs(kMemTempAlloc);
        manager.ListFileObjectsWithClassIDs(dataFile, pathIDs, classIDs);
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            if (IsDerivedFromClassID(classIDs[i], ClassID(GlobalGameManager)))
                continue;
            if (!IsTimeSlicedIntegrationClass(classIDs[i]))
                awakeList.push_back(loadList.size());
            loadList.push_back(pathIDs[i]);
        }
        ReportFilesNotFittingTheirRoles(manager, dataFile, classIDs, dataFileLoadable, sharedAssets);
        manager.Unlock();
    }

    LoadProgress progress;
    InitializeProgress(progress, loadList.size() + preload.size());
    manager.ReadObjectList(preload.data(), preload.size(), progress);
    preload.clear_dealloc();
    if (!sharedAssets.empty())
    {
        dynamic_array<SInt32> sharedIDs(kMemTempAlloc);
        manager.ReadFileObjects(sharedAssets, nullptr, sharedIDs, false, progress);
    }
    QueuePendingObjects();

    manager.Lock();
    dynamic_array<SInt32> sceneIDs(kMemTempAlloc);
    const bool failed = manager.ReadFileObjects(dataFile, &loadList, sceneIDs, true, progress);
    if (!failed && sceneIDs.size() == loadList.size())
    {
        dynamic_array<SInt32> awakeIDs(kMemTempAlloc);
        awakeIDs.reserve(awakeList.size());
        for (size_t index : awakeList)
            awakeIDs.push_back(sceneIDs[index]);
        manager.MoveListedToQueue(awakeIDs.data(), awakeIDs.size(), m_PostLoadQueue);
    }
    QueuePendingObjects();
    // The manager keeps the files of external streams (archives) open itself.
    for (const std::string* path : {&dataFile, &sharedAssets})
    {
        if (!path->empty() && !manager.IsExternalStreamPath(*path))
            manager.UnloadFile(*path, false);
    }
    manager.Unlock();
    SetProgress(kLoadedProgress);
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMilliseconds)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMilliseconds))
        return false;
    if (m_ActivationStepTaken || GetState() != kStatePerformed)
        return true;
    // The scene activates on a later step than the one that finished loading and draining.
    m_ActivationStepTaken = true;
    return false;
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.PushLoadingScene(m_Scene);
    LoadOperation::IntegrateMainThread();
    switch (m_Mode)
    {
        case kLoadSceneSingle: ActivateSingle(true); break;
        case kLoadSceneFirstScene:
            ActivateSingle(false);
            if (Object* physics = PeekManagerTable(LoadSceneOperationDetail::kPhysicsManagerSlot))
                physics->PostLoad(kPostLoadSceneCreated);
            break;
        case kLoadSceneAdditive:
        case kLoadSceneAdditiveOther:
            m_PostLoadQueue.RegisterAll();
            ActivateScene();
            break;
        default: break;
    }
    scenes.PopLoadingScene();
    m_Scene = nullptr;
    m_PostLoadQueue.Clear();
    FreeQueues();
    SetProgress(1.0f);
}

void LoadSceneOperation::ActivateSingle(bool sendLevelLoaded)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    IPlayerSceneServices* services = GetIPlayerSceneServices();

    // The survivors and what they reference carry hide flag 4 while the previous scenes are torn
    // down, which leaves such objects alone. Each object's own flags are set and restored, not
    // passed on to its components.
    std::set<SInt32> survivors;
    scenes.CollectDontDestroyOnLoadObjects(survivors);
    dynamic_array<SInt32> flagged(kMemTempAlloc);
    for (SInt32 instanceID : survivors)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || (object->GetHideFlags() & kHideFlagsSurvivesSceneLoad))
            continue;
        object->Object::SetHideFlags(object->GetHideFlags() | kHideFlagsSurvivesSceneLoad);
        flagged.push_back(instanceID);
    }

    if (services != nullptr)
        services->UnloadSceneObjects();
    else
    {
        scenes.UnloadAllScenes();
        GetGlobalCallbacks().didUnloadSceneObjects.Invoke();
    }

    for (SInt32 instanceID : flagged)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            object->Object::SetHideFlags(object->GetHideFlags() & ~UInt32(kHideFlagsSurvivesSceneLoad));
    }

    m_PostLoadQueue.RegisterAll();
    ActivateScene();
    if (services != nullptr)
        services->SceneLoadHousekeeping();
    if (sendLevelLoaded && services != nullptr)
        services->BroadcastMessageToAllGameObjects(kOnLevelWasLoaded, m_Scene->GetBuildIndex());
    GetGlobalCallbacks().didLoadScene.Invoke();
    if (services != nullptr)
        services->DidLoadScene();
    // Scene time starts now, and the frame that follows the load advances no time.
    if (TimeManager* time = GetTimeManagerIfExists())
        time->OnSceneLoaded();
}

void LoadSceneOperation::ActivateScene()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.SetupSceneManagers(*m_Scene, m_PostLoadQueue);
    if (m_Mode != kLoadSceneAdditive && m_Mode != kLoadSceneAdditiveOther)
        scenes.InstallSceneManagers(*m_Scene);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeScenePostLoad.Invoke(m_Scene->GetHandle(), m_PostLoadQueue, m_Mode);
    m_PostLoadQueue.CheckConsistencyOfLoaded();
    m_PostLoadQueue.PostLoadPersistent();
    callbacks.afterScenePostLoad.Invoke(m_Scene->GetHandle(), m_PostLoadQueue, m_Mode);
}

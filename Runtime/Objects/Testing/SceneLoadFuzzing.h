#pragma once
// One run of the scene-load fuzz target, shared by the target (Scenes/FuzzSceneLoad.cpp) and the
// test that replays its seeds. An input holds a scene's two files: a 32-bit little-endian length,
// that many bytes of "level0", and the rest as "sharedassets0.assets". Both are written into a
// folder (one of the in-memory file system, "mem:/...", keeps the disk out of it) that becomes the
// current directory, and removed again afterwards; a fresh persistent manager then loads them the way
// the player loads its first scene (an empty active scene, then the first-scene load through the
// loading thread), the scene's hierarchies and components are walked as the player's report walks
// them, and everything the load made is destroyed again, as the player's shutdown does. The
// loading thread stays: release the preload manager after the last input.
//   RunSceneLoadFuzzInput(data, size, folder);

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Persistent/PathNamePersistentManager.h"
#include "Runtime/Objects/Scenes/LoadSceneOperation.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Scenes/Scene.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace SceneLoadFuzzing
{
// Reads what a report of the scene reads: every root's hierarchy, every game object's name, state
// and components.
inline size_t WalkLoadedScenes()
{
    size_t seen = 0;
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    for (size_t i = 0; i < scenes.GetSceneCount(); ++i)
    {
        for (Transform& root : scenes.GetSceneAt(i)->GetRoots())
        {
            Orvex::GameObject* gameObject = root.GetGameObjectPtr();
            if (gameObject == nullptr)
                continue;
            dynamic_array<HierarchyStep> steps(kMemTempAlloc);
            ListHierarchy(*gameObject, steps);
            for (const HierarchyStep& step : steps)
            {
                seen += std::strlen(step.gameObject->GetName()) + (step.gameObject->IsActiveInHierarchy() ? 1 : 0);
                for (int c = 0; c < step.gameObject->GetComponentCount(); ++c)
                {
                    if (const Orvex::Component* component = step.gameObject->GetComponentPtrAtIndex(c))
                        seen += std::strlen(component->GetClassName());
                }
            }
        }
    }
    return seen;
}

// Destroys every live object that was not there before, one by one in map order, as the
// engine's shutdown destroys everything.
inline void DestroyObjectsSince(const std::set<SInt32>& before)
{
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Object), instanceIDs);
    for (SInt32 instanceID : instanceIDs)
    {
        if (before.count(instanceID) == 0)
            DestroySingleObject(Object::IDToPointer(instanceID));
    }
}
} // namespace SceneLoadFuzzing

// What the walk of the loaded scene read (0 when it loaded nothing), for tests.
inline size_t RunSceneLoadFuzzInput(const UInt8* data, size_t size, const std::string& folder)
{
    UInt32 levelSize = 0;
    if (size >= 4)
        std::memcpy(&levelSize, data, 4);
    const size_t body = size >= 4 ? size - 4 : 0;
    const size_t level = std::min<size_t>(levelSize, body);
    WriteBytesToFile(data + (size >= 4 ? 4 : 0), level, folder + "/level0");
    WriteBytesToFile(data + (size >= 4 ? 4 : 0) + level, body - level, folder + "/sharedassets0.assets");

    std::set<SInt32> before;
    {
        dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
        FindInstanceIDsOfType(ClassID(Object), instanceIDs);
        before.insert(instanceIDs.begin(), instanceIDs.end());
    }
    const std::string previousDirectory = FileSystem::GetCurrentDirectory();
    FileSystem::SetCurrentDirectory(folder.c_str());
    PersistentManager* previousManager = GetPersistentManager();
    PathNamePersistentManager* manager = ORVEX_NEW(PathNamePersistentManager, kMemManager)();
    SetPersistentManager(manager);

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.CreateAndActivateEmptyScene();
    // The player waits for the load with pauses between its polls; frames without pauses keep the
    // fuzzer fast. The loading thread stays for the next input.
    Scene* scene = nullptr;
    LoadSceneOperation* operation = scenes.LoadSceneAsync("Assets/Fuzz.scene", "level0", "sharedassets0.assets", GUID(),
                                                          0, kLoadSceneFirstScene, false, &scene);
    while (!operation->IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::yield();
    }
    operation->Release();
    const size_t seen = SceneLoadFuzzing::WalkLoadedScenes();

    scenes.UnloadAllScenes();
    SceneLoadFuzzing::DestroyObjectsSince(before);
    SetPersistentManager(previousManager);
    ORVEX_DELETE(manager, kMemManager);
    FileSystem::SetCurrentDirectory(previousDirectory.c_str());
    DeleteFileOrDirectory(folder + "/level0");
    DeleteFileOrDirectory(folder + "/sharedassets0.assets");
    return seen;
}

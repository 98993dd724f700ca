/*
 * Surrounds each scene test with a known global state. SetUp saves the manager table's expected
 * class IDs, changes two of them and registers callbacks that append a line of text per event to
 * one static list, which tests read through Calls(). TearDown stops loading and recording first,
 * then destroys objects, unloads scenes and restores the table. A derived fixture that overrides
 * either method has to call this one too.
 */
#pragma once
// The fixture of the scene tests: the player's scene services as a stand-in, per-scene manager
// classes expected in slots 24 and 25 (RenderSettings, LightmapSettings), a record of the scene
// callbacks, and a teardown that leaves no object, scene or survivor behind.

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/Scenes/Scene.h"
#include "Runtime/Objects/Testing/SceneTestSupport.h"

#include <string>
#include <vector>

namespace SceneTestFixtureDetail
{
// The callbacks are free functions without access to the fixture, so they share this static list.
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
inline void BeforePostLoad(int handle, PostLoadQueue& queue, int mode)
{
    // The queue size is taken before the post-load: handle 3 with two queued objects and mode 1
    // gives "before 3 2 1".
    Calls().push_back("before " + std::to_string(handle) + " " + std::to_string(queue.GetSize()) + " " +
                      std::to_string(mode));
}
inline void AfterPostLoad(int handle, PostLoadQueue&, int mode)
{
    // The queue size is left out here, so the matching entry is "after 3 1".
    Calls().push_back("after " + std::to_string(handle) + " " + std::to_string(mode));
}
inline void DidLoadScene()
{
    Calls().push_back("didLoadScene");
}
inline void DidUnloadScene(int handle)
{
    Calls().push_back("didUnloadScene " + std::to_string(handle));
}
inline void ActiveSceneChanged(int previous, int next)
{
    Calls().push_back("active " + std::to_string(previous) + " " + std::to_string(next));
}
} // namespace SceneTestFixtureDetail

class SceneTest : public DataFolderTest
{
protected:
    enum
    {
        // Enumerators need constant expressions, so ManagerSlotOf() must remain usable at compile
        // time.
        kRenderSettingsSlot = ManagerSlotOf(ClassID(RenderSettings)),
        kLightmapSettingsSlot = ManagerSlotOf(ClassID(LightmapSettings)),
    };

    void SetUp() override
    {
        using namespace SceneTestFixtureDetail;
        DataFolderTest::SetUp();
        ManagerTable& table = GetManagerTable();
        // The whole table is saved before the two slots change, so TearDown can restore it without
        // knowing which were touched.
        std::copy(std::begin(table.expectedClassIDs), std::end(table.expectedClassIDs), m_ExpectedClassIDs);
        table.expectedClassIDs[kRenderSettingsSlot] = ClassID(RenderSettings);
        table.expectedClassIDs[kLightmapSettingsSlot] = ClassID(LightmapSettings);
        // The list outlives each fixture; without this a test would see its predecessor's calls.
        Calls().clear();
        GlobalCallbacks& callbacks = GetGlobalCallbacks();
        callbacks.beforeScenePostLoad.Register(&BeforePostLoad);
        callbacks.afterScenePostLoad.Register(&AfterPostLoad);
        callbacks.didLoadScene.Register(&DidLoadScene);
        callbacks.didUnloadScene.Register(&DidUnloadScene);
        callbacks.activeSceneChanged.Register(&ActiveSceneChanged);
    }

    void TearDown() override
    {
        using namespace SceneTestFixtureDetail;
        // Ends loading before the objects are destroyed below.
        ReleasePreloadManager();
        GlobalCallbacks& callbacks = GetGlobalCallbacks();
        // Unregistered ahead of the cleanup, so its scene unloading adds nothing to the record.
        callbacks.beforeScenePostLoad.Unregister(&BeforePostLoad);
        callbacks.afterScenePostLoad.Unregister(&AfterPostLoad);
        callbacks.didLoadScene.Unregister(&DidLoadScene);
        callbacks.didUnloadScene.Unregister(&DidUnloadScene);
        callbacks.activeSceneChanged.Unregister(&ActiveSceneChanged);

        // Every object the test made or loaded: game objects with their hierarchies first.
        dynamic_array<SInt32> gameObjects(kMemTempAlloc);
        // IDs are collected, not pointers, because destroying a parent also destroys children
        // later in the list. Their IDs then resolve to null, which DestroyTestHierarchy() ignores.
        FindInstanceIDsOfType(ClassID(GameObject), gameObjects);
        for (SInt32 instanceID : gameObjects)
            DestroyTestHierarchy(static_cast<Orvex::GameObject*>(Object::IDToPointer(instanceID)));
        dynamic_array<SInt32> others(kMemTempAlloc);
        // Listed anew, since the first pass has already removed game objects and their components.
        FindInstanceIDsOfType(ClassID(Object), others);
        for (SInt32 instanceID : others)
            DestroySingleObject(Object::IDToPointer(instanceID));

        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        scenes.UnloadAllScenes();
        std::set<SInt32> survivors;
        scenes.CollectDontDestroyOnLoadObjects(survivors);
        ManagerTable& table = GetManagerTable();
        std::copy(std::begin(m_ExpectedClassIDs), std::end(m_ExpectedClassIDs), table.expectedClassIDs);
        // The base comes last, mirroring SetUp, where it ran first.
        DataFolderTest::TearDown();
    }

    static std::vector<std::string>& Calls() { return SceneTestFixtureDetail::Calls(); }

    // The live game object of that name, or null.
    static Orvex::GameObject* FindGameObject(const char* name)
    {
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        FindObjectsOfType(ClassID(GameObject), gameObjects);
        for (Object* object : gameObjects)
        {
            // Compares the text, not the pointers. With duplicate names, the first in the list's
            // order is returned.
            if (std::string(object->GetName()) == name)
                return static_cast<Orvex::GameObject*>(object);
        }
        return nullptr;
    }

    static std::vector<Transform*> Roots(Scene& scene)
    {
        // A snapshot that can be counted and indexed; it doesn't follow later changes to the
        // scene's roots, and its pointers last only as long as the Transforms.
        std::vector<Transform*> roots;
        for (Transform& root : scene.GetRoots())
            roots.push_back(&root);
        return roots;
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown.
    FakePlayerSceneServices m_Services;

private:
    SInt32 m_ExpectedClassIDs[kManagerTableSlotCount];
};

#pragma once
// What scene loading, scene unloading and the collection of unused assets need of the player:
// destroying objects with the engine's rules, tearing down the previous scenes of a single-scene
// load, its housekeeping after a scene load, broadcasting a message to the active game objects and
// telling the time manager about a loaded scene. The player installs its implementation at
// start-up. While none is installed (tests of the object model alone, tools) each request says
// below what happens instead.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>

class Object;
struct MessageDescriptor;

class IPlayerSceneServices
{
public:
    // Destroys the object now with the engine's rules and messages; a game object goes with its
    // descendants and components. Without the player: nothing is destroyed.
    virtual void DestroyObjectChecked(Object* object) = 0;
    // Destroys the listed objects that still exist, in batches, keeping their file identities so
    // that they can be loaded again. Without the player: each is deleted at once.
    virtual void DestroyObjectsBatched(const SInt32* instanceIDs, size_t count) = 0;
    // The teardown of the previous scenes in a single-scene load: destroys every game object that
    // is neither persistent nor flagged with hide flag 4 (roots first), runs
    // RuntimeSceneManager::UnloadAllScenes and the didUnloadSceneObjects callbacks, and prints
    // "UnloadTime: %f ms\n". Without the player: only the scene list is emptied and the callbacks
    // run.
    virtual void UnloadSceneObjects() = 0;
    // The player's steps at the end of a single-scene load (its sceneLoadHousekeeping callbacks
    // first). Without the player: nothing.
    virtual void SceneLoadHousekeeping() = 0;
    // Sends the message with an int argument to every active game object. Without the player:
    // nothing.
    virtual void BroadcastMessageToAllGameObjects(const MessageDescriptor& message, int argument) = 0;
    // Tells the time manager that a scene was loaded. Without the player: nothing.
    virtual void DidLoadScene() = 0;

protected:
    ~IPlayerSceneServices() = default;
};

IPlayerSceneServices* GetIPlayerSceneServices();
void SetIPlayerSceneServices(IPlayerSceneServices* services);

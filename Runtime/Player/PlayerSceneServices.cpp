/*
 * Carries out what scene loading asks of the player: destroying objects, tearing down the previous
 * scenes, tidying up after a load and broadcasting a message. The teardown and the broadcast both
 * take a list of instance IDs once and turn an ID into a pointer only when its turn comes, because
 * a destruction or a message handler can remove objects further down the list. The services hold
 * no state of their own, and one static instance serves all callers.
 */
#include "Runtime/Player/PlayerSceneServices.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

namespace PlayerSceneServicesDetail
{
// Manager-table slot of the physics manager, post-loaded after every single-scene load.
constexpr int kPhysicsManagerSlot = 9;

class PlayerSceneServices final : public IPlayerSceneServices
{
public:
    void DestroyObjectChecked(Object* object) override { ::DestroyObjectChecked(object); }

    void DestroyObjectsBatched(const SInt32* instanceIDs, size_t count) override
    {
        DestroyObjectsByInstanceID(instanceIDs, count);
    }

    void UnloadSceneObjects() override
    {
        const UInt64 start = GetAbsoluteTicks();
        dynamic_array<SInt32> gameObjects(kMemTempAlloc);
        FindInstanceIDsOfType(ClassID(GameObject), gameObjects, true);
        size_t kept = 0;
        // Compacts the list in place. The write position never passes the read position, so no ID
        // is lost before it is read: with 10, 20 and 30, where 20 is persistent, the list becomes
        // 10 and 30.
        for (SInt32 instanceID : gameObjects)
        {
            Object* object = Object::IDToPointer(instanceID);
            if (object != nullptr && !object->IsPersistent() &&
                (object->GetHideFlags() & kHideFlagsSurvivesSceneLoad) == 0)
                gameObjects[kept++] = instanceID;
        }
        gameObjects.resize_uninitialized(kept);

        // Roots first, each with its subtree; then whatever is left.
        for (SInt32 instanceID : gameObjects)
        {
            // An earlier root may have taken this object with it; the lookup then gives null and
            // the object is skipped.
            Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(instanceID));
            Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
            // A game object without a transform cannot have a parent and counts as a root.
            if (gameObject != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
                ::DestroyObjectChecked(gameObject);
        }
        // This reaches objects whose parent was kept, such as a child below a persistent game
        // object. IDs that are already gone give null, which DestroyObjectChecked accepts.
        for (SInt32 instanceID : gameObjects)
            ::DestroyObjectChecked(Object::IDToPointer(instanceID));

        // The scene list is emptied after the objects are destroyed, and the callbacks run once
        // both are done.
        GetRuntimeSceneManager().UnloadAllScenes();
        GetGlobalCallbacks().didUnloadSceneObjects.Invoke();
        // Nanoseconds become seconds and then milliseconds: 2500000 ns give 0.0025 s and 2.5 ms.
        const float milliseconds = float(double(TicksToNanoseconds(GetAbsoluteTicks() - start)) * 1e-9) * 1000.0f;
        PrintConsole("UnloadTime: %f ms\n", milliseconds);
    }

    void SceneLoadHousekeeping() override
    {
        GetGlobalCallbacks().sceneLoadHousekeeping.Invoke();
        if (TempBufferPool* pool = GetTempBufferPool())
            pool->ReleaseStale(0);
        if (GfxDevice* device = GetGfxDevice())
            device->InvalidateState();
        // From here on, a message that is logged only once can appear again.
        ClearLogOnceMessages();
        // The collection needs a root domain, which is absent while scripting is not running.
        if (ScriptingGetRootDomain() != nullptr)
            ScriptingGCCollect();
        // The renderers' pending scene registrations run here once renderers exist.
        if (Object* physics = PeekManagerTable(kPhysicsManagerSlot))
            physics->PostLoad(kPostLoadSceneCreated);
        // Only the calls waiting for a scene load run here; those waiting for a frame stay queued.
        if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
            calls->Update(kDelayedCallAfterSceneLoad);
        if (QualitySettings* quality = PeekQualitySettings())
            quality->ApplySettings(-1, false);
    }

    void BroadcastMessageToAllGameObjects(const MessageDescriptor& message, int argument) override
    {
        // The list is fixed before the first delivery, so a game object created by a receiver does
        // not get this message.
        dynamic_array<SInt32> gameObjects(kMemTempAlloc);
        FindInstanceIDsOfType(ClassID(GameObject), gameObjects, true);
        for (SInt32 instanceID : gameObjects)
        {
            // A receiver may destroy other game objects: each is looked up when its turn comes.
            Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(instanceID));
            // Activity is tested at delivery, so an object that an earlier receiver deactivated is
            // passed over.
            if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            {
                // Each receiver gets its own data, so a handler that changes it does not affect
                // the next one.
                MessageData data = MessageData::Int(argument);
                gameObject->SendMessage(message, data);
            }
        }
    }

    // The time manager has no per-load state yet.
    void DidLoadScene() override {}
};

PlayerSceneServices s_Services;
} // namespace PlayerSceneServicesDetail

void InstallPlayerSceneServices()
{
    SetIPlayerSceneServices(&PlayerSceneServicesDetail::s_Services);
}

// Callers of GetIPlayerSceneServices have to expect null afterwards, as RequestPlayerQuit does.
void UninstallPlayerSceneServices()
{
    SetIPlayerSceneServices(nullptr);
}

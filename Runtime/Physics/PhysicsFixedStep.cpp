// The physics side of the player loop: one step of the main scene per fixed step, and the pose
// interpolation after the fixed steps.

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/GameObjectUtility.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Physics/PhysXCallbacks.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

void PhysicsManager::FixedSimulate()
{
    TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetFixedTimestep() : 0.02F;

    // Errors about colliders gathered since the last step, each with its object's scene path.
    if (!m_PendingColliderErrors.empty())
    {
        dynamic_array<PendingColliderError> errors(kMemPhysics);
        errors.swap(m_PendingColliderErrors);
        for (const PendingColliderError& error : errors)
        {
            Object* object = Object::IDToPointer(error.instanceID);
            const CoreString details = GetSceneHierarchyPathText(object);
            CoreString message = error.message;
            if (!message.empty() && !details.empty())
                message += " ";
            message += details;
            ErrorStringInstanceID(message, error.instanceID);
        }
    }

    physx::PxScene* scene = GetPxScene();
    if (GetPxPhysics() == nullptr || scene == nullptr)
        return;

    m_VehicleSupport.Update(dt, *scene);

    // The step's tasks run as engine jobs; this thread helps until the completion task has run.
    CompletionTask& completion = GetSceneCompletionTask();
    completion.Prepare(*scene);
    scene->simulate(dt, &completion, nullptr, 0, true);
    completion.removeReference();
    while (!completion.IsDone())
        ExecuteOneJobQueueJob();
    scene->fetchResults(true);
    m_AccumulatedSimulationTime += double(dt);

    // Rigid bodies write their poses back, unheard by the colliders and the bodies themselves.
    SetTransformMessagesEnabled(false);
    physx::PxRigidActor* actors[64];
    for (physx::PxU32 start = 0;; start += 64)
    {
        const physx::PxU32 count = scene->getActors(physx::kPxActorRigidDynamic, actors, 64, start);
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            if (Rigidbody* body = static_cast<Rigidbody*>(actors[i]->userData))
            {
                body->WritePoseToTransform();
                if (body->GetConstraints() != 0)
                    body->ApplyConstraints();
            }
        }
        if (count < 64)
            break;
    }
    SetTransformMessagesEnabled(true);

    // What the step reported becomes messages; pairs that ended go last.
    SendSimulationMessages();
    PurgeRemovedTriggerPairs();
}

void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    if (MessageRegistry* registry = GetMessageRegistry())
    {
        for (int classID : m_ColliderClasses)
            registry->SetMessageSupported(classID, kOnTransformChanged.messageID, enabled);
    }
    m_TransformMessagesEnabled = enabled ? 1 : 0;
}

void PhysicsManager::InterpolatePoses()
{
    // Only rigid bodies interpolate, and no rigid-body class exists in this engine.
    if (!m_RigidbodiesAvailable)
        return;
}

// The physics side of the player loop: one step of the main scene per fixed step, and the pose
// interpolation after the fixed steps.

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/GameObjectUtility.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Physics/PhysXCallbacks.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

// Runs one physics step in a fixed order: report the gathered errors, save the poses to blend
// from, update the vehicles, simulate, write the poses back to the transforms, then send messages.
// The errors are reported even when there is no scene; the rest needs both the physics object and
// the scene.
void PhysicsManager::FixedSimulate()
{
    TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetFixedTimestep() : 0.02F;

    // Errors about colliders gathered since the last step, each with its object's scene path.
    if (!m_PendingColliderErrors.empty())
    {
        dynamic_array<PendingColliderError> errors(kMemPhysics);
        // An error added while these are logged goes to the emptied member and waits for the next
        // step, so the array this loop walks does not grow under it.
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

    // Interpolated bodies keep the pose they start the step with.
    for (RigidbodyInterpolation& entry : m_InterpolatedBodies)
    {
        // A set flag keeps InterpolatePoses off the body; from this step on the body takes part
        // again.
        entry.skip = false;
        physx::PxRigidDynamic* actor = entry.body->GetActor();
        if (entry.body->GetInterpolation() == Rigidbody::kInterpolate && actor != nullptr)
        {
            const physx::PxTransform pose = actor->getGlobalPose();
            entry.previousPosition = Vector3f(pose.p.x, pose.p.y, pose.p.z);
            entry.previousRotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
        }
    }

    UpdateVehicles(dt);

    // The step's tasks run as engine jobs; this thread helps until the completion task has run.
    // A scene at rest steps in microseconds, less than waking a worker costs, and this thread
    // only waits meanwhile: its tasks then run here.
    CompletionTask& completion = GetSceneCompletionTask();
    completion.Prepare(*scene);
    {
        PhysxJobDispatcher::ScopedTasksOnThisThread tasksHere(scene->isAtRest());
        scene->simulate(dt, &completion, nullptr, 0, true);
        // Drops the reference Prepare took; while it is held the completion task cannot run and
        // the wait below would not end. It stays inside the scope because this call may itself
        // submit the task.
        completion.removeReference();
    }
    // Running queued jobs instead of blocking lets the step finish even when no worker is free to
    // take its tasks.
    while (!completion.IsDone())
        ExecuteOneJobQueueJob();
    // Ends the step; the new poses are read only after it.
    scene->fetchResults(true);
    m_AccumulatedSimulationTime += double(dt);

    // Rigid bodies write their poses back, unheard by the colliders and the bodies themselves.
    SetTransformMessagesEnabled(false);
    physx::PxRigidActor* actors[64];
    for (physx::PxU32 start = 0;; start += 64)
    {
        // Reads the bodies in pages of 64, and a page that is not full is the last. With 130
        // bodies the counts are 64, 64 and 2; with 128 they are 64, 64 and 0.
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
    // Must be back on before the messages go out, as their receivers may move transforms and the
    // colliders have to hear that.
    SetTransformMessagesEnabled(true);

    // What the step reported becomes messages; pairs that ended go last.
    SendSimulationMessages();
    PurgeRemovedTriggerPairs();
}

// Calls do not nest: one with true turns the messages on whatever was set before.
void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    if (MessageRegistry* registry = GetMessageRegistry())
    {
        for (int classID : m_ColliderClasses)
            registry->SetMessageSupported(classID, kOnTransformChanged.messageID, enabled);
    }
    m_TransformMessagesEnabled = enabled ? 1 : 0;
}

namespace PhysicsFixedStepDetail
{
bool ActorPose(const Rigidbody& body, Vector3f& position, Quaternionf& rotation)
{
    physx::PxRigidDynamic* actor = body.GetActor();
    // A sleeping body counts as having no pose to write, so its transform is left as it is.
    if (actor == nullptr || actor->isSleeping())
        return false;
    const physx::PxTransform pose = actor->getGlobalPose();
    position = Vector3f(pose.p.x, pose.p.y, pose.p.z);
    rotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
    return true;
}

void WriteTransform(Rigidbody& body, const Vector3f& position, const Quaternionf& rotation)
{
    if (body.GetGameObjectPtr() == nullptr)
        return;
    if (Transform* transform = body.GetGameObject().QueryTransform())
        transform->SetPositionAndRotation(position, rotation);
}
} // namespace PhysicsFixedStepDetail

// After a frame the transforms of these bodies may hold blended poses. This puts the simulated
// poses back, so that the fixed steps start from where the bodies really are.
void PhysicsManager::SyncRigidbodyPoses()
{
    using namespace PhysicsFixedStepDetail;
    for (RigidbodyInterpolation& entry : m_InterpolatedBodies)
    {
        Vector3f position;
        Quaternionf rotation;
        if (ActorPose(*entry.body, position, rotation))
            WriteTransform(*entry.body, position, rotation);
    }
}

void PhysicsManager::InterpolatePoses()
{
    using namespace PhysicsFixedStepDetail;
    if (!m_RigidbodiesAvailable)
        return;
    MessageRegistry* registry = GetMessageRegistry();
    SetTransformMessagesEnabled(false);
    if (registry != nullptr)
        registry->SetMessageSupported(ClassID(Rigidbody), kOnTransformChanged.messageID, false);

    TimeManager* time = GetTimeManagerIfExists();
    const float elapsed = time != nullptr ? float(time->GetCurTime() - time->GetFixedTime().time) : 0.0F;
    const float step = time != nullptr ? time->GetFixedTimestep() : 0.0F;
    // The share of the step that has passed: 0.005 seconds into a step of 0.02 gives 0.25. A step
    // of zero gives 1, which is the simulated pose.
    float t = step > 0.0F ? elapsed / step : 1.0F;
    t = t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);

    for (RigidbodyInterpolation& entry : m_InterpolatedBodies)
    {
        Rigidbody& body = *entry.body;
        Vector3f position;
        Quaternionf rotation;
        if (entry.skip || !ActorPose(body, position, rotation))
            continue;
        if (body.GetInterpolation() == Rigidbody::kExtrapolate)
        {
            const physx::PxVec3 velocity = body.GetActor()->getLinearVelocity();
            const physx::PxVec3 spin = body.GetActor()->getAngularVelocity();
            // Extrapolation goes on from the simulated pose by the unclamped elapsed time, not by
            // t.
            position += Vector3f(velocity.x, velocity.y, velocity.z) * elapsed;
            const Vector3f omega(spin.x, spin.y, spin.z);
            const float speed = Magnitude(omega);
            // Guards the division by speed; a body that hardly spins keeps its simulated rotation.
            // At 2 radians a second and 0.01 seconds elapsed the turn is 0.02 radians.
            if (speed > 1e-5F)
                rotation = Normalize(AxisAngleToQuaternion(omega / speed, speed * elapsed) * rotation);
        }
        else if (body.GetInterpolation() == Rigidbody::kInterpolate)
        {
            // Blends from the pose saved before the step to the one after it, so the shown pose
            // runs up to one step behind: with t at 0.25, a move from 0 to 4 shows 1.
            position = entry.previousPosition * (1.0F - t) + position * t;
            rotation = Slerp(entry.previousRotation, rotation, t);
        }
        WriteTransform(body, position, rotation);
    }

    SetTransformMessagesEnabled(true);
    if (registry != nullptr)
        registry->SetMessageSupported(ClassID(Rigidbody), kOnTransformChanged.messageID, true);
}

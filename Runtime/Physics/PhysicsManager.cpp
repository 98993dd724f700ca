/*
 * Owns the physics kit's process-wide objects and implements the manager that holds the physics
 * settings. Class start-up makes the foundation, physics object, cooking, scene and controller
 * manager in that order and then hooks the player-loop stages; shutdown unhooks them and releases
 * the foundation last. The manager pushes its settings into the scene on load. An unload that
 * leaves the scene without rigid actors replaces it, after which the settings and the event
 * callback are pushed again. Cloth has a scene of its own, made on demand and stepped once a
 * frame.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include "Platform/PhysX/PxExtensions.h"
#include "Platform/PhysX/PxJoints.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Physics/ClothRendererServices.h"
#include "Runtime/Physics/ClothSimulation.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysXCallbacks.h"
#include "Runtime/Physics/PhysicsRaycast.h"
#include "Runtime/Physics/Rigidbody.h"

ORVEX_IMPLEMENT_CLASS(PhysicsManager, PhysicsManager, &PhysicsManager::InitializePhysics, nullptr,
                      &PhysicsManager::CleanupPhysics)
ORVEX_IMPLEMENT_SERIALIZE(PhysicsManager)

namespace PhysicsManagerDetail
{
// The kit's objects, process-wide: only the manager's class callbacks and scene recreation make,
// replace and release them.
physx::PxFoundation* s_Foundation = nullptr;
physx::PxPhysics* s_Physics = nullptr;
physx::PxCooking* s_Cooking = nullptr;
physx::PxScene* s_Scene = nullptr;
physx::PxControllerManager* s_ControllerManager = nullptr;
physx::PxMaterial* s_MaterialA = nullptr;
physx::PxMaterial* s_MaterialB = nullptr;
// The cloth scene, made on the first cloth's demand and released once it holds no cloth.
physx::PxClothScene* s_ClothScene = nullptr;
// The main scene's vehicles, their batch query and friction table.
VehicleSupport* s_VehicleSupport = nullptr;

const Vector3f kDefaultGravity(0.0F, -9.81F, 0.0F);
constexpr float kDefaultBounceThreshold = 2.0F;
constexpr float kDefaultSleepThreshold = 0.005F;
constexpr float kDefaultContactOffset = 0.01F;
constexpr int kDefaultSolverIterations = 6;
// Every kit report except debug warnings (2) and performance warnings (128).
constexpr physx::PxU32 kErrorLevel = 0xFFFFFF7D;
// An error of the physics start-up.
constexpr UInt32 kStartupErrorMode = 0x8011;

void LogStartupError(const char* message)
{
    LogEntryToConsole(message, 0, __FILE__, __LINE__, kStartupErrorMode);
}

void ReleaseControllerManager()
{
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    s_ControllerManager = nullptr;
}

// A controller manager is bound to one scene, so it is replaced and not reused. Without a scene
// the pointer stays null.
void CreateControllerManager()
{
    ReleaseControllerManager();
    if (s_Scene != nullptr)
        s_ControllerManager = physx::PxCreateControllerManager(*s_Scene);
}

// The player-loop stages.
void PhysicsFirstFixedStep()
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->SyncRigidbodyPoses();
}

void PhysicsFixedSimulate()
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->FixedSimulate();
}

void PhysicsAfterFixedSteps()
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->InterpolatePoses();
}

void PhysicsWhileTimePaused()
{
    GetPhysicsManagerIfExists();
}

// Cloth steps here, once a frame.
void PhysicsBeforeRendering()
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
    {
        TimeManager* time = GetTimeManagerIfExists();
        manager->ClothBeforeRendering(time != nullptr ? time->GetDeltaTime() : 0.0F);
    }
}

// Every cloth leaves the scene (its simulation forgets it), then the scene goes.
void ReleaseClothScene()
{
    if (s_ClothScene == nullptr)
        return;
    physx::PxCloth* cloth;
    // Asks for the first cloth each time, so each pass has to take that cloth out of the scene or
    // the loop would not end.
    while (s_ClothScene->getCloths(&cloth, 1) == 1)
    {
        if (ClothSimulation* simulation = static_cast<ClothSimulation*>(cloth->userData))
            simulation->Release();
        else
            cloth->release();
    }
    s_ClothScene->release();
    s_ClothScene = nullptr;
}
} // namespace PhysicsManagerDetail

physx::PxPhysics* GetPxPhysics()
{
    return PhysicsManagerDetail::s_Physics;
}

physx::PxScene* GetPxScene()
{
    return PhysicsManagerDetail::s_Scene;
}

VehicleSupport* GetVehicleSupport()
{
    return PhysicsManagerDetail::s_VehicleSupport;
}

void PhysicsManager::UpdateVehicles(float dt)
{
    VehicleSupport* support = GetVehicleSupport();
    physx::PxScene* scene = GetPxScene();
    if (support != nullptr && scene != nullptr)
        support->Update(dt, *scene);
}

void PhysicsManager::MarkVehicleDirty(int vehicleIndex)
{
    if (VehicleSupport* support = GetVehicleSupport())
        support->MarkVehicleDirty(vehicleIndex);
}

// To be called while the collider still has its shape, since the wheel contacts are matched by
// shape and not by collider.
void PhysicsManager::ClearWheelContactsWithShape(const Collider* collider)
{
    VehicleSupport* support = GetVehicleSupport();
    if (support != nullptr && collider != nullptr)
        support->ClearWheelContactsWithShape(collider->GetShape());
}

physx::PxClothScene* GetPxClothScene()
{
    return PhysicsManagerDetail::s_ClothScene;
}

// Makes the cloth scene on the first call, with the gravity set at that moment, whereas
// GetPxClothScene only looks and may give null. This one gives null if there is no physics object
// or the creation fails.
physx::PxClothScene* PhysicsManager::GetClothScene()
{
    using namespace PhysicsManagerDetail;
    if (s_ClothScene == nullptr && s_Physics != nullptr)
        s_ClothScene = physx::PxClothScene::create(physx::PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    return s_ClothScene;
}

void PhysicsManager::ClothBeforeRendering(float deltaTime)
{
    using namespace PhysicsManagerDetail;
    // A running average in which each new frame weighs 1 percent; the negative start value marks
    // that no frame has been seen. After a first frame of 0.02, one of 0.04 gives 0.0004 + 0.0198
    // = 0.0202. It is kept up even while there is no cloth scene.
    m_SmoothedClothFrameTime =
        m_SmoothedClothFrameTime < 0.0F ? deltaTime : 0.01F * deltaTime + 0.99F * m_SmoothedClothFrameTime;
    if (s_ClothScene == nullptr)
        return;
    // Skinning fills this list before the step and FinishClothFrame uploads it afterwards; the
    // list serves this one call and is empty between frames.
    m_ClothRenderers.clear();
    if (const ClothRendererServices* services = GetClothRendererServices())
        services->skinClothRenderers(m_ClothRenderers);
    // A scene that has lost its last cloth is dropped here; the next call of GetClothScene makes a
    // new one.
    if (s_ClothScene->getNbCloths() == 0)
        ReleaseClothScene();
    else
        StepClothScene(deltaTime);
    FinishClothFrame();
}

void PhysicsManager::FinishClothFrame()
{
    const ClothRendererServices* services = GetClothRendererServices();
    if (services != nullptr && !m_ClothRenderers.empty())
        services->uploadClothRenderers(m_ClothRenderers.data(), int(m_ClothRenderers.size()));
    m_ClothRenderers.clear();
}

void PhysicsManager::StepClothScene(float deltaTime)
{
    using namespace PhysicsManagerDetail;
    if (s_ClothScene == nullptr)
        return;
    // A frame time of zero skips the simulation, but the read-back below still runs.
    if (deltaTime > 0.0F)
        s_ClothScene->simulate(deltaTime);
    dynamic_array<physx::PxCloth*> cloths(kMemTempAlloc);
    cloths.resize_uninitialized(s_ClothScene->getNbCloths());
    // The first size makes room for the pointers; this one trims the array to the number the scene
    // returned, so no uninitialised entry is read.
    cloths.resize_uninitialized(s_ClothScene->getCloths(cloths.data(), physx::PxU32(cloths.size())));
    for (physx::PxCloth* cloth : cloths)
    {
        if (ClothSimulation* simulation = static_cast<ClothSimulation*>(cloth->userData))
            simulation->ReadBack();
    }
}

physx::PxCooking* GetPxCooking()
{
    return PhysicsManagerDetail::s_Cooking;
}

physx::PxControllerManager* GetPxControllerManager()
{
    return PhysicsManagerDetail::s_ControllerManager;
}

physx::PxMaterial* GetPhysicsMaterialA()
{
    return PhysicsManagerDetail::s_MaterialA;
}

physx::PxMaterial* GetPhysicsMaterialB()
{
    return PhysicsManagerDetail::s_MaterialB;
}

// Dereferences the table entry, so the manager must exist. Code that may run before it is made or
// after it is gone uses GetPhysicsManagerIfExists.
PhysicsManager& GetPhysicsManager()
{
    return *static_cast<PhysicsManager*>(GetManagerFromTable(PhysicsManager::kManagerTableSlot));
}

PhysicsManager* GetPhysicsManagerIfExists()
{
    return static_cast<PhysicsManager*>(PeekManagerTable(PhysicsManager::kManagerTableSlot));
}

// Start-up and shutdown.

void PhysicsManager::InitializePhysics()
{
    using namespace PhysicsManagerDetail;
    // The bounce threshold's former name is among the engine's built-in field renames.
    CreatePhysXRaycast();

    s_Foundation = physx::PxCreateFoundation(physx::kPxKitVersion, GetPhysicsAllocator(), GetPhysicsErrorStream());
    if (s_Foundation == nullptr)
    {
        // The physics object stays null after this return, a state in which CreateScene, PostLoad
        // and CleanupPhysics stop early.
        LogStartupError("Couldn't load physics");
        return;
    }
    s_Foundation->setErrorLevel(kErrorLevel);
    physx::PxTolerancesScale scale;
    scale.length = 1.0F;
    scale.mass = 1000.0F;
    scale.speed = 10.0F;
    s_Physics = physx::PxCreatePhysics(physx::kPxKitVersion, *s_Foundation, scale, false);
    if (s_Physics == nullptr)
    {
        LogStartupError("Couldn't load physics");
        // The foundation goes as well, so a null physics object means a null foundation too.
        // CleanupPhysics relies on that when it returns without releasing either.
        s_Foundation->release();
        s_Foundation = nullptr;
        return;
    }
    // A failure here is only logged, and the start-up goes on.
    if (!physx::PxInitExtensions(*s_Physics))
        LogStartupError("PxInitExtensions failed!");

    // Cooking gets the same tolerances scale as the physics object, so both work to the same
    // lengths.
    physx::PxCookingParams cooking(scale);
    cooking.targetPlatform = 3;
    cooking.skinWidth = 0.025F;
    cooking.areaTestEpsilon = 0.06F;
    cooking.meshSizePerformanceTradeOff = 0.55F;
    cooking.meshPreprocessParams = 0;
    s_Cooking = physx::PxCreateCooking(physx::kPxKitVersion, *s_Foundation, cooking);
    physx::PxInitVehicleSDK(*s_Physics);

    CreateScene(false);
    // CreateScene renews a controller manager only where one already exists, so the first one is
    // made here.
    CreateControllerManager();

    // Hooked last, so that no stage set here can run before the kit's objects have been made.
    PlayerLoopCallbacks& stages = GetPlayerLoopCallbacks();
    stages.physicsFixedSimulate = &PhysicsFixedSimulate;
    stages.physicsAfterFixedSteps = &PhysicsAfterFixedSteps;
    stages.physicsWhileTimePaused = &PhysicsWhileTimePaused;
    stages.physicsBeforeRendering = &PhysicsBeforeRendering;
    stages.physicsFirstFixedStep = &PhysicsFirstFixedStep;

    GetGlobalCallbacks().didUnloadSceneObjects.Register(&PhysicsManager::RecreateSceneIfEmpty);
}

void PhysicsManager::CleanupPhysics()
{
    using namespace PhysicsManagerDetail;
    DestroyPhysXRaycast();
    GetGlobalCallbacks().didUnloadSceneObjects.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    PlayerLoopCallbacks& stages = GetPlayerLoopCallbacks();
    stages.physicsFixedSimulate = nullptr;
    stages.physicsAfterFixedSteps = nullptr;
    stages.physicsWhileTimePaused = nullptr;
    stages.physicsBeforeRendering = nullptr;
    stages.physicsFirstFixedStep = nullptr;
    // The hooks above are taken out even if the start-up failed; everything below needs the
    // physics object.
    if (s_Physics == nullptr)
        return;
    ReleaseControllerManager();
    ReleaseClothScene();
    // Taken off first, so that releasing the actors reports nothing to a manager.
    if (s_Scene != nullptr)
        s_Scene->setSimulationEventCallback(nullptr);
    ReleaseScene();
    if (s_Cooking != nullptr)
        s_Cooking->release();
    s_Cooking = nullptr;
    physx::PxCloseExtensions();
    physx::PxCloseVehicleSDK();
    // The shared materials go with the physics object.
    s_MaterialA = nullptr;
    s_MaterialB = nullptr;
    // The order matters: scene, cooking and extensions go before the physics object, and the
    // foundation they all rest on goes last.
    s_Physics->release();
    s_Physics = nullptr;
    s_Foundation->release();
    s_Foundation = nullptr;
}

// Makes the scene with the default gravity, whatever the manager has set, and resets the two
// shared materials. The manager's values come back only through PostLoad, which
// RecreateSceneIfEmpty calls afterwards. The scene pointer is overwritten, so an old scene must
// have been released before.
void PhysicsManager::CreateScene(bool adaptiveForce)
{
    using namespace PhysicsManagerDetail;
    if (s_Physics == nullptr)
        return;
    physx::PxSceneDesc description(s_Physics->getTolerancesScale());
    description.gravity = physx::PxVec3(kDefaultGravity.x, kDefaultGravity.y, kDefaultGravity.z);
    description.filterShader = &SimulationFilterShader;
    description.cpuDispatcher = &GetPhysicsJobDispatcher();
    description.flags = physx::kPxSceneEnableContinuousCollision | (adaptiveForce ? physx::kPxSceneAdaptiveForce : 0U);
    s_Scene = s_Physics->createScene(description);
    if (s_Scene == nullptr)
    {
        LogStartupError("Couldn't create the physics scene.");
        return;
    }
    if (s_ControllerManager != nullptr)
        CreateControllerManager();
    s_Scene->setGravity(description.gravity);

    // The materials belong to the physics object and outlive a scene. They are therefore reset in
    // place, which keeps pointers to them valid. ApplyDefaultMaterial later gives this first one
    // friction 0.6 and restitution 0.
    if (s_MaterialA != nullptr)
    {
        s_MaterialA->setStaticFriction(1.0F);
        s_MaterialA->setDynamicFriction(1.0F);
        s_MaterialA->setRestitution(0.01F);
    }
    else
        s_MaterialA = s_Physics->createMaterial(1.0F, 1.0F, 0.01F);
    if (s_MaterialB != nullptr)
    {
        s_MaterialB->setStaticFriction(0.0F);
        s_MaterialB->setDynamicFriction(0.0F);
        s_MaterialB->setRestitution(1.0F);
    }
    else
        s_MaterialB = s_Physics->createMaterial(0.0F, 0.0F, 1.0F);
    s_MaterialB->setFlag(physx::kPxMaterialDisableFriction, true);

    s_VehicleSupport = ORVEX_NEW(VehicleSupport, kMemPhysics)(*s_Scene);
}

void PhysicsManager::ReleaseScene()
{
    using namespace PhysicsManagerDetail;
    if (s_Scene == nullptr)
        return;
    // Actors still in the scene go with it; their colliders are left without a shape, and their
    // joint components without a kit joint. The vehicles go first, with their batch query.
    s_Scene->fetchResults(true);
    ORVEX_DELETE(s_VehicleSupport, kMemPhysics);
    s_VehicleSupport = nullptr;
    physx::PxJoint* joint;
    // Joints go before the actors they connect. The loop asks for the first joint until none is
    // left, so both branches have to take the joint out of the scene.
    while (s_Scene->getJoints(&joint, 1) == 1)
    {
        if (Joint* component = static_cast<Joint*>(joint->userData))
            component->ReleaseJoint();
        else
            joint->release();
    }
    physx::PxRigidActor* actor;
    while (s_Scene->getActors(physx::kPxActorRigidStatic | physx::kPxActorRigidDynamic, &actor, 1) == 1)
    {
        physx::PxShape* shape;
        // Nothing is released in this walk, so the index moves on, unlike in the loop around it,
        // which asks for the first actor again after each release.
        for (physx::PxU32 i = 0; actor->getShapes(&shape, 1, i) == 1; ++i)
        {
            if (Collider* collider = static_cast<Collider*>(shape->userData))
                collider->ForgetShape();
        }
        // A body whose actor goes with the scene forgets it (its destructor would release it again).
        if (actor->getType() == physx::kPxActorRigidDynamic && actor->userData != nullptr)
            static_cast<Rigidbody*>(actor->userData)->ForgetActor();
        actor->release();
    }
    s_Scene->release();
    s_Scene = nullptr;
}

// Called when the objects of a scene have been unloaded. The trigger records are cleared in any
// case, but the scene is replaced only when it holds no static or dynamic actor, because an actor
// that stayed would be lost with it.
void PhysicsManager::RecreateSceneIfEmpty()
{
    using namespace PhysicsManagerDetail;
    // An unload ends every trigger pair of the scene.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
    {
        manager->m_TriggerStayPairs.clear();
        manager->m_TriggerPairs.clear();
        manager->m_TriggerStayRemovals.clear();
        manager->m_TriggerRemovals.clear();
    }
    if (s_Physics == nullptr || s_Scene == nullptr)
        return;
    // A step still under way has to end before the actors are counted.
    s_Scene->fetchResults(true);
    if (s_Scene->getNbActors(physx::kPxActorRigidStatic | physx::kPxActorRigidDynamic) != 0)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    s_Scene->setSimulationEventCallback(nullptr);
    ReleaseScene();
    // Adaptive force is a flag in the scene's description, so the manager's setting is read again
    // for the new scene.
    CreateScene(manager != nullptr && manager->m_EnableAdaptiveForce);
    if (manager != nullptr && s_Scene != nullptr)
    {
        s_Scene->setSimulationEventCallback(&manager->m_Events);
        // Brings back the gravity, bounce threshold and default material, which CreateScene has
        // just set to its own values.
        manager->PostLoad(kPostLoadSceneCreated);
    }
}

// The manager object.

PhysicsQueryBuffers::PhysicsQueryBuffers() : rawRaycastHits(kMemPhysics), raycastHits(kMemPhysics)
{
    // The kit writes into existing elements, so the raw buffer gets its full size, while
    // raycastHits only has its memory set aside and starts empty.
    rawRaycastHits.resize(kBufferSize, physx::PxRaycastHit());
    raycastHits.reserve(kBufferSize);
}

PhysicsManager::PhysicsManager(MemoryLabel label)
    : GlobalGameManager(label), m_Gravity(PhysicsManagerDetail::kDefaultGravity),
      m_BounceThreshold(PhysicsManagerDetail::kDefaultBounceThreshold),
      m_SleepThreshold(PhysicsManagerDetail::kDefaultSleepThreshold),
      m_DefaultContactOffset(PhysicsManagerDetail::kDefaultContactOffset),
      m_SolverIterationCount(PhysicsManagerDetail::kDefaultSolverIterations), m_QueriesHitTriggers(true),
      m_EnableAdaptiveForce(false), m_LayerCollisionMatrix(kMemPhysics), m_Events(*this),
      m_ColliderClasses(kMemPhysics), m_PendingColliderErrors(kMemPhysics), m_TriggerQueue(kMemPhysics),
      m_TriggerStayRemovals(kMemPhysics), m_TriggerRemovals(kMemPhysics), m_ContactQueue(kMemPhysics),
      m_ContactPoints(kMemPhysics), m_BrokenJoints(kMemPhysics), m_TransformMessagesEnabled(1),
      m_RigidbodiesAvailable(0), m_AccumulatedSimulationTime(0.0), m_SmoothedClothFrameTime(-1.0F),
      m_ClothRenderers(kMemPhysics)
{
    ResetLayerCollisionMatrix();
    // Without physics the settings keep their defaults, the class list stays empty and bodies
    // count as unavailable, which makes InterpolatePoses return at once.
    if (GetPxPhysics() == nullptr)
        return;
    ApplyDefaultMaterial();
    if (physx::PxScene* scene = GetPxScene())
    {
        scene->setSimulationEventCallback(nullptr);
        scene->setSimulationEventCallback(&m_Events);
    }
    // This list decides whose transform messages SetTransformMessagesEnabled switches, so a class
    // left out of it would go on hearing the step's own writes.
    FindDerivedClasses(ClassID(Collider), m_ColliderClasses, false);
    // Bodies hear their transforms' moves too, except those of the step's write-back.
    m_RigidbodiesAvailable = FindClassTypeRecord(ClassID(Rigidbody)) != nullptr ? 1 : 0;
    if (m_RigidbodiesAvailable)
        m_ColliderClasses.push_back(ClassID(Rigidbody));
}

PhysicsManager::~PhysicsManager()
{
    // A manager destroyed without PrepareForDestroy leaves no dangling callback in the scene.
    if (physx::PxScene* scene = GetPxScene(); scene != nullptr && scene->getSimulationEventCallback() == &m_Events)
        scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::PrepareForDestroy()
{
    m_PendingColliderErrors.clear();
    // Cleared only if it is this manager's own, so that a callback set by another manager stays in
    // place.
    if (physx::PxScene* scene = GetPxScene(); scene != nullptr && scene->getSimulationEventCallback() == &m_Events)
        scene->setSimulationEventCallback(nullptr);
    Super::PrepareForDestroy();
}

// There is one 32-bit row per layer, and bit b of row a set means that layers a and b collide. All
// ones lets each layer meet every layer, itself included.
void PhysicsManager::ResetLayerCollisionMatrix()
{
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (UInt32& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFF;
}

// Changes only the manager's fields; gravity and bounce threshold reach the scene with the next
// PostLoad. Without physics only the trigger records are cleared.
void PhysicsManager::InitializeDefaults()
{
    m_TriggerStayPairs.clear();
    m_TriggerPairs.clear();
    m_TriggerStayRemovals.clear();
    m_TriggerRemovals.clear();
    if (GetPxPhysics() == nullptr)
        return;
    m_BounceThreshold = PhysicsManagerDetail::kDefaultBounceThreshold;
    m_Gravity = PhysicsManagerDetail::kDefaultGravity;
    ResetLayerCollisionMatrix();
    m_SolverIterationCount = PhysicsManagerDetail::kDefaultSolverIterations;
}

void PhysicsManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    physx::PxScene* scene = GetPxScene();
    if (GetPxPhysics() == nullptr || scene == nullptr)
        return;
    scene->setGravity(physx::PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    scene->setBounceThresholdVelocity(m_BounceThreshold);
    // While the table holds no manager this is skipped; the constructor has applied the material
    // by then.
    if (PeekManagerTable(kManagerTableSlot) != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    physx::PxMaterial* material = GetPhysicsMaterialA();
    if (material == nullptr)
        return;
    // A default material would be a physic material; that class does not exist in this engine, so
    // every reference gives the fixed values.
    material->setDynamicFriction(0.6F);
    material->setStaticFriction(0.6F);
    material->setRestitution(0.0F);
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (GetPxPhysics() == nullptr)
        return;
    // The negated test also refuses NaN, which fails every comparison, along with zero and
    // negative values.
    if (!(offset > 0.0F))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

UInt32 PhysicsManager::GetLayerCollisionRow(int a) const
{
    // Stored data may hold fewer than 32 rows: the missing ones collide with every layer.
    return a >= 0 && size_t(a) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[a] : 0xFFFFFFFF;
}

bool PhysicsManager::GetIgnoreLayerCollision(int a, int b) const
{
    // The range test also protects the shift below, since shifting a 32-bit value by 32 or more is
    // undefined.
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
    {
        ErrorString(FormatString("layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    // Ignored means that the bit is clear: with row 8 at 0xFFFFFBFF, bit 10 (0x400) is missing, so
    // the pair 8 and 10 is ignored.
    return (GetLayerCollisionRow(a) & (1U << b)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int a, int b, bool ignore)
{
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
    {
        ErrorString(FormatString("layer numbers must be between 0 and %d", kLayerCount - 1));
        return;
    }
    // Short stored data is first filled up with rows of ones, the value GetLayerCollisionRow gives
    // for a missing row, so growing the matrix changes no answer.
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
    {
        const size_t stored = m_LayerCollisionMatrix.size();
        m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
        for (size_t i = stored; i < size_t(kLayerCount); ++i)
            m_LayerCollisionMatrix[i] = 0xFFFFFFFF;
    }
    // Writes both rows so that the pair reads the same in either order. Ignoring 8 and 10 clears
    // bit 10 of row 8, then bit 8 of row 10. When a equals b, the same bit is written twice with
    // the same result.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int row = pass == 0 ? a : b, column = pass == 0 ? b : a;
        if (ignore)
            m_LayerCollisionMatrix[row] &= ~(1U << column);
        else
            m_LayerCollisionMatrix[row] |= 1U << column;
    }
}

bool PhysicsManager::IsPairIgnored(const physx::PxFilterData& a, const physx::PxFilterData& b)
{
    // Queries pass no collider: they stop at the first look-up.
    const Collider* colliderA = ColliderFromFilterWord(a.word1);
    if (colliderA == nullptr)
        return false;
    const Collider* colliderB = ColliderFromFilterWord(b.word1);
    return colliderB != nullptr && colliderA->IsIgnoring(colliderB);
}

void PhysicsManager::AddPendingColliderError(const char* message, Object* object)
{
    // Keeps the object's ID and not its pointer, because the object may be destroyed before the
    // next FixedSimulate logs the error. A null object is stored as ID 0.
    PendingColliderError error{CoreString(message), object != nullptr ? object->GetInstanceID() : 0};
    m_PendingColliderErrors.push_back(error);
}

#pragma once
// PhysicsManager: the project's 3D physics settings (manager-table slot 9) and the owner of the
// physics kit's objects for the whole process. Its class initialiser starts the kit (foundation,
// physics object, extensions, cooking, vehicle support, the main scene, the controller manager),
// publishes the raycast interface and fills the physics stages of the player loop; its class
// cleanup releases all of it. When the kit cannot start, "Couldn't load physics" is logged and
// every manager, collider and query operation then finds no physics object and does nothing.
//
// The settings: gravity, the default material, the bounce and sleep thresholds, the contact offset
// of new collider shapes, solver iterations, whether queries hit triggers, adaptive force and the
// 32 x 32 layer collision matrix (row i, bit j: layers i and j collide).
//
//   PhysicsManager& physics = GetPhysicsManager();
//   if (physics.Raycast(ray, 100.0F, hit, -5, kQueryTriggerUseGlobal)) ...
//
// Main thread only; the kit's tasks run as engine jobs between simulate and fetch in FixedSimulate.

#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"
#include "Runtime/Physics/SimulationEvents.h"
#include "Runtime/Physics/VehicleSupport.h"

#include <map>
#include <utility>

namespace physx
{
class PxClothScene;
class PxCooking;
class PxControllerManager;
}
class Collider;
struct MessageDescriptor;
struct RigidbodyInterpolation;
class SkinnedMeshRenderer;

// The default material reference, kept as its instance ID: no physic material class exists here.
struct PhysicMaterialReference
{
    SInt32 instanceID = 0;

    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(instanceID, transfer);
    }
};

// The preallocated buffers of the scene queries: 128 entries each, allocated with the manager.
// The all-hits query delivers its touches through rawRaycastHits and gathers them in raycastHits.
struct PhysicsQueryBuffers
{
    PhysicsQueryBuffers();
    PhysicsQueryBuffers(const PhysicsQueryBuffers&) = delete;
    PhysicsQueryBuffers& operator=(const PhysicsQueryBuffers&) = delete;

    enum
    {
        kBufferSize = 128
    };
    dynamic_array<physx::PxRaycastHit> rawRaycastHits;
    dynamic_array<RaycastHit> raycastHits;
};

class PhysicsManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(PhysicsManager)),
        kLayerCount = 32,
    };

    explicit PhysicsManager(MemoryLabel label);
    ~PhysicsManager() override;

    // Class callbacks: start-up and shutdown of the kit for the whole process.
    static void InitializePhysics();
    static void CleanupPhysics();
    // Replaces the main scene by a fresh one when a scene unload left it without actors.
    static void RecreateSceneIfEmpty();

    void PrepareForDestroy() override;
    // With a physics object: the scene takes the gravity and bounce threshold, and the kit's default
    // material the default material's values.
    void PostLoad(int mode) override;
    // Bounce threshold, gravity, layer matrix and solver iterations (the rest keeps its values).
    void InitializeDefaults() override;

    // The main scene: made at start-up, replaced only after an unload that left it empty.
    static void CreateScene(bool adaptiveForce);
    static void ReleaseScene();

    // Material A (the kit's first material) takes the default material's values: the resolved
    // physic material's, else frictions 0.6 and restitution 0.
    void ApplyDefaultMaterial();

    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Ignored without a physics object; a value of 0 or less is refused with an error.
    void SetDefaultContactOffset(float offset);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    const Vector3f& GetGravity() const { return m_Gravity; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    SInt32 GetDefaultMaterialInstanceID() const { return m_DefaultMaterial.instanceID; }

    // Collision filtering. True when layers a and b do not collide; an out-of-range layer logs
    // "layer numbers must be between 0 and 31" and counts as colliding. Rows missing from the
    // stored matrix collide with every layer.
    bool GetIgnoreLayerCollision(int a, int b) const;
    void IgnoreLayerCollision(int a, int b, bool ignore);
    // Row a of the matrix (every layer for rows the data left out).
    UInt32 GetLayerCollisionRow(int a) const;
    const dynamic_array<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Whether shape A's collider ignores shape B's (their filter data's word 1).
    static bool IsPairIgnored(const physx::PxFilterData& a, const physx::PxFilterData& b);

    // Scene queries. The closest hit into hit (untouched when nothing is hit).
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask, int triggerMode);
    // Every hit, in the scene's order; the array stays valid until the next all-hits query.
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask, int triggerMode);

    // The fixed step: the vehicles' work, one step of the main scene for the fixed time step, then
    // its results.
    void FixedSimulate();
    // The vehicles' work of a fixed step, before the scene simulates (VehicleSupport::Update).
    void UpdateVehicles(float dt);
    // The vehicle's shapes and wheels take new filter data at the next step.
    void MarkVehicleDirty(int vehicleIndex);
    // The collider's shape goes: no wheel touches it any longer.
    void ClearWheelContactsWithShape(const Collider* collider);
    // The first fixed step of a frame: the interpolated bodies' transforms take their actors' poses
    // again (undoing the interpolation of the last frame).
    void SyncRigidbodyPoses();
    // Once after the fixed steps of a frame (only while rigid bodies exist): the interpolated
    // bodies' transforms between the pose before the last step and the actor's by the fraction of
    // a step the frame clock is past the fixed clock, or extrapolated from the actor's pose by its
    // velocities. A body whose skip mark is set keeps the pose of the last step.
    void InterpolatePoses();
    // The bodies whose interpolation mode is not none, newest first.
    List<RigidbodyInterpolation>& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    // Sets or clears the "OnTransformChanged" support of every collider class (off while the step
    // writes poses back, so that colliders do not hear their own moves).
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled != 0; }
    double GetAccumulatedSimulationTime() const { return m_AccumulatedSimulationTime; }

    // The cloth scene, made on first use with the manager's gravity; null without the kit.
    physx::PxClothScene* GetClothScene();
    // The before-rendering stage: the smoothed frame time follows the frame's delta; with a cloth
    // scene the cloth-driven renderers are skinned (their buffers going to their cloths, through
    // ClothRendererServices.h), then a scene that holds no cloth goes, else it steps
    // (StepClothScene); FinishClothFrame ends the frame.
    void ClothBeforeRendering(float deltaTime);
    // The renderers the cloth pass skinned upload what their cloths wrote; the list empties.
    void FinishClothFrame();
    // Simulates the cloth scene for the time (when positive), then every cloth's simulation reads
    // its particles back into its skinned buffers.
    void StepClothScene(float deltaTime);
    // -1 before the first frame.
    float GetSmoothedClothFrameTime() const { return m_SmoothedClothFrameTime; }
    // Errors about colliders reported (with the object's scene path) at the next fixed step.
    void AddPendingColliderError(const char* message, Object* object);

    // The simulation-event callbacks of the main scene, called inside the fixed step's fetch: the
    // reports are copied into the manager's queues at once (the kit's buffers live for the call).
    // Trigger pairs with a removed shape take their colliders from the pair maps (and are dropped
    // when no live entry holds them); contact reports of a removed actor are ignored, and a pair
    // keeps at most 16 points. A broken joint queues its component's instance ID when the
    // component still exists.
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count);
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count);
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count);
    void onWake(physx::PxRigidActor**, physx::PxU32) {}
    void onSleep(physx::PxRigidActor**, physx::PxU32) {}

    // After the step's write-back, with immediate destruction disallowed: "OnTriggerExit" and
    // "OnTriggerEnter" in report order, "OnTriggerStay" for the pairs of the stay map, the
    // contact messages of each report (Enter, Exit, Stay; side 0 then side 1), then for each
    // broken joint still alive "OnJointBreak" (the length of its linear force) to its active game
    // object, after which the joint is destroyed at once unless a receiver destroyed it. Empties
    // the queues.
    void SendSimulationMessages();
    // Erases the pair-map entries marked removed (the fixed step's last work).
    void PurgeRemovedTriggerPairs();
    // The collider was disabled or deactivated: its touching trigger pairs end without an exit.
    void MarkTriggerPairsRemoved(const Collider* collider);
    // The collider's game object gained an "OnTriggerStay" receiver: its pairs get stay messages.
    void MoveTriggerPairsToStayMap(const Collider* collider);
    // Whether the pair of the two shapes is live in the stay map, in the plain map, or neither.
    enum TriggerPairPlace
    {
        kTriggerPairNone,
        kTriggerPairPlain,
        kTriggerPairStay,
    };
    TriggerPairPlace GetTriggerPairPlace(const physx::PxShape* trigger, const physx::PxShape* other) const;
    // Sends the trigger message by the four rules: to A's game object with B, to B's body's (or
    // B's) with A, to B's own when its body is elsewhere and B is a trigger, to A's body's when it
    // is elsewhere, with B.
    static void SendTriggerMessage(const MessageDescriptor& message, Collider& trigger, Collider& other);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // What the scene is given as its event callback: forwards to the manager.
    class EventForwarder : public physx::PxSimulationEventCallback
    {
    public:
        explicit EventForwarder(PhysicsManager& manager) : m_Manager(manager) {}
        void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override
        {
            m_Manager.onConstraintBreak(constraints, count);
        }
        void onWake(physx::PxRigidActor** actors, physx::PxU32 count) override { m_Manager.onWake(actors, count); }
        void onSleep(physx::PxRigidActor** actors, physx::PxU32 count) override { m_Manager.onSleep(actors, count); }
        void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                       physx::PxU32 count) override
        {
            m_Manager.onContact(header, pairs, count);
        }
        void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override { m_Manager.onTrigger(pairs, count); }

    private:
        PhysicsManager& m_Manager;
    };

    struct PendingColliderError
    {
        CoreString message;
        SInt32 instanceID;
    };

    struct TriggerEvent
    {
        UInt32 status;
        Collider* trigger;
        Collider* other;
    };
    typedef std::pair<const physx::PxShape*, const physx::PxShape*> TriggerPairKey;
    struct TriggerPair
    {
        UInt8 removed;
        Collider* trigger;
        Collider* other;
    };
    typedef std::map<TriggerPairKey, TriggerPair> TriggerPairMap;

    static void MarkRemoved(TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals, const TriggerPairKey& key);
    void SendTriggerEvents();
    void SendTriggerStay();
    void SendContacts();
    void SendBrokenJoints();

    void ResetLayerCollisionMatrix();

    Vector3f m_Gravity;
    PhysicMaterialReference m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int m_SolverIterationCount;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    dynamic_array<UInt32> m_LayerCollisionMatrix;

    EventForwarder m_Events;
    // Every class derived from Collider, whose transform messages the fixed step switches.
    dynamic_array<int> m_ColliderClasses;
    dynamic_array<PendingColliderError> m_PendingColliderErrors;
    dynamic_array<TriggerEvent> m_TriggerQueue;
    TriggerPairMap m_TriggerStayPairs;
    TriggerPairMap m_TriggerPairs;
    dynamic_array<TriggerPairKey> m_TriggerStayRemovals;
    dynamic_array<TriggerPairKey> m_TriggerRemovals;
    List<RigidbodyInterpolation> m_InterpolatedBodies;
    dynamic_array<ContactReport> m_ContactQueue;
    dynamic_array<ContactPointRecord> m_ContactPoints;
    dynamic_array<SInt32> m_BrokenJoints;
    PhysicsQueryBuffers m_QueryBuffers;
    UInt8 m_TransformMessagesEnabled;
    // Set when the rigid-body class is registered (it is not in this engine).
    UInt8 m_RigidbodiesAvailable;
    double m_AccumulatedSimulationTime;
    float m_SmoothedClothFrameTime;
    // The renderers the cloth pass skinned this frame.
    dynamic_array<SkinnedMeshRenderer*> m_ClothRenderers;
};

// The manager of slot 9; it must be loaded.
PhysicsManager& GetPhysicsManager();
// The same, or null before the managers are loaded.
PhysicsManager* GetPhysicsManagerIfExists();

// The process-wide kit objects, null while physics is not running.
physx::PxPhysics* GetPxPhysics();
physx::PxScene* GetPxScene();
physx::PxCooking* GetPxCooking();
// The cloth scene while one exists, else null.
physx::PxClothScene* GetPxClothScene();
physx::PxControllerManager* GetPxControllerManager();
// The two shared materials of the main scene: A (the kit's default material) and B (frictionless,
// restitution 1).
physx::PxMaterial* GetPhysicsMaterialA();
physx::PxMaterial* GetPhysicsMaterialB();

// The meta flags of the settings the manager writes.
template<typename TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", kNotEditableMetaFlag);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kNotEditableMetaFlag);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kNotEditableMetaFlag);
    float sleepThreshold = m_SleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    int solverIterations = m_SolverIterationCount;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    // Settings of version 1 kept the query switch under its older name.
    if (transfer.IsVersionAtMost(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    // The three settings that reach the kit are taken only while it runs.
    if constexpr (TransferFunction::IsReading())
    {
        if (GetPxPhysics() != nullptr)
        {
            m_SleepThreshold = sleepThreshold;
            SetDefaultContactOffset(contactOffset);
            m_SolverIterationCount = solverIterations < 1 ? 1 : (solverIterations > 100 ? 100 : solverIterations);
        }
    }
}

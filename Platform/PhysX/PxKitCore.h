#pragma once
// The kit's own half of actors and scenes: what stands behind them in the rigid-body library.
// Nothing outside the kit's sources includes this header; the public headers name these records
// only by their declarations (PxActorCore, PxSceneCore).
//
// An actor is one collision object of the library (a rigid body for a dynamic actor) whose shape
// is the actor's one shape, or a compound of its shapes when it has several, when a shape sits off
// the actor's origin or when the centre of mass does. The library's frame of a dynamic actor is
// its centre of mass: actor pose = body transform * inverse(centre-of-mass local pose).
//
// Shape changes are recorded and applied before the next query or step (PxSceneCore::Flush), so
// that building many shapes costs one rebuild per actor.

#include "Platform/PhysX/PxScene.h"

#include <btBulletDynamicsCommon.h>

#include <unordered_map>
#include <vector>

namespace physx
{
namespace internal
{
// Routes the library's memory through the foundation's allocator while there is one.
void InstallLibraryAllocator();

inline btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(const PxQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBt(const PxTransform& t)
{
    return btTransform(ToBt(t.q), ToBt(t.p));
}
inline PxVec3 FromBt(const btVector3& v)
{
    return PxVec3(float(v.x()), float(v.y()), float(v.z()));
}
inline PxQuat FromBt(const btQuaternion& q)
{
    return PxQuat(float(q.x()), float(q.y()), float(q.z()), float(q.w()));
}
inline PxTransform FromBt(const btTransform& t)
{
    return PxTransform(FromBt(t.getOrigin()), FromBt(t.getRotation()));
}

template<typename T>
using KitVector = std::vector<T, KitAllocator<T>>;
} // namespace internal

struct PxVehicleCore;

struct PxActorCore
{
    PxRigidActor* actor = nullptr;
    // A btRigidBody for dynamic actors.
    btCollisionObject* object = nullptr;
    // The object's shape when the actor has no shape of its own yet.
    btEmptyShape* empty = nullptr;
    // Shapes the core made: the compound (when used) and one per kit shape.
    btCompoundShape* compound = nullptr;
    internal::KitVector<btCollisionShape*> shapes;
    // Kit shape of each compound child (or of the one shape), in the library's child order.
    internal::KitVector<PxShape*> childShapes;
    // Shape set, flags or geometry changed: the object's shape is rebuilt at the next flush.
    bool shapesDirty = true;
    // The pose changed: the broadphase box is updated at the next flush.
    bool boundsDirty = true;
    // Queued in the scene's flush list.
    bool queued = false;
    // In the library's world.
    bool inWorld = false;
    // Dynamic actors: a kinematic target waits for the next step.
    bool hasTarget = false;
    PxTransform target;
    // Dynamic actors: the radius of the sphere that fits inside every solid shape, which a body with
    // continuous detection sweeps along its motion in a step (0 without a solid shape).
    float innerRadius = 0.0F;
    // Dynamic actors: the vehicle this actor is the chassis of; it lets go when the actor goes.
    PxVehicleCore* vehicle = nullptr;
};

struct PxSceneCore
{
    // Pairs of shapes that touch, by their two shapes (lower address first).
    struct PairKey
    {
        const PxShape* a;
        const PxShape* b;
        bool operator==(const PairKey& other) const { return a == other.a && b == other.b; }
    };
    struct PairKeyHash
    {
        std::size_t operator()(const PairKey& key) const
        {
            return std::hash<const void*>()(key.a) * 31U ^ std::hash<const void*>()(key.b);
        }
    };
    struct PairState
    {
        // In report order: for triggers, the trigger shape first.
        PxShape* shape0;
        PxShape* shape1;
        PxRigidActor* actor0;
        PxRigidActor* actor1;
        // The filter shader's pair flags; 0 for a suppressed pair.
        PxU16 flags;
        bool trigger;
        PxU32 seenStep;
    };
    // One contact report waiting for the fetch: its points are a range of the point pool.
    struct ContactReport
    {
        PxContactPairHeader header;
        PxContactPair pair;
        PxU32 firstPoint;
    };

    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    btOverlapFilterCallback* filter = nullptr;

    internal::KitVector<PxActorCore*> flushList;
    internal::KitVector<PxRigidDynamic*> dynamics;
    std::unordered_map<PairKey, PairState, PairKeyHash, std::equal_to<PairKey>,
                       internal::KitAllocator<std::pair<const PairKey, PairState>>>
        pairs;
    PxU32 stepIndex = 0;
    // Objects added to the world since the broadphase's trees were last rebuilt whole.
    PxU32 insertedSinceOptimize = 0;

    internal::KitVector<PxTriggerPair> triggerReports;
    internal::KitVector<ContactReport> contactReports;
    internal::KitVector<PxContactPairPoint> points;

    // The scene's joints, and those that broke in the step (reported at the fetch).
    internal::KitVector<PxJoint*> joints;
    internal::KitVector<PxConstraintInfo> breaks;

    // The ray query's traversal stack.
    mutable internal::KitVector<const btDbvtNode*> stack;

    // The batch queries made on the scene and not released yet.
    internal::KitVector<PxBatchQuery*> batchQueries;
};
namespace internal
{
// Joints (PxJoints.cpp): the scene's joints whose actors are in the library's world join it
// before a step; after it, each measures what it applied and breaks past its limits.
void AddJointsToWorld(PxSceneCore& scene);
void CheckJointBreaks(PxSceneCore& scene);
// The actor leaves the scene (null: the scene goes): its joints leave the simulation.
void DetachJoints(PxSceneCore& scene, const PxRigidActor* actor);
// The chassis actor of the vehicle goes: the vehicle stands without one from now on.
void DetachVehicle(PxVehicleCore& vehicle);
} // namespace internal
} // namespace physx

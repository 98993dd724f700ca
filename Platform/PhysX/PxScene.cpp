#include "Platform/PhysX/PxScene.h"

#include "Platform/PhysX/PxKitCore.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <thread>

namespace physx
{
// Tasks.

void PxTaskManager::submit(PxBaseTask& task)
{
    if (m_Dispatcher != nullptr)
    {
        m_Dispatcher->submitTask(task);
        return;
    }
    task.run();
    task.release();
}

void PxLightCpuTask::setContinuation(PxTaskManager& manager, PxBaseTask* continuation)
{
    m_TaskManager = &manager;
    m_Continuation = continuation;
    if (continuation != nullptr)
        continuation->addReference();
    m_References.store(1, std::memory_order_release);
}

void PxLightCpuTask::addReference()
{
    m_References.fetch_add(1, std::memory_order_acq_rel);
}

void PxLightCpuTask::removeReference()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1 && m_TaskManager != nullptr)
        m_TaskManager->submit(*this);
}

void PxLightCpuTask::release()
{
    // The task may be prepared again as soon as its continuation runs: nothing of it is read after.
    PxBaseTask* continuation = m_Continuation;
    m_Continuation = nullptr;
    if (continuation != nullptr)
        continuation->removeReference();
}

// The scene's step as a task.
struct PxScene::StepTask : PxLightCpuTask
{
    explicit StepTask(PxScene& scene) : m_Scene(scene) {}
    void run() override { m_Scene.RunStep(); }
    // The step is done only once the completion task has been let go: a caller that waits for the
    // step alone may then free the scene, this task and the completion task.
    void release() override
    {
        PxScene& scene = m_Scene;
        PxLightCpuTask::release();
        scene.m_StepDone.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "PxScene.step"; }

    PxScene& m_Scene;
};

namespace scene_detail
{
constexpr float kMaxFloat = 3.4028235e38F;

inline PxVec3 FromBtVolumeMin(const btDbvtNode* node)
{
    const btVector3& v = node->volume.Mins();
    return PxVec3(v.x(), v.y(), v.z());
}

inline PxVec3 FromBtVolumeMax(const btDbvtNode* node)
{
    const btVector3& v = node->volume.Maxs();
    return PxVec3(v.x(), v.y(), v.z());
}

// Where the ray enters the box of min and max, within [0, limit]; false when it does not.
// Directions along an axis give infinite inverse components, and an origin on a slab's plane gives
// NaN, which min and max of the standard library pass over.
inline bool RayHitsBox(const PxVec3& origin, const PxVec3& inverse, const PxVec3& min, const PxVec3& max, float limit,
                       float& enter)
{
    const float x1 = (min.x - origin.x) * inverse.x, x2 = (max.x - origin.x) * inverse.x;
    const float y1 = (min.y - origin.y) * inverse.y, y2 = (max.y - origin.y) * inverse.y;
    const float z1 = (min.z - origin.z) * inverse.z, z2 = (max.z - origin.z) * inverse.z;
    float near = std::fmax(std::fmax(std::fmin(x1, x2), std::fmin(y1, y2)), std::fmin(z1, z2));
    float far = std::fmin(std::fmin(std::fmax(x1, x2), std::fmax(y1, y2)), std::fmax(z1, z2));
    near = std::fmax(near, 0.0F);
    far = std::fmin(far, limit);
    enter = near;
    return near <= far;
}

// The ray (in the box's own frame) against the box of the half extents: the entry distance and
// the axis and side it enters through. A ray that starts inside meets it at 0 with axis -1.
inline bool RayHitsLocalBox(const PxVec3& origin, const PxVec3& direction, const PxVec3& half, float limit,
                            float& distance, int& axis, float& side)
{
    float enter = -kMaxFloat, exit = kMaxFloat;
    axis = -1;
    side = 0.0F;
    for (int i = 0; i < 3; ++i)
    {
        const float o = origin[i], d = direction[i], h = half[i];
        if (std::fabs(d) < 1e-12F)
        {
            if (o < -h || o > h)
                return false;
            continue;
        }
        const float inverse = 1.0F / d;
        float t1 = (-h - o) * inverse, t2 = (h - o) * inverse;
        float s = -1.0F;
        if (t1 > t2)
        {
            std::swap(t1, t2);
            s = 1.0F;
        }
        if (t1 > enter)
        {
            enter = t1;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t2);
        if (enter > exit)
            return false;
    }
    if (exit < 0.0F)
        return false;
    if (enter < 0.0F)
    {
        distance = 0.0F;
        axis = -1;
        return true;
    }
    if (enter > limit)
        return false;
    distance = enter;
    return true;
}
} // namespace scene_detail

// The scene.

namespace scene_detail
{
// Shapes that take part in the simulation (solid or trigger).
inline bool Simulates(const PxShape& shape)
{
    return (shape.getFlags() & (kPxShapeSimulation | kPxShapeTrigger)) != 0;
}

inline PxU32 FilterAttributes(const PxShape& shape)
{
    return (shape.getFlags() & kPxShapeTrigger) ? PxU32(kPxFilterObjectTrigger) : 0U;
}

inline PxRigidActor* ActorOf(const btCollisionObject* object)
{
    return static_cast<PxRigidActor*>(object->getUserPointer());
}

// The kit shape a contact point of the library belongs to: the compound child's, or the one shape.
inline PxShape* ShapeOf(const PxActorCore& core, int childIndex)
{
    if (core.childShapes.empty())
        return nullptr;
    if (core.compound == nullptr || childIndex < 0 || std::size_t(childIndex) >= core.childShapes.size())
        return core.childShapes[0];
    return core.childShapes[std::size_t(childIndex)];
}

// Whether the filter shader keeps some pair of the two actors' simulating shapes (two triggers
// never pair; with triggersOnly, only pairs with a trigger count).
bool ShaderKeepsActors(PxSimulationFilterShader shader, const PxRigidActor& a, const PxRigidActor& b, bool triggersOnly)
{
    const auto keeps = [&](const PxShape& shapeA, const PxShape& shapeB) {
        const bool triggerA = (shapeA.getFlags() & kPxShapeTrigger) != 0;
        const bool triggerB = (shapeB.getFlags() & kPxShapeTrigger) != 0;
        if (!Simulates(shapeA) || !Simulates(shapeB) || (triggerA && triggerB) ||
            (triggersOnly && !triggerA && !triggerB))
            return false;
        PxU16 pairFlags = 0;
        return (shader(FilterAttributes(shapeA), shapeA.getSimulationFilterData(), FilterAttributes(shapeB),
                       shapeB.getSimulationFilterData(), pairFlags, nullptr, 0) &
                (kPxFilterKill | kPxFilterSuppress)) == 0;
    };
    // Most actors carry one shape.
    if (a.getNbShapes() == 1 && b.getNbShapes() == 1)
    {
        PxShape* shapeA = nullptr;
        PxShape* shapeB = nullptr;
        a.getShapes(&shapeA, 1);
        b.getShapes(&shapeB, 1);
        return keeps(*shapeA, *shapeB);
    }
    PxShape* shapesA[16];
    PxShape* shapesB[16];
    for (PxU32 startA = 0; startA < a.getNbShapes(); startA += 16)
    {
        const PxU32 countA = a.getShapes(shapesA, 16, startA);
        for (PxU32 i = 0; i < countA; ++i)
        {
            for (PxU32 startB = 0; startB < b.getNbShapes(); startB += 16)
            {
                const PxU32 countB = b.getShapes(shapesB, 16, startB);
                for (PxU32 j = 0; j < countB; ++j)
                {
                    if (keeps(*shapesA[i], *shapesB[j]))
                        return true;
                }
            }
        }
    }
    return false;
}

// Actors the simulation moves by forces and contacts (dynamic and not kinematic).
inline bool IsSimulated(const PxRigidActor& actor)
{
    return actor.getType() == kPxActorRigidDynamic &&
           !(static_cast<const PxRigidDynamic&>(actor).getRigidBodyFlags() & kPxRigidBodyKinematic);
}

// The broadphase's pair filter: the library's groups (static actors never pair with each other),
// then the host's filter shader. Kinematic actors meet static and kinematic ones only where a
// trigger is involved: nothing moves either of them, but a trigger zone hears them come and go.
class OverlapFilter : public btOverlapFilterCallback
{
public:
    explicit OverlapFilter(PxSimulationFilterShader shader) : m_Shader(shader) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
            return false;
        const PxRigidActor* a = ActorOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
        const PxRigidActor* b = ActorOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        return a != nullptr && b != nullptr && a != b &&
               ShaderKeepsActors(m_Shader, *a, *b, !IsSimulated(*a) && !IsSimulated(*b));
    }

private:
    PxSimulationFilterShader m_Shader;
};

// Whether some pair of the two actors' solid shapes asks the filter shader for continuous contacts.
bool ShaderAsksContinuous(PxSimulationFilterShader shader, const PxRigidActor& a, const PxRigidActor& b)
{
    PxShape* shapesA[16];
    PxShape* shapesB[16];
    for (PxU32 startA = 0; startA < a.getNbShapes(); startA += 16)
    {
        const PxU32 countA = a.getShapes(shapesA, 16, startA);
        for (PxU32 i = 0; i < countA; ++i)
        {
            const PxShape& shapeA = *shapesA[i];
            if ((shapeA.getFlags() & (kPxShapeSimulation | kPxShapeTrigger)) != kPxShapeSimulation)
                continue;
            for (PxU32 startB = 0; startB < b.getNbShapes(); startB += 16)
            {
                const PxU32 countB = b.getShapes(shapesB, 16, startB);
                for (PxU32 j = 0; j < countB; ++j)
                {
                    const PxShape& shapeB = *shapesB[j];
                    if ((shapeB.getFlags() & (kPxShapeSimulation | kPxShapeTrigger)) != kPxShapeSimulation)
                        continue;
                    PxU16 pairFlags = 0;
                    const PxU16 result = shader(0, shapeA.getSimulationFilterData(), 0,
                                                shapeB.getSimulationFilterData(), pairFlags, nullptr, 0);
                    if (!(result & (kPxFilterKill | kPxFilterSuppress)) && (pairFlags & kPxPairDetectContinuousContact))
                        return true;
                }
            }
        }
    }
    return false;
}

// The library's dispatcher, which also answers the library's sweeps of fast bodies: outside the
// narrow phase it is asked only by them, and a sweep stops only at the actors whose pair with the
// swept body asks the filter shader for continuous contacts.
class ContinuousFilteringDispatcher : public btCollisionDispatcher
{
public:
    ContinuousFilteringDispatcher(btCollisionConfiguration* configuration, PxSimulationFilterShader shader)
        : btCollisionDispatcher(configuration), m_Shader(shader)
    {
    }
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override
    {
        m_NarrowPhase = true;
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        m_NarrowPhase = false;
    }
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsCollision(body0, body1))
            return false;
        if (m_NarrowPhase)
            return true;
        const PxRigidActor* a = ActorOf(body0);
        const PxRigidActor* b = ActorOf(body1);
        return a != nullptr && b != nullptr && ShaderAsksContinuous(m_Shader, *a, *b);
    }

private:
    PxSimulationFilterShader m_Shader;
    bool m_NarrowPhase = false;
};

// The radius of a sphere about the shape's centre that stays inside it.
float InnerRadius(const PxGeometry& geometry, const btCollisionShape& shape)
{
    switch (geometry.type)
    {
        case PxGeometryType::kBox:
            return std::min(geometry.halfExtents.x, std::min(geometry.halfExtents.y, geometry.halfExtents.z));
        case PxGeometryType::kSphere:
        case PxGeometryType::kCapsule: return geometry.radius;
        default:
        {
            btVector3 min, max;
            btTransform identity;
            identity.setIdentity();
            shape.getAabb(identity, min, max);
            const btVector3 half = (max - min) * 0.5F;
            return 0.5F * float(std::min(half.x(), std::min(half.y(), half.z())));
        }
    }
}

// A height field as the library's terrain shape. The terrain centres itself on its box, so it sits
// in a compound that puts the grid's first sample back at the shape's origin.
class HeightFieldShape : public btCompoundShape
{
public:
    explicit HeightFieldShape(const PxGeometry& geometry)
        : btCompoundShape(false, 1),
          m_Terrain(int(geometry.heightField->getNbRows()), int(geometry.heightField->getNbColumns()),
                    geometry.heightField->getCore()->libraryHeights.data(), geometry.heightField->getMinHeight(),
                    geometry.heightField->getMaxHeight(), 1, false)
    {
        const PxHeightField& field = *geometry.heightField;
        m_Terrain.setLocalScaling(btVector3(geometry.rowScale, geometry.heightScale, geometry.columnScale));
        btTransform offset;
        offset.setIdentity();
        offset.setOrigin(btVector3(0.5F * float(field.getNbRows() - 1) * geometry.rowScale,
                                   0.5F * (field.getMinHeight() + field.getMaxHeight()) * geometry.heightScale,
                                   0.5F * float(field.getNbColumns() - 1) * geometry.columnScale));
        addChildShape(offset, &m_Terrain);
    }

private:
    btHeightfieldTerrainShape m_Terrain;
};

btCollisionShape* MakeShape(const PxGeometry& geometry)
{
    switch (geometry.type)
    {
        case PxGeometryType::kBox:
        {
            // The library keeps its margin inside the box: a thin box takes a thinner margin.
            btBoxShape* box = new btBoxShape(internal::ToBt(geometry.halfExtents));
            const PxVec3& half = geometry.halfExtents;
            const float thinnest = std::min(half.x, std::min(half.y, half.z));
            if (thinnest < float(box->getMargin()))
                box->setMargin(thinnest);
            return box;
        }
        case PxGeometryType::kSphere: return new btSphereShape(geometry.radius);
        case PxGeometryType::kCapsule: return new btCapsuleShapeX(geometry.radius, 2.0F * geometry.halfHeight);
        case PxGeometryType::kTriangleMesh:
            // The mesh's tree, shared by every shape of it.
            return new btScaledBvhTriangleMeshShape(geometry.triangleMesh->getCore()->tree, btVector3(1, 1, 1));
        case PxGeometryType::kConvexMesh:
        {
            btConvexHullShape* hull = new btConvexHullShape(&geometry.convexMesh->getVertices()[0].x,
                                                            int(geometry.convexMesh->getNbVertices()), sizeof(PxVec3));
            hull->optimizeConvexHull();
            return hull;
        }
        case PxGeometryType::kHeightField: return new HeightFieldShape(geometry);
        default: return nullptr;
    }
}

// The solver's passes of a scene with no dynamic actor to ask for more: the kit's default of a body.
constexpr PxU32 kDefaultSolverIterations = 4;

// Static friction holds a contact until its surfaces slip faster than the break-away speed; a
// sliding contact holds again once they slip slower than the sticking speed. The gap keeps the
// solver's small residual slips from letting a held contact go.
constexpr float kBreakAwaySpeed = 0.1F;
constexpr float kStickingSpeed = 0.02F;
// A contact point's own word (kept by the library while the point lives) marks it sliding.
void* const kSlidingMark = reinterpret_cast<void*>(std::uintptr_t(1));

btVector3 PointVelocity(const btCollisionObject& object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(&object);
    if (body == nullptr)
        return btVector3(0.0F, 0.0F, 0.0F);
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

// The library calls this for every contact point it makes or refreshes (the kit's objects all ask
// for it): the point takes the combined values of the two shapes' materials.
bool ApplyShapeMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int index0,
                         const btCollisionObjectWrapper* wrapper1, int, int index1)
{
    const btCollisionObject& object0 = *wrapper0->getCollisionObject();
    const btCollisionObject& object1 = *wrapper1->getCollisionObject();
    const PxRigidActor* actor0 = ActorOf(&object0);
    const PxRigidActor* actor1 = ActorOf(&object1);
    if (actor0 == nullptr || actor1 == nullptr)
        return false;
    const PxShape* shape0 = ShapeOf(*actor0->getCore(), index0);
    const PxShape* shape1 = ShapeOf(*actor1->getCore(), index1);
    if (shape0 == nullptr || shape1 == nullptr || shape0->getMaterial() == nullptr || shape1->getMaterial() == nullptr)
        return false;
    const PxCombinedMaterial combined = PxCombineMaterials(*shape0->getMaterial(), *shape1->getMaterial());
    const btVector3 relative =
        PointVelocity(object0, point.getPositionWorldOnA()) - PointVelocity(object1, point.getPositionWorldOnB());
    const btVector3 slip = relative - point.m_normalWorldOnB * relative.dot(point.m_normalWorldOnB);
    const float limit = point.m_userPersistentData == kSlidingMark ? kStickingSpeed : kBreakAwaySpeed;
    const bool sliding = slip.length2() >= limit * limit;
    point.m_userPersistentData = sliding ? kSlidingMark : nullptr;
    point.m_combinedFriction = sliding ? combined.dynamicFriction : combined.staticFriction;
    point.m_combinedRestitution = combined.restitution;
    return true;
}

// Points farther apart than this do not touch (the library keeps points a little beyond contact).
constexpr float kTouchDistance = 0.01F;
} // namespace scene_detail

PxScene::PxScene(const PxSceneDesc& description)
    : m_Gravity(description.gravity), m_BounceThreshold(description.bounceThresholdVelocity),
      m_Flags(description.flags), m_FilterShader(description.filterShader),
      m_EventCallback(description.simulationEventCallback), m_TaskManager(description.cpuDispatcher),
      m_StepTask(internal::New<StepTask>(*this)), m_Core(internal::New<PxSceneCore>())
{
    PxSceneCore& core = *m_Core;
    core.configuration = new btDefaultCollisionConfiguration();
    core.dispatcher = new scene_detail::ContinuousFilteringDispatcher(core.configuration, m_FilterShader);
    core.broadphase = new btDbvtBroadphase();
    core.solver = new btSequentialImpulseConstraintSolver();
    core.world = new btDiscreteDynamicsWorld(core.dispatcher, core.broadphase, core.solver, core.configuration);
    core.filter = new scene_detail::OverlapFilter(m_FilterShader);
    core.world->getPairCache()->setOverlapFilterCallback(core.filter);
    // Static actors' boxes change only when they are moved, and then at once.
    core.world->setForceUpdateAllAabbs(false);
    core.world->setGravity(internal::ToBt(m_Gravity));
    // Stacks stand: the solver visits contacts in a shuffled order (a fixed order lets a stack of
    // ten boxes creep sideways by centimetres in ten seconds). Each step makes as many passes as
    // the awake body that asks for the most (PxRigidDynamic::setSolverIterationCounts).
    core.world->getSolverInfo().m_numIterations = int(scene_detail::kDefaultSolverIterations);
    core.world->getSolverInfo().m_solverMode |= SOLVER_RANDMIZE_ORDER | SOLVER_USE_2_FRICTION_DIRECTIONS;
    // Contacts take their materials' values; the library has one hook for that, shared by every
    // world of the process, and the kit's is the only one.
    gContactAddedCallback = &scene_detail::ApplyShapeMaterials;
}

PxScene::~PxScene()
{
    PxSceneCore& core = *m_Core;
    while (!core.batchQueries.empty())
        core.batchQueries.back()->release();
    internal::DetachJoints(core, nullptr);
    for (PxRigidActor* actor : m_Actors)
    {
        if (actor->m_Core->inWorld)
            core.world->removeCollisionObject(actor->m_Core->object);
        actor->m_Core->inWorld = false;
        actor->m_Core->queued = false;
        actor->m_Scene = nullptr;
    }
    delete core.world;
    delete core.filter;
    delete core.solver;
    delete core.broadphase;
    delete core.dispatcher;
    delete core.configuration;
    internal::Delete(m_StepTask);
    internal::Delete(m_Core);
}

void PxScene::release()
{
    if (m_Simulating)
        fetchResults(true);
    internal::Delete(this);
}

void PxScene::setGravity(const PxVec3& gravity)
{
    m_Gravity = gravity;
    m_Core->world->setGravity(internal::ToBt(gravity));
    for (PxRigidDynamic* body : m_Core->dynamics)
        body->ApplyMassAndFlags();
}

void PxScene::QueueActorUpdate(PxActorCore& core)
{
    if (core.queued)
        return;
    core.queued = true;
    m_Core->flushList.push_back(&core);
}

void PxScene::RebuildActor(PxActorCore& core) const
{
    using namespace scene_detail;
    PxSceneCore& scene = *m_Core;
    PxRigidActor& actor = *core.actor;
    btCollisionObject* object = core.object;
    if (core.inWorld)
    {
        scene.world->removeCollisionObject(object);
        core.inWorld = false;
    }
    object->setCollisionShape(core.empty);
    for (btCollisionShape* shape : core.shapes)
        delete shape;
    core.shapes.clear();
    delete core.compound;
    core.compound = nullptr;
    core.childShapes.clear();

    const bool dynamic = actor.getType() == kPxActorRigidDynamic;
    const PxTransform cmass = dynamic ? static_cast<PxRigidDynamic&>(actor).getCMassLocalPose() : PxTransform();
    const PxQuat inverse = cmass.q.getConjugate();
    const PxTransform toBody(inverse.rotate(-cmass.p), inverse);
    bool anySolid = false, anyLocal = false;
    float innerRadius = 0.0F;
    for (PxShape* shape : actor.m_Shapes)
    {
        if (!(shape->getFlags() & (kPxShapeSimulation | kPxShapeTrigger | kPxShapeSceneQuery)))
            continue;
        btCollisionShape* made = MakeShape(shape->getGeometry());
        if (made == nullptr)
            continue;
        core.shapes.push_back(made);
        core.childShapes.push_back(shape);
        const bool solid = (shape->getFlags() & kPxShapeSimulation) && !(shape->getFlags() & kPxShapeTrigger);
        if (solid)
        {
            const float inner = InnerRadius(shape->getGeometry(), *made);
            innerRadius = anySolid ? std::min(innerRadius, inner) : inner;
        }
        anySolid |= solid;
        const PxTransform local = toBody * shape->getLocalPose();
        anyLocal |= !local.q.isIdentity() || local.p.x != 0.0F || local.p.y != 0.0F || local.p.z != 0.0F;
    }
    if (core.shapes.size() == 1 && !anyLocal)
        object->setCollisionShape(core.shapes[0]);
    else if (!core.shapes.empty())
    {
        core.compound = new btCompoundShape(false, int(core.shapes.size()));
        for (std::size_t i = 0; i < core.shapes.size(); ++i)
            core.compound->addChildShape(internal::ToBt(toBody * core.childShapes[i]->getLocalPose()), core.shapes[i]);
        object->setCollisionShape(core.compound);
    }
    int flags = object->getCollisionFlags() & ~int(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (!anySolid)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    core.shapesDirty = false;
    core.boundsDirty = false;
    core.innerRadius = innerRadius;
    if (dynamic)
    {
        PxRigidDynamic& body = static_cast<PxRigidDynamic&>(actor);
        body.ApplyMassAndFlags();
        // Kinematic bodies get a group of their own (the library would file them with the static
        // ones, which never meet): the pair filter decides what they meet.
        if (body.getRigidBodyFlags() & kPxRigidBodyKinematic)
            scene.world->addRigidBody(static_cast<btRigidBody*>(object), btBroadphaseProxy::KinematicFilter,
                                      btBroadphaseProxy::AllFilter);
        else
            scene.world->addRigidBody(static_cast<btRigidBody*>(object), btBroadphaseProxy::DefaultFilter,
                                      btBroadphaseProxy::AllFilter);
    }
    else
    {
        scene.world->addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                                        btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Asleep, as the library keeps its own static bodies: a step leaves its box alone (a move
        // updates it at once) and meets it only with awake bodies.
        object->setActivationState(ISLAND_SLEEPING);
    }
    core.inWorld = true;
    ++scene.insertedSinceOptimize;
}

void PxScene::Flush() const
{
    PxSceneCore& scene = *m_Core;
    for (PxActorCore* core : scene.flushList)
    {
        core->queued = false;
        if (core->actor->m_Scene != this)
            continue;
        if (core->shapesDirty || !core->inWorld)
            RebuildActor(*core);
        else if (core->boundsDirty)
        {
            scene.world->updateSingleAabb(core->object);
            core->boundsDirty = false;
        }
    }
    scene.flushList.clear();
    // Actors added one by one leave the broadphase's trees deep: after many additions (a scene
    // loaded, a map's tiles made) they are rebuilt once; single moves and additions update them in
    // place.
    const PxU32 total = PxU32(scene.world->getNumCollisionObjects());
    if (scene.insertedSinceOptimize > 64 && scene.insertedSinceOptimize * 4 > total)
    {
        scene.broadphase->optimize();
        scene.insertedSinceOptimize = 0;
    }
}

void PxScene::addActor(PxRigidActor& actor)
{
    if (actor.m_Scene != nullptr || m_Simulating)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxScene::addActor: the actor is in a scene already, or the scene is simulating.");
        return;
    }
    actor.m_Scene = this;
    actor.m_SceneIndex = PxU32(m_Actors.size());
    m_Actors.push_back(&actor);
    if (actor.getType() == kPxActorRigidDynamic)
        m_Core->dynamics.push_back(static_cast<PxRigidDynamic*>(&actor));
    actor.m_Core->shapesDirty = true;
    QueueActorUpdate(*actor.m_Core);
}

void PxScene::removeActor(PxRigidActor& actor, bool wakeOnLostTouch)
{
    if (actor.m_Scene != this || m_Simulating)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxScene::removeActor: the actor is not in this scene, or the scene is simulating.");
        return;
    }
    PxSceneCore& scene = *m_Core;
    internal::DetachJoints(scene, &actor);
    for (PxShape* shape : actor.m_Shapes)
        ShapeRemoved(*shape, true);
    PxActorCore& core = *actor.m_Core;
    if (core.inWorld)
    {
        // What rested on the actor falls when it goes.
        if (wakeOnLostTouch)
        {
            for (int i = 0; i < scene.dispatcher->getNumManifolds(); ++i)
            {
                btPersistentManifold* manifold = scene.dispatcher->getManifoldByIndexInternal(i);
                const btCollisionObject* other = manifold->getBody0() == core.object   ? manifold->getBody1()
                                                 : manifold->getBody1() == core.object ? manifold->getBody0()
                                                                                       : nullptr;
                if (other != nullptr)
                    const_cast<btCollisionObject*>(other)->activate(true);
            }
        }
        scene.world->removeCollisionObject(core.object);
        core.inWorld = false;
    }
    if (core.queued)
    {
        scene.flushList.erase(std::remove(scene.flushList.begin(), scene.flushList.end(), &core),
                              scene.flushList.end());
        core.queued = false;
    }
    if (actor.getType() == kPxActorRigidDynamic)
        scene.dynamics.erase(std::remove(scene.dynamics.begin(), scene.dynamics.end(), &actor), scene.dynamics.end());
    const PxU32 index = actor.m_SceneIndex;
    m_Actors[index] = m_Actors.back();
    m_Actors[index]->m_SceneIndex = index;
    m_Actors.pop_back();
    actor.m_Scene = nullptr;
}

void PxScene::ShapeRemoved(const PxShape& shape, bool actorRemoved)
{
    PxSceneCore& scene = *m_Core;
    for (auto it = scene.pairs.begin(); it != scene.pairs.end();)
    {
        PxSceneCore::PairState& state = it->second;
        if (state.shape0 != &shape && state.shape1 != &shape)
        {
            ++it;
            continue;
        }
        const bool first = state.shape0 == &shape;
        if (state.trigger)
        {
            if (state.flags & kPxPairNotifyTouchLost)
            {
                PxTriggerPair report;
                report.triggerShape = state.shape0;
                report.triggerActor = state.actor0;
                report.otherShape = state.shape1;
                report.otherActor = state.actor1;
                report.status = kPxPairNotifyTouchLost;
                report.flags = first ? 0x1U : 0x2U;
                scene.triggerReports.push_back(report);
            }
        }
        else if (state.flags & kPxPairNotifyTouchLost)
        {
            PxSceneCore::ContactReport report;
            report.header.actors[0] = state.actor0;
            report.header.actors[1] = state.actor1;
            report.header.flags = actorRemoved ? PxU16(first ? 0x1 : 0x2) : PxU16(0);
            report.pair.shapes[0] = state.shape0;
            report.pair.shapes[1] = state.shape1;
            report.pair.events = kPxPairNotifyTouchLost;
            report.pair.flags = first ? 0x1U : 0x2U;
            report.firstPoint = PxU32(scene.points.size());
            scene.contactReports.push_back(report);
        }
        it = scene.pairs.erase(it);
    }
}

PxU32 PxScene::getNbActors(PxU32 types) const
{
    PxU32 count = 0;
    for (const PxRigidActor* actor : m_Actors)
        count += (actor->getType() & types) != 0 ? 1 : 0;
    return count;
}

PxU32 PxScene::getActors(PxU32 types, PxRigidActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 seen = 0, written = 0;
    for (PxRigidActor* actor : m_Actors)
    {
        if (!(actor->getType() & types))
            continue;
        if (seen++ >= startIndex && written < bufferSize)
            buffer[written++] = actor;
    }
    return written;
}

bool PxScene::simulate(float elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (m_Simulating)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxScene::simulate: the previous step's results were not fetched.");
        return false;
    }
    if (!(elapsedTime > 0.0F) || !std::isfinite(elapsedTime))
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxScene::simulate: the elapsed time must be positive.");
        return false;
    }
    Flush();
    internal::AddJointsToWorld(*m_Core);
    // Kinematic actors move to their targets during the step: the library takes their velocities
    // from the distance between the pose before the step and the one set here.
    PxU32 iterations = 0;
    for (PxRigidDynamic* body : m_Core->dynamics)
    {
        PxActorCore& core = *body->m_Core;
        if (!body->isSleeping())
        {
            PxU32 position, velocity;
            body->getSolverIterationCounts(position, velocity);
            iterations = std::max(iterations, position);
        }
        if (!core.hasTarget)
            continue;
        core.hasTarget = false;
        core.object->setWorldTransform(internal::ToBt(core.target * body->getCMassLocalPose()));
    }
    m_Core->world->getSolverInfo().m_numIterations =
        int(std::min<PxU32>(iterations > 0 ? iterations : scene_detail::kDefaultSolverIterations, 255));
    // Contacts that close slower than the bounce threshold do not bounce.
    m_Core->world->getSolverInfo().m_restitutionVelocityThreshold = m_BounceThreshold;
    m_Simulating = true;
    m_StepTime = elapsedTime;
    m_StepDone.store(false, std::memory_order_release);
    m_StepTask->setContinuation(m_TaskManager, completionTask);
    m_StepTask->removeReference();
    return true;
}

PxU32 PxScene::getSolverIterationCount() const
{
    return PxU32(m_Core->world->getSolverInfo().m_numIterations);
}

bool PxScene::isAtRest() const
{
    return std::all_of(m_Core->dynamics.begin(), m_Core->dynamics.end(),
                       [](const PxRigidDynamic* body) { return body->isSleeping(); });
}

void PxScene::RunStep()
{
    // The library's step of a scene at rest still visits every collider: it is left out. The
    // reports below still come from the contacts the bodies fell asleep with.
    if (!isAtRest())
        m_Core->world->stepSimulation(m_StepTime, 0, m_StepTime);
    internal::CheckJointBreaks(*m_Core);
    BuildReports();
    m_StepCount.fetch_add(1, std::memory_order_acq_rel);
}

void PxScene::BuildReports()
{
    using namespace scene_detail;
    PxSceneCore& scene = *m_Core;
    const PxU32 step = ++scene.stepIndex;
    for (int i = 0; i < scene.dispatcher->getNumManifolds(); ++i)
    {
        btPersistentManifold* manifold = scene.dispatcher->getManifoldByIndexInternal(i);
        const int count = manifold->getNumContacts();
        if (count == 0)
            continue;
        PxRigidActor* actorA = ActorOf(manifold->getBody0());
        PxRigidActor* actorB = ActorOf(manifold->getBody1());
        if (actorA == nullptr || actorB == nullptr)
            continue;
        // The manifold's points all belong to one pair of shapes.
        const btManifoldPoint& first = manifold->getContactPoint(0);
        PxShape* shapeA = ShapeOf(*actorA->m_Core, first.m_index0);
        PxShape* shapeB = ShapeOf(*actorB->m_Core, first.m_index1);
        if (shapeA == nullptr || shapeB == nullptr || !Simulates(*shapeA) || !Simulates(*shapeB))
            continue;
        const bool trigger = (shapeA->getFlags() & kPxShapeTrigger) || (shapeB->getFlags() & kPxShapeTrigger);
        if (((shapeA->getFlags() & kPxShapeTrigger) && (shapeB->getFlags() & kPxShapeTrigger)) ||
            (!trigger && !IsSimulated(*actorA) && !IsSimulated(*actorB)))
            continue;
        const float touch = trigger ? 0.0F : kTouchDistance;
        int touching = 0;
        for (int j = 0; j < count; ++j)
            touching += manifold->getContactPoint(j).getDistance() <= touch ? 1 : 0;
        if (touching == 0)
            continue;

        const PxSceneCore::PairKey key{std::min<const PxShape*>(shapeA, shapeB),
                                       std::max<const PxShape*>(shapeA, shapeB)};
        auto found = scene.pairs.find(key);
        PxU16 events;
        if (found == scene.pairs.end())
        {
            PxSceneCore::PairState state;
            // A trigger pair names the trigger first.
            const bool swap = trigger && !(shapeA->getFlags() & kPxShapeTrigger);
            state.shape0 = swap ? shapeB : shapeA;
            state.shape1 = swap ? shapeA : shapeB;
            state.actor0 = swap ? actorB : actorA;
            state.actor1 = swap ? actorA : actorB;
            state.trigger = trigger;
            PxU16 pairFlags = 0;
            const PxU16 result = m_FilterShader(
                FilterAttributes(*state.shape0), state.shape0->getSimulationFilterData(),
                FilterAttributes(*state.shape1), state.shape1->getSimulationFilterData(), pairFlags, nullptr, 0);
            state.flags = (result & (kPxFilterKill | kPxFilterSuppress)) ? PxU16(0) : pairFlags;
            state.seenStep = step;
            found = scene.pairs.emplace(key, state).first;
            events = kPxPairNotifyTouchFound;
        }
        else
        {
            if (found->second.seenStep == step)
                continue;
            found->second.seenStep = step;
            events = kPxPairNotifyTouchPersists;
        }
        const PxSceneCore::PairState& state = found->second;
        if (state.trigger)
        {
            if (events == kPxPairNotifyTouchFound && (state.flags & kPxPairNotifyTouchFound))
            {
                PxTriggerPair report;
                report.triggerShape = state.shape0;
                report.triggerActor = state.actor0;
                report.otherShape = state.shape1;
                report.otherActor = state.actor1;
                report.status = kPxPairNotifyTouchFound;
                scene.triggerReports.push_back(report);
            }
            continue;
        }
        events = PxU16(events & state.flags);
        if (events == 0)
            continue;
        PxSceneCore::ContactReport report;
        report.header.actors[0] = state.actor0;
        report.header.actors[1] = state.actor1;
        report.pair.shapes[0] = state.shape0;
        report.pair.shapes[1] = state.shape1;
        report.pair.events = events;
        report.firstPoint = PxU32(scene.points.size());
        if (state.flags & kPxPairNotifyContactPoints)
        {
            // Normals point from shape 1 to shape 0; the library's from its body B to body A.
            const float side = state.shape0 == shapeA ? 1.0F : -1.0F;
            for (int j = 0; j < count; ++j)
            {
                const btManifoldPoint& point = manifold->getContactPoint(j);
                if (point.getDistance() > touch)
                    continue;
                PxContactPairPoint out;
                out.position = internal::FromBt(point.getPositionWorldOnB());
                out.normal = internal::FromBt(point.m_normalWorldOnB) * side;
                out.impulse = out.normal * float(point.getAppliedImpulse());
                scene.points.push_back(out);
            }
        }
        report.pair.pointCount = PxU32(scene.points.size()) - report.firstPoint;
        scene.contactReports.push_back(report);
    }
    // Pairs not met in this step have lost touch.
    for (auto it = scene.pairs.begin(); it != scene.pairs.end();)
    {
        const PxSceneCore::PairState& state = it->second;
        if (state.seenStep == step)
        {
            ++it;
            continue;
        }
        if (state.flags & kPxPairNotifyTouchLost)
        {
            if (state.trigger)
            {
                PxTriggerPair report;
                report.triggerShape = state.shape0;
                report.triggerActor = state.actor0;
                report.otherShape = state.shape1;
                report.otherActor = state.actor1;
                report.status = kPxPairNotifyTouchLost;
                scene.triggerReports.push_back(report);
            }
            else
            {
                PxSceneCore::ContactReport report;
                report.header.actors[0] = state.actor0;
                report.header.actors[1] = state.actor1;
                report.pair.shapes[0] = state.shape0;
                report.pair.shapes[1] = state.shape1;
                report.pair.events = kPxPairNotifyTouchLost;
                report.firstPoint = PxU32(scene.points.size());
                scene.contactReports.push_back(report);
            }
        }
        it = scene.pairs.erase(it);
    }
}

bool PxScene::fetchResults(bool block)
{
    if (!m_Simulating)
        return false;
    while (!m_StepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    m_Simulating = false;
    PxSceneCore& scene = *m_Core;
    if (m_EventCallback != nullptr)
    {
        for (PxSceneCore::ContactReport& report : scene.contactReports)
        {
            report.pair.points = report.pair.pointCount > 0 ? scene.points.data() + report.firstPoint : nullptr;
            m_EventCallback->onContact(report.header, &report.pair, 1);
        }
        if (!scene.triggerReports.empty())
            m_EventCallback->onTrigger(scene.triggerReports.data(), PxU32(scene.triggerReports.size()));
        if (!scene.breaks.empty())
            m_EventCallback->onConstraintBreak(scene.breaks.data(), PxU32(scene.breaks.size()));
    }
    scene.breaks.clear();
    scene.contactReports.clear();
    scene.points.clear();
    scene.triggerReports.clear();
    return true;
}

namespace scene_detail
{
// Collects the actors whose broadphase boxes overlap a box.
struct ActorCollector : btBroadphaseAabbCallback
{
    internal::KitVector<PxRigidActor*> actors;
    bool process(const btBroadphaseProxy* proxy) override
    {
        if (PxRigidActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            actors.push_back(actor);
        return true;
    }
};
} // namespace scene_detail

namespace scene_detail
{
// The ray against one triangle (both sides): distance and barycentric u, v (the point is
// (1 - u - v) a + u b + v c).
bool RayHitsTriangle(const PxVec3& origin, const PxVec3& direction, const PxVec3& a, const PxVec3& b, const PxVec3& c,
                     float& distance, float& u, float& v)
{
    const PxVec3 ab = b - a, ac = c - a;
    const PxVec3 p = direction.cross(ac);
    const float determinant = ab.dot(p);
    if (std::fabs(determinant) < 1e-12F)
        return false;
    const float inverse = 1.0F / determinant;
    const PxVec3 s = origin - a;
    u = s.dot(p) * inverse;
    if (u < 0.0F || u > 1.0F)
        return false;
    const PxVec3 q = s.cross(ab);
    v = direction.dot(q) * inverse;
    if (v < 0.0F || u + v > 1.0F)
        return false;
    distance = ac.dot(q) * inverse;
    return distance >= 0.0F;
}

// Nearest triangle a ray meets, through the library's tree for triangle meshes and over the hull's
// triangles for convex meshes (a start inside a convex mesh meets it at 0).
struct NearestTriangle : btTriangleCallback
{
    const PxU32* triangles;
    const PxVec3* vertices;
    PxVec3 origin, direction;
    float limit;
    bool found = false;
    float distance = 0.0F, u = 0.0F, v = 0.0F;
    PxU32 face = 0;

    void Test(PxU32 index)
    {
        const PxVec3& a = vertices[triangles[index * 3]];
        const PxVec3& b = vertices[triangles[index * 3 + 1]];
        const PxVec3& c = vertices[triangles[index * 3 + 2]];
        float t, tu, tv;
        if (RayHitsTriangle(origin, direction, a, b, c, t, tu, tv) && t <= limit && (!found || t < distance))
        {
            found = true;
            distance = t;
            u = tu;
            v = tv;
            face = index;
        }
    }
    void processTriangle(btVector3*, int, int triangleIndex) override { Test(PxU32(triangleIndex)); }
};

bool RayHitsMesh(const PxGeometry& geometry, const PxVec3& origin, const PxVec3& direction, float maxDistance,
                 float& distance, PxU32& face, float& u, float& v, PxVec3& normal)
{
    const bool triangleMesh = geometry.type == PxGeometryType::kTriangleMesh;
    const PxMeshCore& core = *(triangleMesh ? geometry.triangleMesh->getCore() : geometry.convexMesh->getCore());
    NearestTriangle nearest;
    nearest.triangles = core.triangles.data();
    nearest.vertices = core.vertices.data();
    nearest.origin = origin;
    nearest.direction = direction;
    nearest.limit = maxDistance;
    const PxU32 count = PxU32(core.triangles.size() / 3);
    if (!triangleMesh)
    {
        // Inside the hull: every face plane has the origin behind it.
        bool inside = count > 0;
        for (PxU32 i = 0; i < count && inside; ++i)
        {
            const PxVec3& a = core.vertices[core.triangles[i * 3]];
            const PxVec3 n =
                (core.vertices[core.triangles[i * 3 + 1]] - a).cross(core.vertices[core.triangles[i * 3 + 2]] - a);
            inside = n.dot(origin - a) <= 0.0F;
        }
        if (inside)
        {
            distance = 0.0F;
            face = 0xFFFFFFFF;
            u = v = 0.0F;
            normal = -direction;
            return true;
        }
        for (PxU32 i = 0; i < count; ++i)
            nearest.Test(i);
    }
    else
    {
        const float reach = std::min(maxDistance, 1e7F);
        core.tree->performRaycast(&nearest, internal::ToBt(origin), internal::ToBt(origin + direction * reach));
    }
    if (!nearest.found)
        return false;
    distance = nearest.distance;
    face = nearest.face;
    u = nearest.u;
    v = nearest.v;
    const PxVec3& a = core.vertices[core.triangles[face * 3]];
    PxVec3 n = (core.vertices[core.triangles[face * 3 + 1]] - a).cross(core.vertices[core.triangles[face * 3 + 2]] - a);
    const float length = n.magnitude();
    n = length > 0.0F ? n * (1.0F / length) : -direction;
    // The normal faces the ray.
    normal = n.dot(direction) > 0.0F ? -n : n;
    return true;
}
// The nearest of a height field's triangles a ray meets (in the field's frame), walking the cells
// under the ray's path from where it enters the grid's box: the first cell with a hit holds the
// nearest one. The face index is 2 x (row x (columns - 1) + column), plus 1 for a cell's second
// triangle.
bool RayHitsHeightField(const PxGeometry& geometry, const PxVec3& origin, const PxVec3& direction, float maxDistance,
                        float& distance, PxU32& face, float& u, float& v, PxVec3& normal)
{
    const PxHeightField& field = *geometry.heightField;
    const PxU32 rows = field.getNbRows(), columns = field.getNbColumns();
    const float rs = geometry.rowScale, cs = geometry.columnScale, hs = geometry.heightScale;
    const PxVec3 boxMin(0.0F, field.getMinHeight() * hs, 0.0F);
    const PxVec3 boxMax(float(rows - 1) * rs, field.getMaxHeight() * hs, float(columns - 1) * cs);
    // The stretch of the ray inside the box.
    float enter = 0.0F, exit = std::min(maxDistance, 1e30F);
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = axis == 0 ? origin.x : (axis == 1 ? origin.y : origin.z);
        const float d = axis == 0 ? direction.x : (axis == 1 ? direction.y : direction.z);
        const float lo = axis == 0 ? boxMin.x : (axis == 1 ? boxMin.y : boxMin.z);
        const float hi = axis == 0 ? boxMax.x : (axis == 1 ? boxMax.y : boxMax.z);
        if (std::fabs(d) < 1e-12F)
        {
            if (o < lo || o > hi)
                return false;
            continue;
        }
        float t0 = (lo - o) / d, t1 = (hi - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit)
            return false;
    }
    const auto vertex = [&](PxU32 r, PxU32 c) {
        return PxVec3(float(r) * rs, field.getHeight(r, c) * hs, float(c) * cs);
    };
    const PxVec3 start = origin + direction * enter;
    int r = std::clamp(int(std::floor(start.x / rs)), 0, int(rows) - 2);
    int c = std::clamp(int(std::floor(start.z / cs)), 0, int(columns) - 2);
    const int stepR = direction.x > 0.0F ? 1 : -1, stepC = direction.z > 0.0F ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    const float deltaR = std::fabs(direction.x) > 1e-12F ? rs / std::fabs(direction.x) : inf;
    const float deltaC = std::fabs(direction.z) > 1e-12F ? cs / std::fabs(direction.z) : inf;
    float nextR = deltaR == inf ? inf : ((float(r + (stepR > 0 ? 1 : 0)) * rs - origin.x) / direction.x);
    float nextC = deltaC == inf ? inf : ((float(c + (stepC > 0 ? 1 : 0)) * cs - origin.z) / direction.z);
    for (;;)
    {
        const PxVec3 corners[4] = {vertex(PxU32(r), PxU32(c)), vertex(PxU32(r + 1), PxU32(c)),
                                   vertex(PxU32(r), PxU32(c + 1)), vertex(PxU32(r + 1), PxU32(c + 1))};
        const PxVec3* triangles[2][3] = {{&corners[0], &corners[2], &corners[1]},
                                         {&corners[1], &corners[2], &corners[3]}};
        bool found = false;
        for (int k = 0; k < 2; ++k)
        {
            float t, tu, tv;
            if (RayHitsTriangle(origin, direction, *triangles[k][0], *triangles[k][1], *triangles[k][2], t, tu, tv) &&
                t <= maxDistance && (!found || t < distance))
            {
                found = true;
                distance = t;
                u = tu;
                v = tv;
                face = 2U * (PxU32(r) * (columns - 1) + PxU32(c)) + PxU32(k);
                PxVec3 n = (*triangles[k][1] - *triangles[k][0]).cross(*triangles[k][2] - *triangles[k][0]);
                const float length = n.magnitude();
                n = length > 0.0F ? n * (1.0F / length) : -direction;
                normal = n.dot(direction) > 0.0F ? -n : n;
            }
        }
        if (found)
            return true;
        if (nextR < nextC)
        {
            if (nextR > exit)
                return false;
            r += stepR;
            nextR += deltaR;
        }
        else
        {
            if (nextC > exit)
                return false;
            c += stepC;
            nextC += deltaC;
        }
        if (r < 0 || c < 0 || r > int(rows) - 2 || c > int(columns) - 2)
            return false;
    }
}
} // namespace scene_detail

namespace scene_detail
{
// The ray (in the capsule's frame: its segment from (-h, 0, 0) to (h, 0, 0), radius r) against the
// capsule: the nearest of its cylinder and its two end spheres. A start inside meets it at 0 with
// the normal against the ray.
bool RayHitsLocalCapsule(const PxVec3& origin, const PxVec3& direction, float r, float h, float limit, float& distance,
                         PxVec3& normal)
{
    const float nearestX = std::clamp(origin.x, -h, h);
    const PxVec3 offset = origin - PxVec3(nearestX, 0.0F, 0.0F);
    if (offset.dot(offset) <= r * r)
    {
        distance = 0.0F;
        normal = -direction;
        return true;
    }
    bool found = false;
    // The cylinder: y^2 + z^2 = r^2 between the end planes.
    const float a = direction.y * direction.y + direction.z * direction.z;
    if (a > 1e-12F)
    {
        const float b = origin.y * direction.y + origin.z * direction.z;
        const float c = origin.y * origin.y + origin.z * origin.z - r * r;
        const float discriminant = b * b - a * c;
        if (discriminant >= 0.0F)
        {
            const float t = (-b - std::sqrt(discriminant)) / a;
            const float x = origin.x + direction.x * t;
            if (t >= 0.0F && t <= limit && x >= -h && x <= h)
            {
                found = true;
                distance = t;
                normal = PxVec3(0.0F, origin.y + direction.y * t, origin.z + direction.z * t) * (1.0F / r);
            }
        }
    }
    // The end spheres.
    for (float end : {-h, h})
    {
        const PxVec3 centre(end, 0.0F, 0.0F);
        const PxVec3 relative = origin - centre;
        const float b = relative.dot(direction);
        const float c = relative.dot(relative) - r * r;
        const float discriminant = b * b - c;
        if (b > 0.0F || discriminant < 0.0F)
            continue;
        const float t = -b - std::sqrt(discriminant);
        if (t < 0.0F || t > limit || (found && t >= distance))
            continue;
        found = true;
        distance = t;
        normal = (relative + direction * t) * (1.0F / r);
    }
    return found;
}
} // namespace scene_detail

bool PxRaycastGeometry(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& origin,
                       const PxVec3& unitDirection, float maxDistance, PxRaycastHit& hit)
{
    using namespace scene_detail;
    if (!(maxDistance >= 0.0F) || !origin.isFinite() || !unitDirection.isFinite())
        return false;
    const PxVec3 localOrigin = pose.transformInv(origin);
    const PxVec3 localDirection = pose.q.rotateInv(unitDirection);
    PxVec3 localNormal;
    float distance;
    if (geometry.type == PxGeometryType::kBox)
    {
        int axis;
        float side;
        if (!RayHitsLocalBox(localOrigin, localDirection, geometry.halfExtents, maxDistance, distance, axis, side))
            return false;
        if (axis < 0)
            localNormal = -localDirection;
        else
        {
            localNormal = PxVec3(0.0F, 0.0F, 0.0F);
            (axis == 0 ? localNormal.x : (axis == 1 ? localNormal.y : localNormal.z)) = side;
        }
    }
    else if (geometry.type == PxGeometryType::kSphere)
    {
        const float r = geometry.radius;
        const float b = localOrigin.dot(localDirection);
        const float c = localOrigin.dot(localOrigin) - r * r;
        if (c <= 0.0F)
        {
            distance = 0.0F;
            localNormal = -localDirection;
        }
        else
        {
            const float discriminant = b * b - c;
            if (b > 0.0F || discriminant < 0.0F)
                return false;
            distance = -b - std::sqrt(discriminant);
            if (distance > maxDistance)
                return false;
            localNormal = (localOrigin + localDirection * distance) * (1.0F / r);
        }
    }
    else if (geometry.type == PxGeometryType::kCapsule)
    {
        if (!RayHitsLocalCapsule(localOrigin, localDirection, geometry.radius, geometry.halfHeight, maxDistance,
                                 distance, localNormal))
            return false;
    }
    else if (geometry.type == PxGeometryType::kTriangleMesh || geometry.type == PxGeometryType::kConvexMesh ||
             geometry.type == PxGeometryType::kHeightField)
    {
        PxU32 face;
        float u, v;
        const bool met =
            geometry.type == PxGeometryType::kHeightField
                ? RayHitsHeightField(geometry, localOrigin, localDirection, maxDistance, distance, face, u, v,
                                     localNormal)
                : RayHitsMesh(geometry, localOrigin, localDirection, maxDistance, distance, face, u, v, localNormal);
        if (!met)
            return false;
        hit.distance = distance;
        hit.position = origin + unitDirection * distance;
        hit.normal = pose.q.rotate(localNormal);
        // Convex meshes name no triangle.
        hit.faceIndex = geometry.type != PxGeometryType::kConvexMesh ? face : 0xFFFFFFFF;
        hit.u = u;
        hit.v = v;
        return true;
    }
    else
        return false;
    hit.distance = distance;
    hit.position = origin + unitDirection * distance;
    hit.normal = pose.q.rotate(localNormal);
    hit.faceIndex = 0xFFFFFFFF;
    return true;
}

PxU32 PxScene::overlapBox(const PxVec3& centre, const PxVec3& halfExtents, PxOverlapHit* buffer, PxU32 bufferSize,
                          const PxQueryFilterData& filterData, PxQueryFilterCallback* filter) const
{
    using namespace scene_detail;
    if (!centre.isFinite() || !halfExtents.isFinite())
        return 0;
    Flush();
    const PxVec3 min = centre - halfExtents, max = centre + halfExtents;
    ActorCollector collector;
    m_Core->broadphase->aabbTest(internal::ToBt(min), internal::ToBt(max), collector);
    const bool preFilter = filter != nullptr && (filterData.flags & kPxQueryPreFilter);
    const PxU32 actorTypes = ((filterData.flags & kPxQueryStatic) ? PxU32(kPxActorRigidStatic) : 0U) |
                             ((filterData.flags & kPxQueryDynamic) ? PxU32(kPxActorRigidDynamic) : 0U);
    PxU32 written = 0;
    for (PxRigidActor* actor : collector.actors)
    {
        if (!(actor->getType() & actorTypes))
            continue;
        const PxTransform actorPose = actor->getGlobalPose();
        for (PxShape* shape : actor->m_Shapes)
        {
            if (!(shape->getFlags() & kPxShapeSceneQuery))
                continue;
            const PxBounds3 bounds = PxGetWorldBounds(shape->getGeometry(), actorPose * shape->getLocalPose(), 1.0F);
            if (bounds.minimum.x > max.x || bounds.maximum.x < min.x || bounds.minimum.y > max.y ||
                bounds.maximum.y < min.y || bounds.minimum.z > max.z || bounds.maximum.z < min.z)
                continue;
            if (preFilter)
            {
                PxU16 flags = 0;
                if (filter->preFilter(filterData.data, shape, actor, flags) == PxQueryHitType::kNone)
                    continue;
            }
            if (written < bufferSize)
            {
                buffer[written].actor = actor;
                buffer[written].shape = shape;
                ++written;
            }
        }
    }
    return written;
}

namespace scene_detail
{
// A filtered hit into the block (which drops the buffered touches behind it and shortens the ray)
// or into the touches (handed on whenever the buffer fills).
void TakeHit(PxRaycastCallback& hits, const PxRaycastHit& hit, PxQueryHitType type, float& limit, bool& touched,
             bool& goOn)
{
    if (type == PxQueryHitType::kBlock)
    {
        hits.block = hit;
        hits.hasBlock = true;
        limit = hit.distance;
        PxU32 kept = 0;
        for (PxU32 t = 0; t < hits.nbTouches; ++t)
        {
            if (hits.touches[t].distance <= limit)
                hits.touches[kept++] = hits.touches[t];
        }
        hits.nbTouches = kept;
    }
    else if (hits.maxNbTouches > 0)
    {
        touched = true;
        hits.touches[hits.nbTouches++] = hit;
        if (hits.nbTouches == hits.maxNbTouches)
        {
            const PxU32 count = hits.nbTouches;
            hits.nbTouches = 0;
            goOn = hits.processTouches(hits.touches, count);
        }
    }
}

// A hit found by a shape's own ray test, through the filters into the block or the touches.
void DeliverHit(PxRaycastCallback& hits, PxRaycastHit hit, PxShape* shape, PxRigidActor* actor, PxU16 hitFlags,
                const PxQueryFilterData& filterData, PxQueryFilterCallback* filter, bool preFilter, bool postFilter,
                float& limit, bool& touched, bool& goOn)
{
    PxU16 flags = hitFlags;
    PxQueryHitType type = PxQueryHitType::kBlock;
    if (preFilter)
    {
        type = filter->preFilter(filterData.data, shape, actor, flags);
        if (type == PxQueryHitType::kNone)
            return;
    }
    hit.actor = actor;
    hit.shape = shape;
    hit.flags = flags;
    if (postFilter)
    {
        type = filter->postFilter(filterData.data, hit);
        if (type == PxQueryHitType::kNone)
            return;
    }
    TakeHit(hits, hit, type, limit, touched, goOn);
}
} // namespace scene_detail

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDirection, float distance, PxRaycastCallback& hits,
                      PxU16 hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filter) const
{
    using namespace scene_detail;
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (!(distance >= 0.0F) || !origin.isFinite() || !unitDirection.isFinite())
    {
        hits.finalizeQuery();
        return false;
    }
    Flush();
    PxSceneCore& scene = *m_Core;
    const bool preFilter = filter != nullptr && (filterData.flags & kPxQueryPreFilter);
    const bool postFilter = filter != nullptr && (filterData.flags & kPxQueryPostFilter);
    const PxU32 actorTypes = ((filterData.flags & kPxQueryStatic) ? PxU32(kPxActorRigidStatic) : 0U) |
                             ((filterData.flags & kPxQueryDynamic) ? PxU32(kPxActorRigidDynamic) : 0U);
    const PxVec3 inverse(1.0F / unitDirection.x, 1.0F / unitDirection.y, 1.0F / unitDirection.z);
    float limit = std::min(distance, kMaxFloat);
    bool touched = false;
    bool goOn = true;

    auto& stack = scene.stack;
    stack.clear();
    float enter;
    // The broadphase keeps two trees: actors that moved lately and those that stayed.
    for (const btDbvt& tree : scene.broadphase->m_sets)
    {
        const btDbvtNode* root = tree.m_root;
        if (root != nullptr && RayHitsBox(origin, inverse, FromBtVolumeMin(root), FromBtVolumeMax(root), limit, enter))
            stack.push_back(root);
    }
    while (!stack.empty() && goOn)
    {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        // The limit may have shrunk since the node was pushed.
        if (!RayHitsBox(origin, inverse, FromBtVolumeMin(node), FromBtVolumeMax(node), limit, enter))
            continue;
        if (node->isinternal())
        {
            const btDbvtNode* childA = node->childs[0];
            const btDbvtNode* childB = node->childs[1];
            float enterA, enterB;
            const bool a = RayHitsBox(origin, inverse, FromBtVolumeMin(childA), FromBtVolumeMax(childA), limit, enterA);
            const bool b = RayHitsBox(origin, inverse, FromBtVolumeMin(childB), FromBtVolumeMax(childB), limit, enterB);
            // The nearer child is visited first, so that blocks shrink the limit early.
            if (a && b)
            {
                const bool aFirst = enterA <= enterB;
                stack.push_back(aFirst ? childB : childA);
                stack.push_back(aFirst ? childA : childB);
            }
            else if (a)
                stack.push_back(childA);
            else if (b)
                stack.push_back(childB);
            continue;
        }
        const btBroadphaseProxy* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        PxRigidActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (actor == nullptr || !(actor->getType() & actorTypes))
            continue;
        const PxTransform actorPose = actor->getGlobalPose();
        for (PxShape* shape : actor->m_Shapes)
        {
            if (!goOn)
                break;
            if (!(shape->getFlags() & kPxShapeSceneQuery))
                continue;
            const PxGeometryType geometryType = shape->getGeometryType();
            if (geometryType != PxGeometryType::kBox)
            {
                PxRaycastHit meshHit;
                if (!PxRaycastGeometry(shape->getGeometry(), actorPose * shape->getLocalPose(), origin, unitDirection,
                                       limit, meshHit))
                    continue;
                DeliverHit(hits, meshHit, shape, actor, hitFlags, filterData, filter, preFilter, postFilter, limit,
                           touched, goOn);
                continue;
            }
            // Boxes, the most common shapes, are tested here without the general path's pose work.
            const PxTransform& local = shape->getLocalPose();
            const bool moved = !local.q.isIdentity() || local.p.x != 0.0F || local.p.y != 0.0F || local.p.z != 0.0F;
            const PxTransform pose = moved ? actorPose * local : actorPose;
            const bool axisAligned = pose.q.isIdentity();
            float hitDistance;
            int axis;
            float side;
            PxVec3 localOrigin, localDirection;
            if (axisAligned)
            {
                localOrigin = origin - pose.p;
                localDirection = unitDirection;
            }
            else
            {
                localOrigin = pose.transformInv(origin);
                localDirection = pose.q.rotateInv(unitDirection);
            }
            if (!RayHitsLocalBox(localOrigin, localDirection, shape->getGeometry().halfExtents, limit, hitDistance,
                                 axis, side))
                continue;
            PxU16 flags = hitFlags;
            PxQueryHitType type = PxQueryHitType::kBlock;
            if (preFilter)
            {
                type = filter->preFilter(filterData.data, shape, actor, flags);
                if (type == PxQueryHitType::kNone)
                    continue;
            }
            PxRaycastHit hit;
            hit.actor = actor;
            hit.shape = shape;
            hit.flags = flags;
            hit.distance = hitDistance;
            hit.position = origin + unitDirection * hitDistance;
            if (axis < 0)
                hit.normal = -unitDirection;
            else
            {
                PxVec3 normal(0.0F, 0.0F, 0.0F);
                (axis == 0 ? normal.x : (axis == 1 ? normal.y : normal.z)) = side;
                hit.normal = axisAligned ? normal : pose.q.rotate(normal);
            }
            if (postFilter)
            {
                type = filter->postFilter(filterData.data, hit);
                if (type == PxQueryHitType::kNone)
                    continue;
            }
            scene_detail::TakeHit(hits, hit, type, limit, touched, goOn);
        }
    }
    if (hits.nbTouches > 0)
    {
        const PxU32 count = hits.nbTouches;
        hits.nbTouches = 0;
        hits.processTouches(hits.touches, count);
    }
    hits.finalizeQuery();
    return hits.hasBlock || touched;
}

// Batch queries.

PxBatchQuery* PxScene::createBatchQuery(const PxBatchQueryDesc& description)
{
    if (!description.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxScene::createBatchQuery: the batch query description is not valid.");
        return nullptr;
    }
    PxBatchQuery* query = internal::New<PxBatchQuery>(*this, description);
    if (query != nullptr)
        m_Core->batchQueries.push_back(query);
    return query;
}

void PxBatchQuery::release()
{
    auto& queries = m_Scene.getCore().batchQueries;
    queries.erase(std::remove(queries.begin(), queries.end(), this), queries.end());
    internal::Delete(this);
}

void PxBatchQuery::raycast(const PxVec3& origin, const PxVec3& unitDirection, float distance, PxU16 maxTouchHits,
                           PxU16 hitFlags, const PxQueryFilterData& filterData, void* userData)
{
    if (m_Queued.size() >= m_Desc.maxRaycastsPerExecute)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxBatchQuery::raycast: more rays than the batch query takes at once.");
        return;
    }
    m_Queued.push_back(QueuedRay{origin, unitDirection, distance, maxTouchHits, hitFlags, filterData, userData});
}

namespace scene_detail
{
// A batch query's shaders as the scene query's filter: they see the shapes' query filter data.
class ShaderFilter : public PxQueryFilterCallback
{
public:
    explicit ShaderFilter(const PxBatchQueryDesc& description) : m_Desc(description) {}
    PxQueryHitType preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                             PxU16& hitFlags) override
    {
        return m_Desc.preFilterShader != nullptr
                   ? m_Desc.preFilterShader(filterData, shape->getQueryFilterData(), nullptr, 0, hitFlags)
                   : PxQueryHitType::kBlock;
    }
    PxQueryHitType postFilter(const PxFilterData& filterData, const PxRaycastHit& hit) override
    {
        return m_Desc.postFilterShader != nullptr
                   ? m_Desc.postFilterShader(filterData, hit.shape->getQueryFilterData(), nullptr, 0, hit)
                   : PxQueryHitType::kBlock;
    }

private:
    const PxBatchQueryDesc& m_Desc;
};

// Gathers one ray's touches into its stretch of the shared touch buffer.
class BatchTouches : public PxRaycastCallback
{
public:
    BatchTouches(PxRaycastHit* buffer, PxU32 room, PxU32 wanted)
        : PxRaycastCallback(m_One, 1), m_Buffer(buffer), m_Room(room), m_Wanted(wanted)
    {
    }
    bool processTouches(const PxRaycastHit* hits, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            if (kept == m_Wanted)
                continue;
            if (kept == m_Room)
            {
                overflow = true;
                continue;
            }
            m_Buffer[kept++] = hits[i];
        }
        return true;
    }
    PxU32 kept = 0;
    bool overflow = false;

private:
    PxRaycastHit m_One[1];
    PxRaycastHit* m_Buffer;
    PxU32 m_Room;
    PxU32 m_Wanted;
};
} // namespace scene_detail

void PxBatchQuery::execute()
{
    scene_detail::ShaderFilter filter(m_Desc);
    PxRaycastQueryResult* results = m_Desc.queryMemory.userRaycastResultBuffer;
    PxRaycastHit* touches = m_Desc.queryMemory.userRaycastTouchBuffer;
    PxU32 touchesUsed = 0;
    const PxU32 touchRoom = touches != nullptr ? m_Desc.queryMemory.raycastTouchBufferSize : 0;
    for (std::size_t i = 0; i < m_Queued.size(); ++i)
    {
        const QueuedRay& ray = m_Queued[i];
        PxRaycastQueryResult& result = results[i];
        scene_detail::BatchTouches hits(touches != nullptr ? touches + touchesUsed : nullptr, touchRoom - touchesUsed,
                                        ray.maxTouchHits);
        m_Scene.raycast(ray.origin, ray.direction, ray.distance, hits, ray.hitFlags, ray.filterData, &filter);
        result.block = hits.block;
        result.hasBlock = hits.hasBlock;
        result.touches = hits.kept > 0 ? touches + touchesUsed : nullptr;
        result.nbTouches = hits.kept;
        result.userData = ray.userData;
        result.queryStatus = hits.overflow ? kPxBatchQueryOverflow : kPxBatchQuerySuccess;
        touchesUsed += hits.kept;
    }
    m_Queued.clear();
}
} // namespace physx

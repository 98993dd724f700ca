#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxSceneDetail.h"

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

} // namespace physx

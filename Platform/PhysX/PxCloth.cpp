/*
 * Runs cloth as Bullet soft bodies: a scene owns one soft-body world, and each cloth is a body in
 * it whose user pointer leads back to the cloth object. Settings act on the body or are stored in
 * the cloth's core, where the next simulate call reads them. That call shifts particles for a
 * moved frame, steps the world once, then corrects positions against the motion and separation
 * spheres. Particles, constraint spheres and collision spheres are all in the cloth's own frame,
 * so the pose enters only through inertia and the direction of gravity. A cloth's destructor uses
 * its scene's world, so cloths are released before the scene.
 */
#include "Platform/PhysX/PxCloth.h"

#include "Platform/PhysX/PxKitCore.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <algorithm>
#include <set>
#include <utility>

namespace physx
{
// Owns the Bullet objects behind a scene. The world works through the other four, so they are made
// before it and deleted after it.
struct PxClothSceneCore
{
    btSoftBodyRigidBodyCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btSoftRigidDynamicsWorld* world = nullptr;
    PxU32 cloths = 0;
};

// State of one cloth. The body is owned here and deleted by the cloth's destructor; the two
// materials belong to the body and go with it.
struct PxClothCore
{
    btSoftBody* body = nullptr;
    btSoftBody::Material* stretching = nullptr;
    btSoftBody::Material* bending = nullptr;
    // Holds the capsule hulls as well as the plain spheres. Entry i uses shape i of sphereShapes,
    // and both lists are filled and cleared together.
    internal::KitVector<btCollisionObject*> spheres;
    internal::KitVector<btCollisionShape*> sphereShapes;
    // Index pairs into the sphere list: each pair's spheres swept into a capsule.
    internal::KitVector<PxU32> capsules;
    // Either empty or one sphere per particle, matched by index; the same holds for the separation
    // list.
    internal::KitVector<PxClothSphere> motionConstraints;
    internal::KitVector<PxClothSphere> separationConstraints;
    // The particles lie in the cloth's frame, placed in the world by the pose; the next step moves
    // the frame to the target pose.
    PxTransform pose;
    PxTransform targetPose;
    // Share of world motion that free particles keep when the frame moves: 0 carries them along
    // with the frame, 1 leaves them where they were in the world.
    float inertiaScale = 1.0F;
};

PxClothScene* PxClothScene::create(const PxVec3& gravity)
{
    if (PxGetFoundation() == nullptr)
        return nullptr;
    PxClothSceneCore* core = internal::New<PxClothSceneCore>();
    core->configuration = new btSoftBodyRigidBodyCollisionConfiguration();
    core->dispatcher = new btCollisionDispatcher(core->configuration);
    core->broadphase = new btDbvtBroadphase();
    core->solver = new btSequentialImpulseConstraintSolver();
    core->world = new btSoftRigidDynamicsWorld(core->dispatcher, core->broadphase, core->solver, core->configuration);
    core->world->setGravity(internal::ToBt(gravity));
    // Soft bodies read gravity, dispatcher and broadphase from this block rather than from the
    // world, so it must be filled before the first cloth is made.
    btSoftBodyWorldInfo& info = core->world->getWorldInfo();
    info.m_gravity = internal::ToBt(gravity);
    info.m_dispatcher = core->dispatcher;
    info.m_broadphase = core->broadphase;
    info.m_sparsesdf.Initialize();
    return internal::New<PxClothScene>(core);
}

PxClothScene::~PxClothScene()
{
    // Frees the cached distance-field cells while the world that holds them still exists.
    m_Core->world->getWorldInfo().m_sparsesdf.Reset();
    delete m_Core->world;
    delete m_Core->solver;
    delete m_Core->broadphase;
    delete m_Core->dispatcher;
    delete m_Core->configuration;
    internal::Delete(m_Core);
}

void PxClothScene::release()
{
    internal::Delete(this);
}

PxU32 PxClothScene::getNbCloths() const
{
    return m_Core->cloths;
}

void PxClothScene::simulate(float elapsedTime)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (!(elapsedTime > 0.0F) || !std::isfinite(elapsedTime))
        return;
    btSoftBodyArray& bodies = m_Core->world->getSoftBodyArray();
    const btVector3 gravity = m_Core->world->getGravity();
    for (int b = 0; b < bodies.size(); ++b)
    {
        PxCloth* cloth = static_cast<PxCloth*>(bodies[b]->getUserPointer());
        if (cloth == nullptr)
            continue;
        PxClothCore& core = *cloth->getCore();
        btSoftBody::tNodeArray& nodes = bodies[b]->m_nodes;
        // A moved frame: the free particles keep the inertia-scaled part of their world motion
        // (fixed ones follow the frame).
        const PxTransform from = core.pose;
        const PxTransform& to = core.targetPose;
        // Exact comparison: with an unchanged pose the transform round trip is skipped, so
        // rounding cannot creep into the particles of a cloth at rest.
        const bool moved = from.p.x != to.p.x || from.p.y != to.p.y || from.p.z != to.p.z || from.q.x != to.q.x ||
                           from.q.y != to.q.y || from.q.z != to.q.z || from.q.w != to.q.w;
        // The scene's gravity in the cloth's frame, given as a force on each free particle on top
        // of the world's.
        const btVector3 localGravity = internal::ToBt(to.q.rotateInv(internal::FromBt(gravity)));
        for (int i = 0; i < nodes.size(); ++i)
        {
            btSoftBody::Node& node = nodes[i];
            // A fixed particle has inverse mass 0. Its local position stays as it is, which makes
            // it follow the frame, and the division by m_im below is never reached with 0.
            if (node.m_im <= btScalar(0))
                continue;
            if (moved)
            {
                const float inertia = core.inertiaScale;
                // Finds the local position that would leave the particle unmoved in the world,
                // then goes the inertia share of the way there. If the frame moves 2 along x with
                // scale 0.25, the local x drops by 0.5 and the particle moves 1.5 in the world.
                const auto keep = [&](const btVector3& local) {
                    const PxVec3 kept = to.transformInv(from.transform(internal::FromBt(local)));
                    return local + (internal::ToBt(kept) - local) * inertia;
                };
                node.m_x = keep(node.m_x);
                // The previous position takes the same shift as the current one, so the change of
                // frame does not look like particle movement.
                node.m_q = keep(node.m_q);
                // Velocities are directions, so only the rotations of the two poses apply to them.
                const PxVec3 velocity = to.q.rotateInv(from.q.rotate(internal::FromBt(node.m_v)));
                node.m_v += (internal::ToBt(velocity) - node.m_v) * inertia;
            }
            // Dividing by the inverse mass turns an acceleration into a force. With gravity (0,
            // -10, 0) and a frame turned 90 degrees about z, local gravity is (-10, 0, 0); the
            // added (-10, 10, 0) cancels the world's pull and leaves just the local one.
            bodies[b]->addForce((localGravity - gravity) / node.m_im, i);
        }
        // The target is now reached; unless a new one is set, the next step sees an unmoved frame.
        core.pose = to;
    }
    // A maximum of 0 substeps makes Bullet take the elapsed time as one variable step instead of
    // splitting it into fixed ones.
    m_Core->world->stepSimulation(elapsedTime, 0, elapsedTime);
    m_Core->world->getWorldInfo().m_sparsesdf.GarbageCollect();
    // Particles that left their motion spheres come back to the spheres' surfaces, losing the
    // outward part of their velocity; particles inside their separation spheres go out to the
    // surfaces, losing the inward part.
    for (int b = 0; b < bodies.size(); ++b)
    {
        const PxCloth* cloth = static_cast<const PxCloth*>(bodies[b]->getUserPointer());
        if (cloth == nullptr)
            continue;
        const internal::KitVector<PxClothSphere>& constraints = cloth->getCore()->motionConstraints;
        const internal::KitVector<PxClothSphere>& separations = cloth->getCore()->separationConstraints;
        btSoftBody::tNodeArray& nodes = bodies[b]->m_nodes;
        // An empty constraint list ends this loop at once, so a cloth without constraints needs no
        // separate case.
        for (int i = 0; i < nodes.size() && std::size_t(i) < constraints.size(); ++i)
        {
            const btVector3 centre = internal::ToBt(constraints[std::size_t(i)].centre);
            const btScalar radius = constraints[std::size_t(i)].radius;
            const btVector3 offset = nodes[i].m_x - centre;
            const btScalar distance = offset.length();
            // The test for zero distance protects the division below. A radius of 0 puts a strayed
            // particle back on the centre, pinning it there.
            if (distance <= radius || distance <= btScalar(0))
                continue;
            const btVector3 outward = offset / distance;
            nodes[i].m_x = centre + outward * radius;
            const btScalar away = nodes[i].m_v.dot(outward);
            // Movement back towards the centre or along the surface is kept; only the outward part
            // is removed.
            if (away > 0)
                nodes[i].m_v -= outward * away;
        }
        // Runs after the motion spheres, so where the two disagree the separation sphere has the
        // last word.
        for (int i = 0; i < nodes.size() && std::size_t(i) < separations.size(); ++i)
        {
            const btVector3 centre = internal::ToBt(separations[std::size_t(i)].centre);
            const btScalar radius = separations[std::size_t(i)].radius;
            const btVector3 offset = nodes[i].m_x - centre;
            const btScalar distance = offset.length();
            // A particle exactly at the centre has no outward direction and is left in place.
            if (!(distance < radius) || distance <= btScalar(0))
                continue;
            const btVector3 outward = offset / distance;
            nodes[i].m_x = centre + outward * radius;
            const btScalar inward = nodes[i].m_v.dot(outward);
            if (inward < 0)
                nodes[i].m_v -= outward * inward;
        }
    }
}

// Builds the body in a fixed order: nodes, one link per distinct edge, faces, then bending links,
// which Bullet derives from the links already present. Bad input is reported and gives null before
// anything is allocated.
PxCloth* PxClothScene::createCloth(const PxClothParticle* particles, PxU32 particleCount, const PxU16* triangles,
                                   PxU32 triangleCount)
{
    if (particles == nullptr || particleCount == 0 || triangles == nullptr || triangleCount == 0)
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxClothScene::createCloth: no particles or no triangles.");
        return nullptr;
    }
    for (PxU32 i = 0; i < triangleCount * 3; ++i)
    {
        if (triangles[i] >= particleCount)
        {
            internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                                  "PxClothScene::createCloth: a triangle names a particle past the particles.");
            return nullptr;
        }
    }
    internal::KitVector<btVector3> positions;
    internal::KitVector<btScalar> masses;
    for (PxU32 i = 0; i < particleCount; ++i)
    {
        positions.push_back(internal::ToBt(particles[i].position));
        // The library's mass 0 is a fixed particle, as the kit's inverse weight 0.
        masses.push_back(particles[i].inverseWeight > 0.0F ? 1.0F / particles[i].inverseWeight : 0.0F);
    }
    PxClothCore* core = internal::New<PxClothCore>();
    btSoftBody* body =
        new btSoftBody(&m_Core->world->getWorldInfo(), int(particleCount), positions.data(), masses.data());
    core->body = body;
    core->stretching = body->appendMaterial();
    core->bending = body->appendMaterial();
    std::set<std::pair<int, int>, std::less<std::pair<int, int>>, internal::KitAllocator<std::pair<int, int>>> edges;
    for (PxU32 t = 0; t < triangleCount; ++t)
    {
        const int a = triangles[t * 3], b = triangles[t * 3 + 1], c = triangles[t * 3 + 2];
        // A triangle that repeats a particle has no area and would link a particle to itself, so
        // it adds neither links nor a face.
        if (a == b || b == c || a == c)
            continue;
        for (const auto& edge : {std::make_pair(a, b), std::make_pair(b, c), std::make_pair(c, a)})
        {
            // Ordering the ends makes a shared edge one key. Triangles (0,1,2) and (2,1,3) name
            // edge 1-2 in both directions, yet get 5 links rather than 6; a doubled link would be
            // solved twice.
            const std::pair<int, int> key(std::min(edge.first, edge.second), std::max(edge.first, edge.second));
            if (edges.insert(key).second)
                body->appendLink(key.first, key.second, core->stretching);
        }
        body->appendFace(a, b, c, core->stretching);
    }
    // Links across neighbouring triangles resist bending.
    body->generateBendingConstraints(2, core->bending);
    body->m_cfg.piterations = 4;
    body->m_cfg.kDP = 0.0F;
    // Only collision against rigid objects through distance fields is enabled, so cloths do not
    // collide with one another.
    body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    // Scales the masses in proportion, keeping the ratios given by the inverse weights. 100
    // particles weigh 1 in total, shared among those that are not fixed.
    body->setTotalMass(float(particleCount) * 0.01F, false);
    // Fixed particles stay fixed whatever the total mass.
    for (PxU32 i = 0; i < particleCount; ++i)
    {
        if (!(particles[i].inverseWeight > 0.0F))
            body->setMass(int(i), 0.0F);
    }
    m_Core->world->addSoftBody(body);
    ++m_Core->cloths;
    PxCloth* cloth = internal::New<PxCloth>(*this, core);
    // simulate and getCloths find the cloth through this pointer.
    body->setUserPointer(cloth);
    return cloth;
}

// Copies at most size pointers beginning at index start and returns how many were written: with 5
// cloths, start 4 and size 2 give 1. Bullet fills a removed body's slot with the last one, so
// indices hold only until a cloth is released.
PxU32 PxClothScene::getCloths(PxCloth** buffer, PxU32 size, PxU32 start) const
{
    const btSoftBodyArray& bodies = m_Core->world->getSoftBodyArray();
    PxU32 written = 0;
    for (int i = int(start); i < bodies.size() && written < size; ++i)
        buffer[written++] = static_cast<PxCloth*>(bodies[i]->getUserPointer());
    return written;
}

PxCloth::~PxCloth()
{
    // Takes the collision objects out of the world and frees them with their shapes. The count of
    // 0 also rejects every stored capsule pair before the null array is read.
    setCollisionSpheres(nullptr, 0);
    m_Scene.getCore().world->removeSoftBody(m_Core->body);
    --m_Scene.getCore().cloths;
    delete m_Core->body;
    internal::Delete(m_Core);
}

void PxCloth::release()
{
    internal::Delete(this);
}

// Reads one position per particle, in the cloth's frame. Previous position, velocity and force are
// reset too, so the particles start from rest instead of being flung by the jump.
void PxCloth::setParticlePositions(const PxVec3* positions)
{
    btSoftBody::tNodeArray& nodes = m_Core->body->m_nodes;
    for (int i = 0; i < nodes.size(); ++i)
    {
        nodes[i].m_x = internal::ToBt(positions[i]);
        nodes[i].m_q = nodes[i].m_x;
        nodes[i].m_v.setZero();
        nodes[i].m_f.setZero();
    }
    m_Core->body->updateBounds();
}

// Copies one sphere per particle, so the array must hold getNbParticles entries; null removes the
// constraints.
void PxCloth::setMotionConstraints(const PxClothSphere* constraints)
{
    m_Core->motionConstraints.clear();
    if (constraints != nullptr)
        m_Core->motionConstraints.assign(constraints, constraints + getNbParticles());
}

PxU32 PxCloth::getNbMotionConstraints() const
{
    return PxU32(m_Core->motionConstraints.size());
}

// Setting both poses makes this a jump: the next step finds no frame movement, so the particles go
// along without any inertia. setTargetPose changes only the target and lets simulate apply the
// inertia scale.
void PxCloth::setGlobalPose(const PxTransform& pose)
{
    m_Core->pose = pose;
    m_Core->targetPose = pose;
}

void PxCloth::setTargetPose(const PxTransform& pose)
{
    m_Core->targetPose = pose;
}

// Gives the pose reached by the last step; a new target shows up here only after simulate has run.
PxTransform PxCloth::getGlobalPose() const
{
    return m_Core->pose;
}

void PxCloth::setInertiaScale(float scale)
{
    m_Core->inertiaScale = scale;
}

void PxCloth::setSeparationConstraints(const PxClothSphere* constraints)
{
    m_Core->separationConstraints.clear();
    if (constraints != nullptr)
        m_Core->separationConstraints.assign(constraints, constraints + getNbParticles());
}

PxU32 PxCloth::getNbSeparationConstraints() const
{
    return PxU32(m_Core->separationConstraints.size());
}

PxU32 PxCloth::getNbParticles() const
{
    return PxU32(m_Core->body->m_nodes.size());
}

void PxCloth::getParticlePositions(PxVec3* positions) const
{
    for (int i = 0; i < m_Core->body->m_nodes.size(); ++i)
        positions[i] = internal::FromBt(m_Core->body->m_nodes[i].m_x);
}

void PxCloth::setStretchStiffness(float stiffness)
{
    m_Core->stretching->m_kLST = std::clamp(stiffness, 0.0F, 1.0F);
}

// Bending links have their own material, so this leaves the stretch links as they are.
void PxCloth::setBendingStiffness(float stiffness)
{
    m_Core->bending->m_kLST = std::clamp(stiffness, 0.0F, 1.0F);
}

void PxCloth::setDamping(float damping)
{
    m_Core->body->m_cfg.kDP = std::clamp(damping, 0.0F, 1.0F);
}

void PxCloth::setFriction(float friction)
{
    m_Core->body->m_cfg.kDF = std::clamp(friction, 0.0F, 1.0F);
}

// The value is the number of position solver passes within a step, not a rate per second; 0 is
// raised to 1.
void PxCloth::setSolverFrequency(PxU32 iterations)
{
    m_Core->body->m_cfg.piterations = int(std::max<PxU32>(iterations, 1));
}

// Rebuilds all collision objects from scratch, including the capsules, whose stored index pairs
// refer to this array. Call setCollisionCapsules first: new pairs take effect at the next call
// here.
void PxCloth::setCollisionSpheres(const PxClothSphere* spheres, PxU32 count)
{
    btSoftRigidDynamicsWorld& world = *m_Scene.getCore().world;
    // Each object leaves the world before it is deleted, and the shapes go last because the
    // objects point to them.
    for (btCollisionObject* sphere : m_Core->spheres)
    {
        world.removeCollisionObject(sphere);
        delete sphere;
    }
    for (btCollisionShape* shape : m_Core->sphereShapes)
        delete shape;
    m_Core->spheres.clear();
    m_Core->sphereShapes.clear();
    const auto add = [&](btCollisionShape* shape, const PxVec3& centre) {
        btCollisionObject* object = new btCollisionObject();
        object->setCollisionShape(shape);
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), internal::ToBt(centre)));
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // The mask leaves out the static group, so these objects meet the cloth but never pair
        // with each other.
        world.addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        m_Core->spheres.push_back(object);
        m_Core->sphereShapes.push_back(shape);
    };
    const auto usable = [&](PxU32 i) { return spheres[i].radius > 0.0F && spheres[i].centre.isFinite(); };
    for (PxU32 i = 0; i < count; ++i)
    {
        if (usable(i))
            add(new btSphereShape(spheres[i].radius), spheres[i].centre);
    }
    for (size_t c = 0; c + 1 < m_Core->capsules.size(); c += 2)
    {
        const PxU32 a = m_Core->capsules[c];
        const PxU32 b = m_Core->capsules[c + 1];
        // The range tests come first because usable reads the array. With 3 spheres, the pair (1,
        // 3) is skipped, since 3 is not below the count.
        if (a >= count || b >= count || a == b || !usable(a) || !usable(b))
            continue;
        // The hull of the two spheres (a capsule, tapered when the radii differ), about its middle.
        const PxVec3 middle = (spheres[a].centre + spheres[b].centre) * 0.5F;
        // Ends are relative to the object's position: centres at x 0 and 4 give a middle of 2 and
        // ends at -2 and 2.
        const btVector3 ends[2] = {internal::ToBt(spheres[a].centre - middle),
                                   internal::ToBt(spheres[b].centre - middle)};
        const btScalar radii[2] = {spheres[a].radius, spheres[b].radius};
        add(new btMultiSphereShape(ends, radii, 2), middle);
    }
}

// The count is in pairs, so twice as many indices are read; null just clears the list. Indices are
// checked later, against the spheres they are used with.
void PxCloth::setCollisionCapsules(const PxU32* indexPairs, PxU32 count)
{
    m_Core->capsules.clear();
    for (PxU32 i = 0; indexPairs != nullptr && i < 2 * count; ++i)
        m_Core->capsules.push_back(indexPairs[i]);
}
} // namespace physx

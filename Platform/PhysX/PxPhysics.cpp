/*
 * Puts rigid actors, shapes, materials and collision geometry on top of Bullet, together with the
 * one physics object that creates them. An actor owns its shapes and a core holding the Bullet
 * object; a shape that changes tells its actor, which marks the core dirty and queues it with the
 * scene, if it is in one. Dynamic actors keep their settings in their own fields and push them
 * into the Bullet body in a single pass, so a setter stores first and applies afterwards. Bullet
 * places a body by its centre of mass, so poses are converted through the local mass frame on the
 * way in and out. Setters that refuse a value report an error and leave the old state in place.
 * The physics object must exist before materials are made, and it releases the remaining ones when
 * it goes.
 */
#include "Platform/PhysX/PxPhysics.h"

#include "Platform/PhysX/PxKitCore.h"
#include "Platform/PhysX/PxScene.h"

#include <algorithm>

namespace physx
{
namespace physics_detail
{
// The one live physics object, or null. PxCreatePhysics sets it, PxPhysics::release clears it, and
// PxMaterial::release goes through it to find the list it has to leave.
PxPhysics* s_Physics = nullptr;

bool IsPositiveFinite(float value)
{
    // The finite test is there for infinity, which would pass the comparison alone; NaN fails
    // both.
    return std::isfinite(value) && value > 0.0F;
}
} // namespace physics_detail

// Geometry.

PxGeometry PxGeometry::Box(const PxVec3& halfExtents)
{
    // The geometry factories fill in only the fields of their own type and check nothing. Bad
    // sizes and null meshes are caught later by isValid, which createShape and setGeometry call
    // before they accept a geometry.
    PxGeometry geometry;
    geometry.type = PxGeometryType::kBox;
    geometry.halfExtents = halfExtents;
    return geometry;
}

PxGeometry PxGeometry::Sphere(float radius)
{
    PxGeometry geometry;
    geometry.type = PxGeometryType::kSphere;
    geometry.radius = radius;
    return geometry;
}

PxGeometry PxGeometry::Capsule(float radius, float halfHeight)
{
    PxGeometry geometry;
    geometry.type = PxGeometryType::kCapsule;
    // The half height covers the straight part only, without the round caps: radius 0.5 and half
    // height 2 give a total length of 5.
    geometry.radius = radius;
    geometry.halfHeight = halfHeight;
    return geometry;
}

PxGeometry PxGeometry::TriangleMesh(PxTriangleMesh* mesh)
{
    PxGeometry geometry;
    geometry.type = PxGeometryType::kTriangleMesh;
    geometry.triangleMesh = mesh;
    return geometry;
}

PxGeometry PxGeometry::ConvexMesh(PxConvexMesh* mesh)
{
    PxGeometry geometry;
    geometry.type = PxGeometryType::kConvexMesh;
    geometry.convexMesh = mesh;
    return geometry;
}

PxGeometry PxGeometry::HeightField(PxHeightField* heightField, float heightScale, float rowScale, float columnScale)
{
    PxGeometry geometry;
    geometry.type = PxGeometryType::kHeightField;
    geometry.heightField = heightField;
    // The three scales turn grid units into lengths: heights along local Y, rows along X and
    // columns along Z, as PxGetWorldBounds lays them out.
    geometry.heightScale = heightScale;
    geometry.rowScale = rowScale;
    geometry.columnScale = columnScale;
    return geometry;
}

bool PxGeometry::isValid() const
{
    using physics_detail::IsPositiveFinite;
    // Looks only at the fields the type uses. For meshes and height fields the pointer is tested
    // but not the content behind it. A type without a case counts as invalid.
    switch (type)
    {
        case PxGeometryType::kBox:
            return IsPositiveFinite(halfExtents.x) && IsPositiveFinite(halfExtents.y) &&
                   IsPositiveFinite(halfExtents.z);
        case PxGeometryType::kSphere: return IsPositiveFinite(radius);
        case PxGeometryType::kCapsule: return IsPositiveFinite(radius) && IsPositiveFinite(halfHeight);
        case PxGeometryType::kTriangleMesh: return triangleMesh != nullptr;
        case PxGeometryType::kConvexMesh: return convexMesh != nullptr;
        case PxGeometryType::kHeightField:
            return heightField != nullptr && IsPositiveFinite(heightScale) && IsPositiveFinite(rowScale) &&
                   IsPositiveFinite(columnScale);
        default: return false;
    }
}

PxBounds3 PxGetWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
    // Needs a geometry that passes isValid, since the mesh and height field pointers are followed
    // unchecked. Inflation is a factor on the half size, not a margin: 1 gives the plain box, and
    // 1.1 makes it a tenth larger on each axis about its centre.
    if (geometry.type == PxGeometryType::kHeightField)
    {
        // The grid's local box, its eight corners turned into the world.
        const PxHeightField& field = *geometry.heightField;
        // N samples span N - 1 cells, so 5 rows at a row scale of 2 reach from 0 to 8 along X.
        const PxVec3 localMax(float(field.getNbRows() - 1) * geometry.rowScale,
                              field.getMaxHeight() * geometry.heightScale,
                              float(field.getNbColumns() - 1) * geometry.columnScale);
        // The lowest height need not be zero, so the bottom of the box comes from the field, while
        // rows and columns start at the local origin.
        const float low = field.getMinHeight() * geometry.heightScale;
        PxVec3 min = pose.transform(PxVec3(0.0F, low, 0.0F)), max = min;
        // The three bits of the number choose low or high on X, Y and Z: corner 5 is binary 101
        // and takes the far X, the low Y and the far Z. Corner 0 already seeded min and max, so
        // the loop starts at 1.
        for (int corner = 1; corner < 8; ++corner)
        {
            const PxVec3 v = pose.transform(PxVec3((corner & 1) ? localMax.x : 0.0F, (corner & 2) ? localMax.y : low,
                                                   (corner & 4) ? localMax.z : 0.0F));
            min = PxVec3(std::fmin(min.x, v.x), std::fmin(min.y, v.y), std::fmin(min.z, v.z));
            max = PxVec3(std::fmax(max.x, v.x), std::fmax(max.y, v.y), std::fmax(max.z, v.z));
        }
        const PxVec3 centre = (min + max) * 0.5F, half = (max - min) * (0.5F * inflation);
        return PxBounds3{centre - half, centre + half};
    }
    if (geometry.type == PxGeometryType::kTriangleMesh || geometry.type == PxGeometryType::kConvexMesh)
    {
        // The mesh's vertices turned into the world: their box, scaled about its centre.
        const PxU32 count = geometry.triangleMesh != nullptr ? geometry.triangleMesh->getNbVertices()
                                                             : geometry.convexMesh->getNbVertices();
        const PxVec3* vertices = geometry.triangleMesh != nullptr ? geometry.triangleMesh->getVertices()
                                                                  : geometry.convexMesh->getVertices();
        // The first vertex seeds both ends of the box, so the mesh must have at least one.
        PxVec3 min = pose.transform(vertices[0]), max = min;
        for (PxU32 i = 1; i < count; ++i)
        {
            const PxVec3 v = pose.transform(vertices[i]);
            min = PxVec3(std::fmin(min.x, v.x), std::fmin(min.y, v.y), std::fmin(min.z, v.z));
            max = PxVec3(std::fmax(max.x, v.x), std::fmax(max.y, v.y), std::fmax(max.z, v.z));
        }
        const PxVec3 centre = (min + max) * 0.5F, half = (max - min) * (0.5F * inflation);
        return PxBounds3{centre - half, centre + half};
    }
    PxVec3 extents;
    switch (geometry.type)
    {
        case PxGeometryType::kBox:
        {
            // The box's axes in world space, each scaled by its half extent: the world box holds
            // the sum of their absolute values.
            const PxVec3 x = pose.q.rotate(PxVec3(geometry.halfExtents.x, 0.0F, 0.0F));
            const PxVec3 y = pose.q.rotate(PxVec3(0.0F, geometry.halfExtents.y, 0.0F));
            const PxVec3 z = pose.q.rotate(PxVec3(0.0F, 0.0F, geometry.halfExtents.z));
            extents = PxVec3(std::fabs(x.x) + std::fabs(y.x) + std::fabs(z.x),
                             std::fabs(x.y) + std::fabs(y.y) + std::fabs(z.y),
                             std::fabs(x.z) + std::fabs(y.z) + std::fabs(z.z));
            break;
        }
        case PxGeometryType::kSphere: extents = PxVec3(geometry.radius, geometry.radius, geometry.radius); break;
        case PxGeometryType::kCapsule:
        {
            // The capsule lies along its local X axis. Its box is that of the turned centre
            // segment, grown by the radius on each side; unturned, half height 2 and radius 0.5
            // give half extents of (2.5, 0.5, 0.5).
            const PxVec3 axis = pose.q.rotate(PxVec3(geometry.halfHeight, 0.0F, 0.0F));
            extents = PxVec3(std::fabs(axis.x) + geometry.radius, std::fabs(axis.y) + geometry.radius,
                             std::fabs(axis.z) + geometry.radius);
            break;
        }
        default: break;
    }
    // Box, sphere and capsule are centred on the pose, so scaling the half extents is enough here;
    // the branches above have to work out their centre first.
    extents = extents * inflation;
    return PxBounds3{pose.p - extents, pose.p + extents};
}

// Materials.

namespace physics_detail
{
float Combine(float a, float b, PxCombineMode mode)
{
    // With 0.4 and 0.6 the results are 0.4 for min, 0.24 for multiply, 0.6 for max and 0.5 for
    // average. An unknown mode falls back to the average.
    switch (mode)
    {
        case PxCombineMode::kMin: return std::min(a, b);
        case PxCombineMode::kMultiply: return a * b;
        case PxCombineMode::kMax: return std::max(a, b);
        case PxCombineMode::kAverage:
        default: return 0.5F * (a + b);
    }
}

PxCombineMode PairMode(PxCombineMode a, PxCombineMode b)
{
    // When two materials ask for different modes, the one with the larger enum value wins. The
    // numeric order of PxCombineMode is therefore a ranking, and reordering it changes how
    // surfaces behave. Taking the maximum also makes the result independent of which material
    // comes first.
    return PxCombineMode(std::max(int(a), int(b)));
}
} // namespace physics_detail

PxCombinedMaterial PxCombineMaterials(const PxMaterial& a, const PxMaterial& b)
{
    using namespace physics_detail;
    PxCombinedMaterial combined;
    const PxCombineMode friction = PairMode(a.getFrictionCombineMode(), b.getFrictionCombineMode());
    // One material with the flag is enough to remove friction from the pair, whatever the other
    // one says. Restitution is still combined as usual.
    if ((a.getFlags() | b.getFlags()) & kPxMaterialDisableFriction)
    {
        combined.staticFriction = 0.0F;
        combined.dynamicFriction = 0.0F;
    }
    else
    {
        combined.staticFriction = Combine(a.getStaticFriction(), b.getStaticFriction(), friction);
        combined.dynamicFriction = Combine(a.getDynamicFriction(), b.getDynamicFriction(), friction);
    }
    combined.restitution = Combine(a.getRestitution(), b.getRestitution(),
                                   PairMode(a.getRestitutionCombineMode(), b.getRestitutionCombineMode()));
    return combined;
}

void PxMaterial::release()
{
    // Leaves the physics object's list before the memory goes, so that getMaterials cannot hand
    // out a dead pointer. PxPhysics::release also counts on this removal to end its loop.
    if (PxPhysics* physics = physics_detail::s_Physics)
    {
        auto& materials = physics->m_Materials;
        materials.erase(std::remove(materials.begin(), materials.end(), this), materials.end());
    }
    internal::Delete(this);
}

// Shapes.

void PxShape::Changed()
{
    if (m_Actor != nullptr)
        m_Actor->ShapesChanged();
}

PxTransform PxShape::getWorldPose() const
{
    // Needs an owning actor, as m_Actor is followed without a test. The local pose is applied
    // first and the actor's pose after it.
    return m_Actor->getGlobalPose() * m_LocalPose;
}

bool PxShape::setGeometry(const PxGeometry& geometry)
{
    // The sizes of a shape may change but its type may not: a sphere can get a new radius, yet
    // cannot become a box. On failure the old geometry stays.
    if (!geometry.isValid() || geometry.type != m_Geometry.type)
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxShape::setGeometry: the geometry is not valid for this shape.");
        return false;
    }
    m_Geometry = geometry;
    Changed();
    return true;
}

bool PxShape::getBoxGeometry(PxVec3& halfExtents) const
{
    // The output is written only when the shape is a box; otherwise the caller's value is left as
    // it was.
    if (m_Geometry.type != PxGeometryType::kBox)
        return false;
    halfExtents = m_Geometry.halfExtents;
    return true;
}

void PxShape::setFlags(PxU32 flags)
{
    // Keeps the rule createShape applies at creation, so that simulation cannot be switched on
    // later for a triangle mesh on a non-kinematic dynamic actor.
    if (m_Geometry.type == PxGeometryType::kTriangleMesh && (flags & kPxShapeSimulation) && m_Actor != nullptr &&
        !m_Actor->CarriesSolidMeshes())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxShape::setFlags: a triangle mesh simulates only on a static or kinematic actor.");
        return;
    }
    // Replaces the whole set of flags, so a caller who wants to change one bit has to pass the
    // others along as well.
    m_Flags = flags;
    Changed();
}

void PxShape::setLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__, "PxShape::setLocalPose: the pose is not valid.");
        return;
    }
    m_LocalPose = pose;
    Changed();
}

// Actors.

PxRigidActor::PxRigidActor(PxActorType type, const PxTransform& pose) : m_Type(type), m_Pose(pose)
{
    m_Core = internal::New<PxActorCore>();
    m_Core->actor = this;
    // Stands in as the collision shape while the actor has no shapes of its own, because the
    // Bullet object needs one from the start.
    m_Core->empty = new btEmptyShape();
    if (type == kPxActorRigidDynamic)
    {
        // The mass and inertia of 1 are starting values that ApplyMassAndFlags replaces. There is
        // no motion state, so the pose is set on the body directly below.
        btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, m_Core->empty, btVector3(1.0F, 1.0F, 1.0F));
        info.m_angularDamping = 0.05F;
        btRigidBody* body = new btRigidBody(info);
        body->setCenterOfMassTransform(internal::ToBt(pose));
        m_Core->object = body;
    }
    else
    {
        btCollisionObject* object = new btCollisionObject();
        object->setCollisionShape(m_Core->empty);
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        object->setWorldTransform(internal::ToBt(pose));
        m_Core->object = object;
    }
    // Leads from a Bullet object back to its actor. The flag below is added to the existing ones,
    // since plain assignment would drop CF_STATIC_OBJECT from a static actor.
    m_Core->object->setUserPointer(this);
    // Every contact point takes its friction and restitution from the two shapes' materials
    // (PxScene.cpp), not from the library's values of the object.
    m_Core->object->setCollisionFlags(m_Core->object->getCollisionFlags() |
                                      btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

PxRigidActor::~PxRigidActor()
{
    // The vehicle is detached while the body and the core still exist.
    if (m_Core->vehicle != nullptr)
        internal::DetachVehicle(*m_Core->vehicle);
    for (PxShape* shape : m_Shapes)
        internal::Delete(shape);
    // The collision object goes before the Bullet shapes it points at. A Bullet compound does not
    // own its children, so they are deleted one by one, and the core goes last because all these
    // pointers are read from it.
    delete m_Core->object;
    for (btCollisionShape* shape : m_Core->shapes)
        delete shape;
    delete m_Core->compound;
    delete m_Core->empty;
    internal::Delete(m_Core);
}

bool PxRigidActor::CarriesSolidMeshes() const
{
    // Triangle meshes may simulate only on actors that contacts do not push around: any
    // non-dynamic actor, or a dynamic one flagged kinematic. The type test comes first because the
    // cast is valid only for a dynamic actor.
    return m_Type != kPxActorRigidDynamic ||
           (static_cast<const PxRigidDynamic*>(this)->getRigidBodyFlags() & kPxRigidBodyKinematic) != 0;
}

void PxRigidActor::ShapesChanged()
{
    // Does not rebuild anything itself. The flag is set even outside a scene, so the change stays
    // recorded on the core, while the queue exists only inside one.
    m_Core->shapesDirty = true;
    if (m_Scene != nullptr)
        m_Scene->QueueActorUpdate(*m_Core);
}

PxTransform PxRigidActor::getGlobalPose() const
{
    // For a static actor the stored pose is the truth. A dynamic one is moved by the simulation,
    // so its pose is worked out from the Bullet body and m_Pose is not consulted.
    if (m_Type != kPxActorRigidDynamic)
        return m_Pose;
    const PxTransform cmass = static_cast<const PxRigidDynamic*>(this)->getCMassLocalPose();
    const PxTransform body = internal::FromBt(m_Core->object->getWorldTransform());
    // body = actor * cmass, so actor = body * inverse(cmass).
    const PxQuat inverse = cmass.q.getConjugate();
    // With the mass centre at (0, 1, 0), no rotation and the body at (0, 5, 0), the actor is at
    // (0, 4, 0).
    return body * PxTransform(inverse.rotate(-cmass.p), inverse);
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!pose.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::setGlobalPose: the pose is not valid.");
        return;
    }
    m_Pose = pose;
    if (m_Type == kPxActorRigidDynamic)
    {
        btRigidBody* body = static_cast<btRigidBody*>(m_Core->object);
        // The reverse of getGlobalPose: Bullet wants the pose of the mass centre, so the local
        // mass frame is multiplied on before the transform is handed over.
        body->setCenterOfMassTransform(internal::ToBt(pose * static_cast<PxRigidDynamic*>(this)->getCMassLocalPose()));
        // A direct move cancels a kinematic target set earlier, and getKinematicTarget returns
        // false until a new one arrives.
        m_Core->hasTarget = false;
        if (autowake && !(static_cast<PxRigidDynamic*>(this)->getRigidBodyFlags() & kPxRigidBodyKinematic))
            body->activate(true);
    }
    else
        m_Core->object->setWorldTransform(internal::ToBt(pose));
    // The shapes themselves are unchanged, so only the bounds are marked, not shapesDirty.
    m_Core->boundsDirty = true;
    if (m_Scene != nullptr)
        m_Scene->QueueActorUpdate(*m_Core);
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial& material, PxU32 flags)
{
    if (!geometry.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::createShape: the geometry is not valid.");
        return nullptr;
    }
    // Stricter than the mesh rule below: a height field is refused on every actor that is not
    // static, kinematic ones included, and whatever its flags are.
    if (geometry.type == PxGeometryType::kHeightField && m_Type != kPxActorRigidStatic)
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::createShape: height fields belong on static actors.");
        return nullptr;
    }
    // A mesh without the simulation flag is accepted on any actor; only simulating ones need a
    // static or kinematic owner.
    if (geometry.type == PxGeometryType::kTriangleMesh && (flags & kPxShapeSimulation) && !CarriesSolidMeshes())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::createShape: a triangle mesh simulates only on a static or kinematic "
                              "actor.");
        return nullptr;
    }
    PxShape* shape = internal::New<PxShape>(geometry, material, flags, *this);
    if (shape == nullptr)
        return nullptr;
    // The shape joins the list before Changed is called, so it already belongs to the actor when
    // the update is queued. The actor owns it from here on, and the returned pointer lasts until
    // detachShape or the end of the actor.
    m_Shapes.push_back(shape);
    shape->Changed();
    return shape;
}

void PxRigidActor::detachShape(PxShape& shape, bool)
{
    // Detaching also destroys the shape, so the caller's reference is dead after a successful
    // call. A shape of another actor is reported and left alone. The unnamed second argument has
    // no effect.
    auto found = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (found == m_Shapes.end())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::detachShape: the shape is not attached to this actor.");
        return;
    }
    // The scene hears about the removal while the shape is still alive and still in the list.
    if (m_Scene != nullptr)
        m_Scene->ShapeRemoved(shape);
    m_Shapes.erase(found);
    ShapesChanged();
    if (m_Scene != nullptr)
    {
        // The library's shapes still name the kit shape until the rebuild: it happens now.
        m_Scene->QueueActorUpdate(*m_Core);
    }
    internal::Delete(&shape);
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    // Fills at most bufferSize entries from startIndex on, which lets a caller read a long list in
    // pages as UpdateMass does. A start beyond the end writes nothing and returns 0.
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_Shapes[i];
    return written;
}

void PxRigidActor::release()
{
    // The actor leaves its scene before it is destroyed, so the scene is not left holding a
    // deleted actor. Its shapes go with it in the destructor.
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    internal::Delete(this);
}

// Dynamic actors.

namespace physics_detail
{
btRigidBody& Body(const PxActorCore& core)
{
    // Valid only for the core of a dynamic actor, where the constructor stored a btRigidBody; a
    // static actor has a plain btCollisionObject.
    return *static_cast<btRigidBody*>(core.object);
}

void ReportNotDynamic(const char* what)
{
    // The file and line reported are those of this helper, so the text has to name the method that
    // failed.
    internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__, what);
}
} // namespace physics_detail

void PxRigidDynamic::ApplyMassAndFlags()
{
    // Rewrites the body's settings from the stored fields, so it can run again at any time with
    // the same result. It also reads the scene and the core's inner radius: after either changes,
    // gravity and continuous detection are right only once this has run again.
    btRigidBody& body = physics_detail::Body(*m_Core);
    const bool kinematic = (m_RigidBodyFlags & kPxRigidBodyKinematic) != 0;
    int flags = body.getCollisionFlags() & ~int(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    // A kinematic body is not moved by what it touches: it takes no mass in the solver.
    if (kinematic)
        body.setMassProps(0.0F, btVector3(0.0F, 0.0F, 0.0F));
    else
        body.setMassProps(m_Mass, internal::ToBt(m_Inertia));
    // Bullet keeps the inverse inertia in world space as well, and it must be recomputed from the
    // new local values and the current rotation.
    body.updateInertiaTensor();
    // Kinematic bodies never sleep: the step must see every target.
    if (kinematic)
        body.forceActivationState(DISABLE_DEACTIVATION);
    else if (body.getActivationState() == DISABLE_DEACTIVATION)
        body.forceActivationState(ACTIVE_TAG);
    if (m_ActorFlags & kPxActorDisableGravity)
    {
        // The flag keeps the Bullet world from writing its own gravity into the body when the body
        // is added; the zero clears what was set before.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0.0F, 0.0F, 0.0F));
    }
    else
    {
        body.setFlags(body.getFlags() & ~int(BT_DISABLE_WORLD_GRAVITY));
        // Bullet turns this acceleration into a force using the body's mass, so it has to come
        // after setMassProps.
        if (m_Scene != nullptr)
            body.setGravity(internal::ToBt(m_Scene->getGravity()));
    }
    body.setDamping(m_LinearDamping, m_AngularDamping);
    // The threshold is a kinetic energy per unit of mass, v * v / 2, while Bullet compares speeds.
    // A threshold of 0.005 becomes sqrt(0.01) = 0.1, used for linear and angular speed alike.
    const float speed = std::sqrt(2.0F * std::max(m_SleepThreshold, 0.0F));
    body.setSleepingThresholds(speed, speed);
    // Continuous detection (the body's flag in a scene that allows it): a step that would carry the
    // body further than its inner sphere sweeps that sphere along the way and stops the body where
    // it first meets a shape whose pair asks for continuous contacts (PxScene.cpp).
    const bool continuous = (m_RigidBodyFlags & kPxRigidBodyEnableCCD) && !kinematic && m_Scene != nullptr &&
                            (m_Scene->getFlags() & kPxSceneEnableContinuousCollision) && m_Core->innerRadius > 0.0F;
    // A motion threshold of 0 switches the sweep off in Bullet, so bodies that do not qualify are
    // reset here too.
    body.setCcdMotionThreshold(continuous ? m_Core->innerRadius : 0.0F);
    body.setCcdSweptSphereRadius(continuous ? m_Core->innerRadius : 0.0F);
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    if (!(m_RigidBodyFlags & kPxRigidBodyKinematic) || !target.isValid())
    {
        physics_detail::ReportNotDynamic(
            "PxRigidDynamic::setKinematicTarget: the actor is not kinematic, or the target is not valid.");
        return;
    }
    // Only stores the target; the body does not move in this call. A second target set before the
    // first is used replaces it.
    m_Core->target = target;
    m_Core->hasTarget = true;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!(m_RigidBodyFlags & kPxRigidBodyKinematic) || !m_Core->hasTarget)
        return false;
    target = m_Core->target;
    return true;
}

void PxRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag flag, bool on)
{
    const PxU32 flags = on ? (m_RigidBodyFlags | flag) : (m_RigidBodyFlags & ~PxU32(flag));
    // Setting a flag to the value it already has ends here and saves putting the body back into
    // the world.
    if (flags == m_RigidBodyFlags)
        return;
    // Leaving the kinematic state would put a simulating triangle mesh on a freely moving body,
    // which createShape and setFlags also refuse. The check runs before anything is stored, so a
    // refusal changes nothing.
    if ((m_RigidBodyFlags & kPxRigidBodyKinematic) && !(flags & kPxRigidBodyKinematic))
    {
        for (const PxShape* shape : m_Shapes)
        {
            if (shape->getGeometryType() == PxGeometryType::kTriangleMesh && (shape->getFlags() & kPxShapeSimulation))
            {
                internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                                      "PxRigidDynamic::setRigidBodyFlag: an actor with a simulating triangle mesh "
                                      "stays kinematic.");
                return;
            }
        }
    }
    const bool wasKinematic = (m_RigidBodyFlags & kPxRigidBodyKinematic) != 0;
    // Stored before ApplyMassAndFlags, which reads the flags from this field.
    m_RigidBodyFlags = flags;
    if (wasKinematic && !(flags & kPxRigidBodyKinematic))
        m_Core->hasTarget = false;
    ApplyMassAndFlags();
    // The broadphase groups of static and kinematic bodies differ from dynamic ones: the body
    // goes back into the world.
    ShapesChanged();
}

void PxRigidDynamic::setActorFlag(PxActorFlag flag, bool on)
{
    m_ActorFlags = on ? (m_ActorFlags | flag) : (m_ActorFlags & ~PxU32(flag));
    ApplyMassAndFlags();
}

void PxRigidDynamic::setMass(float mass)
{
    // Written as a negated comparison so that NaN is refused too. On a kinematic actor the value
    // is kept, but it reaches the solver only when the actor becomes dynamic again.
    if (!(mass > 0.0F) || !std::isfinite(mass))
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidDynamic::setMass: the mass must be positive.");
        return;
    }
    m_Mass = mass;
    ApplyMassAndFlags();
}

void PxRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    // Zero is allowed: Bullet gives such an axis an inverse inertia of 0, so torques do not turn
    // the body about it.
    if (!inertia.isFinite() || inertia.x < 0.0F || inertia.y < 0.0F || inertia.z < 0.0F)
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidDynamic::setMassSpaceInertiaTensor: the inertia must not be negative.");
        return;
    }
    m_Inertia = inertia;
    ApplyMassAndFlags();
}

void PxRigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidDynamic::setCMassLocalPose: the pose is not valid.");
        return;
    }
    // Must be read before m_CMassLocalPose changes, since getGlobalPose uses that field. The actor
    // then stays where it is and the body moves instead: with the actor at the origin, a new
    // centre of (0, 1, 0) puts the body at (0, 1, 0).
    const PxTransform actorPose = getGlobalPose();
    m_CMassLocalPose = pose;
    btRigidBody& body = physics_detail::Body(*m_Core);
    // The velocities are carried over unchanged, so moving the mass centre does not alter the
    // motion stored in the body.
    const btVector3 linear = body.getLinearVelocity(), angular = body.getAngularVelocity();
    body.setCenterOfMassTransform(internal::ToBt(actorPose * pose));
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
    // The shapes hang on the body's frame, which has just moved relative to the actor, so they
    // have to be placed again.
    ShapesChanged();
}

PxVec3 PxRigidDynamic::getLinearVelocity() const
{
    // This is the velocity of the mass centre, not of the actor's origin; the two differ when the
    // body spins and the centre is offset.
    return internal::FromBt(physics_detail::Body(*m_Core).getLinearVelocity());
}

void PxRigidDynamic::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidDynamic::setLinearVelocity: the velocity is not valid.");
        return;
    }
    btRigidBody& body = physics_detail::Body(*m_Core);
    body.setLinearVelocity(internal::ToBt(velocity));
    // Without autowake a sleeping body stores the velocity but stays asleep. Kinematic bodies are
    // left out because their activation state is fixed by ApplyMassAndFlags.
    if (autowake && !(m_RigidBodyFlags & kPxRigidBodyKinematic))
        body.activate(true);
}

PxVec3 PxRigidDynamic::getAngularVelocity() const
{
    return internal::FromBt(physics_detail::Body(*m_Core).getAngularVelocity());
}

void PxRigidDynamic::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidDynamic::setAngularVelocity: the velocity is not valid.");
        return;
    }
    btRigidBody& body = physics_detail::Body(*m_Core);
    body.setAngularVelocity(internal::ToBt(velocity));
    if (autowake && !(m_RigidBodyFlags & kPxRigidBodyKinematic))
        body.activate(true);
}

void PxRigidDynamic::setLinearDamping(float damping)
{
    // A negative value is raised to 0 without an error, as in the two setters that follow.
    m_LinearDamping = std::max(damping, 0.0F);
    ApplyMassAndFlags();
}

void PxRigidDynamic::setAngularDamping(float damping)
{
    m_AngularDamping = std::max(damping, 0.0F);
    ApplyMassAndFlags();
}

void PxRigidDynamic::setSleepThreshold(float threshold)
{
    m_SleepThreshold = std::max(threshold, 0.0F);
    ApplyMassAndFlags();
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations)
{
    // Both counts are at least 1, so a request for 0 is stored as 1. They are only kept here and
    // not passed to the Bullet body.
    m_PositionIterations = std::max<PxU32>(positionIterations, 1);
    m_VelocityIterations = std::max<PxU32>(velocityIterations, 1);
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const
{
    positionIterations = m_PositionIterations;
    velocityIterations = m_VelocityIterations;
}

bool PxRigidDynamic::isSleeping() const
{
    return physics_detail::Body(*m_Core).getActivationState() == ISLAND_SLEEPING;
}

void PxRigidDynamic::wakeUp()
{
    if (!(m_RigidBodyFlags & kPxRigidBodyKinematic))
        physics_detail::Body(*m_Core).activate(true);
}

void PxRigidDynamic::putToSleep()
{
    if (m_RigidBodyFlags & kPxRigidBodyKinematic)
        return;
    btRigidBody& body = physics_detail::Body(*m_Core);
    // The velocities are cleared first, so that a later wake-up does not continue the old motion.
    body.setLinearVelocity(btVector3(0.0F, 0.0F, 0.0F));
    body.setAngularVelocity(btVector3(0.0F, 0.0F, 0.0F));
    body.setActivationState(ISLAND_SLEEPING);
}

// Mass properties from shapes.

namespace physics_detail
{
// Volume and inertia per unit mass about the shape's own centre, along its own axes.
bool ShapeMass(const PxGeometry& geometry, float& volume, PxVec3& inertia)
{
    // Meshes and height fields give false and leave both outputs unset, so the caller must test
    // the result before using them.
    switch (geometry.type)
    {
        case PxGeometryType::kBox:
        {
            // Half extents (1, 2, 3) mean sides of 2, 4 and 6: volume 48 and inertia (52, 40, 20)
            // / 12, about (4.33, 3.33, 1.67) per unit of mass.
            const PxVec3 size = geometry.halfExtents * 2.0F;
            volume = size.x * size.y * size.z;
            inertia = PxVec3(size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z,
                             size.x * size.x + size.y * size.y) *
                      (1.0F / 12.0F);
            return true;
        }
        case PxGeometryType::kSphere:
        {
            const float r = geometry.radius;
            volume = 4.0F / 3.0F * 3.14159265F * r * r * r;
            inertia = PxVec3(0.4F * r * r, 0.4F * r * r, 0.4F * r * r);
            return true;
        }
        case PxGeometryType::kCapsule:
        {
            // A cylinder along X with two half spheres, mass shared by volume.
            const float r = geometry.radius, h = geometry.halfHeight * 2.0F;
            const float cylinder = 3.14159265F * r * r * h, spheres = 4.0F / 3.0F * 3.14159265F * r * r * r;
            volume = cylinder + spheres;
            // For radius 1 and half height 1, h is 2 and the volumes are about 6.28 and 4.19, so
            // the cylinder takes 0.6 of the mass and the caps 0.4. That gives 0.46 about the axis
            // and 1.21 across it.
            const float mc = cylinder / volume, ms = spheres / volume;
            const float axial = mc * 0.5F * r * r + ms * 0.4F * r * r;
            // The last two terms for the caps move each half sphere from its own position at the
            // end of the cylinder to the capsule's centre.
            const float across =
                mc * (r * r / 4.0F + h * h / 12.0F) + ms * (0.4F * r * r + h * h / 4.0F + 3.0F * h * r / 8.0F);
            inertia = PxVec3(axial, across, across);
            return true;
        }
        default: return false;
    }
}

bool UpdateMass(PxRigidDynamic& body, float amount, bool isMass, const PxVec3* massLocalPose)
{
    // Amount is the total mass when isMass is set and a density otherwise. The body is written
    // only at the very end, so a false result leaves it untouched. Shapes are read in pages of 64,
    // which bounds the buffer but not the number of shapes.
    PxShape* shapes[64];
    struct Part
    {
        float mass;
        PxTransform pose;
        PxVec3 inertia;
    };
    std::vector<Part, internal::KitAllocator<Part>> parts;
    float totalVolume = 0.0F;
    for (PxU32 start = 0; start < body.getNbShapes(); start += 64)
    {
        const PxU32 count = body.getShapes(shapes, 64, start);
        for (PxU32 i = 0; i < count; ++i)
        {
            const PxShape& shape = *shapes[i];
            // Triggers and shapes that do not simulate add no mass. Shapes without a volume
            // formula are skipped below, so a body made only of meshes ends with false.
            if ((shape.getFlags() & kPxShapeTrigger) || !(shape.getFlags() & kPxShapeSimulation))
                continue;
            float volume;
            PxVec3 inertia;
            if (!ShapeMass(shape.getGeometry(), volume, inertia))
                continue;
            // The mass field holds the volume at first; the next loop multiplies it by the
            // density.
            parts.push_back(Part{volume, shape.getLocalPose(), inertia});
            totalVolume += volume;
        }
    }
    if (parts.empty() || !(totalVolume > 0.0F))
        return false;
    // One density serves all parts, so mass is shared by volume. With volumes 2 and 6 and a total
    // mass of 16 the density is 2 and the parts weigh 4 and 12; if they sit at x = 0 and x = 4,
    // the centre is 48 / 16 = 3.
    const float density = isMass ? amount / totalVolume : amount;
    float mass = 0.0F;
    PxVec3 centre(0.0F, 0.0F, 0.0F);
    for (Part& part : parts)
    {
        part.mass *= density;
        mass += part.mass;
        centre = centre + part.pose.p * part.mass;
    }
    if (!(mass > 0.0F) || !std::isfinite(mass))
        return false;
    // A centre given by the caller, in the actor's frame, replaces the computed one, and the
    // inertia below is then measured about that point.
    centre = massLocalPose != nullptr ? *massLocalPose : centre * (1.0F / mass);
    // The inertia tensor about the centre in the actor's frame, then its principal axes.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& part : parts)
    {
        const btMatrix3x3 rotation(internal::ToBt(part.pose.q));
        btMatrix3x3 local(0, 0, 0, 0, 0, 0, 0, 0, 0);
        local[0][0] = part.inertia.x * part.mass;
        local[1][1] = part.inertia.y * part.mass;
        local[2][2] = part.inertia.z * part.mass;
        // Turns the part's inertia from its own axes into the actor's.
        btMatrix3x3 turned = rotation * local * rotation.transpose();
        const btVector3 d = internal::ToBt(part.pose.p - centre);
        const btScalar d2 = d.dot(d);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                turned[r][c] += part.mass * ((r == c ? d2 : 0.0F) - d[r] * d[c]);
        tensor = btMatrix3x3(tensor[0] + turned[0], tensor[1] + turned[1], tensor[2] + turned[2]);
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Afterwards the diagonal of tensor holds the principal moments and axes the rotation to them.
    // The arguments are the tolerance and the limit on the number of steps.
    tensor.diagonalize(axes, btScalar(1e-6), 32);
    btQuaternion rotation;
    axes.getRotation(rotation);
    body.setMass(mass);
    // Rounding can leave a tiny negative moment, which the setter would refuse, so it is raised to
    // 0.
    body.setMassSpaceInertiaTensor(PxVec3(std::max(float(tensor[0][0]), 0.0F), std::max(float(tensor[1][1]), 0.0F),
                                          std::max(float(tensor[2][2]), 0.0F)));
    // The principal axes become the rotation of the mass frame, because the three moments are
    // meaningful only along them.
    body.setCMassLocalPose(PxTransform(centre, internal::FromBt(rotation)));
    return true;
}
} // namespace physics_detail

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, float mass, const PxVec3* massLocalPose)
{
    // Zero, negative and NaN masses give false without an error report; the same holds for the
    // density below.
    return mass > 0.0F && physics_detail::UpdateMass(body, mass, true, massLocalPose);
}

bool PxRigidBodyExt::updateMassAndInertia(PxRigidDynamic& body, float density, const PxVec3* massLocalPose)
{
    return density > 0.0F && physics_detail::UpdateMass(body, density, false, massLocalPose);
}

// The physics object.

PxMaterial* PxPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    // The new material is listed so that PxPhysics::release can free it if the host does not. A
    // failed allocation returns null and is not listed.
    PxMaterial* material = internal::New<PxMaterial>(staticFriction, dynamicFriction, restitution);
    if (material != nullptr)
        m_Materials.push_back(material);
    return material;
}

PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize) const
{
    // Copies as many as fit and returns that number; a result equal to bufferSize can mean that
    // more remain.
    PxU32 written = 0;
    for (PxMaterial* material : m_Materials)
    {
        if (written == bufferSize)
            break;
        buffer[written++] = material;
    }
    return written;
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxPhysics::createRigidStatic: the pose is not valid.");
        return nullptr;
    }
    // A creation can be made to fail on purpose at this point, so callers must be ready for null
    // even with a valid pose.
    if (PxShouldFailCreation(PxCreationFailure::kActor))
        return nullptr;
    // The actor belongs to no scene yet and, unlike a material, is not entered in a list here, so
    // the caller has to keep the pointer.
    return internal::New<PxRigidStatic>(pose);
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxPhysics::createRigidDynamic: the pose is not valid.");
        return nullptr;
    }
    if (PxShouldFailCreation(PxCreationFailure::kActor))
        return nullptr;
    return internal::New<PxRigidDynamic>(pose);
}

PxHeightField* PxPhysics::createHeightField(const PxHeightFieldDesc& description)
{
    return PxCreateHeightField(description);
}

PxScene* PxPhysics::createScene(const PxSceneDesc& description)
{
    if (!description.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxPhysics::createScene: the scene description is not valid.");
        return nullptr;
    }
    if (PxShouldFailCreation(PxCreationFailure::kScene))
        return nullptr;
    return internal::New<PxScene>(description);
}

void PxPhysics::release()
{
    // Materials the host did not release go with the physics object.
    while (!m_Materials.empty())
        m_Materials.back()->release();
    physics_detail::s_Physics = nullptr;
    internal::Delete(this);
}

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool)
{
    // Refuses a different kit version, a foundation other than the current one and a second
    // physics object, all with a plain null. The forced failure is asked for last, so it is
    // consulted only when the call would otherwise go ahead.
    if (version != kPxKitVersion || PxGetFoundation() != &foundation || physics_detail::s_Physics != nullptr ||
        PxShouldFailCreation(PxCreationFailure::kPhysics))
        return nullptr;
    // If the allocation fails the pointer stays null, and a later call may try again.
    physics_detail::s_Physics = internal::New<PxPhysics>(scale);
    return physics_detail::s_Physics;
}

PxPhysics* PxGetPhysics()
{
    // Null before PxCreatePhysics succeeds and again after release.
    return physics_detail::s_Physics;
}
} // namespace physx

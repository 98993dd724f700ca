#include "Platform/PhysX/PxPhysics.h"

#include "Platform/PhysX/PxScene.h"

#include <algorithm>

namespace physx
{
namespace physics_detail
{
PxPhysics* s_Physics = nullptr;

bool IsPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0F;
}
} // namespace physics_detail

// Geometry.

PxGeometry PxGeometry::Box(const PxVec3& halfExtents)
{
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
    geometry.radius = radius;
    geometry.halfHeight = halfHeight;
    return geometry;
}

bool PxGeometry::isValid() const
{
    using physics_detail::IsPositiveFinite;
    switch (type)
    {
        case PxGeometryType::kBox:
            return IsPositiveFinite(halfExtents.x) && IsPositiveFinite(halfExtents.y) &&
                   IsPositiveFinite(halfExtents.z);
        case PxGeometryType::kSphere: return IsPositiveFinite(radius);
        case PxGeometryType::kCapsule: return IsPositiveFinite(radius) && IsPositiveFinite(halfHeight);
        default: return false;
    }
}

PxBounds3 PxGetWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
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
            const PxVec3 axis = pose.q.rotate(PxVec3(geometry.halfHeight, 0.0F, 0.0F));
            extents = PxVec3(std::fabs(axis.x) + geometry.radius, std::fabs(axis.y) + geometry.radius,
                             std::fabs(axis.z) + geometry.radius);
            break;
        }
        default: break;
    }
    extents = extents * inflation;
    return PxBounds3{pose.p - extents, pose.p + extents};
}

// Materials.

void PxMaterial::release()
{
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
    if (m_Actor != nullptr && m_Actor->m_Scene != nullptr)
        m_Actor->m_Scene->markQueryStructureDirty();
}

bool PxShape::setGeometry(const PxGeometry& geometry)
{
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
    if (m_Geometry.type != PxGeometryType::kBox)
        return false;
    halfExtents = m_Geometry.halfExtents;
    return true;
}

void PxShape::setFlags(PxU32 flags)
{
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

PxRigidActor::~PxRigidActor()
{
    for (PxShape* shape : m_Shapes)
        internal::Delete(shape);
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool)
{
    if (!pose.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::setGlobalPose: the pose is not valid.");
        return;
    }
    m_Pose = pose;
    if (m_Scene != nullptr)
        m_Scene->markQueryStructureDirty();
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial& material, PxU32 flags)
{
    if (!geometry.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::createShape: the geometry is not valid.");
        return nullptr;
    }
    PxShape* shape = internal::New<PxShape>(geometry, material, flags, *this);
    if (shape == nullptr)
        return nullptr;
    m_Shapes.push_back(shape);
    shape->Changed();
    return shape;
}

void PxRigidActor::detachShape(PxShape& shape, bool)
{
    auto found = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (found == m_Shapes.end())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxRigidActor::detachShape: the shape is not attached to this actor.");
        return;
    }
    m_Shapes.erase(found);
    if (m_Scene != nullptr)
        m_Scene->markQueryStructureDirty();
    internal::Delete(&shape);
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_Shapes[i];
    return written;
}

void PxRigidActor::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    internal::Delete(this);
}

// The physics object.

PxMaterial* PxPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    PxMaterial* material = internal::New<PxMaterial>(staticFriction, dynamicFriction, restitution);
    if (material != nullptr)
        m_Materials.push_back(material);
    return material;
}

PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize) const
{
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
    if (PxShouldFailCreation(PxCreationFailure::kActor))
        return nullptr;
    return internal::New<PxRigidStatic>(pose);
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
    if (version != kPxKitVersion || PxGetFoundation() != &foundation || physics_detail::s_Physics != nullptr ||
        PxShouldFailCreation(PxCreationFailure::kPhysics))
        return nullptr;
    physics_detail::s_Physics = internal::New<PxPhysics>(scale);
    return physics_detail::s_Physics;
}

PxPhysics* PxGetPhysics()
{
    return physics_detail::s_Physics;
}
} // namespace physx

/*
 * Runs one simulated cloth between the skinning of its mesh and the upload of its vertices.
 * Initialize or AttachToRenderer builds the kit cloth; then, each frame, UpdateFromSkinning turns
 * the skinned vertices into constraints before the physics step, and ReadBack writes the simulated
 * particles into the same buffers after it. Mesh vertices and particles are tied by
 * m_Data.vertexMap, where several vertices may share a particle. Particle positions, constraints
 * and collision spheres are in the root bone's frame without its scale, or in world space when
 * there is no root bone. Settings, coefficients and colliders survive Release, so a rebuilt cloth
 * takes them up again.
 */
#include "Runtime/Physics/ClothSimulation.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Physics/ClothRendererServices.h"
#include "Runtime/Physics/WheelRoutines.h"

#include <algorithm>
#include <cstring>

namespace ClothSimulationDetail
{
// Shared by all cloths and read anew at each use, so a newly installed table takes effect at the
// next call. The pointer is not owned.
const ClothRendererServices* s_RendererServices = nullptr;
} // namespace ClothSimulationDetail

void SetClothRendererServices(const ClothRendererServices* services)
{
    ClothSimulationDetail::s_RendererServices = services;
}

const ClothRendererServices* GetClothRendererServices()
{
    return ClothSimulationDetail::s_RendererServices;
}

ClothSimulation::ClothSimulation()
    : m_Coefficients(kMemPhysics), m_Cloth(nullptr), m_Enabled(true), m_OutputVertices(nullptr),
      m_OutputNormals(nullptr), m_OutputStride(0), m_MeanScale(1.0F), m_ResetRequested(false), m_SimulationBlend(1.0F),
      m_SkinnedPositions(kMemPhysics), m_SpherePairs(kMemPhysics), m_CapsuleColliders(kMemPhysics),
      m_SphereList(kMemPhysics), m_CapsulePairs(kMemPhysics), m_SphereData(kMemPhysics), m_RootBone(nullptr),
      m_Transform(nullptr), m_Scene(nullptr), m_InstanceID(0), m_Renderer(nullptr), m_Mesh(nullptr),
      m_MeshVertexCount(0)
{
}

bool ClothSimulation::Initialize(const Mesh& mesh, const Matrix3x3f& rootRotationScale, physx::PxClothScene& scene,
                                 SInt32 instanceID)
{
    // This path links no renderer and has no root bone, so after Release the root frame is the
    // world and RendererMeshChanged stays false.
    Release();
    return Build(mesh, rootRotationScale, scene, instanceID);
}

bool ClothSimulation::AttachToRenderer(Transform& transform, physx::PxClothScene& scene, SInt32 instanceID)
{
    // Must come before the link below: Release unlinks the old renderer, which may be the very one
    // found here, and would undo the new link.
    Release();
    const ClothRendererServices* services = GetClothRendererServices();
    SkinnedMeshRenderer* renderer = services != nullptr ? services->findRenderer(transform) : nullptr;
    if (renderer == nullptr)
    {
        ErrorStringInstanceID("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", instanceID);
        return false;
    }
    services->linkCloth(*renderer, this);
    // Stored before the mesh is checked, so that a renderer without a mesh stays attached and
    // UpdateFromSkinning can build the cloth once a mesh appears. The link also stays when the
    // build fails, until Release.
    m_Renderer = renderer;
    m_Transform = &transform;
    m_Scene = &scene;
    m_InstanceID = instanceID;
    const Mesh* mesh = services->getMesh(*renderer);
    if (mesh == nullptr)
        return false;
    // Coefficients are indexed by particle and mean nothing for another mesh. Release leaves
    // m_Mesh and m_MeshVertexCount alone for this comparison; on a first attach m_Mesh is null, so
    // coefficients set beforehand are kept.
    if (m_Mesh != nullptr && (m_Mesh != mesh || m_MeshVertexCount != mesh->GetVertexCount()))
        m_Coefficients.clear();
    Matrix3x3f rootRotationScale;
    rootRotationScale.SetScale(Vector3f(1, 1, 1));
    m_MeanScale = 1.0F;
    m_RootBone = services->getRootBone(*renderer);
    if (Transform* root = m_RootBone)
    {
        root->GetWorldRotationAndScale(rootRotationScale);
        // Distances are single numbers and can't follow an uneven scale, so they use the mean of
        // the three axes: a scale of (1, 2, 3) gives 2.
        const Vector3f scale = root->GetLossyScale();
        m_MeanScale = (scale.x + scale.y + scale.z) / 3.0F;
    }
    return Build(*mesh, rootRotationScale, scene, instanceID);
}

bool ClothSimulation::Build(const Mesh& mesh, const Matrix3x3f& rootRotationScale, physx::PxClothScene& scene,
                            SInt32 instanceID)
{
    // Recorded before the cloth is created, so a mesh that yields no cloth counts as seen and
    // isn't tried again at each update, just when the mesh or its vertex count changes.
    m_Mesh = &mesh;
    m_MeshVertexCount = mesh.GetVertexCount();
    // Makes the next UpdateFromSkinning place the new cloth at the root bone at once instead of
    // moving it there.
    m_PosePlaced = false;
    const AABB& bounds = mesh.GetLocalAABB();
    // Caps the width of the separation spheres. Bounds from (-1, -1, -1) to (1, 1, 1) have a
    // diagonal of about 3.46, so this is about 1.73.
    m_HalfDiagonal = 0.5F * Magnitude(bounds.GetMax() - bounds.GetMin());
    m_Cloth = CreateClothFromMesh(mesh, rootRotationScale, m_Coefficients, scene, m_Data, instanceID);
    if (m_Cloth == nullptr)
        return false;
    m_Cloth->userData = this;
    m_OutputVertices = nullptr;
    m_OutputNormals = nullptr;
    m_OutputStride = 0;
    // Colliders may have been set while there was no cloth; this hands them over. It needs m_Cloth
    // and m_RootBone to be set already.
    SetupCollisionSpheres();
    UpdateWorldBounds();
    // The settings must know the cloth before ApplySettings, which does nothing without one.
    m_Settings.SetCloth(m_Cloth);
    m_Settings.ApplySettings();
    return true;
}

void ClothSimulation::UpdateWorldBounds()
{
    // This zero box at the origin remains when there is no cloth or no valid box comes out of the
    // particles.
    m_WorldBounds = AABB(Vector3f::zero, Vector3f::zero);
    if (m_Cloth == nullptr)
        return;
    const physx::PxU32 count = m_Cloth->getNbParticles();
    dynamic_array<physx::PxVec3> positions(kMemTempAlloc);
    positions.resize_uninitialized(count);
    m_Cloth->getParticlePositions(positions.data());
    // Particles lie in the root bone's frame without its scale, so the matrix back to world must
    // leave the scale out too.
    Matrix4x4f rootToWorld = Matrix4x4f::identity;
    if (m_RootBone != nullptr)
        m_RootBone->GetLocalToWorldMatrixNoScale(rootToWorld);
    MinMaxAABB box;
    for (const physx::PxVec3& p : positions)
        box.Encapsulate(rootToWorld.MultiplyPoint3(Vector3f(p.x, p.y, p.z)));
    if (box.IsValid())
        m_WorldBounds = AABB(box);
}

void ClothSimulation::SetSphereColliders(const ClothSphereColliderPair* pairs, size_t count)
{
    // Copies the pairs but not the colliders they point to. Those must outlive their use here,
    // since UpdateCollisionSpheres reads them again at each update.
    m_SpherePairs.assign(pairs, pairs + count);
    SetupCollisionSpheres();
}

void ClothSimulation::SetCapsuleColliders(const ClothCapsuleCollider* const* capsules, size_t count)
{
    m_CapsuleColliders.assign(capsules, capsules + count);
    SetupCollisionSpheres();
}

// Builds the list of spheres and the index pairs that join two of them into a capsule. Colliders
// without a transform are left out here, and UpdateCollisionSpheres relies on that: it
// dereferences the transform of each entry. Call this again whenever a collider is added, removed
// or loses its transform.
void ClothSimulation::SetupCollisionSpheres()
{
    m_SphereList.clear();
    m_CapsulePairs.clear();
    // Returns the index of a sphere, adding it when new, so a sphere shared by pairs is listed
    // once: pairs (A, B) and (B, C) give the spheres A, B, C and the indices 0, 1, 1, 2.
    const auto indexOf = [this](const ClothSphereCollider* sphere) {
        for (size_t i = 0; i < m_SphereList.size(); ++i)
        {
            if (m_SphereList[i].sphere == sphere)
                return physx::PxU32(i);
        }
        m_SphereList.push_back(CollisionSphere{sphere, nullptr, 0.0F});
        return physx::PxU32(m_SphereList.size() - 1);
    };
    for (const ClothSphereColliderPair& pair : m_SpherePairs)
    {
        const bool first = pair.first != nullptr && pair.first->transform != nullptr;
        const bool second = pair.second != nullptr && pair.second->transform != nullptr;
        // The 0 for an absent sphere is a filler and is never used as an index, because a capsule
        // needs both.
        const physx::PxU32 a = first ? indexOf(pair.first) : 0;
        const physx::PxU32 b = second ? indexOf(pair.second) : 0;
        // A pair with one usable sphere, or the same sphere twice, adds that sphere alone and no
        // capsule.
        if (first && second && pair.first != pair.second)
        {
            m_CapsulePairs.push_back(a);
            m_CapsulePairs.push_back(b);
        }
    }
    for (const ClothCapsuleCollider* capsule : m_CapsuleColliders)
    {
        if (capsule == nullptr || capsule->transform == nullptr)
            continue;
        // A capsule becomes two spheres, one for each end of its axis (-1 and 1), appended after
        // the others: with three spheres already listed, its ends are 3 and 4.
        m_SphereList.push_back(CollisionSphere{nullptr, capsule, -1.0F});
        m_SphereList.push_back(CollisionSphere{nullptr, capsule, 1.0F});
        m_CapsulePairs.push_back(physx::PxU32(m_SphereList.size() - 2));
        m_CapsulePairs.push_back(physx::PxU32(m_SphereList.size() - 1));
    }
    if (m_Cloth != nullptr)
    {
        // Two indices make one capsule, so four indices are passed as a count of 2.
        m_Cloth->setCollisionCapsules(m_CapsulePairs.data(), physx::PxU32(m_CapsulePairs.size() / 2));
        UpdateCollisionSpheres();
    }
}

// Recomputes centres and radii from the colliders' current transforms, in the order of
// m_SphereList. That order must not change here, because the capsule indices given to the cloth
// refer to it.
void ClothSimulation::UpdateCollisionSpheres()
{
    // World to the root bone's frame, without its scale.
    Matrix4x4f worldToRoot = Matrix4x4f::identity;
    if (m_RootBone != nullptr)
        m_RootBone->GetWorldToLocalMatrixNoScale(worldToRoot);
    m_SphereData.resize_uninitialized(m_SphereList.size());
    for (size_t i = 0; i < m_SphereList.size(); ++i)
    {
        const CollisionSphere& entry = m_SphereList[i];
        Vector3f centre;
        float radius;
        if (entry.sphere != nullptr)
        {
            const Transform& transform = *entry.sphere->transform;
            centre = SphereColliderWorldCenter(transform, entry.sphere->centre);
            radius = SphereColliderScaledRadius(entry.sphere->radius, transform.GetLossyScale());
        }
        else
        {
            const Transform& transform = *entry.capsule->transform;
            const CapsuleShape& capsule = entry.capsule->capsule;
            const Vector3f scale = transform.GetLossyScale();
            Vector3f axis = Vector3f::zero;
            // Directions 0, 1 and 2 are x, y and z; any other value falls back to y.
            axis[capsule.direction >= 0 && capsule.direction <= 2 ? capsule.direction : 1] = 1.0F;
            axis = RotateVectorByQuat(transform.GetRotation(), axis);
            // The axis is rotated but not scaled, since the cylinder length already accounts for
            // the scale. With a length of 2 the two spheres sit 1 to either side of the centre.
            centre = transform.TransformPoint(capsule.centre) +
                     axis * (entry.end * 0.5F * CapsuleCylinderLength(capsule, scale));
            radius = CapsuleScaledRadius(capsule, scale);
        }
        // The matrix has no scale, so only the centre needs converting; a world radius has the
        // same length in the root frame.
        centre = worldToRoot.MultiplyPoint3(centre);
        m_SphereData[i].centre = physx::PxVec3(centre.x, centre.y, centre.z);
        m_SphereData[i].radius = radius;
    }
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionSpheres(m_SphereData.data(), physx::PxU32(m_SphereData.size()));
}

// Drops the cloth and the renderer link, and may be called again with nothing built. The mesh
// pointer, its vertex count, the coefficients, the settings and the collider lists stay for the
// next build.
void ClothSimulation::Release()
{
    // Detached first, so that no later setter reaches a released cloth.
    m_Settings.SetCloth(nullptr);
    if (m_Cloth != nullptr)
        m_Cloth->release();
    m_Cloth = nullptr;
    if (m_Renderer != nullptr)
    {
        // The services may have been uninstalled since the attach; then there is nothing to unlink
        // through.
        if (const ClothRendererServices* services = GetClothRendererServices())
            services->linkCloth(*m_Renderer, nullptr);
    }
    m_Renderer = nullptr;
    m_RootBone = nullptr;
    m_Transform = nullptr;
    m_Scene = nullptr;
    m_OutputVertices = nullptr;
    m_OutputNormals = nullptr;
    m_OutputStride = 0;
    m_WorldBounds = AABB(Vector3f::zero, Vector3f::zero);
}

bool ClothSimulation::RendererMeshChanged() const
{
    const ClothRendererServices* services = GetClothRendererServices();
    if (m_Renderer == nullptr || services == nullptr)
        return false;
    const Mesh* mesh = services->getMesh(*m_Renderer);
    // The vertex count is compared as well because the same mesh object can be refilled, which
    // would leave vertexMap with the wrong number of entries. A mesh that has gone missing also
    // counts as a change.
    return mesh != m_Mesh || (mesh != nullptr && mesh->GetVertexCount() != m_MeshVertexCount);
}

void ClothSimulation::UpdateFromSkinning(UInt8* vertices, UInt8* normals, UInt32 stride)
{
    // Done before the buffers are read: vertexMap has to match the mesh they were skinned from.
    if (RendererMeshChanged())
    {
        Transform* transform = m_Transform;
        physx::PxClothScene* scene = m_Scene;
        if (transform != nullptr && scene != nullptr)
            AttachToRenderer(*transform, *scene, m_InstanceID);
    }
    if (m_Cloth != nullptr && vertices != nullptr && stride >= sizeof(Vector3f))
    {
        // The cloth's frame follows the root bone's world pose; the first update after a build and
        // a reset place it there at once.
        if (m_RootBone != nullptr)
        {
            Vector3f position;
            Quaternionf rotation;
            m_RootBone->GetPositionAndRotation(position, rotation);
            const physx::PxTransform pose(physx::PxVec3(position.x, position.y, position.z),
                                          physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w));
            // Reads m_ResetRequested, which is cleared further down; clearing it earlier would
            // lose the jump to the new pose.
            if (m_ResetRequested || !m_PosePlaced)
                m_Cloth->setGlobalPose(pose);
            else
                m_Cloth->setTargetPose(pose);
            m_PosePlaced = true;
        }
        // The skinned position of each particle: the last mesh vertex mapped to it.
        const physx::PxU32 count = m_Cloth->getNbParticles();
        dynamic_array<physx::PxVec3> skinned(kMemTempAlloc);
        skinned.resize_uninitialized(count);
        // Starting from the current positions gives a particle with no mapped vertex a defined
        // value, as the array is uninitialized. With a vertexMap of 0, 1, 0, particle 0 ends up
        // with the position of vertex 2.
        m_Cloth->getParticlePositions(skinned.data());
        for (size_t v = 0; v < m_Data.vertexMap.size(); ++v)
        {
            const UInt16 particle = m_Data.vertexMap[v];
            if (particle >= count)
                continue;
            Vector3f position;
            std::memcpy(&position, vertices + v * stride, sizeof(position));
            skinned[particle] = physx::PxVec3(position.x, position.y, position.z);
        }
        // A reset waits here until an update has both a cloth and a usable vertex buffer.
        if (m_ResetRequested)
        {
            m_Cloth->setParticlePositions(skinned.data());
            m_ResetRequested = false;
        }
        // Kept for ReadBack, which blends them with the simulated positions.
        m_SkinnedPositions.resize_uninitialized(count);
        for (physx::PxU32 i = 0; i < count; ++i)
            m_SkinnedPositions[i] = Vector3f(skinned[i].x, skinned[i].y, skinned[i].z);
        dynamic_array<physx::PxClothSphere> constraints(kMemTempAlloc);
        constraints.resize_uninitialized(count);
        bool anyFinite = false;
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            const float maxDistance =
                i < m_Coefficients.size() ? m_Coefficients[i].maxDistance : ClothCoefficient::kUnconstrained;
            constraints[i].centre = skinned[i];
            // The unconstrained marker is passed on unscaled so that it keeps its value. A max
            // distance of 0.5 at a mean scale of 2 gives a radius of 1; particles past the end of
            // the coefficients are unconstrained.
            const bool finite = maxDistance < ClothCoefficient::kUnconstrained;
            constraints[i].radius = finite ? maxDistance * m_MeanScale : ClothCoefficient::kUnconstrained;
            anyFinite |= finite;
        }
        // A blend below 1 sends constraints even if none is finite, because ReadBack blends only
        // while the cloth has some.
        if (anyFinite || m_SimulationBlend < 1.0F)
            m_Cloth->setMotionConstraints(constraints.data());
        else if (m_Cloth->getNbMotionConstraints() != 0)
            m_Cloth->setMotionConstraints(nullptr);
        if (normals != nullptr)
            UpdateSeparationConstraints(skinned.data(), normals, stride, count);
    }
    // Recorded even without a cloth. ReadBack writes through these pointers after the step, so the
    // buffers must stay valid until then.
    m_OutputVertices = vertices;
    m_OutputNormals = normals;
    m_OutputStride = stride;
    UpdateCollisionSpheres();
}

void ClothSimulation::UpdateSeparationConstraints(const physx::PxVec3* skinned, const UInt8* normals, UInt32 stride,
                                                  physx::PxU32 count)
{
    // Each particle keeps out of a sphere behind its skinned position (along the skinned normal of
    // the last vertex mapped to it): the collision sphere distance deep, K = min(half the mesh's
    // diagonal, 2 x max distance) wide.
    dynamic_array<physx::PxVec3> particleNormals(count, physx::PxVec3(0, 0, 0), kMemTempAlloc);
    for (size_t v = 0; v < m_Data.vertexMap.size(); ++v)
    {
        const UInt16 particle = m_Data.vertexMap[v];
        if (particle >= count)
            continue;
        Vector3f normal;
        std::memcpy(&normal, normals + v * stride, sizeof(normal));
        particleNormals[particle] = physx::PxVec3(normal.x, normal.y, normal.z);
    }
    dynamic_array<physx::PxClothSphere> separations(kMemTempAlloc);
    separations.resize_uninitialized(count);
    bool anyFinite = false;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const ClothCoefficient coefficient = i < m_Coefficients.size() ? m_Coefficients[i] : ClothCoefficient();
        // With a half diagonal of 1.5, a max distance of 0.5 gives k = 1, while 5 is capped at
        // 1.5. For k = 1, a collision sphere distance of 0.2 and a mean scale of 1, the centre
        // lies 1.2 behind the skinned position and the surface 0.2 behind it.
        const float k = std::min(m_HalfDiagonal, 2.0F * coefficient.maxDistance);
        separations[i].centre = skinned[i] - particleNormals[i] * (coefficient.collisionSphereDistance + k);
        separations[i].radius = k * m_MeanScale;
        anyFinite |= coefficient.collisionSphereDistance < ClothCoefficient::kUnconstrained;
    }
    // One finite distance is enough to send a sphere for each particle; with none, spheres left
    // from an earlier update are removed.
    if (anyFinite)
        m_Cloth->setSeparationConstraints(separations.data());
    else if (m_Cloth->getNbSeparationConstraints() != 0)
        m_Cloth->setSeparationConstraints(nullptr);
}

void ClothSimulation::ReadBack()
{
    // On an early return the buffers keep what the skinning wrote, so a disabled cloth shows its
    // plain skinned shape.
    if (m_OutputVertices == nullptr || m_Cloth == nullptr || !m_Enabled || m_OutputStride < sizeof(Vector3f))
        return;
    const physx::PxU32 count = m_Cloth->getNbParticles();
    dynamic_array<physx::PxVec3> simulated(kMemTempAlloc);
    simulated.resize_uninitialized(count);
    m_Cloth->getParticlePositions(simulated.data());
    for (physx::PxU32 i = 0; i < count && i < m_Data.positions.size(); ++i)
        m_Data.positions[i] = Vector3f(simulated[i].x, simulated[i].y, simulated[i].z);
    // Needs the positions copied just above. The normals follow the simulated shape, even where
    // the written positions are blended.
    if (m_OutputNormals != nullptr)
        ComputeClothNormals(m_Data.positions, m_Data.triangles, m_Data.normals);
    // The size check makes sure that each particle has a skinned position to blend with.
    const bool blend = m_SimulationBlend < 1.0F && m_Cloth->getNbMotionConstraints() != 0 &&
                       m_SkinnedPositions.size() == m_Data.positions.size();
    for (size_t v = 0; v < m_Data.vertexMap.size(); ++v)
    {
        const UInt16 particle = m_Data.vertexMap[v];
        if (particle >= m_Data.positions.size())
            continue;
        // The blend is the share of the simulation: at 0.25, a skinned coordinate of 0 and a
        // simulated one of 4 give 1.
        const Vector3f position = blend ? m_SkinnedPositions[particle] * (1.0F - m_SimulationBlend) +
                                              m_Data.positions[particle] * m_SimulationBlend
                                        : m_Data.positions[particle];
        // Vertices that share a particle get the same position and normal, which keeps seams
        // closed.
        std::memcpy(m_OutputVertices + v * m_OutputStride, &position, sizeof(Vector3f));
        if (m_OutputNormals != nullptr)
            std::memcpy(m_OutputNormals + v * m_OutputStride, &m_Data.normals[particle], sizeof(Vector3f));
    }
    UpdateWorldBounds();
}

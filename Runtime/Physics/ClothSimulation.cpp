#include "Runtime/Physics/ClothSimulation.h"

#include <cstring>

ClothSimulation::ClothSimulation()
    : m_Coefficients(kMemPhysics), m_Cloth(nullptr), m_Enabled(true), m_OutputVertices(nullptr),
      m_OutputNormals(nullptr), m_OutputStride(0), m_MeanScale(1.0F), m_ResetRequested(false)
{
}

bool ClothSimulation::Initialize(const Mesh& mesh, const Matrix3x3f& rootRotationScale, physx::PxClothScene& scene,
                                 SInt32 instanceID)
{
    Release();
    m_Cloth = CreateClothFromMesh(mesh, rootRotationScale, m_Coefficients, scene, m_Data, instanceID);
    if (m_Cloth == nullptr)
        return false;
    m_Cloth->userData = this;
    m_OutputVertices = nullptr;
    m_OutputNormals = nullptr;
    m_OutputStride = 0;
    m_Settings.SetCloth(m_Cloth);
    m_Settings.ApplySettings();
    return true;
}

void ClothSimulation::Release()
{
    m_Settings.SetCloth(nullptr);
    if (m_Cloth != nullptr)
        m_Cloth->release();
    m_Cloth = nullptr;
}

void ClothSimulation::UpdateFromSkinning(UInt8* vertices, UInt8* normals, UInt32 stride)
{
    if (m_Cloth != nullptr && vertices != nullptr && stride >= sizeof(Vector3f))
    {
        // The skinned position of each particle: the last mesh vertex mapped to it.
        const physx::PxU32 count = m_Cloth->getNbParticles();
        dynamic_array<physx::PxVec3> skinned(kMemTempAlloc);
        skinned.resize_uninitialized(count);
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
        if (m_ResetRequested)
        {
            m_Cloth->setParticlePositions(skinned.data());
            m_ResetRequested = false;
        }
        dynamic_array<physx::PxClothSphere> constraints(kMemTempAlloc);
        constraints.resize_uninitialized(count);
        bool anyFinite = false;
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            const float maxDistance =
                i < m_Coefficients.size() ? m_Coefficients[i].maxDistance : ClothCoefficient::kUnconstrained;
            constraints[i].centre = skinned[i];
            const bool finite = maxDistance < ClothCoefficient::kUnconstrained;
            constraints[i].radius = finite ? maxDistance * m_MeanScale : ClothCoefficient::kUnconstrained;
            anyFinite |= finite;
        }
        if (anyFinite)
            m_Cloth->setMotionConstraints(constraints.data());
        else if (m_Cloth->getNbMotionConstraints() != 0)
            m_Cloth->setMotionConstraints(nullptr);
    }
    m_OutputVertices = vertices;
    m_OutputNormals = normals;
    m_OutputStride = stride;
}

void ClothSimulation::ReadBack()
{
    if (m_OutputVertices == nullptr || m_Cloth == nullptr || !m_Enabled || m_OutputStride < sizeof(Vector3f))
        return;
    const physx::PxU32 count = m_Cloth->getNbParticles();
    dynamic_array<physx::PxVec3> simulated(kMemTempAlloc);
    simulated.resize_uninitialized(count);
    m_Cloth->getParticlePositions(simulated.data());
    for (physx::PxU32 i = 0; i < count && i < m_Data.positions.size(); ++i)
        m_Data.positions[i] = Vector3f(simulated[i].x, simulated[i].y, simulated[i].z);
    if (m_OutputNormals != nullptr)
        ComputeClothNormals(m_Data.positions, m_Data.triangles, m_Data.normals);
    for (size_t v = 0; v < m_Data.vertexMap.size(); ++v)
    {
        const UInt16 particle = m_Data.vertexMap[v];
        if (particle >= m_Data.positions.size())
            continue;
        std::memcpy(m_OutputVertices + v * m_OutputStride, &m_Data.positions[particle], sizeof(Vector3f));
        if (m_OutputNormals != nullptr)
            std::memcpy(m_OutputNormals + v * m_OutputStride, &m_Data.normals[particle], sizeof(Vector3f));
    }
}

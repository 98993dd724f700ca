#pragma once
// The simulated half of a cloth: its kit cloth made from the skinned mesh (ClothMesh.h), the
// settings it applies, and the read-back that writes the simulated positions and recomputed
// normals into the skinned renderer's output buffers. The skinning update hands it those buffers
// through IPhysics::WriteClothToSkinnedBuffers; after each cloth step ReadBack fills them.
//   ClothSimulation cloth;
//   cloth.Initialize(mesh, rootRotationScale, *clothScene, instanceID);
//   cloth.UpdateFromSkinning(vertices, normals, stride);      // the skinning pass's outputs
//   clothScene->simulate(dt);
//   cloth.ReadBack();
//
// Main thread.

#include "Runtime/Physics/ClothMesh.h"
#include "Runtime/Physics/ClothSettings.h"

class ClothSimulation
{
public:
    ClothSimulation();
    ~ClothSimulation() { Release(); }
    ClothSimulation(const ClothSimulation&) = delete;
    ClothSimulation& operator=(const ClothSimulation&) = delete;

    // Releases the old cloth, then builds one from the mesh in the scene (false, logged, when the
    // mesh makes none) and applies the settings.
    bool Initialize(const Mesh& mesh, const Matrix3x3f& rootRotationScale, physx::PxClothScene& scene,
                    SInt32 instanceID);
    void Release();
    physx::PxCloth* GetCloth() const { return m_Cloth; }

    ClothSettings& GetSettings() { return m_Settings; }
    dynamic_array<ClothCoefficient>& GetCoefficients() { return m_Coefficients; }
    const ClothMeshData& GetMeshData() const { return m_Data; }
    // Read-back is skipped while disabled.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // The mean of the root bone's lossy scale, which the motion radii follow (1 by default).
    void SetMeanScale(float scale) { m_MeanScale = scale; }
    // The next skinning update puts the particles at their skinned positions.
    void RequestReset() { m_ResetRequested = true; }

    // The buffers the skinned vertices were written to (positions, and normals or null, stride
    // bytes apart per vertex). On a reset request the particles move to their skinned positions;
    // each particle may then leave its skinned position by its coefficient's max distance times
    // the mean scale (no motion constraints while every particle is unconstrained). ReadBack
    // writes to the same buffers.
    void UpdateFromSkinning(UInt8* vertices, UInt8* normals, UInt32 stride);
    // Each mesh vertex takes its particle's simulated position and, with a normal buffer, the
    // normal recomputed from the particles.
    void ReadBack();

private:
    ClothSettings m_Settings;
    dynamic_array<ClothCoefficient> m_Coefficients;
    ClothMeshData m_Data;
    physx::PxCloth* m_Cloth;
    bool m_Enabled;
    UInt8* m_OutputVertices;
    UInt8* m_OutputNormals;
    UInt32 m_OutputStride;
    float m_MeanScale;
    bool m_ResetRequested;
};

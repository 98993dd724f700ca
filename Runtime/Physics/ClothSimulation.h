#pragma once
// The simulated half of a cloth: its kit cloth made from the skinned mesh (ClothMesh.h), the
// settings it applies, and the read-back that writes the simulated positions and recomputed
// normals into the skinned renderer's output buffers. The skinning update hands it those buffers
// through IPhysics::WriteClothToSkinnedBuffers; after each cloth step ReadBack fills them. A cloth
// on a game object finds the skinned renderer of its transform (ClothRendererServices.h), links it
// and builds from its mesh, turned by the renderer's root bone:
//   ClothSimulation cloth;
//   cloth.AttachToRenderer(transform, *clothScene, instanceID);   // or Initialize(mesh, ...) alone
//   cloth.UpdateFromSkinning(vertices, normals, stride);      // the skinning pass's outputs
//   clothScene->simulate(dt);
//   cloth.ReadBack();
//
// Main thread.

#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Physics/CapsuleRules.h"
#include "Runtime/Physics/ClothMesh.h"
#include "Runtime/Physics/ClothSettings.h"

class SkinnedMeshRenderer;
class Transform;

// A sphere-shaped collider as a cloth sees it: its transform, and its centre and radius there.
struct ClothSphereCollider
{
    Transform* transform = nullptr;
    Vector3f centre = Vector3f::zero;
    float radius = 0.5F;
};

// Two sphere colliders the cloth collides with; with both given and different, also the capsule
// between them.
struct ClothSphereColliderPair
{
    const ClothSphereCollider* first = nullptr;
    const ClothSphereCollider* second = nullptr;
};

// A capsule-shaped collider as a cloth sees it: its transform and its capsule there.
struct ClothCapsuleCollider
{
    Transform* transform = nullptr;
    CapsuleShape capsule;
};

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
    // Releases the old cloth, then finds the skinned renderer of the transform ("Cannot initialize
    // Cloth: Missing SkinnedMeshRenderer component", an error with the instance ID, without one),
    // links it to this cloth and builds from its mesh turned by its root bone's world rotation and
    // scale, the motion radii following the root's mean lossy scale. Coefficients made for another
    // mesh or vertex count are dropped first. False when no cloth was made (the renderer stays
    // linked while it has no mesh, so a mesh given later builds it).
    bool AttachToRenderer(Transform& transform, physx::PxClothScene& scene, SInt32 instanceID);
    // Releases the kit cloth and unlinks the renderer.
    void Release();
    // The linked renderer is going: released without unlinking it.
    void ForgetRenderer()
    {
        m_Renderer = nullptr;
        Release();
    }
    physx::PxCloth* GetCloth() const { return m_Cloth; }
    SkinnedMeshRenderer* GetRenderer() const { return m_Renderer; }

    ClothSettings& GetSettings() { return m_Settings; }
    dynamic_array<ClothCoefficient>& GetCoefficients() { return m_Coefficients; }
    const ClothMeshData& GetMeshData() const { return m_Data; }
    // Read-back is skipped while disabled.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // The mean of the root bone's lossy scale, which the motion radii follow (1 by default).
    void SetMeanScale(float scale) { m_MeanScale = scale; }
    // The next skinning update puts the particles at their skinned positions.
    void RequestReset() { m_ResetRequested = true; }
    // 1: the read-back writes the simulated positions; below 1 it mixes in the skinned ones (0: the
    // skin alone), which keeps motion constraints on even while every particle is unconstrained.
    void SetSimulationBlend(float blend) { m_SimulationBlend = blend; }
    float GetSimulationBlend() const { return m_SimulationBlend; }

    // The colliders the cloth collides with (kept by reference; they must outlive their use or be
    // set again): each distinct sphere collider of the pairs, the capsule of a pair of two, and
    // each capsule collider as its two end spheres and the capsule between them. Every skinning
    // update hands the kit their spheres in the root bone's frame (its world pose without scale).
    void SetSphereColliders(const ClothSphereColliderPair* pairs, size_t count);
    void SetCapsuleColliders(const ClothCapsuleCollider* const* capsules, size_t count);
    // The box round the particles in the world (through the root bone's world pose without scale),
    // stored at the build and refreshed by every read-back; empty at the origin without a cloth.
    const AABB& GetWorldBounds() const { return m_WorldBounds; }

    // The spheres of the last skinning update: centre and radius each.
    const dynamic_array<physx::PxClothSphere>& GetCollisionSpheres() const { return m_SphereData; }

    // The buffers the skinned vertices were written to (positions, and normals or null, stride
    // bytes apart per vertex), which lie in the root bone's frame: an attached cloth's frame
    // follows the root bone's world pose (its target pose; placed at once by the first update
    // after a build and by a reset). On a reset request the particles move to their skinned positions;
    // each particle may then leave its skinned position by its coefficient's max distance times
    // the mean scale (no motion constraints while every particle is unconstrained and the blend is
    // 1). With normals, each particle also keeps out of a separation sphere behind its skinned
    // position (its coefficient's collision sphere distance deep; none while every distance is
    // unconstrained). An attached cloth whose renderer's mesh or vertex count changed is built again first.
    // ReadBack writes to the same buffers.
    void UpdateFromSkinning(UInt8* vertices, UInt8* normals, UInt32 stride);
    // Each mesh vertex takes its particle's simulated position and, with a normal buffer, the
    // normal recomputed from the particles; below a blend of 1 the position is
    // (1 - blend) x skinned + blend x simulated.
    void ReadBack();

private:
    bool Build(const Mesh& mesh, const Matrix3x3f& rootRotationScale, physx::PxClothScene& scene, SInt32 instanceID);
    bool RendererMeshChanged() const;
    // The sphere list and capsule pairs from the colliders, the pairs handed to the kit.
    void SetupCollisionSpheres();
    void UpdateSeparationConstraints(const physx::PxVec3* skinned, const UInt8* normals, UInt32 stride,
                                     physx::PxU32 count);
    void UpdateCollisionSpheres();
    void UpdateWorldBounds();

    // An entry of the sphere list: a sphere collider, or one end (-1, +1) of a capsule collider.
    struct CollisionSphere
    {
        const ClothSphereCollider* sphere;
        const ClothCapsuleCollider* capsule;
        float end;
    };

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
    float m_SimulationBlend;
    // Each particle's skinned position of the last skinning update (the motion constraints' centres).
    dynamic_array<Vector3f> m_SkinnedPositions;
    // The attachment: the transform and scene to build again in, the linked renderer, and the mesh
    // and vertex count the coefficients were made for.
    dynamic_array<ClothSphereColliderPair> m_SpherePairs;
    dynamic_array<const ClothCapsuleCollider*> m_CapsuleColliders;
    dynamic_array<CollisionSphere> m_SphereList;
    dynamic_array<physx::PxU32> m_CapsulePairs;
    dynamic_array<physx::PxClothSphere> m_SphereData;
    Transform* m_RootBone;
    Transform* m_Transform;
    physx::PxClothScene* m_Scene;
    SInt32 m_InstanceID;
    SkinnedMeshRenderer* m_Renderer;
    const Mesh* m_Mesh;
    UInt32 m_MeshVertexCount;
    // Half the diagonal of the mesh's bounds: the widest separation sphere.
    float m_HalfDiagonal;
    AABB m_WorldBounds;
    bool m_PosePlaced;
};

#pragma once
// What a cloth makes of its skinned mesh: the mesh's welded positions become the particles (turned
// and scaled by the root bone's world rotation and scale), its triangles the cloth's (degenerate
// ones dropped), each vertex maps to its particle, and a coefficient per particle says how far
// the particle may leave its skinned position (0: fixed; unconstrained by default).
//   dynamic_array<ClothCoefficient> coefficients(kMemPhysics);
//   ClothMeshData data;
//   physx::PxCloth* cloth = CreateClothFromMesh(mesh, rootRotationScale, coefficients, *clothScene, data, id);
//
// Main thread.

#include "Platform/PhysX/PxCloth.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;

struct ClothCoefficient
{
    static constexpr float kUnconstrained = 3.4028235e38F;
    float maxDistance = kUnconstrained;
    float collisionSphereDistance = kUnconstrained;
};

struct ClothMeshData
{
    dynamic_array<Vector3f> positions{kMemPhysics};
    dynamic_array<UInt16> triangles{kMemPhysics};
    // Mesh vertex -> particle.
    dynamic_array<UInt16> vertexMap{kMemPhysics};
    dynamic_array<Vector3f> normals{kMemPhysics};
    dynamic_array<physx::PxClothParticle> particles{kMemPhysics};
    bool hasFixedParticles = false;
};

// Triangles with two equal indices go, each replaced by the last triangle (which is checked in
// its turn).
void RemoveDegenerateClothTriangles(dynamic_array<UInt16>& triangles);

// Each particle's normal: the sum of its triangles' unnormalised face normals, normalised; a sum of
// length 1e-5 or less gives (0, 0, 0).
void ComputeClothNormals(const dynamic_array<Vector3f>& positions, const dynamic_array<UInt16>& triangles,
                         dynamic_array<Vector3f>& normals);

// The kit cloth of the mesh in the scene, or null: "Cannot initialize Cloth: Unable to extract
// collision mesh" (error) when the mesh gives no collision data, "All cloth particles are fixed so
// the Cloth component is not initialized" (log) when no coefficient lets a particle move, "Cannot
// initialize Cloth: Could not create PhysX PxClothFabric" (error) when the kit refuses the
// particles; each with the instance ID. The coefficients are sized to the particle count (new
// entries unconstrained); data holds what the cloth keeps of its mesh.
physx::PxCloth* CreateClothFromMesh(const Mesh& mesh, const Matrix3x3f& rootRotationScale,
                                    dynamic_array<ClothCoefficient>& coefficients, physx::PxClothScene& scene,
                                    ClothMeshData& data, SInt32 instanceID);

/*
 * Turns a mesh into the particles, triangles and normals of a cloth. CreateClothFromMesh runs the
 * steps in order: extract the collision data, drop degenerate triangles, compute normals from what
 * is left, then weigh the particles by their coefficients. It gives up with a message and null if
 * a step leaves nothing to simulate. The other two functions work on plain arrays and can be used
 * alone.
 */
#include "Runtime/Physics/ClothMesh.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Physics/CollisionMeshCooking.h"

void RemoveDegenerateClothTriangles(dynamic_array<UInt16>& triangles)
{
    size_t count = triangles.size() / 3;
    // The index advances only past a triangle that is kept, so one moved in from the end is tested
    // too.
    for (size_t i = 0; i < count;)
    {
        const UInt16* t = &triangles[i * 3];
        if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
        {
            ++i;
            continue;
        }
        --count;
        for (int k = 0; k < 3; ++k)
            triangles[i * 3 + k] = triangles[count * 3 + k];
    }
    triangles.resize_uninitialized(count * 3);
}

void ComputeClothNormals(const dynamic_array<Vector3f>& positions, const dynamic_array<UInt16>& triangles,
                         dynamic_array<Vector3f>& normals)
{
    normals.resize_uninitialized(positions.size());
    for (Vector3f& normal : normals)
        normal = Vector3f::zero;
    // Indices left over after the last whole triangle are ignored.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const UInt16 a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // A triangle that names a missing position is skipped whole, since its face normal could
        // not be computed.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size())
            continue;
        // The cross product's length grows with the triangle's area, so larger triangles weigh
        // more in the sum.
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vector3f& normal : normals)
    {
        const float length = Magnitude(normal);
        normal = length > 1e-5F ? normal / length : Vector3f::zero;
    }
}

physx::PxCloth* CreateClothFromMesh(const Mesh& mesh, const Matrix3x3f& rootRotationScale,
                                    dynamic_array<ClothCoefficient>& coefficients, physx::PxClothScene& scene,
                                    ClothMeshData& data, SInt32 instanceID)
{
    if (!ExtractCollisionMeshData(mesh, data.positions, data.triangles, data.vertexMap))
    {
        ErrorStringInstanceID("Cannot initialize Cloth: Unable to extract collision mesh", instanceID);
        return nullptr;
    }
    RemoveDegenerateClothTriangles(data.triangles);
    ComputeClothNormals(data.positions, data.triangles, data.normals);

    const size_t count = data.positions.size();
    coefficients.resize(count, ClothCoefficient());
    data.particles.resize_uninitialized(count);
    data.hasFixedParticles = false;
    bool anyFree = false;
    for (size_t i = 0; i < count; ++i)
    {
        // Just the particles are turned and scaled; data.positions and the normals stay in the
        // mesh's own space.
        const Vector3f p = rootRotationScale.MultiplyVector3(data.positions[i]);
        data.particles[i].position = physx::PxVec3(p.x, p.y, p.z);
        const bool free = coefficients[i].maxDistance > 0.0F;
        // An inverse weight of 0 makes a particle immovable to the solver.
        data.particles[i].inverseWeight = free ? 1.0F : 0.0F;
        anyFree |= free;
        data.hasFixedParticles |= !free;
    }
    // This also catches a mesh that gave no particles at all.
    if (!anyFree)
    {
        ORVEX_LOG_ENTRY("All cloth particles are fixed so the Cloth component is not initialized", kLog, instanceID);
        return nullptr;
    }
    physx::PxCloth* cloth = scene.createCloth(data.particles.data(), physx::PxU32(count), data.triangles.data(),
                                              physx::PxU32(data.triangles.size() / 3));
    if (cloth == nullptr)
        ErrorStringInstanceID("Cannot initialize Cloth: Could not create PhysX PxClothFabric", instanceID);
    return cloth;
}

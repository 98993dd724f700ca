#pragma once
// What stands behind the kit's meshes and height fields (PxMeshes.cpp makes them; the scene's
// shapes and queries read them).

#include "Platform/PhysX/PxKitCore.h"
#include "Platform/PhysX/PxMeshes.h"

namespace physx
{
// What stands behind a mesh: its vertices and triangles and, for triangle meshes, the library's
// tree over them (which scene shapes of the mesh share).
struct PxMeshCore
{
    internal::KitVector<PxVec3> vertices;
    internal::KitVector<PxU32> triangles;
    internal::KitVector<int> libraryIndices;
    btTriangleIndexVertexArray* triangleArray = nullptr;
    btBvhTriangleMeshShape* tree = nullptr;
    PxBounds3 bounds;
};

// The samples of a height field: as given (row-major, for queries) and as floats with rows along
// the library's width (column-major, which its terrain shape reads in place).
struct PxHeightFieldCore
{
    PxU32 rows = 0;
    PxU32 columns = 0;
    internal::KitVector<float> heights;
    internal::KitVector<float> libraryHeights;
    float minHeight = 0.0F;
    float maxHeight = 0.0F;
};
} // namespace physx

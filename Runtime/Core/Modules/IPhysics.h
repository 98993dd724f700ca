#pragma once
// Interface of the 3D physics module; the module publishes its PhysicsModule through SetIPhysics.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>

class CollisionMesh;
class Matrix4x4f;
class Mesh;

class IPhysics
{
public:
    virtual ~IPhysics() = 0;

    // Collision meshes of meshes: kind 0 a triangle mesh, 1 a convex mesh. The module owns what it
    // returns until ReleaseCollisionMesh; null when it cannot make one.
    // From bytes the physics engine cooked before (its own format, handed over unread).
    virtual CollisionMesh* CreateCollisionMesh(int kind, const UInt8* bytes, size_t size) { return nullptr; }
    // Cooked from the mesh's positions and indices, transformed by the matrix.
    virtual CollisionMesh* CookCollisionMesh(Mesh& mesh, int kind, const Matrix4x4f& transform, UInt32 flags)
    {
        return nullptr;
    }
    virtual void ReleaseCollisionMesh(CollisionMesh* collisionMesh) {}
};

inline IPhysics::~IPhysics() = default;

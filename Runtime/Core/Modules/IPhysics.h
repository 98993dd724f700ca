#pragma once
// Interface of the 3D physics module; the module publishes its PhysicsModule through SetIPhysics
// while the engine runs. Subsystems that do not link physics (meshes, the scripting bridge, audio,
// network synchronisation) ask for its services here and skip the work when GetIPhysics is null:
//   if (IPhysics* physics = GetIPhysics())
//       gravity = physics->GetGravity();
// Every operation does nothing (or answers null, zero) unless the module overrides it.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>

namespace Kestro
{
struct Object;
}
class CollisionMesh;
struct CapsuleShape;
class ClothSimulation;
class Matrix4x4f;
class Mesh;
class Object;
class PhysXObject;

// A height field as callers give it: rows x columns signed 16-bit samples, row-major, rows along
// the field's X axis.
struct HeightFieldDescription
{
    UInt32 rows = 0;
    UInt32 columns = 0;
    const SInt16* samples = nullptr;
};

// A rigid body's state as network synchronisation reads and writes it.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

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
    // The cooked bytes of the mesh for a target platform (the bytes a mesh asset bakes); false with
    // the bytes emptied when it cannot be cooked.
    virtual bool CookCollisionMeshForPlatform(Mesh& mesh, int kind, UInt32 targetPlatform, dynamic_array<UInt8>& bytes)
    {
        return false;
    }

    // Rigid bodies (the object must be one): position, rotation, velocity and angular velocity in
    // that order through the body's own setters (a rotation of a length other than 1 is refused,
    // frozen axes stay zero); read back from the body's actor as they are.
    virtual void SetRigidbodyState(Object& rigidbody, const RigidbodyState& state) {}
    virtual void GetRigidbodyState(Object& rigidbody, RigidbodyState& state) {}
    virtual Vector3f GetRigidbodyVelocity(Object& rigidbody) { return Vector3f::zero; }
    // The script Collision of a collision message's contact report (its parameter kind 100004),
    // as the report's receiving side sees it; null without the script face of physics.
    virtual Kestro::Object* CreateScriptCollision(const void* contactReport) { return nullptr; }
    // The physics settings' gravity.
    virtual Vector3f GetGravity() { return Vector3f::zero; }
    // The collider's physic material reference (its instance ID; 0 for none).
    virtual SInt32 GetColliderMaterial(Object& collider) { return 0; }
    // A capsule-shaped collider takes the height; its kit shape (when it has one) follows with the
    // half length of its scaled cylinder, the radius kept. The same height again does nothing.
    virtual void SetCapsuleColliderHeight(CapsuleShape& capsule, float height) {}
    // The mesh reference (instance ID) of a mesh collider; 0 for any other object.
    virtual SInt32 GetColliderMesh(Object& collider) { return 0; }
    // A physics-engine height field of the description; null when the engine refuses it (fewer than
    // 2 or more than 8192 samples a side, more than 2^24 in all, no samples) or does not run.
    virtual PhysXObject* CreateHeightField(const HeightFieldDescription& description) { return nullptr; }
    // Releases what the module made and handed out as a PhysXObject; null does nothing.
    virtual void ReleasePhysXObject(PhysXObject* object) {}
    // The skinning pass's output buffers of a cloth-driven renderer (positions, normals and tangents
    // or null, stride bytes apart per vertex) go to its cloth; with readBack 1 the cloth writes its
    // simulated vertices there at once.
    virtual void WriteClothToSkinnedBuffers(ClothSimulation& cloth, UInt8* vertices, UInt8* normals, UInt8* tangents,
                                            UInt32 stride, int readBack)
    {
    }
    // A cloth-driven renderer goes: its cloth forgets it (without calling back) and releases its
    // kit cloth.
    virtual void OnClothRendererDestroyed(ClothSimulation& cloth) {}
    // Frees a block of the engine's global new; null does nothing.
    virtual void DeleteBlock(void* block) {}
};

inline IPhysics::~IPhysics() = default;

#pragma once
// PhysicsModule: the one implementation of IPhysics (Runtime/Core/Modules/IPhysics.h). It holds
// nothing: each operation fetches the physics manager or the body it is given at the call. The
// module's registration (an engine module like the others) creates it while the engine
// initialises and installs it with SetIPhysics; the engine cleanup frees it and installs null.

#include "Runtime/Core/Modules/IPhysics.h"

struct ContactReport;

class PhysicsModule : public IPhysics
{
public:
    CollisionMesh* CreateCollisionMesh(int kind, const UInt8* bytes, size_t size) override;
    CollisionMesh* CookCollisionMesh(Mesh& mesh, int kind, const Matrix4x4f& transform, UInt32 flags) override;
    void ReleaseCollisionMesh(CollisionMesh* collisionMesh) override;
    bool CookCollisionMeshForPlatform(Mesh& mesh, int kind, UInt32 targetPlatform,
                                      dynamic_array<UInt8>& bytes) override;
    void SetRigidbodyState(Object& rigidbody, const RigidbodyState& state) override;
    void GetRigidbodyState(Object& rigidbody, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(Object& rigidbody) override;
    // Through the factory the script face of physics installs.
    Kestro::Object* CreateScriptCollision(const void* contactReport) override;
    Vector3f GetGravity() override;
    SInt32 GetColliderMaterial(Object& collider) override;
    void SetCapsuleColliderHeight(CapsuleShape& capsule, float height) override;
    // No mesh collider class exists in this engine: always 0.
    SInt32 GetColliderMesh(Object& collider) override;
    // A HeightFieldObject (PhysXObject.h).
    PhysXObject* CreateHeightField(const HeightFieldDescription& description) override;
    void ReleasePhysXObject(PhysXObject* object) override;
    // Tangents are not simulated: the cloth leaves them as skinned.
    void WriteClothToSkinnedBuffers(ClothSimulation& cloth, UInt8* vertices, UInt8* normals, UInt8* tangents,
                                    UInt32 stride, int readBack) override;
    void OnClothRendererDestroyed(ClothSimulation& cloth) override;
    void DeleteBlock(void* block) override;
};

// What builds script collisions: the script face of physics installs it (it stands above this
// library); null leaves collision messages to scripts without their record.
typedef Kestro::Object* (*ScriptCollisionFactory)(const ContactReport& report);
void SetScriptCollisionFactory(ScriptCollisionFactory factory);

// The module's life: created and published, then withdrawn and freed (each does nothing twice).
void CreatePhysicsModule();
void DestroyPhysicsModule();
// Adds the two (and a step that does nothing) to the engine's module callback lists.
void RegisterPhysicsModule();

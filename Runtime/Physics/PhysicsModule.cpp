/*
 * Carries out the engine's physics interface by turning each call into work on a body, collider,
 * cloth, cooked mesh or height field. Calls that receive a plain Object recover the concrete type
 * with dynamic_cast, and an object of another type yields no change, zero or a zero vector. The
 * state kept here is two file-level pointers, the published module and the script collision
 * factory. Registration hands the create and destroy functions to the engine's callback lists, and
 * creation must have run before GetIPhysics can return this module.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "Platform/PhysX/PxPhysics.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Physics/CapsuleRules.h"
#include "Runtime/Physics/ClothSimulation.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshCooking.h"
#include "Runtime/Physics/PhysXObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SimulationEvents.h"

#include <cstdint>
#include <new>

namespace PhysicsModuleDetail
{
// Non-null exactly between creation and destruction, which is what makes a repeated call of either
// do nothing.
PhysicsModule* s_Module = nullptr;
// Independent of the module's life: DestroyPhysicsModule leaves it set, so a module created later
// uses the same factory.
ScriptCollisionFactory s_CollisionFactory = nullptr;

void NoModuleStep() {}

// A namespace-scope object, so its constructor runs during static initialisation and nothing has
// to call RegisterPhysicsModule by name.
const EngineModuleRegistrar s_Registrar(&RegisterPhysicsModule);
} // namespace PhysicsModuleDetail

CollisionMesh* PhysicsModule::CreateCollisionMesh(int kind, const UInt8* bytes, size_t size)
{
    // The size is narrowed to 32 bits below. Without the upper bound, 0x100000001 bytes would be
    // passed on as 1.
    if (size == 0 || size > 0xFFFFFFFFU)
        return nullptr;
    // Only kind 1 sets the flag; any other value counts as the other kind. The two cooking calls
    // below map kind the same way.
    return CreateCollisionMeshFromCookedData(kind == 1, bytes, UInt32(size));
}

CollisionMesh* PhysicsModule::CookCollisionMesh(Mesh& mesh, int kind, const Matrix4x4f& transform, UInt32 flags)
{
    return CreateCollisionMeshFromMesh(mesh, kind == 1, transform, flags);
}

bool PhysicsModule::CookCollisionMeshForPlatform(Mesh& mesh, int kind, UInt32 targetPlatform,
                                                 dynamic_array<UInt8>& bytes)
{
    return CookCollisionMeshToBytes(mesh, kind == 1, targetPlatform, bytes);
}

void PhysicsModule::ReleaseCollisionMesh(CollisionMesh* collisionMesh)
{
    if (collisionMesh != nullptr)
        ORVEX_DELETE(collisionMesh, kMemPhysics);
}

void PhysicsModule::SetRigidbodyState(Object& rigidbody, const RigidbodyState& state)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&rigidbody);
    if (body == nullptr)
        return;
    body->SetPosition(state.position);
    body->SetRotation(state.rotation);
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Object& rigidbody, RigidbodyState& state)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&rigidbody);
    // The caller's state stays as it was for an object that is not a rigid body, so it needs
    // meaningful values beforehand.
    if (body == nullptr)
        return;
    state.position = body->GetPosition();
    state.rotation = body->GetRotation();
    state.velocity = body->GetVelocity();
    state.angularVelocity = body->GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Object& rigidbody)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&rigidbody);
    // A zero result can mean a body at rest or an object that is no rigid body; the caller cannot
    // tell them apart.
    return body != nullptr ? body->GetVelocity() : Vector3f::zero;
}

void SetScriptCollisionFactory(ScriptCollisionFactory factory)
{
    PhysicsModuleDetail::s_CollisionFactory = factory;
}

Kestro::Object* PhysicsModule::CreateScriptCollision(const void* contactReport)
{
    using namespace PhysicsModuleDetail;
    if (contactReport == nullptr || s_CollisionFactory == nullptr)
        return nullptr;
    // The cast is unchecked: the pointer must really address a ContactReport.
    return s_CollisionFactory(*static_cast<const ContactReport*>(contactReport));
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager != nullptr ? manager->GetGravity() : Vector3f::zero;
}

SInt32 PhysicsModule::GetColliderMaterial(Object& collider)
{
    Collider* found = dynamic_cast<Collider*>(&collider);
    return found != nullptr ? found->GetMaterialReference() : 0;
}

void PhysicsModule::SetCapsuleColliderHeight(CapsuleShape& capsule, float height)
{
    if (capsule.height == height)
        return;
    // Stored before the shape is looked at, so a capsule that has no kit shape yet still keeps its
    // new height.
    capsule.height = height;
    physx::PxShape* shape = capsule.shape;
    if (shape == nullptr || shape->getGeometryType() != physx::PxGeometryType::kCapsule)
        return;
    // The length follows the collider's world scale; a shape without a collider is unscaled.
    Collider* collider = static_cast<Collider*>(shape->userData);
    Vector3f scale(1.0F, 1.0F, 1.0F);
    if (collider != nullptr && collider->GetGameObjectPtr() != nullptr)
    {
        if (Transform* transform = collider->GetGameObject().QueryTransform())
            scale = transform->GetLossyScale();
    }
    // Works on a copy of the geometry so that its other dimensions are kept, and nothing changes
    // in the kit until setGeometry. The kit wants half the cylinder: a scaled length of 3 gives
    // 1.5.
    physx::PxGeometry geometry = shape->getGeometry();
    geometry.halfHeight = 0.5F * CapsuleCylinderLength(capsule, scale);
    shape->setGeometry(geometry);
    if (collider != nullptr)
    {
        // Must follow setGeometry, since the mass distribution is worked out from the shapes as
        // they now are.
        if (Rigidbody* body = collider->FindAttachedBody())
            body->UpdateMassDistribution();
    }
}

SInt32 PhysicsModule::GetColliderMesh(Object&)
{
    return 0;
}

void HeightFieldObject::Release()
{
    // The kit's field goes first, because m_HeightField cannot be read once the destructor has
    // run.
    if (m_HeightField != nullptr)
        m_HeightField->release();
    // Private destructor: ORVEX_DELETE cannot reach it, so the object ends itself in place.
    this->~HeightFieldObject();
    // Frees only the raw block, matching the NewWithLabel and placement new in CreateHeightField.
    DeleteWithLabel(this, kMemPhysics);
}

PhysXObject* PhysicsModule::CreateHeightField(const HeightFieldDescription& description)
{
    physx::PxPhysics* physics = GetPxPhysics();
    // Widened before multiplying: 65536 rows by 65537 columns is 4295032832, which in 32 bits
    // would wrap to 65536 and could pass the limit.
    const std::uint64_t count = std::uint64_t(description.rows) * description.columns;
    if (physics == nullptr || count > physx::PxHeightFieldDesc::kMaxSamples)
        return nullptr;
    physx::PxHeightFieldDesc kitDescription;
    kitDescription.nbRows = description.rows;
    kitDescription.nbColumns = description.columns;
    // Samples are tightly packed 16-bit heights, so a 2 by 3 grid reads 12 bytes from the caller's
    // array.
    kitDescription.samples.stride = sizeof(SInt16);
    kitDescription.samples.count = physx::PxU32(count);
    kitDescription.samples.data = description.samples;
    physx::PxHeightField* field = physics->createHeightField(kitDescription);
    if (field == nullptr)
        return nullptr;
    // Allocated only once the kit has accepted the description, so a refusal leaves nothing to
    // free. The new object takes over the field and gives it up in Release.
    void* block = NewWithLabel(sizeof(HeightFieldObject), kMemPhysics, 16, __FILE__, __LINE__);
    return new (block) HeightFieldObject(field);
}

void PhysicsModule::ReleasePhysXObject(PhysXObject* object)
{
    if (object != nullptr)
        object->Release();
}

void PhysicsModule::WriteClothToSkinnedBuffers(ClothSimulation& cloth, UInt8* vertices, UInt8* normals, UInt8*,
                                               UInt32 stride, int readBack)
{
    cloth.UpdateFromSkinning(vertices, normals, stride);
    // Reading back comes after the skinned input has been handed over, and only for the exact
    // value 1.
    if (readBack == 1)
        cloth.ReadBack();
}

void PhysicsModule::OnClothRendererDestroyed(ClothSimulation& cloth)
{
    cloth.ForgetRenderer();
}

// The block must come from the global operator new, not from the labelled allocators used
// elsewhere here. No destructor runs, and null is accepted.
void PhysicsModule::DeleteBlock(void* block)
{
    ::operator delete(block);
}

void CreatePhysicsModule()
{
    using namespace PhysicsModuleDetail;
    if (s_Module != nullptr)
        return;
    void* block = NewWithLabel(sizeof(PhysicsModule), kMemPhysics, 16, __FILE__, __LINE__);
    s_Module = new (block) PhysicsModule();
    SetIPhysics(s_Module);
}

void DestroyPhysicsModule()
{
    using namespace PhysicsModuleDetail;
    if (s_Module == nullptr)
        return;
    // Withdrawn before the block is freed, so GetIPhysics does not hand out a dangling pointer.
    SetIPhysics(nullptr);
    // The module holds nothing: its block is freed without a destructor.
    DeleteWithLabel(s_Module, kMemPhysics);
    s_Module = nullptr;
}

void RegisterPhysicsModule()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    modules.initialize.Register(&CreatePhysicsModule);
    modules.unused.Register(&PhysicsModuleDetail::NoModuleStep);
    modules.cleanup.Register(&DestroyPhysicsModule);
}

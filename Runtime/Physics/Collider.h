#pragma once
// Collider: the base of the 3D collider components. A collider owns one shape of the physics kit
// while its game object is active in the hierarchy, it is enabled and physics runs; the shape sits
// on a static actor of its own at the collider's world pose (no rigid-body class exists in this
// engine, so every collider takes this path). The collider keeps the shape in step with its
// state (enabled, active, trigger, layer), its transform (moves, scale, re-parenting) and its game
// object's message receivers (which contact reports the shape asks for), and answers its world
// bounds. BoxCollider (BoxCollider.h) is the one concrete collider.
//
// Shape flags: a trigger answers scene queries and does not simulate; a solid collider does both.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject/Component.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace physx
{
class PxShape;
class PxRigidActor;
}
class Transform;
class Rigidbody;

class Collider : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider, Orvex::Component)
    ORVEX_DECLARE_SERIALIZE

    explicit Collider(MemoryLabel label);
    ~Collider() override;

    static void InitializeClass();

    // Creates the shape (enabled and active), re-applying trigger state, or destroys it.
    void PostLoad(int mode) override;
    // The game object's message mask changed: the shape's contact-report bits follow it.
    void SupportedMessagesDidChange(UInt32 mask) override;
    // The game object left the active hierarchy, or the collider is removed: the shape goes.
    void Deactivate(int operation) override;

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger != 0; }
    // The rigid body whose actor carries the shape, or null for a static collider.
    virtual Object* GetRigidbody() const;
    // The rigid body with an actor on the collider's game object or the nearest of its parents that
    // has one, which the collider's shape goes onto; null when there is none.
    Rigidbody* FindAttachedBody() const;
    // The world box of the shape; without a shape the transform's position and zero extents.
    virtual AABB GetBounds() const;
    // Builds the shape on a new static actor (after destroying the old one).
    virtual void Create() = 0;
    // The transform's scale changed: the shape's geometry follows.
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    void Recreate()
    {
        Cleanup();
        Create();
    }
    // Create when there is no shape, the game object is active in the hierarchy and the collider
    // enabled.
    virtual void CreateIfNeeded();
    // The world pose the shape takes: the transform's position and rotation.
    virtual void GetWorldPose(const Transform& transform, Vector3f& position, Quaternionf& rotation) const;
    // Transform changes (0x1 position, 0x2 rotation, 0x8 scale, 0x20 parent; 0x80000000 the
    // collider's own centre). A new parent may bring another body: the shape moves onto it.
    virtual void TransformChanged(int mask);
    // Places the static actor at the collider's world pose.
    virtual void UpdateStaticPose();

    // The material reference (its instance ID); no physic material class exists in this engine,
    // so every shape takes the kit's default material.
    SInt32 GetMaterialReference() const { return m_Material.instanceID; }
    void SetMaterial(SInt32 materialInstanceID);

    physx::PxShape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }

    // The colliders this one ignores (sorted by address): nothing adds to it in this engine.
    bool IsIgnoring(const Collider* other) const;
    // The main scene is going away with the shape's actor (physics shutdown).
    void ForgetShape() { m_Shape = nullptr; }
    // Contact-report bits of the shape's filter data from a message mask (a body's colliders take
    // the body's game object's).
    void ApplyContactReportBits(UInt32 mask);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Makes the static actor at the identity pose with the shape of the geometry, places it and
    // adds it to the main scene; logs and stays without a shape when the kit refuses. With a
    // rigid body on the game object, the shape goes onto the body's actor instead.
    void CreateStaticShape(const physx::PxGeometry& geometry);
    // Sets the static actor's pose when it is finite, else logs the collider's scene path.
    void SetStaticPose(const Vector3f& position, const Quaternionf& rotation);

    physx::PxShape* m_Shape;

private:
    enum : UInt32
    {
        kEnabledMetaFlags = 0x101
    };

    // The shape flags of the trigger state.
    UInt32 ShapeFlagsForTrigger(UInt32 flags) const;
    // Simulation and query filter word 0: layer and contact-report bits.
    static UInt32 ContactReportBits(UInt32 messageMask);
    void UpdateLayer();

    static void OnLayersChangedMessage(Object* receiver, int messageID, MessageData& data);
    static void OnForceRecreateMessage(Object* receiver, int messageID, MessageData& data);
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);

    PhysicMaterialReference m_Material;
    UInt8 m_IsTrigger;
    UInt8 m_Enabled;
    dynamic_array<const Collider*> m_IgnoredColliders;
    float m_ContactOffset;
};

template<typename TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kNotEditableMetaFlag);
    if (SupportsIsTrigger())
    {
        bool trigger = m_IsTrigger != 0;
        transfer.Transfer(trigger, "m_IsTrigger", kNotEditableMetaFlag);
        m_IsTrigger = trigger ? 1 : 0;
    }
    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", kEnabledMetaFlags);
    m_Enabled = enabled ? 1 : 0;
    transfer.Align();
}

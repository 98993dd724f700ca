#pragma once
// Rigidbody: the component that makes its game object's colliders move under the simulation. It
// owns one dynamic actor of the kit, on which the colliders of its game object put their shapes
// (instead of static actors of their own), and carries the mass properties, constraints, gravity,
// kinematic and collision-detection settings. The fixed step writes the actor's pose back to the
// transform after each step; moving the transform otherwise teleports the actor.
//
//   Rigidbody* body = ...;           // added to a game object with a BoxCollider
//   body->SetMass(2.0F);
//   body->SetConstraints(Rigidbody::kFreezePositionY);
//   body->SetVelocity(Vector3f(1, 2, 3)); // (1, 0, 3)
//
// Limits: mass is clamped to [1e-7, 1e9] (not a number is refused); an inertia tensor must exceed
// 1.1920929e-7 on every axis; a rotation is accepted when finite and its length differs from 1 by
// less than 0.01. Velocities and angular velocities must be finite and at most 1e5 on every axis,
// positions and centres of mass finite and at most 1e7: other values would stop the simulation of
// the body for good, so they are refused (an error the first time for each body and kind) and the
// body goes on as it was.
// Main thread, outside a simulation step.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject/Component.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

namespace physx
{
class PxRigidDynamic;
class PxRigidActor;
} // namespace physx
class Collider;
class Rigidbody;
struct WheelSet;

// A body's entry on the physics manager's list of bodies whose poses are interpolated between
// fixed steps: the pose before the last step, and the skip mark that leaves the body where the
// last step (or a teleport) put it until the next step.
struct RigidbodyInterpolation
{
    explicit RigidbodyInterpolation(Rigidbody& owner) : node(this), body(&owner) {}
    ListNode<RigidbodyInterpolation> node;
    Vector3f previousPosition = Vector3f::zero;
    Quaternionf previousRotation = Quaternionf::identity;
    Rigidbody* body;
    bool skip = true;
};

class Rigidbody : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody, Orvex::Component)
    ORVEX_DECLARE_SERIALIZE

public:
    enum Constraints : int
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
    };

    enum Interpolation : UInt8
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };

    explicit Rigidbody(MemoryLabel label);
    ~Rigidbody() override;

    static void InitializeClass();
    void InitializeDefaults() override;

    // Creates the actor when the game object is active in the hierarchy (else releases it).
    void PostLoad(int mode) override;
    void Deactivate(int operation) override;
    // The game object's receivers decide which contact reports the body's shapes ask for.
    void SupportedMessagesDidChange(UInt32 mask) override;

    // Builds the actor (nothing when it exists with the same in-scene flag) at the transform's
    // pose; the game object's colliders move their shapes onto it.
    void CreateActor(bool inScene);
    // Takes the colliders' shapes off and releases the actor; with recreate the colliders make
    // their shapes again (static ones, when the body is gone for good).
    void ReleaseActor(bool recreateColliders);
    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    // The actor went with its scene (the kit stopped): the body no longer has one.
    void ForgetActor();

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    // 0 discrete, 1 continuous against static colliders, 2 continuous against bodies too (a fast
    // body is then stopped where it first meets them instead of passing through in one step); other
    // values are refused. A change rebuilds the colliders' shapes, whose filter data carry it.
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_AppliedCollisionDetection; }
    // Off: the body's colliders touch nothing (their shapes still answer queries).
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_AppliedDetectCollisions; }
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetCenterOfMass() const;
    bool GetAutomaticInertiaTensor() const { return m_ImplicitTensor; }

    // Frozen axes are zeroed, then the actor takes the velocity (and wakes).
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;

    void SetPosition(const Vector3f& position);
    Vector3f GetPosition() const;
    // Refused ("Rotation quaternions must be unit length.") for a rotation of another length.
    void SetRotation(const Quaternionf& rotation);
    Quaternionf GetRotation() const;
    // A kinematic body moves there during the next step, pushing what it meets; a dynamic one is
    // placed there.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    bool IsSleeping() const;

    // 0 none, 1 interpolate between the last two steps, 2 extrapolate from the last step; a body in
    // the scene with a mode other than 0 is on the manager's interpolation list.
    void SetInterpolation(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    // Links or frees the interpolation entry by the mode and whether the body is in the scene.
    void UpdateInterpolationRegistration();
    RigidbodyInterpolation* GetInterpolationNode() const { return m_InterpolationNode; }

    // The mass properties from the shapes (kinematic: the mass alone).
    void UpdateMassDistribution();
    // Frozen axes: position coordinates from the transform, velocities along them zeroed, rotation
    // about them locked.
    void ApplyConstraints();

    // After a step: the actor's pose to the transform (dynamic, awake bodies only).
    void WritePoseToTransform();

    // The body as a vehicle's chassis: its wheel set (the caller's, kept until it is set again)
    // and its vehicle's index in the vehicle support (-1: none). With a wheel set, every change of
    // the mass, the centre of mass, the inertia rotation or the mass distribution recomputes the
    // wheels' sprung masses, and rebuilding the actor rebuilds the wheels' shapes too.
    void SetWheelSet(WheelSet* wheels, int vehicleIndex);
    WheelSet* GetWheelSet() const { return m_WheelSet; }
    int GetVehicleIndex() const { return m_VehicleIndex; }
    // The vehicle's shapes need new filter data at the next step (nothing without a vehicle).
    void MarkVehicleDirty();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    void ForEachCollider(void (*visit)(Collider&));
    // Every collider whose shape is on the actor makes its shape again.
    void RecreateAttachedColliders();
    static bool IsUnitRotation(const Quaternionf& rotation);
    enum RefusedValue : UInt8
    {
        kRefusedVelocity = 0x1,
        kRefusedAngularVelocity = 0x2,
        kRefusedPosition = 0x4,
        kRefusedCenterOfMass = 0x8,
        kRefusedMass = 0x10,
    };
    // False (with the error, once for this body and kind) for a value the body cannot take.
    bool AcceptsVector(const Vector3f& value, RefusedValue kind);

    // The wheel sets' sprung masses follow the mass.
    void UpdateWheelSprungMasses();

    physx::PxRigidDynamic* m_Actor;
    WheelSet* m_WheelSet;
    int m_VehicleIndex;
    RigidbodyInterpolation* m_InterpolationNode;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene;
    bool m_ImplicitCom;
    bool m_ImplicitTensor;
    bool m_UseGravity;
    bool m_IsKinematic;
    UInt8 m_Interpolate;
    int m_Constraints;
    // Requested (stored) and applied to the shapes.
    int m_CollisionDetection;
    int m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    bool m_AppliedDetectCollisions;
    // Bit 0 cleared whenever a kinematic body's pose is written.
    UInt32 m_Flags;
    // The kinds of refused values already reported (RefusedValue bits).
    UInt8 m_ReportedRefusals;
};

template<typename TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

#pragma once
// WheelCollider: a wheel of a vehicle (class 146), a collider that lives on a rigid body's actor
// only and whose suspension, tyre and offsets sit in the body's wheel set (the vehicle's wheel
// simulation data, WheelRoutines.h). Its shape is a sphere of the scaled radius at the wheel's
// centre that answers queries and takes no part in contacts: the vehicle's suspension ray carries
// the body. The player registers no wheel class, and nothing here makes vehicles: a program that
// does registers the class with WheelCollider::Create, makes the vehicle with the wheel set and
// lists it with the vehicle support (VehicleSupport.h).
//   WheelCollider* wheel = ...;            // on a child of the body's game object
//   wheel->SetRadius(0.35F);
//   wheel->SetWheelIndex(2);               // its wheel in the vehicle's simulation data
//   body->SetWheelSet(&wheels, vehicleIndex);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Physics/Collider.h"

namespace physx
{
class PxVehicle;
}
class WheelCollider;

// A rigid body's vehicle: the kit vehicle (with its wheel simulation data) and its wheel colliders.
struct WheelSet
{
    WheelSet() : wheels(kMemPhysics) {}
    physx::PxVehicle* vehicle = nullptr;
    dynamic_array<WheelCollider*> wheels;
};

class WheelCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(WheelCollider, Collider, 146)

public:
    explicit WheelCollider(MemoryLabel label);
    // The factory a program that registers the class gives the class registry.
    static Object* Create(MemoryLabel label, ObjectCreationMode mode);

    bool SupportsIsTrigger() const override { return false; }
    void SetIsTrigger(bool) override {}
    // The sphere on the attached body's actor (no body: no shape); a body with a wheel set marks its
    // vehicle dirty and the wheel's geometry goes into the simulation data.
    void Create() override;
    void ScaleChanged() override;
    // A new parent or scale, or a new centre, rebuilds the shape; the wheel's moves with its body
    // change nothing.
    void TransformChanged(int mask) override;

    // In the collider's transform space.
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    // The rest position along the suspension travel, as a fraction of it (1: the centre itself).
    void SetSuspensionTargetPosition(float position) { m_SuspensionTargetPosition = position; }
    float GetSuspensionTargetPosition() const { return m_SuspensionTargetPosition; }
    void SetSuspensionDistance(float distance) { m_SuspensionDistance = distance; }
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    // How far above the tyre's bottom the forces act.
    void SetForceAppPointDistance(float distance) { m_ForceAppPointDistance = distance; }
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    // Its wheel in the vehicle's simulation data (-1: none yet).
    void SetWheelIndex(int index) { m_WheelIndex = index; }
    int GetWheelIndex() const { return m_WheelIndex; }
    // The world scale of the wheel's transform.
    Vector3f GetWorldScale() const;
    // The centre in the world.
    Vector3f GetWorldCenter() const;

private:
    Vector3f m_Center;
    float m_Radius;
    float m_SuspensionTargetPosition;
    float m_SuspensionDistance;
    float m_ForceAppPointDistance;
    int m_WheelIndex;
};

// The wheel's offsets from its body's centre of mass into the vehicle's simulation data: its centre
// at the rest position, and the suspension and tyre force application points. False (nothing
// written) without a body with a wheel set, or a wheel index outside the simulation data.
bool UpdateWheelGeometry(WheelCollider& wheel);
// Every enabled wheel's geometry, then the sprung masses of its suspension: the shares of the mass
// that balance the body about its centre of mass (an equal share each when the balance needs a
// negative one), at least 1e-5 each.
void UpdateSprungMasses(Rigidbody& body, WheelSet& wheels, float mass);
// When the wheel's game object is active and the wheel enabled, the wheel makes its shape on the
// body's actor.
void RecreateWheelShape(WheelCollider& wheel, Rigidbody& body);

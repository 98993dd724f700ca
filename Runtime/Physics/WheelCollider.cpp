/*
 * Gives a wheel its query-only sphere on the body's actor and feeds the wheel's position and mass
 * share to the vehicle's simulation data. Setters for radius and centre, scale changes and
 * RecreateWheelShape all end in Create, which rebuilds the shape and, when the body has a wheel
 * set, refreshes the geometry. UpdateSprungMasses refreshes that geometry itself, because it reads
 * the centre offsets back from the simulation data to share out the mass. The wheel index ties a
 * collider to its entry there, and a wheel whose index is out of range is passed over.
 */
#include "Runtime/Physics/WheelCollider.h"

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelRoutines.h"

#include <cmath>

Object* WheelCollider::Create(MemoryLabel label, ObjectCreationMode)
{
    return ORVEX_NEW(WheelCollider, label)(label);
}

WheelCollider::WheelCollider(MemoryLabel label)
    : Collider(label), m_Center(0.0F, 0.0F, 0.0F), m_Radius(0.5F), m_SuspensionTargetPosition(0.5F),
      m_SuspensionDistance(0.3F), m_ForceAppPointDistance(0.0F), m_WheelIndex(-1)
{
}

Vector3f WheelCollider::GetWorldScale() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0F, 1.0F, 1.0F);
}

Vector3f WheelCollider::GetWorldCenter() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    // Without a transform the local centre stands in for the world one.
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

void WheelCollider::Create()
{
    // Runs before the early returns, so it also happens when no new shape can be made.
    Cleanup();
    physx::PxMaterial* material = GetPhysicsMaterialA();
    Rigidbody* body = FindAttachedBody();
    if (material == nullptr || body == nullptr || GetGameObjectPtr() == nullptr)
        return;
    physx::PxShape* shape = body->GetActor()->createShape(
        physx::PxGeometry::Sphere(ScaledWheelRadius(m_Radius, GetWorldScale())), *material, physx::kPxShapeSceneQuery);
    if (shape == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your "
                          "scene?",
                          this);
        return;
    }
    m_Shape = shape;
    shape->userData = this;
    const UInt32 layer = GetGameObject().GetLayer();
    shape->setSimulationFilterData(physx::PxFilterData(layer, ColliderFilterWord(this), kFilterDynamicActor, 0));
    // Word 2 starts at zero here; the vehicle's number gets into it through the dirty mark below.
    shape->setQueryFilterData(physx::PxFilterData(layer, ColliderFilterWord(this), 0, 0));
    shape->setContactOffset(GetContactOffset());
    shape->setRestOffset(0.0F);
    // The sphere sits at the wheel's centre, in the body's frame.
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    body->GetGameObject().QueryTransform()->GetPositionAndRotation(bodyPosition, bodyRotation);
    // Only the body's position and rotation are undone, not its scale, since an actor's pose has
    // none. With an unrotated body at (10, 0, 0), a world centre of (10.9, -0.3, 1.4) gives (0.9,
    // -0.3, 1.4).
    const Vector3f local = RotateVectorByQuat(Conjugate(bodyRotation), GetWorldCenter() - bodyPosition);
    // A centre that is not finite is never handed to the shape, which then keeps the pose it was
    // created with.
    if (std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z))
        shape->setLocalPose(physx::PxTransform(physx::PxVec3(local.x, local.y, local.z)));
    if (body->GetWheelSet() != nullptr)
    {
        // The new shape lacks the vehicle's number until the next update; without the mark the
        // suspension rays would not recognise it as part of their own vehicle.
        body->MarkVehicleDirty();
        UpdateWheelGeometry(*this);
    }
}

void WheelCollider::ScaleChanged()
{
    // Without a shape there is nothing to rebuild: the next Create reads the current values.
    if (m_Shape != nullptr)
        Create();
}

void WheelCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    // The top bit is the one SetCenter passes, so a new centre rebuilds the shape even when the
    // scale is unchanged.
    if (m_Shape != nullptr && (mask & (kTransformScaleChanged | int(0x80000000U))))
        Create();
}

void WheelCollider::SetCenter(const Vector3f& centre)
{
    if (m_Center == centre)
        return;
    m_Center = centre;
    TransformChanged(int(0x80000003U));
}

void WheelCollider::SetRadius(float radius)
{
    if (m_Radius == radius)
        return;
    m_Radius = radius;
    ScaleChanged();
}

bool UpdateWheelGeometry(WheelCollider& wheel)
{
    Rigidbody* body = static_cast<Rigidbody*>(wheel.GetRigidbody());
    if (body == nullptr)
        body = wheel.FindAttachedBody();
    WheelSet* wheels = body != nullptr ? body->GetWheelSet() : nullptr;
    if (wheels == nullptr || wheels->vehicle == nullptr || body->GetGameObjectPtr() == nullptr)
        return false;
    physx::PxVehicleWheelsSimData& data = wheels->vehicle->getWheelsSimData();
    const int index = wheel.GetWheelIndex();
    if (index < 0 || physx::PxU32(index) >= data.getNbWheels())
        return false;
    // The travel direction comes from the simulation data, not from the collider, so it has to be
    // set there before the offsets are computed.
    const physx::PxVec3 travel = data.getSuspTravelDirection(physx::PxU32(index));
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    body->GetGameObject().QueryTransform()->GetPositionAndRotation(bodyPosition, bodyRotation);
    Matrix4x4f bodyToWorld;
    // No scale goes into this matrix; it enters through the three scaled lengths below instead.
    bodyToWorld.SetTR(bodyPosition, bodyRotation);
    const Vector3f scale = wheel.GetWorldScale();
    const WheelGeometry geometry = ComputeWheelGeometry(
        wheel.GetWorldCenter(), bodyToWorld, body->GetCenterOfMass(), Vector3f(travel.x, travel.y, travel.z),
        ScaledWheelRadius(wheel.GetRadius(), scale), ScaledSuspensionDistance(wheel.GetSuspensionDistance(), scale),
        ScaledForcePointDistance(wheel.GetForceAppPointDistance(), scale), wheel.GetSuspensionTargetPosition());
    const physx::PxVec3 centre(geometry.centreOffset.x, geometry.centreOffset.y, geometry.centreOffset.z);
    const physx::PxVec3 point(geometry.forcePointOffset.x, geometry.forcePointOffset.y, geometry.forcePointOffset.z);
    data.setWheelCentreOffset(physx::PxU32(index), centre);
    data.setSuspForceAppPointOffset(physx::PxU32(index), point);
    data.setTireForceAppPointOffset(physx::PxU32(index), point);
    return true;
}

void UpdateSprungMasses(Rigidbody&, WheelSet& wheels, float mass)
{
    if (wheels.vehicle == nullptr)
        return;
    physx::PxVehicleWheelsSimData& data = wheels.vehicle->getWheelsSimData();
    dynamic_array<WheelCollider*> enabled(kMemTempAlloc);
    dynamic_array<Vector3f> offsets(kMemTempAlloc);
    for (WheelCollider* wheel : wheels.wheels)
    {
        const int index = wheel != nullptr ? wheel->GetWheelIndex() : -1;
        // A disabled wheel gets no share, so the remaining wheels carry the whole mass, and its
        // suspension data stays as it was.
        if (index < 0 || physx::PxU32(index) >= data.getNbWheels() || data.getIsWheelDisabled(physx::PxU32(index)))
            continue;
        // Has to come before the offset is read, or the masses would be balanced on an old
        // position.
        UpdateWheelGeometry(*wheel);
        const physx::PxVec3 centre = data.getWheelCentreOffset(physx::PxU32(index));
        enabled.push_back(wheel);
        offsets.push_back(Vector3f(centre.x, centre.y, centre.z));
    }
    dynamic_array<float> masses(kMemTempAlloc);
    ComputeSprungMasses(offsets.data(), int(offsets.size()), mass, masses);
    for (size_t i = 0; i < enabled.size(); ++i)
    {
        const physx::PxU32 index = physx::PxU32(enabled[i]->GetWheelIndex());
        // The data is read, changed in one field and written back, so the travel limits and other
        // suspension settings survive.
        physx::PxVehicleSuspensionData suspension = data.getSuspensionData(index);
        suspension.sprungMass = masses[i];
        data.setSuspensionData(index, suspension);
    }
}

void RecreateWheelShape(WheelCollider& wheel, Rigidbody&)
{
    // The body argument is not used, because Create looks up the attached body itself.
    if (wheel.GetGameObjectPtr() != nullptr && wheel.IsActive() && wheel.GetEnabled())
        wheel.Create();
}

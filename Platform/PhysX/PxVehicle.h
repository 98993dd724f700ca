#pragma once
// Vehicles of the kit: a dynamic chassis actor carried by wheels whose suspensions are rays cast
// down from their connection points every step. Drive and brake torques act at the wheels' contact
// with the ground; a wheel's suspension is a spring (stiffness per unit of chassis mass) with
// dampers. The scene steps its vehicles with its actors.
//   PxVehicleWheelDesc wheels[4] = {...};
//   PxVehicle* car = PxVehicle::create(*scene, *chassis, wheels, 4);
//   car->setDriveTorque(2, 400.0F);
//   ...
//   car->release();                       // before its chassis and its scene
// Wheel rays hit every simulating shape of the scene but the chassis's own.

#include "Platform/PhysX/PxScene.h"

namespace physx
{
struct PxVehicleWheelDesc
{
    // Where the suspension is fixed to the chassis, in the chassis actor's frame.
    PxVec3 connection;
    float radius = 0.4F;
    float suspensionRestLength = 0.5F;
    // Spring force per metre of compression and per unit of chassis mass.
    float suspensionStiffness = 50.0F;
    float dampingCompression = 4.0F;
    float dampingRelaxation = 5.0F;
    float frictionSlip = 2.0F;
    bool steered = false;
};

struct PxVehicleCore;

class PxVehicle
{
public:
    // Null (reported) for no wheels, a chassis out of the scene or wheels that are not valid.
    static PxVehicle* create(PxScene& scene, PxRigidDynamic& chassis, const PxVehicleWheelDesc* wheels,
                             PxU32 wheelCount);
    PxU32 getNbWheels() const;
    void setDriveTorque(PxU32 wheel, float torque);
    void setBrakeTorque(PxU32 wheel, float torque);
    void setSteerAngle(PxU32 wheel, float radians);
    // The suspension's length after the last step (the rest length while the wheel is in the air).
    float getSuspensionLength(PxU32 wheel) const;
    bool isInAir(PxU32 wheel) const;
    // Speed along the chassis's forward axis (local +z).
    float getForwardSpeed() const;
    // Suspension rays cast since the vehicle was made.
    PxU32 getSuspensionRaycastCount() const;
    PxRigidDynamic& getChassis() const { return m_Chassis; }
    void release();

    PxVehicle(PxScene& scene, PxRigidDynamic& chassis, PxVehicleCore* core)
        : m_Scene(scene), m_Chassis(chassis), m_Core(core)
    {
    }
    ~PxVehicle();

private:
    PxScene& m_Scene;
    PxRigidDynamic& m_Chassis;
    PxVehicleCore* m_Core;
};
} // namespace physx

#pragma once
// Vehicles of the kit: a dynamic chassis actor carried by wheels whose suspensions are rays cast
// along their travel. The host drives them from outside the step, before each simulate:
//   PxVehicleWheelsSimData wheels(4);             // offsets, suspensions, radii, query filter data
//   ...
//   PxVehicle* car = PxVehicle::create(*chassis, wheels);
//   PxVehicleSuspensionRaycasts(batchQuery, 1, &car, 4, rayResults);   // casts through the batch query
//   PxVehicleUpdates(dt, gravity, *frictionPairs, 1, &car, &wheelResults); // forces on the chassis
//   scene->simulate(dt, ...);
//   car->release();                                // before its chassis, or after: it lets go
//
// A wheel's ray starts at the wheel's centre raised by the suspension's maximum compression and
// runs along the travel direction for the whole travel (compression and droop) plus the radius.
// What it meets is up to the batch query's filter: a ray can meet the vehicle's own chassis when
// the filter lets it. The suspension is a spring of springStrength (N/m) that, at the wheel's rest
// position (its centre offset), carries the wheel's sprung mass against gravity, with the damper's
// rate on its speed; its force and the tyre's grip (the friction pairs' value for the tyre type and
// the surface, surface type 0 for every shape) act on the chassis at the suspension force
// application point (the tyre force application point is kept with the data). Offsets are in the
// chassis actor's axes, from its centre of mass.

#include "Platform/PhysX/PxScene.h"

namespace physx
{
struct PxVehicleWheelData
{
    float radius = 0.5F;
};

struct PxVehicleSuspensionData
{
    float springStrength = 35000.0F;
    float springDamperRate = 4500.0F;
    // How far the wheel may rise above and drop below its rest position.
    float maxCompression = 0.3F;
    float maxDroop = 0.1F;
    // The part of the chassis mass this wheel carries at rest.
    float sprungMass = 0.0F;
};

struct PxVehicleTireData
{
    PxU32 type = 0;
};

// Per wheel: its data, suspension, tyre, travel direction, the centre and force application point
// offsets, its rays' query filter data and whether it is disabled (a disabled wheel casts no ray
// and acts on nothing).
class PxVehicleWheelsSimData
{
public:
    explicit PxVehicleWheelsSimData(PxU32 wheelCount);
    PxU32 getNbWheels() const { return PxU32(m_Wheels.size()); }

    const PxVehicleWheelData& getWheelData(PxU32 wheel) const { return m_Wheels[wheel].wheel; }
    void setWheelData(PxU32 wheel, const PxVehicleWheelData& data) { m_Wheels[wheel].wheel = data; }
    const PxVehicleSuspensionData& getSuspensionData(PxU32 wheel) const { return m_Wheels[wheel].suspension; }
    void setSuspensionData(PxU32 wheel, const PxVehicleSuspensionData& data) { m_Wheels[wheel].suspension = data; }
    const PxVehicleTireData& getTireData(PxU32 wheel) const { return m_Wheels[wheel].tire; }
    void setTireData(PxU32 wheel, const PxVehicleTireData& data) { m_Wheels[wheel].tire = data; }
    // Unit; (0, -1, 0) by default.
    const PxVec3& getSuspTravelDirection(PxU32 wheel) const { return m_Wheels[wheel].travel; }
    void setSuspTravelDirection(PxU32 wheel, const PxVec3& direction) { m_Wheels[wheel].travel = direction; }
    const PxVec3& getWheelCentreOffset(PxU32 wheel) const { return m_Wheels[wheel].centre; }
    void setWheelCentreOffset(PxU32 wheel, const PxVec3& offset) { m_Wheels[wheel].centre = offset; }
    const PxVec3& getSuspForceAppPointOffset(PxU32 wheel) const { return m_Wheels[wheel].suspensionPoint; }
    void setSuspForceAppPointOffset(PxU32 wheel, const PxVec3& offset) { m_Wheels[wheel].suspensionPoint = offset; }
    const PxVec3& getTireForceAppPointOffset(PxU32 wheel) const { return m_Wheels[wheel].tirePoint; }
    void setTireForceAppPointOffset(PxU32 wheel, const PxVec3& offset) { m_Wheels[wheel].tirePoint = offset; }
    const PxFilterData& getSceneQueryFilterData(PxU32 wheel) const { return m_Wheels[wheel].queryFilter; }
    void setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data) { m_Wheels[wheel].queryFilter = data; }
    void disableWheel(PxU32 wheel) { m_Wheels[wheel].disabled = true; }
    void enableWheel(PxU32 wheel) { m_Wheels[wheel].disabled = false; }
    bool getIsWheelDisabled(PxU32 wheel) const { return m_Wheels[wheel].disabled; }
    // Positive, finite sizes and a unit travel direction on every wheel.
    bool isValid() const;

private:
    struct Wheel
    {
        PxVehicleWheelData wheel;
        PxVehicleSuspensionData suspension;
        PxVehicleTireData tire;
        PxVec3 travel = PxVec3(0.0F, -1.0F, 0.0F);
        PxVec3 centre;
        PxVec3 suspensionPoint;
        PxVec3 tirePoint;
        PxFilterData queryFilter;
        bool disabled = false;
    };
    std::vector<Wheel, internal::KitAllocator<Wheel>> m_Wheels;
};

// The friction of each tyre type on each surface type (1 unless set).
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    // Null (reported) for no types.
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 tireTypes, PxU32 surfaceTypes);
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, float friction);
    // Types past the table take the last one.
    float getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;
    PxU32 getNbTireTypes() const { return m_TireTypes; }
    PxU32 getNbSurfaceTypes() const { return m_SurfaceTypes; }
    void release();

    PxVehicleDrivableSurfaceToTireFrictionPairs(PxU32 tireTypes, PxU32 surfaceTypes);

private:
    PxU32 m_TireTypes;
    PxU32 m_SurfaceTypes;
    std::vector<float, internal::KitAllocator<float>> m_Frictions;
};

// What the last update found at one wheel.
struct PxWheelQueryResult
{
    // The suspension's ray.
    PxVec3 suspLineStart;
    PxVec3 suspLineDir;
    float suspLineLength = 0.0F;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    PxU32 tireSurfaceType = 0;
    PxVec3 tireContactPoint;
    PxVec3 tireContactNormal;
    float tireFriction = 0.0F;
    // How far the wheel is above its rest position (negative below).
    float suspJounce = 0.0F;
    float suspSpringForce = 0.0F;
    // The wheel's pose in the chassis actor's frame.
    PxTransform localPose;
};

// One vehicle's wheel results: as many as it has wheels.
struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

struct PxVehicleCore;

// A vehicle whose wheels are each driven, braked and steered on their own.
class PxVehicle
{
public:
    // Null (reported) for sim data that is not valid, a kinematic chassis or one that has a vehicle
    // already. The vehicle keeps its own copy of the sim data.
    static PxVehicle* create(PxRigidDynamic& chassis, const PxVehicleWheelsSimData& wheels);
    PxU32 getNbWheels() const;
    PxVehicleWheelsSimData& getWheelsSimData();
    const PxVehicleWheelsSimData& getWheelsSimData() const;
    // Null once the chassis actor was released.
    PxRigidDynamic* getRigidDynamicActor() const;
    void setDriveTorque(PxU32 wheel, float torque);
    void setBrakeTorque(PxU32 wheel, float torque);
    void setSteerAngle(PxU32 wheel, float radians);
    // Speed along the chassis's forward axis (its actor's local +z).
    float getForwardSpeed() const;
    void release();

    PxVehicleCore* getCore() const { return m_Core; }
    explicit PxVehicle(PxVehicleCore* core) : m_Core(core) {}
    ~PxVehicle();

private:
    PxVehicleCore* m_Core;
};

// Casts one ray for each enabled wheel of the vehicles, in order, through the batch query into
// results (one slot for every wheel, disabled or not); each vehicle keeps its slots for the next
// update. Vehicles past the slots there are get no rays (reported) and stand in the air.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 vehicleCount, PxVehicle** vehicles, PxU32 resultCount,
                                 PxRaycastQueryResult* results);

// Applies each vehicle's suspension and tyre forces for the time step from its last raycasts and
// fills its wheel results (a null entry, or one with fewer results than wheels, is skipped).
void PxVehicleUpdates(float dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictions,
                      PxU32 vehicleCount, PxVehicle** vehicles, PxVehicleWheelQueryResult* wheelResults);
} // namespace physx

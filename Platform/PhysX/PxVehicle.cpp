/*
 * Runs ray-cast wheeled vehicles by handing batch query results to Bullet's raycast vehicle in
 * place of rays it would cast itself. PxVehicleSuspensionRaycasts stores what each wheel's ray met
 * in the vehicle's core; PxVehicleUpdates turns those stored rays into answers, lets Bullet apply
 * suspension and tyre impulses to the chassis, then reads the wheel state back. The raycasts must
 * run before the update, because an update without fresh rays works from the previous ones. Sim
 * data, torques and rays live in the core between calls, and are joined to the chassis by a link
 * in each direction.
 */
#include "Platform/PhysX/PxVehicle.h"

#include "Platform/PhysX/PxKitCore.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

namespace physx
{
// Sim data and friction pairs.

PxVehicleWheelsSimData::PxVehicleWheelsSimData(PxU32 wheelCount) : m_Wheels(wheelCount) {}

// The comparisons are written negated so that a NaN, which fails every comparison, is rejected
// along with values out of range.
bool PxVehicleWheelsSimData::isValid() const
{
    // A vehicle needs at least one wheel, so empty sim data is refused here and by create.
    if (m_Wheels.empty())
        return false;
    for (const Wheel& wheel : m_Wheels)
    {
        const PxVehicleSuspensionData& s = wheel.suspension;
        // Summing the suspension values tests them with one isfinite call: they are already known
        // not to be negative, so an infinite one cannot cancel out. The travel direction may be
        // off unit length by less than 0.001, since ray distances are measured along it.
        if (!(wheel.wheel.radius > 0.0F) || !std::isfinite(wheel.wheel.radius) || !(s.maxCompression >= 0.0F) ||
            !(s.maxDroop >= 0.0F) || !(s.springStrength >= 0.0F) || !(s.springDamperRate >= 0.0F) ||
            !(s.sprungMass >= 0.0F) ||
            !std::isfinite(s.maxCompression + s.maxDroop + s.springStrength + s.springDamperRate + s.sprungMass) ||
            !wheel.centre.isFinite() || !wheel.suspensionPoint.isFinite() || !wheel.tirePoint.isFinite() ||
            !(std::fabs(wheel.travel.magnitude() - 1.0F) < 1e-3F))
            return false;
    }
    return true;
}

PxVehicleDrivableSurfaceToTireFrictionPairs::PxVehicleDrivableSurfaceToTireFrictionPairs(PxU32 tireTypes,
                                                                                         PxU32 surfaceTypes)
    : m_TireTypes(tireTypes), m_SurfaceTypes(surfaceTypes), m_Frictions(std::size_t(tireTypes) * surfaceTypes, 1.0F)
{
}

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 tireTypes,
                                                                                                   PxU32 surfaceTypes)
{
    // Zero types would leave nothing for getTypePairFriction to clamp to, as its count minus one
    // would wrap around. The upper limit keeps the table to at most 256 * 256 = 65536 floats.
    if (tireTypes == 0 || surfaceTypes == 0 || tireTypes > 256 || surfaceTypes > 256)
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxVehicleDrivableSurfaceToTireFrictionPairs::allocate: 1 to 256 types of each kind.");
        return nullptr;
    }
    return internal::New<PxVehicleDrivableSurfaceToTireFrictionPairs>(tireTypes, surfaceTypes);
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType, float friction)
{
    // A refused call leaves the table as it was. Unlike the getter, the setter does not clamp
    // types, so a wrong index cannot overwrite the last entry.
    if (surfaceType >= m_SurfaceTypes || tireType >= m_TireTypes || !(friction >= 0.0F) || !std::isfinite(friction))
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction: no such types, or "
                              "the friction is not a finite value of 0 or more.");
        return;
    }
    // One row per surface type, one column per tyre type: with 3 tyre types, surface 2 and tyre 1
    // land at 2 * 3 + 1 = 7. The getter must use the same layout.
    m_Frictions[std::size_t(surfaceType) * m_TireTypes + tireType] = friction;
}

float PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    // Clamping keeps the index inside the table for whatever tyre type the sim data holds, which
    // isValid does not check. It relies on both counts being at least 1.
    surfaceType = std::min(surfaceType, m_SurfaceTypes - 1);
    tireType = std::min(tireType, m_TireTypes - 1);
    return m_Frictions[std::size_t(surfaceType) * m_TireTypes + tireType];
}

// Ends an object made by allocate, through the kit's own Delete to match its New. The pointer must
// not be used afterwards.
void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    internal::Delete(this);
}

// Vehicles.

namespace vehicle_detail
{
// What a wheel's last ray met.
struct WheelRay
{
    PxVec3 start;
    PxVec3 direction;
    float length = 0.0F;
    // True when the batch accepted this wheel's ray in the last raycasts. It stays false for a
    // disabled wheel, an immovable chassis or a refused query.
    bool cast = false;
    bool hit = false;
    // This and the fields below are written only on a hit and keep old values otherwise, so check
    // hit before reading them.
    float distance = 0.0F;
    PxVec3 point;
    PxVec3 normal;
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
};

// The library's vehicle asks its raycaster for each wheel in order while it updates: the answers
// are the batch query's, already cast.
class ResultRaycaster : public btVehicleRaycaster
{
public:
    // Ignores the end points it is given and replies purely by call order, so answers must hold
    // one entry per wheel, in wheel order. A null return means a miss to the library.
    void* castRay(const btVector3&, const btVector3&, btVehicleRaycasterResult& result) override
    {
        if (next >= answers.size())
            return nullptr;
        const Answer& answer = answers[next++];
        if (!answer.hit)
            return nullptr;
        result.m_hitPointInWorld = answer.point;
        result.m_hitNormalInWorld = answer.normal;
        result.m_distFraction = answer.fraction;
        return answer.object;
    }

    struct Answer
    {
        bool hit = false;
        btVector3 point;
        btVector3 normal;
        // Distance as a share of the library's own ray, which is its rest length plus the wheel
        // radius, not of the longer ray the batch cast.
        btScalar fraction = 0.0F;
        void* object = nullptr;
    };
    internal::KitVector<Answer> answers;
    // Index of the next answer to give out. It only moves forward, so each update has to set it
    // back to 0 first.
    std::size_t next = 0;
};
} // namespace vehicle_detail

// State behind one PxVehicle. The library's vehicle keeps a pointer to the raycaster stored here,
// so the core must stay at its address and outlive that vehicle.
struct PxVehicleCore
{
    explicit PxVehicleCore(const PxVehicleWheelsSimData& data) : wheels(data) {}

    // Not owned. It becomes null when DetachVehicle is called, and the vehicle then stays usable
    // but does nothing.
    PxRigidDynamic* chassis = nullptr;
    PxVehicleWheelsSimData wheels;
    vehicle_detail::ResultRaycaster raycaster;
    btRaycastVehicle* vehicle = nullptr;
    // One entry per wheel, sized once in create. The raycasts hold pointers into it while the
    // batch runs, so it must not be resized there.
    internal::KitVector<vehicle_detail::WheelRay> rays;
    // Torques persist from update to update until the host sets new ones.
    internal::KitVector<float> driveTorques;
    internal::KitVector<float> brakeTorques;
};

// Cuts the link from vehicle to chassis. From then on MovableChassis returns null, so raycasts and
// updates pass the vehicle over, and the destructor no longer writes to the chassis.
void internal::DetachVehicle(PxVehicleCore& vehicle)
{
    vehicle.chassis = nullptr;
}

namespace vehicle_detail
{
// The chassis the vehicle can move: in a scene, not kinematic.
btRigidBody* MovableChassis(const PxVehicleCore& core)
{
    if (core.chassis == nullptr || core.chassis->getScene() == nullptr ||
        (core.chassis->getRigidBodyFlags() & kPxRigidBodyKinematic))
        return nullptr;
    btRigidBody* body = static_cast<btRigidBody*>(core.chassis->getCore()->object);
    // A body of zero inverse mass cannot be pushed. Refusing it here also lets PxVehicleUpdates
    // compute the mass as 1 / inverse mass without dividing by zero.
    return body->getInvMass() > 0.0F ? body : nullptr;
}

// The spring's length from the top of the travel where it carries the wheel's sprung mass at the
// rest position: the library's rest length (its spring pushes in proportion to how much shorter it
// is).
float NaturalLength(const PxVehicleSuspensionData& suspension, float gravityAlongTravel)
{
    // Without a spring there is nothing to divide by, so the whole travel stands in and the wheel
    // can still reach the ground down to full droop.
    if (!(suspension.springStrength > 0.0F))
        return suspension.maxCompression + suspension.maxDroop;
    return suspension.maxCompression +
           suspension.sprungMass * std::max(gravityAlongTravel, 0.0F) / suspension.springStrength;
}

// The library's wheels follow the sim data (which the host may change between updates).
void SyncWheels(PxVehicleCore& core, float chassisMass, const PxVec3& gravity)
{
    // The library works in the body's frame, centred on the mass and turned by the mass pose's
    // rotation. The offsets already start at the centre of mass, so they need only the inverse
    // rotation, not a translation.
    const PxTransform cmass = core.chassis->getCMassLocalPose();
    const PxQuat actorRotation = core.chassis->getGlobalPose().q;
    for (PxU32 i = 0; i < core.wheels.getNbWheels(); ++i)
    {
        btWheelInfo& info = core.vehicle->getWheelInfo(int(i));
        const PxVehicleSuspensionData& suspension = core.wheels.getSuspensionData(i);
        const PxVec3& travel = core.wheels.getSuspTravelDirection(i);
        // The library measures suspension length from the top of the travel. With travel (0, -1,
        // 0), compression 0.3 and a centre at y = -0.2, the top is at y = 0.1.
        const PxVec3 top = core.wheels.getWheelCentreOffset(i) - travel * suspension.maxCompression;
        info.m_chassisConnectionPointCS = internal::ToBt(cmass.q.rotateInv(top));
        info.m_wheelDirectionCS = internal::ToBt(cmass.q.rotateInv(travel));
        info.m_wheelAxleCS = internal::ToBt(cmass.q.rotateInv(PxVec3(-1.0F, 0.0F, 0.0F)));
        // Travel is rotated to world space to meet gravity there, so on a slope or a tilted
        // chassis only the part of gravity along the suspension counts and the natural length
        // shrinks.
        const float length = NaturalLength(suspension, gravity.dot(actorRotation.rotate(travel)));
        info.m_suspensionRestLength1 = length;
        // This field is in centimetres. Allowing a travel equal to the rest length makes the
        // library clamp the suspension between 0 and twice that length, so its own limit does not
        // cut the compression short.
        info.m_maxSuspensionTravelCm = length * 100.0F;
        info.m_wheelsRadius = core.wheels.getWheelData(i).radius;
        // The library scales its spring and dampers by the chassis mass.
        info.m_suspensionStiffness = suspension.springStrength / chassisMass;
        info.m_wheelsDampingCompression = suspension.springDamperRate / chassisMass;
        info.m_wheelsDampingRelaxation = suspension.springDamperRate / chassisMass;
        // High enough that the library's force cap does not come into play.
        info.m_maxSuspensionForce = 1e12F;
    }
}
} // namespace vehicle_detail

// The chassis need not be in a scene yet, as that is checked at each raycast and update. The
// caller owns the result and ends it with release.
PxVehicle* PxVehicle::create(PxRigidDynamic& chassis, const PxVehicleWheelsSimData& wheels)
{
    if (!wheels.isValid() || (chassis.getRigidBodyFlags() & kPxRigidBodyKinematic) ||
        chassis.getCore()->vehicle != nullptr)
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxVehicle::create: the wheels are not valid, or the chassis is kinematic or carries a "
                              "vehicle already.");
        return nullptr;
    }
    PxVehicleCore* core = internal::New<PxVehicleCore>(wheels);
    if (core == nullptr)
        return nullptr;
    core->chassis = &chassis;
    btRaycastVehicle::btVehicleTuning tuning;
    core->vehicle =
        new btRaycastVehicle(tuning, static_cast<btRigidBody*>(chassis.getCore()->object), &core->raycaster);
    // Right, up and forward are the x, y and z axes, which agrees with getForwardSpeed's +z and
    // the axle set in SyncWheels.
    core->vehicle->setCoordinateSystem(0, 1, 2);
    // The positions, directions and rest length given here are placeholders that SyncWheels
    // overwrites before the first update. What matters is adding the wheels in sim data order,
    // because the same index is used for both.
    for (PxU32 i = 0; i < wheels.getNbWheels(); ++i)
        core->vehicle->addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.5F,
                                wheels.getWheelData(i).radius, tuning, false);
    core->rays.resize(wheels.getNbWheels());
    core->driveTorques.assign(wheels.getNbWheels(), 0.0F);
    core->brakeTorques.assign(wheels.getNbWheels(), 0.0F);
    PxVehicle* vehicle = internal::New<PxVehicle>(core);
    if (vehicle == nullptr)
    {
        // The library's vehicle goes first because it points into the core. The chassis has not
        // been linked yet, so it needs no undoing.
        delete core->vehicle;
        internal::Delete(core);
        return nullptr;
    }
    // Linked last, so a failed create leaves the chassis free for another attempt. This link is
    // also what makes a second create on the same chassis fail.
    chassis.getCore()->vehicle = core;
    return vehicle;
}

PxVehicle::~PxVehicle()
{
    // Clearing the chassis's link lets it carry a new vehicle later and keeps it from pointing at
    // a freed core.
    if (m_Core->chassis != nullptr)
        m_Core->chassis->getCore()->vehicle = nullptr;
    delete m_Core->vehicle;
    internal::Delete(m_Core);
}

void PxVehicle::release()
{
    internal::Delete(this);
}

PxU32 PxVehicle::getNbWheels() const
{
    return m_Core->wheels.getNbWheels();
}

// Changes made through this reference reach the library at the next update, without another
// isValid check. Keep radii above zero, because the update divides torques by them.
PxVehicleWheelsSimData& PxVehicle::getWheelsSimData()
{
    return m_Core->wheels;
}

const PxVehicleWheelsSimData& PxVehicle::getWheelsSimData() const
{
    return m_Core->wheels;
}

PxRigidDynamic* PxVehicle::getRigidDynamicActor() const
{
    return m_Core->chassis;
}

// A wheel index out of range or a torque that is not finite is ignored without a report, and the
// previous torque stays. Negative torque is accepted and drives the other way.
void PxVehicle::setDriveTorque(PxU32 wheel, float torque)
{
    if (wheel < getNbWheels() && std::isfinite(torque))
        m_Core->driveTorques[wheel] = torque;
}

void PxVehicle::setBrakeTorque(PxU32 wheel, float torque)
{
    // A brake only resists, so a negative torque counts as no braking.
    if (wheel < getNbWheels() && std::isfinite(torque))
        m_Core->brakeTorques[wheel] = std::max(torque, 0.0F);
}

void PxVehicle::setSteerAngle(PxU32 wheel, float radians)
{
    // The angle is kept in the library's wheel alone. SyncWheels does not touch it, so it holds
    // until it is set again.
    if (wheel < getNbWheels() && std::isfinite(radians))
        m_Core->vehicle->setSteeringValue(radians, int(wheel));
}

float PxVehicle::getForwardSpeed() const
{
    if (m_Core->chassis == nullptr)
        return 0.0F;
    // Negative when rolling backwards, and sideways motion does not count: an unrotated chassis
    // moving at (3, 0, 4) gives 4.
    const PxVec3 forward = m_Core->chassis->getGlobalPose().q.rotate(PxVec3(0.0F, 0.0F, 1.0F));
    return m_Core->chassis->getLinearVelocity().dot(forward);
}

void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 vehicleCount, PxVehicle** vehicles, PxU32 resultCount,
                                 PxRaycastQueryResult* results)
{
    using namespace vehicle_detail;
    if (batchQuery == nullptr || vehicles == nullptr || (results == nullptr && resultCount > 0))
        return;
    // Each cast ray's result slot, to read back after the batch ran.
    struct Cast
    {
        WheelRay* ray;
        PxU32 slot;
    };
    internal::KitVector<Cast> casts;
    PxU32 slot = 0;
    bool outOfSlots = false;
    for (PxU32 v = 0; v < vehicleCount; ++v)
    {
        if (vehicles[v] == nullptr)
            continue;
        PxVehicleCore& core = *vehicles[v]->getCore();
        const PxU32 wheelCount = core.wheels.getNbWheels();
        // Cleared before any of the checks below can skip the vehicle, so that a vehicle without
        // new rays hangs in the air instead of resting on old hits.
        for (WheelRay& ray : core.rays)
        {
            ray.cast = false;
            ray.hit = false;
        }
        if (slot + wheelCount > resultCount)
        {
            outOfSlots = true;
            continue;
        }
        if (MovableChassis(core) == nullptr)
        {
            // An immovable chassis still uses up its slots, which keeps the results of the
            // vehicles after it in their expected places.
            slot += wheelCount;
            continue;
        }
        const PxTransform actorPose = core.chassis->getGlobalPose();
        const PxVec3 centreOfMass = actorPose.transform(core.chassis->getCMassLocalPose().p);
        for (PxU32 i = 0; i < wheelCount; ++i, ++slot)
        {
            // The loop header still advances the slot, so a disabled wheel leaves a gap rather
            // than shifting its neighbours.
            if (core.wheels.getIsWheelDisabled(i))
                continue;
            const PxVehicleSuspensionData& suspension = core.wheels.getSuspensionData(i);
            WheelRay& ray = core.rays[i];
            ray.direction = actorPose.q.rotate(core.wheels.getSuspTravelDirection(i));
            ray.start = centreOfMass + actorPose.q.rotate(core.wheels.getWheelCentreOffset(i)) -
                        ray.direction * suspension.maxCompression;
            // With the default suspension and radius this is 0.3 + 0.1 + 0.5 = 0.9. Ground
            // touching the tyre at the rest position is met at 0.3 + 0.5 = 0.8.
            ray.length = suspension.maxCompression + suspension.maxDroop + core.wheels.getWheelData(i).radius;
            ray.cast = true;
            const PxU32 queued = batchQuery->getNbQueued();
            batchQuery->raycast(ray.start, ray.direction, ray.length, 0, kPxHitDefault,
                                PxQueryFilterData(core.wheels.getSceneQueryFilterData(i),
                                                  kPxQueryStatic | kPxQueryDynamic | kPxQueryPreFilter),
                                nullptr);
            // An unchanged count means the batch did not take the ray, so there will be no result
            // to read for this wheel.
            if (batchQuery->getNbQueued() == queued)
            {
                ray.cast = false;
                continue;
            }
            // The batch index differs from the host's slot when wheels are skipped or the batch
            // already held queries: with wheel 1 of 4 disabled in an empty batch, wheels 0, 2 and
            // 3 get batch indices 0, 1 and 2.
            casts.push_back(Cast{&ray, queued});
        }
    }
    if (outOfSlots)
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxVehicleSuspensionRaycasts: fewer results than wheels; the vehicles past them cast "
                              "no ray.");
    // The batch's results start at its result buffer's first slot.
    const PxRaycastQueryResult* batchResults = batchQuery->getDesc().queryMemory.userRaycastResultBuffer;
    batchQuery->execute();
    for (const Cast& cast : casts)
    {
        const PxRaycastQueryResult& result = batchResults[cast.slot];
        WheelRay& ray = *cast.ray;
        ray.hit = result.hasBlock;
        if (ray.hit)
        {
            ray.distance = result.block.distance;
            ray.point = result.block.position;
            ray.normal = result.block.normal;
            ray.actor = result.block.actor;
            ray.shape = result.block.shape;
        }
    }
    // The host's own result slots, one a wheel, take what each wheel's ray found.
    slot = 0;
    for (PxU32 v = 0; v < vehicleCount && results != nullptr; ++v)
    {
        if (vehicles[v] == nullptr)
            continue;
        const PxVehicleCore& core = *vehicles[v]->getCore();
        if (slot + core.wheels.getNbWheels() > resultCount)
            break;
        for (const WheelRay& ray : core.rays)
        {
            // (The batch's own results, possibly in the same memory, were read above.)
            PxRaycastQueryResult& out = results[slot++];
            out = PxRaycastQueryResult();
            // The status separates a wheel that cast no ray (pending) from one whose ray met
            // nothing (success without a block).
            out.queryStatus = ray.cast ? kPxBatchQuerySuccess : kPxBatchQueryPending;
            out.hasBlock = ray.hit;
            if (ray.hit)
            {
                out.block.actor = ray.actor;
                out.block.shape = ray.shape;
                out.block.distance = ray.distance;
                out.block.position = ray.point;
                out.block.normal = ray.normal;
            }
        }
    }
}

void PxVehicleUpdates(float dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictions,
                      PxU32 vehicleCount, PxVehicle** vehicles, PxVehicleWheelQueryResult* wheelResults)
{
    using namespace vehicle_detail;
    // Written so that a NaN time step is refused together with zero and negative ones.
    if (vehicles == nullptr || !(dt > 0.0F) || !std::isfinite(dt))
        return;
    for (PxU32 v = 0; v < vehicleCount; ++v)
    {
        if (vehicles[v] == nullptr)
            continue;
        PxVehicleCore& core = *vehicles[v]->getCore();
        const PxU32 wheelCount = core.wheels.getNbWheels();
        // Too small a result array only turns off the reporting for this vehicle; its forces are
        // still applied.
        PxWheelQueryResult* out = wheelResults != nullptr && wheelResults[v].nbWheelQueryResults >= wheelCount
                                      ? wheelResults[v].wheelQueryResults
                                      : nullptr;
        btRigidBody* body = MovableChassis(core);
        if (body == nullptr)
        {
            for (PxU32 i = 0; out != nullptr && i < wheelCount; ++i)
                out[i] = PxWheelQueryResult();
            continue;
        }
        const float chassisMass = 1.0F / float(body->getInvMass());
        // Has to come before the answers are built, since both the reach and the hit fraction use
        // the rest length it sets.
        SyncWheels(core, chassisMass, gravity);
        // Each wheel's answer, in the library's terms: its ray runs from the top of the travel for
        // the spring's natural length and the radius. Past it, or past the droop, the wheel hangs.
        core.raycaster.answers.resize(wheelCount);
        for (PxU32 i = 0; i < wheelCount; ++i)
        {
            const WheelRay& ray = core.rays[i];
            ResultRaycaster::Answer& answer = core.raycaster.answers[i];
            const btWheelInfo& info = core.vehicle->getWheelInfo(int(i));
            const PxVehicleSuspensionData& suspension = core.wheels.getSuspensionData(i);
            const float radius = core.wheels.getWheelData(i).radius;
            // The ray covers the full travel, but the spring may end sooner. With no sprung mass
            // the rest length is 0.3, so a 0.5 wheel reaches 0.8 and a hit at 0.85 leaves it
            // hanging, although the ray was 0.9 long.
            const float reach =
                radius + std::min(float(info.m_suspensionRestLength1), suspension.maxCompression + suspension.maxDroop);
            answer.hit = ray.cast && ray.hit && ray.distance <= reach;
            if (!answer.hit)
                continue;
            // The forces act at the suspension's application point.
            const PxTransform actorPose = core.chassis->getGlobalPose();
            // The library takes its lever arm from the contact point it is told, so giving this
            // point instead of the ground hit changes how much the chassis rolls and pitches. The
            // true hit is still what the wheel results report.
            const PxVec3 point =
                actorPose.transform(core.chassis->getCMassLocalPose().p + core.wheels.getSuspForceAppPointOffset(i));
            answer.point = internal::ToBt(point);
            answer.normal = internal::ToBt(ray.normal);
            // The library multiplies this back by the same length and subtracts the radius. With
            // rest length 0.4, radius 0.5 and distance 0.8, the suspension length comes out as
            // 0.3.
            answer.fraction = ray.distance / (float(info.m_suspensionRestLength1) + radius);
            answer.object = ray.actor != nullptr ? static_cast<void*>(ray.actor->getCore()->object) : &core;
            btWheelInfo& wheel = core.vehicle->getWheelInfo(int(i));
            wheel.m_frictionSlip = frictions.getTypePairFriction(0, core.wheels.getTireData(i).type);
        }
        for (PxU32 i = 0; i < wheelCount; ++i)
        {
            const float radius = core.wheels.getWheelData(i).radius;
            // Torque over radius is the force at the tread: 200 at a radius of 0.5 gives 400. The
            // brake value is then multiplied by dt, so 600 at the same radius over 1/60 s allows
            // an impulse of 20.
            core.vehicle->applyEngineForce(core.driveTorques[i] / radius, int(i));
            // The library's brake is the most impulse a step's rolling friction may take.
            core.vehicle->setBrake(core.brakeTorques[i] / radius * dt, int(i));
        }
        // Without this reset the raycaster would still be at the end of its list, and after the
        // first update every wheel would miss.
        core.raycaster.next = 0;
        core.vehicle->updateVehicle(dt);
        // The chassis stays awake while it is driven.
        body->activate(true);
        if (out == nullptr)
            continue;
        const PxTransform actorPose = core.chassis->getGlobalPose();
        // The inverse of the actor's pose: composed with a wheel's world transform, it gives the
        // wheel in the actor's frame.
        const PxTransform toActor(actorPose.q.rotateInv(-actorPose.p), actorPose.q.getConjugate());
        for (PxU32 i = 0; i < wheelCount; ++i)
        {
            const btWheelInfo& info = core.vehicle->getWheelInfo(int(i));
            const WheelRay& ray = core.rays[i];
            const PxVehicleSuspensionData& suspension = core.wheels.getSuspensionData(i);
            PxWheelQueryResult& result = out[i];
            result = PxWheelQueryResult();
            result.suspLineStart = ray.start;
            result.suspLineDir = ray.direction;
            result.suspLineLength = ray.length;
            result.isInAir = !info.m_raycastInfo.m_isInContact;
            // The wheel's pose (the library's wheel transform forgets the contact: read it last).
            const bool inAir = result.isInAir;
            // Copied, like the contact flag, before updateWheelTransform is called on this wheel.
            const float suspensionLength = float(info.m_raycastInfo.m_suspensionLength);
            const float springForce = float(info.m_wheelsSuspensionForce);
            const float friction = float(info.m_frictionSlip);
            core.vehicle->updateWheelTransform(int(i), false);
            result.localPose = toActor * internal::FromBt(info.m_worldTransform);
            if (inAir)
            {
                // A wheel without contact is reported at the bottom of its travel, with no contact
                // data and no spring force.
                result.suspJounce = -suspension.maxDroop;
                continue;
            }
            result.tireContactActor = ray.actor;
            result.tireContactShape = ray.shape;
            result.tireContactPoint = ray.point;
            result.tireContactNormal = ray.normal;
            result.tireFriction = friction;
            // Suspension length runs down from the top of the travel, so with compression 0.3 a
            // length of 0.25 gives 0.05 above rest, and 0.4 gives 0.1 below.
            result.suspJounce = suspension.maxCompression - suspensionLength;
            result.suspSpringForce = springForce;
        }
    }
}
} // namespace physx

#include "Platform/PhysX/PxVehicle.h"

#include "Platform/PhysX/PxKitCore.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

namespace physx
{
namespace vehicle_detail
{
// The library's vehicle raycaster, counting its rays and passing over the chassis.
class CountingRaycaster : public btVehicleRaycaster
{
public:
    CountingRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis) : m_World(world), m_Chassis(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        ++rays;
        struct Closest : btCollisionWorld::ClosestRayResultCallback
        {
            Closest(const btVector3& a, const btVector3& b, const btCollisionObject& chassis)
                : ClosestRayResultCallback(a, b), m_Skip(chassis)
            {
            }
            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return object != &m_Skip && !(object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
            }
            const btCollisionObject& m_Skip;
        } closest(from, to, m_Chassis);
        m_World.rayTest(from, to, closest);
        if (!closest.hasHit())
            return nullptr;
        result.m_hitPointInWorld = closest.m_hitPointWorld;
        result.m_hitNormalInWorld = closest.m_hitNormalWorld.normalized();
        result.m_distFraction = closest.m_closestHitFraction;
        // The library only asks whether something was hit; the wheel pushes against a fixed ground.
        return const_cast<btCollisionObject*>(closest.m_collisionObject);
    }

    PxU32 rays = 0;

private:
    btDynamicsWorld& m_World;
    const btCollisionObject& m_Chassis;
};
} // namespace vehicle_detail

struct PxVehicleCore
{
    vehicle_detail::CountingRaycaster* raycaster = nullptr;
    btRaycastVehicle* vehicle = nullptr;
    internal::KitVector<float> radii;
};

PxVehicle* PxVehicle::create(PxScene& scene, PxRigidDynamic& chassis, const PxVehicleWheelDesc* wheels,
                             PxU32 wheelCount)
{
    if (wheels == nullptr || wheelCount == 0 || chassis.getScene() != &scene)
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxVehicle::create: no wheels, or the chassis is not in the scene.");
        return nullptr;
    }
    for (PxU32 i = 0; i < wheelCount; ++i)
    {
        if (!(wheels[i].radius > 0.0F) || !(wheels[i].suspensionRestLength > 0.0F) || !wheels[i].connection.isFinite())
        {
            internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__, "PxVehicle::create: a wheel is not valid.");
            return nullptr;
        }
    }
    // The chassis's shapes and place in the world are brought up to date first.
    scene.flushUpdates();
    PxSceneCore& sceneCore = scene.getCore();
    btRigidBody* body = static_cast<btRigidBody*>(chassis.getCore()->object);
    PxVehicleCore* core = internal::New<PxVehicleCore>();
    core->raycaster = new vehicle_detail::CountingRaycaster(*sceneCore.world, *body);
    btRaycastVehicle::btVehicleTuning tuning;
    core->vehicle = new btRaycastVehicle(tuning, body, core->raycaster);
    core->vehicle->setCoordinateSystem(0, 1, 2);
    // The library's chassis frame is the centre of mass.
    const PxTransform cmass = chassis.getCMassLocalPose();
    for (PxU32 i = 0; i < wheelCount; ++i)
    {
        const PxVehicleWheelDesc& wheel = wheels[i];
        btRaycastVehicle::btVehicleTuning wheelTuning;
        wheelTuning.m_suspensionStiffness = wheel.suspensionStiffness;
        wheelTuning.m_suspensionCompression = wheel.dampingCompression;
        wheelTuning.m_suspensionDamping = wheel.dampingRelaxation;
        wheelTuning.m_frictionSlip = wheel.frictionSlip;
        wheelTuning.m_maxSuspensionTravelCm = wheel.suspensionRestLength * 100.0F;
        wheelTuning.m_maxSuspensionForce = 1e9F;
        const PxVec3 connection = cmass.transformInv(wheel.connection);
        core->vehicle->addWheel(internal::ToBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                wheel.suspensionRestLength, wheel.radius, wheelTuning, wheel.steered);
        core->radii.push_back(wheel.radius);
    }
    body->setActivationState(DISABLE_DEACTIVATION);
    sceneCore.world->addAction(core->vehicle);
    return internal::New<PxVehicle>(scene, chassis, core);
}

PxVehicle::~PxVehicle()
{
    m_Scene.getCore().world->removeAction(m_Core->vehicle);
    delete m_Core->vehicle;
    delete m_Core->raycaster;
    internal::Delete(m_Core);
}

void PxVehicle::release()
{
    internal::Delete(this);
}

PxU32 PxVehicle::getNbWheels() const
{
    return PxU32(m_Core->vehicle->getNumWheels());
}

void PxVehicle::setDriveTorque(PxU32 wheel, float torque)
{
    if (wheel < getNbWheels())
        m_Core->vehicle->applyEngineForce(torque / m_Core->radii[wheel], int(wheel));
}

void PxVehicle::setBrakeTorque(PxU32 wheel, float torque)
{
    if (wheel < getNbWheels())
        m_Core->vehicle->setBrake(torque / m_Core->radii[wheel], int(wheel));
}

void PxVehicle::setSteerAngle(PxU32 wheel, float radians)
{
    if (wheel < getNbWheels())
        m_Core->vehicle->setSteeringValue(radians, int(wheel));
}

float PxVehicle::getSuspensionLength(PxU32 wheel) const
{
    if (wheel >= getNbWheels())
        return 0.0F;
    const btWheelInfo& info = m_Core->vehicle->getWheelInfo(int(wheel));
    return info.m_raycastInfo.m_isInContact ? float(info.m_raycastInfo.m_suspensionLength)
                                            : float(info.getSuspensionRestLength());
}

bool PxVehicle::isInAir(PxU32 wheel) const
{
    return wheel >= getNbWheels() || !m_Core->vehicle->getWheelInfo(int(wheel)).m_raycastInfo.m_isInContact;
}

float PxVehicle::getForwardSpeed() const
{
    // The library's speed is in km/h.
    return float(m_Core->vehicle->getCurrentSpeedKmHour()) / 3.6F;
}

PxU32 PxVehicle::getSuspensionRaycastCount() const
{
    return m_Core->raycaster->rays;
}
} // namespace physx

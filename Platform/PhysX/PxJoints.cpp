/*
 * Builds fixed and revolute joints on the library's constraints and follows them through the
 * scene's steps. Create checks the actors, finds a library body and frame for each side, and lists
 * the joint in the scene without adding its constraint to the world. AddJointsToWorld adds it once
 * its dynamic actors are in the world, and CheckJointBreaks reads the feedback after the step,
 * disables a joint past its limits and queues the break. Detach undoes all of this, both for a
 * joint's release and for an actor leaving, so the joint object itself outlives its removal from
 * the scene.
 */
#include "Platform/PhysX/PxJoints.h"

#include "Platform/PhysX/PxKitCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace physx
{
// The library's constraint of a joint, its scene and what it applied in the last step.
struct PxJointCore
{
    btTypedConstraint* constraint = nullptr;
    // The body that stands for the world (or a static actor) on a side, of the joint's own.
    btRigidBody* worldBody = nullptr;
    btJointFeedback feedback;
    PxScene* scene = nullptr;
    bool inWorld = false;
    // The anchor on the first side in that side's library frame.
    btVector3 anchorA;
    PxVec3 force;
    PxVec3 torque;
};

namespace joints_detail
{
void Report(PxErrorCode code, const char* message)
{
    internal::ReportError(code, __FILE__, __LINE__, message);
}

bool IsDynamicInScene(const PxRigidActor* actor)
{
    return actor != nullptr && actor->getType() == kPxActorRigidDynamic && actor->getScene() != nullptr;
}

// The library body of a side and the joint frame in that body's frame: a dynamic actor's rigid
// body (whose frame is the centre of mass), else the joint's own fixed body at the world's origin
// with the frame in the world (the library's shared fixed body would keep blocks past the kit).
btRigidBody& SideBody(PxJointCore& core, PxRigidActor* actor, const PxTransform& localFrame, btTransform& frame)
{
    if (actor != nullptr && actor->getType() == kPxActorRigidDynamic)
    {
        // The joint frame is given from the actor's origin but the library measures from the
        // centre of mass, so the inverse of the centre-of-mass pose goes in front. With no
        // rotation, a centre of mass at (0, 1, 0) and a joint frame at (0, 3, 0) give (0, 2, 0).
        const PxTransform cmass = static_cast<PxRigidDynamic*>(actor)->getCMassLocalPose();
        const PxQuat inverse = cmass.q.getConjugate();
        frame = internal::ToBt(PxTransform(inverse.rotate(-cmass.p), inverse) * localFrame);
        return *static_cast<btRigidBody*>(actor->getCore()->object);
    }
    // A static actor's pose is read once, here, and baked into the frame; the constraint does not
    // refer to the actor afterwards.
    frame = internal::ToBt(actor != nullptr ? actor->getGlobalPose() * localFrame : localFrame);
    if (core.worldBody == nullptr)
    {
        core.worldBody = new btRigidBody(0.0F, nullptr, nullptr);
        core.worldBody->setMassProps(0.0F, btVector3(0, 0, 0));
    }
    return *core.worldBody;
}

PxJoint* Create(PxJointType type, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                const PxTransform& frame1)
{
    PxRigidActor* anchor = IsDynamicInScene(actor0) ? actor0 : (IsDynamicInScene(actor1) ? actor1 : nullptr);
    // The side that is not the anchor may be null, but if given it must share the anchor's scene.
    // A dynamic actor outside any scene paired with one in a scene is therefore refused, since its
    // scene is null.
    PxRigidActor* other = anchor == actor0 ? actor1 : actor0;
    if (anchor == nullptr || actor0 == actor1 || !frame0.isValid() || !frame1.isValid() ||
        (other != nullptr && other->getScene() != anchor->getScene()))
    {
        Report(kPxInvalidParameter, "PxJointCreate: the actors or frames are not valid for a joint.");
        return nullptr;
    }
    PxJoint* joint = internal::New<PxJoint>(type, actor0, actor1);
    PxJointCore& core = *joint->getCore();
    btTransform a, b;
    btRigidBody& bodyA = SideBody(core, actor0, frame0, a);
    btRigidBody& bodyB = SideBody(core, actor1, frame1, b);
    core.anchorA = a.getOrigin();
    if (type == PxJointType::kFixed)
        core.constraint = new btFixedConstraint(bodyA, bodyB, a, b);
    else
    {
        // The library's hinge turns about its frames' Z axis: a quarter turn about Y lays it on X.
        const btTransform toX(btQuaternion(btVector3(0, 1, 0), btScalar(SIMD_HALF_PI)));
        core.constraint = new btHingeConstraint(bodyA, bodyB, a * toX, b * toX, false);
    }
    core.constraint->setJointFeedback(&core.feedback);
    core.constraint->enableFeedback(true);
    core.scene = anchor->getScene();
    core.scene->getCore().joints.push_back(joint);
    return joint;
}

void Detach(PxSceneCore& scene, PxJoint& joint)
{
    PxJointCore& core = *joint.getCore();
    if (core.inWorld)
        scene.world->removeConstraint(core.constraint);
    core.inWorld = false;
    core.scene = nullptr;
    scene.joints.erase(std::remove(scene.joints.begin(), scene.joints.end(), &joint), scene.joints.end());
    // A break still waiting for the fetch holds this joint's pointer, so it is dropped here;
    // otherwise the report could name a joint already freed.
    scene.breaks.erase(std::remove_if(scene.breaks.begin(), scene.breaks.end(),
                                      [&](const PxConstraintInfo& info) { return info.joint == &joint; }),
                       scene.breaks.end());
}
} // namespace joints_detail

PxJoint::PxJoint(PxJointType type, PxRigidActor* actor0, PxRigidActor* actor1)
    : m_Type(type), m_Actors{actor0, actor1}, m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity())
{
    m_Core = internal::New<PxJointCore>();
}

PxJoint::~PxJoint()
{
    // The constraint refers to the world body, so it goes first.
    delete m_Core->constraint;
    delete m_Core->worldBody;
    internal::Delete(m_Core);
}

void PxJoint::setBreakForce(float force, float torque)
{
    // Written as negated comparisons so that NaN, for which every comparison is false, is refused
    // along with negative values; infinity passes.
    if (!(force >= 0.0F) || !(torque >= 0.0F))
    {
        joints_detail::Report(kPxInvalidParameter, "PxJoint::setBreakForce: the limits must not be negative.");
        return;
    }
    m_BreakForce = force;
    m_BreakTorque = torque;
}

void PxJoint::getBreakForce(float& force, float& torque) const
{
    force = m_BreakForce;
    torque = m_BreakTorque;
}

void PxJoint::getConstraintForce(PxVec3& linear, PxVec3& angular) const
{
    // These are the values of the last CheckJointBreaks that measured the joint. A broken or
    // detached joint is skipped there, so it keeps its last figures, for a broken one those that
    // broke it.
    linear = m_Core->force;
    angular = m_Core->torque;
}

bool PxJoint::setLimit(float lower, float upper)
{
    // Equal bounds are refused too, and a NaN in either bound fails the first comparison.
    if (m_Type != PxJointType::kRevolute || !(lower < upper) || lower < -SIMD_PI || upper > SIMD_PI)
    {
        joints_detail::Report(kPxInvalidParameter, "PxJoint::setLimit: the limit is not valid for this joint.");
        return false;
    }
    static_cast<btHingeConstraint*>(m_Core->constraint)->setLimit(lower, upper);
    m_HasLimit = true;
    return true;
}

float PxJoint::getAngle() const
{
    if (m_Type != PxJointType::kRevolute)
        return 0.0F;
    return float(static_cast<btHingeConstraint*>(m_Core->constraint)->getHingeAngle());
}

void PxJoint::release()
{
    if (m_Core->scene != nullptr)
        joints_detail::Detach(m_Core->scene->getCore(), *this);
    internal::Delete(this);
}

PxJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                            const PxTransform& localFrame1)
{
    return joints_detail::Create(PxJointType::kFixed, actor0, localFrame0, actor1, localFrame1);
}

PxJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                               const PxTransform& localFrame1)
{
    return joints_detail::Create(PxJointType::kRevolute, actor0, localFrame0, actor1, localFrame1);
}

PxU32 PxScene::getJoints(PxJoint** buffer, PxU32 size, PxU32 start) const
{
    // A start at or past the end writes nothing. With 5 joints, a start of 4 and a size of 2, one
    // pointer is written.
    const internal::KitVector<PxJoint*>& joints = getCore().joints;
    PxU32 written = 0;
    for (std::size_t i = start; i < joints.size() && written < size; ++i)
        buffer[written++] = joints[i];
    return written;
}

namespace internal
{
void AddJointsToWorld(PxSceneCore& scene)
{
    for (PxJoint* joint : scene.joints)
    {
        PxJointCore& core = *joint->getCore();
        if (core.inWorld || joint->isBroken())
            continue;
        bool ready = true;
        for (PxU32 i = 0; i < 2; ++i)
        {
            // Only dynamic actors can hold the joint back: for a null or static side the
            // constraint uses the joint's own fixed body, which is never added to the world. A
            // joint that is not ready stays listed and is tried again at the next call.
            const PxRigidActor* actor = joint->getActor(i);
            if (actor != nullptr && actor->getType() == kPxActorRigidDynamic && !actor->getCore()->inWorld)
                ready = false;
        }
        if (!ready)
            continue;
        // The two sides do not collide with each other.
        scene.world->addConstraint(core.constraint, true);
        core.inWorld = true;
    }
}

void CheckJointBreaks(PxSceneCore& scene)
{
    for (PxJoint* joint : scene.joints)
    {
        PxJointCore& core = *joint->getCore();
        if (!core.inWorld || joint->isBroken())
            continue;
        // The torque about the anchor, not about the first side's centre of mass.
        const btRigidBody& bodyA = core.constraint->getRigidBodyA();
        // The anchor is stored in the first body's frame, so the body's rotation alone turns it
        // into the lever from the centre of mass in world axes. With a lever of (0, 2, 0) and a
        // force of (10, 0, 0), lever x force is (0, 0, -20); a reported torque of (0, 0, -20) then
        // leaves zero about the anchor.
        const btVector3 lever = bodyA.getCenterOfMassTransform().getBasis() * core.anchorA;
        const btVector3 force = core.feedback.m_appliedForceBodyA;
        const btVector3 torque = core.feedback.m_appliedTorqueBodyA - lever.cross(force);
        core.force = FromBt(force);
        core.torque = FromBt(torque);
        float breakForce, breakTorque;
        joint->getBreakForce(breakForce, breakTorque);
        // Strictly greater: a joint loaded exactly to its limit holds, and an infinite limit is
        // never passed.
        if (core.force.magnitude() > breakForce || core.torque.magnitude() > breakTorque)
        {
            // The constraint is only disabled, not removed, so inWorld stays true and Detach still
            // takes it out of the world later.
            core.constraint->setEnabled(false);
            joint->MarkBroken();
            scene.breaks.push_back(PxConstraintInfo{joint->userData, joint});
        }
    }
}

void DetachJoints(PxSceneCore& scene, const PxRigidActor* actor)
{
    // Detach erases from scene.joints, which would invalidate the loop over it, so the joints to
    // go are gathered first. A null actor gathers them all.
    internal::KitVector<PxJoint*> leaving;
    for (PxJoint* joint : scene.joints)
    {
        if (actor == nullptr || joint->getActor(0) == actor || joint->getActor(1) == actor)
            leaving.push_back(joint);
    }
    for (PxJoint* joint : leaving)
        joints_detail::Detach(scene, *joint);
}
} // namespace internal
} // namespace physx

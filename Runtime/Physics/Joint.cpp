/*
 * Ties a component to the kit joint it owns. The joint arrives through SetJoint and is released on
 * replacement, deactivation or destruction. The break limits live in the component, so they
 * outlast any one joint.
 */
#include "Runtime/Physics/Joint.h"

#include "Platform/PhysX/PxJoints.h"

Object* Joint::Create(MemoryLabel label, ObjectCreationMode)
{
    return ORVEX_NEW(Joint, label)(label);
}

Joint::Joint(MemoryLabel label) : Component(label) {}

Joint::~Joint()
{
    ReleaseJoint();
}

void Joint::Deactivate(int operation)
{
    Super::Deactivate(operation);
    ReleaseJoint();
}

void Joint::SetJoint(physx::PxJoint* joint)
{
    // The held joint is released first, so the one passed in must be a different one.
    ReleaseJoint();
    m_Joint = joint;
    if (m_Joint == nullptr)
        return;
    m_Joint->userData = this;
    ApplyBreakLimits();
}

void Joint::ReleaseJoint()
{
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
}

void Joint::SetBreakForce(float force)
{
    // Without a joint the value is just stored, and SetJoint applies it later.
    m_BreakForce = force;
    ApplyBreakLimits();
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    ApplyBreakLimits();
}

void Joint::ApplyBreakLimits()
{
    // The kit takes both limits in one call, so changing one sends the other again.
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(m_BreakForce, m_BreakTorque);
}

float Joint::GetLinearForceLength() const
{
    if (m_Joint == nullptr)
        return 0.0F;
    physx::PxVec3 linear, angular;
    m_Joint->getConstraintForce(linear, angular);
    return linear.magnitude();
}

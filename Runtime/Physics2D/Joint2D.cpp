/*
 * Ties a Box2D joint to its component in both directions: the component holds the pointer and the
 * joint's user data points back. Deactivation, replacement and destruction release it through one
 * path that clears the pointer, so a second release does nothing.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

#include <box2d/box2d.h>

#include <cmath>

Object* Joint2D::Create(MemoryLabel label, ObjectCreationMode)
{
    return ORVEX_NEW(Joint2D, label)(label);
}

Joint2D::Joint2D(MemoryLabel label) : Behaviour(label)
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddJoint(*this);
}

Joint2D::~Joint2D()
{
    // Inside a destructor this runs Joint2D's own version, not an override.
    DestroyJoint(false);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveJoint(*this);
}

void Joint2D::Deactivate(int operation)
{
    Super::Deactivate(operation);
    DestroyJoint(false);
}

void Joint2D::SetJoint(b2Joint* joint)
{
    DestroyJoint(false);
    m_Joint = joint;
    if (m_Joint != nullptr)
        m_Joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
}

void Joint2D::DestroyJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

bool Joint2D::ExceedsBreakLimits(float forceLength, float torque) const
{
    // The comparison is strict: at a limit of 10, a torque of -12 breaks and -10 does not.
    if (!std::isinf(m_BreakForce) && forceLength > m_BreakForce)
        return true;
    return !std::isinf(m_BreakTorque) && std::fabs(torque) > m_BreakTorque;
}

/*
 * Ties a component to its Box2D body: creation at the transform's pose, the mass rule, the
 * constraint joints and an orderly teardown. CreateBody ends in ResetBodyMass, which for a dynamic
 * body with an owner ends in UpdateConstraints; that may go back to ResetBodyMass once, when the
 * fixed-rotation flag has to change. The setters for mass, inertia, centre and constraints only
 * store values, so ResetBodyMass must run before the body shows them. Velocities are likewise only
 * parked in the interpolation record. The manager may be absent: the body then exists without
 * being in a body list.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace Rigidbody2DDetail
{
constexpr float kMinAutoMass = 0.0001F;
constexpr float kMaxAutoMass = 1000000.0F;
// The largest velocity component a body takes (m/s, rad/s).
constexpr float kMaximumSpeed = 1e5F;

b2Joint* CreateConstraintJoint(b2Body& body, const b2Vec2& axis)
{
    b2World* world = GetPhysics2DWorld();
    b2Body* ground = GetPhysics2DGroundBody();
    if (world == nullptr || ground == nullptr)
        return nullptr;
    // Both anchors are the present centre of mass, so the joint starts without error and holds the
    // body where it is now.
    const b2Vec2 centre = body.GetWorldCenter();
    b2WheelJointDef definition;
    definition.bodyA = ground;
    definition.bodyB = &body;
    // Without this the joint would stop the body from colliding with fixtures on the ground body.
    definition.collideConnected = true;
    definition.localAnchorA = ground->GetLocalPoint(centre);
    definition.localAnchorB = body.GetLocalPoint(centre);
    definition.localAxisA = ground->GetLocalVector(axis);
    definition.enableMotor = false;
    definition.maxMotorTorque = 0.0F;
    definition.motorSpeed = 0.0F;
    // No spring: the body slides freely along the axis and is held rigidly across it.
    definition.stiffness = 0.0F;
    definition.damping = 0.0F;
    return world->CreateJoint(&definition);
}
} // namespace Rigidbody2DDetail

float TwistAboutZ(const Quaternionf& rotation)
{
    // q and -q are the same rotation; making w non-negative keeps the angle within -pi to pi. For
    // z = 0.7071, w = -0.7071 the result is -90 degrees, where the unflipped pair would give 270.
    const float sign = rotation.w < 0.0F ? -1.0F : 1.0F;
    return 2.0F * std::atan2(sign * rotation.z, sign * rotation.w);
}

Object* Rigidbody2D::Create(MemoryLabel label, ObjectCreationMode)
{
    return ORVEX_NEW(Rigidbody2D, label)(label);
}

Rigidbody2D::Rigidbody2D(MemoryLabel label) : Behaviour(label)
{
    m_Record.body = this;
}

Rigidbody2D::~Rigidbody2D()
{
    // Goes first because Box2D reports touching contacts as ended while the body is destroyed; the
    // listener forgets this component after that.
    DestroyBody();
    // Contact records of its colliders still to be reported go to the colliders alone.
    if (Physics2DWorld* world = Physics2DWorld::Get())
        world->GetListener().ForgetRigidbody(*this);
}

void Rigidbody2D::Deactivate(int operation)
{
    Super::Deactivate(operation);
    DestroyBody();
}

void Rigidbody2D::CreateBody(int bodyType, int list)
{
    b2World* world = GetPhysics2DWorld();
    // An existing body is left as it is, even if another type is asked for: call DestroyBody first
    // to change it.
    if (world == nullptr || m_Body != nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform& transform = *GetGameObject().QueryTransform();
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();
    b2BodyDef definition;
    definition.type = b2BodyType(bodyType);
    definition.position.Set(position.x, position.y);
    definition.angle = TwistAboutZ(rotation);
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Body = world->CreateBody(&definition);
    // All three poses start equal, so nothing is left over from an earlier body. They also keep Z
    // and the full rotation, which the planar body cannot hold.
    m_Record.currentPosition = m_Record.writtenPosition = m_Record.previousPosition = position;
    m_Record.currentRotation = m_Record.writtenRotation = m_Record.previousRotation = rotation;
    m_Record.previousPoseValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        // An index out of range is clamped, not refused: -3 joins list 0, kBodyListCount joins the
        // last list.
        m_BodyList =
            list < 0 ? 0 : (list >= Physics2DManager::kBodyListCount ? Physics2DManager::kBodyListCount - 1 : list);
        manager->AddBody(m_Record, m_BodyList);
    }
    ResetBodyMass(*m_Body);
}

void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveBody(m_Record);
    m_BodyList = -1;
    // The colliders on the body move to the next body up the hierarchy (or the ground body).
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    // Collected before anything is destroyed, since removing fixtures changes the list being
    // walked. A collider with several fixtures is taken once.
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider != nullptr && std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
            colliders.push_back(collider);
    }
    for (Collider2D* collider : colliders)
        collider->DestroyFixtures(true);
    // The member is cleared before the body is destroyed and the colliders are recreated, so that
    // neither step can find the dying body through this component.
    b2Body* body = m_Body;
    m_Body = nullptr;
    m_ConstraintJointX = nullptr;
    m_ConstraintJointY = nullptr;
    // Box2D destroys the body's joints with it (the constraint joints among them); the world's
    // destruction listener tells their components.
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyBody(body);
    for (Collider2D* collider : colliders)
    {
        if (collider->IsAddedToManager())
            collider->Recreate(0, 0);
    }
}

void Rigidbody2D::SetInterpolation(UInt8 mode)
{
    m_Interpolation = mode;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->InvalidateInterpolationList();
}

void Rigidbody2D::SetPendingVelocity(const Vector2f& linear)
{
    using Rigidbody2DDetail::kMaximumSpeed;
    // Written as a negated <= so that NaN, for which every comparison is false, is refused too.
    // Exactly 1e5 is accepted.
    if (!(std::fabs(linear.x) <= kMaximumSpeed && std::fabs(linear.y) <= kMaximumSpeed))
    {
        if (!(m_ReportedRefusals & 1))
        {
            m_ReportedRefusals |= 1;
            ErrorStringObject(FormatString("The velocity (%g, %g) given to the 2D rigid body '%s' is refused: each "
                                           "component must be finite and at most %g in size.",
                                           double(linear.x), double(linear.y),
                                           GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "",
                                           double(kMaximumSpeed)),
                              this);
        }
        return;
    }
    // A second call before the step replaces the first. A refused value returns earlier and leaves
    // a pending one in place.
    m_Record.pendingLinearVelocity = linear;
    m_Record.linearVelocityPending = true;
}

void Rigidbody2D::SetPendingAngularVelocity(float radiansPerSecond)
{
    using Rigidbody2DDetail::kMaximumSpeed;
    if (!(std::fabs(radiansPerSecond) <= kMaximumSpeed))
    {
        if (!(m_ReportedRefusals & 2))
        {
            m_ReportedRefusals |= 2;
            ErrorStringObject(
                FormatString("The angular velocity %g given to the 2D rigid body '%s' is refused: it must "
                             "be finite and at most %g in size.",
                             double(radiansPerSecond), GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "",
                             double(kMaximumSpeed)),
                this);
        }
        return;
    }
    m_Record.pendingAngularVelocity = radiansPerSecond;
    m_Record.angularVelocityPending = true;
}

void Rigidbody2D::UpdateConstraints(bool skipCreate)
{
    using namespace Rigidbody2DDetail;
    if (m_Body == nullptr)
        return;
    const bool fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    if (m_Body->IsFixedRotation() != fixedRotation)
    {
        // Box2D resets the mass its own way when the flag changes: the engine's rule runs again
        // over it, and that run (with the flag now settled) rebuilds the joints.
        m_Body->SetFixedRotation(fixedRotation);
        // The nested call finds the flags equal and goes on to the joints, so the recursion is one
        // level deep.
        ResetBodyMass(*m_Body);
        return;
    }
    if (b2World* world = GetPhysics2DWorld())
    {
        if (m_ConstraintJointX != nullptr)
            world->DestroyJoint(m_ConstraintJointX);
        if (m_ConstraintJointY != nullptr)
            world->DestroyJoint(m_ConstraintJointY);
    }
    m_ConstraintJointX = nullptr;
    m_ConstraintJointY = nullptr;
    if (skipCreate)
        return;
    // The axis passed is the one left free: freezing X lets the body slide along Y.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_ConstraintJointX = CreateConstraintJoint(*m_Body, b2Vec2(0.0F, 1.0F));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_ConstraintJointY = CreateConstraintJoint(*m_Body, b2Vec2(1.0F, 0.0F));
}

// Sums the fixtures' mass, centre and inertia about the body origin, lets the owner override each,
// then hands the result to Box2D and rebuilds the constraints. It must run again after a change to
// any of these inputs.
void ResetBodyMass(b2Body& body)
{
    using namespace Rigidbody2DDetail;
    if (body.GetType() != b2_dynamicBody)
    {
        // Static and kinematic bodies: no mass, the sweep at the transform; no constraints.
        body.ResetMassData();
        return;
    }
    float mass = 0.0F;
    float inertia = 0.0F;
    b2Vec2 centre(0.0F, 0.0F);
    for (b2Fixture* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (fixture->GetDensity() == 0.0F || fixture->IsSensor())
            continue;
        b2MassData data;
        fixture->GetMassData(&data);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    // With nothing weighed the body counts as mass 1 at its origin.
    if (mass > 0.0F)
        centre *= 1.0F / mass;
    else
        mass = 1.0F;

    Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body.GetUserData().pointer);
    if (owner != nullptr && owner->GetAutoMass())
    {
        // Clamped before shapeMass is taken, so an automatic body has equal shape and final masses
        // and its inertia is not scaled.
        mass = mass < kMinAutoMass ? kMinAutoMass : (mass > kMaxAutoMass ? kMaxAutoMass : mass);
        owner->SetMass(mass);
    }
    const float shapeMass = mass;
    const float finalMass = owner != nullptr ? owner->GetMass() : shapeMass;
    float centralInertia = 0.0F;
    if (!body.IsFixedRotation())
    {
        if (inertia > 0.0F)
        {
            // Moves the inertia from the origin to the centre, then scales it with the mass. With
            // mass 4, centre (1, 0) and inertia 12: 12 - 4 * 1 = 8, and an explicit mass of 2
            // makes it 8 * 2 / 4 = 4.
            const float aboutCentre = inertia - shapeMass * b2Dot(centre, centre);
            centralInertia = owner != nullptr && owner->GetUseExplicitInertia() ? owner->GetInertia()
                                                                                : aboutCentre * (finalMass / shapeMass);
        }
        else
            centralInertia = owner != nullptr && owner->GetUseExplicitInertia() ? owner->GetInertia() : 1.0F;
    }
    // Replaced only now, because the step above needs the centre of the shapes. An explicit centre
    // therefore leaves the central inertia unchanged.
    if (owner != nullptr && owner->GetUseExplicitCenterOfMass())
        centre.Set(owner->GetCenterOfMass().x, owner->GetCenterOfMass().y);

    // Box2D's mass setter takes the inertia about the body origin; it also moves the sweep to the
    // new centre and keeps the velocity of the centre consistent with the rotation.
    b2MassData data;
    data.mass = finalMass;
    data.center = centre;
    data.I = centralInertia + finalMass * b2Dot(centre, centre);
    body.SetMassData(&data);
    // Comes last: the joints are anchored at the centre of mass that SetMassData has just placed.
    if (owner != nullptr)
        owner->UpdateConstraints(false);
}

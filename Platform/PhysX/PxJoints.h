#pragma once
// Joints of the kit: constraints between two actors (or an actor and the world) at a frame on
// each. A fixed joint holds the two frames together; a revolute joint lets them turn about the
// frames' shared X axis, within a limit when one is set. A joint breaks when the force or torque
// it applied in a step exceeds its break force or torque: it stops acting, and the scene's event
// callback hears onConstraintBreak with the joint's userData as the external reference at the
// next fetch.
//   PxJoint* hinge = PxRevoluteJointCreate(physics, nullptr, PxTransform(PxVec3(0, 5, 0)), door, PxTransform());
//   hinge->setLimit(-0.5F, 0.5F);
//   hinge->setBreakForce(1000.0F, 1000.0F);
//   hinge->userData = component;
//
// At least one actor is dynamic and in a scene; the other is null (the world), static or dynamic
// in the same scene. An actor leaving its scene takes its joints out of the simulation (they
// then neither act nor break); release a joint before the actors it joins are released.

#include "Platform/PhysX/PxPhysics.h"

namespace physx
{
struct PxJointCore;

enum class PxJointType
{
    kFixed = 0,
    kRevolute = 1,
};

class PxJoint
{
public:
    PxJointType getType() const { return m_Type; }
    PxRigidActor* getActor(PxU32 index) const { return m_Actors[index & 1]; }
    // Infinite (the default) never breaks; a negative or NaN value is refused (reported).
    void setBreakForce(float force, float torque);
    void getBreakForce(float& force, float& torque) const;
    // The force and torque the joint applied to its first actor's side in the last step.
    void getConstraintForce(PxVec3& linear, PxVec3& angular) const;
    bool isBroken() const { return m_Broken; }

    // Revolute joints: rotation about the X axis kept within [lower, upper] radians (lower below
    // upper, both within -pi to pi; refused, reported, otherwise); the current angle.
    bool setLimit(float lower, float upper);
    bool hasLimit() const { return m_HasLimit; }
    float getAngle() const;

    // Takes the joint out of its scene and frees it.
    void release();

    void* userData = nullptr;

    PxJoint(PxJointType type, PxRigidActor* actor0, PxRigidActor* actor1);
    ~PxJoint();
    PxJointCore* getCore() const { return m_Core; }
    // The scene's step found it past a limit.
    void MarkBroken() { m_Broken = true; }

private:
    PxJointType m_Type;
    PxRigidActor* m_Actors[2];
    float m_BreakForce;
    float m_BreakTorque;
    bool m_Broken = false;
    bool m_HasLimit = false;
    PxJointCore* m_Core = nullptr;
};

// Null (reported) when neither actor is dynamic and in a scene, the other is in another scene, a
// frame is not valid, or the two actors are one.
PxJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                            PxRigidActor* actor1, const PxTransform& localFrame1);
PxJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                               PxRigidActor* actor1, const PxTransform& localFrame1);
} // namespace physx

#pragma once
// Joint: the base of the 3D joint components (class 57). A joint owns a joint of the physics kit
// (Platform/PhysX/PxJoints.h; its userData is the component) and hands it the break force and
// torque it keeps. When the kit breaks the joint in a fixed step, the physics manager sends
// "OnJointBreak" to the game object with the length of the joint's linear force and then
// destroys the component (SimulationEvents.cpp). The player registers no joint class; a program
// that does gives the class registry Joint::Create.
//   Joint* joint = ...;                              // on the game object of a rigid body
//   joint->SetBreakForce(500.0F);
//   joint->SetJoint(physx::PxFixedJointCreate(*GetPxPhysics(), nullptr, anchor, body->GetActor(), frame));

#include "Runtime/Objects/GameObject/Component.h"

#include <limits>

namespace physx
{
class PxJoint;
}

class Joint : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(Joint, Orvex::Component, 57)

public:
    explicit Joint(MemoryLabel label);
    static Object* Create(MemoryLabel label, ObjectCreationMode mode);
    ~Joint() override;

    // Leaving the active hierarchy releases the kit joint.
    void Deactivate(int operation) override;

    // Takes the kit joint (releasing the one it had) and gives it the break limits.
    void SetJoint(physx::PxJoint* joint);
    physx::PxJoint* GetJoint() const { return m_Joint; }
    void ReleaseJoint();

    // Infinity (the default) never breaks.
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }

    // The length of the linear force the kit joint applied in the last step; 0 without one.
    float GetLinearForceLength() const;

private:
    void ApplyBreakLimits();

    physx::PxJoint* m_Joint = nullptr;
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
};

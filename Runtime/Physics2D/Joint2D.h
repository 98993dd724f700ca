#pragma once
// Joint2D: the base of the 2D joint components (class 230). A joint owns a Box2D joint (user data:
// the component) and breaks when its reaction exceeds its limits at a fixed step. The player
// registers no joint class yet.

#include "Runtime/Objects/Behaviour/Behaviour.h"

#include <limits>

class b2Joint;

class Joint2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(Joint2D, Behaviour, 230)

public:
    explicit Joint2D(MemoryLabel label);
    // The factory a program that registers the class gives the class registry.
    static Object* Create(MemoryLabel label, ObjectCreationMode mode);
    ~Joint2D() override;

    // Builds the Box2D joint (a concrete joint's shape); the base builds none.
    virtual void CreateJoint() {}
    // Destroys the Box2D joint.
    virtual void DestroyJoint(bool notPlaying);

    b2Joint* GetJoint() const { return m_Joint; }
    void SetJoint(b2Joint* joint);
    // Box2D destroyed the joint with one of its bodies.
    void ForgetJoint() { m_Joint = nullptr; }

    // Infinity: never breaks.
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakForce(float force) { m_BreakForce = force; }
    void SetBreakTorque(float torque) { m_BreakTorque = torque; }

    // Whether a reaction breaks the joint. The torque limit is compared with the magnitude of the
    // torque, as the force limit is with the force's length: a joint twisted hard one way breaks as
    // surely as one twisted the other way.
    bool ExceedsBreakLimits(float forceLength, float torque) const;

protected:
    void Deactivate(int operation) override;

private:
    b2Joint* m_Joint = nullptr;
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
};

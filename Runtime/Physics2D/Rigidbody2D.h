#pragma once
// Rigidbody2D: the engine's 2D body component (class 50), the base a concrete body builds on. It
// owns a Box2D body (user data: the component), its place in the manager's body lists and its
// interpolation record, and the rules of its mass and position constraints:
//
// Mass rule (ResetBodyMass, run after every change of a body's fixtures): the shapes still give the
// distribution, but the component decides the final mass: automatic (from densities and areas,
// clamped to [0.0001, 1000000] and stored back in the component) or explicit; the inertia follows
// the mass (or is explicit), the centre may be explicit. Static and kinematic bodies keep mass 0.
// Then the constraints are rebuilt: freezing rotation fixes the body's rotation, freezing X or Y
// holds the body with a rigid wheel joint to the ground body along the other axis.
//
// The player registers no body component yet; only the ground body exists there.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

class b2Body;
class b2Joint;
class Rigidbody2D;

// The per-body state the fixed step and the interpolation work on.
struct BodyInterpolation2D
{
    Rigidbody2D* body = nullptr;
    Vector3f previousPosition;
    Quaternionf previousRotation = Quaternionf::identity;
    Vector3f writtenPosition;
    Quaternionf writtenRotation = Quaternionf::identity;
    Vector3f currentPosition;
    Quaternionf currentRotation = Quaternionf::identity;
    Vector2f pendingLinearVelocity;
    float pendingAngularVelocity = 0.0F;
    bool writingTransform = false;
    bool previousPoseValid = false;
    bool linearVelocityPending = false;
    bool angularVelocityPending = false;
};

class Rigidbody2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(Rigidbody2D, Behaviour, 50)

public:
    enum Constraints : UInt32
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4,
    };
    enum Interpolation : UInt8
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };

    explicit Rigidbody2D(MemoryLabel label);
    // The factory a program that registers the class gives the class registry.
    static Object* Create(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    // Creates the Box2D body at the transform's planar pose and joins body list `list` (0..63).
    void CreateBody(int bodyType, int list = 0);
    void DestroyBody();
    b2Body* GetBody() const { return m_Body; }

    // Destroys and rebuilds the constraint joints from the constraint bits (none when skipCreate).
    void UpdateConstraints(bool skipCreate);
    UInt32 GetConstraints() const { return m_Constraints; }
    void SetConstraints(UInt32 constraints) { m_Constraints = constraints; }
    b2Joint* GetConstraintJointX() const { return m_ConstraintJointX; }
    b2Joint* GetConstraintJointY() const { return m_ConstraintJointY; }

    float GetMass() const { return m_Mass; }
    void SetMass(float mass) { m_Mass = mass; }
    bool GetAutoMass() const { return m_AutoMass; }
    void SetAutoMass(bool autoMass) { m_AutoMass = autoMass; }
    void SetExplicitInertia(bool use, float inertia)
    {
        m_UseExplicitInertia = use;
        m_Inertia = inertia;
    }
    void SetExplicitCenterOfMass(bool use, const Vector2f& centre)
    {
        m_UseExplicitCenterOfMass = use;
        m_CenterOfMass = centre;
    }
    bool GetUseExplicitInertia() const { return m_UseExplicitInertia; }
    float GetInertia() const { return m_Inertia; }
    bool GetUseExplicitCenterOfMass() const { return m_UseExplicitCenterOfMass; }
    const Vector2f& GetCenterOfMass() const { return m_CenterOfMass; }

    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetDrag(float linear, float angular)
    {
        m_LinearDrag = linear;
        m_AngularDrag = angular;
    }
    UInt8 GetInterpolation() const { return m_Interpolation; }
    void SetInterpolation(UInt8 mode);

    // Velocities applied at the next fixed step, after the world has stepped. A value that is not
    // finite or larger than 1e5 on an axis would blow the body up: it is refused (an error the first
    // time for each body and kind) and the body keeps the velocity it has.
    void SetPendingVelocity(const Vector2f& linear);
    void SetPendingAngularVelocity(float radiansPerSecond);

    BodyInterpolation2D& GetInterpolationRecord() { return m_Record; }

protected:
    void Deactivate(int operation) override;

private:
    b2Body* m_Body = nullptr;
    b2Joint* m_ConstraintJointX = nullptr;
    b2Joint* m_ConstraintJointY = nullptr;
    BodyInterpolation2D m_Record;
    int m_BodyList = -1;
    float m_Mass = 1.0F;
    float m_Inertia = 1.0F;
    Vector2f m_CenterOfMass;
    float m_LinearDrag = 0.0F;
    float m_AngularDrag = 0.05F;
    UInt32 m_Constraints = 0;
    UInt8 m_Interpolation = kInterpolateNone;
    bool m_AutoMass = false;
    bool m_UseExplicitInertia = false;
    bool m_UseExplicitCenterOfMass = false;
    // Refused velocities already reported: 1 linear, 2 angular.
    UInt8 m_ReportedRefusals = 0;
};

// The engine's mass rule for a body (see above); Box2D's own reset is replaced by it.
void ResetBodyMass(b2Body& body);

// The planar angle of a rotation: its twist about Z, 2 atan2(z, w) of the rotation made to have
// w >= 0.
float TwistAboutZ(const Quaternionf& rotation);

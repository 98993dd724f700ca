/*
 * Ties a rigid body component to a dynamic PhysX actor. The fields hold the wanted settings and
 * outlive the actor; most setters store the value and pass it on if an actor exists, and
 * CreateActor applies the stored ones to a new actor. Creating or releasing the actor also moves
 * the shapes of the colliders, so the order of those steps matters. UpdateMassDistribution is
 * where mass, centre, inertia and frozen axes come together, and it has to run after the shapes
 * are attached. Poses travel from the transform to the actor by message and back through
 * WritePoseToTransform.
 */
#include "Runtime/Physics/Rigidbody.h"

#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(Rigidbody, Rigidbody, &Rigidbody::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Rigidbody)

namespace RigidbodyDetail
{
// PhysX reads a mass of 0 as infinite, so the smallest mass lies just above it.
constexpr float kMinimumMass = 1e-7F;
constexpr float kMaximumMass = 1e9F;
// Lower bound, itself excluded, for each component of a tensor given by the user. PhysX reads 0 as
// infinite inertia about that axis.
constexpr float kMinimumInertia = 1.1920929e-7F;
// What a body can take without its simulation breaking down: the library drops a body whose box
// with one step's motion grows past 1e6, and coordinates past 1e7 have no centimetres left.
constexpr float kMaximumSpeed = 1e5F;
constexpr float kMaximumCoordinate = 1e7F;

// The comparison is negated so that NaN, for which every comparison is false, is refused along
// with infinities.
bool WithinLimit(const Vector3f& v, float limit)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(std::fabs(v[axis]) <= limit))
            return false;
    }
    return true;
}

physx::PxVec3 ToPx(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}

physx::PxQuat ToPx(const Quaternionf& q)
{
    return physx::PxQuat(q.x, q.y, q.z, q.w);
}

Vector3f FromPx(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf FromPx(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Zeroes the components of the frozen world axes (bits first, first << 1, first << 2).
Vector3f ZeroFrozen(Vector3f v, int constraints, int first)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // With first = 2 the X, Y and Z bits are 2, 4 and 8; with first = 16 they are 16, 32 and
        // 64.
        if (constraints & (first << axis))
            v[axis] = 0.0F;
    }
    return v;
}

// PhysX allows wakeUp only on a non-kinematic actor that is in a scene, so the other cases are
// filtered out here. Null is accepted.
void WakeUpIfDynamic(physx::PxRigidDynamic* actor)
{
    if (actor != nullptr && !(actor->getRigidBodyFlags() & physx::kPxRigidBodyKinematic) &&
        actor->getScene() != nullptr)
        actor->wakeUp();
}

// Fetches one shape at a time by index until none comes back. Triggers are skipped because they
// contribute nothing to mass and inertia.
bool AnySolidShape(const physx::PxRigidDynamic& actor)
{
    physx::PxShape* shape;
    for (physx::PxU32 i = 0; actor.getShapes(&shape, 1, i) == 1; ++i)
    {
        if (!(shape->getFlags() & physx::kPxShapeTrigger))
            return true;
    }
    return false;
}
} // namespace RigidbodyDetail

// Starts without an actor. The applied collision settings equal the wanted ones, so setting the
// same value again does nothing.
Rigidbody::Rigidbody(MemoryLabel label)
    : Component(label), m_Actor(nullptr), m_WheelSet(nullptr), m_VehicleIndex(-1), m_InterpolationNode(nullptr),
      m_Mass(1.0F), m_Drag(0.0F), m_AngularDrag(0.05F), m_InScene(false), m_ImplicitCom(true), m_ImplicitTensor(true),
      m_UseGravity(true), m_IsKinematic(false), m_Interpolate(0), m_Constraints(0), m_CollisionDetection(0),
      m_AppliedCollisionDetection(0), m_DetectCollisions(true), m_AppliedDetectCollisions(true), m_Flags(0),
      m_ReportedRefusals(0)
{
}

// The colliders are not asked to build new shapes, since the body they would look for is going
// away.
Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    delete m_InterpolationNode;
}

void Rigidbody::InitializeClass()
{
    RegisterMessageHandler(ClassID(Rigidbody), kOnTransformChanged, &Rigidbody::OnTransformChangedMessage,
                           kIntMessageParameter);
}

void Rigidbody::InitializeDefaults()
{
    Super::InitializeDefaults();
    m_Mass = 1.0F;
    m_Drag = 0.0F;
    m_AngularDrag = 0.05F;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Constraints = 0;
}

// Gate for vectors from outside: speeds may reach 1e5 per component, positions and centres 1e7. So
// (2e5, 0, 0) is refused as a velocity but accepted as a position. A refusal is logged once per
// kind and body, remembered as a bit in m_ReportedRefusals; later ones return false in silence,
// and callers must then leave the actor alone.
bool Rigidbody::AcceptsVector(const Vector3f& value, RefusedValue kind)
{
    using namespace RigidbodyDetail;
    const bool speed = kind == kRefusedVelocity || kind == kRefusedAngularVelocity;
    const float limit = speed ? kMaximumSpeed : kMaximumCoordinate;
    if (WithinLimit(value, limit))
        return true;
    if (!(m_ReportedRefusals & kind))
    {
        m_ReportedRefusals |= kind;
        const char* what = kind == kRefusedVelocity          ? "velocity"
                           : kind == kRefusedAngularVelocity ? "angular velocity"
                           : kind == kRefusedCenterOfMass    ? "centre of mass"
                                                             : "position";
        const char* name = GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "";
        ErrorStringObject(FormatString("The %s (%g, %g, %g) given to the rigid body '%s' is refused: each component "
                                       "must be finite and at most %g in size.",
                                       what, double(value.x), double(value.y), double(value.z), name, double(limit)),
                          this);
    }
    return false;
}

// Ignores changes of scale alone, which do not affect the actor's pose.
void Rigidbody::OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    Rigidbody* body = static_cast<Rigidbody*>(receiver);
    if (body->m_Actor == nullptr || !(data.GetInt() & (kTransformPositionChanged | kTransformRotationChanged)))
        return;
    // Moved from outside the step: the actor is placed there (the step writes its pose back over
    // a refused one).
    Vector3f position;
    Quaternionf rotation;
    body->GetGameObject().QueryTransform()->GetPositionAndRotation(position, rotation);
    if (!body->AcceptsVector(position, kRefusedPosition))
        return;
    body->m_Actor->setGlobalPose(physx::PxTransform(RigidbodyDetail::ToPx(position), RigidbodyDetail::ToPx(rotation)));
}

// An active object gets an actor in the scene. An inactive one gives its actor up, and its
// colliders build their shapes again without it.
void Rigidbody::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (IsActive())
        CreateActor(true);
    else
        ReleaseActor(true);
    UpdateInterpolationRegistration();
}

void Rigidbody::Deactivate(int operation)
{
    Super::Deactivate(operation);
    ReleaseActor(true);
}

namespace RigidbodyDetail
{
// The colliders of the game object and of its children down to those with a body of their own.
void VisitColliders(Orvex::GameObject& gameObject, bool root, void (*visit)(Collider&))
{
    // A child with its own body ends the walk down that branch, since everything below belongs to
    // that body. The root is exempt because it carries the body being asked about.
    if (!root && gameObject.QueryComponent<Rigidbody>() != nullptr)
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Collider* collider = dynamic_cast<Collider*>(gameObject.GetComponentPtrAtIndex(i)))
            visit(*collider);
    }
    if (Transform* transform = gameObject.QueryTransform())
    {
        for (int i = 0; i < transform->GetChildCount(); ++i)
        {
            if (Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                VisitColliders(*child, false, visit);
        }
    }
}
} // namespace RigidbodyDetail

// Takes a plain function pointer, so a lambda passed here cannot capture anything.
void Rigidbody::ForEachCollider(void (*visit)(Collider&))
{
    if (GetGameObjectPtr() != nullptr)
        RigidbodyDetail::VisitColliders(GetGameObject(), true, visit);
}

// Does nothing if an actor with the wanted scene state exists; otherwise an old actor is replaced.
// Settings go on first, then the shapes, then velocities, and the mass distribution last because
// it is computed from the shapes. Without a physics library, scene or game object no actor is
// made.
void Rigidbody::CreateActor(bool inScene)
{
    using namespace RigidbodyDetail;
    if (m_Actor != nullptr && m_InScene == inScene)
        return;
    physx::PxPhysics* physics = GetPxPhysics();
    physx::PxScene* scene = GetPxScene();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (physics == nullptr || scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    // A rebuilt actor takes over the old one's colliders (wheels among them), velocities, the mass
    // properties the user gave and its solver and sleep settings.
    dynamic_array<Collider*> carried(kMemTempAlloc);
    physx::PxVec3 linearVelocity(0, 0, 0), angularVelocity(0, 0, 0), inertia(1, 1, 1);
    physx::PxTransform centreOfMass;
    physx::PxU32 positionIterations = 0, velocityIterations = 0;
    float sleepThreshold = 0.0F;
    // Noted now because ReleaseActor clears m_Actor, while later steps still need to know.
    const bool rebuilt = m_Actor != nullptr;
    if (rebuilt)
    {
        // Everything to be carried over has to be read before the old actor is released below.
        centreOfMass = m_Actor->getCMassLocalPose();
        inertia = m_Actor->getMassSpaceInertiaTensor();
        m_Actor->getSolverIterationCounts(positionIterations, velocityIterations);
        sleepThreshold = m_Actor->getSleepThreshold();
        physx::PxShape* shape;
        for (physx::PxU32 i = 0; m_Actor->getShapes(&shape, 1, i) == 1; ++i)
        {
            if (Collider* collider = static_cast<Collider*>(shape->userData))
                carried.push_back(collider);
        }
        linearVelocity = m_Actor->getLinearVelocity();
        angularVelocity = m_Actor->getAngularVelocity();
        // With false the colliders stay without shapes until the carried loop below gives them new
        // ones on the new actor.
        ReleaseActor(false);
    }
    Transform* transform = GetGameObject().QueryTransform();
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity;
    if (transform != nullptr)
        transform->GetPositionAndRotation(position, rotation);
    m_Actor = physics->createRigidDynamic(physx::PxTransform(ToPx(position), ToPx(rotation)));
    if (m_Actor == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your "
                          "scene?",
                          this);
        // The body stays without an actor; getters then return neutral values and most setters
        // only store.
        return;
    }
    // Lets code that holds only the PhysX actor get back to this component.
    m_Actor->userData = this;
    if (rebuilt)
    {
        m_Actor->setSolverIterationCounts(positionIterations, 1);
        m_Actor->setSleepThreshold(sleepThreshold);
    }
    else if (manager != nullptr)
    {
        m_Actor->setSolverIterationCounts(physx::PxU32(manager->GetSolverIterationCount()), 1);
        m_Actor->setSleepThreshold(manager->GetSleepThreshold());
    }
    m_InScene = inScene;
    m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0F, 1.0F, 1.0F));
    // Only the parts set by the user are restored. An implicit centre or tensor is left neutral
    // here and computed at the end by UpdateMassDistribution.
    if (rebuilt)
    {
        physx::PxTransform pose;
        if (!m_ImplicitTensor)
        {
            pose.q = centreOfMass.q;
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
        if (!m_ImplicitCom)
            pose.p = centreOfMass.p;
        m_Actor->setCMassLocalPose(pose);
    }
    m_Actor->setMass(std::clamp(m_Mass, kMinimumMass, kMaximumMass));
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    m_Actor->setActorFlag(physx::kPxActorDisableGravity, !m_UseGravity);
    m_Actor->setRigidBodyFlag(physx::kPxRigidBodyKinematic, m_IsKinematic);
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    // Modes 1 and 2 both switch CCD on for the actor; it makes no difference between them.
    m_Actor->setRigidBodyFlag(physx::kPxRigidBodyEnableCCD, m_AppliedCollisionDetection != 0);
    if (inScene)
        scene->addActor(*m_Actor);
    // The colliders of the game object move their shapes onto the body.
    ForEachCollider([](Collider& collider) {
        // Colliders without a shape are passed over. On a rebuild that includes the carried ones,
        // which lost theirs in ReleaseActor and are handled next.
        if (collider.GetShape() != nullptr)
            collider.Recreate();
    });
    for (Collider* collider : carried)
    {
        // Wheels have their own way of making a shape. The cast is tried only when there is a
        // wheel set at all.
        WheelCollider* wheel = m_WheelSet != nullptr ? dynamic_cast<WheelCollider*>(collider) : nullptr;
        if (wheel != nullptr)
            RecreateWheelShape(*wheel, *this);
        else
            collider->CreateIfNeeded();
    }
    // PhysX takes no velocities for a kinematic body. The false keeps the call from waking the new
    // actor.
    if (rebuilt && !m_IsKinematic)
    {
        m_Actor->setLinearVelocity(linearVelocity, false);
        m_Actor->setAngularVelocity(angularVelocity, false);
    }
    // Has to follow the attaching of the shapes, or the inertia would be computed from an actor
    // without any.
    UpdateMassDistribution();
    // The shapes are new, so the contact report bits for the object's messages have to be applied
    // to them again.
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    UpdateInterpolationRegistration();
}

// Takes the shapes off, removes the actor from its scene and releases it. With recreateColliders
// the colliders then build new shapes, which must wait until m_Actor is null so that they do not
// find the old actor. Does nothing without an actor.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor == nullptr)
        return;
    physx::PxRigidDynamic* actor = m_Actor;
    const auto isWheel = [this](const Collider* collider) {
        return m_WheelSet != nullptr &&
               std::find(m_WheelSet->wheels.begin(), m_WheelSet->wheels.end(), collider) != m_WheelSet->wheels.end();
    };
    // The colliders' shapes go first; the colliders forget them. The wheels come after.
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    dynamic_array<physx::PxShape*> shapes(kMemTempAlloc);
    // A copy of the shape list, because detaching changes the actor's own list during the loop. It
    // is sized for the count and then cut to what was returned.
    shapes.resize_uninitialized(actor->getNbShapes());
    shapes.resize_uninitialized(actor->getShapes(shapes.data(), physx::PxU32(shapes.size())));
    for (physx::PxShape* shape : shapes)
    {
        Collider* collider = static_cast<Collider*>(shape->userData);
        // A shape that no collider claims has nobody to clean it up, so it is detached directly.
        if (collider == nullptr)
            actor->detachShape(*shape);
        else if (!isWheel(collider))
        {
            colliders.push_back(collider);
            collider->Cleanup();
        }
    }
    if (m_WheelSet != nullptr)
    {
        // Places in the wheel set can be empty, hence the null check here and in the loop below.
        for (WheelCollider* wheel : m_WheelSet->wheels)
        {
            if (wheel != nullptr)
                wheel->Cleanup();
        }
    }
    if (m_InScene)
    {
        if (physx::PxScene* scene = actor->getScene())
            scene->removeActor(*actor);
    }
    m_Actor = nullptr;
    actor->release();
    m_InScene = false;
    // Without an actor nothing is pending, so the applied settings are brought level with the
    // wanted ones.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    // With m_Actor null this deletes the interpolation node, so nothing goes on interpolating a
    // body without an actor.
    UpdateInterpolationRegistration();
    if (recreateColliders)
    {
        // Wheels are kept out of this list and follow separately, in the same order as when the
        // shapes were removed.
        for (Collider* collider : colliders)
            collider->CreateIfNeeded();
        if (m_WheelSet != nullptr)
        {
            for (WheelCollider* wheel : m_WheelSet->wheels)
            {
                if (wheel != nullptr)
                    RecreateWheelShape(*wheel, *this);
            }
        }
    }
}

// For when the actor is destroyed together with its scene: the pointers are dropped and nothing is
// released. Calling it while the actor lives on would leak it; ReleaseActor is the way then.
void Rigidbody::ForgetActor()
{
    m_Actor = nullptr;
    m_InScene = false;
    // The vehicles go with the scene too.
    if (m_WheelSet != nullptr)
        m_WheelSet->vehicle = nullptr;
    m_VehicleIndex = -1;
    UpdateInterpolationRegistration();
}

void Rigidbody::SupportedMessagesDidChange(UInt32 mask)
{
    if (m_Actor == nullptr)
        return;
    physx::PxShape* shape;
    for (physx::PxU32 i = 0; m_Actor->getShapes(&shape, 1, i) == 1; ++i)
    {
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            collider->ApplyContactReportBits(mask);
    }
}

// Out-of-range masses are clamped, so 0 or a negative mass becomes 1e-7 and infinity becomes 1e9.
// NaN would pass through the clamp unchanged, so it is refused first, with one report per body.
void Rigidbody::SetMass(float mass)
{
    if (std::isnan(mass))
    {
        if (!(m_ReportedRefusals & kRefusedMass))
        {
            m_ReportedRefusals |= kRefusedMass;
            ErrorStringObject(FormatString("The mass given to the rigid body '%s' is refused: it is not a number.",
                                           GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : ""),
                              this);
        }
        return;
    }
    m_Mass = std::clamp(mass, RigidbodyDetail::kMinimumMass, RigidbodyDetail::kMaximumMass);
    if (m_Actor == nullptr)
        return;
    // A computed tensor depends on the mass and has to be worked out again. One given by the user
    // stays, and only the mass changes.
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    UpdateWheelSprungMasses();
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // The expression keeps the bits being cleared: going from 6 to 2 gives 4, so Y is freed. A
    // sleeping body is then woken, or it would hang where it was held.
    if (m_Constraints & ~constraints)
        RigidbodyDetail::WakeUpIfDynamic(m_Actor);
    m_Constraints = constraints;
    // Freezing a rotation sets inertia components to 0. Recomputing an implicit tensor brings the
    // freed ones back before the remaining constraints are applied again.
    UpdateMassDistribution();
}

// The wanted state is compared with the actor's flag, because the field has already been
// overwritten by then.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    if (((m_Actor->getRigidBodyFlags() & physx::kPxRigidBodyKinematic) != 0) == kinematic)
        return;
    m_Actor->setRigidBodyFlag(physx::kPxRigidBodyKinematic, kinematic);
    UpdateInterpolationRegistration();
    // Called directly because UpdateMassDistribution returns early for a kinematic body, before it
    // gets to the constraints.
    ApplyConstraints();
    UpdateMassDistribution();
    // Read back from the actor, so the field shows what PhysX actually took.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & physx::kPxRigidBodyKinematic) != 0;
    m_Flags &= ~1U;
    if (!m_IsKinematic)
        RigidbodyDetail::WakeUpIfDynamic(m_Actor);
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    // A sleeping body would not start to fall when gravity comes on, so it is woken. Turning
    // gravity off needs no waking.
    if (useGravity)
        RigidbodyDetail::WakeUpIfDynamic(m_Actor);
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(physx::kPxActorDisableGravity, !useGravity);
    m_UseGravity = useGravity;
}

// Gathers the colliders first, since recreating one changes the shape list the loop reads.
void Rigidbody::RecreateAttachedColliders()
{
    if (m_Actor == nullptr)
        return;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    physx::PxShape* shape;
    for (physx::PxU32 i = 0; m_Actor->getShapes(&shape, 1, i) == 1; ++i)
    {
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            colliders.push_back(collider);
    }
    for (Collider* collider : colliders)
        collider->Recreate();
}

// Any mode but 0, 1 or 2 is reported and the former one kept. Without an actor the mode is only
// stored, and CreateActor applies it.
void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode < 0 || mode > 2)
    {
        ErrorStringObject("The collision detection mode must be 0 (discrete), 1 (continuous) or 2 (continuous "
                          "dynamic).",
                          this);
        return;
    }
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    m_Actor->setRigidBodyFlag(physx::kPxRigidBodyEnableCCD, mode != 0);
    RecreateAttachedColliders();
}

// Sets nothing on the actor itself; the attached colliders are recreated instead. Without an actor
// only the fields change.
void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = detect;
    m_AppliedDetectCollisions = detect;
    RecreateAttachedColliders();
}

// Marks the tensor as user-given, so UpdateMassDistribution no longer replaces it with a computed
// one.
void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitTensor = false;
    // One component that is too small, or NaN, refuses the whole tensor.
    if (tensor.x > RigidbodyDetail::kMinimumInertia && tensor.y > RigidbodyDetail::kMinimumInertia &&
        tensor.z > RigidbodyDetail::kMinimumInertia)
    {
        if (m_Actor != nullptr)
            m_Actor->setMassSpaceInertiaTensor(RigidbodyDetail::ToPx(tensor));
        return;
    }
    ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", this);
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? RigidbodyDetail::FromPx(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1, 1, 1);
}

// PhysX keeps the orientation of the inertia axes in the rotation of the centre-of-mass pose, so
// the position read with it is written back unchanged.
void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_ImplicitTensor = false;
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = RigidbodyDetail::ToPx(rotation);
    m_Actor->setCMassLocalPose(pose);
    UpdateWheelSprungMasses();
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (!AcceptsVector(centre, kRefusedCenterOfMass))
        return;
    // The centre goes onto the actor first, because UpdateMassDistribution reads it back from
    // there and computes the inertia around it.
    if (m_Actor != nullptr)
    {
        physx::PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = RigidbodyDetail::ToPx(centre);
        m_Actor->setCMassLocalPose(pose);
    }
    m_ImplicitCom = false;
    UpdateMassDistribution();
    UpdateWheelSprungMasses();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? RigidbodyDetail::FromPx(m_Actor->getCMassLocalPose().p) : Vector3f::zero;
}

// Frozen axes are zeroed, not refused: with X frozen, (3, 1, 0) becomes (0, 1, 0). Without an
// actor the velocity is not kept.
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (!AcceptsVector(velocity, kRefusedVelocity))
        return;
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(RigidbodyDetail::ToPx(RigidbodyDetail::ZeroFrozen(velocity, m_Constraints, 2)));
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? RigidbodyDetail::FromPx(m_Actor->getLinearVelocity()) : Vector3f::zero;
}

// Works like SetVelocity, but with the rotation bits, which start at 16.
void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (!AcceptsVector(velocity, kRefusedAngularVelocity))
        return;
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(RigidbodyDetail::ToPx(RigidbodyDetail::ZeroFrozen(velocity, m_Constraints, 16)));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? RigidbodyDetail::FromPx(m_Actor->getAngularVelocity()) : Vector3f::zero;
}

// Accepts lengths strictly between 0.99 and 1.01, enough to absorb rounding. The all-zero
// quaternion has length 0 and fails.
bool Rigidbody::IsUnitRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::fabs(length - 1.0F) < 0.01F;
}

// Places the body at once instead of moving it there over a step; the rotation is kept.
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !AcceptsVector(position, kRefusedPosition))
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = RigidbodyDetail::ToPx(position);
    m_Actor->setGlobalPose(pose);
    if (m_IsKinematic)
    {
        // The kinematic target gets the same position, so a target left from an earlier move does
        // not pull the body away again.
        MovePosition(position);
        m_Flags &= ~1U;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? RigidbodyDetail::FromPx(m_Actor->getGlobalPose().p) : Vector3f::zero;
}

// The counterpart of SetPosition: places the rotation at once, keeps the position and, for a
// kinematic body, brings the target into line. A quaternion that is not of unit length is reported
// and changes nothing.
void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!IsUnitRotation(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", this);
        return;
    }
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = RigidbodyDetail::ToPx(rotation);
    m_Actor->setGlobalPose(pose);
    if (m_IsKinematic)
    {
        MoveRotation(rotation);
        m_Flags &= ~1U;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? RigidbodyDetail::FromPx(m_Actor->getGlobalPose().q) : Quaternionf::identity;
}

// A kinematic body gets a target for the next step, any other is placed there at once. Needs an
// actor in a scene, since PhysX takes kinematic targets only there.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr || !AcceptsVector(position, kRefusedPosition))
        return;
    physx::PxTransform target;
    // Starts from a target already set, so MovePosition and MoveRotation before the same step add
    // up. Starting from the current pose, the second call would undo the first.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.p = RigidbodyDetail::ToPx(position);
    if (m_Actor->getRigidBodyFlags() & physx::kPxRigidBodyKinematic)
        m_Actor->setKinematicTarget(target);
    else
        m_Actor->setGlobalPose(target);
}

// Replaces only the rotation of the pending target, just as MovePosition replaces only its
// position.
void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitRotation(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", this);
        return;
    }
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr)
        return;
    physx::PxTransform target;
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.q = RigidbodyDetail::ToPx(rotation);
    if (m_Actor->getRigidBodyFlags() & physx::kPxRigidBodyKinematic)
        m_Actor->setKinematicTarget(target);
    else
        m_Actor->setGlobalPose(target);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = UInt8(mode);
    UpdateInterpolationRegistration();
}

// Keeps one rule: a node exists only while a mode is chosen, the actor is in the scene and there
// is a manager. It can be called after any change to these, and repeated calls change nothing.
void Rigidbody::UpdateInterpolationRegistration()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_Interpolate != kNoInterpolation && m_Actor != nullptr && m_InScene && manager != nullptr)
    {
        if (m_InterpolationNode == nullptr)
            m_InterpolationNode = new RigidbodyInterpolation(*this);
        // An entry already in the manager's list must not be pushed a second time.
        if (!m_InterpolationNode->node.IsInList())
            manager->GetInterpolatedBodies().PushFront(m_InterpolationNode->node);
        return;
    }
    delete m_InterpolationNode;
    m_InterpolationNode = nullptr;
}

// Brings the actor's mass, centre and inertia into line with the fields and its current shapes.
// Whatever the user gave is kept, the rest is computed. It has to run after changes to mass,
// shapes or constraints.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // Forces do not move a kinematic body, so only the mass is passed on and the inertia is left
    // alone.
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if ((m_ImplicitCom || m_ImplicitTensor) && RigidbodyDetail::AnySolidShape(*m_Actor))
    {
        // Saved because the library call below overwrites centre, axes and tensor together.
        const physx::PxTransform previousPose = m_Actor->getCMassLocalPose();
        const physx::PxVec3 previousInertia = m_Actor->getMassSpaceInertiaTensor();
        const physx::PxVec3 centre = previousPose.p;
        // Null lets the library find the centre from the shapes; otherwise the inertia is computed
        // around the given centre.
        physx::PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_ImplicitCom ? nullptr : &centre);
        // Puts the user's tensor and its axes back, while the centre just computed or given stays.
        if (!m_ImplicitTensor)
        {
            physx::PxTransform pose = m_Actor->getCMassLocalPose();
            pose.q = previousPose.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(previousInertia);
        }
    }
    else
    {
        // Reached with no solid shape to compute from, or with both parts given by the user.
        // Implicit parts fall back to a centre at the origin and a unit tensor.
        if (m_ImplicitCom)
            m_Actor->setCMassLocalPose(physx::PxTransform(physx::PxVec3(0, 0, 0), m_Actor->getCMassLocalPose().q));
        m_Actor->setMass(m_Mass);
        if (m_ImplicitTensor)
            m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0F, 1.0F, 1.0F));
    }
    // Must come after the tensor is set, because a fresh one would lift the rotation freezes.
    if (m_Constraints != 0)
        ApplyConstraints();
    UpdateWheelSprungMasses();
}

void Rigidbody::UpdateWheelSprungMasses()
{
    if (m_WheelSet != nullptr && m_Actor != nullptr)
        UpdateSprungMasses(*this, *m_WheelSet, m_Mass);
}

// The wheel set is only referenced; the destructor does not delete it. Passing null also resets
// the index to -1, which makes MarkVehicleDirty do nothing.
void Rigidbody::SetWheelSet(WheelSet* wheels, int vehicleIndex)
{
    m_WheelSet = wheels;
    m_VehicleIndex = wheels != nullptr ? vehicleIndex : -1;
    UpdateWheelSprungMasses();
    MarkVehicleDirty();
}

void Rigidbody::MarkVehicleDirty()
{
    if (m_VehicleIndex == -1)
        return;
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->MarkVehicleDirty(m_VehicleIndex);
}

// Puts frozen position axes back to where the transform has them and stops movement along them.
// Frozen rotation axes get an inertia of 0, which PhysX treats as infinite, so no torque turns the
// body about them.
void Rigidbody::ApplyConstraints()
{
    using namespace RigidbodyDetail;
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    const bool kinematic = (m_Actor->getRigidBodyFlags() & physx::kPxRigidBodyKinematic) != 0;
    if (m_Constraints & (kFreezePositionX | kFreezePositionY | kFreezePositionZ))
    {
        const Vector3f held = GetGameObject().QueryTransform()->GetPosition();
        Vector3f velocity = FromPx(m_Actor->getLinearVelocity());
        Vector3f position = FromPx(pose.p);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (m_Constraints & (kFreezePositionX << axis))
            {
                velocity[axis] = 0.0F;
                position[axis] = held[axis];
            }
        }
        pose.p = ToPx(position);
        // As in CreateActor, velocities are not set on a kinematic body.
        if (!kinematic)
            m_Actor->setLinearVelocity(ToPx(velocity), false);
    }
    if (m_Constraints & (kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ))
    {
        physx::PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        Vector3f angular = FromPx(m_Actor->getAngularVelocity());
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            float& component = axis == 0 ? inertia.x : (axis == 1 ? inertia.y : inertia.z);
            // A component already at 0 was frozen earlier. Leaving it out means a repeated call
            // neither rewrites the tensor nor wakes the body.
            if ((m_Constraints & (kFreezeRotationX << axis)) && component > 0.0F)
            {
                component = 0.0F;
                angular[axis] = 0.0F;
                changed = true;
            }
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!kinematic)
                m_Actor->setAngularVelocity(ToPx(angular), true);
        }
    }
    // The false keeps this correction from waking a sleeping body.
    m_Actor->setGlobalPose(pose, false);
}

// The way back from the simulation to the transform. A sleeping body has not moved, so skipping it
// saves needless transform changes; a kinematic body is skipped as well.
void Rigidbody::WritePoseToTransform()
{
    if (m_Actor == nullptr || m_IsKinematic || m_Actor->isSleeping() || GetGameObjectPtr() == nullptr)
        return;
    if (Transform* transform = GetGameObject().QueryTransform())
    {
        const physx::PxTransform pose = m_Actor->getGlobalPose();
        transform->SetPositionAndRotation(RigidbodyDetail::FromPx(pose.p), RigidbodyDetail::FromPx(pose.q));
    }
}

/*
 * Turns a collider's state into one kit shape and takes that shape away again. Loading, enabling
 * and messages lead to Create, which a derived class supplies and which can hand its geometry to
 * CreateStaticShape. That puts the shape on the nearest parent body's actor, or on a new static
 * actor when no body is found. The actor's userData tells the two cases apart: null means the
 * actor belongs to the collider, otherwise it points to the Rigidbody. Cleanup, the pose code and
 * the contact-report code branch on it. Setters that touch the shape do nothing to it while
 * m_Shape is null.
 */
#include "Runtime/Physics/Collider.h"

#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/GameObjectUtility.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Collider, Collider, &Collider::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Collider)

namespace ColliderDetail
{
// The message-mask bits of the game object's receivers.
constexpr UInt32 kCollisionStayReceiver = 0x1;
constexpr UInt32 kCollisionEnterExitReceiver = 0x2;

const char kCouldNotCreateActor[] =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace ColliderDetail

Collider::Collider(MemoryLabel label)
    : Component(label), m_Shape(nullptr), m_IsTrigger(0), m_Enabled(1), m_IgnoredColliders(kMemPhysics),
      m_ContactOffset(0.0F)
{
    // The manager's default is copied once here, and shapes made later take this copy. Without a
    // manager the offset stays 0.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
    // Virtual dispatch in a destructor stops at this class, so an override of Cleanup in a derived
    // class is not reached from here.
    Cleanup();
}

void Collider::InitializeClass()
{
    RegisterMessageHandler(ClassID(Collider), kOnLayersChanged, &Collider::OnLayersChangedMessage, 0);
    RegisterMessageHandler(ClassID(Collider), kForceRecreateCollider, &Collider::OnForceRecreateMessage, 0);
    // Registered with an int parameter because the handler reads the change mask through GetInt.
    RegisterMessageHandler(ClassID(Collider), kOnTransformChanged, &Collider::OnTransformChangedMessage,
                           kIntMessageParameter);
}

void Collider::OnLayersChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->UpdateLayer();
}

void Collider::OnForceRecreateMessage(Object* receiver, int, MessageData&)
{
    Collider* collider = static_cast<Collider*>(receiver);
    // An inactive or disabled collider must stay without a shape, so the request is dropped for
    // it.
    if (collider->IsActive() && collider->m_Enabled)
        collider->Create();
}

void Collider::OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

void Collider::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (IsActive() && m_Enabled)
    {
        // Loading writes m_IsTrigger directly, without touching the shape, so a shape that already
        // exists needs its flags set again. A shape made by CreateIfNeeded reads the field itself.
        if (m_Shape != nullptr)
            SetIsTrigger(m_IsTrigger != 0);
        CreateIfNeeded();
    }
    else
        Cleanup();
}

UInt32 Collider::ContactReportBits(UInt32 messageMask)
{
    // Stay is tested first and wins: a mask of 0x3 gives the stay bits, 0x2 the enter/exit bits,
    // and 0 no reports at all.
    if (messageMask & ColliderDetail::kCollisionStayReceiver)
        return kFilterContactReportStay;
    if (messageMask & ColliderDetail::kCollisionEnterExitReceiver)
        return kFilterContactReportEnterExit;
    return 0;
}

void Collider::SupportedMessagesDidChange(UInt32 mask)
{
    // This comes before the body check below, so trigger pairs move for shapes on a body as well.
    if ((mask & kTriggerStayReceiverMask) && m_Shape != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->MoveTriggerPairsToStayMap(this);
    }
    // Shapes on a rigid body's actor take their reports from the body.
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    ApplyContactReportBits(mask);
}

void Collider::ApplyContactReportBits(UInt32 mask)
{
    if (m_Shape == nullptr)
        return;
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    // Only the layer bits of the old word survive. Old report bits are dropped, so a receiver that
    // has gone stops its reports.
    data.word0 = ContactReportBits(mask) | (data.word0 & kFilterLayerMask);
    m_Shape->setSimulationFilterData(data);
}

Object* Collider::GetRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Object*>(m_Shape->getActor()->userData) : nullptr;
}

void Collider::UpdateLayer()
{
    if (m_Shape == nullptr)
        return;
    // The layer replaces just the bits under the layer mask, which leaves the contact-report bits
    // as they were.
    const UInt32 layer = GetGameObject().GetLayer();
    physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    simulation.word0 = layer | (simulation.word0 & ~UInt32(kFilterLayerMask));
    simulation.word1 = ColliderFilterWord(this);
    simulation.word3 = 0;
    m_Shape->setSimulationFilterData(simulation);
    physx::PxFilterData query = m_Shape->getQueryFilterData();
    // Scene queries filter on the same layer and collider words as the simulation, so both sets
    // must change together.
    query.word0 = simulation.word0;
    query.word1 = simulation.word1;
    query.word3 = 0;
    m_Shape->setQueryFilterData(query);
}

void Collider::Deactivate(int operation)
{
    Super::Deactivate(operation);
    Cleanup();
    // Each partner's list may hold this collider too. An entry left there would dangle once this
    // object is freed, and a new collider at the same address would then count as ignored. The
    // search relies on the lists being sorted by address.
    for (const Collider* ignored : m_IgnoredColliders)
    {
        auto& list = const_cast<Collider*>(ignored)->m_IgnoredColliders;
        auto found = std::lower_bound(list.begin(), list.end(), this);
        if (found != list.end() && *found == this)
            list.erase(found);
    }
    m_IgnoredColliders.clear();
}

void Collider::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    // The flag must change before CreateIfNeeded reads it: when disabling, Cleanup drops the shape
    // and CreateIfNeeded then does nothing.
    m_Enabled = enabled ? 1 : 0;
    Cleanup();
    CreateIfNeeded();
}

UInt32 Collider::ShapeFlagsForTrigger(UInt32 flags) const
{
    // The kit does not allow a shape to be simulated and a trigger at once. The three low bits are
    // cleared before query and trigger are set, and higher bits pass through unchanged.
    if (m_IsTrigger)
        return (flags & ~UInt32(7)) | physx::kPxShapeSceneQuery | physx::kPxShapeTrigger;
    // A solid shape of a static actor always simulates.
    return (flags | physx::kPxShapeSceneQuery | physx::kPxShapeSimulation) & ~UInt32(physx::kPxShapeTrigger);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger ? 1 : 0;
    if (m_Shape != nullptr)
        m_Shape->setFlags(ShapeFlagsForTrigger(m_Shape->getFlags()));
}

void Collider::SetMaterial(SInt32 materialInstanceID)
{
    // Every shape keeps the kit's default material: no physic material class exists here.
    m_Material.instanceID = materialInstanceID;
}

AABB Collider::GetBounds() const
{
    if (m_Shape == nullptr)
    {
        const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
    }
    // The shape's local pose is relative to its actor, so the two are multiplied to get the world
    // pose. This holds both for a static actor and for a shape offset on a body.
    const physx::PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    // The factor 1 asks for the box without any inflation.
    const physx::PxBounds3 bounds = physx::PxGetWorldBounds(m_Shape->getGeometry(), pose, 1.0F);
    const physx::PxVec3 center = bounds.getCenter(), extents = bounds.getExtents();
    return AABB(Vector3f(center.x, center.y, center.z), Vector3f(extents.x, extents.y, extents.z));
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Its trigger pairs end here, without an exit message, and no wheel stands on it any longer.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
    {
        manager->MarkTriggerPairsRemoved(this);
        manager->ClearWheelContactsWithShape(this);
    }
    physx::PxRigidActor* actor = m_Shape->getActor();
    physx::PxShape* shape = m_Shape;
    // The member is cleared before the shape is detached or released, so the body's mass update
    // already finds this collider without one. The local copy serves the detach.
    m_Shape = nullptr;
    if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
    {
        // A body's shape leaves the body's actor, whose mass follows.
        actor->detachShape(*shape);
        body->UpdateMassDistribution();
        return;
    }
    // The static actor is the collider's own: it goes with its shape.
    actor->release();
}

void Collider::CreateIfNeeded()
{
    if (m_Shape != nullptr || GetGameObjectPtr() == nullptr)
        return;
    if (IsActive() && m_Enabled)
        Create();
}

void Collider::GetWorldPose(const Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    transform.GetPositionAndRotation(position, rotation);
}

void Collider::TransformChanged(int mask)
{
    if (!(mask & kTransformParentChanged) || m_Shape == nullptr)
        return;
    // A new parent matters only when it changes the body found. Moving between two parents under
    // the same body, or under none, keeps the shape.
    if (static_cast<Object*>(FindAttachedBody()) != GetRigidbody())
        Recreate();
}

Rigidbody* Collider::FindAttachedBody() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    // The walk starts at the collider's own transform, so a body on the same game object wins over
    // one on a parent. A body without an actor is passed over and the search goes on upwards.
    for (; transform != nullptr; transform = transform->GetParent())
    {
        if (Orvex::GameObject* owner = transform->GetGameObjectPtr())
        {
            Rigidbody* body = owner->QueryComponent<Rigidbody>();
            if (body != nullptr && body->GetActor() != nullptr)
                return body;
        }
    }
    return nullptr;
}

void Collider::SetStaticPose(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Shape == nullptr)
        return;
    // A pose with NaN or infinity must not reach the kit. The shape keeps the pose it had, and the
    // error names the object by its scene path.
    if (!ColliderDetail::IsFinite(position) || !ColliderDetail::IsFinite(rotation))
    {
        CoreString message(
            "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ");
        message += GetSceneHierarchyPathText(this);
        ErrorStringObject(message, this);
        return;
    }
    const physx::PxTransform pose(physx::PxVec3(position.x, position.y, position.z),
                                  physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w));
    physx::PxRigidActor* actor = m_Shape->getActor();
    if (actor->userData != nullptr)
    {
        // On a body: the pose relative to the body's game object.
        Vector3f bodyPosition;
        Quaternionf bodyRotation;
        static_cast<Rigidbody*>(actor->userData)
            ->GetGameObject()
            .QueryTransform()
            ->GetPositionAndRotation(bodyPosition, bodyRotation);
        const physx::PxTransform body(physx::PxVec3(bodyPosition.x, bodyPosition.y, bodyPosition.z),
                                      physx::PxQuat(bodyRotation.x, bodyRotation.y, bodyRotation.z, bodyRotation.w));
        // The conjugate is the inverse only for a unit quaternion. Example: with the body at (10,
        // 0, 0) turned 90 degrees about y and the collider at (10, 0, 2), the offset (0, 0, 2)
        // turns back into the local position (-2, 0, 0).
        const physx::PxQuat inverse = body.q.getConjugate();
        m_Shape->setLocalPose(physx::PxTransform(inverse.rotate(pose.p - body.p), inverse * pose.q));
        // The shape moved on the body: so did the body's centre of mass.
        static_cast<Rigidbody*>(actor->userData)->UpdateMassDistribution();
        return;
    }
    actor->setGlobalPose(pose);
}

void Collider::UpdateStaticPose()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    // Goes through the virtual GetWorldPose, so a derived class can shift the pose without
    // replacing this method.
    GetWorldPose(*transform, position, rotation);
    SetStaticPose(position, rotation);
}

void Collider::CreateStaticShape(const physx::PxGeometry& geometry)
{
    physx::PxPhysics* physics = GetPxPhysics();
    physx::PxScene* scene = GetPxScene();
    physx::PxMaterial* material = GetPhysicsMaterialA();
    // m_Shape is overwritten further down, so the caller must have cleaned up an old shape before
    // coming here.
    if (physics == nullptr || scene == nullptr || material == nullptr || GetGameObjectPtr() == nullptr)
        return;
    if (Rigidbody* body = FindAttachedBody())
    {
        const Orvex::GameObject& owner = body->GetGameObject();
        physx::PxShape* shape = body->GetActor()->createShape(geometry, *material, physx::kPxShapeSceneQuery);
        if (shape == nullptr)
        {
            ErrorStringObject(ColliderDetail::kCouldNotCreateActor, this);
            return;
        }
        // Set before UpdateStaticPose, which does nothing while m_Shape is null.
        m_Shape = shape;
        shape->userData = this;
        shape->setFlags(m_IsTrigger ? (physx::kPxShapeSceneQuery | physx::kPxShapeTrigger)
                                    : (physx::kPxShapeSceneQuery | physx::kPxShapeSimulation));
        // On a body the layer and report bits come from the body's game object, while
        // ColliderFilterWord still gets this collider.
        const UInt32 word0 = owner.GetLayer() | ContactReportBits(owner.GetSupportedMessages());
        const int mode = body->GetCollisionDetectionMode();
        // Mode 1 sets the continuous bit, mode 2 adds the continuous-dynamic bit, and other modes
        // set neither. The word goes into the simulation data only; the query data gets 0 in its
        // place.
        const UInt32 word2 = kFilterDynamicActor |
                             (mode == 1 ? UInt32(kFilterContinuous)
                                        : (mode == 2 ? UInt32(kFilterContinuous | kFilterContinuousDynamic) : 0U)) |
                             (body->GetDetectCollisions() ? 0U : UInt32(kFilterCollisionsDisabled));
        // The flag belongs to the whole actor and is on for any mode but 0.
        body->GetActor()->setRigidBodyFlag(physx::kPxRigidBodyEnableCCD, mode != 0);
        shape->setSimulationFilterData(physx::PxFilterData(word0, ColliderFilterWord(this), word2, 0));
        shape->setQueryFilterData(physx::PxFilterData(word0, ColliderFilterWord(this), 0, 0));
        shape->setRestOffset(0.0F);
        shape->setContactOffset(m_ContactOffset);
        UpdateStaticPose();
        // UpdateStaticPose skips its own mass update when the pose is not finite, so the new shape
        // is counted here in either case.
        body->UpdateMassDistribution();
        // The vehicle's wheels must pass over the new shape.
        body->MarkVehicleDirty();
        return;
    }
    physx::PxRigidStatic* actor = physics->createRigidStatic(physx::PxTransform());
    if (actor == nullptr)
    {
        ErrorStringObject(ColliderDetail::kCouldNotCreateActor, this);
        return;
    }
    // Null marks the actor as the collider's own, which Cleanup relies on to release it.
    actor->userData = nullptr;
    physx::PxShape* shape = actor->createShape(
        geometry, *material, physx::kPxShapeSimulation | physx::kPxShapeSceneQuery | physx::kPxShapeVisualization);
    if (shape == nullptr)
    {
        // The actor is not in the scene yet and nothing else holds it, so it has to be released
        // here or it would leak.
        actor->release();
        ErrorStringObject(ColliderDetail::kCouldNotCreateActor, this);
        return;
    }
    m_Shape = shape;
    shape->userData = this;
    shape->setFlags(ShapeFlagsForTrigger(shape->getFlags()));
    const Orvex::GameObject& gameObject = GetGameObject();
    const UInt32 word0 = gameObject.GetLayer() | ContactReportBits(gameObject.GetSupportedMessages());
    shape->setSimulationFilterData(physx::PxFilterData(word0, ColliderFilterWord(this), kFilterStaticActor, 0));
    shape->setQueryFilterData(physx::PxFilterData(word0, ColliderFilterWord(this), 0, 0));
    shape->setRestOffset(0.0F);
    shape->setContactOffset(m_ContactOffset);
    UpdateStaticPose();
    // Added last, once flags, filter data, offsets and pose are set, so the scene first sees the
    // shape complete.
    scene->addActor(*actor);
    SupportedMessagesDidChange(gameObject.GetSupportedMessages());
}

bool Collider::IsIgnoring(const Collider* other) const
{
    // A binary search that needs the list sorted by address. An empty list gives false.
    auto found = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    return found != m_IgnoredColliders.end() && *found == other;
}

/*
 * Drives 2D physics for the engine's fixed steps and frames. Bodies, joints and effectors are
 * listed here by raw pointer, so each must be removed before it is freed. A fixed step has a set
 * order: effectors act, previous poses are saved, Box2D steps, pending velocities and poses are
 * written out, and only then do joint breaks and contact reports reach other code. The frame pass
 * works from the poses the step stored and leaves them unchanged. Ignored collider pairs are kept
 * apart from this, and the casts at the end pass through to the 2D query functions.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics2DManagerDetail
{
// Created by the start step and deleted by the shutdown step, and null before and after, so
// callers must test what GetPhysics2DManager returns.
Physics2DManager* s_Manager = nullptr;

void NoModuleStep() {}

// Hooks start and shutdown into the engine's initialise and clean-up lists; the third list gets a
// step that does nothing.
void RegisterPhysics2DModule()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    modules.initialize.Register(&Physics2DModuleStart);
    modules.unused.Register(&NoModuleStep);
    modules.cleanup.Register(&Physics2DModuleShutdown);
}

const EngineModuleRegistrar s_Registrar(&RegisterPhysics2DModule);

// Erases the first match and does nothing when the item is absent, so a removal may be repeated or
// come without an add.
template<typename T>
void RemoveFrom(dynamic_array<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}
} // namespace Physics2DManagerDetail

Physics2DManager* GetPhysics2DManager()
{
    return Physics2DManagerDetail::s_Manager;
}

void Physics2DModuleStart()
{
    using namespace Physics2DManagerDetail;
    // A repeated start keeps the existing manager and its lists.
    if (s_Manager != nullptr)
        return;
    s_Manager = ORVEX_NEW(Physics2DManager, kMemPhysics2D)();
    SetIPhysics2D(s_Manager);
}

void Physics2DModuleShutdown()
{
    using namespace Physics2DManagerDetail;
    if (s_Manager == nullptr)
        return;
    // The interface is withdrawn before the manager is deleted, so it is never published while
    // being destroyed.
    SetIPhysics2D(nullptr);
    ORVEX_DELETE(s_Manager, kMemPhysics2D);
    s_Manager = nullptr;
}

Physics2DManager::Physics2DManager()
    : m_IgnoredPairs(32), m_Effectors(kMemPhysics2D), m_Joints(kMemPhysics2D), m_Interpolated(kMemPhysics2D),
      m_ColliderClasses(kMemPhysics)
{
    // dense_hash_map needs an empty key before the first insert and a deleted key before the first
    // erase. The two must differ, and no real pair may equal either; real pairs hold the addresses
    // of two distinct colliders.
    m_IgnoredPairs.set_empty_key(ColliderPair2D{nullptr, nullptr});
    m_IgnoredPairs.set_deleted_key(
        ColliderPair2D{reinterpret_cast<Collider2D*>(intptr_t(-1)), reinterpret_cast<Collider2D*>(intptr_t(-1))});
    // The array's elements are default-constructed, so their memory label is set here and not in
    // the initialiser list.
    for (dynamic_array<BodyInterpolation2D*>& list : m_BodyLists)
        list.set_memory_label(kMemPhysics2D);
    // Gathered once and reused by each SetTransformMessagesEnabled call, which runs twice per
    // step.
    FindDerivedClasses(ClassID(Collider2D), m_ColliderClasses, true);
}

Physics2DManager::~Physics2DManager() = default;

// Gives both argument orders the same key: colliders with IDs 12 and 7 yield (7, 12) either way
// round. Lookups and changes must build their keys here, or a stored pair would be missed.
ColliderPair2D Physics2DManager::MakePair(const Collider2D& a, const Collider2D& b)
{
    Collider2D* first = const_cast<Collider2D*>(&a);
    Collider2D* second = const_cast<Collider2D*>(&b);
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    return ColliderPair2D{first, second};
}

bool Physics2DManager::IsIgnoredPair(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    return m_IgnoredPairs.find(MakePair(*a, *b)) != m_IgnoredPairs.end();
}

void Physics2DManager::SetPairIgnored(Collider2D& a, Collider2D& b, bool ignored)
{
    if (&a == &b)
        return;
    const ColliderPair2D pair = MakePair(a, b);
    // The map serves as a set: a pair is ignored because its key is present, and the stored 0 is
    // not read.
    if (ignored)
        m_IgnoredPairs[pair] = 0;
    else
        m_IgnoredPairs.erase(pair);
    // Pairs already touching, or already refused, are filtered again at the next step.
    for (Collider2D* collider : {&a, &b})
    {
        for (b2Fixture* fixture : collider->GetFixtures())
            fixture->Refilter();
    }
}

// Keys are raw addresses, so a pair left behind could apply to a later collider placed at the same
// address.
void Physics2DManager::ForgetCollider(const Collider2D& collider)
{
    for (PairMap::iterator it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end(); ++it)
    {
        // Erasing from a dense_hash_map only marks the slot with the deleted key, so the iterator
        // stays valid and the loop can go on.
        if (it->first.first == &collider || it->first.second == &collider)
            m_IgnoredPairs.erase(it);
    }
}

// Removing first keeps a record in one list at a time, so this call also moves a body between
// lists. The index must lie in 0 to 63; Simulate writes the poses of lower lists first.
void Physics2DManager::AddBody(BodyInterpolation2D& record, int list)
{
    RemoveBody(record);
    m_BodyLists[list].push_back(&record);
    m_RebuildInterpolationList = 1;
}

// The caller need not know which list holds the record. It leaves the interpolation list too,
// which would otherwise keep the pointer until its next rebuild.
void Physics2DManager::RemoveBody(BodyInterpolation2D& record)
{
    for (dynamic_array<BodyInterpolation2D*>& list : m_BodyLists)
        Physics2DManagerDetail::RemoveFrom(list, &record);
    Physics2DManagerDetail::RemoveFrom(m_Interpolated, &record);
}

void Physics2DManager::AddJoint(Joint2D& joint)
{
    m_Joints.push_back(&joint);
}

void Physics2DManager::RemoveJoint(Joint2D& joint)
{
    Physics2DManagerDetail::RemoveFrom(m_Joints, &joint);
}

void Physics2DManager::AddEffector(Effector2D& effector)
{
    m_Effectors.push_back(&effector);
}

void Physics2DManager::RemoveEffector(Effector2D& effector)
{
    Physics2DManagerDetail::RemoveFrom(m_Effectors, &effector);
}

// Support is switched per class, so this affects all 2D colliders at once. Simulate and
// Interpolate turn it off around their own transform writes and end with it on, whatever it was
// before.
void Physics2DManager::SetTransformMessagesEnabled(bool enabled)
{
    if (MessageRegistry* registry = GetMessageRegistry())
    {
        for (int classID : m_ColliderClasses)
            registry->SetMessageSupported(classID, kOnTransformChanged.messageID, enabled);
    }
    m_TransformMessagesEnabled = enabled ? 1 : 0;
}

// Copies the body's pose to its transform. The caller must have checked that the body exists.
// Box2D supplies X, Y and the angle, while the transform keeps its own Z.
void Physics2DManager::WritePose(BodyInterpolation2D& record)
{
    Rigidbody2D& component = *record.body;
    b2Body& body = *component.GetBody();
    Transform& transform = *component.GetGameObject().QueryTransform();
    const b2Vec2 position = body.GetPosition();
    const float angle = body.GetAngle();
    Vector3f worldPosition = transform.GetPosition();
    worldPosition.x = position.x;
    worldPosition.y = position.y;
    Quaternionf rotation = transform.GetRotation();
    // q and -q are the same rotation; choosing the one with w not below zero gives TwistAboutZ a
    // consistent form.
    if (rotation.w < 0.0F)
        rotation = rotation * -1.0F;
    // Only the twist about Z follows the body; a tilt out of the plane stays.
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 0, 1), angle - TwistAboutZ(rotation));
    // With a body angle of 1.0 and a present twist of 0.25, turn is 0.75 radians. Multiplying from
    // the left applies it about world Z, after the existing rotation.
    rotation = turn * rotation;
    // Raised only during the write, so code reached by it can tell that the change came from here.
    record.writingTransform = true;
    transform.SetPositionAndRotation(worldPosition, rotation);
    record.writingTransform = false;
    // Current is the simulated pose that Interpolate starts from; written is the last pose put on
    // the transform. They agree here and part once a frame is interpolated.
    record.currentPosition = record.writtenPosition = worldPosition;
    record.currentRotation = record.writtenRotation = rotation;
}

void Physics2DManager::Simulate()
{
    using namespace Physics2DManagerDetail;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetFixedTimestep() : 0.02F;

    // Effectors act before the world steps, so forces they apply count in this step. The size is
    // read again on each pass, which keeps the index in bounds if FixedStep changes the list.
    for (size_t i = 0; i < m_Effectors.size(); ++i)
    {
        if (!m_Effectors[i]->GetContacts().empty())
            m_Effectors[i]->FixedStep(dt);
    }
    // The current pose is still the one from the last step, so it must be saved before Step and
    // WritePose replace it.
    for (BodyInterpolation2D* record : m_Interpolated)
    {
        b2Body* body = record->body->GetBody();
        if (body == nullptr || !body->IsEnabled())
            continue;
        if (record->body->GetInterpolation() != Rigidbody2D::kInterpolateNone)
        {
            record->previousPosition = record->currentPosition;
            record->previousRotation = record->currentRotation;
            record->previousPoseValid = true;
        }
        else
            record->previousPoseValid = false;
    }

    int velocityIterations = 8;
    int positionIterations = 3;
    if (Physics2DSettings* settings = GetPhysics2DSettingsIfExists())
    {
        velocityIterations = settings->GetVelocityIterations();
        positionIterations = settings->GetPositionIterations();
    }
    world->Step(dt, velocityIterations, positionIterations);

    // The poses written below come from the bodies themselves. Support returns before joints break
    // and contacts are reported, so transform changes made by those handlers are heard.
    SetTransformMessagesEnabled(false);
    // Emptied here and refilled by the walk below, which visits the bodies anyway.
    if (m_RebuildInterpolationList)
        m_Interpolated.clear();
    for (dynamic_array<BodyInterpolation2D*>& list : m_BodyLists)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            BodyInterpolation2D& record = *list[i];
            Rigidbody2D& component = *record.body;
            b2Body* body = component.GetBody();
            if (body == nullptr || !body->IsEnabled())
                continue;
            const bool dynamicOrKinematic = body->GetType() != b2_staticBody;
            // Pending velocities are applied after Step, so they first move the body in the
            // following one. A static body drops the value, but its flag is still cleared and its
            // damping set.
            if (record.linearVelocityPending)
            {
                record.linearVelocityPending = false;
                if (dynamicOrKinematic)
                {
                    const b2Vec2 velocity(record.pendingLinearVelocity.x, record.pendingLinearVelocity.y);
                    // A pending zero lets a sleeping body stay asleep.
                    if (velocity.x != 0.0F || velocity.y != 0.0F)
                        body->SetAwake(true);
                    body->SetLinearVelocity(velocity);
                }
                body->SetLinearDamping(component.GetLinearDrag());
            }
            if (record.angularVelocityPending)
            {
                record.angularVelocityPending = false;
                if (dynamicOrKinematic && !body->IsFixedRotation())
                {
                    if (record.pendingAngularVelocity != 0.0F)
                        body->SetAwake(true);
                    body->SetAngularVelocity(record.pendingAngularVelocity);
                }
                body->SetAngularDamping(component.GetAngularDrag());
            }
            if (m_RebuildInterpolationList && component.GetInterpolation() != Rigidbody2D::kInterpolateNone)
                m_Interpolated.push_back(&record);
            // The step did not move a sleeping body, so its transform is left alone. This check
            // follows the pending velocities because they may just have woken the body.
            if (!body->IsAwake())
                continue;
            const b2Vec2 position = body->GetPosition();
            if (!IsFinite(position.x) || !IsFinite(position.y) || !IsFinite(body->GetAngle()))
            {
                // A body that blew up goes back to the origin at rest, and its joints are rebuilt.
                body->SetTransform(b2Vec2(0.0F, 0.0F), 0.0F);
                if (dynamicOrKinematic)
                {
                    body->SetLinearVelocity(b2Vec2(0.0F, 0.0F));
                    if (!body->IsFixedRotation())
                        body->SetAngularVelocity(0.0F);
                }
                // Rebuilding a joint drops the impulses Box2D keeps in it between steps, which may
                // be non-finite too. Joints with this body at neither end are passed over, and
                // inactive or disabled ones are destroyed but not built again.
                for (size_t j = 0; j < m_Joints.size(); ++j)
                {
                    Joint2D& joint = *m_Joints[j];
                    b2Joint* box2DJoint = joint.GetJoint();
                    if (box2DJoint == nullptr || (box2DJoint->GetBodyA() != body && box2DJoint->GetBodyB() != body))
                        continue;
                    joint.DestroyJoint(!IsPlaying());
                    if (joint.GetGameObjectPtr() != nullptr && joint.GetGameObject().IsActiveInHierarchy() &&
                        joint.GetEnabled())
                        joint.CreateJoint();
                }
            }
            // Written after the repair, so a non-finite pose does not reach the transform.
            WritePose(record);
        }
    }
    m_RebuildInterpolationList = 0;
    SetTransformMessagesEnabled(true);

    BreakJoints(dt);

    // The earlier setting is saved and put back, since the caller may already have disallowed
    // immediate destruction.
    const bool disallowed = IsImmediateDestroyDisallowed();
    SetImmediateDestroyDisallowed(true);
    if (Physics2DWorld* record = Physics2DWorld::Get())
        record->GetListener().ReportContacts();
    SetImmediateDestroyDisallowed(disallowed);
}

// Compares each joint's reaction with its limits, sends the break message and then destroys the
// joint. An ID that no longer resolves belongs to a joint already gone and is skipped.
void Physics2DManager::BreakJoints(float dt)
{
    // Joints may be destroyed by their break messages: walk a copy of the list by instance ID.
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (Joint2D* joint : m_Joints)
        ids.push_back(joint->GetInstanceID());
    for (SInt32 id : ids)
    {
        Joint2D* joint = static_cast<Joint2D*>(Object::IDToPointer(id));
        if (joint == nullptr)
            continue;
        b2Vec2 force(0.0F, 0.0F);
        float torque = 0.0F;
        // Box2D scales the joint's impulse by the inverse step: with dt 0.02 the factor is 50, so
        // an impulse of 2 becomes a force of 100. For a tiny or zero dt the factor would be huge
        // or infinite, so force and torque stay zero.
        if (dt >= 0.0001F && joint->GetJoint() != nullptr)
        {
            force = joint->GetJoint()->GetReactionForce(1.0F / dt);
            torque = joint->GetJoint()->GetReactionTorque(1.0F / dt);
        }
        if (!joint->ExceedsBreakLimits(force.Length(), torque))
            continue;
        ++m_BrokenJointCount;
        // The message carries the joint's address, so the joint must outlive the handlers.
        SetImmediateDestroyDisallowed(true);
        if (joint->GetGameObjectPtr() != nullptr)
        {
            MessageData data = MessageData::Pointer(joint, Joint2D::kClassID);
            joint->GetGameObject().SendMessage(kOnJointBreak2D, data);
        }
        SetImmediateDestroyDisallowed(false);
        // Looked up again because a handler may have removed the joint, leaving the old pointer
        // stale.
        if (Object* still = Object::IDToPointer(id))
        {
            if (static_cast<Joint2D*>(still)->GetGameObjectPtr() != nullptr)
                DestroyObjectChecked(still);
        }
    }
}

// Moves only listed bodies that are enabled and awake and have a saved previous pose. The stored
// current pose is not changed, so errors do not build up from frame to frame.
void Physics2DManager::Interpolate()
{
    if (m_Interpolated.empty())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    if (time == nullptr)
        return;
    SetTransformMessagesEnabled(false);
    MessageRegistry* registry = GetMessageRegistry();
    // Rigidbodies are silenced here as well as colliders, so a drawn pose is not announced to them
    // as a move.
    if (registry != nullptr)
        registry->SetMessageSupported(Rigidbody2D::kClassID, kOnTransformChanged.messageID, false);
    const float elapsed = float(time->GetCurTime()) - float(time->GetFixedTime().time);
    const float step = time->GetFixedTimestep();
    // With a step of 0.02 and 0.005 elapsed, t is 0.25, and a body that went from x = 2 to x = 4
    // is drawn at 2.5. A zero step gives 1, the current pose.
    float t = step > 0.0F ? elapsed / step : 1.0F;
    t = t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
    for (BodyInterpolation2D* record : m_Interpolated)
    {
        Rigidbody2D& component = *record->body;
        b2Body* body = component.GetBody();
        if (body == nullptr || !body->IsEnabled() || !record->previousPoseValid || !body->IsAwake())
            continue;
        Vector3f position;
        Quaternionf rotation;
        // Extrapolation goes on from the current pose by the unclamped elapsed time: 4 units per
        // second for 0.005 seconds puts the body 0.02 units ahead. A pending velocity takes
        // precedence over the body's own.
        if (component.GetInterpolation() == Rigidbody2D::kExtrapolate)
        {
            const b2Vec2 bodyVelocity = body->GetLinearVelocity();
            const Vector2f velocity = record->linearVelocityPending ? record->pendingLinearVelocity
                                                                    : Vector2f(bodyVelocity.x, bodyVelocity.y);
            position = record->currentPosition + Vector3f(velocity.x, velocity.y, 0.0F) * elapsed;
            const float angular =
                record->angularVelocityPending ? record->pendingAngularVelocity : body->GetAngularVelocity();
            rotation = record->currentRotation;
            // The sign goes into the axis and the angle stays positive: -2 radians per second for
            // 0.005 seconds is 0.01 radians about -Z.
            if (std::fabs(angular) > 1e-6F)
            {
                const Quaternionf turn =
                    AxisAngleToQuaternion(Vector3f(0, 0, angular < 0.0F ? -1.0F : 1.0F), std::fabs(angular) * elapsed);
                if (Magnitude(turn) >= 0.00001F)
                    rotation = turn * rotation;
            }
        }
        else if (component.GetInterpolation() == Rigidbody2D::kInterpolate)
        {
            position = record->previousPosition + (record->currentPosition - record->previousPosition) * t;
            rotation = Slerp(record->previousRotation, record->currentRotation, t);
        }
        else
            continue;
        Transform& transform = *component.GetGameObject().QueryTransform();
        record->writingTransform = true;
        transform.SetPositionAndRotation(position, rotation);
        record->writingTransform = false;
        record->writtenPosition = position;
        record->writtenRotation = rotation;
    }
    if (registry != nullptr)
        registry->SetMessageSupported(Rigidbody2D::kClassID, kOnTransformChanged.messageID, true);
    SetTransformMessagesEnabled(true);
}

// Collects the hits in a temporary array and keeps the first; hit is left unchanged when there is
// none.
bool Physics2DManager::GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) const
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    if (GetRayIntersectionAll2D(ray, distance, layerMask, hits) == 0)
        return false;
    hit = hits[0];
    return true;
}

Orvex::GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody(0))
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

int Physics2DManager::Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask)
{
    // Cleared first, so a miss does not leave the previous hit's game object behind.
    m_LastHitGameObject = nullptr;
    RaycastHit2D hit;
    if (!GetRayIntersection(Ray(origin, direction), distance, layerMask, hit))
        return 0;
    m_LastHitGameObject = GetHitGameObject(hit);
    return 1;
}

int Physics2DManager::CircleCastBatch(const CircleCastRequest2D* requests, int requestCount, int layerMask,
                                      CircleCastResult2D* results, int lastIndex) const
{
    const Physics2DSettings* settings = GetPhysics2DSettingsIfExists();
    const float penetration = settings != nullptr ? settings->GetMinPenetrationForPenalty() : 0.0F;
    const float infinity = std::numeric_limits<float>::infinity();
    int written = 0;
    // With lastIndex 3 at most four results are written, and with -1 none. A request that misses
    // takes no slot, so results match requests by identifier, not by position.
    for (int i = 0; i < requestCount && written <= lastIndex; ++i)
    {
        const CircleCastRequest2D& request = requests[i];
        const Vector2f delta = request.end - request.start;
        RaycastHit2D hit;
        // The cast covers the whole way from start to end: (0, 0) to (3, 4) gives a distance of 5.
        if (CircleCast2D(request.start, request.radius, delta, std::sqrt(delta.x * delta.x + delta.y * delta.y),
                         layerMask, -infinity, infinity, &hit, 1) == 0)
            continue;
        CircleCastResult2D& result = results[written++];
        result.identifier = request.identifier;
        // Moves the centre off the surface along the normal: centroid (1, 2), normal (0, 1) and
        // penetration 0.01 give (1, 2.01).
        result.centroid = hit.centroid + hit.normal * penetration;
        result.z = request.z;
        result.normal = hit.normal;
        result.colliderInstanceID = hit.collider->GetInstanceID();
        const Rigidbody2D* body = hit.collider->GetAttachedRigidbody(0);
        // A collider without a rigidbody reports its own ID in both fields.
        result.bodyInstanceID = body != nullptr ? body->GetInstanceID() : hit.collider->GetInstanceID();
    }
    return written;
}

/*
 * Collects the physics scene's trigger, contact and joint break reports during the callbacks, then
 * turns them into game object messages in one later pass. onTrigger, onContact and
 * onConstraintBreak mostly fill queues, and SendSimulationMessages drains those queues in a fixed
 * order. Live trigger overlaps are kept between passes in two maps keyed by shape pair, one for
 * pairs that get stay messages and one for the rest. Entries in these maps are first marked
 * removed and noted in a removal list, and PurgeRemovedTriggerPairs erases them later, so a map
 * can be walked while receivers run.
 */
#include "Runtime/Physics/SimulationEvents.h"

#include "Platform/PhysX/PxScene.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace SimulationEventsDetail
{
Collider* ColliderOf(const physx::PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

Vector3f ToVector(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Null actors and actors that are not dynamic count as standing still, so a relative velocity can
// be taken for any pair without checking the types first.
Vector3f LinearVelocity(const physx::PxRigidActor* actor)
{
    if (actor == nullptr || actor->getType() != physx::kPxActorRigidDynamic)
        return Vector3f::zero;
    return ToVector(static_cast<const physx::PxRigidDynamic*>(actor)->getLinearVelocity());
}

// The game object that receives for a collider: its body's, else its own.
Orvex::GameObject* ReceiverOf(Object* body, Collider* collider)
{
    // The cast of a null body gives null, so a collider without a body falls through to its own
    // game object. The result is null only when there is no collider either, or the component has
    // no game object.
    if (Orvex::Component* component = dynamic_cast<Orvex::Component*>(body))
        return component->GetGameObjectPtr();
    return collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
}

// Returns null when the collider has no body. Callers rely on that to tell a body's object from
// the collider's own.
Orvex::GameObject* BodyGameObject(const Collider& collider)
{
    Orvex::Component* body = dynamic_cast<Orvex::Component*>(collider.GetRigidbody());
    return body != nullptr ? body->GetGameObjectPtr() : nullptr;
}

// Shapes of a collider, as the pair maps key them.
const physx::PxShape* ShapeOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetShape() : nullptr;
}
} // namespace SimulationEventsDetail

// Builds the view of a contact as the receiver on report.side sees it: "this" is the receiver and
// the rigidbody and collider are those of the other party. SendContacts must have set side and
// points before this runs, because onContact leaves points null.
void CollisionFromReport(const ContactReport& report, CollisionView& view)
{
    const bool sideOne = report.side == 1;
    view.impulse = report.impulse;
    // The report holds velocity 0 minus velocity 1, and the view wants other minus self. With body
    // 0 moving at (3,0,0) and body 1 at rest, side 1 sees (3,0,0) and side 0 sees (-3,0,0).
    view.relativeVelocity = sideOne ? report.relativeVelocity : -report.relativeVelocity;
    view.rigidbody = sideOne ? report.body0 : report.body1;
    view.collider = sideOne ? report.collider0 : report.collider1;
    view.contacts.clear();
    view.contacts.reserve(report.pointCount);
    for (UInt32 i = 0; i < report.pointCount; ++i)
    {
        const ContactPointRecord& point = report.points[i];
        Collider* self = sideOne ? point.collider1 : point.collider0;
        Collider* other = sideOne ? point.collider0 : point.collider1;
        CollisionContact contact;
        contact.point = point.point;
        // The stored normal is oriented for side 0, so side 1 gets it reversed.
        contact.normal = sideOne ? -point.normal : point.normal;
        // An instance ID of 0 stands for a missing collider.
        contact.thisColliderInstanceID = self != nullptr ? self->GetInstanceID() : 0;
        contact.otherColliderInstanceID = other != nullptr ? other->GetInstanceID() : 0;
        view.contacts.push_back(contact);
    }
}

// The kit's reports.

void PhysicsManager::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    using namespace SimulationEventsDetail;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& pair = pairs[i];
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        if (pair.flags & 0x3)
        {
            // A removed shape may be gone: only the maps' live entries name its colliders.
            const TriggerPairKey key(pair.triggerShape, pair.otherShape);
            bool found = false;
            auto stay = m_TriggerStayPairs.find(key);
            // An entry already marked removed does not count, so a pair that was dropped earlier
            // gives no second event here.
            if (stay != m_TriggerStayPairs.end() && !stay->second.removed)
            {
                trigger = stay->second.trigger;
                other = stay->second.other;
                MarkRemoved(m_TriggerStayPairs, m_TriggerStayRemovals, key);
                found = true;
            }
            // Both maps are searched even after a hit, because MoveTriggerPairsToStayMap can leave
            // the same pair live in both. Stopping at the first would leave the other entry live.
            auto plain = m_TriggerPairs.find(key);
            if (plain != m_TriggerPairs.end() && !plain->second.removed)
            {
                trigger = plain->second.trigger;
                other = plain->second.other;
                MarkRemoved(m_TriggerPairs, m_TriggerRemovals, key);
                found = true;
            }
            // With no live entry there is no collider pointer that may be used, so the report is
            // dropped.
            if (!found)
                continue;
        }
        else
        {
            trigger = ColliderOf(pair.triggerShape);
            other = ColliderOf(pair.otherShape);
        }
        m_TriggerQueue.push_back(TriggerEvent{pair.status, trigger, other});
    }
}

// Copies each pair into the contact queue, since the messages go out only later. The points of all
// reports share one array, and each report remembers its first index and its count.
void PhysicsManager::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                               physx::PxU32 count)
{
    using namespace SimulationEventsDetail;
    if (header.flags & 0x3)
        return;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxContactPair& pair = pairs[i];
        if (pair.flags & 0x3)
            continue;
        ContactReport report;
        report.events = pair.events;
        report.side = 0;
        report.body0 = header.actors[0] != nullptr ? static_cast<Object*>(header.actors[0]->userData) : nullptr;
        report.body1 = header.actors[1] != nullptr ? static_cast<Object*>(header.actors[1]->userData) : nullptr;
        report.collider0 = ColliderOf(pair.shapes[0]);
        report.collider1 = ColliderOf(pair.shapes[1]);
        report.impulse = Vector3f::zero;
        // An index is stored because the shared array may reallocate as it grows, which would
        // invalidate a pointer. If the first report has 3 points and the second 2, their
        // firstPoint values are 0 and 3.
        report.firstPoint = UInt32(m_ContactPoints.size());
        report.pointCount = 0;
        report.points = nullptr;
        // Points beyond the limit are ignored, and the summed impulse covers just the points kept.
        // A pair with no points is still queued, with a zero impulse.
        const physx::PxU32 kept =
            pair.pointCount < kMaxContactPointsPerPair ? pair.pointCount : kMaxContactPointsPerPair;
        for (physx::PxU32 p = 0; p < kept; ++p)
        {
            const physx::PxContactPairPoint& point = pair.points[p];
            m_ContactPoints.push_back(ContactPointRecord{report.collider0, report.collider1, ToVector(point.position),
                                                         ToVector(point.normal)});
            // The kit's impulse is the normal times its magnitude.
            report.impulse += ToVector(point.impulse);
        }
        report.pointCount = kept;
        report.relativeVelocity = LinearVelocity(header.actors[0]) - LinearVelocity(header.actors[1]);
        m_ContactQueue.push_back(report);
    }
}

// Sending.

void PhysicsManager::SendSimulationMessages()
{
    // Immediate destruction is disallowed while messages go out, since the queues and maps hold
    // raw collider pointers. Trigger events go before stay messages, so a pair that enters in this
    // pass can get enter and stay together, while one that exits is already marked and gets no
    // stay.
    SetImmediateDestroyDisallowed(true);
    SendTriggerEvents();
    SendTriggerStay();
    SendContacts();
    SendBrokenJoints();
    SetImmediateDestroyDisallowed(false);
}

void PhysicsManager::onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        // The joint is queued by instance ID, not by pointer, and only if that ID resolves back to
        // the same object.
        Joint* joint = static_cast<Joint*>(constraints[i].externalReference);
        if (joint != nullptr && Object::IDToPointer(joint->GetInstanceID()) == joint)
            m_BrokenJoints.push_back(joint->GetInstanceID());
    }
}

void PhysicsManager::SendBrokenJoints()
{
    // Receivers may destroy the joint (or queue more work): each is looked up again by its ID.
    dynamic_array<SInt32> broken(kMemTempAlloc);
    // Swapping empties the member before any message is sent. A break recorded while receivers run
    // lands in the member and waits for the next call instead of changing the list being walked.
    broken.swap(m_BrokenJoints);
    for (SInt32 instanceID : broken)
    {
        Joint* joint = dynamic_cast<Joint*>(Object::IDToPointer(instanceID));
        if (joint == nullptr)
            continue;
        if (joint->GetGameObjectPtr() != nullptr && joint->GetGameObject().IsActiveInHierarchy())
        {
            MessageData force = MessageData::Float(joint->GetLinearForceLength());
            joint->GetGameObject().SendMessage(kOnJointBreak, force);
        }
        // The receiver of the break message may have destroyed the joint, so the earlier pointer
        // is not reused.
        Joint* still = dynamic_cast<Joint*>(Object::IDToPointer(instanceID));
        if (still == nullptr || still->GetGameObjectPtr() == nullptr)
            continue;
        if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        {
            // Destroying the joint needs the ban from SendSimulationMessages lifted for this one
            // call. It is set again at once, so this method expects to be called with the ban on.
            SetImmediateDestroyDisallowed(false);
            services->DestroyObjectChecked(still);
            SetImmediateDestroyDisallowed(true);
        }
    }
}

// Marks an entry and lists its key for the purge. An unknown or already marked pair is ignored, so
// calling this for both maps is harmless and one removal adds one key.
void PhysicsManager::MarkRemoved(TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals,
                                 const TriggerPairKey& key)
{
    auto found = map.find(key);
    if (found == map.end() || found->second.removed)
        return;
    found->second.removed = 1;
    removals.push_back(key);
}

// Sends one trigger message to the objects on both sides, each receiving the opposite collider. If
// the trigger sits on child C of body B and the other collider on a child of body P, then C, P and
// B are told in that order. The other collider's own child object is told too only if that
// collider is itself a trigger.
void PhysicsManager::SendTriggerMessage(const MessageDescriptor& message, Collider& trigger, Collider& other)
{
    using namespace SimulationEventsDetail;
    MessageData withOther = MessageData::Pointer(&other, ClassID(Collider));
    MessageData withTrigger = MessageData::Pointer(&trigger, ClassID(Collider));
    // The trigger's own object comes first, whether or not it has a body.
    if (Orvex::GameObject* target = trigger.GetGameObjectPtr())
        target->SendMessage(message, withOther);
    Orvex::GameObject* otherBody = BodyGameObject(other);
    if (Orvex::GameObject* target = otherBody != nullptr ? otherBody : other.GetGameObjectPtr())
        target->SendMessage(message, withTrigger);
    if (otherBody != nullptr && otherBody != other.GetGameObjectPtr() && other.GetIsTrigger() &&
        other.GetGameObjectPtr() != nullptr)
        other.GetGameObject().SendMessage(message, withTrigger);
    Orvex::GameObject* triggerBody = BodyGameObject(trigger);
    // The comparison keeps an object that holds both the body and the trigger from getting the
    // message twice.
    if (triggerBody != nullptr && triggerBody != trigger.GetGameObjectPtr())
        triggerBody->SendMessage(message, withOther);
}

void PhysicsManager::SendTriggerEvents()
{
    using namespace SimulationEventsDetail;
    // Receivers may add to the queue's owner's maps, never to the queue: it is walked by index.
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i)
    {
        // The event is copied, so it does not depend on the queue's storage while receivers run.
        const TriggerEvent event = m_TriggerQueue[i];
        const physx::PxShape* triggerShape = ShapeOf(event.trigger);
        const physx::PxShape* otherShape = ShapeOf(event.other);
        // Without both shapes no key can be formed, so the event is dropped with no message at
        // all, not even an exit.
        if (triggerShape == nullptr || otherShape == nullptr)
            continue;
        const TriggerPairKey key(triggerShape, otherShape);
        if (event.status == physx::kPxPairNotifyTouchLost)
        {
            // The pair may be in either map or in both. The entries are marked before the exit
            // message, so receivers already find the pair gone.
            MarkRemoved(m_TriggerStayPairs, m_TriggerStayRemovals, key);
            MarkRemoved(m_TriggerPairs, m_TriggerRemovals, key);
            SendTriggerMessage(kOnTriggerExit, *event.trigger, *event.other);
        }
        else if (event.status == physx::kPxPairNotifyTouchFound)
        {
            // The map is chosen by whether any object that could be told about the pair handles
            // stay messages at this moment. Writing the entry also clears an earlier removed mark,
            // which revives a pair that left and came back before the purge.
            auto wantsStay = [](const Orvex::GameObject* gameObject) {
                return gameObject != nullptr && (gameObject->GetSupportedMessages() & kTriggerStayReceiverMask) != 0;
            };
            const bool stay = wantsStay(event.trigger->GetGameObjectPtr()) ||
                              wantsStay(event.other->GetGameObjectPtr()) || wantsStay(BodyGameObject(*event.trigger)) ||
                              wantsStay(BodyGameObject(*event.other));
            (stay ? m_TriggerStayPairs : m_TriggerPairs)[key] = TriggerPair{0, event.trigger, event.other};
            SendTriggerMessage(kOnTriggerEnter, *event.trigger, *event.other);
        }
    }
    m_TriggerQueue.clear();
}

void PhysicsManager::SendTriggerStay()
{
    using namespace SimulationEventsDetail;
    // Receivers may disable colliders (marking entries removed) but never erase entries.
    for (auto& [key, pair] : m_TriggerStayPairs)
    {
        if (pair.removed)
            continue;
        // The key holds the shapes from when the entry was made. If a collider has since changed
        // or lost its shape, the entry is stale: it is marked removed and gets no stay message.
        if (ShapeOf(pair.trigger) == key.first && ShapeOf(pair.other) == key.second)
            SendTriggerMessage(kOnTriggerStay, *pair.trigger, *pair.other);
        else
        {
            pair.removed = 1;
            m_TriggerStayRemovals.push_back(key);
        }
    }
}

void PhysicsManager::SendContacts()
{
    using namespace SimulationEventsDetail;
    // Points are linked only now, when the shared array has stopped growing for this batch.
    for (ContactReport& report : m_ContactQueue)
        report.points = report.pointCount > 0 ? m_ContactPoints.data() + report.firstPoint : nullptr;
    // One report may carry several event bits. They are sent in this order, so a report with both
    // found and lost gives enter before exit.
    const struct
    {
        UInt32 event;
        const MessageDescriptor* message;
    } kOrder[] = {{physx::kPxPairNotifyTouchFound, &kOnCollisionEnter},
                  {physx::kPxPairNotifyTouchLost, &kOnCollisionExit},
                  {physx::kPxPairNotifyTouchPersists, &kOnCollisionStay}};
    for (ContactReport& report : m_ContactQueue)
    {
        for (const auto& entry : kOrder)
        {
            if (!(report.events & entry.event))
                continue;
            for (UInt8 side = 0; side < 2; ++side)
            {
                Orvex::GameObject* target =
                    side == 0 ? ReceiverOf(report.body0, report.collider0) : ReceiverOf(report.body1, report.collider1);
                if (target == nullptr)
                    continue;
                // The same report is passed to both receivers and side is rewritten before each
                // send. The pointer is good only during the message, as the queue is cleared
                // below.
                report.side = side;
                MessageData data = MessageData::Pointer(&report, kCollisionMessageParameter);
                target->SendMessage(*entry.message, data);
            }
        }
    }
    m_ContactQueue.clear();
    m_ContactPoints.clear();
}

// Drops each live pair that uses the collider, on either side and in both maps. It only marks
// entries and sends no exit message.
void PhysicsManager::MarkTriggerPairsRemoved(const Collider* collider)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        TriggerPairMap& map = pass == 0 ? m_TriggerPairs : m_TriggerStayPairs;
        dynamic_array<TriggerPairKey>& removals = pass == 0 ? m_TriggerRemovals : m_TriggerStayRemovals;
        for (auto& [key, pair] : map)
        {
            if (pair.removed || (pair.trigger != collider && pair.other != collider))
                continue;
            pair.removed = 1;
            removals.push_back(key);
        }
    }
}

// Copies the collider's live plain pairs into the stay map, so they begin to get stay messages.
// The plain entries are left live, which is why lookups and removals elsewhere consider both maps.
void PhysicsManager::MoveTriggerPairsToStayMap(const Collider* collider)
{
    using namespace SimulationEventsDetail;
    for (const auto& [key, pair] : m_TriggerPairs)
    {
        if (pair.removed || (pair.trigger != collider && pair.other != collider))
            continue;
        // The new key is built from the colliders' current shapes, not taken from the plain
        // entry's key.
        m_TriggerStayPairs[TriggerPairKey(ShapeOf(pair.trigger), ShapeOf(pair.other))] =
            TriggerPair{0, pair.trigger, pair.other};
    }
}

// A pair that is live in both maps is reported as a stay pair, because that map is searched first.
// Entries marked removed count as absent even before they are purged.
PhysicsManager::TriggerPairPlace PhysicsManager::GetTriggerPairPlace(const physx::PxShape* trigger,
                                                                     const physx::PxShape* other) const
{
    const TriggerPairKey key(trigger, other);
    auto stay = m_TriggerStayPairs.find(key);
    if (stay != m_TriggerStayPairs.end() && !stay->second.removed)
        return kTriggerPairStay;
    auto plain = m_TriggerPairs.find(key);
    if (plain != m_TriggerPairs.end() && !plain->second.removed)
        return kTriggerPairPlain;
    return kTriggerPairNone;
}

// Erases what was marked since the last purge. It must not run while one of the maps is being
// walked.
void PhysicsManager::PurgeRemovedTriggerPairs()
{
    for (int pass = 0; pass < 2; ++pass)
    {
        TriggerPairMap& map = pass == 0 ? m_TriggerStayPairs : m_TriggerPairs;
        dynamic_array<TriggerPairKey>& removals = pass == 0 ? m_TriggerStayRemovals : m_TriggerRemovals;
        for (const TriggerPairKey& key : removals)
        {
            auto found = map.find(key);
            // A listed key may have been revived by a new enter event, so the mark is checked
            // again. For a pair that exits and re-enters before the purge, the key is listed but
            // removed is 0, and the entry survives. A key listed twice is simply not found the
            // second time.
            if (found != map.end() && found->second.removed)
                map.erase(found);
        }
        removals.clear();
    }
}

/*
 * Feeds hand-built trigger and contact reports to the physics manager and checks which messages
 * reach the colliders, in what order and with what content. The reports go straight into onTrigger
 * and onContact, so no simulation runs, and nothing is delivered until Dispatch. The handlers that
 * SetUp registers append each delivery to one log, which the tests then compare as text or open
 * for its collision views. That log outlives a single test, so SetUp empties it.
 */
#include "Runtime/Physics/SimulationEvents.h"

#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Registered during static initialization, before the tests run, so the object model is up when
// the first fixture creates its objects.
const ::testing::Environment* const s_SimulationEventsEnvironment = ObjectModelTestEnvironment::AddOnce();

// A component whose game object has an "OnTriggerStay" receiver.
typedef RecordingComponent<ClassID(MeshFilter)> StayReceiver;

// Names are kept as strings, but the collision view still holds raw collider and body pointers, so
// compare those before TearDown destroys the boxes.
struct EventMessage
{
    std::string message;
    std::string receiver;
    // The other collider of a trigger message.
    std::string other;
    // Tells something for collision messages only; a trigger message stores 0 here and an empty
    // view below.
    UInt8 side;
    CollisionView collision;
};

// The handlers are plain functions without access to the fixture, so they reach the log through
// this. A reference to an entry holds only until the next entry is added or the log is cleared.
std::vector<EventMessage>& EventLog()
{
    static std::vector<EventMessage> log;
    return log;
}

// The casts to Collider rely on SetUp, which registers this handler for the Collider class with a
// Collider as the parameter.
void RecordTriggerEvent(Object* receiver, int messageID, MessageData& data)
{
    const Collider* other = data.GetPointer<Collider>();
    EventLog().push_back(EventMessage{GetMessageRegistry()->GetMessageName(messageID),
                                      static_cast<Collider*>(receiver)->GetGameObject().GetName(),
                                      other != nullptr ? other->GetGameObject().GetName() : "", 0, CollisionView()});
}

void RecordCollisionEvent(Object* receiver, int messageID, MessageData& data)
{
    const ContactReport& report = *data.GetPointer<ContactReport>();
    EventMessage received{GetMessageRegistry()->GetMessageName(messageID),
                          static_cast<Collider*>(receiver)->GetGameObject().GetName(), "", report.side,
                          CollisionView()};
    // The view is built during delivery because the report's side is set anew before each send;
    // built later, it could describe the other receiver.
    CollisionFromReport(report, received.collision);
    EventLog().push_back(received);
}

class SimulationEventsTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        EventLog().clear();
        // Only colliders get handlers here, so a StayReceiver component adds no line to the log;
        // it counts through its game object's message mask.
        m_Messages = std::make_unique<ScopedMessageRegistry>([] {
            for (const MessageDescriptor* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
                RegisterMessageHandler(ClassID(Collider), *message, &RecordTriggerEvent, ClassID(Collider));
            // These messages carry a ContactReport instead of a Collider, so they need their own
            // parameter kind to match what the handler reads.
            for (const MessageDescriptor* message : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
                RegisterMessageHandler(ClassID(Collider), *message, &RecordCollisionEvent, kCollisionMessageParameter);
        });
    }
    void TearDown() override
    {
        // The objects are destroyed while the handlers are still registered; the registry goes
        // last, the reverse of SetUp.
        PhysicsTest::TearDown();
        m_Messages.reset();
    }

    BoxCollider* NewTrigger(const char* name, const Vector3f& position)
    {
        BoxCollider* box = NewBox(name, position);
        box->SetIsTrigger(true);
        return box;
    }

    // Both colliders must already have a shape attached to an actor, since the pair's actors are
    // read from the shapes. The status is passed on as given, so one call stands for one report.
    void ReportTrigger(Collider& trigger, Collider& other, physx::PxU32 status, physx::PxU32 flags = 0)
    {
        physx::PxTriggerPair pair;
        pair.triggerShape = trigger.GetShape();
        pair.triggerActor = trigger.GetShape()->getActor();
        pair.otherShape = other.GetShape();
        pair.otherActor = other.GetShape()->getActor();
        pair.status = status;
        pair.flags = flags;
        Manager().onTrigger(&pair, 1);
    }

    // What the fixed step does after the fetch.
    void Dispatch()
    {
        // Calling Dispatch again without a new report shows what a lasting pair does by itself: it
        // sends stay messages or nothing.
        Manager().SendSimulationMessages();
        Manager().PurgeRemovedTriggerPairs();
    }

    // One line a delivery, in order, such as "trigger.OnTriggerEnter(other)". Collision entries
    // leave the other name empty and so end in "()". Comparing the whole list therefore also
    // catches extra or reordered messages.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        for (const EventMessage& received : EventLog())
            lines.push_back(received.receiver + "." + received.message + "(" + received.other + ")");
        return lines;
    }

    std::unique_ptr<ScopedMessageRegistry> m_Messages;
};

TEST_F(SimulationEventsTest, ATriggerPairEnteredAndLeftInOneStepSendsEnterThenExitAndNoStay)
{
    BoxCollider* trigger = NewTrigger("trigger", Vector3f(0, 0, 0));
    BoxCollider* other = NewBox("other", Vector3f(0, 0, 0));
    StayReceiver* stay = StayReceiver::Create("stay", kTriggerStayReceiverMask);
    trigger->GetGameObject().AddComponentInternal(*stay);
    // Without this bit a missing stay message would prove nothing, so the test stops here if the
    // receiver did not register.
    ASSERT_NE(0U, trigger->GetGameObject().GetSupportedMessages() & kTriggerStayReceiverMask);

    ReportTrigger(*trigger, *other, physx::kPxPairNotifyTouchFound);
    ReportTrigger(*trigger, *other, physx::kPxPairNotifyTouchLost);
    Dispatch();
    // The second round shows that the ended pair sends nothing more.
    Dispatch();
    EXPECT_EQ((std::vector<std::string>{"trigger.OnTriggerEnter(other)", "other.OnTriggerEnter(trigger)",
                                        "trigger.OnTriggerExit(other)", "other.OnTriggerExit(trigger)"}),
              Messages());
    EXPECT_EQ(PhysicsManager::kTriggerPairNone, Manager().GetTriggerPairPlace(trigger->GetShape(), other->GetShape()));
}

TEST_F(SimulationEventsTest, StayNeedsAReceiverAddedOneMovesThePairAndDisablingEndsItWithoutExit)
{
    BoxCollider* trigger = NewTrigger("trigger", Vector3f(0, 0, 0));
    BoxCollider* other = NewBox("other", Vector3f(0, 0, 0));
    ReportTrigger(*trigger, *other, physx::kPxPairNotifyTouchFound);
    Dispatch();
    Dispatch();
    EXPECT_EQ((std::vector<std::string>{"trigger.OnTriggerEnter(other)", "other.OnTriggerEnter(trigger)"}), Messages());
    EXPECT_EQ(PhysicsManager::kTriggerPairPlain, Manager().GetTriggerPairPlace(trigger->GetShape(), other->GetShape()));

    EventLog().clear();
    // The receiver sits on the other object, not on the trigger, yet the pair moves at once,
    // before any Dispatch, and both sides then get the stay message.
    other->GetGameObject().AddComponentInternal(*StayReceiver::Create("stay", kTriggerStayReceiverMask));
    EXPECT_EQ(PhysicsManager::kTriggerPairStay, Manager().GetTriggerPairPlace(trigger->GetShape(), other->GetShape()));
    Dispatch();
    Dispatch();
    EXPECT_EQ((std::vector<std::string>{"trigger.OnTriggerStay(other)", "other.OnTriggerStay(trigger)",
                                        "trigger.OnTriggerStay(other)", "other.OnTriggerStay(trigger)"}),
              Messages());

    // The kit then reports the lost touch of the removed shape: it is dropped.
    EventLog().clear();
    // The shape pointers are saved while both colliders are enabled, because the late report and
    // the final lookup need them after the disabling.
    const physx::PxShape* triggerShape = trigger->GetShape();
    physx::PxTriggerPair lost;
    lost.triggerShape = trigger->GetShape();
    lost.otherShape = other->GetShape();
    lost.status = physx::kPxPairNotifyTouchLost;
    lost.flags = 0x2;
    other->SetEnabled(false);
    Manager().onTrigger(&lost, 1);
    Dispatch();
    // The streamed front() is evaluated only when the check fails, that is, when the list has an
    // entry.
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_EQ(PhysicsManager::kTriggerPairNone, Manager().GetTriggerPairPlace(triggerShape, lost.otherShape));
}

TEST_F(SimulationEventsTest, ContactsKeepSixteenPointsAndEachSideSeesTheOther)
{
    BoxCollider* a = NewBox("a", Vector3f(0, 0, 0));
    BoxCollider* b = NewBox("b", Vector3f(0, 1, 0));
    // Four points more than a pair may report. Each has its own x, so the loop at the end can tell
    // that the first sixteen were kept, in order.
    std::vector<physx::PxContactPairPoint> points(20);
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i].position = physx::PxVec3(float(i), 0.5F, 0);
        points[i].normal = physx::PxVec3(0, -1, 0);
        points[i].impulse = physx::PxVec3(0, -2, 0);
    }
    physx::PxContactPairHeader header;
    header.actors[0] = a->GetShape()->getActor();
    header.actors[1] = b->GetShape()->getActor();
    physx::PxContactPair pair;
    pair.shapes[0] = a->GetShape();
    pair.shapes[1] = b->GetShape();
    // Two events in one report: each side gets an enter and a stay, and both enters come before
    // the first stay.
    pair.events = physx::kPxPairNotifyTouchFound | physx::kPxPairNotifyTouchPersists;
    pair.points = points.data();
    pair.pointCount = physx::PxU32(points.size());
    Manager().onContact(header, &pair, 1);
    // Pairs with a removed shape, and reports of a removed actor, are left out.
    physx::PxContactPair removed = pair;
    // Differs from the accepted pair in its flags alone, so if it were let through, its messages
    // would show up in the list below.
    removed.flags = 0x1;
    Manager().onContact(header, &removed, 1);
    physx::PxContactPairHeader removedActor = header;
    removedActor.flags = 0x2;
    Manager().onContact(removedActor, &pair, 1);
    Dispatch();

    ASSERT_EQ((std::vector<std::string>{"a.OnCollisionEnter()", "b.OnCollisionEnter()", "a.OnCollisionStay()",
                                        "b.OnCollisionStay()"}),
              Messages());
    const CollisionView& seenByA = EventLog()[0].collision;
    const CollisionView& seenByB = EventLog()[1].collision;
    EXPECT_EQ(0, EventLog()[0].side);
    EXPECT_EQ(1, EventLog()[1].side);
    ASSERT_EQ(16U, seenByA.contacts.size());
    ASSERT_EQ(16U, seenByB.contacts.size());
    EXPECT_EQ(b, seenByA.collider);
    EXPECT_EQ(a, seenByB.collider);
    EXPECT_EQ(nullptr, seenByA.rigidbody);
    // Sixteen kept points of -2 along y give -32; all twenty would give -40. Unlike the normals,
    // the impulse is the same for both sides.
    EXPECT_EQ(Vector3f(0, -32, 0), seenByA.impulse);
    EXPECT_EQ(seenByA.impulse, seenByB.impulse);
    EXPECT_EQ(-seenByA.relativeVelocity, seenByB.relativeVelocity);
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(Vector3f(float(i), 0.5F, 0), seenByA.contacts[i].point);
        EXPECT_EQ(Vector3f(0, -1, 0), seenByA.contacts[i].normal);
        EXPECT_EQ(Vector3f(0, 1, 0), seenByB.contacts[i].normal);
        EXPECT_EQ(a->GetInstanceID(), seenByA.contacts[i].thisColliderInstanceID);
        EXPECT_EQ(b->GetInstanceID(), seenByA.contacts[i].otherColliderInstanceID);
        EXPECT_EQ(b->GetInstanceID(), seenByB.contacts[i].thisColliderInstanceID);
        EXPECT_EQ(a->GetInstanceID(), seenByB.contacts[i].otherColliderInstanceID);
    }
}
} // namespace

/*
 * Plays small scenes in a real 2D world and checks, as text, the contact messages that come out of
 * them. The fixture registers one handler for six collision and trigger messages; it appends each
 * delivery to a shared log. A test places colliders, steps and takes the log, which empties it, so
 * the next check sees only what came afterwards. A one-shot hook runs code from inside a message,
 * for callbacks that change a collider while a report is under way. Where messages alone would not
 * show the outcome, the listener's records are looked up directly.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace CollisionListener2DTestsDetail
{
const ::testing::Environment* const s_ListenerEnvironment = ObjectModelTestEnvironment::AddOnce();

// One message a test collider heard: "<its game object> <message> <the collider it met>".
struct Heard
{
    std::string text;
    // Filled for collision messages only. A trigger message brings nothing but the other collider,
    // so for it this stays zeroed.
    Collision2DView view;
};

// A function-level static, because the handler is registered as a plain function and has no
// fixture to write to. It outlives each test, so the fixture has to empty it.
std::vector<Heard>& Log()
{
    static std::vector<Heard> log;
    return log;
}

// Runs inside a message, once, after it is logged (a callback that changes a collider).
std::function<void()>& DuringMessage()
{
    static std::function<void()> hook;
    return hook;
}

// Tells the two kinds of message apart by the parameter type they carry: a collision brings the
// contact record, a trigger brings the other collider itself.
void Hear(Object* receiver, int messageID, MessageData& data)
{
    const Collider2D& self = *static_cast<Collider2D*>(receiver);
    Heard heard{};
    const Collider2D* other = nullptr;
    if (data.type == kCollision2DMessageParameter)
    {
        // The view is taken here and not later from the record, because the record's flipped flag
        // describes this receiver only while its message is being delivered.
        heard.view = ViewCollision2D(*data.GetPointer<ContactRecord2D>());
        other = heard.view.collider;
    }
    else
        other = data.GetPointer<Collider2D>();
    // For a box named "mover" entering one named "sensor" this gives "mover OnTriggerEnter2D
    // sensor".
    heard.text = std::string(self.GetGameObject().GetName()) + " " + GetMessageRegistry()->GetMessageName(messageID) +
                 " " + (other != nullptr ? other->GetGameObject().GetName() : "null");
    Log().push_back(heard);
    // The hook is moved out and the shared one set to null before it runs, so a message sent from
    // inside the hook is logged but does not run it again. The explicit null is needed because a
    // moved-from std::function may still hold something.
    if (std::function<void()> hook = std::move(DuringMessage()))
    {
        DuringMessage() = nullptr;
        hook();
    }
}

class CollisionListener2DTest : public Physics2DTest
{
protected:
    CollisionListener2DTest()
        : m_Messages([] {
              Collider2D::InitializeClass();
              for (const MessageDescriptor* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D})
                  RegisterMessageHandler(TestCollider2D::kClassID, *message, &Hear, kCollision2DMessageParameter);
              // Registered with the collider class as parameter type, which sends the handler down
              // its plain-collider branch.
              for (const MessageDescriptor* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
                  RegisterMessageHandler(TestCollider2D::kClassID, *message, &Hear, ClassID(Collider2D));
          })
    {
        // Log and hook are shared by all tests of the program, so whatever an earlier test left
        // must go before this one steps.
        Log().clear();
        DuringMessage() = nullptr;
        // Without gravity the bodies stay where a test puts them, and contacts change only through
        // the test's own moves.
        World().SetGravity(b2Vec2(0.0F, 0.0F));
    }
    // A hook may hold references to a test's local variables, so one that never ran must not
    // survive the test.
    ~CollisionListener2DTest() override { DuringMessage() = nullptr; }

    CollisionListener2D& Listener() { return Physics2DWorld::Get()->GetListener(); }

    // A floating dynamic body with a box collider on its own game object.
    TestCollider2D& NewMover(const char* name, const Vector3f& position, int boxCount = 1)
    {
        Rigidbody2D& body = NewBody(name, position);
        body.GetBody()->SetGravityScale(0.0F);
        TestCollider2D* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Set before the collider joins its game object, since its fixtures exist as soon as it
        // has: a caller asking for 2 boxes finds 2 fixtures without a step.
        collider->boxCount = boxCount;
        body.GetGameObject().AddComponentInternal(*collider);
        return *collider;
    }

    // A box collider without a body (on the ground body).
    TestCollider2D& NewStatic(const char* name, const Vector3f& position, const Vector2f& size, bool trigger)
    {
        Orvex::GameObject& gameObject = NewObject(name, position);
        TestCollider2D* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        collider->size = size;
        collider->SetIsTrigger(trigger);
        gameObject.AddComponentInternal(*collider);
        return *collider;
    }

    // Places the body directly, without a velocity. Contacts begin or end in the next world step,
    // and Box2D skips pairs with no awake body, so the body is woken or a move out of contact
    // could go unnoticed.
    static void MoveTo(Collider2D& collider, float x, float y)
    {
        b2Body& body = *collider.GetFirstFixtureBody();
        body.SetTransform(b2Vec2(x, y), 0.0F);
        body.SetAwake(true);
    }

    // The messages heard, as text, and the log emptied.
    static std::vector<std::string> Take()
    {
        std::vector<std::string> texts;
        for (const Heard& heard : Log())
            texts.push_back(heard.text);
        Log().clear();
        return texts;
    }

    // The tests leave open which side of a pair hears first, so expected and heard messages are
    // both sorted before they are compared.
    static std::vector<std::string> Sorted(std::vector<std::string> texts)
    {
        std::sort(texts.begin(), texts.end());
        return texts;
    }

private:
    ScopedMessageRegistry m_Messages;
};

// The hash depends on the order of its arguments: (1, 2) and (2, 1) give different values. A pair
// is therefore found again only if its key puts the two colliders in a fixed order.
TEST(CollisionListener2DHash, MixesBothInstanceIDsIntoTheKnownValues)
{
    struct Case
    {
        SInt32 a;
        SInt32 b;
        UInt32 hash;
    };
    const Case cases[] = {
        {1, 2, 0xE40F8370U},       {2, 1, 0x9832BCFCU},           {0, 0, 0xE012390DU},
        {-5, 123456, 0x8590D5B4U}, {0x7FFFFFFF, -1, 0x66C266A9U},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, CollisionListener2D::HashPair(c.a, c.b)) << c.a << ", " << c.b;
}

TEST_F(CollisionListener2DTest, ATriggerPairEntersStaysWhileAwakeAndExitsOnce)
{
    TestCollider2D& sensor = NewStatic("sensor", Vector3f(0, 0, 0), Vector2f(2, 2), true);
    TestCollider2D& mover = NewMover("mover", Vector3f(5, 0, 0));
    Step(1);
    EXPECT_TRUE(Take().empty());

    MoveTo(mover, 0, 0);
    Step(1);
    // The mover's rigidbody and collider share a game object: it hears each message once.
    EXPECT_EQ(Sorted({"mover OnTriggerEnter2D sensor", "sensor OnTriggerEnter2D mover"}), Sorted(Take()));
    Step(1);
    EXPECT_EQ(Sorted({"mover OnTriggerStay2D sensor", "sensor OnTriggerStay2D mover"}), Sorted(Take()));

    // Asleep, the pair is kept but no longer reported.
    mover.GetFirstFixtureBody()->SetAwake(false);
    Step(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_NE(nullptr, Listener().FindRecord(mover, sensor));

    // The move also wakes the body put to sleep above, so the separation is noticed and the exit
    // is sent.
    MoveTo(mover, 5, 0);
    Step(1);
    EXPECT_EQ(Sorted({"mover OnTriggerExit2D sensor", "sensor OnTriggerExit2D mover"}), Sorted(Take()));
    Step(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(0U, Listener().GetRecordCount());
}

TEST_F(CollisionListener2DTest, AContactThatBeginsAndEndsBeforeAReportGivesEnterThenExitInThatReport)
{
    NewStatic("sensor", Vector3f(0, 0, 0), Vector2f(2, 2), true);
    TestCollider2D& mover = NewMover("mover", Vector3f(5, 0, 0));
    // The world steps twice without a report between: the contact begins and ends unreported.
    MoveTo(mover, 0, 0);
    // Stepping the world itself, and not through the fixture's Step, leaves the gathered contacts
    // unreported until ReportContacts is called below.
    World().Step(0.02F, 8, 3);
    MoveTo(mover, 5, 0);
    World().Step(0.02F, 8, 3);
    Listener().ReportContacts();
    const std::vector<std::string> heard = Take();
    ASSERT_EQ(4U, heard.size());
    // Sorting each half by itself leaves the order of sides free but still demands that both
    // enters come before both exits.
    EXPECT_EQ(Sorted({"mover OnTriggerEnter2D sensor", "sensor OnTriggerEnter2D mover"}), Sorted({heard[0], heard[1]}));
    EXPECT_EQ(Sorted({"mover OnTriggerExit2D sensor", "sensor OnTriggerExit2D mover"}), Sorted({heard[2], heard[3]}));
    EXPECT_EQ(0U, Listener().GetRecordCount());
}

TEST_F(CollisionListener2DTest, TwoFixturesOfOneColliderMakeOneRecordThatExitsWhenTheLastSeparates)
{
    TestCollider2D& sensor = NewStatic("sensor", Vector3f(0, 0, 0), Vector2f(4, 1), true);
    // Boxes at x -1 and +1, both inside the sensor.
    TestCollider2D& pair = NewMover("pair", Vector3f(0, 0, 0), 2);
    ASSERT_EQ(2U, pair.GetFixtures().size());
    Step(1);
    EXPECT_EQ(Sorted({"pair OnTriggerEnter2D sensor", "sensor OnTriggerEnter2D pair"}), Sorted(Take()));
    ASSERT_NE(nullptr, Listener().FindRecord(pair, sensor));
    // The count is of touching fixture contacts, not colliders: two boxes against one sensor make
    // 2 in a single record.
    EXPECT_EQ(2, Listener().FindRecord(pair, sensor)->touchingCount);

    // Boxes at 1 (still inside) and 3 (outside): one fixture separates, the pair stays.
    MoveTo(pair, 2, 0);
    Step(1);
    EXPECT_EQ(Sorted({"pair OnTriggerStay2D sensor", "sensor OnTriggerStay2D pair"}), Sorted(Take()));
    EXPECT_EQ(1, Listener().FindRecord(pair, sensor)->touchingCount);

    // The boxes are now at 5 and 7, clear of the sensor's span from -2 to 2. The count falls from
    // 1 to 0, and only that last separation sends the exit.
    MoveTo(pair, 6, 0);
    Step(1);
    EXPECT_EQ(Sorted({"pair OnTriggerExit2D sensor", "sensor OnTriggerExit2D pair"}), Sorted(Take()));
}

TEST_F(CollisionListener2DTest, EachSideOfACollisionSeesTheOtherWithOppositeNormalAndVelocity)
{
    TestCollider2D& wall = NewStatic("wall", Vector3f(0.49F, 0, 0), Vector2f(1, 1), false);
    TestCollider2D& mover = NewMover("mover", Vector3f(-0.49F, 0, 0));
    mover.GetFirstFixtureBody()->SetLinearVelocity(b2Vec2(2.0F, 0.0F));
    Step(1);
    ASSERT_EQ(2U, Log().size());
    // Either side may have heard first, so the entry is chosen by its leading name; rfind with
    // position 0 matches only at the start of the text.
    const Heard* byMover = Log()[0].text.rfind("mover", 0) == 0 ? &Log()[0] : &Log()[1];
    const Heard* byWall = byMover == &Log()[0] ? &Log()[1] : &Log()[0];
    EXPECT_EQ("mover OnCollisionEnter2D wall", byMover->text);
    EXPECT_EQ("wall OnCollisionEnter2D mover", byWall->text);

    // The mover met the wall, which has no rigidbody; the wall met the mover and its body.
    EXPECT_EQ(&wall, byMover->view.collider);
    EXPECT_EQ(&mover, byMover->view.otherCollider);
    EXPECT_EQ(nullptr, byMover->view.rigidbody);
    EXPECT_EQ(&mover, byWall->view.collider);
    EXPECT_EQ(mover.GetAttachedRigidbody(0), byWall->view.rigidbody);
    EXPECT_GE(byMover->view.pointCount, 1);
    EXPECT_TRUE(byMover->view.enabled);

    // Each side's normal points from the other towards it; the velocities are opposite.
    EXPECT_NEAR(-1.0F, byMover->view.normal.x, 1e-4F);
    EXPECT_NEAR(1.0F, byWall->view.normal.x, 1e-4F);
    // The mover travels at +2 along x towards a wall at rest, so its view has a positive x and the
    // wall's view the negated vector.
    EXPECT_GT(byMover->view.relativeVelocity.x, 0.0F);
    EXPECT_FLOAT_EQ(-byMover->view.relativeVelocity.x, byWall->view.relativeVelocity.x);
    EXPECT_FLOAT_EQ(-byMover->view.relativeVelocity.y, byWall->view.relativeVelocity.y);
}

TEST_F(CollisionListener2DTest, AContactKeptDisabledIsReportedDisabled)
{
    TestCollider2D& wall = NewStatic("wall", Vector3f(0.49F, 0, 0), Vector2f(1, 1), false);
    TestCollider2D& mover = NewMover("mover", Vector3f(-0.49F, 0, 0));
    Step(1);
    Take();
    // The world holds a single pair of boxes, so the head of the contact list is their contact.
    b2Contact* contact = World().GetContactList();
    ASSERT_NE(nullptr, contact);
    SetContactKeptDisabled(*contact, true);
    // A pair at rest is not reported, so the mover is kept awake to make sure that the next step
    // gives a message to each side.
    mover.GetFirstFixtureBody()->SetAwake(true);
    Step(1);
    ASSERT_EQ(2U, Log().size());
    EXPECT_FALSE(Log()[0].view.enabled);
    EXPECT_FALSE(Log()[1].view.enabled);
    EXPECT_EQ(0, Listener().FindRecord(wall, mover)->enabled);
}

TEST_F(CollisionListener2DTest, AColliderChangedByTheFirstMessageSkipsTheRestOnlyWhenChangeStopsCallbacks)
{
    struct Case
    {
        bool changeStops;
        size_t heard;
    };
    float y = 0.0F;
    for (const Case c : {Case{true, 1}, Case{false, 2}})
    {
        SCOPED_TRACE(c.changeStops);
        Settings().SetChangeStopsCallbacks(c.changeStops);
        // Each case's pair well away from the last one's.
        y += 10.0F;
        TestCollider2D& wall = NewStatic("wall", Vector3f(0.49F, y, 0), Vector2f(1, 1), false);
        TestCollider2D& mover = NewMover("mover", Vector3f(-0.49F, y, 0));
        // Whichever side hears first disables the other side's collider.
        DuringMessage() = [&] {
            // The hearer's view names the collider it met, so this picks the side that did not
            // hear first. Reading the last log entry works because the handler logs before it runs
            // the hook.
            Collider2D& other = Log().back().view.collider == &wall ? static_cast<Collider2D&>(wall) : mover;
            other.SetEnabled(false);
        };
        Step(1);
        // With the setting on, the first side's message disables the second collider and the
        // second message is skipped, leaving 1. With it off both are delivered, giving 2.
        EXPECT_EQ(c.heard, Log().size());
        for (const Heard& heard : Log())
            EXPECT_NE(std::string::npos, heard.text.find("OnCollisionEnter2D"));
        // Disabled while touching: no exit follows.
        Log().clear();
        Step(2);
        EXPECT_TRUE(Take().empty());
    }
}

TEST_F(CollisionListener2DTest, ARebuiltColliderExitsUnlessItTouchesAgainBeforeTheReport)
{
    TestCollider2D& sensor = NewStatic("sensor", Vector3f(0, 0, 0), Vector2f(2, 2), true);
    TestCollider2D& mover = NewMover("mover", Vector3f(0, 0, 0));
    Step(1);
    Take();
    // Rebuilt in place: touched again in the next step, the pair goes on as a stay.
    mover.Recreate(1, 0);
    // Between the rebuild and the next step the record waits as a pending exit: a new touch turns
    // it into a stay, and no touch lets the exit go out.
    EXPECT_EQ(ContactRecord2D::kPendingExit, Listener().FindRecord(mover, sensor)->state);
    Step(1);
    EXPECT_EQ(Sorted({"mover OnTriggerStay2D sensor", "sensor OnTriggerStay2D mover"}), Sorted(Take()));
    // Rebuilt and then moved away before the step: the pending exit is reported.
    mover.Recreate(1, 0);
    MoveTo(mover, 5, 0);
    Step(1);
    EXPECT_EQ(Sorted({"mover OnTriggerExit2D sensor", "sensor OnTriggerExit2D mover"}), Sorted(Take()));
}

// Takes the component off its game object and destroys it.
void DestroyComponent(Orvex::Component& component)
{
    Orvex::GameObject& gameObject = component.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentPtrAtIndex(i) == &component)
        {
            // Removed from the list before it is destroyed, so the game object does not keep a
            // pointer to a dead component. The loop stops here because the removal shifts the
            // later indices.
            gameObject.RemoveComponentAtIndex(i);
            break;
        }
    }
    DestroySingleObject(&component);
}

TEST_F(CollisionListener2DTest, ADestroyedColliderLeavesNoRecordBehind)
{
    NewStatic("sensor", Vector3f(0, 0, 0), Vector2f(2, 2), true);
    TestCollider2D& mover = NewMover("mover", Vector3f(0, 0, 0));
    Step(1);
    Take();
    // Its contacts kept as pending exits, then the collider goes away before the report.
    mover.DestroyFixtures(true);
    DestroyComponent(mover);
    Step(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(0U, Listener().GetRecordCount());
}

TEST_F(CollisionListener2DTest, ADestroyedRigidbodyLeavesItsColliderToHearTheExit)
{
    NewStatic("sensor", Vector3f(0, 0, 0), Vector2f(2, 2), true);
    TestCollider2D& mover = NewMover("mover", Vector3f(0, 0, 0));
    Step(1);
    Take();
    // Only the body goes; the collider stays on its game object. Its record must stop naming the
    // dead body, yet still deliver the exit to both colliders.
    DestroyComponent(*mover.GetAttachedRigidbody(0));
    Step(1);
    EXPECT_EQ(Sorted({"mover OnTriggerExit2D sensor", "sensor OnTriggerExit2D mover"}), Sorted(Take()));
}
} // namespace CollisionListener2DTestsDetail

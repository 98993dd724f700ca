/*
 * Checks a box collider from its stored form to its live shape. The fixture's helpers read the
 * half extents and the actor's position from the physics shape itself, so the tests see what the
 * simulation gets rather than the collider's own fields. They cover size under scale, reading
 * version 1 data, the shape's life through enabling and activation, bounds, filter words, trigger
 * flags and a pose with NaN in it. Many steps change the transform and expect the shape to have
 * followed by the next line.
 */
#include "Runtime/Physics/BoxCollider.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

namespace
{
const ::testing::Environment* const s_BoxColliderEnvironment = ObjectModelTestEnvironment::AddOnce();

// A BoxCollider stored at version 1: half its size under "m_Extents".
struct BoxColliderVersion1
{
    // The initial values describe a unit box: half extents of 0.5 on each axis around a centre at
    // the origin.
    PhysicMaterialReference material;
    bool isTrigger = false;
    bool enabled = true;
    Vector3f extents{0.5F, 0.5F, 0.5F};
    Vector3f center{0, 0, 0};

    static const char* GetTypeString() { return "BoxCollider"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A stored version of 1 is what sends BoxCollider::Transfer into its m_Extents branch.
        transfer.SetVersion(1);
        SInt32 gameObject = 0;
        TransferPPtrInstanceID(gameObject, transfer);
        transfer.Transfer(material, "m_Material");
        transfer.Transfer(isTrigger, "m_IsTrigger");
        transfer.Transfer(enabled, "m_Enabled");
        // Pads after the two bools so that the vectors which follow start aligned in the stream.
        transfer.Align();
        transfer.Transfer(extents, "m_Extents");
        transfer.Transfer(center, "m_Center");
    }
};

class BoxColliderTest : public PhysicsTest
{
protected:
    static physx::PxVec3 HalfExtents(const BoxCollider& box)
    {
        // If the shape is null or not a box, the expectation fails and the returned value means
        // nothing.
        physx::PxVec3 half;
        EXPECT_TRUE(box.GetShape() != nullptr && box.GetShape()->getBoxGeometry(half));
        return half;
    }
    static physx::PxVec3 ActorPosition(const BoxCollider& box) { return box.GetShape()->getActor()->getGlobalPose().p; }
};

TEST_F(BoxColliderTest, HalfExtentsAreTheScaledSizeHalvedWithAFloor)
{
    struct Case
    {
        Vector3f size;
        Vector3f scale;
        physx::PxVec3 half;
    };
    // Signs are dropped and zeros raised to the floor: size 1 at scale -3 gives |1 x -3 x 0.5| =
    // 1.5, and size 2 at scale 0 gives 1.1920929e-7.
    const Case cases[] = {
        {{0, 2, -4}, {1, 1, 1}, {1.1920929e-7F, 1, 2}},
        {{1, 1, 1}, {2, -3, 0.5F}, {1, 1.5F, 0.25F}},
        {{2, 2, 2}, {0, 1, 1}, {1.1920929e-7F, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale.y);
        BoxCollider* box = NewBox("box", Vector3f(0, 0, 0), c.size);
        // The box is made at its initial scale and scaled afterwards, so the expected values also
        // depend on the scale change reaching a shape that already exists.
        TransformOf(*box).SetLocalScale(c.scale);
        const physx::PxVec3 half = HalfExtents(*box);
        EXPECT_FLOAT_EQ(c.half.x, half.x);
        EXPECT_FLOAT_EQ(c.half.y, half.y);
        EXPECT_FLOAT_EQ(c.half.z, half.z);
    }
}

TEST_F(BoxColliderTest, AVersion1ColliderReadsItsExtentsAsHalfTheSize)
{
    BoxColliderVersion1 stored;
    stored.extents = Vector3f(0.5F, 1.5F, 2.0F);
    TypeTree tree;
    // The tree describes the layout the bytes were written in; the converting read needs both to
    // match fields by name.
    BuildValueTree(stored, tree);
    const std::vector<UInt8> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { stored.Transfer(transfer); });
    BoxCollider* box =
        static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider), 0, kMemBaseObject, kCreateObjectDefault));
    box->InitializeDefaults();
    ReadObjectConverted(*box, tree, bytes);
    // Each stored half extent is doubled: 0.5, 1.5 and 2.0 become 1, 3 and 4.
    EXPECT_EQ(Vector3f(1, 3, 4), box->GetSize());

    // The current version, written and read back by the collider itself.
    box->SetSize(Vector3f(7, 8, 9));
    // Six different numbers are used, so swapped fields or axes would show in the copy.
    box->SetCenter(Vector3f(1, 2, 3));
    const std::vector<UInt8> current = WriteObjectBytes(*box);
    BoxCollider* copy =
        static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*copy, current);
    // The copy got no InitializeDefaults call, so these values come from the bytes.
    EXPECT_EQ(Vector3f(7, 8, 9), copy->GetSize());
    EXPECT_EQ(Vector3f(1, 2, 3), copy->GetCenter());
    TypeTree ownTree;
    BuildObjectTypeTree(*copy, ownTree);
    // The tree of the current version must name the field m_Size, with the flags its transfer
    // passes.
    EXPECT_NE(std::string::npos, DescribeTypeTree(ownTree).find(" m_Size Vector3f 0x200800\n"));
    DestroySingleObject(box);
    DestroySingleObject(copy);
}

TEST_F(BoxColliderTest, ShapesFollowEnablingActivationTheTransformAndTheCentre)
{
    BoxCollider* box = NewBox("box", Vector3f(1, 2, 3));
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_EQ(1U, StaticActorCount());
    EXPECT_FLOAT_EQ(3.0F, ActorPosition(*box).z);

    // Disabled: no actor; moved meanwhile; enabled again: a new actor where the transform is now.
    box->SetEnabled(false);
    EXPECT_EQ(nullptr, box->GetShape());
    EXPECT_EQ(0U, StaticActorCount());
    // No shape exists at this point, so the new position can only show up once enabling makes one.
    TransformOf(*box).SetLocalPosition(Vector3f(0, 0, 9));
    box->SetEnabled(true);
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_FLOAT_EQ(9.0F, ActorPosition(*box).z);

    // Moves and the centre move the actor; scale rebuilds the half extents.
    TransformOf(*box).SetLocalPosition(Vector3f(0, 0, 4));
    EXPECT_FLOAT_EQ(4.0F, ActorPosition(*box).z);
    box->SetCenter(Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(1.0F, ActorPosition(*box).y);
    // The size 1 at scale 4 gives a half extent of 4 / 2 = 2, and the centre's y of 1 is carried
    // to 4.
    TransformOf(*box).SetLocalScale(Vector3f(4, 4, 4));
    EXPECT_FLOAT_EQ(2.0F, HalfExtents(*box).x);
    EXPECT_FLOAT_EQ(4.0F, ActorPosition(*box).y) << "the centre is scaled with the transform";

    // Leaving the active hierarchy takes the shape; coming back makes it again.
    box->GetGameObject().Deactivate(kDeactivateNormal);
    EXPECT_EQ(nullptr, box->GetShape());
    box->GetGameObject().Activate();
    EXPECT_NE(nullptr, box->GetShape());

    // Clearing the list after the hierarchy is destroyed leaves no pointer to a dead object in the
    // fixture.
    DestroyTestHierarchy(m_GameObjects.back());
    m_GameObjects.clear();
    EXPECT_EQ(0U, StaticActorCount());
}

TEST_F(BoxColliderTest, BoundsAreTheWorldBoxOrThePositionWhenInactive)
{
    BoxCollider* box = NewBox("box", Vector3f(1, 2, 3), Vector3f(2, 4, 6));
    AABB bounds = box->GetBounds();
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.m_Center);
    // The extent is half the size (2, 4, 6), with no rotation or scale to change it.
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.m_Extent);
    // A quarter turn about Y swaps the X and Z extents.
    TransformOf(*box).SetLocalRotation(Quaternionf(0, 0.70710677F, 0, 0.70710677F));
    bounds = box->GetBounds();
    // Half extents 1 in x and 3 in z trade places; the tolerance allows for rounding in the
    // rotation.
    EXPECT_NEAR(3.0F, bounds.m_Extent.x, 1e-5F);
    EXPECT_NEAR(1.0F, bounds.m_Extent.z, 1e-5F);

    // The last argument leaves the object inactive, so there is no shape to take bounds from, and
    // they shrink to a point at the transform's position.
    BoxCollider* inactive = NewBox("inactive", Vector3f(5, 6, 7), Vector3f(2, 2, 2), 0, false);
    EXPECT_EQ(nullptr, inactive->GetShape());
    bounds = inactive->GetBounds();
    EXPECT_EQ(Vector3f(5, 6, 7), bounds.m_Center);
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.m_Extent);
}

TEST_F(BoxColliderTest, FilterDataCarryLayerColliderAndTheReceiversReportBits)
{
    BoxCollider* box = NewBox("box", Vector3f(0, 0, 0), Vector3f(1, 1, 1), 9);
    physx::PxShape* shape = box->GetShape();
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(9U, shape->getSimulationFilterData().word0);
    EXPECT_EQ(ColliderFilterWord(box), shape->getSimulationFilterData().word1);
    // The word must turn back into the same collider pointer, since that is how a query hit finds
    // its collider.
    EXPECT_EQ(box, ColliderFromFilterWord(shape->getQueryFilterData().word1));
    EXPECT_EQ(UInt32(kFilterStaticActor), shape->getSimulationFilterData().word2);
    EXPECT_EQ(0U, shape->getQueryFilterData().word2);
    EXPECT_EQ(box, shape->userData);
    EXPECT_EQ(0.0F, shape->getRestOffset());
    EXPECT_EQ(0.01F, shape->getContactOffset());

    // A script with only OnCollisionExit (receiver bit 0x2), then one with OnCollisionStay (0x1).
    struct Case
    {
        UInt32 messages;
        UInt32 word0;
    };
    // The low byte stays at layer 9 throughout. The mask 0x200 adds nothing above it, while 0x3
    // and 0x2 add 0x21C00 and 0x21400.
    const Case cases[] = {{0x200, 9}, {0x1 | 0x2, 0x21C00 | 9}, {0x2, 0x21400 | 9}};
    auto* receiver = RecordingComponent<ClassID(Behaviour)>::Create("receiver");
    box->GetGameObject().AddComponentInternal(*receiver);
    for (const Case& c : cases)
    {
        receiver->SetSupportedMessages(c.messages);
        // The filter word is checked after the game object has gathered its components' messages
        // again.
        box->GetGameObject().UpdateSupportedMessages();
        EXPECT_EQ(c.word0, shape->getSimulationFilterData().word0);
    }

    // The last case left 0x21400 above the layer, so a layer change that rewrote the whole word
    // would fail the last check.
    box->GetGameObject().SetLayer(4);
    EXPECT_EQ(UInt32(4), shape->getQueryFilterData().word0 & 0xFF);
    EXPECT_EQ(UInt32(4), shape->getSimulationFilterData().word0 & 0xFF);
    EXPECT_EQ(0x21400U, shape->getSimulationFilterData().word0 & ~0xFFU) << "report bits kept";
}

TEST_F(BoxColliderTest, ATriggerAnswersQueriesAndDoesNotSimulate)
{
    BoxCollider* box = NewBox("box", Vector3f(0, 0, 0));
    // Kept so that turning the trigger off can be compared with the flags the shape started with.
    const UInt32 solid = box->GetShape()->getFlags();
    EXPECT_EQ(physx::kPxShapeSimulation | physx::kPxShapeSceneQuery | physx::kPxShapeVisualization, solid);
    box->SetIsTrigger(true);
    EXPECT_EQ(physx::kPxShapeSceneQuery | physx::kPxShapeTrigger | physx::kPxShapeVisualization,
              box->GetShape()->getFlags());
    box->SetIsTrigger(false);
    EXPECT_EQ(solid, box->GetShape()->getFlags());
}

TEST_F(BoxColliderTest, ANonFinitePoseIsRefusedWithTheCollidersPath)
{
    BoxCollider* box = NewBox("tile", Vector3f(0, 0, 2));
    LogCapture log;
    log.ExpectError("Infinity or NaN floating point numbers appear when calculating the transform matrix for a "
                    "Collider. Scene hierarchy path \"tile\"");
    TransformOf(*box).SetLocalPosition(Vector3f(NAN, 0, 0));
    // The z of 2 is from before the move; the refused position had a z of 0.
    EXPECT_FLOAT_EQ(2.0F, ActorPosition(*box).z) << "the previous pose stays";
}
} // namespace

/*
 * Checks the settings from three sides: the defaults, data stored by version 1, and the effect of
 * gravity on the running world. The version 1 tests fill a stand-alone layout struct, turn it into
 * bytes with a matching type tree and read those into the live settings by ReadVersion1. Clamping
 * is a separate step, so the test that expects clamped values calls CheckConsistency after
 * reading.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <cmath>

namespace Physics2DSettingsTestsDetail
{
const ::testing::Environment* const s_SettingsEnvironment = ObjectModelTestEnvironment::AddOnce();

// Settings as a file of version 1 holds them: the query switches under their older names, and the
// callback switch under the name it had before it was renamed.
struct Physics2DSettingsVersion1
{
    Vector2f gravity{0, -9.81F};
    PhysicsMaterial2DReference material;
    int velocityIterations = 8;
    int positionIterations = 3;
    // In the order of the names array in Transfer; the tests change single values by index.
    float tunables[11] = {1, 0.2F, 8, 100, 360, 0.01F, 0.2F, 0.75F, 0.5F, 0.01F, 2};
    bool raycastsHitTriggers = true;
    bool raycastsStartInColliders = true;
    bool deleteStopsCallbacks = false;
    // 32 rows with all bits set, so each layer collides with each other one until a test clears
    // bits.
    dynamic_array<UInt32> matrix{32, 0xFFFFFFFF, kMemTempAlloc};

    // Gives the name of the real class, so the data passes for a stored Physics2DSettings.
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const names[11] = {
            "m_VelocityThreshold",    "m_MaxLinearCorrection",        "m_MaxAngularCorrection",
            "m_MaxTranslationSpeed",  "m_MaxRotationSpeed",           "m_MinPenetrationForPenalty",
            "m_BaumgarteScale",       "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep",
            "m_LinearSleepTolerance", "m_AngularSleepTolerance"};
        // Version 1 makes the real Transfer take its branch for the older query switch names.
        transfer.SetVersion(1);
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(material, "m_DefaultMaterial");
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(positionIterations, "m_PositionIterations");
        for (int i = 0; i < 11; ++i)
            transfer.Transfer(tunables[i], names[i]);
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(raycastsStartInColliders, "m_RaycastsStartInColliders");
        transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        // Padding after the three one-byte switches, at the same place as in the real Transfer,
        // before the matrix.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

class Physics2DSettingsTest : public Physics2DTest
{
protected:
    // The type tree and the bytes come from the same layout and must agree, because the tree tells
    // the converting read where each named field lies. Fields are then matched by name, which
    // brings the older names into play.
    void ReadVersion1(Physics2DSettingsVersion1& layout)
    {
        TypeTree tree;
        BuildValueTree(layout, tree);
        const std::vector<UInt8> bytes =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { layout.Transfer(transfer); });
        ReadObjectConverted(Settings(), tree, bytes);
    }
};
} // namespace Physics2DSettingsTestsDetail
using Physics2DSettingsTestsDetail::Physics2DSettingsTest;
using Physics2DSettingsTestsDetail::Physics2DSettingsVersion1;

TEST_F(Physics2DSettingsTest, FreshSettingsLetEveryLayerCollideAndWriteTheTunablesInRadians)
{
    for (int a = 0; a < 32; ++a)
    {
        for (int b = 0; b < 32; ++b)
            ASSERT_FALSE(Settings().GetIgnoreLayerCollision(a, b)) << a << ", " << b;
    }
    // The fixture's settings have already written the tunables, so no load is needed before
    // reading them.
    const Physics2DTunables& tunables = GetPhysics2DTunables();
    EXPECT_FLOAT_EQ(0.01F, tunables.linearSlop);
    EXPECT_FLOAT_EQ(8.0F * 0.017453292F, tunables.maxAngularCorrection);
    EXPECT_FLOAT_EQ(100.0F * 100.0F, tunables.maxTranslationSquared);
    // 360 degrees is one full turn, or 2 pi radians.
    EXPECT_FLOAT_EQ(2.0F * 3.14159265F, tunables.maxRotation);
    EXPECT_FLOAT_EQ(2.0F * 0.017453292F, tunables.angularSleepTolerance);
    EXPECT_EQ(8, Settings().GetVelocityIterations());
    EXPECT_EQ(3, Settings().GetPositionIterations());
}

TEST_F(Physics2DSettingsTest, Version1DataIsReadUnderItsOlderNamesAndOutOfRangeValuesAreClamped)
{
    Physics2DSettingsVersion1 stored;
    // The three switches are set to the opposite of their defaults. A name that failed to match
    // would leave the default and be noticed.
    stored.raycastsHitTriggers = false;
    stored.raycastsStartInColliders = false;
    stored.deleteStopsCallbacks = true;
    stored.velocityIterations = 0;
    stored.positionIterations = -4;
    // Each value lies outside its range on a known side: 5 is above the limit of 1, 0 is below
    // 0.0001 and 2e7 is above 1000000.
    stored.tunables[5] = 5.0F; // m_MinPenetrationForPenalty
    stored.tunables[8] = 0.0F; // m_TimeToSleep
    stored.tunables[0] = 2e7F; // m_VelocityThreshold
    // Clears the pair in both rows, because a query reads just the row of its first argument.
    stored.matrix[3] &= ~(1U << 5);
    stored.matrix[5] &= ~(1U << 3);
    ReadVersion1(stored);
    // Raises the iteration counts 0 and -4 to 1 and clamps the three tolerances set above.
    Settings().CheckConsistency();
    EXPECT_FALSE(Settings().GetQueriesHitTriggers());
    EXPECT_FALSE(Settings().GetQueriesStartInColliders());
    EXPECT_TRUE(Settings().GetChangeStopsCallbacks());
    EXPECT_EQ(1, Settings().GetVelocityIterations());
    EXPECT_EQ(1, Settings().GetPositionIterations());
    EXPECT_EQ(1.0F, Settings().GetMinPenetrationForPenalty());
    EXPECT_EQ(0.0001F, Settings().GetTimeToSleep());
    EXPECT_EQ(1000000.0F, Settings().GetVelocityThreshold());
    EXPECT_TRUE(Settings().GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(Settings().GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(3, 4));
}

TEST_F(Physics2DSettingsTest, AShortStoredMatrixCollidesOnTheMissingRowsAndBadLayersAreReported)
{
    Physics2DSettingsVersion1 stored;
    // Shrinks the matrix to rows 0 and 1, so no uninitialised row appears. Row 1 is then cleared
    // and ignores each layer.
    stored.matrix.resize_uninitialized(2);
    stored.matrix[1] = 0;
    ReadVersion1(stored);
    // Row 1 is stored and has no bits, so the pair is ignored. Row 20 is absent and counts as all
    // ones.
    EXPECT_TRUE(Settings().GetIgnoreLayerCollision(1, 7));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(20, 7));
    LogCapture log;
    // One expected error for each of the two calls below: layer 32 is just past the end, and -1 is
    // bad as the second argument.
    log.ExpectError("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    log.ExpectError("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(0, -1));
}

TEST_F(Physics2DSettingsTest, LoadingGravityWakesDynamicBodiesThatFeelItUnlessItIsZero)
{
    Rigidbody2D& feels = NewBody("feels", Vector3f(0, 0, 0));
    Rigidbody2D& floats = NewBody("floats", Vector3f(5, 0, 0));
    // A gravity scale of 0 means gravity never moves this body, so no case may wake it.
    floats.GetBody()->SetGravityScale(0.0F);
    struct Case
    {
        Vector2f gravity;
        bool feelsAwake;
    };
    // The last case has gravity along x alone, which must wake bodies just as well as gravity
    // along y.
    const Case cases[] = {{Vector2f(0, 0), false}, {Vector2f(0, -3), true}, {Vector2f(2, 0), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gravity.y);
        // Both are put to sleep again on each pass, or a body woken by the case before would hide
        // a missing wake-up.
        feels.GetBody()->SetAwake(false);
        floats.GetBody()->SetAwake(false);
        Settings().SetGravity(c.gravity);
        // The world must take the gravity even when it is zero and nobody is woken.
        EXPECT_EQ(c.gravity.x, World().GetGravity().x);
        EXPECT_EQ(c.gravity.y, World().GetGravity().y);
        EXPECT_EQ(c.feelsAwake, feels.GetBody()->IsAwake());
        EXPECT_FALSE(floats.GetBody()->IsAwake());
    }
}

/*
 * Checks the physics settings, the kit's start-up and the fixed step against a live kit. Most
 * cases run on a fixture that supplies an installed manager. Stored settings reach it either
 * through a converting read, which matches fields by name from a type tree, or through a plain
 * binary read, which goes by position alone. A stand-alone layout struct supplies the bytes for
 * both. The kit, its scene and the message registry are shared by the process, so cases that stop
 * physics, swap the manager or switch messages off put a working state back, and counters are
 * compared with a value taken beforehand.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/PhysXCallbacks.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <cfloat>
#include <cmath>

namespace
{
// A namespace-scope constant is initialised before main runs the tests, which is when a global
// test environment has to be registered.
const ::testing::Environment* const s_PhysicsManagerEnvironment = ObjectModelTestEnvironment::AddOnce();

// The stored settings of version 1: the query switch and the bounce threshold under their older
// names.
struct PhysicsManagerVersion1
{
    Vector3f gravity{0, -9.81F, 0};
    PhysicMaterialReference material;
    float bounceTreshold = 2.0F;
    float sleepThreshold = 0.005F;
    float contactOffset = 0.01F;
    int solverIterations = 6;
    bool raycastsHitTriggers = true;
    bool adaptiveForce = false;
    // 32 rows with every bit set, so each layer collides with each other one. A converting read
    // hands the manager this whole matrix, which replaces any layer pairs a test had switched off
    // before.
    dynamic_array<UInt32> matrix{32, 0xFFFFFFFF, kMemTempAlloc};

    // The manager's own type name, so that the tree built from this struct describes a stored
    // PhysicsManager and not a test type.
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 1 is what makes IsVersionAtMost(1) true in the manager's Transfer, which then
        // looks for the query switch under "m_RaycastsHitTriggers". The field order below has to
        // stay that of the manager, because the same bytes are also read without a tree.
        transfer.SetVersion(1);
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(material, "m_DefaultMaterial");
        // The manager holds this value as m_BounceThreshold; the settings test stores 3.5 under
        // this spelling and expects it to arrive there.
        transfer.Transfer(bounceTreshold, "m_BounceTreshold");
        transfer.Transfer(sleepThreshold, "m_SleepThreshold");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(solverIterations, "m_SolverIterationCount");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(adaptiveForce, "m_EnableAdaptiveForce");
        // Matches the manager's Align after its two bools. Without it the matrix would start at a
        // different offset from the one the binary read expects.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// Adds two ways of moving settings in and out of the fixture's manager: a read from a foreign
// layout and a write by the manager itself.
class PhysicsManagerTest : public PhysicsTest
{
protected:
    // Reads the settings through the converting reader, as a file of another layout is read.
    template<typename Layout>
    void ReadLayout(Layout& layout)
    {
        // The tree and the bytes must come from the same layout object: the reader finds each
        // field's name and place in the tree, and would misread bytes written in any other shape.
        TypeTree tree;
        BuildValueTree(layout, tree);
        const std::vector<UInt8> bytes =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { layout.Transfer(transfer); });
        ReadObjectConverted(*m_Manager, tree, bytes);
    }

    // Settings written by the manager's own writer, changed and read back.
    std::vector<UInt8> CurrentBytes() { return WriteObjectBytes(*m_Manager); }
};

TEST_F(PhysicsManagerTest, StartUpMakesTheKitTheSceneAndMaterialAFirstAndFillsTheStages)
{
    // A fresh start is needed because the materials are changed in place: the fixture's manager
    // has already given material A its own values, and the checks below want those that scene
    // creation set.
    PhysicsRestart restart;
    ASSERT_NE(nullptr, physx::PxGetFoundation());
    ASSERT_NE(nullptr, GetPxPhysics());
    ASSERT_NE(nullptr, GetPxCooking());
    ASSERT_NE(nullptr, GetPxControllerManager());
    EXPECT_TRUE(physx::PxAreExtensionsOpen());
    EXPECT_EQ(0.55F, GetPxCooking()->getParams().meshSizePerformanceTradeOff);
    EXPECT_EQ(3U, GetPxCooking()->getParams().targetPlatform);
    EXPECT_EQ(0xFFFFFF7DU, physx::PxGetFoundation()->getErrorLevel());

    physx::PxScene* scene = GetPxScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(-9.81F, scene->getGravity().y);
    // Compared for equality, so a scene with any further flag fails as well.
    EXPECT_EQ(physx::PxU32(physx::kPxSceneEnableContinuousCollision), scene->getFlags());
    EXPECT_EQ(&SimulationFilterShader, scene->getFilterShader());

    physx::PxMaterial* first = nullptr;
    // A buffer of one receives the first material in the kit's list. The returned count is capped
    // by the buffer, so it does not say how many materials exist.
    ASSERT_EQ(1U, GetPxPhysics()->getMaterials(&first, 1));
    EXPECT_EQ(GetPhysicsMaterialA(), first);
    // Before a manager applies the default material: the values scene creation gave it.
    EXPECT_EQ(1.0F, first->getStaticFriction());
    EXPECT_EQ(1.0F, first->getDynamicFriction());
    EXPECT_EQ(0.01F, first->getRestitution());
    EXPECT_EQ(1.0F, GetPhysicsMaterialB()->getRestitution());
    EXPECT_TRUE(GetPhysicsMaterialB()->getFlags() & physx::kPxMaterialDisableFriction);

    EXPECT_NE(nullptr, GetIRaycast());
    const PlayerLoopCallbacks& stages = GetPlayerLoopCallbacks();
    EXPECT_NE(nullptr, stages.physicsFixedSimulate);
    EXPECT_NE(nullptr, stages.physicsAfterFixedSteps);
    EXPECT_NE(nullptr, stages.physicsWhileTimePaused);
    EXPECT_NE(nullptr, stages.physicsBeforeRendering);
    EXPECT_NE(nullptr, stages.physicsFirstFixedStep);

    // A manager gives the kit's default material the values of "no default material".
    InstallManager();
    // The same material object is read through the old pointer. With the default material's
    // instance ID at 0 nothing resolves, so ApplyDefaultMaterial falls back to frictions of 0.6
    // and restitution 0.
    EXPECT_EQ(0.6F, first->getStaticFriction());
    EXPECT_EQ(0.6F, first->getDynamicFriction());
    EXPECT_EQ(0.0F, first->getRestitution());
}

namespace PhysicsManagerTestsDetail
{
// The mode of every log entry while it lives (the log handlers see only the entry's type).
struct LoggedModes
{
    // The callback is a plain function without a context argument, so the modes go to a static
    // list. It is cleared here to drop the entries of an earlier instance, and two instances alive
    // together would share it.
    LoggedModes()
    {
        s_Modes.clear();
        SetLogPreprocessCallback(&Record);
    }
    // Sets the callback to null and does not restore an earlier one.
    ~LoggedModes() { SetLogPreprocessCallback(nullptr); }
    static void Record(const char*, std::string&, std::string&, int, std::string&, int&, UInt32 mode, int)
    {
        s_Modes.push_back(mode);
    }
    static std::vector<UInt32> s_Modes;
};
std::vector<UInt32> LoggedModes::s_Modes;
} // namespace PhysicsManagerTestsDetail

TEST_F(PhysicsManagerTest, WithoutAFoundationEveryLaterOperationDoesNothing)
{
    // The manager goes before the kit is stopped under it; a new one is installed below, once the
    // start has failed.
    RemoveManager();
    {
        LogCapture log;
        log.ExpectError("Couldn't load physics");
        PhysicsManagerTestsDetail::LoggedModes logged;
        // Lives until the end of the block, so the manager and objects made on the failed kit have
        // to be gone by then. The assertion after the block needs a running physics object again.
        PhysicsRestart restart(physx::PxCreationFailure::kFoundation);
        // The start-up's own error mode: an error the player reports as a start-up failure.
        EXPECT_EQ(std::vector<UInt32>{0x8011u}, logged.s_Modes);
        // Exactly one entry: the failed foundation must not set off further errors from the later
        // start-up steps.
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_NE(std::string::npos, log.ConsoleText().find("Couldn't load physics"));
        EXPECT_EQ(nullptr, GetPxPhysics());
        EXPECT_EQ(nullptr, GetPxScene());

        // Settings still load, but not those that reach the kit.
        PhysicsManager& manager = InstallManager();
        // Transfer reads the offset and the iterations into locals and copies them only while a
        // physics object exists. The 0.5 and 20 are therefore consumed from the data and dropped,
        // leaving 0.01 and 6, while gravity is read straight into its member.
        PhysicsManagerVersion1 stored;
        stored.gravity = Vector3f(0, -1, 0);
        stored.contactOffset = 0.5F;
        stored.solverIterations = 20;
        ReadLayout(stored);
        EXPECT_EQ(Vector3f(0, -1, 0), manager.GetGravity());
        EXPECT_EQ(0.01F, manager.GetDefaultContactOffset());
        EXPECT_EQ(6, manager.GetSolverIterationCount());

        // Creating, resizing and toggling a collider each have to cope with a null shape here.
        BoxCollider* box = NewBox("box", Vector3f(0, 0, 5));
        EXPECT_EQ(nullptr, box->GetShape());
        box->SetSize(Vector3f(2, 2, 2));
        box->SetEnabled(false);
        box->SetEnabled(true);
        RaycastHit hit{};
        // Mask -1 has every layer bit set and the box lies on the ray, so a miss can only come
        // from the absent physics object, not from filtering.
        EXPECT_FALSE(manager.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 100.0F, hit, -1, 0));
        EXPECT_TRUE(manager.RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 100.0F, -1, 0).empty());
        // The player loop has no physics stage; the step itself finds nothing to do.
        EXPECT_EQ(nullptr, GetPlayerLoopCallbacks().physicsFixedSimulate);
        manager.FixedSimulate();
        EXPECT_EQ(0.0, manager.GetAccumulatedSimulationTime());
        DestroyTestHierarchy(m_GameObjects.back());
        // The list still holds the object just destroyed, so it is emptied to keep later code from
        // reaching it.
        m_GameObjects.clear();
        RemoveManager();
    }
    ASSERT_NE(nullptr, GetPxPhysics()) << "restarted whole";
}

TEST_F(PhysicsManagerTest, StoredSettingsOfEitherVersionAreReadWithTheirRules)
{
    {
        PhysicsManagerVersion1 stored;
        stored.raycastsHitTriggers = false;
        stored.bounceTreshold = 3.5F;
        // Iterations are clamped to 1 through 100, so the stored 0 arrives as 1.
        stored.solverIterations = 0;
        ReadLayout(stored);
        EXPECT_FALSE(m_Manager->GetQueriesHitTriggers());
        EXPECT_EQ(3.5F, m_Manager->GetBounceThreshold());
        EXPECT_EQ(1, m_Manager->GetSolverIterationCount());
    }
    // The current version through the binary reader: the manager's own bytes with fields changed.
    struct Case
    {
        int solverIterations;
        float contactOffset;
        int expectedIterations;
        float expectedOffset;
        bool error;
    };
    // Iterations are clamped but a bad offset is refused: 250 becomes 100 and -3 becomes 1, while
    // offsets 0 and -1 log an error and leave the default 0.01. The last row sits on the upper
    // limit and passes unchanged.
    const Case cases[] = {
        {250, 0.02F, 100, 0.02F, false},
        {6, 0.0F, 6, 0.01F, true},
        {-3, -1.0F, 1, 0.01F, true},
        {100, 0.01F, 100, 0.01F, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.solverIterations);
        // A new manager for each row, so that the 0.01 expected after a refused offset is the
        // default and not the 0.02 left by the first row.
        InstallManager();
        PhysicsManagerVersion1 layout;
        layout.solverIterations = c.solverIterations;
        layout.contactOffset = c.contactOffset;
        // Version 2 differs from version 1 only in the two names, which a binary read does not see.
        const std::vector<UInt8> bytes =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { layout.Transfer(transfer); });
        LogCapture log;
        if (c.error)
            log.ExpectError("The default contact offset must be greater than zero");
        ReadObjectBytes(*m_Manager, bytes);
        EXPECT_EQ(c.expectedIterations, m_Manager->GetSolverIterationCount());
        EXPECT_EQ(c.expectedOffset, m_Manager->GetDefaultContactOffset());
    }

    // Written and read back by the manager itself.
    m_Manager->SetQueriesHitTriggers(false);
    m_Manager->IgnoreLayerCollision(3, 5, true);
    const std::vector<UInt8> bytes = CurrentBytes();
    // The replacement starts from defaults, so what is checked next can only have come from the
    // bytes.
    InstallManager();
    ReadObjectBytes(*m_Manager, bytes);
    EXPECT_FALSE(m_Manager->GetQueriesHitTriggers());
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(3, 5));
    // The neighbouring bit shows that just the one pair was stored as ignored, not the whole row.
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(3, 4));

    TypeTree tree;
    BuildObjectTypeTree(*m_Manager, tree);
    const std::string text = DescribeTypeTree(tree);
    // Position 0 means the text starts with the root line, which carries version 2.
    EXPECT_EQ(0U, text.find("Base PhysicsManager v2 "));
    EXPECT_NE(std::string::npos, text.find(" m_EnableAdaptiveForce bool 0x4000\n m_LayerCollisionMatrix vector\n"));
    EXPECT_NE(std::string::npos, text.find(" m_DefaultMaterial PPtr<PhysicMaterial> 0x800\n"));
    EXPECT_NE(std::string::npos, text.find(" m_QueriesHitTriggers bool\n"));
}

TEST_F(PhysicsManagerTest, AStoredMatrixWithFewerRowsCollidesOnTheMissingRows)
{
    PhysicsManagerVersion1 stored;
    stored.matrix.resize_uninitialized(3);
    stored.matrix[0] = 0xFFFFFFFF;
    stored.matrix[1] = 0xFFFFFFFF;
    // Row 2 becomes 0x7FFFFFFF: bit 31 alone is cleared. Looking up (2, 31) finds it, whereas (31,
    // 2) asks for row 31, which is past the three stored rows. The lookup goes by the first
    // layer's row and does not consult the mirrored entry.
    stored.matrix[2] = ~(1U << 31);
    ReadLayout(stored);
    ASSERT_EQ(3U, m_Manager->GetLayerCollisionMatrix().size());
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(2, 31));
    // Row 31 was not stored: it collides with every layer, read only as far as the data goes.
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(31, 2));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(20, 20));

    LogCapture log;
    log.ExpectError("layer numbers must be between 0 and 31");
    log.ExpectError("layer numbers must be between 0 and 31");
    // One call has the first layer out of range and the other the second, hence two expected
    // errors. Both answers are "not ignored".
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(0, -1));
}

TEST_F(PhysicsManagerTest, TheFilterShaderSuppressesIgnoredPairsAndAsksForTheReceiversReports)
{
    // Where only row 3 loses layer 5, the pair is filtered only when the layer-3 shape comes first.
    struct Case
    {
        const char* name;
        UInt32 attributes0;
        physx::PxFilterData data0;
        UInt32 attributes1;
        physx::PxFilterData data1;
        bool clearRow3Bit5;
        physx::PxU16 result;
        physx::PxU16 pairFlags;
    };
    // A marker that none of the expected flags equal. Rows with result 2 expect it back, which
    // proves that the shader leaves the pair flags unwritten when it filters a pair.
    const physx::PxU16 untouched = 0xABCD;
    // In the receiver rows, word 0 carries the layer in its low bits and the requested reports
    // from bit 8 up: 0x21400 shifted right by 8 is 0x214, and 0x21C00 gives 0x21C. These are
    // combined with the base flags of the pair, so the stay row expects 0x21C | 0x401 = 0x61D.
    const Case cases[] = {
        {"solid pair", 0, {0, 0, 1, 0}, 0, {0, 0, 2, 0}, false, 0, 0x401},
        {"layers 3, 5, row 3 cleared", 0, {3, 0, 1, 0}, 0, {5, 0, 2, 0}, true, 2, untouched},
        {"layers 5, 3, row 3 cleared", 0, {5, 0, 1, 0}, 0, {3, 0, 2, 0}, true, 0, 0x401},
        {"collisions disabled", 0, {0, 0, 0x12, 0}, 0, {0, 0, 1, 0}, false, 2, untouched},
        {"trigger with an enter receiver", 0x20, {0x21400, 0, 1, 0}, 0, {0, 0, 2, 0}, false, 0, 0x214 | 0x14},
        {"stay receivers", 0, {0x21C00, 0, 1, 0}, 0, {0, 0, 2, 0}, false, 0, 0x21C | 0x401},
        {"continuous against static", 0, {0, 0, 2 | 4, 0}, 0, {0, 0, 1, 0}, false, 0, 0x401 | 0x801},
        {"continuous dynamic against dynamic", 0, {0, 0, 2 | 8, 0}, 0, {0, 0, 2, 0}, false, 0, 0x401 | 0x801},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes the cleared bit of an earlier row, so each row starts with layers 3 and 5
        // colliding.
        m_Manager->IgnoreLayerCollision(3, 5, false);
        if (c.clearRow3Bit5)
        {
            // Row 3 alone, as data may store it.
            PhysicsManagerVersion1 stored;
            // Row 3 becomes 0xFFFFFFDF while row 5 keeps bit 3. The shader consults the first
            // shape's row, so the order 3, 5 is filtered and the order 5, 3 is not.
            stored.matrix[3] &= ~(1U << 5);
            ReadLayout(stored);
        }
        physx::PxU16 pairFlags = untouched;
        EXPECT_EQ(c.result,
                  SimulationFilterShader(c.attributes0, c.data0, c.attributes1, c.data1, pairFlags, nullptr, 0));
        EXPECT_EQ(c.pairFlags, pairFlags);
    }
}

TEST(PhysicsErrorStream, KitReportsBecomeErrorsWithTheKitsFileAndLineExceptWarnings)
{
    struct Case
    {
        physx::PxErrorCode code;
        std::vector<LogType> entries;
    };
    // Both warning codes leave no entry at all, and debug information leaves two, a plain log
    // followed by an error. The order matters, since the whole list of types is compared.
    const Case cases[] = {
        {physx::kPxPerfWarning, {}},
        {physx::kPxDebugWarning, {}},
        {physx::kPxInvalidParameter, {LogType_Error}},
        {physx::kPxDebugInfo, {LogType_Log, LogType_Error}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.code));
        LogCapture log;
        if (!c.entries.empty())
            log.ExpectError("kit says");
        GetPhysicsErrorStream().reportError(c.code, "kit says", "KitSource.cpp", 77);
        std::vector<LogType> types;
        for (const LogCapture::Entry& entry : log.Entries())
            types.push_back(entry.type);
        EXPECT_EQ(c.entries, types);
        if (!c.entries.empty())
        {
            EXPECT_NE(std::string::npos, log.ConsoleText().find("KitSource.cpp Line: 77"));
        }
    }
}

TEST_F(PhysicsManagerTest, FixedStepsSimulateTheSceneAndAddUpTheirTime)
{
    physx::PxScene* scene = GetPxScene();
    // The count runs for the life of the scene, which earlier tests may have stepped, so only the
    // difference is meaningful.
    const physx::PxU32 before = scene->getStepCount();
    // Three fixed steps of one frame: three simulate and fetch pairs.
    for (int i = 0; i < 3; ++i)
        GetPlayerLoopCallbacks().physicsFixedSimulate();
    EXPECT_EQ(before + 3, scene->getStepCount());
    EXPECT_FALSE(scene->isSimulating());
    EXPECT_TRUE(GetSceneCompletionTask().IsDone());

    // A new manager starts its accumulated time at zero; the three steps above would otherwise add
    // 0.06 to the expected total.
    InstallManager();
    for (int i = 0; i < 50; ++i)
        m_Manager->FixedSimulate();
    // The step is the float 0.02, summed in double: 1.0 to within the float step's own rounding.
    EXPECT_NEAR(1.0, m_Manager->GetAccumulatedSimulationTime(), 1e-6);
    // No rigid bodies: the interpolation stage leaves the message bits alone.
    GetPlayerLoopCallbacks().physicsAfterFixedSteps();
    EXPECT_TRUE(GetMessageRegistry()->HandlesMessage(ClassID(BoxCollider), kOnTransformChanged.messageID));
}

// With the job system the step's task and the completion task run as jobs, on workers or on this
// thread while it waits (or at once on this thread for a scene at rest, as this one is); every
// step still ends before FixedSimulate returns.
TEST_F(PhysicsManagerTest, StepsWithTheJobSystemEndBeforeTheFixedStepReturns)
{
    CreateJobSystem();
    physx::PxScene* scene = GetPxScene();
    const physx::PxU32 before = scene->getStepCount();
    for (int i = 0; i < 200; ++i)
    {
        m_Manager->FixedSimulate();
        // Checked after every step and not once at the end, because a step that returned too early
        // could be hidden by the next one finishing it.
        ASSERT_TRUE(GetSceneCompletionTask().IsDone());
        ASSERT_FALSE(scene->isSimulating());
    }
    EXPECT_EQ(before + 200, scene->getStepCount());
    DestroyJobSystem();
}

TEST_F(PhysicsManagerTest, TheTransformMessageSwitchSilencesEveryColliderClass)
{
    MessageRegistry& registry = *GetMessageRegistry();
    const int message = kOnTransformChanged.messageID;
    // Without this the negative checks below would also pass for a class that never handled the
    // message.
    ASSERT_TRUE(registry.HandlesMessage(ClassID(BoxCollider), message));
    m_Manager->SetTransformMessagesEnabled(false);
    EXPECT_FALSE(registry.HandlesMessage(ClassID(BoxCollider), message));
    EXPECT_FALSE(registry.HandlesMessage(ClassID(Collider), message));
    EXPECT_TRUE(registry.HandlesMessage(ClassID(RectTransform), message)) << "other classes keep theirs";
    EXPECT_FALSE(m_Manager->GetTransformMessagesEnabled());
    m_Manager->SetTransformMessagesEnabled(true);
    EXPECT_TRUE(registry.HandlesMessage(ClassID(BoxCollider), message));
    m_Manager->FixedSimulate();
    EXPECT_TRUE(registry.HandlesMessage(ClassID(BoxCollider), message)) << "on again after the write-back";
}

TEST_F(PhysicsManagerTest, PendingColliderErrorsAreReportedWithTheScenePathAtTheNextStep)
{
    BoxCollider* box = NewBox("tile", Vector3f(0, 0, 0));
    // The queue keeps the message and the object's instance ID; the scene path is put together
    // when the error is reported.
    m_Manager->AddPendingColliderError("Bad collider.", box);
    LogCapture log;
    log.ExpectError("Bad collider. Scene hierarchy path \"tile\"");
    m_Manager->FixedSimulate();
    // The second step must stay silent: one error is expected, so the first step has to empty the
    // queue.
    m_Manager->FixedSimulate();
}

TEST_F(PhysicsManagerTest, AnUnloadThatLeftTheSceneEmptyReplacesItAndOneCollidersKeepsIt)
{
    physx::PxScene* first = GetPxScene();
    BoxCollider* box = NewBox("kept", Vector3f(0, 0, 5));
    // Called directly while the box's static actor is in the scene, so the scene and the box's
    // shape have to survive.
    PhysicsManager::RecreateSceneIfEmpty();
    EXPECT_EQ(first, GetPxScene());
    EXPECT_NE(nullptr, box->GetShape());

    DestroyTestHierarchy(m_GameObjects.back());
    m_GameObjects.clear();
    // Replacement requires a scene without actors; a leftover one would make the unload below keep
    // the old scene.
    ASSERT_EQ(0U, StaticActorCount());
    m_Manager->IgnoreLayerCollision(0, 1, true);
    PhysicsManagerVersion1 stored;
    stored.gravity = Vector3f(0, -2, 0);
    ReadLayout(stored);
    // Goes through the global callback, which also proves that the class initialiser registered
    // the handler.
    GetGlobalCallbacks().didUnloadSceneObjects.Invoke();
    ASSERT_NE(nullptr, GetPxScene());
    EXPECT_EQ(-2.0F, GetPxScene()->getGravity().y) << "the manager's settings reach the new scene";
    // The new scene must take actors and answer queries too: the box at z = 5 lies within the
    // ray's 10 units.
    box = NewBox("new", Vector3f(0, 0, 5));
    RaycastHit hit{};
    EXPECT_TRUE(m_Manager->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 10.0F, hit, -1, 0));
}
} // namespace

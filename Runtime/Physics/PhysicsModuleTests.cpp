/*
 * Checks height fields through the published physics interface: made from samples, refused for bad
 * sizes, and refused when the kit cannot start. The fixture ensures a module is published for each
 * test and removes it afterwards only if none was there before.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "Platform/PhysX/PxPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/PhysXObject.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <vector>

namespace
{
const ::testing::Environment* const s_ModuleEnvironment = ObjectModelTestEnvironment::AddOnce();

class PhysicsModuleTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Read before CreatePhysicsModule, which publishes a module itself and would hide whether
        // one already existed.
        m_Before = GetIPhysics();
        CreatePhysicsModule();
    }
    void TearDown() override
    {
        // A module that was already published stays in place for whoever created it.
        if (m_Before == nullptr)
            DestroyPhysicsModule();
        PhysicsTest::TearDown();
    }
    IPhysics* m_Before = nullptr;
};

TEST_F(PhysicsModuleTest, HeightFieldsAreMadeFromTheirSamplesRefusedOutOfBoundsAndReleased)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    const std::vector<SInt16> samples{0, 1, 2, 3, 4, 5};
    HeightFieldDescription description;
    description.rows = 2;
    description.columns = 3;
    description.samples = samples.data();
    PhysXObject* made = physics->CreateHeightField(description);
    ASSERT_NE(nullptr, made);
    const physx::PxHeightField* field = static_cast<HeightFieldObject*>(made)->GetHeightField();
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(2U, field->getNbRows());
    EXPECT_EQ(3U, field->getNbColumns());
    // Row 1, column 2 of a three-column grid is sample 1 * 3 + 2 = 5, whose value is 5.
    // Column-major reading would pick another sample.
    EXPECT_FLOAT_EQ(5.0F, field->getHeight(1, 2)) << "row-major samples";
    physics->ReleasePhysXObject(made);
    physics->ReleasePhysXObject(nullptr);

    {
        // The kit refuses a grid of one row.
        LogCapture log;
        log.ExpectError("PxCreateHeightField: the description is not valid.");
        description.rows = 1;
        EXPECT_EQ(nullptr, physics->CreateHeightField(description));
    }
    // Rows x columns past 32 bits is refused before the kit sees a wrapped count.
    description.rows = 0x10000;
    // The true product is 4295032832 and its low 32 bits are 65536, far more than the six samples
    // still attached to the description.
    description.columns = 0x10001;
    EXPECT_EQ(nullptr, physics->CreateHeightField(description));
}

TEST_F(PhysicsModuleTest, WithoutThePhysicsKitNoHeightFieldIsMade)
{
    RemoveManager();
    {
        LogCapture log;
        log.ExpectError("Couldn't load physics");
        // Declared after the log, so the log is already listening when the restart fails and
        // outlives it. The restart ends with this block, and the check after it expects the kit to
        // be back.
        PhysicsRestart restart(physx::PxCreationFailure::kPhysics);
        const SInt16 samples[4] = {};
        HeightFieldDescription description;
        // A 2 by 2 grid with samples is not refused for its size, so the null result comes from
        // the missing kit.
        description.rows = 2;
        description.columns = 2;
        description.samples = samples;
        EXPECT_EQ(nullptr, GetIPhysics()->CreateHeightField(description));
    }
    ASSERT_NE(nullptr, GetPxPhysics());
}
} // namespace

/*
 * Brings up the object model once for the whole test program and checks the state that start-up
 * leaves behind. A global environment runs the start-up before the tests and looks for leaked
 * objects after them. It also captures the first two instance IDs, since a test could not know
 * whether others had produced objects earlier.
 */
#include "Runtime/Objects/ObjectModelStartup.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Testing/ScriptAssetStandIn.h"

#include <gtest/gtest.h>

namespace
{
SInt32 s_FirstRuntimeInstanceIDs[2];

// Starts the object model for the whole test program as the player does, and records the IDs of
// the process's first two runtime objects.
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: this creates the message registry, the init callbacks can then
        // register handlers, and the graphics step builds the tables from them.
        InitializeObjectModel();
        CallClassInitCallbacks();
        InitializeObjectModelGraphics();
        for (SInt32& instanceID : s_FirstRuntimeInstanceIDs)
        {
            Object* object = Object::Produce(ClassID(EditorExtension), 0, kMemBaseObject, kCreateObjectDefault);
            instanceID = object->GetInstanceID();
            DestroySingleObject(object);
        }
    }

    void TearDown() override
    {
        dynamic_array<Object*> leftovers(kMemTempAlloc);
        FindObjectsOfType(ClassID(Object), leftovers);
        EXPECT_TRUE(leftovers.empty()) << leftovers.size() << " objects were not destroyed by their tests";
        for (Object* object : leftovers)
            DestroySingleObject(object);
        CallClassCleanupCallbacks();
    }
};

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// environment.
const ::testing::Environment* const s_ObjectModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace

// This program does not link the scripting bridge, whose two managers are therefore missing.
TEST(ObjectModelStartup, RegistersEveryEngineClassBelowTheSlotCount)
{
    // Exact counts, so adding a class to the engine list means updating them.
    EXPECT_EQ(66u, GetClassRegistry().GetRegisteredClassCount());
    EXPECT_EQ(320, GetClassRegistry().GetLargestClassID());
    ASSERT_NE(nullptr, GetMessageRegistry());
    EXPECT_EQ(70, GetMessageRegistry()->GetMessageCount());
}

TEST(ObjectModelStartup, FirstRuntimeObjectsGetMinus12ThenMinus14)
{
    // The first object was destroyed before the second was produced, yet its ID is not handed out
    // again.
    EXPECT_EQ(-12, s_FirstRuntimeInstanceIDs[0]);
    EXPECT_EQ(-14, s_FirstRuntimeInstanceIDs[1]);
}

TEST(ObjectModelStartup, TheColourSpaceIsGammaOnceThePlayerSettingsExist)
{
    // While slot 0 is empty the colour space reader reports failure, so the value stays
    // uninitialised.
    ASSERT_EQ(nullptr, PeekManagerTable(0));
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    Object* settings = Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerInTable(0, settings);
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kGammaColorSpace, GetCachedActiveColorSpace());
    // The slot is emptied first so that the table never points at a destroyed object.
    SetManagerInTable(0, nullptr);
    DestroySingleObject(settings);
}

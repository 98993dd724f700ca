#pragma once
// The object model and the script runtime, started once for a whole test program as the player
// starts them (with the arguments "orvex-player -batchmode" and the folder "Data/Managed"), for the
// bridge's tests and the script faces' tests. At the end every object the tests made must have
// been destroyed. Each test file that needs it asks for it; the program adds it once:
//   const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <gtest/gtest.h>

class BridgeTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const arguments[] = {"orvex-player", "-batchmode"};
        InitializeObjectModel();
        CallClassInitCallbacks();
        // As the player does once the classes are initialised: without the tables no component
        // hears an engine message (a collider would not follow its transform).
        MessageRegistry::Build();
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 2, arguments));
    }

    void TearDown() override
    {
        dynamic_array<Object*> leftovers(kMemTempAlloc);
        FindObjectsOfType(ClassID(Object), leftovers);
        EXPECT_TRUE(leftovers.empty()) << leftovers.size() << " objects were not destroyed by their tests";
        CallClassCleanupCallbacks();
        ShutdownScriptingRuntime();
    }

    static ::testing::Environment* AddOnce()
    {
        static ::testing::Environment* const s_Added = ::testing::AddGlobalTestEnvironment(new BridgeTestEnvironment);
        return s_Added;
    }
};

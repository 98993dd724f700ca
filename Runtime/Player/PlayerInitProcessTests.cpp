#include "Runtime/Player/PlayerInitProcess.h"

#include "Runtime/Core/Startup/RuntimeInitialize.h"

#include <gtest/gtest.h>

TEST(PlayerInitProcess, InitialisesTheRuntimeOnceAndCleansUpOnce)
{
    // The test main already initialised the runtime; the player's process phase shares it.
    EXPECT_TRUE(IsRuntimeInitialized());
    PlayerInitProcess();
    PlayerInitProcess();
    EXPECT_TRUE(IsPlayerProcessInitialized());
    PlayerCleanupProcess();
    EXPECT_FALSE(IsPlayerProcessInitialized());
    EXPECT_FALSE(IsRuntimeInitialized());
    PlayerCleanupProcess();
    RuntimeInitialize();
}

#include "Runtime/Player/PlayerInitProcess.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ForwardObjectLighting.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The cycle runs in a child process: cleaning the runtime up would pull it from under the other
// tests of this program (the object model started for them lives in it). The child starts afresh
// (threadsafe style): a forked copy of this process would carry the state of the worker threads
// earlier tests started (web requests) without the threads themselves, which its clean-up does not
// survive.
TEST(PlayerInitProcess, InitialisesTheRuntimeOnceAndCleansUpOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The test main already initialised the runtime; the player's process phase shares it.
            bool ok = IsRuntimeInitialized();
            PlayerInitProcess();
            PlayerInitProcess();
            ok = ok && IsPlayerProcessInitialized();
            PlayerCleanupProcess();
            ok = ok && !IsPlayerProcessInitialized() && !IsRuntimeInitialized();
            PlayerCleanupProcess();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The player links the lighting, whose runtime initialisation installs it behind the cameras'
// culling and the forward loop: its scenes' lights are culled and reach lit draws.
TEST(PlayerInitProcess, TheRuntimeCullsLightsAndHandsThemToTheForwardLoop)
{
    ASSERT_TRUE(IsRuntimeInitialized());
    EXPECT_NE(nullptr, GetLightCulling());
    EXPECT_NE(nullptr, GetForwardObjectLighting());
}

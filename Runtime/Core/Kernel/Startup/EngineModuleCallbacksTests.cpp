/*
 * Checks that modules register once per record and in the right order. Each callback appends its
 * own letter to one string, so the string shows both the order and any repeat.
 */
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

#include <string>

TEST(EngineModuleCallbacks, RegistersModulesOnceAndThenCallsTheRegistrationList)
{
    // Static, so that the captureless lambdas below can reach them.
    static std::string s_Calls;
    static EngineModuleCallbacks* s_Seen;
    s_Calls.clear();
    // A module registers a runtime initialiser while it registers; it runs before the registration list.
    auto registerModule = [] {
        s_Calls += 'm';
        RegisterRuntimeInitializeAndCleanup([](void*) { s_Calls += 'i'; }, nullptr);
    };
    GetEngineModuleRegistrationList().Register(registerModule);

    EngineModuleCallbacks callbacks;
    callbacks.registration.Register([](EngineModuleCallbacks& record) {
        s_Calls += 'r';
        s_Seen = &record;
    });
    EnsureEngineModulesRegistered(callbacks);
    // The record is marked by now, so this call adds no letters.
    EnsureEngineModulesRegistered(callbacks);
    // The list outlives this test, unlike the local record, so the module is taken out again.
    GetEngineModuleRegistrationList().Unregister(registerModule);

    EXPECT_EQ("mir", s_Calls);
    EXPECT_EQ(&callbacks, s_Seen);
    EXPECT_TRUE(callbacks.registered);
    EXPECT_EQ(&GetEngineModuleCallbacks(), &GetEngineModuleCallbacks());
}

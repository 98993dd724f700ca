#pragma once
// Including this header runs the script runtime for the whole test program: it starts before the
// first test and shuts down after the last, once however many of the program's files include it.
// Script classes linked into the program are registered with it, so test scripts, fixture
// assemblies and the project's data (whose scenes hold script components) all resolve.

#include "Runtime/Mono/ScriptingRuntime.h"

#include <gtest/gtest.h>

class ScriptRuntimeTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const arguments[] = {"orvex-test"};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, arguments));
    }
    void TearDown() override { ShutdownScriptingRuntime(); }
};

inline const ::testing::Environment* const g_ScriptRuntimeTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScriptRuntimeTestEnvironment);

#pragma once
// Test support: starts the runtime once for the test program, and names the image test classes
// are registered in.

#include "Platform/Kestro/Runtime.h"

#include <gtest/gtest.h>

namespace KestroTest
{
constexpr const char kTestImage[] = "KestroTests.dll";

// Start the runtime in SetUp of every fixture; the first call starts it for the whole program.
inline void StartRuntime()
{
    static const bool s_Started = Kestro::Initialize(Kestro::RuntimeOptions());
    ASSERT_TRUE(s_Started);
}

class RuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override { StartRuntime(); }
};
} // namespace KestroTest

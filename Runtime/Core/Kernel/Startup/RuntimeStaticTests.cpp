/*
 * Tests when each creation mode builds its object, that Destroy returns it to the missing state,
 * and how names are cut. The two statics register themselves before main, so the start-up one
 * exists by the time a test runs.
 */
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
struct alignas(64) StaticProbe
{
    // A non-zero default shows that the constructor ran.
    int value = 7;
};

// The test program's runtime start-up ran the registry before the tests.
RuntimeStatic<StaticProbe> s_CreatedAtStartUp("CreatedAtStartUp", "Tests", kMemUtility,
                                              kRuntimeStaticCreateOnRuntimeInitialize);
// Both names exceed 31 characters on purpose.
RuntimeStatic<StaticProbe> s_CreatedOnFirstUse("A name that is longer than thirty-one characters",
                                               "An area that is longer than thirty-one", kMemUtility,
                                               kRuntimeStaticCreateOnFirstUse, 0, 64);
}

TEST(RuntimeStatic, ModesDecideWhenTheObjectIsCreated)
{
    ASSERT_NE(nullptr, s_CreatedAtStartUp.GetIfExists());
    EXPECT_EQ(7, s_CreatedAtStartUp.GetIfExists()->value);

    // Holds only while nothing else in the program has called Get on this static.
    EXPECT_EQ(nullptr, s_CreatedOnFirstUse.GetIfExists());
    StaticProbe& probe = s_CreatedOnFirstUse.Get();
    EXPECT_EQ(&probe, s_CreatedOnFirstUse.GetIfExists());
    EXPECT_EQ(&probe, &s_CreatedOnFirstUse.Get());
    // The type and the requested alignment both ask for 64 bytes, so the address must be a
    // multiple of 64.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(&probe) % 64);

    // Also leaves the static as the test found it, so the test can be repeated in one process.
    s_CreatedOnFirstUse.Destroy();
    EXPECT_EQ(nullptr, s_CreatedOnFirstUse.GetIfExists());
}

// Names live in the wrapper, so this works whether or not the objects exist.
TEST(RuntimeStatic, NamesAreCutTo31Characters)
{
    EXPECT_STREQ("CreatedAtStartUp", s_CreatedAtStartUp.GetName());
    EXPECT_EQ(std::string("A name that is longer than thirty-one characters").substr(0, 31),
              s_CreatedOnFirstUse.GetName());
    EXPECT_EQ(std::string("An area that is longer than thirty-one").substr(0, 31), s_CreatedOnFirstUse.GetAreaName());
    EXPECT_EQ(kMemUtility, s_CreatedOnFirstUse.GetLabel());
}

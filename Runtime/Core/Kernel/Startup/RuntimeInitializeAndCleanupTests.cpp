/*
 * Tests the registry's ordering, its once-per-start rule, null functions and the full table. Each
 * test uses a table of its own, so the process's registry is not touched. The recording functions
 * append to one shared string, which the tests compare with the expected sequence of calls.
 */
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Records each call as "i<tag>" or "c<tag>"; the user data is the tag.
std::string s_RegistryCalls;

void RecordInitialize(void* tag)
{
    s_RegistryCalls += 'i';
    s_RegistryCalls += *static_cast<const char*>(tag);
}

void RecordCleanup(void* tag)
{
    s_RegistryCalls += 'c';
    s_RegistryCalls += *static_cast<const char*>(tag);
}
}

class RuntimeRegistryTest : public ::testing::Test
{
protected:
    // The string is shared by the whole file, so calls left by an earlier test must go.
    void SetUp() override { s_RegistryCalls.clear(); }

    // The table stores the tag's address, so the tag must outlive the last run of the registry in
    // the test.
    void Register(int order, char& tag) { m_Registry->Register(&RecordInitialize, &RecordCleanup, order, &tag); }

    // The table is large; keep it off the stack.
    std::unique_ptr<RuntimeInitializeAndCleanupRegistry> m_Registry =
        std::make_unique<RuntimeInitializeAndCleanupRegistry>();
};

TEST_F(RuntimeRegistryTest, InitialisesInAscendingOrderAndCleansUpInReverse)
{
    char a = 'a', b = 'b', c = 'c', d = 'd';
    Register(5, a);
    Register(-1, b);
    Register(0, c);
    Register(0, d); // equal orders keep their registration order
    m_Registry->ExecuteInitialize();
    // Sorted, the orders are -1, 0, 0, 5, which gives b, c, d, a.
    EXPECT_EQ("ibicidia", s_RegistryCalls);

    s_RegistryCalls.clear();
    m_Registry->ExecuteCleanup();
    // The same table walked from its end: a, d, c, b, each with a leading 'c'.
    EXPECT_EQ("cacdcccb", s_RegistryCalls);
}

TEST_F(RuntimeRegistryTest, EachInitialiserRunsOncePerStart)
{
    char a = 'a', b = 'b';
    Register(0, a);
    m_Registry->ExecuteInitialize();
    Register(-5, b); // added later, as modules do: sorted in, and only it runs
    m_Registry->ExecuteInitialize();
    // Both entries are marked as called, so this third pass adds nothing.
    m_Registry->ExecuteInitialize();
    EXPECT_EQ("iaib", s_RegistryCalls);

    // After a cleanup the runtime can start again.
    m_Registry->ExecuteCleanup();
    s_RegistryCalls.clear();
    m_Registry->ExecuteInitialize();
    // Now b comes first: the second pass had moved its order -5 ahead of a's 0, and cleanup
    // cleared both marks.
    EXPECT_EQ("ibia", s_RegistryCalls);
}

TEST_F(RuntimeRegistryTest, NullFunctionsAreSkippedAndLateEntriesRunInTheSamePass)
{
    // Static, because a captureless lambda cannot reach locals.
    static RuntimeInitializeAndCleanupRegistry* s_Registry;
    static char s_Late = 'l';
    s_Registry = m_Registry.get();
    char a = 'a';
    m_Registry->Register(nullptr, &RecordCleanup, 0, &a);
    m_Registry->Register(
        [](void*) {
            s_RegistryCalls += "r";
            // The entry is appended at index 2 while index 1 runs. The loop reads the count again
            // and reaches it, but its order of -100 has no effect until the next sort.
            s_Registry->Register(&RecordInitialize, nullptr, -100, &s_Late);
        },
        nullptr, 1, nullptr);
    m_Registry->ExecuteInitialize();
    EXPECT_EQ("ril", s_RegistryCalls);
    s_RegistryCalls.clear();
    m_Registry->ExecuteCleanup();
    // Of the three entries, only the first has a cleanup function.
    EXPECT_EQ("ca", s_RegistryCalls);
}

TEST(RuntimeRegistryDeathTest, A351stEntryStopsTheProcess)
{
    auto registry = std::make_unique<RuntimeInitializeAndCleanupRegistry>();
    for (int i = 0; i < RuntimeInitializeAndCleanupRegistry::kMaxEntries; ++i)
        registry->Register(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(350, registry->GetCount());
    // The call aborts in a child process. The pattern is matched against its stderr, with the
    // parentheses escaped because it is a regular expression.
    EXPECT_DEATH(registry->Register(nullptr, nullptr, 0, nullptr), "registry is full \\(350 entries\\)");
}

#pragma once
// Test helper: runs one disabled test of the running program in a child process whose address space
// is bounded, so that a case that would recurse without end, loop or allocate without limit ends as a
// failed test instead of taking the test run (or the machine) with it.
//   TEST(Area, DISABLED_ExtremeValuesChild) { BoundChildAddressSpace(); ...the table... }
//   TEST(Area, ExtremeValuesFinishInBoundedTimeAndMemory)
//   {
//       EXPECT_TRUE(PassesInBoundedChild("Area.DISABLED_ExtremeValuesChild", 120));
//   }
// The bound is the address space the child has when it calls BoundChildAddressSpace plus a headroom;
// sanitizer builds reserve terabytes of shadow memory up front, so there the child runs unbounded
// (their own allocator limits still stop a runaway allocation).

#include "Tools/TestSupport/ChildTestProcess.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEX_BOUNDED_CHILD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ORVEX_BOUNDED_CHILD_SANITIZED 1
#endif
#endif

// Limits the calling process's address space to its present size plus headroomMegabytes.
inline void BoundChildAddressSpace(unsigned long headroomMegabytes = 768)
{
#if !defined(ORVEX_BOUNDED_CHILD_SANITIZED)
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages == 0)
        return;
    const rlim_t present = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    const rlim_t limit = present + rlim_t(headroomMegabytes) * 1024 * 1024;
    rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
#else
    (void)headroomMegabytes;
#endif
}

// Runs the named test in a child process and waits at most `seconds` for it; passes when the child
// ran it and it passed.
inline ::testing::AssertionResult PassesInBoundedChild(const std::string& testName, double seconds)
{
    ChildTestProcess child(testName, {"ORVEX_BOUNDED_CHILD=1"});
    if (!child.Started())
        return ::testing::AssertionFailure() << "the child process did not start";
    if (!child.Wait(seconds))
        return ::testing::AssertionFailure() << testName << " did not finish within " << seconds << " s:\n"
                                             << child.Output();
    if (child.ExitStatus() != 0)
        return ::testing::AssertionFailure() << testName << " ended with status " << child.ExitStatus() << " (signal "
                                             << child.TerminatingSignal() << "):\n"
                                             << child.Output();
    const std::string output = child.Output();
    if (output.find("[  PASSED  ] 1 test") == std::string::npos)
        return ::testing::AssertionFailure() << testName << " was not run:\n" << output;
    return ::testing::AssertionSuccess();
}

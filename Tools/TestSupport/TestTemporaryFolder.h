#pragma once
// Test helper: a fresh folder for one test, "TestTemp/<suite>.<test>-<process>" beside the test
// program, removed with everything in it when the test ends, and "TestTemp" with it once no other
// test uses it. The names of parameterised tests ("Storages/Suite", "Reads/Disk") are flattened, so
// that each test owns exactly one folder level.
//
// Make it outside a death test's statement: the parent then owns the folder and removes it, while
// the child (which ends with _exit and runs no destructor) only uses it. A child that runs the
// test again from the start ("threadsafe" death tests re-execute the program) names the parent's
// folder and leaves it to the parent.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

class TestTemporaryFolder
{
public:
    TestTemporaryFolder()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        m_Owner = GTEST_FLAG_GET(internal_run_death_test).empty();
        const pid_t owner = m_Owner ? getpid() : getppid();
        std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + std::to_string(owner);
        for (char& c : name)
        {
            if (c == '/')
                c = '_';
        }
        m_Path = program.parent_path() / "TestTemp" / name;
        if (!m_Owner)
            return;
        std::filesystem::remove_all(m_Path);
        // Another test program may remove the empty "TestTemp" between the two levels of the
        // creation: try again, then report what still fails.
        std::error_code error;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            error.clear();
            std::error_code missing;
            if (std::filesystem::create_directories(m_Path, error) || std::filesystem::is_directory(m_Path, missing))
                return;
        }
        throw std::filesystem::filesystem_error("cannot create the test folder", m_Path, error);
    }
    ~TestTemporaryFolder()
    {
        if (!m_Owner)
            return;
        // A file a thread of the test is still closing or renaming can make one pass fail: a few
        // more passes, then the reason on the error stream (the loaded rerun reports what is left).
        std::error_code error;
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            error.clear();
            std::filesystem::remove_all(m_Path, error);
            std::error_code missing;
            if (!error && !std::filesystem::exists(m_Path, missing))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::error_code missing;
        if (std::filesystem::exists(m_Path, missing))
            std::fprintf(stderr, "The test folder %s could not be removed: %s\n", m_Path.c_str(),
                         error.message().c_str());
        std::error_code ignored;
        std::filesystem::remove(m_Path.parent_path(), ignored); // only when empty: no other test uses it
    }
    TestTemporaryFolder(const TestTemporaryFolder&) = delete;
    TestTemporaryFolder& operator=(const TestTemporaryFolder&) = delete;

    std::string Path() const { return m_Path.string(); }
    std::string Path(const std::string& relative) const { return (m_Path / relative).string(); }

private:
    std::filesystem::path m_Path;
    bool m_Owner = true;
};

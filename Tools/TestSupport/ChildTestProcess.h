#pragma once
// Test helper: runs one test of the running test program in a process of its own, for what a test
// cannot see from inside one process (how a process ends, two processes at once). The test run is
// normally a disabled one ("Suite.DISABLED_Helper"), which the normal run skips; it gets the extra
// environment variables given. Its standard output and error go to a file, read once it has ended.
//   ChildTestProcess child("Suite.DISABLED_Helper", {"ORVEX_HELPER_URL=" + url});
//   ASSERT_TRUE(child.Wait(60)) << "it hung";
//   EXPECT_EQ(0, child.ExitStatus()) << child.Output();

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class ChildTestProcess
{
public:
    ChildTestProcess(const std::string& testName, const std::vector<std::string>& variables)
    {
        char output[] = "/tmp/orvex-child-test-XXXXXX";
        const int fd = mkstemp(output);
        if (fd < 0)
            return;
        m_OutputPath = output;
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
        {
            bool replaced = false;
            for (const std::string& variable : variables)
            {
                const size_t equals = variable.find('=');
                if (std::strncmp(*e, variable.c_str(), equals + 1) == 0)
                    replaced = true;
            }
            if (!replaced)
                environment.push_back(*e);
        }
        environment.insert(environment.end(), variables.begin(), variables.end());
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=" + testName;
        char program[] = "/proc/self/exe";
        char alsoDisabled[] = "--gtest_also_run_disabled_tests";
        char brief[] = "--gtest_brief=1";
        char* argv[] = {program, filter.data(), alsoDisabled, brief, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fd, 1);
        posix_spawn_file_actions_adddup2(&actions, fd, 2);
        if (posix_spawn(&m_Pid, program, &actions, nullptr, argv, envp.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fd);
    }
    ~ChildTestProcess()
    {
        if (m_Pid > 0 && !m_Ended)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &m_Status, 0);
        }
        if (!m_OutputPath.empty())
            unlink(m_OutputPath.c_str());
    }
    ChildTestProcess(const ChildTestProcess&) = delete;
    ChildTestProcess& operator=(const ChildTestProcess&) = delete;

    bool Started() const { return m_Pid > 0; }
    pid_t GetPid() const { return m_Pid; }

    // Whether the process has ended, without waiting.
    bool HasEnded()
    {
        if (!m_Ended && m_Pid > 0 && waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
            m_Ended = true;
        return m_Ended || m_Pid <= 0;
    }

    // Waits, at most `seconds`, until the file at `path` exists, as a child makes one to say how far
    // it got; false when the process ended or the time ran out first. A test that kills a child part
    // way waits for it this way, since a slow start (a sanitizer's, a loaded machine's) can take
    // longer than any fixed pause.
    bool WaitForFile(const std::string& path, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        struct stat status;
        while (stat(path.c_str(), &status) != 0)
        {
            if (HasEnded() || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void Kill(int signal)
    {
        if (m_Pid > 0 && !m_Ended)
            kill(m_Pid, signal);
    }

    // Waits for the process to end, at most `seconds`; a process still running then is killed and
    // the answer is false. A guard against a hang, never a measure of speed.
    bool Wait(double seconds)
    {
        if (m_Pid <= 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!m_Ended)
        {
            const pid_t ended = waitpid(m_Pid, &m_Status, WNOHANG);
            if (ended == m_Pid)
            {
                m_Ended = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &m_Status, 0);
                m_Ended = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The exit status of a process that ended by exit; -1 for one a signal ended (or still running).
    int ExitStatus() const { return m_Ended && WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : -1; }
    // The signal that ended it, else 0.
    int TerminatingSignal() const { return m_Ended && WIFSIGNALED(m_Status) ? WTERMSIG(m_Status) : 0; }

    // What it wrote to its standard output and error.
    std::string Output() const
    {
        std::ifstream file(m_OutputPath, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    pid_t m_Pid = -1;
    int m_Status = 0;
    bool m_Ended = false;
    std::string m_OutputPath;
};
